/*
 * Holds page content as a doubly linked list of layers in paint order, from the bottom layer at
 * `first` to the topmost at `last`, and owns them. A layer can carry state parts that later layers
 * rely on, so taking one out hands its parts to its successor, and a layer that changes place
 * first gets a complete state. The linking methods keep `first`, `last` and `count` in step, and
 * the clean-up passes build on them. Writing and resource counting run forwards, while hit tests
 * and the search for covered layers run from the top down.
 */
#include "pdf/layers/pdf_layer_list.h"

#include <memory>
#include <string>

#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/rectangle_set.h"

PDFLayerList::~PDFLayerList() {
    clear();
}

// Deletes from the end backwards without passing state parts on, since no layer survives to need
// them. The list is empty and usable afterwards.
void PDFLayerList::clear() {
    PDFLayer* l = last;
    while (l) {
        // The link is read before the layer that holds it is deleted.
        PDFLayer* prev = l->previous;
        delete l;
        l = prev;
    }
    first = last = nullptr;
    count = 0;
}

// Puts the layer before `successor`, or at the end when that is null. The layer's old links are
// overwritten, so it must already be out of its former list. State parts are not touched here:
// callers that need them adjusted do so around this call.
void PDFLayerList::insert(PDFLayer* layer, PDFLayer* successor) {
    layer->previous = layer->next = nullptr;
    if (!first) {
        first = last = layer;
    } else if (!successor) {
        layer->previous = last;
        last->next = layer;
        last = layer;
    } else {
        layer->next = successor;
        layer->previous = successor->previous;
        if (successor->previous)
            successor->previous->next = layer;
        else
            first = layer;
        successor->previous = layer;
    }
    ++count;
}

// Takes the layer out without deleting it, so the caller owns it from then on. The answer is the
// layer that followed, or null at the end.
PDFLayer* PDFLayerList::unlink(PDFLayer* layer) {
    PDFLayer* after = layer->next;
    // The successor takes over the state parts first, so that what this layer set still holds for
    // the layers behind it.
    if (after)
        after->takeStateParts(layer, PDFLayer::TextPart::Moved);
    if (layer->previous)
        layer->previous->next = after;
    else
        first = after;
    if (after)
        after->previous = layer->previous;
    else
        last = layer->previous;
    layer->previous = layer->next = nullptr;
    --count;
    return after;
}

// Answers the following layer, so a loop can delete and step on at once with `l = remove(l)`. The
// state parts have gone to that layer before the delete.
PDFLayer* PDFLayerList::remove(PDFLayer* layer) {
    PDFLayer* after = unlink(layer);
    delete layer;
    return after;
}

// Unlike `unlink`, a move must leave state on both sides: the layer keeps a complete state for its
// new place, and its old successor adopts what it lacks. That is why the layer is completed first,
// while it still stands behind the layers it inherits from.
void PDFLayerList::move(PDFLayer* layer, PDFLayer* successor) {
    layer->materializeState();
    if (PDFLayer* after = layer->next) {
        // Text after a moved string still starts where the string ended.
        if (layer->getKind() == PDFLayer::kText)
            after->keepTextPosition();
        after->adoptMissingParts(layer);
    }
    if (layer->previous)
        layer->previous->next = layer->next;
    else
        first = layer->next;
    if (layer->next)
        layer->next->previous = layer->previous;
    else
        last = layer->previous;
    // Balances the increment in `insert` at the end, so a move leaves the count as it was.
    --count;
    // The successor gets its complete state before the moved layer stands in front of it,
    // otherwise it would inherit from that layer what it used to inherit from its old predecessor.
    if (successor && successor != first)
        successor->materializeState();
    insert(layer, successor);
}

// Copies layer by layer in the same order; the caller owns the new list. Parts that the copy of a
// layer lacks are adopted from the original, and the selection mark is carried over by hand.
PDFLayerList* PDFLayerList::clone() const {
    auto* copy = new PDFLayerList;
    for (PDFLayer* l = first; l; l = l->next) {
        PDFLayer* c = l->clone();
        c->adoptMissingParts(l);
        c->selected = l->selected;
        copy->insert(c, nullptr);
    }
    return copy;
}

