// KvPDF_Reader: the job-ticket reader of the imposition engine. It opens a ticket (a file,
// ticket XML held in memory, or a document handed over with setJDFDoc), walks the job's
// resource links once to map the run lists' pages to the content and marks files of the job
// and to adopt the resources every getJT_ reader works on, and closes the ticket again.
//
// The reader keeps no data of its own: what it finds goes into the members of KvPDF_Base.
// Names of the base that stand for the reader's terms: resolvedLinks (the job's resource
// links), pageDocTables (the run-list page map: content, marks, sheetSides), openedPath (the
// opened ticket's path), mediaLinks (the media list), layoutPreparationLeaves,
// digitalPrintingLeaves, cuttingLeaves and sheetInfoResource (the "KVX:SheetInfo" resource).
//
// The JDF layer's exceptions (a malformed number in a run list, for example) pass to the
// caller of openJT; the members set before stay set until the next open or closeJT.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "infra/os_path.h"
#include "jdf/exception.h"
#include "jobticket/dynamic_marks_contents.h"
#include "jobticket/impo_info_line_rec.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/referenced_file_rec.h"
#include "jobticket/standard_layout_rec.h"

namespace KJDF {
class GetText;
}

class KvPDF_Reader : public KvPDF_Base {
public:
    KvPDF_Reader();
    ~KvPDF_Reader() override;

    // Nonzero when a ticket is open or a folder was recorded, 0 on failure. An existing folder
    // is recorded in folderPath and opens nothing; a path that is neither a folder nor a file
    // fails ("Invalid Path: ", "File not found: "); with an empty path the XML text is parsed,
    // and with both empty the document handed over by setJDFDoc is walked.
    int openJT(OSPath path, JDF::WString xmlText);
    // Always 1; the ticket's members and the paths are released.
    int closeJT();

    // Job information. Outputs the ticket does not give keep the caller's values; all but the
    // two texts answer 1. A "KVX:Copies" that is no integer or a "KVX:CMMInfo" that is no
    // boolean throws the JDF layer's IllegalArgumentException.
    //
    // CustomerJobName of the first CustomerInfo of the root's pool; empty when none.
    JDF::WString getJT_JobName();
    // The Component's Amount, then "KVX:Copies" of the InterpretingParams, then of the
    // ProofingParams: the last present wins. A count that is negative, not finite or beyond
    // 32 bits reads as absent.
    int getJT_NumCopies(uint32_t& copies);
    // The job comment, and the settings of the information line from the LayoutPreparationParams
    // ("KVX:MarkParams" of type "JobField", else the older JobField with its ShowList).
    JDF::WString getJT_JobComment(ImpoInfoLineRec& line);
    // Bit 1: the first sheet comes from the tray "Media1" alone, bit 2: the last sheet does.
    int getJT_MAssignCover(int32_t& mode);
    // The medium indexes, trim size and its mode: kept as the caller set them.
    int getJT_MAssignCoverMedium(int32_t& coverMediumIndex);
    int getJT_MAssignInsert(int32_t& insertMediumIndex);
    int getJT_PDFTrimSize(double& width, double& height);
    int getJT_PDFTrimSizeMode(int32_t& mode);

    // Spread parameters; all answer 1. Sides of the LayoutPreparationParams, then "KVX:Sides"
    // of the ProofingParams: "OneSidedFront" type 1 axis 0, "TwoSidedFlipX" 2 and 1,
    // "TwoSidedFlipY" 2 and 0; other values keep the outputs, with a WARNING.
    int getJT_SpreadType(int32_t& type);
    int getJT_SpreadAxis(int32_t& axis);
    // (0, 0, width, height) of the last medium of the first tray ("Media0") in the media
    // list or its available leaves; kept when none qualifies.
    int getJT_SpreadBox(double& x1, double& y1, double& x2, double& y2);
    // Always 0.
    int getJT_SpreadOri(int32_t& orientation);

    // Print ranges on the leaves of the job's document run lists (a later leaf overwrites an
    // earlier one); all answer 1 and keep outputs the ticket does not give. Modes: 0
    // "KVX:SheetsPN", 2 "KVX:SheetsSN", 3 "Sets" of a "MultiSet" run list. Numbers are 0-based
    // as the ticket stores them. Malformed range lists throw the JDF layer's error.
    int getJT_PrintRangeMode(int32_t& mode, int32_t& sheetSurfaces);
    int getJT_NumPrintRanges(int32_t& count);
    int getJT_PrintRange(int32_t index, int32_t& first, int32_t& last);

