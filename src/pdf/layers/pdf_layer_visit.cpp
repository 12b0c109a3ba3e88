// Tools working on the layers from outside: a graphics state taken over at a layer, layers
// replaced by what a visitor makes of them (text moved out of its text object), and text moved
// within its text matrix.
#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_text_layer.h"

namespace {

bool colourDiffers(const PDFColorState& a, const PDFColorState& b) {
    return !a.isEqualFill(b) || !a.isEqualStroke(b) || a.intent != b.intent ||
           a.unsetMask != b.unsetMask;
}

} // namespace

void PDFLayer::setGraphicsState(const PDFGState& g, CosDoc doc) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* m = findMatrix();
    double oldMatrix[6];
    std::copy(m ? m : identity, (m ? m : identity) + 6, oldMatrix);
    const PDFLineState* l = findLineState();
    const PDFColorState* k = findColorState();
    const PDFGSExtParams* e = findGSExtParams();
    // Copies: the effective parts may be this layer's own, which change below.
    PDFLineState oldLine;
    if (l)
        oldLine = *l;
    PDFColorState oldColour;
    if (k)
        oldColour = *k;
    PDFGSExtParams oldExt;
    if (e)
        oldExt = *e;
    const bool matrixChanged = !isMatrixNear(oldMatrix, g.matrix, 1e-4, 1e-4);
    const bool lineChanged = !l || !oldLine.isEqual(g.line);
    const bool colourChanged = !k || colourDiffers(oldColour, g.color);
    const bool extChanged = !e || !oldExt.isEqual(g.ext, {});
    if (next) {
        if (matrixChanged && !next->parts().matrix)
            next->setMatrix(oldMatrix, PDFLayer::OwnPart::Forced);
        if (lineChanged && !next->parts().line && l)
            next->setLineState(&oldLine, PDFLayer::OwnPart::IfGiven);
        if (colourChanged && !next->parts().color && k)
            next->setColorState(&oldColour, PDFLayer::OwnPart::IfGiven);
        if (extChanged) {
            if (!next->parts().ext && e)
                next->setGSExtParams(&oldExt, PDFLayer::OwnPart::IfGiven);
            // What the new state introduces ends before the next layer.
            if (next->parts().ext && !oldExt.setsAllOf(g.ext))
                next->editParts().ext.edit()->prependDefault(doc);
        }
    }
    const bool first = !previous;
    if (matrixChanged || (first && !parts().matrix))
        setMatrix(g.matrix, PDFLayer::OwnPart::IfGiven);
    if (lineChanged || (first && !parts().line))
        setLineState(&g.line, PDFLayer::OwnPart::IfGiven);
    if (colourChanged || (first && !parts().color)) {
        if (parts().color) {
            PDFColorState* own = editParts().color.edit();
            own->fillSpace.CopyFrom(g.color.fillSpace);
            own->strokeSpace.CopyFrom(g.color.strokeSpace);
            own->fill = g.color.fill;
            own->stroke = g.color.stroke;
            own->fillPattern = g.color.fillPattern;
            own->strokePattern = g.color.strokePattern;
            own->intent = g.color.intent;
            own->intentNumber = g.color.intentNumber;
            own->unsetMask = g.color.unsetMask;
        } else {
            setColorState(&g.color, PDFLayer::OwnPart::IfGiven);
        }
    }
    if (extChanged || (first && !parts().ext)) {
        setGSExtParams(&g.ext, PDFLayer::OwnPart::IfGiven);
        // What the old state set and the new one does not ends here.
        if (extChanged && !g.ext.setsAllOf(oldExt))
            editParts().ext.edit()->prependDefault(doc);
    }
}

PDFLayer* PDFLayer::visit(PDFLayerList& list, double firstValue, double secondValue,
                          LayerVisitCallback callback, void* data, int& count) {
    PDFLayer* replacement = callback ? callback(this, firstValue, secondValue, data) : nullptr;
    if (!replacement)
        return this;
    if (next && replacement->hasOwnMatrix()) {
        auto* save = new PDFSaveLayer();
        list.insert(save, this);
        save->takeStateParts(this, TextPart::Left);
        save->materializeState();
        auto* restore = new PDFRestoreLayer();
        list.insert(restore, next);
        restore->adoptMissingParts(save);
    }
    list.insert(replacement, next);
    replacement->selected = selected;
    list.remove(this);
    ++count;
    return replacement;
}

