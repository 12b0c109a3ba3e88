/*
 * Draws shapes, text and pictures through wxWidgets graphics contexts into two cairo buffers of
 * equal size, a content layer and an overlay. A frame selects the content layer, which clears it,
 * draws the page, then selects layer 1, which copies the content over the overlay, and draws the
 * passing marks there. Present and Snapshot read the overlay alone, so content shows up only after
 * that copy. Page units become pixels through the device matrix, and pen widths are divided by the
 * zoom scale to stay in pixels. The lock must be re-entrant, since SelectLayer holds it while
 * CopyContentToOverlay takes it again.
 */
#include "view/gev_screen_dc.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <numbers>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>

// Owns the surfaces and contexts of both layers. The current pointer only borrows one of the two
// graphics contexts, so it is never deleted itself and must be reset whenever they are.
struct GEVScreenDC::Surfaces {
    cairo_surface_t* content = nullptr;
    cairo_surface_t* overlay = nullptr;
    cairo_t* contentCr = nullptr;
    cairo_t* overlayCr = nullptr;
    wxGraphicsContext* contentGc = nullptr;
    wxGraphicsContext* overlayGc = nullptr;
    wxGraphicsContext* current = nullptr;
    uint32_t background = 0xFFFFFFFF; // ARGB

    // The graphics contexts go first because they draw through the cairo contexts. All pointers
    // end null, so a repeated call does nothing, which the first makeBuffers relies on.
    void release() {
        delete contentGc;
        delete overlayGc;
        contentGc = overlayGc = current = nullptr;
        if (contentCr) {
            cairo_destroy(contentCr);
        }
        if (overlayCr) {
            cairo_destroy(overlayCr);
        }
        contentCr = overlayCr = nullptr;
        if (content) {
            cairo_surface_destroy(content);
        }
        if (overlay) {
            cairo_surface_destroy(overlay);
        }
        content = overlay = nullptr;
    }
};

namespace {

wxColour toColour(const GEVColor& c) {
    return wxColour(c.red, c.green, c.blue, c.alpha);
}

// The alpha byte is ignored and the fill is opaque: 0xFF808080 gives 128/255, about 0.502, for
// each colour. Clip and matrix are reset inside save and restore, so the whole buffer is covered
// even while a clip is set, and the drawing state then comes back.
void clearSurface(cairo_t* cr, uint32_t argb) {
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, 1.0);
    cairo_paint(cr);
    cairo_restore(cr);
}

wxGraphicsMatrix toGraphics(wxGraphicsContext* gc, const GEVMatrix& m) {
    return gc->CreateMatrix(m.a, m.b, m.c, m.d, m.e, m.f);
}

// Points of an elliptical arc (angles in degrees, clockwise in device terms since y grows
// downwards) appended to a path; the first point starts a new figure or continues the one open.
enum class ArcStart : bool { Continued, NewFigure };
void addEllipseArc(wxGraphicsPath& path, double cx, double cy, double rx, double ry,
                   double startDeg, double sweepDeg, ArcStart start) {
    // One segment for every 5 degrees, but at least four: 90 degrees gives 18 segments, and 10
    // degrees gives 4 of 2.5 degrees. The loop runs to steps inclusive so that both end points are
    // exact.
    const int steps = std::max(4, int(std::ceil(std::fabs(sweepDeg) / 5.0)));
    for (int i = 0; i <= steps; ++i) {
        const double a = (startDeg + sweepDeg * i / steps) * std::numbers::pi / 180.0;
        const double x = cx + rx * std::cos(a);
        const double y = cy + ry * std::sin(a);
        // A continued arc is reached by a straight line from the path's last point; DrawRoundRect
        // gets its sides this way, and DrawEllipse the first radius of a pie.
        if (i == 0 && start == ArcStart::NewFigure) {
            path.MoveToPoint(x, y);
        } else {
            path.AddLineToPoint(x, y);
        }
    }
}

