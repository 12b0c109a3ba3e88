// PageReach: what the pages of a document reach through their objects (every dictionary, array
// and stream reachable from a page but through /Parent, without entering other pages), counted
// by page, so that a run over a page range can ask whether a page outside the range reaches an
// object before it changes that object; and, one level deep, which pages hold a dictionary as
// their resources, a category of them or their "KRVS_Tools". Kept by a caller that works through
// a long document page by page (PDFTool::setPageReach), only the pages that changed since are
// read again, so that no page's run reads every other page. Pages the tool inserts or deletes
// (pagesInserted, pagesDeleted) move the others' records with them: a run that adds or takes
// away pages as it goes reads each page once, not once for each change of the page count.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fpsdk/calls.h"

class PDFTool;

class PageReach {
public:
    // The resources a page's content uses: its own, else the inherited ones; a null object when
    // there are none.
    static CosObj pageResources(CosObj page);
    // Adds what the page (whose resources are res) reaches: indirect objects by handle to
    // indirect; the resources and their direct category dictionaries to direct, or every
    // direct dictionary and array reached (a document built in memory may hold one direct
    // dictionary in two places).
    enum class DirectObjects : bool { Resources, Every };
    static void walkPage(CosObj page, CosObj res, DirectObjects directs,
                         std::vector<ASUns64>& indirect, std::vector<ASUns64>& direct);

    // Makes the counts stand for the pages outside first..last. Pages walked before and not
    // changed since keep their walk; the others are walked. The pages of the range are taken
    // as changed (the run is about to change them). A host error propagates (the caller's
    // frame) and leaves nothing walked.
    void prepare(PDDoc doc, int32_t first, int32_t last);
    // The page changed outside a run (its next use walks it again).
    void pageChanged(int32_t page);
    // count pages were inserted at index at (after the insertion), or the pages first..last
    // were deleted (after the deletion): the pages after them keep what was read of them under
    // their new numbers, inserted pages are read when next needed. A change the record was not
    // told of shows as a page count it does not expect, and everything is read again.
    void pagesInserted(PDDoc doc, int32_t at, int32_t count);
    void pagesDeleted(PDDoc doc, int32_t first, int32_t last);
    // Some page outside the range reaches the object.
    bool holds(CosObj obj) const;
    bool holdsIndirect(CosObj obj) const;
    // Pages outside the range.
    int32_t outsideCount() const { return outside_; }
    // The pages whose resources (their own or inherited), a dictionary entry of those
    // resources, or "KRVS_Tools" is the object (the same dictionary or stream), in their order.
    std::vector<int32_t> pagesHolding(PDDoc doc, CosObj obj);
    // Whether a page other than page holds the object as pagesHolding tells, without listing
    // them. Another page is another number, or with SamePage::ByDictionary another page
    // dictionary (a page the tree lists twice is one page).
    enum class SamePage : bool { ByNumber, ByDictionary };
    bool heldByOtherPage(PDDoc doc, CosObj obj, int32_t page, SamePage same);

    // What the document's "Trapped" is made of: whether some page is trapped, and whether some
    // page is not but has inks to trap. A page's state is read by test once, and again only
    // after it changed (pageChanged); pages are read only until both answers are known. A run
    // asking after every page so reads each page about once, not every page each time.
    enum class TrapState : int8_t { Unread, Trapped, Untrapped, Other };
    struct TrappedPages {
        bool trapped = false;
        bool untrapped = false;
    };
    TrappedPages trappedPages(PDDoc doc, const std::function<TrapState(int32_t)>& test);
    void clear();

private:
    // What is read of a page is kept under its slot, a number it keeps while pages are
    // inserted or deleted before it; slots_ gives the slot of each page number, indexOf_ the
    // page number of each slot (-1 once the page is deleted).
    struct Walk {
        bool walked = false;
        bool counted = false;
        std::vector<ASUns64> indirect;
        std::vector<ASUns64> direct;
    };
    void count(Walk& w, int32_t step);
    // Enters the slot among those to be walked and counted at the next prepare.
    void markUncounted(int32_t slot);
    // Starts again when the document or its page count is not the one followed.
    void follow(PDDoc doc);
    int32_t slotOf(int32_t page) const { return slots_[size_t(page)]; }
    bool alive(int32_t slot) const { return indexOf_[size_t(slot)] >= 0; }
    int32_t newSlot();
    // Takes what is known of the slot's page out of the counts and holdings.
    void forget(int32_t slot);
    void renumberFrom(int32_t page);

    struct Held {
        bool read = false;
        ASUns64 pageId = 0;
        std::vector<ASUns64> ids;
    };
    // Reads the pages not read since they changed.
    void readHoldings(PDDoc doc);
    // The slot's trap state is read again when next needed.
    void forgetTrapState(int32_t slot);

    PDDoc doc_ = nullptr;
    std::vector<int32_t> slots_;
    std::vector<int32_t> indexOf_;
    // By slot.
    std::vector<Walk> pages_;
    // The slots not counted at the last prepare (its range, pages changed since, pages that did
    // not load): only these are looked at by the next, so a run that prepares for every page
    // passes over the others once, not once a page.
    std::vector<int32_t> uncounted_;
    std::vector<char> listedUncounted_;
    int32_t counted_ = 0;
    std::unordered_map<ASUns64, int32_t> indirect_;
    std::unordered_map<ASUns64, int32_t> direct_;
    std::vector<Held> held_;
    // The slots whose holdings are to be read (again) at the next question: a run that asks for
    // every page it changes reads one page a question, not the whole list.
    std::vector<int32_t> unread_;
    // Object to the slots of the pages holding it.
    std::unordered_map<ASUns64, std::unordered_set<int32_t>> holders_;
    int32_t outside_ = 0;
    std::vector<TrapState> trapStates_;
    // The slots whose state is to be read, the next on top: pages changed or inserted since,
    // then those never read in the order first page, last page, then the pages between.
    std::vector<int32_t> trapToRead_;
    int32_t trappedCount_ = 0;
    int32_t untrappedCount_ = 0;
};

// A run over many pages of one tool: the tool's record while the run lasts, its own when no
// caller kept one (taken off again at the end), so that what each page asks of the other pages
// is answered from one reading of them. The run tells it each page it worked on (pageDone),
// which is read again when next asked: what the run put there or took away stays known.
class PageReachRun {
public:
    explicit PageReachRun(PDFTool& tool);
    ~PageReachRun();
    PageReachRun(const PageReachRun&) = delete;
    PageReachRun& operator=(const PageReachRun&) = delete;
    void pageDone(int32_t page);

private:
    PDFTool& tool_;
    PageReach own_;
    PageReach* reach_;
    bool installed_;
};
