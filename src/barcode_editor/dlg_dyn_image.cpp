/*
 * Edits one picture mark whose image comes from a record field, a folder or a single file, and
 * keeps mark, controls and preview in step. A change of source goes from the handler into the
 * mark, then the picture is loaded, the preview redrawn and a numbered change code sent. The path
 * fields are filled again from the mark, so they show what it took. Position and size are held
 * here as 1/72 of the numbers in the fields, and records count from 0 in the mark but from 1 on
 * screen. With the editor flag set, the file is the one source offered.
 */
#include "barcode_editor/dlg_dyn_image.h"

#include <algorithm>
#include <climits>

#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>

#include "barcode_editor/barcode_preview.h"
#include "base/any_info.h"
#include "base/file_path.h"
#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/pdf_forms_list.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/report_list.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_run_context.h"
#include "view/gev_event_handler.h"
#include "view/qvx_double_ctrl.h"
#include "view/qvx_system.h"

namespace {

// The type number handed to BarcodeData::Create for the page's mark.
constexpr int kImageType = 60;

wxString DlgDynImageRange(int n) {
    return wxString::Format("1..%d", n);
}

// The preview field's shown number: the field keeps no other copy of it.
int DlgDynImageShown(wxTextCtrl* field) {
    // Text that is not a whole number counts as 1. The qualified call reads the raw text instead
    // of a number from the field's own class.
    long v = 0;
    return field->wxTextCtrl::GetValue().ToLong(&v) ? int(v) : 1;
}

// True in the mode where the field and folder sources are disabled and the record slot row is
// hidden.
bool DlgDynImageDevice() {
    return QVXSystem::Instance().GetEditorFlag() != 0;
}

} // namespace

DlgDynImage::DlgDynImage(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify)
    : RCImage(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxString()),
      DlgBarCodeBase(manager, notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    for (wxWindow* w : m_upperPanel->GetChildren())
        w->SetFont(normal);
    m_listMessages->SetFont(normal);
    const std::pair<wxWindow*, const char*> heads[] = {
        {m_radioPlaceholder, "IDS_DLG_FILE_FROM_PLACEHOLDER"},
        {m_radioFolder, "IDS_DLG_IMAGES_FROM_PATH"},
        {m_radioFile, "IDS_DLG_IMAGE_FROM_FILE"},
        {m_headPosition, "IDS_DLG_POSITION"},
        {m_headSize, "IDS_DLG_SIZE"}};
    for (const auto& [w, key] : heads) {
        w->SetFont(bold);
        w->SetLabel(util_.GetText(key));
    }
    const std::pair<wxWindow*, const char*> labels[] = {
        {m_labelField, "IDS_DLG_FIELD_IDENT"},
        {m_labelWidth, "IDS_DLG_WIDTH"},
        {m_labelHeight, "IDS_DLG_HEIGHT"},
        {m_checkProportional, "IDS_DLG_GM_PROP"},
        {m_labelRecordSlot, "IDS_DLG_RECORD_ASSIGN"},
        {m_labelPreview, "IDS_DLG_RECORD_PREVIEW"}};
    for (const auto& [w, key] : labels)
        w->SetLabel(util_.GetText(key));
    util_.SetToolTip(m_labelRecordSlot, "IDS_TT_BC_RECORD_ASSIGN");
    m_radioFile->SetValue(true);
    m_previewRecord->SetValue(1);
    m_spinPreview->SetValue(1);
    m_preview->SetMaxSize(wxSize(-1, 200));
    ReadPreferences();
    m_checkProportional->SetValue(proportional_);
    m_listMessages->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 240);
    // The list gets its column first, then becomes the page's message list. The run context points
    // at that same list and is passed to the preview, so the list must be set before the next two
    // lines.
    setMessageList(std::make_unique<ReportWxList>(m_listMessages));
    context_->reportList = messageList();
    m_preview->setRunContext(context_.get());

    for (int id : {1092, 1095})
        Bind(wxEVT_BUTTON, &DlgDynImage::OnButton, this, id);
    Bind(wxEVT_CHECKBOX, &DlgDynImage::OnButton, this, 1096);
    Bind(wxEVT_CHOICE, &DlgDynImage::OnChoice, this, 1089);
    // Bound without an id, so one handler gets the radio buttons and tells them apart by event id.
    Bind(wxEVT_RADIOBUTTON, &DlgDynImage::OnRadio, this);
    m_spinPreview->Bind(wxEVT_SPIN_UP, &DlgDynImage::OnSpinUp, this);
    m_spinPreview->Bind(wxEVT_SPIN_DOWN, &DlgDynImage::OnSpinDown, this);
    Fit();

    const std::string prefs =
        prefsPath_.getPath().empty() ? std::string() : prefsPath_.nativePath();
    // With no preferences path the mark is created from a null settings path instead of an empty
    // string.
    current_.reset(BarcodeData::Create(kImageType, prefs.empty() ? nullptr : prefs.c_str()));
    if (BarcodeDataImage* img = image()) {
        // The mark gets its mark set, and in editor mode is made compatible with it, before the
        // picture is loaded for the first time.
        img->SetMarkSet(manager_ ? manager_->markSet() : nullptr);
        if (DlgDynImageDevice() && manager_)
            img->MakeVDPCompatible(manager_->markSet());
        loadPicture();
    }
    // The field choice must be filled before UpdateControls, which looks up the mark's field name
    // in it.
    UpdateMarkList();
    UpdateControls();
    setSplitter(m_splitter);
    // As on the barcode panel: the message pane keeps its height through passing sizes, and
    // GTK's list with its scroll bars is never allocated below its least height.
    m_splitter->SetSashGravity(1.0);
    m_splitter->SetMinimumPaneSize(
        std::max(m_splitter->GetMinimumPaneSize(), m_lowerPanel->GetBestSize().y));
    // Shows what the manager collected before or during construction; this needs the message list
    // set above.
    showDocumentMessages();
}

