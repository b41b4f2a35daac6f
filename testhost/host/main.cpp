// torquel-host: a small image editor for filter modules, driven from the
// command line (see HostUsageText). It reads the module's property list
// before loading it, refuses modules that are not RGB filters, and runs the
// filter the way an editor's filter menu does.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testhost/host/filter_session.h"
#include "testhost/host/host_document.h"
#include "testhost/host/host_options.h"
#include "testhost/host/pipl_properties.h"
#include "testhost/host/ui_driver.h"
#include "testhost/host/ui_script.h"

namespace {

enum ExitStatus {
    kFilterOk = 0,
    kFilterError = 1,
    kBadInput = 2,
    kModuleRefused = 3,
    kRulesBroken = 4,
    kRecordDamaged = 5,
    kScriptFailed = 6,
};

// Growth of the process's private memory from the second run to the last
// beyond which the runs are taken to leak (a run's own work buffers are
// several times larger for any picture worth the check).
constexpr SIZE_T kLeakAllowance = 1 << 20;

#if defined(_WIN64)
constexpr char kEntryKey[] = "8664";
#else
constexpr char kEntryKey[] = "wx86";
#endif
constexpr int kPropertyListId = 16000;

// The name of the entry point when the module is an RGB filter for this
// processor, for 16-bit RGB too when `deep` asks; otherwise a reason.
bool ReadEntryPointName(const std::string& path, bool deep, std::string& entryName, std::string& error) {
    HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!data) {
        error = "cannot open module '" + path + "' (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (HRSRC found = FindResourceA(data, MAKEINTRESOURCEA(kPropertyListId), "PIPL")) {
        const DWORD size = SizeofResource(data, found);
        HGLOBAL loaded = LoadResource(data, found);
        const uint8_t* pointer = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
        if (pointer) bytes.assign(pointer, pointer + size);
    }
    FreeLibrary(data);
    if (bytes.empty()) {
        error = "module '" + path + "' has no property list (PIPL 16000)";
        return false;
    }

    std::vector<PiplProperty> properties;
    if (!ParsePropertyList(bytes, properties, error)) return false;
    const PiplProperty* kind = FindProperty(properties, "kind");
    if (!kind || PropertyCode(*kind) != "8BFM") {
        error = "module '" + path + "' is not a filter";
        return false;
    }
    const PiplProperty* mode = FindProperty(properties, "mode");
    if (!mode || mode->data.empty() || !(mode->data[0] & 0x10)) {
        error = "module '" + path + "' is not a filter for RGB images";
        return false;
    }
    const PiplProperty* enable = FindProperty(properties, "enbl");
    if (enable && PropertyCString(*enable).find("RGBMode") == std::string::npos) {
        error = "module '" + path + "' is not enabled for RGB images";
        return false;
    }
    // An editor offers a 16-bit document only to a module whose mode flags
    // hold RGB48 (the second byte's 0x10) and whose enable expression
    // admits RGB48Mode.
    if (deep && (mode->data.size() < 2 || !(mode->data[1] & 0x10) ||
                 (enable && PropertyCString(*enable).find("RGB48Mode") == std::string::npos))) {
        error = "module '" + path + "' is not enabled for 16-bit RGB images";
        return false;
    }
    const PiplProperty* entry = FindProperty(properties, kEntryKey);
    if (!entry || PropertyCString(*entry).empty()) {
        error = "module '" + path + "' has no entry point for this processor (" + kEntryKey + ")";
        return false;
    }
    entryName = PropertyCString(*entry);
    if (const PiplProperty* name = FindProperty(properties, "name")) {
        if (!name->data.empty() && name->data[0] < name->data.size())
            std::printf("filter: %.*s\n", int(name->data[0]),
                        reinterpret_cast<const char*>(name->data.data() + 1));
    }
    return true;
}

// The host's document window, owner of the filter's dialogs.
HWND CreateHostWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TorquelHostWindow";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "TorquelHostWindow", "torquel-host", WS_OVERLAPPEDWINDOW, 40, 40, 640,
                           480, nullptr, nullptr, windowClass.hInstance, nullptr);
}

