// The sheet creation run and the mark and ink preparation around it, on mark files written
// with pikepdf (support/xmr_marks.py); sheets are read back with qpdf --check, pdftotext,
// Ghostscript's tiffsep and pikepdf (support/sheet_probe.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "colormatch/cmm_page.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/mark_color.h"
#include "base/obj_text_str.h"
#include "marks_replacer/pdf_sheet.h"
#include "marks_replacer/support/xmr_fixture.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool_util.h"
#include "support/barcode_decoders.h"
#include "support/test_support.h"

namespace {

// Builds one ink and hands its ownership to the table, so a caller that wants to change it later
// looks it up again with find, as the version test does with Gold. The alias is set only when one
// is given; the S1 case of the combination test passes "Gold" here, which makes it a placeholder
// that stands for a real ink.
void addSheetInk(SColTable& t, const char* name, int output, const char* alias = nullptr,
                 int purpose = 0, int overprint = 2) {
    auto ink = std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.5);
    ink->setOutput(output);
    if (alias)
        ink->setAlias(alias);
    ink->setPurpose(purpose);
    ink->setOverprint(overprint);
    t.add(std::move(ink));
}

// Flattens the collected messages to one "code:severity:text" line each, so that a test can search
// for a prefix: "53:2:" finds code 53 with severity 2 whatever its text, and "1643:1:CMYK" also
// ties the text. Changing the separators or their order breaks those searches.
std::string messagesOf(const AnyInfo& info) {
    std::string out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        // Both calls fill the same severity and code for message i. The narrow text is preferred,
        // and the wide one is converted only when no narrow text exists, so a message with neither
        // still yields its code and severity.
        const wchar_t* w = info.getMessageW(i, &severity, &code);
        const char* n = info.getMessage(i, &severity, &code);
        out += std::to_string(code) + ":" + std::to_string(severity) + ":";
        if (n)
            out += n;
        else if (w)
            out += FilePath(w).narrow();
        out += "\n";
    }
    return out;
}

class CreateSheet : public testing::Test {
protected:
    // Runs before each test and is also called by hand inside loops that need a fresh sheet per
    // case. The folder stays the same between such calls, so the new sheet saves over the
    // sheet.pdf of the case before. An ASSERT in here leaves only SetUp when it is called by hand,
    // not the test around it.
    void SetUp() override {
        costest::bindHost();
        registerColorMatchEngine();
        // The message list outlives the sheets that write to it. Without clearing it, a repeated
        // SetUp would let the next case find the warnings of the previous one.
        info_.clear();
        sheet_ = std::make_unique<PDFSheet>(FilePath(), FilePath(out().c_str()),
                                            FilePath(dir_.path().c_str()), &info_, FilePath(), 0);
        ASSERT_NE(sheet_->getPDDoc(), nullptr);
    }
    std::filesystem::path out() const { return dir_ / "sheet.pdf"; }
    // Writes a mark or content file from a JSON description and answers its path in the test's
    // folder. The checks are EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one; a failed script therefore marks the test as
    // failed but lets it run on.
    std::filesystem::path marks(const std::string& name, const std::string& json) {
        const std::filesystem::path file = dir_ / name;
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/xmr_marks.py").string(),
             file.string(), json});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(costest::qpdfCheck(file), "");
        return file;
    }
    // Fills in the parts of a placed object that most tests leave empty. The page counts from 0,
    // while the sheet's messages count from 1: page 5 in the die-line test is reported as "(6)".
    // Tests that need a position name for the content call the PlacedPDF constructor themselves.
    static PlacedPDF object(const std::filesystem::path& file, PlacedPDF::Kind kind,
                            const double* matrix, const double* clip, int page = 0) {
        return PlacedPDF(FilePath(file.c_str()), page, kind, SheetSide::Front, matrix, clip,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    }
    // Starts a sheet page of the kMedia size. Calling setup again on the same PDFSheet starts a
    // further page instead of replacing the first, which is why tests with several passes read
    // page 2, or the page given by numPages, afterwards.
    void setupSheet(const SColTable* inks) {
        sheet_->setup(inks, kMedia, 4, nullptr);
    }
    // Saves and checks the sheet; answers the probe's lines of page n.
    std::string savedProbe(int n = 0) {
        // The probe counts pages from 0, unlike pdftotext, pdftoppm and readSymbol, which count
        // from 1. After two setups savedProbe(1) and readSymbol(out(), 2) look at the same page.
        EXPECT_TRUE(sheet_->save(PDFTool::Save::Full));
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/marks_replacer/support/sheet_probe.py").string(),
             out().string(), std::to_string(n)});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    }
    // Reads the file on disk, not the sheet in memory, so savedProbe or a save has to come first.
    // The text of all pages is returned together; tests that compare single pages run pdftotext
    // with -f and -l instead.
    std::string text() {
        const fptest::RunResult r =
            fptest::runProgram({"pdftotext", "-layout", out().string(), "-"});
        EXPECT_EQ(r.exitCode, 0);
        return r.out;
    }
    // The plates Ghostscript separates the sheet into.
    std::set<std::string> plates() {
        // Like text, this needs a saved sheet. The tiffsep device writes one file per ink with the
        // ink's name in parentheses, next to a composite without any. For "s(Gold).tif" the
        // parentheses are at 1 and 6, so 4 characters from position 2 give "Gold"; s.tif has no
        // parenthesis and is skipped. Taking the last closing one keeps names that contain
        // parentheses whole. Since only file names matter, 10 dpi is enough.
        const std::filesystem::path tiffs = dir_ / "seps";
        std::filesystem::create_directories(tiffs);
        const fptest::RunResult r = fptest::runProgram(
            {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffsep", "-r10",
             "-o", (tiffs / "s.tif").string(), out().string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tiffs)) {
            const std::string f = e.path().filename().string();
            const size_t open = f.find('(');
            if (open != std::string::npos)
                names.insert(f.substr(open + 1, f.rfind(')') - open - 1));
        }
        return names;
    }

    // A mark page holding a QR code with the content, placed as a form at (300, 200); the bars
    // in the named colour when one is given.
    std::filesystem::path barcodeMarks(const std::string& name, const char* content,
                                       const char* barInk = nullptr) {
        // The base page also carries an ordinary text with $[JobName], so one file can show both
        // kinds of variable. It gets its own "plain_" name because the page with the symbol is
        // written to a second file.
        const auto plain = marks("plain_" + name, R"({"pages":[{"size":[1000,700],"texts":[)"
                                                  R"({"text":"Job $[JobName]","x":50,"y":650}]}]})");
        const std::filesystem::path file = dir_ / name;
        xmrtest::placeQrCode(plain, file, content, 300, 200, barInk);
        return file;
    }
    // zbarimg's reading of page n of a PDF file.
    std::string readSymbol(const std::filesystem::path& pdf, int n = 1) {
        // The page number in the stem keeps the images of different pages apart, and a later call
        // for the same page overwrites its image. With -singlefile pdftoppm adds no page number of
        // its own, so the result is exactly the stem plus ".pgm", the name passed to zbar.
        const std::string stem = (dir_ / ("symbol" + std::to_string(n))).string();
        fptest::runProgram({"pdftoppm", "-r", "150", "-gray", "-f", std::to_string(n), "-l",
                            std::to_string(n), "-singlefile", pdf.string(), stem});
        return fptest::zbar(stem + ".pgm");
    }

    // The sheet's size, and the size of most mark pages here. Used as the clip of a mark it makes
    // the mark cover the whole sheet, which is the case where the mark page can become the page
    // content itself.
    static constexpr double kMedia[4] = {0, 0, 1000, 700};
    // The order of these members matters at the end of a test: members are destroyed in reverse,
    // so the sheet goes first, while the message list it points to and the folder holding its
    // files still exist.
    fptest::TempDir dir_;
    AnyInfo info_;
    std::unique_ptr<PDFSheet> sheet_;
};

} // namespace

