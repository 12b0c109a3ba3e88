// The page rewriting passes that run over the page model between parsing and writing.
#include "pdf/layers/pdf_page.h"

#include <algorithm>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_optional_content.h"
#include "pdf/fonts/pdf_font_set.h"
#include "pdf/layers/rectangle_set.h"

bool PDFPage::removeEmptyGroups(PDFLayer::InnerLists inner) {
    bool any = main_->removeEmptyGroups(inner);
    // The call stands left of || so that it runs even when the main list has already reported a
    // removal; swapped round, the patterns would be skipped.
    if (patterns_)
        any = patterns_->removeEmptyGroups(inner) || any;
    return any;
}

// Prunes a dictionary that belongs to this page alone, which is why it starts from ownResources
// and not writableResources. An exception gives false even if some entries are already gone.
bool PDFPage::removeUnusedResources(PDPage page, ResourcePrune prune) {
    bool result = false;
    DURING
    CosObj resources = ownResources(page);
    if (CosObjGetType(resources) == CosDict) {
        result = main_->removeUnusedResources(resources, prune);
        if (prune.deep && patterns_) {
            // The layers of the pattern list are pruned with the same options except kept, which
            // applies to the page's own dictionary only.
            ResourcePrune inner = prune;
            inner.kept = nullptr;
            for (PDFLayer* l = patterns_->first; l; l = l->next)
                result = l->removeUnusedResources(inner) || result;
        }
    }
    HANDLER
    result = false;
    END_HANDLER
    return result;
}

// Returns the page's dictionary as it is, even one inherited or shared with other pages, and
// creates one only when there is none. Use ownResources before removing keys.
CosObj PDFPage::writableResources(PDPage page) {
    CosObj resources = PDPageGetCosResources(page);
    if (CosObjGetType(resources) == CosDict)
        return resources;
    CosObj pageObj = PDPageGetCosObj(page);
    resources = CosNewDict(CosObjGetDoc(pageObj), true, 1);
    CosDictPutKeyString(pageObj, "Resources", resources);
    // The cached dictionary follows only when the model's own page was changed; the writers may
    // pass a different target page.
    if (page_ == page)
        pageResources_ = resources;
    return resources;
}

// Returns a dictionary whose keys can be changed without affecting other pages, or a null object
// when the page has no resources; callers must check the type.
CosObj PDFPage::ownResources(PDPage page) {
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj resources = PDPageGetCosResources(page);
    if (CosObjGetType(resources) != CosDict)
        return CosNewNull();
    CosObj own = CosDictGetKeyString(pageObj, "Resources");
    // Two cases need a copy: the dictionary is inherited, so the page's own entry differs from it,
    // or it is an indirect object that other pages may refer to as well. A direct dictionary in
    // the page itself is returned unchanged.
    if (!CosObjEqual(own, resources) || CosObjIsIndirect(resources)) {
        CosDoc doc = CosObjGetDoc(pageObj);
        // Only the top level is rebuilt; the values are entered as they are, so an indirect Font
        // dictionary, for instance, is still shared.
        CosObj copy = CosNewDict(doc, true, pdfDictSize(resources));
        for (const PDFEntry& e : pdfEntries(resources))
            CosDictPut(copy, CosNameValue(e.key), e.value);
        CosDictPutKeyString(pageObj, "Resources", copy);
        resources = copy;
        if (page_ == page)
            pageResources_ = copy;
    }
    return resources;
}

// The result adds up both lists and counts a dropped Properties dictionary as one more: 3 from the
// page, 2 from the patterns and the dictionary give 6. If the dictionary step raises, the layer
// counts are still returned.
int PDFPage::removeOptionalContent(PDPage page) {
    int n = main_->removeOptionalContent();
    if (patterns_)
        n += patterns_->removeOptionalContent();
    DURING
    CosObj resources = PDPageGetCosResources(page);
    if (CosObjGetType(resources) == CosDict && CosDictKnownKeyString(resources, "Properties")) {
        CosDictRemoveKeyString(resources, "Properties");
        ++n;
    }
    HANDLER
    END_HANDLER
    return n;
}

