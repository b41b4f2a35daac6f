/*
 * Checks hint splitting, the hint line, Redraw and link behaviour on a test surface. Tests that
 * call ShowHint, Redraw or Draw directly set currentDC themselves, as the host would, and clear it
 * afterwards. The hint line on the screen starts in RGB(1, 2, 3), so another colour there shows
 * that something was presented.
 */
#include "toolkit/jelement.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/element_text.h"
#include "toolkit/jancor.h"
#include "toolkit/test_surface.h"

namespace {

// Paints nothing and just counts the calls, so a test can tell whether Redraw reached Draw.
class CountingElement : public JElement {
public:
    CountingElement(JContext* context, const char* hint) : JElement(context, hint) {}
    int32_t HandleMouse(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void Draw(HDC) override { ++draws; }
    int draws = 0;
};

std::string Part(const char* hint, int part) {
    const TextSpan span = HintPart(hint, part);
    // The span carries its own length, so nothing here relies on a terminator after it.
    return std::string(span.start, size_t(span.length));
}

TEST(HintPart, SplitsAtTheFirstSeparator) {
    // Just the first @ splits, so "a@b@c" keeps its later one in part 2; a hint without a
    // separator has an empty part 2.
    struct Case {
        const char* hint;
        const char* first;
        const char* second;
    } cases[] = {
        {"Open@Close", "Open", "Close"},
        {"Preview", "Preview", ""},
        {"a@b@c", "a", "b@c"},
        {"@tail", "", "tail"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Part(c.hint, 1), c.first) << c.hint;
        EXPECT_EQ(Part(c.hint, 2), c.second) << c.hint;
        EXPECT_EQ(Part(c.hint, 0), "") << c.hint;
    }
}

TEST(HintPart, OnlyTheFirst200CharactersCount) {
    // The separator stands at index 205, past the 200 characters that count, so it does not split
    // and part 1 is cut to 200.
    const std::string longHint = std::string(205, 'x') + "@after";
    EXPECT_EQ(Part(longHint.c_str(), 1), std::string(200, 'x'));
    EXPECT_EQ(Part(longHint.c_str(), 2), "") << "the separator lies beyond the shown part";
}

TEST(ShowHint, DrawsOnlyWhenThePartChanges) {
    TestSurface surface;
    auto* element = new CountingElement(&surface.context, "Open@Close");
    surface.context.currentDC = surface.screen.dc();
    const RECT& line = surface.context.hintRect;
    const COLORREF marker = RGB(1, 2, 3);

    element->ShowHint(0);  // already 0: nothing presented
    EXPECT_EQ(surface.screen.CountOtherThan(line, marker), 0);

    element->ShowHint(1);
    // The line is tiled before the text is drawn, so pixels that differ from the background belong
    // to the text.
    const int openPixels = surface.screen.CountOtherThan(line, kTestBackground);
    EXPECT_GT(openPixels, 0);
    EXPECT_STREQ(surface.context.shownHint, "Open");
    // Counting the whole area proves that the full line was copied, not just the letters.
    EXPECT_EQ(surface.screen.CountOtherThan(line, marker),
              (line.right - line.left) * (line.bottom - line.top));

    // A second copy would leave the same pixels and go unnoticed, so the line is first filled with
    // the marker again.
    surface.screen.Fill(line, marker);
    element->ShowHint(1);  // same part again: nothing presented
    EXPECT_EQ(surface.screen.CountOtherThan(line, marker), 0);

    element->ShowHint(2);
    const int closePixels = surface.screen.CountOtherThan(line, kTestBackground);
    EXPECT_GT(closePixels, 0);
    EXPECT_NE(closePixels, openPixels);
    EXPECT_STREQ(surface.context.shownHint, "Close");

    // Part 0 is empty text, so the tiled background alone is presented and shownHint is cut to
    // nothing.
    element->ShowHint(0);
    EXPECT_EQ(surface.screen.CountOtherThan(line, kTestBackground), 0);
    EXPECT_STREQ(surface.context.shownHint, "");
    EXPECT_EQ(element->hintState, 0);
    surface.context.currentDC = nullptr;
}

TEST(ShowHint, EmptyHintNeverTouchesTheLine) {
    TestSurface surface;
    auto* element = new CountingElement(&surface.context, nullptr);
    surface.context.currentDC = surface.screen.dc();
    element->ShowHint(1);
    EXPECT_EQ(surface.screen.CountOtherThan(surface.context.hintRect, RGB(1, 2, 3)), 0);
    EXPECT_EQ(element->hintState, 0);
    surface.context.currentDC = nullptr;
}

TEST(Redraw, HiddenElementIsErasedOnceThenLeftAlone) {
    TestSurface surface;
    auto* element = new CountingElement(&surface.context, "x");
    surface.context.currentDC = surface.screen.dc();
    element->Redraw();
    element->Redraw();
    EXPECT_EQ(element->draws, 2) << "visible elements draw every time";

    element->visibleFlag = 0;
    element->Redraw();
    // The third draw is the erasing one, after which erasedMark is set.
    EXPECT_EQ(element->draws, 3);
    EXPECT_EQ(element->erasedMark, 1);
    element->Redraw();
    // Becoming visible does not clear erasedMark, so Redraw still returns early and the count
    // stays 3.
    element->visibleFlag = 1;
    element->Redraw();
    EXPECT_EQ(element->draws, 3);
    surface.context.currentDC = nullptr;
}

TEST(JAncor, ClickableAreaIsAPointUntilDrawnThenTheTextExtent) {
    TestSurface surface;
    auto* link = new JAncor(&surface.context, {697, 8, 0, 0}, "www.example.org", 1029,
                            "Visit Velmora Plugins Home Page");
    // The bounds are inclusive, so an area without extent still hits at its own corner.
    EXPECT_TRUE(link->IsOnLink(697, 8));
    EXPECT_FALSE(link->IsOnLink(698, 8));
    EXPECT_FALSE(link->IsOnLink(697, 9));

    surface.context.currentDC = surface.screen.dc();
    link->Draw(surface.screen.dc());
    surface.context.currentDC = nullptr;
    ASSERT_GT(link->right, link->left);
    ASSERT_GT(link->bottom, link->top);
    EXPECT_GT(surface.screen.CountOtherThan({697, 8, link->right, link->bottom}, RGB(1, 2, 3)), 0);
    EXPECT_TRUE(link->IsOnLink(link->right, link->bottom)) << "inclusive on all sides";
    EXPECT_FALSE(link->IsOnLink(link->right + 1, link->top));
    EXPECT_FALSE(link->IsOnLink(link->left - 1, link->top));
}

TEST(JAncor, PostsOnEveryPressNotOnRelease) {
    TestSurface surface;
    auto* link = new JAncor(&surface.context, {697, 8, 0, 0}, "www.example.org", 1029,
                            "Visit Velmora Plugins Home Page");
    // Set by hand so that (700, 10) is on the link without drawing it first.
    link->right = 780;
    link->bottom = 21;

    // A link under the pointer consumes the move, where JButton returns 0 for it.
    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 700, 10), 1);
    EXPECT_EQ(link->hintState, 1);
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDOWN, 700, 10), 1);
    EXPECT_EQ(link->visited, 1);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{1029});
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONUP, 700, 10), 0);
    EXPECT_TRUE(surface.TakeCommands().empty());
    // The link is already marked visited, which does not hold back a second post.
    surface.Dispatch(WM_LBUTTONDOWN, 700, 10);
    EXPECT_EQ(surface.TakeCommands(), std::vector<WPARAM>{1029});

    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 300, 300), 0);
    EXPECT_EQ(link->hintState, 0);
}

}  // namespace
