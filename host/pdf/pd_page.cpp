// Entries of the "PDModel" table for pages: acquiring, boxes, rotation, the page tree edits
// and their notifications.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/notifications.h"
#include "fpsdk/notify_selectors.h"
#include "pdf/cos_doc.h"
#include "pdf/page_tree_repair.h"

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

PDPage acquire(PDDoc doc, int num, int gen) {
    auto& slot = doc->pages[num];
    if (!slot)
        slot.reset(new _t_PDPage{doc, num, gen, 0});
    ++slot->refCount;
    return slot.get();
}

ASFixed toFixed(float v) {
    double d = std::round(static_cast<double>(v) * 65536.0);
    d = std::clamp(d, -2147483647.0, 2147483647.0);
    return static_cast<ASFixed>(d);
}

void toFixedRect(fz_rect r, ASFixedRect* box) {
    box->left = toFixed(std::min(r.x0, r.x1));
    box->right = toFixed(std::max(r.x0, r.x1));
    box->bottom = toFixed(std::min(r.y0, r.y1));
    box->top = toFixed(std::max(r.y0, r.y1));
}

// The box's rectangle as the page holds it (inherited for MediaBox and CropBox), or false.
bool lookupBox(pdf_obj* page, const char* name, fz_rect* out) {
    bool found = false;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* key = pdf_new_name(C(), name);
        pdf_obj* v = (std::strcmp(name, "MediaBox") == 0 || std::strcmp(name, "CropBox") == 0)
                         ? pdf_dict_get_inheritable(C(), page, key)
                         : pdf_dict_get(C(), page, key);
        pdf_drop_obj(C(), key);
        if (pdf_is_array(C(), v) && pdf_array_len(C(), v) >= 4) {
            *out = pdf_to_rect(C(), v);
            found = true;
        }
    });
    return found;
}

fz_rect effectiveBox(pdf_obj* page, const char* name) {
    fz_rect r;
    if (lookupBox(page, name, &r))
        return r;
    if (std::strcmp(name, "MediaBox") == 0)
        return fz_rect{0, 0, 612, 792}; // US Letter when a broken page has none
    return effectiveBox(page, std::strcmp(name, "CropBox") == 0 ? "MediaBox" : "CropBox");
}

bool knownBox(const char* name) {
    for (const char* b : {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"})
        if (std::strcmp(name, b) == 0)
            return true;
    return false;
}

void pageDidChange(PDPage page) {
    markDirty(page->doc->cos.get());
    Notifications::instance().notify(PDPageDidChangeNSEL, page);
}

void pagesWillChange(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to) {
    Notifications::instance().notify(PDDocWillChangePagesNSEL, doc, op, from, to);
}

void pagesDidChange(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to) {
    markDirty(doc->cos.get());
    Notifications& n = Notifications::instance();
    n.notify(PDDocDidChangePagesNSEL, doc, op, from, to, ASInt32{0});
    n.notify(PDDocPagesDidChangeNSEL, doc, from, to, op);
}

// A turned or cropped page changes the page as the views show it.
void pageGeometryChanged(PDPage page, PDOperation op) {
    pageDidChange(page);
    ASInt32 n = PDPageGetNumber(page);
    pagesDidChange(page->doc, op, n, n);
}

ASInt32 pageCount(PDDoc doc) {
    return PDDocGetNumPages(doc);
}

} // namespace

void checkWholePageTree(PDDoc doc) {
    if (doc->pageTreeWhole)
        return;
    int changes = 0;
    pdf_document* pdf = doc->cos->pdf;
    fzCall(pdErrBadFile, [&] { changes = repairPageTree(C(), pdf); });
    doc->pageTreeWhole = true;
    markPageTreeEdited(doc->cos.get());
    if (changes > 0) {
        doc->flags |= PDDocWasRepaired;
        noteUnfollowedChange(doc->cos.get());
    }
}

namespace {

constexpr int kMaxMapDepth = 64;

// The objects a page map was taken from: the numbers of the indirect ones (nodes, pages, the
// catalog, Kids arrays of their own) and the engine objects that hold entries (their
// dictionaries and the direct Kids arrays), as engine calls see them.
struct TreeObjects {
    std::unordered_set<int>& numbers;
    std::unordered_set<const pdf_obj*>& containers;
    std::unordered_set<const pdf_obj*>& arrays;

    void add(fz_context* ctx, pdf_obj* obj) {
        if (pdf_is_indirect(ctx, obj))
            numbers.insert(pdf_to_num(ctx, obj));
        pdf_obj* held = pdf_resolve_indirect(ctx, obj);
        containers.insert(held);
        if (pdf_is_array(ctx, held))
            arrays.insert(held);
    }
};

// The keys of a tree's dictionaries that the map depends on (Parent for the engine's own look-ups
// of page numbers; Root of the trailer).
bool isPageTreeKey(const char* key) {
    // Nearly every edit's key is another: most are told by their first letter.
    if (!std::strchr("KCTPR", key[0]))
        return false;
    for (const char* k : {"Kids", "Count", "Type", "Parent", "Pages", "Root"})
        if (std::strcmp(key, k) == 0)
            return true;
    return false;
}

// Appends the pages below `node` to `out` when the node is as the engine's lookup expects it:
// every kid an indirect dictionary, either a node (Kids, Type Pages or none) seen once, or a page
// (no Kids, Type Page or none), and the node's Count the number of pages below it. Under that
// rule the order of `out` is the order in which the engine finds pages. Notes the objects passed
// in `objects`; `strict` stays true while every kid is typed and names its node as its Parent, as
// the engine's count of the pages before a page expects. Engine calls only.
bool mapNode(fz_context* ctx, pdf_obj* node, int depth, std::unordered_set<int>& nodes,
             std::vector<std::pair<int, int>>& out, TreeObjects& objects, bool& strict) {
    const size_t before = out.size();
    const int nodeNum = pdf_to_num(ctx, node);
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    objects.add(ctx, kids);
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (!pdf_is_indirect(ctx, kid) || !pdf_is_dict(ctx, kid))
            return false;
        pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        pdf_obj* parent = pdf_dict_get(ctx, kid, PDF_NAME(Parent));
        strict = strict && pdf_is_indirect(ctx, parent) && pdf_to_num(ctx, parent) == nodeNum;
        if (pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids)))) {
            if ((type && !pdf_name_eq(ctx, type, PDF_NAME(Pages))) || depth >= kMaxMapDepth ||
                !nodes.insert(pdf_to_num(ctx, kid)).second)
                return false;
            strict = strict && type;
            objects.add(ctx, kid);
            if (!mapNode(ctx, kid, depth + 1, nodes, out, objects, strict))
                return false;
        } else {
            if (type && !pdf_name_eq(ctx, type, PDF_NAME(Page)))
                return false;
            strict = strict && type;
            objects.add(ctx, kid);
            out.emplace_back(pdf_to_num(ctx, kid), pdf_to_gen(ctx, kid));
        }
    }
    pdf_obj* count = pdf_dict_get(ctx, node, PDF_NAME(Count));
    return pdf_is_int(ctx, count) &&
           pdf_to_int(ctx, count) == static_cast<int>(out.size() - before);
}

