/*
 * Converts text by using wide text as the hub: bytes are decoded to code points and encoded again
 * from there, with hand-written UTF-8 and UTF-16 steps and iconv for the ANSI code page. The
 * public byte conversions first try a plain-ASCII shortcut and take the slower path only when a
 * byte or unit falls outside it. The code page name is shared by the process under a mutex, while
 * the iconv descriptors made from it belong to each thread. Bad input never fails a conversion; a
 * substitute character is written instead. The XML functions work on bytes and reuse the UTF-8
 * encoder for numeric references and control pictures.
 */
#include "base/text_convert.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::mutex& settingMutex() {
    static std::mutex m;
    return m;
}

// Access it only with settingMutex held. As a function-local static it is built on first use, so a
// call during static initialisation finds it ready.
std::string& ansiName() {
    static std::string name = "WINDOWS-1252";
    return name;
}

// One iconv descriptor per direction and code page, per thread (descriptors keep state).
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as the value -1 cast to iconv_t, not as a null pointer.
    bool ok() const { return cd_ != iconv_t(-1); }
    // Call only when ok() holds. The iconv call with null buffers puts the descriptor back to its
    // initial state, so nothing left from an earlier conversion reaches the next one.
    iconv_t get() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
};

// The map is keyed by code page name, so after setAnsiCodePage the next call in each thread picks
// or opens a matching descriptor. Older ones stay cached until the thread ends. A failed open is
// cached too, which is why callers test ok(). The reference must not be handed to another thread.
Iconv& converter(bool toAnsi) {
    thread_local std::map<std::string, std::unique_ptr<Iconv>> cache[2];
    const std::string cp = ansiCodePage();
    auto& slot = cache[toAnsi][cp];
    if (!slot)
        slot = toAnsi ? std::make_unique<Iconv>(cp, "WCHAR_T")
                      : std::make_unique<Iconv>("WCHAR_T", cp);
    return *slot;
}

// Decodes one UTF-8 sequence at p (p < end); invalid input takes one byte and gives U+FFFD.
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    // Only the lead byte is consumed up front; p moves past the rest only on success. A truncated
    // E2 82 at the end therefore gives two U+FFFD, one for each byte.
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int extra;
    char32_t cp, min;
    // C0 and C1 could only start overlong forms and F5 upwards only values above 0x10FFFF, so they
    // are rejected as lead bytes along with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF)
        extra = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        extra = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        extra = 3, cp = c & 0x07, min = 0x10000;
    else
        return kReplacement;
    if (end - p < extra)
        return kReplacement;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then
        // 0x20AC.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min catches overlong forms: E0 80 80 decodes to 0, below the 0x800 that a three-byte
    // sequence must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    p += extra;
    return cp;
}

// Writes one to four bytes. Surrogates and values above 0x10FFFF become U+FFFD, so the output is
// well-formed UTF-8 for whatever number is passed.
void encodeUtf8(char32_t cp, std::string& out) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::wstring ansiBytesToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    Iconv& cv = converter(false);
    if (!cv.ok()) { // cannot happen for a name setAnsiCodePage accepted; keep Latin-1
        for (unsigned char c : bytes)
            out += wchar_t(c);
        return out;
    }
    iconv_t cd = cv.get();
    for (size_t i = 0; i < bytes.size();) {
        // Convert one byte at a time so that undefined bytes can be mapped on their own.
        char* in = const_cast<char*>(bytes.data() + i);
        size_t inLeft = 1;
        wchar_t w[2];
        char* o = reinterpret_cast<char*>(w);
        size_t outLeft = sizeof w;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        // A byte counts as converted only if exactly one wchar_t was written. Otherwise the
        // descriptor is reset, since a failed call may leave it in mid-character, and the byte
        // value itself is used.
        if (r == size_t(-1) || outLeft != sizeof w - sizeof(wchar_t)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += wchar_t(static_cast<unsigned char>(bytes[i]));
        } else {
            out += w[0];
        }
        ++i;
    }
    return out;
}