bool PDFTextLayer::transform(const double t[6], Clip clip) {
    if (!makeOwnTextState())
        return false;
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* found = findMatrix();
    double c[6], inverse[6], u[6];
    std::copy(found ? found : identity, (found ? found : identity) + 6, c);
    std::copy(c, c + 6, inverse);
    // A singular matrix stands in for its own inverse.
    InvertMatrixChecked(inverse);
    MultiplyMatrixReversed(u, t, c);
    MultiplyMatrixReversed(u, inverse, u);
    editParts().text.edit()->transform(u);
    if (clip == Clip::Follows) {
        clip_.reset();
        // A text clip is all the clip strings of its text object: they move together (a
        // selected one moves itself).
        if (isClip() && previous && previous->getKind() == kText && previous->isClip()) {
            if (!previous->selected)
                previous->transform(t, PDFLayer::Clip::Follows);
        } else if (previous && previous->isOperatorLayer()) {
            transformClip(t);
        }
    }
    return true;
}

void PDFTextLayer::setGraphicsState(const PDFGState& g, CosDoc doc) {
    PDFLayer::setGraphicsState(g, doc);
    const PDFTextState* current = findTextState();
    const bool differs = !current || !current->isEqual(g.text, {.samePosition = true,
                                                                .compareRenderMode = true,
                                                                .offsetTolerance = 1e-4,
                                                                .linearTolerance = 1e-4});
    if (differs && next && !next->hasOwnTextState() && current) {
        PDFTextState after(*current);
        after.showText(bytes(), length());
        next->setTextState(&after, PDFLayer::OwnPart::IfGiven);
    }
    if (differs || (!parts().text && !previous))
        setTextState(&g.text, PDFLayer::OwnPart::IfGiven);
}

PDFLayer* PDFTextLayer::replaceBy(PDFLayerList& list, PDFLayer* replacement, Enclose enclose,
                                  int& count) {
    if (previous && previous->getKind() == kBeginText)
        list.remove(previous);
    else if (previous)
        list.insert(new PDFEndTextLayer(), this);
    if (next && next->getKind() == kEndText)
        list.remove(next);
    else if (next)
        list.insert(new PDFBeginTextLayer(), next);
    const bool follows = next != nullptr;
    list.insert(replacement, next);
    if (enclose == Enclose::WhereLayersFollow && follows && replacement->hasOwnMatrix()) {
        auto* save = new PDFSaveLayer();
        list.insert(save, this);
        save->takeStateParts(this, TextPart::Left);
        save->materializeState();
        auto* restore = new PDFRestoreLayer();
        list.insert(restore, replacement->next);
        restore->adoptMissingParts(save);
    }
    replacement->selected = selected;
    list.remove(this);
    ++count;
    return replacement;
}

PDFLayer* PDFTextLayer::visitText(PDFLayerList& list, TextVisitCallback callback, void* data,
                                  int& count) {
    if (!callback || !makeOwnTextState())
        return this;
    PDFLayer* replacement = callback(data, *editParts().text.edit(), bytes(), length());
    if (!replacement)
        return this;
    if (next && next->getKind() == kText)
        static_cast<PDFTextLayer*>(next)->makeOwnTextState();
    return replaceBy(list, replacement, Enclose::Never, count);
}

PDFLayer* PDFTextLayer::visit(PDFLayerList& list, double firstValue, double secondValue,
                              LayerVisitCallback callback, void* data, int& count) {
    PDFLayer* replacement = callback ? callback(this, firstValue, secondValue, data) : nullptr;
    if (!replacement)
        return this;
    makeOwnTextState();
    if (next && next->getKind() == kText)
        static_cast<PDFTextLayer*>(next)->makeOwnTextState();
    return replaceBy(list, replacement, Enclose::WhereLayersFollow, count);
}

PDFLayer* PDFFormLayer::visit(PDFLayerList& list, double firstValue, double secondValue,
                              LayerVisitCallback callback, void* data, int& count) {
    if (!open_)
        return this;
    const int n = list_.visit(object_, firstValue, secondValue, callback, data);
    if (n > 0)
        modified_ = true;
    count += n;
    return this;
}

PDFLayer* PDFFormLayer::visitText(PDFLayerList& list, TextVisitCallback callback, void* data,
                                  int& count) {
    if (!open_)
        return this;
    const int n = list_.visitText(callback, data);
    if (n > 0)
        modified_ = true;
    count += n;
    return this;
}

int PDFLayerList::visit(CosObj resources, double firstValue, double secondValue,
                        LayerVisitCallback callback, void* data) {
    int count = 0;
    for (PDFLayer* l = first; l;) {
        PDFLayer* now = l->visit(*this, firstValue, secondValue, callback, data, count);
        l = now->next;
    }
    return count;
}

int PDFLayerList::visitText(TextVisitCallback callback, void* data) {
    int count = 0;
    for (PDFLayer* l = first; l;) {
        PDFLayer* now =
            l->selected || l->innerList() ? l->visitText(*this, callback, data, count) : l;
        l = now->next;
    }
    return count;
}
