// A PDF font prepared for glyph outlines: it loads the font program once (embedded, or a
// Type 1 file of the font folder for fonts that are not embedded), reports fonts that are
// missing, broken or unsupported, and builds and caches one glyph outline per code on demand.
// ObjFontSet holds the fonts of a document or page run with the folders where font files and
// CMap files are looked for.
//
// Programs are untrusted: every length read from them is checked, a broken program makes the
// font unusable (message 304) and a broken glyph is only missing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/obj_list.h"
#include "base/object.h"
#include "graphics/obj_char.h"

class AnyInfo;
class CFFReader;
class FontStore;
class ObjTrfm;
class PDFFont;
class PDFFontSet;
class TrueTypeReader;
class ObjFontSet;

// Whether loading a font's outlines reports a font whose program is missing (not embedded, no
// file found) and one whose program is there but cannot be used.
enum class MissingFonts : bool { Silent, Reported };
enum class UnusableFonts : bool { Silent, Reported };

class ObjFont : public Object {
public:
    explicit ObjFont(PDFFont* font);
    ~ObjFont() override;
    ObjFont(const ObjFont&) = delete;
    ObjFont& operator=(const ObjFont&) = delete;

    // Loads the program and reports (Messages of the font model); answers outlinesOk.
    bool loadOutlines(ObjFontSet* set, AnyInfo* info, MissingFonts missing, UnusableFonts unusable);
    // The Type 1 file of a font without an embedded program, or null.
    FILE* openType1File(ObjFontSet* set);

    // --- programs ---
    bool readEmbedded();
    bool readType1Program(const uint8_t* data, int64_t size, int64_t clearLength,
                          int64_t encryptedLength);
    bool readType1File(FILE* file);
    bool readFontMatrix(const char* text, int64_t length);
    bool readEncoding(const char* text, int64_t length);
    bool readEexec(uint8_t* data, int64_t length);
    bool readPrivate(uint8_t* data, int64_t length);
    bool readSubrs(uint8_t* data, int64_t length, int32_t* lenIV);
    bool readTrueTypeProgram(const uint8_t* data, int64_t length);
    bool readCFFProgram(const uint8_t* data, int64_t length);
    bool attachTrueType();
    bool attachCFF();

    static void decryptEexec(uint8_t* buffer, int64_t length);
    static void decryptCharstring(uint8_t* buffer, int64_t length);
    static uint8_t decryptByte(uint8_t cipher, uint16_t* key);
    // Searches from the start of the buffer forwards, or from its end backwards.
    enum class Search : bool { Backward, Forward };
    static int64_t findText(const char* buffer, int64_t length, const char* text,
                            int64_t textLength, Search search);
    static int64_t readNumber(const char* buffer, int64_t length, int64_t* end);
    static int64_t readToken(const char* buffer, int64_t length, std::string* text);
    static int64_t hexToBinary(uint8_t* buffer, int64_t length);

    // --- glyphs ---
    uint32_t codeAt(const uint8_t* bytes, int32_t count) const;
    // The glyph of the code at the bytes (not a new reference), or null.
    ObjChar* getChar(const uint8_t* bytes, int32_t count, ObjChar::Outline shape);
    const char* glyphName(uint32_t code) const;
    uint32_t cidToGid(uint32_t cid) const;
    uint32_t trueTypeGlyph(uint32_t code) const;
    bool hasMissingGlyph(const uint8_t* bytes, int32_t length);
    bool hasEmptyNonSpaceGlyph(const uint8_t* bytes, int32_t length);
    bool hasBadGlyph(const uint8_t* bytes, int32_t length);
    bool hasMultipleGlyph(const uint8_t* bytes, int32_t length);
    bool hasBitmapGlyph(const uint8_t* bytes, int32_t length);

    double glyphAdvance(uint32_t code);
    bool updateWidths(int first, int last);
    bool isEmbeddingAllowed() const;
    int32_t cffUniqueId() const;

    PDFFont* font() const { return _font; }
    bool outlinesOk() const { return _outlinesOk; }
    FontStore* store() const { return _store; }
    const ObjTrfm* fontMatrix() const { return _fontMatrix; }
    TrueTypeReader* trueType() const { return _trueType.get(); }
    const std::vector<uint8_t>& program() const { return _program; }
    // Glyph names by code from the program's own encoding (empty when it has none).
    const std::vector<std::string>& codeNames() const { return _codeNames; }

private:
    bool isKind(const char* subtype) const;
    bool isSimpleFont() const;
    // Code lengths of a string: by CMap for Type0 fonts with one, else two, else one byte.
    int32_t codeLength(const uint8_t* bytes, int32_t left) const;
    template <class F>
    bool anyCode(const uint8_t* bytes, int32_t length, F&& test);

    PDFFont* _font;
    bool _outlinesOk = true;
    std::vector<uint8_t> _program;
    FontStore* _store = nullptr;
    std::vector<ObjChar*> _cache;
    std::vector<std::string> _codeNames;
    ObjTrfm* _fontMatrix = nullptr;
    std::unique_ptr<CFFReader> _cff;
    std::unique_ptr<TrueTypeReader> _trueType;
};

class ObjFontSet : public Object {
public:
    ObjFontSet(PDFFontSet* fonts, AnyInfo* info, const char* baseFolder, MissingFonts missing,
               UnusableFonts unusable);
    ~ObjFontSet() override;

    ObjFont* addFont(PDFFont* font, AnyInfo* info, MissingFonts missing, UnusableFonts unusable);
    void addFonts(PDFFontSet& fonts, AnyInfo* info, MissingFonts missing, UnusableFonts unusable);
    ObjFont* find(const PDFFont* font) const;
    void clear();

    const std::string& fontFolder() const { return _fontFolder; }
    const std::string& cmapFolder() const { return _cmapFolder; }
    void setFontFolder(const std::string& folder) { _fontFolder = folder; }
    void setCMapFolder(const std::string& folder) { _cmapFolder = folder; }
    int32_t count() const { return _fonts.count(); }
    ObjFont* at(int32_t i) const { return static_cast<ObjFont*>(_fonts.at(i)); }

private:
    ObjList _fonts;
    std::string _fontFolder;
    std::string _cmapFolder;
};

// The standard 14 fonts of a font set without a file of their own are read from this folder
// (fonts-urw-base35's Type 1 files by default) under the mapped file names.
const std::string& standardFontFolder();
void setStandardFontFolder(const std::string& folder);
// The file standing for a standard 14 BaseFont, or null for other names.
const char* standardFontFile(const char* baseFont);
void setStandardFontFile(const char* baseFont, const char* file);
