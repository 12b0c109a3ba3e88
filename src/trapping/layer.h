// Layer: one painted object of a trapping page (a filled or stroked path, a run of text, a
// shading, an image, a form kept whole) or a group of them, in painting order. The base keeps
// what every painted object has besides its paint and shape: its neighbours and parent, the clip
// in force, the graphics state, a transform, a cached combined shape, its trap information and a
// marker number, and declares the operations of the whole family; each kind overrides what
// concerns it.
//
// Geometry is in micrometres (25400/72 per point); transforms map layer space to the page.
// Colour components are in 1/10000 (Lab in 1/100). Operations that hand out shapes, rectangles
// or colours hand out a new reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/obj_text_str.h"
#include "base/object.h"
#include "fpsdk/calls.h"
#include "graphics/obj_mask.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/paint_side.h"
#include "pdf/cos/pdf_cspace.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class ContMod;
struct TintSpan;
struct CoatingFilter;
class LayerColor;
class LayerGroup;
class LayGState;
class ObjBitmap;
class ObjGraphic;
class ObjList;
class ObjMask;
class ObjRect;
class ObjText;
class ObjTrfm;
class PDFContentBuf;
class PDFCSpace;
class PDFCSpaceSet;
class PDFFont;
class PDFGState;
class PDFXImage;
class TrapColor;
class TrapDecision;
class TrapEnter;
class TrapInfo;
class TrapParams;
struct LayerTrapColor;

// Whether a layer's clip outline may come from its cache or is built afresh.
enum class ClipCache { Rebuild, Use };

class Layer : public Object {
public:
    // Copy for the kinds' clone operations: the graphics state shared, the clip list copied
    // (same shapes), the transform copied; links, cache and trap information start empty.
    Layer(const Layer& other);
    // clips: taken when it holds a shape (a new list of the same shapes); the transform is
    // copied unless it is a shift within 0.01.
    Layer(ObjList* clips, const ObjTrfm* transform);
    ~Layer() override;
    Layer& operator=(const Layer&) = delete;

    void addClip(ObjMask* shape);
    void addClipRect(const ObjRect& rect);
    void setGState(LayGState* state);
    void setTrapInfo(TrapInfo* info);
    void setClipList(ObjList* clips);
    // Takes the previous layer's graphics state when it equals the parser's, and its clip list
    // when it holds the same shapes.
    void shareState(const PDFGState& state);
    // Whether two clip lists hold the same shape objects, or may also hold shapes that are the
    // same within 10 micrometres; a merge's clip mode other than 0 allows the latter.
    enum class ClipMatch : bool { SameShapes, Within10um };
    static ClipMatch clipMatchOf(int32_t clipMode) {
        return clipMode != 0 ? ClipMatch::Within10um : ClipMatch::SameShapes;
    }
    bool sameClipList(const Layer& other, ClipMatch match) const;
    bool sameGState(const Layer& other, PDFGSExtParams::Ignored ignored) const;
    bool sameTransform(const Layer& other) const;
    Layer* root();
    Layer* nextLeaf();
    Layer* previousLeaf();
    // The intersection of all clip shapes; null when an intersection fails or is empty.
    ObjGraphic* combineClips();
    void dropShapeCache();

