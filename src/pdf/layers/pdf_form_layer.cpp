/*
 * Treats a form XObject as a layer that, once opened, holds its content as a nested layer list.
 * Queries and edits run through that list with the form's own resources, or with the outer ones if
 * it has none, and edits that change the content set modified_. On writing, an open form with
 * changes becomes a new stream under a fresh name, its changed pattern cells stored first, and the
 * old stream is left for its other users. Flattening goes another way: it puts the content into
 * the surrounding list in place of the form.
 */
#include "pdf/layers/pdf_form_layer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "base/inverse_map.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/content/pdf_sep_writer.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_path_layer.h"

PDFFormLayer::PDFFormLayer(ASAtom name, CosObj form, CosObj dict, const ASFixed* clipBox,
                           FormContent content, PatternList patternList, ClipFit clipFit)
    : PDFXObjLayer(name, form, dict, clipBox, clipFit),
      patterns_(patternList == PatternList::Made ? std::make_unique<PDFLayerList>() : nullptr),
      open_(content == FormContent::Opened) {}

PDFLayer* PDFFormLayer::clone() {
    auto* copy = new PDFFormLayer(name_, object_, dict_, nullptr,
                                  open_ ? FormContent::Opened : FormContent::Closed,
                                  PatternList::None, ClipFit::Bounds);
    copyBaseInto(copy);
    if (open_) {
        // The cloned list is a temporary. Its head, tail and count move to the copy and are then
        // cleared, so the temporary is empty when it is destroyed and the layers belong to the
        // copy alone.
        std::unique_ptr<PDFLayerList> inner(list_.clone());
        copy->list_.first = inner->first;
        copy->list_.last = inner->last;
        copy->list_.count = inner->count;
        inner->first = inner->last = nullptr;
        inner->count = 0;
    }
    copy->modified_ = modified_;
    if (bbox_)
        copy->bbox_ = std::make_unique<std::array<double, 4>>(*bbox_);
    copy->setStartMatrix(start_);
    return copy;
}

bool PDFFormLayer::isPatternCell() const {
    // Type is optional in a pattern; a PatternType tells a cell from a form.
    CosObj type = pdfDictGet(object_, "Type");
    return (CosObjGetType(type) == CosName && CosNameValue(type) == ASAtomFromString("Pattern")) ||
           CosObjGetType(pdfDictGet(object_, "PatternType")) == CosInteger;
}

// A Group dictionary is enough, even when the layers inside are all opaque. canFlatten looks
// closer and accepts some of these forms.
bool PDFFormLayer::isTransparent(BlendModes blendModes) {
    if (PDFLayer::isTransparent(blendModes))
        return true;
    return CosObjGetType(pdfDictGet(object_, "Group")) == CosDict;
}

// A box set in bbox_ wins over the BBox of the dictionary. The numbers come as stored, so the
// corners may be in any order; false means there is neither a bbox_ nor an array of four.
bool PDFFormLayer::formBBox(double out[4]) const {
    if (bbox_) {
        std::copy(bbox_->begin(), bbox_->end(), out);
        return true;
    }
    CosObj bbox = pdfDictGet(object_, "BBox");
    if (CosObjGetType(bbox) != CosArray || CosArrayLength(bbox) != 4)
        return false;
    pdfGetNumberArray(bbox, out);
    return true;
}

bool PDFFormLayer::getFixedBBox(ASFixed out[4], LineWidth) {
    double b[4];
    if (!formBBox(b))
        return false;
    // The box passes through the form's Matrix first and the layer's matrix second, as a point of
    // the form does on its way to the page. The order matters: a Matrix that moves by 10 and a
    // layer matrix that scales by 2 take x = 1 to 22, the other way round to 12.
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (const double* own = findMatrix())
        std::memcpy(m, own, sizeof m);
    CosObj fm = pdfDictGet(object_, "Matrix");
    // A BBox may name its opposite corners in either order: 100 50 0 0 becomes 0 0 100 50 here.
    double box[4] = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
                     std::max(b[1], b[3])};
    if (CosObjGetType(fm) == CosArray && CosArrayLength(fm) == 6) {
        double f[6];
        pdfGetNumberArray(fm, f);
        TransformBBox(box, f);
    }
    TransformBBox(box, m);
    DoubleRectToFixedRect(out, box);
    return !isEmptyFixedRect(out);
}

bool PDFFormLayer::write(WriteContext& ctx) {
    // hasChanges also looks at the pattern cells, so a form whose own layers are untouched may
    // still be written anew.
    if (open_ && hasChanges())
        return writeState(ctx) && writeTextState(ctx, TextMatrix::Left) && writeModifiedForm(ctx);
    return PDFXObjLayer::write(ctx);
}

