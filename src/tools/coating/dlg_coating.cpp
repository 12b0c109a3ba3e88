// The coating tool's palette page.
#include "tools/coating/dlg_coating.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/checked_format.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "settings/coating_data.h"
#include "tools/coating/coating_layout_controls.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_dialog.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/dlg_help.h"
#include "toolui/host_menus.h"
#include "toolui/ink_name_text.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/report_list.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolkit_sizes.h"
#include "view/polygon_editor.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; coating is tool 5.
const bool gCoatingPanelRegistered = RegisterPalettePanel<DlgCoating>();

// A drag is a rectangle once it left the press point by more than 2 device units.
constexpr int kCoatDragSlack = 2;

// Beyond this magnification of its own the outline view zooms in no further.
constexpr double kCoatMaxZoomScale = 7.5;

// The host's menu procedures receive a data pointer but no entry number, so each entry gets an
// instance of its own with the number compiled in: coatMenuRun<7> calls MenuRun(panel, 7).
template <int Entry>
void coatMenuRun(void* panel) {
    DlgCoating::MenuRun(panel, Entry);
}

// The enable test of one entry, built the same way; the host calls it through a plain function
// pointer, so it cannot be a member function.
template <int Entry>
ASBool coatMenuEnabled(void* panel) {
    return DlgCoating::MenuEnabled(panel, Entry);
}

} // namespace

// The order matters: the model must exist before its values are shown, SetTexts fills the choices
// in which ShowSettings then selects, and FitPage measures the texts that result. Document,
// notifications and Edit menu commands are not touched here; EnterPage connects them.
DlgCoating::DlgCoating(ToolRunContext* context, wxWindow* parent, wxSizer* container, int position)
    : RCCoatingMain(parent),
      DialogCommon(context), editMenu_(std::make_unique<ToolEditMenu>("Edit")) {
    paletteSizer = container;
    subSizer = new wxBoxSizer(wxVERTICAL);
    GetData();
    SetTexts();
    ShowSettings();
    FitPage();
    // Shown, the entries and choices take the height the toolkit really draws them with: the
    // page, and the window holding it, follow.
    FitOnEachSize(m_panel, [this] { FitToShown(); });
    subSizer->Add(this, 1, wxEXPAND);
    if (container) {
        // The position is clamped to the container's items: with three items, 9 becomes 3 (the
        // end) and -1 becomes 0.
        const int at =
            std::min<int>(std::max(position, 0), static_cast<int>(container->GetItemCount()));
        container->Insert(static_cast<size_t>(at), subSizer, 1, wxEXPAND | wxALL, 0);
        container->Layout();
        // The page goes into the palette hidden, with everything nested in its sizer.
        container->Show(subSizer, false, true);
    }
}

// The menus are taken down first because their items carry this panel as their data pointer. The
// model is detached from the document last, while model_ still exists: members are destroyed after
// this body.
DlgCoating::~DlgCoating() {
    RemoveContextMenu();
    // The host's menus must not keep procedures of a panel that is gone.
    editMenu_->Remove(ToolEditMenu::kAll);
    CloseQuickStart();
    DetachModelDocument(model_.get());
}

// The way to the model for code that needs one: the result is used without a null check throughout
// the page.
CoatingData* DlgCoating::GetData() {
    return ModelMadeOnFirstUse(model_);
}

// Answers the model as it stands without making one, so it is null as long as GetData has not run.
DialogData* DlgCoating::GetDialogData() {
    return model_.get();
}

// Runs once, from the constructor: the labels could be set again, but the choices are appended to,
// and a second call would double their entries.
void DlgCoating::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (wxWindow* w : m_panel->GetChildren())
        w->SetFont(normal);
    // Must follow the loop over all children, which would otherwise set the headings back to the
    // normal font.
    for (wxStaticText* heading : {m_lblVarnishColor, m_lblEdges, m_lblObjects})
        heading->SetFont(bold);
    const std::pair<wxWindow*, const char*> labels[] = {
        {m_lblVarnishColor, "IDS_STAT_VH_COLOR"},
        {m_lblEdges, "IDS_STAT_EDGES"},
        {m_lblColorValue, "IDS_STAT_COL_VAL"},
        {m_btnNewColor, "IDS_BUTT_NEW_PT"},
        {m_btnEditColor, "IDS_BUTT_EDIT_PT"},
        {m_btnDeleteColor, "IDS_BUTT_DELETE"},
        {m_lblLineJoin, "IDS_EDIT_LineJoin"},
        {m_lblObjects, "IDS_STAT_OBJECTS"},
        {m_chkFullPage, "IDS_STAT_FULL_PAGE"},
        {m_lblRegion, "IDS_STAT_REGION"},
        {m_chkBackground, "IDS_STAT_BACKGROUND"},
        {m_chkText, "IDS_STAT_TEXT"},
        {m_chkGraphic, "IDS_STAT_GRAPHIC"},
        {m_chkBitmap, "IDS_STAT_BITMAP"},
        {m_chkImage, "IDS_STAT_IMAGE"},
        {m_chkBlend, "IDS_STAT_BLEND"},
        {m_lblColors, "IDS_STAT_COL_SELECT"},
        {m_lblFrom, "IDS_STAT_PAGE_FROM"},
        {m_lblTo, "IDS_STAT_PAGE_TO"},
        {m_lblPageFrom, "IDS_STAT_PAGE_FROM"},
        {m_lblPageTo, "IDS_STAT_PAGE_TO"},
        {m_btnCopy, "IDS_BUTT_COPY"},
        {m_btnInvert, "IDS_STAT_INVERT"},
        {m_btnUndo, "IDS_BUTT_UNDO"},
        {m_btnRedo, "IDS_BUTT_REDO"},
        {m_btnRemove, "IDS_BUTT_REMOVE"},
        {m_btnApply, "IDS_BUTT_APPLY"},
    };
    for (const auto& [window, key] : labels)
        window->SetLabel(AppWxText(key));
    m_btnTemplate->SetLabel(AppWxText("IDS_STAT_TEMPLATE") + "...");
    m_btnLoad->SetLabel(AppWxText("IDS_STAT_LOAD") + "...");
    const std::pair<wxWindow*, const char*> tips[] = {
        {m_btnNewColor, "IDS_Varn_ColNew_Tip"},    {m_btnEditColor, "IDS_Varn_ColEdit_Tip"},
        {m_btnDeleteColor, "IDS_Varn_ColDel_Tip"}, {m_btnLoad, "IDS_Varn_LoadTempl_Tip"},
        {m_btnInvert, "IDS_Varn_Invert_Tip"},      {m_btnCopy, "IDS_Varn_Copy_Tip"},
    };
    for (const auto& [window, key] : tips)
        window->SetToolTip(AppWxText(key));
    m_btnRemove->SetToolTip(AppWxText("IDS_Varn_Remove_Tip") + " " +
                            AppWxText("IDS_STAT_MULTI_FILES_YES_TIP"));
    m_btnApply->SetToolTip(AppWxText("IDS_Varn_Apply_Tip") + " " +
                           AppWxText("IDS_STAT_MULTI_FILES_YES_TIP"));
    // The entry's position is the stored spreadType: 0 exact, 1 shrink, 2 spread.
    // UpdateEdgeControls relies on 0 being the one without an edge width.
    for (const char* key : {"IDS_STAT_EXACT", "IDS_STAT_SHRINK", "IDS_STAT_SPREAD"})
        m_choiceEdgeMode->Append(AppWxText(key));
    // Round has to stay entry 0 and miter entry 1; ShowSettings and OnChoice convert between these
    // positions and the roundJoins flag.
    m_choiceLineJoin->Append(AppWxText("IDS_EDIT_Round"));
    m_choiceLineJoin->Append(AppWxText("IDS_EDIT_Miter"));
    FillPageBoxChoice(m_choiceRegion);
    FillLengthUnitChoice(m_choiceEdgeUnit);
    for (const char* key : {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even",
                            "IDS_Page_Odd", "IDS_STAT_LIST"})
        m_choicePageRange->Append(AppWxText(key));
    // No page range is selected until EnterPage has UpdatePageRangeControls fill in the model's
    // range.
    m_choicePageRange->SetSelection(wxNOT_FOUND);
    // The width entry asks the model for its unit, so a change of unit needs no more than a
    // ShowValue to be seen.
    m_lenEdgeWidth->unitSource = model_.get();
    m_lenEdgeWidth->SetRange(0.05, 15);
    m_lenEdgeWidth->SetPrecision(2);
    m_lenEdgeWidth->fixedLengthDecimals = false;
    m_pctColorValue->SetRange(0, 100);
    for (KVUIPercentCtrl* limit : {m_pctFrom, m_pctTo})
        limit->SetPrecision(1);
}

