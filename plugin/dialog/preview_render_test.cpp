#include "plugin/dialog/preview_render.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "plugin/dialog/store_document.h"
#include "plugin/dialog/undo_history.h"
#include "engine/pass_engine.h"
#include "engine/render_context.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "host_interface/plugin_interface.h"
#include "toolkit/jprogress_strip.h"
#include "toolkit/jpreview.h"
#include "toolkit/preview_pixels.h"
#include "toolkit/test_surface.h"

namespace {

// An odd-sized image in a pane a little larger, so that the row length of
// the pane's buffers differs from the image width.
constexpr int kImageWidth = 61;
constexpr int kImageHeight = 45;
constexpr RECT kPaneRect = {10, 40, 74, 88};
// The width and height must equal the extent of kPaneRect (74 - 10 = 64, 88 - 40 = 48), because
// Display and Reference compute buffer sizes and row lengths from them rather than from the pane.
constexpr int kPaneWidth = 64;
constexpr int kPaneHeight = 48;
// Polls at rows 15 and 31 of each of the six passes.
constexpr int kStepsPerRender = 6 * 2;

// Stands in for one of the dialog's parameter controls: a box that a left
// press sets to pressValue, posting its id as the toolkit's controls do (the
// dialog's toggles post 2300, its sliders 2000).
class TestControl : public JElement {
public:
    TestControl(JContext* context, int index) : JElement(context, nullptr) {
        id = (index == Preview || index == Mode) ? 2300 : 2000;
        // Boxes are 30 wide and start 40 apart, so neighbours never overlap and a press hits at
        // most one control: index 0 covers x from 20 to 50, index 1 from 60 to 90.
        box = {20 + 40 * index, 300, 50 + 40 * index, 320};
    }
    // Returns 1 only for a left press inside the box, which tells the caller the message was
    // consumed. The value is changed before the command is posted, so whoever reads the control
    // after the press already sees the new value. PtInRect leaves out the right and bottom edges.
    int32_t HandleMouse(HWND window, UINT message, WPARAM, LPARAM lParam) override {
        const POINT point = {MouseX(lParam), MouseY(lParam)};
        if (message != WM_LBUTTONDOWN || !PtInRect(&box, point)) return 0;
        value = pressValue;
        PostCommand(window);
        return 1;
    }
    // Paints nothing and only counts, so that a test can tell whether the code under test redrew
    // the control.
    void Draw(HDC) override { ++draws; }
    int32_t GetValue() override { return value; }
    void SetValue(int32_t newValue) override { value = newValue; }

    // Packs the point as a mouse message's lParam. For index 0 that is (35, 310), which
    // HandleMouse unpacks and finds inside the box.
    LPARAM Centre() const { return MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2); }

    RECT box;
    int32_t value = 0;
    int32_t pressValue = 0;
    int draws = 0;
};

using Values = std::vector<int32_t>;

// The module's render context, as the entry point keeps it: the tests'
// dialogs render in it.
RenderContext& Engine() {
    static RenderContext* context = new RenderContext;
    return *context;
}

// The values stand in parameter index order, the same order in which Show hands them to the
// controls and BuildRecord reads them.
Values Defaults() {
    int32_t values[kParameterCount];
    DefaultParameters(values);
    return Values(values, values + kParameterCount);
}

// Takes the values by copy, so the caller's set stays unchanged and calls can be nested to alter
// several parameters.
Values With(Values values, int index, int32_t value) {
    values[index] = value;
    return values;
}

// The main dialog as far as the preview needs it: a window with a host, ten
// parameter controls registered first, the pane and the progress strip, over
// a host image of noise, optionally with a selection mask.
struct PreviewDialog {
    int planes;
    // The filter record keeps raw pointers into these vectors, so they must not be resized once
    // the constructor has filled it.
    std::vector<uint8_t> pixels, scratch, selection;
    FilterRecord record = {};
    SettingsStore store;
    std::unique_ptr<FilterRun> run{new FilterRun};
    // Members are initialised in declaration order, so the store has to stay declared ahead of the
    // document that is built on it.
    StoreDocument document{store};
    std::unique_ptr<TestSurface> surface;
    TestControl* controls[kParameterCount] = {};
    JPreview* pane = nullptr;
    std::unique_ptr<JProgressStrip> strip;