TEST_F(CreateSheet, ASingleFullSheetMarkBecomesThePageContent) {
    const auto file = marks("marks.pdf",
                            R"({"pages":[{"size":[1000,700],"trim":[10,10,990,690],)"
                            R"("texts":[{"text":"Sheet of job 66","x":100,"y":600}]}]})");
    setupSheet(nullptr);
    // No matrix and a clip equal to the media box: the mark fills the sheet and is the only
    // object. Under these conditions its content is taken over directly, which the probe shows
    // below as "do 0".
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    EXPECT_EQ(sheet_->numPages(), 1);
    EXPECT_EQ(sheet_->highestMarksPage(), 0);
    ASSERT_NE(sheet_->marksDocument(), nullptr);
    const std::string probe = savedProbe();
    EXPECT_NE(probe.find("trim [10.0, 10.0, 990.0, 690.0]"), std::string::npos) << probe;
    EXPECT_NE(probe.find("do 0\n"), std::string::npos) << probe; // unwrapped, no form call
    EXPECT_NE(probe.find("sheet 1 "), std::string::npos) << probe;
    EXPECT_NE(text().find("Sheet of job 66"), std::string::npos);
}

TEST_F(CreateSheet, TheMarkPageGivesItsTrimBoxOnlyWithinTwoPoints) {
    const struct {
        double width;
        // The sheet is 1000 wide. A page of 1000 or 1001 is at most 1 point off and passes its
        // trim box on; 1003 is 3 points off and does not. The cases leave a gap on either side of
        // the limit instead of testing it exactly.
        bool trim;
    } cases[] = {{1000, true}, {1001, true}, {1003, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Each width needs a sheet with no mark on it yet. On a reused sheet the next setup would
        // add a second page, while savedProbe without an argument reads the first.
        SetUp();
        const std::string json = R"({"pages":[{"size":[)" + std::to_string(c.width) +
                                 R"(,700],"trim":[20,20,980,680],"rects":[{"rect":[0,0,50,50]}]}]})";
        const auto file = marks("marks" + std::to_string(c.width) + ".pdf", json);
        setupSheet(nullptr);
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true}));
        const std::string probe = savedProbe();
        EXPECT_EQ(probe.find("trim [20.0, 20.0, 980.0, 680.0]") != std::string::npos, c.trim)
            << probe;
    }
}

TEST_F(CreateSheet, PlacementMatrixAndMediaBoxOriginGiveThePrefix) {
    // The mark page starts at (10, 20); placed 100 right and 50 up under an identity trim
    // matrix, its text lands at 100 - 10 + 100 points from the sheet's left edge.
    const auto file = marks("marks.pdf", R"({"pages":[{"size":[300,100],"origin":[10,20],)"
                                         R"("texts":[{"text":"Shifted","x":100,"y":60}]}]})");
    setupSheet(nullptr);
    // The clip at (50, 40) deliberately differs from the shift of (100, 50), so the expected
    // prefix can only come from the matrix and the page origin, not from the clip.
    const double m[6] = {1, 0, 0, 1, 100, 50};
    const double clip[4] = {50, 40, 500, 300};
    PlacedPDF mark = object(file, PlacedPDF::Kind::Mark, m, clip);
    mark.setTrimMatrix(nullptr);
    sheet_->addPlacedObject(mark);
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true}));
    const std::string probe = savedProbe();
    // The order of the two operators is part of the expectation: the placement comes first and the
    // move by minus the origin second, since in PDF the later cm acts on the content first. The
    // page corner (10, 20) goes to (0, 0) and from there to (100, 50).
    EXPECT_NE(probe.find("cm 1.0000 0.0000 0.0000 1.0000 100.0000 50.0000 cm\n"
                         "cm 1 0 0 1 -10.0000 -20.0000 cm\n"),
              std::string::npos)
        << probe;
    EXPECT_NE(probe.find("do 1\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sheet 1 ['/Fm1']"), std::string::npos) << probe;
    const fptest::RunResult bbox =
        fptest::runProgram({"pdftotext", "-bbox", out().string(), "-"});
    // In the -bbox output the coordinates stand in the tag before the word, so the last xMin ahead
    // of ">Shifted<" belongs to it. Adding 6 skips the attribute name, the equals sign and the
    // quote, and stod stops at the closing quote.
    const size_t word = bbox.out.find(">Shifted<");
    ASSERT_NE(word, std::string::npos) << bbox.out;
    const size_t x = bbox.out.rfind("xMin=\"", word);
    EXPECT_NEAR(std::stod(bbox.out.substr(x + 6)), 190.0, 0.5);
}

TEST_F(CreateSheet, EqualMatricesGiveNoPrefixAndPagesOfOneFileShareTheMarksDocument) {
    const auto file = marks("marks.pdf", R"({"pages":[{"size":[300,100],"rects":[{"rect":[0,0,9,9]}]},)"
                                         R"({"size":[300,100],"rects":[{"rect":[0,0,8,8]}]}]})");
    setupSheet(nullptr);
    const double m[6] = {1, 0, 0, 1, 0, 0};
    const double left[4] = {0, 0, 300, 100};
    const double right[4] = {400, 0, 700, 100};
    const double shifted[6] = {1, 0, 0, 1, 400, 0};
    // The two marks are pages 0 and 1 of the same file, so the highest marks page is 1 after the
    // run. Their clips are as large as the page and do not overlap, and each mark becomes a form
    // of its own, Fm1 and Fm2.
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, m, left, 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, shifted, right, 1));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true}));
    EXPECT_EQ(sheet_->highestMarksPage(), 1);
    const std::string probe = savedProbe();
    // Placement equals trim matrix: only the trim matrix itself, outside the form.
    EXPECT_EQ(probe.find("cm 1.0000 0.0000 0.0000 1.0000 400.0000 0.0000 cm\ncm"),
              std::string::npos)
        << probe;
    EXPECT_NE(probe.find("sheet 2 ['/Fm1', '/Fm2']"), std::string::npos) << probe;
}

TEST_F(CreateSheet, ContentFilesAreOpenedOnlyForVariableMarkTexts) {
    // Without mark texts the content file is never opened, so a missing one does no harm.
    const auto plain = marks("plain.pdf", R"({"pages":[{"size":[1000,700],"rects":[{"rect":[0,0,9,9]}]}]})");
    setupSheet(nullptr);
    const double clip[4] = {100, 100, 400, 400};
    sheet_->addPlacedObject(object(plain, PlacedPDF::Kind::Mark, nullptr, kMedia));
    // This path is never created in the test. An attempt to open it would leave a message or fail
    // the run, so a true result with an empty message list proves that it was left alone.
    sheet_->addPlacedObject(object(dir_ / "missing.pdf", PlacedPDF::Kind::Content, nullptr, clip));
    EXPECT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    EXPECT_EQ(info_.count(), 0) << messagesOf(info_);

    // With texts it is opened to resolve them: the missing file fails the run, the page stays.
    const auto texts = marks("texts.pdf", R"({"pages":[{"size":[1000,700],)"
                                          R"("texts":[{"text":"$[ProductName]","x":10,"y":10}]}]})");
    sheet_->setup(nullptr, kMedia, 2, nullptr);
    // Drops the documents held from the first run, so the second one has to open its files anew
    // and cannot pass on something still cached.
    sheet_->releaseCaches({.contents = true, .marks = true});
    sheet_->addPlacedObject(object(texts, PlacedPDF::Kind::Mark, nullptr, kMedia));
    sheet_->addPlacedObject(object(dir_ / "missing.pdf", PlacedPDF::Kind::Content, nullptr, clip));
    EXPECT_FALSE(sheet_->createSheet({.placeMarks = true}));
    // The second setup has already added its page when the run fails, and the failure does not
    // take it away: one page from the first run and one from this run make 2.
    EXPECT_EQ(sheet_->numPages(), 2);
    EXPECT_NE(messagesOf(info_).find("53:2:"), std::string::npos) << messagesOf(info_);
    // The objects' borrowed documents are cleared after every run.
    for (const auto& p : sheet_->placedObjects())
        EXPECT_EQ(p->document, nullptr);
}

