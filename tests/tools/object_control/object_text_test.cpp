// The object-control tool's text page in the in-process host (under Xvfb): the window check, the
// layout's controls and tab order, the values of one and of mixed selections, and the page's
// edits of a ReportLab page: size and spacing (mutool trace), another system font (pdffonts,
// pdftotext), embedding, texts to outlines and graphics to a bitmap (pdfimages).
#include <gtest/gtest.h>
#include <wx/sizer.h>

#include "base/config_file.h"
#include "object_support.h"
#include "support/window_check.h"
#include "tools/object_control/pnl_obj_font.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"

using objtest::enter;
using objtest::ObjSetup;

namespace {

struct FontHost {
    explicit FontHost(ObjSetup& s) {
        dialog = objtest::pageDialog("Object Text");
        page = new PnlObjFont(dialog, s.data.get());
        dialog->GetSizer()->Add(page, 1, wxEXPAND);
        page->EnterPage();
        dialog->GetSizer()->SetSizeHints(dialog);
        dialog->Fit();
    }
    ~FontHost() {
        if (dialog) {
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    wxDialog* dialog = nullptr;
    PnlObjFont* page = nullptr;
};

std::string tool(const std::vector<std::string>& argv) {
    const fptest::RunResult r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

} // namespace

TEST(ObjectTextPage, PassesTheWindowCheckWithASelectedText) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(160, 153));
    fptest::WindowCheck check;
    check.name = "pnl_obj_font";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* host = new FontHost(s);
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr;
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST(ObjectTextPage, TheLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCObjFont layout(GetAcrobatFrame());
    objtest::expectControls(&layout, {
                                         {"wxStaticText", -1, "MyLabel"},
                                         {"wxStaticText", -1, "Font?Font?Font?"},
                                         {"wxButton", 3839, "..."},
                                         {"wxStaticText", -1, "Schrifttyp?"},
                                         {"wxStaticText", -1, "Type1?"},
                                         {"wxStaticText", -1, "Kodierung?"},
                                         {"wxStaticText", -1, "Code1?"},
                                         {"wxStaticText", -1, "Einbettung?"},
                                         {"wxChoice", 3840, ""},
                                         {"wxStaticText", -1, "SchriftgrÃ¶ÃŸe?"},
                                         {"wxTextCtrl", 3841, ""},
                                         {"wxStaticText", -1, "pt"},
                                         {"wxStaticText", -1, "Zeichenabstand?"},
                                         {"wxTextCtrl", 3842, ""},
                                         {"wxStaticText", -1, "em"},
                                         {"wxButton", 3843, "Grafik?"},
                                         {"wxStaticText", -1, "Wortabstand?"},
                                         {"wxTextCtrl", 3844, ""},
                                         {"wxStaticText", -1, "em"},
                                         {"wxTextCtrl", 3845, ""},
                                         {"wxStaticText", -1, "dpi"},
                                         {"wxButton", 3846, "Bitmap?"},
                                     });
    EXPECT_EQ(layout.m_embedChoice->GetCount(), 0u);
    EXPECT_TRUE(layout.m_fontSizeCtrl->HasFlag(wxTE_RIGHT));
}

TEST(ObjectTextPage, ShowsTheSelectionsFontAndValues) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    FontHost host(s);
    PnlObjFont* page = host.page;
    // Nothing selected: empty values, the entries on, the buttons off.
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "");
    EXPECT_EQ(page->m_encodingText->GetLabel(), "");
    EXPECT_EQ(page->m_embedChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "");
    EXPECT_TRUE(page->m_fontSizeCtrl->IsEnabled());
    EXPECT_FALSE(page->m_fontButton->IsEnabled());
    EXPECT_FALSE(page->m_graphicButton->IsEnabled());
    EXPECT_EQ(page->m_resolutionCtrl->GetText(), "1200");

    ASSERT_TRUE(s.clickAt(160, 153));
    page->ShowData(true);
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "Helvetica");
    EXPECT_NE(page->m_fontTypeText->GetLabel().Find("Type1"), wxNOT_FOUND)
        << page->m_fontTypeText->GetLabel();
    EXPECT_EQ(page->m_embedChoice->GetSelection(), 0);
    EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "12.0");
    EXPECT_EQ(page->m_charSpacingCtrl->GetText(), "0.0");
    EXPECT_TRUE(page->m_fontButton->IsEnabled());
    EXPECT_TRUE(page->m_graphicButton->IsEnabled());
    EXPECT_FALSE(page->m_bitmapButton->IsEnabled());

    // The text with a rectangle: every value empty, no embedding item.
    s.data->SelectAll();
    page->ShowData(true);
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "");
    EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "");
    EXPECT_EQ(page->m_embedChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(page->m_graphicButton->IsEnabled());
    EXPECT_TRUE(page->m_bitmapButton->IsEnabled());
}

