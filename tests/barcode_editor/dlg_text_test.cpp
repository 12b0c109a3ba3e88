// The human-readable text page on its own over a recording listener, with the language table
// and the preferences of the test's user data: the fonts listed per character set, the writing
// directions, the change code of each control, the rows narrowed in device mode, fonts added
// from the system's fonts and deleted again (their saved lists in the preferences), and the
// page in its own drawing. In the editor over a page that uses Times-Bold: the page font is
// offered after the fixed three, and taking it warns in the panel's list.
#include "barcode_editor/dlg_text.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "barcode_editor/dlg_dyn_bar_code.h"
#include "base/fp_string_table.h"
#include "base/object.h"
#include "base/preferences.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "settings/settings_fixture.h"
#include "support/editor_session.h"
#include "support/window_check.h"
#include "toolui/base_frame_layout.h"
#include "toolui/report_wx_list.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

class TextRecorder : public GEVNotify {
public:
    void Event(const std::wstring& name, int, int, int flag) override {
        if (name == L"BarcodeDataChanged")
            codes.push_back(flag);
    }
    std::vector<int> codes;
};

std::vector<std::string> choiceItems(wxChoice* c) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < c->GetCount(); ++i)
        out.push_back(c->GetString(i).utf8_string());
    return out;
}

std::string text(const char* key) {
    QVXDlgUtil util;
    return util.GetText(key).utf8_string();
}

// Answers the next modal dialog of that class from inside its modal loop.
template <typename Dialog>
void answerNext(const std::function<void(Dialog&)>& answer) {
    wxTheApp->CallAfter([answer] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
                answer(*d);
                return;
            }
    });
}

// The list's OK button, which takes the highlighted entry.
void pressOK(wxDialog& dlg) {
    wxCommandEvent e(wxEVT_BUTTON, wxID_OK);
    e.SetEventObject(&dlg);
    dlg.GetEventHandler()->ProcessEvent(e);
}

struct TextPage {
    TextPage() {
        texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                   0);
        SetStringTable(&texts);
        QVXProperties::Instance().Load(L"ENU");
        // The saved fonts go to this test's own preferences file.
        Preferences::Exit();
        Preferences::SetConfigFolder(settings.user().string());
        frame = new wxFrame(nullptr, wxID_ANY, "text");
        page = new DlgText(frame, &recorder, nullptr);
        frame->Show();
        fptest::pumpWindows();
    }
    ~TextPage() {
        frame->Destroy();
        fptest::pumpWindows();
        Preferences::Exit();
        SetStringTable(nullptr);
    }
    void bind(int type) {
        data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
        page->SetBarcodeData(data.get());
        recorder.codes.clear();
    }
    void enter(wxTextCtrl* field, const char* value) {
        field->SelectAll();
        fptest::pasteInto(field, value);
        fptest::sendKillFocus(field);
    }
    void toggle(wxCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(e);
    }
    settingstest::Settings settings;
    FPStringTable texts;
    TextRecorder recorder;
    wxFrame* frame = nullptr;
    DlgText* page = nullptr;
    ObjRef<BarcodeData> data;
};

class DlgTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        QVXSystem::Instance().SetUnit(L"pt");
        QVXSystem::Instance().SetEditorFlag(false);
    }
    void TearDown() override { QVXSystem::Instance().SetEditorFlag(false); }
};

constexpr int kFreeText = 70;

} // namespace

