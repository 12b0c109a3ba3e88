// CosSnapshot: a deep copy of the direct values inside each indirect container, compared with
// the document and written back where they differ.
#include "pdf/cos/cos_snapshot.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>

#include "pdf/cos/cos_access.h"

// One value as it was: a reference to an indirect object (its handle), a scalar, or a direct
// dictionary or array with its own values.
struct CosSnapshot::Value {
    CosType type = CosNull;
    bool reference = false;
    CosObj object{};
    int64_t integer = 0;
    double real = 0;
    bool flag = false;
    ASAtom name = ASAtomNull;
    std::string bytes;
    std::vector<std::pair<ASAtom, Value>> entries; // a dictionary's, in enumeration order
    std::vector<Value> items;                      // an array's

    // Defaulted once the type is complete: clang 14 cannot otherwise see a pair holding the
    // type as default-constructible.
    Value();
};

CosSnapshot::Value::Value() = default;

struct CosSnapshot::Held {
    CosObj object;
    CosType type;
    Value value; // the dictionary (of a stream: its attribute dictionary) or the array
};

// Some entries of a dictionary: the keys that were there with their values, and those that
// were not.
struct CosSnapshot::Entries {
    CosObj dict;
    std::vector<std::pair<ASAtom, Value>> values;
    std::vector<ASAtom> absent;
};

