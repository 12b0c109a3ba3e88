// FontEncodings: the one shared object of fixed font tables: the glyph-name tables of the simple
// encodings, the CFF standard strings and expert charsets, PDFDocEncoding to WinAnsiEncoding,
// the Windows code-page tables, the metrics of the standard 14 fonts, the glyph list and the
// cache of loaded CMaps. Tables are made on first use; the object owns every cached CMap.
//
// Glyph names are passed as pointer and length. Name lookups answer a code from 1 to 255, or 0
// when the table lacks the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/glyph_list.h"

class PDFCMap;

class FontEncodings {
public:
    FontEncodings();
    ~FontEncodings();
    FontEncodings(const FontEncodings&) = delete;
    FontEncodings& operator=(const FontEncodings&) = delete;

    // Building (each called while its member is absent; the users below build on demand).
    void buildStandardEncoding();
    void buildMacRomanEncoding();
    void buildWinAnsiEncoding();
    void buildMacExpertEncoding();
    void buildExpertEncoding();
    void buildStandardStrings();
    void buildExpertCharset();
    void buildExpertSubsetCharset();
    void makeCodeMap();

    // Name to code.
    int codeOfGlyphName(const char* name, size_t length, const char* const* table);
    int standardCode(const char* name, size_t length);
    int macRomanCode(const char* name, size_t length);
    int winAnsiCode(const char* name, size_t length);
    int macExpertCode(const char* name, size_t length);

    // Code to code and to Unicode.
    int winAnsiToMacRoman(uint16_t code);
    uint16_t codeToUnicode(uint16_t code);
    uint16_t macRomanToUnicode(uint16_t code);

    // Glyph names and Unicode.
    uint16_t unicodeOfGlyphName(const char* name, size_t length);
    // Never null: the glyph name or "uniXXXX" (overwritten by the next such answer).
    const char* glyphNameOfUnicode(uint16_t value);
    const char* findGlyphNameOfUnicode(uint16_t value, size_t* length);
    GlyphList& glyphs();

    // CMap cache: the cache owns what is added.
    void addCMap(PDFCMap* cmap);
    PDFCMap* findCMap(const char* name);
    int cmapCount() const { return static_cast<int>(cmaps_.size()); }
    int cmapCapacity() const { return cmapCapacity_; }

    static char* copyName(const char* text);

    // Code pages (indexes 0 and 7 to 15; 1 to 6 and others are refused with 0).
    void loadCodePage(int index);
    int codePageToUnicode(int index, const unsigned char* bytes, int count, uint16_t* out);
    int unicodeToCodePage(int index, const uint16_t* text, int count, unsigned char* out);

    // Standard-14 metrics by BaseFont name.
    void getStandardWidths(const char* name, int16_t widths[256]);
    void getStandardMacRomanWidths(const char* name, int16_t widths[256]);
    void getStandardMacExpertWidths(const char* name, int16_t widths[256]);
    // Each code by its glyph name (names[code], or the font's built-in encoding's where null:
    // StandardEncoding for the Latin fonts), from every glyph the font's metrics have; a name
    // they lack takes the width it has in the encoding tables, else code 0's. Symbol and
    // ZapfDingbats keep their built-in codes' widths where no name is given.
    void getStandardWidthsByNames(const char* name, const char* const* names, int16_t widths[256]);
    // The metrics' width of the glyph in the standard font; false when the font has no such
    // glyph.
    static bool getStandardGlyphWidth(const char* name, const char* glyph, int16_t* width);
    void getStandardVerticalMetrics(const char* name, int* ascent, int* descent, int* capHeight);
    // left, top, right, bottom.
    void getStandardFontBBox(const char* name, int box[4]);
    int getStandardFlags(const char* name);
    int getStandardItalicAngle(const char* name);
    void getStandardStems(const char* name, int* stemV, int* stemH);

    // Tables, null until built.
    const char* const* standardNames = nullptr;
    const char* const* macRomanNames = nullptr;
    const char* const* winAnsiNames = nullptr;
    const char* const* macExpertNames = nullptr;
    const char* const* expertNames = nullptr;
    const char* const* standardStrings = nullptr;
    std::unique_ptr<uint8_t[]> pdfDocToWinAnsi;
    const uint16_t* expertCharset = nullptr;
    const uint16_t* expertSubsetCharset = nullptr;
    std::unique_ptr<uint16_t[]> toUnicode[16];
    std::unique_ptr<uint8_t[]> fromUnicode[16];

private:
    std::unique_ptr<GlyphList> glyphList_;
    std::vector<std::unique_ptr<PDFCMap>> cmaps_;
    std::unordered_map<std::string, PDFCMap*> cmapByName_;
    int cmapCapacity_ = 0;
};

// The process-wide instance: null until made.
extern FontEncodings* gFontEncodings;
// Makes the instance when absent and returns it.
FontEncodings& initFontEncodings();
// Destroys the instance at shutdown (every cached CMap with it).
void destroyFontEncodings();

void getSymbolWidths(int16_t widths[256]);
void getZapfDingbatsWidths(int16_t widths[256]);

// Control values of code pages: 0 to 31 and 127 to 159.
bool isControlCode(uint16_t value);
