#include "pdf/doc/unwritten_run.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/content/page_contents_read.h"
#include "pdf/cos/cos_access.h"

namespace {

// What a page's part of the copy does not follow: the keys that lead to other pages or back up
// the tree, and thumbnails.
const char* const kNotFollowed[] = {"Parent", "P",     "Prev",  "Next", "First",
                                    "Last",   "Dest",  "A",     "B",    "Thumb",
                                    "Popup",  "IRT",   "StructTreeRoot"};

// What a run may change of a page it acquired before it reads the page's content (its
// resources and its annotations', its private data and record, its group and boxes). The
// page's other entries (its content, thumbnail) are read only with the content: a reference
// among them may be damaged, and a run that never reads it says nothing of it.
const char* const kEntriesBeforeContent[] = {
    "Type",     "Resources",    "Annots",         "KRVS_Tools",   "PieceInfo",
    "Group",    "LastModified", "MediaBox",       "CropBox",      "BleedBox",
    "TrimBox",  "ArtBox",       "Rotate",         "UserUnit",     "BoxColorInfo",
    "SeparationInfo", "OutputIntents"};

// The page's other keys, of those a page may hold, that a run could add.
const char* const kAddedBeforeContent[] = {"Contents", "Thumb",   "StructParents", "Tabs", "AA",
                                           "Metadata", "Dur",     "Trans",         "PZ",   "ID",
                                           "VP",       "PresSteps", "B"};

bool beforeContent(const char* key) {
    return std::any_of(std::begin(kEntriesBeforeContent), std::end(kEntriesBeforeContent),
                       [&](const char* k) { return std::strcmp(k, key) == 0; });
}

// The runs open now, each over its document: a run inside another (the spot run inside its
// batch command) is the outer run's.
std::vector<UnwrittenRun*>& openRuns() {
    static std::vector<UnwrittenRun*> open;
    return open;
}

UnwrittenRun* runOver(PDDoc doc) {
    for (UnwrittenRun* run : openRuns())
        if (doc && run->document() == doc)
            return run;
    return nullptr;
}

bool heldAlready(PDDoc doc) {
    return runOver(doc) != nullptr;
}

// Every page a run changes it acquires first: the page's part of the copy is taken then,
// before the caller can change anything of it.
PDPage acquirePageHeld(PDDoc doc, ASInt32 pageNum);

constexpr ASUns32 kAcquireSelector = HFT_SELECTOR(PDModelHFTProcs, PDDocAcquirePage);

PDPage acquirePageHeld(PDDoc doc, ASInt32 pageNum) {
    auto displaced = CallReplacedProc(gPDModelHFT, kAcquireSelector, &acquirePageHeld);
    PDPage page = displaced(doc, pageNum);
    for (UnwrittenRun* run : openRuns())
        if (run->document() == doc)
            run->acquired(page);
    return page;
}

// Each page whose content a run reads (every run walks a page's content before it changes the
// content): the rest of its part is taken then.
void contentRead(CosObj page) {
    CosDoc cos = nullptr;
    if (!pdfTry([&] { cos = CosObjGetDoc(page); }))
        return;
    for (UnwrittenRun* run : openRuns())
        if (run->cosDocument() == cos)
            run->reached(page);
}

void hookPages(bool on) {
    PageContentsRead::setPageListener(on ? &contentRead : nullptr);
    pdfTry([&] {
        if (on)
            HFTReplaceEntry(gPDModelHFT, kAcquireSelector,
                            reinterpret_cast<HFTEntry>(&acquirePageHeld), gExtensionID, 1);
        else
            HFTUnreplaceEntry(gPDModelHFT, kAcquireSelector,
                              reinterpret_cast<HFTEntry>(&acquirePageHeld), gExtensionID);
    });
}

} // namespace

UnwrittenRun::UnwrittenRun(PDDoc doc) : doc_(doc) {
    if (!doc_ || heldAlready(doc_))
        return;
    open_ = pdfTry([&] {
        cos_ = PDDocGetCosDoc(doc_);
        neededSave_ = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
        // Without a copy nothing could be put back: the run goes on as it would without us.
        if (!takeCatalog())
            return;
        if (neededSave_)
            PDDocClearFlags(doc_, PDDocNeedsSave);
    });
    open_ = open_ && catalog_.taken();
    if (!open_)
        return;
    if (openRuns().empty())
        hookPages(true);
    openRuns().push_back(this);
}

// The catalog as it stands, without what it names. Taken before the run starts: a run may
// change it (an output intent, the inks' record) before it reaches any page.
bool UnwrittenRun::takeCatalog() {
    const CosObj catalog = CosDocGetRoot(cos_);
    std::vector<std::string> keys;
    for (const PDFEntry& e : pdfEntries(catalog))
        keys.push_back(ASAtomGetString(CosNameValue(e.key)));
    std::vector<const char*> all;
    for (const std::string& k : keys)
        all.push_back(k.c_str());
    return catalog_.takeReachableFrom(cos_, {catalog}, all.data(), all.size());
}

