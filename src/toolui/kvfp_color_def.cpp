/*
 * Fills rows of label and entry, and a swatch, from a colour object or from four CMYK fractions.
 * Create must hand over the controls first; after that SetColor converts a copy of the colour to
 * the wanted model, writes its components row by row, hides the rows left over and lays the parent
 * out again if a row's visibility changed. AddRow makes the controls of a missing row while the
 * dialog runs, and their focus events go to the owner's focusHandler. The rows, the count of
 * components shown and the weak references to added entries are the state these steps share.
 */
#include "toolui/kvfp_color_def.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>

#include "base/code_page.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "toolui/layout_support.h"
#include "toolui/screen_colour.h"
#include "view/qvx_dlg_util.h"

namespace {

// The label on its component's colour, its text in white where the colour is dark (black ink
// would hide a black text).
void colorDefPaintLabel(wxStaticText* label, const wxColour& background) {
    label->SetBackgroundColour(background);
    // The weights add up to 1, so the result runs from 0 to 255 and 128 is its middle. Pure red
    // gives about 76 and gets white text, pure green about 150 and gets black.
    const double luminance =
        0.299 * background.Red() + 0.587 * background.Green() + 0.114 * background.Blue();
    label->SetForegroundColour(luminance < 128 ? *wxWHITE : *wxBLACK);
}

// A grid sizer of fixed rows and columns takes no more items than its cells.
bool colorDefSizerFull(wxSizer* sizer) {
    // A grid with 0 rows or 0 columns grows with its items and so is never full, and neither is a
    // sizer of another kind. A 2 x 3 grid is full at 6 items.
    auto* grid = dynamic_cast<wxGridSizer*>(sizer);
    return grid && grid->GetRows() > 0 && grid->GetCols() > 0 &&
           static_cast<int>(grid->GetItemCount()) >= grid->GetRows() * grid->GetCols();
}

} // namespace

KVFPColorDef::KVFPColorDef() = default;

KVFPColorDef::~KVFPColorDef() {
    // A weak reference is null once the window has deleted its entry. The entries still alive must
    // drop the handler, which is bound to this object and must not outlive it.
    for (wxWeakRef<KVUIPercentCtrl>& entry : addedEntries_)
        if (entry)
            entry->Unbind(wxEVT_KILL_FOCUS, &KVFPColorDef::onAddedEntryFocusLost, this);
}

void KVFPColorDef::Create(int n, wxStaticText* const* labels, KVUIPercentCtrl* const* entries,
                          wxWindow* const* extras, wxChoice* choice, wxStaticBitmap* bitmap) {
    n = std::clamp(n, 0, kMaxRows);
    // AddRow may raise rowCount later; initialRowCount keeps the number the dialog started with.
    rowCount = initialRowCount = n;
    modelChoice = choice;
    swatch = bitmap;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (int i = 0; i < n; ++i) {
        rowLabels[i] = labels ? labels[i] : nullptr;
        rowEntries[i] = entries ? entries[i] : nullptr;
        rowExtras[i] = extras ? extras[i] : nullptr;
        if (rowLabels[i])
            rowLabels[i]->SetFont(font);
        if (rowExtras[i])
            rowExtras[i]->SetFont(font);
        if (KVUIPercentCtrl* entry = rowEntries[i]) {
            entry->SetFont(font);
            entry->SetPrecision(1);
            entry->SetShowSuffix(false);
            entry->SetRange(0, 100);
        }
    }
    if (modelChoice)
        modelChoice->SetFont(font);
}

// Multi-ink is tested first, so a colour of three inks gives 3 and is not taken for Lab or RGB.
// Whatever else lacks three components, such as a colour with a single one, falls to 0 and is
// shown as CMYK.
int KVFPColorDef::DerivedModel(const SColor& colour) {
    const int n = colour.getComponentCount();
    if (colour.hasDeviceNComponents())
        return 3;
    if (n == 3)
        return colour.IsLab() ? 1 : 2;
    return 0;
}

bool KVFPColorDef::showRow(int i, bool show) {
    wxStaticText* label = rowLabels[i];
    KVUIPercentCtrl* entry = rowEntries[i];
    // The label speaks for the whole row; the entry is asked only where there is no label. IsShown
    // reads the control's own flag, so the answer also holds while the dialog itself is hidden.
    const bool shownNow = label ? label->IsShown() : entry && entry->IsShown();
    if (shownNow == show)
        return false;
    if (label)
        label->Show(show);
    if (entry)
        entry->Show(show);
    return true;
}

