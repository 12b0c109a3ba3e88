// The result writer: the imposed result (layout, placed objects, marks layer) into a ticket
// file or an in-memory ticket, the parameter ticket through putToJDF, and the removal of a
// layout an earlier run wrote. Every write-out holds the process-wide writer lock.
#include "imposition/impo_data_sets.h"

#include <functional>
#include <set>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "infra/os_utils.h"
#include "jobticket/layout_modification_params.h"
#include "jobticket/renderer_params_rec.h"
#include "jobticket/up_exception.h"

namespace RIRI {

namespace {



// Opens the ticket the result goes into: the job's document reference, else the file.
void openResultTicket(KvPDF_Writer& w, const OSPath& path, JobDataRec& job,
                      ImpoDataWriter::TicketOpening opening, int openFlag, const char* name,
                      const char* referenceText, const char* fileText) {
    if (job.reference != nullptr) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, name, referenceText);
        if (!w.setJDFDoc(job.reference, path))
            throwEngineError(L"Unable to set JDF Document reference", name, __LINE__);
        if (!w.openJT(OSPath(), KvPDF_Base::IfMissing::Create))
            throwEngineError(L"Unable to setup result data for JDF Document reference", name,
                               __LINE__);
        return;
    }
    if (path.getPath().empty())
        throwEngineError(L"Neither JT path nor Document references were specified", name,
                           __LINE__);
    DBG_TRACE(DBG::LEVEL_VERBOSE, name, fileText << path.getPath());
    const auto missing =
        openFlag != 0 ? KvPDF_Base::IfMissing::Create : KvPDF_Base::IfMissing::Fail;
    if (opening == ImpoDataWriter::TicketOpening::OpenedHere &&
        !openTicketForWriting(w, path, missing, name)) {
        DBG_TRACE(DBG::LEVEL_ERROR, name, "Missing Path to JTF for write access");
        DBG_TRACE(DBG::LEVEL_VERBOSE, name,
                  "(Currently only job ticket file support in this version)");
        throwEngineError(L"Missing Path to JTF for write access", name, __LINE__);
    }
}

// Every mark-document record of the parameters: the template's files, the print layout's and
// each alternative layout's referenced files.
template <class F>
void forEachMarkRecord(ImpoDataRec& params, F visit) {
    for (ImpoFileRef& e : params.Template.Data.vFiles)
        visit(e);
    for (ImpoFileRef& e : params.PrintLayout.vReferencedFiles)
        visit(e);
    for (ImpoLayoutParams& alternative : params.vAlternativeLayouts)
        for (ImpoFileRef& e : alternative.vReferencedFiles)
            visit(e);
}

} // namespace

ImpoDataWriter::SavedResult::SavedResult(ImpoDataWriter& writer, ImpoOutputRec& result,
                                         ImpoDataRec& params)
    : writer_(writer), result_(result), params_(params) {
    if (writer.releaseWrittenSheets || writer.savingCopy_)
        return;
    copy_ = std::make_unique<ImpoOutputRec>(result);
    paramsCopy_ = std::make_unique<ImpoDataRec>(params);
    writer.savingCopy_ = true;
}

void ImpoDataWriter::SavedResult::marksStep(const std::function<void()>& step) {
    if (!paramsCopy_) {
        step();
        return;
    }
    // The documents the caller holds are not the save's to close, which the marks step does
    // to the document a record held when it makes the record's anew; a record it does not make
    // again keeps the caller's.
    std::vector<_t_PDDoc*> held;
    forEachMarkRecord(*paramsCopy_, [&](ImpoFileRef& e) {
        held.push_back(e.documentHandle);
        e.documentHandle = nullptr;
    });
    step();
    std::size_t i = 0;
    forEachMarkRecord(*paramsCopy_, [&](ImpoFileRef& e) {
        if (!e.documentHandle && i < held.size())
            e.documentHandle = held[i];
        ++i;
    });
}

