// Selection of layers by mode and the covering questions the ink passes ask.
#include "pdf/layers/pdf_layer.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "base/fixed_point.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/rectangle_set.h"

namespace {

// The earlier layers outside closed groups (the q of each group around the layer among them),
// nearest first, until visit answers false.
template <typename Visit>
void forEachEarlierOutsideGroups(const PDFLayer* layer, Visit visit) {
    int closed = 0;
    for (PDFLayer* l = layer->previous; l; l = l->previous) {
        const PDFLayer::Kind k = l->getKind();
        if (k == PDFLayer::kRestore)
            ++closed;
        else if (k == PDFLayer::kSave && closed > 0)
            --closed;
        else if (closed == 0 && !visit(l))
            return;
    }
}

bool hits(const ASFixed box[4], const ASFixed point[2], ASFixed t) {
    return box[0] <= point[0] + t && box[2] >= point[0] - t && box[3] <= point[1] + t &&
           box[1] >= point[1] - t;
}

} // namespace

bool fixedBoxContains(const ASFixed outer[4], const ASFixed inner[4], ASFixed t) {
    return inner[0] + t >= outer[0] && inner[3] + t >= outer[3] && outer[2] >= inner[2] - t &&
           outer[1] >= inner[1] - t;
}

void transformFixedBox(ASFixed box[4], const double m[6]) {
    const double xs[2] = {box[0] / 65536.0, box[2] / 65536.0};
    const double ys[2] = {box[3] / 65536.0, box[1] / 65536.0};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (double x : xs) {
        for (double y : ys) {
            const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
            if (first) {
                x0 = x1 = tx;
                y0 = y1 = ty;
                first = false;
            }
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    box[0] = DoubleToFixed(x0);
    box[1] = DoubleToFixed(y1);
    box[2] = DoubleToFixed(x1);
    box[3] = DoubleToFixed(y0);
}

bool isAxisAligned(const double m[6]) {
    return (std::abs(m[0]) < 1e-5 && std::abs(m[3]) < 1e-5) ||
           (std::abs(m[1]) < 1e-5 && std::abs(m[2]) < 1e-5);
}

bool PDFLayer::isClippedByText() const {
    bool found = false;
    forEachEarlierOutsideGroups(this, [&](PDFLayer* l) {
        if (l->isClip() && l->getKind() == kText)
            found = true;
        return !found;
    });
    return found;
}

int PDFLayer::forEachGoverningClip(LayerCallback callback, void* data) {
    int calls = 0;
    forEachEarlierOutsideGroups(this, [&](PDFLayer* l) {
        if (!l->isClip())
            return true;
        ++calls;
        return callback(data, l);
    });
    return calls;
}

void PDFLayer::recomputeClipBox() {
    clipExact_ = true;
    clip_.reset();
    forEachEarlierOutsideGroups(this, [&](PDFLayer* l) {
        if (l->isClip()) {
            clipExact_ = clipExact_ && l->isRectangular();
            ASFixed box[4];
            if (l->getFixedBBox(box, LineWidth::Ignored))
                setClipBox(box);
        }
        return true;
    });
}

void PDFLayer::encloseInSaveRestore(PDFLayerList& list, PDFLayer* last, PDFLayer* clip) {
    bool enclosed = false;
    if (last->next && last->next->getKind() == kRestore) {
        PDFLayer* l = previous;
        while (l && l->isClip() && !l->isPainted())
            l = l->previous;
        enclosed = l && l->getKind() == kSave;
    }
    if (!enclosed) {
        auto* save = new PDFSaveLayer();
        auto* restore = new PDFRestoreLayer();
        PDFLayer* after = last->next;
        save->materializeFrom(this);
        restore->materializeFrom(this);
        list.insert(save, this);
        list.insert(restore, after);
    }
    if (!parts().matrix && clip->parts().matrix)
        setMatrix(findMatrix(), PDFLayer::OwnPart::Forced);
    list.insert(clip, this);
    clipExact_ = clipExact_ && clip->isRectangular();
    ASFixed box[4];
    if (clip->getFixedBBox(box, LineWidth::Included))
        setClipBox(box);
}

void PDFLayer::transformClip(const double m[6]) {
    PDFLayer* l = previous;
    while (l && l->isOperatorLayer() && l->getKind() != kRestore)
        l = l->previous;
    if (!l || l->getKind() == kRestore || !l->isClip())
        return;
    l->transform(m, PDFLayer::Clip::Follows);
    clipExact_ = clipExact_ && isAxisAligned(m);
    if (clip_)
        transformFixedBox(clip_.edit()->data(), m);
}

std::vector<PDFLayer*> PDFLayer::governingClips() const {
    std::vector<PDFLayer*> clips;
    forEachEarlierOutsideGroups(this, [&](PDFLayer* l) {
        if (l->isClip())
            clips.push_back(l);
        return true;
    });
    return clips;
}

PDFLayer* PDFLayer::copyClip() {
    PDFLayer* copy = clone();
    copy->setMatrix(findMatrix(), PDFLayer::OwnPart::Forced);
    if (getKind() == kText) {
        // The copy stands in a text object of its own: it takes the font, mode and position.
        PDFTextState at;
        textPosition(at);
        copy->setTextState(&at, PDFLayer::OwnPart::IfGiven);
    }
    copy->removeFill();
    copy->removeStroke();
    copy->selected = false;
    return copy;
}

namespace {

// The text object a shown string stands in (its BT); none outside one.
PDFLayer* textObjectOf(PDFLayer* text) {
    for (PDFLayer* l = text->previous; l; l = l->previous) {
        if (l->getKind() == PDFLayer::kBeginText)
            return l;
        if (l->getKind() == PDFLayer::kEndText)
            return nullptr;
    }
    return nullptr;
}

} // namespace

void PDFLayer::insertClipCopies(PDFLayerList& list, const std::vector<PDFLayer*>& clips,
                                PDFLayer* before) {
    // The text object whose strings are being copied into the open copy of it.
    PDFLayer* open = nullptr;
    for (PDFLayer* clip : clips) {
        PDFLayer* object = nullptr;
        if (clip->getKind() == kText) {
            object = textObjectOf(clip);
            if (!object)
                object = clip;
        }
        if (open && object != open) {
            list.insert(new PDFEndTextLayer(), before);
            open = nullptr;
        }
        if (object && !open) {
            list.insert(new PDFBeginTextLayer(), before);
            open = object;
        }
        list.insert(clip->copyClip(), before);
    }
    if (open)
        list.insert(new PDFEndTextLayer(), before);
}

namespace {

// A group enclosing a layer: its q (none for the list's own level) and the clips it sets
// before the layer, nearest first.
struct ClipLevel {
    PDFLayer* save = nullptr;
    std::vector<PDFLayer*> clips;
};

// The groups enclosing the layer, innermost first; the last is the list's own level.
std::vector<ClipLevel> enclosingLevels(const PDFLayer* layer) {
    std::vector<ClipLevel> levels(1);
    forEachEarlierOutsideGroups(layer, [&](PDFLayer* l) {
        if (l->getKind() == PDFLayer::kSave) {
            levels.back().save = l;
            levels.emplace_back();
        } else if (l->isClip()) {
            levels.back().clips.push_back(l);
        }
        return true;
    });
    return levels;
}

// The selection moves as a whole: only layers left in place make a clip shared.
bool paintsInPlace(PDFLayer* l) {
    return !l->selected && l->isPainted();
}

// Whether a clip governing the layer also cuts an unselected painting layer: one drawn
// between the clip and the layer, or one after the layer before the outermost group holding
// such a clip ends.
bool clipsAreShared(PDFLayer* layer, int outer) {
    int closed = 0;
    bool painted = false;
    for (PDFLayer* l = layer->previous; l; l = l->previous) {
        const PDFLayer::Kind k = l->getKind();
        if (k == PDFLayer::kRestore)
            ++closed;
        else if (k == PDFLayer::kSave && closed > 0)
            --closed;
        else if (closed == 0 && l->isClip() && painted)
            return true;
        painted = painted || paintsInPlace(l);
    }
    int level = 0, open = 0;
    for (PDFLayer* l = layer->next; l; l = l->next) {
        const PDFLayer::Kind k = l->getKind();
        if (k == PDFLayer::kSave) {
            ++open;
        } else if (k == PDFLayer::kRestore) {
            if (open > 0)
                --open;
            else if (++level > outer)
                return false;
        } else if (paintsInPlace(l)) {
            return true;
        }
    }
    return false;
}

// A clip that paints nothing, or the bounds of a text object holding such clips only.
bool isPureClip(PDFLayer* l) {
    const PDFLayer::Kind k = l->getKind();
    return ((k == PDFLayer::kPath || k == PDFLayer::kText) && l->isClip() && !l->isPainted()) ||
           k == PDFLayer::kBeginText || k == PDFLayer::kEndText;
}

// Removes save .. restore when only pure clips lie between them: a group left with nothing to
// draw. The layer after it must not need the removed layers' state.
bool removeClipOnlyGroup(PDFLayerList& list, PDFLayer* save, PDFLayer* restore) {
    PDFLayer* l = save->next;
    while (l && l != restore && isPureClip(l))
        l = l->next;
    if (l != restore)
        return false;
    if (restore->next)
        restore->next->materializeState();
    for (PDFLayer* r = save; r != restore;)
        r = list.remove(r);
    list.remove(restore);
    return true;
}

} // namespace

namespace {

// A text alone in a text object of its own: its first and last layers (BT, ET); none when the
// text stands in no text object. Texts beside it keep theirs and where they draw.
std::pair<PDFLayer*, PDFLayer*> textObjectAlone(PDFLayerList& list, PDFLayer* text) {
    PDFLayer* begin = text->previous;
    while (begin && begin->getKind() != PDFLayer::kBeginText &&
           begin->getKind() != PDFLayer::kEndText)
        begin = begin->previous;
    PDFLayer* end = text->next;
    while (end && end->getKind() != PDFLayer::kEndText && end->getKind() != PDFLayer::kBeginText)
        end = end->next;
    if (!begin || begin->getKind() != PDFLayer::kBeginText || !end ||
        end->getKind() != PDFLayer::kEndText)
        return {nullptr, nullptr};
    // A new text object starts at the origin: the strings carry their positions.
    if (text->previous->getKind() != PDFLayer::kBeginText) {
        text->keepTextPosition();
        list.insert(new PDFEndTextLayer(), text);
        list.insert(new PDFBeginTextLayer(), text);
    }
    if (text->next->getKind() != PDFLayer::kEndText) {
        PDFLayer* after = text->next;
        after->keepTextPosition();
        list.insert(new PDFEndTextLayer(), after);
        list.insert(new PDFBeginTextLayer(), after);
    }
    return {text->previous, text->next};
}

} // namespace

bool PDFLayer::takeOwnClips(PDFLayerList& list) {
    if (isClip())
        return false;
    std::vector<ClipLevel> levels = enclosingLevels(this);
    int outer = -1;
    for (size_t i = 0; i < levels.size(); ++i) {
        for (PDFLayer* clip : levels[i].clips) {
            if (clip->getKind() != kPath && clip->getKind() != kText)
                return false;
            // Clip strings before a text in its own text object: that object cannot be split.
            if (clip->getKind() == kText && getKind() == kText &&
                textObjectOf(clip) == textObjectOf(this))
                return false;
        }
        if (!levels[i].clips.empty())
            outer = static_cast<int>(i);
    }
    if (outer < 0 || !clipsAreShared(this, outer))
        return false;
    // A text goes with a text object of its own: q ... Q stand outside text objects.
    PDFLayer* from = this;
    PDFLayer* to = this;
    if (getKind() == kText) {
        materializeState();
        std::tie(from, to) = textObjectAlone(list, this);
        if (!from)
            return false;
    }
    // The range and the layer after it keep their state wherever groups now close and open.
    materializeState();
    from->materializeState();
    PDFLayer* after = to->next;
    if (after)
        after->materializeState();
    ClipLevel& top = levels.back();
    if (outer == static_cast<int>(levels.size()) - 1) {
        // Clips of the list's own level are put into a group of their own up to its end.
        PDFLayer* firstClip = top.clips.back();
        auto* save = new PDFSaveLayer();
        save->materializeFrom(firstClip);
        list.insert(save, firstClip);
        list.insert(new PDFRestoreLayer(), nullptr);
        top.save = save;
    }
    // The groups up to the outermost with a clip close before the layer ...
    std::vector<PDFLayer*> closing;
    for (int i = 0; i <= outer; ++i) {
        closing.push_back(new PDFRestoreLayer());
        list.insert(closing.back(), from);
    }
    // ... the layer is drawn in a group of its own under copies of all their clips ...
    auto* own = new PDFSaveLayer();
    own->materializeFrom(from);
    list.insert(own, from);
    std::vector<PDFLayer*> all;
    for (int i = outer; i >= 0; --i)
        all.insert(all.end(), levels[i].clips.rbegin(), levels[i].clips.rend());
    insertClipCopies(list, all, from);
    list.insert(new PDFRestoreLayer(), after);
    // ... and the groups open again after it, with their clips, for the layers that follow.
    std::vector<PDFLayer*> reopened(outer + 1);
    for (int i = outer; i >= 0; --i) {
        reopened[i] = new PDFSaveLayer();
        reopened[i]->materializeFrom(after ? after : to);
        list.insert(reopened[i], after);
        insertClipCopies(list, {levels[i].clips.rbegin(), levels[i].clips.rend()}, after);
    }
    // Groups left with nothing to draw go: before the layer when it was the first to draw
    // under the clips, after it when it was the last.
    for (int i = 0; i <= outer && removeClipOnlyGroup(list, levels[i].save, closing[i]);)
        ++i;
    for (int i = 0; i <= outer; ++i) {
        PDFLayer* end = reopened[i]->next;
        while (end && isPureClip(end))
            end = end->next;
        if (!end || end->getKind() != kRestore || !removeClipOnlyGroup(list, reopened[i], end))
            break;
    }
    recomputeClipBox();
    return true;
}

bool PDFLayer::transform(const double t[6], Clip clip) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const PDFGSExtParams* e = findGSExtParams();
    const double* c = findMatrix();
    double current[6];
    std::copy(c ? c : identity, (c ? c : identity) + 6, current);
    if (next && !next->parts().matrix)
        next->setMatrix(current, PDFLayer::OwnPart::Forced);
    double product[6];
    MultiplyMatrixReversed(product, t, current);
    setMatrix(product, PDFLayer::OwnPart::Forced);
    if (clip == Clip::Follows)
        transformClip(t);
    if (isAxisAligned(product))
        absorbMatrix();
    if (e && CosObjGetType(e->object(PDFGSExtParams::kSMask)) == CosDict) {
        if (next && !next->parts().ext)
            next->setGSExtParams(e, PDFLayer::OwnPart::IfGiven);
        if (!parts().ext)
            setGSExtParams(e, PDFLayer::OwnPart::IfGiven);
        double sm[6];
        MultiplyMatrixReversed(sm, t, parts().ext->softMaskMatrix());
        editParts().ext.edit()->setSoftMaskMatrix(sm);
    }
    return true;
}

bool PDFLayer::transformOwnParts(const double t[6], const double*) {
    if (parts().matrix) {
        double product[6];
        MultiplyMatrixReversed(product, t, parts().matrix->data());
        setMatrix(product, PDFLayer::OwnPart::IfGiven);
    }
    clipExact_ = clipExact_ && isAxisAligned(t);
    if (clip_)
        transformFixedBox(clip_.edit()->data(), t);
    if (parts().ext && CosObjGetType(parts().ext->object(PDFGSExtParams::kSMask)) == CosDict) {
        double sm[6];
        MultiplyMatrixReversed(sm, t, parts().ext->softMaskMatrix());
        editParts().ext.edit()->setSoftMaskMatrix(sm);
    }
    return true;
}

// ---- Selection and hit tests ----

namespace {

bool isCandidate(PDFLayer* l, PDFLayer::ClipLayers clipLayers) {
    return l->isPainted() || (clipLayers == PDFLayer::ClipLayers::Included && l->isClip());
}

} // namespace

PDFLayer* PDFLayer::hitTest(const ASFixed point[2], LayerCallback filter, void* data, ASFixed t,
                            ClipLayers clipLayers) {
    ASFixed box[4];
    if (!isCandidate(this, clipLayers) || !getFixedBBox(box, LineWidth::Included) ||
        !hits(box, point, t))
        return nullptr;
    if (clipLayers == ClipLayers::Skipped && clip_ && !hits(clip_->data(), point, t))
        return nullptr;
    if (!filter)
        return this;
    if (!filter(data, this))
        return nullptr;
    if (clip_ && clipLayers == ClipLayers::Skipped) {
        for (PDFLayer* l = previous; l; l = l->previous) {
            if (l->getKind() == kRestore || l->isPainted())
                break;
            if (l->isClip() && !filter(data, l))
                return nullptr;
        }
    }
    return this;
}

PDFLayer* PDFLayer::hitTestRect(const ASFixed rect[4], ClipLayers clipLayers) {
    ASFixed box[4];
    if (!isCandidate(this, clipLayers) || !getFixedBBox(box, LineWidth::Included))
        return nullptr;
    if (clipLayers == ClipLayers::Skipped && clip_)
        intersectFixedRect(box, clip_->data());
    if (isEmptyFixedRect(box))
        return nullptr;
    return fixedBoxContains(rect, box, 655) ? this : nullptr;
}

bool PDFLayer::toggleSelection(ClipLayers clipLayers) {
    ASFixed box[4];
    if (isCandidate(this, clipLayers) && getFixedBBox(box, LineWidth::Included))
        selected = !selected;
    return selected;
}

bool PDFLayer::selectIf(LayerCallback callback, void* data, ClipLayers clipLayers) {
    selected = isCandidate(this, clipLayers) && callback(data, this);
    return selected;
}

bool PDFLayer::selectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                        ASFixed t, ClipLayers clipLayers) {
    const bool found = hitTest(point, filter, data, t, clipLayers) != nullptr;
    if (hit)
        *hit = found;
    if (found)
        selected = true;
    return selected;
}

