// The imposition algorithm object: the working state of one run and the steps that fill grid
// cells with the job's pages. The run (commonInit, run, the phases and the layout
// instructions) sets most of this state before a sheet is built; the sheet steps read it as
// the run leaves it, so a caller may also set it directly.
//
// impo_allocate_run.cpp: the object, the input checks before a calculation and the signature
// run. impo_layout_instructions.cpp: the entry of a calculation, the parameter groups and the
// finishing of calculated signatures. impo_phases.cpp and impo_press_sheets.cpp: step and
// repeat in phases (folding-sheet size, folding sheets, press-sheet layout, press sheets,
// media fit).
//
// impo_page_distribution.cpp: which page goes into a cell and where (the N-up method), and the
// cell's rectangle and clip rectangle. impo_placed_objects.cpp: objects and sheets entering
// their surfaces and signatures (variants, layers, colorants, print ranges, view transforms)
// and the master page of a cell. impo_surface_marks.cpp: the corner and collating marks of a
// cell made from mark templates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_output_rec.h"
#include "jobticket/impo_sheet_rec.h"

namespace RIRI {

class ImpoDataOut;
class ImpoParameterDataIn;

// One cell of a folding schema's cell map: the page ordinal it takes (negative: none), its
// placement matrix (a 180-degree turn has a and d negative), its rectangle and master page.
// A print range: its mode (0 page numbers, 1 page numbers placed by their own number, 2 sheet
// numbers, 3 variant ids; negative none), its first/last pairs (last -1: open) and the
// surfaces to keep (0 front only, 1 back only, 2 both).
struct PrintRange {
    int32_t mode = -1;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    int32_t surfaces = 2;
};

// A corner of a mark template placed at a cell corner: its matrix and rectangle.
struct CornerEntry {
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    double rect[4] = {0, 0, 0, 0};
};

struct SchemaCell {
    int32_t ord = 0;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    double rect[4] = {0, 0, 0, 0};
    int32_t masterPageIndex = 0;
    int32_t edgeFlags = 0;
};

class ImpoAllocateScheme {
public:
    ImpoAllocateScheme();
    virtual ~ImpoAllocateScheme();
    ImpoAllocateScheme(const ImpoAllocateScheme&) = delete;
    ImpoAllocateScheme& operator=(const ImpoAllocateScheme&) = delete;

    // --- The run ---
    // Checks and prepares the input before each calculation; throws the engine's exception
    // for parameters that validation cannot repair.
    void commonInit(ImpoParameterDataIn& input);
    // The signature(s) of one layout into output; false when the calculation failed.
    bool run(ImpoParameterDataIn& input, ImpoOutputRec& output);
    // The entry of a calculation: 1 when the job asks for no layout, else 0 with the result in
    // output (one signature SIG001 for the parameter method).
    int32_t SetLayoutInstructions(ImpoParameterDataIn& input, ImpoOutputRec& output);
    // The signature path, or step and repeat in phases per group of pages that share an
    // alternative parameter set.
    int32_t SetPrintLayoutInstructions(ImpoParameterDataIn& input, ImpoOutputRec& output);
    // Display transforms, surface numbers, boxes, object order and strip marks of the sheets
    // of one calculated signature; 1.
    int32_t FinalizeSignature(ImpoParameterDataIn& input, ImpoSignatureRec& signature,
                              ImpoOutputRec& output);
    // The same for the i-th sheet of its signature alone: a sheet needs nothing of the others.
    void finalizeSheet(ImpoParameterDataIn& input, ImpoSheetRec& sheet, std::size_t i,
                       const ImpoOutputRec& output);
    // Step and repeat: 2 when only the folding sheets were asked for, else the status (6).
    int32_t runPhases(ImpoParameterDataIn& input, ImpoOutputRec& output);
    int32_t runCalculateFoldingSheetSize(ImpoParameterDataIn& input, ImpoOutputRec& output,
                                         double& width, double& height);
    int32_t runCreateFoldingSheets(ImpoParameterDataIn& input, ImpoOutputRec& output, double width,
                                   double height, int32_t& count);
    int32_t runCalculatePressSheetLayout(ImpoParameterDataIn& input, ImpoOutputRec& output,
                                         double width, double height, int32_t count);
    int32_t populatePressSheets(ImpoParameterDataIn& input, ImpoOutputRec& output);
    // The steps of populatePressSheets: the layout's sheets taken as the shown sheets with the
    // layout's cells; the folding sheets' colours merged into them (their objects moved out);
    // one press sheet's back put beside its front (the layout's back on front).
    void takeShownSheets(std::vector<PlacedObjectRec>& F, std::vector<PlacedObjectRec>& B);
    void mergeFoldedColours(ImpoOutputRec& made, std::size_t cells,
                            std::vector<std::vector<PlacedObjectRec>>* intoFront,
                            std::vector<std::vector<PlacedObjectRec>>* intoBack);
    void putBackOnFront(ImpoSheetRec& sheet, const ImpoLayoutParams& L, ImpoOutputRec& made,
                        const ImpoOutputRec& output);

