// The plug-in's side of the host tables: the bound table handles and one inline wrapper per
// host entry, so plug-in code calls host entries by their names (CosObjGetType(obj) ...).
// Host code never includes this header.
#pragma once

#include "fpsdk/tables.h"

// Table handles and the versions recorded when they were bound (null / 0 until bound).
#define FP_DECLARE_TABLE_GLOBALS(Prefix, name, entries)                                            \
    extern HFT g##Prefix##HFT;                                                                     \
    extern ASVersion g##Prefix##Version;
FP_ALL_TABLES(FP_DECLARE_TABLE_GLOBALS)
#undef FP_DECLARE_TABLE_GLOBALS

// The plug-in's identity at the host, and the host's main window and module handles.
extern ExtensionID gExtensionID;
extern void* gHostMainWindow;
extern void* gModuleInstance;

#define FP_DEFINE_TABLE_CALLS(Prefix, name, entries) entries(FP_CALL_##Prefix)

#define FP_TABLE_CALL(Prefix, ret, fn, params, args)                                               \
    inline ret fn params {                                                                         \
        return hftProcs<Prefix##HFTProcs>(g##Prefix##HFT)->fn args;                                \
    }

#define FP_CALL_Core(ret, fn, params, args) FP_TABLE_CALL(Core, ret, fn, params, args)
#define FP_CALL_AcroSupport(ret, fn, params, args) FP_TABLE_CALL(AcroSupport, ret, fn, params, args)
#define FP_CALL_Cos(ret, fn, params, args) FP_TABLE_CALL(Cos, ret, fn, params, args)
#define FP_CALL_PDModel(ret, fn, params, args) FP_TABLE_CALL(PDModel, ret, fn, params, args)
#define FP_CALL_PDFEditWrite(ret, fn, params, args)                                                \
    FP_TABLE_CALL(PDFEditWrite, ret, fn, params, args)
#define FP_CALL_PDFEditRead(ret, fn, params, args) FP_TABLE_CALL(PDFEditRead, ret, fn, params, args)
#define FP_CALL_PDSysFont(ret, fn, params, args) FP_TABLE_CALL(PDSysFont, ret, fn, params, args)
#define FP_CALL_PagePDEContent(ret, fn, params, args)                                              \
    FP_TABLE_CALL(PagePDEContent, ret, fn, params, args)
#define FP_CALL_AcroView(ret, fn, params, args) FP_TABLE_CALL(AcroView, ret, fn, params, args)
#define FP_CALL_PDSWrite(ret, fn, params, args) FP_TABLE_CALL(PDSWrite, ret, fn, params, args)
#define FP_CALL_PDSRead(ret, fn, params, args) FP_TABLE_CALL(PDSRead, ret, fn, params, args)
#define FP_CALL_Win(ret, fn, params, args) FP_TABLE_CALL(Win, ret, fn, params, args)
#define FP_CALL_ASExtra(ret, fn, params, args) FP_TABLE_CALL(ASExtra, ret, fn, params, args)

FP_ALL_TABLES(FP_DEFINE_TABLE_CALLS)

// Throws ASHostError with the code; never returns.
[[noreturn]] inline void ASRaise(ASErrorCode code) {
    hftProcs<CoreHFTProcs>(gCoreHFT)->ASRaise(code);
    throw ASHostError(code); // a host that returned from ASRaise still raises
}

// A host callback of the plug-in's extension around a plug-in procedure.
template <typename Proc>
inline ASCallback ASCallbackCreateProto(Proc proc) {
    return ASCallbackCreate(gExtensionID, reinterpret_cast<HFTEntry>(proc));
}

// The replaced entry that `ours` displaced, typed as `ours`.
template <typename Proc>
inline Proc CallReplacedProc(HFT hft, ASUns32 selector, Proc ours) {
    return reinterpret_cast<Proc>(
        HFTGetReplacedEntry(hft, selector, reinterpret_cast<HFTEntry>(ours)));
}
