/*
 * Turns the content stream of a page into trapping layers: painted paths, text, shadings, images
 * and forms each become a layer, handed to the page with the graphics state, clips and resources
 * in force at that moment. Operator handlers do their own work first and then call PDFParse, which
 * carries the reader's state forward. Forms are either kept whole as one layer or read in place,
 * and in the second case the names their content uses are renamed to entries of the page's
 * resources. Text is held back in pendingText_ together with textState_, so that consecutive shows
 * can join, and flushText makes its layers. The clip stack moves in step with saved graphics
 * states. Reference counting decides ownership: layer-making calls take over the reference they
 * are given.
 */
#include "trapping/page_parse.h"

#include <cmath>
#include <cstring>

#include "base/any_info.h"
#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"
#include "trapping/color_layer.h"
#include "trapping/form_layer.h"
#include "trapping/image_layer.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/shade_layer.h"

namespace {

// Gives a short name for a text too long to be a resource name. The hash is printed signed, so a
// large sum yields a name with a minus sign, which is still a regular PDF name.
std::string hashName(const std::string& text) {
    char b[32];
    std::snprintf(b, sizeof b, "FP%d", formNameHash(text));
    return b;
}

// A form parsed on its own keeps its images' views out of the page's view dictionary.
ImageLayer::ViewCache viewCacheOf(bool detached) {
    return detached ? ImageLayer::ViewCache::Bypass : ImageLayer::ViewCache::Use;
}

} // namespace

// Sums the bytes weighted by their position, so that order counts: "AB" gives 1*65 + 2*66 = 197
// and "BA" gives 1*66 + 2*65 = 196. The sum wraps in unsigned arithmetic. Different texts can
// share a value, so users of the hash must still compare the objects behind a name.
int32_t formNameHash(const std::string& text) {
    uint32_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i)
        sum += uint32_t(i + 1) * uint32_t(uint8_t(text[i]));
    return int32_t(sum);
}

// Flattens the caller's options into flags. As-is reading switches off the splitting and merging
// of layers and lets text runs chain; cutting to the page applies to paths but can be switched off
// later by a marked-content tag.
PageParse::PageParse(Page* page, double resolution, Reading reading, Page::Thumbs thumbs,
                     ObjText::Glyphs glyphs, Page::Shapes shapes, int32_t mode,
                     Page::PageTransparency transparency)
    : clipState_(20), page_(page), resolution_(resolution), mode_(mode),
      keepThumbs_(thumbs == Page::Thumbs::Kept), asIs_(reading == Reading::AsIs),
      loadGlyphs_(glyphs == ObjText::Glyphs::Loaded),
      clipToPage_(shapes == Page::Shapes::CutToPage),
      transparentForms_(transparency == Page::PageTransparency::Used) {
    if (mode == 2)
        useDefaultColorSpaces = true;
    // The layers are written back on their own: a form's ExtGState must be found in the
    // resources the layer is written with.
    copyExtGStateIntoForms = true;
}

// Text still pending was never flushed into a layer, so its reference is still held here.
PageParse::~PageParse() {
    Object::Release(pendingText_);
}

// Joins the names of the open form levels from the outermost in, so a form "Fm1" inside "Fm0"
// gives "Fm0Fm1". Levels without a name are passed over, and the result is null on the page itself
// or when no level has a name.
ASAtom PageParse::formPrefix() {
    if (formLevel() <= 0)
        return ASAtomNull;
    std::string text;
    for (int i = 1; i <= formLevel(); ++i) {
        const ASAtom n = levelName(i);
        if (n == ASAtomNull)
            continue;
        // A long text is folded to its hash before the next name is added, which bounds the
        // working string however deep the forms are nested.
        if (text.size() > 891)
            text = hashName(text);
        text += atomTextOrEmpty(n);
    }
    // Up to 32 characters the joined names stay readable; from 33 on the hash stands for them.
    if (text.size() > 32)
        text = hashName(text);
    return text.empty() ? ASAtomNull : ASAtomFromString(text.c_str());
}

// Gives the map from the content's user space to the page in microns, the space the shapes and
// clips are built in.
ObjTrfm PageParse::currentTransform() const {
    const double* m = const_cast<PageParse*>(this)->state().matrix;
    // PDF stores a matrix by columns (a b c d e f, with x' = a*x + c*y + e), while ObjTrfm takes
    // it row by row, hence the order 0, 2, 4, 1, 3, 5.
    ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
    t.pointsToMicrons();
    return t;
}

// Finds or makes the name under which an object of the current form stands in the page's
// resources. For "F1" in form "Fm0" it tries "F1", then "Fm0F1", then looks for the same value
// under another key, and only then adds an entry. A layer stores the name returned, so a match by
// name alone is not enough: the value has to agree too.
ASAtom PageParse::pageName(const char* category, ASAtom name, CosObj obj) {
    CosObj resources = pageResources();
    if (CosObjGetType(resources) != CosDict || name == ASAtomNull)
        return name;
    CosObj dict = pdfDictGetOrNewDict(document(), resources, ASAtomFromString(category),
                                      {.sizeHint = 4});
    // By value, not handle: a form's direct entry already merged under its own name is the
    // same resource and takes no second name.
    if (pdfSameValue(CosDictGet(dict, name), obj))
        return name;
    const ASAtom prefix = formPrefix();
    std::string prefixed = std::string(atomTextOrEmpty(prefix)) + atomTextOrEmpty(name);
    if (prefixed.size() > 32)
        prefixed = hashName(prefixed);
    const ASAtom p = ASAtomFromString(prefixed.c_str());
    CosObj there = CosDictGet(dict, p);
    if (pdfSameValue(there, obj))
        return p;
    // The merge may have entered the object under a name built differently, and an earlier call
    // may have given it a numbered one. Searching by value reuses that entry instead of adding one
    // more at each use.
    for (const PDFEntry& e : pdfEntries(dict))
        if (pdfSameValue(e.value, obj))
            return CosNameValue(e.key);
    // A prefixed name already bound to another object takes the next free one.
    ASAtom key = p;
    if (CosObjGetType(there) != CosNull) {
        int counter = 1;
        key = pdfUniqueKey(dict, prefixed.c_str(), counter);
    }
    // A dictionary can hold only objects of its own document, so an object of another one is
    // copied first.
    CosDictPut(dict, key, CosObjGetDoc(obj) == document() ? obj : pdfCopyObject(document(), obj));
    return key;
}

