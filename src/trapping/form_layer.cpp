/*
 * Presents a form XObject as a single layer of the page. The constructor wraps the stream and
 * records the colours, line state and text state in force at its Do; setContent may then attach
 * the group of layers parsed from the stream, and many questions are passed on to that group, with
 * a fallback for a form that has none. Shapes are built in steps: formBounds gives a box,
 * formShape makes an outline, and getClipShape cuts it with the clips and keeps the result in the
 * shape cache, which getBBox and hitTest consult first. Writing restores the recorded states and
 * paints the form by name, so its stream is not written out again.
 */
#include "trapping/form_layer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool_util.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_enter.h"
#include "trapping/trap_info.h"

namespace {

// In micrometres: 32760 / 72 is 455 inches, and 455 * 25400 is 11557000.
constexpr double kUnbounded = 11557000; // 32760 points

} // namespace

// The content group stays null until setContent is called, so until then the methods answer as for
// a form whose content is not known. The two colours made here are owned by the layer and released
// in the destructor.
FormLayer::FormLayer(CosObj form, const char* name, CosObj resources, const ObjTrfm* transform,
                     ObjList* clips, const PDFGState& state)
    : Layer(clips, transform) {
    form_ = std::make_unique<PDFXObject>(ASAtomFromString(name ? name : ""), form);
    // The dictionary of the surrounding resources, not the form's own: clone enters new names
    // here. It may turn out not to be a dictionary, which clone tests for.
    xobjects_ = dictGet(resources, "XObject");
    colorSpace_ = std::make_unique<PDFCSpace>(PDFCSpace::kDeviceCMYK);
    PDFGState s(state);
    fillColor_ = new LayerColor(s.color.fillSpace, s.color.fill, s.color.fillPattern,
                                s.color.intent, resources);
    strokeColor_ = new LayerColor(s.color.strokeSpace, s.color.stroke, s.color.strokePattern,
                                  s.color.intent, resources);
    textState_ = s.text;
    lineState_ = s.line;
    // The eight bytes only give getReplacer somewhere to write. What counts here is whether the
    // form has a replacer, not its text.
    char replacer[8];
    if (form_->getReplacer(replacer, sizeof replacer)) {
        PDFCSpaceSet spaces(4);
        spaces.readColorSpaces(dictGet(form, "Resources"));
        // A colour for the whole form exists only when its resources hold exactly one space with
        // exactly one colorant. With two spaces, or one DeviceN of two colorants, formColor_ stays
        // null, getLayerColor returns null and setColor refuses.
        if (spaces.count() == 1) {
            PDFCSpace* one = spaces.space(0);
            if (one->IsSeparationOrDeviceN() && one->components() == 1) {
                // ASFixed has 16 fraction bits, so 0x10000 is 1.0, the full tint.
                const ASFixed full = 0x10000;
                formColor_ = new LayerColor(*one, &full, ASAtomNull, ASAtomNull,
                                            dictGet(form, "Resources"));
            }
        }
    }
}

// The copy gets its own wrappers for the form and the colour space, but the wrapper refers to the
// same stream object, and the colours and the content group are shared by reference count. clone
// replaces the wrapper afterwards when the copy needs a stream of its own.
FormLayer::FormLayer(const FormLayer& other) : Layer(other), xobjects_(other.xobjects_) {
    form_ = std::make_unique<PDFXObject>(other.form_->name(), other.form_->object());
    colorSpace_ = std::make_unique<PDFCSpace>(*other.colorSpace_);
    replaceRef(fillColor_, other.fillColor_);
    replaceRef(strokeColor_, other.strokeColor_);
    replaceRef(formColor_, other.formColor_);
    replaceRef(inner_, other.inner_);
    textState_ = other.textState_;
    lineState_ = other.lineState_;
}

// Gives back one reference for each shared object. Any of these pointers may still be null here,
// formColor_ and inner_ most readily.
FormLayer::~FormLayer() {
    Object::Release(inner_);
    Object::Release(fillColor_);
    Object::Release(strokeColor_);
    Object::Release(formColor_);
}

