// The screening tool's selection of page objects in the host page view: the interpreted content
// of the page being edited, selection changes from clicks and dragged rectangles (device pixels
// of the page view), the drawn selection, what is selected, selecting objects like the selected
// ones, and giving the selected objects the halftone of one of the tool's screening parameter
// sets. Host thread only.
#pragma once

#include <memory>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/doc/screening_params.h"
#include "pdf/doc/view_refresh.h"

class PDFHalftone;
class PDFLayer;
class PDFPage;
class PDFTool;
class SColTable;

class ScreenSelection {
public:
    // What describeSelection counts.
    struct Counts {
        int images = 0;      // image XObjects and inline images
        int imageMasks = 0;  // image masks of both kinds
        int shadings = 0;
        int paths = 0;
        int texts = 0;
        int transparent = 0; // objects painted with transparency
        int overprint = 0;   // filled with fill overprint on, or stroked with stroke overprint on
    };

    // The tool's document (its document, font folders and message list are used).
    explicit ScreenSelection(PDFTool* tool);
    ~ScreenSelection();
    ScreenSelection(const ScreenSelection&) = delete;
    ScreenSelection& operator=(const ScreenSelection&) = delete;

    // One screening parameter set with its colour table (copied; null: the process inks).
    int addParameterSet(const ScreeningParams& params, const SColTable* inks);
    int setCount() const { return static_cast<int>(sets_.size()); }
    // The index of the first set that the halftone was made from, -1 when none.
    int findParameterSet(PDFHalftone& halftone) const;

    // Interprets the page the view shows; on failure adds error 200 with the interpreter's text
    // to the document's messages, forgets the view and answers false.
    bool loadPage(AVPageView pageView);

    // Whether a selecting click or rectangle adds to the selection or replaces it.
    enum class SelectionChange : bool { Added, Replaced };
    // The object a click takes: the top one at the point, or the one under the selected one
    // there, in its place.
    enum class HitObject : bool { Top, UnderSelected };
    // Device pixels of the page view. Replaced (with the top object) drops the selection first.
    void selectAt(int x, int y, SelectionChange replace, HitObject cycle);
    void deselectAt(int x, int y);
    void selectInRect(const AVDevRect& rect, SelectionChange replace);
    void deselectInRect(const AVDevRect& rect);
    void deselectAll();
    void invertSelection();
    // The drawable objects sharing a fill or stroke colour (in any pairing) with the last
    // selected object that has colours; the selected ones stay.
    void selectSameColour();
    // The drawable objects of the selected objects' kinds (an image kind brings its inline or
    // XObject twin along).
    void selectSameKind();
    // The drawable objects screened with the halftone made from the set.
    void selectByParameterSet(int index);

    // Outlines the selected objects' boxes in green.
    void drawSelection();
    // The selected objects' box grown by 2 pixels; drawNow has the view draw at once.
    void invalidateSelection(ViewRedraw redraw);

    // The counts of the selected objects and the index of the set whose halftone they all
    // carry: -2 when they carry different ones, -1 when none is selected or carries one.
    int describeSelection(Counts& out);
    // The set's halftone (made on first use and kept) for the selected objects of the parsed
    // page; an index outside the sets takes their halftone away. Answers the objects changed.
    // The document's page changes only when writePage writes the parsed page back.
    int applyParameterSet(int index);
    // Writes the parsed page as the page's contents and drops the resources no layer uses any
    // more; false when there is no page or the writing failed.
    bool writePage();
    // Forgets the page, its view and its changes.
    void closePage();
    // The sets are given anew (their halftones made so far stay known).
    void clearParameterSets();
    // A halftone of the document that the sets' halftones are looked up among.
    void addKnownHalftone(CosObj obj);

    PDFPage* page() const { return page_.get(); }
    AVPageView pageView() const { return pageView_; }
    int pageNumber() const { return pageNumber_; }
    bool changed() const { return changed_; }
    // The halftones made for the sets so far.
    int halftoneCount() const { return static_cast<int>(halftones_.size()); }

private:
    // The device point as a page point (16.16).
    bool devicePoint(int x, int y, ASFixed out[2]) const;
    bool deviceRect(const AVDevRect& rect, ASFixed out[4]) const;
    // What is hit at the device point, one entry per top-level layer, topmost first: the layer,
    // or the open forms around the layer hit inside them and that layer.
    std::vector<std::vector<PDFLayer*>> layersAt(int x, int y) const;
    // The halftone made from the set so far, or null.
    PDFHalftone* halftoneOf(int index) const;

    PDFTool* tool_;
    std::vector<std::unique_ptr<PDFHalftone>> halftones_;
    std::vector<ScreeningParams> sets_;
    std::vector<std::unique_ptr<SColTable>> tables_;
    AVPageView pageView_ = nullptr;
    std::unique_ptr<PDFPage> page_;
    int pageNumber_ = -1;
    bool changed_ = false;
};
