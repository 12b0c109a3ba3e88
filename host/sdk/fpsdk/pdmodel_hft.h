// The "PDModel" table: PD documents, pages, boxes, annotations, optional content, thumbnails and
// rendering.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_PDMODEL_ENTRIES(X)

struct PDModelHFTProcs {
    HFTHeader hdr;
    FP_PDMODEL_ENTRIES(FP_HFT_FIELD)
};
