// Register-control sheets written from double-sided documents in the in-process host: for each
// side, mirror mode and a range of transparencies the sheets pass qpdf --check, carry their
// document info and page count, and equal an independent composite (pdftoppm renders of the
// source pages, mirrored, shifted and blended in numpy); rotated pages are placed upright
// without turning the source; the trim boxes meet through the sheet matrix.
#include "tools/register_control/reg_ctrl_pdf_out.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "fpsdk/calls.h"
#include "pdf/doc/pdf_tool.h"
#include "register_fixture.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace fs = std::filesystem;

namespace {

using regtest::openDoc;
using regtest::openDocCount;
using regtest::RegisterDocs;
using regtest::saveAndClose;
using regtest::scriptPath;

std::string field(const std::string& info, const std::string& key) {
    const size_t at = info.find(key + ":");
    if (at == std::string::npos)
        return "?";
    size_t from = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
}

class RegCtrlPDFOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(docs_.made);
    }
    void TearDown() override {
        for (AVDoc d : opened_)
            AVDocClose(d, true);
        fptest::pumpWindows();
    }
    AVDoc open(const fs::path& file) {
        AVDoc d = openDoc(file);
        EXPECT_NE(d, nullptr) << file;
        if (d)
            opened_.push_back(d);
        return d;
    }
    // Writes the sheets of the source into out; the progress values heard go to progress.
    bool run(AVDoc source, const fs::path& out, int side, int mirror, int transparency,
             double shift, std::vector<int>* progress = nullptr) {
        RegCtrlPDFOut writer;
        writer.SetInfoTexts(L"Tovanex Folioprep 2021", L"Folioprep 21.0", L"_sides.pdf");
        const bool ok = writer.Create(
            AVDocGetPDDoc(source),
            [progress](int v) {
                if (progress)
                    progress->push_back(v);
            },
            side, mirror, transparency, shift);
        if (ok && writer.SheetView())
            saveAndClose(writer.SheetView(), out);
        fptest::pumpWindows();
        return ok;
    }

    RegisterDocs docs_;
    std::vector<AVDoc> opened_;
};

