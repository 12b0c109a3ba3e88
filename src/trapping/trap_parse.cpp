/*
 * Walks the content stream of a trapped page and puts overprint settings and traps back on the
 * page's leaf layers. A layer marker arms layerIndex_ and layerRun_ in beginMarked, and the next
 * painting that reaches applyOverprint with a valid range spends them. A trap mark makes current_,
 * by which the path, text and image operators tell a trap's outline from layer content. Text
 * gathers in text_ over several show calls until finishText turns it into an outline. endMarked
 * computes an outline still missing and clears both states. The operator overrides finish in their
 * PDFParse counterparts, so ordinary parsing goes on.
 */
#include "trapping/trap_parse.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/object.h"
#include "base/obj_trfm.h"
#include "graphics/obj_bitmap.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_token_list.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"
#include "trapping/trap_params.h"

namespace {

// PDF order (a b c d e f) is regrouped by rows, a c e then b d f, before the change of unit, so
// outlines built with the result are in micrometres.
ObjTrfm micronsMatrix(const double* m) {
    ObjTrfm t(m[0], m[2], m[4], m[1], m[3], m[5]);
    t.pointsToMicrons();
    return t;
}

// The tolerance is absolute and per entry: 1e-4 applies to the scale terms and to the offsets in
// points alike.
bool sameMatrix(const double* a, const double* b) {
    for (int i = 0; i < 6; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-4)
            return false;
    return true;
}

} // namespace

TrapParse::TrapParse(Page* page, TrapColor& table, TrapParams& params, int32_t engineVersion,
                     bool applyOverprint, const std::vector<int32_t>* layerTable)
    : page_(page), table_(table), params_(params), engineVersion_(engineVersion),
      layerTable_(layerTable), applyOverprint_(applyOverprint) {
    // The leaves are kept as plain pointers in nextLeaf order, and the page's numbers index this
    // list. Without a page or root it stays empty and every marker or trap number falls out of
    // range.
    if (page_ && page_->root())
        for (Layer* l = page_->root()->firstLeaf(); l; l = l->nextLeaf())
            leaves_.push_back(l);
}

TrapParse::~TrapParse() {
    Object::Release(current_);
    Object::Release(text_);
}

// With 5 leaves, index 3 and run 2 reach leaves 3 and 4, while run 3 would pass the end and
// changes nothing. Index 0 means that no marker is armed, so the first leaf is never touched here.
void TrapParse::applyOverprint(bool isFill) {
    // Numbers from the page: their sum is taken in 64 bits.
    if (!applyOverprint_ || layerIndex_ < 1 || layerRun_ < 1 ||
        int64_t(layerIndex_) + layerRun_ > int64_t(leafCount()))
        return;
    PDFGState& s = state();
    const bool fill = s.ext.fillOverprint != 0, stroke = s.ext.strokeOverprint != 0;
    Layer* first = leaves_[size_t(layerIndex_)];
    // Decided once from the first layer of the run and then used for all of it. Above engine
    // version 37 a flat colour also needs overprint mode 1.
    const Layer::ModeRule modeRule =
        first->isFlatColor() && (engineVersion_ <= 37 || s.ext.overprintMode == 1)
            ? Layer::ModeRule::Applied
            : Layer::ModeRule::Off;
    const PDFCSpace& space = isFill ? s.color.fillSpace : s.color.strokeSpace;
    const Layer::GrayColour gray = space.kind() != PDFCSpace::kDeviceGray
                                       ? Layer::GrayColour::ToCMYK
                                       : Layer::GrayColour::Kept;
    // The flag of the side being painted is passed for both overprint arguments; the other side's
    // own flag is reached only through the state.
    const Overprint overprint = (isFill ? fill : stroke) ? Overprint::On : Overprint::Off;
    for (int32_t i = layerIndex_; i < layerIndex_ + layerRun_; ++i)
        leaves_[size_t(i)]->setOverprint(table_, overprint, overprint, modeRule, gray, &s);
    // The marker is spent: later painting in the same section leaves the layers as the first one
    // set them. The early return above does not clear it.
    layerIndex_ = 0;
}

bool TrapParse::inBitmapTrap() const {
    return current_ && (current_->flags & ContMod::kBitmap);
}

void TrapParse::releaseTrap() {
    Object::Release(current_);
    current_ = nullptr;
}

// Needs current_ set. A clip-first trap that has only its clipShape stays open, so that the next
// path or text can still give its shape.
void TrapParse::releaseTrapUnlessOutlineFollows() {
    if (!((current_->flags & ContMod::kClipFirst) && !current_->shape))
        releaseTrap();
}

