#include "engine/render_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/render_context.h"
#include "engine/render_pass.h"
#include "settings/settings_record.h"

namespace {

// The passes up to the analysis, without the colouring after them.
constexpr int32_t kAnalysisPassCount = ColourPass;
constexpr int32_t kFallbackRows = 32;
// A band of the maximum search analyses about this many pixels.
constexpr int64_t kBandPixels = int64_t(2) << 20;
constexpr int32_t kSmallestBand = 32;
// Work buffer offsets stay multiples of this many pixels.
constexpr int64_t kBufferAlignPixels = 64;

int32_t Place(int32_t centre, int32_t size, int32_t extent) {
    const int32_t start = centre - size / 2;
    return std::max(0, std::min(start, extent - size));
}

// The run renders as the final render does while this lives, whatever it
// rendered for before.
class FinalPixels {
public:
    explicit FinalPixels(FilterRun& run) : run_(run), was_(run.forDialog) { run.forDialog = false; }
    ~FinalPixels() { run_.forDialog = was_; }
    FinalPixels(const FinalPixels&) = delete;
    FinalPixels& operator=(const FinalPixels&) = delete;

private:
    FilterRun& run_;
    bool was_;
};

// The cut-out `part` of the run's picture as a run of its own.
FilterRun CutOut(const FilterRun& run, const PictureWindow& part) {
    FilterRun cut = run;
    const int64_t bpp = run.bytesPerPixel;
    cut.source = run.source + int64_t(part.y) * run.sourceStride + part.x * bpp;
    cut.destination = run.destination + int64_t(part.y) * run.destinationStride + part.x * bpp;
    if (run.mask) cut.mask = run.mask + int64_t(part.y) * run.maskStride + part.x;
    cut.width = part.width;
    cut.height = part.height;
    return cut;
}

bool WindowMatches(const WindowAnalysis& kept, const FilterRun& cutRun, const PictureWindow& c,
                   const PictureWindow& w) {
    const RenderContext& context = *cutRun.context;
    return kept.valid && kept.source == cutRun.source && kept.sourceStride == cutRun.sourceStride &&
           kept.bytesPerPixel == cutRun.bytesPerPixel && kept.cut == c && kept.window == w &&
           kept.signature == context.kernel.signature && kept.radius == context.kernel.radius &&
           kept.blurSize == context.blur.size && kept.blurStart == context.blur.start;
}

// The part of the analysis buffer that holds rows [rowBegin, rowEnd) of an
// image `width` pixels wide.
int16_t* AnalysisRows(const RenderContext& context, int32_t width, int32_t rowBegin) {
    return context.buffers.analysis + int64_t(rowBegin) * width * 3;
}

}  // namespace

PictureWindow WindowAround(int32_t centreX, int32_t centreY, int32_t width, int32_t height, int32_t pictureWidth,
                           int32_t pictureHeight) {
    PictureWindow window;
    window.width = std::max(0, std::min(width, pictureWidth));
    window.height = std::max(0, std::min(height, pictureHeight));
    window.x = Place(centreX, window.width, pictureWidth);
    window.y = Place(centreY, window.height, pictureHeight);
    return window;
}

int32_t FinalRenderReach(const RenderContext& context) {
    // Border pixels (within N of an edge) clamp their samples: a cut-out's
    // edge must lie beyond N as well as beyond the rays.
    const DirectionKernel& kernel = context.kernel;
    int32_t rays = kernel.ringCount;
    for (int32_t i = 0; i < kernel.entryCount; ++i)
        rays = std::max({rays, std::abs(kernel.rowOffset[i]), std::abs(kernel.columnOffset[i])});
    return (kBlurTableCentre - context.blur.start) + rays + 2;
}

