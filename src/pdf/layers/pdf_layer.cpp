/*
 * Finds, sets, shares and hands over the graphics-state parts of layers, and answers questions
 * about boxes, overprint and resource use from them. A lookup walks back along previous, so a part
 * set on one layer also governs the later layers that have none; changing, moving or removing a
 * layer must take those into account. Reads go through parts(), changes through editParts() and a
 * handle's edit() or assign(), so that a value shared with other layers is not altered for them.
 * takeState fills the parts from two successive states while a list is built; the take, adopt,
 * materialize and keep methods preserve a layer's look when its neighbours change.
 */
#include "pdf/layers/pdf_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fixed_point.h"
#include "base/obj_trfm.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_text_layer.h"

namespace {} // namespace

// A null clipBox leaves clip_ empty, which the box methods treat as no clipping and not as an
// empty area.
PDFLayer::PDFLayer(const ASFixed* clipBox, ClipFit clipFit)
    : clipExact_(clipFit == ClipFit::Exact) {
    if (clipBox)
        clip_.assign({clipBox[0], clipBox[1], clipBox[2], clipBox[3]});
}

// parts() answers this empty set for a layer without parts_, so reading a part needs no null check
// on parts_ itself.
const PDFLayer::OwnParts PDFLayer::kNoParts;

// The destructor does not touch previous and next, so a layer has to be unlinked from its
// neighbours before it is deleted.
PDFLayer::~PDFLayer() = default;

// The links are not copied. Until the clone stands in a list it finds its own parts alone, and
// what the original inherited is missing from it.
void PDFLayer::copyBaseInto(PDFLayer* copy) const {
    // The clone shares the parts; an edit of either copies them first.
    if (parts_)
        copy->parts_ = std::make_unique<OwnParts>(*parts_);
    copy->clip_.share(clip_);
    copy->clipExact_ = clipExact_;
    copy->selected = selected;
}

// ---- Effective parts ----

const double* PDFLayer::findMatrix() const {
    // The pointer leads into the part of whichever layer owns it, so it must not be kept across
    // edits or removal of that layer. Null means that no layer back to the start of the list sets
    // a matrix.
    for (const PDFLayer* l = this; l; l = l->previous)
        if (l->parts().matrix)
            return l->parts().matrix->data();
    return nullptr;
}

const PDFLineState* PDFLayer::findLineState() const {
    for (const PDFLayer* l = this; l; l = l->previous)
        if (l->parts().line)
            return l->parts().line.get();
    return nullptr;
}

const PDFColorState* PDFLayer::findColorState() const {
    for (const PDFLayer* l = this; l; l = l->previous)
        if (l->parts().color)
            return l->parts().color.get();
    return nullptr;
}

const PDFTextState* PDFLayer::findTextState() const {
    for (const PDFLayer* l = this; l; l = l->previous)
        if (l->parts().text)
            return l->parts().text.get();
    return nullptr;
}

const PDFGSExtParams* PDFLayer::findGSExtParams() const {
    for (const PDFLayer* l = this; l; l = l->previous)
        if (l->parts().ext)
            return l->parts().ext.get();
    return nullptr;
}

// A part that no layer carries leaves its field in out as the caller set it. The text state is the
// owner's starting one, not advanced over shown strings; textPosition gives the position at this
// layer.
void PDFLayer::getGraphicsState(PDFGState& out) const {
    if (const double* m = findMatrix())
        std::memcpy(out.matrix, m, sizeof out.matrix);
    if (const PDFLineState* l = findLineState())
        out.line = *l;
    if (const PDFColorState* c = findColorState())
        out.color.copy(*c);
    if (const PDFTextState* t = findTextState())
        out.text = *t;
    if (const PDFGSExtParams* e = findGSExtParams())
        out.ext = *e;
}

