// The job frame's context menu in the in-process host: its items over the sheet view (the page
// under the point selected, the information text's check mark), none outside the views, the
// zoom commands, and a PDF mark and the information text put at the clicked point, found by
// pdftotext in the submitted sheets where the point lies.
#include "impose_editor/job.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "impose_editor/docs_view_tox.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "infra/dbg_client.h"
#include "support/test_support.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

namespace fs = std::filesystem;

int idOf(const char* key) {
    return QVXProperties::Instance().GetId(key);
}

// The menu as "label" lines, "-" for a separator and "[x]"/"[ ]" before check items.
std::vector<std::string> itemsOf(QVXPopupMenu& menu) {
    std::vector<std::string> out;
    for (wxMenuItem* item : menu.Menu().GetMenuItems()) {
        if (item->IsSeparator()) {
            out.push_back("-");
            continue;
        }
        std::string label = item->GetItemLabelText().ToStdString();
        if (item->IsCheckable())
            label = (item->IsChecked() ? "[x] " : "[ ] ") + label;
        out.push_back(label);
    }
    return out;
}

// Words of pdftotext -bbox on each page: text and centre, y from the page's bottom.
struct Word {
    std::string text;
    double x, y;
};
std::vector<std::vector<Word>> words(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram({"pdftotext", "-bbox", pdf.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<std::vector<Word>> pages;
    std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"),
        word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
             "([^<]*)</word>");
    std::istringstream in(r.out);
    double height = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, page)) {
            pages.emplace_back();
            height = std::stod(m[2]);
        } else if (std::regex_search(line, m, word) && !pages.empty()) {
            pages.back().push_back({m[5], (std::stod(m[1]) + std::stod(m[3])) / 2,
                                    height - (std::stod(m[2]) + std::stod(m[4])) / 2});
        }
    }
    return pages;
}

class JobCommands : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return 2; });
        ImpoAlert::SetFileChooser([this](wxWindow*, const std::wstring& title,
                                         const std::wstring& folder, const std::wstring& filter,
                                         std::wstring& path) {
            chooserTitle_ = title;
            chooserFolder_ = folder;
            chooserFilter_ = filter;
            if (chosen_.empty())
                return false;
            path = chosen_.wstring();
            return true;
        });
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 24)
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
        pdf_ = dir_.path() / "Doc.pdf";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf_.string()}).exitCode, 0);
        auto* res = new JobResStd({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
        job_ = new Job(GetAcrobatFrame(), nullptr, res, L"Doc", wxPoint(80, 80), wxSize(1000, 800));
        job_->Open();
        ASSERT_TRUE(fptest::showAndSettle(job_));
        view_ = job_->GetSheetView();
        ASSERT_TRUE(fptest::waitForWindows([&] { return !view_->FitPending(); }));
        fptest::pumpWindows();
    }
    void TearDown() override {
        if (job_) {
            job_->GetJobRes()->modified = 0;
            job_->Close(true);
            fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job_) == nullptr; });
        }
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        ImpoAlert::SetFileChooser({});
        fptest::pumpWindows();
    }

    // The frame's client point over a fraction of the placed page's box.
    wxPoint clientOver(int ord, double fx = 0.5, double fy = 0.5) {
        GEVGraficObject* o = view_->FindObject(L"PlacedPage", L"PlacedOrd", ord + 1);
        EXPECT_NE(o, nullptr);
        if (!o)
            return {};
        GEVRect d;
        view_->get_DC().PageToDeviceRect(o->GetBounds(), d);
        const wxPoint inView(int(d.x + d.width * fx), int(d.y + d.height * fy));
        return job_->ScreenToClient(view_->ClientToScreen(inView));
    }
    // A client point of the frame on its written sheet: points from the lower left corner of
    // the surface's frame (the sheet file's page), and from the lower left corner of the sheet
    // (the medium) in it, which mark positions are measured from.
    struct SheetPoint {
        double pageX, pageY, sheetX, sheetY;
    };
    SheetPoint sheetPointAt(const wxPoint& client) {
        GEVPoint page, surface;
        view_->ScreenToPagePoint(job_->ClientToScreen(client), page);
        EXPECT_TRUE(view_->GetSurfacePoint(page, surface));
        const GOImpoSurface* s = view_->SurfaceAt(page);
        EXPECT_NE(s, nullptr);
        const double* media = s->Surface().mediaBox;
        const double* frame = s->Surface().surfaceRect;
        const double x = surface.x * 72, y = surface.y * 72;
        return {x, y, x - (media[0] - frame[0]), y - (frame[3] - media[3])};
    }
    // The sheets submitted into a folder of their own, one file.
    fs::path submit(const std::string& folder) {
        SubmitSettings settings;
        fs::create_directories(dir_.path() / folder);
        settings.outputFolder = OSPath((dir_.path() / folder).wstring());
        const bool ok = job_->Submit(settings, {});
        EXPECT_TRUE(ok);
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_.path() / folder))
            files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }
    int markObjects() {
        int n = 0;
        for (GEVGraficObject* o : view_->Objects())
            if (auto* p = dynamic_cast<GOPlacedObject*>(o))
                n += p->IsMark();
        return n;
    }

    impotest::EditorFolders dir_;
    fs::path pdf_;
    fs::path chosen_;
    std::wstring chooserTitle_, chooserFolder_, chooserFilter_;
    std::vector<std::wstring> alerts_;
    Job* job_ = nullptr;
    ImposedView* view_ = nullptr;
};