std::string wideToAnsiBytes(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    Iconv& cv = converter(true);
    if (!cv.ok()) {
        for (wchar_t w : text)
            out += uint32_t(w) < 0x100 ? char(w) : '?';
        return out;
    }
    iconv_t cd = cv.get();
    // Converting character by character confines a failure to one '?'; a call over the whole text
    // would stop at the first character the code page lacks.
    for (wchar_t w : text) {
        char* in = reinterpret_cast<char*>(&w);
        size_t inLeft = sizeof w;
        char buf[8];
        char* o = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
        } else {
            out.append(buf, size_t(o - buf));
        }
    }
    return out;
}

// cp as one UTF-16 unit, or as a surrogate pair beyond the basic plane.
void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

} // namespace

bool setAnsiCodePage(const char* iconvName) {
    if (!iconvName || !*iconvName)
        return false;
    // The name is tried out before the lock is taken, so a rejected name leaves the setting
    // untouched and other threads do not wait for iconv_open.
    iconv_t cd = iconv_open(iconvName, "WCHAR_T");
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    std::lock_guard<std::mutex> lock(settingMutex());
    ansiName() = iconvName;
    return true;
}

// Returns a copy, because another thread may replace the name once the lock is released.
std::string ansiCodePage() {
    std::lock_guard<std::mutex> lock(settingMutex());
    return ansiName();
}

// Empty text counts as plain. A unit that passes is copied unchanged by the conversions, without
// asking the code page.
bool isPlainAscii(std::wstring_view text) {
    for (wchar_t w : text)
        if (w < 0x20 || w > 0x7F)
            return false;
    return true;
}

bool isPlainAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c < 0x20 || c > 0x7F)
            return false;
    return true;
}

std::wstring multiByteToWide(std::string_view bytes, ByteEncoding from) {
    if (isPlainAscii(bytes))
        return std::wstring(bytes.begin(), bytes.end());
    if (from == ByteEncoding::Ansi)
        return ansiBytesToWide(bytes);
    std::wstring out;
    out.reserve(bytes.size());
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto end = p + bytes.size();
    while (p < end)
        out += wchar_t(decodeUtf8(p, end));
    return out;
}

std::string wideToMultiByte(std::wstring_view text, ByteEncoding to) {
    if (isPlainAscii(text))
        return std::string(text.begin(), text.end());
    if (to == ByteEncoding::Ansi)
        return wideToAnsiBytes(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t w : text)
        encodeUtf8(char32_t(uint32_t(w)), out);
    return out;
}

std::string ansiToUtf8(std::string_view bytes) {
    if (isPlainAscii(bytes))
        return std::string(bytes);
    return wideToUtf8(ansiToWide(bytes));
}

// Loses information twice over: invalid UTF-8 turns into U+FFFD on the way to wide text, and a
// character the code page lacks then ends as '?'.
std::string utf8ToAnsi(std::string_view bytes) {
    if (isPlainAscii(bytes))
        return std::string(bytes);
    return wideToAnsi(utf8ToWide(bytes));
}

std::u16string utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes: four bytes give
    // two units, three give one.
    out.reserve(bytes.size());
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            const unsigned char* run = p;
            while (p < end && *p < 0x80)
                ++p;
            out.append(run, p); // ASCII runs widen unit by unit
            continue;
        }
        char32_t cp = decodeUtf8(p, end);
        appendUtf16(out, cp);
    }
    return out;
}

std::u16string wideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t cp = char32_t(uint32_t(w));
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = kReplacement;
        appendUtf16(out, cp);
    }
    return out;
}

std::wstring utf16ToWide(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Reverses appendUtf16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
            // extra ++i skips the low half.
            out += wchar_t(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += wchar_t(kReplacement);
        } else {
            out += wchar_t(u);
        }
    }
    return out;
}

