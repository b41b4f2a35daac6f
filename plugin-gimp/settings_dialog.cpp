#include "plugin-gimp/settings_dialog.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/picture_render.h"
#include "engine/reduced_picture.h"
#include "host_interface/plugin_interface.h"
#include "plugin-gimp/drawable_render.h"
#include "plugin-gimp/procedure_settings.h"
#include "settings/builtin_presets.h"
#include "settings/preset_names.h"
#include "settings/script_presets.h"
#include "settings/settings_record.h"
#include "settings/user_presets.h"

namespace {

// GTK's own response ids are negative, so a positive one cannot collide with OK, Cancel or a
// closed window.
constexpr gint kResponseReset = 1;

// A control's label with its keyboard mnemonic: a slider's ends in a colon,
// and Mode's toggle says what it does when on.
std::string ControlLabel(const ParameterInfo& p) {
    const std::string label = MnemonicLabel(p, '_');
    if (p.control == ControlKind::Slider) return label + ":";
    return p.index == Mode ? label + " (inverted)" : label;
}

// One row of the preset list. It has the same index in Dialog::presets as in the combo box, so the
// active row number finds its values. The name stays empty for a built-in preset.
struct ListedPreset {
    std::string text;
    int32_t values[kParameterCount];
    bool user = false;
    std::string name;  // the stored name of a user preset
};

struct Dialog {
    int32_t values[kParameterCount] = {};
    GtkWidget* window = nullptr;
    GtkWidget* preview = nullptr;
    GtkWidget* presetList = nullptr;
    GtkWidget* nameEntry = nullptr;
    GtkObject* sliders[kParameterCount] = {};
    GtkWidget* toggles[kParameterCount] = {};
    std::vector<ListedPreset> presets;
    // The engine's context for the preview's renders, which reuse each
    // other's analysis of the picture.
    std::unique_ptr<PictureRenderContext> engine = std::make_unique<PictureRenderContext>();
    // Set while the dialog itself moves the controls.
    bool settingControls = false;

    // The reduced picture and mask the preview renders, and its output.
    int planes = 3;
    // Both sides stay 0, and source stays empty, when there is no area to render.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> source;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> shown;
    bool masked = false;

    // The id of the queued idle call, 0 when none is queued.
    guint idleRender = 0;
    // True for the whole of RenderPreview, including the GTK events handled inside it. A change
    // arriving then sets changedWhileRendering instead of queueing a second render, and closing
    // ends the loop for good.
    bool rendering = false;
    bool changedWhileRendering = false;
    bool closing = false;
};

void LoadPreviewPicture(Dialog& d, gint32 image, gint32 drawable) {
    DrawableArea area;
    if (!FindRenderArea(image, drawable, area)) return;
    AreaPixels pixels;
    ReadAreaPixels(image, drawable, area, pixels);
    d.planes = pixels.planes;
    d.masked = area.masked;
    PreviewSize(area.width, area.height, d.width, d.height);
    ResamplePicture(pixels.pixels.data(), area.width, area.height, pixels.planes, d.width, d.height, d.source);
    if (area.masked) ResamplePicture(pixels.mask.data(), area.width, area.height, 1, d.width, d.height, d.mask);
    d.shown = d.source;
}

// Between bands of rows: lets GTK handle its events, and stops the render
// when the settings changed meanwhile or the dialog is closing.
bool PreviewInterrupted(Dialog& d) {
    while (gtk_events_pending()) gtk_main_iteration();
    // Either flag stops the current pass. RenderPreview then tells them apart: a change starts
    // another pass, closing does not.
    return d.changedWhileRendering || d.closing;
}

void RenderPreview(Dialog& d) {
    if (d.source.empty()) return;
    d.rendering = true;
    do {
        d.changedWhileRendering = false;
        std::vector<uint8_t> out = d.source;
        const PicturePixels picture = PackedPicture(d.width, d.height, d.planes, d.source.data(), out.data(),
                                                    d.masked ? d.mask.data() : nullptr);
        int32_t values[kParameterCount];
        std::memcpy(values, d.values, sizeof values);
        const int16_t status = RenderPicturePixels(*d.engine, picture, values, PictureRenderPath::Preview, nullptr,
                                                   [&d]() { return PreviewInterrupted(d); });
        if (status == noErr) {
            d.shown.swap(out);
            gimp_preview_area_draw(GIMP_PREVIEW_AREA(d.preview), 0, 0, d.width, d.height,
                                   d.planes == 4 ? GIMP_RGBA_IMAGE : GIMP_RGB_IMAGE, d.shown.data(),
                                   d.width * d.planes);
        }
    } while (d.changedWhileRendering && !d.closing);
    d.rendering = false;
}

gboolean RenderWhenIdle(gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    // Returning FALSE removes the idle source, so its id must be forgotten. A stale id would keep
    // SettingsChanged from queueing again and make RunSettingsDialog remove a source that is gone.
    d.idleRender = 0;
    RenderPreview(d);
    return FALSE;
}

// The one way to ask for a new preview. Dragging a slider causes many changes, which share a
// single queued idle call.
void SettingsChanged(Dialog& d) {
    if (d.rendering) {
        d.changedWhileRendering = true;
        return;
    }
    if (!d.idleRender) d.idleRender = g_idle_add(RenderWhenIdle, &d);
}

// Moving the controls fires their handlers. With settingControls set they still store the value
// but ask for no render, so ten changed controls lead to one request at the end.
void ShowValues(Dialog& d) {
    d.settingControls = true;
    for (int i = 0; i < kParameterCount; ++i) {
        if (d.sliders[i]) gtk_adjustment_set_value(GTK_ADJUSTMENT(d.sliders[i]), d.values[i]);
        if (d.toggles[i]) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.toggles[i]), d.values[i] != 0);
    }
    d.settingControls = false;
    SettingsChanged(d);
}

