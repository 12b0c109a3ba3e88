// Keeping the pages outside a run's range, and those of the range it did not convert, as they
// were. The run enters, replaces and removes entries of resource dictionaries (the pages', and
// those of the forms, patterns and Type 3 fonts they draw), sets the overprint mode of
// ExtGStates and retargets soft-mask groups; where a page outside the range reaches the same
// object, the pages of the range get a copy first.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "base/any_info.h"
#include "colormatch/cmm_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

CosObj resourcesOf(CosObj page) {
    return PageReach::pageResources(page);
}

// Everything some pages reach (PageReach::walkPage), every direct dictionary and array
// included.
struct OutsideReach {
    std::unordered_set<ASUns64> indirect, direct;

    bool holds(CosObj obj) const {
        return (CosObjIsIndirect(obj) ? indirect : direct).count(obj.id) != 0;
    }

    void addPage(CosObj page, CosObj res) {
        std::vector<ASUns64> i, d;
        PageReach::walkPage(page, res, PageReach::DirectObjects::Every, i, d);
        indirect.insert(i.begin(), i.end());
        direct.insert(d.begin(), d.end());
    }
};

// Where the colour-space step edits or replaces something below a colour space: the profile
// stream of an ICC space, the base of an Indexed or Pattern space, the alternate of a
// Separation or DeviceN and a DeviceN's attributes; in attributes, the colorant spaces.
std::vector<ASInt32> spaceElements(CosObj array) {
    if (CosObjGetType(array) != CosArray || CosArrayLength(array) < 2 ||
        CosObjGetType(CosArrayGet(array, 0)) != CosName)
        return {};
    const char* family = ASAtomGetString(CosNameValue(CosArrayGet(array, 0)));
    if (!family)
        return {};
    if (!std::strcmp(family, "ICCBased") || !std::strcmp(family, "Indexed") ||
        !std::strcmp(family, "I") || !std::strcmp(family, "Pattern"))
        return {1};
    if (!std::strcmp(family, "Separation"))
        return {2};
    if (!std::strcmp(family, "DeviceN"))
        return CosArrayLength(array) > 4 ? std::vector<ASInt32>{2, 4} : std::vector<ASInt32>{2};
    return {};
}

// Of a page's fonts only Type 3 fonts change in a run (their glyphs are content, and a
// converted font takes the old one's place): a font dictionary without one is never edited.
bool holdsType3Font(CosObj fonts) {
    for (const PDFEntry& e : pdfEntries(fonts))
        if (CosObjGetType(e.value) == CosDict && pdfNameIs(pdfDictGet(e.value, "Subtype"), "Type3"))
            return true;
    return false;
}

std::vector<ASAtom> spaceEntries(CosObj dict) {
    std::vector<ASAtom> keys;
    for (const PDFEntry& e : pdfEntries(dict)) {
        const CosType t = CosObjGetType(e.value);
        if (pdfNameIs(e.key, "Colorants") ? t == CosDict : t == CosArray)
            keys.push_back(CosNameValue(e.key));
    }
    return keys;
}

} // namespace

