// The charstring glyph outlines of a Type 1 or CFF font program, one line per glyph with a digest
// of every point, for tests/identity/identity.py to compare between two builds. Each glyph can
// also run changed at one byte, a given number of times (the bytes and places drawn by a fixed
// sequence), so that the failures compare as well as the outlines.
//
// usage: glyph_outline_dump type1 FONT NAMES [CHANGES]   glyphs named one a line in the file NAMES
//        glyph_outline_dump cff FONT FIRST COUNT [CHANGES] glyphs by index (a collection's first)
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/lc_bpath.h"
#include "graphics/cff_reader.h"
#include "graphics/font_store.h"
#include "graphics/obj_char.h"
#include "graphics/obj_font.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/support/cff_program.h"
#include "graphics/truetype_reader.h"

namespace {

struct Digest {
    uint64_t value = 1469598103934665603ull;
    void add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= uint64_t(v >> (8 * i)) & 0xff;
            value *= 1099511628211ull;
        }
    }
};

// What the glyph came to: its flag, metrics and every point of its contours.
void printGlyph(const std::string& label, const uint8_t* data, int32_t length, double pdfWidth,
                uint32_t key, const FontStore& store) {
    bool ok = false;
    ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(
        new ObjChar(key, pdfWidth, data, length, store, &ok, ObjChar::Outline::AsDrawn));
    Digest digest;
    int32_t contours = 0, points = 0;
    if (ObjGraphic* outline = ch->outline()) {
        contours = outline->itemCount();
        for (int32_t i = 0; i < contours; ++i) {
            ObjRef<ObjPath> path =
                ObjRef<ObjPath>::adopt(outline->itemAt(i)->asPath(ItemCopy::Shared));
            if (!path || !path->valid()) {
                digest.add(-1);
                continue;
            }
            const LC_BPath& p = *path->path();
            digest.add(p._number);
            points += p._number;
            for (int32_t k = 0; k < p._number; ++k) {
                digest.add(p.x[k]);
                digest.add(p.y[k]);
                digest.add(p.typ[k]);
            }
        }
    }
    std::printf("%s ok=%d w=%.17g wy=%.17g sb=%.17g,%.17g orient=%d contours=%d points=%d "
                "digest=%016" PRIx64 "\n",
                label.c_str(), int(ok), ch->width, ch->widthY, ch->sideBearingX, ch->sideBearingY,
                int(ch->orientationOk), int(contours), int(points), digest.value);
}

// The glyph as it is, then changed at one byte a number of times.
void printGlyphAndChanges(const std::string& label, const uint8_t* data, int32_t length,
                          double pdfWidth, uint32_t key, const FontStore& store, int changes,
                          uint64_t& seed) {
    printGlyph(label, data, length, pdfWidth, key, store);
    std::vector<uint8_t> copy;
    for (int c = 0; c < changes && length > 0; ++c) {
        copy.assign(data, data + length);
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        copy[size_t(seed % uint64_t(length))] = uint8_t(seed >> 32);
        printGlyph(label + "/" + std::to_string(c), copy.data(), length, pdfWidth, key, store);
    }
}

int dumpType1(const char* path, const char* namesFile, int changes) {
    ObjRef<ObjFont> font = ObjRef<ObjFont>::adopt(new ObjFont(nullptr));
    FILE* f = std::fopen(path, "rb");
    const bool read = f && font->readType1File(f);
    if (f)
        std::fclose(f);
    if (!read || !font->store()) {
        std::printf("unread\n");
        return 0;
    }
    std::ifstream names(namesFile);
    std::string name;
    uint64_t seed = 88172645463325252ull;
    while (std::getline(names, name)) {
        const uint8_t* data = nullptr;
        const int32_t length =
            font->store()->findByName(name.c_str(), int32_t(name.size()), &data, nullptr);
        if (length <= 0) {
            std::printf("%s absent\n", name.c_str());
            continue;
        }
        printGlyphAndChanges(name, data, length, 0, 0, *font->store(), changes, seed);
    }
    return 0;
}

int dumpCff(const char* path, uint32_t first, uint32_t count, int changes) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    const graphicstest::CffProgram found(program);
    CFFReader* cff = found.cff();
    if (!found.ok() || !cff) {
        std::printf("unread\n");
        return 0;
    }
    ObjRef<FontStore> store = ObjRef<FontStore>::adopt(new FontStore());
    // By name for a simple font, as the fonts of a page hold it: seac finds its parts by name.
    store->loadCFF(*cff,
                   cff->cidKeyed ? FontStore::GlyphKeys::ByCode : FontStore::GlyphKeys::ByName);
    uint64_t seed = 88172645463325252ull;
    for (uint32_t gid = first; gid < first + count; ++gid) {
        const uint8_t* data = nullptr;
        const int32_t length = cff->charStrings().entry(gid, &data);
        if (length <= 0)
            break;
        const uint32_t key = cff->cidKeyed ? cff->sidOfGlyph(gid) : gid;
        printGlyphAndChanges(std::to_string(gid), data, length, 0, key, *store, changes, seed);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "type1") == 0)
        return dumpType1(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
    if (argc >= 5 && std::strcmp(argv[1], "cff") == 0)
        return dumpCff(argv[2], uint32_t(std::atol(argv[3])), uint32_t(std::atol(argv[4])),
                       argc > 5 ? std::atoi(argv[5]) : 0);
    std::fprintf(stderr, "usage: glyph_outline_dump type1 FONT NAMES [CHANGES]\n"
                         "       glyph_outline_dump cff FONT FIRST COUNT [CHANGES]\n");
    return 2;
}
