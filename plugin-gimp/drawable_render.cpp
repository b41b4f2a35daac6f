#include "plugin-gimp/drawable_render.h"

#include <gegl.h>

#include <algorithm>
#include <memory>
#include <new>

#include "engine/picture_render.h"
#include "host_interface/plugin_interface.h"
#include "plugin-gimp/stop_signals.h"

namespace {

// The engine is handed the picture's size as two 16-bit values.
constexpr gint kMaxSide = 32767;

// Taking the space from the drawable's own format keeps its primaries and tone curve, so reading
// and writing do not convert between colour profiles.
const Babl* EightBitFormat(gint32 drawable, bool alpha) {
    return babl_format_with_space(alpha ? "R'G'B'A u8" : "R'G'B' u8", gimp_drawable_get_format(drawable));
}

// Looks at the first component only, as the components of a drawable's format share one type.
bool EightBitDrawable(gint32 drawable) {
    return babl_format_get_type(gimp_drawable_get_format(drawable), 0) == babl_type("u8");
}

// Writes the rendered colours into the drawable's shadow buffer. An 8-bit
// drawable takes the bytes as they are (alpha as the engine kept it). A
// deeper one is written in its own format: each colour byte r the render
// changed becomes r / 255, and every sample it left as its 8-bit input
// (`source`) had it, alpha among them, keeps the layer's own value, so
// nothing the effect leaves alone loses precision.
void WriteShadow(gint32 drawable, const DrawableArea& area, int planes, const std::vector<uint8_t>& source,
                 const std::vector<uint8_t>& rendered) {
    GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
    const GeglRectangle rect = {area.x, area.y, area.width, area.height};
    if (EightBitDrawable(drawable)) {
        gegl_buffer_set(shadow, &rect, 0, EightBitFormat(drawable, planes == 4), rendered.data(),
                        GEGL_AUTO_ROWSTRIDE);
    } else {
        const Babl* own = gimp_drawable_get_format(drawable);
        const Babl* floats = babl_format_with_space(planes == 4 ? "R'G'B'A float" : "R'G'B' float", own);
        const size_t count = size_t(area.width) * size_t(area.height);
        const size_t pixelBytes = size_t(babl_format_get_bytes_per_pixel(own));
        const size_t sampleBytes = pixelBytes / size_t(babl_format_get_n_components(own));
        std::vector<uint8_t> kept(count * pixelBytes), changed(count * pixelBytes);
        GeglBuffer* layer = gimp_drawable_get_buffer(drawable);
        gegl_buffer_get(layer, &rect, 1.0, own, kept.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
        g_object_unref(layer);
        std::vector<float> colours(count * size_t(planes), 1.0f);
        for (size_t i = 0; i < count * size_t(planes); ++i) colours[i] = rendered[i] / 255.0f;
        babl_process(babl_fish(floats, own), colours.data(), changed.data(), long(count));
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) {
                const size_t sample = i * size_t(planes) + size_t(c);
                if (rendered[sample] == source[sample]) continue;
                const size_t at = i * pixelBytes + size_t(c) * sampleBytes;
                std::copy(&changed[at], &changed[at] + sampleBytes, &kept[at]);
            }
        gegl_buffer_set(shadow, &rect, 0, own, kept.data(), GEGL_AUTO_ROWSTRIDE);
    }
    gegl_buffer_flush(shadow);
    g_object_unref(shadow);
}

// GIMP blends a merged shadow through the selection; the engine has already
// blended through it, so the selection is a plain rectangle around the area
// while the shadow is merged and is restored after, all in one undo step.
// False when GIMP refused the merge.
bool MergeShadow(gint32 image, gint32 drawable, const DrawableArea& area) {
    if (!area.masked) return gimp_drawable_merge_shadow(drawable, TRUE);
    gint offsetX = 0, offsetY = 0;
    gimp_drawable_offsets(drawable, &offsetX, &offsetY);
    gimp_image_undo_group_start(image);
    const gint32 saved = gimp_selection_save(image);
    gimp_context_push();
    gimp_context_set_feather(FALSE);
    gimp_context_set_antialias(FALSE);
    gimp_image_select_rectangle(image, GIMP_CHANNEL_OP_REPLACE, area.x + offsetX, area.y + offsetY,
                                area.width, area.height);
    const bool merged = gimp_drawable_merge_shadow(drawable, TRUE);
    gimp_image_select_item(image, GIMP_CHANNEL_OP_REPLACE, saved);
    gimp_context_pop();
    gimp_image_remove_channel(image, saved);
    gimp_image_undo_group_end(image);
    return merged;
}

bool ContentLocked(gint32 item) {
    for (; item > 0; item = gimp_item_get_parent(item)) {
        if (gimp_item_get_lock_content(item)) return true;
    }
    return false;
}

}  // namespace