// Takes the page map of a whole tree anew; it stays empty when the tree breaks the rule above
// or cannot be read.
void mapPages(PDDoc doc) {
    releaseEngineMap(doc->cos.get()); // taken from the tree as it was
    doc->pageMap.clear();
    doc->pageMapObjects.clear();
    doc->pageMapContainers.clear();
    doc->pageMapArrays.clear();
    doc->pageMapEdits = doc->cos->treeEdits;
    doc->pageMapRepaired = pdf_was_repaired(C(), doc->cos->pdf);
    std::vector<std::pair<int, int>> pages;
    std::unordered_set<int> numbers;
    std::unordered_set<const pdf_obj*> containers;
    std::unordered_set<const pdf_obj*> arrays;
    TreeObjects objects{numbers, containers, arrays};
    bool sound = false;
    bool strict = false;
    try {
        fzCall(pdErrBadPageNumber, [&] {
            fz_context* ctx = C();
            pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, doc->cos->pdf), PDF_NAME(Root));
            objects.add(ctx, catalog);
            pdf_obj* root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
            std::unordered_set<int> nodes;
            sound = pdf_is_indirect(ctx, root) && pdf_is_dict(ctx, root) &&
                    pdf_is_array(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids))) &&
                    nodes.insert(pdf_to_num(ctx, root)).second;
            if (sound) {
                objects.add(ctx, root);
                // The engine counts up a page's Parents until one is no dictionary.
                strict = !pdf_is_dict(ctx, pdf_dict_get(ctx, root, PDF_NAME(Parent)));
                sound = mapNode(ctx, root, 0, nodes, pages, objects, strict);
            }
        });
    } catch (const ASHostError& e) {
        if (e.code() == genErrNoMemory)
            throw;
        sound = false;
    }
    doc->pageMapFit = false;
    if (!sound || static_cast<ASInt32>(pages.size()) != pageCount(doc))
        return;
    // A page listed twice is left to the engine, which places it by its Parent.
    doc->pageMap.assign(pages, strict);
    doc->pageMapFit = strict && !pages.empty();
    doc->pageMapObjects = std::move(numbers);
    doc->pageMapContainers = std::move(containers);
    doc->pageMapArrays = std::move(arrays);
}

// Maps a whole tree when it has changed since it was last mapped. The engine rebuilding its
// cross-reference table on the way to an object may renumber.
void updatePageMap(PDDoc doc) {
    if (doc->pageMapEdits != doc->cos->treeEdits ||
        pdf_was_repaired(C(), doc->cos->pdf) != doc->pageMapRepaired)
        mapPages(doc);
}

// Whether the page map is current and places every page by its Parent: an edit made through
// the page calls can then be entered into it instead of the tree being walked anew. A copy run
// adds pages one at a time, and a walk per page would make it quadratic in the pages.
bool pageMapExtendable(PDDoc doc) {
    return !doc->pageMap.empty() && doc->pageMap.numbered() &&
           doc->pageMapEdits == doc->cos->treeEdits &&
           pdf_was_repaired(C(), doc->cos->pdf) == doc->pageMapRepaired;
}

// Whether pages first..last of an extendable map are each listed once (a page listed twice is
// placed by the engine, which a fresh map leaves to it).
bool listedOnce(PDDoc doc, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (!doc->pageMap.listedOnce(static_cast<size_t>(i)))
            return false;
    return true;
}

// Takes pages first..last out of the map as the engine took them out of the tree; their
// objects stay noted, which at most makes a later edit of one of them map the tree anew.
void eraseFromPageMap(PDDoc doc, int first, int last) {
    doc->pageMap.erase(static_cast<size_t>(first), static_cast<size_t>(last));
}

