// A run that fails or is aborted leaves nothing behind: the host hears the
// right code, "Last Used" and the host's scripting record stay as they were,
// the work buffers are gone after Finish, and running again and again in
// one process does not grow the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/render_driver.h"
#include "engine/work_buffers.h"
#include "plugin/host/filter_selectors.h"
#include "plugin/host/module_state.h"
#include "settings/builtin_presets.h"
#include "settings/memory_registry.h"
#include "settings/preset_record.h"
#include "settings/settings_store_io.h"

namespace {

// The host's side: its abort answer at a chosen poll, and a descriptor
// service that counts what the filter wrote.
int polls = 0;
int abortAtPoll = 0;  // 0: never
int descriptorWrites = 0;

Boolean PI_CALLBACK AbortAtChosenPoll() { return ++polls == abortAtPoll; }
void PI_CALLBACK IgnoreProgress(int32_t, int32_t) {}
PIWriteDescriptor PI_CALLBACK OpenWrite() {
    ++descriptorWrites;
    return reinterpret_cast<PIWriteDescriptor>(&descriptorWrites);
}
OSErr PI_CALLBACK PutInteger(PIWriteDescriptor, DescriptorKeyID, int32_t) { return noErr; }
OSErr PI_CALLBACK CloseWrite(PIWriteDescriptor, PIDescriptorHandle* descriptor) {
    *descriptor = &descriptorWrites;
    return noErr;
}
void PI_CALLBACK DisposeHandle(Handle) {}

// 37 columns by 100 rows: polls at rows 31, 63 and 95 of each of the six
// passes.
constexpr int16_t kRows = 100, kColumns = 37;

class RunFailure : public ::testing::Test {
protected:
    RunFailure() {
        ShowDialogRequest = 0;
        polls = abortAtPoll = descriptorWrites = 0;
        services.registry = &registry;
        services.messages = &messages;
        BuiltinPresetRecord(2, lastUsed);
        SealRecord(lastUsed, /*userFlag=*/true);
        writeProcs = WriteDescriptorProcs{};
        writeProcs.numWriteDescriptorProcs = 3;
        writeProcs.openWriteDescriptorProc = OpenWrite;
        writeProcs.closeWriteDescriptorProc = CloseWrite;
        writeProcs.putIntegerProc = PutInteger;
        handleProcs = HandleProcs{};
        handleProcs.numHandleProcs = 2;
        handleProcs.disposeProc = DisposeHandle;
        descriptorParameters = {0, plugInDialogDontDisplay, plugInDialogDisplay, nullptr,
                                &writeProcs, nullptr};
    }
    ~RunFailure() override { FailWorkBufferAllocationForTest(-1); }

    // A new registry and host record for each run.
    void NewRun() {
        registry = MemoryRegistry();
        registry.Put(kSettingsSubkey, kLastUsedValueName,
                     std::vector<uint8_t>(lastUsed, lastUsed + kRecordLength));
        record = FilterRecord{};
        record.imageSize = {kRows, kColumns};
        record.planes = 3;
        record.filterCase = filterCaseFlatImageNoSelection;
        record.abortProc = AbortAtChosenPoll;
        record.progressProc = IgnoreProgress;
        record.handleProcs = &handleProcs;
        record.descriptorParameters = &descriptorParameters;
        descriptorParameters.descriptor = nullptr;
        descriptorParameters.recordInfo = plugInDialogDisplay;
        polls = 0;
        descriptorWrites = 0;
    }

    int16_t Call(int16_t selector) {
        int16_t result = 12345;
        DispatchSelector(selector, &record, &result, services);
        return result;
    }

    void SupplyPixels() {
        record.inRowBytes = record.outRowBytes = kColumns * 3;
        in.assign(size_t(kRows) * size_t(record.inRowBytes), 0);
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 29 + 5);
        out.assign(in.size(), 0);
        record.inData = in.data();
        record.outData = out.data();
    }

