// The document assembly tool's frame factory: one window at a time, the launch takes the
// factory's window whatever the active document.
#pragma once

#include "tools/document_assembly/da_frame.h"
#include "toolui/tool_frame_factory.h"

inline constexpr ToolFrameTraits kDAFactoryTraits{kToolDocAssembly, L"DAFrameClosed",
                                                  "DAFactory::DAFrameDeleted", "IDS_DANAME"};

class DAFactory : public ToolFrameFactoryOf<DAFactory, DAFrame, kDAFactoryTraits> {
public:
    // The first listed window; null when none.
    DAFrame* GetFrame();
    DAFrame* CreateFrame();
    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;
    // The tool has one window, whatever document it was opened for.
    wxWindow* FindFrameByPDDoc(PDDoc) override { return GetFrame(); }

private:
    friend class ToolFrameFactoryOf<DAFactory, DAFrame, kDAFactoryTraits>;
    DAFactory() = default;
};
