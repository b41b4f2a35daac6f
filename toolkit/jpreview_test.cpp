/*
 * Checks the preview pane and the helpers around it: plane resampling, conversion to screen order,
 * the meter text and the progress strip. The helper tests mainly use plain byte buffers with
 * expected values found by formula or by hand, and filler bytes of 0xEE reveal writes outside the
 * target. The pane tests use PreviewRun or a bare surface; PreviewRun's document offers a
 * generated picture and its render copies source to display, so a screen pixel can be traced back
 * to Sample. They follow the order the pane needs: Init, then Draw, then mouse messages sent
 * through the surface.
 */
#include "toolkit/jpreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/drawing_primitives.h"
#include "toolkit/element_text.h"
#include "toolkit/jprogress_strip.h"
#include "toolkit/preview_pixels.h"
#include "toolkit/test_surface.h"

namespace {

// Distinct, asymmetric sample values so that a transposed index shows.
uint8_t Sample(int r, int c, int plane) { return uint8_t((r * 37 + c * 11 + plane * 71) % 251); }

// A generated picture with interleaved planes and no padding: plane k of the pixel in row y,
// column x lies at (y * columns + x) * planes + k.
struct Image {
    int rows, columns, planes;
    std::vector<uint8_t> pixels;
    // The arguments are rows first, then columns, the reverse of the usual width and height.
    Image(int r, int c, int p) : rows(r), columns(c), planes(p), pixels(size_t(r) * c * p) {
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < c; ++x)
                for (int k = 0; k < p; ++k) pixels[(size_t(y) * c + x) * p + k] = Sample(y, x, k);
    }
    int RowBytes() const { return columns * planes; }
};

// The result points into the caller's scratch vector, which therefore has to outlive it and must
// not be resized while it is in use.
ResampleGeometry Geometry(const Image& image, float scale, int paneWidth,
                          std::vector<uint8_t>& scratch) {
    ResampleGeometry g;
    g.sourceRows = image.rows;
    g.sourceColumns = image.columns;
    g.scale = scale;
    // Cut towards zero as JPreview::Init does it: 7 columns at scale 2 give 3.
    g.targetWidth = int(float(image.columns) / scale);
    g.targetHeight = int(float(image.rows) / scale);
    g.destinationRowPixels = paneWidth;
    // As large as the whole source with all its planes, because the first pass keeps the full
    // number of rows.
    scratch.assign(size_t(image.rows) * image.RowBytes(), 0);
    g.scratch = scratch.data();
    g.scratchRowBytes = image.RowBytes();
    return g;
}

TEST(ResamplePlane, ScaleOneCopiesThePlane) {
    const Image image(5, 7, 3);
    // The 8 x 8 target is larger than the 7 x 5 picture, so filler remains to the right of it and
    // below it.
    std::vector<uint8_t> scratch, out(size_t(8) * 8 * 3, 0xEE);
    const ResampleGeometry g = Geometry(image, 1.0f, 8, scratch);
    // Each call handles one plane; the three calls together must fill the interleaved pixels
    // without disturbing each other.
    for (int plane = 0; plane < 3; ++plane)
        ResamplePlane(g, image.pixels.data(), 3, plane, image.RowBytes(), out.data(), 3, plane);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k) {
                // Outside the picture the filler must survive, even within the rows that were
                // written.
                const bool inside = y < 5 && x < 7;
                ASSERT_EQ(out[(size_t(y) * 8 + x) * 3 + k], inside ? Sample(y, x, k) : 0xEE)
                    << y << "," << x << "," << k;
            }
}

