// The binary pharmaceutical and packaging codes: one number as a row of bars of two to four
// kinds (SICK, Bobst, Kurandt, Pharma 0-1-2, Klebrand, Eberle and the Laetus pharmacodes).
#pragma once

#include <optional>
#include <vector>

#include "marks/barcode_data.h"

class BarcodeDataBinary : public BarcodeData {
public:
    bool IsEqual(const BarcodeData& other) const override;
    bool IsValidContent(const char* text) const override;
    bool IsValidContentW(const wchar_t* text) const override;
    bool SetContent(const char* text) override;
    int GetMaxLength() const override { return contentDigits_; }
    double GetMinModuleWidth() const override { return minModule_; }
    double GetMaxModuleWidth() const override { return maxModule_; }
    double GetNominalModuleWidth() const override { return nominal_; }
    int GetBarCount() const override { return int(Pattern().size()); }
    int FindBarAt(double x) const override;
    bool SetBarColorAt(int index, const MarkColor& color) override;
    const MarkColor& GetBarColorAt(int index) const override;
    int CountBarColors() const override;
    void ResetBarColors() override { barColors_.clear(); }
    double GetBarGap() const override { return lineDistance_; }
    void SetBarGap(double gap) override { lineDistance_ = gap; }
    bool HasAdjustableBarGap() const override { return false; }
    int GetBitCount() const override { return bitCount_; }
    int SetBitCount(int count) override;
    bool HasBitCount() const override { return false; }
    int GetMaxDigitValue() const override { return base_ - 1; }
    long long GetMaxNumber() const override { return maxNumber_; }
    int GetMaxDigits() const override { return maxBars_; }
    bool GetBinaryText(char* buffer) const override;
    bool SetBinaryText(const char* text) override;
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override;
    bool SetBarHeight(double height) override;
    bool MakeVDPCompatible(const VDPMarkSet* markSet) override;
    bool IsVDPCompatible(const VDPMarkSet* markSet) const override;
    bool IsBinaryCode() const override { return true; }
    bool GetEditorFlag() const override { return true; }
    bool HasLeftIndicator() const override { return false; }
    bool HasRightIndicator() const override { return false; }
    bool HasAutoBarHeight() const override { return false; }
    bool GetBinaryOption1() const override { return startTriangle_; }
    bool GetBinaryOption2() const override { return endTriangle_; }
    void SetBinaryOption1(bool on) override { startTriangle_ = on; }
    void SetBinaryOption2(bool on) override { endTriangle_ = on; }
    double GetBinaryValue() const override { return triangleDistance_; }
    void SetBinaryValue(double value) override { triangleDistance_ = value; }
    bool ReadSettings(const ConfigFile& settings) override;
    bool WriteSettings(ConfigFile& settings) const override;

    // Width of the bar of a pattern digit.
    virtual double GetBarWidth(char digit) const;
    // The pattern of the current number: one digit per bar naming its kind.
    std::string Pattern() const { return PatternOf(Number(), bitCount_); }
    std::string PatternOf(unsigned long long value, int bitCount) const;
    unsigned long long Number() const;
    double GetLineDistance() const { return lineDistance_; }

protected:
    struct Params {
        int type;
        double nominal, minFactor, maxFactor;
        double lineDistance;
        long long maxNumber;
        int contentDigits, maxBars, base;
        bool bijective;
    };
    explicit BarcodeDataBinary(const Params& params);
    // x from the left edge of the first bar (past the text space, the frame and the start
    // triangle); false where x lies more than 0.4 of a module before or past the bars.
    bool OffsetToBars(double& x) const;
    // Default, least and fixed heights of the class's bars.
    virtual double DefaultBarHeight() const { return 17.007874015748033; }
    virtual double MinBarHeight() const { return 1.1338582677165356; }

    double nominal_, minModule_, maxModule_;
    double lineDistance_;
    long long maxNumber_;
    int contentDigits_, maxBars_, base_;
    bool bijective_;
    int bitCount_ = 0;
    std::vector<std::optional<MarkColor>> barColors_;
    double triangleDistance_ = 14.173228346456694;
    bool startTriangle_ = false;
    bool endTriangle_ = false;
};

class BarcodeDataSICK : public BarcodeDataBinary {
public:
    BarcodeDataSICK()
        : BarcodeDataBinary(Params{17, 1.4173228346456692, 0.1, 5, 4.251968503937007, 16777215, 8,
                                   24, 2, false}) {}
    BarcodeData* Clone() const override { return new BarcodeDataSICK(*this); }
    bool HasAdjustableBarGap() const override { return true; }
    bool HasBitCount() const override { return true; }

protected:
    explicit BarcodeDataSICK(const Params& s) : BarcodeDataBinary(s) {}
};

