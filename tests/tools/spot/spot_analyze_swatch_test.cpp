// Three operations of the multicolour analysis page in the in-process host (Xvfb), on a document
// made in the test whose spot inks take Lab values from a set: the comparison swatch (its size,
// halves and reuse, read from the bitmap it drew; its out-of-range warning against a message list
// that keeps rows), the export of the selected result colours to the colour-table editor, and
// where the optional grid columns stand; SpotData::LabToRGB inside and outside the screen.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/spot/dlg_spot_ctable.h"
#include "tools/spot/pnl_spot_analyze.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A message list of rows with levels, as the page's list keeps them.
class RowList : public ReportList {
public:
    // The repeat mode is ignored, so each call adds a row. A warning reported twice therefore
    // shows up as two rows, which is what the count in warnings() relies on. The result is the
    // index of the new row.
    int AddText(int level, const wchar_t* text, ReportRepeat) override {
        rows.emplace_back(level, text ? text : L"");
        return static_cast<int>(rows.size()) - 1;
    }
    int AddNarrowText(int level, const char* text, ReportRepeat) override {
        rows.emplace_back(level, wxString::FromUTF8(text ? text : "").ToStdWstring());
        return static_cast<int>(rows.size()) - 1;
    }
    std::wstring GetRowText(int row) override {
        return row >= 0 && row < GetRowCount() ? rows[static_cast<size_t>(row)].second
                                               : std::wstring();
    }
    // Looks at the last row alone and judges it by level, not by text. With two warnings in the
    // list, one call takes the later one, whoever wrote it, so a caller that wants to remove its
    // own warning has to check the text first.
    void RemoveLastIfLevel(int level) override {
        if (!rows.empty() && rows.back().first == level)
            rows.pop_back();
    }
    int GetRowCount() override { return static_cast<int>(rows.size()); }
    void Clear() override { rows.clear(); }
    int warnings() const {
        int n = 0;
        for (const auto& r : rows)
            n += r.first == kReportWarning ? 1 : 0;
        return n;
    }
    std::string last() const {
        return rows.empty() ? "" : wxString(rows.back().second).utf8_string();
    }
    std::vector<std::pair<int, std::wstring>> rows;
};

fs::path swatchProfile(const char* relative) {
    return fptest::binaryDir() / "plug_ins" / "profiles" / relative;
}

// Four spot inks, given Lab values by the set: three the screen shows, one far outside it.
struct SwatchInk {
    const char* name;
    double lab[3];
};
// Violet has the same Lab values that LabToRGBInsideAndOutsideTheScreen expects to be outside the
// screen, so the warning test depends on them.
const SwatchInk kSwatchInks[] = {{"Gold", {75, 5, 70}},
                                 {"Silver", {70, 0, -2}},
                                 {"Copper", {50, 35, 40}},
                                 {"Violet", {50, 90, -120}}};

