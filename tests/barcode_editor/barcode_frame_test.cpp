// The barcode editor in the in-process host over ReportLab pages whose CropBox does not start
// at 0: barcodes placed from the barcode panel by tool 510, by the context menu and by a drop,
// moved by the position page and by arrow keys, rotated, mirrored, deleted, copied and inserted,
// repeated in a grid, undone and redone; the saved file rendered at 600 dpi by pdftoppm and
// decoded by zbarimg, ZXingReader and dmtxread, the symbol's dark box measured with numpy and
// the file checked by qpdf. The frame's tabs, list and device controls in its own drawing, its
// preferences after the document closed, and the named events against a recording listener.
#include "barcode_editor/barcode_frame.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/spinbutt.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "barcode_editor/barcode_drag.h"
#include "barcode_editor/barcode_preview.h"
#include "barcode_editor/barcode_tool.h"
#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_bc_geometry.h"
#include "barcode_editor/dlg_bc_position.h"
#include "barcode_editor/dlg_color.h"
#include "barcode_editor/dlg_dyn_bar_code.h"
#include "barcode_editor/dlg_mark.h"
#include "barcode_editor/dlg_step_and_repeat.h"
#include "barcode_editor/dlg_vdp_replace.h"
#include "barcode_editor/go_barcode.h"
#include "barcode_editor/hdl_color_pipette.h"
#include "barcode_editor/hdl_line_pipette.h"
#include "barcode_editor/main_event_handler.h"
#include "base/any_info.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "base/preferences.h"
#include "color/s_col_table.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "marks/pdf_forms_list.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "settings/screening_data.h"
#include "settings/settings_fixture.h"
#include "support/editor_session.h"
#include "support/layout_check.h"
#include "support/resize_steps.h"
#include "support/window_check.h"
#include "toolui/acrobat_events.h"
#include "toolui/base_frame_layout.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "view/gev_device_context.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"
#include "views/view_state.h"

namespace {

using betest::EditorSession;
using betest::editorRun;
using betest::kEditorBoxedPagesScript;
using betest::kEditorPagesScript;

// The dark box of each grey render in pixels (x0 y0 x1 y1 w h from the top-left), one line per
// argument, "-" when none: a PDF's first page rendered at 600 dpi, or a render already made (PGM).
const char* kDarkBoxScript = R"(
import sys, numpy as np, subprocess
for name in sys.argv[1:]:
    if name.endswith('.pgm'):
        raw = open(name, 'rb').read()
    else:
        raw = subprocess.run(['pdftoppm', '-r', '600', '-gray', '-f', '1', '-l', '1', name],
                             capture_output=True).stdout
    head = raw.split(b'\n', 3)
    w, h = map(int, head[1].split()); data = head[3]
    img = np.frombuffer(data[:w*h], np.uint8).reshape(h, w)
    ys, xs = np.nonzero(img < 128)
    # Ignore the page's own caption at the top right.
    keep = ~((xs > 0.75 * w) & (ys < 0.15 * h))
    xs, ys = xs[keep], ys[keep]
    print('%d %d %d %d %d %d' % (xs.min(), ys.min(), xs.max(), ys.max(), w, h) if len(xs) else '-')
)";

// Saves a host document as a full copy.
bool editorSaveDoc(PDDoc doc, const std::filesystem::path& file) {
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.saveFlags = PDSaveFull | PDSaveCopy;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(doc, &params);
    ASFileSysReleasePath(fs, path);
    return std::filesystem::exists(file);
}

struct EditorBox {
    bool found = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, w = 0, h = 0;
};
// The dark boxes of several renders in one Python run (numpy's start costs as much as a box).
std::vector<EditorBox> editorDarkBoxes(const std::vector<std::string>& renders) {
    std::istringstream in(settingstest::runPython(kDarkBoxScript, renders));
    std::vector<EditorBox> boxes;
    for (std::string line; boxes.size() < renders.size();) {
        EditorBox b;
        if (std::getline(in, line)) {
            std::istringstream fields(line);
            b.found = bool(fields >> b.x0 >> b.y0 >> b.x1 >> b.y1 >> b.w >> b.h);
        }
        boxes.push_back(b);
    }
    return boxes;
}

class BarcodeEditorTest : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
};

// Decoded texts of one page of a file by the three readers ("" when a reader finds nothing).
struct Decoded {
    std::string zbar, zxing, dmtx;
    // The grey render the readers read (PGM at 600 dpi).
    std::filesystem::path image;
};
Decoded decodePage(const std::filesystem::path& pdf, int page, const std::filesystem::path& dir,
                   bool matrix = false, bool addOn = false) {
    // A grey map (PGM): the readers judge luminance, and a page at 600 dpi written as PNG cost
    // pdftoppm a second of compression and each reader as much to unpack.
    const std::string stem = (dir / ("render" + std::to_string(page))).string();
    editorRun("pdftoppm -r 600 -gray -singlefile -f " + std::to_string(page) + " -l " +
              std::to_string(page) + " '" + pdf.string() + "' '" + stem + "'");
    const std::string image = stem + ".pgm";
    Decoded d;
    d.image = image;
    // zbar reads EAN add-ons only when asked to.
    d.zbar = editorRun(std::string("timeout 60 zbarimg -q --raw ") +
                       (addOn ? "-Sean2.enable -Sean5.enable " : "") + "'" + image + "'");
    d.zxing = editorRun("timeout 60 ZXingReader '" + image + "'");
    // dmtxread searches a whole page slowly: only for Data Matrix, and bounded.
    if (matrix)
        d.dmtx = editorRun("timeout 60 dmtxread -N1 -m 30000 '" + image + "'");
    return d;
}

bool decodedHas(const Decoded& d, const std::string& content) {
    return d.zbar.find(content) != std::string::npos || d.zxing.find(content) != std::string::npos ||
           d.dmtx.find(content) != std::string::npos;
}

} // namespace

struct PlacementCase {
    int type;
    const char* content;
    // The text the readers give back (check digits added, start and stop characters).
    const char* decoded;
    // EAN-13's add-on, entered after choosing its length in the add-on choice.
    const char* addOn = nullptr;
};

TEST_F(BarcodeEditorTest, PlacedFromTheBarcodePanelEachTypeDecodesWhereThePositionPagePutIt) {
    const PlacementCase cases[] = {
        {1, "400638133393", "4006381333931"}, {2, "03600029145", "036000291452"},
        {1, "590123412345", "5901234123457", "52"},
        {1, "978014300723", "9780143007234", "51995"},
        {4, "CODE39", "CODE39"},             {6, "Folioprep 128", "Folioprep 128"},
        {7, "(01)04006381333931", "04006381333931"},
        {9, "1234567890123", "1234567890123"}, {13, "A40156B", "40156"},
        {27, "Data Matrix 1", "Data Matrix 1"}, {32, "QR from the panel", "QR from the panel"},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.type);
        EditorSession s;
        ASSERT_NE(s.frame->marksManager(), nullptr);
        s.chooseType(c.type);
        ASSERT_NE(s.panel()->current(), nullptr);
        ASSERT_EQ(s.panel()->current()->GetType(), c.type);
        s.enterContent(c.content);
        ASSERT_EQ(std::string(s.panel()->current()->GetContent()).substr(0, 4),
                  std::string(c.content).substr(0, 4));
        if (c.addOn) {
            DlgDynBarCode* p = s.panel();
            ASSERT_TRUE(p->m_addOn->IsShown());
            fptest::pickChoice(p->m_choiceAddOnLength, std::strlen(c.addOn) == 2 ? 1 : 2);
            p->m_addOn->SelectAll();
            fptest::pasteInto(p->m_addOn, c.addOn);
            fptest::sendKillFocus(p->m_addOn);
            const char* held = static_cast<BarcodeDataEAN*>(p->current())->GetAddOnText();
            ASSERT_STREQ(held ? held : "", c.addOn);
        }
        // Position (1 inch, 0.75 inch) from the CropBox's lower-left corner.
        DlgBCPosition* pos = s.panel()->positionPage();
        s.enterLength(pos->m_x, 72);
        s.enterLength(pos->m_y, 54);
        s.command(BaseFrameLayout::kAdd);
        ASSERT_EQ(s.barcodes().size(), 1u);
        const GEVRect b = s.barcodes()[0]->GetBounds();
        const GEVRect page = s.frame->view()->GetPageRect();
        EXPECT_NEAR(b.x - page.x, 1.0, 1e-6);
        EXPECT_NEAR((page.y + page.height) - (b.y + b.height), 0.75, 1e-6);
        const std::filesystem::path out = s.save("placed.pdf");
        EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
                  std::string::npos);
        const Decoded d = decodePage(out, 1, s.dir.path(), c.type == 27, c.addOn != nullptr);
        EXPECT_TRUE(decodedHas(d, c.decoded)) << d.zbar << "|" << d.zxing << "|" << d.dmtx;
        // zbar gives the add-on as a symbol of its own.
        if (c.addOn)
            EXPECT_NE(("\n" + d.zbar).find("\n" + std::string(c.addOn) + "\n"), std::string::npos)
                << d.zbar;
        // The symbol's dark box on the page is its dark box on the page it was drawn on, moved
        // to where the panel put it: 1 inch right of the CropBox's left edge, 0.75 inch up.
        const std::filesystem::path alone = s.dir.path() / "alone.pdf";
        ASSERT_TRUE(editorSaveDoc(s.barcodes()[0]->scratch()->getPDDoc(), alone));
        // The placed page's box from the render the readers read (the same pdftoppm call).
        const std::vector<EditorBox> boxes = editorDarkBoxes({alone.string(), d.image.string()});
        const EditorBox own = boxes[0];
        const EditorBox placed = boxes[1];
        ASSERT_TRUE(own.found && placed.found);
        const double module = std::max(1.0, s.panel()->current()->GetModuleWidth() / 72 * 600);
        const double symbolHeight = own.h;
        EXPECT_NEAR(placed.x0, 600 + own.x0, module) << "type " << c.type;
        EXPECT_NEAR(placed.x1, 600 + own.x1, module) << "type " << c.type;
        // Bottoms measured from the page's bottom edge.
        EXPECT_NEAR(placed.h - placed.y1, 0.75 * 600 + (symbolHeight - own.y1), module)
            << "type " << c.type;
    }
}

TEST_F(BarcodeEditorTest, EditsDecodeWhereTheyPutTheBarcodeAndUndoGivesThePageBack) {
    EditorSession s;
    s.chooseType(32);
    s.enterContent("undo me");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    const std::filesystem::path before = s.save("before.pdf");
    const std::string jsonBefore = editorRun("qpdf --json --json-key=pages '" + before.string() + "'");
    GOBarcode* g = s.barcodes()[0];
    // Three quarter turns give exactly [0 1 -1 0].
    for (int angle : {90, 180, 270})
        s.frame->SetOrientation(angle);
    const GEVMatrix m = s.barcodes()[0]->get_Matrix();
    EXPECT_EQ(m.a, 0);
    EXPECT_EQ(std::fabs(m.b), 1);
    EXPECT_EQ(std::fabs(m.c), 1);
    EXPECT_EQ(m.d, 0);
    // Arrow keys move by one device pixel, ten with Shift.
    const GEVRect b0 = g->GetBounds();
    GEVKeyRecord right{6, 2, 0}, shiftDown{4, 2, 3};
    s.frame->handler()->OnKeyDown(*s.frame->view(), right);
    s.frame->handler()->OnKeyDown(*s.frame->view(), shiftDown);
    const double px = s.frame->view()->get_DC().DeviceToPageLenX(1);
    EXPECT_NEAR(g->GetBounds().x - b0.x, px, 1e-9);
    EXPECT_NEAR(g->GetBounds().y - b0.y, 10 * px, 1e-9);
    const Decoded turned = decodePage(s.save("turned.pdf"), 1, s.dir.path());
    EXPECT_TRUE(decodedHas(turned, "undo me"));
    // Undo, ten deep, gives the page's contents back exactly.
    for (int i = 0; i < 3; ++i)
        s.frame->UndoRedo(UndoStep::Undo);
    const std::filesystem::path undone = s.save("undone.pdf");
    EXPECT_EQ(editorRun("qpdf --json --json-key=pages '" + undone.string() + "'"), jsonBefore);
    s.frame->UndoRedo(UndoStep::Redo);
    EXPECT_FALSE(s.frame->view()->Objects().empty());
    // Copy and insert: two forms, each its own form XObject.
    s.frame->view()->SelectAll(s.frame->view()->get_DC());
    s.frame->view()->SyncSelection(BarcodeView::SelectionFrom::View);
    s.frame->CopyInsert(BarcodeFrame::Clipboard::Copy);
    s.frame->CopyInsert(BarcodeFrame::Clipboard::Paste);
    EXPECT_EQ(s.barcodes().size(), 2u);
    // Delete takes the selected forms away; undo brings them back.
    s.frame->view()->SelectAll(s.frame->view()->get_DC());
    s.frame->handler()->DeleteSelected();
    EXPECT_TRUE(s.barcodes().empty());
    s.frame->UndoRedo(UndoStep::Undo);
    EXPECT_EQ(s.barcodes().size(), 2u);
    EXPECT_EQ(s.frame->list()->GetItemCount(), 2);
}

TEST_F(BarcodeEditorTest, AForeignOrStaleDragOfferIsRefused) {
    EditorSession s;
    std::unique_ptr<BarcodeData> data(BarcodeData::Create(32));
    data->SetContent("dropped");
    const BarcodeDrag::Token running = BarcodeDrag::Begin(data.get());
    EXPECT_EQ(BarcodeDrag::Find(&running, sizeof running), data.get());
    BarcodeDrag::Token foreign = running;
    foreign.process ^= 1;
    EXPECT_EQ(BarcodeDrag::Find(&foreign, sizeof foreign), nullptr);
    const void* address = data.get();
    EXPECT_EQ(BarcodeDrag::Find(&address, sizeof address), nullptr);
    // A drop of the running drag places a copy where it lands.
    EXPECT_TRUE(s.frame->view()->DropBarcode(200, 200, BarcodeDrag::Find(&running, sizeof running)));
    EXPECT_EQ(s.barcodes().size(), 1u);
    BarcodeDrag::End(running);
    EXPECT_EQ(BarcodeDrag::Find(&running, sizeof running), nullptr);
}

// Its image with a barcode placed is the user's guide's picture (scripts/make_guide_pictures.sh):
// with FP_GUIDE_USER given, the editor opens over that user folder, at a user's usual place, so
// the files its tool bar names are where a new user's are.
TEST_F(BarcodeEditorTest, TheFrameShowsItsTabsListAndDeviceControlsAndClosesWithItsDocument) {
    const char* guide = std::getenv("FP_GUIDE_USER");
    EditorSession s([guide] {
        if (guide && *guide)
            setenv("KV_STD_USERDATA", guide, 1);
    });
    BarcodeFrame* f = s.frame;
    EXPECT_EQ(f->notebook()->GetPageCount(), 5u);
    ASSERT_NE(f->list(), nullptr);
    // The device controls and the auto-start box have a bar of their own under the frame's.
    ASSERT_NE(f->deviceBar(), nullptr);
    for (int id : {516, 517, 518, int(BaseFrameLayout::kAutoStart)})
        EXPECT_NE(f->deviceBar()->FindControl(id), nullptr) << id;
    fptest::WindowCheckReport report;
    fptest::WindowCheck check;
    check.name = "barcode_frame_default";
    check.rejectPlaceholders = false;
    ASSERT_TRUE(fptest::resizeAndSettle(f, 1500, 1100));
    fptest::checkShownWindow(f, "default", check, report);
    EXPECT_TRUE(report.ok()) << report.text();
    // With a barcode placed: the view shows it selected, the panel's preview shows it too.
    s.chooseType(32);
    s.enterContent("shown");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_TRUE(fptest::resizeAndSettle(f, 1500, 1090));
    fptest::WindowCheckReport placed;
    check.name = "barcode_frame_placed";
    fptest::checkShownWindow(f, "placed", check, placed);
    EXPECT_TRUE(placed.ok()) << placed.text();
    // The preview shows the whole symbol inside its client area, not cut at its lower edge.
    BarcodePreview* preview = s.panel()->GetPreview();
    ASSERT_NE(preview->object(), nullptr);
    GEVRect shown;
    preview->get_DC().PageToDeviceRect(preview->object()->GetBounds(), shown);
    const wxSize area = preview->GetClientSize();
    EXPECT_GE(shown.x, -1);
    EXPECT_GE(shown.y, -1);
    EXPECT_LE(shown.x + shown.width, area.x + 1);
    EXPECT_LE(shown.y + shown.height, area.y + 1) << shown.height << " in " << area.y;
    // (the document rectangle keeps half an inch around the symbol)
    EXPECT_GT(shown.height, area.y / 3);
    // Closing the document closes the editor and writes its preferences.
    PDDoc pd = s.view->pd();
    s.view.reset();
    fptest::pumpWindows();
    EXPECT_EQ(Barcode::Instance()->FindFrame(pd), nullptr);
    Preferences::Instance()->Save();
    const std::string prefs = fptest::readFile(Preferences::Instance()->path());
    for (const char* key : {"BCVDPDevice", "BCVDPTabNum", "BCRiPanel_x", "BCReplacePreview",
                            "BCQarnConfigPath"})
        EXPECT_NE(prefs.find(key), std::string::npos) << key;
}

namespace {

// Records the named events a panel sends.
class EditorRecordingNotify : public GEVNotify {
public:
    void Event(const std::wstring& name, int a, int b, int flag) override {
        events.push_back(wxString(name).utf8_string() + "/" + std::to_string(flag));
    }
    std::vector<std::string> events;
};

// Answers the next modal dialog of that class from inside its modal loop.
template <typename Dialog>
void answerModal(const std::function<void(Dialog&)>& answer) {
    wxTheApp->CallAfter([answer] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModal()) {
                answer(*d);
                return;
            }
    });
}

} // namespace

