// The imposition result as the marks generator reads it: signatures of press sheets whose two
// surfaces hold placed objects (pages and marks), the result's file lists and its sides. The
// fields are those the marks-layer builder and the mark writers use; the imposition engine
// completes the records with its data sets.
#pragma once

#include <cstdint>
#include <vector>

#include "jobticket/impo_data_rec.h"

// One placed object of a surface.
struct ImpoPlacedObjectRec {
    int32_t kind = 0;     // 0 content, any other value a mark
    int32_t subKind = -1; // for marks: 0-3 cut-like, 4 information text, 5 control strip, ...
    double ctm[6] = {1, 0, 0, 1, 0, 0};  // the placement matrix
    double ctm2[6] = {1, 0, 0, 1, 0, 0}; // the second matrix
    double clipBox[4] = {0, 0, 0, 0};
    int32_t clipFlag = 0;
    // The first names the object's entry in the result's vFiles; the second the document the
    // job ticket refers to.
    int32_t markDocument[2] = {-1, -1};
    // The first is the page of the mark document.
    int32_t page[2] = {0, 0};
    int32_t pdfMarkIndex = -1;
    int32_t active = 1; // 0: the object is not in use
    // For content pages: the content document (an index of the result's vDocuments, negative
    // when none) and its page (0-based).
    int32_t documentIndex = -1;
    int32_t pageIndex = 0;
};

struct ImpoSurfaceOutRec {
    std::vector<ImpoPlacedObjectRec> vPlacedObjects;
    double surfaceContentsBox[4] = {0, 0, 0, 0};
    std::vector<ImpoColorant> vColorants;
    double firstInnerArea[4] = {0, 0, 0, 0};
};

struct ImpoPressSheetRec {
    int32_t sheetNumber = 0; // 1-based
    // The layout name the sheet belongs to; a result is written one name at a time
    // (ImpoOutputRec::sheetSelection).
    std::wstring sheetName;
    // The sheet box, and the box of page-proof jobs.
    double sheetRects[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    ImpoSurfaceOutRec Front;
    ImpoSurfaceOutRec Back;
};

struct ImpoLayoutSignatureRec {
    std::vector<ImpoPressSheetRec> vSheets;
    int32_t sheetCount = 0; // the number of sheets to walk
};

struct ImpoPrintLayoutRec {
    std::wstring layoutName;
    std::vector<ImpoLayoutSignatureRec> vSignatures;
    // The print-layout signature: when it holds sheets, the mark writers walk it alone.
    ImpoLayoutSignatureRec Sig;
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
