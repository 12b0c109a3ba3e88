#include "pdf/cos/pdf_obj_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"

namespace {

int inkRank(const char* name) {
    static const char* const order[] = {"Cyan", "Magenta", "Yellow", "Black", "Default", "Gray"};
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(name, order[i]) == 0)
            return i;
    return 6;
}

} // namespace

PDFObjSet::PDFObjSet(ASAtom category, int capacity)
    : parent_(CosNewNull()), capacity_(capacity < 1 ? 1 : capacity), category_(category) {
    items_.reserve(capacity_);
}

PDFObjSet::~PDFObjSet() = default;

PDFResObj* PDFObjSet::newObject(ASAtom name, CosObj obj) {
    return new PDFResObj(name, obj);
}

void PDFObjSet::grow(int n) {
    capacity_ += n > 0 ? n : 2;
    items_.reserve(capacity_);
}

void PDFObjSet::indexItem(PDFResObj* item) {
    const CosObj obj = item->object();
    if (CosObjGetType(obj) == CosNull || !CosObjIsIndirect(obj))
        return;
    byObject_[obj.id][item->name()] = item;
    lastByObject_[obj.id] = item;
}

void PDFObjSet::reindex() {
    rebuildIndex();
}

void PDFObjSet::rebuildIndex() {
    byObject_.clear();
    lastByObject_.clear();
    for (const auto& it : items_)
        indexItem(it.get());
    indexDirty_ = false;
}

void PDFObjSet::append(PDFResObj* obj) {
    if (count() >= capacity_)
        grow(capacity_);
    items_.emplace_back(obj);
    if (!indexDirty_)
        indexItem(obj);
}

PDFResObj* PDFObjSet::find(ASAtom name, CosObj obj) {
    if (indexDirty_)
        rebuildIndex();
    // An indirect object matches only an item holding that very object: the index answers
    // without a search, so reading thousands of shared resources stays linear.
    if (CosObjGetType(obj) != CosNull && CosObjIsIndirect(obj)) {
        PDFResObj* hit = nullptr;
        if (name == ASAtomNull) {
            auto it = lastByObject_.find(obj.id);
            hit = it != lastByObject_.end() ? it->second : nullptr;
        } else {
            auto it = byObject_.find(obj.id);
            if (it != byObject_.end()) {
                auto jt = it->second.find(name);
                hit = jt != it->second.end() ? jt->second : nullptr;
            }
        }
        return hit && hit->isSame(name, obj) ? hit : nullptr;
    }
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->isSame(name, obj))
            return it->get();
    return nullptr;
}

PDFResObj* PDFObjSet::add(ASAtom name, CosObj obj, Duplicates duplicates) {
    if (filter && !filter(obj, filterUser))
        return nullptr;
    if (count() >= capacity_)
        grow(capacity_);
    PDFResObj* item = nullptr;
    if (count() > 0 && duplicates == Duplicates::Merged)
        item = find(name, obj);
    if (!item) {
        item = newObject(name, obj);
        if (!item)
            return nullptr;
        append(item);
    }
    if (recordUse_) {
        if (reading_)
            item->addPage(pageNumber_);
        if (CosObjGetType(parent_) != CosNull)
            item->addParent(parent_);
    }
    return item;
}

bool PDFObjSet::readEntries(CosObj dict) {
    if (CosObjGetType(dict) != CosDict)
        return true;
    const CosObj saved = parent_;
    bool ok = true;
    DURING
    const auto entries = pdfEntries(dict);
    const int n = static_cast<int>(entries.size());
    if (capacity_ < count() + n)
        grow(n);
    parent_ = dict;
    const Duplicates check = count() > 0 ? Duplicates::Merged : Duplicates::Appended;
    for (const auto& e : entries)
        add(CosNameValue(e.key), e.value, check);
    HANDLER
    ok = false;
    END_HANDLER
    parent_ = saved;
    return ok;
}

bool PDFObjSet::readCategory(CosObj resources) {
    if (CosObjGetType(resources) != CosDict)
        return true;
    return readEntries(CosDictGet(resources, category_));
}

bool PDFObjSet::scanNested(CosObj entry) {
    const CosType t = CosObjGetType(entry);
    if (t != CosDict && t != CosStream)
        return true;
    CosObj res = CosDictGetKeyString(entry, "Resources");
    if (CosObjGetType(res) != CosDict || markVisited(entry))
        return true;
    scanResources(res);
    if (saveResources_) {
        CosObj tools = CosDictGetKeyString(entry, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            CosObj saved = CosDictGetKeyString(tools, "SaveResource");
            if (CosObjGetType(saved) == CosDict)
                scanResources(saved);
        }
    }
    return true;
}

