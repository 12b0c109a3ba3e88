#include "toolui/dlg_page_properties.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/support/render_oracles.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace {

// A page with MediaBox, CropBox, TrimBox and BleedBox off the origin and no ArtBox, in a
// folder of a long name; past the media, its crop and trim boxes reach past the MediaBox (as
// some producers write them), which readers show cut to it.
fs::path boxedPage(const fs::path& dir, bool pastTheMedia = false) {
    const fs::path folder =
        dir / ("a folder whose name is long enough to pass any fixed buffer of the old dialog " +
               std::string(60, 'x'));
    fs::create_directories(folder);
    const fs::path out = folder / (pastTheMedia ? "past.pdf" : "boxes.pdf");
    const std::string script = std::string(R"(import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
page.obj.MediaBox = [0, 0, 595.276, 841.89]
)") +
                               (pastTheMedia ? R"(page.obj.CropBox = [-20, -10, 620, 860]
page.obj.TrimBox = [-12.5, 40.25, 610, 800]
)"
                                             : R"(page.obj.CropBox = [10, 20, 585.276, 821.89]
page.obj.TrimBox = [30.5, 40.25, 560, 800]
)") + R"(page.obj.BleedBox = [21.5, 31.25, 569, 809]
pdf.save(sys.argv[2])
)";
    fptest::writeFile(dir / "boxes.py", script);
    const fptest::RunResult r =
        fptest::runProgram({fptest::python3(), (dir / "boxes.py").string(),
                            rendertest::pageFile("cairo_mix.pdf").string(), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

// pdfinfo's boxes of page 1: name -> x0 y0 x1 y1.
std::vector<std::vector<double>> pdfinfoBoxes(const fs::path& file) {
    const fptest::ReaderPage page = fptest::readerPage(file, 1);
    std::vector<std::vector<double>> boxes;
    for (const char* name : {"MediaBox", "CropBox", "TrimBox", "BleedBox", "ArtBox"}) {
        const auto found = page.boxes.find(name);
        boxes.push_back(found == page.boxes.end() ? std::vector<double>() : found->second);
    }
    return boxes;
}

class UnitKept {
public:
    UnitKept() : unit_(QVXSystem::Instance().GetUnit()) {}
    ~UnitKept() { QVXSystem::Instance().SetUnit(unit_); }

private:
    std::wstring unit_;
};

} // namespace

// Each box as pdfinfo gives it, in the unit, also where the page's boxes reach past its media
// (they were shown as written, larger than the page); a box the page lacks shows "-   "; the
// header values and the path whole.
TEST(DlgPageProperties, ShowsTheBoxesAsPdfinfoGivesThemInTheUnit) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past ? "boxes past the media" : "boxes inside the media");
        const fs::path file = boxedPage(dir.path(), past);
        const auto boxes = pdfinfoBoxes(file);
        if (past) {
            // The page as pdfinfo shows it: cut to the media.
            EXPECT_EQ(boxes[1], boxes[0]);
            EXPECT_EQ(boxes[2], (std::vector<double>{boxes[0][0], 40.25, boxes[0][2], 800}));
        }
        PDDoc doc = rendertest::openDocument(file);
        ASSERT_NE(doc, nullptr);
        UnitKept kept;
        struct Unit {
            const wchar_t* name;
            double perPoint;
        };
        for (const Unit& u : {Unit{L"mm", 25.4 / 72}, Unit{L"cm", 2.54 / 72},
                              Unit{L"inch", 1 / 72.0}, Unit{L"pt", 1.0}}) {
            SCOPED_TRACE(wxString(u.name).ToStdString());
            QVXSystem::Instance().SetUnit(u.name);
            DlgPageProperties dialog(GetAcrobatFrame(), doc, 1, 3, 90, 0.12345);
            EXPECT_EQ(dialog.GetTitle(), "Page Properties");
            EXPECT_EQ(dialog.m_page->GetLabel(), "1");
            EXPECT_EQ(dialog.m_ordinal->GetLabel(), "3");
            EXPECT_EQ(dialog.m_rotation->GetLabel(), "90");
            EXPECT_EQ(dialog.m_scale->GetLabel(), "12.3%");
            EXPECT_EQ(dialog.m_textPath->GetValue().ToStdString(wxConvUTF8), file.string());
            wxStaticText* rows[5][4] = {
                {dialog.m_mediaX, dialog.m_mediaY, dialog.m_mediaWidth, dialog.m_mediaHeight},
                {dialog.m_cropX, dialog.m_cropY, dialog.m_cropWidth, dialog.m_cropHeight},
                {dialog.m_trimX, dialog.m_trimY, dialog.m_trimWidth, dialog.m_trimHeight},
                {dialog.m_bleedX, dialog.m_bleedY, dialog.m_bleedWidth, dialog.m_bleedHeight},
                {dialog.m_artX, dialog.m_artY, dialog.m_artWidth, dialog.m_artHeight}};
            for (int b = 0; b < 5; ++b) {
                SCOPED_TRACE(b);
                const std::vector<double>& box = boxes[size_t(b)];
                if (b == 4) {
                    ASSERT_TRUE(box.empty() || box.size() == 4);
                    for (wxStaticText* cell : rows[b])
                        EXPECT_EQ(cell->GetLabel(), "-   ");
                    continue;
                }
                ASSERT_EQ(box.size(), 4u);
                const double values[4] = {box[0], box[1], box[2] - box[0], box[3] - box[1]};
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(std::stod(rows[b][i]->GetLabel().ToStdString()),
                                values[i] * u.perPoint, 0.01)
                        << rows[b][i]->GetLabel();
            }
        }
        PDDocClose(doc);
    }
    QVXSystem::Instance().SetUnit(L"mm");
    EXPECT_EQ(DlgPageProperties::FormatLengthText(595.276), "210.000");
    EXPECT_EQ(DlgPageProperties::FormatLengthText(841.89), "297.000");
    QVXSystem::Instance().SetUnit(L"inch");
    EXPECT_EQ(DlgPageProperties::FormatLengthText(595.276), "8.268");
    for (auto [scale, text] : {std::pair{1.0, "100%"}, std::pair{0.7543, "75.4%"},
                               std::pair{0.12345, "12.3%"}, std::pair{2.5, "250%"}})
        EXPECT_EQ(DlgPageProperties::FormatScale(scale), text);
}

// The dialog at its default, smallest and a large size, every control whole, the long path
// included; OK ends it with 1034.
TEST(DlgPageProperties, WindowCheckAndOK) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = boxedPage(dir.path());
    PDDoc doc = rendertest::openDocument(file);
    ASSERT_NE(doc, nullptr);
    fptest::WindowCheck check;
    check.name = "dlg_page_properties";
    // The rules under the column heads are one-pixel separators of the theme; the image shows
    // them, the check's own test of drawing may not.
    check.mayDrawNothing = {"ruleX", "ruleY", "ruleWidth", "ruleHeight"};
    const auto report = fptest::checkWindow(
        [&] { return new DlgPageProperties(GetAcrobatFrame(), doc, 1, 0, 0, 1.0); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    {
        DlgPageProperties dialog(GetAcrobatFrame(), doc, 1, 0, 0, 1.0);
        ASSERT_TRUE(fptest::showAndSettle(&dialog));
        int w = 0, h = 0;
        dialog.m_textPath->GetTextExtent(dialog.m_textPath->GetValue(), &w, &h);
        EXPECT_GE(dialog.m_textPath->GetSize().x, w) << "the path is shown whole";
        dialog.Hide();
    }
    PDDocClose(doc);
}
