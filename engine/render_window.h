// The final render's pixels of one window of the picture, rendered while the
// dialog is open: the dialog's detail view shows them at full size.
//
// Every pixel of the final render depends on the source within the blur's
// and the analysis rays' reach, and through the colouring's scale on the
// strongest texture of the whole picture. A window is therefore rendered as
// a cut-out that extends it by that reach (the analysis itself runs over
// the window's rows only), and coloured with the whole picture's strongest
// texture, which StrengthMaximumSearch finds a band of rows at a time.
// Until it is known, a window may be coloured by its own strongest texture:
// a provisional view, close to the final one, that the exact colouring
// replaces cheaply, since the window's analysis is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render_driver.h"

struct FilterRun;

struct PictureWindow {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

inline bool operator==(const PictureWindow& a, const PictureWindow& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A window of at most width x height pixels centred on (centreX, centreY),
// moved inside a picture of pictureWidth x pictureHeight and cut to its size.
PictureWindow WindowAround(int32_t centreX, int32_t centreY, int32_t width, int32_t height, int32_t pictureWidth,
                           int32_t pictureHeight);

// The rows and columns around a pixel whose source the final render reads
// for it: the blur's reach and the analysis rays'. Read from the tables the
// context's last PrepareRender built.
int32_t FinalRenderReach(const RenderContext& context);

// What RenderFinalWindow keeps in its context (RenderContext::window): the
// window and the analysis settings a kept window analysis belongs to, and
// its pixels, the analysis triples of the cut-out's rows that the window
// covers.
struct WindowAnalysis {
    bool valid = false;
    const uint8_t* source = nullptr;
    int32_t sourceStride = 0, bytesPerPixel = 0;
    PictureWindow cut, window;
    double signature = 0, blurSize = 0;
    int32_t radius = 0, blurStart = 0;
    int32_t ownMaximum = 0;
    std::vector<int16_t> analysis;
};

// The largest picture whose whole analysis StrengthMaximumSearch keeps (6
// bytes a pixel beside the work buffers' 19).
constexpr int64_t kKeptAnalysisPixels = sizeof(void*) >= 8 ? (int64_t(128) << 20) : (int64_t(16) << 20);

// For RenderFinalWindow: colour the window by the strongest texture of its
// own rows.
constexpr int32_t kWindowOwnMaximum = -1;

// Renders the final path's bytes of `window` into `out` (window.width *
// bytesPerPixel bytes a row, rows outStride apart), the colouring scaled by
// `strengthMax`: the whole picture's strongest texture gives the final
// render's bytes, kWindowOwnMaximum a provisional view. The run targets the
// whole picture as the final path sets it up: source, mask, size, strides,
// render scale and parameters (unpacked and limited); its destination is a
// buffer of the picture's size whose cut-out around the window the passes
// use as their own. The context's work buffers must cover the cut-out. It
// renders as the final render does, whatever run.forDialog says.
//
// The analysis of the window is kept in the context: a later call for the
// same window and analysis settings (another maximum, Mix, Brightness,
// Saturation) runs the colouring alone. Afterwards the context counts its
// analysis as stale.
//
// The passes run watched as RunPassesWatched runs them. Returns 0 when the
// window was rendered; the watch's answer when it stopped the render (`out`
// is then untouched); -1 when the window is not inside the picture or the
// work buffers are too small.
int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, int32_t strengthMax, uint8_t* out,
                          int32_t outStride, int32_t watchEveryMs, RenderWatch watch, void* context);

class StrengthMaximumSearch;
// The same, coloured by what `search` found when it is done for the run's
// picture and settings (else by the window's own maximum, a provisional
// view). When the search kept the whole picture's analysis, only the
// colouring runs, for any window.
int32_t RenderFinalWindow(FilterRun& run, const PictureWindow& window, const StrengthMaximumSearch& search,
                          uint8_t* out, int32_t outStride, int32_t watchEveryMs, RenderWatch watch, void* context);

// Forgets the window analysis RenderFinalWindow keeps in the context (a new
// picture, or its memory is wanted back).
void ForgetFinalWindow(RenderContext& context);

// Finds the strongest texture of the final render's analysis over the whole
// picture, one band of rows (with its reach) at a time, so that a stopped
// search loses one band at most and can go on later. It renders with a
// context of its own, in the run's context's work buffers beyond the first
// `reservedPixels`, so that the dialog's preview keeps the analysis it holds
// there (when a band does not fit beside them, it takes the whole buffers
// and the run's context analyses afresh). Where memory allows (kKeptAnalysisPixels), it keeps the
// analysis of every row as well: any window is then coloured from it.
class StrengthMaximumSearch {
public:
    // bandRows: the rows a band analyses; 0 picks about a megapixel's worth.
    explicit StrengthMaximumSearch(int32_t bandRows = 0) : bandRows_(bandRows) {}

    // Aims the search at the run's picture and analysis settings (run set up
    // as for RenderFinalWindow): a search for other ones starts over.
    void Follow(const FilterRun& run);
    // Starts over, and frees the kept analysis and the search's context.
    void Forget();
    // Whether the search is for the run's picture and analysis settings.
    bool For(const FilterRun& run) const { return key_.valid && KeyOf(run) == key_; }

    bool Done() const { return key_.valid && nextRow_ >= key_.height; }
    // The strongest texture; meaningful once Done.
    int32_t Maximum() const { return maximum_; }
    // Rows analysed so far, of the picture's height.
    int32_t RowsDone() const { return key_.valid ? nextRow_ : 0; }
    // The whole picture's analysis (hue, saturation, strength a pixel, rows
    // of the picture's width) once Done; null when it was not kept.
    const int16_t* KeptAnalysis() const { return Done() && kept_ ? kept_.get() : nullptr; }

    // Analyses the next band of the picture Follow named (the run targets
    // it). Returns 0 when the band was analysed (or the search is done); the
    // watch's answer when it stopped the band, which is then done again
    // next time; -1 when the work buffers cannot hold a band.
    int32_t Step(FilterRun& run, int64_t reservedPixels, int32_t watchEveryMs, RenderWatch watch, void* context);

private:
    struct Key {
        bool valid = false;
        const uint8_t* source = nullptr;
        int32_t width = 0, height = 0, sourceStride = 0, bytesPerPixel = 0;
        float renderScale = 0;
        int32_t invocation = 0;
        // The settings the analysis reads (0 for the others).
        int32_t analysed[kParameterCount] = {};
        bool operator==(const Key& o) const;
    };
    static Key KeyOf(const FilterRun& run);

    int32_t bandRows_;
    std::unique_ptr<RenderContext> context_;
    Key key_;
    std::unique_ptr<int16_t[]> kept_;
    int64_t keptPixels_ = 0;
    int32_t nextRow_ = 0;
    int32_t maximum_ = 0;
};
