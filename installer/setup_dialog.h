// The setup program's one dialog: the folder list with the candidates and
// the browse entry, the build indicators, the product check box, Install,
// and the installed look with Finish.
#pragma once

#include <windows.h>

// Control ids of the dialog template "main".
constexpr int kFolderListId = 1033;
constexpr int kFocusButtonId = 1034;
// Element commands.
constexpr int kInstallCommand = 219;
constexpr int kCancelCommand = 2;
constexpr int kLinkCommand = 1029;
constexpr int kProductCommand = 2000;
constexpr int kHelpKeyCommand = 215;

constexpr char kBrowseEntry[] = "******** BROWSE ********";
constexpr char kVendorFolder[] = "Velmora\\";

// Runs the dialog modally; false when it could not be created.
bool RunSetupDialog(HINSTANCE instance);
