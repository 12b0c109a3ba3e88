// The object-control tool's colour page in the in-process host (under Xvfb): the window check with
// a path and with an image selected, the layout's controls and tab order, the entries' values
// against the tool data (gray as ink coverage, CMYK in percent), and the page's edits of a page
// read back with mutool trace: components, overprint, opacity, the stroke switch, the intent;
// a seven-ink DeviceN stroke (made by pikepdf) grows the stroke's entries and a CMYK one hides
// them again; the section shown for an image.
#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "object_support.h"
#include "pdf/cos/pdf_cspace.h"
#include "support/window_check.h"
#include "tools/object_control/pnl_obj_color.h"
#include "toolui/acrobat_frame.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_dialog.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvui_shade_ctrl.h"
#include "toolui/tool_environment.h"

using objtest::enter;
using objtest::ObjSetup;

namespace {

// 300 x 200: the CMYK rectangle and the gray square of objtest::kPage, and a 40 x 40 RGB image
// at (220, 120).
const char* const kColourPage = R"(
from reportlab.lib.utils import ImageReader
from PIL import Image
c.setPageSize((300, 200))
c.saveState()
c.setFillColorCMYK(0.1, 0.2, 0.3, 0.4)
c.setStrokeColorCMYK(0, 1, 0, 0)
c.setLineWidth(2)
c.rect(20, 20, 100, 33, stroke=1, fill=1)
c.restoreState()
c.saveState()
c.setFillGray(0.25)
c.rect(150, 20, 50, 50, stroke=0, fill=1)
c.restoreState()
im = Image.new('RGB', (40, 40))
im.putdata([(x * 6, y * 6, 128) for y in range(40) for x in range(40)])
c.drawImage(ImageReader(im), 220, 120, 40, 40)
c.showPage()
)";

