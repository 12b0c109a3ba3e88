/*
 * Collects the colour spaces that a page's resources use, then searches, sorts and edits that
 * collection. Scanning starts at a resource dictionary and goes down through forms, patterns,
 * shadings and fonts, with visited marks to keep it from entering the same object twice. While
 * spaces are added, parent_ names the dictionary that holds them, and each method that changes it
 * puts the old value back. Renaming colorants writes into the document's own objects and uses the
 * recorded parents to place copies, so it has to come after the scan.
 */
#include "pdf/cos/pdf_cspace_set.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_func.h"

using namespace cosnames;

namespace {

// Entries of a resource dictionary; anything else in its place (a stream too) has none.
std::vector<PDFEntry> entriesOf(CosObj dict) {
    if (CosObjGetType(dict) != CosDict)
        return {};
    return pdfEntries(dict);
}

bool isContainer(CosObj o) {
    const CosType t = CosObjGetType(o);
    return t == CosDict || t == CosStream;
}

// Rank of a space in sortByKind: group, then rank inside the group.
std::pair<int, int> sortKey(PDFCSpace* s) {
    // Pairs compare by group first and rank second. DeviceCMYK gets {0, 0} and comes before every
    // other CMYK space; a gray space that is neither DeviceGray nor CalGray gets {1, 2}; a DeviceN
    // of three inks gets {4, 3} and follows a Separation at {4, 1}.
    const ASInt32 k = s->kind();
    if (s->isCMYK())
        return {0, k == PDFCSpace::kDeviceCMYK ? 0 : 1};
    if (s->isGray())
        return {1, k == PDFCSpace::kDeviceGray ? 0 : (k == PDFCSpace::kCalGray ? 1 : 2)};
    if (s->isRGB())
        return {2, k == PDFCSpace::kDeviceRGB ? 0 : (k == PDFCSpace::kCalRGB ? 1 : 2)};
    if (s->isLab())
        return {3, 0};
    if (s->IsSeparationOrDeviceN())
        return {4, s->components()};
    if (k == PDFCSpace::kPattern)
        return {5, 0};
    return {6, 0};
}

} // namespace

PDFCSpaceSet::PDFCSpaceSet(int capacity) : PDFObjSet(atom("ColorSpace"), capacity) {}

// Items made here are PDFCSpace objects, which the static casts in sortByKind depend on.
PDFResObj* PDFCSpaceSet::newObject(ASAtom name, CosObj obj) {
    return new PDFCSpace(name, obj);
}

bool PDFCSpaceSet::addEntries(CosObj dict, EntriesParent parent) {
    const auto entries = entriesOf(dict);
    // Room is made once for the whole dictionary, before the first add, when the free places are
    // fewer than its entries.
    if (capacity() < count() + static_cast<int>(entries.size()))
        grow(static_cast<int>(entries.size()));
    const CosObj saved = parent_;
    // EntriesParent::Dictionary records dict as the holder of the new items; otherwise the parent
    // the caller has set stays in force.
    if (parent == EntriesParent::Dictionary)
        parent_ = dict;
    // Decided once, before the loop: keys within one dictionary are distinct, so the first
    // dictionary read into an empty set is appended without merging. Later ones may repeat spaces
    // already held and are merged.
    const Duplicates check = count() > 0 ? Duplicates::Merged : Duplicates::Appended;
    for (const auto& e : entries)
        add(CosNameValue(e.key), e.value, check);
    parent_ = saved;
    return true;
}

void PDFCSpaceSet::addEmbedded(CosObj holder) {
    CosObj cs = CosDictGetKeyString(holder, "ColorSpace");
    // A space given as a bare name, such as DeviceRGB in an image, is not collected here; only
    // array spaces are.
    if (CosObjGetType(cs) != CosArray)
        return;
    const CosObj saved = parent_;
    // The space sits directly in an image or shading and not in a ColorSpace resource dictionary,
    // so no parent may be recorded by the add itself.
    parent_ = CosNewNull();
    // The item is named after the key it sits under and its holder becomes a parent.
    // renameColorants can then store a clone with the same put by name that it uses for resource
    // dictionaries.
    if (nameEmbeddedSpaces) {
        if (PDFResObj* item = add(atom("ColorSpace"), cs, PDFObjSet::Duplicates::Merged))
            item->addParent(holder);
    } else {
        add(ASAtomNull, cs, PDFObjSet::Duplicates::Merged);
    }
    parent_ = saved;
}

