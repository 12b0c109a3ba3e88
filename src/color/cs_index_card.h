// One colour transform of the colour module (a colour-system index card): from one input colour
// space to one output colour space, for single colours and sample buffers, with an optional
// colorant map that routes input components to transform channels or passes them through.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "colour_module/colour_module.h"

// Message code of a module result: 0 success, 103..122 for the module's errors, 102 otherwise.
int cmmResultToCode(int32_t result);

class CS_IndexCard : public Object {
public:
    static constexpr int kMaxColorComponents = 64;
    static constexpr int kMaxChannels = 32;
    // Input and output kinds are PDFCSpace's kinds; an input of kind 8 (Separation's) marks a
    // card built from per-colorant profiles.
    static constexpr int kColorantProfiles = 8;
    // The system's rendering intents (4 the default, 5-8 the module's own).
    enum Intent : int { kAbsolute = 0, kRelative = 1, kPerceptual = 2, kSaturation = 3 };
    static constexpr int kNoOptions = 0;

    CS_IndexCard(int inputKind, int inputComponents, int outputKind, int outputComponents,
                 int intent, int options);
    ~CS_IndexCard() override;

    // The module's intent byte for a system intent.
    static uint8_t moduleIntent(int intent);
    // Flag words of the single-profile and chain calls.
    uint32_t singleProfileFlags() const;
    uint32_t chainFlags() const;

    // Each answers a message code (0 success); every open first releases the old transforms.
    int openBuiltInProfile();
    int openProfile(const char* utf8Path);
    int openProfileData(CmmProfileBytes profile);
    int openProfileChain(int count, const CmmProfileBytes* profiles);
    // A DeviceN card (input kind 8): per input component its paper's container profile, name,
    // Lab triple (3 doubles each) and opacity (-1 not given); the output profile, or none for
    // Lab (output kind 5). A map routes components to channels as for setColorantMap.
    int openColorants(const char* const* profilePaths, const char* const* names,
                      const double* labTriples, const double* opacities, const char* outputPath,
                      const int* map);
    int openColorant(const char* profilePath, const char* name, const double lab[3], double opacity,
                     const char* outputPath);
    int prepareFastTransform();
    // in: input-components values (Lab: L, a, b); out: output components, then pass-through.
    int transformColor(const double* in, double* out);
    int transformBuffer(int pixelsPerLine, int lines, const uint8_t* source, uint8_t* dest);
    int transformBuffer16(int pixelsPerLine, int lines, const uint16_t* source, uint16_t* dest);
    int transformBuffers(const CMM_Buffer& source, const CMM_Buffer& dest);

    // Entry j: transform channel 0..31, pass-through (32 or more) or dropped (negative). A map
    // whose last entry is input components - 1 is not kept.
    void setColorantMap(const int* map);
    const std::vector<int>& colorantMap() const { return map_; }
    int mappedChannelCount() const;
    int passThroughCount() const;
    void setLabRange(double amin, double amax, double bmin, double bmax);
    bool hasLabRange() const { return hasLabRange_; }
    void releaseTransforms();

    int inputKind() const { return inputKind_; }
    int outputKind() const { return outputKind_; }
    int inputComponents() const { return inputComponents_; }
    int outputComponents() const { return outputComponents_; }
    bool hasTransform() const { return main_ || secondary_; }
    const CmmTransform* mainTransform() const { return main_; }

private:
    int adopt(int32_t result, CmmTransform* created);
    int transformInterleaved(int pixelsPerLine, int lines, const uint8_t* source, uint8_t* dest,
                             int sampleSize);

    CmmTransform* main_ = nullptr;
    CmmTransform* secondary_ = nullptr;
    int inputKind_;
    int outputKind_;
    int inputComponents_;
    int outputComponents_;
    int intent_;
    int options_;
    bool hasLabRange_ = false;
    double labRange_[6] = {0, 100, -128, 127, -128, 127};
    std::vector<int> map_;
};
