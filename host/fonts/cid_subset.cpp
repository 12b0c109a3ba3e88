// PDEFontCreateCIDSubsetFromSysFont: a Type0 font over a CIDFontType2 for a predefined CJK CMap,
// embedding the glyphs of the codes shown and nothing else.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fonts/cid_cmaps.h"
#include "fonts/font_embed.h"
#include "fonts/sys_fonts.h"

#include FT_TRUETYPE_TAGS_H

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/cos_doc.h"

namespace fphost {

namespace {

// Turns character codes into a composite font whose embedded TrueType program holds outlines for
// just the glyphs those codes need. Each code goes through the CMap to a CID, through the
// collection's table to a Unicode character, and through the face's Unicode charmap to a glyph id.
// The resulting CID to glyph map drives the kept outlines, the CIDToGIDMap stream and the W
// widths, so the three must be built from the same map. Glyph ids are not renumbered, which lets
// hmtx and composite references be carried over unchanged. The byte readers are big-endian and
// give 0 past the end of the data.
uint32_t readU16(const std::string& d, size_t at) {
    return at + 2 <= d.size() ? (uint32_t(uint8_t(d[at])) << 8) | uint8_t(d[at + 1]) : 0;
}

uint32_t readU32(const std::string& d, size_t at) {
    return at + 4 <= d.size() ? (readU16(d, at) << 16) | readU16(d, at + 2) : 0;
}

// Overwrites two bytes that must already exist, since the string is not grown, and keeps the low
// 16 bits of v.
void writeU16(std::string& d, size_t at, uint32_t v) {
    d[at] = char((v >> 8) & 0xFF);
    d[at + 1] = char(v & 0xFF);
}

void appendU32(std::string& d, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        d.push_back(char((v >> (8 * i)) & 0xFF));
}

// The tables of one sfnt, by tag.
std::map<uint32_t, std::string> sfntTables(const std::string& font) {
    std::map<uint32_t, std::string> out;
    const uint32_t n = readU16(font, 4);
    for (uint32_t i = 0; i < n; ++i) {
        // The 16-byte directory records follow a 12-byte header, so record 2 starts at byte 44;
        // its tag is at +0, its offset at +8 and its length at +12.
        const size_t record = 12 + 16 * size_t(i);
        const uint32_t tag = readU32(font, record);
        const uint32_t offset = readU32(font, record + 8), length = readU32(font, record + 12);
        // The sum is made in 64 bits so that a large offset plus a length cannot wrap round and
        // pass. A record cut off by the end of the file was read as zeros and is refused here too.
        if (record + 16 > font.size() || uint64_t(offset) + length > font.size())
            raise(fontErrBadFont);
        out[tag] = font.substr(offset, length);
    }
    return out;
}

// Byte offsets into a glyf table that is borrowed, so the table's string must outlive this struct.
struct GlyphTable {
    std::vector<uint32_t> offsets; // numGlyphs + 1
    const std::string* glyf = nullptr;

