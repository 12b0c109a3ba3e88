// What the object-control panel asks of each page of its notebook (colour 0, geometry 1, text
// 2): show the tool data's selection again, follow a new length unit, tell the panel after the
// user changed the page, and, for the geometry page, show live placement values while the panel
// drags, draws a rubber band or runs the polygon editor. The pages are made by factories that
// each page registers for its index, so the panel needs none of their headers.
#pragma once

#include "fpsdk/calls.h"

class LayerData;
class wxWindow;

class ObjPage {
public:
    using ChangeNotification = void (*)(void* userData);
    // The notebook's pages in their order.
    static constexpr int kColourPage = 0;
    static constexpr int kGeometryPage = 1;
    static constexpr int kTextPage = 2;
    static constexpr int kPageCount = 3;

    virtual ~ObjPage() = default;
    // The page's window (it is the page of the notebook).
    virtual wxWindow* PageWindow() = 0;
    // The tool data's selection into the controls, the same refresh whoever asks for it.
    virtual void ShowData() = 0;
    // The length unit of the tool data changed: lengths show again in it.
    virtual void UpdateUnits() { ShowData(); }
    // The colour page shows the fill and stroke colours again (after the panel set them).
    virtual void ShowColours() { ShowData(); }

    // Geometry page. Empties the position and size entries (a polygon edit starts).
    virtual void ClearPlacement() {}
    // Position and size (in the tool data's unit) of a dragged selection or rubber band.
    virtual void ShowPlacementValues(double /*x*/, double /*y*/, double /*width*/,
                                     double /*height*/) {}
    // The two scale factors of a resize drag.
    virtual void ShowScaleValues(double /*sx*/, double /*sy*/) {}
    // The point the polygon editor is placing (flags: which coordinate is valid).
    virtual void ShowPendingPoint(double /*x*/, double /*y*/, int /*flagX*/, int /*flagY*/) {}
    // A rubber band in device pixels while a shape is drawn.
    virtual void ShowDragRect(const AVDevRect& /*rect*/) {}

    // Plain-function forms of the last two, with the page as their client data.
    static void PendingPointProc(double x, double y, int flagX, int flagY, void* page);
    static void DragRectProc(const AVDevRect& rect, void* page);

    void SetChangeNotification(ChangeNotification notify, void* userData) {
        m_onChanged = notify;
        m_onChangedData = userData;
    }

protected:
    void NotifyChanged() {
        if (m_onChanged)
            m_onChanged(m_onChangedData);
    }

    ChangeNotification m_onChanged = nullptr;
    void* m_onChangedData = nullptr;
};

// A page of the notebook: made with the notebook as parent and the panel's tool data, which the
// page keeps (without a reference of its own: the panel outlives its pages).
using ObjPageFactory = ObjPage* (*)(wxWindow* parent, LayerData* data);
// Each page registers its factory at start-up (a static of the page's file).
void RegisterObjPageFactory(int index, ObjPageFactory factory);
ObjPageFactory GetObjPageFactory(int index);
