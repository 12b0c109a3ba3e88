// Profile services of the colour tools: the inks of an output profile, spot colours through
// profiles, tint ramps of spot colours on their paper, missing Alternates of ICC-based spaces,
// and loading a parameter and ink file.
#pragma once

#include <memory>

#include "color/s_color.h"

class AnyInfo;
class CmmPara;
class PDFCSpace;
class SColTable;

// Adds the inks of a CMYK or n-colour output profile to the table (an n-colour profile's
// colorants with approximate CMYK values). True when the message list holds no error.
bool fillInksFromProfile(SColTable& table, const char* profilePath, const char* tempFolder,
                         AnyInfo* info);
// Converts the colours to the target model of the output profile (CMYK, or n-colour over the
// ink table's colorants with `components` channels) through their Lab values; colours without
// one get it first through the CMYK source profile. rgbAndLab is handed to the table's
// conversion. True when the output profile opened and the list holds no error.
bool convertSpotColorsToProfile(SColTable& colors, const char* outputProfile,
                                const char* cmykSourceProfile, AnyInfo* info, int components,
                                const SColTable* inks, SColor::RgbAndLab rgbAndLab);
// Writes, for every colour of the list whose values are a recipe of the output profile's inks
// (CMYK, or the ink table's colorants), its container into the folder (made when missing): a
// one-ink output profile "<name>.icc" whose tints go to Lab through the recipe on the output
// profile with the intent, and back. Error 83 with the path when the output profile does not
// convert, 57 with the path when a file cannot be written (the former file stays). True when
// the list holds no error.
bool writeSpotColorContainer(const SColTable& colors, const char* folder,
                             const char* outputProfile, const SColTable* inks, AnyInfo* info,
                             int intent);
// Gives every spot colour of the list an 86-step tint table (tints 0, 3, ..., 255) computed on
// its paper's container profile (in paperFolder) to Lab (no ink table), CMYK (the process
// table) or the table's colorants. True when the list holds no error.
bool computeSpotColorTints(SColTable& colors, const char* paperFolder, const char* outputProfile,
                           const SColTable* inks, AnyInfo* info, int intent);
// Gives a 3-component ICCBased space without Alternate a Lab space (Lab profile) or DeviceRGB
// (RGB profile); the base of Indexed and Pattern spaces and the alternate of Separation and
// DeviceN spaces are treated the same way.
void addMissingAlternate(PDFCSpace& space);
// Reads the key file; makes the parameter set (with the profile folder) and then the ink table
// from it, each when asked. On failure both outputs are empty and the result is false.
bool loadColorMatchFile(const char* path, std::unique_ptr<CmmPara>* para,
                        std::unique_ptr<SColTable>* inks, const char* profileFolder);
