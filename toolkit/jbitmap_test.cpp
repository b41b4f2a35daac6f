/*
 * Tests bitmap sharing, tiling, keyed drawing and the groove and frame primitives, mostly by
 * reading pixels back from test canvases. The bitmaps loaded here go through the one process-wide
 * cache, so tests give their references back: one left behind by an earlier test would trip the
 * full-cache test, which ends by expecting every entry to be free.
 */
#include "toolkit/jbitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "toolkit/drawing_primitives.h"
#include "toolkit/jbitmap_cache.h"
#include "toolkit/test_surface.h"

namespace {

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// A resource number no module of this project carries, encoding the size of
// the blank canvas that stands in for it.
uint32_t MissingId(int width, int height) {
    // MissingId(30, 20) is 0x00147C1E: the low ten bits give width 30, the high half gives height
    // 20. 0x7C00 lies above the width bits and so does not change the width, as long as that is
    // below 1024.
    return (uint32_t(height) << 16) | 0x7C00u | uint32_t(width);
}

// Within the 7 by 5 texture no component exceeds 255 and no two pixels are equal, so a tile
// shifted by one pixel is noticed.
COLORREF TexturePixel(int x, int y) { return RGB(x * 30 + 7, y * 40 + 3, (x + y) * 9 + 1); }

TEST(BitmapCache, NineLoadsShareOneEntryUntilTheLastRelease) {
    std::vector<JBitmap> thumbs(9);
    // It does not matter whether the module carries 121: a blank canvas is cached and shared the
    // same way.
    for (JBitmap& thumb : thumbs) thumb.Load(Module(), nullptr, 121);
    JBitmapCacheEntry* entry = FindCachedBitmap(121);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 9);
    for (const JBitmap& thumb : thumbs) EXPECT_EQ(thumb.dc, thumbs[0].dc);
    // Kept separately, because Release clears the handle in the object.
    const HDC shared = thumbs[0].dc;

    for (int i = 0; i < 8; ++i) thumbs[i].Release();
    EXPECT_EQ(entry->count, 1);
    EXPECT_EQ(thumbs[8].dc, shared);
    // Asks GDI itself whether the handle is still alive, not just the count.
    EXPECT_EQ(GetObjectType(shared), DWORD(OBJ_MEMDC));

    thumbs[8].Release();
    // The pointer is still good here: entries live in a static table and are reset in place, not
    // removed.
    EXPECT_EQ(entry->count, 0);
    EXPECT_EQ(entry->id, 0u);
    EXPECT_EQ(FindCachedBitmap(121), nullptr);
    EXPECT_EQ(GetObjectType(shared), 0u) << "the memory DC is deleted with the last reference";
}

TEST(BitmapCache, MissingResourceGivesBlankCanvasSizedFromId) {
    JBitmap canvas;
    canvas.Load(Module(), nullptr, MissingId(30, 20));
    EXPECT_EQ(canvas.width, 30);
    EXPECT_EQ(canvas.height, 20);
    ASSERT_NE(canvas.dc, nullptr);
    BITMAP info = {};
    ASSERT_NE(canvas.bitmap, nullptr);
    GetObjectA(canvas.bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 20);
    canvas.Release();
}

TEST(BitmapCache, FullCacheStillLoadsAndReleasesNothing) {
    int freeEntries = 0;
    for (const JBitmapCacheEntry& entry : BitmapCache().entries) freeEntries += entry.count == 0;
    std::vector<JBitmap> fillers(freeEntries);
    // Each filler gets a width of its own and therefore an id of its own; equal ids would share
    // one entry and leave others free.
    for (int i = 0; i < freeEntries; ++i) fillers[i].Load(Module(), nullptr, MissingId(i + 1, 1));

    JBitmap extra;
    extra.Load(Module(), nullptr, MissingId(7, 9));
    EXPECT_NE(extra.dc, nullptr);
    EXPECT_EQ(extra.width, 7);
    EXPECT_EQ(extra.height, 9);
    // The load worked, but no entry was free to record it.
    EXPECT_EQ(FindCachedBitmap(MissingId(7, 9)), nullptr);
    const HDC extraDC = extra.dc;
    extra.Release();
    EXPECT_EQ(GetObjectType(extraDC), DWORD(OBJ_MEMDC)) << "an uncached bitmap releases nothing";

    for (JBitmap& filler : fillers) filler.Release();
    // Covers the whole table, so it also notices references that were held before this test began.
    for (const JBitmapCacheEntry& entry : BitmapCache().entries)
        if (entry.count != 0) ADD_FAILURE() << "entry " << entry.id << " still held";
}