    ImpoDataOut& foldingSheets() { return *foldingSheets_; }
    ImpoDataOut& pressSheetLayout() { return *pressSheetLayout_; }
    ImpoDataOut& pressSheets() { return *pressSheets_; }

    int32_t phase = 0;            // 1 to 4 while a phase runs, 0 on the signature path
    int32_t status = 6;           // what a completed runPhases returns
    bool layoutGiven = false;     // the ticket's own layout is the template
    bool layoutPopulated = false; // its pages are already assigned
    bool documentsDiffer = false;
    bool fillUp = true; // saddle jobs are filled up with blank pages
    int32_t addedVirtualPages = 0;
    int32_t cellsPerSheet = 1;
    int32_t templateDistribution = 0; // 1 "FromT", 2 "SadSt", 3 "CutPile"
    double stepGaps[2] = {0, 0};
    double extraSpace[4] = {0, 0, 0, 0}; // left, right, bottom, top of the last margins
    double bleed = 0;
    double placementMatrix[6] = {1, 0, 0, 1, 0, 0};
    std::vector<ImpoLayerInfo> layerVariants;
    int32_t savedMarkMode = 0;
    std::wstring savedMarginMode;
    bool savedAutoGaps = false;
    int32_t pressSheetCounter = 0;
    // Set by runPhases, which forms the press sheets right after their layout: every layout
    // sheet but the first keeps its cells as cut blocks only, as it enters the layout (the
    // first keeps its cells, which give each cell's place). A large job's layout held a
    // placed object per folding sheet beside the folding sheets themselves.
    bool layoutCellsAsCutBlocks = false;
    bool recalculating = false;
    int32_t mediaFitPasses = 0;
    std::unique_ptr<ImpoLayoutParams> savedLayout;

    // The page of the job for the current cell (column, row, side, sheet of the state) into po;
    // returns its ordinal, or -1 when the cell stays empty.
    int32_t CalculateNUpPageDistributionScheme(const ImpoDataRec& params, const JobDataRec& job,
                                               const PagesMetaDataRec& pages, PlacedObjectRec& po,
                                               ImpoSheetRec& sheet);
    // The current cell's rectangle, size, gaps and clip rectangle into the state; returns 1.
    int32_t CalculateCellGridRectangle(const ImpoDataRec& params, const JobDataRec& job,
                                       const ImpoSheetRec& sheet);