void KVFPColorDef::clearRows() {
    for (int i = 0; i < rowCount; ++i) {
        if (rowEntries[i])
            rowEntries[i]->ChangeValue(wxEmptyString);
        if (rowLabels[i] && rowLabels[i]->IsShown()) {
            colorDefPaintLabel(rowLabels[i], *wxWHITE);
            rowLabels[i]->Refresh();
        }
    }
    if (modelChoice)
        modelChoice->SetSelection(wxNOT_FOUND);
    UpdateSwatch(nullptr);
    // With 0 here the hiding loop of SetColor starts at the first row. SetValues has no such loop,
    // so after a null there the rows stay visible but blank.
    shown_ = 0;
}

void KVFPColorDef::relayout() {
    // One layout of the first entry's parent is enough for added rows too, as AddRow creates them
    // in the parent of the row before.
    for (int i = 0; i < rowCount; ++i)
        if (rowEntries[i]) {
            wxWindow* parent = rowEntries[i]->GetParent();
            parent->Layout();
            parent->Refresh();
            return;
        }
}

void KVFPColorDef::SetColor(const SColor* colour, int model, const SColTable* table) {
    bool changed = false;
    if (!colour) {
        clearRows();
    } else {
        // The conversions below change this copy; the caller's colour stays as it is.
        SColor work(*colour, false);
        // Only a derived model is written to the choice. With an explicit model the choice keeps
        // what it shows.
        if (model < 0) {
            model = DerivedModel(*colour);
            if (modelChoice)
                modelChoice->SetSelection(model);
        }
        double values[SColor::kMaxComponents] = {};
        // Each case converts only if the colour is not yet in that model, and only if the
        // conversion succeeds. Otherwise work keeps its own components, which is why the Lab flag
        // and the count below are read from work and not from model.
        switch (model) {
        case 1:
            if (!work.IsLab() && colour->getLab(values))
                work.setLab(values);
            break;
        case 2:
            if (!work.IsRGB() && colour->getRGB(values))
                work.setRGB(values);
            break;
        case 3:
            // Without a table the colour keeps its own inks.
            if (table && table->getCount() > 0 && colour->mapToColorants(*table, values))
                work.setDevN(values, table);
            break;
        default:
            if (!work.isCMYK() && colour->getCMYK(values))
                work.setCMYK(values);
            break;
        }
        const bool lab = work.IsLab();
        // rowCount is read before the loop, so AddRow cannot lengthen it: six inks on four rows
        // show the first four.
        const int count = std::min(work.getComponentCount(), rowCount);
        for (int i = 0; i < count; ++i) {
            // A dialog may hand over rows from index 4 on without controls; they are made when
            // first needed. With 8 rows of which 4 to 7 are blank, a six-ink colour fills 4 and 5.
            // If AddRow finds no place, the component is skipped.
            if (!rowLabels[i])
                AddRow();
            wxStaticText* label = rowLabels[i];
            if (!label)
                continue;
            changed |= showRow(i, true);
            double rgb[3];
            work.getChannelRGB(i, rgb);
            colorDefPaintLabel(label, ScreenRgb(rgb));
            label->SetLabel(WStringOfMultiByte(work.getChannelName(i)));
            label->Refresh();
            if (KVUIPercentCtrl* entry = rowEntries[i]) {
                const double v = work.getComponent(i);
                entry->SetValue(lab ? v : v * 100, KVUIPercentCtrl::ValueKind::Absolute);
            }
        }
        // Rows 1 and 2 hold a and b in Lab and need negative values; row 0 runs from 0 to 100 in
        // every model. The else branch restores the percentage range when a Lab colour is followed
        // by another kind.
        for (int i = 1; i < 3 && i < rowCount; ++i)
            if (rowEntries[i]) {
                if (lab)
                    rowEntries[i]->SetRange(-128, 127);
                else
                    rowEntries[i]->SetRange(0, 100);
            }
        // The swatch uses the colour as given, not the converted copy, so switching the model does
        // not alter it.
        UpdateSwatch(colour);
        shown_ = count;
    }
    // A colour of 3 components on 5 rows hides rows 3 and 4. Without a colour all rows go, or, if
    // hideRowsWithoutColour is off, they stay with empty entries.
    if (colour || hideRowsWithoutColour)
        for (int i = shown_; i < rowCount; ++i)
            changed |= showRow(i, false);
    // Refilling the same rows changes no visibility and so costs no layout.
    if (changed)
        relayout();
}