TEST(Tile, NeighbouringFillsEqualOneFillAnchoredAtTheOrigin) {
    JBitmap* texture = MakePicture(7, 5, TexturePixel);
    struct Case {
        RECT first, second, whole;
    };
    const Case cases[] = {
        {{3, 2, 17, 20}, {17, 2, 31, 20}, {3, 2, 31, 20}},  // side by side
        {{4, 1, 30, 9}, {4, 9, 30, 23}, {4, 1, 30, 23}},    // one above the other
        {{0, 0, 6, 4}, {6, 0, 8, 4}, {0, 0, 8, 4}},         // at the origin, within one tile
    };
    // The joins at x = 17 and y = 9 fall inside a tile, in column 3 and row 4. A grid anchored at
    // each fill's own corner would therefore break the pattern there.
    for (const Case& c : cases) {
        TestCanvas split(40, 30, RGB(1, 1, 1)), once(40, 30, RGB(1, 1, 1));
        texture->Tile(split.dc(), c.first);
        texture->Tile(split.dc(), c.second);
        texture->Tile(once.dc(), c.whole);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside =
                    x >= c.whole.left && x < c.whole.right && y >= c.whole.top && y < c.whole.bottom;
                // With the grid at the origin, the pixel at (x, y) shows texture pixel (x % 7, y %
                // 5) wherever the fill begins. Outside, the canvas colour must remain, which shows
                // that blocks are cut at the edges.
                const COLORREF expected = inside ? TexturePixel(x % 7, y % 5) : RGB(1, 1, 1);
                ASSERT_EQ(split.At(x, y), expected) << x << "," << y;
                ASSERT_EQ(once.At(x, y), expected) << x << "," << y;
            }
    }
    FreePicture(texture);
}

TEST(Tile, CanvasWithoutHeightCoversNothing) {
    // The stand-in for a missing background is as wide as its id and 0
    // pixels high; tiling with it must neither draw nor hang.
    JBitmap canvas;
    canvas.Load(Module(), nullptr, MissingId(117, 0));
    TestCanvas target(20, 20, RGB(5, 5, 5));
    canvas.Tile(target.dc(), {0, 0, 20, 20});
    EXPECT_EQ(target.CountOtherThan({0, 0, 20, 20}, RGB(5, 5, 5)), 0);
    canvas.Release();
}

