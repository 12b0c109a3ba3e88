#include "tools/compare/cmp_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "base/preferences.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/tool_data_versions.h"
#include "settings/report_preferences.h"
#include "tools/compare/cmp_config_file.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_docs_view.h"
#include "tools/compare/cmp_report.h"
#include "tools/compare/cmp_report_settings.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"
#include "tools/compare/cmp_view.h"
#include "toolui/compare_report_service.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_frame_factory.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

wxBEGIN_EVENT_TABLE(CMPFrame, BaseFrame)
    EVT_BUTTON(CMPFrame::kAddDoc, CMPFrame::OnButton)
    EVT_BUTTON(CMPFrame::kRemoveDoc, CMPFrame::OnButton)
    EVT_BUTTON(CMPFrame::kModeA, CMPFrame::OnButton)
    EVT_BUTTON(CMPFrame::kModeB, CMPFrame::OnButton)
    EVT_BUTTON(CMPFrame::kModeGrey, CMPFrame::OnButton)
    EVT_BUTTON(CMPFrame::kModeInverse, CMPFrame::OnButton)
    EVT_BUTTON(CMPFrame::kModeHighlight, CMPFrame::OnButton)
    EVT_CHOICE(CMPFrame::kBoxChoice, CMPFrame::OnChoice)
    EVT_CHECKBOX(CMPFrame::kOutputIntent, CMPFrame::OnCheck)
wxEND_EVENT_TABLE()

namespace {

const char* const kCmpFrameTitle = "Tovanex Folioprep 2021";

// The documents-view width key of the layout.
const wchar_t* cmpDocsWidthKey(bool normal) {
    return normal ? L"CMPDocsViewWidth" : L"CMPDocsViewWidth1Page";
}

} // namespace

CMPFrame::CMPFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
                   const FilePath& resultFile, const wxPoint& pos, const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, true, true) {
    DBG_TRACE_SCOPE("CMPFrame::CMPFrame");
    bool failed = false;
    if (!resultFile.empty() && resultFile.exists())
        failed = !LoadResultFile(resultFile, title);
    if (resultFile_)
        docSet_ = std::make_unique<CMPDocSet>(resultFile_->surfaceA(), 0, resultFile_->surfaceB(),
                                              0, resultFile_->colors(), 3);
    else if (!failed && doc)
        docSet_ = std::make_unique<CMPDocSet>(3, doc);
    if (docSet_ && !docSet_->docA())
        docSet_.reset();
    if (!docSet_)
        return;
    InitFrame(doc);
    if (resultFile_) {
        viewMode_ = 4;
        docSet_->setViewMode(5);
        view_->UpdatePage();
    }
    MarkModeButton(true);
}

CMPFrame::~CMPFrame() {
    // The views point into the set and the containers: they go first.
    DestroyChildren();
    handler_.reset();
    docSet_.reset();
    resultFile_.reset();
}

bool CMPFrame::LoadResultFile(const FilePath& file, const wxString& title) {
    auto reader = std::make_unique<CMPConfigFile>(file);
    if (reader->usable()) {
        resultFile_ = std::move(reader);
        return true;
    }
    std::wstring text;
    const AnyInfo& info = reader->info();
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const wchar_t* m = info.getMessageW(i, &severity, &code);
        if (!text.empty())
            text += L"\n";
        text += m ? m : L"";
    }
    if (text.empty())
        text = QVXProperties::Instance().GetString("IDS_FILE_READ_ERR") + L" " + file.wide();
    KVFPMessageDlg box(this, text, title, wxOK | wxICON_ERROR);
    box.ShowModal();
    return false;
}