TEST_F(DlgTextTest, AWesternTextListsTheThreeFixedFontsNoneOfThemDeletable) {
    TextPage p;
    p.bind(kFreeText);
    EXPECT_EQ(choiceItems(p.page->m_choiceFont),
              (std::vector<std::string>{"Helvetica", "Courier", "Times-Roman"}));
    EXPECT_EQ(p.page->fixedFontCount(), 3);
    EXPECT_EQ(p.page->m_choiceFont->GetStringSelection(), "Helvetica");
    EXPECT_FALSE(p.page->m_buttonDeleteFont->IsEnabled());
    // A free text shows its character set and line spacing, not the barcode's rows.
    EXPECT_TRUE(p.page->m_choiceCharset->IsShown());
    EXPECT_TRUE(p.page->m_lineSpacing->IsShown());
    EXPECT_FALSE(p.page->m_checkShowText->IsShown());
    EXPECT_FALSE(p.page->m_choiceTextPosition->IsShown());
    // A barcode the other way round.
    p.bind(6);
    EXPECT_FALSE(p.page->m_choiceCharset->IsShown());
    EXPECT_FALSE(p.page->m_lineSpacing->IsShown());
    EXPECT_TRUE(p.page->m_checkShowText->IsShown());
    EXPECT_TRUE(p.page->m_choiceTextPosition->IsShown());
}

TEST_F(DlgTextTest, EachCharacterSetGivesItsCodeDefaultFontAndDirections) {
    TextPage p;
    struct Case {
        int index;
        int code;
        const char* font;
        std::vector<const char*> directions;
        bool directionEnabled;
        const char* tip;
    };
    const Case cases[] = {
        {12, 2, "KozMinPr6N-Regular", {"IDS_STAT_HORI_RIGHT", "IDS_STAT_VERT"}, true, nullptr},
        // Between two CJK sets the entries stay.
        {10, 1, "AdobeSongStd-Light", {"IDS_STAT_HORI_RIGHT", "IDS_STAT_VERT"}, true, nullptr},
        {5, 11, "Arial", {"IDS_STAT_HORI_RIGHT", "IDS_STAT_HORI_LEFT"}, true, nullptr},
        {14, 99, "Arial", {"IDS_STAT_HORI_RIGHT"}, false, "IDS_TT_TXT_AUTOMATIC"},
        {9, 15, "Leelawadee", {"IDS_STAT_HORI_RIGHT"}, false, nullptr},
        {0, 0, "Helvetica", {"IDS_STAT_HORI_RIGHT"}, false, nullptr},
    };
    p.bind(kFreeText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        p.recorder.codes.clear();
        fptest::pickChoice(p.page->m_choiceCharset, c.index);
        EXPECT_EQ(p.data->GetFont().GetCharSet(), c.code);
        EXPECT_STREQ(p.data->GetFont().GetName(), c.font);
        EXPECT_EQ(p.page->m_choiceFont->GetStringSelection().utf8_string(), c.font);
        std::vector<std::string> expected;
        for (const char* key : c.directions)
            expected.push_back(text(key));
        EXPECT_EQ(choiceItems(p.page->m_choiceDirection), expected);
        EXPECT_EQ(p.page->m_choiceDirection->IsEnabled(), c.directionEnabled);
        EXPECT_EQ(p.page->m_choiceCharset->GetToolTipText().utf8_string(),
                  c.tip ? text(c.tip) : std::string());
        EXPECT_EQ(p.recorder.codes, std::vector<int>{50});
    }
    // Japanese to Hebrew: the text runs right to left; the second entry of Japanese is vertical.
    fptest::pickChoice(p.page->m_choiceCharset, 12);
    fptest::pickChoice(p.page->m_choiceDirection, 1);
    EXPECT_EQ(p.data->GetFont().GetWritingMode(), 0);
    fptest::pickChoice(p.page->m_choiceCharset, 5);
    EXPECT_EQ(p.data->GetFont().GetWritingMode(), 2);
    EXPECT_EQ(p.page->m_choiceDirection->GetSelection(), 1);
    p.recorder.codes.clear();
    fptest::pickChoice(p.page->m_choiceDirection, 0);
    EXPECT_EQ(p.data->GetFont().GetWritingMode(), 1);
    EXPECT_EQ(p.recorder.codes, std::vector<int>{58});
    // The Unicode set, where the system has its font: no font choice of its own.
    if (p.page->m_choiceCharset->GetCount() == 16) {
        fptest::pickChoice(p.page->m_choiceCharset, 15);
        EXPECT_EQ(p.data->GetFont().GetCharSet(), 4);
        EXPECT_STREQ(p.data->GetFont().GetName(), "ArialUnicodeMS");
        EXPECT_FALSE(p.page->m_choiceFont->IsEnabled());
        EXPECT_FALSE(p.page->m_buttonAddFont->IsEnabled());
        EXPECT_FALSE(p.page->m_buttonDeleteFont->IsEnabled());
    }
}

