#include "plugin/host/filter_selectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render_driver.h"
#include "engine/render_setup.h"
#include "plugin/host/module_state.h"
#include "settings/builtin_presets.h"
#include "settings/memory_registry.h"
#include "settings/settings_store_io.h"

namespace {

// What the dialog seam saw, and what it answers.
struct DialogProbe {
    int calls = 0;
    float renderScale = 0;
    int32_t planes = 0;
    int16_t answer = noErr;
};
DialogProbe probe;

void ProbeDialog(SettingsStore& store, FilterRun& run) {
    ++probe.calls;
    probe.renderScale = store.renderScale;
    probe.planes = store.planes;
    EXPECT_EQ(store.run, &run);
    RunResult = probe.answer;
}

class FilterSelectors : public ::testing::Test {
protected:
    FilterSelectors() {
        probe = DialogProbe();
        ShowDialogRequest = 0;
        services.registry = &registry;
        services.messages = &messages;
        services.runMainDialog = ProbeDialog;
        record.imageSize = {5, 7};
        record.planes = 3;
        record.filterCase = filterCaseFlatImageNoSelection;
    }
    ~FilterSelectors() override { Call(filterSelectorFinish); }

    int16_t Call(int16_t selector) {
        int16_t result = 12345;
        DispatchSelector(selector, &record, &result, services);
        return result;
    }

    // Supplies the pixels Start asked for, as a host would before Continue.
    void SupplyPixels() {
        const int planes = record.inHiPlane - record.inLoPlane + 1;
        record.inRowBytes = record.imageSize.h * planes + 3;
        record.outRowBytes = record.imageSize.h * planes + 1;
        in.assign(size_t(record.inRowBytes) * size_t(record.imageSize.v), 0);
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 37 + 11);
        out.assign(size_t(record.outRowBytes) * size_t(record.imageSize.v), 0);
        record.inData = in.data();
        record.outData = out.data();
    }

    // The final render of the supplied pixels with the given record, driven
    // directly as Continue should drive it (planes asked for at Start,
    // preview scale, no dialog, Continue's InvocationCounter), into a
    // zeroed copy of the output.
    std::vector<uint8_t> DirectRender(const uint8_t* settings, int32_t counter) {
        std::vector<uint8_t> expected(out.size(), 0);
        FilterRecord host = record;
        host.outData = expected.data();
        SettingsStore store;
        InitSettingsStore(store, &host, kSettingsSubkey);
        std::memcpy(store.record, settings, kRecordLength);
        store.planes = record.inHiPlane - record.inLoPlane + 1;
        store.renderScale = PreviewScale(record.imageSize.h, record.imageSize.v);
        // A module loaded afresh whose counter reached `counter`.
        auto engine = std::make_unique<RenderContext>();
        engine->invocationCounter = counter;
        EXPECT_TRUE(AllocateWorkBuffers(engine->buffers, int64_t(record.imageSize.h) * record.imageSize.v));
        FilterRun run;
        run.store = &store;
        run.context = engine.get();
        store.run = &run;
        EXPECT_EQ(RenderEffect(run), 0);
        return expected;
    }

    bool RectsEmpty() const {
        const Rect zero = {0, 0, 0, 0};
        return !std::memcmp(&record.inRect, &zero, sizeof zero) &&
               !std::memcmp(&record.outRect, &zero, sizeof zero) &&
               !std::memcmp(&record.maskRect, &zero, sizeof zero);
    }

    MemoryRegistry registry;
    RecordingMessages messages;
    FilterServices services;
    FilterRecord record{};
    std::vector<uint8_t> in, out;
};