// Enters a form's resources into the page's under the given prefix and goes on into the forms
// found among them, lengthening the prefix by one name per level. A form without a Resources
// dictionary counts as done and gives true; an exception in the merge or a failure further in
// gives false.
bool PageParse::mergeFormResources(CosObj pageResources, CosObj form, ASAtom prefix,
                                   PDFXObjSet& set) {
    CosObj formObj = form;
    std::string name = atomTextOrEmpty(prefix);
    (void)name;
    CosObj resources = dictGet(formObj, "Resources");
    if (CosObjGetType(resources) != CosDict)
        return true;
    DURING
    // What the merge enters is the page model's working view of the form's resources: direct,
    // so that a page whose resources go back as they were leaves nothing behind.
    pdfMergeResources(document(), pageResources, resources, prefix, ExistingKeys::Kept,
                      MergedCategories::Direct);
    HANDLER
    return false;
    END_HANDLER
    const int before = set.count();
    // The set is shared by the whole recursion and grows here. The count taken before marks where
    // this form's own entries start, so those of its callers are not walked again.
    set.readCategory(resources);
    for (int i = before; i < set.count(); ++i) {
        PDFXObject* x = set.xobject(i);
        if (!x->isForm())
            continue;
        std::string inner = std::string(atomTextOrEmpty(prefix)) + atomTextOrEmpty(x->name());
        if (inner.size() > 32)
            inner = hashName(inner);
        // Below engine version 400 a form that stays whole is not merged, since its content is not
        // read into the page under page names. No graphics state exists yet, so null is passed and
        // the state's transparency plays no part in the answer.
        if (engineVersion() >= 400 || !isKeptWhole(x->object(), nullptr))
            if (!mergeFormResources(pageResources, x->object(), ASAtomFromString(inner.c_str()), set))
                return false;
    }
    return true;
}

// Merges the resources of the page's forms into the page before PDFParse starts on it. A page
// whose resources cannot be read, or has none, skips the merge; a failed merge returns false and
// PDFParse is not given the page.
bool PageParse::setPage(PDPage page) {
    inlineFormCount_ = 0;
    CosObj resources = CosNewNull();
    DURING
    resources = PDPageGetCosResources(page);
    HANDLER
    resources = CosNewNull();
    END_HANDLER
    if (CosObjGetType(resources) == CosDict) {
        PDFXObjSet set(20);
        set.readCategory(resources);
        // The count is fixed before the loop because mergeFormResources adds inner forms to the
        // same set. Those were already merged under their prefixed names and must not be merged
        // again as forms of the page.
        const int n = set.count();
        for (int i = 0; i < n; ++i) {
            PDFXObject* x = set.xobject(i);
            if (!x->isForm())
                continue;
            if (engineVersion() < 400 && isKeptWhole(x->object(), nullptr))
                continue;
            // The base class has not been given the page yet, so the document may still be unset;
            // the merge calls document() and needs it.
            if (!document())
                doc_ = CosObjGetDoc(resources);
            if (!mergeFormResources(resources, x->object(), x->name(), set))
                return false;
            // The page's resources changed since the caller's walk: the nesting is judged
            // again under them.
            pageReadWhole(nullptr);
        }
    }
    return PDFParse::setPage(page);
}

// Clips are kept apart from the graphics state, so each push needs its counterpart in
// restoreState. If one were skipped, later shapes would be cut by the clips of another level.
bool PageParse::saveState() {
    clipState_.push();
    return PDFParse::saveState();
}

bool PageParse::restoreState() {
    clipState_.pop();
    return PDFParse::restoreState();
}

// The held text must become layers, and clip where its mode asks for it, before the text object
// ends: PDF puts a text clip into effect at that point for all that follows.
bool PageParse::endText() {
    flushText();
    return PDFParse::endText();
}

// Renames the fill and stroke spaces of the given state to page entries. Device spaces and unnamed
// ones refer to no resource and stay as they are. The state is a parameter because flushText
// passes the one the text was shown in, not the current one.
void PageParse::registerColorSpaces(PDFGState& s) {
    for (int side = 0; side < 2; ++side) {
        PDFCSpace& space = side == 0 ? s.color.fillSpace : s.color.strokeSpace;
        if (space.isDevice() || space.name() == ASAtomNull)
            continue;
        if (space.kind() != PDFCSpace::kPattern) {
            space.setName(pageName("ColorSpace", space.name(), space.object()));
            continue;
        }
        // For a pattern space the colour lies in the pattern, so its name is what gets replaced.
        // The object is looked up in the resources of the current level, where that name has its
        // meaning; if it is not there, the name is left alone.
        ASAtom& pattern = side == 0 ? s.color.fillPattern : s.color.strokePattern;
        if (pattern == ASAtomNull)
            continue;
        CosObj level = getLevelResources();
        CosObj obj = dictGet(dictGet(level, "Pattern"), atomTextOrEmpty(pattern));
        if (CosObjGetType(obj) != CosNull)
            pattern = pageName("Pattern", pattern, obj);
    }
}

// Renames each applied ExtGState in place. A layer is written with the page's resources, where the
// form's own name could be absent or mean something else.
void PageParse::registerExtGStates(PDFGState& s) {
    for (int i = 0; i < s.ext.appliedCount(); ++i) {
        const ASAtom n = s.ext.appliedName(i);
        if (n == ASAtomNull)
            continue;
        s.ext.setAppliedName(i, pageName("ExtGState", n, s.ext.applied(i)));
    }
}

// Gives the dictionary for image thumbnails in the page's tools record, making it when it is
// absent, so a call can change the page dictionary. It gives a null object when thumbnails are not
// kept or there is no page.
CosObj PageParse::thumbsDictionary() {
    if (!keepThumbs_ || !page_ || !page_->pdPage())
        return CosNewNull();
    CosObj pageDict = PDPageGetCosObj(page_->pdPage());
    CosDoc doc = CosObjGetDoc(pageDict);
    CosObj tools = pdfToolsRecordMade(doc, pageDict, {.sizeHint = 5});
    return pdfDictGetOrNewDict(doc, tools, ASAtomFromString("Thumbs"), {.sizeHint = 10});
}

// The caller owns the colour returned. It is built on the page's resources, so inside a form
// registerColorSpaces must have run first, or the names in it would be looked up in the wrong
// place.
LayerColor* PageParse::newColor(bool fill) {
    PDFColorState& c = state().color;
    PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
    return new LayerColor(space, fill ? c.fill : c.stroke, fill ? c.fillPattern : c.strokePattern,
                          c.intent, pageResources());
}