TEST_F(DlgTextTest, EachControlWritesItsSettingAndSendsItsCode) {
    TextPage p;
    DlgText* d = p.page;
    struct Case {
        int type;
        std::function<void()> act;
        std::function<bool(BarcodeData&)> holds;
        int code;
    };
    const Case cases[] = {
        {kFreeText, [&] { p.enter(d->m_fontSize, "14"); },
         [](BarcodeData& b) { return b.GetFontSize() == 14; }, 51},
        // Outside the range 1 to 500: held to it.
        {kFreeText, [&] { p.enter(d->m_fontSize, "900"); },
         [](BarcodeData& b) { return b.GetFontSize() == 500; }, 51},
        {kFreeText, [&] { p.enter(d->m_lineSpacing, "2"); },
         [](BarcodeData& b) { return b.GetLineSpacing() == 2; }, 52},
        // 0 stands for the usual spacing.
        {kFreeText, [&] { p.enter(d->m_lineSpacing, "0"); },
         [](BarcodeData& b) { return b.GetLineSpacing() == 1.2; }, 52},
        {6, [&] { p.enter(d->m_textDistance, "3"); },
         [](BarcodeData& b) { return std::abs(b.GetTextDistance() - 3) < 1e-9; }, 54},
        {6, [&] { p.toggle(d->m_checkShowText); }, [](BarcodeData& b) { return !b.GetShowText(); },
         53},
        {6, [&] { fptest::pickChoice(d->m_choiceTextPosition, 1); },
         [](BarcodeData& b) { return b.GetTextPosition() == 1; }, 55},
        {1, [&] { fptest::pickChoice(d->m_choiceAddOnPosition, 2); },
         [](BarcodeData& b) { return static_cast<BarcodeDataEAN&>(b).GetAddOnTextPosition() == 2; },
         56},
        {4, [&] { p.toggle(d->m_checkStartStop); },
         [](BarcodeData& b) { return static_cast<BarcodeDataCode39&>(b).GetShowStartStop(); }, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.code));
        p.bind(c.type);
        c.act();
        EXPECT_TRUE(c.holds(*p.data));
        EXPECT_EQ(p.recorder.codes, std::vector<int>{c.code});
    }
    // A field left as it was sends nothing; hiding the text disables its rows.
    p.bind(6);
    fptest::sendKillFocus(d->m_fontSize);
    EXPECT_TRUE(p.recorder.codes.empty());
    p.toggle(d->m_checkShowText);
    EXPECT_FALSE(d->m_fontSize->IsEnabled());
    EXPECT_FALSE(d->m_choiceTextPosition->IsEnabled());
    // Only Code 39 and CIP 39 show the start and stop box, only EAN-13 its add-on position.
    for (const auto& [type, startStop, addOn] : std::vector<std::tuple<int, bool, bool>>{
             {4, true, false}, {5, true, false}, {6, false, false}, {1, false, true}}) {
        SCOPED_TRACE(type);
        p.bind(type);
        EXPECT_EQ(d->m_checkStartStop->IsShown(), startStop);
        EXPECT_EQ(d->m_choiceAddOnPosition->IsShown(), addOn);
    }
}

