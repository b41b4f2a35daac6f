#include "cli/image_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vips/vips8>

#include "cli/stop_signals.h"
#include "settings/atomic_file.h"
#include "settings/input_file.h"

using vips::VError;
using vips::VImage;
using vips::VOption;
using vips::VSource;
using vips::VTarget;

// The fields a picture carried, on a 1 x 1 image of their own: holding the
// loaded image itself would keep its decoded pixels alive.
struct PictureMetadata {
    VImage fields;
};

namespace {

bool StartVips(std::string& error) {
    static bool started = false;
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("torquel") != 0) return;
        // Every picture is used once: cached operations would only hold
        // memory across a batch.
        vips_cache_set_max(0);
        // One worker per pipeline: the decoders and encoders are sequential
        // anyway, the engine has the cores, and with several workers a
        // decoder's failure in one of them can go unreported.
        vips_concurrency_set(1);
        // Decoder warnings (a damaged file that still decodes) are not ours
        // to print; failures come back as errors.
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
                          nullptr);
        started = true;
    });
    if (!started) error = "the image library could not be started";
    return started;
}

// libvips reports a chain of lines, each prefixed with the reporting
// operation's name; the first one says what went wrong.
std::string OneLine(const char* message) {
    std::string text = message ? message : "";
    vips_error_clear();
    const size_t end = text.find('\n');
    if (end != std::string::npos) text.erase(end);
    const size_t colon = text.find(": ");
    if ((text.compare(0, 4, "Vips") == 0 || text.compare(0, 4, "vips") == 0) && colon != std::string::npos &&
        text.find(' ') > colon) {
        text.erase(0, colon + 2);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    return text.empty() ? "the file is damaged" : text;
}

// A write the system refused: libvips adds the system's reason on a line
// of its own ("unix error: No space left on device", "system error: ..." in
// later versions), which says more than its first line ("write error").
std::string WriteFailure(const char* message) {
    const std::string text = message ? message : "";
    for (const std::string& system : {std::string("\nunix error: "), std::string("\nsystem error: ")}) {
        const size_t at = text.find(system);
        if (at == std::string::npos) continue;
        vips_error_clear();
        const size_t start = at + system.size();
        return text.substr(start, text.find('\n', start) - start);
    }
    return OneLine(message);
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// True when an ICC profile describes an RGB space and calls itself sRGB.
// Such pictures are taken as they are: sending them through a colour
// transform to the same space would only add rounding.
bool IsSrgbProfile(const uint8_t* icc, size_t size) {
    if (size < 132 || std::memcmp(icc + 16, "RGB ", 4) != 0) return false;
    const uint32_t tagCount = BigEndian32(icc + 128);
    for (uint32_t i = 0; i < tagCount && 132 + (i + 1) * 12 <= size; ++i) {
        const uint8_t* entry = icc + 132 + i * 12;
        if (std::memcmp(entry, "desc", 4) != 0) continue;
        const uint32_t offset = BigEndian32(entry + 4), length = BigEndian32(entry + 8);
        if (offset > size || length > size - offset || length < 12) return false;
        // ASCII in version 2 profiles, UTF-16 in version 4 ones: the
        // letters are looked for in the low bytes either way.
        std::string text;
        for (uint32_t k = 8; k < length; ++k) {
            const char c = char(icc[offset + k]);
            if (c != 0) text += c;
        }
        return text.find("sRGB") != std::string::npos;
    }
    return false;
}

// Opens `path` with the loader its first bytes call for; nothing is decoded
// yet. The name is passed as it is (libvips would otherwise read options
// from a '[' in it).
bool Open(const std::string& path, const char* what, VipsAccess access, VImage& image, std::string& error) {
    const std::string kind = WhyNotAFileToRead(path);
    if (!kind.empty()) {
        error = "cannot open " + std::string(what) + " '" + path + "': " + kind;
        return false;
    }
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
        error = "cannot open " + std::string(what) + " '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    // Fail on damage rather than hand back a picture with grey rows.
    auto options = [access] {
        return VImage::option()->set("fail_on", int(VIPS_FAIL_ON_ERROR))->set("access", int(access));
    };
    try {
        VSource source = VSource::new_from_file(path.c_str());
        if (const char* loader = vips_foreign_find_load_source(source.get_source())) {
            VImage::call(loader, options()->set("source", source)->set("out", &image));
            return true;
        }
        vips_error_clear();
        // Formats only a file loader knows (through the system's other
        // image libraries).
        const char* loader = vips_foreign_find_load(path.c_str());
        if (!loader) {
            vips_error_clear();
            error = "'" + path + "' is not a readable image";
            return false;
        }
        VImage::call(loader, options()->set("filename", path.c_str())->set("out", &image));
        return true;
    } catch (const VError& e) {
        error = "cannot decode '" + path + "': " + OneLine(e.what());
        return false;
    }
}

// The colour space an ICC profile's header names ("RGB ", "GRAY", "CMYK"),
// or "" when the profile is too short to have one.
std::string ProfileSpace(const uint8_t* icc, size_t size) {
    return size >= 132 ? std::string(reinterpret_cast<const char*>(icc) + 16, 4) : std::string();
}

// Converts the picture to sRGB through its embedded profile; the result is
// tagged with libvips's sRGB profile. A profile that does not fit the pixels
// (a colour profile on a grey picture) is dropped and the pixels are taken
// as sRGB.
VImage ProfileToSrgb(VImage image, bool deep) {
    try {
        return image.icc_transform("srgb", VImage::option()->set("embedded", true)->set("depth", deep ? 16 : 8));
    } catch (const VError&) {
        vips_error_clear();
        image = image.copy();
        image.remove(VIPS_META_ICC_NAME);
        return image;
    }
}

// The picture as the filter takes it: upright, RGB or RGBA, 8 bits, or 16
// when it has them and `keepDeep` asks for them. Its values are kept as
// stored with their profile, unless `toSrgb` asks for the conversion. CMYK
// pictures are always converted: their values cannot be rendered as RGB.
VImage ToFilterPlanes(VImage image, bool toSrgb, bool keepDeep) {
    image = image.autorot();
    const bool deep = keepDeep && image.format() == VIPS_FORMAT_USHORT;

    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        size_t size = 0;
        const auto* icc = static_cast<const uint8_t*>(image.get_blob(VIPS_META_ICC_NAME, &size));
        const bool cmyk = image.interpretation() == VIPS_INTERPRETATION_CMYK;
        if (toSrgb || cmyk) {
            // Pictures already in sRGB are taken as they are: a transform to
            // the same space would only add rounding.
            if (!IsSrgbProfile(icc, size)) image = ProfileToSrgb(image, deep);
        } else if (ProfileSpace(icc, size) != "RGB " || image.bands() < 3) {
            // Grey values are rendered as RGB, which a grey profile cannot
            // describe; a profile that does not fit the pixels is dropped too.
            image = image.copy();
            image.remove(VIPS_META_ICC_NAME);
        }
    }

    if (!vips_colourspace_issupported(image.get_image())) {
        // Bands with no colour meaning: the first three are taken as RGB,
        // a single one as grey.
        const bool wide = image.format() == VIPS_FORMAT_USHORT;
        VipsInterpretation as = image.bands() >= 3 ? (wide ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB)
                                                   : (wide ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W);
        image = image.copy(VImage::option()->set("interpretation", as));
    }
    if (deep) {
        image = image.colourspace(VIPS_INTERPRETATION_RGB16);
        if (image.format() != VIPS_FORMAT_USHORT) image = image.cast(VIPS_FORMAT_USHORT);
    } else {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    }
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
    return image;
}

bool IsKeptField(const char* name) {
    for (const char* prefix : {"exif-", "xmp-data", "iptc-data", VIPS_META_ICC_NAME, "resolution-unit",
                               "png-comment-", "jpeg-thumbnail-data"}) {
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    }
    return false;
}

// Copies the fields worth writing on from `from` to `to`.
void CopyKeptFields(VipsImage* from, VipsImage* to) {
    char** names = vips_image_get_fields(from);
    for (char** name = names; *name; ++name) {
        if (!IsKeptField(*name)) continue;
        GValue value = G_VALUE_INIT;
        if (vips_image_get(from, *name, &value) == 0) {
            vips_image_set(to, *name, &value);
            g_value_unset(&value);
        }
    }
    g_strfreev(names);
    vips_error_clear();
}

MetadataHandle KeepMetadata(const VImage& image) {
    auto metadata = std::make_shared<PictureMetadata>();
    metadata->fields = VImage::black(1, 1).copy(
        VImage::option()->set("xres", image.xres())->set("yres", image.yres()));
    CopyKeptFields(image.get_image(), metadata->fields.get_image());
    return metadata;
}

// Loads `path` through `convert`, refusing what is beyond the limits from
// the header, before any pixel is decoded.
template <typename Convert>
bool Decode(const std::string& path, const char* what, Convert convert, bool keepMetadata, Image& out,
            std::string& error) {
    if (!StartVips(error)) return false;
    VImage image;
    // Read top to bottom straight into the result, unless the picture is
    // stored turned: then the rotation needs it whole.
    if (!Open(path, what, VIPS_ACCESS_SEQUENTIAL, image, error)) return false;
    int orientation = 1;
    if (vips_image_get_int(image.get_image(), VIPS_META_ORIENTATION, &orientation) != 0) {
        vips_error_clear();
        orientation = 1;
    }
    if (orientation != 1 && !Open(path, what, VIPS_ACCESS_RANDOM, image, error)) return false;
    try {
        // Sides are checked on the file's own header: a picture the
        // conversion could not even describe is never built. The bytes are
        // counted on the planes the conversion makes (grey becomes RGB, an
        // alpha plane is kept), which decodes nothing yet.
        if (!CheckPictureSides(image.width(), image.height(), error)) {
            error = "'" + path + "' " + error;
            return false;
        }
        image = convert(image);
        const int bytesPerSample = image.format() == VIPS_FORMAT_USHORT ? 2 : 1;
        if (!CheckPictureSize(image.width(), image.height(), image.bands() * bytesPerSample, error)) {
            error = "'" + path + "' " + error;
            return false;
        }
        size_t size = 0;
        void* pixels = image.write_to_memory(&size);
        // Since GLib 2.46 its allocator is the C library's: free() fits.
        out.pixels.reset(static_cast<uint8_t*>(pixels));
        out.width = image.width();
        out.height = image.height();
        out.channels = image.bands();
        out.bitsPerSample = 8 * bytesPerSample;
        out.metadata = keepMetadata ? KeepMetadata(image) : nullptr;
        return true;
    } catch (const VError& e) {
        error = "cannot decode '" + path + "': " + OneLine(e.what());
        return false;
    }
}

struct Writer {
    const char* extension;
    const char* saver;
    bool quality;      // takes Q
    bool compression;  // takes the zlib level
};

const Writer kWriters[] = {
    {".png", "pngsave_target", false, true},
    {".jpg", "jpegsave_target", true, false},
    {".jpeg", "jpegsave_target", true, false},
    {".jpe", "jpegsave_target", true, false},
    {".tif", "tiffsave_target", false, false},
    {".tiff", "tiffsave_target", false, false},
    {".webp", "webpsave_target", true, false},
    {".avif", "heifsave_target", true, false},
    {".heic", "heifsave_target", true, false},
    {".heif", "heifsave_target", true, false},
    {".gif", "gifsave_target", false, false},
    {".ppm", "ppmsave_target", false, false},
};

const Writer* FindWriter(const std::string& extension) {
    for (const Writer& w : kWriters) {
        if (extension == w.extension) return vips_type_find("VipsOperation", w.saver) != 0 ? &w : nullptr;
    }
    return nullptr;
}

// Without a level of its own, PNG output uses the fastest deflate level and
// the one row filter that pays on a render's fine texture: smaller files and
// less deflate work than no filter, in far less time than trying them all.
// The default level 6 takes longer than many renders.
constexpr int kDefaultPngCompression = 1;
constexpr int kDefaultQuality = 90;

}  // namespace

