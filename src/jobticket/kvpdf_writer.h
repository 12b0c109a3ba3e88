// KvPDF_Writer: the job-ticket writer of the imposition engine. The engine's data writer opens
// a ticket (a file, or a document it hands over with setJDFDoc followed by openJT with an empty
// path), writes its parameters, the imposed layout and the run lists with the setJT_ writers,
// stamps an audit entry, saves through the base and closes. removeJT_createdLayout takes out
// what an earlier engine run added.
//
// Writers change the open ticket in memory and answer 1 (true); they do nothing where the
// resource they write into is missing. The JDF layer's exceptions (a malformed number it has to
// read, an enumeration value it cannot write) pass to the caller; openJT traces them first.
// Writing the same values twice gives the ticket of writing them once (the audit aside): a
// writer replaces what it wrote before instead of adding to it.
//
// Names of the base that stand for the writer's terms:
//   resourceLinks -> resolvedLinks          mediaList -> mediaLinks
//   layoutPreparationParamsLeaves -> layoutPreparationLeaves
//   digitalPrintingParamsLeaves -> digitalPrintingLeaves
//   outputRunList -> documentRunListOut     openedTicketPath -> openedPath
//   pageSetterMode -> pageProofTool         currentSignatureName -> signatureName
//   currentSheetName -> sheetName
// and of the engine's layout modification record (SheetMediaRec -> LayoutModificationParams):
//   formatAdjustment (4: booklet) -> sizePolicy (4)   bookletPath -> outputFileName
//   toolType, sequenceType -> toolType, sequenceType
// and of the layout parameters: layoutParamsPath -> LayoutRef.path.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jobticket/impo_output_rec.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_base.h"
#include "marks_replacer/sheet_side.h"

// The marks layer entry's path in the Windows form: "/c/dir/f" becomes c:\dir\f and
// "/srv/share/f" becomes \\srv\share\f (slashes turned to backslashes); out is kept for an
// empty in.
void convertAcroPath2WinPath(std::string& out, const std::string& in);

// Fills a copy hole: its first occurrence in text becomes value (an empty hole puts value in
// front); text is unchanged when the hole does not occur.
void ReplaceVariableTextMarkContentString(std::wstring& text, std::wstring hole,
                                          std::wstring value);

// The texts the writer stamps on what it creates. The version text begins with the marker;
// removeJT_createdLayout recognises an earlier run's resources by the marker.
struct KvPDF_WriterSettings {
    static JDF::WString engineVersionText();
    static void setEngineVersionText(const JDF::WString& text);
    static JDF::WString engineVersionMarker();
    static void setEngineVersionMarker(const JDF::WString& marker);
};

// The engine's paper media record as setJT_Sheet reads it.
struct WriterPaperMedia {
    std::wstring name;
    double offsetX = 0;
    double offsetY = 0;
};

// A content document entry of the engine (setJT_ContentsFile).
struct WriterDocumentEntry {
    std::wstring url; // a file path or URL; empty: the page pool's own file
    // (first, last), 1-based; a last of -1 runs to the end.
    std::vector<std::pair<int32_t, int32_t>> pageRanges;
    int32_t pageCount = 0;
};

// One record of setJT_FoldingSchema.
struct WriterFoldingPage {
    std::wstring schemaName;
    int32_t pageNumber = 0;
    int32_t order = 0;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    int32_t masterPageIndex = 0;
    int32_t across = 1;
    int32_t down = 1;
    double gutterX = 0;
    double gutterY = 0;
    int32_t rotation = 0;
    bool alternateRotation = false;
    bool autoGaps = false;
    int32_t gripper = 0;
    double gripperMargin = 0;
};

// One record of setJT_MasterPage.
struct WriterMasterPage {
    std::wstring name;
    int32_t pageNumber = 0;
    double width = 0;
    double height = 0;
    std::wstring sizeName;
    int32_t sizePolicy = 0; // 1 Clip, 2 Fit, 4 Err, 5 Center; others are not written
    double extraSpace[4] = {0, 0, 0, 0};
    bool swapLeftRight = false;
    bool swapTopBottom = false;
    double bleed = 0;
};

