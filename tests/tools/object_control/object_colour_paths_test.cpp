// The colour page's less common roads, each through the page's own controls on a page made in
// the set-up and read back by an independent tool: an ink of the document added to a CMYK fill
// (mutool trace), an ICC profile as fill colour space (pikepdf), an indexed image expanded by
// the conversion button and an image recompressed through the compression dialog (pdfimages
// -list), the component grids refitted to a wider page, the ramp click's position, and a
// barcode form drawn by the project's barcode writer.
#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "base/any_info.h"
#include "base/object.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "object_support.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/window_check.h"
#include "tools/object_control/pnl_obj_color.h"
#include "toolui/color_dialogs.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/dlg_ima_compression.h"
#include "toolui/kvui_shade_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/dialog_wx_basic.h"

using objtest::ObjSetup;

namespace {

// The page as the palette's notebook holds it, in a dialog of its own.
struct PageHost {
    explicit PageHost(ObjSetup& s) {
        dialog = objtest::pageDialog("Object Colour");
        page = new PnlObjColor(dialog, s.data.get());
        dialog->GetSizer()->Add(page, 1, wxEXPAND);
        // As the main panel does: after an edit the page's controls follow the new state.
        page->SetChangeNotification(
            [](void* p) { static_cast<PnlObjColor*>(p)->UpdateControls(ControlsUpdate::Full); },
            page);
        page->EnterPage();
        dialog->GetSizer()->SetSizeHints(dialog);
        dialog->Fit();
        dialog->Show();
        fptest::pumpWindows();
    }
    ~PageHost() {
        PnlObjColor::SetDialogSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
        dialog->Destroy();
        fptest::pumpWindows();
    }
    wxDialog* dialog = nullptr;
    PnlObjColor* page = nullptr;
};

// Opens a pikepdf-made page (the script writes sys.argv[1]) in place of the fixture's one.
void openMade(ObjSetup& s, const std::string& name, const std::string& script,
              const std::vector<std::string>& more = {}) {
    const std::filesystem::path file = s.dir.path() / name;
    std::vector<std::string> args{file.string()};
    args.insert(args.end(), more.begin(), more.end());
    settingstest::runPython(script, args);
    ASSERT_TRUE(std::filesystem::exists(file)) << name;
    s.data->DetachDocument();
    s.view = std::make_unique<settingstest::HostView>(file);
    ToolDocument::Follow(s.view->view());
    ASSERT_TRUE(s.data->AttachDocument(s.run.get(), s.view->view()));
}

// A Separation "Gold" fill at (20, 20) and a CMYK fill at (160, 20), both 100 x 50.
const char* const kInkPage = R"(
import sys, pikepdf
pdf = pikepdf.new()
fn = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 0.3, 0.9, 0.1], N=1)
gold = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name('/Gold'), pikepdf.Name.DeviceCMYK, fn])
content = (b'q /CS0 cs 0.8 scn 20 20 100 50 re f Q\n'
           b'q 0.1 0.2 0.3 0.4 k 160 20 100 50 re f Q\n')
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(CS0=gold)),
                          Contents=pdf.make_stream(content))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// An 8-bit Indexed RGB image of 16 x 16 (four palette entries in stripes) at (100, 50), 80 x 80.
const char* const kIndexedPage = R"(
import sys, pikepdf, zlib
pdf = pikepdf.new()
palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
pixels = bytes((x // 4) for y in range(16) for x in range(16))
im = pdf.make_stream(zlib.compress(pixels))
im.Type = pikepdf.Name.XObject
im.Subtype = pikepdf.Name.Image
im.Width = 16
im.Height = 16
im.BitsPerComponent = 8
im.ColorSpace = pikepdf.Array([pikepdf.Name.Indexed, pikepdf.Name.DeviceRGB, 3,
                               pikepdf.String(palette)])
im.Filter = pikepdf.Name.FlateDecode
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=im)),
                          Contents=pdf.make_stream(b'q 80 0 0 80 100 50 cm /Im0 Do Q'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// A 48 x 48 RGB image, Flate-compressed, at (100, 50), 80 x 80.
const char* const kFlateImagePage = R"(
import sys, pikepdf, zlib
pdf = pikepdf.new()
pixels = bytes(v for y in range(48) for x in range(48) for v in (x * 5, y * 5, 128))
im = pdf.make_stream(zlib.compress(pixels))
im.Type = pikepdf.Name.XObject
im.Subtype = pikepdf.Name.Image
im.Width = 48
im.Height = 48
im.BitsPerComponent = 8
im.ColorSpace = pikepdf.Name.DeviceRGB
im.Filter = pikepdf.Name.FlateDecode
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=im)),
                          Contents=pdf.make_stream(b'q 80 0 0 80 100 50 cm /Im0 Do Q'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// The first image line of pdfimages -list: its columns.
std::vector<std::string> firstImage(const std::filesystem::path& pdf) {
    const std::string out = fptest::runProgram({"pdfimages", "-list", pdf.string()}).out;
    std::istringstream lines(out);
    std::string line;
    for (int i = 0; i < 3 && std::getline(lines, line);)
        ++i;
    std::vector<std::string> cols;
    std::istringstream in(line);
    for (std::string c; in >> c;)
        cols.push_back(c);
    return cols;
}

int itemStartingWith(wxChoice* choice, const char* key) {
    const wxString text = wxString::FromUTF8(AppText(key));
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (choice->GetString(i).StartsWith(text))
            return static_cast<int>(i);
    return wxNOT_FOUND;
}

} // namespace