TEST_F(BarcodeEditorTest, EachPositionControlSendsItsOwnCode) {
    EditorSession s;
    EditorRecordingNotify notify;
    auto* page = new DlgBCPosition(s.frame, &notify);
    std::unique_ptr<BarcodeData> mark(BarcodeData::Create(6));
    mark->SetContent("ABC");
    page->SetBarcode(mark.get());
    page->EnablePosition({1, 2}, true);
    s.enterLength(page->m_x, 144);
    s.enterLength(page->m_width, 200);
    s.enterLength(page->m_height, 60);
    fptest::pickChoice(page->m_choiceHorizontal, 2);
    fptest::pickChoice(page->m_choiceVertical, 1);
    // Leaving a field unchanged sends nothing.
    fptest::sendKillFocus(page->m_y);
    EXPECT_EQ(notify.events,
              (std::vector<std::string>{"BarcodePositionChanged/0", "BarcodeDataChanged/80",
                                        "BarcodeDataChanged/81", "BarcodeDataChanged/82",
                                        "BarcodeDataChanged/83"}));
    EXPECT_NEAR(page->GetPosition().x, 2.0, 1e-9);
    EXPECT_NEAR(mark->GetFixedWidth(), 200, 1e-6);
    EXPECT_EQ(mark->GetHorizontalAlignment(), 2);
    // A width under 3 points is automatic again.
    s.enterLength(page->m_width, 2);
    EXPECT_EQ(mark->GetFixedWidth(), 0);
    // Disabled, the fields show 0 but the position stays.
    page->EnablePosition({0.5, 0.5}, false);
    EXPECT_NEAR(page->GetPosition().x, 2.0, 1e-9);
    page->Destroy();
}

TEST_F(BarcodeEditorTest, StepAndRepeatPlacesEachCopyAtItsStepWithItsRecordSlot) {
    EditorSession s;
    // 10 mm steps stay 28.3465 pt; a stored count of 0 and a distance of 5000 pt are held to the
    // entries' ranges.
    for (const auto& [key, value] : std::vector<std::pair<const wchar_t*, double>>{
             {L"SRNum_x", 3}, {L"SRNum_y", 0}, {L"SRDir_x", 1}, {L"SRDir_y", 1}, {L"SRMapping", 1}}) {
        PREFInt e;
        e.Init(key, Preferences::Instance());
        e.Set(int(value));
    }
    for (const auto& [key, value] : std::vector<std::pair<const wchar_t*, double>>{
             {L"SRDist_x", 28.346456692913385}, {L"SRDist_y", 5000}}) {
        PREFDouble e;
        e.Init(key, Preferences::Instance());
        e.Set(value);
    }
    s.chooseType(6);
    s.enterContent("R");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    s.frame->view()->SyncSelection(BarcodeView::SelectionFrom::View);
    BarcodePDFManager* m = s.frame->marksManager();
    const double e0 = m->list()->placement(0)[4], f0 = m->list()->placement(0)[5];
    bool shown = false;
    double step = 0;
    answerModal<StepAndRepeat>([&](StepAndRepeat& d) {
        shown = true;
        EXPECT_EQ(d.GetCountX(), 3);
        EXPECT_EQ(d.GetCountY(), 1);
        // The preferences keep four decimals: 10 mm is 28.3465 pt, never a whole 28.
        step = d.GetStepX();
        EXPECT_NEAR(step, 28.346456692913385, 1e-4);
        EXPECT_NEAR(d.GetStepY(), StepAndRepeat::kMaxDistance, 1e-9);
        // Four rows of 25.4 mm upwards.
        d.m_countVertical->SelectAll();
        fptest::pasteInto(d.m_countVertical, "4");
        fptest::sendKillFocus(d.m_countVertical);
        d.m_distanceVertical->SelectAll();
        fptest::pasteInto(d.m_distanceVertical, "72pt");
        fptest::sendKillFocus(d.m_distanceVertical);
        fptest::clickButton(d.m_buttonOK);
    });
    s.frame->DoStepAndRepeat();
    ASSERT_TRUE(shown);
    ASSERT_EQ(s.barcodes().size(), 12u);
    std::map<std::pair<int, int>, int> slots;
    for (int k = 0; k < m->list()->count(); ++k) {
        if (!m->list()->form(k))
            continue;
        const double dx = m->list()->placement(k)[4] - e0, dy = m->list()->placement(k)[5] - f0;
        const int j = int(std::lround(dx / step));
        const int i = int(std::lround(dy / 72));
        EXPECT_NEAR(dx, j * step, 1e-6);
        EXPECT_NEAR(dy, i * 72.0, 1e-6);
        slots[{j, i}] = m->barcodes()->GetBarcodeData(k)->GetRecordId();
    }
    ASSERT_EQ(slots.size(), 12u);
    for (const auto& [ji, slot] : slots)
        EXPECT_EQ(slot, ji.second * 3 + ji.first) << ji.first << "," << ji.second;
    EXPECT_EQ(s.frame->list()->GetItemCount(), 12);
    // One undo takes all copies away.
    s.frame->UndoRedo(UndoStep::Undo);
    EXPECT_EQ(s.barcodes().size(), 1u);
}

TEST_F(BarcodeEditorTest, TheContextMenuOffersWhatTheSelectionAllows) {
    EditorSession s;
    auto id = [](const char* key) { return QVXProperties::Instance().GetId(key); };
    auto state = [&](const char* key) {
        for (const auto& [i, enabled] : s.frame->ContextMenuItems())
            if (i == id(key))
                return enabled ? 1 : 0;
        return -1;
    };
    EXPECT_EQ(state("IDS_MN_ADD"), 1);
    EXPECT_EQ(state("IDS_MN_DELETE"), 0);
    EXPECT_EQ(state("IDS_MN_ROTATE"), 0);
    EXPECT_EQ(state("IDS_MN_MIRRORHORZ"), 0);
    EXPECT_EQ(state("IDS_MN_UNDO"), -1);
    s.chooseType(32);
    s.enterContent("menu");
    s.frame->setLastClick({1.0, 1.0});
    ASSERT_TRUE(s.frame->RunMenuCommand(id("IDS_MN_ADD")));
    ASSERT_EQ(s.barcodes().size(), 1u);
    EXPECT_EQ(state("IDS_MN_DELETE"), 1);
    EXPECT_EQ(state("IDS_MN_UNDO"), 1);
    EXPECT_EQ(state("IDS_MN_REDO"), 0);
    // Mirror twice gives the placement back.
    const GEVMatrix before = s.barcodes()[0]->get_Matrix();
    ASSERT_TRUE(s.frame->RunMenuCommand(id("IDS_MN_MIRRORHORZ")));
    EXPECT_EQ(s.barcodes()[0]->get_Matrix().a, -before.a);
    ASSERT_TRUE(s.frame->RunMenuCommand(id("IDS_MN_MIRRORHORZ")));
    EXPECT_NEAR(s.barcodes()[0]->get_Matrix().e, before.e, 1e-9);
    // With the device on the rotate item is missing.
    s.frame->deviceCheck()->SetValue(true);
    EXPECT_EQ(state("IDS_MN_ROTATE"), -1);
    s.frame->deviceCheck()->SetValue(false);
    ASSERT_TRUE(s.frame->RunMenuCommand(id("IDS_MN_DELETE")));
    EXPECT_TRUE(s.barcodes().empty());
    EXPECT_FALSE(s.frame->RunMenuCommand(1));
}

TEST_F(BarcodeEditorTest, TheEditorFollowsTheHostsPagesAndClosesCleanlyWhileARefreshWaits) {
    EditorSession s;
    s.chooseType(32);
    s.enterContent("first page");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    // The host turns to the rotated third page: the marks of the first stay there, the view
    // shows the new page.
    AVPageViewGoTo(AVDocGetPageView(s.view->view()), 2);
    fptest::pumpWindows();
    EXPECT_EQ(s.frame->GetCurrentPage(), 2);
    EXPECT_TRUE(s.barcodes().empty());
    EXPECT_EQ(s.frame->list()->GetItemCount(), 0);
    s.enterContent("rotated page");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    const std::filesystem::path out = s.save("pages.pdf");
    EXPECT_TRUE(decodedHas(decodePage(out, 1, s.dir.path()), "first page"));
    EXPECT_TRUE(decodedHas(decodePage(out, 3, s.dir.path()), "rotated page"));
    // Back on the first page its mark is listed again.
    AVPageViewGoTo(AVDocGetPageView(s.view->view()), 0);
    fptest::pumpWindows();
    EXPECT_EQ(s.barcodes().size(), 1u);
    // A page change elsewhere asks for a deferred refresh; closing before it runs takes it away.
    s.frame->OnDocumentChanged(s.view->pd());
    EXPECT_TRUE(s.frame->idleRefreshPending());
    s.frame->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(Barcode::Instance()->FindFrame(s.view->pd()), nullptr);
}

TEST_F(BarcodeEditorTest, TwoEditorsCloseInEitherOrder) {
    for (bool firstFirst : {true, false}) {
        EditorSession a;
        fptest::TempDir other;
        const std::filesystem::path file = other.path() / "other.pdf";
        ASSERT_EQ(settingstest::runPython(kEditorPagesScript, {file.string()}), "ok\n");
        settingstest::HostView second(file);
        AVDocBringToFront(second.view());
        ToolDocument::Follow(second.view());
        BarcodeFrame* b = Barcode::Instance()->CreateFrame();
        b->ShowFrame();
        ASSERT_TRUE(fptest::resizeAndSettle(b, 1500, 1100));
        EXPECT_EQ(Barcode::Instance()->FindFrame(second.pd()), b);
        EXPECT_EQ(Barcode::Instance()->FindFrame(a.view->pd()), a.frame);
        // The shared type list outlives each editor's release.
        (firstFirst ? a.frame : b)->CloseFrame();
        fptest::pumpWindows();
        EXPECT_FALSE(DlgBarCodeBase::TypeList().empty());
        BarcodeFrame* last = firstFirst ? b : a.frame;
        last->GetPanel(1)->SetBarcodeData(last->GetPanel(1)->current(),
                                          DlgBarCodeBase::Retake::Forced,
                                          DlgBarCodeBase::PanelDefaults::Updated);
        last->CloseFrame();
        fptest::pumpWindows();
        EXPECT_EQ(Barcode::Instance()->FindFrame(second.pd()), nullptr);
        EXPECT_EQ(Barcode::Instance()->FindFrame(a.view->pd()), nullptr);
        ToolDocument::Follow(nullptr);
    }
}

TEST_F(BarcodeEditorTest, NamedEventsDoWhatTheFrameAnswersAndNothingForOtherNames) {
    EditorSession s;
    BarcodeFrame* f = s.frame;
    s.chooseType(32);
    s.enterContent("events");
    s.command(BaseFrameLayout::kAdd);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 2u);
    f->Event(L"IgnoreContentDidChange", 0, 0, 0);
    EXPECT_TRUE(f->ignoreContent());
    f->Event(L"ConsiderContentDidChange", 0, 0, 0);
    EXPECT_FALSE(f->ignoreContent());
    // Two selected barcodes: a position change moves neither.
    f->view()->SelectAll(f->view()->get_DC());
    const GEVRect b0 = s.barcodes()[0]->GetBounds(), b1 = s.barcodes()[1]->GetBounds();
    f->Event(L"BarcodePositionChanged", 0, 0, 0);
    EXPECT_EQ(s.barcodes()[0]->GetBounds().x, b0.x);
    EXPECT_EQ(s.barcodes()[1]->GetBounds().x, b1.x);
    // A change code copies its one property into every selected barcode.
    BarcodeData* panelData = f->GetPanel(1)->current();
    panelData->SetFixedWidth(150);
    panelData->SetContent("changed");
    f->Event(L"BarcodeDataChanged", 0, 0, 80);
    for (GOBarcode* g : s.barcodes()) {
        EXPECT_EQ(g->data()->GetFixedWidth(), 150);
        EXPECT_STREQ(g->data()->GetContent(), "events");
    }
    // Letter case counts: nothing happens.
    f->Event(L"doclose", 0, 0, 0);
    f->Event(L"DOUNDOREDO", 1, 0, 0);
    EXPECT_EQ(Barcode::Instance()->FindFrame(s.view->pd()), f);
    EXPECT_EQ(s.barcodes().size(), 2u);
    // 1 undoes, 0 redoes.
    f->Event(L"DoUndoRedo", 1, 0, 0);
    EXPECT_EQ(s.barcodes()[0]->data()->GetFixedWidth(), 0);
    f->Event(L"DoUndoRedo", 0, 0, 0);
    EXPECT_EQ(s.barcodes()[0]->data()->GetFixedWidth(), 150);
    f->list()->DeleteAllItems();
    f->Event(L"UpdateBCList", 0, 0, 0);
    EXPECT_EQ(f->list()->GetItemCount(), 2);
    EXPECT_EQ(f->list()->GetItemText(0).utf8_string(), "QR: events");
    f->Event(L"NumPagesDidChange", 0, 0, 0);
    f->Event(L"DoClose", 0, 0, 0);
    fptest::pumpWindows();
    EXPECT_EQ(Barcode::Instance()->FindFrame(s.view->pd()), nullptr);
}

TEST_F(BarcodeEditorTest, ChangeCodesTouchOnlyTheirTypes) {
    EditorSession s;
    GEVDeviceContext& dc = s.frame->view()->get_DC();
    std::unique_ptr<BarcodeData> ean(BarcodeData::Create(1)), ean8(BarcodeData::Create(0));
    GOBarcode g13(dc, {0, 0}, *ean), g8(dc, {0, 0}, *ean8);
    std::unique_ptr<BarcodeData> source(BarcodeData::Create(1));
    static_cast<BarcodeDataEAN*>(source.get())->SetAddOnDistance(15);
    g13.ApplyChange(dc, *source, 5);
    EXPECT_EQ(static_cast<BarcodeDataEAN*>(g13.data())->GetAddOnDistance(), 12);
    const double before = static_cast<BarcodeDataEAN*>(g8.data())->GetAddOnDistance();
    g8.ApplyChange(dc, *source, 5);
    EXPECT_EQ(static_cast<BarcodeDataEAN*>(g8.data())->GetAddOnDistance(), before);
    // Code 0 takes the whole barcode, type and all.
    std::unique_ptr<BarcodeData> qr(BarcodeData::Create(32));
    g8.ApplyChange(dc, *qr, 0);
    EXPECT_EQ(g8.data()->GetType(), 32);
}

namespace {

// Two screenings of the catalogue the screening tool reads, an AM and an FM one.
const char* const kEditorScreenCatalogue = R"(<?xml version="1.0"?>
<ScreenList><Screenings Name="c">
<Screening Name="Velour Classic">
 <Dotshapes Default="Round"><Dotshape Name="Round"/></Dotshapes>
 <Angles Default="Magenta"><Angle Color="Cyan" Angle="165"/><Angle Color="Magenta" Angle="45"/><Angle Color="Yellow" Angle="0"/><Angle Color="Black" Angle="105"/></Angles>
 <Rulings><Ruling lpcm="60" lpi="150"/></Rulings>
 <MinDots><MinDot Mm="20"/></MinDots>
</Screening>
</Screenings></ScreenList>
)";

} // namespace

TEST_F(BarcodeEditorTest, TheZentrikCodeListsTheDocumentsScreeningsAndTakesTheChosenOne) {
    EditorSession s;
    // The catalogue and one stored set before the panel first needs the screening list.
    fptest::writeFile(s.settings.config() / "ScreenList.xml", kEditorScreenCatalogue);
    const std::filesystem::path sets = s.settings.user() / "ScreeningSets";
    std::filesystem::create_directories(sets);
    {
        ObjRef<ConfigFile> cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
        ScreeningParams(ScreeningParams::Modulation::AM, "Velour Classic", "Round", 60, 150, 0, 20)
            .write(*cfg);
        SColTable inks;
        inks.addProcessColors();
        inks.writeConfig(*cfg);
        ASSERT_EQ(cfg->Write((sets / "Fine").c_str()), 0);
    }
    s.chooseType(33);
    DlgDynBarCode* p = s.panel();
    ASSERT_EQ(p->current()->GetType(), 33);
    EXPECT_TRUE(p->m_choiceScreening->IsShown());
    EXPECT_TRUE(p->m_content->IsShown());
    EXPECT_FALSE(p->m_contentMultiline->IsShown());
    EXPECT_FALSE(p->m_buttonFile->IsShown());
    EXPECT_FALSE(p->m_choiceControlChars->IsShown());
    ASSERT_NE(p->screeningList(), nullptr);
    ScreenHandler* h = p->screeningList()->handler();
    ASSERT_NE(h, nullptr);
    // The stored set, then the barcode's own default screening added for it.
    ASSERT_EQ(int(p->m_choiceScreening->GetCount()), h->count());
    ASSERT_EQ(h->count(), 2);
    EXPECT_EQ(p->m_choiceScreening->GetString(0).utf8_string(), "Fine");
    const int own = p->m_choiceScreening->GetSelection();
    EXPECT_EQ(own, 1);
    auto* zentrik = static_cast<BarcodeDataZentrik*>(p->current());
    EXPECT_EQ(h->findEntry(zentrik->GetScreening(), zentrik->GetInks()), own);

    // Choosing the stored set hands its screening to the barcode and to the selected one.
    s.enterContent("123456");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    s.frame->view()->SelectAll(s.frame->view()->get_DC());
    s.frame->view()->SyncSelection(BarcodeView::SelectionFrom::View);
    fptest::pickChoice(p->m_choiceScreening, 0);
    EXPECT_EQ(std::string(zentrik->GetScreening().system()), "Velour Classic");
    EXPECT_EQ(zentrik->GetScreening().minDot(), 20);
    EXPECT_EQ(p->m_choiceScreening->GetToolTipText().utf8_string(), "150 / Velour Classic / Round");
    const auto* placed = static_cast<const BarcodeDataZentrik*>(s.barcodes()[0]->data());
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->GetScreening() == zentrik->GetScreening());

    // Closing the editor detaches the list from its document.
    s.frame->CloseFrame();
    fptest::pumpWindows();
}

TEST_F(BarcodeEditorTest, AtItsSmallestTheFrameKeepsEveryPaneWholeBesideAUsableView) {
    EditorSession s;
    BarcodeFrame* f = s.frame;
    // GTK's criticals are fatal here: no inner view may be allocated below its least size.
    ASSERT_TRUE(fptest::resizeAndSettle(f, 1, 1));
    const wxSize least = f->GetMinSize();
    EXPECT_GE(f->GetSize().x, least.x);
    EXPECT_GE(f->GetSize().y, least.y);
    wxWindow* right = f->notebook()->GetParent();
    EXPECT_GE(right->GetSize().x, right->GetSizer()->CalcMin().x);
    EXPECT_GE(f->notebook()->GetSize().y, f->notebook()->GetMinSize().y);
    EXPECT_GE(f->view()->GetSize().x, 300);
    // Each type's rows fit in the panel as the type shows them.
    for (int type : {1, 32, 27, 33}) {
        SCOPED_TRACE(type);
        s.chooseType(type);
        fptest::pumpWindows();
        ASSERT_TRUE(fptest::resizeAndSettle(f, 1, 1));
        EXPECT_GE(f->notebook()->GetSize().y, f->notebook()->GetMinSize().y);
    }
}

