// The colour strip dialog of the page assembly window under Xvfb, over the destination page of
// the set-up's documents: its defaults without preferences, the choices and the preferences
// kept on OK and on Cancel, the dialog's own copy of the page's inks (ticks and short names),
// the generated layout read back against its description, and the strip it makes: one field
// per ticked ink on that ink's own Ghostscript tiffsep plate at the chosen size, the labels
// beside the fields (pdftotext -bbox), and the stored strip read back by the dialog.
#include "tools/page_assembly/pa_dlg_col_strip.h"

#include <gtest/gtest.h>
#include <wx/grid.h>

#include <sstream>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "support/layout_check.h"
#include "tools/page_assembly/pa_frame_fixture.h"
#include "tools/page_assembly/pnl_pa_geom.h"
#include "toolui/report_wx_list.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_len_ctrl.h"

using fptest::ControlRow;
using fptest::LayoutCase;

namespace {

class PADlgColStripTest : public patest::PAFrameTest {
protected:
    // The destination's strip ready to be placed: OK with the dialog as it stands.
    static void answerOK(PAFrame* f) {
        f->runColourStripDialog = [](PADlgColStrip& d) {
            d.Finish(5100);
            return d.GetReturnCode();
        };
    }
    std::vector<std::pair<std::string, std::vector<double>>>
    readRows(const std::vector<std::string>& args) {
        std::vector<std::string> command{fptest::python3(),
                                         patest::paFrameScript("pa_read.py").string()};
        command.insert(command.end(), args.begin(), args.end());
        const auto r = fptest::runProgram(command);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        std::vector<std::pair<std::string, std::vector<double>>> out;
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            std::vector<double> values;
            double v;
            while (words >> v)
                values.push_back(v);
            out.emplace_back(name, values);
        }
        return out;
    }
};

TEST_F(PADlgColStripTest, WithoutPreferencesANewStripIsVerticalLetteredWithShortNames) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    PADlgColStrip d(f, f->Manager(), -1);
    EXPECT_TRUE(d.Vertical());
    EXPECT_NEAR(d.StripSize(), 14.173228, 1e-6);
    EXPECT_EQ(d.Lettering(), 2);
    EXPECT_EQ(d.FontName(), "Helvetica");
    EXPECT_DOUBLE_EQ(d.FontSize(), 4);
    EXPECT_EQ(d.Position(), 2);
    EXPECT_EQ(d.m_choicePosition->GetCount(), 2u);
    EXPECT_EQ(d.m_choicePosition->GetSelection(), 1);
    EXPECT_TRUE(d.m_choiceFont->IsEnabled());
    EXPECT_TRUE(d.HasCheckPictures());
    // One row per ink of the page: the process inks and the page's spot ink, all ticked.
    SColTable* page = f->Manager()->GetPageInks();
    ASSERT_EQ(d.m_gridColours->GetNumberRows(), page->getCount());
    bool gold = false;
    for (int i = 0; i < page->getCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.m_gridColours->GetCellValue(i, 1).ToStdString(), page->at(i)->getName());
        EXPECT_EQ(d.Ticked(i), page->at(i)->getOutput() == kOutputSeparate);
        gold = gold || std::string(page->at(i)->getName()) == "Gold";
    }
    EXPECT_TRUE(gold);
    EXPECT_EQ(d.m_gridColours->GetColSize(0), 22);
    EXPECT_EQ(d.m_gridColours->GetColSize(1), 150);
    EXPECT_GE(d.GetSize().y, 340);
    // The five rows show whole, without a horizontal scroll bar.
    EXPECT_LE(d.m_gridColours->GetColSize(0) + d.m_gridColours->GetColSize(1) +
                  d.m_gridColours->GetColSize(2),
              d.m_gridColours->GetClientSize().x);
    EXPECT_GE(d.m_gridColours->GetClientSize().y,
              d.m_gridColours->GetColLabelSize() + d.m_gridColours->CellToRect(4, 0).GetBottom());
}

