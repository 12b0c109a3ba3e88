// The barcode editor frame's list of the page's barcodes, the switching between its notebook
// pages and the variable-data device controls of its tool bar.
#include "barcode_editor/barcode_frame.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <gtk/gtk.h>


#include "barcode_editor/barcode_view.h"
#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/dlg_dyn_bar_code.h"
#include "barcode_editor/dlg_dyn_image.h"
#include "barcode_editor/dlg_mark.h"
#include "barcode_editor/dlg_vdp_replace.h"
#include "barcode_editor/main_event_handler.h"
#include "base/file_path.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark_set.h"
#include "toolui/base_frame_layout.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dialog_wx_file.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_system.h"

namespace {

// The detail of a list line: an image's source, else the content ("$[ ]" shows as nothing).
wxString barcodeListDetail(const BarcodeData& d, bool device) {
    if (!d.IsImage()) {
        if (d.IsPlaceholderOnly())
            return wxString();
        return wxString::FromUTF8(d.GetContent());
    }
    const std::string placeholder = d.GetMarkText() ? d.GetMarkText() : "";
    const std::string content = d.GetContent();
    if (!device && d.GetImageIndex() == 2 && placeholder.size() > 3)
        return wxString::FromUTF8(placeholder.substr(2, placeholder.size() - 3));
    return wxString::FromUTF8(content);
}

} // namespace

int BarcodeFrame::nonEmptyForm(int line) {
    PDFFormsList* forms = manager_ ? manager_->list() : nullptr;
    if (!forms)
        return -1;
    int j = 0;
    for (int i = 0; i < forms->count(); ++i) {
        if (!forms->form(i))
            continue;
        if (j == line)
            return i;
        ++j;
    }
    return -1;
}

void BarcodeFrame::UpdateBCList() {
    if (!list_)
        return;
    list_->DeleteAllItems();
    PDFBarcodeList* forms = manager_ ? manager_->barcodes() : nullptr;
    if (!forms)
        return;
    QVXDlgUtil util;
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    const std::vector<TextTripleRec>& types = DlgBarCodeBase::TypeList();
    long line = 0;
    for (int i = 0; i < forms->count(); ++i) {
        if (!forms->form(i))
            continue;
        BarcodeData* d = forms->GetBarcodeData(i);
        wxString text;
        if (d) {
            const int t = d->GetType();
            if (t == 60) {
                text = util.GetText("IDS_DLG_IMAGE");
            } else if (t >= 70) {
                text = util.GetText("IDS_DLG_TEXT");
            } else {
                text = wxString::FromUTF8(GetBarcodeTypeName(t));
                for (const TextTripleRec& r : types)
                    if (r.type == t)
                        text = wxString::FromUTF8(r.name);
            }
            text += ": " + barcodeListDetail(*d, device);
        }
        list_->InsertItem(line++, text);
    }
    FitListColumn(0);
}

void BarcodeFrame::SelectBCList() {
    if (!list_ || !manager_ || !manager_->list())
        return;
    list_->Unbind(wxEVT_LIST_ITEM_SELECTED, &BarcodeFrame::OnListSelection, this);
    list_->Unbind(wxEVT_LIST_ITEM_DESELECTED, &BarcodeFrame::OnListSelection, this);
    for (long j = 0; j < list_->GetItemCount(); ++j)
        list_->SetItemState(j, 0, wxLIST_STATE_SELECTED);
    for (long j = 0; j < list_->GetItemCount(); ++j) {
        const int f = nonEmptyForm(int(j));
        if (f >= 0 && manager_->list()->selected(f)) {
            list_->SetItemState(j, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            list_->EnsureVisible(j);
        }
    }
    list_->Refresh();
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &BarcodeFrame::OnListSelection, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &BarcodeFrame::OnListSelection, this);
}