TEST(ResamplePlane, ScaleTwoIsTheTruncatedMeanOfTruncatedRowMeans) {
    const Image image(5, 7, 4);  // odd sizes: the last row and column are dropped
    std::vector<uint8_t> scratch, out(size_t(4) * 4 * 4, 0xEE);
    const ResampleGeometry g = Geometry(image, 2.0f, 4, scratch);
    ASSERT_EQ(g.targetWidth, 3);
    ASSERT_EQ(g.targetHeight, 2);
    // Source plane 2 goes to destination plane 1, so mixing up the two plane arguments would show.
    ResamplePlane(g, image.pixels.data(), 4, 2, image.RowBytes(), out.data(), 4, 1);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            uint8_t expected = 0xEE;
            if (j < 2 && i < 3) {
                // Truncating after each pass differs from dividing once. For the first pixel the
                // rows 142, 153 and 179, 190 have the means 147 and 184, which give 165, while the
                // sum 664 / 4 would give 166.
                const int top = (Sample(2 * j, 2 * i, 2) + Sample(2 * j, 2 * i + 1, 2)) / 2;
                const int bottom =
                    (Sample(2 * j + 1, 2 * i, 2) + Sample(2 * j + 1, 2 * i + 1, 2)) / 2;
                expected = uint8_t((top + bottom) / 2);
            }
            EXPECT_EQ(out[(size_t(j) * 4 + i) * 4 + 1], expected) << j << "," << i;
            EXPECT_EQ(out[(size_t(j) * 4 + i) * 4 + 0], 0xEE) << "other planes untouched";
        }
}

// The scales 2.9999 and 3.0001 lie just either side of a whole number, where a small rounding
// error can move a read or write by one pixel.
TEST(ResamplePlane, FractionalScalesStayInsideBothImages) {
    // A black image followed by white guard rows: any read past the last
    // row shows as a non-zero mean; any write outside the reduced image
    // overwrites the 0xEE filler.
    for (const float scale : {1.5f, 1.37f, 2.9999f, 3.0001f}) {
        const int rows = 29, columns = 31, pane = 32;
        // The rows have no padding, so a read past the right end of the last row also lands in the
        // white guard rows.
        std::vector<uint8_t> source(size_t(rows + 4) * columns, 0);
        std::fill(source.begin() + size_t(rows) * columns, source.end(), 255);
        // Covers only the real rows; the guard rows are not part of the picture described to the
        // function.
        std::vector<uint8_t> scratch(size_t(rows) * columns, 0);
        std::vector<uint8_t> out(size_t(pane) * pane, 0xEE);
        ResampleGeometry g;
        g.sourceRows = rows;
        g.sourceColumns = columns;
        g.scale = scale;
        // At scale 1.5, 31 columns give 20 and 29 rows give 19, so each direction leaves a
        // remainder that must be dropped.
        g.targetWidth = int(float(columns) / scale);
        g.targetHeight = int(float(rows) / scale);
        g.destinationRowPixels = pane;
        g.scratch = scratch.data();
        g.scratchRowBytes = columns;
        ResamplePlane(g, source.data(), 1, 0, columns, out.data(), 1, 0);
        for (int j = 0; j < pane; ++j)
            for (int i = 0; i < pane; ++i) {
                // A black source has the mean 0 everywhere, so any other value inside means that a
                // guard pixel was read.
                const bool inside = j < g.targetHeight && i < g.targetWidth;
                ASSERT_EQ(out[size_t(j) * pane + i], inside ? 0 : 0xEE)
                    << scale << " at " << j << "," << i;
            }
    }
}

