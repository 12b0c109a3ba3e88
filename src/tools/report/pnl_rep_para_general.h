// The first three pages of the profile editor: the profile's description, the document checks
// (check group 0) and the PDF/X checks (check group 1). The two check pages build their
// contents on their first entry and write every change into the model's profile at once.
#pragma once

#include "tools/report/base_rep_para.h"
#include "tools/report/rc_rep_para_descr.h"
#include "tools/report/rc_rep_para_doc.h"
#include "tools/report/rc_rep_para_pdfx.h"
#include "toolui/base_tip_dlg.h"

class PnlRepParaDescr : public RCRepParaDescr, public BaseTipDlg, public DialogWxBasic {
public:
    PnlRepParaDescr(wxWindow* parent, ReportData* model);
    void InitControls();
    void OnTextEvent(wxFocusEvent& event) override;

private:
    ReportData* model_;
};

class PnlRepParaDoc : public RCRepParaDoc, public BaseRepPara {
public:
    PnlRepParaDoc(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;

    // The version choice's entry of a stored version (-1: none matches).
    static int VersionEntry(wxChoice* choice, const CheckItem* item);
};

class PnlRepParaPDFX : public RCRepParaPDFX, public BaseRepPara {
public:
    PnlRepParaPDFX(wxWindow* parent, ReportData* model);

    bool EnterPage() override;
    void InitControls();
    void LoadValues();
    void SeverityChanged(wxBitmapComboBox* choice, CheckItem* item) override;

    void OnCombo(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
    void OnCheck(wxCommandEvent& event) override;
    void OnLeftUp(wxMouseEvent& event) override;
    void OnTextEvent(wxFocusEvent& event) override;
    void OnButton(wxCommandEvent& event) override;
    // The list field's text with the description of the profile at path appended.
    void AppendProfile(const char* path);
};
