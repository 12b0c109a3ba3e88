// The trapping tool's Edit page: entering and leaving, the page view (frames, clicks, the
// right-click menu), the enable rules, the status line, and what the page shows of the
// described object, its trap and its neighbour.
#include "tools/trapping/pnl_trap_edit.h"

#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "pdf/cos/color_math.h"
#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/host_menus.h"
#include "toolui/kvui_grid.h"
#include "toolui/report_list.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/page_view_drawing.h"
#include "view/polygon_editor.h"
#include "view/qvx_dlg_util.h"
#include "view/trap_ui_handler.h"

namespace {

// Side in pixels of the square swatch drawn on each of the three highlight colour buttons.
constexpr int kTrapEditSwatch = 18;
// Starting widths only: UpdatePage later recomputes columns 1 and 4 from the grid's size, while
// columns 0, 2 and 3 keep these values and are subtracted there.
constexpr int kTrapEditColumnWidths[PnlTrapEdit::kColumnCount] = {18, 103, 54, 52, 40};
// The row allowance of the last column's fit, by ink count (9 from 20 inks on).
constexpr int kTrapEditRowAllowance[20] = {0,  15, 15, 13, 11, 9, 7, 5,  18, 15,
                                           13, 12, 12, 12, 11, 10, 9, 9, 9, 9};

// A point value as host fixed point: rounded half away from zero, within +-32767.
ASFixed trapEditFixed(double v) {
    // The clamp comes before the scaling because 32767 * 65536 = 2147418112 still fits a signed
    // 32-bit fixed value, while a larger point value would overflow in the cast.
    const double c = std::clamp(v, -32767.0, 32767.0);
    // Negative values are mirrored, so that halves round the same way on both sides of zero: 1.5
    // gives 98304 and -1.5 gives -98304.
    return static_cast<ASFixed>(c < 0 ? -std::floor(-c * 65536.0 + 0.5)
                                      : std::floor(c * 65536.0 + 0.5));
}

// Takes two opposite corners in page points and goes through fixed point to device pixels. The
// result feeds trapEditMeets, whose test only works on a rectangle with left <= right and top <=
// bottom.
AVDevRect trapEditDeviceRect(AVPageView view, double x1, double y1, double x2, double y2) {
    return PageViewOrderedDeviceRect(view, PageViewFixedRect(x1, y1, x2, y2, trapEditFixed));
}

// Edges count as part of both rectangles, so two that merely touch (a.right 10, b.left 10) meet.
// This errs towards drawing a frame once too often and not towards leaving a gap in it.
bool trapEditMeets(const AVDevRect& a, const AVDevRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The tints array must hold one entry for each ink of the table. The colour starts as white, and
// each component is clamped before the cast to a byte; the cast truncates, so 0.5 becomes 127.
wxColour trapEditTintColour(const TrapColor& table, const int16_t* tints) {
    double r = 1, g = 1, b = 1;
    table.toRGB(tints, &r, &g, &b);
    auto c = [](double v) { return static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255); };
    return wxColour(c(r), c(g), c(b));
}

// The right-click menu's items: the polygon editor's commands, a separator and three zooms.
enum TrapEditMenuCommand {
    // The order carries meaning: MenuCommand and MenuCommandEnabled treat every value from
    // kTrapMenuZoomMax on as a zoom and every value below it as a polygon editor command. These
    // values are not menu positions, because the separator takes position 3 in the menu.
    kTrapMenuDelete = 0,
    kTrapMenuUndo,
    kTrapMenuRedo,
    kTrapMenuZoomMax,
    kTrapMenuZoomIn,
    kTrapMenuZoomOut
};

// The host's callback receives a single data pointer, which is already used for the page, so the
// command number is fixed at compile time and each menu item gets its own instance of this
// function.
template <int Command>
void trapEditMenuRun(void* page) {
    PnlTrapEdit::MenuCommand(page, Command);
}

template <int Command>
ASBool trapEditMenuEnabled(void* page) {
    return PnlTrapEdit::MenuCommandEnabled(page, Command);
}

} // namespace

wxBEGIN_EVENT_TABLE(PnlTrapEdit, RCTrapEdit)
    EVT_GRID_CELL_LEFT_CLICK(PnlTrapEdit::OnGridCellLeftClick)
    EVT_GRID_CELL_CHANGED(PnlTrapEdit::OnGridCellChanged)
wxEND_EVENT_TABLE()

PnlTrapEdit::PnlTrapEdit(wxWindow* parent, TrapData* model)
    : RCTrapEdit(parent), model_(model), editMenu_(std::make_unique<ToolEditMenu>("Edit")) {
    // Fonts and labels are set before Layout, so that the sizers measure the final texts. Both
    // SetTexts and ShowSettings cope with a null model.
    SetTexts();
    ShowSettings();
    Layout();
    for (int c = 0; c < kColumnCount; ++c)
        m_gridColors->SetColSize(c, kTrapEditColumnWidths[c]);
}

PnlTrapEdit::~PnlTrapEdit() {
    // The menu items carry this page as their data pointer, so they have to go before the object
    // does; otherwise the host could call into a destroyed page.
    RemoveRightClickMenu();
    // The host's Edit menu must not keep procedures of a page that is gone.
    if (editMenu_)
        editMenu_->Remove(ToolEditMenu::kAll);
    editMenu_.reset();
}

// --- construction ---