    // --- the family's operations ---
    virtual Layer* firstLeaf() { return this; }
    virtual Layer* lastLeaf() { return this; }
    virtual void setParent(Layer* parent) { parent_ = parent; }
    virtual int32_t leafCount() { return 1; }
    virtual bool isColorLayer() const { return false; }
    virtual bool isBlendLayer() const { return false; }
    virtual bool isShadeLayer() const { return false; }
    virtual bool isImageLayer() const { return false; }
    virtual bool isGroup() const { return false; }
    virtual bool isInlineImage() const { return false; }
    virtual bool isXImage() const { return false; }
    virtual bool isFormLayer() const { return false; }
    virtual bool isRasterImageForm() { return false; }
    virtual bool isImageMask() const { return false; }
    virtual bool isMeshShading() const { return false; }
    virtual bool isPostScriptForm() { return false; }
    virtual bool isText() const { return false; }
    virtual bool isFill() const { return false; }
    virtual bool isStroke() const { return false; }
    virtual bool isClippedText() { return false; }
    virtual bool isType0Text() const { return false; }
    virtual bool isType1Text() const { return false; }
    virtual bool isType3Text() const { return false; }
    virtual bool isTrueTypeText() const { return false; }
    virtual bool isMMType1Text() const { return false; }
    virtual bool isFlatColor() const { return false; }
    virtual bool isWhite() { return false; }
    virtual bool isBlackOnly() { return false; }
    virtual bool isRegistration() { return false; }
    // The layer's colour space (borrowed), or null.
    virtual PDFCSpace* getColorSpace() { return nullptr; }
    // The layer's flat colour (borrowed), or null.
    virtual LayerColor* getLayerColor() { return nullptr; }
    virtual bool hasSameColor(Layer* other) { return false; }
    virtual bool isSameImage(Layer* other) { return false; }
    virtual bool isBlendStep(Layer* next, int16_t tolerance, ObjList& run, ObjRect** box,
                             double distance, int32_t clipMode, bool* sameColour,
                             bool* sameOverprint) {
        return false;
    }
    virtual bool is8Bit() const { return false; }
    // How a merge compares two layers' clips: the same clip items, or clips of the same
    // geometry.
    enum ClipCompare : int32_t { kSameClipItems = 0, kSameClipGeometry = 1 };
    // Which merges are tried: the later layer's shape joins this one's (same colour), or the
    // two colours become one layer (an image layer's pass over images).
    struct Merging {
        bool mergeShapes = false;
        bool mergeColors = false;
    };
    // Absorbs the later layer (the page then drops it).
    virtual bool mergeLayer(Layer* later, int32_t maxItems, int32_t maxPoints, CosObj resources,
                            CosObj thumbs, const PDFGState& state, const char* tempFolder,
                            int32_t clipMode, Merging merging) {
        return false;
    }
    virtual bool isContoneTrappable() { return false; }
    virtual bool acceptsTrapFrom(Layer* other) { return false; }
    virtual bool isThin(double w1, double w2) { return false; }
    virtual bool isStrokeCovered(Layer* other) { return false; }
    virtual double fontSize() const { return 0; }
    virtual double lineWidth() const { return 0; }
    virtual bool isInsideRect(bool rects) { return false; }
    // The image mask as a bitmap object within the layer's clips (a new reference), or null.
    virtual ObjBitmap* getBitmap() { return nullptr; }
    // The parts (new layers, appended to the list, retained by it).
    virtual bool splitByShape(ObjList& out, int32_t maxItems, int32_t maxPoints,
                              ObjMask::SmallParts small) {
        return false;
    }
    // Text split into its independent pieces: every piece but the last a new layer inserted
    // into the group before this one, which keeps the last; false when it does not split.
    virtual bool splitByOutlines(LayerGroup& group) { return false; }
    // --- texts of marks (placeholders "$[...]" filled in per sheet) ---
    // The text shape (borrowed), or null.
    virtual ObjText* getTextRecord() { return nullptr; }
    // The layer's text (or a form's barcode replacer text) holds the placeholder.
    virtual bool containsPlaceholder(const char16_t* text, int32_t count) { return false; }
    // Fills the placeholder into the text; the number of replacements.
    virtual int32_t replacePlaceholder(const char16_t* name, int32_t nameCount,
                                       const char16_t* value, int32_t valueCount, int defaultNumber,
                                       ObjTextStr::SheetIdVariant variant) {
        return 0;
    }
    // Re-applies the strings of the layer's text after their bytes changed (mode as
    // ObjText::refreshText); the number of runs re-applied.
    virtual int32_t refreshText(int32_t mode) { return 0; }
    // Text from a mark form whose mark information says "OnPaperOnly".
    virtual bool isOnPaperOnlyText() { return false; }
    // Which pixels of a window an image's values come from: all, or in each row strictly inside
    // the window only its first and last (the edge rule; images without transparency).
    enum class WindowPixels : bool { All, EdgeOnly };
    // The layer's ink values inside the rectangle; false only when this layer is the other one.
    virtual bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                             WindowPixels pixels, Layer* other);
    virtual bool getColorValues(double* values, const ObjRect* rect) { return false; }
    virtual Layer* clone() const { return nullptr; }
    virtual bool setMask(ObjMask* mask) { return false; }
    virtual bool setColor(LayerColor* color) { return false; }
    virtual bool usesResource(ASAtom name) { return false; }
    // The tints of the filter's ink the layer paints: its layer colour's (a pattern's read from
    // the pattern), a shading's over its colours, a blend's over its steps.
    virtual TintSpan paintedTints(CoatingFilter& filter);
    // The layer's coating form of the chosen kinds (flags) by the filter: in the coating colour,
    // in the knock-out colour, or null for none.
    virtual Layer* tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                        int32_t mode, CoatingFilter& filter) {
        return nullptr;
    }
    // Whether a one-colorant extract carries the colorant's tint as it is or inverted (1 - t).
    enum class TintSense : bool { AsInk, Inverted };
    virtual Layer* extractColorant(PDFCSpace& space, ASAtom colorant, CosObj resources,
                                   TintSense sense, PDFCSpaceSet* spaces) {
        return nullptr;
    }
    // One layer per ink (appended to the list); false (the list emptied) when one fails.
    virtual bool splitSeparations(ObjList& out) { return false; }
    virtual bool expandIndexedImage(const char* options) { return false; }
    // Method 1 FlateDecode, 2 DCT, 4 CCITT, 5 JPX; the quality for 2 and 5.
    virtual bool recompressImage(int32_t method, int32_t quality) { return false; }
    // The other layer is an overprinting image of the same size at the same place.
    virtual bool isSameImagePlacement(Layer* other) { return false; }
    virtual int32_t bitsPerComponent() const { return 0; }
    virtual bool offsetShape(double distance, int32_t mode) { return true; }
    virtual bool isNonLabImage() { return false; }
    virtual double inkCoverage() { return 0; }
    virtual bool isRectangle() { return false; }
    virtual bool isShapeRectangle() { return false; }
    // A form that carries a barcode replacer text; the text into `text` (size bytes, ended by
    // a zero) when given.
    virtual bool hasReplacer(char* text = nullptr, size_t size = 0) { return false; }
    virtual CosObj getCosObject() { return CosNewNull(); }
    // Makes the layer paint another object (a copy made elsewhere); false where the kind keeps
    // its object.
    virtual bool setCosObject(CosObj object) { return false; }
    virtual ASAtom getResourceName() { return ASAtomNull; }
    virtual bool setResourceName(ASAtom name) { return false; }
    // The image XObject (borrowed); null but for images painted with Do.
    virtual PDFXImage* getXImage() const { return nullptr; }
    // How far the colours a shading paints spread: 0 for a flat colour up to 1 for a
    // component running through its whole range; 0 for every other kind.
    virtual double colorVariation() { return 0; }
    virtual bool updateColorSpace(CosObj resources) { return false; }
    virtual bool replaceColorSpace(PDFCSpace& space) { return false; }
    virtual bool makesPartialMask(bool luminosity) { return true; }
    virtual ObjRect* getBBox();
    // The box getBBox gives, copied into out without a new object (the walks over a crowded
    // page's relations ask for millions); false where getBBox gives none.
    virtual bool boxInto(ObjRect& out);
    // Start reading what the trap decisions and partner walks ask of the layer, a few layers
    // before they ask (on a crowded page each record is a wait on memory, and waits started
    // together overlap): the layer's own lines (the largest kinds take two or three); the
    // trap record and painting state it points to (its own lines fetched before); and, for
    // the pair decisions, stage 0 all the records the kind points to, stage 1 what those
    // point to (fetched at stage 0 before).
    void prefetchSelf() const {
        const char* p = reinterpret_cast<const char*>(this);
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
        __builtin_prefetch(p + 127);
    }
    void prefetchTrapInfo() const;
    virtual void prefetchTrapRecords(int stage) const;
    // The layer's own box (taken over) within the box of its clips: a new box, or null when
    // either is missing or they do not meet.
    ObjRect* boxWithinClips(ObjRect* own);
    virtual ObjMask* getClipShape(ClipCache cache);
    virtual ObjMask* lightShape(bool* light, double threshold, CosObj adjust, const ObjRect* seed);
    virtual bool hitTest(double x, double y, double tolerance);
    virtual bool clipContainsRect(const ObjRect& rect);
    virtual bool createTrapInfo(TrapColor& table, TrapParams* params, int32_t level,
                                int32_t& counter, bool& any);
    // What checkTrapColors asks of a layer besides a trappable colour space and clips with
    // usable outlines: an image mask without samples of its own does not pass, nor a colour
    // layer's outline that only passes the weaker test (excludeMasks); with testTransparency
    // and requireOpaque both set, the layer must not be transparent, and with testTransparency
    // a dashed stroke inside a form does not pass.
    struct TrapColorTest {
        bool excludeMasks = false;
        bool testTransparency = false;
        bool requireOpaque = false;
    };
    // What a form or a group answers before its content is looked at; the outline tests of the
    // other layers do not read it. The trap run and the editor ask with Refused, so a form or a
    // group never traps as one; the partner test asks with ByContent, so the layers of a form
    // or a group can be a neighbour's partners.
    enum class FormsAndGroups : int32_t { Refused = 0, ByContent = 1 };
    virtual bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) {
        return false;
    }
    virtual void applyClip() {}
    bool hasSameClip(Layer* other);
    virtual bool overlapsClip(Layer* other, double tolerance);
    virtual void clearTraps();
    virtual void releaseCaches();
    // Whether overprint mode 1's rule holds for the layer: zero process components of its colour
    // leave the inks below, and the process inks a CMYK colour uses follow the overprint too.
    enum class ModeRule : bool { Off, Applied };
    // Whether a DeviceGray colour of the layer turns CMYK first (what overprints it is not gray).
    enum class GrayColour : bool { Kept, ToCMYK };
    virtual bool setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                              ModeRule modeRule, GrayColour gray, const PDFGState* state);
    virtual bool isOverprint();
    virtual bool canMerge(Layer* other);
    // What hasTraps counts: a lone stroke trap too (all; otherwise it needs a second trap or
    // one of a fill), and the traps of layers above that run towards this one (fromAbove).
    struct TrapsCounted {
        bool all = false;
        bool fromAbove = false;
    };
    virtual bool hasTraps(TrapsCounted counted);
    virtual void transform(const ObjTrfm& t);
    // The cached shape and the clips (shared clips once, by the first layer holding them).
    void transformCacheAndClips(const ObjTrfm& t);
    // Where an image's colour at a point comes from: its view's values when it has a view (and
    // is no inline image), or always the pixel under the point.
    enum class ImageSample : bool { FromView, Pixel };
    // A new colour: the layer's colour at the point, else DeviceCMYK 0 0 0 0.
    virtual LayerColor* getTrapColor(double x, double y, ImageSample sample);
    virtual bool isProcessColor();
    virtual bool isSmallShape(double wx, double wy);
    bool isVisibleAfterNext();
    virtual bool isOpaque();
    virtual bool isValid();
    // Strings of text in the font as string literals each followed by " op\n"; -1 when the
    // buffer is too small, else the bytes written.
    virtual int32_t writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font);
    // What isTransparent asks of the graphics state: the alpha of the stroke (else of the
    // fill), the parents' too (upwards), and a blend mode other than Normal counted
    // (checkBlend).
    struct TransparencyTest {
        bool stroke = false;
        bool upwards = false;
        bool checkBlend = false;
    };
    virtual bool isTransparent(TransparencyTest test);
    virtual bool hasTransparency();
    // Whether the graphics state's transparency reaches the way this fill, stroke or text
    // paints: a stroke alpha leaves a fill opaque, and a fill alpha a stroke.
    bool paintsSeeThrough();
    virtual bool hasSoftMask(bool upwards);
    virtual bool isTooComplex(int32_t maxItems, int32_t maxPoints);
    bool usesColorant(ASAtom ink, PDFCSpace::AllColorant all);
    virtual ObjRect* getShapeBBox() { return getBBox(); }
    virtual int32_t rotationDegrees();
    bool inksInTable(class SColTable* table);
    // What a layer mixes into the background: its opacity, or the gray value of its colour.
    enum class BlendSource : bool { Opacity, Colour };
    virtual double blendValue(const ObjRect& rect, double background, BlendSource source);
    virtual bool centre(double* x, double* y);
    // Strictly: the same colour exactly and the same outline within 0.5; loosely: unset and
    // zero tints alike, colours compared in CMYK, outlines within 10.
    enum class Likeness : bool { Loose, Strict };
    virtual bool isSameAs(Layer* other, Likeness likeness) { return false; }

    // --- trapping ---
    // Fills the tints with the layer's trap colour; the base takes no trap (kind 3, all unset).
    virtual bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints);
    // The colour seen over the rectangle: the layer's own tints, or, when the layer is
    // transparent or overprints without a dark ink (and the composition is asked for), the
    // layers below it composited with it over white paper, each by its root layer.
    enum class SeenColour : bool { Composed, OwnOnly };
    void colorAt(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect, SeenColour seen);
    // Adds this layer's share over the rectangle to a running composition (tints premultiplied
    // over white paper, alpha accumulated); false ends it (the requester or a layer above it
    // was reached, or the requester's own colour answered).
    virtual bool compositeColor(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                                double* alpha, Layer* requester);
    // A layer's share of a composition over a rectangle: how much of it the layer covers, its
    // opacity there, and whether it is the last one (the requester or a layer above it).
    struct Share {
        double cover = 0;
        double alpha = 1;
        bool last = false;
    };
    Share shareOver(const ObjRect& rect, Layer* requester);
    bool compositeShare(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect, double* alpha,
                        Layer* requester, const Share& share);
    // Alpha 1 wherever the layer paints (no constant alpha below 1, no soft mask).
    bool isOpaqueEverywhere();
    // The blend mode number of the graphics state (0 Normal without one).
    int32_t blendMode() const;
    // The layer paints only Transparent or Dieline inks (ink class 1) and one of the first
    // `count` inks of the table is such an ink with a tint of at least 1.
    bool hasTransparentInkBelow(int32_t count, const TrapColor& table) const;
    // Share of the rectangle the layer covers, 0..1.
    virtual double coverage(const ObjRect& rect);
    // What coverage builds on the way, without measuring: the layer's outline made, bounded
    // and, for a stroke or text, filled, as a question would have left it (a stroke's box
    // follows its filled outline once that is made, and later questions read the box).
    void readyCoverage(const ObjRect& rect);
    // Whether the soft mask of the layer's graphics state counts towards its opacity.
    enum class StateSoftMask : bool { Ignored, Counted };
    // Opacity over the rectangle, 1 when opaque.
    virtual double opacity(const ObjRect& rect, StateSoftMask softMask);
    // Position of the last ink the layer paints at `value` or more that is dark or opaque; -1.
    int32_t compute(TrapColor& table, int16_t value);
    // Colour components (fractions) into tints; false when the space cannot be separated into
    // the table's inks.
    bool computeTrapTints(TrapColor& table, PDFCSpace& space, const double* values,
                          bool overprint, LayerTrapColor& tints, bool* chromatic = nullptr);
    virtual bool hasTrapInk(int32_t count, const int16_t* inks);
    ASAtom singleColorant();
    virtual bool canTrapWith(Layer* other) { return true; }
    // The layer's painted area near the other layer (its box widened by twice the margins)
    // less what the marked layers painted over it hide (markPartners); count tells how many
    // cut it. A new reference, or null when nothing of it shows there (the trap information's
    // visible flag then says whether anything of the layer may still show).
    ObjGraphic* visibleShapeNear(Layer* other, double mx, double my, int32_t* count);
    // The layer's painted area (within the rectangle when given) less what the layers painted
    // over it hide; a new reference, or null when nothing of it shows (the trap information's
    // visible flag then says whether anything of the layer may still show).
    ObjGraphic* visibleShape(const ObjRect* clip);
    // The shape (taken over) cut to the region where the soft masks of the layer and of its
    // ancestors reach the threshold; a new reference, the shape itself when nothing cuts it.
    ObjMask* applySoftMasks(ObjMask* shape, double threshold);
    // --- partners of a trap (the layers near a pair that the trap must respect) ---
    // When a single-ink layer between the two that shares no ink with the lower one stays
    // marked: when this (upper) layer does not cover its inks, or when it shares an ink with
    // this layer (the trap spreads this layer).
    enum class TopInk : bool { NotCovered, Shared };
    // Marks, among the layers near this (upper) layer and the lower one, those the trap's
    // outline is cut by; limit: layers above it are not considered. True when a layer between
    // the two has a transparent graphics state.
    bool markPartners(Layer* lower, TrapColor& table, TrapParams& params, Layer* limit,
                      TopInk topInk);
    // markPartners in its two walks, for a caller that asks for the layers between only when
    // it needs them: first the marks of the lower layer's above cleared and the layers over
    // this one marked, then the layers between the two (transparent, when given, learns
    // whether one of them has a transparent graphics state). False without trap information.
    bool markPartnersOver(Layer* lower, TrapColor& table, TrapParams& params, Layer* limit);
    // markPartnersOver's walk while this leaf's traps are shaped (TrapInfo::overKept).
    bool markPartnersOverKept(Layer* lower, TrapColor& table, double mx, double my, double distance,
                              int32_t n, const ObjRect& lowerBox, Layer* limit);
    // The mark that walk left pending on the layer at the entry of its over list.
    bool decideOverMark(size_t entry);
    // The mark markPartnersOver would give the layer at the entry of this leaf's over list for
    // the lower layer, told without the walk and without marking anything: 1 or 0, or -1 when
    // the leaf's over list is not the one that walk would read.
    int overEntryMark(Layer* lower, TrapColor& table, TrapParams& params, Layer* limit,
                      const ObjRect& lowerBox, size_t entry);

