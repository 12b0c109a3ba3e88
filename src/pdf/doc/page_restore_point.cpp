/*
 * Keeps copies of the entries of each indirect dictionary, array and stream dictionary a page
 * reaches, and writes them back into the same objects on restore, so references to those objects
 * stay good. capture walks from the page and fills kept_; restore goes through kept_ and can be
 * called repeatedly. Stream data is not kept, and the page tree and other pages are left out.
 */
#include "pdf/doc/page_restore_point.h"

#include <algorithm>
#include <set>
#include <utility>

#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

bool restoreIsContainer(CosType t) {
    return t == CosDict || t == CosArray || t == CosStream;
}

// Calls itself through restoreCopyDirect, which stops at indirect objects, so a copy covers one
// object and its direct parts and cannot run round a loop.
CosObj restoreCopyEntries(CosDoc cos, CosObj v);

// Direct parts copied, indirect objects shared.
CosObj restoreCopyDirect(CosDoc cos, CosObj v) {
    return CosObjIsIndirect(v) ? v : restoreCopyEntries(cos, v);
}

// A direct container with copies of the entries of v (itself direct or not).
CosObj restoreCopyEntries(CosDoc cos, CosObj v) {
    switch (CosObjGetType(v)) {
    case CosDict: {
        CosObj out = CosNewDict(cos, false, std::max(1, pdfDictSize(v)));
        for (const PDFEntry& e : pdfEntries(v))
            CosDictPut(out, CosNameValue(e.key), restoreCopyDirect(cos, e.value));
        return out;
    }
    case CosArray: {
        const int n = CosArrayLength(v);
        CosObj out = CosNewArray(cos, false, n);
        for (int i = 0; i < n; ++i)
            CosArrayPut(out, i, restoreCopyDirect(cos, CosArrayGet(v, i)));
        return out;
    }
    default:
        return pdfCopyObject(cos, v);
    }
}

// The object whose entries are kept: a stream's dictionary stands for the stream.
CosObj restoreEntriesOf(CosObj target) {
    return CosObjGetType(target) == CosStream ? CosStreamDict(target) : target;
}

bool restoreIsPageTreeNode(CosObj dict) {
    CosObj type = CosDictGetKeyString(dict, "Type");
    return pdfNameIs(type, "Page") || pdfNameIs(type, "Pages");
}

} // namespace

// Starts by dropping an earlier capture, and a failure part way leaves kept_ empty, so a later
// restore does not write back half a page.
bool PageRestorePoint::capture(PDDoc doc, int32_t page) {
    kept_.clear();
    cos_ = nullptr;
    if (!doc)
        return false;
    DURING
    PageHolder holder(doc, page);
    cos_ = PDDocGetCosDoc(doc);
    const CosObj root = holder.obj();
    std::set<std::pair<ASInt32, ASInt32>> seen;
    std::vector<std::pair<CosObj, bool>> pending{{root, true}};
    while (!pending.empty()) {
        const auto [obj, isRoot] = pending.back();
        pending.pop_back();
        const CosType type = CosObjGetType(obj);
        if (!restoreIsContainer(type))
            continue;
        CosObj entries = restoreEntriesOf(obj);
        // A direct container gets no record of its own, being part of the copy of the object
        // around it, but is still walked for the indirect objects inside it.
        if (CosObjIsIndirect(obj)) {
            if (!seen.insert({CosObjGetID(obj), CosObjGetGeneration(obj)}).second)
                continue;
            // The page tree and the other pages stay out: they are not this page's.
            if (!isRoot && type == CosDict && restoreIsPageTreeNode(obj))
                continue;
            kept_.push_back({obj, restoreCopyEntries(cos_, entries)});
        }
        if (CosObjGetType(entries) == CosArray) {
            for (int i = CosArrayLength(entries) - 1; i >= 0; --i)
                pending.push_back({CosArrayGet(entries, i), false});
            continue;
        }
        // The page's Parent is in its copy as a reference but is not followed. Parent entries
        // elsewhere are, so the field above a widget is kept too.
        for (const PDFEntry& e : pdfEntries(entries)) {
            if (isRoot && CosNameValue(e.key) == ASAtomFromString("Parent"))
                continue;
            pending.push_back({e.value, false});
        }
    }
    HANDLER
    kept_.clear();
    return false;
    END_HANDLER
    return true;
}

// Each object has its own error frame: one that fails makes the result false, and the rest are
// still restored. With nothing captured the result is true.
bool PageRestorePoint::restore() const {
    bool ok = true;
    for (const Kept& k : kept_) {
        DURING
        CosObj target = restoreEntriesOf(k.target);
        if (CosObjGetType(target) == CosArray) {
            for (int i = CosArrayLength(target) - 1; i >= 0; --i)
                CosArrayRemoveNth(target, i);
            // Copies again: the kept entries stay as captured for a later restore.
            const int n = CosArrayLength(k.entries);
            for (int i = 0; i < n; ++i)
                CosArrayInsert(target, i, restoreCopyDirect(cos_, CosArrayGet(k.entries, i)));
        } else {
            // Keys that stay are written over, never taken out first: a page dictionary
            // without its Type or Parent for a moment is a change of the page tree.
            std::set<ASAtom> keep;
            for (const PDFEntry& e : pdfEntries(k.entries))
                keep.insert(CosNameValue(e.key));
            // Takes out keys added since the capture. If Type and Contents were kept and the page
            // now has Type and Rotate, Rotate goes here, Type is left alone below and Contents is
            // put back.
            for (const PDFEntry& e : pdfEntries(target))
                if (!keep.count(CosNameValue(e.key)))
                    CosDictRemove(target, CosNameValue(e.key));
            for (const PDFEntry& e : pdfEntries(k.entries)) {
                const ASAtom key = CosNameValue(e.key);
                const CosObj now = CosDictGet(target, key);
                // An equal reference or name is not written again, which leaves an unchanged Type
                // or Parent untouched. Other values are put as new copies, so a handle to a direct
                // dictionary taken before the restore no longer stands for the entry.
                if (CosObjIsIndirect(e.value) ? CosObjEqual(now, e.value)
                                              : CosObjGetType(e.value) == CosName &&
                                                    CosObjGetType(now) == CosName &&
                                                    CosNameValue(now) == CosNameValue(e.value))
                    continue;
                CosDictPut(target, key, restoreCopyDirect(cos_, e.value));
            }
        }
        HANDLER
        ok = false;
        END_HANDLER
    }
    return ok;
}
