// The document as last opened or saved, kept for the objects changed since: an undo that puts
// every one of them back leaves nothing unsaved, as desktop editors tell a document undone to
// its saved state.
#include <cstring>

#include "pdf/cos_doc.h"

namespace fphost {

namespace {

// Direct structures deeper than this are taken as changed rather than walked.
constexpr int kDeepest = 200;

// The map owns one reference to each copy in it, so the copies are dropped before the entries go.
// An entry whose value is null stands for an object that was free and has nothing to drop.
void forget(CosDoc doc) {
    fz_context* ctx = fzContext();
    for (auto& [num, v] : doc->saved.values)
        pdf_drop_obj(ctx, v.value);
    doc->saved.values.clear();
}

// A number past the end of the table counts as free, just like an entry marked so, which lets
// callers ask about a kept number without checking the range first.
bool isFree(fz_context* ctx, pdf_document* pdf, int num) {
    if (num >= pdf_xref_len(ctx, pdf))
        return true;
    pdf_xref_entry* x = pdf_get_xref_entry_no_null(ctx, pdf, num);
    return !x || x->type == 0 || x->type == 'f';
}

// Integers are read through 64 bits rather than as a real, so large ones are not rounded to float
// precision before they are compared.
double numberOf(fz_context* ctx, pdf_obj* o) {
    return pdf_is_int(ctx, o) ? double(pdf_to_int64(ctx, o)) : double(pdf_to_real(ctx, o));
}

// The same value as a writer would see it: entries in any order, references by number, numbers
// by value (an undo may write back 1 where the file said 1.0).
bool sameValue(fz_context* ctx, pdf_obj* a, pdf_obj* b, int depth) {
    // Besides saving a walk, this settles two null pointers as equal, so the next test rejects a
    // null on one side only.
    if (a == b)
        return true;
    if (depth > kDeepest || !a || !b)
        return false;
    // This test comes before those of kind because the engine's type tests look through
    // references. Otherwise 5 0 R would be compared by what object 5 holds, and references that
    // form a loop would be walked round.
    if (pdf_is_indirect(ctx, a) || pdf_is_indirect(ctx, b))
        return pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b) &&
               pdf_to_num(ctx, a) == pdf_to_num(ctx, b) && pdf_to_gen(ctx, a) == pdf_to_gen(ctx, b);
    // In each of these pairs of tests, one side of the kind is enough to enter and both are needed
    // to match, so values of different kinds end here as different.
    if (pdf_is_number(ctx, a) || pdf_is_number(ctx, b))
        return pdf_is_number(ctx, a) && pdf_is_number(ctx, b) &&
               numberOf(ctx, a) == numberOf(ctx, b);
    if (pdf_is_null(ctx, a) || pdf_is_null(ctx, b))
        return pdf_is_null(ctx, a) && pdf_is_null(ctx, b);
    if (pdf_is_bool(ctx, a) || pdf_is_bool(ctx, b))
        return pdf_is_bool(ctx, a) && pdf_is_bool(ctx, b) &&
               pdf_to_bool(ctx, a) == pdf_to_bool(ctx, b);
    if (pdf_is_name(ctx, a) || pdf_is_name(ctx, b))
        return pdf_is_name(ctx, a) && pdf_is_name(ctx, b) &&
               std::strcmp(pdf_to_name(ctx, a), pdf_to_name(ctx, b)) == 0;
    if (pdf_is_string(ctx, a) || pdf_is_string(ctx, b)) {
        if (!pdf_is_string(ctx, a) || !pdf_is_string(ctx, b))
            return false;
        // Strings may hold zero bytes, so they are compared by length and then by bytes, not as C
        // strings.
        const size_t n = pdf_to_str_len(ctx, a);
        return n == pdf_to_str_len(ctx, b) &&
               std::memcmp(pdf_to_str_buf(ctx, a), pdf_to_str_buf(ctx, b), n) == 0;
    }
    if (pdf_is_array(ctx, a) || pdf_is_array(ctx, b)) {
        if (!pdf_is_array(ctx, a) || !pdf_is_array(ctx, b))
            return false;
        const int n = pdf_array_len(ctx, a);
        if (n != pdf_array_len(ctx, b))
            return false;
        for (int i = 0; i < n; ++i)
            if (!sameValue(ctx, pdf_array_get(ctx, a, i), pdf_array_get(ctx, b, i), depth + 1))
                return false;
        return true;
    }
    // Equal counts and every key of a found in b are enough, since a key occurs once in a
    // dictionary. With keys A, B against A, C the counts agree at 2, but B is not found and the
    // answer is false.
    if (pdf_is_dict(ctx, a) && pdf_is_dict(ctx, b)) {
        const int n = pdf_dict_len(ctx, a);
        if (n != pdf_dict_len(ctx, b))
            return false;
        for (int i = 0; i < n; ++i) {
            pdf_obj* other = pdf_dict_get(ctx, b, pdf_dict_get_key(ctx, a, i));
            if (!other || !sameValue(ctx, pdf_dict_get_val(ctx, a, i), other, depth + 1))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

// Starts a new baseline with no copies: they are taken one by one in noteWillChange, so opening or
// saving costs nothing per object.
void takeSavedState(CosDoc doc) {
    forget(doc);
    doc->saved.followed = false;
    // The largest count stands for "never compared", so the first holdsSavedState does not take an
    // old answer for a new one.
    doc->saved.comparedAt = ~uint64_t{0};
    fz_context* ctx = fzContext();
    fz_try(ctx) {
        // Numbers from this length up belong to objects made later. With a length of 50, object 49
        // is followed and object 50 is not.
        doc->saved.length = pdf_xref_len(ctx, doc->pdf);
        doc->saved.followed = true;
    }
    fz_catch(ctx) {
        doc->saved.followed = false;
    }
}

// Gives up following: from here holdsSavedState answers false, whatever is undone, until
// takeSavedState runs again. The copies have no more use and are freed.
void noteUnfollowedChange(CosDoc doc) {
    if (!doc->saved.followed)
        return;
    forget(doc);
    doc->saved.followed = false;
}

// A new object that takes a number below the saved length stands where the saved document had its
// own entry, so following ends. Numbers past that length are left alone.
void noteObjectMade(CosDoc doc, pdf_obj* ref) {
    if (doc->saved.followed && pdf_to_num(fzContext(), ref) < doc->saved.length)
        noteUnfollowedChange(doc);
}

// Copies are kept per numbered object, found through a direct value's holder. A dictionary or
// array held by object 7 and also linked into object 9 would change both while only 7 is recorded,
// so such sharing ends the following. Linking it within 7, or linking a value with no holder yet,
// is fine.
void noteLinked(CosDoc doc, pdf_obj* container, pdf_obj* value) {
    if (!doc->saved.followed || !value)
        return;
    fz_context* ctx = fzContext();
    bool shared = false;
    fz_try(ctx) {
        if (!pdf_is_indirect(ctx, value) && (pdf_is_dict(ctx, value) || pdf_is_array(ctx, value))) {
            const int held = pdf_obj_parent_num(ctx, value);
            pdf_obj* c = pdf_resolve_indirect_chain(ctx, container);
            shared = held > 0 && held != pdf_obj_parent_num(ctx, c);
        }
    }
    fz_catch(ctx) {
        // When the holder cannot be told, the value is taken as shared: the document may then show
        // as changed, but not wrongly as saved.
        shared = true;
    }
    if (shared)
        noteUnfollowedChange(doc);
}

// Must be called before the change is made, since it copies what the object holds at that moment.
// The first call for a number keeps the copy and later ones leave it, so it stays the saved value
// through any number of edits.
void noteWillChange(CosDoc doc, pdf_obj* obj) {
    if (!doc->saved.followed || !obj)
        return;
    fz_context* ctx = fzContext();
    pdf_document* pdf = doc->pdf;
    int num = 0;
    pdf_obj* kept = nullptr;
    bool stream = false;
    bool followed = true;
    fz_try(ctx) {
        if (pdf_is_indirect(ctx, obj)) {
            num = pdf_to_num(ctx, obj);
        } else {
            num = pdf_obj_parent_num(ctx, obj);
            // The trailer and what it holds directly (a direct Info) have no holder; any other
            // direct object without one is not in the document yet.
            pdf_obj* trailer = pdf_trailer(ctx, pdf);
            if (num <= 0 && (obj == trailer || obj == pdf_dict_get(ctx, trailer, PDF_NAME(Info))))
                followed = false;
        }
        // Left out are direct objects not in the document yet (no number), objects newer than the
        // saved state, and those already kept.
        if (followed && num > 0 && num < doc->saved.length && !doc->saved.values.count(num)) {
            // For a free number nothing is loaded, and the entry is stored with a null value to
            // say so.
            if (!isFree(ctx, pdf, num)) {
                // The loaded object is the live one that edits change in place, hence the deep
                // copy; the reference from loading is dropped whether or not the copy succeeds.
                pdf_obj* now = pdf_load_object(ctx, pdf, num);
                fz_try(ctx) {
                    kept = pdf_deep_copy_obj(ctx, now);
                    stream = pdf_obj_num_is_stream(ctx, pdf, num) != 0;
                }
                fz_always(ctx) {
                    pdf_drop_obj(ctx, now);
                }
                fz_catch(ctx) {
                    fz_rethrow(ctx);
                }
            }
            // The map now owns the copy; clearing the pointer keeps the catch below from dropping
            // it a second time.
            doc->saved.values[num] = {kept, stream};
            kept = nullptr;
        }
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, kept);
        followed = false;
    }
    if (!followed)
        noteUnfollowedChange(doc);
}

// Compares only the objects recorded as about to change, so an empty map means the saved state.
// The answer is kept for the current edit count, and asking again before another edit costs
// nothing.
bool holdsSavedState(CosDoc doc) {
    auto& s = doc->saved;
    if (!s.followed)
        return false;
    if (s.comparedAt == doc->edits)
        return s.same;
    fz_context* ctx = fzContext();
    pdf_document* pdf = doc->pdf;
    bool same = true;
    fz_try(ctx) {
        for (auto it = s.values.begin(); same && it != s.values.end(); ++it) {
            const int num = it->first;
            const auto& was = it->second;
            // An object free now matches only if it was free then, as when an undo removes what
            // took its number.
            if (isFree(ctx, pdf, num)) {
                same = !was.value;
                continue;
            }
            // A stream's value is its dictionary, so the flag is what tells a stream from a plain
            // dictionary with the same entries.
            if (!was.value || was.stream != (pdf_obj_num_is_stream(ctx, pdf, num) != 0)) {
                same = false;
                continue;
            }
            pdf_obj* now = pdf_load_object(ctx, pdf, num);
            same = sameValue(ctx, was.value, now, 0);
            pdf_drop_obj(ctx, now);
        }
    }
    // An object that cannot be read counts as changed.
    fz_catch(ctx) {
        same = false;
    }
    s.comparedAt = doc->edits;
    s.same = same;
    return same;
}

} // namespace fphost