// Draws the picture into (x, y, w, h) of the context's current user space: pixels of the key
// colour are transparent, the others take the alpha; nearest-pixel scaling, as a bitmap blit.
void drawPicture(cairo_t* cr, const wxImage& image, const GEVColor& key, int alpha, double x,
                 double y, double w, double h) {
    const int iw = image.GetWidth();
    const int ih = image.GetHeight();
    // A zero width or height would give cairo a matrix it cannot invert, which puts the context
    // into a lasting error state and stops later drawing.
    if (iw <= 0 || ih <= 0 || w == 0 || h == 0) {
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const unsigned char* rgb = image.GetData();
    const unsigned char* a = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const int k = std::clamp(alpha, 0, 255);
    for (int j = 0; j < ih; ++j) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(j) * stride);
        for (int i = 0; i < iw; ++i) {
            const size_t n = size_t(j) * iw + i;
            const unsigned r = rgb[3 * n], g = rgb[3 * n + 1], b = rgb[3 * n + 2];
            unsigned alphaOut = a ? a[n] : 255;
            // The match is exact on red, green and blue, and the key's own alpha plays no part.
            if (r == key.red && g == key.green && b == key.blue) {
                alphaOut = 0;
            } else {
                // The picture's own alpha and the requested one multiply: 200 with k = 128 gives
                // 25600 / 255 = 100. A full red of 255 is then stored as 100, since cairo expects
                // colours already multiplied by alpha.
                alphaOut = alphaOut * k / 255;
            }
            // Premultiplied ARGB.
            row[i] = (alphaOut << 24) | ((r * alphaOut / 255) << 16) | ((g * alphaOut / 255) << 8) |
                     (b * alphaOut / 255);
        }
    }
    // The pixels were written behind cairo's back, so it must be told before it uses the surface
    // as a source.
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    // The clip is set before the matrix changes, so it is in the caller's units. It has to bound
    // the paint, because the pad mode below repeats the edge pixels without end; that mode keeps
    // the picture's borders from mixing with transparency.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / iw, h / ih);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// The 1 x 1 buffers come before SelectLayer, which clears the content layer and would otherwise
// have no context to clear. From here on a current context exists for the drawing calls.
GEVScreenDC::GEVScreenDC() : s_(std::make_unique<Surfaces>()) {
    SetZoom(1.0);
    makeBuffers(1, 1);
    SelectLayer(2);
}

GEVScreenDC::~GEVScreenDC() {
    s_->release();
}

// Takes no lock itself; ResizeBuffers holds it, and the constructor runs before the object can be
// shared. An unchanged size keeps the drawn pixels, while a new size discards both layers, so the
// content has to be drawn again.
void GEVScreenDC::makeBuffers(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_ && s_->content) {
        return;
    }
    // Noted before release, which clears the current pointer, so that the same layer is current
    // again after the rebuild. On the first build nothing is current and the content layer is
    // chosen.
    const bool overlayCurrent = s_->current && s_->current == s_->overlayGc;
    s_->release();
    width_ = width;
    height_ = height;
    // The cairo renderer is asked for by name because the picture and clip code casts the native
    // context to cairo_t; another renderer would make those casts invalid.
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetCairoRenderer();
    // Both layers must keep the same format and size, since CopyContentToOverlay copies their
    // memory as one block.
    s_->content = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    s_->overlay = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    s_->contentCr = cairo_create(s_->content);
    s_->overlayCr = cairo_create(s_->overlay);
    clearSurface(s_->contentCr, 0xFF808080);
    clearSurface(s_->overlayCr, 0xFF808080);
    s_->contentGc = renderer->CreateContextFromNativeContext(s_->contentCr);
    s_->overlayGc = renderer->CreateContextFromNativeContext(s_->overlayCr);
    for (wxGraphicsContext* gc : {s_->contentGc, s_->overlayGc}) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    }
    s_->current = overlayCurrent ? s_->overlayGc : s_->contentGc;
}

void GEVScreenDC::ResizeBuffers(int width, int height) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    makeBuffers(width, height);
}

// Zoom is held between 0.05 and 40, so scale_ runs from 3.6 to 2880 pixels per page unit. A zoom
// of 1.5 gives 108, and 0.01 is raised to 0.05. The scale stays above zero, which applyPen needs
// for its division.
void GEVScreenDC::SetZoom(double zoom) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    zoom_ = std::clamp(zoom, 0.05, 40.0);
    scale_ = 72.0 * zoom_;
    GEVMatrix v;
    v.a = v.d = scale_;
    set_ViewMatrix(v);
}

