// MarksReplacer: the object through which the job-ticket code turns the imposition layout of a
// JDF job into finished sheets. The job-ticket code makes one on the stack per task, sets it up
// (init, the dynamic-marks file, the callbacks), runs one job and destroys it.
//
// It is the state object of the marks replacer: the readers of the job's parameters, the run
// lists, the dynamic marks and the sheet set-up are its member functions and fill the members
// below, grouped by role. Members marked "job" are set back by resetParams before every job.
// Public operations answer 0 or an XMR_ErrorCode and throw nothing.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "color/s_col_table.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_layout.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_run_list.h"
#include "jdf/wstring.h"
#include "marks_replacer/file_string.h"
#include "marks_replacer/pdf_sheet.h"
#include "marks_replacer/ps_to_pdf.h"
#include "marks_replacer/sheet_side.h"
#include "marks_replacer/xmr_error.h"
#include "marks_replacer/xmr_jdf_util.h"
#include "marks_replacer/xmr_page_info.h"
#include "marks_replacer/xmr_run_list_entry.h"

class AnyAbort;
class AnyInfo;

class MarksReplacer {
public:
    // A URL of the ticket to a local path (true when path was filled); data is the user data
    // given with it.
    using URL2PathCB = bool (*)(const JDF::WString& url, JDF::WString& path, void* data);
    // A local path to a URL (true when url was filled).
    using Path2URLCB = bool (*)(const JDF::WString& path, JDF::WString& url, void* data);
    // The user text of a message id in a language (true when it was found).
    using GetMessageCB = bool (*)(const JDF::WString& id, JDF::WString& message,
                                  const JDF::WString& language, void* data);
    // Audit messages: source file, line, time (seconds), message id, info type (2 information,
    // 3 warning, 4 error), parameters, user data.
    using AuditCB = void (*)(const char* file, int line, std::int64_t time,
                             const JDF::WString& id, int infoType,
                             const std::vector<JDF::WString>& params, void* data);
    // True when the run is to stop.
    using AbortCB = bool (*)(void* data);

    // The ink table's capacity.
    static constexpr int kInkCapacity = 20;

    MarksReplacer();
    ~MarksReplacer();
    MarksReplacer(const MarksReplacer&) = delete;
    MarksReplacer& operator=(const MarksReplacer&) = delete;

    // Whether init asks the PDF engine to start on the temporary folder.
    enum class EngineStart : bool { Skipped, Asked };
    // Every argument but tempDir may be null. Asked, the PDF engine is to start, which this
    // system does not offer: 21, "Unable to initialize PDF library!".
    int init(const char* normalizerResPath, const char* romanFontPath, const char* tempDir,
             const char* creator, const char* producer, const char* dynamicMarksXML,
             EngineStart engine);
    // 28 without a path, 27 (traced) when the folder does not exist.
    int setNormalizerResPathName(const char* path);
    void setFontPathForRomanFonts(const char* path);
    // Reads the dynamic-marks file: 28 without a path, 25 when it cannot be read (an earlier
    // file stays in use), 32 when it does not parse (the earlier one stays) or its root is not
    // "DynamicMarks" (none is left).
    int setDynamicMarksXML(const char* path);
    void setURL2PathCallback(URL2PathCB callback, void* data);
    void setPath2URLCallback(Path2URLCB callback, void* data);
    void setGetMessageCallback(GetMessageCB callback, void* data);

    // Whether the proof colour mark is placed: forced by the colour-mark summary; else only
    // for proofs and prints whose ink table has six or more unaliased Separate inks other
    // than "ProofColor".
    bool useProofColorMark() const;
    // Sets back every "job" member; the set-up, the callbacks and the kept members stay.
    void resetParams();

