// Worker threads of a conversion run's large images: a job cut into independent bands runs on
// a bounded number of threads, each band writing only its own part of the result, so that the
// result is the same for any number of threads. Workers touch no document object and report
// nothing: the caller copies out what they read and reports on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Hardware threads, at most 8 and at least 1.
int cmmWorkerCount();

// Runs work(0) .. work(bands - 1) on up to threads threads, the caller's among them, and
// returns when every band has ended. Fewer threads run it when no more can be started. The
// first exception a band throws is thrown again here after the others have stopped.
void cmmRunBands(int bands, int threads, const std::function<void(int)>& work);

// Flate (zlib) encoding in runs of cmmFlateRunBytes input bytes, each run primed with the 32 KiB
// before it and ended on a byte boundary: the same bytes for any number of threads, and for
// input of one run the bytes of zlib's compress at cmmFlateLevel. False when zlib fails (out is
// then emptied).
constexpr size_t cmmFlateRunBytes = size_t(256) << 10;
// Level 5 packs converted samples (smooth photographs in CMYK among them) to about a third more
// than level 6 in two thirds of its time; deflating them is most of a photograph's conversion.
constexpr int cmmFlateLevel = 5;
bool cmmFlateEncode(const uint8_t* data, size_t size, int threads, std::vector<uint8_t>& out);

// The run encoded last: its window and bytes, their encoding and adler32.
struct CMMFlateRun {
    std::vector<uint8_t> span;
    std::vector<uint8_t> out;
    unsigned long sum = 0;
};

// cmmFlateEncode of data that comes in pieces (an image too large to hold whole): the same
// bytes as cmmFlateEncode of all the pieces joined, handed to sink as runs are encoded, a few
// runs per thread at a time; a run repeating the one before it goes at once, so flat data holds
// a run or two, not a batch. After a false answer (zlib or the sink failed) it takes nothing
// more.
class CMMFlateStream {
public:
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;
    CMMFlateStream(int threads, Sink sink);
    bool write(const uint8_t* data, size_t size);
    // Encodes what is left, ends the stream and writes its checksum.
    bool finish();

private:
    bool encode(bool last);
    // The first run waiting repeats the run encoded last: its bytes again.
    bool emitRepeat();
    // Drops the used bytes, keeping the window before the next.
    void slide(size_t used);

    int threads_;
    Sink sink_;
    std::vector<uint8_t> pending_; // the window before the first byte not yet encoded, then it
    size_t window_ = 0;
    size_t checked_ = 0; // whole runs waiting that repeat neither the run before nor previous_
    CMMFlateRun previous_;
    unsigned long sum_ = 1; // adler32 of those bytes
    bool failed_ = false;
};

// The distinct colours of image pixels: keys of a fixed number of 16-bit values, each answered
// with the index of its first appearance. Open addressing; it grows as colours come.
class CMMDistinctColours {
public:
    explicit CMMDistinctColours(int components);
    // The colour's index; added (and *added set) when it is new.
    uint32_t find(const uint16_t* key, bool* added);
    size_t size() const { return count_; }
    const uint16_t* key(uint32_t index) const { return &keys_[size_t(index) * size_t(n_)]; }
    void clear();

private:
    size_t slotOf(const uint16_t* key) const;
    void grow();

    size_t n_;
    size_t count_ = 0;
    std::vector<uint16_t> keys_;
    std::vector<uint32_t> slots_; // index + 1; 0 for an empty slot
};

// Converts one colour: n sample values in, the result's bytes out; false when it fails.
using CMMColourConvert = std::function<bool(const uint16_t*, uint8_t*)>;

// Pixels of n components of bits each (1, 2, 4, 8 or 16; rows of whole bytes) into outBytes
// bytes per pixel: each distinct colour is converted once (its n sample values, 0 ..
// 2^bits - 1), in the order of first appearance in row order; the pixels are read and written
// in bands on up to threads threads. Results are cached across bands (at most cacheLimit
// colours at a time), so every converter must answer the same bytes for the same colour each
// time. convert runs on the caller's thread. With workers (one converter per worker, each
// called by one thread at a time and reporting nothing), the new colours of a band wave are
// converted on the threads, once the image's first colour has gone through convert here (so
// that what converters make on first use is made); a colour a worker fails on goes through
// convert again here, in first-appearance order. False as soon as convert answers false: the
// same failure, after the same calls to convert that fail, as with no workers.
bool cmmConvertDistinctPixels(const uint8_t* source, int bits, int n, int width, int height,
                              int outBytes, int threads, size_t cacheLimit,
                              const CMMColourConvert& convert, uint8_t* dest,
                              const std::vector<CMMColourConvert>* workers = nullptr);