// The creep record of setJT_CreepMode.
struct WriterCreep {
    std::wstring mode;
    std::wstring secondText;
    double paramCreep = 0;
    double templateCreep = 0;
    bool fixCutMarks = false;
};

// An alternative parameter set of setJT_AlternativeImpoParams.
struct WriterImpoParams {
    std::wstring id;
    std::wstring name;
    std::wstring filePath;
    std::vector<std::pair<int32_t, int32_t>> ranges;
};

// The job comment of setJT_JobComment.
struct WriterJobComment {
    std::wstring comment;
    bool showCMMInfo = false;
};

class KvPDF_Writer : public KvPDF_Base {
public:
    KvPDF_Writer();
    ~KvPDF_Writer() override;

    // Opening, auditing, removing an earlier run, closing.
    //
    // With a path: the base's openJT (its result); with an empty path the document handed over
    // by setJDFDoc is used (1). Declares the "KVX" prefix, gives the working node (the root, or
    // the first ProcessGroup below a Product root) its Types and Status when the ticket is new,
    // and adopts the resources the writers work on.
    int openJT(OSPath path, IfMissing missing);
    // A Modified audit on the working node naming resourceName; only with LayoutPreparationParams.
    int setJT_Audit(JDF::WString agent, JDF::WString second, JDF::WString resourceName);
    // Removes the Layout, marks run list, output partition, press media, transfer curves and
    // printing parameters an earlier engine run wrote (each element once; a second link to a
    // removed resource loses only the link).
    int removeJT_createdLayout();
    // Removes the working node's first Layout link (and the Layout when nothing else refers to
    // it) and forgets the Layout.
    int clearJT_Layouts();
    int closeJT();
    // The base's saves, after a folding schema or master-page resource that was cleared and
    // not written again has left the ticket.
    int saveJT();
    int saveJTas(JDF::WString path);

    // What the file at path is to a save that writes into it, from one reading: not a JDF
    // ticket (missing, unreadable, another document element), one this writer made whole from
    // the editor's records (a new ticket's root, "layout group", no ID, no process node below
    // it, that no one but this writer audited), or another's ticket (an order system's, whose
    // own audits, nodes, resources and extensions are written into, not replaced).
    enum class TicketKind { NotTicket, WrittenWhole, Another };
    static TicketKind ticketKind(const OSPath& path);
    // The ticket at path was written for folder from and now lies in (or moves to) folder
    // to: its relative file URLs (every URL attribute, the editor's URL-valued extensions and
    // alternative sets' file references) are rewritten to name the same files from to. The
    // file is written again only when one changed; false when none did or path reads as no
    // XML (left as it is).
    static bool rebaseRelativeURLs(const OSPath& path, const OSPath& from, const OSPath& to);

    // Media configuration: media type index into the ticket's own Media of that place (the one
    // the Layout refers to for index 0, else the job's linked Media in link order), the values
    // where that Media states them; without one, a new Media linked as input, referenced from
    // the DigitalPrintingParams by sheetSelection for the types 0 and 1. A second call for the
    // same index replaces the Media that index wrote before. centre: whether the medium is
    // centred in its exposing window.
    enum class MediaInWindow : bool { AsPlaced, Centred };
    int setJT_MConfigMediaTypeResRefAt(int index, JDF::WString resourceId, JDF::WString name,
                                       JDF::WString resourcePath, int unused, int roll,
                                       double width, double height, int swap, int sheetSelection,
                                       double windowWidth, double windowHeight, double offsetX,
                                       double offsetY, JDF::WString windowName,
                                       JDF::WString windowSizeName, MediaInWindow centre);