void CMPFrame::InitFrame(AVDoc doc) {
    container_.Add(docSet_->pdDocA(), true);
    if (PDDoc b = docSet_->pdDocB()) {
        container_.currentDocument = b;
        container_.Add(b, true);
    }
    AddPDFOutButton(false);
    if (ToolBar()) {
        QVXDlgUtil util;
        ToolBar()->SetToolShortHelp(BaseFrameLayout::kPDFOut, util.GetText("IDS_TT_CMPREP"));
    }
    AddTapeMeasureButton();
    AddToolBarSpacer(15);
    CreateAutoStartCheck();
    AddHelpButton();
    if (ToolBar())
        ToolBar()->Realize();
    if (AutoStartCheck())
        AutoStartCheck()->SetValue(IsAutoCompareOn());
    UpdatePageStatus();
    CreateControls();
    handler_ = std::make_unique<CMPEventHandler>(view_, this);
    docSet_->SetBoxKind(GetBoxKind());
    view_->SetDocuments(&container_, docSet_.get(), resultFile_.get());
    LoadWindowState(L"CMP");
    PREFInt width;
    width.Init(cmpDocsWidthKey(layoutNormal_), Preferences::Instance());
    if (width.Get() < 100)
        width.Set(200);
    // The documents pane is never narrower than the control panel needs for its buttons.
    const wxSize panelNeeds = panel_->GetBestSize();
    mainSplitter_->SetMinimumPaneSize(panelNeeds.GetWidth());
    mainSplitter_->SetSashPosition(std::max(width.Get(), panelNeeds.GetWidth()));
    // The colour list keeps its height when the window grows; the document lists take the rest.
    sideSplitter_->SetSashGravity(1.0);
    const int listRows = 4 * grid_->GetDefaultRowSize();
    sideSplitter_->SetSashPosition(
        std::max(150, GetClientSize().GetHeight() - panelNeeds.GetHeight() - listRows));
    UpdateColorList();
    FitToHostView(doc);
    if (resultFile_) {
        addButton_->Enable(false);
        removeButton_->Enable(false);
    }
    UpdateTitle();
    SetMinSize(wxSize(500, 400));
    EnableControls();
    RegisterNotifications();
}

bool CMPFrame::WantsNotification(NSelector selector) {
    return selector == AVDocDidOpenNSEL || selector == AVDocWillCloseNSEL ||
           selector == AVPageViewDidChangeNSEL || selector == PDPageContentsDidChangeNSEL ||
           selector == PDDocDidChangePagesNSEL;
}

void CMPFrame::UpdateTitle() {
    wxString title = wxString(kCmpFrameTitle) + " - " +
                     QVXProperties::Instance().GetWxString("IDS_CMPNAME");
    FilePath path;
    if (docSet_ && docSet_->docA() && docSet_->docA()->getPath(path) && !path.empty())
        title += " - " + wxString(path.getFileName().wide());
    SetTitle(title);
}

int CMPFrame::GetBoxKind() const {
    static const int kinds[3] = {3, 2, 4};
    const int s = boxChoice_ ? boxChoice_->GetSelection() : 0;
    return kinds[s >= 0 && s <= 2 ? s : 0];
}

void CMPFrame::EnableControls() {
    const bool b = docSet_ && docSet_->docB();
    for (size_t i = 1; i < modeButtons_.size(); ++i)
        modeButtons_[i]->Enable(b);
    if (ToolBar())
        ToolBar()->EnableTool(BaseFrameLayout::kPDFOut, b);
    if (outIntent_)
        outIntent_->Enable(docSet_ && ((docSet_->docA() && docSet_->docA()->hasOutputIntents()) ||
                                       (b && docSet_->docB()->hasOutputIntents())));
}

void CMPFrame::MarkModeButton(bool pressed) {
    if (viewMode_ < 0 || viewMode_ >= 5 || size_t(viewMode_) >= modeButtons_.size())
        return;
    const wxBitmap& image = modeImages_[2 * viewMode_ + (pressed ? 1 : 0)];
    if (image.IsOk())
        modeButtons_[size_t(viewMode_)]->SetBitmap(image);
}