    // Adds a page or mark to the front (side 0) or back of the sheet; false when rejected.
    bool PushBackPo(ImpoSheetRec& sheet, PlacedObjectRec& po, const PagesMetaDataRec& pages,
                    int32_t side, const std::wstring& label);
    // Accepts a finished sheet into its signature; false when rejected.
    bool PushBackSheet(ImpoSignatureRec& signature, ImpoSheetRec& sheet);
    bool CheckPrintRange(ImpoSheetRec& sheet, const PrintRange& range);
    // The corner (and collating) marks of the current cell from the mark templates.
    void CreateSurfaceMarkObjects(const std::vector<PlacedObjectRec>& templates,
                                  const ImpoDataRec& params, const PagesMetaDataRec& pages,
                                  ImpoSheetRec& sheet, int32_t side);
    // 1 for an outer corner, 2 for a corner shared with a neighbour cell.
    int32_t GetMarkType(const PlacedObjectRec& mark) const;
    int32_t HandleMasterPageIndex(const ImpoDataRec& params);
    static int32_t MergeColorInformation(const std::vector<ImpoColorant>& colorants,
                                         std::vector<ImpoColorant>& list1,
                                         std::vector<ImpoColorant>& list2,
                                         std::vector<ImpoColorant>& list3,
                                         std::vector<ImpoColorant>& list4);
    void SetupPO_P_Data(const PlacedObjectRec& mark);
    int32_t TransPO(PlacedObjectRec& po, const CornerEntry& entry, int32_t& sideCode,
                    double matrix[6], int32_t pass);
    // Moves, turns and stretches a collating mark onto the spine of the current cell; false
    // when the side holds no whole collating step (no mark then).
    bool SetupCollatingMark(PlacedObjectRec& mark, const double collating[3], int32_t edge);
    int32_t ViewTransPo(int32_t side, PlacedObjectRec& po, const double matrix[6], double extra,
                        const std::wstring& label);
    static void ViewTransSCB(double rect[4], const double matrix[6], const double offset[2]);
    static void ViewTransIA(double rect[4], const double matrix[6], const double offset[2],
                            double extraY);
    static void ViewTransCBs(std::vector<ImpoRect>& rects, const double matrix[6],
                             const double offset[2], double extraY);

    // Sheets of the template method: a template sheet copied onto the sheet, its page objects
    // mapped to job pages by the finishing style ("FromT", "SadSt", "CutPile").
    void PrepareSheetFromTemplate(const PagesMetaDataRec& pages, const ImpoDataRec& params,
                                  const JobDataRec& job, std::string templateType,
                                  const ImpoSheetRec& templateSheet, ImpoSheetRec& sheet);
    int32_t PrepareSheet(ImpoSheetRec& sheet);
    int32_t InvalidateSheet(ImpoSheetRec& sheet);
    // The sheet's media from the highest media type of its pages, with both surfaces' boxes.
    int32_t DetermineMediaSource(int32_t mediaType, const ImpoMediaRec& media, ImpoSheetRec& sheet);

    // One N-up sheet, cell by cell, front then back, with its cell and sheet marks; returns 1.
    int32_t CalculateSheet(const ImpoDataRec& params, const JobDataRec& job,
                           const PagesMetaDataRec& pages, ImpoSheetRec& sheet);
    // One sheet of the template method from template sheet j; false for the N-up method.
    bool ReiterateSheet(int32_t j, const ImpoDataRec& params, const JobDataRec& job,
                        const PagesMetaDataRec& pages, ImpoSheetRec& sheet);
    // Signatures: one per layout, or one per sub-job when the job is segmented and the options
    // ask for it. Sheets without objects are not appended, signatures without sheets neither.
    bool CalculateSignatures(const ImpoDataRec& params, const JobDataRec& job,
                             const PagesMetaDataRec& pages, std::vector<ImpoSignatureRec>& list,
                             int32_t& sheetNumber, int32_t& subJobSheet);
    int32_t CalculateSignature(const ImpoDataRec& params, const JobDataRec& job,
                               const PagesMetaDataRec& pages, ImpoSignatureRec& signature,
                               int32_t& sheetNumber, int32_t& subJobSheet);
    // The steps of CalculateSignature: the template method's reiterated sheets and the N-up
    // grid's sheets, each sub-job after sub-job; the pages of sub-job i (refused when it could
    // never be placed); whether the media of the sheets differ (then a dry pass decides them);
    // whether the sub-jobs of this signature are done.
    void calculateReiteratedSheets(const ImpoDataRec& params, const JobDataRec& job,
                                   const PagesMetaDataRec& pages, ImpoSignatureRec& signature,
                                   int32_t& sheetNumber, int32_t& subJobSheet);
    void calculateGridSheets(const ImpoDataRec& params, const JobDataRec& job,
                             const PagesMetaDataRec& pages, ImpoSignatureRec& signature,
                             int32_t& sheetNumber, int32_t& subJobSheet);
    int64_t subJobPageCount(const PagesMetaDataRec& pages, std::size_t i) const;
    void checkSheetMedia(const ImpoMediaRec& media);
    bool doneWithSubJobs(const PagesMetaDataRec& pages) const;
    int32_t PrepareSignature(ImpoSignatureRec& signature);
    static int32_t InvalidateSignature(ImpoSignatureRec& signature);
    // The sheet-level marks of the layout (text, colour bars, PDF marks, colour pickers,
    // register, sheet-lay and pull-lay marks) on one surface of a calculated sheet.
    void CreateSheetMarks(const ImpoDataRec& params, const PagesMetaDataRec& pages,
                          ImpoSheetRec& sheet, int32_t side);