void ImpoDataWriter::SavedResult::written(bool layout) {
    if (!copy_ || !layout)
        return;
    // The layout modification is made once, by the write that made the layout: the next write
    // into that layout leaves it as it stands.
    params_.LayoutModification.flag = paramsCopy_->LayoutModification.flag;
    for (ImpoSignatureRec& s : result_.PrintLayout.vSignatures)
        for (ImpoSheetRec& h : s.vSheets)
            for (ImpoSurfaceRec* side : {&h.Front, &h.Back})
                for (PlacedObjectRec& o : side->vPlacedObjects)
                    if (o.markFlag == 0 && o.active)
                        stepPageCounter(o);
}

void ImpoDataWriter::SavedResult::closeMadeDocuments() {
    std::set<_t_PDDoc*> callers;
    forEachMarkRecord(params_, [&](ImpoFileRef& e) { callers.insert(e.documentHandle); });
    for (const std::vector<ImpoFileRef>* list : {&result_.vFiles, &result_.vCreatedFiles})
        for (const ImpoFileRef& e : *list)
            callers.insert(e.documentHandle);
    // Each made document once, however many records of the copies name it.
    std::set<_t_PDDoc*> made;
    forEachMarkRecord(*paramsCopy_, [&](ImpoFileRef& e) { made.insert(e.documentHandle); });
    for (const std::vector<ImpoFileRef>* list : {&copy_->vFiles, &copy_->vCreatedFiles})
        for (const ImpoFileRef& e : *list)
            made.insert(e.documentHandle);
    for (_t_PDDoc* doc : made)
        if (doc && !callers.count(doc))
            KvPDFTool::closeHostDocument(doc);
}

void ImpoDataWriter::SavedResult::forgetClosedDocuments() {
    if (writer_.closedMarkDocuments.empty())
        return;
    const std::set<_t_PDDoc*> closed(writer_.closedMarkDocuments.begin(),
                                     writer_.closedMarkDocuments.end());
    auto forget = [&closed](ImpoFileRef& e) {
        if (closed.count(e.documentHandle))
            e.documentHandle = nullptr;
    };
    forEachMarkRecord(params_, forget);
    for (std::vector<ImpoFileRef>* list : {&result_.vFiles, &result_.vCreatedFiles})
        for (ImpoFileRef& e : *list)
            forget(e);
    writer_.closedMarkDocuments.clear();
}

ImpoDataWriter::SavedResult::~SavedResult() {
    if (!copy_) {
        // A write from the caller's own records: what its marks layer closed is named there.
        forgetClosedDocuments();
        return;
    }
    closeMadeDocuments();
    writer_.savingCopy_ = false;
}

OSCriticalSection& ImpoDataWriter::writerLock() {
    static OSCriticalSection lock;
    return lock;
}

// A ticket that cannot be saved is an error of the write-out: the caller learns it, and the
// file on disk stays as it was.
void ImpoDataWriter::saveAndClose(const OSPath& path, const char* function,
                                  const char* closeMessage) {
    KvPDF_Writer& w = writer();
    bool saved = false;
    try {
        saved = path.isFile() ? w.saveJT() != 0 : w.saveJTas(JDF::WString(path.getPath())) != 0;
    } catch (...) {
        saved = false;
    }
    try {
        w.closeJT();
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_TEST, function, closeMessage);
    }
    if (!saved)
        throwEngineError(L"Unable to save JobTicket as " + path.getPath(), function, __LINE__);
}

int32_t ImpoDataWriter::put(const OSPath& path, ImpoOutputRec& result, ImpoDataRec& params,
                            JobDataRec& job, TicketOpening opening, int32_t, int32_t,
                            std::wstring markFolder, TicketReference reference, int32_t) {
    return putResult(path, result, params, job, opening,
                     {.layout = true, .marksLayer = true, .appe = false}, std::move(markFolder),
                     reference);
}