void CMPFrame::OnButtonId(int id) {
    if (!docSet_)
        return;
    switch (id) {
    case kAddDoc: {
        FilePath path;
        if (!resultFile_ && docSet_->docA()->getPath(path) && !path.empty() &&
            docsB_->OpenDocsFileDialog(false, path.getDirectory().wide(), false))
            AddDestDoc();
        break;
    }
    case kRemoveDoc:
        docsB_->DeleteSelectedDoc();
        docsB_->UpdateLayout();
        break;
    default:
        if (id >= kModeA && id <= kModeHighlight) {
            MarkModeButton(false);
            viewMode_ = id - kModeA;
            MarkModeButton(true);
            docSet_->setViewMode(docSet_->docB() ? viewMode_ + 1 : 1);
            view_->UpdatePage();
        }
    }
}

void CMPFrame::OnButton(wxCommandEvent& event) {
    OnButtonId(event.GetId());
    event.Skip();
}

void CMPFrame::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("CMPFrame::OnChoice");
    if (event.GetId() != kBoxChoice || !docSet_)
        return;
    docSet_->SetBoxKind(GetBoxKind());
    if (resultFile_)
        view_->AddClipBoxes(resultFile_.get(), docSet_->boxA(), true);
    view_->ClearCache();
    view_->UpdatePage();
    view_->ZoomTo(4);
}

void CMPFrame::OnCheck(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("CMPFrame::OnCheck");
    if (event.GetId() != kOutputIntent || !docSet_)
        return;
    docSet_->SetUseOutputIntent(outIntent_->GetValue());
    view_->ClearCache();
    view_->UpdatePage();
}

void CMPFrame::AddDestDoc() {
    PDDoc b = container_.currentDocument;
    if (!b || !docSet_)
        return;
    const int page = GetPageCount() == PDDocGetNumPages(b) ? docSet_->pageA() : 0;
    container_.currentPage = page;
    docSet_->PairWith(b, page);
    docsB_->ShowDocPages(b, page);
    if (docSet_->viewMode() != 1)
        view_->UpdatePage();
    UpdateColorList();
    EnableControls();
    docsB_->UpdateLayout();
}

void CMPFrame::OnSelectedPageChanged(int mode) {
    const int before = docSet_->viewMode();
    DocContainer& c = mode == 2 ? containerA_ : container_;
    bool refit = false;
    if (c.currentDocument) {
        if (c.currentPage < 0)
            return;
        if ((AVSysGetModifiers() & 1) || mode != 2) {
            docSet_->PairWith(c.currentDocument, c.currentPage);
        } else {
            GoToPageAndRefit(c.currentPage);
            refit = true;
        }
    } else {
        docSet_->DropB();
    }
    if (docSet_->viewMode() != before)
        OnButtonId(kModeA);
    else if (docSet_->viewMode() != 1)
        view_->UpdatePage();
    if (!refit) {
        view_->UpdatePage();
        UpdateColorList();
        EnableControls();
    }
}

void CMPFrame::SelectPageAfterExpand(int mode) {
    if (mode == 3 && docSet_->pdDocB())
        docsB_->ShowDocPages(docSet_->pdDocB(), docSet_->pageB());
    else
        docsA_->ShowDocPages(docSet_->pdDocA(), docSet_->pageA());
}

void CMPFrame::GoToPageAndRefit(int page) {
    double before[4];
    std::copy(docSet_->boxA(), docSet_->boxA() + 4, before);
    view_->GoToHostPage(page);
    bool near = true;
    for (int i = 0; i < 4; ++i)
        near = near && std::abs(docSet_->boxA()[i] - before[i]) <= 10;
    if (near)
        return;
    GEVRect visible, extent;
    view_->get_VisibleRect(visible);
    view_->GetExtent(extent);
    const double rw = extent.width > 0 ? visible.width / extent.width : 1;
    const double rh = extent.height > 0 ? visible.height / extent.height : 1;
    FitView(!(rh < rw));
}

