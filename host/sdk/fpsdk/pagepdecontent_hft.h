// The "PagePDEContent" table: a page's content as elements.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// PDPageAcquirePDEContent gives the page's content record (one per page, counted per acquire);
// PDPageReleasePDEContent gives back one acquire and returns the acquires left.
// PDEContentGetFlags tells what the content holds (kPDEContentHas... bits).
#define FP_PAGEPDECONTENT_ENTRIES(X)                                                               \
    X(PDEContent, PDPageAcquirePDEContent, (PDPage page, ExtensionID self), (page, self))          \
    X(ASInt32, PDPageReleasePDEContent, (PDPage page, ExtensionID self), (page, self))             \
    X(ASUns32, PDEContentGetFlags, (PDEContent content), (content))                                \
    X(CosObj, PDEContentGetResources, (PDEContent content), (content))

// Flags of PDEContentGetFlags.
enum : ASUns32 {
    kPDEContentHasImages = 0x1,  // image XObjects or inline images
    kPDEContentHasText = 0x2,    // text objects
    kPDEContentHasForms = 0x4,   // form XObjects
    kPDEContentHasShading = 0x8, // sh operators
};

struct PagePDEContentHFTProcs {
    HFTHeader hdr;
    FP_PAGEPDECONTENT_ENTRIES(FP_HFT_FIELD)
};
