#include "color/layer_ink_atoms.h"

#include "color/s_col_table.h"

LayerInkAtoms::LayerInkAtoms(const SColTable& table) : obj(CosNewNull()) {
    atoms.reserve(static_cast<size_t>(table.getCount()));
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        if (ink == nullptr || ink->getLayer() != 1 || ink->getName() == nullptr)
            continue;
        atoms.push_back(ASAtomFromString(ink->getName()));
        ++count;
    }
}