// Enters the k pages the engine has just inserted at `at` into a map that was extendable before
// the edit (less any pages `eraseFromPageMap` took out since), and marks the map current. The
// engine puts new pages beside the page they go before, or after the last page, in that page's
// node: they are looked for there and must be as a fresh map would take them (typed pages,
// their Parent that node, listed nowhere else). Otherwise the map is left out of date, and the
// next lookup maps the tree anew.
void enterInserted(PDDoc doc, int at, int k) {
    auto& map = doc->pageMap;
    if (map.empty() || at < 0 || static_cast<size_t>(at) > map.size() || k < 1)
        return;
    const bool append = static_cast<size_t>(at) == map.size();
    const size_t anchorAt = append ? map.size() - 1 : static_cast<size_t>(at);
    const std::pair<int, int> anchor = map.at(anchorAt);
    if (!map.listedOnce(anchorAt))
        return; // the engine may have placed the pages beside its other listing
    std::vector<std::pair<int, int>> added(static_cast<size_t>(k));
    std::vector<const pdf_obj*> dicts(static_cast<size_t>(k));
    bool fits = false;
    try {
        fzCall(pdErrBadPageNumber, [&] {
            fz_context* ctx = C();
            pdf_document* pdf = doc->cos->pdf;
            pdf_obj* page = pdf_new_indirect(ctx, pdf, anchor.first, anchor.second);
            fz_try(ctx) {
                pdf_obj* node = pdf_dict_get(ctx, page, PDF_NAME(Parent));
                pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                const int n = pdf_array_len(ctx, kids);
                int pos = -1;
                // A tree of one node holds the anchor where its number says, the pages just
                // inserted before it: looked at there first.
                const int flat = at + k;
                if (!append && flat < n &&
                    pdf_to_num(ctx, pdf_array_get(ctx, kids, flat)) == anchor.first)
                    pos = flat;
                // New pages go at the end of the run: look from there when appending.
                for (int i = 0; i < n && pos < 0; ++i) {
                    const int j = append ? n - 1 - i : i;
                    if (pdf_to_num(ctx, pdf_array_get(ctx, kids, j)) == anchor.first)
                        pos = j;
                }
                const int from = append ? pos + 1 : pos - k;
                fits = pos >= 0 && from >= 0 && from + k <= n && pdf_is_indirect(ctx, node);
                for (int i = 0; fits && i < k; ++i) {
                    pdf_obj* kid = pdf_array_get(ctx, kids, from + i);
                    pdf_obj* parent = pdf_dict_get(ctx, kid, PDF_NAME(Parent));
                    fits =
                        pdf_is_indirect(ctx, kid) && pdf_is_dict(ctx, kid) &&
                        !pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids))) &&
                        pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Page)) &&
                        pdf_is_indirect(ctx, parent) &&
                        pdf_to_num(ctx, parent) == pdf_to_num(ctx, node);
                    if (fits) {
                        added[static_cast<size_t>(i)] = {pdf_to_num(ctx, kid),
                                                         pdf_to_gen(ctx, kid)};
                        dicts[static_cast<size_t>(i)] = pdf_resolve_indirect(ctx, kid);
                    }
                }
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, page);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
    } catch (const ASHostError& e) {
        if (e.code() == genErrNoMemory)
            throw;
        fits = false;
    }
    if (!fits || pdf_was_repaired(C(), doc->cos->pdf) != doc->pageMapRepaired)
        return;
    std::unordered_set<int> fresh;
    for (const auto& entry : added)
        if (map.lists(entry.first) || !fresh.insert(entry.first).second)
            return; // a page listed twice
    map.insert(static_cast<size_t>(at), added);
    for (int i = 0; i < k; ++i) {
        doc->pageMapObjects.insert(added[static_cast<size_t>(i)].first);
        doc->pageMapContainers.insert(dicts[static_cast<size_t>(i)]);
    }
    doc->pageMapEdits = doc->cos->treeEdits;
}

