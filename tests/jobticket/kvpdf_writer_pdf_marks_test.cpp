// The job's PDF marks: a mark file with one recoloured page per colour set of the surfaces
// (checked plate by plate with Ghostscript's tiffsep and by qpdf --check), the page each
// placed mark object shows, and text marks whose information line is filled per surface
// (pdftotext -bbox through support/text_boxes.py).
#include "jobticket/kvpdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "colormatch/cmm_page.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/support/plates.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Short names for the writer's options as the tests pass them. With Own a back gets a page of its
// own, with OnFront its objects are left alone, and with Template the mark's own spot colour stays
// on the page.
constexpr auto Own = KvPDF_Writer::BackSide::Own;
constexpr auto OnFront = KvPDF_Writer::BackSide::OnFront;
constexpr auto NoTemplate = KvPDF_Writer::TemplateCreation::Off;
constexpr auto Template = KvPDF_Writer::TemplateCreation::On;

// Builds a colorant from a name and, for a spot, its values. Callers here give either four values
// or none, and the values land in colorValues by position.
ImpoColorant colour(const wchar_t* name, std::vector<double> values = {}) {
    ImpoColorant c;
    c.name = name;
    for (std::size_t i = 0; i < values.size(); ++i)
        c.colorValues[i] = values[i];
    // A colorant known by name alone is marked with -1, so Black from cmyk() has componentCount -1
    // while Gold with its four values has 4.
    c.componentCount = values.empty() ? -1 : static_cast<int32_t>(values.size());
    return c;
}

// The process set by name only. The text mark test prints it in this same order under
// ColourOrder::Sorted, so that order is not alphabetical: Black would otherwise come first.
std::vector<ImpoColorant> cmyk() {
    return {colour(L"Cyan"), colour(L"Magenta"), colour(L"Yellow"), colour(L"Black")};
}

// The spots a mark can be recoloured to. Their names are the plate names looked up in the
// separations, so they must differ from LogoBlue and LogoRed.
const ImpoColorant kGold = colour(L"Gold", {0, 0.2, 0.8, 0.1});
const ImpoColorant kSilver = colour(L"Silver", {0, 0, 0, 0.3});

// A placed mark object that refers to PDF mark `index`. Both page fields start at -7, which is no
// page number the tests expect from the writer, so an object that still holds it was not touched.
PlacedObjectRec pdfMark(int32_t index) {
    PlacedObjectRec o;
    o.markFlag = 1;
    o.Details.markKind = 6;
    o.Details.pdfMarkIndex = index;
    o.Details.pageInFile = o.Details.secondPage = -7;
    return o;
}

// A logo: a bar in its own spot colour and a bar of Black.
void writeLogo(const fs::path& file, const char* spot, const double values[4]) {
    // The ASSERT lines below return from this helper alone, as gtest does in a void function, so
    // SetUp would go on to the next logo after a failure.
    KvPDFTool tool("", file.string().c_str());
    const double box[4] = {0, 0, 60, 30};
    const int page = tool.createPage(box, -1);
    // The bars lie side by side, x 5 to 30 and x 35 to 55 in a box 60 wide, so neither covers the
    // other and each ink shows on its own plate.
    const double bar[4] = {5, 5, 30, 25};
    const double black[4] = {0, 0, 0, 1};
    const double right[4] = {35, 5, 55, 25};
    ASSERT_TRUE(tool.addRectToContents(page, spot, 4, values, bar, nullptr, 1.0));
    // Black is in both the process set and the Gold set of the tests, so its plate stays inked
    // after recolouring and shows that the page is not simply blank.
    ASSERT_TRUE(tool.addRectToContents(page, "Black", 4, black, right, nullptr, 1.0));
    ASSERT_TRUE(tool.save(0));
}