class SwatchSetup {
public:
    // Members are built in declaration order, so user_ already exists when own_ and this body run,
    // and its path can be used for the folders below.
    SwatchSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fs::create_directories(user_.path() / SpotData::kSetFolder);
        ReadSettings("Folioprep21.prefs");
        spottest::installPressProfile();
        GlobalSettings()->SetString(
            "SpotICC", swatchProfile("Multicolor/MC6_Ave-PT1_OG_300K98G50.icc").c_str());
        // Each ink is painted at full tint in a square of its own. The ink names must be spelled
        // as in kSwatchInks, because the tests look up rows by those names.
        EXPECT_TRUE(spottest::writePages(file, R"(
            {"spaces": {"Au": ["Gold", [0, 0.2, 0.8, 0.1]], "Ag": ["Silver", [0, 0, 0, 0.3]],
                        "Cu": ["Copper", [0, 0.5, 0.7, 0.2]], "Vi": ["Violet", [0.6, 0.9, 0, 0]]},
             "pages": [{"res": ["Au", "Ag", "Cu", "Vi"],
                        "paint": [["Au", [1], [40, 600, 100, 100]],
                                  ["Ag", [1], [160, 600, 100, 100]],
                                  ["Cu", [1], [280, 600, 100, 100]],
                                  ["Vi", [1], [400, 600, 100, 100]]]}]})"));
        SColTable set(4);
        const double white[3] = {0.9642, 1, 0.8249};
        const double range[4] = {-128, 127, -128, 127};
        const double black[3] = {0, 0, 0};
        for (const SwatchInk& ink : kSwatchInks)
            set.add(std::make_unique<SColor>(ink.name, white, ink.lab, 0, -1, range, black));
        // The set has to be on disk before LoadSetNames, since FindSet below looks for it by its
        // file name.
        EXPECT_TRUE(SpotHandler::writeTableFile(
            set, (user_.path() / SpotData::kSetFolder / "lab.json").c_str()));
        model.LoadSetNames();
        view = std::make_unique<settingstest::HostView>(file);
        ToolDocument::Follow(view->view());
        run = std::make_unique<ToolRunContext>(GetStringTable());
        run->reportList = &list;
        // The set is selected only if the document could be attached. Fatal gtest assertions
        // cannot be used in a constructor, so the outcome is kept in attached and each test that
        // uses this class asserts it first.
        attached = model.AttachDocument(run.get(), view->view()) &&
                   model.SelectSet(model.FindSet("lab.json"));
    }
    // Tears down in reverse order of use: the panel, which points at the model, then the model's
    // tie to the document, then the view. The body runs before any member is destroyed, so
    // WriteSettings still finds user_ and own_ in place.
    ~SwatchSetup() {
        if (dialog) {
            panel->LeavePage();
            // wxWidgets puts off deleting a top-level window until events are handled, so the pump
            // that follows lets the dialog and its panel go while the model still exists.
            dialog->Destroy();
            fptest::pumpWindows();
        }
        model.DetachDocument();
        ToolDocument::Follow(nullptr);
        view.reset();
        WriteSettings();
    }
    // Call it once per setup: the destructor destroys the one dialog that is remembered here. The
    // returned panel belongs to the dialog, so the caller must not delete it.
    PnlSpotAnalyze* open() {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Multicolour", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel = new PnlSpotAnalyze(dialog, &model);
        sizer->Add(panel, 1, wxEXPAND);
        dialog->SetSizer(sizer);
        dialog->SetSize(640, 420);
        panel->EnterPage();
        return panel;
    }
    // The row of the grid whose spot colour has the name.
    int rowOf(const char* name) const {
        const SColTable* spots = model.analysis().sources();
        for (int i = 0; spots && i < spots->getCount(); ++i)
            if (std::string(spots->at(i)->getName()) == name)
                return i;
        // Also the answer when there is no source table, so tests check for a row of at least 0
        // before they use it as an index.
        return -1;
    }
    // Whether both colours of the row convert to the screen.
    bool rowInside(int row) {
        // The row is not checked here, so a -1 from rowOf must be ruled out before. Sources and
        // results are read with the same index, as both tables run parallel to the grid rows.
        double lab[3], rgb[3];
        model.analysis().sources()->at(row)->getLab(lab);
        bool ok = model.LabToRGB(lab, rgb);
        model.analysis().results()->at(row)->getLab(lab);
        return model.LabToRGB(lab, rgb) && ok;
    }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    fptest::TempDir dir;
    fs::path file = dir.path() / "inks.pdf";
    std::unique_ptr<settingstest::HostView> view;
    std::unique_ptr<ToolRunContext> run;
    RowList list;
    SpotData model;
    bool attached = false;
    wxDialog* dialog = nullptr;
    PnlSpotAnalyze* panel = nullptr;
};

// The swatch's bitmap drawn at a forced control size.
wxImage swatchAt(PnlSpotAnalyze* p, int w, int h) {
    // The swatch takes its size from the control, so the size is set directly before drawing, with
    // no layout in between that could change it. The returned image is a copy and stays valid
    // after the next draw.
    p->m_bmpPreview->SetSize(w, h);
    p->DrawCompareSwatch();
    return p->m_bmpPreview->GetBitmap().ConvertToImage();
}

// 0xRRGGBB of a pixel.
unsigned pixel(const wxImage& image, int x, int y) {
    return (unsigned(image.GetRed(x, y)) << 16) | (unsigned(image.GetGreen(x, y)) << 8) |
           image.GetBlue(x, y);
}

} // namespace

