// The base of every object a page view shows through its object list: placement matrix, name,
// property tags, bounds, selection and capability flags, and the operations through which the
// list and the interaction handlers draw, select, hit-test, transform and align it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "view/gev_types.h"

class GEVDeviceContext;
class GEVAlignHelper;
class QVXView;

class GEVGraficObject {
public:
    GEVGraficObject() = default;
    virtual ~GEVGraficObject() = default;
    GEVGraficObject(const GEVGraficObject&) = delete;
    GEVGraficObject& operator=(const GEVGraficObject&) = delete;

    virtual void DrawSelection(GEVDeviceContext& dc);
    virtual void Select(GEVDeviceContext& dc);
    virtual void Deselect(GEVDeviceContext& dc);
    virtual GEVGraficObject* OnContextOpened(GEVDeviceContext& dc, const GEVPoint& p,
                                             int modifiers) {
        return nullptr;
    }
    virtual bool OnClick(QVXView& view, const GEVPoint& p, int modifiers) { return false; }
    virtual GEVGraficObject* OnSelect(GEVDeviceContext& dc, const GEVPoint& p);
    virtual GEVGraficObject* OnPoint(GEVDeviceContext& dc, const GEVPoint& p) { return this; }
    virtual GEVGraficObject* OnOpen(GEVDeviceContext& dc, const GEVPoint& p) { return this; }
    virtual void Draw(GEVDeviceContext& dc, const GEVRect& r) = 0;
    // The unit of the update area Draw takes: the view's page units, or device pixels for a
    // page that renders its own part of the update. The list hands each object its own.
    virtual bool TakesUpdateInDevicePixels() const { return false; }
    virtual void PostDraw(GEVDeviceContext& dc, const GEVRect& r) {}
    virtual void PostDrawTopDown(GEVDeviceContext& dc, const GEVRect& r) {}
    // Scales or turns the object about the pivot and moves it by m's translation.
    virtual bool TransformAbout(GEVDeviceContext& dc, const GEVMatrix& m, const GEVPoint& pivot);
    virtual void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                                 const GEVPoint& pivot);
    virtual void SetRotation(GEVDeviceContext& dc, int angle);
    // m's translation is the pivot; only its linear part acts.
    virtual bool TransformPivot(GEVDeviceContext& dc, const GEVMatrix& m);
    virtual void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) {}
    virtual bool HitTest(GEVDeviceContext& dc, const GEVPoint& p);
    // Which of the dragged objects' lines snap: the centre and both edges, or the centre only.
    enum class SnapLines : bool { All, CentreOnly };
    virtual bool SnapX(GEVDeviceContext& dc, GEVAlignHelper& request, SnapLines lines);
    virtual bool SnapY(GEVDeviceContext& dc, GEVAlignHelper& request, SnapLines lines);
    virtual bool CanAlignX() { return true; }
    virtual bool CanAlignY() { return true; }
    virtual GEVRect GetBounds() { return bounds_; }
    virtual void SetName(const std::wstring& name) { name_ = name; }

    // The outline becomes the rectangle's corners.
    void SetBounds(const GEVRect& r);
    // Bounds = the box of the points mapped with the own matrix.
    void SetOutline(const std::vector<GEVPoint>& points);
    // The device's object matrix becomes own x saved (own first); RestoreMatrix undoes it.
    void ApplyMatrix(GEVDeviceContext& dc);
    void RestoreMatrix(GEVDeviceContext& dc);
    bool IsSelected() const { return selected; }
    const std::wstring& get_Name() const { return name_; }
    const GEVMatrix& get_Matrix() const { return matrix_; }
    void set_Matrix(const GEVMatrix& m) { matrix_ = m; }
    std::map<std::wstring, int>& Properties() { return properties_; }

    bool selected = false;
    bool selectable = false;
    bool movable = false;
    bool scalable = false;
    bool rotatable = false;
    bool copyable = false;
    bool visible = true;
    bool alignable = true;

protected:
    GEVMatrix saved_;
    GEVMatrix matrix_;
    std::wstring name_;
    std::map<std::wstring, int> properties_;
    GEVRect bounds_;
};
