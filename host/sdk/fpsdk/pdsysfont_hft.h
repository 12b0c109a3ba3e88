// The "PDSysFont" table: system fonts.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PDSYSFONT_ENTRIES(X)

struct PDSysFontHFTProcs {
    HFTHeader hdr;
    FP_PDSYSFONT_ENTRIES(FP_HFT_FIELD)
};