// Compacts the buffer with a read index r and a write index w that never passes it. For "a&#233;b"
// the six-byte reference becomes C3 A9 and the result is 4. Output is not scanned again, so
// "&amp;lt;" ends as "&lt;" and not as "<".
size_t xmlUnescape(char* bytes, size_t n) {
    char* amp = static_cast<char*>(std::memchr(bytes, '&', n));
    if (!amp)
        return n;
    static const struct {
        const char* name;
        char c;
    } entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    size_t r = size_t(amp - bytes), w = r;
    while (r < n) {
        if (bytes[r] != '&') {
            bytes[w++] = bytes[r++];
            continue;
        }
        bool done = false;
        for (const auto& e : entities) {
            size_t len = std::strlen(e.name);
            if (n - r >= len && std::memcmp(bytes + r, e.name, len) == 0) {
                bytes[w++] = e.c;
                r += len;
                done = true;
                break;
            }
        }
        if (done)
            continue;
        // Only decimal references are decoded; "&#x41;" is copied as it stands. The closing
        // semicolon is optional, so "&#65" also gives 'A'.
        if (n - r >= 3 && bytes[r + 1] == '#' && bytes[r + 2] >= '0' && bytes[r + 2] <= '9') {
            size_t q = r + 2;
            uint32_t v = 0;
            while (q < n && bytes[q] >= '0' && bytes[q] <= '9') {
                // Saturation keeps v at 0x10000 or less between digits, so the product fits 32
                // bits however long the number is.
                v = v * 10 + uint32_t(bytes[q] - '0');
                if (v > 0xFFFF)
                    v = 0xFFFF + 1; // saturate: no longer one UTF-16 unit
                ++q;
            }
            if (q < n && bytes[q] == ';')
                ++q;
            // One UTF-16 unit; a value beyond it or a lone surrogate becomes U+FFFD.
            std::string enc;
            encodeUtf8(v > 0xFFFF ? kReplacement : char32_t(v), enc);
            // The reference is at least as long as its encoding ("&#N" >= 3 bytes per byte
            // written for values that need them), so writing never overtakes reading.
            if (enc.size() <= q - r) {
                std::memcpy(bytes + w, enc.data(), enc.size());
                w += enc.size();
                r = q;
                continue;
            }
        }
        // An '&' that starts nothing known is copied alone, and scanning goes on with the next
        // byte.
        bytes[w++] = bytes[r++];
    }
    // With w equal to n there is no room for a terminator, so callers must go by the returned
    // length.
    if (w < n)
        bytes[w] = 0;
    return w;
}

bool IsDigitChar(const wchar_t* character) {
    return character != nullptr && std::iswdigit(static_cast<wint_t>(*character)) != 0;
}

void appendXmlEscaped(std::string& out, std::string_view text, XmlEscape escape) {
    const bool strict = escape == XmlEscape::Strict;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += strict ? "&apos;" : "'";
            break;
        default:
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative,
            // pass as below 0x20 and be written as a space.
            if (strict && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' &&
                c != '\r')
                out += ' ';
            else
                out += c;
        }
    }
}

std::string xmlEscape(std::string_view text) {
    std::string out;
    appendXmlEscaped(out, text);
    return out;
}

// A line feed becomes "&#10;", while 0x07 becomes U+2407, which decodeControlPictures turns back
// after the XML has been read.
std::string xmlEscapeName(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n' || c == '\r')
            out += "&#" + std::to_string(u) + ";";
        else if (u >= 0x01 && u < 0x20)
            encodeUtf8(char32_t(0x2400 + u), out);
        else
            appendXmlEscaped(out, std::string_view(&c, 1));
    }
    return out;
}

void decodeControlPictures(std::string& text) {
    // U+2401..U+241F are E2 90 81..E2 90 9F in UTF-8.
    size_t w = 0;
    for (size_t r = 0; r < text.size();) {
        if (r + 2 < text.size() && text[r] == '\xE2' && text[r + 1] == '\x90' &&
            static_cast<unsigned char>(text[r + 2]) >= 0x81 &&
            static_cast<unsigned char>(text[r + 2]) <= 0x9F) {
            // The third byte holds the control code plus 0x80: E2 90 87 gives back 0x07. Three
            // bytes shrink to one, so writing in place stays behind reading.
            text[w++] = char(static_cast<unsigned char>(text[r + 2]) - 0x80);
            r += 3;
        } else {
            text[w++] = text[r++];
        }
    }
    text.resize(w);
}
