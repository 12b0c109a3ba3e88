// The rendering intent choices of the colour settings: the items' texts (absolute and relative
// colorimetric, perceptual, saturation, the PDF's own), and a stored intent code shown and read.
#pragma once

#include <cstdint>

#include <wx/choice.h>

inline constexpr int kIntentChoiceItems = 5;
inline constexpr const char* kIntentChoiceKeys[kIntentChoiceItems] = {
    "IDS_CMM_ABS_COLORIM", "IDS_CMM_REL_COLORIM", "IDS_CMM_PERCEPTUAL", "IDS_CMM_SATURATION",
    "IDS_CMM_FROM_PDF"};

// A stored intent code the choice cannot show (6 to 9) shows no item and stays stored.
inline void ShowIntentChoice(wxChoice* choice, int code) {
    choice->SetSelection(code >= 0 && code < kIntentChoiceItems ? code : wxNOT_FOUND);
}

inline int32_t IntentChoiceOf(const wxChoice* choice, int32_t stored) {
    const int shown = choice->GetSelection();
    return shown == wxNOT_FOUND ? stored : shown;
}