    // The job's parameters, read from m_node in a fixed order after resetParams. JDF
    // exceptions of malformed numbers and pairs are left to the caller.
    void getParamsFromJDFNode();
    // Job, product and customer texts and the delivery date of the node's ancestors.
    void getParamsFromAncestorPool();
    // The language name ("deu", "enu", ...) of the first NodeInfo linked to the node ("de"
    // when its NaturalLang is empty); empty without a NodeInfo.
    JDF::WString getLocaleID(const JDF::KElement& node) const;
    // "de" -> "deu" ... "pt" -> "ptg"; empty for any other code.
    static JDF::WString getLocaleID(const JDF::WString& languageCode);
    // The glibc locale of a language name ("deu" -> "de_DE.UTF-8"); "C.UTF-8" for others.
    static std::string localeNameFor(const JDF::WString& languageName);

    // Simple readers: the first resource of one name linked to the node; absent keeps the
    // member (the version table becomes empty).
    void getColorantControl();
    void getPageInfo();
    // The sheet's information and the stripping, folding, box folding and shape cutting
    // parameters, each such a resource.
    void getSheetParams();
    void getVersionTable();

    // The imposer settings of the first linked "KVX:ImposerParams".
    void getKVXImposerParams();

    // Colour, screening, calibration, profile and downsampling values.
    void getRenderingParams();
    // Empty names read the unpartitioned values.
    void getScreeningParams(const JDF::WString& signatureName, const JDF::WString& sheetName);
    void getTransferFunctionControl();
    void getInterpretingParams();
    void getSequenceParams();
    void getColorSpaceConversionParams();
    void getProofingParams();
    void getImageCompressionParams();
    // The file name of the first "FinalTargetDevice" FileSpec's profile; empty when none.
    JDF::WString getPressProfile(const JDF::KElement& colorSpaceConversionParams) const;
    // Separations of a document run-list element's "KVX:FilePageCommon" / "KVX:FilePage".
    static JDF::vWString getSeps(const JDF::KElement& element);
    static bool getCommonSeps(const JDF::KElement& element, JDF::vWString& seps);
    static bool getSpecialSeps(const JDF::KElement& element, int page, JDF::vWString& seps);
    static bool getPageSeps(const JDF::KElement& element, int page,
                            const JDF::vWString& commonSeps, JDF::vWString& seps);
    static void getCMYKUsage(const JDF::vWString& seps, bool& cyan, bool& magenta,
                             bool& yellow, bool& black);

    // Sets the entry's known separations and CMYK usage from the element's separations of
    // the entry's file page.
    static void fillCMYKUsage(XMR_RunListEntry& entry, const JDF::KElement& element,
                              const JDF::vWString& commonSeps);

    // Run lists. The "Document" and "Marks" input run lists; 2 when one is missing (a job
    // without marks is fine for page prints and the reuse combiner).
    int getRunLists();
    // Rebuilds entries from the run list's leaves (or the run list itself). Throws
    // XMR_Exception 5 (bad status) or 25 (unreadable file).
    void getPlacedObjects(const JDF::JDFRunList& runList, std::vector<XMR_RunListEntry>& entries);
    // Whether some leaf of the run list carries "LogicalPage"; then only such elements add.
    enum class LeafLogicalPages : bool { None, Some };
    void getLayoutElementFromRunList(const JDF::KElement& element,
                                     std::vector<XMR_RunListEntry>& entries,
                                     LeafLogicalPages leafLogicalPages);
    // Paths holding "System/EmptyPages/Blank_" (either separator).
    static bool isEmptyPagesFile(const JDF::WString& path);
    static bool isEmptyPagesFile(const wchar_t* path);
    // Entries of one run-list element when its file's page count is unknown.
    static constexpr int kMaxPagesPerRunListElement = 100000;
    // The page count of a local PDF file, -1 when it cannot be opened.
    static int pdfPageCount(const JDF::WString& path);