    // The imposed layout. setJT_Layout answers whether the Layout was prepared for the engine's
    // signatures (false: the ticket's own layout stays, possibly modified).
    // Clearing the ticket's layouts first changes nothing: a ticket without a Layout has none
    // to clear, and an existing Layout is rebuilt in place.
    enum class ExistingLayouts : bool { Kept, Cleared };
    bool setJT_Layout(const JDF::WString& name, ExistingLayouts existingLayouts,
                      LayoutModificationParams& modification, ImpoLayoutParams params);
    int setJT_LayoutToNewLayout(LayoutModificationParams& modification, int rotation,
                                ProcessColors processColors, OSPath path);
    JDF::WString setJT_Signature(int index, const JDF::WString& name, int count);
    // rect: x1 y1 x2 y2 of the sheet; paperWidth, paperHeight: the paper size.
    JDF::WString setJT_Sheet(int index, const double rect[4], const WriterPaperMedia& paper,
                             double paperWidth, double paperHeight, const JDF::WString& name,
                             int number);
    int setJT_Surface(SheetSide side, const double box[4], int recordNumber);
    // kind 1: MarkObject, else ContentObject; ordID and layerID -1: none; variant "" none.
    // Whether the clip box is written as the object's ClipBox.
    enum class ClipBox : bool { None, Given };
    int setJT_PlacedObject(int kind, int ord, const double matrix[6], double trimX, double trimY,
                           const double clip[4], ClipBox clipBox, const double documentTrim[4],
                           int ordID, int layerID, const JDF::WString& variant);
    int setJT_RendererToolType(const JDF::WString& toolType);
    // The surface written last is finished: with sealFinishedParts it and its run list entries
    // leave the document's tree for their file text (a part the text cannot stand for stays as
    // it is).
    void finishJT_Surface();

    // Pull-lay and register marks ("KVX:MarkParams" and the FrontMarkList switch).
    int setJT_PullLayMarkParams(const JDF::WString& mode, int frontX, int backX, int surfaces,
                                double y, double width, double height, double lineWidth,
                                double scale);
    int setJT_RegisterMarkParams(const JDF::WString& mode, double x, double y, double mediaWidth,
                                 double mediaHeight, double trimWidth, double trimHeight,
                                 double offset, double lineWidth, double scale);

    // Control strip, colour picker and information line.
    int setJT_ControlStripType(const JDF::WString& type);
    int setJT_ControlStripMode(const JDF::WString& placement);
    // Whether the strip repeats along the sheet, and whether its colour patches keep their
    // places whatever the sheet's colours.
    enum class StripRepeat : bool { Once, Repeated };
    enum class PatchPosition : bool { Free, Fixed };
    int setJT_ControlStripPosition(double x, double y, const JDF::WString& name, StripRepeat repeat,
                                   const std::vector<ImpoRect>& boxes, double scale,
                                   PatchPosition patchPosition);
    int setJT_ControlStripRotation(int rotation);
    int setJT_ColorPickerParams(const JDF::WString& code, double offset, const JDF::WString& name1,
                                const JDF::WString& name2, const JDF::WString& name3,
                                const JDF::WString& name4);
    int setJT_InfoTextMethod(const JDF::WString& method);
    // How the information line lists the surface's colour names: each printed at one place,
    // or following the text side by side in one flowing row.
    enum class ColourNames : bool { AtOnePlace, SideBySide };
    int setJT_InfoTextMarkMode(const JDF::WString& placement, ColourNames colourNames);
    int setJT_InfoTextMarkParams(double frontX, double frontY, double backX, double backY);
    int setJT_InfoTextMarkRotation(int rotation);

    // One "KVX:PDFMark" per call; index 0 starts the list afresh (the engine writes its whole
    // mark list in order), so writing a list twice leaves it once.
    int setJT_PDFMark(int index, JDF::WString filePath, ImpoMarkRec mark);

    // Print ranges on the available leaves of the job's document run lists.
    int setJT_PrintRangeMode(const int& mode, const int& sheetSurfaces);
    int setJT_PrintRange(int index, int& first, int& last);
    int setJT_PrintRanges(const std::vector<std::pair<int, int>>& ranges);

