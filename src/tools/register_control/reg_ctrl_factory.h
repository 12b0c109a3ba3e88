// The register control tool's frame factory: one window per document (the shell raises the
// window of a document that has one).
#pragma once

#include "tools/register_control/reg_ctrl_frame.h"
#include "toolui/tool_frame_factory.h"

struct RegCtrlFactoryTraits {
    static constexpr WindowTool kTool = kToolRegisterControl;
    static constexpr const wchar_t* kClosedEvent = L"RegCtrlFrameClosed";
    static constexpr const char* kDeletedScope = "RegCtrlFactory::RegCtrlFrameDeleted";
    static constexpr const char* kTitleKey = "IDS_SKNAME";
};

class RegCtrlFactory
    : public ToolFrameFactoryOf<RegCtrlFactory, RegCtrlFrame, RegCtrlFactoryTraits> {
public:
    // doc: the host view of the document (null: the active one); null when there is none.
    RegCtrlFrame* CreateFrame(AVDoc doc);
    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;

private:
    friend class ToolFrameFactoryOf<RegCtrlFactory, RegCtrlFrame, RegCtrlFactoryTraits>;
    RegCtrlFactory() = default;
};
