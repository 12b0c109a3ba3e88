// The screening tool's edit page.
#include "tools/screening/pnl_screen_edit.h"

#include <wx/tooltip.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "base/checked_format.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/screen_handler.h"
#include "settings/screen_selection.h"
#include "settings/screening_data.h"
#include "tools/screening/dlg_screen_para.h"
#include "toolui/app_text_wx.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

// Assigns the document's screening sets to objects, either by object kind over a page range or to
// the objects picked in the page view, and reports the outcome in the report list. Choices and
// boxes write to the shared ScreeningData as they change, the page fields when they lose focus, so
// Apply runs from the model and the lists are refilled from it afterwards. Clicks and the
// selection buttons change the model's ScreenSelection, after which EnableControls and then
// ShowSelection bring the controls up to date. Page view handling is stopped while Apply or Remove
// runs.
wxBEGIN_EVENT_TABLE(PnlScreenEdit, RCScreenEdit)
    EVT_BUTTON(3330, PnlScreenEdit::OnButton)
    EVT_BUTTON(3331, PnlScreenEdit::OnButton)
    EVT_BUTTON(3338, PnlScreenEdit::OnButton)
    EVT_COMMAND_RANGE(3332, 3336, wxEVT_BUTTON, PnlScreenEdit::OnSelectButton)
wxEND_EVENT_TABLE()

PnlScreenEdit::PnlScreenEdit(wxWindow* parent, ScreeningData* model, ToolRunContext* context)
    : RCScreenEdit(parent), DialogCommon(context), model_(model),
      kinds_{{m_chkText, m_choiceText, ScreeningData::kTextSet},
             {m_chkGraphic, m_choiceGraphic, ScreeningData::kGraphicSet},
             {m_chkImage, m_choiceImage, ScreeningData::kImageSet},
             {m_chkBitmap, m_choiceBitmap, ScreeningData::kBitmapSet},
             {m_chkBlend, m_choiceBlend, ScreeningData::kBlendSet}} {
    SetTexts();
    Layout();
}

PnlScreenEdit::~PnlScreenEdit() = default;

DialogData* PnlScreenEdit::GetDialogData() {
    return model_;
}

void PnlScreenEdit::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    m_lblObjectTypes->SetLabel(AppWxText("IDS_STAT_OBJ_TYPES"));
    m_lblObjectTypes->SetFont(bold);
    m_lblSelection->SetLabel(AppWxText("IDS_STAT_SELECTION"));
    m_lblSelection->SetFont(bold);
    m_lblDefault->SetLabel(AppWxText("IDS_STAT_DEFAULT"));
    // The order has to match kinds_ in the constructor: key i labels the box of kinds_[i], so
    // reordering one list alone would caption a box with another kind's name.
    const char* kindKeys[5] = {"IDS_STAT_TEXT", "IDS_STAT_GRAPHIC", "IDS_STAT_IMAGE",
                               "IDS_STAT_BITMAP", "IDS_STAT_BLEND"};
    for (int i = 0; i < 5; ++i) {
        kinds_[i].check->SetLabel(AppWxText(kindKeys[i]));
        kinds_[i].check->SetFont(normal);
        kinds_[i].choice->SetFont(normal);
    }
    m_lblFrom->SetLabel(AppWxText("IDS_STAT_PAGE_FROM"));
    m_lblTo->SetLabel(AppWxText("IDS_STAT_PAGE_TO"));
    m_choicePageRange->Clear();
    for (const char* key :
         {"IDS_STAT_PAGE_CURR", "IDS_STAT_PAGE_ALL", "IDS_Page_Even", "IDS_Page_Odd", "IDS_STAT_LIST"})
        m_choicePageRange->Append(AppWxText(key));
    m_choicePageRange->SetSelection(wxNOT_FOUND);
    m_btnRemove->SetLabel(AppWxText("IDS_BUTT_REMOVE"));
    m_btnRemove->SetToolTip(AppWxText("IDS_SCR_REMOVE_EDIT_TIP"));
    m_btnApply->SetLabel(AppWxText("IDS_BUTT_APPLY"));
    m_btnApply->SetToolTip(AppWxText("IDS_SCR_APPLY_EDIT_TIP") + " " +
                           AppWxText("IDS_STAT_MULTI_FILES_YES_TIP"));
    m_btnApply->SetDefault();
    m_btnDetails->SetLabel(AppWxText("IDS_BUTT_DETAILS"));
    m_btnDetails->SetToolTip(AppWxText("IDS_SCR_DETAILS_TIP"));
    SetButtonBitmaps(m_btnSelectAll, 260, 264, "IDS_SCR_SEL_ALL");
    SetButtonBitmaps(m_btnInvert, 261, 265, "IDS_M_ByInvert");
    SetButtonBitmaps(m_btnSameColour, 203, 233, "IDS_TB_SCol");
    SetButtonBitmaps(m_btnSameKind, 262, 266, "IDS_SCR_SEL_TYP");
    SetButtonBitmaps(m_btnSameEntry, 263, 267, "IDS_SCR_SEL_SCR");
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lblDefault, m_choiceDefault, m_lblFrom, m_intFrom, m_lblTo, m_intTo, m_txtPageList,
             m_choicePageRange, m_btnRemove, m_btnApply, m_choiceSelection, m_btnDetails})
        w->SetFont(normal);
    ShowTypeFlags();
    // The placeholder items until the first refresh with reload.
    m_choiceSelection->Clear();
    m_choiceSelection->Append(AppWxText("IDS_SCR_DIVERSE"));
    m_choiceSelection->Append(AppWxText("IDS_SCR_NONE"));
    m_choiceSelection->SetSelection(1);
}

