// Selection of layers by mode and the covering questions the ink passes ask.
#include "pdf/layers/pdf_layer.h"

#include "pdf/cos/image_attrs.h"
#include "pdf/layers/rectangle_set.h"

bool PDFLayer::isClippedByText() const {
    int closed = 0;
    for (const PDFLayer* l = previous; l; l = l->previous) {
        PDFLayer* layer = const_cast<PDFLayer*>(l);
        const Kind k = layer->getKind();
        if (k == kRestore) {
            ++closed;
        } else if (k == kSave) {
            if (closed > 0)
                --closed;
        } else if (closed == 0 && k == kText && layer->isClip()) {
            return true;
        }
    }
    return false;
}

void PDFLayer::addBBoxTo(RectangleSet& set) {
    if (isOperatorLayer())
        return;
    double box[4];
    if (getBBox(box, true, true))
        set.add(box, 0.01);
}

bool PDFLayer::isCoveredBy(RectangleSet& set) {
    if (isOperatorLayer())
        return false;
    double box[4];
    return getBBox(box, true, true) && set.intersects(box, 0.5);
}

void PDFLayer::selectByMode(int mode, CosObj resources, const ASAtom* colorants, int count,
                            RectangleSet* set, bool clear) {
    selected = isPainted();
    if (!selected)
        return;
    const Kind kind = getKind();
    const bool covered = set && (isTransparent(true) || (kind != kText && isCoveredBy(*set)));
    if (mode == 1) {
        selected = kind == kText;
    } else if (mode == 2) {
        // Large images are left to the image tools unless text clips them.
        const ImageAttrs* a = getImageInfo();
        const bool large = a && !a->imageMask && a->width > 10 && a->height > 10;
        if (large && usesColorants(resources, colorants, count, false))
            selected = isClippedByText();
    }
    if (clear || covered) {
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
