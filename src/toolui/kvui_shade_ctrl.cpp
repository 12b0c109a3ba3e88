/*
 * Lets the user pick, insert, move and delete the colour stops of one shading in a marker strip,
 * and draws that shading's colours as a banded ramp. Both controls hold a plain pointer to a
 * ShadeStopModel and ask it for stops and colours when they paint. In the strip a left press sets
 * the marker and the selection, motion with a button held drags the marker, and the release writes
 * the new position to the model. Moves and deletions are followed by ApplyStops before the strip
 * tells its owner through changeHandler.
 */
#include "toolui/kvui_shade_ctrl.h"

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>

#include "toolui/app_text_wx.h"
#include "toolui/screen_colour.h"
#include "toolui/shade_stops.h"
#include "toolui/tool_environment.h"

namespace {

wxColour shadeStripRgb(const ShadeStopModel& model, const std::vector<double>& values) {
    double rgb[3] = {0, 0, 0};
    model.ColorValueToRGB(values, rgb);
    return ScreenRgb(rgb);
}

// DrawStrip's offsets rest on this 5: minus 2 centres a square on its pixel, and w - 6 leaves one
// pixel free at the right edge.
constexpr int kShadeMarkerSide = 5;
// "i16_crosshair_cursor_def.png", hot spot in its middle.
constexpr int kShadeCursorImage = 411;

} // namespace

// ---- the stop strip ----

// clang-format off
wxBEGIN_EVENT_TABLE(KVUIPositionCtrl, wxControl)
    EVT_PAINT(KVUIPositionCtrl::OnPaint)
    EVT_LEFT_DOWN(KVUIPositionCtrl::OnLeftDown)
    EVT_LEFT_UP(KVUIPositionCtrl::OnLeftUp)
    EVT_MOTION(KVUIPositionCtrl::OnMotion)
    EVT_RIGHT_DOWN(KVUIPositionCtrl::OnRightDown)
    EVT_MENU(KVUIPositionCtrl::kDeleteStopId, KVUIPositionCtrl::OnMenu)
wxEND_EVENT_TABLE();
// clang-format on

KVUIPositionCtrl::KVUIPositionCtrl(wxWindow* parent, wxWindowID id, ShadeStopModel* model,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxValidator& validator, const wxString& name)
    : wxControl(parent, id, pos, size, style, validator, name), stopModel(model),
      stopMenu_(std::make_unique<wxMenu>()) {
    // The id leads the command to OnMenu through the event table. PopupMenu does not take the menu
    // over, so one menu serves every popup.
    stopMenu_->Append(kDeleteStopId, AppWxText("IDS_BUTT_DELETE"));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

// Defined here because unique_ptr needs the whole wxMenu type to delete it, and the header only
// declares that class.
KVUIPositionCtrl::~KVUIPositionCtrl() = default;

// The first pixel is 0 and the last is 1, hence w - 1: in a strip 101 wide, x 25 gives 0.25. A
// width of 0 or 1 gives 0 instead of a division by zero. An x outside the strip is not clamped.
double KVUIPositionCtrl::fractionOf(int x) const {
    const int w = stripWidth();
    return w > 1 ? static_cast<double>(x) / (w - 1) : 0;
}

void KVUIPositionCtrl::SetMarker(int x, Snap snap) {
    if (x == -1) {
        markerX = -1;
        selectedStop = -1;
        return;
    }
    // With Snap::Off the selection stays as it was; a drag relies on this to keep hold of its stop
    // while passing over others.
    if (snap == Snap::ToStop && stopModel) {
        selectedStop = stopModel->FindStopAt(fractionOf(x));
        if (selectedStop >= 0)
            x = static_cast<int>(
                std::lround(stopModel->stops()[selectedStop].position * (stripWidth() - 1)));
    }
    markerX = x;
}

// A cleared marker (-1) and one on the first pixel both answer 0.
double KVUIPositionCtrl::GetMarkerPosition() const {
    return markerX <= 0 ? 0 : fractionOf(markerX);
}

void KVUIPositionCtrl::SetMinimumSize(int width, int height) {
    SetMinSize(wxSize(width, height == -1 ? 5 : height));
}

void KVUIPositionCtrl::OnLeftDown(wxMouseEvent& event) {
    if (!event.LeftIsDown())
        return;
    SetMarker(event.GetX(), Snap::ToStop);
    if (changeHandler)
        changeHandler(changeHandlerData, 0, 0);
    Refresh();
}

void KVUIPositionCtrl::OnMotion(wxMouseEvent& event) {
    // Motion without a button ends a drag whose release did not reach this window; MoveStop is not
    // called for it.
    if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        dragging = false;
        return;
    }
    if (!stopModel)
        return;
    if (!dragging && selectedStop == -1) {
        // Dragging from a free place inserts a stop there in the shading's colour at it.
        const double at = fractionOf(markerX);
        stopModel->SetStopColor(at, stopModel->GetStopColor(at));
        // MoveStop needs an index at the release, so the new stop is looked up once it is in the
        // model.
        selectedStop = stopModel->FindStopAt(at);
    }
    dragging = true;
    SetMarker(event.GetX(), Snap::Off);
    Refresh();
}

void KVUIPositionCtrl::OnLeftUp(wxMouseEvent& event) {
    // A plain click ends here and leaves the stops alone.
    if (!dragging)
        return;
    dragging = false;
    // The model is told of the move only now, not during the drag. If it refuses, neither
    // ApplyStops nor the handler runs.
    if (stopModel && stopModel->MoveStop(selectedStop, fractionOf(event.GetX()))) {
        stopModel->ApplyStops();
        // The marker takes the position the model holds after the move, not the mouse's.
        markerX = static_cast<int>(
            std::lround(stopModel->stops()[selectedStop].position * (stripWidth() - 1)));
        if (changeHandler)
            changeHandler(changeHandlerData, 1, 1);
    }
    Refresh();
}

