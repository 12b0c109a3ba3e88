// PageEditHistory: undo and redo for the object editor, which parses one page into layers,
// changes them and writes the page back. Each state is the page's Contents and Resources with
// a clone of the layer list and the changed rectangle; undo and redo swap states in and out of
// the page dictionary and redraw that part of the page view.
//
// A page shown as a wire frame keeps its real Contents and Resources under "KRVS_Wire": the
// history takes the wire frame off before it touches the page and puts it back afterwards, so
// the states saved are always the real page and the display stays a wire frame.
//
// Calling order of an edit: pushState, change the page model's layers, storeContents.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/layers/pdf_page.h"

class PDFContentBuf;
class PDFTool;

class PageEditHistory {
public:
    // depth: entries per stack, held within 2..20.
    PageEditHistory(PDFTool* tool, int32_t page, int32_t depth, PDFPage::MarkTest test,
                    ASInt32 testValue);
    ~PageEditHistory();
    PageEditHistory(const PageEditHistory&) = delete;
    PageEditHistory& operator=(const PageEditHistory&) = delete;

    // Parses page n (upright) into the page model; the stacks stay as they are. True at once
    // when the model of that page exists.
    bool selectPage(int32_t n);
    // Before a change of the model: saves the real page as the newest undo state (rect: the
    // changed area in points, null for the CropBox) and empties the redo stack.
    bool pushState(const double* rect);
    // After the change: writes the layers into the page and redraws the area.
    bool storeContents(AVPageView view, const double* rect, bool selectedOnly);
    bool undo(AVPageView view);
    bool redo(AVPageView view);
    bool canUndo() const;
    bool canRedo() const;
    void clearUndo();
    void clearRedo();
    void clear();

    // The wire-frame switch of the edited page; a display switch never marks the document as
    // needing a save.
    bool applyWireFrame(bool notify);
    void removeWireFrame(bool notify);
    // Invalidates the rectangle (points) grown by 10 pixels and draws at once; nothing for an
    // empty rectangle, without a view or on a host without a display.
    void refreshView(AVPageView view, const double rect[4]);

    PDFPage* pageModel() const { return model_.get(); }
    int32_t pageNumber() const { return page_; }
    int32_t depth() const { return depth_; }

private:
    struct Entry {
        CosObj contents{}; // the null object marks an empty entry
        CosObj resources{};
        std::unique_ptr<PDFLayerList> layers;
        double rect[4] = {};
    };

    bool getPageRect(const double* rect, double out[4]);
    // Moves the newest entry of `from` onto the page and the page's state onto `to`.
    bool swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view);
    static void pushFront(std::vector<Entry>& stack, Entry entry);
    static void clearStack(std::vector<Entry>& stack);

    PDFTool* tool_;
    std::unique_ptr<PDFPage> model_;
    int32_t page_ = -1;
    PDFPage::MarkTest test_;
    ASInt32 testValue_;
    int32_t depth_;
    std::vector<Entry> undo_; // newest first
    std::vector<Entry> redo_;
    std::unique_ptr<PDFContentBuf> buffer_;
};
