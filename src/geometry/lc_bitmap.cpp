/*
 * Works through a mask in horizontal bands: dilate sizes the band from the free pool bytes, takes
 * its buffers once, then repeats four steps until the last result row is out. readNextBand moves
 * the band on and fills the ring with the input rows its window needs, expandBand turns their bits
 * into seeds, propagate spreads offsets from the seeds, and threshold packs the band's bits for
 * the writer. The window reaches R + 1 rows past the band, enough because an offset that long
 * already counts as too far. The row counters link the steps, so their order is fixed.
 */
#include "geometry/lc_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One 16-bit entry for each of the 65,536 packed offsets.
constexpr int64_t kTableBytes = 65536 * 2;
// The table plus the rounding of the four other buffers to multiples of 8.
constexpr int64_t kFixedSlack = kTableBytes + 24;
constexpr int32_t kMaxRadius = 254; // R + 1 must fit the byte of an offset

int64_t rowBytes(int64_t pixels) {
    return (pixels + 7) / 8;
}

} // namespace

LC_Bitmap::LC_Bitmap(MemPool* memory, int32_t width, int32_t height, bool inverted,
                     LC_BitmapReader reader, void* readerData)
    : memory_(memory), width_(width), height_(height), inverted_(inverted), reader_(reader),
      readerData_(readerData) {}

LC_Bitmap::~LC_Bitmap() = default;

// Allows for the widest result: R = 254 adds 510 columns and the formula grants 512, so even a
// mask one row high gets the two band rows dilate insists on. Height counts only up to 256 rows; a
// taller mask takes more bands, not more memory.
int64_t LC_Bitmap::workMemoryNeeded(int32_t width, int32_t height) {
    const int64_t w = std::max<int64_t>(width, 0);
    const int64_t n = std::min<int64_t>(std::max<int64_t>(height, 0), 256);
    return n * ((w + 519) / 8) + (n + 1024) * ((w + 7) / 8) + ((n + 512) * (w + 512) + 66048) * 2;
}

// The floating root is only a first guess; the loops settle d as the largest integer with d * d <=
// sq. For dy = 2, dx = 2 the square is 8, d is 2, and 8 > 6 gives 3; for dy = 1, dx = 2 the square
// 5 gives 2.
uint16_t LC_Bitmap::roundedLength(uint16_t packed) {
    const uint32_t dy = packed >> 8, dx = packed & 0xFF;
    const uint32_t sq = dx * dx + dy * dy;
    uint32_t d = uint32_t(std::sqrt(double(sq)));
    while (d * d > sq)
        --d;
    while ((d + 1) * (d + 1) <= sq)
        ++d;
    // sqrt(sq) >= d + 0.5 exactly when sq >= d^2 + d + 1/4, i.e. sq > d^2 + d for integers; a
    // sum of two squares never lies exactly halfway.
    return uint16_t(sq > d * d + d ? d + 1 : d);
}

void LC_Bitmap::buildDistanceTable() {
    // The counter is wider than the index it produces: a 16-bit one would wrap after 65,535 and
    // the loop would not end.
    for (uint32_t v = 0; v < 65536; ++v)
        distanceTable_[v] = roundedLength(uint16_t(v));
}

// Separates what is needed whatever the band height (table and margin rows) from the cost of a
// band row; both must match the sizes in allocateBands. A 100 x 100 mask with R = 10 has b = 13,
// fixed = 22 * 135 * 2 + 131096 = 137036 and 16 + 270 = 286 bytes per row, so 140000 free bytes
// give 10 rows.
int32_t LC_Bitmap::bandHeight(int32_t outWidth, int32_t outHeight) const {
    if (!memory_)
        return 0;
    const int64_t b = rowBytes(width_);
    const int64_t margin = int64_t(outHeight) - height_; // 2R + 2 rows
    const int64_t fixed = margin * (int64_t(outWidth) + b) * 2 + kFixedSlack;
    const int64_t free = int64_t(memory_->capacity) - memory_->used;
    const int64_t perRow = rowBytes(outWidth) + 2 * (int64_t(outWidth) + b);
    if (free <= fixed)
        return 0;
    int64_t rows = (free - fixed) / perRow;
    // A band beyond the result's height would only take memory it never fills.
    rows = std::min<int64_t>(rows, (int64_t(outHeight) + 1) / 2 * 2);
    rows &= ~int64_t(1);
    return rows < 2 ? 0 : int32_t(rows);
}

