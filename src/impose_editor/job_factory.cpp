// Opening, finding and closing the editor's jobs.
#include "impose_editor/job_factory.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/utils.h>

#include "base/code_page.h"
#include "base/t_exception.h"
#include "fpsdk/calls.h"
#include "impose_editor/caught_error.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/job.h"
#include "impose_editor/job_res_prt.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/settings.h"
#include "impose_editor/tox_job_close.h"
#include "infra/dbg_client.h"
#include "infra/os_sync.h"
#include "pdf/cos/acr_util.h"
#include "view/cached_bitmap.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Being a function-local static, the lock is built on first use, so a call from another file's
// static initialiser still finds it constructed.
OSCriticalSection& factoryLock() {
    static OSCriticalSection lock;
    return lock;
}
// Initialising this reference calls factoryLock() while the program loads, so the lock normally
// exists before threads start; nothing needs to read the reference.
[[maybe_unused]] OSCriticalSection& factoryLockAtLoad = factoryLock();

JobFactory* g_factory = nullptr;

std::wstring factoryText(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

// The opening operations ask this first and return null, without an alert, while the settings are
// not loaded.
bool settingsLoaded() {
    return Settings::Instance()->IsLoaded();
}

// The wait cursor while a job opens, the arrow again on every way out.
class WaitCursor {
public:
    WaitCursor() {
        if (wxTheApp)
            wxBeginBusyCursor();
    }
    ~WaitCursor() {
        // wxWidgets counts busy cursors, so each begin needs its own end; the wxIsBusy() test
        // avoids an end without a matching begin.
        if (wxTheApp && wxIsBusy())
            wxEndBusyCursor();
    }
};

} // namespace

// The lock covers both the test and the creation, so two first calls on different threads get the
// same factory. The factory keeps ownership of itself until Exit().
JobFactory* JobFactory::Instance() {
    OSSingleLock lock(factoryLock(), OSSingleLock::Acquire::Now);
    if (!g_factory)
        g_factory = new JobFactory();
    return g_factory;
}

// Deleting the factory does not close the frames in jobs_, which are plain pointers;
// DeleteAllJobs() does that and has to run beforehand.
void JobFactory::Exit() {
    DBG_TRACE_SCOPE("JobFactory::Exit");
    delete g_factory;
    g_factory = nullptr;
}

JobFactory::JobFactory() {
    DBG_TRACE_SCOPE("JobFactory::JobFactory");
    // Jobs closed at the host's idle are closed by this factory.
    TOXJobClose::Instance();
}

JobFactory::~JobFactory() {
    DBG_TRACE_SCOPE("JobFactory::~JobFactory");
    DBG_TRACE(DBG::LEVEL_TEST, "JobFactory::~JobFactory", "JobFactory object deleted");
}

// ALREADY_INFORMED stays silent because the user has seen an alert. USER_MESSAGE carries its own
// multibyte text, widened here; any other kind gets the general error text.
void JobFactory::ReportIVException(const IVException& e) {
    if (e.kind() == IVException::ALREADY_INFORMED)
        return;
    if (e.kind() == IVException::USER_MESSAGE) {
        std::wstring text;
        WStringAssignMultiByte(text, e.getText());
        ImpoAlert::Error(text);
        return;
    }
    ImpoAlert::Error(factoryText("IDS_ERR_UNKNOWN"));
}

// A missing or negative coordinate becomes 100, so a stored x of -1200, on a display left of the
// main one, is not restored.
void JobFactory::GetWindowPosition(int& x, int& y) {
    Preferences* prefs = Preferences::Instance();
    if (!windowX_.Init(L"WindowX", prefs) || windowX_.Get() < 0)
        windowX_.Set(100);
    if (!windowY_.Init(L"WindowY", prefs) || windowY_.Get() < 0)
        windowY_.Set(100);
    x = windowX_.Get();
    y = windowY_.Get();
}

