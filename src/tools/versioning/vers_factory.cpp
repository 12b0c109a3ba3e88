#include "tools/versioning/vers_factory.h"

#include "tools/versioning/dlg_version.h"

namespace {

// The shell reaches the tool through its factory and its sidecar opener.
const bool gVersFactoryRegistered =
    (VersFactory::Instance(), RegisterSidecarOpener(".ptv", &OpenVersionDescription), true);

} // namespace

VersFactory* VersFactory::Instance() {
    static VersFactory* instance = [] {
        auto* f = new VersFactory();
        RegisterToolFrameFactory(kToolVersioning, f);
        return f;
    }();
    return instance;
}

wxWindow* VersFactory::FindFrameByPDDoc(_t_PDDoc*) {
    return nullptr;
}

wxWindow* VersFactory::CreateFrame(wxWindow*, _t_AVDoc*, _t_PDDoc*) {
    ShowVersionDialog(nullptr);
    return nullptr;
}

void VersFactory::Exit() {
    CloseVersionDialog();
}
