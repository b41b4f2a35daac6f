// The toolkit at screen scales other than 100 %: the one mapping between
// units and pixels, pictures drawn for the scale, and elements that draw and
// hit-test their unit geometry in the window's pixels.
#include <gtest/gtest.h>

#include "toolkit/drawing_primitives.h"
#include "toolkit/jbitmap.h"
#include "toolkit/jbutton.h"
#include "toolkit/jscale.h"
#include "toolkit/jslider.h"
#include "toolkit/test_surface.h"

namespace {

const int kDpis[] = {96, 120, 144, 168, 192, 110, 250};

TEST(JScale, EveryPixelBelongsToTheUnitWhoseBlockHoldsIt) {
    for (int dpi : kDpis) {
        SCOPED_TRACE(dpi);
        for (int unit = -40; unit < 700; ++unit) {
            const int first = UnitsToPixels(unit, dpi), end = UnitsToPixels(unit + 1, dpi);
            ASSERT_GE(end - first, dpi >= 96 ? 1 : 0) << unit;
            for (int pixel = first; pixel < end; ++pixel) ASSERT_EQ(PixelsToUnits(pixel, dpi), unit) << pixel;
        }
    }
    EXPECT_EQ(UnitsToPixels(905, 192), 1810);
    EXPECT_EQ(UnitsToPixels(639, 144), 959);  // 958.5, rounded as MulDiv rounds
    // A drag that leaves the window gives negative coordinates.
    const LPARAM point = PointToUnits(MAKELPARAM(uint16_t(-3), 41), 192);
    EXPECT_EQ(int16_t(LOWORD(point)), -2);
    EXPECT_EQ(HIWORD(point), 20);
}

#if defined(TORQUEL_TEST_HAS_SKIN)

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

TEST(JScale, PicturesAreTheOnesDrawnForTheLargestScaleNotAboveTheScreens) {
    const struct {
        int dpi, pictureDpi, width;
    } cases[] = {{96, 96, 37}, {110, 96, 37}, {120, 120, 46}, {150, 144, 56}, {192, 192, 74}, {250, 192, 74}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        JBitmap apply;
        apply.Load(Module(), nullptr, 202, c.dpi);
        EXPECT_EQ(apply.dpi, c.pictureDpi);
        EXPECT_EQ(apply.width, c.width);
        EXPECT_EQ(apply.UnitWidth(), 37);
        EXPECT_EQ(apply.UnitHeight(), 37);
        apply.Release();
    }
}

// A surface whose window shows at 200 %, with the fonts made for it.
struct DoubleSurface : TestSurface {
    DoubleSurface() {
        context.dpi = 192;
        CreateToolkitFonts(192);
        PrepareElementDC(context.backBufferDC);
    }
    ~DoubleSurface() { CreateToolkitFonts(96); }
};

TEST(JScale, SliderDrawsAndDragsItsUnitsInTwiceThePixels) {
    DoubleSurface surface;
    auto* slider = new JSlider(&surface.context, 121, {20, 40, 120, 40}, 4, 0x806d8007, "Radius",
                               0x800a8014, "Radius", 2000);
    slider->SetValue(30);
    slider->Draw(surface.screen.dc());
    EXPECT_EQ(slider->thumb->width, 22);
    // Each band of the groove is two pixels deep from x 40 to x 239.
    for (int x : {40, 100, 239}) {
        SCOPED_TRACE(x);
        if (x >= 88 && x < 112) continue;  // under the thumb
        EXPECT_EQ(surface.BackBufferAt(x, 78), kDarkColour);
        EXPECT_EQ(surface.BackBufferAt(x, 79), kDarkColour);
        EXPECT_EQ(surface.BackBufferAt(x, 80), kMidColour);
        EXPECT_EQ(surface.BackBufferAt(x, 81), kMidColour);
        EXPECT_EQ(surface.BackBufferAt(x, 82), kLightColour);
        EXPECT_EQ(surface.BackBufferAt(x, 83), kLightColour);
        EXPECT_EQ(surface.BackBufferAt(x, 84), kTestBackground);
    }
    EXPECT_EQ(surface.BackBufferAt(240, 80), kTestBackground);
    // The thumb covers the pixels of units 45..55 across, 35..45 down.
    EXPECT_NE(surface.BackBufferAt(90, 70), kTestBackground);
    EXPECT_NE(surface.BackBufferAt(111, 91), kTestBackground);
    EXPECT_EQ(surface.BackBufferAt(89, 60), kTestBackground);
    // The caption's text is the larger font's.
    SIZE at200 = {}, at100 = {};
    ASSERT_TRUE(ElementTextExtent(surface.context.backBufferDC, "Radius", 6, &at200));
    CreateToolkitFonts(96);
    PrepareElementDC(surface.context.backBufferDC);
    ASSERT_TRUE(ElementTextExtent(surface.context.backBufferDC, "Radius", 6, &at100));
    EXPECT_NEAR(at200.cy, 2 * at100.cy, 2);

    // The pointer in the window's pixels: a press on the thumb's pixels and
    // a move of 21 pixels right drags it by ten units.
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDOWN, 100, 80, MK_LBUTTON), 0);
    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 121, 80, MK_LBUTTON), 1);
    EXPECT_EQ(slider->GetValue(), 40);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{2000});
    // A press at pixels that lay on the thumb at 100 % misses it now.
    surface.Dispatch(WM_LBUTTONUP, 121, 80);
    surface.Dispatch(WM_LBUTTONDOWN, 50, 40, MK_LBUTTON);
    surface.Dispatch(WM_MOUSEMOVE, 70, 40, MK_LBUTTON);
    EXPECT_EQ(slider->GetValue(), 40);
}