    // Imposition parameters (LayoutPreparationParams; setJT_ImpositionMethod creates it).
    // A template is made (a job without content documents).
    enum class TemplateCreation : bool { Off, On };
    bool setJT_ImpositionMethod(int method, TemplateCreation templateCreation,
                                int templateCreationPages);
    // Whether the documents are stepped as often as the sheet takes, or as given.
    enum class StepDocsCount : bool { Given, Maximum };
    bool setJT_SignatureGrid(int across, int down, int docsAcross, int docsDown,
                             StepDocsCount stepDocsCount);
    // NumberUp as any JDF reader takes it, the pages across and down the sheet; the editor's
    // own grid (what setJT_SignatureGrid wrote there) goes to "KVX:SignatureGrid", which the
    // editor's reader takes before NumberUp. Written with the editor's folding scheme, whose
    // cells the grid repeats.
    bool setJT_SheetNumberUp(int across, int down, int gridAcross, int gridDown);
    bool setJT_SignatureMargin(double marginX, double marginY, double unused1, double unused2,
                               double unused3, double unused4, double tiling1, double tiling2,
                               double tiling3, double tiling4);
    bool setJT_SignatureMarginMode(const JDF::WString& mode);
    bool setJT_SignatureGutter(double gutterX, double gutterY, double docsGutterX,
                               double docsGutterY);
    bool setJT_PageDistributionMode(int mode);
    bool setJT_PageDistributionType(int type, int mode);
    // Gives the ticket's root the job's own attributes (getJT_RootAttributes of the ticket the
    // job was read from) in place of any others but the engine's; an ID another element of this
    // ticket carries is left as it is. Nothing changes for a job read from no ticket (none).
    bool
    keepJT_RootAttributes(const std::vector<std::pair<std::wstring, std::wstring>>& attributes);
    // The sheets of a stack of cut and stack work (0: the whole job), after the type.
    bool setJT_StackDepth(int depth);
    // The page distribution's repeats: in Y, in X, a sequential step and repeat, and the back
    // imposed on the front.
    struct StepRepeat {
        bool repeatY = false;
        bool repeatX = false;
        bool sequential = false;
        bool backOnFront = false;
    };
    bool setJT_PageDistributionRepeatRows(StepRepeat repeat);
    // Codes 1, 2, 4, 5 are written (5, centred, as a clip to the cell, marked "Center"), 3
    // writes nothing; any other code throws the JDF layer's
    // IllegalArgumentException before anything is written.
    bool setJT_PagePositionMode(int code);
    bool setJT_CreepMode(const WriterCreep& creep);
    // Whether the cut marks stay where they are as the pages creep.
    enum class CutMarks : bool { Creeping, Fixed };
    bool setJT_CreepValue(double paramCreep, double templateCreep, CutMarks cutMarks);
    bool setJT_TrimSize(double width, double height);
    bool setJT_TrimSizeName(const JDF::WString& name);
    bool setJT_SignatureBleed(double bleed);
    bool setJT_SignatureBleedMode(const JDF::WString& mode);
    bool setJT_AlternativeImpoParams(const WriterImpoParams& params);
    bool setJT_SignatureMarkMode(int flags, const double cut[3], const double fold[3],
                                 const double cutBlock[3], const double collating[3],
                                 int collatingMode, const double sheetLay[3],
                                 const JDF::WString& dynamicMarksURL);

    // Folding schema and master pages: cleared, then a call with page number 0 creates the
    // resource and one call per page adds its PageNumber partition (an existing one of that
    // number is rewritten).
    bool clearJT_FoldingSchema();
    bool clearJT_MasterPages();
    bool setJT_FoldingSchema(WriterFoldingPage page);
    bool setJT_MasterPage(WriterMasterPage page);

    // Run lists of the content, mark and output documents.
    // The run lists cleared: with removeFromTicket each goes from the ticket with its links;
    // without, the documents' run list loses its partitions, the page pool becomes "Available"
    // and the marks stay.
    struct ContentsFilesToClear {
        bool documents = false;
        bool marks = false;
        bool pagePool = false;
        bool removeFromTicket = false;
    };
    bool clearJT_ContentsFiles(ContentsFilesToClear what);
    bool setJT_ContentsFile(const WriterDocumentEntry& entry, const JDF::WString& kind,
                            int documentIndex, const JDF::WString& signatureName,
                            const JDF::WString& sheetName, const JDF::WString& side);
    bool setJT_MarkDocument(int index, const JDF::WString& path, int firstPage, int lastPage);
    bool setJT_OutputRunList(const JDF::WString& signatureName, const JDF::WString& sheetName,
                             const JDF::WString& side);
    JDF::WString getJT_MarkDocumentDirectory();