    // The sheet colour table of one side of the current sheet, rebuilt into m_colorTable.
    void setupColorTable(SheetSide side);
    // Its steps: the side's ColorantControl, the colour pool, the side's separations, one
    // ink's output.
    JDF::JDFResource sideColorantControl(SheetSide side) const;
    void readColorPool(const JDF::KElement& pool);
    std::vector<std::string> sideSeparations(SheetSide side);
    void settleInkOutput(SColor* ink, const std::vector<std::string>& sheetSeparations);
    // The ColorantOrder inks first, as separations, then the others in their order.
    void getColorantOrder(const JDF::KElement& colorantOrder);
    void setAliasInColTable(const JDF::KElement& colorantAlias);
    void getColorantParams(const JDF::KElement& colorantParams);
    // Whether a colorant of the surface's pages is classified differently by the surface's
    // ColorantControl partition and by the job's whole ColorantControl (each difference is
    // traced as a warning).
    bool hasDifferingColorSettings(const JDF::KElement& partition, SheetSide side);

    // Product, assembly, paper and sheet-text helpers.
    void getAssemblyResource();
    void getPaperMedia();
    // Reads one paper Media into the paper members.
    void readPaperMedia(const JDF::KElement& media);
    JDF::WString getLayoutPartProductName(JDF::WString& out, const JDF::WString& signatureName,
                                          const JDF::WString& sheetName) const;
    bool getFoldingSheetID(const JDF::KElement& resource, JDF::WString& id) const;
    static JDF::WString getSubmitComment(JDF::WString& out, const JDF::KElement& nodeInfo);
    static int getPlateCounter(const JDF::WString& plateNumber, int plateCount);
    // "D:YYYYMMDDHHmmSS+HH'mm'" of a local time; offset in seconds west of UTC.
    static JDF::WString getDateTimeStr(JDF::WString& out, const std::tm& time,
                                       long offsetWest);

    // Mark variables. One declared variable element into DynamicMark records of the sheet
    // document: its "Default" and "Variable" placeholder lists get the value (null: none), or
    // the element's "ErrorMessage" for an empty value.
    void addKnownMark(const JDF::KElement& variable, int type, const JDF::WString* value,
                      int lengthUnit);
    // One record per placeholder of the list ("$Name", "$[Name]", "$[Two words]"); never
    // throws.
    void addMarks(const JDF::WString& placeholders, const JDF::WString* value, int lengthUnit,
                  int type);
    // Computes every mark variable that the dynamic marks file declares for the current
    // surface and hands it to addKnownMark; nothing without a dynamic marks root.
    void addDynamicMarks(SheetSide side);
    // The steps of addDynamicMarks, each a run of its variables in the records' order.
    struct MarkRows;
    void addOutputMarks(const MarkRows& rows, const std::tm& local, long offsetWest,
                        const JDF::WString& resolutionUnit);
    void addPageMarks(const MarkRows& rows);
    void addJobTicketMarks(const MarkRows& rows, const JDF::JDFAttributeMap& sheetMap);
    void addSurfaceMarks(const MarkRows& rows, const JDF::WString& side);
    void addSheetMarks(const MarkRows& rows, const JDF::JDFAttributeMap& sheetMap,
                       const JDF::WString& side, const JDF::WString& lengthUnitText);
    void addDocumentMarks(const MarkRows& rows);
    // A second marks replacer runs on the result: placeholders without a value stay for it.
    bool ExtendedMarksReplacerFollows() const;
    // The values of addDynamicMarks that take more than a member to compute.
    void readSheetPaper();
    JDF::JDFAttributeMap dynamicSideMap(const JDF::KElement& resource,
                                        const JDF::WString& side) const;
    void dynamicResolution(const JDF::WString& unit, JDF::WString& x, JDF::WString& y) const;
    JDF::WString dynamicScreenRuling() const;
    bool dynamicPrinting(const JDF::JDFAttributeMap& sheetMap, JDF::WString& type,
                         JDF::WString& style) const;
    JDF::WString dynamicSubmitComment(const JDF::WString& side) const;
    JDF::WString dynamicSheetDescription(const JDF::JDFAttributeMap& sheetMap) const;
    JDF::WString dynamicPaperFormat(int lengthUnit, const JDF::WString& unitText) const;
    JDF::WString dynamicPaperType() const;
    JDF::WString dynamicVariantName(const JDF::JDFAttributeMap& sheetMap) const;
    void dynamicPlates(const JDF::WString& side, JDF::WString& numbers,
                       JDF::WString& counters) const;