// Puts `page` after the last page where the engine's own insertion would (the last page's node,
// after it, the Counts up to the root one more), without the engine's walk down the tree to the
// last page, which makes adding pages one at a time quadratic: a current map that places every
// page by its Parent names the last page and its node. False, with nothing changed, where the map
// cannot tell (the engine then inserts). Engine calls only.
bool appendByMap(fz_context* ctx, PDDoc doc, pdf_obj* page) {
    pdf_document* pdf = doc->cos->pdf;
    if (doc->pageMap.empty() || pdf->fwd_page_map)
        return false;
    const std::pair<int, int> last = doc->pageMap.back();
    if (!doc->pageMap.listedOnce(doc->pageMap.size() - 1))
        return false;
    pdf_obj* lastPage = pdf_new_indirect(ctx, pdf, last.first, last.second);
    int at = -1;
    fz_try(ctx) {
        pdf_obj* node = pdf_dict_get(ctx, lastPage, PDF_NAME(Parent));
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        for (int i = pdf_array_len(ctx, kids) - 1; i >= 0 && at < 0; --i)
            if (pdf_to_num(ctx, pdf_array_get(ctx, kids, i)) == last.first)
                at = i + 1;
        if (at > 0 && pdf_is_indirect(ctx, node)) {
            pdf_array_insert(ctx, kids, page, at);
            pdf_dict_put(ctx, page, PDF_NAME(Parent), node);
            for (pdf_obj* up = node; up; up = pdf_dict_get(ctx, up, PDF_NAME(Parent)))
                pdf_dict_put_int(ctx, up, PDF_NAME(Count),
                                 pdf_dict_get_int(ctx, up, PDF_NAME(Count)) + 1);
        } else {
            at = -1;
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, lastPage);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return at > 0;
}

// The node holding page `index` of a current map that places every page by its Parent (the
// page listed once), and the page's place in the node's Kids, as the engine's walk from the root
// would find them, without that walk past every page before it. False where the map cannot
// tell. Engine calls only.
bool placeByMap(fz_context* ctx, PDDoc doc, int index, pdf_obj** node, int* at) {
    pdf_document* pdf = doc->cos->pdf;
    if (doc->pageMap.empty() || pdf->fwd_page_map || index < 0 ||
        static_cast<size_t>(index) >= doc->pageMap.size())
        return false;
    const std::pair<int, int> listed = doc->pageMap.at(static_cast<size_t>(index));
    if (!doc->pageMap.listedOnce(static_cast<size_t>(index)))
        return false;
    pdf_obj* page = pdf_new_indirect(ctx, pdf, listed.first, listed.second);
    *at = -1;
    fz_try(ctx) {
        *node = pdf_dict_get(ctx, page, PDF_NAME(Parent));
        pdf_obj* kids = pdf_dict_get(ctx, *node, PDF_NAME(Kids));
        const int n = pdf_array_len(ctx, kids);
        // In a tree of one node the page's place is its number: looked at there first.
        if (index < n && pdf_to_num(ctx, pdf_array_get(ctx, kids, index)) == listed.first)
            *at = index;
        for (int i = 0; i < n && *at < 0; ++i)
            if (pdf_to_num(ctx, pdf_array_get(ctx, kids, i)) == listed.first)
                *at = i;
        if (!pdf_is_indirect(ctx, *node))
            *at = -1;
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return *at >= 0;
}

// Adds step to the Count of the node and of every node up to the root, as the engine does.
void countUp(fz_context* ctx, pdf_obj* node, int step) {
    for (pdf_obj* up = node; up; up = pdf_dict_get(ctx, up, PDF_NAME(Parent)))
        pdf_dict_put_int(ctx, up, PDF_NAME(Count), pdf_dict_get_int(ctx, up, PDF_NAME(Count)) + step);
}

// Puts `page` before page `index` where the engine's own insertion would (that page's node,
// just before it); a run that inserts pages in the middle one at a time is then not quadratic.
// False, with nothing changed, where the map cannot tell. Engine calls only.
bool insertByMap(fz_context* ctx, PDDoc doc, int index, pdf_obj* page) {
    pdf_obj* node = nullptr;
    int at = -1;
    if (!placeByMap(ctx, doc, index, &node, &at))
        return false;
    pdf_array_insert(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), page, at);
    pdf_dict_put(ctx, page, PDF_NAME(Parent), node);
    countUp(ctx, node, 1);
    return true;
}

// Takes page `index` out of its node where the engine's deletion would. False, with nothing
// changed, where the map cannot tell. Engine calls only.
bool deleteByMap(fz_context* ctx, PDDoc doc, int index) {
    pdf_obj* node = nullptr;
    int at = -1;
    if (!placeByMap(ctx, doc, index, &node, &at))
        return false;
    pdf_array_delete(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), at);
    countUp(ctx, node, -1);
    return true;
}

// Puts the pages, in their order, before page `index` (after the last page when index is the
// page count), each where the engine's own insertion of it would go: beside that page in its
// node, the Counts up to the root raised by the run. Without the engine's walk of the tree per
// page. False, with nothing changed, where the map cannot tell. Engine calls only.
bool insertRunByMap(fz_context* ctx, PDDoc doc, int index, const std::vector<pdf_obj*>& pages) {
    pdf_document* pdf = doc->cos->pdf;
    if (pages.empty() || doc->pageMap.empty() || pdf->fwd_page_map || index < 0 ||
        static_cast<size_t>(index) > doc->pageMap.size())
        return false;
    pdf_obj* node = nullptr;
    int at = -1;
    if (static_cast<size_t>(index) < doc->pageMap.size()) {
        if (!placeByMap(ctx, doc, index, &node, &at))
            return false;
    } else {
        const std::pair<int, int> last = doc->pageMap.back();
        if (!doc->pageMap.listedOnce(doc->pageMap.size() - 1))
            return false;
        pdf_obj* lastPage = pdf_new_indirect(ctx, pdf, last.first, last.second);
        fz_try(ctx) {
            node = pdf_dict_get(ctx, lastPage, PDF_NAME(Parent));
            pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            for (int i = pdf_array_len(ctx, kids) - 1; i >= 0 && at < 0; --i)
                if (pdf_to_num(ctx, pdf_array_get(ctx, kids, i)) == last.first)
                    at = i + 1;
            if (!pdf_is_indirect(ctx, node))
                at = -1;
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, lastPage);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
        if (at < 0)
            return false;
    }
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (size_t i = 0; i < pages.size(); ++i) {
        pdf_array_insert(ctx, kids, pages[i], at + static_cast<int>(i));
        pdf_dict_put(ctx, pages[i], PDF_NAME(Parent), node);
    }
    countUp(ctx, node, static_cast<int>(pages.size()));
    return true;
}

// A new page object of `dst` (the map's document) holding what page `from` of `src` draws with,
// inherited keys included, its objects copied through the map; a reference the caller drops.
// Keys that name other pages or the source's structure stay behind. Engine calls only.
pdf_obj* copyPage(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_document* src,
                  std::pair<int, int> from) {
    static pdf_obj* const kept[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                    PDF_NAME(CropBox), PDF_NAME(BleedBox), PDF_NAME(TrimBox),
                                    PDF_NAME(ArtBox), PDF_NAME(Rotate), PDF_NAME(UserUnit),
                                    // the page's blending space and isolation: its look
                                    PDF_NAME(Group)};
    pdf_obj* page = pdf_new_indirect(ctx, src, from.first, from.second);
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_try(ctx) {
        dict = pdf_new_dict(ctx, dst, 4);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj* key : kept) {
            pdf_obj* value = pdf_dict_get_inheritable(ctx, page, key);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, pdf_graft_mapped_object(ctx, map, value));
        }
        ref = pdf_add_object(ctx, dst, dict);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, dict);
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return ref;
}

} // namespace