TEST_F(FilterSelectors, StartChoosesPlanesAndAsksForTheWholeImage) {
    struct Case {
        int16_t planes, filterCase;
        bool haveMask;
        int16_t expected;  // result
        int16_t hiPlane;
    };
    const Case cases[] = {
        {1, filterCaseFlatImageNoSelection, false, -1, -7},
        {2, filterCaseEditableTransparencyNoSelection, false, -1, -7},
        {3, filterCaseFlatImageNoSelection, false, 0, 2},
        {3, filterCaseFlatImageWithSelection, true, 0, 2},
        {3, filterCaseEditableTransparencyNoSelection, false, 0, 3},
        {3, filterCaseEditableTransparencyWithSelection, true, 0, 3},
        {3, filterCaseProtectedTransparencyNoSelection, false, 0, 2},
        {4, filterCaseFlatImageNoSelection, false, 0, 3},
        {5, filterCaseFloatingSelection, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "planes " << c.planes << " case " << c.filterCase);
        record = FilterRecord{};
        record.imageSize = {5, 7};
        record.planes = c.planes;
        record.filterCase = c.filterCase;
        record.haveMask = c.haveMask;
        record.autoMask = 1;  // a host sets it with every selection, and without one some do too
        record.inHiPlane = record.outHiPlane = -7;
        EXPECT_EQ(Call(filterSelectorStart), c.expected);
        EXPECT_EQ(record.inHiPlane, c.hiPlane);
        EXPECT_EQ(record.outHiPlane, c.hiPlane);
        if (c.expected != 0) {
            EXPECT_EQ(ModuleEngine.buffers.capacity, 0);
            continue;
        }
        EXPECT_EQ(record.inLoPlane, 0);
        EXPECT_EQ(record.inRect.bottom, 5);
        EXPECT_EQ(record.inRect.right, 7);
        EXPECT_EQ(record.outRect.right, 7);
        EXPECT_EQ(record.maskRect.right, c.haveMask ? 7 : 0);
        // The render applies the selection, so the host must not again.
        EXPECT_EQ(record.autoMask, c.haveMask ? 0 : 1);
        EXPECT_EQ(ModuleEngine.buffers.capacity, 35);
        Call(filterSelectorFinish);
        EXPECT_EQ(ModuleEngine.buffers.capacity, 0);
    }
}

TEST_F(FilterSelectors, OtherSelectorsReportZero) {
    for (int selector : {0, 2, 6, -3})
        EXPECT_EQ(Call(int16_t(selector)), 0) << selector;
    EXPECT_EQ(ShowDialogRequest, 0);
    EXPECT_EQ(Call(filterSelectorParameters), 0);
    EXPECT_EQ(ShowDialogRequest, 1);
}

TEST_F(FilterSelectors, PreviewScaleFollowsTheLongerSide) {
    struct Case {
        int16_t v, h;
        float scale;
    };
    const Case cases[] = {{800, 1200, 2.0f}, {1200, 800, 2.0f}, {300, 500, 1.0f}, {1, 1, 1.0f},
                          {600, 900, 1.5f}, {601, 10, float(601 / 600.0)}};
    for (const Case& c : cases) EXPECT_EQ(PreviewScale(c.h, c.v), c.scale) << c.v << "x" << c.h;
}

// The store the dialog sees carries the preview scale and the planes asked
// for; a cancelled dialog renders nothing, saves nothing and leaves the
// rectangles for the host.
TEST_F(FilterSelectors, CancelledDialogLeavesEverythingAsItWas) {
    record.imageSize = {800, 1200};
    record.filterCase = filterCaseEditableTransparencyNoSelection;
    probe.answer = userCanceledErr;
    ASSERT_EQ(Call(filterSelectorParameters), 0);
    ASSERT_EQ(Call(filterSelectorStart), 0);
    SupplyPixels();
    EXPECT_EQ(Call(filterSelectorContinue), userCanceledErr);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.renderScale, 2.0f);
    EXPECT_EQ(probe.planes, 4);
    EXPECT_EQ(ShowDialogRequest, 0);
    EXPECT_EQ(record.inRect.right, 1200);
    EXPECT_EQ(record.outRect.bottom, 800);
    EXPECT_EQ(registry.Find(kSettingsSubkey, kLastUsedValueName), nullptr);
    for (uint8_t b : out) ASSERT_EQ(b, 0);
}

