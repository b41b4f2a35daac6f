// Image files through the Windows Imaging Component.
//
// The pixels come from the platform's decoders. What some of them do not
// hand out (a JPEG's EXIF orientation and ICC profile) is read from the
// file's own bytes, and a profile an encoder cannot store is written into
// the encoded file afterwards (cli/embedded_profile.h).
#include "cli/image_io.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "settings/atomic_file.h"
#include "cli/embedded_profile.h"

// What is carried from a picture to its render's file.
struct PictureMetadata {
    std::string icc;
    double dpiX = 0, dpiY = 0;  // 0: not known
};

namespace {

// A COM interface pointer released at the end of its scope.
template <typename T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** out() {
        if (p_) p_->Release();
        p_ = nullptr;
        return &p_;
    }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM on the calling thread for one load or save; the batch decodes and
// encodes on threads of its own.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

std::string HexCode(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string Reason(HRESULT hr) {
    switch (hr) {
    case E_OUTOFMEMORY: return "not enough memory";
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT: return "no decoder knows its format";
    case WINCODEC_ERR_BADHEADER: return "its header is damaged";
    case WINCODEC_ERR_BADIMAGE:
    case WINCODEC_ERR_BADSTREAMDATA:
    case WINCODEC_ERR_STREAMREAD: return "the file is damaged";
    case WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT: return "its pixel format is not supported";
    default: break;
    }
    return "the file is damaged (error " + HexCode(hr) + ")";
}

bool MakeFactory(Com<IWICImagingFactory>& factory, HRESULT& hr) {
    hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                          reinterpret_cast<void**>(factory.out()));
    return SUCCEEDED(hr);
}

bool ReadWholeFile(const std::string& path, const char* what, std::string& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (!file || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        const int code = file ? EISDIR : errno;
        if (file) std::fclose(file);
        error = "cannot open " + std::string(what) + " '" + path + "': " + std::strerror(code);
        return false;
    }
    // The imaging component reads from memory with 32-bit sizes.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh != 0) {
        std::fclose(file);
        error = "'" + path + "' is too large a file to decode";
        return false;
    }
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + std::string(what) + " '" + path + "'";
        return false;
    }
    return true;
}

// How the decoded rows are laid out, for the formats taken as they come;
// anything else goes through the platform's converter first.
struct Layout {
    int bytesPerSample;  // 1 or 2 (16-bit samples: kept, or their high byte)
    int samples;         // per pixel, as stored
    int red, green, blue, alpha;  // sample indexes; alpha -1 when none; grey has red == green == blue
};

bool KnownLayout(const WICPixelFormatGUID& format, Layout& layout) {
    static const struct {
        const GUID* format;
        Layout layout;
    } kLayouts[] = {
        {&GUID_WICPixelFormat24bppBGR, {1, 3, 2, 1, 0, -1}},
        {&GUID_WICPixelFormat24bppRGB, {1, 3, 0, 1, 2, -1}},
        {&GUID_WICPixelFormat32bppBGR, {1, 4, 2, 1, 0, -1}},
        {&GUID_WICPixelFormat32bppBGRA, {1, 4, 2, 1, 0, 3}},
        {&GUID_WICPixelFormat32bppRGBA, {1, 4, 0, 1, 2, 3}},
        {&GUID_WICPixelFormat8bppGray, {1, 1, 0, 0, 0, -1}},
        {&GUID_WICPixelFormat48bppRGB, {2, 3, 0, 1, 2, -1}},
        {&GUID_WICPixelFormat48bppBGR, {2, 3, 2, 1, 0, -1}},
        {&GUID_WICPixelFormat64bppRGBA, {2, 4, 0, 1, 2, 3}},
        {&GUID_WICPixelFormat64bppBGRA, {2, 4, 2, 1, 0, 3}},
        {&GUID_WICPixelFormat16bppGray, {2, 1, 0, 0, 0, -1}},
    };
    for (const auto& known : kLayouts) {
        if (IsEqualGUID(format, *known.format)) {
            layout = known.layout;
            return true;
        }
    }
    return false;
}

