/*
 * Keeps mark forms in numbered slots and brings each form's own matrix in line with where it is
 * drawn. SetMatrix and SyncMatrices get that matrix by taking the slot's base out of its
 * placement. setBase, setPlacement and offsetPlacement change the list alone, so the forms follow
 * only once SyncMatrices runs. Add, SetMatrix, MoveToEnd and Remove also record the page area they
 * touch. PDFBarcodeList runs a second array parallel to the slots and owns the barcodes in it.
 */
#include "marks/pdf_forms_list.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "base/object.h"
#include "marks/barcode_data.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"

namespace {

const Matrix6 kIdentity = {1, 0, 0, 1, 0, 0};

bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-4;
}

} // namespace

PDFFormsList::PDFFormsList(int capacity) {
    Grow(capacity > 0 ? capacity : 10);
}

PDFFormsList::~PDFFormsList() = default;

// The four vectors share one length, capacity_, while count_ tells how many slots are in use; new
// slots have no form, identity matrices and no selection.
void PDFFormsList::Grow(int n) {
    capacity_ += n;
    forms_.resize(size_t(capacity_));
    placements_.resize(size_t(capacity_), kIdentity);
    bases_.resize(size_t(capacity_), kIdentity);
    selection_.resize(size_t(capacity_), 0);
}

// An upper corner below the lower one stands for "nothing changed"; widenChanged tests for exactly
// this.
void PDFFormsList::setChangedEmpty() {
    changed_[0] = changed_[1] = 0;
    changed_[2] = changed_[3] = -1;
}

void PDFFormsList::widenChanged(const double rect[4]) {
    if (rect[2] < rect[0] || rect[3] < rect[1])
        return;
    // An empty area is replaced, not united, or its corners 0 and -1 would become part of the
    // result.
    if (changed_[2] < changed_[0] || changed_[3] < changed_[1]) {
        std::copy(rect, rect + 4, changed_);
        return;
    }
    UniteRect(changed_, rect);
}

void PDFFormsList::widenBySlot(int i) {
    double r[4];
    if (GetItemRect(i, r))
        widenChanged(r);
}

void PDFFormsList::setBase(int i, const double m[6]) {
    std::copy(m, m + 6, bases_[size_t(i)].begin());
}

void PDFFormsList::setPlacement(int i, const double m[6]) {
    std::copy(m, m + 6, placements_[size_t(i)].begin());
}

void PDFFormsList::offsetPlacement(int i, double dx, double dy) {
    placements_[size_t(i)][4] += dx;
    placements_[size_t(i)][5] += dy;
}

bool PDFFormsList::GetItemRect(int index, double rect[4]) const {
    PDFXObject* f = form(index);
    if (!f)
        return false;
    double box[4];
    // A form without a BBox counts as a unit square, so its placement alone gives the bounds.
    if (!f->getBBox(box))
        box[0] = box[1] = 0, box[2] = box[3] = 1;
    std::copy(box, box + 4, rect);
    TransformBBox(rect, placements_[size_t(index)].data());
    return true;
}

int PDFFormsList::Add(PDFXObject* form, const double placement[6], const double* bbox) {
    // Grow is virtual, so for a PDFBarcodeList this lengthens the barcode array as well.
    if (count_ >= capacity_)
        Grow(10);
    const int i = count_++;
    if (bbox)
        form->setBBox(bbox);
    forms_[size_t(i)].reset(form);
    std::copy(placement, placement + 6, placements_[size_t(i)].begin());
    bases_[size_t(i)] = kIdentity;
    selection_[size_t(i)] = 1;
    widenBySlot(i);
    return i;
}

int PDFFormsList::MoveToEnd(int index) {
    if (!form(index))
        return -1;
    if (count_ >= capacity_)
        Grow(10);
    const int i = count_++;
    forms_[size_t(i)] = std::move(forms_[size_t(index)]);
    placements_[size_t(i)] = placements_[size_t(index)];
    selection_[size_t(i)] = selection_[size_t(index)];
    selection_[size_t(index)] = 0;
    // With an identity base the whole placement becomes the form's own matrix, which is set next.
    // The old slot stays behind empty.
    bases_[size_t(i)] = kIdentity;
    forms_[size_t(i)]->setMatrix(placements_[size_t(i)].data());
    widenBySlot(i);
    return i;
}

bool PDFFormsList::Remove(int index) {
    if (!form(index))
        return false;
    // This must come before the reset, since GetItemRect finds no bounds for an empty slot.
    widenBySlot(index);
    forms_[size_t(index)].reset();
    selection_[size_t(index)] = 0;
    return true;
}

