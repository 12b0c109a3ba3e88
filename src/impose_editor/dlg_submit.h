// The submit dialog: where and what the output of the imposed sheets writes. It starts from a
// copy of the frame's settings (print range, surfaces) and the current result (its sheet
// count), and from its own preferences for the one-file, proof-colour, in-host and marks-colour
// choices, which it keeps after OK. A page list that is not valid keeps the dialog open with a
// message.
#pragma once

#include "base/preferences.h"
#include "impose_editor/job_submit.h"
#include "impose_editor/rc_dlg_submit.h"

struct ImpoOutputRec;

class DlgSubmit : public RCDlgSubmit {
public:
    DlgSubmit(wxWindow* frame, const ImpoOutputRec* result, const SubmitSettings& settings);

    // After OK: the settings and choices as the dialog leaves them.
    SubmitSettings GetSettings() const;
    SubmitChoices GetChoices() const;
    // What OK does: false (the message shown) for a page list that is not valid; otherwise
    // the choices are stored and true.
    bool Accept();

private:
    void OnOK(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnRangeKind(wxCommandEvent& event);

    SubmitSettings settings_;
    // "1" on, "0" off; a key never stored (empty) gives the default.
    PREFString oneFile_;
    PREFString proofColor_;
    PREFString inHost_;
    PREFString marksColour_;
};
