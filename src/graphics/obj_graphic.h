// The filled area of the object model: a list of outline items (rectangles and integer contours)
// combined even-odd, with an optional nesting rank per item (odd filled, even holes). Built from
// path arrays, the content interpreter's current path, content text, kernel path sets or
// rectangles; never keeps a pending transform.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/obj_list.h"
#include "fpsdk/pd_types.h"
#include "geometry/lc_path.h"
#include "graphics/item_copy.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/paint_side.h"

class LC_PathSet;
class PDFParse;

// Path operation codes of path arrays (coordinates in points).
enum : int32_t {
    PATH_MOVE = 0,
    PATH_LINE = 1,
    PATH_CURVE = 2,
    PATH_CURVE_Y = 3,
    PATH_CURVE_V = 4,
    PATH_CLOSE = 5,
    PATH_RECT = 6,
};

// One million points in micrometres: the clamp square of clampPoint.
inline constexpr double COORDINATE_LIMIT = 352777777.7777778;

// How a boolean combination treats its inputs: whether the result shares the items it keeps of
// the object and of the other or holds clones, the precise kernel, and the coverage-mask
// fallback when the kernel reports precision trouble. The defaults are every caller's but the
// normalisation's.
struct BooleanOpFlags {
    ItemCopy thisItems = ItemCopy::Shared;
    ItemCopy otherItems = ItemCopy::Shared;
    bool precise = false;
    bool rasterFallback = true;
};

class ObjGraphic : public ObjMask {
public:
    // How a path becomes items: closed axis-aligned rectangles kept as paths (keepPaths, else
    // boxes), points aligned horizontally and vertically (alignH, alignV), coordinates clamped
    // to the kernel's range (clamp), zero-length segments kept as dots (dots).
    struct PathShaping {
        bool keepPaths = false;
        bool alignH = false;
        bool alignV = false;
        bool clamp = false;
        bool dots = false;
    };

    ObjGraphic();
    // From path arrays; allClosed (may be null) tells whether every subpath was closed. `paint`
    // reads the path as the outline of a fill or as the line of a stroke.
    ObjGraphic(const int32_t* codes, int32_t codeCount, const double* coords, int32_t coordCount,
               PaintSide paint, bool* allClosed, const ObjTrfm* t, void* reserved,
               PathShaping shaping);
    // From the content interpreter's current path; dots when its line cap is round, whatever
    // shaping says.
    ObjGraphic(PDFParse& parser, PaintSide paint, bool* allClosed, const ObjTrfm* t, void* reserved,
               PathShaping shaping);
    // From content text run through a fresh interpreter.
    ObjGraphic(const char* content, PaintSide paint, const ObjTrfm* t);
    ObjGraphic(const ObjGraphic& source, ItemCopy items);
    // From a kernel path set, with no ranks or with the nesting ranks its paths carry.
    enum class Ranks { None, FromSet };
    ObjGraphic(LC_PathSet& set, Ranks ranks);
    explicit ObjGraphic(const ObjRect& r);
    // From a PDF array of polygons (x y numbers in points): as stored, or normalised under the
    // nonzero rule (emptied when that fails).
    enum class PolygonRead { AsStored, Normalised };
    ObjGraphic(CosObj polygons, PolygonRead read);
    ~ObjGraphic() override;

    // False when the coordinates run out, a point cannot be added, closing fails, a code is
    // unknown, or a coordinate is not finite or beyond 32 bits; the items built so far stay.
    bool buildFromPath(const int32_t* codes, int32_t codeCount, const double* coords,
                       int32_t coordCount, PaintSide paint, bool* allClosed, const ObjTrfm* t,
                       void* reserved, PathShaping shaping);
    // Appends every item as path operations; the counts are in/out fill counts.
    void getPathData(int32_t* codes, int32_t* codeCount, double* coords, int32_t* coordCount) const;
    int32_t totalPointCount() const;
    // The items as a new array of polygons (16.16 numbers of points, within +-32767).
    CosObj writePolygons(CosDoc doc, CosStorage storage) const;
    int32_t countRectangles() const;
    void translate(double dx, double dy);
    int32_t removeTinyItems(double limit);
    // Appends the other's items, shared or cloned; the rank arrays are joined with mergeRanks
    // where both have one, else dropped.
    struct AppendItems {
        ItemCopy items = ItemCopy::Shared;
        bool mergeRanks = false;
    };
    void appendFrom(ObjGraphic& other, AppendItems how);
    void computeRanks();
    void ranksFromPathSet(LC_PathSet& set);
    void addPathSetItems(LC_PathSet& set);
    void boundsFromItems();
    void clear();
    // The items as kernel contours copied into the pool; null when the pool runs out or there is
    // nothing to convert. Callers that work on areas (the combinations) leave open items out.
    enum class OpenItems : bool { Kept, LeftOut };
    LC_PathSet* toPathSet(MemPool* pool, OpenItems open) const;

