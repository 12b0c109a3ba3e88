// Job tickets through the engine: reading, completing, validating and writing.
#include "impose_editor/jt_handler.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "base/text_with_name.h"
#include "impose_editor/impo_alert.h"
#include "imposition/impo_data_parser.h"
#include "imposition/impo_data_sets.h"
#include "imposition/impo_engine.h"
#include "infra/dbg_client.h"
#include "infra/staged_files.h"
#include "jobticket/kvpdf_writer.h"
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

// A ticket that exists and is read-only is shown in the error alert and not written. The user
// has seen why; the caller must still know nothing was written.
void refuseReadOnly(const OSPath& path, const char* function) {
    if (!path.exists() || !path.isReadOnly())
        return;
    const std::wstring text =
        TextWithName(QVXProperties::Instance().GetString("IDS_ERR_READONLY"), path.getPath());
    ImpoAlert::Error(text);
    std::string narrow;
    StringAssignWide(narrow, text);
    throw IVException(IVException::ALREADY_INFORMED, narrow, function, __LINE__);
}

// The job is its ticket's own Layout (a fixed layout), which no parameters describe.
bool ownsFixedLayout(const ImpoDataRec& impo) {
    return impo.impoMethod == 2 && impo.Template.Template.name == L"EmbeddedLayout";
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
                       ImpoOutputRec* result, Route route) {
    constexpr const char* kName = "JTHandler::SaveJT";
    DBG_TRACE_SCOPE(kName);
    const bool res = result != nullptr;
    // A fixed layout with its result: its Layout with the job's own values alone, as in
    // SaveJTAs. The editor's default press window written beside it came back on reopening.
    const bool valuesOnly = res && ownsFixedLayout(impo);
    const bool fileRoute = route == Route::File;
    writeTickets(path, path, Start::FromOrderTicket, impo, job,
                 res ? Result::Written : Result::Left, kName, "RIRI error",
                 "Unable to replace the job ticket ",
                 [&](RIRI::ImpoDataWriter& writer, const OSPath& scratch, ImpoDataRec& impo,
                     JobDataRec& job) {
                     writer.put(scratch, &impo, &job, result,
                                {.useJDFWriter = !fileRoute,
                                 .writeParameters = true,
                                 .parameterOption = valuesOnly,
                                 .writeResult = res,
                                 .createMarks = fileRoute,
                                 .writeLayout = res,
                                 .marksLayer = 1,
                                 .appe = 1});
                 });
}

void JTHandler::SaveJTAs(const OSPath& path, ImpoDataRec& impo, JobDataRec& job,
                         ImpoOutputRec* result, Route route, const OSPath& from) {
    constexpr const char* kName = "JTHandler::SaveJTAs";
    DBG_TRACE_SCOPE(kName);
    // An existing file under that name is replaced only by a complete ticket, as in SaveJT.
    const bool res = result != nullptr;
    // A fixed layout is its ticket's own Layout with the run lists it names, which the
    // parameters do not describe: saved without a result, the parameters alone gave a ticket
    // without the Layout, reopened on the editor's default scheme and press. The job's ticket
    // is written again under the new name as it stands, with the job's own values.
    const OSPath own = impo.Template.Template.path;
    if (!res && ownsFixedLayout(impo) && own.isFile() && !(own == path)) {
        writeTickets(path, own, Start::FromAnyTicket, impo, job, Result::Left, kName,
                     "RIRI error", "Unable to write the job ticket ",
                     [&](RIRI::ImpoDataWriter& writer, const OSPath& scratch, ImpoDataRec& impo,
                         JobDataRec& job) {
                         // The job's own values (copies, print ranges, documents) go into the
                         // copy: copied alone, a changed number of copies was lost.
                         writer.put(scratch, &impo, &job, nullptr,
                                    {.useJDFWriter = true,
                                     .writeParameters = true,
                                     .parameterOption = 1});
                     });
        return;
    }
    // With a result, the fixed layout's sheets are the ticket's Layout. The parameters beside
    // it would be the editor's defaults (its default press window of 1488 x 1301 pt, its
    // default scheme), which a reader takes over an engine's Layout: the reopened result came
    // back on those sheets instead of the layout's own. The writer gets only the job's own
    // values (copies, print ranges), which it writes again once the result's run lists are
    // there.
    const bool valuesOnly = res && ownsFixedLayout(impo);
    const bool fileRoute = route == Route::File;
    writeTickets(path, from, Start::FromOrderTicket, impo, job,
                 res ? Result::Written : Result::Left, kName,
                 fileRoute ? "RIRI Error" : "RIRI error",
                 "Unable to write the job ticket ",
                 [&](RIRI::ImpoDataWriter& writer, const OSPath& scratch, ImpoDataRec& impo,
                     JobDataRec& job) {
                     writer.put(scratch, &impo, &job, result,
                                {.useJDFWriter = !fileRoute,
                                 // The job's order-system ticket, copied, is written into.
                                 .createJDF = !scratch.isFile(),
                                 .writeParameters = true,
                                 .parameterOption = valuesOnly,
                                 .writeResult = res,
                                 .createMarks = true,
                                 .writeLayout = true,
                                 .marksLayer = 1,
                                 .appe = 1});
                 });
}