bool CMMPage::separateRangeResources(int32_t first, int32_t last) {
    // Every page's resources are read before anything is copied: a page tree the run cannot
    // read stops the run here, before it changed anything, not with half the range separated.
    PageReach* outside = keptReach_ ? keptReach_ : &ownReach_;
    std::vector<std::pair<CosObj, CosObj>> range;
    const bool read = pdfTry([&] {
        const ASInt32 count = PDDocGetNumPages(doc_);
        for (ASInt32 j = std::max(first, 0); j <= last && j < count; ++j) {
            PageHolder page(doc_, j);
            if (page.get())
                range.emplace_back(page.obj(), resourcesOf(page.obj()));
        }
        outside->prepare(doc_, first, last);
    });
    if (!read) {
        addError(kInfoError, 3, "CMMPage::separateRangeResources");
        return false;
    }
    if (outside->outsideCount() == 0)
        return true;
    // Below the colour-space dictionaries copies are made only where the run edits.
    outside_ = outside;
    const bool copied = pdfTry([&] {
        // One copy per shared object: pages of the range that shared it still share it.
        std::unordered_map<ASUns64, CosObj> copies;
        auto copyOf = [&](CosObj obj) {
            if (CosObjIsIndirect(obj))
                if (auto it = copies.find(obj.id); it != copies.end())
                    return it->second;
            CosObj made =
                CosObjGetType(obj) == CosStream ? pdfCopyStream(cos_, obj) : pdfCopyDict(cos_, obj);
            if (CosObjIsIndirect(obj))
                copies.emplace(obj.id, made);
            return made;
        };
        // The value under key of holder as the range may change it: a copy (entered there)
        // when pages outside the range reach it.
        auto own = [&](CosObj holder, const char* key, CosObj value) {
            if (!pdfIsDictOrStream(value) || !outside->holds(value))
                return value;
            CosObj made = copyOf(value);
            separated_.push_back({holder, atom(key), value, value, made});
            pdfDictPut(holder, key, made);
            return made;
        };
        // Objects whose resources were walked, so that shared and cyclic forms end.
        std::unordered_set<ASUns64> walked;
        std::function<void(CosObj, int)> walkResources;
        auto walkHolder = [&](CosObj holder, int depth) {
            if (CosObjIsIndirect(holder) && !walked.insert(holder.id).second)
                return;
            CosObj res = pdfDictGet(holder, "Resources");
            if (CosObjGetType(res) == CosDict)
                walkResources(own(holder, "Resources", res), depth + 1);
        };
        walkResources = [&](CosObj res, int depth) {
            if (depth > 32)
                return;
            for (const char* category :
                 {"ColorSpace", "XObject", "Pattern", "Shading", "ExtGState", "Font"}) {
                CosObj held = pdfDictGet(res, category);
                if (CosObjGetType(held) != CosDict)
                    continue;
                if (!std::strcmp(category, "Font") && !holdsType3Font(held))
                    continue; // shared as it is: a copy would only be dropped again
                held = own(res, category, held);
                const bool states = !std::strcmp(category, "ExtGState");
                const bool nested = !std::strcmp(category, "XObject") ||
                                    !std::strcmp(category, "Pattern") ||
                                    !std::strcmp(category, "Font");
                if (!states && !nested)
                    continue;
                for (const PDFEntry& e : pdfEntries(held)) {
                    const char* key = ASAtomGetString(CosNameValue(e.key));
                    if (!key || !pdfIsDictOrStream(e.value))
                        continue;
                    if (nested) {
                        if (pdfIsDictOrStream(pdfDictGet(e.value, "Resources")))
                            walkHolder(own(held, key, e.value), depth);
                        continue;
                    }
                    // An ExtGState: its overprint mode and its soft mask's group may change.
                    CosObj gs = own(held, key, e.value);
                    CosObj mask = pdfDictGet(gs, "SMask");
                    if (CosObjGetType(mask) != CosDict)
                        continue;
                    mask = own(gs, "SMask", mask);
                    CosObj group = pdfDictGet(mask, "G");
                    if (CosObjGetType(group) == CosStream)
                        walkHolder(own(mask, "G", group), depth);
                }
            }
        };
        for (auto [page, res] : range) {
            if (CosObjGetType(res) != CosDict)
                continue;
            if (outside->holds(res)) {
                // Inherited resources: the copy goes on the page itself.
                CosObj made = copyOf(res);
                separated_.push_back(
                    {page, atom("Resources"), pdfDictGet(page, "Resources"), res, made});
                pdfDictPut(page, "Resources", made);
                res = made;
            }
            walkResources(res, 0);
        }
    });
    if (!copied) {
        // Part of the range was separated: all of it goes back.
        restoreRangeResources(true);
        addError(kInfoError, 3, "CMMPage::separateRangeResources");
    }
    return copied;
}

void CMMPage::restoreRangeResources(bool all) {
    outside_ = nullptr;
    rangeCopies_.clear();
    std::vector<CosObj> copies;
    copies.reserve(separated_.size());
    for (const Separated& s : separated_)
        copies.push_back(s.copy);
    // Latest first: a copy's own entries are put back before the copy itself is judged.
    for (auto it = separated_.rbegin(); it != separated_.rend(); ++it)
        pdfTry([&] {
            const CosObj now = CosDictGet(it->holder, it->key);
            if (!CosObjEqual(now, it->copy))
                return;
            if (!all && !pdfObjEqual(it->copy, it->original))
                return;
            if (CosObjGetType(it->before) == CosNull)
                CosDictRemove(it->holder, it->key);
            else
                CosDictPut(it->holder, it->key, it->before);
        });
    separated_.clear();
    dropUnreachedCopies(copies);
}

void CMMPage::dropUnreachedCopies(const std::vector<CosObj>& copies) {
    std::vector<CosObj> made;
    std::unordered_set<ASUns64> listed;
    for (CosObj copy : copies)
        if (CosObjIsIndirect(copy) && listed.insert(copy.id).second)
            made.push_back(copy);
    if (made.empty())
        return;
    // A copy the range's pages no longer reach (put back, or one whose converted content stands
    // in its place) would stay in a file saved by appending, as an object nothing refers to.
    pdfTry([&] {
        const std::unordered_set<ASUns64> reached = reachedByPages(rangeFirst_, rangeLast_);
        for (CosObj copy : made)
            if (!reached.count(copy.id))
                CosObjDestroy(copy);
    });
}

