// The setup program's search for plug-in folders over a registry anyone may
// have written: the input's first byte sets the system (bit 0: 64-bit), the
// diagnostic log (bit 1: present) and which folders exist (bits 2-7), the
// rest is a registry script whose keys and values make up the registry the
// scan walks (every key also in the 64-bit view). The scan never writes,
// never goes deeper or further than its key-path buffer allows, never tests
// a drive root, and lists at most twenty different, normalised folders that
// begin with a drive letter; the normalisation keeps its promises on any text.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "installer/folder_scan.h"
#include "settings/memory_registry.h"
#include "settings/registry_script.h"

namespace {

struct Root {
    RegistryHive hive;
    std::string path;
};

// Passes every call to the registry, recording or checking the keys read.
class WatchedRegistry : public SettingsRegistry {
public:
    // Records the keys read into `record`, or checks them against `roots`.
    WatchedRegistry(SettingsRegistry& inner, std::vector<Root>* record,
                    const std::vector<Root>* roots)
        : inner_(inner), record_(record), roots_(roots) {}

    int32_t ReadValueAt(const char* subkey, int index, char* name, int nameCapacity, uint8_t* data,
                        int dataCapacity, int* nameLength) override {
        return inner_.ReadValueAt(subkey, index, name, nameCapacity, data, dataCapacity, nameLength);
    }
    int32_t ReadValue(const char* subkey, const char* name, uint8_t* data, int capacity,
                      int* size) override {
        return inner_.ReadValue(subkey, name, data, capacity, size);
    }
    int32_t WriteBinaryValue(const char*, const char*, const uint8_t*, int) override {
        FUZZ_CHECK(!"the scan writes to the registry");
        return kRegistryNotFound;
    }
    int32_t SubkeyAt(const RegistryKey& key, int index, char* name, int nameCapacity) override {
        See(key);
        return inner_.SubkeyAt(key, index, name, nameCapacity);
    }
    int32_t ValueAt(const RegistryKey& key, int index, char* name, int nameCapacity,
                    uint32_t* type, uint8_t* data, int dataCapacity, int* size) override {
        See(key);
        return inner_.ValueAt(key, index, name, nameCapacity, type, data, dataCapacity, size);
    }
    int32_t QueryValue(const RegistryKey& key, const char* name, uint32_t* type, uint8_t* data,
                       int capacity, int* size) override {
        See(key);
        return inner_.QueryValue(key, name, type, data, capacity, size);
    }

private:
    // On an empty registry the scan reads only its start keys: those are
    // recorded once. Every key read later is a start key or lies at most
    // kMaxDescent levels below one, with a path that fits the buffer.
    void See(const RegistryKey& key) {
        const std::string path = key.path;
        if (record_) {
            for (const Root& root : *record_)
                if (root.hive == key.hive && root.path == path) return;
            record_->push_back({key.hive, path});
            return;
        }
        FUZZ_CHECK(path.size() < size_t(kKeyPathCapacity));
        bool below = false;
        for (const Root& root : *roots_) {
            if (root.hive != key.hive || path.compare(0, root.path.size(), root.path) != 0) continue;
            if (path.size() == root.path.size()) return;
            if (path[root.path.size()] != '\\') continue;
            int levels = 0;
            for (size_t i = root.path.size(); i < path.size(); ++i) levels += path[i] == '\\';
            FUZZ_CHECK(levels <= kMaxDescent);
            below = true;
        }
        FUZZ_CHECK(below);
    }