// gtest makes a new fixture object for each test, so the folder, the writer and its marksToFiles
// setting start afresh and a test that changes them does not affect the next.
class PDFMarks : public testing::Test {
protected:
    void SetUp() override {
        // The host is bound and the colour engine registered before writeLogo makes the first
        // KvPDFTool; keep that order when adding sources here.
        costest::bindHost();
        registerColorMatchEngine();
        const double blue[4] = {1, 0.6, 0, 0};
        const double red[4] = {0, 1, 0.9, 0};
        writeLogo(dir_ / "blue.pdf", "LogoBlue", blue);
        writeLogo(dir_ / "red.pdf", "LogoRed", red);
    }
    // Fills in just the path where the mark should go. Nothing is created on disk, so a later
    // check that the file exists tells whether the writer wrote it.
    ImpoFileRef record(const std::string& name) {
        ImpoFileRef r;
        r.localPath = OSPath((dir_.path() / name).wstring());
        return r;
    }
    fs::path path(const ImpoFileRef& r) { return fs::path(r.localPath.getPath()); }

    // One sheet a front colour list (the backs print Black and Silver), each surface with two
    // objects of PDF mark 0 and one of mark 1.
    static ImpoOutputRec result(const std::vector<std::vector<ImpoColorant>>& fronts,
                                int32_t sides = 1) {
        // Builds one signature with a sheet per entry of `fronts`. In the tests sidesCode 1 gives
        // logo pages to the fronts, 2 to the backs and 3 to both.
        ImpoOutputRec out;
        out.sheetCount = static_cast<int32_t>(fronts.size());
        out.sidesCode = sides;
        ImpoSignatureRec sig;
        sig.numSheets = out.sheetCount;
        for (const auto& list : fronts) {
            ImpoSheetRec s;
            // The size is taken before the push, so the first sheet gets number 1. The text marks
            // print this as "Sheet 1", "Sheet 2".
            s.sheetNumber = static_cast<int32_t>(sig.vSheets.size()) + 1;
            const double box[4] = {0, 0, 600, 400};
            std::copy(box, box + 4, s.Front.mediaBox);
            s.Front.vColorants = list;
            // The back colours are the same on all sheets, which lets a test tell whether pages
            // are shared by colour set or made per surface.
            s.Back.vColorants = {colour(L"Black"), kSilver};
            // The object of mark 1 comes first on purpose: the first object of mark 0 is then at
            // index 1, and a writer that simply took index 0 would be found out.
            s.Front.vPlacedObjects = {pdfMark(1), pdfMark(0), pdfMark(0)};
            s.Back.vPlacedObjects = {pdfMark(0)};
            sig.vSheets.push_back(s);
        }
        out.PrintLayout.vSignatures.push_back(sig);
        return out;
    }

    // Which plates page (1-based) of the file inks.
    std::map<std::string, bool> plates(const fs::path& file, int page) {
        // The counter goes up before use, so calls write to seps1, seps2 and so on, and a plate
        // left by an earlier separation cannot be taken for one of this page.
        return jttest::inkedPlates(file, dir_.path() / ("seps" + std::to_string(++seps_)), page);
    }

    // Declared before writer_, so it is destroyed after it: members go in reverse order, and the
    // writer is gone before its folder object is.
    fptest::TempDir dir_;
    KvPDF_Writer writer_;
    int seps_ = 0;
};

// A plate that is absent and one that is present but blank both count as not inked. EXPECT_FALSE
// on a name therefore holds whether or not the separation lists that colour.
bool inks(const std::map<std::string, bool>& plates, const std::string& name) {
    const auto it = plates.find(name);
    return it != plates.end() && it->second;
}

} // namespace