// Missing sizes become 1000 by 800 and smaller ones are raised to 600. There is no upper limit
// here; CreateJobFrame applies the displays' limit.
void JobFactory::GetWindowSize(int& w, int& h) {
    Preferences* prefs = Preferences::Instance();
    if (!windowWidth_.Init(L"WindowWidth", prefs))
        windowWidth_.Set(1000);
    else if (windowWidth_.Get() < 600)
        windowWidth_.Set(600);
    if (!windowHeight_.Init(L"WindowHeight", prefs))
        windowHeight_.Set(800);
    else if (windowHeight_.Get() < 600)
        windowHeight_.Set(600);
    w = windowWidth_.Get();
    h = windowHeight_.Get();
}

// Each axis is settled separately, walking from the last display to the first, and may be settled
// by different displays. With one display 1920 wide at 0, a 1000 wide frame at x 1500 would end at
// 2500 and moves to 920. With a second such display to its right it stays at 1500, spanning both.
void JobFactory::FitToDisplays(int& x, int& y, int w, int h,
                               const std::vector<DisplayArea>& displays) {
    if (displays.empty())
        return;
    bool horizontal = false, vertical = false;
    for (size_t i = displays.size(); i-- > 0 && !(horizontal && vertical);) {
        const DisplayArea& d = displays[i];
        if (!horizontal) {
            if (x >= 0 && x + w <= d.left + d.width) {
                horizontal = true;
            } else if (x >= d.left && x <= d.left + d.width) {
                x = d.left + d.width - w;
                horizontal = true;
            }
        }
        if (!vertical && y >= 0 && y + h <= d.top + d.height)
            vertical = true;
    }
    const DisplayArea& first = displays.front();
    // An axis that no display settled goes to 0 if negative, else against the first display's far
    // edge: y 700 with height 800 on a 1040 high area becomes 240.
    if (!horizontal)
        x = x < 0 ? 0 : first.left + first.width - w;
    if (!vertical)
        y = y < 0 ? 0 : first.top + first.height - h;
}

// The display ranges exclude their far edge, so a corner on the border of two adjacent displays
// belongs to the second. Where displays overlap, the last match counts. The result may fall below
// the 600 minimum of GetWindowSize.
void JobFactory::ShrinkToDisplays(int x, int y, int& w, int& h,
                                  const std::vector<DisplayArea>& displays) {
    if (displays.empty())
        return;
    const DisplayArea* on = &displays.front();
    for (const DisplayArea& d : displays)
        if (x >= d.left && x < d.left + d.width && y >= d.top && y < d.top + d.height)
            on = &d;
    w = std::min(w, on->width);
    h = std::min(h, on->height);
}

Job* JobFactory::CreateJobFrame(wxWindow* parent, JobRes* jobRes) {
    DBG_TRACE_SCOPE("JobFactory::CreateJobFrame");
    const std::wstring title =
        QVXSystem::Instance().GetProductName() + L" " + factoryText("IDS_TOXNAME");
    int x = 0, y = 0, w = 0, h = 0;
    GetWindowPosition(x, y);
    GetWindowSize(w, h);
    std::vector<DisplayArea> displays;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect r = wxDisplay(i).GetClientArea();
        displays.push_back({r.x, r.y, r.width, r.height});
    }
    // Shrinking comes first because fitting computes the far edge minus the frame size: a 1600
    // wide frame on a 1366 wide display would otherwise land at x -234.
    ShrinkToDisplays(x, y, w, h, displays);
    FitToDisplays(x, y, w, h, displays);
    Job* job = new Job(parent, this, jobRes, title, wxPoint(x, y), wxSize(w, h));
    // A coordinate of -1 tells wxWidgets to keep the present position, so just the size is set
    // again.
    job->SetSize(-1, -1, w, h);
    return job;
}

// Builds the frame over the job resources and runs its first imposition; on any failure the
// frame (or the resources, when no frame was made) goes, the user is told, and null comes back.
Job* JobFactory::openWith(wxWindow* parent, JobRes* jobRes) {
    Job* job = nullptr;
    try {
        job = CreateJobFrame(parent, jobRes);
        jobRes = nullptr; // the frame owns it now
        job->Open();
        // The job is listed only after Open() succeeded, so a frame that failed to open is never
        // found by the lookups.
        jobs_.push_back(job);
        return job;
    } catch (const IVException& e) {
        ReportIVException(e);
    } catch (...) {
        CaughtError::Report(std::current_exception());
    }
    // Only one of the two is left to clean up: once the frame exists jobRes is null, and deleting
    // null does nothing.
    if (job)
        job->Destroy();
    delete jobRes;
    return nullptr;
}