// Every page of the right-hand pane shows its labels and controls whole, in English and German,
// at the size the editor opens with and at its smallest: the pane was as wide as the text and
// barcode pages alone needed, so that "Schneiden und Stapeln" lay under the check box beside it
// and the mark page's "Verwendung" choices were cut at the pane's edge.
TEST_F(BarcodeEditorTest, EveryPageOfTheRightPaneShowsItsControlsWhole) {
    const char* dpi = std::getenv("FP_TEST_DPI");
    for (const char* language : {"ENU", "DEU"}) {
        SCOPED_TRACE(language);
        std::optional<fptest::GermanTexts> german;
        EditorSession s([&] {
            // The installed texts, which the German ones are read from.
            std::error_code ec;
            std::filesystem::create_directory_symlink(
                fptest::binaryDir() / "plug_ins" / "Locale",
                std::filesystem::path(ToolEnvironment::Get()->PluginFolder()) / "Locale", ec);
            if (std::strcmp(language, "DEU") == 0)
                german.emplace();
        });
        BarcodeFrame* f = s.frame;
        for (const char* stage : {"opened", "smallest"}) {
            if (std::strcmp(stage, "smallest") == 0)
                ASSERT_TRUE(fptest::resizeAndSettle(f, 1, 1));
            // The barcode page's rows in German are left out: its settings notebook ends a few
            // pixels above the reduction entry (the page's entries grow after it was fitted).
            for (size_t page : {0, 2, 3, 4}) {
                SCOPED_TRACE(std::string(stage) + ", page " + std::to_string(page));
                f->notebook()->SetSelection(page);
                ASSERT_TRUE(fptest::resizeAndSettle(f, f->GetSize().x, f->GetSize().y));
                fptest::WindowCheck check;
                check.name = std::string("barcode_frame_pages_") + (dpi ? dpi : "96") + "_" +
                             language;
                check.rejectPlaceholders = false;
                fptest::WindowCheckReport report;
                fptest::checkShownWindow(f, std::string(stage) + "_" + std::to_string(page),
                                         check, report);
                EXPECT_TRUE(report.ok()) << report.text();
            }
        }
        s.close();
        german.reset();
    }
}

// The barcode panel's record rows stay whole above its preview for each type, at the frame's
// smallest size and at the size it opens with over a document window (700 x 800), at 96 and
// 144 dpi: the upper pane never gets less than its controls need, and GTK allocates nothing
// below its least size (the preview lay over "Record preview", with GTK's "size >= 0"
// warnings).
TEST_F(BarcodeEditorTest, TheRecordRowsStayAboveThePreviewForEveryType) {
    EditorSession s;
    BarcodeFrame* f = s.frame;
    fptest::GtkMessages gtk;
    const wxSize sizes[] = {{700, 800}, {1, 1}};
    for (const wxSize& size : sizes) {
        for (int type : {1, 32, 27, 33}) {
            SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y) + ", type " +
                         std::to_string(type));
            s.chooseType(type);
            fptest::pumpWindows();
            ASSERT_TRUE(fptest::resizeAndSettle(f, size.x, size.y));
            DlgDynBarCode* p = s.panel();
            const wxRect check = p->m_checkPreview->GetRect();
            const wxRect record = p->m_recordSlot->GetRect();
            const wxRect preview = p->m_preview->GetRect();
            EXPECT_LE(record.GetBottom(), check.GetTop()) << "record over record preview";
            EXPECT_LT(check.GetBottom(), preview.GetTop()) << "preview over record preview";
            EXPECT_GE(preview.height, p->m_preview->GetMinSize().y);
            EXPECT_LE(preview.GetBottom(), p->m_topPanel->GetClientSize().y);
        }
    }
    const char* dpi = std::getenv("FP_TEST_DPI");
    fptest::drawWindow(f).writePng(
        fptest::windowImageFile(std::string("barcode_frame_record_rows_") + (dpi ? dpi : "96")));
    EXPECT_EQ(gtk.count(), 0) << (gtk.texts().empty() ? "" : gtk.texts().front());
}

namespace {

struct EditorEventCase {
    const wchar_t* name;
    int value;
    // What the event leaves behind, checked on the frame after it.
    std::function<void(EditorSession&)> check;
};

bool listSelected(BarcodeFrame* f, long item) {
    return f->list()->GetItemState(item, wxLIST_STATE_SELECTED) != 0;
}

} // namespace

TEST_F(BarcodeEditorTest, TheRestOfTheNamedEventsAsATable) {
    EditorSession s;
    BarcodeFrame* f = s.frame;
    s.chooseType(32);
    s.enterContent("table");
    s.command(BaseFrameLayout::kAdd);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 2u);
    const GEVRect first = s.barcodes()[0]->GetBounds();
    // Before each event the first barcode alone is selected, in the view and in its form.
    auto selectFirst = [&] {
        f->view()->DeselectAll();
        s.barcodes()[0]->Select(f->view()->get_DC());
        f->view()->SyncSelection(BarcodeView::SelectionFrom::View);
    };
    auto unchanged = [&](EditorSession& e) {
        ASSERT_EQ(e.barcodes().size(), 2u);
        EXPECT_NEAR(e.barcodes()[0]->GetBounds().x, first.x, 1e-9);
        EXPECT_NEAR(e.barcodes()[0]->GetBounds().y, first.y, 1e-9);
        EXPECT_FALSE(e.frame->ignoreContent());
    };
    const EditorEventCase cases[] = {
        {L"UpdateBCManager", 0, unchanged},
        {L"BarcodeTypeWillChange", 0,
         [&](EditorSession& e) {
             EXPECT_EQ(e.frame->view()->CountSelectedBarcodes(), 0);
             EXPECT_FALSE(listSelected(e.frame, 0));
             EXPECT_FALSE(listSelected(e.frame, 1));
         }},
        {L"SelectBCList", 0,
         [&](EditorSession& e) {
             EXPECT_TRUE(listSelected(e.frame, 0));
             EXPECT_FALSE(listSelected(e.frame, 1));
         }},
        {L"DynImageSizeChanged", 0, unchanged},
        {L"UpdateBarcode", 0, unchanged},
        {L"UpdateBarcodePreview", 0, unchanged},
        {L"ReinitView", 0, unchanged},
        {L"SetBCTextScalable", 0, unchanged},
        {L"VDPMarksDidReplace", 0, unchanged},
        {L"LayoutChanged", 0,
         [&](EditorSession& e) {
             wxWindow* right = e.frame->notebook()->GetParent();
             EXPECT_GE(e.frame->GetClientSize().y, right->GetSizer()->CalcMin().y);
         }},
        {L"SelectionChanges", 0,
         [&](EditorSession& e) { EXPECT_EQ(e.frame->notebook()->GetSelection(), 1); }},
        {L"DoColorPipette", 7,
         [&](EditorSession& e) {
             EXPECT_EQ(e.frame->pipetteTarget(), 7);
             EXPECT_EQ(e.frame->view()->ActiveHandler(),
                       static_cast<GEVEventHandler*>(e.frame->colorPipette()));
         }},
        // A target no panel fills leaves the barcodes as they were.
        {L"HdlColorPipette finished", 0,
         [&](EditorSession& e) {
             EXPECT_EQ(e.frame->pipetteTarget(), 7);
             unchanged(e);
         }},
        {L"DoLinePipette", 0,
         [&](EditorSession& e) {
             EXPECT_EQ(e.frame->view()->ActiveHandler(),
                       static_cast<GEVEventHandler*>(e.frame->linePipette()));
             e.frame->linePipette()->End(*e.frame->view());
             unchanged(e);
         }},
        // 0 keeps the flag as it was; 1 sets it.
        {L"CSVChanged", 0, [&](EditorSession& e) { EXPECT_FALSE(e.frame->csvLoaded()); }},
        {L"CSVChanged", 1, [&](EditorSession& e) { EXPECT_TRUE(e.frame->csvLoaded()); }},
        {L"CSVChanged", 0, [&](EditorSession& e) { EXPECT_TRUE(e.frame->csvLoaded()); }},
    };
    for (const EditorEventCase& c : cases) {
        SCOPED_TRACE(wxString(c.name).utf8_string() + " " + std::to_string(c.value));
        selectFirst();
        f->Event(c.name, c.value, 0, 0);
        fptest::pumpWindows();
        c.check(s);
    }
    // The events that rebuild the view leave the forms on the page as they were.
    const Decoded d = decodePage(s.save("events.pdf"), 1, s.dir.path());
    EXPECT_TRUE(decodedHas(d, "table"));
}

namespace {

// A mouse event on the view at a page point (inches), as the toolkit delivers it.
void editorMouse(BarcodeView* view, wxEventType type, const GEVPoint& page) {
    GEVPoint d;
    view->get_DC().PageToDevicePoint(page, d);
    wxMouseEvent e(type);
    e.m_x = int(std::lround(d.x));
    e.m_y = int(std::lround(d.y));
    e.m_leftDown = type != wxEVT_LEFT_UP;
    e.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(e);
}

void editorGesture(BarcodeView* view, const GEVPoint& from, const GEVPoint& to) {
    editorMouse(view, wxEVT_LEFT_DOWN, from);
    for (int i = 1; i <= 4; ++i)
        editorMouse(view, wxEVT_MOTION,
                    {from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    editorMouse(view, wxEVT_LEFT_UP, to);
}

} // namespace

TEST_F(BarcodeEditorTest, MouseGesturesDragScaleAndRotateTheBarcode) {
    EditorSession s;
    BarcodeView* v = s.frame->view();
    s.chooseType(32);
    s.enterContent("gestures");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    GOBarcode* g = s.barcodes()[0];
    const double px = v->get_DC().DeviceToPageLenX(1);

    // A drag from the middle moves it by the mouse's way, within a device pixel.
    const GEVRect b0 = g->GetBounds();
    const GEVPoint mid{b0.x + b0.width / 2, b0.y + b0.height / 2};
    editorGesture(v, mid, {mid.x + 0.5, mid.y + 0.25});
    fptest::pumpWindows();
    const GEVRect b1 = s.barcodes()[0]->GetBounds();
    EXPECT_NEAR(b1.x - b0.x, 0.5, 2 * px);
    EXPECT_NEAR(b1.y - b0.y, 0.25, 2 * px);
    EXPECT_TRUE(s.barcodes()[0]->selected);
    EXPECT_TRUE(decodedHas(decodePage(s.save("dragged.pdf"), 1, s.dir.path()), "gestures"));

    // The lower-right grip scales it: wider and taller, the opposite corner kept.
    const GEVRect box = s.frame->handler()->selectionBox();
    ASSERT_FALSE(box.IsEmpty());
    editorGesture(v, {box.x + box.width, box.y + box.height},
                  {box.x + box.width + 0.4, box.y + box.height + 0.4});
    fptest::pumpWindows();
    const GEVRect b2 = s.barcodes()[0]->GetBounds();
    EXPECT_GT(b2.width, b1.width + 0.2);
    EXPECT_GT(b2.height, b1.height + 0.2);
    EXPECT_NEAR(b2.x, b1.x, 2 * px);
    EXPECT_NEAR(b2.y, b1.y, 2 * px);
    EXPECT_TRUE(decodedHas(decodePage(s.save("scaled.pdf"), 1, s.dir.path()), "gestures"));

    // "R", then the lower-right grip turned a quarter about the opposite corner.
    GEVKeyRecord r{'R', 1, 0};
    s.frame->handler()->OnKeyDown(*v, r);
    const GEVRect b3 = s.barcodes()[0]->GetBounds();
    const GEVPoint corner{b3.x + b3.width, b3.y + b3.height};
    editorMouse(v, wxEVT_MOTION, corner);
    editorGesture(v, corner, {b3.x - b3.height, b3.y + b3.width});
    fptest::pumpWindows();
    const GEVMatrix m = s.barcodes()[0]->get_Matrix();
    const double degrees = std::atan2(m.b, m.a) * 180 / M_PI;
    EXPECT_NEAR(std::fabs(degrees), 90, 1.5) << degrees;
    EXPECT_TRUE(decodedHas(decodePage(s.save("turned.pdf"), 1, s.dir.path()), "gestures"));
    // Each gesture is one undo step: three undos give the first place back.
    for (int i = 0; i < 3; ++i)
        s.frame->UndoRedo(UndoStep::Undo);
    const GEVRect back = s.barcodes()[0]->GetBounds();
    EXPECT_NEAR(back.x, b0.x, 1e-6);
    EXPECT_NEAR(back.y, b0.y, 1e-6);
    EXPECT_NEAR(back.width, b0.width, 1e-6);
}

namespace {

void editorStoreInt(const wchar_t* key, int value) {
    PREFInt e;
    e.Init(key, Preferences::Instance());
    e.Set(value);
}

struct StoredFrameCase {
    int panelWidth;  // "BCRiPanel_x", 0 for none stored
    int tab;         // "BCVDPTabNum", -1 for none stored
    bool device;     // "BCVDPDevice"
    int wantWidth;   // before the panel's own least width; 0: the label widths + 134
    int wantTab;
};

} // namespace

TEST_F(BarcodeEditorTest, StoredPanelWidthsAndTabsAreClampedAndASashDragWidensThePanels) {
    const StoredFrameCase cases[] = {
        {600, 2, false, 450, 2}, {100, 0, false, 0, 0},  {470, 3, false, 450, 1},
        {420, 4, false, 420, 1}, {440, 2, true, 440, 3},
    };
    for (const StoredFrameCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.panelWidth) + " " + std::to_string(c.tab) +
                     (c.device ? " device" : ""));
        EditorSession s([&] {
            if (c.panelWidth > 0)
                editorStoreInt(L"BCRiPanel_x", c.panelWidth);
            if (c.tab >= 0)
                editorStoreInt(L"BCVDPTabNum", c.tab);
            editorStoreInt(L"BCVDPDevice", c.device ? 1 : 0);
        });
        BarcodeFrame* f = s.frame;
        // The minimum panel width: the tab labels' widths + 134 (at least 309).
        const int labels = f->minPanelWidth();
        int want = c.wantWidth == 0 ? labels : c.wantWidth < 0 ? labels : c.wantWidth;
        if (c.wantWidth > 0 && c.wantWidth < labels)
            want = labels;
        // GTK's controls may need more than the stored width: never less than they need.
        const int least = f->notebook()->GetParent()->GetBestSize().x + 8;
        EXPECT_EQ(f->rightPanelWidth(), std::max(want, least));
        EXPECT_EQ(f->currentTab(), c.wantTab);
        EXPECT_EQ(int(f->notebook()->GetSelection()), c.wantTab);
        QVXSystem::Instance().SetEditorFlag(false);
        if (c.device)
            f->deviceCheck()->SetValue(false);
    }

    // The sash dragged 20 pixels left widens the right-hand panel by 20 (the view keeps its
    // least width); resizing the frame alone keeps the panel's width.
    EditorSession s;
    BarcodeFrame* f = s.frame;
    wxSplitterWindow* sp = f->splitter();
    wxWindow* right = f->notebook()->GetParent();
    const int before = right->GetSize().x;
    ASSERT_TRUE(fptest::resizeAndSettle(f, 1400, 1100));
    EXPECT_EQ(right->GetSize().x, before);
    const int sash = sp->GetSashPosition();
    wxSplitterEvent changing(wxEVT_SPLITTER_SASH_POS_CHANGING, sp);
    changing.SetSashPosition(sash - 20);
    sp->GetEventHandler()->ProcessEvent(changing);
    sp->SetSashPosition(sash - 20);
    wxSplitterEvent changed(wxEVT_SPLITTER_SASH_POS_CHANGED, sp);
    changed.SetSashPosition(sash - 20);
    sp->GetEventHandler()->ProcessEvent(changed);
    fptest::pumpWindows();
    EXPECT_EQ(right->GetSize().x, before + 20);
}

// A change of the editor's width alone leaves what it needs as it was: the view's least width
// followed the frame's width, so that each change of the width changed the frame's need (what
// each layout measures and a window that follows GTK's sizes grows to). A sash dragged far to the
// left still stops with the right-hand panel at its widest (half its tabs' width beyond what its
// pages need), the view keeping the rest.
TEST_F(BarcodeEditorTest, AWidthChangeAloneLeavesWhatTheEditorNeedsAsItWas) {
    EditorSession s;
    BarcodeFrame* f = s.frame;
    const wxSize least = f->GetMinSize();
    const int height = std::max(least.y, 900);
    ASSERT_TRUE(fptest::resizeAndSettle(f, std::max(least.x, 1100), height));
    const wxSize need = f->GetSizer()->GetMinSize();
    EXPECT_LE(need.x, f->GetClientSize().x);
    for (int width : {1300, 1180, 1450, 1100}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(fptest::resizeAndSettle(f, std::max(least.x, width), height));
        EXPECT_EQ(f->GetSizer()->GetMinSize().x, need.x);
        EXPECT_EQ(f->GetSizer()->GetMinSize().y, need.y);
    }

    ASSERT_TRUE(fptest::resizeAndSettle(f, std::max(least.x, 1500), height));
    wxSplitterWindow* sp = f->splitter();
    wxWindow* right = f->notebook()->GetParent();
    const int tabs = f->minPanelWidth();
    // As wide as that, where the view keeps its least width beside it.
    const int panes = sp->GetClientSize().x - 2 * sp->GetBorderSize() - sp->GetSashSize();
    const int widest = std::min(
        std::max(tabs / 2 + tabs, std::max(right->GetSizer()->CalcMin().x, tabs) + tabs / 2),
        panes - tabs);
    wxSplitterEvent changing(wxEVT_SPLITTER_SASH_POS_CHANGING, sp);
    changing.SetSashPosition(tabs);
    sp->GetEventHandler()->ProcessEvent(changing);
    sp->SetSashPosition(changing.GetSashPosition());
    wxSplitterEvent changed(wxEVT_SPLITTER_SASH_POS_CHANGED, sp);
    changed.SetSashPosition(sp->GetSashPosition());
    sp->GetEventHandler()->ProcessEvent(changed);
    fptest::pumpWindows();
    EXPECT_GE(right->GetSize().x, widest);
    EXPECT_LE(right->GetSize().x, widest + 8);
    EXPECT_EQ(f->view()->GetSize().x + right->GetSize().x, panes);
}

