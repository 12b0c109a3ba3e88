/*
 * Draws the graphic objects of a page and works out the bounds they cover. Apart from the line,
 * which keeps its end points as given, a shape describes itself around its own origin and holds
 * its position in the translation of matrix_, so moving it means changing e and f. Normal drawing
 * applies that matrix, draws in local coordinates and restores the device. The transform previews
 * build a temporary matrix instead and leave the object unchanged. Icons bypass this by drawing at
 * a device position, and a label is assembled from a rounded rectangle and a text.
 */
#include "view/gev_shapes.h"

#include <wx/log.h>

#include "infra/dbg_client.h"
#include "view/gev_device_context.h"
#include "view/qvx_system.h"

namespace {

// Gives an invalid image when the file is missing or cannot be decoded, so callers have to test
// IsOk before using it. The wxWidgets image handlers for the wanted formats must already be
// registered.
wxImage loadPicture(const std::wstring& file) {
    const OSPath path = QVXSystem::Instance().GetImageFile(file);
    if (!path.isFile()) {
        return wxImage();
    }
    // Suppresses wxWidgets log messages for as long as it is in scope, so a broken picture raises
    // no message while it is being decoded.
    wxLogNull quiet;
    return wxImage(wxString::FromUTF8(path.nativePath()), wxBITMAP_TYPE_ANY);
}

// Works on a copy, so the style stored in the shape keeps its own alpha. The alpha is replaced,
// not multiplied, and the cast keeps only the low eight bits: 256 would become 0.
GEVFillStyle withAlpha(GEVFillStyle f, int alpha) {
    f.color.alpha = static_cast<uint8_t>(alpha);
    return f;
}

// Sets m as the device's object matrix around `draw`, restoring the previous one.
template <class F>
void drawUnder(GEVDeviceContext& dc, const GEVMatrix& m, F draw) {
    // Only the matrix is saved. Pen, brush and font set inside draw stay on the device afterwards,
    // which is why each shape sets the styles it needs before drawing.
    const GEVMatrix saved = dc.get_Matrix();
    dc.set_Matrix(m);
    draw();
    dc.set_Matrix(saved);
}

} // namespace

// Moves the pivot to the origin, applies m, then moves it back if asked. For example, with own.e =
// 5, pivot.x = 2 and m scaling by 2, the position goes 5 - 2 = 3, then 6, then 8. With Stays, m
// must itself carry the pivot as its translation; adding the pivot again would shift the shape
// twice.
GEVMatrix GEVShapePreview::Matrix(const GEVMatrix& own, const GEVMatrix& m, const GEVPoint& pivot,
                                  Pivot back) {
    GEVMatrix t = own;
    t.e -= pivot.x;
    t.f -= pivot.y;
    t.Concat(m);
    if (back == Pivot::ShiftedBack) {
        t.e += pivot.x;
        t.f += pivot.y;
    }
    return t;
}

// --- GOLine

GOLine::GOLine() {
    name_ = L"Line";
    selectable = true;
}

GOLine::GOLine(GEVDeviceContext&, const GEVLineStyle& style, const GEVPoint& p1, const GEVPoint& p2)
    : line_(style), p1_(p1), p2_(p2) {
    name_ = L"Line";
    selectable = true;
}

void GOLine::SetPoints(const GEVPoint& p1, const GEVPoint& p2) {
    p1_ = p1;
    p2_ = p2;
}

void GOLine::Draw(GEVDeviceContext& dc, const GEVRect&) {
    dc.set_LineStyle(line_);
    ApplyMatrix(dc);
    dc.DrawLine(p1_, p2_);
    RestoreMatrix(dc);
}

// The matrix passed in already contains matrix_, so ApplyMatrix must not be called here as well.
void GOLine::drawWith(GEVDeviceContext& dc, const GEVMatrix& m) {
    drawUnder(dc, m, [&] {
        dc.set_LineStyle(line_);
        dc.DrawLine(p1_, p2_);
    });
}

