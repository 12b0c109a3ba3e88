// TrfmTool: the page-geometry engine of the geometry tool. It keeps the document it works on,
// the MediaBox of the shown page, the outlines it draws into the host's page view, and one
// undo level: a per-page snapshot of boxes (and, where an operation rewrites content, of
// /Contents and /Resources) that writeBoxes puts back.
//
// Lengths and rectangles that come from the dialogs carry a length-unit code (base/fixed_point.h:
// 0 mm, 1 cm, 2 pt, 3 inch, 4 micrometre; any other code counts as points). Rectangles are
// x0, y0, x1, y1; everything stored is in PDF points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/doc/view_refresh.h"

class PDFTool;
class PageRange;
class SColor;

class TrfmTool {
public:
    // Called at every step of a drag with the box in the caller's unit.
    using StepProc = void (*)(const double box[4], void* data);

    TrfmTool();
    virtual ~TrfmTool();
    TrfmTool(const TrfmTool&) = delete;
    TrfmTool& operator=(const TrfmTool&) = delete;

    // Drags an edge, a corner (two bits) or the whole box (15) of the box in the page view until
    // the mouse button is released; box is written (in the unit) only through the step callback.
    // constrain: Shift was held at the click. Answers whether the box changed.
    virtual bool dragBox(AVPageView pageView, int x, int y, int hit, double box[4], int unit,
                         StepProc step, void* data, bool constrain);
    // The undo step: puts back what the last snapshot holds and empties it. Answers the pages
    // whose boxes were restored (0: nothing, also for another document than the bound one).
    virtual int writeBoxes(PDFTool* document);

    void clear();
    // Empties the snapshot and takes the page count of the document (after pages came or went).
    void resetPageCount(PDFTool* document);
    // Replaces the snapshot by one of the range's pages (their boxes, their contents); a given
    // document is bound first.
    struct SnapshotParts {
        bool boxes = false;
        bool contents = false;
    };
    void snapshotPages(const PageRange& range, SnapshotParts parts, PDFTool* document);
    bool hasSnapshot() const { return table_ != nullptr; }
    // While held, the operations keep the snapshot taken before (a caller that changes the
    // pages first and then runs an operation takes one snapshot of the pages as they were).
    void holdSnapshot(bool hold) { snapshotHeld_ = hold; }
    // Whether page n has a record in the snapshot.
    bool isSnapshotted(int32_t n) const;

    PDFTool* document() const { return doc_; }
    int32_t pageCount() const { return pageCount_; }
    // The shown page's MediaBox (points); the owner writes it when it reloads the boxes.
    const double* referenceRect() const { return reference_; }
    void setReferenceRect(const double rect[4]);
    int rotation() const { return rotation_; }
    void setRotation(int degrees) { rotation_ = degrees; }

    // Page-view overlay. Hit codes: 1 x0, 2 x1, 4 y0, 8 y1 edge; two bits a corner; 15 inside;
    // 0 nothing. Edge lines span the reference rectangle.
    // Edge lines as thin as drawn, or widened by one pixel on the side the rotation gives.
    enum class EdgeLines : bool { Exact, Widened };
    int buildEdgeLines(AVPageView pageView, const double box[4], int unit, EdgeLines lines);
    void drawBoxes(AVPageView pageView, const double box[4], int unit, double red, double green,
                   double blue);
    void invalidateBoxes(AVPageView pageView, const double box[4], int unit, ViewRedraw redraw);
    int hitTest(AVPageView pageView, int x, int y, const double box[4], int unit);
    // The cursor of the panels' table for grabbed edges on the shown page (its /Rotate turns
    // the resize cursors): 1 move, 2 left-right, 3 up-down, 4 and 5 the diagonals, 0 none.
    int cursorForEdges(int edges) const;
    // Edge line i (0 x0, 1 x1, 2 y0, 3 y1) as the last buildEdgeLines left it.
    const AVDevRect& edgeLine(int i) const { return lines_[i]; }