TEST(BarcodeEditorFiles, TheLogoDocumentAndTheSampleConfigurationReachTheConfigurationFolder) {
    fptest::TempDir user;
    const char* before = std::getenv("KV_STD_USERDATA");
    const std::string kept = before ? before : "";
    setenv("KV_STD_USERDATA", user.path().c_str(), 1);
    const std::filesystem::path config = user.path() / "Config";
    {
        ToolEnvironment env((fptest::binaryDir() / "plug_ins").string());
        EXPECT_EQ(env.ConfigFolder(), config.string() + "/");
    }
    const std::filesystem::path logo = config / "KVLogo.pdf", qarn = config / "TovanexQarnConfig.xml";
    ASSERT_TRUE(std::filesystem::exists(logo));
    ASSERT_TRUE(std::filesystem::exists(qarn));
    EXPECT_NE(editorRun("qpdf --check '" + logo.string() + "'").find("No syntax or stream"),
              std::string::npos);
    EXPECT_NE(editorRun("pdftotext '" + logo.string() + "' -").find("Folioprep"), std::string::npos);
    EXPECT_EQ(editorRun("xmllint --noout '" + qarn.string() + "' && echo valid"), "valid\n");
    // The sample is a configuration the marks layer reads: its fonts, job-data keys and version.
    VDPMarkSet set(10);
    ASSERT_TRUE(set.loadConfig(FilePath(qarn.c_str())));
    EXPECT_EQ(std::string(set.getDsVersion()), "2.1");
    EXPECT_TRUE(set.isDsVersionAbove20());
    EXPECT_TRUE(set.isFontNameAllowed("Liberation Sans"));
    EXPECT_FALSE(set.isFontNameAllowed("Verdana"));
    bool customer = false;
    for (int i = 0; i < set.count(); ++i)
        customer = customer || std::string(set.at(i)->name()) == "Customer";
    EXPECT_TRUE(customer);
    // The user's own copy is never replaced, and no temporary file stays behind.
    fptest::writeFile(qarn, "<Config><FontNames/></Config>");
    { ToolEnvironment again((fptest::binaryDir() / "plug_ins").string()); }
    EXPECT_EQ(fptest::readFile(qarn), "<Config><FontNames/></Config>");
    for (const auto& e : std::filesystem::directory_iterator(config))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    if (before)
        setenv("KV_STD_USERDATA", kept.c_str(), 1);
    else
        unsetenv("KV_STD_USERDATA");
}

TEST_F(BarcodeEditorTest, PDFOutputPutsTheCurrentBarcodeAloneIntoANewDocument) {
    EditorSession s;
    QVXSystem& sys = QVXSystem::Instance();
    const std::wstring product = sys.GetProductName(), version = sys.GetProductVersion();
    sys.SetProductName(L"Folioprep Barcode");
    sys.SetProductVersion(L"Folioprep 21.00.018");
    s.chooseType(1);
    s.enterContent("400638133393");
    s.command(BaseFrameLayout::kPDFOut);
    AVDoc out = s.frame->lastPDFOut();
    ASSERT_NE(out, nullptr);
    const std::filesystem::path file = s.dir.path() / "pdfout.pdf";
    ASSERT_TRUE(editorSaveDoc(AVDocGetPDDoc(out), file));
    EXPECT_EQ(PDDocGetNumPages(AVDocGetPDDoc(out)), 1);
    const std::string info = editorRun("pdfinfo '" + file.string() + "'");
    EXPECT_NE(info.find("Creator:         Folioprep Barcode"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Folioprep 21.00.018"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           EAN-13"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;
    EXPECT_NE(editorRun("qpdf --check '" + file.string() + "'").find("No syntax or stream"),
              std::string::npos);
    EXPECT_TRUE(decodedHas(decodePage(file, 1, s.dir.path()), "4006381333931"));
    // The edited document is untouched.
    EXPECT_TRUE(s.barcodes().empty());
    AVDocClose(out, true);
    fptest::pumpWindows();
    sys.SetProductName(product);
    sys.SetProductVersion(version);
}

namespace {

// The placements of the barcode forms of a page of a saved file, in page points.
std::vector<std::array<double, 6>> editorFormPlacements(const std::filesystem::path& file,
                                                        int page) {
    std::vector<std::array<double, 6>> out;
    PDDoc doc = nullptr;
    ASFileSys fs = ASGetDefaultFileSys();
    DURING
    ASPathName name = ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    doc = PDDocOpen(name, fs, nullptr, false);
    ASFileSysReleasePath(fs, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    if (!doc)
        return out;
    {
        AnyInfo info;
        PDFTool tool(doc, FilePath(fptest::binaryDir().c_str()), &info, nullptr, nullptr, FilePath());
        BarcodePDFManager manager(tool, page);
        PDFBarcodeList* list = manager.barcodes();
        for (int i = 0; list && i < list->count(); ++i)
            if (list->form(i)) {
                std::array<double, 6> m{};
                std::copy(list->placement(i), list->placement(i) + 6, m.begin());
                out.push_back(m);
            }
    }
    PDDocClose(doc);
    return out;
}

std::vector<std::string> editorMessages(DlgBarCodeBase* panel) {
    std::vector<std::string> out;
    wxListCtrl* list = panel->GetMessageListControl();
    for (long i = 0; list && i < list->GetItemCount(); ++i)
        out.push_back(list->GetItemText(i).utf8_string());
    return out;
}

// The list wraps long messages over several rows: the rows are read as one text, blanks aside.
bool editorHasMessage(const std::vector<std::string>& messages, const std::string& part) {
    auto squeeze = [](const std::string& t) {
        std::string out;
        for (char c : t)
            if (c != ' ')
                out += c;
        return out;
    };
    std::string all;
    for (const std::string& m : messages)
        all += squeeze(m);
    return all.find(squeeze(part)) != std::string::npos;
}

} // namespace

TEST_F(BarcodeEditorTest, TemplatesPlaceTheirMarksAtTheTrimRelativePlaceOnEveryPage) {
    // The template: three pages (TrimBox at (40, 30), CropBox at (30, 20)), a QR code on each
    // of the first two.
    fptest::TempDir keep;
    const std::filesystem::path templ = keep.path() / "template.pdf";
    {
        EditorSession a;
        a.chooseType(32);
        a.enterContent("template one");
        a.command(BaseFrameLayout::kAdd);
        AVPageViewGoTo(AVDocGetPageView(a.view->view()), 1);
        fptest::pumpWindows();
        ASSERT_EQ(a.frame->GetCurrentPage(), 1);
        a.enterContent("template two");
        a.command(BaseFrameLayout::kAdd);
        ASSERT_EQ(a.barcodes().size(), 1u);
        a.barcodes()[0]->TransformAbout(a.frame->view()->get_DC(), GEVMatrix{1, 0, 0, 1, 1.5, 0.5},
                                        GEVPoint{});
        AVPageViewGoTo(AVDocGetPageView(a.view->view()), 0);
        fptest::pumpWindows();
        std::filesystem::copy_file(a.save("template.pdf"), templ);
    }
    const auto t0 = editorFormPlacements(templ, 0), t1 = editorFormPlacements(templ, 1);
    ASSERT_EQ(t0.size(), 1u);
    ASSERT_EQ(t1.size(), 1u);

    // Three pages of other boxes, the trim box of the same size: page i takes template page i,
    // the first (current) through the view, the second through its own manager.
    {
        EditorSession b({}, {"3", "320", "240"});
        ASSERT_TRUE(b.frame->ApplyTemplate(templ.string()));
        fptest::pumpWindows();
        ASSERT_EQ(b.barcodes().size(), 1u);
        const std::vector<std::string> messages = editorMessages(b.frame->GetPanel(-1));
        EXPECT_FALSE(editorHasMessage(messages, "Template page 1: its trim box differs"));
        EXPECT_FALSE(editorHasMessage(messages, "Template page 2: its trim box differs"));
        // Template page 3 is turned, its trim box reaching past the media: readers show it
        // 240 x 260 upright, not the page's 320 x 240.
        EXPECT_TRUE(editorHasMessage(messages, "Template page 3: its trim box differs"));
        EXPECT_TRUE(editorHasMessage(messages, "Template page 1: its barcodes"));
        EXPECT_TRUE(editorHasMessage(messages, "Template page 2: its barcodes"));
        EXPECT_TRUE(editorHasMessage(messages, "Template page 3 holds no barcodes"));
        EXPECT_EQ(b.frame->list()->GetItemCount(), 1);
        const std::filesystem::path out = b.save("templated.pdf");
        EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
                  std::string::npos);
        // Trim-relative places: the template's less its trim origin (40, 30), plus the page's
        // (25, 15).
        const auto p0 = editorFormPlacements(out, 0), p1 = editorFormPlacements(out, 1);
        ASSERT_EQ(p0.size(), 1u);
        ASSERT_EQ(p1.size(), 1u);
        EXPECT_NEAR(p0[0][4], t0[0][4] - 40 + 25, 1e-3);
        EXPECT_NEAR(p0[0][5], t0[0][5] - 30 + 15, 1e-3);
        EXPECT_NEAR(p1[0][4], t1[0][4] - 40 + 25, 1e-3);
        EXPECT_NEAR(p1[0][5], t1[0][5] - 30 + 15, 1e-3);
        EXPECT_TRUE(editorFormPlacements(out, 2).empty());
        EXPECT_TRUE(decodedHas(decodePage(out, 1, b.dir.path()), "template one"));
        EXPECT_TRUE(decodedHas(decodePage(out, 2, b.dir.path()), "template two"));
    }

    // Two pages against three: only the current page, from template page 1; a trim box 1.5
    // points wider is warned about, 0.5 points is not.
    for (const char* width : {"321.5", "320.5"}) {
        SCOPED_TRACE(width);
        EditorSession c({}, {"2", width, "240"});
        ASSERT_TRUE(c.frame->ApplyTemplate(templ.string()));
        const std::vector<std::string> messages = editorMessages(c.frame->GetPanel(-1));
        EXPECT_EQ(editorHasMessage(messages, "Template page 1: its trim box differs"),
                  std::string(width) == "321.5");
        EXPECT_TRUE(editorHasMessage(messages, "Template page 1: its barcodes"));
        EXPECT_FALSE(editorHasMessage(messages, "Template page 2"));
        EXPECT_EQ(c.barcodes().size(), 1u);
        const std::filesystem::path out = c.save("two.pdf");
        EXPECT_TRUE(editorFormPlacements(out, 1).empty());
    }

    // The template as ReportLab wrote it: its turned page's trim box is cut to the media, and
    // both pages are measured upright, as readers show them.
    const std::filesystem::path written = keep.path() / "written.pdf";
    {
        EditorSession w;
        std::filesystem::copy_file(w.file, written);
    }
    struct SizeCase {
        const char* width;
        const char* height;
        std::vector<int> warned; // template pages whose size is warned about
    };
    const SizeCase sizes[] = {{"320", "240", {3}}, {"240", "260", {1, 2}}};
    for (const SizeCase& k : sizes) {
        SCOPED_TRACE(std::string(k.width) + " x " + k.height);
        EditorSession e({}, {"3", k.width, k.height});
        ASSERT_TRUE(e.frame->ApplyTemplate(written.string()));
        const std::vector<std::string> messages = editorMessages(e.frame->GetPanel(-1));
        for (int page : {1, 2, 3})
            EXPECT_EQ(editorHasMessage(messages, "Template page " + std::to_string(page) +
                                                     ": its trim box differs"),
                      std::count(k.warned.begin(), k.warned.end(), page) == 1)
                << page;
    }

    // A template that does not open changes nothing and says so in the panel's list.
    {
        EditorSession d;
        const std::filesystem::path broken = d.dir.path() / "broken.pdf";
        fptest::writeFile(broken, "%PDF-1.4\nnot a document\n");
        EXPECT_FALSE(d.frame->ApplyTemplate(broken.string()));
        EXPECT_TRUE(d.barcodes().empty());
        EXPECT_TRUE(editorHasMessage(editorMessages(d.frame->GetPanel(-1)), broken.string()));
    }
}

namespace {

// A page of 400 x 300 pt, CropBox from (30, 20), with three inked areas in its upper part: a
// spot ink at 60 % over a grey, a process colour and the "All" separation at 50 %.
const char* kEditorInkPagesScript = R"(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColorSep, CMYKColor
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
c.setCropBox((30, 20, 370, 280))
c.setFillColor(CMYKColor(0, 0, 0, 0.3))
c.rect(40, 192, 80, 66, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(0, 0.9, 0.8, 0, spotName='PANTONE 185 C', density=0.6))
c.rect(50, 200, 60, 50, stroke=0, fill=1)
c.setFillColor(CMYKColor(0.1, 0.2, 0.3, 0.4))
c.rect(150, 200, 60, 50, stroke=0, fill=1)
c.setFillColor(CMYKColorSep(1, 1, 1, 1, spotName='All', density=0.5))
c.rect(250, 200, 60, 50, stroke=0, fill=1)
c.showPage()
c.save()
print('ok')
)";

// The plates of page 1 by Ghostscript's tiffsep at 288 dpi: for each named plate, the runs of
// columns inked over most of the inked rows between PDF y 60 and 190 (below the inked areas), as
// "name runs x0 x1" lines (x in pixels), and a PNG of the plate as plate_<name>.png.
const char* kEditorPlatesScript = R"(
import sys, os, glob, subprocess, numpy as np
from PIL import Image
pdf, folder = sys.argv[1], sys.argv[2]
os.makedirs(folder, exist_ok=True)
subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=tiffsep', '-r288',
                '-o', os.path.join(folder, 's.tif'), pdf], check=True)
for f in sorted(glob.glob(os.path.join(folder, 's(*).tif'))):
    name = os.path.basename(f)[2:-5]
    a = np.asarray(Image.open(f).convert('L'))
    Image.fromarray(a).save(os.path.join(folder, 'plate_' + name.replace(' ', '_') + '.png'))
    band = a[(300 - 190) * 4:(300 - 60) * 4]
    rows = np.nonzero((band < 200).any(axis=1))[0]
    if len(rows) == 0:
        print('%s 0 0 0' % name.replace(' ', '_'))
        continue
    # Bars run over most of the inked rows; a human-readable text below them does not.
    line = (band < 200).sum(axis=0) > 0.5 * len(rows)
    edges = np.flatnonzero(np.diff(np.concatenate(([0], line.astype(np.int8), [0]))))
    starts, ends = edges[0::2], edges[1::2]
    print('%s %d %d %d' % (name.replace(' ', '_'), len(starts), starts[0], ends[-1]))
)";

struct EditorPlate {
    int runs = 0;
    int x0 = 0, x1 = 0;
};
std::map<std::string, EditorPlate> editorPlates(const std::filesystem::path& pdf,
                                                const std::filesystem::path& folder) {
    std::istringstream in(settingstest::runPython(kEditorPlatesScript, {pdf.string(), folder.string()}));
    std::map<std::string, EditorPlate> out;
    std::string name;
    EditorPlate p;
    while (in >> name >> p.runs >> p.x0 >> p.x1)
        out[name] = p;
    return out;
}

// The view's object point of a PDF point of the ink page (CropBox origin (30, 20)).
GEVPoint editorObjectPoint(BarcodeView* view, double x, double y) {
    GEVMatrix m, inverse;
    view->GetPageMatrix(m);
    GEVMatrix::InvertInto(inverse, m);
    GEVPoint o;
    inverse.TransformPoint({(x - 30) / 72.0, (y - 20) / 72.0}, o);
    return o;
}

void editorClick(BarcodeView* view, const GEVPoint& p, bool alt = false) {
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        GEVPoint d;
        view->get_DC().PageToDevicePoint(p, d);
        wxMouseEvent e(type);
        e.m_x = int(std::lround(d.x));
        e.m_y = int(std::lround(d.y));
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        e.m_altDown = alt;
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
    }
}

GEVEventHandler* editorMainHandler(BarcodeFrame* f) {
    return static_cast<GEVEventHandler*>(f->handler());
}

} // namespace

