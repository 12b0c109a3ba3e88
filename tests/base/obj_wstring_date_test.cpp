/*
 * Checks how ObjWString recognises, parses and formats PDF date strings, from a bare year up to
 * seconds with a UTC offset. Placeholders such as $[Date:@dd] pass through a small helper into
 * applyFormat. Week and weekday depend on the process's time zone, so the tests that format dates
 * set TZ for their own scope first. One test also gives its random dates to a Python script and
 * compares the results line by line. The last test is apart from dates: it decodes a counted run
 * of UTF-8 bytes.
 */
#include "base/obj_wstring.h"

#include "base/text_convert.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

namespace {

// Local time is UTC (or the given POSIX zone) for the scope.
class ZoneScope {
public:
    // TZ belongs to the whole process, so the old value is kept and put back; scopes may nest,
    // because the inner one restores what the outer one set.
    explicit ZoneScope(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        // Copied now, because setenv may invalidate the string that getenv returned.
        if (old)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_;
    std::string old_;
};

std::wstring fmt(const wchar_t* placeholder, const wchar_t* value) {
    std::wstring p(placeholder);
    // For $[Date:@dd] the index is 6, the colon; for $[Date] it is the closing bracket, also 6.
    int32_t idx = int32_t(p.find_first_of(L":]"));
    ObjRef<ObjWString> r = ObjWString::applyFormat(p, idx, value);
    // A null result becomes a marker text, so a refused format cannot be mistaken for empty text.
    return r ? r->text : L"<none>";
}

} // namespace

TEST(ObjWString, RecognisesPdfDates) {
    struct Case {
        const wchar_t* v;
        bool want;
    } cases[] = {
        {L"D:2024", true},
        {L"D:20241", false},
        {L"D:20240315143000", true},
        {L"D:2024031514300000", false},
        {L"D:20240315143000+01'00'", true},
        {L"D:20240315Z", true},
        {L"D:20240315+01", true},
        {L"D:20240315+31", false},
        {L"D:20240315+01'70'", false},
        {L"D:20240315#D#", true},
        {L"D:20240315#T#", true},
        {L"D:20240315x", false},
        {L"2024", false},
        {L"D:", false},
    };
    // Digits may stop after the year or run to the seconds, but five or sixteen digits are
    // refused. An offset hour of 31 or minute of 70 is out of range.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v);
        EXPECT_EQ(ObjWString::isPdfDate(c.v), c.want);
    }
}

TEST(ObjWString, FormatsDatesWithPatterns) {
    ZoneScope utc("UTC0");
    const wchar_t* v = L"D:20240315143000+01'00'";
    struct Case {
        const wchar_t* placeholder;
        const wchar_t* value;
        const wchar_t* want;
    } cases[] = {
        {L"$[Date:@dd.MM.yyyy HH:mm]", v, L"15.03.2024 14:30"},
        {L"$[Date:@ww]", v, L"11"},
        {L"$[Date:@a]", v, L"PM"},
        {L"$[Date:@hh 'at' h yy u]", v, L"02 at 2 24 5"},
        {L"$[Date:@'unclosed", v, L"unclosed"},
        {L"$[Date:@Qx-]", v, L"00-"},
        {L"$[Date:@dd]", L"not a date", L"<none>"},
        {L"$[Date:@yyyy-MM-dd]", L"D:2024", L"2024-01-01"},
        // a PDF date with another format: formatted first ("%x %X"), then cut
        {L"$[Date:8]", L"D:20240315143000Z", L"03/15/24"},
        {L"$[Date]", L"D:20240315143000Z#D#", L"03/15/24"},
        {L"$[Date]", L"D:20240315143000Z#T#", L"14:30:00"},
        {L"$[Date]", L"D:20240315143000Z", L"03/15/24 14:30:00"},
    };
    // 15 March 2024 is a Friday in ISO week 11, hence 5 for u and 11 for ww. Hours print as
    // written, 14:30, although the offset makes it 13:30 in UTC. The ending #D# keeps the date
    // part of the formatted text, #T# the time part.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placeholder << " " << c.value);
        EXPECT_EQ(fmt(c.placeholder, c.value), c.want);
    }
}

TEST(ObjWString, ParsesDatesAndOffsets) {
    PdfDate d = ObjWString::parseDate(L"D:199912312359-05'30'");
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.second, 0);
    EXPECT_EQ(d.offsetMinutes, -330);
    // The offset is subtracted to reach UTC, so minus 330 minutes moves the instant later, from
    // 946684740 to 946704540.
    EXPECT_EQ(ObjWString::toEpochSeconds(d), 946684740 + 330 * 60); // 23:59 UTC plus 5:30
    EXPECT_EQ(ObjWString::toEpochSeconds(ObjWString::parseDate(L"D:1970")), 0);
    EXPECT_TRUE(ObjWString::isLeapYear(2000));
    EXPECT_FALSE(ObjWString::isLeapYear(1900));
    EXPECT_TRUE(ObjWString::isLeapYear(2024));
}