TEST(SpotAnalyzeSwatch, LabToRGBInsideAndOutsideTheScreen) {
    // No document is attached and no host is asked for: the conversion works on a bare model.
    SpotData model;
    struct Case {
        double lab[3];
        bool inside;
    };
    const Case cases[] = {
        {{50, 0, 0}, true},      {{100, 0, 0}, true},    {{0, 0, 0}, true},
        {{50, 90, -120}, false}, {{90, -80, 80}, false}, {{30, 60, -90}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lab[0]) + " " + std::to_string(c.lab[1]));
        // Starting from -1 shows that all three values are written even when the colour is
        // outside: an untouched one would fail the range check below.
        double rgb[3] = {-1, -1, -1};
        EXPECT_EQ(model.LabToRGB(c.lab, rgb), c.inside);
        for (double v : rgb) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 1);
        }
    }
    double grey[3];
    const double mid[3] = {50, 0, 0};
    model.LabToRGB(mid, grey);
    EXPECT_NEAR(grey[0], grey[1], 0.01);
    // The sRGB curve gives this value: for L 50 the luminance is ((50 + 16) / 116)^3 = 0.184, and
    // 1.055 * 0.184^(1 / 2.4) - 0.055 = 0.466.
    EXPECT_NEAR(grey[0], 0.466, 0.02);
}

