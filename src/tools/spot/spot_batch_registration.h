// The registration of the spot-colour batch command "KRVS_BATCH_Spot_21" as the plug-in makes it
// at start-up: the spot-colour model's set folder, the colour-table list the engine matches
// inks with, the command's title and the description of its parameter (the set name). One
// command for the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/doc/pdf_batch.h"

class PDFBatchSpot;

// Makes the command unless it exists. editParameters shows the batch dialog over the set-name
// record (a std::string) and answers whether it was confirmed (may be null).
// shippedSets: the folder of the sets installed with the plug-in ("" when none).
PDFBatchSpot* RegisterSpotBatch(BatchHooks::Dialog editParameters, int32_t value,
                                const std::string& shippedSets = {});
// Deletes the command.
void ReleaseSpotBatch();
PDFBatchSpot* SpotBatchCommand();

// The description lines of a set name, each below the framework's line limit.
std::vector<std::string> DescribeSpotBatchLines(const std::string& setName);