// Puts the colour page into a dialog of its own for one test. The page reads the ObjSetup's data
// through a plain pointer, so the setup must outlive the host; the tests declare the setup first,
// which makes the host go first. They also click an object before building the host, and after a
// later click they call ShowData themselves.
struct ColourHost {
    explicit ColourHost(ObjSetup& s) {
        dialog = objtest::pageDialog("Object Colour");
        page = new PnlObjColor(dialog, s.data.get());
        // EnterPage comes before the size hints and the fit, so that the dialog is measured with
        // the sections and texts of the selected object. Measured earlier, it would take the size
        // of the unfilled layout.
        dialog->GetSizer()->Add(page, 1, wxEXPAND);
        page->EnterPage();
        dialog->GetSizer()->SetSizeHints(dialog);
        dialog->Fit();
    }
    ~ColourHost() {
        // A null dialog means that a caller has taken the window over. Otherwise Destroy only
        // queues a top-level window for deletion, and pumping the events lets that happen while
        // the setup's data is still alive.
        if (dialog) {
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    // Owns the page as its child window, so the page is not deleted separately; set to null to
    // hand the window over.
    wxDialog* dialog = nullptr;
    PnlObjColor* page = nullptr;
};

// The colours mutool traces for fills (or strokes) of paths, in order.
std::vector<std::string> traced(const std::string& trace, const char* what) {
    std::vector<std::string> out;
    // [^>]* keeps the match inside one tag, and the equals sign after color keeps the colorspace
    // attribute from matching. For a tag with colorspace="DeviceGray" color=".6" the captured text
    // is .6. Paths only: an image drawn on the page adds no entry, so indexes into the result
    // count painted paths.
    const std::regex re(std::string("<") + what + "_path [^>]*color=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), re);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The numbers of a traced colour, equal to the expected ones within the 16.16 rounding.
bool sameColour(const std::string& traced, std::vector<double> expected) {
    std::vector<double> got;
    std::istringstream in(traced);
    // Reading ends at the first text that is not a number, or at the end of the string; an empty
    // colour therefore gives no values and equals only an empty expectation.
    for (double v; in >> v;)
        got.push_back(v);
    // The count is compared first, so a gray never passes for a CMYK colour with the same first
    // value, and the loop below can index both vectors. With the tolerance, 0.6004 passes for 0.6
    // and 0.601 does not.
    if (got.size() != expected.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - expected[i]) > 0.0005)
            return false;
    return true;
}

// A page with a 5-point DeviceN stroke of seven inks (tints 0.1 .. 0.7) and a CMYK stroke;
// with inks the first object is a fill of that many inks instead.
bool makeDeviceNPage(const std::filesystem::path& out, int inks = 0) {
    // The tint function gets seven values and pops the last three, so the first four inks serve as
    // CMYK: tints 0.1 to 0.7 show as 0.1 0.2 0.3 0.4. Both rectangles are only stroked. At 5
    // points wide, the left edge of the first covers x from 17.5 to 22.5 and that of the second is
    // centred on x = 160; a click has to hit an edge, as the inside is not painted.
    const std::string script = R"(
import sys, pikepdf
pdf = pikepdf.new()
fn = pdf.make_stream(b'{ pop pop pop }')
fn.FunctionType = 4
fn.Domain = [0, 1] * 7
fn.Range = [0, 1] * 4
names = [pikepdf.Name('/Ink%d' % i) for i in range(1, 8)]
devn = pikepdf.Array([pikepdf.Name.DeviceN, pikepdf.Array(names), pikepdf.Name.DeviceCMYK, fn])
content = (b'q /CS0 CS 0.1 0.2 0.3 0.4 0.5 0.6 0.7 SCN 5 w 20 20 100 50 re S Q\n'
           b'q 0 0 0 1 K 5 w 160 20 100 50 re S Q\n')
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(CS0=devn)),
                          Contents=pdf.make_stream(content))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";
    // The default of 0 selects the fixed seven-ink page with its two strokes; other values go on
    // to the script with a single fill.
    if (inks == 0)
        return !settingstest::runPython(script, {out.string()}).empty() ||
               std::filesystem::exists(out);
    // Here the function pops n - 4 values, 14 of them for 18 inks, to leave the four of CMYK, so
    // inks must be at least 4. The tints repeat every ten inks: ink 9 has 0.90, ink 10 has 0.00,
    // ink 11 has 0.10 and ink 18 has 0.80.
    const std::string many = R"(
import sys, pikepdf
n = int(sys.argv[2])
pdf = pikepdf.new()
fn = pdf.make_stream(('{ ' + 'pop ' * (n - 4) + '}').encode())
fn.FunctionType = 4
fn.Domain = [0, 1] * n
fn.Range = [0, 1] * 4
names = [pikepdf.Name('/Ink%d' % i) for i in range(1, n + 1)]
devn = pikepdf.Array([pikepdf.Name.DeviceN, pikepdf.Array(names), pikepdf.Name.DeviceCMYK, fn])
tints = ' '.join('%.2f' % ((i % 10) / 10) for i in range(1, n + 1)).encode()
content = b'q /CS0 cs ' + tints + b' scn 20 20 100 50 re f Q'
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(CS0=devn)),
                          Contents=pdf.make_stream(content))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";
    // Saving is the script's last step, so a script that fails before it leaves no file behind and
    // the existence test reports that.
    settingstest::runPython(many, {out.string(), std::to_string(inks)});
    return std::filesystem::exists(out);
}

} // namespace