bool PDFLayerList::hasSelection() const {
    for (PDFLayer* l = first; l; l = l->next)
        if (l->selected)
            return true;
    return false;
}

// ---- Writing ----

bool PDFLayerList::writeAll(PDFLayer::WriteContext& ctx) {
    // The layer decides where writing goes on: it reports the next layer through `nextLayer`, so
    // one call may deal with several layers, and null ends the loop. A failure stops at once and
    // leaves what was written so far in the buffer.
    PDFLayer* l = first;
    while (l) {
        PDFLayer* nextLayer = nullptr;
        if (!l->writeAndAdvance(ctx, &nextLayer))
            return false;
        l = nextLayer;
    }
    return true;
}

// Steps like `writeAll`, but through the wireframe writer of the layers.
bool PDFLayerList::writeWireframe(PDFLayer::WriteContext& ctx) {
    for (PDFLayer* l = first; l;) {
        PDFLayer* nextLayer = nullptr;
        if (!l->writeWireframeAndAdvance(ctx, &nextLayer))
            return false;
        l = nextLayer;
    }
    return true;
}

// Steps like `writeAll`, but through the shape writer of the layers.
bool PDFLayerList::writeSilhouette(PDFLayer::WriteContext& ctx) {
    for (PDFLayer* l = first; l;) {
        PDFLayer* nextLayer = nullptr;
        if (!l->writeShapeAndAdvance(ctx, &nextLayer))
            return false;
        l = nextLayer;
    }
    return true;
}

// Answers a null object when a layer fails to write; no stream is made from the partial content
// then.
CosObj PDFLayerList::writeStream(CosDoc doc, CosObj attributes, PDFLayer::WriteContext& ctx) {
    if (!writeAll(ctx))
        return CosNewNull();
    return ctx.buffer->toStream(doc, attributes);
}

// ---- Clean-up ----

bool PDFLayerList::removeEmptyGroups(PDFLayer::InnerLists inner) {
    bool result = false;
    // The call stands left of `||`, so inner lists are still cleaned after one of them has already
    // set the result.
    if (inner == PDFLayer::InnerLists::Cleaned)
        for (PDFLayer* l = first; l; l = l->next)
            result = l->removeEmptyGroups(PDFLayer::InnerLists::Cleaned) || result;
    // Save/restore pairs with nothing drawn between, innermost first.
    for (bool again = true; again;) {
        // Each pass removes pairs that hold no further pair, which can leave the enclosing pair
        // empty. For q q Q Q the first pass takes the inner pair, the second the outer one, and
        // the third finds nothing and ends the loop.
        again = false;
        for (PDFLayer* q = first; q;) {
            if (q->getKind() != PDFLayer::kSave) {
                q = q->next;
                continue;
            }
            PDFLayer* l = q->next;
            // Unpainted layers are passed over; the scan halts at the first save, restore or
            // painted layer.
            while (l && l->getKind() != PDFLayer::kSave && l->getKind() != PDFLayer::kRestore &&
                   !l->isPainted())
                l = l->next;
            if (!l || l->getKind() != PDFLayer::kRestore) {
                // An inner save becomes the new starting point, a painted layer is simply stepped
                // past, and the end of the list finishes the pass.
                q = l ? l : nullptr;
                continue;
            }
            PDFLayer* after = l->next;
            for (PDFLayer* x = q; x != after;) {
                // Markers stay, since their partner may lie outside the pair. A marker may just
                // have received the state parts of a layer removed before it, so it drops parts
                // here.
                if (x->isMarker()) {
                    x->dropStateParts(true);
                    x = x->next;
                } else {
                    x = remove(x);
                }
            }
            result = again = true;
            q = after;
        }
    }
    // Text objects without text.
    for (PDFLayer* bt = first; bt;) {
        if (bt->getKind() != PDFLayer::kBeginText) {
            bt = bt->next;
            continue;
        }
        // Looks for the end of this text object and counts the strings on the way. Without an end
        // the search for empty text objects stops altogether.
        PDFLayer* et = bt->next;
        int texts = 0;
        while (et && et->getKind() != PDFLayer::kEndText) {
            texts += et->getKind() == PDFLayer::kText;
            et = et->next;
        }
        if (!et)
            break;
        if (texts > 0) {
            bt = et->next;
            continue;
        }
        // Text state is dropped from the whole object, both ends included, before anything is
        // removed; otherwise `remove` would hand it to the layers that follow.
        for (PDFLayer* x = bt; x != et->next; x = x->next)
            x->dropTextState();
        PDFLayer* after = et->next;
        // Just the two brackets go; other layers between them stay in the list.
        remove(bt);
        remove(et);
        bt = after;
    }
    // Adjacent empty marker pairs.
    for (PDFLayer* l = first; l && l->next;) {
        const PDFLayer::Kind a = l->getKind(), b = l->next->getKind();
        if ((a == PDFLayer::kBeginMark && b == PDFLayer::kEndMark) ||
            (a == PDFLayer::kBeginCompat && b == PDFLayer::kEndCompat)) {
            // Steps back one layer, because the removal may have brought an outer pair together.
            // In BMC BMC EMC EMC the inner pair goes first, then the walk returns to the outer BMC
            // and finds its EMC next to it.
            PDFLayer* back = l->previous;
            // The end goes before the beginning, as it is reached through the beginning's link.
            remove(l->next);
            remove(l);
            result = true;
            l = back ? back : first;
        } else {
            l = l->next;
        }
    }
    return result;
}