DlgDynImage::~DlgDynImage() {
    // The context holds a plain pointer to the message list, so it is cleared before the base
    // classes and their members are destroyed.
    context_->reportList = nullptr;
}

BarcodeDataImage* DlgDynImage::image() const {
    // The cast is sound only because IsImage is tested first. The result is null when there is no
    // mark or it is of another kind, so callers test it before use.
    return current_ && current_->IsImage() ? static_cast<BarcodeDataImage*>(current_.get())
                                           : nullptr;
}

void DlgDynImage::showDocumentMessages() {
    // Moves the manager's collected messages to the message list. Clearing them afterwards keeps
    // the next call from showing the same ones twice.
    if (!manager_ || manager_->info().count() == 0)
        return;
    context_->ShowInfoMessages(manager_->info(), -1);
    manager_->info().clear();
}

bool DlgDynImage::hasRecords() const {
    VDPMarkSet* set = manager_ ? manager_->markSet() : nullptr;
    // Both counts must be above zero: a source without records gives the field choice nothing to
    // show.
    return set && set->countSources() > 0 && set->recordCount() > 0;
}

void DlgDynImage::sendEvent(const wchar_t* name) {
    if (notify_)
        notify_->Event(name, 0, 0, 0);
}

void DlgDynImage::sendUpdateListWhenSelected() {
    // The list is told to update only when the manager has a selection; otherwise the change stays
    // within the page.
    if (manager_ && manager_->HasSelection())
        sendEvent(L"UpdateBCList");
}

void DlgDynImage::loadPicture() {
    // Loads the picture for the mark's present source and index. It does not redraw, so callers
    // follow it with UpdatePreview where the picture may have changed.
    if (BarcodeDataImage* img = image())
        img->LoadPicture(manager_ ? manager_->tool() : nullptr);
}