// Copies the model into the controls. Amounts and tint limits are held as hundredths of a percent,
// so an amount of 7550 shows as 75.5 and 10000 as 100. Changes go the other way in OnKillFocus,
// OnChoice and OnCheckBox.
void DlgCoating::ShowSettings() {
    CoatingData* m = GetData();
    m_pctColorValue->SetValue(m->amount / 100.0);
    // The clamps keep a stored value outside the list from selecting a missing entry: a pageBox of
    // 7 shows entry 4. The model keeps its 7 until the user chooses.
    m_choiceRegion->SetSelection(std::clamp(m->pageBox, 0, 4));
    m_choiceEdgeUnit->SetSelection(std::clamp(m->lengthUnit(), 0, 3));
    m_choiceEdgeMode->SetSelection(std::clamp(m->spreadType, 0, 2));
    m_choiceLineJoin->SetSelection(m->roundJoins ? 0 : 1);
    m_lenEdgeWidth->SetValue(m->spread);
    m_chkFullPage->SetValue(m->fullPage);
    m_chkBackground->SetValue(m->background);
    m_chkText->SetValue(m->text);
    m_chkGraphic->SetValue(m->graphic);
    m_chkBitmap->SetValue(m->bitmap);
    m_chkImage->SetValue(m->image);
    m_chkBlend->SetValue(m->shade);
    // The kinds follow full page once: start from the opposite state.
    m_chkBackground->Enable(m->fullPage);
    // coatFollowFullPage returns early when the background box already has the wanted state. With
    // fullPage true the box was just enabled while the wanted state is disabled, so the whole
    // group is set.
    UpdateObjectControls();
    UpdateEdgeControls();
    FillColorChoice();
    FillColorFilterChoice();
}

// Entry i of the choice is ink i of the table, and one more entry at the end opens the colour
// table. With three inks, entries 0 to 2 are inks and 3 is the picker. OnChoice, UpdateSwatch,
// DeleteColor and EditColor all use the selection as a table index, so nothing may be put in front
// or left out.
void DlgCoating::FillColorChoice() {
    CoatingData* m = GetData();
    m_choiceVarnishColor->Clear();
    SColTable* inks = m->coatingInks();
    for (int i = 0; inks && i < inks->getCount(); ++i)
        m_choiceVarnishColor->Append(InkNameText(inks->at(i)->getName()));
    m_choiceVarnishColor->Append(AppWxText("IDS_CMM_Global") + "...");
    // An ink that is not in the table gives -1 and shows entry 0; the model's ink name is not
    // changed by that.
    const int at = inks && !m->coatingInk().empty() ? inks->indexOf(m->coatingInk().c_str()) : -1;
    m_choiceVarnishColor->SetSelection(at >= 0 ? at : 0);
    UpdateSwatch();
}

// Entry 0 stands for all colours, entry 1 for CMYK, and the document's inks follow from entry 2.
// CursorFor and AddNewFilterColor count on these two fixed entries.
void DlgCoating::FillColorFilterChoice() {
    CoatingData* m = GetData();
    m_choiceColors->Clear();
    m_choiceColors->Append(AppWxText("IDS_STAT_PAGE_ALL"));
    m_choiceColors->Append("CMYK");
    SColTable* inks = m->documentInks();
    for (int i = 0; inks && i < inks->getCount(); ++i)
        if (const char* name = inks->at(i)->getName())
            m_choiceColors->Append(InkNameText(name));
    int at = 0;
    if (!m->separation().empty()) {
        // Searched by shown text, ignoring case, and not by table index: inks without a name are
        // skipped above, so the positions can differ. A separation that is not found falls back to
        // all colours.
        const int found = m_choiceColors->FindString(InkNameText(m->separation().c_str()), false);
        at = found == wxNOT_FOUND ? 0 : found;
    }
    m_choiceColors->SetSelection(at);
    // The default maximum is a fraction, the range is in percent: 1.0 gives a range of 0 to 100.
    // The range is set before the two values, as in OnChoice, because it depends on the
    // separation.
    const double limit = CoatingData::GetDefaultMaximum(m->separation().c_str()) * 100;
    for (KVUIPercentCtrl* range : {m_pctFrom, m_pctTo})
        range->SetRange(0, limit);
    m_pctFrom->SetValue(m->minimum / 100.0);
    m_pctTo->SetValue(m->maximum / 100.0);
}

// Called after commands that may have brought a new ink into the document. It appends the table's
// last ink and does not refill the list, so the user's selection stays.
void DlgCoating::AddNewFilterColor() {
    SColTable* inks = GetData()->documentInks();
    if (!inks || inks->getCount() == 0)
        return;
    // The 2 stands for the fixed entries, all colours and CMYK. With four inks, a list of five
    // entries is one short and gets the new name; a list of six is left alone.
    if (static_cast<int>(m_choiceColors->GetCount()) < inks->getCount() + 2)
        m_choiceColors->Append(InkNameText(inks->at(inks->getCount() - 1)->getName()));
}