void PDFLayer::textPosition(PDFTextState& out) const {
    const PDFLayer* owner = this;
    // The nearest text part may lie several layers back. When there is none, out stays untouched.
    while (owner && !owner->parts().text)
        owner = owner->previous;
    if (!owner)
        return;
    out = *owner->parts().text;
    // The walk starts at the owner, whose own string comes after its state, and stops before this
    // layer. If the owner shows "ab" and the next layer "c", the state is advanced over "ab" and
    // then "c". A layer that owns its part gets it unadvanced.
    for (const PDFLayer* l = owner; l && l != this; l = l->next) {
        // getKind is not const, hence the cast; nothing is changed here.
        if (const_cast<PDFLayer*>(l)->getKind() == kText) {
            const auto* t = static_cast<const PDFTextLayer*>(l);
            out.showText(t->bytes(), t->length());
        }
    }
}

// ---- Own parts ----

void PDFLayer::setMatrix(const double* m, OwnPart own) {
    // Returning before editParts() also avoids allocating a part set for a layer that stays
    // without parts.
    if (!m && own == OwnPart::IfGiven)
        return;
    // Later layers without a matrix of their own see the new one as well. A null source gets here
    // with Forced alone and gives the identity.
    std::memcpy(editParts().matrix.edit()->data(), m ? m : kIdentityMatrix, 6 * sizeof(double));
}

void PDFLayer::setLineState(const PDFLineState* l, OwnPart own) {
    if (!l && own == OwnPart::IfGiven)
        return;
    if (l)
        editParts().line.assign(*l);
    else
        editParts().line.edit()->reset();
}

void PDFLayer::setColorState(const PDFColorState* colors, OwnPart own) {
    if (!colors && own == OwnPart::IfGiven)
        return;
    if (colors)
        editParts().color.assign(*colors);
    else
        editParts().color.edit()->reset();
}

void PDFLayer::setTextState(const PDFTextState* t, OwnPart own) {
    if (!t && own == OwnPart::IfGiven)
        return;
    if (t)
        editParts().text.assign(*t);
    else
        editParts().text.edit()->reset();
}

void PDFLayer::setGSExtParams(const PDFGSExtParams* e, OwnPart own) {
    if (!e && own == OwnPart::IfGiven)
        return;
    if (e)
        editParts().ext.assign(*e);
    else
        editParts().ext.edit()->reset();
}

namespace {

// The comparison is of bits, not of numbers: 0.0 and -0.0 count as different, so sharing a matrix
// does not change even the sign of a zero.
bool sameBits(const std::array<double, 6>& a, const double* b) {
    return std::memcmp(a.data(), b, sizeof(double) * 6) == 0;
}
bool sameBits(const PDFLineState& a, const PDFLineState& b) {
    return a.isIdentical(b);
}
bool sameBits(const PDFColorState& a, const PDFColorState& b) {
    return a.isIdentical(b);
}
bool sameBits(const PDFTextState& a, const PDFTextState& b) {
    return a.isIdentical(b);
}
bool sameBits(const PDFGSExtParams& a, const PDFGSExtParams& b) {
    return a.isIdentical(b);
}

// The layer's part becomes v: a recent copy holding the same bits, else an own copy that is
// the most recent from now on.
template <typename T, typename V>
void takePart(StatePart<T>& own, const V& v, PDFLayer::RecentParts<T>* recent) {
    if (recent) {
        for (size_t i = 0; i < recent->size(); ++i) {
            StatePart<T>& r = (*recent)[i];
            if (r && sameBits(*r, v)) {
                // The handle is shared before the rotation, because r refers to a slot whose
                // content the rotation changes. A hit on C in A B C D leaves C A B D.
                own.share(r);
                std::rotate(recent->begin(), recent->begin() + i, recent->begin() + i + 1);
                return;
            }
        }
    }
    if constexpr (std::is_same_v<T, std::array<double, 6>>)
        std::memcpy(own.edit()->data(), v, sizeof(double) * 6);
    else
        own.assign(v);
    if (recent) {
        // On a miss the oldest slot moves to the front and is overwritten: A B C D becomes N A B
        // C. Layers that share D keep it; it just stops being offered.
        std::rotate(recent->begin(), recent->end() - 1, recent->end());
        recent->front().share(own);
    }
}

} // namespace