    SettingsRegistry& inner_;
    std::vector<Root>* record_;
    const std::vector<Root>* roots_;
};

class Environment : public ScanEnvironment {
public:
    explicit Environment(uint8_t flags) : flags_(flags) {}
    // Bits 2-3: 0 every folder exists, 1 none, else a folder exists when a
    // hash of its text salted with bits 4-7 is odd, so that shortening runs.
    bool FolderPresent(const std::string& path) override {
        FUZZ_CHECK(path.size() > 3);
        switch ((flags_ >> 2) & 3) {
        case 0: return true;
        case 1: return false;
        default: break;
        }
        uint32_t hash = 2166136261u ^ uint32_t(flags_ >> 4);
        for (char c : path) hash = (hash ^ uint8_t(std::tolower(uint8_t(c)))) * 16777619u;
        return (hash >> 7) & 1;
    }
    bool LogPresent() override { return (flags_ & 2) != 0; }
    void AppendLog(const std::string& text) override {
        FUZZ_CHECK(LogPresent());
        FUZZ_CHECK(!text.empty() && text.back() == '\n');
    }

private:
    uint8_t flags_;
};

const std::vector<Root>& Roots() {
    static const std::vector<Root> roots = [] {
        std::vector<Root> found;
        MemoryRegistry empty;
        WatchedRegistry recorder(empty, &found, nullptr);
        Environment environment(0);
        FolderScan(recorder, environment, true).Run();
        return found;
    }();
    return roots;
}

bool TakeHive(const std::string& key, RegistryHive& hive, std::string& path) {
    static const struct {
        const char* name;
        RegistryHive hive;
    } hives[] = {
        {"HKEY_CURRENT_USER", RegistryHive::CurrentUser},
        {"HKEY_LOCAL_MACHINE", RegistryHive::LocalMachine},
        {"HKEY_CLASSES_ROOT", RegistryHive::ClassesRoot},
    };
    const size_t cut = key.find('\\');
    const std::string first = key.substr(0, cut);
    for (const auto& h : hives) {
        if (!SameRegistryKey(first, h.name)) continue;
        hive = h.hive;
        path = cut == std::string::npos ? std::string() : key.substr(cut + 1);
        return true;
    }
    return false;
}

void CheckNormalisation(const std::string& text) {
    const std::string stripped = StripLeadingNonLetters(text);
    if (!text.empty() && std::isalpha(uint8_t(text[0]))) {
        FUZZ_CHECK(stripped == text);
    } else {
        FUZZ_CHECK(stripped.empty() || std::isalpha(uint8_t(stripped[0])));
        const std::string cut = text.substr(0, size_t(kStripCut));
        FUZZ_CHECK(cut.compare(cut.size() - stripped.size(), std::string::npos, stripped) == 0);
    }
    const std::string normalised = NormaliseCandidate(text);
    FUZZ_CHECK(!normalised.empty() && normalised.back() == '\\');
    FUZZ_CHECK(normalised.size() <= text.size() + 1);
    FUZZ_CHECK(NormaliseCandidate(normalised) == normalised);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<Root>& roots = Roots();
    const uint8_t flags = data[0];
    const std::string script(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<RegistryScriptValue> values;
    std::string error;
    if (!ReadRegistryScript(script, values, error)) return 0;

    MemoryRegistry registry;
    for (const RegistryScriptValue& value : values) {
        RegistryHive hive;
        std::string path;
        if (!TakeHive(value.key, hive, path)) continue;
        for (bool view64 : {false, true})
            registry.PutValue(RegistryKey{hive, path.c_str(), view64}, value.name, value.type,
                              value.data);
        if (value.type == kRegistryString)
            CheckNormalisation(std::string(value.data.begin(), value.data.end()));
        CheckNormalisation(value.name);
    }

    WatchedRegistry watched(registry, nullptr, &roots);
    Environment environment(flags);
    const std::vector<std::string> list = FolderScan(watched, environment, flags & 1).Run();

    FUZZ_CHECK(list.size() <= size_t(kMaxCandidates));
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& folder = list[i];
        FUZZ_CHECK(folder.size() >= 3);
        FUZZ_CHECK(std::isupper(uint8_t(folder[0])) && folder[1] == ':');
        FUZZ_CHECK(folder.back() == '\\');
        FUZZ_CHECK(NormaliseCandidate(folder) == folder);
        for (size_t j = 0; j < i; ++j) FUZZ_CHECK(list[j] != folder);
    }
    return 0;
}
