// The barcode editor frame: construction, panels, preferences, the marks manager, closing and
// the named-event dispatch. The barcode list, the panel switching and the device controls are
// in barcode_frame_list.cpp; the context menu, the editing commands and the host following in
// barcode_frame_commands.cpp.
#include "barcode_editor/barcode_frame.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_dyn_bar_code.h"
#include "barcode_editor/dlg_dyn_image.h"
#include "barcode_editor/dlg_mark.h"
#include "barcode_editor/dlg_vdp_replace.h"
#include "barcode_editor/hdl_color_pipette.h"
#include "barcode_editor/hdl_line_pipette.h"
#include "barcode_editor/main_event_handler.h"
#include "base/file_path.h"
#include "base/language.h"
#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark_set.h"
#include "pdf/doc/pdf_tool.h"
#include "toolui/base_frame_layout.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/layout_support.h"
#include "toolui/scrolled_column.h"
#include "toolui/toolkit_sizes.h"
#include "view/cached_bitmap.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_system.h"

namespace {

const char* const kBarcodeMonthKeys[12] = {
    "IDS_DLG_MM_JAN", "IDS_DLG_MM_FEB", "IDS_DLG_MM_MAR", "IDS_DLG_MM_APR",
    "IDS_DLG_MM_MAY", "IDS_DLG_MM_JUN", "IDS_DLG_MM_JUL", "IDS_DLG_MM_AUG",
    "IDS_DLG_MM_SEP", "IDS_DLG_MM_OCT", "IDS_DLG_MM_NOV", "IDS_DLG_MM_DEC"};

const char* const kBarcodeTabKeys[5] = {"IDS_DLG_TEXT", "IDS_DLG_BARCODE", "IDS_DLG_IMAGE",
                                        "IDS_DLG_MARK", "IDS_DLG_VDPREPLACE"};

int BarcodeFrameReadInt(const wchar_t* key, int defaultValue) {
    PREFInt e;
    if (!e.Init(key, Preferences::Instance())) {
        e.Set(defaultValue);
        return defaultValue;
    }
    return e.Get();
}

void BarcodeFrameWriteInt(const wchar_t* key, int value) {
    PREFInt e;
    e.Init(key, Preferences::Instance());
    e.Set(value);
}

} // namespace

