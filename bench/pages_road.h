// The figures of a road run over long documents beside `mutool clean` of the same file: the
// process's processor time over the road, and the medians of the runs as the counters cpu_s,
// per_page_ms (so that a road that grows with the square of the pages shows), mutool_s (or the
// peer's own counter) and ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

namespace fpbench {

inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// ours and peers: the processor seconds of each run of the road and of the peer; n pages;
// peerCounter: the peer's counter, for a peer other than mutool.
inline void reportPagesRoad(benchmark::State& state, std::vector<double> ours,
                            std::vector<double> peers, int n,
                            const char* peerCounter = "mutool_s") {
    std::sort(ours.begin(), ours.end());
    std::sort(peers.begin(), peers.end());
    const double cpu = ours.empty() ? 0 : ours[ours.size() / 2];
    const double peer = peers.empty() ? 0 : peers[peers.size() / 2];
    state.counters["cpu_s"] = cpu;
    state.counters["per_page_ms"] = cpu * 1e3 / n;
    state.counters[peerCounter] = peer;
    state.counters["ratio"] = peer > 0 ? cpu / peer : 0;
}

// The long documents' sizes, three runs each: a road whose time a page stays flat from 250 to
// 10,000 pages makes no step once per page over the whole document.
inline void longDocumentSizes(benchmark::internal::Benchmark* b) {
    for (int n : {250, 1000, 4000, 10000})
        b->Arg(n);
    b->Iterations(3)->Unit(benchmark::kMillisecond);
}

} // namespace fpbench