bool lookupPage(PDDoc doc, int index, int* num, int* gen) {
    pdf_document* pdf = doc->cos->pdf;
    pdf_obj* obj = nullptr;
    // Each lookup passes the kids before its page, as the engine's own does: once the checks
    // on the way have cost about two walks of the whole tree (pages taken one after another),
    // the tree is walked whole and checks stop.
    if (!doc->pageTreeWhole && doc->pageTreeKidsChecked > 2L * pageCount(doc) + 1024)
        checkWholePageTree(doc);
    if (!doc->pageTreeWhole) {
        try {
            long* examined = &doc->pageTreeKidsChecked;
            fzCall(pdErrBadPageNumber, [&] { obj = lookupPageChecked(C(), pdf, index, examined); });
        } catch (const ASHostError& e) {
            if (e.code() == genErrNoMemory)
                throw;
            obj = nullptr; // a node that does not load is damage like any other
        }
        if (obj) {
            *num = pdf_to_num(C(), obj);
            *gen = pdf_to_gen(C(), obj);
            return true;
        }
        // A fault on the way: the tree is repaired whole, and the page may be another now.
        checkWholePageTree(doc);
        if (index >= pageCount(doc))
            raise(pdErrBadPageNumber);
    }
    // A whole tree is mapped once per state of its page tree: walking the pages one after
    // another then costs one pass over the tree, not one per page.
    updatePageMap(doc);
    if (index >= 0 && static_cast<size_t>(index) < doc->pageMap.size()) {
        const std::pair<int, int> page = doc->pageMap.at(static_cast<size_t>(index));
        *num = page.first;
        *gen = page.second;
        return true;
    }
    fzCall(pdErrBadPageNumber, [&] { obj = pdf_lookup_page_obj(C(), pdf, index); });
    if (!obj || !pdf_is_indirect(C(), obj))
        return false;
    *num = pdf_to_num(C(), obj);
    *gen = pdf_to_gen(C(), obj);
    return true;
}

bool editMayMovePages(PDDoc doc, pdf_obj* obj, const char* key) {
    if (doc->pageMapEdits != doc->cos->treeEdits)
        return false; // the next lookup maps the tree anew
    if (doc->pageMap.empty())
        return true; // lookups go through the engine; any edit may make the tree mappable
    if (key && !isPageTreeKey(key))
        return false;
    fz_context* ctx = C();
    // Direct objects are found as the engine holds them, wherever else they were put too.
    if (pdf_is_indirect(ctx, obj))
        return doc->pageMapObjects.count(pdf_to_num(ctx, obj)) > 0;
    // Without a key the edit is an array's.
    if (!key)
        return doc->pageMapArrays.count(obj) > 0;
    return doc->pageMapContainers.count(obj) > 0 || (key && obj == pdf_trailer(ctx, doc->cos->pdf));
}

int pageNumberOf(PDDoc doc, pdf_obj* page) {
    pdf_document* pdf = doc->cos->pdf;
    int n = -1;
    // The engine counts the pages before this one in every node up to the root, each time.
    if (doc->pageTreeWhole) {
        updatePageMap(doc);
        const int n = doc->pageMap.numberOf(pdf_to_num(C(), page));
        if (n >= 0)
            return n;
    }
    try {
        fzCall(pdErrNotAPage, [&] { n = pdf_lookup_page_number(C(), pdf, page); });
    } catch (const ASHostError&) {
        if (doc->pageTreeWhole)
            throw;
        n = -1;
    }
    // A page the engine cannot place in a tree not walked whole may sit behind damage.
    if (n < 0 && !doc->pageTreeWhole) {
        checkWholePageTree(doc);
        fzCall(pdErrNotAPage, [&] { n = pdf_lookup_page_number(C(), pdf, page); });
    }
    return n;
}

int enginePageNumber(PDPage page) {
    PDDoc doc = page->doc;
    CosDoc cos = doc->cos.get();
    const int number = PDPageGetNumber(page); // maps the tree anew where it changed
    fz_context* ctx = C();
    const bool repaired = pdf_was_repaired(ctx, cos->pdf);
    if (cos->engineMapHeld &&
        (cos->engineMapEdits != cos->treeEdits || cos->engineMapRepaired != repaired))
        releaseEngineMap(cos);
    // The engine maps the tree in one walk, as the host's map was taken: held only where that
    // map is current and has every page, so the two agree.
    if (cos->engineMapHeld || cos->engineMapRefused == cos->treeEdits ||
        cos->pdf->page_map_nesting > 0 || !doc->pageTreeWhole ||
        doc->pageMap.empty() || doc->pageMapEdits != cos->treeEdits ||
        doc->pageMapRepaired != repaired ||
        doc->pageMap.size() != static_cast<size_t>(pageCount(doc)) || !doc->pageMap.numbered())
        return number;
    // A page listed twice is numbered by its Parent, which the engine's map does not know.
    cos->engineMapRefused = cos->treeEdits;
    for (size_t i = 0; i < doc->pageMap.size(); ++i)
        if (!doc->pageMap.listedOnce(i))
            return number;
    bool held = false;
    try {
        fzCall(pdErrBadPageNumber, [&] { pdf_load_page_tree(ctx, cos->pdf); });
        held = true;
    } catch (const ASHostError& e) {
        if (e.code() == genErrNoMemory)
            throw;
        // A tree the engine cannot map is walked by its lookup, as before.
    }
    if (held && (cos->pdf->map_page_count != pageCount(doc) ||
                 pdf_was_repaired(ctx, cos->pdf) != repaired)) {
        pdf_drop_page_tree(ctx, cos->pdf);
        held = false;
    }
    if (held) {
        cos->engineMapRefused = ~uint64_t{0};
        cos->engineMapHeld = true;
        cos->engineMapEdits = cos->treeEdits;
        cos->engineMapRepaired = repaired;
    }
    return number;
}

