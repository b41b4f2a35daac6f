#include "plugin/dialog/main_dialog.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/render_driver.h"
#include "host_interface/plugin_interface.h"
#include "plugin/dialog/dialog_commands.h"
#include "plugin/dialog/dialog_probes.h"
#include "plugin/dialog/parameter_controls.h"
#include "plugin/dialog/preset_list.h"
#include "plugin/dialog/preview_render.h"
#include "plugin/dialog/store_document.h"
#include "plugin/dialog/undo_history.h"
#include "plugin/help/help_file.h"
#include "plugin/host/module_state.h"
#include "toolkit/jancor.h"
#include "toolkit/jbutton.h"
#include "toolkit/jcontext.h"
#include "toolkit/jdpi_awareness.h"
#include "toolkit/jhost.h"
#include "toolkit/jpreview.h"
#include "toolkit/jprogress_strip.h"
#include "toolkit/jselector.h"
#include "toolkit/jslider.h"
#include "torquel_version.h"

#ifndef TORQUEL_HOME_PAGE
// A build may define another address. It must be a string literal, because it is joined to the
// scheme at compile time.
#define TORQUEL_HOME_PAGE "www.velmora.example"
#endif

namespace {

// Element ids the dialog acts on.
constexpr WPARAM kApplyId = 1;
constexpr WPARAM kCancelId = 2;
constexpr WPARAM kUndoId = 191;
constexpr WPARAM kRedoId = 192;
constexpr WPARAM kRandomId = 196;
constexpr WPARAM kResetId = 212;
constexpr WPARAM kHelpId = 215;
constexpr WPARAM kHomePageId = 1029;
constexpr WPARAM kPreviewPaneId = 2001;
constexpr UINT_PTR kStripTimerId = 1000;

// The size of the area inside the frame, in pixels; PlaceWindow adds the frame.
constexpr int kClientWidth = 905;
constexpr int kClientHeight = 639;
// Below either limit the user is warned, but the dialog still opens.
constexpr int kSmallestScreenWidth = 1000;
constexpr int kSmallestScreenHeight = 740;

// Skin pictures.
constexpr int kBackground = 117;
constexpr int kLinkCursor = 120;
constexpr int kProgressCell = 130;

constexpr char kHomePage[] = TORQUEL_HOME_PAGE;
constexpr char kHomePageAddress[] = "http://" TORQUEL_HOME_PAGE;

// The caption's product title, kept scrambled so that it does not read as
// plain text in the module: each byte xor'ed with its position plus 0x5A.
constexpr unsigned char kScrambledTitle[] = {0x0e, 0x34, 0x2e, 0x2c, 0x2b, 0x3a, 0x0c, 0x41};
constexpr char kVersion[] = TORQUEL_VERSION_TEXT;
#if defined(_WIN64)
// The caption's last part tells the two builds apart.
constexpr char kBuildMark[] = " (64-bit)";
#else
constexpr char kBuildMark[] = " (32-bit)";
#endif

// The main dialog's surface, reused by every run in the process.
JContext MainContext;

// The dialog's own state while it is open. The parameter controls are kept
// by parameter index for Reset and Random; the host owns them.
struct MainDialogState {
    SettingsStore* store = nullptr;
    FilterRun* run = nullptr;
    HWND window = nullptr;
    JElement* parameterControls[kParameterCount] = {};
    JProgressStrip* strip = nullptr;
    PresetListState presets;
    // Set once the dialog's window exists (WM_INITDIALOG).
    bool opened = false;
    // What asked for the OK or Cancel command on its way, for the log.
    const char* endRequest = nullptr;
};
// File-wide because the dialog procedure has no other way to its state, so only one main dialog
// can be open at a time.
MainDialogState Dialog;

// Why the dialog ended: the one trace of a dialog that ends without the
// user. It goes to a debugger when one listens, else to the process's
// standard error when it has one (a test host; an editor has none). Not
// the debug output alone: without a debugger that raises an exception,
// whose unwinding the x86 lane's emulation does not survive.
void LogDialogEnd(const char* why) {
    char line[160];
    const int length = std::snprintf(line, sizeof line, "Torquel: the dialog ended: %s\n", why);
    if (length <= 0) return;
    if (IsDebuggerPresent()) {
        OutputDebugStringA(line);
        return;
    }
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    if (standardError == nullptr || standardError == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(standardError, line, DWORD(std::min<size_t>(size_t(length), sizeof line - 1)), &written, nullptr);
}

void AssembleCaption(char* caption, size_t size) {
    // One byte longer than the scrambled text and zeroed, so the result is terminated. The mask
    // grows by one with each position, so the order of the bytes matters.
    char title[sizeof kScrambledTitle + 1] = {};
    for (size_t i = 0; i < sizeof kScrambledTitle; ++i)
        title[i] = char(kScrambledTitle[i] ^ uint8_t(0x5A + i));
    std::snprintf(caption, size, "%s%s%s", title, kVersion, kBuildMark);
}

// All these buttons are 30 pixels square and use the same picture for both of their states.
JButton* AddButton(int x, int y, int picture, const char* hint, uint64_t id) {
    JButton* button = new JButton(&MainContext, hint);
    button->Place({x, y, x + 30, y + 30}, picture, picture, id);
    return button;
}

// The twenty elements in registration order: entries 0..9 are the
// parameters by index.
void BuildElements(MainDialogState& d) {
    AddParameterControls(MainContext, d.parameterControls);
    AddButton(753, 554, 248, "Reset All Settings", kResetId);
    AddButton(624, 557, 200, "Undo Last Operation", kUndoId);
    AddButton(652, 557, 201, "Redo Last Operation", kRedoId);
    AddButton(848, 4, 215, "Help/Tutorial", kHelpId);
    AddButton(703, 555, 211, "Random Settings Generator", kRandomId);
    JButton* meterArea = new JButton(&MainContext, "Performance Meter (drawing time in milliseconds)");
    meterArea->Place({5, 621, 44, 637}, 0, 0, 0);
    JButton* cancel = new JButton(&MainContext, "Cancel the filter");
    cancel->Place({847, 590, 877, 620}, 235, 235, kCancelId);
    JButton* apply = new JButton(&MainContext, "Apply the filter");
    apply->Place({799, 590, 829, 620}, 202, 202, kApplyId);
    new JAncor(&MainContext, {697, 8, 0, 0}, kHomePage, kHomePageId,
               "Visit Velmora Plugins Home Page");
    JPreview* pane = new JPreview(&MainContext, {5, 621, 43, 636});
    pane->id = kPreviewPaneId;
    pane->Init({5, 17, 605, 617});
    // Right click and drag switch and pan its detail view.
    pane->inputFlag = 1;
}

// The screen's size is compared in units: a screen at 200 % must be twice
// as large for the dialog to fit.
void WarnAboutSmallScreen(HWND window, int width, int height) {
    if (PixelsToUnits(width, MainContext.dpi) >= kSmallestScreenWidth &&
        PixelsToUnits(height, MainContext.dpi) >= kSmallestScreenHeight)
        return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "You are using %i x %i screen resolution.\n It is not enough for this filter.", width,
                  height);
    MessageBoxA(window, text, "Warning!", MB_OK | MB_ICONEXCLAMATION);
}

void PlaceWindow(HWND window, int screenWidth, int screenHeight) {
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    const int width = ToPixels(MainContext, kClientWidth) + (frame.right - frame.left) - (client.right - client.left);
    const int height =
        ToPixels(MainContext, kClientHeight) + (frame.bottom - frame.top) - (client.bottom - client.top);
    MoveWindow(window, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height, FALSE);
}

void PlacePresetList(HWND window) {
    const RECT list = ToPixels(MainContext, RECT{620, 597, 620 + 160, 597 + 10});
    SetWindowPos(GetDlgItem(window, kPresetListId), nullptr, list.left, list.top, list.right - list.left,
                 list.bottom - list.top, SWP_NOZORDER | SWP_NOREDRAW);
}

// The window moved to a screen of another scale: the system's suggested
// frame is taken, and everything is drawn again for the new scale (the
// layout itself is in units and stays).
void ChangeScale(HWND window, JHost& host, int dpi, const RECT& suggested) {
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    host.ChangeDpi(window, dpi);
    PlacePresetList(window);
    InvalidateRect(window, nullptr, FALSE);
}

// WM_INITDIALOG. False when an element could not be made.
bool Initialise(MainDialogState& d, HWND window, JHost& host) {
    d.window = window;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    MainContext.currentDC = GetDC(window);
    const int screenWidth = GetDeviceCaps(MainContext.currentDC, HORZRES);
    const int screenHeight = GetDeviceCaps(MainContext.currentDC, VERTRES);
    const RECT hintLine = {55, 622, 505, 636};
    host.Setup(window, kBackground, kLinkCursor, &hintLine);

    bool built = true;
    try {
        BuildElements(d);
        d.strip = new JProgressStrip(&MainContext, {6, 6, 606, 6}, kProgressCell);
        if (DialogLink* link = DialogLinkOf(*d.store)) link->progressStrip = d.strip;
    } catch (const std::bad_alloc&) {
        built = false;
    }
    if (built) {
        PlacePresetList(window);
        WarnAboutSmallScreen(window, screenWidth, screenHeight);
        PlaceWindow(window, screenWidth, screenHeight);
        // The loaded settings are what the controls show until a preset is
        // loaded; a first entry that cannot be loaded leaves them so.
        UnpackRecord(*d.run);
        PushToControls(*d.run);
        d.presets.dialog = window;
        d.presets.instance = MainContext.instance;
        d.presets.store = d.store;
        FillPresetList(d.presets, kPresetListId);
    }
    ReleaseDC(window, MainContext.currentDC);
    MainContext.currentDC = nullptr;

    char caption[64];
    AssembleCaption(caption, sizeof caption);
    SetWindowTextA(window, caption);
    return built;
}

void EndMainDialog(MainDialogState& d, HWND window) {
    EndDialog(window, 0);
    if (d.strip) {
        if (DialogLink* link = d.store ? DialogLinkOf(*d.store) : nullptr) link->progressStrip = nullptr;
        delete d.strip;
        d.strip = nullptr;
    }
}

void SetPreviewResetRequest(MainDialogState& d, int32_t request) {
    if (DialogLink* link = d.store ? DialogLinkOf(*d.store) : nullptr) link->previewResetRequest = request;
}

INT_PTR RenderStep(MainDialogState& d) {
    RenderEffect(*d.run);
    SetPreviewResetRequest(d, 1);
    return TRUE;
}

void SetParameters(MainDialogState& d, const int32_t values[kParameterCount]) {
    for (int i = 0; i < kParameterCount; ++i)
        if (d.parameterControls[i]) d.parameterControls[i]->SetValue(values[i]);
}

void ReadParameters(MainDialogState& d, int32_t values[kParameterCount]) {
    for (int i = 0; i < kParameterCount; ++i)
        values[i] = d.parameterControls[i] ? d.parameterControls[i]->GetValue() : 0;
}

INT_PTR ElementCommand(MainDialogState& d, HWND window, WPARAM id) {
    switch (id) {
        case kApplyId:
            d.endRequest = "Apply (its button)";
            SendMessageA(window, WM_COMMAND, IDOK, 0);
            return TRUE;
        case kCancelId:
            d.endRequest = "Cancel (its button)";
            SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        case kUndoId: UndoStep(*d.run); return TRUE;
        case kRedoId: RedoStep(*d.run); return TRUE;
        case kHelpId: OpenHelp(window); return TRUE;
        case kHomePageId:
            ShellExecuteA(window, "open", kHomePageAddress, nullptr, nullptr, SW_SHOWMAXIMIZED);
            return TRUE;
        case kResetId:
        case kRandomId: {
            int32_t values[kParameterCount];
            ReadParameters(d, values);
            if (id == kResetId)
                ResetSliderSettings(values);
            else
                RandomSettings(values, GetTickCount());
            SetParameters(d, values);
            SendMessageA(window, WM_PAINT, 0, 0);
            return RenderStep(d);
        }
        // The pane switched between the whole picture and its detail view,
        // or panned the detail: render what it shows now. Preview stays as
        // the user set it.
        case kPreviewPaneId: RenderEffect(*d.run); return TRUE;
        case kToggleId:
            if (d.parameterControls[Preview] && d.parameterControls[Preview]->GetValue() == 0)
                SetPreviewResetRequest(d, 0);
            return RenderStep(d);
        default: return RenderStep(d);
    }
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MainDialogState& d = Dialog;
    const DialogLink* link = d.store ? DialogLinkOf(*d.store) : nullptr;
    JHost* host = link ? link->host : nullptr;
    if (host && MainContext.window == window &&
        host->DispatchMouse(window, message, wParam, lParam))
        return TRUE;
    static const UINT parameterValueMessage = RegisterWindowMessageA(kParameterValueMessageName);
    if (message == parameterValueMessage && message != 0) {
        LONG_PTR value = -1;
        if (wParam < WPARAM(kParameterCount) && d.parameterControls[wParam])
            value = d.parameterControls[wParam]->GetValue();
        SetWindowLongPtrA(window, DWLP_MSGRESULT, value);
        return TRUE;
    }
    static const UINT exactPendingMessage = RegisterWindowMessageA(kExactPendingMessageName);
    if (message == exactPendingMessage && message != 0) {
        const bool pending = wParam == 1 ? IdleSearchRunning() : ExactRenderPending();
        SetWindowLongPtrA(window, DWLP_MSGRESULT, pending ? 1 : 0);
        return TRUE;
    }
    static const UINT shownHintMessage = RegisterWindowMessageA(kShownHintMessageName);
    if (message == shownHintMessage && message != 0) {
        const size_t length = std::strlen(MainContext.shownHint);
        const unsigned char shown = wParam < length ? static_cast<unsigned char>(MainContext.shownHint[wParam]) : 0;
        SetWindowLongPtrA(window, DWLP_MSGRESULT, LONG_PTR(shown));
        return TRUE;
    }
    switch (message) {
        case WM_INITDIALOG:
            d.opened = true;
            if (!host || !Initialise(d, window, *host)) {
                LogDialogEnd("its elements could not be made (out of memory)");
                RunResult = memFullErr;
                EndMainDialog(d, window);
            }
            return FALSE;
        case WM_CLOSE:
            // The system turns it into Cancel.
            d.endRequest = "Cancel (a request to close the window)";
            return FALSE;
        case WM_PAINT:
            if (!host) return FALSE;
            host->PaintBegin();
            host->PaintElements();
            host->PaintEnd();
            return TRUE;
        case WM_DPICHANGED:
            if (host) ChangeScale(window, *host, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return TRUE;
        case WM_HELP: SendMessageA(window, WM_JCOMMAND, kHelpId, 0); return TRUE;
        case WM_XBUTTONUP:
            if (HIWORD(wParam) == XBUTTON1) SendMessageA(window, WM_JCOMMAND, kUndoId, 0);
            if (HIWORD(wParam) == XBUTTON2) SendMessageA(window, WM_JCOMMAND, kRedoId, 0);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    LogDialogEnd(d.endRequest ? d.endRequest : "Apply (the Enter key or an OK command)");
                    RunResult = noErr;
                    EndMainDialog(d, window);
                    return TRUE;
                case IDCANCEL:
                    LogDialogEnd(d.endRequest ? d.endRequest : "Cancel (the Escape key or a Cancel command)");
                    RunResult = userCanceledErr;
                    EndMainDialog(d, window);
                    return TRUE;
                case kPresetListId:
                    if (HIWORD(wParam) == CBN_SELCHANGE) {
                        const LRESULT position =
                            SendDlgItemMessageA(window, kPresetListId, CB_GETCURSEL, 0, 0);
                        if (position != CB_ERR) SelectPreset(d.presets, int32_t(position));
                    }
                    return TRUE;
                default: return FALSE;
            }
        case WM_TIMER:
            if (wParam == kSearchTimer) {
                if (d.run) SearchWhileIdle(*d.run);
                return TRUE;
            }
            if (d.strip) d.strip->Reset();
            KillTimer(window, kStripTimerId);
            return TRUE;
        case WM_JCOMMAND: return ElementCommand(d, window, wParam);
        default: return FALSE;
    }
}

}  // namespace