    explicit PreviewDialog(int planeCount = 3, bool withMask = false) : planes(planeCount) {
        pixels.resize(size_t(kImageWidth) * kImageHeight * planes);
        uint32_t seed = 12345;
        for (uint8_t& byte : pixels) {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 23);
        }
        scratch.assign(pixels.size(), 0);
        record.imageSize.h = kImageWidth;
        record.imageSize.v = kImageHeight;
        record.planes = int16_t(planes);
        record.inData = pixels.data();
        record.inRowBytes = kImageWidth * planes;
        record.outData = scratch.data();
        record.outRowBytes = kImageWidth * planes;
        if (withMask) {
            // Selected on the left, unselected on the right, graded between.
            selection.resize(size_t(kImageWidth) * kImageHeight);
            for (int y = 0; y < kImageHeight; ++y)
                for (int x = 0; x < kImageWidth; ++x)
                    selection[size_t(y) * kImageWidth + x] = uint8_t(x < 20 ? 255 : x < 40 ? 5 * y : 0);
            record.haveMask = 1;
            record.maskData = selection.data();
            record.maskRowBytes = kImageWidth;
        }
        InitSettingsStore(store, &record, kSettingsSubkey);
        store.planes = planes;
        store.renderScale = 1.0f;
        store.run = run.get();
        run->store = &store;
        run->context = &Engine();
        document.Link().previewResetRequest = 0;

        surface.reset(new TestSurface(&document));
        for (int i = 0; i < kParameterCount; ++i) controls[i] = new TestControl(&surface->context, i);
        Show(Defaults());
        pane = new JPreview(&surface->context, {0, 0, 0, 0});
        pane->Init(kPaneRect);
        strip.reset(new JProgressStrip(&surface->context, {10, 5, 400, 5}, 128));
        document.Link().progressStrip = strip.get();
        run->forDialog = true;
        // A new filter run, as the entry point starts one: nothing of an
        // earlier image's analysis is reused.
        Engine().invocationCounter = (Engine().invocationCounter + 1) & 15;
    }

    ~PreviewDialog() {
        KillTimer(surface->window, 1000);
        Drain(0, 0);
        document.Link().progressStrip = nullptr;
        strip.reset();
        surface.reset();
    }

    HWND window() const { return surface->window; }

    // Writes the values directly, without posting commands or rendering; a test has to trigger the
    // render itself.
    void Show(const Values& values) {
        for (int i = 0; i < kParameterCount; ++i) controls[i]->value = values[i];
    }

    // The pane's first paint: the host image comes in and the first render
    // runs.
    void FirstPaint() { pane->Draw(surface->screen.dc()); }

    // Copies the whole pane, including the part the image does not cover, at three bytes a pixel
    // whatever the plane count: 64 x 48 x 3 = 9216 bytes.
    std::vector<uint8_t> Display() const {
        return std::vector<uint8_t>(pane->display, pane->display + size_t(kPaneWidth) * kPaneHeight * 3);
    }

    // The pane as the reference engine renders the same pixels and
    // settings for the dialog, after forgetting everything earlier renders
    // left behind.
    std::vector<uint8_t> Reference(const Values& values) const {
        const size_t bytes = size_t(kPaneWidth) * kPaneHeight * planes;
        std::vector<uint8_t> source(pane->source, pane->source + bytes), out(bytes, 0);
        FilterRecord host = {};
        host.imageSize.h = int16_t(pane->imageWidth);
        host.imageSize.v = int16_t(pane->imageHeight);
        host.planes = int16_t(planes);
        host.inData = source.data();
        host.inRowBytes = kPaneWidth * planes;
        host.outData = out.data();
        host.outRowBytes = kPaneWidth * planes;
        std::vector<uint8_t> mask;
        if (pane->mask) {
            mask.assign(pane->mask, pane->mask + size_t(kPaneWidth) * kPaneHeight);
            host.haveMask = 1;
            host.maskData = mask.data();
            host.maskRowBytes = kPaneWidth;
        }
        SettingsStore referenceStore;
        InitSettingsStore(referenceStore, &host, kSettingsSubkey);
        referenceStore.planes = planes;
        referenceStore.renderScale = 1.0f;
        BuildRecord(referenceStore.record, values.data(), false);
        // A context of its own: nothing the dialog's renders left is used.
        std::unique_ptr<RenderContext> referenceEngine(new RenderContext);
        referenceEngine->invocationCounter = Engine().invocationCounter;
        EXPECT_TRUE(AllocateWorkBuffers(referenceEngine->buffers, int64_t(kPaneWidth) * kPaneHeight));
        std::unique_ptr<FilterRun> referenceRun(new FilterRun);
        referenceRun->store = &referenceStore;
        referenceRun->context = referenceEngine.get();
        referenceRun->forDialog = true;

        const EngineKind previous = CurrentEngineKind();
        SetEngine(EngineKind::Reference);
        EXPECT_EQ(RenderEffect(*referenceRun), 0);
        SetEngine(previous);
        ConvertForDisplay(out.data(), planes, kPaneWidth, kPaneHeight, pane->imageWidth,
                          pane->imageHeight);
        out.resize(size_t(kPaneWidth) * kPaneHeight * 3);
        return out;
    }

    // The settings part of the record the last completed render used.
    bool LastRenderedHolds(const Values& values) const {
        // The buffer is zeroed first, and the comparison runs from byte 6 up to kRecordLength, so
        // a difference in the first six bytes or beyond the record's length does not count.
        uint8_t expected[kRecordBufferSize] = {};
        BuildRecord(expected, values.data(), false);
        return std::memcmp(run->lastRenderedRecord + 6, expected + 6, kRecordLength - 6) == 0;
    }

    // Posts the press instead of sending it, so it waits in the queue until a poll inside the
    // render picks it up. That is how a test gets input to arrive in the middle of a render on a
    // single thread.
    void PostPress(HWND target, LPARAM where) { PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, where); }

    // Removes the window's messages in [first, last] (all when both are 0)
    // and counts them.
    int Drain(UINT first, UINT last) {
        int count = 0;
        MSG message;
        while (PeekMessageA(&message, window(), first, last, PM_REMOVE)) ++count;
        return count;
    }
};

class PreviewRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateWorkBuffers(Engine().buffers, int64_t(kImageWidth) * kImageHeight));
        Engine().Reset();
        // The dialog's renders run the fast engine.
        ASSERT_TRUE(SetEngine(EngineKind::Fast));
        InstallPreviewRenderer();
    }
    void TearDown() override {
        SetUndoWindowHooks(UndoWindowHooks{});
        ReleaseWorkBuffers(Engine().buffers);
        Engine().Reset();
    }
};

TEST_F(PreviewRender, FirstPaintRendersLikeTheReferenceAndPushesOnce) {
    // The other forms of target: four planes, and a selection mask.
    for (const auto& form : {std::make_pair(4, false), std::make_pair(3, true)}) {
        PreviewDialog dialog(form.first, form.second);
        dialog.FirstPaint();
        ASSERT_EQ(dialog.pane->mask != nullptr, form.second);
        EXPECT_EQ(dialog.Display(), dialog.Reference(Defaults()))
            << form.first << " planes, mask " << form.second;
    }

    PreviewDialog dialog;
    dialog.FirstPaint();
    EXPECT_EQ(dialog.pane->loaded, 1);
    EXPECT_EQ(CurrentEngineKind(), EngineKind::Fast);
    EXPECT_EQ(dialog.Display(), dialog.Reference(Defaults()));
    EXPECT_TRUE(dialog.LastRenderedHolds(Defaults()));
    EXPECT_EQ(dialog.run->historyPosition, 1);
    EXPECT_EQ(dialog.run->historyTop, 1);
    EXPECT_EQ(std::memcmp(dialog.run->history[1], dialog.run->lastRenderedRecord, kRecordBufferSize), 0);
    EXPECT_EQ(dialog.strip->counter, kStepsPerRender);
    EXPECT_TRUE(KillTimer(dialog.window(), 1000)) << "the strip's timer runs after a render";

    // The same settings again: nothing is rendered, pushed or timed, and a
    // pending undo flag is cleared.
    dialog.pane->display[0] ^= 0xFF;
    const std::vector<uint8_t> before = dialog.Display();
    dialog.document.Link().undoStepFlag = 1;
    EXPECT_EQ(RenderEffect(*dialog.run), 0);
    EXPECT_EQ(dialog.Display(), before);
    EXPECT_EQ(dialog.run->historyPosition, 1);
    EXPECT_EQ(dialog.run->historyTop, 1);
    EXPECT_EQ(dialog.document.Link().undoStepFlag, 0);
    EXPECT_FALSE(KillTimer(dialog.window(), 1000));
}