void BarcodeFrame::OnListSelection(wxListEvent& event) {
    event.Skip();
    if (!manager_ || !manager_->list() || !view_)
        return;
    const int before = notebook_->GetSelection();
    view_->DeselectAll();
    for (long j = 0; j < list_->GetItemCount(); ++j)
        if (list_->GetItemState(j, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) {
            const int f = nonEmptyForm(int(j));
            if (f >= 0)
                manager_->list()->select(f, PDFFormsList::SlotSelection::Selected);
        }
    view_->SyncSelection(BarcodeView::SelectionFrom::Forms);
    if (handler_)
        handler_->UpdatePanels(nullptr);
    view_->InvalidateAll();
    if (notebook_->GetSelection() != before)
        list_->SetFocus();
}

void BarcodeFrame::applyInnerSash(int from) {
    DlgBarCodeBase* source = GetPanel(from);
    if (!source)
        return;
    const int sash = source->GetSashPosition();
    for (int i = 0; i < 4; ++i)
        if (i != from)
            if (DlgBarCodeBase* p = GetPanel(i))
                p->SetSashPosition(sash);
}

void BarcodeFrame::activatePage(int n) {
    if (n < 3) {
        currentTab_ = n;
        if (DlgBarCodeBase* p = GetPanel(n)) {
            p->UpdateRecordAssignment();
            p->UpdateRecordPreview();
            p->UpdatePreview();
            p->UpdateRecordSource();
            p->LastActivationStep();
        }
    } else if (n == 4 && manager_) {
        replace_->SetManager(manager_.get(), csvLoaded_ ? DlgVDPReplace::CsvFile::Loaded
                                                        : DlgVDPReplace::CsvFile::NotLoaded);
        csvLoaded_ = false;
    }
}

void BarcodeFrame::OnPageChanged(wxAuiNotebookEvent& event) {
    const int o = event.GetOldSelection();
    const int n = event.GetSelection();
    if (!manager_)
        return;
    if (o >= 0 && o <= 2 && view_) {
        view_->DeselectAll();
        view_->InvalidateAll();
    } else if (o == 3 || o == 4) {
        DialogWxBasic::CommitFocusedTextCtrl(notebook_->GetPage(size_t(o)));
    }
    if (o >= 0 && o <= 3)
        applyInnerSash(o);
    SyncPanels(o);
    if (wxToolBar* tb = ToolBar()) {
        tb->EnableTool(BaseFrameLayout::kPDFOut, n < 3);
        tb->EnableTool(BaseFrameLayout::kTemplate, n < 3);
    }
    activatePage(n);
    if (list_ && list_->GetSelectedItemCount() > 0)
        SelectBCList();
}

DlgBarCodeBase* BarcodeFrame::ShowPanelForBarcode(const BarcodeData* data) {
    if (!data || !notebook_)
        return GetPanel(-1);
    const int target = data->IsText() ? 0 : data->IsImage() ? 2 : 1;
    const int p = notebook_->GetSelection();
    if (target != p) {
        if (p >= 0 && p <= 3)
            applyInnerSash(p);
        SyncPanels(p);
        notebook_->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &BarcodeFrame::OnPageChanged, this);
        notebook_->SetSelection(size_t(target));
        notebook_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &BarcodeFrame::OnPageChanged, this);
        if (wxToolBar* tb = ToolBar()) {
            tb->EnableTool(BaseFrameLayout::kPDFOut, target < 3);
            tb->EnableTool(BaseFrameLayout::kTemplate, target < 3);
        }
        activatePage(target);
    }
    return GetPanel(-1);
}

void BarcodeFrame::SyncPanels(int page) {
    if (page == 0 || page == 1) {
        DlgBarCodeBase* from = GetPanel(page);
        DlgBarCodeBase* to = GetPanel(1 - page);
        if (from && to) {
            to->ClearState();
            std::vector<ColorEntry> colors;
            from->GetColorList(colors);
            to->UpdateColorList(colors);
            to->RefreshTextFonts();
        }
    } else if (page == 3) {
        for (int i = 0; i < 3; ++i)
            if (DlgBarCodeBase* p = GetPanel(i))
                p->RefreshContents();
    }
}

void BarcodeFrame::FitListColumn(int extra) {
    if (list_)
        list_->SetColumnWidth(0, DialogWxBasic::GetListClientWidth(list_, 0) + extra);
}

void BarcodeFrame::CreateDeviceBar() {
    if (!ToolBar())
        return;
    // With the page, view and edit tools, the auxiliary lines and the help, these controls made
    // the frame's bar wider than a screen in German at 144 dpi (and wider than the editor at
    // 96): they have a bar of their own, which shows them all and sets the frame's least width.
    deviceBar_ = new wxToolBar(this, kDeviceBar, wxDefaultPosition, wxDefaultSize,
                               wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, "toolbar");
    GtkWidget* bar = static_cast<GtkWidget*>(deviceBar_->GetHandle());
    while (bar && !GTK_IS_TOOLBAR(bar))
        bar = GTK_IS_BIN(bar) ? gtk_bin_get_child(GTK_BIN(bar)) : nullptr;
    // Without the overflow menu GTK's least width of the bar is that of all its controls.
    if (bar)
        gtk_toolbar_set_show_arrow(GTK_TOOLBAR(bar), FALSE);
}

