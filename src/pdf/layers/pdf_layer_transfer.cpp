// Baking transfer functions into layers and setting halftones by object class: the layer
// operations, their list and page passes.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/layers/halftone_group.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_shade_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"
#include "pdf/layers/transfer_record.h"

namespace {

// The shading conversion hands its callback a 32-bit value only: the record and the mapping
// of the shading being converted are kept here for the call.
struct ShadingTransfer {
    TransferRecord* record;
    int count;
    int indices[PDFCSpace::kMaxComponents];
    bool subtractive;
    bool ok;
};
thread_local ShadingTransfer* currentTransfer = nullptr;

void transferShadingColor(const double* in, double* out, ASInt32) {
    ShadingTransfer* t = currentTransfer;
    if (!t)
        return;
    if (!t->record->apply(t->count, t->indices, t->subtractive, in, out))
        t->ok = false;
}

// One colour of a colour part through the record. A coloured pattern keeps its pattern: it
// paints with the graphics state of the content it belongs to (a shading pattern with its own
// ExtGState), not the one where it is used, so the transfer function in force here never
// reaches it. The colour of an uncoloured tiling pattern is given here and goes through it.
bool transferColour(TransferRecord& record, PDFCSpace& space, ASFixed* values) {
    if (space.kind() == PDFCSpace::kPattern && space.components() == 0)
        return true;
    int indices[PDFCSpace::kMaxComponents];
    const int n = record.mapComponents(space, indices);
    if (n <= 0 || record.isIdentityFor(n, indices))
        return true;
    if (!TransferRecord::canApplyTo(space))
        return !space.isLab();
    double v[PDFCSpace::kMaxComponents];
    for (int i = 0; i < n; ++i)
        v[i] = values[i] / 65536.0;
    const bool ok = record.apply(n, indices, TransferRecord::isSubtractive(space), v, v);
    for (int i = 0; i < n; ++i)
        values[i] = DoubleToFixed(v[i]);
    return ok;
}

// A shading pattern whose own ExtGState sets a transfer function: a copy with the function
// baked into its shading and taken out of its ExtGState is entered under a "tf" name, which the
// colour takes; other users of the pattern keep it. False when the bake failed.
bool transferOwnPatternTransfer(CosObj resources, TransferRecordList& records, ASAtom& name) {
    CosObj patterns = CosObjGetType(resources) == CosDict
                          ? CosDictGetKeyString(resources, "Pattern")
                          : CosNewNull();
    if (CosObjGetType(patterns) != CosDict || name == ASAtomNull)
        return true;
    CosObj object = CosDictGet(patterns, name);
    if (CosObjGetType(object) != CosDict)
        return true;
    PDFPattern pattern(name, object);
    CosObj gs = pdfDictGet(object, "ExtGState");
    if (pattern.getPatternType() != 2 || CosObjGetType(gs) != CosDict)
        return true;
    PDFGSExtParams own;
    own.read(ASAtomNull, gs);
    TransferRecord* record = records.findOrAdd(&own);
    if (!record)
        return true;
    if (!PDFLayer::transferPatternShading(*record, pattern) ||
        CosObjEqual(pattern.object(), object))
        return true; // no shading, or nothing it can take: the pattern keeps its function
    // The function is in the colours now; the copy's ExtGState must not apply it again.
    CosObj copyGs = pdfDictGet(pattern.object(), "ExtGState");
    if (CosObjGetType(copyGs) == CosDict) {
        CosDictRemoveKeyString(copyGs, "TR");
        CosDictRemoveKeyString(copyGs, "TR2");
        CosObj ht = CosDictGetKeyString(copyGs, "HT");
        const CosType t = CosObjGetType(ht);
        if ((t == CosDict || t == CosStream) && PDFHalftone(ASAtomNull, ht).hasTransferFunction())
            CosDictRemoveKeyString(copyGs, "HT");
    }
    pattern.enterInResources(patterns, "tf");
    name = pattern.name();
    return true;
}

} // namespace

// ---- Layer operations ----

bool PDFLayer::transferPatternShading(TransferRecord& record, PDFPattern& pattern) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, pattern.getShading()));
    if (!shade)
        return false;
    std::unique_ptr<PDFShade> fresh(transferShading(record, *shade));
    if (fresh) {
        CosObj copy = pdfCloneObject(CosObjGetDoc(pattern.object()), pattern.object());
        CosDictPutKeyString(copy, "Shading", fresh->object());
        pattern.setObject(copy);
    }
    return true;
}