    // Media configuration: media type n is the partition "Media<n>" (RunTags) of the job's
    // medium, else the n-th medium of the media list, or one whose Location names the tray
    // "Media<n>". The count (also the result; 0 and count untouched without configuration).
    // A ticket without a Layout or a folding scheme has no sheets that would pick their partition
    // of a Media partitioned by signature: its signature's medium becomes the partition the
    // MediaLink names, else the first leaf, when the ticket names no other. Called before its
    // media are read.
    void adoptSignatureMedia();
    int getJT_MConfigNumMediaTypes(int& count);
    // Brand of media type n; empty when none.
    JDF::WString getJT_MConfigMediaTypeResName_At(int n);
    // Sizes in points, the exposing window, the offset of the medium in it, the window's names,
    // the centring flag, and roll material (set to 1, else as passed). A width or height of 0
    // becomes 28352 (roll material). False only when a partitioned medium has no Dimension
    // at all. A malformed value throws the JDF layer's error; values read before stay.
    bool getJT_MConfigMediaSize_At(int n, double& width, double& height, double& windowWidth,
                                   double& windowHeight, double& offsetX, double& offsetY,
                                   JDF::WString& windowName, JDF::WString& windowSizeName,
                                   bool& centre, int& roll);
    // Not in the ticket: empty, empty, and the area kept as passed (answers 1).
    JDF::WString getJT_MConfigMediaTypeResID_At(int n);
    JDF::WString getJT_MConfigMediaTypeResPath_At(int n);
    int getJT_MConfigMediaImArea_At(int n, double& x1, double& y1, double& x2, double& y2);

    // Sheet marks: the selection bits (1 cut, 2 fold, 4 cut-block cut, 8 collating, 16 sheet
    // lay; a PageCell MarkList overrides with its "KVX:FormatMark"), three geometry numbers of
    // each kind, the collating mode, and the dynamic marks file the ticket names, read into
    // dynamicMarks. Outputs the ticket does not give keep their values; answers true.
    bool getJT_SignatureMarkMode(int& flags, double cut[3], double fold[3], double cutBlock[3],
                                 double collating[3], int& collatingMode, double sheetLay[3],
                                 DynamicMarksContents& dynamicMarks);
    // Reads the "DynamicMarks" file of contents.uri into contents.marks; false, with an ERROR
    // and the marks as they were, when the URI does not resolve, names no file, does not parse
    // or holds no "DynamicMarks" root.
    bool getJT_DynamicMarksContents(DynamicMarksContents& contents);

    // The content documents of the job's input run lists (document run lists, or the page
    // pool under the rules of a ticket without ancestors), one record per file or range of
    // Pages, in link, leaf and range order; pageList gets one token per leaf with Pages. A
    // TIFF leaf sets tiffLayout, stops the scan and rewrites the layout for one image per
    // sheet side; without records and layout the older "KVX:PagePool" extension is read.
    std::vector<ReferencedFileRec> getJT_ReferencedFiles(JDF::WString& pageList, bool& tiffLayout);

    // Folding schema ("KVX:FoldingSchema", leaves by PageNumber): true with one. Without one
    // and without an external imposition template the outputs become a single page turned as
    // the PageCell says (4 when its FitPolicy lets pages turn); false.
    bool hasJT_FoldingSchema(JDF::WString& name, int& across, int& down, double& gutterX,
                             double& gutterY, int& rotation, bool& alternateRotation,
                             bool& autoGaps, int& gripper, double& gripperMargin);
    int getJT_NumFoldingSchemaPages();
    // Leaf index of the schema: page number, order, matrix a..f, master-page index; true.
    bool getJT_FoldingSchemaPage(int index, int& pageNumber, int& order, double matrix[6],
                                 int& masterPageIndex);
    // The root element's attributes that the engine does not write itself (all but Type,
    // Types, Status, Version, MaxVersion and the JDF and KVX namespace declarations), by
    // qualified name, in document order.
    std::vector<std::pair<std::wstring, std::wstring>> getJT_RootAttributes();
    // The public JDF imposition values of a ticket (LayoutPreparationParams, else the first
    // StrippingParams with its BinderySignature, Position and Assembly); false, the record
    // untouched, when the ticket has neither. Malformed numbers throw the JDF layer's error.
    bool getJT_StandardLayout(StandardLayoutRec& layout);
    // What a value of the open ticket that the JDF layer could not convert is: the element that
    // holds it (its name and ID), the attribute and the value, and the layer's reason; the
    // layer's message alone when no attribute of the ticket has that value.
    std::string describeUnreadableValue(const JDF::IllegalArgumentException& e) const;
    // The SizePolicy of the LayoutPreparationParams' PageCell FitPolicy, else of its own
    // FitPolicy; empty without.
    JDF::WString getJT_PageCellSizePolicy();
    // Master pages ("KVX:MasterPage"); size policy 1 clip, 2 fit, 3 scale, 4 error, 5 centre.
    bool hasJT_MasterPages();
    int getJT_NumMasterPages();
    bool getJT_MasterPage(int index, JDF::WString& name, double& width, double& height,
                          JDF::WString& sizeName, int& sizePolicy, double extraSpace[4],
                          bool& swapLeftRight, bool& swapTopBottom, double& bleed);

