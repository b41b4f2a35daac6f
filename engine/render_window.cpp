#include "engine/render_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "settings/settings_record.h"

namespace {

// The passes up to the analysis, and the colouring pass after them.
constexpr int32_t kAnalysisPassCount = 5;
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

// Renders as the final render does while it lives, and gives the dialog
// its own set-up back after.
class FinalPixels {
public:
    FinalPixels() : was_(FinalPixelsInDialog) { FinalPixelsInDialog = true; }
    ~FinalPixels() { FinalPixelsInDialog = was_; }
    FinalPixels(const FinalPixels&) = delete;
    FinalPixels& operator=(const FinalPixels&) = delete;

private:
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

// The window and the analysis settings a kept window analysis belongs to,
// and its pixels: the analysis triples of the cut-out's rows that the
// window covers.
struct KeptWindow {
    bool valid = false;
    const uint8_t* source = nullptr;
    int32_t sourceStride = 0, bytesPerPixel = 0;
    PictureWindow cut, window;
    double signature = 0, blurSize = 0;
    int32_t radius = 0, blurStart = 0;
    int32_t ownMaximum = 0;
    std::vector<int16_t> analysis;

    bool Matches(const FilterRun& cutRun, const PictureWindow& c, const PictureWindow& w) const {
        return valid && source == cutRun.source && sourceStride == cutRun.sourceStride &&
               bytesPerPixel == cutRun.bytesPerPixel && cut == c && window == w && signature == Kernel.signature &&
               radius == Kernel.radius && blurSize == Blur.size && blurStart == Blur.start;
    }
};
KeptWindow Kept;

// The part of AnalysisBuffer that holds rows [rowBegin, rowEnd) of an
// image `width` pixels wide.
int16_t* AnalysisRows(int32_t width, int32_t rowBegin) { return AnalysisBuffer + int64_t(rowBegin) * width * 3; }

// The engine's module state that a band of the maximum search changes:
// put back when it ends, with the work buffers' pointers.
class SavedEngineState {
public:
    explicit SavedEngineState(bool restore) : restore_(restore) {
        if (restore_) {
            kernel_.reset(new DirectionKernel(Kernel));
            blur_ = Blur;
            std::memcpy(curve_, BrightnessCurve, sizeof curve_);
            strengthMax_ = StrengthMax;
        }
        colour_ = ColourBuffer;
        analysis_ = AnalysisBuffer;
        plus_ = PlusLumaBuffer;
        minus_ = MinusLumaBuffer;
        soft_ = SoftBuffer;
    }
    ~SavedEngineState() {
        ColourBuffer = colour_;
        AnalysisBuffer = analysis_;
        PlusLumaBuffer = plus_;
        MinusLumaBuffer = minus_;
        SoftBuffer = soft_;
        if (restore_) {
            Kernel = *kernel_;
            Blur = blur_;
            std::memcpy(BrightnessCurve, curve_, sizeof curve_);
            StrengthMax = strengthMax_;
        } else {
            // What the band left is no image's whole analysis.
            Kernel.stale = 1;
        }
    }
    SavedEngineState(const SavedEngineState&) = delete;
    SavedEngineState& operator=(const SavedEngineState&) = delete;

