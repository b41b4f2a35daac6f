#include "engine/work_buffers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

int16_t* ColourBuffer = nullptr;
int16_t* AnalysisBuffer = nullptr;
int16_t* PlusLumaBuffer = nullptr;
int16_t* MinusLumaBuffer = nullptr;
uint8_t* SoftBuffer = nullptr;

static int64_t AllocatedPixels = 0;
static int FailingBuffer = -1;
static int BufferIndex = 0;

// Bytes for count elements of elementBytes, or 0 when the size cannot be
// addressed here (a 32-bit process meeting a very large image).
static size_t ByteCount(int64_t count, int64_t elementBytes) {
    if (count < 1) count = 1;  // never ask for 0 bytes: a null result would read as failure
    const uint64_t bytes = uint64_t(count) * uint64_t(elementBytes);
    if (bytes / uint64_t(elementBytes) != uint64_t(count) || bytes > uint64_t(SIZE_MAX)) return 0;
    return size_t(bytes);
}

// Memory for a buffer that free() releases. On Linux, large buffers ask for
// huge pages: a render writes every byte of them once, and the first touch
// of each 4 KiB page otherwise costs a page fault.
static void* LargeAllocation(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kHugePage = size_t(2) << 20;
    if (bytes >= 2 * kHugePage && bytes <= SIZE_MAX - kHugePage) {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* memory = std::aligned_alloc(kHugePage, rounded)) {
            madvise(memory, rounded, MADV_HUGEPAGE);  // only a hint: the memory serves either way
            return memory;
        }
    }
#endif
    return std::malloc(bytes);
}

template <typename T>
static bool Obtain(T*& buffer, int64_t pixelCount, int64_t elementsPerPixel) {
    if (pixelCount > INT64_MAX / elementsPerPixel) return false;
    const size_t bytes = ByteCount(pixelCount * elementsPerPixel, int64_t(sizeof(T)));
    if (bytes == 0 || BufferIndex++ == FailingBuffer) return false;
    buffer = static_cast<T*>(LargeAllocation(bytes));
    return buffer != nullptr;
}

bool AllocateWorkBuffers(int64_t pixelCount) {
    ReleaseWorkBuffers();
    BufferIndex = 0;
    const bool ok = pixelCount >= 0 && Obtain(ColourBuffer, pixelCount, 3) &&
                    Obtain(AnalysisBuffer, pixelCount, 3) && Obtain(PlusLumaBuffer, pixelCount, 1) &&
                    Obtain(MinusLumaBuffer, pixelCount, 1) && Obtain(SoftBuffer, pixelCount, 3);
    FailingBuffer = -1;
    if (!ok) {
        ReleaseWorkBuffers();
        return false;
    }
    AllocatedPixels = pixelCount;
    return true;
}

void ReleaseWorkBuffers() {
    std::free(ColourBuffer);
    std::free(AnalysisBuffer);
    std::free(PlusLumaBuffer);
    std::free(MinusLumaBuffer);
    std::free(SoftBuffer);
    ColourBuffer = AnalysisBuffer = PlusLumaBuffer = MinusLumaBuffer = nullptr;
    SoftBuffer = nullptr;
    AllocatedPixels = 0;
}

int64_t WorkBufferPixelCapacity() { return AllocatedPixels; }

void FailWorkBufferAllocationForTest(int index) { FailingBuffer = index; }