void PnlScreenEdit::ClearMessages() {
    if (runContext && runContext->reportList)
        runContext->reportList->Clear();
}

void PnlScreenEdit::AddMessage(int level, const char* key) {
    if (runContext && runContext->reportList)
        runContext->reportList->AddNarrowText(level, key, ReportRepeat::Add);
}

// The controls are filled before page view handling starts, so a click finds complete lists. Apply
// is made the default button again because a top-level window has just one, which another page may
// have taken meanwhile.
bool PnlScreenEdit::EnterPage() {
    UpdatePageRangeControls(m_intFrom, m_intTo, m_choicePageRange, model_, m_lblFrom, m_lblTo,
                            m_txtPageList, -1);
    UpdateControls(ControlsUpdate::Full);
    StartPageViewHandling();
    m_btnApply->SetDefault();
    return true;
}

bool PnlScreenEdit::LeavePage() {
    // EnableControls reads Apply's state as the state of the whole edit group, so with Apply off
    // its next call switches the group on again if a set can be applied.
    m_btnApply->Enable(false);
    ClearMessages();
    StopPageViewHandling(SelectionRedraw::Now);
    return true;
}

// The order matters for a full update: SeparateAllFromDefault compares the items selected in the
// lists, so they must be filled first, and EnableControls comes last because CheckDocument has
// switched the whole edit group one way.
void PnlScreenEdit::UpdateControls(ControlsUpdate full) {
    if (full == ControlsUpdate::Full) {
        CheckDocument();
        FillScreenChoices();
        SeparateAllFromDefault();
    }
    EnableControls();
}

void PnlScreenEdit::EnableEditControls(bool on) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_btnApply, m_btnRemove, m_btnDetails,
                                                        m_choiceDefault, m_choiceSelection})
        w->Enable(on);
    for (const Kind& k : kinds_) {
        k.check->Enable(on);
        k.choice->Enable(on);
    }
}

// Works out the states from the model: ready takes a bound document and a model that can run,
// editable also a handler with at least one set. Without a model everything counts as not ready.
void PnlScreenEdit::EnableControls() {
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    const bool ready = model_ && model_->documentView() && model_->CanRun();
    m_btnRemove->Enable(ready);
    m_choiceSelection->Enable(ready);
    const bool editable = ready && handler && handler->count() >= 1;
    // Apply stands for its group and Select All for the selection buttons below. A group is
    // touched only when its representative differs from the wanted state, so a new member must be
    // switched together with it everywhere.
    if (m_btnApply->IsEnabled() != editable)
        EnableEditControls(editable);
    if (m_btnSelectAll->IsEnabled() != editable)
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_btnSelectAll, m_btnInvert,
                                                            m_btnSameKind})
            w->Enable(editable);
    // A kind may not use the default's set, so its box is of use only from two sets on. This has
    // to follow EnableEditControls, which turns the boxes on with a single set; here they go off
    // again.
    const bool several = handler && handler->count() > 1;
    if (m_chkText->IsEnabled() != several)
        for (const Kind& k : kinds_)
            k.check->Enable(several);
    if (model_ && model_->IsObjectEditOpen()) {
        ScreenSelection::Counts c;
        model_->selection()->describeSelection(c);
        // Selecting by the same colour needs one object to take the colour from: exactly one mask,
        // path or text, with no image or shading beside it. One path plus one image gives a sum of
        // 1 but still leaves the button off.
        m_btnSameColour->Enable(c.imageMasks + c.paths + c.texts == 1 && c.images == 0 &&
                                c.shadings == 0);
    } else {
        // With no page open for object editing nothing can be selected, so the list falls back to
        // the "none" item and whatever depends on a selection is switched off.
        m_choiceSelection->SetSelection(1);
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_btnDetails, m_btnSameEntry,
                                                            m_btnSameColour, m_choiceSelection})
            w->Enable(false);
    }
}

