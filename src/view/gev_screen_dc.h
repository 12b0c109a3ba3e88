// The double-buffered screen device of every page view: a content buffer (the rendered page)
// and an overlay buffer (content plus interaction feedback), both of the client area's size,
// drawn with wxGraphicsContext over Cairo; the overlay is copied to the window by Present.
#pragma once

#include <memory>

#include "infra/os_sync.h"
#include "view/gev_device_context.h"

class wxGraphicsContext;
class wxGraphicsPath;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class GEVScreenDC : public GEVDeviceContext {
public:
    GEVScreenDC();
    ~GEVScreenDC() override;

    void DrawRect(const GEVRect& r) override;
    void DrawRoundRect(const GEVRect& r, double rx, double ry) override;
    void DrawPolygon(const std::vector<GEVPoint>& points, Outline kind) override;
    void DrawLine(const GEVPoint& p1, const GEVPoint& p2) override;
    void DrawEllipse(const GEVPoint& centre, double rx, double ry, double start,
                     double sweep) override;
    void DrawImage(const wxImage& image, const GEVRect& r, int alpha) override;
    void DrawImageAt(const wxImage& image, const GEVPoint& devicePoint, int alpha) override;
    void DrawText(const GEVPoint& p, const std::wstring& text) override;
    void MeasureText(const std::wstring& text, double& width, double& height,
                     double& extra) override;
    void DrawShadow(const GEVRect& r) override;
    void ResetClip() override;
    void SetClipRect(const GEVRect& r) override;
    void SetClipPath(const GEVPoint* points, const int* kinds, int count) override;
    void SelectLayer(int layer) override;
    void CopyContentToOverlay() override;
    void Present() override;
    wxImage* Snapshot(int width, int height) override;
    void SetZoom(double zoom) override;
    void SetBackground(const GEVColor& colour) override;

    // Buffers of the client area's size (at least 1 x 1); kept when the size is unchanged.
    void ResizeBuffers(int width, int height);
    // The Cairo context of the window's paint or client device context; Present draws into it.
    void AttachHDC(cairo_t* window);
    // The pixel of a layer (1 overlay, otherwise content) as red, green, blue; for tests and
    // pipettes. Outside the buffer: black with alpha 0.
    GEVColor GetLayerPixel(int layer, int x, int y);
    int BufferWidth() const { return width_; }
    int BufferHeight() const { return height_; }

private:
    struct Surfaces;
    // Whether the drawing is in the view's units, through the device matrix, or in pixels.
    enum class Transform : bool { None, DeviceMatrix };
    // Sets the device matrix as transform of the current layer when asked; returns the context.
    wxGraphicsContext* begin(Transform transform);
    // Whether what was drawn leaves the buffer with changes the window has not presented yet.
    enum class BufferChange : bool { None, Unpresented };
    void end(wxGraphicsContext* gc, BufferChange change = BufferChange::Unpresented);
    void makeBuffers(int width, int height);
    void applyPen(wxGraphicsContext* gc) const;
    void applyBrush(wxGraphicsContext* gc) const;
    // The path outlined with the pen, then filled with the brush, each only when it draws.
    void strokeAndFill(wxGraphicsContext* gc, const wxGraphicsPath& path) const;

    OSCriticalSection lock_;
    std::unique_ptr<Surfaces> s_;
    double scale_ = 72.0;
    int width_ = 0;
    int height_ = 0;
    cairo_t* window_ = nullptr;
};