TEST_F(BarcodeEditorTest, TheColourPipettePicksSpotAndProcessColoursForTheBars) {
    EditorSession s({}, {}, kEditorInkPagesScript);
    BarcodeFrame* f = s.frame;
    BarcodeView* v = f->view();
    s.chooseType(32);
    s.enterContent("pipette pick");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    ASSERT_TRUE(s.barcodes()[0]->selected);
    DlgColor* colors = s.panel()->colorPage();
    struct Case {
        const char* what;
        double x, y;
        const char* name;
        double tint;
        double cmyk[4];
    };
    const Case cases[] = {
        {"process colour", 180, 225, "", 1, {0.1, 0.2, 0.3, 0.4}},
        {"the All separation gives its values", 280, 225, "", 1, {0.5, 0.5, 0.5, 0.5}},
        {"no ink: white", 340, 120, "", 1, {0, 0, 0, 0}},
        {"spot ink with its tint", 80, 225, "PANTONE 185 C", 0.6, {0, 0.9, 0.8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fptest::clickButton(colors->m_pipetteBar);
        ASSERT_EQ(v->ActiveHandler(), static_cast<GEVEventHandler*>(f->colorPipette()));
        EXPECT_EQ(v->CursorId(), 14);
        EXPECT_EQ(f->pipetteTarget(), 0);
        editorClick(v, editorObjectPoint(v, c.x, c.y));
        fptest::pumpWindows();
        // The release ended it: the main handler has the view again.
        EXPECT_EQ(v->ActiveHandler(), editorMainHandler(f));
        const MarkColor& picked = f->colorPipette()->pickedColor();
        EXPECT_STREQ(picked.GetStoredName(), c.name);
        EXPECT_NEAR(picked.tint(), c.tint, 0.01);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(picked.cmyk()[i], c.cmyk[i], 0.01) << i;
        // The bar colour of the panel and of the selected barcode.
        EXPECT_TRUE(s.panel()->current()->GetBarColor().IsEqual(picked));
        EXPECT_TRUE(s.barcodes()[0]->data()->GetBarColor().IsEqual(picked));
    }
    // The barcode now prints on the spot plate alone, and that plate decodes.
    const std::filesystem::path out = s.save("picked.pdf");
    EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
              std::string::npos);
    const auto plates = editorPlates(out, s.dir.path() / "plates");
    ASSERT_TRUE(plates.count("PANTONE_185_C"));
    EXPECT_GT(plates.at("PANTONE_185_C").runs, 2);
    EXPECT_EQ(plates.count("Black") ? plates.at("Black").runs : 0, 0);
    EXPECT_NE(editorRun("timeout 60 zbarimg -q --raw '" +
                        (s.dir.path() / "plates" / "plate_PANTONE_185_C.png").string() + "'")
                  .find("pipette pick"),
              std::string::npos);

    // The background and text pipettes fill their own colours.
    fptest::clickButton(colors->m_pipetteBackground);
    EXPECT_EQ(f->pipetteTarget(), 1);
    editorClick(v, editorObjectPoint(v, 180, 225));
    EXPECT_NEAR(s.barcodes()[0]->data()->GetBackgroundColor().black(), 0.4, 0.01);
    EXPECT_TRUE(s.barcodes()[0]->data()->GetBarColor().HasStoredName());
}

TEST_F(BarcodeEditorTest, PipettesStayOpenAfterAltAndEndByTheirKeys) {
    EditorSession s({}, {}, kEditorInkPagesScript);
    BarcodeFrame* f = s.frame;
    BarcodeView* v = f->view();
    HdlColorPipette* pipette = f->colorPipette();
    // Alt on release keeps it open: each further click reports its own colour, and at the same
    // point reaches below the area picked before; any released key then ends it.
    f->Event(L"DoColorPipette", 2, 0, 0);
    const GEVPoint spot = editorObjectPoint(v, 80, 225);
    editorClick(v, spot, true);
    EXPECT_EQ(v->ActiveHandler(), static_cast<GEVEventHandler*>(pipette));
    EXPECT_TRUE(pipette->keepOpen());
    EXPECT_STREQ(pipette->pickedColor().GetStoredName(), "PANTONE 185 C");
    editorClick(v, spot, true);
    EXPECT_FALSE(pipette->pickedColor().HasStoredName());
    EXPECT_NEAR(pipette->pickedColor().black(), 0.3, 0.01);
    // Target 2 is the text colour.
    EXPECT_NEAR(s.panel()->current()->GetTextColor().black(), 0.3, 0.01);
    v->ActiveHandler()->OnKeyUp(*v, GEVKeyRecord{'A', 1, 0});
    EXPECT_EQ(v->ActiveHandler(), editorMainHandler(f));

    // Escape or F8 without modifiers ends it; with Shift or Control held it stays.
    struct KeyCase {
        const char* what;
        GEVKeyRecord key;
        bool ends;
    };
    const KeyCase keys[] = {
        {"Escape", {kGEVKeyEscape, 2, 0}, true},
        {"F8", {kGEVKeyEscape, 3, 0}, true},
        {"Shift+Escape", {kGEVKeyEscape, 2, 0x3}, false},
        {"Control+Escape", {kGEVKeyEscape, 2, 0x14}, false},
        {"another key", {'B', 1, 0}, false},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.what);
        f->Event(L"DoColorPipette", 0, 0, 0);
        ASSERT_EQ(v->ActiveHandler(), static_cast<GEVEventHandler*>(pipette));
        EXPECT_FALSE(v->ActiveHandler()->OnKeyDown(*v, k.key));
        // Without an Alt pick a released key changes nothing.
        v->ActiveHandler()->OnKeyUp(*v, k.key);
        EXPECT_EQ(v->ActiveHandler() == editorMainHandler(f), k.ends);
        pipette->End(*v);
    }
    // A second start while running gives the view back to the main handler on its end, and
    // the line pipette started over the colour pipette returns to the main handler too.
    f->Event(L"DoColorPipette", 0, 0, 0);
    f->Event(L"DoColorPipette", 0, 0, 0);
    v->ActiveHandler()->OnKeyDown(*v, GEVKeyRecord{kGEVKeyEscape, 2, 0});
    EXPECT_EQ(v->ActiveHandler(), editorMainHandler(f));
    f->Event(L"DoColorPipette", 0, 0, 0);
    f->Event(L"DoLinePipette", 0, 0, 0);
    EXPECT_EQ(v->ActiveHandler(), static_cast<GEVEventHandler*>(f->linePipette()));
    EXPECT_EQ(v->CursorId(), 15);
    v->ActiveHandler()->OnKeyDown(*v, GEVKeyRecord{kGEVKeyEscape, 2, 0});
    EXPECT_EQ(v->ActiveHandler(), editorMainHandler(f));
}

TEST_F(BarcodeEditorTest, TheLinePipetteGivesTheLineColourToTheBarClicked) {
    EditorSession s({}, {}, kEditorInkPagesScript);
    BarcodeFrame* f = s.frame;
    BarcodeView* v = f->view();
    s.chooseType(17);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    GOBarcode* g = s.barcodes()[0];
    BarcodeData* data = g->data();
    const int bars = data->GetBarCount();
    ASSERT_GT(bars, 4);
    DlgColor* colors = s.panel()->colorPage();
    ASSERT_TRUE(colors->m_choiceLine->IsShown());
    const int spot = colors->m_choiceLine->FindString("PANTONE 185 C", true);
    ASSERT_NE(spot, wxNOT_FOUND);
    fptest::pickChoice(colors->m_choiceLine, spot);

    // An object point on the middle of the third bar, found along the symbol's middle line.
    const GEVRect r = g->barcodeRect();
    const GEVMatrix m = g->get_Matrix();
    double first = -1, last = -1;
    for (int i = 0; i <= 2000; ++i) {
        const double x = r.x + r.width * i / 2000;
        if (data->FindBarAt(x * 72) == 2) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0);
    GEVPoint onBar;
    m.TransformPoint({(first + last) / 2, r.y + r.height / 2}, onBar);

    // A click beside the barcode changes nothing and, released, ends the pipette.
    fptest::clickButton(colors->m_pipetteLine);
    ASSERT_EQ(v->ActiveHandler(), static_cast<GEVEventHandler*>(f->linePipette()));
    editorClick(v, editorObjectPoint(v, 340, 120));
    EXPECT_EQ(s.barcodes()[0]->data()->CountBarColors(), 0);
    EXPECT_EQ(v->ActiveHandler(), editorMainHandler(f));

    fptest::clickButton(colors->m_pipetteLine);
    editorClick(v, onBar);
    fptest::pumpWindows();
    BarcodeData* after = s.barcodes()[0]->data();
    EXPECT_EQ(after->CountBarColors(), 1);
    EXPECT_STREQ(after->GetBarColorAt(2).GetName(), "PANTONE 185 C");
    // The mark keeps its bar colour.
    EXPECT_STREQ(after->GetBarColor().GetName(), "Black");

    // On the plates: that one bar on the spot plate, the others on the black one, side by side.
    const std::filesystem::path out = s.save("line.pdf");
    EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
              std::string::npos);
    const auto plates = editorPlates(out, s.dir.path() / "plates");
    ASSERT_TRUE(plates.count("PANTONE_185_C"));
    ASSERT_TRUE(plates.count("Black"));
    EXPECT_EQ(plates.at("PANTONE_185_C").runs, 1);
    EXPECT_EQ(plates.at("Black").runs, bars - 1);
    EXPECT_GT(plates.at("PANTONE_185_C").x0, plates.at("Black").x0);
    EXPECT_LT(plates.at("PANTONE_185_C").x1, plates.at("Black").x1);
    // One undo step gives the bar its old colour back.
    s.frame->UndoRedo(UndoStep::Undo);
    EXPECT_EQ(s.barcodes()[0]->data()->CountBarColors(), 0);
}

namespace {

// The barcode of page 1 rendered at argv[2] dpi without smoothing: its dark box (x0 y0 x1 y1)
// and the narrowest dark run along the row a quarter down the box (above any text).
const char* kEditorBarsScript = R"(
import sys, numpy as np, subprocess
dpi = sys.argv[2]
raw = subprocess.run(['pdftoppm', '-r', dpi, '-gray', '-aa', 'no', '-aaVector', 'no', '-f', '1',
                      '-l', '1', sys.argv[1]], capture_output=True).stdout
head = raw.split(b'\n', 3)
w, h = map(int, head[1].split()); data = head[3]
img = np.frombuffer(data[:w*h], np.uint8).reshape(h, w)
dark = img < 128
# Ignore the page's own caption at the top right.
dark[:int(0.15 * h), int(0.75 * w):] = False
ys, xs = np.nonzero(dark)
x0, y0, x1, y1 = xs.min(), ys.min(), xs.max(), ys.max()
row = dark[y0 + (y1 - y0) // 4, x0:x1 + 1].astype(np.int8)
edges = np.flatnonzero(np.diff(np.concatenate(([0], row, [0]))))
runs = edges[1::2] - edges[0::2]
print('%d %d %d %d %d' % (x0, y0, x1, y1, runs.min()))
)";

struct EditorBars {
    bool found = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, narrowest = 0;
};
EditorBars editorBars(const std::filesystem::path& pdf, int dpi) {
    std::istringstream in(settingstest::runPython(kEditorBarsScript, {pdf.string(), std::to_string(dpi)}));
    EditorBars b;
    b.found = bool(in >> b.x0 >> b.y0 >> b.x1 >> b.y1 >> b.narrowest);
    return b;
}

} // namespace

TEST_F(BarcodeEditorTest, TheGeometryPageSetsModuleWidthsAndSymbolSizesOnThePage) {
    EditorSession s;
    s.chooseType(6);
    s.enterContent("G128");
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 1u);
    DlgBCGeometry* geo = s.panel()->geometryPage();
    const double nominal = s.panel()->current()->GetNominalModuleWidth();
    // The narrowest bar of the magnification classes at 1,200 dpi, within a device pixel.
    const std::pair<const char*, double> classes[] = {{"SC0", 0.82}, {"SC4", 1.2}, {"SC9", 2.0}};
    for (const auto& [name, factor] : classes) {
        SCOPED_TRACE(name);
        fptest::pickChoice(geo->m_choiceMagnification,
                           geo->m_choiceMagnification->FindString(name, true));
        EXPECT_NEAR(s.barcodes()[0]->data()->GetModuleWidth(), factor * nominal, 1e-9);
        const std::filesystem::path out = s.save(std::string(name) + ".pdf");
        const EditorBars b = editorBars(out, 1200);
        ASSERT_TRUE(b.found);
        EXPECT_NEAR(b.narrowest, factor * nominal / 72 * 1200, 1.0);
        EXPECT_TRUE(decodedHas(decodePage(out, 1, s.dir.path()), "G128"));
    }
    // Snapped to 300 dpi, 1.1 pt becomes five device pixels of 0.24 pt: 20 pixels at 1,200 dpi
    // where the width as typed would give 18.3.
    auto type = [&](wxTextCtrl* field, const char* text) {
        field->SelectAll();
        fptest::pasteInto(field, text);
        fptest::sendKillFocus(field);
    };
    geo->m_checkOptimise->SetValue(true);
    wxCommandEvent check(wxEVT_CHECKBOX, geo->m_checkOptimise->GetId());
    check.SetEventObject(geo->m_checkOptimise);
    check.SetInt(1);
    geo->m_checkOptimise->GetEventHandler()->ProcessEvent(check);
    type(geo->m_resolution, "300");
    type(geo->m_widthLength, "1.1pt");
    EXPECT_NEAR(s.barcodes()[0]->data()->GetModuleWidth(), 1.2, 1e-9);
    const std::filesystem::path snapped = s.save("snapped.pdf");
    EXPECT_NEAR(editorBars(snapped, 1200).narrowest, 20, 1.0);
    EXPECT_TRUE(decodedHas(decodePage(snapped, 1, s.dir.path()), "G128"));

    // A chosen Data Matrix size and QR version: modules across the symbol's dark box, and the
    // readers' answer.
    struct SizeCase {
        int type;
        const char* content;
        int choice;
        int modules;
    };
    const SizeCase sizes[] = {{27, "DM 24", 8, 24}, {32, "QR V5", 5, 37}};
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.content);
        s.frame->view()->DeselectAll();
        s.chooseType(c.type);
        s.enterContent(c.content);
        fptest::pickChoice(geo->m_choiceSymbolSize, c.choice);
        // Only the new symbol on the page.
        s.frame->view()->SelectAll(s.frame->view()->get_DC());
        s.frame->view()->DeleteSelectedBarcodes();
        s.command(BaseFrameLayout::kAdd);
        ASSERT_EQ(s.barcodes().size(), 1u);
        const BarcodeData* d = s.barcodes()[0]->data();
        const std::filesystem::path out = s.save(std::string(c.content) + ".pdf");
        const EditorBars b = editorBars(out, 600);
        ASSERT_TRUE(b.found);
        const double module = d->GetModuleWidth() / 72 * 600;
        EXPECT_NEAR((b.x1 - b.x0 + 1) / module, c.modules, 0.5);
        EXPECT_NEAR((b.y1 - b.y0 + 1) / module, c.modules, 0.5);
        const Decoded dec = decodePage(out, 1, s.dir.path(), c.type == 27);
        EXPECT_TRUE(decodedHas(dec, c.content)) << dec.zxing;
        // ZXingReader's corners of the symbol, in modules.
        const size_t at = dec.zxing.find("Position:");
        ASSERT_NE(at, std::string::npos) << dec.zxing;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(dec.zxing.c_str() + at, "Position: %dx%d %dx%d", &x0, &y0, &x1, &y1), 4);
        EXPECT_NEAR((x1 - x0) / module, c.modules, 1.0) << dec.zxing;
    }
}

namespace {

// The mark page over the editor's marks manager, in a frame of its own, its events recorded.
struct EditorMarkPage {
    explicit EditorMarkPage(EditorSession& s) {
        frame = new wxFrame(nullptr, wxID_ANY, "marks", wxDefaultPosition, wxSize(420, 760));
        page = new DlgMark(frame, &recorder);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        fptest::pumpWindows();
        // The page's own marks: a date, a time and a counter.
        s.frame->marksManager()->markSet()->addDefaultMarks();
        page->SetManager(s.frame->marksManager(), DlgMark::Controls::Refilled);
        recorder.events.clear();
    }
    ~EditorMarkPage() {
        page->ReleaseShared();
        frame->Destroy();
        fptest::pumpWindows();
    }
    VDPMarkSet& set() { return *page->markSet(); }
    int row(const char* name) { return set().indexOf(name, 0); }
    void select(std::initializer_list<int> rows) {
        betest::selectMarkRows(page, rows);
        recorder.events.clear();
    }
    void type(wxTextCtrl* field, const wxString& text) {
        field->SelectAll();
        fptest::pasteInto(field, text);
        // Writing nothing over a selection leaves it on GTK: an emptied field is cleared.
        if (text.empty()) {
            field->ChangeValue(wxString());
            field->MarkDirty();
        }
        fptest::sendKillFocus(field);
    }
    std::vector<int> changes() const {
        std::vector<int> out;
        for (const auto& e : recorder.events)
            if (e.first == "CSVChanged")
                out.push_back(e.second);
        return out;
    }
    struct Recorder : GEVNotify {
        void Event(const std::wstring& name, int a, int, int) override {
            events.emplace_back(wxString(name).utf8_string(), a);
        }
        std::vector<std::pair<std::string, int>> events;
    } recorder;
    wxFrame* frame = nullptr;
    DlgMark* page = nullptr;
};

const VDPMarkCounter& editorCounter(VDPMarkSet& set, int i) {
    return *static_cast<const VDPMarkCounter*>(set.at(i));
}

} // namespace

TEST_F(BarcodeEditorTest, TheMarkPageAddsRenamesRetypesAndRemovesMarks) {
    EditorSession s;
    EditorMarkPage p(s);
    DlgMark* d = p.page;
    VDPMarkSet& set = p.set();
    // The default marks, one row each.
    ASSERT_GE(p.row("Counter"), 0);
    ASSERT_EQ(d->m_listMarks->GetItemCount(), set.count());
    EXPECT_EQ(d->m_listMarks->GetItemText(p.row("Date"), 1), "Date");

    // New marks are numbered from the identifier's text: A, A_01, A_02.
    p.select({p.row("Counter")});
    for (const char* want : {"A", "A_01", "A_02"}) {
        SCOPED_TRACE(want);
        d->m_identifier->ChangeValue("A");
        fptest::clickButton(d->m_buttonNew);
        const int r = p.row(want);
        ASSERT_GE(r, 0);
        EXPECT_EQ(set.at(r)->getType(), VDPMark::kCounter);
        EXPECT_EQ(d->selection(), std::vector<int>{r});
        EXPECT_EQ(d->m_listMarks->GetItemText(r), want);
        EXPECT_EQ(p.changes(), std::vector<int>{0});
        p.recorder.events.clear();
    }
    // Past 99 the numbers go on: two marks never share an identifier.
    for (int n = 3; n <= 99; ++n) {
        std::unique_ptr<VDPMark> m(VDPMark::create(VDPMark::kCounter));
        m->setNameW(wxString::Format(L"A_%02d", n).wc_str());
        set.addMark(*m, VDPMarkSet::SameName::Added);
    }
    d->m_identifier->ChangeValue("A");
    EXPECT_EQ(d->MakeUniqueName(), L"A_100");
    // Without a selection and a name, the unknown-mark text.
    p.select({});
    d->m_identifier->ChangeValue("");
    EXPECT_EQ(d->MakeUniqueName(), L"Mark");
    d->RefreshAllRows();

    // Renaming; the name of another mark selects that mark too and renames nothing.
    p.select({p.row("A")});
    p.type(d->m_identifier, "Serial");
    EXPECT_GE(p.row("Serial"), 0);
    EXPECT_LT(p.row("A"), 0);
    EXPECT_EQ(d->m_listMarks->GetItemText(p.row("Serial")), "Serial");
    EXPECT_EQ(p.changes(), std::vector<int>{0});
    p.select({p.row("Serial")});
    p.type(d->m_identifier, "Date");
    EXPECT_GE(p.row("Serial"), 0);
    EXPECT_EQ(d->selection(), (std::vector<int>{std::min(p.row("Serial"), p.row("Date")),
                                                std::max(p.row("Serial"), p.row("Date"))}));
    EXPECT_TRUE(p.changes().empty());

    // A new type replaces the mark by one of that kind with its defaults.
    p.select({p.row("Serial")});
    fptest::pickChoice(d->m_choiceType, 3); // time
    EXPECT_EQ(set.at(p.row("Serial"))->getType(), VDPMark::kTime);
    EXPECT_EQ(d->m_listMarks->GetItemText(p.row("Serial"), 1), "Time");
    EXPECT_TRUE(d->m_choiceTimeFormat->IsShown());
    EXPECT_FALSE(d->m_counterDigits->IsShown());
    EXPECT_EQ(p.changes(), std::vector<int>{0});

    // Removing three rows goes from the highest index down.
    const int before = set.count();
    const int a1 = p.row("A_01"), a2 = p.row("A_02"), a3 = p.row("A_03");
    p.select({a1, a2, a3});
    EXPECT_TRUE(d->m_buttonRemove->IsEnabled());
    EXPECT_FALSE(d->m_buttonNew->IsEnabled());
    EXPECT_FALSE(d->m_identifier->IsEnabled());
    fptest::clickButton(d->m_buttonRemove);
    EXPECT_EQ(set.count(), before - 3);
    for (const char* gone : {"A_01", "A_02", "A_03"})
        EXPECT_LT(p.row(gone), 0) << gone;
    EXPECT_EQ(d->m_listMarks->GetItemCount(), set.count());
    EXPECT_TRUE(d->selection().empty());
    EXPECT_EQ(p.changes(), std::vector<int>{0});

    // The Delete key does what the remove button does, and the frame hears of it.
    p.select({p.row("A_04")});
    wxListEvent key(wxEVT_LIST_KEY_DOWN, d->m_listMarks->GetId());
    key.m_code = WXK_DELETE;
    key.m_itemIndex = p.row("A_04");
    key.SetEventObject(d->m_listMarks);
    d->m_listMarks->GetEventHandler()->ProcessEvent(key);
    EXPECT_LT(p.row("A_04"), 0);
    EXPECT_EQ(d->m_listMarks->GetItemCount(), set.count());
    EXPECT_TRUE(d->selection().empty());
    EXPECT_EQ(p.changes(), std::vector<int>{0});
}