BarcodeFrame::BarcodeFrame(wxWindow* parent, GEVNotify* owner, const wxString& title,
                           const wxPoint& pos, const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = true, .withNavigation = true}),
      owner_(owner) {
    DBG_TRACE_SCOPE("BarcodeFrame::BarcodeFrame");
    QVXDlgUtil util;
    for (const char* key : kBarcodeMonthKeys)
        monthNames_.push_back(util.GetText(key).utf8_string());
    for (const std::string& m : monthNames_)
        monthPointers_.push_back(m.c_str());
    QVXSystem::Instance().SetEditorFlag(BarcodeFrameReadInt(L"BCVDPDevice", 0) != 0);
    OSPath config;
    QVXSystem::Instance().GetConfigPath(config);
    if (config.isDirectory())
        marksPath_ = OSPath(config, L"VDPMark21.prefs");
    {
        PREFString q;
        q.Init(L"BCQarnConfigPath", Preferences::Instance());
        qarnPath_ = OSPath(q.Get());
        if (q.Get().empty() || !qarnPath_.exists())
            qarnPath_ = OSPath(config, L"TovanexQarnConfig.xml");
    }
    cjkPath_ = OSPath(config, L"CJKFonts.pdf");
    logoPath_ = OSPath(config, L"KVLogo.pdf");
    InitMarksManager();

    AddPDFOutButton(TemplateTool::Added);
    AddEditButtons(AddItemTool::Added);
    AddTapeMeasureButton();
    CreateAuxLinePanel();
    CreateDeviceBar();
    CreateAutoStartCheck(deviceBar_);
    CreateDeviceControls();
    AddHelpButton();
    // Every tool on its bar, at every text size: GTK would move the last ones into a menu.
    KeepToolBarWhole(this);
    if (deviceBar_)
        deviceBar_->Realize();
    if (wxToolBar* tb = ToolBar()) {
        tb->Realize();
        const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
        tb->EnableTool(BaseFrameLayout::kRotate, !device);
        if (AutoStartCheck())
            AutoStartCheck()->SetValue(AVAppGetNamedValue("KRVSAutoVDP", 0) == 0);
        tb->SetToolShortHelp(BaseFrameLayout::kPDFOut, util.GetText("IDS_TT_BCPDFOUT"));
    }
    deviceToolStates();
    UpdatePageStatus();

    CreatePanels();
    view_->Rebuild(manager_.get());
    if (manager_ && manager_->HasRecord())
        view_->RegenerateBarcodes(GOBarcode::Drawing::Preview);
    handler_ = std::make_unique<MainEventHandler>(view_, this, this);
    colorPipette_ = std::make_unique<HdlColorPipette>();
    linePipette_ = std::make_unique<HdlLinePipette>();
    LoadPrefs(L"BC");

    // GTK's texts are wider than the designers' fonts: the right-hand panel is never narrower
    // than its controls need, whatever width was stored.
    rightWidth_ = std::max(rightWidth_, rightPanel_->GetBestSize().x + 8);
    fitMinimumSize();
    showPagesWhole();
    const wxSize s = GetSize();
    lastWidth_ = s.x;
    lastHeight_ = s.y;
    sashPosition_ = s.x - rightWidth_;
    splitter_->SetSashPosition(sashPosition_);
    splitter_->SetMinimumPaneSize(minPanelWidth_);
    // The view shows a page at any width the splitter leaves it: its least width is the pane's
    // least, whatever the frame's width. Taken from the frame's own width, it made what the
    // frame needs follow the frame's size: each change of the width changed the need.
    view_->SetMinSize(wxSize(minPanelWidth_, -1));

    barcode_->AlignControlCharChoice();
    barcode_->AlignControlCharChoice();
    mark_->SetManager(manager_.get(), DlgMark::Controls::Refilled);
    mark_->RestoreColumnSizes();
    replace_->RestoreColumnSizes();
    UpdateBCList();
    // The notebooks were fitted to their pages as the toolkit first measured them, before GTK
    // styled and measured the controls: fitted again as GTK shows the frame, the frame is
    // mapped at the size its pages need instead of growing to it at the next change of a page.
    FitAsGtkShows(notebook_, [this] {
        for (int i = 0; i < 4; ++i)
            if (DlgBarCodeBase* p = GetPanel(i))
                p->FitToMeasures();
        // The right-hand panel keeps the width it was given from the stored one and its pages'
        // needs: only the heights follow GTK's measures here.
        const int width = notebook_->GetMinSize().x;
        fitNotebookToPages();
        notebook_->SetMinSize(
            wxSize(std::max(width, notebook_->GetMinSize().x), notebook_->GetMinSize().y));
        fitMinimumSize();
        showPagesWhole();
    });
    DialogWxBasic::PushTBEvtHandlers(this);
    Bind(wxEVT_SIZE, &BarcodeFrame::OnSize, this);
    RegisterNotifications();
}

BarcodeFrame::~BarcodeFrame() {
    endPipettes();
    handler_.reset();
}

void BarcodeFrame::endPipettes() {
    if (!view_)
        return;
    if (colorPipette_)
        colorPipette_->End(*view_);
    if (linePipette_)
        linePipette_->End(*view_);
}