bool LC_Bitmap::allocateBands() {
    const int64_t b = rowBytes(width_);
    const int64_t margin = int64_t(outHeight_) - height_;
    const int64_t windowRows = int64_t(bandRows_) + margin;
    const int64_t sizes[4] = {windowRows * b, windowRows * b, rowBytes(outWidth_) * bandRows_,
                              windowRows * outWidth_ * 2};
    // The pool is asked in 32-bit sizes, so the products are checked in 64 bits first; the 8 bytes
    // held back leave room for rounding up to a multiple of 8.
    for (int64_t s : sizes)
        if (s <= 0 || s > std::numeric_limits<int32_t>::max() - 8)
            return false;
    distanceTable_ = static_cast<uint16_t*>(memory_->take(int32_t(kTableBytes)));
    if (!distanceTable_)
        return false;
    buildDistanceTable();
    inputA_ = static_cast<uint8_t*>(memory_->take(int32_t(sizes[0])));
    inputB_ = static_cast<uint8_t*>(memory_->take(int32_t(sizes[1])));
    output_ = static_cast<uint8_t*>(memory_->take(int32_t(sizes[2])));
    work_ = static_cast<uint16_t*>(memory_->take(int32_t(sizes[3])));
    inputSlots_ = int32_t(windowRows);
    return inputA_ && inputB_ && output_ && work_;
}

// Valid only for rows from inputFirst_ to inputLast_. With 32 slots per buffer, row 70 has slot 70
// % 64 = 6 in inputA_, and row 40 is the ninth row of inputB_.
const uint8_t* LC_Bitmap::inputRow(int32_t inputY) const {
    const int64_t b = rowBytes(width_);
    const int32_t slot = inputY % (2 * inputSlots_);
    return slot < inputSlots_ ? inputA_ + slot * b : inputB_ + (slot - inputSlots_) * b;
}

bool LC_Bitmap::readNextBand() {
    const int32_t reach = radius_ + 1;
    bandFirst_ = bandLast_ + 1;
    // The last band ends with the result and may be shorter than bandRows_; the window is cut to
    // the result's rows as well.
    bandLast_ = int32_t(std::min<int64_t>(int64_t(bandFirst_) + bandRows_ - 1, outHeight_ - 1));
    workFirst_ = std::max(0, bandFirst_ - reach);
    workLast_ = int32_t(std::min<int64_t>(int64_t(bandLast_) + reach, outHeight_ - 1));

    // Input rows the window covers; rows arrive strictly in order and each only once.
    const int32_t need = std::min(height_ - 1, workLast_ - reach);
    const int64_t b = rowBytes(width_);
    while (inputLast_ < need) {
        const int32_t next = inputLast_ + 1;
        const int32_t slot = next % (2 * inputSlots_);
        const int32_t room = slot < inputSlots_ ? inputSlots_ - slot : 2 * inputSlots_ - slot;
        // A request stops at the end of the buffer it starts in, because the reader fills one
        // contiguous block. With 32 slots per buffer, inputLast_ = 29 and need = 39, it is asked
        // for 2 rows, then for 8.
        const int32_t count = std::min(room, need - inputLast_);
        uint8_t* dest =
            slot < inputSlots_ ? inputA_ + slot * b : inputB_ + (slot - inputSlots_) * b;
        if (!reader_(count, dest, readerData_))
            return false;
        if (inputFirst_ < 0)
            inputFirst_ = next;
        inputLast_ += count;
        // The ring holds the newest 2 x inputSlots_ rows; a window needs fewer than half.
        inputFirst_ = std::max(inputFirst_, inputLast_ - 2 * inputSlots_ + 1);
    }
    return true;
}

