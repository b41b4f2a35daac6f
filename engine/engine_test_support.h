// Test helpers for the engine: a host image behind a FilterRecord, the
// settings that go with it, byte hashes, and guarded copies of the buffers a
// render reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "settings/parameters.h"
#include "settings/settings_record.h"
#include "engine/float_mode.h"
#include "engine/render_context.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "host_interface/plugin_interface.h"

namespace engine_test {

// The render context the tests' runs use unless they make their own.
inline RenderContext& TestContext() {
    static RenderContext* context = new RenderContext;
    return *context;
}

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

// A block of bytes whose edges are watched: where the system offers page
// protection (Linux), the block ends right before a page that may not be
// touched, so reading or writing one byte past its end stops the process;
// the rest of its first page, before the block, holds canary bytes that
// Intact() checks. Elsewhere (Windows) canaries stand on both sides, which
// catches writes only.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t size) : size_(size) {
#if defined(__unix__)
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t body = (size + page - 1) / page * page;
        mapped_ = body + page;
        base_ = Spare(mapped_);
        if (!base_) {
            void* memory = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) std::abort();
            base_ = static_cast<uint8_t*>(memory);
            if (mprotect(base_ + body, page, PROT_NONE) != 0) std::abort();
        }
        data_ = base_ + body - size;
        front_ = body - size;
        back_ = 0;
#else
        front_ = back_ = 64;
        base_ = static_cast<uint8_t*>(std::malloc(front_ + size + back_));
        if (!base_) std::abort();
        data_ = base_ + front_;
#endif
        std::memset(base_, kCanary, front_);
        std::memset(data_ + size_, kCanary, back_);
    }
    ~GuardedBytes() {
#if defined(__unix__)
        // Kept for the next block of the same size: tests render the same
        // sizes many times, and a new mapping costs system calls and faults.
        std::vector<Block>& spares = Spares();
        if (spares.size() == 64) {
            munmap(spares.front().base, spares.front().mapped);
            spares.erase(spares.begin());
        }
        spares.push_back({mapped_, base_});
#else
        std::free(base_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() const { return data_; }
    bool Intact() const {
        for (size_t i = 0; i < front_; ++i) {
            if (base_[i] != kCanary) return false;
        }
        for (size_t i = 0; i < back_; ++i) {
            if (data_[size_ + i] != kCanary) return false;
        }
        return true;
    }

private:
#if defined(__unix__)
    struct Block {
        size_t mapped;
        uint8_t* base;
    };
    static std::vector<Block>& Spares() {
        static std::vector<Block> spares;
        return spares;
    }
    static uint8_t* Spare(size_t mapped) {
        std::vector<Block>& spares = Spares();
        for (size_t i = 0; i < spares.size(); ++i) {
            if (spares[i].mapped == mapped) {
                uint8_t* base = spares[i].base;
                spares.erase(spares.begin() + std::ptrdiff_t(i));
                return base;
            }
        }
        return nullptr;
    }
#endif
    static constexpr uint8_t kCanary = 0xC5;
    size_t size_, front_ = 0, back_ = 0;
    size_t mapped_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// For the span of one render, moves a buffer into guarded memory of its
// exact size: the pointer is redirected to a guarded copy and, at the end,
// the contents are copied back, the pointer restored and the canaries
// checked. A null pointer or an empty buffer is left alone.
class GuardedCopy {
public:
    GuardedCopy(void*& pointer, size_t size, const char* name) : pointer_(pointer), name_(name) {
        if (!pointer || size == 0) return;
        original_ = pointer;
        size_ = size;
        guarded_ = new GuardedBytes(size);
        std::memcpy(guarded_->data(), original_, size);
        pointer = guarded_->data();
    }
    ~GuardedCopy() {
        if (!guarded_) return;
        std::memcpy(original_, guarded_->data(), size_);
        pointer_ = original_;
        EXPECT_TRUE(guarded_->Intact()) << "a render wrote outside " << name_;
        delete guarded_;
    }
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;

private:
    void*& pointer_;
    const char* name_;
    void* original_ = nullptr;
    size_t size_ = 0;
    GuardedBytes* guarded_ = nullptr;
};

// The five work buffers, for as many pixels as they were allocated for,
// each in guarded memory of its exact size while this lives.
class GuardedWorkBuffers {
public:
    explicit GuardedWorkBuffers(WorkBuffers& buffers)
        : pixels_(size_t(buffers.capacity)),
          colour_(Pointer(buffers.colour), pixels_ * 6, "ColourBuffer"),
          analysis_(Pointer(buffers.analysis), pixels_ * 6, "AnalysisBuffer"),
          plus_(Pointer(buffers.plusLuma), pixels_ * 2, "PlusLumaBuffer"),
          minus_(Pointer(buffers.minusLuma), pixels_ * 2, "MinusLumaBuffer"),
          soft_(Pointer(buffers.soft), pixels_ * 3, "SoftBuffer") {}

private:
    template <typename T>
    static void*& Pointer(T*& buffer) {
        return reinterpret_cast<void*&>(buffer);
    }
    size_t pixels_;
    GuardedCopy colour_, analysis_, plus_, minus_, soft_;
};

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
        run.context = &TestContext();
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

    // Points the run at the host's buffers as the final path does, with the
    // record's parameters, for tests that drive the passes themselves.
    void Target() {
        UnpackRecord(run);
        run.bytesPerPixel = planes;
        run.source = static_cast<const uint8_t*>(record.inData);
        run.destination = static_cast<uint8_t*>(record.outData);
        run.mask = record.haveMask ? static_cast<const uint8_t*>(record.maskData) : nullptr;
        run.width = width;
        run.height = height;
        run.sourceStride = inStride;
        run.destinationStride = outStride;
        run.maskStride = maskStride;
        run.renderScale = store.renderScale;
    }

    // Allocates work buffers for this image and renders the final path, on
    // guarded copies of the host's buffers and of the work buffers.
    int16_t Render() {
        WorkBuffers& buffers = run.context->buffers;
        if (buffers.capacity < int64_t(width) * height && !AllocateWorkBuffers(buffers, int64_t(width) * height)) {
            return memFullErr;
        }
        const Guards guards(*this);
        return RenderEffect(run);
    }

    // The host's three buffers (those the record points at) and the work
    // buffers in guarded memory while this lives.
    struct Guards {
        explicit Guards(HostImage& image)
            : in(Pointer(image.record.inData, image.in), image.in.size(), "the input"),
              out(Pointer(image.record.outData, image.out), image.out.size(), "the output"),
              mask(Pointer(image.record.maskData, image.mask), image.mask.size(), "the mask"),
              work(image.run.context->buffers) {}
        static void*& Pointer(void*& pointer, std::vector<uint8_t>& buffer) {
            static void* none;
            none = nullptr;
            return pointer == buffer.data() ? pointer : none;
        }
        GuardedCopy in, out, mask;
        GuardedWorkBuffers work;
    };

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

// Puts the tests' context back to its state at module load, with a given
// invocation counter.
inline void FreshEngine(int32_t counter = 1) {
    TestContext().Reset();
    TestContext().invocationCounter = counter;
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
