/*
 * Turns up to six halftone screens into ExtGState resources of one resource dictionary and picks,
 * for a layer, the resource its object class calls for. prepare fills the slots and has to run
 * before the lookups, which just read them. A class slot left empty makes the lookup fall back to
 * the slot for all objects. The screens are plain pointers that are not deleted here, while the
 * prepared resource objects are owned by the group.
 */
#include "pdf/layers/halftone_group.h"

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/layers/pdf_layer.h"

namespace {

// The key of an equal entry, else the dictionary entered under a new "hs" key.
PDFExtGSObject* enterScreen(CosObj extGStates, CosObj dict, int& counter) {
    // The object handed on is the one the dictionary holds for the key, not the equal one just
    // built, so equal screens end up sharing an entry.
    CosObj found;
    ASAtom key = pdfDictKeyOfValue(extGStates, dict, &found);
    if (key == ASAtomNull) {
        key = pdfUniqueKey(extGStates, "hs", counter);
        CosDictPut(extGStates, key, dict);
        found = dict;
    }
    return new PDFExtGSObject(key, found);
}

} // namespace

HalftoneGroup::HalftoneGroup(PDFHalftone* all, PDFHalftone* images, PDFHalftone* masks,
                             PDFHalftone* shadings, PDFHalftone* paths, PDFHalftone* text)
    : halftones_{all, images, masks, shadings, paths, text} {}

HalftoneGroup::HalftoneGroup(const HalftoneGroup& other) {
    for (int i = 0; i < 6; ++i)
        halftones_[i] = other.halftones_[i];
}

// Defined here because the unique_ptr members need the complete PDFExtGSObject to delete it; the
// header just declares that class.
HalftoneGroup::~HalftoneGroup() = default;

void HalftoneGroup::prepare(CosObj resources, DefaultScreen defaultScreen) {
    // Old entries go first, so a call with something other than a dictionary leaves the slots
    // empty instead of naming resources of an earlier dictionary.
    for (auto& e : extGStates_)
        e.reset();
    if (CosObjGetType(resources) != CosDict)
        return;
    CosDoc doc = CosObjGetDoc(resources);
    CosObj dict =
        pdfDictGetOrNewDict(doc, resources, ASAtomFromString("ExtGState"), {.sizeHint = 3});
    int counter = 1;
    for (int i = 0; i < 6; ++i) {
        if (!halftones_[i])
            continue;
        // A screen given for several classes is built once: with the same pointer in slots 0 and
        // 3, slot 3 takes the name and object of slot 0.
        for (int j = 0; j < i && !extGStates_[i]; ++j)
            if (halftones_[j] == halftones_[i] && extGStates_[j])
                extGStates_[i] = std::make_unique<PDFExtGSObject>(extGStates_[j]->name(),
                                                                  extGStates_[j]->object());
        if (!extGStates_[i])
            extGStates_[i].reset(
                enterScreen(dict, halftones_[i]->newExtGState(CosStorage::Direct), counter));
    }
    if (defaultScreen == DefaultScreen::Entered) {
        CosObj d = CosNewDict(doc, false, 2);
        CosDictPutKeyString(d, "Type", CosNewName(doc, false, ASAtomFromString("ExtGState")));
        CosDictPutKeyString(d, "HT", CosNewName(doc, false, ASAtomFromString("Default")));
        extGStates_[kDefault].reset(enterScreen(dict, d, counter));
    }
}

PDFExtGSObject* HalftoneGroup::getExtGStateFor(PDFLayer* layer) {
    if (!layer || !layer->isPainted())
        return nullptr;
    int slot;
    switch (layer->getKind()) {
    case PDFLayer::kXIma:
    case PDFLayer::kIIma:
        slot = kImages;
        break;
    case PDFLayer::kXImaMask:
    case PDFLayer::kIImaMask:
        slot = kMasks;
        break;
    case PDFLayer::kShade:
        slot = kShadings;
        break;
    case PDFLayer::kPath:
        slot = kPaths;
        break;
    case PDFLayer::kText:
        slot = kText;
        break;
    default:
        return nullptr;
    }
    if (extGStates_[slot])
        return extGStates_[slot].get();
    return extGStates_[kAll].get();
}