// A gradient of 10 c + 20 along one axis, worked by hand. At scale 1.5 the
// target pixels take source pixels (1, 0.5) and (0.5, 1) in turn: (20 +
// 0.5 * 30) / 1.5 = 23, (0.5 * 30 + 40) / 1.5 = 36, (50 + 30) / 1.5 = 53 ...
// At 2.7 they take (1, 1, 0.7), (0.3, 1, 1, 0.4), (0.6, 1, 1, 0.1), (0.9, 1,
// 0.8), (0.2, 1, 1, 0.5): 78 / 2.7 = 28, 150 / 2.7 = 55, 222 / 2.7 = 82,
// 296 / 2.7 = 109, 369 / 2.7 = 136. Along the rows that is the first,
// double-precision pass (read from its scratch rows); down the columns the
// second, single-precision pass, after a first pass over equal values.
TEST(ResamplePlane, FractionalScalesAverageAGradientByValue) {
    const struct {
        float scale;
        std::vector<uint8_t> expected;
    } cases[] = {
        {1.5f, {23, 36, 53, 66, 83, 96, 113, 126, 143}},
        {2.7f, {28, 55, 82, 109, 136}},
    };
    // With 14 pixels the largest value is 10 * 13 + 20 = 150, which fits a byte, and the two
    // scales give 9 and 5 target pixels.
    const int size = 14, pane = 16;
    for (const auto& c : cases) {
        // Turning the gradient separates the two passes, so a failure points to the one at fault.
        for (const bool alongRows : {true, false}) {
            std::vector<uint8_t> source(size_t(size) * size);
            for (int r = 0; r < size; ++r)
                for (int col = 0; col < size; ++col) source[size_t(r) * size + col] = uint8_t(10 * (alongRows ? col : r) + 20);
            std::vector<uint8_t> scratch(source.size()), out(size_t(pane) * pane, 0xEE);
            ResampleGeometry g;
            g.sourceRows = g.sourceColumns = size;
            g.scale = c.scale;
            g.targetWidth = g.targetHeight = int(float(size) / c.scale);
            // Stops here on a mismatch, because the loops below index expected by target position.
            ASSERT_EQ(g.targetWidth, int(c.expected.size())) << c.scale;
            g.destinationRowPixels = pane;
            g.scratch = scratch.data();
            g.scratchRowBytes = size;
            ResamplePlane(g, source.data(), 1, 0, size, out.data(), 1, 0);
            if (alongRows) {
                // The first pass shrinks only the columns, so scratch holds a reduced row for each
                // of the 14 source rows and all of them are checked.
                for (int r = 0; r < size; ++r)
                    for (int i = 0; i < g.targetWidth; ++i)
                        ASSERT_EQ(scratch[size_t(r) * size + i], c.expected[size_t(i)])
                            << "scale " << c.scale << ", row " << r << " at " << i;
            } else {
                // Values change only from row to row here, so each pixel of target row j must
                // equal expected[j].
                for (int j = 0; j < g.targetHeight; ++j)
                    for (int i = 0; i < g.targetWidth; ++i)
                        ASSERT_EQ(out[size_t(j) * pane + i], c.expected[size_t(j)])
                            << "scale " << c.scale << " at " << j << "," << i;
            }
        }
    }
}

TEST(ConvertForDisplay, ThreePlanesSwapRedAndBlueOutsideIsBackground) {
    const int w = 8, h = 4;
    std::vector<uint8_t> buffer(size_t(w) * h * 3);
    for (size_t k = 0; k < buffer.size(); ++k) buffer[k] = uint8_t(k * 7);
    // The conversion overwrites its input, so the comparison needs a copy.
    const std::vector<uint8_t> before = buffer;
    // Only 5 x 3 of the 8 x 4 pixels belong to the picture; the last three columns and the last
    // row must turn into background.
    ConvertForDisplay(buffer.data(), 3, w, h, 5, 3);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const size_t k = size_t(i) * w + j;
            if (i < 3 && j < 5) {
                EXPECT_EQ(buffer[3 * k], before[3 * k + 2]);
                EXPECT_EQ(buffer[3 * k + 1], before[3 * k + 1]);
                EXPECT_EQ(buffer[3 * k + 2], before[3 * k]);
            } else {
                // Screen order stores blue first, so the background with red 227, green 217 and
                // blue 203 reads backwards here.
                EXPECT_EQ(buffer[3 * k], 203);
                EXPECT_EQ(buffer[3 * k + 1], 217);
                EXPECT_EQ(buffer[3 * k + 2], 227);
            }
        }
}

