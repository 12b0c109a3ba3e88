// PDFResObj: one PDF resource (colour space, graphics state, XObject, pattern, shading, font
// ...) tied to the name under which resource dictionaries list it, with the dictionaries that
// hold it (its parents) and the pages that use it. The object never owns its Cos object: the
// document does.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "fpsdk/calls.h"

class PDFResObj {
public:
    PDFResObj();
    PDFResObj(ASAtom name, CosObj obj);
    // An optional-content group: a new indirect /OCG dictionary named by the text.
    PDFResObj(CosDoc doc, const char* ocgName);
    virtual ~PDFResObj();
    PDFResObj(const PDFResObj&) = delete;
    PDFResObj& operator=(const PDFResObj&) = delete;

    virtual bool isSame(ASAtom name, CosObj obj);
    // Removes OC entries and Properties from the object and its nested resources; returns the
    // number of removals.
    virtual int removeOptionalContent();
    virtual bool isForm() { return false; }
    virtual bool isIsolated() { return false; }
    virtual bool isKnockout() { return false; }

    void addParent(CosObj dict);
    void addPage(ASInt32 page);
    // Enters the object into the resource (category) dictionary under its name, a reused equal
    // entry or the first free numbered variant of its name (suffix appended when given).
    void enterInResources(CosObj dict, const char* suffix);
    void renameInParents();
    // Own frame: a host error skips the remaining parents.
    void replaceInParents(CosObj obj);
    void replaceInParents(PDFResObj* other) { replaceInParents(other->object_); }
    void copyParents(const PDFResObj& other);
    void copyPages(const PDFResObj& other);
    bool getMatrix(double m[6]);
    void concatMatrix(double a, double b, double c, double d, double e, double f);
    // Shares one copy per document through the private cache KRVS_Tools/Cache/<category> on the
    // first page; true when an equal cached object was adopted. The own object, when another
    // takes its place, stays in the file or is destroyed.
    enum class OwnObject : bool { Kept, Destroyed };
    bool shareCached(PDDoc doc, const char* category, OwnObject ownObject);
    CosObj copyTo(CosDoc target);

    ASAtom name() const { return name_; }
    void setName(ASAtom name) { name_ = name; }
    CosObj object() const { return object_; }
    void setObject(CosObj obj) { object_ = obj; }
    const std::vector<CosObj>& parents() const;
    const std::vector<ASInt32>& pages() const;

protected:
    ASAtom name_;
    CosObj object_;

private:
    // The dictionaries that hold the object and the pages that use it, made when the first is
    // added: most objects (a colour of every layer, working copies) never get any, and a
    // crowded page makes and drops hundreds of thousands of them.
    struct Uses {
        std::vector<CosObj> parents;
        std::unordered_set<ASUns64> parentIds;
        std::vector<ASInt32> pages;
        std::unordered_set<ASInt32> pageSet;
    };
    Uses& uses();
    std::unique_ptr<Uses> uses_;
};
