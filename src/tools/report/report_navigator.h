// The report navigator: the findings stored in a checked document read back and walked on the
// document itself. It keeps the current page's shown problems (through the group and severity
// filters), a current problem and a current mark (one rectangle of it, clipped to the page's
// crop box), steps through problems and marks across pages, finds the problem under a click,
// turns and zooms the host's page view onto the current mark and draws the marks: a translucent
// white veil over the page with a hole at the current mark, and coloured rectangles with crossed
// diagonals. It also turns the stored report into notes in the document and removes them.
//
// Page coordinates are points; device coordinates are the host page view's. Host thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"

class PDFTool;
class ReportMessage;
class ReportMessageStore;

class ReportNavigator {
public:
    // x0 y0 x1 y1 in page space.
    struct Rect {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    // groups: 7 bytes, severities: 5 bytes (null: every group; warnings and errors). ok tells
    // whether the stored report was read; a navigator that could not read it holds no problems.
    ReportNavigator(PDFTool* document, int page, bool* ok, const uint8_t* groups,
                    const uint8_t* severities);
    ~ReportNavigator();
    ReportNavigator(const ReportNavigator&) = delete;
    ReportNavigator& operator=(const ReportNavigator&) = delete;

    // Makes the page current (re-reading its crop box when it changed) and collects its shown
    // problems; no current problem afterwards.
    void loadPage(int page);
    // Each returns whether the page changed.
    bool first();
    bool last();
    bool next(bool markMode);
    bool previous(bool markMode);

    // The mark, clipped to the crop box; a problem without rectangles is the crop box itself,
    // and so is an index outside the problems. A negative mark counts as 0.
    Rect markRect(int problem, int mark) const;
    // The problem's rectangle count, or 1 when it has none.
    int markCount(int problem) const;

    // Makes the problem and mark under the device point current; BelowCurrent starts below
    // the current problem, so that repeated clicks step down through overlapping problems.
    enum class HitStart : bool { PageTop, BelowCurrent };
    void hitTest(AVPageView view, int x, int y, HitStart cycle);
    // Turns, zooms and scrolls the view so that the current mark shows; true when the view
    // changed. ToMark also zooms in on a mark that would show much larger.
    enum class MarkZoom : bool { Kept, ToMark };
    bool showCurrent(AVPageView view, MarkZoom autoZoom);
    // The veil and the marks, over the whole view or only within the current mark.
    enum class MarkArea : bool { Whole, CurrentMark };
    void drawMarks(AVPageView view, MarkArea focus, const AVDevRect* update);
    void invalidateCurrent(AVPageView view);
    void invalidateAll(AVPageView view);

    bool addNotes();
    // Removes the notes ("KRVS:Rep...") page by page; false (and stops) at a page whose removal
    // reported an error.
    bool removeNotes();
    void releaseVeil();

    void setGroupFilter(int group, bool on);
    void setSeverityFilter(int severity, bool on);
    void reloadPage() { loadPage(page_); }

    int page() const { return page_; }
    int pageCount() const;
    bool hasProblems() const { return !problems_.empty(); }
    int problemCount() const { return count_; }
    const ReportMessage* problem(int i) const;
    int currentProblem() const { return current_; }
    int currentMark() const { return mark_; }
    // The list's selection: a problem index (or -1) and mark 0.
    void setCurrent(int problem, int mark);
    const Rect& cropBox() const { return crop_; }
    bool hasVeil() const;
    const ReportMessageStore* store() const { return store_.get(); }

    // A page rectangle as the host's 16.16 rectangle (left x0, top y1, right x1, bottom y0),
    // each coordinate rounded half away from zero and held within +-32767.
    static ASFixedRect toFixedRect(const Rect& r);

private:
    void readCropBox();
    bool searchForward(int from);
    bool searchBackward(int from);
    AVDevRect deviceRect(AVPageView view, const Rect& r) const;
    bool buildVeil();
    bool setVeilBox(const Rect& box);

    PDFTool* document_;
    int page_;
    std::unique_ptr<ReportMessageStore> store_;
    uint8_t groups_[7] = {1, 1, 1, 1, 1, 1, 1};
    uint8_t severities_[5] = {0, 0, 0, 1, 1};
    std::vector<ReportMessage*> problems_; // capacity: the store's message count
    int count_ = 0;
    int current_ = -1;
    int mark_ = 0;
    Rect crop_;
    CosObj veil_;
};