// True when a format the converter has to handle can carry transparency.
bool HasAlpha(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const WICPixelFormatGUID& format) {
    Com<IWICComponentInfo> info;
    Com<IWICPixelFormatInfo2> pixelInfo;
    BOOL transparency = FALSE;
    if (FAILED(factory->CreateComponentInfo(format, info.out())) ||
        FAILED(info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(pixelInfo.out()))) ||
        FAILED(pixelInfo->SupportsTransparency(&transparency)) || !transparency) {
        return false;
    }
    // An indexed picture has alpha only when its palette says so.
    Com<IWICPalette> palette;
    BOOL paletteAlpha = FALSE;
    if (SUCCEEDED(factory->CreatePalette(palette.out())) && SUCCEEDED(frame->CopyPalette(palette.get()))) {
        return SUCCEEDED(palette->HasAlpha(&paletteAlpha)) && paletteAlpha;
    }
    return true;
}

// The EXIF orientation the decoder's metadata gives, or 0 when it gives none.
int QueryOrientation(IWICBitmapFrameDecode* frame) {
    Com<IWICMetadataQueryReader> reader;
    if (FAILED(frame->GetMetadataQueryReader(reader.out()))) return 0;
    for (const wchar_t* name : {L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}"}) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(reader->GetMetadataByName(name, &value))) continue;
        const int orientation = value.vt == VT_UI2 ? value.uiVal : 0;
        PropVariantClear(&value);
        if (orientation >= 1 && orientation <= 8) return orientation;
    }
    return 0;
}

// The embedded ICC profile the decoder gives, or "".
std::string QueryProfile(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
    UINT count = 0;
    if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0) return "";
    std::vector<IWICColorContext*> contexts(count, nullptr);
    std::string icc;
    UINT made = 0;
    for (; made < count; ++made) {
        if (FAILED(factory->CreateColorContext(&contexts[made]))) break;
    }
    if (made == count && SUCCEEDED(frame->GetColorContexts(count, contexts.data(), &count))) {
        for (UINT i = 0; i < count && icc.empty(); ++i) {
            WICColorContextType type;
            UINT size = 0;
            if (FAILED(contexts[i]->GetType(&type)) || type != WICColorContextProfile ||
                FAILED(contexts[i]->GetProfileBytes(0, nullptr, &size)) || size == 0)
                continue;
            icc.resize(size);
            if (FAILED(contexts[i]->GetProfileBytes(size, reinterpret_cast<BYTE*>(&icc[0]), &size))) icc.clear();
        }
    }
    for (UINT i = 0; i < made; ++i) contexts[i]->Release();
    return icc;
}

// Where the pixel shown at (x, y) of an upright width x height picture is
// stored in a picture of the given EXIF orientation.
void StoredAt(int orientation, int x, int y, int width, int height, int& sx, int& sy) {
    switch (orientation) {
    case 2: sx = width - 1 - x; sy = y; break;
    case 3: sx = width - 1 - x; sy = height - 1 - y; break;
    case 4: sx = x; sy = height - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = width - 1 - x; break;
    case 7: sx = height - 1 - y; sy = width - 1 - x; break;
    case 8: sx = height - 1 - y; sy = x; break;
    default: sx = x; sy = y; break;
    }
}

bool TurnUpright(Image& image, int orientation) {
    if (orientation <= 1 || orientation > 8) return true;
    const bool swapped = orientation >= 5;
    const int width = swapped ? image.height : image.width, height = swapped ? image.width : image.height;
    const size_t pixelBytes = size_t(image.channels) * size_t(image.bitsPerSample / 8);
    PixelBuffer turned(static_cast<uint8_t*>(std::malloc(image.ByteCount())));
    if (!turned) return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int sx = 0, sy = 0;
            StoredAt(orientation, x, y, width, height, sx, sy);
            std::memcpy(&turned[(size_t(y) * width + x) * pixelBytes],
                        &image.pixels[(size_t(sy) * image.width + sx) * pixelBytes], pixelBytes);
        }
    }
    image.pixels = std::move(turned);
    image.width = width;
    image.height = height;
    return true;
}

// The limits on a header's size before its planes are known, counted for
// three channels, the least a picture is rendered with: the count of its
// real planes follows before anything is allocated.
bool CheckHeaderSize(uint32_t width, uint32_t height, std::string& error) {
    if (width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) {
        error = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; sides of at most " +
                std::to_string(kMaxImageSide) + " are supported";
        return false;
    }
    return CheckPictureSize(int(width), int(height), 3, error);
}

enum class Planes { Picture, Mask };