void TrapParse::takeStrokeShape(ObjStroke& line, const double* matrix) {
    // The square root of the determinant is the mean scale: a matrix scaling by 2 and 8 has
    // determinant 16, so a line of width 1 becomes 4 wide. A degenerate matrix gives 0 and leaves
    // the width alone.
    const double s = std::sqrt(std::fabs(matrix[0] * matrix[3] - matrix[1] * matrix[2]));
    if (s > 0 && std::fabs(s - 1) > 1e-6)
        line.scaleStroke(s);
    line.updateBounds();
    current_->setShape(&line);
}

// Only the first clip of a clip-first trap goes to clipShape; a second clip, like any fill,
// becomes the shape.
void TrapParse::takeOutline(ObjMask* outline, bool clip) {
    outline->updateBounds();
    if ((current_->flags & ContMod::kClipFirst) && clip && !current_->clipShape)
        current_->setClipShape(outline);
    else
        current_->setShape(outline);
}

bool TrapParse::endPath(ASInt32 flags) {
    const bool filled = flags & (kFillNonZero | kFillEvenOdd);
    const bool clip = flags & (kClipNonZero | kClipEvenOdd);
    // Without a trap, or in a bitmap trap whose outline comes from an image, the path counts as
    // layer content. A path that also sets a nonzero clip does not spend the marker, and one both
    // filled and stroked counts as a fill.
    if (!current_ || inBitmapTrap()) {
        if (!(flags & kClipNonZero) && (filled || (flags & kStroke)))
            applyOverprint(filled);
        return PDFParse::endPath(flags);
    }
    const ObjTrfm t = micronsMatrix(state().matrix);
    if (filled || clip) {
        // What a trap fills, or clips its painting to, is its outline.
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(
            new ObjGraphic(*this, PaintSide::Fill, nullptr, &t, nullptr, {.clamp = true}));
        if (g->itemCount() > 0)
            takeOutline(g.get(), clip);
    } else if (flags & kStroke) {
        // A stroke trap paints its band as the stroke of a path under the line state.
        bool closed = false;
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
            *this, PaintSide::Stroke, &closed, &t, nullptr, {.keepPaths = true, .clamp = true}));
        if (g->itemCount() > 0) {
            g->updateBounds();
            ObjRef<ObjStroke> line = ObjRef<ObjStroke>::adopt(new ObjStroke(
                *g, state().line,
                closed ? ObjStroke::PathClosure::Closed : ObjStroke::PathClosure::Open,
                int32_t(params_.Reso), ObjStroke::Subpaths::ClosedRings));
            takeStrokeShape(*line, state().matrix);
        }
    }
    releaseTrapUnlessOutlineFollows();
    return PDFParse::endPath(flags);
}

bool TrapParse::shading(PDFResObj* shade) {
    applyOverprint(true);
    return PDFParse::shading(shade);
}

bool TrapParse::show(const unsigned char* bytes, int length) {
    PDFGState& s = state();
    if (!current_ || inBitmapTrap()) {
        // Mode 0 uses the fill overprint and modes 1 to 3 the stroke's; modes from 4 up, which add
        // to the clip, leave the marker armed.
        if (s.text.renderMode < 4)
            applyOverprint(s.text.renderMode == 0);
        return PDFParse::show(bytes, length);
    }
    // One text object holds one state only. When the text state, matrix, colour or line differs
    // from that at its start, the text so far is finished first. That may release the trap, hence
    // the second test of current_ below.
    if (text_ && (!s.text.isEqual(textState_.text, {.compareRenderMode = true,
                                                    .offsetTolerance = 1e-4,
                                                    .linearTolerance = 1e-4}) ||
                  !sameMatrix(s.matrix, textState_.matrix) || !s.color.isEqual(textState_.color) ||
                  !s.line.isEqual(textState_.line)))
        finishText();
    ObjFontSet* fonts = page_ ? page_->fontSet() : nullptr;
    if (fonts && current_) {
        if (text_) {
            text_->appendText(*fonts, bytes, length, s.text, ObjText::Append::ToLastObject,
                              ObjText::Glyphs::Loaded);
        } else {
            text_ = new ObjText(*fonts, bytes, length, s.text, ObjText::Glyphs::Loaded);
            text_->transform(micronsMatrix(s.matrix), EmptyItems::Kept);
            // Kept because finishText may run after the graphics state has moved on; it takes
            // render mode, line and matrix from this copy.
            textState_ = s;
        }
    }
    return PDFParse::show(bytes, length);
}

