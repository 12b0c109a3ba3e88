#include "colormatch/cmm_workers.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

int cmmWorkerCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 8u));
}

void cmmRunBands(int bands, int threads, const std::function<void(int)>& work) {
    if (bands <= 0)
        return;
    threads = std::clamp(threads, 1, bands);
    std::atomic<int> next{0};
    std::mutex lock;
    std::exception_ptr failure;
    auto loop = [&] {
        for (int band = next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
            try {
                work(band);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
                next.store(bands);
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        try {
            pool.emplace_back(loop);
        } catch (const std::system_error&) {
            break; // the bands left run on the threads there are
        }
    }
    loop();
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

constexpr size_t kWindow = 32768;
// The zlib header of a 32 KiB window and the level's class (levels 2 to 5: "fast"), as zlib
// writes it.
static_assert(cmmFlateLevel >= 2 && cmmFlateLevel <= 5);
constexpr uint8_t kZlibHeader[2] = {0x78, 0x5E};

// One run as raw deflate data, primed with the window before it; the last run finishes the
// stream, the others end with an empty stored block.
bool deflateRun(const uint8_t* data, size_t from, size_t length, bool last,
                std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, cmmFlateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    if (from > 0) {
        const size_t window = std::min(kWindow, from);
        ok = deflateSetDictionary(&z, data + from - window, static_cast<uInt>(window)) == Z_OK;
    }
    out.resize(deflateBound(&z, static_cast<uLong>(length)) + 64);
    z.next_in = const_cast<Bytef*>(data + from);
    z.avail_in = static_cast<uInt>(length);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    while (ok) {
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        const int rc = deflate(&z, flush);
        if (last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0))
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            ok = false;
            break;
        }
        out.resize(out.size() * 2);
    }
    out.resize(ok ? z.total_out : 0);
    deflateEnd(&z);
    return ok;
}

// The bytes a run's encoding depends on: the window before it and its own.
struct RunSpan {
    const uint8_t* begin;
    size_t size;
};

RunSpan runSpan(const uint8_t* data, size_t from, size_t length) {
    const size_t window = std::min(kWindow, from);
    return {data + from - window, window + length};
}

bool sameSpan(const uint8_t* begin, size_t size, RunSpan b) {
    return size == b.size && size > 0 && std::memcmp(begin, b.begin, size) == 0;
}

using RunSink = std::function<bool(const std::vector<uint8_t>& bytes, uLong sum, size_t length)>;

// The runs of data[first, end), cmmFlateRunBytes each (the last shorter), encoded on up to
// threads threads and handed to emit in order. A run whose window and bytes equal those of the
// run before it (previous: the run encoded before data[first], if any) is not encoded again: its
// encoding depends on nothing else, so flat samples cost a comparison, not a compression, and
// give the same bytes. previous becomes the last run unless last ends the stream.
bool encodeRuns(const uint8_t* data, size_t first, size_t end, bool last, int threads,
                CMMFlateRun& previous, const RunSink& emit) {
    const size_t runs =
        std::max<size_t>(1, (end - first + cmmFlateRunBytes - 1) / cmmFlateRunBytes);
    if (runs > size_t(INT32_MAX))
        return false;
    // Each run's source of bytes: itself, an earlier run of this call, or -1 for previous.
    std::vector<ptrdiff_t> source(runs);
    std::vector<size_t> fresh;
    auto lengthOf = [&](size_t r) {
        return std::min(cmmFlateRunBytes, end - first - r * cmmFlateRunBytes);
    };
    for (size_t r = 0; r < runs; ++r) {
        const size_t from = first + r * cmmFlateRunBytes;
        const bool finishing = last && r + 1 == runs;
        const RunSpan span = runSpan(data, from, lengthOf(r));
        bool same = false;
        if (!finishing && r == 0)
            same = sameSpan(previous.span.data(), previous.span.size(), span);
        else if (!finishing) {
            const RunSpan before = runSpan(data, from - cmmFlateRunBytes, cmmFlateRunBytes);
            same = sameSpan(before.begin, before.size, span);
        }
        source[r] = !same ? ptrdiff_t(r) : r == 0 ? -1 : source[r - 1];
        if (!same)
            fresh.push_back(r);
    }
    std::vector<std::vector<uint8_t>> parts(runs);
    std::vector<uLong> sums(runs);
    std::atomic<bool> ok{true};
    cmmRunBands(static_cast<int>(fresh.size()), threads, [&](int band) {
        const size_t r = fresh[static_cast<size_t>(band)];
        const size_t from = first + r * cmmFlateRunBytes;
        const size_t length = lengthOf(r);
        if (!deflateRun(data, from, length, last && r + 1 == runs, parts[r]))
            ok = false;
        sums[r] = adler32(adler32(0, nullptr, 0), data + from, static_cast<uInt>(length));
    });
    if (!ok)
        return false;
    for (size_t r = 0; r < runs; ++r) {
        const ptrdiff_t s = source[r];
        if (!emit(s < 0 ? previous.out : parts[size_t(s)], s < 0 ? previous.sum : sums[size_t(s)],
                  lengthOf(r)))
            return false;
    }
    if (!last) {
        const size_t r = runs - 1;
        const ptrdiff_t s = source[r];
        if (s >= 0) {
            previous.out = std::move(parts[size_t(s)]);
            previous.sum = sums[size_t(s)];
        }
        const RunSpan span = runSpan(data, first + r * cmmFlateRunBytes, lengthOf(r));
        previous.span.assign(span.begin, span.begin + span.size);
    }
    return true;
}

} // namespace