std::unordered_set<ASUns64> CMMPage::reachedByPages(int32_t first, int32_t last) const {
    std::unordered_set<ASUns64> reached, direct;
    std::vector<CosObj> todo;
    const ASInt32 count = PDDocGetNumPages(doc_);
    for (ASInt32 j = std::max(first, 0); j <= last && j < count; ++j) {
        PageHolder page(doc_, j);
        if (!page.get())
            continue;
        todo.push_back(page.obj());
        todo.push_back(resourcesOf(page.obj()));
    }
    while (!todo.empty()) {
        const CosObj obj = todo.back();
        todo.pop_back();
        const CosType type = CosObjGetType(obj);
        if (type != CosDict && type != CosArray && type != CosStream)
            continue;
        if (!(CosObjIsIndirect(obj) ? reached : direct).insert(obj.id).second)
            continue;
        const bool treeNode = type == CosDict && (pdfNameIs(pdfDictGet(obj, "Type"), "Page") ||
                                                  pdfNameIs(pdfDictGet(obj, "Type"), "Pages"));
        for (const PDFEntry& e : pdfEntries(obj)) {
            if (type == CosArray)
                todo.push_back(e.key);
            else if (!treeNode || !pdfNameIs(e.key, "Parent"))
                todo.push_back(e.value);
        }
    }
    return reached;
}

void CMMPage::putForPage(int32_t page, CosObj holder, ASAtom key, CosObj value) {
    if (page >= 0 || page == kAnyPage)
        resourceEdits_.push_back({page, holder, key, CosDictGet(holder, key), value});
    CosDictPut(holder, key, value);
}

void CMMPage::replaceSpaceFor(int32_t page, PDFCSpace& space, CosObj obj) {
    const bool direct = !CosObjIsIndirect(obj);
    bool first = true;
    for (CosObj parent : space.parents())
        if (!pdfTry([&] {
                const CosObj value = direct && !first ? pdfCopyObject(cos_, obj) : obj;
                first = false;
                // Taken out first: the entry goes last, as a replaced resource always has.
                const CosObj before = CosDictGet(parent, space.name());
                CosDictRemove(parent, space.name());
                CosDictPut(parent, space.name(), value);
                if (page >= 0 || page == kAnyPage)
                    resourceEdits_.push_back({page, parent, space.name(), before, value});
            }))
            break;
}

CosObj CMMPage::dictForPage(int32_t page, CosObj holder, ASAtom key, CosStorage made) {
    CosObj held = CosDictGet(holder, key);
    if (CosObjGetType(held) == CosDict)
        return held;
    held = CosNewDict(cos_, made == CosStorage::Indirect, 4);
    putForPage(page, holder, key, held);
    return held;
}

CosObj CMMPage::pageResourcesFor(int32_t page, CosObj pageObj) {
    CosObj res = resourcesOf(pageObj);
    if (CosObjGetType(res) == CosDict)
        return res;
    res = CosNewDict(cos_, true, 4);
    putForPage(page, pageObj, atom("Resources"), res);
    return res;
}

