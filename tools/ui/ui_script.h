// The ui-script language of torquel-ui: one command per line, words
// separated by blanks, "#" starting a comment line. A command's last
// argument may be a text running to the end of the line (choose-preset
// TEXT), so entries with blanks need no quoting.
#pragma once

#include <string>
#include <vector>

struct UiCommand {
    int line = 0;
    std::string name;
    std::vector<std::string> words;  // the arguments, split at blanks
    std::string rest;                // everything after the name, trimmed
};

// Parses a script; false with error naming the line on an unknown command
// or a wrong number of arguments.
bool ParseUiScript(const std::string& text, std::vector<UiCommand>& commands, std::string& error);
