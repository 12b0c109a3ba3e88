// The barcode editor's tool factory: creates the editor windows, one per document, lists the
// open ones, finds the one that edits a document and forgets a window when it closes. The shell
// reaches it as the frame factory of the barcode editor.
#pragma once

#include <cstdint>
#include <vector>

#include "base/tool_factories.h"
#include "view/gev_event_handler.h"

class BarcodeFrame;

class Barcode : public ToolFrameFactory, public virtual GEVNotify {
public:
    static Barcode* Instance();
    static void DeleteInstance();

    BarcodeFrame* CreateFrame();
    BarcodeFrame* FindFrame(_t_PDDoc* doc);
    void Event(const std::wstring& name, int value, int detail, int flag) override;
    // Forgets the frame of that id; a frame not listed changes nothing.
    void BCFrameDeleted(uint32_t frameId);
    const std::vector<uint32_t>& frames() const { return frames_; }

    wxWindow* FindFrameByPDDoc(_t_PDDoc* doc) override;
    wxWindow* CreateFrame(wxWindow* parent, _t_AVDoc* doc, _t_PDDoc* pdDoc) override;
    bool HasFrames() override;
    void ShowFrame(wxWindow* frame) override;
    void CloseFrame(wxWindow* frame) override;
    bool IsFrameActive(wxWindow* frame) override;
    const char* GetHelpId() override;
    void RefreshAfterOpen(wxWindow* frame) override;
    void Exit() override;

private:
    Barcode() = default;
    // The frames by id: a frame is never reached through a pointer that outlived it.
    std::vector<uint32_t> frames_;
    std::string helpId_;
};
