// The editable job: its opening modes, saving, standard tickets and mark-file relocation.
#include "impose_editor/job_res_std.h"

#include "base/code_page.h"
#include "base/t_exception.h"
#include "impose_editor/dlg_missing_files.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/jt_handler.h"
#include "infra/dbg_client.h"
#include "infra/uri_resolver.h"
#include "pdf/cos/acr_util.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

// Opens a job in one of three modes, then saves it or exchanges its parameters while it is being
// edited. The constructor derives a working path, bases the job's own resolver on that path's
// folder and fills title, ticket or document by mode. Saving hands the records in asRead to a
// JTHandler together with the current ones and refreshes them once the save succeeds. Assigning a
// standard ticket replaces the parameters but carries the document list over, and the folders the
// user last chose are kept in preferences.
JobResStd::JobResStd(OpenRec open) {
    DBG_TRACE_SCOPE("JobResStd::JobResStd");
    Preferences* prefs = Preferences::Instance();
    saveJTPath_.Init(L"SaveJTPath", prefs);
    assignJTPath_.Init(L"AssignJTPath", prefs);
    missingFilesFolder_.Init(L"ZTNKBSearchPath", prefs);
    jobNumber = open.jobNumber;
    impoData.PrintLayout.markDocumentDirectory = OSPath::getTempPath();
    OSPath work = open.path;
    if (work.getPath().empty())
        work = OSPath(saveJTPath_.Get(), L"New Layout");
    ownResolver_ = std::make_unique<VVURIResolver>(JDF::WString(work.getDirectory()),
                                                   VVURIResolver::Downloads::Removed);
    switch (open.mode) {
    case kJobTicket:
        title = work.getFileName();
        // Set before reading, because ReadJT keeps the records in asRead only for the job's own
        // ticket.
        jtPath = work;
        ReadJT(jtPath);
        break;
    case kHostDocument: {
        title = work.getBaseName();
        jobData.jobName = title;
        ImpoDocumentRec doc;
        ACRUtil::CanonicalOSPath(work.getPath(), doc.url);
        doc.pageRanges = {{0, -1}};
        jobData.vDocuments.push_back(doc);
        break;
    }
    // Any mode other than the two above lands here. No imposition is set up; that is left to
    // setDefault, reached through AssignParams.
    default:
        title = work.getBaseName();
        break;
    }
}

JobResStd::~JobResStd() {
    DBG_TRACE_SCOPE("JobResStd::~JobResStd");
    ownResolver_.reset();
}

void JobResStd::SaveJT(ImpoOutputRec* result) {
    DBG_TRACE_SCOPE("JobResStd::SaveJT");
    JTHandler handler;
    // asRead is empty while the parameters come from elsewhere, such as the defaults; the handler
    // then gets no earlier records to go by.
    if (asRead) {
        handler.impoAsRead = &asRead->impo;
        handler.jobAsRead = &asRead->job;
    }
    handler.SaveJT(jtPath, impoData, jobData, result, JTHandler::Route::JDF);
    // Reached only when the save did not throw, so asRead keeps describing what the ticket really
    // states.
    KeepAsRead();
}

void JobResStd::SaveJTAs(const OSPath& path, ImpoOutputRec* result) {
    DBG_TRACE_SCOPE("JobResStd::SaveJTAs");
    // Remembered before the save and not taken back by the rollback below, so the folder is kept
    // even when the save fails.
    saveJTPath_.Set(path.getDirectory());
    // A save that fails leaves the job under its old ticket and name: its output and a later
    // save go on from there, not from a file that was never written.
    const OSPath oldPath = jtPath, oldTicketPath = jobData.jobTicketPath;
    const std::wstring oldTitle = title, oldName = jobData.jobName;
    // The new path and name go into the job first because the handler writes from jobData.
    jtPath = path;
    title = path.getFileName();
    jobData.jobName = title;
    jobData.jobTicketPath = path;
    try {
        JTHandler handler;
        if (asRead) {
            handler.impoAsRead = &asRead->impo;
            handler.jobAsRead = &asRead->job;
        }
        handler.SaveJTAs(jtPath, impoData, jobData, result, JTHandler::Route::JDF, oldPath);
        KeepAsRead();
    } catch (...) {
        jtPath = oldPath;
        title = oldTitle;
        jobData.jobName = oldName;
        jobData.jobTicketPath = oldTicketPath;
        throw;
    }
}