// A separated page ends the check at once with an error and the edit group off. Otherwise the old
// messages are cleared before the new ones are added, so the list describes the current document
// only.
void PnlScreenEdit::CheckDocument() {
    PDFTool* tool = model_ ? model_->GetPDFTool() : nullptr;
    if (!tool)
        return;
    if (tool->isSeparatedPage(model_->GetCurrentPage())) {
        AddMessage(kReportError, "IDS_SCR_SEP_PAGE");
        EnableEditControls(false);
        return;
    }
    EnableEditControls(true);
    ClearMessages();
    ScreenHandler* handler = model_->handler();
    if (!handler)
        return;
    // Showing a page changes nothing: Apply and Remove take foreign screening out (both clear
    // the pages' screening first).
    const bool foreign = handler->hasForeignHalftones();
    if (foreign)
        AddMessage(kReportWarning, "IDS_SCR_FOREIGN_FOUND");
    // Foreign and own screening can both be present, and then both messages appear. "Not found" is
    // reported only when there is neither.
    if (handler->hasOwnHalftones())
        AddMessage(kReportInfo, "IDS_SCR_KRVS_EXISTS");
    else if (!foreign)
        AddMessage(kReportInfo, "IDS_SCR_NOT_FOUND");
}

// Refills every set list from the handler and restores the selections: default and kinds from the
// model, the object selection list by its former position. That position is kept as a number, not
// by name, so it may stand for another set once the handler's sets have changed.
void PnlScreenEdit::FillScreenChoices() {
    const int remembered = m_choiceSelection->GetSelection();
    m_choiceDefault->Clear();
    for (const Kind& k : kinds_)
        k.choice->Clear();
    m_choiceSelection->Clear();
    m_choiceSelection->Append(AppWxText("IDS_SCR_DIVERSE"));
    m_choiceSelection->Append(AppWxText("IDS_SCR_NONE"));
    ScreenHandler* handler = model_ ? model_->handler() : nullptr;
    if (handler)
        for (int i = 0; i < handler->count(); ++i) {
            const char* name = handler->name(i).c_str();
            m_choiceDefault->Append(name);
            // The default and kind lists hold sets only, so their item number is the set index.
            // The object selection list has two items ahead of the sets, so set 0 is its item 2
            // there.
            for (const Kind& k : kinds_)
                k.choice->Append(name);
            m_choiceSelection->Append(name);
        }
    if (model_) {
        m_choiceDefault->SetSelection(model_->setIndex(ScreeningData::kDefaultSet));
        for (const Kind& k : kinds_)
            k.choice->SetSelection(model_->setIndex(k.place));
    }
    // A position that no longer exists becomes "none". With three sets the list has five items and
    // position 4 is kept; with one set left it has three, and 4 turns into 1. An empty selection,
    // -1, ends up at 1 too.
    m_choiceSelection->SetSelection(
        remembered >= 0 && remembered < static_cast<int>(m_choiceSelection->GetCount())
            ? remembered
            : 1);
    Layout();
}

// Keeps the rule that no kind uses the default's set. A kind that shares it is unchecked and moved
// to another set; one that differs is left alone.
void PnlScreenEdit::SeparateFromDefault(const Kind& kind) {
    const int def = m_choiceDefault->GetSelection();
    if (kind.choice->GetSelection() != def)
        return;
    if (kind.check->GetValue()) {
        kind.check->SetValue(false);
        // Setting the box or the choice from code raises no event, so KindChecked and KindChosen
        // are called by hand to carry the change into the model.
        KindChecked(kind);
    }
    // Picks the lowest set other than the default: with default 0 the kind moves to 1, with
    // default 2 it moves to 0.
    kind.choice->SetSelection(def < 1 ? 1 : 0);
    KindChosen(kind);
}

