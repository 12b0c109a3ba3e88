/*
 * Ties one PDF object to its resource name and moves the pair in and out of resource dictionaries.
 * Callers record the parents first; renameInParents and replaceInParents then walk that record, so
 * a dictionary that was not added is not touched. enterInResources and shareCached look for an
 * equal object already in the document and may swap object_ for it, so a handle read through
 * object() before such a call can be out of date afterwards. The record of parents and pages is
 * made on demand, and reading does without it.
 */
#include "pdf/cos/pdf_res_obj.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/tools_record.h"

namespace {

// enterInResources cuts the base name to 127 - 11 = 116 characters, which keeps 11 for the number
// that makes a key unique.
constexpr size_t kNameLimit = 127;

// Reads ExtGState entries as ExtGState objects, so a soft mask's group is cleaned too.
class ExtGStateEntries : public PDFObjSet {
public:
    ExtGStateEntries() : PDFObjSet(ASAtomFromString("ExtGState"), 20) {}
    PDFResObj* newObject(ASAtom name, CosObj obj) override { return new PDFExtGSObject(name, obj); }
};

} // namespace

PDFResObj::PDFResObj() : name_(ASAtomNull), object_(CosNewNull()) {}

PDFResObj::PDFResObj(ASAtom name, CosObj obj) : name_(name), object_(obj) {}

// The name stays null, so enterInResources would list the group as "RO" plus any suffix. The text
// must be terminated, as strlen sets the length stored.
PDFResObj::PDFResObj(CosDoc doc, const char* ocgName) : name_(ASAtomNull) {
    object_ = CosNewDict(doc, true, 2);
    CosDictPutKeyString(object_, "Type", CosNewName(doc, false, ASAtomFromString("OCG")));
    CosDictPutKeyString(
        object_, "Name",
        CosNewString(doc, false, ocgName, static_cast<ASTArraySize>(std::strlen(ocgName))));
}

PDFResObj::~PDFResObj() = default;

// Adding goes through here and allocates; parents() and pages() return a shared empty list
// instead, so that asking costs nothing.
PDFResObj::Uses& PDFResObj::uses() {
    if (!uses_)
        uses_ = std::make_unique<Uses>();
    return *uses_;
}

const std::vector<CosObj>& PDFResObj::parents() const {
    static const std::vector<CosObj> none;
    return uses_ ? uses_->parents : none;
}

const std::vector<ASInt32>& PDFResObj::pages() const {
    static const std::vector<ASInt32> none;
    return uses_ ? uses_->pages : none;
}

void PDFResObj::addParent(CosObj dict) {
    // Host equality: indirect objects are equal as the same handle, and a direct object keeps
    // its handle for the document's life.
    Uses& u = uses();
    // The set finds duplicates and the vector keeps the order of arrival, so both must change
    // together. replaceInParents relies on that order: the first parent gets the object itself.
    if (u.parentIds.insert(dict.id).second)
        u.parents.push_back(dict);
}

void PDFResObj::addPage(ASInt32 page) {
    Uses& u = uses();
    if (u.pageSet.insert(page).second)
        u.pages.push_back(page);
}

void PDFResObj::copyParents(const PDFResObj& other) {
    // With no record on either side, returning here avoids making an empty one. If just the other
    // side has none, this side's parents are emptied below.
    if (!other.uses_ && !uses_)
        return;
    Uses& u = uses();
    u.parents = other.parents();
    if (other.uses_)
        u.parentIds = other.uses_->parentIds;
    else
        u.parentIds.clear();
}

void PDFResObj::copyPages(const PDFResObj& other) {
    if (!other.uses_ && !uses_)
        return;
    Uses& u = uses();
    u.pages = other.pages();
    if (other.uses_)
        u.pageSet = other.uses_->pageSet;
    else
        u.pageSet.clear();
}

// A null name matches any name. Once the name fits, a null obj matches too, so a caller can ask by
// name alone.
bool PDFResObj::isSame(ASAtom name, CosObj obj) {
    if (name != ASAtomNull && name != name_)
        return false;
    if (CosObjEqual(obj, object_))
        return true;
    if (CosObjGetType(obj) == CosNull)
        return true;
    // Different handles with an indirect object among them count as different resources even when
    // their contents agree; two direct objects are compared by content.
    if (CosObjIsIndirect(obj) || CosObjIsIndirect(object_))
        return false;
    return pdfObjEqual(obj, object_);
}