// The layer takes its own reference, so the caller keeps the one it had. Passing null drops the
// present content and returns the layer to its fallbacks.
void FormLayer::setContent(LayerGroup* group) {
    replaceRef(inner_, group);
    if (inner_)
        inner_->setParent(this);
}

bool FormLayer::hasGroup() const {
    return form_->hasGroup();
}

ASAtom FormLayer::name() const {
    return form_->name();
}

CosObj FormLayer::form() const {
    return form_->object();
}

// From engine version 400 the layers inside the form count as leaves in its place. A form with no
// content, or whose group has no leaf, is its own leaf, so the result is never null; lastLeaf
// follows the same rule.
Layer* FormLayer::firstLeaf() {
    if (engineVersion() >= 400 && inner_)
        if (Layer* l = inner_->firstLeaf())
            return l;
    return this;
}

Layer* FormLayer::lastLeaf() {
    if (engineVersion() >= 400 && inner_)
        if (Layer* l = inner_->lastLeaf())
            return l;
    return this;
}

// Must agree with firstLeaf and lastLeaf: a form with an empty group is still one leaf, hence the
// lower bound of 1.
int32_t FormLayer::leafCount() {
    if (engineVersion() < 400 || !inner_)
        return 1;
    return std::max(1, inner_->leafCount());
}

bool FormLayer::isRasterImageForm() {
    return form_->isRasterImageForm();
}

bool FormLayer::isPostScriptForm() {
    return form_->isPostScript();
}

// The content is not asked: a form is text when at least one of its clips is text. isFill in the
// header is the exact opposite, so a change here changes both.
bool FormLayer::isText() const {
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (c->isText())
            return true;
    return false;
}

// One and the same clip must be both text and of a Type 3 font; a text clip beside another kind of
// clip is not enough.
bool FormLayer::isType3Text() const {
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (c->isText() && c->isType3Font())
            return true;
    return false;
}

// A group of exactly one layer lends its colour space to the form. With two or more layers, even
// of the same space, or with no space to be had, the answer is the DeviceCMYK space made in the
// constructor. The pointer is borrowed and must not be freed.
PDFCSpace* FormLayer::getColorSpace() {
    if (inner_ && inner_->count() == 1)
        if (PDFCSpace* s = inner_->first()->getColorSpace())
            return s;
    return colorSpace_.get();
}

// The new layer gets a copy of the stream under an unused name derived from the present one,
// entered in the XObject dictionary so that a Do with that name finds it. Without such a
// dictionary no name can be entered, and the new layer goes on using the same stream.
Layer* FormLayer::clone() const {
    CosObj copy = pdfCloneStream(CosObjGetDoc(form_->object()), form_->object());
    if (CosObjGetType(xobjects_) != CosDict)
        return new FormLayer(*this);
    int counter = 1;
    const ASAtom key = pdfUniqueKey(xobjects_, ASAtomGetString(form_->name()), counter);
    CosDictPut(xobjects_, key, copy);
    // The copy constructor wraps the old stream, so the wrapper is then replaced by one for the
    // new key and the copied stream.
    auto* l = new FormLayer(*this);
    l->form_ = std::make_unique<PDFXObject>(key, copy);
    return l;
}

// Recolours the form without touching its content stream: the object behind the colour space's
// name in the form's resources is exchanged, and operators that use the name pick up the new
// space. The change lies in the form object, so it also shows in other layers that wrap the same
// object.
bool FormLayer::setColor(LayerColor* color) {
    if (!formColor_ || !color)
        return false;
    CosObj res = dictGet(form_->object(), "Resources");
    CosObj spaces = dictGet(res, "ColorSpace");
    // The tint operands in the stream stay as they are, so the new space must take the same number
    // of components. The space also needs a name, as that is the key it is stored under.
    if (CosObjGetType(spaces) == CosDict && formColor_->count() == color->count() &&
        formColor_->space().name() != ASAtomNull) {
        CosObj copy = pdfCopyObject(CosObjGetDoc(form_->object()), color->space().object());
        CosDictPut(spaces, formColor_->space().name(), copy);
        formColor_->space().setObject(copy);
    }
    return true;
}

bool FormLayer::usesResource(ASAtom name) {
    return name == form_->name();
}

