// The "PDFEditRead" table: page content elements read by the plug-in.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// PDEImageGetAttrs fills at most attrsSize bytes of the record. A colour space's Cos object is
// the ColorSpace entry of the image (a name for device spaces, the array otherwise).
#define FP_PDFEDITREAD_ENTRIES(X)                                                                  \
    X(void, PDEImageGetAttrs, (PDEImage image, PDEImageAttrs * attrs, ASUns32 attrsSize),          \
      (image, attrs, attrsSize))                                                                   \
    X(CosObj, PDEImageGetCosObj, (PDEImage image), (image))                                        \
    X(PDEColorSpace, PDEImageGetColorSpace, (PDEImage image), (image))                             \
    X(ASAtom, PDEColorSpaceGetName, (PDEColorSpace space), (space))                                \
    X(ASInt32, PDEColorSpaceGetNumComps, (PDEColorSpace space), (space))                           \
    X(CosObj, PDEColorSpaceGetCosObj, (PDEColorSpace space), (space))                              \
    X(CosObj, PDEFontGetCosObj, (PDEFont font), (font))                                            \
    X(ASAtom, PDEFontGetBaseName, (PDEFont font), (font))

struct PDFEditReadHFTProcs {
    HFTHeader hdr;
    FP_PDFEDITREAD_ENTRIES(FP_HFT_FIELD)
};
