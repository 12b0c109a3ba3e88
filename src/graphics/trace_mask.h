// The mask tracing engine's entry: a run-length pixel mask in, closed outlines in output units
// out, either polygons along the pixel boundary or fitted outlines of corner, smooth and tangent
// points. Plain records and integer codes; the working state is process-wide for one call, so
// traces are not re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/trace_work.h"

struct ScanlineList;

// Codes of traceMask.
inline constexpr int32_t TRACE_OK = 0;
inline constexpr int32_t TRACE_NO_MEMORY = 5000;
inline constexpr int32_t TRACE_NO_CONTOUR = 5100;
inline constexpr int32_t TRACE_INCONSISTENT = 5101;
inline constexpr int32_t TRACE_NOT_INCREASING = 5300;
inline constexpr int32_t TRACE_ODD_ROW = 5301;
inline constexpr int32_t TRACE_TOO_MANY_VALUES = 5302;
inline constexpr int32_t TRACE_NO_ROWS = 5304;
inline constexpr int32_t TRACE_ABORTED = 1015;

// Progress (0 .. 100: extraction up to 30, then each contour its share of 70) and the abort
// poll of a trace; an abort callback answering 1015 stops the trace with that code.
struct TraceCallbacks {
    void (*progress)(void* data, int32_t percent) = nullptr;
    int32_t (*abort)(void* data) = nullptr;
    void* data = nullptr;
};

// Presets the coverage masks ask for.
inline constexpr int16_t TRACE_PRESET_FITTED = 1;
inline constexpr int16_t TRACE_PRESET_POLYGON = 6;
// Further presets: tolerances measured on each contour's own noise, and the same on contours
// smoothed first by a moving average (scans and other ragged masks).
inline constexpr int16_t TRACE_PRESET_AUTOMATIC = 2;
inline constexpr int16_t TRACE_PRESET_SMOOTHED = 3;
// Centre lines: the mask thinned to lines one pixel wide, each followed from end to end
// through the pixel centres into an open polyline.
inline constexpr int16_t TRACE_PRESET_CENTRE_LINES = 7;
// The same centre lines fitted into lines and curves.
inline constexpr int16_t TRACE_PRESET_FITTED_CENTRE_LINES = 8;
// Line art: strokes up to about eight pixels wide become fitted centre lines, thicker parts
// keep their fitted outlines.
inline constexpr int16_t TRACE_PRESET_STROKES = 9;
// The same split by the centre-line driver's own road: strokes that four thinning passes
// reduce to lines become fitted centre lines; the parts still thicker, grown back, keep their
// fitted outlines.
inline constexpr int16_t TRACE_PRESET_BARS = 10;

// Run values must stay below this: marks invert the sign bit and comparisons double the values.
inline constexpr int32_t TRACE_VALUE_LIMIT = 1 << 30;

// Kinds of result points (those of the path kernel's curve records).
inline constexpr int32_t TRACE_START = 12;
inline constexpr int32_t TRACE_CORNER = 13;
inline constexpr int32_t TRACE_SMOOTH = 14;
inline constexpr int32_t TRACE_TANGENT = 15;

// One tracing parameter record. Mode 1 interpolates the ranges by the contour's shape; mode 2
// takes the fixed values (a fixed tolerance of 0 switches fitting off); mode 3 measures the
// tolerances on each contour. A positive smoothing width averages the contours' points first.
struct TraceParams {
    int32_t dustArea = 0;   // square pixels
    int32_t minFitArea = 0; // square pixels
    int16_t fittingMode = 0;
    double tolerance[2] = {};   // pixels
    double minLength[2] = {};   // pixels
    double lengthScale[2] = {}; // 1 .. 99
    double cornerAngle[2] = {}; // degrees
    double fixedTolerance = 0;
    double fixedMinLength = 0;
    double fixedLineLength = 0;
    double fixedCornerAngle = 0;
    int32_t smoothWidth = 0; // half width of the moving average, points
    // 0 outlines of the boundary follower; 1 centre lines of the thinned mask; 2 outlines of
    // the parts a square of side 2 thickRadius + 1 fits in, centre lines of the rest; 3 the
    // same split after thinPassLimit passes: outlines of what stays thicker than a line.
    int16_t centreLineMode = 0;
    int32_t thinPassLimit = 1000;
    int32_t thickRadius = 4;
};

struct TraceContourInfo {
    int32_t label = 0;
    int32_t pointCount = 0;
    int32_t firstPoint = 0;
    // A centre line: the points are a path that is not closed (a last point on the first is
    // moved by one unit so that the two stay apart).
    bool open = false;
};

// Owned by the caller, released with freeTraceResult.
struct TraceResult {
    int32_t contourCount = 0;
    TraceContourInfo* contours = nullptr;
    int32_t contourCapacity = 0;
    OutlinePoint* points = nullptr;
    int32_t pointCapacity = 0;
};

// Traces the list, which the engine takes over and releases on every road. Output points are
// ((column or row edge) + origin) * scale. *result receives the result also on failure (then
// possibly partly filled); it stays null only when the result itself cannot be allocated.
int32_t traceMask(ScanlineList* list, double scaleX, double scaleY, int16_t presetIndex,
                  int32_t dustDefault, double originX, double originY, TraceResult** result);
// The same with progress reports and abort polls (1015).
int32_t traceMask(ScanlineList* list, double scaleX, double scaleY, int16_t presetIndex,
                  int32_t dustDefault, double originX, double originY, TraceResult** result,
                  const TraceCallbacks& callbacks);

void freeTraceResult(TraceResult* result);
int32_t traceResultContourCount(const TraceResult* result);
void setTraceResultContourCount(TraceResult* result, int32_t count);

// 0 or one of the 53xx codes.
int32_t validateScanlineList(const ScanlineList* list);
// Rewrites the list's first eight header words with the tracer's extent measures.
void measureScanlineList(ScanlineList* list);
void freeScanlineList(ScanlineList* list);

// The engine's memory helpers: none for sizes of 0 or less and for requests the budget refuses.
inline constexpr int64_t traceAllocationBudget = 50000000;
bool traceBudgetAllows(int64_t bytes);
void* traceAlloc(int64_t bytes);
void traceFree(void* block);
// None for a block of none; frees the block on a size of 0 or less and on failure.
void* traceResize(void* block, int64_t bytes);

// The preset of that index (1, 2, 3, 6, 7, 8, 9 or 10), or false.
bool tracePreset(int16_t index, TraceParams& out);

// The dust area of a call: the default, or in debug builds the number in a file "mervadust" of
// the working directory.
int32_t traceDustArea(int32_t dustDefault);
