#include "toolkit/jprogress_strip.h"

#include <algorithm>

#include "toolkit/jbitmap.h"

int32_t AdvanceStrip(int32_t& counter, int32_t& lastCell, int32_t cells, int32_t total) {
    if (total < 0) return -1;
    // While the total stays the same, raising it to the cell count keeps the cell from moving by
    // more than one per step, so none is skipped.
    const int32_t t = std::max(total, cells);
    // A strip narrower than one cell, with nothing to count, has no cells.
    if (t <= 0) return -1;
    // The product is taken in 64 bits so that it cannot overflow. With 10 cells and a total of 25,
    // counter 2 gives 20 / 25 = 0 and counter 3 gives 30 / 25 = 1.
    const int32_t cell = int32_t(int64_t(counter) * cells / t);
    int32_t drawn = -1;
    if (cell != lastCell) {
        lastCell = cell;
        drawn = cell;
    }
    counter += 1;
    if (counter >= t) counter = t - 1;
    return drawn;
}

JProgressStrip::JProgressStrip(JContext* owner, const RECT& rect, int cellId) : context(owner) {
    cellPicture = new JBitmap;
    cellPicture->Load(context->instance, context->currentDC, uint32_t(cellId), context->dpi);
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = top + cellPicture->UnitHeight();
    counter = 0;
    lastCell = -1;
    cells = cellPicture->UnitWidth() > 0 ? (right - left) / cellPicture->UnitWidth() : 0;
}

JProgressStrip::~JProgressStrip() {
    cellPicture->Release();
    delete cellPicture;
}

namespace {

// The context's current DC, or a window DC taken for one call.
class StripDC {
public:
    explicit StripDC(const JContext& context) : window_(context.window), dc_(context.currentDC) {
        if (!dc_ && window_) {
            dc_ = GetDC(window_);
            taken_ = true;
        }
    }
    ~StripDC() {
        // The context's own current DC is left alone; just a DC obtained by the constructor is
        // given back.
        if (taken_) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    bool taken_ = false;
};

}  // namespace

void JProgressStrip::Reset() {
    StripDC dc(*context);
    TileBackground(*context, dc.get(), {left, top, right, bottom});
    counter = 0;
    lastCell = -1;
}

void JProgressStrip::Step(int32_t total) {
    StripDC dc(*context);
    const int32_t cell = AdvanceStrip(counter, lastCell, cells, total);
    if (cell < 0 || !dc.get()) return;
    // Cells lie side by side in the window's pixels, as the picture is
    // drawn for its scale.
    const int x = ToPixels(*context, left) + cell * cellPicture->width;
    const int y = ToPixels(*context, top);
    // The cell goes over whatever the window shows there now.
    BitBlt(context->backBufferDC, x, y, cellPicture->width, cellPicture->height, dc.get(), x, y, SRCCOPY);
    cellPicture->DrawKeyed(context->backBufferDC, x, y, 0, 0);
    BitBlt(dc.get(), x, y, cellPicture->width, cellPicture->height, context->backBufferDC, x, y, SRCCOPY);
}