void PnlScreenEdit::SeparateAllFromDefault() {
    for (const Kind& k : kinds_)
        SeparateFromDefault(k);
}

void PnlScreenEdit::ShowTypeFlags() {
    for (const Kind& k : kinds_) {
        const bool on = model_ && model_->flag(k.place);
        k.check->SetValue(on);
        k.choice->Enable(on);
    }
}

// Finds the kind by either of its two controls. Null means that the id belongs to no kind, which
// lets OnChoice go on to its other ids.
const PnlScreenEdit::Kind* PnlScreenEdit::KindOf(int id) const {
    for (const Kind& k : kinds_)
        if (k.check->GetId() == id || k.choice->GetId() == id)
            return &k;
    return nullptr;
}

void PnlScreenEdit::KindChecked(const Kind& kind) {
    if (!model_)
        return;
    model_->setFlag(kind.place, kind.check->GetValue());
    kind.choice->Enable(kind.check->GetValue());
}

// Refuses the default's set by putting the list back to the set stored for the kind; any other
// pick is stored. The comparison uses the default in the model, not the one shown in the list.
void PnlScreenEdit::KindChosen(const Kind& kind) {
    if (!model_)
        return;
    const int n = kind.choice->GetSelection();
    if (n == model_->setIndex(ScreeningData::kDefaultSet))
        kind.choice->SetSelection(model_->setIndex(kind.place));
    else
        model_->setSetIndex(kind.place, n);
}

void PnlScreenEdit::OnChoice(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == 3318 && model_) {
        // The new default must be in the model before the kinds are separated. Say it moves from 0
        // to 1 while a kind uses 1: the kind is moved to 0, and with the old default still stored
        // KindChosen would refuse that and put the kind back on 1.
        model_->setSetIndex(ScreeningData::kDefaultSet, m_choiceDefault->GetSelection());
        SeparateAllFromDefault();
    } else if (const Kind* kind = KindOf(id)) {
        KindChosen(*kind);
    } else if (id == 3329) {
        UpdatePageRangeControls(m_intFrom, m_intTo, m_choicePageRange, model_, m_lblFrom, m_lblTo,
                                m_txtPageList, m_choicePageRange->GetSelection());
    } else if (id == 3337) {
        ApplyToSelection();
    }
    event.Skip();
}

void PnlScreenEdit::OnCheckBox(wxCommandEvent& event) {
    if (const Kind* kind = KindOf(event.GetId()))
        KindChecked(*kind);
    event.Skip();
}

// Commits a page field when it is left, and only if the user changed its text. The event is
// skipped in every case so that the control's own focus handling still runs.
void PnlScreenEdit::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (model_ && entry && entry->IsModified()) {
        if (entry == m_txtPageList) {
            if (wxValidator* v = m_txtPageList->GetValidator())
                if (v->Validate(this))
                    v->TransferFromWindow();
            // Runs whether or not the text passed, so a rejected list is replaced by the value the
            // validator holds.
            if (wxValidator* v = m_txtPageList->GetValidator())
                v->TransferToWindow();
        } else if (entry == m_intFrom || entry == m_intTo) {
            const PageRange& range = model_->pageRange();
            // The fields count pages from 1, the model from 0.
            const int v = (entry == m_intFrom ? m_intFrom->GetValue() : m_intTo->GetValue()) - 1;
            const int first = range.first();
            const int last = range.last();
            // An end that would cross the other one pushes that to the edge of the document. In
            // ten pages with 1 to 5 shown, typing 8 as the first page gives v = 7 beyond last = 4,
            // so the interval becomes 7 to 9 and shows as 8 to 10. Typing 2 as the last page while
            // the first is 4 gives 0 to 1, shown as 1 to 2.
            if (entry == m_intFrom)
                model_->SetPageInterval(v, last < v ? range.pageCount() - 1 : last);
            else
                model_->SetPageInterval(first > v ? 0 : first, v);
            // Both fields are read back from the model, since the edit may have moved the other
            // end as well.
            m_intFrom->SetValue(model_->pageRange().first() + 1);
            m_intTo->SetValue(model_->pageRange().last() + 1);
            // Follows the tab direction: going forward from the first field selects the text of
            // the second, and going back with Shift from the second selects the first.
            const bool shift = wxGetKeyState(WXK_SHIFT);
            if (entry == m_intFrom && !shift)
                m_intTo->SelectAll();
            else if (entry == m_intTo && shift)
                m_intFrom->SelectAll();
        }
    }
    event.Skip();
}