    // Content and mark objects of a surface. A content object onto the sheet document (30
    // without "CTM"); a missing page becomes an empty placeholder while blank pages are used.
    int insertContentObject(const JDF::KElement& object, SheetSide side,
                            const JDF::KElement& surface);
    // A mark object (30 without "KVX:XMR_CTM" and "CTM").
    int insertMarkObject(const JDF::KElement& object, SheetSide side, const JDF::KElement& surface);
    // Accepted unless it names a variant other than the current one.
    static bool checkContentObject(const JDF::KElement& object, const JDF::WString& variant);
    // False when the policy "Error" finds transparent layers on the last sheet page (the
    // policies "Error" and "Warning" report them as an audit).
    bool checkTransparencies(SheetSide side);
    // The copies of a page from the version table: by article name, else by the second
    // product name, else the table's own; -1 when none.
    int getAmount(const JDF::KElement& object, const XMR_RunListEntry& entry) const;
    int getArticleAmount(const XMR_RunListEntry& entry) const;
    int getProcProductAmount() const;
    int getAmountfromVersionTable(const JDF::WString& attribute, const JDF::WString& value) const;
    int getVersionTableAmount() const;

    // The preview job: the surfaces of the job's Layout as sheet pages of one PDF file.
    // side 1 front, 2 back; sides 1 both, 2 only the side named. 0 or an XMR_ErrorCode.
    // The request to remove high-resolution images gives way to the ticket's own
    // "KVX:RemoveHighResolutionImages": the job's parameter reset clears it.
    enum class HighResImages : bool { Kept, Removed };
    int doMarksReplacingForPreview(const JDF::JDFNode& node, const char* file,
                                   HighResImages highResImages, int side, int sides,
                                   const char* partVersion);
    int doPreviewJob(const JDF::JDFNode& node, int side, int sides, const char* partVersion);
    // files: the sheet files written.
    int generatePreviewSurfaces(int& files, int side, int sides);
    // The steps of generatePreviewSurfaces.
    void readPreviewLayout();
    void makePreviewSignature(const JDF::JDFSignature& signature, size_t si, JDF::KElement& media,
                              JDF::KElement& mediaSource, int side, int sides,
                              const SColor& proofInk, AnyInfo& info, AnyAbort& abort);
    void collectUnshownValues(const AnyInfo& info);
    int initPreviewPDFSheet(AnyInfo& info, int& startCount);
    // The objects of a surface onto the sheet document; a mark after earlier marks first makes
    // the sheet page of what was placed so far.
    int insertObjects(const JDF::KElement& surface, SheetSide side, const double* contentsBox,
                      int objectCount, const SColor& proofInk,
                      const std::vector<JDF::KElement>& children, AnyInfo& info, AnyAbort& abort,
                      const JDF::WString& variant);
    // Finishes and writes the sheet file: PDF/X, OPC header, previews, output page size, 3D
    // previews, PDF/VT records, separation, saving and the size check.
    int handlePDFSheet(const FileString& file,
                       const std::vector<std::pair<JDF::WString, JDF::WString>>& partMap,
                       AnyInfo& info, SheetSide side);
    // The steps of handlePDFSheet.
    void fitSheetPagesToSize(PDFSheet& sheet, SheetSide side);
    int createPDFVTRecords(PDFSheet& sheet, AnyInfo& info);
    void attachOPCHeader();
    // drive + folder + "<base>_<number>" + extension; the number, or -1 without base or out.
    static int makePathname(const wchar_t* drive, const wchar_t* folder, const wchar_t* baseName,
                            const wchar_t* extension, std::wstring* out, int number);