void PnlTrapEdit::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (auto [label, key] : {std::pair{m_lblHide, "IDS_Hide"},
                              {m_lblHighlight, "IDS_FrameHighlight"},
                              {m_lblSelection, "IDS_STAT_SELECTION"},
                              {m_lblDescription, "IDS_STAT_DESCRIPTION"}}) {
        label->SetFont(bold);
        label->SetLabel(AppWxText(key));
    }
    SetButtonBitmaps(m_btnHideAbove, 300, 330, "IDS_TB_HAbv");
    SetButtonBitmaps(m_btnShowAbove, 214, 244, "IDS_TB_SAbv");
    SetButtonBitmaps(m_btnSelectAll, 202, 232, "IDS_TB_SAll");
    SetButtonBitmaps(m_btnSameColour, 203, 233, "IDS_TB_SCol");
    SetButtonBitmaps(m_btnSameType, 204, 234, "IDS_TB_STyp");
    SetButtonBitmaps(m_btnDescribe, 205, 235, "IDS_TB_Desc");
    SetButtonBitmaps(m_btnOutline, 206, 236, "IDS_TB_Path");
    SetButtonBitmaps(m_btnDelete, 207, 237, "IDS_TB_Dele");
    SetButtonBitmaps(m_btnTrapSelection, 208, 238, "IDS_TB_TSel");
    SetButtonBitmaps(m_btnOverprint, 209, 239, "IDS_TB_OvOn");
    SetButtonBitmaps(m_btnKnockout, 210, 240, "IDS_TB_KoOn");
    SetButtonBitmaps(m_btnUndo, 211, 241, "IDS_TB_Undo");
    SetButtonBitmaps(m_btnRedo, 212, 242, "IDS_TB_Redo");
    SetButtonBitmaps(m_btnObjectAbove, 215, 245, "IDS_TB_OAbv");
    SetButtonBitmaps(m_btnObjectBelow, 216, 246, "IDS_TB_OBel");
    SetButtonBitmaps(m_btnPreviousTrap, 200, 230, "IDS_TB_Prev");
    SetButtonBitmaps(m_btnNextTrap, 201, 231, "IDS_TB_Next");
    // The direction button has the same picture for both states and no text key.
    SetButtonBitmaps(m_btnDirection, 360, 360, nullptr);
    m_bmpDirection->SetBitmap(LoadToolBitmap(360));

    // The group column grows to its longest label, so every label shows whole.
    for (auto [control, key] : std::initializer_list<std::pair<wxControl*, const char*>>{
             {m_chkHideTraps, "IDS_STAT_TRAPS"},
             {m_chkTransparent, "IDS_STAT_TRANSPARENT"},
             {m_chkHighlightAll, "IDS_SelAll"},
             {m_chkCheckSingle, "IDS_CheckSglTrap"},
             {m_chkCheckOverprint, "IDS_CheckOverprint"},
             {m_radioAll, "IDS_SelAll"},
             {m_radioPairs, "IDS_SelPairs"},
             {m_radioSingle, "IDS_SelSingle"},
             {m_lblObject, "IDS_STAT_OBJECT"},
             {m_lblTrap, "IDS_STAT_TRAP"},
             {m_lblNeighbour, "IDS_Neighbour"},
             {m_lblDensity, "IDS_NDensity"},
             {m_lblSize, "IDS_Width_Height"},
             {m_lblLimit, "IDS_EDIT_Limit"},
             {m_chkFlatTint, "IDS_EDIT_FlatTint"},
             {m_chkClipChokes, "IDS_EDIT_ClipChokes"},
             {m_chkMiterCorners, "IDS_EDIT_MiCorners"}}) {
        control->SetFont(normal);
        control->SetLabel(AppWxText(key));
    }
    m_btnCancel->SetFont(normal);
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    m_btnOK->SetFont(normal);
    m_btnOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lblObjectNumber, m_lblNeighbourNumber, m_lblObjectKind, m_lblNeighbourKind,
             m_lblObjectDensity, m_lblTrapDensity, m_lblNeighbourDensity, m_lenWidth,
             m_lenHeight, m_choiceUnit, m_choiceJoin, m_dblLimit})
        w->SetFont(normal);
    // The position of each entry is its meaning: ShowTrapProperties selects 0 for bevel, 1 for
    // round and 2 for miter, so a reordering here must be matched there.
    m_choiceJoin->Clear();
    for (const char* key : {"IDS_EDIT_Bevel", "IDS_EDIT_Round", "IDS_EDIT_Miter"})
        m_choiceJoin->Append(AppWxText(key));
    FillLengthUnitChoice(m_choiceUnit);

    for (wxStaticBitmap* swatch : {m_bmpObject, m_bmpTrap, m_bmpNeighbour})
        ClearSwatch(swatch);

    m_dblLimit->SetPrecision(2);
    m_dblLimit->SetRange(0, 10);
    // Both length entries take their unit from the same model, so width and height are shown in
    // one unit.
    for (KVUILenCtrl* entry : {m_lenWidth, m_lenHeight}) {
        entry->unitSource = model_;
        entry->SetRange(0.05, 15);
    }

    m_gridColors->SetSelectionMode(wxGrid::wxGridSelectRows);
    // Each column needs an attribute object of its own: SetColAttr takes over one reference, so a
    // single object passed for all columns would be released too often. The cells start read-only.
    for (int c = 0; c < kColumnCount; ++c) {
        auto* attr = new wxGridCellAttr();
        attr->SetFont(normal);
        attr->SetReadOnly(true);
        m_gridColors->SetColAttr(c, attr);
    }

    // Flat tint and the direction button start out hidden.
    m_chkFlatTint->Hide();
    m_btnDirection->Hide();
    for (int i = 0; i < 3; ++i)
        UpdateColourSwatch(i);
}

void PnlTrapEdit::ShowSettings() {
    if (!model_)
        return;
    // The unit's number in the model is used directly as the position in the list that
    // FillLengthUnitChoice filled.
    m_choiceUnit->SetSelection(model_->lengthUnit());
    // The join belongs to a trap, not to the settings, so it stays unselected until a trap is
    // described.
    m_choiceJoin->SetSelection(wxNOT_FOUND);
    // Mode 0 is single, 1 is pairs and any other value is all; OnRadioButton writes the same
    // numbers back.
    const int mode = model_->highlightMode;
    (mode == 0 ? m_radioSingle : mode == 1 ? m_radioPairs : m_radioAll)->SetValue(true);
}

// Creates the popup once and keeps it. EnterPage and OnRightClick both call this, and the check on
// popup_ makes the second call do nothing.
void PnlTrapEdit::BuildRightClickMenu() {
    if (popup_)
        return;
    popup_ = AVMenuNew("RClickTrapEdit", "KVRW:RClickTrapEdit", gExtensionID);
    struct Item {
        const char* key;
        const char* name;
        AVExecuteProc run;
        AVComputeEnabledProc enabled;
    };
    // The order of this table is the order in the menu. Each item pairs a run procedure with the
    // enabled procedure of the same command, so both must be changed together.
    const Item items[] = {
        {"IDS_BUTT_DELETE", "KVRW:RClickTrapEdit_1", &trapEditMenuRun<kTrapMenuDelete>,
         &trapEditMenuEnabled<kTrapMenuDelete>},
        {"IDS_BUTT_UNDO", "KVRW:RClickTrapEdit_2", &trapEditMenuRun<kTrapMenuUndo>,
         &trapEditMenuEnabled<kTrapMenuUndo>},
        {"IDS_BUTT_REDO", "KVRW:RClickTrapEdit_3", &trapEditMenuRun<kTrapMenuRedo>,
         &trapEditMenuEnabled<kTrapMenuRedo>},
        {nullptr, "KVRW:RClickTrapEdit_4", nullptr, nullptr},
        {"IDS_M_ZoomMax", "KVRW:RClickTrapEdit_5", &trapEditMenuRun<kTrapMenuZoomMax>,
         &trapEditMenuEnabled<kTrapMenuZoomMax>},
        {"IDS_M_ZoomIn", "KVRW:RClickTrapEdit_6", &trapEditMenuRun<kTrapMenuZoomIn>,
         &trapEditMenuEnabled<kTrapMenuZoomIn>},
        {"IDS_M_ZoomOut", "KVRW:RClickTrapEdit_7", &trapEditMenuRun<kTrapMenuZoomOut>,
         &trapEditMenuEnabled<kTrapMenuZoomOut>},
    };
    for (const Item& item : items) {
        // An entry without a text key gets the title "-", which the host shows as a separator; its
        // procedures are null as there is nothing to run.
        const std::string title = item.key ? AppText(item.key) : std::string("-");
        AddHostMenuItem(popup_, title.c_str(), item.name, -1, item.run, item.enabled, nullptr,
                        this);
    }
}

// Does nothing when there is no menu. The menu is removed while its handle is still held and
// released after that, and clearing popup_ lets BuildRightClickMenu create a new one.
void PnlTrapEdit::RemoveRightClickMenu() {
    if (!popup_)
        return;
    AVMenuRemove(popup_);
    AVMenuRelease(popup_);
    popup_ = nullptr;
}

