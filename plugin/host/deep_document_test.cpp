// A 16-bit document through the filter's selectors renders as the 8-bit
// render of the picture it rounds to, mapped back to 16 bits, with every
// sample the effect left as it was keeping the document's own value.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/deep_samples.h"
#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "engine/work_buffers.h"
#include "plugin/host/filter_selectors.h"
#include "plugin/host/module_state.h"
#include "settings/builtin_presets.h"
#include "settings/memory_registry.h"
#include "settings/settings_store_io.h"

namespace {

constexpr int16_t kRows = 9, kColumns = 13;
constexpr int kInPadding = 6, kOutPadding = 10, kMaskPadding = 4;
constexpr uint8_t kOutFill = 0x5A;

// What the dialog seam saw of the record, and its answer.
struct DialogView {
    int calls = 0;
    std::vector<uint8_t> picture, mask;
    int32_t inRowBytes = 0, maskRowBytes = 0;
    int16_t answer = noErr;
};
DialogView seen;

void LookingDialog(SettingsStore& store, FilterRun&) {
    ++seen.calls;
    const FilterRecord& host = *store.filterRecord;
    seen.inRowBytes = host.inRowBytes;
    seen.maskRowBytes = host.maskRowBytes;
    const uint8_t* in = static_cast<const uint8_t*>(host.inData);
    seen.picture.assign(in, in + size_t(host.inRowBytes) * kRows);
    seen.mask.clear();
    if (host.maskData) {
        const uint8_t* mask = static_cast<const uint8_t*>(host.maskData);
        seen.mask.assign(mask, mask + size_t(host.maskRowBytes) * kRows);
    }
    RunResult = seen.answer;
}

// A layer of kColumns x kRows with `planes` planes and an optional
// selection, at 16 bits and rounded to 8; the 16-bit values are no
// expansions of 8-bit ones, so a lost sample shows.
struct Layer {
    int planes = 3;
    bool selection = false;
    std::vector<uint16_t> deep, deepMask;
    std::vector<uint8_t> rounded, roundedMask;

    Layer(int planeCount, bool withSelection) : planes(planeCount), selection(withSelection) {
        const size_t samples = size_t(kRows) * kColumns * size_t(planes);
        for (size_t i = 0; i < samples; ++i) deep.push_back(uint16_t((i * 7919 + 13) % 32769));
        for (uint16_t v : deep) rounded.push_back(ReduceDeepSample(v, kHostDeepMax));
        if (!selection) return;
        // Unselected on the left, partly selected in the middle, fully on the right.
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                deepMask.push_back(x < 4 ? uint16_t(y * 3) : x < 9 ? uint16_t(x * 2900 + y * 101) : uint16_t(32768));
        for (uint16_t m : deepMask) roundedMask.push_back(ReduceDeepSample(m, kHostDeepMax));
    }
    size_t RowSamples() const { return size_t(kColumns) * size_t(planes); }
};

class DeepDocument : public ::testing::Test {
protected:
    DeepDocument() {
        seen = DialogView();
        ShowDialogRequest = 0;
        services.messages = &messages;
        services.runMainDialog = LookingDialog;
        BuiltinPresetRecord(6, lastUsed);
    }
    ~DeepDocument() override { Call(filterSelectorFinish); }

    int16_t Call(int16_t selector) {
        int16_t result = 12345;
        DispatchSelector(selector, &record, &result, services);
        return result;
    }

    void NewRecord(const Layer& layer, int32_t depth, int16_t imageMode) {
        registry = MemoryRegistry();
        registry.Put(kSettingsSubkey, kLastUsedValueName, std::vector<uint8_t>(lastUsed, lastUsed + 64));
        services.registry = &registry;
        record = FilterRecord{};
        record.imageSize = {kRows, kColumns};
        record.planes = int16_t(layer.planes);
        record.filterCase = layer.planes == 4 ? (layer.selection ? filterCaseEditableTransparencyWithSelection
                                                                 : filterCaseEditableTransparencyNoSelection)
                                              : (layer.selection ? filterCaseFlatImageWithSelection
                                                                 : filterCaseFlatImageNoSelection);
        record.haveMask = layer.selection;
        record.depth = depth;
        record.imageMode = imageMode;
    }

