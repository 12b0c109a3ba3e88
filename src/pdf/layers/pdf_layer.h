// PDFLayer: one content operator group of a parsed page (a path with its painting operator, a
// text-showing operator, an image, a form, a marker ...) in a doubly linked PDFLayerList. A
// layer carries only the graphics-state parts that changed at it (matrix, line, colour, text,
// ExtGState); the others are inherited from the nearest earlier layer that carries them, so
// layers can be removed, moved and rewritten on their own. Writing compares each part with the
// output state (what the content written so far establishes) and writes only differences.
//
// Boxes are host fixed rectangles (left, top, right, bottom in 16.16); boxes in points are
// x0, y0, x1, y1.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/paint_side.h"
#include "pdf/layers/registration_text.h"
#include "pdf/layers/state_part.h"

class BorderSpace;
class PDFContentBuf;
class PDFLayerList;
class PDFObjSet;
class RectangleSet;
class PDFTokenList;
class PDFPattern;
class PDFShade;
class TransferRecord;
class TransferRecordList;
struct PDFColorConversion;
struct ImageAttrs;

// Die-line output (CFF2): a segment or a Bezier curve (x0 y0 x1 y1 x2 y2 x3 y3) in page space
// handed to the writer with its output position and room; answers the bytes written, 0 for
// nothing, or a negative error that stops the walk.
using CFF2LineCallback = int (*)(void* data, char* out, int room, double x1, double y1, double x2,
                                 double y2, double width, ASInt32 value);
using CFF2CurveCallback = int (*)(void* data, char* out, int room, const double points[8],
                                  double width, ASInt32 value);

// The callbacks and inks of one die-line output.
struct CFF2Output {
    const ASAtom* colorants;
    const ASInt32* values;
    int count;
    CFF2LineCallback line;
    void* lineData;
    CFF2CurveCallback curve;
    void* curveData;
};

class PDFLayerList;
class PDFLayer;

// What a clean-up of unused resources prunes: with deep, form layers prune their own resources
// too; then the categories whose unused entries go (colour spaces, XObjects, fonts, patterns,
// shadings, ExtGStates). DefaultRGB, DefaultCMYK and DefaultGray always stay, and so do the
// names in kept (of the resources pruned, not of the forms' own).
struct ResourcePrune {
    bool deep = false;
    bool colorSpaces = true;
    bool xobjects = true;
    bool fonts = true;
    bool patterns = true;
    bool shadings = true;
    bool extGStates = true;
    const std::vector<ASAtom>* kept = nullptr;
};

// A tagged object: its running index, tag name, box (x0 y0 x1 y1 in its own space) and the
// matrix that places that space on the page.
using TaggedCallback = void (*)(void* data, int index, const char* tag, const double box[4],
                                const double matrix[6]);

// A tool's replacement of a layer: the callback answers a new layer or null (keep the layer);
// firstValue and secondValue are the two values the tool's visit was given, handed on as they
// stand.
using LayerVisitCallback = PDFLayer* (*)(PDFLayer* layer, double firstValue, double secondValue,
                                         void* data);
// The same for text, from its own text state and shown bytes.
using TextVisitCallback = PDFLayer* (*)(void* data, PDFTextState& state, const unsigned char* bytes,
                                        int length);

// Whether a fill or stroke in the "All" separation counts as painted: when a layer's overprint
// is asked, and when it is asked whether it paints a colorant (registration colour counts).
enum class AllSeparation { Counted, Ignored };

class PDFLayer {
public:
    enum Kind : ASInt32 {
        kBase = 0,
        kCom = 1,
        kXObj = 2,
        kXIma = 3,
        kIIma = 4,
        kXImaMask = 5,
        kIImaMask = 6,
        kShade = 7,
        kForm = 8,
        kPath = 9,
        kText = 10,
        kPS = 11,
        kSave = 12,
        kRestore = 13,
        kBeginText = 14,
        kEndText = 15,
        kSetMark = 16,
        kBeginMark = 17,
        kEndMark = 18,
        kBeginCompat = 19,
        kEndCompat = 20,
    };

    // The write context: the resources of the content being written, the buffer and the output
    // state stack.
    struct WriteContext {
        CosObj resources;
        PDFContentBuf* buffer;
        PDFGStateStack* output;
        // Folder for spill files of nested writes (forms written on their own).
        const char* folder;
    };

