// The validators of the barcode panel's text fields: the content, the binary content of the
// codes of single bars and the add-on of EAN and UPC codes. Each filters the typed keys, checks
// the whole text, stores it in the barcode when the field lost the focus, and shows the
// barcode's value. The character sets and formats are the barcode's own tests; content is
// stored and checked as the narrow UTF-8 text the marks layer keeps.
#pragma once

#include <wx/validate.h>

class BarcodeData;
class wxKeyEvent;

class BCContentValidator : public wxValidator {
public:
    explicit BCContentValidator(BarcodeData* barcode);
    BCContentValidator(const BCContentValidator& other);
    wxObject* Clone() const override { return new BCContentValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    void OnChar(wxKeyEvent& event);

private:
    BarcodeData* barcode_;
    wxDECLARE_EVENT_TABLE();
};

class BCBinContentValidator : public wxValidator {
public:
    explicit BCBinContentValidator(BarcodeData* barcode);
    BCBinContentValidator(const BCBinContentValidator& other);
    wxObject* Clone() const override { return new BCBinContentValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    void OnChar(wxKeyEvent& event);

private:
    BarcodeData* barcode_;
    wxDECLARE_EVENT_TABLE();
};

class BCAddOnValidator : public wxValidator {
public:
    explicit BCAddOnValidator(BarcodeData* barcode);
    BCAddOnValidator(const BCAddOnValidator& other);
    wxObject* Clone() const override { return new BCAddOnValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    void OnChar(wxKeyEvent& event);

private:
    BarcodeData* barcode_;
    wxDECLARE_EVENT_TABLE();
};
