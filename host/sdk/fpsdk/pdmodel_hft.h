// The "PDModel" table: PD documents, pages, boxes, annotations, optional content, thumbnails and
// rendering.
//
// Page numbers are 0-based. Boxes are 16.16 rectangles in default user space, normalised so that
// left < right and bottom < top; boxes a page does not hold are inherited (MediaBox, CropBox) or
// fall back to the CropBox (BleedBox, TrimBox, ArtBox), which falls back to the MediaBox.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// PDDocOpen: doRepair false refuses a damaged file (pdErrNeedsRepair); a file damaged beyond
// repair (no catalog or page left) raises pdErrDamaged. An encrypted file that the empty user
// password does not open calls authProc (see PDAuthProc), or with a null authProc the host's
// own way of asking (its password file, or a dialog in window mode); pdErrNeedPassword when no
// password was given, pdErrBadPassword when none given opens it. PDDocAuthorize tries authData
// (the password, a C string) on a document: the permissions granted (pdPermOpen and the file's
// own bits, all for the owner password, which then holds for the document's life), or 0 for a
// wrong password. PDDocPermRequest answers by those permissions; one the file's permissions
// refuse asks the host's own way for the owner password once per document.
// PDDocSave writes to a temporary file beside the target and renames it over the target, so a
// failed save leaves the old file whole.
//
// PDPageDrawContentsToMemory draws into buffer with rows padded to rowAlign bytes (4), top row
// first, over what the buffer holds. The matrix maps user space to a device space whose y axis
// points up and whose pixels cover destRect (left 0, bottom 0, right width, top height); only
// updateRect (device space) is drawn. colorSpace is the atom of DeviceGray, DeviceRGB or
// DeviceCMYK, bpc 8. options may hold the booleans "SmoothText", "SmoothLineArt", "SmoothImage"
// and "DisplayOverPrintPreview". Returns the bytes of the image, or kPDDrawUnsupported,
// kPDDrawNoMemory (also a buffer too small), kPDDrawError, kPDDrawDeviceError.
//
// PDDocGetOCGs and PDPageGetOCGs return null-terminated arrays freed with ASfree (null when
// there are none).
#define FP_PDMODEL_BASE_ENTRIES(X)                                                                 \
    X(PDDoc, PDDocOpen,                                                                            \
      (ASPathName path, ASFileSys fileSys, PDAuthProc authProc, ASBool doRepair),                  \
      (path, fileSys, authProc, doRepair))                                                         \
    X(PDDoc, PDDocCreate, (), ())                                                                  \
    X(void, PDDocClose, (PDDoc doc), (doc))                                                        \
    X(void, PDDocSave,                                                                             \
      (PDDoc doc, PDSaveFlags flags, ASPathName newPath, ASFileSys fileSys, void* progMon,         \
       void* progMonClientData),                                                                   \
      (doc, flags, newPath, fileSys, progMon, progMonClientData))                                  \
    X(void, PDDocSaveWithParams, (PDDoc doc, const PDDocSaveParams* params), (doc, params))        \
    X(ASInt32, PDDocGetFlags, (PDDoc doc), (doc))                                                  \
    X(void, PDDocSetFlags, (PDDoc doc, ASInt32 flags), (doc, flags))                               \
    X(void, PDDocClearFlags, (PDDoc doc, ASInt32 flags), (doc, flags))                             \
    X(void, PDDocGetVersion, (PDDoc doc, ASInt16 * major, ASInt16 * minor), (doc, major, minor))   \
    X(ASInt32, PDDocGetNumPages, (PDDoc doc), (doc))                                               \
    X(ASFile, PDDocGetFile, (PDDoc doc), (doc))                                                    \
    X(ASInt32, PDDocGetInfo, (PDDoc doc, const char* key, char* buffer, ASInt32 bufferSize),       \
      (doc, key, buffer, bufferSize))                                                              \
    X(void, PDDocSetInfo, (PDDoc doc, const char* key, const char* value, ASInt32 length),         \
      (doc, key, value, length))                                                                   \
    X(ASAtom, PDDocGetTrapped, (PDDoc doc), (doc))                                                 \
    X(void, PDDocSetTrapped, (PDDoc doc, ASAtom state), (doc, state))                              \
    X(CosDoc, PDDocGetCosDoc, (PDDoc doc), (doc))                                                  \
    X(PDPermReqStatus, PDDocPermRequest,                                                           \
      (PDDoc doc, PDPermReqObj obj, PDPermReqOpr opr, void* authData), (doc, obj, opr, authData))  \
    X(PDPage, PDDocAcquirePage, (PDDoc doc, ASInt32 pageNum), (doc, pageNum))                      \
    X(void, PDPageRelease, (PDPage page), (page))                                                  \
    X(PDDoc, PDPageGetDoc, (PDPage page), (page))                                                  \
    X(CosObj, PDPageGetCosObj, (PDPage page), (page))                                              \
    X(CosObj, PDPageGetCosResources, (PDPage page), (page))                                        \
    X(ASInt32, PDPageGetNumber, (PDPage page), (page))                                             \
    X(ASInt32, PDDocGetPageObjNumber, (PDDoc doc, CosObj pageObj), (doc, pageObj))                 \
    X(void, PDPageGetMediaBox, (PDPage page, ASFixedRect * box), (page, box))                      \
    X(void, PDPageGetCropBox, (PDPage page, ASFixedRect * box), (page, box))                       \
    X(ASBool, PDPageGetBox, (PDPage page, ASAtom boxName, ASFixedRect * box),                      \
      (page, boxName, box))                                                                        \
    X(void, PDPageSetMediaBox, (PDPage page, ASFixedRect box), (page, box))                        \
    X(void, PDPageSetCropBox, (PDPage page, ASFixedRect box), (page, box))                         \
    X(void, PDPageSetBox, (PDPage page, ASAtom boxName, ASFixedRect box), (page, boxName, box))    \
    X(PDRotate, PDPageGetRotate, (PDPage page), (page))                                            \
    X(void, PDPageSetRotate, (PDPage page, PDRotate angle), (page, angle))                         \
    X(PDPage, PDDocCreatePage, (PDDoc doc, ASInt32 afterPage, ASFixedRect mediaBox),               \
      (doc, afterPage, mediaBox))                                                                  \
    X(void, PDDocInsertPages,                                                                      \
      (PDDoc doc, ASInt32 afterPage, PDDoc srcDoc, ASInt32 srcFromPage, ASInt32 numPages,          \
       ASUns16 flags),                                                                             \
      (doc, afterPage, srcDoc, srcFromPage, numPages, flags))                                      \
    X(void, PDDocDeletePages, (PDDoc doc, ASInt32 firstPage, ASInt32 lastPage),                    \
      (doc, firstPage, lastPage))                                                                  \
    X(void, PDDocMovePage, (PDDoc doc, ASInt32 moveAfterPage, ASInt32 pageToMove),                 \
      (doc, moveAfterPage, pageToMove))                                                            \
    X(void, PDPageNotifyContentsDidChange, (PDPage page), (page))                                  \
    X(void, PDPageNotifyContentsDidChangeEx, (PDPage page, ASBool invalidateViews),                \
      (page, invalidateViews))                                                                     \
    X(ASInt32, PDPageGetNumAnnots, (PDPage page), (page))                                          \
    X(CosObj, PDPageGetAnnot, (PDPage page, ASInt32 index), (page, index))                         \
    X(void, PDPageAddAnnot, (PDPage page, ASInt32 addAfter, CosObj annot),                         \
      (page, addAfter, annot))                                                                     \
    X(void, PDPageRemoveAnnot, (PDPage page, ASInt32 index), (page, index))                        \
    X(void, PDDocCreateThumbs,                                                                     \
      (PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, ASAtom colorSpace, ASInt32 bpc,             \
       ASInt32 hival, const ASUns8* lookupTable, ASCancelProc cancelProc, void* cancelData),       \
      (doc, firstPage, lastPage, colorSpace, bpc, hival, lookupTable, cancelProc, cancelData))     \
    X(void, PDDocDeleteThumbs,                                                                     \
      (PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, ASCancelProc cancelProc, void* cancelData), \
      (doc, firstPage, lastPage, cancelProc, cancelData))                                          \
    X(PDOCContext, PDDocGetOCContext, (PDDoc doc), (doc))                                          \
    X(PDOCG*, PDDocGetOCGs, (PDDoc doc), (doc))                                                    \
    X(PDOCG*, PDPageGetOCGs, (PDPage page), (page))                                                \
    X(ASBool, PDOCGGetCurrentState, (PDOCG ocg, PDOCContext context), (ocg, context))              \
    X(void, PDOCGSetCurrentState, (PDOCG ocg, PDOCContext context, ASBool state),                  \
      (ocg, context, state))                                                                       \
    X(CosObj, PDOCGGetCosObj, (PDOCG ocg), (ocg))                                                  \
    X(PDOCG, PDOCGFromCosObj, (CosObj obj), (obj))                                                 \
    X(ASBool, PDPageFlattenOC, (PDPage page, PDOCContext context), (page, context))                \
    X(ASInt32, PDPageDrawContentsToMemory,                                                         \
      (PDPage page, CosObj ocContextObj, ASAtom colorSpace, ASInt32 flags, ASInt32 drawFlags,      \
       ASInt32 bpc, ASCab options, ASInt32 rowAlign, void* reserved, const ASRealMatrix* matrix,   \
       const ASRealRect* destRect, const ASRealRect* updateRect, char* buffer, ASInt32 bufferSize, \
       ASCancelProc cancelProc),                                                                   \
      (page, ocContextObj, colorSpace, flags, drawFlags, bpc, options, rowAlign, reserved, matrix, \
       destRect, updateRect, buffer, bufferSize, cancelProc))                                      \
    X(PDPerms, PDDocAuthorize, (PDDoc doc, PDPerms permsWanted, void* authData),                   \
      (doc, permsWanted, authData))

