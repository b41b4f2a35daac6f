// Everything the gallery's dialog works on: the run the preview renders, the
// toolkit surface and the elements the script drives.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "cli/image_io.h"
#include "plugin/dialog/store_document.h"
#include "settings/settings_record.h"
#include "host_interface/plugin_interface.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"
#include "toolkit/jcontext.h"
#include "toolkit/jhost.h"
#include "toolkit/jpreview.h"
#include "toolkit/jprogress_strip.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"

// Clears the progress strip 50 ms after a render.
constexpr UINT_PTR kStripTimer = 1000;

struct GalleryState {
    // The picture as the host would hand it over.
    Image picture;
    std::vector<uint8_t> scratch;
    FilterRecord filterRecord = {};
    SettingsStore store;
    FilterRun run;
    // The store as the dialog sees it, rendering through the gallery's own
    // renderer.
    struct Document : StoreDocument {
        using StoreDocument::StoreDocument;
        void RenderPreview(JPreview&) override;
    } document{store};

    JContext context;
    JHost* host = nullptr;
    HWND window = nullptr;

    JSelector* previewToggle = nullptr;
    JSelector* modeToggle = nullptr;
    JSlider* sliders[10] = {};  // by parameter index
    JButton* applyButton = nullptr;
    JButton* resetButton = nullptr;
    JPreview* pane = nullptr;
    JProgressStrip* strip = nullptr;

    // Called once when a render is half done (the script takes a picture).
    std::function<void()> midRender;
    int renders = 0;
};

GalleryState& Gallery();
