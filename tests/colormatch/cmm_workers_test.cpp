// Worker helpers of large images: the distinct-colour pass over image pixels against a plain
// per-pixel model, for every sample depth, any number of threads and a small cache.
#include "colormatch/cmm_workers.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// What the pass stands for: every pixel's values converted on its own.
std::vector<uint16_t> pixelValues(const std::vector<uint8_t>& samples, int bits, int n, int width,
                                  int height) {
    const size_t rowBytes = (size_t(width) * size_t(n) * size_t(bits) + 7) / 8;
    std::vector<uint16_t> values;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = samples.data() + size_t(y) * rowBytes;
        for (size_t s = 0; s < size_t(width) * size_t(n); ++s) {
            uint32_t v = 0;
            for (int b = 0; b < bits; ++b) {
                const size_t bit = s * size_t(bits) + size_t(b);
                v = v << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
            }
            values.push_back(uint16_t(v));
        }
    }
    return values;
}

// Rows of random samples; with a palette, whole pixels drawn from that many random colours
// (depths of 8 bits and more).
std::vector<uint8_t> randomSamples(std::mt19937& random, int bits, int n, int width, int height,
                                   int palette) {
    const size_t rowBytes = (size_t(width) * size_t(n) * size_t(bits) + 7) / 8;
    std::vector<uint8_t> samples(rowBytes * size_t(height));
    const size_t pixelBytes = size_t(n) * size_t(bits) / 8;
    if (palette > 0) {
        std::vector<uint8_t> colours(size_t(palette) * pixelBytes);
        for (auto& b : colours)
            b = uint8_t(random());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                memcpy(&samples[size_t(y) * rowBytes + size_t(x) * pixelBytes],
                       &colours[(random() % size_t(palette)) * pixelBytes], pixelBytes);
    } else {
        for (auto& b : samples)
            b = uint8_t(random());
    }
    return samples;
}

// A conversion that any slip of a pixel shows: 3 bytes mixed from the values.
void mix(const uint16_t* key, int n, uint8_t* out) {
    uint32_t h = 2166136261u;
    for (int c = 0; c < n; ++c)
        h = (h ^ key[c]) * 16777619u;
    out[0] = uint8_t(h);
    out[1] = uint8_t(h >> 8);
    out[2] = uint8_t(h >> 16 ^ key[0]);
}

} // namespace

TEST(CMMWorkers, DistinctPixelsGiveThePerPixelBytesForAnyThreadsAndCache) {
    struct Case {
        const char* what;
        int bits, n, width, height;
        int palette; // distinct colours drawn from (0: any)
    };
    const Case cases[] = {
        {"1 bit gray", 1, 1, 77, 50, 0},
        {"2 bit duotone", 2, 2, 65, 40, 0},
        {"4 bit three inks", 4, 3, 63, 41, 0},
        {"8 bit DeviceN of 5", 8, 5, 120, 90, 40},
        {"8 bit any colour", 8, 2, 300, 200, 0},
        {"16 bit separation", 16, 1, 211, 97, 0},
        {"16 bit few colours", 16, 3, 150, 160, 25},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> samples =
            randomSamples(random, c.bits, c.n, c.width, c.height, c.palette);
        const auto values = pixelValues(samples, c.bits, c.n, c.width, c.height);
        const size_t pixels = size_t(c.width) * size_t(c.height);
        std::vector<uint8_t> want(pixels * 3);
        for (size_t p = 0; p < pixels; ++p)
            mix(&values[p * size_t(c.n)], c.n, &want[p * 3]);
        // Colours in the order of their first appearance, each once while the cache holds it.
        std::vector<std::vector<uint16_t>> order;
        std::set<std::vector<uint16_t>> seen;
        for (size_t p = 0; p < pixels; ++p) {
            std::vector<uint16_t> key(values.begin() + ptrdiff_t(p * size_t(c.n)),
                                      values.begin() + ptrdiff_t((p + 1) * size_t(c.n)));
            if (seen.insert(key).second)
                order.push_back(key);
        }
        for (int threads : {1, 3, 8}) {
            for (size_t cache : {size_t(65536), size_t(7)}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, cache " + std::to_string(cache));
                std::vector<uint8_t> got(pixels * 3, 0xEE);
                std::vector<std::vector<uint16_t>> calls;
                ASSERT_TRUE(cmmConvertDistinctPixels(
                    samples.data(), c.bits, c.n, c.width, c.height, 3, threads, cache,
                    [&](const uint16_t* key, uint8_t* out) {
                        calls.emplace_back(key, key + c.n);
                        mix(key, c.n, out);
                        return true;
                    },
                    got.data()));
                EXPECT_TRUE(got == want) << "bytes differ";
                if (cache == 65536) {
                    EXPECT_TRUE(calls == order)
                        << calls.size() << " calls, " << order.size() << " colours";
                } else {
                    EXPECT_GE(calls.size(), order.size());
                }
            }
        }
        // A conversion that fails stops the pass at the first colour it fails on.
        size_t tried = 0;
        const bool done = cmmConvertDistinctPixels(
            samples.data(), c.bits, c.n, c.width, c.height, 3, 4, 65536,
            [&](const uint16_t*, uint8_t*) { return ++tried < 3; }, want.data());
        EXPECT_EQ(done, order.size() < 3);
        EXPECT_EQ(tried, std::min<size_t>(3, order.size()));
    }
    std::vector<uint8_t> out(3);
    const uint8_t one = 0;
    auto any = [](const uint16_t*, uint8_t*) { return true; };
    EXPECT_FALSE(cmmConvertDistinctPixels(&one, 3, 1, 1, 1, 3, 1, 16, any, out.data()));
    EXPECT_FALSE(cmmConvertDistinctPixels(&one, 8, 1, 0, 1, 3, 1, 16, any, out.data()));
    EXPECT_FALSE(cmmConvertDistinctPixels(nullptr, 8, 1, 1, 1, 3, 1, 16, any, out.data()));
}

