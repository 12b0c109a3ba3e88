/*
 * Keeps a colour panel in step with one mark, holding the bar, text, line and background colours
 * as entries beside a list of available inks. SetColorList fills the choices and must have
 * supplied inks before SetBarcode can show a mark, since the latter stops on an empty list.
 * SetBarcode loads the entries, validates them against the list and sets up the controls.
 * Afterwards OnChoice and OnButton turn the user's picks into mark colours and report them as
 * "BarcodeDataChanged" with codes 40 to 43. The line colour stays in the panel and is not written
 * to the mark.
 */
#include "barcode_editor/dlg_color.h"

#include <cmath>
#include <memory>

#include "barcode_editor/dlg_bar_code.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/mark_color.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_dialog.h"
#include "toolui/dlg_bkg_color.h"
#include "toolui/ink_name_text.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"

namespace {

// For this type the body and background controls stay disabled.
constexpr int kColorZentrik = 33;

// The pipette buttons (bar, background, text, line): the command each sends and what it picks for.
struct ColorPipette {
    int button;
    const wchar_t* command;
    int target;
};
// OnButton searches this table before its own switch. The first and last rows share target 0 and
// differ by command.
constexpr ColorPipette kColorPipettes[] = {{1045, L"DoColorPipette", 0},
                                           {1054, L"DoColorPipette", 1},
                                           {1048, L"DoColorPipette", 2},
                                           {1052, L"DoLinePipette", 0}};

// The match is exact, including case: "Cyan" passes, "cyan" does not. In device mode the bar,
// text, line and body choices drop inks that fail it, apart from the process colour label in the
// first three.
bool colorIsStandardName(const std::wstring& name) {
    for (const wchar_t* n :
         {L"Cyan", L"Magenta", L"Yellow", L"Black", L"Orange", L"Green", L"Violet", L"White"})
        if (name == n)
            return true;
    return false;
}

// Read anew on each call, so a changed flag shows its effect at the next fill of the panel.
bool colorDeviceMode() {
    return QVXSystem::Instance().GetEditorFlag() > 0;
}

// Black: the bar and line colours before any list arrives.
ColorEntry colorBlackEntry() {
    ColorEntry e;
    e.black = 1;
    return e;
}

// The tint an entry gives the mark: 1 when picked from a choice, the entry's own from the colour
// dialog.
enum class MarkTint : bool { Full, Own };

// For an entry with tint 0.4, Full gives a mark colour of tint 1 and Own one of 0.4. The entry's
// markFlag is not carried over; a caller that needs transparency must set it on the result.
MarkColor colorMarkOf(const ColorEntry& e, MarkTint tint) {
    const double cmyk[4] = {e.cyan, e.magenta, e.yellow, e.black};
    return MarkColor(ColorEntryBytes(e.name).c_str(), cmyk, tint == MarkTint::Own ? e.tint : 1.0);
}

// The same colour as the panel shows it: a pure process colour counts as named by its ink, so
// that mirroring a mark never turns its unnamed process colour into a named one.
bool colorSameAsShown(const MarkColor& a, const MarkColor& b) {
    // Names and transparency must match exactly, while tint and inks may differ by up to 0.001. So
    // 0.5 and 0.5004 count as the same colour, 0.5 and 0.502 do not, and small rounding on the way
    // through an entry causes no write to the mark.
    if (std::string(a.GetName()) != b.GetName() || a.transparent() != b.transparent() ||
        std::fabs(a.tint() - b.tint()) > 0.001)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.cmyk()[i] - b.cmyk()[i]) > 0.001)
            return false;
    return true;
}

MarkColor colorKnockout() {
    MarkColor c;
    const double none[4] = {0, 0, 0, 0};
    c.SetCMYK(none);
    return c;
}

// The entry of a colour a dialog chose: its name and process values.
void colorEntryFrom(const SColor& chosen, ColorEntry& entry) {
    // Starts from zeros, so an ink that gets no value counts as 0. The entry's tint, selected and
    // markFlag fields are left as they were.
    double values[4] = {0, 0, 0, 0};
    chosen.getCMYK(values);
    entry.name = ColorEntryName(chosen.getName());
    entry.cyan = values[0];
    entry.magenta = values[1];
    entry.yellow = values[2];
    entry.black = values[3];
}

} // namespace

