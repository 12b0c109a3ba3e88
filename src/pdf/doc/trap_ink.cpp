#include "pdf/doc/trap_ink.h"

void fillProcessTrapInks(TrapInk* records, const double densities[4]) {
    static const char* const names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i) {
        TrapInk& r = records[i];
        r.name = names[i];
        r.neutralDensity = densities[i];
        r.opacity = 0;
        for (int j = 0; j < 4; ++j)
            r.cmyk[j] = i == j ? 1 : 0;
        r.type = 0;
    }
}