// c is the state to establish at this layer and p the one last handed out. With force, or for the
// first layer, which has nothing to inherit from, every part is taken.
void PDFLayer::takeState(const PDFGState& c, const PDFGState& p, bool force, bool textStart,
                         SharedParts* shared) {
    const bool full = force || !previous;
    double s = 0;
    // s is the largest of the four scale and skew entries of the previous matrix; it turns a
    // page-space tolerance into a text-space one below.
    for (int i = 0; i < 4; ++i)
        s = std::max(s, std::fabs(p.matrix[i]));
    if (full || !isMatrixNear(c.matrix, p.matrix, 1e-4, 1e-4)) {
        // No matrix change falls inside a text object: it goes on the BT layer.
        if (!full && previous && previous->getKind() == kBeginText)
            previous->setMatrix(c.matrix, PDFLayer::OwnPart::IfGiven);
        else
            takePart(editParts().matrix, c.matrix, shared ? &shared->matrix : nullptr);
    }
    if (full || !c.line.isEqual(p.line))
        takePart(editParts().line, c.line, shared ? &shared->line : nullptr);
    // Intent and unsetMask are compared separately, so a change in either gives the layer a colour
    // part even when both paints are equal.
    if (full || !c.color.isEqualFill(p.color) || !c.color.isEqualStroke(p.color) ||
        c.color.intent != p.color.intent || c.color.unsetMask != p.color.unsetMask)
        takePart(editParts().color, c.color, shared ? &shared->color : nullptr);
    // At a scale of 10, 1e-4 on the page is 1e-5 in text space. The lower bound on s prevents a
    // division by zero and limits the tolerance to 1.
    const double tol = 1e-4 / std::max(s, 1e-4);
    if (!full && !textStart &&
        c.text.isEqual(p.text, {.samePosition = true,
                                .compareRenderMode = true,
                                .offsetTolerance = tol,
                                .linearTolerance = tol})) {
        if (!c.ext.isEqual(p.ext, {}))
            takePart(editParts().ext, c.ext, shared ? &shared->ext : nullptr);
    } else {
        // The start of a text object takes the text part even when it equals the previous one.
        takePart(editParts().text, c.text, shared ? &shared->text : nullptr);
        if (full || !c.ext.isEqual(p.ext, {}))
            takePart(editParts().ext, c.ext, shared ? &shared->ext : nullptr);
    }
}

// Parts this layer already has win. What is moved is gone from o, so layers between o and this one
// that inherited it now find an earlier part or none.
void PDFLayer::takeStateParts(PDFLayer* o, TextPart textPart) {
    const bool withText = textPart == TextPart::Moved;
    if (!parts().matrix && o->parts().matrix)
        editParts().matrix = std::move(o->editParts().matrix);
    if (!parts().line && o->parts().line)
        editParts().line = std::move(o->editParts().line);
    if (!parts().color && o->parts().color)
        editParts().color = std::move(o->editParts().color);
    if (!parts().ext && o->parts().ext)
        editParts().ext = std::move(o->editParts().ext);
    // A text layer without a text part still matters, since its string moved the position. In that
    // case the part is sought further back.
    if (!withText || parts().text || (!o->parts().text && o->getKind() != kText))
        return;
    PDFLayer* owner = o;
    while (owner && !owner->parts().text)
        owner = owner->previous;
    if (!owner)
        return;
    // An earlier owner keeps its part and it is merely shared, as layers between it and o still
    // depend on it.
    if (owner == o)
        editParts().text = std::move(o->editParts().text);
    else
        editParts().text.share(owner->parts().text);
    // Advance over the text shown from the owner up to this layer.
    for (PDFLayer* l = owner; l && l != this; l = l->next) {
        if (l->getKind() == kText) {
            const auto* t = static_cast<const PDFTextLayer*>(l);
            // edit() separates the text state from a shared one first, so advancing it here leaves
            // the owner's start position alone.
            editParts().text.edit()->showText(t->bytes(), t->length());
        }
    }
}

// Covers the parts o carries itself, not those it inherits. Unlike takeStateParts, o keeps them,
// and the text part is not advanced over strings in between.
void PDFLayer::adoptMissingParts(const PDFLayer* o) {
    if (!o->parts_)
        return;
    if (!parts().matrix)
        editParts().matrix.share(o->parts().matrix);
    if (!parts().line)
        editParts().line.share(o->parts().line);
    if (!parts().color)
        editParts().color.share(o->parts().color);
    if (!parts().text)
        editParts().text.share(o->parts().text);
    if (!parts().ext)
        editParts().ext.share(o->parts().ext);
}

