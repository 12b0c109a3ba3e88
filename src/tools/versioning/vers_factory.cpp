#include "tools/versioning/vers_factory.h"

#include "toolui/acrobat_frame.h"
#include "tools/versioning/dlg_version.h"
#include "tools/versioning/version_data.h"

namespace {

// The shell reaches the tool through its factory and its sidecar opener; the start dialog
// hands prepared models to the window.
const bool gVersFactoryRegistered =
    (VersFactory::Instance(), RegisterSidecarOpener(".ptv", &OpenVersionDescription),
     SetVersionFrameOpener(&OpenVersionFrame), true);

} // namespace

VersFrame* VersFactory::CreateFrame(VersionData* data) {
    if (!data || !data->GetPDFTool())
        return nullptr;
    CloseListedFrames();
    auto* frame = new VersFrame(GetAcrobatFrame(), FrameOwner(), FrameTitle(), data,
                                wxDefaultPosition, wxDefaultSize);
    Adopt(frame);
    return frame;
}

wxWindow* VersFactory::CreateFrame(wxWindow*, _t_AVDoc*, _t_PDDoc*) {
    ShowVersionDialog(nullptr);
    return nullptr;
}

void VersFactory::Exit() {
    CloseVersionDialog();
    CloseListedFrames();
}

bool OpenVersionFrame(VersionData* data) {
    VersFrame* frame = VersFactory::Instance()->CreateFrame(data);
    if (!frame)
        return false;
    frame->ShowFrame();
    return true;
}
