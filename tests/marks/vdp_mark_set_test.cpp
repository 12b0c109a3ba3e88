// Variable-data marks and their set: values per record, settings text, storage in the page and
// in settings files, list rules and the data sources. Local time is pinned to UTC.
#include "marks/vdp_mark_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fixed_point.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/vdp_csv_reader.h"
#include "marks/vdp_mark.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

// The constructor switches the time zone of the whole process, so it has to run before the first
// conversion to local time. tzset makes the C library take up the changed TZ variable.
struct UtcZone {
    UtcZone() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Seconds since 1970 for a calendar date given with its full year and a month from 1 to 12;
// std::tm wants years since 1900 and months from 0. The static zone is built on the first call, so
// a test that takes its times from here has UTC as local time before it formats them. The hour
// defaults to noon, well away from a change of day.
int64_t utc(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    static UtcZone zone;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<int64_t>(timegm(&t));
}

// A mark without a value returns null, which std::string must not be built from; "(none)" stands
// for it and shows up readably in a failed comparison.
std::string value(const VDPMark& m) {
    return m.value() ? m.value() : "(none)";
}

// Binary mode keeps line breaks and byte-order marks exactly as given. The stream is a temporary
// that closes at the end of its statement, so the file is complete before its path is returned.
FilePath writeFile(const fptest::TempDir& dir, const char* name, const std::string& bytes) {
    const auto file = dir / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return FilePath(file.c_str());
}

// The names in list order with one space between them, so a single string comparison checks count,
// order and names together. A mark without a name shows as "-".
std::string names(const VDPMarkSet& set) {
    std::string out;
    for (int32_t i = 0; i < set.count(); ++i)
        out += std::string(i ? " " : "") + (set.at(i)->name() ? set.at(i)->name() : "-");
    return out;
}

} // namespace

// A counter's value is start + record * increment: record 41 from 1 in steps of 1 gives 42, padded
// with zeros to "00042" at five digits. A number longer than its digits keeps the last ones
// (123456 at three digits is "456"), and 0 digits neither pads nor cuts. Delimiters 1, 2 and 3
// group thousands with a point, a comma and a hyphen.
TEST(VDPMark, CounterAndRandomValues) {
    struct Case {
        int digits;
        int64_t start;
        int increment;
        int delimiter;
        int record;
        const char* want;
    } cases[] = {
        {5, 1, 1, 0, 41, "00042"},
        {2, 1, 1, 0, 41, "42"},
        {3, 123456, 1, 0, 0, "456"},
        {0, 1000, 1, 2, 0, "1,000"},
        {0, 1000, 1, 3, 0, "1-000"},
        {0, 1234567, 1, 1, 0, "1.234.567"},
        {0, 1, 100000, 0, 100000, "10000000001"}, // the product does not wrap at 32 bits
        {0, 5, -1, 0, 7, "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        VDPMarkCounter m("N", c.digits, c.start, c.increment, 0);
        m.setDelimiter(c.delimiter);
        m.setRecord(c.record, nullptr);
        EXPECT_EQ(value(m), c.want);
    }
    VDPMarkCounter d("N", 0, 1, 1, 0);
    d.setDelimiter(1);
    // Taking the delimiter uses it up: the first call reports it, the second finds none. Code that
    // needs the answer twice has to keep it.
    EXPECT_TRUE(d.takeDelimiter());
    EXPECT_FALSE(d.takeDelimiter());
    // Digits from a stored set are bounded.
    VDPMarkCounter big("N", 500, 1, 1, 0);
    EXPECT_EQ(big.digits(), 20);

    // A fixed seed gives the same fifty values in each run, so a failure here can be repeated.
    vdpSeedRandom(7);
    VDPMarkRandom r("R", 8);
    for (int i = 0; i < 50; ++i) {
        r.setRecord(i, nullptr);
        const std::string v = value(r);
        ASSERT_EQ(v.size(), 8u);
        // The mark is eight digits wide, but the number drawn fills at most five of them; the
        // first three are padding zeros.
        EXPECT_EQ(v.substr(0, 3), "000") << v;
    }
}

// The generator of random marks and mark ids is seeded from the system once per process: two
// runs of this test program draw different numbers (this case run again as its own child).
TEST(VDPMark, RandomValuesDifferFromRunToRun) {
    // This branch is the child's part. It must return before the code below, because the child
    // runs the same test and would otherwise start children of its own without end.
    if (std::getenv("FP_PRINT_RANDOM")) {
        VDPMarkRandom r("R", 5);
        for (int i = 0; i < 8; ++i) {
            r.setRecord(i, nullptr);
            std::printf("random %s %d\n", r.value(), vdpRandom());
        }
        return;
    }
    // The link is resolved here, in the test program itself. Passed on unresolved, it would name
    // the shell that opens it.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto draw = [&] {
        const auto run = fptest::runProgram(
            {"sh", "-c", "FP_PRINT_RANDOM=1 \"$0\" --gtest_filter=VDPMark.RandomValuesDiffer*",
             self});
        // Only the lines marked "random " are collected, without those seven characters. The test
        // framework prints to the same output, and its timings could make two runs differ even
        // when the numbers are equal.
        std::string numbers;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("random ", 0) == 0)
                numbers += line.substr(7) + "\n";
        return numbers;
    };
    const std::string first = draw(), second = draw();
    // Eight lines show that the child really took the printing branch, one line for each record,
    // so the comparison below is about numbers drawn.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 8) << first;
    EXPECT_NE(first, second);
}

