/*
 * Walks a layer list depth first, entering each form that has an inner list with the resources the
 * form answers. Change counts are summed on the way back, so each form enclosing a change is
 * marked, however deep.
 */
#include "pdf/doc/page_layer_walk.h"

#include "pdf/layers/pdf_form_layer.h"

int visitPageLayers(PDFLayerList& list, CosObj resources, const PageLayerVisitor& visit) {
    int count = 0;
    for (PDFLayer* l = list.first; l; l = l->next) {
        if (l->getKind() != PDFLayer::kForm) {
            count += visit(list, l, resources);
            continue;
        }
        auto* form = static_cast<PDFFormLayer*>(l);
        if (PDFLayerList* inner = form->innerList()) {
            const int n = visitPageLayers(*inner, form->formResources(resources), visit);
            if (n > 0)
                form->markModified();
            count += n;
        }
    }
    return count;
}
