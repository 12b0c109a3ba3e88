// The image page of the barcode editor's notebook (page 2): the panel of image marks. The
// current image takes its picture (a PDF or JPEG file) from a single file, from a folder (one
// picture per record) or from a placeholder field of the data source naming the picture per
// record; the page shows and edits its position and size (kept proportional on request), its
// record slot and the record shown in the preview. Lengths are kept in inches and shown in
// points. Changes go to the frame as named events ("BarcodeDataChanged" with the codes 90 to 94
// and 100, "UpdateBCList", "UpdateBarcodePreview", "SelectionChanges",
// "BarcodePositionChanged", "DynImageSizeChanged").
#pragma once

#include "barcode_editor/dlg_bar_code_base.h"
#include "barcode_editor/rc_image.h"

class BarcodeDataImage;
class FilePath;
class wxSpinEvent;

class DlgDynImage : public RCImage, public DlgBarCodeBase {
public:
    DlgDynImage(wxWindow* parent, BarcodePDFManager* manager, GEVNotify* notify);
    ~DlgDynImage() override;

    void UpdateControls() override;
    void RefreshPreview(int count) override;
    void UpdateRecordSource() override;
    void UpdatePreview() override;
    void SetPosition(const GEVPoint& position, Fields fields) override;
    void SetSize(const GEVPoint& size, Fields fields) override;
    void UpdateMarkList() override;
    int ReadPreferences() override;
    void WritePreferences() override;
    GEVPoint GetPosition() override { return position_; }
    GEVPoint GetSize() override { return size_; }
    void UpdateRecordPreview() override;
    void UpdateRecordAssignment() override;
    BarcodePreview* GetPreview() override { return m_preview; }
    wxListCtrl* GetMessageListControl() override { return m_listMessages; }
    void RefreshContents() override { UpdateControls(); }

    void OnTextEvent(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);

    BarcodeDataImage* image() const;
    bool proportional() const { return proportional_; }

private:
    void showPaths();
    void showPath(KVUITextPathCtrl* field, const FilePath& path);
    void refreshSizeFields();
    void enableSourceControls();
    void loadPicture();
    // The preview record field and its spin button show the image's current record.
    void showCurrentRecord();
    // What every change of the image's source ends with.
    void afterSourceChange(int code);
    void offerImageFile(const wxString& path);
    bool chooseFolder();
    void stepPreview(int record);
    void sendEvent(const wchar_t* name);
    // The data source has records to take picture paths from.
    bool hasRecords() const;
    void sendUpdateListWhenSelected();
    // The document's messages move into the page's list.
    void showDocumentMessages();

    bool proportional_ = true;
    GEVPoint position_{};
    GEVPoint size_{};
};
