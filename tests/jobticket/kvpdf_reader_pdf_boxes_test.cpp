// Page boxes of placed documents and mark documents: PDFs made by ReportLab, cairo and
// Ghostscript (and changed with pikepdf: inherited boxes, a rotated page, piece information)
// give the boxes qpdf --json shows and content boxes within a point of gs -sDEVICE=bbox; text
// marks measure their lines with the widths of the URW AFM files.
#include "jobticket/kvpdf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>

#include "jobticket/kv_pdf_tool.h"
#include "jobticket/support/ticket_fixture.h"
#include "pdf/cos/support/cos_host.h"
#include "support/reader_boxes.h"

namespace fs = std::filesystem;
using JDF::WString;

namespace {

// Runs pdf_boxes.py with the given arguments and returns what it prints. A non-zero exit is
// recorded by EXPECT_EQ without ending the test, so callers can still receive unusable output;
// those that index into the numbers check the size with ASSERT_EQ first.
std::string runBoxes(const std::vector<std::string>& args) {
    std::vector<std::string> argv{
        fptest::python3(), (fptest::sourceDir() / "tests/jobticket/support/pdf_boxes.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// The four numbers after "key: " in the script's output.
std::vector<double> scriptBox(const std::string& out, const std::string& key) {
    // The key is looked for anywhere in the output and the first hit counts. A key that is absent
    // gives an empty vector, which the callers' size checks turn into a failure.
    const size_t at = out.find(key + ": ");
    std::vector<double> v;
    if (at == std::string::npos)
        return v;
    // Cuts out the rest of the line after the colon and blank. For "bleed: 0 0 612 792" at
    // position 0 the text starts at 0 + 5 + 2 = 7 and is 18 - 7 = 11 characters long. On a last
    // line without a newline the length is huge and substr stops at the end of the text.
    std::istringstream in(out.substr(at + key.size() + 2, out.find('\n', at) - at - key.size() - 2));
    double d;
    while (in >> d)
        v.push_back(d);
    return v;
}

// The PDFs are made once for the suite and shared through the static folder_, while reader_ is new
// for each test. A test that changes a document must therefore work on a copy under its own name.
class ReaderPDFBoxes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        costest::bindHost();
        folder_ = new fptest::TempDir();
        runBoxes({"make", folder_->path().string()});
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path pdf(const char* name) { return folder_->path() / name; }
    static fptest::TempDir* folder_;
    KvPDF_Reader reader_;
};

fptest::TempDir* ReaderPDFBoxes::folder_ = nullptr;

} // namespace

TEST_F(ReaderPDFBoxes, BleedAndTrimBoxesEqualQpdfs) {
    for (const char* name : {"reportlab.pdf", "reportlab_plain.pdf", "cairo.pdf", "gs.pdf",
                             "inherited.pdf", "rotated.pdf", "reportlab_stroked.pdf"}) {
        SCOPED_TRACE(name);
        const std::string oracle = runBoxes({"boxes", pdf(name).string()});
        // The filler rectangle and the 7 are there to be noticed: exactly two boxes afterwards
        // proves that the old list was replaced, not appended to, and the 7 must survive because
        // page boxes alone are asked for.
        std::vector<ImpoRect> boxes{{9, 9, 9, 9}};
        std::vector<double> pieceInfo{7};
        EXPECT_EQ(reader_.getPDF_PDFBoxes(WString(pdf(name).wstring()), boxes, pieceInfo,
                                          MarkTextRec(), KvPDF_Reader::MarkBoxes::PageBoxes),
                  2);
        ASSERT_EQ(boxes.size(), 2u);
        const std::vector<double> bleed = scriptBox(oracle, "bleed"),
                                  trim = scriptBox(oracle, "trim");
        ASSERT_EQ(bleed.size(), 4u) << oracle;
        ASSERT_EQ(trim.size(), 4u) << oracle;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(boxes[0][size_t(i)], bleed[size_t(i)], 1e-3) << i;
            EXPECT_NEAR(boxes[1][size_t(i)], trim[size_t(i)], 1e-3) << i;
        }
        // Without the content box the piece information is not read.
        EXPECT_EQ(pieceInfo, (std::vector<double>{7}));
    }
}

// A bleed or trim box past the media places the document by the part a reader shows.
TEST_F(ReaderPDFBoxes, BoxesPastTheMediaAreThoseAReaderShows) {
    const struct {
        const char* what;
        std::map<std::string, std::vector<double>> entries;
    } cases[] = {
        {"bleed and trim past the media",
         {{"BleedBox", {-30, -30, 700, 900}}, {"TrimBox", {-10, 5, 650, 800}}}},
        {"a turned page", {{"BleedBox", {-30, -30, 700, 900}}, {"Rotate", {90}}}},
        {"a trim box wholly off the media", {{"TrimBox", {800, 900, 850, 950}}}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        // The case's index goes into the name, so each case edits its own copy and
        // reportlab_plain.pdf stays as made for the other tests.
        const fs::path file = folder_->path() / ("past" + std::to_string(k) + ".pdf");
        fs::copy_file(pdf("reportlab_plain.pdf"), file, fs::copy_options::overwrite_existing);
        fptest::writePageEntries(file, 1, cases[k].entries);
        // Must follow writePageEntries, since the expected boxes are taken from the changed file.
        // They are not written out by hand, so the trim box wholly off the media is also judged by
        // what readerPage reports.
        const fptest::ReaderPage shown = fptest::readerPage(file, 1);
        std::vector<ImpoRect> boxes;
        std::vector<double> pieceInfo;
        EXPECT_EQ(reader_.getPDF_PDFBoxes(WString(file.wstring()), boxes, pieceInfo, MarkTextRec(),
                                          KvPDF_Reader::MarkBoxes::PageBoxes),
                  2);
        ASSERT_EQ(boxes.size(), 2u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(boxes[0][i], shown.boxes.at("BleedBox")[i], 0.01) << i;
            EXPECT_NEAR(boxes[1][i], shown.boxes.at("TrimBox")[i], 0.01) << i;
        }
    }
}

TEST_F(ReaderPDFBoxes, ContentBoxesAndPieceInformation) {
    struct Case {
        const char* name;
        std::vector<double> pieceInfo;
        // True where the piece information sets the x range of the second box. In the table that
        // is the list of five numbers; the lists of four and of nine are returned as well but
        // leave the box to the content.
        bool narrowed;
        // The content box grows a stroked path with joins by the miter allowance of the
        // document services (line width 1, miter limit 10: 2.5 instead of gs's exact 0.5).
        double grow = 0;
    };
    const Case cases[] = {
        {"reportlab.pdf", {}, false},
        {"cairo.pdf", {}, false},
        {"gs.pdf", {}, false},
        {"inherited.pdf", {}, false},
        {"reportlab_stroked.pdf", {}, false, 2.0},
        {"piece5.pdf", {10, 0, 50, 0, 200}, true},
        {"piece4.pdf", {10, 0, 50, 0}, false},
        {"piece9.pdf", {1, 2, 3, 4, 3, 5, 6.5, 0, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> content =
            scriptBox(runBoxes({"boxes", pdf(c.name).string()}), "content");
        ASSERT_EQ(content.size(), 4u);
        std::vector<ImpoRect> boxes;
        // The 99 has to go even for files without piece information, where an empty list is
        // expected. This differs from a page box request, which leaves the caller's list alone.
        std::vector<double> pieceInfo{99};
        EXPECT_EQ(reader_.getPDF_PDFBoxes(WString(pdf(c.name).wstring()), boxes, pieceInfo,
                                          MarkTextRec(), KvPDF_Reader::MarkBoxes::ContentBox),
                  2);
        EXPECT_EQ(pieceInfo, c.pieceInfo);
        ASSERT_EQ(boxes.size(), 2u);
        const ImpoRect& box = boxes[1];
        // The finished width replaces the content's x range; y stays the content's.
        if (c.narrowed) {
            // With {10, 0, 50, 0, 200} the box runs from 10 to 10 + 200 = 210. These are compared
            // exactly, as they come from the written numbers; the measured sides below are allowed
            // a point.
            EXPECT_EQ(box[0], 10);
            EXPECT_EQ(box[2], 210);
        } else {
            EXPECT_NEAR(box[0], content[0] - c.grow, 1.0);
            EXPECT_NEAR(box[2], content[2] + c.grow, 1.0);
        }
        EXPECT_NEAR(box[1], content[1] - c.grow, 1.0);
        EXPECT_NEAR(box[3], content[3] + c.grow, 1.0);
    }
}

TEST_F(ReaderPDFBoxes, MissingFilesFoldersAndBrokenFiles) {
    const fs::path broken = folder_->path() / "broken.pdf";
    fptest::writeFile(broken, "%PDF-1.4\n1 0 obj <<");
    // A path that is missing and a path that is a folder are treated alike: the result is 0, the
    // caller's boxes are emptied and the piece information is left as it was.
    for (const fs::path& p : {folder_->path() / "missing.pdf", folder_->path()}) {
        std::vector<ImpoRect> boxes{{1, 2, 3, 4}};
        std::vector<double> pieceInfo{5};
        EXPECT_EQ(reader_.getPDF_PDFBoxes(WString(p.wstring()), boxes, pieceInfo, MarkTextRec(),
                                          KvPDF_Reader::MarkBoxes::ContentBox),
                  0);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(pieceInfo, (std::vector<double>{5}));
    }
    // A file that does not open gives two empty boxes, not a crash.
    std::vector<ImpoRect> boxes;
    std::vector<double> pieceInfo;
    // The truncated file exists, so the result is 2 as for a readable document, not the 0 of a
    // missing path.
    EXPECT_EQ(reader_.getPDF_PDFBoxes(WString(broken.wstring()), boxes, pieceInfo, MarkTextRec(),
                                      KvPDF_Reader::MarkBoxes::ContentBox),
              2);
    EXPECT_TRUE(pieceInfo.empty());
}

TEST_F(ReaderPDFBoxes, TextMarksMeasureTheirLines) {
    struct Case {
        const char* font;
        int size;
        std::vector<std::wstring> lines;
        std::string widest; // as the AFM script takes it (UTF-8)
        double height;
    };
    const Case cases[] = {
        {"Helvetica-Bold", 11, {L"AB", L"ABCD"}, "ABCD", 27.6},
        {"Times-Roman", 8, {}, "", 4},
        {"Courier", 9, {L"x"}, "x", 13.3},
        {"Helvetica", 12, {L"Caf\u00e9 Z\u00fcrich", L"12 \u20ac"}, "Caf\u00e9 Z\u00fcrich", 24.6 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        MarkTextRec text;
        text.font = WString(c.font).getWide();
        text.fontSize = c.size;
        text.vLines = c.lines;
        std::vector<ImpoRect> boxes;
        std::vector<double> pieceInfo{5};
        // The path is empty, so the boxes come from the text record. Piece information belongs to
        // documents, hence the 5 stays.
        EXPECT_EQ(reader_.getPDF_PDFBoxes(WString(), boxes, pieceInfo, text,
                                          KvPDF_Reader::MarkBoxes::ContentBox),
                  2);
        ASSERT_EQ(boxes.size(), 2u);
        // A mark without lines has width 0 and the script is not asked. The Times-Roman case thus
        // expects the box 0 0 0 4 twice, while the others are three times as wide as their widest
        // line.
        const double width =
            c.widest.empty()
                ? 0
                : std::stod(runBoxes({"width", c.font, std::to_string(c.size), c.widest}));
        for (const ImpoRect& b : boxes) {
            EXPECT_EQ(b[0], 0);
            EXPECT_EQ(b[1], 0);
            EXPECT_NEAR(b[2], 3 * width, 1e-6);
            EXPECT_NEAR(b[3], c.height, 1e-9);
        }
        EXPECT_EQ(pieceInfo, (std::vector<double>{5}));
    }
    // The facade's widths are the AFM widths times size / 1000.
    EXPECT_NEAR(KvPDFTool::getTextWidth("Helvetica-Bold", 0, 11, "ABCD"),
                std::stod(runBoxes({"width", "Helvetica-Bold", "11", "ABCD"})), 1e-6);
}