// Shows the selected ink at the current amount. It reads the choice's selection, not the model's
// ink name, so the selection has to be set before the call. Without an ink, as on the picker
// entry, the swatch is light grey.
void DlgCoating::UpdateSwatch() {
    CoatingData* m = GetData();
    SColTable* inks = m->coatingInks();
    const int entry = m_choiceVarnishColor->GetSelection();
    SColor* ink = inks && entry >= 0 && entry < inks->getCount() ? inks->at(entry) : nullptr;
    wxColour colour = *wxLIGHT_GREY;
    if (ink) {
        double cmyk[4] = {0, 0, 0, 0}, rgb[3];
        ink->getCMYK(cmyk);
        // The amount scales each component: 5000 of 10000 halves it, and an amount of 0 leaves no
        // colour at all.
        for (double& v : cmyk)
            v *= m->amount / 10000.0;
        cmykToRgb(cmyk, rgb);
        colour = ColourOfRgb(rgb);
    }
    wxBitmap swatch = MakeColourSwatchBitmap(16, 16, colour);
    // The pressed image is handed over before the frame is drawn and the normal one after it, so
    // the sunken frame belongs to the unpressed button.
    m_btnSwatch->SetBitmapPressed(swatch);
    DrawBitmapFrame(swatch, Bevel::Sunken);
    m_btnSwatch->SetBitmapLabel(swatch);
    m_btnSwatch->Refresh();
    // The tip announces what the next click does, not the current state: at 10000 a click goes to
    // 0, from anything else to 10000 (command 3001 in OnButtonClick).
    m_btnSwatch->SetToolTip(
        AppWxText(m->amount == 10000 ? "IDS_Varn_Col0_Tip" : "IDS_Varn_Col100_Tip"));
    if (ink)
        m_btnTemplate->SetToolTip(wxString::FromUTF8(
            FormatWithText(AppText("IDS_Varn_SaveTempl_Tip").c_str(), ink->getName())));
}

void DlgCoating::UpdateObjectControls() {
    coatFollowFullPage(*this);
}

// Exact edges (entry 0) use no width, join or unit, so these are off then, and also while nothing
// is selected. The width is shown again afterwards because its enabled state has changed.
void DlgCoating::UpdateEdgeControls() {
    const bool on = m_choiceEdgeMode->GetSelection() > 0;
    m_lenEdgeWidth->Enable(on);
    m_choiceLineJoin->Enable(on);
    m_choiceEdgeUnit->Enable(on);
    m_lenEdgeWidth->ShowValue();
}

void DlgCoating::UpdateTitle() {
    SetToolWindowTitle(this, "Tab_Coating");
}

// The choices are filled first, since UpdateControls reads the ink selection and the number of
// filter entries, and the page is fitted last, around the new contents.
void DlgCoating::RefreshPage() {
    FillColorChoice();
    FillColorFilterChoice();
    UpdateControls(ControlsUpdate::Partial);
    FitPage();
}

// Runs on size events and itself causes new ones through FitPage. The early return ends that
// cycle: FitPage makes the panel's minimum equal to the sizer's, so the next call finds nothing
// missing. A page with a minimum of 200 x 300 that needs 200 x 320 is fitted once.
void DlgCoating::FitToShown() {
    const wxSize least = m_panel->GetSizer()->GetMinSize() + m_panel->GetWindowBorderSize();
    const wxSize current = m_panel->GetMinSize();
    if (least.x <= current.x && least.y <= current.y)
        return;
    FitPage();
    if (wxWindow* top = wxGetTopLevelParent(this)) {
        top->Layout();
        const wxSize need = top->GetBestSize();
        const wxSize have = top->GetSize();
        // The window grows where it is too small and is not shrunk: needing 300 x 500 while being
        // 400 x 450, it becomes 400 x 500.
        if (need.x > have.x || need.y > have.y)
            top->SetSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
        top->SetMinSize(need);
    }
}

void DlgCoating::FitPage() {
    // The inner panel was fitted to its placeholder texts: it asks for what it shows now, and
    // for its sunken border around that.
    m_panel->SetMinSize(wxDefaultSize);
    m_panel->InvalidateBestSize();
    m_panel->SetMinSize(m_panel->GetSizer()->GetMinSize() + m_panel->GetWindowBorderSize());
    m_panel->Layout();
    // The outer page comes after the inner panel, because its sizer's minimum includes the one
    // just set on the panel. The old minimum is dropped first so that it cannot hold the page at
    // its former size.
    SetMinSize(wxDefaultSize);
    InvalidateBestSize();
    SetMinSize(GetSizer()->GetMinSize());
    Layout();
    if (paletteSizer)
        paletteSizer->Layout();
}

// The one place that enables the command buttons, called after whatever may change the document,
// the undo steps, the selection or the outline editor. The right-click and Edit menus take their
// undo state from these buttons, so a missed call leaves the menus stale as well.
void DlgCoating::UpdateControls(ControlsUpdate) {
    CoatingData* m = GetData();
    const bool bound = m->documentView() != nullptr;
    const bool editing = m->polygonEditor() != nullptr;
    // While an outline is being edited the commands on the document are off, undo and redo
    // included; the editor has steps of its own.
    const bool ready = bound && m->CanRun() && !editing;
    m_btnApply->Enable(ready);
    m_btnLoad->Enable(ready);
    m_btnUndo->Enable(ready && m->CanUndo());
    m_btnRedo->Enable(ready && m->CanRedo());
    const bool used = ready && m->HasCoatingInk();
    m_btnTemplate->Enable(used);
    m_btnRemove->Enable(used);
    SColTable* inks = m->coatingInks();
    const int entry = m_choiceVarnishColor->GetSelection();
    // The table keeps at least one ink, and the picker entry, whose index equals the ink count,
    // cannot be deleted.
    m_btnDeleteColor->Enable(inks && inks->getCount() > 1 && entry >= 0 &&
                             entry < inks->getCount());
    // These two commands need a single separation as their source: neither all colours (an empty
    // name) nor CMYK will do, and a coating ink must be set to receive the result.
    const bool filterInk = m_choiceColors->GetCount() > 1 && !m->separation().empty() &&
                           m->separation() != "CMYK" && !m->coatingInk().empty();
    const bool canInvert = bound && m->CanRun() && filterInk && !editing;
    m_btnInvert->Enable(canInvert);
    // Copying an ink onto itself is ruled out; inverting it is not.
    m_btnCopy->Enable(canInvert && m->separation() != m->coatingInk());
}

