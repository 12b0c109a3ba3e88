// The page tree's checks and repair. The engine finds pages by walking Kids and skipping by
// Count, and reads inherited attributes up the Parent chain; it stops at cycles with an error,
// so a damaged tree would make pages unreachable and saved files would carry the damage on.
// Loading every node costs as much as opening a large file many times over, so opening checks
// what it can without loading nodes and the path to a page is checked when the page is reached.
#include "pdf/page_tree_repair.h"

#include <cstdlib>

namespace fphost {

namespace {

// Deeper trees than this are not made by any producer; the rest is cut.
constexpr int kMaxDepth = 64;

// A tree with no more pages and root kids than this is walked whole at open: it costs little.
constexpr int kSmallTree = 64;

bool isInterior(fz_context* ctx, pdf_obj* node) {
    return pdf_is_array(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)));
}

bool sameObject(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    if (pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b))
        return pdf_to_num(ctx, a) == pdf_to_num(ctx, b);
    return pdf_resolve_indirect(ctx, a) == pdf_resolve_indirect(ctx, b);
}

// The catalog the trailer's /Root names, or null when it names none (a stream, a page, a node
// of the tree, nothing).
pdf_obj* trailerCatalog(fz_context* ctx, pdf_document* pdf) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
    return isCatalogObject(ctx, root) ? root : nullptr;
}

pdf_obj* treeRoot(fz_context* ctx, pdf_document* pdf) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
    return pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
}

enum class Kind { Node, Page, Other };

// What a kid is as the tree stands: a node (Kids, Type Pages), a page (no Kids, Type Page) or
// anything else, which the engine would read its own way.
Kind kindOf(fz_context* ctx, pdf_obj* kid) {
    if (!pdf_is_dict(ctx, kid) || pdf_is_stream(ctx, kid))
        return Kind::Other;
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (isInterior(ctx, kid))
        return pdf_name_eq(ctx, type, PDF_NAME(Pages)) ? Kind::Node : Kind::Other;
    return pdf_name_eq(ctx, type, PDF_NAME(Page)) ? Kind::Page : Kind::Other;
}

// A kid the repair keeps as a page: no Kids, and Type Page or none (set then). Any other
// dictionary (a font, an empty node) holds no page.
bool keepAsPage(fz_context* ctx, pdf_obj* kid, int* changes) {
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (!type) {
        pdf_dict_put(ctx, kid, PDF_NAME(Type), PDF_NAME(Page));
        ++*changes;
        return true;
    }
    return pdf_name_eq(ctx, type, PDF_NAME(Page));
}

// The nodes below `node` are marked as they are reached; a marked kid is already in the tree.
int repairNode(fz_context* ctx, pdf_document* pdf, pdf_obj* node, int depth, int* changes) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    int count = 0;
    for (int i = 0; i < pdf_array_len(ctx, kids);) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        const bool interior = isInterior(ctx, kid);
        if (!pdf_is_dict(ctx, kid) || pdf_is_stream(ctx, kid) || depth >= kMaxDepth ||
            (!interior && !keepAsPage(ctx, kid, changes))) {
            pdf_array_delete(ctx, kids, i);
            ++*changes;
            continue;
        }
        // Page-tree nodes are indirect objects: a direct kid is made one.
        if (!pdf_is_indirect(ctx, kid)) {
            pdf_obj* ref = pdf_add_object(ctx, pdf, kid);
            pdf_array_put(ctx, kids, i, ref);
            pdf_drop_obj(ctx, ref);
            kid = pdf_array_get(ctx, kids, i);
            ++*changes;
        }
        if (pdf_mark_obj(ctx, kid)) {
            pdf_array_delete(ctx, kids, i);
            ++*changes;
            continue;
        }
        if (interior &&
            !pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Pages))) {
            pdf_dict_put(ctx, kid, PDF_NAME(Type), PDF_NAME(Pages));
            ++*changes;
        }
        // A direct node cannot be named as a Parent without making its kid contain it.
        if (pdf_is_indirect(ctx, node) &&
            !sameObject(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent)), node)) {
            pdf_dict_put(ctx, kid, PDF_NAME(Parent), node);
            ++*changes;
        }
        count += interior ? repairNode(ctx, pdf, kid, depth + 1, changes) : 1;
        ++i;
    }
    pdf_obj* stated = pdf_dict_get(ctx, node, PDF_NAME(Count));
    if (!pdf_is_int(ctx, stated) || pdf_to_int(ctx, stated) != count) {
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
        ++*changes;
    }
    return count;
}

