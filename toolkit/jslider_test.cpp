/*
 * Drives sliders the way a dialog would: values are set directly, mouse messages go in through
 * TestSurface::Dispatch, and the ids posted in answer are read back with TakeCommands. MakeSlider
 * puts a generated thumb in place of the loaded one, so sizes and colours are known beforehand,
 * and the tests hand that thumb back through ReleaseThumb while the surface still exists. Taking
 * the commands also empties the queue, so each check sees only what was posted since the previous
 * one.
 */
#include "toolkit/jslider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/drawing_primitives.h"
#include "toolkit/test_surface.h"

namespace {

// The high half carries dx and the low half dy, each with 0x8000 on top: 0x806d less 0x8000 is
// 0x6d, which is 109.
constexpr uint32_t kValueOffset = 0x806d8007;    // dx 109, dy 7
constexpr uint32_t kCaptionOffset = 0x800a8014;  // dx 10, dy 20

// The main dialog's sliders, with an 11 x 11 thumb whatever the skin holds.
JSlider* MakeSlider(TestSurface& surface, int32_t style, int top = 117) {
    // The groove is 795 - 695 = 100 pixels long, so values run from 0 to 100. Constructing the
    // slider also enters it in the surface's context, which is how Dispatch reaches it.
    auto* slider = new JSlider(&surface.context, 121, {695, top, 795, top}, style, kValueOffset,
                               "Sharpness", kCaptionOffset, "Sharpness", 2000);
    // The constructor has already loaded a thumb; it is given up here before the pointer is
    // overwritten.
    slider->thumb->Release();
    delete slider->thumb;
    // Green grows with the column and blue with the row, so a pixel read from the screen tells
    // which part of the thumb landed there.
    slider->thumb = MakePicture(11, 11, [](int x, int y) { return RGB(200, 100 + 5 * x, 10 * y); });
    // The box must follow the new thumb. Eleven pixels reach 5 to each side of the centre, and the
    // right and bottom bounds are exclusive, hence 6.
    slider->redrawBox = {695 - 5, top - 5, 795 + 6, top + 6};
    return slider;
}

// The generated thumb does not come from the picture cache, so it goes through FreePicture. The
// slider outlives this call and must not keep a pointer to it.
void ReleaseThumb(JSlider* slider) {
    FreePicture(slider->thumb);
    slider->thumb = nullptr;
}

std::string Text(const JSlider* slider) {
    char text[16];
    slider->ValueText(text, sizeof text);
    return text;
}

TEST(JSlider, StartValuesTextsAndClamping) {
    TestSurface surface;
    // Style 5 is kSliderCentred with kSliderValueText: the value starts at 100 / 2 = 50 and reads
    // 0, and at value 100 it reads 100 - 50 = 50.
    struct Case {
        int32_t style;
        int32_t start;
        const char* startText;
        const char* atHundred;
    } cases[] = {
        {4, 0, " 00", " 100"},
        {5, 50, " 00", " 50"},
    };
    for (const Case& c : cases) {
        JSlider* slider = MakeSlider(surface, c.style);
        EXPECT_EQ(slider->GetValue(), c.start);
        EXPECT_EQ(Text(slider), c.startText);
        slider->SetValue(100);
        EXPECT_EQ(Text(slider), c.atHundred);
        // Clamping acts on the stored value, not on the number shown, so both styles stop at 0 and
        // 100.
        slider->SetValue(-7);
        EXPECT_EQ(slider->GetValue(), 0);
        slider->SetValue(250);
        EXPECT_EQ(slider->GetValue(), 100);
        EXPECT_EQ(slider->GetRange(), 100);
        EXPECT_EQ(slider->ValueBits(), 8);
        ReleaseThumb(slider);
    }
    JSlider* centred = MakeSlider(surface, 5);
    // 45 - 50 is -5; the minus sign takes the place of the leading blank and the digits are still
    // padded to two.
    centred->SetValue(45);
    EXPECT_EQ(Text(centred), "-05");
    centred->SetValue(0);
    EXPECT_EQ(Text(centred), "-50");
    ReleaseThumb(centred);
}

// The width follows the range: up to 100 there are two padded digits after a blank or sign, and
// 100 itself simply runs one character longer. An uncentred 250 takes three digits without a
// blank, while a centred 600 reaches 300 either way and takes three after the sign.
TEST(SliderValueText, FormatsByDigitCount) {
    struct Case {
        int32_t range;
        bool centred;
        int32_t shown;
        const char* text;
    } cases[] = {
        {100, false, 7, " 07"}, {100, false, 100, " 100"}, {100, true, -50, "-50"},
        {250, false, 5, "005"}, {600, true, -12, "-012"},  {40, false, 0, " 00"},
    };
    for (const Case& c : cases) {
        char text[16];
        FormatSliderValue(text, sizeof text, c.shown, SliderDigits(c.range, c.centred));
        EXPECT_STREQ(text, c.text) << c.range << " " << c.shown;
    }
}

TEST(JSlider, DrawsGrooveValueBoxAndCentreMark) {
    TestSurface surface;
    JSlider* plain = MakeSlider(surface, 4, 117);
    JSlider* centred = MakeSlider(surface, 5, 207);
    centred->SetValue(0);  // thumb away from the centre mark
    // No host paint surrounds these Draw calls, so the test names the target itself and clears it
    // again afterwards.
    surface.context.currentDC = surface.screen.dc();
    plain->Draw(surface.screen.dc());
    centred->Draw(surface.screen.dc());
    surface.context.currentDC = nullptr;

    // The layouts are 21 and 15 pixels wide, one six-pixel digit apart, because the plain slider
    // reaches 100 and the centred one only 50 either way. Both start at the groove's left plus dx,
    // 109.
    const RECT plainBox = {695 + 109, 117 - 5, 695 + 130, 117 + 4};
    const RECT centredBox = {695 + 109, 207 - 5, 695 + 124, 207 + 4};
    const RECT plainLayout = plain->ValueBox(), centredLayout = centred->ValueBox();
    EXPECT_TRUE(EqualRect(&plainLayout, &plainBox));
    EXPECT_TRUE(EqualRect(&centredLayout, &centredBox));
    // Drawn, the box keeps its place and grows only as far as the widest
    // text of the font needs (" 100", "-50").
    for (const JSlider* slider : {plain, centred}) {
        const RECT layout = slider->ValueBox();
        EXPECT_EQ(slider->valueBox.left, layout.left);
        EXPECT_EQ(slider->valueBox.top, layout.top);
        EXPECT_EQ(slider->valueBox.bottom, layout.bottom);
        SIZE widest = {};
        const char* text = slider == plain ? " 100" : "-50";
        GetTextExtentPoint32A(surface.context.backBufferDC, text, int(strlen(text)), &widest);
        EXPECT_GE(slider->valueBox.right - slider->valueBox.left, widest.cx);
        EXPECT_GE(slider->valueBox.right, layout.right);
    }

    // Groove right of the thumb, on the screen after presenting.
    EXPECT_EQ(surface.screen.At(760, 116), kDarkColour);
    // The groove is three rows high around its y: dark above, middle tone on it, light below. Its
    // right end is exclusive, so 794 is the last column drawn and 795 is still background.
    EXPECT_EQ(surface.screen.At(760, 117), kMidColour);
    EXPECT_EQ(surface.screen.At(760, 118), kLightColour);
    EXPECT_EQ(surface.screen.At(794, 117), kMidColour);
    EXPECT_EQ(surface.screen.At(795, 117), kTestBackground);
    // Thumb at value 0, centred on the groove's start.
    EXPECT_EQ(surface.screen.At(690, 112), RGB(200, 100, 0));
    // With its centre at (695, 117) the thumb covers 690 to 700 by 112 to 122. This is its pixel
    // (10, 10): green 100 + 5 * 10, blue 10 * 10.
    EXPECT_EQ(surface.screen.At(700, 122), RGB(200, 150, 100));
    // Centre mark: two dark pixels above the middle, centred sliders only.
    EXPECT_EQ(surface.screen.At(695 + 50, 207 - 2), kDarkColour);
    EXPECT_EQ(surface.screen.At(695 + 51, 207 - 2), kDarkColour);
    EXPECT_EQ(surface.screen.At(695 + 52, 207 - 2), kTestBackground);
    EXPECT_EQ(surface.screen.At(695 + 50, 117 - 2), kTestBackground);
    // Value texts are written in the value boxes.
    EXPECT_GT(surface.screen.CountOtherThan(plainBox, kTestBackground), 0);
    ReleaseThumb(plain);
    ReleaseThumb(centred);
}

TEST(JSlider, ThumbBoxIncludesItsBounds) {
    TestSurface surface;
    JSlider* slider = MakeSlider(surface, 4);
    // The centre moves to 695 + 30 = 725, so the box spans 720 to 730 and 112 to 122. The false
    // cases lie one pixel beyond each side.
    slider->SetValue(30);
    struct Case {
        int x, y;
        bool in;
    } cases[] = {
        {725, 117, true},  {720, 112, true},  {730, 122, true},  {719, 117, false},
        {731, 117, false}, {725, 111, false}, {725, 123, false},
    };
    for (const Case& c : cases) EXPECT_EQ(slider->InThumbBox(c.x, c.y), c.in) << c.x << "," << c.y;
    // The start box stays at the groove's start whatever the value: 695 + 5 = 700 is its last
    // column.
    EXPECT_TRUE(slider->InStartBox(700, 117));
    EXPECT_FALSE(slider->InStartBox(701, 117));
    ReleaseThumb(slider);
}

TEST(JSlider, DragKeepsTheGrabOffsetAndPostsOncePerChange) {
    TestSurface surface;
    JSlider* slider = MakeSlider(surface, 4);
    slider->SetValue(40);
    // Grabbed 3 pixels right of the thumb's centre.
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDOWN, 738, 118, MK_LBUTTON), 0);
    EXPECT_EQ(slider->dragState, 1);
    for (int step = 1; step <= 20; ++step)
        EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 738 + step, 118, MK_LBUTTON), 1);
    // Pointer 758 less the groove's start 695 and the grab offset 3 gives 60. Twenty one-pixel
    // changes post twenty ids.
    EXPECT_EQ(slider->GetValue(), 60);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>(20, 2000));

    // A move that changes nothing posts nothing and is not consumed.
    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 758, 140, MK_LBUTTON), 0);
    EXPECT_TRUE(surface.TakeCommands().empty());

    // Past the groove's end the value stops at 100.
    surface.Dispatch(WM_MOUSEMOVE, 900, 118, MK_LBUTTON);
    // The jump from 60 to 100 is one change and posts once. Moving on to 950 clamps to 100 again,
    // which counts as no change.
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_EQ(surface.TakeCommands().size(), 1u);
    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 950, 118, MK_LBUTTON), 0);
    EXPECT_TRUE(surface.TakeCommands().empty());

    surface.Dispatch(WM_LBUTTONUP, 950, 118);
    EXPECT_EQ(slider->dragState, 0);
    // The message still reports the button as down, but without a new press there is no drag to
    // continue.
    surface.Dispatch(WM_MOUSEMOVE, 700, 118, MK_LBUTTON);
    EXPECT_EQ(slider->GetValue(), 100) << "no drag after the release";
    ReleaseThumb(slider);
}

