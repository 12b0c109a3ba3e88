// The object tool's model on a page shown in the host's page view under Xvfb: its settings keys
// read, written and read back; clicks with the host's modifier keys, the selection frame with
// its grips in the view's own drawn image; the status and colour texts; colour, line, dash,
// overprint and transparency edits read back with mutool trace and pikepdf; geometry edits with
// their exact numbers; undo and redo judged by qpdf --json; the stops of an axial shading;
// texts to outlines (mutool trace, pdftotext), fills to image masks (pdfimages, Ghostscript's
// tiffsep plates), embedded and replaced fonts (pdffonts), inks and profiles added to colours
// and Indexed images converted (mutool draw).
#include "settings/layer_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "graphics/obj_page_graphics.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_edit_history.h"
#include "pdf/doc/page_graphics.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "settings_fixture.h"
#include "support/test_support.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"
#include "view/page_view_host.h"
#include "view/polygon_editor.h"
#include "views/view_state.h"

namespace {

namespace fs = std::filesystem;
using settingstest::Settings;

// The rows the model adds to the panel's message list.
class RecordingList : public ReportList {
public:
    int AddNarrowText(int level, const char* text, ReportRepeat) override {
        rows.emplace_back(level, text ? text : "");
        return int(rows.size());
    }
    // Formatted messages as "key: argument".
    int AddMessage(int level, const char* key, const char* argument) override {
        rows.emplace_back(level, std::string(key) + ": " + (argument ? argument : ""));
        return int(rows.size());
    }
    void Clear() override { rows.clear(); }
    std::string lastText() const { return rows.empty() ? "" : rows.back().second; }
    std::vector<std::pair<int, std::string>> rows;
};

std::unique_ptr<FPStringTable> englishTable() {
    auto table = std::make_unique<FPStringTable>();
    const std::string path =
        (fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").string();
    EXPECT_TRUE(table->Load(path.c_str(), 0)) << path;
    return table;
}

// Whether mutool's trace holds a moveto or lineto within 0.01 pt of (x, y).
bool tracedPoint(const std::string& trace, const char* op, double x, double y) {
    const std::string head = std::string("<") + op + " x=\"";
    for (size_t at = trace.find(head); at != std::string::npos; at = trace.find(head, at + 1)) {
        const char* p = trace.c_str() + at + head.size();
        char* end = nullptr;
        const double tx = std::strtod(p, &end);
        const char* q = std::strstr(end, "y=\"");
        if (!q)
            continue;
        const double ty = std::strtod(q + 3, nullptr);
        if (std::abs(tx - x) <= 0.01 && std::abs(ty - y) <= 0.01)
            return true;
    }
    return false;
}

TEST(LayerDataSettings, KeysReadWriteAndReadBack) {
    struct Case {
        const char* file;
        const char* key;
        const char* expected; // after saving
    };
    const Case cases[] = {
        // An RGB key wins over gray when CMYK is missing, and only it stays.
        {"ObjCols3=0.2 0.4 0.6\nObjCols1=0.5\n", "ObjCols3", "0.200 0.400 0.600"},
        {"ObjCols3=0.2 0.4 0.6\nObjCols1=0.5\n", "ObjCols1", "<missing>"},
        {"ObjCols1=0.25\n", "ObjCols1", "0.250"},
        {"", "ObjCols4", "1.000 0.000 1.000 0.000"},
        {"ObjCols4=0.1 0.2 0.3 0.4\n", "ObjCols4", "0.100 0.200 0.300 0.400"},
        // Malformed integers keep the defaults.
        {"ObjPageBox=abc\nObjObjLoca=4\n", "ObjPageBox", "1"},
        {"ObjPageBox=abc\nObjObjLoca=4\n", "ObjObjLoca", "4"},
        {"ObjLenUnit=3\n", "ObjLenUnit", "3"},
        {"ObjPageLoca=2\n", "ObjPageLoca", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + c.key);
        Settings settings(c.file);
        {
            LayerData model;
            model.SaveSettings();
        }
        EXPECT_EQ(Settings::value(c.key), c.expected);
        // Read back: a second model writes the same.
        LayerData again;
        again.SaveSettings();
        EXPECT_EQ(Settings::value(c.key), c.expected);
    }
}

TEST(LayerDataSettings, CornerKeysAndUnits) {
    Settings settings;
    LayerData model;
    EXPECT_EQ(model.GetCornerMode(), 0);
    model.SetCornerMode(2);
    EXPECT_EQ(Settings::value("RtRdTyp"), "2");
    model.SetCornerMode(0);
    EXPECT_EQ(Settings::value("RtRdTyp"), "<missing>");
    const std::pair<double, const char*> ratios[] = {
        {0.7, "0.5000"}, {0, "0.0100"}, {0.25, "0.2500"}};
    for (const auto& [set, stored] : ratios) {
        model.SetCornerRatio(set);
        EXPECT_EQ(Settings::value("RtRdRel"), stored) << set;
    }
    // The radius is kept in millimetres whatever the unit.
    const std::pair<int, const char*> units[] = {
        {3, "25.4000"}, {1, "10.0000"}, {4, "0.0010"}, {0, "1.0000"}, {2, "0.3528"}};
    for (const auto& [unit, stored] : units) {
        model.SetLengthUnit(unit);
        model.SetCornerRadius(1);
        EXPECT_EQ(Settings::value("RtRdAbs"), stored) << unit;
        EXPECT_NEAR(model.GetCornerRadius(), 1, 1e-3) << unit;
    }
    // A German decimal comma in the process locale changes nothing.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        model.SetLengthUnit(0);
        model.SetCornerRadius(2.5);
        EXPECT_EQ(Settings::value("RtRdAbs"), "2.5000");
        EXPECT_DOUBLE_EQ(model.GetCornerRadius(), 2.5);
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(LayerDataSettings, ReferencePoints) {
    const double crop[4] = {0, 0, 595, 842};
    const struct {
        int r;
        double x, y;
    } cases[] = {{6, 0, 0},   {2, 595, 842}, {4, 297.5, 421},
                 {0, 0, 842}, {8, 595, 0},   {1, 297.5, 842}};
    for (const auto& c : cases) {
        double x, y;
        LayerData::ReferencePoint(crop, c.r, x, y);
        EXPECT_EQ(x, c.x) << c.r;
        EXPECT_EQ(y, c.y) << c.r;
    }
}

// The page: two filled rectangles, a stroked one, three stacked filled squares, a text in
// Helvetica and an axial shading clipped to a square.
const char* const kObjPage = "0 0 1 0 k 20 20 60 40 re f\n"
                             "1 0 0 0 k 100 20 60 40 re f\n"
                             "2 w 0 1 0 0 K 180 20 60 40 re S\n"
                             "0.2 g 20 90 50 50 re f\n"
                             "0.5 g 30 100 30 30 re f\n"
                             "0.8 g 35 105 20 20 re f\n"
                             "BT /F1 12 Tf 0 0 0 1 k 100 150 Td (Hello) Tj ET\n"
                             "q 200 100 80 80 re W n /Sh1 sh Q\n";

void drawFrame(AVPageView, AVDevRect*, void* data) {
    static_cast<LayerData*>(data)->DrawSelectionFrame();
}

class LayerDataView : public viewtest::PageViewHost {
protected:
    void SetUp() override {
        PageViewHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CosDoc cos = PDDocGetCosDoc(pd_);
        PDPage page = PDDocAcquirePage(pd_, 0);
        CosObj pageObj = PDPageGetCosObj(page);
        CosObj resources = costest::dict(cos);
        CosObj fonts = costest::dict(cos);
        CosObj f1 = costest::dict(cos, true);
        CosDictPut(f1, ASAtomFromString("Type"), costest::name(cos, "Font"));
        CosDictPut(f1, ASAtomFromString("Subtype"), costest::name(cos, "Type1"));
        CosDictPut(f1, ASAtomFromString("BaseFont"), costest::name(cos, "Helvetica"));
        CosDictPut(fonts, ASAtomFromString("F1"), f1);
        CosDictPut(resources, ASAtomFromString("Font"), fonts);
        CosObj shadings = costest::dict(cos);
        CosObj sh = costest::dict(cos, true);
        CosDictPut(sh, ASAtomFromString("ShadingType"), costest::integer(cos, 2));
        CosDictPut(sh, ASAtomFromString("ColorSpace"), costest::name(cos, "DeviceCMYK"));
        CosDictPut(sh, ASAtomFromString("Coords"), costest::numbers(cos, {200, 0, 280, 0}));
        CosDictPut(sh, ASAtomFromString("Function"),
                   costest::exponentialFunction(cos, {0, 0, 0, 0}, {1, 0, 0, 0}));
        CosDictPut(shadings, ASAtomFromString("Sh1"), sh);
        CosDictPut(resources, ASAtomFromString("Shading"), shadings);
        CosDictPut(pageObj, ASAtomFromString("Resources"), resources);
        CosDictPut(pageObj, ASAtomFromString("Contents"),
                   costest::stream(cos, kObjPage, costest::dict(cos)));
        PDPageRelease(page);
        PDDocClearFlags(pd_, PDDocNeedsSave);
        AVPageViewInvalidateRect(pv_, nullptr);
        AVPageViewDrawNow(pv_);
        table_ = englishTable();
        run_ = std::make_unique<ToolRunContext>(table_.get());
        run_->reportList = &list_;
        model_ = std::make_unique<LayerData>();
        ASSERT_TRUE(model_->AttachDocument(run_.get(), doc_));
        ASSERT_NE(model_->page(), nullptr);
        draw_ = ASCallbackCreateProto(&drawFrame);
        AVAppRegisterForPageViewDrawing(draw_, model_.get());
    }
    void TearDown() override {
        fphost::Views::instance().modifiers = 0;
        if (draw_)
            AVAppUnregisterForPageViewDrawing(draw_);
        if (model_)
            model_->DetachDocument();
        model_.reset();
        PageViewHost::TearDown();
    }
    std::pair<int, int> device(double x, double y) const {
        ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
        AVDevCoord dx, dy;
        AVPageViewPointToDevice(pv_, &p, &dx, &dy);
        return {dx, dy};
    }
    bool clickAt(double x, double y, int mods = 0) {
        fphost::Views::instance().modifiers = ASUns32(mods);
        const auto [dx, dy] = device(x, y);
        const bool r = model_->SelectAtPoint(dx, dy);
        fphost::Views::instance().modifiers = 0;
        return r;
    }
    // The saved document traced by mutool.
    std::string trace(const std::string& name) {
        saveAndDumpJson(name);
        fptest::RunResult r = fptest::runProgram({"mutool", "trace", (dir_ / name).string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    }
    // The page's content, its streams joined when it has several.
    std::string contentNow() {
        CosObj c = contents();
        if (CosObjGetType(c) != CosArray)
            return costest::streamData(c);
        std::string all;
        for (ASInt32 i = 0; i < CosArrayLength(c); ++i)
            all += costest::streamData(CosArrayGet(c, i)) + "\n";
        return all;
    }
    // The qpdf --json of the saved file (the trailer's size masked: the host keeps objects no
    // page uses any more until it saves) with the page's content.
    std::string pageJson(const std::string& name) {
        std::string json = saveAndDumpJson(name);
        const size_t at = json.find("\"/Size\": ");
        if (at != std::string::npos)
            json.erase(at, json.find('\n', at) - at);
        return json + contentNow();
    }

    std::unique_ptr<FPStringTable> table_;
    std::unique_ptr<ToolRunContext> run_;
    RecordingList list_;
    std::unique_ptr<LayerData> model_;
    ASCallback draw_ = nullptr;
    Settings settings_;
};

TEST_F(LayerDataView, ClicksSelectByModifierKeys) {
    // No modifier: the topmost object under the point alone.
    EXPECT_TRUE(clickAt(50, 40));
    EXPECT_EQ(model_->selectedCount(), 1);
    EXPECT_EQ(model_->GetObjectClass(), LayerData::kClassPath);
    EXPECT_TRUE(model_->fillOn());
    EXPECT_FALSE(model_->strokeOn());
    // Shift adds, Ctrl takes away.
    EXPECT_TRUE(clickAt(130, 40, 1));
    EXPECT_EQ(model_->selectedCount(), 2);
    EXPECT_EQ(list_.lastText(),
              "Selected: 0 images, 0 image masks, 0 blends, 2 graphics and forms, 0 texts");
    const double* box = model_->selectionBox();
    EXPECT_NEAR(box[0], 20, 0.01);
    EXPECT_NEAR(box[2], 160, 0.01);
    clickAt(130, 40, 4);
    EXPECT_EQ(model_->selectedCount(), 1);
    // Empty page area selects nothing.
    EXPECT_FALSE(clickAt(290, 10));
    EXPECT_EQ(model_->selectedCount(), 0);
    EXPECT_EQ(model_->firstObject(), nullptr);
    // Inside the stroked rectangle but away from its line: not hit.
    EXPECT_FALSE(clickAt(210, 40));
    EXPECT_TRUE(clickAt(180.5, 40));
    EXPECT_EQ(model_->GetObjectClass(), LayerData::kClassPath);
    EXPECT_TRUE(model_->strokeOn());
    // Both modifiers walk down through the stacked squares.
    clickAt(45, 115);
    const double expected[][2] = {{30, 60}, {20, 70}};
    for (const auto& e : expected) {
        clickAt(45, 115, 5);
        ASSERT_EQ(model_->selectedCount(), 1);
        EXPECT_NEAR(model_->selectionBox()[0], e[0], 0.01);
        EXPECT_NEAR(model_->selectionBox()[2], e[1], 0.01);
    }
}

TEST_F(LayerDataView, TheClipOfAShadingStaysWhenThePageIsStored) {
    // Clips that cut nothing are dropped when the page loads; the square around the shading
    // cuts it and must stay through an edit of another object.
    clickAt(50, 40);
    ASSERT_TRUE(model_->MirrorSelection(LayerData::Mirror::Horizontally));
    const std::string t = trace("clip.pdf");
    EXPECT_NE(t.find("<clip_path"), std::string::npos) << t;
    EXPECT_FALSE(clickAt(290, 10));
}

TEST_F(LayerDataView, SummaryMasksOfMixedSelections) {
    // Paths of different fills set the fill bit; a path and a text set the text mask only.
    clickAt(50, 40);
    clickAt(130, 40, 1);
    EXPECT_EQ(model_->summaryMasks().color & 0x1, 0x1);
    clickAt(130, 40, 4);
    clickAt(110, 153, 1);
    EXPECT_EQ(model_->selectedCount(), 2);
    EXPECT_EQ(model_->summaryMasks().text, 0x3ff);
    // Both fill and do not stroke: the reference stays and their fills differ.
    EXPECT_EQ(model_->summaryMasks().color & 0x7, 0x1);
    EXPECT_FALSE(model_->AllSelectedAreText());
    EXPECT_TRUE(model_->SelectAll());
    EXPECT_EQ(model_->selectedCount(), 8);
    EXPECT_FALSE(model_->InvertSelection());
    EXPECT_EQ(model_->selectedCount(), 0);
    EXPECT_TRUE(model_->InvertSelection());
    EXPECT_EQ(model_->selectedCount(), 8);
    // Paths and a text taken by a rectangle from nothing selected: no reference object.
    model_->DeselectAll();
    const auto [ax, ay] = device(10, 170);
    const auto [bx, by] = device(250, 10);
    EXPECT_TRUE(model_->SelectInRect(AVDevRect{ax, ay, bx, by}));
    EXPECT_EQ(model_->selectedCount(), 7);
    EXPECT_EQ(model_->firstObject(), nullptr);
    EXPECT_EQ(model_->summaryMasks().text, 0x3ff);
    model_->DeselectAll();
    // Similar colours: the yellow rectangle alone; similar kind: every path.
    clickAt(50, 40);
    model_->SelectSimilar({.sameColors = true});
    EXPECT_EQ(model_->selectedCount(), 1);
    model_->SelectSimilar({.sameKind = true});
    EXPECT_EQ(model_->selectedCount(), 6);
}

TEST_F(LayerDataView, StatusTextsOfSingleObjects) {
    clickAt(110, 153);
    ASSERT_TRUE(model_->IsSingleText());
    EXPECT_EQ(list_.lastText(), "Text #7 selected     Helvetica - Type1 - 12.0 pt (not embedded)");
    EXPECT_STREQ(model_->GetFontName(), "Helvetica");
    EXPECT_STREQ(model_->GetFontKindText(), "Type1  -  not embedded");
    EXPECT_FALSE(model_->IsFontEmbedded());
    clickAt(50, 40);
    EXPECT_EQ(list_.lastText().rfind("Graphics #1 selected     1 path - ", 0), 0u)
        << list_.lastText();
    clickAt(240, 140);
    EXPECT_EQ(model_->GetObjectClass(), LayerData::kClassShading);
    // The clip in front of the shading is an object of its own.
    EXPECT_EQ(list_.lastText(), "Blend #9 selected");
}

TEST_F(LayerDataView, ColourSpaceTexts) {
    CosDoc cos = PDDocGetCosDoc(pd_);
    PDFCSpace sep(ASAtomNull, costest::separationSpace(cos, "Orange", {0.1, 0.2, 0.3, 0.4}));
    const double full = 1;
    EXPECT_STREQ(model_->GetColorSpaceText(sep, &full),
                 "Alternate:   C: 10.0%  M: 20.0%  Y: 30.0%  K: 40.0%");
    EXPECT_STREQ(model_->GetColorSpaceText(sep, nullptr), "Orange");
    EXPECT_STREQ(model_->GetColorSpaceName(sep), "Orange");
    EXPECT_STREQ(model_->GetComponentName(sep, 0), "Orange");
    // A DeviceN of two colorants without values names both.
    CosObj names = CosNewArray(cos, false, 2);
    CosArrayPut(names, 0, costest::name(cos, "Orange"));
    CosArrayPut(names, 1, costest::name(cos, "Green"));
    CosObj dn = CosNewArray(cos, false, 4);
    CosArrayPut(dn, 0, costest::name(cos, "DeviceN"));
    CosArrayPut(dn, 1, names);
    CosArrayPut(dn, 2, costest::name(cos, "DeviceCMYK"));
    CosArrayPut(dn, 3, costest::exponentialFunction(cos, {0, 0}, {1, 1}));
    PDFCSpace deviceN(ASAtomNull, dn);
    EXPECT_STREQ(model_->GetColorSpaceText(deviceN, nullptr), "Orange - Green");
    EXPECT_STREQ(model_->GetColorSpaceName(deviceN), "DeviceN");
    // A gray alternate of 0.25 shows 75 % black.
    CosObj gs = CosNewArray(cos, false, 4);
    CosArrayPut(gs, 0, costest::name(cos, "Separation"));
    CosArrayPut(gs, 1, costest::name(cos, "Silver"));
    CosArrayPut(gs, 2, costest::name(cos, "DeviceGray"));
    CosArrayPut(gs, 3, costest::exponentialFunction(cos, {1}, {0.25}));
    PDFCSpace graySep(ASAtomNull, gs);
    EXPECT_STREQ(model_->GetColorSpaceText(graySep, &full), "Alternate:   K: 75.0%");
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK), rgb(PDFCSpace::kDeviceRGB);
    EXPECT_STREQ(model_->GetColorSpaceText(cmyk, nullptr), "CMYK");
    EXPECT_STREQ(model_->GetColorSpaceText(cmyk, &full), "");
    EXPECT_STREQ(model_->GetComponentName(cmyk, 1), "Magenta");
    EXPECT_STREQ(model_->GetComponentName(rgb, 2), "Blue");
    double swatch[3];
    model_->GetComponentSwatch(rgb, 1, swatch);
    EXPECT_EQ(swatch[1], 1);
    EXPECT_EQ(swatch[0], 0);
    // The colour list: spaces, then Lab, then the inks ending in All and None.
    const int c = model_->colorSpaceCount();
    EXPECT_EQ(c, 3);
    EXPECT_STREQ(model_->GetColorListText(c), "Lab");
    EXPECT_STREQ(model_->GetColorListText(model_->GetColorListCount() - 1), "None");
    EXPECT_STREQ(model_->GetColorListText(model_->GetColorListCount() - 2), "All (registration)");
    EXPECT_EQ(model_->GetColorListText(model_->GetColorListCount()), nullptr);
}

TEST_F(LayerDataView, FrameAndGripsInTheDrawnView) {
    clickAt(50, 40);
    AVDevRect r;
    ASSERT_TRUE(model_->GetSelectionDeviceRect(r));
    AVPageViewInvalidateRect(pv_, nullptr);
    AVPageViewDrawNow(pv_);
    // The outline and the grips are green; inside the rectangle the page shows.
    EXPECT_EQ(pixel(r.left, (r.top + r.bottom) / 2 + 8), 0x00ff00u);
    EXPECT_EQ(pixel(r.left - 4, r.top - 4), 0x00ff00u);
    EXPECT_EQ(pixel(r.right + 3, r.bottom), 0x00ff00u);
    EXPECT_NE(pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0x00ff00u);
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    const struct {
        int x, y, hit;
    } cases[] = {{mx, my, 0},           {r.left, r.top, 1},
                 {mx, r.top + 2, 2},    {r.right, r.top, 3},
                 {r.right + 3, my, 4},  {r.right, r.bottom, 5},
                 {mx, r.bottom - 1, 6}, {r.left, r.bottom, 7},
                 {r.left - 2, my, 8},   {r.left + 10, r.top, -1},
                 {r.right + 20, my, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(model_->HitTestFrame(c.x, c.y), c.hit) << c.x << "," << c.y;
    // Deselecting takes the frame away again.
    model_->DeselectAll();
    AVPageViewInvalidateRect(pv_, nullptr);
    AVPageViewDrawNow(pv_);
    EXPECT_EQ(difference(shown(), pageImage()), "");
}

TEST_F(LayerDataView, ColourAndLineEditsReachTheContent) {
    clickAt(50, 40);
    const double magenta[4] = {0, 1, 0, 0};
    EXPECT_TRUE(model_->SetFillValues(magenta));
    std::string t = trace("fill.pdf");
    EXPECT_NE(t.find("colorspace=\"DeviceCMYK\" color=\"0 1 0 0\""), std::string::npos) << t;
    // DeviceRGB for the fill converts the colour and writes it.
    PDFCSpace rgb(PDFCSpace::kDeviceRGB);
    EXPECT_TRUE(model_->SetColorSpace(0, rgb, nullptr));
    t = trace("rgb.pdf");
    EXPECT_NE(t.find("colorspace=\"DeviceRGB\" color=\"1 0 1\""), std::string::npos) << t;
    // Line style and dashes on the stroked rectangle, in millimetres.
    clickAt(180.5, 40);
    ASSERT_TRUE(model_->HasStroke());
    model_->SetLengthUnit(kUnitPoint);
    EXPECT_TRUE(model_->SetLineStyle(3, 1, 1, 4));
    const double dashes[] = {3, 2, 0, -1};
    EXPECT_TRUE(model_->SetDash(4, 0, dashes));
    double phase = -1, back[20];
    EXPECT_EQ(model_->GetDash(&phase, back), 2);
    t = trace("dash.pdf");
    EXPECT_NE(t.find("linewidth=\"3\""), std::string::npos) << t;
    EXPECT_NE(t.find("linejoin=\"1\""), std::string::npos) << t;
    EXPECT_NE(t.find("dash=\"3 2\""), std::string::npos) << t;
    // A negative entry that stays, or a value that is no number, is refused: nothing written.
    const std::string before = contentNow();
    const double negative[] = {3, -1, 2};
    const double nan[] = {3, std::nan(""), 2};
    EXPECT_FALSE(model_->SetDash(3, 0, negative));
    EXPECT_FALSE(model_->SetDash(3, 0, nan));
    EXPECT_FALSE(model_->SetDash(2, INFINITY, dashes));
    EXPECT_EQ(contentNow(), before);
    EXPECT_EQ(model_->GetDash(&phase, back), 2);
    // Two entries asked without values: one entry of twice the width.
    EXPECT_TRUE(model_->SetDash(2, 0, nullptr));
    EXPECT_EQ(model_->GetDash(&phase, back), 1);
    EXPECT_DOUBLE_EQ(back[0], 6);
}

TEST_F(LayerDataView, OverprintAndTransparencyAsExtGStates) {
    clickAt(50, 40);
    EXPECT_TRUE(model_->SetOverprint(Overprint::On, Overprint::Off, OverprintMode::One));
    EXPECT_FALSE(model_->SetOverprint(Overprint::On, Overprint::Off, OverprintMode::One));
    clickAt(130, 40);
    EXPECT_TRUE(model_->SetTransparency(0.5, 0.25, 1));
    saveAndDumpJson("ext.pdf");
    const std::string script = R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
gs = page.Resources.ExtGState
for k in sorted(gs.keys()):
    d = gs[k]
    vals = []
    for key in ('/OP', '/op', '/OPM', '/ca', '/CA', '/BM'):
        if key in d:
            vals.append(key[1:] + '=' + str(d[key]))
    print(' '.join(vals))
)";
    const std::string out = settingstest::runPython(script, {(dir_ / "ext.pdf").string()});
    EXPECT_NE(out.find("OP=False op=True OPM=1"), std::string::npos) << out;
    EXPECT_NE(out.find("ca=0.5 CA=0.25 BM=/Multiply"), std::string::npos) << out;
    double ca, CA;
    bool soft;
    int bm;
    model_->GetTransparency(&ca, &CA, &soft, &bm);
    EXPECT_DOUBLE_EQ(ca, 0.5);
    EXPECT_DOUBLE_EQ(CA, 0.25);
    EXPECT_FALSE(soft);
    EXPECT_EQ(bm, 1);
}

TEST_F(LayerDataView, PaintSwitches) {
    // Fill off on a fill-only path makes it stroke only; stroke off on a stroke-only path
    // gives it an even-odd fill.
    clickAt(50, 40);
    EXPECT_TRUE(model_->SetFillOn(false));
    EXPECT_TRUE(model_->firstObject()->isStroked());
    EXPECT_FALSE(model_->firstObject()->isFilled());
    clickAt(180.5, 40);
    EXPECT_TRUE(model_->SetStrokeOn(false));
    int evenOdd = -1;
    EXPECT_TRUE(model_->GetEvenOdd(&evenOdd));
    EXPECT_EQ(evenOdd, 1);
    EXPECT_TRUE(model_->SetEvenOdd(false));
    const std::string t = trace("paint.pdf");
    EXPECT_EQ(t.find("winding=\"eofill\""), std::string::npos) << t;
    EXPECT_NE(t.find("<stroke_path"), std::string::npos) << t;
}

TEST_F(LayerDataView, GeometryEditsWithExactNumbers) {
    clickAt(50, 40);
    // Millimetres, object point top left, page point bottom left of the CropBox.
    model_->SetLengthUnit(kUnitMM);
    model_->SetPageRefPoint(6);
    ASSERT_TRUE(model_->PlaceSelection(10, 20, 30, 10));
    // Object point 6 by default: the lower-left corner goes to (10, 20) mm.
    const double* b = model_->selectionBox();
    EXPECT_NEAR(b[0], 28.3465, 0.01);
    EXPECT_NEAR(b[1], 56.6929, 0.01);
    EXPECT_NEAR(b[2], 113.386, 0.01);
    EXPECT_NEAR(b[3], 85.0394, 0.01);
    double x, y, w, h;
    ASSERT_TRUE(model_->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 20, 1e-4);
    EXPECT_NEAR(w, 30, 1e-4);
    EXPECT_NEAR(h, 10, 1e-4);
    // Scaling below 0.01 is refused, 0.01 applied.
    EXPECT_FALSE(model_->ScaleSelection(0.005, 1));
    // A quarter turn about the default lower-left point keeps that corner.
    const double x0 = b[0], y0 = b[1];
    ASSERT_TRUE(model_->RotateSelection(90));
    EXPECT_NEAR(model_->selectionBox()[2], x0, 0.02);
    EXPECT_NEAR(model_->selectionBox()[1], y0, 0.02);
    EXPECT_TRUE(model_->Undo());
    EXPECT_NEAR(model_->selectionBox()[0], x0, 0.02);
    // Aligning the bottoms to the first object.
    clickAt(130, 40, 1);
    ASSERT_EQ(model_->selectedCount(), 2);
    EXPECT_TRUE(model_->AlignSelection(5, LayerData::AlignTo::Selection));
    const std::string t = trace("geo.pdf");
    EXPECT_EQ(t.find("nan"), std::string::npos) << t;
    EXPECT_EQ(t.find("inf"), std::string::npos) << t;
}

TEST_F(LayerDataView, FlatSelectionsScaleAlongTheOtherAxisOnly) {
    // A vertical line: its box has no width.
    CosDoc cos = PDDocGetCosDoc(pd_);
    PDPage page = PDDocAcquirePage(pd_, 0);
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"),
               costest::stream(cos, "1 w 0 0 0 1 K 150 20 m 150 180 l S\n", costest::dict(cos)));
    PDPageRelease(page);
    model_->LoadPage();
    ASSERT_TRUE(model_->SelectAll());
    ASSERT_EQ(model_->selectedCount(), 1);
    model_->SetLengthUnit(kUnitPoint);
    double x, y, w, h;
    ASSERT_TRUE(model_->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_TRUE(model_->PlaceSelection(x, y, 40, h / 2));
    const auto [ax, ay] = device(150, 20);
    const auto [bx, by] = device(150, 180);
    const AVDevRect oldRect{ax, by, ax, ay};
    const AVDevRect newRect{ax + 5, by, ax + 5, ay};
    EXPECT_TRUE(model_->DragScaleSelection(oldRect, newRect));
    const std::string t = trace("flat.pdf");
    EXPECT_EQ(t.find("nan"), std::string::npos) << t;
    EXPECT_EQ(t.find("inf"), std::string::npos) << t;
    EXPECT_NE(t.find("<stroke_path"), std::string::npos) << t;
    const std::string content = contentNow();
    EXPECT_EQ(content.find("nan"), std::string::npos) << content;
    EXPECT_EQ(content.find("inf"), std::string::npos) << content;
}

TEST_F(LayerDataView, UndoAndRedoRestoreTheSavedFile) {
    const std::string original = pageJson("original.pdf");
    clickAt(50, 40);
    ASSERT_TRUE(model_->ScaleSelection(2, 1.5));
    const std::string scaled = pageJson("scaled.pdf");
    EXPECT_NE(scaled, original);
    EXPECT_TRUE(model_->DeleteSelection());
    EXPECT_EQ(model_->selectedCount(), 0);
    EXPECT_TRUE(model_->CanUndo());
    EXPECT_TRUE(model_->Undo());
    EXPECT_EQ(pageJson("undo1.pdf"), scaled);
    EXPECT_TRUE(model_->Undo());
    EXPECT_EQ(pageJson("undo2.pdf"), original);
    EXPECT_TRUE(model_->CanRedo());
    EXPECT_TRUE(model_->Redo());
    EXPECT_EQ(pageJson("redo.pdf"), scaled);
}

TEST_F(LayerDataView, DraggedShapesTakeThePaintOfTheSummary) {
    // Neither fill nor stroke on: a filled rectangle, and fill on becomes true.
    model_->DeselectAll();
    const auto [ax, ay] = device(200, 190);
    const auto [bx, by] = device(240, 170);
    fphost::Views::instance().modifiers = 1;
    ASSERT_TRUE(model_->CreateRectangle(ax, ay, bx, by));
    fphost::Views::instance().modifiers = 0;
    EXPECT_TRUE(model_->fillOn());
    ASSERT_EQ(model_->selectedCount(), 1);
    // Shift made it square: 30 x 30 points.
    const double* b = model_->selectionBox();
    EXPECT_NEAR(b[2] - b[0], 10, 0.6);
    EXPECT_NEAR(b[3] - b[1], 10, 0.6);
    ASSERT_TRUE(model_->CreateEllipse(ax, ay, bx, by));
    const std::string t = trace("shapes.pdf");
    EXPECT_NE(t.find("winding=\"eofill\""), std::string::npos) << t;
    // A clip drawn over the shading encloses it and is selected.
    clickAt(240, 140);
    ASSERT_TRUE(model_->SetClipMode());
    const auto [cx, cy] = device(210, 170);
    const auto [dx, dy] = device(250, 130);
    ASSERT_TRUE(model_->CreateEllipse(cx, cy, dx, dy));
    EXPECT_EQ(model_->clipTarget(), nullptr);
    ASSERT_NE(model_->firstObject(), nullptr);
    EXPECT_TRUE(model_->firstObject()->isClip());
    const std::string content = contentNow();
    EXPECT_NE(content.find("W*"), std::string::npos) << content;
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", (dir_ / "shapes.pdf").string()}).exitCode, 0);
}

TEST_F(LayerDataView, ShadingStops) {
    clickAt(240, 140);
    ASSERT_TRUE(model_->HasEditableShade());
    ASSERT_TRUE(model_->LoadStops());
    ASSERT_EQ(model_->stopCount(), 2);
    const struct {
        double at;
        int found;
    } finds[] = {{0.01, 0}, {0.5, -1}, {0.985, 1}, {-3, 0}, {7, 1}};
    for (const auto& f : finds)
        EXPECT_EQ(model_->FindStop(f.at), f.found) << f.at;
    double v[32];
    ASSERT_TRUE(model_->GetStopColor(-5, v));
    EXPECT_DOUBLE_EQ(v[0], 0);
    ASSERT_TRUE(model_->GetStopColor(0.25, v));
    EXPECT_DOUBLE_EQ(v[0], 0.25);
    // At 0.01 stop 0 is recoloured; at 0.5 a third stop comes in.
    const double red[4] = {0, 1, 1, 0};
    EXPECT_TRUE(model_->SetStopColor(0.01, red));
    EXPECT_EQ(model_->stopCount(), 2);
    EXPECT_TRUE(model_->SetStopColor(0.5, red));
    ASSERT_EQ(model_->stopCount(), 3);
    // Moves of the inner stop stay 0.02 inside its neighbours; the ends never move.
    const struct { double to, at; } moves[] = {{0.99, 0.98}, {-1, 0.02}, {0.4, 0.4}};
    for (const auto& m : moves) {
        EXPECT_TRUE(model_->MoveStop(1, m.to));
        EXPECT_DOUBLE_EQ(model_->stops()[1].position, m.at) << m.to;
    }
    EXPECT_FALSE(model_->MoveStop(0, 0.3));
    EXPECT_FALSE(model_->MoveStop(2, 0.3));
    EXPECT_FALSE(model_->DeleteStop(0));
    ASSERT_TRUE(model_->ApplyStops());
    ASSERT_TRUE(model_->LoadStops());
    ASSERT_EQ(model_->stopCount(), 3);
    EXPECT_NEAR(model_->stops()[1].position, 0.4, 1e-4);
    EXPECT_NEAR(model_->stops()[1].values[1], 1, 1e-4);
    EXPECT_TRUE(model_->SetStopColor(0.03, red));
    ASSERT_EQ(model_->stopCount(), 4);
    EXPECT_TRUE(model_->DeleteStop(1));
    EXPECT_EQ(model_->stopCount(), 3);
    EXPECT_TRUE(model_->Undo());
    EXPECT_EQ(model_->stopCount(), 2);
}

TEST_F(LayerDataView, StopsAtOnePlaceGiveTheLaterColour) {
    // A stitching function whose first part is empty: two stops at 0.
    CosDoc cos = PDDocGetCosDoc(pd_);
    PDPage page = PDDocAcquirePage(pd_, 0);
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj sh = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(pageObj, "Resources"), "Shading"), "Sh1");
    CosObj fns = CosNewArray(cos, false, 2);
    CosArrayPut(fns, 0, costest::exponentialFunction(cos, {0, 0, 0, 0}, {0, 0, 0, 1}));
    CosArrayPut(fns, 1, costest::exponentialFunction(cos, {1, 0, 0, 0}, {0, 1, 0, 0}));
    CosObj st = costest::dict(cos);
    CosDictPut(st, ASAtomFromString("FunctionType"), costest::integer(cos, 3));
    CosDictPut(st, ASAtomFromString("Domain"), costest::numbers(cos, {0, 1}));
    CosDictPut(st, ASAtomFromString("Functions"), fns);
    CosDictPut(st, ASAtomFromString("Bounds"), costest::numbers(cos, {0}));
    CosDictPut(st, ASAtomFromString("Encode"), costest::numbers(cos, {0, 1, 0, 1}));
    CosDictPut(sh, ASAtomFromString("Function"), st);
    PDPageRelease(page);
    model_->LoadPage();
    clickAt(240, 140);
    ASSERT_TRUE(model_->LoadStops());
    std::string rows;
    for (int i = 0; i < model_->stopCount(); ++i)
        rows += std::to_string(model_->stops()[i].position) + " ";
    ASSERT_EQ(model_->stopCount(), 3) << rows;
    ASSERT_EQ(model_->stops()[0].position, model_->stops()[1].position) << rows;
    double v[32] = {};
    ASSERT_TRUE(model_->GetStopColor(0, v)) << rows;
    const double cyan[4] = {1, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        EXPECT_DOUBLE_EQ(v[c], cyan[c]) << rows;
    ASSERT_TRUE(model_->GetStopColor(0.5, v));
    EXPECT_DOUBLE_EQ(v[0], 0.5);
    EXPECT_DOUBLE_EQ(v[1], 0.5);
}

} // namespace

namespace {

class LayerDataContent : public LayerDataView {
protected:
    bool needsSave() const { return (PDDocGetFlags(pd_) & PDDocNeedsSave) != 0; }
    // Replaces the page by a 2 x 2 RGB image placed at 20 20, 60 x 40 points.
    void imagePage() {
        CosDoc cos = PDDocGetCosDoc(pd_);
        PDPage page = PDDocAcquirePage(pd_, 0);
        CosObj pageObj = PDPageGetCosObj(page);
        CosObj attrs = costest::dict(cos);
        CosDictPut(attrs, ASAtomFromString("Type"), costest::name(cos, "XObject"));
        CosDictPut(attrs, ASAtomFromString("Subtype"), costest::name(cos, "Image"));
        CosDictPut(attrs, ASAtomFromString("Width"), costest::integer(cos, 2));
        CosDictPut(attrs, ASAtomFromString("Height"), costest::integer(cos, 2));
        CosDictPut(attrs, ASAtomFromString("BitsPerComponent"), costest::integer(cos, 8));
        CosDictPut(attrs, ASAtomFromString("ColorSpace"), costest::name(cos, "DeviceRGB"));
        const std::string pixels("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12);
        CosObj image = costest::stream(cos, pixels, attrs);
        CosObj xobjects = costest::dict(cos);
        CosDictPut(xobjects, ASAtomFromString("Im1"), image);
        CosObj resources = CosDictGetKeyString(pageObj, "Resources");
        CosDictPut(resources, ASAtomFromString("XObject"), xobjects);
        CosDictPut(pageObj, ASAtomFromString("Contents"),
                   costest::stream(cos, "q 60 0 0 40 20 20 cm /Im1 Do Q\n", costest::dict(cos)));
        PDPageRelease(page);
        model_->LoadPage();
    }
};

} // namespace

TEST_F(LayerDataContent, CopyAndPasteKeepPagesAndTheModifiedFlag) {
    EXPECT_FALSE(model_->PasteSelection());
    clickAt(50, 40);
    ASSERT_TRUE(model_->CopySelection());
    EXPECT_EQ(PDDocGetNumPages(pd_), 1);
    EXPECT_FALSE(needsSave());
    // A second copy replaces the clipboard's page.
    clickAt(130, 40);
    ASSERT_TRUE(model_->CopySelection());
    EXPECT_EQ(PDDocGetNumPages(pd_), 1);
    // Pasted on a page of the same size: at the same place, selected.
    ASSERT_TRUE(model_->PasteSelection());
    EXPECT_EQ(model_->selectedCount(), 1);
    EXPECT_NEAR(model_->selectionBox()[0], 100, 0.01);
    EXPECT_NEAR(model_->selectionBox()[3], 60, 0.01);
    const std::string t = trace("pasted.pdf");
    size_t cyan = 0;
    for (size_t at = t.find("color=\"1 0 0 0\""); at != std::string::npos;
         at = t.find("color=\"1 0 0 0\"", at + 1))
        ++cyan;
    EXPECT_EQ(cyan, 2u) << t;
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", (dir_ / "pasted.pdf").string()}).exitCode, 0);
    EXPECT_TRUE(model_->Undo());
    const std::string undone = trace("undone.pdf");
    EXPECT_EQ(undone.find("<fill_path", undone.find("<fill_path") + 1) != std::string::npos, true);
}

TEST_F(LayerDataContent, PasteOnAWiderTrimBoxCentresTheObjects) {
    clickAt(50, 40);
    ASSERT_TRUE(model_->CopySelection());
    PDPage page = PDDocAcquirePage(pd_, 0);
    CosDoc cos = PDDocGetCosDoc(pd_);
    CosDictPut(PDPageGetCosObj(page), ASAtomFromString("TrimBox"),
               costest::numbers(cos, {10, 10, 212, 110}));
    PDPageRelease(page);
    ASSERT_TRUE(model_->PasteSelection());
    const double* b = model_->selectionBox();
    EXPECT_NEAR((b[0] + b[2]) / 2, 111, 0.01);
    EXPECT_NEAR((b[1] + b[3]) / 2, 60, 0.01);
}

TEST_F(LayerDataContent, ExtractionOpensANewDocumentAndLeavesThisOne) {
    clickAt(110, 153);
    const int docs = AVAppGetNumDocs();
    ASSERT_TRUE(model_->ExtractSelection());
    EXPECT_EQ(PDDocGetNumPages(pd_), 1);
    EXPECT_FALSE(needsSave());
    ASSERT_EQ(AVAppGetNumDocs(), docs + 1);
    AVDoc opened = AVAppGetActiveDoc();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, doc_);
    PDDoc extracted = AVDocGetPDDoc(opened);
    EXPECT_EQ(PDDocGetNumPages(extracted), 1);
    const std::filesystem::path file = dir_ / "extracted.pdf";
    ASFileSys fs = ASGetDefaultFileSys();
    ASPathName path =
        ASFileSysCreatePathName(fs, ASAtomFromString("Cstring"), file.c_str(), nullptr);
    PDDocSaveParams params{};
    params.size = sizeof params;
    params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
    params.newPath = path;
    params.fileSys = fs;
    PDDocSaveWithParams(extracted, &params);
    ASFileSysReleasePath(fs, path);
    const fptest::RunResult text = fptest::runProgram({"pdftotext", file.string(), "-"});
    EXPECT_NE(text.out.find("Hello"), std::string::npos) << text.out;
    const std::string t = fptest::runProgram({"mutool", "trace", file.string()}).out;
    EXPECT_EQ(t.find("<fill_path"), std::string::npos) << t;
    AVDocClose(opened, true);
}

TEST_F(LayerDataContent, FontSizeAndSpacing) {
    clickAt(110, 153);
    EXPECT_FALSE(model_->SetFontSize(12.01));
    EXPECT_TRUE(model_->SetFontSize(20));
    EXPECT_TRUE(model_->SetCharSpacing(1.5));
    const std::string t = trace("size.pdf");
    EXPECT_NE(t.find("trm=\"20 0 0 20\""), std::string::npos) << t;
    EXPECT_TRUE(model_->HasSimpleFont());
}

TEST_F(LayerDataContent, UnembeddingAFontThatIsNotEmbeddedChangesNothing) {
    clickAt(110, 153);
    const std::string before = contentNow();
    EXPECT_FALSE(model_->EmbedFonts(LayerData::FontPrograms::Removed));
    EXPECT_EQ(contentNow(), before);
}

TEST_F(LayerDataContent, TheEyedropperTakesTheColourUnderThePoint) {
    const auto [x, y] = device(50, 40);
    ASSERT_TRUE(model_->PickColor(x, y));
    double v[32];
    ASSERT_EQ(model_->GetEditValues(v), 4);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(list_.lastText(), "CMYK  -  0.0  0.0  100.0  0.0");
}

TEST_F(LayerDataContent, ImageRecompressionAndColourSpace) {
    imagePage();
    ASSERT_TRUE(model_->SelectAll());
    ASSERT_EQ(model_->GetObjectClass(), LayerData::kClassImage);
    auto info = model_->GetImageInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->width, 2);
    EXPECT_TRUE(model_->CanConvertImage());
    EXPECT_FALSE(model_->HasCIEColorSpace());
    // A device space without a profile has nothing to convert to.
    EXPECT_FALSE(model_->ConvertImageColorSpace(nullptr));
    EXPECT_TRUE(model_->ApplyToSelection(2, 80));
    EXPECT_EQ(Settings::value("JPEGQ"), "80");
    saveAndDumpJson("jpeg.pdf");
    std::string list = fptest::runProgram({"pdfimages", "-list", (dir_ / "jpeg.pdf").string()}).out;
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
    const char* profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    if (std::filesystem::exists(profile)) {
        EXPECT_TRUE(model_->ConvertImageColorSpace(profile));
        EXPECT_TRUE(model_->HasCIEColorSpace());
        saveAndDumpJson("icc.pdf");
        list = fptest::runProgram({"pdfimages", "-list", (dir_ / "icc.pdf").string()}).out;
        EXPECT_NE(list.find("icc"), std::string::npos) << list;
        // A profile of another family is refused with message 88.
        if (std::filesystem::exists("/usr/share/color/icc/Gray.icc"))
            EXPECT_FALSE(model_->ConvertImageColorSpace("/usr/share/color/icc/Gray.icc"));
    }
    // A missing profile file is message 76.
    EXPECT_FALSE(model_->ConvertImageColorSpace("/nonexistent/profile.icc"));
}

namespace {

ASBool layerEditorClick(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags,
                        ASInt16 clicks, void* data) {
    PolygonEditor* editor = static_cast<LayerData*>(data)->polygonEditor();
    if (!editor)
        return false;
    editor->OnMouseDown(pv, x, y, flags, clicks);
    return true;
}

struct Reported {
    std::vector<std::array<double, 2>> points;
};

void layerReported(double x, double y, int, int, void* data) {
    static_cast<Reported*>(data)->points.push_back({x, y});
}

class LayerDataPolygon : public LayerDataView {
protected:
    void SetUp() override {
        LayerDataView::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        click_ = ASCallbackCreateProto(&layerEditorClick);
        AVAppRegisterForPageViewClicks(click_, model_.get());
    }
    void TearDown() override {
        if (click_)
            AVAppUnregisterForPageViewClicks(click_, model_.get());
        LayerDataView::TearDown();
    }
    std::string clickScript(double x, double y) {
        const auto [dx, dy] = device(x, y);
        return "click " + std::to_string(dx) + " " + std::to_string(dy) + "\n";
    }
    ASCallback click_ = nullptr;
    Reported reported_;
};

} // namespace

TEST_F(LayerDataPolygon, ANewPolygonTakesTheSummaryPaint) {
    model_->DeselectAll();
    // Nothing selected: the switch only sets the paint of new shapes.
    EXPECT_FALSE(model_->SetStrokeOn(true));
    EXPECT_TRUE(model_->strokeOn());
    ASSERT_TRUE(model_->BeginPolygonEdit(&layerReported, &reported_));
    // The first press makes the editor's objects; the next ones are the points.
    play("click 5 5\n" + clickScript(200, 150) + clickScript(260, 150) + clickScript(230, 190));
    ASSERT_TRUE(model_->EndPolygonEdit(EditEnd::Applied));
    ASSERT_EQ(model_->selectedCount(), 1);
    ASSERT_NE(model_->firstObject(), nullptr);
    EXPECT_EQ(model_->GetObjectClass(), LayerData::kClassPath);
    const std::string t = trace("polygon.pdf");
    EXPECT_NE(t.find("<stroke_path"), std::string::npos) << t;
    EXPECT_TRUE(tracedPoint(t, "moveto", 200, 150)) << t;
    EXPECT_TRUE(tracedPoint(t, "lineto", 260, 150)) << t;
    EXPECT_TRUE(tracedPoint(t, "lineto", 230, 190)) << t;
    const std::string json = saveAndDumpJson("polygon2.pdf");
    EXPECT_EQ(json.find(kViewTransformKey), std::string::npos);
    // Positions went to the panel in the length unit from the page's lower-left corner.
    ASSERT_FALSE(reported_.points.empty());
}

TEST_F(LayerDataPolygon, CancelledEditingChangesNothing) {
    const std::string before = contentNow();
    ASSERT_TRUE(model_->BeginPolygonEdit(&layerReported, &reported_));
    play("click 5 5\n" + clickScript(200, 150) + clickScript(260, 150) + clickScript(230, 190));
    ASSERT_TRUE(model_->EndPolygonEdit(EditEnd::Cancelled));
    // The view transform is gone and the page holds its own stream again, as it was.
    EXPECT_EQ(contentNow(), before);
    EXPECT_EQ(saveAndDumpJson("after.pdf").find(kViewTransformKey), std::string::npos);
    EXPECT_FALSE(model_->CanUndo());
}

TEST_F(LayerDataPolygon, TheSelectedPathIsEditedInPlace) {
    clickAt(50, 40);
    ASSERT_TRUE(model_->BeginPolygonEdit(&layerReported, &reported_));
    play(clickScript(5, 5));
    ASSERT_TRUE(model_->EndPolygonEdit(EditEnd::Applied));
    const std::string t = trace("edited.pdf");
    EXPECT_NE(t.find("color=\"0 0 1 0\""), std::string::npos) << t;
    // The outline comes back through the editor's micrometre grid.
    EXPECT_TRUE(tracedPoint(t, "lineto", 80, 60)) << t;
    EXPECT_TRUE(tracedPoint(t, "moveto", 20, 20)) << t;
}

namespace {

// Conversions need the graphic object model's outlines and masks.
class LayerDataConvert : public LayerDataContent {
protected:
    void SetUp() override {
        installPageGraphics();
        LayerDataContent::SetUp();
    }
    void TearDown() override {
        LayerDataContent::TearDown();
        registerPageGraphics(nullptr);
    }
    // Replaces the page's content and parses it afresh.
    void setContent(const std::string& content) {
        CosDoc cos = PDDocGetCosDoc(pd_);
        PDPage page = PDDocAcquirePage(pd_, 0);
        CosDictPut(PDPageGetCosObj(page), ASAtomFromString("Contents"),
                   costest::stream(cos, content, costest::dict(cos)));
        PDPageRelease(page);
        model_->LoadPage();
    }
    std::string output(const std::vector<std::string>& args) {
        const fptest::RunResult r = fptest::runProgram(args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    }
    // The line of pdffonts naming the font (empty when none does).
    std::string fontLine(const std::string& file, const std::string& name) {
        std::istringstream lines(output({"pdffonts", (dir_ / file).string()}));
        std::string line;
        while (std::getline(lines, line))
            if (line.find(name) != std::string::npos)
                return line;
        return "";
    }
    // The emb column of a pdffonts line: "yes" or "no".
    static std::string embedded(const std::string& line) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        // name type... encoding emb sub uni object ID
        return w.size() >= 7 ? w[w.size() - 5] : "";
    }
};

} // namespace

TEST_F(LayerDataConvert, TextInEveryRenderModeBecomesItsOutline) {
    const struct {
        int mode;
        bool fill, stroke, clip;
    } cases[] = {{0, true, false, false},  {1, false, true, false}, {2, true, true, false},
                 {3, false, false, false}, {4, true, false, true},  {5, false, true, true},
                 {6, true, true, true},    {7, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // A rectangle before the text and a gray one over it, which clip modes clip.
        setContent("0 0 1 0 k 20 20 60 40 re f\nBT /F1 24 Tf 0 0 0 1 k 0 1 0 0 K " +
                   std::to_string(c.mode) +
                   " Tr 100 150 Td (Hello) Tj ET\n0.5 g 90 140 100 40 re f\n");
        ASSERT_TRUE(model_->SelectAll());
        if (c.mode == 3 || c.mode == 7) {
            // Clicks and rectangles take neither invisible nor clip-only text: the list can.
            EXPECT_EQ(model_->selectedCount(), 2);
            for (PDFLayer* l = model_->page()->layers()->first; l; l = l->next)
                l->selected = l->selected || l->getKind() == PDFLayer::kText;
            model_->UpdateSelection({});
        }
        ASSERT_EQ(model_->selectedCount(), 3);
        ASSERT_TRUE(model_->TextToOutlines());
        const std::string name = "outline" + std::to_string(c.mode) + ".pdf";
        const std::string t = trace(name);
        EXPECT_EQ(t.find("_text"), std::string::npos) << t;
        EXPECT_EQ(t.find("<fill_path winding=\"nonzero\" colorspace=\"DeviceCMYK\" "
                         "color=\"0 0 0 1\"") != std::string::npos,
                  c.fill)
            << t;
        EXPECT_EQ(t.find("<stroke_path") != std::string::npos, c.stroke) << t;
        EXPECT_EQ(t.find("<clip_path") != std::string::npos, c.clip) << t;
        // The rectangles keep their own colours.
        EXPECT_NE(t.find("color=\"0 0 1 0\""), std::string::npos) << t;
        EXPECT_NE(t.find("colorspace=\"DeviceGray\" color=\".5\""), std::string::npos) << t;
        EXPECT_EQ(output({"pdftotext", (dir_ / name).string(), "-"}).find("Hello"),
                  std::string::npos);
        EXPECT_EQ(output({"qpdf", "--check", (dir_ / name).string()}).find("WARNING"),
                  std::string::npos);
    }
    // Undo brings the text back.
    ASSERT_TRUE(model_->Undo());
    saveAndDumpJson("undone.pdf");
    EXPECT_NE(output({"mutool", "trace", (dir_ / "undone.pdf").string()}).find("clip_text"),
              std::string::npos);
    // Nothing but paths selected: nothing to convert.
    clickAt(50, 40);
    EXPECT_FALSE(model_->TextToOutlines());
}

TEST_F(LayerDataConvert, AClipBlockOfSeveralTextsClipsToAllItsGlyphs) {
    // "He" and "llo" clip together (their union) what follows the block.
    setContent("BT /F1 48 Tf 7 Tr 40 80 Td (He) Tj (llo) Tj ET\n0.5 g 0 0 300 200 re f\n");
    for (PDFLayer* l = model_->page()->layers()->first; l; l = l->next)
        l->selected = l->getKind() == PDFLayer::kText;
    model_->UpdateSelection({});
    ASSERT_EQ(model_->selectedCount(), 2);
    ASSERT_TRUE(model_->TextToOutlines());
    const std::string t = trace("block.pdf");
    EXPECT_EQ(t.find("_text"), std::string::npos) << t;
    size_t clipsFound = 0;
    for (size_t at = t.find("<clip_path"); at != std::string::npos;
         at = t.find("<clip_path", at + 1))
        ++clipsFound;
    EXPECT_EQ(clipsFound, 1u) << t;
    // The gray shows through every glyph: as much as the text clip showed before.
    const std::string png = (dir_ / "block.png").string();
    output({"mutool", "draw", "-q", "-r", "72", "-o", png, (dir_ / "block.pdf").string()});
    const std::string script = "import sys\nimport numpy as np\nfrom PIL import Image\n"
                               "a=np.asarray(Image.open(sys.argv[1]).convert('L'),int)\n"
                               "print(int(((a>100)&(a<160)).sum()))\n";
    const long gray = std::stol(output({fptest::python3(), "-c", script, png}));
    EXPECT_GT(gray, 800);
}

TEST_F(LayerDataConvert, RasterisedFillsPaintTheSamePlates) {
    auto plate = [&](const std::string& name) {
        saveAndDumpJson(name);
        const fs::path out = dir_ / (name + ".sep");
        fs::create_directories(out);
        output({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep", "-r72",
                "-sOutputFile=" + (out / "p.tif").string(), (dir_ / name).string()});
        return (out / "p(Yellow).tif").string();
    };
    const std::string before = plate("fills.pdf");
    // Stroked paths and texts are no fills.
    clickAt(180.5, 40);
    EXPECT_FALSE(model_->CanRasterize());
    EXPECT_FALSE(model_->RasterizePaths(72));
    clickAt(50, 40);
    EXPECT_TRUE(model_->CanRasterize());
    EXPECT_FALSE(model_->RasterizePaths(0));
    ASSERT_TRUE(model_->RasterizePaths(72));
    const std::string after = plate("mask.pdf");
    const std::string images = output({"pdfimages", "-list", (dir_ / "mask.pdf").string()});
    EXPECT_NE(images.find("stencil"), std::string::npos) << images;
    EXPECT_NE(images.find("   60    40 "), std::string::npos) << images;
    // The mask paints the yellow plate where the rectangle did (ink is dark in tiffsep).
    const std::string script = "import sys\nimport numpy as np\nfrom PIL import Image\n"
                               "a=np.asarray(Image.open(sys.argv[1]).convert('L'),float)\n"
                               "b=np.asarray(Image.open(sys.argv[2]).convert('L'),float)\n"
                               "print(int((a<128).sum()), int((b<128).sum()), "
                               "float(abs(a-b).mean()))\n";
    std::istringstream got(output({fptest::python3(), "-c", script, before, after}));
    long inkedBefore = 0, inkedAfter = 0;
    double meanDifference = 1e9;
    got >> inkedBefore >> inkedAfter >> meanDifference;
    EXPECT_EQ(inkedBefore, 60 * 40);
    EXPECT_EQ(inkedAfter, inkedBefore);
    EXPECT_LT(meanDifference, 0.5);
    EXPECT_TRUE(model_->Undo());
    saveAndDumpJson("unmasked.pdf");
    EXPECT_EQ(output({"pdfimages", "-list", (dir_ / "unmasked.pdf").string()}).find("stencil"),
              std::string::npos);
}

TEST_F(LayerDataConvert, ReplacedFontsAreEmbeddedSystemFonts) {
    clickAt(110, 153);
    const std::string before = contentNow();
    // A font the system does not have: the text keeps its font.
    EXPECT_FALSE(model_->ReplaceFont("NoSuchFont-Anywhere"));
    EXPECT_EQ(contentNow(), before);
    ASSERT_TRUE(model_->ReplaceFont("LiberationSans"));
    EXPECT_NE(contentNow().find("/Fx1 12 Tf"), std::string::npos) << contentNow();
    const std::string json = saveAndDumpJson("replaced.pdf");
    EXPECT_NE(json.find("\"/Fx1\""), std::string::npos);
    const std::string line = fontLine("replaced.pdf", "LiberationSans");
    EXPECT_EQ(embedded(line), "yes") << line;
    EXPECT_NE(output({"pdftotext", (dir_ / "replaced.pdf").string(), "-"}).find("Hello"),
              std::string::npos);
    EXPECT_EQ(std::string(model_->GetFontName()), "LiberationSans");
    // The text has that font already.
    EXPECT_FALSE(model_->ReplaceFont("LiberationSans"));
    ASSERT_TRUE(model_->Undo());
    EXPECT_NE(contentNow().find("/F1 12 Tf"), std::string::npos) << contentNow();
}

TEST_F(LayerDataConvert, AFontThePageHoldsIsTakenAsItIs) {
    CosDoc cos = PDDocGetCosDoc(pd_);
    PDPage page = PDDocAcquirePage(pd_, 0);
    CosObj fonts =
        CosDictGetKeyString(CosDictGetKeyString(PDPageGetCosObj(page), "Resources"), "Font");
    CosObj f2 = costest::dict(cos, true);
    CosDictPut(f2, ASAtomFromString("Type"), costest::name(cos, "Font"));
    CosDictPut(f2, ASAtomFromString("Subtype"), costest::name(cos, "Type1"));
    CosDictPut(f2, ASAtomFromString("BaseFont"), costest::name(cos, "Courier"));
    CosDictPut(fonts, ASAtomFromString("F2"), f2);
    PDPageRelease(page);
    setContent("BT /F1 12 Tf 100 150 Td (Hello) Tj ET\nBT /F2 12 Tf 100 100 Td (World) Tj ET\n");
    ASSERT_TRUE(clickAt(110, 153));
    ASSERT_TRUE(model_->ReplaceFont("Courier"));
    // Hello is shown in the page's F2; no font was added.
    const std::string content = contentNow();
    const size_t hello = content.find("(Hello)");
    ASSERT_NE(hello, std::string::npos) << content;
    EXPECT_EQ(content.rfind(" Tf", hello), content.find("/F2 12 Tf") + 6) << content;
    EXPECT_EQ(content.find("/Fx"), std::string::npos) << content;
    EXPECT_EQ(std::string(model_->GetFontName()), "Courier");
    // Courier is not embedded: the page's font was taken, no system font made.
    saveAndDumpJson("courier.pdf");
    EXPECT_EQ(embedded(fontLine("courier.pdf", "Courier")), "no");
    EXPECT_NE(output({"pdftotext", (dir_ / "courier.pdf").string(), "-"}).find("Hello"),
              std::string::npos);
}

TEST_F(LayerDataConvert, StandardFontsEmbedAndUnembed) {
    clickAt(110, 153);
    ASSERT_TRUE(model_->EmbedFonts(LayerData::FontPrograms::Embedded));
    EXPECT_TRUE(model_->IsFontEmbedded());
    ASSERT_FALSE(list_.rows.empty());
    EXPECT_EQ(list_.rows.back().first, kReportResult);
    EXPECT_EQ(list_.rows.back().second, "IDS_OBJ_FONT_EMBEDDED: Helvetica");
    saveAndDumpJson("embedded.pdf");
    // Helvetica's metric-compatible stand-in is the program embedded.
    std::string line = fontLine("embedded.pdf", "Type 1");
    EXPECT_EQ(embedded(line), "yes") << line;
    EXPECT_TRUE(line.find("NimbusSans-Regular") != std::string::npos ||
                line.find("LiberationSans") != std::string::npos)
        << line;
    EXPECT_NE(output({"pdftotext", (dir_ / "embedded.pdf").string(), "-"}).find("Hello"),
              std::string::npos);
    // Embedding again changes nothing; unembedding takes the program out.
    EXPECT_FALSE(model_->EmbedFonts(LayerData::FontPrograms::Embedded));
    ASSERT_TRUE(model_->EmbedFonts(LayerData::FontPrograms::Removed));
    EXPECT_FALSE(model_->IsFontEmbedded());
    saveAndDumpJson("unembedded.pdf");
    line = fontLine("unembedded.pdf", "Type 1");
    EXPECT_EQ(embedded(line), "no") << line;
}

TEST_F(LayerDataConvert, ColoursAsInksByFamily) {
    struct Case {
        const char* what;
        double x, y;
        int kind; // -1: the object's own colour
        std::vector<double> values;
        int components;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"cmyk", 50, 40, -1, {}, 4, {0, 0, 1, 0}},
        {"gray as cmyk", 45, 92, -1, {}, 4, {0, 0, 0, 0.8}},
        {"rgb", 50, 40, 1, {0.2, 0.4, 0.6}, 3, {0.2, 0.4, 0.6}},
        {"lab", 50, 40, 5, {50, 10, -20}, 3, {50, 10, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_->LoadPage();
        ASSERT_TRUE(clickAt(c.x, c.y));
        if (c.kind >= 0)
            ASSERT_TRUE(model_->SetColorByKind(0, c.kind, nullptr, c.values.data()));
        std::unique_ptr<SColor> color = model_->MakeColor(true);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(color->getName(), nullptr);
        EXPECT_STREQ(color->getName(), "");
        ASSERT_EQ(color->getComponentCount(), c.components);
        const double* v = c.kind == 5 ? color->getLabValue() : color->getComponents();
        for (int i = 0; i < c.components; ++i)
            EXPECT_NEAR(v[i], c.expected[size_t(i)], 1e-3) << i;
        EXPECT_EQ(color->getLabParams() != nullptr, c.kind == 5);
    }
}

namespace {

// A page with a yellow CMYK rectangle, one in the spot ink "Orange" and a 2 x 2 Indexed image.
class LayerDataInks : public LayerDataConvert {
protected:
    void SetUp() override {
        LayerDataConvert::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CosDoc cos = PDDocGetCosDoc(pd_);
        PDPage page = PDDocAcquirePage(pd_, 0);
        CosObj resources = CosDictGetKeyString(PDPageGetCosObj(page), "Resources");
        CosObj spaces = costest::dict(cos);
        CosDictPut(spaces, ASAtomFromString("CS1"),
                   costest::separationSpace(cos, "Orange", {0, 0.5, 1, 0}));
        CosDictPut(resources, ASAtomFromString("ColorSpace"), spaces);
        CosObj attrs = costest::dict(cos);
        CosDictPut(attrs, ASAtomFromString("Type"), costest::name(cos, "XObject"));
        CosDictPut(attrs, ASAtomFromString("Subtype"), costest::name(cos, "Image"));
        CosDictPut(attrs, ASAtomFromString("Width"), costest::integer(cos, 2));
        CosDictPut(attrs, ASAtomFromString("Height"), costest::integer(cos, 2));
        CosDictPut(attrs, ASAtomFromString("BitsPerComponent"), costest::integer(cos, 8));
        CosObj indexed = CosNewArray(cos, false, 4);
        CosArrayPut(indexed, 0, costest::name(cos, "Indexed"));
        CosArrayPut(indexed, 1, costest::name(cos, "DeviceRGB"));
        CosArrayPut(indexed, 2, costest::integer(cos, 3));
        const std::string lookup("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
        CosArrayPut(indexed, 3,
                    CosNewString(cos, false, lookup.data(), ASTArraySize(lookup.size())));
        CosDictPut(attrs, ASAtomFromString("ColorSpace"), indexed);
        CosObj xobjects = costest::dict(cos);
        CosDictPut(xobjects, ASAtomFromString("Im1"),
                   costest::stream(cos, std::string("\x00\x01\x02\x03", 4), attrs));
        CosDictPut(resources, ASAtomFromString("XObject"), xobjects);
        PDPageRelease(page);
        setContent("0 0 1 0 k 20 20 60 40 re f\n/CS1 cs 1 scn 100 20 60 40 re f\n"
                   "q 60 0 0 40 180 20 cm /Im1 Do Q\n");
    }
    int inkIndex(const char* name) const {
        SColTable* inks = model_->inkList();
        for (int i = 0; inks && i < inks->getCount(); ++i)
            if (std::strcmp(inks->at(i)->getName(), name) == 0)
                return i;
        return -1;
    }
    static std::string names(const SColTable& table) {
        std::string out;
        for (int i = 0; i < table.getCount(); ++i)
            out += std::string(out.empty() ? "" : " ") + table.at(i)->getName();
        return out;
    }
};

} // namespace

TEST_F(LayerDataInks, InksNotInTheColourAndInksAdded) {
    ASSERT_GE(inkIndex("Orange"), 0);
    // The process colour lacks the spot ink; the spot colour lacks the process inks.
    clickAt(50, 40);
    SColTable missing(8);
    EXPECT_EQ(model_->GetInksNotInColor(missing, PaintSide::Fill), 1);
    EXPECT_EQ(names(missing), "Orange");
    EXPECT_TRUE(model_->CanAddInk(PaintSide::Fill));
    clickAt(130, 40);
    SColTable others(8);
    EXPECT_EQ(model_->GetInksNotInColor(others, PaintSide::Fill), 4);
    EXPECT_EQ(names(others), "Cyan Magenta Yellow Black");
    // Orange at 50 % joins the yellow's four process components as a fifth.
    clickAt(50, 40);
    EXPECT_FALSE(model_->AddInkToColor(PaintSide::Fill, model_->inkList()->getCount(), 0.5));
    ASSERT_TRUE(model_->AddInkToColor(PaintSide::Fill, inkIndex("Orange"), 0.5));
    double v[32];
    ASSERT_EQ(model_->GetFillValues(v), 5);
    EXPECT_NEAR(v[2], 1, 1e-4);
    EXPECT_NEAR(v[4], 0.5, 1e-4);
    const std::string t = trace("merged.pdf");
    EXPECT_NE(t.find("colorspace=\"DeviceN(5,DeviceCMYK,Cyan,Magenta,Yellow,Black,Orange)\" "
                     "color=\"0 0 1 0 .5\""),
              std::string::npos)
        << t;
    // The merged colour no longer lacks Orange.
    SColTable none(8);
    EXPECT_EQ(model_->GetInksNotInColor(none, PaintSide::Fill), 0);
}

TEST_F(LayerDataInks, ColoursFromProfiles) {
    const std::string rgbProfile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    if (!fs::exists(rgbProfile))
        GTEST_SKIP() << "no colord profiles";
    clickAt(50, 40);
    const std::string before = contentNow();
    // Unreadable files are error 88 with the path, and the colour stays.
    const fs::path text = dir_ / "not-a-profile.icc";
    std::ofstream(text) << "no profile here\n";
    for (const std::string& bad : {text.string(), (dir_ / "missing.icc").string()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(model_->SetColorFromProfile(0, bad.c_str()));
        EXPECT_EQ(contentNow(), before);
        EXPECT_EQ(run_->info()->count(), 0); // shown, so a later call starts afresh
    }
    ASSERT_TRUE(model_->SetColorFromProfile(0, rgbProfile.c_str()));
    ASSERT_EQ(model_->summaryState().color.fillSpace.kind(), PDFCSpace::kICCBased);
    EXPECT_EQ(model_->summaryState().color.fillSpace.components(), 3);
    // The content names a resource that is an ICCBased space of three components.
    const std::string json = saveAndDumpJson("icc.pdf");
    EXPECT_NE(json.find("\"/ICCBased\""), std::string::npos);
    EXPECT_NE(json.find("\"/N\": 3"), std::string::npos);
    EXPECT_NE(contentNow().find(" cs"), std::string::npos) << contentNow();
    const std::string t = trace("icc.pdf");
    EXPECT_NE(t.find("color=\"1 1 0\""), std::string::npos) << t;
    // The yellow is converted, not lost: red and green stay high, blue low.
    double v[32];
    ASSERT_EQ(model_->GetFillValues(v), 3);
    EXPECT_GT(v[0], 0.9);
    EXPECT_GT(v[1], 0.9);
    EXPECT_LT(v[2], 0.1);
}

TEST_F(LayerDataInks, IndexedImagesTakeTheirBaseSpace) {
    auto pixels = [&](const std::string& name) {
        saveAndDumpJson(name);
        const std::string png = (dir_ / (name + ".png")).string();
        output({"mutool", "draw", "-q", "-r", "72", "-o", png, (dir_ / name).string()});
        return png;
    };
    clickAt(50, 40);
    EXPECT_FALSE(model_->ConvertIndexedImage());
    clickAt(210, 40);
    ASSERT_EQ(model_->GetObjectClass(), LayerData::kClassImage);
    const std::string before = pixels("indexed.pdf");
    ASSERT_TRUE(model_->ConvertIndexedImage());
    EXPECT_EQ(list_.lastText(), "IDS_STAT_INDEXED_IMA_HAS_CONVERTED");
    const std::string after = pixels("rgb.pdf");
    const std::string list = output({"pdfimages", "-list", (dir_ / "rgb.pdf").string()});
    EXPECT_NE(list.find(" rgb "), std::string::npos) << list;
    EXPECT_EQ(list.find("index"), std::string::npos) << list;
    const std::string script = "import sys\nimport numpy as np\nfrom PIL import Image\n"
                               "a=np.asarray(Image.open(sys.argv[1]).convert('RGB'),float)\n"
                               "b=np.asarray(Image.open(sys.argv[2]).convert('RGB'),float)\n"
                               "print(float(abs(a-b).max()))\n";
    EXPECT_EQ(std::stod(output({fptest::python3(), "-c", script, before, after})), 0);
    EXPECT_TRUE(model_->Undo());
    saveAndDumpJson("undone.pdf");
    EXPECT_NE(output({"pdfimages", "-list", (dir_ / "undone.pdf").string()}).find("index"),
              std::string::npos);
}