TEST_F(PDFMarks, OnePageForEachColourSetRecolouredToIt) {
    // Four sheets but two colour sets. The fourth returns to CMYK after the Gold sheet, so a set
    // must be found again among the earlier ones, not just compared with its neighbour.
    ImpoOutputRec out = result({cmyk(), cmyk(), {colour(L"Black"), kGold}, cmyk()});
    ImpoFileRef r = record("mark0.pdf");
    ASSERT_TRUE(
        writer_.CreatePDFMarkFromFile(0, &r, (dir_ / "blue.pdf").wstring(), out, Own, NoTemplate));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
    EXPECT_EQ(r.spareInts[0], 0);
    // Pages count from 0 and this is the last one: page 0 is the source mark, page 1 the CMYK set,
    // page 2 Black with Gold. The backs' Black and Silver add no page because sidesCode is 1.
    EXPECT_EQ(r.spareInts[1], 2);
    const auto& sheets = out.PrintLayout.vSignatures[0].vSheets;
    // Sheets 0, 1 and 3 share page 1, and sheet 2 shows page 2.
    const int32_t expected[4] = {1, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[1].Details.pageInFile, expected[i]);
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[1].Details.secondPage, expected[i]);
        // Only the first object of the mark; another mark's object keeps its page.
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[2].Details.pageInFile, -7);
        EXPECT_EQ(sheets[i].Front.vPlacedObjects[0].Details.pageInFile, -7);
        EXPECT_EQ(sheets[i].Back.vPlacedObjects[0].Details.pageInFile, -7);
    }
    // Page 0 is the mark as it came; a process set drops the spot; Gold takes its place.
    const auto own = plates(path(r), 1);
    EXPECT_TRUE(inks(own, "LogoBlue"));
    EXPECT_TRUE(inks(own, "Black"));
    const auto process = plates(path(r), 2);
    EXPECT_FALSE(inks(process, "LogoBlue"));
    EXPECT_FALSE(inks(process, "Gold"));
    EXPECT_TRUE(inks(process, "Black"));
    const auto gold = plates(path(r), 3);
    EXPECT_TRUE(inks(gold, "Gold"));
    EXPECT_FALSE(inks(gold, "LogoBlue"));
    EXPECT_TRUE(inks(gold, "Black"));
}

TEST_F(PDFMarks, ALaterMarkKeepsTheSpotsEarlierMarksTook) {
    // Both marks on surfaces of Gold and Silver: the first takes Gold; the second, started as
    // mark 1, finds Gold taken and goes to Silver; started anew as mark 0 it takes Gold.
    struct Case {
        int32_t index;
        const char* plate;
    } cases[] = {{1, "Silver"}, {0, "Gold"}};
    // Both rounds use the same writer_. The first call with index 0 must also drop the spots taken
    // in the round before; otherwise Gold would still be taken in round two and first.pdf would
    // not get it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ImpoOutputRec out = result({{colour(L"Black"), kGold, kSilver}});
        ImpoFileRef first = record("first.pdf");
        ASSERT_TRUE(writer_.CreatePDFMarkFromFile(0, &first, (dir_ / "blue.pdf").wstring(), out,
                                                  Own, NoTemplate));
        ImpoFileRef second = record("second.pdf");
        ASSERT_TRUE(writer_.CreatePDFMarkFromFile(c.index, &second, (dir_ / "red.pdf").wstring(),
                                                  out, Own, NoTemplate));
        // Page 2 of each file is the first recoloured one, since page 1 keeps the mark as it came.
        EXPECT_TRUE(inks(plates(path(first), 2), "Gold"));
        const auto red = plates(path(second), 2);
        EXPECT_TRUE(inks(red, c.plate));
        EXPECT_FALSE(inks(red, "LogoRed"));
    }
}