TEST_F(CreateSheet, AnAbortKeepsTheObjectsProcessedSoFar) {
    const auto file = marks("marks.pdf", R"({"pages":[{"size":[100,100],"rects":[{"rect":[0,0,9,9]}]}]})");
    setupSheet(nullptr);
    // Four marks of 100 points, 200 apart: the clips run 0 to 100, 200 to 300, 400 to 500 and 600
    // to 700. None overlaps another, so the number of forms on the sheet tells how far the run
    // got.
    for (int i = 0; i < 4; ++i) {
        const double m[6] = {1, 0, 0, 1, 200.0 * i, 0};
        const double clip[4] = {200.0 * i, 0, 200.0 * i + 100, 100};
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, m, clip));
    }
    int polls = 0;
    // The callback counts its own calls through the data pointer, because only a lambda without
    // captures converts to a plain function pointer. The first poll answers 0 and the second 1, so
    // the run stops with two of the four marks placed. An abort is not a failure here: createSheet
    // still answers true and the sheet can be saved.
    AnyAbort abort([](void* data) -> uint16_t { return ++*static_cast<int*>(data) >= 2; },
                   &polls);
    EXPECT_TRUE(sheet_->createSheet({.placeMarks = true, .abort = &abort}));
    const std::string probe = savedProbe();
    EXPECT_NE(probe.find("sheet 2 ['/Fm1', '/Fm2']"), std::string::npos) << probe;
}

TEST_F(CreateSheet, MarksOfTheOtherPrintIntentAreDropped) {
    const auto file = marks(
        "marks.pdf", R"({"pages":[{"size":[1000,700],"forms":[)"
                     R"({"text":"Plate mark","x":50,"y":600,"intent":"Plate"},)"
                     R"({"text":"Proof mark","x":50,"y":500,"intent":"Proof"},)"
                     R"({"text":"Any mark","x":50,"y":400}]}]})");
    // Intent 0 keeps both labelled marks, 1 keeps the plate mark and 2 the proof mark. The form
    // without an intent has to survive in every case, so it is checked in the loop and has no
    // column in the table.
    const struct {
        int intent;
        bool plate, proof;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent);
        SetUp();
        setupSheet(nullptr);
        // The intent belongs to the sheet object and has to be set before createSheet. The
        // repeated SetUp replaces the object, so no value carries over from the case before.
        sheet_->printIntent = c.intent;
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true}));
        savedProbe();
        const std::string t = text();
        EXPECT_EQ(t.find("Plate mark") != std::string::npos, c.plate) << t;
        EXPECT_EQ(t.find("Proof mark") != std::string::npos, c.proof) << t;
        EXPECT_NE(t.find("Any mark"), std::string::npos) << t;
    }
}

TEST_F(CreateSheet, MarkPlatesTakeTheJobsInks) {
    const auto file = marks("marks.pdf",
                            R"({"pages":[{"size":[1000,700],"rects":[)"
                            R"({"rect":[0,0,10,10],"ink":"C"},{"rect":[20,0,30,10],"ink":"S1"},)"
                            R"({"rect":[40,0,50,10],"ink":"S2"},{"rect":[60,0,70,10],"ink":"B"}]}]})");
    // The job has two process inks and one spot ink, while the mark file uses two spot
    // placeholders. S1 is matched with Gold, the only spot ink, and nothing is left for S2, which
    // must end up ignored and without an alias.
    SColTable inks(10);
    addSheetInk(inks, "Cyan", kOutputSeparate);
    addSheetInk(inks, "Black", kOutputSeparate);
    addSheetInk(inks, "Gold", kOutputSeparate);
    setupSheet(&inks);
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true, .automaticMarks = true}))
        << messagesOf(info_);
    // The table is read after the run. It now holds the mark file's names beside the job's inks,
    // and the alias is what links "C" to Cyan or "S1" to Gold.
    const SColTable& t = *sheet_->inkTable();
    const struct {
        const char* name;
        const char* alias;
        int output;
        int purpose;
    } expected[] = {{"C", "Cyan", kOutputSeparate, 0},
                    {"B", "Black", kOutputSeparate, 0},
                    {"S1", "Gold", kOutputSeparate, 0},
                    {"S2", nullptr, kOutputIgnore, 4}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const SColor* ink = t.find(e.name);
        ASSERT_NE(ink, nullptr);
        if (e.alias)
            EXPECT_STREQ(ink->getAlias(), e.alias);
        else
            EXPECT_EQ(ink->getAlias(), nullptr);
        EXPECT_EQ(ink->getOutput(), e.output);
        EXPECT_EQ(ink->getPurpose(), e.purpose);
    }
    savedProbe();
    // The placeholders print on the job's plates; the ignored one is gone.
    const std::set<std::string> p = plates();
    // Only Gold is looked for by name, since tiffsep writes the four process plates whether or not
    // the page uses them; a Cyan or Black file would prove nothing.
    EXPECT_TRUE(p.count("Gold")) << fptest::readFile(out()).size();
    for (const char* gone : {"C", "S1", "S2", "B"})
        EXPECT_FALSE(p.count(gone)) << gone;
}

TEST_F(CreateSheet, CombinationMarksTakeTheVariantOfTheSheetsInks) {
    const auto file = marks(
        "combi.pdf",
        R"({"pages":[{"size":[1000,700],"forms":[{"text":"Strip CMYK","x":50,"y":600,)"
        R"("combi":"CMYK","process":["Cyan","Magenta","Yellow","Black"],"alternatives":[)"
        R"({"text":"Strip K","combi":"K","process":["Black"]},)"
        R"({"text":"Strip CK","combi":"CK","process":["Cyan","Black"]}]}]}]})");
    // The warning is the one code expected, or 0 for none. The pairs hold the name of the mark and
    // the name of the variant that replaced it, and stay empty when the mark itself is kept.
    // Counting sheet inks a variant lacks for Cyan and Magenta: CMYK lacks 0, CK lacks Magenta, K
    // lacks both. CMYK wins but adds Yellow and Black, hence 1643. With S1 added to all four
    // process inks, CMYK lacks 1, CK 3 and K 4, hence 1642.
    const struct {
        std::vector<const char*> inks;
        const char* shown;
        std::vector<std::pair<std::string, std::string>> pairs;
        int warning;
    } cases[] = {
        // The mark itself fits: nothing replaced, no pair recorded.
        {{"Cyan", "Magenta", "Yellow", "Black"}, "Strip CMYK", {}, 0},
        {{"Black"}, "Strip K", {{"CMYK", "K"}}, 0},
        {{"Cyan", "Black"}, "Strip CK", {{"CMYK", "CK"}}, 0},
        // Nothing fits exactly: the variant missing the fewest inks wins; 1643 tells of inks
        // it adds, 1642 of inks the sheet has and it lacks (here the placeholder S1).
        {{"Cyan", "Magenta"}, "Strip CMYK", {}, 1643},
        {{"Cyan", "Magenta", "Yellow", "Black", "S1"}, "Strip CMYK", {}, 1642},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        SetUp();
        SColTable inks(8);
        // Only S1 gets an alias. It counts as an ink of the sheet that no variant covers, which is
        // what brings up warning 1642 in the last case.
        for (const char* name : c.inks)
            addSheetInk(inks, name, kOutputSeparate,
                        std::string(name) == "S1" ? "Gold" : nullptr);
        setupSheet(&inks);
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
        EXPECT_EQ(sheet_->replacedNames(), c.pairs);
        // Both codes are looked up in every case and compared with the expected one, so a warning
        // that should not be there fails the test just as a missing one does. With 0 expected,
        // neither may appear.
        for (int code : {1642, 1643})
            EXPECT_EQ(messagesOf(info_).find(std::to_string(code) + ":1:" + "CMYK") !=
                          std::string::npos,
                      c.warning == code)
                << messagesOf(info_);
        savedProbe();
        const std::string t = text();
        // All three variants are searched each time, so the test also fails when a replaced
        // variant stays on the page beside the chosen one. The line break ties the match to the
        // end of the printed line.
        for (const char* shown : {"Strip CMYK", "Strip K", "Strip CK"})
            EXPECT_EQ(t.find(std::string(shown) + "\n") != std::string::npos,
                      std::string(shown) == c.shown)
                << shown << "\n"
                << t;
    }
}

