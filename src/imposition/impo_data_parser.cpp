// The parser's entries: the ticket opened from a file, a held document or text, the
// alternative parameter sets, the private working folder and the placement of mark objects.
#include "imposition/impo_data_parser.h"

#include <algorithm>

#include "imposition/impo_data_sets.h"
#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/up_exception.h"

using JDF::WString;

namespace RIRI {

namespace {

constexpr const char* kImpoParserGet = "ImpoDataParser::get";

} // namespace

int32_t impoQuarterTurns(int32_t value) {
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 3:
        return value;
    case 90:
        return 1;
    case 180:
        return 2;
    case 270:
        return 3;
    default:
        return 0;
    }
}

OSPath ImpoDataParser::privateFolder() {
    return jobTicketPrivateFolder();
}

ImpoDataParser::ImpoDataParser()
    : tempFolder(privateFolder()), chain_(std::make_shared<Chain>()) {
    DBG_TRACE_SCOPE("ImpoDataParser::ImpoDataParser");
}

ImpoDataParser::~ImpoDataParser() {
    DBG_TRACE_SCOPE("ImpoDataParser::~ImpoDataParser");
}

std::unique_ptr<ImpoDataParser> ImpoDataParser::child() const {
    auto parser = std::make_unique<ImpoDataParser>();
    parser->ownerEngine = ownerEngine;
    parser->tempFolder = tempFolder;
    parser->skipMarkDocuments = skipMarkDocuments;
    parser->chain_ = chain_;
    return parser;
}

namespace {

// A value the JDF layer cannot convert ends the read with the element and the value named
// (looked up while the ticket is still open), and the ticket closed.
[[noreturn]] void throwUnreadableValue(KvPDF_Reader& reader,
                                       const JDF::IllegalArgumentException& e) {
    const std::string text = reader.describeUnreadableValue(e);
    reader.closeJT();
    DBG_TRACE(DBG::LEVEL_ERROR, kImpoParserGet, DBG::narrow(text));
    throw UPException(UPException::JDF_ERROR, text, kImpoParserGet, __LINE__,
                      UPException::typeNameOf(UPException::JDF_ERROR));
}

template <class F> bool namingUnreadableValues(KvPDF_Reader& reader, F read) {
    try {
        return read();
    } catch (const JDF::IllegalArgumentException& e) {
        throwUnreadableValue(reader, e);
    }
}

} // namespace

bool ImpoDataParser::get(OSPath jtPath, ImpoDataRec& record, JobDataRec& job, int32_t option,
                         JDF::JDFDoc* jdfDocument) {
    DBG_TRACE_SCOPE(kImpoParserGet);
    return namingUnreadableValues(reader(), [&] { return open(jtPath, record, job, option, jdfDocument); });
}

bool ImpoDataParser::open(OSPath jtPath, ImpoDataRec& record, JobDataRec& job, int32_t option,
                          JDF::JDFDoc* jdfDocument) {
    job.jobTicketPath = jtPath;
    KvPDF_Reader& r = reader();
    if (jdfDocument) {
        job.reference = jdfDocument;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoParserGet,
                  "Reading imposition parameters from JDF Document reference");
        if (!r.setJDFDoc(jdfDocument, jtPath))
            throwEngineError(L"Unable to set JDF Document reference", kImpoParserGet, __LINE__);
        if (!r.openJT(OSPath(), WString()))
            throwEngineError(L"Unable to get input data from JDF Document reference",
                             kImpoParserGet, __LINE__);
    } else {
        if (jtPath.getPath().empty())
            throwEngineError(L"Neither JT path nor Document references were specified",
                             kImpoParserGet, __LINE__);
        DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoParserGet,
                  "Reading imposition parameters from file: " << jtPath.getPath());
        // Only a ticket file is read here; a folder would open as a mark folder.
        if (!jtPath.isFile() || !r.openJT(jtPath, WString()))
            throwEngineError(L"Unable to get input data from job ticket", kImpoParserGet,
                             __LINE__);
    }
    return finishOpened(record, job, option, std::wstring());
}

bool ImpoDataParser::get(std::wstring text, ImpoDataRec& record, JobDataRec& job,
                         int32_t option) {
    DBG_TRACE_SCOPE(kImpoParserGet);
    if (text.empty())
        throwEngineError(L"No XML Data specified", kImpoParserGet, __LINE__);
    DBG_TRACE(DBG::LEVEL_VERBOSE, kImpoParserGet, "Reading imposition parameters from XML String");
    return namingUnreadableValues(reader(), [&] {
        if (!reader().openJT(OSPath(), WString(text)))
            throwEngineError(L"Unable to get input data from job ticket", kImpoParserGet,
                             __LINE__);
        return finishOpened(record, job, option, text);
    });
}

