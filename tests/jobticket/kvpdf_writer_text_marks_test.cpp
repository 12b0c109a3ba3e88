// The information-line text marks: copy holes, the layout step's line breaking and page size,
// and whole mark documents read back with pdftotext -bbox (support/text_boxes.py), qpdf
// --check, pdffonts (CJK text) and Ghostscript's tiffsep (each colour name on its own plate).
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "jobticket/kv_pdf_tool.h"
#include "jobticket/support/plates.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A box runs left, bottom, right, top with y counted upwards from the foot of the page, so a word
// further down the page has a smaller box[1].
struct Word {
    double box[4];
    std::string text;
};
// One page as read back from the file. text() joins the words with single spaces, so a comparison
// does not depend on where a line broke or on how wide a gap was.
struct TextPage {
    double w = 0, h = 0;
    std::vector<Word> words;
    std::string text() const {
        std::string t;
        for (const Word& w : words)
            t += (t.empty() ? "" : " ") + w.text;
        return t;
    }
};

// Runs the script and parses its output line by line: "page" with a number, width and height opens
// a page, and "word" with four coordinates and the text goes to the page opened last. A word
// before the first page is dropped. A failed run is recorded but still returns whatever was
// parsed, so callers assert the page count before they index.
std::vector<TextPage> textPages(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/text_boxes.py").string(), file.string()});
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<TextPage> pages;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "page") {
            int n;
            TextPage p;
            l >> n >> p.w >> p.h;
            pages.push_back(p);
        } else if (kind == "word" && !pages.empty()) {
            Word w;
            l >> w.box[0] >> w.box[1] >> w.box[2] >> w.box[3];
            // The rest of the line is the word, so text with blanks inside survives; only the
            // whitespace after the last coordinate is skipped.
            std::getline(l >> std::ws, w.text);
            pages.back().words.push_back(w);
        }
    }
    return pages;
}

// Without values the component count is -1, not 0, which marks a colorant given by name only; Gold
// with its four values gets 4. The values must fit in the fixed array colorValues.
ImpoColorant colour(const wchar_t* name, std::vector<double> values = {}) {
    ImpoColorant c;
    c.name = name;
    for (std::size_t i = 0; i < values.size(); ++i)
        c.colorValues[i] = values[i];
    c.componentCount = values.empty() ? -1 : static_cast<int32_t>(values.size());
    return c;
}

// Document and page are zero-based indexes: contentPage(1, 0) is the first page of the second
// document and is printed as page 1. markFlag 0 sets the object up as page content.
PlacedObjectRec contentPage(int document, int page) {
    PlacedObjectRec o;
    o.markFlag = 0;
    o.Details.resolvedFile = document;
    o.Details.resolvedPage = page;
    return o;
}

// gtest builds a new fixture for each test, so the directory, the writer and the result fields
// below start fresh. Within one test they carry over from one write() to the next.
class TextMarks : public testing::Test {
protected:
    void SetUp() override { costest::bindHost(); }

    // Only names a path in the test's directory and creates nothing, which lets a test check that
    // a refused mark left no file behind.
    ImpoFileRef record(const std::string& name) {
        ImpoFileRef r;
        r.localPath = OSPath((dir_.path() / name).wstring());
        return r;
    }
    fs::path path(const ImpoFileRef& r) { return fs::path(r.localPath.getPath()); }

    // One signature of count sheets (numbers 1..count) on a 600 x 400 sheet.
    static ImpoOutputRec result(int count, int32_t sheetCount) {
        ImpoOutputRec out;
        // The total is set apart from the number of sheets listed. It decides the digits of an
        // implicit sheet number, so result(3, 12) lists three sheets but numbers them 01, 02, 03.
        out.sheetCount = sheetCount;
        ImpoSignatureRec sig;
        sig.numSheets = count;
        for (int i = 0; i < count; ++i) {
            ImpoSheetRec s;
            s.sheetNumber = i + 1;
            const double box[4] = {0, 0, 600, 400};
            std::copy(box, box + 4, s.Front.mediaBox);
            std::copy(box, box + 4, s.Front.surfaceRect);
            s.Front.vColorants = {colour(L"Cyan"), colour(L"Black")};
            // Black is on both sides, Cyan only on the front and Gold only on the back, so the
            // names on a page tell which side's list was used.
            s.Back.vColorants = {colour(L"Black"), colour(L"Gold", {0, 0.2, 0.8, 0.1})};
            sig.vSheets.push_back(s);
        }
        out.PrintLayout.vSignatures.push_back(sig);
        return out;
    }

