// What a path given to be read names, before it is opened.
#pragma once

#include <string>

// Why `path` is not a file to read: "it is a folder", or, for a FIFO, socket
// or device named by its path (opening a FIFO waits for as long as nothing
// writes to it), "it is not a regular file". Empty for a file, a path that
// does not exist (opening it says so) and a pipe handed over already open,
// as `<(...)` and /dev/stdin hand one over.
std::string WhyNotAFileToRead(const std::string& path);