    // Whether the model, the colorant parameters, the aliases and the conversion parameters are
    // taken from the renderer record, or the writer's own defaults are used.
    enum class RendererParams : bool { Unused, Used };
    // Colorant control of the job (all three names empty), a signature, a sheet or a side,
    // with the colorants used there (completed with process colorants and sorted). The first
    // call with RendererParams::Used writes the record's colour-space conversion parameters. A
    // ColorantControl without ProcessColorModel is left as it is.
    int setJT_ColorantControl(const std::vector<ImpoColorant>& jobColorants,
                              std::vector<ImpoColorant>& usedColorants, RendererParamsRec& renderer,
                              ColorantControlRec& callerRec, const JDF::WString& signatureName,
                              const JDF::WString& sheetName, const JDF::WString& side,
                              RendererParams fromRenderer);
    // The ColorantOrder (and ColorantParams) of a side partition: the job's order restricted
    // to what the side puts out; callerRec's order is narrowed to it.
    void appendColorantOrderToPartition(JDF::JDFResource side, JDF::JDFResource resource,
                                        const std::vector<ImpoColorant>& jobColorants,
                                        const std::vector<ImpoColorant>& usedColorants,
                                        const RendererParamsRec& renderer,
                                        ColorantControlRec& callerRec, RendererParams fromRenderer);

    // Job information and spread.
    int setJT_NumCopies(int32_t copies);
    // The same on a ticket without a Component (a new one): a Component is made to hold them,
    // an input of the job, where the reader finds it.
    int keepJT_NumCopies(int32_t copies);
    int setJT_JobComment(WriterJobComment comment);
    int setJT_SpreadType(int32_t type);
    int setJT_SpreadAxis(int32_t axis, int32_t type);
    int setJT_JobName(JDF::WString name);
    int setJT_MAssignCover(int32_t index);
    int setJT_MAssignCoverMode(int32_t mode);
    int setJT_MAssignInsert(int32_t index);
    int setJT_MAssignInsert1(int32_t index);