    // The dynamic marks of an open marks document filled in: every page is placed on a new
    // page with the job's values and the old pages go. 0, or 6 (document as it was) when a
    // page cannot be made. The third argument is not used.
    int replaceDynamicMarks(const JDF::JDFNode& node, PDDoc doc, void* unused);

    // The 3D previews of the sheet's articles embedded as "3D-Preview" attachments: 0, or 25
    // (reported) when a preview is no local PDF file.
    int insert3DPreviews();
    // One file of an approval split: its path and the original numbers of its pages.
    struct SplitFileRecord {
        std::wstring path;
        std::vector<int> pages;
    };
    // The acceptance form appended to the sheet document with the job's values, or, when the
    // sheet and the form would pass the remote size limit, the sheet written as split files
    // each with its own form. False (split files removed) after a failure.
    bool insertApprovalPage(const std::vector<std::pair<JDF::WString, JDF::WString>>& partMap);
    // The form's fields on its first page: job URL, reply addresses, subject, layout ids, the
    // file's URL, the part map and the original pages (split index -1: no split).
    void setApprovalPageParams(PDFTool& form, const std::wstring& path,
                               const std::vector<std::pair<JDF::WString, JDF::WString>>& partMap,
                               const std::vector<int>& pages, int splitIndex);
    std::vector<SplitFileRecord> m_approvalList;
    // False only when the policy "Error" finds the written file above the approval limit.
    bool checkFileSizeForApproval(const char* path);

    // Hands an audit message to the audit callback, when one is set; an empty parameter
    // gives an empty parameter list.
    void auditMessage(const char* file, int line, const JDF::WString& id, int infoType,
                      const JDF::WString& param) const;

    // The user text of a message key in the job's language; the fallback when there is no
    // callback or it finds nothing.
    JDF::WString getMessageText(const JDF::WString& key, const JDF::WString& fallback) const;
    // Local path of a ticket URL through the URL-to-path callback; false (traced "No URL2Path
    // mapping!") when there is none or it fails.
    bool urlToPath(const JDF::WString& url, JDF::WString& path) const;

    // 1. Callbacks, each with its user data; all empty after construction.
    AuditCB m_auditCB = nullptr;
    void* m_auditData = nullptr;
    AbortCB m_abortCB = nullptr;
    void* m_abortData = nullptr;
    URL2PathCB m_URL2PathCB = nullptr;
    void* m_URL2PathData = nullptr;
    Path2URLCB m_Path2URLCB = nullptr;
    void* m_Path2URLData = nullptr;
    GetMessageCB m_getMessageCB = nullptr;
    void* m_getMessageData = nullptr;
    // The font provider of composite mark fonts handed to the sheet, and its user data: the
    // converter of CJK font jobs, so that a sheet embeds the CJK fonts its marks only name.
    PSToPDFConverter m_cjkFontProvider = convertCJKFontJob;
    void* m_cjkFontData = nullptr;

    // 2. Set-up values, kept across jobs. Paths of any length (no fixed buffers).
    std::string m_normalizerResPath;
    std::string m_tempDir;
    std::string m_romanFontPath;
    std::string m_previewFile;
    JDF::WString m_filenameForPreview;
    std::string m_creator;
    std::string m_producer;
    // The job's node, a copy of the caller's.
    JDF::JDFNode m_node;
    // The sheet document of the running job; the jobs make and drop it.
    std::unique_ptr<PDFSheet> m_PDFSheet;
    JDF::KElement m_dynamicMarksRoot;
    std::unique_ptr<JDF::JDFDoc> m_dynamicMarksDoc;
    // The file the preview job writes its surfaces to.
    FileString m_sheetFileName;

