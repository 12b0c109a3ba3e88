// The host's records behind CosDoc and PDDoc handles and the encoding of CosObj handles.
//
// A CosObj handle is a value: kind in bits 62-63 (0 the null object, 1 indirect, 2 direct),
// the document's serial number in bits 40-59, and then either the generation (bits 24-39) and
// object number (bits 0-23) of an indirect object, or the slot of a direct object and its use.
// The document keeps every direct object it handed out (one slot per container or string, one
// per scalar value) until the handle is let go (CosObjDestroy), so handles stay valid for its
// life; after it closes its handles raise cosErrInvalidObj.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fpsdk/pd_types.h"
#include "pdf/fz_engine.h"
#include "pdf/page_order.h"
#include "pdf/pd_open.h"

struct _t_PDPage;

namespace fphost {

// The direct objects a document handed out, each in a slot its handles name, kept until the
// document closes or the handle is let go. Containers and strings are told apart by identity;
// integers, reals and names by value, since a value no one can change is the same value wherever
// it was read: a run that reads the same numbers and names from every page of a long document
// keeps each once, not once per page. The index is open addressing over one array of 8-byte
// entries, since a record run hands out millions of handles and a node per entry made every
// lookup a cache miss. A handle names its slot (bits 0-31) and the slot's use (bits 32-39): a
// slot let go serves a later object under its next use, so a long run that lets go of what it
// made keeps slots for what it holds, and a handle of the earlier use still raises; a slot whose
// uses are spent is not taken again.
class DirectSlots {
public:
    static constexpr uint64_t kNone = ~uint64_t{0};
    DirectSlots() = default;
    DirectSlots(const DirectSlots&) = delete;
    DirectSlots& operator=(const DirectSlots&) = delete;
    // The handle value of obj, entered (and kept) when it has none. A scalar made anew that
    // another handle holds by value takes that handle's slot.
    uint64_t handOut(pdf_obj* obj);
    // A slot of its own for a new string (kept, not indexed: no one else can reach it yet).
    uint64_t handOutNew(pdf_obj* obj);
    // The object of a handle value; null when it was never handed out or was let go.
    pdf_obj* at(uint64_t id) const {
        const uint64_t slot = id & 0xFFFFFFFFu;
        return slot < slots_.size() && uses_[slot] == (id >> 32) ? slots_[slot] : nullptr;
    }
    // Lets go of a container or string (its handle raises from then on); a scalar held by
    // value stays, as other handles may name it.
    void release(uint64_t id);
    // Slots holding an object.
    size_t size() const { return slots_.size() - free_.size() - spent_; }
    // Drops every object kept (as the document closes, before its engine document goes).
    void dropAll();

private:
    struct Entry {
        uint32_t slot = 0; // slot + 1; 0 for an empty entry
        uint32_t tag = 0;  // the key's hash, high bits; its home in the array is tag & mask
    };
    static bool byValue(pdf_obj* obj);
    static uint32_t tagOf(pdf_obj* obj);
    bool same(uint32_t slot, pdf_obj* obj, bool value) const;
    void grow();
    void erase(uint32_t slot);
    uint32_t push(pdf_obj* obj);
    uint64_t idOf(uint32_t slot) const { return (uint64_t{uses_[slot]} << 32) | slot; }
    std::vector<pdf_obj*> slots_;
    std::vector<uint8_t> uses_;  // a slot's use, counted from 0
    std::vector<uint32_t> free_; // slots let go, to be taken again
    size_t spent_ = 0;           // slots let go in their last use
    std::vector<Entry> entries_; // a power of two long, at most three quarters full
    size_t used_ = 0;
};

} // namespace fphost

struct _t_CosDoc {
    pdf_document* pdf = nullptr;
    uint32_t serial = 0;
    fphost::DirectSlots direct; // direct objects handed out, kept
    // Indirect references made, kept: those of generation 0 by object number (nearly all of
    // them, asked for on every call that names an indirect object), the rest by their handle's
    // low bits.
    std::vector<pdf_obj*> refsByNumber;
    std::unordered_map<uint64_t, pdf_obj*> refs;
    std::set<ASStm> openStreams; // closed with the document
    // The name objects of the keys put through the host, one a key text (up to kKeyNamesHeld
    // of them): a run putting the same few keys into thousands of dictionaries keeps each name
    // once, where the engine makes a name object a put.
    static constexpr size_t kKeyNamesHeld = 4096;
    std::unordered_map<std::string, pdf_obj*> keyNames;
    bool dirty = false;
    // Saved with its objects renumbered as they were written (PDSaveLastWrite): its handles
    // name other objects since, and it is not saved again.
    bool renumbered = false;
    uint64_t edits = 0;     // changes made through the host, counted to tell when a cache is stale
    uint64_t treeEdits = 0; // those of `edits` that may have changed the page tree
    // The engine's own page map is loaded (`enginePageNumber`) for the tree as it stood at
    // `engineMapEdits`: the engine's drawing then finds a page by number without walking the
    // tree. The engine does not follow edits in it, so any edit that may move pages drops it.
    bool engineMapHeld = false;
    uint64_t engineMapEdits = 0;
    bool engineMapRepaired = false; // the engine had rebuilt its table when the map was taken
    uint64_t engineMapRefused = ~uint64_t{0}; // `treeEdits` when the tree was found unfit for it
    // The document as last opened or saved, kept only for the objects changed since (each value
    // taken just before its first change), so that an undo back to that state leaves nothing
    // unsaved. Objects made since need no record: nothing that was there can refer to one
    // without having changed itself.
    struct SavedState {
        struct Value {
            pdf_obj* value = nullptr; // a deep copy (owned); null: the number was free
            bool stream = false;
        };
        std::unordered_map<int, Value> values;
        int length = 0;        // the object table's length then
        bool followed = false; // false: none taken, or a change this record cannot follow
        uint64_t comparedAt = ~uint64_t{0}; // `edits` when last compared
        bool same = false;                  // the answer then
    } saved;
    struct _t_PDDoc* pd = nullptr;