bool cancelDialogs = false;

// A filter's result as a host tells its user.
const char* ResultMeaning(int result) {
    switch (result) {
        case userCanceledErr: return "the filter was cancelled";
        case memFullErr: return "the filter failed: not enough memory, or its dialog could not open";
        case filterImageRefusedErr: return "the filter refused the image";
        default: return "the filter failed";
    }
}

// Message boxes are dialogs whose text sits in a static control with id
// 0xFFFF. Each one the filter shows is logged and answered with OK, so that
// runs without a user cannot hang; other dialogs are the filter's own, which
// --cancel-dialogs answers with Cancel.
BOOL CALLBACK AnswerMessageBox(HWND window, LPARAM) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || std::string(className) != "#32770" || !IsWindowVisible(window))
        return TRUE;
    HWND text = GetDlgItem(window, 0xFFFF);
    if (!text) {
        // The filter's own dialog.
        if (cancelDialogs) {
            std::printf("dialog shown; answered with Cancel\n");
            std::fflush(stdout);
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        }
        return TRUE;
    }
    char caption[256] = {}, message[1024] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetWindowTextA(text, message, sizeof message);
    std::printf("message box \"%s\": \"%s\"\n", caption, message);
    std::fflush(stdout);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

DWORD WINAPI MessageBoxWatcher(LPVOID) {
    for (;;) {
        Sleep(200);
        EnumWindows(AnswerMessageBox, 0);
    }
}

// Committed private memory, summed over the address space: what a leak of
// heap or work buffers grows, and what Wine accounts for as Windows does.
SIZE_T PrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// Every run of one invocation, each on a fresh copy of the picture; the
// document ends as the last run left it.
struct RunsJob {
    FilterEntryPoint entry = nullptr;
    const HostOptions* options = nullptr;
    HostDocument* document = nullptr;
    intptr_t window = 0;
    SessionOutcome outcome;
    bool scriptingSaved = true;
    bool leaked = false;
    std::string error;
};

DWORD WINAPI RunAll(LPVOID parameter) {
    RunsJob& job = *static_cast<RunsJob*>(parameter);
    const HostDocument original = *job.document;
    SIZE_T baseline = 0;
    for (int run = 1; run <= job.options->runs; ++run) {
        if (job.options->runs > 1) std::printf("run %d\n", run);
        *job.document = original;
        job.outcome = RunFilterSession(job.entry, *job.options, *job.document, job.window, run);
        std::fflush(stdout);
        job.scriptingSaved = TakeWrittenDescriptor(*job.options, run, job.error) && job.scriptingSaved;
        const SessionOutcome& o = job.outcome;
        if (o.result || o.protocolError || o.recordDamaged) break;
        // The first run sets up what lasts for the process (threads,
        // tables); from the second on, nothing may accumulate.
        const SIZE_T now = PrivateBytes();
        if (job.options->runs > 1)
            std::printf("private memory after run %d: %lu KiB\n", run, static_cast<unsigned long>(now >> 10));
        if (run == 2) baseline = now;
        if (run > 2 && now > baseline + kLeakAllowance) {
            std::printf("host error: private memory grew by %lu KiB from run 2 to run %d\n",
                        static_cast<unsigned long>((now - baseline) >> 10), run);
            job.leaked = true;
            break;
        }
    }
    return 0;
}

