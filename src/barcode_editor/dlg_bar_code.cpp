// The barcode panel: construction, type and category switching, the layout by type and the
// per-type choices. Content entry, marks, the content file and the record rows are in
// dlg_bar_code_content.cpp.
#include "barcode_editor/dlg_bar_code.h"

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "barcode_editor/barcode_preview.h"
#include "barcode_editor/barcode_validators.h"
#include "barcode_editor/dlg_bc_geometry.h"
#include "barcode_editor/dlg_bc_position.h"
#include "barcode_editor/dlg_border.h"
#include "barcode_editor/dlg_color.h"
#include "barcode_editor/dlg_text.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/mark_color.h"
#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "settings/screening_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/layout_support.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

namespace {

// The row is the category (0 to 2) and the column the button's state: 0 for normal, 1 for pressed.
// InitBarcodeSelection and SelectCategory index it by category_, so the rows must keep the order
// of the three category buttons.
const wchar_t* const kCategoryBitmaps[3][2] = {{L"BC_Barcode.png", L"BC_BarcodePres.png"},
                                               {L"BC_2DCode.png", L"BC_2DCodePres.png"},
                                               {L"BC_BinaryCode.png", L"BC_BinaryCodePres.png"}};

// A null window is ignored, and Show is called just on a real change. IsShown tells the window's
// own flag, so a row can be switched while its parent is still hidden.
void barcodeShow(wxWindow* w, bool on) {
    if (w && w->IsShown() != on)
        w->Show(on);
}

// The argument is the index of the control character choice as the constructor fills it: 1 and 2
// have tips of their own, and other values, such as 0 or -1 for no selection, get the tip for no
// encoding.
const char* controlCharTip(int encoding) {
    return encoding == 1 ? "IDS_TT_BC_ENCCTRL" : encoding == 2 ? "IDS_TT_BC_ENCHEX"
                                                               : "IDS_TT_BC_ENCNONE";
}

} // namespace

// The file test comes first, so a missing picture gives false with the bitmap untouched and no
// load attempted. Callers that ignore the result go on with an empty bitmap.
bool LoadBitmapFile(wxBitmap& bitmap, const wchar_t* name) {
    const OSPath file = QVXSystem::Instance().GetImageFile(name);
    if (!file.isFile())
        return false;
    return bitmap.LoadFile(wxString(file.getPath()), wxBITMAP_TYPE_PNG);
}

