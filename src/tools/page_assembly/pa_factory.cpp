/*
 * Opens the page assembly window on the host's active document; a requested document is brought to
 * the front first, because the frame is made for whichever one is active then.
 */
#include "tools/page_assembly/pa_factory.h"

#include "toolui/acrobat_frame.h"

namespace {

// The shell reaches the tool through its frame factory.
const bool gPAFactoryRegistered = (PAFactory::Instance(), true);

} // namespace

PAFrame* PAFactory::CreateFrame() {
    if (!AVAppGetActiveDoc())
        return nullptr;
    auto* frame = new PAFrame(GetAcrobatFrame(), FrameOwner(), FrameTitle(), wxDefaultPosition,
                              wxSize(1000, 760));
    Adopt(frame);
    return frame;
}

wxWindow* PAFactory::CreateFrame(wxWindow*, AVDoc doc, PDDoc) {
    if (doc && AVAppGetActiveDoc() != doc)
        AVDocBringToFront(doc);
    return CreateFrame();
}
