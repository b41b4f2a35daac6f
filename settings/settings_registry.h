// The registry as the portable code sees it. The preset store uses one
// subkey of HKEY_CURRENT_USER holding binary values; the installer's folder
// scan walks whole trees of several hives, also in the 64-bit view. The
// Win32 registry implements it in platform/; tests use an in-memory one.
// Results are the system's codes: 0 on success.
#pragma once

#include <cstdint>

// System codes the store relies on (the Win32 values).
enum : int32_t {
    kRegistryOk = 0,
    kRegistryNotFound = 2,      // ERROR_FILE_NOT_FOUND
    kRegistryMoreData = 234,    // ERROR_MORE_DATA
    kRegistryNoMoreItems = 259  // ERROR_NO_MORE_ITEMS
};

// Value types the portable code tells apart (the Win32 numbers).
enum : uint32_t {
    kRegistryString = 1,  // REG_SZ
    kRegistryBinary = 3,  // REG_BINARY
    kRegistryDword = 4    // REG_DWORD
};

enum class RegistryHive { CurrentUser, LocalMachine, ClassesRoot };

// A key to read: hive, path below it, and whether the 64-bit view is asked
// for explicitly (KEY_WOW64_64KEY).
struct RegistryKey {
    RegistryHive hive = RegistryHive::CurrentUser;
    const char* path = "";
    bool view64 = false;
};

class SettingsRegistry {
public:
    virtual ~SettingsRegistry() = default;

    // Value number `index` (from 0, in the registry's enumeration order) of
    // HKCU\subkey: its name, with room for nameCapacity characters including
    // the terminator, and its data, with room for dataCapacity bytes. A name
    // or data that does not fit gives kRegistryMoreData. *nameLength, when
    // asked for, receives the name's length: a name written through the
    // native API may hold zeros, and only its length tells it from the
    // name it holds up to the first one.
    virtual int32_t ReadValueAt(const char* subkey, int index, char* name, int nameCapacity,
                                uint8_t* data, int dataCapacity, int* nameLength) = 0;

    // The value `name` of HKCU\subkey into data; *size receives its length.
    // A value longer than capacity gives kRegistryMoreData and leaves data
    // untouched.
    virtual int32_t ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                              int* size) = 0;

    // Creates the subkey when missing and writes the value as REG_BINARY.
    virtual int32_t WriteBinaryValue(const char* subkey, const char* name, const uint8_t* data,
                                     int size) = 0;

    // Read-only access to any key, each call opening the key afresh. An
    // implementation that offers only the preset store's part reports every
    // key as missing.

    // The name of subkey number `index` (in enumeration order), with room
    // for nameCapacity characters including the terminator.
    virtual int32_t SubkeyAt(const RegistryKey& key, int index, char* name, int nameCapacity) {
        (void)key, (void)index, (void)name, (void)nameCapacity;
        return kRegistryNotFound;
    }
    // Value number `index`: name as ReadValueAt, its type, and its data with
    // *size its length. A name or data that does not fit gives
    // kRegistryMoreData.
    virtual int32_t ValueAt(const RegistryKey& key, int index, char* name, int nameCapacity,
                            uint32_t* type, uint8_t* data, int dataCapacity, int* size) {
        (void)key, (void)index, (void)name, (void)nameCapacity, (void)type, (void)data;
        (void)dataCapacity, (void)size;
        return kRegistryNotFound;
    }
    // The value `name` ("" for the key's default value) with its type.
    virtual int32_t QueryValue(const RegistryKey& key, const char* name, uint32_t* type,
                               uint8_t* data, int capacity, int* size) {
        (void)key, (void)name, (void)type, (void)data, (void)capacity, (void)size;
        return kRegistryNotFound;
    }
};

// How the preset store tells the user about a preset it cannot load.
class PresetMessages {
public:
    virtual ~PresetMessages() = default;
    // A message box with the caption "Error" and the stop icon, owned by
    // the main dialog when there is one.
    virtual void ShowPresetError(const char* text) = 0;
};
