#include "base/json_object.h"

#include "base/text_convert.h"
#include "infra/hex_digit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

std::u16string_view upToZero(std::u16string_view s) {
    size_t z = s.find(u'\0');
    return z == std::u16string_view::npos ? s : s.substr(0, z);
}

// Decodes the JSON escapes of the units in place.
void decodeEscapes(std::u16string& s) {
    auto hex = [](char16_t c) -> unsigned {
        const int v = hexDigitValue(c);
        return v < 0 ? 0 : unsigned(v); // not a digit: counts as 0 but keeps its place
    };
    size_t w = 0;
    const size_t n = s.size();
    for (size_t r = 0; r < n;) {
        char16_t c = s[r];
        if (c != '\\') {
            s[w++] = c;
            ++r;
            continue;
        }
        if (r + 1 >= n) { // a trailing backslash is dropped
            ++r;
            continue;
        }
        char16_t e = s[r + 1];
        if (e == 'u' && n - (r + 2) >= 4) {
            s[w++] = char16_t(hex(s[r + 2]) << 12 | hex(s[r + 3]) << 8 | hex(s[r + 4]) << 4 |
                              hex(s[r + 5]));
            r += 6;
            continue;
        }
        switch (e) {
        case 'b':
            s[w++] = 8;
            break;
        case 'f':
            s[w++] = 12;
            break;
        case 'n':
            s[w++] = 10;
            break;
        case 'r':
            s[w++] = 13;
            break;
        case 't':
            s[w++] = 9;
            break;
        default:
            s[w++] = e;
            break;
        }
        r += 2;
    }
    s.resize(w);
}

const char kHexUpper[] = "0123456789ABCDEF";

int64_t writeWord(const char* word, int64_t len, char* buf, int64_t capacity) {
    if (capacity <= len)
        return -1;
    std::memcpy(buf, word, size_t(len));
    buf[len] = 0;
    return len;
}

} // namespace

// ---- JSONObject (null) ----

bool JSONObject::equals(const JSONObject* other) const {
    return other && other->isNull();
}

std::unique_ptr<JSONObject> JSONObject::clone() const {
    return std::make_unique<JSONObject>();
}

int64_t JSONObject::write(char* buf, int64_t capacity, JSONLayout) const {
    return writeWord("null", 4, buf, capacity);
}

JSONObject* JSONObject::at(size_t) const {
    return nullptr;
}

JSONObject* JSONObject::get(std::u16string_view) const {
    return nullptr;
}

JSONObject* JSONObject::get(const wchar_t* key) const {
    return key ? get(std::u16string_view(wideToUtf16(key))) : nullptr;
}

int64_t JSONObject::removeEqual(const JSONObject*) {
    return 0;
}

// ---- JSONBoolean ----

bool JSONBoolean::equals(const JSONObject* other) const {
    return other && other->isBoolean() && static_cast<const JSONBoolean*>(other)->value == value;
}

std::unique_ptr<JSONObject> JSONBoolean::clone() const {
    return std::make_unique<JSONBoolean>(value);
}

int64_t JSONBoolean::write(char* buf, int64_t capacity, JSONLayout) const {
    if (capacity <= 5)
        return -1;
    return value ? writeWord("true", 4, buf, capacity) : writeWord("false", 5, buf, capacity);
}

// ---- JSONNumber ----

bool JSONNumber::equals(const JSONObject* other) const {
    return other && other->isNumber() && static_cast<const JSONNumber*>(other)->value == value;
}

std::unique_ptr<JSONObject> JSONNumber::clone() const {
    return std::make_unique<JSONNumber>(value);
}

int64_t JSONNumber::asInt() const {
    double v = value >= 0 ? value + 0.5 : value - 0.5;
    if (!(v > -9.2e18 && v < 9.2e18)) // NaN or beyond int64: saturate rather than overflow
        return std::isnan(v) ? 0 : (v < 0 ? INT64_MIN : INT64_MAX);
    return int64_t(v);
}

namespace {

// Fixed notation with four decimals is what "%06.4lf" prints (the width never pads), without
// the process locale's decimal point. Answers the length, or -1 where the text does not fit.
int64_t jsonNumberFixedText(double value, char (&text)[400]) {
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    return res.ec == std::errc() ? res.ptr - text : -1;
}

} // namespace

int64_t JSONNumber::getMaxTextLength() const {
    if (!std::isfinite(value))
        return 16;
    char text[400];
    return std::max<int64_t>(16, jsonNumberFixedText(value, text) + 1);
}