// Turns a body or background item into a mark colour. Choosing transparent only sets the flag on
// the copy in current, so its ink survives; knockout replaces the colour altogether. An item that
// matches no list entry gives a default MarkColor.
MarkColor DlgColor::areaColor(const wxString& item, MarkColor current) {
    if (item == util_.GetText("IDS_DLG_COL_TRANSPARENT")) {
        current.setTransparent(true);
        return current;
    }
    if (item == util_.GetText("IDS_DLG_COL_KNOCKOUT"))
        return colorKnockout();
    if (const ColorEntry* e = FindEntry(item))
        return colorMarkOf(*e, MarkTint::Full);
    return MarkColor();
}

DlgColor::DlgColor(wxWindow* parent, GEVNotify* notify)
    : RCColor(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxString()),
      bar_(colorBlackEntry()),
      line_(colorBlackEntry()),
      notify_(notify) {
    // A transparent entry is told apart by markFlag alone; the rest equals the knockout entry.
    transparent_ = knockout_;
    transparent_.markFlag = true;
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    const std::pair<wxStaticText*, const char*> labels[] = {
        {m_labelBar, "IDS_DLG_COL_FRGCOLOR"},   {m_labelText, "IDS_DLG_COL_TXTCOLOR"},
        {m_labelBody, "IDS_DLG_COL_BODYCOLOR"}, {m_labelLine, "IDS_DLG_COL_LINECOLOR"},
        {m_labelBackground, "IDS_DLG_COL_BKGCOLOR"}};
    for (const auto& [label, key] : labels) {
        label->SetLabel(util_.GetText(key));
        label->SetFont(bold);
    }
    for (wxChoice* c : {m_choiceBar, m_choiceText, m_choiceBody, m_choiceLine, m_choiceBackground})
        c->SetFont(normal);
    m_choiceLine->Clear();
    m_choiceLine->Append(util_.GetText("IDS_DLG_COL_BLACK"));
    m_choiceLine->Append(util_.GetText("IDS_DLG_USERDEFINED"));
    m_choiceLine->SetSelection(0);
    wxBitmap pipette, brush;
    if (LoadBitmapFile(pipette, L"16x16_BC_Pipette.png"))
        for (wxBitmapButton* b : {m_pipetteBar, m_pipetteText, m_pipetteBackground})
            b->SetBitmapLabel(pipette);
    if (LoadBitmapFile(brush, L"16x16_Brush.png"))
        m_pipetteLine->SetBitmapLabel(brush);
    const std::pair<wxWindow*, const char*> tips[] = {
        {m_labelBar, "IDS_TT_COL_FOREGROUND"},
        {m_choiceBar, "IDS_TT_COL_FOREGROUND"},
        {m_buttonBar, "IDS_TT_COL_DLG"},
        {m_buttonText, "IDS_TT_COL_DLG"},
        {m_buttonBackground, "IDS_TT_COL_DLG"},
        {m_pipetteBar, "IDS_TT_COL_FRG_PICKER"},
        {m_labelText, "IDS_TT_COL_TEXT"},
        {m_choiceText, "IDS_TT_COL_TEXT"},
        {m_pipetteText, "IDS_TT_COL_TXT_PICKER"},
        {m_labelBody, "IDS_TT_COL_BODY"},
        {m_choiceBody, "IDS_TT_COL_BODY"},
        {m_labelLine, "IDS_TT_COL_LINE"},
        {m_choiceLine, "IDS_TT_COL_LINE"},
        {m_pipetteLine, "IDS_TT_COL_LINEPICKER"},
        {m_labelBackground, "IDS_TT_COL_BACKGROUND"},
        {m_choiceBackground, "IDS_TT_COL_BACKGROUND"},
        {m_pipetteBackground, "IDS_TT_COL_BKG_PICKER"}};
    for (const auto& [w, key] : tips)
        util_.SetToolTip(w, key);
    // In order: bar, text, body, line and background. OnChoice switches on the same numbers.
    for (int id : {1044, 1047, 1050, 1051, 1053})
        Bind(wxEVT_CHOICE, &DlgColor::OnChoice, this, id);
    // 1045, 1048, 1052 and 1054 are found in kColorPipettes; 1046, 1049 and 1055 open the colour
    // dialog.
    for (int id : {1045, 1046, 1048, 1049, 1052, 1054, 1055})
        Bind(wxEVT_BUTTON, &DlgColor::OnButton, this, id);
    // ShowLineColor returns early when lineShown_ already equals its argument, so the row is
    // hidden here only if that flag begins as true. It comes before Fit so that the panel is sized
    // without the row.
    ShowLineColor(false);
    Fit();
}

