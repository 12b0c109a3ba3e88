#include "base/json_parser.h"

#include "base/c_locale.h"

#include <charconv>
#include <cmath>
#include <cstring>

JSONParser::JSONParser(const char* text, size_t length) : text_(text), length_(text ? length : 0) {
    root = parseValue(0);
    if (!root && errorOffset < 0)
        fail("no value");
}

void JSONParser::nextToken() {
    size_t p = pos_;
    while (p < length_) {
        unsigned char c = static_cast<unsigned char>(text_[p]);
        if (c < 1 || c > 32)
            break;
        ++p;
    }
    tokStart_ = p;
    if (p >= length_) {
        tokKind_ = kTokEnd;
        tokLength_ = 0;
        pos_ = p;
        return;
    }
    const char c = text_[p];
    size_t q = p + 1;
    auto rest = [&](const char* word) {
        size_t n = std::strlen(word);
        return length_ - p >= n && std::memcmp(text_ + p, word, n) == 0 ? n : 0;
    };
    switch (c) {
    case '[':
        tokKind_ = kTokArrayOpen;
        break;
    case ']':
        tokKind_ = kTokArrayClose;
        break;
    case '{':
        tokKind_ = kTokDictOpen;
        break;
    case '}':
        tokKind_ = kTokDictClose;
        break;
    case ',':
        tokKind_ = kTokComma;
        break;
    case ':':
        tokKind_ = kTokColon;
        break;
    case '"':
        tokKind_ = kTokError;
        while (q < length_) {
            if (text_[q] == '\\') {
                q += 2; // the escaped byte belongs to the string whatever it is
                continue;
            }
            if (text_[q] == '"') {
                tokKind_ = kTokString;
                ++q;
                break;
            }
            ++q;
        }
        if (q > length_)
            q = length_;
        break;
    default:
        if (c == '-' || (c >= '0' && c <= '9')) {
            tokKind_ = kTokNumber;
            while (q < length_) {
                char d = text_[q];
                if (!((d >= '0' && d <= '9') || d == '+' || d == '-' || d == '.' || d == 'e' ||
                      d == 'E'))
                    break;
                ++q;
            }
        } else if (size_t n = rest("true"); n) {
            tokKind_ = kTokBoolean, q = p + n;
        } else if (size_t n = rest("false"); n) {
            tokKind_ = kTokBoolean, q = p + n;
        } else if (size_t n = rest("null"); n) {
            tokKind_ = kTokNull, q = p + n;
        } else {
            tokKind_ = kTokError;
        }
        break;
    }
    tokLength_ = q - p;
    pos_ = q;
}

std::unique_ptr<JSONObject> JSONParser::makeScalar() {
    const char* t = text_ + tokStart_;
    switch (tokKind_) {
    case kTokNull:
        return std::make_unique<JSONObject>();
    case kTokBoolean:
        return std::make_unique<JSONBoolean>(*t == 't');
    case kTokNumber: {
        // The longest decimal prefix of the token ("-" alone is 0, "1-2" is 1); the token
        // holds only digits, signs, points and exponent letters, so no hex or inf forms.
        double v = 0;
        auto res = std::from_chars(t, t + tokLength_, v, std::chars_format::general);
        if (res.ec == std::errc::result_out_of_range) {
            std::string copy(t, tokLength_);
            v = strtodC(copy.c_str(), nullptr);
        } else if (res.ec != std::errc()) {
            v = 0;
        }
        return std::make_unique<JSONNumber>(v);
    }
    case kTokString:
        return std::make_unique<JSONString>(std::string_view(t + 1, tokLength_ - 2), true);
    default:
        return nullptr;
    }
}

std::unique_ptr<JSONObject> JSONParser::parseValue(int depth) {
    nextToken();
    if (tokKind_ <= kTokString)
        return makeScalar();
    if (tokKind_ == kTokArrayOpen || tokKind_ == kTokDictOpen) {
        if (depth >= kMaxDepth) {
            fail("containers nested too deeply");
            return nullptr;
        }
        return tokKind_ == kTokArrayOpen ? parseArray(depth + 1) : parseDict(depth + 1);
    }
    if (tokKind_ == kTokError && text_[tokStart_] == '"')
        fail("unterminated string");
    return nullptr; // the caller judges the token left current
}

std::unique_ptr<JSONObject> JSONParser::parseArray(int depth) {
    auto array = std::make_unique<JSONArray>();
    for (;;) {
        std::unique_ptr<JSONObject> v = parseValue(depth);
        if (errorOffset >= 0)
            return nullptr;
        const bool gotValue = v != nullptr;
        if (gotValue) {
            array->append(std::move(v));
            nextToken();
        }
        if (tokKind_ == kTokArrayClose)
            return array;
        if (tokKind_ != kTokComma || !gotValue) {
            fail(gotValue ? "expected ',' or ']'" : "expected a value or ']'");
            return nullptr;
        }
    }
}

std::unique_ptr<JSONObject> JSONParser::parseDict(int depth) {
    auto dict = std::make_unique<JSONDict>();
    for (;;) {
        std::unique_ptr<JSONObject> key = parseValue(depth);
        if (errorOffset >= 0)
            return nullptr;
        if (!key) {
            if (tokKind_ == kTokDictClose)
                return dict;
            fail("expected a string key or '}'");
            return nullptr;
        }
        if (!key->isString()) {
            // Point at the key itself, not at whatever its parse stopped on.
            tokKind_ = kTokError;
            fail("dictionary key is not a string");
            return nullptr;
        }
        nextToken();
        if (tokKind_ != kTokColon) {
            fail("expected ':' after the key");
            return nullptr;
        }
        std::unique_ptr<JSONObject> value = parseValue(depth);
        if (errorOffset >= 0)
            return nullptr;
        if (!value) {
            fail("expected a value after ':'");
            return nullptr;
        }
        dict->insert(std::move(static_cast<JSONString&>(*key).text), std::move(value));
        nextToken();
        if (tokKind_ == kTokDictClose)
            return dict;
        if (tokKind_ != kTokComma) {
            fail("expected ',' or '}'");
            return nullptr;
        }
    }
}

std::string JSONParser::describeToken() const {
    if (tokKind_ == kTokEnd)
        return "the end of the text";
    unsigned char c = static_cast<unsigned char>(text_[tokStart_]);
    if (c >= 0x21 && c < 0x7F)
        return std::string("'") + char(c) + "'";
    return formatC("byte 0x%02X", c);
}

void JSONParser::fail(const char* what) {
    if (errorOffset >= 0)
        return;
    errorOffset = int64_t(tokStart_);
    errorLine = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < tokStart_ && i < length_; ++i)
        if (text_[i] == '\n')
            ++errorLine, lineStart = i + 1;
    errorColumn = int64_t(tokStart_ - lineStart) + 1;
    errorMessage =
        formatC("%s, found %s at line %lld, column %lld (byte %lld)", what, describeToken().c_str(),
                (long long)errorLine, (long long)errorColumn, (long long)errorOffset);
}
