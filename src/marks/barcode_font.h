// The font of a barcode's human-readable text and of a free text mark: what the user chose
// (name, character set, writing direction) and how wide and high a text set in it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fpsdk/calls.h"

class ConfigFile;
class PDFFont;

class BarcodeFont {
public:
    explicit BarcodeFont(const char* name = "Helvetica");

    void Assign(const BarcodeFont& other);
    bool IsEqual(const BarcodeFont& other) const;

    void SetName(const char* name, const char* suffix = nullptr);
    const char* GetName() const { return name_.c_str(); }
    void SetCharSet(int index, const char* name = nullptr);
    int GetCharSet() const { return charSet_; }
    void SetCharRange(int first, int last) {
        first_ = first;
        last_ = last;
    }
    int GetFirstChar() const { return first_; }
    int GetLastChar() const { return last_; }
    int GetWritingMode() const;
    void SetWritingMode(int mode);
    bool IsHorizontal() const { return GetWritingMode() != 0; }
    int GetStyle() const;
    double GetCapHeight(double size) const;
    std::string GetDisplayName() const;

    // Width of the widest line and height of all lines (line feeds separate lines); a length
    // of 0 or below means the whole text. Texts are UTF-8.
    double GetTextWidth(double size, const char* text, int length, double spacing) const;
    double GetTextHeight(double size, const char* text, int length, double spacing) const;

    // Makes the font usable in the document: a standard font of the Western set, else a font
    // of the installed fonts (the set's default when the name has none). False when none could
    // be made; the caller draws no text then.
    bool LoadFont(PDDoc doc, const char* cjkFontPath, int charSet);
    // The loaded PDF font (of the document LoadFont was last given), or null.
    PDFFont* GetPDFFont() const { return pdfFont_.get(); }
    void DropFont() { pdfFont_.reset(); }
    // The key under which a run of symbols shares one loaded font: equal for two fonts that
    // LoadFont, given the set and the CJK font file, makes alike (the same settings).
    std::string RunKey(int charSet, const char* cjkFontPath) const;
    // The loaded font to share, and a font of the document loaded before, taken as this one's.
    std::shared_ptr<PDFFont> GetSharedFont() const { return pdfFont_; }
    void UseFont(std::shared_ptr<PDFFont> font, CosDoc doc) {
        pdfFont_ = std::move(font);
        fontDoc_ = doc;
    }
    // The loaded font, brought into the document first when it belongs to another one (a deep
    // copy of its dictionary; dropped when the copy fails).
    PDFFont* GetFontForDocument(PDDoc doc);
    // Western text whose loaded font uses MacRoman with a Euro entry.
    bool HasMacRomanEuro() const;
    // A line of a multi-byte set (1 to 5) as the loaded font's codes: through its Unicode
    // encoding when it has one, else the set's code page.
    std::string EncodeMultiByte(const std::u16string& line, int set) const;
    // Takes over a font found in a document: its character set (CJK class), its base name
    // without subset prefix and encoding suffix, a copy of it as the loaded font and its
    // FirstChar and LastChar.
    void SetFromPDFFont(const PDFFont& font);

    void ReadSettings(const ConfigFile& settings, int type);
    void WriteSettings(ConfigFile& settings, int type) const;

    static bool IsBase14Name(const char* name);
    // The default font of a character set (sets 7 to 14 and 99 "Arial").
    static const char* DefaultFontName(int charSet);
    // The set among 0, 7, 13, 8, 9, 10 that leaves the fewest characters unrepresentable.
    static int DetectCharSet(const std::u16string& text);

private:
    // The first font of the set's page of the CJK font file, copied into the document.
    bool LoadCJKFont(CosDoc cos, const char* path, int charSet);
    // An installed font of that name for the character set becomes the loaded font.
    bool LoadSystemFont(CosDoc cos, const char* name, int charSet);
    // Unicode to code of the loaded two-byte font, from its ToUnicode map (0: none), kept
    // until another font is loaded.
    const std::vector<uint16_t>& InverseToUnicode() const;

    int charSet_ = 0;
    std::string name_;
    int first_ = 32;
    int last_ = 126;
    int writingMode_ = 1;
    std::shared_ptr<PDFFont> pdfFont_;
    CosDoc fontDoc_ = nullptr;
    mutable std::shared_ptr<const std::vector<uint16_t>> inverse_;
    mutable const PDFFont* inverseFont_ = nullptr;
};

// The lines of a text split at line feeds (an empty text is one empty line).
std::vector<std::u16string> splitLines(const std::u16string& text);

// Code-page index of a barcode character set (0 and 6: 0; 7 to 15: themselves), -1 for the
// multi-byte sets 1 to 5.
int BarcodeCharSetCodePage(int charSet);