// --- model access ---

TrapUIHandler* PnlTrapEdit::Handler() const {
    return model_ ? model_->trapEditor() : nullptr;
}

// Stricter than Handler(): the tool and a document view must exist too. The enable rules use this
// one, while drawing and description make do with Handler().
bool PnlTrapEdit::HasHandler() const {
    return model_ && model_->GetPDFTool() && model_->documentView() && model_->trapEditor();
}

// There is no separate flag for this mode: the enabled state of the width entry is the state
// itself. Code that enables or disables m_lenWidth therefore also switches how clicks, tool
// buttons and the OK and Cancel buttons behave.
bool PnlTrapEdit::IsPropertyEditing() const {
    return m_lenWidth->IsEnabled();
}

bool PnlTrapEdit::IsOutlineEditing() const {
    return model_ && model_->IsOutlineEditorOpen();
}

// --- page interface ---

bool PnlTrapEdit::EnterPage() {
    ShowBusyCursor(true);
    // An editor that is already open is kept.
    if (model_ && !model_->IsTrapEditorOpen())
        model_->StartTrapEditor();
    // Set on every entry, because a kept editor may still hold the page view of an earlier visit.
    // The check covers a start that left no editor behind.
    if (Handler())
        Handler()->pageView = model_->pageView();
    ShowBusyCursor(false);
    BuildRightClickMenu();
    RegisterNotifications();
    StartPageViewHandling();
    // RefreshPage empties the description and the colour grid, so it has to run before RefreshView
    // fills them; the other way round the page would come up blank.
    RefreshPage();
    RefreshView({.withStatus = true});
    return true;
}

// Leaving is never refused. The steps undo EnterPage while the trap editor is still there, and the
// editor itself is stopped near the end.
bool PnlTrapEdit::LeavePage() {
    // An unfinished property edit is cancelled first, while the handler and the described trap
    // still exist.
    if (IsPropertyEditing()) {
        m_gridColors->DisableCellEditControl();
        FinishPropertyEdit(PropertyEdit::Cancelled, ViewAfter::Left);
    }
    m_gridColors->DisableCellEditControl();
    UnregisterNotifications();
    EnablePageViewRightClicks(false);
    // The page view handling ends before the trap editor, because EndPageViewInteraction reaches
    // the selection frames to invalidate through Handler(), and that depends on the open editor.
    StopPageViewHandling(SelectionRedraw::Now);
    if (model_)
        model_->StopTrapEditor(TrapData::EditorSwitches::Cleared);
    // Leaving cancels an outline edit: its Undo and Redo go from the Edit menu with it, as
    // nothing could finish that edit any more.
    editMenu_->Remove(ToolEditMenu::kAll);
    // The proposed tints belong to the description just given up; with the flag left set, the next
    // display would take them for a trap of the new selection.
    proposed_ = false;
    return true;
}

void PnlTrapEdit::RefreshPage() {
    ClearDescription({.object = true, .trap = true, .neighbour = true});
    // The check boxes do not follow the order of editorSwitches, so each index is written out.
    // SetValue sends no event, so OnCheckBox does not run and write the values back.
    if (model_) {
        m_chkHideTraps->SetValue(model_->editorSwitches[3] != 0);
        m_chkTransparent->SetValue(model_->editorSwitches[4] != 0);
        m_chkHighlightAll->SetValue(model_->editorSwitches[2] != 0);
        m_chkCheckSingle->SetValue(model_->editorSwitches[0] != 0);
        m_chkCheckOverprint->SetValue(model_->editorSwitches[1] != 0);
    }
    UpdateControls(ControlsUpdate::Full);
}

void PnlTrapEdit::UpdateControls(ControlsUpdate) {
    // The two calls below both ask IsPropertyEditing(), which reads the width entry, so the
    // property fields are switched off before the buttons are worked out.
    if (IsPropertyEditing())
        EnableProperties(false);
    UpdateToolButtons();
    UpdateCheckboxes();
}

void PnlTrapEdit::UpdateToolButtons() {
    wxWindow* const commands[] = {
        m_btnHideAbove,  m_btnShowAbove,   m_btnSelectAll,     m_btnSameColour,
        m_btnSameType,   m_btnDescribe,    m_btnOutline,       m_btnDelete,
        m_btnTrapSelection, m_btnOverprint, m_btnKnockout,     m_btnUndo,
        m_btnRedo,       m_btnObjectAbove, m_btnObjectBelow,   m_btnPreviousTrap,
        m_btnNextTrap};
    TrapUIHandler* h = HasHandler() ? Handler() : nullptr;
    // Without a complete set of tool, view and editor no command has anything to act on, and the
    // rules below would dereference a null handler.
    if (!h) {
        for (wxWindow* w : commands)
            w->Enable(false);
        return;
    }
    // Either kind of edit locks the other commands. "browse" is enough for commands that only
    // change the selection or what is shown; "run" also needs the model's CanRun() and guards
    // those that describe, change or step through traps.
    const bool editing = IsOutlineEditing() || IsPropertyEditing();
    const bool mayRun = model_->CanRun();
    // The highlight mode is passed on to several questions below, so changing the radio buttons
    // can change which commands are enabled.
    const int m = model_->highlightMode;
    const bool browse = !editing;
    const bool run = browse && mayRun;
    m_btnHideAbove->Enable(browse && h->HasSiblingsBothSides());
    m_btnShowAbove->Enable(browse && h->HasLimitLayer());
    for (wxWindow* w : {static_cast<wxWindow*>(m_btnSelectAll), static_cast<wxWindow*>(m_btnSameColour),
                        static_cast<wxWindow*>(m_btnSameType)})
        w->Enable(browse);
    // A layer without a trap can still be described if a trap could be applied, because
    // RefreshView then proposes one for editing.
    m_btnDescribe->Enable(run && h->HasCurrentLayer() && (h->descr().trap || h->CanApply(m)));
    m_btnOutline->Enable(run && h->CanEditOutline(m));
    m_btnDelete->Enable(run && h->HasTraps(m));
    m_btnTrapSelection->Enable(run && h->HasCurrentLayer());
    m_btnOverprint->Enable(run && h->SelectionLacksInk());
    m_btnKnockout->Enable(run && h->SelectionHasAllInks());
    // "Above" is the next layer in the handler's order and "below" the previous one.
    m_btnObjectAbove->Enable(run && h->HasNextLayer());
    m_btnObjectBelow->Enable(run && h->HasPreviousLayer());
    // Both step buttons share one condition, so neither goes grey before the other.
    m_btnPreviousTrap->Enable(run && h->HasOtherTraps());
    m_btnNextTrap->Enable(run && h->HasOtherTraps());
    // Undo and redo answer for the outline while one is edited (the model asks its editor).
    m_btnUndo->Enable(model_->CanUndo());
    m_btnRedo->Enable(model_->CanRedo());
}

