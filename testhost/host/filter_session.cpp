#include "testhost/host/filter_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "testhost/host/action_file.h"
#include "testhost/host/host_scripting.h"

namespace {

constexpr DescriptorKeyID kKeyBase = 0x6B6B3030;  // 'kk00'
constexpr uint32_t kHostSignature = 0x3842494D;    // '8BIM'
constexpr int kMaxContinueCalls = 1000;
constexpr size_t kCanaryBytes = 256;

int abortCalls = 0;
int abortAfter = -1;
int progressCalls = 0;
PlatformData platformData = {};
// The filter's own handle, kept between runs as an editor keeps it.
Handle filterParameters = nullptr;
// The replayed step, offered to the first run.
PIDescriptorHandle replayed = nullptr;
unsigned char errorString[256];

Boolean PI_CALLBACK HostAbortProc() {
    ++abortCalls;
    return abortAfter >= 0 && abortCalls > abortAfter;
}

void PI_CALLBACK HostProgressProc(int32_t done, int32_t total) {
    ++progressCalls;
    std::printf("progress %ld/%ld\n", long(done), long(total));
}

bool RectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The record and the bytes after it that the filter must leave alone.
class GuardedRecord {
public:
    GuardedRecord() : block_(new uint8_t[sizeof(FilterRecord) + kCanaryBytes]) {
        std::memset(block_.get(), 0, sizeof(FilterRecord));
        for (size_t i = 0; i < kCanaryBytes; ++i) Canary()[i] = CanaryByte(i);
    }
    FilterRecord& record() { return *reinterpret_cast<FilterRecord*>(block_.get()); }
    bool Intact() const {
        for (size_t i = 0; i < kCanaryBytes; ++i)
            if (Canary()[i] != CanaryByte(i)) return false;
        return true;
    }

private:
    static uint8_t CanaryByte(size_t i) { return uint8_t(0xA5 ^ (i * 29)); }
    uint8_t* Canary() const { return block_.get() + sizeof(FilterRecord); }
    std::unique_ptr<uint8_t[]> block_;
};

// How many planes the layer really has: a layer with editable transparency
// has a fourth plane even when the host reports only the colour planes.
int AvailablePlanes(const HostOptions& options, int filterCase) {
    if (filterCase == filterCaseEditableTransparencyNoSelection ||
        filterCase == filterCaseEditableTransparencyWithSelection)
        return 4;
    return options.planes;
}

bool RectInside(const Rect& r, const HostDocument& document) {
    return r.top >= 0 && r.left >= 0 && r.bottom <= document.height && r.right <= document.width &&
           r.top <= r.bottom && r.left <= r.right;
}

// The selection's bounds, or the whole image without one.
Rect SelectionBounds(const HostDocument& document) {
    const Rect whole = {0, 0, int16_t(document.height), int16_t(document.width)};
    if (document.mask.empty()) return whole;
    int top = document.height, left = document.width, bottom = 0, right = 0;
    for (int y = 0; y < document.height; ++y)
        for (int x = 0; x < document.width; ++x)
            if (document.mask[size_t(y) * size_t(document.width) + size_t(x)]) {
                top = std::min(top, y);
                left = std::min(left, x);
                bottom = std::max(bottom, y + 1);
                right = std::max(right, x + 1);
            }
    if (bottom == 0) return Rect{0, 0, 0, 0};
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// Every field an editor fills before Parameters, for an RGB layer of the
// document's depth.
void FillRecord(FilterRecord& record, const HostOptions& options, const HostDocument& document,
                int filterCase, intptr_t hostWindow) {
    record.serial = 0;
    record.abortProc = HostAbortProc;
    record.progressProc = HostProgressProc;
    record.parameters = filterParameters;
    record.imageSize = {int16_t(document.height), int16_t(document.width)};
    record.planes = int16_t(options.planes);
    record.filterRect = SelectionBounds(document);
    record.background = {0xFFFF, 0xFFFF, 0xFFFF};
    record.foreground = {0, 0, 0};
    record.maxSpace = 512 << 20;
    record.bufferSpace = 64 << 20;
    record.isFloating = filterCase == filterCaseFloatingSelection;
    record.haveMask = document.mask.empty() ? 0 : 1;
    record.autoMask = record.haveMask;
    const uint8_t white[4] = {255, 255, 255, 0}, black[4] = {0, 0, 0, 0};
    std::memcpy(record.backColor, white, 4);
    std::memcpy(record.foreColor, black, 4);
    record.hostSig = kHostSignature;
    record.imageMode = document.depth == 16 ? plugInModeRGB48 : plugInModeRGBColor;
    record.imageHRes = record.imageVRes = 72 << 16;
    record.wholeSize = record.imageSize;
    const Fixed monitor[10] = {0x23333, 0xA3D7, 0x547B, 0x4CCD, 0x9999, 0x2666, 0x0F5C, 0x5042, 0x5445, 0};
    std::memcpy(record.monitor.values, monitor, sizeof monitor);
    platformData.hwnd = options.window ? hostWindow : 0;
    record.platformData = options.platformData ? &platformData : nullptr;
    record.filterCase = int16_t(filterCase);
    record.dummyPlaneValue = -1;
    record.inputRate = record.maskRate = 1 << 16;
    const bool transparency = AvailablePlanes(options, filterCase) >= 4 && options.planes != 1;
    record.inLayerPlanes = record.outLayerPlanes = record.absLayerPlanes = options.planes == 1 ? 1 : 3;
    record.inTransparencyMask = record.outTransparencyMask = record.absTransparencyMask = transparency;
    record.errorString = errorString;
    // Hosts that predate the field leave it 0; the image mode then tells.
    record.depth = options.depthField ? document.depth : 0;
}

// One sample of the layer, the selection or a buffer, at the document's
// depth: a byte, or two in the machine's order.
int SampleBytes(const HostDocument& document) { return document.depth == 16 ? 2 : 1; }

uint32_t LayerSample(const HostDocument& document, size_t pixel, int plane) {
    const size_t at = pixel * 4 + size_t(plane);
    return document.depth == 16 ? document.deep[at] : document.rgba[at];
}

void SetLayerSample(HostDocument& document, size_t pixel, int plane, uint32_t value) {
    const size_t at = pixel * 4 + size_t(plane);
    if (document.depth == 16) {
        document.deep[at] = uint16_t(value);
    } else {
        document.rgba[at] = uint8_t(value);
    }
}

uint32_t MaskSample(const HostDocument& document, size_t pixel) {
    return document.depth == 16 ? document.deepMask[pixel] : document.mask[pixel];
}

uint32_t SampleMax(const HostDocument& document) { return document.depth == 16 ? kDeepSampleMax : 255; }

void PutSample(std::vector<uint8_t>& buffer, size_t offset, int bytes, uint32_t value) {
    if (bytes == 2) {
        const uint16_t v = uint16_t(value);
        std::memcpy(&buffer[offset], &v, 2);
    } else {
        buffer[offset] = uint8_t(value);
    }
}

uint32_t GetSample(const std::vector<uint8_t>& buffer, size_t offset, int bytes) {
    if (bytes != 2) return buffer[offset];
    uint16_t v;
    std::memcpy(&v, &buffer[offset], 2);
    return v;
}

// Buffers handed to the filter for one Continue call. Rows carry padding,
// different for each buffer, as real hosts' do.
struct PixelBuffers {
    std::vector<uint8_t> in, out, mask;
};

bool SupplyPixels(FilterRecord& record, const HostOptions& options, int filterCase,
                  const HostDocument& document, PixelBuffers& buffers) {
    const int available = AvailablePlanes(options, filterCase);
    if (record.inLoPlane < 0 || record.inHiPlane < record.inLoPlane || record.inHiPlane >= available ||
        record.outLoPlane < 0 || record.outHiPlane < record.outLoPlane ||
        record.outHiPlane >= available) {
        std::printf("host error: planes %d..%d in, %d..%d out asked of a layer with %d\n",
                    record.inLoPlane, record.inHiPlane, record.outLoPlane, record.outHiPlane,
                    available);
        return false;
    }
    if (!RectInside(record.inRect, document) || !RectInside(record.outRect, document) ||
        !RectInside(record.maskRect, document)) {
        std::printf("host error: a rectangle lies outside the image\n");
        return false;
    }
    if (!record.haveMask && !RectEmpty(record.maskRect)) {
        std::printf("host error: mask pixels asked for without a selection\n");
        return false;
    }
    const int padding = options.rowPadding;
    // Rows of 16-bit samples, padding included, keep every sample on an even
    // address, as editors lay them out.
    const int bytes = SampleBytes(document);
    auto pixelAt = [&](int x, int y) { return size_t(y) * size_t(document.width) + size_t(x); };

    const Rect& in = record.inRect;
    const int inPlanes = record.inHiPlane - record.inLoPlane + 1;
    record.inRowBytes = ((in.right - in.left) * inPlanes + 3 + padding) * bytes;
    buffers.in.assign(size_t(record.inRowBytes) * size_t(in.bottom - in.top) + 1, 0);
    for (int y = in.top; y < in.bottom; ++y)
        for (int x = in.left; x < in.right; ++x)
            for (int p = 0; p < inPlanes; ++p)
                PutSample(buffers.in,
                          size_t(y - in.top) * size_t(record.inRowBytes) + size_t((x - in.left) * inPlanes + p) * size_t(bytes),
                          bytes, LayerSample(document, pixelAt(x, y), record.inLoPlane + p));
    record.inData = RectEmpty(in) ? nullptr : buffers.in.data();

    const Rect& out = record.outRect;
    const int outPlanes = record.outHiPlane - record.outLoPlane + 1;
    record.outRowBytes = ((out.right - out.left) * outPlanes + 7 + padding * 2) * bytes;
    buffers.out.assign(size_t(record.outRowBytes) * size_t(out.bottom - out.top) + 1,
                       uint8_t(options.outputFill < 0 ? 0 : options.outputFill));
    // The output starts as the layer's pixels, as an editor hands them,
    // unless a test asks for a fill of its own.
    if (options.outputFill < 0) {
        for (int y = out.top; y < out.bottom; ++y)
            for (int x = out.left; x < out.right; ++x)
                for (int p = 0; p < outPlanes; ++p)
                    PutSample(buffers.out,
                              size_t(y - out.top) * size_t(record.outRowBytes) +
                                  size_t((x - out.left) * outPlanes + p) * size_t(bytes),
                              bytes, LayerSample(document, pixelAt(x, y), record.outLoPlane + p));
    }
    record.outData = RectEmpty(out) ? nullptr : buffers.out.data();

    const Rect& m = record.maskRect;
    record.maskData = nullptr;
    if (record.haveMask && !RectEmpty(m)) {
        record.maskRowBytes = ((m.right - m.left) + 5 + padding * 3) * bytes;
        buffers.mask.assign(size_t(record.maskRowBytes) * size_t(m.bottom - m.top) + 1, 0);
        for (int y = m.top; y < m.bottom; ++y)
            for (int x = m.left; x < m.right; ++x)
                PutSample(buffers.mask, size_t(y - m.top) * size_t(record.maskRowBytes) + size_t(x - m.left) * size_t(bytes),
                          bytes, MaskSample(document, pixelAt(x, y)));
        record.maskData = buffers.mask.data();
    }
    return true;
}

// Takes the filter's output into the layer. While autoMask is set the host
// blends it with the layer through the selection, as editors do.
void TakeOutput(const Rect& out, int loPlane, int hiPlane, int rowBytes, bool blend,
                const PixelBuffers& buffers, HostDocument& document) {
    const int planes = hiPlane - loPlane + 1;
    const int bytes = SampleBytes(document);
    const uint32_t max = SampleMax(document);
    for (int y = out.top; y < out.bottom; ++y)
        for (int x = out.left; x < out.right; ++x) {
            const size_t pixel = size_t(y) * size_t(document.width) + size_t(x);
            const uint32_t m = blend ? MaskSample(document, pixel) : max;
            for (int p = 0; p < planes; ++p) {
                const uint32_t target = LayerSample(document, pixel, loPlane + p);
                const uint32_t filtered = GetSample(
                    buffers.out, size_t(y - out.top) * size_t(rowBytes) + size_t((x - out.left) * planes + p) * size_t(bytes),
                    bytes);
                SetLayerSample(document, pixel, loPlane + p, (target * (max - m) + filtered * m + max / 2) / max);
            }
        }
}

const char* SelectorName(int16_t selector) {
    static const char* const names[] = {"About", "Parameters", "Prepare", "Start", "Continue", "Finish"};
    return selector >= 0 && selector <= 5 ? names[selector] : "?";
}

}  // namespace

bool PrepareScripting(const HostOptions& options, std::string& error) {
    if (options.replay.empty()) return true;
    int32_t values[kActionIntegerCount];
    if (!ReadActionFile(options.replay, values, error)) return false;
    std::vector<DescriptorItem> items;
    for (int i = 0; i < kActionIntegerCount; ++i) items.push_back({kKeyBase + DescriptorKeyID(i), values[i]});
    replayed = MakeDescriptor(items);
    return true;
}

SessionOutcome RunFilterSession(FilterEntryPoint entry, const HostOptions& options,
                                HostDocument& document, intptr_t hostWindow, int run) {
    SessionOutcome outcome;
    abortCalls = progressCalls = 0;
    abortAfter = options.abortAfter;
    const int filterCase = EffectiveFilterCase(options);
    const bool first = run == 1;

    GuardedRecord guarded;
    FilterRecord& record = guarded.record();
    FillRecord(record, options, document, filterCase, hostWindow);
    InstallHostSuites(record, options.suites, options.handleProcs, options.descriptor,
                      int16_t(first ? options.playInfo : plugInDialogDontDisplay));
    if (record.descriptorParameters && first) {
        record.descriptorParameters->descriptor = replayed;
        replayed = nullptr;
    }

    intptr_t data = 0;  // the filter's slot, kept for the whole run
    auto call = [&](int16_t selector) -> int16_t {
        int16_t result = 0x7FFF;  // a filter that never writes its result shows
        entry(selector, &record, &data, &result);
        if (!guarded.Intact()) {
            std::printf("host error: %s wrote past the end of the filter record\n", SelectorName(selector));
            outcome.recordDamaged = true;
        }
        if (result != 0) std::printf("%s: %d\n", SelectorName(selector), result);
        return result;
    };
    auto finish = [&]() {
        record.inData = record.outData = record.maskData = nullptr;
        if (options.finish) {
            if (int16_t r = call(filterSelectorFinish)) {
                if (!outcome.result) outcome.result = r;
            }
        }
        filterParameters = record.parameters;
        if (filterParameters && !HandleIsLive(filterParameters)) {
            std::printf("host error: parameters holds a handle the host never made\n");
            outcome.protocolError = true;
            filterParameters = nullptr;
        }
    };
    auto stop = [&](int16_t result) {
        outcome.result = result;
        filterParameters = record.parameters;
        return outcome;
    };

    if (options.dialog && first) {
        if (int16_t r = call(filterSelectorParameters)) return stop(r);
    }
    if (int16_t r = call(filterSelectorPrepare)) return stop(r);
    const int16_t started = call(filterSelectorStart);
    if (started) {
        outcome.result = started;
        finish();
        return outcome;
    }
    std::printf("planes asked for: %d..%d\n", record.inLoPlane, record.inHiPlane);
    outcome.lastOutPlane = record.outHiPlane;

    PixelBuffers buffers;
    int calls = 0;
    bool blendNoted = false;
    while (!outcome.recordDamaged &&
           (!RectEmpty(record.inRect) || !RectEmpty(record.outRect) || !RectEmpty(record.maskRect))) {
        if (++calls > kMaxContinueCalls) {
            std::printf("host error: the filter kept asking for pixels\n");
            outcome.protocolError = true;
            break;
        }
        if (!SupplyPixels(record, options, filterCase, document, buffers)) {
            outcome.protocolError = true;
            break;
        }
        const Rect out = record.outRect;
        const int lo = record.outLoPlane, hi = record.outHiPlane, rowBytes = record.outRowBytes;
        if (int16_t r = call(filterSelectorContinue)) {
            outcome.result = r;
            break;
        }
        const bool blend = record.haveMask && record.autoMask;
        if (blend && !blendNoted) std::printf("autoMask set: the host blends through the selection\n");
        blendNoted |= blend;
        TakeOutput(out, lo, hi, rowBytes, blend, buffers, document);
    }
    finish();
    std::printf("Continue calls: %d\nabortProc calls: %d\nprogressProc calls: %d\n", calls, abortCalls,
                progressCalls);
    return outcome;
}

bool TakeWrittenDescriptor(const HostOptions& options, int run, std::string& error) {
    if (!options.descriptor) return true;
    PIDescriptorParameters& parameters = HostDescriptorParameters();
    bool ok = true;
    if (run == 1 && !options.record.empty()) {
        const std::vector<DescriptorItem>* items = DescriptorItems(parameters.descriptor);
        if (!items) {
            std::printf("no descriptor was written back\n");
        } else {
            int32_t values[kActionIntegerCount];
            bool complete = true;
            for (int i = 0; i < kActionIntegerCount; ++i) {
                bool found = false;
                for (const DescriptorItem& item : *items) {
                    if (item.key == kKeyBase + DescriptorKeyID(i)) {
                        values[i] = item.value;
                        found = true;
                        break;
                    }
                }
                complete &= found;
            }
            if (!complete) {
                std::printf("the descriptor written back lacks some of kk00..kk0?\n");
            } else {
                ok = WriteActionFile(options.record, values, error);
                if (ok) std::printf("recorded %s\n", options.record.c_str());
            }
        }
    }
    if (run == 1) std::printf("recordInfo: %d\n", parameters.recordInfo);
    // What the filter handed back, or the replayed step it left alone.
    if (parameters.descriptor) DisposeHostHandle(parameters.descriptor);
    parameters.descriptor = nullptr;
    return ok;
}

bool CheckHandles() {
    CheckTokensClosed();
    if (replayed) DisposeHostHandle(replayed);
    replayed = nullptr;
    bool ok = true;
    const int handles = LiveHandleCount() - (filterParameters ? 1 : 0);
    if (handles) {
        std::printf("handle problem: %d handles leaked\n", handles);
        ok = false;
    }
    if (LiveDescriptorCount()) {
        std::printf("scripting problem: %d descriptors leaked\n", LiveDescriptorCount());
        ok = false;
    }
    for (const std::string& problem : ScriptingProblems()) {
        std::printf("scripting problem: %s\n", problem.c_str());
        ok = false;
    }
    if (filterParameters) DisposeHostHandle(filterParameters);
    filterParameters = nullptr;
    return ok;
}