// Only stores the colour; it shows the next time SelectLayer clears the content layer. The order
// here is ARGB, unlike the 0xRRGGBBAA of the page style, so the two values cannot be exchanged.
void GEVScreenDC::SetBackground(const GEVColor& c) {
    s_->background =
        (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}

// Keeps the bare pointer without taking a cairo reference, so the window's context must stay valid
// until another one or null is attached.
void GEVScreenDC::AttachHDC(cairo_t* window) {
    window_ = window;
}

// The caller must hold the lock and match each call with end, or the saved states pile up and the
// transform stays in force. With Transform::None the coordinates are those of the context as it
// stands, without the page matrix.
wxGraphicsContext* GEVScreenDC::begin(Transform transform) {
    wxGraphicsContext* gc = s_->current;
    gc->PushState();
    if (transform == Transform::DeviceMatrix) {
        gc->SetTransform(toGraphics(gc, device_));
    }
    return gc;
}

// Restores the transform saved by begin. BufferChange::None leaves the flag as it was, which suits
// MeasureText because it draws nothing.
void GEVScreenDC::end(wxGraphicsContext* gc, BufferChange change) {
    gc->PopState();
    if (change == BufferChange::Unpresented) {
        unpresented_ = true;
    }
}

void GEVScreenDC::applyPen(wxGraphicsContext* gc) const {
    if (line_.style == 0) {
        gc->SetPen(wxNullGraphicsPen);
        return;
    }
    // Widths of 1 to 3 pixels are kept and all others become 5, so both 0 and 8 give 5.
    const int pixels = (line_.width >= 1 && line_.width <= 3) ? line_.width : 5;
    wxPenStyle style = wxPENSTYLE_SOLID;
    switch (line_.style) {
    case 2:
        style = wxPENSTYLE_DOT;
        break;
    case 3:
    case 4:
        style = wxPENSTYLE_SHORT_DASH;
        break;
    case 5:
    case 6:
        style = wxPENSTYLE_DOT_DASH;
        break;
    default:
        break;
    }
    // The width is given in page units, so it is divided by the scale that the view matrix
    // multiplies back: at zoom 1, 2 pixels become 2 / 72, about 0.028.
    gc->SetPen(gc->CreatePen(
        wxGraphicsPenInfo(toColour(line_.color)).Width(pixels / scale_).Style(style)));
}

void GEVScreenDC::applyBrush(wxGraphicsContext* gc) const {
    if (fill_.style == 0) {
        gc->SetBrush(wxNullGraphicsBrush);
    } else {
        gc->SetBrush(gc->CreateBrush(wxBrush(toColour(fill_.color))));
    }
}

// The stroke comes first, so an opaque fill covers its inner half and a 2 pixel line shows about 1
// pixel outside the edge. DrawPolygon and DrawEllipse keep the same order; swapping it in one
// place would make outlines look unequal.
void GEVScreenDC::strokeAndFill(wxGraphicsContext* gc, const wxGraphicsPath& path) const {
    if (line_.style != 0) {
        applyPen(gc);
        gc->StrokePath(path);
    }
    if (fill_.style != 0) {
        applyBrush(gc);
        gc->FillPath(path);
    }
}

void GEVScreenDC::DrawRect(const GEVRect& r) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    wxGraphicsPath path = gc->CreatePath();
    path.AddRectangle(r.x, r.y, r.width, r.height);
    strokeAndFill(gc, path);
    end(gc);
}

