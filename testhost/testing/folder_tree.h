// Removing a folder a test made, whatever it holds.
#pragma once

#include <string>

// Deletes the folder with its files (read-only ones too) and subfolders.
void RemoveTree(const std::string& folder);
