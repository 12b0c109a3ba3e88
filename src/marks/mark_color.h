// The colour of one part of a barcode or mark: a process colour, or a named (spot) colour with
// its alternate CMYK values, plus a tint and a transparent flag.
#pragma once

#include <string>

class ConfigFile;

class MarkColor {
public:
    // Empty: no name, all values 0, tint 1.0, not transparent (paints white: knockout).
    MarkColor() = default;
    MarkColor(const char* name, const double* cmyk, double tint);
    explicit MarkColor(const double cmyk[4]);

    void Set(const char* name, const double* cmyk, double tint);
    void SetCMYK(const double* cmyk);

    // The stored name, else "Cyan", "Magenta", "Yellow" or "Black" for a pure process colour,
    // else the empty text.
    const char* GetName() const;
    bool HasStoredName() const { return !name_.empty(); }
    const char* GetStoredName() const { return name_.c_str(); }

    bool IsEmpty() const;
    bool IsBasic() const;
    bool HasSpotName(bool includeProcess) const;
    bool IsEqual(const MarkColor& other) const;
    void GetTintedCMYK(double out[4]) const;
    void ToRGB(double out[3]) const;

    void ReadSettings(const ConfigFile& settings, const char* prefix, int number);
    void WriteSettings(ConfigFile& settings, const char* prefix, int number) const;
    static void RemoveSettings(ConfigFile& settings, const char* prefix, int number);

    double cyan() const { return cmyk_[0]; }
    double magenta() const { return cmyk_[1]; }
    double yellow() const { return cmyk_[2]; }
    double black() const { return cmyk_[3]; }
    const double* cmyk() const { return cmyk_; }
    double tint() const { return tint_; }
    bool transparent() const { return transparent_; }
    void setTransparent(bool on) { transparent_ = on; }

private:
    std::string name_;
    double cmyk_[4] = {0, 0, 0, 0};
    double tint_ = 1.0;
    bool transparent_ = false;
};