int64_t JSONNumber::write(char* buf, int64_t capacity, JSONLayout) const {
    if (capacity <= 16 || !std::isfinite(value))
        return -1;
    char text[400];
    const int64_t full = jsonNumberFixedText(value, text);
    if (full < 0 || full + 1 > capacity)
        return -1;
    int64_t len = full;
    while (len > 0 && text[len - 1] == '0')
        --len;
    if (len > 0 && text[len - 1] == '.')
        --len;
    std::memcpy(buf, text, size_t(len));
    buf[len] = 0;
    return len;
}

// ---- JSONString ----

JSONString::JSONString(std::wstring_view wide) : text(wideToUtf16(wide)) {}

JSONString::JSONString(std::string_view utf8, bool escapes) : text(utf8ToUtf16(utf8)) {
    if (escapes)
        decodeEscapes(text);
}

bool JSONString::sameText(const JSONString& o) const {
    return o.text.size() == text.size() && upToZero(o.text) == upToZero(text);
}

bool JSONString::equals(const JSONObject* other) const {
    return other && other->isString() && sameText(*static_cast<const JSONString*>(other));
}

std::unique_ptr<JSONObject> JSONString::clone() const {
    return std::make_unique<JSONString>(*this);
}

std::wstring JSONString::asString() const {
    return utf16ToWide(text);
}

std::wstring JSONString::asPath() {
    for (char16_t& c : text)
        if (c == u'\\')
            c = u'/';
    return utf16ToWide(text);
}

int64_t JSONString::write(char* buf, int64_t capacity, JSONLayout) const {
    if (capacity < 6)
        return -1;
    int64_t pos = 0;
    buf[pos++] = '"';
    for (char16_t u : text) {
        // Room for the longest escape and the closing quote.
        if (capacity - 1 - pos < 6)
            return -1;
        if (u >= 0x80) {
            buf[pos++] = '\\';
            buf[pos++] = 'u';
            buf[pos++] = kHexUpper[(u >> 12) & 15];
            buf[pos++] = kHexUpper[(u >> 8) & 15];
            buf[pos++] = kHexUpper[(u >> 4) & 15];
            buf[pos++] = kHexUpper[u & 15];
        } else if (u == '"' || u == '\\') {
            buf[pos++] = '\\';
            buf[pos++] = char(u);
        } else if (u >= 0x20) {
            buf[pos++] = char(u);
        } else {
            char e = 0;
            switch (u) {
            case 8:
                e = 'b';
                break;
            case 9:
                e = 't';
                break;
            case 10:
                e = 'n';
                break;
            case 12:
                e = 'f';
                break;
            case 13:
                e = 'r';
                break;
            default:
                break;
            }
            if (e) {
                buf[pos++] = '\\';
                buf[pos++] = e;
            } else {
                // The other control units as \u escapes: left out, a name would change on
                // its way through a file.
                buf[pos++] = '\\';
                buf[pos++] = 'u';
                buf[pos++] = '0';
                buf[pos++] = '0';
                buf[pos++] = kHexUpper[(u >> 4) & 15];
                buf[pos++] = kHexUpper[u & 15];
            }
        }
    }
    if (pos >= capacity)
        return -1;
    buf[pos++] = '"';
    return pos;
}

bool JSONKeyLess::operator()(std::u16string_view a, std::u16string_view b) const {
    return upToZero(a) < upToZero(b); // char16_t compares as unsigned
}

// ---- JSONArray ----

JSONArray::JSONArray(const JSONArray& o) : JSONObject() {
    items.reserve(o.items.size());
    for (const auto& v : o.items)
        items.push_back(v->clone());
}

JSONArray::JSONArray(const double* values, size_t n) {
    items.reserve(n);
    for (size_t i = 0; i < n; ++i)
        items.push_back(std::make_unique<JSONNumber>(values[i]));
}

JSONArray::~JSONArray() {
    while (!items.empty()) // last to first
        items.pop_back();
}

bool JSONArray::equals(const JSONObject* other) const {
    if (!other || !other->isArray())
        return false;
    const auto& o = static_cast<const JSONArray*>(other)->items;
    if (o.size() != items.size())
        return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i]->equals(o[i].get()))
            return false;
    return true;
}

std::unique_ptr<JSONObject> JSONArray::clone() const {
    return std::make_unique<JSONArray>(*this);
}

int64_t JSONArray::getMaxTextLength() const {
    int64_t n = 4;
    for (const auto& v : items)
        n += v->getMaxTextLength() + 2;
    return n;
}

JSONObject* JSONArray::at(size_t index) const {
    if (index >= items.size())
        throw std::out_of_range("JSONArray::at: index beyond the array");
    return items[index].get();
}

void JSONArray::append(std::unique_ptr<JSONObject> value) {
    if (value)
        items.push_back(std::move(value));
}