void BarcodeFrame::CreateDeviceControls() {
    wxToolBar* tb = deviceBar_;
    if (!tb)
        return;
    QVXDlgUtil util;
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    deviceCheck_ = new wxCheckBox(tb, kDeviceCheck, util.GetText("IDS_TB_VDPPRODUCT") + "   ",
                                  wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    deviceCheck_->SetFont(font);
    util.SetToolTip(deviceCheck_, "IDS_TT_VDPDEVICE");
    deviceCheck_->SetValue(QVXSystem::Instance().GetEditorFlag() != 0);
    tb->AddControl(deviceCheck_, wxString());
    // A long configuration path is shortened in its middle; the tool tip shows it whole.
    deviceLabel_ = new wxStaticText(tb, kDeviceLabel, util.GetText("IDS_TB_VDPCONFIG") + "   ",
                                    wxDefaultPosition, wxSize(FromDIP(220), -1),
                                    wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE, "staticText");
    deviceLabel_->SetFont(font);
    tb->AddControl(deviceLabel_, wxString());
    updateDeviceLabel();
    configButton_ = new wxButton(tb, kConfigButton, "...", wxDefaultPosition, wxSize(30, -1), 0,
                                 wxDefaultValidator, "button");
    configButton_->SetFont(font);
    util.SetToolTip(configButton_, "IDS_TT_VDP_FONTS");
    tb->AddControl(configButton_, wxString());
}

void BarcodeFrame::updateDeviceLabel() {
    if (!deviceLabel_)
        return;
    deviceLabel_->SetLabel(wxString(qarnPath_.getPath()));
    deviceLabel_->SetToolTip(wxString(qarnPath_.getPath()));
}

void BarcodeFrame::deviceToolStates() {
    const bool on = deviceCheck_ && deviceCheck_->GetValue();
    if (wxToolBar* tb = ToolBar())
        tb->EnableTool(BaseFrameLayout::kRotate, !on);
    if (deviceLabel_)
        deviceLabel_->Enable(on);
    if (configButton_)
        configButton_->Enable(on);
}

void BarcodeFrame::OnCheckBox(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("BarcodeFrame::OnCheck");
    if (event.GetId() != kDeviceCheck) {
        event.Skip();
        return;
    }
    const bool on = deviceCheck_->GetValue();
    QVXSystem::Instance().SetEditorFlag(on ? 1 : 0);
    QVXDlgUtil util;
    if (notebook_)
        notebook_->SetPageText(4, util.GetText(on ? "IDS_TB_VDPDEVICE" : "IDS_DLG_VDPREPLACE"));
    deviceToolStates();
    if (view_)
        view_->SetTextScalable(!on);
    LoadVerificationConfig(qarnPath_);
}

void BarcodeFrame::OnConfigButton(wxCommandEvent& event) {
    if (event.GetId() != kConfigButton)
        return;
    QVXDlgUtil util;
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    const wxString filter = util.GetText("IDS_STAT_XML_FILES") + " (*.xml)|*.xml";
    const wxString current(qarnPath_.getPath());
    wxString chosen;
    if (chooser.ShowFileDialog(this, wxString(qarnPath_.getDirectory()),
                               wxString(qarnPath_.getFileName()), &chosen, nullptr, nullptr,
                               wxFD_OPEN | wxFD_FILE_MUST_EXIST, &filter) != wxID_OK)
        return;
    const OSPath path(chosen.ToStdWstring());
    if (LoadVerificationConfig(path)) {
        qarnPath_ = path;
        updateDeviceLabel();
    }
}

bool BarcodeFrame::LoadVerificationConfig(const OSPath& path) {
    if (!manager_ || !manager_->markSet())
        return false;
    VDPMarkSet* set = manager_->markSet();
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    if (device) {
        if (!set->loadConfig(FilePath(path.nativePath().c_str()))) {
            QVXDlgUtil util;
            DialogWxBasic::ShowMessageDlg(this, util.GetText("IDS_ERR_NOQARNFILE"),
                                          wxOK | wxICON_ERROR);
            return false;
        }
        manager_->RegenerateBarcodes();
        if (deviceLabel_)
            deviceLabel_->SetLabel(wxString(path.getPath()));
        const bool textChanged = text_ && static_cast<DlgBarCodeBase*>(text_)->ApplyVerificationConfig();
        const bool codeChanged =
            barcode_ && static_cast<DlgBarCodeBase*>(barcode_)->ApplyVerificationConfig();
        const int page = notebook_ ? notebook_->GetSelection() : -1;
        if ((page == 0 && textChanged) || (page == 1 && codeChanged)) {
            view_->InvalidateAll();
            Event(L"BarcodeDataChanged", 0, 0, 0);
        }
    } else {
        set->loadConfig(FilePath());
    }
    replace_->UpdateDeviceState();
    for (int i = 0; i < 2; ++i)
        if (DlgBarCodeBase* p = GetPanel(i))
            p->UpdateDeviceControls();
    mark_->UpdateDeviceLists();
    SyncPanels(3);
    std::vector<ColorEntry> colors;
    view_->GetPageColors(colors);
    for (int i = 0; i < 2; ++i)
        if (DlgBarCodeBase* p = GetPanel(i))
            p->SetColorList(colors, ColorListPreview::Kept);
    for (int i = 0; i < 3; ++i)
        if (DlgBarCodeBase* p = GetPanel(i))
            p->UpdateControls();
    return true;
}