bool cmmFlateEncode(const uint8_t* data, size_t size, int threads, std::vector<uint8_t>& out) {
    out.clear();
    if (!data && size > 0)
        return false;
    out.push_back(kZlibHeader[0]);
    out.push_back(kZlibHeader[1]);
    uLong sum = 1;
    CMMFlateRun previous;
    const bool ok = encodeRuns(data, 0, size, true, threads, previous,
                               [&](const std::vector<uint8_t>& bytes, uLong runSum, size_t length) {
                                   out.insert(out.end(), bytes.begin(), bytes.end());
                                   sum = adler32_combine(sum, runSum, static_cast<z_off_t>(length));
                                   return true;
                               });
    if (!ok) {
        out.clear();
        return false;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(sum >> shift));
    return true;
}

CMMFlateStream::CMMFlateStream(int threads, Sink sink)
    : threads_(std::max(threads, 1)), sink_(std::move(sink)) {
    // Room for a batch and a piece beyond it, taken once: growing would hold two copies.
    pending_.reserve(kWindow + cmmFlateRunBytes * size_t(4 * threads_ + 1) + (size_t(1) << 20));
    failed_ = !sink_ || !sink_(kZlibHeader, 2);
}

bool CMMFlateStream::write(const uint8_t* data, size_t size) {
    if (failed_ || (!data && size > 0))
        return false;
    pending_.insert(pending_.end(), data, data + size);
    // Whole runs go once a few per thread are here; one byte at least stays for the last run,
    // which ends the stream. A run that repeats the one before it goes at once (the one encoded
    // last: its bytes again), or has the runs before it encoded now: flat samples never gather.
    for (;;) {
        const size_t whole = (pending_.size() - window_ - 1) / cmmFlateRunBytes;
        if (pending_.size() == window_ || checked_ >= whole)
            break;
        const size_t from = window_ + checked_ * cmmFlateRunBytes;
        const RunSpan span = runSpan(pending_.data(), from, cmmFlateRunBytes);
        bool same = false;
        if (checked_ == 0)
            same = sameSpan(previous_.span.data(), previous_.span.size(), span);
        else {
            const RunSpan before =
                runSpan(pending_.data(), from - cmmFlateRunBytes, cmmFlateRunBytes);
            same = sameSpan(before.begin, before.size, span);
        }
        if (!same)
            ++checked_;
        else if (checked_ == 0 ? !emitRepeat() : !encode(false))
            return false;
    }
    const size_t batch = cmmFlateRunBytes * size_t(4 * threads_);
    if (pending_.size() - window_ > batch)
        return encode(false);
    return true;
}

bool CMMFlateStream::finish() {
    if (failed_ || !encode(true))
        return false;
    uint8_t trailer[4];
    for (int i = 0; i < 4; ++i)
        trailer[i] = uint8_t(sum_ >> (24 - 8 * i));
    failed_ = !sink_(trailer, 4);
    return !failed_;
}

bool CMMFlateStream::emitRepeat() {
    if (!previous_.out.empty() && !sink_(previous_.out.data(), previous_.out.size())) {
        failed_ = true;
        return false;
    }
    sum_ = adler32_combine(sum_, previous_.sum, static_cast<z_off_t>(cmmFlateRunBytes));
    slide(cmmFlateRunBytes);
    return true;
}

void CMMFlateStream::slide(size_t used) {
    // The next runs are primed with the 32 KiB before them.
    const size_t end = window_ + used;
    const size_t keep = std::min<size_t>(kWindow, end);
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(end - keep));
    window_ = keep;
    checked_ = 0;
}

