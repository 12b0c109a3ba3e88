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
