// Run-length rows of covered pixels (coverage masks, the rasteriser's output, the tracer's input)
// and the shape records objects hand to the rasteriser. Plain heap records; failures print to
// standard output and come back as codes or as absent arrays.
#pragma once

#include <cstdint>

// Row separator and end mark of a value array.
inline constexpr int32_t SC_ROW_END = 0x7FFFFFFE;
inline constexpr int32_t SC_DATA_END = 0x7FFFFFFF;

// Codes of the row writers.
inline constexpr int32_t SC_NO_ROOM = -1000;
inline constexpr int32_t SC_ROW_BELOW = -1001;
inline constexpr int32_t SC_ROW_ABOVE = -1002;
inline constexpr int32_t SC_NO_MEMORY = -1003;

// Colour form of the rows: position with a colour, never built here.
struct ScanTransition {
    int16_t reserved;
    int16_t color;
    int32_t position;
};

// A row holds increasing (start, end) pairs; column x is stored as x - xmin + 1 and a pair
// (s, e) covers e - s pixels. Each row ends with SC_ROW_END, the last with SC_DATA_END after it.
struct ScanlineList {
    int32_t dickte = 0;     // capacity in values (packed) or values per row (fixed)
    int32_t vorbreite = 0;  // rewritten by convertSC
    int32_t breite = 0;     // 1 fixed layout, 0 packed
    int32_t nachbreite = 0; //
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t isclen = 0;  // used values (fixed: rows x stride)
    int32_t sclnanz = 0; // rows
    int32_t rowLength = 0;
    int32_t* isc = nullptr;                 // values
    ScanTransition* pTransitions = nullptr; // colour form instead of values
    int32_t* isczei = nullptr;              // sclnanz + 1 row starts
    int32_t* iuebuf = nullptr;              // the tracer's per-row counts
};

// Shape records in eighths of a pixel. Kind 2: rectangle (x, y, width, height). Kind 4: outline
// (vertex array, vertex count); a vertex is kind (0 first, 1 line to, 3 cubic to), x, y and, for
// kind 3, the two control points.
inline constexpr int32_t SHAPE_RECT = 2;
inline constexpr int32_t SHAPE_OUTLINE = 4;
inline constexpr int32_t VERTEX_FIRST = 0;
inline constexpr int32_t VERTEX_LINE = 1;
inline constexpr int32_t VERTEX_CURVE = 3;

struct ScanVertex {
    int32_t kind;
    int32_t x, y;
    int32_t c1x, c1y, c2x, c2y;
};

struct ScanShape {
    int32_t kind = 0;
    int32_t x = 0, y = 0, w = 0, h = 0; // rectangle
    ScanVertex* vertices = nullptr;     // outline, owned by the shape list
    int32_t count = 0;
};

struct ScanShapeList {
    ScanShape* shapes = nullptr;
    int32_t count = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // box in eighths of a pixel
    int32_t last = 0;
};

// Frees the vertex arrays, the shape array and the list (null is ignored).
void freeScanShapes(ScanShapeList* list);

// How a list keeps its rows: each as long as its runs (Packed), or at a stride of perRow
// values (FixedStride).
enum class ScanRows : bool { FixedStride, Packed };

// A list over rows ymin..ymax with room for perRow values a row; *out untouched on failure.
void createSC(ScanlineList** out, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
              int32_t perRow, ScanRows layout);
void copySC(const ScanlineList* list, ScanlineList** out);
// Rewrites the header for the tracer and gives it its per-row count buffer.
void convertSC(ScanlineList* list);
void freeSC(ScanlineList* list);
// New capacity (packed) or stride (fixed); on failure isc becomes null and dickte 0.
void growSC(ScanlineList* list, int32_t capacity);
bool isEmptySC(const ScanlineList* list);
// Prints the list to standard output; prints nothing for no list.
void dumpSC(const ScanlineList* list);
int32_t rowCapacity(const ScanlineList* list);

// Writes row `row` from k x values (pairs) and repeats it over the next n - 1 rows. 0, or
// SC_ROW_BELOW, SC_ROW_ABOVE, SC_NO_MEMORY (the list could not grow; nothing written).
int32_t setLineRuns(ScanlineList* list, int32_t row, int32_t k, const int32_t* xs, int32_t n);
// Which bits of a 1-bit row the runs cover: the set ones, or the clear ones (an inverted mask).
enum class CoveredBits : bool { SetBits, ClearBits };
// Row from width 1-bit pixels, most significant bit first. 0, or the codes of setLineRuns.
int32_t lineFromBits(ScanlineList* list, int32_t row, int32_t width, const uint8_t* bits,
                     CoveredBits covered);
// Renders row `row` into bits (background 0, or 0xFF when the runs are the clear bits); the
// position reached.
int32_t lineToBits(const ScanlineList* list, int32_t row, int32_t width, uint8_t* bits,
                   CoveredBits covered);

// Whether a list stands for its area or for the area's complement.
enum class ListSense : bool { Plain, Complemented };
// Boolean combination (codes 0..18, see the table in the source) with complemented inputs; the
// result's complemented state comes back in *outComplemented.
void combineSC(const ScanlineList* a, ListSense aSense, const ScanlineList* b, ListSense bSense,
               int32_t code, ScanlineList** out, bool* outComplemented);
// kind 0 A AND B, 2 A AND NOT B, 4 A OR B, 8 A XOR B.
void combineSCBoth(const ScanlineList* a, const ScanlineList* b, int32_t kind, ScanlineList** out);

// Row combiners over rows ending in SC_ROW_END; values relative to their own xmin in, to
// outXmin out. 0 with *written values (the separator included), or SC_NO_ROOM.
int32_t andRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
                int32_t outXmin, int32_t room, int32_t* written);
int32_t andNotRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
                   int32_t outXmin, int32_t room, int32_t* written);
int32_t orRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
               int32_t outXmin, int32_t room, int32_t* written);
int32_t xorRows(const int32_t* a, int32_t aXmin, const int32_t* b, int32_t bXmin, int32_t* out,
                int32_t outXmin, int32_t room, int32_t* written);

// The values of row y (an empty row outside the list).
const int32_t* scanRow(const ScanlineList* list, int32_t y);