// Runs the same window check twice, because a path and an image show different sections of the
// page and so different controls.
TEST(ObjectColourPage, PassesTheWindowCheckWithAPathAndWithAnImage) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    struct Case {
        const char* name;
        double x, y;
    };
    // Each point lies inside its object: (70, 36) in the rectangle from (20, 20) to (120, 53), and
    // (240, 140) in the middle of the image.
    for (const Case& c :
         {Case{"pnl_obj_color_path", 70, 36}, Case{"pnl_obj_color_image", 240, 140}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s.clickAt(c.x, c.y));
        fptest::WindowCheck check;
        check.name = c.name;
        check.mayDrawNothing = {"staticBitmap", "staticText", "KVUIShade", "KVUIPosition"};
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                // The host is needed only to build the dialog. Clearing its pointer before the
                // delete keeps the destructor from destroying the window that is about to be
                // returned.
                auto* host = new ColourHost(s);
                wxWindow* dialog = host->dialog;
                host->dialog = nullptr;
                delete host;
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
    }
}

// Builds the bare layout class without the page's logic or any tool data, so the texts and the
// empty blend mode list are the state before anything is filled in; the page itself has 17 blend
// modes, as a later test shows.
TEST(ObjectColourPage, TheLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCObjColor layout(GetAcrobatFrame());
    std::vector<wxWindow*> kids(layout.GetChildren().begin(), layout.GetChildren().end());
    // 38 component bars and entries, 6 of each overprint and opacity row, the rest.
    ASSERT_EQ(kids.size(), 141u);
    const std::vector<objtest::Control> head = {{"wxCheckBox", 3800, "Fuellung?"},
                                                {"wxStaticBitmap", -1, ""},
                                                {"wxChoice", 3801, ""},
                                                {"wxStaticText", -1, ""},
                                                {"wxTextCtrl", -1, ""}};
    for (size_t i = 0; i < head.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(kids[i]->IsKindOf(wxClassInfo::FindClass(head[i].cls)));
        // wxWidgets gives controls created with wxID_ANY negative ids of its own choosing, so
        // every negative id is folded to -1 before the comparison.
        EXPECT_EQ(kids[i]->GetId() < 0 ? -1 : kids[i]->GetId(), head[i].id);
    }
    // The controls with ids, in creation order.
    std::vector<int> ids;
    // The children are listed in creation order, which is also the default tab order. Comparing
    // the whole list with 3800 to 3820 finds a missing, doubled or misplaced control among these
    // 21 ids.
    for (wxWindow* w : kids)
        if (w->GetId() >= 3800 && w->GetId() <= 3820)
            ids.push_back(w->GetId());
    std::vector<int> expected;
    for (int id = 3800; id <= 3820; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // The bars' designer sizes are lower bounds: 30 wide, and never lower than a text line.
    EXPECT_EQ(layout.m_shadeCompBar0->GetMinSize().x, 30);
    EXPECT_EQ(layout.m_fillCompBar15->GetMinSize().x, 30);
    EXPECT_TRUE(layout.m_fillCompBar0->HasFlag(wxALIGN_RIGHT));
    EXPECT_EQ(layout.m_blendModeChoice->GetCount(), 0u);
    EXPECT_EQ(layout.m_softMaskText->GetLabel(), "Softmask exists?");
    EXPECT_EQ(layout.m_commonLine->GetName(), "staticLine");
}

// Follows a value both ways, from the page's colour into the entry and from the entry into the
// saved page, first for one component and then for four, using the same page object.
TEST(ObjectColourPage, ComponentsOfGrayAndCMYKFillsReachThePage) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    ASSERT_TRUE(s.clickAt(175, 45));
    ColourHost host(s);
    PnlObjColor* page = host.page;
    EXPECT_TRUE(page->IsSectionShown(page->fillSection()));
    EXPECT_FALSE(page->IsSectionShown(page->imageSection()));
    // Gray 0.25 shows as 75 % coverage; 40 stores 0.6.
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, 0)->GetText(), "75");
    EXPECT_FALSE(page->ComponentEntry(PnlObjColor::kFill, 1)->IsShown());
    enter(page->ComponentEntry(PnlObjColor::kFill, 0), "40");
    std::vector<std::string> fills = traced(s.trace("gray.pdf"), "fill");
    // Two filled paths are expected: the CMYK rectangle first, then the gray square, which is why
    // the edited colour is at index 1. The image is not a path.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_TRUE(sameColour(fills[1], {0.6})) << fills[1];

    ASSERT_TRUE(s.clickAt(70, 36));
    // The click changes the selected object in the tool data; ShowData brings the already built
    // page up to date with it. The entries hidden for gray have to come back here.
    page->ShowData();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(page->ComponentEntry(PnlObjColor::kFill, i)->IsShown()) << i;
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, 0)->GetText(), "10");
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, 3)->GetText(), "40");
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kStroke, 1)->GetText(), "100");
    // Ranges: the second and third entries 0 to 100 for CMYK.
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, 1)->maxValue(), 100);
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, 1)->minValue(), 0);
    // Both edits are made before one trace, so it also shows that the stroke's edit leaves the
    // fill's new value alone. Only the first fill component changes, from 0.1 to 0.5.
    enter(page->ComponentEntry(PnlObjColor::kFill, 0), "50");
    enter(page->ComponentEntry(PnlObjColor::kStroke, 1), "150"); // clamped to 100
    const std::string t = s.trace("cmyk.pdf");
    fills = traced(t, "fill");
    ASSERT_FALSE(fills.empty());
    EXPECT_TRUE(sameColour(fills[0], {0.5, 0.2, 0.3, 0.4})) << fills[0];
    // The stroke already had 100 % magenta, so the clamped entry must give exactly the colour it
    // had before, and the text can be compared without a tolerance.
    EXPECT_EQ(traced(t, "stroke"), std::vector<std::string>{"0 1 0 0"});
}

