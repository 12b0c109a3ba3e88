// PageEditHistory: undo and redo for the object editor, which parses one page into layers,
// changes them and writes the page back. Each state is the page's Contents and Resources with
// a clone of the layer list and the changed rectangle; undo and redo swap states in and out of
// the page dictionary and redraw that part of the page view.
//
// A page shown as a wire frame keeps its real Contents and Resources under "KRVS_Wire": the
// history takes the wire frame off before it touches the page and puts it back afterwards, so
// the states saved are always the real page and the display stays a wire frame.
//
// A page turned by /Rotate is parsed as it stands: loading changes nothing. The editor shows it
// upright through the display matrix (page space to the upright page's), and the page is turned
// upright in its content (PDFTool::applyPageRotation) only at its first change, prepareChange:
// the model is parsed anew from the turned page, since that is the model every later edit and
// write works on (a turn of every layer instead would rewrite each layer's form and leave what
// the parse read from the page, its box and its pattern cells, in the old space). The selection
// follows by its place in content order: the turn adds no layer. The state before the turn is
// kept whole (the page and the old model), so undo past the first change gives the page back
// exactly.
//
// Calling order of an edit: prepareChange (before any layer pointer is taken), pushState, change
// the page model's layers, storeContents.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/doc/view_refresh.h"
#include "pdf/layers/pdf_page.h"

class PageRestorePoint;
class PDFContentBuf;
class PDFLayer;
class PDFTool;

class PageEditHistory {
public:
    // What every parse of the page does with clipping paths and boxes that cut nothing within
    // the page's crop box: keeps them, or drops them (the object editor's model).
    enum class Clips { Kept, RedundantDropped };

    // depth: entries per stack, held within 2..20.
    PageEditHistory(PDFTool* tool, int32_t page, int32_t depth, PDFPage::MarkTest test,
                    ASInt32 testValue, Clips clips = Clips::Kept);
    ~PageEditHistory();
    PageEditHistory(const PageEditHistory&) = delete;
    PageEditHistory& operator=(const PageEditHistory&) = delete;

    // Parses page n as it stands into the page model; the stacks stay as they are. True at
    // once when the model of that page exists.
    bool selectPage(int32_t n);
    // Page space to the upright page's (identity once the page is upright, and for a page
    // without a right-angle /Rotate, which viewers show unturned).
    void displayMatrix(double out[6]) const;
    bool upright() const;
    // Before the first change: where the document shows its low-resolution view, puts the full
    // images back on every page (the view ends there); a turned page is turned upright. Either
    // parses the model anew, selects there what was selected and points each of `follow` at
    // its new layer (null when it has none). True when the page is ready (at once when it was);
    // false when the turn or a parse failed: page and model as they were, but for full images
    // already put back.
    bool prepareChange(std::initializer_list<PDFLayer**> follow = {});
    // Before a change of the model: saves the real page as the newest undo state (rect: the
    // changed area in points, null for the CropBox) and empties the redo stack.
    bool pushState(const double* rect);
    // After the change: writes the layers into the page and redraws the area; Selected: only
    // the selected layers are finished.
    enum class FinishedLayers : bool { All, Selected };
    bool storeContents(AVPageView view, const double* rect, FinishedLayers finished);
    bool undo(AVPageView view);
    bool redo(AVPageView view);
    bool canUndo() const;
    bool canRedo() const;
    void clearUndo();
    void clearRedo();
    void clear();

    // The wire-frame switch of the edited page; a display switch never marks the document as
    // needing a save.
    bool applyWireFrame(PageViews views);
    void removeWireFrame(PageViews views);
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
        // A state on the other side of the turn: the page put back whole, with its own model.
        std::shared_ptr<PageRestorePoint> whole;
        std::unique_ptr<PDFPage> model;
        double display[6] = {1, 0, 0, 1, 0, 0};
    };

    // Carries the selection and `follow` from the model to a fresh parse of the same content
    // (m: the old page space to the fresh one's).
    void followLayers(PDFPage& fresh, const double m[6], std::initializer_list<PDFLayer**> follow);
    // The first step of prepareChange: the full images back, the model read anew.
    bool takeFullImages(std::initializer_list<PDFLayer**> follow);
    // A fresh model of the page as it now stands; null (reported) when it cannot be parsed.
    std::unique_ptr<PDFPage> parsePage(int32_t n);
    // Tells the views that the page's geometry changed under them.
    void notifyGeometry();
    bool getPageRect(const double* rect, double out[4]);
    // Moves the newest entry of `from` onto the page and the page's state onto `to`.
    bool swapState(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view);
    // The same for a state on the other side of the turn: the page put back whole, the models
    // swapped.
    bool swapWhole(std::vector<Entry>& from, std::vector<Entry>& to, AVPageView view);
    static void pushFront(std::vector<Entry>& stack, Entry entry);
    // Takes the newest entry out (moved away before); an empty one fills the old end.
    static void dropFront(std::vector<Entry>& stack);
    static Entry emptyEntry();
    static void clearStack(std::vector<Entry>& stack);

    PDFTool* tool_;
    std::unique_ptr<PDFPage> model_;
    int32_t page_ = -1;
    PDFPage::MarkTest test_;
    ASInt32 testValue_;
    Clips clips_;
    int32_t depth_;
    std::vector<Entry> undo_; // newest first
    std::vector<Entry> redo_;
    std::unique_ptr<PDFContentBuf> buffer_;
    double display_[6] = {1, 0, 0, 1, 0, 0};
    // The state before the turn, until the next pushState takes it into its entry.
    std::shared_ptr<PageRestorePoint> turned_;
    std::unique_ptr<PDFPage> before_;
    double beforeDisplay_[6] = {1, 0, 0, 1, 0, 0};
};