TEST_F(CreateSheet, InspectionControlSheetsKeepOnlyTheirMarks) {
    const auto file = marks(
        "inspection.pdf",
        R"({"pages":[{"size":[1000,700],"forms":[)"
        R"({"text":"Inspection","x":50,"y":600,"inspection":true},)"
        R"({"text":"Ordinary","x":50,"y":500,"inspection":false},{"text":"Plain","x":50,"y":400}]}]})");
    // This test works on the mark file through PDFTool and does not use the sheet from SetUp. The
    // result is saved under the sheet's path only so that text() can read it.
    PDFTool tool(FilePath(file.c_str()), &info_);
    ASSERT_NE(tool.getPDDoc(), nullptr);
    // The answer 2 matches the forms that go: the one labelled false and the one without a label.
    // Only an explicit true keeps a form.
    EXPECT_EQ(tool.keepInspectionControlMarks(0), 2);
    tool.setTargetPath(FilePath(out().c_str()));
    ASSERT_TRUE(tool.save(PDFTool::Save::Full));
    const std::string t = text();
    EXPECT_NE(t.find("Inspection"), std::string::npos) << t;
    EXPECT_EQ(t.find("Ordinary"), std::string::npos) << t;
    EXPECT_EQ(t.find("Plain"), std::string::npos) << t;
}

TEST_F(CreateSheet, MarkTextsShowTheJobsValuesOnEverySheet) {
    const auto file = marks(
        "texts.pdf",
        R"({"pages":[{"size":[1000,700],"texts":[)"
        R"({"text":"Product $[ProductName]","x":50,"y":650},)"
        R"({"text":"Side $[Side]","x":50,"y":620},)"
        R"({"text":"Inks $[InkCode]","x":50,"y":590},)"
        R"({"text":"Position $[Pos] width $[TrimW]","x":120,"y":200},)"
        R"({"text":"Static text","x":50,"y":560}]}]})");
    const auto content = dir_ / "content.pdf";
    // An empty file is not a PDF, so any attempt to open it would fail. The run can succeed only
    // if the position and the width come from the values set on the object below.
    fptest::writeFile(content, "");
    SColTable inks(8);
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black", "Gold"})
        addSheetInk(inks, name, kOutputSeparate);
    // Two passes on one sheet object give two pages with different products. This shows that
    // filling in "Folder A" does not use up the variables of the marks document, and that writing
    // "Folder B" does not change the page made before.
    for (const wchar_t* product : {L"Folder A", L"Folder B"}) {
        SCOPED_TRACE(FilePath(product).narrow());
        sheet_->setup(&inks, kMedia, 4, nullptr);
        // Dynamic marks stay with the sheet across setups, so they are cleared before the next
        // product's values are added. The product brings its own value; the other four get a null
        // value and are worked out from the sheet, its inks or the content page.
        sheet_->clearDynamicMarks();
        sheet_->addDynamicMark(DynamicMark(L"$[ProductName]", 0, product, 0));
        sheet_->addDynamicMark(DynamicMark(L"$[Side]", 14, nullptr, 0));
        sheet_->addDynamicMark(DynamicMark(L"$[InkCode]", 15, nullptr, 0));
        sheet_->addDynamicMark(DynamicMark(L"$[Pos]", 5, nullptr, 0));
        sheet_->addDynamicMark(DynamicMark(L"$[TrimW]", 11, nullptr, 0));
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        // The content page under the position text: known from its boxes, never opened.
        const double clip[4] = {100, 100, 500, 400};
        PlacedPDF page(FilePath(content.c_str()), 0, PlacedPDF::Kind::Content, SheetSide::Front,
                       nullptr, clip, nullptr, nullptr, L"A1", nullptr, nullptr, nullptr, 2);
        // At 72 points to the inch, 283.4646 points are 283.4646 / 72 * 25.4 = 100.0 mm, the width
        // expected in the text. Media and trim box are the same, so no margin comes into it.
        const double trim[4] = {0, 0, 283.4646, 300};
        page.setPageTrimBox(trim);
        page.setPageMediaBox(trim);
        sheet_->addPlacedObject(page);
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    }
    savedProbe(1);
    const fptest::RunResult first =
        fptest::runProgram({"pdftotext", "-f", "1", "-l", "1", out().string(), "-"});
    const fptest::RunResult second =
        fptest::runProgram({"pdftotext", "-f", "2", "-l", "2", out().string(), "-"});
    for (const auto& [t, product] :
         {std::pair{first.out, "Folder A"}, std::pair{second.out, "Folder B"}}) {
        EXPECT_NE(t.find(std::string("Product ") + product), std::string::npos) << t;
        EXPECT_NE(t.find("Side Front"), std::string::npos) << t;
        // Five inks are in the table: the four process colours are summed up as CMYK and Gold is
        // counted as +1.
        EXPECT_NE(t.find("Inks CMYK+1"), std::string::npos) << t;
        EXPECT_NE(t.find("Position A1 width 100.0mm"), std::string::npos) << t;
        EXPECT_NE(t.find("Static text"), std::string::npos) << t;
        // A remaining "$[" would mean that some variable was not filled in, including one that a
        // longer text splits over several runs and the searches above do not name.
        EXPECT_EQ(t.find("$["), std::string::npos) << t;
    }
    // The marks file itself keeps its variables for the next sheets.
    ASSERT_NE(sheet_->marksDocument(), nullptr);
    EXPECT_FALSE(sheet_->marksDocument()->getPDDoc() == nullptr);
}