// Connects the page when it is shown: document, notifications, page clicks and Edit menu commands.
// LeavePage takes all of this back, so whatever is added here needs its counterpart there.
bool DlgCoating::EnterPage() {
    CoatingData* m = GetData();
    ShowBusyCursor(true);
    // A model that already has a document keeps it; with no document open the page is shown
    // unbound and UpdateControls leaves its commands off.
    if (!m->documentView() && CurrentDocument()) {
        ActivateForDoc(CurrentDocument());
        m->AttachDocument(runContext, CurrentDocument());
    }
    RegisterNotifications();
    EnablePageViewInput(true);
    // The -1 stands where OnChoice passes the entry the user picked: here there is no new choice
    // to take over.
    UpdatePageRangeControls(m_intPageFrom, m_intPageTo, m_choicePageRange, m, m_lblPageFrom,
                            m_lblPageTo, m_txtPageList, -1);
    RefreshPage();
    m_btnApply->SetDefault();
    // Undo and Redo in the host's Edit menu run the same procedures as the right-click entries,
    // with this panel as their data, so they must be removed before the panel goes.
    editMenu_->Install(ToolEditMenu::kUndo, &coatMenuRun<kMenuUndo>, &coatMenuEnabled<kMenuUndo>,
                       nullptr, this);
    editMenu_->Install(ToolEditMenu::kRedo, &coatMenuRun<kMenuRedo>, &coatMenuEnabled<kMenuRedo>,
                       nullptr, this);
    // No host call to refresh the Edit menu for the document: the host asks the commands' enable
    // tests each time its menu opens and again before a command runs.
    ShowBusyCursor(false);
    return true;
}

// Undoes EnterPage. The document is read at the start because DetachDocument ends the model's link
// to it, and ReleaseToolDoc still needs it afterwards.
bool DlgCoating::LeavePage() {
    CoatingData* m = GetData();
    AVDoc doc = m->documentView();
    m_btnApply->Enable(false);
    UnregisterNotifications();
    EnablePageViewInput(false);
    RemoveContextMenu();
    // An outline still open is dropped, not applied, and while the model still has its document.
    if (m->polygonEditor()) {
        m->EndPolygon(EditEnd::Cancelled);
        if (runContext)
            runContext->ClearMessageList();
        CloseQuickStart();
    }
    editMenu_->Remove(ToolEditMenu::kAll);
    m->DetachDocument();
    if (doc)
        ReleaseToolDoc(doc);
    return true;
}

// Does nothing without an outline, so the notifications can call it at any time.
void DlgCoating::CancelOutline() {
    if (GetData()->polygonEditor())
        FinishOutline(EditEnd::Cancelled);
}

// The common end of outline editing for Enter, Escape, the menu and the notifications.
// UpdateControls comes after EndPolygon because the buttons stay off as long as the model has an
// editor.
void DlgCoating::FinishOutline(EditEnd end) {
    if (runContext)
        runContext->ClearMessageList();
    GetData()->EndPolygon(end);
    CloseQuickStart();
    UpdateControls(ControlsUpdate::Partial);
}

// wxWidgets windows are ended with Destroy, not delete. The pointer is cleared at once, so a
// further call does nothing.
void DlgCoating::CloseQuickStart() {
    if (!quickStart_)
        return;
    quickStart_->Destroy();
    quickStart_ = nullptr;
}

// Asks model_ directly, so that a mere question does not make a model.
bool DlgCoating::QuickHelpMode() {
    return model_ && model_->polygonEditor() != nullptr;
}

// The common handling runs in either case. With the flag false the page also gives up the Edit
// menu commands and right clicks on the page.
void DlgCoating::OnOtherToolSelected(bool notViewTool) {
    DialogCommon::OnOtherToolSelected(notViewTool);
    if (notViewTool)
        return;
    editMenu_->Remove(ToolEditMenu::kAll);
    EnablePageViewRightClicks(false);
}

// Will-save: an unfinished outline is dropped before the document is written.
void DlgCoating::OnNotify57(PDDoc) {
    CancelOutline();
}

void DlgCoating::OnNotify32(PDDoc) {
    CancelOutline();
}

// An outline belongs to a page as it was when editing began, so it is dropped before the pages
// change, whatever the operation or page range.
void DlgCoating::OnPagesWillChange(PDDoc, int, int, int) {
    CancelOutline();
}

// ---- settings ----

void DlgCoating::OnKillFocus(wxFocusEvent& event) {
    // Typed values reach the model when their entry loses the focus, not at each key. Other
    // controls fail the cast and unchanged entries the IsModified test, so merely tabbing through
    // the page stores nothing.
    CoatingData* m = GetData();
    wxObject* source = event.GetEventObject();
    auto* entry = dynamic_cast<wxTextCtrl*>(source);
    if (entry && entry->IsModified()) {
        if (source == m_pctColorValue) {
            // Rounded, because the product can fall just below the whole number: 0.29 * 100 is
            // 28.999... in floating point and would be cut to 28 where 29 is meant.
            m->amount = static_cast<int>(std::lround(m_pctColorValue->GetAbsoluteValue() * 100));
            UpdateSwatch();
        } else if (source == m_lenEdgeWidth) {
            m->spread = m_lenEdgeWidth->GetValue();
        } else if (source == m_pctFrom) {
            m->minimum = static_cast<int>(std::lround(m_pctFrom->GetValue() * 100));
        } else if (source == m_pctTo) {
            m->maximum = static_cast<int>(std::lround(m_pctTo->GetValue() * 100));
        } else if ((source == m_intPageFrom || source == m_intPageTo) && m->documentView()) {
            TakeIntervalEnd(m_intPageFrom, m_intPageTo, static_cast<KVUIIntCtrl*>(source), m,
                            IsShiftKeyDown());
        } else if (source == m_txtPageList) {
            if (wxValidator* validator = m_txtPageList->GetValidator()) {
                // Valid text is taken over. The entry is then rewritten from what the validator
                // holds in either case, so a rejected text does not stay on show.
                if (validator->Validate(this))
                    validator->TransferFromWindow();
                validator->TransferToWindow();
            }
        }
        // Cleared by hand, so that the next loss of focus does not store the same text again.
        entry->SetModified(false);
        UpdateControls(ControlsUpdate::Partial);
    }
    // Focus events have to be passed on: the native control needs them to finish its own focus
    // handling.
    event.Skip();
}