namespace {

// A category dictionary this content may change: a copy of its own whenever the dictionary
// could be shared (indirect, or inside Resources that other pages or forms share).
CosObj ownCategoryDict(CosObj resources, const char* key) {
    // Answers null when the category is missing or is no dictionary, and changes nothing then.
    CosObj dict = CosDictGetKeyString(resources, key);
    if (CosObjGetType(dict) != CosDict)
        return CosNewNull();
    CosDoc doc = CosObjGetDoc(resources);
    // The copy is shallow: it has its own entries but the same values, so removing a name from it
    // leaves the original dictionary whole. It is indirect exactly when the original was.
    CosObj copy = CosNewDict(doc, CosObjIsIndirect(dict), pdfDictSize(dict));
    for (const PDFEntry& e : pdfEntries(dict))
        CosDictPut(copy, CosNameValue(e.key), e.value);
    CosDictPutKeyString(resources, key, copy);
    return copy;
}

} // namespace

// Works by elimination: the sets start with the names found in the resources, names in use are
// struck out, and what is left is deleted. A category that is switched off has no set and is left
// alone.
bool PDFLayerList::removeUnusedResources(CosObj resources, ResourcePrune prune) {
    if (CosObjGetType(resources) != CosDict)
        return false;
    struct Category {
        const char* key;
        bool on;
        std::unique_ptr<PDFObjSet> set;
    };
    Category cats[] = {
        {"ColorSpace", prune.colorSpaces, nullptr}, {"XObject", prune.xobjects, nullptr},
        {"Shading", prune.shadings, nullptr},       {"Font", prune.fonts, nullptr},
        {"Pattern", prune.patterns, nullptr},       {"ExtGState", prune.extGStates, nullptr}};
    for (Category& c : cats) {
        if (!c.on)
            continue;
        c.set = std::make_unique<PDFObjSet>(ASAtomFromString(c.key), 20);
        c.set->readCategory(resources);
    }
    // Default colour spaces take effect for device colours without being named in the content, so
    // no layer would count them as used. The loop repeats until the name is gone from the set.
    if (cats[0].set)
        for (const char* d : {"DefaultRGB", "DefaultCMYK", "DefaultGray"})
            while (cats[0].set->removeByName(ASAtomFromString(d))) {
            }
    if (prune.kept)
        for (Category& c : cats)
            for (ASAtom name : *prune.kept)
                while (c.set && c.set->removeByName(name)) {
                }
    bool result = false;
    ResourcePrune inner = prune;
    // Kept names refer to these resources; a form's own resources may use the same name for
    // something else, so they are not passed down.
    inner.kept = nullptr;
    for (PDFLayer* l = first; l; l = l->next) {
        if (prune.deep)
            result = l->removeUnusedResources(inner) || result;
        // Layers must strike out the names they use here: a name still in its set after this loop
        // is deleted below.
        l->countResourceUses(cats[0].set.get(), cats[1].set.get(), cats[2].set.get(),
                             cats[3].set.get(), cats[4].set.get(), cats[5].set.get());
    }
    for (Category& c : cats) {
        if (!c.set || c.set->count() == 0)
            continue;
        // The copy is made only once there is something to delete, so a category fully in use
        // keeps its dictionary.
        CosObj dict = ownCategoryDict(resources, c.key);
        if (CosObjGetType(dict) != CosDict)
            continue;
        for (int i = 0; i < c.set->count(); ++i)
            CosDictRemove(dict, c.set->at(i)->name());
        // A category left without entries goes as a whole instead of staying as an empty
        // dictionary.
        if (pdfDictSize(dict) == 0)
            CosDictRemoveKeyString(resources, c.key);
        result = true;
    }
    return result;
}

