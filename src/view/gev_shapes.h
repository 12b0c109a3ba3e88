// The framework's ready-made graphic objects: line, rectangle with optional drop shadow,
// rounded rectangle, ellipse segment, picture, icon at pixel size, text and label. Each keeps
// its geometry about its own origin and its position in its matrix's translation.
#pragma once

#include <memory>
#include <string>
#include <wx/image.h>

#include "view/gev_go_list.h"
#include "view/gev_grafic_object.h"

// The shapes' preview: the own matrix moved by -pivot, times m, and moved back by the pivot or
// not; set as the device's object matrix around `draw`.
class GEVShapePreview {
public:
    // The move by -pivot stays, or is undone after m.
    enum class Pivot : bool { Stays, ShiftedBack };
    // Example with a pure scale by 2 as m: own x translation 5 and pivot x 3 give 5 - 3 = 2, then
    // 4. Stays ends at 4; ShiftedBack adds the pivot and ends at 7. Only with ShiftedBack does an
    // own translation equal to the pivot stay where it was.
    static GEVMatrix Matrix(const GEVMatrix& own, const GEVMatrix& m, const GEVPoint& pivot,
                            Pivot back);
};

class GOLine : public GEVGraficObject {
public:
    // Needs no device context, so a line can be made before there is one and get its style and
    // points later through the setters.
    GOLine();
    GOLine(GEVDeviceContext& dc, const GEVLineStyle& style, const GEVPoint& p1, const GEVPoint& p2);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;
    GEVRect GetBounds() override;
    // Only stores the style. Nothing is measured or redrawn here, so the change shows at the next
    // drawing.
    void SetLineStyle(const GEVLineStyle& s) { line_ = s; }
    void SetPoints(const GEVPoint& p1, const GEVPoint& p2);

private:
    void drawWith(GEVDeviceContext& dc, const GEVMatrix& m);
    // Copied when the line is constructed. The constant is defined in another source file, so a
    // line made as a global object could be built before the constant has its value.
    GEVLineStyle line_ = GEV::kLineDefault;
    GEVPoint p1_;
    // Differs from the (0, 0) that p1_ starts with, so a line whose points were not set still has
    // an extent.
    GEVPoint p2_{1, 1};
};

// The public drawing calls and the bounds are shared with derived shapes; drawShape is the one
// virtual step meant for a different outline.
class GORect : public GEVGraficObject {
public:
    GORect(GEVDeviceContext& dc, const GEVFillStyle& fill, const GEVLineStyle& line,
           const GEVRect& r, int shadow);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;
    GEVRect GetBounds() override;
    // Replaces the fill alone; a fill of style 0 leaves the inside unpainted.
    void SetFillStyle(const GEVFillStyle& f) { fill_ = f; }

protected:
    // The hook GORoundRect overrides. A derived shape that paints outside local_ must also
    // override GetBounds, because the inherited one knows nothing of the extra area.
    virtual void drawShape(GEVDeviceContext& dc);
    void preview(GEVDeviceContext& dc, const GEVMatrix& m);
    GEVFillStyle fill_;
    GEVLineStyle line_;
    GEVRect local_;
    // Zero unless a constructor sets it; GORoundRect's constructor takes no shadow argument.
    int shadow_ = 0;
};

// Overrides only drawShape, so a change to GORect's Draw, its transformed variants or GetBounds
// reaches this class too.
class GORoundRect : public GORect {
public:
    GORoundRect(GEVDeviceContext& dc, const GEVFillStyle& fill, const GEVLineStyle& line,
                const GEVRect& r, double rx, double ry);

protected:
    void drawShape(GEVDeviceContext& dc) override;
    // Neither this nor the next member has a default value, so a constructor must set both before
    // the first drawing.
    double rx_;
    double ry_;
};

class GOPie : public GEVGraficObject {
public:
    GOPie(GEVDeviceContext& dc, const GEVFillStyle& fill, const GEVLineStyle& line,
          const GEVPoint& centre, double rx, double ry, double start, double sweep);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;
    GEVRect GetBounds() override;

private:
    void preview(GEVDeviceContext& dc, const GEVMatrix& m);
    GEVFillStyle fill_;
    GEVLineStyle line_;
    // Declared before the four numbers below, so it is also initialised before them. An
    // initialiser list that built it from those members would read values not yet set; use the
    // constructor's parameters or its body.
    std::vector<GEVPoint> outline_;
    double rx_, ry_, start_, sweep_;
};