TEST(ConvertForDisplay, FourPlanesCompositeOverTheCheckerboard) {
    const int w = 12, h = 8;
    std::vector<uint8_t> buffer(size_t(w) * h * 4);
    // Colour (10, 100, 200); transparency by column: 0, 255 or 128.
    auto alphaOf = [](int j) { return j < 4 ? 0 : j < 8 ? 255 : 128; };
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            // Before the conversion a pixel takes 4 bytes; afterwards the same buffer is read with
            // 3 bytes per pixel.
            uint8_t* p = &buffer[(size_t(i) * w + j) * 4];
            p[0] = 10, p[1] = 100, p[2] = 200, p[3] = uint8_t(alphaOf(j));
        }
    // The height is one less than the buffer's, which leaves the last row to show the background.
    ConvertForDisplay(buffer.data(), 4, w, h, w, h - 1);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const uint8_t* p = &buffer[(size_t(i) * w + j) * 3];
            if (i == h - 1) {
                EXPECT_EQ(p[0], 203);
                continue;
            }
            const int a = alphaOf(j);
            // The squares are 4 pixels wide and high: grey 192 where the row and column square
            // numbers are both even or both odd, else white 255.
            const int e = ((i >> 2) & 1) == ((j >> 2) & 1) ? 192 : 255;
            // For row 0, column 8, alpha is 128 over grey: (200 * 128 + 192 * 127) / 255 = 49984 /
            // 255, cut to 196.
            EXPECT_EQ(p[0], (200 * a + e * (255 - a)) / 255) << i << "," << j;
            EXPECT_EQ(p[1], (100 * a + e * (255 - a)) / 255) << i << "," << j;
            EXPECT_EQ(p[2], (10 * a + e * (255 - a)) / 255) << i << "," << j;
        }
    // Spot checks of the two ends of the scale.
    EXPECT_EQ(buffer[0], 192);                   // (0, 0): transparent, grey square
    EXPECT_EQ(buffer[(4 * w + 0) * 3], 255);     // (4, 0): transparent, white square
    EXPECT_EQ(buffer[(0 * w + 5) * 3 + 2], 10);  // opaque: its own red
}

TEST(MeterText, FourDigitsOfTheTimeModulo16384) {
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {{123, "0123 "}, {16500, "0116 "}, {0, "0000 "}, {16383, "16383 "}};
    for (const auto& c : cases) {
        char text[16];
        FormatMeterText(text, sizeof text, c.ms);
        EXPECT_STREQ(text, c.text) << c.ms;
    }
}

// Cells drawn by the first n steps.
std::vector<int32_t> StripCells(int32_t cells, int32_t total, int steps, int32_t* counter) {
    // No cell has been drawn yet, so the first step can report cell 0 as new.
    int32_t lastCell = -1;
    *counter = 0;
    std::vector<int32_t> drawn;
    for (int i = 0; i < steps; ++i) {
        const int32_t cell = AdvanceStrip(*counter, lastCell, cells, total);
        // A negative result means that the step reached no new cell.
        if (cell >= 0) drawn.push_back(cell);
    }
    return drawn;
}

TEST(ProgressStrip, StepArithmetic) {
    int32_t counter = 0;
    // 100 steps over 50 cells: a new cell every second step.
    std::vector<int32_t> drawn = StripCells(50, 100, 10, &counter);
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // A total below the cell count counts as the cell count: every step.
    drawn = StripCells(50, 20, 5, &counter);
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // The counter stops one short of the total; the last cell is drawn once.
    drawn = StripCells(50, 60, 200, &counter);
    // At 59 of 60 steps, 59 * 50 / 60 gives 49, the last cell, so stopping short of the total
    // still fills the strip.
    EXPECT_EQ(counter, 59);
    EXPECT_EQ(drawn.size(), 50u);
    EXPECT_EQ(drawn.back(), 49);
    // Nothing to divide by, and negative totals: nothing happens.
    EXPECT_TRUE(StripCells(0, 0, 3, &counter).empty());
    EXPECT_TRUE(StripCells(50, -1, 3, &counter).empty());
    EXPECT_EQ(counter, 0);
}

