// The versioning tool's frame factory: the shell's launcher shows the start dialog (CreateFrame
// answers null, as the shell allows), Continue in the dialog opens the versioning window on the
// prepared model (at most one window: a new one closes the open one), and ".ptv" descriptions
// beside an opened file start the dialog and continue at once.
#pragma once

#include "tools/versioning/vers_frame.h"
#include "toolui/tool_frame_factory.h"

class VersionData;

inline constexpr ToolFrameTraits kVersFactoryTraits{kToolVersioning, L"VersFrameClosed",
                                                    "VersFactory::VersFrameDeleted",
                                                    "IDS_LIC_Versioning_KRVS"};

class VersFactory : public ToolFrameFactoryOf<VersFactory, VersFrame, kVersFactoryTraits> {
public:
    // The window on a prepared model, which it takes; every open versioning window closes
    // first. Null (model not taken) without a master document.
    VersFrame* CreateFrame(VersionData* data);
    // Shows the start dialog; null (no frame).
    wxWindow* CreateFrame(wxWindow* parent, _t_AVDoc* doc, _t_PDDoc* pdDoc) override;
    // Unload: the start dialog and the windows close.
    void Exit() override;

private:
    friend class ToolFrameFactoryOf<VersFactory, VersFrame, kVersFactoryTraits>;
    VersFactory() = default;
};

// The opener the start dialog hands a prepared model to: the window is made and shown; false
// (the model stays with the caller) when no window could take it.
bool OpenVersionFrame(VersionData* data);