TEST_F(FilterSelectors, RunWithoutDialogRendersAndSaves) {
    uint8_t torsion[kRecordLength];
    BuiltinPresetRecord(6, torsion);
    registry.Put(kSettingsSubkey, kLastUsedValueName, std::vector<uint8_t>(torsion, torsion + 64));
    ASSERT_EQ(Call(filterSelectorStart), 0);
    SupplyPixels();
    const int32_t counter = ModuleEngine.invocationCounter;
    EXPECT_EQ(Call(filterSelectorContinue), 0);
    EXPECT_EQ(ModuleEngine.invocationCounter, (counter + 1) & 15);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_TRUE(RectsEmpty());
    const std::vector<uint8_t>* lastUsed = registry.Find(kSettingsSubkey, kLastUsedValueName);
    ASSERT_NE(lastUsed, nullptr);
    EXPECT_TRUE(UserFlag(lastUsed->data()));
    EXPECT_EQ(0, std::memcmp(lastUsed->data() + 4, torsion + 4, 59));
    // The output is the render of the loaded record, byte for byte; the
    // padding past each row stays as the host left it.
    EXPECT_TRUE(out == DirectRender(torsion, ModuleEngine.invocationCounter));
}

// A host that replays a step with its dialog (playInfo 1) gets the dialog;
// one that replays it silently does not.
TEST_F(FilterSelectors, HostAskingForTheDialogGetsIt) {
    PIDescriptorParameters descriptor{};
    record.descriptorParameters = &descriptor;
    probe.answer = userCanceledErr;
    const struct {
        int16_t playInfo;
        int calls;
        int16_t result;
    } cases[] = {{plugInDialogDisplay, 1, userCanceledErr}, {plugInDialogSilent, 0, noErr},
                 {plugInDialogDontDisplay, 0, noErr}};
    for (const auto& c : cases) {
        probe.calls = 0;
        descriptor.playInfo = c.playInfo;
        ASSERT_EQ(Call(filterSelectorStart), 0);
        SupplyPixels();
        EXPECT_EQ(Call(filterSelectorContinue), c.result) << c.playInfo;
        EXPECT_EQ(probe.calls, c.calls) << c.playInfo;
    }
}

// The dialog runs with itself as the current dialog and leaves the user's
// settings in the store. The final render after Apply is not one for the
// dialog (64 directions, every ring) and uses those settings.
uint8_t ChosenInDialog[kRecordLength];
void ApplyingDialog(SettingsStore& store, FilterRun& run) {
    ProbeDialog(store, run);
    run.forDialog = true;
    std::memcpy(store.record, ChosenInDialog, kRecordLength);
    RunResult = noErr;
}

TEST_F(FilterSelectors, FinalRenderAfterTheDialogIsNotTheDialogs) {
    BuiltinPresetRecord(2, ChosenInDialog);
    services.runMainDialog = ApplyingDialog;
    record.imageSize = {31, 40};
    ASSERT_EQ(Call(filterSelectorParameters), 0);
    ASSERT_EQ(Call(filterSelectorStart), 0);
    SupplyPixels();
    EXPECT_EQ(Call(filterSelectorContinue), 0);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(out == DirectRender(ChosenInDialog, ModuleEngine.invocationCounter));
}

TEST_F(FilterSelectors, ContinueWithoutPixelsIsMemoryError) {
    ASSERT_EQ(Call(filterSelectorStart), 0);
    SupplyPixels();
    struct Case {
        bool noIn, noOut, maskExpected;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        FilterRecord saved = record;
        if (c.noIn) record.inData = nullptr;
        if (c.noOut) record.outData = nullptr;
        record.haveMask = c.maskExpected;
        EXPECT_EQ(Call(filterSelectorContinue), memFullErr);
        EXPECT_EQ(record.inRect.right, 7);
        EXPECT_EQ(registry.writes, 0);
        record = saved;
    }
}

}  // namespace
