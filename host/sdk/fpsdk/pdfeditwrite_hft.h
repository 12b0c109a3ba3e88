// The "PDFEditWrite" table: page content elements made by the plug-in.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// PDEFontCreateFromSysFontInDoc makes the font dictionary of a system font in doc: a simple
// font for WinAnsiEncoding, MacRomanEncoding or StandardEncoding (Widths 32-255), a Type0 font
// over a CIDFont for Identity-H or Identity-V (W for every glyph); with kPDEFontEmbed the font
// program goes in the descriptor (TrueType as FontFile2, CFF as FontFile3 /Type1C, Type 1 as
// FontFile with Length1-3).
//
// PDEFontCreateCIDSubsetFromSysFont makes, for a predefined CJK CMap (a CMap file of the host's
// CMap folder, such as 90ms-RKSJ-H or UniGB-UCS2-H), a Type0 font over a CIDFontType2 of the
// CMap's collection that embeds a subset of a TrueType system font holding the glyphs of the
// codes given (bytes in the CMap's encoding). CIDToGIDMap comes from the collection's
// CID-to-Unicode table and the font's Unicode cmap; W gives the widths of the CIDs shown.
// missing (may be null) receives the number of codes whose CID found no glyph in the font. A
// font that is not a TrueType program raises fontErrBadFont, a CMap name the folder lacks
// genErrBadParm.
//
// Elements made here belong to the caller, who releases them with PDERelease (one release per
// create or acquire). The colour space given to PDEImageCreateFromCosObj is not taken over; the
// image uses its own.
#define FP_PDFEDITWRITE_ENTRIES(X)                                                                 \
    X(PDEImage, PDEImageCreateFromCosObj,                                                          \
      (const CosObj* imageObj, const ASFixedMatrix* matrix, PDEColorSpace colorSpace,              \
       void* colorValue),                                                                          \
      (imageObj, matrix, colorSpace, colorValue))                                                  \
    X(PDEFont, PDEFontCreateFromCosObj, (const CosObj* fontObj), (fontObj))                        \
    X(PDEFont, PDEFontCreateFromSysFontInDoc,                                                      \
      (PDSysFont sysFont, CosDoc doc, ASAtom encoding, ASUns32 flags),                             \
      (sysFont, doc, encoding, flags))                                                             \
    X(PDEFont, PDEFontCreateCIDSubsetFromSysFont,                                                  \
      (PDSysFont sysFont, CosDoc doc, ASAtom cmap, const ASUns8* codes, ASInt32 length,            \
       ASInt32* missing),                                                                          \
      (sysFont, doc, cmap, codes, length, missing))                                                \
    X(void, PDEAcquire, (PDEObject object), (object))                                              \
    X(void, PDERelease, (PDEObject object), (object))

enum : ASUns32 {
    kPDEFontEmbed = 0x1,
};

struct PDFEditWriteHFTProcs {
    HFTHeader hdr;
    FP_PDFEDITWRITE_ENTRIES(FP_HFT_FIELD)
};