    static TextMarkParams settings(const std::wstring& line) {
        TextMarkParams p;
        // The fields go in pairs, a key followed by its line. Adding a single entry makes the list
        // odd, and the writer then throws std::out_of_range.
        p.Content.vInfoTextFields = {L"<<Job Information Line from System>>", line};
        p.Content.frontSuffix = L".1";
        p.Content.backSuffix = L".2";
        // With 1 the colour names follow the text on the page; tests that compare the text alone
        // set it to 0.
        p.Content.targetProfileOn = 1;
        p.Content.sideBySide = 1;
        // With rotation 0 the first value is taken off the sheet width: 600 - 20 leaves the front
        // page 580 points wide.
        p.position[0] = 20;
        p.position[1] = 10;
        p.position[2] = 30;
        p.position[3] = 10;
        p.rotation = 0;
        p.font = L"Helvetica";
        p.fontSize = 8;
        return p;
    }

    // Passes the fixture's fields as the writer's output arguments, so a test reads line counts,
    // widths and tops from them afterwards. A null back gives one page for each sheet; a back text
    // with BackSide::Own gives two, front then back.
    int write(ImpoFileRef& r, const TextMarkParams& p, const ImpoOutputRec& out,
              const std::wstring* back, KvPDF_Writer::BackSide backSide,
              const JobDataRec& job = JobDataRec(), const std::wstring& cjk = std::wstring()) {
        return writer_.CreateVariableTextMark(KvPDF_Writer::PageProof::Off, &r, cjk, p, window_,
                                              back, out, backSide, frontLines_, backLines_,
                                              frontWidth_, frontTop_, backWidth_, backTop_, job,
                                              L"Black", KvPDF_Writer::ColourOrder::Sorted);
    }

    fptest::TempDir dir_;
    KvPDF_Writer writer_;
    // The window sits at the origin, so it takes nothing off the room and expected widths depend
    // on the sheet and the position alone.
    ExposingWindowRec window_ = [] {
        ExposingWindowRec w;
        w.x = 0;
        w.y = 0;
        return w;
    }();
    // The -1 start values cannot be mistaken for results: a 0 found later was really written by
    // the call.
    int32_t frontLines_ = -1, backLines_ = -1;
    double frontWidth_ = -1, frontTop_ = -1, backWidth_ = -1, backTop_ = -1;
};

} // namespace

