#include "testhost/ui/ui_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int32_t kLargestCoordinate = 32767;
constexpr int32_t kLongestWaitMs = 600000;
constexpr int32_t kMostDragSteps = 1000;
constexpr int32_t kMostEntries = 100000;

// What follows a verb.
enum class Form {
    Nothing,
    OptionalMs,     // [MS]
    Ms,             // MS
    Point,          // X Y
    PointButton,    // X Y [right]
    RightPoint,     // X Y, the right button
    Drag,           // X1 Y1 X2 Y2 [STEPS]
    Size,           // W H
    Key,            // NAME
    SideButton,     // 1|2
    Count,          // N
    Text,           // TEXT to the end of the line
    TypedText,      // TEXT or "TEXT"
    List,           // TEXT | TEXT | ...
    TwoWords,       // A B
    ParameterValue  // NAME N
};

struct VerbSyntax {
    const char* name;
    UiVerb verb;
    Form form;
    const char* usage;
};

const VerbSyntax kVerbs[] = {
    {"wait-ready", UiVerb::WaitReady, Form::OptionalMs, "[MS]"},
    {"sleep", UiVerb::Sleep, Form::Ms, "MS"},
    {"click", UiVerb::Click, Form::PointButton, "X Y [right]"},
    {"right-click", UiVerb::Click, Form::RightPoint, "X Y"},
    {"key", UiVerb::Key, Form::Key, "one key name"},
    {"type", UiVerb::Type, Form::TypedText, "TEXT"},
    {"choose-preset", UiVerb::ChoosePreset, Form::Text, "a list entry"},
    {"screenshot", UiVerb::Screenshot, Form::Text, "FILE.png"},
    {"expect-selected", UiVerb::ExpectSelected, Form::Text, "a list entry"},
    {"expect-preset", UiVerb::ExpectSelected, Form::Text, "a list entry"},
    {"expect-entry", UiVerb::ExpectEntry, Form::Text, "a list entry"},
    {"expect-no-entry", UiVerb::ExpectNoEntry, Form::Text, "a list entry"},
    {"expect-entries", UiVerb::ExpectEntries, Form::Count, "N"},
    {"expect-list", UiVerb::ExpectList, Form::List, "ENTRY | ENTRY | ..."},
    {"expect-message", UiVerb::ExpectMessage, Form::Text, "the message's text"},
    {"wait-render", UiVerb::WaitRender, Form::Nothing, ""},
    {"wait-analysis", UiVerb::WaitAnalysis, Form::Nothing, ""},
    {"wait-refined", UiVerb::WaitRefined, Form::Nothing, ""},
    {"move", UiVerb::Move, Form::Point, "X Y"},
    {"press", UiVerb::Press, Form::PointButton, "X Y [right]"},
    {"release", UiVerb::Release, Form::PointButton, "X Y [right]"},
    {"double-click", UiVerb::DoubleClick, Form::Point, "X Y"},
    {"drag", UiVerb::Drag, Form::Drag, "X1 Y1 X2 Y2 [STEPS]"},
    {"side-button", UiVerb::SideButton, Form::SideButton, "1 or 2"},
    {"window", UiVerb::Window, Form::Text, "a window title"},
    {"expect-field", UiVerb::ExpectField, Form::TypedText, "TEXT"},
    {"expect-value", UiVerb::ExpectValue, Form::ParameterValue, "NAME N"},
    {"expect-caption", UiVerb::ExpectCaption, Form::Text, "the window's caption"},
    {"expect-client", UiVerb::ExpectClient, Form::Size, "W H"},
    {"expect-centred", UiVerb::ExpectCentred, Form::Nothing, ""},
    {"expect-hint", UiVerb::ExpectHint, Form::TypedText, "TEXT"},
    {"pick-folder", UiVerb::PickFolder, Form::Text, "PATH or cancel"},
    {"expect-file", UiVerb::ExpectFile, Form::Text, "PATH"},
    {"expect-no-file", UiVerb::ExpectNoFile, Form::Text, "PATH"},
    {"expect-same-file", UiVerb::ExpectSameFile, Form::TwoWords, "A B"},
    {"expect-running", UiVerb::ExpectRunning, Form::Nothing, ""},
    {"wait-exit", UiVerb::WaitExit, Form::OptionalMs, "[MS]"},
    {"second-copy-exits", UiVerb::SecondCopyExits, Form::OptionalMs, "[MS]"},
};

