#include "generators/pipl/resource_description.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

bool Tokenize(const std::string& text, std::vector<Token>& tokens, std::string& error) {
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            const size_t end = text.find_first_of("\"\n", i + 1);
            if (end == std::string::npos || text[end] != '"') {
                error = "line " + std::to_string(line) + ": unterminated string";
                return false;
            }
            tokens.push_back({text.substr(i + 1, end - i - 1), true, line});
            i = end + 1;
        } else {
            const size_t end = text.find_first_of(" \t\r\n", i);
            const size_t stop = end == std::string::npos ? text.size() : end;
            tokens.push_back({text.substr(i, stop - i), false, line});
            i = stop;
        }
    }
    return true;
}

class Compiler {
public:
    Compiler(std::vector<Token> tokens, ModuleArch arch) : tokens_(std::move(tokens)), arch_(arch) {}

    bool Run(std::vector<CompiledResource>& resources, std::string& error) {
        while (pos_ < tokens_.size()) {
            if (!Resource(resources)) {
                error = error_;
                return false;
            }
        }
        return true;
    }

private:
    // Reports a fault in the token at `index` (past the end: the last one).
    bool FailAt(size_t index, const std::string& message) {
        const int line = index < tokens_.size() ? tokens_[index].line
                                                : (tokens_.empty() ? 0 : tokens_.back().line);
        error_ = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool Fail(const std::string& message) { return FailAt(pos_, message); }
    bool FailPrevious(const std::string& message) { return FailAt(pos_ - 1, message); }

    bool AtWord(const char* word) const {
        return pos_ < tokens_.size() && !tokens_[pos_].quoted && tokens_[pos_].text == word;
    }

    bool Word(std::string& out, const char* what) {
        if (pos_ >= tokens_.size() || tokens_[pos_].quoted) return Fail(std::string("expected ") + what);
        out = tokens_[pos_++].text;
        return true;
    }

    bool Number(long long minimum, long long maximum, long long& value) {
        std::string text;
        if (!Word(text, "a number")) return false;
        errno = 0;
        char* end = nullptr;
        value = std::strtoll(text.c_str(), &end, 0);
        if (errno || *end || end == text.c_str()) return FailPrevious("not a number: " + text);
        if (value < minimum || value > maximum) return FailPrevious("out of range: " + text);
        return true;
    }

    void Put(std::vector<uint8_t>& out, unsigned long long value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    }

    // `code` is the token just read.
    bool PutCode(std::vector<uint8_t>& out, const std::string& code) {
        if (code.size() != 4) return FailPrevious("a code has four characters: " + code);
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(code[size_t(i)]));
        return true;
    }

    // One item of data; false at anything that is not one.
    bool Item(std::vector<uint8_t>& out) {
        std::string kind;
        if (!Word(kind, "an item")) return false;
        long long value = 0;
        if (kind == "byte") {
            if (!Number(-128, 255, value)) return false;
            Put(out, uint64_t(value), 1);
        } else if (kind == "int16") {
            if (!Number(-32768, 65535, value)) return false;
            Put(out, uint64_t(value), 2);
        } else if (kind == "int32") {
            if (!Number(-2147483648LL, 4294967295LL, value)) return false;
            Put(out, uint64_t(value), 4);
        } else if (kind == "code") {
            std::string code;
            if (!Word(code, "a code") || !PutCode(out, code)) return false;
        } else if (kind == "pstring" || kind == "cstring") {
            if (pos_ >= tokens_.size() || !tokens_[pos_].quoted) return Fail("expected a string");
            const std::string& text = tokens_[pos_++].text;
            if (kind == "pstring") {
                if (text.size() > 255) return Fail("a counted string holds at most 255 characters");
                out.push_back(uint8_t(text.size()));
                out.insert(out.end(), text.begin(), text.end());
            } else {
                out.insert(out.end(), text.begin(), text.end());
                out.push_back(0);
            }
        } else {
            return FailPrevious("unknown item: " + kind);
        }
        return true;
    }

    bool Property(std::vector<uint8_t>& out) {
        ++pos_;  // "property"
        std::string key;
        const size_t keyToken = pos_;
        if (!Word(key, "a property key")) return false;
        const size_t slash = key.find('/');
        if (slash != std::string::npos)
            key = arch_ == ModuleArch::X64 ? key.substr(0, slash) : key.substr(slash + 1);
        std::vector<uint8_t> data;
        while (pos_ < tokens_.size() && !AtWord("property") && !AtWord("end")) {
            if (!Item(data)) return false;
        }
        while (data.size() % 4) data.push_back(0);
        if (key.size() != 4) return FailAt(keyToken, "a code has four characters: " + key);
        for (char c : std::string("MIB8")) out.push_back(uint8_t(c));
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(key[size_t(i)]));
        Put(out, 0, 4);
        Put(out, data.size(), 4);
        out.insert(out.end(), data.begin(), data.end());
        return true;
    }

    bool Resource(std::vector<CompiledResource>& resources) {
        if (!AtWord("resource")) return Fail("expected \"resource\"");
        ++pos_;
        CompiledResource resource;
        long long id = 0;
        if (!Word(resource.type, "a resource type") || !Number(1, 65535, id)) return false;
        resource.id = int(id);
        while (!AtWord("end")) {
            if (pos_ >= tokens_.size()) return Fail("missing \"end\" of " + resource.type);
            if (AtWord("property")) {
                if (!Property(resource.bytes)) return false;
            } else if (!Item(resource.bytes)) {
                return false;
            }
        }
        ++pos_;
        resources.push_back(std::move(resource));
        return true;
    }

    std::vector<Token> tokens_;
    ModuleArch arch_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

bool CompileResourceDescription(const std::string& text, ModuleArch arch,
                                std::vector<CompiledResource>& resources, std::string& error) {
    std::vector<Token> tokens;
    resources.clear();
    if (!Tokenize(text, tokens, error)) return false;
    return Compiler(std::move(tokens), arch).Run(resources, error);
}