TEST_F(PADlgColStripTest, ChoicesFollowAndThePreferencesAreStoredAlsoOnCancel) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    {
        PADlgColStrip d(f, f->Manager(), -1);
        // No lettering: font, font size and side go off; a lettering again brings them back.
        fptest::pickChoice(d.m_choiceLettering, 0);
        EXPECT_FALSE(d.m_choiceFont->IsEnabled());
        EXPECT_FALSE(d.m_textFontSize->IsEnabled());
        EXPECT_FALSE(d.m_choicePosition->IsEnabled());
        fptest::pickChoice(d.m_choiceLettering, 1);
        EXPECT_TRUE(d.m_choicePosition->IsEnabled());
        EXPECT_EQ(d.Lettering(), 1);
        // Horizontal keeps the side's index: right becomes top.
        fptest::pickChoice(d.m_choiceLayout, 1);
        EXPECT_FALSE(d.Vertical());
        EXPECT_EQ(d.m_choicePosition->GetSelection(), 1);
        EXPECT_EQ(d.m_choicePosition->GetStringSelection(),
                  QVXProperties::Instance().GetWxString("IDS_DLG_TOP"));
        fptest::pickChoice(d.m_choiceFont, 1);
        EXPECT_EQ(d.FontName(), "Courier");
        d.m_textFontSize->SetFocus();
        d.m_textFontSize->SelectAll();
        fptest::typeInto(d.m_textFontSize, "4.5");
        fptest::sendKillFocus(d.m_textFontSize);
        EXPECT_DOUBLE_EQ(d.FontSize(), 4.5);
        d.Finish(5101);
        EXPECT_EQ(d.GetReturnCode(), 5101);
    }
    {
        PADlgColStrip again(f, f->Manager(), -1);
        EXPECT_FALSE(again.Vertical());
        EXPECT_EQ(again.Lettering(), 1);
        EXPECT_EQ(again.FontName(), "Courier");
        EXPECT_DOUBLE_EQ(again.FontSize(), 4.5);
        EXPECT_EQ(again.Position(), 2);
    }
    // A font name of two characters gives Helvetica; a stored height of 300 opens 340 high.
    PREFString font;
    font.Init(L"CSTFont", Preferences::Instance());
    font.Set(L"ab");
    PREFInt height;
    height.Init(L"CSTWindowHeight", Preferences::Instance());
    height.Set(300);
    PADlgColStrip third(f, f->Manager(), -1);
    EXPECT_EQ(third.FontName(), "Helvetica");
    EXPECT_GE(third.GetSize().y, 340);
}

TEST_F(PADlgColStripTest, TheDialogEditsACopyOfThePagesInks) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    SColTable* page = f->Manager()->GetPageInks();
    const int output = page->at(0)->getOutput();
    const std::string shortName = page->at(0)->getAlias() ? page->at(0)->getAlias() : "";
    {
        PADlgColStrip d(f, f->Manager(), -1);
        d.ToggleColour(0);
        EXPECT_NE(d.Inks().at(0)->getOutput(), output);
        EXPECT_NE(d.Ticked(0), output == kOutputSeparate);
        d.ToggleColour(0);
        EXPECT_EQ(d.Inks().at(0)->getOutput(), output);
        d.ToggleColour(0);
        // A short name of 63 characters is taken, one of 64 refused.
        for (const auto& [length, taken] : {std::pair<size_t, bool>{63, true}, {64, false}}) {
            SCOPED_TRACE(length);
            const std::string text(length, 'k');
            d.m_gridColours->SetCellValue(0, 2, text);
            wxGridEvent changed(d.m_gridColours->GetId(), wxEVT_GRID_CELL_CHANGED, d.m_gridColours,
                                0, 2);
            d.m_gridColours->GetEventHandler()->ProcessEvent(changed);
            const std::string alias = d.Inks().at(0)->getAlias() ? d.Inks().at(0)->getAlias() : "";
            EXPECT_EQ(alias == text, taken);
            EXPECT_EQ(d.m_gridColours->GetCellValue(0, 2).ToStdString() == text, taken);
        }
        d.Finish(5101);
    }
    // Cancel: the manager's table is as it was.
    EXPECT_EQ(page->at(0)->getOutput(), output);
    EXPECT_EQ(page->at(0)->getAlias() ? page->at(0)->getAlias() : "", shortName);
}