TEST_F(PreviewRender, ChangesPushUndoAndRedoRenderWithoutPushing) {
    PreviewDialog dialog;
    dialog.FirstPaint();
    const Values second = With(Defaults(), Radius, 80);
    const Values third = With(second, Brightness, 70);  // colouring only
    for (const Values& values : {second, third}) {
        dialog.Show(values);
        EXPECT_EQ(RenderEffect(*dialog.run), 0);
        EXPECT_EQ(dialog.Display(), dialog.Reference(values));
    }
    EXPECT_EQ(dialog.run->historyPosition, 3);
    EXPECT_EQ(dialog.run->historyTop, 3);

    UndoStep(*dialog.run);
    EXPECT_EQ(dialog.controls[Brightness]->value, 50);
    EXPECT_EQ(dialog.controls[Radius]->value, 80);
    EXPECT_EQ(dialog.pane->renderRequest, 1);
    EXPECT_EQ(dialog.document.Link().undoStepFlag, 1);
    EXPECT_EQ(dialog.Drain(WM_PAINT, WM_PAINT), 1) << "the dialog is asked to repaint";
    // The repaint draws the pane, which renders the restored settings.
    dialog.pane->Draw(dialog.surface->screen.dc());
    EXPECT_EQ(dialog.Display(), dialog.Reference(second));
    EXPECT_TRUE(dialog.LastRenderedHolds(second));
    EXPECT_EQ(dialog.document.Link().undoStepFlag, 0);
    EXPECT_EQ(dialog.run->historyPosition, 2);
    EXPECT_EQ(dialog.run->historyTop, 3);

    RedoStep(*dialog.run);
    EXPECT_EQ(dialog.Drain(WM_PAINT, WM_PAINT), 1);
    dialog.pane->Draw(dialog.surface->screen.dc());
    EXPECT_EQ(dialog.Display(), dialog.Reference(third));
    EXPECT_EQ(dialog.run->historyPosition, 3);
    EXPECT_EQ(dialog.run->historyTop, 3);
    EXPECT_EQ(dialog.document.Link().undoStepFlag, 0);
}

TEST_F(PreviewRender, PreviewSwitchAndItsResetRequest) {
    struct Case {
        const char* name;
        int32_t resetRequest;
        int32_t previewShown;
    } cases[] = {
        {"Preview off shows the source", 0, 0},
        {"a reset request switches Preview back on first", 1, 2},
    };
    for (const Case& c : cases) {
        PreviewDialog dialog;
        dialog.FirstPaint();
        const Values off = With(With(Defaults(), Preview, 0), Sharpness, 40);
        dialog.Show(off);
        const int drawsBefore = dialog.controls[Preview]->draws;
        dialog.document.Link().previewResetRequest = c.resetRequest;
        EXPECT_EQ(RenderEffect(*dialog.run), 0) << c.name;
        EXPECT_EQ(dialog.document.Link().previewResetRequest, 0) << c.name;
        EXPECT_EQ(dialog.controls[Preview]->value, c.previewShown) << c.name;
        EXPECT_EQ(dialog.controls[Preview]->draws - drawsBefore, c.resetRequest) << c.name;
        EXPECT_EQ(dialog.Display(), dialog.Reference(With(off, Preview, c.previewShown))) << c.name;
        EXPECT_EQ(dialog.run->historyPosition, 2) << c.name;
    }
    // Preview off really is the source, not some other effect.
    PreviewDialog dialog;
    dialog.Show(With(Defaults(), Preview, 0));
    dialog.FirstPaint();
    std::vector<uint8_t> source(dialog.pane->source, dialog.pane->source + dialog.Display().size());
    ConvertForDisplay(source.data(), 3, kPaneWidth, kPaneHeight, kImageWidth, kImageHeight);
    EXPECT_EQ(dialog.Display(), source);
}