// Unmarks the marked nodes below `node`. Only marked kids are followed, each unmarked before
// it is entered, so this ends even on a tree a failed repair left half mended.
void unmarkNode(fz_context* ctx, pdf_obj* node) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (!pdf_obj_marked(ctx, kid))
            continue;
        pdf_unmark_obj(ctx, kid);
        if (isInterior(ctx, kid))
            unmarkNode(ctx, kid);
    }
}

// The check at open: true when the tree may be trusted until a page shows otherwise.
bool passesCheapCheck(fz_context* ctx, pdf_document* pdf) {
    pdf_obj* root = treeRoot(ctx, pdf);
    if (!pdf_is_indirect(ctx, root) || !pdf_is_dict(ctx, root) || !isInterior(ctx, root) ||
        pdf_dict_get(ctx, root, PDF_NAME(Parent)) ||
        !pdf_name_eq(ctx, pdf_dict_get(ctx, root, PDF_NAME(Type)), PDF_NAME(Pages)))
        return false;
    pdf_obj* stated = pdf_dict_get(ctx, root, PDF_NAME(Count));
    pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
    const int n = pdf_array_len(ctx, kids);
    const int objects = pdf_xref_len(ctx, pdf);
    if (!pdf_is_int(ctx, stated))
        return false;
    const int count = pdf_to_int(ctx, stated);
    // Each page is an object of its own, and each kid holds a page or more.
    if ((count <= kSmallTree && n <= kSmallTree) || count < n || count >= objects)
        return false;
    // The kids as references: distinct objects of the file, none the root itself.
    const int rootNum = pdf_to_num(ctx, root);
    unsigned char* seen = static_cast<unsigned char*>(fz_calloc(ctx, objects, 1));
    bool sound = true;
    for (int i = 0; i < n && sound; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        const int num = pdf_to_num(ctx, kid);
        sound =
            pdf_is_indirect(ctx, kid) && num > 0 && num < objects && num != rootNum && !seen[num];
        if (sound)
            seen[num] = 1;
    }
    fz_free(ctx, seen);
    if (!sound)
        return false;
    if (count == n)
        return true; // as many kids as pages: a flat list, checked page by page
    if (n > kSmallTree)
        return false;
    // A few kids, some of them nodes (a balanced tree): their Counts must add up.
    long sum = 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (!sameObject(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent)), root))
            return false;
        switch (kindOf(ctx, kid)) {
        case Kind::Page:
            ++sum;
            break;
        case Kind::Node: {
            pdf_obj* c = pdf_dict_get(ctx, kid, PDF_NAME(Count));
            if (!pdf_is_int(ctx, c) || pdf_to_int(ctx, c) < 0 || pdf_to_int(ctx, c) > count)
                return false;
            sum += pdf_to_int(ctx, c);
            break;
        }
        case Kind::Other:
            return false;
        }
    }
    return sum == count;
}

// A page object found by the scan, placed in file order: by its own offset, or by its object
// stream's offset and its index there.
struct FoundPage {
    int64_t pos;
    int index;
    int num;
    int gen;
};

int byFilePosition(const void* a, const void* b) {
    const auto* x = static_cast<const FoundPage*>(a);
    const auto* y = static_cast<const FoundPage*>(b);
    if (x->pos != y->pos)
        return x->pos < y->pos ? -1 : 1;
    return x->index - y->index;
}