    // A tool's question about a layer (selection filters, visits).
    using LayerCallback = bool (*)(void* data, PDFLayer* layer);

    // What the clip box given at construction is: only the bounds of the clip in effect, or that
    // clip exactly (every clip in effect was an axis-aligned rectangle).
    enum class ClipFit : bool { Bounds, Exact };
    PDFLayer(const ASFixed* clipBox, ClipFit clipFit);
    virtual ~PDFLayer();
    PDFLayer(const PDFLayer&) = delete;
    PDFLayer& operator=(const PDFLayer&) = delete;

    // The virtual operations this layer model carries so far, in their fixed relative order.
    virtual PDFLayer* clone() = 0;
    // Whether the clip that governs a moved layer moves with it.
    enum class Clip { Stays, Follows };
    // Moves the layer by a page-space matrix (applied after its own).
    virtual bool transform(const double m[6], Clip clip);
    // For a whole list: own matrix, clip box and soft-mask matrix times m.
    virtual bool transformOwnParts(const double m[6], const double* box);
    virtual bool absorbMatrix() { return false; }
    // Sets the selection flag by a mode (1 text, 2 painting layers but large images), or clears
    // it on every layer; with a set, layers left unselected add their box so that layers under
    // them count as covered.
    enum class Selection : bool { ByMode, Cleared };
    virtual void selectByMode(int mode, CosObj resources, const ASAtom* colorants, int count,
                              RectangleSet* set, Selection selection);
    virtual void addBBoxTo(RectangleSet& set);
    virtual bool isCoveredBy(RectangleSet& set);
    virtual bool isTransparent(BlendModes blendModes);
    virtual ASAtom getBlendMode();
    virtual bool hasTransfer();
    virtual bool isPostScript() { return false; }
    // Overprints: filled with op or stroked with OP; knocks out: painted without them.
    virtual void getOverprint(bool* overprints, bool* knocksOutOut, AllSeparation all);
    virtual bool isEnabled() { return true; }
    virtual bool isOperatorLayer() { return false; }
    virtual bool isMarker() { return false; }
    virtual bool isTrapMark() { return false; }
    virtual bool isClipMark() { return false; }
    virtual bool isBleedMark() { return false; }
    virtual Kind getKind() = 0;
    virtual PDFTokenList* getOperands() { return nullptr; }
    // Selection and hit tests. A candidate paints, or, with clip layers included, clips.
    // Points and rectangles are fixed (x, y; left, top, right, bottom); t a tolerance in the
    // same units.
    enum class ClipLayers : bool { Skipped, Included };
    virtual void deselect() { selected = false; }
    virtual bool toggleSelection(ClipLayers clipLayers);
    virtual bool selectIf(LayerCallback callback, void* data, ClipLayers clipLayers);
    virtual bool selectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                          ASFixed t, ClipLayers clipLayers);
    virtual bool deselectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                            ASFixed t, ClipLayers clipLayers);
    virtual bool selectInRect(const ASFixed rect[4], ClipLayers clipLayers);
    virtual bool deselectInRect(const ASFixed rect[4], ClipLayers clipLayers);
    virtual bool callIfSelected(LayerCallback callback, void* data);
    virtual bool isSelectedOrHidden() { return selected || !isPainted(); }
    virtual bool transformIfSelected(const double m[6], Clip clip);
    virtual PDFLayer* hitTest(const ASFixed point[2], LayerCallback filter, void* data, ASFixed t,
                              ClipLayers clipLayers);
    virtual PDFLayer* hitTestRect(const ASFixed rect[4], ClipLayers clipLayers);
    // The fill colour (else the stroke colour) of the layer hit at the point.
    virtual PDFLayer* getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                                 LayerCallback filter, void* data, ASFixed t);
    virtual bool write(WriteContext& ctx);
    virtual bool writeAndAdvance(WriteContext& ctx, PDFLayer** next);
    // Wireframe output: the geometry as outlines stroked with the caller's pen, no clips and no
    // colour, line or ExtGState operators. Shape output: the area the layer paints (clips kept),
    // in the colour the caller has set. The base writes only an own matrix.
    virtual bool writeWireframe(WriteContext& ctx) { return writeMatrix(ctx); }
    virtual bool writeWireframeAndAdvance(WriteContext& ctx, PDFLayer** next);
    virtual bool writeShape(WriteContext& ctx) { return writeMatrix(ctx); }
    virtual bool writeShapeAndAdvance(WriteContext& ctx, PDFLayer** next);
    // Whether a path meets a box by its bounds alone or by the bounds of each of its subpaths.
    enum class BoxTest : bool { Bounds, PerSubpath };
    // The box (within the clip box) meets the given box.
    virtual bool intersectsBox(const ASFixed box[4], BoxTest test);
    virtual int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                                  PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates);
    // Appends an ExtGState resource to an own ExtGState part; false when it is the last one.
    virtual bool addExtGState(ASAtom name, CosObj dict);
    // Whether painting that knocks a colorant out (an opaque fill, a zero component that does
    // not overprint) counts as using it.
    enum class Knockouts : bool { Ignored, Counted };
    // Paints with one of the colorants.
    virtual bool usesColorants(CosObj resources, const ASAtom* colorants, int count,
                               Knockouts knockouts);
    // Removes the colorants from the own colour part (kept: the space left colours map onto).
    virtual bool convertColors(const PDFColorConversion& conversion);
    virtual bool isWhiteFor(CosObj resources, const ASAtom* colorants, int count,
                            const ASFixed* box);
    // Which box getBBox and getColorantBBox give: cut by the layer's clip box (clipped), and
    // taking in the line width of what strokes (withLineWidth).
    struct BBoxOptions {
        bool clipped = false;
        bool withLineWidth = false;
    };
    // The box in points of a layer that uses one of the colorants; false when it uses none or
    // has no box.
    virtual bool getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants,
                                 int count, BBoxOptions which);
    // Forms duplicate their selected nested layers (true when they did) or move them to the
    // front or back (the number of lists that moved); the base does neither. A move goes toward
    // the end (drawn later) or the start, at once or stepwise past what it does not overlap.
    enum class Toward : bool { Back, Front };
    enum class Reorder : bool { AtOnce, Stepwise };
    virtual bool duplicateSelected() { return false; }
    virtual int reorderSelected(Toward toward, Reorder how) { return 0; }
    // colorant ASAtomNull: any colorant.
    virtual bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) {
        return true;
    }
    // paintsColorant narrowed for one plate: a colour in CMYK (device or ICC), Separation or
    // DeviceN whose components of that ink (All too when counted) are all zero, or a white gray
    // for Black, puts no ink there; shadings (also as patterns) answer by the tints they reach,
    // images in such a family by their samples. Clips and the plate ASAtomNull answer by
    // paintsColorant alone.
    bool putsInkOn(ASAtom plate, AllSeparation all, CosObj resources);
    virtual bool isPainted() { return true; }
    virtual bool isFilled() { return false; }
    virtual bool isStroked() { return false; }
    virtual bool usesColorState() { return false; }
    virtual bool hasOwnColors() { return false; }
    virtual void removeFill() {}
    virtual void removeStroke() {}
    virtual void removeClip() {}
    virtual bool isClip() { return false; }
    virtual bool isRectangular() { return clipExact_; }
    virtual bool knocksOut();
    // Painted opaque by its ExtGState part: not transparent, no fill overprint.
    bool knocksOutWithoutOverprint();
    // The box takes in the stroke outline from the current line state or not.
    using LineWidth = ::LineWidth;
    virtual bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) { return false; }
    // Box analyses (paths; false in the base). Every shape fits w x h (points, +0.05).
    virtual bool isSmallerThan(double w, double h) { return false; }
    // A rectangular shape cut to a box in points, or to a fixed box (then also forgetting a
    // clip box the new shape lies in); true when the layer was cut (cropToClip: or fits).
    virtual bool cropToBox(const double box[4]) { return false; }
    virtual bool cropToClip(const ASFixed box[4]) { return false; }
    // A clip that cuts nothing of what it governs (pageBox: the page's box, fixed).
    virtual bool isRedundantClip(const ASFixed pageBox[4]) { return false; }
    // Forgets a clip box that the layer's box lies in (forms: their lists drop redundant
    // clips); returns the number of changes.
    virtual int dropRedundantClipBox(const ASFixed* pageBox);
    // Whether a clean-up of a layer list also runs in the inner lists of its form layers.
    enum class InnerLists : bool { Left, Cleaned };
    virtual bool removeEmptyGroups(InnerLists inner) { return false; }
    virtual bool removeUnusedResources(ResourcePrune prune) { return false; }
    // What keepOnlyColorants keeps: the layers that paint one of the count inks (none: that
    // paint anything), with deep also inside forms; with countAll paint in "All" paints every
    // ink; with keepClips a clip that paints nothing stays.
    struct ColorantKeep {
        bool deep = false;
        int count = 0;
        const ASAtom* inks = nullptr;
        bool countAll = false;
        bool keepClips = false;
    };
    // Forms: removes nested layers that paint none of the inks; with keptBelow (kept paint lies
    // under the form) those that knock the inks out become knock-outs instead.
    virtual int keepOnlyColorants(CosObj resources, const ColorantKeep& keep, bool keptBelow) {
        return 0;
    }
    // Whether what the layer paints (its fill when it fills, its stroke when it strokes) leaves
    // a mark on a plate of the inks, counting the zeros it paints there or its opaque paint.
    virtual bool knocksOutInks(CosObj resources, const ASAtom* inks, int count);
    // The layer's shape painted at zero in space (the kept inks), under its own graphics state:
    // it then knocks the kept inks out where it did, and puts no ink on any plate. False when
    // the layer cannot be turned (the caller removes it).
    virtual bool becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space);
    virtual int removeOptionalContent() { return 0; }
    // Removes fills and strokes in the registration colour "All" (outside box when given);
    // texts in "All" lose theirs only when asked.
    using RegistrationText = ::RegistrationText;
    virtual int removeRegistrationPaint(const ASFixed* box, RegistrationText text) { return 0; }
    // After the page is stored: modified nested content written back, nested forms first or
    // not.
    enum class NestedForms : bool { Left, Rewritten };
    virtual bool storeModified(CosDoc doc, WriteContext& ctx, NestedForms nested) { return true; }
    // Forms convert their inner lists.
    virtual bool convertNestedColors(const PDFColorConversion& conversion) { return true; }
    // The effective colours as painted (a side not painted is unset, kind 12).
    virtual bool getColors(PDFColorState& out) { return false; }
    virtual bool getImageColorSpace(PDFCSpace& out) { return false; }
    virtual bool paintsWhite(bool noneIsWhite);
    virtual bool isWhiteImage() { return false; }
    // Images: a space of as many components replaces the image's (for Indexed: the base).
    virtual bool replaceImageColorSpace(CosDoc doc, PDFCSpace& space) { return false; }
    // Image XObjects: an Indexed image rebuilt in its base space, a colour-key Mask made a
    // stencil; re-encoding the samples (method as PDFXImage::recompress).
    virtual bool convertColorKeyMask(const char* folder) { return false; }
    virtual bool recompress(int method, int quality) { return false; }
    // Image XObjects: a colour-key Mask that leaves samples putting no ink on any plate
    // unpainted (force: also under a text clip); 1 when written.
    virtual int maskWhitePixels(bool force) { return 0; }
    virtual bool canMaskWhite() { return false; }
    virtual const ImageAttrs* getImageInfo() { return nullptr; }
    // One flag per colorant of the fill (or stroke) colour: inked or not.
    virtual bool getUsedComponents(ASUns8* flags, PaintSide side) { return false; }
    // Moves the layer's resources into target, renaming names bound there to other objects.
    virtual bool mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                                int& counter);
    // Enters the layer's resources (named in source) into target, which may belong to another
    // document: equal objects are reused, others copied under "cc", "pc", "fc" and "ce" names.
    virtual bool copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts);
    // Gives the layer's XObject or shading a resource name of its own before an edit (the old
    // name keeps the object for its other users).
    virtual bool makeResourceUnique() { return false; }
    // Image XObjects: the Intent entry (ASAtomNull removes it); true when changed.
    virtual bool setRenderingIntent(ASAtom intent) { return false; }
    // Image XObjects and forms carrying a tag name (forms with their inner layers).
    virtual int countTagged() { return 0; }
    virtual void forEachTagged(TaggedCallback callback, int& index, void* data) {}
    // XObjects: the form carries a barcode replacer text.
    virtual bool hasReplacer() { return false; }
    // Wraps a painting layer in BDC /OC /groupNames[i] ... EMC for the first listed colorant it
    // uses; 1 when wrapped.
    virtual int wrapInOptionalContent(PDFLayerList& list, const ASAtom* colorants, int count,
                                      const ASAtom* groupNames);
    // Geometry edits (paths; other kinds answer false or 10000).
    // Splits the layer into layers inserted before it; true when a layer was made.
    virtual bool split(PDFLayerList& list) { return false; }
    virtual bool canSplit() { return false; }
    // Takes over the other layer's content (the caller removes the other layer).
    virtual bool mergeWith(PDFLayer* other) { return false; }
    // Removes thin and degenerate parts; true when something changed.
    virtual bool removeThinLines(double tolerance) { return false; }
    // The thinnest painted feature in page space.
    virtual double getThinnestLine() { return 10000; }
    // Widens what is thinner than the minimum (page space); true when something changed.
    virtual bool setMinLineWidth(double minimum) { return false; }
    virtual int getPointCount() { return 0; }
    // Text: follows a move of the end of the text before it (from, to: x y in user space);
    // box (x0 y0 x1 y1, may be null) grows by the changed area. True when it followed.
    virtual bool followTextMove(const double from[2], const double to[2], double* box) {
        return false;
    }
    // Sets the overprint mode from this layer on, up to the next layer that sets its own.
    virtual bool setOverprintMode(CosObj resources, int mode);
    // Forms: replaces the form layer in list by q, its BBox clip, its layers and Q.
    virtual int flatten(CosObj resources, PDFObjSet* fonts, PDFLayerList& list, ASAtom prefix,
                        int& counter) {
        return 0;
    }
    virtual bool needsRepair();
    // Enclosing forms a bleed pass follows (the parser opens no deeper).
    static constexpr int kMaxBleedDepth = 40;
    // Bleed. trim: the trim box x0, y0, x1, y1 in points; width: the bleed distance; limit: the
    // box bleed may not leave (null: none). forms/depth: the enclosing form layers.
    virtual bool needsBleed(const double trim[4], double width, const double* limit);
    // Marks where the layer meets the border zone of the trim box.
    virtual void registerBorderContacts(BorderSpace& space, const double trim[4], double width,
                                        const double* limit);
    virtual bool extendToBleed(const double trim[4], double width, const double* limit) {
        return false;
    }
    // Whether an image that covers the trim box alone is scaled out to the bleed, or left.
    enum class FullPageImages : bool { Kept, Scaled };
    virtual bool addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4],
                          double width, PDFLayer** forms, int depth, const double* limit,
                          FullPageImages images) {
        return false;
    }
    virtual bool touchesBoxEdge(const double box[4], double distance);
    // Images: the unit square stretched so that sides near the trim edge reach the bleed edge
    // (FullDistance: a side anywhere within the distance moves, no margin needed).
    enum class StretchReach : bool { Band, FullDistance };
    bool stretchImageToBleed(const double trim[4], double width, const double* limit,
                             StretchReach reach);
    // Stretched copies over the stretches of the border where bleed is missing (images).
    bool bleedByStretching(BorderSpace& space, PDFLayerList& list, const double trim[4],
                           double width, const double* limit);
    // Inserts before `before`: BMC /KRVS_Bleed, q, the clip of the rectangles (points), this
    // layer under matrix m moved by sx 0 0 sy tx ty, Q, EMC.
    void insertBleedCopy(PDFLayerList& list, int count, const double* rects, double sx, double sy,
                         double tx, double ty, const double m[6], PDFLayer* before);
    // Bakes the transfer functions of the effective ExtGState setting into the own colours
    // (and what the kinds paint: shadings, samples, forms' layers); false stops the pass.
    virtual bool applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                               const char* data);
    // Hands the painted outline, per listed colorant it paints, to the callbacks (page space);
    // box (x0 y0 x1 y1) grows by every point handed out. Returns the bytes written, 0 for
    // nothing, or the callbacks' negative error.
    virtual int vectorize(double box[4], char* out, int room, const CFF2Output& cff2,
                          double width) {
        return 0;
    }
    // Takes the state g in effect here as its own parts; the next layer keeps its look.
    virtual void setGraphicsState(const PDFGState& g, CosDoc doc);
    // Replaces the layer by the callback's layer (an own matrix of it kept inside q ... Q when
    // layers follow); count grows per replacement. Answers the layer in the list now.
    virtual PDFLayer* visit(PDFLayerList& list, double firstValue, double secondValue,
                            LayerVisitCallback callback, void* data, int& count);
    virtual PDFLayer* visitText(PDFLayerList& list, TextVisitCallback callback, void* data,
                                int& count) {
        return this;
    }
    // Form layers run the list passes on their inner lists.
    virtual PDFLayerList* innerList() { return nullptr; }
    virtual void markModified() {}

    // Effective parts: the own part or the nearest earlier layer's.
    const double* findMatrix() const;
    const PDFLineState* findLineState() const;
    const PDFColorState* findColorState() const;
    const PDFTextState* findTextState() const;
    const PDFGSExtParams* findGSExtParams() const;
    void getGraphicsState(PDFGState& out) const;
    // The text state this layer starts from: the nearest own text part advanced over the text
    // shown by the layers between its owner and this one.
    void textPosition(PDFTextState& out) const;

    // Own parts. A given source is copied; without one, IfGiven leaves the layer as it is and
    // Forced gives it the part's initial value.
    enum class OwnPart { IfGiven, Forced };
    void setMatrix(const double* m, OwnPart own);
    void setLineState(const PDFLineState* l, OwnPart own);
    void setColorState(const PDFColorState* colors, OwnPart own);
    void setTextState(const PDFTextState* t, OwnPart own);
    void setGSExtParams(const PDFGSExtParams* e, OwnPart own);

    // The parts last handed out while a list is built, latest first; a layer taking identical
    // values shares one of them instead of a copy of its own. Four of each kind: a Q layer
    // returns to the state before its q, with a few changes between.
    template <typename T>
    using RecentParts = std::array<StatePart<T>, 4>;
    struct SharedParts {
        RecentParts<std::array<double, 6>> matrix;
        RecentParts<PDFLineState> line;
        RecentParts<PDFColorState> color;
        RecentParts<PDFTextState> text;
        RecentParts<PDFGSExtParams> ext;
    };
    // The parts of the current state C that differ from the state last handed out P.
    void takeState(const PDFGState& current, const PDFGState& previous, bool force, bool textStart,
                   SharedParts* shared = nullptr);
    // Moves the parts this layer lacks from other; the text part too when asked (advanced over
    // the text between).
    enum class TextPart : bool { Left, Moved };
    void takeStateParts(PDFLayer* other, TextPart textPart);
    void adoptMissingParts(const PDFLayer* other);
    void materializeState();
    // Without a text part of its own, the layer takes the text state in effect at it (the
    // position included) as its own.
    void keepTextPosition();
    // Copies every effective part of other (the state in effect at it) as own parts.
    void materializeFrom(const PDFLayer* other);
    void dropStateParts(bool withText);
    void dropTextState() { resetPart(&OwnParts::text); }

    // The box in points, as asked.
    bool getBBox(double out[4], BBoxOptions which);
    // An earlier clipping text layer outside closed groups governs this layer.
    bool isClippedByText() const;
    // Calls the callback for every clip governing the layer, nearest first, until it answers
    // false; returns the number of calls.
    int forEachGoverningClip(LayerCallback callback, void* data);
    // Clip box and exactness from the clips governing the layer.
    void recomputeClipBox();
    // Puts clip in front of the range from this layer to last, inside q ... Q.
    void encloseInSaveRestore(PDFLayerList& list, PDFLayer* last, PDFLayer* clip);
    // The governing clip follows a transformation.
    void transformClip(const double m[6]);
    // The clips governing the layer, nearest first (those of every enclosing group).
    std::vector<PDFLayer*> governingClips() const;
    // A copy of this clip for another place: it clips in the space it was defined in and
    // paints nothing (a string of a text clip carries its text state and position). The caller
    // owns it.
    PDFLayer* copyClip();
    // Inserts copies of the clips (in content order) before the layer before: the strings of
    // one text clip in one text object of their own, as a text clip is the union of its
    // object's strings, set where the object ends.
    static void insertClipCopies(PDFLayerList& list, const std::vector<PDFLayer*>& clips,
                                 PDFLayer* before);
    // When a clip governing this layer also governs an unselected painting layer, the layer is
    // taken out from under the shared clips: the groups holding them are closed before it and
    // opened again after it (with copies of their clips), and the layer is drawn in a group of
    // its own under copies of all of them (a text in a text object of its own), so that moving
    // it with its clips changes no other layer's clipping. False when nothing needed to change
    // or the layer is a clip itself.
    bool takeOwnClips(PDFLayerList& list);
    // Narrows the clip box to box.
    void setClipBox(const ASFixed box[4]);
    // Holds other's copy of the clip box when the values are the same: the layers under one
    // clip keep one box.
    void shareClipBox(const PDFLayer& other);
    const ASFixed* clipBox() const { return clip_ ? clip_->data() : nullptr; }
    ClipFit clipFit() const { return clipExact_ ? ClipFit::Exact : ClipFit::Bounds; }

    // Colour rewrites shared by the kinds.
    static bool colorUsesColorant(PDFCSpace& space, ASAtom pattern, ASAtom colorant,
                                  CosObj resources);
    static void registerColorSpace(CosDoc doc, CosObj resources, PDFCSpace& space);
    // A shading pattern that loses inks is entered as a copy under a fresh name, which
    // pattern takes: other users of the pattern keep it.
    // overprint and mode: the paint's own, as its ExtGState states them.
    static bool removeColorants(const PDFColorConversion& cv, PDFCSpace& space, ASFixed* values,
                                ASAtom& pattern, Overprint overprint, OverprintMode mode);
    // A new shading whose colours went through the record (null: nothing to change).
    static PDFShade* transferShading(TransferRecord& record, PDFShade& shading);
    // The pattern's object becomes a copy whose shading went through the record (unchanged
    // when transferShading makes none); false when the pattern has no shading.
    static bool transferPatternShading(TransferRecord& record, PDFPattern& pattern);
    static bool removeIndexedColorants(CosDoc doc, PDFCSpace& indexed, const ASAtom* colorants,
                                       int count, PDFCSpace& replacement);
    bool setColor(PaintSide side, PDFCSpace& space, const ASFixed* values);
    // The colour test, registration removal and inked colorants of layers painted with the
    // colour state (paths, text), with the sides that paint given.
    PaintSides paintedSides() { return {.fill = isFilled(), .stroke = isStroked()}; }
    bool paintsColorantWith(PaintSides painted, ASAtom colorant, AllSeparation all,
                            CosObj resources);
    int removeRegistrationWith(PaintSides painted, const ASFixed* box);
    bool usedComponentsWith(PaintSides painted, PaintSide side, ASUns8* flags);
    bool colorsWith(PaintSides painted, PDFColorState& out);
    void dropColorState() { resetPart(&OwnParts::color); }
    // Own parts to change (null when the layer has none; another layer's copy is not changed).
    PDFColorState* ownColorState() { return parts().color ? editParts().color.edit() : nullptr; }

    // State output.
    bool writeState(WriteContext& ctx);
    bool writeMatrix(WriteContext& ctx);
    bool writeGSExtParams(WriteContext& ctx);
    bool writeLineState(WriteContext& ctx);
    bool writeColorState(WriteContext& ctx, PaintSides sides);
    // Whether the text state's matrices are written too (only inside a text object, where Tm and
    // Td are allowed) or left to the text layers.
    enum class TextMatrix : bool { Left, Written };
    bool writeTextState(WriteContext& ctx, TextMatrix matrix);

    bool hasOwnMatrix() const { return parts().matrix != nullptr; }
    bool hasOwnLineState() const { return parts().line != nullptr; }
    bool hasOwnColorState() const { return parts().color != nullptr; }
    bool hasOwnTextState() const { return parts().text != nullptr; }
    bool hasOwnGSExtParams() const { return parts().ext != nullptr; }
    PDFTextState* ownTextState() { return parts().text ? editParts().text.edit() : nullptr; }
    PDFGSExtParams* ownGSExtParams() { return parts().ext ? editParts().ext.edit() : nullptr; }

    PDFLayer* previous = nullptr;
    PDFLayer* next = nullptr;

