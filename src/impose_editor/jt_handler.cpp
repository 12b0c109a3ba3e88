// Job tickets through the engine: reading, completing, validating and writing.
#include "impose_editor/jt_handler.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "impose_editor/impo_alert.h"
#include "imposition/impo_data_parser.h"
#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "infra/dbg_client.h"
#include "jobticket/up_exception.h"
#include "view/qvx_properties.h"

namespace {

[[noreturn]] void fail(int32_t kind, const std::string& message, const char* function, int line) {
    DBG_TRACE(DBG::LEVEL_ERROR, function, DBG::narrow(message));
    throw IVException(kind, message, function, line);
}

std::string engineText(const RIRI::UPException& e) {
    return std::string(e.typeName() ? e.typeName() : "") + ": " + e.what();
}

// A folder of its own beside the ticket, made exclusively, which holds the temporary ticket:
// no other writer's file can be taken for it, and the finished ticket moves within one file
// system. Removed with everything in it when the object goes.
class TicketScratch {
public:
    explicit TicketScratch(const OSPath& ticket) {
        std::string pattern = ticket.nativePath();
        const size_t slash = pattern.find_last_of('/');
        const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
        std::string dir = folder + "/_" + name + ".XXXXXX";
        if (mkdtemp(dir.data())) {
            folder_ = dir;
            file_.assign(dir + "/_" + name);
        }
    }
    ~TicketScratch() {
        if (folder_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    bool made() const { return !folder_.empty(); }
    const OSPath& file() const { return file_; }

private:
    std::string folder_;
    OSPath file_;
};

// A ticket that exists and is read-only is shown in the error alert and not written. The user
// has seen why; the caller must still know nothing was written.
void refuseReadOnly(const OSPath& path, const char* function) {
    if (!path.exists() || !path.isReadOnly())
        return;
    std::wstring text = QVXProperties::Instance().GetString("IDS_ERR_READONLY");
    if (size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, path.getPath());
    ImpoAlert::Error(text);
    std::string narrow;
    StringAssignWide(narrow, text);
    throw IVException(IVException::ALREADY_INFORMED, narrow, function, __LINE__);
}

} // namespace

JTHandler::JTHandler() {
    DBG_TRACE_SCOPE("JTHandler::JTHandler");
}

JTHandler::~JTHandler() {
    DBG_TRACE_SCOPE("JTHandler::~JTHandler");
    DBG_TRACE(DBG::LEVEL_TEST, "JTHandler::~JTHandler", "JTHandler object deleted");
}

void JTHandler::ParseJT(const OSPath& path, ImpoDataRec& impo, JobDataRec& job, std::wstring&,
                        std::wstring&) {
    constexpr const char* kName = "JTHandler::JTHandler";
    DBG_TRACE_SCOPE(kName);
    try {
        RIRI::ZovuZarovo engine(false, 0, L"", OSPath());
        engine.input().parameters.parser().get(path, impo, job, 1, nullptr);
    } catch (const RIRI::UPException& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "IVException::USER_MESSAGE " << DBG::narrow(e.what()));
        throw IVException(IVException::USER_MESSAGE, e.what(), kName, __LINE__);
    } catch (...) {
        fail(IVException::UNKNOWN, "Error while parsing the JobTicket", kName, __LINE__);
    }
}

void JTHandler::UpdateJT(ImpoDataRec& impo, JobDataRec& job) {
    constexpr const char* kName = "JTHandler::UpdateJT";
    DBG_TRACE_SCOPE(kName);
    if (impo.impoMethod == 2)
        return;
    bool valid = false;
    try {
        RIRI::ImpoDataParser parser;
        parser.getImpoTemplateData(impo, job, std::wstring());
        // Each alternative layout gets its own marks sheet and mark documents, as a ticket's
        // alternatives do when they are read: their sheets draw their own marks.
        for (ImpoLayoutParams& alternative : impo.vAlternativeLayouts) {
            ImpoDataRec one = impo;
            one.PrintLayout = alternative;
            one.vAlternativeLayouts.clear();
            JobDataRec jobCopy = job;
            RIRI::ImpoDataParser().getImpoTemplateData(one, jobCopy, std::wstring());
            alternative = one.PrintLayout;
        }
        valid = ValidateJobTicket(impo, job);
    } catch (const RIRI::UPException& e) {
        fail(IVException::UNKNOWN, "Unknown error while parsing the JobTicket - " + engineText(e),
             kName, __LINE__);
    } catch (...) {
        fail(IVException::UNKNOWN, "Unknown error while parsing the JobTicket", kName, __LINE__);
    }
    if (!valid)
        fail(IVException::UNKNOWN, "JobTicket invalid", kName, __LINE__);
}

bool JTHandler::ValidateJobTicket(ImpoDataRec& impo, JobDataRec& job) {
    DBG_TRACE_SCOPE("JTHandler::ValidateJobTicket");
    RIRI::ImpoDataIn data;
    data.params() = impo;
    data.jobData() = job;
    const bool valid = data.validate();
    impo = data.params();
    job = data.jobData();
    return valid;
}

void JTHandler::SaveJT(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                       ImpoOutputRec* result, bool fileRoute) {
    constexpr const char* kName = "JTHandler::SaveJT";
    DBG_TRACE_SCOPE(kName);
    refuseReadOnly(path, kName);
    TicketScratch scratch(path);
    if (!scratch.made())
        fail(IVException::UNKNOWN,
             "Unable to create a temporary job ticket beside " + DBG::toNarrow(path.getPath()),
             kName, __LINE__);
    const bool res = result != nullptr;
    try {
        RIRI::ImpoDataWriter writer;
        // The alternatives' own tickets go beside the ticket, not into the scratch folder.
        writer.alternativesBeside = path;
        writer.put(scratch.file(), &impo, &job, result, !fileRoute, false, true, false, res,
                   fileRoute, res, false, false, true, true);
    } catch (const RIRI::UPException& e) {
        fail(IVException::UNKNOWN, "RIRI error while writing the JobTicket - " + engineText(e),
             kName, __LINE__);
    } catch (...) {
        fail(IVException::UNKNOWN, "Unknown error while writing the JobTicket", kName, __LINE__);
    }
    if (!scratch.file().isFile() || scratch.file().copyFile(path, true, true) != 0)
        fail(IVException::UNKNOWN,
             "Unable to replace the job ticket " + DBG::toNarrow(path.getPath()), kName, __LINE__);
}

void JTHandler::SaveJTAs(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                         ImpoOutputRec* result, bool fileRoute) {
    constexpr const char* kName = "JTHandler::SaveJTAs";
    DBG_TRACE_SCOPE(kName);
    // A read-only ticket is not replaced: the move of a complete ticket onto it would get past
    // the protection that writing into it meets.
    refuseReadOnly(path, kName);
    // An existing file under that name is replaced only by a complete ticket, as in SaveJT.
    TicketScratch scratch(path);
    if (!scratch.made())
        fail(IVException::UNKNOWN,
             "Unable to create a temporary job ticket beside " + DBG::toNarrow(path.getPath()),
             kName, __LINE__);
    const bool res = result != nullptr;
    try {
        RIRI::ImpoDataWriter writer;
        // The alternatives' own tickets go beside the ticket, not into the scratch folder.
        writer.alternativesBeside = path;
        writer.put(scratch.file(), &impo, &job, result, !fileRoute, true, true, false, res, true,
                   true, false, false, true, true);
    } catch (const RIRI::UPException& e) {
        fail(IVException::UNKNOWN,
             std::string(fileRoute ? "RIRI Error" : "RIRI error") +
                 " while writing the JobTicket - " + engineText(e),
             kName, __LINE__);
    } catch (...) {
        fail(IVException::UNKNOWN, "Unknown error while writing the JobTicket", kName, __LINE__);
    }
    if (!scratch.file().isFile() || scratch.file().copyFile(path, true, true) != 0)
        fail(IVException::UNKNOWN,
             "Unable to write the job ticket " + DBG::toNarrow(path.getPath()), kName, __LINE__);
}
