/*
 * Runs the colour table dialog, whose mode decides whether it creates a table, edits one, or
 * passes colours to or from the caller's table. LoadTable builds a working table from the chosen
 * book; edits change that table, and SaveTable writes it to the pool folder, reads the file back
 * and puts the result into the book list. A list row and its table entry share one index, and
 * swatch images follow the same numbering, so adding or removing colours must update all three.
 * editable_ governs which controls respond and whether the intent column exists.
 */
#include "tools/spot/dlg_spot_ctable.h"

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/file_sys.h"
#include "color/color_book_file.h"
#include "color/color_book_list.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/spot_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/color_table_dialog.h"
#include "toolui/color_table_list.h"
#include "toolui/dialog_data.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/ink_name_text.h"
#include "toolui/ink_set_names.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/screen_colour.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

constexpr int kSwatchSize = 14;
// Indexed by mode. A null key means that the mode does not remember its last table; users clamp
// the mode to 0..4 to stay inside the array.
const char* const kLastTableKeys[5] = {nullptr, nullptr, "CTabImp", "CTabExp", "ObjImp"};

// Turns a type into its position in the type choice: 1 to 3 keep their number, kColorDieline
// becomes 4, and anything else falls to 0. SetSelectedValue does the reverse for position 4.
int ctabTypeIndex(int type) {
    return type >= 1 && type <= 3 ? type : type == kColorDieline ? 4 : 0;
}

int ctabOverprintIndex(int overprint) {
    return overprint == 0 || overprint == 1 ? overprint : 2;
}

// Values outside 0..3 share the last position, "from PDF".
int ctabIntentIndex(int intent) {
    return intent >= 0 && intent <= 3 ? intent : 4;
}

// 0 CMYK, 1 Lab, 2 RGB, 3 multichannel.
int ctabModelOf(const SColor& c) {
    // The order matters: Lab and RGB are ruled out before the component test, and CMYK is what
    // remains. The results match the positions in the model choice, where 3 is the entry that
    // RefreshProcessSetChoice appends.
    if (c.IsLab())
        return 1;
    if (c.IsRGB())
        return 2;
    if (c.hasDeviceNComponents())
        return 3;
    return 0;
}

bool ctabIsPoolWritable() {
    // The match is case-sensitive and looks at the whole path. An empty path passes here too, so
    // SaveTable tests for it separately.
    return GetColorPoolFolder().find("Master Data") == std::string::npos;
}

} // namespace

// The entries take any id, so each handler tells its controls apart by id. Deselection is handled
// like selection because it changes what the controls may show.
wxBEGIN_EVENT_TABLE(DlgSpotCTable, RCColorTable)
    EVT_CLOSE(DlgSpotCTable::OnClose)
    EVT_CHOICE(wxID_ANY, DlgSpotCTable::OnChoice)
    EVT_BUTTON(wxID_ANY, DlgSpotCTable::OnButton)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, DlgSpotCTable::OnListSelect)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, DlgSpotCTable::OnListSelect)
wxEND_EVENT_TABLE()

DlgSpotCTable::DlgSpotCTable(wxWindow* parent, DialogData* toolData, int mode, int tableIndex,
                             SColTable* callerTable)
    : RCColorTable(parent), toolData_(toolData), mode_(mode), tableIndex_(tableIndex),
      callerTable_(mode >= kColorTableImport ? callerTable : nullptr), parentWindow_(parent) {
    // A first value that stands for a new table; for the other modes LoadTable decides again from
    // the loaded book.
    editable_ = toolData_ && ctabIsPoolWritable();
    // The order is fixed: the columns and image list must exist before rows are written, the
    // choice must be filled before an entry is selected, and tableIndex_ must be settled before
    // LoadTable uses it.
    InitControls();
    InitTableChoice();
    SelectInitialTable();
    LoadTable();
    // At least what the sizers need; with a tool, the tool window's place and size.
    GetSizer()->SetSizeHints(this);
    wxSize size = GetSize();
    if (toolData_ && parent)
        if (wxWindow* top = wxGetTopLevelParent(parent); top && top != this) {
            SetPosition(top->GetPosition());
            size = top->GetSize();
        }
    const wxSize least = GetMinSize();
    SetSize(wxSize(std::max(size.x, least.x), std::max(size.y, least.y)));
    Layout();
    // Columns grown to longer texts scroll: the bar shows that there is more.
    UseLastingScrollBars(m_listColors);
    RefreshAll();
    SetColumnWidths();
    if (mode_ == kColorTablePick)
        m_listColors->SetSingleStyle(wxLC_SINGLE_SEL, true);
    // The names' column takes what the other columns leave of the list, at least what its
    // names need, again as rows go (a long name among them).
    namesFill_ = FillFirstColumn(m_listColors, FirstColumn::TextsWhole, kLeastNameColumn);
}

