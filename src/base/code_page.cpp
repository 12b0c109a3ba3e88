#include "base/code_page.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "base/text_convert.h"

namespace {

std::string iconvName(int codePage) {
    if (codePage == 0)
        return ansiCodePage();
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// Converts all of the input; a sequence that does not convert gives the substitute and skips
// one input unit.
std::string convert(const std::string& to, const std::string& from, std::string_view in,
                    size_t unit, std::string_view substitute) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == iconv_t(-1))
        return {};
    std::string out;
    char buf[256];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            // Invalid or incomplete input: one unit becomes the substitute.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.append(substitute);
            size_t skip = left < unit ? left : unit;
            src += skip;
            left -= skip;
        }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, size_t(dst - buf));
    iconv_close(cd);
    return out;
}

} // namespace

int codePageOfLanguage(int langIndex) {
    static const int pages[] = {1252, 936,  932,  949,  65001, 950,  1252, 1250,
                                1251, 1253, 1254, 1255, 1256,  1257, 1258, 874};
    return langIndex >= 0 && langIndex < 16 ? pages[langIndex] : 0;
}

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
    bool plain = true;
    for (unsigned char c : text)
        if (c == 0 || c > 127)
            plain = false;
    if (plain)
        return std::wstring(text.begin(), text.end());
    const int cp = codePageOfLanguage(langIndex);
    if (cp == 0)
        return ansiToWide(text);
    if (cp == 65001)
        return utf8ToWide(text);
    const wchar_t q = L'?';
    std::string bytes = convert("WCHAR_T", iconvName(cp), text, 1,
                                std::string_view(reinterpret_cast<const char*>(&q), sizeof q));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                        bytes.size() / sizeof(wchar_t));
}

std::string wideToLanguage(int langIndex, std::wstring_view text) {
    const int cp = codePageOfLanguage(langIndex);
    if (cp == 0)
        return wideToAnsi(text);
    if (cp == 65001)
        return wideToUtf8(text);
    return convert(
        iconvName(cp), "WCHAR_T",
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)),
        sizeof(wchar_t), "?");
}

int textToWide(int langIndex, const char* text, int length, wchar_t* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    std::wstring w = languageToWide(langIndex, std::string_view(text, size_t(length)));
    size_t n = w.size() < size_t(capacity - 1) ? w.size() : size_t(capacity - 1);
    wmemcpy(out, w.data(), n);
    out[n] = 0;
    return int(n);
}

int textToNarrow(int langIndex, const wchar_t* text, int length, char* out, int capacity) {
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    if (!text || length <= 0)
        return 0;
    std::string s = wideToLanguage(langIndex, std::wstring_view(text, size_t(length)));
    size_t n = s.size() < size_t(capacity - 1) ? s.size() : size_t(capacity - 1);
    memcpy(out, s.data(), n);
    out[n] = 0;
    return int(n);
}

int textToUTF8(int langIndex, const char* text, int length, char* out, int capacity) {
    if (!text)
        return textToNarrow(4, nullptr, 0, out, capacity);
    if (length == 0)
        length = int(strlen(text));
    std::wstring w = languageToWide(langIndex, std::string_view(text, size_t(length)));
    return textToNarrow(4, w.data(), int(w.size()), out, capacity);
}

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