    // Colorant queries on the job's ColorantControl; the caller's lists are appended to.
    // The process colorants of its ProcessColorModel ("DeviceN": the first DeviceNSpace's
    // names), each once; the model text, empty without one.
    JDF::WString getJT_ProcessColorModel(std::vector<std::wstring>& names);
    // The names of its ColorantOrder (a pool colour's RawName where it has one), and the alias
    // groups of its partitions, else its own.
    std::vector<std::wstring> getJT_ColorantOrder(std::vector<NamedStringList>& aliases);

    // Mark parameters of the LayoutPreparationParams: the first "KVX:MarkParams" of a
    // "KVX:Type" (the older forms only when there is no "KVX:MarkParams" at all). Outputs the
    // ticket does not give keep the caller's values; a value of the wrong form throws the JDF
    // layer's IllegalArgumentException. Placement codes: "Bottom" LL, "Right" LR, "Left" UL,
    // "Top" UR, "Explicit" custom, else empty. Rotations: "Rotate0".."Rotate270" 0..3.
    //
    // "dstrip" when FrontMarkList switches the control strip on and no "KVX:ProofColorBar"
    // with a FileSpec switches it off; the bar's two flags.
    JDF::WString getJT_ControlStripType(bool& allProcessColors, bool& matchProofColorBar);
    JDF::WString getJT_ControlStripMode();
    // The strip's name ("ZUD_DensityStrip" for an older bar); boxes gets the media box and the
    // trim box of four numbers each; scale is 1 unless given.
    JDF::WString getJT_ControlStripPosition(double& x, double& y, double& width, double& height,
                                            bool& repeat, std::vector<ImpoRect>& boxes,
                                            double& scale, bool& fixColorPatchPosition);
    // "Automatic" gives -1; the older bar's orientation sets automatic instead. Answers 1.
    int getJT_ControlStripRotation(int& rotation, bool& automatic);
    // "cpstrip" when FrontMarkList holds "ColorPickerStrip"; offset is the y of the position,
    // the names the first four words of "KVX:DescriptiveName".
    JDF::WString getJT_ColorPickerParams(double& offset, JDF::WString& name1, JDF::WString& name2,
                                         JDF::WString& name3, JDF::WString& name4);
    // "InfoLine" with a "JobField" element or FrontMarkList token.
    JDF::WString getJT_InfoTextMethod();
    JDF::WString getJT_InfoTextMarkMode(bool& sideBySide);
    // The common position, then the per-surface ones; the older DeviceMark gives the font and
    // its size, and its KVX:Distance the line's distance from the sheet's edge (its y from the
    // foot when horizontal, its x from the left edge when turned by its orientation), also beside a
    // JobField's KVX:MarkParams that places the line by its mode alone. Answers 1.
    int getJT_InfoTextMarkParams(double& frontX, double& frontY, double& backX, double& backY,
                                 JDF::WString& font, int& fontSize);
    // "Automatic" and unknown values give 0. Answers 1.
    int getJT_InfoTextMarkRotation(int& rotation);
    // PDF marks: the "KVX:PDFMark" children, counted and read one by one (an index out of
    // range reads nothing). folder is not read. Answers 1.
    int getJT_NumPDFMarks();
    int getJT_PDFMark(OSPath folder, int index, JDF::WString& fileSpec, ImpoMarkRec& mark);
    // Pull-lay mark: mode "3" unless given; surfaces 1 front, 2 back; y of the last surface
    // given; the size from the media box. Answers 1.
    int getJT_PullLayMarkParams(JDF::WString& mode, int& frontX, int& backX, int& surfaces,
                                double& y, double& width, double& height, double& lineWidth,
                                double& scale);
    // Register marks: the PageCell MarkList's alignment marks ("LRTB"), then the
    // "RegisterMark" element (mode "LR" unless given). Answers 1.
    int getJT_RegisterMarkParams(JDF::WString& mode, double& x, double& y, double& mediaWidth,
                                 double& mediaHeight, double& trimWidth, double& trimHeight,
                                 double& offset, double& lineWidth, double& scale);

