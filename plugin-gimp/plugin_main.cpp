// plug-in-torquel: the Torquel filter for GIMP 2.10, under Filters >
// Artistic. Its procedure takes run-mode, image and drawable, then the nine
// effect settings in the dialog's order as INT32, with the values
// `torquel render --set` takes:
//
//   (plug-in-torquel RUN-NONINTERACTIVE image drawable
//                    10 50 60 60 50 50 50 0 50)   ; Sharpness .. Mix
//
// Interactively it shows the settings dialog first; "Repeat" runs with the
// last values, "Re-show" opens the dialog on them.
#include <libgimp/gimp.h>

#include <cstring>
#include <string>

#include "plugin-gimp/drawable_render.h"
#include "plugin-gimp/procedure_settings.h"
#include "plugin-gimp/settings_dialog.h"
#include "plugin-gimp/stop_signals.h"

namespace {

// Describes the procedure to GIMP. The argument order set here is the one Run relies on: three
// fixed arguments, then the settings from index 3 on.
void Query() {
    // The argument definitions hold bare pointers into these strings, so the strings must outlive
    // them and not change once c_str() has been taken.
    static std::string names[kProcedureSettingCount];
    static std::string descriptions[kProcedureSettingCount];
    GimpParamDef arguments[3 + kProcedureSettingCount] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
         const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable (RGB or RGBA)")},
    };
    for (int a = 0; a < kProcedureSettingCount; ++a) {
        names[a] = ProcedureArgumentName(a);
        descriptions[a] = ProcedureArgumentDescription(a);
        arguments[3 + a] = {GIMP_PDB_INT32, const_cast<gchar*>(names[a].c_str()),
                            const_cast<gchar*>(descriptions[a].c_str())};
    }
    // "RGB*" offers the filter for RGB images with or without alpha, and the underscore marks the
    // menu item's shortcut letter.
    gimp_install_procedure(kProcedureName, "Turns the picture into a torsion texture",
                           "Twisted fibres, braids and spikelets whose strokes follow the picture's own lines "
                           "and whose hue follows its colours. With a selection, its bounding box is the "
                           "picture rendered, blended back through the selection.",
                           "Velmora", "Velmora", "2025", "_Torquel...", "RGB*", GIMP_PLUGIN,
                           G_N_ELEMENTS(arguments), 0, arguments, nullptr);
    gimp_plugin_menu_register(kProcedureName, "<Image>/Filters/Artistic");
}

void Run(const gchar*, gint argumentCount, const GimpParam* arguments, gint* returnCount,
         GimpParam** returned) {
    static GimpParam result[2];
    *returnCount = 1;
    *returned = result;
    result[0].type = GIMP_PDB_STATUS;
    result[0].data.d_status = GIMP_PDB_SUCCESS;

    auto fail = [&](GimpPDBStatusType status, const std::string& message) {
        static std::string text;
        text = message;
        result[0].data.d_status = status;
        if (!message.empty()) {
            *returnCount = 2;
            result[1].type = GIMP_PDB_STRING;
            result[1].data.d_string = const_cast<gchar*>(text.c_str());
        }
    };

    InstallStopSignals();
    if (argumentCount < 3) return fail(GIMP_PDB_CALLING_ERROR, "plug-in-torquel: too few arguments");
    gegl_init(nullptr, nullptr);
    const GimpRunMode mode = GimpRunMode(arguments[0].data.d_int32);
    const gint32 drawable = arguments[2].data.d_drawable;
    // The selection that counts is that of the drawable's own image, which
    // a script may name wrongly.
    const gint32 image = gimp_item_get_image(drawable);

    int32_t values[kParameterCount];
    const gint size = gimp_get_data_size(kProcedureName);
    if (size == gint(sizeof(LastValues))) {
        LastValues last;
        gimp_get_data(kProcedureName, &last);
        ReadLastValues(&last, sizeof last, values);
    } else {
        ReadLastValues(nullptr, 0, values);
    }

    // What cannot take a render is refused before the dialog and the render.
    {
        DrawableArea area;
        const std::string refusal = RenderRefusal(image, drawable, area);
        if (!refusal.empty()) {
            if (mode == GIMP_RUN_INTERACTIVE) g_message("%s", refusal.c_str());
            return fail(GIMP_PDB_EXECUTION_ERROR, refusal);
        }
    }

    switch (mode) {
    case GIMP_RUN_NONINTERACTIVE: {
        if (argumentCount != 3 + kProcedureSettingCount)
            return fail(GIMP_PDB_CALLING_ERROR, "plug-in-torquel takes run-mode, image, drawable and " +
                                                    std::to_string(kProcedureSettingCount) + " settings");
        int32_t settings[kProcedureSettingCount];
        for (int a = 0; a < kProcedureSettingCount; ++a) settings[a] = arguments[3 + a].data.d_int32;
        std::string error;
        if (!SettingsFromArguments(settings, values, error)) return fail(GIMP_PDB_CALLING_ERROR, error);
        break;
    }
    case GIMP_RUN_INTERACTIVE:
        if (!RunSettingsDialog(image, drawable, values)) return fail(GIMP_PDB_CANCEL, "");
        break;
    case GIMP_RUN_WITH_LAST_VALS:
        break;
    default:
        return fail(GIMP_PDB_CALLING_ERROR, "plug-in-torquel: unknown run mode");
    }

    std::string error;
    if (!RenderDrawable(image, drawable, values, error)) {
        // Stopped by a signal: whoever sent it wants no message box, but a
        // script must see that nothing changed (script-fu takes a cancel
        // for success).
        if (mode == GIMP_RUN_INTERACTIVE && !StopSignalled()) g_message("%s", error.c_str());
        return fail(GIMP_PDB_EXECUTION_ERROR, error);
    }
    if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    const LastValues last = MakeLastValues(values);
    gimp_set_data(kProcedureName, &last, sizeof last);
}

// The two null entries are the optional init and quit callbacks.
const GimpPlugInInfo PlugInInfo = {nullptr, nullptr, Query, Run};

}  // namespace

int main(int argc, char* argv[]) { return gimp_main(&PlugInInfo, argc, argv); }
