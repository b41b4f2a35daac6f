#include "settings/registry_script.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr char kHeader4[] = "REGEDIT4";
constexpr char kHeader5[] = "Windows Registry Editor Version 5.00";

// Line ends and zeros are written as escapes too: raw, they would end the
// line in the middle of the name.
std::string EscapeName(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '"': escaped += "\\\""; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            case '\0': escaped += "\\0"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// UTF-16 little-endian text (the editor's version-5 files) as 8-bit text;
// false when a character does not fit the 8-bit code page.
bool FromUtf16(const std::string& bytes, std::string& text) {
    text.clear();
    // Starts behind the two byte-order mark bytes. A unit up to 0xFF becomes the byte of the same
    // number, so E9 00 turns into 0xE9.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = uint8_t(bytes[i]) | unsigned(uint8_t(bytes[i + 1])) << 8;
        if (unit > 0xFF) return false;
        text += char(unit);
    }
    return true;
}

// Logical lines: a line ending in a backslash outside quotes goes on with
// the next line, whose leading blanks are skipped. Each keeps the numbers of
// its first and last physical lines.
struct Line {
    std::string text;
    int number;
    int lastNumber;
};

bool IsHexListChar(char c) { return std::isxdigit(uint8_t(c)) || c == ',' || c == ' ' || c == '\t'; }

// True when line[0, end) ends in "hex" or "hex(N)", N in hexadecimal digits.
bool EndsInHexType(const std::string& line, size_t end) {
    if (end >= 3 && line.compare(end - 3, 3, "hex") == 0) return true;
    if (end == 0 || line[end - 1] != ')') return false;
    size_t at = end - 1;
    while (at > 0 && std::isxdigit(uint8_t(line[at - 1]))) --at;
    return at < end - 1 && at >= 4 && line.compare(at - 4, 4, "hex(") == 0;
}

