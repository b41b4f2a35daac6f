/*
 * Checks loading and saving of a run's settings against an in-memory registry and a fake host,
 * each of which counts what is done to it. A fixture test puts values in the registry, may hand
 * the host a replayed step, runs Load and then compares the store's record, the registry or the
 * host's counters with what is expected. Tests of a successful save also empty inRect, which is
 * how SaveAtEnd tells such a run from a failed one. The last test needs no host and checks how
 * positions are counted when some stored values do not fit.
 */
#include "settings/settings_store_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_interface/plugin_interface.h"
#include "settings/builtin_presets.h"
#include "settings/memory_registry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sealing comes last: packing a parameter afterwards would leave the check value out of step with
// the bytes.
Bytes Record(const int32_t (&values)[kParameterCount], bool userFlag = false) {
    Bytes record(kRecordLength, 0);
    PackParameters(record.data(), values);
    SealRecord(record.data(), userFlag);
    return record;
}

Bytes Builtin(int i) {
    Bytes record(kRecordLength);
    BuiltinPresetRecord(i, record.data());
    return record;
}

// Indexes for Builtin. Two different looks let a test tell which source the loaded record came
// from.
constexpr int kTorsionField = 6;
constexpr int kEmboss = 2;

// Gets the expected defaults through PackParameters and SealRecord, while FillDefaultRecord goes
// through BuildRecord, so comparing with it also checks that the two ways agree.
Bytes DefaultRecord() {
    int32_t values[kParameterCount];
    DefaultParameters(values);
    Bytes record(kRecordLength, 0);
    PackParameters(record.data(), values);
    SealRecord(record.data(), false);
    return record;
}

// Flips one bit and leaves the check value as it was, so validation fails. The record is taken by
// value, so the caller's own stays intact.
Bytes Corrupted(Bytes record) {
    record[20] ^= 0x01;
    return record;
}

// A host's descriptor services over plain lists of integers. Handles are
// heap lists; the procedures count what the filter did with them.
struct FakeDescriptorHost {
    using List = std::vector<std::pair<DescriptorKeyID, int32_t>>;
    // An open read token. It borrows the descriptor's list and does not free it, so closing the
    // token leaves the list for Dispose.
    struct Reader {
        List* list;
        size_t next = 0;
    };

    // Static because the host procedures are plain function pointers with no context to carry
    // counters. They outlast a test, so the fixture's constructor zeroes them.
    static inline int opens = 0, closes = 0, disposals = 0;

    static PIReadDescriptor PI_CALLBACK OpenRead(PIDescriptorHandle descriptor, DescriptorKeyIDArray) {
        ++opens;
        return reinterpret_cast<PIReadDescriptor>(new Reader{static_cast<List*>(descriptor)});
    }
    static OSErr PI_CALLBACK CloseRead(PIReadDescriptor token) {
        ++closes;
        delete reinterpret_cast<Reader*>(token);
        return noErr;
    }
    // Looks at the next entry without moving on. Returning false at the end of the list is what
    // stops the filter's loop when a record is short.
    static Boolean PI_CALLBACK GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type,
                                      int32_t* flags) {
        Reader* reader = reinterpret_cast<Reader*>(token);
        if (reader->next >= reader->list->size()) return false;
        *key = (*reader->list)[reader->next].first;
        *type = 0x6C6F6E67;  // 'long'
        *flags = 0;
        return true;
    }
    // Moves the cursor on, and relies on GetKey having just returned true for this entry.
    static OSErr PI_CALLBACK GetInteger(PIReadDescriptor token, int32_t* value) {
        Reader* reader = reinterpret_cast<Reader*>(token);
        *value = (*reader->list)[reader->next++].second;
        return noErr;
    }
    // The new list serves as its own token, and CloseWrite hands the same pointer back as the
    // finished descriptor, so it has to end in Dispose.
    static PIWriteDescriptor PI_CALLBACK OpenWrite() {
        return reinterpret_cast<PIWriteDescriptor>(new List);
    }
    static OSErr PI_CALLBACK PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
        reinterpret_cast<List*>(token)->push_back({key, value});
        return noErr;
    }
    static OSErr PI_CALLBACK CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* descriptor) {
        *descriptor = token;
        return noErr;
    }
    // Tests clean up through this as well, so disposals has to be read before any cleanup.
    static void PI_CALLBACK Dispose(Handle handle) {
        ++disposals;
        delete static_cast<List*>(handle);
    }
};