private:
    enum class CoverageStep : bool { Measured, OutlineOnly };
    double coverageIn(const ObjRect& rect, CoverageStep step);
    // The admission of markPartnersOverKept (the tests that do not read the lower layer) for
    // the entry, kept in it; own is this leaf's outline, taken when first needed.
    void admitOverEntry(size_t entry, TrapColor& table, double distance, ObjRef<ObjMask>& own,
                        bool& ownTaken);
    // The mark of the entry for the lower layer with its box, at the distance and ink count.
    bool overMarkFor(size_t entry, Layer* lower, const ObjRect& lowerBox, double distance,
                     int32_t n);
    // markPartnersBetween's walk for a leaf whose traps are shaped, from the list as read once
    // for the leaf; false when the list must be walked itself.
    bool markBetweenKept(Layer* lower, TrapColor& table, double distance, int32_t n, bool dark,
                         bool keepTop, uint64_t walk);

public:
    bool markPartnersBetween(Layer* lower, TrapColor& table, TrapParams& params, TopInk topInk,
                             bool* transparent);
    // Whether a layer near this one still lets it count as clear when the outline of this
    // layer's box, grown by the distance, does not overlap that layer's shape.
    enum class OutlineCheck : bool { Skipped, Checked };
    // No marked layer above the lower one comes within the distance of this layer (with the
    // outline check, of its box's outline).
    bool isClearOf(Layer* lower, double distance, OutlineCheck outline);
    // The trap admission between the layers (ink class, small text, transparency).
    bool canTrapAgainst(TrapColor& table, Layer* other);
    // The outlines run within the distance of each other along at least the length.
    bool sharesBorder(Layer* other, double distance, double length);
    // Within the distance of the other layer: boxes first, then the shapes.
    bool isNearLayer(Layer* other, double distance);
    bool holdsImageXObject();
    bool clipsHaveOutlines();
    bool hasTransparentGState();
    // A clip outline of more than the parts or points.
    bool hasComplexClip(int32_t parts, int32_t points);
    // Builds the outlines of the layer's new trap entries; layers painted after `limit` (when
    // given) do not end a trap.
    virtual bool buildTrapShapes(TrapColor& table, TrapParams& params, AnyInfo* info,
                                 Layer* limit = nullptr);
    // The per-layer trap computation of a trap run: the number of traps the layer holds.
    // Layers hidden by those above them are left out; limit as for buildTrapShapes.
    int32_t trapLeaf(TrapColor** tables, TrapParams** params, int32_t sets, TrapDecision& decision,
                     TrapEnter* context, ObjList* keptMasks, AnyAbort* abort,
                     AnyProgress* progress, Layer* limit, AnyInfo* info, const char* tempFolder,
                     bool transparency);

    // --- output ---
    // How beginOutput and endOutput bracket the layer: with trapping, its layer mark and its
    // traps' clip; with plain, clips written as plain outlines (isPlainOutput).
    struct OutputOptions {
        bool trapping = false;
        bool plain = false;
    };
    // What writeContent writes besides the content: with withTraps, the layer's traps after it;
    // plain as for OutputOptions.
    struct ContentOptions {
        bool withTraps = false;
        bool plain = false;
    };
    virtual bool beginOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output);
    virtual bool endOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output);
    virtual bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content);
    // Which of the layer's traps writeTraps writes: all of them, or one side: with lowerSide
    // those of direction 1 (written before the layer's content), else the others.
    struct TrapSide {
        bool all = false;
        bool lowerSide = false;
    };
    virtual bool writeTraps(PDFContentBuf& buffer, TrapEnter& context, TrapSide side);
    virtual bool isPlainOutput();
    // Paints the layer's own content in the colour instead of its own (the group writer's
    // dimming); true without a shape.
    virtual bool paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour);
    bool writeClips(PDFContentBuf& buffer, TrapEnter& context, ObjMask::TextClip form);

    // --- trap painting (the area of a trap between two layers) ---
    // Paints the layer's own content with its inks adjusted: an ink of tint t paints
    // t x factor / 10000 + offset (1/10000); an offset of -1 leaves the ink to what lies below.
    // Kinds that carry inks themselves (images, shadings) set the offsets of those inks to -1.
    // area: the trap area's box, or null; factors and offsets: one per ink, or null.
    virtual bool paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                             const int16_t* factors, int16_t* offsets);
    // Which of a trap's layers paints it: the trap's upper layer, or its lower one (the other
    // side handed it over).
    enum class PaintedBy : bool { Lower, Upper };
    // Paints the area of a trap this layer takes part in, clipped to the outline: each side's
    // inks as the decision splits them. coversLower: ContMod::coversLower of the trap; all: the
    // trap writer's all-traps flag.
    virtual bool paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                           const TrapDecision& decision, ObjMask* outline, bool coversLower,
                           PaintedBy by, bool all);
    // The next layer can be written under this layer's output state.
    virtual bool sharesOutputState(Layer* next, bool noTraps) { return false; }
    // The layer's colour can be repainted ink by ink (colour layers).
    virtual bool hasUsableColor() { return false; }
    // A trap of this decision must repaint what lies under this (transparent) layer.
    bool needsIsolation(const TrapDecision& decision);
    // Repaints, plainly, the layers below this one that also lie below the trap's other layer
    // (within the area when given), then this layer, each by its outermost ancestor numbered
    // below the other layer.
    bool writeUnderlying(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                         const ObjRect* area);
    // Writes "/name gs" when the overprint state has to change for the tints (null: for the
    // layer's own state); side selects the flag that is read.
    bool switchOverprint(PDFContentBuf& buffer, TrapEnter& context, const int16_t* tints,
                         PaintSide side);
    // An image or a shading sets no colour, so it paints with the overprint the writer's state
    // holds, which a trap or colour written before it may have switched: writes the layer's own
    // overprint and mode when they differ (nothing without a state of its own).
    bool keepOwnOverprint(PDFContentBuf& buffer, TrapEnter& context);
    // Paints the layer's trap colour, adjusted ink by ink, over its bounds grown by 1 cm
    // inside whatever clip is set.
    bool writeColorFill(PDFContentBuf& buffer, TrapEnter& context, const int16_t* factors,
                        const int16_t* offsets);
    // The outermost ancestor (or the layer) whose number is below the limit.
    Layer* outermostBelow(int32_t limit);

    Layer* prev() const { return prev_; }
    Layer* next() const { return next_; }
    Layer* parent() const { return parent_; }
    ObjList* clipList() const { return clipList_; }
    LayGState* gstate() const { return gstate_; }
    // The layer's state sets overprint for the side it paints (fill or stroke).
    bool overprintsOwnSide() const;
    ObjTrfm* layerTransform() const { return transform_; }
    ObjMask* shapeCache() const { return shapeCache_; }
    TrapInfo* trapInfo() const { return trapInfo_; }
    int32_t markNumber = 0;

