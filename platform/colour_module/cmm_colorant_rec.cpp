#include "colour_module/colour_module.h"

#include <cstring>

CmmColorantRec::CmmColorantRec(const char* profilePath, int32_t index, const char* name,
                               const double* lab, double param1, double param2, uint32_t valueCount,
                               const double* values, double param3, uint32_t code,
                               uint32_t codeParam) {
    // The bytes the record leaves unset are zeroed, so records compare and dump reproducibly.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    for (double& v : this->values)
        v = -1.0;
    this->profilePath = profilePath;
    this->index = index;
    if (name) {
        size_t n = strnlen(name, sizeof(this->name));
        memcpy(this->name, name, n);
    }
    for (int i = 0; i < 3; ++i)
        this->lab[i] = lab ? lab[i] : -1.0;
    this->param1 = param1;
    this->param2 = param2;
    if (values) {
        uint32_t n = valueCount < 64 ? valueCount : 64;
        for (uint32_t i = 0; i < n; ++i)
            this->values[i] = values[i];
    }
    this->param3 = param3;
    reserved = 0;
    this->code = code;
    this->codeParam = codeParam;
    codeByte1 = 3;
    codeByte2 = 0xFF;
}