    // Marks generator. Each writer draws one mark document and saves it to the record's
    // localPath (its destination), then records the pages 0 to count - 1 in spareInts; true,
    // or false when the document could not be saved (nothing recorded, nothing left on disk).
    // Shapes are painted in the separation named ("All": every plate), alternate black.
    //
    // Makes name a free file name: the name itself, else name + ".1", ".2", ... (to 4999),
    // each taken by creating it exclusively (so a folder of that name is not free); false when
    // the name was free as it was. Removed replaces a file of that name, but only one this
    // writer made.
    enum class ExistingFile : bool { Kept, Removed };
    bool RemoveFileAndSetupNewFileName(JDF::WString& name, ExistingFile existing);
    // One page (width + 6) x length with the bar 3, 0, width + 3, length.
    bool CreateCutMark(ImpoFileRef* record, double width, double length, JDF::WString separation);
    bool CreateCutBlockCutMark(ImpoFileRef* record, double width, double length,
                               JDF::WString separation);
    bool CreateFoldMark(ImpoFileRef* record, double width, double length, JDF::WString separation);
    // A 2h x 2h page with a bar from its centre up (tint 0.5 for "All").
    bool CreateCollatingMark(ImpoFileRef* record, double width, double height,
                             JDF::WString separation);
    // Two a x a corner pages.
    bool CreateSheetLayMark(ImpoFileRef* record, double thickness, double arm,
                            JDF::WString separation);
    // Four pages (upright left and right, laid down bottom and top) from registerMarkValues
    // (x, y, media width and height, trim width and height, offset, line width) and
    // registerMarkScale; a value of 0 or less takes its default.
    bool CreateRegisterMark(ImpoFileRef* record, const ImpoMarksParams& marks,
                            JDF::WString separation);
    // One page by the mode ("1", "2", "3"; another mode draws nothing); a negative size or
    // line width takes the mode's default, and a positive scale scales the size.
    bool CreatePullLayMark(ImpoFileRef* record, const PullLayParams& pullLay,
                           JDF::WString separation);
    // PDF marks. Both walk the result's sheets (the print-layout signature when it holds
    // sheets, else every signature; only sheets named as sheetSelection) and give the first
    // active PDF mark object (sub-kind 6) of the mark's index on each surface its page.
    //
    // The mark's file followed by one copy of its first page per distinct colour set of the
    // surfaces (recoloured to that set unless templates are made); surfaces with equal sets
    // share a page, page 0 stays the mark's own. False when the source cannot be opened.
    // Whether the back is imposed on the front (work-and-turn, work-and-tumble): no back pages,
    // the front's colours list the back's too.
    enum class BackSide : bool { Own, OnFront };
    // With a template made (TemplateCreation::On) the mark's copies keep its colours.
    bool CreatePDFMarkFromFile(int32_t markIndex, ImpoFileRef* record, std::wstring source,
                               ImpoOutputRec& output, BackSide backSide,
                               TemplateCreation templateCreation);
    // One page per surface of the mark's text lines (its first rectangle's x2 x y2), a line
    // equal to "Job Information Line from System" filled with the sheet's own information
    // line; then the marks replacer fills the dynamic marks when dynamicMarks is set and the
    // URL names an existing file. The mark's lines are as they were afterwards.
    enum class DynamicMarks : bool { Left, Filled };
    // The colours a mark lists: as the surface gives them, or sorted.
    enum class ColourOrder : bool { AsGiven, Sorted };
    bool CreatePDFMark(int32_t markIndex, ImpoFileRef* record, ImpoMarkRec& mark,
                       ImpoOutputRec& output, BackSide backSide, DynamicMarks dynamicMarks,
                       uint8_t pageProof, const ExposingWindowRec& window,
                       const std::vector<ImpoDocumentRec>& documents, int32_t& frontLines,
                       int32_t& backLines, ColourOrder colourOrder, std::wstring dynamicMarksURL,
                       std::wstring jobTicketPath);

    // Colour bars and colour pickers: one page per distinct surface content, shared by
    // surfaces of equal colours; the first active object of sub-kind 5 (bars) or 7 (pickers)
    // of each surface gets its page. True.
    bool CreateVariableColorBar(ImpoFileRef* record, ImpoOutputRec& output,
                                const ColorBarParams& strip, BackSide backSide,
                                const JobDataRec& job);
    bool CreateVariableColorPickerMark(ImpoFileRef* record, ImpoOutputRec& output,
                                       const ColorPickerStripParams& picker, BackSide backSide);
    // The page of one surface in page (found by its content key, else drawn after the last).
    void CreateVariableSurfaceColorBar(const std::vector<ImpoColorant>& jobSpots,
                                       const ImpoSurfaceRec& surface, KvPDFTool* tool,
                                       int32_t& page, const double patch[4],
                                       const ColorBarParams& strip);
    void CreateVariableSurfaceColorPicker(const std::vector<ImpoColorant>& resultColours,
                                          const ImpoSurfaceRec& surface, KvPDFTool* tool,
                                          int32_t& page, const ColorPickerStripParams& picker);

