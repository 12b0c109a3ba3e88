// Marks put on the sheet view by a click or moved by a drag, on the front and on the back of a
// two-sided sheet: the submitted sheets draw them where the click put them on the page under
// it, and on both surfaces. Positions are read from the written file with mutool trace.
#include "impose_editor/job.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "impose_editor/impo_alert.h"
#include "impose_editor/imposed_view.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/reader_boxes.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

namespace fs = std::filesystem;

// The pages' number is drawn with its first glyph at this point of the page.
constexpr double kNumberX = 100, kNumberY = 400;
constexpr double kPageWidth = 595.2756, kPageHeight = 841.8898;

struct Span {
    int page; // 0-based
    double x, y;
    std::string text;
};

// Text spans of the file: the origin of the first glyph from the page's lower left corner.
std::vector<Span> spans(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/trace_text.py").string(),
         pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Span> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream v(line);
        Span s;
        v >> s.page >> s.x >> s.y >> s.text;
        if (v) {
            --s.page;
            out.push_back(s);
        }
    }
    return out;
}

struct Painted {
    int page; // 0-based
    double box[4];
};

// Painted paths of the file (mutool trace), boxes from the page's lower left corner.
std::vector<Painted> paths(const fs::path& pdf) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/trace_paths.py").string(),
         pdf.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<Painted> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream v(line);
        Painted p;
        std::string colorSpace;
        v >> p.page >> colorSpace >> p.box[0] >> p.box[1] >> p.box[2] >> p.box[3];
        if (v) {
            --p.page;
            out.push_back(p);
        }
    }
    return out;
}

std::vector<std::vector<double>> mediaBoxes(const fs::path& pdf) {
    std::vector<std::vector<double>> media;
    for (const fptest::ReaderPage& page : fptest::readerPages(pdf, 1, 99))
        if (const auto m = page.boxes.find("MediaBox"); m != page.boxes.end())
            media.push_back(m->second);
    return media;
}

const Span* findSpan(const std::vector<Span>& all, int page, const std::string& start) {
    for (const Span& s : all)
        if (s.page == page && s.text.rfind(start, 0) == 0)
            return &s;
    return nullptr;
}

class MarkPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return 2; });
        ImpoAlert::SetFileChooser([this](wxWindow*, const std::wstring&, const std::wstring&,
                                         const std::wstring&, std::wstring& path) {
            path = chosen_.wstring();
            return !chosen_.empty();
        });
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.setFont("Helvetica", 24)
    c.drawString(100, 400, "P%d" % i)
    c.showPage()
c.save()
)";
        pdf_ = dir_.path() / "Doc.pdf";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf_.string()}).exitCode, 0);
        auto* res = new JobResStd({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
        res->impoData.PrintLayout.Marks.markMode = 0;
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

    GEVGraficObject* page(int ord) {
        return view_->FindObject(L"PlacedPage", L"PlacedOrd", ord + 1);
    }
    // The frame's client point over a fraction of a placed page (fy from the top), and that
    // point in points from the page's lower left corner as the view shows it.
    wxPoint clientOver(int ord, double fx, double fy, double& x, double& y) {
        GEVGraficObject* o = page(ord);
        EXPECT_NE(o, nullptr);
        if (!o)
            return {};
        GEVRect d;
        view_->get_DC().PageToDeviceRect(o->GetBounds(), d);
        const wxPoint inView(int(d.x + d.width * fx), int(d.y + d.height * fy));
        const wxPoint client = job_->ScreenToClient(view_->ClientToScreen(inView));
        GEVPoint p;
        view_->ScreenToPagePoint(job_->ClientToScreen(client), p);
        const GEVRect b = o->GetBounds();
        x = (p.x - b.x) * 72;
        y = (b.y + b.height - p.y) * 72;
        return client;
    }
    fs::path submit(const std::string& folder) {
        SubmitSettings settings;
        fs::create_directories(dir_.path() / folder);
        settings.outputFolder = OSPath((dir_.path() / folder).wstring());
        EXPECT_TRUE(job_->Submit(settings, {}));
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_.path() / folder))
            files.push_back(e.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }
    // Where the information line starts on the page of the file that holds page `ord`, in
    // points from that page's lower left corner; false when the page or the line is missing.
    // The line's first baseline lies 3 points above its position.
    bool infoLineOnPage(const std::vector<Span>& all, int ord, double& x, double& y, int& sheet) {
        const std::string number = "P" + std::to_string(ord + 1);
        for (const Span& s : all) {
            if (s.text != number)
                continue;
            const Span* line = findSpan(all, s.page, "Doc");
            if (!line)
                return false;
            sheet = s.page;
            x = line->x - (s.x - kNumberX);
            y = line->y - 3 - (s.y - kNumberY);
            return true;
        }
        return false;
    }

    // The page of the file that shows page `ord`, and that page's lower left corner.
    int fileSurface(const std::vector<Span>& all, int ord, double& x, double& y) {
        for (const Span& s : all)
            if (s.text == "P" + std::to_string(ord + 1)) {
                x = s.x - kNumberX;
                y = s.y - kNumberY;
                return s.page;
            }
        return -1;
    }

    impotest::EditorFolders dir_;
    fs::path pdf_, chosen_;
    std::vector<std::wstring> alerts_;
    Job* job_ = nullptr;
    ImposedView* view_ = nullptr;
};

