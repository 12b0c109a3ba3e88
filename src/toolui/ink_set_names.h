// The shared pieces of the colour tools for ink sets: the paths of the built-in output profiles
// for four, six and seven process inks, the conversion of an ink table's colours to an ink set
// or to a chosen profile, and the names of ink sets and colour models for their lists.
//
// Names are UTF-8, from the text table when one is given, else English. User-interface thread
// only.
#pragma once

#include <string>

class FPStringTable;
class PDFCSpace;
class SColor;
class SColTable;
class ToolRunContext;

// Below the environment's ICC profile folder (the "CMM_ICC" setting does not apply), in the
// shared text buffer.
const char* GetDefaultCMYKProfilePath();
const char* GetMulticolor6ProfilePath();
const char* GetMulticolor7ProfilePath();

// Converts the colours for channels process inks: 6 and 7 to the multicolour profiles, any
// other count to the default CMYK profile, always from the default CMYK profile. The messages
// go to the context's list (a list of its own without one). True when the conversion did.
bool ConvertInksForInkSet(SColTable& inks, int channels, int option, ToolRunContext* context);
// Converts the colours to the colorants of the profile; false when its colorants do not read.
bool ConvertInksToProfile(SColTable& inks, const char* profilePath, int option,
                          ToolRunContext* context);

// "CMYK", "Multicolor-6", "Multicolor-7" (or their texts) for the process ink sets, else the
// table's ink summary ("CMYK+2").
std::string GetInkSetName(const SColTable* inks, FPStringTable* textTable);
// The colour model of a colour: Lab, RGB, the multicolour sets, CMYK or its colorants' summary.
std::string GetColorModelName(const SColor* color, FPStringTable* textTable);
// The text of a key as UTF-8, or the fall-back without a table.
std::string InkText(FPStringTable* textTable, const char* key, const char* fallback);

// The text naming a colour-space family (0 DeviceCMYK .. 10 ICCBased); "" without a text table.
std::string ColorSpaceTypeText(int type, FPStringTable* textTable);
// What a space is used as: "None", the marks colour of "All", process or NChannel inks, else its
// family's text; "" without a text table.
std::string ColorSpaceUsageText(PDFCSpace& space, FPStringTable* textTable);