namespace {

// The BBox corners (x0 y0, x0 y1, x1 y1, x1 y0) mapped by the form's Matrix, as a closed path
// ending in the operator.
bool writeBBoxPath(PDFContentBuf& buf, CosObj form, const char* end) {
    // A missing or malformed BBox leaves a path collapsed to a point, a missing Matrix counts as
    // identity.
    double box[4] = {0, 0, 0, 0}, m[6] = {1, 0, 0, 1, 0, 0};
    CosObj bbox = pdfDictGet(form, "BBox");
    if (CosObjGetType(bbox) == CosArray && CosArrayLength(bbox) == 4)
        pdfGetNumberArray(bbox, box);
    CosObj matrix = pdfDictGet(form, "Matrix");
    if (CosObjGetType(matrix) == CosArray && CosArrayLength(matrix) == 6)
        pdfGetNumberArray(matrix, m);
    // All four corners are mapped, since a rotated box is no longer described by two. With the
    // Matrix 2 0 0 2 10 0 the corner (5, 5) goes to x = 2 * 5 + 0 * 5 + 10 = 20 and y = 0 * 5 + 2
    // * 5 + 0 = 10.
    const double corners[4][2] = {
        {box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
    for (int i = 0; i < 4; ++i) {
        const double p[2] = {m[0] * corners[i][0] + m[2] * corners[i][1] + m[4],
                             m[1] * corners[i][0] + m[3] * corners[i][1] + m[5]};
        if (!buf.putDoubles(p, 2, 5) || !buf.Write(i == 0 ? "m\n" : "l\n"))
            return false;
    }
    return buf.Write(end);
}

} // namespace

bool PDFFormLayer::writeWireframe(WriteContext& ctx) {
    PDFLayerList* inner = innerList();
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(200))
        return false;
    // The outline stands for the form itself, in addition to its content; a PostScript XObject
    // gets none.
    if (!isPostScript() && !writeBBoxPath(*ctx.buffer, object_, "h S\n"))
        return false;
    return !inner || inner->writeWireframe(ctx);
}

bool PDFFormLayer::writeShape(WriteContext& ctx) {
    PDFLayerList* inner = innerList();
    if (!writeMatrix(ctx) || !ctx.buffer->ensureRoom(200))
        return false;
    if (isPostScript())
        return !inner || inner->writeSilhouette(ctx);
    // The BBox clip has to stand between q and Q, or it would go on cutting the layers after the
    // form. push and pop keep the tracked state in step with that pair.
    if (!ctx.buffer->Write("q\n") || !writeBBoxPath(*ctx.buffer, object_, "h W n\n"))
        return false;
    ctx.output->push();
    if (inner && !inner->writeSilhouette(ctx))
        return false;
    ctx.output->pop();
    return ctx.buffer->ensureRoom(2) && ctx.buffer->Write("Q\n");
}

namespace {

// A copy of a resource dictionary whose category dictionaries are copies too (the resources
// themselves stay shared), so that pruning it leaves the original alone.
CosObj copyResourceCategories(CosDoc doc, CosObj resources) {
    CosObj copy = pdfCopyDict(doc, resources);
    for (const char* key :
         {"ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font", "Properties"}) {
        // An indirect category in the copied dictionary still leads to the object the original
        // uses, so pruning it there would change both; it is replaced by a copy.
        CosObj category = pdfDictGet(copy, key);
        if (CosObjGetType(category) == CosDict && CosObjIsIndirect(category))
            CosDictPutKeyString(copy, key, pdfCopyDict(doc, category));
    }
    return copy;
}

} // namespace

// Builds the replacement stream: attributes, box, resources, pattern cells, then content. The
// cells come before the content because storing them can rename patterns, and the content has to
// show the new names. The pending bbox_, bboxStale_ and ownResources_ are used up on the way. A
// null object means failure; on success the caller has to put the stream into object_ and clear
// modified_.
CosObj PDFFormLayer::writeContentStream(CosObj outerResources, const char* folder) {
    CosDoc doc = CosObjGetDoc(object_);
    CosObj oldDict = CosStreamDict(object_);
    // The new stream holds its content itself, Flate-compressed: no old filter or external-file
    // entry may describe it.
    CosObj attrs = pdfStreamAttrsForRewrite(doc, oldDict, 8);
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    // A cell's BBox is its tile: what the content covers does not change it.
    if (!isPatternCell()) {
        // Fixed-point values have 16 fraction bits, so 98304 / 65536.0 is 1.5. Entries 1 and 3
        // trade places below because the fixed box holds its y values the other way round from a
        // BBox.
        ASFixed united[4];
        // The union is taken after a move of some of the layers, when the old box may cut them
        // off. If the layers give no box, a set bbox_ is used instead.
        if (bboxStale_ && list_.getFixedBBox(united, PDFLayerList::ClipBoxes::Ignored)) {
            // The layers' union box, back in the form's space.
            double box[4] = {united[0] / 65536.0, united[3] / 65536.0, united[2] / 65536.0,
                             united[1] / 65536.0};
            // When the box cannot be mapped back through the start matrix, no new BBox is put.
            if (InverseMapBBox(start_, box))
                CosDictPutKeyString(attrs, "BBox",
                                    pdfNewNumberArray(doc, 4, box, CosStorage::Direct));
            bboxStale_ = false;
        } else if (bbox_) {
            CosDictPutKeyString(attrs, "BBox",
                                pdfNewNumberArray(doc, 4, bbox_->data(), CosStorage::Direct));
        }
        bbox_.reset();
    }
    CosObj formResources = pdfDictGet(object_, "Resources");
    if (CosObjGetType(formResources) == CosDict) {
        // The new form prunes resources of its own: the form it replaces may still be shown by
        // other pages and forms, with everything its resources hold.
        formResources = CosObjGetType(ownResources_) == CosDict
                            ? ownResources_
                            : copyResourceCategories(doc, formResources);
        // The copy now belongs to the new stream. Later edits reach it there, since the callers
        // set ownStream_ once the stream is stored.
        ownResources_ = CosNewNull();
        CosDictPutKeyString(attrs, "Resources", formResources);
    }
    // Content without resources of its own looks its names up in those of whoever shows the form,
    // so its pattern cells must be stored there too.
    CosObj contentResources =
        CosObjGetType(formResources) == CosDict ? formResources : outerResources;
    if (!storePatternCells(patterns_.get(), list_, contentResources, folder))
        return CosNewNull();
    PDFContentBuf buffer(folder, 1 << 20);
    PDFGStateStack output(20);
    // The form's content starts from what the Do inherits: nothing it does not set is written.
    output.current().markUnset();
    // The layers' matrices already include the start matrix, so the output begins with it as the
    // current one; otherwise the form's placement would be written into the content a second time.
    std::memcpy(output.current().matrix, start_, sizeof start_);
    WriteContext inner{contentResources, &buffer, &output, folder};
    return list_.writeStream(doc, attrs, inner);
}

// The stream is written before anything refers to it, so a failure leaves name_ and object_ as
// they were. Afterwards both point to the new stream and modified_ is off: a second write finds no
// changes and just refers to the stream again.
bool PDFFormLayer::writeModifiedForm(WriteContext& ctx) {
    CosObj stream = writeContentStream(ctx.resources, ctx.folder);
    if (CosObjGetType(stream) != CosStream)
        return false;
    CosObj xobjects = pdfDictGetOrNewDict(CosObjGetDoc(ctx.resources), ctx.resources,
                                          ASAtomFromString("XObject"), {.sizeHint = 4});
    // A fresh key instead of the old one: other content drawing with the same resources may still
    // use the old name for the old form.
    int counter = 1;
    const ASAtom fresh = pdfUniqueKey(xobjects, "x", counter);
    CosDictPut(xobjects, fresh, stream);
    name_ = fresh;
    object_ = stream;
    // Lets removeUnusedResources and writableFormResources work on the stream's resources directly
    // instead of on a copy.
    ownStream_ = true;
    modified_ = false;
    const char* name = pdfNameString(fresh);
    return ctx.buffer->Write("/") && ctx.buffer->Write(name ? name : "") &&
           ctx.buffer->Write(" Do\n");
}

// Edited cells count because their new names must appear in this form's content. Changed forms
// inside list_ are not searched for, so an edit that reports a change in there has to set
// modified_ here as well.
bool PDFFormLayer::hasChanges() const {
    if (modified_)
        return true;
    for (PDFLayer* l = patterns_ ? patterns_->first : nullptr; l; l = l->next)
        if (l->getKind() == kForm && static_cast<PDFFormLayer*>(l)->hasChanges())
            return true;
    return false;
}

namespace {

// Layers drawing with a pattern name take another; forms drawing with the same resources (no
// Resources of their own) follow inside and are written anew. True when a layer changed.
bool renamePattern(PDFLayerList& list, ASAtom from, ASAtom to) {
    bool changed = false;
    for (PDFLayer* l = list.first; l; l = l->next) {
        // The state is first looked at read-only; the one to write to is asked for after a match.
        if (l->hasOwnColorState()) {
            const PDFColorState* c = l->findColorState();
            if (c->fillPattern == from || c->strokePattern == from) {
                PDFColorState* own = l->ownColorState();
                if (own->fillPattern == from)
                    own->fillPattern = to;
                if (own->strokePattern == from)
                    own->strokePattern = to;
                changed = true;
            }
        }
        if (l->getKind() != PDFLayer::kForm)
            continue;
        // A nested form with Resources of its own finds the same name there, where it may mean
        // another pattern, so the search stops at it.
        auto* form = static_cast<PDFFormLayer*>(l);
        PDFLayerList* inner = form->innerList();
        if (inner && CosObjGetType(pdfDictGet(form->object(), "Resources")) != CosDict &&
            renamePattern(*inner, from, to)) {
            // The nested stream still has the old name in its content; without the mark it would
            // be referred to unchanged.
            form->markModified();
            changed = true;
        }
    }
    return changed;
}

} // namespace

bool PDFFormLayer::storePatternCells(PDFLayerList* cells, PDFLayerList& users, CosObj resources,
                                     const char* folder) {
    if (!cells || !cells->first)
        return true;
    // Without a dictionary there is no place for the cells, and a content naming them would be
    // wrong, so this counts as failure.
    if (CosObjGetType(resources) != CosDict)
        return false;
    CosDoc doc = CosObjGetDoc(resources);
    CosObj patterns =
        pdfDictGetOrNewDict(doc, resources, ASAtomFromString("Pattern"), {.sizeHint = 4});
    // Fresh names first: a changed cell renames its users, and a cell drawing with the same
    // resources that used it changes too and needs a fresh name of its own.
    std::vector<PDFFormLayer*> renamed;
    // Rounds go on until one finds nothing to rename. If cell B draws with changed cell A and has
    // no Resources, renaming A marks B as modified, and B gets its own new name in the same round
    // or the next. A cell enters the renamed list once, so the loop ends even when cells use each
    // other.
    for (bool more = true; more;) {
        more = false;
        for (PDFLayer* l = cells->first; l; l = l->next) {
            if (l->getKind() != kForm)
                continue;
            auto* cell = static_cast<PDFFormLayer*>(l);
            if (!cell->open_ || !cell->hasChanges() ||
                std::find(renamed.begin(), renamed.end(), cell) != renamed.end())
                continue;
            const char* old = ASAtomGetString(cell->name_);
            // Cutting the name to 8 characters keeps it from growing with repeated edits:
            // Pattern12 gives the prefix Pattern1x, and a name made from that gives Pattern1x
            // again.
            std::string prefix(old ? old : "", 0, 8);
            prefix += "x";
            int counter = 1;
            // The key is entered right after it is found, so that the search for the next cell
            // cannot hand it out again.
            const ASAtom fresh = pdfUniqueKey(patterns, prefix.c_str(), counter);
            // Held by the old pattern until the new stream is written.
            CosDictPut(patterns, fresh, cell->object_);
            const ASAtom from = cell->name_;
            cell->name_ = fresh;
            renamed.push_back(cell);
            renamePattern(users, from, fresh);
            for (PDFLayer* c = cells->first; c; c = c->next) {
                if (c->getKind() != kForm)
                    continue;
                auto* other = static_cast<PDFFormLayer*>(c);
                if (other->open_ &&
                    CosObjGetType(pdfDictGet(other->object_, "Resources")) != CosDict &&
                    renamePattern(other->list_, from, fresh))
                    other->modified_ = true;
            }
            more = true;
        }
    }
    // Streams are written once the names are settled, as one cell's content may name another. If
    // one fails, the cells not yet written keep their old pattern under the fresh key.
    for (PDFFormLayer* cell : renamed) {
        CosObj stream = cell->writeContentStream(resources, folder);
        if (CosObjGetType(stream) != CosStream)
            return false;
        CosDictPut(patterns, cell->name_, stream);
        cell->object_ = stream;
        cell->ownStream_ = true;
        cell->modified_ = false;
    }
    return true;
}

bool PDFFormLayer::removeEmptyGroups(InnerLists inner) {
    if (!open_)
        return false;
    const bool changed = list_.removeEmptyGroups(inner);
    if (changed)
        modified_ = true;
    return changed;
}

bool PDFFormLayer::removeUnusedResources(ResourcePrune prune) {
    if (!open_)
        return false;
    CosObj res = pdfDictGet(object_, "Resources");
    if (CosObjGetType(res) != CosDict)
        return false;
    // Other pages and forms may show this form or share its resources, with content that
    // uses more than this one's (edited) layers: the form is trimmed in a copy of its resources
    // and written anew with it.
    // A stream this layer wrote already holds resources of its own: trimmed in place.
    if (ownStream_)
        return list_.removeUnusedResources(res, prune);
    // A copy left by an earlier call and not yet written is trimmed further, so the results of
    // several calls add up.
    if (CosObjGetType(ownResources_) != CosDict)
        ownResources_ = copyResourceCategories(CosObjGetDoc(object_), res);
    const bool trimmed = list_.removeUnusedResources(ownResources_, prune);
    // If nothing was trimmed, the copy may stay, but it has no effect until some other change has
    // the form written.
    if (trimmed)
        modified_ = true;
    return trimmed;
}

int PDFFormLayer::removeOptionalContent() {
    if (!open_)
        return 0;
    const int n = list_.removeOptionalContent();
    if (n > 0)
        modified_ = true;
    // Removals in the cells are added to the count but do not set modified_ here; hasChanges looks
    // for the mark on the cells themselves.
    return n + (patterns_ ? patterns_->removeOptionalContent() : 0);
}

bool PDFFormLayer::storeModified(CosDoc, WriteContext&, NestedForms) {
    // Edited forms are written when the page content refers to them (write), so the page
    // names the new form; nothing is left to store afterwards.
    return true;
}

CosObj PDFFormLayer::formResources(CosObj outer) const {
    CosObj own = CosDictGetKeyString(object_, "Resources");
    return CosObjGetType(own) == CosDict ? own : outer;
}

// Gives a dictionary that may be added to, unlike formResources, which may return one shared with
// other forms. A copy handed out here takes effect when the form is written anew, so a caller that
// changes it has to see that the form is marked modified.
CosObj PDFFormLayer::writableFormResources(CosObj outer) {
    CosObj own = CosDictGetKeyString(object_, "Resources");
    if (CosObjGetType(own) != CosDict)
        return outer;
    if (ownStream_)
        return own;
    if (CosObjGetType(ownResources_) != CosDict)
        ownResources_ = copyResourceCategories(CosObjGetDoc(object_), own);
    return ownResources_;
}

bool PDFFormLayer::isPainted() {
    // There are no layers to ask in a closed form, so its stream is searched for a painting
    // operator. PostScript counts as painting without a search.
    if (!open_)
        return isPostScript() || PDFSepWriter::hasPaintingOperator(object_);
    for (PDFLayer* l = list_.first; l; l = l->next)
        if (l->isPainted())
            return true;
    return false;
}

void PDFFormLayer::selectByMode(int mode, CosObj resources, const ASAtom* colorants, int count,
                                RectangleSet* set, Selection selection) {
    if (!open_) {
        PDFLayer::selectByMode(mode, resources, colorants, count, set, selection);
        return;
    }
    // A transparent form's content is left as it is: its layers are cleared.
    selected = isPainted();
    // Cleared is passed down, so forms nested in a transparent one are cleared as well.
    const bool cleared = selection == Selection::Cleared || isTransparent(BlendModes::Counted);
    list_.selectByMode(mode, formResources(resources), colorants, count, set,
                       cleared ? Selection::Cleared : Selection::ByMode);
    // The cells of the form's patterns are drawn wherever the pattern fills: no covering.
    if (patterns_)
        patterns_->selectByMode(mode, formResources(resources), colorants, count, nullptr,
                                Selection::ByMode);
}

bool PDFFormLayer::usesColorants(CosObj resources, const ASAtom* colorants, int count,
                                 Knockouts knockouts) {
    // The content of a closed form is not looked into: it is taken to use whatever is asked for,
    // and an empty list of colorants gives false.
    if (!open_)
        return count > 0;
    CosObj res = formResources(resources);
    for (PDFLayer* l = list_.first; l; l = l->next)
        if (l->usesColorants(res, colorants, count, knockouts))
            return true;
    return false;
}

bool PDFFormLayer::paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) {
    // A cell stays whatever it paints: the pattern is drawn wherever a layer fills with it.
    if (!open_ || isPatternCell())
        return true;
    CosObj res = formResources(resources);
    for (PDFLayer* l = list_.first; l; l = l->next)
        if (l->isPainted() && l->paintsColorant(colorant, all, res))
            return true;
    return false;
}

