/*
 * Converts text between wide characters and the code page that a language index selects. The
 * functions taking an index look up its code page, then decodeText or encodeText does the work and
 * puts "?" where a character cannot be converted. The Windows single-byte pages go through byte
 * tables filled once per process and read without a lock afterwards; the other pages go through
 * iconv descriptors cached per thread. Functions that fill a caller's buffer return the length
 * without the terminator, and they leave an empty string when the input is null.
 */
#include "base/code_page.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/text_convert.h"

namespace {

// ---- Single-byte code pages: fixed tables ----

// glibc's CP1255 and CP1258 compose base letters with the combining marks that follow, which
// Windows does not; a plain byte table, read once from iconv byte by byte, has no such state.
bool isTableCodePage(int cp) {
    return cp == 874 || (cp >= 1250 && cp <= 1258);
}

// toWide[b] has meaning only where defined[b] is set; readers test the flag first, since byte 0
// legitimately maps to character 0.
struct ByteTable {
    wchar_t toWide[256] = {};
    bool defined[256] = {};
    std::unordered_map<wchar_t, unsigned char> fromWide;
};

void fillByteTable(ByteTable& t, int cp) {
    const std::string name = "CP" + std::to_string(cp);
    iconv_t cd = iconv_open("WCHAR_T", name.c_str());
    for (int b = 0; b < 256; ++b) {
        if (cd == iconv_t(-1)) {
            // Cannot happen with glibc; keep at least the 7-bit range.
            t.defined[b] = b < 128;
            t.toWide[b] = wchar_t(b);
        } else {
            // Drops whatever the previous byte left in the descriptor, so each byte is converted
            // as if it stood alone.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char in = char(b);
            char* src = &in;
            size_t left = 1;
            wchar_t w[2] = {};
            char* dst = reinterpret_cast<char*>(w);
            size_t room = sizeof w;
            // Letters that may take a combining mark come out only on the flush.
            const bool ok = iconv(cd, &src, &left, &dst, &room) != size_t(-1) &&
                            iconv(cd, nullptr, nullptr, &dst, &room) != size_t(-1);
            // Accepts the byte only if exactly one wide character came out; w has space for two,
            // so a longer result shows up as less room left.
            if (ok && room == sizeof w - sizeof(wchar_t)) {
                t.defined[b] = true;
                t.toWide[b] = w[0];
            }
        }
        // emplace keeps the first entry, so if two bytes decode to the same character, encoding
        // picks the lower byte.
        if (t.defined[b])
            t.fromWide.emplace(t.toWide[b], static_cast<unsigned char>(b));
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
}

// Requires a page accepted by isTableCodePage, as the slot is not range-checked: 1250 to 1258 use
// slots 0 to 8 and 874 uses slot 9. call_once makes concurrent first calls wait for the filled
// table.
const ByteTable& byteTable(int cp) {
    static ByteTable tables[9 + 1];
    static std::once_flag once[9 + 1];
    const int slot = cp == 874 ? 9 : cp - 1250;
    std::call_once(once[slot], [cp, slot] { fillByteTable(tables[slot], cp); });
    return tables[slot];
}

// ---- Other code pages: iconv ----

std::string iconvName(int codePage) {
    // Page 0 stands for the ANSI setting, which is also what codePageOfLanguage returns for an
    // index out of range.
    if (codePage == 0)
        return ansiCodePage();
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// Descriptors keep shift state, so each thread has its own, reset before every use.
iconv_t descriptor(const std::string& to, const std::string& from) {
    struct Cd {
        iconv_t cd;
        ~Cd() {
            if (cd != iconv_t(-1))
                iconv_close(cd);
        }
    };
    // A failed iconv_open is cached too, so an unsupported pair is not tried again on this thread.
    // The descriptors belong to the cache and are closed when the thread ends; callers must not
    // close them.
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Cd>> cache;
    auto& slot = cache[{to, from}];
    if (!slot)
        slot.reset(new Cd{iconv_open(to.c_str(), from.c_str())});
    if (slot->cd != iconv_t(-1))
        iconv(slot->cd, nullptr, nullptr, nullptr, nullptr);
    return slot->cd;
}

// The whole input or nothing: false on any byte sequence the code page does not define.
bool iconvDecode(const std::string& name, std::string_view in, std::wstring& out) {
    // Output is appended as it is produced, so after a false return out may hold the part decoded
    // before the error. Callers have to clear or overwrite it.
    iconv_t cd = descriptor("WCHAR_T", name);
    if (cd == iconv_t(-1))
        return false;
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    wchar_t buf[64];
    while (left > 0) {
        char* dst = reinterpret_cast<char*>(buf);
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, (sizeof buf - room) / sizeof(wchar_t));
        // E2BIG only means that buf is full; src and left have advanced, and the next round goes
        // on from there. Other errors mean an invalid or incomplete sequence.
        if (r == size_t(-1) && errno != E2BIG)
            return false;
    }
    char* dst = reinterpret_cast<char*>(buf);
    size_t room = sizeof buf;
    // The flush brings out a character the converter was still holding back; without it the last
    // letter of a text could be lost.
    if (iconv(cd, nullptr, nullptr, &dst, &room) == size_t(-1))
        return false;
    out.append(buf, (sizeof buf - room) / sizeof(wchar_t));
    return true;
}

bool decodeStrict(int cp, std::string_view in, std::wstring& out) {
    if (isTableCodePage(cp)) {
        const ByteTable& t = byteTable(cp);
        for (unsigned char b : in) {
            if (!t.defined[b])
                return false;
            out += t.toWide[b];
        }
        return true;
    }
    return iconvDecode(iconvName(cp), in, out);
}

// Upper bound for the sequence lengths that decodeText tries at one position.
size_t longestCharacter(int cp) {
    if (isTableCodePage(cp))
        return 1;
    if (cp == 932 || cp == 936 || cp == 949 || cp == 950)
        return 2;
    return 4; // UTF-8 and whatever the ANSI setting names
}

bool isValidWide(wchar_t c) {
    const auto v = static_cast<unsigned long>(c);
    return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

// Appends the character's bytes; false when the code page cannot hold it. A mapping that does
// not come back as the same character is a best-fit substitute and counts as a loss.
bool encodeChar(int cp, wchar_t c, std::string& out) {
    if (!isValidWide(c))
        return false;
    // Page 0 is left out of the shortcut because its encoding is known only by the name
    // ansiCodePage() returns.
    if (c < 0x80 && cp != 0) {
        out += char(c);
        return true;
    }
    if (isTableCodePage(cp)) {
        const ByteTable& t = byteTable(cp);
        auto it = t.fromWide.find(c);
        if (it == t.fromWide.end())
            return false;
        out += char(it->second);
        return true;
    }
    const std::string name = iconvName(cp);
    iconv_t cd = descriptor(name, "WCHAR_T");
    if (cd == iconv_t(-1))
        return false;
    char* src = reinterpret_cast<char*>(&c);
    size_t left = sizeof c;
    char buf[16];
    char* dst = buf;
    size_t room = sizeof buf;
    if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &room) == size_t(-1))
        return false;
    const std::string_view bytes(buf, sizeof buf - room);
    // UTF-8 holds every character that passed isValidWide, so the check by decoding back is needed
    // only for the other pages.
    if (cp != 65001) {
        std::wstring back;
        if (!iconvDecode(name, bytes, back) || back.size() != 1 || back[0] != c)
            return false;
    }
    out.append(bytes);
    return true;
}

// Narrow to wide: all at once; when the text holds an invalid sequence, character by character
// with "?" for each byte that starts no character.
std::wstring decodeText(int cp, std::string_view in) {
    std::wstring out;
    // A conversion that succeeds but yields nothing for non-empty input is not accepted either;
    // the loop below then accounts for its bytes.
    if (decodeStrict(cp, in, out) && (!out.empty() || in.empty()))
        return out;
    out.clear();
    const size_t longest = longestCharacter(cp);
    for (size_t i = 0; i < in.size();) {
        size_t used = 0;
        // The shortest prefix that decodes wins. In UTF-8, C3 A9 fails at n = 1 and gives one
        // character at n = 2, while a stray FF fails at all lengths, becomes "?" and moves i by
        // one byte.
        for (size_t n = 1; n <= longest && i + n <= in.size() && !used; ++n) {
            std::wstring one;
            if (decodeStrict(cp, in.substr(i, n), one) && !one.empty()) {
                out += one;
                used = n;
            }
        }
        if (!used) {
            out += L'?';
            used = 1;
        }
        i += used;
    }
    return out;
}

// Wide to narrow, at most maxBytes bytes, never ending inside a character.
std::string encodeText(int cp, std::wstring_view in, size_t maxBytes) {
    std::string out;
    std::string one;
    for (wchar_t c : in) {
        one.clear();
        if (!encodeChar(cp, c, one))
            one = "?";
        // Stops at the first character that does not fit, even if a later one would. Three 2-byte
        // characters with maxBytes 5 give 4 bytes.
        if (out.size() + one.size() > maxBytes)
            break;
        out += one;
    }
    return out;
}

// A NUL byte makes the text not plain; an empty text is plain.
bool allPlain(std::string_view text) {
    for (unsigned char c : text)
        if (c < 1 || c > 127)
            return false;
    return true;
}

// Needs capacity of at least 1. Longer text is cut to capacity - 1 characters to leave room for
// the terminator.
int copyOut(const std::wstring& w, wchar_t* out, int capacity) {
    const size_t n = w.size() < size_t(capacity - 1) ? w.size() : size_t(capacity - 1);
    wmemcpy(out, w.data(), n);
    out[n] = 0;
    return int(n);
}

} // namespace

