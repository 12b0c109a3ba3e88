// TrapInk: the record of one ink that the document object hands to the trapping engine.
#pragma once

#include <cstdint>
#include <string>

struct TrapInk {
    std::string name;
    // Density of the ink at full tint.
    double neutralDensity = 0;
    // Opacity of the ink (the trap colour table sets it from the type: Opaque inks 1).
    double opacity = 0;
    double cmyk[4] = {0, 0, 0, 0};
    // The ink's colour type (SColor type).
    int32_t type = 0;
};

// Fills records 0..3 with Cyan, Magenta, Yellow and Black: the given densities, unit CMYK values
// and type 0. records must hold at least four.
void fillProcessTrapInks(TrapInk* records, const double densities[4]);