DlgColor::~DlgColor() = default;

// Pipette commands use value for their target and leave code at 0; colour changes do the reverse.
void DlgColor::send(const wchar_t* name, int value, int code) {
    if (notify_)
        notify_->Event(name, value, 0, code);
}

// Compares the text as displayed, not the stored name, and the first of several equal texts wins.
// The pointer leads into list_, so it must not be used after the list has been refilled or
// extended.
const ColorEntry* DlgColor::FindEntry(const wxString& shown) const {
    for (const ColorEntry& e : list_)
        if (InkEntryText(e.name) == shown)
            return &e;
    return nullptr;
}

// Unlike FindEntry, this takes the stored name.
bool DlgColor::HasEntry(const std::wstring& name) const {
    for (const ColorEntry& e : list_)
        if (e.name == name)
            return true;
    return false;
}

// A prefix test, because SetColorList appends "..." to the label when it adds the item.
bool DlgColor::IsGlobalItem(const wxString& item) {
    return item.StartsWith(util_.GetText("IDS_CMM_Global"));
}

void DlgColor::ShowLineColor(bool show) {
    if (show == lineShown_)
        return;
    lineShown_ = show;
    m_labelLine->Show(show);
    m_choiceLine->Show(show);
    m_pipetteLine->Show(show);
    Layout();
}

// The number of entries decides: going from 6 to 7 refills the choices, while a list of equal
// length leaves the panel alone. Call SetColorList directly to force a refill.
void DlgColor::UpdateColorList(const std::vector<ColorEntry>& list) {
    if (list.size() != list_.size())
        SetColorList(list, ColorListPreview::Updated);
}