void CMPFrame::OnHostPageChanged(int pageNumber) {
    if (!docSet_ || pageNumber < 0 || suspended_)
        return;
    docSet_->SetPageA(pageNumber);
    container_.currentPage = pageNumber;
    docsA_->ShowDocPages(docSet_->pdDocA(), docSet_->pageA());
    if (docSet_->pdDocB())
        docsB_->ShowDocPages(docSet_->pdDocB(), docSet_->pageB());
    view_->UpdatePage();
    UpdateColorList();
    EnableControls();
    ShowCurrentPage();
}

void CMPFrame::OnDocumentChanged(PDDoc doc) {
    if (!docSet_)
        return;
    if (!suspended_ && doc == docSet_->pdDocA()) {
        view_->ClearCache();
        view_->RedrawAll();
    }
    if (doc == docSet_->pdDocA())
        docsA_->UpdateDoc(doc);
    if (doc == docSet_->pdDocB())
        docsB_->UpdateDoc(doc);
}

void CMPFrame::OnDocumentOpened(AVDoc doc) {
    if (docsB_ && !resultFile_)
        docsB_->AddHostDocument(doc);
}

void CMPFrame::OnOtherDocumentClosing(AVDoc doc) {
    RemoveClosingDoc(doc);
}

void CMPFrame::RemoveClosingDoc(AVDoc doc) {
    if (!docSet_ || !docsB_)
        return;
    PDDoc pd = doc ? AVDocGetPDDoc(doc) : nullptr;
    const bool wasB = pd && pd == docSet_->pdDocB();
    // The partner's own document object goes first: the list then gives the host's back.
    if (wasB) {
        if (docSet_->viewMode() != 1)
            OnButtonId(kModeA);
        docSet_->DropB();
    }
    docsB_->RemoveDoc(doc);
    if (wasB) {
        view_->UpdatePage();
        UpdateColorList();
        EnableControls();
    }
}

void CMPFrame::FitToHostView(AVDoc) {
    // The compare view shows its whole page; the host's zoom is not taken over.
    view_->ZoomTo(4);
}

void CMPFrame::ShowFrame() {
    BaseFrame::ShowFrame();
    if (!docSet_)
        return;
    // The page is fitted to the view at the size the window came up with, once it has it.
    Layout();
    view_->ZoomTo(4);
    const uint32_t frameId = id();
    CallAfter([frameId] {
        if (auto* f = dynamic_cast<CMPFrame*>(BaseFrame::FromId(frameId)); f && f->view_) {
            f->Layout();
            // The two document lists share their pane evenly.
            const wxSize pane = f->docSplitter_->GetClientSize();
            const int length = f->layoutNormal_ ? pane.GetWidth() : pane.GetHeight();
            f->docSplitter_->SetSashPosition((length - f->docSplitter_->GetSashSize()) / 2);
            f->view_->ZoomTo(4);
        }
    });
    docsA_->ShowDocPages(docSet_->pdDocA(), docSet_->pageA());
    if (docSet_->pdDocB())
        docsB_->ShowDocPages(docSet_->pdDocB(), docSet_->pageB());
}

PDDoc CMPFrame::GetPDDoc() {
    return docSet_ ? docSet_->pdDocA() : nullptr;
}

AVDoc CMPFrame::GetAVDoc() {
    return docSet_ ? docSet_->hostView() : nullptr;
}

int CMPFrame::GetCurrentPage() {
    return docSet_ ? docSet_->pageA() : 0;
}

int CMPFrame::GetPageCount() {
    return docSet_ && docSet_->docA() ? docSet_->docA()->numPages() : 0;
}

void CMPFrame::ZoomStep(bool in) {
    if (view_)
        view_->ZoomTo(in ? 2 : 3);
}

void CMPFrame::OnZoomWindow() {
    if (view_)
        view_->StartZoomRect();
}

void CMPFrame::FitView(bool width) {
    if (view_)
        view_->ZoomTo(width ? 5 : 6);
}

void CMPFrame::OnLastView() {
    if (view_)
        view_->ZoomTo(7);
}

void CMPFrame::OnTapeMeasure() {
    if (view_)
        view_->StartTapeMeasure();
}

