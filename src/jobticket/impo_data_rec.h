// The job-level imposition records: the data set of one imposition run (ImpoDataRec), the
// job-ticket data (JobDataRec), the complete parameters of one layout (ImpoLayoutParams,
// "PrintLayout") and their groups: media, folding schema, master pages, marks, template and
// layout modification. Plain values with deep copies; see renderer_params_rec.h for the
// shared conventions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "infra/os_path.h"
#include "jobticket/impo_sheet_rec.h"
#include "jobticket/renderer_params_rec.h"

// Four texts kept with a resource or file reference; the first is a file's URI.
struct ImpoDocRefDetails {
    std::wstring texts[4];
};

// A reference to a job-ticket resource or a file.
struct ImpoDocRef {
    std::wstring name;
    std::wstring identifier; // "-1": not set
    OSPath path;
    ImpoDocRefDetails Details;
    // The page numbers (first, last; inclusive) an alternative parameter set applies to.
    std::vector<std::pair<int32_t, int32_t>> pageRanges;
};

struct _t_PDDoc;
namespace JDF {
class JDFDoc;
}

// One referenced file of a layout or template (content or mark document). The marks generator
// reads and writes: path (the document path), localPath (the destination it writes to),
// documentHandle (the host document it leaves open in memory mode, closed once by the layer
// builder, which clears it), spareText (the MIME type of the marks layer entry), spareInts (the
// first and last page), spareInt (the page offset in the running page sequence of the created
// documents), markType, pdfMarkIndex and Details (texts[0] location, [1] file name, [2] folder
// of the marks layer, [3] the document's own folder). spareInt2 is the third page value of the
// reader's entry, spareText2 its side.
struct ImpoFileRef {
    OSPath path;      // as the job ticket names it
    OSPath localPath; // resolved; a mark document with an empty local path is not created
    _t_PDDoc* documentHandle = nullptr;
    std::wstring spareText;
    int32_t spareInts[2] = {0, 0};
    int32_t spareInt = 0;
    // 0 cut mark, 1 text mark, 2 colour bar, 3 colour picker, 4 register mark, 5 sheet lay
    // mark, 6 cut-block cut mark, 7 fold mark, 8 collating mark, 9 pull lay mark.
    int32_t markType = -1;     // -1: not classified (no variable document)
    int32_t pdfMarkIndex = -1; // the entry of a PDF mark in vPDFMarks; negative otherwise
    int32_t spareInt2 = -1;
    std::wstring spareText2;
    ImpoDocRefDetails Details;
    // The file this mark document was made from, when the host found that file damaged (the
    // document holds what could be read of it); empty otherwise.
    OSPath damagedSource;
    // A marks file the ticket reader made: the file the ticket names that it was made from.
    OSPath source;
    // The document is a marks file the ticket reader made for this job (ReferencedFileRec),
    // with the values its marks could not show.
    bool madeByReader = false;
    std::vector<std::wstring> unshownValues;
};

// One referenced content document (one run-list entry).
struct ImpoDocumentRec {
    std::wstring url;
    // (first, last) 1-based; a last page of -1 runs to the document's end.
    std::vector<std::pair<int32_t, int32_t>> pageRanges;
    int32_t spareInt = 0;
    std::wstring version; // the run-list entry's PartVersion
    int32_t localInts[2] = {0, 0};
    OSPath localPath;
    std::wstring localPathText;
    std::wstring spareText;
};

struct MediaSize {
    std::wstring name;
    double dimension[2] = {0, 0};
    double printableArea[4] = {0, 0, 0, 0};
    double spareDouble = 0;
};

struct MediaTypeRec {
    ImpoDocRef Resource;
    uint8_t flag = 0;
    double dimension[2] = {0, 0};
    double printableArea[4] = {0, 0, 0, 0};
    double spareDouble = 0;
    int32_t spareInt = -1;
};

// A named rectangle (a page box, the imaging area of a media configuration).
struct ImpoNamedRect {
    std::wstring name;
    double rect[4] = {0, 0, 0, 0};
    std::wstring secondName;
};

struct MediaConfigInfo {
    std::vector<MediaTypeRec> vMediaTypes;
};