// The offset of a date counts days: 1 March 2024 with -1 is 29 February, as 2024 is a leap year.
// Formats 0 to 7 in the table have fixed layouts, while 8 takes the pattern given with it and
// falls back to a default pattern when that is null.
TEST(VDPMark, DateAndTimeValues) {
    // Month names are handed to evaluate by the caller. Formats 3, 6 and 7 below print them; the
    // numeric layouts do not.
    const char* const months[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
    struct DateCase {
        int64_t time;
        int format;
        int offset;
        const wchar_t* pattern;
        const char* want;
    } dates[] = {
        {utc(2024, 3, 1), 1, -1, nullptr, "29.02.2024"},
        {utc(2024, 3, 1), 4, -1, nullptr, "02-29-24"},
        {utc(2024, 3, 5), 7, 0, nullptr, "March 05, 2024"},
        {utc(2024, 3, 5), 6, 0, nullptr, "March 05, 24"},
        {utc(2024, 3, 5), 0, 0, nullptr, "05.03.24"},
        {utc(2024, 3, 5), 3, 0, nullptr, "05. March 2024"},
        {utc(2024, 3, 5, 14, 7, 9), 8, 0, L"yyyy-MM-dd HH:mm", "2024-03-05 14:07"},
        {utc(2024, 3, 5, 14, 7, 9), 8, 0, nullptr, "05.03.2024 - 14:07:09"},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.want);
        VDPMarkDate m("D", c.format, c.offset, c.pattern);
        m.evaluate(nullptr, c.time, months);
        EXPECT_EQ(value(m), c.want);
    }
    // Formats 1 and 3 use the twelve-hour clock, where hour 0 is written 12am, hour 12 stays 12pm
    // and hour 13 becomes 01pm. Formats 0 and 2 keep 24 hours. Formats 2 and 3 add the seconds.
    struct TimeCase {
        int h, m, s, format;
        const char* want;
    } times[] = {{0, 5, 0, 1, "12:05am"},      {12, 30, 0, 1, "12:30pm"},
                 {13, 30, 0, 1, "01:30pm"},    {13, 30, 15, 2, "13:30:15"},
                 {13, 30, 15, 0, "13:30"},     {0, 5, 7, 3, "12:05:07am"},
                 {13, 30, 15, 3, "01:30:15pm"}};
    for (const TimeCase& c : times) {
        SCOPED_TRACE(c.want);
        VDPMarkTime m("T", c.format, 0);
        // No month names are needed for a time of day, so null is passed for them.
        m.evaluate(nullptr, utc(2024, 3, 5, c.h, c.m, c.s), nullptr);
        EXPECT_EQ(value(m), c.want);
    }
    // A stored date of format 8 without pattern takes the default pattern.
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The digit at the end of the key is the mark's number in the settings and must match the
    // number given to readSettings below. The stored 8 replaces the format 1 from the constructor.
    cfg->SetLong("VDPFormat3", 8);
    VDPMarkDate d(nullptr, 1, 0, nullptr);
    d.readSettings(*cfg, 3);
    EXPECT_EQ(std::wstring(d.getPatternW()), L"dd.MM.yyyy - HH:mm:ss");
}