// Needs exactly one layer inside, itself a rectangle, and nothing but rectangles among the clips.
// A form without content is not a rectangle, although formBounds would give it a box.
bool FormLayer::isRectangle() {
    if (!inner_ || inner_->count() != 1 || !inner_->first()->isRectangle())
        return false;
    for (ObjMask* c : itemsOf<ObjMask>(clipList()))
        if (!c->isRectangle())
            return false;
    return true;
}

CosObj FormLayer::getCosObject() {
    return form_->object();
}

ASAtom FormLayer::getResourceName() {
    return form_->name();
}

// With no buffer, or one of size zero, the text goes to a small local array and only the yes or no
// is of use.
bool FormLayer::hasReplacer(char* text, size_t size) {
    char probe[8];
    return text && size > 0 ? form_->getReplacer(text, size)
                            : form_->getReplacer(probe, sizeof probe);
}

bool FormLayer::containsPlaceholder(const char16_t* text, int32_t count) {
    if (!text || count <= 0)
        return false;
    int32_t n = count;
    // For "$[Name]" n goes from 7 to 6 and "$[Name" is looked for. The test n > 3 leaves "$[]"
    // whole, which would otherwise shrink to a bare "$[" and match any field.
    if (n > 3 && text[0] == u'$' && text[n - 1] == u']')
        --n;
    std::vector<char> replacer(4096, '\0');
    if (!form_->getReplacer(replacer.data(), replacer.size()) || !replacer[0])
        return false;
    // Compared as 8-bit text, as the replacer holds it.
    std::string wanted;
    for (int32_t i = 0; i < n; ++i)
        wanted.push_back(char(text[i] & 0xFF));
    return std::strstr(replacer.data(), wanted.c_str()) != nullptr;
}

// The name is read from the old wrapper before the assignment destroys it. The content group and
// the colours are kept, which fits a form that is a copy of the same content.
bool FormLayer::setCosObject(CosObj form) {
    form_ = std::make_unique<PDFXObject>(form_->name(), form);
    return true;
}

bool FormLayer::setResourceName(ASAtom name) {
    form_ = std::make_unique<PDFXObject>(name, form_->object());
    return true;
}

// Transparency in the form's own state settles the matter. With no parsed content nothing is known
// of what is painted, and the cautious answer is yes.
bool FormLayer::makesPartialMask(bool luminosity) {
    if (gstate() && gstate()->extGState.isTransparent(BlendModes::Counted))
        return true;
    return !inner_ || inner_->makesPartialMask(luminosity);
}

// Prefers the bounds of the content; withTransform has no effect on those. Both callers leave the
// layer transform out when there is a group: getBBox passes !inner_, and formShape applies it only
// without one. Keep the two in step.
ObjRect* FormLayer::formBounds(bool withTransform) {
    if (inner_)
        if (ObjRect* b = inner_->getBBox())
            return b;
    double box[4];
    if (form_->isPostScript() || !form_->getBBox(box))
        return new ObjRect(-kUnbounded, -kUnbounded, kUnbounded, kUnbounded);
    // The corners of a BBox may come in any order: [200 100 0 0] must give x from 0 to 200 and y
    // from 0 to 100.
    ObjRect* r = new ObjRect(std::min(box[0], box[2]) * kMicronsPerPointTrap,
                             std::min(box[1], box[3]) * kMicronsPerPointTrap,
                             std::max(box[0], box[2]) * kMicronsPerPointTrap,
                             std::max(box[1], box[3]) * kMicronsPerPointTrap);
    CosObj matrix = dictGet(form_->object(), "Matrix");
    double m[6];
    if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) == 6 &&
        pdfGetNumberArray(matrix, m) == 6) {
        // A PDF matrix is stored by columns and ObjTrfm takes it by rows: [2 0 0 3 10 20] is
        // passed as 2, 0, 10, 0, 3, 20. The box is already in micrometres, so the translation is
        // converted from points before use.
        ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
        t.pointsToMicrons();
        // A matrix that is a mere shift of at most 0.01 micrometre each way is passed over,
        // leaving the box exactly as it was.
        if (!(t._shift && std::fabs(t.tx) <= 0.01 && std::fabs(t.ty) <= 0.01))
            r->transform(t);
    }
    if (withTransform && layerTransform())
        r->transform(*layerTransform());
    return r;
}

