// Barcode-font encodings of ObjTextStr: Code 128, Interleaved 2 of 5 and DataMatrix.
#include "base/obj_text_str.h"

#include "base/data_matrix.h"

#include <vector>

namespace {

// Code 128 symbol value as a character of the barcode font.
char code128Char(int v) {
    if (v == 0)
        return char(194);
    return char(v <= 94 ? v + 32 : v + 100);
}

} // namespace

bool ObjTextStr::makeCode128(Code128Set set) {
    const bool numeric = set == Code128Set::C;
    std::string data;
    long long sum;
    if (numeric) {
        std::string digits;
        for (char c : bytes)
            if (c >= '0' && c <= '9')
                digits += c;
        if (digits.size() % 2)
            digits.insert(digits.begin(), '0');
        sum = 105;
        for (size_t k = 0; k < digits.size(); k += 2) {
            const int v = (digits[k] - '0') * 10 + (digits[k + 1] - '0');
            sum += v * (long long)(k / 2 + 1);
            data += code128Char(v);
        }
    } else {
        size_t b = bytes.find_first_not_of(' ');
        size_t e = bytes.find_last_not_of(' ');
        std::string t = b == std::string::npos ? std::string() : bytes.substr(b, e - b + 1);
        // Only printable ASCII (values 0-94) and the font's characters of DEL and the function
        // codes (95-102) have a set B value; anything else would make a symbol no reader decodes.
        for (unsigned char c : t)
            if (!(c >= 32 && c <= 126) && !(c >= 195 && c <= 202))
                return false;
        sum = 104;
        for (size_t j = 0; j < t.size(); ++j) {
            const unsigned char c = static_cast<unsigned char>(t[j]);
            const int v = c >= 135 ? c - 100 : c - 32;
            sum += v * (long long)(j + 1);
            data += c == ' ' ? char(194) : char(c);
        }
    }
    std::string out;
    out += char(numeric ? 205 : 204);
    out += data;
    out += code128Char(int(sum % 103));
    out += char(206);
    out += ' ';
    bytes = out;
    return true;
}

bool ObjTextStr::makeInterleaved2of5(bool firstVariant) {
    if (bytes.empty())
        return true;
    std::vector<int> d;
    for (char c : bytes) {
        if (c < '0' || c > '9')
            return false;
        d.push_back(c - '0');
    }
    // The check digit makes the count even when the digits are odd in number; otherwise a
    // leading zero does, which keeps the number the symbol reads as.
    if (d.size() % 2 == 0)
        d.insert(d.begin(), 0);
    int odd = 0, even = 0;
    for (size_t k = 0; k < d.size(); ++k)
        (k % 2 ? odd : even) += d[k];
    d.push_back((10 - (odd + 3 * even) % 10) % 10);
    std::string out;
    out += char(firstVariant ? 203 : 142);
    for (size_t k = 0; k < d.size(); k += 2) {
        int c = d[k] * 10 + d[k + 1] + 33;
        if (c > 126)
            c += firstVariant ? 70 : 9;
        out += char(c);
    }
    out += char(firstVariant ? 204 : 143);
    bytes = out;
    return true;
}

bool ObjTextStr::makeDataMatrix(int mode, int sizeIndex) {
    std::string r = encodeDataMatrix(bytes, mode, sizeIndex);
    if (r.empty())
        return false;
    bytes = r;
    return true;
}
