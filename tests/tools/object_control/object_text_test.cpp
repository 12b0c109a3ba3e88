// The object-control tool's text page in the in-process host (under Xvfb): the window check, the
// layout's controls and tab order, the values of one and of mixed selections, and the page's
// edits of a ReportLab page: size and spacing (mutool trace), another system font (pdffonts,
// pdftotext), embedding, texts to outlines and graphics to a bitmap (pdfimages).
#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <sstream>

#include "base/config_file.h"
#include "object_support.h"
#include "support/window_check.h"
#include "tools/object_control/pnl_obj_font.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"

using objtest::enter;
using objtest::ObjSetup;

namespace {

// Puts a PnlObjFont page into a dialog of its own, working on the LayerData of the given ObjSetup.
// The page gets a plain pointer to that data, so the setup must outlive the host; the tests
// declare the setup first, and the host is then destroyed before it. A text selected before the
// host is built is already shown when the constructor returns. After a later change of the
// selection the tests call ShowData.
struct FontHost {
    explicit FontHost(ObjSetup& s) {
        dialog = objtest::pageDialog("Object Text");
        page = new PnlObjFont(dialog, s.data.get());
        dialog->GetSizer()->Add(page, 1, wxEXPAND);
        page->EnterPage();
        // The dialog is fitted after EnterPage, so the size is worked out from the page as it
        // stands once entered, not from the bare layout.
        dialog->GetSizer()->SetSizeHints(dialog);
        dialog->Fit();
    }
    ~FontHost() {
        if (dialog) {
            // wxWidgets puts off deleting a top-level window until events are handled. Pumping
            // here lets the dialog and the page in it go while the setup's data still exists.
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    wxDialog* dialog = nullptr;
    PnlObjFont* page = nullptr;
};

// Runs a program and returns its output. A non-zero exit code marks the test as failed but does
// not end it: the ASSERT macros need a function returning void, and this one returns a string.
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
            // The host serves only to build the dialog. Its pointer is copied out and then set to
            // null, so that the destructor leaves the dialog alone and checkWindow receives a live
            // window.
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
    // The bare layout class without any LayerData, so the labels still hold their placeholder
    // texts and not the values of a selection.
    RCObjFont layout(GetAcrobatFrame());
    // The order of this list is part of the check. A control added or moved in the layout needs
    // the same change here, with -1 standing for a control without a fixed id.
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
    // The layout brings no embedding items of its own. In the next test the choice has item 0
    // selected once a text is shown.
    EXPECT_EQ(layout.m_embedChoice->GetCount(), 0u);
    EXPECT_TRUE(layout.m_fontSizeCtrl->HasFlag(wxTE_RIGHT));
}

TEST(ObjectTextPage, ShowsTheSelectionsFontAndValues) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    // Built before anything is selected, so the first checks see the empty state. This is why
    // ShowData has to follow the click and SelectAll below.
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
    // The resolution belongs to the page's settings and not to the selection, so it is filled in
    // even while the size entry is empty.
    EXPECT_EQ(page->m_resolutionCtrl->GetText(), "1200");

    ASSERT_TRUE(s.clickAt(160, 153));
    page->ShowData();
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "Helvetica");
    EXPECT_NE(page->m_fontTypeText->GetLabel().Find("Type1"), wxNOT_FOUND)
        << page->m_fontTypeText->GetLabel();
    EXPECT_EQ(page->m_embedChoice->GetSelection(), 0);
    EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "12.0");
    EXPECT_EQ(page->m_charSpacingCtrl->GetText(), "0.0");
    EXPECT_TRUE(page->m_fontButton->IsEnabled());
    // A text alone can become outlines but not a bitmap. With the rectangle added to the selection
    // the two buttons change places.
    EXPECT_TRUE(page->m_graphicButton->IsEnabled());
    EXPECT_FALSE(page->m_bitmapButton->IsEnabled());

    // The text with a rectangle: every value empty, no embedding item.
    s.data->SelectAll();
    page->ShowData();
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
    // The entry writes back the value it took: 500 was typed, the limit of 100 applies, and the
    // text becomes 100.0 with one decimal.
    EXPECT_EQ(page->m_wordSpacingCtrl->GetText(), "100.0");
    // The matrix in the trace carries the size: 20 typed over the text's 12 must give 20 on both
    // diagonal places.
    const std::string t = s.trace("size.pdf");
    EXPECT_NE(t.find("trm=\"20 0 0 20\""), std::string::npos) << t;
    const std::string text = tool({"pdftotext", s.saved("size_text.pdf").string(), "-"});
    // At 20 points a character spacing of 1.5 em puts 30 points between letters, and pdftotext may
    // take letters so far apart for separate words. The check therefore looks for the H and not
    // for the whole Hello.
    EXPECT_NE(text.find("H"), std::string::npos) << text;
}