// The display controls and the OK and Cancel pair exclude each other: during an edit only OK and
// Cancel are enabled here, otherwise only display controls are.
void PnlTrapEdit::UpdateCheckboxes() {
    wxWindow* const display[] = {m_chkHideTraps, m_chkTransparent, m_chkHighlightAll,
                                 m_chkCheckSingle, m_chkCheckOverprint, m_radioAll,
                                 m_radioPairs, m_radioSingle};
    TrapUIHandler* h = HasHandler() ? Handler() : nullptr;
    if (!h) {
        for (wxWindow* w : display)
            w->Enable(false);
        m_btnCancel->Enable(false);
        m_btnOK->Enable(false);
        return;
    }
    const bool editing = IsOutlineEditing() || IsPropertyEditing();
    m_btnCancel->Enable(editing);
    m_btnOK->Enable(editing);
    if (editing) {
        for (wxWindow* w : display)
            w->Enable(false);
        return;
    }
    const bool mayRun = model_->CanRun();
    m_chkHideTraps->Enable(mayRun && h->PageHasTraps());
    // The transparent display works on inks, so it needs a colour table with at least one ink in
    // it.
    m_chkTransparent->Enable(mayRun && model_->workingColors() &&
                             model_->workingColors()->count() > 0);
    // Highlighting all traps and checking single traps share one condition, the model's
    // ShowsStoredTraps().
    const bool canHighlight = model_->ShowsStoredTraps();
    m_chkHighlightAll->Enable(canHighlight);
    m_chkCheckSingle->Enable(canHighlight);
    // A loop over a braced list needs one element type, hence the casts to the common base of
    // check box and radio buttons.
    for (wxWindow* w : {static_cast<wxWindow*>(m_chkCheckOverprint),
                        static_cast<wxWindow*>(m_radioAll), static_cast<wxWindow*>(m_radioPairs),
                        static_cast<wxWindow*>(m_radioSingle)})
        w->Enable(true);
}

// Builds one line from three counts: selected objects, all traps, and the traps the current mode
// covers. With 1 object selected, 5 traps in all and 3 covered, the numbers read 1, 5 and 3, with
// the singular word used for the first only.
void PnlTrapEdit::UpdateStatusText() {
    TrapUIHandler* h = Handler();
    if (!h)
        return;
    const int selected = h->CountSelected();
    const int all = h->CountTraps(2);
    const int m = model_->highlightMode;
    // Mode 2 means all traps, so the count just made is reused instead of counting again.
    const int covered = m == 2 ? all : h->CountTraps(m);
    char number[32];
    std::string line;
    std::snprintf(number, sizeof number, "%d ", selected);
    line += number;
    line += AppText(selected == 1 ? "IDS_STAT_OBJECT" : "IDS_STAT_OBJECTS");
    std::snprintf(number, sizeof number, "  %d ", all);
    line += number;
    line += AppText(all == 1 ? "IDS_STAT_TRAP" : "IDS_STAT_TRAPS");
    std::snprintf(number, sizeof number, "  %d ", covered);
    line += number;
    line += AppText("IDS_NumSelectedEnd");
    ToolRunContext* run = model_->runContext();
    if (!run || !run->reportList)
        return;
    ReportList* list = run->reportList;
    // Takes the old information rows off the end of the list, so the new status line replaces them
    // instead of piling up. A pass that does not shorten the list has met a row of another level,
    // which stays. With one error row followed by two information rows, the count goes 3, 2, 1 and
    // the loop then breaks.
    for (int rows = list->GetRowCount(); rows > 0; rows = list->GetRowCount()) {
        list->RemoveLastIfLevel(kReportInfo);
        if (list->GetRowCount() == rows)
            break;
    }
    list->AddNarrowText(kReportInfo, line.c_str(), ReportRepeat::Add);
}

// Fits the name column and the last column to the grid. It depends on the ink count, so
// FillColourList calls it after the rows are in place.
void PnlTrapEdit::UpdatePage(int extraWidth, bool) {
    const int n = model_ && model_->workingColors() ? model_->workingColors()->count() : 0;
    const wxSize size = m_gridColors->GetClientSize();
    // The name column takes what is left. Column 4 is not measured; a fixed 65 is set aside
    // instead. With a client width of 300, columns of 18, 54 and 52 and no extra width, 300 - 124
    // - 65 = 111 remains.
    const int first = extraWidth + size.GetWidth() - m_gridColors->GetColSize(0) -
                      m_gridColors->GetColSize(2) - m_gridColors->GetColSize(3) - 65;
    // In a very narrow grid the remainder can drop below zero, which is no valid width, so 20 is
    // the least.
    m_gridColors->SetColSize(1, std::max(first, 20));
    // The table has 20 entries, so the test keeps the index inside it.
    const int allowance = n < 20 ? kTrapEditRowAllowance[n] : 9;
    // Estimates whether the rows overflow the visible height. With 10 inks and rows 20 high, 200 +
    // 13 = 213, so a grid 200 high counts as scrolling and the last column shrinks from 46 to 31.
    const bool scrolls = n * m_gridColors->GetDefaultRowSize() + allowance > size.GetHeight();
    m_gridColors->SetColSize(4, scrolls ? 31 : 46);
}

// --- host page view ---

bool PnlTrapEdit::OnClick(AVPageView pageView, int x, int y, int, int clicks) {
    // Read at once, because the user may let go of the keys during the drag that follows.
    const int modifiers = static_cast<int>(GetModifierKeys());
    // Clicks are swallowed during a property edit, since a new selection would replace the trap
    // whose values are being edited.
    if (IsPropertyEditing())
        return true;
    if (!model_ || !Handler())
        return true;
    // While an outline is edited the click belongs to the polygon editor. The controls are updated
    // afterwards, because the click may have changed what can be undone.
    if (IsOutlineEditing()) {
        if (PolygonEditor* editor = model_->outlineEditor())
            editor->OnMouseDown(pageView, x, y, modifiers, clicks);
        UpdateControls(ControlsUpdate::Partial);
        return true;
    }
    AVDevRect dragged{};
    const bool isRect =
        DragRectInPageView(pageView, x, y, &dragged, DragShift::Ignored, nullptr, nullptr);
    ShowBusyCursor(true);
    // Handling stops before the selection changes, so that the old frames are invalidated from the
    // old selection, and starts again once the new one has been described.
    StopPageViewHandling(SelectionRedraw::Now);
    if (isRect)
        model_->SelectTrapsInRect(dragged.left, dragged.bottom, dragged.right, dragged.top,
                                  modifiers);
    else
        model_->SelectTrapAt(x, y, modifiers);
    RefreshView({.withStatus = true});
    UpdateControls(ControlsUpdate::Partial);
    StartPageViewHandling();
    ShowBusyCursor(false);
    return true;
}

// Outside an outline edit the click is declined with false, which leaves it to the host.
bool PnlTrapEdit::OnRightClick(AVPageView pageView, int x, int y, int, int) {
    if (!pageView || !IsOutlineEditing())
        return false;
    // Kept for the zoom commands, which run later from the menu and get no position of their own.
    lastRightX_ = x;
    lastRightY_ = y;
    BuildRightClickMenu();
    // The menu opens 45 pixels to the left of the click, except near the left edge where that
    // would reach zero or less: x = 100 gives 55, but x = 45 stays 45. The last chosen position is
    // passed as the starting item.
    AVMenuItem chosen =
        AVPageViewDoPopupMenu(pageView, popup_, x > 45 ? x - 45 : x, y, true, lastPopupChoice_);
    // A menu closed without a choice returns null, and the remembered position then stays as it
    // was.
    if (chosen)
        lastPopupChoice_ = AVMenuGetMenuItemIndex(popup_, chosen);
    return true;
}