void DlgCoating::OnChoice(wxCommandEvent& event) {
    CoatingData* m = GetData();
    // The numbers are the control ids of the generated layout; OnCheckBox and OnButtonClick rely
    // on theirs too, so renumbering there must be followed here.
    switch (event.GetId()) {
    case 3002: {
        SColTable* inks = m->coatingInks();
        const int entry = m_choiceVarnishColor->GetSelection();
        // An index within the table is an ink; the entry behind the last one opens the colour
        // table instead.
        if (inks && entry >= 0 && entry < inks->getCount()) {
            m->SetCoatingInk(inks->at(entry)->getName());
            UpdateSwatch();
        } else {
            PickColor();
        }
        break;
    }
    case 3003:
        m->spreadType = m_choiceEdgeMode->GetSelection();
        UpdateEdgeControls();
        break;
    case 3005:
        m->SetLengthUnit(m_choiceEdgeUnit->GetSelection());
        // A new unit changes how the width is shown, not the stored spread.
        m_lenEdgeWidth->ShowValue();
        break;
    case 3009:
        m->roundJoins = m_choiceLineJoin->GetSelection() == 0;
        break;
    case 3011:
        m->pageBox = m_choiceRegion->GetSelection();
        break;
    case 3018: {
        // Entry 0 and no selection both mean all colours and are passed on as null. For the others
        // the shown text is turned back into the ink's own name bytes with the help of the
        // document's inks, since the two need not be equal.
        const int entry = m_choiceColors->GetSelection();
        const std::string chosen =
            entry <= 0 ? std::string()
                       : InkNameBytes(m_choiceColors->GetString(entry), m->documentInks());
        m->SetSeparationName(entry <= 0 ? nullptr : chosen.c_str());
        // Must follow SetSeparationName: the upper limit depends on the new separation, and both
        // tint limits are read back from the model, not kept from the entries.
        const double limit = CoatingData::GetDefaultMaximum(m->separation().c_str()) * 100;
        for (KVUIPercentCtrl* range : {m_pctFrom, m_pctTo})
            range->SetRange(0, limit);
        m_pctFrom->SetValue(m->minimum / 100.0);
        m_pctTo->SetValue(m->maximum / 100.0);
        break;
    }
    case 3021:
        UpdatePageRangeControls(m_intPageFrom, m_intPageTo, m_choicePageRange, m, m_lblPageFrom,
                                m_lblPageTo, m_txtPageList, m_choicePageRange->GetSelection());
        break;
    default:
        break;
    }
    UpdateControls(ControlsUpdate::Partial);
    event.Skip();
}

// Each object kind is tied to its box and model field through a member pointer, so a new kind
// takes one row here, besides its label, its line in ShowSettings and its place in
// coatFollowFullPage.
void DlgCoating::OnCheckBox(wxCommandEvent& event) {
    CoatingData* m = GetData();
    // The object kinds the coating covers, a box each.
    const struct {
        int id;
        wxCheckBox* box;
        bool CoatingData::*kind;
    } kinds[] = {{3012, m_chkBackground, &CoatingData::background},
                 {3013, m_chkText, &CoatingData::text},
                 {3014, m_chkGraphic, &CoatingData::graphic},
                 {3015, m_chkBitmap, &CoatingData::bitmap},
                 {3016, m_chkImage, &CoatingData::image},
                 {3017, m_chkBlend, &CoatingData::shade}};
    // The full page box is handled apart because it also switches the kinds and tint limits on or
    // off.
    if (event.GetId() == 3010) {
        m->fullPage = m_chkFullPage->GetValue();
        UpdateObjectControls();
    }
    for (const auto& k : kinds)
        if (event.GetId() == k.id)
            m->*k.kind = k.box->GetValue();
    event.Skip();
}

// ---- buttons ----

void DlgCoating::OnButtonClick(wxCommandEvent& event) {
    CoatingData* m = GetData();
    if (m->runContext())
        m->runContext()->ClearMessageList();
    // A command started with Enter, for which Apply is the default button, leaves the focus in the
    // entry. Its text is therefore committed first; otherwise the command would run with the old
    // value.
    CommitFocusedTextCtrl(this);
    switch (event.GetId()) {
    case 3001:
        // Toggles between none and full: 10000 goes to 0, anything else, such as 4500, to 10000.
        m->amount = m->amount == 10000 ? 0 : 10000;
        m_pctColorValue->SetValue(m->amount / 100.0);
        UpdateSwatch();
        break;
    case 3006:
        EditColor(true);
        break;
    case 3007:
        EditColor(false);
        break;
    case 3008:
        DeleteColor();
        break;
    case 3022:
        TransferTemplate(true);
        break;
    case 3023:
        TransferTemplate(false);
        break;
    case 3024:
    case 3025:
        m->CreateBoxForms(event.GetId() == 3025);
        // The command may have brought the coating ink into the document, so the filter list
        // catches up.
        AddNewFilterColor();
        break;
    case 3026:
        m->Undo();
        break;
    case 3027:
        m->Redo();
        break;
    case 3028:
        // With Shift held, the command runs over files the user chooses, not over the bound
        // document; Apply works the same way.
        RemoveCoating(IsShiftKeyDown() ? RunTarget::ChosenFiles : RunTarget::BoundDocument);
        break;
    case 3029:
        if (m_btnApply->IsEnabled()) {
            // Tooltips are switched for the whole application, so they must be switched on again
            // after the run, even one given up in the file chooser.
            wxToolTip::Enable(false);
            ApplyCoating(IsShiftKeyDown() ? RunTarget::ChosenFiles : RunTarget::BoundDocument);
            wxToolTip::Enable(true);
        }
        break;
    default:
        break;
    }
    // After the command, because it may have changed the undo steps, the inks or the selection.
    UpdateControls(ControlsUpdate::Partial);
    event.Skip();
}

// The caller owns the path array and each path in it; CoatFileList frees them.
bool DlgCoating::ChooseFiles(char*** paths, int* count, FileRange* keepRange) {
    return ChooseInputFiles(this, GetData(), paths, count, "IDS_LIC_Coating_KRVS", keepRange,
                            nullptr, nullptr, 4);
}

namespace {

// The paths of a file run, freed on every way out.
struct CoatFileList {
    char** paths = nullptr;
    int count = 0;
    // Frees each path and then the array. With nothing chosen, count is 0 and deleting the null
    // array does nothing.
    ~CoatFileList() {
        for (int i = 0; i < count; ++i)
            delete[] paths[i];
        delete[] paths;
    }
    // The strings are copies and do not depend on the arrays.
    std::vector<std::string> list() const {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(paths[i]);
        return out;
    }
};

} // namespace