void GOLine::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                             const GEVPoint& pivot) {
    drawWith(dc, GEVShapePreview::Matrix(matrix_, m, pivot, GEVShapePreview::Pivot::ShiftedBack));
}

// The translation of m doubles as the pivot: it is subtracted first and comes back when m is
// applied.
void GOLine::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m) {
    drawWith(dc, GEVShapePreview::Matrix(matrix_, m, {m.e, m.f}, GEVShapePreview::Pivot::Stays));
}

GEVRect GOLine::GetBounds() {
    SetOutline({p1_, p2_});
    // A vertical line has no width and a horizontal one no height; the small value gives the
    // rectangle an extent in that direction.
    if (bounds_.width == 0) {
        bounds_.width = 0.01;
    } else if (bounds_.height == 0) {
        bounds_.height = 0.01;
    }
    return bounds_;
}

// --- GORect and GORoundRect

GORect::GORect(GEVDeviceContext&, const GEVFillStyle& fill, const GEVLineStyle& line,
               const GEVRect& r, int shadow)
    : fill_(fill), line_(line), local_{0, 0, r.width, r.height}, shadow_(shadow) {
    name_ = L"Rect";
    selectable = true;
    // The position goes into the matrix and local_ stays at the origin, so drawShape never needs
    // to know where the rectangle lies.
    matrix_.e = r.x;
    matrix_.f = r.y;
}

void GORect::drawShape(GEVDeviceContext& dc) {
    dc.DrawRect(local_);
}

void GORect::Draw(GEVDeviceContext& dc, const GEVRect&) {
    dc.set_FillStyle(fill_);
    dc.set_LineStyle(line_);
    ApplyMatrix(dc);
    // The shadow has to come before the shape, which then covers it. Previews leave it out.
    if (shadow_) {
        dc.DrawShadow(local_);
    }
    drawShape(dc);
    RestoreMatrix(dc);
}

// Shared by both preview methods: the fill becomes translucent while the outline keeps its own
// colour. Drawing through drawShape lets the rounded rectangle reuse this code.
void GORect::preview(GEVDeviceContext& dc, const GEVMatrix& m) {
    drawUnder(dc, m, [&] {
        dc.set_FillStyle(withAlpha(fill_, 160));
        dc.set_LineStyle(line_);
        drawShape(dc);
    });
}

void GORect::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                             const GEVPoint& pivot) {
    preview(dc, GEVShapePreview::Matrix(matrix_, m, pivot, GEVShapePreview::Pivot::ShiftedBack));
}

void GORect::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m) {
    preview(dc, GEVShapePreview::Matrix(matrix_, m, {m.e, m.f}, GEVShapePreview::Pivot::Stays));
}

GEVRect GORect::GetBounds() {
    SetBounds(local_);
    return bounds_;
}

GORoundRect::GORoundRect(GEVDeviceContext& dc, const GEVFillStyle& fill, const GEVLineStyle& line,
                         const GEVRect& r, double rx, double ry)
    : GORect(dc, fill, line, r, 0), rx_(rx), ry_(ry) {
    name_ = L"RoundedRect";
}

void GORoundRect::drawShape(GEVDeviceContext& dc) {
    dc.DrawRoundRect(local_, rx_, ry_);
}

// --- GOPie

GOPie::GOPie(GEVDeviceContext&, const GEVFillStyle& fill, const GEVLineStyle& line,
             const GEVPoint& centre, double rx, double ry, double start, double sweep)
    : fill_(fill), line_(line), outline_{{-rx, 0}, {0, -ry}, {rx, 0}, {0, ry}}, rx_(rx), ry_(ry),
      start_(start), sweep_(sweep) {
    name_ = L"Pie";
    selectable = true;
    matrix_.e = centre.x;
    matrix_.f = centre.y;
}

