// The validators of the barcode panel's text fields: the content, the binary content of the
// codes of single bars and the add-on of EAN and UPC codes. Each filters the typed keys, checks
// the whole text, stores it in the barcode when the field lost the focus, and shows the
// barcode's value. The character sets and formats are the barcode's own tests; content is
// stored and checked as the narrow UTF-8 text the marks layer keeps.
#pragma once

#include <wx/validate.h>

class BarcodeData;
class wxKeyEvent;

// What the three share: the barcode, the copy the toolkit clones, and the key filter that drops
// a typed key the barcode refuses with a bell.
class BCValidator : public wxValidator {
public:
    explicit BCValidator(BarcodeData* barcode);
    BCValidator(const BCValidator& other);

protected:
    // Whether the typed key is one the field refuses.
    virtual bool Refuses(const wxKeyEvent& event) const = 0;

    BarcodeData* barcode_;

private:
    void OnChar(wxKeyEvent& event);
    wxDECLARE_EVENT_TABLE();
};

class BCContentValidator : public BCValidator {
public:
    using BCValidator::BCValidator;
    wxObject* Clone() const override { return new BCContentValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

private:
    bool Refuses(const wxKeyEvent& event) const override;
};

class BCBinContentValidator : public BCValidator {
public:
    using BCValidator::BCValidator;
    wxObject* Clone() const override { return new BCBinContentValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

private:
    bool Refuses(const wxKeyEvent& event) const override;
};

class BCAddOnValidator : public BCValidator {
public:
    using BCValidator::BCValidator;
    wxObject* Clone() const override { return new BCAddOnValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

private:
    bool Refuses(const wxKeyEvent& event) const override;
};
