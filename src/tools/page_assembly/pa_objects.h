// The graphic objects of the page assembly view. Placed pages, colour strips and mask rectangles
// each stand for a mark form of the destination page, kept by the view's forms manager: every
// move, scale or turn of the object is written to its form's matrix at once. Objects work in view
// inches (y down); each keeps the destination page's view position P and the view's page matrix
// V (the flip between view and page inches, its own inverse). Form matrices are points of the
// destination page, y up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fpsdk/pd_types.h"
#include "marks/mark_color.h"
#include "toolui/go_bg_page.h"
#include "toolui/render_page.h"
#include "view/gev_grafic_object.h"

class FormsPDFManager;
class SColTable;
struct ColorStripStyle;

// What the page and mask objects share: P, V, the manager, the form and its matrix rules.
class PAFormObject : public GEVGraficObject {
public:
    ~PAFormObject() override;

    // The form matrix in points of the destination page (own with P taken off, then V, the
    // translation in points from the CropBox's lower-left corner).
    virtual void GetPlacementMatrix(double out[6]);
    // own = M (page inches) . V, then the translation + P.
    void SetFromPlacement(const GEVMatrix& m);
    // own . T(-P) . V (page inches, no conversion to points).
    GEVMatrix GetViewPlacement() const;
    void UpdateForm();
    // The matrix becomes the object's and its form's.
    void CommitMatrix(const GEVMatrix& m) {
        matrix_ = m;
        UpdateForm();
    }

    int FormIndex() const { return formIndex_; }
    void SetFormIndex(int index) { formIndex_ = index; }
    // Cleared by a view that drops the object for itself, so that the form stays.
    void SetOwnsForm(bool owns) { ownsForm_ = owns; }
    bool OwnsForm() const { return ownsForm_; }
    const GEVRect& OwnRect() const { return own_; }

    void DrawSelection(GEVDeviceContext& dc) override;
    void Deselect(GEVDeviceContext& dc) override;
    GEVRect GetBounds() override;
    bool TransformAbout(GEVDeviceContext& dc, const GEVMatrix& m, const GEVPoint& pivot) override;
    void DrawTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m,
                         const GEVPoint& pivot) override;
    bool TransformPivot(GEVDeviceContext& dc, const GEVMatrix& m) override;
    void DrawPivotTransformed(GEVDeviceContext& dc, const GEVRect& r, const GEVMatrix& m) override;

    // The matrices a move about a pivot and a linear change about its translation would give.
    GEVMatrix MovedAbout(const GEVMatrix& m, const GEVPoint& pivot) const;
    GEVMatrix LinearAbout(const GEVMatrix& m) const;

protected:
    PAFormObject(const GEVPoint& origin, const GEVMatrix& view, FormsPDFManager* manager);
    // Draws the object's content in its own coordinates at the alpha.
    virtual void DrawContent(GEVDeviceContext& dc, const GEVRect& own, int alpha) = 0;
    void DrawWithMatrix(GEVDeviceContext& dc, const GEVRect& update, const GEVMatrix& m, int alpha);

    GEVRect own_{0, 0, 1, 1};
    GEVPoint origin_;
    GEVMatrix view_;
    FormsPDFManager* manager_;
    int formIndex_ = -1;
    bool ownsForm_ = true;
};

// A placed page or colour strip ("Page"), drawn from a one-page scratch document that holds the
// form as placed.
class GOPage : public PAFormObject {
public:
    // A page of a source document placed as a new form; a rotated page is placed upright
    // through its matrix, the source keeps its /Rotate.
    GOPage(GEVDeviceContext& dc, const GEVPoint& origin, const GEVMatrix& view, PDDoc source,
           int pageIndex, FormsPDFManager* manager);
    // A form the manager holds already.
    GOPage(GEVDeviceContext& dc, const GEVPoint& origin, const GEVMatrix& view,
           FormsPDFManager* manager, int formIndex);
    // A colour strip of the inks as a new form.
    GOPage(GEVDeviceContext& dc, const GEVPoint& origin, const GEVMatrix& view, SColTable& inks,
           const ColorStripStyle& style, FormsPDFManager* manager);
    ~GOPage() override;

    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    void RefreshPreview();
    PDDoc Scratch() const { return scratch_; }
    // The mark id a source page gets: the same for every placement of that page.
    static int32_t SourcePageId(PDDoc source, int pageIndex);

protected:
    void DrawContent(GEVDeviceContext& dc, const GEVRect& own, int alpha) override;

private:
    void makeScratch();
    PDDoc scratch_ = nullptr;
    RenderPage renderer_;
};

// A rectangle of one colour ("MaskRect"): the unit square in inches scaled by its matrix.
class GOMaskRect : public PAFormObject {
public:
    // formIndex -1 makes a new white mask form of 72 by 72 points.
    GOMaskRect(GEVDeviceContext& dc, const GEVPoint& origin, const GEVMatrix& view,
               FormsPDFManager* manager, int formIndex);

    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    void GetPlacementMatrix(double out[6]) override;
    // Rebuilds the mask form in the colour; the manager's answer.
    bool SetColor(const MarkColor& colour);
    const MarkColor& Color() const { return colour_; }
    // Takes the colour its form holds (after an undo or redo).
    void ReadColor();

protected:
    void DrawContent(GEVDeviceContext& dc, const GEVRect& own, int alpha) override;

private:
    MarkColor colour_;
};

// A round drop target ("BullsEye", property "BullsID"); not selectable.
class GOBullsEye : public GEVGraficObject {
public:
    GOBullsEye(GEVDeviceContext& dc, const GEVPoint& centre, double radius, int id);
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    void SetHighlighted(bool on) { highlighted_ = on; }
    bool Highlighted() const { return highlighted_; }
    const GEVPoint& Centre() const { return centre_; }
    int Id() { return properties_[L"BullsID"]; }

private:
    GEVPoint centre_;
    bool highlighted_ = false;
    double radius_;
};

// One ink of the destination page.
struct PADestInk {
    double cyan = 0, magenta = 0, yellow = 0, black = 0;
    std::wstring name;
    double value = 1.0;
    bool isBlack = false;
};

// The destination page ("DestPage") drawn as background, with the inks of the page.
class GoPADestPage : public GoBGPage {
public:
    GoPADestPage(const GEVPoint& position, FormsPDFManager* manager);
    const std::vector<PADestInk>& Inks() const { return inks_; }

protected:
    void DisplayMatrix(double out[6]) const override;

private:
    FormsPDFManager* manager_;
    std::vector<PADestInk> inks_;
};
