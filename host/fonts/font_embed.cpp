// PDEFontCreateFromSysFontInDoc: the font dictionary of a system font in a document, with
// widths, descriptor and, when asked, the embedded font program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/font_embed.h"
#include "fonts/sys_fonts.h"

#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/cos_doc.h"

namespace fphost {

namespace {

// Builds PDF font dictionaries from installed fonts and puts font programs into font descriptors.
// One entry point makes a new font and picks a composite, simple or CMap-based dictionary from the
// encoding name; another rewrites an existing font dictionary to use an installed font; a third
// stores a font file in a given descriptor and returns its kind. Type 1 programs go to FontFile,
// TrueType to FontFile2, and CFF or whole OpenType files to FontFile3. The first two keep a
// FaceHolder open throughout, because widths and tables are read from its face, and share
// descriptor for the metrics and the program.
ASAtom A(const char* s) {
    return ASAtomFromString(s);
}

CosObj name(CosDoc doc, const char* s) {
    return CosNewName(doc, false, A(s));
}

CosObj integer(CosDoc doc, ASInt32 v) {
    return CosNewInteger(doc, false, v);
}

CosObj intArray(CosDoc doc, std::initializer_list<ASInt32> values) {
    CosObj a = CosNewArray(doc, false, static_cast<ASTArraySize>(values.size()));
    // Appends at the current length, so the count passed to CosNewArray serves as a size hint and
    // not as a number of elements already there.
    for (ASInt32 v : values)
        CosArrayPut(a, CosArrayLength(a), integer(doc, v));
    return a;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds capitals to small letters: 'B' (0x42) becomes 'b' (0x62) and gives
    // 11. Digits are handled before this.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A Type 1 program in its three parts: clear text, encrypted binary, trailer (zeros and
// cleartomark). PFB segments are unwrapped and PFA hex is made binary.
void splitType1(const std::string& file, std::string& clear, std::string& binary,
                std::string& trailer) {
    // A PFB file is a chain of segments, each with a 6-byte header: 0x80, a type, and a 4-byte
    // length.
    if (file.size() > 6 && static_cast<unsigned char>(file[0]) == 0x80) {
        size_t pos = 0;
        while (pos + 6 <= file.size() && static_cast<unsigned char>(file[pos]) == 0x80) {
            int type = file[pos + 1];
            // Type 3 marks the end of the file and has no length or data.
            if (type == 3)
                break;
            // The length is little-endian, unlike the numbers in sfnt tables: bytes 00 02 00 00
            // mean 512.
            size_t len = static_cast<unsigned char>(file[pos + 2]) |
                         (static_cast<unsigned char>(file[pos + 3]) << 8) |
                         (static_cast<unsigned char>(file[pos + 4]) << 16) |
                         (static_cast<size_t>(static_cast<unsigned char>(file[pos + 5])) << 24);
            // Type 2 segments are the binary part. A text segment belongs to the clear part until
            // some binary has been seen and to the trailer afterwards, so segment order matters. A
            // length that runs past the end is clipped by substr.
            std::string part = file.substr(pos + 6, len);
            (type == 2 ? binary : binary.empty() ? clear : trailer) += part;
            pos += 6 + len;
        }
        return;
    }
    size_t eexec = file.find("eexec");
    if (eexec == std::string::npos)
        raise(fontErrBadFont);
    // Steps over the five letters of eexec and the white space after it; both stay in the clear
    // part, so Length1 covers them.
    size_t start = eexec + 5;
    while (start < file.size() && (file[start] == '\r' || file[start] == '\n' ||
                                   file[start] == ' ' || file[start] == '\t'))
        ++start;
    clear = file.substr(0, start);
    // The encrypted part, hexadecimal or binary; converters may have encoded the trailer (the
    // zeros and cleartomark) with it, so the trailer is looked for after decoding.
    bool hex = start + 4 <= file.size();
    // The first four characters decide: all hexadecimal digits means hex, and anything else, or
    // fewer than four characters, means binary.
    for (size_t i = start; i < start + 4 && i < file.size(); ++i)
        hex = hex && hexValue(file[i]) >= 0;
    std::string rest;
    if (hex) {
        size_t i = start;
        // The high half of a byte waiting for its low half, or -1 for none. It survives white
        // space, so "4", a line break and "1" still make 0x41.
        int hi = -1;
        for (; i < file.size(); ++i) {
            const char c = file[i];
            if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
                continue;
            const int v = hexValue(c);
            if (v < 0)
                break;
            if (hi < 0) {
                hi = v;
            } else {
                rest += static_cast<char>(hi * 16 + v);
                hi = -1;
            }
        }
        rest += file.substr(i);
    } else {
        rest = file.substr(start);
    }
    size_t end = rest.size();
    // The last match is used. When there is one, the zeros and line breaks just before it move to
    // the trailer; when there is none, all of rest is binary and the trailer is empty.
    const size_t mark = rest.rfind("cleartomark");
    if (mark != std::string::npos) {
        end = mark;
        while (end > 0 && (rest[end - 1] == '0' || rest[end - 1] == '\r' || rest[end - 1] == '\n'))
            --end;
    }
    binary = rest.substr(0, end);
    trailer = rest.substr(end);
}

// Like putU32 below, overwrites big-endian bytes in place, so the caller must have made room for
// them.
void putU16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>((v >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(v & 0xFF);
}

void putU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Adds up big-endian 32-bit words modulo 2^32, filling a short last word with zeros. The bytes 00
// 00 00 01 02 give 1 + 0x02000000 = 0x02000001.
uint32_t sfntChecksum(const std::string& data, size_t from, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) |
                   (i + k < length ? static_cast<unsigned char>(data[from + i + k]) : 0u);
        sum += word;
    }
    return sum;
}

} // namespace

// Raises when the file cannot be opened; an empty file gives an empty string.
std::string readWholeFile(const std::string& path) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        raise(fontErrBadFont);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    return data;
}

