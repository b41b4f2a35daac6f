// What a dialog edits and previews, as its program sees it. The toolkit
// reaches the program's side only through this interface: the plug-in
// implements it over its settings store; a dialog with nothing to edit (the
// installer's) has no document.
#pragma once

#include <cstdint>

class JHost;
class JPreview;

// The full-size picture a preview pane shrinks, and the scratch buffer the
// shrink may overwrite. Rows are rowBytes apart, planes interleaved.
struct JPreviewImage {
    const uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    int32_t planes = 0;
    int32_t width = 0, height = 0;
    // One byte per pixel, 255 selected; null without a selection.
    const uint8_t* mask = nullptr;
    int32_t maskRowBytes = 0;
    // At least height rows of width bytes, rows scratchRowBytes apart.
    uint8_t* scratch = nullptr;
    int32_t scratchRowBytes = 0;
    // The shrink factor, at least 1.
    float scale = 1.0f;
};

class JDocument {
public:
    virtual ~JDocument() = default;

    // A host opened over the document (its constructor) and closed again
    // (its Teardown).
    virtual void HostOpened(JHost& host) = 0;
    virtual void HostClosed(JHost& host) = 0;
    // A preview pane set up its buffers, and went away.
    virtual void PaneOpened(JPreview& pane) = 0;
    virtual void PaneClosed(JPreview& pane) = 0;
    // The picture the pane shows reduced; false when there is none (the
    // pane then fails and draws nothing).
    virtual bool PreviewImage(JPreviewImage& image) const = 0;
    // Renders the pane's display buffer from its source and mask.
    virtual void RenderPreview(JPreview& pane) = 0;
};
