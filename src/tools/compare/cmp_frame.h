// The compare tool's window: document A (the host document the tool was started for, or the
// first surface of a compare result file) beside its partner B, the two document lists, the
// control panel (add and remove, the five display modes, output intent, page box, the colour
// list) and the compare view; it follows the host's documents and pages, dispatches the string
// events of its views and writes compare reports.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "pdf/cos/paint_side.h"
#include "toolui/base_frame.h"
#include "toolui/doc_container.h"
#include "view/gev_event_handler.h"
#include "view/menu_display.h"

class QVXDlgUtil;
class wxBitmapButton;
class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxContextMenuEvent;
class wxGridEvent;
class wxGridSizeEvent;
class wxMenu;
class wxPanel;
class wxSizeEvent;
class wxSplitterEvent;
class wxSplitterWindow;
class CMPConfigFile;
class CMPDocSet;
class CMPDocsView;
class CMPEventHandler;
class CMPView;
class LayerColor;
class MyColRenderer;
class QVXPopupMenu;

class CMPFrame : public BaseFrame, public GEVNotify {
public:
    enum : int {
        kMainSplitter = 601,
        kSideSplitter = 602,
        kAddDoc = 1601,
        kRemoveDoc = 1602,
        kModeA = 1603,
        kModeB = 1604,
        kModeGrey = 1605,
        kModeInverse = 1606,
        kModeHighlight = 1607,
        kBoxChoice = 1608,
        kOutputIntent = 1609,
        // The colour list's pop-up command that returns it to its inks.
        kListReset = 10010,
    };
    // The colour list's images: the fixed ones, then ink swatches made on the fly.
    enum : int {
        kImageCheckOff,
        kImageCheckOn,
        kImageMemberNo,
        kImageMemberYes,
        kImageNumberSign1,
        kImageNumberSign2,
        kImageOverprint,
        kImageKnockOut,
        kFixedImages,
    };

    CMPFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
             const FilePath& resultFile, const wxPoint& pos, const wxSize& size);
    ~CMPFrame() override;

    // --- BaseFrame ---
    void ZoomStep(bool in) override;
    void OnZoomWindow() override;
    void FitView(bool width) override;
    void OnLastView() override;
    void DoPDFOut() override;
    void OnTapeMeasure() override;
    void OnAutoStart(bool checked) override;
    void CloseFrame() override;
    bool HandleKey(wxKeyEvent& event) override;
    // A wheel turn the frame itself received goes to the compare view, in the view's coordinates.
    void OnMouseWheel(wxMouseEvent& event) override;
    void UpdateFrame() override;
    int GetCurrentPage() override;
    int GetPageCount() override;
    std::string GetHelpId() override { return "ID_Compare"; }
    void OnHostPageChanged(int pageNumber) override;
    void OnDocumentChanged(PDDoc doc) override;
    void OnDocumentOpened(AVDoc doc) override;
    void OnOtherDocumentClosing(AVDoc doc) override;
    void ShowFrame() override;
    void ControlsMeasured() override;
    PDDoc GetPDDoc() override;
    AVDoc GetAVDoc() override;
    bool WantsNotification(NSelector selector) override;

    // --- GEVNotify ---
    void Event(const std::wstring& name, int value, int detail, int flag) override;

    // The result file was read (a frame without one that was given a file failed).
    bool HasResultFile() const { return resultFile_ != nullptr; }
    bool HasDocSet() const { return docSet_ != nullptr; }
    CMPDocSet* DocSet() const { return docSet_.get(); }
    CMPConfigFile* ResultFile() const { return resultFile_.get(); }
    CMPView* View() const { return view_; }
    CMPDocsView* DocsA() const { return docsA_; }
    CMPDocsView* DocsB() const { return docsB_; }
    wxGrid* ColorGrid() const { return grid_; }
    wxChoice* BoxChoice() const { return boxChoice_; }
    wxCheckBox* OutputIntentCheck() const { return outIntent_; }
    wxBitmapButton* ModeButton(int i) const { return modeButtons_[size_t(i)]; }
    int ViewModeIndex() const { return viewMode_; }
    bool SinglePageLayout() const { return !layoutNormal_; }
    DocContainer& Container() { return container_; }
    // The report of the last report run (empty before).
    const std::string& LastReport() const { return lastReport_; }
    // --- The colour list ---
    // Rows of the colour list: group rows first in each group, then the group's inks.
    int ColorRowCount() const;
    void ToggleColorRow(int row);
    bool RowShown(int row) const;
    // True while the list shows the inks of the pages, false while it shows those of a point.
    bool ListMode() const { return listMode_; }
    // The text a cell of the list draws, and the list image it draws (-1 none, or a swatch).
    std::wstring ColorCellText(int row, int col) const;
    int ColorCellImage(int row, int col) const;
    int ImageCount() const { return int(listImages_.size()); }
    const wxBitmap& ListImage(int i) const { return listImages_[size_t(i)]; }
    // The inks at the point of page A the view selected (Alt: below the previous pick).
    void ShowPointColors(int modifiers);
    // The summary cell of a page in point mode (column 0 A, 1 B); null: no colour there.
    void SetPointColorCell(LayerColor* colour, int col, Overprint overprint);
    // The page sizes in the tool tips of buttons 1603 and 1604.
    void UpdateModeTooltips();

    // --- Panes ---
    // The side splitter's sash that gives the colour list its rows (5 to 10 of them).
    int ComputeListSash();
    int ListSash() const { return listSash_; }
    wxSplitterWindow* SideSplitter() const { return sideSplitter_; }
    wxSplitterWindow* MainSplitter() const { return mainSplitter_; }
    wxSplitterWindow* DocSplitter() const { return docSplitter_; }
    // Column widths of the list after the panes changed by dw, dh pixels.
    void LayoutColumns(int dw, int dh);
    // The colour list's pop-up menu at a point of the frame (client coordinates), shown unless
    // only built; null in list mode, which has none.
    wxMenu* ListMenuAt(const wxPoint& clientPoint, MenuDisplay display);
    // The context menu at a point of the frame (client coordinates): built, then shown unless
    // only built; the menu built last stays readable until the next one.
    wxMenu* ContextMenuAt(const wxPoint& clientPoint, MenuDisplay display);
    void OnMenuId(int id);
    const std::wstring& ModeTooltip(int i) const { return modeTips_[size_t(i)]; }

    void OnButtonId(int id);
    void UpdateColorList();
    void EnableControls();
    void UpdateTitle();
    int GetBoxKind() const;
    void AddDestDoc();
    // The report run; askSettings: through the settings dialog (else the stored settings, as
    // with Shift held).
    void RunReport(bool askSettings);

