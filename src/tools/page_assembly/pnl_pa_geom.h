// The geometry panel under the documents tree of the page assembly window: position, scale and
// size of the objects selected in the destination view, the mark kind (tag) of the selected
// placed pages, the colour of a selected mask rectangle and a one-line message list. The panel
// never changes the page: it keeps its values and tells its owner through string events
// ("DoChangePosition", "DoChangeScale", "DoChangeSize", "DoChangeElemTag", "ColorDidChange",
// "DoColorPipette"); the owner reads the values back and fills the panel from the selection.
// Positions and sizes are kept in inches (x from the left, y up from the bottom edge of the
// destination page); the fields show points in the user's length unit.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "marks/mark_color.h"
#include "tools/page_assembly/rc_pnl_pa_geom.h"
#include "toolui/color_entry.h"

class DlgBkgColor;
class GEVNotify;
class ReportWxList;
class wxCommandEvent;

class PnlPAGeom : public RCPnlPAGeom {
public:
    // Tags of the element-tag choice; negative values show no single tag.
    enum : int { kTagMixed = -1, kTagNoPage = -2 };

    PnlPAGeom(wxWindow* parent, GEVNotify* target);
    ~PnlPAGeom() override;

    // Position and size fields for n >= 1, scale fields for n == 1 only, the tag choice for
    // n >= 1 when tags are allowed; the six fields are emptied.
    enum class Tags : bool { Barred, Allowed };
    void EnableFields(int n, Tags tags);
    void SetPosition(double x, double y);
    void SetSize(double width, double height);
    void SetScale(double horizontal, double vertical);
    void SetTag(int tag);
    void SetColour(const MarkColor& colour);
    void SetColourList(const std::vector<ColorEntry>& colours);
    // Shows or hides the colour controls; true when the state changed (the panel was laid out).
    bool ShowColourControls(bool show);
    void SetMessage(int kind, const wxString& text);
    // The message column takes the list's width; messages are broken anew at it.
    void AdjustWidth();

    double PositionX() const { return x_; }
    double PositionY() const { return y_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    double ScaleH() const { return scaleH_; }
    double ScaleV() const { return scaleV_; }
    int Tag() const { return tag_; }
    bool Proportional() const { return proportional_; }
    const MarkColor& Colour() const { return colour_; }
    const std::vector<ColorEntry>& ColourList() const { return colours_; }
    ReportWxList& Messages() { return *messages_; }

    // Runs the colour dialog (tests answer it without a modal loop); the default shows it modally.
    std::function<int(DlgBkgColor&)> runColourDialog;

    void OnKillFocus(wxFocusEvent& event) override;
    // Return (or Enter) in an entry applies it, as leaving it with Tab does.
    void OnFieldKey(wxKeyEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);

private:
    // What the entry holds goes to the owner, when it was typed into.
    void ApplyField(wxWindow* field);
    void send(const wchar_t* name, int value = 0);

    double x_ = 0, y_ = 0;
    double width_ = 0, height_ = 0;
    double scaleH_ = 0, scaleV_ = 0;
    int tag_ = 0;
    bool proportional_ = true;
    bool colourShown_ = false;
    MarkColor colour_;
    std::vector<ColorEntry> colours_;
    GEVNotify* target_;
    std::unique_ptr<ReportWxList> messages_;

    wxDECLARE_EVENT_TABLE();
};
