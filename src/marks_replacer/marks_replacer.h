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
#include <memory>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_layout.h"
#include "jdf/jdf_node.h"
#include "jdf/jdf_run_list.h"
#include "jdf/wstring.h"
#include "marks_replacer/file_string.h"
#include "marks_replacer/xmr_error.h"
#include "marks_replacer/xmr_jdf_util.h"
#include "marks_replacer/xmr_page_info.h"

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

    // Every argument but tempDir may be null. With startEngine the PDF engine is asked to
    // start, which this system does not offer: 21, "Unable to initialize PDF library!".
    int init(const char* normalizerResPath, const char* romanFontPath, const char* tempDir,
             const char* creator, const char* producer, const char* dynamicMarksXML,
             bool startEngine);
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
    std::array<int, 2> m_cjkFontOptions = {0, 0};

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
    JDF::KElement m_dynamicMarksRoot;
    std::unique_ptr<JDF::JDFDoc> m_dynamicMarksDoc;
    // The file the preview job writes its surfaces to.
    FileString m_sheetFileName;

    // 3. Layout, ink table and counters.
    JDF::JDFLayout m_layout;
    SColTable m_colorTable{kInkCapacity};
    // Cyan, magenta, yellow and black used by the placed content of the surface.
    std::array<bool, 4> m_processInksUsed = {false, false, false, false};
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
};
