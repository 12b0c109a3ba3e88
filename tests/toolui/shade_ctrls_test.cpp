// The cell picker and the shading strips: the stop rules of the working list (nearest stop,
// moving between neighbours, deleting, colours between stops), the picker's clicks and drawn
// cells, the ramp's bands, and the stop strip driven by mouse events over a shading held in
// memory.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_bit_array.h"
#include "toolui/kvui_shade_ctrl.h"
#include "toolui/shade_stops.h"

namespace {

// A shading in memory: RGB stops; applying copies the working list back.
class MemoryShade : public ShadeStopModel {
public:
    // The working list starts as a copy of the shading, so a test can edit stops at once.
    // LoadStops reads the member, already filled from the moved parameter, and the virtual call
    // runs this class's own version.
    explicit MemoryShade(std::vector<ShadeStop> shading) : shading(std::move(shading)) {
        LoadStops();
    }
    bool HasEditableShade() const override { return editable; }
    // Overwrites the working list, so edits not yet applied are lost; the result is false when the
    // shading has no stops.
    bool LoadStops() override {
        stops_ = shading;
        return !stops_.empty();
    }
    // Commits the working list. The counter tells edits that stayed in the list from those that
    // reached the shading, and one commit from several.
    void ApplyStops() override {
        shading = stops_;
        ++applied;
    }
    // The first three values pass through as red, green and blue; missing ones become 0 and
    // further ones are ignored, so {0.5} gives (0.5, 0, 0).
    void ColorValueToRGB(const std::vector<double>& values, double rgb[3]) const override {
        for (int i = 0; i < 3; ++i)
            rgb[i] = i < static_cast<int>(values.size()) ? values[i] : 0;
    }
    std::vector<ShadeStop> shading;
    bool editable = true;
    int applied = 0;
};

// Colours follow the position, red rising and blue falling: 0.3 gets {0.3, 0, 0.7}. Nothing sorts
// here, so callers pass ascending positions.
std::vector<ShadeStop> stopsAt(std::initializer_list<double> positions) {
    std::vector<ShadeStop> out;
    for (double p : positions)
        out.push_back({p, {p, 0, 1 - p}});
    return out;
}

uint32_t pixel(const wxImage& image, int x, int y) {
    return (uint32_t(image.GetRed(x, y)) << 16) | (uint32_t(image.GetGreen(x, y)) << 8) |
           image.GetBlue(x, y);
}

// leftDown is the state of the button during the event: true for a press and for motion in a drag,
// false for the release.
wxMouseEvent mouse(wxEventType type, int x, int y, bool leftDown) {
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = leftDown;
    return e;
}

TEST(ShadeStopsTest, NearestStopsWithinReachAndTheLowerOnATie) {
    MemoryShade shade(stopsAt({0, 0.3, 0.32, 0.5, 1}));
    struct Case {
        double position;
        int stop;
    };
    // The reach shows at 0.5: 0.52 still finds stop 3, 0.53 does not. 0.31 lies midway between 0.3
    // and 0.32 and takes the lower index, while 0.315 is nearer to 0.32. Positions outside 0..1
    // find the end stops however far off they are.
    const Case cases[] = {
        {0.51, 3},  {0.49, 3}, {0.52, 3}, {0.53, -1}, {0.31, 1},
        {0.315, 2}, {-0.5, 0}, {1.2, 4},  {0.015, 0}, {0.9, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shade.FindStopAt(c.position), c.stop) << c.position;
    MemoryShade single(stopsAt({0.5}));
    EXPECT_EQ(single.FindStopAt(0.5), -1) << "fewer than two stops";
}

TEST(ShadeStopsTest, InnerStopsMoveBetweenTheirNeighboursAndDelete) {
    struct Case {
        double low, high, target, result;
    };
    // A moved stop keeps 0.02 from both neighbours, so between 0.40 and 0.60 the target 0.59
    // becomes 0.58. A gap of 0.03 has no room for two such margins, and the stop ends in the
    // middle, 0.415, whatever the target.
    const Case cases[] = {
        {0.40, 0.43, 0.0, 0.415}, {0.40, 0.43, 0.9, 0.415}, {0.40, 0.60, 0.59, 0.58},
        {0.40, 0.60, 0.41, 0.42}, {0.40, 0.60, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        MemoryShade shade(stopsAt({0, c.low, (c.low + c.high) / 2, c.high, 1}));
        ASSERT_TRUE(shade.MoveStop(2, c.target));
        EXPECT_NEAR(shade.stops()[2].position, c.result, 1e-12) << c.low << ".." << c.high;
    }
    MemoryShade shade(stopsAt({0, 0.5, 1}));
    // The end stops can be neither moved nor deleted, and an index past the end is refused. The
    // one deletion that succeeds comes last, because it shifts the index of the final stop.
    EXPECT_FALSE(shade.MoveStop(0, 0.2));
    EXPECT_FALSE(shade.MoveStop(2, 0.8));
    EXPECT_FALSE(shade.MoveStop(7, 0.8));
    EXPECT_FALSE(shade.DeleteStop(0));
    EXPECT_FALSE(shade.DeleteStop(2));
    EXPECT_TRUE(shade.DeleteStop(1));
    EXPECT_EQ(shade.stopCount(), 2);
}

TEST(ShadeStopsTest, ColoursBetweenStopsAndStopsSetInOrder) {
    MemoryShade shade({{0, {0, 0, 0}}, {0.5, {1, 0, 0}}, {1, {1, 1, 1}}});
    // Halfway between the stops at 0 and 0.5 red is 0.5; a position before the first stop gets
    // that stop's colour. Exact comparison works since these fractions have exact binary forms.
    EXPECT_EQ(shade.GetStopColor(0.25), (std::vector<double>{0.5, 0, 0}));
    EXPECT_EQ(shade.GetStopColor(0.75), (std::vector<double>{1, 0.5, 0.5}));
    EXPECT_EQ(shade.GetStopColor(-1), (std::vector<double>{0, 0, 0}));
    // No stop lies at 0.3, so one is inserted in position order at index 1, which pushes the stop
    // at 0.5 to index 2.
    shade.SetStopColor(0.3, {0, 1, 0});
    ASSERT_EQ(shade.stopCount(), 4);
    EXPECT_DOUBLE_EQ(shade.stops()[1].position, 0.3);
    shade.SetStopColor(0.5, {0, 0, 1});
    EXPECT_EQ(shade.stopCount(), 4) << "the stop at that place takes the colour";
    EXPECT_EQ(shade.stops()[2].values, (std::vector<double>{0, 0, 1}));
}

class ShadeCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ =
            new wxFrame(GetAcrobatFrame(), wxID_ANY, "shades", wxDefaultPosition, wxSize(400, 200));
        // The frame owns the panel and the panel owns the controls a test adds, so destroying the
        // frame is enough to free them.
        panel_ = new wxPanel(frame_);
    }
    void TearDown() override {
        // The frame is still null if SetUp ended before creating it. Destroying a top-level window
        // only queues its deletion, hence the pumping afterwards.
        if (frame_)
            frame_->Destroy();
        fptest::pumpWindows();
    }
    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

struct Clicks {
    std::vector<int> cells;
    static void heard(void* data, int cell) { static_cast<Clicks*>(data)->cells.push_back(cell); }
};

TEST_F(ShadeCtrlsTest, ThePickerTurnsOneCellOnAtATime) {
    auto* picker =
        new KVUIBitArray(panel_, wxID_ANY, wxNullBitmap, wxPoint(10, 10), wxSize(37, 37));
    // Cells count row by row from 0, so the 0 at the end disables cell 8, bottom right. Three
    // cells of 12 pixels and the closing grid line make the 37 pixels of the control.
    const int enabled[9] = {1, 1, 1, 1, 1, 1, 1, 1, 0};
    picker->SetData(3, 3, 12, *wxBLUE, KVUIBitArray::Cells::Single, KVUIBitArray::Reclick::Ignored,
                    enabled);
    Clicks clicks;
    picker->clickHandler = &Clicks::heard;
    picker->clickHandlerData = &clicks;
    // No cell has index -1, yet the picker must have its bitmap afterwards. The handler is already
    // set, so the list {4} after the first click also proves that this call reported nothing.
    picker->ToggleBit(-1);
    ASSERT_TRUE(picker->GetBitmap().IsOk());

    auto click = [&](int x, int y) {
        wxMouseEvent e = mouse(wxEVT_LEFT_UP, x, y, false);
        picker->GetEventHandler()->ProcessEvent(e);
    };
    // 18 falls in the second column and second row: 1 * 3 + 1 = cell 4. The picker acts on the
    // release of the button; no press is sent.
    click(18, 18);
    EXPECT_EQ(clicks.cells, std::vector<int>{4});
    EXPECT_TRUE(picker->IsOn(4));
    click(18, 18);
    EXPECT_EQ(clicks.cells, std::vector<int>{4}) << "the last toggled cell again: nothing";
    click(12, 5); // on the first vertical line: the cell before it
    EXPECT_EQ(clicks.cells, (std::vector<int>{4, 0}));
    EXPECT_TRUE(picker->IsOn(0));
    EXPECT_FALSE(picker->IsOn(4));
    click(30, 30); // disabled
    click(40, 5);  // beyond the last column
    click(-1, 5);
    EXPECT_EQ(clicks.cells, (std::vector<int>{4, 0}));

    // The samples at (6, 6) and (18, 18) are the middles of cells 0 and 4, clear of the grid lines
    // at multiples of 12.
    const wxImage image = picker->GetBitmap().ConvertToImage();
    EXPECT_EQ(pixel(image, 6, 6), 0x0000FFu) << "cell 0 on";
    EXPECT_EQ(pixel(image, 18, 18), 0xFFFFFFu) << "cell 4 off again";
    EXPECT_EQ(pixel(image, 12, 5), 0xADB2B5u) << "grid line";
    EXPECT_EQ(pixel(image, 5, 0), 0x707070u) << "frame";
    EXPECT_EQ(pixel(image, 1, 0), 0x868686u) << "rounded corner";
    EXPECT_EQ(pixel(image, 36, 35), 0x868686u);

    // With reclick and without single selection cells toggle on their own.
    auto* multi = new KVUIBitArray(panel_, wxID_ANY, wxNullBitmap, wxPoint(60, 10), wxSize(25, 13));
    // One row of two cells needs 25 by 13 pixels. Without an enabled array both cells still react.
    multi->SetData(1, 2, 12, *wxRED, KVUIBitArray::Cells::Many, KVUIBitArray::Reclick::Allowed,
                   nullptr);
    multi->ToggleBit(0);
    multi->ToggleBit(1);
    EXPECT_TRUE(multi->IsOn(0) && multi->IsOn(1));
    wxMouseEvent e = mouse(wxEVT_LEFT_UP, 20, 6, false);
    multi->GetEventHandler()->ProcessEvent(e);
    EXPECT_FALSE(multi->IsOn(1));
    EXPECT_TRUE(multi->IsOn(0));
}

TEST_F(ShadeCtrlsTest, TheRampPaintsWholeBands) {
    MemoryShade shade({{0, {0, 0, 0}}, {1, {1, 1, 1}}});
    auto* ramp = new KVUIShadeCtrl(panel_, wxID_ANY, &shade);
    EXPECT_TRUE(ramp->cursor().IsOk());
    struct Case {
        int width, bands, bandWidth;
    };
    // Bands have whole pixel widths, so a remainder can stay free: 95 pixels hold 9 bands of 10
    // and leave 5 unpainted, and 8 pixels hold none.
    for (const Case& c : {Case{90, 10, 9}, Case{100, 10, 10}, Case{95, 9, 10}, Case{8, 0, 0}}) {
        EXPECT_EQ(KVUIShadeCtrl::BandCount(c.width), c.bands) << c.width;
        wxBitmap bitmap(c.width, 6, 24);
        wxMemoryDC dc(bitmap);
        // Magenta cannot come from a black-to-white shading, so unpainted columns stand out.
        dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
        dc.Clear();
        ramp->DrawRamp(dc, c.width, 6);
        // The bitmap must be released from the device context before it is read.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        for (int i = 0; i < c.bands; ++i) {
            // A band takes the colour at its left edge, cut to a whole number: band 5 of 10 gives
            // 127, and the last one 229, not white.
            const int grey = static_cast<int>(static_cast<double>(i) / c.bands * 255);
            const uint32_t expected = (uint32_t(grey) << 16) | (grey << 8) | grey;
            EXPECT_EQ(pixel(image, i * c.bandWidth, 3), expected) << c.width << " band " << i;
            EXPECT_EQ(pixel(image, (i + 1) * c.bandWidth - 1, 3), expected);
        }
        for (int x = c.bands * c.bandWidth; x < c.width; ++x)
            EXPECT_EQ(pixel(image, x, 3), 0xFF00FFu) << c.width << " unpainted at " << x;
    }
    // The first band would be black here, so a white pixel shows that DrawRamp stopped before
    // painting.
    shade.editable = false;
    wxBitmap bitmap(90, 6, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    ramp->DrawRamp(dc, 90, 6);
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(pixel(bitmap.ConvertToImage(), 0, 3), 0xFFFFFFu) << "no editable shading";
}

// The strip with its stop menu answered here.
class TestPositionCtrl : public KVUIPositionCtrl {
public:
    using KVUIPositionCtrl::KVUIPositionCtrl;
    int menus = 0;
    wxString menuText;

protected:
    // No popup opens, so the test does not wait for a choice. The label is read while the menu is
    // asked for, without mnemonic marks.
    void ShowStopMenu(const wxPoint&) override {
        ++menus;
        menuText = stopMenu()->GetLabelText(kDeleteStopId);
    }
};

struct Changes {
    std::vector<std::string> seen;
    static void heard(void* data, int changed, int moved) {
        // Both flags are kept as text: "0,0" for a click that only places the marker, "1,1" after
        // a drag, "1,0" after a deletion.
        static_cast<Changes*>(data)->seen.push_back(std::to_string(changed) + "," +
                                                    std::to_string(moved));
    }
};

TEST_F(ShadeCtrlsTest, TheStopStripSnapsInsertsMovesAndDeletesStops) {
    MemoryShade shade({{0, {0, 0, 0}}, {0.5, {1, 0, 0}}, {1, {1, 1, 1}}});
    auto* strip = new TestPositionCtrl(panel_, wxID_ANY, &shade, wxPoint(0, 0), wxSize(201, 6));
    // The x values below rely on this width: pixels 0 to 200 stand for positions 0 to 1, so x 102
    // is 0.51 and x 106 is 0.53.
    ASSERT_EQ(strip->GetClientSize().x, 201);
    Changes changes;
    strip->changeHandler = &Changes::heard;
    strip->changeHandlerData = &changes;
    auto send = [&](wxEventType type, int x, bool leftDown) {
        wxMouseEvent e = mouse(type, x, 2, leftDown);
        strip->GetEventHandler()->ProcessEvent(e);
    };

    // A click 0.01 from a stop snaps onto it; 0.03 away selects nothing.
    send(wxEVT_LEFT_DOWN, 102, true);
    EXPECT_EQ(strip->selectedStop, 1);
    EXPECT_EQ(strip->markerX, 100);
    EXPECT_DOUBLE_EQ(strip->GetMarkerPosition(), 0.5);
    send(wxEVT_LEFT_UP, 102, false);
    send(wxEVT_LEFT_DOWN, 106, true);
    EXPECT_EQ(strip->selectedStop, -1);
    EXPECT_EQ(strip->markerX, 106);
    send(wxEVT_LEFT_UP, 106, false);
    EXPECT_EQ(changes.seen, (std::vector<std::string>{"0,0", "0,0"}));
    EXPECT_EQ(shade.applied, 0);

    // Dragging from a free place inserts a stop in the shading's colour there and moves it.
    send(wxEVT_LEFT_DOWN, 60, true);
    // The new stop takes its colour from the place of the press: 0.3 of the way to 0.5 gives red
    // 0.6. Position 0.35, reached by this motion, would have given 0.7.
    send(wxEVT_MOTION, 70, true);
    ASSERT_EQ(shade.stopCount(), 4);
    EXPECT_EQ(strip->selectedStop, 1);
    EXPECT_TRUE(strip->dragging);
    EXPECT_DOUBLE_EQ(shade.stops()[1].values[0], 0.6) << "the colour at 0.3";
    send(wxEVT_MOTION, 80, true);
    send(wxEVT_LEFT_UP, 80, false);
    EXPECT_FALSE(strip->dragging);
    // The committed list is read here: two motions and the release reach the shading as a single
    // apply.
    EXPECT_DOUBLE_EQ(shade.shading[1].position, 0.4);
    EXPECT_EQ(shade.applied, 1);
    EXPECT_EQ(strip->markerX, 80);
    EXPECT_EQ(changes.seen.back(), "1,1");

    // Its marker and the other stops as the strip draws them.
    {
        wxBitmap bitmap(201, 6, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        strip->DrawStrip(dc, 201);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        EXPECT_EQ(pixel(image, 2, 2), 0x000000u) << "first stop, black";
        EXPECT_EQ(pixel(image, 100, 2), 0xFF0000u) << "the red stop at 0.5";
        EXPECT_EQ(pixel(image, 197, 2), 0xFFFFFFu) << "last stop, white, at w - 6";
        // Its own colour is a dark red, so black shows that the selection overrides it. Column 90
        // lies between two stops and keeps the background.
        EXPECT_EQ(pixel(image, 80, 2), 0x000000u) << "the selected stop in black";
        EXPECT_EQ(pixel(image, 90, 2), 0xFFFFFFu);
    }

    // The popup opens over an inner stop only; its item deletes the stop.
    wxMouseEvent right(wxEVT_RIGHT_DOWN);
    right.m_x = 80;
    strip->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(strip->menus, 1);
    EXPECT_EQ(strip->menuText, "Delete");
    // Sent straight to the strip in place of a choice in the menu; it deletes the selected stop,
    // index 1.
    wxCommandEvent remove(wxEVT_MENU, KVUIPositionCtrl::kDeleteStopId);
    remove.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(remove);
    EXPECT_EQ(shade.shading.size(), 3u);
    EXPECT_EQ(shade.applied, 2);
    EXPECT_EQ(strip->selectedStop, 0) << "the marker back at the first stop";
    EXPECT_EQ(changes.seen.back(), "1,0");
    // The selected stop is now an end stop, and x 80, position 0.4, is out of reach of the one at
    // 0.5.
    strip->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(strip->menus, 1) << "not over the first stop";

    // Without an editable shading: no menu and nothing drawn.
    send(wxEVT_LEFT_DOWN, 100, true);
    send(wxEVT_LEFT_UP, 100, false);
    shade.editable = false;
    strip->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(strip->menus, 1);

    strip->SetMarker(-1, KVUIPositionCtrl::Snap::Off);
    EXPECT_EQ(strip->selectedStop, -1);
    EXPECT_EQ(strip->GetMarkerPosition(), 0);
    // A height of -1 leaves the strip's own minimum height of 5.
    strip->SetMinimumSize(120, -1);
    EXPECT_EQ(strip->GetMinSize(), wxSize(120, 5));
}

TEST_F(ShadeCtrlsTest, TheStripsPaintInTheirWindows) {
    MemoryShade shade({{0, {0, 0, 1}}, {0.5, {1, 0, 0}}, {1, {1, 1, 0}}});
    auto* strip = new KVUIPositionCtrl(panel_, wxID_ANY, &shade, wxPoint(20, 20), wxSize(181, 6));
    // Without a border the ramp can use its full 180 pixels, on which the band arithmetic below
    // depends.
    auto* ramp = new KVUIShadeCtrl(panel_, wxID_ANY, &shade, wxPoint(20, 30), wxSize(180, 20),
                                   wxBORDER_NONE);
    // With the marker taken away no stop is drawn in the selection's black, so the colours can be
    // checked.
    strip->SetMarker(-1, KVUIPositionCtrl::Snap::Off);
    ASSERT_TRUE(fptest::showAndSettle(frame_));
    fptest::WindowImage image = fptest::drawWindow(frame_);
    image.writePng(fptest::windowImageFile("shade_strips_default"));
    const fptest::WindowRect s = fptest::rectInTopLevel(strip);
    const fptest::WindowRect r = fptest::rectInTopLevel(ramp);
    EXPECT_EQ(image.at(s.x + 2, s.y + 2), 0x0000FFu) << "the first stop";
    EXPECT_EQ(image.at(s.x + 90, s.y + 2), 0xFF0000u) << "the stop at 0.5";
    EXPECT_EQ(image.at(r.x + 3, r.y + 10), 0x0000FFu) << "the ramp's first band";
    // Band 10 of 20 starts at 0.5 of the ramp, exactly on the red stop; the sample lies 2 pixels
    // inside it, at 92.
    const int band = 180 / KVUIShadeCtrl::BandCount(180); // 20 bands of 9
    EXPECT_EQ(image.at(r.x + 10 * band + 2, r.y + 10), 0xFF0000u) << "the band at 0.5";
}

} // namespace
