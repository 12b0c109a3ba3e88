// Scanline rasteriser: shapes in eighths of a pixel to covered pixel runs, row by row, within a
// fixed block of working memory worked through in bands of rows.
#pragma once

#include <cstdint>

#include "graphics/fill_rule.h"
#include "graphics/scanline_list.h"

// Row writer: (data, row, number of values, values, number of rows) -> 0 or a code that ends
// the rasteriser. Called once per row, or once for a run of empty rows with no values.
using ScanRowWriter = int32_t (*)(void* data, int32_t row, int32_t count, const int32_t* values,
                                  int32_t rows);

// Result codes besides 0 and the writer's own.
inline constexpr int64_t RASTER_BAD_SHAPE = -1;
inline constexpr int64_t RASTER_ROW_FULL = -3; // handled inside by widening the rows
inline constexpr int64_t RASTER_TOO_LARGE = -4;

// Pixel extent of a shape (an outline's vertices and control points included).
struct ScanExtent {
    int32_t x0, y0, x1, y1;
};
ScanExtent shapeBounds(const ScanShape& shape);
// Values a row starts with: 6 per outline, 2 per other shape, at most 500.
int32_t initialStride(const ScanShape* shapes, int32_t count);

// The fill switch and line pattern a caller passes (the coverage mask: On and 1); shapes are
// filled either way. Rows are written from the first row downward, or from the last upward.
enum class ScanFill : bool { Off, On };
enum class ScanRowOrder : bool { BottomUp, TopDown };

// Rasterises the shapes clipped to the box (eighths of a pixel, inclusive) by the fill rule. 0, a
// negative code above, the writer's code, or a positive size in bytes of working memory that
// would let the call run (at least twice the size given).
int64_t rasteriseShapes(ScanRowWriter writer, void* data, const ScanShape* shapes, int32_t count,
                        const int32_t box[4], uint8_t* memory, int64_t memorySize, ScanFill fill,
                        int32_t linePattern, ScanRowOrder rows, FillRule rule);

// Row writer that appends to a ScanlineList through setLineRuns (data is the list).
int32_t scanlineListWriter(void* data, int32_t row, int32_t count, const int32_t* values,
                           int32_t rows);
