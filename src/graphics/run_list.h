// Run lists of the mask tracer: per scanline, sorted pairs (first x, end x) with the end
// exclusive, then the separator; the list ends with the terminator after the last separator.
// Runs marked as consumed hold both x values negated, so neighbourhood tests read sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kRunSeparator = 0x7FFFFFFE;
constexpr int32_t kRunListEnd = 0x7FFFFFFF;
// The tracer's out-of-memory result.
constexpr int32_t kRunOutOfMemory = 5000;

// A growing run list being written. `capacity` stays 100 values below the allocation, so a
// kernel may write a few values past a capacity check.
struct RunBuffer {
    std::vector<int32_t> values;
    size_t write = 0;     // next value to write
    size_t capacity = 0;  // usable values
    size_t lineStart = 0; // first value of the scanline being written

    const int32_t* data() const { return values.data(); }
};

// Grows the buffer by a tenth of its capacity (at least 100 values) keeping what was written;
// 0, or 5000 with the buffer freed when memory runs out.
int32_t growRunBuffer(RunBuffer& buffer);

// Appends the run (first, end) to the scanline being written; a run that starts where the last
// one ended extends it. 0 or 5000.
int32_t appendRun(RunBuffer& buffer, int32_t first, int32_t end);

// Ends the scanline being written with the separator; endRunList also writes the terminator.
int32_t endScanline(RunBuffer& buffer);
int32_t endRunList(RunBuffer& buffer);

// The scanline after the one that holds the position, or none when the list ends there.
const int32_t* nextScanline(const int32_t* position);

// A forward-only reader of one scanline (none reads as empty).
struct RunCursor {
    const int32_t* at = nullptr;
    explicit RunCursor(const int32_t* scanline) : at(scanline) {}
    // Whether a run covers x; queries must not move left by more than one pixel.
    bool covers(int32_t x);
};

// Bits 0-2 (previous scanline at x + 1, x, x - 1) and 5-7 (next scanline at x + 1, x, x - 1) of
// the neighbourhood code of pixel x, given x - 1; the caller adds bits 3 and 4.
int32_t neighbourCode(int32_t xMinus1, RunCursor& previous, RunCursor& next);
