#include "base/obj_text_str.h"

#include "base/c_locale.h"

#include <cstring>

int32_t ObjTextStr::findPlaceholder(const char* pattern, int32_t& patLen, CharCodes codes,
                                    const PlaceholderMarks* marks) const {
    const bool twoByte = codes == CharCodes::TwoByte;
    const PlaceholderMarks defaults;
    const PlaceholderMarks& m = marks ? *marks : defaults;
    const int32_t n = patLen;
    patLen = 0;
    if (!pattern || n <= 0)
        return -1;
    const size_t len = bytes.size();
    const size_t pn = size_t(n);
    const char* t = bytes.data();
    const size_t step = twoByte ? 2 : 1;
    // The marker characters are compared on the low byte of two-byte codes.
    auto markAt = [&](size_t at, char c) { return at + step - 1 < len && t[at + step - 1] == c; };
    const bool placeholderForm = (twoByte ? pn > 11 : pn > 5) && pattern[step - 1] == m.start[0] &&
                                 pattern[2 * step - 1] == m.start[1] && pattern[pn - 1] == m.end;
    for (size_t pos = 0; pos + (placeholderForm ? pn - step : pn) <= len; pos += step) {
        if (!placeholderForm) {
            if (std::memcmp(t + pos, pattern, pn) == 0) {
                patLen = n;
                return int32_t(pos);
            }
            continue;
        }
        const size_t head = pn - step; // the pattern without its end character
        if (std::memcmp(t + pos, pattern, head) != 0)
            continue;
        const size_t after = pos + head;
        if (markAt(after, m.end)) {
            patLen = n;
            return int32_t(pos);
        }
        if (!markAt(after, m.separator))
            continue;
        for (size_t q = after + step; q + step - 1 < len; q += step) {
            if (markAt(q, m.end)) {
                patLen = int32_t(q + step - pos);
                return int32_t(pos);
            }
        }
    }
    return -1;
}

int32_t ObjTextStr::replaceAll(const char* pattern, int32_t patLen, const char* repl,
                               int32_t replLen, CharCodes codes) {
    const bool twoByte = codes == CharCodes::TwoByte;
    if (!pattern || patLen <= 0)
        return 0;
    const std::string pat(pattern, size_t(patLen));
    const std::string rep = repl && replLen > 0 ? std::string(repl, size_t(replLen)) : "";
    const size_t step = twoByte ? 2 : 1;
    int32_t count = 0;
    for (size_t pos = 0; pos + pat.size() <= bytes.size();) {
        if (bytes.compare(pos, pat.size(), pat) == 0) {
            bytes.replace(pos, pat.size(), rep);
            pos += rep.size();
            if (twoByte && rep.size() % 2)
                ++pos; // stay on character boundaries
            ++count;
        } else {
            pos += step;
        }
    }
    return count;
}

int ObjTextStr::sheetIdBase(int sheet, int addend, SheetIdDigits digits,
                            SheetIdVariant variant) const {
    const bool sixDigits = digits == SheetIdDigits::Six,
               hashMode = variant == SheetIdVariant::Hashed;
    long long e = numericValue(hashMode);
    if (addend > 0)
        e += addend;
    if (sheet > 0)
        e += 30LL * sheet;
    char printed[32];
    formatC(printed, sizeof printed, "%lld", e);
    for (const char* p = printed; *p; ++p)
        if (*p >= '0' && *p <= '9')
            e += *p - '0';
    long long m;
    if (hashMode)
        m = (sixDigits ? e % 4998 : e % 498) + 1;
    else
        m = sixDigits ? e % 2500 : e % 500;
    if (m < 0) // a negative addend can make e negative; keep the code in range
        m = -m;
    return int(m);
}

void ObjTextStr::makeSheetIdDetails(int firstNumber, int sheet, int addend, SheetIdFlag flag,
                                    SheetIdDigits digits, SheetIdVariant variant) {
    const int m = sheetIdBase(sheet, addend, digits, variant);
    bytes = formatC("%d - %d - %d", m, firstNumber, flag == SheetIdFlag::On ? 1 : 0);
}

void ObjTextStr::makeSheetIdCode(int firstNumber, int sheet, int addend, SheetIdFlag flag,
                                 SheetIdDigits digits, SheetIdVariant variant) {
    const bool sixDigits = digits == SheetIdDigits::Six;
    const long long m = sheetIdBase(sheet, addend, digits, variant);
    const long long g = 2 * m;
    const long long f = g / 100;
    const long long mod = sixDigits ? 1000000 : 100000;
    long long code =
        (((((firstNumber + f) % 100) - f) * 100 + (flag == SheetIdFlag::On ? 1 : 0) + g) * 100 +
         firstNumber) %
        mod;
    if (code < 0)
        code += mod;
    bytes = formatC(sixDigits ? "%06lld" : "%05lld", code);
}