void GOPie::Draw(GEVDeviceContext& dc, const GEVRect&) {
    dc.set_FillStyle(fill_);
    dc.set_LineStyle(line_);
    ApplyMatrix(dc);
    dc.DrawEllipse({0, 0}, rx_, ry_, start_, sweep_);
    RestoreMatrix(dc);
}

void GOPie::preview(GEVDeviceContext& dc, const GEVMatrix& m) {
    drawUnder(dc, m, [&] {
        dc.set_FillStyle(withAlpha(fill_, 160));
        dc.set_LineStyle(line_);
        dc.DrawEllipse({0, 0}, rx_, ry_, start_, sweep_);
    });
}

void GOPie::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                            const GEVPoint& pivot) {
    preview(dc, GEVShapePreview::Matrix(matrix_, m, pivot, GEVShapePreview::Pivot::ShiftedBack));
}

void GOPie::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m) {
    preview(dc, GEVShapePreview::Matrix(matrix_, m, {m.e, m.f}, GEVShapePreview::Pivot::Stays));
}

GEVRect GOPie::GetBounds() {
    SetOutline(outline_);
    return bounds_;
}

// --- GOBitmap

GOBitmap::GOBitmap(GEVDeviceContext&, const std::wstring& file, const GEVPoint& position)
    : picture_(loadPicture(file)) {
    name_ = L"Bitmap";
    selectable = true;
    matrix_.e = position.x;
    matrix_.f = position.y;
    // Pixels become page units at 72 to the unit, so a picture 144 pixels wide is 2 units wide.
    // Without a valid picture local_ keeps its initial value and the drawing methods do nothing.
    if (picture_.IsOk()) {
        local_ = {0, 0, picture_.GetWidth() / 72.0, picture_.GetHeight() / 72.0};
    }
    SetBounds(local_);
}

void GOBitmap::drawWith(GEVDeviceContext& dc, const GEVMatrix& m, int alpha) {
    if (picture_.IsOk()) {
        drawUnder(dc, m, [&] { dc.DrawImage(picture_, local_, alpha); });
    }
}

void GOBitmap::Draw(GEVDeviceContext& dc, const GEVRect&) {
    if (!picture_.IsOk()) {
        return;
    }
    ApplyMatrix(dc);
    dc.DrawImage(picture_, local_, 255);
    RestoreMatrix(dc);
}

void GOBitmap::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                               const GEVPoint& pivot) {
    drawWith(dc, GEVShapePreview::Matrix(matrix_, m, pivot, GEVShapePreview::Pivot::ShiftedBack),
             196);
}

void GOBitmap::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m) {
    drawWith(dc, GEVShapePreview::Matrix(matrix_, m, {m.e, m.f}, GEVShapePreview::Pivot::Stays),
             196);
}

// --- GOIcon

GOIcon::GOIcon(const std::wstring& file, const GEVPoint& position, int anchor)
    : picture_(loadPicture(file)), anchor_(anchor) {
    name_ = L"Icon";
    selectable = true;
    if (picture_.IsOk()) {
        pixelWidth_ = picture_.GetWidth();
        pixelHeight_ = picture_.GetHeight();
    }
    matrix_.e = position.x;
    matrix_.f = position.y;
    // The bounds are a fixed 1 by 1 in page units, independent of the picture's size in pixels.
    bounds_ = {position.x, position.y, 1, 1};
}

// Both matrix_ and bounds_ hold the position and have to change together.
void GOIcon::SetPosition(const GEVPoint& p, int anchor) {
    anchor_ = anchor;
    matrix_.e = p.x;
    matrix_.f = p.y;
    bounds_.x = p.x;
    bounds_.y = p.y;
}

