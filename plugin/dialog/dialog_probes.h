// What a test driver reaches the filter's dialog by: the registered messages
// the dialog answers or sends, and the ids of its template's controls. The
// dialog and the test host both take them from here.
#pragma once

// The main dialog's preset list; the resource scripts (main_dialog.rc and
// the gallery's copy of the dialog) read this file too.
#define TORQUEL_PRESET_LIST_ID 1033

#ifndef RC_INVOKED

constexpr int kPresetListId = TORQUEL_PRESET_LIST_ID;

// Sent to the dialog by a test driver: the value of the parameter control
// with index wParam as the dialog shows it (the dialog's result), -1 for an
// index that names none.
constexpr char kParameterValueMessageName[] = "Torquel.ParameterValue";
// Sent to the dialog by a test driver: the character at position wParam of
// the text the hint line shows (the dialog's result), 0 past its end.
constexpr char kShownHintMessageName[] = "Torquel.ShownHint";
// Each completed preview render is announced to the dialog window itself
// with this registered message, wParam the time the performance meter shows
// (milliseconds); the dialog ignores it, a test driver watching the dialog's
// queue counts and times renders by it.
// lParam is 0 for a render, 1 for a provisional detail view, 2 for the
// detail view's exact colouring after one (wParam then counts from the
// provisional render's start).
constexpr char kPreviewRenderedMessageName[] = "Torquel.PreviewRendered";
// Sent to the dialog by a test driver: with wParam 0 the answer is 1 while
// the pane shows a provisional detail view; with wParam 1, while the search
// still has work.
constexpr char kExactPendingMessageName[] = "Torquel.ExactPending";

#endif  // RC_INVOKED