// The information text switched on at a click over a page of the front (P1) or of the back
// (P2), high and low on the page: the written surface of that page draws the line where the
// click was on the page, and the other surface draws it at the same place of its sheet.
TEST_F(MarkPlacement, InformationLineAtTheClickOnBothSides) {
    struct Case {
        int ord;
        double fx, fy;
    };
    const Case cases[] = {{0, 0.3, 0.2}, {0, 0.3, 0.8}, {1, 0.6, 0.2}, {1, 0.6, 0.8}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("P" + std::to_string(c.ord + 1) + " at " + std::to_string(c.fx) + ", " +
                     std::to_string(c.fy));
        double wantX = 0, wantY = 0;
        const wxPoint at = clientOver(c.ord, c.fx, c.fy, wantX, wantY);
        job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
        job_->ContextCommand(QVXProperties::Instance().GetId("IDS_MN_INFOTEXT"));
        ASSERT_EQ(job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod,
                  L"InfoLine");
        const fs::path sheets = submit("out" + std::to_string(n++));
        const std::vector<Span> all = spans(sheets);
        double x = 0, y = 0;
        int clicked = -1;
        ASSERT_TRUE(infoLineOnPage(all, c.ord, x, y, clicked)) << "no line on that surface";
        EXPECT_NEAR(x, wantX, 0.5);
        EXPECT_NEAR(y, wantY, 0.5);
        // The other surface of the sheet has the line at the same place of the sheet.
        const int other = clicked == 0 ? 1 : 0;
        const Span* mine = findSpan(all, clicked, "Doc");
        const Span* theirs = findSpan(all, other, "Doc");
        ASSERT_NE(theirs, nullptr) << "no line on the other surface";
        const auto media = mediaBoxes(sheets);
        ASSERT_EQ(media.size(), 2u);
        EXPECT_NEAR(mine->x + media[clicked][0], theirs->x + media[other][0], 0.01);
        EXPECT_NEAR(mine->y + media[clicked][1], theirs->y + media[other][1], 0.01);

        // Off again for the next case.
        job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
        job_->ContextCommand(QVXProperties::Instance().GetId("IDS_MN_INFOTEXT"));
        ASSERT_TRUE(job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod.empty());
    }
    EXPECT_TRUE(alerts_.empty());
}

// A PDF mark added at a click over a page of the front or the back: its painted square (the
// content of the mark's file, which is what the engine puts at the mark's position) starts at
// the click on that page, and the other surface has it at the same place of its sheet.
TEST_F(MarkPlacement, PdfMarkAtTheClickOnBothSides) {
    chosen_ = dir_.path() / "Square.pdf";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c",
                                  "import sys\nfrom reportlab.pdfgen import canvas\n"
                                  "c = canvas.Canvas(sys.argv[1], pagesize=(120, 40))\n"
                                  "c.rect(20, 10, 20, 20, stroke=0, fill=1)\n"
                                  "c.showPage()\nc.save()\n",
                                  chosen_.string()})
                  .exitCode,
              0);
    struct Case {
        int ord;
        double fx, fy;
    };
    const Case cases[] = {{0, 0.4, 0.7}, {1, 0.5, 0.25}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("P" + std::to_string(c.ord + 1));
        auto& marks = job_->GetJobRes()->impoData.PrintLayout.Marks.vPDFMarks;
        marks.clear();
        double wantX = 0, wantY = 0;
        const wxPoint at = clientOver(c.ord, c.fx, c.fy, wantX, wantY);
        job_->ContextMenuAt(at, MenuDisplay::BuiltOnly);
        job_->ContextCommand(QVXProperties::Instance().GetId("IDS_MN_PDFMARKADD"));
        ASSERT_EQ(marks.size(), 1u);
        const fs::path sheets = submit("pdf" + std::to_string(n++));
        const std::vector<Span> all = spans(sheets);
        const std::vector<Painted> painted = paths(sheets);
        const auto media = mediaBoxes(sheets);
        ASSERT_EQ(media.size(), 2u);
        double px = 0, py = 0;
        const int clicked = fileSurface(all, c.ord, px, py);
        ASSERT_GE(clicked, 0);
        const int other = clicked == 0 ? 1 : 0;
        const Painted* square[2] = {nullptr, nullptr};
        for (const Painted& p : painted)
            if (std::abs(p.box[2] - p.box[0] - 20) < 0.01 &&
                std::abs(p.box[3] - p.box[1] - 20) < 0.01)
                square[p.page] = &p;
        ASSERT_NE(square[clicked], nullptr) << "no mark on that surface";
        ASSERT_NE(square[other], nullptr) << "no mark on the other surface";
        EXPECT_NEAR(square[clicked]->box[0] - px, wantX, 0.5);
        EXPECT_NEAR(square[clicked]->box[1] - py, wantY, 0.5);
        EXPECT_NEAR(square[clicked]->box[0] + media[clicked][0],
                    square[other]->box[0] + media[other][0], 0.01);
        EXPECT_NEAR(square[clicked]->box[1] + media[clicked][1],
                    square[other]->box[1] + media[other][1], 0.01);
    }
    EXPECT_TRUE(alerts_.empty());
}

