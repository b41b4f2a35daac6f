#include "engine/render_setup.h"

#include <cmath>
#include <cstdint>

#include "settings/settings_record.h"
#include "engine/float_mode.h"
#include "engine/render_context.h"

// Every double expression below keeps the order of operations of the
// design: the tables must come out bit for bit the same on every build.

namespace {

constexpr double kPi = 3.14159265358979323846;
// The divisor that turns a blur or ring size into a Gaussian sigma.
constexpr double kSigmaDivisor = 3.329042969;
// tan(pi / 4) in double precision. Written out, because the libraries differ
// in their last bit here, and the curve depends on it.
constexpr double kTanQuarterPi = 0.9999999999999999;

}  // namespace

bool RenderingForDialog(const FilterRun& run) { return run.forDialog; }

bool PreviewSwitchOff(const FilterRun& run) { return run.forDialog && run.parameters[Preview] == 0; }

int PrepareRender(FilterRun& run) {
    const EngineFloatMode floatMode;
    RenderContext& context = *run.context;
    DirectionKernel& kernel = context.kernel;
    const int32_t* p = run.parameters;
    const bool forDialog = RenderingForDialog(run);
    const int32_t invocation = context.invocationCounter;

    // The tiny term gives every run new sizes and a new signature, so the
    // analysis of another image is never reused.
    const double scale = double(run.renderScale) + invocation * 0.00001;

    const double blurSize = std::pow((p[LineWidth] + 20) / 80.0, 1.4) * scale * 75;
    PrepareBlur(context.blur, blurSize, run.width, run.height);

    // The settings that feed the analysis (the parameter table says which)
    // and nothing else: the others never make it stale. Radius enters
    // through the kernel's radius.
    const double signature = (p[Sharpness] + 10) * 6.78901 + (p[LineWidth] + 10) * 7.89012 +
                             (p[Turbulence] + 10) * 9.01234 + (invocation + 10) * 11.23456 +
                             (p[Angle] + 10) * 13.57807 + (p[Mode] + 10) * 11.59907 +
                             (forDialog ? 11 : 10) * 0.784512;

    kernel.twist = (p[Turbulence] - 50) / 5.0;
    kernel.directionCount = forDialog ? 32 : 64;
    kernel.weightThreshold = forDialog ? 20 : 0;

    const int32_t radius = int32_t(((p[Radius] + 40) * 600 / 140) * scale);
    ConfigureKernel(kernel, radius, signature, run.width, run.height);

    BuildBrightnessCurve(context.brightnessCurve, p[Brightness]);
    return 0;
}

void PrepareBlur(BlurTable& blur, double size, int32_t width, int32_t height) {
    const EngineFloatMode floatMode;
    blur.width = width;
    blur.height = height;
    if (size == blur.size) return;
    blur.size = size;

    const double sigma = (size / 5 + 1) / kSigmaDivisor;
    const double k = 1 / std::sqrt(sigma * 2 * kPi);
    for (int i = 0; i < kBlurTableSize; ++i) {
        const int square = (i - kBlurTableCentre) * (i - kBlurTableCentre);
        blur.weight[i] = int32_t(std::exp(square / (sigma * sigma * -2)) * k * 40 * 10);
    }
    // The centre weight is at least 1 for every blur size a render can ask
    // for; the fallback only keeps the bounds sane.
    int start = 0;
    while (start < kBlurTableCentre && blur.weight[start] == 0) ++start;
    blur.start = start;
    blur.end = kBlurTableSize - start;
}

void ConfigureKernel(DirectionKernel& kernel, int32_t radius, double signature, int32_t width, int32_t height) {
    // A NaN signature compares unequal, and so counts as a change.
    if (radius != kernel.radius || width != kernel.width || height != kernel.height ||
        !(signature == kernel.signature)) {
        kernel.stale = 1;
    }
    kernel.radius = radius;
    kernel.signature = signature;
    kernel.width = width;
    kernel.height = height;

    int32_t third = radius / 3;
    if (third < 6) third = 6;
    kernel.radiusThird = third;

    int32_t rings = third / 4;
    if (rings > 199) rings = 199;
    if (rings > 100) rings = 100;
    if (rings < 3) rings = 3;
    kernel.ringCount = rings;

    BuildDirectionTable(kernel, kernel.twist);
}

void BuildDirectionTable(DirectionKernel& kernel, double twist) {
    const EngineFloatMode floatMode;
    const int32_t D = kernel.directionCount;
    const int32_t N = kernel.ringCount;
    const int32_t width = kernel.width;

    kernel.entryCount = 0;
    int32_t sum = 0;
    const double sigma = (kernel.radiusThird / 3.0 + 1) / kSigmaDivisor;
    const double k = 1 / std::sqrt(sigma * 2 * kPi);

    for (int32_t r = 0; r < N; ++r) {
        if (kernel.entryCount >= kMaxKernelEntries) continue;
        // The bell is centred on ring 1, not on ring 0.
        const int32_t w = int32_t(std::exp((1 - r) * (1 - r) / (sigma * sigma * -2)) * k * 500);
        sum += w;
        // Light rings are merged into the next ring that reaches the
        // threshold; a remainder after the last ring is dropped.
        if (sum < kernel.weightThreshold) continue;

        const int32_t emitted = kernel.entryCount / D;
        kernel.ringWeight[emitted] = sum;
        for (int32_t j = 0; j < D; ++j) {
            const double theta = (D * 0.0625 * twist * r / N + (D * 0.5 + 0.5 + j)) * kPi / D;
            int32_t column = int32_t(std::sin(theta) * r);
            int32_t row = int32_t(std::cos(theta) * r);
            if (column < 1 - N) column = 1 - N;
            if (column > N - 1) column = N - 1;
            if (row < 1 - N) row = 1 - N;
            if (row > N - 1) row = N - 1;
            const int32_t e = kernel.entryCount;
            kernel.columnOffset[e] = column;
            kernel.rowOffset[e] = row;
            kernel.sampleOffset[e] = row * width + column;
            kernel.entryCount = e + 1;
        }
        sum = 0;
    }
}

void BuildBrightnessCurve(int16_t (&curve)[kCurveSize], int32_t brightness) {
    const EngineFloatMode floatMode;
    const double c = kTanQuarterPi;
    const bool darken = brightness <= 50;
    const double exponent = darken ? (100 - brightness) / 50.0 : brightness / 50.0;
    for (int i = 0; i < kCurveSize; ++i) {
        const double base = darken ? i / 4095.0 : (4095 - i) / 4095.0;
        double t = std::pow(base, exponent);
        if (t < 0) t = 0;
        if (t > 1) t = 1;
        double u = (t - 0.5) * c + 0.5;
        if (u < 0) u = 0;
        if (u > 1) u = 1;
        curve[i] = int16_t(darken ? int32_t(u * 4095) : int32_t(4095 - u * 4095));
    }
}