TEST(ObjectTextPage, AnotherSystemFontIsEmbeddedAndKeepsTheText) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(160, 153));
    FontHost host(s);
    PnlObjFont* page = host.page;
    // The font seam answers with an index into this list, or -1 for a cancelled choice. The
    // position of DejaVuSans is looked up at run time because it depends on the fonts installed.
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
    // The seam is static and would go on answering for pages made by later tests. It is taken out
    // before the next checks, and no ASSERT stands between setting and clearing it.
    PnlObjFont::SetFontSeam(nullptr);
    EXPECT_EQ(page->m_fontNameText->GetLabel(), "DejaVuSans");
    const std::string path = s.saved("font.pdf").string();
    const std::string fonts = tool({"pdffonts", path});
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
    // Finding Hello again shows that the codes written for the new font still lead back to the
    // same characters.
    EXPECT_NE(tool({"pdftotext", path, "-"}).find("Hello"), std::string::npos);
}

TEST(ObjectTextPage, TextBecomesOutlinesAndOutlinesABitmap) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(160, 153));
    FontHost host(s);
    PnlObjFont* page = host.page;
    enter(page->m_resolutionCtrl, "100"); // clamped to 300
    // The limit of 300 applies to a typed value. A stored 100 is shown unchanged, as the settings
    // test below expects.
    EXPECT_EQ(page->m_resolutionCtrl->GetValue(), 300);
    fptest::clickButton(page->m_graphicButton);
    std::string path = s.saved("outlines.pdf").string();
    // Outlines carry no characters, so pdftotext must lose the word while the trace gains filled
    // paths.
    EXPECT_EQ(tool({"pdftotext", path, "-"}).find("Hello"), std::string::npos);
    EXPECT_NE(s.trace("outlines_trace.pdf").find("<fill_path"), std::string::npos);
    // The outlines are selected paths: into an image mask at 300 dpi.
    page->ShowData();
    ASSERT_TRUE(page->m_bitmapButton->IsEnabled());
    fptest::clickButton(page->m_bitmapButton);
    path = s.saved("bitmap.pdf").string();
    const std::string images = tool({"pdfimages", "-list", path});
    // pdfimages lists an image mask under the type stencil, which tells it from an ordinary image.
    EXPECT_NE(images.find("stencil"), std::string::npos) << images;
}

TEST(ObjectTextPage, TheResolutionIsKeptInTheSettings) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* stored;
        const char* shown;
        int32_t written;
    };
    // A missing, zero or negative entry falls back to 1200, and that value is also written to the
    // settings. A positive one is kept: 100 is shown and stored as 100.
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
        // The settings are shared by the cases, so the key is removed first. Otherwise a case
        // could start from the value the one before it left behind.
        settings->Remove(PnlObjFont::kResolutionKey);
        if (c.stored)
            settings->SetString(PnlObjFont::kResolutionKey, c.stored);
        {
            // The inner block closes the page before the settings are read, so a value written as
            // late as the page's destruction still counts.
            FontHost host(s);
            EXPECT_EQ(host.page->m_resolutionCtrl->GetText(), c.shown);
        }
        // Zero is none of the expected values, so a read that leaves v untouched cannot pass.
        int32_t v = 0;
        EXPECT_EQ(settings->GetLong(PnlObjFont::kResolutionKey, v), 0);
        EXPECT_EQ(v, c.written);
    }
}