// Draws the selection as green outlines. The described object gets a double-width frame and its
// neighbour a single one; the other selected layers get thin frames or, when everything is
// selected, one frame around the whole.
void PnlTrapEdit::OnDraw(AVPageView pageView, const AVDevRect* updateRect) {
    TrapUIHandler* h = Handler();
    if (!h || !pageView)
        return;
    // Without an update rectangle the visible part of the page view is used, so every frame in
    // sight is drawn.
    AVDevRect update{};
    if (updateRect)
        update = *updateRect;
    else
        AVPageViewGetAperture(pageView, &update);
    // The record starts zeroed, so setting the second component to one in fixed point leaves red
    // and blue at zero.
    PDColorValueRec green{};
    green.space = PDDeviceRGB;
    green.value[1] = fixedOne;
    AVPageViewSetColor(pageView, &green);
    TrapViewDescr& d = h->descr();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // With everything selected, a single frame around the joint bounds replaces one frame per
    // layer.
    if (h->AllSelected()) {
        if (h->SelectedBounds(x1, y1, x2, y2) > 0) {
            const AVDevRect r = trapEditDeviceRect(pageView, x1, y1, x2, y2);
            if (trapEditMeets(r, update))
                AVPageViewDrawRectOutline(pageView, &r, 2, nullptr, 0);
        }
    } else {
        // Starts at 1, so layer 0 never gets a frame here.
        for (int32_t i = 1; i < h->layerCount(); ++i) {
            // The described object and its neighbour are left out because the code below frames
            // them with their own widths.
            if (!h->isSelected(i) || h->layer(i) == d.current || h->layer(i) == d.neighbour)
                continue;
            h->LayerBounds(i, x1, y1, x2, y2);
            // Only bounds that collapse to a point are skipped; a horizontal or vertical line
            // still has one extent and keeps its frame.
            if (x1 == x2 && y1 == y2)
                continue;
            const AVDevRect r = trapEditDeviceRect(pageView, x1, y1, x2, y2);
            if (trapEditMeets(r, update))
                AVPageViewDrawRectOutline(pageView, &r, 1, nullptr, 0);
        }
    }
    // These two frames are drawn in both cases above and without testing the update rectangle.
    if (d.GetCurrentBounds(x1, y1, x2, y2)) {
        const AVDevRect r = trapEditDeviceRect(pageView, x1, y1, x2, y2);
        AVPageViewDrawRectOutline(pageView, &r, 2, nullptr, 0);
    }
    if (d.GetNeighbourBounds(x1, y1, x2, y2)) {
        const AVDevRect r = trapEditDeviceRect(pageView, x1, y1, x2, y2);
        AVPageViewDrawRectOutline(pageView, &r, 1, nullptr, 0);
    }
}

// Translates the page view's redraw choice into the handler's. Without a handler there is no
// selection to invalidate.
int PnlTrapEdit::EndPageViewInteraction(AVPageView pageView, PageViewEnd redraw) {
    if (TrapUIHandler* h = Handler())
        h->InvalidateSelection(pageView,
                               SelectionRedraw::now(redraw) ? ViewRedraw::Now : ViewRedraw::Later);
    return 0;
}

// Acts only when the argument is false: the frames are then taken off the page, and clicks and
// right-clicks are given up.
void PnlTrapEdit::OnOtherToolSelected(bool notViewTool) {
    if (notViewTool)
        return;
    StopPageViewHandling(SelectionRedraw::Now);
    EnablePageViewRightClicks(false);
}

// Runs a command of the popup menu; data is the page that BuildRightClickMenu registered with each
// item.
void PnlTrapEdit::MenuCommand(void* data, int command) {
    auto* page = static_cast<PnlTrapEdit*>(data);
    if (!page || !page->model_)
        return;
    // Zooms are split off first because they need the trap handler but no outline editor.
    if (command >= kTrapMenuZoomMax) {
        page->ZoomAtLastPoint(command);
        return;
    }
    PolygonEditor* editor = page->model_->outlineEditor();
    if (!editor)
        return;
    // Only three commands lie below the zooms, so the last branch can only be redo.
    // MenuCommandEnabled repeats this mapping, and the two must stay in step.
    const int which = command == kTrapMenuDelete ? PolygonEditor::kDelete
                      : command == kTrapMenuUndo ? PolygonEditor::kUndo
                                                 : PolygonEditor::kRedo;
    editor->DoCommand(which);
    // Each command can change what may be undone or redone next, and the tool buttons show that
    // state.
    page->UpdateControls(ControlsUpdate::Partial);
}

bool PnlTrapEdit::MenuCommandEnabled(void* data, int command) {
    auto* page = static_cast<PnlTrapEdit*>(data);
    if (!page || !page->model_)
        return false;
    if (command >= kTrapMenuZoomMax)
        return page->ZoomEnabled(command);
    PolygonEditor* editor = page->model_->outlineEditor();
    if (!editor)
        return false;
    const int which = command == kTrapMenuDelete ? PolygonEditor::kDelete
                      : command == kTrapMenuUndo ? PolygonEditor::kUndo
                                                 : PolygonEditor::kRedo;
    return editor->CanDoCommand(which);
}

// Zooming out needs only a handler. The other two are tested against the scale before the step, so
// one more zoom is allowed at exactly 7.5 and none above it.
bool PnlTrapEdit::ZoomEnabled(int how) const {
    TrapUIHandler* h = Handler();
    if (!h)
        return false;
    return how == kTrapMenuZoomOut || h->scale <= 7.5;
}

void PnlTrapEdit::ZoomAtLastPoint(int how) {
    TrapUIHandler* h = Handler();
    // The limit is tested again here, so it holds even if the command is run without the menu
    // having asked whether it is enabled.
    if (!h || !ZoomEnabled(how))
        return;
    if (how == kTrapMenuZoomMax)
        h->ZoomDetail(lastRightX_, lastRightY_);
    else if (how == kTrapMenuZoomIn)
        h->ZoomIn(lastRightX_, lastRightY_, 2);
    else
        h->ZoomOut(lastRightX_, lastRightY_, 2);
}

// --- control handlers ---