Job* JobFactory::OnOpenFromFile(wxWindow* parent, const OSPath& path) {
    DBG_TRACE_SCOPE("JobFactory::OnOpenFromFile");
    if (!settingsLoaded())
        return nullptr;
    WaitCursor wait;
    JobResPrt* res = nullptr;
    try {
        res = new JobResPrt(path);
    } catch (...) {
        CaughtError::Report(std::current_exception());
        return nullptr;
    }
    // The constructor can return normally and still leave the resources unusable; they are then
    // dropped and no alert is raised here.
    if (!res->valid) {
        delete res;
        return nullptr;
    }
    return openWith(parent, res);
}

Job* JobFactory::OnOpenJT(wxWindow* parent) {
    DBG_TRACE_SCOPE("JobFactory::OnOpenJT");
    if (!settingsLoaded())
        return nullptr;
    openJTPath_.Init(L"OpenJTPath", Preferences::Instance());
    const std::wstring title = QVXSystem::Instance().GetProductName() + L" " +
                               factoryText("IDS_TOXNAME") + L" - " +
                               factoryText("IDS_DLG_SELECTJOB");
    std::wstring chosen;
    // Cancelling leaves before the wait cursor appears and before the remembered folder changes.
    if (!ImpoAlert::ChooseFile(parent, title, openJTPath_.Get(),
                               factoryText("IDS_DLG_JTFILES") + L"|*.jdf", chosen))
        return nullptr;
    WaitCursor wait;
    // The folder is remembered before the ticket is read, so the next dialog starts there even if
    // this ticket fails.
    openJTPath_.Set(OSPath(chosen).getDirectory());
    JobResStd* res = nullptr;
    try {
        // The number is used up even when opening fails: if job 3 fails, the next one is 4.
        // Numbers are not reused, but may have gaps.
        res = new JobResStd({OSPath(chosen), nextJobNumber_++, JobResStd::kJobTicket});
    } catch (const IVException& e) {
        ReportIVException(e);
        return nullptr;
    } catch (...) {
        CaughtError::Report(std::current_exception());
        return nullptr;
    }
    return openWith(parent, res);
}

Job* JobFactory::OnOpenNewJob(wxWindow* parent) {
    DBG_TRACE_SCOPE("JobFactory::OnOpenNewJob");
    if (!settingsLoaded())
        return nullptr;
    JobResStd* res = nullptr;
    try {
        res = new JobResStd({OSPath(), nextJobNumber_++, JobResStd::kNewLayout});
    } catch (...) {
        CaughtError::Report(std::current_exception());
        return nullptr;
    }
    return openWith(parent, res);
}