TEST(VDPMark, NamesClonesAndXml) {
    VDPMark job("Job");
    job.setValue("4711");
    std::unique_ptr<VDPMark> copy(job.clone());
    EXPECT_EQ(copy->value(), nullptr); // the clone of a job-data mark has no value
    // The length limits how much of the argument is compared: three characters of "Jobber" are
    // "Job" and match, four are "Jobb" and do not. Length 0 compares the argument up to its
    // terminator.
    EXPECT_TRUE(job.nameEquals("Jobber", 3));
    EXPECT_FALSE(job.nameEquals("Jobber", 4));
    EXPECT_TRUE(job.nameEquals("Job", 0));
    // A null name counts as an empty one, so it equals both null and "". A mark that has a name
    // never equals null.
    VDPMark none(nullptr);
    EXPECT_TRUE(none.nameEquals(nullptr, 0));
    EXPECT_TRUE(none.nameEquals("", 0));
    EXPECT_FALSE(job.nameEquals(nullptr, 0));
    EXPECT_EQ(std::wstring(job.placeholderW()), L"$[Job]");

    // No record has been selected, so the field has no content yet. Whether that is valid depends
    // solely on the empty-value setting, which can be changed afterwards.
    VDPMarkField f("City", 0, VDPMarkField::EmptyValue::Refused);
    EXPECT_FALSE(f.hasValidValue());
    f.setEmptyAllowed(true);
    EXPECT_TRUE(f.hasValidValue());

    VDPMarkSet set(10);
    // The language belongs to the set, not to the mark: writeXml takes the set as an argument, and
    // language 1 appears as "de" in the date elements below.
    set.setLanguage(1);
    // The five characters with a meaning in XML are written as entities, in names and in date
    // patterns alike. Numbered formats are written out as their pattern, such as "MMMM dd, yyyy"
    // for 7, and the n-up order as a word: 1 is "Column", 2 is "Group".
    struct Case {
        std::unique_ptr<VDPMark> mark;
        const char* want;
    } cases[] = {
        {std::make_unique<VDPMark>("a\"<b>&'c"),
         "<JobData Name=\"a&quot;&lt;b&gt;&amp;&apos;c\"/>"},
        {std::make_unique<VDPMarkDate>("D", 7, 2, nullptr),
         "<Date Format=\"MMMM dd, yyyy\" Offset=\"2\" Language=\"de\"/>"},
        {std::make_unique<VDPMarkDate>("D", 8, 0, L"dd\"<x>"),
         "<Date Format=\"dd&quot;&lt;x&gt;\" Offset=\"0\" Language=\"de\"/>"},
        {std::make_unique<VDPMarkTime>("T", 3, 60), "<Time Format=\"hh:mm:ssa\" Offset=\"60\"/>"},
        {std::make_unique<VDPMarkRandom>("R", 4), "<Random Digits=\"4\"/>"},
        {std::make_unique<VDPMarkCounter>("C", 5, 10, 2, 1),
         "<Counter Start=\"10\" Incr=\"2\" Digits=\"5\" nUpMode=\"Column\"/>"},
        {std::make_unique<VDPMarkField>("Na<me", 2, VDPMarkField::EmptyValue::Allowed),
         "<Field ColumnName=\"Na&lt;me\" EmptyContentAllowed=\"true\" nUpMode=\"Group\"/>"},
    };
    for (const Case& c : cases) {
        std::string xml;
        c.mark->writeXml(xml, set);
        EXPECT_EQ(xml, c.want);
    }
}