protected:
    // The trap painter of the kinds that paint samples (images, blends, shadings): a trap whose
    // other layer is of a hand-over kind is painted by that layer; otherwise both sides repaint
    // themselves tinted into the outline (repaintKind: the other side as a whole, under it).
    // Chained: this side paints only when the other side's painting succeeded.
    enum class SidePainting : bool { Independent, Chained };
    bool paintTrapBetween(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                          const TrapDecision& decision, ObjMask* outline, bool coversLower,
                          PaintedBy by, bool all, bool handOverKind, bool repaintKind,
                          SidePainting sides);
    // The kinds set the cache (a new reference taken over).
    void setShapeCache(ObjMask* shape);
    // What a kind's hitTest asks before its own shape: the cached shape's answer where there
    // is one, false outside the clips; nothing where the kind's own shape decides.
    std::optional<bool> hitBeforeShape(double x, double y, double tolerance);
    // What the kinds' applyClip share: the clips are dropped when each holds the whole of the
    // box the layer covers (taken over); nothing for null.
    void dropClipsHolding(ObjRect* covered);
    // What a kind's shape producer hands out (taken over, a new reference back): from engine
    // version 400 on cut by the soft masks in force (threshold 0.05).
    ObjMask* softMaskedShape(ObjMask* shape);
    // The layer's shapes are now page shapes.
    void clearTransform();
    // Coating forms. A filled layer of the colour over the area this layer paints, its outline
    // grown by distance (micrometres; negative shrinks); null when nothing is left.
    Layer* coatingOverArea(LayerColor* colour, double distance, int32_t mode);
    // The colour of a gradient's coating (blends kind 8) in the layer's colour space: the
    // coating colour when the space holds the filter's colorant, the kind is chosen and the
    // tints the gradient paints reach the filter's range, else the knock-out colour unless the
    // gradient overprints; null for none.
    LayerColor* gradientCoatingColour(int32_t flags, bool overprint, LayerColor* coating,
                                      LayerColor* knockOut, CoatingFilter& filter);

