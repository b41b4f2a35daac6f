#include "installer/setup_dialog.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/setup_system.h"
#include "toolkit/jancor.h"
#include "toolkit/jbitmap.h"
#include "toolkit/jbutton.h"
#include "toolkit/jhost.h"
#include "toolkit/jselector.h"

namespace {

constexpr int kBackgroundId = 222;
constexpr int kLinkCursorId = 120;
constexpr int kSlotCount = 20;
constexpr int kFirstProductSlot = 7;
constexpr int kLastProductSlot = 18;
constexpr int kMargin = 16;
// Counts the terminator, so the longest folder text that is handled has 399 characters.
constexpr int kFolderTextCapacity = 400;
constexpr char kPrompt[] = "Select folder where setup will install files:";

// The values index SetupDialog::slots and run from 0 to 6, directly below kFirstProductSlot (7).
// One more value here would share a slot with the first product.
enum Slot { kCancel, kInstall, kFinish, kLink, kCompletion, kIndicator32, kIndicator64 };

struct SetupDialog {
    HINSTANCE instance = nullptr;
    JContext context;
    JHost* host = nullptr;
    HWND window = nullptr;
    JElement* slots[kSlotCount] = {};
    // Turns the next Install into a plain close and changes what Paint draws on top.
    bool installed = false;
    std::string selectedFolder;
    // List index where a browsed folder goes, equal to the number of scanned candidates. The
    // browse entry sits here too until a folder has been browsed, and one further down afterwards.
    int browsePosition = 0;
    bool browsed = false;
    // Used as they stand only when no background picture is loaded; otherwise Initialise takes the
    // picture's size.
    int width = 600, height = 320;
    ExclusionList exclusions;
    // Set while the dialog clicks the focus button itself.
    bool clickingFocus = false;
};

// The dialog procedure is a plain callback and fetches its state here, so there is one dialog
// state per process.
SetupDialog& Dialog() {
    static SetupDialog dialog;
    return dialog;
}

void Show(JElement* element, bool input = true) {
    element->visibleFlag = 1;
    element->inputFlag = input ? 1 : 0;
    element->erasedMark = 0;
    element->Redraw();
}

void Hide(JElement* element) {
    element->visibleFlag = 0;
    element->inputFlag = 0;
    element->Redraw();
}

JButton* AddButton(SetupDialog& d, int x, int y, int picture, uint64_t command, const char* hint) {
    auto* button = new JButton(&d.context, hint);
    button->Place({x, y, x + 1, y + 1}, picture, picture, command);
    return button;
}

HWND FolderList(const SetupDialog& d) { return GetDlgItem(d.window, kFolderListId); }

// Takes the keyboard focus away from the folder list.
void ClickFocusButton(SetupDialog& d) {
    // BM_CLICK makes the button send BN_CLICKED to the dialog, which SetupProc otherwise takes for
    // the Enter key and answers with Install. SendMessage returns only after that notification is
    // handled, so the flag covers exactly this click.
    d.clickingFocus = true;
    SendMessageA(GetDlgItem(d.window, kFocusButtonId), BM_CLICK, 0, 0);
    d.clickingFocus = false;
}

// Reads the text of the current list entry; the result is empty when nothing is selected or the
// text does not fit the buffer.
std::string SelectedEntry(const SetupDialog& d) {
    HWND list = FolderList(d);
    LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::string();
    LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(index), 0);
    // The length leaves out the terminator: 399 characters still fit the 400-byte buffer, 400
    // would not.
    if (length == CB_ERR || length >= kFolderTextCapacity) return std::string();
    char text[kFolderTextCapacity] = {};
    SendMessageA(list, CB_GETLBTEXT, WPARAM(index), LPARAM(text));
    return text;
}

// Works from d.selectedFolder, so callers must renew that first. Both indicators can show at once,
// since a folder may get both builds.
void UpdateIndicators(SetupDialog& d) {
    bool show32 = false, show64 = false;
    for (Build build : ChooseBuilds(d.selectedFolder, IsSystem64()))
        (build == Build::X64 ? show64 : show32) = true;
    JElement* indicator32 = d.slots[kIndicator32];
    JElement* indicator64 = d.slots[kIndicator64];
    // Indicators take no input: their hints are never shown.
    if (show32) Show(indicator32, false); else Hide(indicator32);
    if (show64) Show(indicator64, false); else Hide(indicator64);
}