    // Moves the work buffers' start past `pixels` pixels.
    void SkipPixels(int64_t pixels) {
        ColourBuffer = colour_ + pixels * 3;
        AnalysisBuffer = analysis_ + pixels * 3;
        PlusLumaBuffer = plus_ + pixels;
        MinusLumaBuffer = minus_ + pixels;
        SoftBuffer = soft_ + pixels * 3;
    }

private:
    bool restore_;
    std::unique_ptr<DirectionKernel> kernel_;
    BlurTable blur_;
    int16_t curve_[kCurveSize];
    int32_t strengthMax_ = 0;
    int16_t *colour_, *analysis_, *plus_, *minus_;
    uint8_t* soft_;
};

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

int32_t FinalRenderReach() {
    // Border pixels (within N of an edge) clamp their samples: a cut-out's
    // edge must lie beyond N as well as beyond the rays.
    int32_t rays = Kernel.ringCount;
    for (int32_t i = 0; i < Kernel.entryCount; ++i)
        rays = std::max({rays, std::abs(Kernel.rowOffset[i]), std::abs(Kernel.columnOffset[i])});
    return (kBlurTableCentre - Blur.start) + rays + 2;
}

int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, int32_t strengthMax, uint8_t* out,
                          int32_t outStride, int32_t watchEveryMs, RenderWatch watch, void* context) {
    if (window.x < 0 || window.y < 0 || window.width <= 0 || window.height <= 0 ||
        window.x + window.width > run.width || window.y + window.height > run.height) {
        return -1;
    }

    const FinalPixels finalPixels;
    // The whole picture's tables give the reach.
    PrepareRender(run);
    const int32_t reach = FinalRenderReach();
    PictureWindow cut;
    cut.x = std::max(0, window.x - reach);
    cut.y = std::max(0, window.y - reach);
    cut.width = std::min(run.width, window.x + window.width + reach) - cut.x;
    cut.height = std::min(run.height, window.y + window.height + reach) - cut.y;
    if (int64_t(cut.width) * cut.height > WorkBufferPixelCapacity()) return -1;

    FilterRun part = CutOut(run, cut);
    const int32_t rowBegin = window.y - cut.y;
    const int32_t rowEnd = rowBegin + window.height;
    PrepareRender(part);
    const size_t keptValues = size_t(cut.width) * size_t(window.height) * 3;
    if (Kept.Matches(part, cut, window)) {
        std::memcpy(AnalysisRows(cut.width, rowBegin), Kept.analysis.data(), keptValues * sizeof(int16_t));
    } else {
        Kept.valid = false;
        // The cut-out's source differs from whatever the buffers hold.
        Kernel.stale = 1;
        StrengthMax = 0;
        part.passCount = kAnalysisPassCount;
        const int32_t stopped = RunPassesWatched(part, watchEveryMs, kFallbackRows, watch, context, rowBegin, rowEnd);
        if (stopped != 0) {
            Kernel.stale = 1;
            return stopped;
        }
        try {
            Kept.analysis.assign(AnalysisRows(cut.width, rowBegin), AnalysisRows(cut.width, rowBegin) + keptValues);
            Kept.valid = true;
        } catch (const std::bad_alloc&) {
            Kept.analysis.clear();
        }
        Kept.source = part.source;
        Kept.sourceStride = part.sourceStride;
        Kept.bytesPerPixel = part.bytesPerPixel;
        Kept.cut = cut;
        Kept.window = window;
        Kept.signature = Kernel.signature;
        Kept.radius = Kernel.radius;
        Kept.blurSize = Blur.size;
        Kept.blurStart = Blur.start;
        Kept.ownMaximum = StrengthMax;
        part.passCount = run.passCount;
    }

    // The colouring alone: the window's rows are analysed.
    StrengthMax = strengthMax == kWindowOwnMaximum ? Kept.ownMaximum : strengthMax;
    Kernel.stale = 0;
    const int32_t stopped = RunPassesWatched(part, watchEveryMs, kFallbackRows, watch, context, rowBegin, rowEnd);
    // Only the window's rows are analysed: no later render may take the
    // buffers for a whole image's analysis.
    Kernel.stale = 1;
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
                          uint8_t* out, int32_t outStride, int32_t watchEveryMs, RenderWatch watch, void* context) {
    if (!search.Done() || !search.For(run))
        return RenderFinalWindow(run, window, kWindowOwnMaximum, out, outStride, watchEveryMs, watch, context);
    const int16_t* kept = search.KeptAnalysis();
    if (!kept) return RenderFinalWindow(run, window, search.Maximum(), out, outStride, watchEveryMs, watch, context);
    if (window.x < 0 || window.y < 0 || window.width <= 0 || window.height <= 0 ||
        window.x + window.width > run.width || window.y + window.height > run.height ||
        int64_t(window.width) * window.height > WorkBufferPixelCapacity()) {
        return -1;
    }

    // The window as an image of its own, its analysis taken from the kept
    // rows: only the copy and the colouring run.
    const FinalPixels finalPixels;
    FilterRun part = CutOut(run, window);
    PrepareRender(part);
    const size_t rowValues = size_t(window.width) * 3;
    for (int32_t row = 0; row < window.height; ++row) {
        std::memcpy(AnalysisRows(window.width, row),
                    kept + (int64_t(window.y + row) * run.width + window.x) * 3, rowValues * sizeof(int16_t));
    }
    StrengthMax = search.Maximum();
    Kernel.stale = 0;
    const int32_t stopped = RunPassesWatched(part, watchEveryMs, kFallbackRows, watch, context, 0, window.height);
    Kernel.stale = 1;
    if (stopped != 0) return stopped;
    const size_t rowBytes = size_t(window.width) * size_t(run.bytesPerPixel);
    for (int32_t row = 0; row < window.height; ++row)
        std::memcpy(out + int64_t(row) * outStride, part.destination + int64_t(row) * part.destinationStride, rowBytes);
    return 0;
}

void ForgetFinalWindow() {
    Kept.valid = false;
    std::vector<int16_t>().swap(Kept.analysis);
}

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
    key.invocation = InvocationCounter;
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
    kept_.reset();
    keptPixels_ = 0;
}

