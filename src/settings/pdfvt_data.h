// The settings model of the PDF/VT record control: the records of a variable-data document
// (the catalog's DPartRoot), the mapping between document pages and record pages, cutting a
// plain document into records of equal length or taking the records away again, and the option
// that opens the control by itself for variable-data documents. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "toolui/dialog_data.h"

class DPartNode;
class PDFTool;

class PDFVTData : public DialogData {
public:
    PDFVTData();
    PDFVTData(const PDFVTData&) = delete;
    PDFVTData& operator=(const PDFVTData&) = delete;
    ~PDFVTData() override;

    // The base binding; on a first binding with a run context the document object is opened
    // and the records are read. A tree that does not cover every page warns (the document stays
    // bound). True when the base bound and opening reported no error.
    bool AttachDocument(ToolRunContext* context, AVDoc documentView) override;
    void DetachDocument() override;
    PDFTool* GetPDFTool() const override { return tool_.get(); }

    // Reads the record tree anew; without one the document counts as one record.
    void ReadRecords();
    bool IsPDFVT() const;
    // False while bound to a document whose record tree does not hold exactly its pages (such a
    // document is shown, not navigated or cut).
    bool RecordsCoverPages() const;
    int recordCount() const { return recordCount_; }
    // Pages of the record (0-based); without records record 0 is the whole document.
    int GetRecordPageCount(int record) const;
    // The record and the record-relative page (0-based) of the current page; -1 and -1 (false)
    // when no record holds it.
    bool FindRecordOfPage(int& outRecord, int& outPageInRecord) const;
    // Shows the page of the record (without records: the document page) in the page view.
    void GoToRecordPage(int record, int pageInRecord);
    // Records of pagesPerRecord pages each (the last may be shorter); a size that covers the
    // whole document takes the records away. Below one page per record nothing changes and the
    // answer is false.
    bool MakeRecords(int pagesPerRecord);

    // "PDFVT_AUTO" of the global settings: only the value 0 is stored.
    static bool GetAutoOpen();
    static void SetAutoOpen(bool flag);

private:
    void freeRecords();
    // The document page of a record-relative page; -1 when the record does not hold it.
    int recordPageToDocument(int record, int pageInRecord) const;
    // The record-relative page of a document page in the record; -1 when it holds none.
    int documentPageInRecord(int record, int page) const;
    // The record's (first, last) pairs in the range buffer; answers their count.
    int listRanges(int record) const;

    std::unique_ptr<PDFTool> tool_;
    int recordCount_ = 0;
    std::vector<DPartNode*> records_;
    mutable std::vector<int32_t> ranges_;
};

// The view is alive and its document's catalog holds a DPartRoot with a RecordLevel.
bool IsPDFVTView(AVDoc view);
