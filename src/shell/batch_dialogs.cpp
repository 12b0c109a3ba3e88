/*
 * Forwards the four host callbacks to the windows part through one helper, which looks that part
 * up on each call and passes the parameter record on untouched; the callbacks differ only in the
 * dialog kind, and their second argument is unused.
 */
#include "shell/batch_dialogs.h"

#include "shell/plugin_windows.h"

namespace {

// Without the windows part no dialog can be shown: the answer is Cancel.
bool runBatchDialog(BatchDialogKind kind, void* params) {
    PluginWindows* windows = FindPluginWindows();
    return windows && windows->RunBatchDialog(kind, params);
}

} // namespace

bool ShowCmmBatchDialog(void* params, int32_t) {
    return runBatchDialog(BatchDialogKind::ColourManagement, params);
}

bool ShowTrapBatchDialog(void* params, int32_t) {
    return runBatchDialog(BatchDialogKind::Trapping, params);
}

bool ShowSpotBatchDialog(void* params, int32_t) {
    return runBatchDialog(BatchDialogKind::SpotColours, params);
}

bool ShowCoatingBatchDialog(void* params, int32_t) {
    return runBatchDialog(BatchDialogKind::Coating, params);
}
