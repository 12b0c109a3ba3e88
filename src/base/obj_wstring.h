// Wide text object with the text-variable formats of marks and barcodes.
#pragma once

#include "base/object.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Broken-down PDF date ("D:YYYYMMDDHHmmSS+HH'mm'").
struct PdfDate {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int offsetMinutes = 0; // east of UTC
};

class ObjWString : public Object {
public:
    ObjWString() = default;
    ObjWString(const wchar_t* units, int32_t n);
    ObjWString(wchar_t unit, int32_t n);
    // Empty text with room for `capacity` units.
    explicit ObjWString(int32_t capacity) { text.reserve(capacity > 0 ? size_t(capacity) : 0); }
    // ANSI code-page text (not the process locale); null is the empty text.
    explicit ObjWString(const char* ansi);
    // The first `bytes` bytes of a narrow (UTF-8) text; a text that is no UTF-8 gives the
    // empty text rather than replacement characters.
    ObjWString(const char* narrow, int32_t bytes);
    explicit ObjWString(std::wstring_view text) : text(text) {}
    ObjWString(const ObjWString& o) : Object(), text(o.text) {}

    void assign(const ObjWString& o) { text = o.text; }
    void setWide(const wchar_t* s) { text = s ? s : L""; }
    void setAnsi(const char* ansi);
    void setNumber(int value) { text = std::to_wstring(value); }
    void append(const ObjWString& o) { text += o.text; }
    void appendWide(const wchar_t* s) { text += s ? s : L""; }
    void appendAnsi(const char* ansi);

    // Index of the last unit that is one of set[0..count); -1 when none.
    int32_t findLastOf(const wchar_t* set, int32_t count) const;
    // First index of the unit; the length when absent.
    int32_t indexOf(wchar_t unit) const;
    // Drops the last k units; nothing when the text is shorter than k.
    void truncateEnd(int32_t k);

    const wchar_t* data() const { return text.c_str(); }
    int32_t length() const { return int32_t(text.size()); }

    // Applies the format part of a placeholder ("$[Name:fmt]") to a value. `index` is the
    // position in the placeholder just after the name. Null means: use the value unchanged.
    static ObjRef<ObjWString> applyFormat(std::wstring_view placeholder, int32_t index,
                                          std::wstring_view value);
    // Formats a PDF date with a pattern such as "dd.MM.yyyy HH:mm" (empty: the C locale's
    // "%x %X" forms). Week numbers and weekdays come from the local time of the instant.
    static ObjRef<ObjWString> formatDateTime(std::wstring_view value, std::wstring_view pattern);

    static bool isPdfDate(std::wstring_view value);
    static PdfDate parseDate(std::wstring_view value);
    static int64_t toEpochSeconds(const PdfDate& date);
    static bool isLeapYear(int year);
    // ISO 8601 week of a broken-down time.
    static int weekNumber(const std::tm& t);
    static std::wstring formatPattern(const PdfDate& date, const std::tm& local,
                                      std::wstring_view pattern);

    std::wstring text;
};
