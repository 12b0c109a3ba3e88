/*
 * Runs the compare window, tying the page pair held in the document set to the view, the two
 * lists, the colour list and the mode buttons. A new page or partner goes into the set first, and
 * the view, colours and controls then read it from there. Without a document or a readable result
 * file there is no set and no controls are built, hence the null checks. viewMode_ counts from 0
 * like the buttons, while the set's own mode counts from 1. Closing detaches the view before the
 * set and the result file are released.
 */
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
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_popup_menu.h"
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
    EVT_SPLITTER_SASH_POS_CHANGED(CMPFrame::kMainSplitter, CMPFrame::OnSplitterPosChanged)
    EVT_SPLITTER_SASH_POS_CHANGED(CMPFrame::kSideSplitter, CMPFrame::OnHorizSplitterPosChanged)
    EVT_SPLITTER_DCLICK(wxID_ANY, CMPFrame::OnSplitterDClick)
    EVT_CONTEXT_MENU(CMPFrame::OnContextMenu)
    EVT_MENU_RANGE(10000, 20000, CMPFrame::OnMenu)
wxEND_EVENT_TABLE()

namespace {

const char* const kCmpFrameTitle = "Tovanex Folioprep 2021";

// The documents-view width key of the layout.
const wchar_t* cmpDocsWidthKey(bool normal) {
    // InitFrame reads and CloseFrame writes the width through this one choice of key, so each
    // layout gets back the width it was closed with.
    return normal ? L"CMPDocsViewWidth" : L"CMPDocsViewWidth1Page";
}

} // namespace

CMPFrame::CMPFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
                   const FilePath& resultFile, const wxPoint& pos, const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = true, .withNavigation = true}) {
    DBG_TRACE_SCOPE("CMPFrame::CMPFrame");
    bool failed = false;
    // A path that does not exist counts as no file, and the window goes on with doc. A file that
    // exists but cannot be read leaves the window without a set, even when doc is given.
    if (!resultFile.empty() && resultFile.exists())
        failed = !LoadResultFile(resultFile, title);
    if (resultFile_)
        docSet_ = std::make_unique<CMPDocSet>(resultFile_->surfaceA(), 0, resultFile_->surfaceB(),
                                              0, resultFile_->colors(), 3);
    else if (!failed && doc)
        docSet_ = std::make_unique<CMPDocSet>(3, doc);
    // The rest of the window takes document A for granted once there is a set, so a set without it
    // is dropped and the window stays empty.
    if (docSet_ && !docSet_->docA())
        docSet_.reset();
    if (!docSet_)
        return;
    InitFrame(doc);
    // A result file starts in the last mode: button 4 and set mode 5 are the same view. This has
    // to wait for InitFrame, which brings view_ and the controls into being.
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
    // The set was built on the result file's surfaces, so it is released before the file.
    docSet_.reset();
    resultFile_.reset();
}

bool CMPFrame::LoadResultFile(const FilePath& file, const wxString& title) {
    auto reader = std::make_unique<CMPConfigFile>(file);
    // The reader is kept only when it is usable. Otherwise its messages are joined, one to a line,
    // into a single box, and false keeps the constructor from falling back to the host document.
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
    // A reader that failed without a message still gets a text, with the file's path in it, so the
    // box is never blank.
    if (text.empty())
        text = QVXProperties::Instance().GetString("IDS_FILE_READ_ERR") + L" " + file.wide();
    KVFPMessageDlg box(this, text, title, wxOK | wxICON_ERROR);
    box.ShowModal();
    return false;
}