int32_t StrengthMaximumSearch::Step(FilterRun& run, int64_t reservedPixels, int32_t watchEveryMs, RenderWatch watch,
                                    void* context) {
    if (!key_.valid || !(KeyOf(run) == key_)) return -1;
    if (Done()) return 0;
    const int64_t capacity = WorkBufferPixelCapacity();
    const int32_t W = run.width, H = run.height;

    const int64_t reserve = (std::max<int64_t>(reservedPixels, 0) + kBufferAlignPixels - 1) / kBufferAlignPixels *
                            kBufferAlignPixels;
    const FinalPixels finalPixels;
    // Put back whatever the dialog's renders had; the pointers always.
    bool restore = true;
    int32_t reach = 0, interiorEnd = 0, bandBegin = 0, bandEnd = 0;
    int64_t skip = reserve;
    {
        const SavedEngineState probe(true);
        PrepareRender(run);
        reach = FinalRenderReach();
    }
    int64_t rows = bandRows_ > 0 ? bandRows_ : std::max<int64_t>(kSmallestBand, kBandPixels / std::max(W, 1));
    // Fewer rows where more would not fit beside the reserve.
    const int64_t fitting = (capacity - skip) / std::max(W, 1) - 2 * int64_t(reach);
    if (fitting >= kSmallestBand) rows = std::min(rows, fitting);
    interiorEnd = int32_t(std::min<int64_t>(H, nextRow_ + rows));
    bandBegin = std::max(0, nextRow_ - reach);
    bandEnd = std::min(H, interiorEnd + reach);
    const int64_t bandPixels = int64_t(W) * (bandEnd - bandBegin);
    if (skip + bandPixels > capacity) {
        // No room beside what the dialog keeps: its renders start afresh.
        skip = 0;
        restore = false;
    }
    if (bandPixels > capacity) return -1;

    int32_t stopped;
    int32_t bandMaximum;
    {
        SavedEngineState saved(restore);
        saved.SkipPixels(skip);
        FilterRun band = CutOut(run, {0, bandBegin, W, bandEnd - bandBegin});
        band.passCount = kAnalysisPassCount;
        PrepareRender(band);
        Kernel.stale = 1;
        StrengthMax = 0;
        stopped = RunPassesWatched(band, watchEveryMs, kFallbackRows, watch, context, nextRow_ - bandBegin,
                                   interiorEnd - bandBegin);
        bandMaximum = StrengthMax;
        if (stopped == 0 && kept_) {
            std::memcpy(kept_.get() + int64_t(nextRow_) * W * 3, AnalysisRows(W, nextRow_ - bandBegin),
                        size_t(interiorEnd - nextRow_) * size_t(W) * 3 * sizeof(int16_t));
        }
    }
    if (stopped != 0) return stopped;
    maximum_ = nextRow_ == 0 ? bandMaximum : std::max(maximum_, bandMaximum);
    nextRow_ = interiorEnd;
    return 0;
}
