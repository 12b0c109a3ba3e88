// The "AcroView" table: application, documents, views, menus, toolbars, tools, notifications, idle
// procedures and batch sequences.
#pragma once

#include "fpsdk/hft.h"
#include "fpsdk/pd_types.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
#define FP_ACROVIEW_ENTRIES(X)

struct AcroViewHFTProcs {
    HFTHeader hdr;
    FP_ACROVIEW_ENTRIES(FP_HFT_FIELD)
};
