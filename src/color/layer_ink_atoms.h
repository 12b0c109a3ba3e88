// The name atoms of the inks an ink table marks as layers (key-file flag "SCT_LAY%d" = 1), by
// which the versioning tool recognises the layer inks of a page.
#pragma once

#include <cstdint>
#include <vector>

#include "fpsdk/calls.h"

class SColTable;

struct LayerInkAtoms {
    // Table order; inks with any other flag value, or without a name, are skipped.
    explicit LayerInkAtoms(const SColTable& table);

    CosObj obj;                // a new null object of the host's Cos layer
    std::vector<ASAtom> atoms; // room for every ink of the table
    int32_t count = 0;         // atoms in use
};
