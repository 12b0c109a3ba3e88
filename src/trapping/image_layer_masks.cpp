// Image masks as vector layers: whether a stencil mask should be traced, its tracing into colour
// layers, and the exchange between the mask and its vector layers around writing.
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_bitmap.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/image_stream_reader.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/content_buffer.h"
#include "trapping/color_layer.h"
#include "trapping/image_layer.h"
#include "trapping/lay_gstate.h"
#include "trapping/layer_color.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/trap_info.h"
#include "trapping/trap_list.h"

namespace {

} // namespace

// Judges the mask's own colour and overprint first, then its neighbours in the layer chain, going
// through prev() before next(). The answer is true as soon as one neighbour counts and false when
// the chain runs out. The thresholds are compared with the argument v, except those on page, which
// holds engineVersion().
bool ImageLayer::shouldTraceMask(int32_t v) {
    if (!attrs_.imageMask || !maskColour_)
        return false;
    const int32_t page = engineVersion();
    if (attrs_.interpolate && page < 40)
        return false;
    if (v <= 1)
        return true;
    const bool op = gstate() && gstate()->overprint(PaintSide::Fill);
    const bool modeRule = !gstate() || page < 68 || gstate()->overprintModeOne();
    LayerColor& C = *maskColour_;
    const bool cmyk = C.kind() == PDFCSpace::kDeviceCMYK;
    // Full black (10000) together with some cyan, magenta or yellow. Below v 22 this also needs
    // fill overprint, so 3000 0 0 10000 without overprint is rich only from 22 on.
    const bool rich = cmyk && C.component(3) == 10000 &&
                      (C.component(0) > 0 || C.component(1) > 0 || C.component(2) > 0) &&
                      (v >= 22 || op);
    bool keep = true, single = false;
    if (op) {
        if (cmyk && modeRule) {
            int32_t n = 0;
            // Counts the inks above zero: 0 0 0 10000 gives n = 1, so keep turns false and single
            // true, while 5000 0 0 10000 gives n = 2 and keep stays true.
            for (int32_t i = 0; i < 4; ++i)
                n += C.component(i) > 0;
            keep = n > 1;
            single = n == 1;
        } else {
            keep = C.kind() != PDFCSpace::kSeparation && C.kind() != PDFCSpace::kDeviceGray;
            single = v < 24 ? keep : !keep;
        }
    }
    if (!keep) {
        if (v < 5 || (v >= 24 && single))
            return false;
        // A colour that is not kept can still qualify, unless a direct neighbour is an
        // overprinting mask too.
        for (Layer* n : {prev(), next()})
            if (n && n->isImageMask() && n->gstate() && n->gstate()->overprint(PaintSide::Fill))
                return false;
    }
    if (rich && v < 22)
        return true;
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(getBBox());
    const bool blackOnly = isBlackOnly();
    const bool solid = C.isBlackAtLeast(10000, LayerColor::BlackAlone::InSeparations);
    if (v >= 49 && box) {
        // The run leaves out this mask itself, so 20 neighbours in an unbroken row, 21 masks
        // together, are left untraced. From v 69 a change of colour ends the run as well.
        int32_t run = 0;
        for (Layer* p = prev(); p && p->isImageMask() && (v < 69 || p->hasSameColor(this));
             p = p->prev())
            ++run;
        for (Layer* n = next(); n && n->isImageMask() && (v < 69 || n->hasSameColor(this));
             n = n->next())
            ++run;
        if (run >= 20)
            return false;
    }
    // Tells whether p differs enough in colour and overlaps enough to matter. It dereferences box,
    // so both loops below call it only once box is known to be non-null.
    auto counts = [&](Layer* p, bool forward) {
        if (v > 6 && ((blackOnly && p->isBlackOnly()) || p->isRegistration()))
            return false;
        if (LayerColor* D = p->getLayerColor()) {
            const bool ignoreBlack =
                v >= 22 && (forward ? (!op || p->overprintsOwnSide()) : (op || !p->overprintsOwnSide()));
            if (C.isSameColor(*D,
                              {.zeroIsUnset = true, .viaCMYK = true, .ignoreBlack = ignoreBlack}))
                return false;
            if (v >= 22 && solid && D->isBlackAtLeast(10000, LayerColor::BlackAlone::InSeparations))
                return false;
        }
        ObjRef<ObjRect> b2 = ObjRef<ObjRect>::adopt(p->getBBox());
        return b2 && box->overlapsBy(*b2, 50, 50);
    };
    if (!(v >= 22 && single)) {
        if (!box)
            return false;
        bool contained = false;
        // A layer is asked whether it counts before its clip is tested, so the layer whose clip
        // contains the box still has its say; from v 22 the walk then ends there.
        for (Layer* p = prev(); p && !contained; p = p->prev()) {
            if (counts(p, false))
                return true;
            if (v >= 22)
                contained = p->clipContainsRect(*box);
        }
        // Rich black that met no containing layer on the way back is traced without looking at
        // next().
        if (rich && !contained)
            return true;
    }
    if (box)
        for (Layer* n = next(); n; n = n->next())
            if (counts(n, true))
                return true;
    return false;
}