pdf_page* loadEnginePage(fz_context* ctx, CosDoc doc, int number, int num) {
    pdf_page* page = pdf_load_page(ctx, doc->pdf, number);
    // Found through the map the engine holds the page dictionary itself, not a reference.
    pdf_obj* obj = page->obj;
    if (!doc->engineMapHeld ||
        (pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : pdf_obj_parent_num(ctx, obj)) == num)
        return page;
    fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    releaseEngineMap(doc);
    doc->engineMapRefused = doc->treeEdits;
    return pdf_load_page(ctx, doc->pdf, number);
}

pdf_obj* pageObj(_t_PDPage* page) {
    if (page->stale)
        raise(cosErrInvalidObj);
    CosObj h{(uint64_t{1} << 62) | (uint64_t{page->doc->cos->serial} << 40) |
             (static_cast<uint64_t>(page->gen & 0xFFFF) << 24) |
             static_cast<uint64_t>(page->num & 0xFFFFFF)};
    return objOf(h);
}

PDPage PDDocAcquirePage(PDDoc doc, ASInt32 pageNum) {
    checkPDDoc(doc);
    if (pageNum < 0 || pageNum >= pageCount(doc))
        raise(pdErrBadPageNumber);
    int num = 0, gen = 0;
    if (!lookupPage(doc, pageNum, &num, &gen))
        raise(pdErrNotAPage);
    return acquire(doc, num, gen);
}

void PDPageRelease(PDPage page) {
    if (!page || page->refCount <= 0)
        return;
    if (--page->refCount == 0) {
        PDDoc doc = page->doc;
        if (page->stale)
            std::erase_if(doc->stalePages, [&](const auto& p) { return p.get() == page; });
        else
            doc->pages.erase(page->num);
    }
}

PDDoc PDPageGetDoc(PDPage page) {
    return checkPageHeld(page)->doc;
}

CosObj PDPageGetCosObj(PDPage page) {
    checkPage(page);
    return handleOf(page->doc->cos.get(), pageObj(page));
}

CosObj PDPageGetCosResources(PDPage page) {
    checkPage(page);
    pdf_obj* p = pageObj(page);
    pdf_obj* res = nullptr;
    fzCall(cosErrGeneral, [&] {
        res = pdf_dict_get_inheritable(C(), p, PDF_NAME(Resources));
        if (!pdf_is_dict(C(), res))
            res = nullptr;
    });
    return handleOf(page->doc->cos.get(), res);
}

ASInt32 PDPageGetNumber(PDPage page) {
    checkPage(page);
    pdf_obj* p = pageObj(page);
    int n = pageNumberOf(page->doc, p);
    if (n < 0)
        raise(pdErrNotAPage); // deleted from the page tree meanwhile
    return n;
}

ASInt32 PDDocGetPageObjNumber(PDDoc doc, CosObj pageObj) {
    checkPDDoc(doc);
    CosDoc owner = nullptr;
    pdf_obj* o = objOf(pageObj, &owner);
    if (!o || owner != doc->cos.get() || !pdf_is_indirect(C(), o))
        raise(pdErrNotAPage);
    int n = pageNumberOf(doc, o);
    if (n < 0)
        raise(pdErrNotAPage);
    return n;
}

ASBool PDPageGetBox(PDPage page, ASAtom boxName, ASFixedRect* box) {
    checkPage(page);
    const char* name = ASAtomGetString(boxName);
    if (!knownBox(name) || !box)
        raise(genErrBadParm);
    pdf_obj* p = pageObj(page);
    fz_rect r;
    bool present = lookupBox(p, name, &r);
    toFixedRect(present ? r : effectiveBox(p, name), box);
    return present;
}

void PDPageGetMediaBox(PDPage page, ASFixedRect* box) {
    PDPageGetBox(page, ASAtomFromString("MediaBox"), box);
}

void PDPageGetCropBox(PDPage page, ASFixedRect* box) {
    PDPageGetBox(page, ASAtomFromString("CropBox"), box);
}

void PDPageSetBox(PDPage page, ASAtom boxName, ASFixedRect box) {
    checkPage(page);
    const char* name = ASAtomGetString(boxName);
    if (!knownBox(name))
        raise(genErrBadParm);
    fz_rect r{static_cast<float>(std::min(box.left, box.right) / 65536.0),
              static_cast<float>(std::min(box.bottom, box.top) / 65536.0),
              static_cast<float>(std::max(box.left, box.right) / 65536.0),
              static_cast<float>(std::max(box.bottom, box.top) / 65536.0)};
    pdf_obj* p = pageObj(page);
    ASInt32 num = PDPageGetNumber(page);
    pagesWillChange(page->doc, pdOpCropPages, num, num);
    noteWillChange(page->doc->cos.get(), p);
    fzCall(cosErrGeneral, [&] {
        // The engine's own box writer makes the array without a document; this one has it.
        pdf_obj* key = pdf_new_name(C(), name);
        pdf_dict_put_drop(C(), p, key, pdf_new_rect(C(), page->doc->cos->pdf, r));
        pdf_drop_obj(C(), key);
    });
    pageGeometryChanged(page, pdOpCropPages);
}

void PDPageSetMediaBox(PDPage page, ASFixedRect box) {
    PDPageSetBox(page, ASAtomFromString("MediaBox"), box);
}

void PDPageSetCropBox(PDPage page, ASFixedRect box) {
    PDPageSetBox(page, ASAtomFromString("CropBox"), box);
}

