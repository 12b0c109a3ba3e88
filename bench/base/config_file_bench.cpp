// Reading settings files of 10,000, 100,000 and 1,000,000 keys with ConfigFile::Read, beside
// awk splitting the same key=value lines of the same file (both read every pair once). The
// time per key should stay flat across the sizes for both: the reader is linear.
#include "base/config_file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "base/object.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The file of n keys, written once per size into a folder of the run.
const fs::path& prefsFile(int64_t keys) {
    static fptest::TempDir dir;
    static std::map<int64_t, fs::path> made;
    if (auto it = made.find(keys); it != made.end())
        return it->second;
    std::string text;
    for (int64_t i = 0; i < keys; ++i)
        text += "CMM_KEY" + std::to_string(i) + "=" + std::to_string(i * 7) + " pt\n";
    const fs::path file = dir / ("Folioprep21-" + std::to_string(keys) + ".prefs");
    fptest::writeFile(file, text);
    return made.emplace(keys, file).first->second;
}

void BM_ConfigFileRead(benchmark::State& state) {
    const fs::path& file = prefsFile(state.range(0));
    for (auto _ : state) {
        auto settings = ObjRef<ConfigFile>::adopt(new ConfigFile());
        benchmark::DoNotOptimize(settings->Read(file.c_str()));
        benchmark::DoNotOptimize(settings->Count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ConfigFileRead)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_AwkSplitsTheSameFile(benchmark::State& state) {
    const fs::path& file = prefsFile(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const fptest::RunResult r = fptest::runProgram(
            {"awk", "-F=", "NF > 1 { n++; last = $2 } END { print n, last }", file.string()});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        if (r.exitCode != 0)
            state.SkipWithError("awk failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AwkSplitsTheSameFile)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
