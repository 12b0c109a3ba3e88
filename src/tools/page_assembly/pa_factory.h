// The page assembly tool's frame factory: one window per destination document (the shell raises
// the window of a document that has one).
#pragma once

#include "tools/page_assembly/pa_frame.h"
#include "toolui/tool_frame_factory.h"

inline constexpr ToolFrameTraits kPAFactoryTraits{kToolPageAssembly, L"PAFrameClosed",
                                                  "PAFactory::PAFrameDeleted", "IDS_PANAME"};

class PAFactory : public ToolFrameFactoryOf<PAFactory, PAFrame, kPAFactoryTraits> {
public:
    // On the host's active document; null without one.
    PAFrame* CreateFrame();
    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;

private:
    friend class ToolFrameFactoryOf<PAFactory, PAFrame, kPAFactoryTraits>;
    PAFactory() = default;
};