void BarcodeFrame::fitNotebookToPages() {
    // The notebook is as wide as its widest page needs to show its labels and controls whole
    // (their lists scroll). It holds its tallest page whole under its tab row, as the page's rows
    // stand now, where the frame has the room (wholeNotebook_); lower, its pages scroll.
    if (!notebook_ || !text_ || !barcode_)
        return;
    int tallest = 0, least = 0, widest = minPanelWidth_;
    for (size_t i = 0; i < notebook_->GetPageCount(); ++i) {
        wxWindow* page = notebook_->GetPage(i);
        auto* pane = dynamic_cast<ScrolledColumn*>(page);
        wxWindow* column = pane ? pane->Column() : page;
        column->InvalidateBestSize();
        widest = std::max(widest, LayoutLeastSize(*column).x + 8);
        // The text and barcode pages set the height a page is shown whole at (the image, mark
        // and replacement pages split into panes that give way).
        if (column == text_ || column == barcode_)
            tallest = std::max(tallest, column->GetBestSize().y);
        least = std::max(least, (pane ? pane : page)->GetMinSize().y);
    }
    const int tabs = notebook_->GetTabCtrlHeight() + 8;
    wholeNotebook_ = tallest + tabs;
    notebook_->SetMinSize(wxSize(widest, std::min(tallest, least) + tabs));
}

int BarcodeFrame::widestRightPanel() const {
    // A sash drag widens the right-hand panel by half its tabs' width beyond what its pages
    // need (or to half as much again as its tabs need, where that is more); the view keeps the
    // rest of the frame.
    const int panel = std::max(rightLeast_, minPanelWidth_);
    return std::max(minPanelWidth_ / 2 + minPanelWidth_, panel + minPanelWidth_ / 2);
}

wxSize BarcodeFrame::fitMinimumSize() {
    // The frame is never smaller than the right-hand panel's controls beside a usable view, so
    // that no inner view is allocated below what GTK needs to draw it.
    rightPanel_->InvalidateBestSize();
    const wxSize panelLeast = rightPanel_->GetSizer()->CalcMin();
    rightLeast_ = panelLeast.x;
    // The view's pane keeps the splitter's minimum pane size beside the panel's whole width.
    const int wide = minPanelWidth_ + splitter_->GetSashSize() + 8 + panelLeast.x;
    // The second tool bar above the panes, never narrower than its controls.
    const wxSize bar = deviceBar_ ? deviceBar_->GetEffectiveMinSize() : wxSize(0, 0);
    SetMinClientSize(wxSize(std::max({minPanelWidth_ + 300, wide, bar.x}),
                            std::max(panelLeast.y, 400) + bar.y));
    // With the notebook's pages whole, as far as the screen has room.
    const int shortBy = std::max(0, wholeNotebook_ - notebook_->GetMinSize().y);
    wholeHeight_ = ClientToWindowSize(wxSize(0, std::max(panelLeast.y + shortBy, 400) + bar.y)).y;
    wxSize s = GetSize();
    const wxSize least = GetMinSize();
    if (s.x < least.x || s.y < least.y) {
        s.x = std::max(s.x, least.x);
        s.y = std::max(s.y, least.y);
        SetSize(s);
    }
    return s;
}

void BarcodeFrame::showPagesWhole() {
    int height = wholeHeight_;
    if (const wxSize room = RoomOnItsScreen(this); room.y > 0)
        height = std::min(height, room.y);
    if (height > GetSize().y)
        SetSize(GetSize().x, height);
}

bool BarcodeFrame::WantsNotification(NSelector s) {
    return s == AVDocWillCloseNSEL || s == PDDocDidChangePagesNSEL ||
           s == AVPageViewDidChangeNSEL;
}

