/*
 * Writes run lists value by value and reads them back scanline by scanline. appendRun and
 * endScanline share the write position and the start of the current line, and both make room
 * before they store. On the reading side, neighbourCode queries two forward-moving cursors for the
 * pixels around one position.
 */
#include "graphics/run_list.h"

#include <algorithm>
#include <cstdlib>
#include <new>

int32_t growRunBuffer(RunBuffer& b) {
    const size_t grown = b.capacity + std::max<size_t>(100, b.capacity / 10);
    try {
        // From an empty buffer this gives capacity 100 and 200 allocated values. Resizing may move
        // the storage, so pointers taken from data() before an append must not be used after it.
        b.values.resize(grown + 100);
    } catch (const std::bad_alloc&) {
        std::vector<int32_t>().swap(b.values);
        b.write = b.capacity = b.lineStart = 0;
        return kRunOutOfMemory;
    }
    b.capacity = grown;
    return 0;
}

namespace {

int32_t ensureRoom(RunBuffer& b, size_t count) {
    while (b.write + count > b.capacity)
        if (int32_t rc = growRunBuffer(b))
            return rc;
    return 0;
}

} // namespace

int32_t appendRun(RunBuffer& b, int32_t first, int32_t end) {
    if (end <= first)
        return 0;
    // The lineStart test keeps the look back inside this scanline. With (3, 7) written last, (7,
    // 9) turns it into (3, 9).
    if (b.write >= b.lineStart + 2 && b.values[b.write - 1] == first) {
        b.values[b.write - 1] = end;
        return 0;
    }
    if (int32_t rc = ensureRoom(b, 2))
        return rc;
    b.values[b.write++] = first;
    b.values[b.write++] = end;
    return 0;
}

int32_t endScanline(RunBuffer& b) {
    if (int32_t rc = ensureRoom(b, 1))
        return rc;
    b.values[b.write++] = kRunSeparator;
    b.lineStart = b.write;
    return 0;
}

int32_t endRunList(RunBuffer& b) {
    if (int32_t rc = ensureRoom(b, 1))
        return rc;
    b.values[b.write++] = kRunListEnd;
    return 0;
}

const int32_t* nextScanline(const int32_t* p) {
    if (!p)
        return nullptr;
    while (*p != kRunSeparator && *p != kRunListEnd)
        ++p;
    if (*p == kRunListEnd || p[1] == kRunListEnd)
        return nullptr;
    return p + 1;
}

bool RunCursor::covers(int32_t x) {
    if (!at)
        return false;
    // Skip the runs wholly left of x - 1, so that x - 1, x and x + 1 can still be asked.
    while (*at != kRunSeparator && *at != kRunListEnd && std::abs(at[1]) <= x - 1)
        at += 2;
    for (const int32_t* r = at; *r != kRunSeparator && *r != kRunListEnd; r += 2) {
        const int32_t a = std::abs(r[0]), e = std::abs(r[1]);
        if (a > x)
            return false;
        if (x < e)
            return true;
    }
    return false;
}

// From call to call x must rise: the query at x + 1 drops runs ending at or before x, which a
// repeat would still need.
int32_t neighbourCode(int32_t xm1, RunCursor& previous, RunCursor& next) {
    const int32_t x = xm1 + 1;
    int32_t code = 0;
    if (previous.covers(x - 1))
        code |= 4;
    if (previous.covers(x))
        code |= 2;
    if (previous.covers(x + 1))
        code |= 1;
    if (next.covers(x - 1))
        code |= 128;
    if (next.covers(x))
        code |= 64;
    if (next.covers(x + 1))
        code |= 32;
    return code;
}