void GEVScreenDC::DrawRoundRect(const GEVRect& r, double rx, double ry) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    wxGraphicsPath path = gc->CreatePath();
    // Four arcs in rx x ry boxes, as the corners of the rectangle.
    const double hx = rx / 2;
    const double hy = ry / 2;
    // The arcs run clockwise from the top right corner. An angle of 270 points up because y grows
    // downwards. The joining lines form three sides and closing the path adds the top one. As rx
    // and ry are full corner widths, an rx of 0.2 gives a radius of 0.1.
    addEllipseArc(path, r.x + r.width - hx, r.y + hy, hx, hy, 270, 90, ArcStart::NewFigure);
    addEllipseArc(path, r.x + r.width - hx, r.y + r.height - hy, hx, hy, 0, 90,
                  ArcStart::Continued);
    addEllipseArc(path, r.x + hx, r.y + r.height - hy, hx, hy, 90, 90, ArcStart::Continued);
    addEllipseArc(path, r.x + hx, r.y + hy, hx, hy, 180, 90, ArcStart::Continued);
    path.CloseSubpath();
    strokeAndFill(gc, path);
    end(gc);
}

void GEVScreenDC::DrawPolygon(const std::vector<GEVPoint>& points, Outline kind) {
    const bool closed = kind == Outline::Closed;
    if (points.empty()) {
        return;
    }
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    wxGraphicsPath path = gc->CreatePath();
    // Vertices are whole page units, as the integer drawing operations take them.
    for (size_t i = 0; i < points.size(); ++i) {
        // Truncation goes towards zero: 1.9 becomes 1 and -1.9 becomes -1.
        const double x = std::trunc(points[i].x);
        const double y = std::trunc(points[i].y);
        if (i == 0) {
            path.MoveToPoint(x, y);
        } else {
            path.AddLineToPoint(x, y);
        }
    }
    // The copy is closed separately so that an open outline can still be filled: three points with
    // an open outline stroke two sides, yet the fill below covers the whole triangle.
    wxGraphicsPath outline = path;
    if (closed) {
        outline.CloseSubpath();
    }
    if (line_.style != 0) {
        applyPen(gc);
        gc->StrokePath(outline);
    }
    if (fill_.style != 0) {
        path.CloseSubpath();
        applyBrush(gc);
        // Under the odd-even rule areas enclosed twice stay empty, such as the middle of a
        // five-pointed star drawn in one line.
        gc->FillPath(path, wxODDEVEN_RULE);
    }
    end(gc);
}

void GEVScreenDC::DrawLine(const GEVPoint& p1, const GEVPoint& p2) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    if (line_.style != 0) {
        applyPen(gc);
        gc->StrokeLine(p1.x, p1.y, p2.x, p2.y);
    }
    end(gc);
}

void GEVScreenDC::DrawEllipse(const GEVPoint& c, double rx, double ry, double start, double sweep) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    // Only exactly 360 counts as a whole ellipse; other sweeps, -360 included, take the pie path
    // from the centre.
    const bool whole = sweep == 360;
    wxGraphicsPath pie = gc->CreatePath();
    if (whole) {
        pie.AddEllipse(c.x - rx, c.y - ry, 2 * rx, 2 * ry);
    } else {
        pie.MoveToPoint(c.x, c.y);
        addEllipseArc(pie, c.x, c.y, rx, ry, start, sweep, ArcStart::Continued);
        pie.CloseSubpath();
    }
    if (line_.style != 0) {
        applyPen(gc);
        // A filled sector is outlined with its two radii. Without a fill only the curve is
        // stroked, so a second path is built that does not pass through the centre.
        if (whole || fill_.style != 0) {
            gc->StrokePath(pie);
        } else {
            wxGraphicsPath arc = gc->CreatePath();
            addEllipseArc(arc, c.x, c.y, rx, ry, start, sweep, ArcStart::NewFigure);
            gc->StrokePath(arc);
        }
    }
    if (fill_.style != 0) {
        applyBrush(gc);
        gc->FillPath(pie);
    }
    end(gc);
}

// The rectangle is in page units, so the picture scales with the zoom, whereas DrawImageAt places
// it without the page matrix at its own pixel size.
void GEVScreenDC::DrawImage(const wxImage& image, const GEVRect& r, int alpha) {
    if (!image.IsOk()) {
        return;
    }
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    drawPicture(static_cast<cairo_t*>(gc->GetNativeContext()), image, imageKey_, alpha, r.x, r.y,
                r.width, r.height);
    end(gc);
}

