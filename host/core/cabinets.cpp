// Entries of the "ASExtra" table for cabinets: named, typed values that the host's batch
// sequences and option records keep.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"

namespace {

struct CabValue {
    ASCabValueType type = kASValueUnknown;
    bool b = false;
    ASInt32 i = 0;
    char* s = nullptr;     // ASmalloc'd, owned
    ASText text = nullptr; // owned
    ASCab cab = nullptr;   // owned

    CabValue() = default;
    CabValue(const CabValue&) = delete;
    CabValue& operator=(const CabValue&) = delete;
    ~CabValue();
};

} // namespace

struct _t_ASCab {
    std::map<std::string, std::unique_ptr<CabValue>> entries;
};

namespace fphost {

namespace {

_t_ASCab* checkCab(ASCab cab) {
    if (!cab)
        raise(genErrBadParm);
    return cab;
}

std::string checkKey(const char* key) {
    if (!key || !*key)
        raise(genErrBadParm);
    return key;
}

CabValue* find(ASCab cab, const char* key) {
    auto it = checkCab(cab)->entries.find(checkKey(key));
    return it == cab->entries.end() ? nullptr : it->second.get();
}

// Replaces the entry of `key` with a fresh value of `type`.
CabValue& put(ASCab cab, const char* key, ASCabValueType type) {
    auto& slot = checkCab(cab)->entries[checkKey(key)];
    slot = std::make_unique<CabValue>();
    slot->type = type;
    return *slot;
}

std::unique_ptr<CabValue> cloneValue(const CabValue& v) {
    auto c = std::make_unique<CabValue>();
    c->type = v.type;
    c->b = v.b;
    c->i = v.i;
    if (v.s) {
        size_t n = std::strlen(v.s) + 1;
        c->s = static_cast<char*>(ASmalloc(n));
        std::memcpy(c->s, v.s, n);
    }
    if (v.text)
        c->text = ASTextDup(v.text);
    if (v.cab)
        c->cab = ASCabDup(v.cab);
    return c;
}

bool sameValue(const CabValue& a, const CabValue& b) {
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case kASValueBool:
        return a.b == b.b;
    case kASValueInteger:
        return a.i == b.i;
    case kASValueString:
        return std::strcmp(a.s ? a.s : "", b.s ? b.s : "") == 0;
    case kASValueText:
        return a.text->units == b.text->units;
    case kASValueCabinet: {
        auto& ea = a.cab->entries;
        auto& eb = b.cab->entries;
        if (ea.size() != eb.size())
            return false;
        for (auto& [k, v] : ea) {
            auto it = eb.find(k);
            if (it == eb.end() || !sameValue(*v, *it->second))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

} // namespace

ASCab ASCabNew() {
    return new _t_ASCab;
}

void ASCabDestroy(ASCab cab) {
    delete cab;
}

ASInt32 ASCabNumEntries(ASCab cab) {
    return static_cast<ASInt32>(checkCab(cab)->entries.size());
}

ASBool ASCabKnown(ASCab cab, const char* key) {
    return find(cab, key) != nullptr;
}

ASCabValueType ASCabGetType(ASCab cab, const char* key) {
    CabValue* v = find(cab, key);
    return v ? v->type : kASValueUnknown;
}

void ASCabRemove(ASCab cab, const char* key) {
    checkCab(cab)->entries.erase(checkKey(key));
}

ASBool ASCabGetBool(ASCab cab, const char* key, ASBool defValue) {
    CabValue* v = find(cab, key);
    return v && v->type == kASValueBool ? v->b : defValue;
}

void ASCabPutBool(ASCab cab, const char* key, ASBool value) {
    put(cab, key, kASValueBool).b = value != 0;
}

ASInt32 ASCabGetInt(ASCab cab, const char* key, ASInt32 defValue) {
    CabValue* v = find(cab, key);
    return v && v->type == kASValueInteger ? v->i : defValue;
}

void ASCabPutInt(ASCab cab, const char* key, ASInt32 value) {
    put(cab, key, kASValueInteger).i = value;
}

const char* ASCabGetString(ASCab cab, const char* key) {
    CabValue* v = find(cab, key);
    return v && v->type == kASValueString ? v->s : nullptr;
}

void ASCabPutString(ASCab cab, const char* key, char* value) {
    if (!value) { // a null value removes the key
        ASCabRemove(cab, key);
        return;
    }
    put(cab, key, kASValueString).s = value;
}

ASText ASCabGetText(ASCab cab, const char* key) {
    CabValue* v = find(cab, key);
    return v && v->type == kASValueText ? v->text : nullptr;
}

void ASCabPutText(ASCab cab, const char* key, ASText value) {
    if (!value) {
        ASCabRemove(cab, key);
        return;
    }
    put(cab, key, kASValueText).text = value;
}

ASCab ASCabGetCab(ASCab cab, const char* key) {
    CabValue* v = find(cab, key);
    return v && v->type == kASValueCabinet ? v->cab : nullptr;
}

void ASCabPutCab(ASCab cab, const char* key, ASCab value) {
    if (value == cab)
        raise(genErrBadParm); // a cabinet cannot hold itself
    if (!value) {
        ASCabRemove(cab, key);
        return;
    }
    put(cab, key, kASValueCabinet).cab = value;
}

void ASCabMakeEmpty(ASCab cab) {
    checkCab(cab)->entries.clear();
}

void ASCabCopy(ASCab src, ASCab dst) {
    checkCab(src);
    checkCab(dst);
    if (src == dst)
        return;
    for (auto& [k, v] : src->entries)
        dst->entries[k] = cloneValue(*v);
}

ASCab ASCabDup(ASCab cab) {
    ASCab d = ASCabNew();
    ASCabCopy(cab, d);
    return d;
}

void ASCabMunge(ASCab target, ASCab keys, ASCabMungeAction action) {
    auto& t = checkCab(target)->entries;
    auto& k = checkCab(keys)->entries;
    if (target == keys)
        return;
    switch (action) {
    case kASMungeRemove:
        for (auto& [key, v] : k)
            t.erase(key);
        break;
    case kASMungeRemoveUnknown:
        std::erase_if(t, [&](auto& e) { return k.count(e.first) == 0; });
        break;
    case kASMungeRemoveDefaults:
        std::erase_if(t, [&](auto& e) {
            auto it = k.find(e.first);
            return it != k.end() && sameValue(*e.second, *it->second);
        });
        break;
    case kASMungeRemoveBadTypes:
        std::erase_if(t, [&](auto& e) {
            auto it = k.find(e.first);
            return it != k.end() && it->second->type != e.second->type;
        });
        break;
    case kASMungeCopy:
        for (auto& [key, v] : k)
            t[key] = cloneValue(*v);
        break;
    case kASMungeReplace:
        for (auto& [key, v] : k)
            if (t.count(key))
                t[key] = cloneValue(*v);
        break;
    case kASMungeCopyMissing:
        for (auto& [key, v] : k)
            if (!t.count(key))
                t[key] = cloneValue(*v);
        break;
    default:
        raise(genErrBadParm);
    }
}

void ASCabEnum(ASCab cab, ASCabEnumProc proc, void* clientData) {
    if (!proc)
        raise(genErrBadParm);
    // Keys first, so the procedure may change the cabinet.
    std::vector<std::string> keys;
    for (auto& [k, v] : checkCab(cab)->entries)
        keys.push_back(k);
    for (auto& k : keys) {
        auto it = cab->entries.find(k);
        if (it == cab->entries.end())
            continue;
        if (!proc(cab, k.c_str(), it->second->type, clientData))
            break;
    }
}

} // namespace fphost

CabValue::~CabValue() {
    std::free(s);
    delete text;
    delete cab;
}