// Wires a filter record to the fake host with full suites, no descriptor and a playInfo that does
// not ask for the dialog. The filter record points at the procedure tables held here, so a test
// changes what the host offers by editing those members before Load.
class SettingsStoreIo : public ::testing::Test {
protected:
    SettingsStoreIo() {
        FakeDescriptorHost::opens = FakeDescriptorHost::closes = FakeDescriptorHost::disposals = 0;
        readProcs.numReadDescriptorProcs = kCurrentReadDescriptorProcsCount;
        readProcs.openReadDescriptorProc = FakeDescriptorHost::OpenRead;
        readProcs.closeReadDescriptorProc = FakeDescriptorHost::CloseRead;
        readProcs.getKeyProc = FakeDescriptorHost::GetKey;
        readProcs.getIntegerProc = FakeDescriptorHost::GetInteger;
        writeProcs.numWriteDescriptorProcs = kCurrentWriteDescriptorProcsCount;
        writeProcs.openWriteDescriptorProc = FakeDescriptorHost::OpenWrite;
        writeProcs.closeWriteDescriptorProc = FakeDescriptorHost::CloseWrite;
        writeProcs.putIntegerProc = FakeDescriptorHost::PutInteger;
        handleProcs.numHandleProcs = kCurrentHandleProcsCount;
        handleProcs.disposeProc = FakeDescriptorHost::Dispose;
        descriptorParameters = {0, plugInDialogDontDisplay, plugInDialogDisplay, nullptr,
                                &writeProcs, &readProcs};
        filterRecord.handleProcs = &handleProcs;
        filterRecord.descriptorParameters = &descriptorParameters;
        // A right edge other than 0 makes SaveAtEnd return at once. Tests that need a successful
        // run assign an empty rectangle.
        filterRecord.inRect = {0, 0, 30, 40};
    }
    // Frees whatever is still in place: a replayed step the filter left alone, or the descriptor
    // SaveAtEnd wrote.
    ~SettingsStoreIo() override {
        if (descriptorParameters.descriptor)
            FakeDescriptorHost::Dispose(descriptorParameters.descriptor);
    }

    // Splits a record into integers under consecutive keys, the layout SaveAtEnd writes, and
    // leaves the list with descriptorParameters, which holds the only pointer to it. An earlier
    // descriptor must be gone by then, because its pointer is overwritten.
    void Replay(const Bytes& record) {
        auto* list = new FakeDescriptorHost::List;
        for (int i = 0; i < kScriptingIntegerCount; ++i)
            list->push_back({kScriptingKeyBase + uint32_t(i), ScriptingInteger(record.data(), i)});
        descriptorParameters.descriptor = list;
    }

    SettingsStore& Load() {
        InitSettingsStore(store, &filterRecord, kSettingsSubkey);
        // Any value but 1 will do: it makes the reset in LoadAtStart visible.
        store.renderScale = 3.0f;
        LoadAtStart(store, registry, messages);
        return store;
    }

    Bytes StoreRecord() const { return Bytes(store.record, store.record + kRecordLength); }
    const Bytes* LastUsed() const { return registry.Find(kSettingsSubkey, kLastUsedValueName); }

    ReadDescriptorProcs readProcs{};
    WriteDescriptorProcs writeProcs{};
    HandleProcs handleProcs{};
    PIDescriptorParameters descriptorParameters;
    FilterRecord filterRecord{};
    MemoryRegistry registry;
    RecordingMessages messages;
    SettingsStore store;
};

