#include "plugin/dialog/save_dialog.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/replace_file.h"
#include "platform/win32_settings_registry.h"
#include "settings/preset_record.h"
#include "settings/settings_store_io.h"
#include "settings/user_presets.h"
#include "toolkit/jbutton.h"
#include "toolkit/jhost.h"

namespace {

constexpr int kNameBoxId = 2000;
// Element ids, which are also their skin pictures.
constexpr WPARAM kExportId = 237;
constexpr WPARAM kDeleteId = 204;
constexpr WPARAM kCancelId = 203;
constexpr WPARAM kSaveId = 205;
constexpr char kPrompt[] = "Enter Preset Name:";

// The save dialog's surface, reused by every opening in the process.
JContext SaveContext;

// The export folder stays between exports while the module is loaded.
char ExportFolder[kPathCapacity] = {};

struct SaveDialogState {
    JHost* host = nullptr;
    JContext* mainContext = nullptr;
    std::string startName;
    const char* subkey = "";
    int recordLength = kRecordLength;
    SaveDialogOutcome outcome;
    // The name field's left and top in units.
    POINT box = {0, 0};
};
SaveDialogState Save;

// Both corners of the rectangle are the same point, so callers give a position and no size. An
// allocation failure is thrown to Initialise, which catches it.
void AddButton(int x, int y, int id) {
    JButton* button = new JButton(&SaveContext, "");
    button->Place({x, y, x, y}, id, id, uint64_t(id));
}

void FillNames(HWND box, const char* subkey, int recordLength) {
    Win32SettingsRegistry registry;
    ForEachStoredValue(registry, subkey, recordLength, 1000, [box](const std::string& name, const uint8_t*) {
        // SendMessageA returns after the combo box has handled the string, so the pointer need not
        // outlive the callback.
        SendMessageA(box, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    });
}

// The template's layout in dialog units: the window and the name field.
constexpr RECT kTemplateClient = {0, 0, 144, 49};
constexpr POINT kTemplateField = {34, 16};

// The template's dialog units as a 100 % screen makes them: from its font,
// 8 points at 96 dots per inch, measured as the dialog manager measures it.
SIZE UnitDialogBase(HWND window) {
    SIZE base = {0, 0};
    HFONT font = CreateFontA(-MulDiv(8, kUnitDpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             "MS Sans Serif");
    HDC dc = GetDC(window);
    if (font && dc) {
        HGDIOBJ previous = SelectObject(dc, font);
        TEXTMETRICA metrics = {};
        SIZE letters = {};
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (GetTextMetricsA(dc, &metrics) && GetTextExtentPoint32A(dc, kAlphabet, 52, &letters))
            base = {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
        SelectObject(dc, previous);
    }
    if (dc) ReleaseDC(window, dc);
    if (font) DeleteObject(font);
    return base;
}

// The system lays the template out with its font made for the screen, which
// is not exactly the 100 % font scaled. The window and the name field are
// set to the template's 100 % layout in units, scaled to the pixel.
void FitToScale(SaveDialogState& s, HWND window, HWND box) {
    const SIZE base = UnitDialogBase(window);
    if (base.cx <= 0 || base.cy <= 0) return;
    auto across = [&base](LONG units) { return LONG(MulDiv(units, base.cx, 4)); };
    auto down = [&base](LONG units) { return LONG(MulDiv(units, base.cy, 8)); };
    RECT frame = {}, client = {};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    const RECT scaled = ToPixels(SaveContext, RECT{0, 0, across(kTemplateClient.right), down(kTemplateClient.bottom)});
    SetWindowPos(window, nullptr, 0, 0, scaled.right + (frame.right - frame.left) - client.right,
                 scaled.bottom + (frame.bottom - frame.top) - client.bottom,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW);
    s.box = {across(kTemplateField.x), down(kTemplateField.y)};
    // Moved only: the system sized the field with its font, and a combo
    // box's height is that of its open list.
    SetWindowPos(box, nullptr, ToPixels(SaveContext, s.box.x), ToPixels(SaveContext, s.box.y), 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE | SWP_NOREDRAW);
}

bool Initialise(SaveDialogState& s, HWND window) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SetWindowTextA(window, kSaveDialogTitle);
    SaveContext.window = window;
    SaveContext.background = s.mainContext ? s.mainContext->background : nullptr;
    HWND box = GetDlgItem(window, kNameBoxId);
    RECT rect = {};
    GetWindowRect(box, &rect);
    s.box = {rect.left, rect.top};
    ScreenToClient(window, &s.box);
    SaveContext.dpi = WindowDpi(window);
    if (SaveContext.dpi != kUnitDpi) FitToScale(s, window, box);
    CreateToolkitFonts(SaveContext.dpi);
    s.host->CreateBackBuffer(window);
    SaveContext.currentDC = GetDC(window);

    FillNames(box, s.subkey, s.recordLength);
    const int l = s.box.x, t = s.box.y;
    bool built = true;
    try {
        AddButton(4, 4, kExportId);
        AddButton(l - 45, t + 28, kDeleteId);
        AddButton(l + 35, t + 28, kCancelId);
        AddButton(l + 105, t + 28, kSaveId);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    // What the field shows is what is stored: no longer names than that.
    SendMessageA(box, CB_LIMITTEXT, kUserPresetNameLength, 0);
    SetWindowTextA(box, SaveDialogStartName(s.startName).c_str());
    // What the user types replaces the proposed name. Focusing the field
    // selects it, but a field the dialog moved for the scale has lost that
    // by the time the first key arrives.
    if (SaveContext.dpi != kUnitDpi) PostMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));

    ReleaseDC(window, SaveContext.currentDC);
    SaveContext.currentDC = nullptr;
    return built;
}

void ShowError(HWND owner, const char* text) { MessageBoxA(owner, text, "Error", MB_OK | MB_ICONSTOP); }

// The registry value replaces ExportFolder if it is a string that fits. Otherwise the folder read
// earlier stays, or the empty one from the start.
std::string ReadExportFolder() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char folder[kPathCapacity] = {};
        // One byte is held back, so the zeroed buffer stays terminated even when the stored string
        // has no closing zero.
        DWORD size = sizeof folder - 1, type = 0;
        if (RegQueryValueExA(key, kPresetsExportDirValue, nullptr, &type, reinterpret_cast<BYTE*>(folder),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            std::memcpy(ExportFolder, folder, sizeof ExportFolder);
        RegCloseKey(key);
    }
    return ExportFolder;
}

// Failures are ignored: the folder is a convenience for the next export. The length includes the
// closing zero, as REG_SZ data should.
void WriteExportFolder(const char* folder) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kVendorKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, kPresetsExportDirValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                   DWORD(std::strlen(folder) + 1));
    RegCloseKey(key);
}

