// The layer page of the varnish viewer's side panel: the page's inks as the scene's layers
// (shown or not, kind, material, order, relief height, display colour) and the scene-wide
// substrate, background, lamination and reflection image. Every change goes to the model and
// is announced to the frame ("UpdateLayers", "RefreshLayers", "UpdateMaterial").
#pragma once

#include <memory>
#include <vector>

#include "tools/varnish3d/dlg_vv_base.h"
#include "tools/varnish3d/rc_vv_content.h"

class wxMenu;

class DlgVVContent : public RCVVContent, public DlgVVBase {
public:
    static constexpr int kColumn0Width = 23;
    static constexpr int kMenuFirstId = 24000;

    DlgVVContent(wxWindow* parent, View3DData* model, ToolRunContext* context, GEVNotify* sink);
    ~DlgVVContent() override;

    void FillPanel();
    // The grid's room beyond its rows (18 pixels a row) less 90.
    int GetSpareHeight();
    void Update() override;
    void OnPageShown() override;
    void OnSizeChanged(int widthChange, int heightChange) override;
    void SaveSettings() override;

    // The one selected ink's row, -1 with none or several.
    int SelectedInk() const { return selection_.size() == 1 ? selection_[0] : -1; }
    const std::vector<int>& Selection() const { return selection_; }
    wxMenu* KindMenu() const { return menu_; }
    // The menu command of a kind's material (the id of the menu item).
    void OnMenuId(int id);
    void MoveInk(int from, int to);
    // The grid's rows from the model: all (-1) or one; Refreshed also fills columns 0 and 1 (the
    // layer flag and the ink's colour and name) anew.
    enum class InkCells : bool { Kept, Refreshed };
    void FillRows(int first, InkCells inkCells);
    void ShowInk(int row);
    void UpdateButtons();

protected:
    void OnGridKeyUp(wxKeyEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

private:
    void InitControls();
    void LoadColumnWidths();
    void SelectUnit();
    void FillInkMaterials(int row);
    void ShowInkProperties(int row);
    void BuildKindMenu();
    void UpdateKindMenu();
    void FillSubstrates();
    void ShowSubstrateThickness();
    void FillBackgroundChoice();
    void FillLaminationChoice();
    // The choice of the background's or the lamination's materials, the model's one selected.
    void FillMaterialChoice(wxChoice* choice, int kind);
    void FillReflectionChoice();
    void RefreshLengths();
    void SelectRow(int row);
    void TakeSelection();
    // The kind's materials as the menu's submenu wants them.
    wxString MaterialText(int kind, int index);
    wxString LayerText(int row);

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnGridColSize(wxGridSizeEvent& event);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnGridRightClick(wxGridEvent& event);
    void OnGridSelectCell(wxGridEvent& event);

    // The kind menu and its items' meaning: item id - kMenuFirstId indexes the table, so no
    // count of materials can make one id name another kind's material.
    struct MenuItem {
        int kind;
        int material;
    };
    wxMenu* menu_ = nullptr;
    std::vector<MenuItem> menuItems_;
    std::vector<int> selection_;

    wxDECLARE_EVENT_TABLE();
};