// Decodes `path`: a picture as RGB or RGBA, a mask as one grey byte per
// pixel; upright in either case.
bool Decode(const std::string& path, const char* what, Planes planes, bool keepDeep, Image& out,
            std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(path, what, bytes, error)) return false;
    ComScope com;
    HRESULT hr = S_OK;
    Com<IWICImagingFactory> factory;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    if (!MakeFactory(factory, hr) || FAILED(hr = factory->CreateStream(stream.out())) ||
        FAILED(hr = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(&bytes[0]), DWORD(bytes.size())))) {
        error = "cannot decode '" + path + "': the imaging component is not available (" + Reason(hr) + ")";
        return false;
    }
    // Sizes are checked on the file's own header, before a decoder (some
    // decode the whole picture as they open it) spends memory on it.
    uint32_t headerWidth = 0, headerHeight = 0;
    const bool known = ReadHeaderSize(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), headerWidth,
                                      headerHeight);
    if (known && !CheckHeaderSize(headerWidth, headerHeight, error)) {
        error = "'" + path + "' " + error;
        return false;
    }
    hr = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.out());
    if (!known && (hr == WINCODEC_ERR_COMPONENTNOTFOUND || hr == WINCODEC_ERR_UNKNOWNIMAGEFORMAT)) {
        error = "'" + path + "' is not a readable image";
        return false;
    }
    UINT width = 0, height = 0;
    WICPixelFormatGUID format;
    if (FAILED(hr) || FAILED(hr = decoder->GetFrame(0, frame.out())) || FAILED(hr = frame->GetSize(&width, &height)) ||
        FAILED(hr = frame->GetPixelFormat(&format))) {
        // A file of a known format that no decoder accepts is damaged (a
        // PNG cut short is refused as of no known format).
        const bool unknown = hr == WINCODEC_ERR_COMPONENTNOTFOUND || hr == WINCODEC_ERR_UNKNOWNIMAGEFORMAT;
        error = "cannot decode '" + path + "': " + Reason(unknown ? WINCODEC_ERR_BADIMAGE : hr);
        return false;
    }
    if (!CheckHeaderSize(width, height, error)) {
        error = "'" + path + "' " + error;
        return false;
    }

    // The rows as the decoder gives them, or through the converter to 8-bit
    // BGRA, the one target every converter knows (Wine's has no way from a
    // palette to BGR), when their layout is not one taken as it comes.
    Layout layout{};
    IWICBitmapSource* source = frame.get();
    Com<IWICFormatConverter> converter;
    if (!KnownLayout(format, layout)) {
        if (FAILED(hr = factory->CreateFormatConverter(converter.out())) ||
            FAILED(hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                              nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
            error = "cannot decode '" + path + "': " +
                    Reason(hr == E_FAIL || hr == WINCODEC_ERR_UNSUPPORTEDOPERATION ? WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT
                                                                                    : hr);
            return false;
        }
        // The fourth byte is alpha only where the picture has it.
        KnownLayout(HasAlpha(factory.get(), frame.get(), format) ? GUID_WICPixelFormat32bppBGRA
                                                                  : GUID_WICPixelFormat32bppBGR,
                    layout);
        source = converter.get();
    }
    const bool grey = layout.red == layout.blue && layout.samples < 3;
    const int channels = planes == Planes::Mask ? 1 : layout.alpha >= 0 ? 4 : 3;
    // 16-bit samples kept as they are, when asked for.
    const bool deep = keepDeep && planes == Planes::Picture && layout.bytesPerSample == 2;
    if (!CheckPictureSize(int(width), int(height), channels * (deep ? 2 : 1), error)) {
        error = "'" + path + "' " + error;
        return false;
    }

    Image image;
    image.width = int(width);
    image.height = int(height);
    image.channels = channels;
    image.bitsPerSample = deep ? 16 : 8;
    image.pixels.reset(static_cast<uint8_t*>(std::malloc(image.ByteCount())));
    const UINT stride = width * UINT(layout.samples * layout.bytesPerSample);
    // Bands of rows, so a 16-bit picture never needs a second copy of itself.
    const UINT band = std::max<UINT>(1, (8u << 20) / std::max<UINT>(stride, 1));
    std::vector<BYTE> rows(size_t(stride) * std::min(band, height));
    if (!image.pixels) {
        error = "cannot decode '" + path + "': not enough memory";
        return false;
    }
    // The high byte of a 16-bit sample is the second one: WIC keeps samples
    // in the machine's (little-endian) order.
    const int high = layout.bytesPerSample - 1;
    for (UINT top = 0; top < height; top += band) {
        const UINT count = std::min(band, height - top);
        const WICRect rect{0, INT(top), INT(width), INT(count)};
        if (FAILED(hr = source->CopyPixels(&rect, stride, stride * count, rows.data()))) {
            error = "cannot decode '" + path + "': " + Reason(hr);
            return false;
        }
        for (UINT y = 0; y < count; ++y) {
            const BYTE* in = rows.data() + size_t(y) * stride;
            uint8_t* px = image.pixels.get() + (size_t(top) + y) * image.RowBytes();
            if (deep) {
                const int order[4] = {layout.red, layout.green, layout.blue, layout.alpha};
                for (UINT x = 0; x < width; ++x, in += layout.samples * 2, px += channels * 2) {
                    for (int c = 0; c < channels; ++c) std::memcpy(px + c * 2, in + order[c] * 2, 2);
                }
                continue;
            }
            for (UINT x = 0; x < width; ++x, in += layout.samples * layout.bytesPerSample, px += channels) {
                const int step = layout.bytesPerSample;
                const uint8_t r = in[layout.red * step + high], g = in[layout.green * step + high],
                              b = in[layout.blue * step + high];
                if (planes == Planes::Mask) {
                    // Grey stays as stored; colour becomes its luminance.
                    px[0] = grey ? r : uint8_t((r * 77 + g * 150 + b * 29) >> 8);
                    continue;
                }
                px[0] = r;
                px[1] = g;
                px[2] = b;
                if (channels == 4) px[3] = in[layout.alpha * step + high];
            }
        }
    }

    // Orientation and profile from the decoder's metadata; a JPEG's from its
    // marker segments when the decoder does not give them.
    GUID container{};
    const bool jpeg = SUCCEEDED(decoder->GetContainerFormat(&container)) &&
                      IsEqualGUID(container, GUID_ContainerFormatJpeg);
    int orientation = QueryOrientation(frame.get());
    std::string icc = planes == Planes::Picture ? QueryProfile(factory.get(), frame.get()) : "";
    if (jpeg && (orientation == 0 || (planes == Planes::Picture && icc.empty()))) {
        const JpegFacts facts = ReadJpegFacts(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (orientation == 0) orientation = facts.orientation;
        if (icc.empty() && planes == Planes::Picture) icc = facts.icc;
    }
    if (!TurnUpright(image, orientation)) {
        error = "cannot decode '" + path + "': not enough memory";
        return false;
    }

    if (planes == Planes::Picture) {
        auto metadata = std::make_shared<PictureMetadata>();
        // Only an RGB profile describes the RGB values rendered; a grey
        // picture's profile cannot.
        if (icc.size() >= 132 && icc.compare(16, 4, "RGB ") == 0 && !grey) metadata->icc = icc;
        double dpiX = 0, dpiY = 0;
        if (SUCCEEDED(frame->GetResolution(&dpiX, &dpiY)) && dpiX > 0 && dpiY > 0) {
            metadata->dpiX = dpiX;
            metadata->dpiY = dpiY;
        }
        image.metadata = metadata;
    }
    out = std::move(image);
    return true;
}

struct Writer {
    const char* extension;
    const GUID* container;
};

const Writer kWriters[] = {
    {".png", &GUID_ContainerFormatPng},   {".jpg", &GUID_ContainerFormatJpeg}, {".jpeg", &GUID_ContainerFormatJpeg},
    {".jpe", &GUID_ContainerFormatJpeg},  {".tif", &GUID_ContainerFormatTiff}, {".tiff", &GUID_ContainerFormatTiff},
    {".bmp", &GUID_ContainerFormatBmp},
};

const Writer* FindWriter(const std::string& extension) {
    for (const Writer& w : kWriters) {
        if (extension == w.extension) return &w;
    }
    return nullptr;
}

constexpr int kDefaultQuality = 90;

void WriteOption(IPropertyBag2* options, const wchar_t* name, VARIANT value) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(name);
    options->Write(1, &option, &value);
}