DlgSpotCTable::~DlgSpotCTable() {
    // The list control only borrows the image list, which imageList_ owns. Members go before the
    // base class destroys its child windows, so the control has to let go of it here.
    m_listColors->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

ColorBookList* DlgSpotCTable::bookList() const {
    // Either source may give null, so the callers test the result before using it.
    return toolData_ ? toolData_->LoadColorTable() : GetColorTableList();
}

void DlgSpotCTable::InitControls() {
    SetTitle(AppWxText("IDS_CTabTitle"));
    m_lblTable->SetLabel(AppWxText("IDS_CMM_Global"));
    m_lblSearch->SetLabel(AppWxText("IDS_STAT_SEARCH"));
    m_lblProcess->SetLabel(AppWxText("IDS_STAT_PROC_COL"));
    m_btnProfile->SetToolTip(AppWxText("IDS_Spot_TargProfile_Tip"));
    SetAppWxLabels({{m_btnNew, "IDS_BUTT_NEW", "IDS_CTab_New_Tip"},
                    {m_btnRemove, "IDS_BUTT_REMOVE", "IDS_CTab_Remove_Tip"},
                    {m_btnCopy, mode_ == kColorTableExport ? "IDS_STAT_INSERT" : "IDS_BUTT_COPY",
                     "IDS_CTab_Copy_Tip"},
                    {m_btnSave, "IDS_BUTT_SAVE", "IDS_CTab_Save_Tip"},
                    {m_btnClose, "IDS_BUTT_CLOSE", "IDS_CTab_Cancel_Tip"}});
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lblTable, m_lblSearch, m_lblProcess, m_textNewName, m_textSearch, m_textName,
             m_choiceTable, m_choiceProcess, m_choiceType, m_choiceOverprint, m_choiceIntent,
             m_choiceModel, m_btnNew, m_btnRemove, m_btnCopy, m_btnSave, m_btnClose,
             m_btnProfile, m_listColors})
        w->SetFont(font);
    auto fill = [](wxChoice* choice, std::initializer_list<const char*> keys) {
        choice->Clear();
        for (const char* k : keys)
            choice->Append(AppWxText(k));
    };
    // The order of these entries is the numbering that ctabTypeIndex, ctabOverprintIndex and
    // ctabIntentIndex return, and that SetSelectedValue writes back.
    fill(m_choiceType,
         {"IDS_Normal", "IDS_STAT_TRANSPARENT", "IDS_Opaque", "IDS_OpaqueAndIgnore", "IDS_DieLine"});
    fill(m_choiceOverprint, {"IDS_STAT_OVPRINT", "IDS_STAT_KNOCKOUT", "IDS_STAT_UNCHANGED"});
    fill(m_choiceIntent, {"IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM", "IDS_CMM_PERCEPTUAL",
                          "IDS_CMM_SATURATION", "IDS_CMM_FROM_PDF"});
    fill(m_choiceModel, {"IDS_CMM_UsesCMYK", "IDS_CMM_UsesLab", "IDS_CMM_UsesRGB"});
    wxStaticText* labels[8] = {m_lblValue1, m_lblValue2, m_lblValue3, m_lblValue4,
                               m_lblValue5, m_lblValue6, m_lblValue7, m_lblValue8};
    KVUIPercentCtrl* entries[8] = {m_percentValue1, m_percentValue2, m_percentValue3,
                                   m_percentValue4, m_percentValue5, m_percentValue6,
                                   m_percentValue7, m_percentValue8};
    colorDef_.Create(8, labels, entries, nullptr, m_choiceModel, m_bitmapSwatch);
    m_lblValue8->Hide();
    m_percentValue8->Hide();
    imageList_ = std::make_unique<wxImageList>(kSwatchSize, kSwatchSize, true);
    // SetImageList leaves ownership with imageList_; AssignImageList would hand it to the control
    // and lead to a double delete.
    m_listColors->SetImageList(imageList_.get(), wxIMAGE_LIST_SMALL);
    const char* headings[5] = {"IDS_STAT_NAME", "IDS_STAT_TYPE", "IDS_STAT_OVPRINT",
                               "IDS_STAT_ALTERNATIVE", "IDS_CMM_RendInt"};
    // Starts with all five columns. LoadTable removes the last one for a table that cannot be
    // edited and puts it back for one that can.
    for (int i = 0; i < 5; ++i)
        m_listColors->InsertColumn(i, AppWxText(headings[i]), wxLIST_FORMAT_LEFT);
}

void DlgSpotCTable::InitTableChoice() {
    if (mode_ == kColorTableNew) {
        m_choiceTable->Hide();
        m_textNewName->Show();
        m_textNewName->SetFocus();
        // Saving waits for a name; OnChar and OnTextEvent enable the button once the field holds
        // one.
        m_btnSave->Enable(false);
    } else {
        m_textNewName->Hide();
        m_choiceTable->Clear();
        if (ColorBookList* list = bookList())
            for (int i = 0; i < list->count(); ++i) {
                const ColorBookFile* book = list->at(i);
                // Skipping books breaks the match between choice positions and list indices in
                // export mode, so SelectInitialTable maps back by name there.
                if (mode_ == kColorTableExport && book->kind() != ColorBookFile::kPlain)
                    continue;
                m_choiceTable->Append(InkNameText(book->getName().c_str()));
            }
        // An empty choice told a fresh user nothing: it says where a table comes from.
        noTables_ = m_choiceTable->IsEmpty();
        if (noTables_) {
            // The hint occupies a normal entry, so noTables_ has to keep its text from being
            // stored or used as a table name.
            m_choiceTable->Append(AppWxText("IDS_CTabNoTables"));
            m_choiceTable->SetSelection(0);
            m_choiceTable->Disable();
        }
    }
    // Holds two entries for now; RefreshProcessSetChoice adds the third on its first call and a
    // fourth for other ink sets.
    m_choiceProcess->Clear();
    m_choiceProcess->Append("CMYK");
    m_choiceProcess->Append(AppWxText("IDS_SpotMulticolor6"));
}