void TrapParse::finishText() {
    if (!text_)
        return;
    // The reference moves to a local owner and the member is cleared first, so each return below
    // releases the text and a second call finds nothing to do.
    ObjRef<ObjText> text = ObjRef<ObjText>::adopt(text_);
    text_ = nullptr;
    if (!current_ || inBitmapTrap())
        return;
    // PDF render modes: 0 fills, 1 strokes, 2 does both, 3 paints nothing, and 4 to 7 repeat these
    // with clipping. Mode 1 in a trap without the stroke flag is dropped below and current_ stays
    // open, so later painting or endMarked can still supply the outline.
    const int16_t r = textState_.text.renderMode;
    const bool fill = r == 0 || r == 2 || r == 4 || r == 6;
    const bool stroke = r == 1 || r == 2 || r == 5 || r == 6;
    const bool clip = r >= 4 && r <= 7;
    // Text of the other kind (filled text in a stroke trap) is no outline of this trap.
    if (((current_->flags & ContMod::kStroke) != 0) != stroke)
        return;
    text->updateBounds();
    if (fill || clip) {
        text->prepareOutline();
        takeOutline(text.get(), clip);
    } else {
        ObjRef<ObjStroke> line = ObjRef<ObjStroke>::adopt(
            new ObjStroke(*text, textState_.line, ObjStroke::PathClosure::Open,
                          int32_t(params_.Reso), ObjStroke::Subpaths::ClosedRings));
        // The glyphs are on the page already.
        takeStrokeShape(*line, textState_.matrix);
    }
    releaseTrapUnlessOutlineFollows();
}

bool TrapParse::endText() {
    // Must come before the section's end is handled: endMarked computes an outline only when the
    // text gave none.
    finishText();
    return PDFParse::endText();
}

bool TrapParse::inlineImage() {
    applyOverprint(true);
    return PDFParse::inlineImage();
}

bool TrapParse::XImage(const char* name, CosObj image) {
    // An image inside a trap that is not a bitmap trap also takes this branch and never becomes
    // that trap's outline.
    if (!inBitmapTrap()) {
        applyOverprint(true);
    } else if (!current_->shape) {
        // The spread (or choked) mask a bitmap trap paints is its outline, known by the trap
        // record the spreading left in its dictionary.
        CosObj tools = CosObjGetType(image) == CosStream
                           ? CosDictGet(CosStreamDict(image), ASAtomFromString("KRVS_Tools"))
                           : CosNewNull();
        CosObj record = CosObjGetType(tools) == CosDict
                            ? CosDictGet(tools, ASAtomFromString("TrapInfo"))
                            : CosNewNull();
        CosObj xobjects = CosObjGetType(pageResources()) == CosDict
                              ? CosDictGet(pageResources(), ASAtomFromString("XObject"))
                              : CosNewNull();
        // Only the presence of the record dictionary is tested, its contents are not read. An
        // image without it leaves the trap open for a later one.
        if (CosObjGetType(record) == CosDict && CosObjGetType(xobjects) == CosDict) {
            ImageAttrs attrs;
            pdfInitImageAttrs(&attrs);
            pdfReadImageAttrs(image, pageResources(), pageResources(), ImageDict::XObject, &attrs);
            const ObjTrfm t = micronsMatrix(state().matrix);
            ObjRef<ObjBitmap> bitmap = ObjRef<ObjBitmap>::adopt(new ObjBitmap(
                attrs, image, name[0] == '/' ? name + 1 : name, xobjects, &t, nullptr));
            bitmap->updateBounds();
            current_->setShape(bitmap.get());
            releaseTrap();
        }
    }
    return PDFParse::XImage(name, image);
}

bool TrapParse::beginMarked(bool withProperties) {
    if (operands().count > 0) {
        const PDFToken& tag = operands().at(0);
        // Only the first 10 characters count, so a tag with a suffix matches too. A trap mark
        // without properties has nothing to read and is passed over.
        if (tag.kind == PDFToken::kName && tag.text.compare(0, 10, "/KRVS_Trap") == 0) {
            if (withProperties)
                beginTrap();
        } else if (tag.kind == PDFToken::kName && tag.text.compare(0, 9, "/KRVS_Lay") == 0) {
            // A bare tag means layer 1, run 1. "/KRVS_Lay3" gives 3, and with the properties /N 5
            // /R 2 it ends as layer 5, run 2.
            int64_t n = 1, r = 1;
            if (tag.text.size() > 9 && std::isdigit(static_cast<unsigned char>(tag.text[9])))
                n = std::atoll(tag.text.c_str() + 9);
            // Properties as pairs after the tag and "<<": /N the number, /R the run; only
            // whole numbers count, and a later pair wins.
            for (int i = 2; withProperties && i + 1 < operands().count; i += 2) {
                const PDFToken& k = operands().at(i);
                const PDFToken& v = operands().at(i + 1);
                if (k.kind != PDFToken::kName || v.kind != PDFToken::kInteger)
                    continue;
                if (k.text == "/N")
                    n = v.getInt();
                else if (k.text == "/R")
                    r = v.getInt();
            }
            // Numbers from the page: a section beyond the page's layers restores nothing.
            if (n >= 0 && n <= leafCount() && r >= 1 && r <= leafCount()) {
                // The bounds make the narrowing to 32 bits lossless. They are wider than what
                // applyOverprint accepts: 0, or a number equal to the leaf count, is stored but
                // reaches no layer.
                layerIndex_ = int32_t(n);
                layerRun_ = int32_t(r);
            } else {
                layerIndex_ = 0;
            }
        }
    }
    return PDFParse::beginMarked(withProperties);
}