// Steps a real strip on a surface. Its 600 pixels hold 50 cells of 12, starting at x = 6, 18, 30
// and so on.
TEST(ProgressStrip, StepsDrawCellsOverWhatTheWindowShowsAndResetClears) {
    TestSurface surface;
    JProgressStrip strip(&surface.context, {6, 6, 606, 6}, 130);
    // The picture made by the constructor is replaced with a drawn one, so the expected colours
    // are known exactly.
    strip.cellPicture->Release();
    delete strip.cellPicture;
    // Column 0 of the cell is white and the rest orange, which lets one cell show both the
    // left-out colour and the painted one.
    strip.cellPicture = MakePicture(12, 5, [](int x, int) {
        return x == 0 ? RGB(255, 255, 255) : RGB(250, 140, 20);
    });
    // The strip was given no height; the cell's 5 rows below y = 6 end at 11.
    strip.bottom = 11;
    strip.cells = 50;
    surface.context.currentDC = surface.screen.dc();
    // At a total of 100 a new cell comes every second step, so three steps draw the first two
    // cells.
    strip.Step(100);
    strip.Step(100);
    strip.Step(100);
    EXPECT_EQ(surface.screen.At(7, 8), RGB(250, 140, 20));
    EXPECT_EQ(surface.screen.At(6, 8), RGB(1, 2, 3)) << "white is left out: the window shows";
    // x = 19 is the second column of the second cell, and x = 31 the second column of the third.
    EXPECT_EQ(surface.screen.At(19, 8), RGB(250, 140, 20));
    EXPECT_EQ(surface.screen.At(31, 8), RGB(1, 2, 3)) << "third cell not reached yet";
    strip.Reset();
    // Reset paints background over the whole strip, including the columns the cells left out.
    EXPECT_EQ(surface.screen.CountOtherThan({6, 6, 606, 11}, kTestBackground), 0);
    EXPECT_EQ(strip.counter, 0);
    EXPECT_EQ(strip.lastCell, -1);
    surface.context.currentDC = nullptr;
    FreePicture(strip.cellPicture);
    // An empty picture takes the place of the freed one, so the strip does not keep a dangling
    // pointer when it is destroyed.
    strip.cellPicture = new JBitmap;
}

// A document whose render stands in for the render driver: the source
// shown unchanged.
struct PreviewRun {
    // The document's picture points into image and out. Both are declared before it, so they are
    // destroyed after it.
    Image image;
    std::vector<uint8_t> out;
    TestDocument document;
    PreviewRun(int rows, int columns, int planes) : image(rows, columns, planes) {
        out.assign(image.pixels.size(), 0);
        JPreviewImage& picture = document.image;
        picture.pixels = image.pixels.data();
        picture.rowBytes = image.RowBytes();
        picture.planes = planes;
        // Rows and columns turn into height and width here; the constructor takes them in the
        // other order.
        picture.width = columns;
        picture.height = rows;
        // Serves only as the scratch buffer for shrinking, so it must hold the full-size picture.
        picture.scratch = out.data();
        picture.scratchRowBytes = image.RowBytes();
        picture.scale = 1.0f;
        // Copies whole pane rows, including the part outside the picture, and clears converted,
        // without which Draw would show the new bytes unconverted.
        document.render = [planes](JPreview& pane) {
            std::memcpy(pane.display, pane.source, size_t(pane.width) * pane.height * planes);
            pane.converted = 0;
        };
    }
};

// Follows one paint from the document's picture to the screen, with the frame and the background
// around the picture.
TEST(JPreview, FirstPaintTransfersRendersAndShowsTheImageInTheFrame) {
    PreviewRun setup(30, 45, 3);
    TestSurface surface(&setup.document);
    auto* pane = new JPreview(&surface.context, {5, 621, 43, 636});
    pane->Init({5, 17, 87, 79});  // 82 x 62 becomes 80 x 60
    ASSERT_EQ(pane->failed, 0);
    EXPECT_EQ(setup.document.openPane, pane);
    EXPECT_EQ(surface.context.preview, pane);
    // Init leaves mouse input off, so the tests that send clicks have to switch it on.
    EXPECT_EQ(pane->inputFlag, 0);
    EXPECT_EQ(pane->width, 80);
    EXPECT_EQ(pane->height, 60);
    EXPECT_EQ(pane->imageWidth, 45);
    EXPECT_EQ(pane->imageHeight, 30);

    pane->Draw(surface.screen.dc());
    EXPECT_EQ(pane->loaded, 1);
    EXPECT_EQ(pane->converted, 1);
    // Takes pane coordinates and adds the pane's corner at (5, 17).
    auto shown = [&](int x, int y) { return surface.screen.At(5 + x, 17 + y); };
    // At scale 1 pane pixel (10, 7) is picture column 10, row 7; Sample takes the row first.
    EXPECT_EQ(shown(10, 7), RGB(Sample(7, 10, 0), Sample(7, 10, 1), Sample(7, 10, 2)));
    // The last pixel of the 45 x 30 picture; an edge lost in the transfer would show here.
    EXPECT_EQ(shown(44, 29), RGB(Sample(29, 44, 0), Sample(29, 44, 1), Sample(29, 44, 2)));
    EXPECT_EQ(shown(50, 40), RGB(227, 217, 203));
    // The frame has a black outer line and a light one inside it: columns 0 and 79 are black, 1
    // and 78 light.
    EXPECT_EQ(shown(0, 30), kBlackColour);
    EXPECT_EQ(shown(1, 30), kLightColour);
    EXPECT_EQ(shown(79, 59), kBlackColour);
    EXPECT_EQ(shown(78, 58), kLightColour);
    // x = 85 is the first column after the 80 kept; the rectangle passed to Init reached 87, but
    // the cut-off part must stay untouched.
    EXPECT_EQ(surface.screen.At(85, 17), RGB(1, 2, 3)) << "nothing right of the pane";
}

