// Graphics as rings for the oracles, and seeded test shapes.
#pragma once

#include <random>

#include "base/object.h"
#include "graphics/obj_graphic.h"
#include "graphics/support/geos_region.h"

namespace graphicstest {

// The items' outlines in micrometres, curves flattened into 32 pieces.
Rings ringsOf(const ObjGraphic& g);
// A graphic whose items are the rings (kept as paths), bounds computed.
ObjRef<ObjGraphic> graphicOf(const Rings& rings);
// A star-shaped ring about the centre with n vertices at radii between 0.35 and 1 times r.
Ring starRing(std::mt19937& rng, double cx, double cy, double r, int n, bool ccw);

} // namespace graphicstest
