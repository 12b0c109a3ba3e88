// The colour management tool's object page.
#include "tools/colour_management/pnl_cmm_object.h"

#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstring>

#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_image_info.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/color_dialogs.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/dlg_ima_compression.h"
#include "toolui/host_menus.h"
#include "toolui/mark_tag_texts.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "view/qvx_dlg_util.h"

namespace {

// Resource numbers handed to LoadToolBitmap for the two state icons. The constructor adds them in
// this order, so index 0 of stateIcons_ means knockout and index 1 means overprint.
constexpr int kObjectKnockoutIcon = 172, kObjectOverprintIcon = 173;
// Width and height in pixels of the icons in stateIcons_. The state icons and the component
// swatches share one image list, so both are made at this size.
constexpr int kObjectSwatch = 14;

// Maps a rendering intent atom to the text key of its label by comparing the atom's string with
// the four names. A null atom or a name outside the four gives the "unknown" key, so the caller
// gets a usable key in each case.
const char* objectIntentKey(ASAtom intent) {
    // Paired with keys by index: entry i here is labelled by entry i there, so the two arrays must
    // be changed together.
    static const char* const names[] = {"AbsoluteColorimetric", "RelativeColorimetric",
                                        "Perceptual", "Saturation"};
    static const char* const keys[] = {"IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM",
                                       "IDS_CMM_PERCEPTUAL", "IDS_CMM_SATURATION"};
    for (int i = 0; i < 4; ++i)
        if (intent != ASAtomNull && std::strcmp(ASAtomGetString(intent), names[i]) == 0)
            return keys[i];
    return "IDS_CMBO_UNKNOWN";
}

// The host menu's procedures: the page is their client data.
void objectUndoProc(void* page) {
    // The pointer is the `this` that EnterPage and BuildContextMenu register, so the menu entries
    // must be gone before the page is destroyed.
    static_cast<PnlCmmObject*>(page)->Undo();
}
void objectRedoProc(void* page) {
    static_cast<PnlCmmObject*>(page)->Redo();
}
// Tells the host whether to enable the Undo item. The downcast holds because
// PnlCmmObject::GetDialogData returns model_, which is a CmmData; with a null model the item is
// disabled.
ASBool objectCanUndo(void* page) {
    auto* p = static_cast<PnlCmmObject*>(page);
    auto* model = static_cast<CmmData*>(p->GetDialogData());
    return model && model->CanUndoObjectChange();
}
ASBool objectCanRedo(void* page) {
    auto* p = static_cast<PnlCmmObject*>(page);
    auto* model = static_cast<CmmData*>(p->GetDialogData());
    return model && model->CanRedoObjectChange();
}

} // namespace