protected:
    // Raises the stroke width to the page-space minimum here, the layers after keeping the old
    // width; false when the width already reaches it.
    bool raiseLineWidth(double minimum);
    // Copies own parts and clip into a clone.
    void copyBaseInto(PDFLayer* copy) const;
    // The uses countResourceUses counts, and then the layer's own resource (an XObject's or a
    // shading's name) in the set of its kind.
    int countUsesWithOwn(PDFObjSet* own, ASAtom name, PDFObjSet* colorSpaces, PDFObjSet* xobjects,
                         PDFObjSet* shadings, PDFObjSet* fonts, PDFObjSet* patterns,
                         PDFObjSet* extGStates);

    // The parts a layer carries itself; most layers of a page carry none (they inherit every
    // part), so the five handles sit apart and only a layer that carries one holds them.
    struct OwnParts {
        StatePart<std::array<double, 6>> matrix;
        StatePart<PDFLineState> line;
        StatePart<PDFColorState> color;
        StatePart<PDFTextState> text;
        StatePart<PDFGSExtParams> ext;
    };
    const OwnParts& parts() const { return parts_ ? *parts_ : kNoParts; }
    OwnParts& editParts() {
        if (!parts_)
            parts_ = std::make_unique<OwnParts>();
        return *parts_;
    }
    template <typename T>
    void resetPart(StatePart<T> OwnParts::*part) {
        if (parts_)
            (parts_.get()->*part).reset();
    }

    std::unique_ptr<OwnParts> parts_;
    StatePart<std::array<ASFixed, 4>> clip_;