TEST_F(PreviewRender, InputPendingTakesAtMostOneMessageOfEachKind) {
    enum Target { None, Dialog, Child };
    struct Case {
        const char* name;
        int32_t loaded;
        Target pressTarget;
        UINT pressMessage;
        bool onControl;  // the press is where a control is
        std::vector<WPARAM> commandsBefore;
        int32_t answer;
        bool valueChanged;
        int pressesLeft;
        int commandsLeft;
    } cases[] = {
        {"no input drops one pending slider command", 1, None, 0, false, {2000, 2000}, 0, false, 0, 1},
        {"and a toggle's", 1, None, 0, false, {2300}, 0, false, 0, 0},
        {"Apply's, Undo's and a preset button's commands stay", 1, None, 0, false, {1, 191, 212}, 0, false, 0, 3},
        {"a slider command behind Apply stays", 1, None, 0, false, {1, 2000}, 0, false, 0, 2},
        {"a press an element consumes", 1, Dialog, WM_LBUTTONDOWN, true, {}, 1, true, 0, 1},
        {"a press no element consumes", 1, Dialog, WM_LBUTTONDOWN, false, {2000}, 0, false, 0, 0},
        {"a child window's press stays for it", 1, Child, WM_LBUTTONDOWN, true, {2000}, 0, false, 1, 0},
        {"a move over a child window is dropped", 1, Child, WM_MOUSEMOVE, true, {2000}, 0, false, 0, 0},
        {"nothing is taken before the first render ends", 0, Dialog, WM_LBUTTONDOWN, true, {2000}, 0, false, 1, 1},
    };
    for (const Case& c : cases) {
        PreviewDialog dialog;
        HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 300, 280, 200, 60, dialog.window(),
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(child, nullptr);
        TestControl& control = *dialog.controls[Turbulence];
        control.pressValue = 5;
        const int32_t valueBefore = control.value;
        // Sets the flag by hand instead of painting, so the poll can be tested alone, without a
        // render that would itself take messages from the queue.
        dialog.pane->loaded = c.loaded;
        for (WPARAM id : c.commandsBefore) PostMessageA(dialog.window(), WM_JCOMMAND, id, 0);
        // The point (5, 600) lies below all the control boxes, which end at y = 320, so no element
        // takes that press. For the child window the control's centre is used on purpose: if the
        // press were wrongly offered to the dialog's elements, the control's value would change.
        const LPARAM where = c.onControl ? control.Centre() : MAKELPARAM(5, 600);
        if (c.pressTarget != None)
            PostMessageA(c.pressTarget == Child ? child : dialog.window(), c.pressMessage, MK_LBUTTON, where);

        EXPECT_EQ(PreviewInputPending(*dialog.run), c.answer) << c.name;
        EXPECT_EQ(control.value != valueBefore, c.valueChanged) << c.name;
        MSG message;
        int pressesLeft = 0;
        while (PeekMessageA(&message, dialog.window(), WM_MOUSEFIRST, 0x20E, PM_REMOVE)) ++pressesLeft;
        EXPECT_EQ(pressesLeft, c.pressesLeft) << c.name;
        // Whatever stays keeps its order.
        std::vector<WPARAM> left;
        while (PeekMessageA(&message, dialog.window(), WM_JCOMMAND, WM_JCOMMAND, PM_REMOVE))
            left.push_back(message.wParam);
        ASSERT_EQ(int(left.size()), c.commandsLeft) << c.name;
        // A consumed press makes the control post its own slider command, 2000, and that one stays
        // because the poll returns 1 without dropping a command. In the other cases only the
        // commands posted beforehand can remain.
        const std::vector<WPARAM> queued = c.pressTarget == Dialog && c.answer == 1
                                               ? std::vector<WPARAM>{2000}
                                               : c.commandsBefore;
        // Compares from the back, since a dropped command comes off the front and the survivors
        // must be the tail of what was queued. With {1, 2000} both have to be left, in that order.
        // The size check above has to come first, as this form of std::equal does not check the
        // length of the second range.
        EXPECT_TRUE(std::equal(left.rbegin(), left.rend(), queued.rbegin())) << c.name;
        DestroyWindow(child);
    }
}

