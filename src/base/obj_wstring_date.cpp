// PDF date values of text variables: recognising, parsing and formatting them.
#include "base/obj_wstring.h"

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <locale.h>

#include "base/civil_date.h"

namespace {

bool isDateDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The caller must have checked that both positions exist and hold digits.
int twoDigits(std::wstring_view s, size_t at) {
    return (s[at] - L'0') * 10 + (s[at + 1] - L'0');
}

// Drops the "#D#" or "#T#" display suffix.
std::wstring_view withoutSuffix(std::wstring_view v) {
    if (v.size() >= 3 && v[v.size() - 1] == L'#' && v[v.size() - 3] == L'#' &&
        (v[v.size() - 2] == L'D' || v[v.size() - 2] == L'T'))
        return v.substr(0, v.size() - 3);
    return v;
}

} // namespace

bool ObjWString::isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool ObjWString::isPdfDate(std::wstring_view value) {
    std::wstring_view v = withoutSuffix(value);
    if (v.size() < 2 || v[0] != L'D' || v[1] != L':')
        return false;
    size_t p = 2;
    while (p < v.size() && isDateDigit(v[p]))
        ++p;
    const size_t digits = p - 2;
    // A four-digit year followed by whole pairs, up to the seconds, makes 4 to 14 digits and an
    // even count. Only the shape is tested, so month 13 passes.
    if (digits < 4 || digits > 14 || digits % 2)
        return false;
    if (p < v.size() && (v[p] == L'Z' || v[p] == L'+' || v[p] == L'-'))
        ++p;
    // The zone hours may stand alone, but minutes need both quotes: "+01" and "+01'00'" are
    // accepted, while "+01'00" leaves characters over and fails the final test.
    if (p + 1 < v.size() && v[p] >= L'0' && v[p] <= L'2' && isDateDigit(v[p + 1])) {
        p += 2;
        if (p + 3 < v.size() && v[p] == L'\'' && v[p + 1] >= L'0' && v[p + 1] <= L'6' &&
            isDateDigit(v[p + 2]) && v[p + 3] == L'\'')
            p += 4;
    }
    return p == v.size();
}

// Does not report failure: what cannot be read keeps the defaults of PdfDate. The "D:" prefix is
// optional here.
PdfDate ObjWString::parseDate(std::wstring_view value) {
    PdfDate d;
    std::wstring_view v = withoutSuffix(value);
    size_t p = v.size() >= 2 && v[0] == L'D' && v[1] == L':' ? 2 : 0;
    auto digitsAt = [&](size_t at, size_t n) {
        if (at + n > v.size())
            return false;
        for (size_t k = 0; k < n; ++k)
            if (!isDateDigit(v[at + k]))
                return false;
        return true;
    };
    if (!digitsAt(p, 4))
        return d;
    d.year = twoDigits(v, p) * 100 + twoDigits(v, p + 2);
    p += 4;
    int* fields[] = {&d.month, &d.day, &d.hour, &d.minute, &d.second};
    for (int* f : fields) {
        // Stops at the first missing pair, since later fields have no position of their own.
        // "D:202403" gives 1 March at midnight.
        if (!digitsAt(p, 2))
            break;
        *f = twoDigits(v, p);
        p += 2;
    }
    // "Z" needs no branch because the offset is already 0. The sign is applied after hours and
    // minutes are added, so "-05'30'" gives -330.
    if (p + 3 <= v.size() && (v[p] == L'+' || v[p] == L'-') && digitsAt(p + 1, 2)) {
        const int sign = v[p] == L'-' ? -1 : 1;
        int minutes = twoDigits(v, p + 1) * 60;
        p += 3;
        if (p + 4 <= v.size() && v[p] == L'\'' && digitsAt(p + 1, 2) && v[p + 3] == L'\'')
            minutes += twoDigits(v, p + 1);
        d.offsetMinutes = sign * minutes;
    }
    return d;
}

int64_t ObjWString::toEpochSeconds(const PdfDate& date) {
    // Months outside 1-12 or days outside the month are carried as the arithmetic gives them.
    int month = date.month < 1 ? 1 : date.month > 12 ? 12 : date.month;
    // The month is clamped, so 13 counts as December, but the day is not: 31 April runs on to 1
    // May.
    int64_t days = daysFromCivil(date.year, month, 1) + (date.day - 1);
    // The fields are local to the stated zone, so an offset east of UTC is subtracted: 14:30 at
    // +01'00' is 13:30 UTC.
    return (days * 24 * 60 + int64_t(date.hour) * 60 + date.minute - date.offsetMinutes) * 60 +
           date.second;
}

