#include "cli/render_image.h"

#include <algorithm>
#include <cstring>

#include "settings/settings_record.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "host_interface/plugin_interface.h"
#include "settings/preset_record.h"

namespace {

// The interface's callbacks carry no context, and one render runs at a time.
const ProgressSink* ActiveProgress = nullptr;

Boolean PI_CALLBACK NeverAbort() { return false; }

void PI_CALLBACK ForwardProgress(int32_t done, int32_t total) {
    if (ActiveProgress && *ActiveProgress) (*ActiveProgress)(done, total);
}

// Pairs the engine's work buffers with this render.
struct WorkBuffers {
    bool allocated;
    explicit WorkBuffers(int64_t pixelCount) : allocated(AllocateWorkBuffers(pixelCount)) {}
    ~WorkBuffers() { ReleaseWorkBuffers(); }
};

struct ProgressScope {
    explicit ProgressScope(const ProgressSink& sink) { ActiveProgress = &sink; }
    ~ProgressScope() { ActiveProgress = nullptr; }
};

}  // namespace

int16_t RenderPicture(const Image& picture, const Image* mask,
                      const int32_t values[kParameterCount], Image& result,
                      const ProgressSink& progress, std::string& error) {
    const int width = picture.width;
    const int height = picture.height;
    const int planes = picture.channels;

    result.width = width;
    result.height = height;
    result.channels = planes;
    result.pixels.reset(static_cast<uint8_t*>(std::malloc(picture.ByteCount())));
    if (!result.pixels) {
        error = "not enough memory for the output picture";
        return memFullErr;
    }
    // Hosts hand the filter an output buffer that already holds the image.
    std::memcpy(result.pixels.get(), picture.pixels.get(), picture.ByteCount());

    // What the host fills in, and what the filter's Start asks for: the whole
    // image, planes 0..planes-1, the mask over the same rectangle.
    const bool haveMask = mask != nullptr;
    FilterRecord record{};
    record.abortProc = NeverAbort;
    record.progressProc = ForwardProgress;
    record.imageSize.v = int16_t(height);
    record.imageSize.h = int16_t(width);
    record.planes = int16_t(planes);
    if (planes == 4) {
        record.filterCase = haveMask ? filterCaseEditableTransparencyWithSelection
                                     : filterCaseEditableTransparencyNoSelection;
    } else {
        record.filterCase = haveMask ? filterCaseFlatImageWithSelection : filterCaseFlatImageNoSelection;
    }
    record.haveMask = haveMask ? 1 : 0;
    const Rect whole{0, 0, int16_t(height), int16_t(width)};
    record.inRect = whole;
    record.outRect = whole;
    if (haveMask) record.maskRect = whole;
    record.inLoPlane = record.outLoPlane = 0;
    record.inHiPlane = record.outHiPlane = int16_t(planes - 1);
    record.inData = picture.pixels.get();
    record.inRowBytes = int32_t(picture.RowBytes());
    record.outData = result.pixels.get();
    record.outRowBytes = int32_t(result.RowBytes());
    if (haveMask) {
        record.maskData = mask->pixels.get();
        record.maskRowBytes = int32_t(mask->RowBytes());
    }

    WorkBuffers buffers(int64_t(width) * height);
    if (!buffers.allocated) {
        result.pixels.reset();
        error = "not enough memory for the render's work buffers";
        return memFullErr;
    }

    // The store as the filter's Continue builds it, holding the chosen
    // settings as a sealed record.
    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    BuildRecord(store.record, values, /*userFlag=*/false);
    store.planes = planes;
    store.renderScale = PreviewScale(width, height);

    FilterRun run;
    run.store = &store;
    store.run = &run;
    run.passCount = kRenderPassCount;

    // The engine as a freshly loaded module holds it, whose first Continue
    // advances the counter from 0: nothing of an earlier render in this
    // process is reused.
    ResetEngineState();
    InvocationCounter = 1;
    CurrentJHost = nullptr;

    const ProgressScope scope(progress);
    const int16_t status = RenderEffect(run);
    store.run = nullptr;
    if (status != noErr) {
        result.pixels.reset();
        error = "the render stopped with code " + std::to_string(status);
    }
    return status;
}