// Turns the mask's bits into an outline and keeps the result in replacements_, which restoreMask
// later swaps in. The layer chain is not touched here, and false leaves replacements_ as it was.
bool ImageLayer::traceMask(Page& page, int32_t v, int32_t maxGeometry, int32_t maxPoints) {
    (void)page;
    // Without a Decode array, or with a rising one, the 0 bits paint; a falling pair such as 1 0
    // makes the 1 bits paint.
    const bool invert = !attrs_.hasDecode || attrs_.decode[0] < attrs_.decode[1];
    // Rows are padded to whole bytes, so a width of 10 takes 2 bytes. The 64-bit sum keeps large
    // sizes from overflowing.
    const int64_t rowBytes = (int64_t(attrs_.width) + 7) / 8;
    const int64_t length = rowBytes * int64_t(attrs_.height);
    const unsigned char* rows = nullptr;
    int64_t available = 0;
    bool noResampling = false;
    if (!samples_.empty()) {
        rows = samples_.data();
        available = int64_t(samples_.size());
        noResampling = true;
    } else if (image_) {
        // Sizes from the file are checked in 64 bits before they size the buffer.
        if (length <= 0 || length > CONTENT_BUFFER_LIMIT || reserveContentBuffer(length) < length)
            return false;
        ImageStreamReader reader(image_->object());
        if (!reader.readFull(contentBuffer(), size_t(length)))
            return false;
        // This points into the content buffer and not at a copy, so the trace has to read it
        // before the buffer is filled again.
        rows = contentBuffer();
        available = length;
    } else {
        return false;
    }
    const ObjTrfm identity;
    ObjRef<ObjGraphic> shape = ObjRef<ObjGraphic>::adopt(traceImageMask(
        rows, available, attrs_.width, attrs_.height,
        layerTransform() ? *layerTransform() : identity,
        invert ? Mask_2D::Covered::ClearBits : Mask_2D::Covered::SetBits,
        noResampling ? MaskResampling::Off : MaskResampling::Allowed, MaskTrace::Usual));
    if (!shape)
        return false;
    // The layer gets no transform because the tracer has already applied it to the shape; passing
    // it here would place the outline twice.
    ObjRef<ColorLayer> layer =
        ObjRef<ColorLayer>::adopt(new ColorLayer(maskColour_, shape.get(), clipList(), nullptr));
    layer->markNumber = markNumber;
    ObjRef<ObjList> list = ObjRef<ObjList>::adopt(new ObjList());
    // The undivided layer is the fallback: it is added when it is simple enough and also when
    // splitting fails, so the outline is not lost.
    if (!layer->isTooComplex(maxGeometry, maxPoints) ||
        !layer->splitByShape(*list, maxGeometry, maxPoints,
                             v > 21 ? ObjMask::SmallParts::Merged : ObjMask::SmallParts::Separate))
        list->Add(layer.get());
    replaceRef(replacements_, list.get());
    return true;
}

// Swaps the mask and its vector layers in the group, in the direction that form names. The tests
// run before the first change, so false leaves the group and both sides as they were.
bool ImageLayer::restoreMask(LayerGroup& group, MaskForm form) {
    const bool restore = form == MaskForm::Image;
    if (!replacements_ || replacements_->count() == 0)
        return false;
    const std::vector<Layer*> parts = itemsOf<Layer>(replacements_);
    if (restore) {
        // The mask must be out of the tree, which is the state the other direction leaves it in.
        if (trapInfo() || prev() || next())
            return false;
        for (size_t i = 0; i < parts.size(); ++i) {
            Layer* r = parts[i];
            if (r->trapInfo() && r->trapInfo()->traps && r->trapInfo()->traps->count() > 0)
                return false;
            // The parts must still follow each other directly and share a graphics state, since
            // the single image has one position and one state to stand for them.
            if (i > 0) {
                Layer* before = parts[i - 1];
                if (before->next() != r)
                    return false;
                if (before->gstate() != r->gstate() &&
                    !(before->gstate() && r->gstate() &&
                      before->gstate()->isEqual(*r->gstate(), {})))
                    return false;
            }
        }
        setTrapInfo(parts[0]->trapInfo());
        setGState(parts[0]->gstate());
        // parts[0] is the anchor of the insertion, so the parts are removed only afterwards.
        group.insert(this, parts[0]);
        for (Layer* r : parts)
            group.remove(r);
        return true;
    }
    if (!trapInfo() || (!prev() && !next()))
        return false;
    // Here the mask is the anchor and has to stay in the group until the last part is in.
    for (Layer* r : parts)
        group.insert(r, this);
    setTrapInfo(nullptr);
    // The page's list of traced masks keeps the mask alive out of the tree.
    group.remove(this);
    return true;
}

ObjBitmap* ImageLayer::getBitmap() {
    // Only a mask drawn from an XObject can be spread into a new XObject beside it.
    if (!attrs_.imageMask || !image_ || group_ || CosObjGetType(xobjects_) != CosDict ||
        name_ == ASAtomNull)
        return nullptr;
    CosObj object = image_->object();
    if (CosObjGetType(object) != CosStream)
        return nullptr;
    ObjRef<ObjGraphic> clip = ObjRef<ObjGraphic>::adopt(clipList() ? combineClips() : nullptr);
    // A clip list that cannot be combined gives no bitmap; going on with a null clip would drop
    // the clipping.
    if (clipList() && !clip)
        return nullptr;
    auto* bitmap = new ObjBitmap(attrs_, object, ASAtomGetString(name_), xobjects_,
                                 layerTransform(), clip.get());
    bitmap->updateBounds();
    return bitmap;
}