// Sets fonts, texts and tooltips, then builds the icon list and the two list columns. It tolerates
// a null model; the object details are not filled here but in Refresh, which EnterPage calls.
PnlCmmObject::PnlCmmObject(wxWindow* parent, CmmData* model, ToolRunContext* context)
    : RCCmmObject(parent), DialogCommon(context), model_(model), editMenu_("Edit") {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    for (wxStaticText* heading : {m_lblImage, m_lblColorSpaces, m_lblSettings})
        heading->SetFont(bold);
    m_lblImage->SetLabel(AppWxText("IDS_STAT_IMAGE"));
    m_lblColorSpaces->SetLabel(AppWxText("IDS_CMM_ColorSpaces"));
    m_lblSettings->SetLabel(AppWxText("IDS_STAT_SETTINGS"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lblTag, m_choiceTag, m_lblFormat, m_lblFilter, m_lblResolution, m_lblCompression,
             m_btnCompression, m_lblColorSpace, m_btnConvert, m_btnDelete, m_btnProfile,
             m_listColors, m_choiceSets, m_btnApply})
        w->SetFont(normal);
    m_lblTag->SetLabel(AppWxText("IDS_DLG_FORM_TAG"));
    m_lblTag->SetToolTip(AppWxText("IDS_TT_PA_TAG"));
    // The position of an entry is also its tag kind: OnChoice passes the selected index to
    // SetPickedTag, and UpdateImageInfo selects by GetPickedTagKind. Reordering kMarkTagChoiceKeys
    // would therefore change what a choice means.
    m_choiceTag->Clear();
    for (const char* key : kMarkTagChoiceKeys)
        m_choiceTag->Append(AppWxText(key));
    m_choiceTag->SetSelection(0);
    SetAppWxLabels({{m_btnCompression, "IDS_BUTT_EDIT_PT", "IDS_STAT_FILTER_IMA_TIP"},
                    {m_btnConvert, "IDS_STAT_CONVERT", "IDS_STAT_CONVERT_TIP"},
                    {m_btnDelete, "IDS_BUTT_DELETE_PT", "IDS_CMM_INFO_DELETE_TIP"},
                    {m_btnProfile, "IDS_BUTT_EDIT_PT", "IDS_CMM_CHANGE_TIP"}});
    m_btnApply->SetLabel(AppWxText("IDS_BUTT_APPLY") + " (" + AppWxText("IDS_STAT_OBJECT") + ")");
    m_btnApply->SetToolTip(AppWxText("IDS_CMM_OBJECT_TIP"));
    // These labels hold values of the picked object, so they start blank until UpdateImageInfo
    // fills them.
    for (wxStaticText* value : {m_lblFormat, m_lblFilter, m_lblResolution, m_lblCompression,
                                m_lblColorSpace})
        value->SetLabel(wxEmptyString);
    // The list control uses this image list without owning it, because it is attached with
    // SetImageList; the page keeps ownership through stateIcons_.
    stateIcons_ = std::make_unique<wxImageList>(kObjectSwatch, kObjectSwatch, true, 4);
    for (int icon : {kObjectKnockoutIcon, kObjectOverprintIcon}) {
        // If the bitmap cannot be loaded or is not 14 pixels wide, a plain swatch takes its place:
        // black for overprint, grey for knockout. An icon is added either way, which keeps indices
        // 0 and 1 valid.
        wxBitmap bitmap = LoadToolBitmap(icon);
        if (!bitmap.IsOk() || bitmap.GetWidth() != kObjectSwatch)
            bitmap = MakeSwatchBitmap(kObjectSwatch, kObjectSwatch, *wxWHITE,
                                      icon == kObjectOverprintIcon ? *wxBLACK : wxColour(160, 160, 160));
        stateIcons_->Add(bitmap);
    }
    m_listColors->SetImageList(stateIcons_.get(), wxIMAGE_LIST_SMALL);
    // Column 0 shows the object's present colour and column 1 the colour expected after the
    // current set is applied; the column arguments of AddColourRow and AddComponentRows refer to
    // these.
    m_listColors->AppendColumn(AppWxText("IDS_STAT_ACTUAL"));
    m_listColors->AppendColumn(AppWxText("IDS_STAT_AFTER_APPLY"));
    FillParameterSetChoice(m_choiceSets, model_, {.clearFirst = true});
    Layout();
    // The widths are taken from the best sizes after labels and fonts are set, so they follow the
    // language in use. The second Layout call then applies the new minimum sizes.
    m_choiceTag->SetMinSize(wxSize(std::max(m_choiceTag->GetBestSize().GetWidth(),
                                            m_btnDelete->GetBestSize().GetWidth()),
                                   -1));
    m_btnCompression->SetMinSize(wxSize(m_btnProfile->GetBestSize().GetWidth(), -1));
    Layout();
}