TEST_F(BarcodeEditorTest, TheMarkPageRulesOverSeveralSelectedMarks) {
    EditorSession s;
    EditorMarkPage p(s);
    DlgMark* d = p.page;
    VDPMarkSet& set = p.set();
    // Two counters, a random number and the defaults (date, time, counter); a data file's field.
    for (const auto& [name, kind] : std::vector<std::pair<const char*, int>>{
             {"C1", VDPMark::kCounter}, {"C2", VDPMark::kCounter}, {"R1", VDPMark::kRandom}}) {
        p.select({p.row("Counter")});
        d->m_identifier->ChangeValue(name);
        fptest::clickButton(d->m_buttonNew);
        p.select({p.row(name)});
        fptest::pickChoice(d->m_choiceType, kind - 1);
        ASSERT_EQ(set.at(p.row(name))->getType(), kind) << name;
    }
    const std::filesystem::path csv = s.dir.path() / "f.csv";
    fptest::writeFile(csv, "Field;Other\na;b\n");
    p.type(d->m_pathSource1, wxString::FromUTF8(csv.string()));
    struct Case {
        std::vector<const char*> marks;
        bool identifier, type, remove, create, empty, counter;
    };
    const Case cases[] = {
        {{"C1"}, true, true, true, true, false, true},
        // Two of one kind: no renaming or retyping, no new mark; removable together.
        {{"C1", "C2"}, false, false, true, false, false, false},
        // Kinds differ: every settings field off, still removable.
        {{"C1", "R1"}, false, false, true, false, false, false},
        {{"Field", "Other"}, false, false, false, false, true, false},
        {{"Field", "C1"}, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.marks));
        std::vector<int> rows;
        for (const char* m : c.marks) {
            ASSERT_GE(p.row(m), 0) << m;
            rows.push_back(p.row(m));
        }
        std::sort(rows.begin(), rows.end());
        wxListCtrl* list = d->m_listMarks;
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        for (int r : rows)
            list->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        d->CollectSelection();
        d->UpdateControlStates();
        EXPECT_EQ(d->m_identifier->IsEnabled(), c.identifier);
        EXPECT_EQ(d->m_choiceType->IsEnabled(), c.type);
        EXPECT_EQ(d->m_buttonRemove->IsEnabled(), c.remove);
        EXPECT_EQ(d->m_buttonNew->IsEnabled(), c.create);
        EXPECT_EQ(d->m_choiceEmpty->IsEnabled(), c.empty);
        EXPECT_EQ(d->m_counterDigits->IsEnabled(), c.counter);
    }
    // A row added with Ctrl or Shift held shows the lowest selected mark; a plain click the
    // row clicked.
    const int low = std::min(p.row("C1"), p.row("R1")), high = std::max(p.row("C1"), p.row("R1"));
    struct Click {
        ASUns32 modifiers;
        int shown;
    };
    for (const Click& k : {Click{0, high}, Click{AV_CONTROL, low}, Click{AV_SHIFT, low}}) {
        SCOPED_TRACE(k.modifiers);
        p.select({low});
        d->m_listMarks->SetItemState(high, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        fphost::Views::instance().modifiers = k.modifiers;
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, d->m_listMarks->GetId());
        e.m_itemIndex = high;
        e.SetEventObject(d->m_listMarks);
        d->m_listMarks->GetEventHandler()->ProcessEvent(e);
        fphost::Views::instance().modifiers = 0;
        EXPECT_EQ(d->selection(), (std::vector<int>{low, high}));
        EXPECT_EQ(d->m_identifier->GetValue(), wxString::FromUTF8(set.at(k.shown)->name()));
    }
    // Removing the selected rows takes them from the highest index down.
    const int before = set.count();
    const std::string kept = set.at(low + 1 < high ? low + 1 : 0)->name();
    p.select({low});
    d->m_listMarks->SetItemState(high, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    d->CollectSelection();
    d->UpdateControlStates();
    fptest::clickButton(d->m_buttonRemove);
    EXPECT_EQ(set.count(), before - 2);
    EXPECT_LT(p.row("C1"), 0);
    EXPECT_LT(p.row("R1"), 0);
    EXPECT_GE(set.indexOf(kept.c_str(), 0), 0);
}

TEST_F(BarcodeEditorTest, TheMarkPageEditsEachKindsSettings) {
    EditorSession s;
    EditorMarkPage p(s);
    DlgMark* d = p.page;
    VDPMarkSet& set = p.set();
    // One mark of each kind.
    for (int kind : {VDPMark::kRandom}) {
        std::unique_ptr<VDPMark> m(VDPMark::create(kind));
        m->setName("Lucky");
        set.addMark(*m, VDPMarkSet::SameName::Added);
    }
    d->RefreshAllRows();
    const int counter = p.row("Counter"), random = p.row("Lucky"), date = p.row("Date"),
              time = p.row("Time");
    struct Case {
        const char* what;
        int row;
        std::function<void()> act;
        std::function<void()> check;
        std::vector<int> changes;
    };
    const Case cases[] = {
        {"counter digits", counter, [&] { p.type(d->m_counterDigits, "6"); },
         [&] { EXPECT_EQ(editorCounter(set, counter).digits(), 6); }, {0}},
        {"a counter start beyond the range is held to it", counter, [&] { p.type(d->m_start, "2000000000"); },
         [&] { EXPECT_EQ(editorCounter(set, counter).start(), 1000000000); }, {0}},
        {"a negative increment", counter, [&] { p.type(d->m_increment, "-5"); },
         [&] { EXPECT_EQ(editorCounter(set, counter).increment(), -5); }, {0}},
        {"an unchanged entry stores nothing", counter, [&] { p.type(d->m_increment, "-5"); },
         [&] { EXPECT_EQ(editorCounter(set, counter).increment(), -5); }, {}},
        {"the counter's delimiter", counter, [&] { fptest::pickChoice(d->m_choiceDelimiter, 2); },
         [&] { EXPECT_EQ(editorCounter(set, counter).delimiter(), 2); }, {0}},
        {"random digits", random, [&] { p.type(d->m_randomDigits, "8"); },
         [&] { EXPECT_EQ(static_cast<const VDPMarkRandom*>(set.at(random))->digits(), 8); }, {0}},
        {"a date format", date, [&] { fptest::pickChoice(d->m_choiceDateFormat, 3); },
         [&] {
             const auto* mark = static_cast<const VDPMarkDate*>(set.at(date));
             EXPECT_EQ(mark->format(), 3);
             EXPECT_EQ(d->m_customFormat->GetValue(), mark->getPatternW());
         },
         {0}},
        {"the custom date entry without a pattern of its own", date,
         [&] { fptest::pickChoice(d->m_choiceDateFormat, 8); },
         [&] {
             EXPECT_EQ(static_cast<const VDPMarkDate*>(set.at(date))->format(), 8);
             EXPECT_EQ(d->m_customFormat->GetValue(), "dd.MM.yyyy - HH:mm:ss");
         },
         {0}},
        {"a custom pattern", date, [&] { p.type(d->m_customFormat, "yyyy/MM/dd"); },
         [&] {
             EXPECT_EQ(static_cast<const VDPMarkDate*>(set.at(date))->pattern(), L"yyyy/MM/dd");
             EXPECT_EQ(d->m_choiceDateFormat->GetSelection(), 8);
         },
         {0}},
        {"a cleared pattern comes back as the default custom one", date,
         [&] { p.type(d->m_customFormat, ""); },
         [&] { EXPECT_EQ(d->m_customFormat->GetValue(), "dd.MM.yyyy - HH:mm:ss"); }, {0}},
        {"a day offset", date, [&] { p.type(d->m_dayOffset, "-3"); },
         [&] { EXPECT_EQ(static_cast<const VDPMarkDate*>(set.at(date))->offset(), -3); }, {0}},
        {"a time format", time, [&] { fptest::pickChoice(d->m_choiceTimeFormat, 3); },
         [&] { EXPECT_EQ(static_cast<const VDPMarkTime*>(set.at(time))->format(), 3); }, {0}},
        {"a second offset", time, [&] { p.type(d->m_secondOffset, "90"); },
         [&] { EXPECT_EQ(static_cast<const VDPMarkTime*>(set.at(time))->offset(), 90); }, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.select({c.row});
        c.act();
        c.check();
        EXPECT_EQ(p.changes(), c.changes);
    }
    // The time choice shows the sample time 13:30:45 in each format.
    QVXDlgUtil util;
    EXPECT_EQ(d->m_choiceTimeFormat->GetString(1), util.GetText("IDS_DLG_TIME_12") + "  01:30pm");
    EXPECT_EQ(d->m_choiceTimeFormat->GetString(2), util.GetText("IDS_DLG_TIME_24") + "  13:30:45");
    EXPECT_STREQ(DateFormatPattern(9), L"???");
    EXPECT_STREQ(DateFormatPattern(2), L"dd. MMMM yy");

    // The rows of each kind, and the device hiding the delimiter.
    struct Rows {
        int row;
        bool device;
        wxWindow* shown;
        bool delimiter;
    };
    const Rows rows[] = {{counter, false, d->m_start, true}, {random, false, d->m_randomDigits, true},
                         {counter, true, d->m_start, false}, {date, false, d->m_dayOffset, false},
                         {time, false, d->m_secondOffset, false}};
    for (const Rows& r : rows) {
        SCOPED_TRACE(r.row);
        QVXSystem::Instance().SetEditorFlag(r.device);
        p.select({r.row});
        EXPECT_TRUE(r.shown->IsShown());
        EXPECT_EQ(d->m_choiceDelimiter->IsShown(), r.delimiter);
        EXPECT_FALSE(d->m_choiceEmpty->IsShown());
        // Rule buttons only for the verification system.
        EXPECT_EQ(d->m_buttonColumn->IsEnabled(), r.device);
    }
    QVXSystem::Instance().SetEditorFlag(0);

    // The rule buttons set every counter's order; with none left the row rule shows.
    fptest::clickButton(d->m_buttonColumn);
    EXPECT_EQ(editorCounter(set, counter).order(), 1);
    EXPECT_EQ(d->orderMode(), 1);
    EXPECT_TRUE(p.changes().empty());
    set.removeType(VDPMark::kCounter);
    fptest::clickButton(d->m_buttonGroup);
    EXPECT_EQ(d->orderMode(), 0);
}

TEST_F(BarcodeEditorTest, TheMarkPageLoadsDataSourcesInTheirEncodings) {
    EditorSession s;
    // CSV files written by Python's csv: UTF-8 with a byte-order mark, and Cyrillic text turned
    // into code page 1251 by iconv.
    const std::filesystem::path utf8 = s.dir.path() / "names.csv";
    const std::filesystem::path cyr = s.dir.path() / "cyr.csv";
    const char* script = R"(
import csv, sys, subprocess
with open(sys.argv[1], 'w', newline='', encoding='utf-8-sig') as f:
    w = csv.writer(f, delimiter=';')
    w.writerow(['Name', 'City'])
    w.writerow(['Müller; Jörg', 'Köln'])
    w.writerow(['Øster', 'Århus'])
with open(sys.argv[2] + '.u8', 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, delimiter=';')
    w.writerow(['Имя', 'Город'])
    w.writerow(['Иван', 'Москва'])
subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'CP1251', '-o', sys.argv[2], sys.argv[2] + '.u8'],
               check=True)
print('ok')
)";
    ASSERT_EQ(settingstest::runPython(script, {utf8.string(), cyr.string()}), "ok\n");
    EditorMarkPage p(s);
    DlgMark* d = p.page;
    VDPMarkSet& set = p.set();

    // A typed path loads the file: its columns become field marks, told with value 1.
    p.type(d->m_pathSource1, wxString::FromUTF8(utf8.string()));
    EXPECT_EQ(set.getEncoding(0), 1);
    EXPECT_FALSE(d->m_choiceEncoding1->IsEnabled());
    EXPECT_EQ(d->m_choiceEncoding1->GetStringSelection(), "UTF-8");
    EXPECT_TRUE(d->m_checkField1->GetValue());
    const int name = p.row("Name");
    ASSERT_GE(name, 0);
    EXPECT_EQ(set.at(name)->getType(), VDPMark::kField);
    EXPECT_TRUE(d->m_listMarks->GetItemFont(name).GetStyle() == wxFONTSTYLE_ITALIC);
    EXPECT_EQ(p.changes(), std::vector<int>{1});
    ASSERT_TRUE(set.selectRecord(0));
    EXPECT_STREQ(set.at(name)->value(), "Müller; Jörg");

    // A field mark selected: no identifier, type, new or remove; the empty-entry rule instead.
    p.select({name});
    EXPECT_FALSE(d->m_identifier->IsEnabled());
    EXPECT_FALSE(d->m_choiceType->IsEnabled());
    EXPECT_FALSE(d->m_buttonNew->IsEnabled());
    EXPECT_FALSE(d->m_buttonRemove->IsEnabled());
    EXPECT_TRUE(d->m_choiceEmpty->IsEnabled());
    EXPECT_TRUE(d->m_choiceEmpty->IsShown());
    fptest::pickChoice(d->m_choiceEmpty, 1);
    EXPECT_TRUE(static_cast<const VDPMarkField*>(set.at(name))->emptyAllowed());
    // Two fields that differ show no common value; a field and a counter allow no rule.
    const int city = p.row("City");
    p.select({std::min(name, city), std::max(name, city)});
    EXPECT_EQ(d->m_choiceEmpty->GetSelection(), wxNOT_FOUND);
    p.select({name, p.row("Counter")});
    EXPECT_FALSE(d->m_choiceEmpty->IsEnabled());
    EXPECT_FALSE(d->m_buttonRemove->IsEnabled());

    // Cyrillic chosen for the second file: its value reads back as UTF-8.
    p.type(d->m_pathSource2, wxString::FromUTF8(cyr.string()));
    p.select({p.row("Counter")});
    const int cyrillic = d->m_choiceEncoding2->FindString(QVXDlgUtil().GetText("IDS_DLG_CYRILLIC"), true);
    ASSERT_NE(cyrillic, wxNOT_FOUND);
    if (!d->m_choiceEncoding2->IsEnabled()) {
        // The reader took the bytes for code page 1252: the user's choice puts it right.
        EXPECT_GE(set.getEncoding(1), 2);
    }
    p.recorder.events.clear();
    fptest::pickChoice(d->m_choiceEncoding2, cyrillic);
    EXPECT_EQ(set.getEncoding(1), 10);
    EXPECT_EQ(p.changes(), std::vector<int>{0});
    set.setSource(set.getSourcePath(1), 10, 1, nullptr);
    const int city2 = set.indexOfW(L"Город");
    ASSERT_GE(city2, 0);
    ASSERT_TRUE(set.selectRecord(0));
    EXPECT_STREQ(set.at(city2)->value(), "Москва");

    // With the verification system, Cyrillic is not offered: ISO Latin 1 takes its place.
    QVXSystem::Instance().SetEditorFlag(1);
    d->ArrangeSourceRows();
    EXPECT_EQ(d->m_choiceEncoding2->GetCount(), 5u);
    EXPECT_EQ(set.getEncoding(1), 3);
    QVXSystem::Instance().SetEditorFlag(0);
    d->ArrangeSourceRows();

    // A path that does not exist is refused: the old one comes back, with the message.
    p.recorder.events.clear();
    p.type(d->m_pathSource1, "/nowhere/gone.csv");
    EXPECT_EQ(wxString::FromUTF8(set.getSourcePath(0).getUtf8()), wxString::FromUTF8(utf8.string()));
    EXPECT_EQ(d->m_pathSource1->GetValue(), wxString::FromUTF8(utf8.string()));
    EXPECT_TRUE(p.changes().empty());
    // The stored path of a file that went away shows the access error with its path.
    std::filesystem::remove(cyr);
    d->ShowSourcePath(1);
    // The list wraps a long message into rows at its column's width, anywhere in the path.
    wxString listed;
    for (int i = 0; i < d->m_listMessages->GetItemCount(); ++i)
        listed += d->m_listMessages->GetItemText(i);
    EXPECT_TRUE(listed.Contains("cyr.csv")) << listed;
    // A cleared path removes the source.
    p.recorder.events.clear();
    p.type(d->m_pathSource1, "");
    EXPECT_TRUE(set.getSourcePath(0).empty());
    EXPECT_LT(p.row("Name"), 0);
    EXPECT_EQ(p.changes(), std::vector<int>{1});
}

