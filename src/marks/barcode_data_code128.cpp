#include "marks/barcode_data_code128.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "marks/barcode_data_code39.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Counted the way the generator draws: a leading control character costs its FNC1 after the
// start, and code set C starts for a run of four or more digits or for two digits that end the
// text (an FNC1 followed by two digits is Start C, FNC1, one pair).
int BarcodeDataCode128::CountSymbolCharacters(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    int count = 1;
    bool inC = false, first = true;
    size_t i = 0;
    while (i < n) {
        const char ch = text[i];
        if (static_cast<unsigned char>(ch) < 32) {
            count += 1;
            i += 1;
            continue;
        }
        size_t run = 0;
        while (i + run < n && isDigit(text[i + run]))
            ++run;
        if (first) {
            inC = (run == 2 && i + run == n) || run >= 4;
            first = false;
        } else if (inC) {
            if (run < 2) {
                inC = false;
                count += 1;
            }
        } else if (run >= 4 && run % 2 == 0) {
            inC = true;
            count += 1;
        }
        if (inC) {
            count += int(run / 2);
            i += 2 * (run / 2);
        } else {
            count += 1;
            i += 1;
        }
    }
    return count + 1;
}

double BarcodeDataCode128::GetSymbolWidth() const {
    return (11.0 * CountSymbolCharacters(content_.c_str()) + 13) * moduleWidth_;
}

double BarcodeDataCode128::GetSymbolHeight() const {
    return LinearBarHeight(barHeight_, GetSymbolWidth());
}

namespace {

// The characters of GS1 element strings (the GS1 set of 82): digits, letters and
// !"%&'()*+,-./:;<=>?_ .
bool isGS1Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != 0 && std::strchr("!\"%&'()*+,-./:;<=>?_", c) != nullptr);
}

} // namespace

std::string BarcodeDataGS1_128::RefuseGS1(const std::string& content) {
    const std::string encoded = EncodeGS1(content);
    for (size_t i = 1; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != kCode128FNC1 && !isGS1Character(c)) {
            char text[96];
            std::snprintf(text, sizeof text,
                          "character 0x%02X at %zu is not in the GS1 character set",
                          static_cast<unsigned char>(c), i);
            return text;
        }
    }
    if (encoded.size() > kMaxGS1Characters + 1)
        return std::to_string(encoded.size() - 1) + " characters, more than the " +
               std::to_string(kMaxGS1Characters) + " a GS1-128 symbol holds";
    return {};
}

bool BarcodeDataGS1_128::CheckContent(std::string& refusal) const {
    if (IsPlaceholderOnly())
        return true;
    refusal = RefuseGS1(content_);
    return refusal.empty();
}

bool BarcodeDataGS1_128::IsValidContent(const char* text) const {
    const size_t n = text ? std::strlen(text) : 0;
    if (n > 0 && !RefuseGS1(text).empty())
        return false;
    const bool bracket = n > 0 && text[0] == '(';
    if (n < (bracket ? 5u : 3u))
        return false;
    if (!bracket)
        return true;
    size_t i = 0;
    while (i < n) {
        if (text[i] != '(')
            return false;
        ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i >= n || text[i] != ')')
            return false;
        ++i;
        while (i < n && text[i] != '(')
            ++i;
    }
    return true;
}

bool BarcodeDataGS1_128::IsValidContentW(const wchar_t* text) const {
    return IsValidContent(NarrowText(text).c_str());
}

std::string BarcodeDataGS1_128::EncodeGS1(const std::string& c) {
    std::string out;
    if (!c.empty() && c[0] == '(') {
        size_t i = 0;
        while (i < c.size()) {
            if (c[i] == '(') {
                out += kCode128FNC1;
                ++i;
                while (i < c.size() && isDigit(c[i]))
                    out += c[i++];
                if (i < c.size())
                    ++i; // the character that ends the identifier
                continue;
            }
            out += c[i++];
        }
        return out;
    }
    for (size_t i = 0; i < c.size();) {
        if (c.compare(i, 4, "~FN>") == 0 || c.compare(i, 4, "~029") == 0 ||
            c.compare(i, 4, "~007") == 0) {
            out += kCode128FNC1;
            i += 4;
        } else {
            out += c[i++];
        }
    }
    if (out.empty() || out[0] != kCode128FNC1)
        out.insert(out.begin(), kCode128FNC1);
    return out;
}

std::string BarcodeDataGS1_128::GetEncodedData() const {
    return EncodeGS1(content_);
}

double BarcodeDataGS1_128::GetSymbolWidth() const {
    return (11.0 * CountSymbolCharacters(GetEncodedData().c_str()) + 13) * moduleWidth_;
}
