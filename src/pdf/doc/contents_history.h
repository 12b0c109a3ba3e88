// ContentsHistory: undo and redo for the coating editor, which rewrites one page's content
// streams and the spot colour spaces of the ink it works in. A state is the page's Contents
// with, when the change was made in one ink, the Separation and DeviceN spaces of that ink as
// they were, so that undo and redo both bring the spaces back that belong to their Contents.
// A state also holds what the page's Resources and its "KRVS_Tools" record named then (the
// resource categories' keys, the record's entries), so that a step back takes out the
// colour spaces, forms and ink records the change added and leaves the page as it was.
//
// Calling order of an edit: snapshot, change the page, push.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/cos/pdf_cspace_set.h"

class PDFTool;

class ContentsHistory {
public:
    // depth: entries per stack; values below 1 give 1.
    ContentsHistory(PDFTool* tool, int32_t page, int32_t depth);
    ~ContentsHistory();
    ContentsHistory(const ContentsHistory&) = delete;
    ContentsHistory& operator=(const ContentsHistory&) = delete;

    // Before a change: keeps the page's Contents and, with a colorant, the page's Separation and
    // DeviceN spaces that put ink on it (their arrays as they are now).
    void snapshot(const char* colorant);
    // After the change: a kept snapshot becomes the newest undo state and the redo stack
    // empties; a dropped one (nothing changed) is forgotten.
    enum class Snapshot : bool { Keep, Drop };
    void push(Snapshot snapshot, const double rect[4]);
    bool undo(AVPageView view);
    bool redo(AVPageView view);
    bool canUndo() const;
    bool canRedo() const;
    void clear();
    // Invalidates the rectangle (points) grown by 5 pixels and draws at once.
    void refreshView(AVPageView view, const double rect[4]);

    int32_t depth() const { return depth_; }

private:
    // A dictionary or array of the page and the entries it held, put back in place so that
    // every page sharing it sees it as it was.
    struct Held {
        CosObj container{};
        std::vector<std::pair<ASAtom, CosObj>> entries; // a dictionary's
        std::vector<CosObj> items;                     // an array's
        bool array = false;
    };
    struct PageState {
        std::vector<std::pair<ASAtom, CosObj>> keys; // the null object: the key was missing
        std::vector<Held> held;
    };
    struct Entry {
        CosObj contents{}; // the null object marks an empty entry
        ASAtom colorant = ASAtomNull;
        std::unique_ptr<PDFCSpaceSet> spaces;
        PageState page;
        double rect[4] = {};
    };

    // The page's Separation and DeviceN spaces of the colorant, each holding a copy of its array
    // as it is now; null when there are none.
    std::unique_ptr<PDFCSpaceSet> inkSpaces(PDPage page, ASAtom colorant);
    static PageState pageState(CosObj page);
    static void holdTree(PageState& state, CosObj obj, int depth);
    static void restorePageState(CosObj page, const PageState& state);
    bool swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view);
    static void pushFront(std::vector<Entry>& stack, Entry entry);
    static void clearStack(std::vector<Entry>& stack);

    PDFTool* tool_;
    int32_t page_;
    int32_t depth_;
    std::vector<Entry> undo_; // newest first
    std::vector<Entry> redo_;
    CosObj pending_{};
    ASAtom pendingColorant_ = ASAtomNull;
    std::unique_ptr<PDFCSpaceSet> pendingSpaces_;
    PageState pendingPage_;
};