struct KeyName {
    const char* name;
    int32_t code;
};
const KeyName kKeys[] = {
    {"enter", kUiKeyEnter}, {"escape", kUiKeyEscape}, {"f1", kUiKeyF1},
    {"tab", kUiKeyTab},     {"up", kUiKeyUp},         {"down", kUiKeyDown},
    {"delete", kUiKeyDelete}, {"backspace", kUiKeyBackspace}, {"space", kUiKeySpace},
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ParseNumber(const std::string& word, int32_t minimum, int32_t maximum, int32_t& value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (errno || *end || parsed < minimum || parsed > maximum) return false;
    value = int32_t(parsed);
    return true;
}

class LineParser {
public:
    LineParser(int line, const std::string& verb, const char* usage, const std::vector<std::string>& words,
               UiAction& action, std::string& error)
        : line_(line), verb_(verb), usage_(usage), words_(words), action_(action), error_(error) {}

    bool Fail(const std::string& message) {
        error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }
    bool Usage() { return Fail("'" + verb_ + "' takes " + usage_); }

    // `count` numbers in range, appended to the action's numbers.
    bool Numbers(size_t from, size_t count, int32_t minimum, int32_t maximum) {
        if (words_.size() < from + count) return Usage();
        for (size_t i = from; i < from + count; ++i) {
            int32_t value = 0;
            if (!ParseNumber(words_[i], minimum, maximum, value))
                return Fail("bad number '" + words_[i] + "' (" + verb_ + " takes " + usage_ + ")");
            action_.numbers.push_back(value);
        }
        return true;
    }
    bool NoMore(size_t used) {
        if (words_.size() > used) return Fail("unexpected '" + words_[used] + "' after '" + verb_ + "'");
        return true;
    }

private:
    int line_;
    const std::string& verb_;
    const char* usage_;
    const std::vector<std::string>& words_;
    UiAction& action_;
    std::string& error_;
};

bool ParseLine(const std::string& rawLine, int line, const UiDialect& dialect, std::vector<UiAction>& actions,
               std::string& error) {
    const std::string text = Trimmed(rawLine);
    if (text.empty() || text[0] == '#') return true;

    const size_t space = text.find_first_of(" \t");
    const std::string verb = text.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : Trimmed(text.substr(space));
    std::vector<std::string> words;
    std::istringstream split(rest);
    for (std::string word; split >> word;) words.push_back(word);

    UiAction action;
    action.line = line;
    action.name = verb;
    const VerbSyntax* syntax = nullptr;
    for (const VerbSyntax& v : kVerbs)
        if (verb == v.name) syntax = &v;
    if (syntax && std::find(dialect.verbs.begin(), dialect.verbs.end(), syntax->verb) == dialect.verbs.end())
        syntax = nullptr;
    LineParser p(line, verb, syntax ? syntax->usage : "", words, action, error);
    if (!syntax) return p.Fail("unknown action '" + verb + "'");
    action.verb = syntax->verb;

    switch (syntax->form) {
        case Form::Nothing:
            if (!p.NoMore(0)) return false;
            break;
        case Form::OptionalMs:
            if (!p.Numbers(0, std::min<size_t>(words.size(), 1), 0, kLongestWaitMs) || !p.NoMore(1)) return false;
            break;
        case Form::Ms:
            if (!p.Numbers(0, 1, 0, kLongestWaitMs) || !p.NoMore(1)) return false;
            break;
        case Form::Point:
            if (!p.Numbers(0, 2, 0, kLargestCoordinate) || !p.NoMore(2)) return false;
            break;
        case Form::Size:
            if (!p.Numbers(0, 2, 1, kLargestCoordinate) || !p.NoMore(2)) return false;
            break;
        case Form::RightPoint:
            if (!p.Numbers(0, 2, 0, kLargestCoordinate) || !p.NoMore(2)) return false;
            action.right = true;
            break;
        case Form::PointButton:
            if (!p.Numbers(0, 2, 0, kLargestCoordinate)) return false;
            if (words.size() > 2) {
                if (words[2] != "right") return p.Fail("expected 'right' or nothing, not '" + words[2] + "'");
                action.right = true;
            }
            if (!p.NoMore(3)) return false;
            break;
        case Form::Drag: {
            if (!p.Numbers(0, 4, 0, kLargestCoordinate)) return false;
            int32_t steps = kUiDefaultDragSteps;
            if (words.size() > 4 && !ParseNumber(words[4], 1, kMostDragSteps, steps))
                return p.Fail("bad number '" + words[4] + "' (drag takes STEPS from 1 to 1000)");
            action.numbers.push_back(steps);
            if (!p.NoMore(5)) return false;
            break;
        }
        case Form::Key: {
            if (words.size() != 1) return p.Usage();
            const std::string name = Lower(words[0]);
            int32_t code = 0;
            for (const KeyName& k : kKeys)
                if (name == k.name) code = k.code;
            if (!code && name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
                code = std::toupper(static_cast<unsigned char>(name[0]));
            if (!code) return p.Fail("unknown key '" + words[0] + "'");
            action.numbers.push_back(code);
            break;
        }
        case Form::SideButton:
            if (!p.Numbers(0, 1, 1, 2) || !p.NoMore(1)) return false;
            break;
        case Form::Count:
            if (!p.Numbers(0, 1, 0, kMostEntries) || !p.NoMore(1)) return false;
            break;
        case Form::Text:
            if (rest.empty()) return p.Usage();
            action.text = rest;
            break;
        case Form::TypedText:
            if (rest.empty()) return p.Usage();
            action.text = rest;
            // Quotes keep blanks at the ends: type ">My Look  ".
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                action.text = rest.substr(1, rest.size() - 2);
            break;
        case Form::List: {
            if (rest.empty()) return p.Usage();
            action.text = rest;
            for (size_t start = 0;;) {
                const size_t bar = rest.find('|', start);
                action.words.push_back(Trimmed(rest.substr(start, bar == std::string::npos ? bar : bar - start)));
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            break;
        }
        case Form::TwoWords:
            if (words.size() != 2) return p.Usage();
            action.words = words;
            break;
        case Form::ParameterValue: {
            // NAME may have blanks ("Line Width"); the number comes last.
            const size_t last = rest.find_last_of(" \t");
            if (last == std::string::npos) return p.Usage();
            const std::string name = Trimmed(rest.substr(0, last));
            const std::string number = rest.substr(last + 1);
            action.parameter = dialect.findParameter ? dialect.findParameter(name.c_str()) : -1;
            if (action.parameter < 0) return p.Fail("no parameter named '" + name + "'");
            int32_t value = 0;
            if (!ParseNumber(number, -1000, 1000, value)) return p.Fail("bad number '" + number + "'");
            action.numbers.push_back(value);
            action.text = name;
            break;
        }
    }
    actions.push_back(action);
    return true;
}

}  // namespace

bool ParseUiScript(const std::string& script, const UiDialect& dialect, std::vector<UiAction>& actions,
                   std::string& error) {
    actions.clear();
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!ParseLine(line, number, dialect, actions, error)) return false;
    }
    return true;
}

std::vector<UiVerb> SharedUiVerbs() {
    return {UiVerb::WaitReady,      UiVerb::Sleep,       UiVerb::Click,         UiVerb::Key,
            UiVerb::Type,           UiVerb::ChoosePreset, UiVerb::Screenshot,   UiVerb::ExpectSelected,
            UiVerb::ExpectEntry,    UiVerb::ExpectNoEntry, UiVerb::ExpectEntries, UiVerb::ExpectList,
            UiVerb::ExpectMessage};
}

const UiDialect& ProgramDialect() {
    static const UiDialect dialect = [] {
        UiDialect d;
        d.verbs = SharedUiVerbs();
        for (UiVerb own : {UiVerb::PickFolder, UiVerb::ExpectFile, UiVerb::ExpectNoFile, UiVerb::ExpectSameFile,
                           UiVerb::ExpectRunning, UiVerb::WaitExit, UiVerb::SecondCopyExits})
            d.verbs.push_back(own);
        return d;
    }();
    return dialect;
}
