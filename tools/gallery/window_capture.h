// Screenshots of a window as PNG files.
#pragma once

#include <windows.h>

#include <string>

// The window's client area; false with error set when it fails.
bool CaptureWindow(HWND window, const std::string& path, std::string& error);