TEST(JPreview, MeterShowsAfterARenderNotAfterAPlainRepaint) {
    PreviewRun setup(8, 8, 4);
    TestSurface surface(&setup.document);
    auto* pane = new JPreview(&surface.context, {5, 621, 43, 636});
    pane->Init({5, 17, 25, 37});
    const RECT meter = {5, 621, 43, 636};
    pane->Draw(surface.screen.dc());
    EXPECT_EQ(surface.screen.CountOtherThan(meter, RGB(1, 2, 3)), 0) << "no render start time";

    // Sets the start by hand, as if a render had begun 123 ms ago.
    pane->renderStartTime = GetTickCount() - 123;
    pane->Draw(surface.screen.dc());
    EXPECT_GT(surface.screen.CountOtherThan(meter, RGB(1, 2, 3)), 0);
    EXPECT_EQ(pane->renderStartTime, 0u);
    // Only the first two digits are compared: the paint takes time itself, and up to 76 ms more
    // still reads 01.
    EXPECT_EQ(std::strncmp(pane->meterText, "01", 2), 0) << pane->meterText;

    // The next paint starts by clearing the time, so no meter is drawn.
    pane->renderStartTime = GetTickCount() - 50;
    // Removes the meter drawn above, so that anything found later comes from this paint.
    surface.screen.Fill(meter, RGB(1, 2, 3));
    surface.host->PaintBegin();
    pane->Draw(surface.screen.dc());
    surface.host->PaintEnd();
    EXPECT_EQ(surface.screen.CountOtherThan(meter, RGB(1, 2, 3)), 0);
}

TEST(JPreview, RenderRequestRendersOnceMore) {
    PreviewRun setup(8, 8, 3);
    TestSurface surface(&setup.document);
    auto* pane = new JPreview(&surface.context, {0, 0, 0, 0});
    pane->Init({5, 17, 25, 37});
    pane->Draw(surface.screen.dc());
    // A second paint with nothing requested shows the converted buffer again and must not render.
    pane->Draw(surface.screen.dc());
    EXPECT_EQ(setup.document.renders, 1);
    pane->renderRequest = 1;
    pane->Draw(surface.screen.dc());
    EXPECT_EQ(setup.document.renders, 2);
    // Draw clears the request itself; otherwise each later paint would render again.
    EXPECT_EQ(pane->renderRequest, 0);
}

