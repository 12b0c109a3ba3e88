// The panel interface of the barcode editor's content pages (text, barcode, image, marks): the
// panel's current barcode, the page's marks manager, the frame's notify target, the panel's
// message output, and the operations through which the frame, its event dispatch and the
// view's interaction handler talk to whichever panel is current. It also holds the process's
// list of offered barcode types with their information texts and group indexes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "infra/os_path.h"
#include "toolui/color_entry.h"
#include "view/gev_types.h"
#include "view/qvx_dlg_util.h"

class BarcodeData;
class BarcodePDFManager;
class BarcodePreview;
class GEVNotify;
class MarkColor;
class QVXIntCtrl;
class ReportWxList;
class ToolRunContext;
class wxListCtrl;
class wxSplitterWindow;

// One offered type: number, display name and information text.
struct TextTripleRec {
    int type = 0;
    std::string name;
    std::wstring info;
};

class DlgBarCodeBase {
public:
    DlgBarCodeBase(BarcodePDFManager* manager, GEVNotify* notify);
    virtual ~DlgBarCodeBase();
    DlgBarCodeBase(const DlgBarCodeBase&) = delete;
    DlgBarCodeBase& operator=(const DlgBarCodeBase&) = delete;

    // The offered types in the panels' order; Zentrik only from user-interface version 2100 on
    // or when asked. The list and its group indexes live for the process.
    enum class ZentrikType : bool { ByVersion, Offered };
    static void BuildTypeList(ZentrikType withZentrik);
    static const std::vector<TextTripleRec>& TypeList();
    // 0 first 1D code, 1 first 2D code, 2 first code of coloured bars, 3 the entry count.
    static int GroupIndex(int i);
    // The list's index of a type number, -1 when not offered.
    static int TypeIndex(int type);

    void SendDataChanged(int code);
    int GetSashPosition() const;
    void SetSashPosition(int position);
    // The upper pane of the panel's splitter never gets less than its controls need, as its
    // rows stand now: a sash taken from another panel, a stored one or a shrinking frame laid
    // the preview over the record rows. Called after every change of the rows.
    void KeepUpperPaneWhole();
    // The panel's panes and inner pages fitted to its controls' measures as they stand.
    virtual void FitToMeasures() { KeepUpperPaneWhole(); }
    void ShowMessageArea(bool show);
    void AddMessage(int kind, const std::wstring& text);
    void ClearMessages();

    virtual void UpdateControls() {}
    virtual void RefreshPreview(int /*selectionCount*/) {}
    virtual void UpdateRecordSource() {}
    virtual void UpdatePreview() {}
    // The selected mark's position or size into the panel's fields, which are enabled for it;
    // Disabled empties and disables them (no single mark selected).
    enum class Fields : bool { Disabled, Enabled };
    virtual void SetPosition(const GEVPoint& /*position*/, Fields /*fields*/) {}
    virtual void SetSize(const GEVPoint& /*size*/, Fields /*fields*/) {}
    virtual void SetColorList(const std::vector<ColorEntry>& /*colors*/, ColorListPreview) {}
    virtual void UpdateColorList(const std::vector<ColorEntry>& /*colors*/) {}
    virtual void GetColorList(std::vector<ColorEntry>& /*out*/) {}
    virtual void SetTextScalable(bool /*flag*/) {}
    virtual void SetPickedColor(const MarkColor& /*color*/, int /*target*/) {}
    virtual void UpdateMarkList() {}
    virtual void UpdateTextPage() {}
    virtual void RefreshTextFonts() {}
    virtual void FillTypeChoice() {}
    // The panel takes a copy of the barcode. Equal data is taken again only when Forced; with
    // Updated defaults the content labels and the type follow the barcode.
    enum class Retake : bool { WhenChanged, Forced };
    enum class PanelDefaults : bool { Kept, Updated };
    virtual void SetBarcodeData(const BarcodeData* data, Retake retake, PanelDefaults defaults);
    virtual void UpdateContentLabels() {}
    virtual void SelectType(int /*type*/) {}
    // The start type of the first selection.
    virtual int ReadPreferences() { return 1; }
    virtual void WritePreferences() {}
    // The shared list lives for the process: another document's editor may still read it.
    virtual void ReleaseShared() {}
    virtual GEVPoint GetPosition() { return GEVPoint{}; }
    virtual GEVPoint GetSize() { return GEVPoint{}; }
    virtual void UpdateRecordPreview() {}
    virtual void UpdateRecordAssignment() {}
    virtual void AlignControlCharChoice() {}
    virtual void ZoomPreview(int pixels);
    virtual BarcodePreview* GetPreview() { return nullptr; }
    virtual wxListCtrl* GetMessageListControl() { return nullptr; }

    // What the frame asks of every page besides the interface proper.
    virtual void ResizeContents(int /*delta*/) {}
    virtual void RefreshContents() {}
    virtual void ClearState() {}
    virtual void UpdateDeviceControls() {}
    // The page's data follows the verification configuration; true when it changed.
    virtual bool ApplyVerificationConfig() { return false; }
    virtual void LastActivationStep() {}

    BarcodeData* current() const { return current_.get(); }
    BarcodePDFManager* manager() const { return manager_; }
    void setManager(BarcodePDFManager* manager) { manager_ = manager; }
    GEVNotify* notify() const { return notify_; }
    ToolRunContext* runContext() const { return context_.get(); }
    const OSPath& prefsPath() const { return prefsPath_; }
    void setSplitter(wxSplitterWindow* splitter) { splitter_ = splitter; }
    void setMessageList(std::unique_ptr<ReportWxList> list);
    ReportWxList* messageList() const { return messages_.get(); }

protected:
    // The current mark back on its first record (its preview redrawn) and the record slot
    // off, before the page's marks are listed again.
    void ResetRecordSlot(QVXIntCtrl* slot, BarcodePreview* preview);
    // The record slot as the selection has it: the current mark's own, empty where the
    // selected marks differ, else the slot they share.
    void ShowSharedRecordSlot(QVXIntCtrl* slot);

    OSPath prefsPath_;
    std::unique_ptr<BarcodeData> current_;
    BarcodePDFManager* manager_;
    wxSplitterWindow* splitter_ = nullptr;
    int sash_ = 0;
    std::unique_ptr<ToolRunContext> context_;
    std::unique_ptr<ReportWxList> messages_;
    GEVNotify* notify_;
    QVXDlgUtil util_;
};
