// Numbers and names of blend modes, rendering intents and printer's mark kinds.
#pragma once

#include "fpsdk/as_types.h"

// Blend modes 0..16 ("Normal" .. "Compatible"); 17 is a name that matches none.
inline constexpr int kBlendModeUnknown = 17;
const char* blendModeName(int mode);
int blendModeFromName(const char* name);
bool isBlendActive(int mode);
bool isBlendNonSeparable(int mode);
bool isHighBlendMode(int mode);

// Rendering intents: 0 AbsoluteColorimetric, 1 RelativeColorimetric, 2 Perceptual,
// 3 Saturation, 4 FromPDF, 5 Unknown, 6..8 settings values shown as 1..3, 9 Disabled.
inline constexpr int kIntentUnknown = 5;
const char* intentName(int intent);
const char16_t* intentNameW(int intent);
int intentFromName(const char* name);
int intentFromNameW(const char16_t* name);
ASAtom pdfIntentAtom(int intent);
int pdfIntentFromAtom(ASAtom atom);

// Mark kinds: 0 none, 1 Security, 2 Register, 3 Barcode, 4 other.
const char* markKindName(int kind);
int markKindFromName(const char* name);