    // Start, Continue and Finish as a host drives them; the host skips
    // Continue when Start fails.
    int16_t Run() {
        const int16_t started = Call(filterSelectorStart);
        if (started != noErr) return started;
        SupplyPixels();
        const int16_t result = Call(filterSelectorContinue);
        EXPECT_EQ(Call(filterSelectorFinish), noErr);
        return result;
    }

    void ExpectNothingSaved() {
        const std::vector<uint8_t>* stored = registry.Find(kSettingsSubkey, kLastUsedValueName);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(0, std::memcmp(stored->data(), lastUsed, kRecordLength));
        EXPECT_EQ(registry.writes, 0);
        EXPECT_EQ(descriptorWrites, 0);
        EXPECT_EQ(descriptorParameters.descriptor, nullptr);
        EXPECT_EQ(descriptorParameters.recordInfo, plugInDialogDisplay);
        EXPECT_EQ(record.inRect.bottom, kRows);  // left as Start set them
        EXPECT_EQ(record.outRect.right, kColumns);
        EXPECT_EQ(ModuleEngine.buffers.capacity, 0);
    }

    MemoryRegistry registry;
    RecordingMessages messages;
    FilterServices services;
    FilterRecord record{};
    WriteDescriptorProcs writeProcs;
    HandleProcs handleProcs;
    PIDescriptorParameters descriptorParameters;
    uint8_t lastUsed[kRecordLength];
    std::vector<uint8_t> in, out;
};

TEST_F(RunFailure, AbortAndAllocationFailureLeaveNothingBehind) {
    // A complete run first: how many times the final render polls, and that
    // a run that ends well does save.
    NewRun();
    ASSERT_EQ(Run(), noErr);
    const int pollCount = polls;
    ASSERT_EQ(pollCount, 18);
    EXPECT_EQ(registry.writes, 1);
    EXPECT_EQ(descriptorWrites, 1);

    struct Case {
        const char* what;
        int abortAt;    // poll that answers "abort", 0 none
        int failBuffer; // work buffer whose allocation fails, -1 none
        int16_t result;
    };
    const Case cases[] = {
        {"abort at the first poll", 1, -1, userCanceledErr},
        {"abort at a middle poll", pollCount / 2, -1, userCanceledErr},
        {"abort at the last poll", pollCount, -1, userCanceledErr},
        {"no memory for ColourBuffer", 0, 0, memFullErr},
        {"no memory for AnalysisBuffer", 0, 1, memFullErr},
        {"no memory for PlusLumaBuffer", 0, 2, memFullErr},
        {"no memory for MinusLumaBuffer", 0, 3, memFullErr},
        {"no memory for SoftBuffer", 0, 4, memFullErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewRun();
        abortAtPoll = c.abortAt;
        FailWorkBufferAllocationForTest(c.failBuffer);
        EXPECT_EQ(Run(), c.result);
        if (c.abortAt) {
            EXPECT_EQ(polls, c.abortAt);  // no poll after the abort
        }
        ExpectNothingSaved();

        // A host that goes on after a failed Start: Continue has nothing to
        // render into and saves nothing.
        if (c.failBuffer >= 0) {
            SupplyPixels();
            EXPECT_EQ(Call(filterSelectorContinue), memFullErr);
            ExpectNothingSaved();
        }
    }
}

#if defined(__GLIBC__)
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

TEST_F(RunFailure, RepeatedRunsDoNotGrowTheHeap) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "heap figures are read from glibc";
#else
    auto runs = [this](int count) {
        for (int i = 0; i < count; ++i) {
            NewRun();
            abortAtPoll = i % 3 == 0 ? 0 : 1 + i % 18;
            FailWorkBufferAllocationForTest(i % 4 == 1 ? i % 5 : -1);
            Run();
        }
    };
    runs(6);  // the engine's tables and threads come with the first runs
    const size_t before = HeapInUse();
    runs(30);
    const size_t after = HeapInUse();
    // Under a sanitizer the figures stay 0; its leak check covers this.
    EXPECT_LE(after, before + 64 * 1024) << "before " << before << ", after " << after;
#endif
}

}  // namespace
