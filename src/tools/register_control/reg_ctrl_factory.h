// The register control tool's frame factory: one window per document (the shell raises the
// window of a document that has one).
#pragma once

#include "tools/register_control/reg_ctrl_frame.h"
#include "toolui/tool_frame_factory.h"

inline constexpr ToolFrameTraits kRegCtrlFactoryTraits{kToolRegisterControl, L"RegCtrlFrameClosed",
                                                       "RegCtrlFactory::RegCtrlFrameDeleted",
                                                       "IDS_SKNAME"};

class RegCtrlFactory
    : public ToolFrameFactoryOf<RegCtrlFactory, RegCtrlFrame, kRegCtrlFactoryTraits> {
public:
    // doc: the host view of the document (null: the active one); null when there is none.
    RegCtrlFrame* CreateFrame(AVDoc doc);
    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;

private:
    friend class ToolFrameFactoryOf<RegCtrlFactory, RegCtrlFrame, kRegCtrlFactoryTraits>;
    RegCtrlFactory() = default;
};