// Chooses the entry to show in three steps: the remembered name, otherwise the caller's index, and
// in export mode the first entry as a last resort. The entry is then turned into an index of the
// book list.
void DlgSpotCTable::SelectInitialTable() {
    if (mode_ == kColorTableNew)
        return;
    if (noTables_) {
        tableIndex_ = -1;
        return;
    }
    ColorBookList* list = bookList();
    const char* key = kLastTableKeys[std::clamp(mode_, 0, 4)];
    const char* remembered = nullptr;
    ConfigFile* settings = GlobalSettings();
    // A failed read must not leave a stale pointer, because a non-null value decides the branch
    // below.
    if (key && settings && settings->GetString(key, &remembered) != ConfigFile::kOk)
        remembered = nullptr;
    int entry = wxNOT_FOUND;
    if (remembered) {
        // Ignores case. A remembered table that is gone falls back to the first entry, if there is
        // one.
        entry = m_choiceTable->FindString(wxString::FromUTF8(remembered), false);
        if (entry == wxNOT_FOUND && m_choiceTable->GetCount() > 0)
            entry = 0;
    } else if (mode_ != kColorTableExport) {
        // Here the choice holds every book, so positions and list indices agree. With five
        // entries, index 2 selects entry 2, while -1 or 5 selects none.
        entry = tableIndex_ >= 0 && tableIndex_ < int(m_choiceTable->GetCount()) ? tableIndex_
                                                                                 : wxNOT_FOUND;
    } else if (list) {
        // The choice lists user tables only: the one of the caller's index, else the first.
        const ColorBookFile* book = list->at(tableIndex_);
        entry = book && book->kind() == ColorBookFile::kPlain
                    ? m_choiceTable->FindString(InkNameText(book->getName().c_str()), true)
                    : wxNOT_FOUND;
        if (entry == wxNOT_FOUND && m_choiceTable->GetCount() > 0)
            entry = 0;
    }
    m_choiceTable->SetSelection(entry);
    if (entry == wxNOT_FOUND) {
        if (remembered || mode_ == kColorTableExport)
            tableIndex_ = -1;
        // With nothing remembered outside export mode, the caller's index stays as it was.
        return;
    }
    if (mode_ == kColorTableExport) {
        const std::string chosen = m_choiceTable->GetString(entry).utf8_string();
        tableIndex_ = -1;
        // With one server book followed by plain books A and B, choice entry 1 is B, but its list
        // index is 2; the name search finds that index. The first plain book of that name wins.
        for (int i = 0; list && i < list->count(); ++i)
            if (list->at(i)->kind() == ColorBookFile::kPlain && list->at(i)->getName() == chosen) {
                tableIndex_ = i;
                break;
            }
    } else {
        tableIndex_ = entry;
    }
}

// Replaces table_ and everything that depends on whether it can be edited. The list rows still
// show the previous table afterwards, so callers follow up with RefreshAll.
void DlgSpotCTable::LoadTable() {
    if (mode_ == kColorTableNew) {
        table_ = std::make_unique<SColTable>(20);
    } else {
        ShowBusyCursor(true);
        ColorBookList* list = bookList();
        ColorBookFile* book = list ? list->at(tableIndex_) : nullptr;
        table_ = book ? book->makeTable({.preferLab = list->preferLab(1)}) : nullptr;
        // Covers a missing list, a missing book and a table that could not be made alike, so the
        // code after this can use table_ without a null test.
        if (!table_)
            table_ = std::make_unique<SColTable>(20);
        editable_ = book && book->kind() == ColorBookFile::kPlain && toolData_ &&
                    ctabIsPoolWritable();
        // The visibility of the intent choice serves as the record of the previous state, so the
        // column changes only when editability does. The column counts guard against inserting or
        // deleting it twice.
        if (editable_ != m_choiceIntent->IsShown()) {
            if (editable_ && m_listColors->GetColumnCount() == 4)
                m_listColors->InsertColumn(4, AppWxText("IDS_CMM_RendInt"), wxLIST_FORMAT_LEFT);
            else if (!editable_ && m_listColors->GetColumnCount() == 5)
                m_listColors->DeleteColumn(4);
            m_choiceIntent->Show(editable_);
            SetColumnWidths();
        }
        m_choiceType->Enable(editable_);
        m_choiceOverprint->Enable(editable_);
        // Name and values stay off until UpdateControls finds exactly one selected row.
        m_textName->Enable(false);
        colorDef_.Enable(false);
        m_btnSave->Enable(editable_);
        Layout();
        ShowBusyCursor(false);
    }
    // The dialog is at least as wide as the tool window's least width (50 more for seven inks).
    if (parentWindow_)
        if (wxWindow* top = wxGetTopLevelParent(parentWindow_); top && top != this) {
            wxSize least = top->GetMinSize();
            if (table_->isProcessCMYKOGB())
                least.x += 50;
            if (GetSize().x < least.x)
                SetSize(wxSize(least.x, GetSize().y));
            // The existing minimum counts as well, so the dialog's least width can grow here but
            // not shrink.
            SetMinSize(wxSize(std::max(least.x, GetMinSize().x), GetMinSize().y));
        }
    RefreshProcessSetChoice();
}

int DlgSpotCTable::selectedCount() const {
    return m_listColors->GetSelectedItemCount();
}