    ~_t_CosDoc();
};

struct _t_PDDoc {
    std::unique_ptr<_t_CosDoc> cos;
    std::string path;      // empty for a new document
    ASFile file = nullptr; // read handle on path, opened on request
    ASInt32 flags = 0;
    int refs = 1; // the opener's reference; the document closes when the last goes
    std::unordered_map<int, std::unique_ptr<_t_PDPage>> pages; // by object number
    // Pages still held when a save renumbered the document: refused from then on, kept until
    // their holders let go.
    std::vector<std::unique_ptr<_t_PDPage>> stalePages;
    std::shared_ptr<void> oc;      // optional-content state, made on first use
    std::shared_ptr<void> outline; // the outline's links as last walked
    bool savedWhole = false;       // written whole in this session
    bool locked = false;           // encrypted, no password given yet (only while it opens)
    // Passwords of an encrypted document: the one it opened with (kept to put its key back
    // after a wrong one is tried; wiped when the document goes), the owner password given
    // (everything allowed), a password source asked for it once and what it gave refused,
    // passwords refused, and a permission refused to a request.
    struct Secret {
        std::string text;
        Secret() = default;
        Secret(const Secret&) = delete;
        Secret& operator=(const Secret&) = delete;
        void set(const char* value);
        ~Secret();
    } openPassword;
    bool ownerAuthorized = false;
    bool ownerAsked = false;
    bool ownerRefused = false;
    int passwordsRefused = 0;
    bool permissionRefused = false;
    bool lastSaveWrittenWhole = false;  // the last save asked for an increment, wrote all
    std::vector<std::string> saveNotes; // increments written whole, one line each
    int lengthFixesSeen = 0;            // stream lengths found wrong, as far as the flags tell
    bool engineRepairSeen = false;      // the engine rebuilt the xref, as far as the flags tell
    // What was repaired or lost, one line each, for the person running the host.
    std::vector<std::string> repairNotes;
    // The page tree was walked whole (and repaired) at open or since, or was built here: its
    // pages are found without checks.
    bool pageTreeWhole = false;
    long pageTreeKidsChecked = 0; // by lookups of pages while it was not
    // The pages of a whole tree in order (object number, generation), valid while the document
    // has had no edit that may have changed the tree since it was taken (`pageMapEdits`, against
    // the CosDoc's `treeEdits`); empty when the tree is not as the engine's lookup expects it,
    // so lookups go through the engine. Where the tree is typed and linked by Parents
    // throughout, it numbers the pages as the engine would count them (-1 for a page listed
    // twice); otherwise it keeps no numbers.
    fphost::PageOrder pageMap;
    uint64_t pageMapEdits = ~uint64_t{0};
    // The objects of a mapped tree: numbers of its indirect objects (nodes, pages, the catalog,
    // Kids arrays of their own), and the engine objects holding its entries (their
    // dictionaries, direct Kids arrays). An edit of any other object leaves the map as it is.
    std::unordered_set<int> pageMapObjects;
    std::unordered_set<const pdf_obj*> pageMapContainers;
    // The arrays among those containers (the Kids arrays, a few): an array's edit, made far more
    // often than a tree's, is checked here without a look into the set of every page.
    std::unordered_set<const pdf_obj*> pageMapArrays;
    bool pageMapRepaired = false; // the engine had rebuilt its table when the map was taken
    // The last map taken lists every page and numbers them: an edit may then take the map anew
    // before it rather than leave it to the engine's walk.
    bool pageMapFit = true;

    ~_t_PDDoc();
};

struct _t_PDPage {
    PDDoc doc;
    int num; // object number of the page dictionary
    int gen;
    int refCount = 0;
    bool stale = false; // held over a save that renumbered its document: names another object
};