    // 3. Layout, ink table and counters.
    JDF::JDFLayout m_layout;
    SColTable m_colorTable{kInkCapacity};
    // Cyan, magenta, yellow and black used by the placed content of the surface.
    std::array<bool, 4> m_processInksUsed = {false, false, false, false};
    std::vector<XMR_RunListEntry> m_contentObjects;
    std::vector<XMR_RunListEntry> m_markObjects;
    JDF::JDFRunList m_documentRunList;
    JDF::JDFRunList m_marksRunList;
    int m_placedObjectCount = 0; // job
    int m_placedOnSheet = 0;     // job
    int m_sheetCount = 0;        // job

    // 4. Texts of the current job, sheet and surface (job).
    JDF::WString m_pageListName, m_resolvedPath, m_signatureName, m_sheetName, m_proofID;
    JDF::WString m_separationsText, m_plateLegend, m_sheetID, m_surfaceComment;
    JDF::WString m_approvalComment, m_layoutName, m_operatorComment, m_outputFileText;
    JDF::WString m_proofDate, m_proofCode, m_plateDate, m_plateCode;
    JDF::WString m_sequenceType, m_toolType;

    // Values no reader of the ticket fills: empty and 0 (the reset keeps the grain direction).
    JDF::WString m_layerName, m_pressID, m_grainDirection;
    int m_printPlateCount = 0;

    // 5. Text lists (job).
    JDF::vWString m_partVersions;
    JDF::vWString m_variants;

    // 6. Flags.
    bool m_sourceJobFlag = false;  // job
    bool m_engineStarted = false;  // kept by the reset
    bool m_previewMode = false;    // job
    bool m_useBlankPages = true;   // job

    // 7. Job and customer texts (job).
    JDF::WString m_productName, m_subProductName, m_sequenceTemplate, m_customerID;
    JDF::WString m_customerName, m_customerOrderID, m_customerNickName, m_customerJobName;
    JDF::WString m_productFileName, m_surfaceIDList, m_jobName, m_deliveryDate, m_projectID;
    JDF::WString m_jobID;

    // 8. Rendering, screening and calibration values (job; the ColorantControl is kept).
    JDF::WString m_resolutionX, m_resolutionY, m_interpreter;
    JDF::WString m_screenRuling, m_dotShape, m_screenSystem;
    bool m_objectScreening = false;
    bool m_screeningPartitioned = false;
    JDF::WString m_processCalCurve, m_processCalGroup, m_linearizationCurve;
    JDF::WString m_linearizationGroup;
    JDF::KElement m_colorantControl;

    // 9. Imposer parameters (job unless stated).
    bool m_drawPageClips = false;
    double m_pageClipLineWidth = 0.2;
    double m_pageClipDashed = 2.0;
    bool m_drawTrimBox = false;
    bool m_drawMediaBox = false;
    bool m_removeProofColor = false;
    bool m_colorMarkSummary = false;
    bool m_autoMarks = false;
    bool m_clipToPaperBox = false;
    bool m_removePS = false;
    bool m_removeHighResImages = false;
    bool m_knockoutProofColor = false;
    bool m_pageSizeProportional = false;
    bool m_proofColorToK = false;
    bool m_pageSizeDoCenter = false;
    double m_marksDotArea = -1;
    std::array<double, 2> m_pageSize = {-1, -1};
    JDF::WString m_adjustmentX, m_adjustmentY;
    // 1 "AllButDieLine", 2 "AllButTransparent", 3 "AllButDieLineTransparent", 4 "DieLine",
    // 5 an inspection level.
    int m_colorOutput = 0;
    int m_pdfWriteSeparated = 0;
    bool m_makeSeparations = false;
    JDF::WString m_inspectionLevel;
    std::array<double, 2> m_offsetFront = {0, 0};
    std::array<double, 2> m_offsetBack = {0, 0};
    JDF::WString m_transparencyPolicy = u"OK";
    XMR_PageInfo m_pageInfo; // kept; reset by the job-parameter reader
    bool m_interpretingRemoveProofColor = false;
    JDF::vWString m_sequenceParams;
    JDF::WString m_colorSpaceConversion, m_proofingText;
    double m_imageResolution = 0;
    double m_imageDownsampleThreshold = 0;

