// Handles of the PDF layer: Cos objects and documents, PD documents and pages, views.
#pragma once

#include "fpsdk/as_types.h"

// A Cos object is a 64-bit value handle; the host keeps what it hands out valid for the life of
// its document. The null object is the host's null object, never a zero handle.
struct CosObj {
    ASUns64 id;
};

using CosType = ASInt32;
enum : CosType {
    CosNull = 0,
    CosInteger = 1,
    CosReal = 2,
    CosBoolean = 3,
    CosName = 4,
    CosString = 5,
    CosDict = 6,
    CosArray = 7,
    CosStream = 8,
};

using CosDoc = struct _t_CosDoc*;
using CosStream_t = struct _t_CosStream*;
using PDDoc = struct _t_PDDoc*;
using PDPage = struct _t_PDPage*;
using PDAnnot = struct _t_PDAnnot*;
using PDOCContext = struct _t_PDOCContext*;
using PDOCG = struct _t_PDOCG*;
// Page-content elements share one record kind: any of them can be passed as a PDEObject.
using PDEObject = struct _t_PDEObject*;
using PDEContent = struct _t_PDEContent*;
using PDEElement = struct _t_PDEElement*;
using PDEImage = struct _t_PDEImage*;
using PDEColorSpace = struct _t_PDEColorSpace*;
using PDEFont = struct _t_PDEFont*;
using PDSysFont = struct _t_PDSysFont*;
using AVDoc = struct _t_AVDoc*;
using AVPageView = struct _t_AVPageView*;
using AVWindow = struct _t_AVWindow*;
using AVMenubar = struct _t_AVMenubar*;
using AVMenu = struct _t_AVMenu*;
using AVMenuItem = struct _t_AVMenuItem*;
using AVToolBar = struct _t_AVToolBar*;
using AVToolButton = struct _t_AVToolButton*;
using AVTool = struct _t_AVTool*;
using AVCommand = struct _t_AVCommand*;
using AVIdleProc = void (*)(void* clientData);

// ---- Records of the PDF layer ----------------------------------------------------------------

// Single-precision geometry of the drawing calls.
struct ASRealPoint {
    float h, v;
};
struct ASRealRect {
    float left, top, right, bottom;
};
struct ASRealMatrix {
    float a, b, c, d, tx, ty;
};

// Enumeration procedures: a dictionary gives (key as a name object, value), an array (element,
// null object), a document's indirect objects (object, null object). False stops.
using CosObjEnumProc = ASBool (*)(CosObj obj, CosObj value, void* clientData);

// Open modes of CosStreamOpenStm. Raw and unfiltered both give the stored bytes (decrypted);
// filtered gives the data decoded by every filter of the stream.
using CosStreamOpenMode = ASInt32;
enum : CosStreamOpenMode {
    cosOpenRaw = 0,
    cosOpenUnfiltered = 1,
    cosOpenFiltered = 2,
};

// One token of the content lexer. `size` is set by the caller (276) before the first read.
// kind: 0 nothing read, 1 integer (value), 2 real (value as 16.16), 4 name or keyword (text;
// names keep their "/", delimiters "[" "]" "<<" ">>" "{" "}" are keywords too; value the atom of
// the text without "/"), 5 string (decoded bytes in text when they fit, else through the
// lexer's string procedure with length 0).
struct PDFLexToken {
    ASInt32 size;
    ASInt32 kind;
    ASInt32 reserved;
    ASInt32 value;
    char text[256];
    ASInt32 length;
};
enum : ASInt32 {
    kPDFLexNone = 0,
    kPDFLexInteger = 1,
    kPDFLexReal = 2,
    kPDFLexBoolean = 3, // not produced: true and false arrive as keywords
    kPDFLexName = 4,
    kPDFLexString = 5,
};

// Receives bytes the lexer or the inline-image reader hands out in pieces.
using CosLexDataProc = void (*)(const char* data, ASInt32 length, void* clientData);

// Page rotation in degrees.
using PDRotate = ASInt16;

