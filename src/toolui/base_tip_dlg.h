// BaseTipDlg turns static text labels of a parameter panel into help links: each label takes
// its text from the text table and, when it has a help key, the question-arrow cursor; a click
// opens a small help window with that help next to the label, at most one per panel. Labels
// are generic static texts (wxGenericStaticText): a native GTK label receives no clicks.
//
// The help window is the preflight report tool's; it registers its maker here at start-up
// (SetTipWindowFactory), as a tool above this layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxMouseEvent;
class wxWindowDestroyEvent;
class wxStaticTextBase;
class wxWindow;

// Makes the help window of a help key at a screen position (not yet shown); null when none.
using TipWindowFactory =
    std::function<wxWindow*(wxWindow* parent, const wxPoint& position, const char* helpKey)>;
// Returns the factory it replaces.
TipWindowFactory SetTipWindowFactory(TipWindowFactory factory);

class BaseTipDlg {
public:
    BaseTipDlg() = default;
    virtual ~BaseTipDlg();
    BaseTipDlg(const BaseTipDlg&) = delete;
    BaseTipDlg& operator=(const BaseTipDlg&) = delete;

    // Keys may be null or empty.
    void InitTips(int count, wxStaticTextBase* const* labels, const char* const* labelKeys,
                  const char* const* helpKeys);
    void SetTip(wxStaticTextBase* label, const char* labelKey, const char* helpKey);
    // The handler the panels connect to their labels' left clicks.
    void OnLabelClick(wxWindow* panel, wxMouseEvent& event);
    void ShowTip(wxMouseEvent& event);
    void CloseTip();

    wxWindow* openTip() const { return tip_; }

private:
    void OnTipDestroyed(wxWindowDestroyEvent& event);

    std::vector<wxStaticTextBase*> labels_;
    std::vector<std::string> helpKeys_; // empty: no help
    wxWindow* tip_ = nullptr;
};
