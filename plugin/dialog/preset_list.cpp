#include "plugin/dialog/preset_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32_settings_registry.h"
#include "plugin/dialog/dialog_commands.h"
#include "plugin/dialog/dialog_link.h"
#include "plugin/dialog/save_dialog.h"
#include "settings/builtin_presets.h"
#include "settings/preset_names.h"
#include "settings/preset_record.h"
#include "settings/settings_store_io.h"
#include "settings/user_presets.h"
#include "toolkit/jhost.h"
#include "toolkit/jpreview.h"

namespace {

constexpr int kEntryCapacity = 256;

HWND List(const PresetListState& list) { return GetDlgItem(list.dialog, list.listId); }

// The control whose id follows the list's own gets a click; a dialog without one is left alone.
void ClickFocusSink(const PresetListState& list) {
    if (HWND sink = GetDlgItem(list.dialog, list.listId + 1)) SendMessageA(sink, BM_CLICK, 0, 0);
}

void AddEntry(const PresetListState& list, const char* text) {
    SendMessageA(List(list), CB_ADDSTRING, 0, LPARAM(text));
}

// The enumeration hands the list state through as `context`; returning TRUE for skipped names too
// keeps it going to the last resource.
BOOL CALLBACK AddBuiltin(HMODULE, LPCSTR, LPSTR name, LONG_PTR context) {
    // Presets are named resources; a numbered one has no display name.
    if (IS_INTRESOURCE(name)) return TRUE;
    char text[kPresetNameCapacity] = {};
    // Copying one byte less than the zeroed buffer holds keeps the terminator when a long name is
    // cut.
    std::strncpy(text, name, sizeof text - 1);
    AddEntry(*reinterpret_cast<const PresetListState*>(context), PrettifyPresetName(text));
    return TRUE;
}

// The pane renders on the repaint, once its first render has been made.
void RequestPaneRender(PresetListState& list) {
    const DialogLink* dialog = DialogLinkOf(*list.store);
    JPreview* pane = dialog ? dialog->preview : nullptr;
    if (pane && pane->loaded) {
        pane->renderRequest = 1;
        PostMessageA(list.dialog, WM_PAINT, 0, 0);
    }
}

// A record now in the store reaches the preview.
void ShowLoadedRecord(PresetListState& list) {
    SettingsStore& store = *list.store;
    if (store.run) {
        UnpackRecord(*store.run);
        PushToControls(*store.run);
    }
    RequestPaneRender(list);
}

// CB_SETCURSEL sends no selection notification, so this does not load the entry again. The stored
// index is where ChooseSaveEntry returns to.
void SelectEntry(PresetListState& list, int32_t position) {
    SendMessageA(List(list), CB_SETCURSEL, WPARAM(position), 0);
    list.currentIndex = position;
}

void ShowError(const PresetListState& list, const char* text) {
    MessageBoxA(list.dialog, text, "Error", MB_OK | MB_ICONSTOP);
}

bool DeleteStoredValue(const char* subkey, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    const LONG status = RegDeleteValueA(key, name);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// "SAVE USER PRESET": the list goes back to the entry loaded before and the
// save dialog opens over the main dialog with that entry's name; what the
// user chose there is saved or deleted, and the list refilled.
void ChooseSaveEntry(PresetListState& list) {
    HWND box = List(list);
    SendMessageA(box, CB_SETCURSEL, WPARAM(list.currentIndex), 0);
    std::string loaded;
    const LRESULT length = SendMessageA(box, CB_GETLBTEXTLEN, WPARAM(list.currentIndex), 0);
    if (length != CB_ERR && length < kEntryCapacity) {
        char text[kEntryCapacity] = {};
        SendMessageA(box, CB_GETLBTEXT, WPARAM(list.currentIndex), LPARAM(text));
        loaded.assign(text, std::min<size_t>(std::strlen(text), kUserPresetNameLength + 1));
    }
    SettingsStore& store = *list.store;
    const DialogLink* dialog = DialogLinkOf(store);
    JContext* mainContext = dialog && dialog->host ? dialog->host->context : nullptr;
    static JContext noContext;
    const SaveDialogOutcome chosen = RunSaveDialog(list.instance, list.dialog, mainContext ? *mainContext : noContext,
                                                   loaded, store.subkey, store.recordLength);
    if (chosen.name.empty()) return;

    if (chosen.deleteRequest) {
        if (!DeleteStoredValue(store.subkey, chosen.name.c_str())) {
            ShowError(list, "Unable to locate User Preset");
            return;
        }
        FillPresetList(list, list.listId);
        SelectPreset(list, 0);
        return;
    }

    const UserPresetName name = StoredPresetName(chosen.name);
    Win32SettingsRegistry registry;
    switch (SaveUserPreset(store, registry, name)) {
        case SaveOutcome::EmptyName: ShowError(list, "A User Preset needs a name"); return;
        case SaveOutcome::WriteFailed: ShowError(list, "Unable to save User Preset"); return;
        case SaveOutcome::Saved: break;
    }
    FillPresetList(list, list.listId);
    const std::string entry = ListedPresetName(name);
    const LRESULT found = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry.c_str()));
    list.currentIndex = found == CB_ERR ? -1 : int32_t(found);
    SendMessageA(box, CB_SETCURSEL, WPARAM(list.currentIndex), 0);
}

}  // namespace