PDFShade* PDFLayer::transferShading(TransferRecord& record, PDFShade& shading) {
    PDFCSpace* space = shading.colorSpace();
    if (!space || !TransferRecord::canApplyTo(*space))
        return nullptr;
    ShadingTransfer t{&record, 0, {}, TransferRecord::isSubtractive(*space), true};
    t.count = record.mapComponents(*space, t.indices);
    if (t.count <= 0 || record.isIdentityFor(t.count, t.indices))
        return nullptr;
    ShadingTransfer* outer = currentTransfer;
    currentTransfer = &t;
    std::unique_ptr<PDFShade> fresh(
        shading.convert(nullptr, transferShadingColor, 0, PDFFunc::Mapping::Approximate));
    currentTransfer = outer;
    return t.ok ? fresh.release() : nullptr;
}

bool PDFLayer::applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                             const char*) {
    if (!parts().color)
        return true;
    // Shading patterns this layer paints with carry their own functions, in force whatever
    // the layer's ExtGState sets.
    PDFColorState painted;
    if (usesColorState() && getColors(painted)) {
        for (const bool fill : {true, false}) {
            const PDFCSpace& side = fill ? painted.fillSpace : painted.strokeSpace;
            const ASAtom used = fill ? painted.fillPattern : painted.strokePattern;
            if (side.kind() != PDFCSpace::kPattern || used == ASAtomNull)
                continue;
            ASAtom name = used;
            if (!transferOwnPatternTransfer(resources, records, name))
                return false;
            if (name != used) {
                PDFColorState* own = editParts().color.edit();
                (fill ? own->fillPattern : own->strokePattern) = name;
            }
        }
    }
    TransferRecord* record = records.findOrAdd(findGSExtParams());
    if (!record)
        return true;
    PDFColorState* c = editParts().color.edit();
    if (!c->resolveIndexed(doc, resources))
        return false;
    return transferColour(*record, c->fillSpace, c->fill) &&
           transferColour(*record, c->strokeSpace, c->stroke);
}

bool PDFShadeLayer::applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                                  const char* data) {
    if (!PDFLayer::applyTransfer(doc, resources, records, data))
        return false;
    TransferRecord* record = records.findOrAdd(findGSExtParams());
    if (!record)
        return true;
    std::unique_ptr<PDFShade> shade(PDFShade::create(name_, shading_));
    if (!shade)
        return true;
    std::unique_ptr<PDFShade> fresh(transferShading(*record, *shade));
    if (!fresh)
        return true;
    if (CosObjGetType(resources) != CosDict)
        return false;
    CosObj dict = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("Shading"), {.sizeHint = 2});
    PDFResObj entry(name_, fresh->object());
    entry.enterInResources(dict, "tf");
    name_ = entry.name();
    shading_ = entry.object();
    return true;
}

bool PDFXImaLayer::applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                                 const char* data) {
    if (!PDFLayer::applyTransfer(doc, resources, records, data))
        return false;
    if (attrs_.imageMask)
        return true;
    TransferRecord* record = records.findOrAdd(findGSExtParams());
    if (!record)
        return true;
    PDFXImage image(name_, object_, &attrs_);
    PDFCSpace* space = image.colorSpace();
    if (!space)
        return true;
    int indices[PDFCSpace::kMaxComponents];
    const ASUns8* tables[PDFCSpace::kMaxComponents] = {};
    const int n = record->sampleTablesFor(*space, indices, tables);
    if (n == 0)
        return true;
    const bool subtractive = TransferRecord::isSubtractive(*space);
    std::unique_ptr<PDFXImage> fresh;
    if (space->kind() == PDFCSpace::kIndexed) {
        PDFCSpace base;
        if (!space->getAlternate(base) || base.isLab())
            return false;
        fresh.reset(image.cloneObject());
        // Only the table's colours change; a Decode array still picks the same entries.
        PDFCSpace table(*space);
        if (!table.remapLookup(doc, tables, TransferRecord::curveSense(subtractive), nullptr))
            return false;
        pdfDictPut(fresh->object(), "ColorSpace", table.object());
    } else if (space->isLab()) {
        return false;
    } else if (!TransferRecord::canApplyTo(*space)) {
        return true;
    } else if (attrs_.bits > 1 && !record->isLinearFor(n, indices)) {
        fresh.reset(image.applyCurves(tables, TransferRecord::curveSense(subtractive), nullptr));
        if (!fresh)
            return false;
    } else {
        fresh.reset(image.cloneObject());
        ASFixed ranges[2 * PDFCSpace::kMaxComponents];
        if (attrs_.hasDecode)
            std::copy(attrs_.decode, attrs_.decode + 2 * n, ranges);
        else
            space->getDefaultDecode(ranges, attrs_.bits);
        double decode[2 * PDFCSpace::kMaxComponents];
        for (int i = 0; i < n; ++i) {
            double ends[2] = {ranges[2 * i] / 65536.0, ranges[2 * i + 1] / 65536.0};
            if (!record->apply(1, &indices[i], subtractive, ends, ends) ||
                !record->apply(1, &indices[i], subtractive, ends + 1, ends + 1))
                return false;
            decode[2 * i] = ends[0];
            decode[2 * i + 1] = ends[1];
        }
        if (!fresh->setDecode(decode))
            return false;
    }
    if (CosObjGetType(resources) != CosDict)
        return false;
    CosObj dict = pdfDictGetOrNewDict(doc, resources, ASAtomFromString("XObject"), {.sizeHint = 4});
    PDFResObj entry(name_, fresh->object());
    entry.enterInResources(dict, "tf");
    PDFXImage placed(entry.name(), entry.object(), nullptr);
    name_ = entry.name();
    object_ = entry.object();
    dict_ = dict;
    attrs_ = placed.attrs();
    return true;
}