void DlgColor::SetColorList(const std::vector<ColorEntry>& list, ColorListPreview preview) {
    // Taken before the assignment. On the first fill the line choice still shows the constructor's
    // item, which must not be restored as if the user had picked it.
    const bool hadList = !list_.empty();
    // NewColor and PickGlobalColor pass list_ itself, for which this assignment changes nothing.
    list_ = list;
    wxChoice* choices[4] = {m_choiceBar, m_choiceText, m_choiceLine, m_choiceBackground};
    int remembered[4];
    // The line choice is restored by its item's text: after a refill an index may name another
    // ink than the line entry holds.
    const wxString lineItem = hadList ? m_choiceLine->GetStringSelection() : wxString();
    const ColorEntry lineBefore = line_;
    for (int i = 0; i < 4; ++i) {
        remembered[i] = choices[i]->GetSelection();
        choices[i]->Clear();
    }
    const bool device = colorDeviceMode();
    const wxString knockout = util_.GetText("IDS_DLG_COL_KNOCKOUT");
    const wxString transparent = util_.GetText("IDS_DLG_COL_TRANSPARENT");
    const wxString user = util_.GetText("IDS_DLG_USERDEFINED");
    // The order of the fixed items matters: SetBarcode selects transparent and knockout in the
    // background choice by index 0 and 1, and the line choice relies on transparent being 0.
    m_choiceBar->Append(knockout);
    m_choiceBackground->Append(transparent);
    m_choiceBackground->Append(knockout);
    m_choiceBackground->Append(user);
    if (!device) {
        m_choiceBar->Append(user);
        m_choiceText->Append(user);
    }
    m_choiceLine->Append(transparent);
    const wxString cmyk = util_.GetText("IDS_DLG_CMYK");
    int lineDefault = wxNOT_FOUND;
    for (const ColorEntry& e : list_) {
        const wxString shown = InkEntryText(e.name);
        // In device mode a spot ink is offered for the background alone. "Gold" would be missing
        // from the bar, text and line choices there, while "Cyan" appears in all four.
        const bool spot = !colorIsStandardName(e.name) && shown != cmyk;
        if (!device || !spot) {
            m_choiceBar->Append(shown);
            m_choiceText->Append(shown);
            m_choiceLine->Append(shown);
        }
        m_choiceBackground->Append(shown);
        // The first selected entry that is present in the line choice becomes the default. If
        // device mode has left it out, FindString gives wxNOT_FOUND and the search goes on. line_
        // is only provisional here; the steps after the loop may put the former entry back.
        if (e.selected && lineDefault == wxNOT_FOUND) {
            line_ = e;
            lineDefault = m_choiceLine->FindString(shown, true);
        }
    }
    if (!device) {
        const wxString added = util_.GetText("IDS_BUTT_NEW_PT");
        m_choiceBar->Append(added);
        m_choiceText->Append(added);
        // The global colours come from the colour-table editor, offered only when one is there.
        if (HasColorTableDialog()) {
            const wxString global = util_.GetText("IDS_CMM_Global") + "...";
            m_choiceBar->Append(global);
            m_choiceText->Append(global);
        }
    }
    // Bar, text and background return to their former index if it still exists: index 9 in a
    // choice of 8 items is dropped, as is -1 for no selection.
    for (int i : {0, 1, 3})
        if (remembered[i] >= 0 && remembered[i] < int(choices[i]->GetCount()))
            choices[i]->SetSelection(remembered[i]);
    // Three cases in order of preference: the item shown before, with its entry; the list's
    // default, whose entry the loop has already put into line_; or the former entry, looked up by
    // name or shown as transparent.
    const int kept = lineItem.empty() ? wxNOT_FOUND : m_choiceLine->FindString(lineItem, true);
    if (kept != wxNOT_FOUND) {
        line_ = lineBefore;
        m_choiceLine->SetSelection(kept);
    } else if (lineDefault != wxNOT_FOUND) {
        m_choiceLine->SetSelection(lineDefault);
    } else {
        line_ = lineBefore;
        const int same = m_choiceLine->FindString(InkEntryText(line_.name), true);
        m_choiceLine->SetSelection(line_.markFlag ? 0 : same);
    }
    // Reading the mark again would overwrite bar_ and text_ from it. With Kept this must not
    // happen, because NewColor and PickGlobalColor are then holding a freshly chosen entry that
    // has not reached the mark yet.
    if (preview == ColorListPreview::Updated)
        SetBarcode(mark_);
}

// List items stand for full-strength inks, so Cyan at tint 0.5 is shown as user-defined even
// though Cyan is listed. Where a choice has no user-defined item, as for bar and text in device
// mode, the selection stays as it is.
void DlgColor::SelectColor(const ColorEntry& entry, wxChoice* choice) {
    const int item = entry.name.empty() || entry.tint < 0.99
                         ? wxNOT_FOUND
                         : choice->FindString(InkEntryText(entry.name), true);
    if (item != wxNOT_FOUND) {
        choice->SetSelection(item);
        return;
    }
    const int user = choice->FindString(util_.GetText("IDS_DLG_USERDEFINED"), true);
    if (user != wxNOT_FOUND)
        choice->SetSelection(user);
}

// Transparent, unnamed and process colours pass, as do listed names. An unlisted one is either
// emptied or replaced by the first selected entry: a bar in "Gold" becomes Black if Black is the
// selected ink. When no entry is selected, it stays unchanged.
void DlgColor::ValidateColor(ColorEntry& entry, Unlisted unlisted) {
    if (entry.markFlag || entry.name.empty() || wxString(entry.name) == util_.GetText("IDS_DLG_CMYK") ||
        HasEntry(entry.name))
        return;
    if (unlisted == Unlisted::Cleared) {
        entry.cyan = entry.magenta = entry.yellow = entry.black = 0;
        entry.name.clear();
        return;
    }
    for (const ColorEntry& e : list_)
        if (e.selected) {
            entry = e;
            return;
        }
}

