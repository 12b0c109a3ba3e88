// The compare tool's frame factory: at most one compare window; a new one closes the open one
// first. It also opens the window for a compare result file (".ptc") from the file-open hook.
#pragma once

#include "base/file_path.h"
#include "tools/compare/cmp_frame.h"
#include "toolui/tool_frame_factory.h"

inline constexpr ToolFrameTraits kCMPFactoryTraits{kToolCompare, L"CMPFrameClosed",
                                                   "CMPFactory::CMPFrameDeleted", "IDS_CMPNAME"};

class CMPFactory : public ToolFrameFactoryOf<CMPFactory, CMPFrame, kCMPFactoryTraits> {
public:
    // doc: the host view of document A (may be null); resultFile: a ".ptc" file or empty. Null
    // when the result file exists but could not be read (the user was told).
    CMPFrame* CreateFrame(AVDoc doc, const FilePath& resultFile);
    void CMPFrameDeleted(CMPFrame* frame) { RemoveFrame(frame); }

    wxWindow* CreateFrame(wxWindow* parent, AVDoc doc, PDDoc pdDoc) override;

private:
    friend class ToolFrameFactoryOf<CMPFactory, CMPFrame, kCMPFactoryTraits>;
    CMPFactory() = default;
};

// The opener of ".ptc" files: the compare window on the file's two surfaces.
void OpenCompareResultFile(wxWindow* parent, const wchar_t* path);