// A picture of the image folder, 72 pixels to the page unit.
class GOBitmap : public GEVGraficObject {
public:
    // At 72 pixels to the unit a picture of 144 x 36 pixels covers 2 x 0.5 page units. The class
    // declares no GetBounds and so answers with the inherited one.
    GOBitmap(GEVDeviceContext& dc, const std::wstring& file, const GEVPoint& position);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;

private:
    // The matrix and the opacity come from the caller, so one picture serves different positions
    // and opacities without being changed.
    void drawWith(GEVDeviceContext& dc, const GEVMatrix& m, int alpha);
    wxImage picture_;
    GEVRect local_;
};

// A picture drawn at its pixel size; anchor mode 2 centres it on its position.
class GOIcon : public GEVGraficObject {
public:
    // As the size is fixed in pixels, the page area covered shrinks as the zoom grows: at twice
    // the zoom the icon covers half as many page units each way. With anchor mode 2 an icon 32
    // pixels wide starts 16 pixels left of its position.
    GOIcon(const std::wstring& file, const GEVPoint& position, int anchor);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    // There is no override of DrawPivotTransformed, so that call goes to the inherited one.
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    // Position and anchor are replaced together, since the same point gives another place under
    // another anchor mode.
    void SetPosition(const GEVPoint& p, int anchor);
    double PixelWidth() const { return pixelWidth_; }
    double PixelHeight() const { return pixelHeight_; }

private:
    void drawAt(GEVDeviceContext& dc, const GEVPoint& position);
    wxImage picture_;
    double pixelWidth_ = 0;
    double pixelHeight_ = 0;
    int anchor_;
};

class GOText : public GEVGraficObject {
public:
    GOText(GEVDeviceContext& dc, const GEVFont& font, const GEVPoint& position,
           const std::wstring& text);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;
    GEVRect GetBounds() override;
    // Takes a device context because the extent of a text depends on its font.
    void SetFont(GEVDeviceContext& dc, const GEVFont& font);
    // Without measuring.
    void SetTextQuick(const std::wstring& text) { text_ = text; }
    // Belongs to the text last measured. After SetTextQuick changes "Hi" to "Hello" it still
    // describes "Hi".
    const GEVRect& TextRect() const { return rect_; }
    const std::wstring& Text() const { return text_; }

private:
    void preview(GEVDeviceContext& dc, const GEVMatrix& m);
    GEVFont font_;
    GEVRect rect_;
    std::wstring text_;
};

// Text on a half-transparent rounded background, centred on its anchor; neither selectable nor
// an alignment target.
class GOLabel : public GEVGraficObject {
public:
    GOLabel(GEVDeviceContext& dc, const GEVPoint& anchor, double fontSize,
            const std::wstring& text);
    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    GEVRect GetBounds() override;
    virtual bool MoveBy(GEVDeviceContext& dc, double dx, double dy);

    void SetAlpha(GEVDeviceContext& dc, int alpha);
    void SetColor(GEVDeviceContext& dc, const GEVColor& colour);
    void SetMargin(GEVDeviceContext& dc, double factor);
    void SetFontSize(GEVDeviceContext& dc, double size);
    void SetText(GEVDeviceContext& dc, const std::wstring& text);
    void SetOffset(GEVDeviceContext& dc, double verticalOffset);
    void SetPosition(GEVDeviceContext& dc, double x, double y);
    void SetColorQuick(const GEVColor& colour);
    void SetTextQuick(const std::wstring& text);
    // SetColorQuick and SetTextQuick get no device context to measure with; this method and the
    // other setters get one.
    void Layout(GEVDeviceContext& dc);
    const std::wstring& Text() const { return text_; }
    // Hands out the label's own list, not a copy: changes act on the label, and the reference is
    // valid only while the label lives.
    GEVGoList& Inner() { return inner_; }

private:
    GEVFillStyle background_{1, GEV::kBlack};
    // On the scale where 255 is opaque, 120 is about 47 percent.
    int alpha_ = 120;
    std::wstring text_;
    double fontSize_;
    // A factor, as SetMargin takes it, not a length.
    double margin_ = 1.0;
    double hOffset_ = 0;
    double vOffset_ = 0;
    GEVGoList inner_{0};
};
