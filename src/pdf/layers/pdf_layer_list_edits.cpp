// Editing passes of a layer list: merging neighbours, splitting paths, removing and duplicating
// the selection, finding the list and form holding a layer, optional-content groups by colorant
// and copying resources.
#include "pdf/layers/pdf_layer_list.h"

#include <algorithm>
#include <vector>

#include "pdf/layers/pdf_com_layer.h"

// Collapses runs of neighbours into their first layer. Forms are descended into only after their
// own merges, so layers a form has just taken over are merged inside it too.
int PDFLayerList::mergeAdjacent() {
    int removed = 0;
    for (PDFLayer* l = first; l; l = l->next) {
        // The walk stays on l after a merge and tries the new neighbour. If A can take over B and
        // then C, both go while l is still A, and 2 is returned.
        while (l->next && l->mergeWith(l->next)) {
            remove(l->next);
            ++removed;
        }
        if (PDFLayerList* inner = l->innerList()) {
            // Merges inside a form change its content, so the form is marked modified even when
            // nothing changed at this level.
            const int n = inner->mergeAdjacent();
            if (n > 0)
                l->markModified();
            removed += n;
        }
    }
    return removed;
}

// split stands before "|| any" so that it still runs once an earlier layer was split; the other
// order would short-circuit and leave later layers whole.
bool PDFLayerList::splitSelected() {
    bool any = false;
    for (PDFLayer* l = first; l; l = l->next)
        if (l->selected && l->canSplit())
            any = l->split(*this) || any;
    return any;
}

int PDFLayerList::wrapInOptionalContent(const ASAtom* colorants, int count,
                                        const ASAtom* groupNames, UnwrappedLayers unwrapped) {
    const bool remove = unwrapped == UnwrappedLayers::Removed;
    int sum = 0;
    for (PDFLayer* l = first; l;) {
        // Taken before wrapping, because l may be deleted below and layers inserted directly
        // behind it should not be visited.
        PDFLayer* after = l->next;
        const int n = l->wrapInOptionalContent(*this, colorants, count, groupNames);
        sum += n;
        // Only layers that paint are dropped. Markers and operator layers stay, since the layers
        // around them depend on their pairing.
        if (n == 0 && remove && l->isPainted() && !l->isMarker() && !l->isOperatorLayer())
            this->remove(l);
        l = after;
    }
    return sum;
}

void PDFLayerList::copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) {
    for (PDFLayer* l = first; l; l = l->next)
        l->copyResourcesTo(source, target, fonts);
}

int PDFLayerList::removeRegistrationPaint(const ASFixed* box, PDFLayer::RegistrationText text) {
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next)
        n += l->removeRegistrationPaint(box, text);
    return n;
}

// Walks from the end to the start. Each copy goes behind its source and takes the selection, so a
// forward walk would meet the copy as the next selected layer and copy it again without end.
bool PDFLayerList::duplicateSelected() {
    bool any = false;
    for (PDFLayer* l = last; l;) {
        PDFLayer* before = l->previous;
        if (!l->selected) {
            l = before;
            continue;
        }
        // True means the copies were made inside the layer, so the layer itself is not cloned and
        // keeps its selection. Otherwise it is cloned whole.
        if (l->duplicateSelected()) {
            any = true;
            l = before;
            continue;
        }
        PDFLayer* copy = l->clone();
        if (l->getKind() == PDFLayer::kText) {
            // The copy shows its text where the source does; what follows starts after it as
            // it started after the source.
            PDFTextState start;
            l->textPosition(start);
            copy->setTextState(&start, PDFLayer::OwnPart::IfGiven);
        }
        insert(copy, l->next);
        l->selected = false;
        copy->selected = true;
        any = true;
        l = before;
    }
    return any;
}

// Works depth first. A selected form holding just two selected layers loses both, is then empty
// and goes too, which gives 3. Groups dropped by the clean-up are not counted.
int PDFLayerList::removeSelected(bool cleanUp) {
    int removed = 0, here = 0;
    for (PDFLayer* l = last; l;) {
        PDFLayer* before = l->previous;
        if (l->selected) {
            PDFLayerList* inner = l->innerList();
            if (inner && inner->first) {
                const int n = inner->removeSelected(cleanUp);
                if (n > 0)
                    l->markModified();
                removed += n;
                // The form stays selected only while something inside it still is, so its flag
                // keeps matching its content.
                l->selected = inner->hasSelection();
            }
            // Covers layers without an inner list, forms whose inner list was empty from the start
            // and forms emptied just now.
            if (!inner || !inner->first) {
                remove(l);
                ++removed;
                ++here;
            }
        }
        l = before;
    }
    // Only removals from this list count here; the recursive calls have already cleaned the inner
    // lists.
    if (here > 0 && cleanUp)
        removeEmptyGroups(PDFLayer::InnerLists::Left);
    return removed;
}