bool PDFFormLayer::isWhiteFor(CosObj resources, const ASAtom* colorants, int count,
                              const ASFixed* box) {
    // One white object is enough, whatever else the form paints.
    return list_.countWhiteObjects(formResources(resources), colorants, count, box) > 0;
}

bool PDFFormLayer::getColorantBBox(double out[4], CosObj resources, const ASAtom* colorants,
                                   int count, BBoxOptions which) {
    if (open_)
        return list_.getColorantBBox(out, formResources(resources), colorants, count, which);
    if (!usesColorants(resources, colorants, count, PDFLayer::Knockouts::Ignored))
        return false;
    // A closed form: what its layers paint, else its own box.
    return list_.getBBox(out, which) || getBBox(out, which);
}

int PDFFormLayer::reorderSelected(Toward toward, Reorder how) {
    if (!open_ || !list_.reorderSelected(toward, how))
        return 0;
    modified_ = true;
    // The result counts the form, not the layers that moved in it.
    return 1;
}

bool PDFFormLayer::duplicateSelected() {
    if (!open_ || !list_.duplicateSelected())
        return false;
    modified_ = true;
    return true;
}

int PDFFormLayer::keepOnlyColorants(CosObj resources, const ColorantKeep& keep, bool keptBelow) {
    if (!open_)
        return 0;
    const int removed = list_.keepOnlyColorants(formResources(resources), keep, keptBelow);
    if (removed > 0)
        modified_ = true;
    // Cells of the form's own patterns are written with the form; a cell paints wherever it is
    // used, so it knocks out nothing of its own.
    const int inCells =
        patterns_ ? patterns_->keepOnlyColorants(formResources(resources), keep) : 0;
    return removed + inCells;
}

