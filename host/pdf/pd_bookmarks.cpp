// Entries of the "PDModel" table for the outline tree (bookmarks), their actions and view
// destinations, named destinations included.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/cos_doc.h"

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

// The links of a document's outline as first walked: each item's first child and next sibling
// by object number, a link to an item reached before cut, so that a walk always ends.
struct OutlineLinks {
    // Keyed by object number; 0 in either place of the pair means no such link.
    std::unordered_map<int, std::pair<int, int>> links; // item → (first child, next)
};

// A direct object has no number and gives 0, which the walk and the lookups below treat as no
// item.
int itemNumber(pdf_obj* o) {
    return pdf_is_indirect(C(), o) ? pdf_to_num(C(), o) : 0;
}

// Walks the outline from its root dictionary, which is entered in the map like an item. Root 5
// with First 6, where 6 has First 8 and Next 7, gives 5: (6, 0) and 6: (8, 7); should 7 name 6 as
// its Next, that link is stored as 0. A missing or direct outline root gives an empty map.
std::shared_ptr<OutlineLinks> buildLinks(PDDoc doc) {
    auto out = std::make_shared<OutlineLinks>();
    pdf_document* pdf = doc->cos->pdf;
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
        pdf_obj* outlines = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
        int top = itemNumber(outlines);
        if (!top || !pdf_is_dict(ctx, outlines))
            return;
        // Depth first, without recursion: items still to enter.
        std::unordered_set<int> seen{top};
        std::vector<int> todo{top};
        while (!todo.empty()) {
            int num = todo.back();
            todo.pop_back();
            pdf_obj* item = pdf_load_object(ctx, pdf, num);
            pdf_obj* first = pdf_dict_get(ctx, item, PDF_NAME(First));
            pdf_obj* next = pdf_dict_get(ctx, item, PDF_NAME(Next));
            // The outline root has no siblings, so a Next found on it is ignored.
            int f = itemNumber(first), n = num == top ? 0 : itemNumber(next);
            // Numbers are marked as seen when a link to them is accepted, not when they are
            // entered, so each is queued at most once. Where First and Next name the same item,
            // the child link is kept and the sibling link cut.
            if (f && (seen.count(f) || !pdf_is_dict(ctx, first)))
                f = 0;
            else if (f)
                seen.insert(f);
            if (n && (seen.count(n) || !pdf_is_dict(ctx, next)))
                n = 0;
            else if (n)
                seen.insert(n);
            // The First and Next values are borrowed from the item, so it is dropped only after
            // their last use.
            pdf_drop_obj(ctx, item);
            out->links[num] = {f, n};
            // The sibling goes on the stack before the child, so the child's subtree is walked
            // first.
            if (n)
                todo.push_back(n);
            if (f)
                todo.push_back(f);
        }
    });
    return out;
}

// The links from the last walk of the outline, or from a new one.
enum class Walk { Kept, Again };

// The map is kept in the document between calls. A new walk replaces it, so a reference or
// iterator taken from the earlier map must not be used afterwards.
OutlineLinks& linksOf(PDDoc doc, Walk walk) {
    auto links = std::static_pointer_cast<OutlineLinks>(doc->outline);
    if (!links || walk == Walk::Again) {
        links = buildLinks(doc);
        doc->outline = links;
    }
    return *links;
}

// The document and engine object of a value handle; null objects give null.
pdf_obj* objectOf(CosObj h, PDDoc* doc) {
    CosDoc cd = nullptr;
    pdf_obj* o = objOf(h, &cd);
    *doc = cd ? cd->pd : nullptr;
    return o;
}

// Makes a handle from an object number alone; number 0, the map's mark for no link, becomes a null
// bookmark. The indirect reference made on the way is owned here and dropped once the handle
// exists.
PDBookmark bookmarkOf(PDDoc doc, int num) {
    if (!num)
        return PDBookmark{CosNewNull()};
    pdf_obj* ref = nullptr;
    fzCall(cosErrGeneral, [&] { ref = pdf_new_indirect(C(), doc->cos->pdf, num, 0); });
    CosObj h = handleOf(doc->cos.get(), ref);
    pdf_drop_obj(C(), ref);
    return PDBookmark{h};
}

// The link of a bookmark (first child or next), from the walk of its document.
PDBookmark linked(PDBookmark bm, bool child) {
    PDDoc doc = nullptr;
    pdf_obj* o = objectOf(bm.obj, &doc);
    int num = o ? itemNumber(o) : 0;
    if (!num || !doc)
        return PDBookmark{CosNewNull()};
    // Held as a pointer so that it can be moved to the new map after a second walk. An item found
    // in the kept map is answered from it, even if its links were edited since the walk.
    OutlineLinks* links = &linksOf(doc, Walk::Kept);
    auto it = links->links.find(num);
    if (it == links->links.end()) { // the outline changed since: walk it again
        links = &linksOf(doc, Walk::Again);
        it = links->links.find(num);
        // Still absent after a fresh walk: the object is not reachable from the outline, and the
        // answer is a null bookmark rather than an error.
        if (it == links->links.end())
            return PDBookmark{CosNewNull()};
    }
    return bookmarkOf(doc, child ? it->second.first : it->second.second);
}

