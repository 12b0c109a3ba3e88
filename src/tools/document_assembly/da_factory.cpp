/*
 * Closes the listed windows before it creates and adopts a new one, and answers lookups with the
 * first listed window or null.
 */
#include "tools/document_assembly/da_factory.h"

#include "toolui/acrobat_frame.h"

namespace {

// The shell reaches the tool through its frame factory.
const bool gDAFactoryRegistered = (DAFactory::Instance(), true);

} // namespace

DAFrame* DAFactory::GetFrame() {
    const std::vector<DAFrame*> frames = Frames();
    return frames.empty() ? nullptr : frames.front();
}

DAFrame* DAFactory::CreateFrame() {
    CloseListedFrames();
    auto* frame = new DAFrame(GetAcrobatFrame(), FrameOwner(), FrameTitle(), wxDefaultPosition,
                              wxDefaultSize);
    Adopt(frame);
    return frame;
}

// The parent and both documents are ignored: the tool's window depends on none of them.
wxWindow* DAFactory::CreateFrame(wxWindow*, AVDoc, PDDoc) {
    return CreateFrame();
}
