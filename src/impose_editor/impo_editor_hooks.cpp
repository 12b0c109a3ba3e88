// The shell's hooks into the imposition editor, registered at start-up: the job factory's
// openers and host events, and at unload the factory's exit and the settings' save.
#include "base/tool_factories.h"

#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/layout_pages_hooks.h"
#include "impose_editor/settings.h"
#include "infra/dbg_client.h"

namespace {

// Passes the shell's events and commands on to the JobFactory singleton, and registers itself
// while static variables are initialised. Jobs cross this interface as void pointers, and ShowJob
// asks the factory whether one is open before using it as a Job. Exit ends the factory first and
// the settings after it.
class EditorHooks : public ImpositionEditorHooks {
public:
    void OnPDDocDidClose(_t_PDDoc* doc) override { JobFactory::Instance()->OnPDDocDidClose(doc); }
    void OnAllDocsWillClose() override { JobFactory::Instance()->DeleteAllJobs(); }
    void OnPageViewChanged(_t_AVPageView* view, int pageNumber) override {
        JobFactory::Instance()->OnPageViewChanged(view, pageNumber);
    }
    bool HasJobFor(_t_PDDoc* doc) override {
        return JobFactory::Instance()->FindJobByPDDoc(doc) != nullptr;
    }
    void OnPagesDidChange(_t_PDDoc* doc) override { JobFactory::Instance()->OnPagesDidChange(doc); }
    void* OnOpenFromFile(wxWindow* parent, const wchar_t* jobPath) override {
        return JobFactory::Instance()->OnOpenFromFile(parent, OSPath(jobPath));
    }
    void* OnOpenNewJob(wxWindow* parent, _t_AVDoc* doc, int assignLayout) override {
        // A negative assignLayout asks for a job without a document, and doc is then ignored. From
        // 0 up a document is required: 0 takes the Standard layout, a higher value such as 1 the
        // Chosen one.
        if (assignLayout < 0)
            return JobFactory::Instance()->OnOpenNewJob(parent);
        if (!doc)
            return nullptr;
        return JobFactory::Instance()->OnOpenNewJob(
            parent, doc,
            assignLayout != 0 ? JobFactory::Layout::Chosen : JobFactory::Layout::Standard);
    }
    void* OnOpenJT(wxWindow* parent) override { return JobFactory::Instance()->OnOpenJT(parent); }
    bool IsJobOpen(void* job) override { return JobFactory::Instance()->IsOpen(job); }
    void ShowJob(void* job) override {
        if (JobFactory::Instance()->IsOpen(job))
            static_cast<Job*>(job)->Show(true);
    }
    void Exit() override {
        DBG_TRACE_SCOPE("ImpositionEditorHooks::Exit");
        JobFactory::Exit();
        // Saving comes after the factory's exit, so that any change this makes to the settings is
        // kept, and before Settings::Exit.
        if (Settings::Exists()) {
            Settings::Instance()->Save();
            Settings::Exit();
        }
    }
};

// Must stay above g_registered: these variables are initialised in the order of their definition,
// and the registration passes on this object's address.
EditorHooks g_hooks;
[[maybe_unused]] const bool g_registered = (RegisterImpositionEditorHooks(&g_hooks), true);

// The procedures are matched by position, so their order here matters.
const bool g_layoutPagesRegistered = (RegisterLayoutPagesProcs({&LayoutPagesHooks::Create,
                                                               &LayoutPagesHooks::Destroy,
                                                               &LayoutPagesHooks::Execute,
                                                               &LayoutPagesHooks::IsEnabled,
                                                               &LayoutPagesHooks::IsMarked}),
                                      true);

} // namespace
