// The elements built from the real skin pictures, with the main dialog's
// numbers.
#if defined(TORQUEL_TEST_HAS_SKIN)

#include <gtest/gtest.h>

#include "toolkit/jbitmap.h"
#include "toolkit/jbutton.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"
#include "toolkit/test_surface.h"

namespace {

// The pictures are resources of the test program itself, and a null name yields the running
// program's module.
HINSTANCE Module() { return GetModuleHandleA(nullptr); }

TEST(SkinUse, ThumbHasNoWhiteAndCoversItsSquare) {
    JBitmap thumb;
    thumb.Load(Module(), nullptr, 121);
    ASSERT_EQ(thumb.width, 11);
    ASSERT_EQ(thumb.height, 11);
    TestCanvas target(20, 20, RGB(255, 255, 255));
    thumb.DrawKeyed(target.dc(), 4, 4, 0, 0);
    // This 121 is 11 x 11 pixels, not the picture's id. White thumb pixels would be lost against
    // the white canvas and lower the count; painting outside the square would raise it.
    EXPECT_EQ(target.CountOtherThan({0, 0, 20, 20}, RGB(255, 255, 255)), 121);
    thumb.Release();
}

TEST(SkinUse, BackgroundTilesAnchoredAtTheOrigin) {
    JBitmap texture;
    texture.Load(Module(), nullptr, 117);
    ASSERT_EQ(texture.width, 300);
    // One canvas is tiled in two halves that meet at x = 50, the other in a single call; they must
    // agree across the join.
    TestCanvas split(700, 60, RGB(1, 1, 1)), once(700, 60, RGB(1, 1, 1));
    texture.Tile(split.dc(), {10, 10, 50, 50});
    texture.Tile(split.dc(), {50, 10, 90, 50});
    texture.Tile(once.dc(), {10, 10, 90, 50});
    texture.Tile(once.dc(), {280, 5, 620, 20});  // across two tile seams
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 90; ++x) {
            // The texture is looked up by canvas position, not by distance from the rectangle's
            // corner: (10, 10) shows texture pixel (10, 10). All y here are below 300, so only x
            // can wrap.
            ASSERT_EQ(split.At(x, y), GetPixel(texture.dc, x % 300, y % 300)) << x << "," << y;
            ASSERT_EQ(once.At(x, y), split.At(x, y)) << x << "," << y;
        }
    // Steps of 7 land on both sides of the seams at 300 and 600.
    for (int x = 280; x < 620; x += 7)
        ASSERT_EQ(once.At(x, 12), GetPixel(texture.dc, x % 300, 12)) << x;
    texture.Release();
}

TEST(SkinUse, ApplyButtonTakesItsPictureSize) {
    TestSurface surface;
    auto* apply = new JButton(&surface.context, "Apply the filter");
    apply->Place({799, 590, 829, 620}, 202, 202, 1);
    // The rectangle passed in is 30 x 30, but the button ends up 38 x 38, keeping only the left
    // and top it was given.
    EXPECT_EQ(apply->right, 837);
    EXPECT_EQ(apply->bottom, 628);
    // A point on the left edge itself is outside, while (836, 627), just inside the right and
    // bottom bounds, is over the button.
    EXPECT_FALSE(apply->IsOver(799, 600));
    EXPECT_TRUE(apply->IsOver(836, 627));
    ASSERT_NE(apply->pressedImage, nullptr);
    EXPECT_EQ(apply->normalImage->dc, apply->pressedImage->dc) << "one cached copy for both";
}

TEST(SkinUse, ToggleBoxIsOneCellOfItsStrip) {
    TestSurface surface;
    auto* preview = new JSelector(&surface.context, {808, 560, 10, 10}, 128, 0x80158000,
                                  "Preview", 0, -3, "Preview", 2300, 0, nullptr);
    auto* mode = new JSelector(&surface.context, {659, 225, 759, 225}, 250, 0x80158000, "", 0, -3,
                               "Mode", 2300, 0, nullptr);
    // The rectangles given are 10 x 10 and of zero height; the boxes take the cell's 13 pixels of
    // width and 22 of height instead.
    EXPECT_EQ(preview->box.right, 808 + 13);
    EXPECT_EQ(mode->box.bottom, 225 + 22);
    // Every index has a cell; one past the strip draws nothing.
    surface.context.currentDC = surface.screen.dc();
    // The area is refilled before each draw, so the count belongs to that index alone: more than
    // 100 of its 13 x 13 = 169 pixels must change.
    for (int index = 0; index <= 3; ++index) {
        surface.screen.Fill({808, 560, 821, 573}, RGB(1, 2, 3));
        preview->index = index;
        preview->Draw(surface.screen.dc());
        EXPECT_GT(surface.screen.CountOtherThan({808, 560, 821, 573}, RGB(1, 2, 3)), 100) << index;
    }
    surface.screen.Fill({808, 560, 821, 573}, RGB(1, 2, 3));
    preview->index = 4;
    preview->Draw(surface.screen.dc());
    EXPECT_EQ(surface.screen.CountOtherThan({808, 560, 821, 573}, RGB(1, 2, 3)), 0);
    surface.context.currentDC = nullptr;
}

TEST(SkinUse, SlidersShareOneThumb) {
    TestSurface surface;
    for (int i = 0; i < 8; ++i)
        new JSlider(&surface.context, 121, {695, 117 + 30 * i, 795, 117 + 30 * i}, 4, 0x806d8007,
                    "Slider", 0x800a8014, "Slider", 2000);
    const JSlider* first = static_cast<JSlider*>(surface.context.elements[0]);
    // The 11-pixel thumb reaches 5 pixels left of 695 and, with an exclusive bound, 6 right of
    // 795.
    EXPECT_EQ(first->redrawBox.left, 690);
    EXPECT_EQ(first->redrawBox.right, 801);
    // Sharing is judged by the device context, not by the JBitmap pointer. The first slider counts
    // itself, hence 8, and the casts hold only while the context contains nothing but sliders.
    int holders = 0;
    for (int i = 0; i < surface.context.count; ++i)
        holders += static_cast<JSlider*>(surface.context.elements[i])->thumb->dc == first->thumb->dc;
    EXPECT_EQ(holders, 8);
}

}  // namespace

#endif