    // Imposition parameters of the LayoutPreparationParams, its PageCell and ImageShift. Each
    // fills only the outputs whose source the ticket gives and answers true (texts: empty);
    // without LayoutPreparationParams nothing changes. Integers take "INF" and "-INF"; a value
    // of the wrong form throws the JDF layer's IllegalArgumentException.
    //
    // 2 with a "KVX:ImpoTemplate", 1 with a PageCell without ImageShift; the template
    // creation mode and pages.
    bool getJT_ImpositionMethod(int& method, bool& creationMode, int& creationPages);
    // The "KVX:ImpoParams" sets: id, name (the index as text without DescriptiveName), file
    // URL and the page ranges of "KVX:Pages" (replacing the list when given).
    int getJT_NumAlternativeImpoParams();
    bool getJT_AlternativeImpoParams(int index, JDF::WString& id, JDF::WString& name,
                                     JDF::WString& file, std::vector<std::pair<int, int>>& ranges);
    // The inline "KVX:TOXTemplate" Content, else the URL (checked, not resolved) or user file
    // name of the "KVX:ExternalImpositionTemplate", with a WARNING.
    JDF::WString getJT_ExternalImpositionTemplate();
    // 1 Cons, 2 PerfB, 3 SadSt, 4 CutInst, 5 CutPile, 6 PerfBJ, 7 SadStJ, 8 Manual.
    bool getJT_PageDistributionType(int& type);
    // Perfect binding only: 1 for the direction "zyx" in any case, else 2.
    bool getJT_PageDistributionMode(int& mode);
    // StackDepth of the parameters when present (the caller's value otherwise).
    bool getJT_StackDepth(int& depth);
    bool getJT_PageDistributionRepeat(bool& repeatY, bool& repeatX, bool& sequential,
                                      bool& backOnFront);
    // SizePolicy: 1 ClipToMaxPage, 2 ReduceToFit, 3 FitToPage, 4 Abort, 0 others.
    bool getJT_PagePositionMode(int& code);
    // Creep by Sides: "value", "auto" or empty; the value (both outputs) from CreepValue.
    JDF::WString getJT_CreepMode_Param();
    bool getJT_CreepValue(double& paramCreep, double& templateCreep, bool& fixCutMarks);
    bool getJT_SignatureGrid(int& across, int& down, int& docsAcross, int& docsDown,
                             bool& maxStepDocs);
    bool getJT_SignatureGutter(double& gutterX, double& gutterY, double& docsGutterX,
                               double& docsGutterY);
    // The ImageShift's ShiftFront and two zero margins; false without ImageShift. The last
    // four outputs are not touched.
    bool getJT_SignatureMargin(double& margin1, double& margin2, double& margin3, double& margin4,
                               double& unused1, double& unused2, double& unused3,
                               double& unused4);
    // "custom", "customBottom", "customTop" or empty.
    JDF::WString getJT_SignatureMarginMode();
    bool getJT_SignatureBleed(double& bleed);
    JDF::WString getJT_SignatureBleedMode();
    bool getJT_TrimSize(double& width, double& height);
    JDF::WString getJT_TrimSizeName();

    // The bleed box and the trim box of the document's page pageIndex (the facade's fall-backs
    // to the crop and media boxes), or the content's bounding box, whose x range five
    // piece-information numbers (read into pieceInfo) replace by the finished width. With an
    // empty path the box (0, 0, 3 w, h) of the text's lines, twice. The number of boxes; 0 when
    // the path names no file.
    enum class MarkBoxes : bool { PageBoxes, ContentBox };
    int getPDF_PDFBoxes(const JDF::WString& path, std::vector<ImpoRect>& boxes,
                        std::vector<double>& pieceInfo, MarkTextRec text, MarkBoxes which);