// The cases also fix the edges: an empty hole matches at the start, so the value is put in front;
// a hole that is not in the text changes nothing; an empty value just removes the hole.
TEST(TextMarkHoles, OnlyTheFirstOccurrenceIsFilled) {
    struct Case {
        const wchar_t* text;
        const wchar_t* hole;
        const wchar_t* value;
        const wchar_t* expected;
    } cases[] = {
        {L"<<SheetNo>> of <<SheetNo>>", L"<<SheetNo>>", L"3", L"3 of <<SheetNo>>"},
        {L"abc", L"", L"X", L"Xabc"},
        {L"abc", L"<<Surface>>", L".1", L"abc"},
        {L"a<<InstanceNo>>b", L"<<InstanceNo>>", L"", L"ab"},
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        ReplaceVariableTextMarkContentString(text, c.hole, c.value);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// The room is measured along the text's direction. Rotations 0 and 1 run to the far edge, 500 -
// 100 - 7 = 393 and 300 - 50 - 3 = 247; rotations 2 and 3 run back to the near edge, 107 and 53.
// Rotation 9 gets the same room as 1. The short text fits each of them in one line.
TEST(TextMarkLayout, RoomByRotationAndTheSizeOfAPageThatFits) {
    KvPDF_Writer writer;
    const double sheet[4] = {0, 0, 500, 300};
    const double position[2] = {100, 50};
    const double offset[2] = {7, 3};
    struct Case {
        int rotation;
        double room;
    } cases[] = {{0, 500 - 100 - 7}, {1, 300 - 50 - 3}, {2, 100 + 7}, {3, 50 + 3}, {9, 247}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        double w = 0, h = 0;
        // found and end start with values other than the expected ones, so the checks prove that
        // the call sets both even when the text has no variable.
        bool found = true;
        int32_t end = -1;
        std::vector<std::wstring> lines;
        const uint32_t n = writer.SetupVariableTextMarkPage(
            sheet, L"Job 1", KvPDF_Writer::ColourNames::AtOnePlace, c.rotation, position, offset,
            {}, nullptr, L"Helvetica", 6, 1, 6, w, h, found, end, lines);
        EXPECT_EQ(n, 1u);
        // For a text that fits, the page takes the whole room as its width, not the width of the
        // text. Its height is one pitch of 6 + 0.3 plus 3 points, which makes 9.3.
        EXPECT_DOUBLE_EQ(w, c.room);
        EXPECT_NEAR(h, 9.3, 1e-9);
        EXPECT_FALSE(found);
        EXPECT_EQ(end, 0);
        EXPECT_EQ(lines, std::vector<std::wstring>{L"Job 1"});
    }
}

// On a 140 point sheet with 8 point type a line may close once it is 132 points wide. The joined
// lines must equal the input exactly, so the blank at a break has to stay in one of the two lines.
// A variable in mid-text is reported as found, but one at the very start is not, as the third case
// shows.
TEST(TextMarkLayout, LongTextsBreakBeforeAWordWithEveryCharacterKept) {
    KvPDF_Writer writer;
    const double sheet[4] = {0, 0, 140, 300};
    const double position[2] = {0, 0};
    const double offset[2] = {0, 0};
    const std::wstring text =
        L"Job Brochure 2026 Sheet 01 Front job.pdf - 1,2,3,4 * cover.pdf - 1 12/20/26 07:30";
    struct Case {
        const wchar_t* text;
        bool variable;
    } cases[] = {{text.c_str(), false},
                 {L"Job $[JobName] printed on the press sheet of the week", true},
                 {L"$[JobName] printed on the press sheet of the week", false}};
    for (const Case& c : cases) {
        // The texts here are plain ASCII, so narrowing them character by character for the trace
        // loses nothing.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        double w = 0, h = 0;
        bool found = false;
        int32_t end = 0;
        std::vector<std::wstring> lines;
        const uint32_t n = writer.SetupVariableTextMarkPage(
            sheet, c.text, KvPDF_Writer::ColourNames::AtOnePlace, 0, position, offset,
            {colour(L"Cyan"), colour(L"Black")}, nullptr, L"Helvetica", 8, 1, 8, w, h, found, end,
            lines);
        EXPECT_EQ(found, c.variable);
        ASSERT_GT(lines.size(), 1u);
        std::wstring joined;
        for (const std::wstring& l : lines)
            joined += l;
        EXPECT_EQ(joined, c.text);
        // The returned count may exceed the number of text lines, and the page height follows the
        // count: four lines would give 8.3 * 4 + 3 = 36.2 points.
        EXPECT_GE(n, lines.size());
        EXPECT_NEAR(h, (8 + 0.3) * n + 3.0, 1e-9);
        // Every line but the last is closed at the width less the font size or at the variable.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string narrow(lines[i].begin(), lines[i].end());
            const double width = KvPDFTool::getTextWidth("Helvetica", 1, 8, narrow.c_str());
            // A line may also end early at a variable, so the least width is checked only for
            // texts where none is reported.
            if (!c.variable)
                EXPECT_GE(width, 140 - 8) << narrow;
        }
    }
}

// At 99.5 on a 100 point sheet half a point is left, too little to break lines in. The text stays
// whole and the page becomes wider than the text instead of 0.5 points. With font size 0 the
// height is 0, not the 3.3 that the usual sum of pitch and slack would give.
TEST(TextMarkLayout, NoRoomOfAPointGivesOneLineAndAFontOfSizeZeroNoHeight) {
    KvPDF_Writer writer;
    const double sheet[4] = {0, 0, 100, 100};
    const double offset[2] = {0, 0};
    double w = 0, h = 0;
    bool found = false;
    int32_t end = 0;
    std::vector<std::wstring> lines;
    const double atEdge[2] = {99.5, 0};
    EXPECT_EQ(writer.SetupVariableTextMarkPage(
                  sheet, L"Job 1 Sheet 2", KvPDF_Writer::ColourNames::SideBySide, 0, atEdge, offset,
                  {colour(L"Cyan")}, nullptr, L"Helvetica", 8, 1, 8, w, h, found, end, lines),
              1u);
    EXPECT_EQ(lines, std::vector<std::wstring>{L"Job 1 Sheet 2"});
    EXPECT_GT(w, KvPDFTool::getTextWidth("Helvetica", 1, 8, "Job 1 Sheet 2"));

    double w0 = 0, h0 = 0;
    lines.clear();
    const double inside[2] = {0, 0};
    writer.SetupVariableTextMarkPage(sheet, L"Job", KvPDF_Writer::ColourNames::AtOnePlace, 0,
                                     inside, offset, {}, nullptr, L"Helvetica", 0, 1, 0, w0, h0,
                                     found, end, lines);
    EXPECT_EQ(h0, 0);
}

TEST_F(TextMarks, SheetNumbersNamesAndSurfacesOnEveryPage) {
    // Twelve sheets in the result: "IMPLICIT" numbers them with two digits.
    ImpoOutputRec out = result(3, 12);
    ImpoSheetRec& first = out.PrintLayout.vSignatures[0].vSheets[0];
    first.Front.vPlacedObjects = {contentPage(0, 0), contentPage(0, 1), contentPage(0, 2),
                                  contentPage(0, 3), contentPage(1, 0)};
    // Pages are listed in the order they were placed, each once: indexes 2, 0, 2 become "3,1",
    // neither sorted nor repeated.
    first.Back.vPlacedObjects = {contentPage(0, 2), contentPage(0, 0), contentPage(0, 2)};
    JobDataRec job;
    job.vDocuments.resize(2);
    // Only the last part of the URL reaches the mark, as "job.pdf".
    job.vDocuments[0].url = L"file:///jobs/in/job.pdf";
    job.vDocuments[1].url = L"file:///jobs/in/cover.pdf";
    // The name hole directly follows "Brochure", so the text filled in must bring its own leading
    // blank. Sheets without placed pages get nothing there, and the instance hole is emptied as
    // well.
    TextMarkParams p = settings(L"Brochure<<SheetName>> Sheet <<SheetNo>><<InstanceNo>> <<Surface>>");
    p.Content.sheetNames = 1;
    ImpoFileRef r = record("info.pdf");
    const std::wstring back = L".2";
    ASSERT_GE(write(r, p, out, &back, KvPDF_Writer::BackSide::Own, job), 1);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
    // The record receives the zero-based first and last page of the document: three sheets with
    // two sides make six pages, 0 to 5.
    EXPECT_EQ(r.spareInts[0], 0);
    EXPECT_EQ(r.spareInts[1], 5);
    const std::vector<TextPage> pages = textPages(path(r));
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[0].text(),
              "Brochure job.pdf - 1,2,3,4 * cover.pdf - 1 Sheet 01 .1 Cyan Black");
    EXPECT_EQ(pages[1].text(), "Brochure job.pdf - 3,1 Sheet 01 .2 Black Gold");
    EXPECT_EQ(pages[2].text(), "Brochure Sheet 02 .1 Cyan Black");
    EXPECT_EQ(pages[5].text(), "Brochure Sheet 03 .2 Black Gold");
    // The room on the sheet is its width less the position: 580 points.
    EXPECT_NEAR(pages[0].w, 580, 0.01);
    // One line: the page is one pitch and the slack high, the baseline 3 points up.
    EXPECT_EQ(frontLines_, 1);
    EXPECT_EQ(backLines_, 1);
    EXPECT_NEAR(pages[0].h, 8.3 + 3.0, 0.01);
    EXPECT_GT(frontWidth_, 0);
    EXPECT_GT(frontTop_, 3);
    EXPECT_GT(backWidth_, 0);
}

