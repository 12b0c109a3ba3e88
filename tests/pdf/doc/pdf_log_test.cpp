#include "pdf/doc/pdf_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

std::time_t gNow = 0;
std::time_t testClock() {
    return gNow;
}

// Seconds of a UTC date and time (the tests run with TZ=UTC).
std::time_t at(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

class PDFLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindHost();
        setenv("TZ", "UTC", 1);
        tzset();
        setReportClock(testClock);
        gNow = at(2026, 12, 16, 9, 0);
        fs::create_directories(logs());
    }
    void TearDown() override { setReportClock(nullptr); }

    fs::path logs() const { return dir_ / "logs"; }
    std::unique_ptr<PDFLog> makeLog(int language, int keepDays = 30, bool alternative = false,
                                    const char* fontFile = nullptr) {
        return std::make_unique<PDFLog>(FilePath(dir_.path().c_str()), FilePath(logs().c_str()),
                                        "Color Tool", "2.1", keepDays, true, language, nullptr,
                                        alternative, fontFile);
    }

    fptest::TempDir dir_;
};

std::string pdftotext(const std::string& file) {
    return fptest::runProgram({"pdftotext", "-layout", file, "-"}).out;
}

std::string qpdfCheck(const std::string& file) {
    const auto r = fptest::runProgram({"qpdf", "--check", file});
    return r.exitCode == 0 ? "" : r.out;
}

// The "KRVS_CPT" y of the last content stream of the last page, read by qpdf.
double storedCursorY(const std::string& file) {
    const char* script = R"(import json, subprocess, sys
j = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)
objs = j['qpdf'][1]
def obj(ref):
    return objs['obj:' + ref]['value']
def pages(ref):
    node = obj(ref)
    if '/Kids' in node:
        return [p for k in node['/Kids'] for p in pages(k)]
    return [node]
last = pages(obj(objs['trailer']['value']['/Root'])['/Pages'])[-1]
contents = last['/Contents']
ref = contents[-1] if isinstance(contents, list) else contents
print(objs['obj:' + ref]['stream']['dict']['/KRVS_CPT'][1])
)";
    const auto r = fptest::runProgram({fptest::python3(), "-c", script, file});
    return r.exitCode == 0 ? std::atof(r.out.c_str()) : -1;
}

// Whether the text holds the words of the line in order, the blanks between them collapsed or
// widened as pdftotext lays them out.
bool hasLine(const std::string& text, const std::string& line) {
    std::string pattern;
    bool blank = false;
    for (char c : line) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank)
            pattern += " *";
        blank = false;
        if (std::strchr("()[]{}.*+?^$|\\", c))
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return std::regex_search(text, std::regex(pattern));
}