TEST_F(PADlgColStripTest, TheStripHasAFieldPerTickedInkOnItsPlateAndLabelsBeside) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    // 20 pt fields, the first ink left out.
    PREFDouble size;
    size.Init(L"CSTSize", Preferences::Instance());
    size.Set(20);
    std::vector<std::string> inks;
    f->runColourStripDialog = [&inks](PADlgColStrip& d) {
        d.ToggleColour(0);
        for (int i = 0; i < d.Inks().getCount(); ++i)
            if (d.Ticked(i))
                inks.push_back(d.Inks().at(i)->getName());
        d.Finish(5100);
        return d.GetReturnCode();
    };
    f->AddColorStrip(-1, -1);
    ASSERT_EQ(f->View()->FormObjects().size(), 1u);
    ASSERT_GE(inks.size(), 2u);
    const std::filesystem::path file = dir_ / "strip.pdf";
    doctest::saveCopy(*f->Manager()->tool(), file);
    const auto matrices = readRows({"matrices", file.string(), "1"});
    ASSERT_EQ(matrices.size(), 1u);
    // The form's matrix is a translation (e, f): field i of the vertical strip lies at
    // (e, f + 20 i) to (e + 20, f + 20 (i + 1)), the first ink at the bottom.
    std::vector<double> m{std::stod(matrices[0].first)};
    m.insert(m.end(), matrices[0].second.begin(), matrices[0].second.end());
    ASSERT_GE(m.size(), 6u);
    EXPECT_NEAR(m[0], 1, 1e-6);
    EXPECT_NEAR(m[3], 1, 1e-6);
    const double e = m[4], fy = m[5];
    for (size_t i = 0; i < inks.size(); ++i) {
        SCOPED_TRACE(inks[i]);
        const double y0 = fy + 20 * double(i);
        const auto plates =
            readRows({"inked", file.string(), "1", std::to_string(e + 2), std::to_string(y0 + 2),
                      std::to_string(e + 18), std::to_string(y0 + 18)});
        bool seen = false;
        for (const auto& [plate, share] : plates) {
            ASSERT_EQ(share.size(), 1u);
            if (plate == inks[i]) {
                seen = true;
                EXPECT_GT(share[0], 0.99) << plate;
            } else {
                EXPECT_LT(share[0], 0.01) << plate;
            }
        }
        EXPECT_TRUE(seen);
        // Nothing of the field lies left of it (the label is on the right).
        const auto outside =
            readRows({"inked", file.string(), "1", std::to_string(e - 3), std::to_string(y0 + 2),
                      std::to_string(e - 1), std::to_string(y0 + 18)});
        for (const auto& [plate, share] : outside)
            if (plate == inks[i])
                EXPECT_LT(share[0], 0.01);
    }
    // The labels (the inks' short names, which are their names here) right of the fields, each
    // level with its field; pdftotext measures from the CropBox's top-left corner (10, 390).
    const auto words = readRows({"words", file.string(), "1"});
    const double left = 10, top = 390;
    for (size_t i = 0; i < inks.size(); ++i) {
        SCOPED_TRACE(inks[i]);
        bool found = false;
        for (const auto& [word, box] : words) {
            if (word != inks[i] || box.size() != 4)
                continue;
            found = true;
            EXPECT_GE(left + box[0], e + 20);
            const double centre = top - (box[1] + box[3]) / 2;
            EXPECT_GT(centre, fy + 20 * double(i));
            EXPECT_LT(centre, fy + 20 * double(i + 1));
        }
        EXPECT_TRUE(found);
    }
    // The dialog reads the stored strip back: its size and its ticks, not the preferences.
    size.Set(30);
    f->View()->SelectAll(f->View()->get_DC());
    const int index = f->View()->GetSelectedPageId();
    ASSERT_GE(index, 0);
    PADlgColStrip stored(f, f->Manager(), index);
    EXPECT_NEAR(stored.StripSize(), 20, 1e-3);
    EXPECT_FALSE(stored.Ticked(0));
    EXPECT_TRUE(stored.Ticked(1));
}