int ObjWString::weekNumber(const std::tm& t) {
    const int y = t.tm_yday;
    const int w = (t.tm_wday + 6) % 7;
    const int year = t.tm_year + 1900;
    // With w counted from Monday as 0, b is the day of the year of this week's Monday, plus 7. The
    // shift keeps b positive when that Monday lies in the previous year.
    int b = y - w + 7;
    // From here the week's Thursday falls in the next year, so the week is counted there. Tuesday
    // 31 December 2024 has y = 365 and w = 1, so b goes from 371 to 5, which is week 1.
    if (b > (isLeapYear(year) ? 369 : 368))
        b -= isLeapYear(year) ? 366 : 365;
    // Here the Thursday belongs to the previous year, whose length is added. Friday 1 January 2021
    // has b = 3, which becomes 369: 52 full weeks and a remainder of 5, so week 53.
    if (b <= 3)
        b += isLeapYear(year - 1) ? 366 : 365;
    return b / 7 + (b % 7 > 3 ? 1 : 0);
}

std::wstring ObjWString::formatPattern(const PdfDate& date, const std::tm& local,
                                       std::wstring_view pat) {
    std::wstring out;
    for (size_t k = 0; k < pat.size();) {
        const wchar_t c = pat[k];
        if (c == L'\'') {
            size_t e = pat.find(L'\'', k + 1);
            // An unclosed quote takes the rest of the pattern as literal text.
            if (e == std::wstring_view::npos)
                e = pat.size();
            out.append(pat.substr(k + 1, e - (k + 1)));
            k = e + 1;
            continue;
        }
        const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        if (!letter) {
            out += c;
            ++k;
            continue;
        }
        // The length of the run is the minimum width, padded with zeros: for March, "M" gives 3
        // and "MM" gives 03.
        size_t run = 1;
        while (k + run < pat.size() && pat[k + run] == c)
            ++run;
        k += run;
        if (c == L'a') {
            out += date.hour < 12 ? L"AM" : L"PM";
            continue;
        }
        int v = 0;
        switch (c) {
        case L'D':
        case L'd':
            v = date.day;
            break;
        case L'M':
            v = date.month;
            break;
        case L'Y':
        case L'y':
            // Three or more letters give the full year; one or two give its last two digits.
            v = run > 2 ? date.year : date.year % 100;
            break;
        case L'H':
            v = date.hour;
            break;
        case L'h':
            v = date.hour % 12 == 0 ? 12 : date.hour % 12;
            break;
        case L'm':
            v = date.minute;
            break;
        case L'S':
        case L's':
            v = date.second;
            break;
        case L'W':
        case L'w':
            // Week and weekday come from the converted local time, while the other fields print as
            // written in the value. Near midnight the two can refer to different days.
            v = weekNumber(local);
            break;
        case L'U':
        case L'u':
            // Monday is 1 and Sunday, which tm_wday counts as 0, becomes 7.
            v = (local.tm_wday + 6) % 7 + 1;
            break;
        default:
            // An unknown letter prints zeros as wide as its run, so literal words in a pattern
            // need quotes.
            v = 0;
            break;
        }
        wchar_t num[40];
        // The cap of 30 keeps the number and its terminator within the 40 units of num.
        std::swprintf(num, 40, L"%0*d", int(run > 30 ? 30 : run), v);
        out += num;
    }
    return out;
}

ObjRef<ObjWString> ObjWString::formatDateTime(std::wstring_view value, std::wstring_view pattern) {
    bool date = true, time = true;
    // The suffix is read from the raw value because parseDate strips it. It affects only the
    // default form; a given pattern decides for itself what to show.
    if (value.size() >= 2 && value.back() == L'#') {
        if (value[value.size() - 2] == L'D')
            time = false;
        else if (value[value.size() - 2] == L'T')
            date = false;
    }
    const PdfDate d = parseDate(value);
    const time_t t = time_t(toEpochSeconds(d));
    std::tm local{};
    localtime_r(&t, &local);
    if (pattern.empty()) {
        // Created on the first use and kept for later calls, so the output does not follow the
        // process locale.
        static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        char buf[64];
        size_t n = strftime_l(buf, sizeof buf,
                              date && time ? "%x %X"
                              : date       ? "%x"
                                           : "%X",
                              &local, c);
        // The C locale's output is plain ASCII, so widening it byte by byte is enough.
        return ObjRef<ObjWString>::adopt(new ObjWString(std::wstring(buf, buf + n)));
    }
    return ObjRef<ObjWString>::adopt(new ObjWString(formatPattern(d, local, pattern)));
}