bool ImpoDataParser::finishOpened(ImpoDataRec& record, JobDataRec& job, int32_t option,
                                  const std::wstring& templateText) {
    KvPDF_Reader& r = reader();
    try {
        get(r, record, job, option);
        const int n = record.PrintLayout.LayoutRef.name.empty()
                          ? r.getJT_NumAlternativeImpoParams()
                          : 0;
        if (n > 0) {
            readAlternatives(n, record, job);
            // The alternatives were read; the main record's template is theirs.
            r.closeJT();
            return false;
        }
        const WString external = r.getJT_ExternalImpositionTemplate();
        r.closeJT();
        if (!job.flag && external.empty())
            getImpoTemplateData(record, job, templateText);
    } catch (const JDF::IllegalArgumentException& e) {
        throwUnreadableValue(r, e);
    } catch (...) {
        r.closeJT();
        throw;
    }
    return true;
}

namespace {

bool isImpoFileURL(const std::wstring& text) {
    return text.rfind(L"file://", 0) == 0 || text.rfind(L"File://", 0) == 0 ||
           text.rfind(L"FILE://", 0) == 0;
}

// A set read from its own ticket starts from the engine's defaults, which have no imaging area:
// its press sheets would then lie at the window's corner instead of where the press puts them.
// The area and the exposing window describe one press window, and the ticket holds the area it
// was written with as the window; a window without a size leaves the set on the press of the
// layout that names it.
void giveImagingArea(ImpoLayoutParams& alternative, const ImpoLayoutParams& printLayout) {
    ImpoNamedRect& area = alternative.Media.ImagingArea;
    if (std::any_of(area.rect, area.rect + 4, [](double v) { return v != 0; }))
        return;
    const ExposingWindowRec& window = alternative.ExposingWindow;
    if (window.width <= 0 || window.height <= 0) {
        area = printLayout.Media.ImagingArea;
        return;
    }
    area = imagingAreaOf(window);
}

} // namespace

void ImpoDataParser::readAlternatives(int n, ImpoDataRec& record, const JobDataRec& job) {
    KvPDF_Reader& r = reader();
    record.vAlternativeLayouts.clear();
    for (int i = 0; i < n; ++i) {
        ImpoDataIn alternative;
        alternative.jobData() = job;
        ImpoDataRec& a = alternative.params();
        ImpoDocRef& ref = a.PrintLayout.LayoutRef;
        WString id, name, url;
        std::vector<std::pair<int, int>> ranges;
        r.getJT_AlternativeImpoParams(i, id, name, url, ranges);
        ref.identifier = id.getWide();
        ref.name = name.getWide();
        ref.pageRanges.assign(ranges.begin(), ranges.end());
        std::wstring pathText = url.getWide();
        if (isImpoFileURL(pathText)) {
            WString resolved;
            if (r.resolveURI(url, WString(), resolved)) {
                pathText = resolved.getWide();
            } else {
                DBG_TRACE(DBG::LEVEL_ERROR, kImpoParserGet,
                          "Failed to resolve URL: " << url.getWide());
                pathText.clear();
            }
        }
        const OSPath file(pathText);
        if (pathText.empty() || !file.isFile())
            continue;
        // The set's file is a ticket of its own: opened as a file, not parsed as text.
        std::unique_ptr<ImpoDataParser> parser = child();
        parser->get(file, a, alternative.jobData(), 0, nullptr);
        parser->getImpoTemplateData(a, alternative.jobData(), std::wstring());
        giveImagingArea(a.PrintLayout, record.PrintLayout);
        ref.path = file;
        ref.Details.texts[0] = url.getWide();
        ref.Details.texts[1] = file.getBaseName();
        ref.Details.texts[2] = file.getFileName();
        record.vAlternativeLayouts.push_back(a.PrintLayout);
    }
}

bool ImpoDataParser::TransPlacedObjectClipbox(PlacedObjectRec& o, double x, double y, int32_t r,
                                              double /*height*/) {
    DBG_TRACE_SCOPE("ImpoDataParser::TransPlacedObjectClipbox");
    double* m = o.ctm;
    double* box = o.rect;
    m[4] = x;
    m[5] = y;
    const double w = box[2] - box[0];
    const double l = box[3] - box[1];
    double u[2] = {1, 0}, v[2] = {0, 1};
    const double a = m[0], b = m[1], c = m[2], d = m[3];
    switch (impoQuarterTurns(r)) {
    case 1:
        m[0] = b, m[1] = a, m[2] = -d, m[3] = c;
        u[0] = 0, u[1] = 1, v[0] = -1, v[1] = 0;
        break;
    case 2:
        m[0] = -a, m[1] = b, m[2] = c, m[3] = -d;
        u[0] = -1, u[1] = 0, v[0] = 0, v[1] = -1;
        break;
    case 3:
        m[0] = b, m[1] = -a, m[2] = d, m[3] = c;
        u[0] = 0, u[1] = -1, v[0] = 1, v[1] = 0;
        break;
    default:
        break;
    }
    const double fx = x + w * u[0] + l * v[0];
    const double fy = y + w * u[1] + l * v[1];
    box[0] = std::min(x, fx);
    box[1] = std::min(y, fy);
    box[2] = std::max(x, fx);
    box[3] = std::max(y, fy);
    return true;
}

} // namespace RIRI