// Gives null for a null handle and for an object that is no dictionary, so the getters below need
// a single test.
pdf_obj* dictOf(CosObj h, PDDoc* doc) {
    pdf_obj* o = objectOf(h, doc);
    int isDict = 0;
    if (o)
        fzCall(cosErrGeneral, [&] { isDict = pdf_is_dict(C(), o); });
    return isDict ? o : nullptr;
}

} // namespace

PDBookmark PDDocGetBookmarkRoot(PDDoc doc) {
    checkPDDoc(doc);
    pdf_obj* outlines = nullptr;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* root = pdf_dict_get(C(), pdf_trailer(C(), doc->cos->pdf), PDF_NAME(Root));
        outlines = pdf_dict_get(C(), root, PDF_NAME(Outlines));
        if (!pdf_is_dict(C(), outlines))
            outlines = nullptr;
    });
    linksOf(doc, Walk::Again); // the walks that follow see the outline as it is now
    return PDBookmark{outlines ? handleOf(doc->cos.get(), outlines) : CosNewNull()};
}

ASBool PDBookmarkIsValid(PDBookmark bm) {
    PDDoc doc = nullptr;
    return dictOf(bm.obj, &doc) != nullptr;
}

// Returns Count as it is stored, sign included: in PDF a negative count marks a closed item. A
// missing entry or an invalid bookmark gives 0.
ASInt32 PDBookmarkGetCount(PDBookmark bm) {
    PDDoc doc = nullptr;
    pdf_obj* d = dictOf(bm.obj, &doc);
    int n = 0;
    if (d)
        fzCall(cosErrGeneral, [&] { n = pdf_dict_get_int(C(), d, PDF_NAME(Count)); });
    return n;
}

PDBookmark PDBookmarkGetFirstChild(PDBookmark bm) {
    return linked(bm, true);
}

PDBookmark PDBookmarkGetNext(PDBookmark bm) {
    return linked(bm, false);
}

// Returns the full length of the title in bytes of UTF-8, whatever fits the buffer, so a call with
// a null buffer measures it. With a buffer of 5, "Chapter" is stored as "Chap" and a terminator,
// and 7 is returned.
ASInt32 PDBookmarkGetTitle(PDBookmark bm, char* buffer, ASInt32 bufferSize) {
    PDDoc doc = nullptr;
    pdf_obj* d = dictOf(bm.obj, &doc);
    std::string title;
    if (d)
        fzCall(cosErrGeneral,
               [&] { title = pdf_to_text_string(C(), pdf_dict_get(C(), d, PDF_NAME(Title))); });
    if (buffer && bufferSize > 0) {
        size_t n = std::min(title.size(), static_cast<size_t>(bufferSize) - 1);
        title.copy(buffer, n);
        buffer[n] = '\0';
    }
    return static_cast<ASInt32>(title.size());
}

// An A dictionary takes precedence; Dest is looked at only without one. The action returned for a
// Dest is the bookmark's own handle, which is why the two action getters below also read Dest.
PDAction PDBookmarkGetAction(PDBookmark bm) {
    PDDoc doc = nullptr;
    pdf_obj* d = dictOf(bm.obj, &doc);
    if (!d)
        return PDAction{CosNewNull()};
    pdf_obj* a = nullptr;
    int direct = 0;
    fzCall(cosErrGeneral, [&] {
        a = pdf_dict_get(C(), d, PDF_NAME(A));
        if (!pdf_is_dict(C(), a)) {
            a = nullptr;
            direct = pdf_dict_get(C(), d, PDF_NAME(Dest)) != nullptr;
        }
    });
    // A bookmark with a destination of its own acts as a go-to action over it.
    if (!a)
        return PDAction{direct ? bm.obj : CosNewNull()};
    return PDAction{handleOf(doc->cos.get(), a)};
}

ASAtom PDActionGetSubtype(PDAction action) {
    PDDoc doc = nullptr;
    pdf_obj* d = dictOf(action.obj, &doc);
    if (!d)
        return ASAtomNull;
    std::string name;
    fzCall(cosErrGeneral, [&] {
        // The S name decides when present. A dictionary without one but with a Dest is a bookmark
        // standing in for its action, and reports GoTo.
        pdf_obj* s = pdf_dict_get(C(), d, PDF_NAME(S));
        if (pdf_is_name(C(), s))
            name = pdf_to_name(C(), s);
        else if (pdf_dict_get(C(), d, PDF_NAME(Dest)))
            name = "GoTo";
    });
    return name.empty() ? ASAtomNull : ASAtomFromString(name.c_str());
}