int PDFLayerList::removeOptionalContent() {
    int n = 0;
    for (PDFLayer* l = first; l;) {
        // The layer's own content is handled first, since the layer itself may be deleted right
        // after.
        n += l->removeOptionalContent();
        if (l->isMarker()) {
            l = remove(l);
            ++n;
        } else {
            l = l->next;
        }
    }
    return n;
}

int PDFLayerList::removeMarkedSections(const char* prefix, PDFLayer::InnerLists lists) {
    const bool deep = lists == PDFLayer::InnerLists::Cleaned;
    int n = 0;
    if (deep) {
        // Inner lists are cleaned first, down through all their levels. A layer is marked as
        // modified only when its content really lost something.
        for (PDFLayer* l = first; l; l = l->next) {
            PDFLayerList* inner = l->innerList();
            if (!inner)
                continue;
            const int k = inner->removeMarkedSections(prefix, PDFLayer::InnerLists::Cleaned);
            if (k > 0)
                l->markModified();
            n += k;
        }
    }
    for (PDFLayer* l = first; l;) {
        auto* mark =
            l->getKind() == PDFLayer::kBeginMark ? static_cast<PDFBeginMarkLayer*>(l) : nullptr;
        if (!mark || !mark->hasTagPrefix(prefix)) {
            l = l->next;
            continue;
        }
        // The section ends at its own EMC: nested BMC/BDC ... EMC pairs are counted.
        PDFLayer* end = l->next;
        // For BMC BMC EMC EMC the depth runs 1, 2, 1, 0, so the section ends at the second EMC.
        int depth = 1;
        for (; end; end = end->next) {
            if (end->getKind() == PDFLayer::kBeginMark)
                ++depth;
            else if (end->getKind() == PDFLayer::kEndMark && --depth == 0)
                break;
        }
        // A section that is never closed stays as it is, and the search goes on behind its
        // beginning.
        if (!end) {
            l = l->next;
            continue;
        }
        PDFLayer* after = end->next;
        for (PDFLayer* x = l; x != after;) {
            ++n;
            const PDFLayer::Kind k = x->getKind();
            // Saves and restores stay, because a section may contain one half of a pair: in q BMC
            // Q EMC, dropping the Q would leave the q open.
            x = k == PDFLayer::kSave || k == PDFLayer::kRestore ? x->next : remove(x);
        }
        l = after;
    }
    return n;
}

int PDFLayerList::removeOutside(const ASFixed box[4], PDFLayer::InnerLists inner) {
    const bool deep = inner == PDFLayer::InnerLists::Cleaned;
    int n = 0;
    for (PDFLayer* l = first; l;) {
        // Inner content is trimmed before the layer itself is tested, so a form that reaches into
        // the box still loses its parts outside.
        if (deep && l->innerList()) {
            const int k = l->innerList()->removeOutside(box, PDFLayer::InnerLists::Cleaned);
            if (k > 0)
                l->markModified();
            n += k;
        }
        if (!l->intersectsBox(box, PDFLayer::BoxTest::PerSubpath)) {
            l = remove(l);
            ++n;
        } else {
            l = l->next;
        }
    }
    return n;
}

