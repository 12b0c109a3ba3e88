// The two display switches of heavy documents, kept by the host by name for as long as it runs:
// the alternate view ("KRVS:ViewAlternate": images shown by their low-resolution alternates)
// and the wire-frame view ("KRVS:ViewWireframe": the shown page drawn as a wire frame). 1 is
// on, 2 off; a switch never set is off. The object brings a document into the state the
// switches ask for and back; switching the view never counts as a change of the document.
#pragma once

#include <memory>

#include "fpsdk/calls.h"
#include "pdf/doc/view_refresh.h"

class AnyInfo;

class AltViewSwitch {
public:
    // Sets the wire-frame switch off.
    AltViewSwitch();
    ~AltViewSwitch();
    AltViewSwitch(const AltViewSwitch&) = delete;
    AltViewSwitch& operator=(const AltViewSwitch&) = delete;

    static bool isViewAlternateMarked();
    static bool isViewWireframeMarked();
    static void setViewAlternateMarked(bool on);
    static void setViewWireframeMarked(bool on);

    // The first page carries "KRVS_LowRes" or "KRVS_WireDoc".
    static bool hasLowResPages(PDDoc doc);
    static bool hasWireDoc(PDDoc doc);
    // The switch is on, and a live view given has a document in that state (a dead view, or
    // none, lets the switch alone decide).
    static bool isAlternateActive(AVDoc view);
    static bool isWireframeActive(AVDoc view);
    static bool isAnyActive(AVDoc view);

    // Brings the document into the switches' state; the wire frame goes onto the given page.
    // Redrawn has the host refresh the views of the pages changed.
    bool apply(PDDoc doc, int page, PageViews redraw);
    // Takes wire frame and low-resolution images away (when a document closes).
    bool restoreNormal(PDDoc doc, PageViews redraw);

    // The messages of the last document run.
    AnyInfo& info() { return *info_; }

private:
    // The state a run brings the document into: the switches', or the normal view.
    enum class ViewState : bool { Switched, Normal };
    bool run(PDDoc doc, int page, PageViews views, ViewState target);

    std::unique_ptr<AnyInfo> info_;
};