const char* ImageLibraryName() { return "libvips"; }
const char* ReadableFormats() {
    return "JPEG, PNG, TIFF, WebP, HEIF/AVIF, GIF (first frame), PPM/PAM, BMP, TGA, ...";
}
const char* WritableFormats() { return "PNG, JPEG, TIFF, WebP, HEIF/AVIF, GIF, PPM"; }

bool CanConvertToSrgb() { return true; }

std::string PictureProfile(const Image& image) {
    if (!image.metadata || image.metadata->fields.get_typeof(VIPS_META_ICC_NAME) == 0) return "";
    size_t size = 0;
    const void* icc = image.metadata->fields.get_blob(VIPS_META_ICC_NAME, &size);
    return std::string(static_cast<const char*>(icc), size);
}

bool LoadPicture(const std::string& path, Image& image, std::string& error, const LoadOptions& options) {
    const bool toSrgb = options.toSrgb;
    const bool keepDeep = options.keepDeep;
    return Decode(path, "image",
                  [toSrgb, keepDeep](VImage picture) { return ToFilterPlanes(picture, toSrgb, keepDeep); }, true,
                  image, error);
}

bool LoadMask(const std::string& path, Image& mask, std::string& error) {
    auto toGrey = [](VImage image) {
        image = image.autorot();
        // Grey stays as stored (16 bits keep their high byte); colour is
        // reduced to its luminance.
        if (image.bands() >= 3) image = image.colourspace(VIPS_INTERPRETATION_B_W);
        if (image.bands() > 1) image = image.extract_band(0);
        if (image.format() == VIPS_FORMAT_USHORT) {
            image = image.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
        } else if (image.format() != VIPS_FORMAT_UCHAR) {
            image = image.cast(VIPS_FORMAT_UCHAR);
        }
        return image;
    };
    return Decode(path, "mask", toGrey, false, mask, error);
}