namespace {

// The size "Hello" is printed at on page 1 by mutool trace (the em of its span's matrix through
// the text's transform) and its word box from pdftotext -bbox (x0 y0 x1 y1, y downwards).
struct Printed {
    // The zeros stay when Hello is not found, and the height check on the box then stops the
    // caller.
    double size = 0;
    double box[4] = {0, 0, 0, 0};
};

// The length of the em is taken after both matrices: a span of 9 0 0 9 under a transform of scale
// 2 gives hypot(0, 18) = 18, and a flipped y axis changes nothing because the sign drops out. Each
// span overwrites the size, so the page should hold a single text.
Printed printedHello(const std::filesystem::path& pdf) {
    const std::string out = settingstest::runPython(R"py(
import sys, subprocess, re, math, xml.etree.ElementTree as ET
t = subprocess.run(['mutool', 'trace', sys.argv[1]], capture_output=True, text=True).stdout
size = 0
for e in ET.fromstring(t).iter():
    if e.tag in ('fill_text', 'stroke_text'):
        m = [float(v) for v in e.get('transform').split()]
        for span in e.iter('span'):
            a, b, c, d = (float(v) for v in span.get('trm').split())
            size = math.hypot(c * m[0] + d * m[2], c * m[1] + d * m[3])
html = subprocess.run(['pdftotext', '-bbox', '-f', '1', '-l', '1', sys.argv[1], '-'],
                      capture_output=True, text=True).stdout
box = re.search(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">Hello</word>', html)
print(size, *(box.groups() if box else ()))
)py",
                                                    {pdf.string()});
    Printed p;
    std::istringstream in(out);
    in >> p.size >> p.box[0] >> p.box[1] >> p.box[2] >> p.box[3];
    return p;
}

} // namespace

// The size shown is the size the text is printed at: a Tf through the text matrix and the
// current matrix (cairo writes 1 Tf with an 18-unit text matrix), and a size typed scales the
// printed text to it from its origin.
TEST(ObjectTextPage, TheSizeShownIsTheSizeTheTextIsPrintedAt) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* name;
        objtest::Maker maker;
        const char* script;
    };
    // Each case reaches 18 points by another split: 1 x 18, 18 x 1, 9 x 2 and 6 x 3. A page
    // showing the bare Tf operand would pass for one of them at most.
    const Case cases[] = {
        {"cairo, 1 Tf in an 18-unit text matrix", objtest::Maker::Cairo,
         "c.select_font_face('DejaVu Sans')\nc.set_font_size(18)\nc.move_to(40, 100)\n"
         "c.show_text('Hello')\n"},
        {"ReportLab, 18 Tf", objtest::Maker::ReportLab,
         "c.setPageSize((300, 200))\nc.setFont('Helvetica', 18)\nc.drawString(40, 100, 'Hello')\n"},
        {"ReportLab, 9 Tf under a cm of 2", objtest::Maker::ReportLab,
         "c.setPageSize((300, 200))\nc.scale(2, 2)\nc.setFont('Helvetica', 9)\n"
         "c.drawString(20, 50, 'Hello')\n"},
        {"ReportLab, 6 Tf in a text matrix of 3", objtest::Maker::ReportLab,
         "c.setPageSize((300, 200))\nt = c.beginText()\nt.setTextTransform(3, 0, 0, 3, 40, 100)\n"
         "t.setFont('Helvetica', 6)\nt.textOut('Hello')\nc.drawText(t)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjSetup s(c.script, c.maker);
        const Printed before = printedHello(s.saved("before.pdf"));
        // Checks the input itself first, since the ratios below rest on a start of 18 points.
        ASSERT_NEAR(before.size, 18, 0.01);
        ASSERT_GT(before.box[3] - before.box[1], 1);
        // A point inside the word (pdftotext's y runs downwards from the top of 200).
        ASSERT_TRUE(s.clickAt((before.box[0] + before.box[2]) / 2,
                              200 - (before.box[1] + before.box[3]) / 2));
        FontHost host(s);
        PnlObjFont* page = host.page;
        EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "18.0");
        enter(page->m_fontSizeCtrl, "27");
        const Printed after = printedHello(s.saved("after.pdf"));
        EXPECT_NEAR(after.size, 27, 0.01);
        // 27 / 18 = 1.5, so height and width of the word must both grow by that factor, while the
        // left edge stays within half a point.
        EXPECT_NEAR((after.box[3] - after.box[1]) / (before.box[3] - before.box[1]), 1.5, 0.02);
        EXPECT_NEAR((after.box[2] - after.box[0]) / (before.box[2] - before.box[0]), 1.5, 0.02);
        EXPECT_NEAR(after.box[0], before.box[0], 0.5);
        // Reads the size back from the changed text, so that the 27.0 is not merely what was
        // typed.
        page->ShowData();
        EXPECT_EQ(page->m_fontSizeCtrl->GetText(), "27.0");
        // The same size again changes nothing.
        enter(page->m_fontSizeCtrl, "27");
        // Applying the factor of 1.5 a second time would give 40.5 here.
        EXPECT_NEAR(printedHello(s.saved("again.pdf")).size, 27, 0.01);
    }
}