TEST(ObjectColourPaths, AnInkOfTheDocumentIsAddedToACMYKFill) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    openMade(s, "inks.pdf", kInkPage);
    ASSERT_TRUE(s.clickAt(210, 45));
    ASSERT_TRUE(s.data->fillSpace().isCMYK());
    PageHost host(s);
    wxChoice* choice = host.page->m_fillColourChoice;
    const int item = itemStartingWith(choice, "IDS_STAT_ADD_COLOR");
    ASSERT_NE(item, wxNOT_FOUND);
    // The dialog offers the document's ink; cancelled, the fill stays.
    std::vector<std::string> offered;
    PnlObjColor::SetDialogSeam([&](wxDialog& d) {
        auto* add = dynamic_cast<DialogAddColor*>(&d);
        if (add)
            for (unsigned i = 0; i < add->m_choiceColor->GetCount(); ++i)
                offered.push_back(add->m_choiceColor->GetString(i).utf8_string());
        return static_cast<int>(wxID_CANCEL);
    });
    fptest::pickChoice(choice, item);
    EXPECT_EQ(offered, std::vector<std::string>{"Gold"});
    EXPECT_TRUE(s.data->fillSpace().isCMYK());
    // Chosen: the fill becomes a DeviceN of the four process inks and Gold at 0 %.
    PnlObjColor::SetDialogSeam([](wxDialog& d) {
        auto* add = dynamic_cast<DialogAddColor*>(&d);
        if (!add)
            return static_cast<int>(wxID_CANCEL);
        fptest::pickChoice(add->m_choiceColor, 0);
        return add->chosenColour() ? static_cast<int>(wxID_OK) : static_cast<int>(wxID_CANCEL);
    });
    fptest::pickChoice(host.page->m_fillColourChoice,
                       itemStartingWith(host.page->m_fillColourChoice, "IDS_STAT_ADD_COLOR"));
    EXPECT_EQ(s.data->fillSpace().components(), 5);
    const std::string t = s.trace("added.pdf");
    const std::regex fill("<fill_path [^>]*colorspace=\"([^\"]*)\"[^>]*color=\"([^\"]*)\"");
    std::vector<std::pair<std::string, std::string>> fills;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), fill); it != std::sregex_iterator();
         ++it)
        fills.emplace_back((*it)[1], (*it)[2]);
    ASSERT_EQ(fills.size(), 2u) << t;
    EXPECT_NE(fills[1].first.find("DeviceN(5"), std::string::npos) << fills[1].first;
    std::istringstream got(fills[1].second);
    const double expected[5] = {0.1, 0.2, 0.3, 0.4, 0};
    int n = 0;
    for (double v; got >> v; ++n)
        if (n < 5)
            EXPECT_NEAR(v, expected[n], 0.0005) << n;
    EXPECT_EQ(n, 5) << fills[1].second;
    // The Gold fill is as it was.
    EXPECT_NE(fills[0].first.find("Separation"), std::string::npos) << fills[0].first;
    // The five entries show the components.
    EXPECT_TRUE(host.page->ComponentEntry(PnlObjColor::kFill, 4)->IsShown());
    EXPECT_EQ(host.page->ComponentBar(PnlObjColor::kFill, 4)->GetToolTipText(), "Gold");
}

