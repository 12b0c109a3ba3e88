// The "PDSWrite" table: structure tree writing.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PDSWRITE_ENTRIES(X)

struct PDSWriteHFTProcs {
    HFTHeader hdr;
    FP_PDSWRITE_ENTRIES(FP_HFT_FIELD)
};