// Takes over the caller's reference, even when there is no page to add to. A caller that goes on
// using the layer must retain it first, as XForm does. The current state() is stored with the
// layer, so it has to be the state the object was painted in.
bool PageParse::addLayer(Layer* layer, LayerParts parts, PageBoxTest test) {
    ObjRef<Layer> held = ObjRef<Layer>::adopt(layer);
    if (!page_ || !layer)
        return true;
    layer->markNumber = markCount_;
    page_->addLayer(layer, state(), pageResources(), parts, test);
    return true;
}

// Wraps a shape in the layer its colour calls for: a shading pattern gives a shade layer, any
// other colour a plain one. The caller keeps its own reference to the shape. Both sets of
// resources are asked, because the pattern may carry either the form's name or the page's.
bool PageParse::makeShapeLayer(ObjMask* shape, PaintSide paint, LayerParts parts) {
    ObjRef<LayerColor> color = ObjRef<LayerColor>::adopt(newColor(paint == PaintSide::Fill));
    ObjList* clips = clipState_.current();
    Layer* layer;
    if (color->isShadingPattern(getLevelResources()) || color->isShadingPattern(pageResources()))
        layer = new ShadeLayer(color.get(), shape, page_->mediaBox(), pageResources(), clips,
                               nullptr, state().color.intent);
    else
        layer = new ColorLayer(color.get(), shape, clips, nullptr);
    return addLayer(layer, parts, pageBoxTest());
}

// Stands for a clip that lets nothing through. Adding no clip at all would leave later content
// visible, so a small square is added instead, 9 to 10 mm left of and below the origin, which has
// nothing in common with the usual page area.
void PageParse::addEmptyClip() {
    ObjRef<ObjGraphic> square =
        ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(-10000, -10000, -9000, -9000)));
    square->updateBounds();
    clipState_.addClip(square.get(), page_ ? page_->mediaBox() : nullptr);
}

namespace {

// A stroke's outline, read in a space where the line widths scale alike in every direction.
struct StrokeOutline {
    ObjRef<ObjGraphic> outline;
    // Set by the ObjGraphic constructor through its pointer argument; strokePath turns it into the
    // path closure given to the stroke.
    bool closed = true;
    // The content's matrix scales alike in every direction (the outline is in page space).
    bool uniform = false;
    // The width's scale from user space to the outline's space.
    double scale = 1;
    // Otherwise: from the outline's space to the page.
    ObjTrfm back;
};

// Reads the current path for stroking. A line width is a single number, so it can be applied
// directly in page space only if the matrix scales both axes alike. Otherwise the outline is built
// in evenly scaled user space, and the returned transform later distorts outline and line width
// together, as PDF asks of a pen under a skewed matrix.
StrokeOutline strokeOutlineOf(PDFParse& path, const ObjTrfm& t) {
    StrokeOutline o;
    const double a = t.m00, b = t.m10, c = t.m01, d = t.m11;
    // Passes for a plain shift, for axis-parallel matrices with equal scales, and for those turned
    // by 90 degrees. A 45 degree turn scales alike as well but takes the general way below.
    o.uniform = t._shift ||
                (std::fabs(b) <= 1e-6 && std::fabs(c) <= 1e-6 &&
                 std::fabs(std::fabs(a) - std::fabs(d)) <= 1e-6) ||
                (std::fabs(a) <= 1e-6 && std::fabs(d) <= 1e-6 &&
                 std::fabs(std::fabs(b) - std::fabs(c)) <= 1e-6);
    if (o.uniform) {
        o.outline = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
            path, PaintSide::Stroke, &o.closed, &t, nullptr, {.keepPaths = true, .clamp = true}));
        // The square root of the determinant is the common scale: for a = d = 0 and b = 3, c = -3
        // it is sqrt(9) = 3, so a width of 2 becomes 6.
        o.scale = t._shift ? 1 : std::sqrt(std::fabs(a * d - b * c));
        return o;
    }
    double s = t.getScale();
    const ObjTrfm scale(s, 0, 0, 0, s, 0);
    o.outline = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
        path, PaintSide::Stroke, &o.closed, &scale, nullptr, {.keepPaths = true, .clamp = true}));
    o.outline->updateBounds();
    // Moves the outline's corner to the origin and shrinks it when its longer side exceeds
    // 10000000, which keeps the coordinates within bounds. An outline without bounds is left where
    // it is.
    double ox = 0, oy = 0, shrink = 1;
    if (const ObjRect* r = o.outline->bounds()) {
        ox = r->x0;
        oy = r->y0;
        const double side = std::max(r->x1 - r->x0, r->y1 - r->y0);
        if (side > 10000000)
            shrink = 10000000 / side;
    }
    if (ox != 0 || oy != 0 || shrink != 1) {
        ObjTrfm move(1, 0, -ox, 0, 1, -oy);
        move.scale(0, 0, shrink, shrink, ObjTrfm::Applied::After);
        o.outline->transform(move, EmptyItems::Kept);
        // The shrink goes into the scale as well, because both the way back and the line width
        // depend on it.
        s *= shrink;
    }
    // Back: undo the move, then 1/s, then the content's matrix.
    o.back = ObjTrfm(1, 0, ox * shrink, 0, 1, oy * shrink);
    // Traced with s = 4, ox = 2000000 and shrink 0.5: user x 3000000 was scaled to 12000000, moved
    // to 10000000 and shrunk to 5000000. Going back adds 1000000, giving 6000000, and divides by
    // the new s of 2, giving 3000000 again. The content's matrix then takes it to the page.
    o.back.scale(0, 0, 1 / s, 1 / s, ObjTrfm::Applied::After);
    o.back.concat(t, ObjTrfm::Applied::After);
    o.scale = s;
    return o;
}

} // namespace

// Makes the layers and the clip of a path operator. The path is used up to three times and must
// still be there, so PDFParse::endPath comes last.
bool PageParse::endPath(ASInt32 flags) {
    const bool fill = flags & (kFillNonZero | kFillEvenOdd);
    const bool stroke = flags & kStroke;
    const bool clip = flags & (kClipNonZero | kClipEvenOdd);
    const bool nonzero = flags & (kFillNonZero | kClipNonZero);
    if (skipContent_)
        return PDFParse::endPath(flags);
    if (atFormLevel()) {
        registerColorSpaces(state());
        registerExtGStates(state());
    }
    const ObjTrfm t = currentTransform();
    bool stop = false;
    // A failed fill or stroke is only remembered: the other parts still run, so that clip and
    // reader state stay right, and false is returned at the end.
    if (fill && !fillPath(t, nonzero, stroke))
        stop = true;
    if (stroke && !strokePath(t))
        stop = true;
    // The clip follows the painting because PDF applies it only to what comes after the operator.
    // Done earlier, it would cut the fill and stroke of its own path.
    if (clip && !clipPath(t, nonzero))
        return false;
    const bool result = PDFParse::endPath(flags);
    return result && !stop;
}

