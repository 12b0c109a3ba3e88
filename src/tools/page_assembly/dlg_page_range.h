// The page range dialog of a drop on a bull's-eye: which destination pages receive the dragged
// page or document (the current page, all, even or odd page numbers from..to), the transparency,
// white-graphics removal, merging and the clip box. Its settings are preferences
// ("PATransparency", "PAWhiteGraphic", "PABlendMode", "PAClipTo") written as the user edits.
#pragma once

#include "base/preferences.h"
#include "tools/page_assembly/rc_dlg_page_range.h"
#include "view/qvx_dlg_util.h"

class wxCommandEvent;
class wxScrollEvent;

class DlgPageRange : public RCDlgPageRange {
public:
    // Whether one page is placed (the current one) or a range may be chosen.
    enum class Pages : bool { Range, Single };
    DlgPageRange(wxWindow* parent, int destinationPages, int sourcePages, Pages pages,
                 int currentPage);
    ~DlgPageRange() override;

    int From() const { return from_; }
    int To() const { return to_; }
    int RangeMode() const { return mode_; }
    // 0 MediaBox, 1 CropBox, 2 BleedBox, 3 TrimBox, 4 ArtBox.
    int ClipBox() const { return clip_; }
    int Transparency() const { return transparency_.Get(); }
    bool RemoveWhite() const { return white_.Get() != 0; }
    int BlendMode() const { return merge_.Get(); }

    void OnKillFocus(wxFocusEvent& event) override;
    void UpdateRangeControls();
    // The typed value of the focused entry is taken (OK pressed while typing).
    void CommitFocusedText();

private:
    void OnButton(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnSlider(wxScrollEvent& event);
    // The last page of a range over the source's pages (step of the range defaults).
    int sourceRangeEnd() const;
    void showRange();

    int from_ = 1;
    int to_ = 1;
    int destinationPages_;
    int sourcePages_;
    int currentPage_;
    bool single_;
    PREFInt transparency_;
    PREFInt white_;
    PREFInt merge_;
    PREFString clipTo_;
    int mode_ = 0;
    int clip_ = 1;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};
