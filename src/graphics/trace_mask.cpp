/*
 * Turns a scanline list into a result of contours and points, and supplies the parameter presets
 * and budget-checked allocation helpers for that work. traceMask() drives the run: it creates the
 * empty result, fills the parameters from a preset, validates and measures the list, then hands it
 * to extraction and afterwards fits the contours into the result. Extraction and fitting are not
 * linked by an argument here; the contour set between them is released by freeContourSet() at the
 * end. Each step runs only while the code is still TRACE_OK, but the releases run regardless.
 */
#include "graphics/trace_mask.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "graphics/contour_fit.h"
#include "graphics/contour_follow.h"
#include "graphics/contour_smooth.h"
#include "graphics/extraction_dispatch.h"
#include "graphics/scanline_list.h"

namespace {

// Zeroed memory matters here: if one of the two arrays cannot be allocated, freeTraceResult()
// meets a null pointer for it and can still release the rest. The counts start at zero with room
// for one contour and one point.
TraceResult* createTraceResult() {
    auto* r = static_cast<TraceResult*>(std::calloc(1, sizeof(TraceResult)));
    if (!r)
        return nullptr;
    r->contours = static_cast<TraceContourInfo*>(std::calloc(1, sizeof(TraceContourInfo)));
    r->points = static_cast<OutlinePoint*>(std::calloc(1, sizeof(OutlinePoint)));
    if (!r->contours || !r->points) {
        freeTraceResult(r);
        return nullptr;
    }
    r->contourCapacity = 1;
    r->pointCapacity = 1;
    return r;
}

} // namespace

// Only tests the budget and deducts nothing. More than 20480 bytes must remain after the request:
// with a budget of 100000, 79519 bytes pass and 79520 are refused.
bool traceBudgetAllows(int64_t bytes) {
    return bytes > 0 && traceAllocationBudget - bytes > 20480;
}

void* traceAlloc(int64_t bytes) {
    if (!traceBudgetAllows(bytes))
        return nullptr;
    return std::malloc(size_t(bytes));
}

void traceFree(void* block) {
    std::free(block);
}

// Unlike realloc, every failure frees the old block, so the caller must drop its old pointer
// whatever comes back. The budget is tested against the whole new size, not the growth. A null
// block is refused rather than allocated.
void* traceResize(void* block, int64_t bytes) {
    if (!block)
        return nullptr;
    if (bytes <= 0 || !traceBudgetAllows(bytes)) {
        std::free(block);
        return nullptr;
    }
    void* grown = std::realloc(block, size_t(bytes));
    if (!grown)
        std::free(block);
    return grown;
}

// Resets out first, so fields a preset does not name keep their defaults, and an unknown index
// returns false with plain defaults. dustArea is not set here; traceMask() fills it in afterwards.
bool tracePreset(int16_t index, TraceParams& out) {
    out = TraceParams{};
    if (index == TRACE_PRESET_FITTED || index == TRACE_PRESET_FITTED_CENTRE_LINES ||
        index == TRACE_PRESET_STROKES || index == TRACE_PRESET_BARS) {
        out.fittingMode = 1;
        out.minFitArea = 10;
        out.tolerance[0] = 1.0;
        out.tolerance[1] = 1.2;
        out.minLength[0] = out.minLength[1] = 1.9;
        out.lengthScale[0] = out.lengthScale[1] = 60;
        out.cornerAngle[0] = out.cornerAngle[1] = 45;
        if (index == TRACE_PRESET_FITTED_CENTRE_LINES)
            out.centreLineMode = 1;
        if (index == TRACE_PRESET_STROKES)
            out.centreLineMode = 2;
        if (index == TRACE_PRESET_BARS) {
            out.centreLineMode = 3;
            out.thinPassLimit = 4;
        }
        return true;
    }
    if (index == TRACE_PRESET_AUTOMATIC || index == TRACE_PRESET_SMOOTHED) {
        out.fittingMode = 3;
        out.minFitArea = 10;
        out.smoothWidth = index == TRACE_PRESET_SMOOTHED ? 2 : 0;
        return true;
    }
    if (index == TRACE_PRESET_CENTRE_LINES) {
        // Polylines through the pixel centres: fitting off.
        out.fittingMode = 2;
        out.minFitArea = 10;
        out.centreLineMode = 1;
        return true;
    }
    if (index == TRACE_PRESET_POLYGON) {
        out.fittingMode = 2;
        out.minFitArea = 10;
        return true;
    }
    return false;
}

int32_t traceDustArea(int32_t dustDefault) {
    int32_t dust = dustDefault;
#ifndef NDEBUG
    // A debugging aid only: release builds never let a file in the working directory change a
    // trace.
    if (FILE* f = std::fopen("mervadust", "r")) {
        long v = 0;
        if (std::fscanf(f, "%ld", &v) == 1)
            dust = int32_t(std::clamp<long>(v, INT32_MIN, INT32_MAX));
        std::fclose(f);
    }
#endif
    return dust;
}

void freeTraceResult(TraceResult* result) {
    if (!result)
        return;
    std::free(result->contours);
    std::free(result->points);
    std::free(result);
}

int32_t traceResultContourCount(const TraceResult* result) {
    return result ? result->contourCount : 0;
}

void setTraceResultContourCount(TraceResult* result, int32_t count) {
    if (result)
        result->contourCount = count;
}