// Only zero or non-zero matters to the callers: zero means that no product is selected. Empty
// slots add nothing.
int ProductSum(const SetupDialog& d) {
    int sum = 0;
    for (int slot = kFirstProductSlot; slot <= kLastProductSlot; ++slot)
        if (d.slots[slot]) sum += d.slots[slot]->GetValue();
    return sum;
}

// Where the folder list stands, in units; after the installation it is
// moved out of sight.
void PlaceFolderList(SetupDialog& d) {
    const int W = d.width, H = d.height, M = kMargin;
    const RECT list = ToPixels(d.context, d.installed ? RECT{M, 1000, M + 50, 1010}
                                                      : RECT{M, H - 60, M + W - 2 * M - 3, H - 50});
    SetWindowPos(FolderList(d), nullptr, list.left, list.top, list.right - list.left, list.bottom - list.top,
                 SWP_NOZORDER);
}

void Initialise(SetupDialog& d, HWND window) {
    d.window = window;
    d.installed = false;
    // The window has no title bar; its name is for the task bar.
    SetWindowTextA(window, "Torquel Setup");
    d.context.currentDC = GetDC(window);
    const RECT initialHint = {0, 0, 100, 20};
    SetHintTextColour(RGB(255, 255, 255));
    d.host->Setup(window, kBackgroundId, kLinkCursorId, &initialHint);
    if (d.context.background) {
        d.width = d.context.background->UnitWidth();
        d.height = d.context.background->UnitHeight();
    }
    const int W = d.width, H = d.height, M = kMargin;
    d.context.hintRect = {20, H - 19, M + (W - 2 * M - 3) - 130, H + 1};

    for (JElement*& slot : d.slots) slot = nullptr;
    d.slots[kCancel] = AddButton(d, W - 63, H - 21, 203, kCancelCommand, nullptr);
    d.slots[kInstall] = AddButton(d, W - 125, H - 21, 219, kInstallCommand, nullptr);
    d.slots[kFinish] = AddButton(d, W - 65, H - 21, 220, kCancelCommand, nullptr);
    d.slots[kIndicator32] = AddButton(d, 480, 236, 224, 0, "Install 32-bit version");
    d.slots[kIndicator64] = AddButton(d, 510, 236, 225, 0, "Install 64-bit version");
    d.slots[kLink] = new JAncor(&d.context, {458, 20, 0, 0}, TORQUEL_VENDOR_URL, kLinkCommand,
                                "Visit " TORQUEL_VENDOR_SITE);
    auto* completion = AddButton(d, 0, 0, 213, 1, nullptr);
    completion->directDraw = 1;
    d.slots[kCompletion] = completion;
    d.slots[kFirstProductSlot] =
        new JSelector(&d.context, {290, 238, 13, 13}, 128, 0x80148000, "TORQUEL plug-in", 0, -3,
                      "Select to install TORQUEL filter", kProductCommand, 0, "TORQUEL");
    Hide(d.slots[kFinish]);
    Hide(d.slots[kIndicator32]);
    Hide(d.slots[kIndicator64]);
    Hide(d.slots[kCompletion]);
    d.slots[kFirstProductSlot]->SetValue(2);

    HWND list = FolderList(d);
    const std::vector<std::string> candidates = ScanForCandidates();
    for (const std::string& candidate : candidates)
        SendMessageA(list, CB_ADDSTRING, 0, LPARAM((candidate + kVendorFolder).c_str()));
    SendMessageA(list, CB_ADDSTRING, 0, LPARAM(kBrowseEntry));
    d.browsePosition = int(candidates.size());
    d.browsed = false;

    SendMessageA(list, CB_SETCURSEL, 0, 0);
    ClickFocusButton(d);
    d.selectedFolder = SelectedEntry(d);
    UpdateIndicators(d);

    ReleaseDC(window, d.context.currentDC);
    d.context.currentDC = nullptr;
    PlaceFolderList(d);
    RECT frame, client;
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    const int outerWidth = ToPixels(d.context, W) + (frame.right - frame.left) - client.right;
    const int outerHeight = ToPixels(d.context, H) + (frame.bottom - frame.top) - client.bottom;
    const int centreX = (frame.left + frame.right) / 2, centreY = (frame.top + frame.bottom) / 2;
    MoveWindow(window, centreX - outerWidth / 2, centreY - outerHeight / 2, outerWidth,
               outerHeight, FALSE);
}