// Builds the fixed part of the panel: texts, lists, pages and event bindings. No barcode is made
// in this body; InitBarcodeSelection does that, which is why the handlers and update methods here
// check current_ before they use it.
DlgBarCode::DlgBarCode(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify)
    : RCDlgBarCode(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL,
                   wxString()),
      DlgBarCodeBase(manager, notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    // The loop reaches the direct children of the top panel and makes static texts bold, the rest
    // normal. The lines after it set the exceptions, so they have to follow the loop.
    for (wxWindow* w : m_topPanel->GetChildren())
        w->SetFont(dynamic_cast<wxStaticText*>(w) ? bold : normal);
    m_labelRecordRange->SetFont(normal);
    m_labelPreviewRange->SetFont(normal);
    m_checkPreview->SetFont(bold);
    m_info->SetFont(normal);
    m_listMessages->SetFont(normal);

    m_labelMark->SetLabel(util_.GetText("IDS_DLG_MARK"));
    m_labelContent->SetLabel(util_.GetText("IDS_DLG_CONTENT"));
    m_labelBinary->SetLabel(util_.GetText("IDS_DLG_CONTENTBIN"));
    m_labelLines->SetLabel(util_.GetText("IDS_DLG_NUMLINES"));
    m_labelAddOn->SetLabel(util_.GetText("IDS_DLG_ADDON"));
    m_labelAddOnLength->SetLabel(util_.GetText("IDS_DLG_LENGHT"));
    m_labelDistance->SetLabel(util_.GetText("IDS_DLG_ADDONDIST"));
    m_checkDigit->SetLabel(util_.GetText("IDS_DLG_CHECKDIGIT"));
    m_labelControlChars->SetLabel(util_.GetText("IDS_DLG_CONTROLCHARS"));
    m_labelRecord->SetLabel(util_.GetText("IDS_DLG_RECORD_ASSIGN"));
    m_checkPreview->SetLabel(util_.GetText("IDS_DLG_RECORD_PREVIEW"));
    m_labelScreening->SetLabel(util_.GetText("IDS_SCR_SYSTEM"));
    m_info->ChangeValue(wxString());

    // A picture that fails to load leaves its button blank.
    wxBitmap add, equal;
    if (LoadBitmapFile(add, L"AddBtn.png"))
        m_buttonAddMark->SetBitmapLabel(add);
    if (LoadBitmapFile(equal, L"EqualBtn.png"))
        m_buttonSetMark->SetBitmapLabel(equal);
    util_.SetToolTip(m_buttonAddMark, "IDS_TT_BC_ADDMARK");
    util_.SetToolTip(m_buttonSetMark, "IDS_TT_BC_DELMARK");

    // The position is the value: OnChoice hands the selection to SetPZN8 as a flag, so PZN-7 must
    // stay at 0 and PZN-8 at 1.
    m_choicePZN->Clear();
    m_choicePZN->Append("PZN-7");
    m_choicePZN->Append("PZN-8");
    // The index goes unchanged to SetDMatrixType or SetQRType. UpdateControls adds a third entry
    // for type 27 and takes it away again for type 32.
    m_choiceMode->Clear();
    m_choiceMode->Append(util_.GetText("IDS_DLG_DEFAULT"));
    m_choiceMode->Append("GS1");
    // Entries 0, 1 and 2 stand for the lengths 0, 2 and 5; OnChoice and UpdateControls translate
    // by these positions, so a new length needs a change in all three places.
    m_choiceAddOnLength->Clear();
    for (const char* s : {"0", "2", "5"})
        m_choiceAddOnLength->Append(s);
    // The index is itself the encoding number kept by the 2D barcode: 0 none, 1 control
    // characters, 2 hex.
    m_choiceControlChars->Clear();
    for (const char* k : {"IDS_DLG_ENC_NONE", "IDS_DLG_ENC_CTRL", "IDS_DLG_ENC_HEX"})
        m_choiceControlChars->Append(util_.GetText(k));
    m_distance->SetDecimals(1);
    m_distance->SetRange(7.0, 12.0);
    m_previewRecord->SetValue(1);
    // Room for four text lines with 2 pixels added to each: a character height of 16 gives 4 * 18
    // = 72. The minimum is raised to this, not lowered, if the form already asks for more.
    const int least = 4 * (m_contentMultiline->GetCharHeight() + 2);
    if (m_contentMultiline->GetMinSize().y < least)
        m_contentMultiline->SetMinSize(wxSize(m_contentMultiline->GetMinSize().x, least));

    // These rows start hidden and UpdateContentLabels shows the ones a type needs. The casts give
    // the list one element type, which the range loop needs to deduce it.
    for (wxWindow* w : {static_cast<wxWindow*>(m_labelBinary), static_cast<wxWindow*>(m_binary),
                        static_cast<wxWindow*>(m_labelLines), static_cast<wxWindow*>(m_lines),
                        static_cast<wxWindow*>(m_checkDigit), static_cast<wxWindow*>(m_buttonFile),
                        static_cast<wxWindow*>(m_contentMultiline),
                        static_cast<wxWindow*>(m_labelControlChars),
                        static_cast<wxWindow*>(m_choiceControlChars),
                        static_cast<wxWindow*>(m_labelScreening),
                        static_cast<wxWindow*>(m_choiceScreening)})
        w->Hide();

    // The pages are child windows of the notebook, which destroys them, so the panel must not
    // delete them. They get the panel as their notify target, and what they report arrives in
    // Event.
    geometry_ = new DlgBCGeometry(m_notebook, this);
    color_ = new DlgColor(m_notebook, this);
    text_ = new DlgText(m_notebook, this, manager_);
    border_ = new DlgBorder(m_notebook, this);
    position_ = new DlgBCPosition(m_notebook, this);
    const wchar_t* icons[5] = {L"15x15_Ruler.png", L"16x16_Color.png", L"16x16_Font.png",
                               L"16x20_Border.png", L"16x16_Position.png"};
    // The order fixes the page numbers: the position page has to stay at index 4, because SetSize,
    // OnNotebookPageChanged and OnChoice compare the notebook's selection with 4.
    wxWindow* pages[5] = {geometry_, color_, text_, border_, position_};
    for (int i = 0; i < 5; ++i) {
        wxBitmap icon;
        LoadBitmapFile(icon, icons[i]);
        m_notebook->AddPage(pages[i], wxString(), false, icon);
        const wxSize s = pages[i]->GetBestSize();
        // Width and height are collected separately, so the minimum may combine two pages: pages
        // of 200 x 150 and 180 x 220 give 200 x 221. The width stays the lower bound in
        // fitSettingsNotebook; the height is measured anew there.
        notebookMin_.x = std::max(notebookMin_.x, s.x);
        notebookMin_.y = std::max(notebookMin_.y, s.y + 1);
    }
    m_notebook->SetMinSize(notebookMin_);
    m_distance->SetMinSize(wxSize(std::max(50, m_distance->GetMinSize().x), -1));

    util_.SetToolTip(m_choiceType, "IDS_TT_BC_TYPE");
    util_.SetToolTip(m_labelContent, "IDS_TT_BC_CONTENT");
    util_.SetToolTip(m_labelAddOn, "IDS_TT_BC_ADDON");
    util_.SetToolTip(m_addOn, "IDS_TT_BC_ADDON");
    util_.SetToolTip(m_labelDistance, "IDS_TT_BC_ADDONDIST");
    util_.SetToolTip(m_distance, "IDS_TT_BC_ADDONDIST");
    util_.SetToolTip(m_labelBinary, "IDS_TT_BC_BINCONTENT");
    util_.SetToolTip(m_binary, "IDS_TT_BC_BINCONTENT");
    util_.SetToolTip(m_labelLines, "IDS_TT_BC_NUMLINES");
    util_.SetToolTip(m_lines, "IDS_TT_BC_NUMLINES");
    util_.SetToolTip(m_buttonBarcodes, "IDS_TT_BC_BARCODE");
    util_.SetToolTip(m_button2D, "IDS_TT_BC_2DCODE");
    util_.SetToolTip(m_buttonBinary, "IDS_TT_BC_BINCODE");
    util_.SetToolTip(m_labelRecord, "IDS_TT_BC_RECORD_ASSIGN");
    util_.SetToolTip(m_buttonFile, "IDS_TT_BC_2DCODEFROMFILE");

    UpdateMarkList();
    setSplitter(m_splitter);
    // The message pane keeps its height and the settings take what the panel gains or loses.
    // The notebook lays its pages out at passing sizes while the frame settles; a sash that
    // stayed where such a pass pushed it would cut the settings once the panel is whole.
    m_splitter->SetSashGravity(1.0);
    m_listMessages->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 240);
    m_listMessages->Hide();
    // The base class takes ownership of the wrapper, and the run context just gets a pointer to
    // it. The list must therefore be set before messageList() is read, and the destructor clears
    // the context's pointer.
    setMessageList(std::make_unique<ReportWxList>(m_listMessages));
    context_->reportList = messageList();
    m_preview->setRunContext(context_.get());
    text_->setRunContext(context_.get());

    // Command events climb from a control to its parents, so one binding on the panel per id is
    // enough and OnChoice tells the controls apart by id.
    for (int id : {1003, 1008, 1009, 1020, 1004, 1024, 1017})
        Bind(wxEVT_CHOICE, &DlgBarCode::OnChoice, this, id);
    for (int id : {1022, 1026})
        Bind(wxEVT_CHECKBOX, &DlgBarCode::OnCommand, this, id);
    for (int id : {1011, 1000, 1001, 1002, 1005, 1006})
        Bind(wxEVT_BUTTON, &DlgBarCode::OnCommand, this, id);
    m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DlgBarCode::OnNotebookPageChanged, this);
    m_spinPreview->Bind(wxEVT_SPIN_UP, &DlgBarCode::OnSpinUp, this);
    m_spinPreview->Bind(wxEVT_SPIN_DOWN, &DlgBarCode::OnSpinDown, this);
    // Key events do not climb to the parent as command events do, so this handler has to sit on
    // the text field itself.
    m_contentMultiline->Bind(wxEVT_CHAR, &DlgBarCode::OnContentKey, this);
    m_preview->SetMaxSize(wxSize(-1, 200));
    // GTK's scrolled information text cannot be allocated below its one-line height: the lower
    // pane never gets less.
    m_splitter->SetMinimumPaneSize(
        std::max(m_splitter->GetMinimumPaneSize(), m_bottomPanel->GetBestSize().y));
    // The box starts ticked if the manager already has a record; without a manager it starts
    // clear.
    m_checkPreview->SetValue(manager_ && manager_->HasRecord());
    Fit();
}