void GEVScreenDC::DrawImageAt(const wxImage& image, const GEVPoint& p, int alpha) {
    if (!image.IsOk()) {
        return;
    }
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::None);
    drawPicture(static_cast<cairo_t*>(gc->GetNativeContext()), image, imageKey_, alpha,
                std::trunc(p.x), std::trunc(p.y), image.GetWidth(), image.GetHeight());
    end(gc, BufferChange::None);
}

namespace {

// Text is laid out in a frame of kTextUnits units per point, so that the toolkit's whole pixel
// font sizes keep a sixteenth of a point.
constexpr double kTextUnits = 16.0;

// The size is rounded to a whole pixel and is at least 1. At 16 units per point, 12.5 points give
// exactly 200, while 11.3 points give 180.8 and so 181. A face name, when present, is set on top
// of the family.
wxFont makeFont(const GEVFont& f, double pixelSize) {
    wxFontFamily family = wxFONTFAMILY_SWISS;
    if (f.family == 2) {
        family = wxFONTFAMILY_ROMAN;
    } else if (f.family == 3) {
        family = wxFONTFAMILY_TELETYPE;
    }
    wxFontInfo info(wxSize(0, std::max(1, int(std::lround(pixelSize)))));
    info.Family(family).Bold((f.styleBits & 1) != 0).Italic((f.styleBits & 2) != 0);
    if (!f.faceName.empty()) {
        info.FaceName(wxString(f.faceName));
    }
    return wxFont(info);
}

} // namespace

void GEVScreenDC::DrawText(const GEVPoint& p, const std::wstring& text) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    // Device matrix x scale(1 / (72 x units)): a font of size x units is size points high.
    const double k = 1.0 / (72.0 * kTextUnits);
    // Moving before scaling keeps p in page units; the other way round the point would shrink by k
    // and the text would land near the origin.
    gc->Translate(p.x, p.y);
    gc->Scale(k, k);
    gc->SetFont(makeFont(font_, font_.size * kTextUnits), toColour(font_.color));
    double w = 0;
    double h = 0;
    double descent = 0;
    double lead = 0;
    gc->GetTextExtent("0", &w, &h, &descent, &lead);
    // Taken from the digit 0 and not from the text, so every string in one font sits at the same
    // height. With a height of 20 and a descent of 4, m is 12 and the text is raised by 2.4 units.
    const double m = h - 2 * descent;
    // The text's top a fifth of m above the point, as rows and labels are laid out for. Cairo
    // sets no room before the first character: the text starts at the point, where MeasureText
    // puts its box.
    gc->DrawText(wxString(text), 0, -0.2 * m);
    end(gc);
}

// Results are in page units: a text 576 layout units wide gives 576 / 1152 = 0.5. The font set-up
// must stay the same as in DrawText, or boxes and text drift apart.
void GEVScreenDC::MeasureText(const std::wstring& text, double& width, double& height,
                              double& extra) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    // Measured in DrawText's own frame and font: the glyph advances are those drawn (GTK
    // rounds them to the device's pixels at the size drawn, a few pixels less over a row of
    // text than at a size sixteen times that), and a scaled object matrix scales the text and
    // its measure alike.
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    const double k = 1.0 / (72.0 * kTextUnits);
    gc->Scale(k, k);
    gc->SetFont(makeFont(font_, font_.size * kTextUnits), *wxBLACK);
    double w = 0;
    double h = 0;
    double descent = 0;
    double lead = 0;
    gc->GetTextExtent(wxString(text), &w, &h, &descent, &lead);
    // The height is m, as DrawText takes it.
    double zero = 0;
    // Overwrites the height and descent of the text itself, so the height depends on the font
    // alone and an empty text still reports a full row height with width 0.
    gc->GetTextExtent("0", &zero, &h, &descent, &lead);
    end(gc, BufferChange::None);
    width = text.empty() ? 0 : w * k;
    height = (h - 2 * descent) * k;
    extra = 0;
}