std::vector<int> DlgSpotCTable::selectedRows() const {
    std::vector<int> rows;
    // GetNextItem searches after the given index, so -1 starts at the top. The rows come out
    // ascending, and rows[0] is the topmost selected one.
    for (long i = m_listColors->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_listColors->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(int(i));
    return rows;
}

// Derives the state of the controls from the selection. One row fills the fields with its colour;
// none or several leave the fields empty, and the choices show a value only where all selected
// rows agree.
void DlgSpotCTable::UpdateControls(ControlsUpdate) {
    const std::vector<int> rows = selectedRows();
    m_btnNew->Enable(editable_);
    m_btnRemove->Enable(editable_ && !rows.empty());
    // Import and pick take the selected rows and need at least one. Export hands over the caller's
    // whole table, so there the selection does not matter.
    if (mode_ == kColorTableImport || mode_ == kColorTablePick)
        m_btnCopy->Enable(!rows.empty());
    else if (mode_ == kColorTableExport)
        m_btnCopy->Enable(callerTable_ && callerTable_->getCount() > 0);
    else
        m_btnCopy->Enable(false);
    m_btnProfile->Enable(editable_);
    m_choiceProcess->Enable(editable_);
    const SColTable* process = table_ ? table_->getProcessTable() : nullptr;
    if (rows.size() == 1) {
        const SColor* c = table_->at(rows[0]);
        colorDef_.Enable(editable_);
        // The model choice stays usable for a table that cannot be edited, because ShowColorModel
        // uses it to change the display.
        if (!editable_)
            m_choiceModel->Enable(true);
        colorDef_.SetColor(c, -1, process);
        // ChangeValue sends no text event, unlike SetValue, so filling the field does not look
        // like typing.
        m_textName->ChangeValue(InkNameText(c ? c->getName() : nullptr));
        m_choiceType->SetSelection(c ? ctabTypeIndex(c->getType()) : wxNOT_FOUND);
        m_choiceOverprint->SetSelection(c ? ctabOverprintIndex(c->getOverprint()) : wxNOT_FOUND);
        m_textName->Enable(editable_);
        if (editable_)
            m_choiceIntent->SetSelection(c ? ctabIntentIndex(c->getIntent()) : wxNOT_FOUND);
        return;
    }
    m_textName->Enable(false);
    m_textName->ChangeValue(wxString());
    colorDef_.SetColor(nullptr, -1, process);
    colorDef_.Enable(false);
    // Returns the position shared by all selected rows, or wxNOT_FOUND. Types 1, 1, 2 start with
    // 1, agree once, then differ and leave the choice blank; an empty selection never enters the
    // loop.
    auto common = [&](int (*index)(int), int (SColor::*get)() const) {
        int value = wxNOT_FOUND;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int v = index((table_->at(rows[i])->*get)());
            if (i == 0)
                value = v;
            else if (v != value)
                return int(wxNOT_FOUND);
        }
        return value;
    };
    m_choiceType->SetSelection(common(&ctabTypeIndex, &SColor::getType));
    m_choiceOverprint->SetSelection(common(&ctabOverprintIndex, &SColor::getOverprint));
    if (editable_)
        m_choiceIntent->SetSelection(common(&ctabIntentIndex, &SColor::getIntent));
    int model = wxNOT_FOUND;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int m = ctabModelOf(*table_->at(rows[i]));
        // Models 0, 0, 1 give 0, 0, then wxNOT_FOUND. That value persists for later rows, since
        // ctabModelOf returns 0 to 3 and cannot equal it.
        model = i == 0 ? m : (m == model ? model : int(wxNOT_FOUND));
    }
    m_choiceModel->SetSelection(rows.empty() ? wxNOT_FOUND : model);
}

// ---- the list ----

void DlgSpotCTable::SetRowCells(int row) {
    const SColor* c = table_->at(row);
    if (!c)
        return;
    const wxBitmap swatch = MakeColourSwatchBitmap(kSwatchSize, kSwatchSize, ScreenRgbOf(*c, 1));
    // Image numbers follow row numbers. With three images, row 1 replaces image 1 and row 3 is
    // added as image 3, which holds as long as new rows are written in ascending order.
    int image = row < imageList_->GetImageCount() ? row : -1;
    if (image >= 0)
        imageList_->Replace(image, swatch);
    else
        image = imageList_->Add(swatch);
    const wxString name = InkNameText(c->getName());
    // A row past the end is inserted and an existing one overwritten, so the same method serves
    // both filling and refreshing.
    if (row >= m_listColors->GetItemCount())
        m_listColors->InsertItem(row, name, image);
    else
        m_listColors->SetItem(row, 0, name, image);
    SetTypeCell(row);
    SetOverprintCell(row);
    SetModelCell(row);
    SetIntentCell(row);
}

void DlgSpotCTable::SetTypeCell(int row) {
    // Indexed by the type value and not by the choice position, hence six entries against the five
    // of the choice. Index 4 repeats the normal text, and types outside 0..5 show it too.
    static const char* const kTypes[6] = {"IDS_Normal",        "IDS_STAT_TRANSPARENT",
                                          "IDS_Opaque",        "IDS_OpaqueAndIgnore",
                                          "IDS_Normal",        "IDS_DieLine"};
    const int t = table_->at(row)->getType();
    m_listColors->SetItem(row, 1, AppWxText(kTypes[t >= 0 && t <= 5 ? t : 0]));
}

void DlgSpotCTable::SetOverprintCell(int row) {
    const int o = table_->at(row)->getOverprint();
    m_listColors->SetItem(row, 2,
                          o == 0   ? AppWxText("IDS_STAT_OVPRINT")
                          : o == 1 ? AppWxText("IDS_STAT_KNOCKOUT")
                          : o == 2 ? AppWxText("IDS_STAT_UNCHANGED")
                                   : wxString("???"));
}

void DlgSpotCTable::SetModelCell(int row) {
    const SColor* c = table_->at(row);
    std::string text;
    // With a tool, the tool names the model. Otherwise Lab and RGB are tested first, a colour
    // without colorants counts as CMYK, and any other shows the summary of its inks.
    if (toolData_)
        text = toolData_->GetColorModelName(c);
    else if (c->IsLab())
        text = AppText("IDS_CMM_UsesLab");
    else if (c->IsRGB())
        text = AppText("IDS_CMM_UsesRGB");
    else if (!c->getColorants())
        text = AppText("IDS_CMM_UsesCMYK");
    else
        text = c->getColorants()->getInkSummary();
    m_listColors->SetItem(row, 3, wxString::FromUTF8(text));
}

void DlgSpotCTable::SetIntentCell(int row) {
    // Column 4 exists only while the table can be edited, so there may be no cell to write.
    if (!editable_ || m_listColors->GetColumnCount() < 5)
        return;
    static const char* const kIntents[5] = {"IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM",
                                            "IDS_CMM_PERCEPTUAL", "IDS_CMM_SATURATION",
                                            "IDS_CMM_FROM_PDF"};
    m_listColors->SetItem(row, 4,
                          AppWxText(kIntents[ctabIntentIndex(table_->at(row)->getIntent())]));
}

