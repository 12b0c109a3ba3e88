// The drawing context of the view framework: current styles and font, the object, view and
// device matrices (page units to device pixels), zoom, scroll offset and document extent, and
// the drawing operations, which the screen device implements. Images are wxImage pictures
// owned by the caller.
#pragma once

#include <vector>

#include "view/gev_types.h"

class wxImage;

class GEVDeviceContext {
public:
    GEVDeviceContext();
    virtual ~GEVDeviceContext() = default;
    GEVDeviceContext(const GEVDeviceContext&) = delete;
    GEVDeviceContext& operator=(const GEVDeviceContext&) = delete;

    // Geometry in page units, drawn through the device matrix.
    virtual void DrawRect(const GEVRect& r) = 0;
    virtual void DrawRoundRect(const GEVRect& r, double rx, double ry) = 0;
    // Whether the last point joins the first.
    enum class Outline : bool { Open, Closed };
    virtual void DrawPolygon(const std::vector<GEVPoint>& points, Outline kind) = 0;
    virtual void DrawLine(const GEVPoint& p1, const GEVPoint& p2) = 0;
    // Angles in degrees.
    virtual void DrawEllipse(const GEVPoint& centre, double rx, double ry, double start,
                             double sweep) = 0;
    virtual void DrawImage(const wxImage& image, const GEVRect& r, int alpha) = 0;
    // At a device point, unscaled.
    virtual void DrawImageAt(const wxImage& image, const GEVPoint& devicePoint, int alpha) = 0;
    virtual void DrawText(const GEVPoint& p, const std::wstring& text) = 0;
    // Width and height in page units.
    virtual void MeasureText(const std::wstring& text, double& width, double& height,
                             double& extra) = 0;
    virtual void DrawShadow(const GEVRect& r) = 0;
    virtual void ResetClip() = 0;
    virtual void SetClipRect(const GEVRect& r) = 0;
    // Kinds: 12 starts a figure, 13 a line point, anything else a Bezier point.
    virtual void SetClipPath(const GEVPoint* points, const int* kinds, int count) = 0;
    // 1 the overlay, anything else the content layer.
    virtual void SelectLayer(int layer) {}
    virtual void CopyContentToOverlay() {}
    virtual void Present() {}
    virtual void Spare() {}
    // The top-left width x height pixels of what is shown; null when there is none.
    virtual wxImage* Snapshot(int width, int height) { return nullptr; }
    virtual void SetClientRect(int x, int y, int width, int height);
    virtual void SetZoom(double zoom) { zoom_ = zoom; }
    virtual void SetBackground(const GEVColor& colour) = 0;

    void set_FillStyle(const GEVFillStyle& s) { fill_ = s; }
    void set_LineStyle(const GEVLineStyle& s) { line_ = s; }
    void set_Font(const GEVFont& f) { font_ = f; }
    const GEVFillStyle& get_FillStyle() const { return fill_; }
    const GEVLineStyle& get_LineStyle() const { return line_; }
    const GEVFont& get_Font() const { return font_; }
    void set_Matrix(const GEVMatrix& m);
    // The object matrix becomes own x current (own applied first); answers the matrix it
    // replaced, for set_Matrix to put back.
    GEVMatrix ConcatMatrix(const GEVMatrix& own);
    const GEVMatrix& get_Matrix() const { return object_; }
    void set_ViewMatrix(const GEVMatrix& m);
    const GEVMatrix& get_ViewMatrix() const { return view_; }
    const GEVMatrix& get_DevMatrix() const { return device_; }
    const GEVMatrix& get_InvDevMatrix() const { return inverse_; }
    void set_ScrollOffset(double x, double y);
    double get_ScrollX() const { return scrollX_; }
    double get_ScrollY() const { return scrollY_; }
    void set_DevMatrix();
    void set_Extent(double x, double y, double width, double height);
    const GEVRect& get_Extent() const { return extent_; }
    double get_Zoom() const { return zoom_; }
    void set_ImageKeyColor(const GEVColor& color) { imageKey_ = color; }
    const GEVColor& get_ImageKeyColor() const { return imageKey_; }
    GEVRect& LastVisibleRect() { return lastVisible_; }
    int& RepaintFlags() { return repaintFlags_; }
    bool IsUnpresented() const { return unpresented_; }
    void GetClientRect(int& x, int& y, int& width, int& height) const;
    const GEVRect& get_ClipRect() const { return clip_; }

    void PageToDevicePoint(const GEVPoint& p, GEVPoint& out) const;
    void DeviceToPagePoint(const GEVPoint& p, GEVPoint& out) const;
    void PageToDeviceRect(const GEVRect& r, GEVRect& out) const;
    void DeviceToPageRect(const GEVRect& r, GEVRect& out) const;
    double PageToDeviceLenX(double l) const;
    double PageToDeviceLenY(double l) const;
    double DeviceToPageLenX(double l) const;
    double DeviceToPageLenY(double l) const;
    void DeviceToPageSize(double w, double h, double& outW, double& outH) const;
    // Width and height are the device lengths of the document extent; x and y stay 0.
    const GEVRect& GetDeviceExtent();

protected:
    GEVRect lastVisible_;
    GEVFillStyle fill_ = GEV::kFillDefault;
    GEVLineStyle line_ = GEV::kLineDefault;
    GEVFont font_ = GEV::kDefaultFont;
    GEVColor imageKey_ = GEV::kImageKey;
    GEVMatrix object_;
    GEVMatrix view_;
    GEVMatrix device_;
    GEVMatrix inverse_;
    double zoom_ = 1.0;
    double scrollX_ = 0;
    double scrollY_ = 0;
    int client_[4] = {0, 0, 0, 0};
    GEVRect clip_;
    int repaintFlags_ = 0;
    bool unpresented_ = true;
    GEVRect extent_;
    GEVRect deviceExtent_;
};