// Signal data that lets one handler serve many controls: it names the parameter the control stands
// for.
struct ControlBinding {
    Dialog* dialog;
    int index;
};

void SliderMoved(GtkAdjustment* adjustment, gpointer data) {
    const ControlBinding& b = *static_cast<ControlBinding*>(data);
    // The half added before truncation rounds to the nearest step: 49.6 becomes 50 and 49.4
    // becomes 49.
    b.dialog->values[b.index] = int32_t(gtk_adjustment_get_value(adjustment) + 0.5);
    if (!b.dialog->settingControls) SettingsChanged(*b.dialog);
}

void ToggleFlipped(GtkToggleButton* toggle, gpointer data) {
    const ControlBinding& b = *static_cast<ControlBinding*>(data);
    // A checked box is stored as 2, the only nonzero value Mode accepts, and never as 1.
    b.dialog->values[b.index] = gtk_toggle_button_get_active(toggle) ? 2 : 0;
    if (!b.dialog->settingControls) SettingsChanged(*b.dialog);
}

// Built-in presets, then the user presets file's; a file that cannot be
// read is reported once and lists nothing.
void FillPresetList(Dialog& d, const std::string& select) {
    d.presets.clear();
    for (int i = 0; i < kBuiltinPresetCount; ++i) {
        ListedPreset p;
        char name[kPresetNameCapacity] = {};
        // At most all but the last byte is copied into the zeroed buffer, so a longer name is cut
        // and still ends in a zero.
        std::strncpy(name, kBuiltinPresets[i].resourceName, sizeof name - 1);
        p.text = PrettifyPresetName(name);
        std::memcpy(p.values, kBuiltinPresets[i].values, sizeof p.values);
        d.presets.push_back(p);
    }
    const std::string path = DefaultUserPresetsPath();
    std::vector<ScriptPreset> stored;
    std::string error;
    // A missing file is the normal state before the first save and gives no message.
    if (!path.empty() && g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && !ReadScriptPresets(path, stored, error))
        g_message("Torquel: the user presets cannot be read: %s", error.c_str());
    for (const ScriptPreset& s : stored) {
        // A damaged preset is left out by itself; the others in the file are still listed.
        if (!s.valid) continue;
        ListedPreset p;
        p.text = ListedPresetName({s.name, s.userFlag});
        p.name = s.name;
        p.user = true;
        std::memcpy(p.values, s.values, sizeof p.values);
        d.presets.push_back(p);
    }
    GtkListStore* store = GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(d.presetList)));
    // The rows are rebuilt in step with d.presets. A "changed" signal caused by the clearing finds
    // no active row, and PresetChosen ignores it.
    gtk_list_store_clear(store);
    int active = -1;
    for (size_t i = 0; i < d.presets.size(); ++i) {
        gtk_combo_box_append_text(GTK_COMBO_BOX(d.presetList), d.presets[i].text.c_str());
        // The case of ASCII letters does not matter here. Only user presets are compared, so a
        // built-in preset with the same name is not picked.
        if (d.presets[i].user && g_ascii_strcasecmp(d.presets[i].name.c_str(), select.c_str()) == 0) active = int(i);
    }
    d.settingControls = true;
    // With active still -1 no row is selected. The flag stops PresetChosen from loading the preset
    // over the current settings.
    gtk_combo_box_set_active(GTK_COMBO_BOX(d.presetList), active);
    d.settingControls = false;
}