bool PDFFormLayer::knocksOutInks(CosObj resources, const ASAtom* inks, int count) {
    // No knockout is claimed for a closed form, although usesColorants answers yes for it.
    if (!open_)
        return false;
    CosObj res = formResources(resources);
    for (PDFLayer* l = list_.first; l; l = l->next)
        if (l->knocksOutInks(res, inks, count))
            return true;
    return false;
}

int PDFFormLayer::removeRegistrationPaint(const ASFixed* box, RegistrationText text) {
    if (!open_)
        return 0;
    const int removed = list_.removeRegistrationPaint(box, text);
    if (removed > 0)
        modified_ = true;
    return removed;
}

bool PDFFormLayer::convertNestedColors(const PDFColorConversion& cv) {
    if (!open_)
        return true;
    // The conversion is copied so that the layers' names are looked up in this form's resources,
    // while the caller's settings stay as they are.
    PDFColorConversion inner = cv;
    inner.resources = formResources(cv.resources);
    // Set before converting and without asking whether a color really changed: an open form that
    // comes through here is written anew, also after a conversion that failed half-way.
    modified_ = true;
    bool ok = list_.convertColors(inner, PDFLayerList::Coverage::Ignored);
    if (ok && patterns_ && patterns_->first)
        ok = patterns_->convertColors(inner, PDFLayerList::Coverage::Ignored);
    return ok;
}