// A row of 0 or more rewrites that row and selects it; a negative row refreshes the whole list.
// Rewritten keeps the existing items, and with them the selection, while Emptied starts over.
void DlgSpotCTable::FillList(int row, ListRows rows) {
    if (row >= 0) {
        SetRowCells(row);
        FitFirstColumn(m_listColors, FirstColumn::TextsWhole, kLeastNameColumn);
        m_listColors->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        return;
    }
    // Remembered because emptying the list loses the scroll position; it is restored only if that
    // row still exists.
    const long top = m_listColors->GetTopItem();
    if (rows == ListRows::Emptied) {
        m_listColors->DeleteAllItems();
        // Items and images are cleared together, otherwise the image numbers would no longer match
        // the rows.
        imageList_->RemoveAll();
    }
    // Surplus rows go from the end, so the indices of the remaining ones do not move.
    while (m_listColors->GetItemCount() > table_->getCount())
        m_listColors->DeleteItem(m_listColors->GetItemCount() - 1);
    for (int i = 0; i < table_->getCount(); ++i)
        SetRowCells(i);
    FitFirstColumn(m_listColors, FirstColumn::TextsWhole, kLeastNameColumn);
    if (top >= 0 && top < table_->getCount())
        m_listColors->EnsureVisible(top);
}

void DlgSpotCTable::RefreshAll() {
    FillList(-1, ListRows::Emptied);
    UpdateControls();
    m_textSearch->ChangeValue(wxString());
}

void DlgSpotCTable::RefreshProcessSetChoice() {
    // Brings both choices back to their three fixed entries. The third process entry is missing on
    // the first call only, and a fourth belongs to the ink set shown before.
    if (m_choiceProcess->GetCount() == 2)
        m_choiceProcess->Append(AppWxText("IDS_SpotMulticolor7"));
    if (m_choiceProcess->GetCount() > 3)
        m_choiceProcess->Delete(3);
    if (m_choiceModel->GetCount() > 3)
        m_choiceModel->Delete(3);
    const SColTable* process = table_ ? table_->getProcessTable() : nullptr;
    int selection = 0;
    wxString tip;
    // A table without a process table counts as CMYK.
    if (!process || process->isProcessCMYK()) {
        selection = 0;
    } else if (process->isProcessCMYKOG()) {
        selection = 1;
        tip = "Cyan  -  Magenta  -  Yellow  -  Black  -  Orange  -  Green";
    } else if (process->isProcessCMYKOGB()) {
        selection = 2;
        tip = "Cyan  -  Magenta  -  Yellow  -  Black  -  Orange  -  Green  -  Blue";
    } else {
        // Any other ink set gets an entry of its own at position 3, named by its summary.
        m_choiceProcess->Append(wxString::FromUTF8(process->getInkSummary()));
        selection = 3;
        std::string names;
        // Puts the separator before each name except the first, so A and B become "A  -  B".
        for (const std::string& n : process->getNames(false))
            names += (names.empty() ? "" : "  -  ") + n;
        tip = wxString::FromUTF8(names);
    }
    m_choiceProcess->SetSelection(selection);
    m_choiceProcess->SetToolTip(tip);
    // Every set but CMYK adds position 3 to the model choice. SetColorValue takes that position as
    // the table's own process inks.
    if (selection != 0)
        m_choiceModel->Append(m_choiceProcess->GetString(selection));
}

void DlgSpotCTable::SetColumnWidths() {
    for (int i = 1; i <= 3; ++i)
        m_listColors->SetColumnWidth(i, 80);
    if (editable_ && m_listColors->GetColumnCount() > 4)
        m_listColors->SetColumnWidth(4, 120);
    // No column narrower than its heading or its cells ("Unchanged" in a longer language).
    FitFirstColumn(m_listColors, FirstColumn::TextsWhole, kLeastNameColumn);
}

void DlgSpotCTable::OnListSelect(wxListEvent& event) {
    UpdateControls();
    event.Skip();
}

// ---- ending ----

void DlgSpotCTable::StoreLastTable() {
    // In these cases the choice holds no table name worth remembering.
    if (mode_ == kColorTableNew || !m_choiceTable->IsShown() || noTables_)
        return;
    const char* key = kLastTableKeys[std::clamp(mode_, 0, 4)];
    ConfigFile* settings = GlobalSettings();
    const int entry = m_choiceTable->GetSelection();
    if (key && settings && entry != wxNOT_FOUND)
        settings->SetString(key, m_choiceTable->GetString(entry).utf8_str());
}

// Stores the table choice before ending, so each way out that passes here remembers it. EndModal
// is valid only for a modal dialog; otherwise the result is kept as the return code.
void DlgSpotCTable::EndWith(int result) {
    StoreLastTable();
    if (IsModal())
        EndModal(result);
    else
        SetReturnCode(result);
}

void DlgSpotCTable::OnClose(wxCloseEvent&) {
    // CopyColors disables the button after handing over the colours, and UpdateControls keeps it
    // off because the caller's table is then empty. Closing the window in that state reports the
    // copy, not a cancel.
    const int result =
        mode_ == kColorTableExport && !m_btnCopy->IsEnabled() ? kCopyButton : kColorTableCancelled;
    EndWith(result);
}

// ---- editing ----

void DlgSpotCTable::OnButton(wxCommandEvent& event) {
    // Comes before the switch so that text still in the focused field is taken over before a
    // button saves, removes or converts colours.
    CommitFocusedTextCtrl(this);
    switch (event.GetId()) {
    case kProfileButton:
        ChooseProcessProfile();
        break;
    case kNewButton:
        NewColor();
        break;
    case kRemoveButton:
        RemoveColors();
        break;
    case kCopyButton:
        CopyColors();
        if (mode_ == kColorTablePick) {
            EndWith(kCopyButton);
            // Returns without Skip(), so no further button handling runs on a dialog that has
            // already ended.
            return;
        }
        break;
    case kSaveButton:
        SaveTable();
        break;
    case kCloseButton:
        EndWith(kCloseButton);
        return;
    default:
        break;
    }
    event.Skip();
}

