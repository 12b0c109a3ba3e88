// Editing passes of a layer list: merging neighbours, splitting paths, optional-content groups
// by colorant and copying resources.
#include "pdf/layers/pdf_layer_list.h"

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