bool CMMFlateStream::encode(bool last) {
    const size_t fresh = pending_.size() - window_;
    const size_t runs = last
                            ? std::max<size_t>(1, (fresh + cmmFlateRunBytes - 1) / cmmFlateRunBytes)
                            : (fresh - 1) / cmmFlateRunBytes;
    if (runs == 0)
        return true;
    const size_t used = last ? fresh : runs * cmmFlateRunBytes;
    const bool ok = encodeRuns(pending_.data(), window_, window_ + used, last, threads_, previous_,
                               [&](const std::vector<uint8_t>& bytes, uLong sum, size_t length) {
                                   sum_ = adler32_combine(sum_, sum, static_cast<z_off_t>(length));
                                   return bytes.empty() || sink_(bytes.data(), bytes.size());
                               });
    if (!ok) {
        failed_ = true;
        return false;
    }
    slide(used);
    return true;
}

CMMDistinctColours::CMMDistinctColours(int components)
    : n_(size_t(std::max(components, 1))), slots_(1024, 0) {}

size_t CMMDistinctColours::slotOf(const uint16_t* key) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t k = 0; k < n_; ++k)
        h = (h ^ key[k]) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    return size_t(h) & (slots_.size() - 1);
}

void CMMDistinctColours::grow() {
    slots_.assign(slots_.size() * 2, 0);
    for (size_t i = 0; i < count_; ++i) {
        size_t s = slotOf(&keys_[i * n_]);
        while (slots_[s] != 0)
            s = (s + 1) & (slots_.size() - 1);
        slots_[s] = uint32_t(i + 1);
    }
}

uint32_t CMMDistinctColours::find(const uint16_t* key, bool* added) {
    *added = false;
    size_t s = slotOf(key);
    while (slots_[s] != 0) {
        const uint32_t index = slots_[s] - 1;
        if (std::equal(key, key + n_, &keys_[size_t(index) * n_]))
            return index;
        s = (s + 1) & (slots_.size() - 1);
    }
    const uint32_t index = uint32_t(count_);
    keys_.insert(keys_.end(), key, key + n_);
    slots_[s] = index + 1;
    ++count_;
    *added = true;
    if (2 * count_ > slots_.size())
        grow();
    return index;
}

