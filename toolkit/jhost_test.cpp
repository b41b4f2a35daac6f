/*
 * Tests the dialog host against the real registry and real GDI surfaces: recording the module's
 * folder, sizing the back buffer, walking the elements for mouse and paint messages, and refusing
 * registrations once the table is full. Apart from the path test, each case builds a TestSurface,
 * registers probes or buttons in its context with plain new, and reads back what they recorded or
 * what was drawn. The host owns registered elements, so a test deletes only one that the table
 * refused. The registry tests remove the value first, because it outlives a test run.
 */
#include "toolkit/jhost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/jbutton.h"
#include "toolkit/jelement.h"
#include "toolkit/test_surface.h"

namespace {

// Records what the host offers it; consumes what it is told to.
class ProbeElement : public JElement {
public:
    // With consume left false the probe only listens, so the walk goes on past it to the elements
    // registered later.
    ProbeElement(JContext* context, bool consume = false)
        : JElement(context, "probe"), consume_(consume) {}
    // The message is recorded before the answer is chosen, so seen counts offers, whether or not
    // the probe consumes them.
    int32_t HandleMouse(HWND, UINT message, WPARAM, LPARAM) override {
        seen.push_back(message);
        return consume_ ? 1 : 0;
    }
    void Draw(HDC dc) override {
        ++draws;
        drawnOn = dc;
    }
    int32_t GetValue() override { return value; }
    void SetValue(int32_t v) override { value = v; }

    std::vector<UINT> seen;
    int draws = 0;
    HDC drawnOn = nullptr;
    int32_t value = 0;

private:
    bool consume_;
};

// Tells a missing value from an empty one through present. The buffer starts zeroed, so a key
// without the value yields an empty string, the same result as a missing key.
std::string ReadPluginsDir(bool* present) {
    char value[kPathCapacity] = {};
    DWORD size = sizeof value;
    DWORD type = 0;
    HKEY key = nullptr;
    *present = false;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    if (RegQueryValueExA(key, kPluginsDirValue, nullptr, &type, reinterpret_cast<BYTE*>(value),
                         &size) == ERROR_SUCCESS) {
        *present = true;
        EXPECT_EQ(type, DWORD(REG_SZ));
        EXPECT_EQ(size, std::strlen(value) + 1) << "the terminating zero is stored";
    }
    RegCloseKey(key);
    return value;
}

// Removes only the value and leaves the key. A missing key or value needs no handling, as the
// state wanted afterwards is already there.
void DeletePluginsDir() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, kPluginsDirValue);
        RegCloseKey(key);
    }
}

TEST(CutAfterLastBackslash, KeepsTheFolderWithItsBackslash) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\Plug-ins\\Filter.8bf", "C:\\Plug-ins\\"},
        {"C:\\a\\b\\c.8bf", "C:\\a\\b\\"},
        {"Filter.8bf", "Filter.8bf"},
        {"\\x", "\\x"},  // the first character is never looked at
        {"C:\\", "C:\\"},
    };
    for (const Case& c : cases) {
        // The cut happens in place, so each literal is copied into a writable buffer first.
        char path[kPathCapacity];
        std::strcpy(path, c.path);
        CutAfterLastBackslash(path);
        EXPECT_STREQ(path, c.folder) << c.path;
    }
}

TEST(JHost, HostWithADocumentRecordsPluginsDirAndTellsTheDocument) {
    DeletePluginsDir();
    char module[kPathCapacity] = {};
    // A null module handle names the running executable, so the expected folder is that of the
    // test program itself.
    GetModuleFileNameA(nullptr, module, kPathCapacity);
    CutAfterLastBackslash(module);

    // Declared outside the inner scope so that it outlives the surface: the last check reads what
    // the closing host left in it.
    TestDocument document;
    {
        TestSurface surface(&document);
        bool present = false;
        EXPECT_EQ(ReadPluginsDir(&present), module);
        EXPECT_TRUE(present);
        EXPECT_EQ(document.openHost, surface.host);
        EXPECT_EQ(surface.context.document, &document);
    }
    EXPECT_EQ(document.openHost, nullptr) << "Teardown closes the host on the document";
}