int DlgDynImage::ReadPreferences() {
    PREFInt e;
    if (!e.Init(L"BCPropScale", Preferences::Instance()) || e.Get() < 0)
        e.Set(1);
    return 0;
}

void DlgDynImage::WritePreferences() {
    PREFInt e;
    e.Init(L"BCPropScale", Preferences::Instance());
    e.Set(proportional_ ? 1 : 0);
    // The settings go to the same path from which the constructor creates the mark, and are
    // skipped when there is no path.
    if (current_ && !prefsPath_.getPath().empty())
        current_->WriteSettingsFile(prefsPath_.nativePath().c_str());
}

void DlgDynImage::showPath(KVUITextPathCtrl* field, const FilePath& path) {
    KVUITextPathCtrl::SetFolder(field, path.wide(), TextBuffer::Untouched);
    // With the caret at the end, a path too long for the field shows its file name rather than its
    // first folders.
    field->SetInsertionPointEnd();
    field->ShowPosition(field->GetLastPosition());
    // An empty path counts as missing. The text colour is set on each call, so a red path turns
    // normal again once the file or folder is there.
    const bool exists = !path.empty() && path.exists();
    field->SetForegroundColour(exists ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                      : *wxRED);
    field->Refresh();
}

void DlgDynImage::showPaths() {
    if (BarcodeDataImage* img = image()) {
        showPath(m_pathFolder, img->GetFolderPath());
        showPath(m_pathFile, img->GetImagePath());
    }
}

void DlgDynImage::refreshSizeFields() {
    BarcodeDataImage* img = image();
    if (!img)
        return;
    double box[4];
    GEVPoint size;
    // The real box of a loaded picture wins over the mark's symbol size. A box from 0,0 to 144,72
    // gives a size of 2 by 1, which SetSize multiplies by 72 again to show 144 and 72.
    if (img->HasPicture() && img->GetImageBox(box)) {
        size.x = (box[2] - box[0]) / 72;
        size.y = (box[3] - box[1]) / 72;
    } else {
        size.x = img->GetSymbolWidth() / 72;
        size.y = img->GetSymbolHeight() / 72;
    }
    SetSize(size, Fields::Enabled);
}

void DlgDynImage::enableSourceControls() {
    // The three radio buttons decide which source's controls can be used. The path field of the
    // file source is not touched here, only its button.
    const bool field = m_radioPlaceholder->GetValue();
    const bool folder = m_radioFolder->GetValue();
    const bool file = m_radioFile->GetValue();
    m_labelField->Enable(field);
    m_choiceField->Enable(field);
    m_pathFolder->Enable(folder);
    m_buttonFolder->Enable(folder);
    m_buttonFile->Enable(file);
    // The preview controls make sense only with more than one image; a mark without a picture or
    // with a single one disables them.
    const bool several = image() && image()->GetImageCount() > 1;
    for (wxWindow* w :
         {static_cast<wxWindow*>(m_labelPreview), static_cast<wxWindow*>(m_spinPreview),
          static_cast<wxWindow*>(m_previewRecord), static_cast<wxWindow*>(m_labelPreviewRange)})
        w->Enable(several);
}

void DlgDynImage::showCurrentRecord() {
    if (BarcodeDataImage* img = image()) {
        // The mark's index starts at 0, so index 4 shows as 5. Field and spin button are set
        // together to keep them equal.
        m_previewRecord->SetValue(img->GetImageIndex() + 1);
        m_spinPreview->SetValue(img->GetImageIndex() + 1);
    }
}