void DlgColor::EnableTextControls(bool on) {
    m_choiceText->Enable(on);
    m_pipetteText->Enable(on);
    m_buttonText->Enable(on);
}

// Works in a fixed order: load and validate the entries, write corrections back, then set the
// controls from the corrected mark. With null or an empty list it only remembers the pointer, and
// the controls keep their state.
void DlgColor::SetBarcode(BarcodeData* mark) {
    mark_ = mark;
    if (!mark || list_.empty())
        return;
    const bool device = colorDeviceMode();
    const bool zentrik = mark->GetType() == kColorZentrik;
    bar_ = ColorEntryOf(mark->GetBarColor());
    ValidateColor(bar_, Unlisted::Selected);
    text_ = ColorEntryOf(mark->GetTextColor());
    ValidateColor(text_, Unlisted::Selected);
    background_ = ColorEntryOf(mark->GetBackgroundColor(), mark->GetBackgroundColor().transparent());
    ValidateColor(background_, Unlisted::Cleared);

    // What the validation changed goes back into the mark.
    const MarkColor bar = colorMarkOf(bar_, MarkTint::Own);
    // Writing only on a real difference keeps a mark untouched when it is merely displayed. The
    // entry's own tint is used above, so a bar at 40 percent stays at 40.
    if (!colorSameAsShown(bar, mark->GetBarColor()))
        mark->SetBarColor(bar,
                          bar.IsEmpty() ? BarcodeData::Overprint::Off : BarcodeData::Overprint::On);
    const MarkColor text = colorMarkOf(text_, MarkTint::Own);
    if (!colorSameAsShown(text, mark->GetTextColor()))
        mark->SetTextColor(text);
    MarkColor background = colorMarkOf(background_, MarkTint::Own);
    // colorMarkOf drops the flag, so it is restored before the comparison. Otherwise a transparent
    // background would look changed and be replaced by an opaque one.
    background.setTransparent(background_.markFlag);
    if (!colorSameAsShown(background, mark->GetBackgroundColor()))
        mark->SetBackgroundColor(background, BarcodeData::Overprint::Off);

    // A mark with colours per bar has no single colour to show, so the bar and text choices are
    // left without a selection.
    const bool elementColors = mark->CountBarColors() != 0;
    const bool barEmpty = mark->GetBarColor().IsEmpty();
    if (elementColors)
        m_choiceBar->SetSelection(wxNOT_FOUND);
    else if (barEmpty)
        m_choiceBar->SetStringSelection(util_.GetText("IDS_DLG_COL_KNOCKOUT"));
    else
        SelectColor(bar_, m_choiceBar);

    bool layout = false;
    wxWindow* textRow[4] = {m_labelText, m_choiceText, m_buttonText, m_pipetteText};
    // A free text has one colour, kept as the bar colour. The bar row takes over the text label
    // and the separate text row disappears.
    if (mark->IsText()) {
        if (m_labelText->IsShown()) {
            m_labelBar->SetLabel(util_.GetText("IDS_DLG_COL_TXTCOLOR"));
            for (wxWindow* w : textRow)
                w->Hide();
            layout = true;
        }
        m_choiceText->Disable();
    } else {
        // A barcode after a free text shows its text row again.
        if (!m_labelText->IsShown()) {
            m_labelBar->SetLabel(util_.GetText("IDS_DLG_COL_FRGCOLOR"));
            for (wxWindow* w : textRow)
                w->Show();
            layout = true;
        }
        if (elementColors)
            m_choiceText->SetSelection(wxNOT_FOUND);
        else if (!mark->GetTextColor().IsEmpty())
            SelectColor(text_, m_choiceText);
        // A separate text colour can be chosen only if the bar has a colour, device mode is off
        // and the mark shows its text.
        m_choiceText->Enable(!barEmpty && !device && mark->GetShowText());
    }
    // Must follow the bar and text selections above, because it reads the selected strings to
    // leave those inks out.
    RebuildBodyChoice();
    m_choiceBody->Enable(!barEmpty && !zentrik);
    const MarkColor& bg = mark->GetBackgroundColor();
    if (bg.transparent())
        m_choiceBackground->SetSelection(0);
    else if (bg.IsEmpty())
        m_choiceBackground->SetSelection(1);
    else
        SelectColor(background_, m_choiceBackground);
    m_pipetteBar->Enable(!device);
    m_buttonBar->Enable(!device);
    // The button and pipette copy the state of the text choice, which both branches above have
    // settled.
    m_pipetteText->Enable(m_choiceText->IsEnabled());
    m_buttonText->Enable(m_choiceText->IsEnabled());
    m_choiceBackground->Enable(!zentrik);
    m_pipetteBackground->Enable(!zentrik);
    m_buttonBackground->Enable(!zentrik);
    if (layout)
        Layout();
}