// Over a placed page: the page is selected and the menu has the zoom items and, for a job of
// parameters, the PDF mark and the information text unchecked; a template job offers the
// sheet sides instead. Outside the views there is no menu.
TEST_F(JobCommands, MenuItemsAndSelectionAtThePoint) {
    const wxPoint at = clientOver(1);
    QVXPopupMenu* menu = job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(itemsOf(*menu),
              (std::vector<std::string>{"Zoom window", "Zoom out", "Last view", "-",
                                        "Add PDF mark...", "[ ] Information text"}));
    ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 1);
    EXPECT_EQ(menu->Menu().FindItem(idOf("IDS_MN_PDFMARKADD"))->GetHelp(), "");
    EXPECT_EQ(menu->Menu().FindItem(idOf("IDS_MN_ZOOMIN"))->GetHelp(), "Zoom to window");

    // Another page under the point, another selection.
    job_->ContextMenuAt(clientOver(2), MenuDisplay::BuiltOnly);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 2);

    job_->GetJobRes()->impoData.impoMethod = 2;
    menu = job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    EXPECT_EQ(itemsOf(*menu), (std::vector<std::string>{"Zoom window", "Zoom out", "Last view", "-",
                                                        "Sheet sides..."}));
    job_->GetJobRes()->impoData.impoMethod = 1;

    // The status bar and the tool bar lie outside both views.
    const wxPoint outside =
        job_->ScreenToClient(view_->ClientToScreen(wxPoint(0, 0))) - wxPoint(0, 4);
    menu = job_->ContextMenuAt(outside, MenuDisplay::BuiltOnly);
    EXPECT_EQ(menu->Menu().GetMenuItemCount(), 0u);
    // A command after a request outside does nothing.
    const bool modified = job_->GetJobRes()->modified;
    job_->ContextCommand(idOf("IDS_MN_INFOTEXT"));
    EXPECT_TRUE(job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod.empty());
    EXPECT_EQ(job_->GetJobRes()->modified, modified);
    EXPECT_TRUE(alerts_.empty());
}

// Over the documents tree the node under the point is chosen (so the sheet view selects its
// page) and no menu shows: the tree has no items of its own.
TEST_F(JobCommands, DocumentsTreeChoosesTheNodeUnderThePoint) {
    wxCommandEvent toggle(wxEVT_TOOL, Job::kToggleDocuments);
    job_->ProcessWindowEvent(toggle);
    DocsViewTOX* tree = job_->GetDocsView();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(fptest::waitForWindows([&] { return tree->IsShownOnScreen(); }));
    fptest::pumpWindows();
    const wxTreeItemId node = tree->FindPage(2);
    ASSERT_TRUE(node.IsOk());
    tree->EnsureVisible(node);
    fptest::pumpWindows();
    wxRect r;
    ASSERT_TRUE(tree->GetBoundingRect(node, r, true));
    const wxPoint client =
        job_->ScreenToClient(tree->ClientToScreen(r.GetPosition() + wxPoint(3, r.height / 2)));
    QVXPopupMenu* menu = job_->ContextMenuAt(client, MenuDisplay::BuiltOnly);
    EXPECT_EQ(menu->Menu().GetMenuItemCount(), 0u);
    EXPECT_EQ(tree->GetSelection(), node);
    ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 2);
    // A command there changes nothing of the job.
    job_->ContextCommand(idOf("IDS_MN_INFOTEXT"));
    EXPECT_TRUE(job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod.empty());
    EXPECT_TRUE(alerts_.empty());
}

// Zoom out around the point divides the zoom by 1.5; last view goes back to it.
TEST_F(JobCommands, ZoomOutAndLastView) {
    const wxPoint at = clientOver(0);
    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    const double fit = view_->get_DC().get_Zoom();
    job_->ContextCommand(idOf("IDS_MN_ZOOMOUT"));
    EXPECT_NEAR(view_->get_DC().get_Zoom(), fit / 1.5, fit * 1e-6);
    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    job_->ContextCommand(idOf("IDS_MN_LASTVIEW"));
    EXPECT_NEAR(view_->get_DC().get_Zoom(), fit, fit * 1e-6);
}

