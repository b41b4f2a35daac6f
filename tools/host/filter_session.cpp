#include "tools/host/filter_session.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/host/action_file.h"
#include "tools/host/host_scripting.h"

namespace {

constexpr DescriptorKeyID kKeyBase = 0x6B6B3030;  // 'kk00'
constexpr int kMaxContinueCalls = 1000;

int abortCalls = 0;
int abortAfter = -1;
int progressCalls = 0;
PlatformData platformData = {};
FilterRecord record = {};

// With abortAfter 2, calls 1 and 2 answer no and call 3 onwards answers yes; 0 stops at the very
// first call and a negative value never stops.
Boolean PI_CALLBACK HostAbortProc() {
    ++abortCalls;
    return abortAfter >= 0 && abortCalls > abortAfter;
}

void PI_CALLBACK HostProgressProc(int32_t done, int32_t total) {
    ++progressCalls;
    std::printf("progress %ld/%ld\n", long(done), long(total));
}

bool RectEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// How many planes the layer really has: a layer with editable transparency
// has a fourth plane even when the host reports only the colour planes.
int AvailablePlanes(const HostOptions& options, int filterCase) {
    // The filter case overrides the plane count: with planes 3 and an editable-transparency case,
    // plane 3 may still be requested.
    if (filterCase == filterCaseEditableTransparencyNoSelection ||
        filterCase == filterCaseEditableTransparencyWithSelection)
        return 4;
    return options.planes;
}

// Right and bottom are exclusive, so a bottom equal to the height is accepted, and so is an empty
// rectangle such as 0,0,0,0. Inverted rectangles are refused, which keeps the buffer sizes
// computed from them from going negative.
bool RectInside(const Rect& r, const HostDocument& document) {
    return r.top >= 0 && r.left >= 0 && r.bottom <= document.height && r.right <= document.width &&
           r.top <= r.bottom && r.left <= r.right;
}

// Buffers handed to the filter for one Continue call. Rows carry a few
// bytes of padding, different for each buffer, as real hosts' do.
struct PixelBuffers {
    std::vector<uint8_t> in, out, mask;
};

bool SupplyPixels(const HostOptions& options, int filterCase, HostDocument& document,
                  PixelBuffers& buffers) {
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

    const Rect& in = record.inRect;
    const int inPlanes = record.inHiPlane - record.inLoPlane + 1;
    record.inRowBytes = (in.right - in.left) * inPlanes + 3;
    buffers.in.assign(size_t(record.inRowBytes) * size_t(in.bottom - in.top) + 1, 0);
    for (int y = in.top; y < in.bottom; ++y)
        for (int x = in.left; x < in.right; ++x)
            for (int p = 0; p < inPlanes; ++p)
                buffers.in[size_t(y - in.top) * size_t(record.inRowBytes) +
                           size_t((x - in.left) * inPlanes + p)] =
                    document.rgba[(size_t(y) * size_t(document.width) + size_t(x)) * 4 +
                                  size_t(record.inLoPlane + p)];
    record.inData = RectEmpty(in) ? nullptr : buffers.in.data();

    const Rect& out = record.outRect;
    const int outPlanes = record.outHiPlane - record.outLoPlane + 1;
    record.outRowBytes = (out.right - out.left) * outPlanes + 7;
    buffers.out.assign(size_t(record.outRowBytes) * size_t(out.bottom - out.top) + 1,
                       uint8_t(options.outputFill));
    record.outData = RectEmpty(out) ? nullptr : buffers.out.data();

    const Rect& m = record.maskRect;
    record.maskData = nullptr;
    if (record.haveMask && !RectEmpty(m)) {
        record.maskRowBytes = (m.right - m.left) + 5;
        buffers.mask.assign(size_t(record.maskRowBytes) * size_t(m.bottom - m.top) + 1, 0);
        for (int y = m.top; y < m.bottom; ++y)
            for (int x = m.left; x < m.right; ++x)
                buffers.mask[size_t(y - m.top) * size_t(record.maskRowBytes) + size_t(x - m.left)] =
                    document.mask[size_t(y) * size_t(document.width) + size_t(x)];
        record.maskData = buffers.mask.data();
    }
    return true;
}

void TakeOutput(const Rect& out, int loPlane, int hiPlane, int rowBytes, const PixelBuffers& buffers,
                HostDocument& document) {
    const int planes = hiPlane - loPlane + 1;
    for (int y = out.top; y < out.bottom; ++y)
        for (int x = out.left; x < out.right; ++x)
            for (int p = 0; p < planes; ++p)
                document.rgba[(size_t(y) * size_t(document.width) + size_t(x)) * 4 + size_t(loPlane + p)] =
                    buffers.out[size_t(y - out.top) * size_t(rowBytes) + size_t((x - out.left) * planes + p)];
}

const char* SelectorName(int16_t selector) {
    static const char* const names[] = {"About", "Parameters", "Prepare", "Start", "Continue", "Finish"};
    return selector >= 0 && selector <= 5 ? names[selector] : "?";
}

int16_t Call(FilterEntryPoint entry, int16_t selector) {
    intptr_t data = 0;
    int16_t result = 0x7FFF;  // a filter that never writes its result shows
    entry(selector, &record, &data, &result);
    if (result != 0) std::printf("%s: %d\n", SelectorName(selector), result);
    return result;
}

}  // namespace