TEST_F(DlgTextTest, DeviceModeNarrowsPositionsAndLocksTheStartStopBox) {
    TextPage p;
    DlgText* d = p.page;
    struct Case {
        int type;
        bool device;
        std::vector<const char*> positions;
        std::vector<const char*> addOn;
        bool startStopEnabled;
    };
    const std::vector<const char*> all = {"IDS_DLG_BOTTOM", "IDS_DLG_TOP", "IDS_DLG_LEFT",
                                          "IDS_DLG_RIGHT"};
    const Case cases[] = {
        {6, true, {"IDS_DLG_BOTTOM", "IDS_DLG_TOP"}, {}, false},
        {6, false, all, {}, false},
        // EAN and UPC codes keep their text below; the add-on's text goes on top.
        {1, true, {"IDS_DLG_BOTTOM"}, {"IDS_DLG_TOP"}, false},
        {1, false, all, all, false},
        {4, true, {"IDS_DLG_BOTTOM", "IDS_DLG_TOP"}, {}, false},
        {4, false, all, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.device ? " device" : ""));
        QVXSystem::Instance().SetEditorFlag(c.device);
        p.bind(c.type);
        std::vector<std::string> positions, addOn;
        for (const char* key : c.positions)
            positions.push_back(text(key));
        for (const char* key : c.addOn)
            addOn.push_back(text(key));
        EXPECT_EQ(choiceItems(d->m_choiceTextPosition), positions);
        if (!c.addOn.empty())
            EXPECT_EQ(choiceItems(d->m_choiceAddOnPosition), addOn);
        if (d->m_checkStartStop->IsShown())
            EXPECT_EQ(d->m_checkStartStop->IsEnabled(), c.startStopEnabled);
    }
    // A choice narrowed to one entry ignores selections.
    QVXSystem::Instance().SetEditorFlag(true);
    p.bind(1);
    fptest::pickChoice(d->m_choiceTextPosition, 0);
    EXPECT_TRUE(p.recorder.codes.empty());
}

TEST_F(DlgTextTest, AddedFontsAreSavedPerCharacterSetAndDeletedOnConsent) {
    TextPage p;
    DlgText* d = p.page;
    p.bind(kFreeText);
    // The first font the system offers for the Western set.
    wxString offered;
    answerNext<wxSingleChoiceDialog>([&offered](wxSingleChoiceDialog& dlg) {
        pressOK(dlg);
        offered = dlg.GetStringSelection();
    });
    fptest::clickButton(d->m_buttonAddFont);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(d->m_choiceFont->GetStringSelection(), offered);
    EXPECT_STREQ(p.data->GetFont().GetName(), offered.utf8_string().c_str());
    EXPECT_EQ(d->savedFonts(0), std::vector<std::wstring>{offered.ToStdWstring()});
    EXPECT_TRUE(d->m_buttonDeleteFont->IsEnabled());
    EXPECT_EQ(p.recorder.codes, std::vector<int>{50});
    // Added again: selected, not stored twice.
    answerNext<wxSingleChoiceDialog>([](wxSingleChoiceDialog& dlg) { pressOK(dlg); });
    fptest::clickButton(d->m_buttonAddFont);
    EXPECT_EQ(d->savedFonts(0).size(), 1u);
    // A cancelled list changes nothing.
    p.recorder.codes.clear();
    answerNext<wxSingleChoiceDialog>([](wxSingleChoiceDialog& dlg) { dlg.EndModal(wxID_CANCEL); });
    fptest::clickButton(d->m_buttonAddFont);
    EXPECT_TRUE(p.recorder.codes.empty());
    // A later page of the same set lists the saved font after the fixed ones.
    p.bind(kFreeText);
    EXPECT_EQ(choiceItems(d->m_choiceFont).back(), offered.utf8_string());
    // Deleting asks first: No keeps it, Yes removes it and Helvetica is taken.
    d->m_choiceFont->SetStringSelection(offered);
    answerNext<QVXDlgAlert>([](QVXDlgAlert& a) { a.EndModal(2); });
    fptest::clickButton(d->m_buttonDeleteFont);
    EXPECT_EQ(d->savedFonts(0).size(), 1u);
    std::wstring asked;
    answerNext<QVXDlgAlert>([&asked](QVXDlgAlert& a) {
        asked = a.message;
        a.EndModal(1);
    });
    fptest::clickButton(d->m_buttonDeleteFont);
    EXPECT_NE(asked.find(offered.ToStdWstring()), std::wstring::npos);
    EXPECT_TRUE(d->savedFonts(0).empty());
    EXPECT_EQ(d->m_choiceFont->GetStringSelection(), "Helvetica");
    EXPECT_STREQ(p.data->GetFont().GetName(), "Helvetica");
    // The Eastern European set keeps its own list, under "FontList1".
    fptest::pickChoice(d->m_choiceCharset, 1);
    answerNext<wxSingleChoiceDialog>([](wxSingleChoiceDialog& dlg) { pressOK(dlg); });
    fptest::clickButton(d->m_buttonAddFont);
    EXPECT_EQ(d->savedFonts(1).size(), 1u);
    EXPECT_TRUE(d->savedFonts(0).empty());
    ASSERT_TRUE(Preferences::Instance()->Save());
    const std::string prefs = fptest::readFile(Preferences::Instance()->path());
    EXPECT_NE(prefs.find("<FontList1"), std::string::npos);
    EXPECT_NE(prefs.find("<FontList"), std::string::npos);
}