// The shell's folder picker; empty when the user cancels.
std::string PickFolder(SetupDialog& d) {
    char path[kFolderTextCapacity] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = d.window;
    info.pszDisplayName = path;
    info.lpszTitle = "Please Select Your Plug-Ins Folder";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (!item) return std::string();
    // SHGetPathFromIDList writes up to MAX_PATH characters.
    char chosen[MAX_PATH + 1] = {};
    bool ok = SHGetPathFromIDListA(item, chosen) != 0;
    CoTaskMemFree(item);
    // The 2 leaves room for the terminator and for the backslash that FolderListChanged may
    // append.
    if (!ok || std::strlen(chosen) + 2 > size_t(kFolderTextCapacity)) return std::string();
    return chosen;
}

void FolderListChanged(SetupDialog& d, int notification) {
    // Done for a cancelled drop-down as well, so that later arrow keys do not change the folder.
    ClickFocusButton(d);
    if (notification == CBN_SELCHANGE) {
        HWND list = FolderList(d);
        int index = int(SendMessageA(list, CB_GETCURSEL, 0, 0));
        // With two candidates the browse entry is at 2. After the first browsed folder is inserted
        // at 2, it is at 3.
        int browseIndex = d.browsePosition + (d.browsed ? 1 : 0);
        if (index == browseIndex) {
            std::string folder = PickFolder(d);
            Win32ScanEnvironment environment;
            if (!folder.empty() && folder.back() != '\\') folder += '\\';
            if (!folder.empty() && environment.FolderPresent(folder)) {
                // Removing the earlier browsed folder first keeps at most one in the list and
                // leaves the browse entry directly below the new one.
                if (d.browsed) SendMessageA(list, CB_DELETESTRING, WPARAM(d.browsePosition), 0);
                SendMessageA(list, CB_INSERTSTRING, WPARAM(d.browsePosition), LPARAM(folder.c_str()));
                SendMessageA(list, CB_SETCURSEL, WPARAM(d.browsePosition), 0);
                d.browsed = true;
            } else {
                // A cancelled picker or a folder that is not present falls back to the first
                // entry, so the selection does not rest on the browse entry while there are
                // candidates.
                SendMessageA(list, CB_SETCURSEL, 0, 0);
            }
        }
    }
    d.selectedFolder = SelectedEntry(d);
    UpdateIndicators(d);
}

void ProductChanged(SetupDialog& d) {
    JElement* install = d.slots[kInstall];
    int sum = ProductSum(d);
    if (sum != 0 && !install->visibleFlag) Show(install);
    if (sum == 0 && install->visibleFlag) Hide(install);
    auto* button = static_cast<JButton*>(install);
    RECT area = ToPixels(d.context, RECT{button->left, button->top, button->right, button->bottom});
    InvalidateRect(d.window, &area, FALSE);
}

void ShowInstalledLook(SetupDialog& d) {
    d.installed = true;
    for (int slot = 0; slot <= kLastProductSlot; ++slot) {
        if (!d.slots[slot]) continue;
        d.slots[slot]->visibleFlag = 0;
        d.slots[slot]->inputFlag = 0;
    }
    Show(d.slots[kLink]);
    Show(d.slots[kFinish]);
    d.slots[kCompletion]->visibleFlag = 1;
    d.slots[kCompletion]->erasedMark = 0;
    PlaceFolderList(d);
    ReplacePlainFont(16);
    InvalidateRect(d.window, nullptr, FALSE);
    UpdateWindow(d.window);
}