// The child windows still exist while this body runs, since wxWindow's own destructor destroys
// them later. The key handler is unbound here so that the text field cannot call into a panel that
// is already half gone.
DlgBarCode::~DlgBarCode() {
    m_contentMultiline->Unbind(wxEVT_CHAR, &DlgBarCode::OnContentKey, this);
    // The document is detached while the screening data is still held; dropping the reference
    // first would leave nothing to detach it through.
    ReleaseShared();
    screening_ = ObjRef<ScreeningData>();
    context_->reportList = nullptr;
}

// Tells the window's own flag, not whether the user can see it: a shown field on a hidden parent
// still counts as shown. Null gives false.
bool DlgBarCode::shown(wxWindow* w) const {
    return w && w->IsShown();
}

// Entry point for what the settings pages report. A data change redraws the preview first and then
// goes out with its change code; pipette and position requests are passed on to the frame. The
// value travels with DoColorPipette alone, and names not listed here are dropped.
void DlgBarCode::Event(const std::wstring& name, int value, int, int code) {
    if (name == L"BarcodeDataChanged") {
        UpdatePreview();
        SendDataChanged(code);
    } else if (name == L"DoColorPipette") {
        if (notify_)
            notify_->Event(name, value, 0, 0);
    } else if (name == L"BarcodePositionChanged" || name == L"DoLinePipette") {
        if (notify_)
            notify_->Event(name, 0, 0, 0);
    }
}

// Replaces the current barcode and destroys the former one. The pages and validators were given a
// pointer to the former, so a caller must go on to UpdateControls, as InitBarcodeSelection and
// OnChoice do. Create gets null for an empty preferences path, and current_ may be null
// afterwards.
void DlgBarCode::makeBarcode(int type) {
    const std::string prefs = prefsPath_.getPath().empty() ? std::string() : prefsPath_.nativePath();
    current_.reset(BarcodeData::Create(type, prefs.empty() ? nullptr : prefs.c_str()));
    // With the editor flag set, a new barcode is adapted to the manager's mark set before a
    // control or the preview reads it.
    if (current_ && QVXSystem::Instance().GetEditorFlag() && manager_)
        current_->MakeVDPCompatible(manager_->markSet());
}

