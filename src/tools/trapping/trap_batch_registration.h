// The registration of the trapping batch command "KRVS_BATCH_Trap_21" as the plug-in makes it at
// start-up: the trapping model's set folder and colour-matching file, the description lines of
// a parameter record, and the start and end of a batch run, which open and hand over the
// module's trapping log. One command for the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

class PDFBatchTrap;
struct TrapBatchParams;

// Makes the command (replacing one made before). editParameters shows the batch dialog over a
// parameter record and answers whether it was confirmed (may be null), value is its user value.
// fallbackFolder: the trap sets shipped with the plug-in. The spot mapping's profiles are found
// through ProfileLookup, as the trapping window finds them.
PDFBatchTrap* RegisterTrapBatchCommand(BatchHooks::Dialog editParameters, int32_t value,
                                       const std::string& fallbackFolder);
// Deletes the command and the module's trapping log.
void DeleteTrapBatchCommand();
PDFBatchTrap* TrapBatchCommand();

// The four description lines of a record: the set, the spot mapping, retrapping and sheets as
// flat pages; a line never reaches the framework's line limit (a long set name is cut).
std::vector<std::string> DescribeTrapParams(const TrapBatchParams& params);
