#include "tools/host/ui_script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "settings/parameters.h"

namespace {

constexpr int32_t kLargestCoordinate = 32767;
constexpr int32_t kLongestSleepMs = 600000;
constexpr int32_t kMostDragSteps = 1000;

struct VerbName {
    const char* name;
    UiVerb verb;
};
const VerbName kVerbs[] = {
    {"wait-ready", UiVerb::WaitReady},       {"wait-render", UiVerb::WaitRender},
    {"sleep", UiVerb::Sleep},                {"move", UiVerb::Move},
    {"press", UiVerb::Press},                {"release", UiVerb::Release},
    {"click", UiVerb::Click},                {"double-click", UiVerb::DoubleClick},
    {"drag", UiVerb::Drag},                  {"key", UiVerb::Key},
    {"type", UiVerb::Type},                  {"side-button", UiVerb::SideButton},
    {"choose-preset", UiVerb::ChoosePreset}, {"window", UiVerb::Window},
    {"screenshot", UiVerb::Screenshot},      {"expect-preset", UiVerb::ExpectPreset},
    {"expect-value", UiVerb::ExpectValue},   {"right-click", UiVerb::Click},
};

struct KeyName {
    const char* name;
    int32_t code;
};
const KeyName kKeys[] = {
    {"Enter", kUiKeyEnter}, {"Escape", kUiKeyEscape}, {"F1", kUiKeyF1},
    {"Tab", kUiKeyTab},     {"Up", kUiKeyUp},         {"Down", kUiKeyDown},
    {"Delete", kUiKeyDelete}, {"Backspace", kUiKeyBackspace},
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ParseNumber(const std::string& word, int32_t minimum, int32_t maximum, int32_t& value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (errno || *end || parsed < minimum || parsed > maximum) return false;
    value = int32_t(parsed);
    return true;
}

class LineParser {
public:
    LineParser(int line, std::string& error) : line_(line), error_(error) {}

    bool Fail(const std::string& message) {
        error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }

    // Words after the verb: `count` numbers in range, then optionally one
    // more word that must be `flag` or one more number.
    bool Numbers(const std::string& verb, const std::vector<std::string>& words, size_t count,
                 int32_t minimum, int32_t maximum, UiAction& action, const char* usage) {
        if (words.size() < count) return Fail("'" + verb + "' takes " + usage);
        for (size_t i = 0; i < count; ++i) {
            int32_t value = 0;
            if (!ParseNumber(words[i], minimum, maximum, value))
                return Fail("bad number '" + words[i] + "' (" + verb + " takes " + usage + ")");
            action.numbers.push_back(value);
        }
        return true;
    }

private:
    int line_;
    std::string& error_;
};

bool ParseLine(const std::string& rawLine, int line, std::vector<UiAction>& actions,
               std::string& error) {
    const std::string text = Trimmed(rawLine);
    if (text.empty() || text[0] == '#') return true;
    LineParser p(line, error);

    const size_t space = text.find_first_of(" \t");
    const std::string verb = text.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : Trimmed(text.substr(space));
    std::vector<std::string> words;
    std::istringstream split(rest);
    for (std::string word; split >> word;) words.push_back(word);

    UiAction action;
    action.line = line;
    bool known = false;
    for (const VerbName& v : kVerbs) {
        if (verb == v.name) {
            action.verb = v.verb;
            known = true;
        }
    }
    if (!known) return p.Fail("unknown action '" + verb + "'");

    auto noMore = [&](size_t used) {
        if (words.size() > used) return p.Fail("unexpected '" + words[used] + "' after '" + verb + "'");
        return true;
    };
    auto needText = [&](const char* what) {
        if (rest.empty()) return p.Fail("'" + verb + "' takes " + what);
        action.text = rest;
        return true;
    };
    auto mouseButton = [&](size_t at) {
        if (words.size() > at) {
            if (words[at] != "right") return p.Fail("expected 'right' or nothing, not '" + words[at] + "'");
            action.right = true;
        }
        return noMore(at + 1);
    };

    switch (action.verb) {
        case UiVerb::WaitReady:
        case UiVerb::WaitRender:
            if (!noMore(0)) return false;
            break;
        case UiVerb::Sleep:
            if (!p.Numbers(verb, words, 1, 0, kLongestSleepMs, action, "MS") || !noMore(1)) return false;
            break;
        case UiVerb::Move:
            if (!p.Numbers(verb, words, 2, 0, kLargestCoordinate, action, "X Y") || !noMore(2)) return false;
            break;
        case UiVerb::DoubleClick:
            if (!p.Numbers(verb, words, 2, 0, kLargestCoordinate, action, "X Y") || !noMore(2)) return false;
            break;
        case UiVerb::Press:
        case UiVerb::Release:
        case UiVerb::Click:
            if (verb == "right-click") {
                if (!p.Numbers(verb, words, 2, 0, kLargestCoordinate, action, "X Y") || !noMore(2)) return false;
                action.right = true;
                break;
            }
            if (!p.Numbers(verb, words, 2, 0, kLargestCoordinate, action, "X Y [right]") ||
                !mouseButton(2))
                return false;
            break;
        case UiVerb::Drag: {
            if (!p.Numbers(verb, words, 4, 0, kLargestCoordinate, action, "X1 Y1 X2 Y2 [STEPS]"))
                return false;
            int32_t steps = kUiDefaultDragSteps;
            if (words.size() > 4 && !ParseNumber(words[4], 1, kMostDragSteps, steps))
                return p.Fail("bad number '" + words[4] + "' (drag takes STEPS from 1 to 1000)");
            action.numbers.push_back(steps);
            if (!noMore(5)) return false;
            break;
        }
        case UiVerb::Key: {
            if (words.size() != 1) return p.Fail("'key' takes one key name");
            const std::string& name = words[0];
            int32_t code = 0;
            for (const KeyName& k : kKeys)
                if (name == k.name) code = k.code;
            if (!code && name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
                code = std::toupper(static_cast<unsigned char>(name[0]));
            if (!code) return p.Fail("unknown key '" + name + "'");
            action.numbers.push_back(code);
            break;
        }
        case UiVerb::SideButton:
            if (!p.Numbers(verb, words, 1, 1, 2, action, "1 or 2") || !noMore(1)) return false;
            break;
        case UiVerb::Type:
            if (!needText("TEXT")) return false;
            // Quotes keep blanks at the ends: type ">My Look  ".
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                action.text = rest.substr(1, rest.size() - 2);
            break;
        case UiVerb::ChoosePreset:
        case UiVerb::ExpectPreset:
            if (!needText("a preset list entry")) return false;
            break;
        case UiVerb::Window:
            if (!needText("a window title")) return false;
            break;
        case UiVerb::Screenshot:
            if (!needText("FILE.png")) return false;
            break;
        case UiVerb::ExpectValue: {
            // NAME may have blanks ("Line Width"); the number comes last.
            const size_t last = rest.find_last_of(" \t");
            if (last == std::string::npos) return p.Fail("'expect-value' takes NAME N");
            const std::string name = Trimmed(rest.substr(0, last));
            const std::string number = rest.substr(last + 1);
            action.parameter = FindParameter(name.c_str());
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

bool ParseUiScript(const std::string& script, std::vector<UiAction>& actions, std::string& error) {
    actions.clear();
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!ParseLine(line, number, actions, error)) return false;
    }
    return true;
}