// True when the platform's PNG encoder stores 16-bit samples as it is
// handed them instead of in the file's big-endian order (Wine's does): one
// grey-valued pixel encoded and read back by the platform's decoder tells,
// once a process.
bool PngEncoderKeepsSampleOrder(IWICImagingFactory* factory) {
    static std::once_flag once;
    static bool keeps = false;
    std::call_once(once, [factory] {
        const uint16_t value = 0x0102;
        BYTE pixel[6];
        for (int c = 0; c < 3; ++c) std::memcpy(pixel + c * 2, &value, 2);
        Com<IStream> stream;
        Com<IWICBitmapEncoder> encoder;
        Com<IWICBitmapFrameEncode> frame;
        Com<IWICBitmapDecoder> decoder;
        Com<IWICBitmapFrameDecode> decoded;
        WICPixelFormatGUID format = GUID_WICPixelFormat48bppRGB;
        BYTE back[6] = {};
        const LARGE_INTEGER start{};
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
            FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
            FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
            FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
            FAILED(frame->SetSize(1, 1)) || FAILED(frame->SetPixelFormat(&format)) ||
            !(IsEqualGUID(format, GUID_WICPixelFormat48bppRGB) || IsEqualGUID(format, GUID_WICPixelFormat48bppBGR)) ||
            FAILED(frame->WritePixels(1, 6, 6, pixel)) || FAILED(frame->Commit()) || FAILED(encoder->Commit()) ||
            FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) ||
            FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                    decoder.out())) ||
            FAILED(decoder->GetFrame(0, decoded.out())) || FAILED(decoded->CopyPixels(nullptr, 6, 6, back)))
            return;
        uint16_t read = 0;
        std::memcpy(&read, back, 2);
        keeps = read == 0x0201;
    });
    return keeps;
}