// The media box narrowed to the bounds of the current clips; without clip bounds it is the media
// box itself. The caller owns the result. Null means that nothing can show, either because the two
// do not meet or because there is no page box.
ObjRect* PageParse::pageClipBox() {
    if (!page_ || !page_->mediaBox())
        return nullptr;
    ObjRect* box = new ObjRect(*page_->mediaBox());
    ObjRef<ObjRect> c = ObjRef<ObjRect>::adopt(clipState_.clipBBox());
    if (c && !box->intersect(*c)) {
        Object::Release(box);
        return nullptr;
    }
    return box;
}

// Drops the items outside the visible box and then normalizes the rest, so that no work goes into
// what cannot show. With nothing visible the shape is emptied, which counts as success; false
// means that normalizing failed.
bool PageParse::cutToClipAndNormalize(ObjGraphic* g, ObjGraphic::NormalizeOptions options,
                                      const ObjTrfm* toPage) {
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(pageClipBox());
    if (!box) {
        g->clear();
        return true;
    }
    // The shape lies in its own space here, so the box is carried back into that space rather than
    // the shape to the page.
    if (toPage)
        box->transformInverse(*toPage);
    g->removeItemsOutside(*box);
    return g->normalize(options, page_->cropBox()) == 0;
}

// Builds the area inside the current path under the given winding rule, for filling and clipping
// alike. The caller owns the result. Null means that normalizing failed and a message was
// recorded; an empty shape is a valid result that the callers treat in their own ways.
ObjGraphic* PageParse::filledArea(const ObjTrfm& t, bool nonzero) {
    ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::adopt(
        new ObjGraphic(*this, PaintSide::Fill, nullptr, &t, nullptr, {.clamp = true}));
    bool ok = true;
    if (clipToPage_)
        ok = cutToClipAndNormalize(shape.get(), {.nonzero = nonzero}, nullptr);
    else if (shape->itemCount() > 0)
        ok = shape->normalize(ObjGraphic::NormalizeOptions{.nonzero = nonzero}) == 0;
    if (ok)
        return shape.release();
    if (AnyInfo* info = page_ ? page_->info() : nullptr)
        info->addMessage(kInfoError, 308, nullptr, kInfoMergeEqual);
    return nullptr;
}

// Adds a layer for the filled path; an area with nothing in it gives no layer and is no error.
bool PageParse::fillPath(const ObjTrfm& t, bool nonzero, bool alsoStroked) {
    ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::adopt(filledArea(t, nonzero));
    if (!shape)
        return false;
    if (shape->itemCount() > 0) {
        shape->updateBounds();
        // Splitting and merging are off in as-is reading. They are also off for a path that is
        // stroked too, from engine version 32 on: fill and stroke in one operator give false at 49
        // and true at 31.
        const bool sm = !asIs_ && (!alsoStroked || engineVersion() <= 31);
        makeShapeLayer(shape.get(), PaintSide::Fill, {.split = sm, .merge = sm});
    }
    return true;
}

// Builds the outline, cuts it where that is allowed, widens it to a stroke and brings it to the
// page. The order matters: the cut works on the bare outline, and the line width must be scaled
// before the final transform.
bool PageParse::strokePath(const ObjTrfm& t) {
    StrokeOutline o = strokeOutlineOf(*this, t);
    ObjGraphic& outline = *o.outline;
    bool ring = false;
    // From engine version 49 on, one closed subpath of more than five points is enough to keep the
    // whole outline from being cut and to have the subpaths treated as open lines.
    if (engineVersion() >= 49)
        for (ObjGeom* g : outline.itemVector())
            if (g->isClosed() && g->pointCount() > 5)
                ring = true;
    const bool dashed = state().line.dashCount > 0;
    bool ok = true;
    // A dashed line is not cut, because its dash pattern is counted from the start of the subpath:
    // removing a piece would shift the dashes that remain. The return transform is passed only
    // when the outline is not yet in page space.
    if (clipToPage_ && !dashed && !ring)
        ok = cutToClipAndNormalize(&outline, {.keepOpen = true, .nonzero = true},
                                   o.uniform ? nullptr : &o.back);
    if (!ok) {
        if (AnyInfo* info = page_ ? page_->info() : nullptr)
            info->addMessage(kInfoError, 308, nullptr, kInfoMergeEqual);
        return false;
    }
    if (outline.itemCount() == 0)
        return true;
    outline.updateBounds();
    ObjRef<ObjStroke> line = ObjRef<ObjStroke>::adopt(
        new ObjStroke(outline, state().line,
                      o.closed ? ObjStroke::PathClosure::Closed : ObjStroke::PathClosure::Open,
                      int32_t(resolution_),
                      ring ? ObjStroke::Subpaths::OpenLines : ObjStroke::Subpaths::ClosedRings));
    // The width in the state is in user units, while the outline already carries the scale, so the
    // width has to follow.
    if (o.scale != 1)
        line->scaleStroke(o.scale);
    if (!o.uniform)
        line->transform(o.back, EmptyItems::Kept);
    line->updateBounds();
    makeShapeLayer(line.get(), PaintSide::Stroke, {.split = !asIs_, .merge = !asIs_});
    return true;
}

bool PageParse::clipPath(const ObjTrfm& t, bool nonzero) {
    ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::adopt(filledArea(t, nonzero));
    if (!shape)
        return false;
    if (shape->itemCount() == 0) {
        addEmptyClip();
    } else {
        shape->updateBounds();
        clipState_.addClip(shape.get(), page_ ? page_->mediaBox() : nullptr);
    }
    return true;
}