// Runs over the chosen files or the bound document. Giving up the file chooser ends it before
// anything is switched off.
void DlgCoating::ApplyCoating(RunTarget target) {
    const bool withFiles = target == RunTarget::ChosenFiles;
    CoatingData* m = GetData();
    CoatFileList files;
    FileRange keepRange = FileRange::AllPages;
    if (withFiles && !ChooseFiles(&files.paths, &files.count, &keepRange))
        return;
    // The run changes documents and pages itself; without this the page would get the
    // notifications of its own work, such as OnPagesWillChange. They must be registered again
    // before returning.
    UnregisterNotifications();
    if (withFiles)
        m->CreateFormsInFiles(files.list(), keepRange);
    else
        m->CreateForms(nullptr, nullptr, nullptr, FileRange::AllPages);
    RegisterNotifications();
    AddNewFilterColor();
}

void DlgCoating::RemoveCoating(RunTarget target) {
    const bool withFiles = target == RunTarget::ChosenFiles;
    CoatingData* m = GetData();
    CoatFileList files;
    FileRange keepRange = FileRange::AllPages;
    if (withFiles && !ChooseFiles(&files.paths, &files.count, &keepRange))
        return;
    UnregisterNotifications();
    // The busy cursor comes after the file chooser, where the user still needs the normal one.
    ShowBusyCursor(true);
    if (withFiles)
        m->RemoveFormsInFiles(files.list(), keepRange);
    else
        m->RemoveForms(nullptr, nullptr, nullptr, FileRange::AllPages);
    ShowBusyCursor(false);
    RegisterNotifications();
}

void DlgCoating::DeleteColor() {
    CoatingData* m = GetData();
    SColTable* inks = m->coatingInks();
    const int entry = m_choiceVarnishColor->GetSelection();
    // The same conditions that enable the button: at least two inks, and an ink selected.
    if (!inks || inks->getCount() < 2 || entry < 0 || entry >= inks->getCount())
        return;
    inks->removeAt(entry);
    // The first ink remaining becomes the coating ink. With inks A, B and C, deleting A selects B,
    // and deleting B selects A.
    m->SetCoatingInk(inks->at(0)->getName());
    FillColorChoice();
}

// Opens the colour dialog on the selected ink and puts the result into the table. A new colour
// starts from the selected ink as well, but leaves that ink in the table unless the new one takes
// the same name.
void DlgCoating::EditColor(bool fresh) {
    CoatingData* m = GetData();
    SColTable* inks = m->coatingInks();
    if (!inks)
        return;
    const int entry = m_choiceVarnishColor->GetSelection();
    const bool isInk = entry >= 0 && entry < inks->getCount();
    std::unique_ptr<SColor> blank;
    const SColor* start = isInk ? inks->at(entry) : nullptr;
    // On the picker entry there is no ink to start from, so an unnamed one with four zero
    // components serves. It is owned by blank, which has to live as long as the dialog that refers
    // to it.
    if (!start) {
        const double zero[4] = {0, 0, 0, 0};
        blank = std::make_unique<SColor>("", 0, 4, zero, -1.0);
        start = blank.get();
    }
    // Kept as a copy, since the ink itself may be removed from the table below.
    const std::string oldName = isInk && start->getName() ? start->getName() : "";
    DialogChangeColor dialog(this, *start,
                             fresh ? DialogChangeColor::ColourEdit::New
                                   : DialogChangeColor::ColourEdit::Existing,
                             inks, DialogChangeColor::TypeChoice::Shown);
    if (ShowModalDialog(&dialog) != wxID_OK) {
        FillColorChoice();
        return;
    }
    const SColor& made = dialog.workColour();
    // Renaming "Gloss" to "Matt" must leave no "Gloss" behind, so the old name goes first. An ink
    // already called "Matt" is then replaced, which keeps names unique.
    if (!fresh && !oldName.empty())
        inks->remove(oldName.c_str());
    if (made.getName())
        inks->remove(made.getName());
    // The table takes a copy, because the edited colour belongs to the dialog and ends with it.
    inks->add(const_cast<SColor*>(&made), SColTable::InkEntry::Copied);
    inks->sort();
    // Set by name, because sorting may have moved the ink; FillColorChoice then finds its new
    // index and rebuilds the list in table order.
    m->SetCoatingInk(made.getName());
    FillColorChoice();
}

// Lets the user take an ink from the colour table into the coating inks, replacing one of the same
// name.
void DlgCoating::PickColor() {
    CoatingData* m = GetData();
    SColTable* inks = m->coatingInks();
    SColTable picked(1);
    const int result = OpenColorTableDialog(this, m, kColorTablePick, 0, &picked, nullptr);
    if (result == kColorTableCopied && picked.getCount() > 0 && inks && picked.at(0)->getName()) {
        SColor* ink = picked.at(0);
        // Inks of more than four components or over a colorant table are kept as Lab.
        if (ink->getColorants() || ink->getComponentCount() > 4)
            ink->makeLab();
        inks->remove(ink->getName());
        inks->add(ink, SColTable::InkEntry::Copied);
        inks->sort();
        m->SetCoatingInk(ink->getName());
        FillColorChoice();
        return;
    }
    // Nothing usable was picked: the choice must not stay on the picker entry, so the first ink is
    // selected and, if there is one, made the coating ink.
    m_choiceVarnishColor->SetSelection(0);
    if (inks && inks->getCount() > 0)
        m->SetCoatingInk(inks->at(0)->getName());
    UpdateSwatch();
}

void DlgCoating::TransferTemplate(bool save) {
    CoatingData* m = GetData();
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kPdfFiles, m);
    wxString path;
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (chooser.ShowFileDialog(
            this, wxString::FromUTF8(m->templateFolder()), wxString::FromUTF8(m->templateFile()),
            &path, save ? "IDS_Varn_SaveTitle" : "IDS_Varn_LoadTitle", nullptr, style) != wxID_OK)
        return;
    const std::string folder = chooser.GetFolder().utf8_string();
    const std::string file = chooser.GetFileName().utf8_string();
    const bool ok = save ? m->SaveTemplate(folder.c_str(), file.c_str())
                         : m->LoadTemplate(folder.c_str(), file.c_str());
    // A loaded template can bring another coating ink, so both lists are brought up to date; this
    // is done even when loading reports failure.
    if (!save) {
        FillColorChoice();
        AddNewFilterColor();
    }
    // Only success is reported here, and only when the run context has a report list.
    if (ok && m->runContext() && m->runContext()->reportList)
        m->runContext()->reportList->AddMessage(
            kReportInfo, save ? "IDS_Varn_SaveOkay" : "IDS_Varn_LoadOkay", file.c_str());
}

// ---- the page view ----

