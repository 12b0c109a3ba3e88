// The compare window's content: splitters, the two document lists, the control panel (buttons,
// output-intent check box, page-box choice, colour list) and the compare view, with the images
// of the mode buttons and the two control preferences.
#include "tools/compare/cmp_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/preferences.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_docs_view.h"
#include "tools/compare/cmp_view.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/docs_dnd.h"
#include "toolui/layout_support.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_system.h"

namespace {

// Builds the window's child controls once and wires them together. CreateControls drives the
// steps: the splitters, the panel and the document lists come first, because the buttons, the
// choice and the colour list are children of that panel, and the compare view comes last, when the
// panes are put into their splitters. The steps share the member pointers, so each relies on what
// an earlier one created, and docSet_ has to exist before the first. The page counts of the two
// documents decide early whether the lists later stand side by side or one above the other.
const wchar_t* const kCmpModeImages[10] = {
    L"Comp1_Btn.png",       L"Comp1_SelBtn.png",      L"Comp2_Btn.png",
    L"Comp2_SelBtn.png",    L"CompGrey_Btn.png",      L"CompGrey_SelBtn.png",
    L"CompInvers_Btn.png",  L"CompInvers_SelBtn.png", L"CompHighLiR_Btn.png",
    L"CompHighLiR_SelBtn.png"};

// Registers the PNG handler on first need, since LoadFile cannot read the format without it. A
// file that fails to load gives an invalid bitmap, so callers test IsOk before they use the
// result.
wxBitmap cmpLoadImage(const wchar_t* name) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const OSPath path = QVXSystem::Instance().GetImageFile(name);
    wxImage image;
    if (!image.LoadFile(wxString(path.getPath()), wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

// A missing or negative stored value is stored as 0.
int cmpStoredChoice(const wchar_t* key) {
    PREFInt pref;
    pref.Init(key, Preferences::Instance());
    if (pref.Get() < 0)
        pref.Set(0);
    return pref.Get();
}

} // namespace

// The splitters and the two document lists; a single page against a single page takes the
// single-page layout.
void CMPFrame::CreateDocumentLists() {
    // The parent chain matters: a splitter can split only its own children, so sideSplitter_ is
    // made inside mainSplitter_, and docSplitter_ and panel_ inside sideSplitter_.
    // ArrangeSplitters relies on this nesting.
    mainSplitter_ = new wxSplitterWindow(this, kMainSplitter, wxDefaultPosition, wxDefaultSize,
                                         wxSP_3D | wxSP_LIVE_UPDATE);
    sideSplitter_ = new wxSplitterWindow(mainSplitter_, kSideSplitter, wxDefaultPosition,
                                         wxDefaultSize, wxSP_3DSASH | wxSP_LIVE_UPDATE);
    docSplitter_ = new wxSplitterWindow(sideSplitter_, kMainSplitter, wxDefaultPosition,
                                        wxDefaultSize, wxSP_NOBORDER | wxSP_LIVE_UPDATE);
    panel_ = new wxPanel(sideSplitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTAB_TRAVERSAL);
    docsB_ = new CMPDocsView(docSplitter_, this, resultFile_ ? 4 : 3);
    docsA_ = new CMPDocsView(docSplitter_, this, 2);
    // Both trees get document A as their second argument but have containers of their own: list A
    // shows containerA_, list B the frame's container_.
    docsA_->BuildTree(&containerA_, docSet_->pdDocA());
    docsB_->BuildTree(&container_, docSet_->pdDocA());

    // The single-page layout: both documents of one page and nothing else to pick.
    int pagesB = 0;
    // Without a chosen partner, the first open entry after index 0 that is not document A stands
    // in for B. The search stops there even if that entry has no PDDoc, which leaves pagesB at 0.
    if (PDDoc b = docSet_->pdDocB())
        pagesB = PDDocGetNumPages(b);
    else if (container_.Count() >= 2)
        for (int i = 1; i < container_.Count(); ++i)
            if (container_.GetOpenFlag(i) && container_.Find(docSet_->pdDocA()) != i) {
                if (PDDoc d = container_.GetPDDoc(i))
                    pagesB = PDDocGetNumPages(d);
                break;
            }
    // A must exist with exactly one page and B may have at most one; pagesB 0, for no partner,
    // passes too. Without a result file the container may hold two entries at most: two one-page
    // documents give the single-page layout, a third entry in the container brings back the normal
    // one.
    layoutNormal_ = !(docSet_->docA() && docSet_->docA()->numPages() == 1 && pagesB <= 1 &&
                      (resultFile_ || container_.Count() <= 2));
    if (!layoutNormal_) {
        docsA_->RemoveRootKnob();
        docsB_->RemoveRootKnob();
    }
    // The window takes ownership of the drop target and deletes it.
    docsB_->SetDropTarget(new DocsDnDFile(docsB_));
}

// The row of the document and mode buttons.
void CMPFrame::CreateButtonRow(QVXDlgUtil& util, wxBoxSizer* column) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddSpacer(4);
    auto makeButton = [&](int id) {
        return new wxBitmapButton(panel_, id, wxBitmap(), wxDefaultPosition, wxDefaultSize,
                                  wxBU_AUTODRAW);
    };
    addButton_ = makeButton(kAddDoc);
    removeButton_ = makeButton(kRemoveDoc);
    for (auto [button, image, tip] : {std::tuple{addButton_, L"AddBtn.png", "IDS_TT_ADDDOC"},
                                      std::tuple{removeButton_, L"DeleteBtn.png", "IDS_TT_DELDOC"}}) {
        const wxBitmap b = cmpLoadImage(image);
        if (b.IsOk()) {
            button->SetBitmap(b);
            util.SetToolTip(button, tip);
            button->Refresh();
        }
    }
    buttons->Add(addButton_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    buttons->Add(removeButton_, 0, wxALIGN_CENTER_VERTICAL);
    // The stretching space pushes the mode buttons to the right edge, while add and remove stay on
    // the left.
    buttons->AddStretchSpacer();
    // An image that fails to load leaves its slot invalid, so the positions of the others do not
    // shift.
    for (int i = 0; i < 10; ++i) {
        const wxBitmap b = cmpLoadImage(kCmpModeImages[i]);
        if (b.IsOk())
            modeImages_[i] = b;
    }
    // The first two tips stay null because UpdateModeTooltips writes those two with the page
    // sizes.
    const char* const tips[5] = {nullptr, nullptr, "IDS_TT_DIFF", "IDS_TT_DIFFINVERS",
                                 "IDS_TT_DIFFHIGHLI"};
    for (int i = 0; i < 5; ++i) {
        // Ids run on from kModeA in the order of the buttons, so button i has id 1603 + i. Its
        // images are a pair at 2 * i and 2 * i + 1: the button for kModeGrey, i = 2, starts with
        // image 4 and has image 5 as its selected one.
        wxBitmapButton* b = makeButton(kModeA + i);
        if (modeImages_[2 * i].IsOk())
            b->SetBitmap(modeImages_[2 * i]);
        if (tips[i])
            util.SetToolTip(b, tips[i]);
        modeButtons_.push_back(b);
        buttons->Add(b, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    }
    column->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
}

// The colour list, at least four rows high.
void CMPFrame::CreateColourList(const wxFont& font, wxBoxSizer* column) {
    // Never lower than four of its rows, at their height as set below.
    grid_ = new LayoutSized<wxGrid>(
        LayoutSize{wxDefaultSize, LayoutBound::Best, wxEmptyString, kLayoutLeastRows}, panel_,
        wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, wxString(wxGridNameStr));
    // The grid needs its table before rows, columns and attributes can be set. The four rows are
    // placeholders, since UpdateColorList deletes them and appends its own.
    grid_->CreateGrid(4, 4, wxGrid::wxGridSelectCells);
    // More rows than it shows scroll into view behind a bar that stays shown.
    DialogWxBasic::UseLastingScrollBars(grid_);
    grid_->EnableEditing(true);
    grid_->EnableGridLines(false);
    grid_->SetMargins(0, 0);
    grid_->SetColLabelSize(18);
    DialogWxBasic::ScaleGridColLabelSize(grid_);
    grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->SetRowLabelSize(0);
    grid_->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->SetDefaultCellAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    grid_->SetCellHighlightPenWidth(0);
    grid_->SetCellHighlightROPenWidth(0);
    grid_->EnableDragRowSize(true);
    grid_->EnableDragColSize(true);
    grid_->EnableDragColMove(false);
    grid_->EnableDragGridSize(false);
    grid_->SetDefaultCellFont(font);
    grid_->SetLabelFont(font);
    grid_->SetFont(font);
    for (int c = 0; c < 4; ++c) {
        // SetColAttr takes over the reference, so every column gets a new attribute and nothing is
        // released here.
        auto* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        attr->SetFont(font);
        grid_->SetColAttr(c, attr);
        grid_->SetColLabelValue(c, "");
    }
    // Has to run before the row height is set, because it determines listImageSize_. With images
    // 17 pixels high a row gets at least 21.
    LoadListImages();
    // A row is as tall as the list's images need.
    grid_->SetDefaultRowSize(std::max(grid_->GetDefaultRowSize(), listImageSize_.GetHeight() + 4),
                             true);
    grid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CMPFrame::OnGridClick, this);
    grid_->Bind(wxEVT_GRID_CELL_CHANGED, &CMPFrame::OnCellChanged, this);
    grid_->Bind(wxEVT_GRID_COL_SIZE, &CMPFrame::OnColSize, this);
    grid_->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CMPFrame::OnGridRightClick, this);
    grid_->Bind(wxEVT_SIZE, &CMPFrame::OnGridSize, this);
    column->Add(grid_, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->AddSpacer(3);
}

// The compare view beside the lists and the control panel, the panes' least sizes.
void CMPFrame::ArrangeSplitters() {
    // The view is the right pane of the main splitter; the left one holds the document lists above
    // the control panel.
    view_ = new CMPView(mainSplitter_, this);
    mainSplitter_->SplitVertically(sideSplitter_, view_);
    sideSplitter_->SplitHorizontally(docSplitter_, panel_);
    if (layoutNormal_)
        docSplitter_->SplitVertically(docsA_, docsB_);
    else
        docSplitter_->SplitHorizontally(docsA_, docsB_);
    mainSplitter_->SetMinimumPaneSize(160);
    // The document lists keep room for their root and one document.
    sideSplitter_->SetMinimumPaneSize(FromDIP(96));
    docSplitter_->SetMinimumPaneSize(40);
    // A gravity of one half shares a change in width or height equally between the two lists.
    docSplitter_->SetSashGravity(0.5);
    SetSplitter(mainSplitter_);
}

// Runs once docSet_ is set, and resultFile_ too if there is one, as both are read while the lists
// are made. The order of the Add calls on the column is the order from top to bottom: buttons,
// output intent, page box, colour list.
void CMPFrame::CreateControls() {
    QVXDlgUtil util;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    CreateDocumentLists();

    auto* column = new wxBoxSizer(wxVERTICAL);
    CreateButtonRow(util, column);
    outIntent_ = new wxCheckBox(panel_, kOutputIntent, util.GetText("IDS_DLG_OUTPUT_INTENT"));
    outIntent_->SetFont(font);
    util.SetToolTip(outIntent_, "IDS_TT_CMP_OUTPUT_INTENT");
    column->Add(outIntent_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* boxRow = new wxFlexGridSizer(2, 5, 5);
    // The label's column takes the spare width, which keeps the choice at the right edge.
    boxRow->AddGrowableCol(0);
    auto* within = new wxStaticText(panel_, wxID_ANY, util.GetText("IDS_DLG_COMPARE_WITHIN"));
    within->SetFont(font);
    boxChoice_ = new wxChoice(panel_, kBoxChoice);
    boxChoice_->SetFont(font);
    for (const char* key : {"IDS_DLG_PP_TRIMBOX", "IDS_DLG_PP_BLEEDBOX", "IDS_DLG_PP_ARTBOX"})
        boxChoice_->Append(util.GetText(key));
    boxRow->Add(within, 0, wxALIGN_CENTER_VERTICAL);
    boxRow->Add(boxChoice_, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(boxRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    CreateColourList(font, column);

    // A stored box above the list's end shows the first entry.
    const int box = cmpStoredChoice(L"CMPBox");
    // The index follows the order of the Append calls: 0 trim, 1 bleed, 2 art box. A stored 5
    // selects entry 0 and remains stored as 5.
    boxChoice_->SetSelection(box <= 2 ? box : 0);
    docSet_->SetUseOutputIntent(cmpStoredChoice(L"CMPOutIntent") != 0);
    // Reads the setting back from the document set, so the check box shows what is in force there.
    outIntent_->SetValue(docSet_->GetUseOutputIntent());

    panel_->SetSizer(column);
    panel_->Layout();
    column->Fit(panel_);

    ArrangeSplitters();
}
