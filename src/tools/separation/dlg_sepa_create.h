// The separation tool's create-separations dialog: which of the four process colours and of the
// eight spot colours (each with its name and CMYK percentages) the pages of the document carry.
// On OK the model cuts the pages into sets of as many pages as colours are ticked. The values
// typed into the percentage entries are stored at once (they survive Cancel); the ticks and the
// names are stored by OK. OK is enabled only while a colour is ticked.
#pragma once

#include <string>

#include "tools/separation/rc_sepa_create.h"
#include "toolui/dialog_wx_basic.h"

class SeparationData;
class wxCheckBox;
class wxStaticBitmap;

class DlgSepaCreate : public RCSepaCreate, public DialogWxBasic {
public:
    static constexpr int kSpotRows = 8;
    // A spot colour's name as the pages store it: bytes of the ANSI code page, at most 127.
    static constexpr size_t kNameLimit = 127;

    DlgSepaCreate(wxWindow* parent, SeparationData* model);
    ~DlgSepaCreate() override;

    // The row's entries follow its box; OK follows all boxes.
    void EnableRow(int row);
    void UpdateOkButton();
    void DrawRowSwatch(int row);
    // The window grows to what its sizer needs now.
    void GrowToSizer();
    // A name typed into a row, as the model stores it (cut at a character boundary).
    static std::string StoredName(const wxString& text);

    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnValueKillFocus(wxFocusEvent& event);

    SeparationData* model() const { return model_; }
    wxCheckBox* processBox(int i) const { return process_[i]; }
    wxCheckBox* spotBox(int row) const { return spots_[row].box; }
    wxTextCtrl* spotName(int row) const { return spots_[row].name; }
    KVUIPercentCtrl* spotValue(int row, int component) const {
        return spots_[row].values[component];
    }

private:
    struct SpotRow {
        wxCheckBox* box;
        wxTextCtrl* name;
        wxStaticBitmap* swatch;
        KVUIPercentCtrl* values[4];
    };
    void SetTexts();
    void FillControls();
    void TakeOver();
    // The row and component of a percentage entry; false for other windows.
    bool FindValue(wxObject* entry, int& row, int& component) const;

    SeparationData* model_;
    wxCheckBox* process_[4];
    SpotRow spots_[kSpotRows];

    wxDECLARE_EVENT_TABLE();
};