void DlgSpotCTable::OnChoice(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kTableChoice:
        ChangeTable();
        break;
    case kProcessChoice:
        ChangeProcessSet();
        break;
    case kTypeChoice:
    case kOverprintChoice:
    case kIntentChoice:
        SetSelectedValue(event.GetId(), event.GetSelection());
        m_listColors->SetFocus();
        break;
    case kModelChoice:
        ShowColorModel();
        m_listColors->SetFocus();
        break;
    default:
        break;
    }
    event.Skip();
}

void DlgSpotCTable::ChangeTable() {
    const wxString chosen = m_choiceTable->GetStringSelection();
    // Stays -1 if no book matches. Otherwise the first book whose display text equals the chosen
    // one is taken.
    tableIndex_ = -1;
    if (ColorBookList* list = bookList())
        for (int i = 0; i < list->count(); ++i)
            if (InkNameText(list->at(i)->getName().c_str()) == chosen) {
                tableIndex_ = i;
                break;
            }
    // Builds a new working table, so changes to the previous one that were not saved are gone.
    LoadTable();
    RefreshAll();
}

void DlgSpotCTable::ChangeProcessSet() {
    const int index = m_choiceProcess->GetSelection();
    // Position 1 converts to 6 channels, position 2 to 7, and every other position to 4.
    const int channels = index == 1 ? 6 : index == 2 ? 7 : 4;
    // Option 1: Lab and RGB colours of the table convert too, as every panel asks.
    if (toolData_)
        toolData_->ConvertInksForInkSet(*table_, channels, 1);
    else
        ConvertInksForInkSet(*table_, channels, 1, nullptr);
    // The conversion may have replaced the process table, so its entry is rebuilt before the rows
    // and controls that depend on it.
    RefreshProcessSetChoice();
    FillList(-1, ListRows::Rewritten);
    UpdateControls();
}

void DlgSpotCTable::ChooseProcessProfile() {
    const char* stored = nullptr;
    ConfigFile* settings = GlobalSettings();
    std::string start;
    if (settings && settings->GetString("SpotICC", &stored) == ConfigFile::kOk && stored)
        start = stored;
    std::error_code ec;
    wxString folder = wxString::FromUTF8(start), name;
    // A stored path to an existing file is split: "/icc/a.icc" opens "/icc" with "a.icc"
    // preselected. Anything else is offered as the folder. Passing ec keeps a failing file test
    // from throwing.
    if (!start.empty() && std::filesystem::is_regular_file(start, ec)) {
        const std::filesystem::path p(start);
        folder = wxString::FromUTF8(p.parent_path().string());
        name = wxString::FromUTF8(p.filename().string());
    }
    DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, toolData_);
    wxString chosen;
    if (files.ShowFileDialog(this, folder, name, &chosen, "IDS_Pref_TargetTitle", nullptr,
                             wxFD_OPEN | wxFD_FILE_MUST_EXIST) != kResultOK)
        return;
    const std::string path = chosen.utf8_string();
    if (toolData_)
        toolData_->ConvertInksToProfile(*table_, path.c_str(), 1);
    else
        ConvertInksToProfile(*table_, path.c_str(), 1, nullptr);
    // The process choice follows the converted table first, then the list is rebuilt with the
    // selection and search text cleared.
    RefreshProcessSetChoice();
    RefreshAll();
}

void DlgSpotCTable::NewColor() {
    const std::vector<int> rows = selectedRows();
    const int model = rows.empty() ? -1 : rows[0];
    if (model >= 0)
        DeselectListItems(m_listColors, model);
    // The first selected row serves as the model for the new colour, and -1 stands for none. The
    // returned row goes to FillList, which writes and selects it.
    const int added = table_->addUnique("NewColor", model);
    FillList(added, ListRows::Rewritten);
    UpdateControls();
    // With the whole name selected, typing replaces the placeholder name at once.
    m_textName->SelectAll();
}

