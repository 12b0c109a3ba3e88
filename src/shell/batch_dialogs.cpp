#include "shell/batch_dialogs.h"

#include "toolui/batch_dialog.h"

bool ShowCmmBatchDialog(void* params, int32_t) {
    return RunBatchDialog(BatchDialogKind::ColourManagement, params);
}

bool ShowTrapBatchDialog(void* params, int32_t) {
    return RunBatchDialog(BatchDialogKind::Trapping, params);
}

bool ShowSpotBatchDialog(void* params, int32_t) {
    return RunBatchDialog(BatchDialogKind::SpotColours, params);
}

bool ShowCoatingBatchDialog(void* params, int32_t) {
    return RunBatchDialog(BatchDialogKind::Coating, params);
}
