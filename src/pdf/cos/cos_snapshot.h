// The values of a document's dictionaries, arrays and stream dictionaries at one moment, so that
// a run that failed or was cancelled half-way can put the document back as it was.
//
// Stream data are not copied: the host never rewrites a stream's data in place (a changed
// stream is a new stream and a new reference to it), so the references and the stream
// dictionaries are what a run changes. Objects made after the copy are destroyed when the
// document is put back (nothing refers to them any more).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "fpsdk/calls.h"

class CosSnapshot {
public:
    CosSnapshot();
    ~CosSnapshot();
    CosSnapshot(const CosSnapshot&) = delete;
    CosSnapshot& operator=(const CosSnapshot&) = delete;

    // Copies every indirect dictionary, array and stream dictionary of the document; false,
    // with nothing held, when the host raised on the way.
    bool take(CosDoc doc);
    // Copies only the indirect dictionaries, arrays and stream dictionaries reachable from root
    // (a page: its resources, contents, group and private data), never through the keys a page
    // tree, an annotation or an outline links back by ("Parent", "P", "Prev", "Next", "First",
    // "Last", "Annots", "B", "Dest", "A"), so its cost follows the page rather than the
    // document. Objects made afterwards are not tracked: restore leaves them, unreferenced.
    bool takeReachable(CosDoc doc, CosObj root);
    bool taken() const { return doc_ != nullptr; }
    // Puts back every held object whose value differs from its copy, destroys the indirect
    // objects made since, and answers how many objects it put back in changed. False when a held
    // object is gone (destroyed meanwhile) or the host raised; the objects up to then are back.
    bool restore(int* changed = nullptr);
    void clear();

    struct Value;

private:
    struct Held;
    CosDoc doc_ = nullptr;
    std::vector<Held> held_;
    std::unordered_set<int32_t> ids_; // every indirect object there was
    bool tracksNew_ = true;
};