    // 10. Resources and values of the job (job; null handles are empty resources).
    JDF::KElement m_approvalParams;
    bool m_trappingRetrap = false;
    JDF::KElement m_conventionalPrintingParams;
    JDF::KElement m_messagingParams;
    bool m_cdmsRequested = false;
    JDF::KElement m_nodeInfo;
    JDF::WString m_naturalLang;
    JDF::KElement m_sheetInfo;
    JDF::KElement m_strippingParams, m_foldingParams, m_boxFoldingParams;
    JDF::KElement m_shapeCuttingParams, m_assembly;
    JDF::vWString m_assemblyIDs, m_sectionNumbers;
    JDF::KElement m_versionTable;
    JDF::vWString m_articleIDs;
    JDF::WString m_paperName, m_paperGrammage, m_paperThickness;
    int m_paperGrade = 0;
    std::array<double, 2> m_paperFormat = {0, 0};
    JDF::KElement m_paperMedia; // kept

    // The lookups of the job ticket.
    XMR_JDFUtil m_jdfUtil;
    // The surface behind each page of the preview file, by the page's original number (its
    // sheet order, else its index): the partition and the surface's layout identification.
    struct SurfacePageEntry {
        std::vector<std::pair<JDF::WString, JDF::WString>> partMap;
        JDF::WString layoutID;
    };
    std::map<int, SurfacePageEntry> m_pageSurfaces;
    // The page of the preview file each mark object was drawn on, by the object's element (the
    // first page, when variants draw it again): a surface's mark objects stand on pages of
    // their own, so whoever places the preview file places these pages in their stead.
    std::vector<std::pair<JDF::KElement, int32_t>> m_markObjectPages;
    // The variables of the preview whose values the marks could not show (warning 1645 of the
    // sheet document: the mark's font has no codes for them, or the symbology cannot encode
    // them), each as "name = value" or the barcode's content, once.
    std::vector<JDF::WString> m_unshownValues;

private:
    // The sheet-page steps shared by a surface's last page and its intermediate pages.
    void prepareSurfaceSheet(SheetSide side);
    int finishSurfaceSheet(AnyInfo& info);
    void makePreviewSurface(const JDF::JDFSurface& surface, int surfaceNo, int sheetNo, int sigNo,
                            int side, int sides, const double* box, const SColor& proofInk,
                            AnyInfo& info, AnyAbort& abort, const JDF::WString& variant);
    // The steps of makePreviewSurface. A plate list holds (ink name, plate ID) pairs.
    using PlateList = std::vector<std::pair<JDF::WString, JDF::WString>>;
    void setSurfacePartition(const JDF::JDFSurface& surface, SheetSide side);
    void collectSurfaceVariants(const JDF::JDFSurface& surface, const JDF::WString& variant);
    void collectSurfacePlates(const JDF::JDFSurface& surface, PlateList& used, PlateList& other);
    void readSurfaceComments(const JDF::JDFSurface& surface);
    void readOutputStamp(const JDF::KElement& stamp);
    void writePlateLegend(const PlateList& used, const PlateList& other);
    void createPreviewSheet(const JDF::JDFSurface& surface, SheetSide side, const double* box,
                            int objectCount, const SColor& proofInk,
                            const std::vector<JDF::KElement>& children, AnyInfo& info,
                            AnyAbort& abort, const JDF::WString& variant);
    void recordSurfacePages(const JDF::JDFSurface& surface, int32_t firstPage);
    void reportPreviewFailure(int code, const AnyInfo& info) const;
    // The sheet pages each surface of the preview file was written to (first, last).
    std::vector<std::pair<JDF::KElement, std::array<int32_t, 2>>> m_surfacePages;
    // The partition of the surface last made (first value of a name wins).
    std::vector<std::pair<JDF::WString, JDF::WString>> m_partitionMap;
};
