// The margins and frame page of the barcode panel on its own, over a recording listener: each
// control writes its one setting into the bound barcode and sends its change code; the ranges
// of the length fields, the rows shown by kind of barcode, and frame and corner marks excluding
// each other.
#include "barcode_editor/dlg_border.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "marks/barcode_data.h"
#include "support/window_check.h"
#include "view/gev_event_handler.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

namespace {

// Only the last argument of "BarcodeDataChanged" events is kept, in arrival order, so one vector
// comparison checks which codes came, how many and in what order. Events of other names are
// dropped.
class BorderRecorder : public GEVNotify {
public:
    void Event(const std::wstring& name, int, int, int flag) override {
        if (name == L"BarcodeDataChanged")
            codes.push_back(flag);
    }
    std::vector<int> codes;
};

struct BorderPage {
    // The page gets the address of the recorder member, so the struct owns both and must stay in
    // place while the window lives.
    BorderPage() {
        frame = new wxFrame(nullptr, wxID_ANY, "border");
        page = new DlgBorder(frame, &recorder);
        frame->Show();
        fptest::pumpWindows();
    }
    // A wxFrame is deleted late, from the event loop, not inside Destroy. Pumping here lets that
    // happen while the recorder and the barcode still exist, since members are destroyed only
    // after this body.
    ~BorderPage() {
        frame->Destroy();
        fptest::pumpWindows();
    }
    // The codes are cleared last, so anything sent while the page takes over the barcode does not
    // count as an answer to the test's own input.
    void bind(int type) {
        data = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
        page->SetBarcodeData(data.get());
        recorder.codes.clear();
    }
    // Selecting everything first makes the pasted text replace the old value instead of being
    // inserted into it. The kill-focus event stands for the user leaving the field.
    void enter(QVXLenCtrl* field, const char* text) {
        field->SelectAll();
        fptest::pasteInto(field, text);
        fptest::sendKillFocus(field);
    }
    // wxCheckBox::SetValue sends no event, so the click is completed by hand. The box gets its new
    // state first, because a handler may read either the box or the event's integer, and both must
    // agree.
    void toggle(wxCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(e);
    }
    BorderRecorder recorder;
    wxFrame* frame = nullptr;
    DlgBorder* page = nullptr;
    ObjRef<BarcodeData> data;
};

class DlgBorderTest : public ::testing::Test {
protected:
    // Unit and editor flag live in a singleton shared by the whole process, so each test sets them
    // anew. The typed texts are bare numbers and count as millimetres only under this unit.
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        QVXSystem::Instance().SetUnit(L"mm");
        QVXSystem::Instance().SetEditorFlag(false);
    }
};

// Points per millimetre, 72 to the inch of 25.4 mm, about 2.8346. The barcode stores points, so a
// typed 3 must read back as about 8.504.
constexpr double kMm = 72 / 25.4;

} // namespace

TEST_F(DlgBorderTest, EachFieldWritesItsSettingAndSendsItsCode) {
    BorderPage p;
    struct Case {
        QVXLenCtrl* field;
        const char* text;
        std::function<double(const BarcodeData&)> read;
        double points;
        int code;
    };
    DlgBorder* d = p.page;
    // "-5" lies on the lower limit and passes unchanged as about -14.17 points, while "-6" ends at
    // the same value. "120" ends at 100 mm, about 283.46 points.
    const Case cases[] = {
        {d->m_marginTop, "3", [](const BarcodeData& b) { return b.GetTopMargin(); }, 3 * kMm, 60},
        {d->m_marginBottom, "4", [](const BarcodeData& b) { return b.GetBottomMargin(); }, 4 * kMm, 61},
        {d->m_marginLeft, "-5", [](const BarcodeData& b) { return b.GetLeftMargin(); }, -5 * kMm, 62},
        // Outside the range: clamped to -5 mm and 100 mm.
        {d->m_marginRight, "-6", [](const BarcodeData& b) { return b.GetRightMargin(); }, -5 * kMm, 63},
        {d->m_marginTop, "120", [](const BarcodeData& b) { return b.GetTopMargin(); }, 100 * kMm, 60},
        {d->m_frameWidth, "0.5", [](const BarcodeData& b) { return b.GetFrameSize(); }, 0.5 * kMm, 66},
    };
    // Each case gets a new barcode, so the second one for the top margin does not start from the 3
    // mm of the first. Comparing the whole vector also fails on a second, unwanted code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        p.bind(6);
        p.enter(c.field, c.text);
        EXPECT_NEAR(c.read(*p.data), c.points, 1e-3);
        EXPECT_EQ(p.recorder.codes, std::vector<int>{c.code});
    }
    // The triangle distance of a line code.
    p.bind(17);
    // The rest of the test types into this row, so a hidden row ends the test here.
    ASSERT_TRUE(d->m_triangleDistance->IsShown());
    p.enter(d->m_triangleDistance, "7");
    // A line code keeps the triangle distance in its binary value, in points: 7 mm reads back as
    // about 19.84.
    EXPECT_NEAR(p.data->GetBinaryValue(), 7 * kMm, 1e-3);
    EXPECT_EQ(p.recorder.codes, std::vector<int>{70});
    // A field left as it was sends nothing.
    p.recorder.codes.clear();
    // The focus leaves without any typing, so a code here would mean that the page reports a visit
    // and not a change.
    fptest::sendKillFocus(d->m_marginTop);
    EXPECT_TRUE(p.recorder.codes.empty());
}