ObjMask* FormLayer::formShape() {
    if (inner_ && inner_->count() > 0)
        if (ObjMask* s = inner_->getClipShape(ClipCache::Use))
            return s;
    // The box is fetched without the layer transform, which is applied to the outline instead: a
    // rotated form then gets a rotated quadrilateral, where a transformed ObjRect could only give
    // the larger upright box around it.
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(formBounds(false));
    if (!b)
        return nullptr;
    auto* g = new ObjGraphic(*b);
    if (layerTransform() && !inner_)
        g->transform(*layerTransform(), EmptyItems::Kept);
    g->updateBounds();
    return g;
}

// The cached shape already includes the clips and any soft mask, so its bounds are used as they
// are. Otherwise boxWithinClips takes over the rectangle, hence the release.
ObjRect* FormLayer::getBBox() {
    if (shapeCache())
        return boundsOf(shapeCache());
    ObjRef<ObjRect> f = ObjRef<ObjRect>::adopt(formBounds(!inner_));
    return boxWithinClips(f.release());
}

// The caller receives a reference of its own in each case. Without clips the shape is built anew
// at each call; the intersection with clips is the result that gets cached. Null means that a
// shape was missing or that nothing was left of the intersection, and null is not cached.
ObjMask* FormLayer::getClipShape(ClipCache cache) {
    if (shapeCache()) {
        shapeCache()->Retain();
        return shapeCache();
    }
    if (!clipList())
        return softMaskedShape(formShape());
    ObjRef<ObjMask> clip = ObjRef<ObjMask>::adopt(Layer::getClipShape(cache));
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(formShape());
    if (!clip || !own)
        return nullptr;
    ObjGraphic* out = intersectShapes(*clip, *own);
    if (!out)
        return nullptr;
    ObjMask* result = softMaskedShape(out);
    // Two references are needed, one for the cache and one for the caller.
    result->Retain();
    setShapeCache(result);
    return result;
}

// Takes the light shape of the content and cuts it with the form's clips. The seed rectangle is
// not passed on.
ObjMask* FormLayer::lightShape(bool* light, double threshold, CosObj adjust, const ObjRect*) {
    *light = true;
    if (!inner_)
        return nullptr;
    // The inner call writes its own answer through light, so the flag is set to true again after
    // it.
    ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(inner_->lightShape(light, threshold, adjust, nullptr));
    *light = true;
    if (!s)
        return nullptr;
    if (clipList()) {
        ObjRef<ObjMask> clip = ObjRef<ObjMask>::adopt(Layer::getClipShape(ClipCache::Use));
        if (!clip)
            return nullptr;
        ObjRef<ObjGraphic> a = ObjRef<ObjGraphic>::adopt(clip->toGraphic(OutlineJoin::Unite));
        ObjRef<ObjGraphic> b = ObjRef<ObjGraphic>::adopt(s->toGraphic(OutlineJoin::Unite));
        ObjGraphic* out = nullptr;
        // A result other than 0 from booleanOp means failure. Something may have been put in out
        // by then, so it is released before returning.
        if (!a || !b || a->booleanOp(*b, ObjGraphic::kIntersect, &out) != 0) {
            Object::Release(out);
            return nullptr;
        }
        return out;
    }
    return s.release();
}

// Goes from cheap to costly: the box, the cached shape, the content together with the clips, and
// last the bare outline.
bool FormLayer::hitTest(double x, double y, double tolerance) {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(getBBox());
    if (!b || x < b->x0 - tolerance || x > b->x1 + tolerance || y < b->y0 - tolerance ||
        y > b->y1 + tolerance)
        return false;
    if (shapeCache())
        return shapeCache()->containsPoint(x, y, tolerance);
    if (inner_ && inner_->count() > 0)
        return inner_->hitTest(x, y, tolerance) && Layer::hitTest(x, y, tolerance);
    // With no content to ask, PostScript and streams of at most 10 bytes are taken as painting
    // nothing that can be hit.
    if (form_->isPostScript() || CosStreamLength(form_->object()) <= 10)
        return false;
    if (!Layer::hitTest(x, y, tolerance))
        return false;
    ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(formShape());
    return !s || s->containsPoint(x, y, tolerance);
}