void CMPFrame::OnAutoStart(bool checked) {
    SetAutoCompare(checked);
}

bool CMPFrame::HandleKey(wxKeyEvent& event) {
    return view_ ? view_->HandleKeyEvent(event) : true;
}

void CMPFrame::UpdateFrame() {
    UpdateColorList();
}

void CMPFrame::CloseFrame() {
    if (closed_)
        return;
    closed_ = true;
    if (docSet_) {
        SaveWindowState(L"CMP");
        PREFInt box, intent, width;
        box.Init(L"CMPBox", Preferences::Instance());
        box.Set(boxChoice_ ? boxChoice_->GetSelection() : 0);
        intent.Init(L"CMPOutIntent", Preferences::Instance());
        intent.Set(outIntent_ && outIntent_->GetValue() ? 1 : 0);
        width.Init(cmpDocsWidthKey(layoutNormal_), Preferences::Instance());
        width.Set(mainSplitter_->GetSashPosition());
    }
    Shutdown();
    // The window may still paint until it is destroyed: the view lets go of the set first.
    if (view_)
        view_->SetDocuments(&container_, nullptr, nullptr);
    container_.CloseAll();
    containerA_.CloseAll();
    docSet_.reset();
    resultFile_.reset();
    TellOwnerClosed(*this, L"CMPFrameClosed");
    if (IsIconized())
        Iconize(false);
    Hide();
    Destroy();
}

void CMPFrame::Event(const std::wstring& name, int a, int b, int c) {
    DBG_TRACE_SCOPE("CMPFrame::Event");
    if (name == L"DoClose") {
        CloseFrame();
    } else if (name == L"EnableControls") {
        EnableControls();
    } else if (name == L"IgnoreContentDidChange") {
        suspended_ = true;
    } else if (name == L"ConsiderContentDidChange") {
        suspended_ = false;
    } else if (name == L"ListUpdate") {
        if (grid_)
            grid_->Refresh();
    } else if (name == L"SelectedPageDidChange") {
        OnSelectedPageChanged(a);
    } else if (name == L"SelectPageAfterExpand") {
        SelectPageAfterExpand(a);
    } else if (name == L"AddDestDoc") {
        AddDestDoc();
    } else if (name == L"UpdatePageInfo") {
        ShowCurrentPage();
        UpdateColorList();
    } else if (name == L"AddDocByMenu") {
        OnButtonId(kAddDoc);
    } else if (name == L"ChangePageByKey") {
        wxToolBar* bar = ToolBar();
        const int current = GetCurrentPage();
        if ((a == 3 || a == 14) && bar && bar->GetToolEnabled(BaseFrameLayout::kPrevPage))
            GoToPage(current - 1);
        else if ((a == 4 || a == 15) && bar && bar->GetToolEnabled(BaseFrameLayout::kNextPage))
            GoToPage(current + 1);
    } else if (name == L"SelectedDocDelete") {
        if (docSet_ && docSet_->pdDocB() && docSet_->pdDocB() == container_.currentDocument) {
            container_.currentDocument = nullptr;
            if (docSet_->viewMode() != 1)
                OnButtonId(kModeA);
            docSet_->DropB();
            view_->UpdatePage();
            UpdateColorList();
            EnableControls();
        }
    } else if (name == L"ChangeViewByKey") {
        if (a > 49 && !modeButtons_[1]->IsEnabled())
            return;
        int id = kModeA;
        if (a == 50 || a == 326)
            id = kModeB;
        else if (a == 51 || a == 327)
            id = kModeGrey;
        else if (a == 52 || a == 328)
            id = kModeInverse;
        else if (a == 53 || a == 329)
            id = kModeHighlight;
        OnButtonId(id);
    } else if (name == L"ShowSelPoint" || name == L"DocsViewButtDown" ||
               name == L"ExpanderWasHit") {
        // The point readout and the inks at a point are not shown by this window.
    } else if (DBG_IS_ENABLED(DBG::LEVEL_INFO, "CMPFrame::Event")) {
        DBG_TRACE(DBG::LEVEL_INFO, "CMPFrame::Event", "unknown message = " << std::string(name.begin(), name.end()));
    }
    (void)b;
    (void)c;
}