// Edits the settings of one path that are not colour components, and checks some of them in the
// traced page and others in the tool data or the page's controls.
TEST(ObjectColourPage, OverprintOpacityStrokeAndIntent) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    ASSERT_TRUE(s.clickAt(70, 36));
    ColourHost host(s);
    PnlObjColor* page = host.page;
    EXPECT_EQ(page->m_fillOpacityValue->GetText(), "100.0%");
    EXPECT_EQ(page->m_blendModeChoice->GetCount(), 17u);
    EXPECT_EQ(page->m_blendModeChoice->GetString(16), "Compatible");
    fptest::pickChoice(page->m_fillOverprintChoice, 1);
    // The entry shows its value with a percent sign but takes a plain number. The 50 is stored as
    // 0.5, which the trace writes without the leading zero.
    enter(page->m_fillOpacityValue, "50");
    std::string t = s.trace("ext.pdf");
    EXPECT_NE(t.find("op=\"1\""), std::string::npos) << t;
    EXPECT_NE(t.find("alpha=\".5\""), std::string::npos) << t;
    // The same fill flag shows in the image, mask, shading and barcode rows.
    EXPECT_EQ(page->m_imageOverprintChoice->GetSelection(), 1);
    EXPECT_EQ(page->m_barcodeOverprintChoice->GetSelection(), 1);
    // The fifth intent entry stores 5; stored 0 to 3 show their entries.
    fptest::pickChoice(page->m_intentChoice, 4);
    EXPECT_EQ(s.data->GetRenderingIntent(), 5);
    EXPECT_EQ(page->m_intentChoice->GetSelection(), 4);
    // Entry 4 stores 5 while entry 2 stores 2, so an entry's index and its stored value are not
    // interchangeable over the whole list. Both kinds are tried.
    fptest::pickChoice(page->m_intentChoice, 2);
    EXPECT_EQ(s.data->GetRenderingIntent(), 2);
    // The stroke off: the rectangle is only filled.
    page->m_strokeCheck->SetValue(false);
    // SetValue changes the check box without sending an event, so the edit of the page depends on
    // this call reaching the handler. The trace below then has no stroked path left.
    objtest::toggle(page->m_strokeCheck, false);
    t = s.trace("nostroke.pdf");
    EXPECT_TRUE(traced(t, "stroke").empty()) << t;
    EXPECT_FALSE(page->m_strokeColourChoice->IsEnabled());
}

