// JSON parse and write of a generated 10 MB parameter file. The file is also left in the temp
// folder (fp_json_bench.json) so other readers can be timed on the same bytes.
#include "base/file_path.h"
#include "base/json_object.h"
#include "base/json_parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

// A parameter file shaped like the tools' sets: a root dictionary of named sets, each with
// numbers, flags, names (some non-ASCII), colour tables and nested rule lists.
std::unique_ptr<JSONDict> makeParameters(size_t targetBytes) {
    // The fixed seed gives the same file in each run: the standard defines the sequence of
    // mt19937, and the values are cut down with % rather than by a library distribution, whose
    // results may differ between implementations.
    std::mt19937 rng(2026);
    auto root = std::make_unique<JSONDict>();
    const wchar_t* names[] = {L"Cyan",
                              L"Magenta",
                              L"Yellow",
                              L"Black",
                              L"Pantone 286 C",
                              L"Lack gl\u00e4nzend",
                              L"Sonderfarbe \u00c9",
                              L"\u7279\u8272"};
    int64_t bound = 4;
    // bound adds up the upper limits of the text lengths, which exceed the real text, so 2/7 of it
    // serves as the estimated size. For a target of 10,485,760 bytes, sets are added until bound
    // reaches 36,700,160. The finished text is therefore near the target, not exactly at it.
    for (int set = 0; bound * 2 / 7 < int64_t(targetBytes); ++set) {
        auto s = std::make_unique<JSONDict>();
        s->insert(L"name",
                  std::make_unique<JSONString>(std::wstring(L"Set ") + std::to_wstring(set)));
        s->insert(L"enabled", std::make_unique<JSONBoolean>(set % 3 != 0));
        s->insert(L"width", std::make_unique<JSONNumber>(double(rng() % 100000) / 1000));
        s->insert(L"comment", std::make_unique<JSONObject>());
        auto inks = std::make_unique<JSONArray>();
        for (int k = 0; k < 8; ++k) {
            auto ink = std::make_unique<JSONDict>();
            ink->insert(L"ink", std::make_unique<JSONString>(names[rng() % 8]));
            // L runs from 0 to 99.99, a and b from -128 to 127.99. The cast to int comes before
            // the subtraction: in unsigned arithmetic a draw below 12,800 would wrap to a huge
            // number instead of going negative.
            double lab[3] = {double(rng() % 10000) / 100, double(int(rng() % 25600) - 12800) / 100,
                             double(int(rng() % 25600) - 12800) / 100};
            ink->insert(L"lab", std::make_unique<JSONArray>(lab, 3));
            ink->insert(L"density", std::make_unique<JSONNumber>(double(rng() % 3000) / 1000));
            inks->append(std::move(ink));
        }
        s->insert(L"inks", std::move(inks));
        auto rules = std::make_unique<JSONArray>();
        for (int k = 0; k < 6; ++k) {
            auto rule = std::make_unique<JSONDict>();
            rule->insert(L"from", std::make_unique<JSONString>(names[rng() % 8]));
            rule->insert(L"to", std::make_unique<JSONString>(names[rng() % 8]));
            rule->insert(L"distance", std::make_unique<JSONNumber>(double(rng() % 5000) / 10000));
            rule->insert(L"path", std::make_unique<JSONString>(L"C:/Jobs/2026/Ma\u00dfe/rule.icc"));
            rules->append(std::move(rule));
        }
        s->insert(L"rules", std::move(rules));
        const std::wstring key = L"set_" + std::to_wstring(set);
        // Measured before the move in the next line, which leaves s null.
        bound += JSONString(key).getMaxTextLength() + s->getMaxTextLength() + 3;
        root->insert(key.c_str(), std::move(s));
    }
    return root;
}

// As the tools write: one buffer of the bound, not cleared, exactly the returned bytes kept.
std::string write(const JSONObject& v) {
    // The buffer starts uninitialised, so nothing past the n bytes written may be read. A negative
    // n, a failed write, gives an empty string.
    const int64_t bound = v.getMaxTextLength();
    auto buf = std::make_unique_for_overwrite<char[]>(size_t(bound));
    int64_t n = v.write(buf.get(), bound, JSONLayout::LineBreaks);
    return std::string(buf.get(), n < 0 ? 0 : size_t(n));
}

// Built at the first call and shared by both benchmarks, which call it ahead of their timed loops,
// so generating the text is not measured.
const std::string& fileText() {
    static const std::string text = [] {
        std::string t = write(*makeParameters(10u << 20));
        const std::string path = getTempDir() + "/fp_json_bench.json";
        // If the file cannot be opened the benchmarks still run, as they use the text in memory.
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(t.data(), 1, t.size(), f);
            std::fclose(f);
        }
        return t;
    }();
    return text;
}

void BM_JsonParse(benchmark::State& state) {
    const std::string& text = fileText();
    for (auto _ : state) {
        // The parser lives for one iteration, so freeing the parsed tree is timed along with the
        // parsing.
        JSONParser p(text);
        benchmark::DoNotOptimize(p.root.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State& state) {
    const std::string& text = fileText();
    // Parsed once, outside the loop. The parser owns the tree and must outlive the writes, whose
    // time includes working out the bound, allocating the buffer and copying the result into a
    // string.
    JSONParser p(text);
    for (auto _ : state) {
        std::string out = write(*p.root);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