// A page the run acquired: the entries it may change before it reads the content (the list
// above) and what they reach. The rest of the page's part is taken when its content is read
// (reached), so a damaged object of a page the run never reads stays unread. Of the page's
// other keys, those it lacks are held as absent, so that one the run adds before it reads the
// content goes again. One the page has that the run changes or removes before reading its
// content is not put back by that key: its value cannot be held without reading what it names.
// A part that cannot be taken leaves the run unable to be put back whole: it is then kept as
// the run left it.
void UnwrittenRun::acquired(PDPage page) {
    if (!open_ || !whole_ || !page)
        return;
    pdfTry([&] {
        const CosObj obj = PDPageGetCosObj(page);
        const int32_t id = CosObjIsIndirect(obj) ? CosObjGetID(obj) : -1;
        if (pages_.count(id) || !acquired_.insert(id).second)
            return;
        if (!before_.addEntriesOf(cos_, obj, kEntriesBeforeContent,
                                  std::size(kEntriesBeforeContent), kNotFollowed,
                                  std::size(kNotFollowed)))
            whole_ = false;
        // The page's other keys a run may add before it reads the content, where the page has
        // none: taken out again (whether a key is there reads nothing it names).
        std::vector<const char*> keys;
        for (const char* key : kAddedBeforeContent)
            if (!pdfDictKnown(obj, key))
                keys.push_back(key);
        if (!keys.empty() && !before_.addAbsent(cos_, obj, keys.data(), keys.size()))
            whole_ = false;
        if (byValue_)
            takeValue(obj, false);
    });
}

void UnwrittenRun::reached(CosObj obj) {
    if (!open_ || !whole_)
        return;
    pdfTry([&] {
        const int32_t id = CosObjIsIndirect(obj) ? CosObjGetID(obj) : -1;
        if (!pages_.insert(id).second)
            return;
        bool taken = false;
        if (acquired_.count(id)) {
            // The entries copied at the page's acquisition stand: the others join them.
            std::vector<std::string> rest;
            for (const PDFEntry& e : pdfEntries(obj)) {
                const char* key = ASAtomGetString(CosNameValue(e.key));
                if (!beforeContent(key))
                    rest.emplace_back(key);
            }
            std::vector<const char*> keys;
            for (const std::string& k : rest)
                keys.push_back(k.c_str());
            taken = before_.addEntriesOf(cos_, obj, keys.data(), keys.size(), kNotFollowed,
                                         std::size(kNotFollowed));
        } else {
            taken = before_.addReachableFrom(cos_, obj, kNotFollowed, std::size(kNotFollowed));
        }
        whole_ = whole_ && taken;
        if (byValue_)
            takeValue(obj, true);
    });
}

// The page's value beside its copy: the entries before its content when the run acquired it,
// the rest when it reads the content (neither taken again).
void UnwrittenRun::takeValue(CosObj page, bool reached) {
    const int32_t id = CosObjIsIndirect(page) ? CosObjGetID(page) : -1;
    auto [at, fresh] = values_.try_emplace(id);
    PageValue& v = at->second;
    if (fresh) {
        v.page = page;
        cosEntriesImage(page, kEntriesBeforeContent, std::size(kEntriesBeforeContent),
                        ImageKeys::Only, kNotFollowed, std::size(kNotFollowed), v.entries);
    }
    if (reached && !v.reached) {
        v.reached = true;
        cosEntriesImage(page, kEntriesBeforeContent, std::size(kEntriesBeforeContent),
                        ImageKeys::Others, kNotFollowed, std::size(kNotFollowed), v.rest);
    }
}

void UnwrittenRun::judgedByValue(PDDoc doc) {
    UnwrittenRun* run = runOver(doc);
    if (!run || run->byValue_ || !run->whole_)
        return;
    run->byValue_ = true;
    // The pages the run came to already, as they are still.
    pdfTry([&] {
        for (int32_t id : run->acquired_)
            run->takeValue(CosDocGetObjByID(run->cos_, id), false);
        for (int32_t id : run->pages_)
            run->takeValue(CosDocGetObjByID(run->cos_, id), true);
    });
}

void UnwrittenRun::madeNothingOver(PDDoc doc) {
    if (UnwrittenRun* run = runOver(doc))
        run->madeNothing();
}

bool UnwrittenRun::writing(PDDoc doc) {
    const UnwrittenRun* run = runOver(doc);
    return !run || run->wrote();
}

// The flag, or under a judgement by value what the flag's changes came to: every page the run
// came to and the catalog read as before, or the run wrote.
bool UnwrittenRun::wrote() const {
    if (nothing_)
        return false;
    bool flagged = true;
    if (!pdfTry([&] { flagged = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0; }))
        return true;
    if (!flagged || !byValue_ || !whole_)
        return flagged;
    if (!catalog_.unchanged())
        return true;
    for (const auto& [id, v] : values_) {
        CosValueImage now;
        if (!cosEntriesImage(v.page, kEntriesBeforeContent, std::size(kEntriesBeforeContent),
                             ImageKeys::Only, kNotFollowed, std::size(kNotFollowed), now) ||
            !cosSameValue(v.entries, now))
            return true;
        // A page whose content the run never read cannot be judged by what its other entries
        // name (reading them might read a damaged object): it is taken as written.
        if (!v.reached ||
            !cosEntriesImage(v.page, kEntriesBeforeContent, std::size(kEntriesBeforeContent),
                             ImageKeys::Others, kNotFollowed, std::size(kNotFollowed), now) ||
            !cosSameValue(v.rest, now))
            return true;
    }
    return false;
}

UnwrittenRun::~UnwrittenRun() {
    finish();
}

bool UnwrittenRun::finish() {
    if (!open_)
        return true;
    open_ = false;
    std::vector<UnwrittenRun*>& open = openRuns();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (open.empty())
        hookPages(false);
    const bool wrote = this->wrote();
    pdfTry([&] {
        if (!wrote && whole_) {
            // The host marks the objects put back as changed: the flag is cleared again.
            catalog_.restore();
            before_.restore();
            PDDocClearFlags(doc_, PDDocNeedsSave);
        }
        if (neededSave_)
            PDDocSetFlags(doc_, PDDocNeedsSave);
    });
    before_.clear();
    catalog_.clear();
    pages_.clear();
    acquired_.clear();
    values_.clear();
    byValue_ = false;
    nothing_ = false;
    return wrote;
}