TEST(JHost, HostWithoutDocumentWritesNothing) {
    DeletePluginsDir();
    TestSurface surface;
    // Starts true so that the false checked below has to come from the read.
    bool present = true;
    ReadPluginsDir(&present);
    EXPECT_FALSE(present);
    EXPECT_EQ(surface.context.document, nullptr);
}

TEST(JHost, BackBufferCoversTheClientArea) {
    TestSurface surface;
    EXPECT_EQ(surface.host->clientRect.right, kSurfaceWidth);
    EXPECT_EQ(surface.host->clientRect.bottom, kSurfaceHeight);
    BITMAP info = {};
    // Asks GDI for the bitmap's real size instead of relying on the host's own rectangle.
    GetObjectA(surface.host->backBufferBitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, kSurfaceWidth);
    EXPECT_EQ(info.bmHeight, kSurfaceHeight);
}

TEST(DispatchMouse, OnlyMouseMessagesReachTheElements) {
    TestSurface surface;
    auto* probe = new ProbeElement(&surface.context);
    // The rows cover both ends of the range: 0x20E is the last message offered and 0x20F the first
    // one refused. 0x10200 lies far above the range as a whole, but its low 16 bits are 0x0200,
    // WM_MOUSEMOVE, so it passes.
    struct Case {
        UINT message;
        bool reaches;
    } cases[] = {
        {WM_MOUSEMOVE, true},      {WM_LBUTTONDOWN, true},   {WM_LBUTTONDBLCLK, true},
        {WM_RBUTTONUP, true},      {0x20A, true},            {0x20E, true},
        {0x20F, false},            {WM_MOUSELEAVE, false},   {WM_NCMOUSEMOVE, false},
        {WM_SETCURSOR, false},     {WM_PAINT, false},        {0x10200, true},  // 16-bit compare
    };
    for (const Case& c : cases) {
        // Without the clearing, a row that must not reach the probe would still see the messages
        // of the rows before it.
        probe->seen.clear();
        surface.Dispatch(c.message, 1, 1);
        EXPECT_EQ(probe->seen.size(), c.reaches ? 1u : 0u) << std::hex << c.message;
    }
}

TEST(DispatchMouse, FirstConsumerEndsTheWalkAndInputFlagDecides) {
    // Registration order is the order of the walk: hidden, deaf, consumer, later. Only inputFlag
    // keeps an element from being offered a message; visibleFlag matters for painting alone.
    TestSurface surface;
    auto* hidden = new ProbeElement(&surface.context);
    auto* deaf = new ProbeElement(&surface.context);
    auto* consumer = new ProbeElement(&surface.context, true);
    auto* later = new ProbeElement(&surface.context);
    hidden->visibleFlag = 0;
    deaf->inputFlag = 0;

    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 3, 4), 1);
    EXPECT_EQ(hidden->seen.size(), 1u) << "hidden elements with input still listen";
    EXPECT_TRUE(deaf->seen.empty());
    EXPECT_EQ(consumer->seen.size(), 1u);
    EXPECT_TRUE(later->seen.empty());
    EXPECT_EQ(surface.context.currentDC, nullptr);

    // With the consumer switched off the walk runs to its end. The last probe now gets its first
    // message but does not consume it, so the result is 0.
    consumer->inputFlag = 0;
    EXPECT_EQ(surface.Dispatch(WM_MOUSEMOVE, 3, 4), 0);
    EXPECT_EQ(later->seen.size(), 1u);
}

TEST(DispatchMouse, NothingRegisteredReturnsZero) {
    TestSurface surface;
    EXPECT_EQ(surface.Dispatch(WM_LBUTTONDOWN, 3, 4), 0);
}

TEST(DispatchMouse, NestedDispatchGivesThePaintersDCBack) {
    TestSurface surface;
    new ProbeElement(&surface.context);
    // Stands for a paint in progress: a dispatch arriving in the middle of it has to put this DC
    // back when it is done, or the rest of the paint would draw elsewhere.
    surface.context.currentDC = surface.screen.dc();
    surface.Dispatch(WM_MOUSEMOVE, 3, 4);
    EXPECT_EQ(surface.context.currentDC, surface.screen.dc());
    surface.context.currentDC = nullptr;
}

// Two hint-only buttons side by side; the pointer jumps from one onto the
// other in a single move.
struct HintCase {
    bool leftRegisteredFirst;
    bool movingRight;
    bool lineShowsTarget;
};

