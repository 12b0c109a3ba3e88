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

// The runs open now, each over its document: a run inside another (the spot run inside its
// batch command) is the outer run's.
std::vector<UnwrittenRun*>& openRuns() {
    static std::vector<UnwrittenRun*> open;
    return open;
}

bool heldAlready(PDDoc doc) {
    return std::any_of(openRuns().begin(), openRuns().end(),
                       [&](const UnwrittenRun* run) { return run->document() == doc; });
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
// (reached), so a damaged object of a page the run never reads stays unread. A page the run
// changes by a key outside the list before reading its content is not put back by that key.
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
                if (std::none_of(std::begin(kEntriesBeforeContent),
                                 std::end(kEntriesBeforeContent),
                                 [&](const char* k) { return std::strcmp(k, key) == 0; }))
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
    });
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
    bool wrote = true;
    pdfTry([&] {
        wrote = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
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
    return wrote;
}