TEST(ObjectColourPaths, AnICCProfileBecomesTheFillColourSpace) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    ASSERT_TRUE(s.clickAt(175, 45));
    PageHost host(s);
    wxChoice* choice = host.page->m_fillColourChoice;
    struct Case {
        const char* profile;
        int components;
    };
    for (const Case& c : {Case{"/usr/share/color/icc/sRGB.icc", 3},
                          Case{"/usr/share/color/icc/Gray.icc", 1}}) {
        SCOPED_TRACE(c.profile);
        // The list is rebuilt after each choice: the entry is looked up again.
        const int item = choice->FindString(wxString::FromUTF8(AppText("IDS_STAT_ICC_PTS")));
        ASSERT_NE(item, wxNOT_FOUND);
        int asked = 0;
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            ++asked;
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths.push_back(wxString::FromUTF8(c.profile).ToStdWstring());
            return a;
        });
        fptest::pickChoice(choice, item);
        DialogWxFile::SetAnswerSeam(nullptr);
        EXPECT_EQ(asked, 1);
        const std::filesystem::path out = s.saved(std::string("icc") + std::to_string(c.components) + ".pdf");
        // The square's fill colour space is an ICCBased one with the profile's components.
        const std::string got = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
names = [ops[0] for ops, op in pikepdf.parse_content_stream(page) if str(op) == 'cs']
for n in names:
    cs = page.Resources.ColorSpace[n]
    if isinstance(cs, pikepdf.Array) and cs[0] == pikepdf.Name.ICCBased:
        print(int(cs[1].N), len(cs[1].read_bytes()) > 0)
)",
                                                        {out.string()});
        EXPECT_EQ(got, std::to_string(c.components) + " True\n") << got;
        EXPECT_EQ(s.data->fillSpace().components(), c.components);
    }
    // The folder of the profile is kept for the next choice.
    EXPECT_NE(GetICCProfileFolder(PnlObjColor::kProfileKey).find("/usr/share/color/icc"),
              std::string::npos);
}

TEST(ObjectColourPaths, TheConvertButtonExpandsAnIndexedImage) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    openMade(s, "indexed.pdf", kIndexedPage);
    const std::vector<std::string> before = firstImage(s.saved("before.pdf"));
    ASSERT_GE(before.size(), 6u);
    EXPECT_EQ(before[5], "index");
    ASSERT_TRUE(s.clickAt(140, 90));
    PageHost host(s);
    ASSERT_TRUE(host.page->m_imageConvertButton->IsEnabled());
    EXPECT_NE(host.page->m_imageSpaceText->GetLabel().Find(
                  wxString::FromUTF8(AppText("IDS_STAT_INDEXED"))),
              wxNOT_FOUND)
        << host.page->m_imageSpaceText->GetLabel();
    fptest::clickButton(host.page->m_imageConvertButton);
    const std::filesystem::path after = s.saved("expanded.pdf");
    const std::vector<std::string> cols = firstImage(after);
    ASSERT_GE(cols.size(), 8u);
    EXPECT_EQ(cols[3], "16");
    EXPECT_EQ(cols[4], "16");
    EXPECT_EQ(cols[5], "rgb");
    EXPECT_EQ(cols[6], "3");
    EXPECT_EQ(cols[7], "8");
    // The pixels are the palette's colours (pikepdf decodes the new image).
    const std::string px = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
im = [v for k, v in page.Resources.XObject.items()][0]
data = im.read_bytes()
print(' '.join('%d,%d,%d' % tuple(data[x * 3:x * 3 + 3]) for x in (0, 4, 8, 12)))
)",
                                                   {after.string()});
    EXPECT_EQ(px, "255,0,0 0,255,0 0,0,255 255,255,0\n") << px;
    // Converted, the button has nothing more to do.
    EXPECT_FALSE(host.page->m_imageConvertButton->IsEnabled());
    EXPECT_EQ(host.page->m_imageSpaceText->GetLabel().Find(
                  wxString::FromUTF8(AppText("IDS_STAT_INDEXED"))),
              wxNOT_FOUND);
}

