// The floating-point mode the engine's results are defined in.
//
// Table building and the analysis call exp, pow, sin, cos and sqrt. Some
// mathematical libraries (the x86 and x86-64 Windows ones among them)
// compute these on the x87 unit, whose precision and rounding control belong
// to the thread and, inside a plug-in, to the host application, which may
// have lowered them. So the engine sets the mode itself wherever it computes
// in floating point: x87 at 64-bit precision, SSE and x87 rounding to
// nearest, denormals kept, every exception masked. Elsewhere this is a no-op.
//
// A pass engine that runs passes on other threads must hold an
// EngineFloatMode on each of them.
#pragma once

#include <cstdint>

struct FloatMode {
    uint16_t x87Control = 0;
    uint32_t sseControl = 0;
};

FloatMode CurrentFloatMode();
void ApplyFloatMode(const FloatMode& mode);

// Sets the engine's mode for its lifetime and then restores the caller's.
class EngineFloatMode {
public:
    EngineFloatMode();
    ~EngineFloatMode();
    EngineFloatMode(const EngineFloatMode&) = delete;
    EngineFloatMode& operator=(const EngineFloatMode&) = delete;

private:
    FloatMode saved_;
};
