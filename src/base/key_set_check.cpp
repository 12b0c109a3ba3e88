#include "base/key_set_check.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/config_file.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string quoted(const std::string& text) {
    constexpr size_t kShown = 40;
    std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return "\"" + shown + "\"";
}

std::string keyText(const char* key) {
    return std::string("key \"") + key + "\"";
}

void setFault(std::string* fault, std::string text) {
    if (fault)
        *fault = std::move(text);
}

// Every line that is not blank holds a '='; the last one ends with its line end.
bool checkLines(const std::string& bytes, std::string* fault) {
    size_t start = 0;
    int line = 0;
    while (start < bytes.size()) {
        ++line;
        const size_t end = bytes.find('\n', start);
        const std::string text =
            bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool blank = true;
        for (char c : text)
            blank = blank && isBlank(c);
        if (!blank) {
            const size_t eq = text.find('=');
            if (eq == std::string::npos) {
                setFault(fault,
                         "line " + std::to_string(line) + " " + quoted(text) + " has no '='");
                return false;
            }
            if (end == std::string::npos) {
                size_t k = 0;
                while (k < eq && isBlank(text[k]))
                    ++k;
                setFault(fault, keyText(text.substr(k, eq - k).c_str()) +
                                    ": the file ends inside its line (cut short)");
                return false;
            }
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string KeySetCheck::refusal(const std::string& setName, const std::string& fault) {
    return "\"" + setName + "\", " + (fault.empty() ? std::string("damaged") : fault);
}

bool KeySetCheck::isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

bool KeySetCheck::readNumber(const char* text, int64_t min, int64_t max, int64_t* value) {
    if (!text)
        return false;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    int64_t v = 0;
    const auto [at, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || at != end || begin == end || v < min || v > max)
        return false;
    if (value)
        *value = v;
    return true;
}

bool KeySetCheck::check(const ConfigFile& file, std::span<const KeyRule> rules,
                        std::string* fault) {
    for (int32_t i = 0; i < file.Count(); ++i) {
        if (std::strpbrk(file.Key(i), "\r\n")) {
            setFault(fault, keyText(file.Key(i)) + ": a line without '=' runs into it");
            return false;
        }
    }
    for (const KeyRule& rule : rules) {
        const char* value = nullptr;
        const bool present = file.GetString(rule.key, &value) == ConfigFile::kOk && value;
        const std::string text = present ? value : "";
        switch (rule.kind) {
        case KeyRule::kNumber:
            if (!present) {
                if (rule.required) {
                    setFault(fault, keyText(rule.key) + " is missing");
                    return false;
                }
                break;
            }
            if (!readNumber(value, rule.min, rule.max, nullptr)) {
                setFault(fault, keyText(rule.key) + ": " + quoted(text) +
                                    " is not a whole number from " + std::to_string(rule.min) +
                                    " to " + std::to_string(rule.max));
                return false;
            }
            break;
        case KeyRule::kFileName:
            if (text.empty() || text == "/") {
                if (rule.required) {
                    setFault(fault, keyText(rule.key) + " is missing");
                    return false;
                }
                break;
            }
            if (!isPlainFileName(text)) {
                setFault(fault, keyText(rule.key) + ": " + quoted(text) +
                                    " is not a plain file name of the profile folder");
                return false;
            }
            break;
        case KeyRule::kText:
            if (!present && rule.required) {
                setFault(fault, keyText(rule.key) + " is missing");
                return false;
            }
            break;
        }
    }
    return true;
}

bool KeySetCheck::parse(const std::string& bytes, ConfigFile& file, std::span<const KeyRule> rules,
                        std::string* fault) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.push_back(0);
    file.Parse(buffer.data(), static_cast<int32_t>(bytes.size()));
    return checkLines(bytes, fault) && check(file, rules, fault);
}

bool KeySetCheck::read(const std::string& path, ConfigFile& file, std::span<const KeyRule> rules,
                       std::string* fault) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setFault(fault, "the file does not open");
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        setFault(fault, "the file does not read");
        return false;
    }
    return parse(bytes, file, rules, fault);
}