Job* JobFactory::OnOpenNewJob(wxWindow* parent, _t_AVDoc* doc, Layout layout) {
    DBG_TRACE_SCOPE("JobFactory::OnOpenNewJob");
    if (!settingsLoaded() || !doc)
        return nullptr;
    WaitCursor wait;
    // A document already shown in a job gets that job's frame back, restored or raised, and the
    // requested layout is ignored.
    if (Job* shown = FindJobByAVDoc(doc)) {
        if (shown->IsIconized())
            shown->Iconize(false);
        else
            shown->Raise();
        return shown;
    }
    OSPath path;
    // An exception raised by the host here is swallowed: path then stays empty, as for a document
    // without a file, and the job is still opened.
    DURING
    PDDoc pd = AVDocGetPDDoc(doc);
    ASFile file = PDDocGetFile(pd);
    if (file) {
        ASPathName name = ASFileAcquirePathName(file);
        ACRUtil::GetOSPathFromASPathName(ASGetDefaultFileSys(), name, path);
        ASFileSysReleasePath(ASGetDefaultFileSys(), name);
    }
    HANDLER
    END_HANDLER
    JobResStd* res = nullptr;
    try {
        res = new JobResStd({path, nextJobNumber_++, JobResStd::kHostDocument});
    } catch (...) {
        CaughtError::Report(std::current_exception());
        return nullptr;
    }
    Job* job = openWith(parent, res);
    if (!job || layout == Layout::Standard)
        return job;
    // The frame owns res by now; it can still be used because openWith returned a job. The frame
    // was built with the standard layout, so a newly assigned one has to be broadcast to it.
    if (res->AssignParams(parent, JobRes::TicketSource::ChosenFile)) {
        job->BroadcastParamsModified();
        return job;
    }
    if (ImpoAlert::Choice(factoryText("IDS_NOTE_ONCANCELASSIGN"), factoryText("IDS_DLG_CANCEL"),
                          factoryText("IDS_MN_ASSIGNSTDJT"), L"") == 1) {
        // The job leaves the list before its frame is destroyed, so no lookup can return a frame
        // on its way out. Any answer other than 1 keeps the job with its standard layout.
        JobDeleted(job);
        job->Destroy();
        return nullptr;
    }
    return job;
}

// If several jobs hold the document, the one opened first is returned.
Job* JobFactory::FindJobByPDDoc(PDDoc doc) const {
    for (Job* job : jobs_)
        if (job->GetContent().GetJobDoc(doc))
            return job;
    return nullptr;
}

Job* JobFactory::FindJobByAVDoc(_t_AVDoc* doc) const {
    return doc ? FindJobByPDDoc(AVDocGetPDDoc(doc)) : nullptr;
}

// Only addresses are compared and the pointer is never followed, so it may belong to a frame that
// is already gone.
bool JobFactory::IsOpen(const void* job) const {
    return std::find(jobs_.begin(), jobs_.end(), job) != jobs_.end();
}

void JobFactory::DeleteJob(Job* job) {
    DBG_TRACE_SCOPE("JobFactory::DeleteJob");
    auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it == jobs_.end())
        return;
    // Unlisting comes before CloseJob(), so a JobDeleted() call arriving during the close finds
    // nothing to remove, and no iterator is held across the call.
    jobs_.erase(it);
    job->CloseJob();
}

void JobFactory::DeleteAllJobs() {
    DBG_TRACE_SCOPE("JobFactory::DeleteAllJobs");
    // The loop ends because DeleteJob() removes the front entry before closing it; reading the
    // front afresh each time tolerates changes to the list during a close.
    while (!jobs_.empty())
        DeleteJob(jobs_.front());
}

// This only forgets the pointer; closing or destroying the frame is left to the caller. An
// unlisted job is ignored.
void JobFactory::JobDeleted(Job* job) {
    auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it != jobs_.end())
        jobs_.erase(it);
}

int JobFactory::Notify(const std::wstring& message, void* sender) {
    if (message == L"JobClosed") {
        // Pending idle work runs while the job is still listed, so handlers that look it up can
        // find it.
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        // The sender comes back from a void pointer, so it must have been passed as a Job*, not as
        // a pointer to one of its bases.
        JobDeleted(static_cast<Job*>(sender));
    }
    return 0;
}

void JobFactory::OnPDDocDidClose(PDDoc doc) {
    if (CachedBitmap* cache = CachedBitmap::Instance())
        cache->RemoveBmp(doc);
}

void JobFactory::OnPagesDidChange(PDDoc doc) {
    DBG_TRACE_SCOPE("JobFactory::OnPagesDidChange");
    if (Job* job = FindJobByPDDoc(doc)) {
        // The cached bitmaps go before the job is told, so a redraw it starts cannot pick up
        // images of the old pages.
        if (CachedBitmap* cache = CachedBitmap::Instance())
            cache->RemoveBmp(doc);
        job->PagesDidChange(doc);
    }
}

void JobFactory::OnPageViewChanged(_t_AVPageView*, int32_t pageNumber) {
    DBG_TRACE(DBG::LEVEL_VERBOSE, "JobFactory::OnPageViewChanged", "page " << pageNumber);
}