PDRotate PDPageGetRotate(PDPage page) {
    checkPage(page);
    pdf_obj* p = pageObj(page);
    int r = 0;
    fzCall(cosErrGeneral,
           [&] { r = pdf_to_int(C(), pdf_dict_get_inheritable(C(), p, PDF_NAME(Rotate))); });
    // Rotations that are not multiples of 90 are ignored, as viewers do.
    r = ((r % 360) + 360) % 360;
    return static_cast<PDRotate>(r % 90 == 0 ? r : 0);
}

void PDPageSetRotate(PDPage page, PDRotate angle) {
    checkPage(page);
    int r = ((angle % 360) + 360) % 360;
    if (r % 90 != 0)
        raise(genErrBadParm);
    pdf_obj* p = pageObj(page);
    ASInt32 num = PDPageGetNumber(page);
    pagesWillChange(page->doc, pdOpRotatePages, num, num);
    noteWillChange(page->doc->cos.get(), p);
    fzCall(cosErrGeneral, [&] { pdf_dict_put_int(C(), p, PDF_NAME(Rotate), r); });
    pageGeometryChanged(page, pdOpRotatePages);
}

PDPage PDDocCreatePage(PDDoc doc, ASInt32 afterPage, ASFixedRect mediaBox) {
    checkPDDoc(doc);
    checkWholePageTree(doc); // the engine edits the tree through Counts and Parents
    ASInt32 n = pageCount(doc);
    if (afterPage < -1 || afterPage >= n)
        raise(pdErrBadPageNumber);
    fz_rect r{static_cast<float>(std::min(mediaBox.left, mediaBox.right) / 65536.0),
              static_cast<float>(std::min(mediaBox.bottom, mediaBox.top) / 65536.0),
              static_cast<float>(std::max(mediaBox.left, mediaBox.right) / 65536.0),
              static_cast<float>(std::max(mediaBox.bottom, mediaBox.top) / 65536.0)};
    pdf_document* pdf = doc->cos->pdf;
    pdf_obj* page = nullptr;
    pagesWillChange(doc, pdOpInsertPages, afterPage + 1, afterPage + 1);
    const bool extend = pageMapExtendable(doc);
    markPageTreeEdited(doc->cos.get()); // the tree changes even when the edit fails half-way
    noteUnfollowedChange(doc->cos.get());
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        pdf_obj* res = pdf_new_dict(ctx, pdf, 1);
        fz_buffer* contents = fz_new_buffer(ctx, 1);
        fz_try(ctx) {
            page = pdf_add_page(ctx, pdf, r, 0, res, contents);
            // The engine writes the box without a document, which it cannot edit later.
            pdf_dict_put_drop(ctx, page, PDF_NAME(MediaBox), pdf_new_rect(ctx, pdf, r));
            const bool placed = extend && (afterPage + 1 == n
                                               ? appendByMap(ctx, doc, page)
                                               : insertByMap(ctx, doc, afterPage + 1, page));
            if (!placed)
                pdf_insert_page(ctx, pdf, afterPage + 1, page);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, contents);
        }
        fz_catch(ctx) {
            pdf_drop_obj(ctx, page);
            fz_rethrow(ctx);
        }
    });
    PDPage result = acquire(doc, pdf_to_num(C(), page), pdf_to_gen(C(), page));
    pdf_drop_obj(C(), page);
    if (extend)
        enterInserted(doc, afterPage + 1, 1);
    else if (n == 0)
        updatePageMap(doc); // a document built page by page: its pages are appended by the map
    pagesDidChange(doc, pdOpInsertPages, afterPage + 1, afterPage + 1);
    return result;
}

void PDDocInsertPages(PDDoc doc, ASInt32 afterPage, PDDoc srcDoc, ASInt32 srcFromPage,
                      ASInt32 numPages, ASUns16) {
    checkPDDoc(doc);
    checkPDDoc(srcDoc);
    checkWholePageTree(doc);
    checkWholePageTree(srcDoc);
    ASInt32 n = pageCount(doc);
    ASInt32 srcCount = pageCount(srcDoc);
    if (afterPage < -1 || afterPage >= n || srcFromPage < 0 || numPages < 1 ||
        srcFromPage + numPages > srcCount)
        raise(pdErrBadPageNumber);
    pdf_document* dst = doc->cos->pdf;
    pdf_document* src = srcDoc->cos->pdf;
    if (dst == src)
        raise(genErrBadParm); // inserting a document into itself: copy it first
    // The source's pages found through its own map: one pass over its tree, not one per page.
    std::vector<std::pair<int, int>> sources(static_cast<size_t>(numPages));
    for (int i = 0; i < numPages; ++i)
        if (!lookupPage(srcDoc, srcFromPage + i, &sources[static_cast<size_t>(i)].first,
                        &sources[static_cast<size_t>(i)].second))
            raise(pdErrNotAPage);
    pagesWillChange(doc, pdOpInsertPages, afterPage + 1, afterPage + numPages);
    // The place found by a current map, taken anew where it is stale, as a lookup would: one
    // pass over the tree at most, where the engine's insertion walks it once per page.
    updatePageMap(doc);
    const bool extend = pageMapExtendable(doc);
    markPageTreeEdited(doc->cos.get()); // the tree changes even when the edit fails half-way
    noteUnfollowedChange(doc->cos.get());
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        // One map for the run: resources shared by the pages are copied once.
        pdf_graft_map* map = pdf_new_graft_map(ctx, dst);
        // Sized before the engine's frame: only its elements change inside it.
        std::vector<pdf_obj*> copies(sources.size(), nullptr);
        fz_try(ctx) {
            for (size_t i = 0; i < sources.size(); ++i)
                copies[i] = copyPage(ctx, map, dst, src, sources[i]);
            const bool placed = extend && insertRunByMap(ctx, doc, afterPage + 1, copies);
            for (size_t i = 0; !placed && i < copies.size(); ++i)
                pdf_insert_page(ctx, dst, afterPage + 1 + static_cast<int>(i), copies[i]);
        }
        fz_always(ctx) {
            for (pdf_obj* copy : copies)
                pdf_drop_obj(ctx, copy);
            pdf_drop_graft_map(ctx, map);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    if (extend)
        enterInserted(doc, afterPage + 1, numPages);
    pagesDidChange(doc, pdOpInsertPages, afterPage + 1, afterPage + numPages);
}

void PDDocDeletePages(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage) {
    checkPDDoc(doc);
    checkWholePageTree(doc);
    ASInt32 n = pageCount(doc);
    if (firstPage < 0 || lastPage < firstPage || lastPage >= n)
        raise(pdErrBadPageNumber);
    pagesWillChange(doc, pdOpDeletePages, firstPage, lastPage);
    const bool extend = pageMapExtendable(doc) && listedOnce(doc, firstPage, lastPage);
    markPageTreeEdited(doc->cos.get()); // the tree changes even when the edit fails half-way
    noteUnfollowedChange(doc->cos.get());
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        // Last first, as the engine deletes a range; each page found by the map where it can.
        for (int i = lastPage; i >= firstPage; --i)
            if (!(extend && deleteByMap(ctx, doc, i)))
                pdf_delete_page(ctx, doc->cos->pdf, i);
    });
    if (extend && pdf_was_repaired(C(), doc->cos->pdf) == doc->pageMapRepaired) {
        eraseFromPageMap(doc, firstPage, lastPage);
        doc->pageMapEdits = doc->cos->treeEdits;
    }
    pagesDidChange(doc, pdOpDeletePages, firstPage, lastPage);
}

