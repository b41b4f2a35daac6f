/*
 * Accepts the owner window and returns without doing anything.
 */
#include "plugin/dialog/help_seam.h"

void OpenHelp(HWND owner) { (void)owner; }