int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, int32_t strengthMax, uint8_t* out,
                          int32_t outStride, int32_t watchEveryMs, RenderWatch watch, void* watchContext) {
    if (window.x < 0 || window.y < 0 || window.width <= 0 || window.height <= 0 ||
        window.x + window.width > run.width || window.y + window.height > run.height) {
        return -1;
    }

    const FinalPixels finalPixels(run);
    RenderContext& context = *run.context;
    if (!context.window) {
        context.window.reset(new (std::nothrow) WindowAnalysis);
        if (!context.window) return -1;
    }
    WindowAnalysis& kept = *context.window;
    // The whole picture's tables give the reach.
    PrepareRender(run);
    const int32_t reach = FinalRenderReach(context);
    PictureWindow cut;
    cut.x = std::max(0, window.x - reach);
    cut.y = std::max(0, window.y - reach);
    cut.width = std::min(run.width, window.x + window.width + reach) - cut.x;
    cut.height = std::min(run.height, window.y + window.height + reach) - cut.y;
    if (int64_t(cut.width) * cut.height > context.buffers.capacity) return -1;

    FilterRun part = CutOut(run, cut);
    const int32_t rowBegin = window.y - cut.y;
    const int32_t rowEnd = rowBegin + window.height;
    PrepareRender(part);
    const size_t keptValues = size_t(cut.width) * size_t(window.height) * 3;
    if (WindowMatches(kept, part, cut, window)) {
        std::memcpy(AnalysisRows(context, cut.width, rowBegin), kept.analysis.data(), keptValues * sizeof(int16_t));
    } else {
        kept.valid = false;
        // The cut-out's source differs from whatever the buffers hold.
        context.kernel.stale = 1;
        context.strengthMax = 0;
        part.passCount = kAnalysisPassCount;
        const int32_t stopped =
            RunPassesWatched(part, watchEveryMs, kFallbackRows, watch, watchContext, rowBegin, rowEnd);
        if (stopped != 0) {
            context.kernel.stale = 1;
            return stopped;
        }
        try {
            kept.analysis.assign(AnalysisRows(context, cut.width, rowBegin),
                                 AnalysisRows(context, cut.width, rowBegin) + keptValues);
            kept.valid = true;
        } catch (const std::bad_alloc&) {
            kept.analysis.clear();
        }
        kept.source = part.source;
        kept.sourceStride = part.sourceStride;
        kept.bytesPerPixel = part.bytesPerPixel;
        kept.cut = cut;
        kept.window = window;
        kept.signature = context.kernel.signature;
        kept.radius = context.kernel.radius;
        kept.blurSize = context.blur.size;
        kept.blurStart = context.blur.start;
        kept.ownMaximum = context.strengthMax;
        part.passCount = run.passCount;
    }

    // The colouring alone: the window's rows are analysed.
    context.strengthMax = strengthMax == kWindowOwnMaximum ? kept.ownMaximum : strengthMax;
    context.kernel.stale = 0;
    const int32_t stopped = RunPassesWatched(part, watchEveryMs, kFallbackRows, watch, watchContext, rowBegin, rowEnd);
    // Only the window's rows are analysed: no later render may take the
    // buffers for a whole image's analysis.
    context.kernel.stale = 1;
    if (stopped != 0) return stopped;

    const size_t rowBytes = size_t(window.width) * size_t(run.bytesPerPixel);
    for (int32_t row = 0; row < window.height; ++row) {
        const uint8_t* from = run.destination + int64_t(window.y + row) * run.destinationStride +
                              int64_t(window.x) * run.bytesPerPixel;
        std::memcpy(out + int64_t(row) * outStride, from, rowBytes);
    }
    return 0;
}

int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, const StrengthMaximumSearch& search,
                          uint8_t* out, int32_t outStride, int32_t watchEveryMs, RenderWatch watch, void* watchContext) {
    if (!search.Done() || !search.For(run))
        return RenderFinalWindow(run, window, kWindowOwnMaximum, out, outStride, watchEveryMs, watch, watchContext);
    const int16_t* kept = search.KeptAnalysis();
    if (!kept)
        return RenderFinalWindow(run, window, search.Maximum(), out, outStride, watchEveryMs, watch, watchContext);
    RenderContext& context = *run.context;
    if (window.x < 0 || window.y < 0 || window.width <= 0 || window.height <= 0 ||
        window.x + window.width > run.width || window.y + window.height > run.height ||
        int64_t(window.width) * window.height > context.buffers.capacity) {
        return -1;
    }

    // The window as an image of its own, its analysis taken from the kept
    // rows: only the copy and the colouring run.
    const FinalPixels finalPixels(run);
    FilterRun part = CutOut(run, window);
    PrepareRender(part);
    const size_t rowValues = size_t(window.width) * 3;
    for (int32_t row = 0; row < window.height; ++row) {
        std::memcpy(AnalysisRows(context, window.width, row),
                    kept + (int64_t(window.y + row) * run.width + window.x) * 3, rowValues * sizeof(int16_t));
    }
    context.strengthMax = search.Maximum();
    context.kernel.stale = 0;
    const int32_t stopped = RunPassesWatched(part, watchEveryMs, kFallbackRows, watch, watchContext, 0, window.height);
    context.kernel.stale = 1;
    if (stopped != 0) return stopped;
    const size_t rowBytes = size_t(window.width) * size_t(run.bytesPerPixel);
    for (int32_t row = 0; row < window.height; ++row)
        std::memcpy(out + int64_t(row) * outStride, part.destination + int64_t(row) * part.destinationStride, rowBytes);
    return 0;
}

void ForgetFinalWindow(RenderContext& context) { context.window.reset(); }

bool StrengthMaximumSearch::Key::operator==(const Key& o) const {
    return valid == o.valid && source == o.source && width == o.width && height == o.height &&
           sourceStride == o.sourceStride && bytesPerPixel == o.bytesPerPixel && renderScale == o.renderScale &&
           invocation == o.invocation && std::equal(analysed, analysed + kParameterCount, o.analysed);
}

