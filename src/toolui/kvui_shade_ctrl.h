// The two strips of the object panels that edit the colour stops of a selected shading:
// KVUIPositionCtrl shows the stops as small markers above the ramp (click to put the marker,
// drag to insert and move a stop, right-click an inner stop to delete it), KVUIShadeCtrl shows
// the ramp itself in bands. Both paint nothing without an editable shading.
#pragma once

#include <wx/control.h>
#include <wx/cursor.h>

#include <memory>

class ShadeStopModel;
class wxMenu;

class KVUIPositionCtrl : public wxControl {
public:
    // Called after the marker or the stops changed: (0, 0) after a click, (1, 1) after a stop
    // was moved, (1, 0) after a stop was deleted.
    using ChangeHandler = void (*)(void* data, int changed, int moved);
    static constexpr int kDeleteStopId = 10;

    KVUIPositionCtrl(wxWindow* parent, wxWindowID id, ShadeStopModel* model,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxBORDER_NONE, const wxValidator& validator = wxDefaultValidator,
                     const wxString& name = wxControlNameStr);
    ~KVUIPositionCtrl() override;

    // x -1 clears marker and selection; snapping to a stop, a stop within reach of x selects
    // itself and takes the marker.
    enum class Snap : bool { Off, ToStop };
    void SetMarker(int x, Snap snap);
    // The marker as a fraction of the strip (0 without one).
    double GetMarkerPosition() const;
    // Height -1: 5 pixels.
    void SetMinimumSize(int width, int height);
    // The strip's drawing at width w, as the paint handler draws it.
    void DrawStrip(wxDC& dc, int w);

    ShadeStopModel* stopModel;
    int markerX = 0;
    int selectedStop = -1;
    bool dragging = false;
    ChangeHandler changeHandler = nullptr;
    void* changeHandlerData = nullptr;

protected:
    // Pops the stop menu up (a seam for tests, which cannot answer a native popup).
    virtual void ShowStopMenu(const wxPoint& at);
    wxMenu* stopMenu() const { return stopMenu_.get(); }

private:
    int stripWidth() const { return GetClientSize().x; }
    double fractionOf(int x) const;
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);

    std::unique_ptr<wxMenu> stopMenu_;

    wxDECLARE_EVENT_TABLE();
};

class KVUIShadeCtrl : public wxControl {
public:
    KVUIShadeCtrl(wxWindow* parent, wxWindowID id, ShadeStopModel* model,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxBORDER_SUNKEN, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = wxControlNameStr);

    // The ramp at w x h in bands: w / 9 of them when w is a multiple of 9, else w / 10; none
    // below 9 pixels.
    void DrawRamp(wxDC& dc, int w, int h);
    static int BandCount(int width);
    const wxCursor& cursor() const { return cursor_; }

    ShadeStopModel* stopModel;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);

    wxCursor cursor_;

    wxDECLARE_EVENT_TABLE();
};
