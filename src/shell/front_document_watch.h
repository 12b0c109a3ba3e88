// What the plug-in does when another document comes to the front or a document opens: the
// watcher remembers the front document (the tool windows' shared one is set where a window it
// opens must bind to the new document, and by the windows themselves otherwise); a PDF/VT
// document opens the PDF/VT record window by itself (when its option is on) and an ordinary one
// closes a window that opened by itself; report and compare documents hand over to their tools;
// a document with the variable-data marks group starts the barcode editor. The launches go through
// a table so that a test can record them. Host thread only.
#pragma once

#include "fpsdk/calls.h"

struct FrontDocumentLaunches {
    // The tool palette at its first tool (the report tool), when it is not shown.
    void (*openReportPalette)();
    // The report tool's handling of a report document brought to the front after another.
    void (*linkReport)(AVDoc front, AVDoc previous);
    // Deferred to the next idle time (30 ticks), only while no frame tool is open.
    void (*scheduleCompare)(AVDoc doc);
    void (*scheduleBarcode)(AVDoc doc);
    void (*openRecordWindow)();
    void (*closeAutoStartedRecordWindow)();
    // The report version a document shows in the report tool (its informer), and the version of
    // the report data on its first page.
    int (*informerVersion)(AVDoc doc);
    int (*reportVersion)(AVDoc doc);
};

// The plug-in's own launches, with its windows (the windows part's).
FrontDocumentLaunches DefaultFrontDocumentLaunches();

class FrontDocumentWatch {
public:
    explicit FrontDocumentWatch(const FrontDocumentLaunches& launches) : launches_(launches) {}

    // Another document (or none) came to the front.
    void FrontChanged(AVDoc front);
    // A document finished opening (error: the host's opening error, 0 when it opened).
    void DidOpen(AVDoc doc, int error);
    // A document is closing: a remembered one is forgotten.
    void Closing(AVDoc doc);
    AVDoc remembered() const { return front_; }

private:
    FrontDocumentLaunches launches_;
    AVDoc front_ = nullptr;
};

// The version the report data of the tools are written with.
inline constexpr int kToolDataVersion = 21;