TEST(VDPMarkSet, ListRules) {
    VDPMarkSet set(10);
    set.append(new VDPMarkField("B", 0, VDPMarkField::EmptyValue::Refused));
    set.append(new VDPMarkDate("Z", 1, 0, nullptr));
    set.append(new VDPMarkCounter("Y", 0, 1, 1, 0));
    set.append(new VDPMarkField("A", 0, VDPMarkField::EmptyValue::Refused));
    set.append(new VDPMark("K"));
    // Sorting goes by the kind of mark: counter, date, field, then job data. Names play no part,
    // and marks of one kind keep their order, so B stays before A.
    set.sortMarks();
    EXPECT_EQ(names(set), "Y Z B A K");

    VDPMarkSet defaults(10);
    defaults.append(new VDPMarkDate("Date", 1, 0, nullptr));
    // The set already holds Date, so just the two missing default marks are added behind it.
    defaults.addDefaultMarks();
    EXPECT_EQ(names(defaults), "Date Time Counter");

    VDPMarkSet grow(10);
    for (int i = 0; i < 11; ++i)
        grow.append(new VDPMark(("m" + std::to_string(i)).c_str()));
    // The set starts with room for ten marks; the eleventh append makes it grow and must keep the
    // earlier ones.
    EXPECT_EQ(grow.capacity(), 20);
    grow.removeAt(42); // ignored
    grow.removeAt(0);
    EXPECT_EQ(grow.count(), 10);
    EXPECT_EQ(std::string(grow.at(0)->name()), "m1");
    // With Reused, a name already in the set adds nothing and the index of the present mark is
    // returned. After the removal of m0 the list starts at m1, so m3 is at index 2.
    EXPECT_EQ(grow.addMark(VDPMark("m3"), VDPMarkSet::SameName::Reused), 2);
    EXPECT_EQ(grow.count(), 10);

    // The first matrix is a quarter turn with a shift and passes. The second keeps its axes
    // parallel too but doubles the width, and is refused: the check covers scaling as well as
    // direction.
    const double turn[6] = {0, 1, -1, 0, 5, 5}, scaled[6] = {2, 0, 0, 1, 0, 0};
    EXPECT_TRUE(isAxisAlignedMatrix(turn));
    EXPECT_FALSE(isAxisAlignedMatrix(scaled));
}

