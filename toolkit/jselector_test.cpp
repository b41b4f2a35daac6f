/*
 * Drives a JSelector with mouse messages and checks its index, the colours it leaves on a canvas
 * and the commands it posts. The two-phase tests share a fixture that calls HandleMouse directly,
 * while the single-phase test sends its messages through the surface's Dispatch. Since the strip
 * cells differ in colour, one pixel is enough to tell which cell is showing.
 */
#include "toolkit/jselector.h"

#include <gtest/gtest.h>

#include "toolkit/test_surface.h"

namespace {

// Cell c of the test strip is one flat colour.
COLORREF CellColour(int cell) { return RGB(40 + 50 * cell, 90, 200 - 40 * cell); }

// The "Preview" toggle of the main dialog, with a four-cell 13 x 13 strip.
JSelector* MakePreviewToggle(TestSurface& surface) {
    auto* toggle = new JSelector(&surface.context, {808, 560, 10, 10}, 128, 0x80158000, "Preview",
                                 0, -3, "Preview", 2300, 0, nullptr);
    // The strip made by the constructor is given up for one painted in memory, so the expected
    // colours are known.
    toggle->strip->Release();
    delete toggle->strip;
    toggle->strip = MakePicture(52, 13, [](int x, int) { return CellColour(x / 13); });
    // The constructor sized the box from the height of the strip just replaced, so it is set again
    // for 13 x 13 cells.
    toggle->box = {808, 560, 808 + 13, 560 + 13};
    return toggle;
}

// Clearing the pointer makes the selector's destructor skip its own release and delete of a
// picture that is already freed.
void FreeStrip(JSelector* toggle) {
    FreePicture(toggle->strip);
    toggle->strip = nullptr;
}

// The cell the toggle shows on the screen canvas.
COLORREF Shown(TestSurface& surface) { return surface.screen.At(814, 566); }

class SelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        toggle = MakePreviewToggle(surface);
        // Draw on the canvas while feeding the toggle directly.
        surface.context.currentDC = surface.screen.dc();
    }
    void TearDown() override {
        surface.context.currentDC = nullptr;
        FreeStrip(toggle);
    }
    int32_t Feed(UINT message, int x, int y) {
        return toggle->HandleMouse(surface.window, message, 0, At(x, y));
    }

    TestSurface surface;
    JSelector* toggle = nullptr;
};

TEST_F(SelectorTest, ConstructionDecodesTwoPhaseAndCaptionOffset) {
    EXPECT_EQ(toggle->twoPhase, 1);
    EXPECT_EQ(toggle->lastItem, 3);
    EXPECT_EQ(toggle->captionOffset.dx, 21);
    EXPECT_EQ(toggle->captionOffset.dy, 0);
    toggle->Draw(surface.screen.dc());
    EXPECT_EQ(Shown(surface), CellColour(0));
    // The caption starts 21 pixels right of the box, on its line.
    EXPECT_EQ(surface.screen.CountOtherThan({821, 560, 829, 575}, RGB(1, 2, 3)), 0);
    // The caption is expected from 808 + 21 = 829 on. How many pixels the text covers depends on
    // the font, so any change from the canvas colour is enough.
    EXPECT_GT(surface.screen.CountOtherThan({829, 560, 880, 575}, RGB(1, 2, 3)), 0);
}

TEST_F(SelectorTest, LeftClickShowsPressedCellThenSettlesAndPostsOnce) {
    // Starting at 2 takes the click through the upper wrap: the press shows 3, and the release
    // steps past the last item to 0.
    toggle->SetValue(2);
    EXPECT_EQ(Feed(WM_LBUTTONDOWN, 810, 565), 1);
    EXPECT_EQ(Shown(surface), CellColour(3));
    EXPECT_TRUE(surface.TakeCommands().empty());
    EXPECT_EQ(Feed(WM_LBUTTONUP, 810, 565), 1);
    EXPECT_EQ(Shown(surface), CellColour(0));
    EXPECT_EQ(toggle->GetValue(), 0);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{2300});
}

TEST_F(SelectorTest, RightClickSwitchesBackwardsThroughTheWrap) {
    Feed(WM_RBUTTONDOWN, 821, 573);  // bounds included
    // The press steps from 0 to -1, which wraps to the last item, 3. The release then settles on
    // 2.
    EXPECT_EQ(toggle->index, 3);
    Feed(WM_RBUTTONUP, 821, 573);
    EXPECT_EQ(toggle->GetValue(), 2);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{2300});
    Feed(WM_RBUTTONDOWN, 808, 560);
    Feed(WM_RBUTTONUP, 808, 560);
    EXPECT_EQ(toggle->GetValue(), 0);
}