TEST_F(DlgTextTest, ThePageAtItsDefaultSizeShowsEveryControl) {
    for (int type : {kFreeText, 1, 4}) {
        SCOPED_TRACE(type);
        fptest::WindowCheck check;
        check.name = "dlg_text_" + std::to_string(type);
        check.rejectPlaceholders = true;
        ObjRef<BarcodeData> data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
        const fptest::WindowCheckReport report = fptest::checkWindow(
            [&data] {
                auto* f = new wxFrame(nullptr, wxID_ANY, "text");
                auto* page = new DlgText(f, nullptr, nullptr);
                page->SetBarcodeData(data.get());
                auto* sizer = new wxBoxSizer(wxVERTICAL);
                sizer->Add(page, 1, wxEXPAND);
                f->SetSizerAndFit(sizer);
                return static_cast<wxWindow*>(f);
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
    }
}

namespace {

// A page that sets its caption in Times-Bold, a standard font the page does not embed.
const char* kTimesPageScript = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
c.setFont('Times-Bold', 12)
c.drawString(40, 250, 'Times caption')
c.setFont('Helvetica', 10)
c.drawString(40, 230, 'Helvetica line')
c.showPage()
c.save()
print('ok')
)";

} // namespace

TEST_F(DlgTextTest, TheEditorOffersThePagesFontAndWarnsWhenItIsTaken) {
    betest::EditorSession s({}, {}, kTimesPageScript);
    s.frame->notebook()->SetSelection(0);
    auto* panel = static_cast<DlgDynText*>(s.frame->GetPanel(0));
    ASSERT_NE(panel, nullptr);
    DlgText* d = panel->textPage();
    ASSERT_NE(d->data(), nullptr);
    panel->RefreshTextFonts();
    EXPECT_EQ(choiceItems(d->m_choiceFont),
              (std::vector<std::string>{"Helvetica", "Courier", "Times-Roman", "Times-Bold"}));
    EXPECT_EQ(d->fixedFontCount(), 4);
    fptest::pickChoice(d->m_choiceFont, 3);
    EXPECT_STREQ(d->data()->GetFont().GetName(), "Times-Bold");
    ASSERT_NE(panel->messageList(), nullptr);
    // One message, wrapped into as many rows as the list's width needs.
    std::string shown;
    for (int r = 0; r < panel->messageList()->GetRowCount(); ++r)
        shown += wxString(panel->messageList()->GetRowText(r)).utf8_string();
    const auto squeezed = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        return t;
    };
    EXPECT_EQ(squeezed(shown), squeezed(text("IDS_WARN_BADINTERNFONT")));
    // In device mode the page's fonts are not offered.
    QVXSystem::Instance().SetEditorFlag(true);
    panel->UpdateTextPage();
    EXPECT_EQ(d->fixedFontCount(), 3);
}

