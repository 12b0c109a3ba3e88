// The page assembly tool's frame factory: one window per destination document (the shell raises
// the window of a document that has one).
#pragma once

#include "tools/page_assembly/pa_frame.h"
#include "toolui/tool_frame_factory.h"

struct PAFactoryTraits {
    static constexpr WindowTool kTool = kToolPageAssembly;
    static constexpr const wchar_t* kClosedEvent = L"PAFrameClosed";
    static constexpr const char* kDeletedScope = "PAFactory::PAFrameDeleted";
    static constexpr const char* kTitleKey = "IDS_PANAME";
};

class PAFactory : public ToolFrameFactoryOf<PAFactory, PAFrame, PAFactoryTraits> {
public:
    // On the host's active document; null without one.
    PAFrame* CreateFrame();
    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;

private:
    friend class ToolFrameFactoryOf<PAFactory, PAFrame, PAFactoryTraits>;
    PAFactory() = default;
};
