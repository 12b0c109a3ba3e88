/*
 * Builds the compare window, closing the listed one first, and at static initialisation makes
 * itself known as the tool's factory and as the opener of result files.
 */
#include "tools/compare/cmp_factory.h"

#include "toolui/acrobat_frame.h"

namespace {

// The shell reaches the tool through its frame factory and its sidecar opener.
const bool gCMPFactoryRegistered =
    (CMPFactory::Instance(), RegisterSidecarOpener(".ptc", &OpenCompareResultFile), true);

} // namespace

CMPFrame* CMPFactory::CreateFrame(AVDoc doc, const FilePath& resultFile) {
    CloseListedFrames();
    const bool fileGiven = !resultFile.empty() && resultFile.exists();
    auto* frame = new CMPFrame(GetAcrobatFrame(), FrameOwner(), FrameTitle(), doc, resultFile,
                               wxDefaultPosition, wxDefaultSize);
    // This frame was never adopted, so its owner is cleared before CloseFrame, which ends by
    // telling the owner that the window closed.
    if (fileGiven && !frame->HasResultFile()) {
        frame->SetOwner(nullptr);
        frame->CloseFrame();
        return nullptr;
    }
    Adopt(frame);
    return frame;
}

wxWindow* CMPFactory::CreateFrame(wxWindow*, AVDoc doc, PDDoc) {
    return CreateFrame(doc, FilePath());
}

void OpenCompareResultFile(wxWindow*, const wchar_t* path) {
    if (!path)
        return;
    if (CMPFrame* frame = CMPFactory::Instance()->CreateFrame(nullptr, FilePath(path)))
        frame->ShowFrame();
}