TEST(JScale, ButtonTakesItsUnitSizeAndIsClickedOnItsPixels) {
    DoubleSurface surface;
    auto* apply = new JButton(&surface.context, "Apply the filter");
    apply->Place({100, 100, 130, 130}, 202, 202, 1);
    EXPECT_EQ(apply->normalImage->width, 74);
    EXPECT_EQ(apply->right, 100 + 37 + 1);
    EXPECT_EQ(apply->bottom, 100 + 37 + 1);
    apply->Draw(surface.screen.dc());
    // The picture fills the pixels of its units: its middle is at pixel 237.
    EXPECT_NE(surface.screen.At(237, 237), RGB(1, 2, 3));
    EXPECT_EQ(surface.screen.At(199, 237), RGB(1, 2, 3));
    EXPECT_EQ(surface.screen.At(277, 237), RGB(1, 2, 3));

    surface.Dispatch(WM_LBUTTONDOWN, 270, 270, MK_LBUTTON);
    surface.Dispatch(WM_LBUTTONUP, 270, 270);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{1});
    // Inside the rectangle's 100 % pixels, outside its units.
    surface.Dispatch(WM_LBUTTONDOWN, 120, 120, MK_LBUTTON);
    surface.Dispatch(WM_LBUTTONUP, 120, 120);
    EXPECT_TRUE(surface.TakeCommands().empty());

    // Moved to a screen at 150 %: the pictures drawn for it, the layout kept.
    surface.context.dpi = 144;
    apply->DpiChanged();
    EXPECT_EQ(apply->normalImage->width, 56);
    EXPECT_EQ(apply->right, 100 + 37 + 1);
}

// A window moved to a screen of another scale: the host makes the fonts,
// the back buffer, the background and the elements' pictures again for it.
TEST(JScale, HostMakesItsSurfaceAgainForANewScale) {
    TestSurface surface;
    auto* slider = new JSlider(&surface.context, 121, {20, 40, 120, 40}, 4, 0x806d8007, "Radius",
                               0x800a8014, "Radius", 2000);
    JBitmap* plain = surface.context.background;
    auto* texture = new JBitmap;
    texture->Load(Module(), nullptr, 117);
    surface.context.background = texture;
    SIZE before = {};
    ASSERT_TRUE(ElementTextExtent(surface.context.backBufferDC, "Radius", 6, &before));

    surface.host->ChangeDpi(surface.window, 192);
    EXPECT_EQ(surface.context.dpi, 192);
    EXPECT_EQ(texture->width, 600);
    EXPECT_EQ(texture->dpi, 192);
    EXPECT_EQ(slider->thumb->width, 22);
    EXPECT_EQ(slider->GetRange(), 100) << "the layout stays in units";
    SIZE after = {};
    ASSERT_TRUE(ElementTextExtent(surface.context.backBufferDC, "Radius", 6, &after));
    EXPECT_NEAR(after.cy, 2 * before.cy, 2) << before.cy << " " << after.cy;

    surface.host->ChangeDpi(surface.window, 96);
    EXPECT_EQ(texture->width, 300);
    EXPECT_EQ(slider->thumb->width, 11);
    texture->Release();
    delete texture;
    surface.context.background = plain;
}

#endif

}  // namespace
