// The registration of the colour-management batch command "KRVS_BATCH_CMM_21" as the plug-in
// makes it at start-up: the model's set folder and the ICC profile folder, the description line
// of a parameter record, and the start and end of a batch run, which open and hand over the
// tool's processing log. One command for the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

class PDFBatchColM;

// Makes the command (replacing one made before). editSettings shows the batch dialog over the
// command's set name and answers whether it was confirmed (may be null), value is its user
// value. factorySets: the sets shipped with the plug-in, which stand in for a set the user's
// folder lacks. The profiles a set names are found through ProfileLookup, as the windows find
// them.
PDFBatchColM* RegisterColorBatchCommand(BatchHooks::Dialog editSettings, int32_t value,
                                        const std::string& factorySets);
// Deletes the processing log and the command (at unload).
void ReleaseColorBatchCommand();
PDFBatchColM* ColorBatchCommand();

// A run's start: with "CMM_WRITELOG" on, the first run opens the tool's processing log; every
// run writes into it. Its end hands the log back (the log itself stays).
void OpenBatchLog(int32_t value);
void CloseBatchLog(int32_t value);
