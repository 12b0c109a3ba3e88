// The colour management tool's object page: what the object picked in the page view is (kind,
// bits, dot area, how many objects lie at the point, profile or white point, intent,
// transparency, area), its colour and components before and after the current set, and for
// images the size, resolution, compression and colour space. It converts, re-profiles, tags or
// recompresses that object alone, and undoes and redoes such changes with Ctrl+Z and
// Ctrl+Shift+Z, from the host's Edit menu and from a right-click menu in the page view.
#pragma once

#include <memory>
#include <string>

#include "tools/colour_management/count_as.h"
#include "tools/colour_management/rc_cmm_object.h"
#include "toolui/dialog_common.h"
#include "toolui/modifier_keys.h"
#include "toolui/tool_edit_menu.h"

class CmmData;
class LayerColor;
class PDFImageInfo;
class wxImageList;
class wxKeyEvent;

class PnlCmmObject : public RCCmmObject, public DialogCommon {
public:
    PnlCmmObject(wxWindow* parent, CmmData* model, ToolRunContext* context);
    ~PnlCmmObject() override;

    bool EnterPage() override;
    bool LeavePage() override;
    void RefreshPage() override { Refresh(true); }
    void UpdatePage(int hint, bool isCurrent) override;
    const char* GetHelpId() override { return "ID_ClrMngmt_Object"; }
    DialogData* GetDialogData() override;
    wxWindow* GetWindow() override { return this; }
    bool OnRightClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    bool WantsRightClicks() override { return true; }

    void OnChoice(wxCommandEvent& event) override;
    void OnButton(wxCommandEvent& event) override;

    void Refresh(bool full);
    void RefreshInfo();
    void UpdateButtons();
    void Apply();
    void Undo();
    void Redo();
    // The key handling of the page while it is current; true when Ctrl+Z or Ctrl+Shift+Z ran.
    bool HandleKey(int keyCode, ControlKey control, ShiftKey shift);
    // The x where the right-click menu opens: 25 units to the left of the click when it can.
    static int MenuX(int x) { return x > 25 ? x - 25 : x; }
    // The ink sum of a CMYK colour in whole percents, each component rounded first.
    static int InkSumPercent(const LayerColor& colour);
    // The object line of the message list.
    static std::string ObjectLine(const std::string& kindText, int bits, double dotArea, int count,
                                  const std::string& profileText, double area);
    const std::string& profileText() const { return profileText_; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void ShowSelectionInfo();
    void ShowObjectColour(LayerColor* colour, bool overprint, CountAs as, int kind);
    void AddColourRow(LayerColor& colour, int column, bool overprint);
    void AddComponentRows(LayerColor& colour, int column);
    void SetColumnWidths(int widthChange);
    void UpdateImageInfo();
    void ShowCompression(PDFImageInfo& image);
    void ShowColorSpaceLabel(int widthChange);
    void ChangeProfile();
    void BuildContextMenu();
    void ShowTagTip(int kind);

    CmmData* model_;
    std::string profileText_;
    std::unique_ptr<wxImageList> stateIcons_;
    ToolEditMenu editMenu_;
    AVMenu contextMenu_ = nullptr;
    int lastMenuChoice_ = 0;
    bool keysOn_ = false;
};