namespace {

using Value = CosSnapshot::Value;

// The container's own value; nested indirect objects stay references.
Value readValue(CosObj obj, bool top) {
    Value v;
    if (!top && CosObjIsIndirect(obj)) {
        v.reference = true;
        v.object = obj;
        return v;
    }
    v.type = CosObjGetType(obj);
    switch (v.type) {
    case CosInteger:
        v.integer = CosInteger64Value(obj);
        break;
    case CosReal:
        v.real = CosDoubleValue(obj);
        break;
    case CosBoolean:
        v.flag = CosBooleanValue(obj) != 0;
        break;
    case CosName:
        v.name = CosNameValue(obj);
        break;
    case CosString: {
        ASTArraySize length = 0;
        const char* data = CosStringValue(obj, &length);
        v.bytes.assign(data ? data : "", data ? size_t(length) : 0);
        break;
    }
    case CosDict:
    case CosStream:
        for (const PDFEntry& e : pdfEntries(obj))
            v.entries.emplace_back(CosNameValue(e.key), readValue(e.value, false));
        break;
    case CosArray:
        for (const PDFEntry& e : pdfEntries(obj))
            v.items.push_back(readValue(e.key, false));
        break;
    default:
        break;
    }
    return v;
}

bool sameValue(const Value& v, CosObj now, bool top) {
    if (v.reference)
        return CosObjIsIndirect(now) && CosObjEqual(now, v.object);
    if (!top && CosObjIsIndirect(now))
        return false;
    const CosType type = CosObjGetType(now);
    if (type != v.type)
        return false;
    switch (type) {
    case CosInteger:
        return CosInteger64Value(now) == v.integer;
    case CosReal:
        return CosDoubleValue(now) == v.real;
    case CosBoolean:
        return (CosBooleanValue(now) != 0) == v.flag;
    case CosName:
        return CosNameValue(now) == v.name;
    case CosString: {
        ASTArraySize length = 0;
        const char* data = CosStringValue(now, &length);
        return size_t(length) == v.bytes.size() &&
               (length == 0 || v.bytes.compare(0, v.bytes.size(), data, size_t(length)) == 0);
    }
    case CosDict:
    case CosStream: {
        if (pdfDictSize(now) != int(v.entries.size()))
            return false;
        for (const auto& [key, value] : v.entries)
            if (!CosDictKnown(now, key) || !sameValue(value, CosDictGet(now, key), false))
                return false;
        return true;
    }
    case CosArray: {
        if (CosArrayLength(now) != ASTArraySize(v.items.size()))
            return false;
        for (size_t i = 0; i < v.items.size(); ++i)
            if (!sameValue(v.items[i], CosArrayGet(now, ASTArraySize(i)), false))
                return false;
        return true;
    }
    default:
        return true;
    }
}

// A new direct object of the value (a reference: the indirect object itself).
CosObj makeValue(CosDoc doc, const Value& v) {
    if (v.reference)
        return v.object;
    switch (v.type) {
    case CosInteger:
        return CosNewInteger64(doc, false, v.integer);
    case CosReal:
        return CosNewDouble(doc, false, v.real);
    case CosBoolean:
        return CosNewBoolean(doc, false, v.flag);
    case CosName:
        return CosNewName(doc, false, v.name);
    case CosString:
        return CosNewString(doc, false, v.bytes.data(), ASTArraySize(v.bytes.size()));
    case CosDict: {
        CosObj dict = CosNewDict(doc, false, ASTArraySize(v.entries.size()));
        for (const auto& [key, value] : v.entries)
            CosDictPut(dict, key, makeValue(doc, value));
        return dict;
    }
    case CosArray: {
        CosObj array = CosNewArray(doc, false, ASTArraySize(v.items.size()));
        for (size_t i = 0; i < v.items.size(); ++i)
            CosArrayInsert(array, ASTArraySize(i), makeValue(doc, v.items[i]));
        return array;
    }
    default:
        return CosNewNull();
    }
}

// Writes the copy's entries back into the container (only those that differ).
void putBack(CosDoc doc, CosObj container, const Value& v) {
    if (v.type == CosArray) {
        for (ASTArraySize n = CosArrayLength(container); n > 0; --n)
            CosArrayRemoveNth(container, n - 1);
        for (size_t i = 0; i < v.items.size(); ++i)
            CosArrayInsert(container, ASTArraySize(i), makeValue(doc, v.items[i]));
        return;
    }
    for (const PDFEntry& e : pdfEntries(container)) {
        const ASAtom key = CosNameValue(e.key);
        bool held = false;
        for (const auto& entry : v.entries)
            held = held || entry.first == key;
        if (!held)
            CosDictRemove(container, key);
    }
    for (const auto& [key, value] : v.entries)
        if (!CosDictKnown(container, key) || !sameValue(value, CosDictGet(container, key), false))
            CosDictPut(container, key, makeValue(doc, value));
}

ASBool collectIndirect(CosObj obj, CosObj, void* data) {
    static_cast<std::vector<CosObj>*>(data)->push_back(obj);
    return true;
}

bool isContainer(CosType type) {
    return type == CosDict || type == CosArray || type == CosStream;
}

// The numbers of the indirect objects a copied value names.
void addReferences(const Value& v, std::unordered_set<int32_t>& ids) {
    if (v.reference) {
        ids.insert(CosObjGetID(v.object));
        return;
    }
    for (const auto& [key, value] : v.entries)
        addReferences(value, ids);
    for (const Value& item : v.items)
        addReferences(item, ids);
}

} // namespace

CosSnapshot::CosSnapshot() = default;
CosSnapshot::~CosSnapshot() = default;

void CosSnapshot::clear() {
    doc_ = nullptr;
    held_.clear();
    entries_.clear();
    ids_.clear();
    seen_.clear();
    reached_.clear();
}

bool CosSnapshot::take(CosDoc doc) {
    clear();
    tracksNew_ = true;
    if (!doc)
        return false;
    std::vector<Held> held;
    std::unordered_set<int32_t> ids;
    const bool ok = pdfTry([&] {
        std::vector<CosObj> objects;
        CosDocEnumIndirect(doc, &collectIndirect, &objects);
        held.reserve(objects.size());
        for (CosObj o : objects) {
            ids.insert(CosObjGetID(o));
            const CosType type = CosObjGetType(o);
            if (isContainer(type))
                held.push_back(
                    Held{o, type, readValue(type == CosStream ? CosStreamDict(o) : o, true)});
        }
    });
    if (!ok)
        return false;
    doc_ = doc;
    held_ = std::move(held);
    ids_ = std::move(ids);
    return true;
}

