#include "engine/work_buffers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// A test's request that one allocation fail.
std::atomic<int> FailingBuffer{-1};

// Bytes for count elements of elementBytes, or 0 when the size cannot be
// addressed here (a 32-bit process meeting a very large image).
size_t ByteCount(int64_t count, int64_t elementBytes) {
    if (count < 1) count = 1;  // never ask for 0 bytes: a null result would read as failure
    const uint64_t bytes = uint64_t(count) * uint64_t(elementBytes);
    if (bytes / uint64_t(elementBytes) != uint64_t(count) || bytes > uint64_t(SIZE_MAX)) return 0;
    return size_t(bytes);
}

// Memory for a buffer that free() releases. On Linux, large buffers ask for
// huge pages: a render writes every byte of them once, and the first touch
// of each 4 KiB page otherwise costs a page fault.
void* LargeAllocation(size_t bytes) {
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
bool Obtain(T*& buffer, int64_t pixelCount, int64_t elementsPerPixel, int index, int failing) {
    if (pixelCount > INT64_MAX / elementsPerPixel) return false;
    const size_t bytes = ByteCount(pixelCount * elementsPerPixel, int64_t(sizeof(T)));
    if (bytes == 0 || index == failing) return false;
    buffer = static_cast<T*>(LargeAllocation(bytes));
    return buffer != nullptr;
}

}  // namespace

bool AllocateWorkBuffers(WorkBuffers& buffers, int64_t pixelCount) {
    ReleaseWorkBuffers(buffers);
    buffers.owned = true;
    const int failing = FailingBuffer.exchange(-1);
    const bool ok = pixelCount >= 0 && Obtain(buffers.colour, pixelCount, 3, 0, failing) &&
                    Obtain(buffers.analysis, pixelCount, 3, 1, failing) &&
                    Obtain(buffers.plusLuma, pixelCount, 1, 2, failing) &&
                    Obtain(buffers.minusLuma, pixelCount, 1, 3, failing) &&
                    Obtain(buffers.soft, pixelCount, 3, 4, failing);
    if (!ok) {
        ReleaseWorkBuffers(buffers);
        return false;
    }
    buffers.capacity = pixelCount;
    return true;
}

void ReleaseWorkBuffers(WorkBuffers& buffers) {
    if (buffers.owned) {
        std::free(buffers.colour);
        std::free(buffers.analysis);
        std::free(buffers.plusLuma);
        std::free(buffers.minusLuma);
        std::free(buffers.soft);
    }
    buffers = WorkBuffers{};
}

WorkBuffers WorkBuffersPast(const WorkBuffers& whole, int64_t pixels) {
    WorkBuffers view;
    if (pixels < 0 || pixels > whole.capacity) return view;
    view.colour = whole.colour + pixels * 3;
    view.analysis = whole.analysis + pixels * 3;
    view.plusLuma = whole.plusLuma + pixels;
    view.minusLuma = whole.minusLuma + pixels;
    view.soft = whole.soft + pixels * 3;
    view.capacity = whole.capacity - pixels;
    return view;
}

void FailWorkBufferAllocationForTest(int index) { FailingBuffer.store(index); }