// Starts the panel with the type from the preferences: picks list entry and category, sets the
// button pictures, makes the barcode and then fills the controls. Needs the pages made by the
// constructor.
void DlgBarCode::InitBarcodeSelection() {
    const int start = ReadPreferences();
    int index = TypeIndex(start);
    // An entry not found gives a negative index. Type 33 then falls back to the first entry of
    // category 1, other types to entry 0.
    if (index <= 0)
        index = start == 33 && index < 0 ? GroupIndex(1) : 0;
    // GroupIndex(c) is the first list entry of category c and GroupIndex(c + 1) its end. If the
    // groups began at 0, 20 and 30, entry 25 would give category 1.
    const int category = index >= GroupIndex(2) ? 2 : index >= GroupIndex(1) ? 1 : 0;
    // The remembered values are offsets within a category. One that reaches past its group goes
    // back to the first entry: in a group of 5, a stored 5 becomes 0 while 4 is kept.
    for (int c = 0; c < 2; ++c)
        if (remembered_[c] >= GroupIndex(c + 1) - GroupIndex(c))
            remembered_[c] = 0;
    // A picture that fails to load leaves its button blank; the barcode is made all the same.
    wxBitmapButton* buttons[3] = {m_buttonBarcodes, m_button2D, m_buttonBinary};
    for (int c = 0; c < 3; ++c) {
        wxBitmap b;
        if (LoadBitmapFile(b, kCategoryBitmaps[c][c == category ? 1 : 0]))
            buttons[c]->SetBitmapLabel(b);
    }
    // Set directly, since the loop above has already given the buttons their pictures. It must
    // precede FillTypeChoice, which reads it, and it makes the later SelectCategory call in
    // UpdateContentLabels return at once.
    category_ = category;
    // The type is taken from the list entry, not from the preferences, so that a fallback entry
    // and the barcode agree.
    makeBarcode(TypeList()[size_t(index)].type);
    FillTypeChoice();
    if (current_) {
        SelectType(current_->GetType());
        UpdateContentLabels();
        UpdateControls();
        UpdatePreview();
    }
}

// Returns early for the current category, which keeps the type list and its selection. A real
// change refills the list and so loses the selection; SelectType or the user has to choose again.
void DlgBarCode::SelectCategory(int c) {
    if (c == category_)
        return;
    wxBitmapButton* buttons[3] = {m_buttonBarcodes, m_button2D, m_buttonBinary};
    wxBitmap normal, pressed;
    if (LoadBitmapFile(normal, kCategoryBitmaps[category_][0]))
        buttons[category_]->SetBitmapLabel(normal);
    category_ = c;
    if (LoadBitmapFile(pressed, kCategoryBitmaps[c][1]))
        buttons[c]->SetBitmapLabel(pressed);
    FillTypeChoice();
}

// Position n in the choice is list entry GroupIndex(category_) + n. SelectType and OnChoice
// convert by this offset, so the entries must be neither sorted nor filtered here.
void DlgBarCode::FillTypeChoice() {
    m_choiceType->Clear();
    const std::vector<TextTripleRec>& list = TypeList();
    for (int i = GroupIndex(category_); i < GroupIndex(category_ + 1); ++i)
        m_choiceType->Append(wxString::FromUTF8(list[size_t(i)].name));
}

// Does nothing if the type lies outside the category now listed, so the category has to be
// switched first. With a category covering entries 20 to 29, entry 23 selects position 3.
// ChangeValue sets the information text without raising a text event.
void DlgBarCode::SelectType(int type) {
    const int index = TypeIndex(type);
    const int first = GroupIndex(category_), end = GroupIndex(category_ + 1);
    if (index < first || index >= end)
        return;
    m_choiceType->SetSelection(index - first);
    m_info->ChangeValue(wxString(TypeList()[size_t(index)].info));
}

// Decides which rows the current type shows and what they are called; UpdateControls then supplies
// the values. It also moves the panel to the type's category, so it can be called for a barcode
// from another category than the one listed.
void DlgBarCode::UpdateContentLabels() {
    if (!current_)
        return;
    const int t = current_->GetType();
    const int index = TypeIndex(t);
    SelectCategory(index < GroupIndex(1) ? 0 : index < GroupIndex(2) ? 1 : 2);
    const bool ean13 = t == 1;
    for (wxWindow* w : {static_cast<wxWindow*>(m_labelAddOn),
                        static_cast<wxWindow*>(m_labelAddOnLength), static_cast<wxWindow*>(m_addOn),
                        static_cast<wxWindow*>(m_choiceAddOnLength),
                        static_cast<wxWindow*>(m_labelDistance), static_cast<wxWindow*>(m_distance)})
        barcodeShow(w, ean13);
    const bool binary = current_->IsBinaryCode();
    m_labelContent->SetLabel(util_.GetText(binary ? "IDS_DLG_CONTENTDEC" : "IDS_DLG_CONTENT"));
    barcodeShow(m_labelBinary, binary);
    barcodeShow(m_binary, binary);
    // The line count needs both conditions: a binary code that has no bit count shows its binary
    // field without this row.
    barcodeShow(m_labelLines, binary && current_->HasBitCount());
    barcodeShow(m_lines, binary && current_->HasBitCount());
    barcodeShow(m_choicePZN, !binary && t == 21);
    barcodeShow(m_choiceMode, t == 27 || t == 32);
    const bool matrix = t == 27 || t == 32;
    if (current_->Is2D()) {
        util_.SetToolTip(m_labelContent, t == 27   ? "IDS_TT_BC_DMATRIXCONTENT"
                                         : t == 32 ? "IDS_TT_BC_QRCODECONTENT"
                                                   : "IDS_TT_BC_ZENTRIKCONTENT");
    } else {
        util_.SetToolTip(m_labelContent, "IDS_TT_BC_CONTENT");
    }
    // The two content fields share a place: types 27 and 32 show the multiline one, the others the
    // single line.
    barcodeShow(m_content, !matrix);
    barcodeShow(m_labelScreening, t == 33);
    barcodeShow(m_choiceScreening, t == 33);
    barcodeShow(m_contentMultiline, matrix);
    barcodeShow(m_labelControlChars, matrix);
    barcodeShow(m_choiceControlChars, matrix);
    barcodeShow(m_buttonFile, matrix);
    barcodeShow(m_checkDigit, current_->IsCheckDigitOptional());
    // Measured once the rows are switched. The frame is told whether or not the notebook's size
    // changed, because the rows of the top panel may have changed alone.
    fitSettingsNotebook();
    if (notify_)
        notify_->Event(L"LayoutChanged", 0, 0, 0);
    m_topPanel->Layout();
    Layout();
    Refresh();
}