bool CosSnapshot::takeReachable(CosDoc doc, CosObj root) {
    static const char* const kBackLinks[] = {"Parent", "P",   "Prev", "Next", "First",
                                             "Last",   "Annots", "B", "Dest", "A"};
    if (!walkReachable(doc, {root}, kBackLinks, std::size(kBackLinks)))
        return false;
    seen_.clear();
    return true;
}

bool CosSnapshot::takeReachableFrom(CosDoc doc, const std::vector<CosObj>& roots,
                                    const char* const* skippedKeys, size_t skippedCount) {
    return walkReachable(doc, roots, skippedKeys, skippedCount);
}

bool CosSnapshot::walkReachable(CosDoc doc, const std::vector<CosObj>& roots,
                                const char* const* skippedKeys, size_t skippedCount) {
    clear();
    return addReachable(doc, roots, skippedKeys, skippedCount);
}

bool CosSnapshot::addReachableFrom(CosDoc doc, CosObj root, const char* const* skippedKeys,
                                   size_t skippedCount) {
    if (taken() && doc != doc_)
        return false;
    return addReachable(doc, {root}, skippedKeys, skippedCount);
}

namespace {

// The indirect objects a copied value names, but through the skipped keys.
void referencedObjects(const Value& v, const std::vector<ASAtom>& skipped,
                       std::vector<CosObj>& found) {
    if (v.reference) {
        found.push_back(v.object);
        return;
    }
    for (const auto& [key, value] : v.entries)
        if (std::find(skipped.begin(), skipped.end(), key) == skipped.end())
            referencedObjects(value, skipped, found);
    for (const Value& item : v.items)
        referencedObjects(item, skipped, found);
}

} // namespace

bool CosSnapshot::addEntriesOf(CosDoc doc, CosObj dict, const char* const* keys,
                               size_t keyCount, const char* const* skippedKeys,
                               size_t skippedCount) {
    if (!doc || (taken() && doc != doc_))
        return false;
    std::vector<ASAtom> skipped;
    for (size_t i = 0; i < skippedCount; ++i)
        skipped.push_back(ASAtomFromString(skippedKeys[i]));
    Entries held{dict, {}, {}};
    std::vector<CosObj> roots;
    const bool ok = pdfTry([&] {
        for (size_t i = 0; i < keyCount; ++i) {
            const ASAtom key = ASAtomFromString(keys[i]);
            if (!CosDictKnown(dict, key)) {
                held.absent.push_back(key);
                continue;
            }
            Value v = readValue(CosDictGet(dict, key), false);
            if (std::find(skipped.begin(), skipped.end(), key) == skipped.end())
                referencedObjects(v, skipped, roots);
            held.values.emplace_back(key, std::move(v));
        }
    });
    if (!ok || !addReachable(doc, roots, skippedKeys, skippedCount))
        return false;
    for (const auto& [key, value] : held.values)
        addReferences(value, seen_);
    entries_.push_back(std::move(held));
    return true;
}

bool CosSnapshot::addAbsent(CosDoc doc, CosObj dict, const char* const* keys, size_t keyCount) {
    if (!doc || (taken() && doc != doc_))
        return false;
    Entries held{dict, {}, {}};
    for (size_t i = 0; i < keyCount; ++i)
        held.absent.push_back(ASAtomFromString(keys[i]));
    if (!taken())
        doc_ = doc;
    entries_.push_back(std::move(held));
    return true;
}