bool PDFLayer::deselectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                          ASFixed t, ClipLayers clipLayers) {
    if (hit)
        *hit = false;
    if (!selected)
        return false;
    const bool found = hitTest(point, filter, data, t, clipLayers) != nullptr;
    if (hit)
        *hit = found;
    if (found)
        selected = false;
    return selected;
}

bool PDFLayer::selectInRect(const ASFixed rect[4], ClipLayers clipLayers) {
    if (hitTestRect(rect, clipLayers))
        selected = true;
    return selected;
}

bool PDFLayer::deselectInRect(const ASFixed rect[4], ClipLayers clipLayers) {
    if (selected && hitTestRect(rect, clipLayers))
        selected = false;
    return selected;
}

bool PDFLayer::callIfSelected(LayerCallback callback, void* data) {
    if (selected)
        callback(data, this);
    return selected;
}

bool PDFLayer::transformIfSelected(const double m[6], Clip clip) {
    return selected && transform(m, clip);
}

PDFLayer* PDFLayer::getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                               LayerCallback filter, void* data, ASFixed t) {
    PDFLayer* hit = hitTest(point, filter, data, t, ClipLayers::Skipped);
    if (!hit)
        return nullptr;
    PDFColorState c;
    if (!hit->getColors(c)) {
        space.setDeviceSpace(PDFCSpace::kDeviceGray);
        components[0] = 65536;
        return hit;
    }
    const bool fill = c.fillSpace.kind() != PDFCSpace::kUnset;
    PDFCSpace& s = fill ? c.fillSpace : c.strokeSpace;
    const ASFixed* v = fill ? c.fill : c.stroke;
    space.CopyFrom(s);
    const int n = std::min(s.components(), PDFCSpace::kMaxComponents);
    for (int i = 0; i < n; ++i)
        components[i] = v[i];
    return hit;
}