void DlgSpotCTable::RemoveColors() {
    long i = m_listColors->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    while (i >= 0) {
        m_listColors->DeleteItem(i);
        table_->removeAt(int(i));
        // The rows below have moved up by one, so the search resumes at the same index. With rows
        // 1 and 2 selected, deleting 1 turns 2 into 1, and the search after 0 finds it. For row 0
        // it restarts from -1.
        i = m_listColors->GetNextItem(i - 1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }
    // The swatches follow the rows that moved up.
    imageList_->RemoveAll();
    FillList(-1, ListRows::Rewritten);
    UpdateControls();
}

void DlgSpotCTable::CopyColors() {
    // The constructor keeps the caller's table only for modes from kColorTableImport upwards, so
    // the other modes end here.
    if (!callerTable_)
        return;
    if (mode_ == kColorTableImport || mode_ == kColorTablePick) {
        // The caller's table outlives this dialog and its table_, hence the Copied entry mode.
        for (int row : selectedRows())
            callerTable_->add(table_->at(row), SColTable::InkEntry::Copied);
    } else if (mode_ == kColorTableExport) {
        // Entries that the caller's table also has are removed first, so the merge brings in the
        // caller's version of them. clear() must come last, because both steps before it read that
        // table. The result stays in memory until SaveTable writes it.
        table_->removeAll(*callerTable_);
        table_->merge(*callerTable_, SColTable::Merged::All);
        callerTable_->clear();
        FillList(-1, ListRows::Emptied);
        if (table_->getCount() > 0)
            m_listColors->EnsureVisible(table_->getCount() - 1);
        m_btnCopy->Enable(false);
    }
}

void DlgSpotCTable::SetSelectedValue(int which, int index) {
    // An empty choice, as shown for differing rows, must not overwrite anything.
    if (index == wxNOT_FOUND)
        return;
    for (int row : selectedRows()) {
        SColor* c = table_->at(row);
        if (!c)
            continue;
        if (which == kTypeChoice) {
            // The reverse of ctabTypeIndex: position 4 stands for kColorDieline, the others are
            // the type value itself.
            const int type = index == 4 ? int(kColorDieline) : index;
            if (c->getType() != type) {
                c->setType(type);
                SetTypeCell(row);
            }
        } else if (which == kOverprintChoice) {
            if (c->getOverprint() != index) {
                c->setOverprint(index);
                SetOverprintCell(row);
            }
        } else if (c->getIntent() != index) {
            // The position is stored as it is, so "from PDF" becomes 4, which ctabIntentIndex
            // shows at position 4 again.
            c->setIntent(index);
            SetIntentCell(row);
        }
    }
}

void DlgSpotCTable::ShowColorModel() {
    const std::vector<int> rows = selectedRows();
    // Changes only the display of the values. The colour itself is converted in SetColorValue,
    // once a value is entered under the chosen model.
    if (rows.size() == 1)
        colorDef_.SetColor(table_->at(rows[0]), m_choiceModel->GetSelection(),
                           table_->getProcessTable());
}

int DlgSpotCTable::SearchColor(const wxString& text) const {
    // Empty text would be contained in every name and select the first row.
    if (text.empty())
        return -1;
    return table_->findContaining(text.utf8_str(), 0);
}

void DlgSpotCTable::OnChar(wxKeyEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (entry) {
        // The key has not reached the field yet, so the text is worked out as it will be
        // afterwards. Reading the field itself would lag one character behind.
        const wxString after = PreviewTextAfterKey(event.GetKeyCode(), entry);
        if (entry->GetId() == kNewName) {
            m_btnSave->Enable(!after.empty());
        } else if (entry->GetId() == kSearch) {
            DeselectListItems(m_listColors, -1);
            const int row = SearchColor(after);
            if (row >= 0) {
                // Selects the row without moving the focus, so typing in the search field can
                // continue.
                m_listColors->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                m_listColors->EnsureVisible(row);
            }
        }
    }
    // Without Skip() the character would not arrive in the field.
    event.Skip();
}

void DlgSpotCTable::OnTextEvent(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // Only text that the user changed is taken over; passing through a field must not rewrite or
    // convert the colour.
    if (entry && entry->IsModified()) {
        const int id = entry->GetId();
        if (id == kNewName) {
            m_btnSave->Enable(
                !KVUITextPathCtrl::GetPath(m_textNewName, TextBuffer::Untouched).empty());
        } else if (id != kSearch) {
            const std::vector<int> rows = selectedRows();
            if (rows.size() == 1) {
                // The eight value fields have consecutive ids from kFirstValue, so the id gives
                // the component index.
                if (id >= kFirstValue && id < kFirstValue + 8) {
                    auto* value = dynamic_cast<KVUIPercentCtrl*>(entry);
                    if (value)
                        SetColorValue(rows[0], id, value->GetAbsoluteValue());
                } else if (id == kColorName) {
                    RenameColor(rows[0]);
                }
            }
        }
        // Resets the mark so that the next focus event does not apply the same text again.
        entry->SetModified(false);
    }
    event.Skip();
}

void DlgSpotCTable::SetColorValue(int row, int entryId, double value) {
    SColor* c = table_->at(row);
    if (!c)
        return;
    const int k = entryId - kFirstValue;
    // An index outside the component array would write past values below.
    if (k < 0 || k >= SColor::kMaxComponents)
        return;
    bool converted = false;
    // Entering a value commits the colour to the model on display. The conversion has to come
    // before the components are read, because it changes their number and meaning.
    switch (m_choiceModel->GetSelection()) {
    case 0:
        converted = c->convertTo(4);
        break;
    case 1:
        converted = c->convertTo(0);
        break;
    case 2:
        converted = c->convertTo(3);
        break;
    case 3:
        if (table_->getProcessTable())
            converted = c->setColorants(table_->getProcessTable());
        break;
    default:
        break;
    }
    double values[SColor::kMaxComponents] = {};
    // Starts from the current components, so a single entry changes and the others keep their
    // values.
    std::copy(c->getComponents(), c->getComponents() + c->getComponentCount(), values);
    // The fields show percent but the colour stores fractions: 45 becomes 0.45. Lab values are
    // stored as entered, so 45 stays 45.
    values[k] = c->IsLab() ? value : value / 100.0;
    c->setComponents(values);
    // The Lab value kept with the colour no longer fits the changed component, so it is
    // overwritten with a value outside the Lab range.
    const double unset[3] = {-1000, -1000, -1000};
    c->setLabValue(unset);
    if (converted)
        SetModelCell(row);
    colorDef_.UpdateSwatch(c);
    SetRowCells(row);
}

void DlgSpotCTable::RenameColor(int row) {
    SColor* c = table_->at(row);
    if (!c)
        return;
    std::string text = m_textName->GetValue().utf8_string();
    // Brings reserved names to their fixed spelling whatever the case typed, so "cyan" becomes
    // "Cyan".
    for (const char* reserved : {"All", "None", "Cyan", "Magenta", "Yellow", "Black"})
        if (strcasecmp(text.c_str(), reserved) == 0) {
            text = reserved;
            break;
        }
    if (text.empty() || (c->getName() && text == c->getName()))
        return;
    // Names are unique within a table; for one already in use the field returns to the old name
    // and the colour stays unchanged.
    if (table_->find(text.c_str())) {
        m_textName->ChangeValue(InkNameText(c->getName()));
        return;
    }
    c->setName(text.c_str());
    m_textName->ChangeValue(wxString::FromUTF8(text));
    SetRowCells(row);
}

// Checks the name, writes the table, reads the file back and updates the book list, in that order.
// Each path that returns true also sets saved, and the failures after a name is known show a
// message first.
bool DlgSpotCTable::SaveTable() {
    ColorBookList* list = bookList();
    std::string name = mode_ == kColorTableNew
                           ? KVUITextPathCtrl::GetPath(m_textNewName, TextBuffer::Untouched)
                           : noTables_ ? std::string()
                                       : m_choiceTable->GetStringSelection().utf8_string();
    // Without a name there is no table to write, and the call counts as done.
    if (name.empty()) {
        saved = true;
        return true;
    }
    // The table's name is one plain file name of the pool.
    const bool plain = name != "." && name != ".." &&
                       name.find_first_of("/\\:") == std::string::npos;
    if (!plain) {
        ShowMessageDlg(this,
                       wxString::FromUTF8(FormatWithText(AppText("IDS_CTabNameNotPlain").c_str(),
                                                         name.c_str(), 1023)),
                       wxOK | wxICON_ERROR);
        return false;
    }
    if (mode_ == kColorTableNew && list) {
        for (int i = 0; i < list->count(); ++i) {
            const ColorBookFile* book = list->at(i);
            // With master data the names are compared without regard to case; otherwise the name
            // is matched against the file names of the books.
            const bool clash = IsMasterDataUsed()
                                   ? strcasecmp(book->getName().c_str(), name.c_str()) == 0
                                   : MatchesTableFileName(name.c_str(), book->fileName().c_str());
            if (clash) {
                ShowMessageDlgId(this, "IDS_CTabNameExists", wxOK | wxICON_ERROR);
                return false;
            }
        }
    }
    if (!toolData_) {
        saved = true;
        return true;
    }
    const std::string pool = GetColorPoolFolder();
    // The two parts are joined as they are, so the folder has to end with its separator.
    const std::string path = pool + name;
    // A save never writes over the file of another entry of the list.
    if (list)
        for (int i = 0; i < list->count(); ++i)
            if (i != tableIndex_ || mode_ == kColorTableNew)
                if (MatchesTableFileName(name.c_str(), list->at(i)->fileName().c_str()) &&
                    (mode_ == kColorTableNew || list->at(i)->getName() != name)) {
                    // For a new table any matching file name leads here. For an existing one it
                    // takes a match at another index whose book also has a different name.
                    ShowMessageDlg(
                        this,
                        wxString::FromUTF8(FormatWithText(AppText("IDS_CTabSaveFailed").c_str(),
                                                          name.c_str(), 1023)),
                        wxOK | wxICON_ERROR);
                    return false;
                }
    // The empty pool is tested first, since the path would then be a bare name relative to the
    // working directory.
    if (pool.empty() || !table_->writeXML(FilePath(path.c_str()), SColor::XMLNames::ToUtf8)) {
        ShowMessageDlg(this,
                       wxString::FromUTF8(FormatWithText(AppText("IDS_CTabSaveFailed").c_str(),
                                                         name.c_str(), 1023)),
                       wxOK | wxICON_ERROR);
        return false;
    }
    // Read before the list changes, so the replaced book keeps its setting. Without an index the
    // book is enabled.
    const auto use =
        tableIndex_ < 0 || !list ? ColorBookList::Use::Enabled : list->useAt(tableIndex_);
    int status = 0;
    // Reads the written file back from disk; its status, not the success of the write alone,
    // decides whether the list takes it.
    auto book = std::make_unique<ColorBookFile>(path.c_str(), &status);
    // A new table has no colours yet: the book reads back as one without entries (4), which
    // the list holds as it holds a server's empty books.
    if ((status == 0 || status == 4) && list) {
        ShowBusyCursor(true);
        // Null if the tool's data is of another kind, in which case the server calls are skipped.
        auto* model = dynamic_cast<SpotData*>(toolData_);
        if (mode_ == kColorTableNew) {
            list->add(std::move(book), use);
            // The new book was added at the end, so its index is the count minus one.
            if (IsMasterDataUsed() && model)
                model->ServerInsertTable(list->count() - 1);
        } else {
            // Replacing in place keeps the other indices valid, tableIndex_ among them.
            list->replace(tableIndex_, std::move(book), use);
            if (IsMasterDataUsed() && model)
                model->ServerUpdateTable(tableIndex_);
        }
        ShowBusyCursor(false);
        saved = true;
        return true;
    }
    if (status == 2 || status == 3) {
        // The unreadable file goes aside, never over a file already there (an occupied
        // ".invalid" leaves both as they are).
        FileSys::moveFile(path, path + ".invalid");
    }
    // Adds the status to the name for the message, such as "Spots (3)".
    const std::string what = name + " (" + std::to_string(status) + ")";
    ShowMessageDlg(this,
                   wxString::FromUTF8(
                       FormatWithText(AppText("IDS_CMM_GlobColInfo").c_str(), what.c_str(), 1023)),
                   wxOK | wxICON_ERROR);
    return false;
}

int ShowSpotColorTableDialog(wxWindow* parent, DialogData* model, int mode, int tableIndex,
                             SColTable* callerTable, bool* saved) {
    auto* dialog = new DlgSpotCTable(parent, model, mode, tableIndex, callerTable);
    const int result = ShowModalDialog(dialog);
    // Has to be read before Destroy(), while the dialog still exists. The caller may pass null if
    // it does not need the answer.
    if (saved)
        *saved = dialog->saved;
    dialog->Destroy();
    return result;
}

namespace {

// The tool offers its editor to the other tools when the plug-in loads.
const bool gSpotColorTableRegistered =
    (RegisterColorTableDialog(&ShowSpotColorTableDialog), true);

} // namespace