void JTHandler::writeTickets(const OSPath& path, const OSPath& from, Start start,
                             ImpoDataRec& impo, JobDataRec& job, Result result,
                             const char* function, const char* engineWords,
                             const char* moveWords, const Put& put) {
    // A read-only ticket is not replaced: the move of a complete ticket onto it would get past
    // the protection that writing into it meets.
    refuseReadOnly(path, function);
    // The ticket and the alternatives' own tickets are written under temporary names beside
    // them and moved into place together once all are complete: a save that fails leaves every
    // file as it was and no new one.
    StagedFiles staged;
    // The writer names the alternatives' tickets in the job; after a failure they name the
    // files they named before, not ones that were never moved into place.
    struct KeptReferences {
        ImpoDataRec& impo;
        std::vector<ImpoDocRef> refs;
        bool written = false;
        ~KeptReferences() {
            if (written || refs.size() != impo.vAlternativeLayouts.size())
                return;
            for (size_t i = 0; i < refs.size(); ++i)
                impo.vAlternativeLayouts[i].LayoutRef = refs[i];
        }
    } kept{impo, {}};
    for (const ImpoLayoutParams& alternative : impo.vAlternativeLayouts)
        kept.refs.push_back(alternative.LayoutRef);
    const OSPath scratch = staged.stage(path);
    if (scratch.getPath().empty())
        fail(IVException::UNKNOWN,
             "Unable to create a temporary job ticket beside " + DBG::toNarrow(path.getPath()),
             function, __LINE__);
    // A ticket the editor did not write whole (an order system's, with what the editor does
    // not model: its nodes, audits, customer and node information, partitions, comments,
    // extensions) is written into, a copy of it taking the edits; one the editor wrote whole is
    // written anew from the records, as it always has been.
    const auto copyFrom = [&](const OSPath& to) {
        std::error_code error;
        std::filesystem::copy_file(std::filesystem::path(from.nativePath()),
                                   std::filesystem::path(to.nativePath()),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            fail(IVException::UNKNOWN,
                 "Unable to copy the job ticket " + DBG::toNarrow(from.getPath()) + ": " +
                     error.message(),
                 function, __LINE__);
    };
    const bool orderTicket =
        start == Start::FromOrderTicket && !from.getPath().empty() &&
        KvPDF_Writer::ticketKind(from) == KvPDF_Writer::TicketKind::Another;
    const bool into = orderTicket || (start == Start::FromAnyTicket && from.isFile());
    if (into)
        copyFrom(scratch);
    // The job as that ticket states it, where it is the order system's ticket written into.
    // Not with a result: the engine's Layout beside the parameters is read as the job's own
    // layout unless the editor's folding scheme says they are the editor's.
    const bool asRead = orderTicket && impoAsRead && jobAsRead && result == Result::Left;
    // Whether the alternatives' tickets are written again or named as they are.
    enum class Alternatives : bool { Written, AsNamed };
    const auto write = [&](const OSPath& target, ImpoDataRec& records, JobDataRec& jobRecords,
                           Alternatives alternatives) {
        try {
            RIRI::ImpoDataWriter writer;
            // The alternatives' own tickets are named after the ticket and go beside it.
            writer.alternativesBeside = path;
            writer.stagedFiles = &staged;
            writer.alternativesAsNamed = alternatives == Alternatives::AsNamed;
            if (asRead)
                writer.paramsAsRead = impoAsRead;
            put(writer, target, records, jobRecords);
        } catch (const RIRI::UPException& e) {
            fail(IVException::UNKNOWN,
                 std::string(engineWords) + " while writing the JobTicket - " + engineText(e),
                 function, __LINE__);
        } catch (...) {
            fail(IVException::UNKNOWN, "Unknown error while writing the JobTicket", function,
                 __LINE__);
        }
    };
    write(scratch, impo, job, Alternatives::Written);
    // The alternatives' tickets the write left staged are the ones that changed (the others
    // it names as they are): with one, the save changes something.
    const bool onlyTheTicket = staged.targets().size() == 1;
    if (asRead && onlyTheTicket && scratch.isFile() &&
        impo.vAlternativeLayouts.size() == impoAsRead->vAlternativeLayouts.size()) {
        // The same save of the job as the ticket states it: the save names itself where the
        // job does (the new name of a Save As), and the alternatives' tickets the first write
        // named, the rest as read.
        ImpoDataRec impoWas = *impoAsRead;
        JobDataRec jobWas = *jobAsRead;
        jobWas.jobName = job.jobName;
        jobWas.jobTicketPath = job.jobTicketPath;
        for (std::size_t i = 0; i < impoWas.vAlternativeLayouts.size(); ++i)
            impoWas.vAlternativeLayouts[i].LayoutRef.path =
                impo.vAlternativeLayouts[i].LayoutRef.path;
        const OSPath was = staged.stage(OSPath(path.getPath() + L".as-read"));
        if (!was.getPath().empty()) {
            copyFrom(was);
            write(was, impoWas, jobWas, Alternatives::AsNamed);
            const bool same = RIRI::ImpoDataWriter::sameTicketText(scratch, was);
            staged.drop(was);
            if (same) {
                DBG_TRACE(DBG::LEVEL_VERBOSE, function,
                          "Nothing changed: the job ticket is kept as read");
                if (from == path) {
                    staged.drop(scratch);
                    kept.written = true;
                    return;
                }
                copyFrom(scratch);
            }
        }
    }
    if (!scratch.isFile())
        fail(IVException::UNKNOWN, moveWords + DBG::toNarrow(path.getPath()), function, __LINE__);
    // A relative URL names a file beside the ticket: the copy, moved to another folder, names
    // the same files from there.
    if (into) {
        try {
            KvPDF_Writer::rebaseRelativeURLs(scratch, OSPath(from.getDirectory()),
                                             OSPath(path.getDirectory()));
        } catch (const std::exception& e) {
            fail(IVException::UNKNOWN,
                 "Unable to write the job ticket " + DBG::toNarrow(path.getPath()) + ": " +
                     e.what(),
                 function, __LINE__);
        }
    }
    for (const OSPath& target : staged.targets())
        if (!(target == path))
            refuseReadOnly(target, function);
    if (!staged.commit())
        fail(IVException::UNKNOWN, moveWords + DBG::toNarrow(path.getPath()), function, __LINE__);
    kept.written = true;
}