bool PDFFormsList::SetMatrix(int index, const double placement[6]) {
    if (!form(index))
        return false;
    // The area is widened before and after the change, so that both the place the form leaves and
    // the one it moves to are covered.
    widenBySlot(index);
    std::copy(placement, placement + 6, placements_[size_t(index)].begin());
    widenBySlot(index);
    Matrix6 inverse = bases_[size_t(index)];
    Matrix6 own = placements_[size_t(index)];
    // Takes the base out of the placement: with a base scaling by 2 and a placement scaling by 6,
    // the form's matrix scales by 3. If the base cannot be inverted, the form gets the placement
    // as it is.
    if (InvertMatrixChecked(inverse.data()))
        MultiplyMatrixReversed(own.data(), inverse.data(), own.data());
    forms_[size_t(index)]->setMatrix(own.data());
    return true;
}

bool PDFFormsList::Replace(int index, PDFXObject* form, const double placement[6]) {
    // Only the range is tested, not the form, so a slot emptied by Remove can be filled again.
    if (index < 0 || index >= count_)
        return false;
    double r[4];
    if (GetItemRect(index, r))
        std::copy(r, r + 4, changed_);
    forms_[size_t(index)].reset(form);
    return SetMatrix(index, placement);
}

void PDFFormsList::SyncMatrices() {
    for (int i = 0; i < count_; ++i) {
        PDFXObject* f = form(i);
        if (!f)
            continue;
        Matrix6 inverse = bases_[size_t(i)];
        Matrix6 own = placements_[size_t(i)];
        if (InvertMatrixChecked(inverse.data()))
            MultiplyMatrixReversed(own.data(), inverse.data(), own.data());
        double present[6];
        f->getMatrix(present);
        // The form is written to only when some element is off by more than 0.0001, so rounding
        // noise does not alter it.
        for (int k = 0; k < 6; ++k)
            if (!near(present[k], own[size_t(k)])) {
                f->setMatrix(own.data());
                break;
            }
    }
}

void PDFFormsList::SetParents(CosObj dict) {
    for (int i = 0; i < count_; ++i)
        if (PDFXObject* f = form(i)) {
            // A new wrapper of the same object starts without the old parents, so dict ends up as
            // the one added here. It is built before the assignment destroys f.
            auto fresh = std::make_unique<PDFXObject>(f->name(), f->object());
            fresh->addParent(dict);
            forms_[size_t(i)] = std::move(fresh);
        }
}

void PDFFormsList::copyInto(PDFFormsList& out) const {
    // The target needs room for every slot before the loop writes to it by index.
    if (out.capacity_ < capacity_)
        out.Grow(capacity_ - out.capacity_);
    std::copy(changed_, changed_ + 4, out.changed_);
    out.count_ = count_;
    for (int i = 0; i < count_; ++i) {
        out.placements_[size_t(i)] = placements_[size_t(i)];
        out.bases_[size_t(i)] = bases_[size_t(i)];
        out.selection_[size_t(i)] = selection_[size_t(i)];
        if (PDFXObject* f = form(i)) {
            // The copy wraps the same form object, so a later setMatrix through either wrapper
            // concerns one shared form; only the slot data is separate.
            auto copy = std::make_unique<PDFXObject>(f->name(), f->object());
            copy->copyParents(*f);
            out.forms_[size_t(i)] = std::move(copy);
        }
    }
}

PDFFormsList* PDFFormsList::Clone() const {
    auto* out = new PDFFormsList(capacity_);
    copyInto(*out);
    return out;
}

void PDFFormsList::Clear() {
    for (int i = 0; i < capacity_; ++i) {
        forms_[size_t(i)].reset();
        placements_[size_t(i)] = kIdentity;
        bases_[size_t(i)] = kIdentity;
        selection_[size_t(i)] = 0;
    }
    // Numbering starts at 0 again, while the capacity and the changed area stay as they are.
    count_ = 0;
}

bool PDFFormsList::Straighten(int index) {
    if (!form(index))
        return false;
    const double* m = placements_[size_t(index)].data();
    const auto zero = [](double v) { return std::fabs(v) <= 1e-4; };
    const auto unit = [](double v) { return std::fabs(std::fabs(v) - 1) <= 1e-4; };
    // Nothing is done for a mark at full size that is upright, mirrored or turned by a multiple of
    // 90 degrees. A mark scaled by 2 fails the unit test and goes on, even if it is upright.
    if ((zero(m[1]) && zero(m[2]) && unit(m[0]) && unit(m[3])) ||
        (zero(m[0]) && zero(m[3]) && unit(m[1]) && unit(m[2])))
        return false;
    double r[4];
    GetItemRect(index, r);
    // Rotation and scale are dropped, and the form's origin goes to the lower left corner of its
    // former bounds.
    const double straight[6] = {1, 0, 0, 1, r[0], r[1]};
    return SetMatrix(index, straight);
}

