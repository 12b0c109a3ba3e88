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
    X(void, PDEAcquire, (PDEObject object), (object))                                              \
    X(void, PDERelease, (PDEObject object), (object))

enum : ASUns32 {
    kPDEFontEmbed = 0x1,
};

struct PDFEditWriteHFTProcs {
    HFTHeader hdr;
    FP_PDFEDITWRITE_ENTRIES(FP_HFT_FIELD)
};