// The position in the table is the language index used throughout, so entries must not move:
// textToUTF8 relies on index 4 being 65001, and languageIndexOfReportLanguage and
// bestSingleByteLanguage hold fixed indexes as well.
int codePageOfLanguage(int langIndex) {
    static const int pages[] = {1252, 936,  932,  949,  65001, 950,  1252, 1250,
                                1251, 1253, 1254, 1255, 1256,  1257, 1258, 874};
    return langIndex >= 0 && langIndex < 16 ? pages[langIndex] : 0;
}

// Translates a second language numbering into the index codePageOfLanguage takes: 9 gives index 8
// and so page 1251, 11 and 12 share index 7 and page 1250. Unlisted numbers get index 0, page
// 1252.
int languageIndexOfReportLanguage(int reportLanguage) {
    switch (reportLanguage) {
    case 5:
        return 2;
    case 6:
        return 1;
    case 7:
        return 3;
    case 9:
        return 8;
    case 10:
        return 15;
    case 11:
    case 12:
        return 7;
    default:
        return 0;
    }
}

std::wstring languageToWide(int langIndex, std::string_view text) {
    if (allPlain(text))
        return std::wstring(text.begin(), text.end());
    return decodeText(codePageOfLanguage(langIndex), text);
}

std::string wideToLanguage(int langIndex, std::wstring_view text) {
    return encodeText(codePageOfLanguage(langIndex), text, std::string::npos);
}

