// The versioning tool's entry for the shell: its launcher shows the start dialog (the tool has
// no frame of its own to hand back, so CreateFrame answers null), and ".ptv" descriptions
// beside an opened file start the dialog and continue at once.
#pragma once

#include "base/tool_factories.h"

class VersFactory : public ToolFrameFactory {
public:
    static VersFactory* Instance();

    wxWindow* FindFrameByPDDoc(_t_PDDoc* doc) override;
    // Shows the start dialog; null (no frame).
    wxWindow* CreateFrame(wxWindow* parent, _t_AVDoc* doc, _t_PDDoc* pdDoc) override;
    bool HasFrames() override { return false; }
    void ShowFrame(wxWindow*) override {}
    void CloseFrame(wxWindow*) override {}
    bool IsFrameActive(wxWindow*) override { return false; }
    const char* GetHelpId() override { return nullptr; }
    // Unload: the start dialog closes.
    void Exit() override;
};