    // The boolean combinations, by their codes in the engines' records; another code combines
    // nothing.
    enum Combine : int { kUnion = 0, kIntersect = 1, kSubtract = 2 };
    // Boolean combination into a new graphic or none.
    // Kernel codes: 0 success, 1 pool exhausted, 2 and 3 precision trouble, others failures.
    int booleanOp(ObjGraphic& other, Combine op, ObjGraphic** out, BooleanOpFlags flags = {});
    int booleanOpList(int32_t n, ObjGraphic** operands, const Combine* ops, ObjGraphic** out,
                      ItemCopy thisItems, ItemCopy operandItems);
    // Whether the kernel runs its precise form for every input, or only for inputs too small
    // (box or area) for the standard one.
    enum class Precision : bool { Standard, Precise };
    int unionOp(ObjGraphic& other, ObjGraphic** out, ItemCopy thisItems, ItemCopy otherItems,
                Precision precision);
    int intersectOp(ObjGraphic& other, ObjGraphic** out, ItemCopy thisItems, ItemCopy otherItems,
                    Precision precision);
    int subtractOp(ObjGraphic& other, ObjGraphic** out, ItemCopy thisItems, ItemCopy otherItems,
                   Precision precision);
    int kernelBooleanOp(ObjGraphic& other, Combine op, ObjGraphic** out, Precision precision);
    void splitByWindow(ObjGraphic& outside, ObjGraphic& inside, const ObjRect& window);
    int32_t removeItemsOutside(const ObjRect& r);

    // Offsets of open and closed paths (strokes): inner side unless mode 1, outer unless mode 0.
    int offsetOpen(int join, int mode, const double* dx, const double* dy, const double* miterLimit,
                   int endKind, ObjGraphic** out);
    // Strokes and traps: dashes first, simple items directly, then open and closed parts (the
    // flags go to the closed parts' offset). The items are open or closed as their shapes say,
    // or all count as open.
    enum class OpenPaths : bool { ByShape, All };
    int offsetOutline(int join, int mode, const double* dx, const double* dy,
                      const double* miterLimit, int endKind, double dashPhase, const double* dashes,
                      int32_t dashCount, OffsetFlags flags, ObjGraphic** out, OpenPaths open);
    int offsetAndClip(ObjGraphic& clip, ObjGraphic& second, int join, int mode, const double* dx,
                      const double* dy, const double* miterLimit, int options,
                      JunctionCallback callback, void* data, ObjGraphic** out);
    // Closes gaps and notches narrower than twice the distance (µm): the outline grown by it,
    // then the grown outline shrunk by it, with rounded joins. False when either step fails.
    bool offsetBothWays(double distance, double miterLimit, ObjGraphic** out);
    int dash(double phase, const double* dashes, int32_t count, ObjGraphic** out);
    void splitClosedOpen(ObjGraphic& open, ObjGraphic& closed);
    bool canOffsetDirectly(int join, int mode, double miterLimit, int endKind) override;

