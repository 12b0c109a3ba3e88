// The "PDFEditRead" table: page content elements read by the plug-in.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PDFEDITREAD_ENTRIES(X)

struct PDFEditReadHFTProcs {
    HFTHeader hdr;
    FP_PDFEDITREAD_ENTRIES(FP_HFT_FIELD)
};
