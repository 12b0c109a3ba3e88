// Outlining every glyph of a Latin (TrueType) and a CJK (CID-keyed CFF) font beside FreeType's
// unscaled load and decompose of the same glyphs, and turning a page of 5,000 glyphs into the
// outline of its text objects.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/obj_trfm.h"
#include "graphics/cff_reader.h"
#include "graphics/font_store.h"
#include "graphics/obj_char.h"
#include "graphics/obj_graphic.h"
#include "graphics/truetype_reader.h"
#include "support/test_support.h"

namespace {

const char* const kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr uint32_t kCjkGlyphs = 3000; // a slice of the 65,535 glyphs keeps a run short

// Copies the text read from the file into unsigned bytes, the form in which the two readers below
// take a font program.
std::vector<uint8_t> bytesOf(const char* path) {
    const std::string s = fptest::readFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The CFF table of a collection's first font.
const uint8_t* cffTable(const std::vector<uint8_t>& p, int64_t* length) {
    // Font files store numbers high byte first. The casts come before the shifts so that a top
    // byte of 0x80 or more does not shift into the sign of an int. Bytes 00 01 00 00 give 65536.
    auto u32 = [&](size_t o) {
        return uint32_t(p[o]) << 24 | uint32_t(p[o + 1]) << 16 | uint32_t(p[o + 2]) << 8 | p[o + 3];
    };
    // In a collection header the offset of the first font's table directory stands at byte 12,
    // after the tag, the version and the font count. The read is unconditional, so the caller must
    // pass more than 16 bytes.
    const size_t dir = u32(12);
    const uint32_t tables = uint32_t(p[dir + 4] << 8 | p[dir + 5]);
    for (uint32_t t = 0; t < tables; ++t) {
        // The table records follow a 12-byte directory header and take 16 bytes each, so record 3
        // starts at dir + 60.
        const size_t rec = dir + 12 + 16 * t;
        // Tags are four bytes without a terminator, and the blank after CFF is part of the tag.
        // The record's offset (byte 8) counts from the start of the whole file, not from this
        // font's directory.
        if (std::memcmp(p.data() + rec, "CFF ", 4) == 0) {
            *length = u32(rec + 12);
            // Points into p itself, so the caller must keep the vector alive and unchanged while
            // the table is used.
            return p.data() + u32(rec + 8);
        }
    }
    // *length keeps the caller's value when there is no such table.
    return nullptr;
}

// The Latin program with its reader (null when the font is missing).
struct LatinFont {
    // Declared before the reader because members are initialised in this order and destroyed in
    // reverse: the bytes exist before the reader is built on them and outlast it.
    std::vector<uint8_t> program = bytesOf(kLatin);
    std::unique_ptr<TrueTypeReader> reader;
    LatinFont() {
        bool ok = false;
        reader = std::make_unique<TrueTypeReader>(program.data(), int64_t(program.size()), &ok);
        // A null reader is the one sign of failure that the benchmarks test.
        if (!ok)
            reader.reset();
    }
};

void BM_OutlineLatinTrueType(benchmark::State& state) {
    LatinFont latin;
    if (!latin.reader) {
        state.SkipWithError("font missing");
        return;
    }
    TrueTypeReader& reader = *latin.reader;
    // One iteration outlines the whole font, so the reported time is per font and not per glyph.
    // Reading the file and building the reader stay outside it.
    for (auto _ : state) {
        for (uint32_t g = 0; g < reader.numGlyphs; ++g) {
            bool built = false;
            ObjRef<ObjChar> c = ObjRef<ObjChar>::adopt(
                new ObjChar(g, 0, reader, &built, ObjChar::Outline::AsDrawn));
            benchmark::DoNotOptimize(c.get());
        }
    }
    state.counters["glyphs"] = reader.numGlyphs;
}
BENCHMARK(BM_OutlineLatinTrueType)->Unit(benchmark::kMillisecond);

void BM_OutlineCjkCff(benchmark::State& state) {
    const std::vector<uint8_t> file = bytesOf(kCjk);
    int64_t length = 0;
    // The size test protects the header read in cffTable. A shorter file gives a null table.
    const uint8_t* table = file.size() > 16 ? cffTable(file, &length) : nullptr;
    bool ok = false;
    // Without a table no reader is made and ok stays false, so the single test below covers both a
    // missing table and a failed read.
    std::unique_ptr<CFFReader> cff =
        table ? std::make_unique<CFFReader>(table, length, &ok) : nullptr;
    if (!ok) {
        state.SkipWithError("font missing");
        return;
    }
    // The store is filled once before the timed loop, so the loop measures only fetching each
    // charstring and outlining it.
    ObjRef<FontStore> store = ObjRef<FontStore>::adopt(new FontStore());
    store->loadCFF(*cff, FontStore::GlyphKeys::ByCode);
    for (auto _ : state) {
        for (uint32_t g = 0; g < kCjkGlyphs; ++g) {
            const uint8_t* data = nullptr;
            const int32_t n = cff->charStrings().entry(g, &data);
            bool built = false;
            ObjRef<ObjChar> c = ObjRef<ObjChar>::adopt(new ObjChar(
                cff->sidOfGlyph(g), 1000, data, n, *store, &built, ObjChar::Outline::AsDrawn));
            benchmark::DoNotOptimize(c.get());
        }
    }
    state.counters["glyphs"] = kCjkGlyphs;
}
BENCHMARK(BM_OutlineCjkCff)->Unit(benchmark::kMillisecond);

// The four callbacks count segments through the user pointer. The comma expression then returns 0,
// which tells FreeType to go on; any other value would end the decomposition.
int moveTo(const FT_Vector*, void* n) {
    return ++*static_cast<int*>(n), 0;
}
int lineTo(const FT_Vector*, void* n) {
    return ++*static_cast<int*>(n), 0;
}
int conicTo(const FT_Vector*, const FT_Vector*, void* n) {
    return ++*static_cast<int*>(n), 0;
}
int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* n) {
    return ++*static_cast<int*>(n), 0;
}

// A limit of 0 means every glyph of the face; a larger limit than the face has is cut to its glyph
// count.
void freeTypeRun(benchmark::State& state, const char* path, uint32_t limit) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // FT_New_Face runs only if the library started, since FreeType returns 0 for success. On
    // failure lib tells whether there is a library to free.
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, path, 0, &face)) {
        state.SkipWithError("font missing");
        if (lib)
            FT_Done_FreeType(lib);
        return;
    }
    // The two zeros are shift and delta, so points reach the callbacks unchanged.
    const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    const uint32_t count =
        limit ? std::min<uint32_t>(limit, uint32_t(face->num_glyphs)) : uint32_t(face->num_glyphs);
    for (auto _ : state) {
        int segments = 0;
        // A glyph that fails to load is passed over. FT_LOAD_NO_SCALE keeps the outline in font
        // units, without scaling or hinting.
        for (uint32_t g = 0; g < count; ++g)
            if (!FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE))
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &segments);
        benchmark::DoNotOptimize(segments);
    }
    state.counters["glyphs"] = count;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void BM_FreeTypeLatin(benchmark::State& state) {
    freeTypeRun(state, kLatin, 0);
}
BENCHMARK(BM_FreeTypeLatin)->Unit(benchmark::kMillisecond);