bool PDFObjSet::scanResources(CosObj resources) {
    if (CosObjGetType(resources) != CosDict)
        return true;
    bool result = true;
    DURING
    for (const char* sub : {"XObject", "Pattern", "Font"}) {
        if (!result)
            break;
        CosObj d = CosDictGetKeyString(resources, sub);
        if (CosObjGetType(d) != CosDict)
            continue;
        for (const auto& e : pdfEntries(d))
            scanNested(e.value);
    }
    if (result)
        result = readEntries(CosDictGet(resources, category_));
    HANDLER
    result = false;
    END_HANDLER
    return result;
}

bool PDFObjSet::readPage(PDPage page, PageRead how) {
    const auto [saveResources, recordUse] = how;
    saveResources_ = saveResources;
    recordUse_ = recordUse;
    if (recordUse)
        visited_.clear();
    bool result = true;
    DURING
    reading_ = true;
    pageNumber_ = PDPageGetNumber(page);
    CosObj res = PDPageGetCosResources(page);
    if (CosObjGetType(res) == CosDict)
        result = scanResources(res);
    if (saveResources && result) {
        CosObj tools = CosDictGetKeyString(PDPageGetCosObj(page), "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            CosObj saved = CosDictGetKeyString(tools, "SaveResource");
            if (CosObjGetType(saved) == CosDict)
                result = scanResources(saved);
        }
    }
    HANDLER
    result = false;
    END_HANDLER
    reading_ = false;
    pageNumber_ = -1;
    return result;
}

void PDFObjSet::takeItems(PDFObjSet& other) {
    if (other.items_.empty())
        return;
    if (capacity_ < count() + other.count())
        grow(other.count());
    for (auto& it : other.items_) {
        PDFResObj* p = it.release();
        items_.emplace_back(p);
        if (!indexDirty_)
            indexItem(p);
    }
    other.items_.clear();
    other.indexDirty_ = true;
}

void PDFObjSet::clear() {
    items_.clear();
    visited_.clear();
    byObject_.clear();
    lastByObject_.clear();
    indexDirty_ = false;
}

int PDFObjSet::removeAt(int index) {
    if (index < 0 || index >= count())
        return count();
    items_.erase(items_.begin() + index);
    indexDirty_ = true;
    return count();
}

bool PDFObjSet::removeByName(ASAtom name) {
    for (int i = 0; i < count(); ++i)
        if (items_[i]->name() == name) {
            removeAt(i);
            return true;
        }
    return false;
}

int PDFObjSet::removeDuplicates() {
    int removed = 0;
    for (int i = 0; i < count(); ++i)
        for (int j = count() - 1; j > i; --j)
            if (pdfObjEqual(items_[i]->object(), items_[j]->object())) {
                removeAt(j);
                ++removed;
            }
    return removed;
}

ASAtom PDFObjSet::uniqueName(const char* prefix, int first) {
    std::set<ASAtom> names;
    for (const auto& it : items_)
        names.insert(it->name());
    char text[128];
    for (int n = first;; ++n) {
        std::snprintf(text, sizeof text, "%s%d", prefix, n);
        const ASAtom a = ASAtomFromString(text);
        if (!names.count(a))
            return a;
    }
}

void PDFObjSet::writeToResources(CosObj resources, const char* prefix) {
    if (items_.empty())
        return;
    CosDoc doc = CosObjGetDoc(resources);
    CosObj cat =
        pdfDictGetOrNewDict(doc, resources, category_, {.indirect = true, .sizeHint = count()});
    char text[128];
    for (int i = 0; i < count(); ++i) {
        std::snprintf(text, sizeof text, "%s%d", prefix, i + 1);
        PDFResObj* item = items_[i].get();
        item->setName(ASAtomFromString(text));
        item->setObject(pdfCopyObject(doc, item->object()));
        CosDictPut(cat, item->name(), item->object());
    }
    indexDirty_ = true;
}

void PDFObjSet::sortByInkName() {
    if (count() < 2)
        return;
    auto text = [](const std::unique_ptr<PDFResObj>& p) {
        const char* t = p->name() != ASAtomNull ? ASAtomGetString(p->name()) : nullptr;
        return t ? t : "";
    };
    std::sort(items_.begin(), items_.end(),
              [&](const std::unique_ptr<PDFResObj>& a, const std::unique_ptr<PDFResObj>& b) {
                  const char* ta = text(a);
                  const char* tb = text(b);
                  if (std::strcmp(ta, tb) == 0)
                      return false;
                  const int ra = inkRank(ta), rb = inkRank(tb);
                  if (ra != rb)
                      return ra < rb;
                  return std::strcmp(ta, tb) < 0;
              });
}

bool PDFObjSet::markVisited(CosObj obj) {
    if (!CosObjIsIndirect(obj))
        return false;
    // The handle of an indirect object names its document, number and generation, so one set
    // read over two documents never confuses their objects.
    return !visited_.insert(obj.id).second;
}