void DlgDynImage::UpdateControls() {
    BarcodeDataImage* img = image();
    if (!img)
        return;
    const bool device = DlgDynImageDevice();
    const wxString field = wxString::FromUTF8(img->GetFieldName());
    // The search is case sensitive and is skipped for an empty name.
    const int at = field.empty() ? wxNOT_FOUND : m_choiceField->FindString(field, true);
    // Without a match the first entry is selected in the control only; the mark's field name stays
    // as it is.
    if (m_choiceField->GetCount() > 0)
        m_choiceField->SetSelection(at == wxNOT_FOUND ? 0 : at);
    // Editor mode shows the file source whatever the mark holds. Setting a radio button from code
    // raises no event, so OnRadio does not run and nothing is sent.
    const int kind = device ? BarcodeDataImage::kSourceFile : img->GetSource();
    (kind == BarcodeDataImage::kSourceField    ? m_radioPlaceholder
     : kind == BarcodeDataImage::kSourceFolder ? m_radioFolder
                                               : m_radioFile)
        ->SetValue(true);
    showPaths();
    // Disabled position fields show 0 because no single mark is selected; they must not be filled
    // with the kept position.
    if (m_x->IsEnabled()) {
        m_x->SetValue(position_.x * 72);
        m_y->SetValue(position_.y * 72);
    }
    refreshSizeFields();
    enableSourceControls();
    UpdateRecordAssignment();
    UpdateRecordPreview();
    const bool records = hasRecords();
    // The field source needs records to read from, the folder source does not. Both are closed in
    // editor mode.
    m_radioPlaceholder->Enable(!device && records);
    m_radioFolder->Enable(!device);
}

void DlgDynImage::RefreshPreview(int count) {
    m_preview->Refresh();
    // A position belongs to exactly one selected mark. With none or several selected the fields go
    // to 0 and the messages are cleared.
    if (!manager_ || !manager_->list() || manager_->list()->CountSelected() != 1) {
        SetPosition(GEVPoint{}, Fields::Disabled);
        ClearMessages();
    }
    m_recordSlot->Enable(count > 0);
}

void DlgDynImage::UpdateRecordSource() {
    const bool records = hasRecords();
    // Called for a change in the records, this opens or closes the field source and shows the path
    // again, since the picture's file may depend on the record.
    m_radioPlaceholder->Enable(!DlgDynImageDevice() && records);
    if (BarcodeDataImage* img = image())
        showPath(m_pathFile, img->GetImagePath());
}

void DlgDynImage::UpdatePreview() {
    if (current_)
        m_preview->ShowBarcode(*current_);
}

void DlgDynImage::SetPosition(const GEVPoint& position, Fields fields) {
    const bool enable = fields == Fields::Enabled;
    m_x->Enable(enable);
    m_y->Enable(enable);
    // Disabling shows 0 but leaves position_ at its last value. When enabled, a position of 0.5 is
    // shown as 36.
    if (enable) {
        position_ = position;
        m_x->SetValue(position_.x * 72);
        m_y->SetValue(position_.y * 72);
    } else {
        m_x->SetValue(0);
        m_y->SetValue(0);
    }
}

void DlgDynImage::SetSize(const GEVPoint& size, Fields fields) {
    const bool enable = fields == Fields::Enabled;
    m_width->Enable(enable);
    m_height->Enable(enable);
    // As with the position, disabling blanks the fields to 0 and keeps size_, which later serves
    // as the old size for proportional scaling.
    if (enable) {
        size_ = size;
        m_width->SetValue(size_.x * 72);
        m_height->SetValue(size_.y * 72);
    } else {
        m_width->SetValue(0);
        m_height->SetValue(0);
    }
}

void DlgDynImage::UpdateMarkList() {
    // Read before Clear, which drops the selection along with the items.
    const wxString remembered = m_choiceField->GetStringSelection();
    m_choiceField->Clear();
    ResetRecordSlot(m_recordSlot, m_preview);
    UpdateRecordAssignment();
    if (VDPMarkSet* set = manager_ ? manager_->markSet() : nullptr)
        for (int32_t i = 0; i < set->count(); ++i) {
            const VDPMark* m = set->at(i);
            // Only named marks of the field type can serve as an image source.
            if (m && m->getType() == VDPMark::kField && m->name())
                m_choiceField->Append(wxString::FromUTF8(m->name()));
        }
    // An empty choice has no item 0 to select.
    if (m_choiceField->GetCount() == 0)
        return;
    const int at = remembered.empty() ? wxNOT_FOUND : m_choiceField->FindString(remembered, true);
    // The earlier field is selected again if it still exists, otherwise the first one. The mark
    // itself is not changed by this.
    m_choiceField->SetSelection(at == wxNOT_FOUND ? 0 : at);
}

