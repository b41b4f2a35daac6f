/*
 * Drives a button through a test surface and checks its rectangle, state, posted ids and pixels.
 * MakeApply places it without resource pictures and then hands it two drawn ones, whose colour
 * varies with the position, so a pixel found on the surface tells which picture point landed
 * there. Tests that use MakeApply end with FreePictures, which takes the pictures back.
 */
#include "toolkit/jbutton.h"

#include <gtest/gtest.h>

#include "toolkit/test_surface.h"

namespace {

// The Apply button: a 37 x 37 picture for both looks, placed at (799, 590).
JButton* MakeApply(TestSurface& surface, const char* hint = "Apply the filter") {
    auto* button = new JButton(&surface.context, hint);
    // Equal ids set pressedOffset to 1 even though both are 0 and nothing is loaded.
    button->Place({799, 590, 829, 620}, 0, 0, 1);
    // Pictures of the skin's size, drawn in a colour the test can find.
    auto pixel = [](int x, int y) { return RGB(20 + x, 160, 20 + y); };
    button->normalImage = MakePicture(37, 37, pixel);
    button->pressedImage = MakePicture(37, 37, pixel);
    // Place had no picture to measure, so the size it would have worked out is set by hand: right
    // 837, bottom 628.
    button->right = 799 + 37 + 1;
    button->bottom = 590 + 37 + 1;
    return button;
}

void FreePictures(JButton* button) {
    FreePicture(button->normalImage);
    FreePicture(button->pressedImage);
    // With null pointers the button's destructor finds nothing left to free.
    button->normalImage = button->pressedImage = nullptr;
}

TEST(JButton, SamePictureForBothLooksGrowsTheRectangleByOne) {
    TestSurface surface;
    auto* meter = new JButton(&surface.context, "Performance Meter");
    // Without a picture the given rectangle stays and just grows: 43 + 1 = 44 and 636 + 1 = 637.
    meter->Place({5, 621, 43, 636}, 0, 0, 0);
    EXPECT_EQ(meter->right, 44);
    EXPECT_EQ(meter->bottom, 637);
    EXPECT_EQ(meter->pressedOffset, 1);
    EXPECT_EQ(meter->normalImage, nullptr);

    auto* separate = new JButton(&surface.context, nullptr);
    separate->Place({10, 10, 40, 30}, 0, 7, 5);
    EXPECT_EQ(separate->right, 40);
    EXPECT_EQ(separate->pressedOffset, 0);
}

TEST(JButton, HitAreaExcludesTheBorder) {
    TestSurface surface;
    JButton* apply = MakeApply(surface);
    // Each edge is tried from both sides: with left 799 and right 837, x hits from 800 to 836;
    // with top 590 and bottom 628, y hits from 591 to 627.
    struct Case {
        int x, y;
        bool over;
    } cases[] = {
        {799, 600, false}, {800, 600, true}, {836, 600, true}, {837, 600, false},
        {810, 590, false}, {810, 591, true}, {810, 627, true}, {810, 628, false},
    };
    for (const Case& c : cases) EXPECT_EQ(apply->IsOver(c.x, c.y), c.over) << c.x << "," << c.y;
    FreePictures(apply);
}

TEST(JButton, ClickPostsOnReleaseAndShowsThePressedPictureMoved) {
    TestSurface surface;
    JButton* apply = MakeApply(surface);
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDOWN, 810, 600, MK_LBUTTON), 0);
    EXPECT_EQ(apply->pressState, kButtonHeld);
    EXPECT_EQ(surface.BackBufferAt(800, 591), RGB(20, 160, 20)) << "pressed: one pixel right, down";
    EXPECT_EQ(surface.BackBufferAt(799, 590), kTestBackground);
    EXPECT_TRUE(surface.TakeCommands().empty());

    EXPECT_EQ(surface.Dispatch(WM_LBUTTONUP, 810, 600), 1);
    EXPECT_EQ(apply->pressState, kButtonFired);
    EXPECT_EQ(surface.BackBufferAt(799, 590), RGB(20, 160, 20));
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{1});
    FreePictures(apply);
}

TEST(JButton, MovingOffCancelsThePressForGood) {
    TestSurface surface;
    JButton* apply = MakeApply(surface);
    surface.Dispatch(WM_LBUTTONDOWN, 810, 600, MK_LBUTTON);
    surface.Dispatch(WM_MOUSEMOVE, 700, 600, MK_LBUTTON);
    EXPECT_EQ(apply->pressState, kButtonIdle);
    EXPECT_EQ(surface.BackBufferAt(799, 590), RGB(20, 160, 20)) << "released look again";
    // Coming back with the mouse button still down does not restore the held state, so the release
    // below is not a click.
    surface.Dispatch(WM_MOUSEMOVE, 810, 600, MK_LBUTTON);
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONUP, 810, 600), 0);
    EXPECT_TRUE(surface.TakeCommands().empty());
    FreePictures(apply);
}

TEST(JButton, QuickDoubleClickPostsOnce) {
    TestSurface surface;
    JButton* apply = MakeApply(surface);
    surface.Dispatch(WM_LBUTTONDOWN, 810, 600, MK_LBUTTON);
    surface.Dispatch(WM_LBUTTONUP, 810, 600);
    // HandleMouse has no case for the double-click message, so the state is still fired and the
    // second release just resets it to idle.
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDBLCLK, 810, 600, MK_LBUTTON), 0);
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONUP, 810, 600), 0);
    EXPECT_EQ(apply->pressState, kButtonIdle);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{1});
    FreePictures(apply);
}

TEST(JButton, RepaintShowsTheReleasedPictureWhileHeld) {
    TestSurface surface;
    JButton* apply = MakeApply(surface);
    surface.Dispatch(WM_LBUTTONDOWN, 810, 600, MK_LBUTTON);
    apply->Draw(surface.screen.dc());
    EXPECT_EQ(surface.screen.At(799, 590), RGB(20, 160, 20));
    // The last picture point, (36, 36), gives 20 + 36 = 56; one pixel further is inside the
    // rectangle but outside the picture.
    EXPECT_EQ(surface.screen.At(835, 626), RGB(56, 160, 56));
    EXPECT_EQ(surface.screen.At(836, 627), kTestBackground);

    apply->visibleFlag = 0;
    apply->Draw(surface.screen.dc());
    EXPECT_EQ(surface.screen.CountOtherThan({799, 590, 837, 628}, kTestBackground), 0);
    FreePictures(apply);
}

TEST(JButton, EmptyHintLeavesTheHintLineAlone) {
    TestSurface surface;
    JButton* save = MakeApply(surface, nullptr);
    surface.Dispatch(WM_MOUSEMOVE, 810, 600);
    // With an empty hint ShowHint returns before it records the part.
    EXPECT_EQ(save->hintState, 0);
    EXPECT_EQ(surface.BackBufferTextPixels(surface.context.hintRect), 0);
    FreePictures(save);
}

}  // namespace