    // Boxes of a page: all present boxes move by (-dx, -dy), so the content moves by (dx, dy)
    // relative to them.
    // Whether the page is recorded first, so that a failed shift puts it back.
    enum class Snapshot : bool { Skipped, TakenFirst };
    bool shiftBoxes(PDFTool* document, int32_t n, double dx, double dy, int unit,
                    Snapshot snapshot);
    // Removes CropBoxes equal to their MediaBox within 0.1 pt; answers how many.
    int removeRedundantCropBoxes(PDFTool* document);
    // The bounds of the page's visible content in the unit; stores the page's /Rotate.
    bool getContentBox(PDFTool* document, int32_t n, int unit, double box[4]);

    // Content and page operations on a range; each answers the pages changed (the splits: the
    // pages added).
    int centreBoxesOnContent(PDFTool* document, const PageRange& range, const char* boxName,
                             const double target[4], int unit);
    int centreAndClipContent(PDFTool* document, const PageRange& range, const char* boxName,
                             const char* clipBoxName, const char* boundsBoxName,
                             const double target[4], int unit);
    int clipContentToBoxes(PDFTool* document, const PageRange& range, const char* clipBoxName,
                           const char* boundsBoxName);
    // Rotation code: a multiple of 90 degrees, or 500/501 landscape pages by 90/270, 502/503
    // portrait pages by 90/270. Lengths in points.
    // After the scale and the rotation: the page mirrored left to right, top to bottom, and
    // its boxes centred again where they were.
    struct TransformFlags {
        bool mirrorLeftRight = false;
        bool mirrorTopBottom = false;
        bool recentreBoxes = false;
    };
    int transformPages(PDFTool* document, const PageRange& range, double scaleX, double scaleY,
                       double targetWidth, double targetHeight, const char* fitBoxName,
                       int rotationCode, TransformFlags flags);
    int rotatePages(PDFTool* document, const PageRange& range, int rotationCode);
    // direction: 0 rows (horizontal cuts), 1 columns (vertical cuts). alternation: 0 all pages
    // alike, 1 pages of even index mirrored, 2 pages of odd index mirrored.
    int splitPages(PDFTool* document, const PageRange& range, int parts, const double* sizes,
                   int direction, int unit, int alternation);
    // anchor 0..3: partial tiles at bottom/right, bottom/left, top/right, top/left.
    int splitPagesIntoTiles(PDFTool* document, const PageRange& range, double tileWidth,
                            double tileHeight, int anchor, int unit, int alternation);
    int removeProofColour(PDFTool* document, const PageRange& range, const char* colourName);

    // Frames along the boxes with a size label, rulers and printer's marks drawn into the pages.
    // The boxes that get a frame:
    struct FramedBoxes {
        bool trim = false;
        bool bleed = false;
        bool media = false;
    };
    bool drawBoxFrames(PDFTool* document, int32_t n, SColor* colour, double tint, double lineWidth,
                       double dash, const char* fontName, double fontSize, int unit,
                       FramedBoxes framed, const double trimBox[4], const double bleedBox[4],
                       const double mediaBox[4]);
    int drawBoxFramesOnRange(PDFTool* document, const PageRange& range, SColor* colour, double tint,
                             double lineWidth, double dash, int unit, const char* fontName,
                             double fontSize, FramedBoxes framed);
    // sideMode: 0 from the left (bottom), 1 from the right (top), 2 alternately; alternation as
    // for the splits (mirrored pages swap the sides).
    struct RulerParams {
        SColor* colour = nullptr;
        double tint = 1;
        double lineWidth = 0.25;
        double dash = 0;
        int unit = 2;
        const char* fontName = nullptr;
        double fontSize = 0;
        int xCount = 0;
        const double* xDistances = nullptr;
        int yCount = 0;
        const double* yDistances = nullptr;
        bool repeatX = false;
        bool repeatY = false;
        bool boxEdges = false;
        int xSideMode = 0;
        int ySideMode = 0;
        int xAlternation = 0;
        int yAlternation = 0;
    };
    bool drawRulers(PDFTool* document, int32_t n, const RulerParams& params, const double box[4],
                    const double mediaBox[4]);
    // boxKind 0..4: MediaBox, CropBox, BleedBox, TrimBox, ArtBox.
    int drawRulersOnRange(PDFTool* document, const PageRange& range, const RulerParams& params,
                          int boxKind);
    struct MarksParams {
        SColor* cropColour = nullptr; // null: no crop marks
        double cropOffset = 0;
        double cropLength = 0;
        double cropLineWidth = 0.25;
        SColor* registerColour = nullptr; // null: no registration marks
        double registerOffset = 0;
        double registerSize = 0;
        double registerLineWidth = 0.25;
        bool sides = true;
        bool topBottom = true;
        bool makeRoom = true;
        bool removeOld = false;
    };
    int addPrintersMarks(PDFTool* document, const PageRange& range, const MarksParams& params);