// Encodes the image into `encoded`; false with `reason` set on failure.
bool Encode(const Writer& writer, const Image& image, const SaveOptions& options, std::string& encoded,
            std::string& reason) {
    ComScope com;
    HRESULT hr = S_OK;
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> frameOptions;
    auto failed = [&](HRESULT code) {
        reason = code == E_OUTOFMEMORY ? "not enough memory" : "the encoder failed (error " + HexCode(code) + ")";
        return false;
    };
    if (!MakeFactory(factory, hr) || FAILED(hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
        FAILED(hr = factory->CreateEncoder(*writer.container, nullptr, encoder.out())) ||
        FAILED(hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(hr = encoder->CreateNewFrame(frame.out(), frameOptions.out())))
        return failed(hr);
    if (frameOptions && IsEqualGUID(*writer.container, GUID_ContainerFormatJpeg)) {
        VARIANT quality;
        VariantInit(&quality);
        quality.vt = VT_R4;
        quality.fltVal = float(options.quality > 0 ? options.quality : kDefaultQuality) / 100.0f;
        WriteOption(frameOptions.get(), L"ImageQuality", quality);
    }
    if (FAILED(hr = frame->Initialize(frameOptions.get())) ||
        FAILED(hr = frame->SetSize(UINT(image.width), UINT(image.height))))
        return failed(hr);
    const PictureMetadata* metadata = image.metadata.get();
    if (metadata && metadata->dpiX > 0) frame->SetResolution(metadata->dpiX, metadata->dpiY);

    // The pixels as the platform orders them: BGR or BGRA at 8 bits, RGB or
    // RGBA at 16.
    const int channels = image.channels;
    const bool deep = image.bitsPerSample == 16;
    const WICPixelFormatGUID ours = deep ? (channels == 4 ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat48bppRGB)
                                    : channels == 4 ? GUID_WICPixelFormat32bppBGRA
                                    : channels == 3 ? GUID_WICPixelFormat24bppBGR
                                                    : GUID_WICPixelFormat8bppGray;
    std::vector<BYTE> pixels(image.pixels.get(), image.pixels.get() + image.ByteCount());
    if (channels >= 3 && !deep) {
        for (size_t i = 0; i < pixels.size(); i += size_t(channels)) std::swap(pixels[i], pixels[i + 2]);
    }
    WICPixelFormatGUID format = ours;
    if (FAILED(hr = frame->SetPixelFormat(&format))) return failed(hr);
    // An encoder that wants 16-bit samples in BGR order gets them so: the
    // platform's converter would pass them through 8 bits.
    WICPixelFormatGUID written = ours;
    if (deep && (IsEqualGUID(format, GUID_WICPixelFormat48bppBGR) || IsEqualGUID(format, GUID_WICPixelFormat64bppBGRA))) {
        for (size_t i = 0; i < pixels.size(); i += size_t(channels) * 2) {
            for (int b = 0; b < 2; ++b) std::swap(pixels[i + size_t(b)], pixels[i + 4 + size_t(b)]);
        }
        written = format;
    }
    if (deep && IsEqualGUID(*writer.container, GUID_ContainerFormatPng) && PngEncoderKeepsSampleOrder(factory.get())) {
        for (size_t i = 0; i + 1 < pixels.size(); i += 2) std::swap(pixels[i], pixels[i + 1]);
    }

    // A profile the encoder does not store itself goes into the file below.
    bool profileStored = true;
    if (metadata && !metadata->icc.empty()) {
        Com<IWICColorContext> context;
        profileStored =
            SUCCEEDED(factory->CreateColorContext(context.out())) &&
            SUCCEEDED(context->InitializeFromMemory(reinterpret_cast<const BYTE*>(metadata->icc.data()),
                                                    UINT(metadata->icc.size()))) &&
            [&] {
                IWICColorContext* contexts[] = {context.get()};
                return SUCCEEDED(frame->SetColorContexts(1, contexts));
            }();
    }

    const UINT stride = UINT(image.RowBytes());
    if (IsEqualGUID(format, written)) {
        hr = frame->WritePixels(UINT(image.height), stride, UINT(pixels.size()), pixels.data());
    } else {
        // The encoder takes another layout (BMP without alpha): converted.
        Com<IWICBitmap> bitmap;
        Com<IWICFormatConverter> converter;
        if (SUCCEEDED(hr = factory->CreateBitmapFromMemory(UINT(image.width), UINT(image.height), ours, stride,
                                                           UINT(pixels.size()), pixels.data(), bitmap.out())) &&
            SUCCEEDED(hr = factory->CreateFormatConverter(converter.out())) &&
            SUCCEEDED(hr = converter->Initialize(bitmap.get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                                 WICBitmapPaletteTypeCustom))) {
            hr = frame->WriteSource(converter.get(), nullptr);
        }
    }
    if (FAILED(hr) || FAILED(hr = frame->Commit()) || FAILED(hr = encoder->Commit())) return failed(hr);

    HGLOBAL memory = nullptr;
    STATSTG status{};
    if (FAILED(hr = GetHGlobalFromStream(stream.get(), &memory)) ||
        FAILED(hr = stream->Stat(&status, STATFLAG_NONAME)))
        return failed(hr);
    const void* data = GlobalLock(memory);
    if (!data) return failed(E_OUTOFMEMORY);
    encoded.assign(static_cast<const char*>(data), size_t(status.cbSize.QuadPart));
    GlobalUnlock(memory);
    if (!profileStored) EmbedIccProfile(encoded, metadata->icc);
    return true;
}

}  // namespace

const char* ImageLibraryName() { return "Windows Imaging Component"; }
const char* ReadableFormats() { return "JPEG, PNG, TIFF, BMP, GIF (first frame) and what else is installed"; }
const char* WritableFormats() { return "PNG, JPEG, TIFF, BMP"; }

bool CanConvertToSrgb() { return false; }

std::string PictureProfile(const Image& image) { return image.metadata ? image.metadata->icc : ""; }

bool LoadPicture(const std::string& path, Image& image, std::string& error, const LoadOptions& options) {
    if (options.toSrgb) {
        error = "converting to sRGB is not available with the Windows Imaging Component";
        return false;
    }
    try {
        return Decode(path, "image", Planes::Picture, options.keepDeep, image, error);
    } catch (const std::bad_alloc&) {
        error = "cannot decode '" + path + "': not enough memory";
        return false;
    }
}

bool LoadMask(const std::string& path, Image& mask, std::string& error) {
    try {
        return Decode(path, "mask", Planes::Mask, false, mask, error);
    } catch (const std::bad_alloc&) {
        error = "cannot decode '" + path + "': not enough memory";
        return false;
    }
}

bool ExtensionHoldsDeep(const std::string& extension) {
    const std::string e = PathExtension("x" + extension);
    return e == ".png" || e == ".tif" || e == ".tiff";
}

bool CanWriteExtension(const std::string& extension) {
    return FindWriter(PathExtension("x" + extension)) != nullptr;
}

bool SavePicture(const std::string& path, const Image& image, const SaveOptions& options, std::string& error) {
    const Writer* writer = FindWriter(PathExtension(path));
    if (!writer) {
        error = "cannot write '" + path + "': unknown output format (use " + WritableFormats() + ")";
        return false;
    }
    if (!CheckPictureSize(image.width, image.height, image.channels * (image.bitsPerSample / 8), error)) {
        error = "'" + path + "': the picture " + error;
        return false;
    }
    std::string encoded, reason;
    bool done = false;
    try {
        done = Encode(*writer, image, options, encoded, reason);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory";
    }
    if (!done) {
        error = "cannot write '" + path + "': " + reason;
        return false;
    }
    return WriteFileAtomically(
        path, [&](std::FILE* file) { return std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size(); },
        error);
}