void DlgColor::RebuildBodyChoice() {
    if (!mark_)
        return;
    const bool device = colorDeviceMode();
    const wxString barText = m_choiceBar->GetStringSelection();
    // A free text hides the text choice, whose old selection must not exclude an ink.
    const wxString textText = mark_->IsText() ? wxString() : m_choiceText->GetStringSelection();
    m_choiceBody->Clear();
    m_choiceBody->Append(util_.GetText("IDS_DLG_COL_TRANSPARENT"));
    m_choiceBody->Append(util_.GetText("IDS_DLG_COL_KNOCKOUT"));
    for (const ColorEntry& e : list_) {
        const wxString n = InkEntryText(e.name);
        // With Black bars, Cyan text and a list of Black, Cyan and Magenta, the body is offered
        // transparent, knockout and Magenta. The tests for empty strings keep a missing selection
        // from matching an entry without display text.
        if ((!barText.empty() && n == barText) || (!textText.empty() && n == textText) ||
            n == "ProofColor" || (device && !colorIsStandardName(e.name)))
            continue;
        m_choiceBody->Append(n);
    }
    const MarkColor& body = mark_->GetBodyColor();
    if (body.transparent()) {
        m_choiceBody->SetSelection(0);
        return;
    }
    if (body.IsEmpty()) {
        m_choiceBody->SetSelection(1);
        return;
    }
    const int item = m_choiceBody->FindString(InkNameText(body.GetName()), true);
    if (item != wxNOT_FOUND) {
        m_choiceBody->SetSelection(item);
        return;
    }
    // The body may not show the bar's or the text's ink: it becomes transparent.
    m_choiceBody->SetSelection(0);
    if (!list_.empty()) {
        // The copy keeps the ink and only gains the flag. As SetBarcode comes through here too,
        // showing a mark can itself send code 42.
        MarkColor clear = body;
        clear.setTransparent(true);
        mark_->SetBodyColor(clear);
        send(L"BarcodeDataChanged", 0, 42);
    }
}

// Exact comparison suits entries copied from one another. Call it before changing bar_, since
// afterwards the two differ and the link is lost.
bool DlgColor::TextFollowsBar() const {
    return bar_.name == text_.name && bar_.cyan == text_.cyan && bar_.magenta == text_.magenta &&
           bar_.yellow == text_.yellow && bar_.black == text_.black && bar_.tint == text_.tint &&
           bar_.markFlag == text_.markFlag;
}

bool DlgColor::NewColor(ColorEntry& entry) {
    const double cmyk[4] = {entry.cyan, entry.magenta, entry.yellow, entry.black};
    SColor colour(ColorEntryBytes(entry.name).c_str(), kColorNormal, 4, cmyk, 0);
    SColTable names(20);
    // Existing inks are handed to the dialog by name alone, without process values.
    for (const ColorEntry& e : list_)
        names.add(std::make_unique<SColor>(ColorEntryBytes(e.name).c_str(), kColorNormal, 0, nullptr, 0));
    DialogChangeColor dialog(this, colour, DialogChangeColor::ColourEdit::New, &names,
                             DialogChangeColor::TypeChoice::Hidden);
    if (ShowModalDialog(&dialog) != wxID_OK)
        return false;
    const SColor& chosen = dialog.workColour();
    colorEntryFrom(chosen, entry);
    // Only an accepted colour gets this far; after a cancel the entry and the list are as before,
    // so callers can select the old name again.
    list_.push_back(entry);
    SetColorList(list_, ColorListPreview::Kept);
    return true;
}