// With workers each new colour is converted once, on the threads, except the image's first
// (on the caller's thread, before any worker) and those a worker fails on (converted again on
// the caller's thread, in first-appearance order): the bytes of one thread, and a failure of
// the caller's conversion ends the pass as it would on one thread.
TEST(CMMWorkers, WorkersConvertNewColoursToTheSingleThreadedBytes) {
    struct Case {
        const char* what;
        int bits, n, width, height;
        int palette; // distinct colours drawn from (0: any)
    };
    const Case cases[] = {
        {"8 bit DeviceN of two", 8, 2, 300, 200, 0},
        {"16 bit separation", 16, 1, 211, 97, 0},
        {"8 bit few colours", 8, 3, 150, 160, 30},
        {"4 bit three inks", 4, 3, 63, 41, 0},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> samples =
            randomSamples(random, c.bits, c.n, c.width, c.height, c.palette);
        const auto values = pixelValues(samples, c.bits, c.n, c.width, c.height);
        const size_t pixels = size_t(c.width) * size_t(c.height);
        std::vector<std::vector<uint16_t>> order;
        std::set<std::vector<uint16_t>> seen;
        for (size_t p = 0; p < pixels; ++p) {
            std::vector<uint16_t> key(values.begin() + ptrdiff_t(p * size_t(c.n)),
                                      values.begin() + ptrdiff_t((p + 1) * size_t(c.n)));
            if (seen.insert(key).second)
                order.push_back(key);
        }
        // One thread, no workers: the bytes to match.
        std::vector<uint8_t> want(pixels * 3);
        ASSERT_TRUE(cmmConvertDistinctPixels(
            samples.data(), c.bits, c.n, c.width, c.height, 3, 1, 65536,
            [&](const uint16_t* key, uint8_t* out) {
                mix(key, c.n, out);
                return true;
            },
            want.data()));
        // The colours a worker fails on: every 97th of first appearance; the caller's
        // conversion fails on none of them (mode 0), or on the second of them (mode 1). Few
        // new colours are converted on the caller's thread alone.
        std::set<std::vector<uint16_t>> refused;
        for (size_t i = 1; i < order.size(); i += 97)
            refused.insert(order[i]);
        for (int threads : {3, 8}) {
            for (int mode : {0, 1}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, mode " + std::to_string(mode));
                std::vector<std::vector<std::vector<uint16_t>>> workerCalls(
                    static_cast<size_t>(threads));
                std::vector<CMMColourConvert> workers;
                for (int w = 0; w < threads; ++w)
                    workers.push_back([&, w](const uint16_t* key, uint8_t* out) {
                        std::vector<uint16_t> colour(key, key + c.n);
                        workerCalls[size_t(w)].push_back(colour);
                        mix(key, c.n, out);
                        return refused.count(colour) == 0;
                    });
                std::vector<std::vector<uint16_t>> callerCalls;
                size_t refusedCalls = 0;
                std::vector<uint8_t> got(pixels * 3, 0xEE);
                const bool done = cmmConvertDistinctPixels(
                    samples.data(), c.bits, c.n, c.width, c.height, 3, threads, 65536,
                    [&](const uint16_t* key, uint8_t* out) {
                        callerCalls.emplace_back(key, key + c.n);
                        mix(key, c.n, out);
                        refusedCalls += refused.count(callerCalls.back());
                        return mode == 0 || refusedCalls < 2;
                    },
                    got.data(), &workers);
                // The caller converted the first colour, then the refused ones in order.
                std::vector<std::vector<uint16_t>> wantCalls = {order[0]};
                for (const auto& colour : order)
                    if (refused.count(colour))
                        wantCalls.push_back(colour);
                std::multiset<std::vector<uint16_t>> byWorkers;
                for (const auto& calls : workerCalls)
                    byWorkers.insert(calls.begin(), calls.end());
                if (mode == 1 && refused.size() >= 2) {
                    // The pass ends at the caller's failure.
                    EXPECT_FALSE(done);
                    EXPECT_EQ(refusedCalls, 2u);
                    wantCalls.resize(3);
                    if (order.size() > 100) {
                        EXPECT_TRUE(callerCalls == wantCalls) << callerCalls.size() << " calls";
                    }
                    continue;
                }
                ASSERT_TRUE(done);
                EXPECT_TRUE(got == want) << "bytes differ";
                if (order.size() > 100) {
                    EXPECT_TRUE(callerCalls == wantCalls) << callerCalls.size() << " calls";
                    // Every other colour once, on the workers.
                    EXPECT_EQ(byWorkers.size(), order.size() - 1);
                    EXPECT_EQ(byWorkers.count(order[0]), 0u);
                    EXPECT_EQ(
                        std::set<std::vector<uint16_t>>(byWorkers.begin(), byWorkers.end()).size(),
                        order.size() - 1);
                }
            }
        }
    }
}