// One painted layer that does not knock out decides for the whole form. An open form that paints
// nothing gives true, as no layer speaks against it; a closed one gives false.
bool PDFFormLayer::knocksOut() {
    const PDFGSExtParams* e = findGSExtParams();
    if (e && e->isTransparent(BlendModes::Counted))
        return false;
    if (!open_)
        return false;
    for (PDFLayer* l = list_.first; l; l = l->next)
        if (l->isPainted() && !l->knocksOut())
            return false;
    return true;
}

// Refuses the forms whose content could look different once it stands directly in the page. A
// group that is neither isolated nor knockout may go when none of its layers is transparent, since
// opaque objects paint the same with or without it.
bool PDFFormLayer::canFlatten() {
    if (!open_ || isPostScript())
        return false;
    // Opacity on a group applies to its result as a whole. Given to the layers one by one it would
    // add up where they overlap: two at 0.5 cover 1 - 0.5 * 0.5 = 0.75 there instead of 0.5.
    const PDFGSExtParams* e = findGSExtParams();
    if (e && e->isTransparent(BlendModes::Counted))
        return false;
    CosObj group = pdfDictGet(object_, "Group");
    if (CosObjGetType(group) == CosDict) {
        CosObj isolated = CosDictGetKeyString(group, "I");
        CosObj knockout = CosDictGetKeyString(group, "K");
        if ((CosObjGetType(isolated) == CosBoolean && CosBooleanValue(isolated)) ||
            (CosObjGetType(knockout) == CosBoolean && CosBooleanValue(knockout)))
            return false;
        for (PDFLayer* l = list_.first; l; l = l->next)
            if (l->isTransparent(BlendModes::Counted))
                return false;
    }
    return true;
}