private:
    friend class LayerGroup;

    Layer* prev_ = nullptr;
    Layer* next_ = nullptr;
    Layer* parent_ = nullptr;
    ObjList* clipList_ = nullptr;
    LayGState* gstate_ = nullptr;
    ObjTrfm* transform_ = nullptr;
    ObjMask* shapeCache_ = nullptr;
    TrapInfo* trapInfo_ = nullptr;
};

// The weights and tints one side of a trap paints, per ink (see Layer::paintTrap): side set for
// the side whose inks the decision's 10000 selects; other: the layer on the other side, or
// null; backdrop: the tints under the trap on this side, or null (-1 then).
void splitTrapTints(int32_t inkCount, const TrapDecision& decision, bool side, Layer* self,
                    Layer* other, int16_t* weights, int16_t* tints, const int16_t* backdrop);

// A PDF blend mode applied to two ink vectors (fractions, one per ink of the table): the
// separable modes ink by ink, the four non-separable ones on the process inks as one CMYK colour
// (the other inks keep the source). out may alias either operand.
void blendInks(double* out, const double* backdrop, const double* source, TrapColor& table,
               int32_t mode);

// The gray of a soft mask's "BC" (an array of 1, 3 or 4 numbers) into gray; false without one.
bool softMaskBackdropGray(CosObj softMask, double* gray);

// Engine-version-dependent simplification of a layer shape (tolerance in micrometres); the
// shape itself when nothing changes. Takes over the reference.
ObjMask* simplifyLayerShape(ObjMask* shape, double tolerance);
// Retained pointer helpers for the layer model.
template <class T>
void replaceRef(T*& slot, T* value) {
    if (value == slot)
        return;
    if (value)
        value->Retain();
    Object::Release(slot);
    slot = value;
}

// Transforms the shape in place and updates its bounds; nothing for null.
void transformShape(ObjMask* shape, const ObjTrfm& t);

// The part of the shape inside the clip, a new graphic with its bounds set; null where either
// has no outline, the cut fails or nothing is left.
ObjGraphic* intersectShapes(ObjMask& clip, ObjMask& shape);

// The space a layer's colour values are in: an Indexed space's base, any other space as it is.
PDFCSpace throughIndexed(const PDFCSpace& space);
