// Test helpers for the engine: a host image behind a FilterRecord, the
// settings that go with it, and byte hashes.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/parameters.h"
#include "settings/settings_record.h"
#include "engine/float_mode.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "host_interface/plugin_interface.h"

namespace engine_test {

inline uint64_t Fnv1a(const uint8_t* bytes, size_t count, uint64_t hash = 1469598103934665603ull) {
    for (size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

template <typename T>
uint64_t HashValues(const T* values, size_t count, uint64_t hash = 1469598103934665603ull) {
    return Fnv1a(reinterpret_cast<const uint8_t*>(values), count * sizeof(T), hash);
}

// A colourful test picture with lines in several directions, so that the
// analysis has something to follow; distinct per channel, so that a swapped
// channel or a transposed index shows.
inline void PaintPattern(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t planes,
                         int32_t stride) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[size_t(y) * stride + size_t(x) * planes];
            const bool stripe = ((x + 2 * y) / 5) % 3 == 0;
            const bool ring = ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) /
                                  40 % 4 == 1;
            p[0] = uint8_t(stripe ? 230 : 40 + (x * 180) / (width > 1 ? width : 1));
            p[1] = uint8_t(ring ? 20 : 60 + (y * 170) / (height > 1 ? height : 1));
            p[2] = uint8_t((x * 7 + y * 13) % 200 + (stripe ? 50 : 0));
            if (planes > 3) p[3] = uint8_t(x * 31 + y * 17 + 5);
        }
    }
}

// One host image: input, output and optional mask with their own strides
// (each row padded by the given number of bytes), a FilterRecord pointing at
// them, a store and a run. The output starts filled with 0xAB so that bytes
// the render must not touch can be checked.
struct HostImage {
    int32_t width, height, planes;
    int32_t inStride, outStride, maskStride;
    std::vector<uint8_t> in, out, mask;
    FilterRecord record{};
    SettingsStore store;
    FilterRun run;

    HostImage(int32_t w, int32_t h, int32_t p = 3, int32_t inPad = 0, int32_t outPad = 0)
        : width(w), height(h), planes(p), inStride(w * p + inPad), outStride(w * p + outPad),
          maskStride(0) {
        in.assign(size_t(inStride) * h, 0);
        out.assign(size_t(outStride) * h, 0xAB);
        PaintPattern(in, w, h, p, inStride);
        record.imageSize.h = int16_t(w);
        record.imageSize.v = int16_t(h);
        record.planes = int16_t(p);
        record.inData = in.data();
        record.outData = out.data();
        record.inRowBytes = inStride;
        record.outRowBytes = outStride;
        InitSettingsStore(store, &record, kSettingsSubkey);
        store.planes = p;
        store.renderScale = 1.0f;
        run.store = &store;
        int32_t defaults[kParameterCount];
        DefaultParameters(defaults);
        SetParameters(defaults);
    }

    void AddMask(int32_t pad) {
        maskStride = width + pad;
        mask.assign(size_t(maskStride) * height, 255);
        record.haveMask = 1;
        record.maskData = mask.data();
        record.maskRowBytes = maskStride;
    }

    void SetParameters(const int32_t values[kParameterCount]) {
        PackParameters(store.record, values);
        SealRecord(store.record, false);
    }

    void SetParameter(int index, int32_t value) {
        int32_t values[kParameterCount];
        UnpackParameters(store.record, values);
        values[index] = value;
        SetParameters(values);
    }

    // Allocates work buffers for this image and renders the final path.
    int16_t Render() {
        if (WorkBufferPixelCapacity() < int64_t(width) * height &&
            !AllocateWorkBuffers(int64_t(width) * height)) {
            return memFullErr;
        }
        return RenderEffect(run);
    }

    // The output's RGB (and fourth plane) bytes without row padding.
    std::vector<uint8_t> OutputPixels(int channels = -1) const {
        if (channels < 0) channels = planes;
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                for (int c = 0; c < channels; ++c) pixels.push_back(out[size_t(y) * outStride + size_t(x) * planes + c]);
            }
        }
        return pixels;
    }

    uint8_t Source(int32_t x, int32_t y, int c) const { return in[size_t(y) * inStride + size_t(x) * planes + c]; }
    uint8_t Output(int32_t x, int32_t y, int c) const { return out[size_t(y) * outStride + size_t(x) * planes + c]; }
};

// Puts the engine back to its state at module load, with a given
// InvocationCounter and no dialog.
inline void FreshEngine(int32_t counter = 1) {
    ResetEngineState();
    InvocationCounter = counter;
    CurrentJHost = nullptr;
}

// Any non-null pointer stands for the dialog: the engine never dereferences it.
inline JHost* DialogToken() {
    static int token;
    return reinterpret_cast<JHost*>(&token);
}

// What a host may leave behind: x87 at 24-bit precision rounding toward
// zero, SSE rounding toward zero with denormals flushed.
inline FloatMode HostileFloatMode() {
    FloatMode mode;
    mode.x87Control = 0x0C7F;
    mode.sseControl = 0x1F80 | 0x6000 | 0x8040;
    return mode;
}

}  // namespace engine_test