void FillPresetList(PresetListState& list, int32_t listId) {
    // Must be compared before the id is overwritten below; later fills with the same id leave
    // loading to the caller.
    const bool firstFill = listId != list.listId;
    list.listId = listId;
    HWND box = List(list);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);

    Win32SettingsRegistry registry;
    const SettingsStore& store = *list.store;
    ForEachStoredValue(registry, store.subkey, store.recordLength, kMaxListedRecords,
                       [&](const std::string& name, const uint8_t* data) {
                           char prefix = '?';
                           // The user flag is read only from a record that has validated.
                           if (RecordIsValid(data, store.productCode)) prefix = UserFlag(data) ? '#' : '>';
                           const std::string entry = std::string(1, prefix) + name;
                           AddEntry(list, entry.c_str());
                       });
    EnumResourceNamesA(list.instance, MAKEINTRESOURCEA(kBuiltinPresetResourceType), AddBuiltin,
                       LONG_PTR(&list));
    AddEntry(list, kSavePresetEntry);

    SendMessageA(box, CB_SETCURSEL, 0, 0);
    ClickFocusSink(list);

    if (firstFill) {
        const std::string lastUsed = std::string("#") + kLastUsedValueName;
        LRESULT found = SendMessageA(box, CB_FINDSTRINGEXACT, 0, LPARAM(lastUsed.c_str()));
        const int32_t position = found == CB_ERR ? 0 : int32_t(found);
        SendMessageA(box, CB_SETCURSEL, WPARAM(position), 0);
        SelectPreset(list, position);
    }
}

int32_t SelectPreset(PresetListState& list, int32_t position) {
    if (!list.store) return 0;
    SettingsStore& store = *list.store;
    Win32SettingsRegistry registry;
    Win32PresetMessages messages(intptr_t(list.dialog));

    char name[kRecordBufferSize] = {};
    uint8_t data[kRecordBufferSize] = {};
    if (RegistryValueOp(registry, store.subkey, position + 1, name, data, store.recordLength) == 0) {
        if (RecordIsValid(data, store.productCode)) {
            SelectStoredPreset(store, registry, messages, position);
            RequestPaneRender(list);
        } else {
            messages.ShowPresetError(kNotValidPresetText);
        }
        SelectEntry(list, position);
    } else {
        char text[kEntryCapacity] = {};
        HWND box = List(list);
        const LRESULT length = SendMessageA(box, CB_GETLBTEXTLEN, WPARAM(position), 0);
        if (length == CB_ERR || length >= kEntryCapacity) return 0;
        SendMessageA(box, CB_GETLBTEXT, WPARAM(position), LPARAM(text));
        const std::string resourceName = PresetResourceName(text);
        HRSRC resource = FindResourceA(list.instance, resourceName.c_str(),
                                       MAKEINTRESOURCEA(kBuiltinPresetResourceType));
        if (resource && SizeofResource(list.instance, resource) >= DWORD(kRecordLength)) {
            SendMessageA(box, CB_SETCURSEL, WPARAM(position), 0);
            HGLOBAL loaded = LoadResource(list.instance, resource);
            const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
            if (bytes && RecordIsValid(bytes, store.productCode)) {
                std::memcpy(store.record, bytes, kRecordLength);
                ShowLoadedRecord(list);
                SelectEntry(list, position);
            }
        } else {
            ChooseSaveEntry(list);
        }
    }
    ClickFocusSink(list);
    return 1;
}