TEST(ObjectColourPaths, TheCompressionDialogRecompressesTheImage) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    openMade(s, "flate.pdf", kFlateImagePage);
    ASSERT_TRUE(s.clickAt(140, 90));
    PageHost host(s);
    ASSERT_TRUE(host.page->m_imageCompressButton->IsEnabled());
    // Cancel leaves the image; OK with JPEG at quality 60 recompresses it.
    std::vector<std::string> items;
    PnlObjColor::SetDialogSeam([&](wxDialog& d) {
        auto* dlg = dynamic_cast<DlgImaCompression*>(&d);
        if (dlg)
            for (unsigned i = 0; i < dlg->m_choiceFilter->GetCount(); ++i)
                items.push_back(dlg->m_choiceFilter->GetString(i).utf8_string());
        return static_cast<int>(wxID_CANCEL);
    });
    fptest::clickButton(host.page->m_imageCompressButton);
    EXPECT_EQ(firstImage(s.saved("kept.pdf")).at(8), "image");
    ASSERT_FALSE(items.empty());
    const std::string jpeg = AppText("IDS_CMM_FilterJPEG");
    PnlObjColor::SetDialogSeam([&](wxDialog& d) {
        auto* dlg = dynamic_cast<DlgImaCompression*>(&d);
        if (!dlg)
            return static_cast<int>(wxID_CANCEL);
        const int at = dlg->m_choiceFilter->FindString(wxString::FromUTF8(jpeg), true);
        if (at == wxNOT_FOUND)
            return static_cast<int>(wxID_CANCEL);
        // Shown as for the user; the choice and the quality are made and OK is pressed.
        dlg->CallAfter([dlg, at] {
            fptest::pickChoice(dlg->m_choiceFilter, at);
            dlg->m_percentQuality->SetFocus();
            dlg->m_percentQuality->ChangeValue("60");
            dlg->m_percentQuality->SetModified(true);
            fptest::sendKillFocus(dlg->m_percentQuality);
            fptest::clickButton(dlg->m_buttonOK);
        });
        return dlg->ShowModal();
    });
    fptest::clickButton(host.page->m_imageCompressButton);
    const std::vector<std::string> cols = firstImage(s.saved("jpeg.pdf"));
    ASSERT_GE(cols.size(), 9u);
    EXPECT_EQ(cols[8], "jpeg");
    EXPECT_EQ(cols[3], "48");
    EXPECT_EQ(cols[5], "rgb");
    // The page shows the new filter.
    EXPECT_NE(host.page->m_imageFilterText->GetLabel().Find(wxString::FromUTF8(jpeg)), wxNOT_FOUND)
        << host.page->m_imageFilterText->GetLabel();
}

namespace {

// A fill of seven inks (DeviceN) at (20, 20), 100 x 50.
const char* const kSevenInkPage = R"(
import sys, pikepdf
pdf = pikepdf.new()
fn = pdf.make_stream(b'{ pop pop pop }')
fn.FunctionType = 4
fn.Domain = [0, 1] * 7
fn.Range = [0, 1] * 4
names = [pikepdf.Name('/Ink%d' % i) for i in range(1, 8)]
devn = pikepdf.Array([pikepdf.Name.DeviceN, pikepdf.Array(names), pikepdf.Name.DeviceCMYK, fn])
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(CS0=devn)),
                          Contents=pdf.make_stream(
                              b'q /CS0 cs 0.1 0.2 0.3 0.4 0.5 0.6 0.7 scn 20 20 100 50 re f Q'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)";

// An axial CMYK shading from white to cyan, clipped to 200 100 80 80.
const char* const kShadingPage = R"(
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

wxFlexGridSizer* gridOf(wxWindow* entry) {
    return dynamic_cast<wxFlexGridSizer*>(
        DialogWxBasic::FindParentSizer(entry->GetContainingSizer(), entry->GetParent()->GetSizer()));
}

} // namespace

TEST(ObjectColourPaths, TheComponentGridsTakeTheColumnsAWiderPageHolds) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    openMade(s, "inks7.pdf", kSevenInkPage);
    ASSERT_TRUE(s.clickAt(70, 45));
    ASSERT_EQ(s.data->fillSpace().components(), 7);
    PageHost host(s);
    PnlObjColor* page = host.page;
    wxFlexGridSizer* fill = gridOf(page->ComponentEntry(PnlObjColor::kFill, 0));
    wxFlexGridSizer* stroke = gridOf(page->ComponentEntry(PnlObjColor::kStroke, 0));
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(stroke, nullptr);
    page->UpdatePage(DialogBasic::kNoWidthChange, DialogBasic::kIsCurrentPage);
    const int base = fill->GetCols();
    EXPECT_GE(base, 5);
    // 52 pixels more room make one column more; fill and stroke grids alike.
    struct Case {
        int widthChange;
        int columns;
    };
    for (const Case& c : {Case{52 * 3, base + 3}, Case{52 * 6 + 10, base + 6}, Case{0, base},
                          Case{-5000, 5}}) {
        SCOPED_TRACE(c.widthChange);
        page->UpdatePage(c.widthChange, DialogBasic::kIsCurrentPage);
        EXPECT_EQ(fill->GetCols(), c.columns);
        EXPECT_EQ(stroke->GetCols(), c.columns);
    }
    // Grown to the width the page asks, all seven entries stand in one row.
    page->UpdatePage(52 * 6, DialogBasic::kIsCurrentPage);
    host.dialog->SetSize(host.dialog->GetSize().x + 52 * 6, host.dialog->GetSize().y);
    host.dialog->Layout();
    fptest::pumpWindows();
    const int y0 = page->ComponentEntry(PnlObjColor::kFill, 0)->GetPosition().y;
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, i)->GetPosition().y, y0) << i;
    EXPECT_EQ(page->ComponentEntry(PnlObjColor::kFill, 6)->GetText(), "70");
}

