#include "plugin/dialog/undo_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/render_driver.h"

namespace {

// Stands in for the dialog's ten controls.
class FakeControls : public ParameterControls {
public:
    // Indexed by element number, which for these controls is the parameter's index.
    int32_t values[kParameterCount] = {};
    int32_t GetValue(int element) override { return values[element]; }
    void SetValue(int element, int32_t value) override { values[element] = value; }
};

// Each snapshot carries its push number in two parameter bytes, so that a
// restored record tells which push it came from.
void PushTagged(FilterRun& run, int tag) {
    // Low byte first, so tag 300 would be stored as 44 and 1.
    run.lastRenderedRecord[10] = uint8_t(tag & 0xFF);
    run.lastRenderedRecord[11] = uint8_t(tag >> 8);
    PushSnapshot(run);
}

// Gives 0 on a cleared record. Tags start at 1, so 0 means that nothing was restored.
int RestoredTag(const SettingsStore& store) { return store.record[10] | (store.record[11] << 8); }

struct HookLog {
    JPreview* preview = nullptr;
    JHost* host = nullptr;
    int previewCalls = 0;
    int repaintCalls = 0;
};
// At file level because the hooks are plain function pointers, and a lambda that captures cannot
// be converted to one.
HookLog Log;

void InstallLoggingHooks() {
    // Installing also resets the counters, so each case counts from zero.
    Log = HookLog{};
    UndoWindowHooks hooks;
    hooks.requestPreviewRender = [](JPreview& preview) {
        Log.preview = &preview;
        ++Log.previewCalls;
    };
    hooks.repaintDialog = [](JHost& host) {
        Log.host = &host;
        ++Log.repaintCalls;
    };
    SetUndoWindowHooks(hooks);
}

class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override {
        InitSettingsStore(store, nullptr, kSettingsSubkey);
        run.store = &store;
        store.run = &run;
        store.dialog = &dialog;
        InstallLoggingHooks();
    }
    void TearDown() override { SetUndoWindowHooks(UndoWindowHooks{}); }
    SettingsStore store;
    DialogLink dialog;
    FilterRun run;
};

// Each row gives some pushes, then a string of steps. In "UURP" after 4 pushes the undos reach 2
// and the redo 3; the push then writes tag 5 over slot 4, which becomes the top. After 251 pushes
// the 200th sits at 50, so the last sits at 101.
TEST_F(UndoHistory, PositionsThroughPushesUndoAndRedo) {
    struct Case {
        const char* name;
        int pushes;       // tagged 1, 2, ... before the steps
        const char* steps;  // P: push the next tag, U: undo, R: redo
        int position;
        int top;
        int restoredTag;  // of the last undo or redo; 0 when nothing was restored
    } cases[] = {
        {"empty history, undo", 0, "U", 0, 0, 0},
        {"empty history, redo", 0, "R", 0, 0, 0},
        {"empty history, then the first push", 0, "RUP", 1, 1, 0},
        {"first push", 1, "", 1, 1, 0},
        {"undo at the first position", 1, "U", 1, 1, 1},
        {"redo at the first position", 1, "R", 1, 1, 1},
        {"two undos", 4, "UU", 2, 4, 2},
        {"two undos and a redo", 4, "UUR", 3, 4, 3},
        {"a new change drops the redo", 4, "UURP", 4, 4, 3},
        {"redo after the new change stays at the top", 4, "UURPR", 4, 4, 5},
        {"undo below the first position", 3, "UUUU", 1, 3, 1},
        {"the 199th push", 199, "", 199, 199, 0},
        {"the 200th push wraps to 50", 200, "", 50, 50, 0},
        {"undo from 50 reaches a first snapshot", 200, "U", 49, 50, 49},
        {"redo at the wrapped top", 200, "R", 50, 50, 200},
        {"undo and redo across the wrap", 200, "UR", 50, 50, 200},
        {"the wrap keeps going upwards", 251, "", 101, 101, 0},
    };
    for (const Case& c : cases) {
        FilterRun fresh;
        fresh.store = &store;
        // The store is shared by the cases, so a tag restored by the previous one must be wiped
        // out.
        std::memset(store.record, 0, sizeof store.record);
        int tag = 0;
        for (int i = 0; i < c.pushes; ++i) PushTagged(fresh, ++tag);
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'P') PushTagged(fresh, ++tag);
            if (*step == 'U') UndoStep(fresh);
            if (*step == 'R') RedoStep(fresh);
        }
        EXPECT_EQ(fresh.historyPosition, c.position) << c.name;
        EXPECT_EQ(fresh.historyTop, c.top) << c.name;
        EXPECT_EQ(RestoredTag(store), c.restoredTag) << c.name;
    }
}

