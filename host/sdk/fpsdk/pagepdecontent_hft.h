// The "PagePDEContent" table: a page's content as elements.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PAGEPDECONTENT_ENTRIES(X)

struct PagePDEContentHFTProcs {
    HFTHeader hdr;
    FP_PAGEPDECONTENT_ENTRIES(FP_HFT_FIELD)
};