void PDFResObj::enterInResources(CosObj dict, const char* suffix) {
    std::string base =
        name_ != ASAtomNull && ASAtomGetString(name_) ? ASAtomGetString(name_) : "RO";
    if (suffix)
        base += suffix;
    // Leave room for the counter of pdfUniqueKey.
    if (base.size() > kNameLimit - 11)
        base.resize(kNameLimit - 11);
    name_ = ASAtomFromString(base.c_str());
    CosObj existing = CosDictGet(dict, name_);
    // The null test keeps an absent key from passing as a match when object_ itself is null.
    if (pdfObjEqual(existing, object_) && CosObjGetType(existing) != CosNull) {
        object_ = existing;
        return;
    }
    // The name is taken by something else, so an equal value under another key is reused if there
    // is one. When the name is free this search is skipped, and the object is entered even if an
    // equal one is listed elsewhere.
    if (CosObjGetType(existing) != CosNull) {
        CosObj found;
        name_ = pdfDictKeyOfValue(dict, object_, &found);
        if (name_ != ASAtomNull) {
            object_ = found;
            return;
        }
    }
    // Null here means the name was taken and no equal value was found. A free name arrives
    // unchanged and is used as it is.
    if (name_ == ASAtomNull) {
        int counter = 1;
        name_ = pdfUniqueKey(dict, base.c_str(), counter);
    }
    // The copy is made for the dictionary's own document, and object_ follows it, so later edits
    // reach the entry just written.
    object_ = pdfCopyObject(CosObjGetDoc(dict), object_);
    CosDictPut(dict, name_, object_);
}

// Builds the key from at most four characters of the old name, an x and a number: "Image" gives
// "Imagx1", "Fx" gives "Fx1", no name gives "x1". The number rises until the key is free in all
// parents, so one name serves them all. The entries under the old name are not removed.
void PDFResObj::renameInParents() {
    const char* text = name_ != ASAtomNull ? ASAtomGetString(name_) : nullptr;
    std::string prefix = text ? std::string(text).substr(0, 4) : std::string();
    if (prefix.empty() || prefix.back() != 'x')
        prefix += 'x';
    char key[128];
    for (int n = 1;; ++n) {
        std::snprintf(key, sizeof key, "%s%d", prefix.c_str(), n);
        bool taken = false;
        for (const CosObj& p : parents())
            if (CosDictKnownKeyString(p, key)) {
                taken = true;
                break;
            }
        if (!taken)
            break;
    }
    name_ = ASAtomFromString(key);
    for (const CosObj& p : parents())
        CosDictPut(p, name_, pdfCopyObject(CosObjGetDoc(p), object_));
}

// A direct object can sit in one container only, so the first parent takes obj itself and the
// later ones get copies; an indirect object is shared by reference. With three parents, a direct
// obj is thus placed once and copied twice. object_ is left as it was.
void PDFResObj::replaceInParents(CosObj obj) {
    DURING
    const bool direct = !CosObjIsIndirect(obj);
    CosDoc firstDoc = nullptr;
    const std::vector<CosObj>& parents = this->parents();
    for (size_t i = 0; i < parents.size(); ++i) {
        CosObj p = parents[i];
        if (i == 0)
            firstDoc = CosObjGetDoc(p);
        CosDictRemove(p, name_);
        CosDictPut(p, name_, i > 0 && direct ? pdfCopyObject(firstDoc, obj) : obj);
    }
    HANDLER
    END_HANDLER
}

bool PDFResObj::getMatrix(double m[6]) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    // Identity goes in first, so m is usable even when the result is false; concatMatrix relies on
    // this and ignores the result.
    std::memcpy(m, identity, sizeof identity);
    const CosType t = CosObjGetType(object_);
    if (t != CosDict && t != CosStream)
        return false;
    CosObj mat = CosDictGetKeyString(object_, "Matrix");
    if (CosObjGetType(mat) != CosArray || CosArrayLength(mat) != 6)
        return false;
    pdfGetNumberArray(mat, m);
    return true;
}

// The stored matrix applies first, the given one after it. A stored scale 2 0 0 2 0 0 with the
// translation 1 0 0 1 10 0 gives 2 0 0 2 10 0; the other order would move by 20.
void PDFResObj::concatMatrix(double a, double b, double c, double d, double e, double f) {
    double m[6];
    getMatrix(m);
    const double out[6] = {m[0] * a + m[1] * c, m[0] * b + m[1] * d,     m[2] * a + m[3] * c,
                           m[2] * b + m[3] * d, m[4] * a + m[5] * c + e, m[4] * b + m[5] * d + f};
    CosDictPutKeyString(object_, "Matrix",
                        pdfNewNumberArray(CosObjGetDoc(object_), 6, out, CosStorage::Direct));
}

