// The versioning window's parameter panel, right of the page view: in its upper pane the inks of
// the set with the layer each belongs to (base, version, or version put out as black), the
// settings the base and version parts are built with, compare with its page box and resolution,
// the reports, and the output names with combine and split; in its lower pane the message list
// of the runs. It edits the settings model, starts its runs, and tells the window what to
// refresh through string events.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/versioning/rc_para.h"
#include "view/qvx_dlg_util.h"

class GEVNotify;
class ProgressWxCtrl;
class ReportWxList;
class VersionData;
class wxGridEvent;
class wxGridSizeEvent;
class wxMenu;
class wxSplitterEvent;

class VersDlgPara : public RCPara {
public:
    enum : int { kLayerMenuBase = 100 };

    // The model and the target are not owned.
    VersDlgPara(wxWindow* parent, VersionData* model, GEVNotify* notify);
    ~VersDlgPara() override;

    // The panel's message list and gauge become the model's run context's; entries of the
    // list the context reported into before are copied over.
    void AttachMessageList();
    // The window lets go of the model before it deletes it or hands it on: the panel stops
    // reading it and the model's run context stops reporting into this panel.
    void DetachModel();
    // The sash of a panel that high when the message list is attached: seven tenths of a tall
    // panel, else a tenth and 400 pixels.
    static int InitialSash(int height);
    void InitLayout();
    void EnableControls();
    void ShowBaseFileName();
    // The window's height changed by heightChange pixels: the ink pane grows while it hides rows,
    // and shrinks before the message pane would go below its least height.
    void AdjustToHeightChange(int heightChange);
    void FillInkGrid();
    // Layer index 0 base, 1 version, 2 version put out as black; false when the row has no
    // ink or the ink has that layer already.
    bool SetInkLayer(int row, int layer);
    // The layer index an ink row shows.
    int InkLayer(int row) const;
    const std::array<std::wstring, 3>& LayerNames() const { return layerNames_; }
    const std::vector<int>& SelectedRows() const { return selectedRows_; }
    // The layer popup of the ink grid (null until the first right click).
    wxMenu* LayerMenu() const { return popupMenu_.get(); }
    ReportWxList* MessageList() const { return messageList_.get(); }
    // The selected messages as the clipboard gets them with Ctrl+C.
    std::wstring SelectedMessageText() const;
    // Shows the layer menu at a point of the panel; unset, the toolkit's popup (which runs a
    // loop of its own until the menu closes).
    std::function<void(wxMenu&, const wxPoint&)> showPopup;

    void OnKillFocus(wxFocusEvent& event) override;

private:
    void InitControls();
    void FitNameColumn(int extra);
    void CollectSelectedRows();
    void Send(const wchar_t* name);
    void LayerChanged();
    void OnButton(wxCommandEvent& event);
    void OnReport();
    void OnChoice(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnGridColSize(wxGridSizeEvent& event);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnGridCellRightClick(wxGridEvent& event);
    void OnGridCellChanged(wxGridEvent& event);
    void OnGridKey(wxKeyEvent& event);
    void OnSashPosChanged(wxSplitterEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnMenu(wxCommandEvent& event);

    int pendingSash_ = 0;
    // The upper pane's height set at the start, which a growing window gives back to it.
    int upperHeight_ = 0;
    std::vector<int> selectedRows_;
    std::unique_ptr<wxMenu> popupMenu_;
    int anchorRow_ = -1;
    int columnWidth_[2] = {0, 0};
    std::unique_ptr<ReportWxList> messageList_;
    std::unique_ptr<ProgressWxCtrl> progress_;
    std::array<std::wstring, 3> layerNames_;
    VersionData* model_;
    GEVNotify* notify_;
    QVXDlgUtil util_;

    wxDECLARE_EVENT_TABLE();
};