void PDFCSpaceSet::scanXObject(CosObj x, int depth) {
    if (!isContainer(x))
        return;
    CosObj subtype = CosDictGetKeyString(x, "Subtype");
    if (CosObjGetType(subtype) != CosName)
        return;
    if (CosNameValue(subtype) == atom("Image")) {
        addEmbedded(x);
        CosObj alt = CosDictGetKeyString(x, "KRVS_ViewAlternate");
        // A view alternate is an image of its own; one level is all the tools write.
        if (CosObjGetType(alt) == CosStream && depth < 2)
            scanXObject(alt, depth + 1);
    } else if (CosNameValue(subtype) == atom("Form")) {
        CosObj res = CosDictGetKeyString(x, "Resources");
        // markVisited is reached only for a form that has Resources. It keeps a form used in many
        // places from being scanned again and ends the recursion when forms refer to each other in
        // a circle.
        if (CosObjGetType(res) == CosDict && !markVisited(x))
            scanResources(res);
    }
}

// Returns false if an exception stopped the scan; spaces added before that stay in the set. A
// nested scan catches its own exceptions, so trouble inside one form ends that form's scan and the
// outer one goes on.
bool PDFCSpaceSet::scanResources(CosObj resources) {
    if (CosObjGetType(resources) != CosDict)
        return true;
    bool result = true;
    DURING
    addEntries(CosDictGet(resources, category_), EntriesParent::Dictionary);
    for (const auto& e : entriesOf(CosDictGetKeyString(resources, "XObject")))
        scanXObject(e.value, 0);
    // A tiling pattern has Resources of its own, while a shading pattern has a Shading with an
    // embedded space; both keys are tried on each pattern.
    for (const auto& e : entriesOf(CosDictGetKeyString(resources, "Pattern"))) {
        if (!isContainer(e.value))
            continue;
        CosObj res = CosDictGetKeyString(e.value, "Resources");
        if (CosObjGetType(res) == CosDict && !markVisited(e.value))
            scanResources(res);
        CosObj sh = CosDictGetKeyString(e.value, "Shading");
        if (isContainer(sh))
            addEmbedded(sh);
    }
    for (const auto& e : entriesOf(CosDictGetKeyString(resources, "Shading")))
        if (isContainer(e.value))
            addEmbedded(e.value);
    // A Type 3 font can carry Resources for its glyph procedures, so fonts can lead to further
    // colour spaces.
    for (const auto& e : entriesOf(CosDictGetKeyString(resources, "Font")))
        scanNested(e.value);
    HANDLER
    result = false;
    END_HANDLER
    return result;
}