void DlgDynImage::UpdateRecordPreview() {
    BarcodeDataImage* img = image();
    if (!img)
        return;
    const int n = img->GetImageCount();
    // The first label stands for the whole group, so the four controls are touched only when their
    // state has to change.
    if (m_labelPreview->IsEnabled() != (n > 1))
        for (wxWindow* w :
             {static_cast<wxWindow*>(m_labelPreview), static_cast<wxWindow*>(m_spinPreview),
              static_cast<wxWindow*>(m_previewRecord), static_cast<wxWindow*>(m_labelPreviewRange)})
            w->Enable(n > 1);
    // When the manager has a record, the mark follows the preview record of the set in slot 0
    // before the index is shown below.
    if (manager_ && manager_->HasRecord())
        if (VDPMarkSet* set = manager_->slotSet(0))
            img->SelectImage(set->getPreviewRecord(), BarcodeData::ImageSource::Kept);
    // After the step above the label is enabled exactly when n is above 1, so the ranges are never
    // set for zero images or one.
    if (m_labelPreviewRange->IsEnabled()) {
        const wxString range = DlgDynImageRange(n);
        if (range != m_labelPreviewRange->GetLabel()) {
            m_labelPreviewRange->SetLabel(range);
            m_upperPanel->Layout();
        }
        m_previewRecord->SetRange(1, n);
        m_spinPreview->SetRange(1, n);
    } else if (!m_labelPreviewRange->GetLabel().empty()) {
        // A single picture has no range to show.
        m_labelPreviewRange->SetLabel(wxString());
        m_upperPanel->Layout();
    }
    // Must be read before showCurrentRecord overwrites the spin button: it is the record shown so
    // far.
    const int before = m_spinPreview->GetValue();
    showCurrentRecord();
    // Loads and redraws only when the index has moved. If the spin button stood at 3 and the mark
    // is now at index 4, the difference of 5 and 3 brings in the new picture.
    if (img->GetImageIndex() + 1 != before) {
        loadPicture();
        UpdatePreview();
    }
}

void DlgDynImage::UpdateRecordAssignment() {
    const bool visible = !DlgDynImageDevice();
    // The layout is redone only on a real change of visibility.
    if (visible != m_labelRecordSlot->IsShown()) {
        m_labelRecordSlot->Show(visible);
        m_recordSlot->Show(visible);
        m_labelRecordRange->Show(visible);
        m_upperPanel->Layout();
    }
    if (!visible || !current_)
        return;
    // The highest slot in use counts from 0 here, and 0 also stands in when there is no manager.
    const int m = manager_ ? manager_->GetMaxNUpSlot(BarcodePDFManager::Barcodes::All) : 0;
    const wxString range = DlgDynImageRange(m + 1);
    if (range != m_labelRecordRange->GetLabel()) {
        m_labelRecordRange->SetLabel(range);
        m_upperPanel->Layout();
    }
    // The field accepts one slot more than the label names, so a new slot can be opened: with m at
    // 2 the label reads 1..3 and the field takes 1 to 4.
    m_recordSlot->SetRange(1, m + 2);
    ShowSharedRecordSlot(m_recordSlot);
}