void PresetChosen(GtkComboBox* list, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    const int chosen = gtk_combo_box_get_active(list);
    // Leaves the settings alone when the list is being refilled or has no active row.
    if (d.settingControls || chosen < 0 || chosen >= int(d.presets.size())) return;
    const ListedPreset& p = d.presets[size_t(chosen)];
    // A preset leaves Preview as the user set it.
    const int32_t preview = d.values[Preview];
    std::memcpy(d.values, p.values, sizeof d.values);
    d.values[Preview] = preview;
    // The entry takes the user preset's name, so that Save and Delete act on it. A built-in preset
    // leaves the entry as it was.
    if (p.user) gtk_entry_set_text(GTK_ENTRY(d.nameEntry), p.name.c_str());
    ShowValues(d);
}

// Saves the current values under the typed name. On failure the list, the entry and the settings
// stay as they are.
void SavePreset(GtkButton*, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    const std::string typed = gtk_entry_get_text(GTK_ENTRY(d.nameEntry));
    std::string error;
    if (!SaveScriptPreset(DefaultUserPresetsPath(), typed, d.values, error)) {
        g_message("Torquel: the preset is not saved: %s", error.c_str());
        return;
    }
    // The typed text may differ from the stored name, for instance by its final mark, so the
    // stored form is used to find the new row.
    FillPresetList(d, StoredPresetName(typed).name);
}

// Works on the name in the entry, not on the selected row, and leaves the dialog's settings
// unchanged.
void DeletePreset(GtkButton*, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    const std::string name = StoredPresetName(gtk_entry_get_text(GTK_ENTRY(d.nameEntry))).name;
    std::string error;
    if (!DeleteScriptPreset(DefaultUserPresetsPath(), name, error)) {
        g_message("Torquel: the preset is not deleted: %s", error.c_str());
        return;
    }
    gtk_entry_set_text(GTK_ENTRY(d.nameEntry), "");
    FillPresetList(d, std::string());
}

// Reset changes the values and keeps the dialog open. Every other response sets closing, so that a
// render in progress stops when it next checks.
void Responded(GtkDialog*, gint response, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    if (response == kResponseReset) {
        // "Reset All Settings": the sliders' reset values; the toggles stay.
        for (const ParameterInfo& p : kParameters) {
            // A negative reset value marks a parameter that Reset leaves alone.
            if (p.resetValue >= 0) d.values[p.index] = p.resetValue;
        }
        ShowValues(d);
        return;
    }
    d.closing = true;
}