int PDFPage::removeMarkedSections(const char* prefix, PDFLayer::InnerLists inner) {
    return main_->removeMarkedSections(prefix, inner);
}

int PDFPage::removeOutside(const ASFixed box[4], PDFLayer::InnerLists inner) {
    return main_->removeOutside(box, inner);
}

int PDFPage::removeRedundantClips() {
    return main_->removeRedundantClips(pageBox_);
}

int PDFPage::removeCovered(PDFLayer::InnerLists inner) {
    // pageBox_ is 16.16 in the order left, top, right, bottom, while the set takes x0 y0 x1 y1 in
    // points, hence the swapped indices 3 and 1. A box of 0, 842, 595, 0 becomes 0, 0, 595, 842.
    const double area[4] = {pageBox_[0] / 65536.0, pageBox_[3] / 65536.0, pageBox_[2] / 65536.0,
                            pageBox_[1] / 65536.0};
    RectangleSet set(area, 100);
    return main_->removeCovered(set, inner);
}

int PDFPage::removeUnprinted(const ASAtom* inks, int count, PDFLayerList::UnprintedText texts) {
    // Reads the cached pageResources_, so a method that replaces the page's dictionary has to
    // update that field too.
    return main_->removeUnprinted(pageResources_, inks, count, texts);
}

void PDFPage::prependClipRect(const ASFixed box[4]) {
    main_->prependClipRect(box);
}

int PDFPage::flattenForms(PDPage page) {
    int counter = 0, flattened = 0;
    // flattened is assigned only when the call returns, so an exception yields 0.
    DURING
    flattened = main_->flattenForms(PDPageGetCosResources(page), fonts(), ASAtomNull, counter);
    HANDLER
    END_HANDLER
    return flattened;
}

int PDFPage::wrapInOptionalContent(CosDoc doc, PDPage page, int count, const ASAtom* colorants,
                                   const ASAtom* groups, const ASAtom* stepTypes,
                                   PDFLayerList::UnwrappedLayers unwrapped) {
    const int sum = main_->wrapInOptionalContent(colorants, count, groups, unwrapped);
    // With nothing wrapped, or a negative result, the page's resources are left alone and the
    // value is passed on unchanged.
    if (sum <= 0)
        return sum;
    CosObj resources = writableResources(page);
    // The marked content names the group by its Properties key: the group's name.
    for (int i = 0; i < count; ++i)
        pdfFindOrMakeOCG(doc, resources, groups[i], stepTypes ? stepTypes[i] : ASAtomNull,
                         groups[i]);
    return sum;
}

int PDFPage::removeRegistrationPaint(const ASFixed* box, PDFLayer::RegistrationText text) {
    return main_->removeRegistrationPaint(box, text);
}

// Returns the number of selected layers that have a box and puts their union in out; with none,
// out is all zeros.
int PDFPage::getSelectionBBox(double out[4], PDFLayerList::ClipBoxes clipBoxes) {
    const bool clipped = clipBoxes == PDFLayerList::ClipBoxes::Applied;
    int n = 0;
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
    for (PDFLayer* l = main_->first; l; l = l->next) {
        double b[4];
        if (!l->selected || !l->getBBox(b, {.clipped = clipped, .withLineWidth = true}))
            continue;
        // The first box is copied, not merged, because the zeros in out would pull the union to
        // the origin. Boxes 100 100 200 200 and 150 50 300 180 give 100 50 300 200.
        if (n++ == 0) {
            std::copy(b, b + 4, out);
        } else {
            out[0] = std::min(out[0], b[0]);
            out[1] = std::min(out[1], b[1]);
            out[2] = std::max(out[2], b[2]);
            out[3] = std::max(out[3], b[3]);
        }
    }
    return n;
}
