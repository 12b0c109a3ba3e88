// ScreeningParams: one screening setting (screening system, spot function, frequency, feature
// size, minimum dot, AM or FM), read from and written to the "SCR_" keys of a settings file, and
// turned into a type-5 halftone whose Default and per-ink components carry the program's screen
// description.
//
// An ink's own screen angle is its screening text read as degrees (Part of the ink record);
// setDefault writes the process inks' table angles there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/key_set_check.h"
#include "fpsdk/calls.h"

class ConfigFile;
class PDFHalftone;
class SColor;
class SColTable;

class ScreeningParams {
public:
    // Empty (no texts, zeros, AM).
    ScreeningParams() = default;
    // ok false (record empty) when "SCR_VERS" is missing or not 1.
    ScreeningParams(const ConfigFile& cfg, bool* ok);
    // What the "SCR_" keys may hold (KeySetCheck): the version, the flag and whole numbers that
    // are not negative.
    static std::vector<KeyRule> configRules();
    // An amplitude-modulated screen (lines per cm and inch) or a frequency-modulated one
    // (feature size).
    enum class Modulation : bool { AM, FM };
    ScreeningParams(Modulation modulation, const char* system, const char* spotFunction,
                    int linesPerCm, int linesPerInch, int featureSize, int minDot);
    ScreeningParams(const ScreeningParams& other);
    ScreeningParams& operator=(const ScreeningParams& other);
    ~ScreeningParams();

    // A null text keeps the old one.
    void set(Modulation modulation, const char* system, const char* spotFunction, int linesPerCm,
             int linesPerInch, int featureSize, int minDot);
    bool write(ConfigFile& cfg) const;
    bool operator==(const ScreeningParams& other) const;

    // The angle a halftone gives the ink: the process inks by name (Black 45, Cyan 105,
    // Magenta 165, Yellow 0), any other ink its own screen angle.
    static double defaultAngle(const SColor& ink);
    // The ink's own screen angle (0 without one) and setting it.
    static double inkAngle(const SColor& ink);
    static void setInkAngle(SColor& ink, double degrees);

    // The screening tool's defaults; the table becomes the four process inks with their table
    // angles and a "Default" ink (a copy of Magenta) with the alias "Magenta".
    void setDefault(SColTable& table);
    // The screen-dot code's screening is the tool's default one.
    void setZentrikDefaults(SColTable& table) { setDefault(table); }
    bool isDefault(const SColTable& table) const;
    // A new type-5 halftone in the document (table null: a "Default" ink taking Black's screen
    // and the four process inks).
    std::unique_ptr<PDFHalftone> createHalftone(CosDoc doc, const SColTable* table) const;
    bool matchesHalftone(PDFHalftone& halftone, const SColTable* table) const;
    // The screen description of the record (no ScreenColor), as the type-5 HalftoneName.
    std::string description() const;

    bool isFM() const { return fm_; }
    Modulation modulation() const { return fm_ ? Modulation::FM : Modulation::AM; }
    const char* system() const { return system_ ? system_->c_str() : nullptr; }
    const char* spotFunction() const { return spotFunction_ ? spotFunction_->c_str() : nullptr; }
    int linesPerCm() const { return linesPerCm_; }
    int linesPerInch() const { return linesPerInch_; }
    int featureSize() const { return featureSize_; }
    int minDot() const { return minDot_; }

private:
    std::unique_ptr<PDFHalftone> makeScreen(CosDoc doc, const SColor* ink) const;

    bool fm_ = false;
    std::unique_ptr<std::string> system_;
    std::unique_ptr<std::string> spotFunction_;
    int linesPerCm_ = 0;
    int linesPerInch_ = 0;
    int featureSize_ = 0;
    int minDot_ = 0;
};