TEST_F(SelectorTest, LeavingWhilePressedTakesThePressBack) {
    struct Case {
        UINT press;
        int32_t from;
    } cases[] = {
        {WM_LBUTTONDOWN, 0}, {WM_LBUTTONDOWN, 2}, {WM_RBUTTONDOWN, 0}, {WM_RBUTTONDOWN, 2}};
    // Both buttons are tried from both resting cells. The right press from 0 is the case that
    // crosses the wrap, to 3 and back to 0.
    for (const Case& c : cases) {
        toggle->SetValue(c.from);
        Feed(c.press, 810, 565);
        EXPECT_EQ(Feed(WM_MOUSEMOVE, 700, 565), 0);
        EXPECT_EQ(toggle->GetValue(), c.from) << c.press << " from " << c.from;
        EXPECT_EQ(Shown(surface), CellColour(c.from));
        // In the Windows message numbers each button's up message directly follows its down
        // message, so adding 1 gives the matching release.
        EXPECT_EQ(Feed(c.press + 1, 700, 565), 0) << "the release off the toggle does nothing";
        EXPECT_EQ(toggle->GetValue(), c.from);
    }
    EXPECT_TRUE(surface.TakeCommands().empty());
}

TEST_F(SelectorTest, QuickDoubleClickTogglesOnce) {
    Feed(WM_LBUTTONDOWN, 810, 565);
    Feed(WM_LBUTTONUP, 810, 565);
    // Windows sends the double-click message in place of the second press. The selector ignores
    // it, so index stays even and the release after it finds no pending press.
    EXPECT_EQ(Feed(WM_LBUTTONDBLCLK, 810, 565), 0);
    EXPECT_EQ(Feed(WM_LBUTTONUP, 810, 565), 0);
    EXPECT_EQ(toggle->GetValue(), 2);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{2300});
}

TEST_F(SelectorTest, SetValueClampsAndKeepsAPressedLook) {
    const struct {
        int32_t value, index;
    } cases[] = {{1, 1}, {9, 3}, {-4, 0}, {2, 2}};
    for (const auto& c : cases) {
        toggle->SetValue(c.value);
        EXPECT_EQ(toggle->index, c.index) << c.value;
    }
    // A pressed look set from outside is taken back like a left press.
    toggle->SetValue(1);
    // No press came before this move, so the direction is still +1 and leaving steps 1 back to 0.
    Feed(WM_MOUSEMOVE, 700, 565);
    EXPECT_EQ(toggle->index, 0);
}

TEST_F(SelectorTest, HiddenToggleErasesItsRectangle) {
    toggle->Draw(surface.screen.dc());
    toggle->visibleFlag = 0;
    toggle->Draw(surface.screen.dc());
    // The erased area is the 10 x 10 rectangle given to the constructor, not the 13 x 13 picture,
    // so the check stops at 818 and 570.
    EXPECT_EQ(surface.screen.CountOtherThan({808, 560, 818, 570}, kTestBackground), 0);
}

TEST(JSelector, SinglePhasePostsOnThePress) {
    TestSurface surface;
    auto* selector = new JSelector(&surface.context, {10, 10, 20, 20}, 128, 0x80008000, "", 0, 3,
                                   "Pick", 77, 0, "TAG");
    selector->strip->Release();
    delete selector->strip;
    selector->strip = MakePicture(52, 13, [](int x, int) { return CellColour(x / 13); });
    selector->box = {10, 10, 23, 23};
    // The positive last item, 3, selects single-phase.
    EXPECT_EQ(selector->twoPhase, 0);
    EXPECT_STREQ(selector->tag, "TAG");
    surface.Dispatch(WM_LBUTTONDOWN, 12, 12);
    EXPECT_EQ(selector->GetValue(), 1);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{77});
    // Index 1 is odd here, but parity has no meaning in single-phase mode, so the release neither
    // steps nor posts again.
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONUP, 12, 12), 0);
    EXPECT_TRUE(surface.TakeCommands().empty());
    FreeStrip(selector);
}

}  // namespace