void TrapParse::beginTrap() {
    // A trap still open is let go with whatever outline it has, and its unfinished text is
    // dropped, so neither can leak into the new section.
    releaseTrap();
    Object::Release(text_);
    text_ = nullptr;
    std::vector<PDFToken> tokens;
    // readMark takes a contiguous array, so the operands are copied out of the operand list.
    for (int i = 0; i < operands().count; ++i)
        tokens.push_back(operands().at(i));
    TrapDecision none;
    ObjRef<ContMod> trap = ObjRef<ContMod>::adopt(new ContMod(none, table_.count(), nullptr, nullptr));
    int64_t up = -1, low = -1;
    const bool read = trap->readMark(400, table_.count(), tokens.data(), int32_t(tokens.size()),
                                     &up, &low);
    if (!read) {
        // A mark that fails with decision mode 5 is not counted as lost.
        if (trap->decision.mode != 5)
            ++trapsLost_;
        return;
    }
    // Numbers from the page go through the index map only when they are inside it.
    auto mapped = [this](int64_t n) -> int64_t {
        // Without a map the number stands as it is and is checked against the leaves below. With
        // one, a number outside it gives -2, which fails that check just as a stored -1 does.
        if (!layerTable_)
            return n;
        if (n < 0 || n >= int64_t(layerTable_->size()))
            return -2;
        return (*layerTable_)[size_t(n)];
    };
    const int64_t u = mapped(up);
    // A negative low means the trap names no lower layer, which is allowed. With the map {0, -1,
    // 1}, low 1 also gives -1, but there a layer was named and has no match, so the trap is lost.
    const int64_t l = low >= 0 ? mapped(low) : -1;
    const int64_t count = int64_t(leaves_.size());
    TrapInfo* info = u >= 0 && u < count ? leaves_[size_t(u)]->trapInfo() : nullptr;
    if (!info || (low >= 0 && (l < 0 || l >= count))) {
        ++trapsLost_;
        return;
    }
    trap->upper = leaves_[size_t(u)];
    trap->lower = low >= 0 ? leaves_[size_t(l)] : nullptr;
    if (!info->traps)
        info->traps = new TrapList();
    info->traps->insertSorted(trap.get());
    // The reference made here passes to current_, and releaseTrap drops it later.
    current_ = trap.release();
}

bool TrapParse::endMarked() {
    finishText();
    if (current_ && !current_->shape) {
        // Nothing in the section gave the outline: it is computed from the trap's own values.
        TrapParams own;
        const uint16_t f = current_->flags;
        // Values not listed take the defaults of Values, so the resolution is 240 here and not
        // that of params_; only the top flag comes from the run's parameters. The miter limit is
        // stored in thousandths: 1500 becomes 1.5.
        own.set({.widthX = current_->widthX,
                 .widthY = current_->widthY,
                 .cangle = !(f & ContMod::kNoCentreAngle),
                 .miter = current_->miterLimit / 1000.0,
                 .miteredCorners = (f & ContMod::kMitered) != 0,
                 .clippedChokes = (f & ContMod::kClippedChokes) != 0,
                 .centerLine = (f & ContMod::kCentreLine) != 0,
                 .top = params_.TOP,
                 .lineSplit = 0});
        TrapDecision scratch;
        // One entry per ink of the table, each -1; the max keeps a negative count from becoming a
        // huge size.
        scratch.tints.assign(size_t(std::max(table_.count(), 0)), -1);
        current_->computeShape(&table_, own, scratch, 0, 0, nullptr, nullptr, nullptr);
        TrapInfo* info = current_->upper ? current_->upper->trapInfo() : nullptr;
        // Flags of 0 after the computation mean that no trap came of it: it leaves its layer's
        // list and counts as lost. This has to happen while current_ still holds it.
        if (current_->flags == 0 && info && info->traps) {
            info->traps->traps().remove(current_);
            ++trapsLost_;
        }
    }
    releaseTrap();
    // An armed marker ends with the next end of marked content, also that of a nested section, so
    // it cannot reach painting that follows.
    layerIndex_ = 0;
    return PDFParse::endMarked();
}