// Checks every row before other code walks the list without bounds. A row needs an even number of
// strictly increasing values before its end mark: 3, 8 passes, 3, 8, 12 is odd, and 8, 8 is not
// increasing.
int32_t validateScanlineList(const ScanlineList* list) {
    if (!list || list->sclnanz <= 0 || !list->isc || !list->isczei)
        return TRACE_NO_ROWS;
    const int64_t n = list->isclen;
    int64_t read = 0;
    for (int32_t r = 0; r < list->sclnanz; ++r) {
        int64_t at = list->isczei[r];
        if (at < 0 || at > n)
            return TRACE_TOO_MANY_VALUES;
        int64_t values = 0;
        for (;;) {
            if (at > n) // ran past the list's values without a separator
                return TRACE_TOO_MANY_VALUES;
            const int32_t v = list->isc[at];
            ++read;
            if (v == SC_ROW_END || v == SC_DATA_END) {
                if (values % 2)
                    return TRACE_ODD_ROW;
                break;
            }
            // The follower marks by the sign bit and compares doubled values.
            if (v < 1 || v >= TRACE_VALUE_LIMIT)
                return TRACE_NOT_INCREASING;
            ++values;
            if (at + 1 > n)
                return TRACE_TOO_MANY_VALUES;
            const int32_t next = list->isc[at + 1];
            // Subtracting in 64 bits keeps an extreme next value from overflowing the difference.
            if (next != SC_ROW_END && next != SC_DATA_END && int64_t(next) - v < 1)
                return TRACE_NOT_INCREASING;
            ++at;
        }
    }
    // read counts end marks as well as values over all rows, so rows that reuse the same stretch
    // of the list can push the total past its length.
    return read > n ? TRACE_TOO_MANY_VALUES : TRACE_OK;
}

// Needs a validated list, since the walks stop only at an end mark.
void measureScanlineList(ScanlineList* list) {
    const int32_t rows = list->sclnanz;
    int32_t smallest = INT32_MAX, largest = INT32_MIN;
    auto rowEmpty = [list](int32_t r) {
        const int32_t v = list->isc[list->isczei[r]];
        return v == SC_ROW_END || v == SC_DATA_END;
    };
    for (int32_t r = 0; r < rows; ++r) {
        if (list->isczei[r] == 2147483647)
            continue;
        for (const int32_t* v = list->isc + list->isczei[r]; *v != SC_ROW_END && *v != SC_DATA_END;
             ++v) {
            smallest = std::min(smallest, *v);
            largest = std::max(largest, *v);
        }
    }
    if (smallest > largest)
        smallest = largest = 1;
    // The largest value is taken as one past the end: values 3 and 8 give xmin 3, xmax 7 and a
    // breite of 4.
    const int32_t c = smallest, b = largest - 1;
    int32_t lower = 2147483647;
    // Heights count from the bottom, while rows are stored from the top. With 5 rows of which
    // indexes 1 and 2 hold values, i stops at 3 here for a lower of 2, and at 2 in the next loop
    // for an upper of 4.
    for (int32_t i = rows - 1; i >= 1; --i)
        if (!rowEmpty(i - 1)) {
            lower = rows - i;
            break;
        }
    int32_t upper = 1;
    for (int32_t i = 1; i <= rows - 1; ++i)
        if (!rowEmpty(i - 1)) {
            upper = rows - i + 1;
            break;
        }
    list->dickte = b - c;
    list->vorbreite = 0;
    list->breite = b - c;
    list->nachbreite = 0;
    list->xmin = c;
    list->xmax = b;
    list->ymin = lower;
    list->ymax = upper;
}

void freeScanlineList(ScanlineList* list) {
    freeSC(list);
}

int32_t traceMask(ScanlineList* list, double scaleX, double scaleY, int16_t presetIndex,
                  int32_t dustDefault, double originX, double originY, TraceResult** result) {
    return traceMask(list, scaleX, scaleY, presetIndex, dustDefault, originX, originY, result,
                     TraceCallbacks{});
}

// Takes ownership of list and frees it on every path, so the caller must not touch it afterwards.
// *result is null only when it could not be created; after a later error it is still set, and the
// caller has to release it.
int32_t traceMask(ScanlineList* list, double scaleX, double scaleY, int16_t presetIndex,
                  int32_t dustDefault, double originX, double originY, TraceResult** result,
                  const TraceCallbacks& callbacks) {
    TraceFrame frame;
    frame.scaleX = scaleX;
    frame.scaleY = scaleY;
    frame.originX = originX;
    frame.originY = originY;
    *result = createTraceResult();
    if (!*result) {
        freeScanlineList(list);
        return TRACE_NO_MEMORY;
    }
    TraceParams preset;
    int32_t rc = TRACE_OK;
    if (!tracePreset(presetIndex, preset))
        rc = TRACE_NO_MEMORY;
    if (rc == TRACE_OK) {
        preset.dustArea = traceDustArea(dustDefault);
        rc = validateScanlineList(list);
    }
    if (rc == TRACE_OK) {
        measureScanlineList(list);
        // The extent is copied into the frame because the list is already freed when fitContours()
        // runs.
        const int32_t header[8] = {list->dickte, list->vorbreite, list->breite, list->nachbreite,
                                   list->xmin,   list->xmax,      list->ymin,   list->ymax};
        std::copy(header, header + 8, frame.extent);
        rc = dispatchExtraction(list, preset, callbacks);
    }
    freeScanlineList(list);
    if (rc == TRACE_OK)
        rc = fitContours(preset, frame, **result, &callbacks);
    freeContourSet();
    return rc;
}
