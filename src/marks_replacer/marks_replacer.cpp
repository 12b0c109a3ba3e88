#include "marks_replacer/marks_replacer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "jdf/exception.h"

namespace {

bool xmrIsDirectory(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

MarksReplacer::MarksReplacer() {
    DBG_TRACE_SCOPE("MarksReplacer::MarksReplacer");
    resetParams();
}

MarksReplacer::~MarksReplacer() {
    DBG_TRACE_SCOPE("MarksReplacer::~MarksReplacer");
    // The engine start never succeeds here, so there is no engine to stop.
}

void MarksReplacer::resetParams() {
    DBG_TRACE_SCOPE("MarksReplacer::resetParams");
    // Texts of the job, sheet and surface; job and customer; rendering and calibration.
    for (JDF::WString* t :
         {&m_pageListName, &m_resolvedPath, &m_signatureName, &m_sheetName, &m_proofID,
          &m_separationsText, &m_plateLegend, &m_sheetID, &m_surfaceComment, &m_approvalComment,
          &m_layoutName, &m_operatorComment, &m_outputFileText, &m_proofDate, &m_proofCode,
          &m_plateDate, &m_plateCode, &m_sequenceType, &m_toolType, &m_productName,
          &m_subProductName, &m_sequenceTemplate, &m_customerID, &m_customerName,
          &m_customerOrderID, &m_customerNickName, &m_customerJobName, &m_productFileName,
          &m_surfaceIDList, &m_jobName, &m_deliveryDate, &m_projectID, &m_jobID, &m_resolutionX,
          &m_resolutionY, &m_interpreter, &m_screenRuling, &m_dotShape, &m_screenSystem,
          &m_processCalCurve, &m_processCalGroup, &m_linearizationCurve, &m_linearizationGroup,
          &m_adjustmentX, &m_adjustmentY, &m_inspectionLevel, &m_colorSpaceConversion,
          &m_proofingText, &m_naturalLang, &m_paperName, &m_paperGrammage, &m_paperThickness})
        t->clear();
    m_paperGrade = 0;
    m_paperFormat = {0, 0};
    m_layerName.clear();
    m_pressID.clear();
    m_printPlateCount = 0;
    m_transparencyPolicy = u"OK";

    for (JDF::vWString* l : {&m_partVersions, &m_variants, &m_sequenceParams, &m_assemblyIDs,
                             &m_sectionNumbers, &m_articleIDs})
        l->clear();

    m_placedObjectCount = 0;
    m_placedOnSheet = 0;
    m_sheetCount = 0;

    m_objectScreening = false;
    m_screeningPartitioned = false;
    m_drawPageClips = false;
    m_pageClipLineWidth = 0.2;
    m_pageClipDashed = 2.0;
    m_drawTrimBox = false;
    m_drawMediaBox = false;
    m_removeProofColor = false;
    m_colorMarkSummary = false;
    m_autoMarks = false;
    m_clipToPaperBox = false;
    m_removePS = false;
    m_removeHighResImages = false;
    m_knockoutProofColor = false;
    m_pageSizeProportional = false;
    m_proofColorToK = false;
    m_pageSizeDoCenter = false;
    m_marksDotArea = -1;
    m_pageSize = {-1, -1};
    m_colorOutput = 0;
    m_pdfWriteSeparated = 0;
    m_makeSeparations = false;
    m_offsetFront = {0, 0};
    m_offsetBack = {0, 0};
    m_interpretingRemoveProofColor = false;
    m_imageResolution = 0;
    m_imageDownsampleThreshold = 0;

    m_documentRunList = JDF::JDFRunList();
    m_marksRunList = JDF::JDFRunList();
    for (JDF::KElement* r :
         {&m_approvalParams, &m_conventionalPrintingParams, &m_messagingParams, &m_nodeInfo,
          &m_sheetInfo, &m_strippingParams, &m_foldingParams, &m_boxFoldingParams,
          &m_shapeCuttingParams, &m_assembly, &m_versionTable})
        *r = JDF::KElement();
    m_trappingRetrap = false;
    m_cdmsRequested = false;

    m_previewMode = false;
    m_sourceJobFlag = false;
    m_useBlankPages = true;
}

bool MarksReplacer::useProofColorMark() const {
    if (m_colorMarkSummary)
        return true;
    if (m_sequenceType != "ImpositionProof" && m_sequenceType != "ImposedPrint")
        return false;
    const int n = m_colorTable.getCount();
    if (n <= 5)
        return false;
    int count = 0;
    for (int i = 0; i < n && count <= 5; ++i) {
        const SColor* ink = m_colorTable.at(i);
        if (!ink || ink->getOutput() != kOutputSeparate)
            continue;
        const char* alias = ink->getAlias();
        if (alias && *alias)
            continue;
        const char* name = ink->getName();
        if (name && std::string_view(name) == "ProofColor")
            continue;
        ++count;
    }
    return count > 5;
}

int MarksReplacer::setNormalizerResPathName(const char* path) {
    constexpr const char* kName = "MarksReplacer::setNormalizerResPathName";
    DBG_TRACE_SCOPE(kName);
    if (!path)
        return XMR_ARGUMENT_MISSING;
    if (!xmrIsDirectory(path)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Directory " << DBG::narrow(path) << " is not accessible!");
        return XMR_DIRECTORY_NOT_ACCESSIBLE;
    }
    m_normalizerResPath = path;
    return XMR_OK;
}

void MarksReplacer::setFontPathForRomanFonts(const char* path) {
    DBG_TRACE_SCOPE("MarksReplacer::setFontPathForRomanFonts");
    m_romanFontPath = path ? path : "";
}

int MarksReplacer::setDynamicMarksXML(const char* path) {
    constexpr const char* kName = "MarksReplacer::setDynamicMarksXML";
    DBG_TRACE_SCOPE(kName);
    if (!path)
        return XMR_ARGUMENT_MISSING;
    struct stat st {};
    if (::access(path, R_OK) != 0 || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unable to open file: " << DBG::narrow(path));
        return XMR_FILE_MISSING;
    }
    auto doc = std::make_unique<JDF::JDFDoc>();
    bool parsed = false;
    try {
        parsed = doc->Parse(JDF::WString(path));
    } catch (const JDF::Exception&) {
        parsed = false;
    }
    if (!parsed || doc->GetRoot().isNull()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unable to parse file: " << DBG::narrow(path));
        return XMR_DYNAMIC_MARKS_FILE;
    }
    const JDF::KElement root = doc->GetRoot();
    if (root.GetNodeName() != "DynamicMarks") {
        m_dynamicMarksRoot = JDF::KElement();
        m_dynamicMarksDoc.reset();
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "File: " << DBG::narrow(path)
                           << " does not contain a 'DynamicMarks' element!");
        return XMR_DYNAMIC_MARKS_FILE;
    }
    m_dynamicMarksDoc = std::move(doc);
    m_dynamicMarksRoot = root;
    return XMR_OK;
}

int MarksReplacer::init(const char* normalizerResPath, const char* romanFontPath,
                        const char* tempDir, const char* creator, const char* producer,
                        const char* dynamicMarksXML, EngineStart engine) {
    constexpr const char* kName = "MarksReplacer::init";
    DBG_TRACE_SCOPE(kName);
    auto fail = [&](int code) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "initializing MarksReplacer failed, err = " << code);
        return code;
    };
    if (normalizerResPath) {
        const int rc = setNormalizerResPathName(normalizerResPath);
        if (rc != XMR_OK) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "setting of Normalizer resource path failed, path = "
                          << DBG::narrow(normalizerResPath));
            return fail(rc);
        }
    }
    if (romanFontPath)
        setFontPathForRomanFonts(romanFontPath);
    m_creator = creator ? creator : "";
    m_producer = producer ? producer : "";
    if (dynamicMarksXML) {
        const int rc = setDynamicMarksXML(dynamicMarksXML);
        if (rc != XMR_OK) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "setting of dynamic marks XML path failed, path = "
                          << DBG::narrow(dynamicMarksXML));
            return fail(rc);
        }
    }
    if (!tempDir) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "no temp directory given");
        return fail(XMR_ARGUMENT_MISSING);
    }
    if (!xmrIsDirectory(tempDir)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Directory " << DBG::narrow(tempDir) << " is not accessible!");
        return fail(XMR_DIRECTORY_NOT_ACCESSIBLE);
    }
    m_tempDir = tempDir;
    m_engineStarted = false;
    if (engine == EngineStart::Skipped)
        return XMR_OK;
    DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unable to initialize PDF library!");
    return fail(XMR_PDF_ENGINE);
}