    // --- Run parameters (set by the run and the sheet calculation) ---
    int32_t impoMethod = 1; // 1 N-up, 2 template
    int32_t runPhase = 0;   // 1 folding-sheet size, 2 folding sheets, 3 press-sheet layout
    int32_t pageDistributionType = 1;
    int32_t gridX = 1;                 // columns
    int32_t gridY = 1;                 // rows
    int32_t column = 0;                // current cell, 0 at the left
    int32_t row = 0;                   // 0 at the bottom
    int32_t side = 0;                  // 0 front, 1 back
    int32_t sheetIndex = 0;            // 0-based within the (sub-)job
    int32_t sheetCount = 1;            // of the (sub-)job
    int32_t sides = 1;                 // 1 or 2
    int32_t backSideMode = 1;          // 2: two-sided with the backs imposed on the front
    int32_t rowStep = 1;               // 0 when every row gets the same page
    int32_t columnStep = 1;            // 0 when every column gets the same page
    bool distributionModeFlag = false; // the layout's page distribution mode is 1
    bool quadGrid = false;             // a 2 x 2 grid
    int32_t pageCount = 0;             // pages of the current (sub-)job
    int32_t cellsToFill = 0;
    int32_t absoluteOrd = 0; // pages of the sub-jobs placed before
    bool segmented = false;

    std::map<int32_t, SchemaCell> cellMap; // by 1-based cell number of a map sheet
    bool unpopulatedEmbeddedLayout = false;
    bool embeddedLayout = false;
    int32_t cellNumber = 1; // running, 1-based
    int32_t cellsPerMapSheet = 1;
    int32_t pagesPerMapSheet = 1;
    int32_t markerCell = 0;       // the 1-based ordinal that records the creep markers
    std::vector<int32_t> pageMap; // ordinal -> page index, -1 a virtual blank page
    // Cut and stack of the current layout: the sheets of a stack (0 all), -1 when the job is
    // not stacked, and the folding sheets of a press sheet that the stacks run through.
    int64_t stackDepth = -1;
    int64_t stackCells = 1;

    bool repeatPermission = true; // off: a page appears at most once on a surface
    int32_t selectedVariant = 0;
    int32_t viewMode = 0;

    // The current master page's values (loaded per cell).
    int32_t pagePositionMode = 3;  // 1 clip, 2 fit, 3 unscaled, 4 abort, 5 centre
    double gaps[4] = {0, 0, 0, 0}; // left, right, bottom, top
    double clipOverlap = 0;
    bool alternateHorizontal = false;
    bool alternateVertical = false;
    bool pageSizeDriven = false;
    double pageWidth = 0;
    double pageHeight = 0;

    // The grid: the spread box and the signature margins (left, bottom, right, top).
    double gridRect[4] = {0, 0, 0, 0};
    double margins[4] = {0, 0, 0, 0};
    double firstColumnOffset = 0;
    int32_t firstColumnOffsetSide = 0; // 1 on the front, 2 on the back (run phase 2)
    double sheetOffset[2] = {0, 0};
    double rightLimit = 0;
    double backMediaWidth = 0;
    bool centerAlignment = false;

    // Fit limits of mode 2.
    bool separateScaleLimits = false;
    double scaleLimits[2] = {1, 1};
    int32_t fitOption = 0; // 4: never enlarge

