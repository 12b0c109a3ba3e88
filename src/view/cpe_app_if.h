// The polygon editor's application interface: owns the kernel and turns user actions given in
// device coordinates into kernel operations, reporting the selection frame's changes through
// onInvalidate. Views complete it with their key codes and modifier state.
#pragma once

#include <cstdint>
#include <functional>

#include "view/cpe_kernel.h"

class cPE_App_IF {
public:
    // Asked to repaint a model rectangle.
    using InvalidateCallback = std::function<void(const tGT_Rect*)>;
    using HoverCallback = std::function<void(cPE_Polygon*)>;

    // The conversion is not owned; the kernel gets it too.
    cPE_App_IF(cPE_CoordTrans* coordTrans, uint32_t undoDepth);
    virtual ~cPE_App_IF() = default;
    cPE_App_IF(const cPE_App_IF&) = delete;
    cPE_App_IF& operator=(const cPE_App_IF&) = delete;

    virtual int TranslateKey(int key) = 0;
    virtual int AuxQuery(int what) = 0;
    // Editor modifier flags (16: the toggle modifier) for the present modifier state.
    virtual int TranslateModifiers(int hostFlags) = 0;
    virtual void OnButtonDown(int flags, double x, double y);
    virtual void OnButtonUp();
    virtual void OnMouseMove(int flags, double x, double y);
    virtual void Draw(cPE_DC& dc, const tGT_Rect* clip);
    virtual void DrawSelection(cPE_DC& dc, const tGT_Rect* clip);
    virtual void UpdateSelection();
    virtual void AddPolygon(int count, const tPE_Point* points, cPE_Polygon::Outline outline);
    virtual bool DeleteSelection();
    virtual bool DeletePolygon(int id);
    virtual bool InsertVertexAt(double x, double y);
    virtual bool SelectInRect(const tGT_Point corners[2], cPE_Kernel::PriorSelection prior,
                              cPE_Kernel::Pick pick);
    virtual bool SelectPolygon(cPE_Polygon* polygon);
    virtual bool DragTo(double x, double y);
    virtual bool MoveSelectionBy(double dx, double dy);
    virtual bool MoveControlBy(double dx, double dy);
    virtual bool MovePolygonsBy(double dx, double dy);
    virtual void SaveUndo(int type) { kernel.SaveUndo(type); }
    virtual bool Undo();
    virtual bool Redo();
    virtual int AddPolygonObject(cPE_Polygon* polygon) { return kernel.AddPolygonObject(polygon); }
    virtual void SetOnCurrentChanged(cPE_Kernel::PolygonCallback cb) {
        kernel.onCurrentChanged = std::move(cb);
    }
    virtual void SetOnChanged(cPE_Kernel::PolygonCallback cb) { kernel.onChanged = std::move(cb); }

    // The nearest vertex or control point to a device point, or none.
    const tPE_Point* NearestPointAtDevice(double x, double y);
    // Selects the point nearest to a device point; false when none lies within the tolerance.
    bool SelectNearest(double x, double y, cPE_Kernel::Pick pick);

    cPE_CoordTrans* coordTrans;
    cPE_Kernel kernel;
    cPE_Rect frame;
    uint8_t hasSelection = 0;
    int32_t pressFlags = 0;
    int32_t mouseState = 0;
    uint8_t frameTracking = 1;
    tGT_Point lastPos;
    tGT_Point pressPos;
    InvalidateCallback onInvalidate;
    HoverCallback onHover;

protected:
    tGT_Point toModel(double x, double y);
    tGT_Point modelDelta(double dx, double dy);
};