PDFLayer* PDFLayerList::removeTextObject(PDFLayer* layer) {
    while (layer) {
        // The kind is read first because remove deletes the layer.
        const bool end = layer->getKind() == PDFLayer::kEndText;
        layer = remove(layer);
        if (end)
            break;
    }
    return layer;
}

// Compares pointers only and never reads through the argument.
PDFLayerList* PDFLayerList::findOwner(PDFLayer* layer) {
    if (!layer)
        return nullptr;
    for (PDFLayer* l = last; l; l = l->previous) {
        if (l == layer)
            return this;
        if (PDFLayerList* inner = l->innerList())
            if (PDFLayerList* owner = inner->findOwner(layer))
                return owner;
    }
    return nullptr;
}

// For a path, a q and an open form holding a text and then the target, counter grows by 2 (path
// and text) and the form is returned. With a null parent, a target directly in this list also
// gives null. After a failed search counter keeps what it gained.
PDFLayer* PDFLayerList::findContainerForm(PDFLayer* parent, PDFLayer* target, int& counter) {
    if (!target)
        return nullptr;
    for (PDFLayer* l = first; l; l = l->next) {
        if (l == target)
            return parent;
        if (l->getKind() == PDFLayer::kForm) {
            PDFLayerList* inner = l->innerList();
            if (inner && inner->first) {
                // The nested call gets l as its parent, which is never null, so a null answer can
                // only mean that the target is not inside.
                if (PDFLayer* form = inner->findContainerForm(l, target, counter))
                    return form;
            } else if (l->isPainted()) {
                ++counter;
            }
            continue;
        }
        if (!l->isOperatorLayer())
            ++counter;
    }
    return nullptr;
}

namespace {

// The first box is copied rather than united, since out holds no values until then.
void unitePoints(double out[4], const double b[4], bool& any) {
    if (!any) {
        std::copy(b, b + 4, out);
    } else {
        out[0] = std::min(out[0], b[0]);
        out[1] = std::min(out[1], b[1]);
        out[2] = std::max(out[2], b[2]);
        out[3] = std::max(out[3], b[3]);
    }
    any = true;
}

} // namespace

bool PDFLayerList::getBBox(double out[4], PDFLayer::BBoxOptions which) {
    bool any = false;
    // Collected locally so that the caller's out stays untouched when no layer has a box.
    double united[4];
    for (PDFLayer* l = first; l; l = l->next) {
        double b[4];
        if (l->isPainted() && l->getBBox(b, which))
            unitePoints(united, b, any);
    }
    if (any)
        std::copy(united, united + 4, out);
    return any;
}

bool PDFLayerList::getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants,
                                   int count, PDFLayer::BBoxOptions which) {
    bool any = false;
    double united[4];
    for (PDFLayer* l = first; l; l = l->next) {
        double b[4];
        if (l->getColorantBBox(b, resources, colorants, count, which))
            unitePoints(united, b, any);
    }
    if (any)
        std::copy(united, united + 4, out);
    return any;
}

int PDFLayerList::countWhiteObjects(CosObj resources, const ASAtom* inks, int count,
                                    const ASFixed* box) {
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next)
        if (l->isWhiteFor(resources, inks, count, box))
            ++n;
    return n;
}

namespace {

// Boxes (x0 y0 x1 y1) overlapping by at least half a point on both axes.
bool overlapsByHalfAPoint(const double a[4], const double b[4]) {
    // With a spanning 0 to 10 in x, a b starting at 9.4 passes (10 >= 9.9) and one starting at 9.6
    // fails (10 < 10.1). A hairline well inside the other box still counts, because the distances
    // are measured between opposite edges.
    return b[2] - 0.5 >= a[0] && a[2] >= b[0] + 0.5 && b[3] - 0.5 >= a[1] && a[3] >= b[1] + 0.5;
}

} // namespace