void KVUIPositionCtrl::OnRightDown(wxMouseEvent& event) {
    if (!stopModel || !stopModel->HasEditableShade())
        return;
    // The stop must have been selected before, as a right click selects nothing. Both end stops
    // are excluded: of three stops only index 1 gets the menu, of two none.
    if (selectedStop > 0 && selectedStop < stopModel->stopCount() - 1)
        ShowStopMenu(event.GetPosition());
}

void KVUIPositionCtrl::ShowStopMenu(const wxPoint& at) {
    PopupMenu(stopMenu_.get(), at);
}

void KVUIPositionCtrl::OnMenu(wxCommandEvent& /*event*/) {
    if (!stopModel || !stopModel->DeleteStop(selectedStop))
        return;
    stopModel->ApplyStops();
    // The old index no longer names the deleted stop, so the selection is made anew from the
    // strip's left end.
    SetMarker(0, Snap::ToStop);
    if (changeHandler)
        changeHandler(changeHandlerData, 1, 0);
    Refresh();
}

void KVUIPositionCtrl::DrawStrip(wxDC& dc, int w) {
    if (!stopModel || !stopModel->HasEditableShade())
        return;
    const std::vector<ShadeStop>& stops = stopModel->stops();
    const int last = static_cast<int>(stops.size()) - 1;
    // Left edge of a stop's square: the end stops sit flush with the strip, inner ones are
    // centred. At w 101 a stop at 0.5 covers pixels 48 to 52.
    auto stopX = [&](int i) {
        if (i == 0)
            return 0;
        if (i == last)
            return w - 6;
        return static_cast<int>((w - 1) * stops[i].position) - 2;
    };
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i <= last; ++i) {
        // The selected stop is drawn in black further down. During a drag it is drawn here too, in
        // its colour at its old place, while the black square follows the mouse.
        if (i == selectedStop && !dragging)
            continue;
        dc.SetBrush(wxBrush(shadeStripRgb(*stopModel, stops[i].values)));
        dc.DrawRectangle(stopX(i), 0, kShadeMarkerSide, kShadeMarkerSide);
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    if (selectedStop >= 0 && selectedStop <= last && !dragging) {
        int x = markerX - 2 < w - 6 ? markerX - 2 : w - 6;
        if (selectedStop == 0)
            x = 0;
        else if (selectedStop == last)
            x = w - 6;
        dc.DrawRectangle(x, 0, kShadeMarkerSide, kShadeMarkerSide);
    }
    // This condition and the one above exclude each other, so at most one black square appears.
    if ((markerX >= 0 && selectedStop < 0) || dragging) {
        const int x = markerX >= w - 6 ? w - 6 : markerX - 2;
        dc.DrawRectangle(x, 0, kShadeMarkerSide, kShadeMarkerSide);
    }
}

void KVUIPositionCtrl::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    DrawStrip(dc, stripWidth());
}

// ---- the ramp ----

// clang-format off
wxBEGIN_EVENT_TABLE(KVUIShadeCtrl, wxControl)
    EVT_PAINT(KVUIShadeCtrl::OnPaint)
    EVT_SET_CURSOR(KVUIShadeCtrl::OnSetCursor)
wxEND_EVENT_TABLE();
// clang-format on

KVUIShadeCtrl::KVUIShadeCtrl(wxWindow* parent, wxWindowID id, ShadeStopModel* model,
                             const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
    : wxControl(parent, id, pos, size, style, validator, name), stopModel(model) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxImage image;
    const char* imageName = ImageFileName(kShadeCursorImage);
    const std::string file = imageName ? ImageFile(imageName) : std::string();
    // Checking for the file first lets a missing image fall back to the cross without the
    // toolkit's load error.
    if (!file.empty() && wxFileExists(wxString::FromUTF8(file)) &&
        image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) {
        // The hot spot must be set before the cursor is made, since wxCursor reads it from the
        // image's options.
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 8);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 8);
        cursor_ = wxCursor(image);
    } else {
        cursor_ = wxCursor(wxCURSOR_CROSS);
    }
}

int KVUIShadeCtrl::BandCount(int width) {
    return width % 9 == 0 ? width / 9 : width / 10;
}

void KVUIShadeCtrl::DrawRamp(wxDC& dc, int w, int h) {
    if (!stopModel || !stopModel->HasEditableShade())
        return;
    const int n = BandCount(w);
    // Too narrow for one band: nothing rather than a division by zero.
    if (n <= 0)
        return;
    // Integer division: width 90 gives 10 bands of 9, width 95 gives 9 bands of 10, and the last 5
    // pixels keep the background.
    const int band = w / n;
    stopModel->LoadStops();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int i = 0; i < n; ++i) {
        // Each band takes the colour at its left edge, so with 10 bands the last one shows 0.9 and
        // not 1.
        const double at = static_cast<double>(i) / n;
        dc.SetBrush(wxBrush(shadeStripRgb(*stopModel, stopModel->GetStopColor(at))));
        dc.DrawRectangle(i * band, 0, band, h);
    }
}

void KVUIShadeCtrl::OnPaint(wxPaintEvent& /*event*/) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    DrawRamp(dc, size.x, size.y);
}

void KVUIShadeCtrl::OnSetCursor(wxSetCursorEvent& event) {
    event.SetCursor(cursor_);
}
