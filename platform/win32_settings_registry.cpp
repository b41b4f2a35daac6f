/*
 * Carries the registry interface over to the Win32 calls. Each method opens its key, makes its
 * calls and closes the key again, so no handle is kept between calls. The system's status codes
 * are returned unchanged, and callers compare them with the interface's own constants. The value
 * methods that take a plain subkey work under HKEY_CURRENT_USER, while those that take a
 * RegistryKey choose hive and view through one shared opener.
 */
#include "platform/win32_settings_registry.h"

#include <windows.h>

#include <vector>

namespace {

// A hive other than the two named falls to HKEY_CURRENT_USER. On success the caller owns the
// opened key and must close it.
LONG OpenForReading(const RegistryKey& key, HKEY* opened) {
    HKEY hive = key.hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE
                : key.hive == RegistryHive::ClassesRoot ? HKEY_CLASSES_ROOT
                                                        : HKEY_CURRENT_USER;
    // KEY_WOW64_64KEY reaches the 64-bit view even from a 32-bit process; without it the process
    // gets its default view.
    REGSAM access = KEY_READ | (key.view64 ? KEY_WOW64_64KEY : 0);
    return RegOpenKeyExA(hive, key.path, 0, access, opened);
}

}  // namespace

// Callers walk the values by raising index from 0 until ERROR_NO_MORE_ITEMS. The data's length is
// not passed back, only the name's.
int32_t Win32SettingsRegistry::ReadValueAt(const char* subkey, int index, char* name,
                                           int nameCapacity, uint8_t* data, int dataCapacity,
                                           int* nameLength) {
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    // Going in, length counts the room with the terminating zero; coming back, it leaves the zero
    // out. "Short" needs 6 and returns 5.
    DWORD length = DWORD(nameCapacity);
    DWORD dataLength = DWORD(dataCapacity);
    status = RegEnumValueA(key, DWORD(index), name, &length, nullptr, nullptr, data, &dataLength);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && nameLength) *nameLength = int(length);
    return status;
}

// Asks for the length first and copies only what fits. A value of 65 bytes with a capacity of 64
// sets size to 65, returns ERROR_MORE_DATA and leaves data alone.
int32_t Win32SettingsRegistry::ReadValue(const char* subkey, const char* name, uint8_t* data,
                                         int capacity, int* size) {
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    DWORD length = 0;
    status = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &length);
    if (status == ERROR_SUCCESS) {
        *size = int(length);
        if (length > DWORD(capacity)) {
            status = ERROR_MORE_DATA;
        } else {
            // Read into a scratch buffer so that a value that changed size
            // in between cannot leave partial data behind.
            std::vector<BYTE> buffer(length ? length : 1);
            // If the value has grown since the first query, this call fails with ERROR_MORE_DATA
            // and the caller's buffer is still untouched.
            status = RegQueryValueExA(key, name, nullptr, nullptr, buffer.data(), &length);
            if (status == ERROR_SUCCESS && length <= DWORD(capacity)) {
                for (DWORD i = 0; i < length; ++i) data[i] = buffer[i];
                *size = int(length);
            } else if (status == ERROR_SUCCESS) {
                status = ERROR_MORE_DATA;
            }
        }
    }
    RegCloseKey(key);
    return status;
}

// RegCreateKeyExA opens the key or creates it along with any missing parents, so a first write
// needs no preparation. An existing value of the name is replaced, whatever its type was.
int32_t Win32SettingsRegistry::WriteBinaryValue(const char* subkey, const char* name,
                                                const uint8_t* data, int size) {
    HKEY key;
    char emptyClass[] = "";
    LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, subkey, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExA(key, name, 0, REG_BINARY, data, DWORD(size));
    RegCloseKey(key);
    return status;
}

// Only the status comes back, so the caller finds the name's length from its terminating zero.
int32_t Win32SettingsRegistry::SubkeyAt(const RegistryKey& key, int index, char* name,
                                        int nameCapacity) {
    HKEY opened;
    LONG status = OpenForReading(key, &opened);
    if (status != ERROR_SUCCESS) return status;
    DWORD nameLength = DWORD(nameCapacity);
    status = RegEnumKeyExA(opened, DWORD(index), name, &nameLength, nullptr, nullptr, nullptr,
                           nullptr);
    RegCloseKey(opened);
    return status;
}

// When the key cannot be opened, type and size keep their earlier contents; after that they are
// set whatever the enumeration returned, so the status must be checked first.
int32_t Win32SettingsRegistry::ValueAt(const RegistryKey& key, int index, char* name,
                                       int nameCapacity, uint32_t* type, uint8_t* data,
                                       int dataCapacity, int* size) {
    HKEY opened;
    LONG status = OpenForReading(key, &opened);
    if (status != ERROR_SUCCESS) return status;
    DWORD nameLength = DWORD(nameCapacity);
    DWORD dataLength = DWORD(dataCapacity);
    DWORD valueType = 0;
    status = RegEnumValueA(opened, DWORD(index), name, &nameLength, nullptr, &valueType, data,
                           &dataLength);
    RegCloseKey(opened);
    *type = valueType;
    *size = int(dataLength);
    return status;
}

// Data that does not fit gives ERROR_MORE_DATA with the needed length in size. The bytes are raw:
// a stored string may lack its terminating zero, so size is what bounds it.
int32_t Win32SettingsRegistry::QueryValue(const RegistryKey& key, const char* name,
                                          uint32_t* type, uint8_t* data, int capacity,
                                          int* size) {
    HKEY opened;
    LONG status = OpenForReading(key, &opened);
    if (status != ERROR_SUCCESS) return status;
    DWORD length = DWORD(capacity);
    DWORD valueType = 0;
    status = RegQueryValueExA(opened, name, nullptr, &valueType, data, &length);
    RegCloseKey(opened);
    *type = valueType;
    *size = int(length);
    return status;
}

// Blocks until the user closes the box.
void Win32PresetMessages::ShowPresetError(const char* text) {
    MessageBoxA(reinterpret_cast<HWND>(owner_), text, "Error", MB_OK | MB_ICONSTOP);
}
