// The imposition result: signatures of sheets whose two surfaces hold placed objects (pages
// and marks), the result's file lists and its sides. The signatures, sheets, surfaces and placed
// objects are the records the engine fills (impo_sheet_rec.h); the result writer and the marks
// layer read them as they stand.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_sheet_rec.h"

struct ImpoPrintLayoutRec {
    std::wstring layoutName;
    std::vector<ImpoSignatureRec> vSignatures;
    std::vector<ImpoLayerInfo> vLayers;
    int32_t counts[2] = {0, 0}; // -1 once the result is reset
    // The print-layout signature: when it holds sheets, the mark writers walk it alone.
    ImpoSignatureRec Sig;
};

struct ImpoOutputRec {
    // The editor's display settings of this result.
    int32_t viewMode = 0; // 1 or 2 once the editor sets it
    double viewScale = 1.0;
    double sideDistance = 0;
    int32_t sheetNumber = 0;
    int32_t displayFlag = 0;
    int32_t displayKind = 0;
    int32_t outputScope = 0; // 2: folding sheets only
    std::map<int32_t, std::wstring> SelectedSurfaceVariants;
    // The marks step keeps the mark documents open in memory instead of saving them.
    uint8_t keepMarksInMemory = 0;
    int32_t resultState = -1; // -1 none, 1 layout instructions, 2 print layout instructions
    // Only sheets of this name are written (empty: those without a name).
    std::wstring sheetSelection;
    ImpoPrintLayoutRec PrintLayout;
    std::vector<ImpoFileRef> vCreatedFiles; // what the result writer created for it
    std::vector<ImpoFileRef> vFiles;        // the content and mark files of the result
    int32_t numFiles = 0;
    // The job's content documents: url is a document's main reference, localPath its resolved
    // file.
    std::vector<ImpoDocumentRec> vDocuments;
    int32_t numDocuments = 0;
    std::wstring spareText;
    int32_t mediaOrientation = 0;
    int32_t sidesCode = 0; // 1 one-sided, 3 two-sided
    int32_t sheetCount = 0;
    int32_t lastSheetIndex = 0;
    int32_t runValues[2] = {0, 0}; // the second is reset with the result
    double PDFTrimBox[4] = {0, 0, 0, 0};
    std::vector<ImpoRect> vSpareRects;
    double SujetFrontBox[4] = {0, 0, 0, 0}; // what the pages cover on the front
    double SujetBackBox[4] = {0, 0, 0, 0};
    std::vector<ImpoColorant> vColorants; // the colours of the whole result
    std::vector<ImpoColorant> vSurfaceColorants;
    uint8_t pageProofCopy = 0; // the parameters' page-proofer switch
    // The distance a collating mark moves from one signature to the next.
    double collatingStep = 0;
};