TEST_F(PADlgColStripTest, NoTickedInkPlacesNothingAndSaysSo) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    f->runColourStripDialog = [](PADlgColStrip& d) {
        for (int i = 0; i < d.Inks().getCount(); ++i)
            if (d.Ticked(i))
                d.ToggleColour(i);
        d.Finish(5100);
        return d.GetReturnCode();
    };
    f->AddColorStrip(-1, -1);
    EXPECT_TRUE(f->View()->FormObjects().empty());
    ASSERT_EQ(f->Geometry()->Messages().GetRowCount(), 1);
    // Cancel places nothing either.
    f->runColourStripDialog = [](PADlgColStrip& d) {
        d.Finish(5101);
        return d.GetReturnCode();
    };
    f->AddColorStrip(-1, -1);
    EXPECT_TRUE(f->View()->FormObjects().empty());
}

#define ROW(d, member, kind, id, name, label, style)                                               \
    ControlRow {                                                                                   \
#member, (d)->member, kind, id, name, label, style                                         \
    }

std::vector<ControlRow> paStripRows(wxWindow* w) {
    auto* d = static_cast<RCPADlgColStrip*>(w);
    return {ROW(d, m_gridColours, "wxGrid", -1, "grid", "", wxSUNKEN_BORDER),
            ROW(d, m_staticSize, "wxStaticText", -1, "staticText", "Groesse!", 0),
            ROW(d, m_textSize, "QVXLenCtrl", 1024, "text", "", 0),
            ROW(d, m_staticSizeUnit, "wxStaticText", -1, "staticText", "mm!", 0),
            ROW(d, m_staticLayout, "wxStaticText", -1, "staticText", "Anordnung!", 0),
            ROW(d, m_choiceLayout, "wxChoice", 1025, "choice", "", 0),
            ROW(d, m_staticLettering, "wxStaticText", -1, "staticText", "Beschriftung!", 0),
            ROW(d, m_choiceLettering, "wxChoice", 1026, "choice", "", 0),
            ROW(d, m_staticFont, "wxStaticText", -1, "staticText", "Schrift!", 0),
            ROW(d, m_choiceFont, "wxChoice", 1027, "choice", "", 0),
            ROW(d, m_textFontSize, "QVXDoubleCtrl", 1028, "text", "", 0),
            ROW(d, m_staticFontUnit, "wxStaticText", -1, "staticText", "pt", 0),
            ROW(d, m_staticPosition, "wxStaticText", -1, "staticText", "Position!", 0),
            ROW(d, m_choicePosition, "wxChoice", 1029, "choice", "", 0),
            ROW(d, m_buttonOK, "wxButton", 5100, "button", "OK!", 0),
            ROW(d, m_buttonCancel, "wxButton", 5101, "button", "Abbrechen!", 0)};
}