int DlgCoating::ClickAction(int x, int y, int modifiers, const AVDevRect* rect) {
    // Creates or removes coating at a point or, with rect given, in a rectangle. No modifier or
    // any combination with Shift creates; Ctrl, Alt or both remove. Shift takes the tints from the
    // separation, otherwise the set amount is used. Answers the number of objects handled.
    CoatingData* m = GetData();
    const bool shift = (modifiers & kShift) != 0;
    const auto tints = shift ? CoatingData::Tints::FromSeparation : CoatingData::Tints::Amount;
    // Stays empty when the modifiers ask for nothing, so no count is reported then; a count of 0
    // after a real attempt is reported.
    std::optional<CoatingData::FormsCount> counted;
    int count = 0;
    ShowBusyCursor(true);
    if (modifiers == 0 || shift) {
        if (!rect)
            count = m->CreateAtPoint(x, y, tints);
        else if (shift && modifiers > 1)
            count = m->CreateRectangle(rect->left, rect->top, rect->right, rect->bottom) ? 1 : 0;
        else
            count = m->CreateInRect(rect->left, rect->top, rect->right, rect->bottom, tints);
        AddNewFilterColor();
        counted = CoatingData::FormsCount::Created;
    } else if (modifiers == kCtrl || modifiers == kAlt || modifiers == (kCtrl | kAlt)) {
        count = rect ? m->RemoveInRect(rect->left, rect->top, rect->right, rect->bottom)
                     : m->RemoveAtPoint(x, y);
        counted = CoatingData::FormsCount::Removed;
    }
    ShowBusyCursor(false);
    if (counted)
        m->ShowFormCount(*counted, count);
    UpdateControls(ControlsUpdate::Partial);
    return count;
}

// False leaves the click to the host, as when no document is bound or the tool cannot run. An open
// outline editor gets the click before any coating is made or removed.
bool DlgCoating::OnClick(AVPageView pageView, int x, int y, int flags, int clicks) {
    CoatingData* m = GetData();
    if (!m->documentView() || !m->CanRun())
        return false;
    if (PolygonEditor* editor = m->polygonEditor()) {
        editor->OnMouseDown(pageView, x, y, flags, clicks);
        return true;
    }
    AVDevRect rect{};
    // The differences may be negative, depending on the direction of the drag. A movement of 2 by
    // 2 units still counts as a click at the press point; 3 in one direction makes a rectangle.
    const bool dragged =
        DragRectInPageView(pageView, x, y, &rect, DragShift::Ignored, nullptr, nullptr) &&
        (std::abs(rect.right - rect.left) > kCoatDragSlack ||
         std::abs(rect.bottom - rect.top) > kCoatDragSlack);
    ClickAction(x, y, flags, dragged ? &rect : nullptr);
    return true;
}

// Tells by the cursor what a click would do, so it must keep to the rules of OnClick and
// ClickAction. It is const and reads model_ directly, without making a model.
int DlgCoating::CursorFor(int modifiers) const {
    CoatingData* m = model_.get();
    if (!m || !m->documentView() || !m->CanRun())
        return 0;
    if (m->polygonEditor())
        return 1000;
    // Entries above 1 are the document's inks; for all colours and CMYK, Shift shows the normal
    // create cursor.
    if (modifiers == kShift && m_choiceColors->GetSelection() > 1)
        return kInkCursor;
    if (modifiers == kCtrl || modifiers == kAlt || modifiers == (kCtrl | kAlt))
        return kRemoveCursor;
    return kCreateCursor;
}

void DlgCoating::OnAdjustCursor(AVPageView, int, int) {
    const int cursor = CursorFor(AVSysGetModifiers());
    // 0 and 1000 go to the standard cursor call, the others are loaded as tool cursors. If loading
    // fails, the standard cursor 0 is set.
    if (cursor == 0 || cursor == 1000)
        SetStandardCursor(cursor);
    else if (AVCursor c = LoadToolCursor(cursor))
        SetHostCursor(c);
    else
        SetStandardCursor(0);
}

// Keys are taken while an outline is open: 13 (Enter) applies it, 27 (Escape) cancels it, and 127
// (Delete) removes a point if the editor can. The rest goes to the editor; without one the host
// keeps the key.
bool DlgCoating::OnKeyDown(AVPageView, int key, int flags) {
    CoatingData* m = GetData();
    PolygonEditor* editor = m->polygonEditor();
    if (!editor)
        return false;
    if (key == 13 || key == 27) {
        FinishOutline(key == 27 ? EditEnd::Cancelled : EditEnd::Applied);
        return true;
    }
    if (key == 127 && editor->CanDoCommand(PolygonEditor::kDelete)) {
        editor->DoCommand(PolygonEditor::kDelete);
        return true;
    }
    return editor->HandleKey(key, flags);
}

// ---- the right-click menu ----

void DlgCoating::BuildContextMenu() {
    // Made at the first right click and kept for the next ones until the page is left.
    if (contextMenu_)
        return;
    contextMenu_ = AVMenuNew("RClick_VA", "KVRW:RClick_VA", gExtensionID);
    struct Entry {
        const char* key; // null: a separator
        AVExecuteProc run;
        AVComputeEnabledProc enabled;
    };
    // A row's position plus 1 is its entry number and must equal the template argument and the
    // kMenu constants: the row with index 6 runs coatMenuRun<7>. A row put in between renumbers
    // everything below it, separators included.
    const Entry entries[kMenuEntries] = {
        {"IDS_BUTT_APPLY", &coatMenuRun<1>, &coatMenuEnabled<1>},
        {"IDS_BUTT_CANCEL", &coatMenuRun<2>, &coatMenuEnabled<2>},
        {nullptr, nullptr, &coatMenuEnabled<3>},
        {"IDS_STAT_PATH_EDIT", &coatMenuRun<4>, &coatMenuEnabled<4>},
        {"IDS_STAT_PATH_CREA", &coatMenuRun<5>, &coatMenuEnabled<5>},
        {"IDS_BUTT_DELETE", &coatMenuRun<6>, &coatMenuEnabled<6>},
        {"IDS_BUTT_UNDO", &coatMenuRun<7>, &coatMenuEnabled<7>},
        {"IDS_BUTT_REDO", &coatMenuRun<8>, &coatMenuEnabled<8>},
        {nullptr, nullptr, nullptr},
        {"IDS_M_ZoomMax", &coatMenuRun<10>, &coatMenuEnabled<10>},
        {"IDS_M_ZoomIn", &coatMenuRun<11>, &coatMenuEnabled<11>},
        {"IDS_M_ZoomOut", &coatMenuRun<12>, &coatMenuEnabled<12>},
        {nullptr, nullptr, nullptr},
        {"IDS_STAT_QUICK_START", &coatMenuRun<14>, &coatMenuEnabled<14>},
    };
    for (int i = 0; i < kMenuEntries; ++i) {
        const Entry& e = entries[i];
        const std::string title = e.key ? AppText(e.key) : std::string("-");
        const std::string name = "KVRW:RClick_VA_" + std::to_string(i + 1);
        // Undo and Redo show the Edit menu's shortcuts.
        const int command = i + 1 == kMenuUndo   ? ToolEditMenu::kUndo
                            : i + 1 == kMenuRedo ? ToolEditMenu::kRedo
                                                 : -1;
        AddHostMenuItem(
            contextMenu_, title.c_str(), name.c_str(), -1, e.run, e.enabled, nullptr, this, 0,
            command < 0 ? static_cast<char>(NO_SHORTCUT) : ToolEditMenu::GetShortcutKey(command),
            command < 0 ? AVFlagBits16(0) : ToolEditMenu::GetShortcutModifiers(command));
    }
}