TEST_F(PDFMarks, SidesBackOnFrontAndTemplates) {
    // The page fields are counted from 0, and -7 means the object was left alone. In the row "both
    // sides" the front's CMYK set takes page 1 and the back's Black and Silver set page 2, so
    // lastPage is 2.
    struct Case {
        const char* what;
        int32_t sides;
        KvPDF_Writer::BackSide backSide;
        KvPDF_Writer::TemplateCreation templates;
        int32_t lastPage;
        int32_t front, back;
        bool spotKept;
    } cases[] = {
        {"backs only", 2, Own, NoTemplate, 1, -7, 1, false},
        {"both sides", 3, Own, NoTemplate, 2, 1, 2, false},
        {"back on front", 3, OnFront, NoTemplate, 1, 1, -7, false},
        {"templates", 3, Own, Template, 2, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layout is built anew for each row, which puts the page fields back to -7; a reused
        // one would carry the page numbers of the row before.
        ImpoOutputRec out = result({cmyk()}, c.sides);
        ImpoFileRef r = record("sides.pdf");
        ASSERT_TRUE(writer_.CreatePDFMarkFromFile(0, &r, (dir_ / "blue.pdf").wstring(), out,
                                                  c.backSide, c.templates));
        EXPECT_EQ(r.spareInts[1], c.lastPage);
        const ImpoSheetRec& sheet = out.PrintLayout.vSignatures[0].vSheets[0];
        EXPECT_EQ(sheet.Front.vPlacedObjects[1].Details.pageInFile, c.front);
        EXPECT_EQ(sheet.Back.vPlacedObjects[0].Details.pageInFile, c.back);
        // Page 2 of the file is page index 1, which exists in all four rows because lastPage is at
        // least 1. For backs only it is the back's page, for the other rows the front's.
        EXPECT_EQ(inks(plates(path(r), 2), "LogoBlue"), c.spotKept);
    }
}

TEST_F(PDFMarks, AMissingSourceLeavesTheRecord) {
    ImpoOutputRec out = result({cmyk()});
    ImpoFileRef r = record("missing.pdf");
    // A value the writer would not leave by chance: if the failing call touched the page range,
    // the 9 would be gone.
    r.spareInts[1] = 9;
    EXPECT_FALSE(
        writer_.CreatePDFMarkFromFile(0, &r, (dir_ / "none.pdf").wstring(), out, Own, NoTemplate));
    EXPECT_EQ(r.spareInts[1], 9);
    EXPECT_FALSE(fs::exists(path(r)));
    // The second try goes through the in-memory mode, where a failure must leave no open document
    // behind in the record.
    writer_.marksToFiles = false;
    EXPECT_FALSE(
        writer_.CreatePDFMarkFromFile(0, &r, (dir_ / "none.pdf").wstring(), out, Own, NoTemplate));
    EXPECT_EQ(r.documentHandle, nullptr);
}

TEST_F(PDFMarks, InMemoryTheMarkDocumentStaysOpen) {
    ImpoOutputRec out = result({cmyk(), {colour(L"Black"), kGold}});
    // Must be set before the call, because it decides whether the result goes to localPath or
    // stays open in documentHandle.
    writer_.marksToFiles = false;
    ImpoFileRef r = record("memory.pdf");
    ASSERT_TRUE(
        writer_.CreatePDFMarkFromFile(0, &r, (dir_ / "blue.pdf").wstring(), out, Own, NoTemplate));
    ASSERT_NE(r.documentHandle, nullptr);
    EXPECT_EQ(r.spareInts[1], 2);
    EXPECT_FALSE(fs::exists(path(r)));
    // In this mode the caller closes the document. The call also sets the handle it is given to
    // null, so the record does not keep a handle to a closed document.
    KvPDFTool::closeHostDocument(r.documentHandle);
    EXPECT_EQ(r.documentHandle, nullptr);
}

// The mark file open in the host as the user's document (the host keeps one document per file):
// in either mode the mark is made from a copy of its page, and that document keeps its one
// page, unchanged and not to be saved, while the file stays byte for byte.
TEST_F(PDFMarks, AMarkFileOpenInTheHostStaysAsItWas) {
    const fs::path source = dir_ / "blue.pdf";
    // Read before the host opens the file, so the comparison at the end covers opening, making the
    // mark and closing.
    const std::string bytes = fptest::readFile(source);
    for (const bool toFiles : {true, false}) {
        SCOPED_TRACE(toFiles ? "to files" : "in memory");
        ASPathName name = ASFileSysCreatePathName(
            ASGetDefaultFileSys(), ASAtomFromString("Cstring"), source.string().c_str(), nullptr);
        // The last argument lets the host repair a damaged file. The path object is released
        // straight after, as the open document does not depend on it.
        PDDoc user = PDDocOpen(name, ASGetDefaultFileSys(), nullptr, true);
        ASFileSysReleasePath(ASGetDefaultFileSys(), name);
        ASSERT_NE(user, nullptr);
        ImpoOutputRec out = result({cmyk(), {colour(L"Black"), kGold}});
        writer_.marksToFiles = toFiles;
        ImpoFileRef r = record(toFiles ? "copy.pdf" : "memory.pdf");
        ASSERT_TRUE(writer_.CreatePDFMarkFromFile(0, &r, source.wstring(), out, Own, NoTemplate));
        EXPECT_EQ(r.spareInts[1], 2);
        // The record must not report the source as damaged merely because it was already open in
        // the host.
        EXPECT_TRUE(r.damagedSource.getPath().empty());
        if (toFiles) {
            EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
            // The colour sets are CMYK and Black with Gold, so Gold is on page index 2, the third
            // page of the file.
            EXPECT_TRUE(inks(plates(path(r), 3), "Gold"));
        } else {
            ASSERT_NE(r.documentHandle, nullptr);
            // If the writer had worked in the open document instead of a copy, the handle would be
            // the user's own and the extra pages would land there.
            EXPECT_NE(r.documentHandle, user);
            EXPECT_EQ(PDDocGetNumPages(r.documentHandle), 3);
            // The mark document is closed before the user's is examined, so the checks below also
            // show that closing it leaves the user's document open.
            KvPDFTool::closeHostDocument(r.documentHandle);
        }
        EXPECT_EQ(PDDocGetNumPages(user), 1);
        // Either flag would make the host treat the user's document as changed and in need of
        // saving.
        EXPECT_EQ(PDDocGetFlags(user) & (PDDocNeedsSave | PDDocIsModified), 0);
        // One reference is the test's own. A higher count would mean the writer kept one, and the
        // PDDocClose below would not really close the document.
        EXPECT_EQ(PDDocGetRefCount(user), 1);
        PDDocClose(user);
        EXPECT_EQ(fptest::readFile(source), bytes);
    }
}

namespace {

// One string per page of the file, with the words of that page joined by single spaces.
struct Words {
    std::vector<std::string> pages;
};

// Runs the script and collects its output. A line starting with "page " opens a new string, and a
// line such as "word 10 20 60 30 Printer" adds "Printer" to it. Breaks between the mark's lines
// are lost, so expected texts read as one line.
Words pageTexts(const fs::path& file) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/jobticket/support/text_boxes.py").string(), file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Words w;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with start 0 can match just at the beginning, so this is a prefix test. A word
        // that comes before the first page line is dropped.
        if (line.rfind("page ", 0) == 0)
            w.pages.emplace_back();
        else if (line.rfind("word ", 0) == 0 && !w.pages.empty()) {
            std::istringstream l(line.substr(5));
            double box[4];
            std::string text;
            // The four coordinates are read just to step over them; what remains of the line is
            // the text.
            l >> box[0] >> box[1] >> box[2] >> box[3];
            std::getline(l >> std::ws, text);
            w.pages.back() += (w.pages.back().empty() ? "" : " ") + text;
        }
    }
    return w;
}