// The implicit width comes from the total, not from the sheets listed: a total of 100 gives "002"
// for the second of two sheets. In an explicit format only the first integer conversion is filled;
// a lone percent sign, "%s" and a second "%d" stay as literal text, so the string must not go to a
// printf call as it is.
TEST_F(TextMarks, SheetNumberFormatsHaveOneNumberAndLiteralText) {
    struct Case {
        const wchar_t* format;
        int32_t sheetCount;
        int sheets;
        std::vector<std::string> lastPage;
    } cases[] = {
        {L"IMPLICIT", 9, 3, {"3"}},
        {L"IMPLICIT", 100, 2, {"002"}},
        {L"Sheet %d", 5, 3, {"Sheet", "3"}},
        {L"100% %s %03d %d", 5, 1, {"100%", "%s", "001", "%d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastPage.back());
        ImpoOutputRec out = result(c.sheets, c.sheetCount);
        TextMarkParams p = settings(L"<<SheetNo>>");
        p.Content.numberFormat = c.format;
        p.Content.targetProfileOn = 0;
        // All cases write to the same name, so the page count below also shows that each write
        // replaces the earlier document rather than adding to it.
        ImpoFileRef r = record("numbers.pdf");
        ASSERT_GE(write(r, p, out, nullptr, KvPDF_Writer::BackSide::Own), 1);
        const std::vector<TextPage> pages = textPages(path(r));
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.sheets));
        std::vector<std::string> words;
        for (const Word& w : pages.back().words)
            words.push_back(w.text);
        EXPECT_EQ(words, c.lastPage);
        EXPECT_EQ(frontLines_, 1);
        // Without a back text the back figures are still set, to 0.
        EXPECT_EQ(backLines_, 0);
        EXPECT_EQ(backWidth_, 0);
    }
}