// Opens the page for object editing before anything is picked, then lets the drag decide between a
// rectangle and a point. The rectangle counts only after a drag; for a plain click it stays zero
// and is not read.
bool PnlScreenEdit::OnClick(AVPageView pageView, int x, int y, int flags, int) {
    if (!model_)
        return false;
    ShowBusyCursor(true);
    model_->OpenSelectionPage();
    AVDevRect rect{};
    const bool dragged =
        DragRectInPageView(pageView, x, y, &rect, DragShift::Ignored, nullptr, nullptr);
    SelectByClick(x, y, flags, dragged ? Click::Dragged : Click::AtPoint, rect);
    ShowBusyCursor(false);
    return true;
}

void PnlScreenEdit::SelectByClick(int x, int y, int modifiers, Click click, const AVDevRect& rect) {
    const bool dragged = click == Click::Dragged;
    ScreenSelection* selection = model_ && model_->IsObjectEditOpen() ? model_->selection()
                                                                      : nullptr;
    if (selection) {
        // The modifier value as a whole: 1 Shift, 4 Ctrl, 5 both.
        switch (modifiers) {
        case 4:
            if (dragged)
                selection->deselectInRect(rect);
            else
                selection->deselectAt(x, y);
            break;
        case 1:
            if (dragged)
                selection->selectInRect(rect, ScreenSelection::SelectionChange::Added);
            else
                selection->selectAt(x, y, ScreenSelection::SelectionChange::Added,
                                    ScreenSelection::HitObject::Top);
            break;
        // With both keys a drag starts a new selection just as without keys, while a click adds
        // the object lying under the selected one, which reaches objects covered by others.
        case 5:
            if (dragged)
                selection->selectInRect(rect, ScreenSelection::SelectionChange::Replaced);
            else
                selection->selectAt(x, y, ScreenSelection::SelectionChange::Added,
                                    ScreenSelection::HitObject::UnderSelected);
            break;
        default:
            if (dragged)
                selection->selectInRect(rect, ScreenSelection::SelectionChange::Replaced);
            else
                selection->selectAt(x, y, ScreenSelection::SelectionChange::Replaced,
                                    ScreenSelection::HitObject::Top);
            break;
        }
    }
    // ShowSelection must come second: EnableControls enables the set list whenever the document is
    // ready, and ShowSelection then narrows that to a selection that is not empty.
    EnableControls();
    ShowSelection();
}

void PnlScreenEdit::OnDraw(AVPageView, const AVDevRect*) {
    if (model_ && model_->IsObjectEditOpen())
        model_->selection()->drawSelection();
}

int PnlScreenEdit::EndPageViewInteraction(AVPageView, PageViewEnd) {
    if (model_ && model_->IsObjectEditOpen())
        model_->selection()->invalidateSelection(ViewRedraw::Now);
    return 0;
}

// Opening the page may leave no object edit open, so this is tested again before the selection is
// used. The controls are refreshed either way.
void PnlScreenEdit::SelectObjects(int id) {
    if (!model_ || !model_->handler())
        return;
    model_->OpenSelectionPage();
    if (ScreenSelection* s = model_->IsObjectEditOpen() ? model_->selection() : nullptr) {
        switch (id) {
        case 3332:
            // Inverting an empty selection selects everything, hence the deselection first;
            // without it this would act like the invert button.
            s->deselectAll();
            s->invertSelection();
            break;
        case 3333:
            s->invertSelection();
            break;
        case 3334:
            s->selectSameColour();
            break;
        case 3335:
            s->selectSameKind();
            break;
        case 3336:
            s->selectByParameterSet(m_choiceSelection->GetSelection() - 2);
            break;
        default:
            break;
        }
    }
    EnableControls();
    ShowSelection();
}

