// The "PDSRead" table: structure tree reading.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PDSREAD_ENTRIES(X)

struct PDSReadHFTProcs {
    HFTHeader hdr;
    FP_PDSREAD_ENTRIES(FP_HFT_FIELD)
};