int multiByteToWide(int langIndex, const char* text, int length, wchar_t* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    // Terminated before the input is checked, so a null text or a length of 0 or less still leaves
    // a valid empty string.
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    return copyOut(
        decodeText(codePageOfLanguage(langIndex), std::string_view(text, size_t(length))), out,
        capacity);
}

int textToWide(int langIndex, const char* text, int length, wchar_t* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    const std::string_view bytes(text, size_t(length));
    if (allPlain(bytes))
        return copyOut(std::wstring(bytes.begin(), bytes.end()), out, capacity);
    return multiByteToWide(langIndex, text, length, out, capacity);
}

int textToNarrow(int langIndex, const wchar_t* text, int length, char* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    // One byte of the capacity is kept for the terminator, and encodeText cuts between characters,
    // so a short buffer never ends in half a character.
    const std::string s = encodeText(codePageOfLanguage(langIndex),
                                     std::wstring_view(text, size_t(length)), size_t(capacity - 1));
    memcpy(out, s.data(), s.size());
    out[s.size()] = 0;
    return int(s.size());
}

void GetLanguageCode(unsigned int language, char out[4]) {
    static const char* const kCodes[] = {"ENU", "DEU", "ESP", "FRA", "ITA", "JPN", "CHS",
                                         "KOR", "POR", "RUS", "THA", "ROM", "HUN"};
    const char* code = language < sizeof kCodes / sizeof kCodes[0] ? kCodes[language] : "ENU";
    // Copies the three letters and their terminator, which fills out exactly.
    std::memcpy(out, code, 4);
}

std::string textToUTF16BE(int langIndex, std::string_view text) {
    const std::wstring wide = languageToWide(langIndex, text);
    // Starts with the big-endian byte order mark, so even an empty text gives two bytes.
    std::string out = "\xFE\xFF";
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    };
    for (wchar_t w : wide) {
        const uint32_t c = static_cast<uint32_t>(w);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            // Characters above FFFF become a surrogate pair: for 1F600 the offset is F600, its
            // upper bits 3D give D83D and its lower ten bits 200 give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    return out;
}

int textToWideForLanguage(int reportLanguage, const char* text, int length, wchar_t* out,
                          int capacity) {
    // Length 0 means a terminated text to be measured here; a negative length is passed on and
    // gives an empty result.
    if (text && length == 0)
        length = int(strlen(text));
    return textToWide(languageIndexOfReportLanguage(reportLanguage), text, length, out, capacity);
}

int textToNarrowForLanguage(int reportLanguage, const wchar_t* text, int length, char* out,
                            int capacity) {
    if (text && length == 0)
        length = int(wcslen(text));
    return textToNarrow(languageIndexOfReportLanguage(reportLanguage), text, length, out, capacity);
}

