// Controls' texts and tool tips from the text table, set from one list.
#pragma once

#include <initializer_list>

#include <wx/font.h>
#include <wx/window.h>

#include "toolui/app_text_wx.h"

// A control, the key of its text and the key of its tool tip (null: no tip).
struct AppWxLabel {
    wxWindow* control;
    const char* key;
    const char* tip = nullptr;
};

// Gives each control its text and its tip.
inline void SetAppWxLabels(std::initializer_list<AppWxLabel> labels) {
    for (const AppWxLabel& l : labels) {
        l.control->SetLabel(AppWxText(l.key));
        if (l.tip)
            l.control->SetToolTip(AppWxText(l.tip));
    }
}

// The same in one font, which the controls take first so that their sizes follow the texts.
inline void SetAppWxLabels(std::initializer_list<AppWxLabel> labels, const wxFont& font) {
    for (const AppWxLabel& l : labels)
        l.control->SetFont(font);
    SetAppWxLabels(labels);
}