void CMMPage::undoEditsOfPagesNotConverted() {
    const std::unordered_set<int32_t> convertedSet(convertedPages_.begin(), convertedPages_.end());
    const std::unordered_set<int32_t> passedSet(passedPages_.begin(), passedPages_.end());
    auto converted = [&](int32_t page) { return convertedSet.count(page) != 0; };
    // The content step went through every page of the range: the run's own edits stay.
    bool wholeRange = true;
    for (int32_t p = rangeFirst_; p <= rangeLast_ && wholeRange; ++p)
        wholeRange = converted(p) || passedSet.count(p) != 0;
    auto kept = [&](int32_t page) { return converted(page) || (page == kAnyPage && wholeRange); };
    auto finish = [&] {
        resourceEdits_.clear();
        objectEdits_.clear();
        convertedPages_.clear();
        passedPages_.clear();
        editPage_ = -1;
    };
    if (std::all_of(resourceEdits_.begin(), resourceEdits_.end(),
                    [&](const ResourceEdit& edit) { return kept(edit.page); }) &&
        std::all_of(objectEdits_.begin(), objectEdits_.end(),
                    [&](const ObjectEdit& edit) { return kept(edit.page); })) {
        finish();
        return;
    }
    // What converted pages hold stays: their resources and those of their forms and patterns,
    // the category dictionaries in them and the ExtGStates. The run's own edits stay also
    // where a separated page the content step passed holds them.
    std::unordered_set<ASUns64> held, heldByPassed;
    auto hold = [](std::unordered_set<ASUns64>& into, CosObj res) {
        if (CosObjGetType(res) != CosDict)
            return;
        into.insert(res.id);
        for (const PDFEntry& e : pdfEntries(res)) {
            if (CosObjGetType(e.value) != CosDict)
                continue;
            into.insert(e.value.id);
            if (pdfNameIs(e.key, "ExtGState"))
                for (const PDFEntry& g : pdfEntries(e.value))
                    if (pdfIsDictOrStream(g.value))
                        into.insert(g.value.id);
        }
    };
    // Objects of spaces edited in place: every object the pages reach.
    OutsideReach reach, reachByPassed;
    const bool objects = !objectEdits_.empty();
    for (const std::vector<int32_t>* pages : {&convertedPages_, &passedPages_})
        for (int32_t j : *pages)
            pdfTry([&] {
                PageHolder page(doc_, j);
                if (!page.get())
                    return;
                const bool passed = pages == &passedPages_;
                std::unordered_set<ASUns64>& into = passed ? heldByPassed : held;
                const CosObj res = resourcesOf(page.obj());
                hold(into, res);
                for (CosObj own : ownResources(page.get()))
                    hold(into, own);
                if (objects)
                    (passed ? reachByPassed : reach).addPage(page.obj(), res);
            });
    // Dictionaries and streams are the same object exactly when their handles are.
    auto isHeld = [&](CosObj obj, bool any) {
        return held.count(obj.id) != 0 || (any && heldByPassed.count(obj.id) != 0);
    };
    // Latest first: entries go before the dictionaries made for them.
    for (auto it = resourceEdits_.rbegin(); it != resourceEdits_.rend(); ++it) {
        if (kept(it->page) || isHeld(it->holder, it->page == kAnyPage))
            continue;
        pdfTry([&] {
            if (!CosObjEqual(CosDictGet(it->holder, it->key), it->after))
                return;
            if (CosObjGetType(it->before) == CosNull)
                CosDictRemove(it->holder, it->key);
            else
                CosDictPut(it->holder, it->key, it->before);
        });
    }
    // Spaces edited in place get back what they held, latest edit first.
    for (auto it = objectEdits_.rbegin(); it != objectEdits_.rend(); ++it) {
        if (kept(it->page) || reach.holds(it->obj) ||
            (it->page == kAnyPage && reachByPassed.holds(it->obj)))
            continue;
        pdfTry([&] { restoreObject(it->obj, it->was); });
    }
    finish();
}

void CMMPage::restoreObject(CosObj obj, CosObj was) {
    if (CosObjGetType(obj) == CosArray) {
        const ASTArraySize n = CosArrayLength(was);
        while (CosArrayLength(obj) > n)
            CosArrayRemoveNth(obj, CosArrayLength(obj) - 1);
        for (ASTArraySize i = 0; i < n; ++i) {
            const CosObj value = CosArrayGet(was, i);
            if (i < CosArrayLength(obj) && pdfObjEqual(CosArrayGet(obj, i), value))
                continue;
            CosArrayPut(obj, i, pdfCopyObject(cos_, value));
        }
        return;
    }
    CosObj dict = CosObjGetType(obj) == CosStream ? CosStreamDict(obj) : obj;
    if (CosObjGetType(dict) != CosDict)
        return;
    const ASAtom length = atom("Length");
    for (const PDFEntry& e : pdfEntries(dict)) {
        const ASAtom key = CosNameValue(e.key);
        if (key != length && !CosDictKnown(was, key))
            CosDictRemove(dict, key);
    }
    for (const PDFEntry& e : pdfEntries(was)) {
        const ASAtom key = CosNameValue(e.key);
        if (key != length && !pdfObjEqual(CosDictGet(dict, key), e.value))
            CosDictPut(dict, key, pdfCopyObject(cos_, e.value));
    }
}

void CMMPage::noteSpaceEdit(int32_t page, CosObj obj, int depth) {
    const CosType type = CosObjGetType(obj);
    if (depth > 8 || (type != CosArray && type != CosDict && type != CosStream))
        return;
    noteObjectEdit(page, obj);
    if (type == CosArray)
        for (ASInt32 i : spaceElements(obj))
            noteSpaceEdit(page, CosArrayGet(obj, i), depth + 1);
    else if (type == CosDict)
        for (ASAtom key : spaceEntries(obj))
            noteSpaceEdit(page, CosDictGet(obj, key), depth + 1);
}