private:
    bool LoadResultFile(const FilePath& file, const wxString& title);
    void InitFrame(AVDoc doc);
    void CreateControls();
    // The steps of CreateControls, in the order the windows are made.
    void CreateDocumentLists();
    void CreateButtonRow(QVXDlgUtil& util, wxBoxSizer* column);
    void CreateColourList(const wxFont& font, wxBoxSizer* column);
    void ArrangeSplitters();
    void MarkModeButton(bool pressed);
    void OnSelectedPageChanged(int mode);
    void SelectPageAfterExpand(int mode);
    void GoToPageAndRefit(int page);
    void RemoveClosingDoc(AVDoc doc);
    void FitToHostView(AVDoc doc);
    void LoadListImages();
    void FillColorList();
    void SetGroupRow(int row, int group, bool ticked);
    void SetRowsShown(int first, int end, bool state);
    void ShowInkColumn(LayerColor* colour, int col);
    void SetCell(int row, int col, int image, const std::wstring& text);
    void ClearCell(int row, int col);
    int AddSwatch(const wxColour& colour);
    MyColRenderer* CellRenderer(int row, int col) const;
    void CentreDocSplitter();
    // Widens the documents pane to what the two lists' rows need, as far as the compare view
    // keeps the pane's least width.
    void WidenDocumentLists();

    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnGridClick(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void OnGridRightClick(wxGridEvent& event);
    void OnGridSize(wxSizeEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSplitterPosChanged(wxSplitterEvent& event);
    void OnHorizSplitterPosChanged(wxSplitterEvent& event);
    void OnSplitterDClick(wxSplitterEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);

    DocContainer container_;
    DocContainer containerA_;
    std::unique_ptr<CMPDocSet> docSet_;
    std::unique_ptr<CMPConfigFile> resultFile_;
    std::unique_ptr<CMPEventHandler> handler_;
    CMPView* view_ = nullptr;
    CMPDocsView* docsA_ = nullptr;
    CMPDocsView* docsB_ = nullptr;
    wxSplitterWindow* mainSplitter_ = nullptr;
    wxSplitterWindow* sideSplitter_ = nullptr;
    wxSplitterWindow* docSplitter_ = nullptr;
    wxPanel* panel_ = nullptr;
    wxBitmapButton* addButton_ = nullptr;
    wxBitmapButton* removeButton_ = nullptr;
    std::vector<wxBitmapButton*> modeButtons_;
    wxBitmap modeImages_[10];
    wxChoice* boxChoice_ = nullptr;
    wxCheckBox* outIntent_ = nullptr;
    wxGrid* grid_ = nullptr;
    std::vector<uint8_t> rowShown_;
    // The image drawn in each of the four columns of a row (-1 none).
    std::vector<std::array<int, 4>> cellImages_;
    std::vector<wxBitmap> listImages_;
    wxSize listImageSize_{19, 17};
    wxBitmap overprintImage_;
    wxBitmap knockOutImage_;
    bool listMode_ = true;
    std::unique_ptr<QVXPopupMenu> gridMenu_;
    std::unique_ptr<QVXPopupMenu> contextMenu_;
    wxPoint menuPoint_;   // where the last context menu was asked for (client)
    int listSash_ = 0;    // the side splitter's sash the list was given
    int docsWidth_ = 0;   // the main splitter's sash as last seen
    wxSize frameSize_;    // the frame's size as last seen
    std::wstring modeTips_[2];
    int viewMode_ = 0;
    bool layoutNormal_ = true;
    bool suspended_ = false;
    bool closed_ = false;
    std::string lastReport_;

    wxDECLARE_EVENT_TABLE();
};