// The pointer must lead to four fractions even where fewer rows exist, because the swatch colour
// below is built from all four. A fraction of 0.25 shows as 25.
void KVFPColorDef::SetValues(const double* cmyk) {
    if (!cmyk) {
        clearRows();
        return;
    }
    bool changed = false;
    const int count = std::min(4, rowCount);
    for (int i = 0; i < count; ++i) {
        if (wxStaticText* label = rowLabels[i]) {
            changed |= showRow(i, true);
            double rgb[3];
            colorantRgb(0, i, rgb);
            colorDefPaintLabel(label, ScreenRgb(rgb));
            label->SetLabel(colorantName(0, i));
            label->Refresh();
        }
        if (rowEntries[i])
            rowEntries[i]->SetValue(cmyk[i] * 100, KVUIPercentCtrl::ValueKind::Absolute);
    }
    // A temporary colour object, made only so that UpdateSwatch can ask it for its RGB.
    SColor colour("x", 0, 4, cmyk, -1);
    UpdateSwatch(&colour);
    shown_ = count;
    if (changed)
        relayout();
}

void KVFPColorDef::UpdateSwatch(const SColor* colour) {
    if (!swatch)
        return;
    wxColour fill = *wxLIGHT_GREY;
    double rgb[3];
    // Grey also stays when the colour has no RGB to give.
    if (colour && colour->getRGB(rgb))
        fill = ScreenRgb(rgb);
    // A bitmap already in the control is refilled and so keeps its size; 16 x 16 serves only a
    // control that has none.
    wxBitmap bitmap = swatch->GetBitmap();
    if (bitmap.IsOk())
        FillBitmapWithColour(bitmap, fill);
    else
        bitmap = MakeColourSwatchBitmap(16, 16, fill);
    swatch->SetBitmap(bitmap);
}

void KVFPColorDef::Enable(bool enable) {
    for (int i = 0; i < rowCount; ++i) {
        if (rowLabels[i])
            rowLabels[i]->Enable(enable);
        if (rowEntries[i])
            rowEntries[i]->Enable(enable);
        if (rowExtras[i])
            rowExtras[i]->Enable(enable);
    }
    if (modelChoice)
        modelChoice->Enable(enable);
    if (swatch)
        swatch->Enable(enable);
}

// Entries added at run time have generated ids and are found as well, so a focus handler can get
// its row from the id of the event's window.
int KVFPColorDef::FindRow(int windowId) const {
    for (int i = 0; i < rowCount; ++i)
        if (rowEntries[i] && rowEntries[i]->GetId() == windowId)
            return i;
    return -1;
}

int KVFPColorDef::AddRow() {
    int index = -1;
    // A gap among the present rows is filled before a row is appended: of 6 rows with no label at
    // 5 the index is 5, with all labels present it is 6.
    for (int i = 4; i < rowCount; ++i)
        if (!rowLabels[i]) {
            index = i;
            break;
        }
    if (index < 0)
        index = std::max(4, rowCount);
    // The arrays hold 16 rows.
    if (index >= kMaxRows)
        return -1;
    // The new row stands beside the one before it: that row's label, else its entry.
    wxWindow* before = rowLabels[index - 1];
    if (!before)
        before = rowEntries[index - 1];
    if (!before)
        return -1;
    wxWindow* parent = before->GetParent();
    wxSizer* holder = before->GetContainingSizer();
    // A full grid would refuse the new row, so the search climbs to the enclosing sizers. It ends
    // before any control is created, so a failure leaves nothing behind.
    while (holder && colorDefSizerFull(holder))
        holder = FindParentSizer(holder, parent->GetSizer());
    if (!holder)
        return -1;

    const wxFont font = GetDialogFont(DialogWeight::Normal);
    auto* label = new LayoutSized<wxStaticText>(LayoutSize{wxSize(30, 8), LayoutBound::Best, {}},
                                                parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                wxDefaultSize, wxALIGN_RIGHT);
    auto* entry = new LayoutSized<KVUIPercentCtrl>(
        LayoutSize{wxSize(44, -1), LayoutBound::Text, "-128.0"}, parent, wxID_ANY, wxEmptyString,
        wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
    auto* row = new wxFlexGridSizer(2);
    row->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(entry, 0, wxALL, 4);
    holder->Add(row, 1, wxEXPAND);
    holder->AddStretchSpacer();

    entry->Bind(wxEVT_KILL_FOCUS, &KVFPColorDef::onAddedEntryFocusLost, this);
    // The entry belongs to its parent window, which may delete it at any time; the destructor
    // relies on this reference to know.
    addedEntries_.emplace_back(entry);
    label->SetFont(font);
    entry->SetFont(font);
    entry->SetRange(0, 100);
    entry->SetShowSuffix(false);
    entry->SetPrecision(1);

    rowLabels[index] = label;
    rowEntries[index] = entry;
    // Only an appended row raises the count; a filled gap was counted already.
    if (index == rowCount)
        ++rowCount;
    return index;
}

// With a handler set, nothing is skipped here: the handler must call Skip itself if the entry's
// default focus handling is to run.
void KVFPColorDef::onAddedEntryFocusLost(wxFocusEvent& event) {
    if (focusHandler)
        focusHandler(event);
    else
        event.Skip();
}