// Adds Filter to the caller's attrs, so each stream needs a dictionary of its own. The Length
// entries callers put there are sizes of the data as passed in.
CosObj programStream(CosDoc doc, const std::string& data, CosObj attrs) {
    CosDictPutKeyString(attrs, "Filter", name(doc, "FlateDecode"));
    return newEncodedStream(doc, data, attrs);
}

std::string sfntOfFace(FT_Face face, const std::string& file) {
    // A file that is not a collection is returned byte for byte, and the face is not consulted.
    if (file.compare(0, 4, "ttcf") != 0)
        return file;
    // A font of a collection: its own tables under a header of their own, for FontFile2 holds
    // one font, not a collection.
    FT_ULong count = 0;
    // With a null tag FreeType returns the number of tables in count. The upper bound keeps a
    // damaged header from driving a very long loop.
    if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0 || count == 0 || count > 1000)
        raise(fontErrBadFont);
    std::vector<SfntTable> tables;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_ULong tag = 0, length = 0;
        if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0)
            raise(fontErrBadFont);
        SfntTable t{tag, std::string(length, '\0')};
        // A zero length is skipped because FT_Load_Sfnt_Table takes it as a question about the
        // table's size and not as a request to load.
        if (length > 0 &&
            FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(t.data.data()), &length))
            raise(fontErrBadFont);
        tables.push_back(std::move(t));
    }
    return writeSfnt(tables);
}