    // --- Results of the current cell ---
    double creepX = 0;
    double creepY = 0;
    double creepBase = 0;
    int32_t firstMarker[2] = {-1, -1}; // column, row
    int32_t secondMarker[2] = {-1, -1};
    int32_t leftCode = 0;
    int32_t rightCode = 0;
    int32_t neighbourCode = 0;
    double cellRect[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}}; // front, back
    double clipRect[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    double cellWidth = 0;
    double cellHeight = 0;
    double cellGaps[4] = {0, 0, 0, 0};
    double scale = 1;
    int32_t currentOrd = 0;          // X of the last distribution
    double cellPageSize[2] = {0, 0}; // the placed page's width and height

    // --- Sheets and media ---
    int32_t spreadOrientation = 0; // 0 portrait, 1 landscape
    bool bodyPass = true;          // only then are a sheet's media index and name decided
    int32_t currentMediaType = 0;
    int32_t highestMediaType = 0;
    int32_t options = 0; // the parameters' optionsFlags; 0x40 turns small media's area
    int32_t maxOrd = 0;
    int32_t pagesPerReiteration = 1;
    int32_t reiterations = 1;
    int32_t currentReiteration = 0;
    int32_t markOrdFactor = 1;
    int32_t templatePageCounter = 0;
    double currentPageBox[4] = {0, 0, 0, 0};
    double sheetSize[2] = {0, 0};

    // --- Sheet calculation ---
    int32_t placedPages[2] = {0, 0}; // the second restarts with each sub-job
    double signatureRect[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    double sheetRect[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    double surfaceSize[2] = {0, 0};
    double cutBlock[4] = {0, 0, 0, 0};
    int32_t pageClipping = 0; // 1: page rectangles are clamped to their clip rectangle
    bool foldingSchemaFlag = false;
    int32_t sideOption = 0;

    // --- Signatures ---
    bool perSubJobSignatures = false;
    int32_t subJobIndex = 0;
    int32_t signatureCounter = 0;
    bool mediaDiffers = false;

    // --- Placing objects and sheets ---
    bool produce = true;  // off in a dry pass: nothing is added
    bool populate = true; // the job's pages go into the layout
    double viewScale = 1;
    double viewMatrix[2][6] = {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}}; // front, back
    double viewGap = 0;
    int32_t swapSwitch = 0;
    int32_t outputScope = 0; // 2 when sheets are output
    PrintRange printRange;
    std::map<int32_t, std::wstring> variantMap; // sheet number within the sub-job -> variant
    int32_t subJobSheetNumber = 1;
    int32_t sheetCounter = 0;
    std::wstring templateType; // "FromT", "SadSt" or "CutPile" in the template method

    // --- Marks ---
    int32_t markOptions = 0; // bits 0-1 corner marks (1 outer, 2 inner), 8 collating
    int32_t foldSheetMarkOptions = 0;
    bool markCreep = false; // marks follow the creep of their cell
    bool collatingMarginSwitch = false;
    double markReference[2] = {0, 0};
    CornerEntry cornerTable[8];
    PlacedObjectRec markKindTemplates[4];
    double referenceRect[4] = {0, 0, 0, 0};
    bool collatingFlag = false;
    int32_t lastCollatingSheet = -1;
    double collatingStep = 0;
    double collatingOffset = 0;
    int32_t markCounter = -1;
    int32_t masterPageIndex = 0;

private:
    // The steps of run, in its order.
    // The page list as the job gave it, kept while the run adds virtual pages to it.
    struct SavedPages {
        PagesMetaDataRec pages;
        bool saved = false;
    };
    void resetRun(const ImpoDataRec& P, const ImpoOutputRec& output);
    void takeLayoutAndDocuments(const ImpoDataRec& P, const JobDataRec& job, ImpoOutputRec& output);
    void takeMethodAndPrintRange(const ImpoDataRec& P, const JobDataRec& job);
    // The cell map of the folding schema; a saddle-stitched job filled up with blank pages to
    // whole schemas. The blanks that fill-up leaves to the counts.
    int32_t mapSchemaCells(ImpoDataRec& P, PagesMetaDataRec& pages, SavedPages& saved);
    // The page map of a job segmented front surface by front surface.
    void segmentJob(const ImpoDataRec& P, const PagesMetaDataRec& pages);
    // Cut and stack: the page map in the order of the stacks, with blanks for empty places.
    void stackCutPages(const ImpoLayoutParams& L, PagesMetaDataRec& pages, SavedPages& saved);
    void placeGridOnSheet(const ImpoLayoutParams& L);
    void chooseSides(const ImpoDataRec& P, const ImpoLayoutParams& L, ImpoOutputRec& output);
    // The grid, margins and cell size; throws for a grid or sides that divide nothing.
    void pageGeometry(ImpoLayoutParams& L, const PagesMetaDataRec& pages, ImpoOutputRec& output);
    // The cell size taken from the job's PDF trim boxes, and the margins round it.
    void cellSizeFromPdf(ImpoLayoutParams& L, ImpoMasterPage& master, const PagesMetaDataRec& pages,
                         ImpoOutputRec& output);
    // The cells, page slots and sheets; throws for counts no sheet list could hold.
    void countCells(const ImpoLayoutParams& L, int32_t missing);
    void templateDistributionOf(const ImpoDataRec& P);
    void cellMarkReference(const ImpoLayoutParams& L);
    void viewTransforms(const ImpoOutputRec& output);
    bool calculate(ImpoDataRec& P, JobDataRec& job, PagesMetaDataRec& pages, ImpoOutputRec& output);
    void takeResultFiles(const ImpoDataRec& P, ImpoOutputRec& output);
    void restorePages(PagesMetaDataRec& pages, SavedPages& saved);

    // The phases' results: folding sheets, the press-sheet layout of folding sheets, and the
    // populated press sheets.
    std::unique_ptr<ImpoDataOut> foldingSheets_;
    std::unique_ptr<ImpoDataOut> pressSheetLayout_;
    std::unique_ptr<ImpoDataOut> pressSheets_;
    // The page slots a saddle-stitched record of N pages fills: N made up to whole folding
    // sheets, the missing pages blank at the record's end, so that no record's halves meet.
    int32_t saddleRecordSlots(int32_t N) const;
    // Steps of CalculateNUpPageDistributionScheme: a saddle-stitched cell map's ordinal for the
    // cell, the cell's creep, the page placed in its cell, the implicit trim box, the placed
    // page's record.
    int64_t saddleCellOrd(const PagesMetaDataRec& pages, int32_t N, int32_t o);
    // The cell's page by the distribution type: its ordinal in the job, its turn, and the
    // cell map's entry with its ordinal where the map places it (none otherwise).
    struct CellOrdinal {
        int64_t X = 0;
        int32_t turn = 0;
        const SchemaCell* entry = nullptr;
        int32_t o = 0;
    };
    CellOrdinal cellOrdinal(const PagesMetaDataRec& pages);
    void placePageInCell(PlacedObjectRec& po, const double cell[4], const double box[4], double w,
                         double h, int32_t rotation, int32_t t);
    void applyCellCreep(int32_t o, bool reversed);
    void applyImplicitTrimBox(double box[4], const PageMetaData& page, double signatureBleed,
                              int64_t X) const;
    void describePlacedPage(PlacedObjectRec& po, const PageMetaData& page,
                            const PagesMetaDataRec& pages, int64_t X);
    // Steps of PushBackPo: a content object's page taken (false when an unpopulated embedded
    // layout keeps it out), the view transform, the template ordinal and placeholder page
    // resolved, the cell map's matrix, the surface's variant (false when the object's differs).
    bool takeContentPage(ImpoSheetRec& sheet, ImpoSurfaceRec& surface, PlacedObjectRec& po,
                         const PageMetaData& page);
    void viewTransformPlaced(const ImpoSheetRec& sheet, PlacedObjectRec& po,
                             const PageMetaData* page, int32_t side, const std::wstring& label);
    void resolveTemplatePage(PlacedObjectRec& po, const PageMetaData& page);
    void applyCellMapMatrix(PlacedObjectRec& po) const;
    bool inSurfaceVariant(const ImpoSheetRec& sheet, ImpoSurfaceRec& surface,
                          const PlacedObjectRec& po, int32_t side, bool all);
    // Steps of SetupCollatingMark: whether the current cell is turned in the cell map, the
    // length of the side the marks step along, the turn onto the spine (direction n, the
    // mark's width).
    bool collatingCellTurned() const;
    double collatingSideLength(int32_t F, int32_t n) const;
    void turnCollatingMark(PlacedObjectRec& mark, int32_t F, int32_t n, bool turned,
                           double width) const;
    // Steps of PrepareSheetFromTemplate: the template sheet's media and spread orientation, the
    // finishing style the template allows, the job page of a template page object (-1 for
    // none), the object handed to PushBackPo with its ordinal and media.
    struct TemplateWalk;
    void takeTemplateMedia(const ImpoSheetRec& T, const ImpoTemplateData& tdata,
                           ImpoSheetRec& sheet);
    std::string finishingStyleOf(const std::string& templateType, int32_t frontPages,
                                 int32_t backPages, int32_t M);
    int64_t templateJobPage(const std::string& type, int64_t ord, int32_t sideNo,
                            int32_t surfacePages, TemplateWalk& walk);
    void handTemplateObject(const PagesMetaDataRec& pages, const ImpoDataRec& params,
                            ImpoSheetRec& sheet, PlacedObjectRec& w, int64_t u, int32_t N,
                            int32_t sideNo);
    // Steps of CalculateSheet: the sheet and signature rectangles of side s, one pass over the
    // grid of a side (placing the cells' pages, or only feeding their marks), a cell's page placed
    // and clipped, the cell joined to the side's cut block.
    void setUpSheetSide(const ImpoDataRec& params, int32_t s);
    enum class GridPass : bool { kMarksOnly = false, kPlace = true };
    void fillSheetSide(const ImpoDataRec& params, const JobDataRec& job,
                       const PagesMetaDataRec& pages, ImpoSheetRec& sheet, int32_t s,
                       GridPass pass);
    void placeCellPage(const ImpoLayoutParams& layout, const PagesMetaDataRec& pages,
                       ImpoSheetRec& sheet, PlacedObjectRec& po, int32_t s);
    void addCellToCutBlock(const ImpoSheetRec& sheet, ImpoSurfaceRec& surface, int32_t s);
    // The surface of a sheet a step works on.
    enum class SheetSide : bool { kFront = false, kBack = true };
    // Steps of FinalizeSignature: the editor's mirrored or shifted view of a sheet's boxes
    // (setting M's translation e as it goes), one surface's objects put in their order with
    // the strip and PDF marks fitted to the content.
    void displayTransformSheet(ImpoSheetRec& sheet, int32_t displayKind, double ox, double M[6],
                               const double S[6], double& e);
    void finalizeSurface(const ImpoDataRec& P, ImpoSurfaceRec& surface, int32_t n,
                         SheetSide sheetSide, int32_t displayKind, const double M[6],
                         const double S[6], double ox, double oy);
    // Steps of SetPrintLayoutInstructions: one run over the whole job with each signature
    // finished; step and repeat, one run per group of pages of an alternative parameter set;
    // the k-th group's run (code as runPhases answers) taken into the output, its files' mark
    // indices shifted by pos.
    int32_t runWholeJob(ImpoParameterDataIn& input, ImpoOutputRec& output);
    void runPageGroups(ImpoParameterDataIn& input, ImpoOutputRec& output,
                       const std::vector<std::vector<PageMetaData>>& groups, int32_t leftoverSet);
    void takeGroupRun(int32_t code, int32_t k, int32_t pos, const ImpoDataRec& P,
                      ImpoOutputRec& output);
    // Saddle cursors over the first and the second half of the job.
    int32_t firstHalfCursor_ = 0;
    int32_t secondHalfCursor_ = 0;
    int32_t highestFirstHalf_ = -1;
    int32_t lowestSecondHalf_ = 0;
    int32_t lastSheetIndex_ = -1;
    double xAccumulator_ = 0;
    double yAccumulator_ = 0;
    double rowStartHeight_ = 0;
    double lastCellWidth_ = 0;
    double backShift_ = 0;
    bool populateCopy_ = true;
    std::map<int32_t, int32_t> firstOrdOfPage_; // cut jobs by variant: a page keeps one ordinal
};

} // namespace RIRI