// Afterwards the layer no longer depends on earlier layers for any part that was in effect. A part
// that nobody set stays absent.
void PDFLayer::materializeState() {
    if (!parts().matrix)
        setMatrix(findMatrix(), PDFLayer::OwnPart::IfGiven);
    if (!parts().line)
        setLineState(findLineState(), PDFLayer::OwnPart::IfGiven);
    if (!parts().color)
        setColorState(findColorState(), PDFLayer::OwnPart::IfGiven);
    if (!parts().ext)
        setGSExtParams(findGSExtParams(), PDFLayer::OwnPart::IfGiven);
    keepTextPosition();
}

void PDFLayer::keepTextPosition() {
    if (parts().text || !findTextState())
        return;
    // Where the text shown since the owner's part has moved the text matrix, not the owner's
    // start: a later string keeps its place wherever it goes.
    PDFTextState at;
    // The position must be computed before the part is set: once this layer owns a text part,
    // textPosition stops at the layer itself.
    textPosition(at);
    setTextState(&at, PDFLayer::OwnPart::IfGiven);
}

// The layer then inherits again from earlier layers, and so do the later ones that relied on it.
// Without withText the text part stays, and the position with it.
void PDFLayer::dropStateParts(bool withText) {
    resetPart(&OwnParts::matrix);
    resetPart(&OwnParts::line);
    resetPart(&OwnParts::color);
    resetPart(&OwnParts::ext);
    if (withText)
        resetPart(&OwnParts::text);
}

// ---- Boxes ----

bool PDFLayer::getBBox(double out[4], BBoxOptions which) {
    ASFixed box[4];
    // Without a usable box the result is 0, 0, -1, -1, whose right edge lies left of its left
    // edge, so it also reads as empty to a caller that ignores the return value.
    if (!getFixedBBox(box, which.withLineWidth ? LineWidth::Included : LineWidth::Ignored)) {
        out[0] = out[1] = 0;
        out[2] = out[3] = -1;
        return false;
    }
    if (which.clipped && clip_)
        intersectFixedRect(box, clip_->data());
    if (isEmptyFixedRect(box)) {
        out[0] = out[1] = 0;
        out[2] = out[3] = -1;
        return false;
    }
    // Top and bottom change places on the way to points: left 1, top 10, right 3, bottom 2 becomes
    // 1, 2, 3, 10.
    out[0] = box[0] / 65536.0;
    out[1] = box[3] / 65536.0;
    out[2] = box[2] / 65536.0;
    out[3] = box[1] / 65536.0;
    return true;
}

// The first box is taken as it is; later ones can just narrow it. The exactness flag does not
// change here, and layers sharing the old box keep theirs.
void PDFLayer::setClipBox(const ASFixed box[4]) {
    if (!clip_) {
        clip_.assign({box[0], box[1], box[2], box[3]});
        return;
    }
    intersectFixedRect(clip_.edit()->data(), box);
}

void PDFLayer::shareClipBox(const PDFLayer& other) {
    // The pointer test skips a box that is already shared; otherwise equal values are required, so
    // the clipping stays the same.
    if (clip_ && other.clip_ && clip_.get() != other.clip_.get() && *clip_ == *other.clip_)
        clip_.share(other.clip_);
}

bool PDFLayer::intersectsBox(const ASFixed box[4], BoxTest) {
    // Operators and clips affect other layers, so they count as meeting any box. The base ignores
    // the kind of test.
    if (isOperatorLayer() || isClip())
        return true;
    ASFixed b[4];
    if (!getFixedBBox(b, LineWidth::Included))
        return true; // no box known: keep it
    if (clip_)
        intersectFixedRect(b, clip_->data());
    intersectFixedRect(b, box);
    return !isEmptyFixedRect(b);
}

bool PDFLayer::isTransparent(BlendModes blendModes) {
    const PDFGSExtParams* e = findGSExtParams();
    return e && e->isTransparent(blendModes);
}

