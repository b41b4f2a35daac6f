#include "tools/ui/ui_script.h"

#include <sstream>

namespace {

struct Syntax {
    const char* name;
    int minWords;
    int maxWords;  // -1: a text to the end of the line
};

// The commands and how many arguments each takes.
const Syntax kCommands[] = {
    {"wait-ready", 0, 1},       {"sleep", 1, 1},           {"click", 2, 2},
    {"key", 1, 1},              {"choose-preset", 1, -1},  {"pick-folder", 1, -1},
    {"expect-entry", 1, -1},    {"expect-no-entry", 1, -1}, {"expect-selected", 1, -1},
    {"expect-entries", 1, 1},   {"expect-message", 1, -1}, {"screenshot", 1, -1},
    {"expect-file", 1, -1},     {"expect-no-file", 1, -1}, {"expect-same-file", 2, 2},
    {"expect-running", 0, 0},   {"wait-exit", 0, 1},       {"second-copy-exits", 0, 1},
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool ParseUiScript(const std::string& text, std::vector<UiCommand>& commands, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        UiCommand command;
        command.line = number;
        size_t space = line.find_first_of(" \t");
        command.name = line.substr(0, space);
        command.rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
        std::istringstream words(command.rest);
        for (std::string word; words >> word;) command.words.push_back(word);
        const Syntax* syntax = nullptr;
        for (const Syntax& s : kCommands)
            if (command.name == s.name) syntax = &s;
        if (!syntax) {
            error = "line " + std::to_string(number) + ": unknown command \"" + command.name + "\"";
            return false;
        }
        const int count = int(command.words.size());
        if (count < syntax->minWords || (syntax->maxWords >= 0 && count > syntax->maxWords)) {
            error = "line " + std::to_string(number) + ": wrong number of arguments for " +
                    command.name;
            return false;
        }
        commands.push_back(command);
    }
    return true;
}