int32_t ImpoDataWriter::putResult(const OSPath& path, ImpoOutputRec& callersResult,
                                  ImpoDataRec& callersParams, JobDataRec& job, TicketOpening opening,
                                  ResultParts parts, std::wstring markFolder,
                                  TicketReference reference) {
    SavedResult saved(*this, callersResult, callersParams);
    ImpoOutputRec& result = saved.get();
    ImpoDataRec& params = saved.params();
    const bool openTicket = opening == TicketOpening::OpenedHere;
    const bool keepDocumentReference = reference == TicketReference::KeptInJob;
    constexpr const char* kName = "ImpoDataWriter::put";
    DBG_TRACE_SCOPE(kName);
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
    KvPDF_Writer& w = writer();
    openResultTicket(w, path, job, opening, 1, kName,
                     "Writing imposition result to JDF Document reference",
                     "Writing imposition result to file: ");
    w.keepJT_RootAttributes(job.vRootAttributes);
    const std::wstring ticketFolder = w.getJT_MarkDocumentDirectory().getWide();
    // A folder the ticket names is taken only as a plain folder: no ".." step, not the root.
    const bool ticketNamesFolder = !ticketFolder.empty() && markFolder.empty() &&
                                   !hasParentStep(ticketFolder) && ticketFolder != L"/";
    // The marks of a job without a folder of its own: in the shared temporary folder two runs
    // (two users, two batch jobs) would meet in one "Marks.pdf", or take a file of that name
    // someone planted. A result the ticket keeps (saved, or held for its caller) keeps them in
    // a folder of this write's own; one nobody keeps, in the process's own folder.
    OSKeptFolder ownFolder(L"fp-marks-");
    struct Discarded {
        OSKeptFolder& folder;
        bool written = false;
        ~Discarded() {
            if (!written)
                folder.discard();
        }
    } discarded{ownFolder};
    if (ticketNamesFolder) {
        marksFolderURL = ticketFolder;
        marksFolder = OSPath(ticketFolder);
    } else {
        marksFolder = OSPath(markFolder);
        if (markFolder.empty() || marksFolder == OSPath::getTempPath()) {
            marksFolder = !path.getPath().empty() || keepDocumentReference
                              ? ownFolder.get()
                              : jobTicketPrivateFolder();
            if (marksFolder.getPath().empty())
                throwEngineError(L"Unable to create a private folder for the marks in " +
                                     OSPath::getTempPath().getPath(),
                                 kName, __LINE__);
        }
        JDF::WString url(marksFolder.getPath());
        KvPDF_Base::PlatformPath2URL(url);
        marksFolderURL = url.getWide();
    }
    // A ticket this write opens and then only saves and closes lets its finished surfaces go
    // as they are written.
    struct Sealing {
        KvPDF_Writer& w;
        ~Sealing() { w.sealFinishedParts = false; }
    } sealing{w};
    w.sealFinishedParts = openTicket && job.reference == nullptr && !keepDocumentReference &&
                          !path.getPath().empty();
    try {
        putLayout(w, result, params, job, parts.layout, parts.marksLayer, marksFolder.getPath(),
                  parts.appe);
        putJobValues(w, job);
        w.sealFinishedParts = false;
    } catch (...) {
        // Nothing of a failed write reaches the file: the ticket is let go unsaved.
        if (job.reference == nullptr)
            w.closeJT();
        throw;
    }
    if (keepDocumentReference)
        job.reference = w.jdfDoc;
    if (job.reference == nullptr && !path.getPath().empty())
        saveAndClose(path, kName, "Unable to close JobTicket (Currently ImpoOut.jtf in use ?)");
    saved.written(parts.layout);
    discarded.written = true;
    return 1;
}

int32_t ImpoDataWriter::putToJDF(const OSPath& path, ImpoDataRec& params, const JobDataRec& job,
                                 WrittenParameters written, TicketCreation creation) {
    const bool newTicket = creation == TicketCreation::Always;
    constexpr const char* kName = "ImpoDataWriter::putToJDF";
    DBG_TRACE_SCOPE(kName);
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
    if (path.getPath().empty()) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                  "(Currently only job ticket file support in this version)");
        throwEngineError(L"Missing Path to JTF for write access", kName, __LINE__);
    }
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Writing imposition parameters to file: " << path.getPath());
    try {
        // A ticket that is there keeps what the parameters do not describe (an order system's
        // nodes, audits and resources, a fixed layout's own Layout): only the values are
        // written into it, or the job's values alone as asked.
        if (newTicket || !path.isFile()) {
            KvPDF_Writer& w = writer();
            w.newJDF(KvPDF_Base::NewTicket::Empty);
            w.saveJDFas(path);
            w.closeJDF();
        }
        put(path, params, job, written);
    } catch (...) {
        throwEngineError(L"Unable to pass input data to JTF", kName, __LINE__);
    }
    return 0;
}