TEST(KeyedColumn, MiddleFirstThenAlternatelyLeftAndRight) {
    const int odd[] = {5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(KeyedColumn(11, i), odd[i]) << i;
    // An even width starts right of the centre and ends with column 0, where an odd width ends at
    // the right edge.
    const int even[] = {2, 1, 3, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(KeyedColumn(4, i), even[i]) << i;
}

TEST(DrawKeyed, LeavesWhiteOutAndHonoursBothOffsets) {
    // White in the first column and on the diagonal.
    auto pixel = [](int x, int y) {
        return (x == 0 || x == y) ? RGB(255, 255, 255) : RGB(10 * x, 20 * y, 99);
    };
    JBitmap* picture = MakePicture(5, 3, pixel);
    const COLORREF grey = RGB(128, 128, 128);
    TestCanvas keyed(20, 20, grey), direct(20, 20, grey);
    // 4 + 2 and 6 + 1 give the corner (6, 7) that the direct call names outright, so both canvases
    // must match.
    picture->DrawKeyed(keyed.dc(), 4, 6, 2, 1);
    picture->DrawKeyedDirect(direct.dc(), 6, 7);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const COLORREF expected = (x == 0 || x == y) ? grey : pixel(x, y);
            EXPECT_EQ(keyed.At(6 + x, 7 + y), expected) << x << "," << y;
            EXPECT_EQ(direct.At(6 + x, 7 + y), expected) << x << "," << y;
        }
    // Five pixels are white: three in the first column, which includes (0, 0), and two more on the
    // diagonal. The other ten are painted.
    EXPECT_EQ(keyed.CountOtherThan({0, 0, 20, 20}, grey), 5 * 3 - 5);
    FreePicture(picture);

    // Given a size by hand and never loaded, so dc is null and the 3 by 2 block comes out black.
    JBitmap noDC;
    noDC.width = 3;
    noDC.height = 2;
    TestCanvas black(10, 10, grey);
    noDC.DrawKeyed(black.dc(), 1, 1, 0, 0);
    EXPECT_EQ(black.CountOtherThan({1, 1, 4, 3}, RGB(0, 0, 0)), 0);
    EXPECT_EQ(black.CountOtherThan({0, 0, 10, 10}, grey), 6);
}

TEST(DrawGroove, HorizontalIsDarkAboveMidOnLightBelow) {
    TestCanvas target(120, 30, RGB(9, 9, 9));
    DrawGroove(target.dc(), 10, 20, 110, 20);
    for (int x = 0; x < 120; ++x) {
        const bool drawn = x >= 10 && x < 110;
        EXPECT_EQ(target.At(x, 19), drawn ? kDarkColour : RGB(9, 9, 9)) << x;
        EXPECT_EQ(target.At(x, 20), drawn ? kMidColour : RGB(9, 9, 9)) << x;
        EXPECT_EQ(target.At(x, 21), drawn ? kLightColour : RGB(9, 9, 9)) << x;
    }
    // 100 columns of three pixels; column 110, the end point, is not drawn.
    EXPECT_EQ(target.CountOtherThan({0, 0, 120, 30}, RGB(9, 9, 9)), 300);

    TestCanvas backwards(120, 30, RGB(9, 9, 9));
    // The end lies left of the start, so the loop has no steps.
    DrawGroove(backwards.dc(), 110, 20, 10, 20);
    EXPECT_EQ(backwards.CountOtherThan({0, 0, 120, 30}, RGB(9, 9, 9)), 0);
}

TEST(DrawGroove, SteepAndSlantedLines) {
    TestCanvas steep(20, 40, RGB(9, 9, 9));
    // With dx = 0 the loop runs down the rows: dark falls on the left, light on the right, and the
    // end row 25 stays untouched.
    DrawGroove(steep.dc(), 5, 5, 5, 25);
    EXPECT_EQ(steep.At(4, 5), kDarkColour);
    EXPECT_EQ(steep.At(5, 24), kMidColour);
    EXPECT_EQ(steep.At(6, 24), kLightColour);
    EXPECT_EQ(steep.At(5, 25), RGB(9, 9, 9));

    // y = y0 + ((2 dy k) / dx) / 2 with truncating divisions.
    TestCanvas slanted(40, 20, RGB(9, 9, 9));
    DrawGroove(slanted.dc(), 0, 2, 20, 9);
    // The exact offset here is 4.55, so this column tells truncation from rounding, which would
    // give 5.
    const int k = 13;  // (2*7*13)/20 = 9, /2 = 4
    EXPECT_EQ(slanted.At(k, 2 + 4), kMidColour);
    EXPECT_EQ(slanted.At(k, 2 + 3), kDarkColour);
    EXPECT_EQ(slanted.At(k, 2 + 5), kLightColour);
}

TEST(DrawFrame, OutermostRingBlackNextRingLight) {
    const int w = 13, h = 9;
    const COLORREF inside = RGB(40, 50, 60);
    TestCanvas target(w, h, inside);
    // Set in by 2 on each side, so the two rings, drawn outside the rectangle, land exactly on the
    // canvas border.
    DrawFrame(target.dc(), {2, 2, w - 2, h - 2});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance to the nearest canvas edge, 0 on the border. Taking the minimum puts the
            // corners in the outer ring, which checks the order in which DrawFrame draws its
            // strips.
            const int ring = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
            const COLORREF expected = ring == 0 ? kBlackColour : ring == 1 ? kLightColour : inside;
            ASSERT_EQ(target.At(x, y), expected) << x << "," << y;
        }
}

}  // namespace