void PDDocMovePage(PDDoc doc, ASInt32 moveAfterPage, ASInt32 pageToMove) {
    checkPDDoc(doc);
    checkWholePageTree(doc);
    ASInt32 n = pageCount(doc);
    if (pageToMove < 0 || pageToMove >= n || moveAfterPage < -1 || moveAfterPage >= n)
        raise(pdErrBadPageNumber);
    if (moveAfterPage == pageToMove || moveAfterPage + 1 == pageToMove)
        return; // already there
    pdf_document* pdf = doc->cos->pdf;
    int at = moveAfterPage < pageToMove ? moveAfterPage + 1 : moveAfterPage;
    pagesWillChange(doc, pdOpMovePages, std::min(pageToMove, at), std::max(pageToMove, at));
    // Moves made one after another keep the map current; one taken anew for the first of them
    // serves the rest.
    if (doc->pageMapFit)
        updatePageMap(doc);
    const bool extend = pageMapExtendable(doc) && listedOnce(doc, pageToMove, pageToMove);
    markPageTreeEdited(doc->cos.get()); // the tree changes even when the edit fails half-way
    noteUnfollowedChange(doc->cos.get());
    // A run that reorders pages moves them one at a time: taken out and put back by the map,
    // where the engine's calls would, each move costs no walk of the tree.
    bool byMap = extend;
    if (byMap) {
        const std::pair<int, int> moved = doc->pageMap.at(static_cast<size_t>(pageToMove));
        fzCall(cosErrGeneral, [&] { byMap = deleteByMap(C(), doc, pageToMove); });
        if (byMap) {
            const bool mapped = pdf_was_repaired(C(), pdf) == doc->pageMapRepaired;
            if (mapped)
                eraseFromPageMap(doc, pageToMove, pageToMove);
            fzCall(cosErrGeneral, [&] {
                fz_context* ctx = C();
                pdf_obj* page = pdf_new_indirect(ctx, pdf, moved.first, moved.second);
                fz_try(ctx) {
                    const bool placed =
                        mapped && (static_cast<size_t>(at) == doc->pageMap.size()
                                       ? appendByMap(ctx, doc, page)
                                       : insertByMap(ctx, doc, at, page));
                    if (!placed)
                        pdf_insert_page(ctx, pdf, at, page);
                }
                fz_always(ctx) {
                    pdf_drop_obj(ctx, page);
                }
                fz_catch(ctx) {
                    fz_rethrow(ctx);
                }
            });
            if (mapped)
                enterInserted(doc, at, 1);
        }
    }
    if (!byMap) {
        fzCall(cosErrGeneral, [&] {
            fz_context* ctx = C();
            pdf_obj* page = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, pdf, pageToMove));
            fz_try(ctx) {
                pdf_delete_page(ctx, pdf, pageToMove);
                pdf_insert_page(ctx, pdf, at, page);
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, page);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
        if (extend) {
            eraseFromPageMap(doc, pageToMove, pageToMove);
            enterInserted(doc, at, 1);
        }
    }
    pagesDidChange(doc, pdOpMovePages, std::min(pageToMove, at), std::max(pageToMove, at));
    Notifications::instance().notify(PDDocDidMovePagesNSEL, doc, moveAfterPage, pageToMove,
                                     pageToMove, ASInt32{0});
}

void PDPageNotifyContentsDidChange(PDPage page) {
    PDPageNotifyContentsDidChangeEx(page, true);
}

// Listeners of either selector hear every change: the plain one first, then the one that says
// whether views should draw again (the host's own views listen to that).
void PDPageNotifyContentsDidChangeEx(PDPage page, ASBool invalidateViews) {
    checkPage(page);
    markDirty(page->doc->cos.get());
    Notifications::instance().notify(PDPageContentsDidChangeNSEL, page);
    Notifications::instance().notify(PDPageContentsDidChangeExNSEL, page,
                                     static_cast<ASBool>(invalidateViews != 0));
}

} // namespace fphost
