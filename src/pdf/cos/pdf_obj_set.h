// PDFObjSet: the resource objects of one category (ColorSpace, Font, ExtGState, XObject,
// Pattern, Shading) gathered from pages and resource dictionaries, with the parents and pages
// that use each. The set owns its items. Reading never changes the document.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "pdf/cos/pdf_res_obj.h"

class PDFObjSet {
public:
    using Filter = bool (*)(CosObj obj, ASInt32 user);

    PDFObjSet(ASAtom category, int capacity);
    virtual ~PDFObjSet();
    PDFObjSet(const PDFObjSet&) = delete;
    PDFObjSet& operator=(const PDFObjSet&) = delete;

    virtual PDFResObj* newObject(ASAtom name, CosObj obj);
    // An item equal to one the set holds is that one, or appended beside it.
    enum class Duplicates : bool { Appended, Merged };
    virtual PDFResObj* add(ASAtom name, CosObj obj, Duplicates duplicates);
    // What readPage takes besides the page's resources: those a tool set aside ("SaveResource"
    // in "KRVS_Tools", of the page and its forms); with recordUse each item notes the pages and
    // resource dictionaries that use it, and what earlier pages shared is scanned again.
    struct PageRead {
        bool saveResources = false;
        bool recordUse = false;
    };
    // Reads the page's resources, nested forms, patterns and Type 3 fonts (own frame).
    virtual bool readPage(PDPage page, PageRead how);
    virtual bool scanResources(CosObj resources);
    virtual bool readCategory(CosObj resources);
    virtual bool readEntries(CosObj categoryDict);
    virtual void takeItems(PDFObjSet& other);
    virtual void clear();
    virtual bool simplify() { return false; }

    void append(PDFResObj* obj);
    void grow(int n);
    // The last item that isSame (name, obj). Indirect objects are found through an index made
    // as items are added; a caller that changes an item's name or object calls reindex().
    PDFResObj* find(ASAtom name, CosObj obj);
    void reindex();
    int removeAt(int index);
    bool removeByName(ASAtom name);
    int removeDuplicates();
    ASAtom uniqueName(const char* prefix, int first);
    void writeToResources(CosObj resources, const char* prefix);
    void sortByInkName();
    bool markVisited(CosObj obj);

    int count() const { return static_cast<int>(items_.size()); }
    int capacity() const { return capacity_; }
    PDFResObj* at(int i) const { return items_[i].get(); }
    ASAtom category() const { return category_; }

    Filter filter = nullptr;
    ASInt32 filterUser = 0;

protected:
    bool scanNested(CosObj entry);

    bool reading_ = false; // inside readPage
    ASInt32 pageNumber_ = -1;
    CosObj parent_;
    std::vector<std::unique_ptr<PDFResObj>> items_;
    int capacity_ = 1;
    std::set<ASUns64> visited_;
    ASAtom category_;
    bool saveResources_ = false;
    bool recordUse_ = true;

private:
    void indexItem(PDFResObj* item);
    void rebuildIndex();
    // Fast duplicate lookup: indirect objects by (name, object) and by object alone.
    std::unordered_map<ASUns64, std::unordered_map<ASAtom, PDFResObj*>> byObject_;
    std::unordered_map<ASUns64, PDFResObj*> lastByObject_;
    bool indexDirty_ = false;
};

// Each item of the set for which copyOf (given the item) answers a copy, neither the null object
// nor the item's own object, is replaced by that copy in the item's parents.
template <class Item, class CopyOf>
void pdfReplaceByCopies(const PDFObjSet& set, CopyOf&& copyOf) {
    for (int i = 0; i < set.count(); ++i) {
        Item& item = static_cast<Item&>(*set.at(i));
        const CosObj copy = copyOf(item);
        if (CosObjGetType(copy) != CosNull && !CosObjEqual(copy, item.object()))
            item.replaceInParents(copy);
    }
}