TEST_F(RegCtrlPDFOutTest, SheetsEqualAnIndependentComposite) {
    AVDoc source = open(docs_.sides);
    ASSERT_NE(source, nullptr);
    struct Case {
        int side, mirror, transparency;
        double shift;
        int sheets;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 2},    {0, 0, 120, 0, 2}, {1, 0, 255, 0, 2}, {2, 0, 90, 0, 4},
        {0, 1, 150, 18, 2}, {2, 1, 60, 0, 4},  {0, 2, 200, 18, 2}, {1, 2, 7, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " mirror " + std::to_string(c.mirror) +
                     " transparency " + std::to_string(c.transparency));
        fptest::TempDir work;
        const fs::path out = work / "sheets.pdf";
        std::vector<int> progress;
        ASSERT_TRUE(run(source, out, c.side, c.mirror, c.transparency, c.shift, &progress));
        EXPECT_EQ(progress, (std::vector<int>{50, 100}));
        const auto check = fptest::runProgram({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        const auto info = fptest::runProgram({"pdfinfo", out.string()});
        EXPECT_EQ(field(info.out, "Creator"), "Tovanex Folioprep 2021");
        EXPECT_EQ(field(info.out, "Producer"), "Folioprep 21.0");
        EXPECT_EQ(field(info.out, "Title"), "_sides.pdf");
        EXPECT_EQ(field(info.out, "Pages"), std::to_string(c.sheets));
        const auto composite = fptest::runProgram(
            {fptest::python3(), scriptPath("register_composite.py").string(),
             docs_.sides.string(), out.string(), std::to_string(c.side), std::to_string(c.mirror),
             std::to_string(c.transparency), std::to_string(c.shift), "36", work.path().string()});
        EXPECT_EQ(composite.exitCode, 0) << composite.out;
    }
    // The source was only read.
    EXPECT_EQ(PDDocGetFlags(AVDocGetPDDoc(source)) & PDDocNeedsSave, 0);
}

TEST_F(RegCtrlPDFOutTest, RotatedPagesArePlacedUprightAndStayRotated) {
    AVDoc source = open(docs_.rotated);
    ASSERT_NE(source, nullptr);
    for (int mirror : {0, 1}) {
        fptest::TempDir work;
        const fs::path out = work / "sheets.pdf";
        ASSERT_TRUE(run(source, out, 2, mirror, 150, 0));
        const auto composite = fptest::runProgram(
            {fptest::python3(), scriptPath("register_composite.py").string(),
             docs_.rotated.string(), out.string(), "2", std::to_string(mirror), "150", "0", "36",
             work.path().string()});
        EXPECT_EQ(composite.exitCode, 0) << composite.out;
    }
    PDDoc pd = AVDocGetPDDoc(source);
    EXPECT_EQ(PDDocGetFlags(pd) & PDDocNeedsSave, 0);
    AnyInfo info;
    PDFTool tool(pd, FilePath("/tmp"), &info, nullptr, nullptr, FilePath());
    EXPECT_EQ(tool.getPageRotate(1), 180);
    EXPECT_EQ(tool.getPageRotate(2), 90);
}

// The sheet is the front page a reader shows: a crop box past the media is cut to it, turned
// upright as the page shows.
TEST_F(RegCtrlPDFOutTest, TheSheetIsThePageAReaderShows) {
    const struct {
        const char* what;
        std::map<std::string, std::vector<double>> entries;
    } cases[] = {
        {"a crop box past the media", {{"CropBox", {-20, -30, 260, 330}}}},
        // Below the media's height: pdfinfo widens a higher crop box to the whole media.
        {"a turned page", {{"CropBox", {-20, 10, 150, 305}}, {"Rotate", {90}}}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        fptest::TempDir work;
        const fs::path file = work / "sides.pdf";
        fs::copy_file(docs_.sides, file);
        fptest::writePageEntries(file, 1, cases[k].entries);
        const fptest::ReaderPage front = fptest::readerPage(file, 1);
        AVDoc source = open(file);
        ASSERT_NE(source, nullptr);
        const fs::path out = work / "sheets.pdf";
        ASSERT_TRUE(run(source, out, 0, 0, 0, 0));
        const std::vector<double> crop = front.boxes.at("CropBox");
        const std::vector<double> sheet = fptest::readerPageBox(out, 1, "MediaBox");
        const bool turned = front.rotate % 180 != 0;
        EXPECT_NEAR(sheet[2] - sheet[0], turned ? crop[3] - crop[1] : crop[2] - crop[0], 0.01);
        EXPECT_NEAR(sheet[3] - sheet[1], turned ? crop[2] - crop[0] : crop[3] - crop[1], 0.01);
    }
}

TEST_F(RegCtrlPDFOutTest, FewPagesGiveAnEmptySheetDocumentAndNoSourceNothing) {
    AVDoc source = open(docs_.single);
    ASSERT_NE(source, nullptr);
    const int opened = openDocCount();
    RegCtrlPDFOut writer;
    writer.SetInfoTexts(L"c", L"p", L"_single.pdf");
    std::vector<int> progress;
    // No pair gives an empty sheet document; the host either shows it or refuses it, and then
    // nothing of the run stays open.
    const bool shown = writer.Create(AVDocGetPDDoc(source), [&](int v) { progress.push_back(v); },
                                     0, 0, 0, 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(shown, writer.SheetView() != nullptr);
    if (shown) {
        EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(writer.SheetView())), 0);
        AVDocClose(writer.SheetView(), true);
    } else {
        EXPECT_FALSE(writer.ErrorText().empty());
    }
    fptest::pumpWindows();
    EXPECT_EQ(openDocCount(), opened);

    const int before = openDocCount();
    RegCtrlPDFOut none;
    EXPECT_FALSE(none.Create(nullptr, {}, 0, 0, 0, 0));
    EXPECT_EQ(none.SheetView(), nullptr);
    EXPECT_FALSE(none.ErrorText().empty());
    EXPECT_EQ(openDocCount(), before);
}

TEST(RegCtrlSheetMatrix, BackTrimMeetsFrontTrimShiftedOnlyHeadToFoot) {
    const double crop[4] = {5, 5, 195, 295};
    const double frontTrim[4] = {20, 25, 170, 275};
    const double backTrim[4] = {30, 35, 180, 285};
    for (int mirror : {0, 1, 2})
        for (double shift : {0.0, 18.0}) {
            double m[6];
            RegCtrlPDFOut::BackMatrix(mirror, crop, frontTrim, crop, backTrim, shift, m);
            double x[2], y[2];
            for (int i = 0; i < 2; ++i) {
                x[i] = m[0] * backTrim[i * 2] + m[2] * backTrim[i * 2 + 1] + m[4];
                y[i] = m[1] * backTrim[i * 2] + m[3] * backTrim[i * 2 + 1] + m[5];
            }
            const double moved = mirror == 1 ? shift : 0;
            SCOPED_TRACE("mirror " + std::to_string(mirror) + " shift " + std::to_string(shift));
            EXPECT_DOUBLE_EQ(std::min(x[0], x[1]), frontTrim[0]);
            EXPECT_DOUBLE_EQ(std::max(x[0], x[1]), frontTrim[2]);
            EXPECT_DOUBLE_EQ(std::min(y[0], y[1]), frontTrim[1] + moved);
            EXPECT_DOUBLE_EQ(std::max(y[0], y[1]), frontTrim[3] + moved);
            EXPECT_EQ(m[0], mirror == 0 ? -1 : 1);
            EXPECT_EQ(m[3], mirror == 1 ? -1 : 1);
        }
    EXPECT_DOUBLE_EQ(RegCtrlPDFOut::FrontOpacity(0), 1.0);
    EXPECT_DOUBLE_EQ(RegCtrlPDFOut::FrontOpacity(255), 170.0 / 255.0);
}

} // namespace