bool CosSnapshot::addReachable(CosDoc doc, const std::vector<CosObj>& roots,
                               const char* const* skippedKeys, size_t skippedCount) {
    if (!doc)
        return false;
    std::vector<ASAtom> skipped;
    for (size_t i = 0; i < skippedCount; ++i)
        skipped.push_back(ASAtomFromString(skippedKeys[i]));
    std::vector<Held> held;
    // Held already: neither read nor walked again. What this walk reaches is added as it goes
    // (a copy taken part by part would otherwise copy the set once a part) and taken out again
    // when the host raised.
    std::unordered_set<int32_t>& seen = reached_;
    std::vector<int32_t> added;
    auto reach = [&](int32_t id) {
        if (!seen.insert(id).second)
            return false;
        added.push_back(id);
        return true;
    };
    const bool ok = pdfTry([&] {
        std::vector<CosObj> pending;
        // Indirect containers are held whole; the direct values inside them are walked only
        // to find the indirect objects they name.
        // An array's items, or a dictionary's values but the skipped keys'.
        auto eachChild = [&](CosObj value, CosType type, auto&& visit) {
            for (const PDFEntry& e : pdfEntries(value)) {
                if (type == CosArray)
                    visit(e.key);
                else if (std::find(skipped.begin(), skipped.end(), CosNameValue(e.key)) ==
                         skipped.end())
                    visit(e.value);
            }
        };
        auto walk = [&](auto&& self, CosObj obj) -> void {
            const CosType type = CosObjGetType(obj);
            if (!isContainer(type))
                return;
            if (CosObjIsIndirect(obj)) {
                if (reach(CosObjGetID(obj)))
                    pending.push_back(obj);
                return;
            }
            eachChild(obj, type, [&](CosObj child) { self(self, child); });
        };
        for (CosObj root : roots) {
            if (CosObjIsIndirect(root) && !reach(CosObjGetID(root)))
                continue;
            pending.push_back(root);
            while (!pending.empty()) {
                const CosObj o = pending.back();
                pending.pop_back();
                const CosType type = CosObjGetType(o);
                if (!isContainer(type))
                    continue;
                const CosObj value = type == CosStream ? CosStreamDict(o) : o;
                held.push_back(Held{o, type, readValue(value, true)});
                eachChild(value, type, [&](CosObj child) { walk(walk, child); });
            }
        }
    });
    if (!ok) {
        for (int32_t id : added)
            seen.erase(id);
        return false;
    }
    // Known too: whatever a held object names, through a key not followed as well.
    for (const Held& h : held)
        addReferences(h.value, seen_);
    seen_.insert(added.begin(), added.end());
    doc_ = doc;
    held_.insert(held_.end(), std::make_move_iterator(held.begin()),
                 std::make_move_iterator(held.end()));
    tracksNew_ = false;
    return true;
}

namespace {

// The indirect objects a value names (through its direct containers), and those they name in
// turn, that were neither reached nor named before (not among `known`); each is added to
// `made` once.
void collectUnknown(CosObj value, bool top, const std::unordered_set<int32_t>& known,
                    std::vector<CosObj>& made, std::unordered_set<int32_t>& found) {
    const CosType type = CosObjGetType(value);
    if (!top && CosObjIsIndirect(value)) {
        const int32_t id = CosObjGetID(value);
        if (known.count(id) || !found.insert(id).second)
            return;
        made.push_back(value);
        if (isContainer(type))
            collectUnknown(type == CosStream ? CosStreamDict(value) : value, true, known, made,
                           found);
        return;
    }
    if (type != CosDict && type != CosArray && type != CosStream)
        return;
    for (const PDFEntry& e : pdfEntries(value))
        collectUnknown(type == CosArray ? e.key : e.value, false, known, made, found);
}

} // namespace