// Collects shown text in pendingText_ rather than making a layer at once. First it decides whether
// the paint state still allows one layer, then whether the bytes continue the last text object or
// start a new one. PDFParse::show comes last because it advances the text matrix, which is needed
// here as it was before the text.
bool PageParse::show(const unsigned char* bytes, int length) {
    PDFGState& s = state();
    if (skipContent_ || !page_ || !page_->fontSet())
        return PDFParse::show(bytes, length);
    if (atFormLevel() && s.text.font) {
        const ASAtom name = pageName("Font", s.text.font->name(), s.text.font->object());
        if (name != s.text.font->name()) {
            // The text object should carry a font known by its page name, so the font is looked up
            // or added under that name and put into the state. If that yields nothing, the font in
            // the state stays.
            PDFResObj* f = fonts()->find(name, s.text.font->object());
            if (!f)
                f = fonts()->add(name, s.text.font->object(), PDFObjSet::Duplicates::Appended);
            if (f)
                s.text.font = static_cast<PDFFont*>(f);
        }
    }
    const int16_t render = s.text.renderMode;
    bool newRun = true;
    if (pendingText_) {
        const PDFTextState& p = textState_.text;
        if (render != p.renderMode) {
            // One flush turns all held text into layers by a single render mode, so a change of
            // mode ends the collection. The paint state below is compared for modes 0 to 3 only:
            // text that clips is gathered further, since its glyphs act together as one clip.
            flushText();
        } else if (render <= 3) {
            bool same = s.color.fillSpace.isEqual(textState_.color.fillSpace) &&
                        s.line.isEqual(textState_.line) && s.ext.isEqual(textState_.ext, {});
            for (int i = 0; i < 6 && same; ++i)
                same = std::fabs(s.matrix[i] - textState_.matrix[i]) <= 1e-4;
            if (same && s.color.fill[0] != textState_.color.fill[0])
                same = s.color.isEqualFill(textState_.color);
            if (!same)
                flushText();
        }
    }
    if (pendingText_) {
        const PDFTextState& p = textState_.text;
        double big = 0;
        for (int i = 0; i < 4; ++i)
            big = std::max(big, std::fabs(s.matrix[i]));
        // The tolerance shrinks as the matrix grows, so that it means the same distance after the
        // matrix: with a largest entry of 100 it is 1e-6 in text space, which the matrix turns
        // back into 1e-4.
        const double tol = 1e-4 / (big > 0 ? big : 1);
        auto sameM = [tol](const double* a, const double* b) {
            for (int i = 0; i < 6; ++i)
                if (std::fabs(a[i] - b[i]) > tol)
                    return false;
            return true;
        };
        const bool params = s.text.hasSameParams(p, PDFTextState::RenderModeCheck::Ignored);
        const bool lineSame = sameM(s.text.lineMatrix, p.lineMatrix);
        // textState_ holds the text matrix from the start of the last object. If the matrix is
        // still there, the new text lies over that start instead of following it, and so becomes
        // an object of its own.
        const bool moved = !sameM(s.text.textMatrix, p.textMatrix);
        newRun = !(params && lineSame && moved);
        if (render <= 3 && newRun) {
            // In as-is reading a new run joins the chain of text objects until the chain holds
            // 1000 of them; otherwise a new run flushes what is held and starts afresh.
            const bool chain = asIs_ && pendingText_;
            int32_t chained = 0;
            for (ObjText* t = pendingText_; t; t = t->next())
                ++chained;
            if (!(chain && chained < 1000))
                flushText();
        }
    }
    const ObjText::Glyphs glyphs = loadGlyphs_ ? ObjText::Glyphs::Loaded : ObjText::Glyphs::Skipped;
    if (pendingText_) {
        pendingText_->appendText(
            *page_->fontSet(), bytes, length, s.text,
            newRun ? ObjText::Append::NewObject : ObjText::Append::ToLastObject, glyphs);
        // The state is taken only when an object starts, so that later shows are compared with the
        // beginning of the last object and not with the previous piece of it.
        if (newRun)
            textState_ = s;
    } else {
        pendingText_ = new ObjText(*page_->fontSet(), bytes, length, s.text, glyphs);
        pendingText_->textFlags = markTextFlags_;
        pendingText_->transform(currentTransform(), EmptyItems::Kept);
        textState_ = s;
    }
    return PDFParse::show(bytes, length);
}

// Turns the held text into clip, fill and stroke as its render mode says. The pending pointer is
// emptied first, and text that is still held when skipping has begun is dropped, so a caller that
// wants its layers must flush before setting skipContent_.
void PageParse::flushText() {
    if (!pendingText_)
        return;
    ObjRef<ObjText> text = ObjRef<ObjText>::adopt(pendingText_);
    pendingText_ = nullptr;
    if (skipContent_)
        return;
    text->updateBounds();
    const int16_t r = textState_.text.renderMode;
    // PDF's modes: 0 fills, 1 strokes, 2 does both, 3 paints nothing, and 4 to 7 repeat these four
    // while also clipping.
    bool fill = r == 0 || r == 2 || r == 4 || r == 6;
    bool stroke = r == 1 || r == 2 || r == 5 || r == 6;
    bool clip = r >= 4 && r <= 7;
    const bool type3 = text->isType3Font();
    if (type3) {
        // A Type 3 glyph paints as its procedure says, whatever the mode: filled, unless the
        // text is invisible or clips only.
        fill = r != 3 && r != 7;
        stroke = false;
    }
    // Text that paints nothing gives its words from a copy the page keeps: invisible text has
    // no layer, and a clip may be written as outlines or clip nothing that is written. A form
    // kept whole, or a group read apart, keeps its own text.
    if (!fill && !stroke && !detached_ && keptFormDepth_ == 0) {
        if (clip)
            page_->keepClipWords(
                ObjRef<ObjText>::adopt(static_cast<ObjText*>(text->clone())).get(), text.get());
        else
            page_->keepInvisibleText(text.get());
    }
    if (!fill && !stroke && !clip)
        return;
    if (atFormLevel()) {
        // The names are replaced in the stored state, since the current one may have changed after
        // the text was shown.
        registerColorSpaces(textState_);
        registerExtGStates(textState_);
    }
    AnyInfo* info = page_->info();
    if (type3 && info && !text->hasOutline()) {
        char t[160];
        std::snprintf(t, sizeof t, "/%s Type3",
                      textState_.text.font ? atomTextOrEmpty(textState_.text.font->name()) : "");
        info->addMessage(kInfoWarning, 305, t, kInfoMergeEqual);
    }
    // The layers are made in the state the text was shown in.
    PDFGState saved = state();
    // makeShapeLayer and addLayer read state(), so the text's state is put in its place until the
    // layers are made. An early return between here and the restoring line would leave the reader
    // with an old state.
    state() = textState_;
    if (clip) {
        if (text->bounds())
            clipState_.addClip(text.get(), page_->mediaBox());
        else
            addEmptyClip();
    }
    if (fill) {
        // Text that already serves as a clip is cloned for the layer. Otherwise the same object is
        // shared, and the Retain below gives the second holder a reference of its own, as both
        // will release one.
        ObjRef<ObjMask> shape =
            ObjRef<ObjMask>::adopt(clip ? static_cast<ObjMask*>(text->clone()) : text.get());
        if (!clip)
            text->Retain();
        shape->updateBounds();
        makeShapeLayer(shape.get(), PaintSide::Fill, {.split = !asIs_, .merge = !asIs_});
    }
    if (stroke) {
        // The same choice for the stroke: a clone if the fill or the clip already uses the text, a
        // shared reference if not.
        ObjRef<ObjMask> outline =
            ObjRef<ObjMask>::adopt(fill || clip ? static_cast<ObjMask*>(text->clone()) : text.get());
        if (!(fill || clip))
            text->Retain();
        ObjRef<ObjStroke> line = ObjRef<ObjStroke>::adopt(
            new ObjStroke(*outline, textState_.line, ObjStroke::PathClosure::Open,
                          int32_t(resolution_), ObjStroke::Subpaths::ClosedRings));
        line->updateBounds();
        makeShapeLayer(line.get(), PaintSide::Stroke, {.split = !asIs_, .merge = !asIs_});
    }
    state() = saved;
}