// A text mark with one rectangle of 300 by 40. The writer needs that rectangle: without one
// CreatePDFMark throws std::out_of_range.
ImpoMarkRec textMark(std::vector<std::wstring> lines) {
    ImpoMarkRec m;
    m.Text.vLines = std::move(lines);
    m.Text.font = L"Helvetica";
    m.Text.fontSize = 8;
    // These fields take the place of the placeholder line in vLines. For the front of sheet 1 the
    // second one becomes "Sheet 1 .1", with <<Surface>> filled from frontSuffix.
    m.Text.Content.vInfoTextFields = {L"<<Job Information Line from System>>",
                                      L"Sheet <<SheetNo>> <<Surface>>"};
    m.Text.Content.frontSuffix = L".1";
    m.Text.Content.backSuffix = L".2";
    m.Text.Content.targetProfileOn = 1;
    m.PieceInfo.vRects = {{0, 0, 300, 40}};
    return m;
}

} // namespace

TEST_F(PDFMarks, TextMarksFillTheInformationLinePerSurface) {
    // Two sheets with both sides give four pages, numbered 0 to 3 in the order front 1, back 1,
    // front 2, back 2. Unlike a logo mark, page 0 is already the page of a surface.
    ImpoOutputRec out = result({cmyk(), {colour(L"Black"), kGold}}, 3);
    ImpoMarkRec mark = textMark({L"Printer Ltd", L"Job Information Line from System", L"end"});
    // The writer fills in the placeholder line for each surface, yet the caller's mark must come
    // back with its lines as they were.
    const std::vector<std::wstring> before = mark.Text.vLines;
    ImpoFileRef r = record("text.pdf");
    // Started at -1, so the 3 expected below must have been set by the call.
    int32_t front = -1, back = -1;
    const auto backSide = Own;
    const auto dynamicMarks = KvPDF_Writer::DynamicMarks::Left;
    const auto sortColours = KvPDF_Writer::ColourOrder::Sorted;
    const uint8_t pageProof = 0;
    ASSERT_TRUE(writer_.CreatePDFMark(0, &r, mark, out, backSide, dynamicMarks, pageProof,
                                      ExposingWindowRec(), {}, front, back, sortColours, L"", L""));
    EXPECT_EQ(mark.Text.vLines, before);
    EXPECT_EQ(front, 3);
    EXPECT_EQ(back, 3);
    EXPECT_EQ(r.spareInts[1], 3);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
    const Words w = pageTexts(path(r));
    ASSERT_EQ(w.pages.size(), 4u);
    EXPECT_EQ(w.pages[0], "Printer Ltd Sheet 1 .1 Cyan Magenta Yellow Black end");
    // Sheet 2 has the same back colours but gets page 3, not this page, because the text holds the
    // sheet number.
    EXPECT_EQ(w.pages[1], "Printer Ltd Sheet 1 .2 Black Silver end");
    EXPECT_EQ(w.pages[2], "Printer Ltd Sheet 2 .1 Black Gold end");
    const auto& sheets = out.PrintLayout.vSignatures[0].vSheets;
    EXPECT_EQ(sheets[1].Front.vPlacedObjects[1].Details.pageInFile, 2);
    EXPECT_EQ(sheets[1].Back.vPlacedObjects[0].Details.pageInFile, 3);
}

