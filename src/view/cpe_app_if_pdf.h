// The polygon editor's application interface for the host's page view (its key codes and
// modifier state), and the exchange of polygons with graphic objects.
#pragma once

#include "view/cpe_app_if.h"

class ObjGraphic;

class cPE_App_IF_PDF : public cPE_App_IF {
public:
    // Undo depth 10.
    explicit cPE_App_IF_PDF(cPE_CoordTrans* coordTrans);

    int TranslateKey(int key) override;
    int AuxQuery(int what) override;
    int TranslateModifiers(int hostFlags) override;
    void OnMouseMove(int flags, double x, double y) override;
    // Sets the page view's colour to the context's, then draws.
    void Draw(cPE_DC& dc, const tGT_Rect* clip) override;
    bool OnKey(int key);
};

// Loads every contour of the graphic as a polygon (closed when its last point repeats its
// first, with more than 2 points). A graphic whose contours do not fit in the scratch buffer,
// or that holds a malformed contour, is refused whole: nothing is added and the answer is false.
bool AddPolygonsFromGraphic(cPE_App_IF& appIF, const ObjGraphic& graphic);

// Which contours an export gives: every polygon as drawn, or each closed (an open one that
// cannot be closed is dropped).
enum class ExportedContours : bool { AsDrawn, Closed };
// A new graphic of all polygons, or null when there is none or a contour does not fit in the
// scratch buffer.
ObjGraphic* ExportPolygonsAsGraphic(cPE_App_IF& appIF, ExportedContours contours);