// A drag of the information text on the back surface moves it as on the front: the job's
// positions (front and back alike) change by the drag, the view shows the back's line moved
// from its page, and the written back has it moved by the drag from that page.
TEST_F(MarkPlacement, DraggingTheInformationLineOnTheBack) {
    TextMarkParams& info = job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText;
    info.infoTextMethod = L"InfoLine";
    const double at[4] = {200, 300, 200, 300};
    std::copy(at, at + 4, info.position);
    job_->Event(L"ParamsModified", 1, 0, 0);
    // The line of the back, the second surface of the view.
    auto backLine = [&]() -> GOPlacedObject* {
        for (GEVGraficObject* o : view_->Objects()) {
            auto* placed = dynamic_cast<GOPlacedObject*>(o);
            if (placed && placed->IsMark() && placed->Placed().Details.markKind == 4 &&
                placed->Properties()[L"Surface"] == 1)
                return placed;
        }
        return nullptr;
    };
    // What the line paints, in view inches (its outline box on the back is not where it paints).
    auto painted = [](const GOPlacedObject& o) {
        GEVRect u = o.Elements().front();
        for (const GEVRect& e : o.Elements()) {
            const double x2 = std::max(u.x + u.width, e.x + e.width);
            const double y2 = std::max(u.y + u.height, e.y + e.height);
            u.x = std::min(u.x, e.x);
            u.y = std::min(u.y, e.y);
            u.width = x2 - u.x;
            u.height = y2 - u.y;
        }
        return u;
    };
    GOPlacedObject* line = backLine();
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->Elements().empty());
    ASSERT_NE(page(1), nullptr); // P2 lies on the back
    const GEVRect before = painted(*line), pageBefore = page(1)->GetBounds();
    double x0 = 0, y0 = 0;
    int surface = -1;
    ASSERT_TRUE(infoLineOnPage(spans(submit("before")), 1, x0, y0, surface));
    job_->GetJobRes()->modified = 0;

    GEVEventHandler* handler = view_->ActiveHandler();
    const GEVPoint from{before.x + before.width / 2, before.y + before.height / 2};
    const GEVPoint to{from.x + 0.5, from.y - 0.25};
    EXPECT_TRUE(handler->OnButtonDown(*view_, from, 0));
    handler->OnMouseMove(*view_, to, 0);
    EXPECT_TRUE(handler->OnButtonUp(*view_, to, 0));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(info.position[k], at[k] + (k % 2 ? 18 : 36), 1e-6) << k;
    EXPECT_TRUE(job_->GetJobRes()->modified);

    line = backLine();
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->Elements().empty());
    const GEVRect after = painted(*line), pageAfter = page(1)->GetBounds();
    EXPECT_NEAR((after.x - pageAfter.x) - (before.x - pageBefore.x), 0.5, 0.02);
    EXPECT_NEAR((after.y - pageAfter.y) - (before.y - pageBefore.y), -0.25, 0.02);
    double x1 = 0, y1 = 0;
    ASSERT_TRUE(infoLineOnPage(spans(submit("after")), 1, x1, y1, surface));
    EXPECT_NEAR(x1 - x0, 36, 0.01);
    EXPECT_NEAR(y1 - y0, 18, 0.01);
    EXPECT_TRUE(alerts_.empty());
}

} // namespace