// Walks from the top down while `set` gathers the opaque rectangles met so far, so a layer is
// compared only with what is painted above it. The set belongs to the caller and may already hold
// rectangles.
int PDFLayerList::removeCovered(RectangleSet& set, PDFLayer::InnerLists inner) {
    const bool deep = inner == PDFLayer::InnerLists::Cleaned;
    int n = 0;
    for (PDFLayer* l = last; l;) {
        PDFLayer* before = l->previous;
        if (!l->isPainted()) {
            l = before;
            continue;
        }
        double box[4];
        if (!l->getBBox(box, {.clipped = true, .withLineWidth = true})) {
            // No box known (PostScript, plain XObjects) or nothing left inside its clip: a
            // layer whose box is unknown stays.
            ASFixed probe[4];
            // Tells the two cases apart: if this box is known although the clipped one is not, the
            // clip leaves nothing of the layer and it goes.
            if (l->getFixedBBox(probe, PDFLayer::LineWidth::Included)) {
                remove(l);
                ++n;
            }
        } else if (set.covers(box, 0.01)) {
            remove(l);
            ++n;
        } else if (l->isRectangular() && l->knocksOut()) {
            // Only a rectangle that knocks out what lies below may hide other layers; its box is
            // already cut to its clip.
            set.add(box, 2);
        } else if (deep && l->innerList()) {
            // The inner list works on the same set, so a rectangle found inside a form can also
            // cover layers beneath that form.
            const int k = l->innerList()->removeCovered(set, PDFLayer::InnerLists::Cleaned);
            if (k > 0)
                l->markModified();
            n += k;
        }
        l = before;
    }
    return n;
}

int PDFLayerList::removeUnprinted(CosObj resources, const ASAtom* inks, int count,
                                  UnprintedText texts) {
    const bool text = texts == UnprintedText::Included;
    auto skipsText = [text](PDFLayer* l) { return !text && l->getKind() == PDFLayer::kText; };
    // With inks given, a layer prints when it uses one of them, knockouts counted. Without inks,
    // it prints unless it paints white, and text left out by the flag counts as printing.
    auto prints = [&](PDFLayer* l) {
        if (count > 0)
            return l->usesColorants(resources, inks, count, PDFLayer::Knockouts::Counted);
        return skipsText(l) || !l->paintsWhite(false);
    };
    // Text the flag leaves out is never removed.
    auto candidate = [&](PDFLayer* l) { return !skipsText(l) && !prints(l); };
    int removed = 0;
    // Leading layers print over nothing but paper.
    PDFLayer* l = first;
    // Removes unprinted layers from the bottom up to the first painted one that stays. That layer
    // still lies on bare paper, so its white pixels can be masked. Unpainted layers are passed
    // over and kept.
    while (l) {
        PDFLayer* next = l->next;
        if (l->isPainted()) {
            if (!candidate(l)) {
                l->maskWhitePixels(text);
                l = next;
                break;
            }
            remove(l);
            ++removed;
        }
        l = next;
    }
    // From here on a white layer may hide something, so it goes or is masked only when no printing
    // layer lies beneath its box. Without a known box it is left alone.
    while (l) {
        PDFLayer* next = l->next;
        const bool isCandidate = l->isPainted() && candidate(l);
        if (l->isPainted() && (isCandidate || l->canMaskWhite())) {
            ASFixed box[4];
            if (l->getFixedBBox(box, PDFLayer::LineWidth::Included)) {
                // Boxes are left, top, right, bottom with top above bottom, so intersecting takes
                // the larger left and bottom and the smaller top and right.
                if (const ASFixed* clip = l->clipBox()) {
                    box[0] = std::max(box[0], clip[0]);
                    box[1] = std::min(box[1], clip[1]);
                    box[2] = std::min(box[2], clip[2]);
                    box[3] = std::max(box[3], clip[3]);
                }
                // Pulls each side in by a quarter unit in 16.16 fixed point, so layers that merely
                // touch do not count as lying underneath. A box from 0 to 100 is tested from 0.25
                // to 99.75.
                box[0] += 0x4000;
                box[1] -= 0x4000;
                box[2] -= 0x4000;
                box[3] += 0x4000;
                bool underneath = false;
                if (box[0] < box[2] && box[3] < box[1])
                    for (PDFLayer* b = l->previous; b && !underneath; b = b->previous)
                        underneath = b->isPainted() &&
                                     b->intersectsBox(box, PDFLayer::BoxTest::Bounds) && prints(b);
                if (!underneath) {
                    if (isCandidate) {
                        remove(l);
                        ++removed;
                    } else {
                        l->maskWhitePixels(text);
                    }
                }
            }
        }
        l = next;
    }
    return removed;
}

