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
    // As takeReachable from each of roots in turn (an object reached from two is held once),
    // with only the given keys left unfollowed. Restore also destroys the indirect objects a
    // held object came to name that the walk had neither reached nor seen named: made since,
    // they are referenced by nothing once the held objects are back. Objects made and named by
    // nothing held are not tracked.
    bool takeReachableFrom(CosDoc doc, const std::vector<CosObj>& roots,
                           const char* const* skippedKeys, size_t skippedCount);
    // Adds to a copy taken by takeReachableFrom (or to an empty one of doc) what root reaches
    // and the copy does not hold yet, with the same keys left unfollowed: a copy taken part by
    // part, each as a run comes to it. Objects held already are not read again. False, with
    // the copy as it was, when the host raised on the way.
    bool addReachableFrom(CosDoc doc, CosObj root, const char* const* skippedKeys,
                          size_t skippedCount);
    // Adds, of the dictionary dict, only the entries of the given keys (whether each is there,
    // and its value) and what their values reach, with skippedKeys unfollowed: the dictionary's
    // other entries are neither read (a reference among them stays unloaded) nor put back.
    // Restore puts these entries back after the objects held whole; a key held twice (absent,
    // then with a value) gets its first copy back.
    bool addEntriesOf(CosDoc doc, CosObj dict, const char* const* keys, size_t keyCount,
                      const char* const* skippedKeys, size_t skippedCount);
    // Holds the given keys of dict as absent: restore takes them out of it.
    bool addAbsent(CosDoc doc, CosObj dict, const char* const* keys, size_t keyCount);
    bool taken() const { return doc_ != nullptr; }
    // Puts back every held object whose value differs from its copy, destroys the indirect
    // objects made since, and answers how many objects it put back in changed. False when a held
    // object is gone (destroyed meanwhile) or the host raised; the objects up to then are back.
    bool restore(int* changed = nullptr);
    // True when every held object and entry reads as its copy (what restore would put back is
    // nothing); false when one differs, is gone or cannot be read.
    bool unchanged() const;
    void clear();

    struct Value;

private:
    struct Held;
    struct Entries;
    bool walkReachable(CosDoc doc, const std::vector<CosObj>& roots,
                       const char* const* skippedKeys, size_t skippedCount);
    bool addReachable(CosDoc doc, const std::vector<CosObj>& roots,
                      const char* const* skippedKeys, size_t skippedCount);
    std::unordered_set<int32_t> reached_; // held (takeReachableFrom, addReachableFrom)
    CosDoc doc_ = nullptr;
    std::vector<Held> held_;
    std::vector<Entries> entries_;
    std::unordered_set<int32_t> ids_; // every indirect object there was
    std::unordered_set<int32_t> seen_; // reached or named (takeReachableFrom)
    bool tracksNew_ = true;
};