// An image has neither fill nor stroke, so their sections must be hidden; this one has no mask
// either, so the mask section is hidden as well.
TEST(ObjectColourPage, AnImageShowsItsSectionAndTexts) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    ASSERT_TRUE(s.clickAt(240, 140));
    ColourHost host(s);
    PnlObjColor* page = host.page;
    EXPECT_TRUE(page->IsSectionShown(page->imageSection()));
    EXPECT_FALSE(page->IsSectionShown(page->fillSection()));
    EXPECT_FALSE(page->IsSectionShown(page->strokeSection()));
    EXPECT_FALSE(page->IsSectionShown(page->maskSection()));
    EXPECT_EQ(page->m_imageSizeText->GetLabel(), "40 x 40 Pixel");
    // The resolution follows from the drawn size: 40 pixels over 40 points are 40 pixels in 40/72
    // inch, which is 72 dpi.
    EXPECT_EQ(page->m_imageResolutionText->GetLabel(), "72 x 72 dpi (8 Bit)");
    EXPECT_NE(page->m_imageSpaceText->GetLabel().Find("RGB"), wxNOT_FOUND)
        << page->m_imageSpaceText->GetLabel();
    EXPECT_TRUE(page->m_imageCompressButton->IsEnabled());
    EXPECT_FALSE(page->m_imageConvertButton->IsEnabled());
    EXPECT_FALSE(page->m_overprintModeChoice->IsEnabled());
}

// Covers a stroke with more inks than the four of CMYK: the entries are added on demand, filled,
// edited and hidden again.
TEST(ObjectColourPage, ASevenInkStrokeGrowsTheStrokeEntries) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    const std::filesystem::path file = s.dir.path() / "devicen.pdf";
    ASSERT_TRUE(makeDeviceNPage(file));
    // The order matters. The data is detached first because the assignment destroys the old view;
    // the new view must then exist and be followed before the data is attached to it.
    s.data->DetachDocument();
    s.view = std::make_unique<settingstest::HostView>(file);
    ToolDocument::Follow(s.view->view());
    ASSERT_TRUE(s.data->AttachDocument(s.run.get(), s.view->view()));
    // The point lies on the left edge of the outline, x = 20, where the stroke is painted.
    ASSERT_TRUE(s.clickAt(20, 45));
    ASSERT_EQ(s.data->strokeSpace().components(), 7);
    ColourHost host(s);
    PnlObjColor* page = host.page;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(page->ComponentEntry(PnlObjColor::kStroke, i), nullptr);
        EXPECT_TRUE(page->ComponentEntry(PnlObjColor::kStroke, i)->IsShown());
        // Tint 0.1 of the first ink shows as 10 and tint 0.7 of the seventh as 70.
        EXPECT_EQ(page->ComponentEntry(PnlObjColor::kStroke, i)->GetText(),
                  std::to_string(i + 1) + "0");
    }
    // Stroke entries exist only as far as some colour has needed them, so an index beyond that
    // gives null and must be checked before use.
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kStroke, 7), nullptr);
    EXPECT_EQ(page->ComponentBar(PnlObjColor::kStroke, 6)->GetToolTipText(), "Ink7");
    enter(page->ComponentEntry(PnlObjColor::kStroke, 6), "35");
    const std::vector<std::string> strokes = traced(s.trace("devn.pdf"), "stroke");
    ASSERT_EQ(strokes.size(), 2u);
    // Only the seventh tint may change, from 0.7 to 0.35; the other six must be written back as
    // they were.
    EXPECT_TRUE(sameColour(strokes[0], {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.35})) << strokes[0];
    // The CMYK stroke: the entries beyond four go again.
    ASSERT_TRUE(s.clickAt(160, 45));
    page->ShowData();
    EXPECT_TRUE(page->ComponentEntry(PnlObjColor::kStroke, 3)->IsShown());
    EXPECT_FALSE(page->ComponentEntry(PnlObjColor::kStroke, 4)->IsShown());
    // Entries that are no longer needed are hidden, not deleted: index 6 can still be fetched
    // here, unlike index 7 above.
    EXPECT_FALSE(page->ComponentEntry(PnlObjColor::kStroke, 6)->IsShown());
}