void PDFLayerList::prependClipRect(const ASFixed box[4]) {
    const ASInt32 kinds[1] = {6};
    // Turns fixed-point edges into origin and size: left 0, top 792, right 612, bottom 0 become 0,
    // 0, 612, 792.
    const double coords[4] = {box[0] / 65536.0, box[3] / 65536.0, (box[2] - box[0]) / 65536.0,
                              (box[1] - box[3]) / 65536.0};
    auto* clip = new PDFPathLayer(kinds, 1, coords, 4, 16, nullptr, PDFLayer::ClipFit::Exact);
    // The clip gets its parts from a fresh graphics state, so it does not depend on the layers it
    // is put in front of.
    PDFGState fresh;
    clip->setMatrix(fresh.matrix, PDFLayer::OwnPart::IfGiven);
    clip->setLineState(&fresh.line, PDFLayer::OwnPart::IfGiven);
    clip->setColorState(&fresh.color, PDFLayer::OwnPart::IfGiven);
    clip->setGSExtParams(&fresh.ext, PDFLayer::OwnPart::IfGiven);
    PDFLayer* oldFirst = first;
    insert(clip, oldFirst);
    // The layers after it keep their own look: the first one carries the complete state.
    if (oldFirst)
        oldFirst->materializeState();
    // The old layers also get the box itself, which box calculations such as `getFixedBBox` read
    // without looking for the clip layer.
    for (PDFLayer* l = oldFirst; l; l = l->next)
        l->setClipBox(box);
}

// Unites the boxes of the painted layers. Layers without a known box are left out, and `out` is
// untouched when the answer is false.
bool PDFLayerList::getFixedBBox(ASFixed out[4], ClipBoxes clipBoxes) {
    bool any = false;
    for (PDFLayer* l = first; l; l = l->next) {
        if (!l->isPainted())
            continue;
        ASFixed b[4];
        if (!l->getFixedBBox(b, PDFLayer::LineWidth::Included))
            continue;
        if (clipBoxes == ClipBoxes::Applied && l->clipBox())
            intersectFixedRect(b, l->clipBox());
        // A box clipped away to nothing must not stretch the union.
        if (isEmptyFixedRect(b))
            continue;
        if (!any)
            std::copy(b, b + 4, out);
        else
            unionFixedRect(out, b);
        any = true;
    }
    return any;
}

// Moves the whole of `other` in front of `successor`, or to the end when that is null. Each layer
// goes directly before the same successor, so A, B put before S end up as A, B, S. `other` is left
// empty but not deleted.
void PDFLayerList::splice(PDFLayerList& other, PDFLayer* successor) {
    while (PDFLayer* l = other.first) {
        // The block keeps its own parts; unlinking the first layer hands nothing on.
        other.first = l->next;
        if (other.first)
            other.first->previous = nullptr;
        else
            other.last = nullptr;
        --other.count;
        l->previous = l->next = nullptr;
        insert(l, successor);
    }
}

int PDFLayerList::flattenForms(CosObj resources, PDFObjSet* fonts, ASAtom prefix, int& counter) {
    int flattened = 0;
    for (PDFLayer* l = first; l;) {
        // Read before the call, because flattening is given this list and may replace the layer in
        // it. Layers put in its place are not visited by this loop.
        PDFLayer* after = l->next;
        flattened += l->flatten(resources, fonts, *this, prefix, counter);
        l = after;
    }
    return flattened;
}

// ---- Selection and hit tests ----

void PDFLayerList::deselectAll() {
    for (PDFLayer* l = first; l; l = l->next)
        l->deselect();
}

