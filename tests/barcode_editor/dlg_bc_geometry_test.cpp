// The geometry page of the barcode panel on its own, over a recording listener and the editor's
// language table: each control writes its one setting into the bound barcode and sends its
// change code; the magnification classes, the snapping to a device resolution, the rows shown
// by kind of barcode, the 2D sizes with the size the encoder used, the free-text options, and
// the page's drawing at its default size.
#include "barcode_editor/dlg_bc_geometry.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "base/object.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/tool_environment.h"
#include "view/gev_event_handler.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Listener handed to the page. It keeps the flag of each BarcodeDataChanged event in order of
// arrival and drops events of other names, so a test can compare the whole sequence of change
// codes.
class GeometryRecorder : public GEVNotify {
public:
    void Event(const std::wstring& name, int, int, int flag) override {
        if (name == L"BarcodeDataChanged")
            codes.push_back(flag);
    }
    std::vector<int> codes;
};

// One geometry page in a frame of its own, with the string table, listener and barcode it works
// on. The tests drive it through bind, enter, toggle and pick, then read the barcode, the controls
// and the recorded codes.
struct GeometryPage {
    GeometryPage() {
        // The texts are loaded and set before the page is built, so that they are there when its
        // labels and choices are filled.
        texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(),
                   0);
        SetStringTable(&texts);
        QVXProperties::Instance().Load(L"ENU");
        frame = new wxFrame(nullptr, wxID_ANY, "geometry");
        page = new DlgBCGeometry(frame, &recorder);
        frame->Show();
        fptest::pumpWindows();
    }
    ~GeometryPage() {
        // Destroy on a frame only queues the deletion. Pumping here lets the page go while the
        // recorder, the barcode and the texts still exist, since members are destroyed after this
        // body. The table is unset last, before its storage goes.
        frame->Destroy();
        fptest::pumpWindows();
        SetStringTable(nullptr);
    }
    // Puts a fresh barcode of the type on the page. prepare runs before SetBarcodeData, so its
    // settings reach the page as loaded values and not as edits. The ASSERT leaves bind alone; the
    // calling test goes on.
    void bind(int type, const std::function<void(BarcodeData&)>& prepare = {}) {
        data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
        ASSERT_TRUE(data);
        if (prepare)
            prepare(*data);
        page->SetBarcodeData(data.get());
        // Clears the codes of earlier steps and of binding itself, so that a test counts from
        // here.
        recorder.codes.clear();
    }
    // Types into a field as a user would: the selection makes the paste replace the old text, and
    // the loss of focus is what makes the field take the value over.
    void enter(wxTextCtrl* field, const char* text) {
        field->SelectAll();
        fptest::pasteInto(field, text);
        fptest::sendKillFocus(field);
    }
    // SetValue on a wxCheckBox sends no event, so the click's event is built by hand. The box is
    // changed first, so the handler finds the same new state in the control and in the event.
    void toggle(wxCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(e);
    }
    // Selects an entry by its exact text, case included. A missing entry fails with its name
    // instead of picking a wrong index.
    void pick(wxChoice* c, const wxString& item) {
        const int n = c->FindString(item, true);
        ASSERT_NE(n, wxNOT_FOUND) << item;
        fptest::pickChoice(c, n);
    }
    wxString text(const char* key) { return util.GetText(key); }
    // Unchecked casts: dm() is valid only after bind(kDMatrix) and qr() only after bind(kQR).
    BarcodeDataDMatrix& dm() { return static_cast<BarcodeDataDMatrix&>(*data); }
    BarcodeDataQR& qr() { return static_cast<BarcodeDataQR&>(*data); }

    FPStringTable texts;
    QVXDlgUtil util;
    GeometryRecorder recorder;
    wxFrame* frame = nullptr;
    DlgBCGeometry* page = nullptr;
    // Owns the reference taken over from Create; the page is given the bare pointer.
    ObjRef<BarcodeData> data;
};

class DlgBCGeometryTest : public ::testing::Test {
protected:
    // The unit and the editor flag live in a singleton that outlasts a test, so each test sets
    // them again. The lengths read back from the fields below count on points.
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        QVXSystem::Instance().SetUnit(L"pt");
        QVXSystem::Instance().SetEditorFlag(0);
    }
};