void BarcodeFrame::CreatePanels() {
    splitter_ = new wxSplitterWindow(this, kSplitter, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3DBORDER | wxSP_3DSASH, "splitter");
    splitter_->SetSashGravity(1.0);
    view_ = new BarcodeView(splitter_, this);
    rightPanel_ = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_NONE | wxTAB_TRAVERSAL, "panel");
    auto* sizer = new wxFlexGridSizer(2, 1, 0, 0);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);
    sizer->SetFlexibleDirection(wxBOTH);
    sizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    rightPanel_->SetSizer(sizer);

    QVXDlgUtil util;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    int labels = 134;
    for (const char* key : kBarcodeTabKeys) {
        int w = 0, h = 0;
        rightPanel_->GetTextExtent(util.GetText(key), &w, &h, nullptr, nullptr, &font);
        labels += w;
    }
    if (labels > minPanelWidth_)
        minPanelWidth_ = labels;

    notebook_ = new wxAuiNotebook(rightPanel_, kNotebook, wxDefaultPosition,
                                  wxSize(minPanelWidth_, -1), wxAUI_NB_SCROLL_BUTTONS);
    notebook_->SetFont(font);
    sizer->Add(notebook_, 1, wxEXPAND);
    // The pages scroll up and down where the frame is lower than they are (a laptop's screen).
    ScrolledColumn* panes[5];
    for (ScrolledColumn*& pane : panes)
        pane = new ScrolledColumn(notebook_);
    text_ = new DlgDynText(panes[0], manager_.get(), this);
    barcode_ = new DlgDynBarCode(panes[1], manager_.get(), this);
    image_ = new DlgDynImage(panes[2], manager_.get(), this);
    mark_ = new DlgMark(panes[3], this);
    replace_ = new DlgVDPReplace(panes[4], this);
    wxWindow* pages[5] = {text_, barcode_, image_, mark_, replace_};
    for (int i = 0; i < 5; ++i)
        panes[i]->Hold(pages[i]);
    for (int i = 0; i < 5; ++i) {
        const char* key = i == 4 && QVXSystem::Instance().GetEditorFlag() ? "IDS_TB_VDPDEVICE"
                                                                         : kBarcodeTabKeys[i];
        notebook_->AddPage(panes[i], util.GetText(key), false);
    }

    list_ = new wxListCtrl(rightPanel_, kList, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_SIMPLE, wxDefaultValidator,
                           "listCtrl");
    list_->SetFont(font);
    list_->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    sizer->Add(list_, 1, wxEXPAND);
    // Its messages wrap at its width: its best width, its longest message's, is no least.
    list_->SetMinSize(
        wxSize(LayoutModestWidth(*list_, 0), LayoutRowsHeight(*list_, kLayoutLeastRows)));

    currentTab_ = BarcodeFrameReadInt(L"BCVDPTabNum", 1);
    const int stored = BarcodeFrameReadInt(L"BCRiPanel_x", minPanelWidth_);
    rightWidth_ = stored;
    if (stored < minPanelWidth_)
        rightWidth_ = stored < kMaxPanelWidth ? labels : kMaxPanelWidth;
    if (rightWidth_ > kMaxPanelWidth)
        rightWidth_ = kMaxPanelWidth;
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    const bool emptyPage = [this] {
        if (!manager_ || !manager_->list())
            return true;
        for (int i = 0; i < manager_->list()->count(); ++i)
            if (manager_->list()->form(i))
                return false;
        return true;
    }();
    const bool messages = manager_ && manager_->info().count() > 0;
    if ((device && emptyPage) || messages)
        currentTab_ = 3;
    else if (currentTab_ > 2)
        currentTab_ = 1;
    notebook_->SetSelection(size_t(currentTab_));
    fitNotebookToPages();
    splitter_->SplitVertically(view_, rightPanel_);
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (deviceBar_)
        top->Add(deviceBar_, 0, wxEXPAND);
    top->Add(splitter_, 1, wxEXPAND);
    SetSizer(top);

    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &BarcodeFrame::OnListSelection, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &BarcodeFrame::OnListSelection, this);
    notebook_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &BarcodeFrame::OnPageChanged, this);
    splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &BarcodeFrame::OnSplitterPosChanged, this);
    splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &BarcodeFrame::OnSplitterPosChanging, this);
    view_->Bind(wxEVT_CONTEXT_MENU, &BarcodeFrame::OnContextMenu, this);
    Bind(wxEVT_MENU, &BarcodeFrame::OnMenuCommand, this, 10000, 20000);
    Bind(wxEVT_CHECKBOX, &BarcodeFrame::OnCheckBox, this, kDeviceCheck);
    Bind(wxEVT_BUTTON, &BarcodeFrame::OnConfigButton, this, kConfigButton);
}

