// Registry scripts from anywhere (an exported preset file passed around, a
// hand-edited one, another program's): the reader gives values or an error
// naming the line, and what it reads for the preset subkey exports and reads
// back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "settings/registry_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<RegistryScriptValue> values;
    std::string error;
    if (!ReadRegistryScript(bytes, values, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string subkey = "Software\\Velmora\\torquel";
    std::vector<ExportedValue> exported;
    for (const RegistryScriptValue& value : values) {
        FUZZ_CHECK(value.line >= 1);
        if (value.type == 3 && SameRegistryKey(value.key, "HKEY_CURRENT_USER\\" + subkey))
            exported.push_back({value.name, value.data});
    }
    std::vector<RegistryScriptValue> again;
    FUZZ_CHECK(ReadRegistryScript(RegistryScriptText(subkey, exported), again, error));
    FUZZ_CHECK(again.size() == exported.size());
    for (size_t i = 0; i < again.size(); ++i) {
        FUZZ_CHECK(again[i].type == 3);
        FUZZ_CHECK(again[i].name == exported[i].name);
        FUZZ_CHECK(again[i].data == exported[i].data);
    }
    return 0;
}
