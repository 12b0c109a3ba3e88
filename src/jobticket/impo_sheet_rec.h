// The sheet and page records of an imposition: a signature holds its sheets, a sheet its
// front and back surfaces with their variants, a surface its placed objects (content pages
// and marks) and cut blocks; pages enter as PageMetaData, colours travel as ImpoColorant.
// Plain values with deep copies (the renderer records of surfaces and placed objects are shared
// by their copies until one is changed); see renderer_params_rec.h for the shared conventions.
//
// The job-ticket base reads a Layout into these records (KvPDF_Base::getJT_LayoutContents).
// Where its own description names a field differently, the pairs are:
//   per-sheet record ImpoSignatureRec -> ImpoSheetRec (one sheet, Front and Back surfaces)
//     sheetNumber -> sheetNumber          sheetCount -> sheetCount
//     sheetName -> Info.sheetName         descriptive name -> Info.descriptiveName
//     extent (width, height) and sheet media (MediaInfoRec) -> Info.media (dimensionX/Y are
//     the extent "Dm[0]", "Dm[1]")        surfaceCount -> surfaceCount
//   surface part -> ImpoSurfaceRec
//     side text -> surfaceName            surface contents box -> surfaceRect
//     placed objects -> vPlacedObjects    union of content clip boxes -> contentBox
//     union of all clip boxes -> allObjectsBox   media box (front) -> mediaBox
//   placed object ImpoSheetRec -> PlacedObjectRec
//     isMark -> markFlag                  markDocument -> fileIndex
//     logical page number -> ord          documentIndex -> Details.resolvedFile
//     layerID -> layerID                  variant -> Details.variantName
//     ordID -> ordID                      rawOrd -> Details.templateOrd
//     descriptiveName -> descriptiveName  extension attributes -> extensionAttributes
//     ctm -> ctm                          clipBox -> rect, its working copy -> clipRect
//     hasClipBox -> rectGiven             clipPath, sourceClipPath -> the same names
//     phase origin -> phaseOriginX/Y, hasPhaseOrigin
//     mark page fields -> markPageFirst, markPageSecond
//     renderer parameters -> Details.ColorantControl ... Details.Trapping
//   attribute pair PlacedObjectRec -> PlacedObjectAttr
//
// The same records are the signatures, press sheets, surfaces and placed objects of the
// imposition result (ImpoOutputRec) that the result writer and the marks layer read. Their
// fields there:
//   signature: sheet count -> numSheets (the sheets walked), sheet list -> vSheets
//   press sheet: sheet box -> Front.mediaBox, the page-proof box -> Front.surfaceRect,
//     selection name -> Info.layoutName (compared with ImpoOutputRec::sheetSelection)
//   surface: surface contents box -> surfaceRect, first inner area -> printableArea,
//     second inner area -> mediaBox
//   placed object: kind (0 content) -> markFlag, sub-kind -> Details.markKind,
//     active switch -> active, clip box -> clipRect (rect as placed; the engine and the
//     reader copy rect into it), first and second mark document -> fileIndex,
//     Details.secondFileIndex, the two page fields -> Details.pageInFile,
//     Details.secondPage, PDF mark index -> Details.pdfMarkIndex, content document and its
//     page -> Details.resolvedFile, Details.resolvedPage
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jobticket/renderer_params_rec.h"
#include "jobticket/shared_record.h"

// The media description of a sheet or of a layout's target: its size and texts. It is the
// common head (MediaSizeNames) of several imposition records.
struct MediaInfoRec {
    double dimensionX = -1; // width in points
    double dimensionY = -1; // height in points
    std::wstring name;      // "Brand" of a sheet media; "MediaName" of the target media
    std::wstring mediaType; // "MediaType"
    std::wstring location;  // "LocID" of the media's Location
    std::wstring mediaUnit; // "MediaUnit"
};
using MediaSizeNames = MediaInfoRec;

// One "KVX:" attribute of a placed object: qualified name and value.
struct PlacedObjectAttr {
    std::wstring name;
    std::wstring value;
};

struct ImpoColorant {
    std::wstring name;
    std::wstring secondName;
    // The colour's alias; "virtual Color" for the colorants the engine adds itself.
    std::wstring alias;
    int32_t colorType = 0;  // 1 to 5 as the colour table gives it, 0 otherwise
    int32_t overprint = 2;  // 0 overprint, 1 knockout, 2 unchanged
    int32_t outputMode = 2; // 0 separate, 1 process, 2 ignore, 3 to 6 onto C, M, Y or K
    double density = 0;
    double colorValues[8] = {0, 0, 0, 0, 0, 0, 0, 0}; // C, M, Y, K first for CMYK
    // The number of valid entries of colorValues.
    int32_t componentCount = -1;
    double colorBlock[16] = {};
    std::wstring extraText;
    bool operator==(const ImpoColorant&) const = default;
};

