/*
 * Collects the folders where image editors keep plug-ins, by walking company trees in the registry
 * and by deriving folders from two registered programs. Run drives both routes, and both end in
 * Submit, which tests the folder, logs it when a log exists and adds its normalised form to
 * candidates_. view64_ is shared by all steps: it picks the registry view of each key and the mark
 * in the log line, so it has to be set before a walk or lookup starts.
 */
#include "installer/folder_scan.h"

#include <cctype>
#include <cstring>

namespace {

// The cast keeps bytes above 127 from reaching isalpha as negative values, which it does not
// accept.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

const char* HiveName(RegistryHive hive) {
    return hive == RegistryHive::CurrentUser ? "HKEY_CURRENT_USER " : "HKEY_LOCAL_MACHINE";
}

// The text of REG_SZ data: up to its first zero, or its whole length.
std::string StringData(const uint8_t* data, int size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t length = 0;
    while (length < size_t(size) && text[length]) ++length;
    return std::string(text, length);
}

}  // namespace

std::string StripLeadingNonLetters(std::string text) {
    if (!text.empty() && IsLetter(text[0])) return text;
    if (text.size() > size_t(kStripCut)) text.resize(kStripCut);
    size_t first = 0;
    while (first < text.size() && !IsLetter(text[first])) ++first;
    // With no letter in the text, first equals its size and substr gives an empty text, as for
    // "12345".
    return text.substr(first);
}