    // Unit label of the frames: "mm", "cm", "pt", "inch", "um", else "".
    static const char* unitLabel(int unit);
    static double toPoints(double value, int unit);
    static double fromPoints(double value, int unit);

protected:
    // Binds another document: the snapshot goes, the page count is the document's.
    void bind(PDFTool* document);
    // The pages of the range inside the bound page count, in order.
    std::vector<int32_t> collectPages(const PageRange& range) const;
    void rectToPoints(const double in[4], int unit, double out[4]) const;
    void rectFromPoints(const double in[4], int unit, double out[4]) const;
    bool isTurned() const { return rotation_ == 90 || rotation_ == 270 || rotation_ == -90; }
    void pointToDevice(AVPageView pageView, double x, double y, AVDevCoord* dx,
                       AVDevCoord* dy) const;
    void deviceToPoint(AVPageView pageView, AVDevCoord x, AVDevCoord y, double* px,
                       double* py) const;
    // Moves the present boxes of page n so that their centre becomes the centre of the content
    // rectangle (the target on the current page, else the content bounds).
    bool centreOnContent(PDFTool* document, int32_t n, const char* boxName,
                         const double* target);
    // The centring on a range; with Contents::Rewritten the contents are snapshotted and
    // rewritten in the named boxes as well.
    enum class Contents : bool { Kept, Rewritten };
    int centreRange(PDFTool* document, const PageRange& range, const char* boxName,
                    const double target[4], int unit, Contents contents, const char* clipBoxName,
                    const char* boundsBoxName);

    // The steps of dragBox: the constraint Shift chooses by the first move (dx, dy), the mouse
    // followed until the button comes up, a step's point put on the constraint's line, the grabbed
    // outlines and the box moved by a step, the box handed to the step callback.
    struct BoxDrag;
    void chooseDragConstraint(AVPageView pageView, BoxDrag& drag, int dx, int dy) const;
    void followDrag(AVPageView pageView, BoxDrag& drag);
    void constrainDragPoint(AVPageView pageView, const BoxDrag& drag, int lastX, int lastY, int* px,
                            int* py) const;
    void moveDragOutlines(AVPageView pageView, BoxDrag& drag, int dx, int dy) const;
    void reportDragStep(const BoxDrag& drag) const;

    struct PageRecord;
    PDFTool* doc_ = nullptr;
    int32_t pageCount_ = 0;
    double reference_[4] = {0, 0, 0, 0};
    AVDevRect lines_[4] = {};
    int rotation_ = 0;
    bool snapshotHeld_ = false;
    std::unique_ptr<std::unique_ptr<PageRecord>[]> table_;
};

// Number of different sizes (0.1 pt) of the box over the document; 0 when no page carries it.
int countPageFormats(PDFTool* document, const char* boxName);
