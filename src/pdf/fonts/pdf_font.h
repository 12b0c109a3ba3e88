// PDFFont: the resource object of one font dictionary, read once into members so that text can
// be measured and encoded without going back to the dictionary for every glyph; it answers the
// kind, embedding and subset questions of tools and reports, converts between Unicode, codes
// and widths, and writes and embeds fonts.
//
// Widths are in glyph units (thousandths of text space). Every operation that touches the host
// catches host errors itself unless said otherwise: reading leaves the font invalid, queries
// answer false or 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/pdf_res_obj.h"

class PDFCMap;

// Code-page indexes of the font code (see FontEncodings for the tables).
enum : int {
    kCodePageWestern = 0,
    kCodePageSimplifiedChinese = 1,
    kCodePageJapanese = 2,
    kCodePageKorean = 3,
    kCodePageUnicode = 4,
    kCodePageTraditionalChinese = 5,
    kCodePageSymbol = 6,
};

// The largest font streams read whole: CIDToGIDMap and the private Unicode table.
inline constexpr size_t kMaxCIDToGIDMapBytes = 1u << 20;
// The largest embedded font program read whole (renaming inside a program).
inline constexpr size_t kMaxFontFileBytes = 64u << 20;

class PDFFont : public PDFResObj {
public:
    PDFFont(ASAtom name, CosObj dict);
    // A new font dictionary in the document (a Type1 font for WinAnsiEncoding and
    // MacRomanEncoding, a Type0 font for a CMap name).
    PDFFont(CosDoc doc, const char* fontName, const char* encodingName, const int16_t* widths,
            int first, int last);
    // A font made from an installed system font for a code-page index.
    PDFFont(CosDoc doc, const char* systemFontName, int codePage, bool horizontal);
    PDFFont(const PDFFont& other);
    ~PDFFont() override;
    PDFFont& operator=(const PDFFont&) = delete;

    void init();
    void read(ASAtom name, CosObj dict);
    void detectFontFile();
    void readEncoding();
    void readFontBBox();
    void readPrivateEncoding();
    void readWidths();

    // Kinds and encodings.
    bool isType0() const;
    bool isType3() const;
    bool isTrueTypeBased() const;
    bool isType1Based() const;
    bool isIdentityEncoded() const;
    bool hasPredefinedCMap() const;
    bool needsCMap() const;
    bool hasIdentityCodes() const;
    bool isWinAnsi() const;
    bool isStandardFont() const;
    // 1 to 14 for a Type1 or TrueType font named as one of the standard 14 fonts, else 0.
    int getStandardFontIndex() const;
    bool isSubset() const;
    bool isOpenType() const;
    bool isSymbolic() const;
    bool isBold() const;
    bool isGB1() const;
    bool isJapan1() const;
    bool isKorea1() const;
    bool isCNS1() const;
    bool isBarcodeFont() const;
    bool isIDAutomationFont() const;
    bool isMarkedEmbedded() const;
    bool isMMType1() const;
    // Whether the text can be edited as characters: a font with private text data or a Unicode
    // font, or a simple font of a known encoding or a Type 0 font whose codes map to Unicode,
    // when it is not an embedded subset.
    bool isFullTextFont() const;
    bool hasWidths() const;

    // Descriptor values (of the descendant for Type0 fonts).
    int getFlags() const;
    int getStemV() const;
    int getCapHeight() const;
    // Ascent and descent in thousandths of an em: the descriptor's, the standard metrics for a
    // standard font without them, else (and for Type 3 fonts) the font box's top and bottom.
    void getAscentDescent(double* ascent, double* descent) const;
    // The FontFamily string (true), else the base name (false).
    bool getFontFamily(std::string& family) const;
    void getFontMatrix(double m[6]) const;
    // The CIDSystemInfo ordering of a Type0 font; its length (0 when none).
    int getOrdering(std::string& ordering) const;

    // Comparisons.
    // Whether two fonts are the same only as one resource (name and dictionary), or also when
    // their dictionaries are deep-equal copies of one font.
    enum class FontIdentity : bool { SameObject, EqualContents };
    bool isSameFont(const PDFFont& other, FontIdentity identity) const;
    bool isEquivalent(const PDFFont& other) const;
    bool matches(const PDFFont& other) const;
    // Whether this font can stand for the other font of the given name.
    bool covers(const PDFFont& other, const char* name) const;