// Replaces the form in the list by q, a clip to its box, its content and Q. Returns the number of
// forms dissolved, nested ones included; 0 means the form stays in the list. After any other
// result the form is no longer in the list, so a caller walking it must have fetched the next
// layer beforehand.
int PDFFormLayer::flatten(CosObj resources, PDFObjSet* fonts, PDFLayerList& list, ASAtom prefix,
                          int& counter) {
    if (!canFlatten())
        return 0;
    CosObj formResources = pdfDictGet(object_, "Resources");
    // A form that shares the page's dictionary already uses names valid on the page; resources of
    // its own have to be merged, as the same name may stand for something else there.
    const bool separate =
        CosObjGetType(formResources) == CosDict && !CosObjEqual(formResources, resources);
    // Changed cells of the form's own patterns go into new patterns first, under fresh names
    // its layers then use: what is copied out below carries the changed cells, and every other
    // user of the old patterns keeps them.
    if (!storePatternCells(patterns_.get(), list_, separate ? formResources : resources, nullptr))
        return 0;
    ++counter;
    // Nested names are strung together: form Fm1 under the prefix Fm0 gives Fm0Fm1, and its
    // pattern P1 is placed on the basis of Fm0Fm1P1. That keeps names from different forms apart.
    std::string prefixText;
    if (prefix != ASAtomNull) {
        const char* p = ASAtomGetString(prefix);
        prefixText = p ? p : "";
    }
    const char* own = ASAtomGetString(name_);
    prefixText += own ? own : "";
    const ASAtom namePrefix = ASAtomFromString(prefixText.c_str());
    CosDoc doc = CosObjGetDoc(object_);

    // The layer after the form keeps the state it inherits through the form.
    if (next)
        next->materializeState();
    // Patterns are defined in the form's space: copies carry it into the page's, also when
    // the form shares the page's resources.
    if (!isIdentityMatrix(start_) && CosObjGetType(resources) == CosDict) {
        CosObj source = separate ? formResources : resources;
        CosObj patterns = CosDictGetKeyString(source, "Pattern");
        CosObj target =
            pdfDictGetOrNewDict(doc, resources, ASAtomFromString("Pattern"), {.sizeHint = 4});
        for (PDFLayer* l = list_.first; l && CosObjGetType(patterns) == CosDict; l = l->next) {
            PDFColorState* c = l->ownColorState();
            if (!c)
                continue;
            for (ASAtom* name : {&c->fillPattern, &c->strokePattern}) {
                // A layer without a pattern yields a null object here, which the type check below
                // skips together with names the dictionary does not know.
                CosObj pattern = *name == ASAtomNull ? CosNewNull() : CosDictGet(patterns, *name);
                if (CosObjGetType(pattern) != CosDict && CosObjGetType(pattern) != CosStream)
                    continue;
                // The Matrix is changed in a clone, because the original pattern may still be
                // drawn by other users of the form.
                CosObj copy = pdfCloneObject(doc, pattern);
                double m[6] = {1, 0, 0, 1, 0, 0}, product[6];
                CosObj pm = pdfDictGet(copy, "Matrix");
                if (CosObjGetType(pm) == CosArray && CosArrayLength(pm) == 6)
                    pdfGetNumberArray(pm, m);
                MultiplyMatrixReversed(product, m, start_);
                CosObj attrs = CosObjGetType(copy) == CosStream ? CosStreamDict(copy) : copy;
                CosDictPutKeyString(attrs, "Matrix",
                                    pdfNewNumberArray(doc, 6, product, CosStorage::Direct));
                const char* text = ASAtomGetString(*name);
                const std::string moved = prefixText + (text ? text : "");
                *name = placeResource(target, ASAtomFromString(moved.c_str()), copy, ASAtomNull,
                                      counter);
            }
        }
    }
    if (separate) {
        for (PDFLayer* l = list_.first; l; l = l->next)
            l->mergeResources(resources, formResources, fonts, namePrefix, counter);
    }
    // Clips inside the form end with it, and the BBox clips its content as the Do did.
    auto* save = new PDFSaveLayer();
    // The q takes the form's place after the layers before it, so it takes over the state parts
    // the form carries before the form leaves the list.
    save->adoptMissingParts(this);
    list.insert(save, this);
    // This follows the insert, since what a layer inherits depends on its place in the list.
    save->materializeState();
    double b[4];
    if (formBBox(b)) {
        const ASInt32 kinds[1] = {6};
        // The path wants a corner with width and height where a BBox has two corners: 10 20 110 70
        // becomes 10 20 100 50.
        const double rect[4] = {b[0], b[1], b[2] - b[0], b[3] - b[1]};
        auto* clip = new PDFPathLayer(kinds, 1, rect, 4, 16, clipBox(), clipFit());
        // The rectangle is in the form's space, so the path gets the start matrix to land where
        // the form was shown.
        clip->setMatrix(start_, PDFLayer::OwnPart::IfGiven);
        list.insert(clip, this);
    }
    auto* restore = new PDFRestoreLayer();
    // Inserting before next puts the Q directly behind the form; the content is later spliced in
    // before the form, which gives the order q, clip, content, Q.
    list.insert(restore, next);
    restore->materializeState();
    // Nested forms are flattened while they still stand in list_, so they get this form's prefix.
    // Their names are looked up in the outer resources, where the merge above has put them.
    const int nested = list_.flattenForms(resources, fonts, namePrefix, counter);
    list.splice(list_, this);
    // The form goes last because the inserts and the splice use it as their position.
    list.remove(this);
    return 1 + nested;
}