TEST(ObjectColourPaths, AClickOnTheRampPutsTheMarker) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    openMade(s, "shade.pdf", kShadingPage);
    ASSERT_TRUE(s.clickAt(240, 140));
    PageHost host(s);
    KVUIShadeCtrl* ramp = host.page->shadeCtrl();
    KVUIPositionCtrl* marker = host.page->positionCtrl();
    ASSERT_TRUE(ramp->IsShown());
    const int w = ramp->GetSize().x;
    const int b = (w - ramp->GetClientSize().x) / 2;
    auto click = [&](int x) {
        wxMouseEvent e(wxEVT_LEFT_DOWN);
        e.m_x = x;
        e.m_y = 5;
        e.m_leftDown = true;
        e.SetEventObject(ramp);
        ramp->GetEventHandler()->ProcessEvent(e);
    };
    // Inside the ramp the marker stands one pixel right of the click, away from the stops.
    struct Case {
        int x, marker;
    };
    for (const Case& c : {Case{w / 3, w / 3 + 1}, Case{w / 2, w / 2 + 1},
                          Case{w - 6 * b - 1 - w / 4, w - 6 * b - w / 4}}) {
        SCOPED_TRACE(c.x);
        click(c.x);
        EXPECT_EQ(marker->markerX, c.marker);
        EXPECT_EQ(marker->selectedStop, -1);
    }
    // The colour at the marker: halfway, half cyan.
    click(w / 2);
    const double at = marker->GetMarkerPosition();
    EXPECT_NEAR(std::stod(host.page->ComponentEntry(PnlObjColor::kShade, 0)->GetText().ToStdString()),
                at * 100, 1.0);
    // At the right end the click reaches the end stop, which takes the marker; past it none.
    click(w - 1);
    EXPECT_EQ(marker->selectedStop, 1);
    click(w + 6 * b + 5);
    EXPECT_EQ(marker->markerX, -1);
    EXPECT_EQ(marker->selectedStop, -1);
}

namespace {

constexpr int kBarcodeType = 6;
constexpr const char* kBarcodeContent = "FP-2026-0081";

// The project's barcode writer draws a Code 128 page; pikepdf places that page as a form (with
// the settings the writer stored) at (50, 50) on a page of its own, as a placing tool does,
// and paints `more` after it.
void openBarcodeForm(ObjSetup& s, const std::string& name, const std::string& more = "") {
    fptest::TempDir drawDir;
    const std::filesystem::path drawn = drawDir.path() / "barcode_page.pdf";
    {
        AnyInfo info;
        costest::TestDoc doc(1);
        PDFTool tool(doc.pd(), FilePath(drawDir.path().c_str()), &info, nullptr, nullptr,
                     FilePath());
        ObjRef<BarcodeData> data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(kBarcodeType));
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->SetContent(kBarcodeContent));
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(data.get()));
        ASSERT_TRUE(g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        doc.save(drawn);
    }
    openMade(s, name, R"(
import sys, pikepdf
src = pikepdf.open(sys.argv[2])
pdf = pikepdf.new()
pdf.pages.append(src.pages[-1])
form = pdf.pages[0].as_form_xobject()
form.KRVS_Tools = pdf.pages[0].obj.KRVS_Tools
box = [float(v) for v in pdf.pages[0].MediaBox]
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, box[2] + 100, box[3] + 100],
                          Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form)),
                          Contents=pdf.make_stream(b'q 1 0 0 1 50 50 cm /Fm0 Do Q' +
                                                   sys.argv[3].encode()))
pdf.pages.append(pikepdf.Page(page))
del pdf.pages[0]
pdf.save(sys.argv[1])
)",
             {drawn.string(), more});
}

} // namespace