// Flags of PDDocGetFlags / PDDocSetFlags / PDDocClearFlags.
enum : ASInt32 {
    PDDocNeedsSave = 0x0001,
    PDDocRequiresFullSave = 0x0002, // an incremental save would be written whole (read only)
    PDDocIsModified = 0x0004,
    PDDocWasRepaired = 0x0080,
    PDDocIsEncrypted = 0x0200,
};

// Save flags of PDDocSave.
using PDSaveFlags = ASUns32;
enum : PDSaveFlags {
    PDSaveIncremental = 0x00,
    PDSaveFull = 0x01,
    PDSaveCopy = 0x02,           // write the file but keep the document on its old one
    PDSaveCollectGarbage = 0x20, // with PDSaveFull: drop objects nothing refers to
    // With PDSaveFull | PDSaveCollectGarbage, from a caller that closes the document next and
    // uses none of its objects before: the objects are numbered in order as they are written,
    // in one write. The document's own numbers move with them, so its handles name other
    // objects after the save, and it cannot be saved again.
    PDSaveLastWrite = 0x100,
};

// The save record. Version 0.0 keeps the document's; versions below 1.3 are written as 1.3.
// Bookmarks (outline items), actions and view destinations are values over their Cos objects;
// the null object stands for none.
struct PDBookmark {
    CosObj obj;
};
struct PDAction {
    CosObj obj;
};
struct PDViewDest {
    CosObj obj;
};

// An ink of a page: a process ink (Cyan, Magenta, Yellow, Black) or a spot colour's name.
struct PDPageInkRec {
    char name[128];
    ASBool isProcess;
};

struct PDDocSaveParams {
    ASSize_t size; // sizeof(PDDocSaveParams)
    PDSaveFlags saveFlags;
    ASPathName newPath; // null: the document's own file
    ASFileSys fileSys;  // null: the default file system
    ASInt16 major;
    ASInt16 minor;
    // Told of the save's progress when given (records shorter than these fields have none).
    struct ASProgressMonitorRec* monitor;
    void* monitorClientData;
};

// The authorisation callback of PDDocOpen for an encrypted file that the empty password does
// not open: it obtains a password (asking the user, say) and hands it to PDDocAuthorize. The
// host calls it again while the document stays locked and the callback returns true; false
// gives up, and the open fails with pdErrNeedPassword, or pdErrBadPassword when a password was
// tried and refused.
using PDAuthProc = ASBool (*)(PDDoc doc);

// Permissions PDDocAuthorize grants.
using PDPerms = ASUns32;
enum : PDPerms {
    pdPermOpen = 0x01,
    pdPermSecure = 0x02,
    pdPermPrint = 0x04,
    pdPermEdit = 0x08,
    pdPermCopy = 0x10,
    pdPermEditNotes = 0x20,
    pdPermAll = 0xFFFFFFFF,
};

// Permission requests: 0 granted, -1 denied, 1 unknown object, 2 unknown operation.
using PDPermReqObj = ASInt32;
using PDPermReqOpr = ASInt32;
using PDPermReqStatus = ASInt32;
enum : PDPermReqObj {
    PDPermReqObjDoc = 1,
    PDPermReqObjPage = 2,
};
enum : PDPermReqOpr {
    PDPermReqOprModify = 4,
    PDPermReqOprPrint = 10,
    PDPermReqOprSave = 19,
};
enum : PDPermReqStatus {
    PDPermReqGranted = 0,
    PDPermReqDenied = -1,
    PDPermReqUnknownObject = 1,
    PDPermReqUnknownOperation = 2,
};

// Procedures of long operations: true cancels.
using ASCancelProc = ASBool (*)(void* clientData);

// Attributes of an image element.
struct PDEImageAttrs {
    ASInt32 flags; // kPDEImageIsMask, kPDEImageInterpolate
    ASInt32 width;
    ASInt32 height;
    ASInt32 bitsPerComponent;
    ASFixed decode[2 * 32];
    ASAtom intent;
};
enum : ASInt32 {
    kPDEImageIsMask = 0x1,
    kPDEImageInterpolate = 0x2,
};