bool PDFLayerList::reorderSelected(PDFLayer::Toward toward, PDFLayer::Reorder how) {
    const bool toFront = toward == PDFLayer::Toward::Front;
    // The boundary: the first unselected layer seen from the end the layers move toward.
    PDFLayer* boundary = toFront ? last : first;
    while (boundary && boundary->selected)
        boundary = toFront ? boundary->previous : boundary->next;
    // Everything is selected or the list is empty, so there is nothing to move past.
    if (!boundary)
        return false;
    // Collected before any move, as moving relinks the list. The layer nearest the boundary comes
    // first and each later one lands between it and the boundary, which keeps their order: A and B
    // selected before C become C A B toward the front.
    std::vector<PDFLayer*> moving;
    for (PDFLayer* l = toFront ? boundary->previous : boundary->next; l;
         l = toFront ? l->previous : l->next)
        if (l->selected)
            moving.push_back(l);
    bool moved = false;
    for (PDFLayer* l : moving) {
        l->reorderSelected(toward, how);
        moved = true;
        PDFLayer* mark = nullptr;
        double box[4];
        // A stepwise move ends just beyond the nearest painting layer that overlaps this one, or
        // beyond the boundary when none does. A layer without a box goes to the boundary as in a
        // full move.
        if (how == PDFLayer::Reorder::Stepwise && l->getBBox(box, {.clipped = true})) {
            for (PDFLayer* o = toFront ? l->next : l->previous; o;
                 o = toFront ? o->next : o->previous) {
                double other[4];
                if (o->isPainted() && o->getBBox(other, {.clipped = true}) &&
                    overlapsByHalfAPoint(box, other)) {
                    mark = o;
                    break;
                }
                if (o == boundary)
                    break;
            }
            if (!mark)
                mark = boundary;
            // A selected layer is not overtaken: the mark steps back to the near side of it. If
            // that is l itself, l already stands where it should.
            if (mark->selected)
                mark = toFront ? mark->previous : mark->next;
            if (mark == l)
                continue;
        }
        const bool text = l->getKind() == PDFLayer::kText;
        if (mark && mark->getKind() == PDFLayer::kText && !text) {
            // The mark stands alone in its own BT ... ET, so the layer can go beside it. A new
            // BT starts at the origin: the string after it carries its position.
            if (!mark->previous || mark->previous->getKind() != PDFLayer::kBeginText) {
                // The position is fixed while the string still stands in its old text object;
                // after the new BT it could no longer be derived from the strings before it.
                mark->keepTextPosition();
                insert(new PDFEndTextLayer(), mark);
                insert(new PDFBeginTextLayer(), mark);
            }
            if (!mark->next || mark->next->getKind() != PDFLayer::kEndText) {
                PDFLayer* after = mark->next;
                after->keepTextPosition();
                insert(new PDFEndTextLayer(), after);
                insert(new PDFBeginTextLayer(), after);
            }
            // The mark becomes the ET or BT around the string. Moving past B in BT A B C ET toward
            // the front gives BT A ET, BT B ET, the layer, BT C ET.
            mark = toFront ? mark->next : mark->previous;
        }
        // Read before the move, because the clips are found by walking back from where the layer
        // stands.
        const std::vector<PDFLayer*> oldClips = l->governingClips();
        PDFLayer* anchor = mark ? mark : boundary;
        if (toFront)
            move(l, anchor->next);
        else
            move(l, anchor);
        if (text) {
            // Text outside a text object gets one of its own.
            const bool inside =
                l->previous &&
                (l->previous->getKind() == PDFLayer::kText ||
                 l->previous->getKind() == PDFLayer::kBeginText) &&
                l->next &&
                (l->next->getKind() == PDFLayer::kText || l->next->getKind() == PDFLayer::kEndText);
            if (!inside) {
                insert(new PDFBeginTextLayer(), l);
                insert(new PDFEndTextLayer(), l->next);
            }
            continue;
        }
        // The clips that governed the layer at its old place, in every group around it, go
        // with it where they do not govern it at the new place.
        const std::vector<PDFLayer*> newClips = l->governingClips();
        std::vector<PDFLayer*> clips;
        // Clips are compared by identity, so one that governs both places is not applied twice.
        for (PDFLayer* o : oldClips)
            if ((o->getKind() == PDFLayer::kPath || o->getKind() == PDFLayer::kText) &&
                std::find(newClips.begin(), newClips.end(), o) == newClips.end())
                clips.push_back(o);
        if (clips.empty())
            continue;
        auto* save = new PDFSaveLayer();
        insert(save, l);
        // Copied clips bring their own matrices, so the pair records the matrix in force at the q.
        // The Q gets the same one, as it restores the state saved there.
        save->setMatrix(save->findMatrix(), PDFLayer::OwnPart::IfGiven);
        auto* restore = new PDFRestoreLayer();
        insert(restore, l->next);
        restore->setMatrix(save->findMatrix(), PDFLayer::OwnPart::IfGiven);
        // In content order, the outermost first.
        PDFLayer::insertClipCopies(*this, {clips.rbegin(), clips.rend()}, l);
    }
    // A group or text object whose only content moved away is now empty and goes.
    if (moved)
        removeEmptyGroups(PDFLayer::InnerLists::Left);
    return moved;
}
