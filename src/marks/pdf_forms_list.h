// PDFFormsList: the mark forms of one page with their placements (the form's matrix followed by
// the transformation where it is drawn), the transformation where each is drawn, a selection
// flag and the page area changed since the last undo snapshot. Slots are never compacted, so an
// index stays valid for the life of the list. PDFBarcodeList pairs every slot with the barcode
// the form was drawn from.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"

class BarcodeData;
class PDFTool;
class PDFXObject;

using Matrix6 = std::array<double, 6>;

class PDFFormsList {
public:
    explicit PDFFormsList(int capacity);
    virtual ~PDFFormsList();
    PDFFormsList(const PDFFormsList&) = delete;
    PDFFormsList& operator=(const PDFFormsList&) = delete;

    virtual bool SetMatrix(int index, const double placement[6]);
    virtual bool Remove(int index);
    virtual int MoveToEnd(int index);
    // Takes the form; bbox (or null) is written into it first.
    virtual int Add(PDFXObject* form, const double placement[6], const double* bbox);
    virtual bool Replace(int index, PDFXObject* form, const double placement[6]);
    virtual void SyncMatrices();
    virtual void PrepareSnapshot(PDFTool* /*tool*/) {}
    virtual void SetParents(CosObj dict);
    virtual PDFFormsList* Clone() const;
    virtual void CopyItemData(int /*target*/, const PDFFormsList& /*source*/, int /*index*/) {}
    virtual void Clear();
    virtual bool Straighten(int index);
    virtual void Grow(int n);

    int CountSelected() const;
    void SelectAll(bool value);
    // The bounds of the form's BBox under its placement; false for an empty slot.
    bool GetItemRect(int index, double rect[4]) const;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    PDFXObject* form(int i) const {
        return i >= 0 && i < count_ ? forms_[size_t(i)].get() : nullptr;
    }
    const double* placement(int i) const { return placements_[size_t(i)].data(); }
    const double* base(int i) const { return bases_[size_t(i)].data(); }
    void setBase(int i, const double m[6]);
    // The placement alone (the form's own matrix stays).
    void setPlacement(int i, const double m[6]);
    void offsetPlacement(int i, double dx, double dy);
    bool selected(int i) const { return i >= 0 && i < count_ && selection_[size_t(i)] != 0; }
    enum class SlotSelection : bool { Cleared, Selected };
    void select(int i, SlotSelection s) {
        if (i >= 0 && i < count_)
            selection_[size_t(i)] = s == SlotSelection::Selected ? 1 : 0;
    }
    const double* changedArea() const { return changed_; }
    void setChangedEmpty();
    void widenChanged(const double rect[4]);

protected:
    // A copy of the slots' matrices, selections and forms (new wrappers of the same objects).
    void copyInto(PDFFormsList& out) const;
    void widenBySlot(int i);

    double changed_[4] = {0, 0, -1, -1};
    int count_ = 0;
    int capacity_ = 0;
    std::vector<std::unique_ptr<PDFXObject>> forms_;
    std::vector<Matrix6> placements_;
    std::vector<Matrix6> bases_;
    std::vector<uint8_t> selection_;
};

class PDFBarcodeList : public PDFFormsList {
public:
    explicit PDFBarcodeList(int capacity);
    ~PDFBarcodeList() override;

    PDFFormsList* Clone() const override;
    void CopyItemData(int target, const PDFFormsList& source, int index) override;
    void Clear() override;
    void Grow(int n) override;
    int Add(PDFXObject* form, const double placement[6], const double* bbox) override;
    int MoveToEnd(int index) override;

    // Moves every barcode's text font object into the tool's document.
    void PrepareSnapshot(PDFTool* tool) override;
    // Takes the data; the old one of the slot is released. With a tool, the text font object
    // of a barcode showing its text is moved into the tool's document.
    void SetBarcodeData(int index, BarcodeData* data, PDFTool* tool);
    BarcodeData* GetBarcodeData(int index) const;
    void LoadBarcodeData();

private:
    std::vector<BarcodeData*> data_;
};
