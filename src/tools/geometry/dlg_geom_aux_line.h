// The geometry tool's grid-set editor: the current set of a GridData (twelve distances per axis,
// the side each axis is laid out from, repetition, mirroring) edited live, so the page view shows
// the lines while the user types; Save writes the current set, Save As a new one, Reset clears
// the distances. The opener keeps a copy of the grid and puts it back on Cancel.
#pragma once

#include <array>

#include "toolui/dialog_wx_basic.h"
#include "tools/geometry/rc_aux_lines.h"

class GridData;

class DlgGeomAuxLine : public RCAuxLines, public DialogWxBasic {
public:
    static constexpr int kSaveAsId = 1945;
    static constexpr int kSaveId = 1946;
    static constexpr int kResetId = 1947;

    DlgGeomAuxLine(wxWindow* parent, GridData* grid);

    void OnKillFocus(wxFocusEvent& event) override;
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;
    void ShowDistances();
    // The tooltips of an axis' sequence caption and fields by its order.
    void SetOrderTips(bool xAxis);

    std::array<KVUIDbleCtrl*, 12> xFields{};
    std::array<KVUIDbleCtrl*, 12> yFields{};

private:
    void InitControls();
    void OnButton(wxCommandEvent& event);
    void OnChoiceEvent(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    // Every change of a grid value: the old lines invalidated, the change, the new ones drawn.
    template <typename Change> void ChangeGrid(Change change);
    void SaveAs();

    GridData* grid_;
};