TEST_F(CreateSheet, InkVariablesRepeatTheTextOncePerInk) {
    const auto file = marks("inks.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                        R"({"text":"Plate $[InkName]","x":50,"y":650}]}]})");
    SColTable inks(8);
    addSheetInk(inks, "Black", kOutputSeparate);
    addSheetInk(inks, "Gold", kOutputSeparate);
    addSheetInk(inks, "Silver", kOutputSeparate);
    setupSheet(&inks);
    sheet_->addDynamicMark(DynamicMark(L"$[InkName]", 1, nullptr, 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    // The copies lie on top of each other, one per plate: read from the content itself.
    const std::string probe = savedProbe();
    // The probe prints the ink a text is painted in, followed by its words, so one line checks the
    // copy and its colour together. A copy with the right words in the wrong ink would not match.
    for (const char* line : {"text Black Plate Black\n", "text Gold Plate Gold\n",
                             "text Silver Plate Silver\n"})
        EXPECT_NE(probe.find(line), std::string::npos) << line << probe;
    // Each copy is painted in its own ink.
    const std::set<std::string> p = plates();
    // Black is left out because tiffsep always writes a Black plate; only the spot plates show
    // that the copies really reached their inks.
    EXPECT_TRUE(p.count("Gold") && p.count("Silver")) << p.size();
}

TEST_F(CreateSheet, BarcodesWithVariablesAreDrawnAgainWithTheValues) {
    // A QR code whose content is "$[JobName]", placed on the mark page as a form.
    const auto plain = marks("plain.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                          R"({"text":"Job $[JobName]","x":50,"y":650}]}]})");
    const std::filesystem::path file = dir_ / "barcode.pdf";
    {
        PDFTool tool(FilePath(plain.c_str()), &info_);
        ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(32));
        ASSERT_TRUE(qr->SetContent("$[JobName]"));
        qr->SetModuleWidth(2.0);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(qr.get()));
        ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted))
            << messagesOf(info_);
        // The generator adds the symbol as a new last page. The plain file has one page, so drawn
        // is 1 here.
        const int32_t drawn = tool.numPages() - 1;
        {
            // The inner block ends the page holders and the form before deletePages runs, so
            // nothing here still holds the drawn page when it is removed. The form has to be
            // placed on page 0 before that, since it is made from the drawn page.
            PageHolder from(tool.getPDDoc(), drawn);
            PageHolder to(tool.getPDDoc(), 0);
            PDFXObject form(tool.getCosDoc(), from.get(), dir_.path().c_str(), nullptr);
            const double at[6] = {1, 0, 0, 1, 300, 200};
            ASSERT_TRUE(PDFTool::placeXObject(
                tool.getCosDoc(), to.get(), PDPageGetCosResources(to.get()), form, nullptr, at,
                nullptr, nullptr, nullptr, nullptr, PDFTool::Stacking::OnTop));
        }
        tool.deletePages(drawn, drawn);
        tool.setTargetPath(FilePath(file.c_str()));
        ASSERT_TRUE(tool.save(PDFTool::Save::Full));
    }
    for (const wchar_t* value : {L"Sheet 66 / A", L"Sheet 66 / B"}) {
        sheet_->setup(nullptr, kMedia, 1, nullptr);
        sheet_->clearDynamicMarks();
        sheet_->addDynamicMark(DynamicMark(L"$[JobName]", 0, value, 0));
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    }
    savedProbe(1);
    // The skip comes after savedProbe, so even on a machine without the decoders the run, the save
    // and the qpdf check are still tested.
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    for (int page : {1, 2}) {
        const std::string stem = (dir_ / ("sheet" + std::to_string(page))).string();
        fptest::runProgram({"pdftoppm", "-r", "150", "-gray", "-f", std::to_string(page), "-l",
                            std::to_string(page), "-singlefile", out().string(), stem});
        EXPECT_EQ(fptest::zbar(stem + ".pgm"), page == 1 ? "Sheet 66 / A" : "Sheet 66 / B");
    }
    const fptest::RunResult t = fptest::runProgram({"pdftotext", out().string(), "-"});
    EXPECT_NE(t.out.find("Job Sheet 66 / A"), std::string::npos) << t.out;
}

TEST_F(CreateSheet, SheetIdBarcodesCarryTheCodeOfTheSheet) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    // The product name "AB" gives the number 135 that a second integer of -2 stands for.
    const auto code = [](bool details, int a, int sheet, int addend, bool flag) {
        ObjTextStr t("4711");
        if (details)
            t.makeSheetIdDetails(a, sheet, addend, ObjTextStr::sheetIdFlagOf(flag),
                                 ObjTextStr::SheetIdDigits::Five,
                                 ObjTextStr::SheetIdVariant::Hashed);
        else
            t.makeSheetIdCode(a, sheet, addend, ObjTextStr::sheetIdFlagOf(flag),
                              ObjTextStr::SheetIdDigits::Five, ObjTextStr::SheetIdVariant::Hashed);
        return t.bytes;
    };
    struct Case {
        const wchar_t* name;
        const char* content;
        std::string expected; // empty: the barcode stays as it was
    };
    // The arguments in the barcode are ordered differently from those of the lambda: in
    // "12,-2,1,5" the third is the flag and the fourth the addend, giving code(false, 12, 135, 5,
    // true). "3,7,0" has no fourth, so the addend is 0. Two arguments are too few, and text ahead
    // of the variable also rules the code out, so in the last two cases the symbol must stay as it
    // was.
    const Case cases[] = {
        {L"$[ZIRA]", "$[ZIRA:12,-2,1,5]", code(false, 12, 135, 5, true)},
        {L"$[ZIRA]", "$[ZIRA:3,7,0]", code(false, 3, 7, 0, false)},
        {L"$[ZIRADetails]", "$[ZIRADetails:12,-2,1,5]", code(true, 12, 135, 5, true)},
        {L"$[ZIRA]", "$[ZIRA:12,5]", ""},
        {L"$[ZIRA]", "Sheet $[ZIRA:12,-2,1,5]", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const auto file = barcodeMarks("zira" + std::to_string(n++) + ".pdf", c.content);
        // Read from the mark file before the run, because the cases that change nothing are
        // compared with what the symbol really said.
        const std::string before = readSymbol(file);
        sheet_->setup(nullptr, kMedia, 1, nullptr);
        sheet_->clearDynamicMarks();
        sheet_->addDynamicMark(DynamicMark(L"$[ProductName]", 0, L"AB", 0));
        sheet_->addDynamicMark(DynamicMark(c.name, 0, L"4711", 0));
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
        ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        // Each case adds a page to the same sheet, so the page count, which equals the number of
        // the last page counted from 1, picks the page of this case.
        EXPECT_EQ(readSymbol(out(), sheet_->numPages()), c.expected.empty() ? before : c.expected);
    }
}

TEST_F(CreateSheet, BarcodesNamingAnInkArePrintedOncePerInkOnItsPlate) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    // "All" is the PDF colorant that marks every plate. Without a split per ink, the same symbol
    // would therefore stand on all plates at once, and no plate would name its own ink.
    const auto file = barcodeMarks("plates.pdf", "Plate $[InkName]", "All");
    SColTable inks(8);
    addSheetInk(inks, "Black", kOutputSeparate);
    addSheetInk(inks, "Gold", kOutputSeparate);
    addSheetInk(inks, "Silver", kOutputSeparate);
    setupSheet(&inks);
    sheet_->addDynamicMark(DynamicMark(L"$[InkName]", 1, nullptr, 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
    EXPECT_EQ(costest::qpdfCheck(out()), "");
    // Every plate carries the symbol of its own ink, whole: the copies overprint each other.
    const std::filesystem::path tiffs = dir_ / "plates";
    std::filesystem::create_directories(tiffs);
    // Unlike plates(), this run has to give images a decoder can read, so it renders at 150 dpi.
    // The file names follow the same pattern, "s(Gold).tif" for Gold.
    const fptest::RunResult r = fptest::runProgram(
        {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffsep", "-r150", "-o",
         (tiffs / "s.tif").string(), out().string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* ink : {"Black", "Gold", "Silver"}) {
        SCOPED_TRACE(ink);
        const std::filesystem::path plate = tiffs / (std::string("s(") + ink + ").tif");
        ASSERT_TRUE(std::filesystem::exists(plate));
        EXPECT_EQ(fptest::zbar(plate), std::string("Plate ") + ink);
    }
}

// A barcode's variables of the content object read the content page under the barcode, as a
// text's do: the position name and trim width of the page it stands on.
TEST_F(CreateSheet, BarcodesReadTheContentPageUnderThem) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    const auto file = barcodeMarks("under.pdf", "Pos $[Pos] W $[TrimW]");
    // The same page drawn as one form moved 400 to the right: the barcode inside it too.
    const auto nested = dir_ / "nested.pdf";
    // contents_coalesce first joins the page's content into one stream, so that read_bytes returns
    // all of it. The old resources move into the outer form, and the page keeps only a reference
    // to that form. The barcode then sits two levels deep, and its place on the sheet follows only
    // when both matrices are applied.
    const fptest::RunResult wrapped = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "page = pdf.pages[0]\n"
         "page.contents_coalesce()\n"
         "outer = pikepdf.Stream(pdf, page.obj.Contents.read_bytes())\n"
         "outer.Type = pikepdf.Name.XObject\n"
         "outer.Subtype = pikepdf.Name.Form\n"
         "outer.BBox = [0, 0, 1000, 700]\n"
         "outer.Resources = page.obj.Resources\n"
         "page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Outer=outer))\n"
         "page.obj.Contents = pdf.make_stream(b'q 1 0 0 1 400 0 cm /Outer Do Q')\n"
         "pdf.save(sys.argv[2])\n",
         file.string(), nested.string()});
    ASSERT_EQ(wrapped.exitCode, 0) << wrapped.out;
    const auto content = dir_ / "content.pdf";
    fptest::writeFile(content, "");
    struct Case {
        const char* what;
        const std::filesystem::path* marks;
        double a1[4], b2[4]; // the two content pages' places; the barcode is at (300, 200)
        const char* expected;
    };
    // The barcode at (300, 200) lies in the rectangle from 100 to 500 across. The second case
    // swaps the two places, so the answer has to follow the position and not the order of the
    // objects. In the third the outer form moves the barcode to 300 + 400 = 700, inside B2's 600
    // to 900; reading its place from the inner form alone would give A1.
    const Case cases[] = {
        {"A1 under the barcode", &file, {100, 100, 500, 400}, {600, 100, 900, 400},
         "Pos A1 W 100.0mm"},
        {"B2 under the barcode", &file, {600, 100, 900, 400}, {100, 100, 500, 400},
         "Pos B2 W 50.0mm"},
        {"B2 under the barcode inside a moved form", &nested, {100, 100, 500, 400},
         {600, 100, 900, 400}, "Pos B2 W 50.0mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheet_->setup(nullptr, kMedia, 1, nullptr);
        sheet_->clearDynamicMarks();
        sheet_->addDynamicMark(DynamicMark(L"$[Pos]", 5, nullptr, 0));
        sheet_->addDynamicMark(DynamicMark(L"$[TrimW]", 11, nullptr, 0));
        sheet_->addPlacedObject(object(*c.marks, PlacedPDF::Kind::Mark, nullptr, kMedia));
        // The widths differ so that the barcode shows which page was read: 283.4646 points are 100
        // mm and 141.7323 points are 50 mm. The content file is empty, so both can only come from
        // the boxes set here.
        for (const auto& [name, clip, width] :
             {std::tuple{L"A1", c.a1, 283.4646}, std::tuple{L"B2", c.b2, 141.7323}}) {
            PlacedPDF page(FilePath(content.c_str()), 0, PlacedPDF::Kind::Content, SheetSide::Front,
                           nullptr, clip, nullptr, nullptr, name, nullptr, nullptr, nullptr, 2);
            const double trim[4] = {0, 0, width, 300};
            page.setPageTrimBox(trim);
            page.setPageMediaBox(trim);
            sheet_->addPlacedObject(page);
        }
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
        ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        EXPECT_EQ(readSymbol(out(), sheet_->numPages()), c.expected);
    }
}