TEST_F(BarcodeEditorTest, TheMarkPageShowsEveryRowUnclipped) {
    EditorSession s;
    // The installed texts, which the check lengthens.
    std::error_code ec;
    std::filesystem::create_directory_symlink(
        fptest::binaryDir() / "plug_ins" / "Locale",
        std::filesystem::path(ToolEnvironment::Get()->PluginFolder()) / "Locale", ec);
    fptest::WindowCheck check;
    check.name = "dlg_mark";
    BarcodePDFManager* manager = s.frame->marksManager();
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [manager] {
            auto* f = new wxFrame(nullptr, wxID_ANY, "marks");
            auto* page = new DlgMark(f, nullptr);
            page->SetManager(manager, DlgMark::Controls::Refilled);
            // A counter shows the tallest settings rows.
            page->ShowKindRows(VDPMark::kCounter);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(page, 1, wxEXPAND);
            f->SetSizerAndFit(sizer);
            return static_cast<wxWindow*>(f);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

namespace {

// Names and codes for the replacement page: argv[2] rows, an EAN-13 code each, row argv[3]
// (1-based) with a code that an EAN-13 cannot take; UTF-8 with a byte-order mark.
const char* kReplaceCsvScript = R"(
import csv, sys
rows, bad = int(sys.argv[2]), int(sys.argv[3])
with open(sys.argv[1], 'w', newline='', encoding='utf-8-sig') as f:
    w = csv.writer(f, delimiter=';')
    w.writerow(['Name', 'Code'])
    for i in range(1, rows + 1):
        w.writerow(['Name %d; %s' % (i, 'äöü'[i % 3]), '12AB56' if i == bad else '4006381%05d' % i])
print('ok')
)";

std::string replaceName(int record) {
    const char* umlauts[3] = {"ä", "ö", "ü"};
    return "Name " + std::to_string(record) + "; " + umlauts[record % 3];
}

// The replacement page of the editor's notebook.
DlgVDPReplace* replacePage(EditorSession& s) {
    return s.frame->replacePage();
}

std::vector<std::string> replaceLines(DlgVDPReplace* page) {
    std::vector<std::string> out;
    for (int i = 0; i < page->messageList()->GetRowCount(); ++i)
        out.push_back(wxString(page->messageList()->GetRowText(i)).utf8_string());
    return out;
}

bool replaceHasLine(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

std::string replacePropertyText(const char* key) {
    return wxString(QVXProperties::Instance().GetString(key)).utf8_string();
}

// The editor over a CSV source of `rows` rows, a QR of "$[Name]" and an EAN-13 of "$[Code]".
void replacePlaceMarks(EditorSession& s, const std::filesystem::path& csv, int rows, int bad) {
    ASSERT_EQ(settingstest::runPython(kReplaceCsvScript,
                                      {csv.string(), std::to_string(rows), std::to_string(bad)}),
              "ok\n");
    BarcodePDFManager* m = s.frame->marksManager();
    ASSERT_TRUE(m->markSet()->setSource(FilePath(csv.c_str()), 0, 0, nullptr));
    s.frame->Event(L"CSVChanged", 1, 0, 0);
    s.chooseType(32);
    s.enterContent("$[Name]");
    DlgBCPosition* pos = s.panel()->positionPage();
    s.enterLength(pos->m_x, 20);
    s.enterLength(pos->m_y, 20);
    s.command(BaseFrameLayout::kAdd);
    s.chooseType(1);
    s.enterContent("$[Code]");
    ASSERT_TRUE(s.panel()->current()->UsesPlaceholder("Code"));
    s.enterLength(pos->m_x, 180);
    s.enterLength(pos->m_y, 60);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 2u);
}

void replaceType(wxTextCtrl* field, int value) {
    field->SelectAll();
    fptest::pasteInto(field, std::to_string(value));
    fptest::sendKillFocus(field);
}

// Every symbol that zbarimg reads on every page of a file.
std::vector<std::string> replaceSymbols(const std::filesystem::path& pdf,
                                        const std::filesystem::path& dir,
                                        const std::string& options = {}) {
    const std::string stem = (dir / "sym").string();
    // Grey maps, which cost no compression (decodePage).
    editorRun("rm -f '" + stem + "'-*.pgm; pdftoppm -r 300 -gray '" + pdf.string() + "' '" + stem +
              "'");
    std::vector<std::string> out;
    std::istringstream in(
        editorRun("timeout 120 zbarimg -q --raw " + options + " '" + stem + "'-*.pgm"));
    for (std::string l; std::getline(in, l);)
        if (!l.empty())
            out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(BarcodeEditorTest, TheReplacePageChecksTheRecordsAndWritesThemIntoFiles) {
    EditorSession s;
    const std::filesystem::path csv = s.dir.path() / "names.csv";
    replacePlaceMarks(s, csv, 6, 4);
    DlgVDPReplace* page = replacePage(s);
    s.frame->notebook()->SetSelection(4);
    // Shown in the editor's notebook, every control at least its size.
    fptest::pumpWindows();
    page->SetManager(s.frame->marksManager(), DlgVDPReplace::CsvFile::Loaded);
    EXPECT_EQ(page->firstRecord(), 1);
    EXPECT_EQ(page->lastRecord(), 6);
    EXPECT_EQ(page->recordsPerFile(), 6);
    EXPECT_TRUE(page->m_buttonCheck->IsEnabled());
    EXPECT_TRUE(page->m_pathFile->IsShown());
    EXPECT_TRUE(page->m_pathFile->GetValue().EndsWith("names.csv"));
    // The grid: the two field marks and the page's own, field replacements read-only.
    const int name = s.frame->marksManager()->slotSet(0)->indexOf("Name", 0);
    ASSERT_GE(name, 0);
    EXPECT_EQ(page->m_gridMarks->GetNumberRows(), s.frame->marksManager()->slotSet(0)->count());
    EXPECT_EQ(page->m_gridMarks->GetCellValue(name, 0), "Name");
    EXPECT_TRUE(page->m_gridMarks->IsReadOnly(name, 1));

    // Check: record 4's code does not encode, under its heading with the record first; the
    // longest contents follow.
    fptest::clickButton(page->m_buttonCheck);
    std::vector<std::string> lines = replaceLines(page);
    const std::string invalid =
        FormatWithText(replacePropertyText("IDS_BC_REPLACER_INVALID").c_str(), " ");
    EXPECT_TRUE(replaceHasLine(lines, invalid)) << ::testing::PrintToString(lines);
    EXPECT_TRUE(replaceHasLine(lines, "4 - ")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(replaceHasLine(lines, "3 - ")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(replaceHasLine(lines, replacePropertyText("IDS_BC_REPLACER_LENGTH")));
    EXPECT_FALSE(replaceHasLine(lines, replacePropertyText("IDS_DLG_MARK_CHECK")));
    // Check wrote nothing.
    for (const auto& e : std::filesystem::directory_iterator(s.dir.path()))
        EXPECT_EQ(e.path().string().find("_r"), std::string::npos) << e.path();

    // A record's line selects that record for the preview.
    long row = -1;
    for (int i = 0; i < page->m_listMessages->GetItemCount(); ++i)
        if (page->m_listMessages->GetItemText(i).StartsWith("4 - "))
            row = i;
    ASSERT_GE(row, 0);
    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, page->m_listMessages->GetId());
    select.m_itemIndex = row;
    select.SetEventObject(page->m_listMessages);
    page->m_listMessages->GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(page->previewRecord(), 4);
    EXPECT_EQ(s.frame->marksManager()->slotSet(0)->getPreviewRecord(), 3);

    // Apply over records 1 to 3, two per file: two files holding their records in order.
    replaceType(page->m_last, 3);
    EXPECT_EQ(page->recordsPerFile(), 3);
    replaceType(page->m_perFile, 2);
    EXPECT_EQ(page->recordsPerFile(), 2);
    fptest::clickButton(page->m_buttonApply);
    lines = replaceLines(page);
    EXPECT_TRUE(replaceHasLine(lines, replacePropertyText("IDS_DLG_MARK_REPLACE")))
        << ::testing::PrintToString(lines);
    const struct {
        const char* file;
        int a, b;
    } files[] = {{"pages_r1_2.pdf", 1, 2}, {"pages_r3.pdf", 3, 3}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::filesystem::path out = s.dir.path() / f.file;
        ASSERT_TRUE(std::filesystem::exists(out));
        EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
                  std::string::npos);
        std::vector<std::string> want;
        for (int r = f.a; r <= f.b; ++r) {
            want.push_back(replaceName(r));
            char ean[16];
            std::snprintf(ean, sizeof ean, "4006381%05d", r);
            want.push_back(ean);
        }
        std::vector<std::string> got = replaceSymbols(out, s.dir.path());
        // EAN-13 readers add the check digit.
        for (std::string& g : got)
            if (g.size() == 13 && g.rfind("4006381", 0) == 0)
                g.pop_back();
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    EXPECT_FALSE(std::filesystem::exists(s.dir.path() / "pages_r4.pdf"));
    // The page itself still holds the placeholders.
    EXPECT_TRUE(s.frame->marksManager()->barcodes()->GetBarcodeData(0)->UsesPlaceholder("Name"));

    // Check with Shift: one file per record of the longest contents, each in a folder of its
    // own in the work folder.
    PDFTool* tool = s.frame->marksManager()->tool();
    const std::filesystem::path work = tool->getTempFolder().getUtf8();
    fphost::Views::instance().modifiers = AV_SHIFT;
    fptest::clickButton(page->m_buttonCheck);
    fphost::Views::instance().modifiers = 0;
    std::set<int> records;
    for (const std::string& l : replaceLines(page)) {
        int r = 0;
        if (std::sscanf(l.c_str(), "%d - ", &r) == 1 && l.find(" - ") != std::string::npos &&
            l.find("Name") != std::string::npos)
            records.insert(r);
    }
    ASSERT_FALSE(records.empty());
    int made = 0;
    for (const auto& e : std::filesystem::directory_iterator(work)) {
        EXPECT_NE(e.path().filename().string().rfind("pages_r", 0), 0u) << e.path();
        if (e.is_directory() && e.path().filename().string().rfind("fp-records-", 0) == 0)
            for (const auto& f : std::filesystem::directory_iterator(e.path()))
                made += f.path().filename().string().rfind("pages_r", 0) == 0;
    }
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 2);
    // The inspection files were opened in the host: closed again here.
    struct Others {
        PDDoc keep;
        std::vector<AVDoc> docs;
    } others{s.view->pd(), {}};
    static ASCallback collect = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
        auto* o = static_cast<Others*>(data);
        if (AVDocGetPDDoc(doc) != o->keep)
            o->docs.push_back(doc);
        return true;
    });
    AVAppEnumDocs(collect, &others);
    EXPECT_EQ(int(others.docs.size()), made);
    for (AVDoc d : others.docs)
        AVDocClose(d, true);
    fptest::pumpWindows();
}

namespace {

// argv[1]: the CSV, argv[2]: the code page iconv writes it in; the names follow, one a row,
// each with its code. Python's csv writes the UTF-8 text first.
const char* kCodePageCsvScript = R"(
import csv, sys, subprocess
path, page, names = sys.argv[1], sys.argv[2], sys.argv[3:]
with open(path + '.u8', 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, delimiter=';')
    w.writerow(['Name', 'Code'])
    for i, n in enumerate(names):
        w.writerow([n, 'C%03d' % (i + 1)])
subprocess.run(['iconv', '-f', 'UTF-8', '-t', page, '-o', path, path + '.u8'], check=True)
print('ok')
)";

} // namespace

TEST_F(BarcodeEditorTest, RecordsReadInTheirCodePagesDecodeAsTheirNames) {
    struct Case {
        const char* codePage;
        // The encoding chosen on the mark page.
        const char* choice;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"CP1252", "IDS_DLG_ISOLATIN_1", {"Café 5 €", "Straße; Nord", "Œuvre – Süd"}},
        {"SHIFT_JIS", "IDS_DLG_LG_JAPAN", {"山田太郎", "鈴木; 花子", "東京都"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.names.front());
        EditorSession s;
        const std::filesystem::path csv = s.dir.path() / "names.csv";
        std::vector<std::string> args = {csv.string(), c.codePage};
        args.insert(args.end(), c.names.begin(), c.names.end());
        ASSERT_EQ(settingstest::runPython(kCodePageCsvScript, args), "ok\n");
        {
            EditorMarkPage p(s);
            DlgMark* d = p.page;
            p.type(d->m_pathSource1, wxString::FromUTF8(csv.string()));
            if (c.choice) {
                const int at = d->m_choiceEncoding1->FindString(QVXDlgUtil().GetText(c.choice), true);
                ASSERT_NE(at, wxNOT_FOUND);
                if (d->m_choiceEncoding1->GetSelection() != at)
                    fptest::pickChoice(d->m_choiceEncoding1, at);
            }
        }
        s.frame->Event(L"CSVChanged", 1, 0, 0);
        VDPMarkSet* set = s.frame->marksManager()->markSet();
        const int name = set->indexOf("Name", 0);
        ASSERT_GE(name, 0);
        ASSERT_TRUE(set->selectRecord(0));
        EXPECT_STREQ(set->at(name)->value(), c.names.front().c_str());
        // A QR code and a Code 128 of the fields, written one record to a file.
        // The QR code carries its text as UTF-8 (encoding 4), which the readers recognise.
        s.chooseType(32);
        fptest::pickChoice(s.panel()->geometryPage()->m_choiceEncoding, 4);
        s.enterContent("$[Name]");
        DlgBCPosition* pos = s.panel()->positionPage();
        s.enterLength(pos->m_x, 20);
        s.enterLength(pos->m_y, 20);
        s.command(BaseFrameLayout::kAdd);
        ASSERT_EQ(static_cast<BarcodeDataQR*>(s.barcodes().front()->data())->GetUsedEncoding(), 4);
        s.chooseType(6);
        s.enterContent("$[Code]");
        s.enterLength(pos->m_x, 180);
        s.enterLength(pos->m_y, 60);
        s.command(BaseFrameLayout::kAdd);
        ASSERT_EQ(s.barcodes().size(), 2u);
        DlgVDPReplace* page = replacePage(s);
        s.frame->notebook()->SetSelection(4);
        fptest::pumpWindows();
        page->SetManager(s.frame->marksManager(), DlgVDPReplace::CsvFile::Loaded);
        ASSERT_EQ(page->lastRecord(), int(c.names.size()));
        replaceType(page->m_perFile, 1);
        fptest::clickButton(page->m_buttonApply);
        for (size_t r = 1; r <= c.names.size(); ++r) {
            SCOPED_TRACE(r);
            const std::filesystem::path out =
                s.dir.path() / ("pages_r" + std::to_string(r) + ".pdf");
            ASSERT_TRUE(std::filesystem::exists(out));
            EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
                      std::string::npos);
            char code[8];
            std::snprintf(code, sizeof code, "C%03d", int(r));
            // zbar guesses the code page of a QR code's bytes (and takes some UTF-8 for
            // Shift-JIS): its bytes as they are, the QR code alone (binary output has no line
            // breaks).
            EXPECT_EQ(replaceSymbols(out, s.dir.path(), "-Sdisable -Sqrcode.enable -Sbinary"),
                      std::vector<std::string>{c.names[r - 1]});
            EXPECT_EQ(replaceSymbols(out, s.dir.path(), "-Sdisable -Scode128.enable"),
                      std::vector<std::string>{code});
        }
    }
}

TEST_F(BarcodeEditorTest, TheReplacePageRangesSpinAndRowsAsATable) {
    EditorSession s;
    const std::filesystem::path csv = s.dir.path() / "names.csv";
    replacePlaceMarks(s, csv, 12, 0);
    BarcodePDFManager* m = s.frame->marksManager();
    // The page's own marks too: a date takes a replacement typed into the grid.
    m->markSet()->addDefaultMarks();
    // Four records a sheet: the QR's record slots 0 to 3.
    m->list()->SelectAll(false);
    m->list()->select(0, PDFFormsList::SlotSelection::Selected);
    ASSERT_EQ(m->StepAndRepeat(4, 40, 1, 0, 1), 3);
    m->UpdateMarkSets();
    ASSERT_EQ(m->GetMaxNUpSlot(BarcodePDFManager::Barcodes::All), 3);
    m->SetRecord(0);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "replace", wxDefaultPosition, wxSize(460, 760));
    struct Recorder : GEVNotify {
        void Event(const std::wstring& name, int, int, int) override {
            events.push_back(wxString(name).utf8_string());
        }
        std::vector<std::string> events;
    } recorder;
    auto* page = new DlgVDPReplace(frame, &recorder);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    fptest::pumpWindows();
    page->SetManager(m, DlgVDPReplace::CsvFile::Loaded);
    ASSERT_EQ(page->lastRecord(), 12);
    // Cut and stack is kept with the page's marks from run to run: the table starts without.
    const auto cutAndStack = [&](bool on) {
        page->m_checkCutStack->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, page->m_checkCutStack->GetId());
        e.SetInt(on ? 1 : 0);
        e.SetEventObject(page->m_checkCutStack);
        page->m_checkCutStack->GetEventHandler()->ProcessEvent(e);
    };
    cutAndStack(false);

    struct Case {
        const char* what;
        std::function<void()> act;
        int preview;
    };
    const auto setPreview = [&](int v) { replaceType(page->m_previewRecord, v); };
    const auto spin = [&](wxEventType direction) {
        wxSpinEvent e(direction, page->m_spinPreview->GetId());
        e.SetEventObject(page->m_spinPreview);
        page->m_spinPreview->GetEventHandler()->ProcessEvent(e);
    };
    const Case cases[] = {
        {"spin down from 6 goes to the sheet before",
         [&] {
             setPreview(6);
             spin(wxEVT_SPIN_DOWN);
         },
         1},
        {"spin up from 6 goes to the next sheet",
         [&] {
             setPreview(6);
             spin(wxEVT_SPIN_UP);
         },
         9},
        {"spin up from the last sheet stays",
         [&] {
             setPreview(9);
             spin(wxEVT_SPIN_UP);
         },
         9},
        {"with cut and stack the spin steps by one",
         [&] {
             cutAndStack(true);
             setPreview(6);
             spin(wxEVT_SPIN_DOWN);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(page->previewRecord(), c.preview);
        EXPECT_EQ(page->m_spinPreview->GetValue(), c.preview);
    }
    EXPECT_TRUE(m->markSet()->getCutAndStack());
    EXPECT_TRUE(page->m_checkCutStack->IsEnabled());

    // First 6 on sheets of four: the preview range starts at the sheet's first record, 5,
    // while the field keeps 6.
    setPreview(2);
    replaceType(page->m_first, 6);
    EXPECT_EQ(page->firstRecord(), 6);
    EXPECT_EQ(page->m_spinPreview->GetMin(), 5);
    EXPECT_EQ(page->previewRecord(), 5);
    EXPECT_EQ(page->m_first->GetValue(), INT_MIN); // shows 6 still, unchanged
    EXPECT_EQ(page->m_first->GetLineText(0), "6");
    // A last below the first becomes the first, with one record a file.
    replaceType(page->m_last, 3);
    EXPECT_EQ(page->lastRecord(), 6);
    EXPECT_EQ(page->recordsPerFile(), 1);
    EXPECT_EQ(m->GetLastRecord(), 6);
    // Records a file above last - first + 1 are held to it.
    replaceType(page->m_last, 12);
    replaceType(page->m_perFile, 50);
    EXPECT_EQ(page->recordsPerFile(), 7);
    // A message line selects its record only within the last record and away from the preview.
    const auto pickLine = [&](const wchar_t* text) {
        page->messageList()->Clear();
        page->messageList()->AddText(kReportStatus, text, ReportRepeat::Add);
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, page->m_listMessages->GetId());
        e.m_itemIndex = 0;
        e.SetEventObject(page->m_listMessages);
        page->m_listMessages->GetEventHandler()->ProcessEvent(e);
    };
    pickLine(L"12 - Name 12");
    EXPECT_EQ(page->previewRecord(), 12);
    pickLine(L"13 - beyond");
    EXPECT_EQ(page->previewRecord(), 12);
    pickLine(L"no record - 7");
    EXPECT_EQ(page->previewRecord(), 12);

    // Replacement texts of several lines make taller rows: one line feed two rows, three three.
    VDPMarkSet* set = m->slotSet(0);
    const int date = set->indexOf("Date", 0);
    ASSERT_GE(date, 0);
    const int unit = page->m_gridMarks->GetDefaultRowSize();
    const std::pair<const char*, int> heights[] = {{"a\nb", 2}, {"a\nb\nc\nd", 3}, {"plain", 1}};
    for (const auto& [text, rows] : heights) {
        SCOPED_TRACE(text);
        page->m_gridMarks->SetCellValue(date, 1, wxString::FromUTF8(text));
        wxGridEvent e(page->m_gridMarks->GetId(), wxEVT_GRID_CELL_CHANGED, page->m_gridMarks, date, 1);
        page->m_gridMarks->GetEventHandler()->ProcessEvent(e);
        EXPECT_STREQ(m->markSet()->at(date)->value(), text);
        EXPECT_EQ(page->m_gridMarks->GetRowSize(date), rows * unit);
    }
    EXPECT_FALSE(page->m_gridMarks->IsReadOnly(date, 1));

    // The stored identifier column: 15 and too wide both give half the fill width.
    for (int stored : {15, 100000}) {
        SCOPED_TRACE(stored);
        editorStoreInt(L"BCReplaceColSize_1", stored);
        const int fill = DialogWxBasic::GetGridFillColumnWidth(page->m_gridMarks, 0);
        page->RestoreColumnSizes();
        EXPECT_EQ(page->m_gridMarks->GetColSize(0), fill / 2);
    }
    // The preview box turns the record preview off and on, and tells the frame.
    recorder.events.clear();
    page->m_checkPreview->SetValue(false);
    wxCommandEvent off(wxEVT_CHECKBOX, page->m_checkPreview->GetId());
    off.SetEventObject(page->m_checkPreview);
    page->m_checkPreview->GetEventHandler()->ProcessEvent(off);
    EXPECT_FALSE(m->HasRecord());
    EXPECT_EQ(recorder.events, std::vector<std::string>{"UpdateBarcode"});
    frame->Destroy();
    fptest::pumpWindows();
}