// Reached from the Install button and from Enter, before and after the installation. Every return
// before ShowInstalledLook leaves the dialog in its choosing state, so the user can try again.
void Install(SetupDialog& d) {
    if (d.installed) {
        EndDialog(d.window, 0);
        return;
    }
    // Enter gets here even while the Install button is hidden, so the selection is checked again.
    if (!d.slots[kInstall]->visibleFlag || ProductSum(d) == 0) return;
    d.selectedFolder = SelectedEntry(d);
    if (d.selectedFolder.empty()) return;
    for (int slot = kFirstProductSlot; slot <= kLastProductSlot; ++slot) {
        auto* product = static_cast<JSelector*>(d.slots[slot]);
        if (product && product->GetValue() == 0) d.exclusions.Add(product->tag);
    }
    HMODULE module = d.instance;
    // Both payload types go into one list; PlanInstall decides from the folder, the system and the
    // exclusions what is to be written.
    std::vector<PayloadResource> payload = ListPayload(module, kPayloadTypeX64);
    for (const PayloadResource& resource : ListPayload(module, kPayloadTypeX86))
        payload.push_back(resource);
    const std::vector<PlannedFile> plan =
        PlanInstall(d.selectedFolder, IsSystem64(), d.exclusions, payload);
    // A program built without a module the folder needs installs nothing
    // there, not even the other build, and says so.
    const std::vector<Build> leftOut = BuildsLeftOut(d.selectedFolder, IsSystem64(), plan);
    if (!leftOut.empty()) {
        std::string text = "This Setup does not carry";
        for (size_t i = 0; i < leftOut.size(); ++i)
            text += std::string(i ? " and" : "") +
                    (leftOut[i] == Build::X64 ? " the 64-bit plug-in" : " the 32-bit plug-in");
        text += ", which\n" + d.selectedFolder + "\nneeds. Nothing was installed.";
        MessageBoxA(d.window, text.c_str(), "Torquel Setup", MB_OK | MB_ICONSTOP);
        return;
    }
    // Comes after the check for missing builds, so that a refused installation does not leave a
    // new folder behind.
    if (!MakeFolderPresent(d.selectedFolder)) return;
    const InstallResult result = CarryOutPlan(module, plan);
    if (!result.ok) {
        // The user can free the file or choose another folder and try again.
        std::string text = "Setup could not write\n" + result.failedFile + "\n\n" + result.reason;
        MessageBoxA(d.window, text.c_str(), "Torquel Setup", MB_OK | MB_ICONSTOP);
        return;
    }
    ShowInstalledLook(d);
}

void Paint(SetupDialog& d) {
    HDC dc = d.host->PaintBegin();
    d.host->PaintElements();
    // The completion picture comes later in the table than the link and
    // would hide it; the link stays usable, so it is drawn on top.
    if (d.installed && dc) d.slots[kLink]->Draw(dc);
    if (!d.installed && dc) {
        SetBkMode(dc, TRANSPARENT);
        DrawUnitText(d.context, dc, 20, d.height - 60 - 26 + 4, kPrompt, int(std::strlen(kPrompt)));
    }
    d.host->PaintEnd();
}

INT_PTR CALLBACK SetupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SetupDialog& d = Dialog();
    if (d.window == window && d.host->DispatchMouse(window, message, wParam, lParam)) return 0;
    switch (message) {
    case WM_INITDIALOG:
        Initialise(d, window);
        // The focus button has the focus now; TRUE would hand it to the
        // folder list.
        return FALSE;
    case WM_PAINT:
        Paint(d);
        return TRUE;
    case WM_DPICHANGED: {
        // Moved to a screen of another scale: the suggested frame, and the
        // pictures and fonts drawn again for the new scale.
        const RECT& frame = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        d.host->ChangeDpi(window, LOWORD(wParam));
        if (d.installed) ReplacePlainFont(16);
        PlaceFolderList(d);
        InvalidateRect(window, nullptr, FALSE);
        return TRUE;
    }
    case WM_HELP:
        PostMessageA(window, WM_JCOMMAND, kHelpKeyCommand, 0);
        return TRUE;
    case WM_JCOMMAND:
        switch (int(wParam)) {
        case kInstallCommand: SendMessageA(window, WM_COMMAND, IDOK, 0); break;
        case kCancelCommand: SendMessageA(window, WM_COMMAND, IDCANCEL, 0); break;
        case kLinkCommand:
            ShellExecuteA(window, "open", TORQUEL_INSTALL_HELP_URL, nullptr, nullptr,
                          SW_SHOWMAXIMIZED);
            break;
        case kProductCommand: ProductChanged(d); break;
        default: break;
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kFolderListId) {
            int notification = HIWORD(wParam);
            if (notification == CBN_SELCHANGE || notification == CBN_SELENDCANCEL)
                FolderListChanged(d, notification);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, 0);
            return TRUE;
        }
        // Enter while the focus button holds the focus clicks it: that is
        // the Enter key's IDOK too.
        if (LOWORD(wParam) == IDOK ||
            (LOWORD(wParam) == kFocusButtonId && HIWORD(wParam) == BN_CLICKED &&
             !d.clickingFocus)) {
            Install(d);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

// The instance and the host must be in place before DialogBoxParamA, which delivers WM_INITDIALOG
// before it returns. The result is true after an installation and after a cancel alike, since both
// end the dialog with 0; only -1 gives false.
bool RunSetupDialog(HINSTANCE instance) {
    SetupDialog& d = Dialog();
    d.instance = instance;
    // Without a document: the setup program records nothing in the registry.
    static JHost host(&d.context, instance, nullptr);
    d.host = &host;
    return DialogBoxParamA(instance, "MAIN", nullptr, SetupProc, 0) != -1;
}
