// The "Win" table: native windows of the host.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_WIN_ENTRIES(X)

struct WinHFTProcs {
    HFTHeader hdr;
    FP_WIN_ENTRIES(FP_HFT_FIELD)
};
