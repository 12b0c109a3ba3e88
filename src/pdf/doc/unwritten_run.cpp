#include "pdf/doc/unwritten_run.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The documents a run is held over now: a run inside another (the spot run inside its batch
// command) is the outer run's.
std::vector<PDDoc>& heldDocuments() {
    static std::vector<PDDoc> held;
    return held;
}

} // namespace

UnwrittenRun::UnwrittenRun(PDDoc doc) : doc_(doc) {
    std::vector<PDDoc>& held = heldDocuments();
    if (!doc_ || std::find(held.begin(), held.end(), doc_) != held.end())
        return;
    open_ = pdfTry([&] {
        neededSave_ = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
        // Without a copy nothing could be put back: the run goes on as it would without us.
        if (!takeRunObjects())
            return;
        if (neededSave_)
            PDDocClearFlags(doc_, PDDocNeedsSave);
    });
    open_ = open_ && before_.taken();
    if (open_)
        held.push_back(doc_);
}

// What a run may change: the catalog's own entries, and what each page reaches (its
// resources, contents, annotations and their appearances, its private data), never through the
// keys that lead to other pages or back up the tree, nor into thumbnails. Only what the run
// itself reads is read: a damaged object elsewhere stays unread.
bool UnwrittenRun::takeRunObjects() {
    static const char* const kNotFollowed[] = {"Parent", "P",     "Prev",  "Next", "First",
                                               "Last",   "Dest",  "A",     "B",    "Thumb",
                                               "Popup",  "IRT",   "StructTreeRoot"};
    CosDoc cos = PDDocGetCosDoc(doc_);
    std::vector<CosObj> roots;
    const int32_t pages = PDDocGetNumPages(doc_);
    for (int32_t p = 0; p < pages; ++p) {
        PageHolder page(doc_, p);
        roots.push_back(page.obj());
    }
    if (!before_.takeReachableFrom(cos, roots, kNotFollowed, std::size(kNotFollowed)))
        return false;
    // The catalog as it stands, without what it names.
    const CosObj catalog = CosDocGetRoot(cos);
    std::vector<std::string> keys;
    for (const PDFEntry& e : pdfEntries(catalog))
        keys.push_back(ASAtomGetString(CosNameValue(e.key)));
    std::vector<const char*> all;
    for (const std::string& k : keys)
        all.push_back(k.c_str());
    return catalog_.takeReachableFrom(cos, {catalog}, all.data(), all.size());
}

UnwrittenRun::~UnwrittenRun() {
    finish();
}

bool UnwrittenRun::finish() {
    if (!open_)
        return true;
    open_ = false;
    std::vector<PDDoc>& held = heldDocuments();
    held.erase(std::remove(held.begin(), held.end(), doc_), held.end());
    bool wrote = true;
    pdfTry([&] {
        wrote = (PDDocGetFlags(doc_) & PDDocNeedsSave) != 0;
        if (!wrote) {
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
    return wrote;
}
