// The image-compression dialog: a new compression for the image a tool model has picked (JPEG,
// ZIP, JPEG 2000 or CCITT fax, as far as the image suits them, or no change) and, for JPEG and
// JPEG 2000, a quality of 1 to 100. On OK the model recompresses the image.
#pragma once

#include "toolui/dialog_wx_basic.h"
#include "toolui/rc_ima_compression.h"

class DialogData;

class DlgImaCompression : public RCImaCompression, public DialogWxBasic {
public:
    // model: any tool model that picks images (GetSelectedImageInfo, SetImageCompression).
    DlgImaCompression(wxWindow* parent, DialogData* model);
    ~DlgImaCompression() override;

    void OnFilterChoice(wxCommandEvent& event) override;
    void OnQualityKillFocus(wxFocusEvent& event) override;
    // The compression kind of the chosen item (0: no change).
    int ChosenKind() const;
    void UpdateQualityState();

private:
    void CreateControls();
    void OnButton(wxCommandEvent& event);

    DialogData* model_;

    wxDECLARE_EVENT_TABLE();
};