std::string NormaliseCandidate(std::string text) {
    text = Lower(text);
    size_t vendor = text.find("velm");
    // The cut keeps the backslash: "c:\ps\plug-ins\velmora\old" becomes "c:\ps\plug-ins\". Text
    // with other characters directly before the match, such as "c:\ps\xvelmora", is not cut.
    if (vendor != std::string::npos && vendor > 0 && text[vendor - 1] == '\\')
        text.resize(vendor);
    // This also gives an empty text one character, so text[0] below exists.
    if (text.empty() || text.back() != '\\') text += '\\';
    text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    for (size_t i = 1; i < text.size(); ++i) {
        if (!IsLetter(text[i - 1]) && text[i] >= 'A' && text[i] <= 'z')
            text[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return text;
}

FolderScan::FolderScan(SettingsRegistry& registry, ScanEnvironment& environment, bool system64)
    : registry_(registry), environment_(environment), system64_(system64) {}

// The order of the scans is the order of the list. candidates_ is not cleared, so a second call
// adds to the first result.
const std::vector<std::string>& FolderScan::Run() {
    view64_ = false;
    TreeScan("velmora", "");
    if (system64_) {
        view64_ = true;
        TreeScan("adobe", "photoshop");
        view64_ = false;
    }
    TreeScan("adobe", "photoshop");
    TreeScan("corel", "paint");
    TreeScan("jasc", "paint");
    TreeScan("xara", "xarax");
    ProgramPathLookup(RegistryHive::LocalMachine,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths", "fireworks.exe",
                      "plug-ins", "appath");
    ProgramPathLookup(RegistryHive::ClassesRoot, "PI3.Image", "shell\\open\\command", "plugin",
                      "shell");
    return candidates_;
}

void FolderScan::TreeScan(const std::string& company, const std::string& filter) {
    ScanHive(RegistryHive::CurrentUser, "software\\" + company, filter);
    ScanHive(RegistryHive::LocalMachine, "software\\" + company, filter);
}

// Walks the tree depth first without recursion: a key's values are examined on entry, then its
// subkeys are taken by index. For each key left on the way down, the stack holds the index of the
// subkey entered and the path length to return to.
void FolderScan::ScanHive(RegistryHive hive, const std::string& startPath,
                          const std::string& filter) {
    struct Level {
        int index;
        size_t pathLength;
    };
    std::vector<Level> stack;
    std::string keyPath = startPath;
    int index = 0;
    ExamineValues(hive, keyPath, filter);
    for (;;) {
        char name[kValueNameCapacity];
        // Built anew on each pass, because appending to keyPath may move its buffer and leave an
        // older pointer dangling.
        RegistryKey key{hive, keyPath.c_str(), view64_};
        int32_t status = registry_.SubkeyAt(key, index, name, int(sizeof name));
        if (status == kRegistryOk) {
            // A subkey too deep for the stack or too long for the key path
            // is left out with everything below it.
            size_t length = keyPath.size() + 1 + std::strlen(name);
            if (int(stack.size()) >= kMaxDescent || length >= size_t(kKeyPathCapacity)) {
                ++index;
                continue;
            }
            stack.push_back({index, keyPath.size()});
            keyPath += '\\';
            keyPath += name;
            index = 0;
            ExamineValues(hive, keyPath, filter);
            continue;
        }
        if (status == kRegistryMoreData) {
            // A name that does not fit: go on with its siblings.
            ++index;
            continue;
        }
        // Any other status ends this level, and at the start key the whole walk. Otherwise the
        // path is cut back, for example from "software\adobe\photoshop" to its first 14
        // characters, and the parent goes on with the next subkey.
        if (stack.empty()) return;
        keyPath.resize(stack.back().pathLength);
        index = stack.back().index + 1;
        stack.pop_back();
    }
}

void FolderScan::ExamineValues(RegistryHive hive, const std::string& keyPath,
                               const std::string& filter) {
    RegistryKey key{hive, keyPath.c_str(), view64_};
    for (int index = 0;; ++index) {
        char name[kValueNameCapacity];
        uint8_t data[kValueDataCapacity];
        uint32_t type = 0;
        int size = 0;
        if (registry_.ValueAt(key, index, name, kValueNameCapacity, &type, data,
                              kValueDataCapacity, &size) != kRegistryOk)
            return;
        // StringData reads up to size bytes, so a reported size beyond the buffer must not reach
        // it.
        if (size > kValueDataCapacity) return;
        std::string text = type == kRegistryString ? StringData(data, size) : std::string();
        if (text.empty()) continue;
        text = StripLeadingNonLetters(text);
        // Only drive paths pass: the strip has removed an opening quote, while a relative
        // "Plug-Ins" or a network path, now "server\share", has no colon in second place.
        if (text.size() < 2 || text[1] != ':') continue;
        std::string lowerPath = Lower(keyPath);
        if (!Contains(lowerPath, filter.c_str())) continue;
        std::string lowerName = Lower(name);
        // Below a key whose path holds "plug" any value name will do; elsewhere the name itself
        // must match.
        if (!Contains(lowerPath, "plug") && !Contains(lowerName, "plug") &&
            !Contains(lowerName, "directory1") && !Contains(lowerName, "directory2") &&
            !Contains(lowerName, "directory3"))
            continue;
        Submit(text, std::string(HiveName(hive)) + "  " + lowerPath + "  " + name + "  ");
    }
}

void FolderScan::ProgramPathLookup(RegistryHive hive, const std::string& keyPath,
                                   const std::string& keyName, const std::string& folderWord,
                                   const std::string& label) {
    constexpr int kCapacity = kKeyPathCapacity;
    std::string path = keyPath + "\\" + keyName;
    RegistryKey key{hive, path.c_str(), view64_};
    uint8_t data[kCapacity];
    uint32_t type = 0;
    int size = 0;
    if (registry_.QueryValue(key, "", &type, data, kCapacity, &size) != kRegistryOk) return;
    if (type != kRegistryString || size > kCapacity) return;
    std::string text = StringData(data, size);
    // Keep the program's folder: cut after the last backslash, searched
    // from the second-to-last character back to the second.
    for (size_t i = text.size() >= 2 ? text.size() - 2 : 0; i >= 1 && i < text.size(); --i) {
        if (text[i] == '\\') {
            text.resize(i + 1);
            break;
        }
    }
    text = StripLeadingNonLetters(text);
    if (text.size() < 2 || text[1] != ':') return;
    if (text.back() != '\\') text += '\\';
    Submit(text + folderWord, label);
}

void FolderScan::Submit(std::string folderText, const std::string& label) {
    // Presence test: the text, then ever shorter texts down to the parent
    // folder; a drive root alone never counts.
    if (!folderText.empty() && folderText.back() == '\\') folderText.pop_back();
    bool present = false;
    while (folderText.size() > 3) {
        if (environment_.FolderPresent(folderText)) {
            present = true;
            break;
        }
        // Checked after the test, so the parent folder is tried once, with its backslash, and
        // nothing above it.
        if (folderText.back() == '\\') break;
        folderText.pop_back();
    }
    if (!present) return;

    if (environment_.LogPresent()) {
        std::string line;
        // The heading goes out only while the list is empty, which is why the log is written
        // before the candidate is added.
        if (candidates_.empty()) line += system64_ ? "\n\nWow64\n" : "\n\nx(86)\n";
        line += view64_ ? "x64 " : "x32 ";
        line += label + "  " + folderText + "\n";
        environment_.AppendLog(line);
    }

    std::string candidate = NormaliseCandidate(folderText);
    // Comparing normalised texts makes different spellings of one folder equal. Duplicates, and
    // folders found once the list is full, are therefore logged but not listed.
    for (const std::string& entry : candidates_)
        if (entry == candidate) return;
    if (int(candidates_.size()) < kMaxCandidates) candidates_.push_back(candidate);
}