// The page has fewer fill entries than this colour has components. The extra ones cannot be seen,
// but they must survive an edit.
TEST(ObjectColourPage, AFillOfMoreInksThanEntriesShowsTheFirstSixteen) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    const std::filesystem::path file = s.dir.path() / "inks18.pdf";
    ASSERT_TRUE(makeDeviceNPage(file, 18));
    s.data->DetachDocument();
    s.view = std::make_unique<settingstest::HostView>(file);
    ToolDocument::Follow(s.view->view());
    ASSERT_TRUE(s.data->AttachDocument(s.run.get(), s.view->view()));
    ASSERT_TRUE(s.clickAt(70, 45));
    ASSERT_EQ(s.data->fillSpace().components(), 18);
    ColourHost host(s);
    PnlObjColor* page = host.page;
    for (int i = 0; i < PnlObjColor::kMaxComponents; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(page->ComponentEntry(PnlObjColor::kFill, i)->IsShown());
        // The same cycle as in the script: index 8 shows 90, index 9 shows 0 and index 10 shows 10
        // again.
        EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, i)->GetText(),
                  std::to_string(((i + 1) % 10) * 10));
    }
    // An edit of the sixteenth keeps the two beyond it.
    enter(page->ComponentEntry(PnlObjColor::kFill, 15), "90");
    const std::vector<std::string> fills = traced(s.trace("inks18.pdf"), "fill");
    ASSERT_EQ(fills.size(), 1u);
    // The sixteenth tint goes from 0.6 to 0.9, while the hidden seventeenth and eighteenth stay
    // 0.7 and 0.8. Writing back just the visible entries would give 16 values and fail on the
    // count.
    EXPECT_TRUE(sameColour(fills[0],
                           {.1, .2, .3, .4, .5, .6, .7, .8, .9, 0, .1, .2, .3, .4, .5, .9, .7, .8}))
        << fills[0];
}

// Picks the colour table's entry in the fill choice twice, once cancelled and once with an ink
// added, with a callback answering in place of the table dialog.
TEST(ObjectColourPage, AColourOfATableBecomesASeparationFill) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    ASSERT_TRUE(s.clickAt(175, 45));
    ColourHost host(s);
    PnlObjColor* page = host.page;
    wxChoice* choice = page->m_fillColourChoice;
    // The entry is looked up by its text, so the test does not depend on its position. The index
    // is used again after the cancelled pick, which must therefore leave the list as it was.
    const int table = choice->FindString(wxString::FromUTF8(AppText("IDS_CMM_Global")) + "...");
    ASSERT_NE(table, wxNOT_FOUND);
    // Cancelled: nothing changes.
    PnlObjColor::SetTableSeam([](SColTable&) { return kColorTableCancelled; });
    fptest::pickChoice(choice, table);
    EXPECT_TRUE(s.data->fillSpace().isGray());
    // The callback puts its colour into the table it is given and reports it as copied; the page
    // then has to take the fill from that table.
    PnlObjColor::SetTableSeam([](SColTable& t) {
        const double cmyk[4] = {0, 0.3, 0.9, 0.1};
        t.add(std::make_unique<SColor>("Gold", 0, 4, cmyk, 0.0));
        return kColorTableCopied;
    });
    fptest::pickChoice(choice, table);
    // The callback is static and outlives the page, so it is cleared before it can answer for
    // another test.
    PnlObjColor::SetTableSeam(nullptr);
    EXPECT_EQ(s.data->fillSpace().kind(), PDFCSpace::kSeparation);
    const std::string t = s.trace("gold.pdf");
    EXPECT_NE(t.find("Separation"), std::string::npos) << t;
    EXPECT_NE(t.find("Gold"), std::string::npos) << t;
    // The choice lists the ink now, and shows it.
    EXPECT_NE(choice->FindString("Gold"), wxNOT_FOUND);
}

