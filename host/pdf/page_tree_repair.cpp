// Page-tree repair at open. The engine finds pages by walking Kids and reads inherited
// attributes up the Parent chain; it stops at cycles with an error, so a damaged tree would
// make pages unreachable and saved files would carry the damage on.
#include "pdf/page_tree_repair.h"

namespace fphost {

namespace {

// Deeper trees than this are not made by any producer; the rest is cut.
constexpr int kMaxDepth = 64;

bool isInterior(fz_context* ctx, pdf_obj* node) {
    return pdf_is_array(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)));
}

bool sameObject(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    if (pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b))
        return pdf_to_num(ctx, a) == pdf_to_num(ctx, b);
    return pdf_resolve_indirect(ctx, a) == pdf_resolve_indirect(ctx, b);
}

// The nodes below `node` are marked as they are reached; a marked kid is already in the tree.
int repairNode(fz_context* ctx, pdf_document* pdf, pdf_obj* node, int depth, int* changes) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    int count = 0;
    for (int i = 0; i < pdf_array_len(ctx, kids);) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (!pdf_is_dict(ctx, kid) || depth >= kMaxDepth) {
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
        // A direct node cannot be named as a Parent without making its kid contain it.
        if (pdf_is_indirect(ctx, node) &&
            !sameObject(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Parent)), node)) {
            pdf_dict_put(ctx, kid, PDF_NAME(Parent), node);
            ++*changes;
        }
        count += isInterior(ctx, kid) ? repairNode(ctx, pdf, kid, depth + 1, changes) : 1;
        ++i;
    }
    pdf_obj* stated = pdf_dict_get(ctx, node, PDF_NAME(Count));
    if (!pdf_is_int(ctx, stated) || pdf_to_int(ctx, stated) != count) {
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
        ++*changes;
    }
    return count;
}

// After repair the nodes form a tree, so each is reached once.
void unmarkNode(fz_context* ctx, pdf_obj* node) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        pdf_unmark_obj(ctx, kid);
        if (isInterior(ctx, kid))
            unmarkNode(ctx, kid);
    }
}

} // namespace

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
    pdf_mark_obj(ctx, root);
    repairNode(ctx, pdf, root, 0, &changes);
    unmarkNode(ctx, root);
    pdf_unmark_obj(ctx, root);
    return changes;
}

} // namespace fphost