bool CosSnapshot::unchanged() const {
    if (!taken())
        return false;
    bool same = true;
    const bool read = pdfTry([&] {
        static const ASAtom length = ASAtomFromString("Length");
        for (const Held& h : held_) {
            if (!same)
                return;
            if (CosObjGetType(h.object) != h.type) {
                same = false;
                return;
            }
            if (h.type != CosStream) {
                same = sameValue(h.value, h.object, true);
                continue;
            }
            // A stream's Length is the host's (restore keeps it): it is not the run's change.
            Value mended = h.value;
            const CosObj dict = CosStreamDict(h.object);
            std::erase_if(mended.entries, [&](const auto& entry) { return entry.first == length; });
            if (CosDictKnown(dict, length))
                mended.entries.emplace_back(length, readValue(CosDictGet(dict, length), false));
            same = sameValue(mended, dict, true);
        }
        for (const Entries& e : entries_) {
            for (const auto& entry : e.values)
                same = same && CosDictKnown(e.dict, entry.first) &&
                       sameValue(entry.second, CosDictGet(e.dict, entry.first), false);
            for (ASAtom key : e.absent)
                same = same && !CosDictKnown(e.dict, key);
        }
    });
    return read && same;
}

bool CosSnapshot::restore(int* changed) {
    int count = 0;
    bool whole = taken();
    if (taken()) {
        // Objects a held one came to name that were not reached before: made since.
        std::vector<CosObj> made;
        std::unordered_set<int32_t> found;
        // Object by object: one that cannot come back does not keep the others from it.
        for (const Held& h : held_) {
            bool back = false;
            const bool done = pdfTry([&] {
                if (CosObjGetType(h.object) != h.type)
                    return; // destroyed or replaced meanwhile
                const CosObj target = h.type == CosStream ? CosStreamDict(h.object) : h.object;
                // A stream's Length is the host's: it mends one that ran past the data when
                // the data was first read, and the old one would break the stream again.
                const Value* want = &h.value;
                Value mended;
                if (h.type == CosStream) {
                    const ASAtom length = ASAtomFromString("Length");
                    mended = h.value;
                    std::erase_if(mended.entries,
                                  [&](const auto& entry) { return entry.first == length; });
                    if (CosDictKnown(target, length))
                        mended.entries.emplace_back(length,
                                                    readValue(CosDictGet(target, length), false));
                    want = &mended;
                }
                if (!sameValue(*want, target, true)) {
                    if (!seen_.empty())
                        collectUnknown(target, true, seen_, made, found);
                    putBack(doc_, target, *want);
                    ++count;
                }
                back = true;
            });
            whole = whole && done && back;
        }
        // The entries held alone, after the objects held whole: their values are the older.
        // Latest first: a key held twice (as it was, then as it came to be) ends as it was.
        for (auto at = entries_.rbegin(); at != entries_.rend(); ++at) {
            const Entries& e = *at;
            // A key's value as it is now, and what it came to name that was not named before.
            auto takeOut = [&](ASAtom key, const Value* want) {
                const bool known = CosDictKnown(e.dict, key);
                const CosObj now = known ? CosDictGet(e.dict, key) : CosNewNull();
                if (want ? known && sameValue(*want, now, false) : !known)
                    return false;
                if (known && !seen_.empty())
                    collectUnknown(now, false, seen_, made, found);
                return true;
            };
            // Not a structured binding: clang 14 cannot capture one in the lambda.
            for (const auto& entry : e.values)
                whole = pdfTry([&] {
                            if (takeOut(entry.first, &entry.second)) {
                                CosDictPut(e.dict, entry.first, makeValue(doc_, entry.second));
                                ++count;
                            }
                        }) &&
                        whole;
            for (ASAtom key : e.absent)
                whole = pdfTry([&] {
                            if (takeOut(key, nullptr)) {
                                CosDictRemove(e.dict, key);
                                ++count;
                            }
                        }) &&
                        whole;
        }
        for (CosObj o : made)
            whole = pdfTry([&] { CosObjDestroy(o); }) && whole;
        // What the run made is referenced by nothing now: it goes, so that no save writes it.
        if (tracksNew_)
            whole = pdfTry([&] {
                        std::vector<CosObj> now;
                        CosDocEnumIndirect(doc_, &collectIndirect, &now);
                        for (CosObj o : now)
                            if (!ids_.count(CosObjGetID(o)))
                                CosObjDestroy(o);
                    }) &&
                    whole;
    }
    if (changed)
        *changed = count;
    return whole;
}
