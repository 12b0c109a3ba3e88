#include "pdf/cos/pdf_names.h"

#include <cstring>
#include <string>

#include "fpsdk/calls.h"

namespace {

const char* const kBlendNames[17] = {
    "Normal",     "Multiply",   "Screen",    "Overlay",    "Darken",     "Lighten",
    "ColorDodge", "ColorBurn",  "HardLight", "SoftLight",  "Difference", "Exclusion",
    "Hue",        "Saturation", "Color",     "Luminosity", "Compatible"};

const char* const kIntentNames[10] = {"AbsoluteColorimetric",
                                      "RelativeColorimetric",
                                      "Perceptual",
                                      "Saturation",
                                      "FromPDF",
                                      "Unknown",
                                      "RelativeColorimetric",
                                      "Perceptual",
                                      "Saturation",
                                      "Disabled"};

const char16_t* const kIntentNamesW[10] = {u"AbsoluteColorimetric",
                                           u"RelativeColorimetric",
                                           u"Perceptual",
                                           u"Saturation",
                                           u"FromPDF",
                                           u"Unknown",
                                           u"RelativeColorimetric",
                                           u"Perceptual",
                                           u"Saturation",
                                           u"Disabled"};

// Parse order of the intent names; the numbers they give.
const struct {
    const char* name;
    int intent;
} kIntentParse[] = {{"RelativeColorimetric", 1},
                    {"AbsoluteColorimetric", 0},
                    {"Perceptual", 2},
                    {"Saturation", 3},
                    {"FromPDF", 4},
                    {"Disabled", 9}};

} // namespace

const char* blendModeName(int mode) {
    return mode >= 0 && mode <= 16 ? kBlendNames[mode] : "";
}

int blendModeFromName(const char* name) {
    if (!name || !*name)
        return 0;
    for (int i = 0; i <= 16; ++i)
        if (std::strcmp(name, kBlendNames[i]) == 0)
            return i;
    return kBlendModeUnknown;
}

bool isBlendActive(int mode) {
    return mode != 0 && mode != 16;
}

bool isBlendNonSeparable(int mode) {
    return mode >= 12 && mode <= 15;
}

bool isHighBlendMode(int mode) {
    return mode >= 10 && mode <= 15;
}

const char* intentName(int intent) {
    return intent >= 0 && intent <= 9 ? kIntentNames[intent] : "Unknown";
}

const char16_t* intentNameW(int intent) {
    return intent >= 0 && intent <= 9 ? kIntentNamesW[intent] : u"Unknown";
}

int intentFromName(const char* name) {
    if (!name || !*name)
        return 1;
    for (const auto& e : kIntentParse)
        if (std::strcmp(name, e.name) == 0)
            return e.intent;
    return kIntentUnknown;
}

int intentFromNameW(const char16_t* name) {
    if (!name || !*name)
        return 1;
    // The names are ASCII: any unit above 0x7F cannot match.
    std::string narrow;
    for (const char16_t* p = name; *p; ++p) {
        if (*p > 0x7F)
            return kIntentUnknown;
        narrow.push_back(static_cast<char>(*p));
    }
    return intentFromName(narrow.c_str());
}

ASAtom pdfIntentAtom(int intent) {
    return ASAtomFromString(intentName(intent));
}

int pdfIntentFromAtom(ASAtom atom) {
    return intentFromName(atom == ASAtomNull ? nullptr : ASAtomGetString(atom));
}

const char* markKindName(int kind) {
    switch (kind) {
    case 0:
        return "";
    case 1:
        return "Security";
    case 2:
        return "Register";
    case 3:
        return "Barcode";
    default:
        return "Unknown";
    }
}

int markKindFromName(const char* name) {
    if (!name || !*name)
        return 0;
    if (std::strcmp(name, "Security") == 0)
        return 1;
    if (std::strcmp(name, "Register") == 0)
        return 2;
    if (std::strcmp(name, "Barcode") == 0)
        return 3;
    return 4;
}