// Only the position is converted to device coordinates; the picture is then drawn in pixels, so it
// keeps its size at any zoom. Anchor 2 centres it: a 32 by 32 picture moves 16 pixels left and up.
void GOIcon::drawAt(GEVDeviceContext& dc, const GEVPoint& position) {
    if (!picture_.IsOk()) {
        return;
    }
    GEVPoint d;
    dc.PageToDevicePoint(position, d);
    if (anchor_ == 2) {
        d.x -= pixelWidth_ / 2;
        d.y -= pixelHeight_ / 2;
    }
    dc.DrawImageAt(picture_, d, 255);
}

void GOIcon::Draw(GEVDeviceContext& dc, const GEVRect&) {
    drawAt(dc, {matrix_.e, matrix_.f});
}

// Only the translation of m counts; scaling, rotation and the pivot are ignored. An icon at (3, 4)
// with a translation of (1, -1) is previewed at (4, 3).
void GOIcon::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                             const GEVPoint&) {
    drawAt(dc, {matrix_.e + m.e, matrix_.f + m.f});
}

// --- GOText

GOText::GOText(GEVDeviceContext& dc, const GEVFont& font, const GEVPoint& position,
               const std::wstring& text)
    : text_(text) {
    DBG_TRACE_SCOPE("GOText::GOText");
    name_ = L"Text";
    selectable = true;
    matrix_.e = position.x;
    matrix_.f = position.y;
    SetFont(dc, font);
}

void GOText::SetFont(GEVDeviceContext& dc, const GEVFont& font) {
    font_ = font;
    // MeasureText takes no font argument, so the font must be selected on the device first. text_
    // must be set by then too, as the constructor does in its initialiser list.
    dc.set_Font(font_);
    double w = 0, h = 0, extra = 0;
    dc.MeasureText(text_, w, h, extra);
    rect_ = {0, 0, w, h};
}

void GOText::Draw(GEVDeviceContext& dc, const GEVRect&) {
    ApplyMatrix(dc);
    dc.set_Font(font_);
    dc.DrawText({0, 0}, text_);
    RestoreMatrix(dc);
}

void GOText::preview(GEVDeviceContext& dc, const GEVMatrix& m) {
    drawUnder(dc, m, [&] {
        // A faint borderless box of the measured size is laid behind the text, so its extent shows
        // during the preview.
        dc.set_FillStyle({1, GEVColor{0, 0, 0, 30}});
        dc.set_LineStyle(GEV::kLineNone);
        dc.set_Font(font_);
        dc.DrawRect(rect_);
        dc.DrawText({rect_.x, rect_.y}, text_);
    });
}

void GOText::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                             const GEVPoint& pivot) {
    preview(dc, GEVShapePreview::Matrix(matrix_, m, pivot, GEVShapePreview::Pivot::ShiftedBack));
}

void GOText::DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m) {
    preview(dc, GEVShapePreview::Matrix(matrix_, m, {m.e, m.f}, GEVShapePreview::Pivot::Stays));
}

GEVRect GOText::GetBounds() {
    SetBounds(rect_);
    return bounds_;
}

// --- GOLabel

GOLabel::GOLabel(GEVDeviceContext& dc, const GEVPoint& anchor, double fontSize,
                 const std::wstring& text)
    : text_(text), fontSize_(fontSize) {
    DBG_TRACE_SCOPE("GOLabel::GOLabel");
    name_ = L"Label";
    selectable = false;
    alignable = false;
    matrix_.e = anchor.x;
    matrix_.f = anchor.y;
    Layout(dc);
}