    // Text marks. The info-text mark document: per sheet a front page (and a back page when
    // backLabel is not empty and the back is not imposed on the front) of the filled
    // information line and the surface's colour names. The six outputs take the largest line
    // counts, content widths and tops of the front and back pages; the result is the largest
    // of 1 and trunc(page width + 1), 0 when the document could not be saved.
    // A renderer page proof bounds the text by the sheet's surface rectangle, else by its
    // media box. The colour order: sorted where the colorant control gives none, or as given.
    enum class PageProof : bool { Off, On };
    int CreateVariableTextMark(PageProof pageProof, ImpoFileRef* record, std::wstring cjkFontFile,
                               const TextMarkParams& settings, const ExposingWindowRec& window,
                               const std::wstring* backLabel, const ImpoOutputRec& output,
                               BackSide backSide, int32_t& frontLines, int32_t& backLines,
                               double& frontWidth, double& frontTop, double& backWidth,
                               double& backTop, const JobDataRec& job, std::wstring textColour,
                               ColourOrder colourOrder);
    // Fills one sheet's information line for a PDF mark and breaks it into the front lines
    // (appended) and the back lines (replaced when there is a back). 1.
    int CreateVariableTextFrontBack(
        PageProof pageProof, const ImpoSheetRec& sheet, int32_t rotation, const double positions[4],
        std::wstring fontName, int32_t fontSize, const InfoTextParams& settings,
        const ExposingWindowRec& window, const std::wstring* backLabel, const ImpoOutputRec& output,
        BackSide backSide, const std::vector<ImpoDocumentRec>& documents, ColourOrder colourOrder,
        std::vector<std::wstring>& frontLines, std::vector<std::wstring>& backLines);
    // The layout of one text: its lines for the room the rotation leaves from position plus
    // offset inside the sheet rectangle, and the page size (width and height in and out). The
    // line count the page is sized for.
    uint32_t SetupVariableTextMarkPage(const double sheetRect[4], const std::wstring& text,
                                       ColourNames colourNames, int32_t rotation,
                                       const double position[2], const double offset[2],
                                       std::vector<ImpoColorant> colours, KvPDFTool* tool,
                                       const std::wstring& fontName, int32_t fontSize,
                                       int32_t fontOption, double fontSizeD, double& pageWidth,
                                       double& pageHeight, bool& variableFound,
                                       int32_t& variableEnd, std::vector<std::wstring>& lines);
    // Draws the lines and the colour names on a new page after page (each name in its own
    // colour); widest takes trunc(page width + 1) when larger. 1.
    int CreateVariableTextMarkPage(double pageWidth, double pageHeight, int32_t page,
                                   std::vector<std::wstring> lines,
                                   std::vector<ImpoColorant> colours, ColourNames colourNames,
                                   KvPDFTool* tool, const std::wstring& fontName, int32_t fontSize,
                                   int32_t fontOption, double fontSizeD, uint32_t lineCount,
                                   bool variableFound, int32_t variableEnd, std::wstring textColour,
                                   int32_t& widest);
    // A PDF mark's page of its text lines, the colour names after line colourLine.
    void CreateVariablePDFMarkPage(double pageWidth, double pageHeight, int32_t page,
                                   const ImpoMarkRec& mark, KvPDFTool* tool,
                                   const std::wstring& fontName, int32_t fontSize,
                                   int32_t fontOption, double fontSizeD, int32_t colourLine,
                                   std::vector<ImpoColorant> colours);

    // The marks layer file of the result (KvPDFTool::createMarksPDF); then the mark documents
    // this writer made and the result lists in vCreatedFiles are deleted and the layer becomes
    // the result's only file (localPath the file, spareText "application/pdf", pages 0 to
    // n - 1, Details: texts[0] the location, [1] the file name, [2] the folder). On failure
    // the file list is emptied and the created files stay. held: what becomes of the mark
    // documents held in memory.
    bool createMarksPDF(ImpoOutputRec& result, JDF::WString fileName,
                        KvPDFTool::HeldDocuments held = KvPDFTool::HeldDocuments::Closed);
    // Deletes a file this writer made (the same path, device and inode); false otherwise.
    bool deleteCreatedFile(const std::string& path);

    // The working node: the root JDF node, or below a Product root the first ProcessGroup, else
    // the first node of a prepress step the editor models (an order system's product).
    JDF::JDFNode workingNode() const;
    JDF::JDFNode processNode() const override { return workingNode(); }

    // The marks generator's state: documents written to files while true, built in memory
    // otherwise.
    bool marksToFiles = true;