int PDFFormsList::CountSelected() const {
    int n = 0;
    for (int i = 0; i < count_; ++i)
        n += selection_[size_t(i)] != 0;
    return n;
}

void PDFFormsList::SelectAll(bool value) {
    // Empty slots are left unselected, so CountSelected does not count them after this call.
    for (int i = 0; i < count_; ++i)
        selection_[size_t(i)] = value && forms_[size_t(i)] ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------

PDFBarcodeList::PDFBarcodeList(int capacity) : PDFFormsList(capacity) {
    // The base constructor's call of Grow runs the base version, as this class is not yet built
    // then, so the array gets its length here.
    data_.resize(size_t(capacity_), nullptr);
}

PDFBarcodeList::~PDFBarcodeList() {
    for (BarcodeData*& d : data_)
        Object::Release(d);
}

void PDFBarcodeList::Grow(int n) {
    PDFFormsList::Grow(n);
    data_.resize(size_t(capacity_), nullptr);
}

int PDFBarcodeList::Add(PDFXObject* form, const double placement[6], const double* bbox) {
    const int i = PDFFormsList::Add(form, placement, bbox);
    data_.resize(size_t(capacity_), nullptr);
    return i;
}

int PDFBarcodeList::MoveToEnd(int index) {
    const int i = PDFFormsList::MoveToEnd(index);
    data_.resize(size_t(capacity_), nullptr);
    if (i >= 0) {
        data_[size_t(i)] = data_[size_t(index)];
        // Ownership moves with the pointer; left in both slots, the barcode would be released
        // twice.
        data_[size_t(index)] = nullptr;
    }
    return i;
}

void PDFBarcodeList::Clear() {
    for (BarcodeData*& d : data_) {
        Object::Release(d);
        // The list stays usable after Clear, so no pointer to a released barcode may remain for
        // the destructor or SetBarcodeData to release again.
        d = nullptr;
    }
    PDFFormsList::Clear();
}

PDFFormsList* PDFBarcodeList::Clone() const {
    auto* out = new PDFBarcodeList(capacity_);
    copyInto(*out);
    out->data_.resize(size_t(out->capacity_), nullptr);
    // Unlike the forms, the barcodes are cloned, so each list releases its own.
    for (int i = 0; i < count_; ++i)
        out->data_[size_t(i)] = data_[size_t(i)] ? data_[size_t(i)]->Clone() : nullptr;
    return out;
}

void PDFBarcodeList::CopyItemData(int target, const PDFFormsList& source, int index) {
    if (target < 0 || target >= count_)
        return;
    const auto* other = dynamic_cast<const PDFBarcodeList*>(&source);
    // If the source is a plain PDFFormsList or its slot has no barcode, the target's barcode is
    // released and set to null.
    BarcodeData* d = other ? other->GetBarcodeData(index) : nullptr;
    SetBarcodeData(target, d ? d->Clone() : nullptr, nullptr);
}

void PDFBarcodeList::SetBarcodeData(int index, BarcodeData* data, PDFTool* tool) {
    // The data is taken over even when the index is out of range, so it is released here and the
    // caller must not use it afterwards.
    if (index < 0 || index >= capacity_) {
        Object::Release(data);
        return;
    }
    Object::Release(data_[size_t(index)]);
    data_[size_t(index)] = data;
    // The text's font object is kept in the manager's document, so that a later drawing or
    // snapshot does not refer to the scratch document it was made in.
    if (tool && data && data->GetShowText())
        data->GetFont().GetFontForDocument(tool->getPDDoc());
}

void PDFBarcodeList::PrepareSnapshot(PDFTool* tool) {
    if (!tool)
        return;
    for (int i = 0; i < count_; ++i)
        if (BarcodeData* d = data_[size_t(i)])
            d->GetFont().GetFontForDocument(tool->getPDDoc());
}

BarcodeData* PDFBarcodeList::GetBarcodeData(int index) const {
    return index >= 0 && index < count_ ? data_[size_t(index)] : nullptr;
}

void PDFBarcodeList::LoadBarcodeData() {
    for (int i = 0; i < count_; ++i) {
        PDFXObject* f = form(i);
        BarcodeData* d = f ? BarcodeData::CreateFromXObject(f->object()) : nullptr;
        if (d)
            d->SetImageXObject(f->object());
        // This also runs with null, so a slot whose form yields no barcode loses the one it had.
        SetBarcodeData(i, d, nullptr);
    }
}
