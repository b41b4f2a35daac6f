#include "testhost/gallery/gallery_render.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/render_image.h"
#include "testhost/gallery/gallery_state.h"

namespace {

Image NewImage(int width, int height, int channels) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.reset(static_cast<uint8_t*>(std::malloc(image.ByteCount())));
    return image;
}

}  // namespace

void GalleryState::Document::RenderPreview(JPreview&) { GalleryRender(Gallery().run); }

int16_t GalleryRender(FilterRun& run) {
    GalleryState& g = Gallery();
    JPreview* pane = g.document.Link().preview;
    if (!pane || !pane->source || !pane->display) return 0;
    pane->renderStartTime = GetTickCount();
    if (g.strip) g.strip->Reset();

    int32_t values[kParameterCount];
    for (int i = 0; i < kParameterCount; ++i) values[i] = run.store->controls->GetValue(i);

    const int planes = run.store->planes;
    const size_t paneRow = size_t(pane->width) * planes;
    Image reduced = NewImage(pane->imageWidth, pane->imageHeight, planes);
    for (int y = 0; y < reduced.height; ++y)
        std::memcpy(reduced.pixels.get() + y * reduced.RowBytes(), pane->source + y * paneRow,
                    reduced.RowBytes());

    Image result;
    const Image* shown = &reduced;
    if (values[Preview] != 0) {
        // The renderer reports every 32 rows of each pass; the strip takes a
        // step for each report.
        const int32_t steps = kPassCount * (reduced.height / 32);
        int32_t reports = 0;
        bool halfTaken = false;
        std::string error;
        auto progress = [&](int32_t, int32_t) {
            if (g.strip) g.strip->Step(steps);
            if (!halfTaken && ++reports >= steps / 2 && g.midRender) {
                halfTaken = true;
                g.midRender();
            }
        };
        if (RenderPicture(reduced, nullptr, values, result, progress, error) == 0) shown = &result;
    }
    for (int y = 0; y < shown->height; ++y)
        std::memcpy(pane->display + y * paneRow, shown->pixels.get() + y * shown->RowBytes(),
                    shown->RowBytes());
    pane->converted = 0;
    ++g.renders;
    // The strip is cleared shortly after the render, when the timer fires.
    if (g.strip) SetTimer(g.window, kStripTimer, 50, nullptr);
    if (pane->loaded && !pane->renderRequest) pane->Redraw();
    return 0;
}
