#include "testhost/gallery/gallery_dialog.h"

#include "plugin/dialog/dialog_probes.h"
#include "plugin/dialog/parameter_controls.h"
#include "settings/builtin_presets.h"
#include "testhost/gallery/gallery_render.h"
#include "testhost/gallery/gallery_state.h"

namespace {

constexpr int kClientWidth = 905;
constexpr int kClientHeight = 639;
// The preset the gallery opens with.
constexpr int kStartPreset = 1;

JButton* AddButton(JContext* context, int x, int y, int picture, const char* hint, uint64_t id) {
    auto* button = new JButton(context, hint);
    button->Place({x, y, x + 30, y + 30}, picture, picture, id);
    return button;
}

// The main dialog's twenty elements, in its registration order.
void BuildElements(GalleryState& g) {
    JContext* c = &g.context;
    JElement* controls[kParameterCount] = {};
    AddParameterControls(*c, controls);
    for (const ParameterInfo& p : kParameters) {
        if (p.control == ControlKind::Slider) g.sliders[p.index] = static_cast<JSlider*>(controls[p.index]);
    }
    g.previewToggle = static_cast<JSelector*>(controls[Preview]);
    g.modeToggle = static_cast<JSelector*>(controls[Mode]);
    g.resetButton = AddButton(c, 753, 554, 248, "Reset All Settings", 212);
    AddButton(c, 624, 557, 200, "Undo Last Operation", 191);
    AddButton(c, 652, 557, 201, "Redo Last Operation", 192);
    AddButton(c, 848, 4, 215, "Help/Tutorial", 215);
    AddButton(c, 703, 555, 211, "Random Settings Generator", 196);
    auto* meterArea = new JButton(c, "Performance Meter (drawing time in milliseconds)");
    meterArea->Place({5, 621, 44, 637}, 0, 0, 0);
    auto* cancel = new JButton(c, "Cancel the filter");
    cancel->Place({847, 590, 877, 620}, 235, 235, 2);
    g.applyButton = new JButton(c, "Apply the filter");
    g.applyButton->Place({799, 590, 829, 620}, 202, 202, 1);
    new JAncor(c, {697, 8, 0, 0}, "www.velmora.example", 1029, "Visit Velmora Plugins Home Page");
    g.pane = new JPreview(c, {5, 621, 43, 636});
    g.pane->Init({5, 17, 605, 617});
    g.pane->inputFlag = 0;
}

void FillPresetList(HWND window) {
    HWND list = GetDlgItem(window, kPresetListId);
    SendMessageA(list, CB_ADDSTRING, 0, LPARAM("#Last Used"));
    for (const BuiltinPreset& preset : kBuiltinPresets) {
        // Display names as the preset list shows them: words capitalised.
        char name[64];
        int n = 0;
        bool wordStart = true;
        for (const char* p = preset.resourceName; *p && n < 63; ++p) {
            const char ch = *p == '_' ? ' ' : *p;
            name[n++] = wordStart ? ch : char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            wordStart = ch == ' ';
        }
        name[n] = '\0';
        SendMessageA(list, CB_ADDSTRING, 0, LPARAM(name));
    }
    SendMessageA(list, CB_ADDSTRING, 0, LPARAM("SAVE USER PRESET"));
    SendMessageA(list, CB_SETCURSEL, 1 + kStartPreset, 0);
}

void LoadValues(GalleryState& g, const int32_t values[kParameterCount]) {
    for (int i = 0; i < kParameterCount; ++i) g.store.controls->SetValue(i, values[i]);
}

void Initialise(GalleryState& g, HWND window) {
    g.window = window;
    g.context.currentDC = GetDC(window);
    const RECT hintLine = {55, 622, 505, 636};
    g.host->Setup(window, 117, 120, &hintLine);
    BuildElements(g);
    g.strip = new JProgressStrip(&g.context, {6, 6, 606, 6}, 130);
    g.document.Link().progressStrip = g.strip;
    SetWindowPos(GetDlgItem(window, kPresetListId), nullptr, 620, 597, 160, 10,
                 SWP_NOZORDER | SWP_NOREDRAW);

    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    const int width = kClientWidth + (frame.right - frame.left) - client.right;
    const int height = kClientHeight + (frame.bottom - frame.top) - client.bottom;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    MoveWindow(window, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height,
               FALSE);

    FillPresetList(window);
    LoadValues(g, kBuiltinPresets[kStartPreset].values);
    ReleaseDC(window, g.context.currentDC);
    g.context.currentDC = nullptr;
}

void ResetSettings(GalleryState& g) {
    int32_t values[kParameterCount];
    DefaultParameters(values);
    for (int i = 0; i < kParameterCount; ++i)
        if (g.sliders[i]) g.sliders[i]->valueX = values[i];
    SendMessageA(g.window, WM_PAINT, 0, 0);
}

INT_PTR CALLBACK GalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    GalleryState& g = Gallery();
    if (g.host && g.window == window && g.host->DispatchMouse(window, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        Initialise(g, window);
        return FALSE;
    case WM_PAINT:
        g.host->PaintBegin();
        g.host->PaintElements();
        g.host->PaintEnd();
        return TRUE;
    case WM_TIMER:
        if (g.strip) g.strip->Reset();
        KillTimer(window, kStripTimer);
        return TRUE;
    case WM_JCOMMAND: {
        // One render for a burst of changes.
        MSG pending;
        while (PeekMessageA(&pending, window, WM_JCOMMAND, WM_JCOMMAND, PM_REMOVE)) {
        }
        switch (wParam) {
        case 1:
        case 2:
        case 191:
        case 192:
        case 215:
        case 1029:
            return TRUE;  // the gallery stays open and keeps its settings
        case 212:
            ResetSettings(g);
            break;
        default:
            break;
        }
        GalleryRender(g.run);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

HWND OpenGalleryDialog(HINSTANCE instance) {
    HWND window = CreateDialogParamA(instance, "GALLERY", nullptr, GalleryProc, 0);
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}