// ---- Selection: an open form answers through its layers, a closed one as one object ----

void PDFFormLayer::moveStart(const double m[6]) {
    // The product goes through a local array because start_ is also one of the factors.
    double start[6];
    MultiplyMatrixReversed(start, m, start_);
    std::copy(start, start + 6, start_);
}

// The form moves as a whole: its own parts, its layers and the start matrix take the same matrix.
// The content then stays as it was relative to the form's space, so modified_ is not set and the
// old stream can be used again. Leaving one of the three out would break that.
bool PDFFormLayer::transform(const double m[6], Clip clip) {
    PDFLayer::transform(m, clip);
    list_.transformOwnParts(m, nullptr);
    moveStart(m);
    return true;
}

bool PDFFormLayer::transformOwnParts(const double m[6], const double* box) {
    PDFLayer::transformOwnParts(m, box);
    list_.transformOwnParts(m, box);
    moveStart(m);
    return true;
}

void PDFFormLayer::deselect() {
    if (open_)
        list_.deselectAll();
    selected = false;
}

bool PDFFormLayer::toggleSelection(ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::toggleSelection(clipLayers);
    return selectInner([&](PDFLayerList& list) { list.invertSelection(clipLayers); });
}

bool PDFFormLayer::selectIf(LayerCallback callback, void* data, ClipLayers clipLayers) {
    if (!open_) {
        // The answer sets the selection both ways: a form selected before is deselected when the
        // callback says no.
        selected = callback(data, this);
        return selected;
    }
    return selectInner([&](PDFLayerList& list) { list.selectIf(callback, data, clipLayers); });
}