void LC_Bitmap::expandRows(int32_t first, int32_t last) {
    const int32_t reach = radius_ + 1;
    // Multiplying by 257 puts R + 1 into both bytes: R = 10 gives 0x0B0B, and R = 254 gives
    // 0xFFFF, the largest value that fits.
    const uint16_t far = uint16_t(reach * 257);
    // Outside the input nothing is painted: far when growing, a source when shrinking.
    const uint16_t outside = grow_ ? far : 0;
    // A set bit is a source when the painted pixels are the set ones and we grow, or the clear
    // ones and we shrink.
    const bool setIsSource = inverted_ == grow_;
    const uint16_t setValue = setIsSource ? 0 : far;
    const uint16_t clearValue = setIsSource ? far : 0;
    const int32_t W = outWidth_;
    for (int32_t y = first; y <= last; ++y) {
        uint16_t* row = work_ + int64_t(y - workFirst_) * W;
        const int32_t inY = y - reach;
        if (inY < 0 || inY >= height_) {
            std::fill(row, row + W, outside);
            continue;
        }
        std::fill(row, row + reach, outside);
        std::fill(row + reach + width_, row + W, outside);
        const uint8_t* in = inputRow(inY);
        uint16_t* px = row + reach;
        int32_t x = 0;
        for (; x + 8 <= width_; x += 8) {
            const uint8_t byte = in[x >> 3];
            if (byte == 0x00) {
                std::fill(px + x, px + x + 8, clearValue);
            } else if (byte == 0xFF) {
                std::fill(px + x, px + x + 8, setValue);
            } else {
                for (int k = 0; k < 8; ++k)
                    px[x + k] = (byte & (0x80 >> k)) ? setValue : clearValue;
            }
        }
        // Takes the pixels left over when the width is no multiple of 8, without looking at the
        // padding bits behind them.
        for (; x < width_; ++x)
            px[x] = (in[x >> 3] & (0x80 >> (x & 7))) ? setValue : clearValue;
    }
}

// Rows shared with the previous window are seeded again too, since propagate has overwritten their
// seeds with offsets.
void LC_Bitmap::expandBand() {
    expandRows(workFirst_, workLast_);
}

// Sweeps down and then up, with a run to the right and one to the left in each swept row. Only the
// sizes of dx and dy are kept, not their signs, because threshold needs the length alone. A pixel
// 2 rows below and 3 columns right of a lone source ends with 0x0203, squared length 13.
void LC_Bitmap::propagate() {
    const uint16_t cap = uint16_t(radius_ + 1);
    const int32_t W = outWidth_;
    const int32_t rows = workLast_ - workFirst_ + 1;
    // Candidates are compared by their exact squared length: two offsets with the same rounded
    // length can lead to different ones a pixel further on. The rounded table only thresholds.
    auto len = [](uint16_t v) {
        const uint32_t dy = v >> 8, dx = v & 0xFF;
        return dx * dx + dy * dy;
    };
    // One more pixel of offset; components saturate at R + 1 (already "too far"), so they never
    // wrap past 255 into a false seed.
    auto stepY = [cap](uint16_t v) -> uint16_t { return (v >> 8) < cap ? uint16_t(v + 256) : v; };
    auto stepX = [cap](uint16_t v) -> uint16_t { return (v & 0xFF) < cap ? uint16_t(v + 1) : v; };
    auto sweepRow = [&](uint16_t* row, const uint16_t* from) {
        for (int32_t x = 0; x < W; ++x) {
            const uint16_t c = stepY(from[x]);
            if (len(c) < len(row[x]))
                row[x] = c;
        }
        for (int32_t x = 1; x < W; ++x) {
            const uint16_t c = stepX(row[x - 1]);
            if (len(c) < len(row[x]))
                row[x] = c;
        }
        for (int32_t x = W - 2; x >= 0; --x) {
            const uint16_t c = stepX(row[x + 1]);
            if (len(c) < len(row[x]))
                row[x] = c;
        }
    };
    for (int32_t r = 1; r < rows; ++r)
        sweepRow(work_ + int64_t(r) * W, work_ + int64_t(r - 1) * W);
    // Starts from what the downward pass left, so a pixel keeps the shorter of the offsets from
    // above and below. It also gives the window's first row its sideways runs, which the downward
    // pass skips.
    for (int32_t r = rows - 2; r >= 0; --r)
        sweepRow(work_ + int64_t(r) * W, work_ + int64_t(r + 1) * W);
}

