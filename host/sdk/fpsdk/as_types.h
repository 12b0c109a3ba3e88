// Basic host types shared by the host stand-in and the plug-in: integers, atoms, fixed point,
// opaque handles, the host error type and the exception-frame macros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

using ASInt8 = int8_t;
using ASUns8 = uint8_t;
using ASInt16 = int16_t;
using ASUns16 = uint16_t;
using ASInt32 = int32_t;
using ASUns32 = uint32_t;
using ASInt64 = int64_t;
using ASUns64 = uint64_t;
using ASBool = ASUns16;
using ASSize_t = size_t;
using ASErrorCode = ASInt32;
using ASVersion = ASUns32;
using ASTArraySize = ASInt32;
using ASReal = float;

// Atoms are 32-bit; the host never hands out 0xFFFF, which every record keeps as "no atom".
using ASAtom = ASUns32;
inline constexpr ASAtom ASAtomNull = 0xFFFF;

// 16.16 fixed point.
using ASFixed = ASInt32;
inline constexpr ASFixed fixedZero = 0;
inline constexpr ASFixed fixedOne = 0x10000;
inline constexpr ASFixed fixedPositiveInfinity = 0x7FFFFFFF;
inline constexpr ASFixed fixedNegativeInfinity = static_cast<ASFixed>(0x80000001);

struct ASFixedPoint {
    ASFixed h, v;
};
struct ASFixedRect {
    ASFixed left, top, right, bottom;
};
struct ASFixedMatrix {
    ASFixed a, b, c, d, h, v;
};
struct ASInt32Rect {
    ASInt32 left, top, right, bottom;
};
struct ASInt16Point {
    ASInt16 h, v;
};
using AVDevCoord = ASInt32;
struct AVDevRect {
    AVDevCoord left, top, right, bottom;
};

// Opaque handles. The host owns what they point to.
using ExtensionID = struct _t_ExtensionID*;
using ASCallback = struct _t_ASCallback*;
using HFT = const struct _t_HFT*;
using ASFileSys = struct _t_ASFileSys*;
using ASPathName = struct _t_ASPathName*;
using ASFile = struct _t_ASFile*;
using ASStm = struct _t_ASStm*;
using ASText = struct _t_ASText*;
using ASCab = struct _t_ASCab*;

// Versions: major in the high 16 bits, minor in the low 16 bits.
inline constexpr ASVersion HFT_ERROR_NO_VERSION = 0xFFFFFFFFu;

// ---- Error codes ---------------------------------------------------------------------------
// Severity in the top 4 bits, system in bits 16-23, code in the low 16 bits.

enum : ASInt32 {
    ErrNoError = 0,
    ErrWarning = 1,
    ErrSilent = 2,
    ErrSuppressable = 3,
    ErrAlways = 4,
};

enum : ASInt32 {
    ErrSysNone = 0,
    ErrSysCos = 1,
    ErrSysCosSyntax = 2,
    ErrSysPDDoc = 3,
    ErrSysPDPage = 4,
    ErrSysPDModel = 5,
    ErrSysAcroView = 6,
    ErrSysPage = 7,
    ErrSysASFile = 8,
    ErrSysFilter = 9,
    ErrSysFont = 10,
    ErrSysRaster = 11,
    ErrSysXtn = 12,
    ErrSysCore = 13,
    ErrSysBatch = 14,
    ErrSysPlugIn = 15, // codes registered at run time by extensions
};

constexpr ASInt32 ErrBuildCode(ASInt32 severity, ASInt32 sys, ASInt32 code) {
    return static_cast<ASInt32>((static_cast<ASUns32>(severity & 0xF) << 28) |
                                (static_cast<ASUns32>(sys & 0xFF) << 16) |
                                static_cast<ASUns32>(code & 0xFFFF));
}
constexpr ASInt32 ErrGetSeverity(ASInt32 e) {
    return static_cast<ASInt32>(static_cast<ASUns32>(e) >> 28);
}
constexpr ASInt32 ErrGetSystem(ASInt32 e) {
    return (e >> 16) & 0xFF;
}
constexpr ASInt32 ErrGetCode(ASInt32 e) {
    return e & 0xFFFF;
}

// General errors (system ErrSysNone).
enum : ASInt32 {
    genErrNoError = 0,
    genErrGeneral = ErrBuildCode(ErrAlways, ErrSysNone, 1),
    genErrNoMemory = ErrBuildCode(ErrAlways, ErrSysNone, 2),
    genErrBadParm = ErrBuildCode(ErrAlways, ErrSysNone, 3),
    genErrBadUnlock = ErrBuildCode(ErrAlways, ErrSysNone, 4),
    genErrNotImplemented = ErrBuildCode(ErrAlways, ErrSysNone, 5),
    genErrResourceLoadFailed = ErrBuildCode(ErrAlways, ErrSysNone, 6),
    genErrCancelled = ErrBuildCode(ErrSilent, ErrSysNone, 7),
    genErrNoUI = ErrBuildCode(ErrAlways, ErrSysNone, 8),
    genErrNumberOutOfRange = ErrBuildCode(ErrAlways, ErrSysNone, 9),
    genErrBadHFT = ErrBuildCode(ErrAlways, ErrSysNone, 10),
    genErrPermissionDenied = ErrBuildCode(ErrAlways, ErrSysNone, 11),
};

// File errors.
enum : ASInt32 {
    fileErrGeneral = ErrBuildCode(ErrAlways, ErrSysASFile, 1),
    fileErrFNF = ErrBuildCode(ErrAlways, ErrSysASFile, 2),
    fileErrIO = ErrBuildCode(ErrAlways, ErrSysASFile, 3),
    fileErrEOF = ErrBuildCode(ErrAlways, ErrSysASFile, 4),
    fileErrPermission = ErrBuildCode(ErrAlways, ErrSysASFile, 5),
    fileErrBadPath = ErrBuildCode(ErrAlways, ErrSysASFile, 6),
    fileErrWrPerm = ErrBuildCode(ErrAlways, ErrSysASFile, 7),
    fileErrDiskFull = ErrBuildCode(ErrAlways, ErrSysASFile, 8),
    fileErrTooLarge = ErrBuildCode(ErrAlways, ErrSysASFile, 9),
};

// The single host error type. Every host call that fails throws it; DURING/HANDLER catch it.
// Default visibility keeps its type identity shared between fphost and the plug-in module.
class __attribute__((visibility("default"))) ASHostError : public std::exception {
public:
    explicit ASHostError(ASErrorCode code) noexcept : code_(code) {}
    ASErrorCode code() const noexcept { return code_; }
    const char* what() const noexcept override { return "host error"; }

private:
    ASErrorCode code_;
};

// Exception frames. The host's frames were setjmp based; here they are try/catch, so locals'
// destructors run on both paths.
#define DURING try {
#define HANDLER                                                                                    \
    }                                                                                              \
    catch (const ASHostError& fpHostError_) {                                                      \
        [[maybe_unused]] const ASErrorCode fpErrorCode_ = fpHostError_.code();
#define END_HANDLER }
#define ERRORCODE (fpErrorCode_)
#define RERAISE() throw
#define E_RETURN(x) return (x)
#define E_RTRN_VOID return