GtkWidget* Build(Dialog& d, std::vector<ControlBinding>& bindings) {
    // No help button: GIMP's manual has no page for a third-party filter;
    // the procedure's description is in its procedure browser.
    GtkWidget* dialog = gimp_dialog_new("Torquel", kProcedureName, nullptr, GtkDialogFlags(0), nullptr,
                                        nullptr, "_Reset", kResponseReset,
                                        GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OK, GTK_RESPONSE_OK,
                                        nullptr);
    gtk_dialog_set_alternative_button_order(GTK_DIALOG(dialog), kResponseReset, GTK_RESPONSE_OK,
                                            GTK_RESPONSE_CANCEL, -1);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gimp_window_set_transient(GTK_WINDOW(dialog));

    GtkWidget* columns = gtk_hbox_new(FALSE, 12);
    gtk_container_set_border_width(GTK_CONTAINER(columns), 12);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), columns, TRUE, TRUE, 0);

    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GtkWidget* align = gtk_alignment_new(0.5, 0.0, 0.0, 0.0);
    gtk_box_pack_start(GTK_BOX(columns), align, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(align), frame);
    d.preview = gimp_preview_area_new();
    gtk_widget_set_size_request(d.preview, std::max(d.width, 1), std::max(d.height, 1));
    gtk_container_add(GTK_CONTAINER(frame), d.preview);

    GtkWidget* controls = gtk_vbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(columns), controls, TRUE, TRUE, 0);

    GtkWidget* table = gtk_table_new(kParameterCount + 3, 3, FALSE);
    gtk_table_set_col_spacings(GTK_TABLE(table), 6);
    gtk_table_set_row_spacings(GTK_TABLE(table), 4);
    gtk_box_pack_start(GTK_BOX(controls), table, FALSE, FALSE, 0);

    d.presetList = gtk_combo_box_new_text();
    gimp_table_attach_aligned(GTK_TABLE(table), 0, 0, "_Preset:", 0.0, 0.5, d.presetList, 2, FALSE);
    g_signal_connect(d.presetList, "changed", G_CALLBACK(PresetChosen), &d);

    bindings.reserve(kParameterCount);
    int row = 1;
    for (const ParameterInfo& p : kParameters) {
        bindings.push_back({&d, p.index});
        if (p.control == ControlKind::Toggle) {
            GtkWidget* toggle = gtk_check_button_new_with_mnemonic(ControlLabel(p).c_str());
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), d.values[p.index] != 0);
            gtk_widget_set_tooltip_text(toggle, p.hint);
            gtk_table_attach(GTK_TABLE(table), toggle, 0, 3, row, row + 1, GTK_FILL, GTK_FILL, 0, 0);
            g_signal_connect(toggle, "toggled", G_CALLBACK(ToggleFlipped), &bindings.back());
            d.toggles[p.index] = toggle;
        } else {
            GtkObject* slider = gimp_scale_entry_new(GTK_TABLE(table), 0, row, ControlLabel(p).c_str(), 200, 4,
                                                     d.values[p.index], p.minimum, p.maximum, 1, 10, 0, TRUE, 0,
                                                     0, p.hint, nullptr);
            g_signal_connect(slider, "value-changed", G_CALLBACK(SliderMoved), &bindings.back());
            d.sliders[p.index] = slider;
        }
        ++row;
    }

    GtkWidget* saveRow = gtk_hbox_new(FALSE, 6);
    d.nameEntry = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(d.nameEntry), kUserPresetNameLength + 1);
    gtk_widget_set_tooltip_text(d.nameEntry,
                                "The name to save the settings under; a final ` marks the preset with #");
    gtk_box_pack_start(GTK_BOX(saveRow), d.nameEntry, TRUE, TRUE, 0);
    GtkWidget* save = gtk_button_new_with_mnemonic("_Save");
    GtkWidget* remove = gtk_button_new_with_mnemonic("D_elete");
    gtk_box_pack_start(GTK_BOX(saveRow), save, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(saveRow), remove, FALSE, FALSE, 0);
    GtkWidget* nameLabel =
        gimp_table_attach_aligned(GTK_TABLE(table), 0, row, "User preset _name:", 0.0, 0.5, saveRow, 2, FALSE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(nameLabel), d.nameEntry);
    g_signal_connect(save, "clicked", G_CALLBACK(SavePreset), &d);
    g_signal_connect(remove, "clicked", G_CALLBACK(DeletePreset), &d);

    g_signal_connect(dialog, "response", G_CALLBACK(Responded), &d);
    return dialog;
}

}  // namespace

bool RunSettingsDialog(gint32 image, gint32 drawable, int32_t values[kParameterCount]) {
    gimp_ui_init(kProcedureName, FALSE);
    Dialog d;
    std::memcpy(d.values, values, sizeof d.values);
    LoadPreviewPicture(d, image, drawable);
    ResetPreviewEngine(*d.engine);

    std::vector<ControlBinding> bindings;
    d.window = Build(d, bindings);
    FillPresetList(d, std::string());
    gtk_widget_show_all(d.window);
    SettingsChanged(d);

    gint response;
    do {
        response = gimp_dialog_run(GIMP_DIALOG(d.window));
        if (response == kResponseReset) d.closing = false;
    } while (response == kResponseReset);
    d.closing = true;
    if (d.idleRender) g_source_remove(d.idleRender);
    gtk_widget_destroy(d.window);
    ReleasePictureRenderBuffers(*d.engine);

    if (response != GTK_RESPONSE_OK) return false;
    std::memcpy(values, d.values, sizeof d.values);
    return true;
}