// Common end of a source change. The caller has already put the source into the mark and loaded
// the picture. The code tells the receiver what changed: 90 for the field source, 93 for a switch
// to folder or file.
void DlgDynImage::afterSourceChange(int code) {
    UpdatePreview();
    SendDataChanged(code);
    enableSourceControls();
    if (BarcodeDataImage* img = image())
        showPath(m_pathFile, img->GetImagePath());
    // May select another image and load it, so the size and the record number are refreshed after
    // it.
    UpdateRecordPreview();
    refreshSizeFields();
    showCurrentRecord();
    sendUpdateListWhenSelected();
    showDocumentMessages();
}

void DlgDynImage::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgDynImage::OnTextEvent");
    // The focus event must go on to the control, whose own focus handling would otherwise be cut
    // off.
    event.Skip();
    auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    BarcodeDataImage* img = image();
    // Only text edited by the user is taken over. Setting a value from code clears the modified
    // flag, so leaving a field the page itself filled does nothing.
    if (!text || !text->IsModified() || !img)
        return;
    // A new entry makes earlier warnings stale.
    if (messageList() && messageList()->HasLevel(kReportWarning))
        ClearMessages();
    switch (event.GetId()) {
    case 1025: {
        const int v = m_recordSlot->GetValue();
        if (v == INT_MIN)
            break;
        // The field counts from 1 and the mark from 0, so slot 3 on screen is record id 2. Mark
        // and manager get the same number.
        img->SetRecordId(v - 1);
        if (manager_)
            manager_->SetSelectedNUpSlot(v - 1);
        SendDataChanged(100);
        if (manager_ && manager_->HasRecord())
            sendEvent(L"UpdateBarcodePreview");
        UpdateRecordAssignment();
        break;
    }
    case 1028: {
        const int v = m_previewRecord->GetValue();
        if (v == INT_MIN)
            break;
        // stepPreview sets the text field but not the spin button, so the spin button is set here.
        m_spinPreview->SetValue(v);
        stepPreview(v - 1);
        break;
    }
    case 1082:
    case 1083: {
        QVXLenCtrl* field = event.GetId() == 1082 ? m_x : m_y;
        const double v = field->GetValue();
        // Without a usable value the stored position stays and no event is sent.
        if (v == kQVXNoValue)
            break;
        (event.GetId() == 1082 ? position_.x : position_.y) = v / 72;
        sendEvent(L"BarcodePositionChanged");
        break;
    }
    case 1084:
    case 1085: {
        const bool width = event.GetId() == 1084;
        QVXLenCtrl* field = width ? m_width : m_height;
        const double v = field->GetValue();
        if (v == kQVXNoValue)
            break;
        double& changed = width ? size_.x : size_.y;
        double& other = width ? size_.y : size_.x;
        // The old value must be kept before it is overwritten, as the ratio for the other side
        // comes from it.
        const double old = changed;
        changed = v / 72;
        // Without a size yet (no picture) there is no ratio to keep.
        if (proportional_ && old > 0) {
            // With a size of 2 by 1 and 288 typed as the width, changed becomes 4, the height
            // becomes 1 * 4 / 2 = 2 and its field shows 144.
            other *= changed / old;
            (width ? m_height : m_width)->SetValue(other * 72);
        }
        sendEvent(L"DynImageSizeChanged");
        break;
    }
    case 1091: {
        FilePath path;
        path.assignUtf8(KVUITextPathCtrl::GetPath(m_pathFolder, TextBuffer::Untouched).c_str());
        // The refresh runs only when the mark takes the folder. The path field is rewritten from
        // the mark in both cases, so a refused entry does not remain on screen.
        if (img->SetFolder(path)) {
            loadPicture();
            UpdatePreview();
            SendDataChanged(91);
            enableSourceControls();
            showPath(m_pathFile, img->GetImagePath());
            UpdateRecordPreview();
            refreshSizeFields();
            showCurrentRecord();
            sendUpdateListWhenSelected();
        }
        showPath(m_pathFolder, img->GetFolderPath());
        showDocumentMessages();
        break;
    }
    case 1094:
        // A typed file counts only while the file source is chosen. With the other sources the
        // field just displays the current picture's path, which is put back.
        if (m_radioFile->GetValue())
            offerImageFile(
                wxString::FromUTF8(KVUITextPathCtrl::GetPath(m_pathFile, TextBuffer::Untouched)));
        else
            showPath(m_pathFile, img->GetImagePath());
        break;
    default:
        break;
    }
}

