// What the two editing pages of the varnish viewer's side panel share: the model, the run
// context and the frame they report to, the names of the finishing-layer kinds, the colour
// being edited with the colour dialog's settings, and the texts and swatches of materials.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>

#include "view/qvx_dlg_util.h"

class GEVNotify;
class SColor;
class ToolRunContext;
class View3DData;
class wxBitmapButton;
class wxChoice;
class wxColourData;
class wxColourDialog;
class wxWindow;

class DlgVVBase {
public:
    static constexpr int kKindCount = 15;

    DlgVVBase(View3DData* model, ToolRunContext* context, GEVNotify* sink);
    virtual ~DlgVVBase();
    DlgVVBase(const DlgVVBase&) = delete;
    DlgVVBase& operator=(const DlgVVBase&) = delete;

    // The page became the notebook's current one.
    virtual void OnPageShown() {}
    virtual void Spare() {}
    virtual void OnSizeChanged(int /*widthChange*/, int /*heightChange*/) {}
    // Stores the colour dialog's full mode ("VVClrFull").
    virtual void SaveSettings();

    // The kind whose name is the text; 0 when none is.
    int FindCategory(const char* utf8) const;
    const wxString& GetCategoryName(int kind) const;
    // A material's or image's display text: its language text ("IDS_EVD_" and the name in
    // capitals, blanks as "_", without brackets), else the name itself.
    wxString GetDisplayName(const char* utf8);
    // Edits the colour in the colour dialog; true when the user confirmed.
    bool ChooseColour(wxWindow* parent);
    // Paints the colour on the button (normal, disabled and, framed, pressed).
    void SetColourButton(wxBitmapButton* button);

    // The side panel shuts down: the model, the run context and the frame go, and late
    // events (focus leaving as the windows go) find nothing to change.
    void Detach() {
        model_ = nullptr;
        context_ = nullptr;
        sink_ = nullptr;
    }

    SColor& Colour() { return *colour_; }
    wxColourData& ColourData() { return *colourData_; }
    View3DData* Model() const { return model_; }
    ToolRunContext* RunContext() const { return context_; }

    // Tests answer the colour dialog here: the seam gets the dialog as the user would see it
    // and returns its result (5100 to confirm), having set the colour it chose.
    using ColourSeam = std::function<int(wxColourDialog& dialog)>;
    static void SetColourSeam(ColourSeam seam);

protected:
    // Sends one of the frame's messages ("UpdateLayers", "RefreshLayers", "UpdateMaterial").
    void Announce(const wchar_t* message);
    void ClearMessages();
    // The entry of a unit choice that names the user's length unit (letter case aside; the
    // last such), wxNOT_FOUND when none does.
    static int SystemUnitEntry(const wxChoice* units);

    wxString categories_[kKindCount];
    std::unique_ptr<SColor> colour_;
    std::unique_ptr<wxColourData> colourData_;
    ToolRunContext* context_;
    View3DData* model_;
    GEVNotify* sink_;
    QVXDlgUtil util_;

private:
    void LoadCategoryNames();
};
