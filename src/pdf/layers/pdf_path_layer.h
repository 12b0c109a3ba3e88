// PDFPathLayer: a path with its painting or clipping operator.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "pdf/layers/path_store.h"
#include "pdf/layers/pdf_layer.h"

class PDFContentBuf;

class PDFPathLayer : public PDFLayer {
public:
    PDFPathLayer(const ASInt32* kinds, int kindCount, const double* coords, int coordCount,
                 ASInt32 paintFlags, const ASFixed* clipBox, ClipFit clipFit);
    // From fixed-point operands (16.16).
    PDFPathLayer(const ASInt32* kinds, int kindCount, const ASFixed* coords, int coordCount,
                 ASInt32 paintFlags, const ASFixed* clipBox, ClipFit clipFit);
    // Shapes made by tools; rectangles are x0 y0 x1 y1.
    static PDFPathLayer* ellipse(double cx, double cy, double rx, double ry, ASInt32 paintFlags,
                                 const ASFixed* clipBox, ClipFit clipFit);
    static PDFPathLayer* rectangles(const double* rects, int n, ASInt32 paintFlags,
                                    const ASFixed* clipBox, ClipFit clipFit);
    static PDFPathLayer* roundedRectangle(const double rect[4], double radius, ASInt32 paintFlags,
                                          const ASFixed* clipBox, ClipFit clipFit);

    PDFLayer* clone() override;
    bool absorbMatrix() override;
    bool split(PDFLayerList& list) override;
    bool canSplit() override { return !isClip() && countSubpaths() >= 2; }
    bool mergeWith(PDFLayer* other) override;
    bool removeThinLines(double tolerance) override;
    double getThinnestLine() override;
    bool setMinLineWidth(double minimum) override;
    int getPointCount() override;
    int vectorize(double box[4], char* out, int room, const CFF2Output& cff2,
                  double width) override;

    void appendPath(const ASInt32* kinds, int kindCount, const double* coords, int coordCount);
    // Rectangles x0 y0 x1 y1 through the matrix (may be null).
    void addRect(const double rect[4], const double* m);
    void addRects(const double* rects, int n, const double* m);
    int expandRects();
    void removeRange(int opIndex, int opCount, int coordIndex, int coordCount);
    int countSubpaths() const;
    int countSubpathsAndPoints(int* points) const;
    // Replaces the path; a clip recomputes the clip boxes of the layers it governs.
    void setPath(const ASInt32* kinds, int kindCount, const double* coords, int coordCount);
    // A framed rectangle becomes the filled rectangle the frame covers.
    bool frameToFill();
    Kind getKind() override { return kPath; }
    bool write(WriteContext& ctx) override;
    // The outline stroked with the caller's pen, clips included.
    bool writeWireframe(WriteContext& ctx) override;
    // The path with its own clip and paint; strokes keep their line state (width, caps, dashes),
    // so a silhouette covers what the stroke covers.
    bool writeShape(WriteContext& ctx) override;
    bool intersectsBox(const ASFixed box[4], BoxTest test) override;
    bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) override;
    bool isPainted() override { return (flags_ & 14) != 0; }
    bool isFilled() override { return (flags_ & 12) != 0; }
    bool isStroked() override { return (flags_ & 2) != 0; }
    bool usesColorState() override { return isPainted(); }
    void removeFill() override { flags_ &= ~12; }
    void removeStroke() override { flags_ &= ~2; }
    void removeClip() override { flags_ &= ~48; }
    bool isClip() override { return (flags_ & 48) != 0; }
    bool isRectangular() override;
    bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) override;
    void addBBoxTo(RectangleSet& set) override;
    bool isCoveredBy(RectangleSet& set) override;
    bool isSmallerThan(double w, double h) override;
    bool cropToBox(const double box[4]) override;
    bool cropToClip(const ASFixed box[4]) override;
    bool isRedundantClip(const ASFixed pageBox[4]) override;
    bool touchesBoxEdge(const double box[4], double distance) override;
    int removeRegistrationPaint(const ASFixed* box, RegistrationText text) override;
    bool getColors(PDFColorState& out) override;
    bool getUsedComponents(ASUns8* flags, PaintSide side) override;

    void registerBorderContacts(BorderSpace& space, const double trim[4], double width,
                                const double* limit) override;
    bool extendToBleed(const double trim[4], double width, const double* limit) override;
    bool addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4], double width,
                  PDFLayer** forms, int depth, const double* limit, FullPageImages images) override;
    // The path's operators, and its clip and painting operators.
    bool writePath(PDFContentBuf& buffer) const;
    bool writePaint(PDFContentBuf& buffer) const;
    ASInt32 paintFlags() const { return flags_; }
    // Paint bits: 0x02 stroke, 0x04/0x08 fill nonzero/even-odd, 0x10/0x20 clip likewise.
    void setPaintFlags(ASInt32 flags) { flags_ = flags; }
    std::span<const ASInt32> kinds() const { return path_.kinds(); }
    std::span<const double> coords() const { return path_.coords(); }

    // The box of every subpath through the matrix (fixed; line: with its stroke, null: none).
    std::vector<std::array<ASFixed, 4>> subpathBoxes(const PDFLineState* line) const;

private:
    // The path is one axis-aligned rectangle under a scale or quarter turn (or no matrix).
    bool isPlainRectangle();
    // The path becomes the rectangle x0 y0 x1 y1 given in page space.
    bool setRectangleFromPage(double box[4]);

    // While more than one operator and two coordinates remain, a final moveto is dropped.
    void dropTrailingMoves();

    // First, so that it can sit in the layer's tail padding.
    ASInt32 flags_;
    PathStore path_;
};