void PnlScreenEdit::ShowSelection() {
    ClearMessages();
    if (!model_ || !model_->IsObjectEditOpen())
        return;
    ScreenSelection::Counts c;
    // The result is a set index, or negative when the selection has no single set. Adding 2 gives
    // the list item: -1 shows "none", 0 the first set. Details and the same-set button need a real
    // set, so they require at least 0.
    const int r = model_->selection()->describeSelection(c);
    m_choiceSelection->SetSelection(r + 2);
    const int kinds = c.images + c.imageMasks + c.shadings + c.paths + c.texts;
    m_choiceSelection->Enable(model_->documentView() && model_->CanRun() && kinds > 0);
    m_btnDetails->Enable(r >= 0);
    m_btnSameEntry->Enable(r >= 0);
    if (runContext && runContext->reportList) {
        const std::string text = checkedFormat(AppText("IDS_SCR_OBJ_SELECTED").c_str(),
                                               {c.images, c.imageMasks, c.shadings, c.paths,
                                                c.texts});
        runContext->reportList->AddNarrowText(kReportInfo, text.c_str(), ReportRepeat::Add);
        if (c.overprint > 0 || c.transparent > 0)
            AddMessage(kReportWarning, "IDS_SCR_OBJ_OVP_OR_TRANSP");
    }
}

// Runs as soon as an item is picked, without the Apply button. Item 3 gives set 1, whereas "none"
// gives -1, which takes the screening off the selected objects and is reported as a removal.
void PnlScreenEdit::ApplyToSelection() {
    if (!model_)
        return;
    model_->OpenSelectionPage();
    int item = m_choiceSelection->GetSelection();
    // "Diverse" only describes a mixed selection and cannot be applied, so picking it is turned
    // into "none" and therefore removes the screening.
    if (item == 0) {
        m_choiceSelection->SetSelection(1);
        item = 1;
    }
    const int entry = item >= 2 ? item - 2 : -1;
    const int count = model_->ApplyToSelection(entry);
    m_btnDetails->Enable(entry >= 0);
    m_btnSameEntry->Enable(entry >= 0);
    ClearMessages();
    if (runContext && runContext->reportList)
        runContext->reportList->AddFormatted(
            kReportInfo, entry < 0 ? "IDS_SCR_OBJ_REMOVED" : "IDS_SCR_OBJ_CREATED", count);
}

void PnlScreenEdit::ApplyScreening(RunTarget target) {
    const bool withFiles = target == RunTarget::ChosenFiles;
    if (!model_)
        return;
    std::vector<std::string> files;
    FileRange keepRange = FileRange::AllPages;
    if (withFiles) {
        const wxString title("Screening Selector");
        // Cancelling the file choice returns before page view handling is stopped, so there is
        // nothing to restore.
        if (!ChooseInputFiles(this, model_, files, nullptr, &keepRange, &title, nullptr, 4))
            return;
    }
    StopPageViewHandling(SelectionRedraw::Now);
    if (withFiles)
        model_->ApplyToFiles(files, keepRange);
    else
        model_->ApplyToDocument(nullptr, nullptr, nullptr, FileRange::AllPages);
    StartPageViewHandling();
    // The document's own entries went with the old screening: the choices show what is left.
    FillScreenChoices();
    ShowTypeFlags();
    EnableControls();
}

// Needs no set and does not ask before it runs. The messages are cleared only after the run, so
// that the confirmation stands alone in the list.
void PnlScreenEdit::RemoveAllScreening() {
    if (!model_)
        return;
    ShowBusyCursor(true);
    StopPageViewHandling(SelectionRedraw::Now);
    model_->RemoveAllScreening();
    StartPageViewHandling();
    FillScreenChoices();
    ShowTypeFlags();
    EnableControls();
    ClearMessages();
    AddMessage(kReportInfo, "IDS_SCR_ALL_REMOVED");
    ShowBusyCursor(false);
}

void PnlScreenEdit::OnButton(wxCommandEvent& event) {
    // Enter can trigger the default button while a page field keeps the focus, so the edited text
    // is committed here first; otherwise the run would use the old page range.
    CommitFocusedTextCtrl(this);
    switch (event.GetId()) {
    case 3331:
        if (m_btnApply->IsEnabled()) {
            wxToolTip::Enable(false);
            // Shift held at the click applies the settings to chosen files instead of the bound
            // document. Tooltips are off for the length of the run.
            ApplyScreening(IsShiftKeyDown() ? RunTarget::ChosenFiles : RunTarget::BoundDocument);
            wxToolTip::Enable(true);
        }
        break;
    case 3330:
        RemoveAllScreening();
        break;
    case 3338:
        // Converts the list item to a set index. ShowSelection enables this button only for a
        // selection with one set, so the index is normally 0 or more.
        ShowScreeningParaDialog(this, model_, 3313, m_choiceSelection->GetSelection() - 2);
        break;
    default:
        break;
    }
}

void PnlScreenEdit::OnSelectButton(wxCommandEvent& event) {
    if (model_ && model_->handler())
        SelectObjects(event.GetId());
}