    // Start, the pixels at `bytesPerSample`, Continue; the output's samples.
    std::vector<uint16_t> Run(const Layer& layer, int bytesPerSample, int16_t expectedResult = noErr) {
        EXPECT_EQ(Call(filterSelectorStart), noErr);
        EXPECT_EQ(record.inHiPlane, layer.planes - 1);
        const size_t rowSamples = layer.RowSamples();
        auto rows = [&](std::vector<uint8_t>& buffer, int32_t& rowBytes, size_t perRow, int padding,
                        const std::vector<uint16_t>& deep, const std::vector<uint8_t>& rounded, uint8_t fill) {
            rowBytes = int32_t(perRow) * bytesPerSample + padding;
            buffer.assign(size_t(rowBytes) * kRows, fill);
            for (size_t i = 0; i < deep.size(); ++i) {
                uint8_t* at = &buffer[(i / perRow) * size_t(rowBytes) + (i % perRow) * size_t(bytesPerSample)];
                if (bytesPerSample == 2) {
                    std::memcpy(at, &deep[i], 2);
                } else {
                    *at = rounded[i];
                }
            }
        };
        rows(in, record.inRowBytes, rowSamples, kInPadding, layer.deep, layer.rounded, 0xC3);
        rows(out, record.outRowBytes, rowSamples, kOutPadding, {}, {}, kOutFill);
        record.inData = in.data();
        record.outData = out.data();
        if (layer.selection) {
            rows(mask, record.maskRowBytes, kColumns, kMaskPadding, layer.deepMask, layer.roundedMask, 0x3C);
            record.maskData = mask.data();
        }
        inData = record.inData;
        // Each run as the first of a freshly loaded module, with the same
        // run counter (it tunes the render).
        ModuleEngine.Reset();
        ModuleEngine.invocationCounter = 5;
        EXPECT_EQ(Call(filterSelectorContinue), expectedResult);
        std::vector<uint16_t> samples;
        for (size_t i = 0; i < layer.deep.size(); ++i) {
            const uint8_t* at = &out[(i / rowSamples) * size_t(record.outRowBytes) + (i % rowSamples) * size_t(bytesPerSample)];
            uint16_t v = *at;
            if (bytesPerSample == 2) std::memcpy(&v, at, 2);
            samples.push_back(v);
        }
        return samples;
    }

    // The padding past each output row is the host's.
    void ExpectOutputPaddingKept(const Layer& layer, int bytesPerSample) {
        for (int y = 0; y < kRows; ++y)
            for (int i = 0; i < kOutPadding; ++i)
                ASSERT_EQ(out[size_t(y) * size_t(record.outRowBytes) + layer.RowSamples() * size_t(bytesPerSample) + size_t(i)],
                          kOutFill) << "row " << y;
    }