void CMMPage::noteObjectEdit(int32_t page, CosObj obj) {
    const CosType type = CosObjGetType(obj);
    if (type != CosArray && type != CosDict && type != CosStream)
        return;
    // A direct copy: the snapshot is no object of the document.
    CosObj was;
    if (type == CosArray) {
        const ASTArraySize n = CosArrayLength(obj);
        was = CosNewArray(cos_, false, n);
        for (ASTArraySize i = 0; i < n; ++i)
            CosArrayPut(was, i, pdfCopyObject(cos_, CosArrayGet(obj, i)));
    } else {
        const CosObj dict = type == CosStream ? CosStreamDict(obj) : obj;
        was = CosNewDict(cos_, false, 8);
        for (const PDFEntry& e : pdfEntries(dict))
            CosDictPut(was, CosNameValue(e.key), pdfCopyObject(cos_, e.value));
    }
    objectEdits_.push_back({page, obj, was});
}

bool CMMPage::reachedOutside(CosObj obj) const {
    return outside_ && outside_->holdsIndirect(obj);
}

CosObj CMMPage::ownedSpaceObject(CosObj obj, int depth, ProfileStreams profiles) {
    const bool streams = profiles == ProfileStreams::Copied;
    const CosType type = CosObjGetType(obj);
    if (depth > 8 || (type != CosArray && type != CosDict && (type != CosStream || !streams)))
        return obj;
    std::vector<std::pair<ASInt32, CosObj>> elements;
    std::vector<std::pair<ASAtom, CosObj>> entries;
    if (type == CosArray) {
        for (ASInt32 i : spaceElements(obj)) {
            CosObj held = CosArrayGet(obj, i);
            CosObj owned = ownedSpaceObject(held, depth + 1, profiles);
            if (!CosObjEqual(held, owned))
                elements.emplace_back(i, owned);
        }
    } else if (type == CosDict) {
        for (ASAtom key : spaceEntries(obj)) {
            CosObj held = CosDictGet(obj, key);
            CosObj owned = ownedSpaceObject(held, depth + 1, profiles);
            if (!CosObjEqual(held, owned))
                entries.emplace_back(key, owned);
        }
    }
    if (!reachedOutside(obj) && elements.empty() && entries.empty())
        return obj;
    // An object reached from outside, or one above such an object: the run's one copy. The
    // copy of a stream carries the profile data, made once per object.
    CosObj made;
    auto known = CosObjIsIndirect(obj) ? rangeCopies_.find(obj.id) : rangeCopies_.end();
    if (known != rangeCopies_.end()) {
        made = known->second;
    } else {
        made = type == CosStream  ? pdfCopyStream(cos_, obj)
               : type == CosArray ? pdfCopyArray(cos_, obj)
                                  : pdfCopyDict(cos_, obj);
        if (CosObjIsIndirect(obj))
            rangeCopies_.emplace(obj.id, made);
    }
    for (const auto& [i, owned] : elements)
        CosArrayPut(made, i, owned);
    for (const auto& [key, owned] : entries)
        CosDictPut(made, key, owned);
    return made;
}

bool CMMPage::ownSpace(int32_t page, PDFCSpace& space, ProfileStreams profiles) {
    const bool streams = profiles == ProfileStreams::Copied;
    if (!outside_)
        return true;
    // Is anything below reached from outside? Walked without copying first.
    std::function<bool(CosObj, int)> reaches = [&](CosObj obj, int depth) {
        if (depth > 8 || (!streams && CosObjGetType(obj) == CosStream))
            return false;
        if (reachedOutside(obj))
            return true;
        if (CosObjGetType(obj) == CosArray) {
            for (ASInt32 i : spaceElements(obj))
                if (reaches(CosArrayGet(obj, i), depth + 1))
                    return true;
        } else if (CosObjGetType(obj) == CosDict) {
            for (ASAtom key : spaceEntries(obj))
                if (reaches(CosDictGet(obj, key), depth + 1))
                    return true;
        }
        return false;
    };
    const CosObj top = space.object();
    if (!reaches(top, 0))
        return true;
    if (space.parents().empty() || space.name() == ASAtomNull)
        return false;
    for (CosObj parent : space.parents())
        if (reachedOutside(parent))
            return false;
    const CosObj made = ownedSpaceObject(top, 0, profiles);
    const bool direct = !CosObjIsIndirect(made);
    bool first = true;
    for (CosObj parent : space.parents()) {
        putForPage(page, parent, space.name(), direct && !first ? pdfCopyObject(cos_, made) : made);
        first = false;
    }
    space.read(space.name(), made);
    return true;
}
