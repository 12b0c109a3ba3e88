// The "PDFEditWrite" table: page content elements made by the plug-in.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Elements made here belong to the caller, who releases them with PDERelease (one release per
// create or acquire). The colour space given to PDEImageCreateFromCosObj is not taken over; the
// image uses its own.
#define FP_PDFEDITWRITE_ENTRIES(X)                                                                 \
    X(PDEImage, PDEImageCreateFromCosObj,                                                          \
      (const CosObj* imageObj, const ASFixedMatrix* matrix, PDEColorSpace colorSpace,              \
       void* colorValue),                                                                          \
      (imageObj, matrix, colorSpace, colorValue))                                                  \
    X(PDEFont, PDEFontCreateFromCosObj, (const CosObj* fontObj), (fontObj))                        \
    X(void, PDEAcquire, (PDEObject object), (object))                                              \
    X(void, PDERelease, (PDEObject object), (object))

struct PDFEditWriteHFTProcs {
    HFTHeader hdr;
    FP_PDFEDITWRITE_ENTRIES(FP_HFT_FIELD)
};