struct ImpoMediaRec {
    // Indexes into theMConfigInfo.vMediaTypes of the cover, insert and second insert media,
    // then the cover mode (1 front, 2 back, 3 both).
    int32_t theMAssign[4] = {0, 0, 0, 0};
    int32_t numMediaTypes = 0;
    MediaConfigInfo theMConfigInfo;
    MediaSize Body;
    MediaSize Cover;
    MediaSize Insert;
    MediaSize Insert1;
    int32_t spareInt = 0;
    uint8_t flag = 0;
    ImpoNamedRect ImagingArea;
    // 1: the job's ticket named no Media, and the media are the editor's own until the user
    // chooses one.
    uint8_t notInTicket = 0;
};

// One page of a folding schema.
struct FoldingPagePos {
    int32_t index = 0; // the page ordinal the cell takes
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    int32_t masterPageIndex = 0;
    int32_t edgeFlags = 0; // 1 last column (or first back column), 2 last row, 4 inner back
    bool operator==(const FoldingPagePos&) const = default;
};

struct FoldingSchemaRec {
    std::wstring name;
    int32_t numberUpX = 0;
    int32_t numberUpY = 0;
    double spareDoubles[2] = {0, 0};
    uint8_t autoGaps = 0;
    double spareDoubles2[2] = {0, 0};
    std::map<int32_t, FoldingPagePos> pages; // by page number
    int32_t rotate = 0;
    uint8_t alternateRotation = 1;
    int32_t spareInt = 0;
    int32_t gripper = 0;
    double gripperMargin = 0;
    bool operator==(const FoldingSchemaRec&) const = default;
};

// Where a cell of the pages' own size (no TrimSize) gets its size from a ticket's SizePolicy:
// the page's own size, always the sheet's share of the grid (FitToPage, as pdfjam fills its
// cells), or that share once cells of the pages' size would leave the sheet (ReduceToFit,
// ClipToMaxPage, Abort).
enum class SheetShare : uint8_t { kNever, kAlways, kWhenLarger };

struct ImpoMasterPage {
    std::wstring name;
    double size[2] = {0, 0}; // KVX:Size, the trim size
    std::wstring sizeName;
    int32_t pagePositionMode = 0; // 1 clip, 2 fit, 3 scale, 4 error, 5 centre
    double extraSpace[4] = {0, 0, 0, 0};
    uint8_t swapLeftRightForEvenPages = 0;
    uint8_t swapTopBottomForEvenPages = 0;
    double bleed = 0;
    double spareDoubles[2] = {1.0, 1.0};
    // A ticket's SizePolicy beyond the position mode: the cell's size without a TrimSize, a
    // fitted page never enlarged (ReduceToFit), a page cut at its cell's edge (ClipToMaxPage).
    SheetShare sheetShare = SheetShare::kNever;
    uint8_t neverEnlarge = 0;
    uint8_t clipToCell = 0;
    bool operator==(const ImpoMasterPage&) const = default;
};

// The colour picker: fieldTexts are its four positions (ColorPickerPositions), "-" unused.
struct ColorPickerStripParams {
    std::wstring name; // "cpstrip" when the layout has one
    double offset = 0;
    std::wstring fieldTexts[4] = {L"-", L"-", L"-", L"-"};
    bool operator==(const ColorPickerStripParams&) const = default;
};

// The exposing window of the output device: the medium's offset in it and its size.
struct ExposingWindowRec {
    std::wstring name = L"ProofOpenMediaSize";
    double x = 0;
    double y = 0;
    double width = 28346;
    double height = 141732;
    std::wstring sizeName = L"Custom";
};

// The imaging area of the same press window: a ticket holds the area as its exposing window, so
// a layout read back without an area takes its window as the area.
inline ImpoNamedRect imagingAreaOf(const ExposingWindowRec& window) {
    return {window.name, {window.x, window.y, window.width, window.height}, window.sizeName};
}

struct PullLayParams {
    std::wstring type; // KVX:Mode "1", "2" or "3"
    int32_t sides = 1; // 1 front, 2 back, 3 both
    int32_t frontPosition = 1;
    int32_t backPosition = 1;
    double offset = 0;
    double size[2] = {-1, -1};
    double lineWidth = -1;
    double scale = 1.0;
    bool operator==(const PullLayParams&) const = default;
};

// The info-text contents (the imposition input's InfoTextParams). The text marks read, by
// that record's names: vInfoTextFields -> vInfoTextFields, infoTextSheetNoFormat ->
// numberFormat, infoTextFrontLabel -> frontSuffix, infoTextBackLabel -> backSuffix,
// infoTextSeparator -> separator, infoTextSheetNames -> sheetNames, infoTextColorInfo ->
// targetProfileOn, infoTextSideBySide -> sideBySide.
struct TextMarkContent {
    TextMarkContent();