TEST_F(DlgTextTest, AFreeTextInAnAddedSystemFontIsEmbeddedInIt) {
    betest::EditorSession s;
    s.frame->notebook()->SetSelection(0);
    auto* panel = static_cast<DlgDynText*>(s.frame->GetPanel(0));
    ASSERT_NE(panel, nullptr);
    DlgText* d = panel->textPage();
    ASSERT_NE(d->data(), nullptr);
    // A DejaVu font the system lists for the Western set.
    wxString chosen;
    answerNext<wxSingleChoiceDialog>([&chosen](wxSingleChoiceDialog& dlg) {
        // The dialog's list box holds the offered names.
        for (wxWindow* w : dlg.GetChildren())
            if (auto* list = dynamic_cast<wxListBox*>(w))
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    if (list->GetString(i) == "DejaVuSans") {
                        dlg.SetSelection(int(i));
                        break;
                    }
        pressOK(dlg);
        chosen = dlg.GetStringSelection();
    });
    fptest::clickButton(d->m_buttonAddFont);
    ASSERT_TRUE(chosen.StartsWith("DejaVuSans")) << chosen;
    panel->m_contentMultiline->SelectAll();
    fptest::pasteInto(panel->m_contentMultiline, wxString::FromUTF8("Grüße aus Köln"));
    fptest::sendKillFocus(panel->m_contentMultiline);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    const std::filesystem::path out = s.save("text.pdf");
    EXPECT_NE(betest::editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
              std::string::npos);
    // pdffonts: the chosen font, embedded; pdftotext: the text.
    const std::string fonts = betest::editorRun("pdffonts '" + out.string() + "'");
    bool embedded = false;
    std::istringstream lines(fonts);
    for (std::string line; std::getline(lines, line);)
        if (line.find(chosen.utf8_string()) != std::string::npos) {
            std::istringstream f(line);
            std::vector<std::string> w;
            for (std::string x; f >> x;)
                w.push_back(x);
            // name type [type...] encoding emb sub uni object ID
            embedded = w.size() >= 7 && w[w.size() - 5] == "yes";
        }
    EXPECT_TRUE(embedded) << fonts;
    EXPECT_NE(betest::editorRun("pdftotext '" + out.string() + "' -").find("Grüße aus Köln"),
              std::string::npos);
}

TEST_F(DlgTextTest, AHebrewFreeTextRunsRightToLeftInAnEmbeddedFont) {
    betest::EditorSession s;
    s.frame->notebook()->SetSelection(0);
    auto* panel = static_cast<DlgDynText*>(s.frame->GetPanel(0));
    ASSERT_NE(panel, nullptr);
    DlgText* d = panel->textPage();
    fptest::pickChoice(d->m_choiceCharset, 5);
    ASSERT_EQ(d->data()->GetFont().GetCharSet(), 11);
    ASSERT_EQ(d->data()->GetFont().GetWritingMode(), 2);
    panel->m_contentMultiline->SelectAll();
    fptest::pasteInto(panel->m_contentMultiline, wxString::FromUTF8("שלום עולם"));
    fptest::sendKillFocus(panel->m_contentMultiline);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    const std::filesystem::path out = s.save("hebrew.pdf");
    EXPECT_NE(betest::editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
              std::string::npos);
    // The set's default font ("Arial") as the system substitutes it, embedded.
    const std::string fonts = betest::editorRun("pdffonts '" + out.string() + "'");
    bool embedded = false;
    std::istringstream fontLines(fonts);
    for (std::string line; std::getline(fontLines, line);)
        if (line.rfind("LiberationSans ", 0) == 0)
            embedded = line.find(" yes ") != std::string::npos;
    EXPECT_TRUE(embedded) << fonts;
    // Right to left: the first word stands right of the second. pdftotext lists each word's
    // letters from left to right, so a word shows reversed.
    const std::string boxes = betest::editorRun("pdftotext -bbox '" + out.string() + "' -");
    const auto left = [&boxes](const std::string& word) {
        const size_t at = boxes.find(">" + word + "<");
        if (at == std::string::npos)
            return -1.0;
        const size_t x = boxes.rfind("xMin=\"", at);
        return x == std::string::npos ? -1.0 : std::atof(boxes.c_str() + x + 6);
    };
    const double first = left("םולש"), second = left("םלוע");
    ASSERT_GT(first, 0) << boxes;
    ASSERT_GT(second, 0) << boxes;
    EXPECT_GT(first, second);
}