TEST_F(PDFMarks, TextMarksWithoutThePlaceholderListNoColours) {
    ImpoOutputRec out = result({cmyk()}, 1);
    ImpoMarkRec mark = textMark({L"Printer Ltd", L"Proof"});
    ImpoFileRef r = record("plain.pdf");
    int32_t front = 0, back = 0;
    // OnFront is what leaves one page here. With Own, the same sidesCode 1 gives a front and a
    // back page, as the dynamic marks test shows.
    const auto backSide = OnFront;
    const auto dynamicMarks = KvPDF_Writer::DynamicMarks::Left;
    const auto sortColours = KvPDF_Writer::ColourOrder::Sorted;
    const uint8_t pageProof = 0;
    ASSERT_TRUE(writer_.CreatePDFMark(0, &r, mark, out, backSide, dynamicMarks, pageProof,
                                      ExposingWindowRec(), {}, front, back, sortColours, L"", L""));
    const Words w = pageTexts(path(r));
    ASSERT_EQ(w.pages.size(), 1u);
    EXPECT_EQ(w.pages[0], "Printer Ltd Proof");
}

TEST_F(PDFMarks, AMarkWithoutRectanglesStopsAndItsLinesStay) {
    ImpoOutputRec out = result({cmyk()}, 1);
    ImpoMarkRec mark = textMark({L"Job Information Line from System"});
    // The placeholder line is still there, so the call has something to fill in before it fails,
    // and the check after it shows that the lines survive an exception as well.
    mark.PieceInfo.vRects.clear();
    ImpoFileRef r = record("norect.pdf");
    int32_t front = 0, back = 0;
    EXPECT_THROW(writer_.CreatePDFMark(0, &r, mark, out, Own, KvPDF_Writer::DynamicMarks::Left, 0,
                                       ExposingWindowRec(), {}, front, back,
                                       KvPDF_Writer::ColourOrder::Sorted, L"", L""),
                 std::out_of_range);
    EXPECT_EQ(mark.Text.vLines, std::vector<std::wstring>{L"Job Information Line from System"});
    EXPECT_FALSE(fs::exists(path(r)));
}

