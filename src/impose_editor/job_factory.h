// JobFactory: the imposition editor's entry point. It opens jobs from parameter files, job
// tickets, new layouts and host documents, makes one Job frame per job, keeps the open frames,
// finds the frame of a host document, passes host events on and keeps the frames' geometry.
// No exception leaves an opening operation.
#pragma once

#include <cstdint>
#include <vector>

#include "base/preferences.h"
#include "fpsdk/pd_types.h"
#include "view/gev_event_handler.h"

class Job;
class JobRes;
class wxWindow;
struct _t_AVDoc;
struct _t_AVPageView;
class IVException;

// One display's client area, for FitToDisplays.
struct DisplayArea {
    int left = 0, top = 0, width = 0, height = 0;
};

class JobFactory : public GEVNotify {
public:
    static JobFactory* Instance();
    static void Exit();
    ~JobFactory() override;

    Job* OnOpenFromFile(wxWindow* parent, const OSPath& path);
    Job* OnOpenJT(wxWindow* parent);
    Job* OnOpenNewJob(wxWindow* parent);
    // The host document's job; Chosen: the user assigns a layout from a ticket file, else the
    // standard layout stays.
    enum class Layout : bool { Standard, Chosen };
    Job* OnOpenNewJob(wxWindow* parent, _t_AVDoc* doc, Layout layout);
    Job* FindJobByPDDoc(PDDoc doc) const;
    Job* FindJobByAVDoc(_t_AVDoc* doc) const;
    bool IsOpen(const void* job) const;
    void DeleteJob(Job* job);
    void DeleteAllJobs();
    void JobDeleted(Job* job);
    void OnPDDocDidClose(PDDoc doc);
    void OnPagesDidChange(PDDoc doc);
    void OnPageViewChanged(_t_AVPageView* view, int32_t pageNumber);
    size_t GetNumJobs() const { return jobs_.size(); }

    void Event(const std::wstring&, int, int, int) override {}
    int Notify(const std::wstring& message, void* sender) override;

    // Moves (x, y) of a frame of size (w, h) so that it lies on the displays.
    static void FitToDisplays(int& x, int& y, int w, int h,
                              const std::vector<DisplayArea>& displays);
    // Makes a frame (w, h) at (x, y) no larger than the work area of the display it opens on
    // (the one holding its corner, else the first): moved alone, a stored size taller than a
    // laptop's screen would still reach past its foot.
    static void ShrinkToDisplays(int x, int y, int& w, int& h,
                                 const std::vector<DisplayArea>& displays);
    // The stored frame position and size, with their defaults and limits.
    void GetWindowPosition(int& x, int& y);
    void GetWindowSize(int& w, int& h);
    static void ReportIVException(const IVException& e);

private:
    JobFactory();
    Job* CreateJobFrame(wxWindow* parent, JobRes* jobRes);
    Job* openWith(wxWindow* parent, JobRes* jobRes);

    std::vector<Job*> jobs_;
    int32_t nextJobNumber_ = 1;
    PREFInt windowX_, windowY_, windowWidth_, windowHeight_;
    PREFString openJTPath_;
};
