// The object-control tool's geometry page: the fill and clip rule, the stroke (line weight,
// dash pattern, join with its miter limit, line end) and the placement of the selection
// (position of a reference point of the object against one of a page box, size, relative scale
// and rotation) in the tool data's length unit. The page keeps no geometry of its own: it reads
// the tool data, applies each edit through it at once and shows the result again. The main
// panel also feeds it live values while the user drags or places objects in the page view.
#pragma once

#include <functional>

#include "tools/object_control/obj_page.h"
#include "tools/object_control/rc_obj_geom.h"
#include "toolui/dialog_common.h"

class DlgDashMode;
class LayerData;

class PnlObjGeom : public RCObjGeom, public DialogCommon, public ObjPage {
public:
    // The settings key of the proportional switch (1 on, 0 off).
    static constexpr const char* kProportionalKey = "ObjGeomProp";
    // The tool images of the two fill rules (non-zero winding, even-odd).
    static constexpr int kRuleImage = 375;

    PnlObjGeom(wxWindow* parent, LayerData* data);
    ~PnlObjGeom() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void ShowData() override;
    void UpdateControls(ControlsUpdate full = ControlsUpdate::Full) override;
    const char* GetHelpId() override { return "ID_ObjectEditor_Geometry"; }
    wxWindow* GetWindow() override { return this; }

    void OnChoice(wxCommandEvent& event) override;
    void OnKillFocus(wxFocusEvent& event) override;
    void OnCheckBox(wxCommandEvent& event) override;
    void OnButtonClick(wxCommandEvent& event) override;

    // Live values while the user drags or places objects (x, y, width, height in the unit;
    // factors 1.0 shown as 100).
    wxWindow* PageWindow() override { return this; }
    void ShowPlacementValues(double x, double y, double width, double height) override;
    void ShowScaleValues(double sx, double sy) override;
    void ClearPlacement() override;
    // The dragged device rectangle (left, top, right, bottom) as a placement.
    void ShowDragRect(const AVDevRect& rect) override;
    // The point of a new object being placed; an axis without its flag shows empty.
    void ShowPendingPoint(double x, double y, int hasX, int hasY) override;
    // The reference pickers' callbacks.
    static void OnObjectRefPicked(void* page, int cell);
    static void OnPageRefPicked(void* page, int cell);

    // "mm", "cm", "pt", "inch", "um" for the units 0 to 4, else "".
    static const char* UnitText(int unit);
    // Join code of a line-join item and back (items: bevel, round, miter).
    static int JoinOfItem(int item) { return item == 2 ? 0 : item == 1 ? 1 : 2; }
    static int ItemOfJoin(int join) { return join == 0 ? 2 : join == 1 ? 1 : 0; }

    // What a test answers in place of the modal dash-pattern dialog (the dialog's result).
    using DashSeam = std::function<int(DlgDashMode& dialog)>;
    static void SetDashSeam(DashSeam seam);

    LayerData* data() const { return m_data; }

private:
    void InitControls();
    // The line weight alone, or with the miter limit, the join and the end.
    enum class StrokeFields : bool { WeightOnly, All };
    void ShowStroke(StrokeFields fields);
    // Position and size; the scale and rotation fields are kept, or reset to the selection's.
    enum class TurnFields : bool { Kept, Reset };
    void ShowPlacement(TurnFields turn);
    // An object is being placed (the polygon editor runs).
    bool Pending() const;

    LayerData* m_data;
};