// Pushes two different records and expects undo and redo to bring each back byte for byte, with
// parameters and controls following.
TEST_F(UndoHistory, UndoRestoresRecordParametersAndControls) {
    FakeControls controls;
    store.controls = &controls;
    const int32_t first[kParameterCount] = {2, 10, 50, 60, 60, 50, 50, 50, 0, 50};
    const int32_t second[kParameterCount] = {0, 95, 3, 71, 12, 88, 40, 33, 2, 77};
    BuildRecord(run.lastRenderedRecord, first, false);
    PushSnapshot(run);
    uint8_t firstBuffer[kRecordBufferSize];
    // The run's buffer is about to be overwritten with the second record, so the comparison needs
    // its own copy.
    std::memcpy(firstBuffer, run.lastRenderedRecord, kRecordBufferSize);
    BuildRecord(run.lastRenderedRecord, second, true);
    // A restored snapshot is used as it stands, even one that would not
    // pass validation.
    run.lastRenderedRecord[0] ^= 0x5A;
    run.lastRenderedRecord[200] = 0x77;
    PushSnapshot(run);
    uint8_t secondBuffer[kRecordBufferSize];
    std::memcpy(secondBuffer, run.lastRenderedRecord, kRecordBufferSize);

    UndoStep(run);
    // Comparing the whole buffer also covers bytes that no parameter uses, such as byte 200, which
    // is changed in the second record.
    EXPECT_EQ(std::memcmp(store.record, firstBuffer, kRecordBufferSize), 0);
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(run.parameters[i], first[i]) << i;
        EXPECT_EQ(controls.values[i], first[i]) << i;
    }

    // The undo left position 1; adding 2 and stepping back gives 2, the second snapshot.
    RedoStep(run);
    EXPECT_EQ(std::memcmp(store.record, secondBuffer, kRecordBufferSize), 0);
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(controls.values[i], second[i]) << i;
}

TEST_F(UndoHistory, StepSetsTheFlagAndAsksThePaneAndDialogThatExist) {
    // The portable code only passes these on; the hooks never use them here.
    static int paneToken, hostToken;
    JPreview* pane = reinterpret_cast<JPreview*>(&paneToken);
    JHost* host = reinterpret_cast<JHost*>(&hostToken);
    struct Case {
        const char* name;
        bool withPane, withHost, withHistory;
        int previewCalls, repaintCalls, flag;
    } cases[] = {
        {"pane and dialog", true, true, true, 1, 1, 1},
        {"pane only", true, false, true, 1, 0, 1},
        {"dialog only", false, true, true, 0, 1, 1},
        {"empty history", true, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FilterRun fresh;
        fresh.store = &store;
        dialog.preview = c.withPane ? pane : nullptr;
        dialog.host = c.withHost ? host : nullptr;
        if (c.withHistory) PushSnapshot(fresh);
        dialog.undoStepFlag = 0;
        InstallLoggingHooks();
        UndoStep(fresh);
        EXPECT_EQ(dialog.undoStepFlag, c.flag) << c.name;
        EXPECT_EQ(Log.previewCalls, c.previewCalls) << c.name;
        EXPECT_EQ(Log.repaintCalls, c.repaintCalls) << c.name;
        if (Log.previewCalls) {
            EXPECT_EQ(Log.preview, pane) << c.name;
        }
        if (Log.repaintCalls) {
            EXPECT_EQ(Log.host, host) << c.name;
        }
    }
}

}  // namespace