PnlCmmObject::~PnlCmmObject() {
    // The menu exists only if a right click has built it. Its items carry this page as client
    // data, so it must not outlive the page.
    if (contextMenu_) {
        AVMenuRemove(contextMenu_);
        AVMenuRelease(contextMenu_);
    }
    // Members are destroyed before the base class and its child windows, so stateIcons_ goes
    // before the list does. Detaching it here keeps the list from holding a dangling pointer.
    m_listColors->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

DialogData* PnlCmmObject::GetDialogData() {
    return model_;
}

// Switches on what belongs to the page while it is current: page view right clicks, the Edit
// menu's Undo and Redo, and the key hook. LeavePage takes each of them back, so anything added
// here needs its counterpart there.
bool PnlCmmObject::EnterPage() {
    EnablePageViewRightClicks(true);
    if (runContext)
        runContext->ClearMessageList();
    Refresh(true);
    SetColumnWidths(0);
    editMenu_.Install(ToolEditMenu::kUndo, &objectUndoProc, &objectCanUndo, nullptr, this);
    editMenu_.Install(ToolEditMenu::kRedo, &objectRedoProc, &objectCanRedo, nullptr, this);
    Layout();
    m_btnApply->SetDefault();
    // keysOn_ pairs each Bind with one Unbind, so entering twice without leaving does not install
    // the handler a second time.
    if (!keysOn_) {
        Bind(wxEVT_CHAR_HOOK, &PnlCmmObject::OnKeyDown, this);
        keysOn_ = true;
    }
    return true;
}

// Undoes the registrations of EnterPage. The Edit menu entries point at this page, so they are
// removed when it stops being current.
bool PnlCmmObject::LeavePage() {
    if (keysOn_) {
        Unbind(wxEVT_CHAR_HOOK, &PnlCmmObject::OnKeyDown, this);
        keysOn_ = false;
    }
    editMenu_.Remove(ToolEditMenu::kAll);
    if (runContext)
        runContext->ClearMessageList();
    EnablePageViewRightClicks(false);
    return true;
}

// The argument is ignored: each call clears the messages, refills the set choice and reads the
// picked object again.
void PnlCmmObject::Refresh(bool) {
    if (runContext)
        runContext->ClearMessageList();
    FillParameterSetChoice(m_choiceSets, model_, {.clearFirst = true});
    RefreshInfo();
    UpdateButtons();
}

// Apply needs an open document view, a model that can run and a pick that can be converted.
// Converting, undoing and redoing can change the answer, so those actions call this afterwards.
void PnlCmmObject::UpdateButtons() {
    m_btnApply->Enable(model_ && model_->documentView() && model_->CanRun() &&
                       model_->CanConvertPick());
}

void PnlCmmObject::UpdatePage(int hint, bool) {
    SetColumnWidths(hint);
    ShowColorSpaceLabel(-hint);
}

// --- actions ---

void PnlCmmObject::Apply() {
    if (!model_)
        return;
    ShowBusyCursor(true);
    model_->ConvertPickedObject();
    ShowBusyCursor(false);
    // The object's colour may differ after the conversion, so the list, labels and messages are
    // read again from the model rather than patched.
    RefreshInfo();
    UpdateButtons();
}

void PnlCmmObject::Undo() {
    if (!model_)
        return;
    if (runContext)
        runContext->ClearMessageList();
    model_->UndoObjectChange();
    RefreshInfo();
    UpdateButtons();
}

void PnlCmmObject::Redo() {
    if (!model_)
        return;
    if (runContext)
        runContext->ClearMessageList();
    model_->RedoObjectChange();
    RefreshInfo();
    UpdateButtons();
}

// Returns true only when an undo or redo was actually run. With nothing to undo or redo it returns
// false, and OnKeyDown then passes the key on. Both letter cases are accepted because the Shift
// state is judged separately.
bool PnlCmmObject::HandleKey(int keyCode, ControlKey control, ShiftKey shift) {
    if (!model_ || control == ControlKey::Up || (keyCode != 'Z' && keyCode != 'z'))
        return false;
    if (shift == ShiftKey::Held) {
        if (!model_->CanRedoObjectChange())
            return false;
        Redo();
        return true;
    }
    if (!model_->CanUndoObjectChange())
        return false;
    Undo();
    return true;
}

// A char hook sees keys before the focused control does, so every key that HandleKey declines must
// be skipped or the controls on the page would stop receiving it.
void PnlCmmObject::OnKeyDown(wxKeyEvent& event) {
    if (!HandleKey(event.GetKeyCode(), event.ControlDown() ? ControlKey::Held : ControlKey::Up,
                   event.ShiftDown() ? ShiftKey::Held : ShiftKey::Up))
        event.Skip();
}

// Dispatches by the button that sent the event. The event is skipped in every branch, so handlers
// further along still see it.
void PnlCmmObject::OnButton(wxCommandEvent& event) {
    wxObject* source = event.GetEventObject();
    if (!model_) {
        event.Skip();
        return;
    }
    if (source == m_btnApply) {
        Apply();
    } else if (source == m_btnCompression) {
        auto* dialog = new DlgImaCompression(this, model_);
        const int result = ShowModalDialog(dialog);
        // The result has been read by now, so the heap-allocated dialog can be destroyed through
        // wxWidgets.
        dialog->Destroy();
        // After OK the image info is fetched afresh, as the earlier values may no longer apply.
        // The unique_ptr takes ownership of the returned object, and only the filter and ratio
        // labels are updated.
        if (result == kResultOK)
            if (std::unique_ptr<PDFImageInfo> image{model_->GetSelectedImageInfo()})
                ShowCompression(*image);
    } else if (source == m_btnConvert) {
        if (runContext)
            runContext->ClearMessageList();
        model_->ConvertIndexedImage();
        RefreshInfo();
    } else if (source == m_btnDelete) {
        if (runContext)
            runContext->ClearMessageList();
        // A null path removes the profile; ChangeProfile calls the same method with a path to set
        // one.
        model_->SetPickedObjectProfile(nullptr);
        RefreshInfo();
    } else if (source == m_btnProfile) {
        ChangeProfile();
    }
    event.Skip();
}

// Cancelling the file dialog leaves the object and the messages untouched. On success the page is
// read again; on failure an error line is added and the displayed values stay.
void PnlCmmObject::ChangeProfile() {
    DialogWxFile file(DialogWxFile::Modality::HostModal, DialogWxFile::kIccProfiles, model_);
    wxString path;
    if (file.ShowFileDialog(this, wxString::FromUTF8(GetICCProfileFolder()), wxEmptyString, &path,
                            "IDS_CMM_CHANGE_PROFILE_TITLE", nullptr,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST) != wxID_OK)
        return;
    ShowBusyCursor(true);
    // The temporary UTF-8 string lives until the end of this full expression, so the pointer is
    // valid for the call but must not be kept beyond it.
    const bool ok = model_->SetPickedObjectProfile(path.utf8_string().c_str());
    ShowBusyCursor(false);
    if (ok) {
        if (runContext)
            runContext->ClearMessageList();
        RefreshInfo();
    } else if (runContext && runContext->reportList) {
        runContext->reportList->AddNarrowText(kReportError, AppText("IDS_CMM_CHANGE_ERR").c_str(),
                                              ReportRepeat::Add);
    }
}

void PnlCmmObject::OnChoice(wxCommandEvent& event) {
    if (model_ && event.GetEventObject() == m_choiceSets) {
        if (runContext)
            runContext->ClearMessageList();
        // The second list column is a preview made with the current set, so a successful change of
        // set requires the information to be rebuilt.
        if (model_->SelectSet(m_choiceSets->GetSelection()))
            RefreshInfo();
    } else if (model_ && event.GetEventObject() == m_choiceTag) {
        // The index is used directly as the tag kind, and the tooltip follows so that it explains
        // the tag now chosen.
        const int kind = m_choiceTag->GetSelection();
        model_->SetPickedTag(kind);
        ShowTagTip(kind);
    }
    event.Skip();
}

void PnlCmmObject::ShowTagTip(int kind) {
    m_choiceTag->SetToolTip(AppWxText(MarkTagTipKey(kind)));
}

// Opens the Undo and Redo menu at the click and returns true even if the user dismisses it.
// Without a model that can run it returns false and shows nothing.
bool PnlCmmObject::OnRightClick(AVPageView pageView, int x, int y, int, int) {
    if (!model_ || !model_->CanRun())
        return false;
    BuildContextMenu();
    AVMenuItem chosen = AVPageViewDoPopupMenu(pageView, contextMenu_, MenuX(x), y, true,
                                              lastMenuChoice_);
    // The chosen position is handed to the next popup as its starting item. A dismissed menu
    // returns no item, and the previous position is kept.
    if (chosen)
        lastMenuChoice_ = AVMenuGetMenuItemIndex(contextMenu_, chosen);
    return true;
}

// Builds the menu at the first right click and reuses it afterwards; the destructor releases it.
// The items share their procedures and shortcuts with the Edit menu entries, so both routes run
// the same Undo and Redo.
void PnlCmmObject::BuildContextMenu() {
    if (contextMenu_)
        return;
    contextMenu_ = AVMenuNew("RClick_CMM", "KVRW:RClick_CMM", gExtensionID);
    AddHostMenuItem(contextMenu_, AppText("IDS_BUTT_UNDO").c_str(), "KVRW:RClick_CMM_1", -1,
                    &objectUndoProc, &objectCanUndo, nullptr, this, 0,
                    ToolEditMenu::GetShortcutKey(ToolEditMenu::kUndo),
                    ToolEditMenu::GetShortcutModifiers(ToolEditMenu::kUndo));
    AddHostMenuItem(contextMenu_, AppText("IDS_BUTT_REDO").c_str(), "KVRW:RClick_CMM_2", -1,
                    &objectRedoProc, &objectCanRedo, nullptr, this, 0,
                    ToolEditMenu::GetShortcutKey(ToolEditMenu::kRedo),
                    ToolEditMenu::GetShortcutModifiers(ToolEditMenu::kRedo));
}

// --- what the page shows ---

void PnlCmmObject::RefreshInfo() {
    // Without a selected layer the list and profileText_ are emptied, so nothing from an earlier
    // pick remains visible.
    if (model_ && model_->colorInfo() && model_->colorInfo()->selected())
        ShowSelectionInfo();
    else {
        m_listColors->DeleteAllItems();
        profileText_.clear();
    }
    // Must come after ShowSelectionInfo, because the colour space label appends the profileText_
    // that is set there.
    UpdateImageInfo();
}

// Components are in hundredths of a percent and are rounded one by one, so the sum agrees with
// whole-percent values added by hand. Four components of 3333 give 33 each and 132 in total,
// whereas rounding the sum of 13332 would give 133. The colour must have at least four components;
// AddColourRow checks for DeviceCMYK first.
int PnlCmmObject::InkSumPercent(const LayerColor& colour) {
    int sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += (colour.component(i) + 50) / 100;
    return sum;
}

std::string PnlCmmObject::ObjectLine(const std::string& kindText, int bits, double dotArea,
                                     int count, const std::string& profileText, double area) {
    std::string line = kindText;
    char part[96];
    if (bits < 1) {
        if (dotArea > 0)
            std::snprintf(part, sizeof part, "(%.1lf%%) ", dotArea * 100);
        else
            std::snprintf(part, sizeof part, " ");
    } else if (dotArea > 0) {
        std::snprintf(part, sizeof part, "(%d Bit, %.1lf%%) ", bits, dotArea * 100);
    } else {
        std::snprintf(part, sizeof part, "(%d Bit) ", bits);
    }
    line += part;
    if (count > 0) {
        std::snprintf(part, sizeof part, "#%d ", count);
        line += part;
    }
    line += AppText("IDS_NumSelectedEnd");
    if (!profileText.empty())
        line += " " + profileText;
    // The opening bracket is added with the translated word and the closing one comes from the
    // formatted part, so the two lines below belong together.
    if (area != 0) {
        std::snprintf(part, sizeof part, ": %.1lf mm2)", area);
        line += "  (" + AppText("IDS_STAT_AREA") + part;
    }
    return line;
}

// Reads the picked colour once, then derives from it the profile text, the two message lines and
// the colour list. If the model gives no colour, the list and profileText_ are cleared and no
// message is added.
void PnlCmmObject::ShowSelectionInfo() {
    int32_t bits = 0, kind = 0;
    bool overprint = false;
    CountAs as = CountAs::Graphics;
    std::string description;
    double dotArea = 0, area = 0;
    // GetPickedColor hands over a reference that adopt takes charge of, so it is released on every
    // return path.
    ObjRef<LayerColor> colour = ObjRef<LayerColor>::adopt(
        model_->GetPickedColor(&bits, &overprint, &kind, &as, &description, &dotArea, &area));
    if (!colour) {
        m_listColors->DeleteAllItems();
        profileText_.clear();
        return;
    }
    // The objects at the point: the picked one and those below it.
    int count = 0;
    // These stay false and 0 without a selected layer; ObjectLine then leaves the object count
    // out.
    bool transparent = false;
    if (Layer* picked = model_->colorInfo()->selected()) {
        transparent = picked->isTransparent({.checkBlend = true});
        count = model_->colorInfo()->objectsAtPoint(model_->pickX, model_->pickY);
    }
    const ASInt32 space = colour->kind();
    // The same description is worded by colour space: a profile name for ICCBased, with a
    // placeholder if it is empty, and a white point for CalGray, CalRGB and Lab. Other spaces show
    // it without a heading, or nothing if it is empty.
    profileText_.clear();
    if (space == PDFCSpace::kICCBased)
        profileText_ = AppText("IDS_CMM_ObjProfile") + ": " +
                       (description.empty() ? AppText("IDS_CMM_DescrMissing") : description);
    else if (!description.empty() && (space == PDFCSpace::kCalGray ||
                                       space == PDFCSpace::kCalRGB || space == PDFCSpace::kLab))
        profileText_ = AppText("IDS_CMM_ObjWhitePoint") + ": " + description;
    else if (!description.empty())
        profileText_ = description;
    std::string intent = AppText("IDS_CMM_RendInt") + ": " +
                         AppText(objectIntentKey(colour->renderingIntent()));
    if (transparent)
        intent += "  (" + AppText("IDS_PDFR_CONTENTUI_TRANSPARENCY") + ")";
    const std::string line =
        ObjectLine(CmmData::GetObjectKindText(kind, model_->textTable()), bits, dotArea, count,
                   profileText_, area);
    if (runContext && runContext->reportList) {
        // Transparency raises the object line from information to warning; the intent line below
        // it names the reason.
        runContext->reportList->AddNarrowText(transparent ? kReportWarning : kReportInfo,
                                              line.c_str(), ReportRepeat::Add);
        runContext->reportList->AddNarrowText(kReportStatus, intent.c_str(), ReportRepeat::Add);
    }
    ShowObjectColour(colour.get(), overprint, as, kind);
}

// Rebuilds the list: row 0 holds the colour space and overprint state, the rows below hold one
// component each. Column 1 stays empty if the document may not be changed or the model gives no
// preview.
void PnlCmmObject::ShowObjectColour(LayerColor* colour, bool overprint, CountAs as, int kind) {
    PDFTool* tool = model_->GetPDFTool();
    const bool mayChange = !model_->IsDocBad() && tool && tool->checkPermissions({.modify = true});
    m_listColors->DeleteAllItems();
    // Drops the component swatches of the previous object and keeps the two state icons. The rows
    // that referred to the swatches were deleted just before, so no row points at a removed index.
    while (stateIcons_->GetImageCount() > 2)
        stateIcons_->Remove(stateIcons_->GetImageCount() - 1);
    if (colour) {
        ObjRef<LayerColor> preview;
        // Starts as the present overprint state and is passed by address, so PreviewColor can
        // change it; column 1 shows the resulting state.
        bool after = overprint;
        if (mayChange) {
            wxWindow* parent = GetParent() ? GetParent() : this;
            // Repainting is held back while the preview is computed. Freeze calls are counted, so
            // this one must be matched by the Thaw below on the same window.
            parent->Freeze();
            preview = ObjRef<LayerColor>::adopt(model_->PreviewColor(*colour, as, &after, kind));
            parent->Thaw();
        }
        // The present colour goes in first so that its rows exist when the preview fills column 1
        // beside them.
        AddColourRow(*colour, 0, overprint);
        AddComponentRows(*colour, 0);
        if (preview) {
            AddColourRow(*preview, 1, after);
            AddComponentRows(*preview, 1);
        }
    }
    m_listColors->Refresh();
}

void PnlCmmObject::AddColourRow(LayerColor& colour, int column, bool overprint) {
    wxString text = column == 0 ? wxString("  ") : wxString();
    text += wxString::FromUTF8(CmmData::GetColorSpaceUsageText(colour.space(), model_->textTable()));
    if (colour.kind() == PDFCSpace::kDeviceCMYK)
        text += wxString::Format(" (%d%%)", InkSumPercent(colour));
    const int icon = overprint ? 1 : 0;
    // If row 0 exists, only the given column is written, which keeps the other one. Otherwise the
    // row is inserted first, with an empty first cell when the text belongs in column 1.
    if (m_listColors->GetItemCount() > 0) {
        m_listColors->SetItem(0, column, text, icon);
    } else {
        m_listColors->InsertItem(0, column == 0 ? text : wxString(), icon);
        if (column != 0)
            m_listColors->SetItem(0, column, text, icon);
    }
}

// Writes one row per component, starting at row 1, each with a swatch in the component's colour.
// The two columns may differ in length: with a one-component colour and a four-component preview,
// rows 2 to 4 are inserted with an empty first column.
void PnlCmmObject::AddComponentRows(LayerColor& colour, int column) {
    // The values line up in the fixed-pitch face.
    wxFont fixed = GetDialogFont(DialogWeight::Normal);
    fixed.SetFamily(wxFONTFAMILY_TELETYPE);
    for (int i = 0; i < CmmData::ComponentCount(&colour); ++i) {
        // White is the starting value; FormatColorValue receives the array along with the
        // component index. The values are scaled from 0..1 to 0..255 and truncated, so 0.5 becomes
        // 127.
        double rgb[3] = {1, 1, 1};
        const std::string value = model_->FormatColorValue(&colour, i, rgb);
        // Add returns the index of the new swatch, which the row then uses. Each call appends
        // icons, and ShowObjectColour trims them before the next rebuild.
        const int icon = stateIcons_->Add(MakeColourSwatchBitmap(
            kObjectSwatch, kObjectSwatch,
            wxColour(static_cast<unsigned char>(rgb[0] * 255), static_cast<unsigned char>(rgb[1] * 255),
                     static_cast<unsigned char>(rgb[2] * 255))));
        const long row = i + 1;
        const wxString text = wxString::FromUTF8((column == 0 ? " " : "") + value);
        if (row < m_listColors->GetItemCount()) {
            m_listColors->SetItem(row, column, text, icon);
        } else if (column == 0) {
            m_listColors->InsertItem(row, text, icon);
        } else {
            m_listColors->InsertItem(row, wxString(), -1);
            m_listColors->SetItem(row, column, text, icon);
        }
        m_listColors->SetItemFont(row, fixed);
    }
}

// Splits the client width, adjusted by widthChange, evenly between the two columns. An odd width
// loses a pixel to integer division: 301 gives 150 each. A result of 0 or less, as for a list
// without a usable size, leaves the columns alone.
void PnlCmmObject::SetColumnWidths(int widthChange) {
    const int width = (GetListClientWidth(m_listColors, -1) + widthChange) / 2;
    if (width > 0) {
        m_listColors->SetColumnWidth(0, width);
        m_listColors->SetColumnWidth(1, width);
    }
}

// Fills the labels and enables the buttons by what is picked. For an image the choices follow its
// info; for other objects the image values are blanked and the model is asked whether the colour
// space can lose or take a profile.
void PnlCmmObject::UpdateImageInfo() {
    if (model_ && model_->IsPickedImage()) {
        std::unique_ptr<PDFImageInfo> image{model_->GetSelectedImageInfo()};
        if (image) {
            m_lblImage->SetLabel(
                AppWxText(image->bits != 0 ? "IDS_STAT_IMAGE" : "IDS_STAT_BITMAP"));
            m_lblFormat->SetLabel(wxString::Format("%d x %d Pixel", image->width, image->height));
            double rx = 0, ry = 0;
            image->getResolution(&rx, &ry);
            // Adding 0.5 before the cast rounds to the nearest whole number, so 299.6 dpi shows as
            // 300. A bit depth of 0 marks a bitmap here and is displayed as 1 bit.
            m_lblResolution->SetLabel(wxString::Format("%d x %d dpi (%d Bit)",
                                                       static_cast<int>(rx + 0.5),
                                                       static_cast<int>(ry + 0.5),
                                                       image->bits != 0 ? image->bits : 1));
            ShowCompression(*image);
            ShowColorSpaceLabel(0);
            // Conversion is offered for indexed images with 8 bits; other depths and spaces leave
            // the button disabled.
            m_btnConvert->Enable(image->colorSpace.kind() == PDFCSpace::kIndexed &&
                                 image->bits == 8);
            const ASInt32 k = image->colorSpace.kind();
            // Removing applies to a calibrated or ICC space. Bitmaps with a bit depth of 0 are
            // excluded here and from changing the profile below.
            m_btnDelete->Enable(image->bits != 0 && (k == PDFCSpace::kCalGray ||
                                                     k == PDFCSpace::kCalRGB ||
                                                     k == PDFCSpace::kICCBased));
            m_btnCompression->Enable(true);
            m_btnProfile->Enable(image->bits != 0);
            // If the format label now reaches down to the resolution label, the page is laid out
            // again to separate them.
            if (m_lblFormat->GetRect().GetBottom() >= m_lblResolution->GetRect().GetTop())
                Layout();
        }
    } else {
        m_lblImage->SetLabel(AppWxText("IDS_STAT_IMAGE"));
        for (wxStaticText* value : {m_lblFormat, m_lblCompression, m_lblResolution, m_lblFilter,
                                    m_lblColorSpace})
            value->SetLabel(wxEmptyString);
        m_btnCompression->Enable(false);
        m_btnConvert->Enable(false);
        m_btnDelete->Enable(model_ && model_->IsPickedSpaceCalibrated());
        m_btnProfile->Enable(model_ && model_->IsPickedSpaceDeviceLike());
        // The colour space label was blanked above with the others, so it is filled again here for
        // a selected object that is not an image.
        if (model_ && model_->colorInfo() && model_->colorInfo()->selected())
            ShowColorSpaceLabel(0);
    }
    const bool xobject = model_ && model_->IsPickedImageXObject();
    if (xobject) {
        const int kind = model_->GetPickedTagKind();
        // The choice is set for kinds up to 2; a higher kind clears the selection, while the
        // tooltip still follows the actual kind.
        m_choiceTag->SetSelection(kind <= 2 ? kind : wxNOT_FOUND);
        ShowTagTip(kind);
    }
    m_lblTag->Enable(xobject);
    m_choiceTag->Enable(xobject);
}

void PnlCmmObject::ShowCompression(PDFImageInfo& image) {
    // The buffer starts zeroed, so a call that writes nothing reads as an empty name and the "no
    // choice" text appears.
    char name[128] = {};
    image.getFilterName(name, sizeof name);
    m_lblFilter->SetLabel(*name
                              ? AppWxText("IDS_STAT_COMPRESSION") + ": " + wxString::FromUTF8(name)
                              : AppWxText("IDS_STAT_NO_CHOICE"));
    // The ratio is a fraction of the original size: 0.125 is shown as 12.5%.
    m_lblCompression->SetLabel(wxString::Format("%.1f%% ", image.getCompressionRatio() * 100) +
                               AppWxText("IDS_STAT_SIZEFROM_ORIGINAL"));
}

// Takes the space from the image info if an image is picked, otherwise from the picked colour, and
// shortens the text to fit the label. Without a selection or either source the label stays as it
// is.
void PnlCmmObject::ShowColorSpaceLabel(int widthChange) {
    if (!model_ || !model_->colorInfo() || !model_->colorInfo()->selected())
        return;
    int32_t bits = 0, kind = 0;
    bool overprint = false;
    CountAs as = CountAs::Graphics;
    // The description, dot area and area are not needed here, so null is passed for them.
    ObjRef<LayerColor> colour = ObjRef<LayerColor>::adopt(
        model_->GetPickedColor(&bits, &overprint, &kind, &as, nullptr, nullptr, nullptr));
    PDFCSpace space;
    std::unique_ptr<PDFImageInfo> image{model_->IsPickedImage() ? model_->GetSelectedImageInfo()
                                                                : nullptr};
    if (image)
        space.CopyFrom(image->colorSpace);
    else if (colour)
        space.CopyFrom(colour->space());
    else
        return;
    std::string text = CmmData::GetColorSpaceUsageText(space, model_->textTable());
    if (space.kind() == PDFCSpace::kIndexed)
        text += " " + AppText("IDS_STAT_INDEXED");
    // Separation and DeviceN spaces are shown without the profile text, even when profileText_ is
    // set.
    if (!profileText_.empty() && !space.IsSeparationOrDeviceN())
        text += "  /  " + profileText_;
    SetEllipsizedLabel(m_lblColorSpace, wxString::FromUTF8(text), widthChange, LabelTip::Untouched);
}