// Takes the tables by value, as it sorts its own copy. Callers may pass them in any order; the
// directory has to be sorted by tag for readers that search it by halving.
std::string writeSfnt(std::vector<SfntTable> tables) {
    std::sort(tables.begin(), tables.end(),
              [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
    const size_t n = tables.size();
    uint32_t power = 1, log2 = 0;
    // Finds the largest power of two not above n for the header's search fields. For 11 tables
    // power is 8 and log2 is 3, so the fields are 128, 3 and 176 - 128 = 48.
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    std::string out(12 + 16 * n, '\0');
    bool cff = false;
    for (const SfntTable& t : tables)
        cff = cff || t.tag == TTAG_CFF;
    // The first four bytes tell readers which outlines to expect: "OTTO" for CFF, version 1.0 for
    // TrueType.
    putU32(out, 0, cff ? 0x4F54544Fu : 0x00010000u);
    putU16(out, 4, static_cast<uint32_t>(n));
    putU16(out, 6, power * 16);
    putU16(out, 8, log2);
    putU16(out, 10, static_cast<uint32_t>(n * 16 - power * 16));
    // Zero can stand for "no head table", since table data starts after the 12-byte header at the
    // earliest.
    size_t headAt = 0;
    for (size_t i = 0; i < n; ++i) {
        // Works on a copy so the adjustment field can be cleared; the checksums of head and of the
        // whole file are both defined with that field at zero.
        std::string data = tables[i].data;
        if (tables[i].tag == TTAG_head && data.size() >= 12)
            data.replace(8, 4, 4, '\0'); // checkSumAdjustment, set below
        const size_t at = out.size();
        if (tables[i].tag == TTAG_head)
            headAt = at;
        const size_t record = 12 + 16 * i;
        putU32(out, record, static_cast<uint32_t>(tables[i].tag));
        // Checksum and length are those of the unpadded data. The zero bytes added below would not
        // change the sum, and they keep each table on a 4-byte boundary: 50 bytes grow to 52.
        putU32(out, record + 4, sfntChecksum(data, 0, data.size()));
        putU32(out, record + 8, static_cast<uint32_t>(at));
        putU32(out, record + 12, static_cast<uint32_t>(data.size()));
        out += data;
        out.resize((out.size() + 3) / 4 * 4, '\0');
    }
    // Must come last, when the directory and all tables are in place, because the sum covers the
    // whole output.
    if (headAt)
        putU32(out, headAt + 8, 0xB1B0AFBAu - sfntChecksum(out, 0, out.size()));
    return out;
}

int advance(FT_Face face, FT_UInt gid) {
    // Unscaled loading gives the advance in font units, which becomes thousandths of an em,
    // rounded down for positive values: 1139 units at 2048 per em give 1139000 / 2048 = 556. A
    // glyph that does not load has width 0.
    if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_TRANSFORM) != 0)
        return 0;
    return face->units_per_EM ? static_cast<int>(face->glyph->advance.x * 1000 / face->units_per_EM)
                              : static_cast<int>(face->glyph->advance.x);
}

// Returns a new indirect dictionary that callers may still change; the CMap fonts replace its
// Flags. The metrics come from sysFontInfo, and the face serves just for reading the program's
// tables.
CosObj descriptor(CosDoc doc, _t_PDSysFont* f, FT_Face face, FontProgram program) {
    const PDSysFontInfo& info = sysFontInfo(f);
    CosObj d = CosNewDict(doc, true, 12);
    CosDictPutKeyString(d, "Type", name(doc, "FontDescriptor"));
    CosDictPutKeyString(d, "FontName", name(doc, f->psName.c_str()));
    CosDictPutKeyString(d, "Flags", integer(doc, static_cast<ASInt32>(info.attrs.flags)));
    CosDictPutKeyString(d, "FontBBox",
                        intArray(doc, {info.bbox[0], info.bbox[1], info.bbox[2], info.bbox[3]}));
    CosDictPutKeyString(d, "ItalicAngle", integer(doc, info.italicAngle));
    CosDictPutKeyString(d, "Ascent", integer(doc, info.ascent));
    CosDictPutKeyString(d, "Descent", integer(doc, info.descent));
    CosDictPutKeyString(d, "CapHeight", integer(doc, info.capHeight));
    CosDictPutKeyString(d, "StemV", integer(doc, info.stemV));
    CosDictPutKeyString(d, "MissingWidth", integer(doc, info.missingWidth));
    // Everything below reads and embeds the program, so without embedding the font file is not
    // opened here.
    if (program == FontProgram::Omitted)
        return d;
    if (isTrueTypeProgram(*f)) {
        std::string program = sfntOfFace(face, readWholeFile(f->file));
        CosObj attrs = CosNewDict(doc, false, 3);
        // Length1 is the size before compression, which a reader needs to know how much the stream
        // decodes to.
        CosDictPutKeyString(attrs, "Length1", integer(doc, static_cast<ASInt32>(program.size())));
        CosDictPutKeyString(d, "FontFile2", programStream(doc, program, attrs));
    } else if (f->format == "Type 1") {
        std::string clear, binary, trailer;
        // The three sizes let a reader find the encrypted part inside the joined stream, so the
        // parts must be joined in the same order as the lengths are given.
        splitType1(readWholeFile(f->file), clear, binary, trailer);
        CosObj attrs = CosNewDict(doc, false, 4);
        CosDictPutKeyString(attrs, "Length1", integer(doc, static_cast<ASInt32>(clear.size())));
        CosDictPutKeyString(attrs, "Length2", integer(doc, static_cast<ASInt32>(binary.size())));
        CosDictPutKeyString(attrs, "Length3", integer(doc, static_cast<ASInt32>(trailer.size())));
        CosDictPutKeyString(d, "FontFile", programStream(doc, clear + binary + trailer, attrs));
    } else {
        // CFF: the bare table of an OpenType font, or the whole file of a bare CFF font.
        std::string cff;
        FT_ULong length = 0;
        // A null buffer with length 0 asks for the size alone. For a bare CFF file there is no
        // such table to find, and the whole file is taken instead.
        if (FT_Load_Sfnt_Table(face, TTAG_CFF, 0, nullptr, &length) == 0 && length > 0) {
            cff.resize(length);
            if (FT_Load_Sfnt_Table(face, TTAG_CFF, 0, reinterpret_cast<FT_Byte*>(cff.data()),
                                   &length) != 0)
                raise(fontErrBadFont);
        } else {
            cff = readWholeFile(f->file);
        }
        CosObj attrs = CosNewDict(doc, false, 3);
        // The subtype must match the program: CID-keyed CFF data is read through CIDs, other CFF
        // data through glyph names.
        CosDictPutKeyString(attrs, "Subtype", name(doc, f->cidKeyed ? "CIDFontType0C" : "Type1C"));
        CosDictPutKeyString(d, "FontFile3", programStream(doc, cff, attrs));
    }
    return d;
}

