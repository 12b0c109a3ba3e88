// The "Cos" table: Cos objects, streams, documents and the content lexer.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_COS_ENTRIES(X)

struct CosHFTProcs {
    HFTHeader hdr;
    FP_COS_ENTRIES(FP_HFT_FIELD)
};