bool PDFResObj::shareCached(PDDoc doc, const char* category, OwnObject ownObject) {
    const bool destroyOwn = ownObject == OwnObject::Destroyed;
    // Acquired before the frame opens, so the handler has a page to release whenever it runs. Both
    // ways out must release it.
    PDPage page = PDDocAcquirePage(doc, 0);
    bool adopted = false;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj pageObj = PDPageGetCosObj(page);
    CosObj tools = pdfToolsRecordMade(cos, pageObj, {.indirect = true, .sizeHint = 1});
    CosObj cache = pdfDictGetOrNewDict(cos, tools, ASAtomFromString("Cache"), {.sizeHint = 2});
    CosObj list = pdfDictGetOrNewArray(cos, cache, ASAtomFromString(category), {.sizeHint = 2});
    const ASTArraySize n = CosArrayLength(list);
    for (ASTArraySize i = 0; i < n && !adopted; ++i) {
        CosObj e = CosArrayGet(list, i);
        if (!pdfObjEqual(e, object_))
            continue;
        // The list may already hold this very object; destroying it then would also destroy the
        // cached entry about to be adopted.
        if (!CosObjEqual(e, object_) && destroyOwn)
            CosObjDestroy(object_);
        object_ = e;
        adopted = true;
    }
    // Index n is one past the last entry, so this appends. A direct object is not cached.
    if (!adopted && CosObjIsIndirect(object_))
        CosArrayPut(list, n, object_);
    HANDLER
    PDPageRelease(page);
    RERAISE();
    END_HANDLER
    PDPageRelease(page);
    return adopted;
}

// Simple values are rebuilt as direct objects, containers go to the copy helpers, and any other
// type becomes null. A real passes through a fixed number, so fractions finer than 1/65536 are
// lost.
CosObj PDFResObj::copyTo(CosDoc target) {
    switch (CosObjGetType(object_)) {
    case CosInteger:
        return CosNewInteger64(target, false, CosInteger64Value(object_));
    case CosBoolean:
        return CosNewBoolean(target, false, CosBooleanValue(object_));
    case CosName:
        return CosNewName(target, false, CosNameValue(object_));
    case CosString: {
        ASTArraySize len = 0;
        const char* data = CosStringValue(object_, &len);
        return CosNewString(target, false, data, len);
    }
    case CosReal:
        return CosNewFixed(target, false, pdfFixedValue(object_));
    case CosDict:
        return pdfCopyDict(target, object_);
    case CosArray:
        return pdfCopyArray(target, object_);
    case CosStream:
        return pdfCopyStream(target, object_);
    default:
        return CosNewNull();
    }
}

int PDFResObj::removeOptionalContent() {
    const CosType t = CosObjGetType(object_);
    if (t != CosDict && t != CosStream)
        return 0;
    // A form whose resources lead back to itself is cleaned once.
    static std::unordered_set<ASUns64> inProgress;
    if (!inProgress.insert(object_.id).second)
        return 0;
    // Takes the id out again on every return, so the guard covers just the chain of calls in
    // progress. If form A lists itself, the inner call finds A's id and returns 0, while a later
    // separate call works again. The id is held by value, so the one inserted is the one erased.
    struct Done {
        ASUns64 id;
        ~Done() { inProgress.erase(id); }
    } done{object_.id};
    int removed = 0;
    CosObj res = CosDictGetKeyString(object_, "Resources");
    if (CosObjGetType(res) == CosDict) {
        PDFObjSet forms(ASAtomFromString("XObject"), 20), patterns(ASAtomFromString("Pattern"), 20);
        ExtGStateEntries states;
        for (PDFObjSet* set : {&forms, &patterns, static_cast<PDFObjSet*>(&states)}) {
            set->readCategory(res);
            for (int i = 0; i < set->count(); ++i)
                removed += set->at(i)->removeOptionalContent();
        }
        // The whole dictionary counts as one removal, however many entries it has.
        if (CosDictKnownKeyString(res, "Properties")) {
            CosDictRemoveKeyString(res, "Properties");
            ++removed;
        }
    }
    if (CosDictKnownKeyString(object_, "OC")) {
        CosDictRemoveKeyString(object_, "OC");
        ++removed;
    }
    return removed;
}