// The five row labels keep their different right borders: 5, 12, 5, 12 and 3. (Every grid's
// flexible direction and grow mode are the toolkit's defaults, which the reading leaves out.)
const char* const kPAStripTree = R"(
vbox
  vbox (1, wxEXPAND, 5)
    m_gridColours (1, wxEXPAND|wxALL, 5)
    gridbag gaps=0/0 (0, wxEXPAND|wxLEFT, 12)
      m_staticSize (0:0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 5)
      hbox (0:1/1x2, wxALIGN_CENTER_VERTICAL|wxEXPAND, 5)
        m_textSize (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
        m_staticSizeUnit (0, wxALIGN_CENTER_VERTICAL|wxALL, 5)
      m_staticLayout (1:0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 12)
      m_choiceLayout (1:1, wxALIGN_CENTER_VERTICAL|wxEXPAND|wxALL, 5)
      m_staticLettering (2:0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 5)
      m_choiceLettering (2:1, wxALIGN_CENTER_VERTICAL|wxEXPAND|wxALL, 5)
      m_staticFont (3:0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 12)
      m_choiceFont (3:1, wxALIGN_CENTER_VERTICAL|wxEXPAND|wxALL, 5)
      flexgrid 2x2 gaps=0/0 (3:2, wxALIGN_CENTER_VERTICAL|wxLEFT, 5)
        m_textFontSize (0, wxALIGN_CENTER_VERTICAL|wxLEFT|wxRIGHT, 5)
        m_staticFontUnit (0, wxALIGN_CENTER_VERTICAL|wxRIGHT|wxTOP|wxBOTTOM, 5)
      m_staticPosition (4:0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 3)
      m_choicePosition (4:1, wxALIGN_CENTER_VERTICAL|wxEXPAND|wxALL, 5)
    flexgrid 3x2 gaps=0/0 growcols=0 (0, wxEXPAND, 5)
      flexgrid 1x3 gaps=0/0 growcols=0 (1, wxEXPAND|wxTOP|wxBOTTOM, 3)
        spacer 0x0 (1, wxEXPAND, 5)
        m_buttonOK (0, wxALIGN_CENTER_VERTICAL|wxRIGHT, 8)
        m_buttonCancel (0, wxALL, 5)
)";

std::vector<std::string>* g_paStripCalls = nullptr;

struct RecPAStrip : RCPADlgColStrip {
    explicit RecPAStrip(wxWindow* parent)
        : RCPADlgColStrip(parent, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 297),
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {}
    void OnKillFocus(wxFocusEvent& e) override {
        if (g_paStripCalls)
            g_paStripCalls->push_back("OnKillFocus");
        e.Skip();
    }
};

LayoutCase paStripCase() {
    LayoutCase c(
        "rc_pa_dlg_col_strip", [](wxWindow* parent) { return new RecPAStrip(parent); }, paStripRows,
        kPAStripTree);
    c.centred = true;
    c.defaultButton = [](wxWindow*) -> wxWindow* { return nullptr; };
    c.connections = [](wxWindow* w) {
        auto* d = static_cast<RCPADlgColStrip*>(w);
        return std::vector<fptest::LayoutConnection>{
            {d->m_textSize, wxEVT_KILL_FOCUS, "OnKillFocus"},
            {d->m_textFontSize, wxEVT_KILL_FOCUS, "OnKillFocus"}};
    };
    c.entries = [](wxWindow* w) {
        auto* d = static_cast<RCPADlgColStrip*>(w);
        return std::vector<fptest::EntryWidth>{{d->m_textSize, 60}, {d->m_textFontSize, 35}};
    };
    c.mayDrawNothing = {"grid"};
    return c;
}

class PADlgColStripLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

TEST_F(PADlgColStripLayoutTest, ControlsTreeTabOrderAndConnectionsAsDescribed) {
    const LayoutCase c = paStripCase();
    fptest::expectLayoutAsDescribed(c);
    fptest::expectCreationTabOrder(c);
    std::vector<std::string> calls;
    g_paStripCalls = &calls;
    fptest::expectConnections(c, calls);
    fptest::expectQuietDestruction(c, calls);
    g_paStripCalls = nullptr;
}

TEST_F(PADlgColStripLayoutTest, TheLayoutFitsAtItsDefaultSizeAndWithLongerTexts) {
    fptest::expectWindowCheck(paStripCase());
}

// The dialog itself, filled by its owner, at its default size and with texts a third longer.
TEST_F(PADlgColStripTest, TheDialogFitsWithItsTextsAndLongerOnes) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    fptest::WindowCheck check;
    check.name = "pa_dlg_col_strip";
    check.resize = false;
    check.mayDrawNothing = {"grid"};
    const auto report = fptest::checkWindow(
        [f]() -> wxWindow* { return new PADlgColStrip(f, f->Manager(), -1); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}

} // namespace