// Each side that paints has to pass: an opaque fill with an overprinting stroke still gives false,
// and so does a pattern on either side. A painted layer that reports neither fill nor stroke
// passes unless it is transparent.
bool PDFLayer::knocksOut() {
    if (!isPainted())
        return false;
    const PDFGSExtParams* e = findGSExtParams();
    if (e && e->isTransparent(BlendModes::Counted))
        return false;
    const PDFColorState* c = findColorState();
    if (isFilled() && ((e && e->getOverprint(PaintSide::Fill)) ||
                       (c && c->fillSpace.kind() == PDFCSpace::kPattern)))
        return false;
    if (isStroked() && ((e && e->getOverprint(PaintSide::Stroke)) ||
                        (c && c->strokeSpace.kind() == PDFCSpace::kPattern)))
        return false;
    return true;
}

// Looks at the ExtGState part alone, not at colour or at whether the layer paints. Without such a
// part the answer is true.
bool PDFLayer::knocksOutWithoutOverprint() {
    const PDFGSExtParams* e = findGSExtParams();
    return !(e && (e->isTransparent(BlendModes::Counted) || e->getOverprint(PaintSide::Fill)));
}

// A name counts when it can be taken out of its set, so a fill and a stroke both using "CS0" add
// 1, not 2. Parts that are inherited count at their owner, and a null set leaves its category out.
int PDFLayer::countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                                PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) {
    int count = 0;
    auto use = [&count](PDFObjSet* set, ASAtom name) {
        if (set && name != ASAtomNull && set->removeByName(name))
            ++count;
    };
    if (parts().color) {
        use(colorSpaces, parts().color->fillSpace.name());
        use(colorSpaces, parts().color->strokeSpace.name());
        use(patterns, parts().color->fillPattern);
        use(patterns, parts().color->strokePattern);
    }
    // One ExtGState part can stem from several applied resources, and each of them is in use.
    if (parts().ext)
        for (int i = 0; i < parts().ext->appliedCount(); ++i)
            use(extGStates, parts().ext->appliedName(i));
    if (parts().text && parts().text->font)
        use(fonts, parts().text->font->name());
    return count;
}

int PDFLayer::countUsesWithOwn(PDFObjSet* own, ASAtom name, PDFObjSet* colorSpaces,
                               PDFObjSet* xobjects, PDFObjSet* shadings, PDFObjSet* fonts,
                               PDFObjSet* patterns, PDFObjSet* extGStates) {
    // The qualified call reaches the base count; a virtual call from an override of
    // countResourceUses that uses this helper would recurse.
    int n =
        PDFLayer::countResourceUses(colorSpaces, xobjects, shadings, fonts, patterns, extGStates);
    if (own && own->removeByName(name))
        ++n;
    return n;
}

// The text state is not attempted when writing the other state failed. Its matrices are left out,
// as this may stand outside a text object.
bool PDFLayer::write(WriteContext& ctx) {
    return writeState(ctx) && writeTextState(ctx, TextMatrix::Left);
}

// The base handles one layer at a time. nextLayer is set before writing, so it is valid even when
// write fails.
bool PDFLayer::writeAndAdvance(WriteContext& ctx, PDFLayer** nextLayer) {
    *nextLayer = next;
    return write(ctx);
}

bool PDFLayer::writeWireframeAndAdvance(WriteContext& ctx, PDFLayer** nextLayer) {
    *nextLayer = next;
    return writeWireframe(ctx);
}

bool PDFLayer::writeShapeAndAdvance(WriteContext& ctx, PDFLayer** nextLayer) {
    *nextLayer = next;
    return writeShape(ctx);
}

// Unlike materializeState, this replaces parts the layer already has. Where other has nothing in
// effect, the layer's matrix, line, colour or ExtGState part stays.
void PDFLayer::materializeFrom(const PDFLayer* other) {
    setMatrix(other->findMatrix(), PDFLayer::OwnPart::IfGiven);
    setLineState(other->findLineState(), PDFLayer::OwnPart::IfGiven);
    setColorState(other->findColorState(), PDFLayer::OwnPart::IfGiven);
    setGSExtParams(other->findGSExtParams(), PDFLayer::OwnPart::IfGiven);
    PDFTextState text;
    other->textPosition(text);
    // The text part is set in every case: if no text state is in effect at other, the layer gets
    // the initial one.
    setTextState(&text, PDFLayer::OwnPart::Forced);
}