    // The recurrent copy holes: a hole, then its value, pair by pair.
    std::vector<std::wstring> vInfoTextFields;
    uint8_t sheetNames = 0;

    std::vector<std::wstring> vLines;
    std::wstring dateFormat = L"MM/DD/YY";
    std::vector<std::wstring> vDateFormats;
    std::wstring timeFormat = L"HH:MM";
    std::vector<std::wstring> vTimeFormats;
    std::wstring numberFormat = L"IMPLICIT";
    std::wstring frontSuffix = L"IMPLICIT";
    std::wstring backSuffix = L"IMPLICIT";
    std::wstring separator;
    uint8_t separatorFlag = 1;
    std::wstring items[4];
    uint8_t itemFlags[4] = {1, 1, 1, 1};
    std::wstring jobCommentText;
    uint8_t targetProfileOn = 1;
    uint8_t targetProfileFlag = 0;
    std::wstring targetProfile;
    uint8_t sideBySide = 1;
    uint8_t sideBySideFlag = 0;
    uint8_t deviceNameOn = 0;
    std::wstring deviceName;
    uint8_t spareFlag = 0;
    std::wstring spareText;
    uint8_t jobIdOn = 0;
    std::wstring jobId;
    uint8_t rasterInfoOn = 0;
    std::wstring rasterInfo;
    uint8_t spareFlag2 = 0;
    std::wstring userText;
    bool operator==(const TextMarkContent&) const = default;
};

using InfoTextParams = TextMarkContent;

// The info-text mark's settings: position (front x, y, back x, y: InfoTextPosition), rotation
// (infoTextRotation), font and fontSize (infoTextFont, infoTextFontSize) and its contents.
struct TextMarkParams {
    std::wstring infoTextMethod; // "InfoLine" when the layout carries an information line
    double position[4] = {0, 0, 0, 0};
    int32_t rotation = 0;
    std::wstring positionCode; // "LL", "LR", "UL", "UR" or "custom"
    TextMarkContent Content;
    std::wstring font;
    int32_t fontSize = 0;
    bool operator==(const TextMarkParams&) const = default;
};

struct ColorBarSpec {
    std::wstring name;
    std::wstring secondName;
    std::vector<ImpoRect> vRects; // KVX:MediaBox, KVX:TrimBox
    std::vector<PlainValues> vValues;
    double scale = 1.0;
    uint8_t flag = 0;
    double fieldSize[2] = {0, 0}; // KVX:Size
    bool operator==(const ColorBarSpec&) const = default;
};

// The colour control strip: name is its type (controlStripType), rotation its rotation
// (controlStripRotation) and Bar.name the name of its mark document (controlStripName).
struct ColorBarParams {
    std::wstring name; // "dstrip" when the layout has a colour control strip
    double position[2] = {0, 0};
    int32_t rotation = 0;
    uint8_t rotationFlag = 0;
    std::wstring positionCode;
    ColorBarSpec Bar;
    // KVX:Repeat, KVX:FixColorPatchPosition, KVX:ColorProofBarWithAllProcessColors,
    // KVX:MatchProofColorBar.
    uint8_t flags[4] = {0, 0, 0, 1};
    bool operator==(const ColorBarParams&) const = default;
};

struct MarkPieceInfo {
    std::vector<ImpoRect> vRects;
    PlainValues values; // the five numbers of KVX:QELTOPieceInfo
    bool operator==(const MarkPieceInfo&) const = default;
};

struct MarkTextRec {
    MarkTextRec();

    std::vector<std::wstring> vLines;
    TextMarkContent Content;
    std::wstring font = L"Helvetica-Bold";
    int32_t fontSize = 10;
    ImpoColorant color; // named "All" with density 0.5
    bool operator==(const MarkTextRec&) const = default;
};

// One PDF mark of a layout (KVX:PDFMark).
struct ImpoMarkRec {
    uint8_t onFront = 1;
    uint8_t onBack = 1;
    std::wstring file;
    double positionFront[2] = {0, 0};
    double positionBack[2] = {0, 0};
    int32_t rotation = 0; // 0 Rotate0, 1 Rotate90, 2 Rotate180, 3 Rotate270
    std::wstring positionCode;
    uint8_t clipAtSujet = 0;
    MarkPieceInfo PieceInfo;
    double scale = 1.0;
    uint8_t convertedFromImage = 0;
    MarkTextRec Text;
    bool operator==(const ImpoMarkRec&) const = default;
};

