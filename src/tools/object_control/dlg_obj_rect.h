// The rectangle corner dialog of the object-control tool: the corner form of the rectangles the
// tool creates (angular, rounded with a fixed radius in the tool data's length unit, rounded
// with a radius relative to the rectangle, in percent). The settings change only on OK; the
// tool data keeps them in the global settings file.
#pragma once

#include "tools/object_control/rc_obj_rect.h"
#include "toolui/dialog_wx_basic.h"

class LayerData;

class DlgObjRect : public RCObjRect, public DialogWxBasic {
public:
    // The tool data is borrowed for the dialog's life.
    DlgObjRect(wxWindow* parent, LayerData* data);

    void OnKillFocus(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    void InitControls();
    void LoadSettings();

    LayerData* m_data;
    wxDECLARE_EVENT_TABLE();
};
