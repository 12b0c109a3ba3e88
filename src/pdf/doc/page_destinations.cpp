#include "pdf/doc/page_destinations.h"

#include <set>
#include <string>
#include <unordered_set>

#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The destinations of one deletion: the pages that go and the names found to lead to them.
class GoneDestinations {
public:
    explicit GoneDestinations(const std::vector<CosObj>& pages) {
        for (CosObj p : pages) {
            if (CosObjIsIndirect(p))
                pages_.insert(p.id);
            else
                directPages_.push_back(p);
        }
    }

    // An indirect object is the same object exactly when its handle is.
    bool isGonePage(CosObj obj) const {
        if (CosObjIsIndirect(obj))
            return pages_.count(obj.id) > 0;
        for (CosObj p : directPages_)
            if (CosObjEqual(p, obj))
                return true;
        return false;
    }

    // An explicit destination [page ...], a dictionary holding one under D, or a name that
    // was removed.
    bool leadsToGone(CosObj dest, int depth = 0) const {
        switch (CosObjGetType(dest)) {
        case CosArray:
            return CosArrayLength(dest) > 0 && isGonePage(CosArrayGet(dest, 0));
        case CosDict:
            return depth < 4 && leadsToGone(pdfDictGet(dest, "D"), depth + 1);
        case CosName:
        case CosString:
            return removedNames_.count(nameText(dest)) > 0;
        default:
            return false;
        }
    }

    // A GoTo action whose destination leads to a gone page.
    bool actionLeadsToGone(CosObj action) const {
        return CosObjGetType(action) == CosDict && pdfNameIs(pdfDictGet(action, "S"), "GoTo") &&
               leadsToGone(pdfDictGet(action, "D"));
    }

    void removeName(CosObj key) { removedNames_.insert(nameText(key)); }

    static std::string nameText(CosObj obj) {
        if (CosObjGetType(obj) == CosName) {
            const char* t = ASAtomGetString(CosNameValue(obj));
            return t ? t : "";
        }
        if (CosObjGetType(obj) == CosString) {
            ASTArraySize n = 0;
            const char* bytes = CosStringValue(obj, &n);
            return bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
        }
        return {};
    }

private:
    // A run that deletes many pages asks of each destination once, whatever their number.
    std::unordered_set<ASUns64> pages_;
    // A damaged tree's page held directly in its parent.
    std::vector<CosObj> directPages_;
    std::set<std::string> removedNames_;
};

// A node of the Dests name tree: pairs of its Names array that lead to gone pages go, then its
// kids; the limits of a leaf follow what is left. Answers the pairs removed.
int pruneDestsNameTree(CosObj node, GoneDestinations& gone, int depth) {
    if (CosObjGetType(node) != CosDict || depth > 32)
        return 0;
    int removed = 0;
    CosObj names = pdfDictGet(node, "Names");
    if (CosObjGetType(names) == CosArray) {
        for (int i = CosArrayLength(names) - 2; i >= 0; i -= 2) {
            if (!gone.leadsToGone(CosArrayGet(names, i + 1)))
                continue;
            gone.removeName(CosArrayGet(names, i));
            CosArrayRemoveNth(names, i + 1);
            CosArrayRemoveNth(names, i);
            ++removed;
        }
        CosObj limits = pdfDictGet(node, "Limits");
        const int n = CosArrayLength(names);
        if (removed > 0 && CosObjGetType(limits) == CosArray && n >= 2) {
            CosDoc doc = CosObjGetDoc(node);
            CosObj fresh = CosNewArray(doc, false, 2);
            for (int k : {0, 1}) {
                const std::string key =
                    GoneDestinations::nameText(CosArrayGet(names, k == 0 ? 0 : n - 2));
                CosArrayPut(fresh, k,
                            CosNewString(doc, false, key.data(),
                                         static_cast<ASTArraySize>(key.size())));
            }
            pdfDictPut(node, "Limits", fresh);
        }
    }
    CosObj kids = pdfDictGet(node, "Kids");
    if (CosObjGetType(kids) == CosArray)
        for (int i = 0; i < CosArrayLength(kids); ++i)
            removed += pruneDestsNameTree(CosArrayGet(kids, i), gone, depth + 1);
    return removed;
}

} // namespace

int removeDestinationsTo(PDDoc doc, const std::vector<CosObj>& pages,
                         std::vector<int32_t>* changed) {
    if (!doc || pages.empty())
        return 0;
    CosDoc cos = PDDocGetCosDoc(doc);
    CosObj root = CosDocGetRoot(cos);
    GoneDestinations gone(pages);
    int removed = 0;
    // Names first: links may lead to a page by its name.
    CosObj dests = pdfDictGet(root, "Dests");
    if (CosObjGetType(dests) == CosDict) {
        for (const PDFEntry& e : pdfEntries(dests)) {
            if (!gone.leadsToGone(e.value))
                continue;
            gone.removeName(e.key);
            CosDictRemove(dests, CosNameValue(e.key));
            ++removed;
        }
    }
    CosObj names = pdfDictGet(root, "Names");
    if (CosObjGetType(names) == CosDict)
        removed += pruneDestsNameTree(pdfDictGet(names, "Dests"), gone, 0);
    CosObj open = pdfDictGet(root, "OpenAction");
    if (gone.leadsToGone(open) || gone.actionLeadsToGone(open)) {
        pdfDictRemove(root, "OpenAction");
        ++removed;
    }
    const int32_t count = PDDocGetNumPages(doc);
    for (int32_t n = 0; n < count; ++n) {
        PageHolder page(doc, n);
        CosObj annots = pdfDictGet(page.obj(), "Annots");
        if (CosObjGetType(annots) != CosArray)
            continue;
        int here = 0;
        for (int i = CosArrayLength(annots) - 1; i >= 0; --i) {
            CosObj a = CosArrayGet(annots, i);
            if (CosObjGetType(a) == CosDict && pdfNameIs(pdfDictGet(a, "Subtype"), "Link") &&
                (gone.leadsToGone(pdfDictGet(a, "Dest")) ||
                 gone.actionLeadsToGone(pdfDictGet(a, "A")))) {
                CosArrayRemoveNth(annots, i);
                ++here;
            }
        }
        if (here > 0 && CosArrayLength(annots) == 0)
            pdfDictRemove(page.obj(), "Annots");
        if (here > 0 && changed)
            changed->push_back(n);
        removed += here;
    }
    return removed;
}