// The shading operator has no path of its own and paints all of the current clip, so the bounds of
// the clip go to the layer as its area.
bool PageParse::shading(PDFResObj* shade) {
    if (skipContent_ || !page_ || !shade)
        return PDFParse::shading(shade);
    if (atFormLevel())
        registerExtGStates(state());
    const ObjTrfm t = currentTransform();
    const ASAtom name = atFormLevel() ? pageName("Shading", shade->name(), shade->object())
                                      : shade->name();
    ObjRef<ObjRect> area = ObjRef<ObjRect>::adopt(clipState_.clipBBox());
    addLayer(new ShadeLayer(shade->object(), name, page_->mediaBox(), pageResources(),
                            clipState_.current(), &t, state().color.intent, area.get()),
             layerParts(), pageBoxTest());
    return PDFParse::shading(shade);
}

bool PageParse::inlineImage() {
    if (skipContent_ || !page_)
        return PDFParse::inlineImage();
    const ImageAttrs& a = imageAttrs();
    const ObjTrfm t = currentTransform();
    if (atFormLevel())
        registerExtGStates(state());
    // Up to engine version 31 an image mask without interpolation is traced into a filled shape.
    // If tracing gives nothing, the mask goes on as an ordinary image layer.
    if (a.imageMask && !a.interpolate && engineVersion() <= 31) {
        // By PDF's rule a mask paints where the sample decodes to 0. With no Decode, or with [0
        // 1], those are the clear bits; with [1 0] they are the set bits.
        const bool invert = !a.hasDecode || a.decode[0] < a.decode[1];
        ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::adopt(traceImageMask(
            inlineData().data(), int64_t(inlineData().size()), a.width, a.height, t,
            invert ? Mask_2D::Covered::ClearBits : Mask_2D::Covered::SetBits,
            engineVersion() > 2 ? MaskResampling::Off : MaskResampling::Allowed, MaskTrace::Usual));
        if (shape) {
            makeShapeLayer(shape.get(), PaintSide::Fill, {.split = !asIs_, .merge = !asIs_});
            return PDFParse::inlineImage();
        }
    }
    addLayer(ImageLayer::fromInline(a, inlineData(), inlineDataLength(), pageResources(), state(),
                                    t, clipState_.current()),
             layerParts(), pageBoxTest());
    return PDFParse::inlineImage();
}

// Adds an image layer under the image's page name. The name may arrive with its slash, and "/Im0"
// is looked up as "Im0". All renaming precedes the layer, which stores the state's names as they
// are then.
bool PageParse::XImage(const char* name, CosObj image) {
    if (skipContent_ || !page_)
        return PDFParse::XImage(name, image);
    const char* bare = name[0] == '/' ? name + 1 : name;
    ASAtom resource = ASAtomFromString(bare);
    if (atFormLevel()) {
        resource = pageName("XObject", resource, image);
        registerColorSpaces(state());
        registerExtGStates(state());
    }
    const ObjTrfm t = currentTransform();
    addLayer(ImageLayer::fromXObject(thumbsDictionary(), image, resource, pageResources(), state(),
                                     t, clipState_.current(), viewCacheOf(detached_), imageAttrs()),
             layerParts(), pageBoxTest());
    return PDFParse::XImage(name, image);
}