// True when a line ends in the backslash that continues hex data: going back
// from it over digits, commas and blanks reaches the colon of "hex:" or
// "hex(N):". A backslash anywhere else is the value's own. The first `known`
// characters are hex data that went on before (0: none), so the scan stops
// there: each piece of a long wrapped value is looked at once.
bool ContinuesHexData(const std::string& line, size_t known) {
    if (line.empty() || line.back() != '\\') return false;
    size_t at = line.size() - 1;
    while (at > known && IsHexListChar(line[at - 1])) --at;
    if (known > 0 && at == known) return true;
    return at > 0 && line[at - 1] == ':' && EndsInHexType(line, at - 1);
}

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::string current;
    int number = 1;
    size_t known = 0;  // the length of the line that goes on, 0 for none
    size_t i = 0;
    while (i <= text.size()) {
        const bool end = i == text.size();
        const char c = end ? '\n' : text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (known > 0) {
                size_t skip = 0;
                while (skip < current.size() && (current[skip] == ' ' || current[skip] == '\t')) ++skip;
                lines.back().text.append(current, skip, std::string::npos);
            } else {
                lines.push_back({current, number, number});
            }
            current.clear();
            Line& whole = lines.back();
            whole.lastNumber = number;
            known = ContinuesHexData(whole.text, known) ? whole.text.size() - 1 : 0;
            if (known > 0) whole.text.pop_back();
            ++number;
            if (end) break;
        } else {
            current += c;
        }
        ++i;
    }
    return lines;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(uint8_t(s[a]))) ++a;
    while (b > a && std::isspace(uint8_t(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// A quoted string from s[at] (the opening quote); at moves past the closing
// one. Escapes: \\ \" and \n \r \0 as the editor writes them.
bool ReadQuoted(const std::string& s, size_t& at, std::string& out, std::string& why) {
    out.clear();
    for (++at; at < s.size(); ++at) {
        char c = s[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\') {
            // A backslash as the last character escapes nothing, so it ends up as the missing
            // closing quote below.
            if (++at >= s.size()) break;
            switch (s[at]) {
                case '\\': c = '\\'; break;
                case '"': c = '"'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case '0': c = '\0'; break;
                default: why = std::string("an unknown escape \\") + s[at]; return false;
            }
        }
        out += c;
    }
    why = "a quoted text without its closing quote";
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(uint8_t(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "12,ab, 0f" into bytes; blanks around the commas are allowed.
bool ReadHexBytes(const std::string& s, std::vector<uint8_t>& data, std::string& why) {
    data.clear();
    const std::string list = Trim(s);
    // No bytes at all is valid: an export writes an empty value as hex: with nothing after it.
    if (list.empty()) return true;
    size_t at = 0;
    while (true) {
        while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
        // Positions past the end count as bad digits, so a single digit such as the last one in
        // 01,2 is refused without reading beyond the list.
        const int high = at < list.size() ? HexDigit(list[at]) : -1;
        const int low = at + 1 < list.size() ? HexDigit(list[at + 1]) : -1;
        if (high < 0 || low < 0) {
            why = "a byte that is not two hexadecimal digits";
            return false;
        }
        data.push_back(uint8_t(high * 16 + low));
        at += 2;
        while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
        if (at == list.size()) return true;
        if (list[at] != ',') {
            why = "bytes not separated by commas";
            return false;
        }
        ++at;
        if (at == list.size()) return true;  // a trailing comma
    }
}

// The form of the text decides the type: a lone minus, a quoted text, dword:, hex: or hex(N):. The
// prefixes are matched in lower case, while the digits may be in either case. When this returns
// false, value may already be partly filled and must be dropped, as the caller does.
bool ReadData(const std::string& s, RegistryScriptValue& value, bool& deleted, std::string& why) {
    deleted = false;
    const std::string data = Trim(s);
    if (data == "-") {
        deleted = true;
        return true;
    }
    if (!data.empty() && data[0] == '"') {
        size_t at = 0;
        std::string text;
        if (!ReadQuoted(data, at, text, why)) return false;
        if (!Trim(data.substr(at)).empty()) {
            why = "text after a quoted value";
            return false;
        }
        value.type = 1;
        value.data.assign(text.begin(), text.end());
        // The terminating zero belongs to the data of a text value, so "default" becomes 8 bytes.
        value.data.push_back(0);
        return true;
    }
    if (data.compare(0, 6, "dword:") == 0) {
        const std::string digits = data.substr(6);
        // Exactly eight digits also means that number cannot overflow its 32 bits.
        if (digits.size() != 8) {
            why = "a dword that is not eight hexadecimal digits";
            return false;
        }
        uint32_t number = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) {
                why = "a dword that is not eight hexadecimal digits";
                return false;
            }
            number = number * 16 + uint32_t(d);
        }
        value.type = 4;
        // Least significant byte first: 0000012c becomes 2C 01 00 00.
        value.data = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
        return true;
    }
    if (data.compare(0, 4, "hex:") == 0) {
        value.type = 3;
        return ReadHexBytes(data.substr(4), value.data, why);
    }
    if (data.compare(0, 4, "hex(") == 0) {
        const size_t close = data.find("):");
        // A close at 4 is hex(): with nothing between the brackets.
        if (close == std::string::npos || close == 4) {
            why = "a hex(type) value without its type";
            return false;
        }
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            const int d = HexDigit(data[i]);
            if (d < 0) {
                why = "a hex(type) value with a bad type";
                return false;
            }
            // The type is itself hexadecimal, so hex(10) means 16.
            type = type * 16 + uint32_t(d);
        }
        value.type = type;
        return ReadHexBytes(data.substr(close + 2), value.data, why);
    }
    why = "a value that is neither text, dword nor hex";
    return false;
}

}  // namespace

std::string RegistryValueLine(const ExportedValue& value) {
    std::string line = "\"" + EscapeName(value.name) + "\"=hex:";
    char byte[4];
    for (size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", value.data[i]);
        line += byte;
    }
    return line;
}

std::string RegistryScriptText(const std::string& subkey, const std::vector<ExportedValue>& values) {
    std::string text = std::string(kHeader4) + "\r\n\r\n\r\n[HKEY_CURRENT_USER\\" + subkey + "]\r\n\r\n";
    for (const ExportedValue& value : values) text += RegistryValueLine(value) + "\r\n";
    return text;
}

bool RegistryScriptLines(const std::string& bytes, std::string& text, RegistryScriptEncoding& encoding) {
    encoding = RegistryScriptEncoding{};
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        encoding.utf16 = true;
        return FromUtf16(bytes, text);
    }
    encoding.bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    text = encoding.bom ? bytes.substr(3) : bytes;
    return true;
}

std::string RegistryScriptBytes(const std::string& text, const RegistryScriptEncoding& encoding) {
    if (!encoding.utf16) return (encoding.bom ? "\xEF\xBB\xBF" : "") + text;
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

bool SameRegistryKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

bool ReadRegistryScript(const std::string& bytes, std::vector<RegistryScriptValue>& values,
                        std::string& error, std::vector<RegistryScriptKey>* keys) {
    values.clear();
    if (keys) keys->clear();
    std::string text;
    RegistryScriptEncoding encoding;
    if (!RegistryScriptLines(bytes, text, encoding)) {
        error = "line 1: characters outside the 8-bit code page";
        return false;
    }
    const std::vector<Line> lines = SplitLines(text);
    auto fail = [&](int line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        values.clear();
        if (keys) keys->clear();
        return false;
    };

    bool header = false, inKey = false;
    std::string key;
    for (const Line& line : lines) {
        const std::string s = Trim(line.text);
        if (s.empty() || s[0] == ';' || s[0] == '#') continue;
        if (!header) {
            if (s != kHeader4 && s != kHeader5)
                return fail(line.number, "not a registry script (no REGEDIT4 or version 5.00 header)");
            header = true;
            continue;
        }
        if (s[0] == '[') {
            if (s.back() != ']') return fail(line.number, "a key line without its closing bracket");
            key = s.substr(1, s.size() - 2);
            // A deleted key: its values, if any follow, are not imported.
            inKey = !key.empty() && key[0] != '-';
            if (key.empty()) return fail(line.number, "an empty key");
            if (keys) keys->push_back({key, line.number, line.lastNumber});
            continue;
        }
        RegistryScriptValue value;
        value.line = line.number;
        value.lastLine = line.lastNumber;
        size_t at = 0;
        if (s[0] == '@') {
            at = 1;
        } else if (s[0] == '"') {
            std::string why;
            if (!ReadQuoted(s, at, value.name, why)) return fail(line.number, why);
        } else {
            return fail(line.number, "a line that is neither a key nor a value");
        }
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
        if (at >= s.size() || s[at] != '=') return fail(line.number, "a value name without '='");
        if (key.empty()) return fail(line.number, "a value outside of any key");
        bool deleted = false;
        std::string why;
        if (!ReadData(s.substr(at + 1), value, deleted, why)) return fail(line.number, why);
        if (keys && !keys->empty()) keys->back().lastLine = line.lastNumber;
        if (deleted || !inKey) continue;
        value.key = key;
        values.push_back(std::move(value));
    }
    if (!header) return fail(1, "not a registry script (no REGEDIT4 or version 5.00 header)");
    return true;
}