int textToUTF8(int langIndex, const char* text, int length, char* out, int capacity) {
    if (!text)
        return textToNarrow(4, nullptr, 0, out, capacity);
    if (length == 0)
        length = int(strlen(text));
    wchar_t stackBuffer[256];
    std::unique_ptr<wchar_t[]> heap;
    wchar_t* wide = stackBuffer;
    int wideCapacity = 256;
    // The wide buffer allows one character per byte plus the terminator, so up to 255 bytes fit on
    // the stack.
    if (length >= 256) {
        heap = std::make_unique<wchar_t[]>(size_t(length) + 1);
        wide = heap.get();
        wideCapacity = length + 1;
    }
    const int n = textToWide(langIndex, text, length, wide, wideCapacity);
    return textToNarrow(4, wide, n, out, capacity);
}

int countUnmappable(int langIndex, const wchar_t* text, int length) {
    if (!text)
        return 0;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned long>(text[i]) <= 127)
            continue;
        char scratch[8];
        // Plain characters, "?" among them, were skipped above, so a lone "?" here can only be the
        // substitute from encodeText.
        if (textToNarrow(langIndex, text + i, 1, scratch, sizeof scratch) == 1 && scratch[0] == '?')
            ++count;
    }
    return count;
}

// Picks the candidate page that loses the fewest characters. Only a strictly smaller count
// replaces the best, so ties go to the earlier candidate, and a count of 0 ends the search. Three
// Cyrillic letters count 3 for 1252, 1250 and 1257, then 0 for 1251, which gives index 8. If no
// page can hold anything, the result is 0.
int bestSingleByteLanguage(const wchar_t* text, int length) {
    static const int candidates[] = {0, 7, 13, 8, 9, 10};
    int best = 0;
    int bound = length;
    for (int lang : candidates) {
        if (bound <= 0)
            break;
        const int count = countUnmappable(lang, text, length);
        if (count < bound) {
            best = lang;
            bound = count;
        }
    }
    return best;
}

// True only when the text has at least one multi-byte sequence; pure ASCII returns false, so
// callers test for ASCII separately. Length 0 means the text is terminated and is measured here.
bool isValidUTF8(const char* text, size_t length) {
    if (!text)
        return false;
    if (length == 0)
        length = strlen(text);
    if (length == 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t multi = 0;
    for (size_t i = 0; i < length;) {
        unsigned c = p[i];
        size_t extra;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are refused because they could only start overlong forms of ASCII, and leads
        // above F4 would pass 10FFFF.
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        ++multi;
        if (length - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return multi > 0;
}

bool hasMultiByteCharacters(const char* text) {
    if (!text || !*text)
        return false;
    const std::string_view bytes(text);
    std::wstring wide;
    if (!iconvDecode("UTF-8", bytes, wide))
        return true;
    // Each multi-byte sequence decodes to fewer wide characters than it has bytes, so equal sizes
    // mean ASCII only. Text that is not UTF-8 has already returned true.
    return wide.size() != bytes.size();
}

std::wstring nameToWide(std::string_view name) {
    if (isPlainAscii(name))
        return std::wstring(name.begin(), name.end());
    return isValidUTF8(name.data(), name.size()) ? utf8ToWide(name) : ansiToWide(name);
}

// Encodes text the way the name in like is encoded: ANSI only if like has non-ASCII bytes that are
// not UTF-8, otherwise UTF-8.
std::string wideToNameLike(std::wstring_view text, std::string_view like) {
    const bool ansi = !isPlainAscii(like) && !isValidUTF8(like.data(), like.size());
    return ansi ? wideToAnsi(text) : wideToUtf8(text);
}

void WStringAssignMultiByte(std::wstring& out, std::string_view text) {
    out.clear();
    if (iconvDecode("UTF-8", text, out))
        return;
    // Replaces anything the failed decoding left in out with one character per byte.
    out.assign(text.begin(), text.end());
    // Where char is signed, a byte such as E9 was widened to a negative value; the cast brings it
    // back to E9.
    for (wchar_t& c : out)
        c = static_cast<unsigned char>(c);
}

std::wstring WStringOfMultiByte(std::string_view text) {
    std::wstring wide;
    WStringAssignMultiByte(wide, text);
    return wide;
}

std::wstring WStringOfMultiByte(const char* text) {
    return WStringOfMultiByte(text ? std::string_view(text) : std::string_view());
}

int WStringCompareSubMultiByte(std::wstring_view text, size_t position, size_t count,
                               std::string_view narrow) {
    std::wstring wide;
    WStringAssignMultiByte(wide, narrow);
    // substr throws for a position past the end, so such a position compares as an empty part
    // instead.
    const std::wstring_view part =
        position < text.size() ? text.substr(position, count) : std::wstring_view();
    const int c = part.compare(wide);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Invalid wide values, such as lone surrogates, are written as "?".
void StringAssignWide(std::string& out, std::wstring_view text) {
    out = encodeText(65001, text, std::string::npos);
}

std::string StringOfWide(std::wstring_view text) {
    return encodeText(65001, text, std::string::npos);
}
