/*
 * Holds one maker function per dialog kind and runs the chosen one through a fixed sequence: make
 * the dialog, enter the host's modal state, show it, leave that state and delete the dialog. Tools
 * register first; an unregistered kind is refused before the host's state is touched.
 */
#include "toolui/batch_dialog.h"

#include <wx/dialog.h>

#include <exception>

#include "infra/dbg_client.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"

namespace {

BatchDialogMaker g_batchDialogMakers[static_cast<int>(BatchDialogKind::Count)] = {};

bool batchDialogKindValid(BatchDialogKind kind) {
    return kind >= BatchDialogKind::ColourManagement && kind < BatchDialogKind::Count;
}

} // namespace

void RegisterBatchDialogMaker(BatchDialogKind kind, BatchDialogMaker maker) {
    if (batchDialogKindValid(kind))
        g_batchDialogMakers[static_cast<int>(kind)] = maker;
}

BatchDialogMaker GetBatchDialogMaker(BatchDialogKind kind) {
    return batchDialogKindValid(kind) ? g_batchDialogMakers[static_cast<int>(kind)] : nullptr;
}

bool RunBatchDialog(BatchDialogKind kind, void* params) {
    int result = kResultCancel;
    wxDialog* dialog = nullptr;
    AVWindow modal = nullptr;
    try {
        const BatchDialogMaker make = GetBatchDialogMaker(kind);
        wxWindow* frame = GetAcrobatFrame();
        // These exits come before the modal state begins, so there is nothing to undo.
        if (!make || !frame || !params)
            return false;
        dialog = make(frame, params);
        if (!dialog)
            return false;
        modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(dialog));
        dialog->CentreOnScreen();
        result = dialog->ShowModal();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "RunBatchDialog", DBG::narrow(e.what()));
        result = kResultCancel;
    } catch (...) {
        result = kResultCancel;
    }
    // Placed after the handlers so that a dialog that throws while shown still releases the host
    // and is deleted. A null modal means the state was not entered.
    if (modal)
        AcrobatEndModal(modal);
    if (dialog) {
        DialogWxBasic::BringHostToFront();
        // Its modal loop has ended: gone before the host goes on, not at the next idle time.
        delete dialog;
    }
    return result == kResultOK;
}