class BarcodeDataBobst : public BarcodeDataSICK {
public:
    BarcodeDataBobst()
        : BarcodeDataBobst(Params{19, 2.2677165354330713, 0.1, 5, 4.535433070866143, 16777215, 8,
                                  24, 2, false}) {}
    BarcodeData* Clone() const override { return new BarcodeDataBobst(*this); }
    bool HasAdjustableBarGap() const override { return false; }
    double GetBarGap() const override { return 2 * moduleWidth_; }

protected:
    explicit BarcodeDataBobst(const Params& s) : BarcodeDataSICK(s) {}
    double DefaultBarHeight() const override { return 14.173228346456694; }
    double MinBarHeight() const override { return 1.4173228346456692; }
};

class BarcodeDataKurandt : public BarcodeDataBobst {
public:
    BarcodeDataKurandt()
        : BarcodeDataBobst(Params{28, 2.8346456692913384, 0.1, 5, 5.669291338582677, 16777215, 8,
                                  24, 2, false}) {}
    BarcodeData* Clone() const override { return new BarcodeDataKurandt(*this); }
    double GetQuietZone() const override { return 7 * moduleWidth_; }
};

class BarcodeDataPharma012 : public BarcodeDataBobst {
public:
    BarcodeDataPharma012()
        : BarcodeDataBobst(Params{29, 1.4173228346456692, 0.1, 5, 2.8346456692913384, 16777215, 8,
                                  24, 2, false}) {}
    BarcodeData* Clone() const override { return new BarcodeDataPharma012(*this); }
};

class BarcodeDataKlebrand : public BarcodeDataBinary {
public:
    BarcodeDataKlebrand()
        : BarcodeDataBinary(Params{14, 2.2677165354330713, 0.1, 5, 4.535433070866143, 999999999, 9,
                                   15, 4, false}) {}
    BarcodeData* Clone() const override { return new BarcodeDataKlebrand(*this); }
    double GetBarWidth(char digit) const override;
    double GetBarGap() const override { return 2 * moduleWidth_; }
    bool HasBitCount() const override { return true; }
    bool CanChangeModuleWidth() const override { return false; }
};

class BarcodeDataEberle : public BarcodeDataBinary {
public:
    BarcodeDataEberle()
        : BarcodeDataBinary(Params{18, 2.2677165354330713, 1, 1, 2.2677165354330713, 999999999, 9,
                                   15, 4, true}) {}
    BarcodeData* Clone() const override { return new BarcodeDataEberle(*this); }
    int GetBarCount() const override { return int(Pattern().size()) + 1; }
    int FindBarAt(double x) const override;
    double GetBarWidth(char digit) const override;
    double GetBarGap() const override { return moduleWidth_; }
    double GetSymbolWidth() const override;
    double GetSymbolHeight() const override { return 19.84251968503937; }
    bool SetBarHeight(double height) override;
    bool CanChangeModuleWidth() const override { return false; }
    bool CanChangeBarHeight() const override { return false; }
};

class BarcodeDataLaetus : public BarcodeDataBinary {
public:
    BarcodeDataLaetus()
        : BarcodeDataLaetus(Params{16, 1.4173228346456692, 0.9, 1.4, 4.251968503937007, 131069, 6,
                                   16, 2, true}) {}
    BarcodeData* Clone() const override { return new BarcodeDataLaetus(*this); }
    bool HasAdjustableBarGap() const override { return true; }
    double GetBarWidth(char digit) const override;
    virtual double GetWideRatio() const { return 3.0; }

protected:
    explicit BarcodeDataLaetus(const Params& s) : BarcodeDataBinary(s) {}
    double MinBarHeight() const override { return 11.338582677165354; }
};

class BarcodeDataLaetusSmall : public BarcodeDataLaetus {
public:
    BarcodeDataLaetusSmall()
        : BarcodeDataLaetus(Params{30, 0.9921259842519685, 0.9, 1.4, 1.8425196850393704, 131069, 6,
                                   16, 2, true}) {}
    BarcodeData* Clone() const override { return new BarcodeDataLaetusSmall(*this); }
    double GetWideRatio() const override { return 2.857142857142857; }
};

class BarcodeDataLaetus2Line : public BarcodeDataLaetus {
public:
    BarcodeDataLaetus2Line()
        : BarcodeDataLaetus(Params{31, 2.8346456692913384, 0.9, 1.4, 4.251968503937007, 64570079, 8,
                                   16, 3, true}) {}
    BarcodeData* Clone() const override { return new BarcodeDataLaetus2Line(*this); }
    double GetBarWidth(char) const override { return moduleWidth_; }
};