void DlgDynImage::offerImageFile(const wxString& path) {
    BarcodeDataImage* img = image();
    if (!img)
        return;
    FilePath file;
    file.assignUtf8(path.utf8_string().c_str());
    // Typed and chosen files both come through here. A refused file skips loading and sending, but
    // its path is still replaced by the mark's and any messages are shown.
    if (img->SetImageFile(file)) {
        loadPicture();
        UpdatePreview();
        SendDataChanged(92);
        refreshSizeFields();
        sendUpdateListWhenSelected();
    }
    showPath(m_pathFile, img->GetImagePath());
    showDocumentMessages();
}

void DlgDynImage::stepPreview(int record) {
    BarcodeDataImage* img = image();
    if (!img)
        return;
    // With a record in the manager the whole preview moves along, and the last event then asks for
    // a new barcode preview instead of reporting a changed selection.
    const bool preview = manager_ && manager_->HasRecord();
    if (preview)
        manager_->SetRecord(record);
    img->SelectImage(record, BarcodeData::ImageSource::Kept);
    loadPicture();
    // The number is read back from the mark rather than taken from the argument, so the field
    // shows the image really selected.
    m_previewRecord->SetValue(img->GetImageIndex() + 1);
    m_previewRecord->SelectAll();
    showPath(m_pathFile, img->GetImagePath());
    UpdatePreview();
    SendDataChanged(94);
    sendEvent(preview ? L"UpdateBarcodePreview" : L"SelectionChanges");
    showDocumentMessages();
}

void DlgDynImage::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgDynImage::OnChoice");
    event.Skip();
    BarcodeDataImage* img = image();
    // Only the field choice, id 1089, is handled here.
    if (!img || event.GetId() != 1089)
        return;
    img->SetFieldSource(m_choiceField->GetStringSelection().utf8_string().c_str());
    loadPicture();
    afterSourceChange(90);
}