// Each sheet gets one page that names the colours of both sides. Black is used on both but listed
// once, so Cyan, Black and Black, Gold become "Cyan Black Gold". The surface hole is left blank
// because the page stands for both sides.
TEST_F(TextMarks, BackOnFrontListsTheBackColoursOnTheFrontPageOnly) {
    ImpoOutputRec out = result(2, 2);
    TextMarkParams p = settings(L"Sheet <<SheetNo>><<Surface>>");
    ImpoFileRef r = record("turn.pdf");
    const std::wstring back = L".2";
    ASSERT_GE(write(r, p, out, &back, KvPDF_Writer::BackSide::OnFront), 1);
    const std::vector<TextPage> pages = textPages(path(r));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].text(), "Sheet 1 Cyan Black Gold");
    EXPECT_EQ(backLines_, 0);
}

TEST_F(TextMarks, AWrappedTextKeepsItsLinesInOrderOnThePage) {
    ImpoOutputRec out = result(1, 1);
    for (ImpoSheetRec& s : out.PrintLayout.vSignatures[0].vSheets) {
        // Only the media box is narrowed while surfaceRect stays 600 wide, so the wrapping shows
        // that the room comes from the media box. With position 0 it is 150 points.
        const double narrow[4] = {0, 0, 150, 400};
        std::copy(narrow, narrow + 4, s.Front.mediaBox);
    }
    TextMarkParams p = settings(L"Brochure for the spring fair Sheet <<SheetNo>> <<Surface>>");
    p.position[0] = 0;
    ImpoFileRef r = record("wrapped.pdf");
    ASSERT_GE(write(r, p, out, nullptr, KvPDF_Writer::BackSide::Own), 1);
    const std::vector<TextPage> pages = textPages(path(r));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GT(frontLines_, 1);
    EXPECT_NEAR(pages[0].h, (8 + 0.3) * frontLines_ + 3.0, 0.01);
    // Reading order top to bottom gives the text back; every word lies on the page.
    EXPECT_EQ(pages[0].text(), "Brochure for the spring fair Sheet 1 .1 Cyan Black");
    // Holds the lower edge of the word before. It may not rise from word to word, and the half
    // point of tolerance absorbs small differences within a line.
    double lastTop = 1e9;
    for (const Word& w : pages[0].words) {
        EXPECT_GE(w.box[1], -0.5) << w.text;
        EXPECT_LE(w.box[3], pages[0].h + 0.5) << w.text;
        EXPECT_LE(w.box[1], lastTop + 0.5) << w.text;
        lastTop = w.box[1];
    }
}

