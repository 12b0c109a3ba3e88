// A run that writes nothing leaves the document's objects as it read them, in memory too.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "fpsdk/calls.h"
#include "pdf/cos/cos_snapshot.h"
#include "pdf/cos/cos_value_image.h"

// Held over one run of a tool on a document. A run decides only at its end whether it writes:
// before that it may enter spaces, helpers, copies of resources and records, and one that then
// converts, traps or coats nothing clears the document's needs-save flag and gives the file back
// as it read it. What it entered would still be in the document, and a later save for another
// reason (another tool's run, an edit, the window's File > Save) would write it. So what the
// run may change (the catalog's entries, what the pages reach) is copied before the run and put
// back, and what the run made and named there destroyed, when the run ends without the flag.
// The catalog's entries are copied as the run starts; of a page, what a run may change before
// it reads the content as the run acquires the page (and which of its other keys it lacks),
// the rest as it reads the content: a run reads only what it reaches.
//
// A run that takes out what it finds and writes it again (a coating replaced by itself) sets the
// flag though it changes nothing: such a run says so (judgedByValue), and is then judged by its
// pages' values, read as it reaches each page and again at its end, beside the catalog's.
//
// The flag is cleared for the run and set again after it when it was set before (an earlier
// edit not saved yet), so that the run is judged by what it did itself. A guard over a document
// another guard holds already does nothing: the run is part of the outer one.
class UnwrittenRun {
public:
    explicit UnwrittenRun(PDDoc doc);
    ~UnwrittenRun();
    UnwrittenRun(const UnwrittenRun&) = delete;
    UnwrittenRun& operator=(const UnwrittenRun&) = delete;

    // Ends the guard: the document put back when the run wrote nothing. True when it wrote
    // (or the guard holds nothing).
    bool finish();

    // The run over doc (when one is open) takes out what it finds and may write it again the
    // same: it has written only when a page it reached or the catalog reads otherwise at its
    // end. Said before the run changes anything.
    static void judgedByValue(PDDoc doc);
    // Whether the run open over doc has written so far, as its end would judge it (true when
    // none is open: the caller's changes stand).
    static bool writing(PDDoc doc);

    // The run says it made nothing (its count of what it wrote is none): whatever it entered on
    // the way is put back at its end, whatever the flag says.
    void madeNothing() { nothing_ = true; }
    // The same of the run open over doc, said by a caller whose work is all the run does (a
    // batch command's one engine call, under its command's guard).
    static void madeNothingOver(PDDoc doc);

    PDDoc document() const { return doc_; }
    CosDoc cosDocument() const { return cos_; }
    // The run acquired the page: the entries it may change before it reads the content are
    // copied, once.
    void acquired(PDPage page);
    // The run is about to read the page's content: the page's whole part is copied, once.
    void reached(CosObj page);

private:
    // A page's value as the run came to it: the entries it may change before its content (from
    // its acquisition), and the rest (from its content's reading).
    struct PageValue {
        CosObj page;
        CosValueImage entries;
        CosValueImage rest;
        bool reached = false;
    };
    bool takeCatalog();
    void takeValue(CosObj page, bool reached);
    bool wrote() const;
    bool byValue_ = false;
    bool nothing_ = false;
    std::unordered_map<int32_t, PageValue> values_;
    PDDoc doc_;
    CosDoc cos_ = nullptr;
    bool neededSave_ = false;
    bool open_ = false;
    bool whole_ = true; // every part reached taken
    CosSnapshot before_;
    CosSnapshot catalog_;
    std::unordered_set<int32_t> pages_;    // the page objects whose whole parts are taken
    std::unordered_set<int32_t> acquired_; // those whose entries before the content are
};