namespace {

// Makes a one-byte font with widths for codes 32 to 255. The caller has already checked that
// encodingNames knows the encoding, which is why its result is not tested again here.
CosObj simpleFont(CosDoc doc, _t_PDSysFont* f, FT_Face face, const char* encoding,
                  FontProgram program) {
    const PDSysFontInfo& info = sysFontInfo(f);
    const char* names[256];
    encodingNames(encoding, names);
    const bool symbolic = (info.attrs.flags & kPDFontSymbolic) != 0;
    const FontCodes codes = symbolic ? FontCodes::Symbolic : FontCodes::Named;
    if (f->cidKeyed)
        raise(fontErrBadFont); // CID-keyed programs are used through Identity-H/V only
    CosObj font = CosNewDict(doc, true, 8);
    CosDictPutKeyString(font, "Type", name(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", name(doc, isTrueTypeProgram(*f) ? "TrueType" : "Type1"));
    CosDictPutKeyString(font, "BaseFont", name(doc, f->psName.c_str()));
    CosDictPutKeyString(font, "FirstChar", integer(doc, 32));
    CosDictPutKeyString(font, "LastChar", integer(doc, 255));
    CosObj widths = CosNewArray(doc, false, 224);
    for (int code = 32; code < 256; ++code) {
        // Named fonts and symbolic ones are looked up differently, so glyphForName gets both the
        // name and the code. Glyph 0 means not found and takes the missing width instead of that
        // glyph's own advance.
        FT_UInt gid = glyphForName(face, names[code], codes, code);
        // The array starts at FirstChar, so the index is the code less 32: code 65 goes to index
        // 33.
        CosArrayPut(widths, code - 32, integer(doc, gid ? advance(face, gid) : info.missingWidth));
    }
    CosDictPutKeyString(font, "Widths", widths);
    // A symbolic font keeps its own built-in encoding.
    if (!symbolic)
        CosDictPutKeyString(font, "Encoding", name(doc, encoding));
    CosDictPutKeyString(font, "FontDescriptor", descriptor(doc, f, face, program));
    return font;
}

// The Type0 font over a CIDFont for an encoding (Identity-H/V or a predefined CMap).
CosObj type0Over(CosDoc doc, const _t_PDSysFont* f, const char* encoding, CosObj cid) {
    // BaseFont joins the font and encoding names, such as "Foo-Regular-Identity-H". The CIDFont
    // passed in becomes the single descendant.
    CosObj font = CosNewDict(doc, true, 5);
    CosDictPutKeyString(font, "Type", name(doc, "Font"));
    CosDictPutKeyString(font, "Subtype", name(doc, "Type0"));
    CosDictPutKeyString(font, "BaseFont", name(doc, (f->psName + "-" + encoding).c_str()));
    CosDictPutKeyString(font, "Encoding", name(doc, encoding));
    CosObj kids = CosNewArray(doc, false, 1);
    CosArrayPut(kids, 0, cid);
    CosDictPutKeyString(font, "DescendantFonts", kids);
    return font;
}

// For Identity-H and Identity-V, where a two-byte code is the CID itself. The widths are listed by
// glyph id, as CIDs are taken to be glyph ids here.
CosObj compositeFont(CosDoc doc, _t_PDSysFont* f, FT_Face face, const char* encoding,
                     FontProgram program) {
    const std::string type = isTrueTypeProgram(*f) ? "TrueType" : "CFF";
    if (f->format == "Type 1")
        raise(fontErrBadFont); // a Type 1 program has no CIDs
    CosObj cid = CosNewDict(doc, true, 8);
    CosDictPutKeyString(cid, "Type", name(doc, "Font"));
    CosDictPutKeyString(cid, "Subtype",
                        name(doc, type == "TrueType" ? "CIDFontType2" : "CIDFontType0"));
    CosDictPutKeyString(cid, "BaseFont", name(doc, f->psName.c_str()));
    CosObj system = CosNewDict(doc, false, 3);
    CosDictPutKeyString(system, "Registry", CosNewString(doc, false, "Adobe", 5));
    CosDictPutKeyString(system, "Ordering", CosNewString(doc, false, "Identity", 8));
    CosDictPutKeyString(system, "Supplement", integer(doc, 0));
    CosDictPutKeyString(cid, "CIDSystemInfo", system);
    // One width per glyph in a single run from CID 0, so W reads 0 [w0 w1 w2 ...]. Each glyph is
    // loaded for this, so the work grows with the size of the font.
    CosObj widths = CosNewArray(doc, false, static_cast<ASTArraySize>(face->num_glyphs));
    for (FT_Long g = 0; g < face->num_glyphs; ++g)
        CosArrayPut(widths, static_cast<ASTArraySize>(g),
                    integer(doc, advance(face, static_cast<FT_UInt>(g))));
    CosObj w = CosNewArray(doc, false, 2);
    CosArrayPut(w, 0, integer(doc, 0));
    CosArrayPut(w, 1, widths);
    CosDictPutKeyString(cid, "W", w);
    // Just a CIDFontType2 font has this entry; CFF programs map CIDs to glyphs by themselves.
    if (type == "TrueType")
        CosDictPutKeyString(cid, "CIDToGIDMap", name(doc, "Identity"));
    CosDictPutKeyString(cid, "FontDescriptor", descriptor(doc, f, face, program));
    return type0Over(doc, f, encoding, cid);
}

// A font for a predefined CJK CMap: Type0 over a CIDFont of the font's collection, not embedded
// (viewers take the collection's glyphs from fonts of their own).
CosObj cmapFont(CosDoc doc, _t_PDSysFont* f, FT_Face face, const char* cmap) {
    const PDSysFontInfo& info = sysFontInfo(f);
    if (f->ordering.empty())
        raise(fontErrBadFont);
    CosObj cid = CosNewDict(doc, true, 8);
    CosDictPutKeyString(cid, "Type", name(doc, "Font"));
    CosDictPutKeyString(cid, "Subtype",
                        name(doc, isTrueTypeProgram(*f) ? "CIDFontType2" : "CIDFontType0"));
    CosDictPutKeyString(cid, "BaseFont", name(doc, f->psName.c_str()));
    CosObj system = CosNewDict(doc, false, 3);
    CosDictPutKeyString(system, "Registry", CosNewString(doc, false, "Adobe", 5));
    CosDictPutKeyString(system, "Ordering",
                        CosNewString(doc, false, f->ordering.c_str(),
                                     static_cast<ASTArraySize>(f->ordering.size())));
    CosDictPutKeyString(system, "Supplement", integer(doc, 2));
    CosDictPutKeyString(cid, "CIDSystemInfo", system);
    // One em is the default, and W makes exceptions in the form first, last, width: 1, 632, 500
    // sets CIDs 1 to 632 to half an em, and 7716, 7716, 500 sets a single CID.
    CosDictPutKeyString(cid, "DW", integer(doc, 1000));
    // The half-width ranges of the collections that have them.
    if (f->ordering == "Japan1")
        CosDictPutKeyString(cid, "W", intArray(doc, {1, 632, 500}));
    else if (f->ordering == "GB1")
        CosDictPutKeyString(cid, "W", intArray(doc, {814, 907, 500, 7716, 7716, 500}));
    // The program is left out whatever the caller's embedding flag says, as cmapFont is not even
    // given the flag.
    CosObj d = descriptor(doc, f, face, FontProgram::Omitted);
    // The symbolic and nonsymbolic bits exclude each other, so one is cleared as the other is set.
    CosDictPutKeyString(
        d, "Flags",
        integer(doc, static_cast<ASInt32>((info.attrs.flags & ~ASUns32{kPDFontNonsymbolic}) |
                                          kPDFontSymbolic)));
    CosDictPutKeyString(cid, "FontDescriptor", d);
    return type0Over(doc, f, cmap, cid);
}

// Looks at the ending alone, with at least one character before it: "UniJIS-UTF16-H" passes and
// "-H" does not. It does not check that such a CMap exists.
bool isCMapName(const std::string& n) {
    return n.size() > 2 &&
           (n.compare(n.size() - 2, 2, "-H") == 0 || n.compare(n.size() - 2, 2, "-V") == 0);
}

} // namespace

PDEFont PDEFontCreateFromSysFontInDoc(PDSysFont sysFont, CosDoc doc, ASAtom encoding,
                                      ASUns32 flags) {
    _t_PDSysFont* f = checkSysFont(sysFont);
    checkCosDoc(doc);
    const char* enc = ASAtomGetString(encoding);
    FaceHolder h(*f);
    const FontProgram program =
        (flags & kPDEFontEmbed) != 0 ? FontProgram::Embedded : FontProgram::Omitted;
    CosObj font;
    // The Identity names are tested first because they also end in -H or -V and would otherwise
    // pass isCMapName for a font with an ordering.
    if (!std::strcmp(enc, "Identity-H") || !std::strcmp(enc, "Identity-V")) {
        font = compositeFont(doc, f, h.face, enc, program);
    } else {
        const char* names[256];
        // This call is a test of the name; simpleFont fills a table of its own.
        if (encodingNames(enc, names))
            font = simpleFont(doc, f, h.face, enc, program);
        else if (isCMapName(enc) && !f->ordering.empty())
            font = cmapFont(doc, f, h.face, enc);
        else
            raise(genErrBadParm);
    }
    return PDEFontCreateFromCosObj(&font);
}

namespace {

// The glyph names of a simple font's codes by its Encoding entry (a name, or a dictionary with
// BaseEncoding and Differences); StandardEncoding when there is none.
void fontCodeNames(CosObj enc, const char* names[256], std::vector<std::string>& store) {
    encodingNames("StandardEncoding", names);
    if (CosObjGetType(enc) == CosName) {
        // An unknown name may leave the table in any state, so the standard names are filled in
        // again.
        if (!encodingNames(ASAtomGetString(CosNameValue(enc)), names))
            encodingNames("StandardEncoding", names);
        return;
    }
    // With no Encoding, or one of another type, the standard names set at the top stay in force.
    if (CosObjGetType(enc) != CosDict)
        return;
    CosObj base = CosDictGetKeyString(enc, "BaseEncoding");
    if (CosObjGetType(base) == CosName &&
        !encodingNames(ASAtomGetString(CosNameValue(base)), names))
        encodingNames("StandardEncoding", names);
    CosObj diffs = CosDictGetKeyString(enc, "Differences");
    if (CosObjGetType(diffs) != CosArray)
        return;
    // The names array keeps pointers into these strings, and a reallocation would leave them
    // dangling. Reserving 256 and adding no more than 256 rules that out, and store must live as
    // long as names is used.
    store.reserve(256);
    long code = 0;
    for (ASTArraySize i = 0; i < CosArrayLength(diffs); ++i) {
        CosObj e = CosArrayGet(diffs, i);
        if (CosObjGetType(e) == CosInteger) {
            // A number sets the code and each name after it takes the next one: 39 /quotesingle 96
            // /grave /a names codes 39, 96 and 97.
            code = CosIntegerValue(e);
        } else if (CosObjGetType(e) == CosName) {
            if (code >= 0 && code < 256 && store.size() < 256) {
                store.emplace_back(ASAtomGetString(CosNameValue(e)));
                names[code] = store.back().c_str();
            }
            // Steps on even when the name was not stored, so later names keep their places.
            ++code;
        }
    }
}

const size_t kMaxFontFileBytes = 64u << 20;

std::string readFontFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        raise(fontErrBadFont);
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.append(buf, n);
        // Stops at the first block past the limit, so memory use exceeds it by less than one
        // buffer. The error is raised after the file is closed, so the handle does not leak.
        if (data.size() > kMaxFontFileBytes)
            break;
    }
    std::fclose(f);
    if (data.empty() || data.size() > kMaxFontFileBytes)
        raise(fontErrBadFont);
    return data;
}

// Takes a length because a signature may contain zero bytes, which would end a C string early.
bool startsWith(const std::string& data, const char* bytes, size_t n) {
    return data.size() >= n && std::memcmp(data.data(), bytes, n) == 0;
}

// The standard 14 fonts are not installed under their own names here; their metric-compatible
// stand-ins are (URW base 35 first, then Liberation), so a page that only names one can still
// have a program of the same widths embedded.
struct StandardStandIn {
    const char* name;
    // In order of preference; a null entry means there is no second choice.
    const char* standIns[2];
};
const StandardStandIn kStandardStandIns[] = {
    {"Helvetica", {"NimbusSans-Regular", "LiberationSans"}},
    {"Helvetica-Bold", {"NimbusSans-Bold", "LiberationSans-Bold"}},
    {"Helvetica-Oblique", {"NimbusSans-Italic", "LiberationSans-Italic"}},
    {"Helvetica-BoldOblique", {"NimbusSans-BoldItalic", "LiberationSans-BoldItalic"}},
    {"Times-Roman", {"NimbusRoman-Regular", "LiberationSerif"}},
    {"Times-Bold", {"NimbusRoman-Bold", "LiberationSerif-Bold"}},
    {"Times-Italic", {"NimbusRoman-Italic", "LiberationSerif-Italic"}},
    {"Times-BoldItalic", {"NimbusRoman-BoldItalic", "LiberationSerif-BoldItalic"}},
    {"Courier", {"NimbusMonoPS-Regular", "LiberationMono"}},
    {"Courier-Bold", {"NimbusMonoPS-Bold", "LiberationMono-Bold"}},
    {"Courier-Oblique", {"NimbusMonoPS-Italic", "LiberationMono-Italic"}},
    {"Courier-BoldOblique", {"NimbusMonoPS-BoldItalic", "LiberationMono-BoldItalic"}},
    {"Symbol", {"StandardSymbolsPS", nullptr}},
    {"ZapfDingbats", {"D050000L", nullptr}},
};

// The installed simple font of that PostScript name (of the font type when asked), or null.
_t_PDSysFont* findSimpleSystemFont(const std::string& psName, bool matchType, bool trueType) {
    for (auto& candidate : systemFonts()) {
        if (!candidate->present || candidate->psName != psName)
            continue;
        // Called before cidKeyed and the program type are read, with its result dropped; keep this
        // order, since those tests depend on the font's record.
        sysFontInfo(candidate.get());
        if (candidate->cidKeyed)
            continue;
        if (matchType && isTrueTypeProgram(*candidate) != trueType)
            continue;
        // The font list keeps ownership, so callers must not delete the result.
        return candidate.get();
    }
    return nullptr;
}

} // namespace