TEST_F(PDFMarks, AnUnresolvedDynamicMarksFileOnlyTraces) {
    ImpoOutputRec out = result({cmyk()}, 1);
    ImpoMarkRec mark = textMark({L"Job Information Line from System"});
    ImpoFileRef r = record("dynamic.pdf");
    int32_t front = 0, back = 0;
    // Neither DynamicMarks.xml nor job.jdf exists in the fresh folder. The call must still succeed
    // and write the mark instead of failing on the lookup.
    ASSERT_TRUE(writer_.CreatePDFMark(
        0, &r, mark, out, Own, KvPDF_Writer::DynamicMarks::Filled, 0, ExposingWindowRec(), {},
        front, back, KvPDF_Writer::ColourOrder::Sorted, (dir_ / "DynamicMarks.xml").wstring(),
        (dir_ / "job.jdf").wstring()));
    // A front and a back page: only the back on the front leaves out the back.
    EXPECT_EQ(pageTexts(path(r)).pages.size(), 2u);
}

TEST_F(PDFMarks, TheMarksReplacerFillsTheVariablesOfTheTextMark) {
    // Ties the variable $[JobName] to Xml_JobName. The value comes from the ticket written next,
    // whose Product ancestor is named "Folder A".
    fptest::writeFile(dir_ / "DynamicMarks.xml",
                      R"(<DynamicMarks><Xml_JobName Variable="$[JobName]"/></DynamicMarks>)");
    fptest::writeFile(dir_ / "job.jdf",
                      R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      R"(<JDF xmlns="http://www.CIP4.org/JDFSchema_1_1" ID="r" Type="Imposition")"
                      R"( JobPartID="p" Status="Waiting" Version="1.3"><AncestorPool>)"
                      R"(<Ancestor Type="Product" DescriptiveName="Folder A"/></AncestorPool>)"
                      R"(</JDF>)");
    ImpoOutputRec out = result({cmyk()}, 1);
    ImpoMarkRec mark = textMark({L"Job $[JobName]"});
    ImpoFileRef r = record("replaced.pdf");
    int32_t front = 0, back = 0;
    ASSERT_TRUE(writer_.CreatePDFMark(
        0, &r, mark, out, OnFront, KvPDF_Writer::DynamicMarks::Filled, 0, ExposingWindowRec(), {},
        front, back, KvPDF_Writer::ColourOrder::Sorted, (dir_ / "DynamicMarks.xml").wstring(),
        (dir_ / "job.jdf").wstring()));
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", path(r).string()}).exitCode, 0);
    const Words w = pageTexts(path(r));
    ASSERT_EQ(w.pages.size(), 1u);
    EXPECT_EQ(w.pages[0], "Job Folder A");
    // Without leave to use dynamic marks the variable stays.
    ImpoFileRef kept = record("kept.pdf");
    // Uses the same mark again with both files present, so the result also shows that the first
    // call did not leave its replacement in the mark's lines.
    ASSERT_TRUE(writer_.CreatePDFMark(
        0, &kept, mark, out, OnFront, KvPDF_Writer::DynamicMarks::Left, 0, ExposingWindowRec(), {},
        front, back, KvPDF_Writer::ColourOrder::Sorted, (dir_ / "DynamicMarks.xml").wstring(),
        (dir_ / "job.jdf").wstring()));
    EXPECT_EQ(pageTexts(path(kept)).pages[0], "Job $[JobName]");
}