    // Set by setJT_Layout when it creates a Layout: sheets get Paper and Plate media and
    // transfer curves.
    bool pressMedia = false;
    // The colour-pool decision of the colour-space conversion writer.
    bool colorPoolFromJob = false;
    // Set while a result goes into a ticket that is only saved and closed afterwards: finished
    // surfaces are sealed out of its tree (a 10,000-page job's placed objects were a quarter of
    // its ticket's nodes, held until the save). Whatever reads the layout again puts them back.
    bool sealFinishedParts = false;

private:
    // The document run list's side partition the surface being written fills with its pages'
    // entries (null when none): with sealFinishedParts it is sealed with the surface, its
    // entries being most of a large step and repeat's nodes.
    JDF::JDFResource runListSide_;
    // The sheet and side levels below a signature's run list partition, kept as runListSide_
    // when a side is given.
    JDF::JDFResource runListPlacement(JDF::JDFResource signature, const JDF::WString& sheet,
                                      const JDF::WString& side);
    struct CreatedFile {
        std::string path;
        unsigned long long device;
        unsigned long long inode;
    };
    void registerCreatedFile(const std::string& path);
    bool writeMarkDocument(ImpoFileRef* record, const char* scope, const char* startText,
                           const std::function<void(KvPDFTool&)>& draw);
    // Saves the drawn document to the record's destination (or, in memory mode, hands the
    // record the host document) and records its pages; false when it cannot be saved.
    bool finishMarkDocument(ImpoFileRef* record, const char* scope, KvPDFTool& tool);
    bool writeBarMark(ImpoFileRef* record, const char* scope, const char* startText, double width,
                      double length, const JDF::WString& separation);
    void adoptResources();
    void writeColorSpaceConversion(RendererParamsRec& renderer,
                                   const std::vector<ImpoColorant>& jobColorants);
    void writeColorPool(const RendererParamsRec& renderer);
    // Steps of setJT_ColorantControl: a new ColorantControl of the model with the used
    // colorants' order and spot parameters; at the job level, its partitions and the links'
    // parts cleared and the record's alias groups written; the partitions of the signature,
    // sheet and side made.
    void makeColorantControl(const JDF::WString& model,
                             const std::vector<ImpoColorant>& usedColorants,
                             const RendererParamsRec& renderer, bool fromRecord);
    void resetJobColorantControl(const RendererParamsRec& renderer, bool fromRecord);
    void partitionColorantControl(const JDF::WString& signature, const JDF::WString& sheet,
                                  const JDF::WString& side);
    void dropClearedResources();
    // The ticket's own Media that media type index writes into; null when it has none there.
    JDF::JDFResource ticketMedia(int index) const;
    // The "KVX:MarkParams" of type T below the LayoutPreparationParams, appended when missing.
    JDF::KElement markParams(const JDF::WString& type);
    // Switches a token of FrontMarkList: every equal token, or the first only (later equal
    // tokens stay as they are).
    enum class TokensSwitched : bool { Every, FirstOnly };
    void switchFrontMark(const JDF::WString& token, bool on, TokensSwitched switched);
    // Which node's resource pool takes a new resource: the working node's own, or its parent
    // node's (the root's own when it has no parent).
    enum class ResourcePool : bool { Working, Parent };
    // A new resource in that pool, linked from the working node as an input.
    JDF::JDFResource addLinkedResource(const JDF::WString& name, const JDF::WString& resourceClass,
                                       ResourcePool pool);
    std::vector<JDF::JDFRunList> printRangeLeaves() const;
    // The files the marks generator made, by path, device and inode.
    std::vector<CreatedFile> createdFiles_;
    // The media each index wrote last, so that a second write replaces it.
    std::map<int, JDF::JDFResource> writtenMedia_;
    // The content run list the documents were cleared from named its file itself, with no
    // partitions (an order system's form): the first document is written back into it so.
    bool documentRunListWhole_ = false;
    // The mode setJT_PrintRangeMode was given last (-1: none); setJT_PrintRanges writes there.
    int printRangeMode_ = -1;
    // The marks generator's pages by content key, and the colours PDF marks were mapped to.
    std::map<std::wstring, int32_t> markPageMap_;
    std::vector<ImpoColorant> markColours_;
    // The "KVX:PDFMark" written last; the next one follows it.
    JDF::KElement lastPDFMark_;
    // A folding schema or master-page resource cleared for rewriting: kept in its place with
    // its ID and link, so that a job written again gives the same ticket.
    JDF::JDFResource clearedFoldingSchema_;
    JDF::JDFResource clearedMasterPage_;
};