bool ExtensionHoldsDeep(const std::string& extension) {
    const std::string e = PathExtension("x" + extension);
    return (e == ".png" || e == ".tif" || e == ".tiff") && CanWriteExtension(e);
}

bool CanWriteExtension(const std::string& extension) {
    std::string error;
    return StartVips(error) && FindWriter(PathExtension("x" + extension)) != nullptr;
}

bool SavePicture(const std::string& path, const Image& image, const SaveOptions& options,
                 std::string& error) {
    if (!StartVips(error)) return false;
    const Writer* writer = FindWriter(PathExtension(path));
    if (!writer) {
        error = "cannot write '" + path + "': unknown output format (use " + WritableFormats() + ")";
        return false;
    }
    const bool deep = image.bitsPerSample == 16;
    if (!CheckPictureSize(image.width, image.height, image.channels * (deep ? 2 : 1), error)) {
        error = "'" + path + "': the picture " + error;
        return false;
    }
    std::string reason;
    const bool written = WriteFileAtomically(
        path,
        [&](std::FILE* file) {
            try {
                VImage out = VImage::new_from_memory(image.pixels.get(), image.ByteCount(), image.width,
                                                     image.height, image.channels,
                                                     deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
                const VipsInterpretation interpretation =
                    image.channels >= 3 ? (deep ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB)
                                        : (deep ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W);
                VOption* header = VImage::option()->set("interpretation", int(interpretation));
                if (image.metadata) {
                    header->set("xres", image.metadata->fields.xres())->set("yres", image.metadata->fields.yres());
                }
                out = out.copy(header);
                if (image.metadata) CopyKeptFields(image.metadata->fields.get_image(), out.get_image());
                // The pixels are upright now.
                out.set(VIPS_META_ORIENTATION, 1);

                VOption* save = VImage::option()->set("in", out);
                if (writer->quality) save->set("Q", options.quality > 0 ? options.quality : kDefaultQuality);
                if (writer->compression) {
                    save->set("compression", options.compression >= 0 ? options.compression : kDefaultPngCompression);
                    if (options.compression < 0) save->set("filter", int(VIPS_FOREIGN_PNG_FILTER_UP));
                }
                VTarget target = VTarget::new_to_descriptor(fileno(file));
                VImage::call(writer->saver, save->set("target", target));
                HoldOutputForTest(path);
                return true;
            } catch (const VError& e) {
                reason = WriteFailure(e.what());
                errno = 0;
                return false;
            }
        },
        error);
    if (!written && !reason.empty()) error = "cannot write '" + path + "': " + reason;
    return written;
}