// Decides whether a form stays one layer (true) or has its content read into the page (false). The
// tests run from the general to the particular and the first match wins; mode and engine version
// choose which tests count. With a null state, the transparency of the surrounding graphics state
// is left out, so the answer can differ from the one given while reading.
bool PageParse::isKeptWhole(CosObj form, const PDFGState* state) {
    if (CosObjGetType(form) != CosStream)
        return true;
    if (mode_ == 1)
        return true;
    const int32_t v = engineVersion();
    PDFXObject x(ASAtomNull, form);
    if (mode_ == 0 && v >= 20) {
        CosObj pieces = dictGet(form, "PieceInfo");
        CosObj raster = dictGet(pieces, "DIRA_RasterImage");
        if (CosObjGetType(raster) == CosDict) {
            if (v < 36)
                return true;
            CosObj priv = dictGet(raster, "Private");
            CosObj attrs = dictGet(priv, "Attributes");
            if (CosObjGetType(priv) != CosDict || CosObjGetType(attrs) != CosDict)
                return true;
            CosObj bits = dictGet(attrs, "BitsPerSample");
            CosObj screened = dictGet(attrs, "IsAMScreened");
            // From version 36 on, a raster form is kept on this ground only if it has one bit per
            // sample and is AM screened. A missing or mistyped entry counts as meeting the
            // condition, so BitsPerSample 8 fails it while no entry at all passes.
            const bool bitsOne =
                CosObjGetType(bits) != CosInteger || CosIntegerValue(bits) == 1;
            const bool amScreened =
                CosObjGetType(screened) != CosBoolean || CosBooleanValue(screened);
            if (bitsOne && amScreened)
                return true;
        } else if (CosObjGetType(dictGet(pieces, "KRVS_RasterImage")) != CosNull) {
            return true;
        }
        CosObj group = dictGet(form, "Group");
        if (CosObjGetType(group) == CosDict) {
            const bool isolated = CosObjGetType(dictGet(group, "I")) == CosBoolean &&
                                  CosBooleanValue(dictGet(group, "I"));
            const bool knockout = CosObjGetType(dictGet(group, "K")) == CosBoolean &&
                                  CosBooleanValue(dictGet(group, "K"));
            const bool usesTransparency =
                transparentForms_ && x.usesTransparency(PDFXObject::TransparencyScan::Resources);
            const bool stateTransparent =
                transparentForms_ && state && state->ext.isTransparent(BlendModes::Counted);
            const bool either = usesTransparency || stateTransparent;
            // Walks the form's ExtGStates for an overprint switch set to true. It is a lambda so
            // that the walk happens only where the version's rule gets as far as asking.
            auto setsOverprint = [&]() {
                CosObj states = dictGet(dictGet(form, "Resources"), "ExtGState");
                for (const PDFEntry& e : pdfEntries(states)) {
                    CosObj op = dictGet(e.value, "OP"), fop = dictGet(e.value, "op");
                    if ((CosObjGetType(op) == CosBoolean && CosBooleanValue(op)) ||
                        (CosObjGetType(fop) == CosBoolean && CosBooleanValue(fop)))
                        return true;
                }
                return false;
            };
            // The rules by version, shown on a group that uses transparency, is neither isolated
            // nor knockout, and is painted in an opaque state, with transparentForms_ set: at 201
            // it is opened, at 77 it is kept because any transparency suffices, and below 65 a
            // group is kept whatever it holds.
            bool answer;
            if (v >= 201)
                answer = stateTransparent ||
                         ((isolated || knockout) && (usesTransparency || setsOverprint()));
            else if (v >= 77)
                answer = either || ((isolated || knockout) && setsOverprint());
            else if (v >= 70)
                answer = transparentForms_ || ((isolated || knockout) && setsOverprint());
            else if (v >= 65)
                answer = transparentForms_;
            else
                answer = true;
            if (answer)
                return true;
        }
        CosObj bypass = dictGet(form, "PrinergyBypassProxyOPIFlag");
        if ((CosObjGetType(bypass) == CosBoolean && CosBooleanValue(bypass)) ||
            CosObjGetType(dictGet(form, "KRVS_Image")) != CosNull ||
            dictKnown(dictGet(form, "KRVS_Tools"), "Barcode"))
            return true;
    }
    if (pdfNameIs(dictGet(form, "Subtype2"), "PS"))
        return true;
    // Mode 3 keeps more forms: those of a mark type other than 0, 1 or 2, those with a replacer,
    // and, except for type 1, those that hold a PostScript XObject or have no fonts.
    if (mode_ == 3) {
        ASBool inspection = false;
        const int kind = x.getMarkType(&inspection);
        char replacer[8];
        if (kind != 0 && kind != 1 && kind != 2)
            return true;
        if (x.getReplacer(replacer, sizeof replacer) ||
            dictKnown(dictGet(form, "KRVS_Tools"), "CFF2"))
            return true;
        CosObj res = dictGet(form, "Resources");
        bool ps = false;
        for (const PDFEntry& e : pdfEntries(dictGet(res, "XObject")))
            ps = ps || pdfNameIs(dictGet(e.value, "Subtype"), "PS");
        if (kind != 1 && (ps || !pdfIsDictOrStream(dictGet(res, "Font"))))
            return true;
    }
    // An OPI entry does not keep the form whole; it only leaves a warning on the page, merged with
    // equal ones.
    if (mode_ == 0 && pdfIsDictOrStream(dictGet(form, "OPI")) && page_ && page_->info())
        page_->info()->addMessage(kInfoWarning, 219, nullptr, kInfoMergeEqual);
    return false;
}

// Reads the content of a kept form into a group of its own by making that group the page's root
// for the time. The old root is put back whether or not the reading succeeds, and the layer gets
// the group only if it succeeded and found something.
bool PageParse::parseFormContent(FormLayer* layer, const char* name, CosObj form) {
    ObjRef<LayerGroup> saved = ObjRef<LayerGroup>::retain(page_->root());
    ObjRef<LayerGroup> group = ObjRef<LayerGroup>::adopt(new LayerGroup());
    page_->setRoot(group.get());
    bool ok = beginForm(name, form, FormClip::ToBBox);
    // A transparency group starts opaque in PDF, and the state outside applies to its result as a
    // whole. The layer already carries that state, so leaving it on inside would apply it a second
    // time to each object.
    if (ok && CosObjGetType(dictGet(form, "Group")) == CosDict &&
        state().ext.isTransparent(BlendModes::Counted))
        state().ext.setTransparency(document(), 0x10000, 0x10000, 0,
                                    PDFGSExtParams::SoftMaskKey::None);
    // While this is above zero, flushText does not give the page the words of invisible or
    // clip-only text.
    ++keptFormDepth_;
    if (ok)
        ok = parseContents(form);
    --keptFormDepth_;
    const bool closed = endForm();
    ok = ok && closed;
    if (ok && group->count() > 0)
        layer->setContent(group.get());
    page_->setRoot(saved.get());
    return ok;
}