void PnlTrapEdit::OnToolButton(wxCommandEvent& event) {
    if (!model_)
        return;
    // The commands are chosen by control id, so the numbers must match the ids of the page's
    // controls. An unlisted id is skipped and passes on to other handlers.
    switch (event.GetId()) {
    case 3113:
        // The described layer becomes the limit in the handler before the model updates its
        // current layer from the view. Id 3115 reverses this by clearing the limit first;
        // UpdateToolButtons enables "show above" only while a limit is set.
        RunCommand([this] {
            if (TrapUIHandler* h = Handler())
                h->setLimitLayer(h->descr().current);
            model_->SetCurrentLayerFromView();
        });
        break;
    case 3115:
        RunCommand([this] {
            if (TrapUIHandler* h = Handler())
                h->setLimitLayer(nullptr);
            model_->ClearCurrentLayer();
        });
        break;
    case 3117:
    case 3119:
    case 3121:
        // The three colour buttons have ids two apart, so the offset is halved: 3119 gives (3119 -
        // 3117) / 2 = 1.
        SelectHighlightColour((event.GetId() - 3117) / 2);
        break;
    case 3123:
        RunCommand([this] { model_->SelectAllTraps(); });
        break;
    case 3125:
    case 3127: {
        // The keys are read here and passed into the command by value. The test is for equality,
        // so a combination with another modifier does not count.
        const bool narrow = GetModifierKeys() == 1;
        const bool colour = event.GetId() == 3125;
        RunCommand([this, narrow, colour] {
            if (colour)
                model_->SelectSameColourTraps(narrow);
            else
                model_->SelectSameTypeTraps(narrow);
        });
        break;
    }
    case 3129:
        StartPropertyEdit();
        break;
    case 3130:
        StartOutlineEdit();
        break;
    case 3131:
        DeleteTraps();
        break;
    case 3132:
        TrapSelection();
        break;
    case 3133:
    case 3134:
        SetOverprint(event.GetId() == 3133);
        break;
    case 3135:
    case 3136:
        UndoRedo(event.GetId() == 3135 ? UndoStep::Undo : UndoStep::Redo);
        break;
    case 3137:
        RunCommand([this] { model_->SelectTrapAbove(); });
        break;
    case 3138:
        RunCommand([this] { model_->SelectTrapBelow(); });
        break;
    case 3139:
        RunCommand([this] { model_->StepTrap(0); });
        break;
    case 3140:
        RunCommand([this] { model_->StepTrap(1); });
        break;
    case 3142:
        // The direction changes only during a property edit and cycles 0, 1, 2, 0. Any other
        // value, such as the -1 that ShowDescription sets when there is no trap, goes to 2.
        if (IsPropertyEditing()) {
            direction_ = direction_ == 0 ? 1 : direction_ == 1 ? 2 : direction_ == 2 ? 0 : 2;
            ShowDirectionButton(true);
        }
        break;
    default:
        event.Skip();
        break;
    }
}

// Passes a display switch to the model and then updates the controls, with the busy cursor shown
// for the whole change.
void PnlTrapEdit::OnCheckBox(wxCommandEvent& event) {
    if (!model_)
        return;
    const bool on = event.IsChecked();
    ShowBusyCursor(true);
    switch (event.GetId()) {
    case 3114:
        model_->SetPreviewSwitch4(on);
        break;
    case 3116:
        model_->SetPreviewSwitch5(on);
        break;
    case 3118:
        model_->SetHighlight(on);
        break;
    case 3120:
        model_->SetPreviewSwitch1(on);
        break;
    case 3122:
        model_->SetPreviewSwitch2(on);
        break;
    default:
        // Flat tint, clipped chokes and mitred corners are read when editing finishes.
        ShowBusyCursor(false);
        // This early return restores the cursor itself, as the shared end of the method is not
        // reached.
        return;
    }
    UpdateControls(ControlsUpdate::Partial);
    ShowBusyCursor(false);
}

void PnlTrapEdit::OnRadioButton(wxCommandEvent& event) {
    if (!model_)
        return;
    const int id = event.GetId();
    // Any id other than the two tested means single, mode 0. These numbers match those
    // ShowSettings reads.
    model_->SetHighlightMode(id == 3124 ? 2 : id == 3126 ? 1 : 0);
    // The last count of the status line depends on the mode, so the line is rebuilt at once.
    UpdateStatusText();
    UpdateControls(ControlsUpdate::Partial);
}

// A double click on a colour button opens the chooser for that colour. From any other control the
// event is skipped, so its normal handling goes on.
void PnlTrapEdit::OnColourDoubleClick(wxMouseEvent& event) {
    const wxObject* source = event.GetEventObject();
    if (source == m_btnColour0)
        EditHighlightColour(0);
    else if (source == m_btnColour1)
        EditHighlightColour(1);
    else if (source == m_btnColour2)
        EditHighlightColour(2);
    else
        event.Skip();
}

// --- highlight colours ---

void PnlTrapEdit::UpdateColourSwatch(int index) {
    if (!model_ || index < 0 || index > 2)
        return;
    // Each colour takes three consecutive entries of the highlight array, on a scale of 0 to
    // 10000. Component k of colour 2 is at 6 + k, and a value of 5000 becomes 127.
    const auto c = [&](int k) {
        return static_cast<unsigned char>(model_->highlight[index * 3 + k] / 10000.0 * 255);
    };
    wxBitmap bitmap = MakeColourSwatchBitmap(kTrapEditSwatch, kTrapEditSwatch,
                                             wxColour(c(0), c(1), c(2)));
    // Entry 9 follows the three colours and holds the index of the current one, which is drawn
    // sunken as if pressed.
    DrawBitmapFrame(bitmap, model_->highlight[9] != index ? Bevel::Raised : Bevel::Sunken);
    wxBitmapButton* const buttons[3] = {m_btnColour0, m_btnColour1, m_btnColour2};
    buttons[index]->SetBitmapLabel(bitmap);
}

void PnlTrapEdit::SelectHighlightColour(int index) {
    if (!model_)
        return;
    ShowBusyCursor(true);
    // Read before the model changes it: both the old and the new button are redrawn, otherwise the
    // old one would stay sunken.
    const int previous = model_->highlight[9];
    model_->SetHighlightColourIndex(index);
    UpdateColourSwatch(previous);
    UpdateColourSwatch(index);
    ShowBusyCursor(false);
}

void PnlTrapEdit::EditHighlightColour(int index) {
    if (!model_ || index < 0 || index > 2)
        return;
    const auto c = [&](int k) {
        return static_cast<unsigned char>(model_->highlight[index * 3 + k] / 10000.0 * 255);
    };
    wxColour colour(c(0), c(1), c(2));
    bool chosen = false;
    // If a chooser function is set it takes the place of the dialog: it receives the colour to
    // change and reports whether one was chosen.
    if (colourChooser) {
        chosen = colourChooser(this, colour);
    } else {
        wxColourData data;
        data.SetColour(colour);
        wxColourDialog dialog(this, &data);
        // The host must know of the modal window while it is open, so begin and end enclose
        // ShowModal and nothing may return between them.
        AVWindow modal = AcrobatBeginModal(GetWindowHandle(&dialog));
        chosen = dialog.ShowModal() == wxID_OK;
        AcrobatEndModal(modal);
        if (chosen)
            colour = dialog.GetColourData().GetColour();
    }
    if (!chosen)
        return;
    ShowBusyCursor(true);
    const int previous = model_->highlight[9];
    // The components run from 0 to 255, and the 255 passed along with them tells the model their
    // scale.
    const double rgb[3] = {double(colour.Red()), double(colour.Green()), double(colour.Blue())};
    model_->SetHighlightColour(index, rgb, 255, TrapData::Highlight::MakeCurrent);
    // The edited colour also becomes the current one, so the button that was current before needs
    // a new bevel too.
    UpdateColourSwatch(previous);
    UpdateColourSwatch(index);
    ShowBusyCursor(false);
}

// --- description and colour list ---