bool isPageObject(fz_context* ctx, pdf_document* pdf, int num) {
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_try(ctx) {
        obj = pdf_load_object(ctx, pdf, num);
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        return false; // an object that does not parse is no page
    }
    const bool page = pdf_is_dict(ctx, obj) && !pdf_obj_num_is_stream(ctx, pdf, num) &&
                      !pdf_dict_get(ctx, obj, PDF_NAME(Kids)) &&
                      pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page));
    pdf_drop_obj(ctx, obj);
    return page;
}

// Gives the page what it would have inherited from the parents that still stand.
void copyInherited(fz_context* ctx, pdf_obj* page) {
    static pdf_obj* const keys[] = {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),
                                    PDF_NAME(Rotate)};
    for (pdf_obj* key : keys) {
        if (pdf_dict_get(ctx, page, key))
            continue;
        pdf_obj* node = pdf_dict_get(ctx, page, PDF_NAME(Parent));
        for (int depth = 0; pdf_is_dict(ctx, node) && depth < kMaxDepth; ++depth) {
            pdf_obj* value = pdf_dict_get(ctx, node, key);
            if (value) {
                if (pdf_is_indirect(ctx, value))
                    pdf_dict_put(ctx, page, key, value);
                else
                    pdf_dict_put_drop(ctx, page, key, pdf_deep_copy_obj(ctx, value));
                break;
            }
            node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
        }
    }
}

// The number of the file's own catalog (Type Catalog), the first that holds a page tree where
// there are several; 0 when the file holds none. Objects that cannot be read are passed over.
int findCatalog(fz_context* ctx, pdf_document* pdf) {
    const int objects = pdf_xref_len(ctx, pdf);
    int found = 0;
    for (int num = 1; num < objects; ++num) {
        pdf_xref_entry* x = pdf_get_xref_entry(ctx, pdf, num);
        if (!x || (x->type != 'n' && x->type != 'o'))
            continue;
        pdf_obj* obj = nullptr;
        int kind = 0; // 1: a catalog, 2: one with a page tree
        fz_var(obj);
        fz_var(kind);
        fz_try(ctx) {
            obj = pdf_load_object(ctx, pdf, num);
            if (isCatalogObject(ctx, obj) &&
                pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Catalog)))
                kind = pdf_is_dict(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Pages))) ? 2 : 1;
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx) {
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
            kind = 0;
        }
        if (kind == 2)
            return num;
        if (kind == 1 && found == 0)
            found = num;
    }
    return found;
}

} // namespace

bool isCatalogObject(fz_context* ctx, pdf_obj* obj) {
    if (!pdf_is_dict(ctx, obj) || pdf_is_stream(ctx, obj))
        return false;
    pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    return type ? pdf_name_eq(ctx, type, PDF_NAME(Catalog))
                : pdf_dict_get(ctx, obj, PDF_NAME(Pages)) != nullptr;
}

CatalogAtOpen mendCatalog(fz_context* ctx, pdf_document* pdf) {
    if (trailerCatalog(ctx, pdf))
        return {};
    pdf_obj* trailer = pdf_trailer(ctx, pdf);
    CatalogAtOpen result;
    result.named = pdf_dict_get(ctx, trailer, PDF_NAME(Root)) != nullptr;
    result.found = findCatalog(ctx, pdf);
    if (result.found > 0) {
        // The catalog joins the increment, whose trailer (a new copy) an appended save writes.
        pdf_xref_ensure_incremental_object(ctx, pdf, result.found);
        trailer = pdf_trailer(ctx, pdf);
        pdf_dict_put_drop(ctx, trailer, PDF_NAME(Root),
                          pdf_new_indirect(ctx, pdf, result.found, 0));
    } else if (result.named)
        pdf_dict_del(ctx, trailer, PDF_NAME(Root)); // the page tree's rebuild makes one
    return result;
}