// Reference counts: PDDocOpen and PDDocCreate give the caller one reference; PDDocAcquire adds
// one and PDDocRelease gives one back, as PDDocClose does. The document closes (will-close and
// did-close notifications, then its memory) when the last reference goes; a view holds one
// while it shows the document. PDDocGetRefCount answers the references held.
#define FP_PDMODEL_LIFETIME_ENTRIES(X)                                                             \
    X(PDDoc, PDDocAcquire, (PDDoc doc), (doc))                                                     \
    X(void, PDDocRelease, (PDDoc doc), (doc))                                                      \
    X(ASInt32, PDDocGetRefCount, (PDDoc doc), (doc))

// The outline. PDDocGetBookmarkRoot gives the Outlines dictionary (none without one) and walks
// the tree afresh; first children and next siblings follow that walk, so a link back to an item
// already reached ends the walk instead of looping. PDBookmarkGetTitle writes UTF-8 (the
// buffer may be null) and answers the title's length. A bookmark with a Dest of its own gives a
// go-to action over itself. PDViewDestResolve turns a named destination (Dests dictionary or
// name tree) into its array; PDViewDestGetAttr reads an array: page number (-1 when the page
// is not in the document), fit type, rectangle and zoom (0 for none).
#define FP_PDMODEL_BOOKMARK_ENTRIES(X)                                                             \
    X(PDBookmark, PDDocGetBookmarkRoot, (PDDoc doc), (doc))                                        \
    X(ASBool, PDBookmarkIsValid, (PDBookmark bm), (bm))                                            \
    X(ASInt32, PDBookmarkGetCount, (PDBookmark bm), (bm))                                          \
    X(PDBookmark, PDBookmarkGetFirstChild, (PDBookmark bm), (bm))                                  \
    X(PDBookmark, PDBookmarkGetNext, (PDBookmark bm), (bm))                                        \
    X(ASInt32, PDBookmarkGetTitle, (PDBookmark bm, char* buffer, ASInt32 bufferSize),              \
      (bm, buffer, bufferSize))                                                                    \
    X(PDAction, PDBookmarkGetAction, (PDBookmark bm), (bm))                                        \
    X(ASAtom, PDActionGetSubtype, (PDAction action), (action))                                     \
    X(PDViewDest, PDActionGetDest, (PDAction action), (action))                                    \
    X(PDViewDest, PDViewDestResolve, (PDViewDest dest, PDDoc doc), (dest, doc))                    \
    X(void, PDViewDestGetAttr,                                                                     \
      (PDViewDest dest, ASInt32 * pageNum, ASAtom * fitType, ASFixedRect * destRect,               \
       ASFixed * zoom),                                                                            \
      (dest, pageNum, fitType, destRect, zoom))