// Taken from the host and released, then cleared, so that the next right click builds it anew and
// a second call does nothing.
void DlgCoating::RemoveContextMenu() {
    if (!contextMenu_)
        return;
    AVMenuRemove(contextMenu_);
    AVMenuRelease(contextMenu_);
    contextMenu_ = nullptr;
}

bool DlgCoating::OnRightClick(AVPageView pageView, int x, int y, int, int) {
    CoatingData* m = GetData();
    if (!pageView || !m->documentView() || !m->CanRun())
        return false;
    BuildContextMenu();
    // Stored before the menu opens, because the enable tests and the commands run without
    // coordinates and look up the object at this point.
    rightX_ = x;
    rightY_ = y;
    AVMenuItem chosen =
        AVPageViewDoPopupMenu(pageView, contextMenu_, MenuX(x), y, true, lastMenuChoice_);
    // Remembered so that the next menu opens at the entry used last; dismissing the menu leaves it
    // as it was. The click counts as handled either way.
    if (chosen)
        lastMenuChoice_ = AVMenuGetMenuItemIndex(contextMenu_, chosen);
    return true;
}

// The pointer comes back as void*, so it must have been handed to the host as a DlgCoating*, which
// this is in the installing calls. The address of another base class would be misread here.
void DlgCoating::MenuRun(void* panel, int entry) {
    if (panel)
        static_cast<DlgCoating*>(panel)->RunMenuEntry(entry);
}

bool DlgCoating::MenuEnabled(void* panel, int entry) {
    return panel && static_cast<DlgCoating*>(panel)->IsMenuEntryEnabled(entry);
}

// Carries out the entries of the right-click menu and the two in the host's Edit menu. Entries
// that do not fit the current state are tested again here and do nothing.
void DlgCoating::RunMenuEntry(int entry) {
    CoatingData* m = GetData();
    PolygonEditor* editor = m->polygonEditor();
    auto inform = [this](const char* key) {
        if (runContext && runContext->reportList)
            runContext->reportList->AddMessage(kReportInfo, key, nullptr);
    };
    switch (entry) {
    case kMenuAccept:
    case kMenuCancel:
        if (editor)
            FinishOutline(entry == kMenuCancel ? EditEnd::Cancelled : EditEnd::Applied);
        break;
    case kMenuReshape:
    case kMenuDraw: {
        if (editor)
            break;
        const bool reshape = entry == kMenuReshape;
        // Reshaping needs an object under the right click; HoverAt looks it up before StartPolygon
        // begins the edit.
        if (reshape && !m->HoverAt(rightX_, rightY_))
            break;
        if (m->StartPolygon(reshape))
            inform(reshape ? "IDS_OBJ_PATH_EDIT_MSG" : "IDS_OBJ_PATH_CREA_MSG");
        UpdateControls(ControlsUpdate::Partial);
        break;
    }
    case kMenuDeletePoint:
        if (editor && editor->CanDoCommand(PolygonEditor::kDelete))
            editor->DoCommand(PolygonEditor::kDelete);
        break;
    case kMenuUndo:
    case kMenuRedo: {
        const bool undo = entry == kMenuUndo;
        // With an outline open, Undo and Redo step through the editor's changes; otherwise they
        // act on the coating in the document.
        if (editor) {
            editor->DoCommand(undo ? PolygonEditor::kUndo : PolygonEditor::kRedo);
            break;
        }
        if (runContext)
            runContext->ClearMessageList();
        if (undo)
            m->Undo();
        else
            m->Redo();
        UpdateControls(ControlsUpdate::Partial);
        break;
    }
    case kMenuZoomMax:
    case kMenuZoomIn:
    case kMenuZoomOut:
        if (!IsMenuEntryEnabled(entry))
            break;
        if (entry == kMenuZoomMax)
            m->ZoomDetail(rightX_, rightY_);
        else if (entry == kMenuZoomIn)
            m->ZoomIn(rightX_, rightY_, 2.0);
        else
            m->ZoomOut(rightX_, rightY_, 2.0);
        break;
    case kMenuQuickStart:
        // Closes the previous window first, so that quickStart_ does not lose track of one still
        // open.
        CloseQuickStart();
        quickStart_ = new DlgHelp(GetAcrobatFrame(), kPaletteIndex, DlgHelp::HelpTopic::PathEdit);
        quickStart_->Show();
        break;
    default:
        break;
    }
}

// Answers the host's enable tests and is also asked by RunMenuEntry before zooming. Most answers
// depend on whether an outline is open.
bool DlgCoating::IsMenuEntryEnabled(int entry) {
    CoatingData* m = GetData();
    PolygonEditor* editor = m->polygonEditor();
    switch (entry) {
    case kMenuAccept:
    case kMenuCancel:
        return editor != nullptr;
    // The first separator shows as enabled if one of the entries from Reshape to Redo is. Its own
    // number lies outside that range, so the recursion ends after one level.
    case 3:
        for (int e = kMenuReshape; e <= kMenuRedo; ++e)
            if (IsMenuEntryEnabled(e))
                return true;
        return false;
    case kMenuReshape:
        return !editor && m->documentView() && m->HoverAt(rightX_, rightY_);
    case kMenuDraw:
        return !editor;
    case kMenuDeletePoint:
        return editor && editor->CanDoCommand(PolygonEditor::kDelete);
    case kMenuUndo:
        // While an outline is open UpdateControls keeps the button off, so the editor decides;
        // otherwise the button's state does.
        return (editor && editor->CanDoCommand(PolygonEditor::kUndo)) || m_btnUndo->IsEnabled();
    case kMenuRedo:
        return (editor && editor->CanDoCommand(PolygonEditor::kRedo)) || m_btnRedo->IsEnabled();
    case kMenuZoomMax:
    case kMenuZoomIn:
        // The test looks at the scale before the step: at exactly 7.5 one more zoom is allowed,
        // above it none.
        return editor && m->scale <= kCoatMaxZoomScale;
    case kMenuZoomOut:
        return editor != nullptr;
    case kMenuQuickStart:
        return editor && !(quickStart_ && quickStart_->IsShown());
    default:
        return true;
    }
}