int repairPageTree(fz_context* ctx, pdf_document* pdf) {
    pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
    pdf_obj* root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
    if (!pdf_is_dict(ctx, root) || !isInterior(ctx, root))
        return 0; // no tree, or a lone page: the engine copes or reports it
    int changes = 0;
    if (!pdf_is_indirect(ctx, root)) {
        pdf_obj* ref = pdf_add_object(ctx, pdf, root);
        pdf_dict_put_drop(ctx, catalog, PDF_NAME(Pages), ref);
        root = pdf_dict_get(ctx, catalog, PDF_NAME(Pages));
        ++changes;
    }
    if (pdf_dict_get(ctx, root, PDF_NAME(Parent))) {
        pdf_dict_del(ctx, root, PDF_NAME(Parent));
        ++changes;
    }
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, root, PDF_NAME(Type)), PDF_NAME(Pages))) {
        pdf_dict_put(ctx, root, PDF_NAME(Type), PDF_NAME(Pages));
        ++changes;
    }
    pdf_mark_obj(ctx, root);
    fz_try(ctx) {
        repairNode(ctx, pdf, root, 0, &changes);
    }
    fz_always(ctx) {
        unmarkNode(ctx, root);
        pdf_unmark_obj(ctx, root);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return changes;
}

int pagesInTree(fz_context* ctx, pdf_document* pdf) {
    pdf_obj* root = treeRoot(ctx, pdf);
    if (!pdf_is_dict(ctx, root))
        return 0;
    return isInterior(ctx, root) ? pdf_to_int(ctx, pdf_dict_get(ctx, root, PDF_NAME(Count)))
                                 : kindOf(ctx, root) == Kind::Page;
}

