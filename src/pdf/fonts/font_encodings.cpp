/*
 * Translates between character codes, glyph names and Unicode through fixed tables of names
 * indexed by code. Each lookup sets its table pointer on first use, so callers need no build step.
 * Conversions go through the glyph name: one table gives the name of a code, then another table or
 * the glyph list gives its code or Unicode value. The same shared object owns the loaded CMaps and
 * finds them by name.
 */
#include "pdf/fonts/font_encodings.h"

#include <cstring>
#include <string_view>

#include "infra/hex_digit.h"
#include "pdf/fonts/font_tables_data.h"
#include "pdf/fonts/pdf_cmap.h"

FontEncodings* gFontEncodings = nullptr;

FontEncodings& initFontEncodings() {
    if (!gFontEncodings)
        gFontEncodings = new FontEncodings();
    return *gFontEncodings;
}

void destroyFontEncodings() {
    delete gFontEncodings;
    // Cleared so that a later initFontEncodings makes a new instance; references from the earlier
    // one are dead by then.
    gFontEncodings = nullptr;
}

bool isControlCode(uint16_t value) {
    return value <= 31 || (value >= 127 && value <= 159);
}

FontEncodings::FontEncodings() = default;

FontEncodings::~FontEncodings() = default;

void FontEncodings::buildStandardEncoding() {
    // Like the builders below, only points at static data: nothing is copied and the destructor
    // has nothing to free.
    standardNames = fontdata::kStandardNames;
}
void FontEncodings::buildMacRomanEncoding() {
    macRomanNames = fontdata::kMacRomanNames;
}
void FontEncodings::buildWinAnsiEncoding() {
    winAnsiNames = fontdata::kWinAnsiNames;
}
void FontEncodings::buildMacExpertEncoding() {
    macExpertNames = fontdata::kMacExpertNames;
}
void FontEncodings::buildExpertEncoding() {
    expertNames = fontdata::kExpertNames;
}
void FontEncodings::buildStandardStrings() {
    standardStrings = fontdata::kStandardStrings;
}
void FontEncodings::buildExpertCharset() {
    expertCharset = fontdata::kExpertCharset;
}
void FontEncodings::buildExpertSubsetCharset() {
    expertSubsetCharset = fontdata::kExpertSubsetCharset;
}

void FontEncodings::makeCodeMap() {
    // Starts as the identity, so only the differences are listed: 65 stays 65, 160 becomes 128.
    auto map = std::make_unique<uint8_t[]>(256);
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i);
    // PDFDocEncoding glyphs that WinAnsiEncoding places elsewhere or lacks (space).
    static const uint8_t kMoved[][2] = {
        {24, 32},   {25, 32},   {26, 136},  {27, 32},   {28, 32},   {29, 32},   {30, 176},
        {31, 152},  {127, 32},  {128, 127}, {129, 134}, {130, 135}, {131, 133}, {132, 151},
        {133, 150}, {134, 131}, {135, 32},  {136, 139}, {137, 155}, {138, 32},  {139, 137},
        {140, 132}, {141, 147}, {142, 148}, {143, 145}, {144, 146}, {145, 130}, {146, 153},
        {147, 32},  {148, 32},  {149, 32},  {150, 140}, {151, 138}, {152, 159}, {153, 142},
        {154, 32},  {155, 32},  {159, 32},  {160, 128}};
    for (const auto& m : kMoved)
        map[m[0]] = m[1];
    pdfDocToWinAnsi = std::move(map);
}

GlyphList& FontEncodings::glyphs() {
    // Made once and kept, so the reference holds as long as this object.
    if (!glyphList_)
        glyphList_ = std::make_unique<GlyphList>();
    return *glyphList_;
}

namespace {

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int searchTable(std::string_view name, const char* const* table) {
    // Shortcut for letters, which usually sit at their own code: "A" is tried at 65. A table that
    // has something else there falls through to the scan.
    if (name.size() == 1 && isAsciiLetter(static_cast<unsigned char>(name[0]))) {
        const char* entry = table[static_cast<unsigned char>(name[0])];
        if (entry && name == entry)
            return static_cast<unsigned char>(name[0]);
    }
    // Tried ahead of the scan, which answers the lowest code and could pick another entry named
    // "space".
    if (name == "space" && table[32] && std::strcmp(table[32], "space") == 0)
        return 32;
    // An alias: the tables are searched for "hyphen" instead.
    if (name == "hyphenminus")
        name = "hyphen";
    // Starts at 1 because 0 means not found; null entries are codes without a glyph.
    for (int code = 1; code < 256; ++code)
        if (table[code] && name == table[code])
            return code;
    return 0;
}

} // namespace

int FontEncodings::codeOfGlyphName(const char* name, size_t length, const char* const* table) {
    if (!name || length == 0 || !table)
        return 0;
    // A view with a length, since the name need not end in a null byte.
    std::string_view wanted(name, length);
    if (int code = searchTable(wanted, table))
        return code;
    // Exactly "uni" and four hex digits, tried after the plain name fails. "uni0041" gives v = 4 *
    // 16 + 1 = 65, whose glyph name "A" is then searched in the same table.
    if (length == 7 && wanted.substr(0, 3) == "uni") {
        unsigned v = 0;
        for (size_t i = 3; i < 7; ++i) {
            const int h = hexDigitValue(static_cast<unsigned char>(name[i]));
            // One character that is no hex digit makes the whole name unknown.
            if (h < 0)
                return 0;
            v = v * 16 + unsigned(h);
        }
        size_t n = 0;
        const char* glyph = glyphs().findName(static_cast<uint16_t>(v), &n);
        if (glyph)
            return searchTable(std::string_view(glyph, n), table);
    }
    return 0;
}