struct DynamicMarksList {
    std::wstring url; // KVX:DynamicMarksURL
    std::vector<NamedTextLists> vContents;
    bool operator==(const DynamicMarksList&) const = default;
};

struct ImpoMarksParams {
    // Bits: 1 cut marks, 2 fold marks, 4 cut-block cut marks, 8 collating marks, 16 sheet lay.
    int32_t markMode = 0;
    double cutblockCutMarkOWL[3] = {0, 0, 0};
    double cutMarkOWL[3] = {0, 0, 0};
    double foldMarkOWL[3] = {0, 0, 0};
    double collatingMarkOWL[3] = {0, 0, 0};
    int32_t collatingMarkMode = 0;
    TextMarkParams InfoText;
    ColorBarParams ColorBar;
    std::vector<ImpoMarkRec> vPDFMarks;
    DynamicMarksList DynamicMarks;
    double sheetLayOWL[3] = {0, 0, 0};
    ColorPickerStripParams ColorPickerStrip;
    // The register mark block (copied as a whole by the sheet calculation).
    std::wstring registerMarkPlacement; // "LR", "TB" or "LRTB"
    int32_t registerMarkMode = 1;
    double registerMarkValues[8] = {0, 0, -1, -1, -1, -1, -1, -1};
    double registerMarkScale = 1.0;
    PullLayParams PullLay;
    std::wstring marksColor; // "All" or "Black" during an output run
    bool operator==(const ImpoMarksParams&) const = default;
};

// A mark object of the layout whose Ord lies past the pages of its marks RunList: its Ord, the
// RunList's pages and the index of the mark document of its last page.
struct ImpoMarkOrdOutside {
    int32_t ord = 0;
    int32_t runListPages = 0;
    int32_t fileIndex = -1;
};

struct ImpoTemplateData {
    std::vector<ImpoFileRef> vFiles; // the template's mark documents
    // Mark objects of the layout that name no page of the marks RunList: they place nothing.
    std::vector<ImpoMarkOrdOutside> vMarksOutside;
    // The mark documents the template names that were not found: their marks place nothing.
    std::vector<std::wstring> vMissingFiles;
    int32_t numFiles = 0;
    int32_t maxOrd = 0;
    ImpoSignatureRec Sig;
    std::wstring templateType; // "FromT" means "From Template"
    std::vector<ImpoLayerInfo> vLayers;
    uint8_t flag = 0;
    std::wstring titleSuffix;
};

struct ImpoTemplateRef {
    ImpoDocRef Template;
    OSPath secondPath;
    std::wstring creepMode; // "off" in the default settings
    double creepValue = 0;
    uint8_t creepFlag = 0;
    ImpoTemplateData Data;
};

// The layout modification parameters of the layout preparation.
struct LayoutModificationRec {
    uint8_t flag = 1;
    double pageSize[2] = {-1, -1};
    uint8_t pageSizeDoCenter = 0;
    uint8_t pageSizeProportional = 1;
    std::wstring adjustmentX = L"Center";
    std::wstring adjustmentY = L"Bottom";
    double offsetFront[2] = {0, 0};
    double offsetBack[2] = {0, 0};
    int32_t clippingMode = 0;
    int32_t clipSizeMode = 0;
    double clipOffsetValues[4] = {0, 0, 0, 0};
    double clipBox[4] = {0, 0, 0, 0};
    int32_t sujetPosition = 0; // 1 centre in X, 2 in Y, 3 both
    double shiftFront[2] = {0, 0};
    double shiftBack[2] = {0, 0};
    double spareDouble = 4394.67;
    int32_t clipOffsetSelection = 0;
    double printerMargin = 0;
    int32_t spareInt = 0;
    double spareDouble2 = 0;
    std::wstring spareText;
    MediaSizeNames EffectiveMedia;
    int32_t rotation = 0; // 0 to 3 for Rotate0 to Rotate270
    double scaling[2] = {1.0, 1.0};
    double scaleToFitMedia[2] = {1.0, 1.0};
    double fitScale[2] = {1.0, 1.0};
    uint8_t mirrorAround = 0;
    int32_t maxSheetsPerSignature = 3;
    int32_t spareInt2 = 0;
    uint8_t spareFlag = 0;
    std::wstring toolType;
    std::wstring sequenceType;
    uint8_t imposedPrint = 0;
    // The layout's fit mode (2 and 3 let the run turn the folding sheet by a quarter) and the
    // roll segment a roll medium is cut to.
    int32_t fitMode = 0;
    double rollSegment[2] = {0, 0};
};