int rebuildPageTree(fz_context* ctx, pdf_document* pdf) {
    const int objects = pdf_xref_len(ctx, pdf);
    auto* found = static_cast<FoundPage*>(fz_malloc(ctx, sizeof(FoundPage) * (objects + 1)));
    int count = 0;
    fz_try(ctx) {
        for (int num = 1; num < objects; ++num) {
            pdf_xref_entry* x = pdf_get_xref_entry(ctx, pdf, num);
            if (!x || (x->type != 'n' && x->type != 'o') || !isPageObject(ctx, pdf, num))
                continue;
            x = pdf_get_xref_entry(ctx, pdf, num); // loading may have moved the table
            FoundPage f{x->ofs, -1, num, x->type == 'n' ? x->gen : 0};
            if (x->type == 'o') {
                pdf_xref_entry* stm = x->ofs > 0 && x->ofs < objects
                                          ? pdf_get_xref_entry(ctx, pdf, static_cast<int>(x->ofs))
                                          : nullptr;
                f.pos = stm ? stm->ofs : 0;
                f.index = x->gen;
            }
            found[count++] = f;
        }
        if (count > 0) {
            std::qsort(found, count, sizeof(FoundPage), &byFilePosition);
            pdf_obj* node = pdf_add_new_dict(ctx, pdf, 3);
            fz_try(ctx) {
                pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
                pdf_obj* kids = pdf_dict_put_array(ctx, node, PDF_NAME(Kids), count);
                for (int i = 0; i < count; ++i) {
                    pdf_obj* page = pdf_new_indirect(ctx, pdf, found[i].num, found[i].gen);
                    pdf_array_push_drop(ctx, kids, page);
                    copyInherited(ctx, page);
                    pdf_dict_put(ctx, page, PDF_NAME(Parent), node);
                }
                pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
                pdf_obj* trailer = pdf_trailer(ctx, pdf);
                pdf_obj* catalog = trailerCatalog(ctx, pdf);
                if (!catalog) {
                    pdf_obj* made = pdf_add_new_dict(ctx, pdf, 2);
                    pdf_dict_put(ctx, made, PDF_NAME(Type), PDF_NAME(Catalog));
                    pdf_dict_put_drop(ctx, trailer, PDF_NAME(Root), made);
                    catalog = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
                }
                pdf_dict_put(ctx, catalog, PDF_NAME(Pages), node);
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, node);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, found);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return count;
}

PageTreeAtOpen checkPageTreeAtOpen(fz_context* ctx, pdf_document* pdf) {
    PageTreeAtOpen result;
    result.catalog = mendCatalog(ctx, pdf);
    if (result.catalog.mended())
        ++result.changes;
    if (result.catalog.mended() || !passesCheapCheck(ctx, pdf)) {
        result.whole = true;
        result.changes += repairPageTree(ctx, pdf);
        // The catalog or the whole tree lost (a file cut short, a broken object): the pages
        // may still stand in the file.
        if (pagesInTree(ctx, pdf) == 0) {
            result.recovered = rebuildPageTree(ctx, pdf);
            result.changes += result.recovered;
        }
    }
    return result;
}

pdf_obj* lookupPageChecked(fz_context* ctx, pdf_document* pdf, int index, long* examined) {
    pdf_obj* node = treeRoot(ctx, pdf);
    if (!pdf_is_indirect(ctx, node) || !isInterior(ctx, node) || index < 0)
        return nullptr;
    // The path from the root: each node's object, the kid taken, and the page wanted in it.
    int nums[kMaxDepth + 1];
    pdf_obj* nodes[kMaxDepth + 1];
    int taken[kMaxDepth + 1];
    int wanted[kMaxDepth + 1];
    int counts[kMaxDepth + 1];
    int depth = 0;
    int skip = index;
    nums[0] = pdf_to_num(ctx, node);
    for (;;) {
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        pdf_obj* stated = pdf_dict_get(ctx, node, PDF_NAME(Count));
        const int n = pdf_array_len(ctx, kids);
        const int count = pdf_to_int(ctx, stated);
        if (!pdf_is_int(ctx, stated) || skip >= count)
            return nullptr;
        nodes[depth] = node;
        wanted[depth] = skip;
        counts[depth] = count;
        pdf_obj* next = nullptr;
        for (int i = 0; i < n && !next; ++i) {
            pdf_obj* kid = pdf_array_get(ctx, kids, i);
            ++*examined;
            if (!pdf_is_indirect(ctx, kid))
                return nullptr;
            const Kind kind = kindOf(ctx, kid);
            if (kind == Kind::Other)
                return nullptr;
            const int num = pdf_to_num(ctx, kid);
            for (int d = 0; d <= depth; ++d)
                if (nums[d] == num)
                    return nullptr; // the kid is a node on the path: a cycle
            int pages = 1;
            if (kind == Kind::Node) {
                pdf_obj* c = pdf_dict_get(ctx, kid, PDF_NAME(Count));
                pages = pdf_to_int(ctx, c);
                if (!pdf_is_int(ctx, c) || pages < 0 || pages > count)
                    return nullptr;
            }
            if (skip >= pages) {
                skip -= pages;
                continue;
            }
            // Attributes are inherited up the Parent chain: it must be the path.
            if (!sameObject(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent)), node))
                return nullptr;
            taken[depth] = i;
            next = kid;
        }
        if (!next)
            return nullptr; // the Count promises pages the kids do not hold
        if (kindOf(ctx, next) == Kind::Page) {
            // A node's last page by its Count is its last kid's: kids after it hold pages the
            // Count leaves out.
            for (int d = 0; d <= depth; ++d)
                if (wanted[d] == counts[d] - 1 &&
                    taken[d] + 1 < pdf_array_len(ctx, pdf_dict_get(ctx, nodes[d], PDF_NAME(Kids))))
                    return nullptr;
            return next;
        }
        if (depth + 1 > kMaxDepth)
            return nullptr;
        node = next;
        nums[++depth] = pdf_to_num(ctx, node);
    }
}

} // namespace fphost