bool FileExists(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// False when the user cancelled the file dialog.
bool Export(SaveDialogState& s, HWND window) {
    char file[kPathCapacity] = {};
    char title[kPathCapacity] = {};
    std::snprintf(file, sizeof file, "%s", DefaultExportFileName(s.subkey).c_str());
    const std::string folder = ReadExportFolder();

    OPENFILENAMEA question = {};
    question.lStructSize = sizeof question;
    question.hwndOwner = window;
    // The filter list ends with two zeros, the second being the literal's own.
    question.lpstrFilter = "*.reg\0*.reg;\0";
    question.nFilterIndex = 1;
    question.lpstrFile = file;
    question.nMaxFile = sizeof file;
    question.lpstrFileTitle = title;
    question.nMaxFileTitle = sizeof title;
    question.lpstrInitialDir = folder.c_str();
    question.Flags = OFN_HIDEREADONLY;
    question.lpstrDefExt = "reg";
    question.lpstrTitle = kExportDialogTitle;
    for (;;) {
        // The file buffer goes both ways: it offers the default name and comes back with the
        // chosen path. OFN_OVERWRITEPROMPT is not set, so the question about replacing is asked
        // here, and refusing it opens the file dialog again.
        if (!GetSaveFileNameA(&question)) return false;
        if (!FileExists(file)) break;
        if (MessageBoxA(window, "This file already exists. Replace existing file?", title,
                        MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            break;
    }

    Win32SettingsRegistry registry;
    if (!WriteFileReplacing(file, ExportUserPresets(registry, s.subkey, s.recordLength))) {
        const std::string text = std::string("Unable to write the file\n") + file;
        ShowError(window, text.c_str());
        // A failed write counts as an answered export: this dialog closes too, and the folder is
        // not remembered.
        return true;
    }
    // Cutting at the file name leaves the folder with its backslash: for "C:\a\b.reg" the offset
    // is 5 and "C:\a\" is stored.
    if (question.nFileOffset < sizeof file) {
        file[question.nFileOffset] = 0;
        WriteExportFolder(file);
    }
    return true;
}

// Returns the dialog procedure's result for WM_JCOMMAND.
INT_PTR Command(SaveDialogState& s, HWND window, WPARAM id) {
    // Read for each command and cleared again for Cancel and Export, so that a non-empty name asks
    // the caller to act.
    char name[kUserPresetNameLength + 1] = {};
    GetDlgItemTextA(window, kNameBoxId, name, sizeof name);
    s.outcome.name = name;
    s.outcome.deleteRequest = false;
    switch (id) {
        case kCancelId: s.outcome.name.clear(); break;
        case kDeleteId: s.outcome.deleteRequest = true; break;
        case kExportId:
            s.outcome.name.clear();
            // Cancelling the file dialog keeps this dialog open, because EndDialog is not reached.
            if (!Export(s, window)) return FALSE;
            break;
        // Save lands here: the name stays and deleteRequest is false.
        default: break;
    }
    // The background belongs to the main dialog.
    SaveContext.background = nullptr;
    EndDialog(window, 0);
    return TRUE;
}

INT_PTR CALLBACK SaveDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SaveDialogState& s = Save;
    if (s.host && SaveContext.window == window && s.host->DispatchMouse(window, message, wParam, lParam))
        return FALSE;
    switch (message) {
        case WM_INITDIALOG:
            if (!s.host || !Initialise(s, window)) {
                SaveContext.background = nullptr;
                EndDialog(window, 0);
                return FALSE;
            }
            return TRUE;
        case WM_PAINT: {
            if (!s.host) return FALSE;
            HDC dc = s.host->PaintBegin();
            s.host->PaintElements();
            DrawUnitText(SaveContext, dc, s.box.x + 30, s.box.y - 20, kPrompt, int(sizeof kPrompt - 1));
            s.host->PaintEnd();
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) SendMessageA(window, WM_JCOMMAND, kSaveId, 0);
            if (LOWORD(wParam) == IDCANCEL) SendMessageA(window, WM_JCOMMAND, kCancelId, 0);
            return FALSE;
        case WM_JCOMMAND: return Command(s, window, wParam);
        default: return FALSE;
    }
}

}  // namespace

SaveDialogOutcome RunSaveDialog(HINSTANCE instance, HWND owner, JContext& mainContext,
                                const std::string& startName, const char* subkey, int recordLength) {
    JHost* host = new (std::nothrow) JHost(&SaveContext, instance, nullptr);
    if (!host) return {};
    Save = SaveDialogState();
    Save.host = host;
    Save.mainContext = &mainContext;
    Save.startName = startName;
    // Only the pointer is kept, which suffices because the dialog is modal and the caller's string
    // outlives this call.
    Save.subkey = subkey;
    Save.recordLength = recordLength;
    const INT_PTR result = DialogBoxParamA(instance, "SAVE", owner, SaveDialogProc, 0);
    // Cleared here as well for a dialog that ended without passing through Command, so that
    // Teardown finds no borrowed background.
    SaveContext.background = nullptr;
    host->Teardown();
    delete host;
    // Both EndDialog calls pass 0; another result means that the dialog failed, which yields an
    // empty outcome.
    SaveDialogOutcome outcome = result == 0 ? Save.outcome : SaveDialogOutcome();
    Save = SaveDialogState();
    SaveContext.window = nullptr;
    return outcome;
}