void RunMainDialog(SettingsStore& store, FilterRun& run) {
    const HINSTANCE instance = static_cast<HINSTANCE>(ModuleInstance);
    const FilterRecord* record = store.filterRecord;
    const PlatformData* platform = record ? static_cast<const PlatformData*>(record->platformData) : nullptr;
    const HWND owner = platform ? reinterpret_cast<HWND>(platform->hwnd) : nullptr;

    InstallPreviewRenderer();
    Dialog = MainDialogState();
    Dialog.store = &store;
    Dialog.run = &run;
    StoreDocument document(store);
    JHost* host = new (std::nothrow) JHost(&MainContext, instance, &document);
    if (!host) {
        RunResult = memFullErr;
        return;
    }
    run.forDialog = true;
    INT_PTR outcome = 0;
    {
        // The dialog draws itself at its screen's scale; the host's own
        // setting comes back when it ends.
        JDpiAwarenessScope perMonitor;
        outcome = DialogBoxParamA(instance, "MAIN", owner, MainDialogProc, 0);
    }
    // The dialog ends with 0; the system gives -1 when it cannot create it,
    // and 0 for an owner window that no longer exists. Either is an error,
    // never the user's Cancel (nor, for the 0, an Apply).
    if (outcome != 0 || !Dialog.opened) {
        const DWORD error = GetLastError();
        char why[96];
        std::snprintf(why, sizeof why, "it could not be created (result %ld, system error %lu)", long(outcome),
                      static_cast<unsigned long>(error));
        LogDialogEnd(why);
        MessageBoxA(owner, "E", nullptr, MB_OK);
        RunResult = memFullErr;
    }
    // A dialog that could not be created never freed its strip.
    if (Dialog.strip) {
        document.Link().progressStrip = nullptr;
        delete Dialog.strip;
        Dialog.strip = nullptr;
    }
    host->Teardown();
    delete host;
    run.forDialog = false;
    ReleasePreviewRenderer();
    Dialog = MainDialogState();
}
