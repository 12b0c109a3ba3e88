#include "colormatch/cmm_workers.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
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
constexpr int kLevel = 6;

// One run as raw deflate data, primed with the window before it; the last run finishes the
// stream, the others end with an empty stored block.
bool deflateRun(const uint8_t* data, size_t from, size_t length, bool last,
                std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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

} // namespace

bool cmmFlateEncode(const uint8_t* data, size_t size, int threads, std::vector<uint8_t>& out) {
    out.clear();
    if (!data && size > 0)
        return false;
    const size_t runs = std::max<size_t>(1, (size + cmmFlateRunBytes - 1) / cmmFlateRunBytes);
    if (runs > size_t(INT32_MAX))
        return false;
    std::vector<std::vector<uint8_t>> parts(runs);
    std::vector<uLong> sums(runs);
    std::atomic<bool> ok{true};
    cmmRunBands(static_cast<int>(runs), threads, [&](int band) {
        const size_t r = static_cast<size_t>(band);
        const size_t from = r * cmmFlateRunBytes;
        const size_t length = std::min(cmmFlateRunBytes, size - from);
        if (!deflateRun(data, from, length, r + 1 == runs, parts[r]))
            ok = false;
        sums[r] = adler32(adler32(0, nullptr, 0), data + from, static_cast<uInt>(length));
    });
    if (!ok)
        return false;
    size_t total = 6;
    for (const auto& part : parts)
        total += part.size();
    out.reserve(total);
    // The zlib header of level 6 with a 32 KiB window.
    out.push_back(0x78);
    out.push_back(0x9C);
    uLong sum = sums[0];
    for (size_t r = 0; r < runs; ++r) {
        out.insert(out.end(), parts[r].begin(), parts[r].end());
        if (r > 0) {
            const size_t length = std::min(cmmFlateRunBytes, size - r * cmmFlateRunBytes);
            sum = adler32_combine(sum, sums[r], static_cast<z_off_t>(length));
        }
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(sum >> shift));
    return true;
}
