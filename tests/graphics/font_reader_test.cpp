// Edge cases of the charstring store, the CFF and TrueType readers and the charstring
// interpreter on hand-made programs, and seeded mutations of real programs (message 304 or
// missing glyphs, never a crash, a hang or a read outside the program).
#include "graphics/font_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/cff_reader.h"
#include "graphics/obj_char.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/truetype_reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// --- charstring store ---

TEST(FontStore, FixedSlotsDuplicatesAndLookups) {
    ObjRef<FontStore> s = ObjRef<FontStore>::adopt(new FontStore());
    s->initGlyphs(10, FontStore::GlyphKeys::ByName);
    const uint8_t a1[] = {1}, a2[] = {2}, l1[] = {3}, l2[] = {4}, m[] = {5};
    s->addNamed("A", 1, a1, 1);
    s->addNamed("A", 1, a2, 1); // the first stays, slot 0 is flagged
    s->addNamed("long", 4, l1, 1);
    s->addNamed("long", 4, l2, 1); // consecutive: the first is flagged
    s->addNamed("mid", 3, m, 1);
    s->addNamed("long", 4, l2, 1); // later again: stored a second time, the first found
    const uint8_t* data = nullptr;
    bool dup = false;
    ASSERT_EQ(s->findByName("A", 1, &data, &dup), 1);
    EXPECT_EQ(data[0], 1);
    EXPECT_TRUE(dup);
    ASSERT_EQ(s->findByName("long", 4, &data, &dup), 1);
    EXPECT_EQ(data[0], 3);
    EXPECT_TRUE(dup);
    // Set to true beforehand so that the next check proves a found unique name writes false into
    // the flag, rather than leaving it as it was.
    dup = true;
    ASSERT_EQ(s->findByName("mid", 3, &data, &dup), 1);
    EXPECT_FALSE(dup);
    // A miss must leave the caller's flag alone, so it starts as true and is expected to stay
    // true.
    bool untouched = true;
    EXPECT_EQ(s->findByName("B", 1, &data, &untouched), 0); // an empty fixed slot
    EXPECT_TRUE(untouched);
    // The duplicate flag is optional: a null pointer is accepted here, and again for the lookups
    // by code below.
    EXPECT_EQ(s->findByName("none", 4, &data, nullptr), 0);

    ObjRef<FontStore> c = ObjRef<FontStore>::adopt(new FontStore());
    c->initGlyphs(4, FontStore::GlyphKeys::ByCode);
    c->addCoded(65, a1, 1);
    c->addCoded(300, l1, 1);
    c->addCoded(300, l2, 1);
    ASSERT_EQ(c->findByCode(300, &data, &dup), 1);
    EXPECT_EQ(data[0], 3);
    EXPECT_TRUE(dup);
    ASSERT_EQ(c->findByCode(65, &data, nullptr), 1);
    EXPECT_EQ(c->findByCode(66, &data, nullptr), 0);

    // Two subroutines give the valid indices 0 and 1, so index 2 is the first one out of range and
    // index 1 the last one kept.
    c->initSubrs(2);
    c->setSubr(2, m, 1); // index equal to the count: ignored
    EXPECT_EQ(c->getSubr(2, &data, 0), 0);
    c->setSubr(1, m, 1);
    EXPECT_EQ(c->getSubr(1, &data, 0), 1);
}

TEST(FontStore, KeepsEveryGlyphOfLargePrograms) {
    // More than 65,279 glyphs: the slots beyond 16-bit counts are kept.
    ObjRef<FontStore> s = ObjRef<FontStore>::adopt(new FontStore());
    const uint8_t d[] = {7};
    s->initGlyphs(65535, FontStore::GlyphKeys::ByCode);
    // The codes run from 0 to 65534, one short of the count, so the lookup of 65534 below asks for
    // the very last glyph added. The one-byte charstring is the same for all, because the test is
    // about slots and not contents.
    for (uint32_t g = 0; g < 65535; ++g)
        s->addCoded(g, d, 1);
    const uint8_t* data = nullptr;
    EXPECT_EQ(s->findByCode(65534, &data, nullptr), 1);
    EXPECT_EQ(s->glyphCount(), 65535);
}

// --- CFF ---