PDViewDest PDActionGetDest(PDAction action) {
    PDDoc doc = nullptr;
    pdf_obj* d = dictOf(action.obj, &doc);
    if (!d)
        return PDViewDest{CosNewNull()};
    pdf_obj* dest = nullptr;
    fzCall(cosErrGeneral, [&] {
        // An action keeps its destination under D, a bookmark passed as an action under Dest.
        dest = pdf_dict_get(C(), d, PDF_NAME(D));
        if (!dest)
            dest = pdf_dict_get(C(), d, PDF_NAME(Dest));
    });
    return PDViewDest{dest ? handleOf(doc->cos.get(), dest) : CosNewNull()};
}

PDViewDest PDViewDestResolve(PDViewDest dest, PDDoc doc) {
    checkPDDoc(doc);
    PDDoc owner = nullptr;
    pdf_obj* d = objectOf(dest.obj, &owner);
    if (!d)
        return PDViewDest{CosNewNull()};
    // Names are looked up in the given document, so a destination of another one is refused.
    if (owner != doc)
        raise(cosErrDocMismatch);
    pdf_obj* found = nullptr;
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        // A name leading to a dictionary takes two steps, name to dictionary and dictionary to its
        // D array, and the third pass returns on the array.
        found = d;
        // A name or string is looked up in the Dests dictionary and the name tree; a
        // dictionary holds the array under D. A name resolving to a name ends after a few.
        for (int hops = 0; found && hops < 8; ++hops) {
            if (pdf_is_array(ctx, found))
                return;
            if (pdf_is_dict(ctx, found))
                found = pdf_dict_get(ctx, found, PDF_NAME(D));
            else if (pdf_is_name(ctx, found) || pdf_is_string(ctx, found))
                found = pdf_lookup_dest(ctx, doc->cos->pdf, found);
            else
                found = nullptr;
        }
        // The loop can also end with its steps used up: an array reached by the last step counts,
        // anything else gives a null destination.
        if (!pdf_is_array(ctx, found))
            found = nullptr;
    });
    return PDViewDest{found ? handleOf(doc->cos.get(), found) : CosNewNull()};
}

// Reads an explicit destination array: the page first, the fit name second, then up to four
// numbers. Each output pointer may be null. A null handle or a value that is no array raises
// genErrBadParm.
void PDViewDestGetAttr(PDViewDest dest, ASInt32* pageNum, ASAtom* fitType, ASFixedRect* destRect,
                       ASFixed* zoom) {
    PDDoc doc = nullptr;
    pdf_obj* a = objectOf(dest.obj, &doc);
    int isArray = 0;
    if (a)
        fzCall(cosErrGeneral, [&] { isArray = pdf_is_array(C(), a); });
    if (!isArray || !doc)
        raise(genErrBadParm); // resolve named destinations first
    int page = -1;
    std::string fit;
    float v[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    pdf_obj* target = nullptr;
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        target = pdf_array_get(ctx, a, 0);
        if (pdf_is_int(ctx, target))
            page = pdf_to_int(ctx, target); // a page of another file
        pdf_obj* f = pdf_array_get(ctx, a, 1);
        // A missing fit name is read as XYZ.
        fit = pdf_is_name(ctx, f) ? pdf_to_name(ctx, f) : "XYZ";
        // Missing or null operands read as 0; given records which were really numbers, which the
        // zoom below depends on.
        for (int i = 0; i < 4; ++i) {
            pdf_obj* n = pdf_array_get(ctx, a, 2 + i);
            given[i] = pdf_is_number(ctx, n);
            v[i] = given[i] ? pdf_to_real(ctx, n) : 0;
        }
    });
    // An integer target has already set the page; any other target is looked up as a page object
    // of this document.
    if (page < 0 && target)
        page = pageNumberOf(doc, target);
    // Converts to 16.16 fixed point: 1.5 becomes 98304. The product is clamped as a double before
    // the cast, so 40000 gives 2147483647 instead of overflowing.
    auto fixed = [](float f) {
        return static_cast<ASFixed>(std::clamp(f * 65536.0, -2147483647.0, 2147483647.0));
    };
    if (pageNum)
        *pageNum = page;
    if (fitType)
        *fitType = ASAtomFromString(fit.c_str());
    if (destRect) {
        *destRect = ASFixedRect{0, 0, 0, 0};
        // The operands mean different edges for each fit type: XYZ lists left then top, FitR left,
        // bottom, right, top. Types not named here, such as Fit, leave the rectangle all zero.
        if (fit == "XYZ") {
            destRect->left = fixed(v[0]);
            destRect->top = fixed(v[1]);
        } else if (fit == "FitH" || fit == "FitBH") {
            destRect->top = fixed(v[0]);
        } else if (fit == "FitV" || fit == "FitBV") {
            destRect->left = fixed(v[0]);
        } else if (fit == "FitR") {
            destRect->left = fixed(v[0]);
            destRect->bottom = fixed(v[1]);
            destRect->right = fixed(v[2]);
            destRect->top = fixed(v[3]);
        }
    }
    // Only XYZ carries a zoom, as its third operand; 0 is returned for every other type and for an
    // XYZ without that number.
    if (zoom)
        *zoom = fit == "XYZ" && given[2] ? fixed(v[2]) : 0;
}

} // namespace fphost