void DlgBarCode::FitToMeasures() {
    fitSettingsNotebook();
    KeepUpperPaneWhole();
}

// Returns true if the minimum changed, which tells UpdateControls and SetTextScalable to send
// LayoutChanged. The height is worked out from nothing on each call, so it can shrink as well as
// grow; the width does not fall below notebookMin_.x.
bool DlgBarCode::fitSettingsNotebook() {
    // The settings notebook holds its tallest page as the type shows it (GTK's sizes, not fixed
    // allowances), and is as wide as its widest page needs: GTK's measures of the controls,
    // taken once the frame is shown, are wider than those the pages were made with.
    int h = 0, w = notebookMin_.x;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        wxWindow* page = m_notebook->GetPage(i);
        // wxWidgets caches the best size. Without this the page could answer with the height it
        // had before its rows were shown or hidden.
        page->InvalidateBestSize();
        h = std::max(h, page->GetBestSize().y);
        w = std::max(w, LayoutLeastSize(*page).x + 4);
    }
    // The tallest page plus the tab strip and 4 pixels: pages of 180 and 220 with tabs of 26 give
    // 220 + 26 + 4 = 250.
    const wxSize least(w, h + m_notebook->GetTabCtrlHeight() + 4);
    if (m_notebook->GetMinSize() == least)
        return false;
    m_notebook->SetMinSize(least);
    return true;
}

// Detaches the document from the screening data if one is attached. The reference itself is kept;
// the destructor drops it after this call.
void DlgBarCode::ReleaseShared() {
    if (screening_ && screening_->documentView())
        screening_->DetachDocument();
}

// Works in two steps: the list is loaded on the first call, then the current barcode's screening
// is looked up and selected. Loading waits until a type 33 barcode is shown, as UpdateControls
// calls this for no other type. Positions in the choice must match the handler's indexes, because
// OnChoice uses the selection to fetch parameters and inks.
void DlgBarCode::FillScreeningChoice() {
    if (!screening_) {
        screening_ = ObjRef<ScreeningData>::adopt(new ScreeningData());
        AVDoc doc = CurrentDocument() ? CurrentDocument() : AVAppGetActiveDoc();
        // A document without the screening catalogue leaves the list empty: the barcode's own
        // screening is still offered.
        if (doc)
            screening_->AttachDocument(context_.get(), doc);
        m_choiceScreening->Clear();
        if (ScreenHandler* h = screening_->handler())
            for (int i = 0; i < h->count(); ++i)
                m_choiceScreening->Append(wxString::FromUTF8(h->name(i)));
    }
    if (!current_ || current_->GetType() != 33)
        return;
    auto* zentrik = static_cast<BarcodeDataZentrik*>(current_.get());
    ScreenHandler* h = screening_->handler();
    // Screening and inks are looked up together. Without a handler the index is -1, which leads to
    // the branch that offers a single entry.
    int index = h ? h->findEntry(zentrik->GetScreening(), zentrik->GetInks()) : -1;
    if (index < 0) {
        if (h) {
            // An unknown screening joins the handler's list and the choice alike: with 4 entries
            // present, it is appended to both and selected. Adding it to one side alone would
            // shift the indexes OnChoice relies on.
            index = h->addEntry(zentrik->GetScreening(), zentrik->GetInks(), "Zentrik");
            m_choiceScreening->Append(wxString::FromUTF8(h->name(index)));
        } else {
            // Without a list the choice holds the barcode's screening alone.
            if (m_choiceScreening->IsEmpty())
                m_choiceScreening->Append("Zentrik");
            index = 0;
        }
    }
    m_choiceScreening->SetSelection(index);
    UpdateScreeningToolTip();
}