void CMMDistinctColours::clear() {
    count_ = 0;
    keys_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

namespace {

// One band of pixels: the index of each pixel's colour among the band's distinct colours, and
// the converted bytes of those colours.
struct DistinctBand {
    explicit DistinctBand(int n) : colours(n) {}
    CMMDistinctColours colours;
    std::vector<uint32_t> index;
    std::vector<uint8_t> results;
};

} // namespace

bool cmmConvertDistinctPixels(const uint8_t* source, int bits, int n, int width, int height,
                              int outBytes, int threads, size_t cacheLimit,
                              const CMMColourConvert& convert, uint8_t* dest,
                              const std::vector<CMMColourConvert>* workers) {
    if (!source || !dest || n < 1 || width <= 0 || height <= 0 || outBytes <= 0 ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return false;
    const size_t rowBytes = (size_t(width) * size_t(n) * size_t(bits) + 7) / 8;
    const size_t out = size_t(outBytes);
    threads = std::max(threads, 1);
    cacheLimit = std::max<size_t>(cacheLimit, 1);
    // Bands small enough for their keys and indices to stay modest, several per thread.
    const size_t rowCost = size_t(width) * (sizeof(uint32_t) + 2 * size_t(n));
    int rowsPerBand = int(std::clamp<size_t>((size_t(8) << 20) / rowCost, 1, size_t(height)));
    if (threads > 1)
        rowsPerBand =
            std::min(rowsPerBand, std::max(1, (height + 4 * threads - 1) / (4 * threads)));
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    // Bands are taken a wave at a time: read on the threads, their new colours converted
    // (here, or on the threads through the workers), written on the threads.
    const int wave = threads > 1 ? 2 * threads : 1;
    const uint32_t maxValue = bits == 16 ? 65535u : (1u << bits) - 1;
    std::vector<std::unique_ptr<DistinctBand>> work;
    for (int i = 0; i < wave; ++i)
        work.push_back(std::make_unique<DistinctBand>(n));
    CMMDistinctColours cache(n);
    std::vector<uint8_t> cached;
    // Colours found since the cache was last settled: where each band colour's result lies in
    // it, and the cache's colours not converted yet (in first-appearance order).
    struct Use {
        int band;
        uint32_t colour, at;
    };
    std::vector<Use> uses;
    std::vector<uint32_t> pending;
    std::vector<uint8_t> failed;
    const int chunks = workers && threads > 1 ? int(std::min<size_t>(workers->size(), 64)) : 0;
    bool first = true;
    // Converts the pending colours and hands their results to the bands that use them.
    auto settle = [&]() {
        // Few colours are not worth the threads.
        constexpr size_t kThreadedColours = 64;
        if (chunks > 0 && pending.size() >= kThreadedColours) {
            failed.assign(pending.size(), 0);
            const size_t per = (pending.size() + size_t(chunks) - 1) / size_t(chunks);
            const int used = int((pending.size() + per - 1) / per);
            cmmRunBands(used, threads, [&](int chunk) {
                const CMMColourConvert& worker = (*workers)[size_t(chunk)];
                const size_t end = std::min(pending.size(), per * size_t(chunk + 1));
                for (size_t i = per * size_t(chunk); i < end; ++i) {
                    const uint32_t at = pending[i];
                    if (!worker(cache.key(at), &cached[size_t(at) * out]))
                        failed[i] = 1;
                }
            });
            for (size_t i = 0; i < pending.size(); ++i)
                if (failed[i] && !convert(cache.key(pending[i]), &cached[size_t(pending[i]) * out]))
                    return false;
        } else {
            for (uint32_t at : pending)
                if (!convert(cache.key(at), &cached[size_t(at) * out]))
                    return false;
        }
        pending.clear();
        for (const Use& u : uses)
            std::copy_n(&cached[size_t(u.at) * out], out,
                        &work[size_t(u.band)]->results[size_t(u.colour) * out]);
        uses.clear();
        return true;
    };
    for (int firstBand = 0; firstBand < bands; firstBand += wave) {
        const int count = std::min(wave, bands - firstBand);
        auto rowsOf = [&](int band, int* y0) {
            *y0 = band * rowsPerBand;
            return std::min(rowsPerBand, height - *y0);
        };
        cmmRunBands(count, threads, [&](int i) {
            DistinctBand& b = *work[size_t(i)];
            int y0 = 0;
            const int rows = rowsOf(firstBand + i, &y0);
            b.colours.clear();
            b.index.resize(size_t(rows) * size_t(width));
            std::vector<uint16_t> key(static_cast<size_t>(n));
            size_t p = 0;
            for (int y = 0; y < rows; ++y) {
                const uint8_t* row = source + size_t(y0 + y) * rowBytes;
                size_t bit = 0;
                for (int x = 0; x < width; ++x, ++p) {
                    for (int c = 0; c < n; ++c, bit += size_t(bits)) {
                        uint32_t v;
                        if (bits == 8)
                            v = row[bit / 8];
                        else if (bits == 16)
                            v = uint32_t(row[bit / 8]) << 8 | row[bit / 8 + 1];
                        else
                            v = uint32_t(row[bit / 8] >> (8 - bits - int(bit % 8))) & maxValue;
                        key[size_t(c)] = uint16_t(v);
                    }
                    bool added = false;
                    b.index[p] = b.colours.find(key.data(), &added);
                }
            }
        });
        for (int i = 0; i < count; ++i) {
            DistinctBand& b = *work[size_t(i)];
            b.results.resize(b.colours.size() * out);
            for (uint32_t k = 0; k < b.colours.size(); ++k) {
                if (cache.size() >= cacheLimit) {
                    if (!settle())
                        return false;
                    cache.clear();
                    cached.clear();
                }
                bool added = false;
                const uint32_t at = cache.find(b.colours.key(k), &added);
                if (added) {
                    cached.resize(cache.size() * out);
                    if (first) {
                        // The image's first colour goes through convert here.
                        first = false;
                        if (!convert(b.colours.key(k), &cached[size_t(at) * out]))
                            return false;
                    } else {
                        pending.push_back(at);
                    }
                }
                uses.push_back(Use{i, k, at});
            }
        }
        if (!settle())
            return false;
        cmmRunBands(count, threads, [&](int i) {
            const DistinctBand& b = *work[size_t(i)];
            int y0 = 0;
            const int rows = rowsOf(firstBand + i, &y0);
            uint8_t* to = dest + size_t(y0) * size_t(width) * out;
            const size_t pixels = size_t(rows) * size_t(width);
            for (size_t p = 0; p < pixels; ++p)
                std::copy_n(&b.results[size_t(b.index[p]) * out], out, to + p * out);
        });
    }
    return true;
}
