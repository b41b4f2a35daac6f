// What `torquel --help` says and what `man torquel` says, made from one
// table of commands and options so that the two cannot drift apart.
#pragma once

#include <string>
#include <vector>

// "torquel 1.25": what `torquel --version` prints.
const std::string& VersionText();

// The commands, the options of render ("--preset", "-o", "--output-dir",
// ...) and the general options ("-h", "--help", "-V", "--version"), as the
// usage lists them.
std::vector<std::string> CommandNames();
std::vector<std::string> RenderOptionNames();
std::vector<std::string> GeneralOptionNames();

// The text of `torquel --help`, without the image formats (those depend on
// the build's image library and are added by the caller).
const std::string& UsageText();

// The manual page torquel(1) in man(7) format.
std::string ManualPage();
