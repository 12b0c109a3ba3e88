// The barcode panel's colour page: the bar, text, body and background colours of the current
// mark and, for line codes, the line colour the bar-colour pipette gives to single bars. The
// choices are filled from the page's colour list; a pick goes into the mark at once and is told
// to the notify target as "BarcodeDataChanged" with its change code; the pipette buttons ask the
// frame for a pipette run.
#pragma once

#include <string>
#include <vector>

#include "barcode_editor/rc_color.h"
#include "toolui/color_entry.h"
#include "view/qvx_dlg_util.h"

class BarcodeData;
class GEVNotify;
class MarkColor;

class DlgColor : public RCColor {
public:
    DlgColor(wxWindow* parent, GEVNotify* notify);
    ~DlgColor() override;

    void SetColorList(const std::vector<ColorEntry>& list, ColorListPreview preview);
    void UpdateColorList(const std::vector<ColorEntry>& list);
    // Mirrors the mark's colours, corrected against the list (corrections go into the mark).
    void SetBarcode(BarcodeData* mark);
    void ShowLineColor(bool show);
    void OnChoice(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);

    const ColorEntry& lineEntry() const { return line_; }
    const ColorEntry& barEntry() const { return bar_; }
    const ColorEntry& textEntry() const { return text_; }
    const ColorEntry& backgroundEntry() const { return background_; }
    const std::vector<ColorEntry>& colorList() const { return list_; }
    BarcodeData* mark() const { return mark_; }
    bool lineShown() const { return lineShown_; }

private:
    void SelectColor(const ColorEntry& entry, wxChoice* choice);
    // What becomes of a colour the list does not hold: the list's selected colour, or none.
    enum class Unlisted : bool { Selected, Cleared };
    void ValidateColor(ColorEntry& entry, Unlisted unlisted);
    void RebuildBodyChoice();
    bool TextFollowsBar() const;
    bool NewColor(ColorEntry& entry);
    bool PickGlobalColor(ColorEntry& entry);
    void OnBarChoice(const wxString& item);
    void OnDialogButton(int id);
    void EnableTextControls(bool on);
    // The first entry whose name shows as the text (a choice's item).
    const ColorEntry* FindEntry(const wxString& shown) const;
    // The colour a body or background choice names: transparent is the current colour made
    // see-through, an item the list does not hold the empty colour.
    MarkColor areaColor(const wxString& item, MarkColor current);
    bool HasEntry(const std::wstring& name) const;
    bool IsGlobalItem(const wxString& item);
    void send(const wchar_t* name, int value, int code);

    bool lineShown_ = true;
    std::vector<ColorEntry> list_;
    ColorEntry bar_;
    ColorEntry text_;
    ColorEntry line_;
    ColorEntry background_;
    ColorEntry knockout_;
    ColorEntry transparent_;
    BarcodeData* mark_ = nullptr;
    GEVNotify* notify_;
    QVXDlgUtil util_;
};