TEST(SpotAnalyzeSwatch, SizeHalvesAndReuseOfTheBitmap) {
    WINDOWTEST_NEED_HOST();
    SwatchSetup s;
    ASSERT_TRUE(s.attached);
    PnlSpotAnalyze* p = s.open();
    const int gold = s.rowOf("Gold");
    ASSERT_GE(gold, 0);
    // Without a selection: only the background, and no message.
    s.list.Clear();
    wxImage image = swatchAt(p, 20, 10);
    EXPECT_EQ(pixel(image, 2, 2), pixel(image, 17, 2));
    EXPECT_EQ(s.list.GetRowCount(), 0);

    p->ClickRow(gold, ControlKey::Up, ShiftKey::Up);
    struct Case {
        int w, h, bitmapW, bitmapH;
    };
    // A side of 0 is replaced by 16, independently of the other side, so 0x30 gives 16x30. Keep
    // 40x12 last: the checks after the loop read pixel 39, 11 of its image and then draw the same
    // size again.
    const Case cases[] = {{25, 10, 25, 10}, {0, 0, 16, 16}, {0, 30, 16, 30}, {40, 12, 40, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        image = swatchAt(p, c.w, c.h);
        EXPECT_EQ(image.GetWidth(), c.bitmapW);
        EXPECT_EQ(image.GetHeight(), c.bitmapH);
        // Integer division leaves an odd column over. At width 25 half is 12: columns 0 to 11 hold
        // the first colour, 12 to 23 the second, and column 24 is background.
        const int half = c.bitmapW / 2;
        const unsigned a = pixel(image, 0, 0), b = pixel(image, half, 0);
        std::string row;
        for (int x = 0; x < c.bitmapW; ++x)
            row += std::to_string(pixel(image, x, c.bitmapH - 1)) + " ";
        SCOPED_TRACE(row);
        EXPECT_EQ(pixel(image, half - 1, c.bitmapH - 1), a);
        EXPECT_EQ(pixel(image, 2 * half - 1, c.bitmapH - 1), b);
        if (c.bitmapW % 2)
            EXPECT_NE(pixel(image, c.bitmapW - 1, 0), b) << "the odd column stays background";
    }
    // The gold spot colour is yellowish: red and green above blue.
    EXPECT_GT(pixel(image, 0, 0) >> 16, pixel(image, 0, 0) & 0xFF);
    // The same size again draws the same; another size makes a bitmap of that size.
    const unsigned left = pixel(image, 0, 0), right = pixel(image, 39, 11);
    image = swatchAt(p, 40, 12);
    EXPECT_EQ(pixel(image, 0, 0), left);
    EXPECT_EQ(pixel(image, 39, 11), right);
    image = swatchAt(p, 30, 14);
    EXPECT_EQ(image.GetWidth(), 30);
    EXPECT_EQ(image.GetHeight(), 14);
}

TEST(SpotAnalyzeSwatch, TheOutOfRangeWarningStandsOnceAndOnlyItsOwnGoes) {
    WINDOWTEST_NEED_HOST();
    SwatchSetup s;
    ASSERT_TRUE(s.attached);
    PnlSpotAnalyze* p = s.open();
    const int violet = s.rowOf("Violet"), silver = s.rowOf("Silver");
    ASSERT_GE(violet, 0);
    ASSERT_GE(silver, 0);
    // These two guard the premise: if the Lab values of the set had not reached the analysis, the
    // warning counts below would prove nothing.
    ASSERT_FALSE(s.rowInside(violet));
    ASSERT_TRUE(s.rowInside(silver));
    s.list.Clear();
    p->ClickRow(violet, ControlKey::Up, ShiftKey::Up);
    p->DrawCompareSwatch();
    p->DrawCompareSwatch();
    EXPECT_EQ(s.list.warnings(), 1);
    EXPECT_NE(s.list.last().find("Violet"), std::string::npos) << s.list.last();
    // Both colours inside: the warning goes, none is added.
    p->ClickRow(silver, ControlKey::Up, ShiftKey::Up);
    // There is no explicit draw after the click, so selecting a row must itself redraw the swatch
    // and withdraw the old warning.
    EXPECT_EQ(s.list.warnings(), 0);
    // A warning another operation put last stays when the swatch is drawn again.
    p->ClickRow(violet, ControlKey::Up, ShiftKey::Up);
    s.list.AddText(kReportWarning, L"another warning", ReportRepeat::Add);
    p->ClickRow(silver, ControlKey::Up, ShiftKey::Up);
    EXPECT_EQ(s.list.last(), "another warning");
    // The rows are now Violet's warning and the foreign one. Violet's is no longer last, so it
    // stays as well, which makes two.
    EXPECT_EQ(s.list.warnings(), 2);
    // Without a message list the swatch is drawn and nothing is reported.
    s.run->reportList = nullptr;
    p->ClickRow(violet, ControlKey::Up, ShiftKey::Up);
    EXPECT_TRUE(p->m_bmpPreview->GetBitmap().IsOk());
    s.run->reportList = &s.list;
}

TEST(SpotAnalyzeSwatch, ExportWithoutASelectionOpensTheEditorOnAnEmptyTable) {
    WINDOWTEST_NEED_HOST();
    SwatchSetup s;
    ASSERT_TRUE(s.attached);
    PnlSpotAnalyze* p = s.open();
    // Rows 3 and then 1: the results of 3 and 1, in that order; then none.
    const std::vector<std::vector<int>> selections = {{3, 1}, {}};
    for (const std::vector<int>& rows : selections) {
        SCOPED_TRACE(rows.size());
        // Starting with all rows selected shows that the plain click on row 3 drops the others;
        // the held click then adds row 1. For the empty case, held clicks switch the rows off one
        // by one, over a copy because the selection changes during the loop.
        p->SelectAllRows();
        for (size_t i = 0; i < rows.size(); ++i)
            p->ClickRow(rows[i], i > 0 ? ControlKey::Held : ControlKey::Up, ShiftKey::Up);
        if (rows.empty())
            for (int r : std::vector<int>(p->selectedRows().begin(), p->selectedRows().end()))
                p->ClickRow(r, ControlKey::Held, ShiftKey::Up);
        ASSERT_EQ(p->selectedRows().size(), rows.size());
        std::vector<std::string> handed;
        // Stays -1 if the export never reaches the editor, so the check of the mode also proves
        // that the seam was called.
        int mode = -1;
        PnlSpotAnalyze::SetTableSeam([&](DlgSpotCTable& d) {
            mode = d.mode();
            for (int i = 0; d.callerTable() && i < d.callerTable()->getCount(); ++i)
                handed.push_back(d.callerTable()->at(i)->getName());
            return 5100;
        });
        p->ExportSelectedColours();
        // The seam captures locals of this loop pass by reference, so it must be removed before
        // they go out of scope.
        PnlSpotAnalyze::SetTableSeam(nullptr);
        EXPECT_EQ(mode, 3);
        ASSERT_EQ(handed.size(), rows.size());
        // Compares in the order of clicking, not of the grid: handed[0] must be the result of row
        // 3 and handed[1] that of row 1.
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(handed[i], s.model.analysis().results()->at(rows[i])->getName());
    }
}

TEST(SpotAnalyzeSwatch, CountShownColumnsSkipsTheHiddenOnes) {
    WINDOWTEST_NEED_HOST();
    SwatchSetup s;
    ASSERT_TRUE(s.attached);
    PnlSpotAnalyze* p = s.open();
    // expected[n] is the number of non-zero widths among the first n columns. For 120, 0, 80, 0
    // the count is 1 at n = 2, because the second column is hidden, and 2 at n = 3.
    struct Case {
        int widths[4];
        int expected[5]; // n = 0 to 4
    };
    const Case cases[] = {
        {{120, 0, 80, 0}, {0, 1, 1, 2, 2}},
        {{110, 135, 165, 35}, {0, 1, 2, 3, 4}},
        {{0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The widths are written straight into the model without telling the panel, so the count
        // has to come from the model's current values.
        std::copy(c.widths, c.widths + 4, s.model.analysisColumns);
        for (int n = 0; n <= 4; ++n)
            EXPECT_EQ(p->CountShownColumns(n), c.expected[n]) << c.widths[0] << " n=" << n;
    }
}