void PnlTrapEdit::RefreshView(ViewRefresh how) {
    // The names bind by position, so they follow the order of the members in ViewRefresh.
    const auto [editable, withStatus] = how;
    if (!model_ || !model_->HasCurrentTrap())
        return;
    model_->DescribeSelection(TrapData::Description::Full);
    // Any earlier proposal belongs to the previous selection and is dropped before the test below
    // can make a new one.
    proposed_ = false;
    TrapUIHandler* h = Handler();
    if (editable && h && !h->descr().trap) {
        // No trap between the pair yet: the one the engine would make is proposed for editing.
        const size_t n = static_cast<size_t>(h->descr().table.count());
        proposedTints_.assign(n, -1);
        proposedFlags_.assign(n, 0);
        int32_t direction = 2;
        const TrapParams defaults;
        // The model may have no parameter set, in which case default parameters serve for the
        // proposal.
        const TrapParams* set = model_->setParams();
        const int32_t mode = h->descr().ProposeTrap(direction, proposedTints_.data(),
                                                    proposedFlags_.data(), set ? *set : defaults);
        proposed_ = true;
        // Mode 5 is stored as 0. ShowDescription disables the flat tint box for 5, so after this
        // change the box is available for the proposed trap.
        model_->selectionKind = mode == 5 ? 0 : mode;
        direction_ = direction;
    }
    // This order is required: ShowDescription calls ClearDescription, which deletes all grid rows,
    // so the colour list has to be filled after it.
    ShowDescription(editable);
    FillColourList();
    if (withStatus)
        UpdateStatusText();
}

void PnlTrapEdit::ClearSwatch(wxStaticBitmap* swatch) {
    wxBitmap bitmap(16, 16);
    FillBitmapWithColour(bitmap, wxColour(192, 192, 192));
    swatch->SetBitmap(bitmap);
    swatch->SetBackgroundColour(wxColour("LIGHT GREY"));
    swatch->Refresh();
}

// Needs a model, and a tints array with an entry for each ink in the working table. Without a
// table the swatch keeps its former colour.
void PnlTrapEdit::SetSwatch(wxStaticBitmap* swatch, const int16_t* tints) {
    const TrapColor* table = model_->workingColors();
    if (!table)
        return;
    const wxColour colour = trapEditTintColour(*table, tints);
    wxBitmap bitmap(16, 16);
    FillBitmapWithColour(bitmap, colour);
    swatch->SetBitmap(bitmap);
    swatch->SetBackgroundColour(colour);
    swatch->Refresh();
}

// The second value matters only for kind 0: (0, 1) gives " Text", while kind 2 gives "Shade"
// whatever it is. An unknown kind gives "?".
const char* PnlTrapEdit::GetObjectKindName(int kind, int subKind) {
    switch (kind) {
    case 0:
        return subKind == 0 ? "Graphic" : subKind == 1 ? " Text" : subKind == 2 ? "Stroke" : " ";
    case 1:
        return "Blend";
    case 2:
        return "Shade";
    case 3:
    case 4:
        return "Image";
    case 5:
    case 6:
        return "Bitmap";
    case 7:
        return "Form";
    case 8:
        return "Pattern";
    case 9:
        return "CpDot";
    case 10:
        return "Images";
    default:
        return "?";
    }
}

void PnlTrapEdit::ShowDescription(bool editable) {
    TrapUIHandler* h = Handler();
    const TrapColor* table = model_->workingColors();
    if (!h || !table)
        return;
    char text[32];
    // All numbers share one buffer. The lambda returns a wxString, which copies the text, so the
    // next use may overwrite it.
    const auto density = [&](const int16_t* tints) {
        std::snprintf(text, sizeof text, "%.2f", table->neutralDensity(tints));
        return wxString(text);
    };
    // Kind 11 has no name, so "?" is shown if the model leaves these values untouched.
    int kind = 11, sub = 3;
    SetSwatch(m_bmpObject, model_->selectionTints(0).data());
    model_->GetViewValues(kind, sub);
    m_lblObjectKind->SetLabel(GetObjectKindName(kind, sub));
    m_lblObjectDensity->SetLabel(density(model_->selectionTints(0).data()));
    std::snprintf(text, sizeof text, "%3d", model_->GetCurrentTrapNumber());
    m_lblObjectNumber->SetLabel(text);

    // A proposed trap is shown just like a real one.
    const bool hasTrap = h->descr().trap != nullptr || proposed_;
    // Must come before the values are filled in: whatever parts are named, this call also empties
    // the width, height, limit and join fields and the grid.
    ClearDescription({.trap = !hasTrap, .neighbour = !model_->HasSecondTrap()});
    if (model_->HasSecondTrap()) {
        SetSwatch(m_bmpNeighbour, model_->selectionTints(1).data());
        model_->GetViewValues2(kind, sub);
        m_lblNeighbourKind->SetLabel(GetObjectKindName(kind, sub));
        m_lblNeighbourDensity->SetLabel(density(model_->selectionTints(1).data()));
        std::snprintf(text, sizeof text, "%3d", model_->GetSecondTrapNumber());
        m_lblNeighbourNumber->SetLabel(text);
    }
    if (hasTrap) {
        // In the model's selection, index 0 is the object, 1 the neighbour and 2 the trap. A
        // proposal has no entry there and comes from the page's own array.
        const int16_t* tints = proposed_ ? proposedTints_.data() : model_->selectionTints(2).data();
        SetSwatch(m_bmpTrap, tints);
        m_lblTrapDensity->SetLabel(density(tints));
        ShowTrapProperties(editable);
    } else {
        // -1 stands for no direction.
        direction_ = -1;
    }
    // Kind 1 shows the box ticked; kinds 1 and 5 both leave it disabled.
    const int flat = model_->selectionKind;
    m_chkFlatTint->SetValue(flat == 1);
    m_chkFlatTint->Enable(flat != 1 && flat != 5);
    ShowDirectionButton(editable);
    m_bmpDirection->Refresh();
    Layout();
}

void PnlTrapEdit::ShowTrapProperties(bool editable) {
    // These starting values apply wherever GetTrapWidths leaves one unset.
    int kind = 5, count = 0;
    double widthX = 0, widthY = 0, limit = 1;
    bool notRound = true, mitered = false, clipped = false;
    model_->GetTrapWidths(kind, count, widthX, widthY, notRound, limit, mitered, clipped);
    m_lenWidth->SetValue(widthX);
    m_lenHeight->SetValue(widthY);
    // The join is worked out from two values: not round with a limit of exactly 1.0 is a bevel,
    // and with any other limit, say 4, a miter. The results are positions in the join list.
    const int join = !notRound ? 1 : limit == 1.0 ? 0 : 2;
    m_choiceJoin->SetSelection(join);
    if (join == 2)
        m_dblLimit->SetValue(limit);
    m_chkClipChokes->SetValue(clipped);
    m_chkMiterCorners->SetValue(mitered);
    // For a proposal, RefreshView has already set the direction, and the description holds no trap
    // to read one from.
    if (!proposed_) {
        int32_t mode = 5, direction = -1;
        if (Handler() && Handler()->descr().GetTrapModeAndDirection(mode, direction))
            direction_ = direction;
    }
    // The limit only means something for a miter join, so it can be edited only with that choice.
    const bool miter = editable && join == 2;
    m_dblLimit->Enable(miter);
    m_lblLimit->Enable(miter);
}