// Code 128 as a barcode font of a mark page shows it: the start character of the set, the
// symbol values' characters, the check character and the stop (each value as the font maps it).
std::string fontCode128(const std::string& data, bool numeric) {
    // Maps a symbol value to the font's character: 0 to 194, 1 to 94 to the printable ASCII codes
    // from 33 on, and higher values up by 100. Value 33 gives 65, "A". Codes from 128 on are
    // written as two UTF-8 bytes to match pdftotext: start C is 105, code 205 or 0xCD, which
    // becomes 0xC3 0x8D.
    const auto character = [](int v) -> std::string {
        const int code = v == 0 ? 194 : v <= 94 ? v + 32 : v + 100;
        // WinAnsi and Latin-1 agree on these codes: pdftotext gives the code's character.
        if (code < 0x80)
            return std::string(1, char(code));
        return std::string{char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
    };
    std::string shown = character(numeric ? 105 : 104);
    // The start value counts into the check sum without a weight; the symbols after it are
    // weighted 1, 2, 3 and so on. For "AB12" in set B the values are 33, 34, 17 and 18: 104 + 33 +
    // 68 + 51 + 72 = 328, and 328 mod 103 is 19, shown as the character "3".
    int sum = numeric ? 105 : 104;
    // Set C packs two digits into one symbol, so the loop moves by 2 and the weight is k / 2 + 1.
    // Numeric data must have an even number of digits, because a single last digit would not enter
    // the string.
    for (size_t k = 0; numeric ? k + 1 < data.size() : k < data.size(); k += numeric ? 2 : 1) {
        const int v = numeric ? (data[k] - '0') * 10 + (data[k + 1] - '0') : data[k] - 32;
        sum += v * int(numeric ? k / 2 + 1 : k + 1);
        shown += character(v);
    }
    return shown + character(sum % 103) + character(106);
}

// A text drawn in a barcode font and holding a variable: after the value is filled in, the run
// is encoded into the font's Code 128 characters, so that the font draws a readable symbol of
// the value (set B for text, set C for the sheet identification).
TEST_F(CreateSheet, BarcodeFontTextsAreEncodedWithTheirValues) {
    if (!fptest::haveDecoders())
        GTEST_SKIP() << "no barcode decoders";
    const std::filesystem::path font = dir_ / "IDAutomationC128S.ttf";
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/marks_replacer/support/barcode_font.py").string(),
         font.string(), "IDAutomationC128S"});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // The sheet code of "$[ZIRA:12,-2,1,5]" for a Code 128 font: six digits; the product name
    // "AB" gives the number 135 that -2 stands for.
    ObjTextStr sheetCode("4711");
    // The same arguments as in the QR code test, but with six digits instead of five, since set C
    // codes digits in pairs.
    sheetCode.makeSheetIdCode(12, 135, 5, ObjTextStr::SheetIdFlag::On,
                              ObjTextStr::SheetIdDigits::Six, ObjTextStr::SheetIdVariant::Hashed);
    struct Case {
        const wchar_t* name;
        const char* text;
        const char* value;
        std::string data; // what the symbol carries
        bool numeric;
    };
    const Case cases[] = {
        {L"$[JobName]", "$[JobName]", "AB12", "AB12", false},
        {L"$[ZIRA]", "$[ZIRA:12,-2,1,5]", "4711", sheetCode.bytes, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = marks(
            "font" + std::to_string(n++) + ".pdf",
            R"({"barcode_font":")" + font.string() + R"(","pages":[{"size":[1000,700],"texts":[)" +
                R"({"text":"Sheet mark","x":50,"y":650},)" + R"({"text":")" + c.text +
                R"(","x":100,"y":300,"size":36,"font":"barcode"}]}]})");
        sheet_->setup(nullptr, kMedia, 1, nullptr);
        sheet_->clearDynamicMarks();
        sheet_->addDynamicMark(DynamicMark(L"$[ProductName]", 0, L"AB", 0));
        // The wide string is a temporary that lives until the end of this statement, so its
        // pointer is valid while the dynamic mark is built and added.
        sheet_->addDynamicMark(DynamicMark(c.name, 0, FilePath(c.value).wide().c_str(), 0));
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
        ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        const std::string page = std::to_string(sheet_->numPages());
        const fptest::RunResult shown =
            fptest::runProgram({"pdftotext", "-f", page, "-l", page, out().string(), "-"});
        // Compares the whole run from the start character to the stop. That catches a wrong
        // character set or check character directly, before the decoder is asked to read the drawn
        // symbol.
        EXPECT_NE(shown.out.find(fontCode128(c.data, c.numeric)), std::string::npos)
            << shown.out;
        EXPECT_EQ(shown.out.find("$["), std::string::npos) << shown.out;
        // The font stays the embedded barcode font under its own name.
        const fptest::RunResult fonts = fptest::runProgram({"pdffonts", out().string()});
        const size_t row = fonts.out.find("IDAutomationC128S");
        ASSERT_NE(row, std::string::npos) << fonts.out;
        // The row is cut at its line end so that another font's "yes" cannot count. pdffonts
        // prints yes or no for embedded, subset and Unicode map, and the name itself contains no
        // "yes".
        EXPECT_NE(fonts.out.substr(row, fonts.out.find('\n', row) - row).find("yes"),
                  std::string::npos)
            << fonts.out;
        EXPECT_EQ(readSymbol(out(), sheet_->numPages()), c.data);
    }
}

