// Byte string object: ANSI, UTF-8 or font-encoded text, always with its length.
#pragma once

#include "base/object.h"

#include <cstdint>
#include <string>
#include <string_view>

class ObjString : public Object {
public:
    ObjString() = default;
    explicit ObjString(const char* text) : bytes(text ? text : "") {}
    explicit ObjString(std::string_view text) : bytes(text) {}
    // Wide text as UTF-8 or in the ANSI code page; n <= 0 takes the text up to its NUL.
    ObjString(const wchar_t* wide, int32_t n, bool utf8);
    ObjString(const ObjString& o) : Object(), bytes(o.bytes) {}

    // Replaces the text by the ANSI form of wide text.
    void assign(const wchar_t* wide);
    void setBytes(const char* data, int32_t n);
    void appendText(const char* text) { bytes += text ? text : ""; }
    void appendString(const ObjString& o) { bytes += o.bytes; }

    // Substring search as for C strings: the text and `text` both end at their first NUL.
    bool contains(const char* text) const;
    // Raw bytes; an empty pattern is always found.
    bool contains(const char* data, int32_t n) const;
    bool equals(const ObjString& o) const { return &o == this || o.bytes == bytes; }
    // Every byte a decimal digit (true for the empty text).
    bool isNumber() const;
    // Reads up to n signed integers from `position` on; the rest of `out` gets `def`.
    int32_t scanInts(int32_t n, int* out, int def, int32_t position) const;
    // The decimal value of a number; else a hash (hash mode) or the byte sum.
    int numericValue(bool hashMode) const;

    bool toUtf8();
    bool toAnsi();
    // Decodes XML character references, then toAnsi().
    bool xmlToAnsi();
    // "file:///C:/a/b" -> "C:/a/b", "file:///home/a" -> "/home/a", "file://host/s/a" ->
    // "//host/s/a", "file://///host/s" -> "//host/s"; '|' becomes ':'.
    void fileUrlToPath();

    const char* data() const { return bytes.c_str(); }
    int32_t length() const { return int32_t(bytes.size()); }

    std::string bytes;
};