void PDFLayerList::invertSelection(ClipLayers clipLayers) {
    for (PDFLayer* l = first; l; l = l->next)
        l->toggleSelection(clipLayers);
}

bool PDFLayerList::selectIf(LayerCallback callback, void* data, ClipLayers clipLayers) {
    bool any = false;
    for (PDFLayer* l = first; l; l = l->next)
        any = l->selectIf(callback, data, clipLayers) || any;
    return any;
}

// `hit` tells whether a layer was found at the point, while the return value tells whether
// anything is selected. A miss can therefore still answer true because of an earlier selection.
bool PDFLayerList::selectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                            ASFixed t, ClipLayers clipLayers) {
    // Only the topmost layer at the point is selected.
    if (hit)
        *hit = false;
    for (PDFLayer* l = last; l; l = l->previous) {
        bool found = false;
        l->selectAt(point, &found, filter, data, t, clipLayers);
        if (found) {
            if (hit)
                *hit = true;
            return true;
        }
    }
    return hasSelection();
}

bool PDFLayerList::deselectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                              ASFixed t, ClipLayers clipLayers) {
    if (hit)
        *hit = false;
    for (PDFLayer* l = last; l; l = l->previous) {
        bool found = false;
        l->deselectAt(point, &found, filter, data, t, clipLayers);
        if (found) {
            if (hit)
                *hit = true;
            // Just the topmost layer found is handled; the answer then tells whether any selection
            // is left.
            break;
        }
    }
    return hasSelection();
}

bool PDFLayerList::selectInRect(const ASFixed rect[4], ClipLayers clipLayers) {
    bool any = false;
    for (PDFLayer* l = first; l; l = l->next)
        any = l->selectInRect(rect, clipLayers) || any;
    return any;
}

bool PDFLayerList::deselectInRect(const ASFixed rect[4], ClipLayers clipLayers) {
    bool any = false;
    for (PDFLayer* l = first; l; l = l->next)
        any = l->deselectInRect(rect, clipLayers) || any;
    return any;
}

int PDFLayerList::forEachSelected(LayerCallback callback, void* data) {
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next)
        if (l->callIfSelected(callback, data))
            ++n;
    return n;
}

// Asks from the top down and passes on the first layer reported, or null when nothing is hit.
PDFLayer* PDFLayerList::hitTest(const ASFixed point[2], LayerCallback filter, void* data, ASFixed t,
                                ClipLayers clipLayers) {
    for (PDFLayer* l = last; l; l = l->previous)
        if (PDFLayer* hit = l->hitTest(point, filter, data, t, clipLayers))
            return hit;
    return nullptr;
}

PDFLayer* PDFLayerList::hitTestRect(const ASFixed rect[4], ClipLayers clipLayers) {
    for (PDFLayer* l = last; l; l = l->previous)
        if (PDFLayer* hit = l->hitTestRect(rect, clipLayers))
            return hit;
    return nullptr;
}

// The first layer from the top that reports a colour at the point wins; layers below it are not
// asked.
PDFLayer* PDFLayerList::getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                                   LayerCallback filter, void* data, ASFixed t) {
    for (PDFLayer* l = last; l; l = l->previous)
        if (PDFLayer* hit = l->getColorAt(space, components, point, filter, data, t))
            return hit;
    return nullptr;
}

// Answers how many layers of this list reported a transformation. Clips are copied before the
// layer moves, so those shared with unselected layers stay in place.
int PDFLayerList::transformSelected(const double m[6], PDFLayer::Clip clip) {
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next) {
        // A layer moving with its clips first takes its own copies of the clips it shares with
        // layers that stay.
        if (clip == PDFLayer::Clip::Follows && l->selected && l->isSelectedOrHidden())
            l->takeOwnClips(*this);
        if (l->transformIfSelected(m, clip))
            ++n;
    }
    return n;
}

// Applies to all layers in the list, whether selected or not.
void PDFLayerList::transformOwnParts(const double m[6], const double* box) {
    for (PDFLayer* l = first; l; l = l->next)
        l->transformOwnParts(m, box);
}