// The order matters: CreateControls comes before the steps that use the view, the lists and the
// box choice. Host notifications and size events are connected last, when the controls they act on
// exist and the sizes set here are done with.
void CMPFrame::InitFrame(AVDoc doc) {
    container_.Add(docSet_->pdDocA(), HostView::Open);
    if (PDDoc b = docSet_->pdDocB()) {
        container_.SetCurrentDocument(b);
        container_.Add(b, HostView::Open);
    }
    AddPDFOutButton(TemplateTool::Omitted);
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
    handler_ = std::make_unique<CMPEventHandler>(view_);
    docSet_->SetBoxKind(GetBoxKind());
    view_->SetDocuments(&container_, docSet_.get(), resultFile_.get());
    LoadWindowState(L"CMP");
    PREFInt width;
    width.Init(cmpDocsWidthKey(layoutNormal_), Preferences::Instance());
    // A stored width under 100 is replaced by 200, and the sash below still gets at least the
    // panel's measured width: with a panel 240 wide, 200 ends up as 240.
    if (width.Get() < 100)
        width.Set(200);
    // The documents pane is never narrower than the control panel needs for its buttons: that
    // least is the pane's own. As the splitter's it held the view as wide too, and the sash could
    // not go where the view's need allowed.
    ControlsMeasured();
    mainSplitter_->SetMinimumPaneSize(int(160 * DialogWxBasic::GetDisplayScale()));
    mainSplitter_->SetSashPosition(std::max(width.Get(), sideSplitter_->GetMinSize().x));
    WidenDocumentLists();
    // Read back from the splitter, which may have limited the position asked for. OnMouseWheel
    // uses this width to convert coordinates.
    docsWidth_ = mainSplitter_->GetSashPosition();
    UpdateColorList();
    FitToHostView(doc);
    // The pair of a result file is fixed by the file, so partners can be neither added nor
    // removed.
    if (resultFile_) {
        addButton_->Enable(false);
        removeButton_->Enable(false);
    }
    UpdateTitle();
    SetMinSize(wxSize(500, 400));
    // Room for the whole tool bar: narrower, its help and its "start automatically" box move
    // into the bar's overflow menu.
    KeepToolBarWhole(this);
    EnableControls();
    RegisterNotifications();
    frameSize_ = GetSize();
    Bind(wxEVT_SIZE, &CMPFrame::OnSize, this);
}

// Names the host events the frame takes part in: documents opening and closing, page turns, and
// changes to contents or pages. A handler for another event needs its selector added here.
bool CMPFrame::WantsNotification(NSelector selector) {
    return selector == AVDocDidOpenNSEL || selector == AVDocWillCloseNSEL ||
           selector == AVPageViewDidChangeNSEL || selector == PDPageContentsDidChangeNSEL ||
           selector == PDDocDidChangePagesNSEL;
}

void CMPFrame::UpdateTitle() {
    wxString title = wxString(kCmpFrameTitle) + " - " +
                     QVXProperties::Instance().GetWxString("IDS_CMPNAME");
    FilePath path;
    // A document without a path, such as one not yet saved, leaves the title at program and tool
    // name.
    if (docSet_ && docSet_->docA() && docSet_->docA()->getPath(path) && !path.empty())
        title += " - " + wxString(path.getFileName().wide());
    SetTitle(title);
}

int CMPFrame::GetBoxKind() const {
    static const int kinds[3] = {3, 2, 4};
    // The choice's position is mapped to the set's box number: position 1 gives 2. With no choice
    // control, or nothing selected (-1), the first entry's 3 is used.
    const int s = boxChoice_ ? boxChoice_->GetSelection() : 0;
    return kinds[s >= 0 && s <= 2 ? s : 0];
}

void CMPFrame::EnableControls() {
    const bool b = docSet_ && docSet_->docB();
    // Starts at 1 because the first mode shows document A alone and stays usable without a
    // partner. The report button, in contrast, needs both documents.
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
    // The images lie in pairs, normal then pressed, in the order of the modes: mode 3 pressed is
    // image 7. An image that did not load leaves the button as it was.
    const wxBitmap& image = modeImages_[2 * viewMode_ + (pressed ? 1 : 0)];
    if (image.IsOk())
        modeButtons_[size_t(viewMode_)]->SetBitmap(image);
}

