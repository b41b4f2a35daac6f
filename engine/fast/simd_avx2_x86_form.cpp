// The AVX2 kernels as the x86 build compiles them (two int16 vectors per
// analysis block row), built into the native tests only: the emulator that
// runs the x86 programs here gets AVX2 wrong, so this is where that form's
// logic is checked against the reference. What is left untested is the
// 32-bit code generation alone.
#define TORQUEL_AVX2_X86_FORM 1
#include "engine/fast/simd_avx2.cpp"