int FontEncodings::standardCode(const char* name, size_t length) {
    if (length == 5 && std::memcmp(name, "space", 5) == 0)
        return 32;
    if (!standardNames)
        buildStandardEncoding();
    return codeOfGlyphName(name, length, standardNames);
}

int FontEncodings::macRomanCode(const char* name, size_t length) {
    if (length == 5 && std::memcmp(name, "space", 5) == 0)
        return 32;
    if (!macRomanNames)
        buildMacRomanEncoding();
    return codeOfGlyphName(name, length, macRomanNames);
}

int FontEncodings::winAnsiCode(const char* name, size_t length) {
    if (length == 5 && std::memcmp(name, "space", 5) == 0)
        return 32;
    // Fixed at 149, because the scan would answer the lowest code if the table names several codes
    // "bullet".
    if (length == 6 && std::memcmp(name, "bullet", 6) == 0)
        return 149;
    if (!winAnsiNames)
        buildWinAnsiEncoding();
    return codeOfGlyphName(name, length, winAnsiNames);
}

int FontEncodings::macExpertCode(const char* name, size_t length) {
    if (length == 5 && std::memcmp(name, "space", 5) == 0)
        return 32;
    if (!macExpertNames)
        buildMacExpertEncoding();
    return codeOfGlyphName(name, length, macExpertNames);
}

int FontEncodings::winAnsiToMacRoman(uint16_t code) {
    if (code >= 32 && code <= 126)
        return code;
    // Mapped directly, so the answer does not depend on how the two tables name this code.
    if (code == 128)
        return 219;
    // Keeps the index inside the 256 entries; larger codes have no counterpart.
    if (code >= 256)
        return 0;
    if (!winAnsiNames)
        buildWinAnsiEncoding();
    if (!macRomanNames)
        buildMacRomanEncoding();
    // Goes by name: WinAnsi 233 is "eacute", which MacRoman has at 142. A code without a name, or
    // a name MacRoman lacks, gives 0.
    const char* name = winAnsiNames[code];
    return name ? macRomanCode(name, std::strlen(name)) : 0;
}

uint16_t FontEncodings::codeToUnicode(uint16_t code) {
    // Printable ASCII is its own Unicode value and needs neither table nor glyph list.
    if (code >= 32 && code <= 126)
        return code;
    if (code >= 256)
        return 0;
    if (!winAnsiNames)
        buildWinAnsiEncoding();
    const char* name = winAnsiNames[code];
    return name ? glyphs().unicodeOf(name, std::strlen(name)) : 0;
}

uint16_t FontEncodings::macRomanToUnicode(uint16_t code) {
    if (code >= 32 && code <= 126)
        return code;
    if (code >= 256)
        return 0;
    if (!macRomanNames)
        buildMacRomanEncoding();
    const char* name = macRomanNames[code];
    return name ? glyphs().unicodeOf(name, std::strlen(name)) : 0;
}

uint16_t FontEncodings::unicodeOfGlyphName(const char* name, size_t length) {
    if (!name || length == 0)
        return 0;
    // A name of one byte stands for that character, so "A" is 65 without a search.
    if (length == 1)
        return static_cast<unsigned char>(name[0]);
    if (length == 5 && std::memcmp(name, "space", 5) == 0)
        return 32;
    return glyphs().unicodeOf(name, length);
}

const char* FontEncodings::glyphNameOfUnicode(uint16_t value) {
    if (value >= 32 && value <= 126) {
        if (!winAnsiNames)
            buildWinAnsiEncoding();
        return winAnsiNames[value];
    }
    return glyphs().nameOf(value);
}

// Unlike glyphNameOfUnicode, this asks findName, which can answer null; callers must check, as
// codeOfGlyphName does.
const char* FontEncodings::findGlyphNameOfUnicode(uint16_t value, size_t* length) {
    if (value >= 32 && value <= 126) {
        if (!winAnsiNames)
            buildWinAnsiEncoding();
        if (length)
            *length = std::strlen(winAnsiNames[value]);
        return winAnsiNames[value];
    }
    return glyphs().findName(value, length);
}

void FontEncodings::addCMap(PDFCMap* cmap) {
    // Grows in steps of five (0, 5, 10). The room is reserved before the vector takes the pointer
    // over, so emplace_back does not have to allocate.
    if (static_cast<int>(cmaps_.size()) == cmapCapacity_) {
        cmapCapacity_ += 5;
        cmaps_.reserve(static_cast<size_t>(cmapCapacity_));
    }
    cmaps_.emplace_back(cmap);
    // A CMap without a name is owned but cannot be found; a second one of the same name is owned
    // too, though lookups keep giving the first.
    if (cmap->name())
        cmapByName_.emplace(cmap->name(), cmap); // the first of a name stays the answer
}

PDFCMap* FontEncodings::findCMap(const char* name) {
    if (!name)
        return nullptr;
    auto it = cmapByName_.find(name);
    // The cache still owns the answer, which stays valid until this object is destroyed.
    return it == cmapByName_.end() ? nullptr : it->second;
}

char* FontEncodings::copyName(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    // The caller owns the copy and frees it with delete[]; the extra byte holds the terminator.
    char* out = new char[n + 1];
    std::memcpy(out, text, n + 1);
    return out;
}