// The information text at the point: on (the menu checks it) at the sheet point in points and
// printed on the submitted sheets; chosen again, off, and gone from the sheets.
TEST_F(JobCommands, InformationTextAtThePoint) {
    const wxPoint at = clientOver(0, 0.3, 0.2);
    const SheetPoint point = sheetPointAt(at);
    const int marksBefore = markObjects();
    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    job_->ContextCommand(idOf("IDS_MN_INFOTEXT"));
    const TextMarkParams& info = job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText;
    EXPECT_EQ(info.infoTextMethod, L"InfoLine");
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(info.position[k], k % 2 ? point.sheetY : point.sheetX, 1e-6);
    EXPECT_TRUE(job_->GetJobRes()->modified);
    EXPECT_GT(markObjects(), marksBefore);
    EXPECT_EQ(itemsOf(*job_->ContextMenuAt(at, MenuDisplay::BuiltOnly)).back(),
              "[x] Information text");

    // The line names the job on every side.
    const fs::path on = submit("on");
    const auto pages = words(on);
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        bool named = false;
        for (const Word& w : page)
            named = named || w.text == "Doc";
        EXPECT_TRUE(named);
    }

    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    job_->ContextCommand(idOf("IDS_MN_INFOTEXT"));
    EXPECT_TRUE(info.infoTextMethod.empty());
    EXPECT_EQ(itemsOf(*job_->ContextMenuAt(at, MenuDisplay::BuiltOnly)).back(),
              "[ ] Information text");
    const fs::path off = submit("off");
    for (const auto& page : words(off))
        for (const Word& w : page)
            EXPECT_NE(w.text, "Doc");
    EXPECT_TRUE(alerts_.empty());
}

// A PDF mark of a chosen file at the point, on front and back: the dialog's title, folder and
// filter, the mark at the surface point in points, drawn in the submitted sheets there; the
// chosen folder is kept for the next time. A cancelled choice changes nothing.
TEST_F(JobCommands, PdfMarkAtThePoint) {
    const fs::path marks = dir_.path() / "marks" / "Stamp.pdf";
    fs::create_directories(marks.parent_path());
    const fptest::RunResult made = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom reportlab.pdfgen import canvas\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(120, 30), invariant=1)\n"
         "c.setFont('Helvetica', 14)\nc.drawString(10, 10, 'STAMPMARK')\nc.showPage()\nc.save()\n",
         marks.string()});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    // Over a front page: the points of the back are measured in the frame of the back, which
    // this test's frame arithmetic does not know (mark_placement_test clicks on both sides).
    const wxPoint at = clientOver(0, 0.5, 0.3);
    const SheetPoint point = sheetPointAt(at);

    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    job_->ContextCommand(idOf("IDS_MN_PDFMARKADD"));
    EXPECT_TRUE(job_->GetJobRes()->impoData.PrintLayout.Marks.vPDFMarks.empty());
    EXPECT_FALSE(job_->GetJobRes()->modified);
    EXPECT_EQ(chooserFilter_, L"PDF files|*.pdf");
    EXPECT_NE(chooserTitle_.find(L"Imposition Editor - Select a PDF mark"), std::wstring::npos)
        << DBG::toNarrow(chooserTitle_);

    chosen_ = marks;
    const int marksBefore = markObjects();
    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    job_->ContextCommand(idOf("IDS_MN_PDFMARKADD"));
    const auto& added = job_->GetJobRes()->impoData.PrintLayout.Marks.vPDFMarks;
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(OSPath(added[0].file).getFileName(), L"Stamp.pdf");
    EXPECT_TRUE(added[0].onFront && added[0].onBack);
    EXPECT_NEAR(added[0].positionFront[0], point.sheetX, 1e-6);
    EXPECT_NEAR(added[0].positionFront[1], point.sheetY, 1e-6);
    EXPECT_NEAR(added[0].positionBack[0], point.sheetX, 1e-6);
    EXPECT_NEAR(added[0].positionBack[1], point.sheetY, 1e-6);
    EXPECT_TRUE(job_->GetJobRes()->modified);
    EXPECT_GT(markObjects(), marksBefore);

    const fs::path sheets = submit("out");
    const auto pages = words(sheets);
    ASSERT_FALSE(pages.empty());
    // The mark's word begins 10 points right of its lower left corner on a baseline 10 points
    // up: its box's middle lies about 54 and 14 points from the corner (the engine's own
    // placement of a PDF mark may shift it by a few points more).
    bool found = false;
    for (const Word& w : pages[0])
        found = found || (w.text == "STAMPMARK" && std::abs(w.x - point.pageX - 54) < 10 &&
                          std::abs(w.y - point.pageY - 14) < 10);
    EXPECT_TRUE(found) << "no mark at " << point.pageX << "," << point.pageY;

    // The folder is the starting folder of the next choice.
    chosen_.clear();
    job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
    job_->ContextCommand(idOf("IDS_MN_PDFMARKADD"));
    EXPECT_EQ(fs::path(chooserFolder_), marks.parent_path());
    EXPECT_EQ(added.size(), 1u);
    EXPECT_TRUE(alerts_.empty());
}

} // namespace