void GEVScreenDC::DrawShadow(const GEVRect& r) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    wxGraphicsContext* gc = begin(Transform::DeviceMatrix);
    // The shadow is a thirtieth of the shorter side: a 6 x 3 rectangle gets 0.1. An empty or
    // negative rectangle gets none.
    const double s = std::min(r.width, r.height) / 30.0;
    if (s > 0) {
        // The strips and corners share edges, and smoothing would blend the partly covered pixels
        // there twice and leave visible seams.
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
        gc->SetPen(wxNullGraphicsPen);
        wxGraphicsGradientStops stops(wxColour(0, 0, 0, 128), wxColour(0, 0, 0, 0));
        stops.Add(wxColour(0, 0, 0, 26), 0.4f);
        gc->SetBrush(gc->CreateLinearGradientBrush(r.x + r.width, 0, r.x + r.width + s, 0, stops));
        // The right strip starts s below the top and the bottom strip s in from the left, which
        // offsets the shadow; the rounded ends drawn later fill those gaps.
        gc->DrawRectangle(r.x + r.width, r.y + s, s, r.height - s);
        gc->SetBrush(
            gc->CreateLinearGradientBrush(0, r.y + r.height, 0, r.y + r.height + s, stops));
        gc->DrawRectangle(r.x + s, r.y + r.height, r.width - s, s);
        wxGraphicsGradientStops corner(wxColour(0, 0, 0, 128), wxColour(0, 0, 0, 0));
        corner.Add(wxColour(0, 0, 0, 102), 0.6f);
        // Top right, bottom right and bottom left, paired with the start angles below. The quarter
        // from 270 degrees, for example, lies up and to the right of its centre and so caps the
        // right strip.
        const GEVPoint centres[3] = {
            {r.x + r.width, r.y + s}, {r.x + r.width, r.y + r.height}, {r.x + s, r.y + r.height}};
        const double starts[3] = {270, 0, 90};
        for (int i = 0; i < 3; ++i) {
            gc->SetBrush(gc->CreateRadialGradientBrush(centres[i].x, centres[i].y, centres[i].x,
                                                       centres[i].y, s, corner));
            wxGraphicsPath q = gc->CreatePath();
            q.MoveToPoint(centres[i].x, centres[i].y);
            addEllipseArc(q, centres[i].x, centres[i].y, s, s, starts[i], 90, ArcStart::Continued);
            q.CloseSubpath();
            gc->FillPath(q);
        }
    }
    end(gc);
}

// Only the current layer's clip is lifted; a clip set while the other layer was current stays on
// that layer.
void GEVScreenDC::ResetClip() {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    clip_ = GEVRect();
    s_->current->ResetClip();
}

// The old clip is dropped first because a new one would only narrow it. It is set outside begin
// and end, so it holds for later drawing on this layer.
void GEVScreenDC::SetClipRect(const GEVRect& r) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    clip_ = r;
    GEVRect d;
    PageToDeviceRect(r, d);
    s_->current->ResetClip();
    // The added pixel makes up for the truncation: a left edge of 10.2 and a width of 20.6 clip
    // from 10 to 31, which holds the true right edge of 30.8.
    s_->current->Clip(std::trunc(d.x), std::trunc(d.y), std::trunc(d.width) + 1,
                      std::trunc(d.height) + 1);
}

