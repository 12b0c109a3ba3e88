/*
 * Copies, merges and compares Cos objects, within one document and between two. The copying calls
 * open a run, or join the open one, and hand over to deepCopy and copyContainer, which recurse
 * through each other; the run's cache maps a source object to its copy, so shared objects are
 * copied once and cycles end. Merging walks a source's entries and puts copies into the target by
 * the same route. Comparison goes by content, by identity of references or by digest, and the
 * copier uses it to find a stream already kept for the target. The cache, the kept streams and the
 * comparison guard are globals without locking.
 */
#include "pdf/cos/pdf_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/stream_data.h"

namespace {

using CacheKey = std::tuple<CosDoc, ASInt32, ASUns16>;

// One run's memory of which copy stands for which source object. Keys carry the source's document,
// so sources from several documents can share a run. A null gCache means that no run is open.
struct CopyCache {
    CosDoc target = nullptr;
    std::map<CacheKey, CosObj> copies;
    uint64_t run = 0;
};

std::unique_ptr<CopyCache> gCache;

// The streams kept by the open SharedStreamCopiesScopes, per target document, by size and hash
// of their raw bytes.
struct SharedOutput {
    CosDoc doc = nullptr;
    // Counts the open scopes of this document, which may nest; the entry goes when the last one
    // closes.
    int depth = 0;
    // Different streams can fall under one key, so a hit is still compared in full.
    std::unordered_map<uint64_t, std::vector<CosObj>> streams;
};

std::vector<SharedOutput>& sharedOutputs() {
    static std::vector<SharedOutput> outputs;
    return outputs;
}

// The pointer leads into the vector and holds until a scope opens or closes.
SharedOutput* sharedOutputFor(CosDoc doc) {
    for (SharedOutput& output : sharedOutputs())
        if (output.doc == doc)
            return &output;
    return nullptr;
}

CacheKey keyOf(CosObj obj) {
    return {CosObjGetDoc(obj), CosObjGetID(obj), CosObjGetGeneration(obj)};
}

// Opens a run for the length of one top-level call when none is open.
class ScopedRun {
public:
    // A call made inside an open run joins it and leaves it open, so copies made earlier in that
    // run are found again. The destructor ends a run that this object opened itself.
    explicit ScopedRun(CosDoc doc) {
        if (!gCache) {
            pdfBeginCopyCache(doc);
            owner_ = true;
        }
    }
    ~ScopedRun() {
        if (owner_)
            pdfEndCopyCache();
    }
    ScopedRun(const ScopedRun&) = delete;
    ScopedRun& operator=(const ScopedRun&) = delete;

private:
    bool owner_ = false;
};

bool lookupCache(CosObj src, CosObj* out) {
    if (!gCache)
        return false;
    auto it = gCache->copies.find(keyOf(src));
    if (it == gCache->copies.end())
        return false;
    // An entry whose copy no longer has the source's type counts as a miss; the copy made next
    // replaces it.
    if (CosObjGetType(it->second) != CosObjGetType(src))
        return false;
    *out = it->second;
    return true;
}

// A direct object has no number of its own to serve as a key, so it is not remembered. A second
// entry for the same source replaces the first.
void enterCache(CosObj src, CosObj copy) {
    if (gCache && CosObjIsIndirect(src))
        gCache->copies[keyOf(src)] = copy;
}

std::vector<char> readAll(ASStm stm) {
    std::vector<char> data;
    char block[8192];
    for (;;) {
        const ASTArraySize n = ASStmRead(block, 1, sizeof block, stm);
        if (n > 0)
            data.insert(data.end(), block, block + n);
        // A short block marks the end. Data of exactly 8192 bytes takes two reads, the second
        // giving 0.
        if (n < static_cast<ASTArraySize>(sizeof block))
            break;
    }
    return data;
}

// The copy is direct even when the source is indirect, so a referenced number becomes a plain
// value in its new container. Strings are copied by length, which keeps zero bytes inside them.
CosObj scalarCopy(CosDoc doc, CosObj src) {
    switch (CosObjGetType(src)) {
    case CosInteger:
        return CosNewInteger64(doc, false, CosInteger64Value(src));
    case CosReal:
        return CosNewFloat(doc, false, CosFloatValue(src));
    case CosBoolean:
        return CosNewBoolean(doc, false, CosBooleanValue(src));
    case CosName:
        return CosNewName(doc, false, CosNameValue(src));
    case CosString: {
        ASTArraySize len = 0;
        const char* data = CosStringValue(src, &len);
        return CosNewString(doc, false, data, len);
    }
    default:
        return CosNewNull();
    }
}

// Copy shares indirect objects that already belong to the target document; Clone duplicates
// containers even there, following references.
enum class Mode { Copy, Clone };

CosObj deepCopy(CosDoc doc, CosObj src, Mode mode);

// Stores copies of a source dictionary's entries into target (keep-existing off).
void copyEntries(CosDoc doc, CosObj target, const std::vector<PDFEntry>& entries, Mode mode,
                 bool skipLength) {
    static const ASAtom lengthAtom = ASAtomFromString("Length");
    for (const auto& e : entries) {
        const ASAtom k = CosNameValue(e.key);
        if (skipLength && k == lengthAtom)
            continue;
        // A direct copy is its container's alone: its handle goes once it is put.
        pdfDictPutLettingGo(target, ASAtomGetString(k), deepCopy(doc, e.value, mode));
    }
}

void copyEntries(CosDoc doc, CosObj target, CosObj source, Mode mode, bool skipLength) {
    copyEntries(doc, target, pdfEntries(source), mode, skipLength);
}

std::vector<char> rawBytes(CosObj src) {
    std::vector<char> data;
    if (CosStreamLength(src) != 0) {
        ASStm raw = pdfOpenRawStream(src);
        // The host stream reads from the source until its end; the raw bytes travel encoded.
        data = readAll(raw);
        ASStmClose(raw);
    }
    return data;
}

CosObj newStreamWithRawData(CosDoc doc, const std::vector<char>& data) {
    CosObj attrs = CosNewDict(doc, false, 10);
    // The bytes go in as stored, while the new dictionary does not yet name their filters;
    // copyContainer brings those entries right after.
    return pdfNewStreamFromBytes(doc, data.data(), data.size(), StreamBytes::Encoded, attrs);
}

// Font programs, colour profiles and images: what the sheets' own work (texts, inks, frames)
// leaves as it was copied. Forms and content streams are filled per sheet.
bool sharableStream(CosObj src) {
    CosObj dict = CosStreamDict(src);
    // A Subtype name decides alone: a form has one that is not listed and is refused before the
    // later tests.
    const CosObj subtype = pdfDictGet(dict, "Subtype");
    if (CosObjGetType(subtype) == CosName) {
        const ASAtom name = CosNameValue(subtype);
        static const ASAtom image = ASAtomFromString("Image");
        static const ASAtom type1c = ASAtomFromString("Type1C");
        static const ASAtom cid0c = ASAtomFromString("CIDFontType0C");
        static const ASAtom openType = ASAtomFromString("OpenType");
        return name == image || name == type1c || name == cid0c || name == openType;
    }
    // These keys belong to embedded TrueType and Type 1 font programs, which carry no Subtype.
    if (pdfDictKnown(dict, "Length1") || pdfDictKnown(dict, "Length2"))
        return true;
    // An ICC profile: the number of components and no type of its own.
    return CosObjGetType(pdfDictGet(dict, "N")) == CosInteger && !pdfDictKnown(dict, "Type");
}

// Good within one process, as std::hash promises no fixed values beyond it. A collision costs a
// comparison, not a wrong match, because copyContainer confirms each candidate with
// pdfStreamsEqual.
uint64_t bytesKey(const std::vector<char>& data) {
    const uint64_t h = std::hash<std::string_view>{}(std::string_view(data.data(), data.size()));
    return h ^ (static_cast<uint64_t>(data.size()) * 0x9E3779B97F4A7C15ull);
}

// Does not ask the run's cache; callers that want an earlier copy go through deepCopy. The copy is
// indirect when the source is. It is entered before its members are copied: a page whose Parent
// leads through Kids back to the page then meets the new handle instead of recursing without end.
CosObj copyContainer(CosDoc doc, CosObj src, Mode mode) {
    const bool indirect = CosObjIsIndirect(src);
    // Within one document, Copy mode returns references unchanged and would not look such an entry
    // up, so none is made for dictionaries and arrays.
    const bool cacheIt = gCache && indirect && (mode == Mode::Clone || CosObjGetDoc(src) != doc);
    switch (CosObjGetType(src)) {
    case CosDict: {
        // Made as large as its source: a sheet's copies of resources, fonts and their
        // descriptors stay in memory until the document is written, and most hold a few entries.
        const std::vector<PDFEntry> entries = pdfEntries(src);
        const auto size = static_cast<ASTArraySize>(std::max<size_t>(entries.size(), 1));
        CosObj d = CosNewDict(doc, indirect, size);
        if (cacheIt)
            enterCache(src, d);
        copyEntries(doc, d, entries, mode, false);
        return d;
    }
    case CosArray: {
        const ASTArraySize n = CosArrayLength(src);
        CosObj a = CosNewArray(doc, indirect, n);
        if (cacheIt)
            enterCache(src, a);
        for (ASTArraySize i = 0; i < n; ++i)
            pdfArrayPutLettingGo(a, i, deepCopy(doc, CosArrayGet(src, i), mode));
        return a;
    }
    case CosStream: {
        const std::vector<char> data = rawBytes(src);
        SharedOutput* shared = mode == Mode::Copy && CosObjGetDoc(src) != doc && indirect
                                   ? sharedOutputFor(doc)
                                   : nullptr;
        std::vector<CosObj>* kept = nullptr;
        if (shared && sharableStream(src)) {
            // The map may gain other streams while the dictionary is copied below. unordered_map
            // leaves its elements in place when it grows, so kept stays valid.
            kept = &shared->streams[bytesKey(data)];
            // Type and document are tested first, so a handle that no longer names a stream of
            // this document is passed over.
            for (const CosObj& copy : *kept)
                if (CosObjGetType(copy) == CosStream && CosObjGetDoc(copy) == doc &&
                    pdfStreamsEqual(src, copy)) {
                    // Entered in this run too, so the next reference to src is answered by the
                    // cache without reading its bytes again.
                    if (gCache)
                        enterCache(src, copy);
                    return copy;
                }
        }
        // The stream is made (and cached) before its dictionary is copied, so a cycle through
        // the stream's own dictionary ends at the cached stream. Length is the host's own.
        CosObj s = newStreamWithRawData(doc, data);
        if (gCache)
            enterCache(src, s);
        copyEntries(doc, CosStreamDict(s), CosStreamDict(src), mode, true);
        // Kept once its dictionary is filled; any earlier, a nested copy could be compared with a
        // half-made stream.
        if (kept)
            kept->push_back(s);
        return s;
    }
    default:
        return CosNewNull();
    }
}

// For an indirect container the cache is asked first; then Copy mode hands back an object already
// in doc as it is, and what remains is built anew. Two foreign fonts that refer to one descriptor
// share one copy: the first visit enters it, the second finds it.
CosObj deepCopy(CosDoc doc, CosObj src, Mode mode) {
    const CosType type = CosObjGetType(src);
    if (CosObjIsIndirect(src)) {
        const bool container = type == CosDict || type == CosArray || type == CosStream;
        const bool foreign = CosObjGetDoc(src) != doc;
        CosObj cached;
        if (container && (mode == Mode::Clone || foreign) && lookupCache(src, &cached))
            return cached;
        if (mode == Mode::Copy && !foreign)
            return src;
    }
    switch (type) {
    case CosDict:
    case CosArray:
    case CosStream:
        return copyContainer(doc, src, mode);
    default:
        return scalarCopy(doc, src);
    }
}

// ---- merging --------------------------------------------------------------------------------

struct MergeContext {
    CosDoc doc;
    CosObj target;
    // False overwrites, and then prefix and mergeNested are not looked at.
    bool keepExisting;
    // Takes effect when prefix is null: dictionaries are merged into each other and arrays
    // appended to.
    bool mergeNested;
    // Put before a key that the target already uses for another value.
    ASAtom prefix;
};

// Overwrites, adds, renames, merges or leaves alone, in that order of tests. For a key F1 held by
// another value and the prefix A_, the copy goes in as A_F1 and F1 stays as it was. With no prefix
// and no nested merge, the target's value stays and the source's is dropped.
void mergeEntry(const MergeContext& c, ASAtom key, CosObj value) {
    if (!c.keepExisting) {
        pdfDictPutLettingGo(c.target, ASAtomGetString(key), pdfCopyObject(c.doc, value));
        return;
    }
    CosObj existing = CosDictGet(c.target, key);
    if (CosObjGetType(existing) == CosNull) {
        pdfDictPutLettingGo(c.target, ASAtomGetString(key), pdfCopyObject(c.doc, value));
        return;
    }
    if (c.prefix != ASAtomNull) {
        // A direct value (an ExtGState written inside a form's resources) is a fresh handle on
        // every read: compared by handle it would come back under one more name each run.
        if (pdfSameValue(existing, value))
            return;
        const char* p = ASAtomGetString(c.prefix);
        const char* k = ASAtomGetString(key);
        char joined[124];
        // A prefixed key that would not fit is skipped rather than cut into another name.
        const size_t lp = p ? std::strlen(p) : 0, lk = k ? std::strlen(k) : 0;
        // At most 123 characters fit; the last byte is for the terminator, which the lk + 1 below
        // copies along.
        if (!p || !k || lp + lk > sizeof joined - 1)
            return;
        std::memcpy(joined, p, lp);
        std::memcpy(joined + lp, k, lk + 1);
        // A value that an earlier merge put under the prefixed name is not copied again.
        if (pdfSameValue(CosDictGetKeyString(c.target, joined), value))
            return;
        pdfDictPutLettingGo(c.target, joined, pdfCopyObject(c.doc, value));
        return;
    }
    if (c.mergeNested) {
        const CosType te = CosObjGetType(existing), tv = CosObjGetType(value);
        // The existing container is changed in place, so whatever else refers to it sees the
        // additions.
        if (te == CosDict && tv == CosDict)
            pdfMergeDictDeep(c.doc, existing, value);
        else if (te == CosArray && tv == CosArray)
            pdfMergeArray(c.doc, existing, value);
    }
}

void mergeWith(const MergeContext& c, CosObj source) {
    for (const auto& e : pdfEntries(source))
        mergeEntry(c, CosNameValue(e.key), e.value);
}

// Pairs of indirect objects under comparison; a pair met again counts as equal.
std::set<std::pair<ASUns64, ASUns64>>* gComparing = nullptr;

} // namespace