namespace {

// An axial CMYK shading from white to cyan over (200..280), clipped to 200 100 80 80.
bool makeShadingPage(const std::filesystem::path& out) {
    // With exponent N = 1 the colour runs evenly along x: cyan is (x - 200) / 80, so 0 at 200, 0.5
    // at 240 and 1 at 280. C0 is the colour at the start and C1 the one at the end.
    const std::string script = R"(
import sys, pikepdf
pdf = pikepdf.new()
fn = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[1, 0, 0, 0], N=1)
sh = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceCMYK,
                        Coords=[200, 0, 280, 0], Function=fn)
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(Shading=pikepdf.Dictionary(Sh1=sh)),
                          Contents=pdf.make_stream(b'q 200 100 80 80 re W n /Sh1 sh Q'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";
    settingstest::runPython(script, {out.string()});
    return std::filesystem::exists(out);
}

} // namespace

// Checks the section for a shading and an edit of its start colour, which is read back from the
// saved function instead of a trace.
TEST(ObjectColourPage, AShadingShowsItsRampAndTheColourAtTheMarker) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    const std::filesystem::path file = s.dir.path() / "shade.pdf";
    ASSERT_TRUE(makeShadingPage(file));
    s.data->DetachDocument();
    s.view = std::make_unique<settingstest::HostView>(file);
    ToolDocument::Follow(s.view->view());
    ASSERT_TRUE(s.data->AttachDocument(s.run.get(), s.view->view()));
    // Inside the clip rectangle, which reaches from (200, 100) to (280, 180); the shading paints
    // nothing outside it.
    ASSERT_TRUE(s.clickAt(240, 140));
    ASSERT_EQ(s.data->GetObjectClass(), LayerData::kClassShading);
    ColourHost host(s);
    PnlObjColor* page = host.page;
    EXPECT_TRUE(page->IsSectionShown(page->shadeSection()));
    EXPECT_FALSE(page->IsSectionShown(page->fillSection()));
    EXPECT_EQ(page->m_shadeTypeText->GetLabel(), "2 - Axial");
    EXPECT_TRUE(page->shadeCtrl()->IsShown());
    // The marker at the start: the first stop's colour, white.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->ComponentEntry(PnlObjColor::kShade, i)->GetText(), "0") << i;
    EXPECT_FALSE(page->ComponentEntry(PnlObjColor::kShade, 4)->IsShown());
    // The start stop takes 50 % magenta; the shading's function reads it back.
    enter(page->ComponentEntry(PnlObjColor::kShade, 1), "50");
    const std::string out = s.saved("shade_edit.pdf").string();
    // The name comes from the operand of the sh operator in the content, since looking up Sh1
    // could find the unedited shading. Magenta 50 gives a C0 of 0 0.5 0 0, printed with two
    // decimals and the newline that print adds.
    const std::string c0 = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
# The shading the content paints (an edit paints a copy of its own).
name = [ops[-1] for ops, op in pikepdf.parse_content_stream(page) if str(op) == 'sh'][0]
f = page.Resources.Shading[name].Function
print(' '.join('%.2f' % float(v) for v in f.C0))
)",
                                                   {out});
    EXPECT_EQ(c0, "0.00 0.50 0.00 0.00\n") << c0;
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kShade, 1)->GetText(), "50");
}