int64_t JSONArray::write(char* buf, int64_t capacity, JSONLayout layout) const {
    if (capacity <= 4)
        return -1;
    int64_t pos = 0;
    buf[pos++] = '[';
    for (size_t i = 0; i < items.size(); ++i) {
        const JSONObject& v = *items[i];
        if (layout == JSONLayout::LineBreaks && !v.isScalar()) {
            if (pos >= capacity)
                return -1;
            buf[pos++] = '\n';
        }
        int64_t n = v.write(buf + pos, capacity - pos, layout);
        if (n < 0)
            return -1;
        pos += n;
        if (i + 1 < items.size()) {
            if (pos >= capacity)
                return -1;
            buf[pos++] = ',';
        }
    }
    if (pos >= capacity)
        return -1;
    buf[pos++] = ']';
    return pos;
}

int64_t JSONArray::removeEqual(const JSONObject* other) {
    if (!other || !other->isArray())
        return 0;
    const auto& o = static_cast<const JSONArray*>(other)->items;
    if (o.size() != items.size())
        return 0;
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->removeEqual(o[i].get());
    return 0;
}

// ---- JSONDict ----

JSONDict::JSONDict(const JSONDict& o) : JSONObject() {
    for (const auto& [k, v] : o.entries)
        entries.emplace_hint(entries.end(), k, v->clone());
}

JSONDict::~JSONDict() {
    // Values go from the last key to the first; the map then frees its nodes at once.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        it->second.reset();
}

bool JSONDict::equals(const JSONObject* other) const {
    if (!other || !other->isDict())
        return false;
    const auto& o = static_cast<const JSONDict*>(other)->entries;
    if (o.size() != entries.size())
        return false;
    for (auto a = entries.begin(), b = o.begin(); a != entries.end(); ++a, ++b)
        if (!a->first.sameText(b->first) || !a->second->equals(b->second.get()))
            return false;
    return true;
}

std::unique_ptr<JSONObject> JSONDict::clone() const {
    return std::make_unique<JSONDict>(*this);
}

int64_t JSONDict::getMaxTextLength() const {
    int64_t n = 4;
    for (const auto& [k, v] : entries)
        n += k.getMaxTextLength() + v->getMaxTextLength() + 3;
    return n;
}

JSONObject* JSONDict::get(std::u16string_view key) const {
    auto it = entries.find(upToZero(key));
    return it == entries.end() ? nullptr : it->second.get();
}

bool JSONDict::insert(std::u16string_view key, std::unique_ptr<JSONObject> value) {
    return insert(std::u16string(upToZero(key)), std::move(value));
}

bool JSONDict::insert(std::u16string&& key, std::unique_ptr<JSONObject> value) {
    if (!value)
        return false;
    const size_t zero = key.find(u'\0');
    if (zero != std::u16string::npos)
        key.resize(zero);
    auto it = entries.lower_bound(key);
    if (it != entries.end() && !JSONKeyLess()(key, it->first))
        return false; // first value wins; `value` is destroyed here
    entries.emplace_hint(it, JSONString(std::move(key)), std::move(value));
    return true;
}

bool JSONDict::insert(const wchar_t* key, std::unique_ptr<JSONObject> value) {
    if (!key)
        return false;
    return insert(std::u16string_view(wideToUtf16(key)), std::move(value));
}

int64_t JSONDict::write(char* buf, int64_t capacity, JSONLayout layout) const {
    if (capacity <= 4)
        return -1;
    int64_t pos = 0;
    bool brokeLines = false;
    buf[pos++] = '{';
    bool firstEntry = true;
    for (const auto& [k, v] : entries) {
        if (!firstEntry) {
            if (pos >= capacity)
                return -1;
            buf[pos++] = ',';
            if (layout == JSONLayout::LineBreaks && (v->isString() || !v->isScalar())) {
                if (pos >= capacity)
                    return -1;
                buf[pos++] = '\n';
                brokeLines = true;
            }
        }
        firstEntry = false;
        int64_t n = k.write(buf + pos, capacity - pos, layout);
        if (n < 0)
            return -1;
        pos += n;
        if (pos >= capacity)
            return -1;
        buf[pos++] = ':';
        n = v->write(buf + pos, capacity - pos, layout);
        if (n < 0)
            return -1;
        pos += n;
    }
    if (brokeLines) {
        if (pos >= capacity)
            return -1;
        buf[pos++] = '\n';
    }
    if (pos >= capacity)
        return -1;
    buf[pos++] = '}';
    return pos;
}

int64_t JSONDict::removeEqual(const JSONObject* other) {
    if (!other || !other->isDict())
        return 0;
    const JSONDict& o = *static_cast<const JSONDict*>(other);
    int64_t removed = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        const JSONObject* ov = o.get(it->first.text);
        if (ov && it->second->equals(ov)) {
            it = entries.erase(it);
            ++removed;
            continue;
        }
        if (ov)
            removed += it->second->removeEqual(ov);
        ++it;
    }
    return removed;
}
