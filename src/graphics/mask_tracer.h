// The tracing engine as the geometry operations' mask tracer: a scanline mask traced into an
// outline graphic (polygons along the pixel edges, or fitted outlines of line and Bezier pieces).
#pragma once

#include <cstdint>

class ObjGraphic;
struct ScanlineList;
struct TraceResult;

// The MaskTracer of the raster route: traces a copy of the mask whose pixel (c, r) covers
// [c, c + 1) x [r, r + 1) times pixelSize micrometres. 0 with the outline (none for nothing
// traced), else the tracer's code.
int traceMaskToGraphic(const ScanlineList& mask, double pixelSize, ObjGraphic** out);

// The graphic of a trace result in micrometres: polygons for preset 6, Bezier paths otherwise.
// Closed paths of more than three points are kept, two-point hairlines become bars of 10.
ObjGraphic* graphicFromTrace(const TraceResult& result, int16_t preset);

// Registers traceMaskToGraphic with the raster route (the plug-in does it at start-up).
void installMaskTracer();