// Flate encoding of data given in pieces writes the bytes of the whole data's encoding, which
// zlib decodes back, for any pieces and threads.
TEST(CMMWorkers, FlateStreamWritesTheWholeEncodingPieceByPiece) {
    const size_t run = cmmFlateRunBytes;
    const size_t sizes[] = {0, 1, run - 1, run, run + 1, 5 * run + 123, 41 * run + 7};
    std::mt19937 random(3);
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        // Compressible rows with noise, so that runs reach back into their window.
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = uint8_t((i % 977) * 3 + (random() % 8 == 0 ? random() : 0));
        std::vector<uint8_t> whole;
        ASSERT_TRUE(cmmFlateEncode(data.data(), size, 1, whole));
        for (int threads : {1, 4}) {
            for (size_t piece : {size_t(1000), run, 3 * run + 5, size_t(0)}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, pieces " + std::to_string(piece));
                std::vector<uint8_t> got;
                CMMFlateStream flate(threads, [&](const uint8_t* bytes, size_t n) {
                    got.insert(got.end(), bytes, bytes + n);
                    return true;
                });
                // Piece 0: random piece sizes.
                for (size_t at = 0; at < size;) {
                    const size_t n = std::min(size - at, piece ? piece : 1 + random() % (2 * run));
                    ASSERT_TRUE(flate.write(data.data() + at, n));
                    at += n;
                }
                ASSERT_TRUE(flate.finish());
                EXPECT_TRUE(got == whole) << got.size() << " bytes, " << whole.size() << " whole";
            }
        }
        std::vector<uint8_t> back(size + 1);
        uLongf length = uLongf(back.size());
        ASSERT_EQ(uncompress(back.data(), &length, whole.data(), uLong(whole.size())), Z_OK);
        back.resize(length);
        EXPECT_TRUE(back == data);
    }
    // A sink that fails stops the stream.
    int calls = 0;
    CMMFlateStream refused(2, [&](const uint8_t*, size_t) { return ++calls < 2; });
    std::vector<uint8_t> data(10 * run, 7);
    EXPECT_FALSE(refused.write(data.data(), data.size()));
    EXPECT_FALSE(refused.write(data.data(), 10));
    EXPECT_FALSE(refused.finish());
}

