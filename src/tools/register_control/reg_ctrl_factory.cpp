/*
 * Opens a register control window for the given document or, without one, the active one. The
 * factory instance is created while the program's static objects are set up.
 */
#include "tools/register_control/reg_ctrl_factory.h"

#include "toolui/acrobat_frame.h"

namespace {

// The shell reaches the tool through its frame factory.
const bool gRegCtrlFactoryRegistered = (RegCtrlFactory::Instance(), true);

} // namespace

RegCtrlFrame* RegCtrlFactory::CreateFrame(AVDoc doc) {
    if (!doc)
        doc = AVAppGetActiveDoc();
    if (!doc)
        return nullptr;
    auto* frame = new RegCtrlFrame(GetAcrobatFrame(), FrameOwner(), FrameTitle(), doc,
                                   wxDefaultPosition, wxSize(700, 800));
    Adopt(frame);
    return frame;
}

// The parent and the PDDoc go unused: the other overload takes GetAcrobatFrame() as parent.
wxWindow* RegCtrlFactory::CreateFrame(wxWindow*, AVDoc doc, PDDoc) {
    return CreateFrame(doc);
}