// A button pressed while the preview renders restarts the render, which
// ends with the same settings; its command is carried out after the render.
TEST_F(PreviewRender, AButtonsCommandOutlivesTheRender) {
    PreviewDialog dialog;
    dialog.FirstPaint();
    dialog.controls[Radius]->value = 80;
    TestControl& apply = *dialog.controls[Angle];
    apply.id = 1;
    // The press leaves the value as it was, so the restarted render ends with the same settings
    // and only the posted command, id 1, shows that the press was taken.
    apply.pressValue = apply.value;
    dialog.PostPress(dialog.window(), apply.Centre());
    EXPECT_EQ(RenderEffect(*dialog.run), 0);
    EXPECT_TRUE(dialog.LastRenderedHolds(With(Defaults(), Radius, 80)));
    EXPECT_EQ(dialog.Drain(WM_MOUSEFIRST, 0x20E), 0);
    MSG message;
    // The restarted render keeps polling after the press, and those polls may drop slider and
    // toggle commands. Exactly one command with id 1 must therefore still be there, and nothing
    // behind it.
    ASSERT_TRUE(PeekMessageA(&message, dialog.window(), WM_JCOMMAND, WM_JCOMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, WPARAM(1));
    EXPECT_EQ(dialog.Drain(WM_JCOMMAND, WM_JCOMMAND), 0);
}

TEST_F(PreviewRender, InputDuringARenderRestartsItWithTheNewValue) {
    struct Case {
        const char* name;
        bool loadedFirst;     // the pane's first paint is over before the press
        int pressed;          // the control pressed during the render
        int32_t pressValue;
        Values final;
        int position;
    } cases[] = {
        // Radius is set to 80 before the render starts.
        {"a press restarts the render, which ends with both values", true, Turbulence, 30,
         With(With(Defaults(), Radius, 80), Turbulence, 30), 2},
        {"a press back to the shown settings still leaves them whole", true, Radius, 50,
         Defaults(), 1},
        {"the first render is never interrupted", false, Turbulence, 30, With(Defaults(), Radius, 80), 1},
    };
    for (const Case& c : cases) {
        PreviewDialog dialog;
        if (c.loadedFirst) dialog.FirstPaint();
        dialog.controls[Radius]->value = 80;
        TestControl& pressed = *dialog.controls[c.pressed];
        pressed.pressValue = c.pressValue;
        dialog.PostPress(dialog.window(), pressed.Centre());

        // With the pane loaded, the render is called directly and its polls take the press.
        // Otherwise the first paint loads the image and renders while the pane does not yet count
        // as loaded, so the press is left alone.
        if (c.loadedFirst) {
            EXPECT_EQ(RenderEffect(*dialog.run), 0) << c.name;
        } else {
            dialog.FirstPaint();
        }
        // Matters most when Radius goes from 80 back to 50: the settings then equal those of the
        // last completed render, yet the interrupted render may have altered the display, so the
        // picture has to be made whole again.
        EXPECT_EQ(dialog.Display(), dialog.Reference(c.final)) << c.name;
        EXPECT_TRUE(dialog.LastRenderedHolds(c.final)) << c.name;
        // An interrupted render leaves no entry. Radius 80 followed by Turbulence 30 gives one new
        // entry, position 2 and not 3, and going back to the defaults gives none, so the position
        // stays at 1.
        EXPECT_EQ(dialog.run->historyPosition, c.position) << c.name;
        EXPECT_EQ(dialog.run->historyTop, c.position) << c.name;
        // A restart leaves nothing queued; the first render leaves the press.
        EXPECT_EQ(dialog.Drain(WM_MOUSEFIRST, 0x20E), c.loadedFirst ? 0 : 1) << c.name;
        // The slider command posted by the consumed press is dropped by a later poll of the
        // restarted render, which already uses the new value. In the first-render case the press
        // was never handled, so no command was posted.
        EXPECT_EQ(dialog.Drain(WM_JCOMMAND, WM_JCOMMAND), 0) << c.name;
    }
}

}  // namespace
