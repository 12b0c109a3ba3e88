// The register control tool's window: the page pairs of the host document it was opened for in
// its view, and below it the row of controls that chooses which side lies on top, how the sheet
// is turned, the front page's transparency, the vertical shift of a sheet turned head to foot and
// whether page numbers are shown; the tool bar's PDF output writes the same sheets as a new
// document. It follows the host's page and the document's changes, and saves its settings at
// every close.
#pragma once

#include <memory>
#include <string>

#include "toolui/base_frame.h"
#include "view/gev_event_handler.h"
#include "view/menu_display.h"

class wxBitmapButton;
class wxChoice;
class wxContextMenuEvent;
class wxFocusEvent;
class wxSlider;
class wxStaticBitmap;
class QVXLenCtrl;
class QVXPercentCtrl;
class QVXPopupMenu;
class RegCtrlView;
class RegEventHandler;

class RegCtrlFrame : public BaseFrame, public GEVNotify {
public:
    enum : int {
        kSideChoice = 1100,
        kTurnChoice = 1101,
        kSlider = 1102,
        kPercent = 1103,
        kShift = 1104,
        kPageNumbers = 1106,
    };

    RegCtrlFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
                 const wxPoint& pos, const wxSize& size);
    ~RegCtrlFrame() override;

    // --- BaseFrame ---
    void ZoomStep(bool in) override;
    void OnZoomWindow() override;
    void FitView(bool width) override;
    void OnLastView() override;
    void DoPDFOut() override;
    void OnTapeMeasure() override;
    void CloseFrame() override;
    void ShowFrame() override;
    bool HandleKey(wxKeyEvent& event) override;
    int GetPageCount() override;
    std::string GetHelpId() override { return "ID_RegisterControl"; }
    void OnHostPageChanged(int pageNumber) override;
    void OnDocumentChanged(PDDoc doc) override;
    PDDoc GetPDDoc() override;
    AVDoc GetAVDoc() override { return avDoc_; }
    bool WantsNotification(NSelector selector) override;

    // --- GEVNotify ---
    void Event(const std::wstring& name, int value, int detail, int flag) override;
    void Event(const std::wstring& name, const std::wstring& text, int field) override;

    // The side and turn codes of the choices' texts (0 for any other text).
    int SideCode() const;
    int TurnCode() const;
    // The sheets of the current settings as PDF output; the messages of a failed run are shown.
    bool WriteSheets();
    // The context menu at a point of the frame (client coordinates), shown unless only built.
    wxMenu* ContextMenuAt(const wxPoint& clientPoint, MenuDisplay display);
    void OnMenuId(int id);

    RegCtrlView* View() const { return view_; }
    wxChoice* SideChoice() const { return side_; }
    wxChoice* TurnChoice() const { return turn_; }
    wxSlider* Slider() const { return slider_; }
    QVXPercentCtrl* Percent() const { return percent_; }
    QVXLenCtrl* Shift() const { return shift_; }
    wxStaticBitmap* ShiftIcon() const { return shiftIcon_; }
    wxBitmapButton* PageNumberButton() const { return pageNumbers_; }
    double VerticalShift() const { return verticalShift_; }
    bool PageNumbersShown() const { return showNumbers_; }
    // The sheet window the last output opened (null when it failed).
    AVDoc LastOutput() const { return lastOutput_; }

private:
    void CreateControls();
    void ShowShiftControls(bool show);
    void OnChoice(wxCommandEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnTextEvent(wxCommandEvent& event);
    void OnFieldLeft(wxFocusEvent& event);
    void FieldCommitted(int id);
    void OnPageNumButton(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);

    double verticalShift_ = 0;
    bool showNumbers_ = true;
    bool closed_ = false;
    AVDoc avDoc_ = nullptr;
    PDDoc doc_ = nullptr;
    RegCtrlView* view_ = nullptr;
    std::unique_ptr<RegEventHandler> handler_;
    wxChoice* side_ = nullptr;
    wxChoice* turn_ = nullptr;
    wxStaticBitmap* transparencyIcon_ = nullptr;
    wxSlider* slider_ = nullptr;
    QVXPercentCtrl* percent_ = nullptr;
    wxStaticBitmap* shiftIcon_ = nullptr;
    QVXLenCtrl* shift_ = nullptr;
    wxBitmapButton* pageNumbers_ = nullptr;
    std::unique_ptr<QVXPopupMenu> contextMenu_;
    wxPoint menuPoint_;
    AVDoc lastOutput_ = nullptr;
    wxSize frameSize_;

    wxDECLARE_EVENT_TABLE();
};