// Registration order decides, not position. The element left behind clears the line and the one
// entered writes it, so the line keeps its text only if the entered one is offered the move last.
// With left registered first and a move to the left, left writes and right then erases.
TEST(DispatchMouse, HintLineWhenMovingBetweenElements) {
    const HintCase cases[] = {
        // The element left behind clears first, then the new one writes.
        {true, true, true},
        {false, false, true},
        // The element left behind comes later and erases the new hint.
        {true, false, false},
        {false, true, false},
    };
    for (const HintCase& c : cases) {
        TestSurface surface;
        const RECT leftRect = {100, 100, 140, 130}, rightRect = {200, 100, 240, 130};
        JButton* left = nullptr;
        JButton* right = nullptr;
        if (c.leftRegisteredFirst) {
            left = new JButton(&surface.context, "Cancel the filter");
            right = new JButton(&surface.context, "Apply the filter");
        } else {
            right = new JButton(&surface.context, "Apply the filter");
            left = new JButton(&surface.context, "Cancel the filter");
        }
        left->Place(leftRect, 0, 0, 2);
        right->Place(rightRect, 0, 0, 1);
        JButton* from = c.movingRight ? left : right;
        JButton* to = c.movingRight ? right : left;
        // Each point is the middle of its rectangle: 120 in 100 to 140, 220 in 200 to 240, and 115
        // in 100 to 130 for both.
        const int fromX = c.movingRight ? 120 : 220, toX = c.movingRight ? 220 : 120;

        surface.Dispatch(WM_MOUSEMOVE, fromX, 115);
        EXPECT_EQ(from->hintState, 1);
        EXPECT_GT(surface.BackBufferTextPixels(surface.context.hintRect), 0);
        surface.Dispatch(WM_MOUSEMOVE, toX, 115);
        // Both hint states come out right in all four cases; only the pixels of the shared line
        // depend on the order.
        EXPECT_EQ(from->hintState, 0);
        EXPECT_EQ(to->hintState, 1);
        EXPECT_EQ(surface.BackBufferTextPixels(surface.context.hintRect) > 0, c.lineShowsTarget)
            << "left first " << c.leftRegisteredFirst << ", moving right " << c.movingRight;
        // Hovering alone must not post a button's command.
        EXPECT_TRUE(surface.TakeCommands().empty());
    }
}

TEST(JHost, PaintRetilesTheUpdateRectangleAndDrawsVisibleElementsWhole) {
    TestSurface surface;
    auto* shown = new ProbeElement(&surface.context);
    auto* hidden = new ProbeElement(&surface.context);
    hidden->visibleFlag = 0;
    // No BeginPaint runs here, so the update rectangle is filled in by hand.
    surface.host->paint.rcPaint = {10, 10, 30, 20};
    surface.context.currentDC = surface.screen.dc();
    surface.host->PaintElements();
    EXPECT_EQ(surface.screen.CountOtherThan({10, 10, 30, 20}, kTestBackground), 0);
    // The probes draw no pixels, so every changed pixel comes from the background. Exactly 200
    // changed pixels together with the check above mean that the whole rectangle was tiled and
    // nothing outside it.
    EXPECT_EQ(surface.screen.CountOtherThan({0, 0, kSurfaceWidth, kSurfaceHeight}, RGB(1, 2, 3)),
              20 * 10);
    EXPECT_EQ(shown->draws, 1);
    EXPECT_EQ(shown->drawnOn, surface.screen.dc());
    EXPECT_EQ(hidden->draws, 0);
    surface.context.currentDC = nullptr;
}

TEST(JHost, TableRefusesElementsBeyondItsSize) {
    TestSurface surface;
    // These fill the table and pass to the host, which deletes them at teardown. The next one
    // finds no room and leaves the count as it is.
    for (int i = 0; i < kMaxElements; ++i) new ProbeElement(&surface.context);
    ProbeElement* overflow = new ProbeElement(&surface.context);
    EXPECT_EQ(surface.context.count, kMaxElements);
    for (JElement* element : surface.context.elements) EXPECT_NE(element, overflow);
    delete overflow;  // not the host's: it never made it into the table
}

}  // namespace