bool JobResStd::AssignParams(wxWindow* parent, TicketSource useDefaults) {
    DBG_TRACE_SCOPE("JobResStd::AssignParams");
    // A plain reset: setDefault replaces jobData as a whole, so the document list is not carried
    // over here.
    if (useDefaults == TicketSource::Defaults) {
        setDefault();
        return false;
    }
    QVXProperties& props = QVXProperties::Instance();
    const std::wstring dialogTitle = QVXSystem::Instance().GetProductName() + L" " +
                                     props.GetString("IDS_TOXNAME") + L" - " +
                                     props.GetString("IDS_DLG_SELECTJOB");
    std::wstring chosen;
    if (!ImpoAlert::ChooseFile(parent, dialogTitle, assignJTPath_.Get(),
                               props.GetString("IDS_DLG_JTFILES") + L"|*.jdf", chosen))
        return false;
    const OSPath ticket(chosen);
    // Stored before the ticket is read, so the next dialog starts in this folder even if the
    // ticket proves unreadable.
    assignJTPath_.Set(ticket.getDirectory());
    // A copy is needed, since both setDefault and ReadJT write to jobData.
    const std::vector<ImpoDocumentRec> documents = jobData.vDocuments;
    try {
        setDefault();
        ReadJT(ticket);
        jobData.vDocuments = documents;
        // The ticket's mark files may be named relative to its own folder, whereas the job's
        // resolver is based on another one.
        RelocateMarkFiles(ticket.getDirectory());
        return true;
    } catch (const TException& e) {
        std::wstring text;
        WStringAssignMultiByte(text, e.getText());
        // The answer only decides whether the reader's message is shown. The job goes back to the
        // defaults either way, as the failed read may have left its records half filled.
        if (ImpoAlert::Choice(props.GetString("IDS_USEDEFAULTJT"), props.GetString("IDS_DLG_YES"),
                              props.GetString("IDS_DLG_NO"), L"") == 1)
            ImpoAlert::Error(text);
        // The job keeps its documents over the default layout.
        setDefault();
        jobData.vDocuments = documents;
        return true;
    }
}

void JobResStd::RelocateMarkFiles(const std::wstring& folder) {
    DBG_TRACE_SCOPE("JobResStd::RelocateMarkFiles");
    VVURIResolver resolver(JDF::WString(folder), VVURIResolver::Downloads::Kept);
    ImpoLayoutParams& layout = impoData.PrintLayout;
    for (ImpoFileRef& ref : layout.vReferencedFiles) {
        // Copied because texts[0] is overwritten below, while the marks are still compared with
        // the old name.
        const std::wstring old = ref.Details.texts[0];
        JDF::WString local;
        // A file that is not found keeps its name in both the reference and its marks.
        if (!resolver.resolve(JDF::WString(old), local))
            continue;
        std::wstring uri;
        ACRUtil::CanonicalOSPath(local.getWide(), uri);
        ref.Details.texts[0] = uri;
        // Marks refer to their file by the same string as the reference, so both must change
        // together. If two marks name "cut.pdf", both get the canonical path now held by the
        // reference.
        for (ImpoMarkRec& mark : layout.Marks.vPDFMarks)
            if (mark.file == old)
                mark.file = uri;
    }
}

bool JobResStd::ResolveMissingNKBFiles(const std::vector<std::wstring>& names) {
    DBG_TRACE_SCOPE("JobResStd::ResolveMissingNKBFiles");
    DlgMissingFiles files(nullptr, names);
    files.SetFolder(missingFilesFolder_.Get());
    // Cancelling leaves the job as it was.
    if (!files.Run())
        return false;
    // Only a confirmed list with every file found changes the resolvers and the stored folder.
    for (size_t i = 0; i < names.size(); ++i) {
        const JDF::WString local(files.GetResolved(i));
        // Either resolver may be null. Both are told, so that a lookup through one finds the same
        // file as a lookup through the other.
        for (VVURIResolver* r : {uriResolver.get(), ownResolver_.get()})
            if (r)
                r->setLocalPath(JDF::WString(names[i]), local, URIResolver::LocalFile::Found);
    }
    // The folder becomes a search path, and the dialog's next starting folder, only if the user
    // asked for it; the single files above are registered regardless.
    if (files.GetUseFolder() && !files.GetFolder().empty()) {
        for (VVURIResolver* r : {uriResolver.get(), ownResolver_.get()})
            if (r)
                r->addSearchPath(JDF::WString(files.GetFolder()));
        missingFilesFolder_.Set(files.GetFolder());
    }
    return true;
}