    // The mark documents of the job's marks run lists, one record per leaf (the separations
    // of one document once), pages 0-based over the span of Pages. With runMarksReplacer each
    // goes through the marks replacer into "<ticket>_Marks.pdf" (then ".1", ".2", ...) in the
    // run's private folder (beside the ticket without one), which the record names; with
    // saveMarksTicket "<ticket>_XMR<ext>" is saved there naming the new files, while the open
    // ticket keeps its own. Without records and with the built-in marks template its 22 mark
    // files.
    std::vector<ReferencedFileRec> getJT_ReferencedMarkDocumentFiles();
    // The URLs of the marks RunList that the last call above could not resolve, in order: their
    // mark objects have nothing to place.
    const std::vector<std::wstring>& getJT_UnresolvedMarkDocumentURLs() const {
        return unresolvedMarkURLs_;
    }

    // Callbacks the reader hands to the marks replacer; all answer true.
    // url := the "file:" URL of the path.
    static bool MyPath2URLCB(const JDF::WString& path, JDF::WString& url, void* unused);
    // A "file://" URL (any of three spellings) through the URI resolver in userData; on
    // failure path keeps its content. Any other text is copied.
    static bool MyURL2PathCB(const JDF::WString& url, JDF::WString& path, void* userData);
    // The message of the id in the language from the catalogue (a KJDF::GetText) in userData;
    // without one the id itself, with an ERROR.
    static bool MyGetMessageCallback(const JDF::WString& id, JDF::WString& text,
                                     const JDF::WString& language, void* userData);

    // The state the page-map builder keeps over the run-list links of one walk.
    struct RunListWalk {
        int32_t docIndex = -1;
        int32_t marksIndex = -1;
        int32_t pageCounter = 0;
        int32_t marksLinkCount = 0;
        JDF::WString prevURL;
    };
    // Enters the pages of one run-list link into the page tables.
    void addRunListLink(const JDF::JDFResourceLink& link, const JDF::JDFRunList& runList,
                        RunListWalk& walk);
    // Page entries of one run-list partition into the marks or content table from position
    // pageCounter; the new pageCounter.
    int32_t setPageDocumentValuesFromFirstPage(const JDF::JDFRunList& partition, bool marks,
                                               int32_t nPage, int32_t pageCounter,
                                               int32_t fileIndex);
    int32_t setPageDocumentValuesFromPages(const JDF::JDFRunList& partition, bool marks,
                                           int32_t nPage, int32_t pageCounter,
                                           int32_t fileIndex);

private:
    struct MarkReplacement;
    void readMarkDocuments(std::vector<ReferencedFileRec>& out);
    // Fills the leaf's dynamic marks into a new marks file and points the record at it; false
    // when the leaf adds no record.
    bool replaceMarks(MarkReplacement& xmr, const JDF::JDFNode& root, const JDF::JDFRunList& leaf,
                      std::size_t leafIndex, const std::wstring& marksBase,
                      const JDF::WString& resolvedPath, int32_t recordIndex, bool& marksFileMade,
                      ReferencedFileRec& record);
    void saveMarksTicketCopy(MarkReplacement& xmr, const std::wstring& marksBase);
    void readReferencedRunList(const JDF::JDFResourceLink& link, const JDF::JDFRunList& runList,
                               JDF::WString& pageList, bool& tiffLayout, int64_t& pageCount,
                               std::vector<ReferencedFileRec>& out);
    void makeTiffLayout();
    void readPagePoolExtension(std::vector<ReferencedFileRec>& out);
    // The partition of the job's medium for RunTags "Media<n>".
    JDF::JDFResource mediaPartition(int n) const;
    // At least one link refers to the resource and every one of them is an input.
    static bool allLinksInput(const JDF::JDFResource& resource);
    // The counting leaves of the job's document run lists, in link and leaf order.
    std::vector<JDF::JDFRunList> printRangeLeaves() const;
    // Type and axis of the job's Sides into the outputs given.
    void readSpreadSides(int32_t* type, int32_t* axis);
    // The walk over the resource links after an open.
    void walkResourceLinks();
    void adoptLayout(const JDF::JDFResourceLink& link, const JDF::JDFResource& resource);
    // combined and fallback are the walk's combined-media flag and fallback medium.
    void adoptMedia(const JDF::JDFResource& resource, bool& combined, JDF::JDFResource& fallback);
    // The first input Media partitioned by signature, which the walk passes over.
    JDF::JDFResource signatureMedia;
    // False for a name that is no parameter resource of the reader.
    bool adoptParameters(const JDF::WString& name, const JDF::JDFResource& resource);
    // The Media the StrippingParams hold or reference; null without.
    JDF::KElement strippingMedia() const;
    // Enters one page; a position outside the table stores nothing.
    int32_t enterPage(bool marks, int32_t position, int32_t fileIndex, int32_t page);

    std::vector<std::wstring> unresolvedMarkURLs_;
};