// A scope inside another for the same document raises the depth and uses what is already kept. For
// a null document nothing is recorded, and the destructor then finds no entry to lower.
SharedStreamCopiesScope::SharedStreamCopiesScope(CosDoc doc) : doc_(doc) {
    if (!doc)
        return;
    if (SharedOutput* output = sharedOutputFor(doc)) {
        ++output->depth;
        return;
    }
    sharedOutputs().push_back({doc, 1, {}});
}

SharedStreamCopiesScope::~SharedStreamCopiesScope() {
    auto& outputs = sharedOutputs();
    // The && stops before the decrement for other documents, so the matching depth alone is
    // lowered. At 0 the record of kept streams goes, while the streams themselves stay in the
    // document.
    for (size_t k = 0; k < outputs.size(); ++k)
        if (outputs[k].doc == doc_ && --outputs[k].depth == 0) {
            outputs.erase(outputs.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
}

bool pdfCopyCacheLookup(CosObj src, CosObj* out) {
    return lookupCache(src, out);
}

void pdfCopyCacheEnter(CosObj src, CosObj copy) {
    enterCache(src, copy);
}

// A run that is already open is emptied and started again under a new number, not nested;
// ScopedRun tests gCache first to avoid that.
void pdfBeginCopyCache(CosDoc doc) {
    static uint64_t runs = 0;
    if (!gCache)
        gCache = std::make_unique<CopyCache>();
    gCache->copies.clear();
    gCache->target = doc;
    gCache->run = ++runs;
}

void pdfEndCopyCache() {
    gCache.reset();
}

void pdfDropCopyCache(CosDoc doc) {
    if (gCache && gCache->target == doc)
        pdfEndCopyCache();
    // The kept streams of a closing document are not handed to one opened in its place.
    if (SharedOutput* output = sharedOutputFor(doc))
        output->streams.clear();
}

bool pdfCopyCacheOpen() {
    return gCache != nullptr;
}

// Numbers start at 1 and rise with each run, so a caller that noted one can tell whether its
// copies belong to the present run; 0 means none is open.
uint64_t pdfCopyCacheRun() {
    return gCache ? gCache->run : 0;
}

// Object 12 of generation 0 gives 12_0. The text lies in one static buffer that the next call
// overwrites, so use or copy it before then.
const char* pdfObjIdString(CosObj obj) {
    static char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u_%u", static_cast<unsigned>(CosObjGetID(obj)),
                  static_cast<unsigned>(CosObjGetGeneration(obj)));
    return buffer;
}

ASAtom pdfObjIdAtom(CosObj obj) {
    return ASAtomFromString(pdfObjIdString(obj));
}

// An indirect object already in doc comes back as it is. A direct one is copied, but its
// references to objects of doc stay shared.
CosObj pdfCopyObject(CosDoc doc, CosObj obj) {
    ScopedRun run(doc);
    return deepCopy(doc, obj, Mode::Copy);
}

CosObj pdfCloneObject(CosDoc doc, CosObj obj) {
    ScopedRun run(doc);
    return deepCopy(doc, obj, Mode::Clone);
}

// Goes past the checks of deepCopy: an indirect dictionary of doc itself is duplicated at its top
// level, and a repeated call in one run makes another copy. References further down follow Copy
// mode.
CosObj pdfCopyDict(CosDoc doc, CosObj dict) {
    ScopedRun run(doc);
    return copyContainer(doc, dict, Mode::Copy);
}

CosObj pdfCopyArray(CosDoc doc, CosObj array) {
    ScopedRun run(doc);
    return copyContainer(doc, array, Mode::Copy);
}

CosObj pdfCopyStream(CosDoc doc, CosObj stream) {
    ScopedRun run(doc);
    return copyContainer(doc, stream, Mode::Copy);
}

CosObj pdfCloneDict(CosDoc doc, CosObj dict) {
    ScopedRun run(doc);
    return copyContainer(doc, dict, Mode::Clone);
}

CosObj pdfCloneArray(CosDoc doc, CosObj array) {
    ScopedRun run(doc);
    return copyContainer(doc, array, Mode::Clone);
}

CosObj pdfCloneStream(CosDoc doc, CosObj stream) {
    ScopedRun run(doc);
    return copyContainer(doc, stream, Mode::Clone);
}

// The key is replaced where dict has it and is not added where it is missing. value goes in
// uncopied, so it has to be an object that doc can hold. Anything but a dictionary is cloned
// whole, and key and value are ignored.
CosObj pdfCloneDictWith(CosDoc doc, CosObj dict, ASAtom key, CosObj value) {
    ScopedRun run(doc);
    if (CosObjGetType(dict) != CosDict)
        return deepCopy(doc, dict, Mode::Clone);
    CosObj d = CosNewDict(doc, CosObjIsIndirect(dict), 10);
    // Entered before the entries are cloned, so that references from them back to dict lead to d.
    if (gCache)
        enterCache(dict, d);
    for (const auto& e : pdfEntries(dict)) {
        const ASAtom k = CosNameValue(e.key);
        CosDictPut(d, k, k == key ? value : deepCopy(doc, e.value, Mode::Clone));
    }
    return d;
}

void pdfAppendEnumerated(CosDoc doc, CosObj array, CosObj source, bool first) {
    for (const auto& e : pdfEntries(source)) {
        CosObj pick = first ? e.key : e.value;
        // Outside an open run each pick is copied in a run of its own, so a foreign object shared
        // by two entries is copied twice; open a run around the call to keep it shared.
        CosArrayPut(array, CosArrayLength(array), pdfCopyObject(doc, pick));
    }
}

// Nulls are dropped. Elements already present are skipped when the source lies in doc; those of
// another document are appended without that test.
void pdfMergeArray(CosDoc doc, CosObj target, CosObj source) {
    const bool sameDoc = CosObjGetDoc(source) == doc;
    const ASTArraySize n = CosArrayLength(source);
    for (ASTArraySize i = 0; i < n; ++i) {
        CosObj e = CosArrayGet(source, i);
        if (CosObjGetType(e) == CosNull)
            continue;
        if (sameDoc && pdfArrayContains(target, e))
            continue;
        CosArrayPut(target, CosArrayLength(target), pdfCopyObject(doc, e));
    }
}

void pdfMergeDict(CosDoc doc, CosObj target, CosObj source, ASAtom prefix, ExistingKeys existing) {
    mergeWith({doc, target, existing == ExistingKeys::Kept, false, prefix}, source);
}

// The target wins where values cannot be merged: {A 1, B {X 1}} merged with {A 2, B {X 5, Y 2}}
// becomes {A 1, B {X 1, Y 2}}.
void pdfMergeDictDeep(CosDoc doc, CosObj target, CosObj source) {
    mergeWith({doc, target, true, true, ASAtomNull}, source);
}

void pdfMergeResources(CosDoc doc, CosObj target, CosObj source, ASAtom prefix,
                       ExistingKeys existing, MergedCategories made) {
    // One run covers the whole merge, so a foreign object used by two categories is copied once; a
    // run per entry would copy it twice.
    ScopedRun run(doc);
    const bool direct = made == MergedCategories::Direct;
    // Copies a category the target lacks. deepCopy would hand back the source's own indirect
    // dictionary when both lie in doc, and later additions to the target would then show in the
    // source. An indirect category wanted direct is built by hand, because copyContainer makes its
    // copy indirect like the source.
    auto copyOf = [&](CosObj s) {
        if (!direct || !CosObjIsIndirect(s))
            return copyContainer(doc, s, Mode::Copy);
        CosObj c = CosObjGetType(s) == CosArray ? CosNewArray(doc, false, CosArrayLength(s))
                                                : CosNewDict(doc, false, 10);
        if (CosObjGetType(s) == CosArray)
            for (ASTArraySize i = 0, n = CosArrayLength(s); i < n; ++i)
                CosArrayPut(c, i, deepCopy(doc, CosArrayGet(s, i), Mode::Copy));
        else
            copyEntries(doc, c, s, Mode::Copy, false);
        return c;
    };
    static const char* const categories[] = {"XObject", "Font",       "ColorSpace", "ExtGState",
                                             "Pattern", "Properties", "Shading"};
    for (const char* cat : categories) {
        CosObj s = CosDictGetKeyString(source, cat);
        if (CosObjGetType(s) != CosDict)
            continue;
        CosObj t = CosDictGetKeyString(target, cat);
        // A category the target has is extended where it lies, direct or indirect; made does not
        // affect it.
        if (CosObjGetType(t) != CosNull)
            pdfMergeDict(doc, t, s, prefix, existing);
        else
            CosDictPutKeyString(target, cat, copyOf(s));
    }
    CosObj procs = CosDictGetKeyString(source, "ProcSet");
    if (CosObjGetType(procs) == CosArray) {
        CosObj t = CosDictGetKeyString(target, "ProcSet");
        if (CosObjGetType(t) != CosNull)
            pdfMergeArray(doc, t, procs);
        else
            CosDictPutKeyString(target, "ProcSet", copyOf(procs));
    }
}

// Entries of the source outside the seven categories and ProcSet are left behind.
CosObj pdfCopyResources(CosDoc doc, CosObj source) {
    CosObj res = CosNewDict(doc, true, 7);
    pdfMergeResources(doc, res, source, ASAtomNull, ExistingKeys::Kept);
    return res;
}

// Returns the name under which the category holds obj. With Reused, an entry of equal content will
// do, even if it is another object. Otherwise obj goes in under a new name made from prefix, by
// reference when it is an indirect object of the same document.
ASAtom pdfAddResource(CosObj resources, CosObj obj, ASAtom category, const char* prefix,
                      HeldResource held) {
    CosDoc doc = CosObjGetDoc(resources);
    CosObj cat = CosDictGet(resources, category);
    // A category that is missing or not a dictionary is replaced by a new empty one, which has
    // nothing to reuse.
    if (CosObjGetType(cat) != CosDict) {
        cat = CosNewDict(doc, false, 1);
        CosDictPut(resources, category, cat);
    } else if (held == HeldResource::Reused) {
        CosObj found;
        const ASAtom key = pdfDictKeyOfValue(cat, obj, &found);
        if (key != ASAtomNull)
            return key;
    }
    int counter = 1;
    const ASAtom key = pdfUniqueKey(cat, prefix, counter);
    CosDictPut(cat, key, pdfCopyObject(doc, obj));
    return key;
}

// Shallower than pdfDictsEqual: where either value is a reference, both have to be the same
// object, so dictionaries naming equal but separate fonts differ. The sizes agree and each key of
// the first is found in the second, so the second has no extra key.
bool pdfSameEntries(CosObj first, CosObj second) {
    if (CosObjGetType(first) != CosDict || CosObjGetType(second) != CosDict ||
        pdfDictSize(first) != pdfDictSize(second))
        return false;
    for (const PDFEntry& e : pdfEntries(first)) {
        const CosObj other = CosDictGet(second, CosNameValue(e.key));
        if (CosObjGetType(other) == CosNull)
            return false;
        if (CosObjIsIndirect(e.value) || CosObjIsIndirect(other) ? !CosObjEqual(e.value, other)
                                                                   : !pdfObjEqual(e.value, other))
            return false;
    }
    return true;
}

// Compares content across references and documents. Types have to agree, so the integer 1 and the
// real 1.0 differ.
bool pdfObjEqual(CosObj first, CosObj second) {
    if (CosObjEqual(first, second))
        return true;
    const CosType ta = CosObjGetType(first);
    if (ta != CosObjGetType(second))
        return false;
    switch (ta) {
    case CosNull:
        return true;
    case CosInteger:
        return CosInteger64Value(first) == CosInteger64Value(second);
    case CosReal:
        return CosDoubleValue(first) == CosDoubleValue(second);
    case CosBoolean:
        return (CosBooleanValue(first) != 0) == (CosBooleanValue(second) != 0);
    case CosName:
        return CosNameValue(first) == CosNameValue(second);
    case CosString: {
        ASTArraySize la = 0, lb = 0;
        const char* da = CosStringValue(first, &la);
        const char* db = CosStringValue(second, &lb);
        // Empty strings are settled before memcmp, which must not be given a null pointer.
        return la == lb && (la == 0 || std::memcmp(da, db, la) == 0);
    }
    default:
        break;
    }
    // Containers: guard against cycles through indirect objects.
    std::set<std::pair<ASUns64, ASUns64>> local;
    // The outermost call owns the set; calls nested through dictionaries, arrays and streams find
    // gComparing in place and add to it.
    const bool owner = gComparing == nullptr;
    if (owner)
        gComparing = &local;
    bool result = true;
    const bool tracked = CosObjIsIndirect(first) && CosObjIsIndirect(second);
    const auto pair = std::make_pair(first.id, second.id);
    // A pair stays in the set after its comparison ends. Counting it as equal still holds, since
    // one difference anywhere makes the whole result false. For two pages whose Parent leads back
    // to them through Kids, the second meeting of the pair ends the descent.
    if (tracked && !gComparing->insert(pair).second) {
        result = true; // already being compared further up
    } else {
        try {
            if (ta == CosDict)
                result = pdfDictsEqual(first, second);
            else if (ta == CosArray)
                result = pdfArraysEqual(first, second);
            else if (ta == CosStream)
                result = pdfStreamsEqual(first, second);
            else
                result = false;
        } catch (...) {
            // local dies with this call, so the global must not keep pointing at it when an
            // exception passes through.
            if (owner)
                gComparing = nullptr;
            throw;
        }
    }
    if (owner)
        gComparing = nullptr;
    return result;
}

namespace {

const ASAtom& lengthKey() {
    static const ASAtom key = ASAtomFromString("Length");
    return key;
}

// skip: a key left out on both sides (ASAtomNull: none).
bool dictsEqualBut(CosObj a, CosObj b, ASAtom skip) {
    const auto ea = pdfEntries(a);
    int compared = 0;
    for (const auto& e : ea) {
        if (CosNameValue(e.key) == skip)
            continue;
        if (!pdfObjEqual(e.value, CosDictGet(b, CosNameValue(e.key))))
            return false;
        ++compared;
    }
    // Keys that a lacks show in the count: {Filter, Length} against {Filter, Length, Width}
    // without Length compares 1 key, while b has 3 - 1 = 2 others, so the result is false.
    const int others = pdfDictSize(b) - (skip != ASAtomNull && CosDictKnown(b, skip) ? 1 : 0);
    return compared == others;
}

} // namespace

bool pdfDictsEqual(CosObj first, CosObj second) {
    return dictsEqualBut(first, second, ASAtomNull);
}

bool pdfArraysEqual(CosObj first, CosObj second) {
    const ASTArraySize n = CosArrayLength(first);
    if (n != CosArrayLength(second))
        return false;
    for (ASTArraySize i = 0; i < n; ++i)
        if (!pdfObjEqual(CosArrayGet(first, i), CosArrayGet(second, i)))
            return false;
    return true;
}

bool pdfStreamsEqual(CosObj first, CosObj second) {
    // The stored lengths may differ for the same bytes (AES encryption adds 16 to 32 to what
    // it stores): the bytes themselves decide.
    if (!dictsEqualBut(CosStreamDict(first), CosStreamDict(second), lengthKey()))
        return false;
    // Opened ahead of the DURING block: if this fails there is nothing to close yet, while a
    // failure from here on has to close it.
    ASStm sa = pdfOpenRawStream(first);
    ASStm sb = nullptr;
    bool equal = true;
    DURING
    sb = pdfOpenRawStream(second);
    std::vector<char> ba(8192), bb(8192);
    for (;;) {
        const ASTArraySize na = ASStmRead(ba.data(), 1, 8192, sa);
        const ASTArraySize nb = ASStmRead(bb.data(), 1, 8192, sb);
        // Raw bytes are compared, so the same content stored under other filters counts as
        // different. Unequal counts mean that one stream ended before the other.
        if (na != nb || (na > 0 && std::memcmp(ba.data(), bb.data(), na) != 0)) {
            equal = false;
            break;
        }
        if (na < 8192)
            break;
    }
    HANDLER
    ASStmClose(sa);
    if (sb)
        ASStmClose(sb);
    RERAISE();
    END_HANDLER
    ASStmClose(sa);
    ASStmClose(sb);
    return equal;
}

namespace {

// Feeds the digest of pdfObjDigest: each value as its type's letter and its bytes, lengths
// written before texts, so no two values give one sequence.
class ObjDigest {
public:
    ObjDigest() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
    }
    ~ObjDigest() { EVP_MD_CTX_free(ctx_); }
    ObjDigest(const ObjDigest&) = delete;
    ObjDigest& operator=(const ObjDigest&) = delete;

    // No visited objects are remembered: a cycle runs into kMaxDepth and the digest fails, and an
    // object referred to twice is fed and counted twice. References are followed, so a referenced
    // value and the same value written in place feed the same bytes.
    bool add(CosObj obj, int depth) {
        if (!ok_ || depth > kMaxDepth || ++objects_ > kMaxObjects)
            return false;
        switch (CosObjGetType(obj)) {
        case CosNull:
            return put("n", 1);
        case CosInteger: {
            const int64_t v = CosInteger64Value(obj);
            // Fed in the machine's own byte order, so digests compare between machines of the same
            // kind.
            return put("i", 1) && put(&v, sizeof v);
        }
        case CosReal: {
            const double v = CosDoubleValue(obj);
            return put("f", 1) && put(&v, sizeof v);
        }
        case CosBoolean:
            return put(CosBooleanValue(obj) ? "t" : "b", 1);
        case CosName:
            return put("/", 1) && text(ASAtomGetString(CosNameValue(obj)));
        case CosString: {
            ASTArraySize length = 0;
            const char* bytes = CosStringValue(obj, &length);
            return put("s", 1) && sized(bytes, static_cast<size_t>(length));
        }
        case CosArray: {
            const ASTArraySize n = CosArrayLength(obj);
            if (!put("[", 1) || !put(&n, sizeof n))
                return false;
            for (ASTArraySize i = 0; i < n; ++i)
                if (!add(CosArrayGet(obj, i), depth + 1))
                    return false;
            return true;
        }
        case CosDict:
            return put("<", 1) && entries(obj, depth);
        case CosStream: {
            if (!put("S", 1) || !entries(CosStreamDict(obj), depth, lengthKey()))
                return false;
            const std::vector<char> data = rawBytes(obj);
            return sized(data.data(), data.size());
        }
        default:
            return false;
        }
    }

    // Gives the raw 32 bytes of SHA-256, not hexadecimal text. The context is used up afterwards,
    // so nothing can be added.
    bool finish(std::string& digest) {
        unsigned char bytes[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_, bytes, &length) != 1)
            return false;
        digest.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

private:
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxObjects = 100000;

    // Once a step fails, ok_ stays false, and later steps and finish fail with it.
    bool put(const void* bytes, size_t length) {
        ok_ = ok_ && (length == 0 || EVP_DigestUpdate(ctx_, bytes, length) == 1);
        return ok_;
    }
    // The name AB is fed as a slash, the length 2 in eight bytes, then AB. Without the length,
    // neighbouring texts could run together into the same bytes.
    bool sized(const char* bytes, size_t length) {
        const uint64_t n = length;
        return put(&n, sizeof n) && put(bytes, length);
    }
    bool text(const char* t) { return sized(t ? t : "", t ? std::strlen(t) : 0); }

    // Keys in the order of their texts: atoms number names in the order they were first met.
    // skip: a key left out (a stream's stored length, which its raw bytes give).
    bool entries(CosObj dict, int depth, ASAtom skip = ASAtomNull) {
        std::vector<std::pair<std::string_view, CosObj>> sorted;
        for (const PDFEntry& e : pdfEntries(dict))
            if (CosNameValue(e.key) != skip)
                sorted.emplace_back(ASAtomGetString(CosNameValue(e.key)), e.value);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const uint64_t n = sorted.size();
        if (!put(&n, sizeof n))
            return false;
        for (const auto& [key, value] : sorted)
            if (!sized(key.data(), key.size()) || !add(value, depth + 1))
                return false;
        return true;
    }

    EVP_MD_CTX* ctx_;
    bool ok_ = false;
    int objects_ = 0;
};

} // namespace

