#include "base/key_set_check.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/c_locale.h"
#include "base/config_file.h"
#include "base/json_object.h"
#include "base/text_convert.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string quoted(const std::string& text) {
    constexpr size_t kShown = 40;
    // Cut before a character, never inside its UTF-8 bytes.
    size_t cut = kShown;
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string shown = text.size() > kShown ? text.substr(0, cut) + "..." : text;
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
            // A value cut at a NUL byte would be read as something the file does not say.
            if (const size_t nul = text.find('\0'); nul != std::string::npos) {
                size_t k = 0;
                while (k < text.size() && isBlank(text[k]))
                    ++k;
                const std::string key =
                    eq != std::string::npos && eq < nul ? text.substr(k, eq - k) : std::string();
                setFault(fault,
                         (key.empty() ? "line " + std::to_string(line) : keyText(key.c_str())) +
                             ": a NUL byte inside the line");
                return false;
            }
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

namespace {

// The text without blanks around it.
std::pair<const char*, const char*> trimmed(const char* text) {
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return {begin, end};
}

std::string numberText(double v) {
    return formatC("%.10g", v);
}

} // namespace

bool KeySetCheck::readNumber(const char* text, double min, double max, int64_t* value) {
    if (!text)
        return false;
    auto [begin, end] = trimmed(text);
    if (begin < end && *begin == '+')
        ++begin;
    int64_t v = 0;
    const auto [at, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || at != end || begin == end || double(v) < min || double(v) > max)
        return false;
    if (value)
        *value = v;
    return true;
}

bool KeySetCheck::readReal(const char* text, double min, double max, double* value) {
    if (!text)
        return false;
    const auto [begin, end] = trimmed(text);
    // Plain decimal notation only: no "nan", "inf" or hexadecimal forms.
    for (const char* p = begin; p < end; ++p)
        if (!std::strchr("0123456789+-.eE", *p))
            return false;
    const std::string number(begin, end);
    char* stop = nullptr;
    const double v = strtodC(number.c_str(), &stop);
    if (number.empty() || stop != number.c_str() + number.size() || !std::isfinite(v) || v < min ||
        v > max)
        return false;
    if (value)
        *value = v;
    return true;
}

std::unordered_map<std::string, const char*> KeySetCheck::firstValues(const ConfigFile& file) {
    std::unordered_map<std::string, const char*> values;
    for (int32_t i = 0; i < file.Count(); ++i)
        values.emplace(file.Key(i), file.Value(i));
    return values;
}

bool KeySetCheck::check(const ConfigFile& file, std::span<const KeyRule> rules,
                        std::string* fault) {
    // Looked up once: a table of many inks has many rules and many pairs.
    const std::unordered_map<std::string, const char*> values = firstValues(file);
    for (int32_t i = 0; i < file.Count(); ++i) {
        if (std::strpbrk(file.Key(i), "\r\n")) {
            setFault(fault, keyText(file.Key(i)) + ": a line without '=' runs into it");
            return false;
        }
    }
    // A key given twice: the readers take its first value, and what the second says would be
    // taken without a word.
    std::unordered_map<std::string, int> counts;
    for (int32_t i = 0; i < file.Count(); ++i)
        ++counts[file.Key(i)];
    for (const KeyRule& rule : rules) {
        if (const auto n = counts.find(rule.key); n != counts.end() && n->second > 1) {
            setFault(fault, keyText(rule.key.c_str()) + " is given " + std::to_string(n->second) +
                                " times");
            return false;
        }
    }
    for (const KeyRule& rule : rules) {
        const auto found = values.find(rule.key);
        const char* value = found == values.end() ? nullptr : found->second;
        const bool present = value != nullptr;
        const std::string text = present ? value : "";
        switch (rule.kind) {
        case KeyRule::kNumber:
        case KeyRule::kReal:
        case KeyRule::kCustom:
            if (!present) {
                if (rule.required) {
                    setFault(fault, keyText(rule.key.c_str()) + " is missing");
                    return false;
                }
                break;
            }
            if (rule.kind == KeyRule::kNumber && !readNumber(value, rule.min, rule.max, nullptr)) {
                setFault(fault, keyText(rule.key.c_str()) + ": " + quoted(text) +
                                    " is not a whole number from " + numberText(rule.min) + " to " +
                                    numberText(rule.max));
                return false;
            }
            if (rule.kind == KeyRule::kReal && !readReal(value, rule.min, rule.max, nullptr)) {
                const bool any = std::isinf(rule.min) && std::isinf(rule.max);
                setFault(fault, keyText(rule.key.c_str()) + ": " + quoted(text) +
                                    (any ? std::string(" is not a finite number")
                                         : " is not a number from " + numberText(rule.min) +
                                               " to " + numberText(rule.max)));
                return false;
            }
            if (rule.kind == KeyRule::kCustom && rule.accepts && !rule.accepts(value)) {
                setFault(fault, keyText(rule.key.c_str()) + ": " + quoted(text) + " is not " +
                                    (rule.what ? rule.what : "what the key takes"));
                return false;
            }
            break;
        case KeyRule::kFileName:
            if (text.empty() || text == "/") {
                if (rule.required) {
                    setFault(fault, keyText(rule.key.c_str()) + " is missing");
                    return false;
                }
                break;
            }
            if (!isPlainFileName(text)) {
                setFault(fault, keyText(rule.key.c_str()) + ": " + quoted(text) +
                                    (text.size() > 255
                                         ? std::string(" is a file name longer than 255 bytes")
                                         : " is not a plain file name of the profile folder"));
                return false;
            }
            break;
        case KeyRule::kText:
            if (!present && rule.required) {
                setFault(fault, keyText(rule.key.c_str()) + " is missing");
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

std::string KeySetCheck::jsonValueText(const JSONObject* v, BoolText boolText) {
    if (!v)
        return "";
    if (v->isBoolean())
        return boolText == BoolText::Digit ? (v->asBool() ? "1" : "0")
                                           : (v->asBool() ? "true" : "false");
    if (v->isNumber()) {
        const double d = v->asDouble();
        if (std::isnan(d))
            return "nan";
        if (std::isinf(d))
            return d < 0 ? "-inf" : "inf";
        return formatC("%.17g", d);
    }
    if (v->isString())
        return wideToUtf8(v->asString());
    return v->isArray() ? "[...]" : "{...}";
}

std::string
KeySetCheck::faultForMember(std::string fault,
                            const std::unordered_map<std::string, std::string>& members) {
    // Faults of check open with the key: key "NAME" ...
    const std::string opening = "key \"";
    if (fault.compare(0, opening.size(), opening) != 0)
        return fault;
    const size_t end = fault.find('"', opening.size());
    if (end == std::string::npos)
        return fault;
    const auto found = members.find(fault.substr(opening.size(), end - opening.size()));
    if (found != members.end())
        fault.replace(opening.size(), end - opening.size(), found->second);
    return fault;
}
