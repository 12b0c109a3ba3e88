// The "Core" table: atoms, errors, callbacks, memory, fixed point and table lookup.
#pragma once

#include "fpsdk/hft.h"

// ASRaise is listed apart: it throws ASHostError and never returns.
#define FP_CORE_ENTRIES(X)                                                                         \
    X(ASAtom, ASAtomFromString, (const char* text), (text))                                        \
    X(ASBool, ASAtomExistsForString, (const char* text), (text))                                   \
    X(const char*, ASAtomGetString, (ASAtom atom), (atom))                                         \
    X(char*, ASGetErrorString, (ASErrorCode code, char* buffer, ASSize_t bufferSize),              \
      (code, buffer, bufferSize))                                                                  \
    X(ASErrorCode, ASRegisterErrorString, (ASInt32 severity, const char* text), (severity, text))  \
    X(ASCallback, ASCallbackCreate, (ExtensionID owner, HFTEntry proc), (owner, proc))             \
    X(HFTEntry, ASCallbackGetProc, (ASCallback callback), (callback))                              \
    X(void, ASCallbackDestroy, (ASCallback callback), (callback))                                  \
    X(void*, ASmalloc, (ASSize_t size), (size))                                                    \
    X(void*, ASrealloc, (void* ptr, ASSize_t size), (ptr, size))                                   \
    X(void, ASfree, (void* ptr), (ptr))                                                            \
    X(ASFixed, ASFixedMul, (ASFixed a, ASFixed b), (a, b))                                         \
    X(ASFixed, ASFixedDiv, (ASFixed a, ASFixed b), (a, b))                                         \
    X(void, ASFixedMatrixConcat,                                                                   \
      (ASFixedMatrix * result, const ASFixedMatrix* m1, const ASFixedMatrix* m2),                  \
      (result, m1, m2))                                                                            \
    X(void, ASFixedToCString, (ASFixed f, char* buffer, ASSize_t bufferSize, ASInt16 decimals),    \
      (f, buffer, bufferSize, decimals))                                                           \
    X(ASFixed, ASFloatToFixed, (double value), (value))                                            \
    X(double, ASFixedToFloat, (ASFixed value), (value))                                            \
    X(HFT, ASExtensionMgrGetHFT, (ASAtom name, ASVersion version), (name, version))

struct CoreHFTProcs {
    HFTHeader hdr;
    void (*ASRaise)(ASErrorCode code);
    FP_CORE_ENTRIES(FP_HFT_FIELD)
};
