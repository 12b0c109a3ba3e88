// Trace costs: a statement at a disabled level (one mask test), a disabled trace scope, and
// records per second into the rotating file sink.
#include "infra/dbg_client.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

void BM_TraceDisabledLevel(benchmark::State& state) {
    auto& client = DBG::DBG_Client2::instance();
    client.setLevelMask(DBG::DEFAULT_LEVEL_MASK);
    int i = 0;
    for (auto _ : state) {
        DBG_TRACE(DBG::LEVEL_DEBUG, "Bench::disabled", "value " << i);
        benchmark::DoNotOptimize(++i);
    }
}
BENCHMARK(BM_TraceDisabledLevel);

void BM_TraceScopeDisabled(benchmark::State& state) {
    DBG::DBG_Client2::instance().setLevelMask(DBG::DEFAULT_LEVEL_MASK);
    for (auto _ : state) {
        DBG_TRACE_SCOPE("Bench::scope");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TraceScopeDisabled);

std::filesystem::path benchFolder() {
    return std::filesystem::temp_directory_path() / ("fp_trace_bench_" + std::to_string(getpid()));
}

void openFileSink(const benchmark::State&) {
    setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
    std::filesystem::create_directories(benchFolder());
    const std::wstring logPath = DBG::toWide((benchFolder() / "bench.log").string());
    auto& client = DBG::DBG_Client2::instance();
    client.init("Folioprep", DBG::LOGGER_FILE, nullptr, logPath.c_str(), L"");
    client.setLevelMask(DBG::DEFAULT_LEVEL_MASK);
}

void closeFileSink(const benchmark::State&) {
    DBG::DBG_Client2::instance().close();
    std::filesystem::remove_all(benchFolder());
}

// Records per second through the file sink, rotation included (128 KiB files, ring of 20).
void BM_TraceToFile(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        DBG_TRACE(DBG::LEVEL_INFO, "Bench::file", "record number " << ++i << " of the run");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceToFile)->Setup(openFileSink)->Teardown(closeFileSink)->Threads(1)->Threads(4);

void openPipeSinkWithoutViewer(const benchmark::State&) {
    setenv("DEBUGTRACE_EXCEPTION_HANDLER", "OFF", 1);
    std::filesystem::create_directories(benchFolder());
    setenv("XDG_RUNTIME_DIR", benchFolder().c_str(), 1);
    auto& client = DBG::DBG_Client2::instance();
    client.initA("Folioprep", DBG::LOGGER_NAMEDPIPE, nullptr);
    client.setLevelMask(DBG::DEFAULT_LEVEL_MASK);
}

// The plug-in's default sink while no viewer listens: one failed connect per record.
void BM_TraceToPipeWithoutViewer(benchmark::State& state) {
    for (auto _ : state) {
        DBG_TRACE(DBG::LEVEL_INFO, "Bench::pipe", "record for nobody");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceToPipeWithoutViewer)->Setup(openPipeSinkWithoutViewer)->Teardown(closeFileSink);

} // namespace

BENCHMARK_MAIN();