// Describes the barcode's own screening, not the text of the chosen entry, so it has to be called
// after SetScreening. An AM screen of 60 lines per cm reads "60 / system / spot function" when the
// unit is 1; a missing system or function name leaves its place empty.
void DlgBarCode::UpdateScreeningToolTip() {
    if (!current_ || current_->GetType() != 33)
        return;
    const ScreeningParams& p = static_cast<BarcodeDataZentrik*>(current_.get())->GetScreening();
    // FM screens are told by their feature size, AM screens by their ruling in the unit the
    // screening list uses.
    const int number = p.isFM()                                      ? p.featureSize()
                       : screening_ && screening_->frequencyUnit == 1 ? p.linesPerCm()
                                                                      : p.linesPerInch();
    m_choiceScreening->SetToolTip(wxString::Format(
        "%d / %s / %s", number, wxString::FromUTF8(p.system() ? p.system() : ""),
        wxString::FromUTF8(p.spotFunction() ? p.spotFunction() : "")));
}

// Brings the choice in line with the encoding stored in the barcode, for changes that did not come
// from the choice itself. SetSelection raises no choice event, so OnChoice is not entered again.
void DlgBarCode::SyncControlCharChoice() {
    if (!current_ || !current_->Is2D())
        return;
    const int e = static_cast<BarcodeData2D*>(current_.get())->GetBinaryToTextEncoding();
    if (m_choiceControlChars->GetSelection() != e) {
        m_choiceControlChars->SetSelection(e);
        util_.SetToolTip(m_choiceControlChars, controlCharTip(e));
    }
}

// Loads the values of the current barcode into the fields and hands the barcode to the settings
// pages. It has to run after each makeBarcode, since fields and pages otherwise still refer to the
// barcode that was destroyed.
void DlgBarCode::UpdateControls() {
    if (!current_)
        return;
    const int t = current_->GetType();
    // A barcode that holds nothing but a placeholder leaves content_ empty.
    content_ = current_->IsPlaceholderOnly() ? wxString() : wxString::FromUTF8(current_->GetContent());
    const bool multi = t == 27 || t == 32 || current_->IsText();
    wxTextCtrl* field = multi ? m_contentMultiline : m_content;
    // SetValidator stores a clone, so a temporary will do, but the clone is tied to this barcode.
    // The other field gets the default validator so that it keeps no link to a former barcode.
    field->SetValidator(BCContentValidator(current_.get()));
    (multi ? m_content : m_contentMultiline)->SetValidator(wxDefaultValidator);
    if (t == 1) {
        m_addOn->SetValidator(BCAddOnValidator(current_.get()));
        auto* ean = static_cast<BarcodeDataEAN*>(current_.get());
        const int len = ean->GetAddOnLength();
        // The reverse of the table in OnChoice: length 2 is entry 1, length 5 is entry 2, and
        // other lengths show as entry 0.
        m_choiceAddOnLength->SetSelection(len == 2 ? 1 : len == 5 ? 2 : 0);
        m_distance->SetValue(ean->GetAddOnDistance());
        m_addOn->GetValidator()->TransferToWindow();
    } else if (t == 21) {
        const bool pzn8 = static_cast<BarcodeDataPZN*>(current_.get())->IsPZN8();
        m_choicePZN->SetSelection(pzn8 ? 1 : 0);
        util_.SetToolTip(m_choicePZN, pzn8 ? "IDS_TT_BC_TYPE_PZN_8" : "IDS_TT_BC_TYPE_PZN_7");
    }
    if (current_->IsBinaryCode()) {
        m_binary->SetValidator(BCBinContentValidator(current_.get()));
        m_binary->GetValidator()->TransferToWindow();
        if (current_->HasBitCount())
            m_lines->SetValue(current_->GetBitCount());
    }
    if (current_->IsCheckDigitOptional())
        m_checkDigit->SetValue(current_->HasCheckDigit());
    field->GetValidator()->TransferToWindow();
    // Clears the modified mark that filling the field may have left, so that a later mark means
    // the user typed.
    field->DiscardEdits();
    if (t == 33)
        FillScreeningChoice();
    if (t == 27) {
        SyncControlCharChoice();
        // The mode list is shared by types 27 and 32, and the third entry belongs to type 27
        // alone. The count is put right before the selection is set: mode 2 would otherwise have
        // no entry to select.
        if (m_choiceMode->GetCount() == 2)
            m_choiceMode->Append("PPN");
        m_choiceMode->SetSelection(static_cast<BarcodeDataDMatrix*>(current_.get())->GetDMatrixType());
    } else if (t == 32) {
        SyncControlCharChoice();
        if (m_choiceMode->GetCount() == 3)
            m_choiceMode->Delete(2);
        m_choiceMode->SetSelection(static_cast<BarcodeDataQR*>(current_.get())->GetQRType());
    }
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    // Marks are locked just for the pair of editor flag and binary code; a binary code without the
    // flag, or another code with it, keeps them enabled.
    const bool marks = !(device && current_->IsBinaryCode());
    m_choiceMark->Enable(marks);
    m_buttonAddMark->Enable(marks);
    m_buttonSetMark->Enable(marks);
    m_distance->Enable(!device);
    SelectUsedMark();
    // From here the pages take the new barcode by pointer. It stays owned by the panel, which must
    // pass the pointer on again after replacing it.
    geometry_->SetBarcodeData(current_.get());
    position_->SetBarcode(current_.get());
    color_->SetBarcode(current_.get());
    // The line colour row follows the last word of the page view (a line code there to take it).
    color_->ShowLineColor(textScalable_ && current_->IsBinaryCode());
    // The manager is passed again, ahead of the barcode, so the text page does not stay with the
    // one it got at construction.
    text_->setManager(manager_);
    text_->SetBarcodeData(current_.get());
    border_->SetBarcodeData(current_.get());
    UpdateRecordAssignment();
    // The pages show the rows of the barcode they took only now: a taller page grows the
    // notebook and the frame makes room for it.
    if (fitSettingsNotebook()) {
        if (notify_)
            notify_->Event(L"LayoutChanged", 0, 0, 0);
        Layout();
    }
    if (!current_->IsText())
        m_topPanel->Layout();
}

