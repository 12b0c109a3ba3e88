// The dialog callbacks of the plug-in's four host batch commands (colour management, trapping,
// spot colours, coating): each shows its tool's batch dialog over the command's parameter record
// (toolui/batch_dialog.h) and answers true only when the user confirmed it with OK.
#pragma once

#include <cstdint>

bool ShowCmmBatchDialog(void* params, int32_t user);
bool ShowTrapBatchDialog(void* params, int32_t user);
bool ShowSpotBatchDialog(void* params, int32_t user);
bool ShowCoatingBatchDialog(void* params, int32_t user);
