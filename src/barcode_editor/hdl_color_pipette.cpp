/*
 * Runs a pick as a temporary handler of the view. Begin registers it and remembers the handler it
 * replaced, a press picks the colour and notifies at once, and the release or a key calls End,
 * which restores that handler. Start stores what a press needs before it calls Begin.
 */
#include "barcode_editor/hdl_color_pipette.h"

#include "infra/dbg_client.h"
#include "marks/forms_pdf_manager.h"
#include "pdf/doc/pdf_tool.h"
#include "view/qvx_view.h"

HdlColorPipette::~HdlColorPipette() = default;

void PipetteHandler::Begin(QVXView& view, int cursor) {
    // Ending an old run first keeps previous_ from pointing at this same handler, which End would
    // then restore instead of the real predecessor.
    End(view);
    keepOpen_ = false;
    cursorId = cursor;
    previous_ = view.RegisterEventHandler(this);
    running_ = true;
}

bool PipetteHandler::IsRunning(const QVXView& view) const {
    return running_ && view.ActiveHandler() == this;
}

void PipetteHandler::End(QVXView& view) {
    if (!running_)
        return;
    running_ = false;
    keepOpen_ = false;
    // Only a pipette that still holds the view gives it back; a handler registered since has
    // already replaced it.
    if (view.ActiveHandler() == this) {
        view.UnRegisterEventHandler(previous_);
        view.DrawHandler();
    }
    previous_ = nullptr;
}

bool PipetteHandler::OnButtonUp(QVXView& view, const GEVPoint&, int modifiers) {
    constexpr int kAlt = 0x8;
    // Alt must be the only modifier; together with another one the release ends the run.
    if (modifiers == kAlt)
        keepOpen_ = true;
    else
        End(view);
    return true;
}

bool PipetteHandler::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (key.code == kGEVKeyEscape && key.modifiers == 0)
        End(view);
    return false;
}

bool PipetteHandler::OnKeyUp(QVXView& view, const GEVKeyRecord&) {
    if (keepOpen_)
        End(view);
    return false;
}

void HdlColorPipette::Start(QVXView& view, const GEVMatrix& pageMatrix, GEVNotify* notify,
                            FormsPDFManager* manager) {
    DBG_TRACE_SCOPE("HdlColorPipette::Start");
    pageMatrix_ = pageMatrix;
    notify_ = notify;
    manager_ = manager;
    Begin(view, 14);
}

bool HdlColorPipette::OnButtonDown(QVXView&, const GEVPoint& p, int) {
    DBG_TRACE_SCOPE("HdlColorPipette::OnButtonDown");
    // Without a manager or its tool picked_ keeps its earlier colour, yet the notification below
    // still goes out.
    if (manager_ && manager_->tool()) {
        GEVPoint inches;
        pageMatrix_.TransformPoint(p, inches);
        double crop[4] = {0, 0, 0, 0};
        manager_->GetPageBox("CropBox", crop);
        // Inches become points, shifted by the CropBox origin: 2 and 1 inches with an origin of
        // 10, 20 give 154 and 92. After an Alt click the search goes on below the last hit.
        manager_->PickColor(inches.x * 72 + crop[0], inches.y * 72 + crop[1],
                            keepOpen() ? FormsPDFManager::HitFrom::BelowLastHit
                                       : FormsPDFManager::HitFrom::Top,
                            picked_);
    }
    if (notify_)
        notify_->Event(L"HdlColorPipette finished", 0, 0, 0);
    return true;
}