bool DlgDynImage::chooseFolder() {
    BarcodeDataImage* img = image();
    // Returns true only when a folder was chosen, taken by the mark and its picture loaded.
    // Sending the change and refreshing the controls is left to the caller.
    if (!img)
        return false;
    DialogWxFile folders(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    if (folders.ChooseFolder(this, m_pathFolder, "IDS_DLG_PATH_IMAGES", nullptr, 0) != wxID_OK)
        return false;
    FilePath path;
    path.assignUtf8(folders.GetFolder().utf8_string().c_str());
    if (!img->SetFolder(path)) {
        // The dialog was given the path field, so a refused folder is replaced there by the mark's
        // own.
        showPath(m_pathFolder, img->GetFolderPath());
        return false;
    }
    loadPicture();
    return true;
}

void DlgDynImage::OnRadio(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgDynImage::OnRadio");
    event.Skip();
    BarcodeDataImage* img = image();
    if (!img)
        return;
    int code = 0;
    switch (event.GetId()) {
    case 1088:
        img->SetFieldSource(m_choiceField->GetStringSelection().utf8_string().c_str());
        code = 90;
        break;
    case 1090:
        // The folder source needs an existing folder, so the user is asked for one first. Without
        // one the file button is selected and the handler ends before SetSource.
        if (img->GetFolderPath().empty() || !img->GetFolderPath().exists()) {
            if (!chooseFolder()) {
                m_radioFile->SetValue(true);
                enableSourceControls();
                return;
            }
            // The new folder is reported on its own with 91; the switch of source follows with 93
            // from afterSourceChange.
            SendDataChanged(91);
            showPath(m_pathFolder, img->GetFolderPath());
        }
        img->SetSource(BarcodeDataImage::kSourceFolder);
        code = 93;
        break;
    case 1093:
        img->SetSource(BarcodeDataImage::kSourceFile);
        code = 93;
        break;
    default:
        break;
    }
    loadPicture();
    afterSourceChange(code);
}

void DlgDynImage::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgDynImage::OnButton");
    event.Skip();
    BarcodeDataImage* img = image();
    if (!img)
        return;
    switch (event.GetId()) {
    case 1092:
        // A cancelled or refused choice changes neither the source buttons nor the preview.
        if (chooseFolder()) {
            if (!m_radioFolder->GetValue())
                m_radioFolder->SetValue(true);
            UpdatePreview();
            SendDataChanged(91);
            enableSourceControls();
            showPaths();
            UpdateRecordPreview();
            refreshSizeFields();
            showCurrentRecord();
            sendUpdateListWhenSelected();
            showDocumentMessages();
        }
        break;
    case 1095: {
        const FilePath& file = img->GetImagePath();
        const FilePath& folder = img->GetFolderPath();
        const FilePath* logo =
            manager_ && manager_->markSet() ? &manager_->markSet()->getDefaultImage() : nullptr;
        // The mark set's default image is recognised by its path, so that the file dialog does not
        // open where that image lies.
        const bool isLogo = logo && !file.empty() && file.wide() == logo->wide();
        wxString start;
        if (!file.empty() && file.exists() && !isLogo)
            start = wxString(file.wide());
        else if (!folder.empty() && folder.exists() && isLogo)
            start = wxString(folder.wide());
        wxString startFolder = start, name;
        // Searches from the end: /a/b.pdf splits into the folder /a and the name b.pdf. Without a
        // slash the name stays empty.
        const int slash = start.Find('/', true);
        if (slash != wxNOT_FOUND) {
            startFolder = start.Left(size_t(slash));
            name = start.Mid(size_t(slash) + 1);
        }
        DialogWxFile files(DialogWxFile::Modality::HostModal, DialogWxFile::kPdfOrJpegFiles,
                           nullptr);
        wxString chosen;
        if (files.ShowFileDialog(this, startFolder, name, &chosen, "IDS_DLG_CHOOSE_FILE", nullptr,
                                 wxFD_OPEN | wxFD_FILE_MUST_EXIST) != wxID_OK)
            break;
        offerImageFile(chosen);
        break;
    }
    case 1096:
        // Takes effect at the next edit of width or height; the present size is not adjusted.
        proportional_ = m_checkProportional->GetValue();
        break;
    default:
        break;
    }
}

void DlgDynImage::OnSpinUp(wxSpinEvent& event) {
    DBG_TRACE_SCOPE("DlgDynImage::OnSpinUp");
    // A number still being typed is committed first, so the step starts from it and not from the
    // older record.
    DialogWxBasic::CommitFocusedTextCtrl(this);
    ClearMessages();
    const int v = DlgDynImageShown(m_previewRecord);
    // The shown number, counted from 1, is also the index of the next record counted from 0: from
    // 3 shown, stepPreview(3) shows 4. At the maximum nothing happens.
    if (v < m_spinPreview->GetMax())
        stepPreview(v);
    // The veto stops the spin button from moving by itself; the step has already been made from
    // the text field's number.
    event.Veto();
}

void DlgDynImage::OnSpinDown(wxSpinEvent& event) {
    DBG_TRACE_SCOPE("DlgDynImage::OnSpinDown");
    DialogWxBasic::CommitFocusedTextCtrl(this);
    ClearMessages();
    const int v = DlgDynImageShown(m_previewRecord);
    // One off for the count from 1 and one for the step back: from 3 shown, stepPreview(1) shows
    // 2. At the minimum nothing happens.
    if (m_spinPreview->GetMin() < v)
        stepPreview(v - 2);
    event.Veto();
}