// Both the clips and the form's own outline must hold the rectangle; 0.001 micrometre is allowed
// for rounding.
bool FormLayer::clipContainsRect(const ObjRect& rect) {
    if (!Layer::clipContainsRect(rect))
        return false;
    ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(formShape());
    return !s || s->containsRect(rect, 0.001);
}

bool FormLayer::createTrapInfo(TrapColor& table, TrapParams* params, int32_t level,
                               int32_t& counter, bool& any) {
    if (inner_ && inner_->count() > 0) {
        if (engineVersion() >= 400) {
            // The content is numbered with the page's counter, and one number is then given back
            // before the form's own entry: if the content moves it from 5 to 8,
            // Layer::createTrapInfo starts at 7. Content that takes no number leaves it alone.
            const int32_t before = counter;
            inner_->createTrapInfo(table, params, level, counter, any);
            if (counter > before)
                --counter;
        } else {
            // Before version 400 the content counts from zero on its own, so the page's counter is
            // moved by Layer::createTrapInfo alone.
            int32_t own = 0;
            inner_->createTrapInfo(table, params, level, own, any);
        }
    }
    return Layer::createTrapInfo(table, params, level, counter, any);
}

bool FormLayer::checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) {
    // Nor does a form pass with both of the first two flags: kept as forms have always answered.
    if (formsAndGroups == FormsAndGroups::Refused || (test.excludeMasks && test.testTransparency) ||
        !inner_)
        return false;
    if (!inner_->checkTrapColors(formsAndGroups, test))
        return false;
    for (ObjMask* clip : itemsOf<ObjMask>(clipList()))
        if (!clip->canOutline())
            return false;
    return true;
}

// The order matters: isFormLayer must have answered yes before the cast. The streams must be the
// same object, while the resource names may differ.
bool FormLayer::canMerge(Layer* other) {
    return other && other->isFormLayer() && Layer::canMerge(other) &&
           CosObjEqual(static_cast<FormLayer*>(other)->form_->object(), form_->object());
}

bool FormLayer::hasTraps(TrapsCounted counted) {
    return Layer::hasTraps(counted) || (inner_ && inner_->hasTraps(counted));
}

// A DeviceN space that is not made of process colours is what turns the answer to false; a form
// whose resources hold no spaces answers true.
bool FormLayer::isProcessColor() {
    bool ok = true;
    DURING
    PDFCSpaceSet spaces(20);
    spaces.scanResources(dictGet(form_->object(), "Resources"));
    for (int i = 0; i < spaces.count() && ok; ++i) {
        // Indexed and Pattern spaces are judged by the space beneath them. The exchange is made on
        // a copy, leaving the set as scanned.
        PDFCSpace s(*spaces.space(i));
        if (s.kind() == PDFCSpace::kIndexed || s.kind() == PDFCSpace::kPattern) {
            PDFCSpace base;
            if (s.getAlternate(base))
                s.CopyFrom(base);
        }
        if (s.kind() == PDFCSpace::kDeviceN)
            ok = s.isProcess();
    }
    // An exception raised while the resources are read ends the scan, and ok keeps the value it
    // had reached.
    HANDLER
    END_HANDLER
    return ok;
}

bool FormLayer::isOpaque() {
    return inner_ && inner_->count() > 0 && Layer::isOpaque() && inner_->isOpaque();
}

bool FormLayer::isValid() {
    return inner_ && inner_->count() > 0 && inner_->isValid();
}

// Returns the bytes written, or a negative number on failure. The content goes on where Layer
// stopped: 12 bytes and then 30 give 42.
int32_t FormLayer::writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) {
    int32_t n = Layer::writeGlyphShows(buffer, size, op, font);
    if (n < 0 || !inner_)
        return n;
    const int32_t m = inner_->writeGlyphShows(buffer + n, size - n, op, font);
    return m < 0 ? -1 : n + m;
}

// The form as a whole is painted and not stroked. The test comes by value, so clearing the flag
// does not reach the caller.
bool FormLayer::isTransparent(TransparencyTest test) {
    test.stroke = false;
    return Layer::isTransparent(test);
}

bool FormLayer::hasTransparency() {
    return Layer::hasTransparency();
}