namespace {

// A word with its left and right edge in points. Only the horizontal edges are kept, since the
// tests using it compare positions along one line.
struct Word {
    std::string text;
    double x0, x1;
};

// The words pdftotext -bbox finds on page n.
std::vector<Word> wordsOf(const std::filesystem::path& pdf, int n = 1) {
    const fptest::RunResult b = fptest::runProgram(
        {"pdftotext", "-bbox", "-f", std::to_string(n), "-l", std::to_string(n), pdf.string(), "-"});
    std::vector<Word> words;
    for (size_t at = b.out.find("<word "); at != std::string::npos;
         at = b.out.find("<word ", at + 1)) {
        // The search begins at the word's own tag: the text runs from the end of that tag to
        // "</word>", and both edges are looked up from the same start, so they belong to this word
        // and not to an earlier one.
        const size_t open = b.out.find('>', at) + 1;
        words.push_back({b.out.substr(open, b.out.find("</word>", open) - open),
                         std::stod(b.out.substr(b.out.find("xMin=\"", at) + 6)),
                         std::stod(b.out.substr(b.out.find("xMax=\"", at) + 6))});
    }
    return words;
}

// Answers the first word with exactly this text, or null when there is none, so callers assert
// before using it. The pointer leads into the given vector, which has to stay alive and unchanged;
// that is why callers keep the list in a variable. pdftotext splits at spaces, so the values
// looked up here are written with hyphens.
const Word* findWord(const std::vector<Word>& words, const std::string& text) {
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

TEST_F(CreateSheet, LongerValuesPushTheRestOfTheLineOn) {
    // "$[Product]" and "Tail" are runs of one text object, "Tail" 80 points after the start.
    const auto file = marks("line.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                        R"({"text":"$[Product]","x":50,"y":650,)"
                                        R"("then":[{"text":"Tail","dx":80}]}]}]})");
    // The distance is measured in the mark file before the run, where the variable still stands as
    // written. What has to survive is the space between the end of the variable and "Tail", not
    // the 80 points between their starts.
    const std::vector<Word> was = wordsOf(file);
    const Word* wasVariable = findWord(was, "$[Product]");
    const Word* wasTail = findWord(was, "Tail");
    ASSERT_TRUE(wasVariable && wasTail);
    const double gap = wasTail->x0 - wasVariable->x1;
    setupSheet(nullptr);
    sheet_->addDynamicMark(DynamicMark(L"$[Product]", 0, L"Brochure-with-a-long-name", 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    savedProbe();
    const std::vector<Word> now = wordsOf(out());
    const Word* value = findWord(now, "Brochure-with-a-long-name");
    const Word* tail = findWord(now, "Tail");
    ASSERT_TRUE(value && tail);
    // Distances are kept as the page model measures glyphs, which differs from pdftotext's
    // advance widths by a few points; without the new layout "Tail" would start inside the value.
    EXPECT_NEAR(value->x0, 50, 1);
    EXPECT_NEAR(tail->x0 - value->x1, gap, 4);
}

TEST_F(CreateSheet, TextsInsideTheTrimBoxStayInsideItWithTheirValues) {
    struct Case {
        const char* label;
        double x;
        const wchar_t* value;
        // Either edge may be negative, which turns off its own check. The value that is moved back
        // has no expected start, since that depends on its length, and is held by its end at the
        // trim edge instead.
        double wantX0, wantX1; // < 0: only the start is checked
    };
    // TrimBox 40..400 wide (360 points); 12-point Helvetica.
    const std::wstring veryLong(90, L'W');
    const Case cases[] = {
        {"short value stays", 100, L"Short", 100, -1},
        {"moved back in", 300, L"A-value-that-runs-past-the-trim-edge", -1, 396},
        {"condensed to the trim width", 100, veryLong.c_str(), 40, 400},
        {"slug text outside the trim stays", 600, L"A-value-that-runs-on-and-on-and-on", 600, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file =
            marks("trim" + std::to_string(n++) + ".pdf",
                  R"({"pages":[{"size":[1000,700],"trim":[40,40,400,660],"texts":[)"
                  R"({"text":"$[Product]","x":)" +
                      std::to_string(c.x) + R"(,"y":300}]}]})");
        setupSheet(nullptr);
        sheet_->clearDynamicMarks();
        sheet_->addDynamicMark(DynamicMark(L"$[Product]", 0, c.value, 0));
        sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
        ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
        ASSERT_TRUE(sheet_->save(PDFTool::Save::Full));
        EXPECT_EQ(costest::qpdfCheck(out()), "");
        const std::vector<Word> words = wordsOf(out(), sheet_->numPages());
        const Word* w = findWord(words, FilePath(c.value).narrow());
        ASSERT_TRUE(w) << words.size();
        if (c.wantX0 >= 0)
            EXPECT_NEAR(w->x0, c.wantX0, 1);
        // pdftotext measures advance widths, the page model glyphs: a few points apart.
        if (c.wantX1 >= 0)
            EXPECT_NEAR(w->x1, c.wantX1, 5);
        // Holds every text that belongs in the trim box to its right edge at 400, with one point
        // of tolerance. The negative start of the moved text passes this condition as well; only
        // the slug text, which starts at 600, is exempt.
        if (c.wantX0 < 400)
            EXPECT_LE(w->x1, 401);
    }
}

TEST_F(CreateSheet, DieLineSheetsPlaceTheirContentsAndTheMarksDieLines) {
    // The mark page carries CFF2 die-line data (a cutting line, type 1); the content file has
    // three pages drawn partly in the die-line ink.
    const auto markFile = marks(
        "die_marks.pdf",
        R"({"pages":[{"size":[1000,700],"texts":[{"text":"Mark","x":50,"y":650}],)"
        R"("cff2":"$BOF\nV2\nORDER\nEND\nMAIN,Die\nUM\nLL,0,0\nUR,300,200\nSCALE,1,1\n)"
        R"(L,1,1,0,20,20,200,20\nEND\n$EOF\n"}]})");
    const auto content = marks(
        "die_content.pdf",
        R"({"pages":[)"
        R"({"size":[300,200],"texts":[{"text":"Content one","x":20,"y":100}],)"
        R"("rects":[{"rect":[10,10,290,12],"ink":"CFF2-Cutting"}]},)"
        R"({"size":[300,200],"texts":[{"text":"Content two","x":20,"y":100}]},)"
        R"({"size":[300,200],"texts":[{"text":"Content three","x":20,"y":100}]}]})");
    SColTable inks(8);
    addSheetInk(inks, "Black", kOutputSeparate);
    addSheetInk(inks, "CFF2-Cutting", kOutputSeparate);
    setupSheet(&inks);
    sheet_->addPlacedObject(object(markFile, PlacedPDF::Kind::Mark, nullptr, kMedia));
    // The shift by (100, 100) and the clip of 300 by 200 points fit the content page exactly, so
    // nothing of "Content one" is cut off.
    const double at[6] = {1, 0, 0, 1, 100, 100};
    const double clip[4] = {100, 100, 400, 300};
    sheet_->addPlacedObject(object(content, PlacedPDF::Kind::Content, at, clip, 0));
    // Page 6 of a three-page file: warned about and left out.
    const double at2[6] = {1, 0, 0, 1, 500, 100};
    const double clip2[4] = {500, 100, 800, 300};
    sheet_->addPlacedObject(object(content, PlacedPDF::Kind::Content, at2, clip2, 5));
    // A page number outside the file costs only that object: the run still succeeds, and warning
    // 1644 names the file and the page counted from 1.
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    const std::string messages = messagesOf(info_);
    EXPECT_NE(messages.find("1644:1:" + content.string() + " (6)\n"), std::string::npos)
        << messages;
    savedProbe();
    // The content page is placed now (die-line inks), the one outside the file is not.
    const std::string t = text();
    EXPECT_NE(t.find("Content one"), std::string::npos) << t;
    // "Content two" is a real page of the file that no object asks for. Its absence shows that
    // only the requested page is taken over and that the number out of range does not fall back to
    // another page.
    EXPECT_EQ(t.find("Content two"), std::string::npos) << t;
    EXPECT_NE(t.find("Mark"), std::string::npos) << t;
    // The die-line ink prints on a plate of its own and sits in its own layer.
    EXPECT_TRUE(plates().count("CFF2-Cutting"));
    const fptest::RunResult json = fptest::runProgram({"qpdf", "--json", out().string()});
    // The layer's name has spaces around the hyphen and the ink's name has none, so this match
    // cannot come from the ink CFF2-Cutting.
    EXPECT_NE(json.out.find("CFF2 - Cutting"), std::string::npos);
    // The die lines of the sheet are written beside it as a CFF2 file.
    const std::filesystem::path cf2 = dir_ / "sheet.cf2";
    ASSERT_TRUE(std::filesystem::exists(cf2));
    const std::string cf2Text = fptest::readFile(cf2);
    EXPECT_EQ(cf2Text.compare(0, 4, "$BOF"), 0) << cf2Text.substr(0, 200);
    EXPECT_NE(cf2Text.find("$EOF"), std::string::npos);
}

TEST_F(CreateSheet, InkLabelsStandSideBySide) {
    const auto file = marks("labels.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                          R"({"text":"$[Label]","x":50,"y":650,"size":10}]}]})");
    SColTable inks(8);
    addSheetInk(inks, "Black", kOutputSeparate);
    addSheetInk(inks, "Gold", kOutputSeparate);
    addSheetInk(inks, "Silver", kOutputSeparate);
    setupSheet(&inks);
    sheet_->addDynamicMark(DynamicMark(L"$[Label]", 21, nullptr, 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    savedProbe();
    // Three words on one line, each starting after the one before ends.
    const fptest::RunResult b = fptest::runProgram({"pdftotext", "-bbox", out().string(), "-"});
    std::vector<std::pair<double, double>> words;
    for (size_t at = b.out.find("<word "); at != std::string::npos;
         at = b.out.find("<word ", at + 1)) {
        const double x0 = std::stod(b.out.substr(b.out.find("xMin=\"", at) + 6));
        const double x1 = std::stod(b.out.substr(b.out.find("xMax=\"", at) + 6));
        words.emplace_back(x0, x1);
    }
    ASSERT_EQ(words.size(), 3u) << b.out;
    // pdftotext need not list the words from left to right, so they are sorted by their left edge
    // before neighbours are compared. The size was asserted above, which makes reading the first
    // element valid.
    std::sort(words.begin(), words.end());
    EXPECT_NEAR(words[0].first, 50, 1);
    // The comparison is strict: each label has to start to the right of where the previous one
    // ends. Copies on top of each other, as $[InkName] produces them, would fail here.
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_GT(words[i].first, words[i - 1].second) << b.out;
}

TEST_F(CreateSheet, VersionTextsRepeatOnlyForInksOutputPerVersion) {
    const auto file = marks("version.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                           R"({"text":"Version $[Version]","x":50,"y":650}]}]})");
    SColTable inks(8);
    addSheetInk(inks, "Black", kOutputSeparate);
    addSheetInk(inks, "Gold", kOutputSeparate);
    addSheetInk(inks, "Silver", kOutputSeparate);
    // Only Gold gets a layer, which marks it as output per version. The table owns the ink, so it
    // is changed through the pointer from find, before the table is handed to the sheet.
    inks.find("Gold")->setLayer(1);
    setupSheet(&inks);
    sheet_->addDynamicMark(DynamicMark(L"$[Version]", 20, L"DE", 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    const std::string probe = savedProbe();
    EXPECT_NE(probe.find("text Gold Version DE\n"), std::string::npos) << probe;
    // The inks without a layer must get no copy at all. The search leaves the wording open, so a
    // text in Black or Silver with an unfilled variable would also be noticed.
    EXPECT_EQ(probe.find("text Black"), std::string::npos) << probe;
    EXPECT_EQ(probe.find("text Silver"), std::string::npos) << probe;
}

TEST_F(CreateSheet, SharedContentFilesStayOpenInSixteenSlots) {
    // Mark texts make the sheet open its content files; files of two pages are kept for the
    // next sheets, up to sixteen of them.
    const auto file = marks("texts.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                         R"({"text":"$[ProductName]","x":50,"y":650}]}]})");
    setupSheet(nullptr);
    sheet_->addDynamicMark(DynamicMark(L"$[ProductName]", 0, L"P", 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    std::vector<std::filesystem::path> files;
    // One file more than there are slots. The clips are 9 points wide and 10 apart, so the last
    // one ends at 169 and all of them lie apart on the sheet.
    for (int i = 0; i < 17; ++i) {
        files.push_back(xmrtest::writePages(dir_ / ("c" + std::to_string(i) + ".pdf"), 2));
        const double clip[4] = {10.0 * i, 10, 10.0 * i + 9, 19};
        sheet_->addPlacedObject(object(files.back(), PlacedPDF::Kind::Content, nullptr, clip));
    }
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    // Slot k has to hold file k, so the first sixteen files keep their slots in the order they
    // were placed, and the seventeenth does not push one of them out.
    for (int k = 0; k < PDFSheet::kContentCacheSlots; ++k) {
        ASSERT_NE(sheet_->cachedContent(k), nullptr) << k;
        EXPECT_EQ(sheet_->cachedContent(k)->getSourcePath().narrow(), files[size_t(k)].string());
    }
    for (const auto& p : sheet_->placedObjects())
        EXPECT_EQ(p->document, nullptr);
}

TEST_F(CreateSheet, AContentFileOpenInTheHostKeepsItsRotationThere) {
    // Mark texts make the sheet open its content file and turn its page's rotation into the
    // content; the user has that file open, and the document there keeps its rotation.
    const auto file = marks("texts.pdf", R"({"pages":[{"size":[1000,700],"texts":[)"
                                         R"({"text":"$[ProductName]","x":50,"y":650}]}]})");
    const std::filesystem::path plain = xmrtest::writePages(dir_ / "plain.pdf", 1);
    const std::filesystem::path turned = dir_ / "turned.pdf";
    ASSERT_EQ(fptest::runProgram({"qpdf", "--rotate=+90", plain.string(), turned.string()})
                  .exitCode,
              0);
    costest::TestDoc user(turned);
    // Acquires the page anew on each call and releases it again, so the value comes from the
    // document as it is at that moment and no page stays held while the sheet works on the same
    // file.
    auto rotation = [&] {
        PDPage page = PDDocAcquirePage(user.pd(), 0);
        const int r = PDPageGetRotate(page);
        PDPageRelease(page);
        return r;
    };
    // Makes sure the premise holds: if qpdf had not turned the page, the final check could not
    // tell a kept rotation from a lost one.
    ASSERT_EQ(rotation(), 90);
    setupSheet(nullptr);
    sheet_->addDynamicMark(DynamicMark(L"$[ProductName]", 0, L"P", 0));
    sheet_->addPlacedObject(object(file, PlacedPDF::Kind::Mark, nullptr, kMedia));
    const double clip[4] = {10, 10, 300, 300};
    sheet_->addPlacedObject(object(turned, PlacedPDF::Kind::Content, nullptr, clip));
    ASSERT_TRUE(sheet_->createSheet({.placeMarks = true})) << messagesOf(info_);
    // The caches are released first, so the checks below also cover whatever closing the sheet's
    // documents does to the file the user has open.
    sheet_->releaseCaches({.contents = true, .marks = true});
    EXPECT_EQ(rotation(), 90);
    // A rotation that was changed and then set back would pass the check above. The needs-save
    // flag also shows that the user's document was not marked as modified.
    EXPECT_EQ(PDDocGetFlags(user.pd()) & PDDocNeedsSave, 0);
}
