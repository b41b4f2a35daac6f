// The settings store as the toolkit's dialogs see it: while the document
// lives, its dialog link (preview_render.h) is the store's dialog, and the
// dialog's host and controls and its preview pane are linked into it while
// they exist; the pane shows the host's image reduced by the store's render
// scale, and its renders go through the render driver.
#pragma once

#include <memory>

#include "plugin/dialog/dialog_controls.h"
#include "plugin/dialog/preview_render.h"
#include "settings/settings_record.h"
#include "toolkit/jdocument.h"

class StoreDocument : public JDocument {
public:
    explicit StoreDocument(SettingsStore& store) : store_(store) { store_.dialog = &link_; }
    ~StoreDocument() override {
        if (store_.dialog == &link_) store_.dialog = nullptr;
    }
    StoreDocument(const StoreDocument&) = delete;
    StoreDocument& operator=(const StoreDocument&) = delete;

    // The dialog's link: its host, pane and strip, and its flags.
    PreviewLink& Link() { return link_; }

    // Links the store's host and controls to the host's element table (and
    // the link into the store, should the store have been set up afresh
    // since the document was made).
    void HostOpened(JHost& host) override;
    // Unlinks them, if they are still this host's.
    void HostClosed(JHost& host) override;
    void PaneOpened(JPreview& pane) override;
    void PaneClosed(JPreview& pane) override;
    // The host's input image with its mask and the output buffer as
    // scratch; false without a filter record.
    bool PreviewImage(JPreviewImage& image) const override;
    // RenderEffect on the store's run: with the pane linked, the preview
    // path.
    void RenderPreview(JPreview& pane) override;

private:
    SettingsStore& store_;
    PreviewLink link_;
    std::unique_ptr<DialogControls> controls_;
};