void BarcodeFrame::InitMarksManager() {
    const bool first = !manager_;
    int32_t previous = -1;
    if (first) {
        manager_ = std::make_unique<BarcodePDFManager>(FilePath(logoPath_.nativePath().c_str()));
        if (!manager_->tool()) {
            manager_.reset();
            return;
        }
        const FilePath settings(marksPath_.nativePath().c_str());
        manager_->LoadMarkSet(marksPath_.getPath().empty() ? nullptr : &settings,
                              BarcodePDFManager::DefaultMarks::Added,
                              BarcodePDFManager::UnreferencedMarks::Removed, nullptr);
    } else {
        if (manager_->slotSet(0))
            previous = manager_->slotSet(0)->getPreviewRecord();
        manager_->UpdateCurrentPage();
        manager_->ReloadPageMarkSettings();
    }
    if (QVXSystem::Instance().GetEditorFlag())
        manager_->RegenerateBarcodes();
    manager_->RebuildMarkSets(monthPointers_.data(), BarcodePDFManager::RecordCount::Taken);
    const int preview = BarcodeFrameReadInt(L"BCReplacePreview", 1);
    manager_->SetRecord(first ? (preview ? 0 : -1) : previous);
}

DlgBarCodeBase* BarcodeFrame::GetPanel(int index) {
    if (!notebook_)
        return nullptr;
    if (index < 0)
        index = notebook_->GetSelection();
    switch (index) {
    case 0:
        return text_;
    case 1:
        return barcode_;
    case 2:
        return image_;
    case 3:
        return mark_;
    default:
        return nullptr;
    }
}

bool BarcodeFrame::IsImagePageShown() {
    return notebook_ && notebook_->GetSelection() == 2;
}

void BarcodeFrame::InitAfterOpen() {
    if (!manager_ || closed_)
        return;
    std::vector<ColorEntry> colors;
    view_->GetPageColors(colors);
    text_->SetColorList(colors, ColorListPreview::Kept);
    barcode_->SetColorList(colors, ColorListPreview::Kept);
    for (int i = 0; i < 4; ++i)
        if (DlgBarCodeBase* p = GetPanel(i))
            p->SetSashPosition(p->GetSashPosition());
    if (DlgBarCodeBase* p = GetPanel(-1)) {
        p->UpdateRecordPreview();
        p->UpdateControls();
    }
    FitListColumn(0);
}

void BarcodeFrame::ShowFrame() {
    // The colour choices hold the page's colours before showing: measured with the names they
    // show, the pages keep their size when the refresh after opening fills them again (filled
    // only then, the frame grew by their rows once shown).
    if (manager_ && !closed_) {
        std::vector<ColorEntry> colors;
        view_->GetPageColors(colors);
        text_->SetColorList(colors, ColorListPreview::Kept);
        barcode_->SetColorList(colors, ColorListPreview::Kept);
        if (DlgBarCodeBase* p = GetPanel(-1))
            p->UpdateControls();
    }
    BaseFrame::ShowFrame();
}