    // Codes, Unicode and widths.
    double getCodeWidth(uint16_t code) const;
    // w1y; vx and vy when given.
    double getVerticalMetrics(uint16_t cid, double* vx, double* vy) const;
    double measureText(const char16_t* text, int count);
    // Writes at most 4 * count + 1 bytes (NUL-terminated); returns the byte count.
    int encodeUnicode(const char16_t* text, int count, char* out);
    // Writes at most count + 1 units (0-terminated); returns the unit count.
    int decodeToUnicode(const unsigned char* codes, int count, char16_t* out);
    const char* getGlyphName(uint16_t code) const;
    int getCJKEncoding() const;
    bool canEncodeUnicode() const;
    bool hasMacRomanEuro() const;

    // Writing (in the caller's host exception frame unless said otherwise).
    bool makeType0Descendant(CosDoc doc, CosObj dict, const char* fontName);
    void makeStandardDescriptor(CosObj* out);
    void writeWidths(const int16_t* widths, int first, int last);
    void writeRealWidths(const double* widths, int first, int last);
    bool writeStandardWidths();
    // values: the Unicode value of codes 0 to 255, or null for the name alone.
    bool setEncoding(const char* name, const uint16_t* values);
    bool useCJKCMap(bool horizontal);
    void setSubtype(ASAtom subtype);
    // A TrueType font that is not embedded becomes Type1 under a standard name, or always.
    enum class TrueTypeToType1 : bool { StandardNames, Always };
    bool renameFont(const char* newName, TrueTypeToType1 toType1);
    // tag: six characters.
    bool addSubsetTag(const char* tag);
    // The same for a Type 0 font: the tag replaces a former one (or goes in front) on its
    // BaseFont, its descendant's BaseFont and the descendant's FontName together, and on the
    // name inside the embedded program when the lengths agree. False for other fonts and when
    // no name changes.
    bool addCIDSubsetTag(const char* tag);
    // Own frame. The host's font layer tells the program's kind by its content.
    bool embedFontFile(const char* path);
    // The file named as the base name in one of the folders (found in their listings).
    bool embedFromFolders(const char* const* folders, int count);
    bool setType1Lengths(CosObj stream, size_t length);
    bool unembed();
    void markEmbedded(bool flag);
    // Takes over the embedding of another font object of the same Subtype (Type1 or
    // TrueType) and name: the widths this font lacks (same known encoding) and the other's
    // descriptor (merged, present entries staying). True when this font is embedded after it.
    bool takeOverEmbedding(const PDFFont& other);
    bool mergeFrom(PDFFont& other);

    // System fonts (own frames): embeds the installed program of a font that has none. The
    // choices: whether the standard 14 fonts get a program too; whether the installed font must
    // also be of the font's type (name and character set match always); whether the program's
    // widths replace widths the font already has (a font without widths always takes them).
    enum class StandardFonts : bool { Skipped, Embedded };
    enum class SystemMatch : bool { ByName, ByNameAndType };
    enum class ProgramWidths : bool { WhenMissing, Always };
    bool embedSystemFont(StandardFonts standard, SystemMatch match, ProgramWidths widths);

    // The font's CMap from the folder (predefined) or its embedded stream: 0, 1 or 2.
    int loadCMap(const char* folder);

    // Members read from the dictionary.
    double widths[256];
    double fontBBox[4];
    ASFixed defaultWidth;
    ASFixed defaultVertical[2];
    CosObj wArray;
    CosObj w2Array;
    CosObj descendant;
    CosObj encodingObject;
    CosObj privateInfo;
    PDFCMap* cmap;
    std::unique_ptr<char[]> baseName;
    // 256 glyph names (each may be null) of an encoding with Differences.
    std::unique_ptr<std::unique_ptr<char[]>[]> glyphNames;
    std::vector<uint8_t> cidToGidMap;
    std::unique_ptr<uint16_t[]> unicodeToCode;
    std::unique_ptr<uint16_t[]> codeToUnicodeMap;
    ASAtom encodingName;
    ASAtom subtype;
    bool embedded;
    bool horizontal;
    bool valid;

protected:
    CosObj descriptorDict() const;
    bool isSubtype(const char* name) const;
    bool encodingIs(const char* name) const;

private:
    // isType0 is asked for every shown string: its answer is kept for the subtype it was
    // found for.
    mutable ASAtom type0Subtype_ = ASAtomNull;
    mutable bool type0_ = false;
};

// The name of a code-page index's encoding or CMap: "GBK-EUC-H", "90ms-RKSJ-V", ...; the
// Japanese CMap is the one with proportional Roman letters (90msp-RKSJ) or the fixed-width one
// (90ms-RKSJ).
enum class JapaneseCMap : bool { Proportional, FixedWidth };
std::string makeCJKEncodingName(int index, bool horizontal, JapaneseCMap japanese);