// Reads just the ColorSpace dictionary of these resources, without going into forms, patterns or
// fonts as scanResources does, and leaves the current parent as it is.
bool PDFCSpaceSet::readColorSpaces(CosObj resources) {
    bool ok = true;
    DURING
    if (CosObjGetType(resources) == CosDict) {
        CosObj cs = CosDictGetKeyString(resources, "ColorSpace");
        if (CosObjGetType(cs) == CosDict)
            addEntries(cs, EntriesParent::Kept);
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool PDFCSpaceSet::readSeparationInfo(PDPage page) {
    bool ok = true;
    DURING
    CosObj info = CosDictGetKeyString(PDPageGetCosObj(page), "SeparationInfo");
    if (CosObjGetType(info) == CosDict) {
        CosObj cs = CosDictGetKeyString(info, "ColorSpace");
        // Unlike addEmbedded, this accepts a space given as a name as well as an array.
        if (CosObjGetType(cs) != CosNull) {
            const bool wasReading = reading_;
            const CosObj saved = parent_;
            // Both members are set aside for this single add, since the space belongs to the
            // page's SeparationInfo and not to a resource dictionary, and are put back straight
            // after it.
            reading_ = false;
            parent_ = CosNewNull();
            add(ASAtomNull, cs, PDFObjSet::Duplicates::Merged);
            reading_ = wasReading;
            parent_ = saved;
        }
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

// A linear search that returns the first match, or null. The set keeps ownership of the returned
// space.
PDFCSpace* PDFCSpaceSet::findEqual(PDFCSpace& s) {
    for (int i = 0; i < count(); ++i)
        if (space(i)->isEqual(s))
            return space(i);
    return nullptr;
}

PDFCSpace* PDFCSpaceSet::findByColorants(int n, const ASAtom* colorants) {
    for (int i = 0; i < count(); ++i)
        if (space(i)->hasColorants(n, colorants))
            return space(i);
    return nullptr;
}

bool PDFCSpaceSet::isBlackOnly() {
    for (int i = 0; i < count(); ++i) {
        PDFCSpace* s = space(i);
        // Spaces made only of None, or of the All colorant, do not count against black-only. An
        // empty set gives true.
        if (!s->isBlackOnly() && !s->isAllNone() && !s->isAllSeparation())
            return false;
    }
    return true;
}

void PDFCSpaceSet::sortByKind() {
    if (count() < 2)
        return;
    // Sorting moves the owning pointers, so a PDFCSpace pointer stays valid while an index taken
    // earlier may now mean another space. Spaces with equal keys can end up in either order.
    std::sort(items_.begin(), items_.end(),
              [](const std::unique_ptr<PDFResObj>& a, const std::unique_ptr<PDFResObj>& b) {
                  return sortKey(static_cast<PDFCSpace*>(a.get())) <
                         sortKey(static_cast<PDFCSpace*>(b.get()));
              });
}

// Replaces each colorant from[j] by to[j] and returns the number of colorants replaced, not of
// spaces. A first pass separates shared objects if asked to; a second rewrites names, tint
// functions and attributes in place.
int PDFCSpaceSet::renameColorants(CosDoc doc, int n, const ASAtom* from, const ASAtom* to,
                                  SharedSpaces shared, std::vector<bool>* found) {
    // One flag per requested name, set when that name turns up in some space, so a caller can tell
    // which renames had no target.
    if (found)
        found->assign(size_t(std::max(n, 0)), false);
    // All three targets remove the colorant and are written to the file as None. The two special
    // atoms differ only in the mapped state set on the space further down.
    const ASAtom noneOP = atom("KRVSNoneOP"), noneKO = atom("KRVSNoneKO"), none = atom("None");
    // The spot space of an item: itself, or the Separation/DeviceN base of an Indexed or
    // Pattern item.
    auto spotOf = [](PDFCSpace* s, PDFCSpace& base) -> PDFCSpace* {
        if (s->IsSeparationOrDeviceN())
            return s;
        if ((s->kind() == PDFCSpace::kIndexed || s->kind() == PDFCSpace::kPattern) &&
            s->getAlternate(base) && base.IsSeparationOrDeviceN())
            return &base;
        return nullptr;
    };
    // Whether the spot space names a colorant the call renames: only such a space is copied or
    // written, so one it leaves alone keeps its object and whatever shares it.
    auto renames = [&](PDFCSpace* spot) {
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!spot || !spot->getColorants(names))
            return false;
        const int comps = std::min(spot->components(), PDFCSpace::kMaxComponents);
        for (int c = 0; c < comps; ++c)
            for (int j = 0; j < n; ++j)
                if (from[j] == names[c])
                    return true;
        return false;
    };
    if (shared == SharedSpaces::Copied) {
        for (int i = 0; i < count(); ++i) {
            PDFCSpace* s = space(i);
            PDFCSpace base;
            if (!renames(spotOf(s, base)))
                continue;
            // An indirect object may be used elsewhere in the document, so the item moves to a
            // clone and each recorded parent is pointed at it under the item's name. Other users
            // keep the old colorants.
            if (CosObjIsIndirect(s->object()) && !s->parents().empty()) {
                CosObj clone = pdfCloneObject(doc, s->object());
                s->setObject(clone);
                for (const CosObj& p : s->parents())
                    CosDictPut(p, s->name(), clone);
            } else if (s->kind() != PDFCSpace::kSeparation && s->kind() != PDFCSpace::kDeviceN &&
                       CosObjGetType(s->object()) == CosArray) {
                // The item's own array was not cloned here, but an Indexed or Pattern array may
                // still refer to a shared base. Cloning the base alone keeps the rename from
                // reaching other spaces built on it.
                CosObj b = CosArrayGet(s->object(), 1);
                if (CosObjIsIndirect(b))
                    CosArrayPut(s->object(), 1, pdfCloneObject(doc, b));
            }
        }
        reindex();
    }
    int changed = 0;
    for (int i = 0; i < count(); ++i) {
        PDFCSpace base;
        PDFCSpace* s = spotOf(space(i), base);
        if (!s)
            continue;
        ASAtom names[PDFCSpace::kMaxComponents];
        if (!renames(s) || !s->getColorants(names))
            continue;
        CosObj arr = s->object();
        CosObj attrs = CosArrayLength(arr) > 4 ? CosArrayGet(arr, 4) : CosNewNull();
        CosObj colorantsDict = CosObjGetType(attrs) == CosDict
                                   ? CosDictGetKeyString(attrs, "Colorants")
                                   : CosNewNull();
        // The names array can be an indirect object shared with other DeviceN spaces, so it gets a
        // copy of its own before names are written into it.
        if (s->kind() == PDFCSpace::kDeviceN && CosObjIsIndirect(CosArrayGet(arr, 1)) &&
            CosObjGetType(attrs) == CosDict)
            CosArrayPut(arr, 1, pdfCopyArray(doc, CosArrayGet(arr, 1)));
        bool attrsCleaned = false;
        const int comps = std::min(s->components(), PDFCSpace::kMaxComponents);
        for (int c = 0; c < comps; ++c) {
            int j = 0;
            // Matching uses the names read before any write, so a name just written is not matched
            // again: with A to B and B to C in one call, the colorant A ends as B. If from repeats
            // a name, its first position counts.
            while (j < n && from[j] != names[c])
                ++j;
            if (j == n)
                continue;
            if (found)
                (*found)[size_t(j)] = true;
            const ASAtom target = to[j];
            const bool removed = target == noneOP || target == noneKO || target == none;
            const ASAtom written = target == noneOP || target == noneKO ? none : target;
            if (s->kind() == PDFCSpace::kSeparation)
                CosArrayPut(arr, 1, CosNewName(doc, false, written));
            else
                CosArrayPut(CosArrayGet(arr, 1), c, CosNewName(doc, false, written));
            // The CMYK of the new colorant at full tint: all ones for All, a single one for a
            // process name, zeros for a removed colorant so that it paints nothing. Another spot
            // name makes no tint, and the space keeps its old look under the new name.
            double c1[4] = {0, 0, 0, 0};
            bool makeTint = removed;
            if (target == atom("All")) {
                c1[0] = c1[1] = c1[2] = c1[3] = 1;
                makeTint = true;
            } else {
                const char* const process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
                for (int k = 0; k < 4; ++k)
                    if (target == atom(process[k])) {
                        c1[k] = 1;
                        makeTint = true;
                    }
            }
            // Direct: a DeviceN space takes none, and one never taken leaves nothing behind.
            std::unique_ptr<PDFFunc2> tint;
            if (makeTint) {
                // With exponent 1 the function runs straight from no ink to c1: for Magenta, a
                // tint of 0.4 gives {0, 0.4, 0, 0}.
                const double unit[2] = {0, 1}, c0[4] = {0, 0, 0, 0};
                tint = std::make_unique<PDFFunc2>(doc, unit, nullptr, c0, c1, 4, 1.0,
                                                  CosStorage::Direct);
            }
            // The function takes one input, so it fits only a space with one colorant. A DeviceN
            // with more keeps its own alternate and tint transform, and only the name changes.
            if (s->components() == 1 && tint) {
                CosArrayPut(arr, 2, CosNewName(doc, false, atom("DeviceCMYK")));
                CosArrayPut(arr, 3, tint->object());
            }
            if (target == noneOP)
                s->setMapped(1);
            else if (target == noneKO)
                s->setMapped(2);
            else if (target == none)
                s->setMappedFlag(true);
            // Colorants is keyed by ink name, so the entry has to move to the new key; for a
            // removed colorant it is dropped. The entry is an array that names its ink too, and
            // that name is brought into line before it is stored again.
            if (CosObjGetType(colorantsDict) == CosDict) {
                CosObj entry = CosDictGet(colorantsDict, names[c]);
                CosDictRemove(colorantsDict, names[c]);
                if (CosObjGetType(entry) == CosArray && !removed) {
                    if (CosArrayLength(entry) > 1 &&
                        CosObjGetType(CosArrayGet(entry, 1)) == CosName &&
                        CosNameValue(CosArrayGet(entry, 1)) != target) {
                        CosArrayPut(entry, 1, CosNewName(doc, false, target));
                        if (tint) {
                            CosArrayPut(entry, 2, CosNewName(doc, false, atom("DeviceCMYK")));
                            // A copy, because the same function object may already be in the main
                            // array.
                            CosArrayPut(entry, 3, pdfCopyObject(doc, tint->object()));
                        }
                    }
                    CosDictPut(colorantsDict, target, entry);
                }
            }
            // Process lists components by name and Subtype says how the attributes are to be read,
            // so neither may outlive a rename. Without Subtype the space counts as plain DeviceN.
            // Once per space is enough.
            if (CosObjGetType(attrs) == CosDict && !attrsCleaned) {
                CosDictRemoveKeyString(attrs, "Subtype");
                CosDictRemoveKeyString(attrs, "Process");
                attrsCleaned = true;
            }
            ++changed;
        }
    }
    return changed;
}