TEST(ObjectColourPaths, ABarcodeFormShowsItsTypeAndText) {
    WINDOWTEST_NEED_HOST();
    const int type = kBarcodeType;
    const char* const content = kBarcodeContent;
    ObjSetup s(objtest::kPage);
    openBarcodeForm(s, "barcode_form.pdf");
    PageHost host(s);
    // Before the form is picked the section is hidden.
    EXPECT_FALSE(host.page->IsSectionShown(host.page->barcodeSection()));
    ASSERT_TRUE(s.clickAt(55, 55));
    ASSERT_EQ(s.data->GetObjectClass(), LayerData::kClassBarcode);
    host.page->ShowData();
    EXPECT_TRUE(host.page->IsSectionShown(host.page->barcodeSection()));
    EXPECT_EQ(host.page->m_barcodeValueText->GetLabel().utf8_string(), content);
    EXPECT_EQ(host.page->m_barcodeTypeText->GetLabel().utf8_string(), GetBarcodeTypeName(type));
    EXPECT_FALSE(host.page->m_barcodeTypeText->GetLabel().empty());
    // Its opacity is set where the form is painted: the white ground and the bars (filled, in
    // the bar colour) take it, nothing of it is stroked; Undo takes it back.
    const std::string original = s.trace("barcode_original.pdf");
    EXPECT_EQ(original.find("alpha=\""), std::string::npos);
    objtest::enter(host.page->m_barcodeOpacityValue, "50");
    const std::string t = s.trace("barcode_opacity.pdf");
    EXPECT_NE(t.find("color=\"0 0 0 0\" alpha=\".5\""), std::string::npos) << t;
    int fills = 0, half = 0;
    for (size_t at = 0; (at = t.find("<fill_path", at)) != std::string::npos; ++at) {
        ++fills;
        const std::string tag = t.substr(at, t.find('>', at) - at);
        half += tag.find("alpha=\".5\"") != std::string::npos;
    }
    EXPECT_GT(fills, 20) << t; // ground and bars
    EXPECT_EQ(half, fills) << t;
    EXPECT_EQ(t.find("<stroke_path"), std::string::npos) << t;
    ASSERT_TRUE(s.data->Undo());
    auto body = [](const std::string& x) { return x.substr(x.find("<page")); };
    EXPECT_EQ(body(s.trace("barcode_undone.pdf")), body(original));
    // A form without stored settings shows no barcode section.
    openMade(s, "plain_form.pdf", R"(
import sys, pikepdf
pdf = pikepdf.new()
form = pdf.make_stream(b'0 0 1 rg 0 0 40 40 re f')
form.Type = pikepdf.Name.XObject
form.Subtype = pikepdf.Name.Form
form.BBox = [0, 0, 40, 40]
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200],
                          Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form)),
                          Contents=pdf.make_stream(b'q 1 0 0 1 50 50 cm /Fm0 Do Q'))
pdf.pages.append(pikepdf.Page(page))
pdf.save(sys.argv[1])
)");
    ASSERT_TRUE(s.clickAt(60, 60));
    EXPECT_NE(s.data->GetObjectClass(), LayerData::kClassBarcode);
    host.page->ShowData();
    EXPECT_FALSE(host.page->IsSectionShown(host.page->barcodeSection()));
}

// A barcode form picked first and a square taken with it: the page tells of the first selected
// object, the form, and shows its type and text; with the square picked first it shows none.
TEST(ObjectColourPaths, TheFirstOfSeveralSelectedObjectsTellsOfItsBarcode) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(objtest::kPage);
    openBarcodeForm(s, "barcode_and_square.pdf", " 1 1 0 0 k 10 10 20 20 re f");
    PageHost host(s);
    struct Case {
        const char* first;
        double x, y; // a point of the object picked first
        bool barcode;
    } cases[] = {{"the form", 55, 55, true}, {"the square", 20, 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(s.clickAt(c.x, c.y));
        ASSERT_TRUE(s.data->SelectAll());
        ASSERT_EQ(s.data->selectedCount(), 2);
        EXPECT_EQ(bool(s.data->GetSelectedBarcode()), c.barcode);
        host.page->ShowData();
        EXPECT_EQ(host.page->IsSectionShown(host.page->barcodeSection()), c.barcode);
        if (c.barcode) {
            EXPECT_EQ(host.page->m_barcodeValueText->GetLabel().utf8_string(), kBarcodeContent);
            EXPECT_EQ(host.page->m_barcodeTypeText->GetLabel().utf8_string(),
                      GetBarcodeTypeName(kBarcodeType));
        }
    }
}