TEST_F(SettingsStoreIo, ValidScriptingRecordIsUsedAndBecomesLastUsed) {
    registry.Put(kSettingsSubkey, kLastUsedValueName, Builtin(kEmboss));
    Replay(Builtin(kTorsionField));
    Load();
    EXPECT_EQ(StoreRecord(), Builtin(kTorsionField));
    ASSERT_NE(LastUsed(), nullptr);
    // Equal byte for byte to the replayed step: loading does not seal the record with UserFlag
    // set, as SaveAtEnd does.
    EXPECT_EQ(*LastUsed(), Builtin(kTorsionField));
    EXPECT_EQ(FakeDescriptorHost::closes, 1);
    EXPECT_EQ(FakeDescriptorHost::disposals, 1);
    EXPECT_EQ(descriptorParameters.descriptor, nullptr);
    EXPECT_EQ(store.showDialog, 0);
    EXPECT_EQ(store.renderScale, 1.0f);
}

// The candidate already holds "Last Used" when the descriptor is read, and only a valid scripting
// record overwrites it, so a rejected step leaves Emboss in place.
TEST_F(SettingsStoreIo, InvalidScriptingRecordIsIgnoredButConsumed) {
    registry.Put(kSettingsSubkey, kLastUsedValueName, Builtin(kEmboss));
    Replay(Corrupted(Builtin(kTorsionField)));
    Load();
    EXPECT_EQ(StoreRecord(), Builtin(kEmboss));
    EXPECT_EQ(*LastUsed(), Builtin(kEmboss));
    EXPECT_EQ(registry.writes, 0);
    EXPECT_EQ(FakeDescriptorHost::closes, 1);
    EXPECT_EQ(FakeDescriptorHost::disposals, 1);
    EXPECT_EQ(descriptorParameters.descriptor, nullptr);
}

TEST_F(SettingsStoreIo, ShortScriptingRecordIsIgnored) {
    registry.Put(kSettingsSubkey, kLastUsedValueName, Builtin(kEmboss));
    Replay(Builtin(kTorsionField));
    // Three integers fill slots 0 to 2, then GetKey returns false. The other slots stay zero and
    // the record fails validation.
    static_cast<FakeDescriptorHost::List*>(descriptorParameters.descriptor)->resize(3);
    Load();
    EXPECT_EQ(StoreRecord(), Builtin(kEmboss));
    EXPECT_EQ(registry.writes, 0);
}

TEST_F(SettingsStoreIo, PlayInfoOneAsksForTheDialog) {
    descriptorParameters.playInfo = plugInDialogDisplay;
    // There is no descriptor here, yet the flag is set, because LoadAtStart looks at playInfo
    // before it turns to the scripting record.
    Load();
    EXPECT_EQ(store.showDialog, 1);
    descriptorParameters.playInfo = plugInDialogSilent;
    Load();
    // LoadAtStart sets the flag but does not clear it, so this 0 depends on InitSettingsStore
    // resetting the store.
    EXPECT_EQ(store.showDialog, 0);
}