// ISO weeks, weekdays and epoch seconds against Python's datetime, over seeded random
// instants in two zones.
TEST(ObjWString, WeeksAndWeekdaysAgreeWithPython) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    std::mt19937 rng(424242);
    std::ostringstream in;
    std::vector<std::wstring> values;
    for (int i = 0; i < 1500; ++i) {
        // Years run from 1971 to 2100, and days stop at 28 so that each month has them.
        int y = 1971 + int(rng() % 130), mo = 1 + int(rng() % 12), d = 1 + int(rng() % 28);
        if (i % 5 == 0) { // the turn of the year, where ISO weeks are tricky
            mo = (rng() & 1) ? 12 : 1;
            d = mo == 12 ? 25 + int(rng() % 7) : 1 + int(rng() % 7);
        }
        int h = int(rng() % 24), mi = int(rng() % 60), s = int(rng() % 60);
        int oh = int(rng() % 14), om = (rng() & 1) ? 30 : 0;
        char sign = (rng() & 1) ? '+' : '-';
        wchar_t buf[64];
        std::swprintf(buf, 64, L"D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", y, mo, d, h, mi, s, sign,
                      oh, om);
        values.push_back(buf);
        in << y << ' ' << mo << ' ' << d << ' ' << h << ' ' << mi << ' ' << s << ' '
           << (sign == '-' ? -1 : 1) * (oh * 60 + om) << '\n';
    }
    fptest::TempDir dir;
    fptest::writeFile(dir / "in.txt", in.str());
    fptest::writeFile(dir / "iso.py", R"PY(
import sys, datetime as dt
zone = sys.argv[2]
def local(u):
    if zone == 'UTC':
        return u
    # Central European time: UTC+1, summer time from the last Sunday of March 01:00 UTC to the
    # last Sunday of October 01:00 UTC.
    def last_sunday(y, m):
        d = dt.datetime(y, m + 1, 1) - dt.timedelta(days=1)
        return d - dt.timedelta(days=(d.weekday() + 1) % 7)
    y = u.year
    start = last_sunday(y, 3).replace(hour=1)
    end = last_sunday(y, 10).replace(hour=1)
    return u + dt.timedelta(hours=2 if start <= u < end else 1)
for line in open(sys.argv[1]):
    y, mo, d, h, mi, s, off = map(int, line.split())
    utc = dt.datetime(y, mo, d, h, mi, s) - dt.timedelta(minutes=off)
    epoch = int((utc - dt.datetime(1970, 1, 1)).total_seconds())
    iso = local(utc).isocalendar()
    print(epoch, '%02d' % iso[1], iso[2])
)PY");
    for (const char* zone : {"UTC", "CET"}) {
        SCOPED_TRACE(zone);
        // POSIX writes the offset with the sign reversed: CET-1 is one hour east of UTC. M3.5.0/2
        // is the last Sunday of March at 02:00 and M10.5.0/3 that of October at 03:00 summer time,
        // both 01:00 UTC as in the script.
        ZoneScope z(std::string(zone) == "UTC" ? "UTC0" : "CET-1CEST,M3.5.0/2,M10.5.0/3");
        auto r = fptest::runProgram(
            {fptest::python3(), (dir / "iso.py").string(), (dir / "in.txt").string(), zone});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::istringstream want(r.out);
        for (const std::wstring& v : values) {
            long long epoch;
            std::string week;
            int weekday;
            want >> epoch >> week >> weekday;
            SCOPED_TRACE(wideToUtf8(v));
            ASSERT_EQ(ObjWString::toEpochSeconds(ObjWString::parseDate(v)), epoch);
            // Week and weekday are those of the local day, not the written one: 31 December 2023
            // 23:30 at -01'00' is Monday 1 January 00:30 in UTC, so it gives "01 1".
            ObjRef<ObjWString> f = ObjWString::formatDateTime(v, L"ww u");
            ASSERT_EQ(wideToUtf8(f->text), week + " " + std::to_string(weekday));
        }
    }
}

TEST(ObjWString, NarrowTextOfAByteCount) {
    const struct {
        const char* bytes;
        int32_t n;
        const wchar_t* want;
    } cases[] = {
        {"Cyan", 4, L"Cyan"},
        {"Cyan", 2, L"Cy"},
        {"Gr\xC3\xBCn", 5, L"Gr\u00FCn"},
        {"Gr\xC3\xBCn", 3, L""},   // cut inside a character
        {"Gr\xFCn", 4, L""},       // Windows-1252, not UTF-8
        {"\xEF\xBF\xBD", 3, L"\uFFFD"}, // a real replacement character stays
        {nullptr, 3, L""},
        {"x", 0, L""},
    };
    // The count is in bytes, so the five bytes of the third case make four characters. Bytes that
    // are not whole, valid UTF-8 give empty text, not a partial result.
    for (const auto& c : cases)
        EXPECT_EQ(ObjWString(c.bytes, c.n).text, c.want) << (c.bytes ? c.bytes : "null") << c.n;
}
