// The material page of the varnish viewer's side panel: the finishing-layer kinds the 3D
// library supports, the materials of the chosen kind (renamed in place), and the selected
// material's description, colour, relief height, New and Remove. Everything is read from and
// written to the model; a change of a material an ink uses is announced ("RefreshLayers").
#pragma once

#include <memory>

#include "tools/varnish3d/dlg_vv_base.h"
#include "tools/varnish3d/rc_vv_layer.h"

class KVFPColorDef;

class DlgVVLayer : public RCVVLayer, public DlgVVBase {
public:
    DlgVVLayer(wxWindow* parent, View3DData* model, ToolRunContext* context, GEVNotify* sink);
    ~DlgVVLayer() override;

    void FillKindList();
    // A resize of the window widens the materials list; a moved sash shares the change between
    // the kinds list and the materials list.
    enum class Columns : bool { MaterialsOnly, BothLists };
    void AdjustColumns(int widthChange, int heightChange, Columns columns);
    void CommitLabelEdit();
    // Closes an open edit box without renaming.
    void CancelLabelEdit();
    void OnPageShown() override;
    void SaveSettings() override;

    int CurrentKind() const { return kind_; }
    // The first selected material row; -1 with none.
    int SelectedMaterial() const;
    int LastSash() const { return lastSash_; }
    void FillMaterialList(int start);
    void ShowMaterial(int index);
    // A component typed shows in the colour button; a committed one goes into the material.
    enum class ColorEdit : bool { Shown, Committed };
    void ApplyColorComponent(int id, double percent, ColorEdit edit);

protected:
    void OnTextEvent(wxFocusEvent& event) override;
    void OnColorChar(wxKeyEvent& event) override;
    void OnColorKillFocus(wxFocusEvent& event) override;
    void OnSplitterIdle(wxIdleEvent& event) override;

private:
    void Init();
    void RestoreSplit();
    void SelectUnit();
    void UpdateButtons();
    void ShowHeight();
    // The focus went to another window of the plug-in's own toolkit.
    static bool FocusStaysInPlugin(wxFocusEvent& event);

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnListSelected(wxListEvent& event);
    void OnListDeselected(wxListEvent& event);
    void OnBeginLabelEdit(wxListEvent& event);
    void OnEndLabelEdit(wxListEvent& event);
    void OnSashChanged(wxSplitterEvent& event);

    int kind_ = 0;
    std::unique_ptr<KVFPColorDef> colourDef_;
    int lastSash_ = 0;
    bool splitRestored_ = false;

    wxDECLARE_EVENT_TABLE();
};