void PDFLayer::addBBoxTo(RectangleSet& set) {
    if (isOperatorLayer())
        return;
    double box[4];
    if (getBBox(box, {.clipped = true, .withLineWidth = true}))
        set.add(box, 0.01);
}

bool PDFLayer::isCoveredBy(RectangleSet& set) {
    if (isOperatorLayer())
        return false;
    double box[4];
    return getBBox(box, {.clipped = true, .withLineWidth = true}) && set.intersects(box, 0.5);
}

void PDFLayer::selectByMode(int mode, CosObj resources, const ASAtom* colorants, int count,
                            RectangleSet* set, Selection selection) {
    selected = isPainted();
    if (!selected)
        return;
    const Kind kind = getKind();
    const bool covered =
        set && (isTransparent(BlendModes::Counted) || (kind != kText && isCoveredBy(*set)));
    if (mode == 1) {
        selected = kind == kText;
    } else if (mode == 2) {
        // Large images are left to the image tools unless text clips them.
        const ImageAttrs* a = getImageInfo();
        const bool large = a && !a->imageMask && a->width > 10 && a->height > 10;
        if (large && usesColorants(resources, colorants, count, PDFLayer::Knockouts::Ignored))
            selected = isClippedByText();
    }
    if (selection == Selection::Cleared || covered) {
        selected = false;
    } else if (!selected && kind == kPath) {
        PDFColorState c;
        if (getColors(c) && ((isFilled() && c.fillSpace.isAllSeparation()) ||
                             (isStroked() && c.strokeSpace.isAllSeparation())))
            selected = true;
    }
    if (set && !selected)
        addBBoxTo(*set);
}