void LC_Bitmap::threshold() {
    const uint16_t* len = distanceTable_;
    const uint16_t reach = uint16_t(radius_ + 1);
    const int32_t W = outWidth_;
    const int64_t ob = rowBytes(W);
    for (int32_t y = bandFirst_; y <= bandLast_; ++y) {
        const uint16_t* row = work_ + int64_t(y - workFirst_) * W;
        uint8_t* out = output_ + int64_t(y - bandFirst_) * ob;
        std::memset(out, 0, size_t(ob));
        for (int32_t x = 0; x < W; ++x) {
            const uint16_t v = row[x];
            // With R = 10, offset (5, 9) is 10.3 long, rounds to 10 and is within reach; (7, 8) is
            // 10.63 long, rounds to 11 and is beyond.
            const bool beyond = len[v] >= reach;
            // When growing, v leads to a painted pixel and 0 marks one painted before, which
            // BandOnly leaves out. When shrinking, v leads to an unpainted pixel: Whole keeps what
            // lies deeper than R, BandOnly the rim from the old edge down to R.
            bool notPainted;
            if (grow_)
                notPainted = beyond || (bandOnly_ && v == 0);
            else
                notPainted = v == 0 || (bandOnly_ ? beyond : !beyond);
            if (notPainted)
                out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

bool LC_Bitmap::dilate(int32_t radius, Painted painted, LC_BitmapWriter writer, void* writerData,
                       int32_t& outWidth, int32_t& outHeight, bool& outFlag) {
    const bool bandOnly = painted == Painted::BandOnly;
    outFlag = false;
    outWidth = outHeight = 0;
    if (radius == 0 || radius < -kMaxRadius || radius > kMaxRadius || width_ <= 0 || height_ <= 0 ||
        !reader_ || !writer)
        return false;
    const int32_t R = radius < 0 ? -radius : radius;
    const int64_t W = int64_t(width_) + 2 * R + 2, H = int64_t(height_) + 2 * R + 2;
    if (W > std::numeric_limits<int32_t>::max() / 2 || H > std::numeric_limits<int32_t>::max())
        return false;
    // Reported before memory is tried, so the caller learns the size even when the pool proves too
    // small.
    outWidth = int32_t(W);
    outHeight = int32_t(H);
    radius_ = R;
    grow_ = radius > 0;
    bandOnly_ = bandOnly;
    outWidth_ = int32_t(W);
    outHeight_ = int32_t(H);
    bandRows_ = bandHeight(outWidth_, outHeight_);
    if (bandRows_ == 0 || !allocateBands())
        return false;
    // With the counters at -1, the first band starts at result row 0 and the first request at
    // input row 0.
    inputFirst_ = inputLast_ = bandFirst_ = bandLast_ = workFirst_ = workLast_ = -1;
    const int64_t ob = rowBytes(W);
    for (;;) {
        if (!readNextBand())
            return false;
        expandBand();
        propagate();
        threshold();
        // output_ is refilled for the next band, so the writer must be done with the bytes when it
        // returns.
        if (!writer(int32_t(ob * (bandLast_ - bandFirst_ + 1)), output_, writerData))
            return false;
        if (bandLast_ == outHeight_ - 1)
            return true;
    }
}
