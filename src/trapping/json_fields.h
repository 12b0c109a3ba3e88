// Reading optional members of a JSON dictionary: a member that is missing or of another type
// leaves the value as it was.
#pragma once

#include "base/json_object.h"

inline const JSONObject* jsonMember(const JSONObject* o, const wchar_t* key) {
    return o && o->isDict() ? o->get(key) : nullptr;
}

// True when the member was there with the type and was read.
inline bool readJSONNumber(const JSONObject* o, const wchar_t* key, double& out) {
    const JSONObject* v = jsonMember(o, key);
    if (!v || !v->isNumber())
        return false;
    out = v->asDouble();
    return true;
}

inline bool readJSONBool(const JSONObject* o, const wchar_t* key, bool& out) {
    const JSONObject* v = jsonMember(o, key);
    if (!v || !v->isBoolean())
        return false;
    out = v->asBool();
    return true;
}

// The dictionary a trap set part's reader takes from o: o, or its "Trap" member, then that one's
// member named part, where they are dictionaries; null when o is no dictionary.
inline const JSONObject* jsonTrapPart(const JSONObject* o, const wchar_t* part) {
    if (!o || !o->isDict())
        return nullptr;
    if (const JSONObject* trap = jsonMember(o, L"Trap"); trap && trap->isDict())
        o = trap;
    if (const JSONObject* inner = jsonMember(o, part); inner && inner->isDict())
        o = inner;
    return o;
}
