// The read-only page properties dialog: a page's document path, number, ordinal in a
// placement, rotation and scale, and its five page boxes in the user's length unit. OK closes
// it (return code 1034); nothing is written back.
#pragma once

#include "fpsdk/pd_types.h"
#include "toolui/rc_dlg_page_properties.h"
#include "view/qvx_dlg_util.h"

class OSPath;
class wxCommandEvent;

class DlgPageProperties : public RCDlgPageProperties {
public:
    // page counts from 1; scale is a factor (1.0 shows 100%).
    DlgPageProperties(wxWindow* parent, PDDoc doc, int page, int ordinal, int rotation,
                      double scale);

    void OnButton(wxCommandEvent& event);
    // A rectangle of lower-left and upper-right corners as position, width and height.
    static void ConvertBox(const double box[4], double& x, double& y, double& width,
                           double& height);
    // The length in points in the view framework's unit, with three decimals.
    static void FormatLength(wxStaticText* text, double points);
    static wxString FormatLengthText(double points);
    // The scale as a percentage truncated at the tenth: 0.12345 gives "12.3%".
    static wxString FormatScale(double scale);
    // The display text of the document's file path, whole at any length.
    static void GetDocPath(OSPath& out, PDDoc doc);

private:
    QVXDlgUtil util_;
};