void DlgBarCode::UpdatePreview() {
    if (current_)
        m_preview->ShowBarcode(*current_);
}

void DlgBarCode::SetPosition(const GEVPoint& position, Fields fields) {
    position_->EnablePosition(position, fields == Fields::Enabled);
}

// The given size is not used: the position page reads it from the barcode again. That is needed
// just while the page is in front, since OnNotebookPageChanged refreshes it when it is opened.
void DlgBarCode::SetSize(const GEVPoint&, Fields) {
    if (current_ && m_notebook->GetSelection() == 4)
        position_->SetBarcode(current_.get());
}

GEVPoint DlgBarCode::GetPosition() {
    return position_->GetPosition();
}

// The colour page takes the list before the preview is redrawn, and the redraw happens only if the
// caller asks for it.
void DlgBarCode::SetColorList(const std::vector<ColorEntry>& colors, ColorListPreview preview) {
    colors_ = colors;
    color_->SetColorList(colors, preview);
    if (preview == ColorListPreview::Updated)
        UpdatePreview();
}

// The number of entries alone decides: a list of the same length leaves panel and colour page as
// they are. SetColorList replaces the list whatever its length.
void DlgBarCode::UpdateColorList(const std::vector<ColorEntry>& colors) {
    if (colors.size() == colors_.size())
        return;
    colors_ = colors;
    color_->UpdateColorList(colors);
}

void DlgBarCode::GetColorList(std::vector<ColorEntry>& out) {
    out = colors_;
}

// The flag is kept because UpdateControls applies it again to the next barcode. Without a barcode,
// or with one that is not binary, the row stays hidden even if the flag is true.
void DlgBarCode::SetTextScalable(bool flag) {
    textScalable_ = flag;
    // Single bars take colours of their own only in line codes.
    color_->ShowLineColor(flag && current_ && current_->IsBinaryCode());
    // The colour page grew or shrank by its line row: the notebook and the frame follow.
    if (fitSettingsNotebook()) {
        if (notify_)
            notify_->Event(L"LayoutChanged", 0, 0, 0);
        Layout();
    }
}

// Takes a colour chosen outside the panel. Target 0 is the bars, 1 the background, 2 the text,
// each with its own change code; another target returns before anything is changed or sent.
void DlgBarCode::SetPickedColor(const MarkColor& color, int target) {
    if (!current_)
        return;
    int code = 0;
    switch (target) {
    case 0:
        // Bars overprint if they get a real colour; an empty colour switches overprinting off.
        current_->SetBarColor(color, color.IsEmpty() ? BarcodeData::Overprint::Off
                                                     : BarcodeData::Overprint::On);
        code = 40;
        break;
    case 1:
        current_->SetBackgroundColor(color, BarcodeData::Overprint::Off);
        code = 43;
        break;
    case 2:
        current_->SetTextColor(color);
        code = 41;
        break;
    default:
        return;
    }
    // The colour was set on the barcode directly, so the colour page has to read it again to show
    // it.
    color_->SetBarcode(current_.get());
    UpdatePreview();
    SendDataChanged(code);
}

const ColorEntry& DlgBarCode::lineColor() const {
    return color_->lineEntry();
}

// Moves the control character choice right until it lines up with the type choice: at x 120 and 90
// a spacer of 30 goes in after the sizer's first item. It needs positions from a finished layout,
// and both controls must share a parent for the difference to mean anything. Once they are
// aligned, d is 0 and a further call adds nothing.
void DlgBarCode::AlignControlCharChoice() {
    const int d = m_choiceType->GetPosition().x - m_choiceControlChars->GetPosition().x;
    if (d <= 0 || !m_choiceControlChars->GetContainingSizer())
        return;
    wxSizer* s = m_choiceControlChars->GetContainingSizer();
    s->Insert(1, d, d);
    s->Layout();
}

// By the time this event arrives the selection is already the new page. The position page is read
// again because SetSize passes it over while it is in the background.
void DlgBarCode::OnNotebookPageChanged(wxCommandEvent&) {
    if (m_notebook->GetSelection() == 4 && current_)
        position_->SetBarcode(current_.get());
    context_->ClearMessageList();
}

