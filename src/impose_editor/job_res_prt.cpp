// A job described by a ".prd" parameter file.
#include "impose_editor/job_res_prt.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "impose_editor/impo_alert.h"
#include "infra/dbg_client.h"
#include "infra/uri_resolver.h"
#include "view/qvx_properties.h"

namespace {

// Ends the evaluation at the first thing missing: message goes to the trace and into an UNKNOWN
// exception. The constructor shows its own general text for that kind, so the user never sees
// which key was absent.
[[noreturn]] void evalFailure(const char* message) {
    DBG_TRACE(DBG::LEVEL_ERROR, "JobResPrt::EvalParamFile",
              "IVException::UNKNOWN " << DBG::narrow(message));
    throw IVException(IVException::UNKNOWN, message, "JobResPrt::EvalParamFile", __LINE__,
                      "IVException::UNKNOWN");
}

// Read as atoi reads it, except that a number beyond 32 bits stands at the nearer end of the
// range instead of wrapping.
int32_t leadingInteger(const std::wstring& value) {
    // Text without leading digits gives 0 and trailing text is ignored: "12a" gives 12, while
    // "3000000000" is clamped to 2147483647.
    std::string narrow;
    StringAssignWide(narrow, value);
    const long long n = std::strtoll(narrow.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

// The 1-based number of a 0-based one from the file; the largest stays the largest.
int32_t oneBased(int32_t n) {
    // The file's 0 becomes 1. Adding 1 to INT32_MAX would overflow a signed integer, which is
    // undefined.
    return n == INT32_MAX ? n : n + 1;
}

} // namespace

JobResPrt::JobResPrt(const OSPath& path) {
    DBG_TRACE_SCOPE("JobResPrt::JobResPrt");
    QVXProperties& props = QVXProperties::Instance();
    try {
        // The title grows in order: this prefix, then the job name from EvalParamFile, then the
        // template's suffix once the ticket is read.
        title = props.GetString("IDS_LAYOUTPREVIEW") + L": ";
        EvalParamFile(path);
        // The resolver searches from the ticket's folder, so it can only be made after
        // EvalParamFile has set jtPath.
        ownResolver_ = std::make_unique<VVURIResolver>(JDF::WString(jtPath.getDirectory()),
                                                       VVURIResolver::Downloads::Removed);
        ReadJT(jtPath);
        if (!impoData.Template.Data.titleSuffix.empty())
            title += L" - " + impoData.Template.Data.titleSuffix;
    } catch (const IVException& e) {
        // Only a USER_MESSAGE carries text meant for the user; other kinds are shown as the
        // general error.
        std::wstring text;
        if (e.kind() == IVException::USER_MESSAGE)
            WStringAssignMultiByte(text, e.getText());
        else
            text = props.GetString("IDS_ERR_UNKNOWN");
        ImpoAlert::Error(text);
        // The object still exists, with whatever was set before the failure, so a caller has to
        // check valid before using it.
        valid = 0;
    } catch (...) {
        ImpoAlert::Error(props.GetString("IDS_ERR_UNKNOWN"));
        valid = 0;
    }
}

JobResPrt::~JobResPrt() {
    DBG_TRACE_SCOPE("JobResPrt::~JobResPrt");
    ownResolver_.reset();
    DBG_TRACE(DBG::LEVEL_TEST, "JobResPrt::~JobResPrt", "JobResPrt object deleted");
}

void JobResPrt::EvalParamFile(const OSPath& path) {
    constexpr const char* kName = "JobResPrt::EvalParamFile";
    DBG_TRACE_SCOPE(kName);
    std::unique_ptr<std::map<std::wstring, std::wstring>> map = ReadParameterFile(path);
    if (!map)
        evalFailure("No parameter file");
    // The pointer refers into map and lives as long as it does. Null means the key is absent; a
    // key with an empty value counts as present.
    auto find = [&map](const wchar_t* key) -> const std::wstring* {
        auto it = map->find(key);
        return it == map->end() ? nullptr : &it->second;
    };
    const std::wstring* name = find(L"JOBNAME");
    if (!name)
        evalFailure("No job name in parameter file");
    DBG_TRACE(DBG::LEVEL_INFO, kName, "JOBNAME=" << *name);
    title += *name;
    const std::wstring* id = find(L"JOBID");
    if (!id)
        evalFailure("No job id in parameter file");
    DBG_TRACE(DBG::LEVEL_INFO, kName, "JOBID=" << *id);
    jobNumber = leadingInteger(*id);
    const std::wstring* ticket = find(L"JTPATH");
    if (!ticket)
        evalFailure("No JT path in parameter file");
    DBG_TRACE(DBG::LEVEL_INFO, kName, "JTPATH=" << *ticket);
    jtPath = OSPath(*ticket);
    // Without this key sheetNumber keeps its initial -1, as pageNumber does without PAGENMBR.
    if (const std::wstring* sheet = find(L"SHEETNMBR")) {
        DBG_TRACE(DBG::LEVEL_INFO, kName, "SHEETNMBR=" << *sheet);
        sheetNumber = oneBased(leadingInteger(*sheet));
    }
    if (const std::wstring* page = find(L"PAGENMBR")) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "PAGENMBR=" << *page);
        pageNumber = oneBased(leadingInteger(*page));
    }
    // Only traced here: the ReadJT that follows in the constructor throws the message the user
    // sees.
    if (!jtPath.exists())
        DBG_TRACE(DBG::LEVEL_ERROR, kName,
                  "Invalid JT path in parameter file: " << jtPath.getPath());
}
