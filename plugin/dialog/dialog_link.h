// What the main dialog links into the settings store while it is open: its
// element host, preview pane and progress strip, and the two flags that its
// renders, its commands and the undo history share. The render driver
// reaches the dialog's preview path through it (DialogRenderer).
#pragma once

#include <cstdint>

#include "settings/settings_record.h"

class JHost;
class JPreview;
class JProgressStrip;

class DialogLink : public DialogRenderer {
public:
    JHost* host = nullptr;
    JPreview* preview = nullptr;
    JProgressStrip* progressStrip = nullptr;
    // Starts at 1; the dialog sets it after each render started by a
    // command, and clears it when the user switches Preview off; the
    // preview path clears it when it acts on it.
    int32_t previewResetRequest = 1;
    // Set by an undo or redo step; cleared by the preview path.
    int32_t undoStepFlag = 0;

    bool HasPreviewPane() const override { return preview != nullptr; }
    // The dialog's own link (preview_render.h) renders the pane; this one,
    // for the parts that know no windows, renders nothing.
    int16_t RenderPreview(FilterRun&) override { return 0; }
};

// The dialog linked into the store; null while none is open. Only the
// dialog links itself there, always as a DialogLink.
inline DialogLink* DialogLinkOf(const SettingsStore& store) { return static_cast<DialogLink*>(store.dialog); }
