// What the report settings dialogs of the compare and versioning tools share: the report
// language list (thirteen languages with their flags, then the entry that follows the user
// interface) and the choosers of the report folder and of the template PDF.
#pragma once

#include <string>

class KVUITextPathCtrl;
class QVXDlgUtil;
class wxBitmapComboBox;
class wxTextCtrl;
class wxWindow;

// Fills the list and selects the stored language (999 and anything past the last language:
// the fourteenth entry).
void FillReportLanguageCombo(wxBitmapComboBox* combo, QVXDlgUtil& util, int storedLanguage);
// The list's least width: every language whole beside its flag and the arrow.
void FitReportLanguageCombo(wxBitmapComboBox* combo);
// The folder chooser over the field; on OK the field and folder hold the choice.
bool ChooseReportFolder(wxWindow* parent, wxTextCtrl* field, std::string& folder);
// The PDF chooser starting at the template's folder; on OK the field and file hold the choice.
bool ChooseReportTemplate(wxWindow* parent, wxTextCtrl* field, std::string& file);
