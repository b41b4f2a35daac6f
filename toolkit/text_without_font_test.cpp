// A system that cannot make or select the toolkit's font (a Wine without
// fonts) still gets every element drawn: pictures, grooves, thumbs, the
// pane and its frame. Only the texts are left out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "toolkit/drawing_primitives.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"
#include "toolkit/jpreview.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"
#include "toolkit/test_surface.h"

namespace {

HFONT NoFont(const LOGFONTA&) { return nullptr; }

// A handle that was a font: GDI refuses to select it.
HFONT UnselectableFont(const LOGFONTA& description) {
    HFONT font = CreateFontIndirectA(&description);
    DeleteObject(font);
    return font;
}

// The toolkit's fonts made by `maker` while it lives, the system's after.
class FontMakerInUse {
public:
    explicit FontMakerInUse(ToolkitFontMaker maker) {
        DeleteToolkitFonts();
        SetToolkitFontMaker(maker);
    }
    ~FontMakerInUse() {
        SetToolkitFontMaker(nullptr);
        DeleteToolkitFonts();
    }
};

constexpr COLORREF kCanvas = RGB(1, 2, 3);

struct Elements {
    JSlider* slider;
    JButton* button;
    JSelector* toggle;
    JAncor* link;
    JPreview* pane;
};

// One element of each kind, with pictures of the test's own colours, drawn
// on the surface's screen canvas as a paint draws them; the slider shows
// its hint.
Elements DrawOneOfEach(TestSurface& surface) {
    Elements e;
    e.slider = new JSlider(&surface.context, 121, {695, 117, 795, 117}, 4, 0x806d8007, "Sharpness",
                           0x800a8014, "Sharpness of the lines", 2000);
    e.slider->thumb->Release();
    delete e.slider->thumb;
    e.slider->thumb = MakePicture(11, 11, [](int, int) { return RGB(200, 100, 50); });
    e.slider->redrawBox = {690, 112, 801, 123};
    e.slider->SetValue(30);

    e.button = new JButton(&surface.context, "Apply");
    e.button->Place({799, 590, 829, 620}, 0, 0, 1);
    e.button->normalImage = MakePicture(37, 37, [](int, int) { return RGB(20, 160, 20); });
    e.button->pressedImage = MakePicture(37, 37, [](int, int) { return RGB(20, 160, 20); });

    e.toggle = new JSelector(&surface.context, {808, 560, 10, 10}, 128, 0x80158000, "Preview", 0, -3,
                             "Preview", 2300, 0, nullptr);
    e.toggle->strip->Release();
    delete e.toggle->strip;
    e.toggle->strip = MakePicture(52, 13, [](int, int) { return RGB(40, 90, 200); });
    e.toggle->box = {808, 560, 821, 573};

    e.link = new JAncor(&surface.context, {697, 8, 0, 0}, "www.example.org", 1029, "Home page");

    e.pane = new JPreview(&surface.context, {5, 621, 43, 636});
    e.pane->Init({5, 17, 25, 37});

    HDC screen = surface.screen.dc();
    surface.context.currentDC = screen;
    PrepareElementDC(screen);
    for (JElement* element : std::vector<JElement*>{e.slider, e.button, e.toggle, e.link, e.pane})
        element->Draw(screen);
    e.slider->ShowHint(1);
    surface.context.currentDC = nullptr;
    return e;
}

void Release(Elements& e) {
    FreePicture(e.slider->thumb);
    e.slider->thumb = nullptr;
    FreePicture(e.button->normalImage);
    FreePicture(e.button->pressedImage);
    e.button->normalImage = e.button->pressedImage = nullptr;
    FreePicture(e.toggle->strip);
    e.toggle->strip = nullptr;
}

TEST(TextWithoutFont, EveryElementDrawsAllButItsText) {
    const struct {
        const char* what;
        ToolkitFontMaker maker;
    } cases[] = {{"no font made", NoFont}, {"font refused by the DC", UnselectableFont}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FontMakerInUse failing(c.maker);
        // A picture for the pane, rendered as a copy of its source.
        TestDocument document;
        std::vector<uint8_t> pixels(8 * 8 * 3, 0), scratch(pixels.size());
        for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 250;  // red
        document.image = {pixels.data(), 8 * 3, 3, 8, 8, nullptr, 0, scratch.data(), 8 * 3, 1.0f};
        document.render = [](JPreview& pane) {
            std::memcpy(pane.display, pane.source, size_t(pane.width) * pane.height * 3);
            pane.converted = 0;
        };
        TestSurface surface(&document);
        EXPECT_FALSE(TextDrawable(surface.screen.dc()));
        Elements e = DrawOneOfEach(surface);
        const TestCanvas& screen = surface.screen;

        // Slider: groove, thumb, and an empty value box; no caption.
        EXPECT_EQ(screen.At(760, 116), kDarkColour);
        EXPECT_EQ(screen.At(760, 117), kMidColour);
        EXPECT_EQ(screen.At(760, 118), kLightColour);
        EXPECT_EQ(screen.At(695 + 30, 117), RGB(200, 100, 50));
        EXPECT_EQ(screen.CountOtherThan(e.slider->valueBox, kTestBackground), 0);
        EXPECT_EQ(screen.CountOtherThan({705, 97, 795, 112}, kCanvas), 0) << "caption";
        // Button picture and toggle cell; no toggle caption.
        EXPECT_EQ(screen.At(810, 600), RGB(20, 160, 20));
        EXPECT_EQ(screen.At(814, 566), RGB(40, 90, 200));
        EXPECT_EQ(screen.CountOtherThan({829, 555, 905, 575}, kCanvas), 0) << "toggle caption";
        // The pane shows its picture in its frame.
        EXPECT_EQ(screen.At(5 + 3, 17 + 3), RGB(250, 0, 0));
        EXPECT_EQ(screen.At(5, 17 + 10), kBlackColour);
        EXPECT_EQ(screen.At(5 + 1, 17 + 10), kLightColour);
        // No link text, so nothing to click; the hint line is only background.
        EXPECT_EQ(screen.CountOtherThan({697, 8, 800, 30}, kCanvas), 0) << "link";
        EXPECT_EQ(e.link->right, e.link->left);
        EXPECT_EQ(screen.CountOtherThan(surface.context.hintRect, kTestBackground), 0) << "hint";
        Release(e);
    }
    // With the system's font again, the texts are back.
    TestSurface surface;
    EXPECT_TRUE(TextDrawable(surface.screen.dc()));
    Elements e = DrawOneOfEach(surface);
    EXPECT_GT(surface.screen.CountOtherThan({705, 97, 795, 112}, kCanvas), 0) << "caption";
    EXPECT_GT(surface.screen.CountOtherThan(surface.context.hintRect, kTestBackground), 0) << "hint";
    EXPECT_GT(e.link->right, e.link->left);
    Release(e);
}

}  // namespace
