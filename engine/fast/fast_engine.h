// The fast pass engine: the reference's six passes computed with vector
// kernels (SSE2, AVX2 or AVX-512, chosen once from the processor) on the
// engine's own threads, leaving exactly the reference engine's bytes.
//
// It plugs into the driver through the pass-engine seam (pass_engine.h) and
// is the default engine. Each band the driver hands it is cut into tasks
// (rows, column groups, or tiles of the analysis sized so that the luminance
// a ray can reach stays in the core's cache) that the calling thread and the
// helpers share; a band is complete when runRows returns, so the driver's
// polls between bands, and stopping or restarting a render there, work as
// with the reference. Under a stop request (pass_engine.h) no worker starts
// another task and the band is left unfinished. The result does not depend
// on the thread count, the band or the tile size.
//
// Between the dialog's renders it keeps what passes 0 to 3 computed while
// their inputs stay the same (KeepPreviousRenderResults, pass_engine.h).
//
// Its threads, scratch and kept results belong to the run's render context:
// each context has a pool of its own, whose helpers start within a render
// and end with it, so renders with different contexts run side by side on
// different threads, each with up to FastEngineThreads() threads. The
// settings below are the process's: make them while no render runs.
//
// Where its preconditions do not hold (parameters outside their stored
// ranges, sums that would not fit its integer lanes, a kernel that does not
// match the image), a pass falls back to the reference for that band.
#pragma once

#include <cstdint>

#include "engine/pass_engine.h"

enum class FastPath { Auto, Sse2, Avx2, Avx512 };
struct FastKernels;

const PassEngine& FastPassEngine();

// True when this processor can run the path (Auto and SSE2 always).
bool FastPathAvailable(FastPath path);
// Selects the kernels (Auto: the widest the processor has). False, and no
// change, when the processor lacks the path.
bool SetFastPath(FastPath path);
FastPath RequestedFastPath();
// The kernels renders use now: never Auto.
FastPath ActiveFastPath();
const char* FastPathName(FastPath path);
// "auto", "sse2", "avx2" or "avx512", any case.
bool ParseFastPath(const char* text, FastPath& path);

// Renders with these kernels, whatever the path, until called with null.
// For tests of kernel forms that no path of this build selects.
void OverrideFastKernels(const FastKernels* kernels);

// Threads a render uses, the calling thread included, at most 64; 0 means
// one per processor.
void SetFastEngineThreads(int32_t threads);
// The thread count renders use now.
int32_t FastEngineThreads();

// Tile height and width of the analysis in pixels; 0 chooses them from the
// image, the cache and the thread count. For tests and measurements.
void SetFastEngineTiling(int32_t tileRows, int32_t tileColumns);

// The analysis forms the share of the rings that sample the pixel itself
// (in every direction) once for all directions; false keeps them in the ray
// tables like any other ring, as for a kernel without such rings. For tests.
void SetFastEngineCentreRingsApart(bool apart);

// Bands the fast engine has handed to the reference since the module was
// loaded, because a precondition of its kernels did not hold. For tests.
int64_t FastEngineFallbackBands();

// Passes the fast engine did not have to run again since the module was
// loaded, because the dialog's previous render left their results for the
// same inputs (KeepPreviousRenderResults): the softened copy (pass 0's
// second half), the blur (passes 1 and 2) and the sharpening (pass 3).
struct FastKeptPasses {
    int64_t soften = 0, blur = 0, sharpen = 0;
};
FastKeptPasses FastEngineKeptPasses();

// Applies TORQUEL_THREADS (a thread count) and TORQUEL_ENGINE ("reference",
// "auto", "sse2", "avx2" or "avx512"; a path this processor lacks means
// "auto") and returns the engine kind to select.
EngineKind ConfigureFastEngineFromEnvironment();