// --- The colour list ---

int CMPFrame::ColorRowCount() const {
    return int(rowShown_.size());
}

bool CMPFrame::RowShown(int row) const {
    return row >= 0 && row < ColorRowCount() && rowShown_[size_t(row)] != 0;
}

void CMPFrame::UpdateColorList() {
    if (!grid_ || !docSet_)
        return;
    SColTable* all = docSet_->docB() ? docSet_->GetColors() : docSet_->GetColorsA();
    if (!docSet_->docB()) {
        // One document: its inks, every one of them shown.
        all = docSet_->GetColorsA();
    }
    const int p = docSet_->docB() ? docSet_->CountProcess() : 0;
    const int s = docSet_->docB() ? docSet_->CountSpot() : 0;
    const int t = docSet_->docB() ? docSet_->CountTransparent() : 0;
    const int rp = p > 0 ? p + 1 : 0, rs = s > 0 ? s + 1 : 0, rt = t > 0 ? t + 1 : 0;
    const int rows = docSet_->docB() ? rp + rs + rt : (all ? all->getCount() : 0);
    grid_->BeginBatch();
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    grid_->AppendRows(rows);
    rowShown_.assign(size_t(rows), 1);
    QVXDlgUtil util;
    auto setRow = [&](int row, const wxString& text, bool shown) {
        grid_->SetCellValue(row, 0, shown ? wxString(wxUniChar(0x2611)) : wxString(wxUniChar(0x2610)));
        grid_->SetCellValue(row, 1, text);
        rowShown_[size_t(row)] = shown ? 1 : 0;
    };
    if (!docSet_->docB()) {
        for (int i = 0; i < rows; ++i)
            setRow(i, wxString::FromUTF8(all->at(i)->getName() ? all->at(i)->getName() : ""), true);
    } else {
        int row = 0;
        auto group = [&](int count, bool allShown, const char* title, auto member) {
            if (count <= 0)
                return;
            setRow(row++, wxString::FromUTF8(title), allShown);
            for (int i = 0; i < all->getCount(); ++i) {
                const SColor* c = all->at(i);
                if (member(i, c))
                    setRow(row++, "   " + wxString::FromUTF8(c->getName() ? c->getName() : ""),
                           c->getOutput() != 2);
            }
        };
        group(p, docSet_->AllProcessShown(), "CMYK",
              [&](int i, const SColor*) { return i < p; });
        const int n = all->getCount();
        group(s, docSet_->AllSpotShown(), "Spot", [&](int i, const SColor*) {
            return i >= p && i < n - t;
        });
        group(t, docSet_->AllTransparentShown(), "Transparent / Dieline",
              [&](int i, const SColor*) { return i >= n - t; });
    }
    grid_->EndBatch();
    LayoutColumns();
}

void CMPFrame::LayoutColumns() {
    if (!grid_)
        return;
    const int w = std::max(60, grid_->GetClientSize().GetWidth());
    grid_->SetColSize(0, 23);
    grid_->SetColSize(1, w - 23);
}

void CMPFrame::ToggleColorRow(int row) {
    if (!docSet_ || !docSet_->docB() || row < 0 || row >= ColorRowCount())
        return;
    docSet_->GetColors();
    const bool shown = RowShown(row);
    const int p = docSet_->CountProcess(), s = docSet_->CountSpot(),
              t = docSet_->CountTransparent();
    const int P = p > 0 ? p + 1 : 0, S = s > 0 ? s + 1 : 0, T = t > 0 ? t + 1 : 0;
    SColTable* all = docSet_->GetColors();
    if (row == 0 && P > 0)
        docSet_->ShowProcess(!docSet_->AllProcessShown());
    else if ((row == 0 || row == P) && S > 0)
        docSet_->ShowSpot(!docSet_->AllSpotShown());
    else if (row == P + S && T > 0)
        docSet_->ShowTransparent(!docSet_->AllTransparentShown());
    else {
        const bool spot = S > 0 && P < row && row < P + S;
        const bool transparent = T > 0 && P + S < row && row < P + S + T;
        const int g = transparent ? 1 + (P > 0) + (S > 0) : spot ? 1 + (P > 0) : 1;
        if (SColor* c = all->at(row - g))
            c->setOutput(shown ? 2 : 0);
    }
    view_->ClearCache();
    view_->UpdatePage();
    UpdateColorList();
}