TEST(VDPMarkSet, SettingsRoundTripAndEdgeCases) {
    fptest::TempDir dir;
    VDPMarkSet set(20);
    set.setLanguage(3);
    set.setCutAndStack(true);
    set.append(new VDPMarkCounter("Counter", 6, 1000, 5, 1));
    // The pointer is kept to set the delimiter before the mark goes to the set, which owns it from
    // the append on.
    auto* r = new VDPMarkRandom("Rnd", 4);
    r->setDelimiter(2);
    set.append(r);
    set.append(new VDPMarkDate("Date", 8, -2, L"yyyy/MM/dd"));
    set.append(new VDPMarkTime("Time", 1, 3600));
    set.append(new VDPMark("Job"));
    // A field mark of the data source's column: a settings file rebuilds it from there.
    set.append(new VDPMarkField("City", 1, VDPMarkField::EmptyValue::Allowed));
    std::ofstream(dir / "cities.csv") << "City\nBern\n";
    ASSERT_TRUE(set.setSource(FilePath((dir / "cities.csv").c_str()), 0, 0, nullptr));
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    ASSERT_TRUE(set.writeSettings(*cfg));

    VDPMarkSet back(20);
    ASSERT_TRUE(back.readSettings(*cfg));
    ASSERT_EQ(back.count(), set.count());
    // Marks are compared index by index, so the order has to survive as well as the contents.
    for (int32_t i = 0; i < set.count(); ++i)
        EXPECT_TRUE(back.at(i)->isEqual(*set.at(i))) << i;
    EXPECT_EQ(back.getLanguage(), 3);
    EXPECT_TRUE(back.getCutAndStack());

    // Through a settings file.
    const FilePath file = FilePath((dir / "marks.txt").c_str());
    ASSERT_TRUE(set.saveSettingsFile(file));
    VDPMarkSet fromFile(20);
    ASSERT_TRUE(fromFile.loadSettingsFile(file));
    ASSERT_EQ(fromFile.count(), set.count());
    for (int32_t i = 0; i < set.count(); ++i)
        EXPECT_TRUE(fromFile.at(i)->isEqual(*set.at(i))) << i;

    // Version 2 and a missing count are not read.
    struct Case {
        const char* what;
        const char* key;
        int value;
        bool remove;
    } refused[] = {{"version 2", "VDP_VERS", 2, false}, {"no count", "VDP_NUM", 0, true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Each case starts from complete settings and spoils one key, so the refusal can come from
        // nothing else.
        ObjRef<ConfigFile> bad = ObjRef<ConfigFile>::adopt(new ConfigFile());
        set.writeSettings(*bad);
        if (c.remove)
            bad->Remove(c.key);
        else
            bad->SetLong(c.key, c.value);
        VDPMarkSet none(20);
        EXPECT_FALSE(none.readSettings(*bad));
        // A refused read leaves the set empty, with no marks taken over in part.
        EXPECT_EQ(none.count(), 0);
    }
    // Reading into a set holding "Counter" keeps it; an empty set keeps duplicates.
    ObjRef<ConfigFile> dup = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // Keys of single marks are numbered from 1, while indexes in the set start at 0. Type 1 is a
    // counter.
    dup->SetLong("VDP_VERS", 1);
    dup->SetLong("VDP_NUM", 3);
    dup->SetLong("VDP_TYPE1", 1);
    dup->SetString("VDPName1", "Counter");
    dup->SetLong("VDPStart1", 77);
    dup->SetLong("VDP_TYPE2", 1);
    dup->SetString("VDPName2", "Counter");
    dup->SetLong("VDP_TYPE3", 9); // no such type: skipped
    VDPMarkSet holding(20);
    holding.append(new VDPMarkCounter("Counter", 0, 5, 1, 0));
    ASSERT_TRUE(holding.readSettings(*dup));
    EXPECT_EQ(holding.count(), 1);
    // The start is still 5 and not the stored 77: the present mark wins over the stored one of the
    // same name.
    EXPECT_EQ(static_cast<VDPMarkCounter*>(holding.at(0))->start(), 5);
    VDPMarkSet empty(20);
    ASSERT_TRUE(empty.readSettings(*dup));
    EXPECT_EQ(empty.count(), 2);
    // A huge stored count reads only the keys present.
    dup->SetLong("VDP_NUM", 2000000000);
    VDPMarkSet huge(20);
    ASSERT_TRUE(huge.readSettings(*dup));
    EXPECT_EQ(huge.count(), 2);
    // Stored digits are bounded to 0..20 before use.
    struct Digits {
        int stored, used;
    } digits[] = {{500, 20}, {-7, 0}, {2147483647, 20}, {12, 12}};
    for (const Digits& d : digits) {
        SCOPED_TRACE(d.stored);
        // One key is overwritten in settings shared by all cases. Negative digits become 0 and
        // anything above 20 becomes 20, while 12 passes unchanged.
        dup->SetLong("VDPDigits1", d.stored);
        VDPMarkSet bounded(20);
        ASSERT_TRUE(bounded.readSettings(*dup));
        EXPECT_EQ(static_cast<VDPMarkCounter*>(bounded.at(0))->digits(), d.used);
    }
    // Encodings 0 and 1 are not written.
    EXPECT_EQ(cfg->Find("VDP_CSVENC"), cfg->Count());
}

TEST(VDPMarkSet, StoredInThePage) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    VDPMarkSet set(20);
    set.addDefaultMarks();
    // A quote, an equals sign and a line break in the name must not disturb the stored text when
    // it is read back.
    set.append(new VDPMark("Ex\"tra=\n"));
    auto* r = new VDPMarkRandom("Rnd", 7);
    r->setDelimiter(3);
    set.append(r);
    set.append(new VDPMarkDate("Due", 8, 30, L"dd/MM/yyyy"));
    set.append(new VDPMarkTime("At", 3, -60));
    // The start needs more than 32 bits and the increment is negative; both must come back
    // unchanged.
    set.append(new VDPMarkCounter("No", 9, 5000000000, -3, 0));
    set.append(new VDPMarkField(
        "City", 0, VDPMarkField::EmptyValue::Allowed)); // one n-up order for the whole set
    ASSERT_TRUE(set.save(tool, 0));
    const auto pdf = dir / "stored.pdf";
    doc.save(pdf);
    EXPECT_EQ(qpdfCheck(pdf), "");
    // The set is read from the saved file through a second document, so nothing kept in memory by
    // the first can make the comparison pass.
    TestDoc reopened(pdf);
    PDFTool tool2(reopened.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    VDPMarkSet back(20);
    ASSERT_TRUE(back.read(tool2, 0));
    EXPECT_EQ(names(back), names(set));
    for (int32_t i = 0; i < set.count(); ++i)
        EXPECT_TRUE(back.at(i)->isEqual(*set.at(i))) << i;
    // The marks are stored as a stream under VDPMarks in the page's KRVS_Tools dictionary.
    CosObj stream = pdfDictGet(pdfDictGet(reopened.page(0), "KRVS_Tools"), "VDPMarks");
    EXPECT_EQ(CosObjGetType(stream), CosStream);
    ASSERT_TRUE(back.remove(tool2, 0));
    VDPMarkSet gone(20);
    EXPECT_FALSE(gone.read(tool2, 0));
    // A page without a stored set makes read return false without a message; it is no error. The
    // missing page below differs in that it also leaves a message.
    EXPECT_EQ(info.count(), 0);
    // A host error on the way (no such page) is reported as 204 with the operation's name.
    EXPECT_FALSE(gone.read(tool2, 7));
    ASSERT_EQ(info.count(), 1);
    int severity = 0;
    uint16_t code = 0;
    const char* text = info.getMessage(0, &severity, &code);
    EXPECT_EQ(code, 204);
    EXPECT_EQ(severity, 2);
    EXPECT_STREQ(text, "VDPMarkSet::read");
}

TEST(VDPMarkSet, DataSourcesAndFieldMarks) {
    fptest::TempDir dir;
    // The first file separates with semicolons, the second with commas, so each source has a
    // separator of its own. The quoted name holds a separator and doubled quotes, and the second
    // record leaves the name empty.
    const FilePath one = writeFile(dir, "one.csv",
                                   "City;Name;Logo\nBern;\"A \"\"B\"\";C\";logo.pdf\n"
                                   "Wien;;file:///nowhere/x.pdf\n");
    const FilePath two = writeFile(dir, "two.csv", "Zip,City\n3000,x\n");
    VDPMarkSet set(20);
    set.append(new VDPMarkCounter("City", 0, 1, 1, 0));
    set.append(new VDPMarkCounter("City_1", 0, 1, 1, 0));
    ASSERT_TRUE(set.setSource(one, 0, 0, nullptr));
    // The column keeps its name and the counter gives way. City_1 is taken already, so the counter
    // City becomes City_2. New field marks are added at the end in column order.
    EXPECT_EQ(names(set), "City_2 City_1 City Name Logo");
    ASSERT_FALSE(set.setSource(FilePath((dir / "missing.csv").c_str()), 0, 1, nullptr));
    ASSERT_TRUE(set.setSource(two, 0, 1, nullptr));
    EXPECT_TRUE(set.isSourceUsed(1));
    // A column of the second source may share its name with one of the first: both City fields
    // stay, told apart by their source.
    EXPECT_EQ(names(set), "City_2 City_1 City Name Logo Zip City");
    EXPECT_EQ(set.recordCount(), 1); // the smaller source
    int32_t column = 0, source = 0;
    ASSERT_NE(set.findColumn("City", 0, &column, &source), nullptr);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(source, 0);
    EXPECT_EQ(set.findColumn("Nope", 0, &column, &source), nullptr);
    // After a failed search the source index is 2, one past the last source. It must not be used
    // before the returned pointer has been checked for null.
    EXPECT_EQ(source, 2);

    // Values per record: record 7 of a source of 2 records is record 1; doubled quotes are one.
    set.setSourceUsed(false, 1);
    EXPECT_EQ(set.recordCount(), 2);
    ASSERT_TRUE(set.selectRecord(0));
    EXPECT_EQ(value(*set.findMark("Name", 0)), "A \"B\";C");
    ASSERT_TRUE(set.selectRecord(7));
    EXPECT_EQ(value(*set.findMark("City", 0)), "Wien");
    // Record 1 has no name, and fields created from a source refuse empty content.
    EXPECT_FALSE(set.findMark("Name", 0)->hasValidValue());

    // Image paths: relative to the image folder; a URL without local file stays as written.
    std::filesystem::create_directories(dir / "img");
    writeFile(dir, "img/logo.pdf", "%PDF-1.4\n");
    ASSERT_TRUE(set.setImageFolder(FilePath((dir / "img").c_str())));
    // A folder that does not exist is refused and the earlier one stays in force, as the path
    // resolved next shows.
    EXPECT_FALSE(set.setImageFolder(FilePath((dir / "nofolder").c_str())));
    EXPECT_EQ(set.resolveImagePath(0, 2, 0).narrow(), (dir / "img" / "logo.pdf").string());
    EXPECT_EQ(set.resolveImagePath(1, 2, 0).narrow(), "/nowhere/x.pdf");
    set.setDefaultImage(FilePath("/default.pdf"));
    EXPECT_EQ(set.resolveImagePath(5, 2, 0).narrow(), "/default.pdf");
    // A copy has no default image but its own readers.
    std::unique_ptr<VDPMarkSet> copy(set.clone());
    EXPECT_TRUE(copy->getDefaultImage().empty());
    EXPECT_EQ(copy->recordCount(), 2);

    // The stored source is found again; a source holding only a BOM is no source.
    ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    set.writeSettings(*cfg);
    VDPMarkSet back(20);
    ASSERT_TRUE(back.readSettings(*cfg));
    back.rebuildFieldMarks(nullptr);
    EXPECT_EQ(back.recordCount(), 2);
    const FilePath bom = writeFile(dir, "bom.csv", "\xEF\xBB\xBF");
    VDPMarkSet none(20);
    // Setting the source succeeds although the file has no columns, so a true result does not
    // promise a reader; getReader has to be checked for null.
    ASSERT_TRUE(none.setSource(bom, 0, 0, nullptr));
    EXPECT_EQ(none.getReader(0), nullptr);
    EXPECT_EQ(none.count(), 0);
}

// The stored keys of image folder and sources: a UNC folder that does not exist leaves the
// folder as it was even when the local key names one that does; a source whose local path is
// gone is read from its UNC key; pruning on a document without XObjects empties the set.
TEST(VDPMarkSet, StoredFoldersSourcesAndPruning) {
    fptest::TempDir dir;
    const fs::path csv = dir / "data.csv";
    std::ofstream(csv) << "City\nBern\n";
    fs::create_directories(dir / "images");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> keys;
        std::string folder; // the image folder afterwards (empty: none)
        std::string source; // the first source's path afterwards
    } cases[] = {
        {"local folder", {{"VDP_IPATH", (dir / "images").string()}}, (dir / "images").string(), ""},
        {"UNC folder missing, local one there",
         {{"VDP_IPUNC", (dir / "gone").string()}, {"VDP_IPATH", (dir / "images").string()}},
         "",
         ""},
        {"local source gone, UNC there",
         {{"VDP_SOURCE", (dir / "moved.csv").string()}, {"VDP_SRCUNC", csv.string()}},
         "",
         csv.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
        cfg->SetLong("VDP_VERS", 1);
        // The count is stored even though it is 0, because settings without it are refused as a
        // whole.
        cfg->SetLong("VDP_NUM", 0);
        for (const auto& [key, value] : c.keys)
            cfg->SetString(key, value.c_str());
        VDPMarkSet set(20);
        ASSERT_TRUE(set.readSettings(*cfg));
        std::string folder = set.getImageFolder().getUtf8();
        // The folder may come back with a slash at its end, which the expected paths do not have.
        if (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(set.getSourcePath(0).getUtf8(), c.source);
    }
    bindHost();
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    VDPMarkSet set(20);
    set.addDefaultMarks();
    set.pruneUnreferenced(tool);
    EXPECT_EQ(set.count(), 0);
}

// Whether the page already stores what the editor would write, as the editor reads a stored
// set back: marks no barcode of the document refers to and their order do not count, nor the
// writing window's language and device; a setting of a mark a barcode uses does, and so does a
// setting of the set.
TEST(VDPMarkSet, StoredAlikeAsTheEditorReadsIt) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(32));
    // The content uses the placeholder form of a mark, $[Name], which makes the barcode refer to
    // the mark Name.
    ASSERT_TRUE(qr->SetContent("$[Name]"));
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(qr.get()));
    ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
    // The last page is placed as a form, which puts the barcode among the document's XObjects,
    // where a search for the marks in use can find it.
    ASSERT_TRUE(doctest::placePageAsForm(tool, tool.numPages() - 1, nullptr, 60, 60));
    // Of all marks stored here the barcode uses Name alone. Code, City and the default marks are
    // the unused ones that the cases below change or drop.
    VDPMarkSet stored(20);
    for (const char* name : {"Name", "Code", "City"})
        stored.append(new VDPMarkField(name, 0, VDPMarkField::EmptyValue::Refused));
    stored.addDefaultMarks();
    EXPECT_FALSE(stored.isStoredAlike(tool, 0)); // the page stores no set yet
    ASSERT_TRUE(stored.save(tool, 0));

    struct Case {
        const char* what;
        void (*change)(VDPMarkSet& set, PDFTool& tool);
        bool alike;
    } cases[] = {
        {"the same", [](VDPMarkSet&, PDFTool&) {}, true},
        {"pruned as the editor opens", [](VDPMarkSet& s, PDFTool& t) { s.pruneUnreferenced(t); },
         true},
        {"the source's fields again, after the others",
         [](VDPMarkSet& s, PDFTool&) {
             // The fields return in another order and without Code. Neither matters, as the
             // barcode needs just Name and its settings are the same.
             s.removeType(VDPMark::kField);
             s.append(new VDPMarkField("City", 0, VDPMarkField::EmptyValue::Refused));
             s.append(new VDPMarkField("Name", 0, VDPMarkField::EmptyValue::Refused));
         },
         true},
        {"another window's language and device",
         [](VDPMarkSet& s, PDFTool&) {
             s.setLanguage(1);
             s.setIVDP(1);
         },
         true},
        {"an unused field may be empty",
         [](VDPMarkSet& s, PDFTool&) {
             static_cast<VDPMarkField*>(s.findMark("City", 0))->setEmptyAllowed(true);
         },
         true},
        {"the used field may be empty",
         [](VDPMarkSet& s, PDFTool&) {
             static_cast<VDPMarkField*>(s.findMark("Name", 0))->setEmptyAllowed(true);
         },
         false},
        {"the used field gone", [](VDPMarkSet& s, PDFTool&) { s.removeType(VDPMark::kField); },
         false},
        {"cut and stack", [](VDPMarkSet& s, PDFTool&) { s.setCutAndStack(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a fresh copy, so no change reaches the next one, and the set stored in
        // the page stays the one saved above.
        std::unique_ptr<VDPMarkSet> set(stored.clone());
        c.change(*set, tool);
        EXPECT_EQ(set->isStoredAlike(tool, 0), c.alike);
    }
    // Neither the first look at a page without a set nor the comparisons that end in a difference
    // may leave a message.
    EXPECT_EQ(info.count(), 0);
}