public:
    bool selected = false;

protected:
    bool clipExact_;

private:
    static const OwnParts kNoParts;
};

// The arguments of an ink conversion (the page pass hands them to every layer).
struct PDFColorConversion {
    CosDoc doc;
    CosObj resources;
    const char* data;
    const ASAtom* inks;
    int count;
    PDFCSpace* noneSpace;
    PDFCSpace* keptSpace;
    bool knockout;
    ASFixed threshold;
    int option;
    // Drawn in every ink ("All"): nothing is removed, colours map onto the kept inks.
    bool allInks;
};

// Whether a component whose value is 0 is flagged too (with the values given).
enum class ZeroComponents : bool { Kept, Flagged };
// Flags the components whose colorant is in the list or "None" (and those at 0 when asked);
// none when the list is empty. Returns the number flagged.
int markMatchingColorants(const ASAtom* names, int n, const ASAtom* colorants, int count,
                          ASInt16* flags, const ASFixed* values, ZeroComponents zero);
// The key under which a resource of the target category stands after a move from another
// resource dictionary: its own name when the target holds an equal object there, else the
// prefixed name, else the prefixed name with "N" and the counter; a copy is entered when the
// key was free.
ASAtom placeResource(CosObj category, ASAtom name, CosObj obj, ASAtom prefix, int& counter);
// The key of an object equal to obj in the category, else a copy of obj (into the category's
// document) entered under the first free key of the prefix and the counter.
ASAtom layerFindOrCopyInto(CosObj category, CosObj obj, const char* prefix, int& counter,
                           CosObj* placed);
// Inner within outer, with a tolerance.
bool fixedBoxContains(const ASFixed outer[4], const ASFixed inner[4], ASFixed t);
// The bounds of the box's corners mapped by the matrix (saturated at +-32767 points).
void transformFixedBox(ASFixed box[4], const double m[6]);
// |a| and |d| below 1e-5 (a quarter turn) or |b| and |c| below 1e-5.
bool isAxisAligned(const double m[6]);
// Spaces without colorant names whose colours are made of all four process inks.
bool isNamelessProcessLike(ASInt32 kind);
// How many of the atoms are process colorants (stops at 4).
int countProcessColorants(const ASAtom* colorants, int count);

// The name atom of an ExtGState resource holding exactly op, OP and OPM (made when missing).
ASAtom makeOverprintExtGState(CosObj resources, CosObj extGStates, bool fillOverprint,
                              bool strokeOverprint, bool opm1);