// The variant, layers and renderer parameters of one placed object.
struct PlacedObjectDetails {
    int32_t spareInt = 0;
    // 0 to 3 cut-like marks, 4 information text, 5 control strip, 6 PDF mark, 7 colour picker,
    // 8 register, 9 sheet lay, 11 pull lay; kinds 4 to 11 are the engine's surface marks
    int32_t markKind = 0;
    int32_t pdfMarkIndex = -1;        // a PDF mark's entry in vPDFMarks; -1 for every other object
    double markBox[4] = {0, 0, 0, 0}; // a mark's own copy of its clip box (text: its extent)
    int32_t spareInts[4] = {0, 0, 0, 0};
    std::wstring spareText;
    int32_t pageVariantId = 0;
    int32_t resolvedFile = -1; // 0-based document of the resolved page
    int32_t resolvedPage = 0;  // 0-based page in that document; the page counter of the writer
    // Each write of the layout moves the page counter on by the step (a repeated record page
    // goes through its document); a fixed page of 0 or more is written instead of the counter.
    int32_t pageStep = 0;
    int32_t fixedPage = -1;
    std::wstring variantName;
    int32_t spareInts2[2] = {0, 0};
    int32_t templateOrd = -1; // the object's Ord as written in the template
    std::wstring labelText;
    uint8_t selectable = 0;
    int32_t pageInFile = 0; // for a mark, the page of its mark document
    int32_t placedPageNumber = 0;
    // A mark's second file index (the document the job ticket refers to) and second page
    // field; the mark writers set both pages alike.
    int32_t secondFileIndex = -1;
    int32_t secondPage = 0;
    // The renderer parameters of the object's surface, shared by the objects given the same.
    SharedRecord<ColorantControlRec> ColorantControl;
    SharedRecord<ColorSpaceConversionRec> ColorSpaceConversion;
    SharedRecord<AutomatedOverprintRec> AutomatedOverprint;
    SharedRecord<ScreeningParamsRec> Screening;
    SharedRecord<ScreeningParamsRec> ContoneCalibration;
    SharedRecord<TrappingDetailsRec> Trapping;
    int32_t pageMarker = 0;
};

// Where the page distribution put an object in its grid cell: the page box used, the cell,
// the scales, the turn (0, or -1 for a page turned by 180 degrees) and the neighbour codes
// (left code + 4 * right code) the corner marks of the cell read.
struct PlacedCellRec {
    double pageBox[4] = {0, 0, 0, 0};
    double cellRect[4] = {0, 0, 0, 0};
    double scaleX = 1;
    double scaleY = 1;
    double scale = 1;
    int32_t turn = 0;
    int32_t neighbourCode = 0;
    int32_t leftCode = 0;
    int32_t rightCode = 0;
    uint8_t abortFlag = 0; // the page did not fit a cell whose policy is to abort
};

// One placed object of a surface: a content page or a mark.
struct PlacedObjectRec {
    int32_t objectNumber = 0;
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    double ctm2[6] = {1, 0, 0, 1, 0, 0};
    // The clip box; all -1 when not given.
    double rect[4] = {-1, -1, -1, -1};
    int32_t rectGiven = 0;
    double clipRect[4] = {-1, -1, -1, -1};
    double rect2[4] = {0, 0, 0, 0};
    int32_t fileIndex = -1; // the mark document; -1 for the job's content
    int32_t markFlag = 0;
    int32_t pageValue = 0;
    int32_t ord = 0; // the logical page number
    int32_t layerID = -1;
    int32_t ordID = -1;
    int32_t relativeOrd = 0;
    std::wstring descriptiveName;
    std::wstring spareText;
    int32_t spareInt = 0;
    PlacedObjectDetails Details;
    // Read from the Layout beside the fields above.
    std::vector<PlacedObjectAttr> extensionAttributes;
    std::wstring clipPath;
    std::wstring sourceClipPath;
    double phaseOriginX = 0;
    double phaseOriginY = 0;
    int32_t hasPhaseOrigin = 0;
    int32_t markPageFirst = -1;
    int32_t markPageSecond = -1;
    PlacedCellRec Cell;
    int32_t active = 1; // 0: the object is not in use and is neither written nor drawn
    // On press sheets: the cut block (cell) the object belongs to, the cell it fills (and a
    // copy), and the 0-based folding sheet it came from; -1 when none.
    int32_t cutBlockIndex = -1;
    int32_t positionIndex = -1;
    int32_t positionIndex2 = -1;
    int32_t foldingSheet = -1;
};

using ImpoRect = std::array<double, 4>;

