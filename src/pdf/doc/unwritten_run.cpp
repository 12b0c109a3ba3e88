#include "pdf/doc/unwritten_run.h"

#include <algorithm>
#include <vector>

#include "pdf/cos/cos_access.h"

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
        if (!before_.take(PDDocGetCosDoc(doc_)))
            return;
        if (neededSave_)
            PDDocClearFlags(doc_, PDDocNeedsSave);
    });
    open_ = open_ && before_.taken();
    if (open_)
        held.push_back(doc_);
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
            before_.restore();
            PDDocClearFlags(doc_, PDDocNeedsSave);
        }
        if (neededSave_)
            PDDocSetFlags(doc_, PDDocNeedsSave);
    });
    before_.clear();
    return wrote;
}