int32_t ImpoDataWriter::putToJDF(const OSPath& path, ImpoOutputRec& callersResult,
                                 ImpoDataRec& callersParams, JobDataRec& job,
                                 TicketCreation creation, MarksStep marks, int32_t marksLayer,
                                 TicketReference reference, int32_t writeLayout, int32_t appe) {
    SavedResult saved(*this, callersResult, callersParams);
    ImpoOutputRec& result = saved.get();
    ImpoDataRec& params = saved.params();
    const bool newTicket = creation == TicketCreation::Always;
    const bool marksFirst = marks == MarksStep::First;
    constexpr const char* kName = "ImpoDataWriter::putToJDF";
    DBG_TRACE_SCOPE(kName);
    OSSingleLock lock(writerLock(), OSSingleLock::Acquire::Now);
    try {
        if (marksFirst)
            saved.marksStep(
                [&] { putMarks(OSPath(), params, job, result, Ticket::SavedAndClosed); });
        result.vFiles.clear();
        const ImpoTemplateData& t = params.Template.Data;
        for (int32_t i = 0; i < t.numFiles; ++i)
            result.vFiles.push_back(impoAt(t.vFiles, i));
        result.numFiles = t.numFiles;
        const ImpoLayoutParams& layout = params.PrintLayout;
        for (int32_t i = 0; i < layout.numReferencedFiles; ++i) {
            ImpoFileRef copy = impoAt(layout.vReferencedFiles, i);
            if (copy.pdfMarkIndex >= 0) {
                JDF::WString url(copy.localPath.getPath());
                KvPDF_Base::PlatformPath2URL(url);
                copy.Details.texts[0] = url.getWide();
            }
            result.vFiles.push_back(copy);
        }
        result.numFiles += layout.numReferencedFiles;
        if (job.reference != nullptr) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Writing imposition result JDF Document reference");
        } else {
            if (path.getPath().empty())
                throwEngineError(L"Neither JT path nor Document references were specified",
                                   kName, __LINE__);
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "Writing imposition result to file: " << path.getPath());
            if (newTicket) {
                writer().newJDF(KvPDF_Base::NewTicket::Empty);
                writer().saveJDFas(path);
            }
        }
        putResult(path, result, params, job, TicketOpening::OpenedHere,
                  {.layout = writeLayout != 0, .marksLayer = marksLayer != 0, .appe = appe != 0},
                  layout.outputPath.getPath(), reference);
        saved.written(writeLayout != 0);
    } catch (const MarkFileException&) {
        throw;
    } catch (const UPException& e) {
        // A mark document or a marks layer that failed is named as it is.
        if (std::string(e.what()).rfind("Unable to create variable mark file at: ", 0) == 0 ||
            std::string(e.what()).rfind("createMarksPDF() failed for ", 0) == 0)
            throw;
        throwEngineError(L"Unable to write output data", kName, __LINE__);
    } catch (...) {
        throwEngineError(L"Unable to write output data", kName, __LINE__);
    }
    return 0;
}

int32_t ImpoDataWriter::removeCreatedLayout(const OSPath& path, ImpoOutputRec& result,
                                            JobDataRec& job, TicketOpening opening) {
    constexpr const char* kName = "ImpoDataWriter::removeCreatedLayout";
    DBG_TRACE_SCOPE(kName);
    (void)result;
    KvPDF_Writer& w = writer();
    openResultTicket(w, path, job, opening, 0, kName,
                     "Removing imposition result from JDF Document reference",
                     "Removing imposition result from file: ");
    w.removeJT_createdLayout();
    if (job.reference == nullptr && !path.getPath().empty())
        saveAndClose(path, kName, "Unable to close JobTicket (Currently in use ?)");
    return 1;
}

} // namespace RIRI