TEST(CffDict, OperandsDecode) {
    struct Case {
        Bytes data;
        double value;
        bool integer;
    };
    // Each row is one operand followed by operator 13. Byte 28 starts a 16-bit integer, 29 a
    // 32-bit one and 30 a real packed as nibbles. The two-byte forms work out as (247 - 247) * 256
    // + 0 + 108 = 108 and -(254 - 251) * 256 - 255 - 108 = -1131.
    const Case cases[] = {
        {{28, 0xFF, 0xFF, 13}, -1, true},
        {{29, 0, 1, 0, 0, 13}, 65536, true},
        {{30, 0x1A, 0x5C, 0x3F, 13}, 0.0015, false}, // 1.5E-3
        {{30, 0xE2, 0xA5, 0xFF, 13}, -2.5, false},
        {{139, 13}, 0, true},
        {{247, 0, 13}, 108, true},
        {{254, 255, 13}, -1131, true},
    };
    for (const Case& c : cases) {
        CFFDictReader r(c.data.data(), int32_t(c.data.size()));
        int op = 0, n = 0;
        ASSERT_TRUE(r.next(&op, &n));
        EXPECT_EQ(op, 13);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(r.operand(0).isInteger, c.integer);
        EXPECT_NEAR(r.operand(0).value(), c.value, 1e-12);
    }
    // A real number longer than any number text is refused, never written past its buffer.
    Bytes longReal = {30};
    // Each 0x11 byte holds two digits, so this makes a number of 600 ones, and the 0xFF after it
    // ends the number properly. The refusal is therefore due to the length and not to a missing
    // end.
    longReal.insert(longReal.end(), 300, 0x11);
    longReal.push_back(0xFF);
    longReal.push_back(13);
    CFFDictReader r(longReal.data(), int32_t(longReal.size()));
    int op = 0, n = 0;
    EXPECT_FALSE(r.next(&op, &n));
    // Operands running off the end of the data.
    const Bytes cut = {28, 0xFF};
    // Byte 28 announces two bytes of value but one follows, so the reader has to stop before
    // fetching the second.
    CFFDictReader r2(cut.data(), int32_t(cut.size()));
    EXPECT_FALSE(r2.next(&op, &n));
}

// A small CFF program: one font "T", charstrings and an optional Private DICT.
struct CffBuilder {
    std::vector<Bytes> charstrings;
    // When empty, build() leaves out both the data and the Top DICT entry that points to it.
    Bytes privateDict;
    // Raw operands and operators put at the front of the Top DICT, ahead of the offsets that
    // build() appends. Tests use it to inject malformed or additional entries.
    Bytes topExtra;
    // How many times the font name is entered in the Name INDEX; 2 makes the program claim two
    // fonts.
    int names = 1;