void MarksReplacer::setURL2PathCallback(URL2PathCB callback, void* data) {
    DBG_TRACE_SCOPE("MarksReplacer::setURL2PathCallback");
    m_URL2PathCB = callback;
    m_URL2PathData = data;
}

void MarksReplacer::setPath2URLCallback(Path2URLCB callback, void* data) {
    DBG_TRACE_SCOPE("MarksReplacer::setPath2URLCallback");
    m_Path2URLCB = callback;
    m_Path2URLData = data;
}

void MarksReplacer::setGetMessageCallback(GetMessageCB callback, void* data) {
    DBG_TRACE_SCOPE("MarksReplacer::setGetMessageCallback");
    m_getMessageCB = callback;
    m_getMessageData = data;
}

void MarksReplacer::auditMessage(const char* file, int line, const JDF::WString& id,
                                 int infoType, const JDF::WString& param) const {
    if (!m_auditCB)
        return;
    std::vector<JDF::WString> params;
    if (!param.empty())
        params.push_back(param);
    m_auditCB(file, line, static_cast<std::int64_t>(std::time(nullptr)), id, infoType, params,
              m_auditData);
}

JDF::WString MarksReplacer::getMessageText(const JDF::WString& key,
                                           const JDF::WString& fallback) const {
    if (m_getMessageCB) {
        JDF::WString text;
        if (m_getMessageCB(key, text, m_naturalLang, m_getMessageData))
            return text;
    }
    return fallback;
}

bool MarksReplacer::urlToPath(const JDF::WString& url, JDF::WString& path) const {
    if (m_URL2PathCB && m_URL2PathCB(url, path, m_URL2PathData))
        return true;
    DBG_TRACE(DBG::LEVEL_ERROR, "MarksReplacer::urlToPath", "No URL2Path mapping!");
    return false;
}
