#include "base/obj_string.h"

#include "base/text_convert.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <cwchar>

ObjString::ObjString(const wchar_t* wide, int32_t n, bool utf8) {
    if (!wide)
        return;
    size_t len = n > 0 ? size_t(n) : std::wcslen(wide);
    bytes = wideToMultiByte(std::wstring_view(wide, len),
                            utf8 ? ByteEncoding::Utf8 : ByteEncoding::Ansi);
}

void ObjString::assign(const wchar_t* wide) {
    bytes = wide ? wideToAnsi(wide) : std::string();
}

void ObjString::setBytes(const char* data, int32_t n) {
    if (!data || n <= 0)
        bytes.clear();
    else
        bytes.assign(data, size_t(n));
}

bool ObjString::contains(const char* text) const {
    if (!text)
        return true;
    // Both sides end at their first NUL, as for C strings.
    return std::strstr(bytes.c_str(), text) != nullptr;
}

bool ObjString::contains(const char* data, int32_t n) const {
    if (!data || n <= 0)
        return true;
    return bytes.find(data, 0, size_t(n)) != std::string::npos;
}

bool ObjString::isNumber() const {
    for (char c : bytes)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int32_t ObjString::scanInts(int32_t n, int* out, int def, int32_t position) const {
    int32_t read = 0;
    size_t p = position > 0 ? size_t(position) : 0;
    while (read < n && p < bytes.size()) {
        while (p < bytes.size() && !(std::isdigit(static_cast<unsigned char>(bytes[p])) ||
                                     bytes[p] == '-' || bytes[p] == '+'))
            ++p;
        if (p >= bytes.size())
            break;
        int sign = 1;
        if (bytes[p] == '-' || bytes[p] == '+') {
            sign = bytes[p] == '-' ? -1 : 1;
            ++p;
        }
        long long v = 0;
        bool any = false;
        while (p < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[p]))) {
            if (v < INT_MAX)
                v = v * 10 + (bytes[p] - '0');
            any = true;
            ++p;
        }
        if (!any)
            continue; // a lone sign separates like any other byte
        if (v > INT_MAX)
            v = INT_MAX;
        out[read++] = int(sign * v);
    }
    for (int32_t k = read; k < n; ++k)
        out[k] = def;
    return read;
}

int ObjString::numericValue(bool hashMode) const {
    if (isNumber()) {
        long long v = 0;
        for (char c : bytes) {
            v = v * 10 + (c - '0');
            if (v > INT_MAX)
                return INT_MAX;
        }
        return int(v);
    }
    unsigned h = 0;
    for (unsigned char c : bytes)
        h = hashMode ? (h * 3 + c) % 666000000u : h + c;
    return int(h);
}

bool ObjString::toUtf8() {
    if (isPlainAscii(std::string_view(bytes)))
        return true;
    std::string r = ansiToUtf8(bytes);
    if (r.empty())
        return false;
    bytes = std::move(r);
    return true;
}

bool ObjString::toAnsi() {
    if (isPlainAscii(std::string_view(bytes)))
        return true;
    std::string r = utf8ToAnsi(bytes);
    if (r.empty())
        return false;
    bytes = std::move(r);
    return true;
}

bool ObjString::xmlToAnsi() {
    bytes.resize(xmlUnescape(bytes.data(), bytes.size()));
    return toAnsi();
}

void ObjString::fileUrlToPath() {
    if (bytes.size() < 7)
        return;
    std::string rest = bytes.substr(7);
    auto isDrive = [](const std::string& s, size_t at) {
        return s.size() > at + 1 && std::isalpha(static_cast<unsigned char>(s[at])) &&
               (s[at + 1] == ':' || s[at + 1] == '|');
    };
    std::string path;
    if (rest.rfind("///", 0) == 0) {
        path = "//" + rest.substr(3); // file://///host/share: UNC form
    } else if (rest.rfind("/", 0) == 0) {
        // file:///C:/x keeps its drive letter as text; file:///home/x is a local POSIX path.
        path = isDrive(rest, 1) ? rest.substr(1) : rest;
    } else if (!rest.empty() && (rest[0] == '\\' || isDrive(rest, 0))) {
        path = rest;
    } else {
        path = "//" + rest; // host name follows
    }
    for (char& c : path) {
        if (c == '\\')
            c = '/';
        else if (c == '|')
            c = ':';
    }
    bytes = path;
}
