// The raster route of the geometry operations: operands rasterised into scanline masks,
// combined there and traced back into outlines by the mask tracer that the tracing engine
// registers. Without a tracer, or when a trace fails, the route refuses and the kernel's code
// stands.
#pragma once

#include <cstdint>

class ObjGraphic;
class ObjRect;
struct ScanlineList;

// Traces a mask whose pixel (column c, row r) covers [c, c + 1) x [r, r + 1) times pixelSize
// micrometres; 0 with the outline (none when the mask is empty), non-zero on failure.
using MaskTracer = int (*)(const ScanlineList& mask, double pixelSize, ObjGraphic** out);

// Installs the tracer (null removes it); returns the previous one.
MaskTracer setMaskTracer(MaskTracer tracer);

// a combined with b (mask codes: 4 union, 0 intersection, 2 difference; b null: a alone) at the
// resolution in pixels per cm, under the even-odd or the nonzero rule, over the operands' bounds
// or a's window. 0 with a traced result (none only when the combination is truly empty), 2 when
// the route is refused or fails.
int rasterCombine(ObjGraphic& a, ObjGraphic* b, int maskCode, double resolution, ObjGraphic** out,
                  bool nonzero = false, const ObjRect* window = nullptr);

// Test hooks: the next troubleCalls kernel combinations or resolves answer troubleCode without
// running, which drives the operations through their retries to the raster route.
struct GeometryTestHooks {
    int troubleCode = 0;
    int troubleCalls = 0;
};
GeometryTestHooks& geometryTestHooks();