// Succeeds only when the table dialog reports a copy and a first colour is really there. Otherwise
// the entry keeps its content.
bool DlgColor::PickGlobalColor(ColorEntry& entry) {
    SColTable taken(1);
    if (OpenColorTableDialog(this, nullptr, kColorTablePick, -1, &taken, nullptr) !=
            kColorTableCopied ||
        taken.getCount() == 0 || !taken.at(0))
        return false;
    const SColor& chosen = *taken.at(0);
    colorEntryFrom(chosen, entry);
    // A name already listed is not added twice, and the choices then need no refill.
    if (!HasEntry(entry.name)) {
        list_.push_back(entry);
        SetColorList(list_, ColorListPreview::Kept);
    }
    return true;
}

// Expects a bound mark, which OnChoice has checked. Whether the text entry equals the bar's is
// read first, because the branches change bar_.
void DlgColor::OnBarChoice(const wxString& item) {
    const bool follows = TextFollowsBar();
    const bool device = colorDeviceMode();
    if (item == util_.GetText("IDS_DLG_COL_KNOCKOUT")) {
        mark_->SetBarColor(colorKnockout(), BarcodeData::Overprint::Off);
        EnableTextControls(false);
    } else if (item == util_.GetText("IDS_DLG_USERDEFINED")) {
        // Dropping the name while keeping the process values turns the present ink into an unnamed
        // colour of the same values, at full tint.
        bar_.name.clear();
        mark_->SetBarColor(colorMarkOf(bar_, MarkTint::Full), BarcodeData::Overprint::On);
        if (follows) {
            SelectColor(bar_, m_choiceText);
            text_ = bar_;
        }
        EnableTextControls(true);
    } else if (item == util_.GetText("IDS_BUTT_NEW_PT") || IsGlobalItem(item)) {
        const bool ok = IsGlobalItem(item) ? PickGlobalColor(bar_) : NewColor(bar_);
        if (ok) {
            mark_->SetBarColor(colorMarkOf(bar_, MarkTint::Full), BarcodeData::Overprint::On);
            if (follows) {
                m_choiceText->SetStringSelection(InkEntryText(bar_.name));
                text_ = bar_;
            }
        }
        // Serves both outcomes: after success it shows the new ink, after a cancel the old one,
        // since bar_ was not changed. A cancel then ends without an event.
        m_choiceBar->SetStringSelection(InkEntryText(bar_.name));
        if (!ok)
            return;
    } else if (const ColorEntry* e = FindEntry(item)) {
        bar_ = *e;
        mark_->SetBarColor(colorMarkOf(bar_, MarkTint::Full), BarcodeData::Overprint::On);
        if (!device)
            EnableTextControls(true);
        if (follows) {
            m_choiceText->SetStringSelection(item);
            text_ = bar_;
        }
    }
    m_choiceBody->Enable(item != "ProofColor" && item != util_.GetText("IDS_DLG_USERDEFINED") &&
                         item != util_.GetText("IDS_DLG_COL_KNOCKOUT"));
    // Runs after the bar and text choices are settled. If the body showed the ink now used by the
    // bar, it becomes transparent here and code 42 goes out before 40.
    RebuildBodyChoice();
    send(L"BarcodeDataChanged", 0, 40);
}