    // What normalize keeps: open subpaths as they are (else only closed contours stay), and the
    // fill rule its ranks follow (nonzero, else even-odd).
    struct NormalizeOptions {
        bool keepOpen = false;
        bool nonzero = false;
    };
    // Simple, non-overlapping contours with ranks under the fill rule, within clip when one is
    // given. Kernel codes as booleanOp.
    int normalize(NormalizeOptions options, const ObjRect* clip = nullptr);
    // How resolve cuts: each contour at its own crossings, pairs of contours at theirs, the
    // rank filter's depth limit, the fill rule (nonzero, else even-odd), the items cleaned
    // first, open subpaths kept; and the retries after precision trouble: the coordinates
    // scaled up, nudged, jittered.
    struct ResolveOptions {
        bool cutSelf = false;
        bool cutPairs = false;
        int32_t maxRank = 0;
        bool nonzero = false;
        bool cleanFirst = false;
        bool keepOpen = false;
        bool scaled = false;
        bool nudged = false;
        bool jittered = false;
    };
    // The crossings cut and the contours ranked; collector, when given, receives the items the
    // result no longer holds. Kernel codes as booleanOp.
    int resolve(const ResolveOptions& options, ObjGraphic* collector, const ObjRect* clip);
    bool dropDegenerate();
    // Of a pair of duplicates that leave the object, one or both go to the receiving graphic.
    enum class PairMembers : bool { One, Both };
    bool removeDuplicatePairs(ObjGraphic* opposite, ObjGraphic* equal, PairMembers oppositeMoved,
                              PairMembers equalMoved);
    bool mergeBoxes(ObjGeom::BoxOrientation orientation);
    bool fixTinyItems();
    bool replaceByHulls(bool splitFirst);
    // Items found in the other are removed, slivers (10 µm wide) among them or kept.
    enum class Slivers : bool { Kept, Included };
    bool removeItemsFoundIn(ObjGraphic& other, Slivers slivers);
    bool simplifyOutside(const ObjRect& window);
    bool isFineDetail(double sizeLimit, double areaLimit);

    // Splitting into parts that share this graphic's items (ranks copied): by gaps in y (or in
    // x), by clusters of overlapping boxes, by nesting (each outer contour with its holes).
    // Each answers whether it split; the parts are appended to out. The band axis is the one
    // whose gaps separate the bands.
    enum class BandAxis : bool { Y, X };
    bool splitByBands(BandAxis axis, ObjList& out);
    bool splitByOverlap(ObjList& out);
    bool splitByNesting(ObjList& out);
    // Joins the smallest parts of the list while they stay within the limits.
    static void mergeSmallParts(ObjList& list, int32_t maxItems, int32_t maxPoints);
    // Every closed contour runs counter-clockwise (or clockwise) with holes the other way, and
    // nothing crosses (itself too, when asked). Counter-clockwise contours have positive areas.
    enum class Orientation : bool { Clockwise, CounterClockwise };
    enum class SelfCrossings : bool { Allowed, Refused };
    bool checkOrientation(Orientation outer, SelfCrossings selfCrossings);
    // Appends item i of the source (shared) with its rank when the source has ranks.
    void addItemFrom(const ObjGraphic& source, int32_t i) {
        addItemFrom(source, i, source.itemAt(i));
    }
    // The same with the item already at hand (from itemVector).
    void addItemFrom(const ObjGraphic& source, int32_t i, ObjGeom* item) {
        _items.Add(item);
        if (source.hasRanks())
            _ranks.push_back(source._ranks[size_t(i)]);
    }
    bool hasComplexClosedItem();

    ObjList& items() { return _items; }
    const ObjList& items() const { return const_cast<ObjList&>(_items); }
    int32_t itemCount() const { return _items.count(); }
    ObjGeom* itemAt(int32_t i) const { return static_cast<ObjGeom*>(_items.at(i)); }
    // The items in order, borrowed: loops over many items index this, since itemAt walks the
    // list from its nearer end.
    std::vector<ObjGeom*> itemVector() const {
        std::vector<ObjGeom*> v;
        v.reserve(size_t(itemCount()));
        for (PtrNode* n = const_cast<ObjList&>(_items).ptrList().first; n->item; n = n->next)
            v.push_back(static_cast<ObjGeom*>(n->item));
        return v;
    }
    const std::vector<int32_t>& ranks() const { return _ranks; }
    bool hasRanks() const { return !_ranks.empty(); }