// The one place that carries out a command id. Button clicks, view keys and the lists' menu events
// all come through here, so button images, viewMode_ and the set's mode change together.
void CMPFrame::OnButtonId(int id) {
    if (!docSet_)
        return;
    switch (id) {
    case kAddDoc: {
        FilePath path;
        // The file dialog starts in document A's folder, so nothing happens while A has no path.
        // AddDestDoc then pairs with the document that the dialog left current in container_.
        if (!resultFile_ && docSet_->docA()->getPath(path) && !path.empty() &&
            docsB_->OpenDocsFileDialog(ListedAs::Document, path.getDirectory().wide(),
                                       DocsView::Cff2Files::Refused))
            AddDestDoc();
        break;
    }
    case kRemoveDoc:
        docsB_->DeleteSelectedDoc();
        docsB_->UpdateLayout();
        break;
    default:
        // The mode ids must stay consecutive and in the order of the buttons, as viewMode_ is
        // their distance from kModeA. The old button is released before viewMode_ changes, because
        // MarkModeButton works on the current one. Without a partner the set stays in mode 1.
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
    // The set takes the new box first, since the clip boxes and the view read it from there. What
    // the view cached belongs to the old box and is cleared before the page is drawn again.
    docSet_->SetBoxKind(GetBoxKind());
    if (resultFile_)
        view_->AddClipBoxes(resultFile_.get(), docSet_->boxA(), CMPView::ClipBoxes::Replaced);
    view_->ClearCache();
    view_->UpdatePage();
    view_->ZoomTo(4);
}

void CMPFrame::OnCheck(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("CMPFrame::OnCheck");
    if (event.GetId() != kOutputIntent || !docSet_)
        return;
    // Output intents change the colours but not the box, so the cache is cleared and the zoom is
    // left alone.
    docSet_->SetUseOutputIntent(outIntent_->GetValue());
    view_->ClearCache();
    view_->UpdatePage();
}

void CMPFrame::AddDestDoc() {
    PDDoc b = container_.GetCurrentDocument();
    if (!b || !docSet_)
        return;
    // Documents of equal length are taken as versions of each other and start on the same page:
    // with 8 pages in both and A on page index 5, the partner opens at 5. With 8 against 6 it
    // opens at 0.
    const int page = GetPageCount() == PDDocGetNumPages(b) ? docSet_->pageA() : 0;
    container_.SetCurrentPage(page);
    docSet_->PairWith(b, page);
    docsB_->ShowDocPages(b, page);
    // In set mode 1 only A is on screen, so a new partner needs no redraw.
    if (docSet_->viewMode() != 1)
        view_->UpdatePage();
    UpdateColorList();
    EnableControls();
    docsB_->UpdateLayout();
}

void CMPFrame::OnSelectedPageChanged(int mode) {
    const int before = docSet_->viewMode();
    // List A has a container of its own, so its selection does not disturb the partner's. The
    // other modes share container_.
    DocContainer& c = mode == 2 ? containerA_ : container_;
    bool refit = false;
    if (c.GetCurrentDocument()) {
        // A document can be current without a picked page, and then the pair stays as it is.
        if (c.GetCurrentPage() < 0)
            return;
        // Shift with a click in A's list pairs A with a page of the same document. A plain click
        // there turns the window to that page instead, while a click in the partner list always
        // pairs.
        if ((AVSysGetModifiers() & 1) || mode != 2) {
            docSet_->PairWith(c.GetCurrentDocument(), c.GetCurrentPage());
        } else {
            GoToPageAndRefit(c.GetCurrentPage());
            refit = true;
        }
    } else {
        docSet_->DropB();
    }
    // If pairing or dropping moved the set to another mode, the window returns to the first one
    // through OnButtonId, so that the pressed button matches what is shown.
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
    // The list cleared its selection when the knob was hit, so in mode 3 the partner's page is
    // marked again from the set, which still holds the pair.
    if (mode == 3 && docSet_->pdDocB())
        docsB_->ShowDocPages(docSet_->pdDocB(), docSet_->pageB());
    else
        docsA_->ShowDocPages(docSet_->pdDocA(), docSet_->pageA());
}

void CMPFrame::GoToPageAndRefit(int page) {
    double before[4];
    // The old box is copied because boxA() points into the set, whose values may change with the
    // page turn below.
    std::copy(docSet_->boxA(), docSet_->boxA() + 4, before);
    view_->GoToHostPage(page);
    bool near = true;
    // Sides that moved by at most 10 points count as the same page size and keep the user's zoom:
    // a width going from 612 to 620 changes nothing, one going from 612 to 842 refits.
    for (int i = 0; i < 4; ++i)
        near = near && std::abs(docSet_->boxA()[i] - before[i]) <= 10;
    if (near)
        return;
    GEVRect visible, extent;
    view_->get_VisibleRect(visible);
    view_->GetExtent(extent);
    // An empty extent counts as fully visible, which avoids dividing by zero.
    const double rw = extent.width > 0 ? visible.width / extent.width : 1;
    const double rh = extent.height > 0 ? visible.height / extent.height : 1;
    FitView(!(rh < rw));
}

void CMPFrame::OnHostPageChanged(int pageNumber) {
    // Page turns are ignored between the IgnoreContentDidChange and ConsiderContentDidChange
    // events, which set and clear suspended_.
    if (!docSet_ || pageNumber < 0 || suspended_)
        return;
    // The set goes first: the lists, the view and the colours below take their pages from it. B's
    // list is marked again too, with whatever page the set now holds for it.
    docSet_->SetPageA(pageNumber);
    container_.SetCurrentPage(pageNumber);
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
    // Suspension holds back only the costly redraw. The lists below are updated regardless, so
    // they do not miss a change.
    if (!suspended_ && doc == docSet_->pdDocA()) {
        view_->ClearCache();
        view_->RedrawAll();
    }
    if (doc == docSet_->pdDocA())
        docsA_->UpdateDoc(doc);
    // Not an else: when two pages of one document are compared, A and B are the same document and
    // both lists need the update.
    if (doc == docSet_->pdDocB())
        docsB_->UpdateDoc(doc);
}

void CMPFrame::OnDocumentOpened(AVDoc doc) {
    // A window on a result file keeps to the file's documents and takes in none from the host.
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
        // The view leaves the modes that show B before B is dropped, so it is not asked to draw a
        // partner that is gone.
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

namespace {

// A rectangle of page user space turned upright by the matrix (its corners' bounds).
void cmpUprightRect(const double m[6], const double in[4], double out[4]) {
    const double xs[2] = {in[0], in[2]}, ys[2] = {in[1], in[3]};
    out[0] = out[1] = 1e300;
    out[2] = out[3] = -1e300;
    for (double x : xs)
        for (double y : ys) {
            // All four corners are needed because a turn changes which one is lowest. With the
            // matrix 0 -1 1 0 0 612, the page 0 0 612 792 becomes 0 0 792 612.
            const double ux = m[0] * x + m[2] * y + m[4], uy = m[1] * x + m[3] * y + m[5];
            out[0] = std::min(out[0], ux), out[1] = std::min(out[1], uy);
            out[2] = std::max(out[2], ux), out[3] = std::max(out[3], uy);
        }
}

} // namespace

void CMPFrame::FitToHostView(AVDoc doc) {
    // The host's view is followed only if it belongs to the set's own document. Otherwise pageView
    // is null and the plain fit at the end applies.
    AVPageView pageView = doc && docSet_ && docSet_->hostView() == doc ? AVDocGetPageView(doc)
                                                                       : nullptr;
    const double* box = docSet_ ? docSet_->boxA() : nullptr;
    const double bw = box ? box[2] - box[0] : 0, bh = box ? box[3] - box[1] : 0;
    if (pageView && bw > 0 && bh > 0) {
        // What the host shows of the page, in upright points, within the compared box.
        AVDevRect aperture{};
        AVPageViewGetAperture(pageView, &aperture);
        ASFixedRect shown{};
        AVPageViewDeviceRectToPage(pageView, &aperture, &shown);
        const double user[4] = {ASFixedToFloat(shown.left), ASFixedToFloat(shown.bottom),
                                ASFixedToFloat(shown.right), ASFixedToFloat(shown.top)};
        double r[4];
        cmpUprightRect(docSet_->uprightA(), user, r);
        // Clipped to the compared box. If the host shows only parts outside it, cw or ch is zero
        // or negative and the plain fit is used.
        r[0] = std::max(r[0], box[0]), r[1] = std::max(r[1], box[1]);
        r[2] = std::min(r[2], box[2]), r[3] = std::min(r[3], box[3]);
        const double cw = r[2] - r[0], ch = r[3] - r[1];
        double crop[4] = {0, 0, 0, 0}, uprightCrop[4];
        // The host's zoom is taken over only if it hides a good part of the page, under three
        // quarters in one direction. In a box of 612 by 792, a shown width of 450 qualifies (limit
        // 459), while 500 by 700 gets the plain fit.
        if (cw > 0 && ch > 0 && (cw < 0.75 * bw || ch < 0.75 * bh) &&
            (docSet_->docA()->getShownPageBox(docSet_->pageA(), "CropBox", crop) ||
             docSet_->docA()->getPageBox(docSet_->pageA(), "MediaBox", crop))) {
            // The host's zoom, on the compared box instead of the crop box.
            cmpUprightRect(docSet_->uprightA(), crop, uprightCrop);
            // The zoom is scaled by the larger ratio of crop box to compared box: at 1.5 with a
            // crop of 612 by 792 and a box of 306 by 792, the ratios are 2 and 1 and the factor is
            // 3.
            const double factor =
                ASFixedToFloat(AVPageViewGetZoom(pageView)) *
                std::max((uprightCrop[2] - uprightCrop[0]) / bw, (uprightCrop[3] - uprightCrop[1]) / bh);
            // View coordinates are inches from the box's top left plus a margin of 0.5, with y
            // running down. In a box 0 0 612 792, the point 306, 594 becomes 4.75, 3.25.
            const GEVPoint centre{((r[0] + r[2]) / 2 - box[0]) / 72 + 0.5,
                                  (box[3] - (r[1] + r[3]) / 2) / 72 + 0.5};
            view_->ZoomTo(1, centre, QVXView::ScrollPoint::AtCentre, factor);
            return;
        }
    }
    view_->ZoomTo(4);
}

void CMPFrame::ControlsMeasured() {
    // Only the width is fixed; -1 leaves the height free. InitFrame reads this least width when it
    // places the sash.
    if (sideSplitter_ && panel_)
        sideSplitter_->SetMinSize(wxSize(panel_->GetBestSize().GetWidth(), -1));
}

void CMPFrame::ShowFrame() {
    // Showing places the window: that is no resize of the user's to follow.
    if (docSet_)
        Unbind(wxEVT_SIZE, &CMPFrame::OnSize, this);
    BaseFrame::ShowFrame();
    if (!docSet_)
        return;
    // The page is fitted to the view at the size the window came up with, once it has it.
    Layout();
    FitToHostView(docSet_->hostView());
    // The queued call holds the window's id and not its pointer, because the window may be closed
    // before the call runs. FromId then finds nothing and the call does nothing.
    const uint32_t frameId = id();
    CallAfter([frameId] {
        if (auto* f = dynamic_cast<CMPFrame*>(BaseFrame::FromId(frameId)); f && f->view_) {
            f->Layout();
            // At the size the window came up with (its whole tool bar included).
            f->WidenDocumentLists();
            f->Layout();
            // The two document lists share their pane evenly.
            const wxSize pane = f->docSplitter_->GetClientSize();
            // The lists lie side by side in the normal layout and one above the other in the other
            // one, so the length to halve is the width or the height: 405 with a sash of 5 puts
            // the sash at 200.
            const int length = f->layoutNormal_ ? pane.GetWidth() : pane.GetHeight();
            f->docSplitter_->SetSashPosition((length - f->docSplitter_->GetSashSize()) / 2);
            f->sideSplitter_->SetSashPosition(f->ComputeListSash());
            f->Layout();
            f->CentreDocSplitter();
            f->frameSize_ = f->GetSize();
            f->LayoutColumns(0, 0);
            f->FitToHostView(f->docSet_ ? f->docSet_->hostView() : nullptr);
            // From now on a change of size is the user's.
            f->Unbind(wxEVT_SIZE, &CMPFrame::OnSize, f);
            f->Bind(wxEVT_SIZE, &CMPFrame::OnSize, f);
        }
    });
    docsA_->ShowDocPages(docSet_->pdDocA(), docSet_->pageA());
    if (docSet_->pdDocB())
        docsB_->ShowDocPages(docSet_->pdDocB(), docSet_->pageB());
}

PDDoc CMPFrame::GetPDDoc() {
    // This and the next three accessors may be asked of a window without a set and then answer
    // null or 0.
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
    // The number selects what ZoomTo does: 2 and 3 are the steps in and out, 5 and 6 come from
    // FitView and 7 from OnLastView.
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

void CMPFrame::OnMouseWheel(wxMouseEvent& event) {
    if (!view_ || !mainSplitter_) {
        event.Skip();
        return;
    }
    wxMouseEvent copy(event);
    copy.SetEventObject(view_);
    // The position is moved from the frame's coordinates to the view's, which begins right of the
    // documents pane and the sash: with a pane of 200 and a sash of 5, x 500 becomes 295. A copy
    // is changed, so the caller's event stays as it was.
    copy.m_x -= mainSplitter_->GetSashSize() + docsWidth_;
    view_->GetEventHandler()->ProcessEvent(copy);
}

void CMPFrame::UpdateFrame() {
    UpdateColorList();
}

void CMPFrame::CloseFrame() {
    // Closing can be asked for more than once, by the DoClose event or by the factory, and must
    // save and release only the first time.
    if (closed_)
        return;
    closed_ = true;
    // Without a set the controls and splitters were never made, so there is nothing to store and
    // the last good preferences stay.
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
    if (docSet_)
        Unbind(wxEVT_SIZE, &CMPFrame::OnSize, this);
    Shutdown();
    // The window may still paint until it is destroyed: the view lets go of the set first.
    if (view_)
        view_->SetDocuments(&container_, nullptr, nullptr);
    container_.CloseAll();
    containerA_.CloseAll();
    docSet_.reset();
    resultFile_.reset();
    // The owner is told while the window object still exists. Destroy comes last, and wxWidgets
    // may put off the actual deletion until the event loop is idle.
    TellOwnerClosed(*this, L"CMPFrameClosed");
    if (IsIconized())
        Iconize(false);
    Hide();
    Destroy();
}

void CMPFrame::Event(const std::wstring& name, int value, int detail, int flag) {
    DBG_TRACE_SCOPE("CMPFrame::Event");
    if (name == L"DoClose") {
        CloseFrame();
    } else if (name == L"EnableControls") {
        EnableControls();
    } else if (name == L"DocsTipButtonDown" || name == L"DocsCompTipButtonDown") {
        CMPDocsView* docs = name == L"DocsTipButtonDown" ? docsA_ : docsB_;
        // The position arrives as whole thousandths, since events carry integers: 2500 is 2.5. The
        // flag holds the modifier keys.
        if (docs && view_)
            docs->OnButtonDown(*view_, GEVPoint{value / 1000.0, detail / 1000.0}, flag);
    } else if (name == L"IgnoreContentDidChange") {
        suspended_ = true;
    } else if (name == L"ConsiderContentDidChange") {
        suspended_ = false;
    } else if (name == L"ListUpdate") {
        if (grid_)
            grid_->Refresh();
    } else if (name == L"SelectedPageDidChange") {
        OnSelectedPageChanged(value);
    } else if (name == L"SelectPageAfterExpand") {
        SelectPageAfterExpand(value);
    } else if (name == L"AddDestDoc") {
        AddDestDoc();
    } else if (name == L"UpdatePageInfo") {
        ShowCurrentPage();
        UpdateColorList();
    } else if (name == L"AddDocByMenu") {
        OnButtonId(kAddDoc);
    } else if (name == L"ChangePageByKey") {
        TurnPageByKey(value);
    } else if (name == L"SelectedDocDelete") {
        // Matters only if the removed document is the partner on show. The container's current
        // document is cleared as well, so a later selection event cannot pair with it again.
        if (docSet_ && docSet_->pdDocB() && docSet_->pdDocB() == container_.GetCurrentDocument()) {
            container_.SetCurrentDocument(nullptr);
            if (docSet_->viewMode() != 1)
                OnButtonId(kModeA);
            docSet_->DropB();
            view_->UpdatePage();
            UpdateColorList();
            EnableControls();
        }
    } else if (name == L"ChangeViewByKey") {
        // EnableControls enables button 1 exactly when there is a partner, so its state tells here
        // whether the views that need B can be reached.
        if (value > 49 && !modeButtons_[1]->IsEnabled())
            return;
        // Each view has two key codes, so 52 and 328 both give kModeInverse. A code that matches
        // none of the cases below ends at kModeA.
        int id = kModeA;
        if (value == 50 || value == 326)
            id = kModeB;
        else if (value == 51 || value == 327)
            id = kModeGrey;
        else if (value == 52 || value == 328)
            id = kModeInverse;
        else if (value == 53 || value == 329)
            id = kModeHighlight;
        OnButtonId(id);
    } else if (name == L"ShowSelPoint") {
        ShowPointColors(value);
    } else if (name == L"DocsViewButtDown" || name == L"ExpanderWasHit") {
        // The lists' own clicks need nothing of the window.
    } else if (DBG_IS_ENABLED(DBG::LEVEL_INFO, "CMPFrame::Event")) {
        DBG_TRACE(DBG::LEVEL_INFO, "CMPFrame::Event", "unknown message = " << std::string(name.begin(), name.end()));
    }
    (void)detail;
    (void)flag;
}

// --- The report ---

void CMPFrame::DoPDFOut() {
    // Shift writes the report at once with the stored settings.
    RunReport(!(AVSysGetModifiers() & 1));
}

// Collects settings, language table and support files, then hands over to the set's writer for
// page pairs or for a result file. Both get null for progress and abort, so a run cannot be
// cancelled once started.
void CMPFrame::RunReport(bool askSettings) {
    DBG_TRACE_SCOPE("CMPFrame::DoPDFOut");
    if (!docSet_ || !docSet_->docB())
        return;
    // "CJKFonts.pdf" and "Icons.pdf" come with the tool set's configuration folder.
    const std::string config = ToolEnvironment::Get()->ConfigFolder();
    // The dialog is built even if it is not shown, because the settings and page ranges are read
    // from it either way.
    CMPReport dialog(this, docSet_.get(),
                     resultFile_ ? CMPReport::Source::ResultFile : CMPReport::Source::Documents);
    if (askSettings) {
        // The host has to know of the modal window for as long as it is up, so the end call comes
        // before the early return. Any answer but 5100 leaves without writing a report or saving
        // settings.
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
    // When the language has no table of its own, number and table fall back together, so the
    // options never name one language and point to the text of another.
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
    // A folder that already ends in a slash gets no second one.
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
        // The mask's size in pixels is the box in points times resolution over 72, rounded: 612 by
        // 792 at 150 gives 1275 by 1650.
        const int w = int(std::trunc((box[2] - box[0]) * r / 72 + 0.5));
        const int h = int(std::trunc((box[3] - box[1]) * r / 72 + 0.5));
        // The mask must be built before GetDiffMask is read, and with the same w and h that the
        // writer gets, as the raster carries no size of its own.
        resultFile_->BuildDiffMask(w, h, box, docSet_->GetColors());
        ok = docSet_->WriteResultReport(w, h, resultFile_->GetDiffMask(), 4, options, folder,
                                        nullptr, nullptr, CMPDocSet::ReportAfter::Opened, run);
    } else {
        // The resolution goes in as the user entered it, along with its unit; WriteReport does the
        // conversion to inches, so converting here would apply it twice.
        ok = docSet_->WriteReport(settings.precision, settings.resolution, IgnoredInks{}, options,
                                  settings.resolutionUnit == 1
                                      ? CMPDocSet::ResolutionUnit::PerCentimetre
                                      : CMPDocSet::ResolutionUnit::PerInch,
                                  dialog.pagesA, dialog.pagesB, folder, nullptr, nullptr,
                                  CMPDocSet::ReportAfter::Opened, run);
    }
    // ReportPath gives the path just written because folder and page are unchanged. After a
    // failure the remembered path is emptied and does not point to an earlier report.
    lastReport_ = ok ? docSet_->ReportPath(folder) : std::string();
    dialog.SaveSettings();
    // Settings are kept even when the run failed. Messages are shown only for a failure: warnings
    // of a saved report are not put before the user, and a failure without messages passes
    // silently.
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
