// The object-control tool's text page.
#include "tools/object_control/pnl_obj_font.h"

#include <wx/choicdlg.h>
#include <wx/dcclient.h>

#include "base/config_file.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/fonts/system_fonts.h"
#include "settings/layer_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Built on first use, so it doesn't depend on the order of static initialisation. While it is
// empty, OnButtonClick opens the real modal list; setting an empty function brings that list back.
PnlObjFont::FontSeam& objFontSeam() {
    static PnlObjFont::FontSeam seam;
    return seam;
}

// Texts of the tool data are UTF-8 (font names included).
wxString objFontWide(const char* text) {
    return text ? wxString::FromUTF8(text) : wxString();
}

// The page is created as a child window of parent, which destroys it along with its other
// children.
ObjPage* makeObjFontPage(wxWindow* parent, LayerData* data) {
    return new PnlObjFont(parent, data);
}

// The panel finds the page through its factory (it includes no page).
const bool objFontRegistered = (RegisterObjPageFactory(ObjPage::kTextPage, &makeObjFontPage), true);

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlObjFont, RCObjFont)
    EVT_BUTTON(wxID_ANY, PnlObjFont::OnButtonClick)
    EVT_PAINT(PnlObjFont::OnPaint)
    EVT_SIZE(PnlObjFont::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    void PnlObjFont::SetFontSeam(FontSeam seam) {
    objFontSeam() = std::move(seam);
}

PnlObjFont::PnlObjFont(wxWindow* parent, LayerData* data)
    : RCObjFont(parent), DialogCommon(nullptr), m_data(data) {
    // Fonts and labels are set before Layout and Fit, because both measure the texts as they
    // stand.
    InitControls();
    Layout();
    SetFontNameText(wxEmptyString);
    GetSizer()->Fit(this);
}

PnlObjFont::~PnlObjFont() {
    // The controls still exist here, since child windows are destroyed later, in the base class
    // destructor. The value is written even if the user never changed it.
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong(kResolutionKey, m_resolutionCtrl->GetValue());
}

void PnlObjFont::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : GetChildren())
        w->SetFont(normal);
    auto label = [](wxWindow* w, const char* key) { w->SetLabel(AppWxText(key)); };
    label(m_fontNameLabel, "IDS_STAT_FONT_NAME");
    label(m_fontTypeLabel, "IDS_STAT_FONT_TYPE");
    label(m_encodingLabel, "IDS_STAT_FONT_ENCODE");
    label(m_embedLabel, "IDS_STAT_FONT_EMBED");
    label(m_fontSizeLabel, "IDS_STAT_FONT_SIZE");
    label(m_charSpacingLabel, "IDS_STAT_CHAR_SPACING");
    label(m_wordSpacingLabel, "IDS_STAT_WORD_SPACING");
    label(m_charSpacingUnit, "IDS_CMBO_EM");
    label(m_wordSpacingUnit, "IDS_CMBO_EM");
    label(m_graphicButton, "IDS_STAT_GRAPHIC");
    label(m_bitmapButton, "IDS_STAT_BITMAP");
    label(m_resolutionUnit, "IDS_CMBO_DPI");
    m_embedChoice->Clear();
    m_embedChoice->Append(AppWxText("IDS_CMBO_NO_LOW"));
    m_embedChoice->Append(AppWxText("IDS_CMBO_YES_LOW"));
    m_embedChoice->SetSelection(0);
    for (KVUIDbleCtrl* e : {m_fontSizeCtrl, m_charSpacingCtrl, m_wordSpacingCtrl}) {
        e->fixedDecimals = false;
        e->SetPrecision(4);
    }
    // The size range starts above zero, while both spacings may be negative to draw characters or
    // words together.
    m_fontSizeCtrl->SetRange(0.01, 10000);
    m_charSpacingCtrl->SetRange(-100, 100);
    m_wordSpacingCtrl->SetRange(-100, 100);
    m_resolutionCtrl->SetRange(300, 4000);
    m_fontButton->SetToolTip(AppWxText("IDS_OBJ_FONT_NAME_TIP"));
    m_graphicButton->SetToolTip(AppWxText("IDS_OBJ_FONT_GRAPHIC_TIP"));
    m_embedChoice->SetToolTip(AppWxText("IDS_OBJ_FONT_EMBEDDED_TIP"));
    m_bitmapButton->SetToolTip(AppWxText("IDS_OBJ_FONT_BITMAP_TIP"));
    int32_t resolution = 0;
    ConfigFile* settings = GlobalSettings();
    // GetLong returning 0 means the key was read. With no settings, a failed read or a stored
    // value below 1, the entry starts at 1200.
    if (settings && settings->GetLong(kResolutionKey, resolution) == 0 && resolution >= 1)
        m_resolutionCtrl->SetValue(static_cast<int>(resolution));
    else
        m_resolutionCtrl->SetValue(kDefaultResolution);
}

