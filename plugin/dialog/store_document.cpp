#include "plugin/dialog/store_document.h"

#include "engine/render_driver.h"
#include "host_interface/plugin_interface.h"
#include "toolkit/jhost.h"

void StoreDocument::HostOpened(JHost& host) {
    controls_ = std::make_unique<DialogControls>(host.context);
    store_.dialog = &link_;
    link_.host = &host;
    store_.controls = controls_.get();
}

void StoreDocument::HostClosed(JHost& host) {
    if (link_.host != &host) return;
    link_.host = nullptr;
    store_.controls = nullptr;
    controls_.reset();
}

void StoreDocument::PaneOpened(JPreview& pane) {
    store_.dialog = &link_;
    link_.preview = &pane;
}

void StoreDocument::PaneClosed(JPreview& pane) {
    if (link_.preview == &pane) link_.preview = nullptr;
}

bool StoreDocument::PreviewImage(JPreviewImage& image) const {
    const FilterRecord* host = store_.filterRecord;
    image = JPreviewImage();
    image.planes = store_.planes;
    image.scale = store_.renderScale;
    if (!host) return true;
    image.pixels = static_cast<const uint8_t*>(host->inData);
    image.rowBytes = host->inRowBytes;
    image.width = host->imageSize.h;
    image.height = host->imageSize.v;
    // Both the flag and the pointer are required.
    if (host->haveMask && host->maskData) {
        image.mask = static_cast<const uint8_t*>(host->maskData);
        image.maskRowBytes = host->maskRowBytes;
    }
    image.scratch = static_cast<uint8_t*>(host->outData);
    image.scratchRowBytes = host->outRowBytes;
    return true;
}

void StoreDocument::RenderPreview(JPreview&) {
    if (store_.run) RenderEffect(*store_.run);
}