void PDEmbedSysFontForPDEFont(PDEFont font, ASUns32 flags, CosDoc doc) {
    checkCosDoc(doc);
    CosObj dict = PDEFontGetCosObj(font);
    CosObj base = CosDictGetKeyString(dict, "BaseFont");
    if (CosObjGetType(base) != CosName)
        raise(fontErrNotFound);
    const std::string wanted = ASAtomGetString(CosNameValue(base));
    CosObj subtype = CosDictGetKeyString(dict, "Subtype");
    // A missing Subtype, or one other than TrueType, counts as not TrueType; this matters just
    // when the flags ask for the types to match.
    const bool wantTrueType = CosObjGetType(subtype) == CosName &&
                              !std::strcmp(ASAtomGetString(CosNameValue(subtype)), "TrueType");
    const bool matchType = (flags & kPDSysFontMatchFontType) != 0;
    _t_PDSysFont* f = findSimpleSystemFont(wanted, matchType, wantTrueType);
    for (const StandardStandIn& s : kStandardStandIns) {
        if (f || wanted != s.name)
            continue;
        for (const char* standIn : s.standIns)
            if (!f && standIn)
                f = findSimpleSystemFont(standIn, matchType, wantTrueType);
    }
    if (!f)
        raise(fontErrNotFound);
    FaceHolder h(*f);
    const PDSysFontInfo& info = sysFontInfo(f);
    const bool symbolic = (info.attrs.flags & kPDFontSymbolic) != 0;
    const FontCodes codes = symbolic ? FontCodes::Symbolic : FontCodes::Named;
    const char* names[256];
    std::vector<std::string> store;
    // The existing Encoding entry stays in the dictionary, so the new widths are worked out from
    // the names it gives. The strings behind those names live in store until the function ends.
    fontCodeNames(CosDictGetKeyString(dict, "Encoding"), names, store);
    CosObj widths = CosNewArray(doc, false, 224);
    for (int code = 32; code < 256; ++code) {
        FT_UInt gid = glyphForName(h.face, names[code], codes, code);
        CosArrayPut(widths, code - 32,
                    integer(doc, gid ? advance(h.face, gid) : info.missingWidth));
    }
    // Widths and descriptor are complete before the first entry of dict is replaced, so an error
    // while reading or embedding the font leaves dict as it was.
    CosObj desc = descriptor(doc, f, h.face, FontProgram::Embedded);
    CosDictPutKeyString(dict, "Subtype", name(doc, isTrueTypeProgram(*f) ? "TrueType" : "Type1"));
    CosDictPutKeyString(dict, "BaseFont", name(doc, f->psName.c_str()));
    CosDictPutKeyString(dict, "FirstChar", integer(doc, 32));
    CosDictPutKeyString(dict, "LastChar", integer(doc, 255));
    CosDictPutKeyString(dict, "Widths", widths);
    CosDictPutKeyString(dict, "FontDescriptor", desc);
}

