// The layout modification settings: the job-ticket layer reads and writes them as
// LayoutModificationParams, the engine's input keeps them as LayoutModificationRec.
#pragma once

#include "jobticket/impo_data_rec.h"
#include "jobticket/layout_modification_params.h"

namespace RIRI {

void impoLayoutModificationRec(const LayoutModificationParams& p, LayoutModificationRec& r);
void impoLayoutModificationParams(const LayoutModificationRec& r, LayoutModificationParams& p);

} // namespace RIRI