    std::string glyph(uint32_t gid) const {
        // A glyph past the table, or with offsets that run backwards or beyond glyf, counts as
        // empty and raises nothing.
        if (gid + 1 >= offsets.size() || offsets[gid] > offsets[gid + 1] ||
            offsets[gid + 1] > glyf->size())
            return {};
        return glyf->substr(offsets[gid], offsets[gid + 1] - offsets[gid]);
    }
};

// The glyphs a composite glyph is made of.
void addComponents(const GlyphTable& t, uint32_t gid, std::set<uint32_t>& keep, int depth) {
    const std::string g = t.glyph(gid);
    // A glyph starts with a 10-byte header whose first signed 16-bit number is negative for a
    // composite; simple and empty glyphs stop here.
    if (g.size() < 10 || int16_t(readU16(g, 0)) >= 0 || depth > 8)
        return;
    size_t p = 10;
    for (;;) {
        const uint32_t flags = readU16(g, p), component = readU16(g, p + 2);
        if (p + 4 > g.size())
            return;
        // Recursion happens just for glyphs new to the set, so composites that refer to each other
        // in a circle still end.
        if (keep.insert(component).second)
            addComponents(t, component, keep, depth + 1);
        // The record's length depends on its flags: 4 bytes of flags and glyph id, 4 or 2 of
        // arguments, then 0, 2, 4 or 8 of scaling. Flags 0x29 give 4 + 4 + 2 = 10 bytes, and bit
        // 0x20 says another record follows.
        p += 4 + ((flags & 0x1) ? 4 : 2);
        if (flags & 0x8)
            p += 2;
        else if (flags & 0x40)
            p += 4;
        else if (flags & 0x80)
            p += 8;
        if (!(flags & 0x20))
            return;
    }
}

// The TrueType program with only the kept glyphs' outlines (the others empty, so glyph ids stay
// as they are), long loca offsets, no character map.
std::string subsetProgram(const std::string& font, std::set<uint32_t>& keep) {
    std::map<uint32_t, std::string> tables = sfntTables(font);
    for (uint32_t tag : {uint32_t(TTAG_head), uint32_t(TTAG_maxp), uint32_t(TTAG_loca),
                         uint32_t(TTAG_glyf), uint32_t(TTAG_hhea), uint32_t(TTAG_hmtx)})
        if (!tables.count(tag))
            raise(fontErrBadFont);
    // A reference, so the loca format written below reaches the table that is put out.
    std::string& head = tables[TTAG_head];
    const uint32_t glyphs = readU16(tables[TTAG_maxp], 4);
    const bool longOffsets = readU16(head, 50) == 1;
    const std::string& loca = tables[TTAG_loca];
    GlyphTable t;
    t.glyf = &tables[TTAG_glyf];
    t.offsets.resize(size_t(glyphs) + 1);
    // Short loca entries hold half the byte offset: 150 stands for byte 300.
    for (uint32_t i = 0; i <= glyphs; ++i)
        t.offsets[i] = longOffsets ? readU32(loca, 4 * size_t(i)) : 2 * readU16(loca, 2 * size_t(i));
    // Walks a copy because addComponents inserts into keep; the glyphs it adds are expanded by its
    // own recursion.
    for (uint32_t gid : std::vector<uint32_t>(keep.begin(), keep.end()))
        addComponents(t, gid, keep, 0);
    std::string glyf, newLoca;
    for (uint32_t i = 0; i < glyphs; ++i) {
        // A glyph that is not kept adds no data, so its start equals the next glyph's start, which
        // is how loca marks an empty outline.
        appendU32(newLoca, uint32_t(glyf.size()));
        if (keep.count(i)) {
            glyf += t.glyph(i);
            glyf.resize((glyf.size() + 3) / 4 * 4, '\0');
        }
    }
    appendU32(newLoca, uint32_t(glyf.size()));
    if (head.size() < 54)
        raise(fontErrBadFont);
    // The new loca has 32-bit entries, and head must say so or readers would take them for short
    // ones.
    writeU16(head, 50, 1);
    std::vector<SfntTable> out;
    // Tables outside this list, cmap among them, are dropped; the listed ones are optional here
    // apart from those checked above.
    for (uint32_t tag : {uint32_t(TTAG_head), uint32_t(TTAG_hhea), uint32_t(TTAG_hmtx),
                         uint32_t(TTAG_maxp), uint32_t(TTAG_cvt), uint32_t(TTAG_fpgm),
                         uint32_t(TTAG_prep), uint32_t(TTAG_OS2), uint32_t(TTAG_name),
                         uint32_t(TTAG_vhea), uint32_t(TTAG_vmtx)})
        if (tables.count(tag))
            out.push_back({tag, tables[tag]});
    out.push_back({TTAG_loca, newLoca});
    out.push_back({TTAG_glyf, glyf});
    return writeSfnt(std::move(out));
}

CosObj nameObj(CosDoc doc, const std::string& s) {
    return CosNewName(doc, false, ASAtomFromString(s.c_str()));
}

CosObj intObj(CosDoc doc, long v) {
    return CosNewInteger(doc, false, ASInt32(v));
}

// Six capitals naming the subset, from the font and its glyphs.
std::string subsetTag(const std::string& psName, const std::set<uint32_t>& glyphs) {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) {
        h ^= v;
        h *= 16777619u;
    };
    for (char c : psName)
        mix(uint8_t(c));
    for (uint32_t g : glyphs)
        mix(g);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Base-26 digits, lowest first: a hash of 27 gives "BBAAAA+". The same name and glyph set
        // give the same tag.
        tag.push_back(char('A' + h % 26));
        h /= 26;
    }
    return tag + "+";
}

} // namespace