bool PDFFormLayer::applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                                 const char* data) {
    if (!PDFLayer::applyTransfer(doc, resources, records, data))
        return false;
    if (!open_)
        return true;
    if (!list_.applyTransfers(doc, formResources(resources), records, data))
        return false;
    modified_ = true;
    return true;
}

// ---- List and page passes ----

bool PDFLayerList::applyTransfers(CosDoc doc, CosObj resources, TransferRecordList& records,
                                  const char* data) {
    for (PDFLayer* l = first; l; l = l->next)
        if (l->usesColorState() && l->isPainted() && !l->hasOwnColorState() && l->findColorState())
            l->setColorState(l->findColorState(), PDFLayer::OwnPart::IfGiven);
    for (PDFLayer* l = first; l; l = l->next)
        if (!l->applyTransfer(doc, resources, records, data))
            return false;
    return true;
}

int PDFLayerList::removeTransfers(CosDoc doc) {
    int changed = 0;
    for (PDFLayer* l = first; l; l = l->next) {
        PDFGSExtParams* e = l->ownGSExtParams();
        if (e && e->hasTransfer(HalftoneTransfer::Counted)) {
            e->removeTransfer(doc, HalftoneTransfer::Counted);
            ++changed;
        }
        if (PDFLayerList* inner = l->innerList()) {
            const int n = inner->removeTransfers(doc);
            if (n > 0)
                l->markModified();
            changed += n;
        }
    }
    return changed;
}

int PDFLayerList::applyHalftones(CosObj resources, const HalftoneGroup& group, bool selectedOnly) {
    HalftoneGroup prepared(group);
    prepared.prepare(resources, HalftoneGroup::DefaultScreen::Entered);
    PDFExtGSObject* fallback = prepared.defaultExtGState();
    if (selectedOnly && fallback) {
        for (PDFLayer* l = first; l; l = l->next) {
            if (!l->selected || !l->isPainted())
                continue;
            PDFLayer* after = l->next;
            while (after && !after->selected && !after->hasOwnGSExtParams() && !after->isPainted())
                after = after->next;
            if (!after || after->selected)
                continue;
            // The screen in force before the selection returns after it.
            if (!after->hasOwnGSExtParams())
                after->setGSExtParams(after->findGSExtParams(), PDFLayer::OwnPart::Forced);
            PDFGSExtParams* e = after->ownGSExtParams();
            if (e && !e->hasHalftone(HalftoneKinds::Any))
                e->apply(fallback->name(), fallback->object(), nullptr);
        }
    }
    int handled = 0;
    for (PDFLayer* l = first; l; l = l->next) {
        if (!l->isPainted() || (selectedOnly && !l->selected))
            continue;
        PDFExtGSObject* screen = prepared.getExtGStateFor(l);
        if (!screen)
            screen = fallback;
        if (screen)
            l->addExtGState(screen->name(), screen->object());
        if (l->getKind() == PDFLayer::kForm) {
            auto* form = static_cast<PDFFormLayer*>(l);
            if (PDFLayerList* inner = form->innerList()) {
                handled +=
                    inner->applyHalftones(form->writableFormResources(resources), group,
                                          selectedOnly);
                form->markModified();
            }
        }
        ++handled;
    }
    return handled;
}

bool PDFPage::applyTransfers(PDPage page, const char* data, int* records) {
    if (records)
        *records = 0;
    CosObj resources = page ? PDPageGetCosResources(page) : pageResources_;
    if (CosObjGetType(resources) != CosDict)
        return true;
    CosDoc doc = CosObjGetDoc(resources);
    TransferRecordList list(10);
    bool ok = main_->applyTransfers(doc, resources, list, data);
    if (ok && patterns_)
        ok = patterns_->applyTransfers(doc, resources, list, data);
    if (records)
        *records = list.count();
    if (ok && list.count() > 0) {
        main_->removeTransfers(doc);
        if (patterns_)
            patterns_->removeTransfers(doc);
    }
    return ok;
}

int PDFPage::setHalftones(PDPage page, const HalftoneGroup& group, HalftoneLayers layers) {
    CosObj resources = page ? writableResources(page) : pageResources_;
    return main_->applyHalftones(resources, group, layers == HalftoneLayers::Selected);
}