    // ObjMask
    void transform(const ObjTrfm& t, EmptyItems empties) override;
    void updateBounds() override;
    double area(Holes holes) override;
    ScanShapeList* createScanlines(double resolution, const ObjRect& window, const ObjTrfm* t,
                                   double minItemArea) override;
    bool isNear(ObjMask& other, double distance) override;
    bool nearProbe(NearProbe& probe) override;
    bool touchesRect(const ObjRect& r, double distance) override;
    bool collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool) override;
    bool isSmall(double w, double h) override;
    void walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) override;
    int relation(ObjMask& other) override;
    // The area of the closed items as relation measures them (the kernel's unit); 0 where
    // they cannot be measured.
    double closedArea() const;
    // Whether relation(other) cannot answer that this holds the other (2 or 3), told from the
    // boxes and the other's closedArea: what it shares with the other lies in both boxes.
    bool cannotHold(const ObjGraphic& other, double otherArea) const;
    bool writePath(PDFContentBuf& buffer, Orient orient, OwnOperators forcing) override;
    bool writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                      PaintedOptions how) override;
    bool writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                   Paint paint) override;
    bool writeClip(PDFContentBuf& buffer, ObjOutputContext& context, TextClip form) override;
    bool writeInverseClip(const ObjRect& r, PDFContentBuf& buffer, OwnOperators forcing) override;
    bool isSameStyle(ObjMask& other) override { return other.isGraphic(); }
    bool isGraphic() const override { return true; }
    ObjMask* clone() const override { return new ObjGraphic(*this, ItemCopy::Cloned); }
    bool isRectangle() const override;
    bool isTriangle() const override;
    bool containsPoint(double x, double y, double tolerance) override;
    double distanceTo(double x, double y) override;
    double lineWidth() override;
    ObjGraphic* toGraphic(OutlineJoin join) override;
    bool isSameGeometry(ObjMask& other, const ObjTrfm* t, double tolerance) override;
    bool isSameGeometryExact(ObjMask& other, const ObjTrfm* t, double tolerance) override;
    bool containsRect(const ObjRect& r, double tolerance) override;
    bool isSimple() override;
    bool exceedsLimits(int32_t maxItems, int32_t maxPoints) override {
        return itemCount() > maxItems || totalPointCount() > maxPoints;
    }
    // The parts (graphics) within the limits as far as they can be split; true when there is
    // more than one.
    bool splitToLimits(ObjList& out, int32_t maxItems, int32_t maxPoints,
                       SmallParts small) override;
    // The length of outline that coincides with the other's within the tolerance reaches limit.
    bool matches(ObjMask& other, double tolerance, int32_t limit) override;
    bool allLinesOrRects(bool rects) override;
    bool allClosed() override;
    // The share of the rectangle the closed items cover, their curves and the rectangle's cut
    // taken exactly; the items are read as a normalised outline leaves them (nested, never
    // crossing).
    double coverage(const ObjRect& r) override;

private:
    // The same by the kernel's intersection, for contours that carry arc data.
    double kernelCoverage(const ObjRect& r);
    // Items compared by their geometry, or exactly by their shape.
    enum class ItemMatch : bool { Geometry, Shape };
    bool compareItems(ObjMask& other, const ObjTrfm* t, double tolerance, ItemMatch match);
    // The steps of resolve: one pass at the options' rung (again with a larger scratch buffer
    // while it runs out), the kernel's cut of the path set, the items replaced by its result,
    // the open and flat items dropped, the retry ladder from a failed pass (answering the last
    // rung's code) and the traced coverage as the last rung (false: tracing failed too).
    int resolvePass(const ResolveOptions& options, ObjGraphic* collector);
    int resolvePathSet(LC_PathSet& set, MemPool& pool, const ResolveOptions& options,
                       ObjGraphic* collector);
    void takeResolvedSet(LC_PathSet* set, bool keepOpen, ObjGraphic* collector);
    void dropOpenAndFlatItems();
    // Removes the items `pick` names, each asked once in order; the ranks, which number the
    // items, go when any item went. How many went.
    int32_t removeItemsWhere(const std::function<bool(ObjGeom*)>& pick);
    int resolveOnRetryLadder(const ResolveOptions& options, ObjGraphic* collector,
                             const ObjRect* clip, int code);
    bool replaceByTracedCoverage(bool nonzero, const ObjRect* clip);

    ObjList _items;
    std::vector<int32_t> _ranks;
};

// The union of the pieces, united pairwise round by round: uniting each piece into one growing
// outline would copy that outline once per piece, time growing with the square of the pieces.
// Kernel codes as booleanOp; *out is the union, the one piece, or null for none.
int uniteRoundByRound(std::vector<ObjRef<ObjGraphic>> pieces, ObjGraphic** out);

// The trap colour writing of graphics (overprint states, colour spaces, ink values in order):
// begin runs after the overprint states, paint writes the shape and its painting operator.
// fill selects the overprint flag compared and set; the colour goes to the side fill selects,
// or to the fill side of the state with fill operators (an image painted with the fill colour).
enum class TrapColourSide : bool { Painted, Fill };
bool writeTrapPaintings(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                        bool fill, const std::function<bool()>& begin,
                        const std::function<bool()>& paint,
                        TrapColourSide colourSide = TrapColourSide::Painted);

// Clamps a point onto the square of one million points along its ray from the origin.
void clampPoint(double* x, double* y);
