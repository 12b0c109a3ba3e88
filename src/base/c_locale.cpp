#include "base/c_locale.h"

#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// Switches this thread to the C locale for the scope.
class CLocaleScope {
public:
    CLocaleScope() : old_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(old_); }

private:
    locale_t old_;
};

} // namespace

int formatC(char* buf, size_t size, const char* fmt, ...) {
    CLocaleScope scope;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

std::string formatC(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string out;
    appendFormatC(out, fmt, ap);
    va_end(ap);
    return out;
}

int appendFormatC(std::string& out, const char* fmt, va_list ap) {
    CLocaleScope scope;
    char small[256];
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n >= 0 && size_t(n) < sizeof small) {
        out.append(small, size_t(n));
    } else if (n > 0) {
        const size_t at = out.size();
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, fmt, again);
        out.resize(at + size_t(n));
    }
    va_end(again);
    return n;
}

double strtodC(const char* text, char** end) {
    // Numbers of PDF content and settings are short plain decimals: with at most 19 digits of
    // value at most 2^53 and at most 22 decimals, both sides of the division are exact doubles,
    // so the quotient is the correctly rounded value strtod gives. Anything else (blanks first,
    // exponents, hexadecimal, inf, nan, long digit runs) goes to strtod.
    static constexpr double kTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text;
    const bool neg = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    uint64_t mantissa = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++count > 19)
                break;
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    const char next = *p;
    if (count > 0 && count <= 19 && mantissa <= (uint64_t(1) << 53) && decimals <= 22 &&
        next != 'e' && next != 'E' && next != 'x' && next != 'X') {
        if (end)
            *end = const_cast<char*>(p);
        const double v = static_cast<double>(mantissa) / kTens[decimals];
        return neg ? -v : v;
    }
    return strtod_l(text, end, cLocale());
}
