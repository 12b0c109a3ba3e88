// The graphic objects of the barcode editor's page view: a placed barcode or mark (GOBarcode,
// kept in step with its form on the real page), a guide line across the page (GOAuxLine) and the
// page itself with the colours the panels offer (GoDestPage). Object space is inches, y down;
// every object adds the view's margin to its coordinates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolui/color_entry.h"
#include "toolui/go_bg_page.h"
#include "toolui/render_page.h"
#include "view/gev_grafic_object.h"

class BarcodeData;
class BarcodePDFManager;
class GOLine;
class PDFTool;
class ToolRunContext;

class GOBarcode : public GEVGraficObject {
public:
    // A placed object of the view; form -1 registers a new form with the manager.
    GOBarcode(GEVDeviceContext& dc, const GEVPoint& margin, const GEVMatrix& pageMatrix,
              const BarcodeData& data, BarcodePDFManager* manager, int form);
    // The unmanaged object of a preview, at the margin point.
    GOBarcode(GEVDeviceContext& dc, const GEVPoint& margin, const BarcodeData& data);
    ~GOBarcode() override;

    // A drawing of the barcode as it stands, or a preview with the preview record's values
    // filling the placeholders.
    enum class Drawing : bool { AsIs, Preview };
    // Draws the barcode page into the scratch document. False when the generator failed (the
    // old page stays).
    bool CreateBarcode(Drawing replaced);
    // Draws again and, for a managed object and not a preview, rewrites its form.
    void Regenerate(Drawing preview);
    // Copies the one property named by the change code from the panel's data, then draws again.
    void ApplyChange(GEVDeviceContext& dc, BarcodeData& source, int code);
    void ReplaceData(const BarcodeData& data);
    // The barcode's top-left corner at the point.
    void SetPosition(const GEVPoint& p);
    // The form's placement in PDF points on the manager's page.
    void GetFormMatrix(double out[6]) const;
    // m: inches from the CropBox origin, as the form list holds the placement.
    void SetFormMatrix(const double m[6]);
    void Mirror(GEVDeviceContext& dc, bool horizontal);
    bool HasScalableText() const;

    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawSelection(GEVDeviceContext& dc) override;
    void Deselect(GEVDeviceContext& dc) override;
    bool TransformAbout(GEVDeviceContext& dc, const GEVMatrix& m, const GEVPoint& pivot) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    bool TransformPivot(GEVDeviceContext& dc, const GEVMatrix& m) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;
    GEVRect GetBounds() override;

    BarcodeData* data() const { return data_.get(); }
    int form() const { return form_; }
    void setForm(int index) { form_ = index; }
    bool removeForm = true;
    const GEVRect& barcodeRect() const { return rect_; }
    void setRunContext(ToolRunContext* context) { context_ = context; }
    // The one-page document the barcode was last drawn into.
    PDFTool* scratch() const { return scratch_.get(); }
    // The placement without the margin, as the view converts it back to the form list.
    bool managed() const { return managed_; }

private:
    void drawBody(GEVDeviceContext& dc, int alpha);
    void writeForm();

    bool managed_ = false;
    GEVRect rect_;
    GEVPoint margin_;
    GEVMatrix pageMatrix_;
    std::unique_ptr<BarcodeData> data_;
    std::unique_ptr<PDFTool> scratch_;
    BarcodePDFManager* manager_ = nullptr;
    int form_ = -1;
    RenderPage renderer_;
    std::string fontPath_;
    ToolRunContext* context_ = nullptr;
};

class GOAuxLine : public GEVGraficObject {
public:
    // start and end relative to the page's top-left corner, in inches.
    GOAuxLine(GEVDeviceContext* dc, const GEVPoint& margin, const GEVPoint& start,
              const GEVPoint& end);
    ~GOAuxLine() override;

    void Draw(GEVDeviceContext& dc, const GEVRect& r) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    bool SnapX(GEVDeviceContext& dc, GEVAlignHelper& request, SnapLines lines) override;
    bool SnapY(GEVDeviceContext& dc, GEVAlignHelper& request, SnapLines lines) override;
    bool CanAlignX() override { return !horizontal_; }
    bool CanAlignY() override { return horizontal_; }
    GEVRect GetBounds() override;

    bool horizontal() const { return horizontal_; }
    double halfThickness() const { return half_; }

private:
    // The line's own matrix: its offset across the line only.
    GEVMatrix lineMatrix(const GEVMatrix& m) const;

    bool horizontal_ = false;
    double half_ = 1;
    GEVRect line_;
    GEVDeviceContext* dc_ = nullptr;
    std::unique_ptr<GOLine> drawn_;
};

class GoDestPage : public GoBGPage {
public:
    GoDestPage(const GEVPoint& margin, BarcodePDFManager& manager);
    const std::vector<ColorEntry>& colors() const { return colors_; }

protected:
    void DisplayMatrix(double out[6]) const override;

private:
    std::vector<ColorEntry> colors_;
    BarcodePDFManager* manager_;
};
