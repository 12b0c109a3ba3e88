// The two concrete mark-forms managers. BarcodePDFManager serves the barcode editor: its marks
// are the page's barcode forms, each with the barcode it was drawn from, and it holds the
// page's variable-data mark set with one copy per n-up slot, so that the copies of a barcode
// placed several times on a sheet show different records. PagePDFManager serves the page
// assembly tool: its marks are the forms that tool places, ordinary artwork forms stay alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "marks/forms_pdf_manager.h"
#include "pdf/fonts/pdf_font_set.h"

class BarcodeData;
class VDPMarkSet;

class BarcodePDFManager : public FormsPDFManager {
public:
    // On the host's active document (folder: the tool's resource folder).
    explicit BarcodePDFManager(const FilePath& folder);
    BarcodePDFManager(PDFTool& other, int32_t page);
    ~BarcodePDFManager() override;

    void ChangePage(int32_t page) override;
    bool ItemFlag(int index) override;

protected:
    Filter listFilter() const override;

public:
    // The barcode is drawn on page scratchPage of the scratch document (its generator's page).
    int AddBarcode(const BarcodeData& barcode, PDFTool& scratch, const double placement[6],
                   int32_t scratchPage);
    bool ReplaceBarcode(int index, const BarcodeData& barcode, PDFTool& scratch,
                        const double placement[6], int32_t scratchPage);
    bool RemoveBarcode(int index);
    bool MoveBarcode(int index, const double placement[6]);
    // Both re-make the marks the verification system would refuse (MakeVDPCompatible) and
    // leave them selected; Regenerate also straightens turned marks. The count re-made.
    int RegenerateBarcodes();
    int CorrectMarks();
    int StepAndRepeat(int columns, double dx, int rows, double dy, int numbering);

    // An empty set gets its default marks or stays empty; the marks no barcode of the page
    // refers to stay or are removed.
    enum class DefaultMarks : bool { Left, Added };
    enum class UnreferencedMarks : bool { Kept, Removed };
    bool LoadMarkSet(const FilePath* settings, DefaultMarks defaultMarks,
                     UnreferencedMarks unreferenced, const FilePath* defaultImage);
    void SetMarkSet(const VDPMarkSet* set);
    bool SaveMarkSet(const FilePath* settings);
    // Whether a rebuild takes the record count its evaluation reports (when more than one, or
    // when there was none) or keeps the count it had.
    enum class RecordCount : bool { Kept, Taken };
    int32_t RebuildMarkSets(const char* const* monthNames, RecordCount recordCount);
    bool UpdateMarkSets();
    void SetRecord(int32_t record);
    int32_t GetRecordCount();
    int32_t GetRecordLimit();
    // The last record of the output runs, as the record count was last taken.
    int32_t GetLastRecord() const { return recordCount_; }
    void SetLastRecord(int32_t last) { recordCount_ = last; }
    bool HasRecord() const;
    int CountVariableBarcodes() const;
    // Which barcodes a query over the n-up slots looks at.
    enum class Barcodes : bool { All, Selected };
    // The highest n-up slot of those barcodes; 0 for none.
    int GetMaxNUpSlot(Barcodes of) const;
    int GetSelectedNUpSlot() const;
    void SetSelectedNUpSlot(int slot);
    bool CompactNUpSlots();
    void CompleteFixedSizes();
    void ReloadPageMarkSettings();
    // The fonts of the current page, sorted by name, one per name, without resource names;
    // read on the first call (the filter and user value apply then) and kept until the page
    // changes. Null without a document.
    PDFFontSet* GetFonts(PDFObjSet::Filter filter, ASInt32 user);

    PDFBarcodeList* barcodes() const { return static_cast<PDFBarcodeList*>(list_.get()); }
    VDPMarkSet* markSet() const { return markSet_.get(); }
    VDPMarkSet* slotSet(int i) const {
        return i >= 0 && i < int(slotSets_.size()) ? slotSets_[size_t(i)].get() : nullptr;
    }
    int slotSetCount() const { return int(slotSets_.size()); }

private:
    // Draws the barcode on a fresh page of a scratch document; -1 when drawing fails.
    int32_t drawScratch(PDFTool& scratch, BarcodeData& barcode);
    int remakeForVerification(bool straighten);
    void giveMarkSet();

    std::unique_ptr<VDPMarkSet> markSet_;
    std::vector<std::unique_ptr<VDPMarkSet>> slotSets_;
    std::unique_ptr<PDFFontSet> fonts_;
    bool fontsRead_ = false;
    int32_t recordCount_ = 1;
    std::vector<std::string> monthNames_;
};

class PagePDFManager : public FormsPDFManager {
public:
    // On the host's active document.
    PagePDFManager();
    PagePDFManager(PDFTool& other, int32_t page);

    void ChangePage(int32_t page) override;
    bool ItemFlag(int index) override;

protected:
    Filter listFilter() const override;
};

bool IsBarcodeForm(PDFXObject& form, PDFTool* tool, int32_t page);
bool IsPageForm(PDFXObject& form, PDFTool* tool, int32_t page);
