// The "PDFEditWrite" table: page content elements written by the plug-in.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PDFEDITWRITE_ENTRIES(X)

struct PDFEditWriteHFTProcs {
    HFTHeader hdr;
    FP_PDFEDITWRITE_ENTRIES(FP_HFT_FIELD)
};
