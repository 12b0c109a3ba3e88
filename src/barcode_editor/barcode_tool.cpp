/*
 * Creates editor windows on demand, remembers them by numeric id and answers the shell's questions
 * about them. The single instance is registered as a frame factory during static initialization.
 * Requests turn the stored ids back into windows through barcodeFrameOf and skip an id that no
 * longer resolves to one. CreateFrame adds an id, the BarcodeFrameClosed event removes it, and
 * Exit closes what is still open and empties the list.
 */
#include "barcode_editor/barcode_tool.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <mutex>

#include "barcode_editor/barcode_frame.h"
#include "infra/dbg_client.h"
#include "toolui/acrobat_frame.h"
#include "view/qvx_dlg_util.h"

namespace {

// Lock and pointer stand before the registration constant, whose initializer already calls
// Instance() while statics are being set up.
std::mutex g_barcodeToolLock;
Barcode* g_barcodeTool = nullptr;

// The shell opens the editor through the frame factory of its tool.
const bool gBarcodeToolRegistered =
    (RegisterToolFrameFactory(kToolBarcodeEditor, Barcode::Instance()), true);

// The cast gives null for an id that belongs to another kind of frame, so callers test the result
// before use.
BarcodeFrame* barcodeFrameOf(uint32_t id) {
    return dynamic_cast<BarcodeFrame*>(BaseFrame::FromId(id));
}

} // namespace

Barcode* Barcode::Instance() {
    std::lock_guard<std::mutex> lock(g_barcodeToolLock);
    if (!g_barcodeTool)
        g_barcodeTool = new Barcode();
    return g_barcodeTool;
}

void Barcode::DeleteInstance() {
    std::lock_guard<std::mutex> lock(g_barcodeToolLock);
    delete g_barcodeTool;
    g_barcodeTool = nullptr;
}

BarcodeFrame* Barcode::CreateFrame() {
    QVXDlgUtil util;
    const wxString title = "Tovanex Folioprep 2021 - " + util.GetText("IDS_BCENAME");
    auto* frame =
        new BarcodeFrame(GetAcrobatFrame(), this, title, wxDefaultPosition, wxDefaultSize);
    frames_.push_back(frame->id());
    return frame;
}

BarcodeFrame* Barcode::FindFrame(_t_PDDoc* doc) {
    // A null doc matches nothing, so a frame that has no document is not returned for it.
    for (uint32_t id : frames_)
        if (BarcodeFrame* f = barcodeFrameOf(id); f && doc && f->GetPDDoc() == doc)
            return f;
    return nullptr;
}

// Here detail carries the id of the closed frame; the other two numbers are ignored.
void Barcode::Event(const std::wstring& name, int, int detail, int) {
    if (name != L"BarcodeFrameClosed")
        return;
    // Pending window deletions run first; the frame is forgotten by its id.
    if (wxTheApp)
        wxTheApp->ProcessIdle();
    BCFrameDeleted(uint32_t(detail));
}

void Barcode::BCFrameDeleted(uint32_t frameId) {
    DBG_TRACE_SCOPE("Barcode::BCFrameDeleted");
    auto it = std::find(frames_.begin(), frames_.end(), frameId);
    if (it != frames_.end())
        frames_.erase(it);
}

wxWindow* Barcode::FindFrameByPDDoc(_t_PDDoc* doc) {
    return FindFrame(doc);
}

wxWindow* Barcode::CreateFrame(wxWindow*, _t_AVDoc*, _t_PDDoc*) {
    return CreateFrame();
}

bool Barcode::HasFrames() {
    for (uint32_t id : frames_)
        if (BarcodeFrame* f = barcodeFrameOf(id); f && !f->IsShutDown())
            return true;
    return false;
}

void Barcode::ShowFrame(wxWindow* frame) {
    if (auto* f = dynamic_cast<BarcodeFrame*>(frame))
        f->ShowFrame();
}

void Barcode::CloseFrame(wxWindow* frame) {
    if (auto* f = dynamic_cast<BarcodeFrame*>(frame))
        f->CloseFrame();
}

bool Barcode::IsFrameActive(wxWindow* frame) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
    return top && top->IsActive();
}

const char* Barcode::GetHelpId() {
    for (uint32_t id : frames_)
        if (BarcodeFrame* f = barcodeFrameOf(id); f && !f->IsShutDown()) {
            // Kept in a member because the caller receives a bare pointer into it; the next call
            // that finds an open frame overwrites the text.
            helpId_ = f->GetHelpId();
            return helpId_.c_str();
        }
    return nullptr;
}

void Barcode::RefreshAfterOpen(wxWindow* frame) {
    if (auto* f = dynamic_cast<BarcodeFrame*>(frame))
        f->InitAfterOpen();
}

void Barcode::Exit() {
    // Walks a copy: a BarcodeFrameClosed event arriving while a frame closes erases from frames_
    // and would invalidate a loop over it.
    const std::vector<uint32_t> open = frames_;
    for (uint32_t id : open)
        if (BarcodeFrame* f = barcodeFrameOf(id); f && !f->IsShutDown())
            f->CloseFrame();
    frames_.clear();
}