// The descriptor is changed only after the content has been recognised and loaded, so a refused
// file leaves it untouched. The returned atom names the kind of program stored.
ASAtom PDFontDescEmbedFontFile(CosObj descriptor, ASPathName path, ASFileSys fileSys) {
    if (CosObjGetType(descriptor) != CosDict || !path)
        raise(genErrBadParm);
    (void)fileSys;
    const std::string data = readFontFile(pathText(path));
    CosDoc doc = CosObjGetDoc(descriptor);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(data.data());
    const bool pfb = data.size() > 6 && u[0] == 0x80 && u[1] == 0x01;
    const bool pfa = startsWith(data, "%!", 2);
    // The version bytes contain zeros, hence the explicit count of 4.
    const bool trueType = startsWith(data, "\x00\x01\x00\x00", 4) || startsWith(data, "true", 4);
    const bool openType = startsWith(data, "OTTO", 4);
    // A bare CFF file has no signature, so its header is tested: version 1.0, a header of at least
    // 4 bytes and an offset size from 1 to 4. A TrueType file starts with 0 and cannot match.
    const bool cff =
        data.size() > 4 && u[0] == 1 && u[1] == 0 && u[2] >= 4 && u[3] >= 1 && u[3] <= 4;
    // Programs are told apart by their content, and FreeType must read them as fonts.
    if (!(pfb || pfa || trueType || openType || cff) || !isLoadableFont(data))
        raise(fontErrBadFont);
    if (pfb || pfa) {
        std::string clear, binary, trailer;
        splitType1(data, clear, binary, trailer);
        // A file that opens like a Type 1 font but lacks its clear or its encrypted part is
        // refused; an empty trailer is accepted.
        if (clear.empty() || binary.empty())
            raise(fontErrBadFont);
        CosObj attrs = CosNewDict(doc, false, 4);
        CosDictPutKeyString(attrs, "Length1", integer(doc, static_cast<ASInt32>(clear.size())));
        CosDictPutKeyString(attrs, "Length2", integer(doc, static_cast<ASInt32>(binary.size())));
        CosDictPutKeyString(attrs, "Length3", integer(doc, static_cast<ASInt32>(trailer.size())));
        CosDictPutKeyString(descriptor, "FontFile",
                            programStream(doc, clear + binary + trailer, attrs));
        return A("Type1");
    }
    if (trueType) {
        CosObj attrs = CosNewDict(doc, false, 3);
        CosDictPutKeyString(attrs, "Length1", integer(doc, static_cast<ASInt32>(data.size())));
        CosDictPutKeyString(descriptor, "FontFile2", programStream(doc, data, attrs));
        return A("TrueType");
    }
    // The file is stored whole here, so an OpenType font keeps all its tables and is marked
    // OpenType, while descriptor takes out the CFF table alone. The Subtype and the returned atom
    // must agree.
    CosObj attrs = CosNewDict(doc, false, 3);
    CosDictPutKeyString(attrs, "Subtype", name(doc, openType ? "OpenType" : "Type1C"));
    CosDictPutKeyString(descriptor, "FontFile3", programStream(doc, data, attrs));
    return A(openType ? "OpenType" : "Type1C");
}

} // namespace fphost
