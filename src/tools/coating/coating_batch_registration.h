// The registration of the coating batch command "KRVS_BATCH_Varnish_21" as the plug-in makes it at
// start-up: the coating tool's ink table, the command's title, its dialog and the description of
// its parameter record. One command for the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

class PDFBatchVarnish;
struct VarnishBatchParams;

// Makes the command unless it exists. editParameters shows the batch dialog over the
// VarnishBatchParams record and answers whether it was confirmed (may be null). The ink table is
// the user's, else the one the installation ships, as the window reads it.
PDFBatchVarnish* RegisterCoatingBatch(BatchHooks::Dialog editParameters, int32_t value);
// Deletes the command.
void ReleaseCoatingBatch();
PDFBatchVarnish* CoatingBatchCommand();

// The description lines of a record, each below the framework's line limit.
std::vector<std::string> DescribeCoatingBatchLines(const VarnishBatchParams& params);