int Run(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(HostUsageText(), stdout);
        return kFilterOk;
    }
    if (!ParseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "torquel-host: %s\n%s", error.c_str(), HostUsageText());
        return kBadInput;
    }

    HostDocument document;
    if (!LoadDocument(options.input, options.mask, options.depth, document, error)) {
        std::fprintf(stderr, "torquel-host: %s\n", error.c_str());
        return kBadInput;
    }
    if (!PrepareScripting(options, error)) {
        std::fprintf(stderr, "torquel-host: %s\n", error.c_str());
        return kBadInput;
    }

    std::vector<UiAction> script;
    if (!options.uiScript.empty()) {
        std::ifstream file(options.uiScript, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file) error = "cannot read ui script '" + options.uiScript + "'";
        if (!file || !ParseUiScript(text.str(), HostDialect(), script, error)) {
            std::fprintf(stderr, "torquel-host: %s: %s\n", options.uiScript.c_str(), error.c_str());
            return kBadInput;
        }
    }

    std::string entryName;
    if (!ReadEntryPointName(options.plugin, options.depth == 16, entryName, error)) {
        std::fprintf(stderr, "torquel-host: %s\n", error.c_str());
        return kModuleRefused;
    }
    if (!options.registryRoot.empty()) {
        // Kept open for the life of the process: the filter's HKEY_CURRENT_USER.
        HKEY root = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, options.registryRoot.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &root, nullptr) != ERROR_SUCCESS ||
            RegOverridePredefKey(HKEY_CURRENT_USER, root) != ERROR_SUCCESS) {
            std::fprintf(stderr, "torquel-host: cannot use HKEY_CURRENT_USER\\%s as the registry root\n",
                         options.registryRoot.c_str());
            return kBadInput;
        }
    }
    HMODULE module = LoadLibraryA(options.plugin.c_str());
    if (!module) {
        std::fprintf(stderr, "torquel-host: cannot load '%s' (error %lu)\n", options.plugin.c_str(),
                     GetLastError());
        return kModuleRefused;
    }
    auto entry = reinterpret_cast<FilterEntryPoint>(
        reinterpret_cast<void*>(GetProcAddress(module, entryName.c_str())));
    if (!entry) {
        std::fprintf(stderr, "torquel-host: '%s' does not export %s\n", options.plugin.c_str(),
                     entryName.c_str());
        return kModuleRefused;
    }

    cancelDialogs = options.cancelDialogs;
    if (options.uiScript.empty())
        CreateThread(nullptr, 0, MessageBoxWatcher, nullptr, 0, nullptr);
    else
        StartUiScript(script);
    HWND window = options.platformData ? CreateHostWindow() : nullptr;
    if (window && options.closedWindow) DestroyWindow(window);  // its handle stays the filter's
    RunsJob job;
    job.entry = entry;
    job.options = &options;
    job.document = &document;
    job.window = reinterpret_cast<intptr_t>(window);
    if (options.workerThread) {
        HANDLE thread = CreateThread(nullptr, 0, RunAll, &job, 0, nullptr);
        if (!thread) {
            std::fprintf(stderr, "torquel-host: cannot start a worker thread\n");
            return kBadInput;
        }
        // The filter's dialogs belong to the worker; this thread only waits.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    } else {
        RunAll(&job);
    }
    std::string scriptError;
    const bool scriptDone = options.uiScript.empty() || FinishUiScript(scriptError);
    if (!options.uiScript.empty() && scriptDone) std::printf("ui script: ran to its end\n");
    std::fflush(stdout);
    if (window && !options.closedWindow) DestroyWindow(window);
    const bool handlesClean = CheckHandles();

    const SessionOutcome& outcome = job.outcome;
    std::printf("result: %d\n", outcome.result);
    if (outcome.result != 0) std::printf("outcome: %s\n", ResultMeaning(outcome.result));
    if (outcome.recordDamaged) return kRecordDamaged;
    if (outcome.protocolError || !handlesClean || job.leaked) return kRulesBroken;
    if (!scriptDone) {
        std::fprintf(stderr, "torquel-host: %s: %s\n", options.uiScript.c_str(), scriptError.c_str());
        return kScriptFailed;
    }
    if (!job.scriptingSaved) {
        std::fprintf(stderr, "torquel-host: %s\n", job.error.c_str());
        return kBadInput;
    }
    if (outcome.result != 0) return kFilterError;
    if (!SaveDocument(options.output, document, outcome.lastOutPlane, job.error)) {
        std::fprintf(stderr, "torquel-host: %s\n", job.error.c_str());
        return kBadInput;
    }
    std::printf("wrote %s\n", options.output.c_str());
    return kFilterOk;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int status = Run(argc, argv);
    std::fflush(stdout);
    // The watcher thread never ends by itself.
    ExitProcess(UINT(status));
}
