// torquel:torsion, the filter as a GEGL operation (GIMP 3 lists it under
// Filters > Artistic and applies it as a live filter; the `gegl` command
// runs it on files). A filter over the whole input: every output pixel
// depends on the whole picture, whose size sets the effect's scale, so the
// whole input is required, cached and rendered at once.
#include <gegl.h>
#include <gegl-plugin.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gegl-op/gimp_presets.h"
#include "gegl-op/op_properties.h"
#include "gegl-op/op_render.h"
#include "settings/script_presets.h"

namespace {

// The engine is handed the picture's size as two 16-bit values.
constexpr gint kMaxSide = 32767;

struct TorquelTorsion {
    GeglOperationFilter parent_instance;
    int values[kOpPropertyCount];
};

struct TorquelTorsionClass {
    GeglOperationFilterClass parent_class;
};

GType torquel_torsion_type = 0;
gpointer torquel_torsion_parent_class = nullptr;

TorquelTorsion* Self(gpointer object) { return reinterpret_cast<TorquelTorsion*>(object); }

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec*) {
    if (id < 1 || id > guint(kOpPropertyCount)) return;
    const OpProperty& p = OpPropertyAt(int(id) - 1);
    Self(object)->values[id - 1] = p.boolean ? (g_value_get_boolean(value) ? 1 : 0) : g_value_get_int(value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec*) {
    if (id < 1 || id > guint(kOpPropertyCount)) return;
    const OpProperty& p = OpPropertyAt(int(id) - 1);
    if (p.boolean)
        g_value_set_boolean(value, Self(object)->values[id - 1] != 0);
    else
        g_value_set_int(value, Self(object)->values[id - 1]);
}

GeglRectangle WholeInput(GeglOperation* operation) {
    const GeglRectangle* box = gegl_operation_source_get_bounding_box(operation, "input");
    return box ? *box : GeglRectangle{0, 0, 0, 0};
}

GeglRectangle RequiredForOutput(GeglOperation* operation, const gchar*, const GeglRectangle*) {
    return WholeInput(operation);
}

GeglRectangle InvalidatedByChange(GeglOperation* operation, const gchar*, const GeglRectangle*) {
    return WholeInput(operation);
}

GeglRectangle CachedRegion(GeglOperation* operation, const GeglRectangle*) { return WholeInput(operation); }

const Babl* Format(const char* encoding, bool alpha, const Babl* space) {
    std::string name = std::string(alpha ? "R'G'B'A " : "R'G'B' ") + encoding;
    return babl_format_with_space(name.c_str(), space);
}

// The format a deeper (or linear) picture is written back in: its own, when
// that holds straight R, G, B (and alpha) samples, else floats.
const Babl* DeepFormat(const Babl* source, bool alpha, const Babl* space) {
    static const char* const straight[] = {"RGB", "RGBA", "R'G'B'", "R'G'B'A", "R~G~B~", "R~G~B~A"};
    const char* model = babl_get_name(babl_format_get_model(source));
    for (const char* name : straight)
        if (std::strcmp(model, name) == 0) return source;
    return Format("float", alpha, space);
}

// 8-bit R'G'B'(A) in and out stays as the engine's bytes; any other format
// is handed to the engine as 8 bits in its own space and written back in
// its own format (see Process).
void Prepare(GeglOperation* operation) {
    const Babl* source = gegl_operation_get_source_format(operation, "input");
    const Babl* space = gegl_operation_get_source_space(operation, "input");
    const bool alpha = source ? babl_format_has_alpha(source) != 0 : true;
    const bool eightBit = source && std::strcmp(babl_format_get_encoding(source), alpha ? "R'G'B'A u8" : "R'G'B' u8") == 0;
    const Babl* format = eightBit || !source ? Format(eightBit ? "u8" : "float", alpha, space)
                                             : DeepFormat(source, alpha, space);
    gegl_operation_set_format(operation, "input", format);
    gegl_operation_set_format(operation, "output", format);
}

gboolean Process(GeglOperation* operation, GeglBuffer* input, GeglBuffer* output, const GeglRectangle*,
                 gint level) {
    const GeglRectangle whole = WholeInput(operation);
    if (whole.width <= 0 || whole.height <= 0) return TRUE;
    const Babl* format = gegl_operation_get_format(operation, "output");
    const bool alpha = babl_format_has_alpha(format) != 0;
    const int planes = alpha ? 4 : 3;
    const bool eightBit = babl_format_get_type(format, 0) == babl_type("u8");
    const Babl* bytes = Format("u8", alpha, format);

    // A reduced level's rectangle, as GEGL's filters scale it.
    GeglRectangle area = whole;
    if (level > 0) {
        area.x >>= level;
        area.y >>= level;
        area.width = std::max(1, area.width >> level);
        area.height = std::max(1, area.height >> level);
    }
    const double scale = 1.0 / double(1 << level);
    const size_t count = size_t(area.width) * size_t(area.height);
    std::vector<uint8_t> pixels(count * size_t(planes));
    gegl_buffer_get(input, &area, scale, bytes, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    const std::vector<uint8_t> source = pixels;

    int32_t values[kParameterCount];
    RenderValues(Self(operation)->values, values);
    int16_t status = 0;
    if (whole.width > kMaxSide || whole.height > kMaxSide) {
        g_warning("torquel:torsion renders pictures of at most %d pixels a side; this one is %d x %d", kMaxSide,
                  whole.width, whole.height);
        status = -1;
    } else if (level == 0) {
        status = RenderWholePicture(pixels, area.width, area.height, planes, values);
    } else {
        status = RenderReducedLevel(pixels, area.width, area.height, planes, whole.width, whole.height, values);
    }
    if (status != 0) {
        if (whole.width <= kMaxSide && whole.height <= kMaxSide)
            g_warning("torquel:torsion: the render stopped with code %d", status);
        // The picture is passed on as it came.
        pixels = source;
    }

    if (eightBit) {
        gegl_buffer_set(output, &area, level, bytes, pixels.data(), GEGL_AUTO_ROWSTRIDE);
        return TRUE;
    }
    // Each colour sample the render changed becomes r / 255; every sample it
    // left as its 8-bit input had it, alpha among them, keeps the picture's
    // own value, so nothing the effect leaves alone loses precision.
    const size_t pixelBytes = size_t(babl_format_get_bytes_per_pixel(format));
    const size_t sampleBytes = pixelBytes / size_t(babl_format_get_n_components(format));
    std::vector<uint8_t> kept(count * pixelBytes), changed(count * pixelBytes);
    gegl_buffer_get(input, &area, scale, format, kept.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    std::vector<float> colours(count * size_t(planes), 1.0f);
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = pixels[i] / 255.0f;
    babl_process(babl_fish(Format("float", alpha, format), format), colours.data(), changed.data(), long(count));
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c) {
            const size_t sample = i * size_t(planes) + c;
            if (pixels[sample] == source[sample]) continue;
            const size_t at = i * pixelBytes + c * sampleBytes;
            std::copy(&changed[at], &changed[at] + sampleBytes, &kept[at]);
        }
    gegl_buffer_set(output, &area, level, format, kept.data(), GEGL_AUTO_ROWSTRIDE);
    return TRUE;
}

void ClassInit(gpointer klass, gpointer) {
    torquel_torsion_parent_class = g_type_class_peek_parent(klass);
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    GeglOperationClass* operationClass = GEGL_OPERATION_CLASS(klass);
    GeglOperationFilterClass* filterClass = GEGL_OPERATION_FILTER_CLASS(klass);

    objectClass->set_property = SetProperty;
    objectClass->get_property = GetProperty;
    const GParamFlags flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_CONSTRUCT | GEGL_PARAM_PAD_INPUT);
    for (int i = 0; i < kOpPropertyCount; ++i) {
        const OpProperty& p = OpPropertyAt(i);
        GParamSpec* spec = nullptr;
        if (p.boolean) {
            spec = g_param_spec_boolean(p.name.c_str(), p.label.c_str(), p.description.c_str(),
                                        p.defaultValue != 0, flags);
        } else {
            spec = gegl_param_spec_int(p.name.c_str(), p.label.c_str(), p.description.c_str(), p.minimum,
                                       p.maximum, p.defaultValue, p.minimum, p.maximum, 1.0, flags);
            gegl_param_spec_int_set_steps(GEGL_PARAM_SPEC_INT(spec), 1, 10);
        }
        g_object_class_install_property(objectClass, guint(i + 1), spec);
    }

    operationClass->prepare = Prepare;
    operationClass->get_required_for_output = RequiredForOutput;
    operationClass->get_invalidated_by_change = InvalidatedByChange;
    operationClass->get_cached_region = CachedRegion;
    // One render of the whole picture, which spreads over the engine's own
    // threads; GEGL must not split it into bands.
    operationClass->threaded = FALSE;
    filterClass->process = Process;

    gegl_operation_class_set_keys(operationClass,
        "name", "torquel:torsion",
        "title", "Torquel",
        "categories", "artistic",
        "description", "Turns the picture into a torsion texture: twisted fibres, braids and spikelets whose "
                       "strokes follow the picture's lines and whose hue follows its colours.",
        "gimp:menu-path", "<Image>/Filters/Artistic",
        "gimp:menu-label", "Torquel...",
        nullptr);
}

void InstanceInit(GTypeInstance* instance, gpointer) {
    for (int i = 0; i < kOpPropertyCount; ++i) Self(instance)->values[i] = OpPropertyAt(i).defaultValue;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT const GeglModuleInfo* gegl_module_query(GTypeModule*) {
    static const GeglModuleInfo info = {GEGL_MODULE_ABI_VERSION};
    return &info;
}

G_MODULE_EXPORT gboolean gegl_module_register(GTypeModule* module) {
    const GTypeInfo info = {
        sizeof(TorquelTorsionClass), nullptr, nullptr, ClassInit, nullptr, nullptr,
        sizeof(TorquelTorsion),      0,       InstanceInit,      nullptr,
    };
    torquel_torsion_type =
        gegl_module_register_type(module, GEGL_TYPE_OPERATION_FILTER, "TorquelTorsion", &info, GTypeFlags(0));
    // GIMP reads the filter dialog's presets from its own folder only; it
    // loads its GEGL modules before it reads them. Other programs that load
    // GEGL's modules (the gegl command, GIMP's plug-ins) leave it alone.
    const char* program = g_get_prgname();
    if (program && g_str_has_prefix(program, "gimp") && !g_str_has_prefix(program, "gimp-script")) {
        std::string problem;
        const std::string settings = GimpSettingsPath();
        if (!settings.empty() && !SyncGimpPresets(settings, DefaultUserPresetsPath(), problem))
            g_warning("torquel:torsion presets: %s", problem.c_str());
    }
    return TRUE;
}

}  // extern "C"