// Names printed over each other cannot be told apart by position, so the separations are checked
// instead. at() throws for a plate that is not in the map, so even the blank Cyan and Magenta
// plates must be reported.
TEST_F(TextMarks, EachColourNameIsOnItsOwnPlate) {
    ImpoOutputRec out = result(1, 1);
    TextMarkParams p = settings(L"Sheet");
    p.Content.sideBySide = 0; // every name at one place
    ImpoFileRef r = record("plates.pdf");
    const std::wstring back = L".2";
    ASSERT_GE(write(r, p, out, &back, KvPDF_Writer::BackSide::Own), 1);
    const fs::path seps = dir_.path() / "seps";
    // The back page: Black text and the names Black and Gold at one place.
    const std::map<std::string, bool> inked = jttest::inkedPlates(path(r), seps, 2);
    EXPECT_TRUE(inked.at("Black"));
    EXPECT_TRUE(inked.at("Gold"));
    EXPECT_FALSE(inked.at("Cyan"));
    EXPECT_FALSE(inked.at("Magenta"));
}

// Bad input has to be refused before anything is written: the 7 put into the record must survive
// and the file must not exist.
TEST_F(TextMarks, AnUnpairedRecurrentHoleStopsTheMark) {
    ImpoOutputRec out = result(1, 1);
    TextMarkParams p = settings(L"x");
    p.Content.vInfoTextFields.push_back(L"<<Lonely>>");
    ImpoFileRef r = record("odd.pdf");
    r.spareInts[1] = 7;
    EXPECT_THROW(write(r, p, out, nullptr, KvPDF_Writer::BackSide::Own), std::out_of_range);
    EXPECT_EQ(r.spareInts[1], 7);
    EXPECT_FALSE(fs::exists(path(r)));

    // A sheet count beyond the signature's list and a document index beyond the job's.
    ImpoOutputRec beyond = result(1, 1);
    // The signature now claims two sheets while its list holds one, so the second index has to
    // throw instead of reading past the end.
    beyond.PrintLayout.vSignatures[0].numSheets = 2;
    EXPECT_THROW(write(r, settings(L"x"), beyond, nullptr, KvPDF_Writer::BackSide::Own),
                 std::out_of_range);
    ImpoOutputRec badDoc = result(1, 1);
    // Document index 3 has no entry in a job with one document. It is looked up because the names
    // are switched on and the line has a hole for them.
    badDoc.PrintLayout.vSignatures[0].vSheets[0].Front.vPlacedObjects = {contentPage(3, 0)};
    TextMarkParams names = settings(L"<<SheetName>>");
    names.Content.sheetNames = 1;
    JobDataRec job;
    job.vDocuments.resize(1);
    EXPECT_THROW(write(r, names, badDoc, nullptr, KvPDF_Writer::BackSide::Own, job),
                 std::out_of_range);
}

TEST_F(TextMarks, NoSheetsGiveADocumentWithoutPages) {
    // The signature lists two sheets but the total is 0, and the total wins: no page is made. The
    // last page index then falls to -1, one before the first, which is how an empty range reads.
    ImpoOutputRec out = result(2, 0);
    ImpoFileRef r = record("none.pdf");
    write(r, settings(L"x"), out, nullptr, KvPDF_Writer::BackSide::Own);
    EXPECT_EQ(r.spareInts[0], 0);
    EXPECT_EQ(r.spareInts[1], -1);
}

