#include "engine/picture_render.h"

#include <memory>
#include <new>

#include "engine/render_driver.h"
#include "host_interface/plugin_interface.h"
#include "settings/settings_record.h"

namespace {

// The interface's callbacks carry no context; the final path calls them on
// the thread that renders, so each thread's render finds its own.
thread_local const PictureProgress* ActiveProgress = nullptr;
thread_local const PictureAbort* ActiveAbort = nullptr;

Boolean PI_CALLBACK ForwardAbort() { return ActiveAbort && *ActiveAbort && (*ActiveAbort)(); }

void PI_CALLBACK ForwardProgress(int32_t done, int32_t total) {
    if (ActiveProgress && *ActiveProgress) (*ActiveProgress)(done, total);
}

struct CallbackScope {
    CallbackScope(const PictureProgress& progress, const PictureAbort& abort) {
        ActiveProgress = &progress;
        ActiveAbort = &abort;
    }
    ~CallbackScope() {
        ActiveProgress = nullptr;
        ActiveAbort = nullptr;
    }
};

}  // namespace

PicturePixels PackedPicture(int32_t width, int32_t height, int32_t planes, const uint8_t* source,
                            uint8_t* destination, const uint8_t* mask) {
    PicturePixels picture;
    picture.width = width;
    picture.height = height;
    picture.planes = planes;
    picture.source = source;
    picture.sourceRowBytes = width * planes;
    picture.destination = destination;
    picture.destinationRowBytes = picture.sourceRowBytes;
    if (mask) {
        picture.mask = mask;
        picture.maskRowBytes = width;
    }
    return picture;
}

int16_t RenderPicturePixels(PictureRenderContext& context, const PicturePixels& picture,
                            const int32_t values[kParameterCount], PictureRenderPath path,
                            const PictureProgress& progress, const PictureAbort& abort) {
    if (picture.planes < 3 || picture.planes > 4) return filterImageRefusedErr;
    const bool preview = path == PictureRenderPath::Preview;
    const bool haveMask = picture.mask != nullptr;

    // What the host fills in, and what the filter's Start asks for: the whole
    // image, every plane, the mask over the same rectangle.
    FilterRecord record{};
    record.abortProc = ForwardAbort;
    record.progressProc = ForwardProgress;
    record.imageSize.v = int16_t(picture.height);
    record.imageSize.h = int16_t(picture.width);
    record.planes = int16_t(picture.planes);
    if (picture.planes == 4) {
        record.filterCase = haveMask ? filterCaseEditableTransparencyWithSelection
                                     : filterCaseEditableTransparencyNoSelection;
    } else {
        record.filterCase = haveMask ? filterCaseFlatImageWithSelection : filterCaseFlatImageNoSelection;
    }
    record.haveMask = haveMask ? 1 : 0;
    const Rect whole{0, 0, int16_t(picture.height), int16_t(picture.width)};
    record.inRect = whole;
    record.outRect = whole;
    if (haveMask) record.maskRect = whole;
    record.inLoPlane = record.outLoPlane = 0;
    record.inHiPlane = record.outHiPlane = int16_t(picture.planes - 1);
    record.inData = const_cast<uint8_t*>(picture.source);
    record.inRowBytes = picture.sourceRowBytes;
    record.outData = picture.destination;
    record.outRowBytes = picture.destinationRowBytes;
    if (haveMask) {
        record.maskData = const_cast<uint8_t*>(picture.mask);
        record.maskRowBytes = picture.maskRowBytes;
    }

    RenderContext& engine = context.engine;
    const int64_t pixels = int64_t(picture.width) * picture.height;
    if (engine.buffers.capacity < pixels) {
        // A larger picture needs new buffers, whose contents nothing of an
        // earlier render may be read from.
        context.previewFresh = true;
        if (!AllocateWorkBuffers(engine.buffers, pixels)) return memFullErr;
    }

    // The store as the filter's Continue builds it, holding the chosen
    // settings as a sealed record.
    SettingsStore store;
    InitSettingsStore(store, &record, kSettingsSubkey);
    BuildRecord(store.record, values, /*userFlag=*/false);
    store.planes = picture.planes;
    store.renderScale = preview ? 1.0f : PreviewScale(picture.width, picture.height);

    // A FilterRun holds the undo history: too large for a thread's stack.
    std::unique_ptr<FilterRun> run(new (std::nothrow) FilterRun);
    if (!run) return memFullErr;
    run->store = &store;
    run->context = &engine;
    run->forDialog = preview;
    store.run = run.get();

    if (!preview || context.previewFresh) {
        // The engine as a freshly loaded module holds it, whose first
        // Continue advances the counter from 0: nothing of an earlier render
        // is reused.
        engine.Reset();
        engine.invocationCounter = 1;
    }
    // A final render leaves tables the preview's do not expect.
    context.previewFresh = !preview;

    const CallbackScope callbacks(progress, abort);
    const int16_t status = RenderEffect(*run);
    store.run = nullptr;
    // An interrupted analysis is stale; the engine knows that, but a
    // cancelled render is rare enough to start the next one afresh.
    if (status != noErr) context.previewFresh = true;
    return status;
}

void ResetPreviewEngine(PictureRenderContext& context) { context.previewFresh = true; }

void ReleasePictureRenderBuffers(PictureRenderContext& context) {
    ReleaseWorkBuffers(context.engine.buffers);
    context.previewFresh = true;
}