// Adds a kept form as a single layer, or reads the form in place so that its objects become layers
// of the page.
bool PageParse::XForm(const char* name, CosObj form) {
    const bool kept = isKeptWhole(form, &state());
    if (skipContent_ || !page_)
        return PDFParse::XForm(name, form);
    const char* bare = name[0] == '/' ? name + 1 : name;
    if (kept) {
        ASAtom resource = ASAtomFromString(bare);
        if (atFormLevel()) {
            resource = pageName("XObject", resource, form);
            registerColorSpaces(state());
            registerExtGStates(state());
        }
        const ObjTrfm t = currentTransform();
        if (CosObjGetType(dictGet(form, "KRVS_Image")) != CosNull) {
            addLayer(ImageLayer::fromImageGroup(thumbsDictionary(), form, resource, pageResources(),
                                                state(), t, clipState_.current(),
                                                viewCacheOf(detached_)),
                     layerParts(), pageBoxTest());
            return PDFParse::XForm(name, form);
        }
        // Made before the content is read, because beginForm changes the state and transform that
        // belong to the layer.
        ObjRef<FormLayer> layer = ObjRef<FormLayer>::adopt(new FormLayer(
            form, atomTextOrEmpty(resource), pageResources(), &t, clipState_.current(), state()));
        const bool ok = parseFormContent(layer.get(), name, form);
        // addLayer releases one reference and the local holder another, so a second one is needed.
        layer->Retain();
        addLayer(layer.get(), layerParts(), pageBoxTest());
        return ok && PDFParse::XForm(name, form);
    }
    // Text shown in this form is tagged with its alignment: 1 for Center, 2 for RightAlign, 0
    // otherwise, plus 4 for OnPaperOnly, so right-aligned text on paper only gets 6. An inner form
    // without this information inherits the flags, and they are put back at the end.
    const uint16_t savedFlags = markTextFlags_;
    CosObj info = dictGet(dictGet(dictGet(form, "PieceInfo"), "KRVS_VendraMarkInfo"),
                             "Private");
    if (CosObjGetType(info) == CosDict) {
        CosObj align = dictGet(info, "AlignmentType");
        char text[32] = {};
        pdfGetText(align, text, sizeof text);
        markTextFlags_ = std::strcmp(text, "Center") == 0       ? 1
                         : std::strcmp(text, "RightAlign") == 0 ? 2
                                                                 : 0;
        CosObj paper = dictGet(info, "OnPaperOnly");
        if (CosObjGetType(paper) == CosBoolean && CosBooleanValue(paper))
            markTextFlags_ |= 4;
    }
    ++inlineFormCount_;
    bool ok = beginForm(name, form, engineVersion() >= 34 ? FormClip::ToBBox : FormClip::None);
    CosObj resources = dictGet(form, "Resources");
    CosObj ownPatterns = dictGet(resources, "Pattern");
    bool swapped = false;
    // Read after beginForm, so this is the matrix in force inside the form. If it is exactly the
    // identity, form and page space coincide and the patterns can stay.
    const double* m = state().matrix;
    const bool identity = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
    if (ok && CosObjGetType(ownPatterns) == CosDict && !identity) {
        // Patterns are placed in the form's space: copies placed on the page go in their stead.
        CosObj placed = CosNewDict(document(), true, pdfDictSize(ownPatterns));
        for (const PDFEntry& e : pdfEntries(ownPatterns)) {
            // The matrix is applied to a clone, since the form's own pattern may be used again
            // under another matrix.
            CosObj copy = pdfCloneObject(document(), e.value);
            PDFPattern p(CosNameValue(e.key), copy);
            p.concatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
            CosDictPut(placed, CosNameValue(e.key), copy);
        }
        pdfDictPut(resources, "Pattern", placed);
        swapped = true;
    }
    if (ok)
        ok = parseContents(form);
    // The form's own patterns go back even when reading failed. Otherwise a second use of the form
    // would start from patterns already placed and apply a matrix to them twice.
    if (swapped)
        pdfDictPut(resources, "Pattern", ownPatterns);
    const bool closed = endForm();
    markTextFlags_ = savedFlags;
    return ok && closed && PDFParse::XForm(name, form);
}

// Handles an XObject given here as a form layer without reading its content, so the layer has no
// inner group.
bool PageParse::XObject(const char* name, CosObj obj) {
    if (skipContent_ || !page_)
        return PDFParse::XObject(name, obj);
    const char* bare = name[0] == '/' ? name + 1 : name;
    const ObjTrfm t = currentTransform();
    addLayer(new FormLayer(obj, bare, pageResources(), &t, clipState_.current(), state()),
             layerParts(), pageBoxTest());
    return PDFParse::XObject(name, obj);
}

// In as-is reading, reacts to tags beginning with "/KRVS". "_Trap" with properties and "_Clip"
// without them start a stretch whose content makes no layers, except in mode 2; any other such tag
// raises the number that later layers carry.
bool PageParse::beginMarked(bool withProperties) {
    bool trapOrClip = false;
    if (operands().count > 0) {
        const PDFToken& tag = operands().at(0);
        if (asIs_ && tag.kind == PDFToken::kName && tag.text.compare(0, 5, "/KRVS") == 0) {
            // From the first such tag on, paths are no longer cut to the page for the rest of the
            // reading.
            clipToPage_ = false;
            const std::string rest = tag.text.substr(5);
            if ((rest == "_Trap" && withProperties) || (rest == "_Clip" && !withProperties)) {
                // Text shown before the tag has to become layers now, as flushText drops what it
                // holds once skipping is on.
                flushText();
                trapOrClip = mode_ != 2;
            } else {
                ++markCount_;
            }
        }
    }
    skipContent_ = trapOrClip;
    return PDFParse::beginMarked(withProperties);
}

bool PageParse::endMarked() {
    skipContent_ = false;
    return PDFParse::endMarked();
}

// Reads one form apart from the page and returns its layers in a group that the caller owns, or
// null on failure. Root, mode, options and media box are put back afterwards. Graphics state,
// clips and pending text are reset and not restored, so a call in the middle of reading a page
// would lose them.
LayerGroup* PageParse::parseForm(CosObj form, int32_t mode, ObjText::Glyphs glyphs,
                                 Page::Shapes shapes) {
    ObjRect savedBox;
    if (page_->mediaBox())
        savedBox = *page_->mediaBox();
    ObjRef<LayerGroup> group = ObjRef<LayerGroup>::adopt(new LayerGroup());
    // While set, images bypass the page's view cache and the words of unpainted text are not given
    // to the page.
    detached_ = true;
    const int32_t savedMode = mode_;
    const bool savedGlyphs = loadGlyphs_, savedClip = clipToPage_;
    mode_ = mode;
    loadGlyphs_ = glyphs == ObjText::Glyphs::Loaded;
    clipToPage_ = shapes == Page::Shapes::CutToPage;
    ObjRef<LayerGroup> savedRoot = ObjRef<LayerGroup>::retain(page_->root());
    page_->setRoot(group.get());
    state().reset();
    textState_.reset();
    Object::Release(pendingText_);
    pendingText_ = nullptr;
    clipState_.reset();
    errorCode_ = 0;
    errorText_[0] = 0;
    // setPage does not run for a form read this way, so its fonts and shadings are taken from its
    // resources here; show also needs the fonts in the page's font set.
    fonts()->scanResources(dictGet(form, "Resources"));
    shadings()->scanResources(dictGet(form, "Resources"));
    if (page_->fontSet())
        page_->fontSet()->addFonts(*fonts(), nullptr, MissingFonts::Silent, UnusableFonts::Silent);
    // A box reaching 1000000000 microns each way keeps the page's real edges from cutting the
    // form's shapes, since the form's coordinates need not lie on the page.
    page_->setMediaBox(ObjRect(-1000000000, -1000000000, 1000000000, 1000000000));
    bool ok = beginForm("/Form", form, FormClip::None);
    if (ok)
        ok = parseContents(form);
    endForm();
    page_->setRoot(savedRoot.get());
    mode_ = savedMode;
    loadGlyphs_ = savedGlyphs;
    clipToPage_ = savedClip;
    page_->setMediaBox(savedBox);
    detached_ = false;
    if (!ok)
        return nullptr;
    return group.release();
}