// On failure digest is left empty, so an old value cannot pass for the result.
bool pdfObjDigest(CosObj obj, std::string& digest) {
    digest.clear();
    ObjDigest d;
    return d.add(obj, 0) && d.finish(digest);
}

// Stricter than pdfObjEqual about references: two indirect objects match by identity, however
// alike their contents, and a reference does not match an equal value written in place. The
// recursion stays among direct objects, so it needs no guard against cycles.
bool pdfSameValue(CosObj first, CosObj second) {
    if (CosObjEqual(first, second))
        return true;
    if (CosObjIsIndirect(first) || CosObjIsIndirect(second))
        return false;
    const CosType ta = CosObjGetType(first);
    if (ta != CosObjGetType(second))
        return false;
    switch (ta) {
    case CosDict: {
        const auto ea = pdfEntries(first);
        if (static_cast<int>(ea.size()) != pdfDictSize(second))
            return false;
        for (const auto& e : ea) {
            CosObj other = CosDictGet(second, CosNameValue(e.key));
            if (CosObjGetType(other) == CosNull || !pdfSameValue(e.value, other))
                return false;
        }
        return true;
    }
    case CosArray: {
        const ASTArraySize n = CosArrayLength(first);
        if (n != CosArrayLength(second))
            return false;
        for (ASTArraySize i = 0; i < n; ++i)
            if (!pdfSameValue(CosArrayGet(first, i), CosArrayGet(second, i)))
                return false;
        return true;
    }
    case CosStream:
        return false;
    default:
        // Scalars: direct, so no cycle; compared by value.
        return pdfObjEqual(first, second);
    }
}

// The first entry in the listed order whose content equals obj wins. Matching goes through
// pdfObjEqual, so looking up a stream can mean reading the bytes of the entries whose dictionaries
// agree with it.
ASAtom pdfDictKeyOfValue(CosObj dict, CosObj obj, CosObj* value) {
    for (const auto& e : pdfEntries(dict)) {
        if (pdfObjEqual(e.value, obj)) {
            if (value)
                *value = e.value;
            return CosNameValue(e.key);
        }
    }
    if (value)
        *value = CosNewNull();
    return ASAtomNull;
}