void BM_FreeTypeCjk(benchmark::State& state) {
    // Face 0 and the same glyph limit match the slice that BM_OutlineCjkCff takes from the
    // collection's first font.
    freeTypeRun(state, kCjk, kCjkGlyphs);
}
BENCHMARK(BM_FreeTypeCjk)->Unit(benchmark::kMillisecond);

// A page of 5,000 glyphs: 100 lines of 50 glyphs, each glyph's outline placed and appended
// (the text objects' append road).
void BM_PageOfGlyphsToOutline(benchmark::State& state) {
    LatinFont latin;
    if (!latin.reader) {
        state.SkipWithError("font missing");
        return;
    }
    TrueTypeReader& reader = *latin.reader;
    std::vector<ObjRef<ObjChar>> glyphs;
    // Fifty consecutive glyph indices, 36 to 85, make one line. They are built once here, so the
    // loop times only copying, placing and appending.
    for (uint32_t g = 36; g < 36 + 50; ++g) {
        bool built = false;
        glyphs.push_back(ObjRef<ObjChar>::adopt(
            new ObjChar(g, 0, reader, &built, ObjChar::Outline::Normalised)));
    }
    for (auto _ : state) {
        ObjRef<ObjGraphic> page = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        for (int line = 0; line < 100; ++line) {
            double x = 0;
            for (const ObjRef<ObjChar>& c : glyphs) {
                if (c->outline()) {
                    // The transform changes the graphic in place, and the same ObjChar serves all
                    // 100 lines, so each placement works on its own clone.
                    ObjRef<ObjGraphic> g =
                        ObjRef<ObjGraphic>::adopt(new ObjGraphic(*c->outline(), ItemCopy::Cloned));
                    // 10 pt glyphs: hundredths of glyph units to micrometres.
                    g->transform(ObjTrfm(0.01 * 0.001 * 10 * 352.7778, 0, x, 0,
                                         0.01 * 0.001 * 10 * 352.7778, line * 4000.0),
                                 EmptyItems::Kept);
                    page->appendFrom(*g, {});
                }
                // The advance uses the same scale as the outline and is added even for a glyph
                // without one, such as a space. A width of 60000 hundredths is 600 units, which at
                // 10 pt and 1000 units to the em gives 6 pt, or about 2116.7 micrometres.
                x += c->width * 0.01 * 0.001 * 10 * 352.7778;
            }
        }
        benchmark::DoNotOptimize(page->itemCount());
    }
    state.counters["glyphs"] = 5000;
}
BENCHMARK(BM_PageOfGlyphsToOutline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
