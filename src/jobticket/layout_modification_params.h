// The settings that decide how an existing layout is changed for its output, read from the
// job ticket by KvPDF_Base::getJT_LayoutModificationParams and used by the layout transforms
// and the modification pipeline; and the layout contents record that the layout reader fills.
// Lengths are PDF points, angles degrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_sheet_rec.h"

struct LayoutModificationParams {
    bool apply = true;     // the pipeline's switch for applying the modifications
    double pageSizeX = -1; // target page size, -1 = not set ("KVX:PageSize")
    double pageSizeY = -1;
    bool pageSizeDoCenter = false;        // place on the page size without scaling
    bool pageSizeProportional = true;     // one factor for both axes
    std::wstring adjustmentX = L"Center"; // "Left", "Center", "Right"
    std::wstring adjustmentY = L"Bottom"; // "Bottom", "Middle", "Top"
    double offsetFrontX = 0;
    double offsetFrontY = 0;
    double offsetBackX = 0;
    double offsetBackY = 0;
    int32_t clipAreaSource = 0;      // 0 none, 3 other value, 4 "Content", 5 "Paper"
    int32_t clipOffsetSelection = 0; // 0 none, 1 clip size, 6 centre x, 7 centre y, 8 both
    double clipRect[4] = {0, 0, 0, 0};
    double clipSizeRect[4] = {0, 0, 0, 0}; // 0, 0, clip width, clip height
    int32_t imageShiftCenter = 0;          // bit 1: centre horizontally, bit 2: vertically
    double shiftFrontX = 0;
    double shiftFrontY = 0;
    double shiftBackX = 0;
    double shiftBackY = 0;
    // The largest media dimension that counts as a bounded sheet.
    double maxMediaDimension = 4394.67;
    int32_t sizePolicy = 0; // 2 reduce to fit, 3 clip to maximum page, 4 kept as the caller set it
    double printerMargin = 0;
    int32_t pageMode = 0; // 1 = single pages (booklet)
    double bleedMargin = 0;
    std::wstring outputFileName;
    // The target media: mediaDimensionX/Y and mediaName are its dimensionX/Y and name.
    MediaInfoRec media;
    // 0, 90, 180 or 270; 4 marks a layout that does not fit at the allowed scale.
    int32_t effectiveRotation = 0;
    double scalingX = 1;
    double scalingY = 1;
    double scaleToFitMediaX = 1;
    double scaleToFitMediaY = 1;
    bool mirror = false;
    // The largest number of surfaces of a sheet seen; negative values are side-handling codes.
    int32_t surfacesPerSheet = 3;
    double fitScaleX = 1;
    double fitScaleY = 1;
    int32_t proofMode = 0;
    bool proofColorToK = false;
    bool removePS = false;
    bool removeMarks = false;
    bool isImposedPrint = false;
    std::wstring toolType;     // "KVX:ToolType" of the root JDF node
    std::wstring sequenceType; // "KVX:SequenceType" of the ProcessGroup ancestor
    bool layoutChanged = false;
};

// The layout contents of a job as the layout reader fills them, one ImpoSheetRec per sheet.
struct ImpoLayoutContents {
    std::vector<ImpoFileRef> vMarkDocuments; // set by the caller, read by the reader
    // The layout's mark objects that name no page of the marks RunList (they place nothing).
    std::vector<ImpoMarkOrdOutside> vMarksOutside;
    int32_t numMarkDocuments = 0;
    int32_t maxOrd = 0; // the largest Ord of all signatures
    std::vector<ImpoSheetRec> vSheets;
    int32_t numSheets = 0;
    int32_t numSurfaces = 0;
    std::wstring signatureName; // the name of the signature read last
    bool pagesFromDocuments = false;
};