TEST(ObjectTextPage, SizeAndSpacingReachTheText) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(160, 153));
    FontHost host(s);
    PnlObjFont* page = host.page;
    enter(page->m_fontSizeCtrl, "20");
    enter(page->m_charSpacingCtrl, "1.5");
    enter(page->m_wordSpacingCtrl, "500"); // clamped to 100
    EXPECT_EQ(page->m_wordSpacingCtrl->GetText(), "100.0");
    const std::string t = s.trace("size.pdf");
    EXPECT_NE(t.find("trm=\"20 0 0 20\""), std::string::npos) << t;
    const std::string text = tool({"pdftotext", s.saved("size_text.pdf").string(), "-"});
    EXPECT_NE(text.find("H"), std::string::npos) << text;
}

TEST(ObjectTextPage, AnotherSystemFontIsEmbeddedAndKeepsTheText) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(160, 153));
    FontHost host(s);
    PnlObjFont* page = host.page;
    const wxArrayString names = PnlObjFont::ListedFonts();
    ASSERT_FALSE(names.empty());
    int dejaVu = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "DejaVuSans")
            dejaVu = static_cast<int>(i);
    ASSERT_GE(dejaVu, 0) << "DejaVuSans not among the system fonts";
    // Cancelled: nothing changes.
    PnlObjFont::SetFontSeam([](const wxArrayString&) { return -1; });
    fptest::clickButton(page->m_fontButton);
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "Helvetica");
    PnlObjFont::SetFontSeam([dejaVu](const wxArrayString&) { return dejaVu; });
    fptest::clickButton(page->m_fontButton);
    PnlObjFont::SetFontSeam(nullptr);
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "DejaVuSans");
    const std::string path = s.saved("font.pdf").string();
    const std::string fonts = tool({"pdffonts", path});
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
    EXPECT_NE(tool({"pdftotext", path, "-"}).find("Hello"), std::string::npos);
}

TEST(ObjectTextPage, TextBecomesOutlinesAndOutlinesABitmap) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(160, 153));
    FontHost host(s);
    PnlObjFont* page = host.page;
    enter(page->m_resolutionCtrl, "100"); // clamped to 300
    EXPECT_EQ(page->m_resolutionCtrl->GetValue(), 300);
    fptest::clickButton(page->m_graphicButton);
    std::string path = s.saved("outlines.pdf").string();
    EXPECT_EQ(tool({"pdftotext", path, "-"}).find("Hello"), std::string::npos);
    EXPECT_NE(s.trace("outlines_trace.pdf").find("<fill_path"), std::string::npos);
    // The outlines are selected paths: into an image mask at 300 dpi.
    page->ShowData(true);
    ASSERT_TRUE(page->m_bitmapButton->IsEnabled());
    fptest::clickButton(page->m_bitmapButton);
    path = s.saved("bitmap.pdf").string();
    const std::string images = tool({"pdfimages", "-list", path});
    EXPECT_NE(images.find("stencil"), std::string::npos) << images;
}

TEST(ObjectTextPage, TheResolutionIsKeptInTheSettings) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* stored;
        const char* shown;
        int32_t written;
    };
    const Case cases[] = {{nullptr, "1200", 1200},
                          {"0", "1200", 1200},
                          {"-5", "1200", 1200},
                          {"100", "100", 100},
                          {"2400", "2400", 2400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        ObjSetup s;
        ConfigFile* settings = GlobalSettings();
        ASSERT_NE(settings, nullptr);
        settings->Remove(PnlObjFont::kResolutionKey);
        if (c.stored)
            settings->SetString(PnlObjFont::kResolutionKey, c.stored);
        {
            FontHost host(s);
            EXPECT_EQ(host.page->m_resolutionCtrl->GetText(), c.shown);
        }
        int32_t v = 0;
        EXPECT_EQ(settings->GetLong(PnlObjFont::kResolutionKey, v), 0);
        EXPECT_EQ(v, c.written);
    }
}