void BarcodeFrame::CloseFrame() {
    DBG_TRACE_SCOPE("BarcodeFrame::CloseFrame");
    if (closed_)
        return;
    closed_ = true;
    Unbind(wxEVT_SIZE, &BarcodeFrame::OnSize, this);
    if (list_) {
        list_->Unbind(wxEVT_LIST_ITEM_SELECTED, &BarcodeFrame::OnListSelection, this);
        list_->Unbind(wxEVT_LIST_ITEM_DESELECTED, &BarcodeFrame::OnListSelection, this);
    }
    if (notebook_)
        notebook_->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &BarcodeFrame::OnPageChanged, this);
    DialogWxBasic::PopTBEvtHandlers(this);
    cancelIdleRefresh();
    SavePrefs(L"BC");
    BarcodeFrameWriteInt(L"BCVDPDevice", deviceCheck_ && deviceCheck_->GetValue() ? 1 : 0);
    BarcodeFrameWriteInt(L"BCVDPTabNum", currentTab_);
    BarcodeFrameWriteInt(L"BCRiPanel_x", GetSize().x - splitter_->GetSashPosition());
    BarcodeFrameWriteInt(L"BCReplacePreview", manager_ && manager_->HasRecord() ? 1 : 0);
    {
        PREFString q;
        q.Init(L"BCQarnConfigPath", Preferences::Instance());
        q.Set(qarnPath_.getPath());
    }
    text_->WritePreferences();
    barcode_->WritePreferences();
    image_->WritePreferences();
    mark_->ReleaseShared();
    replace_->SaveLayout();
    Shutdown();
    if (manager_) {
        if (manager_->tool())
            CachedBitmap::Instance()->RemoveBmp(manager_->tool()->getPDDoc());
        if (VDPMarkSet* set = manager_->markSet()) {
            set->setLanguage(LanguageIndexOfCode(
                wxString(QVXSystem::Instance().GetLanguage()).utf8_string().c_str()));
            set->setIVDP(deviceCheck_ && deviceCheck_->GetValue() ? 1 : 0);
        }
        if (!marksPath_.getPath().empty()) {
            const FilePath settings(marksPath_.nativePath().c_str());
            manager_->SaveMarkSet(&settings);
        }
        if (manager_->tool() && manager_->CountVariableBarcodes() > 0)
            manager_->tool()->assignVDPMarksOCG(manager_->currentPage());
    }
    // The view's objects go before the manager they point to; the marks stay in the page.
    if (view_)
        view_->ReleaseManager();
    // Every page lets go of the manager and of the mark set in it: hiding the window below
    // moves the focus, and a page's focus handler must not read them once they are gone.
    for (DlgBarCodeBase* p : {GetPanel(0), GetPanel(1), GetPanel(2)})
        if (p)
            p->setManager(nullptr);
    if (mark_)
        mark_->SetManager(nullptr, DlgMark::Controls::Kept);
    if (replace_)
        replace_->ReleaseManager();
    manager_.reset();
    if (owner_)
        owner_->Event(L"BarcodeFrameClosed", 0, int(id()), 0);
    if (IsIconized())
        Iconize(false);
    Hide();
    Destroy();
}