// The flags choose which of the three columns to empty. The trap's property fields and the grid
// rows are cleared on every call, even with no flag set, so callers must fill them in again.
void PnlTrapEdit::ClearDescription(DescriptionParts parts) {
    if (parts.object) {
        ClearSwatch(m_bmpObject);
        m_lblObjectNumber->SetLabel(wxEmptyString);
        m_lblObjectKind->SetLabel(wxEmptyString);
        m_lblObjectDensity->SetLabel(wxEmptyString);
    }
    if (parts.trap) {
        ClearSwatch(m_bmpTrap);
        m_lblTrapDensity->SetLabel(wxEmptyString);
        m_bmpDirection->Hide();
    }
    if (parts.neighbour) {
        ClearSwatch(m_bmpNeighbour);
        m_lblNeighbourNumber->SetLabel(wxEmptyString);
        m_lblNeighbourKind->SetLabel(wxEmptyString);
        m_lblNeighbourDensity->SetLabel(wxEmptyString);
    }
    // ChangeValue, unlike SetValue on a text control, sends no text event, so clearing does not
    // look like typing.
    m_lenWidth->ChangeValue(wxEmptyString);
    m_lenHeight->ChangeValue(wxEmptyString);
    m_dblLimit->ChangeValue(wxEmptyString);
    m_chkClipChokes->SetValue(false);
    m_chkMiterCorners->SetValue(false);
    m_choiceJoin->SetSelection(wxNOT_FOUND);
    if (m_gridColors->GetNumberRows() > 0)
        m_gridColors->DeleteRows(0, m_gridColors->GetNumberRows());
}

void PnlTrapEdit::SetInkSwatch(int row) {
    const TrapColor* table = model_->workingColors();
    if (!table || row >= table->count())
        return;
    // Starts as white, which remains if the conversion writes nothing.
    double rgb[3] = {1, 1, 1};
    cmykToRgb(table->ink(row).cmyk, rgb);
    const wxColour colour(static_cast<unsigned char>(rgb[0] * 255),
                          static_cast<unsigned char>(rgb[1] * 255),
                          static_cast<unsigned char>(rgb[2] * 255));
    // GetCellRenderer hands out a counted reference, so each way out of this method releases it
    // exactly once.
    wxGridCellRenderer* renderer = m_gridColors->GetCellRenderer(row, 0);
    // A renderer of the page's own type is recoloured in place. Any other, such as the grid's
    // default that many cells share, is left alone and replaced for this cell.
    if (auto* existing = dynamic_cast<MyColRenderer*>(renderer)) {
        existing->SetColour(colour, std::wstring());
        renderer->DecRef();
        return;
    }
    if (renderer)
        renderer->DecRef();
    m_gridColors->SetCellRenderer(row, 0, new MyColRenderer(colour, std::wstring(), 0));
}

void PnlTrapEdit::FillColourList() {
    const TrapColor* table = model_ ? model_->workingColors() : nullptr;
    const int n = table ? table->count() : 0;
    // Adds or removes only the difference, so rows that stay keep their renderers and editors.
    if (n > 0) {
        const int rows = m_gridColors->GetNumberRows();
        if (rows < n)
            m_gridColors->AppendRows(n - rows);
        else if (rows > n)
            m_gridColors->DeleteRows(n, rows - n);
    }
    const bool object = model_ && model_->HasCurrentTrap();
    const bool neighbour = model_ && model_->HasSecondTrap();
    const bool trap = Handler() && (Handler()->descr().trap || proposed_);
    for (int i = n - 1; i >= 0; --i) {
        SetInkSwatch(i);
        m_gridColors->SetCellValue(i, 1, wxString::FromUTF8(table->inkName(i)));
        // Finds one ink's tint and its approximate flag. Every index is checked, because the rows
        // come from the working table while the arrays may be shorter; a missing entry keeps
        // kNoTint and shows as an empty cell.
        const auto tintOf = [&](int which, bool present, int& tint, bool& approx) {
            tint = kNoTint;
            approx = false;
            if (!present)
                return;
            if (which == 2 && proposed_) {
                tint = i < int(proposedTints_.size()) ? proposedTints_[size_t(i)] : kNoTint;
                approx = i < int(proposedFlags_.size()) && proposedFlags_[size_t(i)];
                return;
            }
            const auto& tints = model_->selectionTints(which);
            const auto& flags = model_->selectionFlags(which);
            if (size_t(i) < tints.size())
                tint = tints[size_t(i)];
            approx = size_t(i) < flags.size() && flags[size_t(i)];
        };
        int tint = 0;
        bool approx = false;
        tintOf(0, object, tint, approx);
        SetTintCell(i, 2, tint, approx ? Tint::Approximate : Tint::Exact);
        // The grid shows object, trap, neighbour in columns 2, 3 and 4, while the model numbers
        // them 0, 2 and 1, hence the crossed indices.
        tintOf(2, trap, tint, approx);
        SetTintCell(i, 3, tint, approx ? Tint::Approximate : Tint::Exact);
        tintOf(1, neighbour, tint, approx);
        SetTintCell(i, 4, tint, approx ? Tint::Approximate : Tint::Exact);
    }
    m_gridColors->ForceRefresh();
    UpdatePage(kNoWidthChange, kIsCurrentPage);
}

// Turns a tint in hundredths of a percent into text. Each non-empty result is four characters
// long, so the numbers line up in the fixed-width font that SetTintCell sets.
wxString PnlTrapEdit::TintText(int tint, Tint kind) {
    // The special markers are tested before the ranges; otherwise they would be shown as ordinary
    // percentages.
    if (tint == kNoTint)
        return wxEmptyString;
    if (tint == kAbsentTint)
        return "   -";
    if (tint == kUnknownTint)
        return "   ?";
    // From 9950 on the value rounds to 100, which would not fit the two digits below; 9949 still
    // gives 99.
    if (tint >= 9950)
        return " 100";
    // Rounds to whole percent: 51 gives 1, 5050 gives 51, and an approximate 1234 gives " ~12".
    // Values of 50 or less show as 0 and, like 100, carry no "~".
    if (tint > 50) {
        char text[16];
        std::snprintf(text, sizeof text, " %s%2d", kind == Tint::Approximate ? "~" : " ",
                      (tint + 50) / 100);
        return text;
    }
    return "   0";
}

void PnlTrapEdit::SetTintCell(int row, int col, int tint, Tint kind) {
    m_gridColors->SetCellValue(row, col, TintText(tint, kind));
    // Only the three tint columns get the number editor and the fixed-width font.
    if (col < 2 || col > 4)
        return;
    wxGridCellEditor* editor = m_gridColors->GetCellEditor(row, col);
    // A cell that already has this editor was set up on an earlier refresh, so no new editor or
    // font is made. The reference from GetCellEditor is released either way.
    const bool shared = dynamic_cast<MyCellEditor*>(editor) != nullptr;
    if (editor)
        editor->DecRef();
    if (shared)
        return;
    m_gridColors->SetCellEditor(row, col, new MyCellEditor(m_gridColors, 2));
    wxFont font = GetDialogFont(DialogWeight::Normal);
    wxFont fixed(font.GetPointSize(), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                 wxFONTWEIGHT_NORMAL);
    // If no fixed-width font can be made, the dialog font is used.
    m_gridColors->SetCellFont(row, col, fixed.IsOk() ? fixed : font);
}
