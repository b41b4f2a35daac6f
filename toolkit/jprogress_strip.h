// The row of small cells along the top of the main dialog that grows while
// a preview render runs. Not an element: the dialog owns it, the render
// driver resets and steps it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/jcontext.h"

struct JBitmap;

// The strip's step arithmetic: which cell a step draws (-1: none), and the
// counter and last cell it leaves. total below the cell count counts as the
// cell count; the counter stops one short of the total.
int32_t AdvanceStrip(int32_t& counter, int32_t& lastCell, int32_t cells, int32_t total);

class JProgressStrip {
public:
    // rect is the strip's row; its bottom becomes top plus the cell
    // picture's height. The owner registers the strip with the store.
    JProgressStrip(JContext* context, const RECT& rect, int cellId);
    ~JProgressStrip();
    JProgressStrip(const JProgressStrip&) = delete;
    JProgressStrip& operator=(const JProgressStrip&) = delete;

    // Covers the whole strip with the background and starts counting anew.
    void Reset();
    // One step of a render estimated at total steps; draws a new cell when
    // the step reaches one. Negative totals do nothing.
    void Step(int32_t total);

    JContext* context = nullptr;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    JBitmap* cellPicture = nullptr;
    int32_t counter = 0;
    int32_t cells = 0;
    int32_t lastCell = -1;
};