void BarcodeFrame::Event(const std::wstring& name, int value, int, int flag) {
    DBG_TRACE_SCOPE("BarcodeFrame::Event");
    if (name == L"DoClose") {
        Close(true);
    } else if (name == L"IgnoreContentDidChange") {
        ignoreContent_ = true;
    } else if (name == L"ConsiderContentDidChange") {
        ignoreContent_ = false;
    } else if (!manager_) {
        // A closed frame's handlers reached during idle processing change nothing.
        return;
    } else if (name == L"UpdateBCManager") {
        ignoreContent_ = true;
        manager_->RefreshPage();
        ignoreContent_ = false;
    } else if (name == L"BarcodeTypeWillChange") {
        view_->DeselectAll();
        if (handler_)
            handler_->UpdatePanels(nullptr);
        view_->InvalidateAll();
        SelectBCList();
    } else if (name == L"BarcodeDataChanged") {
        DlgBarCodeBase* panel = GetPanel(-1);
        if (handler_ && panel && panel->current())
            view_->ApplyDataChange(*panel->current(), flag);
    } else if (name == L"BarcodePositionChanged") {
        DlgBarCodeBase* panel = GetPanel(-1);
        if (!panel)
            return;
        const GEVPoint p = panel->GetPosition();
        if (view_->CountSelectedBarcodes() == 1) {
            view_->MoveSelectedBarcodes(p);
            if (handler_)
                handler_->UpdatePositionPanel();
        } else if (view_->HasSelectedAuxLine()) {
            view_->MoveSelectedAuxLines(p);
            if (handler_)
                handler_->UpdatePositionPanel();
        }
    } else if (name == L"DynImageSizeChanged") {
        ignoreContent_ = true;
        if (view_->CountSelectedBarcodes() > 0 && image_) {
            view_->ResizeSelectedImages(static_cast<DlgBarCodeBase*>(image_)->GetSize());
            if (handler_)
                handler_->UpdateImageInfo();
        }
        ignoreContent_ = false;
    } else if (name == L"UpdateBarcode") {
        view_->RegenerateBarcodes(GOBarcode::Drawing::AsIs);
    } else if (name == L"UpdateBarcodePreview") {
        view_->RegenerateBarcodes(GOBarcode::Drawing::Preview);
    } else if (name == L"SelectBCList") {
        SelectBCList();
    } else if (name == L"UpdateBCList") {
        UpdateBCList();
        SelectBCList();
    } else if (name == L"ReinitView") {
        view_->Rebuild(nullptr);
        view_->ShowAuxLines(AuxLineChoice() ? AuxLineChoice()->GetSelection() : 0, GridSets());
    } else if (name == L"SetBCTextScalable") {
        view_->SetTextScalable(!(deviceCheck_ && deviceCheck_->GetValue()));
    } else if (name == L"NumPagesDidChange") {
        UpdatePageStatus();
        UpdatePageButtons();
    } else if (name == L"VDPMarksDidReplace") {
        if (!marksPath_.getPath().empty()) {
            const FilePath settings(marksPath_.nativePath().c_str());
            manager_->SaveMarkSet(&settings);
        }
        InitMarksManager();
        mark_->SetManager(manager_.get(), DlgMark::Controls::Kept);
        view_->Rebuild(manager_.get());
        view_->ShowAuxLines(AuxLineChoice() ? AuxLineChoice()->GetSelection() : 0, GridSets());
    } else if (name == L"LayoutChanged") {
        for (int i = 0; i < 4; ++i)
            if (DlgBarCodeBase* p = GetPanel(i))
                p->KeepUpperPaneWhole();
        if (rightPanel_) {
            fitNotebookToPages();
            fitMinimumSize();
        }
        Layout();
        // The scrolled pages take their new rows whatever the frame's size.
        for (size_t i = 0; notebook_ && i < notebook_->GetPageCount(); ++i)
            if (auto* pane = dynamic_cast<ScrolledColumn*>(notebook_->GetPage(i)))
                pane->Refit();
    } else if (name == L"SelectionChanges") {
        if (handler_)
            handler_->UpdatePanels(nullptr);
    } else if (name == L"DoColorPipette") {
        pipetteTarget_ = value;
        endPipettes();
        GEVMatrix m;
        view_->GetPageMatrix(m);
        colorPipette_->Start(*view_, m, this, manager_.get());
    } else if (name == L"HdlColorPipette finished") {
        if (DlgBarCodeBase* panel = GetPanel(-1))
            panel->SetPickedColor(colorPipette_->pickedColor(), pipetteTarget_);
    } else if (name == L"DoLinePipette") {
        // Only the text and barcode pages choose a line colour.
        const int page = notebook_ ? notebook_->GetSelection() : -1;
        DlgBarCode* panel = page == 0 ? static_cast<DlgBarCode*>(text_)
                            : page == 1 ? static_cast<DlgBarCode*>(barcode_)
                                        : nullptr;
        if (panel) {
            endPipettes();
            GEVMatrix m;
            view_->GetPageMatrix(m);
            linePipette_->Start(*view_, m, panel, manager_.get(), view_);
        }
    } else if (name == L"DoUndoRedo") {
        UndoRedo(value > 0 ? UndoStep::Undo : UndoStep::Redo);
    } else if (name == L"CSVChanged") {
        if (value == 1)
            csvLoaded_ = true;
        manager_->RebuildMarkSets(monthPointers_.data(),
                                  value == 1 ? BarcodePDFManager::RecordCount::Taken
                                             : BarcodePDFManager::RecordCount::Kept);
        if (manager_->HasRecord()) {
            view_->RegenerateBarcodes(GOBarcode::Drawing::Preview);
            view_->InvalidateAll();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// BaseFrame's operations

void BarcodeFrame::FitView(bool width) {
    if (view_)
        view_->ZoomTo(width ? 5 : 6);
}

void BarcodeFrame::OnZoomWindow() {
    if (view_)
        view_->StartZoomRect();
}

void BarcodeFrame::OnLastView() {
    if (view_)
        view_->ZoomTo(7);
}

void BarcodeFrame::OnAddObject() {
    if (notebook_ && notebook_->GetSelection() < 3)
        AddBarcodeAt(-1, -1);
}

void BarcodeFrame::OnDeleteObject() {
    if (view_ && handler_ && view_->HasSelectedBarcode())
        handler_->DeleteSelected();
}

void BarcodeFrame::OnRotateObject() {
    if (view_ && handler_ && view_->HasSelectedBarcode())
        handler_->StartRotate();
}

void BarcodeFrame::OnTapeMeasure() {
    if (view_)
        view_->StartTapeMeasure();
}

void BarcodeFrame::OnAutoStart(bool checked) {
    AVAppSetNamedValue("KRVSAutoVDP", checked ? 0 : 2);
}

bool BarcodeFrame::HandleKey(wxKeyEvent& event) {
    return view_ ? view_->HandleKeyEvent(event) : true;
}

void BarcodeFrame::OnUnitChanged() {
    if (DlgBarCodeBase* p = GetPanel(-1))
        p->UpdateControls();
}

void BarcodeFrame::OnAuxLineChanged(int selection, GridSetList* grids) {
    if (view_ && manager_)
        view_->ShowAuxLines(selection, grids);
}

int BarcodeFrame::GetCurrentPage() {
    return manager_ ? manager_->currentPage() : 0;
}

int BarcodeFrame::GetPageCount() {
    return manager_ && manager_->tool() ? manager_->tool()->numPages() : 0;
}

std::string BarcodeFrame::GetHelpId() {
    switch (notebook_ ? notebook_->GetSelection() : -1) {
    case 0:
        return "ID_Barcode_Text";
    case 1:
        return "ID_Barcode_Barcode";
    case 2:
        return "ID_Barcode_Image";
    case 3:
        return "ID_Barcode_Placeholders";
    default:
        return "ID_Barcode_PDFVT";
    }
}

PDDoc BarcodeFrame::GetPDDoc() {
    return manager_ && manager_->tool() ? manager_->tool()->getPDDoc() : nullptr;
}

AVDoc BarcodeFrame::GetAVDoc() {
    return manager_ ? manager_->avDoc() : nullptr;
}

void BarcodeFrame::GoToPage(int page) {
    BaseFrame::GoToPage(page);
}

// ---------------------------------------------------------------------------------------------
// Sizes

void BarcodeFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!manager_ || !view_ || lastWidth_ == 0)
        return;
    const wxSize s = event.GetSize();
    const int dh = s.y - lastHeight_;
    lastWidth_ = s.x;
    lastHeight_ = s.y;
    // The view keeps its page fitted itself, once it has its new size: here, before the panes
    // are laid out, its visible part is still the old one.
    mark_->ResizeBy(0, dh);
    replace_->ResizeBy(0, dh);
}

void BarcodeFrame::OnSplitterPosChanging(wxSplitterEvent& event) {
    if (event.GetEventObject() == splitter_) {
        sashDragging_ = true;
        // The sash stops where the right-hand panel reaches its widest.
        const int least = splitter_->GetClientSize().x - 2 * splitter_->GetBorderSize() -
                          splitter_->GetSashSize() - widestRightPanel();
        if (event.GetSashPosition() >= 0 && event.GetSashPosition() < least)
            event.SetSashPosition(least);
    }
    event.Skip();
}

void BarcodeFrame::OnSplitterPosChanged(wxSplitterEvent& event) {
    event.Skip();
    if (event.GetEventObject() != splitter_ || lastWidth_ == 0)
        return;
    const int now = event.GetSashPosition();
    if (sashDragging_ && now != sashPosition_) {
        const int d = sashPosition_ - now;
        for (int i = 0; i < 3; ++i)
            if (DlgBarCodeBase* p = GetPanel(i))
                p->ResizeContents(d);
        mark_->ResizeBy(d, 0);
        replace_->ResizeBy(d, 0);
        FitListColumn(0);
        sashDragging_ = false;
    }
    sashPosition_ = now;
}