// Rebuilds both pieces from the stored settings, with coordinates relative to the anchor. The
// setters that change size or look call it after storing their value.
void GOLabel::Layout(GEVDeviceContext& dc) {
    inner_.Clear();
    GEVFont font = GEV::kDefaultFont;
    font.size = fontSize_;
    font.styleBits = 1;
    font.color = GEV::kWhite;
    const GEVFillStyle back = withAlpha(background_, alpha_);
    dc.set_Font(font);
    double w = 0, h = 0, extra = 0;
    dc.MeasureText(text_, w, h, extra);
    // Offsets are multiples of the text size. With w = 2, an hOffset_ of 0 gives tx = -1 and
    // centres the text on the anchor, while 0.5 gives 0 and starts it there. With h = 1 and
    // margin_ = 0.5 the box starts at -1.5 and is 3 wide before it is inflated.
    const double tx = hOffset_ * w - 0.5 * w;
    const double ty = vOffset_ * h + 0.3 * h;
    GEVRect box{tx - margin_ * h, ty, w + 2 * margin_ * h, h};
    box.Inflate(0.3 * h);
    // The background must be added before the text: this puts the text on top, and the quick
    // setters expect the background at the front of the list and the text at the back.
    inner_.AddGraficObject(new GORoundRect(dc, back, GEV::kLineNone, box, h, h),
                           GEVGoList::Stacking::OnTop);
    inner_.AddGraficObject(new GOText(dc, font, {tx, ty}, text_), GEVGoList::Stacking::OnTop);
}

void GOLabel::Draw(GEVDeviceContext& dc, const GEVRect& r) {
    // The rectangle is carried over in device coordinates, because applying the matrix changes
    // what page coordinates mean. For a label at (5, 5), an area starting at (0, 0) starts at (-5,
    // -5) for the inner objects.
    GEVRect device;
    dc.PageToDeviceRect(r, device);
    ApplyMatrix(dc);
    GEVRect local;
    dc.DeviceToPageRect(device, local);
    inner_.Draw(dc, local);
    RestoreMatrix(dc);
}

GEVRect GOLabel::GetBounds() {
    SetBounds(inner_.get_Extends());
    return bounds_;
}

// No new layout is needed, since the inner objects are placed relative to the anchor.
bool GOLabel::MoveBy(GEVDeviceContext&, double dx, double dy) {
    matrix_.e += dx;
    matrix_.f += dy;
    return true;
}

void GOLabel::SetAlpha(GEVDeviceContext& dc, int alpha) {
    alpha_ = alpha;
    Layout(dc);
}

// The alpha of the given colour has no effect on the drawn background, because Layout replaces it
// with alpha_.
void GOLabel::SetColor(GEVDeviceContext& dc, const GEVColor& colour) {
    background_.color = colour;
    Layout(dc);
}

void GOLabel::SetMargin(GEVDeviceContext& dc, double factor) {
    margin_ = factor;
    Layout(dc);
}

void GOLabel::SetFontSize(GEVDeviceContext& dc, double size) {
    fontSize_ = size;
    Layout(dc);
}

void GOLabel::SetText(GEVDeviceContext& dc, const std::wstring& text) {
    text_ = text;
    Layout(dc);
}

// Counted in text heights: with h = 0.2, an offset of 1 puts the text at 0.2 + 0.06 = 0.26 from
// the anchor.
void GOLabel::SetOffset(GEVDeviceContext& dc, double verticalOffset) {
    vOffset_ = verticalOffset;
    Layout(dc);
}

void GOLabel::SetPosition(GEVDeviceContext&, double x, double y) {
    matrix_.e = x;
    matrix_.f = y;
}

// Recolours the existing background without a device context or a new layout. If the list is
// empty, the colour is merely stored for the next Layout.
void GOLabel::SetColorQuick(const GEVColor& colour) {
    background_.color = colour;
    if (!inner_.Objects().empty()) {
        if (auto* back = dynamic_cast<GORect*>(inner_.Objects().front())) {
            back->SetFillStyle(withAlpha(background_, alpha_));
        }
    }
}

// Swaps the text but leaves the background box as it is, so a longer or shorter text gets a
// fitting box only at the next Layout.
void GOLabel::SetTextQuick(const std::wstring& text) {
    text_ = text;
    if (!inner_.Objects().empty()) {
        if (auto* t = dynamic_cast<GOText*>(inner_.Objects().back())) {
            t->SetTextQuick(text);
        }
    }
}