StrengthMaximumSearch::Key StrengthMaximumSearch::KeyOf(const FilterRun& run) {
    Key key;
    key.valid = true;
    key.source = run.source;
    key.width = run.width;
    key.height = run.height;
    key.sourceStride = run.sourceStride;
    key.bytesPerPixel = run.bytesPerPixel;
    key.renderScale = run.renderScale;
    key.invocation = run.context->invocationCounter;
    for (const ParameterInfo& p : kParameters)
        if (p.feedsAnalysis) key.analysed[p.index] = run.parameters[p.index];
    return key;
}

void StrengthMaximumSearch::Follow(const FilterRun& run) {
    const Key key = KeyOf(run);
    if (key == key_) return;
    key_ = key;
    nextRow_ = 0;
    maximum_ = 0;
    const int64_t pixels = int64_t(run.width) * run.height;
    if (pixels != keptPixels_) {
        kept_.reset();
        keptPixels_ = 0;
        if (pixels > 0 && pixels <= kKeptAnalysisPixels) {
            kept_.reset(new (std::nothrow) int16_t[size_t(pixels) * 3]);
            if (kept_) keptPixels_ = pixels;
        }
    }
}

void StrengthMaximumSearch::Forget() {
    key_ = Key{};
    context_.reset();
    kept_.reset();
    keptPixels_ = 0;
}

int32_t StrengthMaximumSearch::Step(FilterRun& run, int64_t reservedPixels, int32_t watchEveryMs, RenderWatch watch,
                                    void* watchContext) {
    if (!key_.valid || !(KeyOf(run) == key_)) return -1;
    if (Done()) return 0;
    if (!context_) {
        context_.reset(new (std::nothrow) RenderContext);
        if (!context_) return -1;
    }
    RenderContext& shared = *run.context;
    RenderContext& own = *context_;
    own.invocationCounter = shared.invocationCounter;
    const int64_t capacity = shared.buffers.capacity;
    const int32_t W = run.width, H = run.height;

    const int64_t reserve = (std::max<int64_t>(reservedPixels, 0) + kBufferAlignPixels - 1) / kBufferAlignPixels *
                            kBufferAlignPixels;
    // The search's own tables and flags; the buffers are the run's, beyond
    // what the dialog's renders keep.
    FilterRun whole = CutOut(run, {0, 0, W, H});
    whole.context = &own;
    whole.forDialog = false;
    PrepareRender(whole);
    const int32_t reach = FinalRenderReach(own);
    int64_t skip = reserve;
    int64_t rows = bandRows_ > 0 ? bandRows_ : std::max<int64_t>(kSmallestBand, kBandPixels / std::max(W, 1));
    // Fewer rows where more would not fit beside the reserve.
    const int64_t fitting = (capacity - skip) / std::max(W, 1) - 2 * int64_t(reach);
    if (fitting >= kSmallestBand) rows = std::min(rows, fitting);
    const int32_t interiorEnd = int32_t(std::min<int64_t>(H, nextRow_ + rows));
    const int32_t bandBegin = std::max(0, nextRow_ - reach);
    const int32_t bandEnd = std::min(H, interiorEnd + reach);
    const int64_t bandPixels = int64_t(W) * (bandEnd - bandBegin);
    if (skip + bandPixels > capacity) {
        // No room beside what the dialog keeps: its renders start afresh.
        skip = 0;
        shared.ForgetAnalysis();
    }
    if (bandPixels > capacity) return -1;

    own.buffers = WorkBuffersPast(shared.buffers, skip);
    FilterRun band = CutOut(whole, {0, bandBegin, W, bandEnd - bandBegin});
    band.passCount = kAnalysisPassCount;
    PrepareRender(band);
    own.kernel.stale = 1;
    own.strengthMax = 0;
    const int32_t stopped = RunPassesWatched(band, watchEveryMs, kFallbackRows, watch, watchContext,
                                             nextRow_ - bandBegin, interiorEnd - bandBegin);
    const int32_t bandMaximum = own.strengthMax;
    if (stopped == 0 && kept_) {
        std::memcpy(kept_.get() + int64_t(nextRow_) * W * 3, AnalysisRows(own, W, nextRow_ - bandBegin),
                    size_t(interiorEnd - nextRow_) * size_t(W) * 3 * sizeof(int16_t));
    }
    // What the band left is no image's whole analysis.
    own.kernel.stale = 1;
    own.buffers = WorkBuffers{};
    if (stopped != 0) return stopped;
    maximum_ = nextRow_ == 0 ? bandMaximum : std::max(maximum_, bandMaximum);
    nextRow_ = interiorEnd;
    return 0;
}