void GEVScreenDC::SetClipPath(const GEVPoint* points, const int* kinds, int count) {
    if (count <= 0) {
        return;
    }
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    cairo_t* cr = static_cast<cairo_t*>(s_->current->GetNativeContext());
    cairo_save(cr);
    // The points are turned into device pixels in the loop, so the context's own matrix must not
    // be applied to them again.
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    std::vector<GEVPoint> bezier;
    for (int i = 0; i < count; ++i) {
        GEVPoint d;
        PageToDevicePoint(points[i], d);
        d.x = std::round(d.x);
        d.y = std::round(d.y);
        // Kind 12 starts a figure and 13 adds a line; any other kind is collected until three
        // points make one curve. A group left incomplete is dropped by the next 12 or 13.
        if (kinds[i] == 12) {
            bezier.clear();
            cairo_move_to(cr, d.x, d.y);
        } else if (kinds[i] == 13) {
            bezier.clear();
            cairo_line_to(cr, d.x, d.y);
        } else {
            bezier.push_back(d);
            if (bezier.size() == 3) {
                cairo_curve_to(cr, bezier[0].x, bezier[0].y, bezier[1].x, bezier[1].y, bezier[2].x,
                               bezier[2].y);
                bezier.clear();
            }
        }
        // Each figure is closed at its last point, found by looking one ahead. The count is tested
        // first so that kinds is not read past its end.
        if (i + 1 == count || kinds[i + 1] == 12) {
            cairo_close_path(cr);
        }
    }
    // The path is in device space; the clip survives the restore of the matrix only.
    cairo_restore(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // This narrows whatever clip is already in force and leaves clip_ as it was, so call ResetClip
    // first when the path should be the only limit.
    cairo_clip(cr);
}

// Selecting is not a neutral switch: layer 1 starts again from a copy of the content and loses
// earlier overlay drawing, and any other number wipes the content to the background. A drag
// preview can therefore be redrawn by selecting layer 1 again without drawing the page anew.
void GEVScreenDC::SelectLayer(int layer) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    if (layer == 1) {
        s_->current = s_->overlayGc;
        CopyContentToOverlay();
    } else {
        clearSurface(s_->contentCr, s_->background);
        s_->current = s_->contentGc;
    }
    unpresented_ = true;
}

void GEVScreenDC::CopyContentToOverlay() {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    // Pending drawing must reach the memory before it is read or overwritten directly, and the
    // overlay is marked dirty afterwards so that cairo does not use stale pixels.
    cairo_surface_flush(s_->content);
    cairo_surface_flush(s_->overlay);
    // One block copy is enough because equal widths give equal strides: 100 x 50 pixels have a
    // stride of 400 and copy 20000 bytes. An overlay clip does not limit it.
    std::memcpy(cairo_image_surface_get_data(s_->overlay),
                cairo_image_surface_get_data(s_->content),
                size_t(cairo_image_surface_get_stride(s_->content)) * size_t(height_));
    cairo_surface_mark_dirty(s_->overlay);
    unpresented_ = true;
}

void GEVScreenDC::Present() {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    if (window_) {
        cairo_surface_flush(s_->overlay);
        cairo_save(window_);
        // The overlay replaces the window's pixels instead of blending with them. The source is
        // placed at the origin of the window context's own coordinates.
        cairo_set_operator(window_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(window_, s_->overlay, 0, 0);
        cairo_paint(window_);
        cairo_restore(window_);
    }
    unpresented_ = false;
}

// Returns the overlay's top left part, cut to the buffer's size, as a new image that the caller
// must delete. The image is created uncleared because the loop writes every byte.
wxImage* GEVScreenDC::Snapshot(int width, int height) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    width = std::clamp(width, 1, width_);
    height = std::clamp(height, 1, height_);
    auto* image = new wxImage(width, height, false);
    cairo_surface_flush(s_->overlay);
    const unsigned char* data = cairo_image_surface_get_data(s_->overlay);
    const int stride = cairo_image_surface_get_stride(s_->overlay);
    unsigned char* out = image->GetData();
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t px = row[x];
            *out++ = (px >> 16) & 0xFF;
            *out++ = (px >> 8) & 0xFF;
            *out++ = px & 0xFF;
        }
    }
    return image;
}

GEVColor GEVScreenDC::GetLayerPixel(int layer, int x, int y) {
    OSSingleLock lock(lock_, OSSingleLock::Acquire::Now);
    // A point outside the buffer gives alpha 0 and one inside gives alpha 255, so a caller can
    // tell a miss from a black pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return GEVColor{0, 0, 0, 0};
    }
    cairo_surface_t* s = layer == 1 ? s_->overlay : s_->content;
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The row is found in bytes through the stride and the column then in 32-bit pixels. The top
    // byte is unused in this format, so the alpha returned is fixed.
    const uint32_t px =
        reinterpret_cast<const uint32_t*>(data + size_t(y) * cairo_image_surface_get_stride(s))[x];
    return GEVColor{uint8_t((px >> 16) & 0xFF), uint8_t((px >> 8) & 0xFF), uint8_t(px & 0xFF), 255};
}