struct ImpoLayoutParams {
    ImpoDocRef LayoutRef;
    PlainValues vLayoutValues;
    ImpoMediaRec Media;
    int32_t spreadType = 0; // 1 one-sided, 2 two-sided
    double spreadBox[4] = {0, 0, 0, 0};
    int32_t spreadOrientation = 0;
    int32_t spreadAxis = 0;
    double pdfTrimSize[2] = {0, 0};
    int32_t pdfTrimSizeMode = 0;
    FoldingSchemaRec FoldingSchema;
    int32_t numberUpX = 0;
    int32_t numberUpY = 0;
    double signatureMargin[4] = {0, 0, 0, 0};
    std::wstring signatureMarginMode; // "custom", "customBottom", "customTop", "center"
    double spareDoubles[2] = {0, 0};
    std::wstring spareText;
    int32_t pageDistributionType = 0;
    int32_t pageDistributionMode = 0;
    // Cut and stack, piled: the sheets of one stack, 0 every sheet of the job.
    int32_t stackDepth = 0;
    uint8_t spareFlags[2] = {0, 0};
    std::wstring creepMode; // "off", "auto" or "value"
    double creepValue = 0;
    uint8_t creepFlag = 0;
    uint8_t masterPageSizeGiven = 0;
    uint8_t pageProofer = 0;
    uint8_t pageProoferFlag = 1;
    std::vector<ImpoMasterPage> vMasterPages;
    double signatureBleed = 0;
    std::wstring signatureBleedMode;
    ImpoDocRef ContentRef;
    ImpoDocRef MarksRef;
    OSPath markDocumentDirectory;
    OSPath outputPath;
    std::vector<ImpoFileRef> vReferencedFiles;
    int32_t numReferencedFiles = 0;
    int32_t spareInt = 0;
    ImpoSignatureRec Sig;
    int32_t stepDocsX = 0;
    int32_t stepDocsY = 0;
    uint8_t stepDocsFlag = 0;
    int32_t customNumberUp[2] = {0, 0};
    double spareDoubles2[4] = {0, 0, 0, 0};
    double stepDocsGutter[2] = {0, 0};
    uint8_t stepRepeatY = 0;
    uint8_t stepRepeatX = 0;
    uint8_t sequentialStepRepeat = 0;
    uint8_t backOnFront = 0;
    ImpoMarksParams Marks;
    ExposingWindowRec ExposingWindow;
    uint8_t fromPDFMode = 0; // the cell size comes from the trim boxes of the job's pages
};

struct ImpoDataRec {
    int32_t impoMethod = 0; // 1 calculate, 2 template
    ImpoLayoutParams PrintLayout;
    std::vector<ImpoLayoutParams> vAlternativeLayouts;
    ImpoTemplateRef Template;
    int32_t optionsFlags = 0; // bit 0: the job data has print ranges
    uint8_t templateCreationMode = 0;
    int32_t calculatedPageCount = 0; // the page count the run worked out
    int32_t templateCreationPages = 0;
    std::vector<std::wstring> vProcessColors;
    LayoutModificationRec LayoutModification;
};

// Removes the marks files the ticket reader made for a job (ImpoFileRef::madeByReader) from
// the lists of the job's layouts and template, once the job is done with them or has failed.
void removeReaderMarkFiles(ImpoDataRec& record);
void removeReaderMarkFiles(std::vector<ImpoFileRef>& files);

struct JobDataRec {
    OSPath jobTicketPath;
    JDF::JDFDoc* reference = nullptr; // an in-memory ticket the result goes into, not owned
    std::vector<ImpoDocumentRec> vDocuments;
    uint8_t tiffContent = 0;
    std::wstring pagePlacement;
    int32_t documentCount = 0;
    int32_t copies = 0;
    std::wstring jobName;
    std::vector<std::wstring> vColorantOrder;
    std::vector<NamedStringList> vColorantAliases;
    int32_t printRangeMode = -1;
    std::vector<std::pair<int32_t, int32_t>> vPrintRanges;
    int32_t spareInt = 0;
    int32_t printRangeSurfaces = 2; // 0 front only, 1 back only, 2 both
    uint8_t flag = 0;
    RendererParamsRec Renderer;
    // The job ticket's root attributes that the engine does not write (ID, JobID, JobPartID,
    // ProjectID, DescriptiveName, a foreign namespace's, ...), qualified names as read; the
    // tickets written for the job keep them.
    std::vector<std::pair<std::wstring, std::wstring>> vRootAttributes;
};
