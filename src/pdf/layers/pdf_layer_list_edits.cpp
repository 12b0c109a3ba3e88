// Editing passes of a layer list: merging neighbours, splitting paths, duplicating the
// selection, optional-content groups by colorant and copying resources.
#include "pdf/layers/pdf_layer_list.h"

#include <algorithm>

int PDFLayerList::mergeAdjacent() {
    int removed = 0;
    for (PDFLayer* l = first; l; l = l->next) {
        while (l->next && l->mergeWith(l->next)) {
            remove(l->next);
            ++removed;
        }
        if (PDFLayerList* inner = l->innerList()) {
            const int n = inner->mergeAdjacent();
            if (n > 0)
                l->markModified();
            removed += n;
        }
    }
    return removed;
}

bool PDFLayerList::splitSelected() {
    bool any = false;
    for (PDFLayer* l = first; l; l = l->next)
        if (l->selected && l->canSplit())
            any = l->split(*this) || any;
    return any;
}

int PDFLayerList::wrapInOptionalContent(const ASAtom* colorants, int count,
                                        const ASAtom* groupNames, bool remove) {
    int sum = 0;
    for (PDFLayer* l = first; l;) {
        PDFLayer* after = l->next;
        const int n = l->wrapInOptionalContent(*this, colorants, count, groupNames);
        sum += n;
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

int PDFLayerList::removeRegistrationPaint(const ASFixed* box, bool flag) {
    int n = 0;
    for (PDFLayer* l = first; l; l = l->next)
        n += l->removeRegistrationPaint(box, flag);
    return n;
}

bool PDFLayerList::duplicateSelected() {
    bool any = false;
    for (PDFLayer* l = last; l;) {
        PDFLayer* before = l->previous;
        if (!l->selected) {
            l = before;
            continue;
        }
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
            copy->setTextState(&start, false);
        }
        insert(copy, l->next);
        l->selected = false;
        copy->selected = true;
        any = true;
        l = before;
    }
    return any;
}

namespace {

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

bool PDFLayerList::getBBox(double out[4], bool clipped, bool withLineWidth) {
    bool any = false;
    double united[4];
    for (PDFLayer* l = first; l; l = l->next) {
        double b[4];
        if (l->isPainted() && l->getBBox(b, clipped, withLineWidth))
            unitePoints(united, b, any);
    }
    if (any)
        std::copy(united, united + 4, out);
    return any;
}

bool PDFLayerList::getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants,
                                   int count, bool clipped, bool withLineWidth) {
    bool any = false;
    double united[4];
    for (PDFLayer* l = first; l; l = l->next) {
        double b[4];
        if (l->getColorantBBox(b, resources, colorants, count, clipped, withLineWidth))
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