namespace fphost {

// The document of a serial number; null once closed.
CosDoc cosDocBySerial(uint32_t serial);
// The checked document of a handle (raises genErrBadParm for null or closed ones).
CosDoc checkCosDoc(CosDoc doc);
// After a save renumbered the document: every object handle and page taken before it names
// the object that had its number then, so each is refused (cosErrInvalidObj) from here on
// rather than read as another object. Handles and pages taken afterwards work.
void refuseHandlesBeforeRenumbering(PDDoc doc);
PDDoc checkPDDoc(PDDoc doc);
// A page held (raises genErrBadParm for a released one), whose object may be read: a page held
// over a save that renumbered its document raises cosErrInvalidObj.
_t_PDPage* checkPage(PDPage page);
// A page held, read or not: its document is still its document.
_t_PDPage* checkPageHeld(PDPage page);

// A new document record over an engine document (taking it over).
std::unique_ptr<_t_CosDoc> newCosDoc(pdf_document* pdf);

// Handle encoding.
CosObj nullHandle();
bool isNullHandle(CosObj obj);
// The handle of an engine object reached in doc (borrowed pointer; null gives the null object).
CosObj handleOf(CosDoc doc, pdf_obj* obj);
// The handle of a direct object just made and not yet handed out (borrowed pointer). A new
// string is a value no one else holds, so it is not entered in the index: a later read of it
// from its container takes a handle of its own, and handles of strings compare by value.
// Everything else is entered as by `handleOf`.
CosObj handleOfNew(CosDoc doc, pdf_obj* obj);
// The engine object of a handle (borrowed; an indirect reference for indirect objects) and its
// document; raises cosErrInvalidObj for stale handles. The null object gives nullptr.
pdf_obj* objOf(CosObj obj, CosDoc* doc = nullptr);
CosDoc docOf(CosObj obj); // null for the null object

// Notes a change that leaves the page tree alone (contents, annotations, information) for the
// needs-save flag; Cos edits go through `markEdited`, edits of the tree through
// `markPageTreeEdited`.
void markDirty(CosDoc doc);
// Notes a change of `obj` (borrowed: an indirect reference or a direct object; a dictionary's
// entry `key`, or with a null key an array's items or the whole object) like `markDirty`, and
// for the page map when the object and key may be part of the page tree.
void markEdited(CosDoc doc, pdf_obj* obj, const char* key);
// Notes a change that may have changed the page tree (pages inserted, deleted, moved, the tree
// repaired); the needs-save flag is the caller's.
void markPageTreeEdited(CosDoc doc);
// Drops the engine's page map where it is held (engine calls only, never throws).
void releaseEngineMap(CosDoc doc);

// The saved state (`_t_CosDoc::saved`). Taking it forgets what was kept: the document as it
// now stands is the one a file holds.
void takeSavedState(CosDoc doc);
// Before a change of an existing object (an indirect reference, or a direct object held by one;
// the trailer and objects made since need no note, or cannot be followed).
void noteWillChange(CosDoc doc, pdf_obj* obj);
// A change the saved state cannot follow: the document holds unsaved changes until its next
// save.
void noteUnfollowedChange(CosDoc doc);
// A value about to be stored in `container`: a direct dictionary or array that another object
// holds already would be shared, and a change through one holder could not be followed.
void noteLinked(CosDoc doc, pdf_obj* container, pdf_obj* value);
// A new indirect object took number `num` (a number that was free then cannot be followed).
void noteObjectMade(CosDoc doc, pdf_obj* ref);
// Whether every object changed since the saved state holds its value then again.
bool holdsSavedState(CosDoc doc);

// A new indirect stream of the bytes, which the host encodes by the Filter of attrs (the
// stream's dictionary).
CosObj newEncodedStream(CosDoc doc, const std::string& data, CosObj attrs);

// Flags the document repaired and keeps `note` (once) for its report.
void noteRepair(PDDoc doc, const std::string& note);
// Notes that the engine could not read obj (an indirect reference) and gave null for it.
void noteUnreadable(CosDoc doc, pdf_obj* obj);

// The engine object of the page record (an indirect reference, borrowed).
pdf_obj* pageObj(_t_PDPage* page);

// Walks and repairs the document's page tree whole unless done already (before edits of the
// tree and saves, and when a check on the way to a page finds a fault); a change marks the
// document repaired.
void checkWholePageTree(PDDoc doc);
// Page `index` (below the page count) of the document, its path checked while the tree was not
// walked whole: its object number and generation; false when no page object is there.
bool lookupPage(PDDoc doc, int index, int* num, int* gen);
// The page number of a page object, -1 when it is not in the tree.
int pageNumberOf(PDDoc doc, pdf_obj* page);
// The page's number for the engine's drawing, which loads pages by number: where the host's
// page map is current the engine's own map is held as well, so the engine's load does not walk
// the tree once per page drawn.
int enginePageNumber(PDPage page);
// The engine's page `number`, which must be the page object `num`: a page the engine's map
// finds elsewhere (an edit the map missed) drops the map and is looked up again by the
// engine's walk. Engine calls only.
pdf_page* loadEnginePage(fz_context* ctx, CosDoc doc, int number, int num);
// Whether an edit of `obj` at `key` (as `markEdited` takes them) may change the page tree the
// document's page map was taken from; false when the map is out of date anyway.
bool editMayMovePages(PDDoc doc, pdf_obj* obj, const char* key);

} // namespace fphost