// Per-ink rendering. PDPageGetInks lists the inks of a page, the four process inks first and
// then its spot colours in the order the page's resources name them; it fills up to maxInks
// records and answers how many inks there are. PDPageDrawInksToMemory draws one 8-bit plane per
// ink of that list into planes (plane after plane, each width x height bytes, top row first,
// 255 = full ink), overprint honoured; the matrix maps user space to pixels with the y axis
// down. Answers the number of planes, or kPDDrawNoMemory (also for a buffer too small),
// kPDDrawError, kPDDrawCancelled.
#define FP_PDMODEL_INK_ENTRIES(X)                                                                  \
    X(ASInt32, PDPageGetInks, (PDPage page, PDPageInkRec * inks, ASInt32 maxInks),                 \
      (page, inks, maxInks))                                                                       \
    X(ASInt32, PDPageDrawInksToMemory,                                                             \
      (PDPage page, const ASRealMatrix* matrix, ASInt32 width, ASInt32 height, ASUns8* planes,     \
       ASSize_t planesSize, ASCancelProc cancelProc, void* cancelData),                            \
      (page, matrix, width, height, planes, planesSize, cancelProc, cancelData))

#define FP_PDMODEL_ENTRIES(X)                                                                      \
    FP_PDMODEL_BASE_ENTRIES(X)                                                                     \
    FP_PDMODEL_LIFETIME_ENTRIES(X)                                                                 \
    FP_PDMODEL_BOOKMARK_ENTRIES(X)                                                                 \
    FP_PDMODEL_INK_ENTRIES(X)

struct PDModelHFTProcs {
    HFTHeader hdr;
    FP_PDMODEL_ENTRIES(FP_HFT_FIELD)
};
