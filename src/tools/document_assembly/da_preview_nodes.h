// The nodes of the assembly preview: one part node per document part of the montage (PDF icon,
// file name with the count of output positions, an arrow for the order) and under it one page
// node per output position, drawn as a thumbnail on its paper colour with its position label
// and its page number in the assembled document. A separator sheet leads the part's pages; a
// register sheet carries the tab graphic. The nodes only read the part and the paper table.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "toolui/go_node.h"

class DADocPart;
class GOLabel;

// The tab graphic of a register sheet: five ticks at its right edge joined by a spine.
class GORegisterPg : public GEVGraficObject {
public:
    GORegisterPg(const GEVRect& page, const GEVFillStyle& fill, const GEVLineStyle& line);
    void Draw(GEVDeviceContext& dc, const GEVRect& clip) override;
    const GEVRect& Page() const { return page_; }

private:
    GEVFillStyle fill_;
    GEVLineStyle line_;
    GEVRect page_;
};

class GONodeDocPart : public GONode {
public:
    // The page nodes a part shows: the first position (and the separator) or every position.
    enum class Positions : bool { First, Every };
    GONodeDocPart(GONodeContext& ctx, const GEVFont& style, DADocPart* part, int index,
                  Positions positions);
    ~GONodeDocPart() override;

    // Rebuilds the page nodes.
    void BuildPageNodes(GONodeContext& ctx, int index, Positions positions);
    void RebuildTitle(GONodeContext& ctx) { buildTitle(ctx); }
    void UpdatePaperColours(GONodeContext& ctx);
    void UpdatePageNumbers(GONodeContext& ctx);

    bool StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) override;
    void BuildMenu(QVXView& view, int argument, QVXPopupMenu& menu) override;
    void DrawContent(GONodeContext& ctx, const GEVRect& clip) override;

    DADocPart* Part() const { return part_; }
    bool HasArrow() const { return arrow_ != nullptr; }
    bool ArrowIsPrev() const { return arrowPrev_; }

    // The file name after the last slash, colon or backslash.
    static std::wstring FileNameOf(const std::wstring& path);

private:
    void buildTitle(GONodeContext& ctx);

    std::unique_ptr<GOBitmap> icon_;
    std::unique_ptr<GOBitmap> arrow_;
    DADocPart* part_;
    bool arrowPrev_ = false;
};

class GONodePagePart : public GONode {
public:
    GONodePagePart(GONodeContext& ctx, DADocPart* part, const GEVRect& pageSize,
                   const std::wstring& label, const GEVFont& style,
                   const std::map<std::wstring, int>& properties, double renderScale,
                   double previewScale);
    ~GONodePagePart() override;

    // The factor from page inches to tree units of every page node made from now on.
    static double& PreviewScale();
    // The tallest page of the row being laid out (one for all page nodes).
    static double& RowHeight();

    void UpdatePaperColour(GONodeContext& ctx);
    void UpdateNumberLabel(GONodeContext& ctx);
    void SetScale(GONodeContext& ctx, double scale);
    GEVRect GetPageRect() const;

    void Layout(GEVPoint& position) override;
    // A page thumbnail starts no drag and hands the request to no other node.
    bool StartDrag(GONodeContext&, const GEVPoint&, int, int) override { return false; }
    void BuildMenu(QVXView& view, int argument, QVXPopupMenu& menu) override;
    void DrawContent(GONodeContext& ctx, const GEVRect& clip) override;

    void SetWrapLimit(double limit) { wrap_ = limit; }
    double WrapLimit() const { return wrap_; }
    double RenderScale() const { return renderScale_; }
    double Scale() const { return previewScale_; }
    const GEVRect& PageRect() const { return page_; }
    int PageKind() const;
    // The paper colour's overlay (null on white paper), the page-number label and the
    // register graphic (null where the position has none).
    const GORect* Overlay() const { return overlay_.get(); }
    const GOLabel* NumberLabel() const { return number_.get(); }
    const GORegisterPg* Register() const { return register_.get(); }
    const GORect* Paper() const { return paper_.get(); }
    const std::wstring& LabelText() const { return labelText_; }
    const GEVColor& NumberColour() const { return numberColour_; }
    // The overlay colour of the position's paper; false for white paper.
    bool PaperOverlayColour(GEVColor& out) const;
    // The render matrix of the position's thumbnail (pixels per point, turned by the rotation).
    void BitmapMatrix(double m[6]);

private:
    void buildDecorations(GONodeContext& ctx);
    void createNumberLabel(GONodeContext& ctx);
    void setNumberLabelColour(GONodeContext& ctx);
    std::wstring numberText() const;
    bool hasNumber() const;
    void drawSelectionFrame(GEVDeviceContext& dc);

    double renderScale_;
    double previewScale_;
    double wrap_ = 0.1;
    std::wstring labelText_;
    GEVRect base_; // the page rectangle before the preview scale
    GEVRect page_;
    DADocPart* part_;
    std::unique_ptr<GORect> paper_;
    std::unique_ptr<GORect> overlay_;
    std::unique_ptr<GOLabel> number_;
    std::unique_ptr<GORegisterPg> register_;
    GEVColor numberColour_;
};