bool PrepareScripting(const HostOptions& options, std::string& error) {
    record = FilterRecord{};
    if (!options.descriptor) return true;
    InstallHostScripting(record, int16_t(options.playInfo));
    if (options.replay.empty()) return true;
    int32_t values[kActionIntegerCount];
    if (!ReadActionFile(options.replay, values, error)) return false;
    std::vector<DescriptorItem> items;
    for (int i = 0; i < kActionIntegerCount; ++i) items.push_back({kKeyBase + DescriptorKeyID(i), values[i]});
    record.descriptorParameters->descriptor = MakeDescriptor(items);
    return true;
}

SessionOutcome RunFilterSession(FilterEntryPoint entry, const HostOptions& options,
                                HostDocument& document, intptr_t hostWindow) {
    SessionOutcome outcome;
    abortCalls = progressCalls = 0;
    abortAfter = options.abortAfter;
    const int filterCase = EffectiveFilterCase(options);

    record.abortProc = HostAbortProc;
    record.progressProc = HostProgressProc;
    record.imageSize = {int16_t(document.height), int16_t(document.width)};
    record.planes = int16_t(options.planes);
    record.filterCase = int16_t(filterCase);
    record.haveMask = document.mask.empty() ? 0 : 1;
    platformData.hwnd = hostWindow;
    record.platformData = options.platformData ? &platformData : nullptr;

    auto fail = [&](int16_t result) {
        outcome.result = result;
        return outcome;
    };
    if (options.dialog) {
        if (int16_t r = Call(entry, filterSelectorParameters)) return fail(r);
    }
    if (int16_t r = Call(entry, filterSelectorPrepare)) return fail(r);
    if (int16_t r = Call(entry, filterSelectorStart)) return fail(r);
    std::printf("planes asked for: %d..%d\n", record.inLoPlane, record.inHiPlane);
    outcome.lastOutPlane = record.outHiPlane;

    PixelBuffers buffers;
    int calls = 0;
    while (!RectEmpty(record.inRect) || !RectEmpty(record.outRect) || !RectEmpty(record.maskRect)) {
        if (++calls > kMaxContinueCalls) {
            std::printf("host error: the filter kept asking for pixels\n");
            outcome.hostError = true;
            break;
        }
        if (!SupplyPixels(options, filterCase, document, buffers)) {
            outcome.hostError = true;
            break;
        }
        const Rect out = record.outRect;
        const int lo = record.outLoPlane, hi = record.outHiPlane, rowBytes = record.outRowBytes;
        if (int16_t r = Call(entry, filterSelectorContinue)) {
            outcome.result = r;
            break;
        }
        TakeOutput(out, lo, hi, rowBytes, buffers, document);
    }
    record.inData = record.outData = record.maskData = nullptr;
    if (int16_t r = Call(entry, filterSelectorFinish)) {
        if (!outcome.result) outcome.result = r;
    }
    std::printf("Continue calls: %d\nabortProc calls: %d\nprogressProc calls: %d\n", calls, abortCalls,
                progressCalls);
    return outcome;
}

bool FinishScripting(const HostOptions& options, std::string& error) {
    if (!record.descriptorParameters) return true;
    PIDescriptorParameters& parameters = *record.descriptorParameters;
    bool ok = true;
    if (!options.record.empty()) {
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
    std::printf("recordInfo: %d\n", parameters.recordInfo);
    if (parameters.descriptor) DisposeDescriptor(parameters.descriptor);
    parameters.descriptor = nullptr;
    if (LiveDescriptorCount()) std::printf("scripting problem: %d descriptors leaked\n", LiveDescriptorCount());
    for (const std::string& problem : ScriptingProblems()) std::printf("scripting problem: %s\n", problem.c_str());
    return ok;
}
