// The varnish 3D viewer's frame factory: at most one viewer window; a new one closes the open
// one first. Also where the viewer keeps its tool set: its settings and a copy of the shipped
// "Coating" resources that it may add to.
#pragma once

#include <string>

#include "tools/varnish3d/varn_frame.h"
#include "toolui/tool_frame_factory.h"

inline constexpr ToolFrameTraits kVarnFactoryTraits{kToolVarnish3D, L"VarnishFrameClosed",
                                                    "VarnFactory::VarnFrameDeleted", "IDS_VVNAME"};

class VarnFactory : public ToolFrameFactoryOf<VarnFactory, VarnFrame, kVarnFactoryTraits> {
public:
    // doc: the host document view to show (null: the active one); toolSet: the viewer's tool
    // set folder (PrepareView3DToolSet when the shell launches it).
    VarnFrame* CreateFrame(AVDoc doc, const std::string& toolSet);
    void VarnFrameDeleted(VarnFrame* frame) { RemoveFrame(frame); }

    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;

private:
    friend class ToolFrameFactoryOf<VarnFactory, VarnFrame, kVarnFactoryTraits>;
    VarnFactory() = default;
};

// The viewer's tool set folder ("<user data>/Varnish3D/", ending in "/"): its "config" folder
// made when missing, and its "Coating" folder filled from the one shipped beside the plug-in
// with every file it lacks (files the user changed stay). Empty when no folder can be made.
std::string PrepareView3DToolSet();
// The same below a given user-data folder and from a given shipped "Coating" folder.
std::string PrepareView3DToolSet(const std::string& userData, const std::string& shipped);
