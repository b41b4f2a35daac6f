/*
 * Reads and sets the calling thread's x87 control word and SSE control register, with a scope
 * object that saves the caller's mode on construction and writes it back on destruction. On other
 * processors the mode stays zero and nothing is written.
 */
#include "engine/float_mode.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TORQUEL_X86_FLOAT_MODE 1
#endif

namespace {

// x87: all exceptions masked, 64-bit precision, round to nearest.
constexpr uint16_t kEngineX87Control = 0x037F;
// SSE: rounding (bits 13-14), flush-to-zero (15) and denormals-are-zero (6)
// cleared, exception masks (7-12) set.
constexpr uint32_t kSseModeBits = 0xE040;
constexpr uint32_t kSseExceptionMasks = 0x1F80;

}  // namespace

FloatMode CurrentFloatMode() {
    FloatMode mode;
#ifdef TORQUEL_X86_FLOAT_MODE
    __asm__ __volatile__("fnstcw %0" : "=m"(mode.x87Control));
    mode.sseControl = _mm_getcsr();
#endif
    return mode;
}

void ApplyFloatMode(const FloatMode& mode) {
#ifdef TORQUEL_X86_FLOAT_MODE
    __asm__ __volatile__("fldcw %0" : : "m"(mode.x87Control));
    _mm_setcsr(mode.sseControl);
#else
    (void)mode;
#endif
}

EngineFloatMode::EngineFloatMode() : saved_(CurrentFloatMode()) {
#ifdef TORQUEL_X86_FLOAT_MODE
    FloatMode mode;
    mode.x87Control = kEngineX87Control;
    // Built from the saved register, so bits outside the two masks carry over unchanged: a host's
    // 0x9FC0 becomes 0x1F80.
    mode.sseControl = (saved_.sseControl & ~kSseModeBits) | kSseExceptionMasks;
    ApplyFloatMode(mode);
#endif
}

EngineFloatMode::~EngineFloatMode() { ApplyFloatMode(saved_); }