TEST_F(TextMarks, JapaneseTextComesFromTheCJKFontFile) {
    ImpoOutputRec out = result(1, 1);
    TextMarkParams p = settings(L"\u65e5\u672c\u8a9e Sheet <<SheetNo>>");
    p.font = L"Japanese";
    p.Content.targetProfileOn = 0;
    ImpoFileRef r = record("cjk.pdf");
    // The path of the CJK font file is handed to the writer with the call; the font name
    // "Japanese" selects from it.
    const std::wstring fonts = (fptest::binaryDir() / "resources/CJKFonts.pdf").wstring();
    ASSERT_GE(write(r, p, out, nullptr, KvPDF_Writer::BackSide::Own, JobDataRec(), fonts), 1);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
    const fptest::RunResult fontsOut = fptest::runProgram({"pdffonts", path(r).string()});
    EXPECT_NE(fontsOut.out.find("KozMinPr6N-Regular"), std::string::npos) << fontsOut.out;
    const std::vector<TextPage> pages = textPages(path(r));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].text().find("Sheet 1"), std::string::npos) << pages[0].text();
}

// This call returns the text lines alone, without colour names, although the settings switch them
// on. The two lists are treated differently: the front line is added after what the list held,
// while the back list is replaced. The result is 1 although front then holds two lines.
TEST_F(TextMarks, FrontAndBackLinesOfOneSheetForAPDFMark) {
    ImpoOutputRec out = result(1, 4);
    const ImpoSheetRec& sheet = out.PrintLayout.vSignatures[0].vSheets[0];
    InfoTextParams content = settings(L"Sheet <<SheetNo>> <<Surface>>").Content;
    const double positions[4] = {10, 10, 20, 10};
    std::vector<std::wstring> front{L"kept"}, backLines{L"old"};
    const std::wstring back = L".2";
    EXPECT_EQ(writer_.CreateVariableTextFrontBack(
                  KvPDF_Writer::PageProof::Off, sheet, 0, positions, L"Helvetica", 8, content,
                  window_, &back, out, KvPDF_Writer::BackSide::Own, {},
                  KvPDF_Writer::ColourOrder::Sorted, front, backLines),
              1);
    EXPECT_EQ(front, (std::vector<std::wstring>{L"kept", L"Sheet 1 .1"}));
    EXPECT_EQ(backLines, std::vector<std::wstring>{L"Sheet 1 .2"});
}

TEST_F(TextMarks, CJKTextFromAFontFileWithAnEmbeddedFont) {
    // A CJK font file whose Japanese page holds IPA Mincho (fonts-ipafont-mincho) embedded.
    const fs::path fonts = dir_ / "CJKFonts.pdf";
    // The tool builds the font file from the installed IPA font. Without that font or the tool the
    // assertion ends the test here, before a mark is written.
    const fptest::RunResult made = fptest::runProgram(
        {(fptest::binaryDir() / "src/pdf/doc/fp_make_cjk_fonts").string(), fonts.string(),
         "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ImpoOutputRec out = result(1, 1);
    TextMarkParams p = settings(L"\u65e5\u672c\u8a9e <<SheetNo>>");
    p.font = L"Japanese";
    p.Content.targetProfileOn = 0;
    ImpoFileRef r = record("embedded.pdf");
    ASSERT_GE(write(r, p, out, nullptr, KvPDF_Writer::BackSide::Own, JobDataRec(), fonts.wstring()),
              1);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
    const fptest::RunResult list = fptest::runProgram({"pdffonts", path(r).string()});
    std::istringstream in(list.out);
    std::string line;
    // Stays false when no row of the font list names IPAMincho, so a missing font fails the test
    // just as one that is not embedded does.
    bool embedded = false;
    while (std::getline(in, line))
        if (line.find("IPAMincho") != std::string::npos)
            embedded = line.find(" yes ") != std::string::npos;
    EXPECT_TRUE(embedded) << list.out;
    const std::vector<TextPage> pages = textPages(path(r));
    ASSERT_EQ(pages.size(), 1u);
    // The bytes are the UTF-8 form of the three characters in the line setting above. The blank
    // after the last one also ends its hex escape, which would otherwise take in the digit 1.
    EXPECT_EQ(pages[0].text(), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e 1");
}
