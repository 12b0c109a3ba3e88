// The front end through which a tool edits polygons in the host's page view: it makes the
// page-view adapters on the first press, runs its own mouse loops while the button is held
// (selection and control-point drags, the rubber band), builds new polygons point by point,
// draws the model when the host repaints the view and reports the selection's coordinates to
// its owner. Host callbacks reach their editor through their registered data only, so several
// editors may be open at once.
#pragma once

#include <cstdint>
#include <memory>

#include "fpsdk/calls.h"
#include "view/cpe_app_if_pdf.h"
#include "view/cpe_dc_pdf.h"
#include "view/edit_end.h"

class GraphicHandler;

class PolygonEditor {
public:
    // Host modifier flags the tools pass.
    static constexpr int kShift = 1;
    static constexpr int kInsertModifier = 4;
    // Commands of DoCommand and CanDoCommand.
    enum Command { kUndo = 0, kHasSelection = 1, kDelete = 2, kRedo = 3 };

    // Whether a click on empty page starts a new polygon, or only existing ones are edited.
    enum class Creation : bool { Refused, Allowed };
    PolygonEditor(GraphicHandler* owner, Creation creation);
    ~PolygonEditor();
    PolygonEditor(const PolygonEditor&) = delete;
    PolygonEditor& operator=(const PolygonEditor&) = delete;

    void StartEditing();
    void EndEditing(EditEnd end);
    void OnMouseDown(AVPageView pageView, AVDevCoord x, AVDevCoord y, int modifiers, int clicks);
    bool HandleKey(int key, int modifiers);
    void DoCommand(int command);
    bool CanDoCommand(int command);
    void InvalidateRect(const tGT_Rect& model);
    // Whether a new colour draws the editor again at once or waits for the next drawing.
    enum class Redraw : bool { Later, Now };
    void SetColor(const PDColorValueRec& colour, Redraw redraw);
    void SetCoordinates(double x, double y, bool setX, bool setY);
    void ReportCoordinates();

    GraphicHandler* owner;
    ASCallback drawProc = nullptr;
    std::unique_ptr<cPE_App_IF_PDF> appIF;
    std::unique_ptr<cPE_CoordTransPDF> coordTrans;
    std::unique_ptr<cPE_DC_PDF> dc;
    std::unique_ptr<cPE_Point> pendingStart;
    uint8_t drawing = 0;
    uint8_t creationAllowed;

private:
    static void drawProcedure(AVPageView pageView, AVDevRect* update, void* data);
    void draw(AVPageView pageView, const AVDevRect& update);
    void handleClick(AVDevCoord x, AVDevCoord y, int modifiers, int clicks);
    void clickOnEmptySpace(AVDevCoord x, AVDevCoord y, int modifiers);
    void rubberBand(AVDevCoord x, AVDevCoord y, bool shift);
    void dragPoint(cPE_Point* hit, AVDevCoord x, AVDevCoord y);
    void removePendingStart();
    void repaintPoint(const tGT_Point& p);
    void repaintPolygon(const cPE_Polygon& polygon);
    // Device rectangle of a model rectangle, and the model rectangle of a device one.
    AVDevRect deviceRectOf(const tGT_Rect& model);
    tGT_Rect modelRectOf(const AVDevRect& device);
    AVDevRect aperture();
};

// Intersects r with clip (left, top, right, bottom); false, with r unchanged, when empty. A
// missing clip counts as success.
bool IntersectDeviceRects(AVDevRect& r, const AVDevRect* clip);