// What the store ends up with for each state of the registry, with no
// scripting record. "Last Used" is never rewritten while loading.
TEST_F(SettingsStoreIo, FallsBackThroughTheRegistry) {
    const Bytes emboss = Builtin(kEmboss);
    Bytes shortLastUsed = Builtin(kTorsionField);
    shortLastUsed.resize(10);
    Bytes longLastUsed = Builtin(kTorsionField);
    // One byte more than a record holds, so the read itself fails, whereas the ten-byte value is
    // read and then fails validation.
    longLastUsed.resize(65);
    Bytes otherProduct = Builtin(kTorsionField);
    otherProduct[4] = 0x15;
    // With the check value refreshed, the changed byte 4 is the only reason left to reject the
    // record.
    StoreCheckValue(otherProduct.data(), RecordCheckValue(otherProduct.data(), kRecordLength));

    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> values;
        Bytes expected;
        int messages;
    };
    // Values are enumerated in the order they were put, so the first in each list is position 0,
    // the one tried once "Last Used" fails. A corrupt "Last Used" on its own is also position 0:
    // it is first passed over silently, then reported by SelectStoredPreset, and the defaults
    // filled in beforehand stay. A value too long to read is skipped and brings no message.
    const Case cases[] = {
        {"nothing stored", {}, DefaultRecord(), 0},
        {"good Last Used", {{"A Look", emboss}, {"Last Used", Builtin(kTorsionField)}},
         Builtin(kTorsionField), 0},
        {"corrupt Last Used, good first value",
         {{"A Look", emboss}, {"Last Used", Corrupted(Builtin(kTorsionField))}}, emboss, 0},
        {"short Last Used", {{"A Look", emboss}, {"Last Used", shortLastUsed}}, emboss, 0},
        {"long Last Used", {{"A Look", emboss}, {"Last Used", longLastUsed}}, emboss, 0},
        {"Last Used of another product", {{"A Look", emboss}, {"Last Used", otherProduct}}, emboss, 0},
        {"corrupt Last Used alone", {{"Last Used", Corrupted(emboss)}}, DefaultRecord(), 1},
        {"first value too long to read", {{"Big", longLastUsed}}, DefaultRecord(), 0},
        {"a value too long to read hides nothing after it", {{"Big", longLastUsed}, {"A Look", emboss}}, emboss, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry = MemoryRegistry();
        messages.shown.clear();
        for (const auto& value : c.values) registry.Put(kSettingsSubkey, value.first, value.second);
        Load();
        EXPECT_EQ(StoreRecord(), c.expected);
        // Put does not count as a write, so this shows that loading made none.
        EXPECT_EQ(registry.writes, 0);
        ASSERT_EQ(int(messages.shown.size()), c.messages);
        if (c.messages) {
            // Spelled out instead of using kNotValidPresetText, so that a change to the constant
            // is noticed.
            EXPECT_EQ(messages.shown[0], "Not Valid Preset         ");
        }
    }
}

TEST_F(SettingsStoreIo, OlderFormatLoadsWithFullMix) {
    int32_t values[kParameterCount] = {2, 30, 50, 25, 25, 60, 65, 65, 0, 0};
    Bytes old = Record(values, true);
    old[5] = 1;
    // Without a fresh check value the record would be rejected as corrupt before the upgrade could
    // run.
    StoreCheckValue(old.data(), RecordCheckValue(old.data(), kRecordLength));
    registry.Put(kSettingsSubkey, kLastUsedValueName, old);
    Load();
    int32_t loaded[kParameterCount];
    UnpackParameters(store.record, loaded);
    EXPECT_EQ(loaded[Mix], 100);
    // The upgrade fills in Mix but leaves byte 5 as it was, and the check value still has to match
    // the upgraded bytes.
    EXPECT_EQ(store.record[5], 1);
    EXPECT_TRUE(RecordIsValid(store.record));
}

TEST_F(SettingsStoreIo, SuccessfulRunSavesLastUsedAndTheDescriptor) {
    Replay(Builtin(kEmboss));  // the step being replayed, to be replaced
    Load();
    // Takes the place of settings changed during the run, so that what is saved differs from what
    // was loaded.
    std::memcpy(store.record, Builtin(kTorsionField).data(), kRecordLength);
    filterRecord.inRect = {};
    descriptorParameters.recordInfo = plugInDialogDisplay;
    SaveAtEnd(store, registry);

    Bytes expected = Builtin(kTorsionField);
    // UserFlag is the low bit of the last byte. Setting it changes the sealed bytes, so the check
    // value is computed again.
    expected[63] |= 1;
    StoreCheckValue(expected.data(), RecordCheckValue(expected.data(), kRecordLength));
    ASSERT_NE(LastUsed(), nullptr);
    EXPECT_EQ(*LastUsed(), expected);
    EXPECT_TRUE(UserFlag(LastUsed()->data()));

    auto* written = static_cast<FakeDescriptorHost::List*>(descriptorParameters.descriptor);
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ((*written)[size_t(i)].first, kScriptingKeyBase + uint32_t(i));
        EXPECT_EQ((*written)[size_t(i)].second, ScriptingInteger(expected.data(), i));
    }
    // The loop uses ScriptingInteger on both sides and would miss a change in how it puts bytes
    // together; this literal would not.
    EXPECT_EQ((*written)[1].second, 0x135E0216);
    EXPECT_EQ(descriptorParameters.recordInfo, 0);
}

