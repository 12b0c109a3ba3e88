// The text mark: a block of text placed like a barcode, fitted into a fixed box by word wrap
// and by shrinking the font.
#pragma once

#include "marks/barcode_data.h"

class BarcodeDataFreeText : public BarcodeData {
public:
    BarcodeDataFreeText();
    BarcodeData* Clone() const override { return new BarcodeDataFreeText(*this); }

    bool IsValidCharW(wchar_t) const override { return true; }
    bool IsValidChar(char) const override { return true; }
    // The reported range is narrower than what is accepted: IsValidCharW and IsValidChar let
    // through control characters and wide characters above 255 as well.
    void GetCharRange(int& first, int& last) const override {
        first = 32;
        last = 255;
    }
    int GetMaxLength() const override { return 1024; }
    double GetSymbolWidth() const override;
    // The text has no bars, so the symbol itself is practically flat, yet its height stays above
    // zero.
    double GetSymbolHeight() const override { return 0.001; }
    double GetScaledFontSize() const override { return fontSize_; }
    // The zone follows the font, so shrinking the text also narrows the space around it: size 10
    // gives 1.5, size 6 gives 0.9.
    double GetQuietZone() const override { return 0.15 * fontSize_; }
    // A negative margin may eat into the quiet zone but cannot push the space below zero. With
    // font size 10, a margin of -1 leaves 0.5 and a margin of -2 gives 0.
    double GetLeftSpace(TextSpace) const override {
        return std::max(leftMargin_ + GetQuietZone(), 0.0);
    }
    double GetRightSpace(TextSpace) const override {
        return std::max(rightMargin_ + GetQuietZone(), 0.0);
    }
    double GetTopSpace(TextSpace) const override {
        return std::max(topMargin_ + GetQuietZone(), 0.0);
    }
    double GetBottomSpace(TextSpace text) const override;
    bool SetShowText(bool) override { return false; }
    bool SetTextPosition(int) override { return false; }
    bool IsText() const override { return true; }
    bool GetEditorFlag() const override { return true; }
    bool HasLeftIndicator() const override { return false; }
    bool HasRightIndicator() const override { return false; }
    bool CanChangeModuleWidth() const override { return false; }
    bool CanChangeBarHeight() const override { return false; }
    bool FitToFixedSize() override;

    bool WrapText(double available);

private:
    double Extent(double spacing) const;
};
