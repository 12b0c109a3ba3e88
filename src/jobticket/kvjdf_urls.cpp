// Paths to "file:" URLs and back (the URL part of the job-ticket utilities).
#include "jobticket/kvjdf_utils.h"

#include <filesystem>

#include "base/text_convert.h"

using namespace JDF;

namespace {

// The characters a file URL escapes besides controls, blanks and non-ASCII bytes; "%" is
// escaped so that a URL reads back as the path it came from.
const char kUrlEscapeSet[] = "?[]@!$&'()*+,;=# %";

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string KvJDF_EscapeBytes(const std::string& bytes, const std::string& set,
                              const std::string& escapeText, int radix, int minDigits, int lowest,
                              int highest) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const int c = static_cast<unsigned char>(ch);
        if (c >= lowest && c <= highest && set.find(ch) == std::string::npos) {
            out += ch;
            continue;
        }
        if (radix > 0 && radix != 8 && radix != 10 && radix != 16)
            return out;
        out += escapeText;
        if (radix == 0) {
            out += ch;
        } else if (radix > 0) {
            std::string num;
            for (unsigned v = static_cast<unsigned>(c); v; v /= static_cast<unsigned>(radix))
                num.insert(num.begin(), digits[v % static_cast<unsigned>(radix)]);
            if (num.empty())
                num = "0";
            while (static_cast<int>(num.size()) < minDigits)
                num.insert(num.begin(), '0');
            out += num;
        }
    }
    return out;
}

std::string KvJDF_Path2URLBytes(const std::string& utf8Path) {
    std::string s = utf8Path;
    for (char& c : s)
        if (c == '\\')
            c = '/';
    std::string prefix;
    const std::size_t n = s.size();
    if (n >= 3 && s[0] == '/' && s[1] == '/')
        prefix = "file:";
    else if (n >= 2 && s[0] == '/' && s[1] != '/')
        prefix = "file://";
    else if (n >= 2 && isAsciiLetter(s[0]) && s[1] == ':')
        prefix = "file:///";
    // Bytes from 0x80 up are escaped one by one, so UTF-8 text becomes its byte escapes.
    return KvJDF_EscapeBytes(prefix + s, kUrlEscapeSet, "%", 16, 2, 33, 127);
}

WString KvJDF_Path2URL(const WString& path) {
    return WString::fromUTF8(KvJDF_Path2URLBytes(path.getUTF8()));
}

bool KvJDF_HasFileScheme(const WString& text) {
    return text.startsWith("file://") || text.startsWith("File://") || text.startsWith("FILE://");
}

namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Length of the UTF-8 sequence at bytes[i] when it is a valid one, else 0.
std::size_t utf8SequenceAt(const std::string& bytes, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char c = b(i);
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || len == 0 || i + len > bytes.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0) ||
        (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))
        return 0;
    return len;
}

// Turns a run of escaped bytes into text: UTF-8 where it is valid, else one character per
// byte of that value.
void appendDecodedBytes(std::u16string& out, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = c < 0x80 ? 1 : utf8SequenceAt(bytes, i);
        if (len <= 1) {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        out += JDF::utf8ToUtf16(std::string_view(bytes).substr(i, len));
        i += len;
    }
}

std::u16string decodePercentEscapes(const std::u16string& s) {
    std::u16string out;
    std::string pending;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%' && i + 1 < s.size() && s[i + 1] == u'%') {
            appendDecodedBytes(out, pending);
            pending.clear();
            out += u'%';
            ++i;
            continue;
        }
        if (s[i] == u'%' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 &&
            hexValue(s[i + 2]) >= 0) {
            pending += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
            continue;
        }
        appendDecodedBytes(out, pending);
        pending.clear();
        out += s[i];
    }
    appendDecodedBytes(out, pending);
    return out;
}

} // namespace

WString KvJDF_URL2Path(const WString& urlOrPath) {
    if (urlOrPath.empty())
        return WString();
    std::u16string s = urlOrPath.str();
    bool schemeRemoved = false;
    if (KvJDF_HasFileScheme(urlOrPath)) {
        s.erase(0, 7);
        schemeRemoved = true;
    } else if (urlOrPath.startsWith("file:/") || urlOrPath.startsWith("File:/") ||
               urlOrPath.startsWith("FILE:/")) {
        s.erase(0, 5);
        schemeRemoved = true;
    }
    if (s.find(u'\\') != std::u16string::npos)
        return WString(s);
    s = decodePercentEscapes(s);
    bool windows = false;
    if (s.size() >= 3 && s[0] == u'/' && s[2] == u':') {
        // A drive path written /C:/...
        s.erase(0, 1);
        windows = true;
    } else if (s.size() >= 2 && s[1] == u':' && s[0] < 0x80 && isAsciiLetter(char(s[0]))) {
        windows = true;
    } else if (!s.empty() && s[0] != u'/' && schemeRemoved) {
        // A server name: the UNC form.
        s.insert(0, u"//");
        windows = true;
    }
    if (windows)
        for (char16_t& c : s)
            if (c == u'/')
                c = u'\\';
    return WString(s);
}

WString KvJDF_ReferenceURL(const std::wstring& reference) {
    const WString given(reference);
    if (reference.find(L'%') != std::wstring::npos && !KvJDF_HasFileScheme(given)) {
        const std::filesystem::path path(given.getUTF8());
        std::error_code failed;
        if (path.is_absolute() && std::filesystem::is_regular_file(path, failed))
            return KvJDF_Path2URL(given);
    }
    return KvJDF_Path2URL(KvJDF_URL2Path(given));
}

JDF::WString KvJDF_RelativeURL2Path(const JDF::WString& url, const JDF::WString& folder) {
    const std::u16string& s = url.str();
    if (s.empty() || folder.empty() || s[0] == u'/' || s[0] == u'\\')
        return WString();
    // A scheme ("file:", "http:") or a drive letter ("C:") makes the text absolute.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u':')
            return WString();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
    }
    std::u16string path = folder.str();
    if (path.back() != u'/')
        path += u'/';
    // The query and fragment name no part of a file.
    std::u16string reference = s.substr(0, s.find_first_of(u"?#"));
    return WString(path + decodePercentEscapes(reference));
}

JDF::WString KvJDF_RebaseRelativeURL(const JDF::WString& url, const JDF::WString& from,
                                     const JDF::WString& to) {
    const WString file = KvJDF_RelativeURL2Path(url, from);
    if (file.empty() || to.empty())
        return WString();
    namespace fs = std::filesystem;
    const fs::path target = fs::path(file.getUTF8()).lexically_normal();
    const fs::path relative = target.lexically_relative(fs::path(to.getUTF8()).lexically_normal());
    std::string text = relative.empty() ? KvJDF_Path2URLBytes(target.generic_string())
                                        : KvJDF_Path2URLBytes(relative.generic_string());
    // A colon before the first slash would read as a scheme.
    if (!relative.empty() && text.find(':') < text.find('/'))
        text = "./" + text;
    // The query and fragment stay as they were.
    const std::u16string& s = url.str();
    const std::size_t tail = s.find_first_of(u"?#");
    return WString::fromUTF8(text) + (tail == std::u16string::npos ? WString() : WString(s.substr(tail)));
}
