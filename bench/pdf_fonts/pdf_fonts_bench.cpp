// CMap lookups (range tables beside the text scan) over long CJK texts, and Unicode encoding and
// measuring of Latin text in a simple font.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font.h"

namespace {

const char* const kPoppler = "/usr/share/poppler/cMap";

// Shift-JIS text: one-byte Roman and katakana and two-byte codes, fixed seed.
std::string sjisText(size_t bytes) {
    std::mt19937 rng(19);
    std::string out;
    while (out.size() < bytes) {
        const unsigned r = rng() % 10;
        if (r == 0) {
            out += static_cast<char>(0x20 + rng() % 0x5F);
        } else {
            const unsigned lead = r < 6 ? 0x88 + rng() % 0x18 : 0xE0 + rng() % 0x0B;
            unsigned trail = 0x40 + rng() % 0xBD;
            if (trail == 0x7F)
                ++trail;
            out += static_cast<char>(lead);
            out += static_cast<char>(trail);
        }
    }
    return out;
}

// UCS-2 text of CJK ideographs and kana, big-endian.
std::string ucs2Text(size_t bytes) {
    std::mt19937 rng(19);
    std::string out;
    while (out.size() < bytes) {
        const unsigned u = rng() % 8 ? 0x4E00 + rng() % 0x51A0 : 0x3041 + rng() % 0x56;
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

template <bool Scan>
void walk(benchmark::State& state, const char* name, const std::string& text) {
    int r = -1;
    PDFCMap* cmap = loadPredefinedCMap(kPoppler, name, &r);
    if (!cmap) {
        state.SkipWithError("CMap missing");
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t codes = 0;
    for (auto _ : state) {
        unsigned sum = 0;
        for (size_t i = 0; i < text.size();) {
            const int n = cmap->getCodeLength(bytes + i, text.size() - i);
            sum += Scan ? cmap->scanMapCode(bytes + i, n) : cmap->mapCode(bytes + i, n);
            i += static_cast<size_t>(n);
            ++codes;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(codes));
}

void BM_MapCodeTables_90msRKSJ(benchmark::State& state) {
    static const std::string text = sjisText(1 << 20);
    walk<false>(state, "90ms-RKSJ-H", text);
}
void BM_MapCodeScan_90msRKSJ(benchmark::State& state) {
    static const std::string text = sjisText(1 << 14);
    walk<true>(state, "90ms-RKSJ-H", text);
}
void BM_MapCodeTables_UniJISUCS2(benchmark::State& state) {
    static const std::string text = ucs2Text(1 << 20);
    walk<false>(state, "UniJIS-UCS2-H", text);
}
void BM_MapCodeScan_UniJISUCS2(benchmark::State& state) {
    static const std::string text = ucs2Text(1 << 12);
    walk<true>(state, "UniJIS-UCS2-H", text);
}

void BM_EncodeAndMeasureLatin(benchmark::State& state) {
    costest::TestDoc doc;
    PDFFont font(doc.cos(), "Helvetica", "WinAnsiEncoding", nullptr, 0, 0);
    std::u16string text;
    const std::u16string words = u"Prepress \u00E9t\u00E9 na\u00EFve caf\u00E9 \u20AC 42 \u2014 ";
    while (text.size() < (1u << 20))
        text += words;
    std::vector<char> out(text.size() + 1);
    for (auto _ : state) {
        const int n = font.encodeUnicode(text.data(), static_cast<int>(text.size()), out.data());
        const double width = font.measureText(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_MapCodeTables_90msRKSJ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCodeScan_90msRKSJ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCodeTables_UniJISUCS2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCodeScan_UniJISUCS2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAndMeasureLatin)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