// Without a selection the intersection is the whole drawable and masked stays false. With one, it
// is the selection's bounding box clipped to the drawable.
bool FindRenderArea(gint32 image, gint32 drawable, DrawableArea& area) {
    area = DrawableArea{};
    if (!gimp_drawable_mask_intersect(drawable, &area.x, &area.y, &area.width, &area.height)) return false;
    area.masked = !gimp_selection_is_empty(image);
    return area.width > 0 && area.height > 0;
}

// An area of 200 x 100 with alpha gives 80,000 pixel bytes and, when masked, 20,000 mask bytes.
// Without a selection the mask is left empty.
void ReadAreaPixels(gint32 image, gint32 drawable, const DrawableArea& area, AreaPixels& out) {
    out.planes = gimp_drawable_has_alpha(drawable) ? 4 : 3;
    const GeglRectangle rect = {area.x, area.y, area.width, area.height};
    const size_t count = size_t(area.width) * size_t(area.height);
    out.pixels.assign(count * size_t(out.planes), 0);
    GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
    gegl_buffer_get(buffer, &rect, 1.0, EightBitFormat(drawable, out.planes == 4), out.pixels.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);

    out.mask.clear();
    if (!area.masked) return;
    gint offsetX = 0, offsetY = 0;
    gimp_drawable_offsets(drawable, &offsetX, &offsetY);
    // The selection is a channel the size of the image, hence the shift by the drawable's offsets.
    const GeglRectangle inImage = {area.x + offsetX, area.y + offsetY, area.width, area.height};
    out.mask.assign(count, 0);
    GeglBuffer* selection = gimp_drawable_get_buffer(gimp_image_get_selection(image));
    gegl_buffer_get(selection, &inImage, 1.0, babl_format("Y u8"), out.mask.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    g_object_unref(selection);
}

std::string RenderRefusal(gint32 image, gint32 drawable, DrawableArea& area) {
    if (!gimp_item_is_valid(drawable) || !gimp_item_is_drawable(drawable) || gimp_item_get_image(drawable) != image)
        return "Torquel was given no drawable of this image";
    if (gimp_item_is_group(drawable)) return "Torquel cannot render a layer group; choose one of its layers";
    if (ContentLocked(drawable)) return "the layer's pixels are locked; unlock them to render with Torquel";
    if (!gimp_drawable_is_rgb(drawable)) return "Torquel renders RGB layers only";
    if (!FindRenderArea(image, drawable, area)) return "the selection does not touch the layer: nothing to render";
    if (area.width > kMaxSide || area.height > kMaxSide) {
        return "Torquel renders pictures of at most " + std::to_string(kMaxSide) + " pixels a side; this one is " +
               std::to_string(area.width) + " x " + std::to_string(area.height);
    }
    return std::string();
}

bool RenderDrawable(gint32 image, gint32 drawable, const int32_t values[kParameterCount],
                    std::string& error) {
    DrawableArea area;
    error = RenderRefusal(image, drawable, area);
    if (!error.empty()) return false;

    AreaPixels source;
    ReadAreaPixels(image, drawable, area, source);
    // Hosts hand the filter an output buffer that already holds the image.
    std::vector<uint8_t> rendered = source.pixels;

    const PicturePixels picture = PackedPicture(area.width, area.height, source.planes, source.pixels.data(),
                                                rendered.data(), area.masked ? source.mask.data() : nullptr);

    gimp_progress_init("Torquel");
    const PictureProgress progress = [](int32_t done, int32_t total) {
        if (total > 0) gimp_progress_update(double(done) / double(total));
    };
    std::unique_ptr<PictureRenderContext> engine(new (std::nothrow) PictureRenderContext);
    int16_t status = memFullErr;
    if (engine) {
        const StoppableRender stoppable;
        status = RenderPicturePixels(*engine, picture, values, PictureRenderPath::Final, progress,
                                     [] { return StopSignalled(); });
    }
    engine.reset();
    if (status != noErr) {
        gimp_progress_end();
        error = status == memFullErr        ? "not enough memory for Torquel's render"
                : status == userCanceledErr ? "Torquel's render was stopped; the image is untouched"
                                            : "the render stopped with code " + std::to_string(status);
        return false;
    }
    gimp_progress_update(1.0);

    const UninterruptedWriteBack writeBack;
    WriteShadow(drawable, area, source.planes, source.pixels, rendered);
    const bool merged = MergeShadow(image, drawable, area);
    gimp_progress_end();
    if (!merged) {
        error = "GIMP did not take Torquel's render into the layer";
        return false;
    }
    gimp_drawable_update(drawable, area.x, area.y, area.width, area.height);
    return true;
}