// The branches share one pattern: write the choice into the barcode, refresh the fields that
// depend on it, redraw the preview, then send the change code. The type test beside each id is
// what makes the static_cast in that branch valid.
void DlgBarCode::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgBarCode::OnChoice");
    const int id = event.GetId();
    if (id == 1003) {
        // The settings of the outgoing barcode must be written before makeBarcode destroys it; the
        // new barcode is then created with the same path.
        if (current_ && !prefsPath_.getPath().empty())
            current_->WriteSettingsFile(prefsPath_.nativePath().c_str());
        // No selection (-1) counts as the first entry. In a category starting at entry 20,
        // position 3 gives entry 23; the test below stops an entry past the category's end, as in
        // an empty category.
        const int sel = std::max(0, m_choiceType->GetSelection());
        const int entry = GroupIndex(category_) + sel;
        if (entry >= GroupIndex(category_ + 1)) {
            event.Skip();
            return;
        }
        m_info->ChangeValue(wxString(TypeList()[size_t(entry)].info));
        barcodeShow(m_info, true);
        ShowMessageArea(false);
        makeBarcode(TypeList()[size_t(entry)].type);
        // At this point current_ is already the new barcode while the fields still show the former
        // one. A receiver that asks the panel now gets the new type with old field contents.
        if (notify_)
            notify_->Event(L"BarcodeTypeWillChange", 0, 0, 0);
        // Rows are switched first, then filled, then the preview is drawn, and the data change
        // goes out last, when panel and barcode agree.
        UpdateContentLabels();
        UpdateControls();
        UpdatePreview();
        SendDataChanged(0);
    } else if (current_ && id == 1008 && current_->GetType() == 21) {
        auto* pzn = static_cast<BarcodeDataPZN*>(current_.get());
        // SetPZN8 can refuse. The choice is then put back to what the barcode still holds, so the
        // display does not drift from the data.
        if (pzn->SetPZN8(m_choicePZN->GetSelection()))
            util_.SetToolTip(m_choicePZN,
                             pzn->IsPZN8() ? "IDS_TT_BC_TYPE_PZN_8" : "IDS_TT_BC_TYPE_PZN_7");
        else
            m_choicePZN->SetSelection(pzn->IsPZN8() ? 1 : 0);
        m_content->SetValidator(BCContentValidator(current_.get()));
        m_content->GetValidator()->TransferToWindow();
        UpdatePreview();
        SendDataChanged(8);
    } else if (current_ && id == 1009 && (current_->GetType() == 27 || current_->GetType() == 32)) {
        const int sel = m_choiceMode->GetSelection();
        const bool matrix = current_->GetType() == 27;
        if (matrix)
            static_cast<BarcodeDataDMatrix*>(current_.get())->SetDMatrixType(sel);
        else
            static_cast<BarcodeDataQR*>(current_.get())->SetQRType(sel);
        // A mode other than the default drops the control character encoding: with hex (2) chosen,
        // picking GS1 sets it to 0, and the sync below moves the choice to its first entry.
        if (sel != 0)
            static_cast<BarcodeData2D*>(current_.get())->SetBinaryToTextEncoding(0);
        SyncControlCharChoice();
        geometry_->SetBarcodeData(current_.get());
        UpdatePreview();
        SendDataChanged(matrix ? 11 : 12);
    } else if (current_ && id == 1020 && current_->GetType() == 1) {
        const int lengths[3] = {0, 2, 5};
        // The clamp turns a missing selection (-1) into entry 0, length 0, and keeps the table
        // access in range.
        const int sel = std::clamp(m_choiceAddOnLength->GetSelection(), 0, 2);
        static_cast<BarcodeDataEAN*>(current_.get())->SetAddOnLength(lengths[sel]);
        // The add-on field gets a new validator and is filled again, so it shows what the barcode
        // holds after the change of length.
        m_addOn->SetValidator(BCAddOnValidator(current_.get()));
        m_addOn->GetValidator()->TransferToWindow();
        UpdatePreview();
        SendDataChanged(9);
    } else if (current_ && id == 1024 && current_->Is2D()) {
        const int e = m_choiceControlChars->GetSelection();
        static_cast<BarcodeData2D*>(current_.get())->SetBinaryToTextEncoding(e);
        geometry_->SetBarcodeData(current_.get());
        // A dimension of 0 is not fixed, so the new encoding may change the barcode's size. The
        // position page is read again then, if it is in front; otherwise opening it does so.
        if (m_notebook->GetSelection() == 4 &&
            (current_->GetFixedWidth() == 0 || current_->GetFixedHeight() == 0))
            position_->SetBarcode(current_.get());
        util_.SetToolTip(m_choiceControlChars, controlCharTip(e));
        UpdatePreview();
        SendDataChanged(7);
    } else if (current_ && id == 1017 && current_->GetType() == 33) {
        ScreenHandler* h = screening_ ? screening_->handler() : nullptr;
        const int sel = m_choiceScreening->GetSelection();
        // Without a handler the choice holds just the barcode's own screening, so picking it
        // changes nothing and sends nothing. The range test also covers a missing selection.
        if (h && sel >= 0 && sel < h->count()) {
            static_cast<BarcodeDataZentrik*>(current_.get())->SetScreening(h->params(sel),
                                                                           h->inks(sel));
            UpdateScreeningToolTip();
            UpdatePreview();
            SendDataChanged(10);
        }
    }
    // Lets the event travel on, so handlers further up also see the choice.
    event.Skip();
}
