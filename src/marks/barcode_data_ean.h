// The retail symbologies EAN-8, EAN-13, UPC-A and UPC-E with their optional 2- or 5-digit
// add-on: content rules, check digits, widths and the room the digits and add-on take.
#pragma once

#include "marks/barcode_data.h"

// Common base of the four symbologies. A subclass passes its type number, a default content and
// its default add-on distance, and overrides width, check digit or first weight where the common
// rule does not fit.
class BarcodeDataEAN : public BarcodeData {
public:
    BarcodeDataEAN(int type, const char* content, double addOnDistance);
    BarcodeDataEAN(const BarcodeDataEAN& other) = default;

    bool IsEqual(const BarcodeData& other) const override;
    std::string GetTypeName() const override;
    // Returns null, not an empty string, if there is no add-on. The pointer belongs to addOn_ and
    // lasts until that string changes.
    const char* GetAddOnText() const override { return addOn_.empty() ? nullptr : addOn_.c_str(); }
    bool SetAddOnText(const char* text, AddOnLength length) override;
    virtual bool IsValidAddOnText(const char* text) const;
    bool SetContent(const char* text) override;
    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    char ComputeCheckDigit(const char* text) const override;
    char ComputeCheckDigitW(const wchar_t* text) const override;
    // One less than the full length, since content may come without its check digit and SetContent
    // then adds it.
    int GetMinLength() const override { return digitCount_ - 1; }
    int GetMaxLength() const override { return digitCount_; }
    bool HasCheckDigit() const override { return true; }
    // The limits are half and twice the nominal width of 0.936.
    double GetMinModuleWidth() const override { return 0.468; }
    double GetMaxModuleWidth() const override { return 1.872; }
    double GetNominalModuleWidth() const override { return 0.936; }
    // Follows the module width: 9 * 0.936 = 8.424 at nominal size.
    double GetQuietZone() const override { return 9 * moduleWidth_; }
    double GetSymbolWidth() const override;
    double GetLeftSpace(TextSpace text) const override;
    double GetRightSpace(TextSpace text) const override;
    double GetBottomSpace(TextSpace text) const override;
    double GetTopSpace(TextSpace text) const override;
    bool IsEANFamily() const override { return true; }
    // The add-on's placeholders too, in one pass of their own.
    bool ReplacePlaceholders(const PlaceholderValues& values, bool* complete = nullptr) override;
    bool MakeVDPCompatible(const VDPMarkSet* markSet) override;
    bool IsVDPCompatible(const VDPMarkSet* markSet) const override;
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;
    void WriteDescription(ConfigFile& settings) const override;

    bool SetAddOnDistance(double modules);
    void SetAddOnLength(int length);
    // The number is stored unchecked. One outside 0 to 3 reserves no space for the add-on text and
    // is left out of the description.
    void SetAddOnTextPosition(int position) { addOnTextPosition_ = position; }
    double GetAddOnDistance() const { return addOnDistance_; }
    int GetAddOnLength() const { return addOnLength_; }
    int GetAddOnTextPosition() const { return addOnTextPosition_; }
    int GetDigitCount() const { return digitCount_; }

protected:
    // Weight of the leftmost data digit (1 for EAN-13, 3 otherwise).
    virtual int FirstWeight() const { return 3; }
    double DefaultAddOnDistance() const { return defaultAddOnDistance_; }
    // Zero without an add-on, so a symbol width can add it unconditionally.
    double AddOnModules() const;
    // Width of the add-on digits at the scaled font size ("00000" for a placeholder add-on).
    double AddOnTextWidth() const;

    // Counts the check digit. It is set by the constructor from the default content, and the
    // length rules and the common width depend on it.
    int digitCount_;
    // Digits or text with placeholders; empty means no add-on.
    std::string addOn_;
    // Number of add-on digits to reserve room for, 0 if there are none. Change it together with
    // addOn_, preferably through SetAddOnText.
    int addOnLength_ = 0;
    // Gap between symbol and add-on in modules; SetAddOnDistance and ReadSettings hold it to 7 to
    // 12.
    double addOnDistance_;
    // Used when the settings hold no distance and when the mark is made VDP compatible.
    double defaultAddOnDistance_;
    int addOnTextPosition_ = 1;
};

// Eight digits with the check digit. Both indicators are reported even if the text is shown,
// unlike in UPC-A and UPC-E.
class BarcodeDataEAN_8 : public BarcodeDataEAN {
public:
    BarcodeDataEAN_8() : BarcodeDataEAN(0, "00000000", 7) {}
    BarcodeData* Clone() const override { return new BarcodeDataEAN_8(*this); }
    bool HasLeftIndicator() const override { return true; }
    bool HasRightIndicator() const override { return true; }
};

class BarcodeDataEAN_13 : public BarcodeDataEAN {
public:
    BarcodeDataEAN_13() : BarcodeDataEAN(1, "0000000000000", 7) {}
    BarcodeData* Clone() const override { return new BarcodeDataEAN_13(*this); }
    double GetSymbolWidth() const override;
    bool HasLeftIndicator() const override { return !showText_; }
    bool HasRightIndicator() const override { return true; }

protected:
    // With 12 data digits the weights must start at 1 for the last data digit to get 3. The other
    // types sum 7 or 11 digits, an odd count, and so start at 3.
    int FirstWeight() const override { return 1; }
};

// Takes width and check digit from the base class unchanged: 12 digits give 12 * 7 + 11 = 95
// modules.
class BarcodeDataUPC_A : public BarcodeDataEAN {
public:
    BarcodeDataUPC_A() : BarcodeDataEAN(2, "000000000000", 9) {}
    BarcodeData* Clone() const override { return new BarcodeDataUPC_A(*this); }
    bool HasLeftIndicator() const override { return !showText_; }
    bool HasRightIndicator() const override { return !showText_; }
};

// Eight characters are stored, but only the six in the middle have bars: 6 * 7 plus 9 guard
// modules makes 51. The number system must be 0, and the check digit is that of the expanded UPC-A
// number, so the common rules cannot be used for either.
class BarcodeDataUPC_E : public BarcodeDataEAN {
public:
    BarcodeDataUPC_E() : BarcodeDataEAN(3, "00000000", 9) {}
    BarcodeData* Clone() const override { return new BarcodeDataUPC_E(*this); }
    bool IsValidContent(const char* text) const override;
    char ComputeCheckDigit(const char* text) const override;
    double GetSymbolWidth() const override { return (51 + AddOnModules()) * moduleWidth_; }
    bool HasLeftIndicator() const override { return !showText_; }
    bool HasRightIndicator() const override { return !showText_; }
};

// The 12-digit UPC-A equivalent (with its check digit) of a UPC-E text of at least 7
// characters; out holds 13 characters.
void ExpandUPCE(const char* upce, char out[13]);
