/*
 * Converts text between encodings with UTF-16 as the common middle form. UTF-8 and Windows-1252
 * are handled by hand, while the script code pages go through iconv by way of convertAll, with
 * codePageOfScript choosing between the two routes. The public converters report no errors: what
 * cannot be converted becomes U+FFFD on the way to Unicode or UTF-8 and "?" on the way to a code
 * page. No state is kept between calls.
 */
#include "core/text_codec.h"

#include <cerrno>
#include <iconv.h>

namespace fphost {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined ones (kept as C1 controls).
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to four bytes by the size of c. U+20AC takes three: 0xE0 | 2, 0x80 | 0x02 and 0x80 |
// 0x2C, that is E2 82 AC. Surrogates are not checked, so the caller must have replaced them.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

} // namespace

std::u16string utf8ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // The length comes from the lead bits: 110 means two bytes, 1110 three and 11110 four. 0
        // marks a byte that cannot start a character, such as a continuation byte.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Tested before the continuation bytes are read, so a sequence cut off by the end of the
        // string is not read past it.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static const char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is refused. With len
        // 0, ok is already false and the table is not consulted.
        if (ok && (c < minFor[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += u'\uFFFD';
            // Moves on by a single byte, so a valid character right after a bad lead byte is not
            // lost. A string ending in E2 82 therefore gives two U+FFFD.
            ++i;
            continue;
        }
        appendUtf16(out, c);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // The full pair is tested first, so the branch after it sees only lone halves, including a
        // high one at the very end.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string ansiToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char b = static_cast<unsigned char>(ch);
        // Outside 0x80-0x9F a byte has the same value as its character. The undefined bytes, 0 in
        // the table, take that path too: 0x80 becomes U+20AC, but 0x81 becomes U+0081.
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80])
            out += kCp1252High[b - 0x80];
        else
            out += static_cast<char16_t>(b);
    }
    return out;
}

std::string utf16ToAnsi(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        // U+20AC is found at k = 0 and becomes byte 0x80. U+0081 goes back to 0x81, but U+0080
        // becomes "?", since byte 0x80 already stands for another character. Units are taken
        // singly, so a surrogate pair gives two "?".
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c && c != 0)
                mapped = static_cast<char>(0x80 + k);
        if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] == 0) // undefined bytes round-trip
            mapped = static_cast<char>(c);
        out += mapped;
    }
    return out;
}

int codePageOfScript(int script) {
    switch (script) {
    case 1:
        return 932;
    case 2:
        return 950;
    case 3:
        return 949;
    case 25:
        return 936;
    case 7:
        return 1251;
    default:
        // 0 tells both script converters to use the Windows-1252 table and leave iconv out.
        return 0;
    }
}

namespace {

// Converts in one go; false (nothing usable) on any sequence the target or source lacks.
bool convertAll(const char* to, const char* from, const char* in, size_t n, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    // iconv takes a non-const pointer, though it only reads the input through it.
    char* src = const_cast<char*>(in);
    size_t left = n;
    char buf[256];
    bool ok = true;
    while (left > 0 && ok) {
        char* dst = buf;
        size_t room = sizeof buf;
        // E2BIG only means that buf is full: what was written is appended and the loop goes on
        // with the rest. Any other error ends the conversion. A positive result, the number of
        // inexact conversions, is not a failure, which is why utf16ToScript checks by converting
        // back.
        if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) && errno != E2BIG)
            ok = false;
        out.append(buf, sizeof buf - room);
    }
    char* dst = buf;
    size_t room = sizeof buf;
    // A call without input writes whatever closing sequence a stateful encoding still needs.
    if (ok && iconv(cd, nullptr, nullptr, &dst, &room) == size_t(-1))
        ok = false;
    out.append(buf, sizeof buf - room);
    iconv_close(cd);
    return ok;
}

std::string iconvName(int codePage) {
    return "CP" + std::to_string(codePage);
}

} // namespace

std::u16string scriptToUtf16(const std::string& s, int script) {
    const int cp = codePageOfScript(script);
    if (cp == 0)
        return ansiToUtf16(s);
    const std::string name = iconvName(cp);
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        // One character of one or two bytes at a time, so that a bad byte costs only itself.
        size_t used = 0;
        // One byte is tried before two. In code page 932 the byte 82 alone is incomplete and
        // fails, then 82 A0 converts to U+3042. A lead byte at the end of the string has no second
        // try and becomes U+FFFD.
        for (size_t n = 1; n <= 2 && i + n <= s.size() && !used; ++n) {
            std::string units;
            if (convertAll("UTF-16LE", name.c_str(), s.data() + i, n, units) && !units.empty()) {
                // The units arrive low byte first: 42 30 is put together as 0x3042.
                for (size_t k = 0; k + 1 < units.size(); k += 2)
                    out += char16_t(static_cast<unsigned char>(units[k]) |
                                    (static_cast<unsigned char>(units[k + 1]) << 8));
                used = n;
            }
        }
        if (!used) {
            out += u'\uFFFD';
            used = 1;
        }
        i += used;
    }
    return out;
}

std::string utf16ToScript(const std::u16string& s, int script) {
    const int cp = codePageOfScript(script);
    if (cp == 0)
        return utf16ToAnsi(s);
    const std::string name = iconvName(cp);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        size_t n = 1;
        // Both halves of a surrogate pair are converted together, so a character the code page
        // lacks costs one "?" and not two.
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF)
            n = 2;
        // The units are handed over as they lie in memory and declared as UTF-16LE, so this relies
        // on a little-endian machine.
        const char* units = reinterpret_cast<const char*>(&s[i]);
        std::string bytes, back;
        // A mapping that does not come back as the same character is a best-fit stand-in.
        if (!convertAll(name.c_str(), "UTF-16LE", units, n * sizeof(char16_t), bytes) ||
            bytes.empty() ||
            !convertAll("UTF-16LE", name.c_str(), bytes.data(), bytes.size(), back) ||
            back != std::string(units, n * sizeof(char16_t)))
            bytes = "?";
        out += bytes;
        // The loop itself steps by one, so only the second half of a pair is added here.
        i += n - 1;
    }
    return out;
}

} // namespace fphost