TEST(JSlider, AnotherKeyStateEndsTheDrag) {
    TestSurface surface;
    JSlider* slider = MakeSlider(surface, 4);
    surface.Dispatch(WM_LBUTTONDOWN, 695, 117, MK_LBUTTON);
    surface.Dispatch(WM_MOUSEMOVE, 700, 117, MK_LBUTTON);
    EXPECT_EQ(slider->GetValue(), 5);
    // Shift joining the button ends the drag before the position is used: the value stays 5
    // instead of becoming 710 - 695 = 15.
    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 710, 117, MK_LBUTTON | MK_SHIFT), 0);
    EXPECT_EQ(slider->dragState, 0);
    // Returning to the plain button does not resume the drag.
    surface.Dispatch(WM_MOUSEMOVE, 720, 117, MK_LBUTTON);
    EXPECT_EQ(slider->GetValue(), 5);
    EXPECT_EQ(surface.TakeCommands().size(), 1u);
    ReleaseThumb(slider);
}

TEST(JSlider, DoubleClickOnTheThumbResets) {
    TestSurface surface;
    JSlider* slider = MakeSlider(surface, 5);
    slider->SetValue(80);
    // The full sequence a double click produces.
    surface.Dispatch(WM_LBUTTONDOWN, 775, 117, MK_LBUTTON);
    // The press is at 695 + 80 = 775, the thumb's centre, and the pointer does not move, so the
    // one id expected below comes from the double click alone.
    surface.Dispatch(WM_LBUTTONUP, 775, 117);
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDBLCLK, 775, 117, MK_LBUTTON), 1);
    surface.Dispatch(WM_LBUTTONUP, 775, 117);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{2000});

    slider->SetValue(80);
    // The thumb is at 775 again, so 710 is on the groove but outside the thumb box and nothing is
    // reset.
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDBLCLK, 710, 117, MK_LBUTTON), 0);
    EXPECT_EQ(slider->GetValue(), 80);
    EXPECT_TRUE(surface.TakeCommands().empty());
    ReleaseThumb(slider);
}

TEST(JSlider, PressIsNeverConsumed) {
    TestSurface surface;
    JSlider* slider = MakeSlider(surface, 4);
    // Counts the presses that reach it and claims none, so its presence does not alter the
    // dispatch result.
    struct Listener : JElement {
        using JElement::JElement;
        int32_t HandleMouse(HWND, UINT message, WPARAM, LPARAM) override {
            presses += message == WM_LBUTTONDOWN;
            return 0;
        }
        void Draw(HDC) override {}
        int presses = 0;
    };
    // It shares the slider's context and gets the press because the slider returns 0 even while
    // starting a drag.
    auto* below = new Listener(&surface.context, nullptr);
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDOWN, 695, 117, MK_LBUTTON), 0);
    EXPECT_EQ(slider->dragState, 1);
    EXPECT_EQ(below->presses, 1);
    ReleaseThumb(slider);
}

}  // namespace