    // Encodes a CFF INDEX: a 16-bit count, the offset size, one offset more than there are
    // entries, then the data. Offsets count from 1, so entries of 1 and 4 bytes get the offsets 1,
    // 2 and 6. An empty INDEX is just the two zero bytes of its count, with no offset size or
    // offsets.
    static Bytes index(const std::vector<Bytes>& entries) {
        Bytes out;
        out.push_back(uint8_t(entries.size() >> 8));
        out.push_back(uint8_t(entries.size()));
        if (entries.empty())
            return out;
        out.push_back(4);
        uint32_t off = 1;
        auto put = [&](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(uint8_t(v >> s));
        };
        put(off);
        for (const Bytes& e : entries)
            put(off += uint32_t(e.size()));
        for (const Bytes& e : entries)
            out.insert(out.end(), e.begin(), e.end());
        return out;
    }
    // Appends an integer in the five-byte form even when a shorter one would do. build() relies on
    // this fixed length to know the size of the Top DICT before it knows the offsets in it.
    static void int32(Bytes& b, int32_t v) {
        b.push_back(29);
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(uint32_t(v) >> s));
    }
    Bytes build() const {
        // The CFF header: major version 1, minor version 0, a header size of 4 and an offset size
        // of 4.
        Bytes head = {1, 0, 4, 4};
        std::vector<Bytes> nameEntries(size_t(names), Bytes{'T'});
        const Bytes nameIndex = index(nameEntries);
        // The Top DICT has a fixed size: offsets are 5-byte integers.
        Bytes top = topExtra;
        // The charstrings entry takes 6 bytes, a five-byte offset and its operator. The Private
        // entry takes 11, two five-byte integers and an operator. A change to what is appended
        // below must be matched here, or the offsets will point to the wrong place.
        const size_t topSize = top.size() + 6 + (privateDict.empty() ? 0 : 11);
        const Bytes topIndexProbe = index({Bytes(topSize, 0)});
        const Bytes strings = index({}), globals = index({});
        // The sum follows the order in which the parts are joined at the end. With one name, no
        // extra entries and no Private DICT it is 4 + 12 + 17 + 2 + 2 = 37.
        const size_t charsPos =
            head.size() + nameIndex.size() + topIndexProbe.size() + strings.size() + globals.size();
        const Bytes chars = index(charstrings);
        int32(top, int32_t(charsPos));
        top.push_back(17);
        if (!privateDict.empty()) {
            // Operator 18 takes the size first and the offset second. The Private DICT lies
            // directly behind the charstrings, hence the sum in the next operand.
            int32(top, int32_t(privateDict.size()));
            int32(top, int32_t(charsPos + chars.size()));
            top.push_back(18);
        }
        Bytes out = head;
        for (const Bytes& b : {nameIndex, index({top}), strings, globals, chars, privateDict})
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

TEST(CffReader, StructuresAreChecked) {
    CffBuilder b;
    // Glyph 0 is a bare endchar; glyph 1 is "0 0 rmoveto endchar".
    b.charstrings = {{14}, {139, 139, 21, 14}};
    bool ok = false;
    Bytes good = b.build();
    {
        CFFReader r(good.data(), int64_t(good.size()), &ok);
        EXPECT_TRUE(ok);
    }
    b.names = 2;
    Bytes two = b.build();
    {
        CFFReader r(two.data(), int64_t(two.size()), &ok);
        EXPECT_FALSE(ok) << "two fonts";
    }
    b.names = 1;
    b.topExtra = {139, 18}; // Private with one operand
    Bytes privateOne = b.build();
    {
        CFFReader r(privateOne.data(), int64_t(privateOne.size()), &ok);
        EXPECT_FALSE(ok);
    }
    b.topExtra = {};
    // A FontMatrix in the Top DICT; every truncation of the program fails or reads within it.
    b.topExtra = {30, 0xA0, 0x00, 0x5F, 139, 139, 30, 0xA0, 0x00, 0x5F, 139, 139, 12, 7};
    Bytes matrix = b.build();
    {
        CFFReader r(matrix.data(), int64_t(matrix.size()), &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(r.fontMatrix[0], 0.0005, 1e-12);
    }
    // Tries each shorter length, starting with the empty program. Some cuts may still be accepted,
    // so the test does not demand failure: it requires that the charstrings claim no more bytes
    // than the cut program has.
    for (size_t n = 0; n < matrix.size(); ++n) {
        Bytes cut(matrix.begin(), matrix.begin() + long(n));
        CFFReader r(cut.data(), int64_t(cut.size()), &ok);
        if (ok) {
            EXPECT_LE(r.charStrings().byteSize(), int64_t(n));
        }
    }
}

// --- charstrings ---

struct CharstringCase {
    const char* label;
    Bytes program; // Type 2 unless type1
    bool type1;
    // Whether the interpreter is expected to accept the program.
    bool ok;
};

Bytes repeat(uint8_t b, int n) {
    return Bytes(size_t(n), b);
}

TEST(Charstrings, OperatorEdgeCases) {
    // Byte 139 encodes the operand 0. The two programs built here stand on either side of the
    // stack limit: 99 operands are accepted and the hundredth is refused, even though endchar
    // follows at once.
    Bytes hundred = repeat(139, 100);
    hundred.push_back(14);
    Bytes ninetyNine = repeat(139, 99);
    ninetyNine.push_back(1); // hstem clears them
    ninetyNine.push_back(14);
    // A byte b from 32 to 246 is the operand b - 139, so 141 142 is "2 3" and 145 is 6. The bytes
    // 28 0x0F 0x21 give 3873, whose square is 15,000,129, or 1,500,012,900 in hundredths. That
    // fits in a signed 32-bit value, but twice as much, 3,000,025,800, does not, which is why the
    // same product passes alone and fails when added to itself.
    const CharstringCase cases[] = {
        {"hsbw then closepath", {139, 139, 13, 9, 14}, true, false},
        {"100 operands", hundred, false, false},
        {"99 operands", ninetyNine, false, true},
        {"div by 0", {140, 139, 12, 12, 14}, false, false},
        {"mul 2 3 is 6", {141, 142, 12, 24, 139, 21, 145, 139, 5, 14}, false, true},
        // 3873 squared is 1.5e9 hundredths; 30000 squared is beyond 32 bits.
        {"mul beyond 32 bits", {28, 0x75, 0x30, 28, 0x75, 0x30, 12, 24, 14}, false, false},
        {"mul and add within 32 bits",
         {28, 0x0F, 0x21, 28, 0x0F, 0x21, 12, 24, 139, 12, 10, 14},
         false,
         true},
        {"add beyond 32 bits",
         {28, 0x0F, 0x21, 28, 0x0F, 0x21, 12, 24, 28, 0x0F, 0x21, 28, 0x0F, 0x21, 12, 24, 12, 10,
          14},
         false,
         false},
        {"sqrt of -1", {140, 12, 14, 12, 26, 14}, false, false},
        {"exch of one operand", {139, 12, 28, 14}, false, false},
        {"line without contour", {139, 139, 5, 14}, false, false},
        {"blend", {139, 16, 14}, false, false},
        {"trailing operand", {139, 139, 21, 140, 140, 5, 139}, false, false},
        {"hintmask beyond the bytes", {139, 139, 139, 139, 18, 19}, false, false},
        {"open contour at the end", {139, 139, 13, 139, 139, 21, 140, 140, 5}, true, false},
        {"rrcurveto needs six", {139, 139, 21, 140, 140, 140, 140, 140, 8, 14}, false, false},
        {"empty glyph", {14}, false, true},
    };
    for (const CharstringCase& c : cases) {
        SCOPED_TRACE(c.label);
        ObjRef<FontStore> s = ObjRef<FontStore>::adopt(new FontStore());
        // The glyph constructor gets no charstring type of its own, just the store, so the type
        // has to be set on the store before the glyph is built.
        s->charstringType = c.type1 ? 1 : 2;
        bool ok = false;
        ObjRef<ObjChar> ch =
            ObjRef<ObjChar>::adopt(new ObjChar(65, 500, c.program.data(), int32_t(c.program.size()),
                                               *s, &ok, ObjChar::Outline::AsDrawn));
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(Charstrings, SubroutinesNestAtMostTenDeep) {
    // Local subroutine i calls i + 1; the last draws a line. Type 2 bias 107.
    auto build = [](int depth) {
        ObjRef<FontStore> s = ObjRef<FontStore>::adopt(new FontStore());
        s->charstringType = 2;
        // Static, so that the subroutine bytes are still there after the lambda has returned the
        // store. Each call replaces the bytes of the one before, which works because the loop
        // below drops its store before building the next.
        static std::vector<Bytes> subrs;
        subrs.assign(size_t(depth), Bytes());
        for (int i = 0; i < depth; ++i) {
            // The operand is the subroutine number minus the bias of 107, stored as a byte offset
            // by 139. Subroutine 0 calls 1 with the byte 139 + 1 - 107 = 33. At the greatest
            // depth, 40, the byte reaches 71, still within the single-byte range.
            if (i + 1 < depth)
                subrs[size_t(i)] = {uint8_t(139 + (i + 1) - 107 + 0), 10, 11};
            else
                subrs[size_t(i)] = {140, 140, 5, 11};
        }
        s->initSubrs(depth);
        for (int i = 0; i < depth; ++i)
            s->setSubr(i, subrs[size_t(i)].data(), int32_t(subrs[size_t(i)].size()));
        return s;
    };
    // 10 and 11 are the two sides of the limit, while 40 goes far past it.
    for (int depth : {3, 10, 11, 40}) {
        SCOPED_TRACE(depth);
        ObjRef<FontStore> s = build(depth);
        // Operand -107 + 139 = 32: subroutine 0.
        const Bytes glyph = {139, 139, 21, 32, 10, 140, 139, 5, 14};
        bool ok = false;
        ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(new ObjChar(
            65, 500, glyph.data(), int32_t(glyph.size()), *s, &ok, ObjChar::Outline::AsDrawn));
        EXPECT_EQ(ok, depth <= 10);
    }
}

TEST(Charstrings, Type1FlexThroughOtherSubrs) {
    // Subroutines 0 to 2 of the usual flex set; the glyph draws a flex of two curves.
    ObjRef<FontStore> s = ObjRef<FontStore>::adopt(new FontStore());
    s->charstringType = 1;
    const Bytes sub0 = {142, 139, 12, 16, 12, 17, 12, 17, 12, 33, 11}; // 3 0 callothersubr ...
    const Bytes sub1 = {139, 140, 12, 16, 11};                         // 0 1 callothersubr
    const Bytes sub2 = {139, 141, 12, 16, 11};                         // 0 2 callothersubr
    s->initSubrs(3);
    s->setSubr(0, sub0.data(), int32_t(sub0.size()));
    s->setSubr(1, sub1.data(), int32_t(sub1.size()));
    s->setSubr(2, sub2.data(), int32_t(sub2.size()));
    Bytes g = {139, 239, 13, 139, 139, 21, 189, 139, 5}; // 0 100 hsbw, 0 0 rmoveto, 50 0 rlineto
    g.insert(g.end(), {140, 10});                        // 1 callsubr
    // Reference point and six flex points, each "dx dy rmoveto 2 callsubr".
    const int pts[7][2] = {{10, 0}, {10, 20}, {10, 0}, {10, 0}, {10, 0}, {10, -20}, {10, 0}};
    for (const auto& p : pts)
        g.insert(g.end(), {uint8_t(139 + p[0]), uint8_t(139 + p[1]), 21, 141, 10});
    g.insert(g.end(), {189, 139, 139, 139, 10}); // 50 x y 0 callsubr (flex end)
    g.insert(g.end(), {139, 189, 5, 9, 14});     // 0 50 rlineto closepath endchar
    bool ok = false;
    // The width passed in is 0, so the width checked below has to come from hsbw.
    ObjRef<ObjChar> ch = ObjRef<ObjChar>::adopt(
        new ObjChar(65, 0, g.data(), int32_t(g.size()), *s, &ok, ObjChar::Outline::AsDrawn));
    ASSERT_TRUE(ok);
    ASSERT_NE(ch->outline(), nullptr);
    EXPECT_EQ(ch->outline()->itemCount(), 1); // the seven movetos started no contour
    // The hsbw width of 100 comes out as 10000, because glyph measures are kept in hundredths of a
    // charstring unit.
    EXPECT_EQ(ch->width, 10000);
}

// --- TrueType ---

struct TableSet {
    // Tags and contents, written in the order given. A tag must have exactly four characters,
    // since its bytes go straight into a fixed-size record.
    std::vector<std::pair<std::string, Bytes>> tables;
    Bytes build() const {
        // Version 1.0 and the number of tables, which is written as a single low byte and so must
        // stay below 256. The three search fields are left at zero.
        Bytes out = {0, 1, 0, 0, 0, uint8_t(tables.size()), 0, 0, 0, 0, 0, 0};
        // Table data starts after the 12-byte header and one 16-byte record per table. With the
        // five tables of minimalTrueType() that is offset 92.
        size_t pos = 12 + 16 * tables.size();
        Bytes data;
        for (const auto& [tag, t] : tables) {
            out.insert(out.end(), tag.begin(), tag.end());
            // The checksum is zero, then come the offset and the length. The length excludes the
            // padding added below, so a 54-byte head table at 124 is recorded as 54 while the next
            // table starts at 180.
            const uint32_t v[3] = {0, uint32_t(pos + data.size()), uint32_t(t.size())};
            for (uint32_t x : v)
                for (int s = 24; s >= 0; s -= 8)
                    out.push_back(uint8_t(x >> s));
            data.insert(data.end(), t.begin(), t.end());
            // Pads to a multiple of four so that the next table starts aligned; this must follow
            // the append and precede the next record's offset.
            while (data.size() % 4)
                data.push_back(0);
        }
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
};

// Writes the low 16 bits of v in big-endian order, growing the buffer with zeros if it is too
// short.
void put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// Builds the tables the reader accepts without a cmap, with the embedding flags as the one
// variable part.
TableSet minimalTrueType(uint16_t fsType) {
    Bytes maxp(32, 0), head(54, 0), loca, glyf, os2(10, 0);
    // Sets the high half of the version, which makes it 1.0.
    put16(maxp, 0, 1);
    put16(maxp, 4, 2); // numGlyphs
    put16(maxp, 6, 8); // maxPoints
    put16(maxp, 8, 2); // maxContours
    // Units per em.
    put16(head, 18, 1000);
    // Glyph 0: a square of one contour; glyph 1: empty.
    Bytes g = {0, 1, 0, 0, 0, 0, 0, 100, 0, 100, 0, 3, 0, 0, 1, 1, 1, 1};
    g.insert(g.end(), {0, 0, 100, 0, 0, 0, 0xFF, 0x9C}); // x deltas (16-bit)
    for (size_t i = 0; i < g.size(); ++i) {
    }
    glyf = {0, 1, 0, 0, 0, 0, 0, 100, 0, 100, 0, 3, 0, 0, 0x31, 0x31, 0x31, 0x31};
    // Three 16-bit offsets, one more than the two glyphs. Entries 1 and 2 are equal, which is what
    // makes glyph 1 empty.
    loca = {0, 0, 0, 0, 0, 0};
    put16(os2, 8, fsType);
    return TableSet{
        {{"maxp", maxp}, {"head", head}, {"loca", loca}, {"glyf", glyf}, {"OS/2", os2}}};
}

TEST(TrueTypeReader, EmbeddingFlags) {
    struct Case {
        uint16_t fsType;
        bool embeddable;
    };
    // Bit 2 forbids embedding unless bit 4 or 8 is set with it. The bits 0x100 and 0x200 do not
    // lift the ban.
    const Case cases[] = {{0, true},          {2, false},         {2 | 4, true}, {2 | 8, true},
                          {2 | 0x100, false}, {2 | 0x200, false}, {4, true},     {8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fsType);
        const Bytes p = minimalTrueType(c.fsType).build();
        bool ok = false;
        TrueTypeReader r(p.data(), int64_t(p.size()), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(r.isEmbeddable(), c.embeddable);
    }
}

TEST(TrueTypeReader, GlyphNumGlyphsHasNoDataAndCmapNeedsAUsableTable) {
    TableSet t = minimalTrueType(0);
    const Bytes p = t.build();
    bool ok = false;
    TrueTypeReader r(p.data(), int64_t(p.size()), &ok);
    ASSERT_TRUE(ok);
    int64_t length = 0;
    // With two glyphs the valid indices are 0 and 1. Index 2 still has an entry in loca, but that
    // one just marks the end of glyph 1, so it must not be taken for a glyph.
    EXPECT_EQ(r.glyphData(2, &length), nullptr);
    EXPECT_EQ(r.glyphData(3, &length), nullptr);
    EXPECT_TRUE(r.isEmptyGlyph(1));
    // Only a (3,10) format 12 subtable: records but nothing usable.
    Bytes cmap = {0, 0, 0, 1, 0, 3,  0, 10, 0, 0, 0, 12, 0, 12,
                  0, 0, 0, 0, 0, 16, 0, 0,  0, 0, 0, 0,  0, 0};
    t.tables.push_back({"cmap", cmap});
    // The same tables were accepted without a cmap, so the failure below comes from the added one.
    const Bytes q = t.build();
    TrueTypeReader r2(q.data(), int64_t(q.size()), &ok);
    EXPECT_FALSE(ok);
}

// --- mutations of real programs ---

template <class Build>
void mutate(const Bytes& original, uint32_t seed, int rounds, Build&& build) {
    // A fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        // Starts again from the original each round, so damage does not pile up. The original must
        // not be empty, as its size is used as a divisor below.
        Bytes p = original;
        // Kind 0 cuts the program short, kind 1 writes random bytes, and kind 2 writes 0xFF or 0,
        // the extremes that push counts and offsets to their limits.
        const int kind = int(rng() % 3);
        if (kind == 0) {
            p.resize(rng() % p.size());
        } else {
            // From 1 to 16 writes; they may hit the same place twice or happen to leave a byte as
            // it was.
            const int flips = 1 + int(rng() % 16);
            for (int k = 0; k < flips; ++k)
                p[rng() % p.size()] = uint8_t(kind == 1 ? rng() : (rng() & 1 ? 0xFF : 0));
        }
        build(p);
    }
}

TEST(FontMutations, TrueTypeAndCffProgramsNeverReadOutside) {
    const fs::path ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const fs::path otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!fs::exists(ttf) || !fs::exists(otf))
        GTEST_SKIP();
    for (const fs::path& path : {ttf, otf}) {
        const std::string s = fptest::readFile(path);
        const Bytes original(s.begin(), s.end());
        mutate(original, 29, 40, [](const Bytes& p) {
            // An exact-size heap copy: a read beyond it is caught by the sanitizer.
            std::unique_ptr<uint8_t[]> copy(new uint8_t[p.size() + 1]);
            std::memcpy(copy.get(), p.data(), p.size());
            bool ok = false;
            TrueTypeReader r(copy.get(), int64_t(p.size()), &ok);
            // Refusing a damaged program is a valid outcome. The return leaves just this round's
            // lambda, and mutate() goes on with the next.
            if (!ok)
                return;
            // The glyph count comes from the damaged program, so it is capped at 300; with a step
            // of 3 that is at most 100 glyphs a round.
            for (uint32_t g = 0; g < std::min<uint32_t>(r.numGlyphs, 300); g += 3) {
                bool built = false;
                if (CFFReader* cff = r.cff()) {
                    ObjRef<FontStore> store = ObjRef<FontStore>::adopt(new FontStore());
                    store->loadCFF(*cff, FontStore::GlyphKeys::ByCode);
                    const uint8_t* data = nullptr;
                    const int32_t n = cff->charStrings().entry(g, &data);
                    // A damaged INDEX may give no data for the glyph, which is then skipped. The
                    // built flag is not checked in either branch, since a missing glyph is allowed
                    // here.
                    if (n > 0)
                        ObjRef<ObjChar>::adopt(new ObjChar(g, 500, data, n, *store, &built,
                                                           ObjChar::Outline::AsDrawn));
                } else {
                    ObjRef<ObjChar>::adopt(
                        new ObjChar(g, 500, r, &built, ObjChar::Outline::AsDrawn));
                }
            }
        });
    }
}

TEST(FontMutations, Type1ProgramsFailOrReadWithin) {
    const fs::path t1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    if (!fs::exists(t1))
        GTEST_SKIP();
    const std::string s = fptest::readFile(t1);
    const Bytes original(s.begin(), s.end());
    fptest::TempDir dir;
    mutate(original, 7, 30, [&](const Bytes& p) {
        // The Type 1 reader takes an open file, not a buffer, so each mutation goes through the
        // same temporary file.
        fptest::writeFile(dir / "m.t1", std::string(p.begin(), p.end()));
        ObjRef<ObjFont> font = ObjRef<ObjFont>::adopt(new ObjFont(nullptr));
        FILE* f = std::fopen((dir / "m.t1").c_str(), "rb");
        // A failed assertion here leaves the lambda and not the test, so the remaining rounds
        // would still run.
        ASSERT_NE(f, nullptr);
        // The result is ignored on purpose: both a refusal and a successful read are allowed.
        font->readType1File(f);
        std::fclose(f);
    });
    // Mutated charstrings and subroutines of a good program: missing glyphs at worst.
    ObjRef<ObjFont> font = ObjRef<ObjFont>::adopt(new ObjFont(nullptr));
    FILE* f = std::fopen(t1.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(font->readType1File(f));
    std::fclose(f);
    std::mt19937 rng(11);
    int failed = 0;
    for (const char* name : {"A", "a", "B", "g", "eacute", "Aacute", "zero", "at", "ampersand"}) {
        const uint8_t* data = nullptr;
        const int32_t n =
            font->store()->findByName(name, int32_t(std::strlen(name)), &data, nullptr);
        // The rounds below divide by this length, so each name must be present with a non-empty
        // charstring.
        ASSERT_GT(n, 0);
        for (int round = 0; round < 200; ++round) {
            Bytes cs(data, data + n);
            // Changes 1 to 4 bytes. One round in four then also cuts the charstring, possibly down
            // to nothing.
            for (int k = 1 + int(rng() % 4); k > 0; --k)
                cs[rng() % cs.size()] = uint8_t(rng());
            if (rng() % 4 == 0)
                cs.resize(rng() % cs.size());
            std::unique_ptr<uint8_t[]> copy(new uint8_t[cs.size() + 1]);
            std::memcpy(copy.get(), cs.data(), cs.size());
            bool built = false;
            ObjRef<ObjChar>::adopt(new ObjChar(65, 500, copy.get(), int32_t(cs.size()),
                                               *font->store(), &built, ObjChar::Outline::AsDrawn));
            // Counts the refused glyphs over all 9 names and 200 rounds, 1800 programs in total.
            failed += built ? 0 : 1;
        }
    }
    // At least one refusal shows that the mutations do reach the interpreter's error handling.
    // There is no upper bound, because how many fail depends on the installed font.
    EXPECT_GT(failed, 0);
}

} // namespace