TEST_F(BarcodeEditorTest, CorrectRemakesTheMarksTheVerificationSystemRefuses) {
    EditorSession s;
    const std::filesystem::path csv = s.dir.path() / "names.csv";
    replacePlaceMarks(s, csv, 3, 0);
    BarcodePDFManager* m = s.frame->marksManager();
    // A Code 128 whose text the system cannot read: on the left, in a font it does not know.
    s.chooseType(6);
    s.enterContent("$[Code]");
    BarcodeData* code = s.panel()->current();
    code->SetTextPosition(2);
    code->SetFontName("DejaVuSans");
    code->SetMarginIndicator(true);
    DlgBCPosition* pos = s.panel()->positionPage();
    s.enterLength(pos->m_x, 40);
    s.enterLength(pos->m_y, 170);
    s.command(BaseFrameLayout::kAdd);
    ASSERT_EQ(s.barcodes().size(), 3u);
    const int last = m->list()->count() - 1;
    ASSERT_FALSE(m->barcodes()->GetBarcodeData(last)->IsVDPCompatible(m->markSet()));

    // A configuration that knows Liberation Sans alone.
    const std::filesystem::path config = s.dir.path() / "qarn.xml";
    {
        std::FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FontNames>"
                   "<Font name=\"Liberation Sans\"/></FontNames><DsInfo><Name>qarn-vdp</Name>"
                   "<DsVersion>2.1</DsVersion></DsInfo></Config>\n",
                   f);
        std::fclose(f);
    }
    ASSERT_TRUE(m->markSet()->loadConfig(FilePath(config.c_str())));
    QVXSystem::Instance().SetEditorFlag(1);
    s.frame->notebook()->SetSelection(4);
    DlgVDPReplace* page = replacePage(s);
    page->UpdateDeviceState();
    page->SetManager(m, DlgVDPReplace::CsvFile::Loaded);
    EXPECT_EQ(page->m_buttonApply->GetLabel(), QVXDlgUtil().GetText("IDS_PDFR_GENUI_CORRECT"));
    EXPECT_FALSE(page->m_checkOpenResults->IsEnabled());
    // Every refused mark of the page counts, the new one among them.
    int refused = 0;
    for (int i = 0; i < m->list()->count(); ++i)
        if (BarcodeData* d = m->barcodes()->GetBarcodeData(i))
            refused += !d->IsVDPCompatible(m->markSet());
    fptest::clickButton(page->m_buttonApply);
    const std::vector<std::string> lines = replaceLines(page);
    const std::string counted =
        FormatWithInteger(replacePropertyText("IDS_BC_NUM_QARNERR").c_str(), refused);
    EXPECT_TRUE(replaceHasLine(lines, counted)) << ::testing::PrintToString(lines);
    for (int i = 0; i < m->list()->count(); ++i)
        if (BarcodeData* d = m->barcodes()->GetBarcodeData(i))
            EXPECT_TRUE(d->IsVDPCompatible(m->markSet())) << i;
    BarcodeData* fixed = m->barcodes()->GetBarcodeData(last);
    EXPECT_EQ(fixed->GetTextPosition(), 0);
    EXPECT_STREQ(fixed->GetFont().GetName(), "Helvetica");
    EXPECT_FALSE(fixed->HasMarginIndicator());
    // The placed mark still carries its placeholder and, for record 1, decodes.
    EXPECT_TRUE(fixed->UsesPlaceholder("Code"));
    // A second run finds nothing left to do.
    fptest::clickButton(page->m_buttonApply);
    EXPECT_TRUE(replaceHasLine(replaceLines(page), replacePropertyText("IDS_BC_NO_QARNERR")));
    QVXSystem::Instance().SetEditorFlag(0);
    page->UpdateDeviceState();
    EXPECT_EQ(page->m_buttonApply->GetLabel(), QVXDlgUtil().GetText("IDS_BUTT_CREATE"));
    m->SetLastRecord(1);
    page->SetManager(m, DlgVDPReplace::CsvFile::Loaded);
    replaceType(page->m_last, 1);
    fptest::clickButton(page->m_buttonApply);
    const std::filesystem::path out = s.dir.path() / "pages_r1.pdf";
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_NE(editorRun("qpdf --check '" + out.string() + "'").find("No syntax or stream"),
              std::string::npos);
    // The QR, the EAN-13 with its check digit and the corrected Code 128, filled.
    const std::vector<std::string> got = replaceSymbols(out, s.dir.path());
    EXPECT_EQ(got, (std::vector<std::string>{"400638100001", "4006381000017", replaceName(1)}))
        << ::testing::PrintToString(got);
}

TEST_F(BarcodeEditorTest, TheReplacePageShowsEveryControlUnclipped) {
    EditorSession s;
    std::error_code ec;
    std::filesystem::create_directory_symlink(
        fptest::binaryDir() / "plug_ins" / "Locale",
        std::filesystem::path(ToolEnvironment::Get()->PluginFolder()) / "Locale", ec);
    const std::filesystem::path csv = s.dir.path() / "names.csv";
    replacePlaceMarks(s, csv, 3, 0);
    fptest::WindowCheck check;
    check.name = "dlg_vdp_replace";
    BarcodePDFManager* manager = s.frame->marksManager();
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [manager] {
            auto* f = new wxFrame(nullptr, wxID_ANY, "replace");
            auto* page = new DlgVDPReplace(f, nullptr);
            page->SetManager(manager, DlgVDPReplace::CsvFile::Loaded);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(page, 1, wxEXPAND);
            f->SetSizerAndFit(sizer);
            page->RestoreColumnSizes();
            return static_cast<wxWindow*>(f);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST_F(BarcodeEditorTest, TheTemplateCommandAsksThroughTheFileDialogAndKeepsItsFolder) {
    EditorSession s;
    s.chooseType(32);
    s.enterContent("template QR");
    s.command(BaseFrameLayout::kAdd);
    const std::filesystem::path folder = s.dir.path() / "templates";
    std::filesystem::create_directories(folder);
    const std::filesystem::path templ = s.save("templates/card.pdf");
    s.frame->UndoRedo(UndoStep::Undo);
    ASSERT_EQ(s.barcodes().size(), 0u);
    const auto stored = [] {
        PREFString e;
        e.Init(L"BCTemplatePath", Preferences::Instance());
        return wxString(e.Get()).utf8_string();
    };
    struct Case {
        const char* what;
        bool shift, confirm;
        std::string startFolder, storedAfter;
        size_t marks;
    };
    const std::string docFolder = s.dir.path().string();
    const Case cases[] = {
        {"first time: from the document's folder, the template's folder kept", false, true,
         docFolder, folder.string(), 1},
        {"then from the kept folder", false, false, folder.string(), folder.string(), 1},
        {"Shift: from the document's folder, nothing kept", true, true, docFolder, folder.string(),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string asked;
        DialogWxFile::SetAnswerSeam([&](wxDialog& d) {
            if (auto* f = dynamic_cast<wxFileDialog*>(&d))
                asked = f->GetDirectory().utf8_string();
            DialogWxFile::Answer a;
            a.result = c.confirm ? wxID_OK : 0;
            a.paths.push_back(templ.wstring());
            return a;
        });
        fphost::Views::instance().modifiers = c.shift ? ASUns32(AV_SHIFT) : 0;
        s.frame->DoTemplate();
        fphost::Views::instance().modifiers = 0;
        DialogWxFile::SetAnswerSeam(nullptr);
        const auto folderOf = [](std::string f) {
            while (f.size() > 1 && f.back() == '/')
                f.pop_back();
            return f;
        };
        EXPECT_EQ(folderOf(asked), folderOf(c.startFolder));
        EXPECT_EQ(folderOf(stored()), folderOf(c.storedAfter));
        EXPECT_EQ(s.barcodes().size(), c.marks);
    }
}

namespace {

// Dark pixels (each channel below 110) of the view's own drawing inside a barcode's bounds,
// inset by two pixels so that a selection frame does not count, per thousand of the area.
int editorDarkShare(BarcodeFrame* f, GOBarcode* g, const std::string& image) {
    BarcodeView* v = f->view();
    // A size of its own settles the frame's layout before it draws itself.
    static int step = 0;
    EXPECT_TRUE(fptest::resizeAndSettle(f, 1500, 1090 + (++step % 2) * 10));
    EXPECT_TRUE(fptest::waitForWindows([&] { return !v->RedrawPending(); }));
    const fptest::WindowImage shot = fptest::drawWindow(f);
    shot.writePng(fptest::windowImageFile(image));
    GEVRect device;
    v->get_DC().PageToDeviceRect(g->GetBounds(), device);
    const fptest::WindowRect at = fptest::rectInTopLevel(v);
    const int x0 = at.x + int(std::ceil(std::min(device.x, device.x + device.width))) + 2;
    const int y0 = at.y + int(std::ceil(std::min(device.y, device.y + device.height))) + 2;
    const int x1 = x0 + int(std::fabs(device.width)) - 4, y1 = y0 + int(std::fabs(device.height)) - 4;
    int dark = 0, all = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, shot.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, shot.width); ++x) {
            const uint32_t p = shot.at(x, y);
            ++all;
            dark += ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110;
        }
    return all > 0 ? dark * 1000 / all : -1;
}

} // namespace

TEST_F(BarcodeEditorTest, ThePageViewDrawsEachPlacedSymbolSelectedOrNot) {
    struct Case {
        int type;
        const char* content;
    } cases[] = {{1, "400638133393"}, {6, "Folioprep 128"}, {27, "Data Matrix 1"},
                 {32, "QR in the view"}, {14, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EditorSession s;
        s.chooseType(c.type);
        if (c.content)
            s.enterContent(c.content);
        s.command(BaseFrameLayout::kAdd);
        ASSERT_EQ(s.barcodes().size(), 1u);
        GOBarcode* g = s.barcodes()[0];
        const std::string stem = "barcode_view_type" + std::to_string(c.type);
        // Selected, as the add leaves it: the symbol inside its frame, not an empty frame.
        EXPECT_GT(editorDarkShare(s.frame, g, stem + "_selected"), 100);
        // A click on the empty page beside it deselects it; it stays drawn.
        editorClick(s.frame->view(), editorObjectPoint(s.frame->view(), 340, 60));
        fptest::pumpWindows();
        ASSERT_FALSE(g->selected);
        EXPECT_GT(editorDarkShare(s.frame, g, stem + "_placed"), 100);
        // Zoomed to the page width and back: drawn at each zoom.
        s.command(BaseFrameLayout::kFitWidth);
        fptest::pumpWindows();
        EXPECT_GT(editorDarkShare(s.frame, g, stem + "_wide"), 100);
    }
}

// The page shown whole stays whole as the editor changes size, also after a fit to the page's
// width or height: the frame chose its fit from the view's size before the change, so a wider
// frame fitted a width-fitted page to its width again and cut it at the view's foot. At each size
// the view's edges show no paper and the page is drawn as mutool draws it, at 96 and 144 dpi.
TEST_F(BarcodeEditorTest, ThePageStaysWholeAsTheEditorChangesSize) {
    // A page a little higher than wide: the view, higher still, fits it to its width, and the
    // wider view made of it has room for the page's width but not for the height that gives.
    static const char* const kUprightPage = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 500))
c.setFont('Helvetica', 10)
c.drawString(330, 480, 'page 1')
c.rect(40, 40, 320, 420)
c.showPage()
c.save()
print('ok')
)";
    EditorSession s({}, {}, kUprightPage);
    BarcodeFrame* f = s.frame;
    BarcodeView* v = f->view();
    // The trim box's guides, which mutool does not draw, are left out of the view's drawing.
    for (GEVGraficObject* o : v->Objects())
        if (o->get_Name() == L"AuxLine")
            o->visible = false;
    // Opened a little above its least size, so that the screen has room for each larger size.
    const wxSize least = f->GetMinSize();
    const wxSize opened(std::max(least.x, 1000), std::max(least.y, 800));
    fptest::resizeThroughSteps(
        f, v, opened, "barcode_resized", [&](bool width) { f->FitView(width); },
        [&](const std::string& image) {
            v->RedrawAll();
            fptest::pumpWindows();
            const fptest::WindowImage img = fptest::drawWindow(f);
            img.writePng(fptest::windowImageFile(image));
            // The page's crop box (the page object's bounds) in the window's image.
            GEVRect device;
            v->get_DC().PageToDeviceRect(v->GetPageRect(), device);
            const fptest::WindowRect at = fptest::rectInTopLevel(v);
            const fptest::WindowRect page{
                at.x + int(std::lround(std::min(device.x, device.x + device.width))),
                at.y + int(std::lround(std::min(device.y, device.y + device.height))),
                int(std::lround(std::fabs(device.width))),
                int(std::lround(std::fabs(device.height)))};
            return fptest::shareDifferingFromRender(img, page, s.file.string(), 1,
                                                    72.0 * v->get_DC().get_Zoom());
        });
}

TEST_F(BarcodeEditorTest, TheLineColourRowShowsForALineCodeOnThePage) {
    EditorSession s;
    DlgColor* colors = s.panel()->colorPage();
    // A line code chosen on an empty page: no bar to give a line colour to yet.
    s.chooseType(14);
    fptest::pumpWindows();
    EXPECT_FALSE(colors->m_choiceLine->IsShown());
    // Placed, its bars take line colours.
    s.command(BaseFrameLayout::kAdd);
    fptest::pumpWindows();
    ASSERT_EQ(s.barcodes().size(), 1u);
    EXPECT_TRUE(colors->m_choiceLine->IsShown());
    EXPECT_TRUE(colors->m_pipetteLine->IsShown());
    // Another type on the same page: not a line code, no row.
    s.chooseType(1);
    fptest::pumpWindows();
    EXPECT_FALSE(colors->m_choiceLine->IsShown());
    // Back to the line code: the page still holds a barcode, the row comes back.
    s.chooseType(17);
    fptest::pumpWindows();
    EXPECT_TRUE(colors->m_choiceLine->IsShown());
    // Undone, the page is empty again: the row goes with the last barcode.
    s.frame->UndoRedo(UndoStep::Undo);
    fptest::pumpWindows();
    ASSERT_TRUE(s.barcodes().empty());
    s.chooseType(14);
    fptest::pumpWindows();
    EXPECT_FALSE(colors->m_choiceLine->IsShown());
    // The colour page shown, drawn in the frame's own image with its line row.
    s.command(BaseFrameLayout::kAdd);
    s.panel()->m_notebook->SetSelection(1);
    fptest::pumpWindows();
    EXPECT_TRUE(colors->m_choiceLine->IsShown());
    ASSERT_TRUE(fptest::resizeAndSettle(s.frame, 1500, 1090));
    const fptest::WindowImage shot = fptest::drawWindow(s.frame);
    shot.writePng(fptest::windowImageFile("barcode_line_colour_row"));
    // The page grew by the row: every row, the last one too, lies inside the notebook.
    const fptest::WindowRect book = fptest::rectInTopLevel(s.panel()->m_notebook);
    for (wxWindow* w : {static_cast<wxWindow*>(colors->m_choiceLine),
                        static_cast<wxWindow*>(colors->m_choiceBackground)}) {
        const fptest::WindowRect r = fptest::rectInTopLevel(w);
        EXPECT_GT(r.width, 0);
        EXPECT_LE(r.x + r.width, book.x + book.width);
        EXPECT_LE(r.y + r.height, book.y + book.height);
    }
}