TEST_F(DlgBorderTest, CheckBoxesFrameAndCornersExcludeEachOther) {
    BorderPage p;
    DlgBorder* d = p.page;
    p.bind(6);
    // The corner marks go on first, so that switching on the frame has something to push out.
    p.toggle(d->m_checkCorners);
    EXPECT_TRUE(p.data->HasCornerMarks());
    p.toggle(d->m_checkFrame);
    EXPECT_TRUE(d->m_checkFrame->GetValue());
    EXPECT_FALSE(d->m_checkCorners->GetValue());
    EXPECT_TRUE(p.data->HasRectFrame());
    EXPECT_FALSE(p.data->HasCornerMarks());
    // Code 65 comes from the first toggle and 64 from the second. The corner marks that the frame
    // switches off send no further 65.
    EXPECT_EQ(p.recorder.codes, (std::vector<int>{65, 64}));
    p.toggle(d->m_checkLightMargin);
    EXPECT_TRUE(p.data->HasMarginIndicator());
    EXPECT_EQ(p.recorder.codes.back(), 67);
    // The new bind empties the recorder, so the codes below start with the triangles. Start and
    // end triangle are held in the barcode's binary options 1 and 2.
    p.bind(17);
    p.toggle(d->m_checkStartTriangle);
    p.toggle(d->m_checkEndTriangle);
    EXPECT_TRUE(p.data->GetBinaryOption1());
    EXPECT_TRUE(p.data->GetBinaryOption2());
    EXPECT_EQ(p.recorder.codes, (std::vector<int>{68, 69}));
}

TEST_F(DlgBorderTest, RowsAndStatesFollowTheKindOfBarcode) {
    BorderPage p;
    DlgBorder* d = p.page;
    struct Case {
        int type;
        bool device;
        bool triangles, indicatorShown, indicatorEnabled, marginsEnabled;
    };
    // All rows run on one page, so their order matters: type 6 after type 17 proves that the
    // triangle row is hidden again and not merely hidden at the start.
    const Case cases[] = {
        {6, false, false, true, true, true},    // Code 128
        {17, false, true, true, false, true},   // SICK, a line code
        {6, false, false, true, true, true},    // back to a barcode: the row hides again
        {33, false, false, true, false, false}, // Zentrik
        {6, true, false, true, false, true},    // device mode restricts the indicator
        {17, true, true, true, false, true},
        {70, false, false, false, false, true}, // free text: no indicator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.device ? " device" : ""));
        // The flag is set before the bind, because the page sets the state of its rows while it
        // takes over the barcode.
        QVXSystem::Instance().SetEditorFlag(c.device);
        p.bind(c.type);
        ASSERT_TRUE(p.data);
        for (wxWindow* w : {static_cast<wxWindow*>(d->m_checkStartTriangle),
                            static_cast<wxWindow*>(d->m_iconEndTriangle),
                            static_cast<wxWindow*>(d->m_triangleDistance),
                            static_cast<wxWindow*>(d->m_labelDistance)})
            EXPECT_EQ(w->IsShown(), c.triangles);
        EXPECT_EQ(d->m_checkLightMargin->IsShown(), c.indicatorShown);
        EXPECT_EQ(d->m_iconLightMargin->IsShown(), c.indicatorShown);
        // For a hidden indicator the enabled state is not compared, so that column has no effect
        // in the row of type 70.
        if (c.indicatorShown)
            EXPECT_EQ(d->m_checkLightMargin->IsEnabled(), c.indicatorEnabled);
        for (wxWindow* w : {static_cast<wxWindow*>(d->m_marginTop),
                            static_cast<wxWindow*>(d->m_frameWidth),
                            static_cast<wxWindow*>(d->m_checkFrame),
                            static_cast<wxWindow*>(d->m_checkCorners)})
            EXPECT_EQ(w->IsEnabled(), c.marginsEnabled);
    }
    // The flag would otherwise outlast this loop in the singleton and reach the window check
    // below.
    QVXSystem::Instance().SetEditorFlag(false);
    // The page at its default size, its texts a third longer too, every control unclipped.
    fptest::WindowCheck check;
    check.name = "dlg_border";
    // This test installs no string table, so the check has to accept placeholder texts.
    check.rejectPlaceholders = false;
    // A line code shows every row; the page keeps the barcode while the check runs.
    ObjRef<BarcodeData> line = ObjRef<BarcodeData>::adopt(BarcodeData::Create(17));
    // The barcode is created outside the lambda and outlives the window built in it. It is set
    // before the sizer fits the frame, so the fitted size has room for the triangle rows too.
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [&line] {
            auto* f = new wxFrame(nullptr, wxID_ANY, "border");
            auto* page = new DlgBorder(f, nullptr);
            page->SetBarcodeData(line.get());
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(page, 1, wxEXPAND);
            f->SetSizerAndFit(sizer);
            return static_cast<wxWindow*>(f);
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}
