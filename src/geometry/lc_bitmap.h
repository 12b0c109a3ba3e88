// Growing and shrinking one-bit masks by a disc, a band of rows at a time, with an exact
// Euclidean distance transform over packed offset vectors.
#pragma once

#include <cstdint>

#include "base/mem_pool.h"

// Delivers the next `rowCount` input rows, packed ((width + 7) / 8 bytes each, first pixel in
// the most significant bit), into `buffer`; false when it cannot deliver them all.
using LC_BitmapReader = bool (*)(int32_t rowCount, uint8_t* buffer, void* readerData);
// Takes `byteCount` bytes of packed result rows; false when it cannot write them.
using LC_BitmapWriter = bool (*)(int32_t byteCount, const uint8_t* buffer, void* writerData);

// Grows or shrinks the painted pixels of a mask by a disc of radius R (1 to 254 pixels).
//
// The result is (width + 2R + 2) x (height + 2R + 2) pixels with the input centred in it
// (input pixel (x, y) is result pixel (x + R + 1, y + R + 1)); a result bit is 1 where the pixel
// is not painted, whatever the input's polarity. Input rows are read once, in order; result rows
// are handed to the writer band by band. All work memory comes from the caller's pool, whose
// size fixes how many rows a band holds: nothing is taken from the heap.
class LC_Bitmap {
public:
    // `inverted`: the input's set bits are the painted pixels (else its clear bits are).
    LC_Bitmap(MemPool* memory, int32_t width, int32_t height, bool inverted, LC_BitmapReader reader,
              void* readerData);
    virtual ~LC_Bitmap();
    LC_Bitmap(const LC_Bitmap&) = delete;
    LC_Bitmap& operator=(const LC_Bitmap&) = delete;

    // What a grown or shrunk mask keeps painted: all of it, or only the band between the old
    // and the new edge.
    enum class Painted : bool { Whole, BandOnly };
    // radius > 0 grows, < 0 shrinks, painted as asked. Reports the result's size; `outFlag` is
    // always false. False when the radius is 0 or beyond 254, the pool is too small for two band
    // rows (nothing is read then), or a callback fails (rows already written stay written; the
    // caller discards them).
    bool dilate(int32_t radius, Painted painted, LC_BitmapWriter writer, void* writerData,
                int32_t& outWidth, int32_t& outHeight, bool& outFlag);

    // Pool bytes a caller should give for a mask of this size (with any radius up to 254).
    static int64_t workMemoryNeeded(int32_t width, int32_t height);

    // Rounded length of the packed offset (dy << 8 | dx); halves round up.
    static uint16_t roundedLength(uint16_t packed);

private:
    int32_t bandHeight(int32_t outWidth, int32_t outHeight) const;
    bool allocateBands();
    void buildDistanceTable();
    bool readNextBand();
    void expandBand();
    void expandRows(int32_t first, int32_t last);
    void propagate();
    void threshold();
    const uint8_t* inputRow(int32_t inputY) const;

    MemPool* memory_;
    int32_t width_;
    int32_t height_;
    bool inverted_;
    LC_BitmapReader reader_;
    void* readerData_;

    uint16_t* distanceTable_ = nullptr; // 65,536 entries
    uint16_t* work_ = nullptr;          // packed offsets, one row of outWidth per window row
    uint8_t* inputA_ = nullptr;
    uint8_t* inputB_ = nullptr;
    uint8_t* output_ = nullptr;

    // Input rows held: the two buffers form one ring of 2 x inputSlots_ rows (row y in slot
    // y mod (2 x inputSlots_), slots below inputSlots_ in inputA_), so a window always finds
    // its rows whatever the band height.
    int32_t inputFirst_ = -1, inputLast_ = -1; // input rows in the ring
    int32_t bandFirst_ = -1, bandLast_ = -1;   // output rows of the current band
    int32_t workFirst_ = -1, workLast_ = -1;   // output rows of the current work window
    int32_t inputSlots_ = 0;
    int32_t bandRows_ = 0;

    // Settings of the current dilation.
    int32_t radius_ = 0; // R, the absolute radius
    bool grow_ = true;
    bool bandOnly_ = false;
    int32_t outWidth_ = 0;
    int32_t outHeight_ = 0;
};
