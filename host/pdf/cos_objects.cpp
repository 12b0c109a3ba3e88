// Entries of the "Cos" table for objects: types, identity, scalars, dictionaries, arrays,
// enumeration and the document's root and info dictionaries.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/cos_doc.h"

namespace fphost {

namespace {

fz_context* C() {
    return fzContext();
}

CosType kindOfEngine(fz_context* ctx, pdf_obj* o) {
    if (pdf_is_indirect(ctx, o)) {
        if (pdf_is_stream(ctx, o))
            return CosStream;
        // Each test below would resolve the reference again (a walk of the xref per test, most
        // of the time a type takes); the object it resolves to answers them alike.
        o = pdf_resolve_indirect_chain(ctx, o);
    }
    if (pdf_is_int(ctx, o))
        return CosInteger;
    if (pdf_is_real(ctx, o))
        return CosReal;
    if (pdf_is_bool(ctx, o))
        return CosBoolean;
    if (pdf_is_name(ctx, o))
        return CosName;
    if (pdf_is_string(ctx, o))
        return CosString;
    if (pdf_is_dict(ctx, o))
        return CosDict;
    if (pdf_is_array(ctx, o))
        return CosArray;
    return CosNull;
}

CosType typeOfEngine(pdf_obj* o) {
    if (!o)
        return CosNull;
    fz_context* ctx = C();
    // Only a reference loads anything, and so only a reference needs the error frame.
    if (!pdf_is_indirect(ctx, o))
        return kindOfEngine(ctx, o);
    CosType t = CosNull;
    fzCall(cosErrGeneral, [&] { t = kindOfEngine(ctx, o); });
    return t;
}

// A new scalar or container `o` (owned) in doc, made indirect when asked.
CosObj adopt(CosDoc doc, pdf_obj* o, ASBool indirect) {
    if (indirect) {
        pdf_obj* ref = nullptr;
        fzCall(cosErrGeneral, [&] { ref = pdf_add_object_drop(C(), doc->pdf, o); });
        noteObjectMade(doc, ref);
        markDirty(doc);
        CosObj h = handleOf(doc, ref);
        pdf_drop_obj(C(), ref);
        return h;
    }
    CosObj h = handleOfNew(doc, o);
    pdf_drop_obj(C(), o);
    return h;
}

template <typename Make>
CosObj newScalar(CosDoc doc, ASBool indirect, Make make) {
    checkCosDoc(doc);
    pdf_obj* o = nullptr;
    fzCall(cosErrGeneral, [&] { o = make(C(), doc->pdf); });
    return adopt(doc, o, indirect);
}

pdf_obj* expect(CosObj obj, CosType want, ASErrorCode err, CosDoc* doc = nullptr) {
    pdf_obj* o = objOf(obj, doc);
    CosType t = typeOfEngine(o);
    if (t == want || (want == CosDict && t == CosStream) || (want == CosReal && t == CosInteger))
        return o;
    raise(err);
}

pdf_obj* expectNumber(CosObj obj) {
    return expect(obj, CosReal, cosErrExpectedNumber);
}

// The value's engine object for storing into a container of doc.
pdf_obj* valueFor(CosDoc doc, CosObj value) {
    CosDoc vdoc = nullptr;
    pdf_obj* v = objOf(value, &vdoc);
    if (vdoc && vdoc != doc)
        raise(cosErrDocMismatch);
    return v;
}

const char* keyText(ASAtom key) {
    return ASAtomGetString(key);
}

// Runs an edit of a container. The engine writes some containers (the boxes and matrices it
// puts itself) without a document but with the number of the object holding them; it cannot
// record an edit of such a container and crashes on it. For those the holding object is taken
// into the document's changes here, as the engine does for its own, and the container is edited
// as a loose one, then numbered again.
template <typename Edit>
void editContainer(CosDoc doc, pdf_obj* container, Edit edit) {
    fzCall(cosErrGeneral, [&] {
        fz_context* ctx = C();
        pdf_obj* c = pdf_resolve_indirect_chain(ctx, container);
        const int holder = pdf_obj_parent_num(ctx, c);
        noteWillChange(doc, c);
        if (holder <= 0 || pdf_get_bound_document(ctx, c)) {
            edit(ctx, c);
            return;
        }
        if (holder < pdf_xref_len(ctx, doc->pdf)) // a number past the table holds nothing
            pdf_xref_ensure_incremental_object(ctx, doc->pdf, holder);
        pdf_set_obj_parent(ctx, c, 0);
        fz_try(ctx) {
            edit(ctx, c);
        }
        fz_always(ctx) {
            pdf_set_obj_parent(ctx, c, holder);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
}

} // namespace

// ---- Objects ----

CosType CosObjGetType(CosObj obj) {
    CosDoc doc = nullptr;
    pdf_obj* o = objOf(obj, &doc);
    const long lostBefore = engineLosses().objects;
    CosType type = typeOfEngine(o);
    if (doc && engineLosses().objects != lostBefore)
        noteUnreadable(doc, o);
    return type;
}

CosObj CosNewNull() {
    return nullHandle();
}

ASBool CosObjEqual(CosObj a, CosObj b) {
    if (a.id == b.id)
        return true;
    CosDoc da = nullptr, db = nullptr;
    pdf_obj* oa = objOf(a, &da);
    pdf_obj* ob = objOf(b, &db);
    if (!oa || !ob || da != db)
        return false;
    fz_context* ctx = C();
    // Indirect objects are equal only as the same object (same handle, tested above).
    if (pdf_is_indirect(ctx, oa) || pdf_is_indirect(ctx, ob))
        return false;
    CosType ta = typeOfEngine(oa);
    if (ta != typeOfEngine(ob))
        return false;
    if (ta == CosDict || ta == CosArray)
        return oa == ob;
    int differ = 1;
    fzCall(cosErrGeneral, [&] { differ = pdf_objcmp(ctx, oa, ob); });
    return differ == 0;
}

ASBool CosObjIsIndirect(CosObj obj) {
    pdf_obj* o = objOf(obj);
    return o && pdf_is_indirect(C(), o);
}

CosDoc CosObjGetDoc(CosObj obj) {
    CosDoc doc = docOf(obj);
    if (!doc)
        raise(cosErrInvalidObj);
    return doc;
}

ASInt32 CosObjGetID(CosObj obj) {
    pdf_obj* o = objOf(obj);
    if (!o || !pdf_is_indirect(C(), o))
        raise(genErrBadParm);
    return pdf_to_num(C(), o);
}

ASUns16 CosObjGetGeneration(CosObj obj) {
    pdf_obj* o = objOf(obj);
    if (!o || !pdf_is_indirect(C(), o))
        raise(genErrBadParm);
    return static_cast<ASUns16>(pdf_to_gen(C(), o));
}

void CosObjDestroy(CosObj obj) {
    CosDoc doc = nullptr;
    pdf_obj* o = objOf(obj, &doc);
    if (!o)
        return;
    if (pdf_is_indirect(C(), o)) {
        int num = pdf_to_num(C(), o);
        noteWillChange(doc, o);
        fzCall(cosErrGeneral, [&] { pdf_delete_object(C(), doc->pdf, num); });
        markEdited(doc, o, nullptr);
        return;
    }
    // A direct object is released from the handles; containers still holding it keep it. A
    // number or name is held by value, and other handles of the same value stay valid.
    doc->direct.release(obj.id & ((uint64_t{1} << 40) - 1));
}

ASBool CosObjEnum(CosObj obj, CosObjEnumProc proc, void* clientData) {
    if (!proc)
        raise(genErrBadParm);
    CosDoc doc = nullptr;
    pdf_obj* o = objOf(obj, &doc);
    CosType t = typeOfEngine(o);
    // Snapshot first: the procedure may change the container.
    std::vector<std::pair<pdf_obj*, pdf_obj*>> items;
    fz_context* ctx = C();
    // The container is resolved once; reading its entries then loads nothing.
    pdf_obj* c = nullptr;
    fzCall(cosErrGeneral, [&] { c = pdf_resolve_indirect_chain(ctx, o); });
    if (t == CosDict || t == CosStream) {
        const int n = pdf_dict_len(ctx, c);
        items.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            items.emplace_back(pdf_dict_get_key(ctx, c, i), pdf_dict_get_val(ctx, c, i));
    } else if (t == CosArray) {
        const int n = pdf_array_len(ctx, c);
        items.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            items.emplace_back(pdf_array_get(ctx, c, i), nullptr);
    } else {
        return true; // scalars have nothing to enumerate
    }
    std::vector<std::pair<CosObj, CosObj>> handles;
    handles.reserve(items.size());
    for (auto& [a, b] : items)
        handles.emplace_back(handleOf(doc, a), t == CosArray ? nullHandle() : handleOf(doc, b));
    for (auto& [a, b] : handles)
        if (!proc(a, b, clientData))
            return false;
    return true;
}

namespace {

// The object in use under the number (within the xref), else the null handle.
CosObj objectNumbered(CosDoc doc, int num) {
    fz_context* ctx = C();
    int gen = -1;
    fzCall(cosErrGeneral, [&] {
        pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc->pdf, num);
        if (e && (e->type == 'n' || e->type == 'o'))
            gen = e->type == 'o' ? 0 : e->gen;
    });
    if (gen < 0)
        return nullHandle();
    pdf_obj* ref = nullptr;
    fzCall(cosErrGeneral, [&] { ref = pdf_new_indirect(ctx, doc->pdf, num, gen); });
    CosObj h = handleOf(doc, ref);
    pdf_drop_obj(ctx, ref);
    return h;
}

} // namespace

ASBool CosDocEnumIndirect(CosDoc doc, CosObjEnumProc proc, void* clientData) {
    checkCosDoc(doc);
    if (!proc)
        raise(genErrBadParm);
    int len = 0;
    fzCall(cosErrGeneral, [&] { len = pdf_xref_len(C(), doc->pdf); });
    for (int num = 1; num < len; ++num) {
        CosObj h = objectNumbered(doc, num);
        if (isNullHandle(h))
            continue; // an entry that does not load is no object
        if (!proc(h, nullHandle(), clientData))
            return false;
    }
    return true;
}

// ---- Scalars ----

CosObj CosNewInteger(CosDoc doc, ASBool indirect, ASInt32 value) {
    return newScalar(doc, indirect,
                     [&](fz_context* ctx, pdf_document*) { return pdf_new_int(ctx, value); });
}

CosObj CosNewInteger64(CosDoc doc, ASBool indirect, ASInt64 value) {
    return newScalar(doc, indirect,
                     [&](fz_context* ctx, pdf_document*) { return pdf_new_int(ctx, value); });
}

CosObj CosNewFixed(CosDoc doc, ASBool indirect, ASFixed value) {
    return newScalar(doc, indirect, [&](fz_context* ctx, pdf_document*) {
        return pdf_new_real(ctx, static_cast<float>(value / 65536.0));
    });
}

CosObj CosNewFloat(CosDoc doc, ASBool indirect, float value) {
    return newScalar(doc, indirect,
                     [&](fz_context* ctx, pdf_document*) { return pdf_new_real(ctx, value); });
}

CosObj CosNewDouble(CosDoc doc, ASBool indirect, double value) {
    // The engine keeps reals in single precision; beyond its range a value holds at the end.
    const double held =
        std::isnan(value) ? 0.0 : std::clamp(value, -double(FLT_MAX), double(FLT_MAX));
    return CosNewFloat(doc, indirect, static_cast<float>(held));
}

CosObj CosNewBoolean(CosDoc doc, ASBool indirect, ASBool value) {
    return newScalar(doc, indirect, [&](fz_context* ctx, pdf_document*) {
        (void)ctx;
        return value ? PDF_TRUE : PDF_FALSE;
    });
}

CosObj CosNewName(CosDoc doc, ASBool indirect, ASAtom name) {
    const char* text = ASAtomGetString(name);
    return newScalar(doc, indirect,
                     [&](fz_context* ctx, pdf_document*) { return pdf_new_name(ctx, text); });
}

CosObj CosNewString(CosDoc doc, ASBool indirect, const char* data, ASTArraySize length) {
    if (length < 0 || (!data && length > 0))
        raise(genErrBadParm);
    return newScalar(doc, indirect, [&](fz_context* ctx, pdf_document*) {
        return pdf_new_string(ctx, data ? data : "", static_cast<size_t>(length));
    });
}

ASInt64 CosInteger64Value(CosObj obj) {
    pdf_obj* o = expectNumber(obj);
    ASInt64 v = 0;
    fzCall(cosErrGeneral, [&] {
        if (pdf_is_int(C(), o))
            v = pdf_to_int64(C(), o);
        else
            v = static_cast<ASInt64>(pdf_to_real(C(), o));
    });
    return v;
}

ASInt32 CosIntegerValue(CosObj obj) {
    ASInt64 v = CosInteger64Value(obj);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<ASInt32>(v);
}

double CosDoubleValue(CosObj obj) {
    pdf_obj* o = expectNumber(obj);
    double v = 0;
    fzCall(cosErrGeneral, [&] {
        if (pdf_is_int(C(), o))
            v = static_cast<double>(pdf_to_int64(C(), o));
        else
            v = pdf_to_real(C(), o);
    });
    return v;
}

float CosFloatValue(CosObj obj) {
    return static_cast<float>(CosDoubleValue(obj));
}

ASFixed CosFixedValue(CosObj obj) {
    double v = CosDoubleValue(obj);
    // The caller clamps: a value the 16.16 range cannot hold is an error, not a silent clamp.
    if (!(v < 32768.0 && v > -32768.0))
        raise(genErrNumberOutOfRange);
    return static_cast<ASFixed>(std::lround(v * 65536.0));
}

ASTArraySize CosNumberGetText(CosObj obj, char* buffer, ASTArraySize bufferSize) {
    pdf_obj* o = expectNumber(obj);
    char text[64];
    if (pdf_is_int(C(), o)) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(CosInteger64Value(obj)));
    } else {
        // The engine keeps the value, not the text: the shortest text that reads back to it.
        float f = CosFloatValue(obj);
        for (int prec = 1; prec <= 9; ++prec) {
            std::snprintf(text, sizeof text, "%.*g", prec, static_cast<double>(f));
            if (std::strtof(text, nullptr) == f)
                break;
        }
        if (std::strchr(text, 'e')) // PDF has no exponents
            std::snprintf(text, sizeof text, "%.10f", static_cast<double>(f));
    }
    ASTArraySize n = static_cast<ASTArraySize>(std::strlen(text));
    if (buffer && bufferSize > 0) {
        ASTArraySize c = n < bufferSize ? n : bufferSize - 1;
        std::memcpy(buffer, text, static_cast<size_t>(c));
        buffer[c] = '\0';
    }
    return n;
}

ASBool CosBooleanValue(CosObj obj) {
    pdf_obj* o = expect(obj, CosBoolean, cosErrExpectedBoolean);
    int v = 0;
    fzCall(cosErrGeneral, [&] { v = pdf_to_bool(C(), o); });
    return v != 0;
}

ASAtom CosNameValue(CosObj obj) {
    pdf_obj* o = expect(obj, CosName, cosErrExpectedName);
    const char* text = "";
    fzCall(cosErrGeneral, [&] { text = pdf_to_name(C(), o); });
    return ASAtomFromString(text);
}

char* CosStringValue(CosObj obj, ASTArraySize* length) {
    pdf_obj* o = expect(obj, CosString, cosErrExpectedString);
    char* data = nullptr;
    size_t n = 0;
    fzCall(cosErrGeneral, [&] {
        data = pdf_to_str_buf(C(), o);
        n = pdf_to_str_len(C(), o);
    });
    if (length)
        *length = static_cast<ASTArraySize>(n);
    return data;
}

// ---- Dictionaries ----

CosObj CosNewDict(CosDoc doc, ASBool indirect, ASTArraySize sizeHint) {
    int cap = sizeHint > 0 && sizeHint < 4096 ? sizeHint : 8;
    return newScalar(doc, indirect, [&](fz_context* ctx, pdf_document* pdf) {
        return pdf_new_dict(ctx, pdf, cap);
    });
}

CosObj CosDictGetKeyString(CosObj dict, const char* key) {
    if (!key)
        raise(genErrBadParm);
    CosDoc doc = nullptr;
    pdf_obj* d = expect(dict, CosDict, cosErrExpectedDict, &doc);
    pdf_obj* v = nullptr;
    fzCall(cosErrGeneral, [&] { v = pdf_dict_gets(C(), d, key); });
    return handleOf(doc, v);
}

CosObj CosDictGet(CosObj dict, ASAtom key) {
    return CosDictGetKeyString(dict, keyText(key));
}

namespace {

// The document's name object of a key (borrowed); null once it holds as many as it keeps.
pdf_obj* keyName(CosDoc doc, const char* key) {
    if (auto it = doc->keyNames.find(key); it != doc->keyNames.end())
        return it->second;
    if (doc->keyNames.size() >= _t_CosDoc::kKeyNamesHeld)
        return nullptr;
    std::string text(key);
    pdf_obj* name = nullptr;
    fzCall(cosErrGeneral, [&] { name = pdf_new_name(C(), key); });
    try {
        doc->keyNames.emplace(std::move(text), name);
    } catch (...) {
        pdf_drop_obj(C(), name);
        throw;
    }
    return name;
}

} // namespace

void CosDictPutKeyString(CosObj dict, const char* key, CosObj value) {
    if (!key || !*key)
        raise(genErrBadParm);
    CosDoc doc = nullptr;
    pdf_obj* d = expect(dict, CosDict, cosErrExpectedDict, &doc);
    pdf_obj* v = valueFor(doc, value);
    noteLinked(doc, d, v);
    pdf_obj* name = v ? keyName(doc, key) : nullptr;
    editContainer(doc, d, [&](fz_context* ctx, pdf_obj* c) {
        if (v && name)
            pdf_dict_put(ctx, c, name, v);
        else if (v)
            pdf_dict_puts(ctx, c, key, v);
        else
            pdf_dict_dels(ctx, c, key); // storing the null object removes the entry
    });
    markEdited(doc, d, key);
}

void CosDictPut(CosObj dict, ASAtom key, CosObj value) {
    CosDictPutKeyString(dict, keyText(key), value);
}

void CosDictRemoveKeyString(CosObj dict, const char* key) {
    if (!key)
        raise(genErrBadParm);
    CosDoc doc = nullptr;
    pdf_obj* d = expect(dict, CosDict, cosErrExpectedDict, &doc);
    editContainer(doc, d, [&](fz_context* ctx, pdf_obj* c) { pdf_dict_dels(ctx, c, key); });
    markEdited(doc, d, key);
}

void CosDictRemove(CosObj dict, ASAtom key) {
    CosDictRemoveKeyString(dict, keyText(key));
}

ASBool CosDictKnownKeyString(CosObj dict, const char* key) {
    if (!key)
        raise(genErrBadParm);
    pdf_obj* d = expect(dict, CosDict, cosErrExpectedDict);
    bool known = false;
    fzCall(cosErrGeneral, [&] { known = pdf_dict_gets(C(), d, key) != nullptr; });
    return known;
}

ASBool CosDictKnown(CosObj dict, ASAtom key) {
    return CosDictKnownKeyString(dict, keyText(key));
}

// ---- Arrays ----

CosObj CosNewArray(CosDoc doc, ASBool indirect, ASTArraySize sizeHint) {
    int cap = sizeHint > 0 && sizeHint < 65536 ? sizeHint : 8;
    return newScalar(doc, indirect, [&](fz_context* ctx, pdf_document* pdf) {
        return pdf_new_array(ctx, pdf, cap);
    });
}

ASTArraySize CosArrayLength(CosObj array) {
    pdf_obj* a = expect(array, CosArray, cosErrExpectedArray);
    int n = 0;
    fzCall(cosErrGeneral, [&] { n = pdf_array_len(C(), a); });
    return n;
}

CosObj CosArrayGet(CosObj array, ASTArraySize index) {
    CosDoc doc = nullptr;
    pdf_obj* a = expect(array, CosArray, cosErrExpectedArray, &doc);
    if (index < 0 || index >= CosArrayLength(array))
        raise(cosErrArrayBounds);
    pdf_obj* v = nullptr;
    fzCall(cosErrGeneral, [&] { v = pdf_array_get(C(), a, index); });
    return handleOf(doc, v);
}

void CosArrayPut(CosObj array, ASTArraySize index, CosObj value) {
    CosDoc doc = nullptr;
    pdf_obj* a = expect(array, CosArray, cosErrExpectedArray, &doc);
    ASTArraySize n = CosArrayLength(array);
    if (index < 0 || index > n)
        raise(cosErrArrayBounds);
    pdf_obj* v = valueFor(doc, value);
    noteLinked(doc, a, v);
    editContainer(doc, a, [&](fz_context* ctx, pdf_obj* c) {
        pdf_obj* stored = v ? v : PDF_NULL;
        if (index == n)
            pdf_array_push(ctx, c, stored);
        else
            pdf_array_put(ctx, c, index, stored);
    });
    markEdited(doc, a, nullptr);
}

void CosArrayInsert(CosObj array, ASTArraySize index, CosObj value) {
    CosDoc doc = nullptr;
    pdf_obj* a = expect(array, CosArray, cosErrExpectedArray, &doc);
    if (index < 0 || index > CosArrayLength(array))
        raise(cosErrArrayBounds);
    pdf_obj* v = valueFor(doc, value);
    noteLinked(doc, a, v);
    editContainer(doc, a, [&](fz_context* ctx, pdf_obj* c) {
        pdf_array_insert(ctx, c, v ? v : PDF_NULL, index);
    });
    markEdited(doc, a, nullptr);
}

void CosArrayRemoveNth(CosObj array, ASTArraySize index) {
    CosDoc doc = nullptr;
    pdf_obj* a = expect(array, CosArray, cosErrExpectedArray, &doc);
    if (index < 0 || index >= CosArrayLength(array))
        raise(cosErrArrayBounds);
    editContainer(doc, a, [&](fz_context* ctx, pdf_obj* c) { pdf_array_delete(ctx, c, index); });
    markEdited(doc, a, nullptr);
}

// ---- Document ----

CosObj CosDocGetRoot(CosDoc doc) {
    checkCosDoc(doc);
    pdf_obj* root = nullptr;
    fzCall(cosErrGeneral,
           [&] { root = pdf_dict_get(C(), pdf_trailer(C(), doc->pdf), PDF_NAME(Root)); });
    return handleOf(doc, root);
}

CosObj CosDocGetObjByID(CosDoc doc, ASInt32 objNum) {
    checkCosDoc(doc);
    int len = 0;
    fzCall(cosErrGeneral, [&] { len = pdf_xref_len(C(), doc->pdf); });
    return objNum >= 1 && objNum < len ? objectNumbered(doc, objNum) : nullHandle();
}

CosObj CosDocGetInfoDict(CosDoc doc) {
    checkCosDoc(doc);
    pdf_obj* info = nullptr;
    fzCall(cosErrGeneral, [&] {
        pdf_obj* trailer = pdf_trailer(C(), doc->pdf);
        info = pdf_dict_get(C(), trailer, PDF_NAME(Info));
        if (!pdf_is_dict(C(), info)) {
            // A missing Info dictionary is made on request, as an indirect object.
            // Adding the object may start the increment, whose trailer is a new copy.
            info = pdf_add_new_dict(C(), doc->pdf, 4);
            trailer = pdf_trailer(C(), doc->pdf);
            pdf_dict_put_drop(C(), trailer, PDF_NAME(Info), info);
            info = pdf_dict_get(C(), trailer, PDF_NAME(Info));
        }
    });
    return handleOf(doc, info);
}

} // namespace fphost