// Takes an image without a profile through both buttons in turn; the delete button must become
// usable only after a profile has been set.
TEST(ObjectColourPage, TheImagesProfileIsReplacedAndRemovedByItsButtons) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    ASSERT_TRUE(s.clickAt(240, 140));
    ColourHost host(s);
    PnlObjColor* page = host.page;
    ASSERT_TRUE(page->m_imageChangeProfileButton->IsEnabled());
    EXPECT_FALSE(page->m_imageDeleteProfileButton->IsEnabled());
    const std::string profile = (fptest::binaryDir() / "plug_ins/profiles/sRGB.icc").string();
    int asked = 0;
    // Answers the file dialog with the profile's path and counts the calls, so a button that never
    // asks is noticed. The callback refers to local variables of this test and must be cleared
    // before they go out of scope.
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        ++asked;
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back(wxString::FromUTF8(profile).ToStdWstring());
        return a;
    });
    fptest::clickButton(page->m_imageChangeProfileButton);
    DialogWxFile::SetAnswerSeam(nullptr);
    EXPECT_EQ(asked, 1);
    // pdfimages lists an image's colour as icc when it has an ICC profile and as rgb for plain
    // device RGB, so this column shows what was really saved.
    const std::string images =
        fptest::runProgram({"pdfimages", "-list", s.saved("icc.pdf").string()}).out;
    EXPECT_NE(images.find("icc"), std::string::npos) << images;
    // Refreshes the texts and buttons from the data before the label and the delete button are
    // checked.
    page->ShowData();
    EXPECT_NE(page->m_imageSpaceText->GetLabel().Find("sRGB"), wxNOT_FOUND)
        << page->m_imageSpaceText->GetLabel();
    ASSERT_TRUE(page->m_imageDeleteProfileButton->IsEnabled());
    fptest::clickButton(page->m_imageDeleteProfileButton);
    const std::string after =
        fptest::runProgram({"pdfimages", "-list", s.saved("noicc.pdf").string()}).out;
    EXPECT_EQ(after.find("icc"), std::string::npos) << after;
    EXPECT_NE(after.find("rgb"), std::string::npos) << after;
}

// The counterpart for strokes: a new ink is defined in the colour dialog, and the fill of the same
// path must not be affected.
TEST(ObjectColourPage, ANewColourDefinitionBecomesASeparationStroke) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kColourPage);
    ASSERT_TRUE(s.clickAt(70, 36));
    ColourHost host(s);
    PnlObjColor* page = host.page;
    wxChoice* choice = page->m_strokeColourChoice;
    const int item = choice->FindString(wxString::FromUTF8(AppText("IDS_BUTT_NEW_PT")));
    ASSERT_NE(item, wxNOT_FOUND);
    // Cancel keeps the stroke; OK with a named definition makes it a Separation.
    PnlObjColor::SetDialogSeam([](wxDialog&) { return static_cast<int>(wxID_CANCEL); });
    fptest::pickChoice(choice, item);
    EXPECT_TRUE(s.data->strokeSpace().isCMYK());
    EXPECT_FALSE(s.data->strokeSpace().IsSeparationOrDeviceN());
    PnlObjColor::SetDialogSeam([](wxDialog& d) {
        // Any other dialog that reaches the callback is cancelled, so the stroke stays CMYK and
        // the check of its kind fails.
        auto* change = dynamic_cast<DialogChangeColor*>(&d);
        if (!change)
            return static_cast<int>(wxID_CANCEL);
        change->workColour().setName("Brand Red");
        return static_cast<int>(wxID_OK);
    });
    fptest::pickChoice(choice, item);
    PnlObjColor::SetDialogSeam(nullptr);
    EXPECT_EQ(s.data->strokeSpace().kind(), PDFCSpace::kSeparation);
    const std::string t = s.trace("brand.pdf");
    EXPECT_NE(t.find("Separation"), std::string::npos) << t;
    // Only the first word is searched for, because a space inside a PDF name is written as #20.
    EXPECT_NE(t.find("Brand"), std::string::npos) << t;
    // The fill stays CMYK.
    EXPECT_FALSE(s.data->fillSpace().IsSeparationOrDeviceN());
}