PDEFont PDEFontCreateCIDSubsetFromSysFont(PDSysFont sysFont, CosDoc doc, ASAtom cmap,
                                          const ASUns8* codes, ASInt32 length, ASInt32* missing) {
    _t_PDSysFont* f = checkSysFont(sysFont);
    checkCosDoc(doc);
    if (length < 0 || (length > 0 && !codes))
        raise(genErrBadParm);
    if (!isTrueTypeProgram(*f))
        raise(fontErrBadFont);
    HostCMap map;
    // Without an ordering there is no collection whose Unicode table could lead from CIDs to
    // characters.
    if (cmap == ASAtomNull || !map.load(ASAtomGetString(cmap)) || map.ordering().empty())
        raise(genErrBadParm);
    const std::vector<uint32_t> cids = map.decode(codes, size_t(length));
    const auto& unicode = cidToUnicode(map.ordering());
    FaceHolder h(*f);
    // FT_Get_Char_Index below looks in the selected charmap, so this has to come first.
    if (FT_Select_Charmap(h.face, FT_ENCODING_UNICODE) != 0)
        raise(fontErrBadFont);
    std::map<uint32_t, uint32_t> gidOf; // CID -> glyph
    ASInt32 lost = 0;
    for (uint32_t cid : cids) {
        if (gidOf.count(cid))
            continue;
        const auto u = unicode.find(cid);
        const uint32_t gid = u == unicode.end() ? 0 : FT_Get_Char_Index(h.face, u->second);
        gidOf[cid] = gid;
    }
    // Counts codes, not distinct CIDs: one missing character shown three times adds three.
    for (uint32_t cid : cids)
        if (gidOf[cid] == 0)
            ++lost;
    if (missing)
        *missing = lost;
    // Glyph 0 is kept even when all codes are found, as it is what CIDs without a glyph map to.
    std::set<uint32_t> keep{0};
    for (const auto& [cid, gid] : gidOf)
        keep.insert(gid);
    // subsetProgram also adds the components to keep, so the tag on the next line covers them and
    // must be made after it.
    const std::string program = subsetProgram(sfntOfFace(h.face, readWholeFile(f->file)), keep);
    const std::string tag = subsetTag(f->psName, keep);

    // CIDToGIDMap: two bytes per CID up to the highest one shown.
    const uint32_t top = gidOf.empty() ? 0 : gidOf.rbegin()->first;
    // CIDs not shown stay at glyph 0. With a top CID of 5 the map has 12 bytes, and CID 5 sits in
    // bytes 10 and 11.
    std::string cidToGid(2 * (size_t(top) + 1), '\0');
    for (const auto& [cid, gid] : gidOf)
        writeU16(cidToGid, 2 * size_t(cid), gid);

    CosObj cid = CosNewDict(doc, true, 9);
    CosDictPutKeyString(cid, "Type", nameObj(doc, "Font"));
    CosDictPutKeyString(cid, "Subtype", nameObj(doc, "CIDFontType2"));
    CosDictPutKeyString(cid, "BaseFont", nameObj(doc, tag + f->psName));
    CosObj system = CosNewDict(doc, false, 3);
    CosDictPutKeyString(system, "Registry", CosNewString(doc, false, "Adobe", 5));
    CosDictPutKeyString(system, "Ordering",
                        CosNewString(doc, false, map.ordering().c_str(),
                                     ASTArraySize(map.ordering().size())));
    CosDictPutKeyString(system, "Supplement", intObj(doc, map.supplement()));
    CosDictPutKeyString(cid, "CIDSystemInfo", system);
    CosDictPutKeyString(cid, "DW", intObj(doc, 1000));
    CosObj w = CosNewArray(doc, false, 0);
    for (const auto& [c, gid] : gidOf) {
        if (c == 0)
            continue;
        // Each CID gets its own run in W, such as 34 [278]; CID 0 is left to DW.
        CosArrayPut(w, CosArrayLength(w), intObj(doc, c));
        CosObj one = CosNewArray(doc, false, 1);
        CosArrayPut(one, 0, intObj(doc, advance(h.face, gid)));
        CosArrayPut(w, CosArrayLength(w), one);
    }
    CosDictPutKeyString(cid, "W", w);
    CosDictPutKeyString(cid, "CIDToGIDMap", programStream(doc, cidToGid, CosNewDict(doc, false, 1)));
    // Asked for without a program, because descriptor would embed the whole font; the subset is
    // put in below and FontName is replaced by the tagged name to match BaseFont.
    CosObj d = descriptor(doc, f, h.face, FontProgram::Omitted);
    CosDictPutKeyString(d, "FontName", nameObj(doc, tag + f->psName));
    const PDSysFontInfo& info = sysFontInfo(f);
    CosDictPutKeyString(
        d, "Flags",
        intObj(doc, long((info.attrs.flags & ~ASUns32{kPDFontNonsymbolic}) | kPDFontSymbolic)));
    CosObj attrs = CosNewDict(doc, false, 2);
    CosDictPutKeyString(attrs, "Length1", intObj(doc, long(program.size())));
    CosDictPutKeyString(d, "FontFile2", programStream(doc, program, attrs));
    CosDictPutKeyString(cid, "FontDescriptor", d);

    const std::string cmapName = ASAtomGetString(cmap);
    CosObj font = CosNewDict(doc, true, 5);
    CosDictPutKeyString(font, "Type", nameObj(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", nameObj(doc, "Type0"));
    CosDictPutKeyString(font, "BaseFont", nameObj(doc, tag + f->psName + "-" + cmapName));
    CosDictPutKeyString(font, "Encoding", nameObj(doc, cmapName));
    CosObj kids = CosNewArray(doc, false, 1);
    CosArrayPut(kids, 0, cid);
    CosDictPutKeyString(font, "DescendantFonts", kids);
    return PDEFontCreateFromCosObj(&font);
}

} // namespace fphost