namespace {

// The encoding as its contract gives it, run by run: raw deflate of each run at its level primed
// with the 32 KiB before it, a sync flush after all runs but the last, in a zlib frame.
std::vector<uint8_t> runByRun(const std::vector<uint8_t>& data) {
    const size_t run = cmmFlateRunBytes;
    std::vector<uint8_t> out = {0x78, 0x5E};
    const size_t runs = std::max<size_t>(1, (data.size() + run - 1) / run);
    for (size_t r = 0; r < runs; ++r) {
        const size_t from = r * run, length = std::min(run, data.size() - from);
        z_stream z{};
        deflateInit2(&z, cmmFlateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        const size_t window = std::min<size_t>(32768, from);
        if (window > 0)
            deflateSetDictionary(&z, data.data() + from - window, uInt(window));
        std::vector<uint8_t> part(deflateBound(&z, uLong(length)) + 64);
        z.next_in = const_cast<Bytef*>(data.data() + from);
        z.avail_in = uInt(length);
        z.next_out = part.data();
        z.avail_out = uInt(part.size());
        deflate(&z, r + 1 == runs ? Z_FINISH : Z_SYNC_FLUSH);
        out.insert(out.end(), part.begin(), part.begin() + ptrdiff_t(z.total_out));
        deflateEnd(&z);
    }
    const uLong sum = adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(sum >> shift));
    return out;
}

} // namespace

// Flat data (one pixel over and over, as a flat image's samples) is encoded once per distinct
// run: the bytes are those of every run encoded, whole or in pieces, with a period that divides
// the run (every run the same) and one that does not (runs differing in phase), and with flat
// stretches broken by changes.
TEST(CMMWorkers, FlateRunsThatRepeatGiveTheBytesOfEveryRunEncoded) {
    const size_t run = cmmFlateRunBytes;
    struct Case {
        const char* label;
        size_t period;
        size_t size;
        std::vector<size_t> changes; // offsets of single changed bytes
    };
    const Case cases[] = {
        {"CMYK pixels, whole runs", 4, 12 * run, {}},
        {"CMYK pixels and a tail", 4, 12 * run + 77, {}},
        {"RGB pixels, runs out of phase", 3, 9 * run + 5, {}},
        {"changes in the window and the run", 4, 14 * run + 1, {3 * run - 100, 7 * run + 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> data(c.size);
        const uint8_t pixel[4] = {0, 244, 227, 41};
        for (size_t i = 0; i < c.size; ++i)
            data[i] = pixel[i % c.period];
        for (size_t at : c.changes)
            data[at] ^= 0x55;
        const std::vector<uint8_t> want = runByRun(data);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(cmmFlateEncode(data.data(), data.size(), 4, whole));
        EXPECT_TRUE(whole == want) << whole.size() << " bytes, " << want.size() << " wanted";
        for (size_t piece : {size_t(75676), run, 5 * run + 3}) {
            SCOPED_TRACE(piece);
            std::vector<uint8_t> got;
            CMMFlateStream flate(4, [&](const uint8_t* bytes, size_t n) {
                got.insert(got.end(), bytes, bytes + n);
                return true;
            });
            for (size_t at = 0; at < data.size(); at += piece)
                ASSERT_TRUE(flate.write(data.data() + at, std::min(piece, data.size() - at)));
            ASSERT_TRUE(flate.finish());
            EXPECT_TRUE(got == want) << got.size() << " bytes, " << want.size() << " wanted";
        }
        std::vector<uint8_t> back(data.size() + 1);
        uLongf length = uLongf(back.size());
        ASSERT_EQ(uncompress(back.data(), &length, want.data(), uLong(want.size())), Z_OK);
        back.resize(length);
        EXPECT_TRUE(back == data);
    }
}
