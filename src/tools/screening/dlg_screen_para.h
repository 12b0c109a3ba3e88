// The screening parameter dialog: edits one screening set of the document's ScreenHandler (its
// name, system, dot shape, ruling, dot size and the screen of every ink) on copies, filtered by
// a recorder and a resolution of the catalogue; OK hands the copies to the set and saves it as
// the set file of its name. A set in use in the document, or read from it, is shown read-only.
#pragma once

#include <memory>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "toolui/dialog_wx_basic.h"
#include "tools/screening/rc_screening_para.h"

class ScreeningData;
class ScreeningParams;
class SColTable;
class XMLScreening;
class wxGridEvent;

class DlgScreenPara : public RCScreeningPara, public DialogWxBasic {
public:
    // Results of the modal dialog.
    static constexpr int kResultOK = 3311;
    static constexpr int kResultCancel = wxID_CANCEL;

    DlgScreenPara(wxWindow* parent, ScreeningData* model, int entry, bool existing);
    ~DlgScreenPara() override;

    void OnChar(wxKeyEvent& event) override;
    void OnKeyUp(wxKeyEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;

    // The working copies (owned until OK hands them to the entry).
    const ScreeningParams* params() const { return params_.get(); }
    const SColTable* inks() const { return inks_.get(); }
    bool readOnly() const { return readOnly_; }
    // The items offered in row `row`'s screen cell.
    wxArrayString ScreenItemsForRow(int row) const;
    // The screen cell of the row takes the item's text, as the grid editor would give it.
    void SetScreenCell(int row, const wxString& item);

private:
    void SetTexts();
    void FillRecorders();
    void InitControls();
    void SetColumnWidths();
    // The resolution list is filled anew as well, or kept.
    enum class ResolutionList : bool { Kept, Refilled };
    void RefreshSystem(int systemItem, ResolutionList withResolutions);
    void FillResolutions();
    void FillDotShapes();
    void FillRulings();
    void FillDotSizes();
    void BuildAngleItems();
    void FillGrid();
    void ShowInkCells(int row);
    void ShowAngleCell(int row);
    bool ValidateName(int key);
    void OnFrequencyChoice(wxChoice* chosen);
    void StoreFeatureSize();
    // A recorder other than "all" is chosen.
    bool RecorderChosen() const;
    const char* RecorderName() const;
    int ChosenResolution() const;
    void EndCellEdit();

    void OnButton(wxCommandEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);

    ScreeningData* model_;
    int entry_;
    bool existing_;
    bool readOnly_ = false;
    std::unique_ptr<ScreeningParams> params_;
    std::unique_ptr<SColTable> inks_;
    wxArrayString angleItems_;
    wxString defaultScreen_;
    XMLScreening* system_ = nullptr;
    std::string recorder_;

    wxDECLARE_EVENT_TABLE();
};

// Opens the parameter dialog for an entry: mode 3313 details, 3315 a new entry (a copy of the
// entry at the index, or the catalogue's defaults), 3316 editing. 0 without a catalogue (or
// when no new entry could be made); else the dialog's result (3311 OK, 5101 Cancel). A new entry
// is removed again on Cancel.
int ShowScreeningParaDialog(wxWindow* parent, ScreeningData* model, int mode, int entry);

// A seam for tests: called with the dialog instead of its modal loop when set; its answer is the
// dialog's result.
using ScreeningParaRunner = int (*)(DlgScreenPara& dialog);
void SetScreeningParaRunner(ScreeningParaRunner runner);
