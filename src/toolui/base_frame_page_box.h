// The tool frames' page box: an integer entry field in the tool bar.
#pragma once

#include <wx/textctrl.h>

#include <climits>

class PageBoxCtrl : public wxTextCtrl {
public:
    PageBoxCtrl(wxWindow* parent, wxWindowID id, const wxSize& size, long style);
    // The typed number; INT_MIN for an empty or invalid text, which shows the last valid value
    // again.
    int GetIntValue();
    void SetIntValue(int value);

private:
    int value_ = 0;
};