// The detail view: a right click centres a pane-sized window of the full
// picture on the clicked point, kept inside the picture; a left drag pans it
// by the pointer's travel; a right click again returns. Each change posts
// the pane's command. A picture that fits the pane has no detail view.
TEST(JPreview, RightClickSwitchesToTheDetailViewAndDragPansIt) {
    PreviewRun setup(200, 300, 3);
    // The 300 x 200 picture then appears as 75 x 50 pixels, and each pane pixel stands for 4
    // picture pixels.
    setup.document.image.scale = 4.0f;
    TestSurface surface(&setup.document);
    auto* pane = new JPreview(&surface.context, {0, 0, 0, 0});
    pane->id = 77;
    pane->Init({5, 17, 87, 79});  // 80 x 60
    // Init switched input off; without this the dispatch would pass the pane by.
    pane->inputFlag = 1;
    // The pane ignores the mouse until a first paint has loaded the picture.
    pane->Draw(surface.screen.dc());
    // Empties the queue, so the later checks see only commands caused by the mouse.
    surface.TakeCommands();

    EXPECT_EQ(surface.Dispatch(WM_RBUTTONDOWN, 5 + 10, 17 + 10, MK_RBUTTON), 1);
    surface.Dispatch(WM_RBUTTONUP, 5 + 10, 17 + 10);
    EXPECT_EQ(pane->detail, 1);
    // Pane pixel (10, 10) stands for picture pixel (40, 40).
    EXPECT_EQ(pane->detailX, 0);
    // Half the window is 40 x 30, so centring on (40, 40) gives the corner (0, 10).
    EXPECT_EQ(pane->detailY, 10);
    EXPECT_EQ(pane->detailWidth, 80);
    EXPECT_EQ(pane->detailHeight, 60);
    // One command for the press; the release is consumed without posting another.
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{77});

    surface.Dispatch(WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    surface.Dispatch(WM_MOUSEMOVE, 30, 30, MK_LBUTTON);
    // The pointer went 20 left and 10 up, so the window moves 20 right and 10 down from (0, 10).
    EXPECT_EQ(pane->detailX, 20);
    EXPECT_EQ(pane->detailY, 20);
    // Far beyond the picture's corner: the window stops at it.
    surface.Dispatch(WM_MOUSEMOVE, -900, -900, MK_LBUTTON);
    // The wanted position lies far outside; it is clamped to 220 and 140, where the window touches
    // the picture's far corner.
    EXPECT_EQ(pane->detailX, 300 - 80);
    EXPECT_EQ(pane->detailY, 200 - 60);
    surface.Dispatch(WM_LBUTTONUP, -900, -900);
    // Each of the two moves changed the window and posted once; the press and the release posted
    // nothing.
    EXPECT_EQ(surface.TakeCommands().size(), 2u);
    surface.Dispatch(WM_MOUSEMOVE, 40, 40);
    EXPECT_EQ(pane->detailX, 300 - 80) << "no drag after the release";

    // Outside the pane the right button is not the pane's.
    EXPECT_EQ(surface.Dispatch(WM_RBUTTONDOWN, 200, 40, MK_RBUTTON), 0);
    EXPECT_EQ(pane->detail, 1);
    // The second right click needs no particular point, since the whole picture is shown again
    // wherever it lands in the pane.
    surface.Dispatch(WM_RBUTTONDOWN, 40, 40, MK_RBUTTON);
    EXPECT_EQ(pane->detail, 0);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{77});
}

TEST(JPreview, APictureThatFitsHasNoDetailView) {
    PreviewRun setup(30, 45, 3);
    TestSurface surface(&setup.document);
    auto* pane = new JPreview(&surface.context, {0, 0, 0, 0});
    pane->id = 77;
    pane->Init({5, 17, 87, 79});
    pane->inputFlag = 1;
    pane->Draw(surface.screen.dc());
    // 45 x 30 fits into 80 x 60, so the click is not consumed and stays available to the dialog.
    EXPECT_EQ(surface.Dispatch(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON), 0);
    EXPECT_EQ(pane->detail, 0);
    EXPECT_TRUE(surface.TakeCommands().empty());
}

TEST(JPreview, WithoutADocumentThePaneFailsAndDrawsNothing) {
    TestSurface surface;
    auto* pane = new JPreview(&surface.context, {5, 621, 43, 636});
    pane->Init({5, 17, 605, 617});
    EXPECT_EQ(pane->failed, 1);
    pane->Draw(surface.screen.dc());
    // Draw returns before the waiting text too, so the surface keeps its filler colour everywhere.
    EXPECT_EQ(surface.screen.CountOtherThan({0, 0, kSurfaceWidth, kSurfaceHeight}, RGB(1, 2, 3)), 0);
}

TEST(JPreview, TeardownClosesThePaneOnTheDocument) {
    PreviewRun setup(8, 8, 3);
    {
        // The inner scope ends the surface while the document still lives, so the check after it
        // sees what the pane's destructor reported.
        TestSurface surface(&setup.document);
        auto* pane = new JPreview(&surface.context, {0, 0, 0, 0});
        pane->Init({5, 17, 25, 37});
        EXPECT_EQ(setup.document.openPane, pane);
    }
    EXPECT_EQ(setup.document.openPane, nullptr);
}

}  // namespace