struct ImpoSurfaceRec {
    std::vector<PlacedObjectRec> vPlacedObjects;
    double surfaceRect[4] = {0, 0, 0, 0}; // the surface contents box
    double contentBox[4] = {0, 0, 0, 0};  // union of the content objects' clip boxes
    double contentBox2[4] = {0, 0, 0, 0};
    double mediaBox[4] = {0, 0, 0, 0};
    double printableArea[4] = {0, 0, 0, 0};
    std::vector<ImpoRect> vCutBlocks;
    uint8_t used = 0;
    int32_t index = 0;
    std::vector<ImpoColorant> vColorants;
    std::wstring variantName;
    std::vector<std::wstring> vVariantNames;
    std::vector<int32_t> vLayerIds;
    double allObjectsBox[4] = {0, 0, 0, 0}; // union of all placed objects' clip boxes
    double freeArea[4] = {0, 0, 0, 0};      // what PDF marks along the edges leave free
    std::wstring surfaceName;               // "Front" or "Back"
    // The renderer parameters of the surface, shared by the surfaces given the same.
    SharedRecord<InterpretingParamsRec> Interpreting;
    SharedRecord<RenderingParamsRec> Rendering;
    SharedRecord<ColorantControlRec> ColorantControl;
    SharedRecord<ColorSpaceConversionRec> ColorSpaceConversion;
    SharedRecord<TransferFunctionRec> TransferFunction;
};

struct SheetInfoRec {
    // The sheet's extent (dimensionX/Y, "Dm[0]", "Dm[1]") and its media's texts.
    MediaInfoRec media;
    int32_t mediaIndex = 0;
    std::wstring mediaName; // "Body", "Cover", "Insert", "Insert1", "Unknown" or "Invalid"
    int32_t spareInt = 0;
    int32_t scaledPages = 0;
    int32_t firstScaledPage = 0;
    int32_t flags = 0; // bit 0: a cover sheet
    std::wstring templateName;
    std::wstring descriptiveName;
    std::wstring sheetName;
    // The name of the parameter set the sheet was made with; a result is written one name at a
    // time (ImpoOutputRec::sheetSelection).
    std::wstring layoutName;
    std::vector<ImpoColorant> vColorants;
};

struct ImpoSheetRec {
    int32_t sheetNumber = 0;
    int32_t outputSheetNumber = 0;
    int32_t sheetIndex = 0;
    ImpoSurfaceRec Front;
    std::vector<ImpoSurfaceRec> vFrontVariants;
    ImpoSurfaceRec Back;
    std::vector<ImpoSurfaceRec> vBackVariants;
    int32_t sheetCount = 0;   // the running total of sheets up to this sheet's signature
    int32_t surfaceCount = 0; // surfaces read
    SheetInfoRec Info;
    ImageSetterParamsRec ImageSetter;
    uint8_t markerFlag = 0;
};

struct ImpoSignatureRec {
    MediaSizeNames Head;
    int32_t mediaIndex = 0;
    std::wstring mediaName;
    std::vector<ImpoSheetRec> vSheets;
    int32_t numSheets = 0;
    int32_t numSurfaces = 0;
    int32_t scaledPages = 0;
    int32_t firstScaledPage = 0;
    std::wstring secondName;
    std::vector<ImpoColorant> vColorants;
    std::wstring spareText;
    uint8_t markerFlag = 0;
};

struct PageMetaData {
    int32_t pageNumber = 0;     // 1-based in its document
    int32_t documentNumber = 0; // 1-based
    int32_t variantId = 0;
    int32_t labelNumber = -1; // the number a view shows for the page; -1 none
    double mediaBox[4] = {0, 0, 0, 0};
    double cropBox[4] = {0, 0, 0, 0};
    double trimBox[4] = {0, 0, 0, 0};
    uint8_t hasBleed = 0;
    double spareBox[4] = {0, 0, 0, 0};
    double bleedBox[4] = {0, 0, 0, 0};
    int32_t mediaType = 0; // 0 body, 1 Insert1, 2 Insert, 3 Cover
    int32_t pageKind = 0;  // 0 content page, 5 placeholder page
    int32_t rotation = 0;
    uint8_t segmentStart = 0;
    uint8_t spareFlags[3] = {0, 0, 0};
    int32_t spareInt2 = 0;
    int32_t pageValue = -1;
    int32_t spareInt3 = -1;
    std::vector<ImpoColorant> vColorants;
    std::vector<PlainValues> spareList;
    int32_t pageMarker = 0;
    std::wstring spareText;
};

struct TrimBoxGroupRec {
    double trimBox[4] = {0, 0, 0, 0};
    std::vector<int32_t> vPageNumbers;
    int32_t spareInt = 0;
};

struct PagesMetaDataRec {
    std::vector<PageMetaData> vPages;
    std::vector<ImpoColorant> vColorants;
    std::vector<int32_t> vSegmentStarts;
    uint8_t segmented = 0;
    int32_t state = 0;
    std::vector<TrimBoxGroupRec> vEntries;
};

// One entry of a layout's LayerList.
struct ImpoLayerInfo {
    std::wstring name;       // LayerDetails Name
    std::wstring levelName;  // KVX:LevelName
    std::wstring versionIDs; // KVX:VersionIDs
};