void CMPFrame::OnGridClick(wxGridEvent& event) {
    if (event.GetCol() == 0 && !event.ControlDown())
        ToggleColorRow(event.GetRow());
    event.Skip();
}

// --- The report ---

void CMPFrame::DoPDFOut() {
    // Shift writes the report at once with the stored settings.
    RunReport(!(AVSysGetModifiers() & 1));
}

void CMPFrame::RunReport(bool askSettings) {
    DBG_TRACE_SCOPE("CMPFrame::DoPDFOut");
    if (!docSet_ || !docSet_->docB())
        return;
    // "CJKFonts.pdf" and "Icons.pdf" come with the tool set's configuration folder.
    const std::string config = ToolEnvironment::Get()->ConfigFolder();
    CMPReport dialog(this, docSet_.get(), resultFile_ != nullptr);
    if (askSettings) {
        AVWindow modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(&dialog));
        const int answer = dialog.ShowModal();
        AcrobatEndModal(modal);
        if (answer != 5100)
            return;
    }
    const CompareReportSettings& settings = dialog.settings;
    int language = GetReportLanguage();
    char code[4];
    GetLanguageCode(unsigned(language), code);
    const std::string plugin = ToolEnvironment::Get()->PluginFolder();
    std::string table = plugin + "Locale/Report_" + code + ".properties";
    if (!FilePath(table.c_str()).exists()) {
        language = 0;
        table = plugin + "Locale/Report_ENU.properties";
    }
    CompareReportOptions options;
    options.a4 = settings.a4;
    options.lengthUnit = settings.lengthUnit;
    options.resolutionUnit = settings.resolutionUnit;
    options.language = language;
    options.tablePath = table;
    const std::string sep = !config.empty() && config.back() == '/' ? "" : "/";
    options.cjkFontFile = config + sep + "CJKFonts.pdf";
    options.iconsFile = config + sep + "Icons.pdf";
    options.backgroundFile = settings.templateFile;
    AnyInfo run;
    const FilePath folder(settings.reportFolder.c_str());
    bool ok = false;
    if (resultFile_) {
        const double* box = docSet_->boxA();
        const double r = resultFile_->resolution();
        const int w = int(std::trunc((box[2] - box[0]) * r / 72 + 0.5));
        const int h = int(std::trunc((box[3] - box[1]) * r / 72 + 0.5));
        resultFile_->BuildDiffMask(w, h, box, docSet_->GetColors());
        ok = docSet_->WriteResultReport(w, h, resultFile_->GetDiffMask(), 4, options, folder,
                                        nullptr, nullptr, true, run);
    } else {
        ok = docSet_->WriteReport(settings.precision, settings.resolution, false, false, options,
                                  settings.resolutionUnit == 1, dialog.pagesA, dialog.pagesB,
                                  folder, nullptr, nullptr, true, run);
    }
    lastReport_ = ok ? docSet_->ReportPath(folder) : std::string();
    dialog.SaveSettings();
    if (run.count() > 0 && !ok) {
        std::wstring text;
        for (int i = 0; i < run.count(); ++i) {
            int severity = 0;
            uint16_t c = 0;
            const wchar_t* m = run.getMessageW(i, &severity, &c);
            text += (text.empty() ? L"" : L"\n") + std::wstring(m ? m : L"");
        }
        KVFPMessageDlg box(this, text, GetTitle(), wxOK | wxICON_ERROR);
        box.ShowModal();
    }
}