void PnlObjFont::SetFontNameText(const wxString& text) {
    m_fontNameText->SetLabel(text);
    Layout();
}

bool PnlObjFont::EnterPage() {
    ShowData();
    SetFocus();
    return true;
}

bool PnlObjFont::LeavePage() {
    // Entries are applied when they lose focus, so a value still being typed has to be committed
    // before the page is left.
    CommitFocusedTextCtrl(this);
    return true;
}

// A set bit in flags means the selected texts differ in that property, and its field is then left
// blank. With flags 0x4, for instance, only the character spacing is blanked. With nothing
// selected, every field is blank.
void PnlObjFont::ShowData() {
    if (!m_data)
        return;
    const int n = m_data->selectedCount();
    const int flags = m_data->summaryMasks().text;
    if (n >= 1 && !(flags & kDiffersFont)) {
        SetFontNameText(objFontWide(m_data->GetFontName()));
        m_fontTypeText->SetLabel(objFontWide(m_data->GetFontKindText()));
    } else {
        SetFontNameText(wxEmptyString);
        m_fontTypeText->SetLabel(wxEmptyString);
    }
    // The encoding depends on two bits. Flags 0x200 (one font, several encodings) shows the
    // "different" text, 0x201 shows nothing, and 0x1 still shows the encoding that the different
    // fonts share.
    if (n == 0)
        m_encodingText->SetLabel(wxEmptyString);
    else if (!(flags & kDiffersEncoding))
        m_encodingText->SetLabel(objFontWide(m_data->GetFontEncodingName()));
    else if (!(flags & kDiffersFont))
        m_encodingText->SetLabel(AppWxText("IDS_STAT_DIFFERENT"));
    else
        m_encodingText->SetLabel(wxEmptyString);
    if (n >= 1 && !(flags & kDiffersEmbedding))
        m_embedChoice->SetSelection(m_data->IsFontEmbedded() ? 1 : 0);
    else
        m_embedChoice->SetSelection(wxNOT_FOUND);
    const PDFTextState& text = m_data->summaryState().text;
    auto show = [n, flags](KVUIDbleCtrl* entry, int bit, double value) {
        if (n >= 1 && !(flags & bit))
            entry->SetValue(value);
        else
            entry->ChangeValue(wxEmptyString);
    };
    // The size the text is printed at (its Tf through the text and current matrices), the
    // size the tool data's SetFontSize takes: a Tf of 1 scaled by an 18-unit text matrix is 18.
    show(m_fontSizeCtrl, kDiffersSize, m_data->firstObjectSize());
    show(m_charSpacingCtrl, kDiffersCharSpacing, text.charSpacing);
    show(m_wordSpacingCtrl, kDiffersWordSpacing, text.wordSpacing);
    Layout();
    UpdateControls(ControlsUpdate::Full);
}

// The null test comes first and ends the expression, so callers may use m_data after "ready &&".
// An open polygon editor blocks editing only when exactly one object is selected.
bool PnlObjFont::Ready() const {
    return m_data && m_data->GetPDFTool() &&
           !(m_data->polygonEditor() && m_data->selectedCount() == 1) && m_data->CanRun();
}

// The argument is ignored and every state is set anew. The resolution entry is left alone, as it
// holds a setting and not a property of the selection.
void PnlObjFont::UpdateControls(ControlsUpdate) {
    const bool ready = Ready();
    m_fontButton->Enable(ready && m_data->HasSimpleFont());
    m_graphicButton->Enable(ready && m_data->selectedCount() > 0 && m_data->AllSelectedAreText());
    m_bitmapButton->Enable(ready && m_data->CanRasterize());
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_embedChoice, m_fontSizeCtrl,
                                                        m_charSpacingCtrl, m_wordSpacingCtrl})
        w->Enable(ready);
}

wxArrayString PnlObjFont::ListedFonts() {
    wxArrayString names;
    // Equal strings give the same atom, so the types can be compared as atoms without comparing
    // text.
    const ASAtom trueType = ASAtomFromString("TrueType");
    const ASAtom type1 = ASAtomFromString("Type1");
    for (const SystemFontEntry& entry : enumSystemFonts(-1)) {
        if (entry.type != trueType && entry.type != type1)
            continue;
        // A font without a name still adds an empty row.
        names.Add(entry.name == ASAtomNull ? wxString()
                                           : wxString::FromUTF8(ASAtomGetString(entry.name)));
    }
    return names;
}