void DlgColor::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgColor::OnChoice");
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(event.GetId()));
    if (!choice || !mark_)
        return;
    const wxString item = choice->GetStringSelection();
    const wxString transparent = util_.GetText("IDS_DLG_COL_TRANSPARENT");
    const wxString knockout = util_.GetText("IDS_DLG_COL_KNOCKOUT");
    switch (event.GetId()) {
    case 1044:
        OnBarChoice(item);
        return;
    case 1047: {
        if (item == util_.GetText("IDS_DLG_USERDEFINED")) {
            text_.name.clear();
        } else if (item == util_.GetText("IDS_BUTT_NEW_PT") || IsGlobalItem(item)) {
            const bool ok = IsGlobalItem(item) ? PickGlobalColor(text_) : NewColor(text_);
            // Needed after a cancel as well, to move the choice from the command item back to the
            // present ink.
            m_choiceText->SetStringSelection(InkEntryText(text_.name));
            if (!ok)
                return;
        } else if (const ColorEntry* e = FindEntry(item)) {
            text_ = *e;
        }
        mark_->SetTextColor(colorMarkOf(text_, MarkTint::Full));
        // The body must not offer the text's ink, so a new text colour changes its list too.
        RebuildBodyChoice();
        send(L"BarcodeDataChanged", 0, 41);
        return;
    }
    case 1050:
        // The present body colour is passed in so that choosing transparent keeps its ink.
        mark_->SetBodyColor(areaColor(item, mark_->GetBodyColor()));
        send(L"BarcodeDataChanged", 0, 42);
        return;
    case 1051:
        // Only the next line-pipette click uses it: the mark stays as it is.
        if (item == transparent)
            line_ = transparent_;
        else if (const ColorEntry* e = FindEntry(item))
            line_ = *e;
        return;
    case 1053: {
        // The background keeps the entry chosen last, the user-defined one too.
        MarkColor background;
        if (item == util_.GetText("IDS_DLG_USERDEFINED")) {
            background_.name.clear();
            background = colorMarkOf(background_, MarkTint::Full);
        } else {
            background = areaColor(item, mark_->GetBackgroundColor());
            // Transparent and knockout leave background_ alone. After Cyan and then transparent,
            // choosing user-defined still starts from Cyan's values.
            const ColorEntry* e =
                item == transparent || item == knockout ? nullptr : FindEntry(item);
            if (e)
                background_ = *e;
        }
        mark_->SetBackgroundColor(background, BarcodeData::Overprint::Off);
        send(L"BarcodeDataChanged", 0, 43);
        return;
    }
    default:
        return;
    }
}

void DlgColor::OnDialogButton(int id) {
    // A reference to the panel's own entry, so the assignment after the dialog updates bar_, text_
    // or background_ itself. Ids other than 1046 and 1049 mean the background.
    ColorEntry& entry = id == 1046 ? bar_ : id == 1049 ? text_ : background_;
    wxChoice* choice = id == 1046 ? m_choiceBar : id == 1049 ? m_choiceText : m_choiceBackground;
    // Only a bar change can take the text entry along, and the comparison has to precede the
    // dialog's result.
    const bool follows = id == 1046 && TextFollowsBar();
    auto* dialog = new DlgBkgColor(this, list_, entry);
    // The button works without a mark too; then even an accepted colour is discarded.
    if (dialog->ShowModal() == wxID_OK && mark_) {
        entry = dialog->GetColor();
        // The dialog's colour keeps its own tint.
        const MarkColor c = colorMarkOf(entry, MarkTint::Own);
        int code = 43;
        if (id == 1046) {
            mark_->SetBarColor(c, BarcodeData::Overprint::On);
            code = 40;
        } else if (id == 1049) {
            mark_->SetTextColor(c);
            code = 41;
        } else {
            mark_->SetBackgroundColor(c, BarcodeData::Overprint::Off);
        }
        // The name is read back from the mark colour, so that the entry and the item selected next
        // agree with what was stored.
        entry.name = ColorEntryName(c.GetName());
        SelectColor(entry, choice);
        if (follows) {
            m_choiceText->SetStringSelection(m_choiceBar->GetStringSelection());
            text_ = bar_;
        }
        send(L"BarcodeDataChanged", 0, code);
    }
    // The dialog was created with new, so accepting and cancelling both have to arrive here; an
    // early return above would leave it alive.
    dialog->Destroy();
}

void DlgColor::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgColor::OnButton");
    // Pipettes only send a request and change no colour here: button 1048 sends "DoColorPipette"
    // with value 2 and code 0.
    for (const ColorPipette& pipette : kColorPipettes)
        if (pipette.button == event.GetId()) {
            send(pipette.command, pipette.target, 0);
            return;
        }
    switch (event.GetId()) {
    case 1046:
    case 1049:
    case 1055:
        OnDialogButton(event.GetId());
        break;
    default:
        break;
    }
}
