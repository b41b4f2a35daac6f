// What the processor (and the operating system, which must save the wide
// registers) offers to the fast engine's kernels.
#pragma once

// AVX2.
bool ProcessorHasAvx2();
// AVX-512 F, BW, VL and VNNI, all of which the AVX-512 kernels use.
bool ProcessorHasAvx512();