// Type numbers as BarcodeData::Create takes them.
constexpr int kCode128 = 6;
constexpr int kCodabar = 13;
constexpr int kKlebrand = 14;
constexpr int kSick = 17;
constexpr int kEberle = 18;
constexpr int kDMatrix = 27;
constexpr int kQR = 32;
constexpr int kZentrik = 33;
constexpr int kFreeText = 70;

} // namespace

TEST_F(DlgBCGeometryTest, EachControlWritesItsSettingAndSendsItsCode) {
    GeometryPage p;
    DlgBCGeometry* d = p.page;
    // act changes one control, check looks at the barcode and the page afterwards, and code is the
    // single change code expected. The lambdas get the page as a parameter and capture nothing.
    struct Case {
        const char* what;
        int type;
        std::function<void(GeometryPage&)> act;
        std::function<void(GeometryPage&)> check;
        int code;
    };
    // Some entries pin how a value is stored: the resolution 1200 becomes 1200000, "24 x 24"
    // becomes dimension 8, its place in the list after the automatic entry, and 50 % becomes the
    // factor 0.5. A typed 1 % is raised to the lower limit, 0.05.
    const Case cases[] = {
        {"a magnification class", kCode128, [](GeometryPage& q) { q.pick(q.page->m_choiceMagnification, "SC6"); },
         [](GeometryPage& q) {
             EXPECT_NEAR(q.data->GetModuleWidth(), 1.5 * q.data->GetNominalModuleWidth(), 1e-9);
             // With a class chosen, the per cent field shows a text but reports no value of its
             // own. The shown text therefore has to be read through the wxTextCtrl base, past the
             // field's own GetValue.
             EXPECT_EQ(q.page->m_widthPercent->GetValue(), kQVXNoValue);
             EXPECT_EQ(q.page->m_widthPercent->wxTextCtrl::GetValue(), "150%");
         },
         20},
        {"the other width keeps the width", kCode128,
         [](GeometryPage& q) {
             // Picking this entry leaves the width at its nominal value, yet the change code is
             // still sent.
             q.pick(q.page->m_choiceMagnification, q.text("IDS_DLG_GEO_MODULWIDTHOTHER"));
         },
         [](GeometryPage& q) {
             EXPECT_NEAR(q.data->GetModuleWidth(), q.data->GetNominalModuleWidth(), 1e-9);
         },
         20},
        {"a width in per cent", kCode128, [](GeometryPage& q) { q.enter(q.page->m_widthPercent, "91"); },
         [](GeometryPage& q) {
             EXPECT_NEAR(q.data->GetModuleWidth(), 0.91 * q.data->GetNominalModuleWidth(), 1e-9);
             // The classes follow typed widths as well: 91 % of the nominal width is SC1.
             EXPECT_EQ(q.page->m_choiceMagnification->GetStringSelection(), "SC1");
         },
         20},
        {"a width in points", kCode128, [](GeometryPage& q) { q.enter(q.page->m_widthLength, "0.9pt"); },
         [](GeometryPage& q) { EXPECT_NEAR(q.data->GetModuleWidth(), 0.9, 1e-9); }, 20},
        {"optimisation on", kCode128, [](GeometryPage& q) { q.toggle(q.page->m_checkOptimise); },
         [](GeometryPage& q) {
             EXPECT_TRUE(q.data->GetRoundToResolution());
             EXPECT_TRUE(q.page->m_resolution->IsEnabled());
         },
         21},
        {"a device resolution", kCode128, [](GeometryPage& q) { q.enter(q.page->m_resolution, "1200"); },
         [](GeometryPage& q) { EXPECT_EQ(q.data->GetResolution(), 1200000); }, 22},
        {"the line distance of a line code", kSick,
         [](GeometryPage& q) { q.enter(q.page->m_lineDistance, "3pt"); },
         [](GeometryPage& q) { EXPECT_NEAR(q.data->GetBarGap(), 3, 1e-9); }, 23},
        {"the automatic height shows the height the width gives", kCode128,
         [](GeometryPage& q) {
             // A new barcode starts without a fixed height, so one is set first and the barcode
             // bound again to make the choice of the automatic entry a real change. The codes are
             // not cleared after this second binding, so the single 24 expected also shows that it
             // sends nothing.
             q.data->SetBarHeight(40);
             q.page->SetBarcodeData(q.data.get());
             q.pick(q.page->m_choiceHeight, q.text("IDS_DLG_AUTO"));
         },
         [](GeometryPage& q) {
             // A bar height of 0 stands for automatic; the field shows the computed symbol height
             // instead of the 0.
             EXPECT_EQ(q.data->GetBarHeight(), 0);
             double shown = 0;
             ASSERT_TRUE(QVXLenCtrl::ParseLength(
                 q.page->m_height->wxTextCtrl::GetValue().ToStdString(), L"pt", shown));
             // The field holds rounded text, so the comparison is looser than for stored values.
             EXPECT_NEAR(shown, q.data->GetSymbolHeight(), 0.01);
             EXPECT_GT(shown, 3.6);
         },
         24},
        {"a typed height selects the custom entry", kCode128,
         [](GeometryPage& q) { q.enter(q.page->m_height, "40pt"); },
         [](GeometryPage& q) {
             EXPECT_NEAR(q.data->GetBarHeight(), 40, 1e-9);
             EXPECT_EQ(q.page->m_choiceHeight->GetStringSelection(), q.text("IDS_DLG_CUSTOM"));
         },
         24},
        {"the bar width reduction", kCode128, [](GeometryPage& q) { q.enter(q.page->m_reduction, "0.1pt"); },
         [](GeometryPage& q) { EXPECT_NEAR(q.data->GetReduction(), 0.1, 1e-9); }, 25},
        {"a Data Matrix size", kDMatrix, [](GeometryPage& q) { q.pick(q.page->m_choiceSymbolSize, "24 x 24"); },
         [](GeometryPage& q) { EXPECT_EQ(q.dm().GetDimension(), 8); }, 26},
        {"a Data Matrix encoding", kDMatrix, [](GeometryPage& q) { q.pick(q.page->m_choiceEncoding, "C40"); },
         [](GeometryPage& q) { EXPECT_EQ(q.dm().GetEncodation(), 3); }, 27},
        {"a QR version", kQR, [](GeometryPage& q) { fptest::pickChoice(q.page->m_choiceSymbolSize, 5); },
         [](GeometryPage& q) {
             // Entry 0 is automatic, so the index equals the version. A version has 4 * version +
             // 17 modules a side: 4 * 5 + 17 = 37.
             EXPECT_EQ(q.qr().GetVersion(), 5);
             EXPECT_EQ(q.page->m_labelActualSize->GetLabel(), "V05   37 x 37");
         },
         26},
        {"a QR error correction level", kQR, [](GeometryPage& q) { fptest::pickChoice(q.page->m_choiceErrorLevel, 3); },
         [](GeometryPage& q) { EXPECT_EQ(q.qr().GetErrorLevel(), 3); }, 28},
        {"clipping of a free text", kFreeText, [](GeometryPage& q) { q.toggle(q.page->m_checkClipping); },
         [](GeometryPage& q) { EXPECT_TRUE(q.data->GetClippingAllowed()); }, 29},
        {"reduce down to 50 %", kFreeText, [](GeometryPage& q) { q.enter(q.page->m_reduceTo, "50"); },
         [](GeometryPage& q) { EXPECT_NEAR(q.data->GetAutoReduceFactor(), 0.5, 1e-9); }, 30},
        {"reduce down to at least 5 %", kFreeText, [](GeometryPage& q) { q.enter(q.page->m_reduceTo, "1"); },
         [](GeometryPage& q) { EXPECT_NEAR(q.data->GetAutoReduceFactor(), 0.05, 1e-9); }, 30},
        {"the line wrap of a free text", kFreeText, [](GeometryPage& q) { q.toggle(q.page->m_checkWrap); },
         [](GeometryPage& q) { EXPECT_TRUE(q.data->GetWordWrap()); }, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new barcode for each case, so no setting of an earlier case carries over.
        p.bind(c.type);
        c.act(p);
        c.check(p);
        // Compares the whole list: a missing code, a second one or a wrong one fails.
        EXPECT_EQ(p.recorder.codes, std::vector<int>{c.code});
    }
    // A field left as it was sends nothing.
    p.bind(kCode128);
    fptest::sendKillFocus(d->m_widthLength);
    EXPECT_TRUE(p.recorder.codes.empty());
}

// Loads widths at and near the class ratios, then follows typed widths through the rounding to
// device pixels and the limit of the reduction.
TEST_F(DlgBCGeometryTest, MagnificationClassesAndResolutionSnapping) {
    GeometryPage p;
    DlgBCGeometry* d = p.page;
    struct Case {
        double ratio;
        const char* selected;
    };
    // A class is matched with a small tolerance: 0.9105 still counts as SC1 (0.91), 0.912 no
    // longer does. nullptr expects the entry for other widths.
    const Case cases[] = {
        {0.82, "SC0"}, {0.8, nullptr},   {0.9105, "SC1"}, {0.912, nullptr},
        {1.0, "SC2"},  {1.35, "SC5"},    {2.0, "SC9"},    {1.7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // The width is set before binding, so the selection tested here comes from loading a
        // barcode and not from typing.
        p.bind(kCode128, [&](BarcodeData& b) { b.SetModuleWidth(c.ratio * b.GetNominalModuleWidth()); });
        EXPECT_EQ(d->m_choiceMagnification->GetStringSelection(),
                  c.selected ? wxString(c.selected) : p.text("IDS_DLG_GEO_MODULWIDTHOTHER"));
    }
    // At 600 dpi a typed width is rounded to whole device pixels, and shown so.
    p.bind(kCode128);
    // Kept for the reduction check at the end, after the width has been changed several times.
    const double atBind = p.data->GetModuleWidth();
    p.toggle(d->m_checkOptimise);
    p.enter(d->m_resolution, "600");
    p.enter(d->m_widthLength, "1pt");
    // A pixel is 72 / 600 = 0.12 pt. The typed 1 pt is 8.33 pixels, which rounds to 8, so 0.96 pt
    // is stored and "0.960" shown.
    const double pixel = 72.0 / 600;
    EXPECT_NEAR(p.data->GetModuleWidth(), 8 * pixel, 1e-9);
    EXPECT_EQ(d->m_widthLength->wxTextCtrl::GetValue(), wxString::Format("%.3f", 8 * pixel));
    // Off, the width stays as typed.
    p.toggle(d->m_checkOptimise);
    EXPECT_FALSE(d->m_resolution->IsEnabled());
    p.enter(d->m_widthLength, "1pt");
    EXPECT_NEAR(p.data->GetModuleWidth(), 1.0, 1e-9);
    // The reduction's range (half a module either way) is the one set when the barcode came.
    p.enter(d->m_widthLength, "2pt");
    p.enter(d->m_reduction, "0.9pt");
    // The typed 0.9 is cut to half the width at binding. Had the limit followed the present 2 pt,
    // it would be 1 pt and 0.9 would have been kept.
    EXPECT_NEAR(p.data->GetReduction(), 0.5 * atBind, 1e-9);
}

TEST_F(DlgBCGeometryTest, RowsAndStatesFollowTheKindOfBarcode) {
    GeometryPage p;
    DlgBCGeometry* d = p.page;
    struct Case {
        // magnification, widths and lineDistance say whether controls are enabled; heightRow,
        // twoD, errorLevel and reduction whether they are shown; autoHeight whether the height
        // choice has an automatic entry.
        int type;
        bool magnification, widths, heightRow, autoHeight, lineDistance, twoD, errorLevel,
            reduction;
    };
    // All cases run on the same page, so each binding must undo the state of the one before. Code
    // 128 comes again at the end to show that its rows return after the 2D codes.
    const Case cases[] = {
        {kCode128, true, true, true, true, false, false, false, true},
        {kCodabar, true, true, true, false, false, false, false, true},
        {kSick, false, true, true, false, true, false, false, true},
        {kKlebrand, false, false, true, false, false, false, false, true},
        {kEberle, false, false, true, false, false, false, false, true},
        {kDMatrix, false, true, false, false, false, true, false, false},
        {kQR, false, true, false, false, false, true, true, false},
        {kZentrik, false, true, false, false, false, false, false, false},
        {kCode128, true, true, true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        p.bind(c.type);
        EXPECT_EQ(d->m_choiceMagnification->IsEnabled(), c.magnification);
        EXPECT_EQ(d->m_widthPercent->IsEnabled(), c.widths);
        EXPECT_EQ(d->m_widthLength->IsEnabled(), c.widths);
        EXPECT_EQ(d->m_choiceHeight->IsShown(), c.heightRow);
        EXPECT_EQ(d->m_headModuleHeight->IsShown(), c.heightRow);
        if (c.heightRow) {
            EXPECT_EQ(d->m_choiceHeight->FindString(p.text("IDS_DLG_AUTO"), true) != wxNOT_FOUND,
                      c.autoHeight);
            // The custom entry is last whether or not the automatic one is present, so it is
            // looked up from the end.
            EXPECT_EQ(d->m_choiceHeight->GetString(d->m_choiceHeight->GetCount() - 1),
                      p.text("IDS_DLG_CUSTOM"));
        }
        // The line distance appears together with the height row but can be edited for kSick alone
        // among these types.
        EXPECT_EQ(d->m_lineDistance->IsShown(), c.heightRow);
        if (c.heightRow)
            EXPECT_EQ(d->m_lineDistance->IsEnabled(), c.lineDistance);
        // The casts give the braced list one element type; the three controls are of different
        // classes.
        for (wxWindow* w : {static_cast<wxWindow*>(d->m_choiceSymbolSize),
                            static_cast<wxWindow*>(d->m_choiceEncoding),
                            static_cast<wxWindow*>(d->m_labelActualSize)})
            EXPECT_EQ(w->IsShown(), c.twoD);
        EXPECT_EQ(d->m_choiceErrorLevel->IsShown(), c.errorLevel);
        EXPECT_EQ(d->m_reduction->IsShown(), c.reduction);
    }
    // The choices of the 2D codes: the automatic entry, then the sizes and encodings.
    p.bind(kDMatrix);
    // 30 sizes and the automatic entry, so the last index is 30. For QR it is 40 versions and the
    // automatic entry, the last with 4 * 40 + 17 = 177 modules a side.
    EXPECT_EQ(d->m_choiceSymbolSize->GetCount(), 31u);
    EXPECT_EQ(d->m_choiceSymbolSize->GetString(30), "16 x 48");
    EXPECT_EQ(d->m_choiceEncoding->GetString(2), "Base256");
    p.bind(kQR);
    EXPECT_EQ(d->m_choiceSymbolSize->GetCount(), 41u);
    EXPECT_EQ(d->m_choiceSymbolSize->GetString(40), "V40   177 x 177");
    EXPECT_EQ(d->m_choiceEncoding->GetString(4), p.text("IDS_DLG_GEO_UTF8"));
}

TEST_F(DlgBCGeometryTest, TheSizeTheEncoderUsedShowsRedWhenTheChosenOneIsTooSmall) {
    GeometryPage p;
    DlgBCGeometry* d = p.page;
    // Sixty letters are far more than the smallest symbol of either code holds, so choosing entry
    // 1 cannot work, while automatic (0) and the larger entries can.
    const std::string data(60, 'x');
    const wxColour normal = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    struct Case {
        int type;
        int chosen;
        bool red;
    };
    const Case cases[] = {{kDMatrix, 0, false}, {kDMatrix, 1, true}, {kDMatrix, 24, false},
                          {kQR, 0, false},      {kQR, 1, true},      {kQR, 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.chosen));
        p.bind(c.type, [&](BarcodeData& b) { b.SetContent(data.c_str()); });
        fptest::pickChoice(d->m_choiceSymbolSize, c.chosen);
        // Read after the pick, from the encoder's result and not from the choice: the label must
        // name the size really used, which for entry 1 differs from the one chosen.
        const int actual = c.type == kDMatrix ? p.dm().GetSymbol().GetIndex() : p.qr().GetUsedVersion();
        const wxString name = c.type == kDMatrix ? wxString(DMatrixSizeName(actual))
                                                 : wxString::Format("V%02d   %d x %d", actual,
                                                                    4 * actual + 17, 4 * actual + 17);
        EXPECT_EQ(d->m_labelActualSize->GetLabel(), name);
        // Compared as a bool in both directions, so red on a fitting size fails as much as a
        // missing red on one too small.
        EXPECT_EQ(d->m_labelActualSize->GetForegroundColour() == wxColour(255, 0, 0), c.red);
        if (!c.red)
            EXPECT_EQ(d->m_labelActualSize->GetForegroundColour(), normal);
    }
    // The encoding the encoder used.
    p.bind(kDMatrix, [](BarcodeData& b) { b.SetContent("1234567890"); });
    // Digits alone show that the label names the encoding chosen by the encoder: ASCII for Data
    // Matrix, numeric for QR.
    EXPECT_EQ(d->m_labelActualEncoding->GetLabel(), "ASCII");
    p.bind(kQR, [](BarcodeData& b) { b.SetContent("1234567890"); });
    EXPECT_EQ(d->m_labelActualEncoding->GetLabel(), p.text("IDS_DLG_GEO_NUMERIC"));
    // The names run from 1 to 30; 0 and an index past the end both give "Automatic".
    EXPECT_EQ(DMatrixSizeName(0), "Automatic");
    EXPECT_EQ(DMatrixSizeName(31), "Automatic");
    EXPECT_EQ(DMatrixSizeName(25), "8 x 18");
}

TEST_F(DlgBCGeometryTest, AFreeTextHidesTheModuleRowsOnce) {
    GeometryPage p;
    DlgBCGeometry* d = p.page;
    // Set before binding, so the checks below show that the page loads both options; the factor
    // 0.25 appears as "25%".
    p.bind(kFreeText, [](BarcodeData& b) {
        b.SetWordWrap(true);
        b.SetAutoReduceFactor(0.25);
    });
    EXPECT_FALSE(d->m_headModuleWidth->IsShown());
    EXPECT_FALSE(d->m_choiceMagnification->IsShown());
    EXPECT_FALSE(d->m_reduction->IsShown());
    EXPECT_FALSE(d->m_line->IsShown());
    EXPECT_TRUE(d->m_checkWrap->GetValue());
    EXPECT_EQ(d->m_reduceTo->wxTextCtrl::GetValue(), "25%");
    // A barcode afterwards shows only its single controls again, not the module rows whole.
    p.bind(kCode128);
    // The heading stays hidden while the reduction field comes back, so a page that has shown a
    // free text differs from a new one. Other tests should start from a page of their own.
    EXPECT_FALSE(d->m_headModuleWidth->IsShown());
    EXPECT_TRUE(d->m_reduction->IsShown());
    // The barcode page's group of dynamic contents goes.
    GeometryPage q;
    // Called with no barcode bound; hiding the group does not depend on one.
    q.page->HideDynamicContent();
    EXPECT_FALSE(q.page->m_headDynamic->IsShown());
    EXPECT_FALSE(q.page->m_reduceTo->IsShown());
}

// checkWindow builds the window through the function it is given, so this test sets up the texts
// itself instead of using GeometryPage.
TEST_F(DlgBCGeometryTest, ThePageShowsEveryRowUnclipped) {
    FPStringTable texts;
    texts.Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
    SetStringTable(&texts);
    QVXProperties::Instance().Load(L"ENU");
    // A QR shows the most rows: its size, encoding and error correction.
    ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(kQR));
    fptest::WindowCheck check;
    check.name = "dlg_bc_geometry";
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&qr] {
            auto* f = new wxFrame(nullptr, wxID_ANY, "geometry");
            // No listener: the page is only laid out and drawn here, nothing is edited.
            auto* page = new DlgBCGeometry(f, nullptr);
            page->SetBarcodeData(qr.get());
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(page, 1, wxEXPAND);
            // Fits the frame to the page's own minimum size, the tightest layout in which every
            // row must still be whole.
            f->SetSizerAndFit(sizer);
            return static_cast<wxWindow*>(f);
        },
        check);
    // EXPECT and not ASSERT, so a failed check still reaches the reset below, before the local
    // table goes out of scope.
    EXPECT_TRUE(report.ok()) << report.text();
    SetStringTable(nullptr);
}