    uint8_t lastUsed[64];
    MemoryRegistry registry;
    RecordingMessages messages;
    FilterServices services;
    FilterRecord record{};
    std::vector<uint8_t> in, out, mask;
    void* inData = nullptr;
};

TEST_F(DeepDocument, RendersAsTheRoundedPictureKeepingWhatTheEffectLeft) {
    struct Case {
        int planes;
        bool selection;
        int32_t depth;  // 0: a host that leaves it to the image mode
    };
    const Case cases[] = {{3, false, 16}, {3, true, 0}, {4, true, 16}, {4, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " planes, selection " << c.selection << ", depth " << c.depth);
        const Layer layer(c.planes, c.selection);
        NewRecord(layer, 8, plugInModeRGBColor);
        const std::vector<uint16_t> reference = Run(layer, 1);
        NewRecord(layer, c.depth, plugInModeRGB48);
        const std::vector<uint16_t> deep = Run(layer, 2);
        // The host's own fields are back when Continue returns.
        EXPECT_EQ(record.inData, inData);
        EXPECT_EQ(record.inRowBytes, int32_t(layer.RowSamples()) * 2 + kInPadding);
        ExpectOutputPaddingKept(layer, 2);

        int changed = 0, keptFiner = 0;
        for (size_t i = 0; i < deep.size(); ++i) {
            const uint8_t r = uint8_t(reference[i]);
            const bool left = r == layer.rounded[i];
            ASSERT_EQ(deep[i], left ? layer.deep[i] : ExpandToDeep(r, kHostDeepMax)) << "sample " << i;
            changed += !left;
            keptFiner += left && layer.deep[i] != ExpandToDeep(r, kHostDeepMax);
            const size_t pixel = i / size_t(c.planes);
            const bool alpha = c.planes == 4 && i % 4 == 3;
            if (alpha || (c.selection && layer.roundedMask[pixel] == 0)) {
                ASSERT_EQ(deep[i], layer.deep[i]) << i;
            }
        }
        EXPECT_GT(changed, int(deep.size()) / 4);
        EXPECT_GT(keptFiner, c.selection || c.planes == 4 ? int(deep.size()) / 8 : 0);
    }
}

// A host that offers only 8 bits, with depth 8 or leaving it 0 in RGB
// mode, gets the 8-bit render; a depth the filter does not render is refused.
TEST_F(DeepDocument, EightBitHostsAndOtherDepths) {
    const Layer layer(3, true);
    NewRecord(layer, 8, plugInModeRGBColor);
    const std::vector<uint16_t> eightBits = Run(layer, 1);
    NewRecord(layer, 0, plugInModeRGBColor);
    EXPECT_EQ(Run(layer, 1), eightBits);
    ExpectOutputPaddingKept(layer, 1);

    // 16-bit claimed, 8-bit rows handed: refused before anything is written.
    NewRecord(layer, 16, plugInModeRGB48);
    Run(layer, 1, paramErr);
    for (uint8_t b : out) ASSERT_EQ(b, kOutFill);

    for (int32_t depth : {1, 32}) {
        Call(filterSelectorFinish);
        NewRecord(layer, depth, plugInModeRGB48);
        record.inHiPlane = -7;
        EXPECT_EQ(Call(filterSelectorStart), filterBadMode) << depth;
        EXPECT_EQ(record.inHiPlane, -7);
        EXPECT_EQ(ModuleEngine.buffers.capacity, 0);
    }
}

// The dialog works on the 8-bit picture (the preview shows the rounding);
// Apply writes the 16-bit result, Cancel leaves the host's record as it was.
TEST_F(DeepDocument, DialogSeesTheRoundedPicture) {
    const Layer layer(4, true);
    NewRecord(layer, 16, plugInModeRGB48);
    const std::vector<uint16_t> withoutDialog = Run(layer, 2);

    for (int16_t answer : {noErr, userCanceledErr}) {
        SCOPED_TRACE(answer);
        seen = DialogView();
        seen.answer = answer;
        NewRecord(layer, 16, plugInModeRGB48);
        ASSERT_EQ(Call(filterSelectorParameters), noErr);
        const std::vector<uint16_t> result = Run(layer, 2, answer);
        ASSERT_EQ(seen.calls, 1);
        ASSERT_EQ(seen.inRowBytes, int32_t(layer.RowSamples()));
        EXPECT_EQ(seen.picture, layer.rounded);
        ASSERT_EQ(seen.maskRowBytes, kColumns);
        EXPECT_EQ(seen.mask, layer.roundedMask);
        EXPECT_EQ(record.inData, inData);
        EXPECT_EQ(record.maskData, mask.data());
        if (answer == noErr) {
            EXPECT_EQ(result, withoutDialog);
        }
    }
}

}  // namespace
