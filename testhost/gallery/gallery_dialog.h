// The gallery's dialog: the main dialog's layout and its handling of paints,
// mouse messages and element commands.
#pragma once

#include <windows.h>

// Creates the dialog (modeless, shown) over the gallery's state.
HWND OpenGalleryDialog(HINSTANCE instance);