// Results of PDPageDrawContentsToMemory besides a positive byte count.
enum : ASInt32 {
    kPDDrawUnsupported = 0,
    kPDDrawNoMemory = -1,
    kPDDrawError = -2,
    kPDDrawDeviceError = -3,
    kPDDrawCancelled = -4,
};

// ---- Error codes of the PDF layer ------------------------------------------------------------
enum : ASInt32 {
    cosErrGeneral = ErrBuildCode(ErrAlways, ErrSysCos, 1),
    cosErrInvalidObj = ErrBuildCode(ErrAlways, ErrSysCos, 2), // freed or foreign handle
    cosErrExpectedNumber = ErrBuildCode(ErrAlways, ErrSysCos, 3),
    cosErrExpectedBoolean = ErrBuildCode(ErrAlways, ErrSysCos, 4),
    cosErrExpectedName = ErrBuildCode(ErrAlways, ErrSysCos, 5),
    cosErrExpectedString = ErrBuildCode(ErrAlways, ErrSysCos, 6),
    cosErrExpectedDict = ErrBuildCode(ErrAlways, ErrSysCos, 7),
    cosErrExpectedArray = ErrBuildCode(ErrAlways, ErrSysCos, 8),
    cosErrExpectedStream = ErrBuildCode(ErrAlways, ErrSysCos, 9),
    cosErrArrayBounds = ErrBuildCode(ErrAlways, ErrSysCos, 10),
    cosErrDocMismatch = ErrBuildCode(ErrAlways, ErrSysCos, 11),  // objects of two documents
    cosErrBadFilter = ErrBuildCode(ErrAlways, ErrSysCos, 12),    // unknown or failing filter
    cosErrStreamClosed = ErrBuildCode(ErrAlways, ErrSysCos, 13), // its document was closed
    cosErrStreamDamaged =
        ErrBuildCode(ErrAlways, ErrSysCos, 14), // data cut short or failing its check
    cosSynErrGeneral = ErrBuildCode(ErrAlways, ErrSysCosSyntax, 1),
    cosSynErrNumberRange = ErrBuildCode(ErrAlways, ErrSysCosSyntax, 2), // beyond 16.16
    cosSynErrInlineImage = ErrBuildCode(ErrAlways, ErrSysCosSyntax, 3),
    pdErrBadFile = ErrBuildCode(ErrAlways, ErrSysPDDoc, 1),      // not a PDF / beyond repair
    pdErrNeedPassword = ErrBuildCode(ErrAlways, ErrSysPDDoc, 2), // encrypted, needs a password
    pdErrNeedsRepair = ErrBuildCode(ErrAlways, ErrSysPDDoc, 3),  // damaged, repair not allowed
    pdErrSaveFailed = ErrBuildCode(ErrAlways, ErrSysPDDoc, 4),
    pdErrDamaged = ErrBuildCode(ErrAlways, ErrSysPDDoc, 5),     // no catalog or page left to use
    pdErrBadPassword = ErrBuildCode(ErrAlways, ErrSysPDDoc, 6), // the passwords given were wrong
    // Encrypted by a security handler (or a revision of one) the host does not know.
    pdErrUnknownSecurity = ErrBuildCode(ErrAlways, ErrSysPDDoc, 7),
    // Reserved for open calls: the file was busy (worth one retry), and an open the user
    // cancelled (nothing to tell). This host raises neither; callers treat them by number.
    pdErrOpenBusy = ErrBuildCode(ErrAlways, ErrSysPDDoc, 29),
    pdErrOpenCancelled = ErrBuildCode(ErrAlways, ErrSysPDDoc, 39),
    pdErrBadPageNumber = ErrBuildCode(ErrAlways, ErrSysPDPage, 1),
    pdErrNotAPage = ErrBuildCode(ErrAlways, ErrSysPDPage, 2),
    pdErrBadAnnotIndex = ErrBuildCode(ErrAlways, ErrSysPDPage, 3),
    pdErrDrawFailed = ErrBuildCode(ErrAlways, ErrSysRaster, 1),
    fontErrNotFound = ErrBuildCode(ErrAlways, ErrSysFont, 1),
    fontErrBadFont = ErrBuildCode(ErrAlways, ErrSysFont, 2),
};