int pageCount(const std::string& file) {
    const std::string info = fptest::runProgram({"pdfinfo", file}).out;
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(PDFLogTest, RunsOverSeveralDaysSavedIncrementallyAndInFull) {
    auto log = makeLog(0);
    ASSERT_TRUE(log->isUsable()) << messages(log->messages());
    const std::string day1 = (logs() / "ColorTool12162026.pdf").string();
    EXPECT_EQ(log->filePath(), day1);
    // A processed document shows its path in the emphasis font.
    const fs::path input = dir_ / "input.pdf";
    makePdf(input, 1);
    TestDoc processed(input);

    const std::string wrapped = std::string(70, 'a') + " " + std::string(24, 'b');
    const std::string unbroken = std::string(80, 'c') + std::string(80, 'd') + std::string(40, 'e');
    std::string escaped;
    for (int i = 0; i < 2000; ++i)
        escaped.push_back(static_cast<char>(i % 90 == 89 ? ' ' : 0xE0 + i % 26));
    for (int run = 1; run <= 9; ++run) {
        SCOPED_TRACE(run);
        gNow += 600;
        const std::string job = "job " + std::to_string(run);
        ASSERT_TRUE(log->writeStart(run == 1 ? processed.pd() : nullptr, job.c_str()));
        EXPECT_TRUE(log->isStarted());
        EXPECT_TRUE(log->writeMessage(0, "information line", BatchLog::Unstarted::Skipped));
        EXPECT_TRUE(log->writeMessage(1, "warning line", BatchLog::Unstarted::Skipped));
        EXPECT_TRUE(log->writeMessage(2, "error line", BatchLog::Unstarted::Skipped));
        if (run == 2) {
            EXPECT_TRUE(log->writeMessage(3, wrapped.c_str(), BatchLog::Unstarted::Skipped));
            EXPECT_TRUE(log->writeMessage(3, unbroken.c_str(), BatchLog::Unstarted::Skipped));
            EXPECT_TRUE(log->writeMessage(2, escaped.c_str(), BatchLog::Unstarted::Skipped));
        }
        ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
        EXPECT_FALSE(log->isStarted());
        // After the end line, a message only for a started block writes nothing.
        const int64_t before = log->writer()->buffer().totalWritten();
        EXPECT_TRUE(log->writeMessage(0, "not written", BatchLog::Unstarted::Skipped));
        EXPECT_EQ(log->writer()->buffer().totalWritten(), before);
        EXPECT_EQ(qpdfCheck(day1), "");
        EXPECT_NEAR(storedCursorY(day1), log->writer()->cursorY(), 1.0 / 65536);
    }
    const std::string text = pdftotext(day1);
    EXPECT_EQ(countOf(text, "(Start Processing)"), 9);
    EXPECT_EQ(countOf(text, "(End Processing)"), 9);
    EXPECT_EQ(countOf(text, "error line"), 9);
    EXPECT_TRUE(hasLine(text, "09:10:00 (Start Processing)  job 1")) << text;
    EXPECT_NE(text.find(input.string()), std::string::npos);
    EXPECT_NE(text.find("Color Tool 2.1 Log"), std::string::npos);
    EXPECT_NE(text.find("12/16/2026"), std::string::npos);
    EXPECT_NE(text.find("Korvantis"), std::string::npos);
    // 95 characters with a blank at 70: two lines; 200 without blanks: cut at 80 and 160.
    EXPECT_NE(text.find(std::string(70, 'a') + "\n"), std::string::npos);
    EXPECT_EQ(text.find("a b"), std::string::npos);
    EXPECT_NE(text.find(std::string(80, 'c') + "\n"), std::string::npos);
    EXPECT_NE(text.find(std::string(80, 'd') + "\n"), std::string::npos);
    // The cut itself, not a bare "cd": the text also holds the input's random temporary path.
    EXPECT_EQ(text.find(std::string(80, 'c') + "d"), std::string::npos);
    // The escaped line comes back whole, in pieces cut at its blanks: every letter as often as
    // it was written.
    for (int letter = 0xE0; letter < 0xE0 + 26; ++letter) {
        const int written =
            static_cast<int>(std::count(escaped.begin(), escaped.end(), static_cast<char>(letter)));
        const std::string utf8 = {'\xc3', static_cast<char>(letter - 0x40)};
        EXPECT_EQ(countOf(text, utf8), written) << letter;
    }
    const std::string fonts = fptest::runProgram({"pdffonts", day1}).out;
    EXPECT_NE(fonts.find("Helvetica "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Helvetica-Bold"), std::string::npos) << fonts;
    const std::string info = fptest::runProgram({"pdfinfo", day1}).out;
    EXPECT_NE(info.find("Korvantis / Color Tool"), std::string::npos) << info;
    EXPECT_NE(info.find("Color Tool 2.1 Log 12/16/2026"), std::string::npos) << info;
    const int pages = pageCount(day1);
    EXPECT_GE(pages, 2);
    EXPECT_TRUE(hasLine(text, "- " + std::to_string(pages) + " -")) << text;
    // Incremental saves appended to the file; full ones rewrote it.
    EXPECT_GE(countOf(fptest::readFile(day1), "%%EOF"), 2);

    // A block that spans midnight stays in the old day's file; the next run goes to the new
    // day's file.
    gNow = at(2026, 12, 16, 23, 59);
    ASSERT_TRUE(log->writeStart(nullptr, "late job"));
    gNow = at(2026, 12, 17, 0, 1);
    ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, "done"));
    EXPECT_TRUE(hasLine(pdftotext(day1), "00:01:00 (End Processing)  done"));
    const std::string day2 = (logs() / "ColorTool12172026.pdf").string();
    EXPECT_EQ(log->filePath(), day2);
    ASSERT_TRUE(log->writeStart(nullptr, "next day"));
    ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
    EXPECT_EQ(qpdfCheck(day2), "");
    EXPECT_NE(pdftotext(day2).find("next day"), std::string::npos);
    EXPECT_EQ(pdftotext(day2).find("late job"), std::string::npos);

    // A log made again continues the day's file.
    log.reset();
    gNow += 60;
    log = makeLog(0);
    ASSERT_TRUE(log->isUsable());
    ASSERT_TRUE(log->writeStart(nullptr, "after restart"));
    ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
    EXPECT_EQ(qpdfCheck(day2), "");
    const std::string again = pdftotext(day2);
    EXPECT_NE(again.find("next day"), std::string::npos);
    EXPECT_NE(again.find("after restart"), std::string::npos);
    EXPECT_EQ(pageCount(day2), 1);
}

TEST_F(PDFLogTest, GermanTextsAndTheAlternativeHeader) {
    auto log = makeLog(1, 30, true);
    ASSERT_TRUE(log->isUsable());
    ASSERT_TRUE(log->writeStart(nullptr, "Satz A"));
    ASSERT_TRUE(log->writeMessage(1, "Warnung \xe4\xf6\xfc", BatchLog::Unstarted::Skipped));
    ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
    const std::string file = log->filePath();
    EXPECT_EQ(qpdfCheck(file), "");
    const std::string text = pdftotext(file);
    EXPECT_TRUE(hasLine(text, "09:00:00 (Programmstart)  Satz A")) << text;
    EXPECT_NE(text.find("(Programmende)"), std::string::npos);
    EXPECT_NE(text.find("Warnung \xc3\xa4\xc3\xb6\xc3\xbc"), std::string::npos);
    EXPECT_NE(text.find("16.12.2026"), std::string::npos);
    EXPECT_NE(text.find("Quorvel GmbH"), std::string::npos);
    const std::string info = fptest::runProgram({"pdfinfo", file}).out;
    EXPECT_NE(info.find("Quorvel GmbH / Color Tool"), std::string::npos) << info;
    EXPECT_NE(info.find("Color Tool 2.1 Log 16.12.2026"), std::string::npos) << info;
}

TEST_F(PDFLogTest, JapaneseLogUsesTheCJKFontAndCutsBetweenCharacters) {
    const fs::path fonts = fptest::binaryDir() / "resources/CJKFonts.pdf";
    auto log = makeLog(5, 30, false, fonts.c_str());
    ASSERT_TRUE(log->isUsable());
    // "A" and 60 two-byte characters of code page 932 without blanks: the cut at byte 80 would
    // split a character, so it comes one byte earlier.
    std::string line = "A";
    for (int i = 0; i < 60; ++i)
        line += "\x93\xfa";
    ASSERT_TRUE(log->writeStart(nullptr, "\x93\xfa\x96\x7b"));
    ASSERT_TRUE(log->writeMessage(0, line.c_str(), BatchLog::Unstarted::Skipped));
    ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
    const std::string file = log->filePath();
    EXPECT_EQ(qpdfCheck(file), "");
    const std::string listed = fptest::runProgram({"pdffonts", file}).out;
    EXPECT_NE(listed.find("KozMinPr6N-Regular"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Type 0"), std::string::npos) << listed;
    const std::string text = pdftotext(file);
    EXPECT_EQ(countOf(text, "\xe6\x97\xa5"), 61) << text;
    std::string first = "A";
    for (int i = 0; i < 39; ++i)
        first += "\xe6\x97\xa5";
    EXPECT_NE(text.find(first + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\xe6\x97\xa5\xe6\x9c\xac"), std::string::npos);
}

TEST_F(PDFLogTest, ADamagedLogFailsEveryWriteAndAMissingFolderFailsTheSave) {
    // Today's file is no PDF: the opening error is the log's, and nothing is written.
    const fs::path today = logs() / "Trap12162026.pdf";
    fptest::writeFile(today, "not a PDF at all");
    auto log = std::make_unique<PDFLog>(FilePath(dir_.path().c_str()), FilePath(logs().c_str()),
                                        "Trap", "1.0", 30, false, 0, nullptr, false, nullptr);
    EXPECT_FALSE(log->isUsable());
    EXPECT_TRUE(log->messages().hasErrors());
    EXPECT_FALSE(log->writeStart(nullptr, "x"));
    EXPECT_FALSE(log->writeMessage(0, "x", BatchLog::Unstarted::Written));
    EXPECT_FALSE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
    EXPECT_EQ(fptest::readFile(today), "not a PDF at all");
    // A folder that does not exist: the lines are written, the save fails.
    log = std::make_unique<PDFLog>(FilePath(dir_.path().c_str()),
                                   FilePath((dir_ / "missing/folder").c_str()), "Trap", "1.0", 30,
                                   false, 0, nullptr, false, nullptr);
    ASSERT_TRUE(log->isUsable());
    EXPECT_TRUE(log->writeStart(nullptr, "x"));
    EXPECT_FALSE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
    EXPECT_FALSE(log->isStarted());
    EXPECT_TRUE(log->messages().hasErrors());
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(PDFLogTest, OldLogsGoByCalendarDaysAsPythonCountsThem) {
    // Files of every day from early November 2025 to a few days after "today", and names that
    // only look like logs.
    std::vector<std::string> names;
    for (std::time_t t = at(2025, 11, 1, 12, 0); t <= at(2026, 12, 20, 12, 0); t += 86400) {
        std::tm d{};
        gmtime_r(&t, &d);
        char name[64];
        std::snprintf(name, sizeof name, "ColorTool%02d%02d%04d.pdf", d.tm_mon + 1, d.tm_mday,
                      d.tm_year + 1900);
        names.push_back(name);
    }
    const std::vector<std::string> others = {"ColorTool1216x026.pdf", "colortool12012025.pdf",
                                             "ColorTool12012025.PDF", "ColorTool120120250.pdf",
                                             "ColorTool13452025.pdf", "Other12012025.pdf"};
    for (int keep : {0, 1, 30, 45, 365}) {
        SCOPED_TRACE(keep);
        fs::remove_all(logs());
        fs::create_directories(logs());
        for (const auto& n : names)
            fptest::writeFile(logs() / n, "x");
        for (const auto& n : others)
            fptest::writeFile(logs() / n, "x");
        // Today's file is no PDF here: the log does not open, old files still go.
        auto log = makeLog(0, keep);
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(logs()))
            left.insert(e.path().filename().string());
        std::ostringstream script;
        script << "import datetime, sys\ntoday = datetime.date(2026, 12, 16)\n";
        script << "for n in sys.argv[1:]:\n"
                  "    d = datetime.date(int(n[13:17]), int(n[9:11]), int(n[11:13]))\n"
                  "    if (today - d).days <= "
               << keep << ":\n        print(n)\n";
        std::vector<std::string> argv = {fptest::python3(), "-c", script.str()};
        argv.insert(argv.end(), names.begin(), names.end());
        const auto r = fptest::runProgram(argv);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::set<std::string> expected(others.begin(), others.end());
        std::istringstream lines(r.out);
        for (std::string n; std::getline(lines, n);)
            expected.insert(n);
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(left.count("ColorTool12162026.pdf"));
    }
    struct Date {
        const char* text;
        bool ok;
        int month, day, year;
    } dates[] = {{"12162026", true, 12, 16, 2026},
                 {"1216x026", false, 0, 0, 0},
                 {"01012000", true, 1, 1, 2000},
                 {" 1012000", false, 0, 0, 0}};
    for (const Date& d : dates) {
        int m = 0, dd = 0, y = 0;
        EXPECT_EQ(PDFLog::parseFileDate(d.text, &m, &dd, &y), d.ok) << d.text;
        if (d.ok) {
            EXPECT_EQ(m, d.month);
            EXPECT_EQ(dd, d.day);
            EXPECT_EQ(y, d.year);
        }
    }
}

TEST_F(PDFLogTest, RussianAndThaiLogsUseTheirLanguageFonts) {
    const fs::path fonts = fptest::binaryDir() / "resources/CJKFonts.pdf";
    struct Case {
        int language;
        const char* text; // in the language's code page
        const char* utf8; // the same as pdftotext gives it
        const char* font; // the installed font that stands in
    } cases[] = {{9, "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0",
                  "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80",
                  "LiberationSans"},
                 {12, "\xc1\xe1\xf5\xfb", "\xc3\x81\xc3\xa1\xc5\x91\xc5\xb1", "LiberationSans"},
                 {10, "\xca\xc7\xd1\xca\xb4\xd5",
                  "\xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5",
                  "Loma"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        fs::remove_all(logs());
        fs::create_directories(logs());
        auto log = makeLog(c.language, 30, false, fonts.c_str());
        ASSERT_TRUE(log->isUsable());
        ASSERT_TRUE(log->writeStart(nullptr, "run"));
        ASSERT_TRUE(log->writeMessage(0, c.text, BatchLog::Unstarted::Skipped));
        ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
        const std::string file = log->filePath();
        EXPECT_EQ(qpdfCheck(file), "");
        const std::string listed = fptest::runProgram({"pdffonts", file}).out;
        EXPECT_NE(listed.find(c.font), std::string::npos) << listed;
        const std::string text = pdftotext(file);
        EXPECT_NE(text.find(c.utf8), std::string::npos) << text;
    }
}

TEST_F(PDFLogTest, LanguageFontLogsNeedNoFontFile) {
    // Without the font file (an installation that lacks it) Russian and Hungarian logs still
    // get their system font: the file is only its stand-in. (They had no font at all and
    // wrote nothing.)
    for (int language : {9, 12}) {
        SCOPED_TRACE(language);
        fs::remove_all(logs());
        fs::create_directories(logs());
        auto log = makeLog(language);
        ASSERT_TRUE(log->isUsable());
        ASSERT_TRUE(log->writeStart(nullptr, "run"));
        ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
        EXPECT_EQ(qpdfCheck(log->filePath()), "");
        const std::string listed = fptest::runProgram({"pdffonts", log->filePath()}).out;
        EXPECT_NE(listed.find("LiberationSans"), std::string::npos) << listed;
    }
}

TEST_F(PDFLogTest, ReopenedLogsKeepUsingTheirFont) {
    // Every save reopens the log and binds the writer to it again: the font written so far
    // serves the next lines, so a day of runs adds no font per save. Japanese without the
    // font file takes the standard CJK font (unembedded, with its CMap).
    for (int language : {0, 5, 9}) {
        SCOPED_TRACE(language);
        fs::remove_all(logs());
        fs::create_directories(logs());
        auto log = makeLog(language);
        ASSERT_TRUE(log->isUsable());
        for (int run = 0; run < 4; ++run) {
            ASSERT_TRUE(log->writeStart(nullptr, "run"));
            ASSERT_TRUE(log->writeMessage(0, "line", BatchLog::Unstarted::Skipped));
            ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
        }
        EXPECT_EQ(qpdfCheck(log->filePath()), "");
        const std::string listed = fptest::runProgram({"pdffonts", log->filePath()}).out;
        // Header, rule and one line per font: the log font and, in Latin logs, the bold one.
        const auto lines = std::count(listed.begin(), listed.end(), '\n');
        EXPECT_LE(lines, language == 0 ? 4 : 3) << listed;
    }
}

// CJK names in logs of other languages (a spot name in a message, a file name in the start
// line), over two runs of the day, each saved and reopened: pdftotext reads every letter back,
// and pdffonts lists the fonts that show them embedded (subsets of installed faces). Text in the
// log language's code page still reads as before. (The log narrowed every text to its code
// page: each CJK letter came out as "?".)
TEST_F(PDFLogTest, CJKNamesKeepTheirLettersInLogsOfOtherLanguages) {
    const fs::path fonts = fptest::binaryDir() / "resources/CJKFonts.pdf";
    // Gold (Chinese), a Japanese file name, silver in Hangul.
    const std::string gold = "\xE9\x87\x91\xE8\x89\xB2";
    const std::string file = "\xE8\xA6\x8B\xE6\x9C\xAC.pdf";
    const std::string silver = "\xEC\x9D\x80\xEC\x83\x89";
    struct Case {
        int language;
        const char* own;  // a text of the language's code page
        const char* utf8; // the same as pdftotext gives it
    } cases[] = {
        {0, "Caf\xe9", "Caf\xc3\xa9"},
        {1, "Gr\xfcn", "Gr\xc3\xbcn"},
        {9, "\xcf\xf0\xe8\xe2\xe5\xf2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        fs::remove_all(logs());
        fs::create_directories(logs());
        auto log = makeLog(c.language, 30, false, fonts.c_str());
        ASSERT_TRUE(log->isUsable());
        ASSERT_TRUE(log->writeStart(nullptr, ("Set " + gold).c_str()));
        ASSERT_TRUE(log->writeMessage(1, ("Ink " + gold + " in " + file).c_str(),
                                      BatchLog::Unstarted::Skipped));
        ASSERT_TRUE(log->writeMessage(0, c.own, BatchLog::Unstarted::Skipped));
        ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
        gNow += 60;
        // The second run's document lies in a file of that name: the start line names it.
        const fs::path named = dir_ / file;
        makePdf(named, 1);
        ToolOnFile document(named);
        ASSERT_TRUE(document.tool);
        ASSERT_TRUE(log->writeStart(document.tool->getPDDoc(), "second"));
        ASSERT_TRUE(log->writeMessage(0, ("Ink " + silver).c_str(), BatchLog::Unstarted::Skipped));
        ASSERT_TRUE(log->writeEnd(BatchLog::LogPage::Closed, nullptr));
        const std::string path = log->filePath();
        EXPECT_EQ(qpdfCheck(path), "");
        const std::string text = pdftotext(path);
        for (const std::string& expected :
             {"Set " + gold, "Ink " + gold + " in " + file, std::string(c.utf8), "/" + file + "\n",
              "Ink " + silver})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        EXPECT_EQ(text.find('?'), std::string::npos) << text;
        const std::vector<std::string> cjk = fptest::pdffontsRowsOfType(path, "CID TrueType");
        for (const std::string& row : cjk)
            EXPECT_NE(row.find(" yes "), std::string::npos) << row;
        // The Chinese and Japanese letters of the first run, the Korean ones of the second.
        EXPECT_GE(cjk.size(), 2u);
    }
}