// A form with a replacer and an anchor is centred on that anchor, taken from points to micrometres
// and then through the layer transform. If either is missing, Layer decides.
bool FormLayer::centre(double* x, double* y) {
    double ax, ay;
    char replacer[8];
    if (form_->getReplacer(replacer, sizeof replacer) && form_->getBarcodeAnchor(&ax, &ay)) {
        double px = ax * kMicronsPerPointTrap, py = ay * kMicronsPerPointTrap;
        if (layerTransform())
            layerTransform()->apply(px, py, px, py);
        *x = px;
        *y = py;
        return true;
    }
    return Layer::centre(x, y);
}

// A form without layers has nothing to compute tints from, so the values from fill stand and kind
// 3 marks the case.
bool FormLayer::setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) {
    tints.fill(table.count(), inner_ ? -1 : 10001, 0);
    if (!inner_ || inner_->count() == 0) {
        tints.kind = 3;
        if (form_->isPostScript())
            tints.inkClass = 1;
        return true;
    }
    return inner_->setTrapColors(table, params, tints);
}

bool FormLayer::tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                            WindowPixels pixels, Layer* other) {
    // An isolated group does not see what lies beneath it, so the tints gathered so far are
    // discarded. For other forms the content goes on from them.
    if (form_->isIsolated())
        tints.fill(table.count(), inner_ ? -1 : 10001, 0);
    if (!inner_ || inner_->count() == 0) {
        tints.kind = 3;
    } else if (!inner_->tintsInRect(table, tints, rect, pixels, other)) {
        return false;
    }
    // False tells the caller that other has been reached, whether it is this form or a layer
    // within it, and the walk up the layers can stop.
    return other != this;
}

bool FormLayer::canTrapWith(Layer* other) {
    return other && other->root() == root();
}

// Content that sets no colour or state of its own inherits what is in force at the Do, so the
// recorded values are written first.
bool FormLayer::writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions) {
    if (!buffer.ensureRoom(2048))
        return false;
    const bool op = gstate() && gstate()->overprint(PaintSide::Fill);
    const bool OP = gstate() && gstate()->overprint(PaintSide::Stroke);
    const bool opm = gstate() && gstate()->overprintModeOne();
    if (fillColor_ && fillColor_->space().kind() != PDFCSpace::kUnset &&
        !fillColor_->writeColor(buffer, context, PaintSide::Fill, op, opm))
        return false;
    if (strokeColor_ && strokeColor_->space().kind() != PDFCSpace::kUnset &&
        !strokeColor_->writeColor(buffer, context, PaintSide::Stroke, OP, opm))
        return false;
    if (!context.lineState().write(buffer, &lineState_))
        return false;
    PDFTextState& current = context.textState();
    if (!current.hasSameParams(textState_, PDFTextState::RenderModeCheck::Compared)) {
        // BT resets the text matrices, so they are cleared on both sides and only real text
        // parameters are written. The whole step is skipped when the parameters already agree.
        current.resetMatrices();
        PDFTextState target = textState_;
        target.resetMatrices();
        if (!buffer.Write("BT ") || !current.write(buffer, target, {.renderMode = true}) ||
            !buffer.Write("ET\n"))
            return false;
    }
    const char* n = pdfNameString(form_->name());
    char line[300];
    std::snprintf(line, sizeof line, "/%s Do\n", n ? n : "");
    return buffer.Write(line);
}

// The form's own traps come first. The layers inside follow only for the upper side and from
// version 400, which matches the versions in which firstLeaf reaches into the content.
bool FormLayer::writeTraps(PDFContentBuf& buffer, TrapEnter& context, TrapSide side) {
    if (!Layer::writeTraps(buffer, context, side))
        return false;
    if (side.lowerSide || engineVersion() < 400 || !inner_)
        return true;
    for (Layer* l = inner_->first(); l; l = l->next())
        if (!l->writeTraps(buffer, context, {.all = true}))
            return false;
    return true;
}

bool FormLayer::paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) {
    ObjRef<ObjMask> shape = ObjRef<ObjMask>::adopt(getClipShape(ClipCache::Use));
    return paintMaskInColour(shape.get(), buffer, context, colour);
}
