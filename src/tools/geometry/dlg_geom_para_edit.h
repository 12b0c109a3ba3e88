// The geometry tool's page-box set editor: the fixed size (width, height) and fixed margins (x
// and y offsets) of the model's current page-box set, saved into the set's file (Save & Close),
// into a new set (Save As) or left (Cancel). Reserved names ("DIN A0" .. "DIN A8", the US
// formats and the size sources) are never saved from here.
#pragma once

#include <string>

#include "toolui/dialog_wx_basic.h"
#include "tools/geometry/rc_geom_para_edit.h"

class GeometryData;

class DlgGeomParaEdit : public RCGeomParaEdit, public DialogWxBasic {
public:
    static constexpr int kSaveAsId = 2415;
    static constexpr int kSaveCloseId = 2416;
    static constexpr int kCancelId = 2417;

    DlgGeomParaEdit(wxWindow* parent, GeometryData* model, const char* setName);

    // The boxes and fields into the current set; false (with "IDS_InvalParas") when no box is
    // ticked, a fixed size is not positive or a fixed margin is negative.
    bool TakeOverValues();
    // The save dialog; true when a new set was written (the dialog then ends with 2415).
    bool SaveAs();
    const std::string& setName() const { return name_; }

private:
    void InitControls();
    void OnButton(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    std::string name_;
    GeometryData* model_;
};