bool PDFFormLayer::selectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                            ASFixed t, ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::selectAt(point, hit, filter, data, t, clipLayers);
    return selectInner(
        [&](PDFLayerList& list) { list.selectAt(point, hit, filter, data, t, clipLayers); });
}

bool PDFFormLayer::deselectAt(const ASFixed point[2], bool* hit, LayerCallback filter, void* data,
                              ASFixed t, ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::deselectAt(point, hit, filter, data, t, clipLayers);
    return selectInner(
        [&](PDFLayerList& list) { list.deselectAt(point, hit, filter, data, t, clipLayers); });
}

bool PDFFormLayer::selectInRect(const ASFixed rect[4], ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::selectInRect(rect, clipLayers);
    return selectInner([&](PDFLayerList& list) { list.selectInRect(rect, clipLayers); });
}

bool PDFFormLayer::deselectInRect(const ASFixed rect[4], ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::deselectInRect(rect, clipLayers);
    return selectInner([&](PDFLayerList& list) { list.deselectInRect(rect, clipLayers); });
}

bool PDFFormLayer::callIfSelected(LayerCallback callback, void* data) {
    if (!selected)
        return false;
    if (!open_) {
        callback(data, this);
        return true;
    }
    // The callback gets the selected layers inside the form, not the form itself.
    list_.forEachSelected(callback, data);
    return true;
}

// An open form counts as fully selected when no layer in it says otherwise, so a selected form
// without layers passes. transformIfSelected relies on this to tell a move of the whole form from
// a move of a part.
bool PDFFormLayer::isSelectedOrHidden() {
    if (!open_)
        return PDFLayer::isSelectedOrHidden();
    if (!selected)
        return false;
    for (PDFLayer* l = list_.first; l; l = l->next)
        if (!l->isSelectedOrHidden())
            return false;
    return true;
}

bool PDFFormLayer::transformIfSelected(const double m[6], Clip clip) {
    if (!selected)
        return false;
    // A fully selected form moves as one object and keeps its stream.
    if (isSelectedOrHidden())
        return transform(m, clip);
    if (list_.first) {
        // Moving a part of the layers changes the content itself, so the form must be written
        // anew, and its BBox may no longer enclose them.
        list_.transformSelected(m, clip);
        modified_ = true;
        bboxStale_ = true;
    }
    return true;
}

PDFLayer* PDFFormLayer::hitTest(const ASFixed point[2], LayerCallback filter, void* data, ASFixed t,
                                ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::hitTest(point, filter, data, t, clipLayers);
    // The result is a layer inside the form, so a caller may receive one that is not in the list
    // it searched.
    return list_.hitTest(point, filter, data, t, clipLayers);
}

PDFLayer* PDFFormLayer::hitTestRect(const ASFixed rect[4], ClipLayers clipLayers) {
    if (!open_)
        return PDFLayer::hitTestRect(rect, clipLayers);
    return list_.hitTestRect(rect, clipLayers);
}

PDFLayer* PDFFormLayer::getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                                   LayerCallback filter, void* data, ASFixed t) {
    if (!open_)
        return PDFLayer::getColorAt(space, components, point, filter, data, t);
    // As with hitTest, the answer comes from the layers inside, not from the form as one object.
    return list_.getColorAt(space, components, point, filter, data, t);
}