void PnlObjFont::OnButtonClick(wxCommandEvent& event) {
    if (!m_data) {
        NotifyChanged();
        return;
    }
    switch (event.GetId()) {
    case 3839: {
        const wxArrayString names = ListedFonts();
        if (names.empty())
            break;
        // Both the seam and the dialog return an index into names, or -1 on cancel, which leaves
        // the font unchanged.
        const int chosen = objFontSeam()
                               ? objFontSeam()(names)
                               : wxGetSingleChoiceIndex(AppWxText("IDS_STAT_FONTS"),
                                                        AppWxText("IDS_STAT_CHOOSE_FONT"), names,
                                                        this, -1, -1, true, 200, 150, 0);
        if (chosen >= 0 && chosen < static_cast<int>(names.size())) {
            // The temporary string lives until the end of the statement, so its pointer is valid
            // throughout the call.
            m_data->ReplaceFont(names[chosen].utf8_string().c_str());
            ShowData();
        }
        break;
    }
    case 3843:
        ShowBusyCursor(true);
        m_data->TextToOutlines();
        // The conversion changes the selected objects, so the fields and button states are read
        // again.
        ShowData();
        ShowBusyCursor(false);
        break;
    case 3846:
        ShowBusyCursor(true);
        // The resolution is read at the click, so OnKillFocus has nothing to pass on for that
        // entry.
        m_data->RasterizePaths(static_cast<double>(m_resolutionCtrl->GetValue()));
        ShowData();
        ShowBusyCursor(false);
        break;
    default:
        break;
    }
    NotifyChanged();
}

void PnlObjFont::OnChoice(wxCommandEvent& event) {
    if (m_data && event.GetId() == 3840) {
        // Indexes follow the order of the Append calls in InitControls: 0 is no and removes the
        // font programs, 1 is yes and embeds them.
        m_data->EmbedFonts(event.GetSelection() != 0 ? LayerData::FontPrograms::Embedded
                                                     : LayerData::FontPrograms::Removed);
        ShowData();
    }
    NotifyChanged();
}

void PnlObjFont::OnKillFocus(wxFocusEvent& event) {
    // The native control needs the event as well to finish its own focus handling.
    event.Skip();
    auto* entry = dynamic_cast<KVUINumberCtrl*>(event.GetEventObject());
    // Without the modified test, tabbing through an entry would rewrite the objects, and one left
    // blank for differing values would overwrite them all.
    if (!entry || !entry->IsModified() || !m_data)
        return;
    ShowBusyCursor(true);
    switch (entry->GetId()) {
    case 3841:
        m_data->SetFontSize(m_fontSizeCtrl->GetValue());
        break;
    case 3842:
        m_data->SetCharSpacing(m_charSpacingCtrl->GetValue());
        break;
    case 3844:
        m_data->SetWordSpacing(m_wordSpacingCtrl->GetValue());
        break;
    case 3845:
        m_resolutionCtrl->GetValue();
        break;
    default:
        break;
    }
    // Cleared so that the next loss of focus doesn't apply the same value again.
    entry->SetModified(false);
    NotifyChanged();
    ShowBusyCursor(false);
}

void PnlObjFont::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxRect entry = m_resolutionCtrl->GetRect();
    const wxRect button = m_bitmapButton->GetRect();
    // The frame leaves 5 pixels around the entry and the button, taking its height from the button
    // alone. An entry at x 100 and a button at 180,40 sized 60 by 24 give l 95, t 35, w 150, h 34,
    // r 245 and b 69.
    const int l = entry.x - 5, t = button.y - 5;
    const int w = (button.x + button.width) - entry.x + 10, h = button.height + 10;
    const int r = l + w, b = t + h;
    dc.SetBrush(dc.GetBackground());
    dc.SetPen(wxPen(wxColour(112, 112, 112), 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(l, t, w, h, 3.0);
    dc.SetPen(wxPen(wxColour(143, 143, 143), 1, wxPENSTYLE_SOLID));
    // Two short lighter strokes cross at each corner to soften the curve. DrawLine leaves out the
    // end point, so each covers 2 pixels: with l 95 and t 35, the first paints x 95 and 96 at y
    // 36.
    const int lines[8][4] = {{l, t + 1, l + 2, t + 1}, {l + 1, t, l + 1, t + 2},
                             {r - 2, t, r - 2, t + 2}, {r - 2, t + 1, r, t + 1},
                             {l, b - 2, l + 2, b - 2}, {l + 1, b - 2, l + 1, b},
                             {r - 2, b - 2, r, b - 2}, {r - 2, b - 2, r - 2, b}};
    for (const auto& line : lines)
        dc.DrawLine(line[0], line[1], line[2], line[3]);
}

void PnlObjFont::OnSize(wxSizeEvent& event) {
    // The frame follows the controls, so the whole page is repainted; otherwise parts of the old
    // frame could remain. Skip then lets the default handling lay out the page.
    Refresh(true);
    event.Skip();
}