TEST_F(SettingsStoreIo, UnsuccessfulRunSavesNothing) {
    registry.Put(kSettingsSubkey, kLastUsedValueName, Builtin(kEmboss));
    Load();
    // Makes the store differ from the registry, so that a mistaken save would show.
    std::memcpy(store.record, Builtin(kTorsionField).data(), kRecordLength);
    SaveAtEnd(store, registry);  // inRect still as Start set it
    EXPECT_EQ(*LastUsed(), Builtin(kEmboss));
    EXPECT_EQ(descriptorParameters.descriptor, nullptr);
}

TEST_F(SettingsStoreIo, HostWithoutScriptingServices) {
    filterRecord.descriptorParameters = nullptr;
    filterRecord.handleProcs = nullptr;
    Load();
    EXPECT_EQ(StoreRecord(), DefaultRecord());
    filterRecord.inRect = {};
    // SaveAtEnd writes the registry before it looks for descriptor services, so "Last Used" is
    // kept even with such a host.
    SaveAtEnd(store, registry);
    ASSERT_NE(LastUsed(), nullptr);
    EXPECT_TRUE(RecordIsValid(LastUsed()->data()));
}

// A host offers fewer procedures than the suites hold: the filter calls none
// beyond the count or through a null pointer, and goes on without that
// service. A descriptor it cannot dispose of stays with the host.
TEST_F(SettingsStoreIo, ShortSuitesAreNeverCalledBeyondTheirCount) {
    struct Case {
        const char* what;
        int16_t readCount, writeCount, handleCount;
        bool nullGetInteger;
        bool replayed;    // the replayed step was used
        bool disposed;    // the filter disposed of it (after reading, or before writing)
        bool written;     // a new descriptor was handed back
    };
    // "Just enough" holds the smallest counts that pass: four reading, three writing and two
    // handle procedures. Without getIntegerProc the step is not even opened, and SaveAtEnd
    // disposes of it just before writing. Without disposeProc the step is read but stays in place,
    // which in turn keeps SaveAtEnd from writing a new one.
    const Case cases[] = {
        {"full suites", 18, 16, 8, false, true, true, true},
        {"just enough", 4, 3, 2, false, true, true, true},
        {"no getIntegerProc", 3, 16, 8, false, false, true, true},
        {"null getIntegerProc", 18, 16, 8, true, false, true, true},
        {"no putIntegerProc", 18, 2, 8, false, true, true, false},
        {"no disposeProc", 18, 16, 1, false, true, false, false},
        {"nothing", 0, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry = MemoryRegistry();
        registry.Put(kSettingsSubkey, kLastUsedValueName, Builtin(kEmboss));
        FakeDescriptorHost::opens = FakeDescriptorHost::closes = FakeDescriptorHost::disposals = 0;
        readProcs.numReadDescriptorProcs = c.readCount;
        readProcs.getIntegerProc = c.nullGetInteger ? nullptr : FakeDescriptorHost::GetInteger;
        writeProcs.numWriteDescriptorProcs = c.writeCount;
        handleProcs.numHandleProcs = c.handleCount;
        Replay(Builtin(kTorsionField));
        auto* replayed = descriptorParameters.descriptor;
        Load();
        EXPECT_EQ(StoreRecord(), Builtin(c.replayed ? kTorsionField : kEmboss));
        // Both are 0 when the reading suite falls short and 1 otherwise; a token left open would
        // make them differ.
        EXPECT_EQ(FakeDescriptorHost::opens, FakeDescriptorHost::closes);
        filterRecord.inRect = {};
        SaveAtEnd(store, registry);
        EXPECT_EQ(FakeDescriptorHost::disposals, c.disposed ? 1 : 0);
        EXPECT_TRUE(UserFlag(LastUsed()->data()));
        if (c.written) {
            ASSERT_NE(descriptorParameters.descriptor, nullptr);
            const auto& written = *static_cast<FakeDescriptorHost::List*>(descriptorParameters.descriptor);
            ASSERT_EQ(written.size(), 16u);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(written[size_t(i)].second, ScriptingInteger(LastUsed()->data(), i)) << i;
        } else {
            // The old pointer is only compared, and only where the filter did not dispose of it.
            EXPECT_EQ(descriptorParameters.descriptor, c.disposed ? nullptr : replayed);
        }
        if (descriptorParameters.descriptor) FakeDescriptorHost::Dispose(descriptorParameters.descriptor);
        descriptorParameters.descriptor = nullptr;
        filterRecord.inRect = {0, 0, 30, 40};
    }
}

// Values another program or an import left behind with a name or data too
// long for a record's room are passed over; positions count the others, the
// same in the walk and in a single read.
TEST(RegistryValueOp, ValuesThatDoNotFitArePassedOver) {
    MemoryRegistry registry;
    const Bytes emboss = Builtin(kEmboss), torsion = Builtin(kTorsionField);
    registry.Put("k", "First", emboss);
    // A name needs room for its terminator: with a capacity of 64, these 64 characters do not fit,
    // while the 63 of the last value do.
    registry.Put("k", std::string(64, 'N'), emboss);
    registry.Put("k", "Big", Bytes(65, 2));
    registry.Put("k", "Short", Bytes(10, 3));
    registry.Put("k", "Third", torsion);
    registry.Put("k", std::string(63, 'L'), emboss);

    const std::vector<std::string> fitting = {"First", "Short", "Third", std::string(63, 'L')};
    Bytes shortRead(64, 0);
    // Ten bytes of data, then the 54 zeros the reader must supply. The 0xEE fill below proves that
    // they come from RegistryValueOp.
    std::fill_n(shortRead.begin(), 10, 3);
    const Bytes expected[] = {emboss, shortRead, torsion, emboss};
    for (size_t i = 0; i < fitting.size(); ++i) {
        char name[64];
        uint8_t data[64];
        std::memset(data, 0xEE, sizeof data);
        ASSERT_EQ(RegistryValueOp(registry, "k", int(i) + 1, name, data, 64), 0) << i;
        EXPECT_EQ(name, fitting[i]);
        EXPECT_EQ(Bytes(data, data + 64), expected[i]) << fitting[i];
    }
    char name[64];
    uint8_t data[64];
    // Six values are stored but only four fit, so position 5 is already past the end.
    EXPECT_EQ(RegistryValueOp(registry, "k", 5, name, data, 64), kRegistryNoMoreItems);
    EXPECT_NE(RegistryValueOp(registry, "missing", 1, name, data, 64), 0);

    std::vector<std::string> walked;
    ForEachStoredValue(registry, "k", 64, 1000, [&](const std::string& n, const uint8_t*) { walked.push_back(n); });
    EXPECT_EQ(walked, fitting);
    walked.clear();
    // The limit counts visits, not values looked at: the two that do not fit lie between "First"
    // and "Short" and use up none of it.
    ForEachStoredValue(registry, "k", 64, 2, [&](const std::string& n, const uint8_t*) { walked.push_back(n); });
    EXPECT_EQ(walked, std::vector<std::string>(fitting.begin(), fitting.begin() + 2));

    // Choosing the list's third stored entry loads "Third".
    SettingsStore store;
    InitSettingsStore(store, nullptr, "k");
    RecordingMessages messages;
    // Position 2 counts from 0 and becomes RegistryValueOp's 3. In the same way, 4 becomes 5 and
    // finds nothing.
    ASSERT_TRUE(SelectStoredPreset(store, registry, messages, 2));
    EXPECT_EQ(Bytes(store.record, store.record + kRecordLength), torsion);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(SelectStoredPreset(store, registry, messages, 4));
}

}  // namespace
