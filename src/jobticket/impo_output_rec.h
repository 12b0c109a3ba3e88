// The imposition result: signatures of sheets whose two surfaces hold placed objects (pages
// and marks), the result's file lists and its sides. The signatures, sheets, surfaces and placed
// objects are the records the engine fills (impo_sheet_rec.h); the result writer and the marks
// layer read them as they stand.
#pragma once

#include <cstdint>
#include <vector>

#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_sheet_rec.h"

struct ImpoPrintLayoutRec {
    std::wstring layoutName;
    std::vector<ImpoSignatureRec> vSignatures;
    // The print-layout signature: when it holds sheets, the mark writers walk it alone.
    ImpoSignatureRec Sig;
};

struct ImpoOutputRec {
    int32_t sidesCode = 0; // 1 one-sided, 3 two-sided
    int32_t sheetCount = 0;
    // Only sheets of this name are written (empty: those without a name).
    std::wstring sheetSelection;
    ImpoPrintLayoutRec PrintLayout;
    // The job's content documents: url is a document's main reference, localPath its resolved
    // file.
    std::vector<ImpoDocumentRec> vDocuments;
    std::vector<ImpoColorant> vColorants; // the colours of the whole result
    std::vector<ImpoFileRef> vFiles; // the content and mark files of the result
    int32_t numFiles = 0;
    std::vector<ImpoFileRef> vCreatedFiles; // what the result writer created for it
};
