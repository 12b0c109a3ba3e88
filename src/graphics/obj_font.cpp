/*
 * Finds a program for each PDF font, attaches the reader that decodes it, and keeps the font
 * objects in a set where equal fonts share one entry. The set resolves its folders first and then
 * calls loadOutlines, because a font looks up its Type 1 file and its CMap through the set passed
 * to it. Loading prefers the descriptor's stream over a listed file and leaves its verdict in
 * _outlinesOk, which the width code tests before it touches a reader. TrueType and CFF readers
 * point into the copy held in _program, so those bytes must stay in place while a reader lives.
 */
#include "graphics/obj_font.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "base/any_info.h"
#include "base/file_sys.h"
#include "base/obj_trfm.h"
#include "geometry/geometry_helpers.h"
#include "graphics/cff_reader.h"
#include "graphics/font_store.h"
#include "graphics/obj_char.h"
#include "graphics/truetype_reader.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/fonts/font_names.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

std::string& standardFolder() {
    static std::string folder = "/usr/share/fonts/type1/urw-base35";
    return folder;
}

// standardFontFile hands out c_str() of a value in this map, so a pointer taken from it must not
// be used after setStandardFontFile has replaced that entry.
std::map<std::string, std::string>& standardFiles() {
    static std::map<std::string, std::string> files = {
        {"Courier", "NimbusMonoPS-Regular.t1"},
        {"Courier-Bold", "NimbusMonoPS-Bold.t1"},
        {"Courier-Oblique", "NimbusMonoPS-Italic.t1"},
        {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic.t1"},
        {"Helvetica", "NimbusSans-Regular.t1"},
        {"Helvetica-Bold", "NimbusSans-Bold.t1"},
        {"Helvetica-Oblique", "NimbusSans-Italic.t1"},
        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic.t1"},
        {"Times-Roman", "NimbusRoman-Regular.t1"},
        {"Times-Bold", "NimbusRoman-Bold.t1"},
        {"Times-Italic", "NimbusRoman-Italic.t1"},
        {"Times-BoldItalic", "NimbusRoman-BoldItalic.t1"},
        {"Symbol", "StandardSymbolsPS.t1"},
        {"ZapfDingbats", "D050000L.t1"},
    };
    return files;
}

// A BaseFont names a file only when it cannot name a path: no separators, no "..", no NUL or
// control bytes.
bool isPlainFileName(const char* name) {
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (!name || !*name || std::strstr(name, ".."))
        return false;
    for (const char* p = name; *p; ++p) {
        // Where char is signed, a byte such as 0xE9 would be negative and fail the c < 32 test; as
        // unsigned char it is 233 and passes.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

// The regular file of that name in the folder's listing, opened for reading, or null.
FILE* openListed(const std::string& folder, const char* name) {
    if (folder.empty() || !isPlainFileName(name))
        return nullptr;
    // The name is compared with the folder's entries instead of being joined to the path directly,
    // so only an exact, case-sensitive match is opened.
    for (const std::string& entry : FileSys::list(folder, FileSys::Entries::Files)) {
        if (entry != name)
            continue;
        const std::string path = folder + "/" + entry;
        std::error_code ec;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // not regular.
        if (!std::filesystem::is_regular_file(path, ec))
            return nullptr;
        // The caller owns the handle and has to close it, as loadOutlines does.
        return std::fopen(path.c_str(), "rb");
    }
    return nullptr;
}

// The program stream of a font's descriptor (null object when none).
CosObj programStream(const PDFFont& font) {
    CosObj stream = CosNewNull();
    pdfTry([&] {
        // A Type0 font has no descriptor of its own; the descriptor belongs to its descendant
        // CIDFont.
        CosObj dict = font.isType0() ? font.descendant : font.object();
        if (CosObjGetType(dict) != CosDict)
            return;
        CosObj d = pdfDictGet(dict, "FontDescriptor");
        if (CosObjGetType(d) != CosDict)
            return;
        // The first key that holds a stream wins, whatever the font's subtype; a key with another
        // kind of value is passed over.
        for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
            CosObj s = pdfDictGet(d, key);
            if (CosObjGetType(s) == CosStream) {
                stream = s;
                return;
            }
        }
    });
    return stream;
}

// Compares the 256 entries by text, not by pointer. A missing name and an empty name count as
// different.
bool sameDifferences(const PDFFont& a, const PDFFont& b) {
    if (!a.glyphNames && !b.glyphNames)
        return true;
    if (!a.glyphNames || !b.glyphNames)
        return false;
    for (int i = 0; i < 256; ++i) {
        const char* x = a.glyphNames[i].get();
        const char* y = b.glyphNames[i].get();
        if ((x == nullptr) != (y == nullptr) || (x && std::strcmp(x, y) != 0))
            return false;
    }
    return true;
}

} // namespace

const std::string& standardFontFolder() {
    return standardFolder();
}
// Affects only later lookups; a font whose file has already been read keeps its outlines.
void setStandardFontFolder(const std::string& folder) {
    standardFolder() = folder;
}

const char* standardFontFile(const char* baseFont) {
    if (!baseFont)
        return nullptr;
    auto it = standardFiles().find(baseFont);
    return it == standardFiles().end() ? nullptr : it->second.c_str();
}

// Other names and a null file leave the map as it is. An empty file name disables the mapped
// lookup, since openListed refuses empty names.
void setStandardFontFile(const char* baseFont, const char* file) {
    if (baseFont && fontnames::isStandardName(baseFont) && file)
        standardFiles()[baseFont] = file;
}

// --- ObjFont ---

ObjFont::ObjFont(PDFFont* font) : _font(font) {
    // The size is also the range of valid codes: getChar answers null for a code at or beyond it.
    // Type0 codes can take two bytes, hence 65536 entries; other fonts use one byte.
    _cache.assign(font && font->isType0() ? 65536 : 256, nullptr);
    // A buffer that already has at least one step is kept, so creating another font never shrinks
    // it.
    if (contentBufferSize() < CONTENT_BUFFER_STEP) {
        releaseContentBuffer();
        reserveContentBuffer(CONTENT_BUFFER_STEP);
    }
    initGeometryOptions();
}

ObjFont::~ObjFont() {
    // The cache owns the reference that getChar obtained with new, so it is given up here.
    for (ObjChar* c : _cache)
        Object::Release(c);
    // The readers' tables point into the program; the store refers to the CFF reader.
    Object::Release(_store);
    Object::Release(_fontMatrix);
    _cff.reset();
    _trueType.reset();
}

bool ObjFont::isKind(const char* subtype) const {
    return _font && _font->subtype != ASAtomNull &&
           std::strcmp(ASAtomGetString(_font->subtype), subtype) == 0;
}

bool ObjFont::isSimpleFont() const {
    return _font && !_font->isType0();
}

bool ObjFont::loadOutlines(ObjFontSet* set, AnyInfo* info, MissingFonts missing,
                           UnusableFonts unusable) {
    const bool reportMissing = missing == MissingFonts::Reported;
    const bool reportUnusable = unusable == UnusableFonts::Reported;
    if (!_font)
        return _outlinesOk = false;
    // An invalid font ends here without a message.
    _outlinesOk = _font->valid;
    if (!_outlinesOk)
        return false;
    // Messages name the font by resource and BaseFont: resource F1 with BaseFont Arial gives "/F1
    // Arial", while a Type 3 font gives "/F1 Type3".
    const char* resource = _font->name() != ASAtomNull ? ASAtomGetString(_font->name()) : "";
    std::string description;
    if (_font->isType3())
        description = std::string("/") + resource + " Type3";
    else if (_font->baseName)
        description = std::string("/") + resource + " " + _font->baseName.get();
    else
        description = std::string("/") + resource;
    auto report = [&](int severity, uint16_t code, const std::string& text) {
        if (info)
            info->addMessage(severity, code, text.c_str(), kInfoMergeEqual);
    };
    if (isKind("Type1") || isKind("TrueType") || isKind("Type0")) {
        // The mere presence of a stream decides. If the embedded program turns out unusable, no
        // file is tried in its place.
        if (CosObjGetType(programStream(*_font)) == CosStream) {
            _outlinesOk = readEmbedded();
            if (!_outlinesOk && reportUnusable)
                report(1, 304, description);
        } else if (FILE* file = set && isKind("Type1") ? openType1File(set) : nullptr) {
            _outlinesOk = readType1File(file);
            std::fclose(file);
            if (!_outlinesOk && reportUnusable)
                report(1, 304, description);
        } else if (reportMissing) {
            // A missing program is no failure: _outlinesOk stays true, and getChar simply finds no
            // reader to build a glyph from.
            report(1, 303, description);
        }
        if (_font->needsCMap()) {
            // Starts at 1 so that a font that needs a CMap but has no set to find it with is
            // reported with 318.
            int answer = 1;
            if (set) {
                answer = _font->loadCMap(set->cmapFolder().empty() ? nullptr
                                                                   : set->cmapFolder().c_str());
                if (answer == 0)
                    return _outlinesOk;
            }
            // Overrides even a well-read program, because without the CMap the string's codes
            // cannot be turned into glyphs. This message ignores the missing and unusable
            // settings.
            _outlinesOk = false;
            std::string text = description;
            if (_font->encodingName != ASAtomNull)
                text += std::string(" <") + ASAtomGetString(_font->encodingName) + ">";
            report(1, answer == 1 ? 318 : 319, text);
        }
    } else if (isKind("MMType1")) {
        if (reportMissing)
            report(1, 305, description);
    } else if (_font->isType3()) {
        double m[6];
        _font->getFontMatrix(m);
        Object::Release(_fontMatrix);
        // The PDF order is regrouped by rows: a matrix [1 2 3 4 5 6] is passed as 1, 3, 5, 2, 4,
        // 6. The earlier matrix is released first, so loading again does not leak it.
        _fontMatrix = new ObjTrfm(m[0], m[2], m[4], m[1], m[3], m[5]);
    } else {
        // An unknown subtype is reported regardless of both settings, with severity 2 instead of
        // 1.
        _outlinesOk = false;
        report(2, 305, description);
    }
    return _outlinesOk;
}

// Tries up to three places. For Helvetica these are NimbusSans-Regular.t1 in the set's folder, a
// file named Helvetica there, and NimbusSans-Regular.t1 in the standard folder. A font outside the
// mapping is looked up only under its own name in the set's folder.
FILE* ObjFont::openType1File(ObjFontSet* set) {
    if (!set || !_font || !_font->baseName)
        return nullptr;
    const char* base = _font->baseName.get();
    const char* standard = standardFontFile(base);
    FILE* file = nullptr;
    if (!set->fontFolder().empty()) {
        if (standard)
            file = openListed(set->fontFolder(), standard);
        if (!file)
            file = openListed(set->fontFolder(), base);
    }
    if (!file && standard)
        file = openListed(standardFontFolder(), standard);
    return file;
}

bool ObjFont::readTrueTypeProgram(const uint8_t* data, int64_t length) {
    // The bytes are copied first because the reader keeps using them after the caller's buffer may
    // be gone.
    _program.assign(data, data + length);
    if (attachTrueType())
        return true;
    _program.clear();
    return false;
}

bool ObjFont::readCFFProgram(const uint8_t* data, int64_t length) {
    _program.assign(data, data + length);
    if (attachCFF())
        return true;
    _program.clear();
    return false;
}

bool ObjFont::attachTrueType() {
    bool ok = false;
    auto reader = std::make_unique<TrueTypeReader>(_program.data(), int64_t(_program.size()), &ok);
    // Refuses only a simple, non-symbolic font that has a named encoding but a program without a
    // cmap, where codes would have no route to glyphs.
    if (!ok || !(reader->hasCmap() || !_font || _font->isType0() ||
                 _font->encodingName == ASAtomNull || _font->isSymbolic()))
        return false;
    // The reader must be stored before attachCFF runs, since that method looks for an inner CFF
    // table through _trueType.
    _trueType = std::move(reader);
    if (_trueType->cff())
        return attachCFF();
    return true;
}

bool ObjFont::attachCFF() {
    // A CFF table inside a TrueType wrapper stays owned by _trueType and leaves _cff unset. Code
    // that tests _cff, such as glyphName, therefore sees only bare CFF programs.
    CFFReader* reader = _trueType ? _trueType->cff() : nullptr;
    if (!reader) {
        bool ok = false;
        _cff = std::make_unique<CFFReader>(_program.data(), int64_t(_program.size()), &ok);
        if (!ok) {
            _cff.reset();
            return false;
        }
        reader = _cff.get();
    }
    const bool type0 = _font && _font->isType0();
    Object::Release(_store);
    _store = new FontStore();
    // The key kind fixes how the store may be searched later: findByCode for Type0 fonts,
    // findByName for the others.
    _store->loadCFF(*reader, type0 ? FontStore::GlyphKeys::ByCode : FontStore::GlyphKeys::ByName);
    // Offsets 0 and 1 stand for the predefined Standard and Expert encodings, which glyphName
    // handles itself. Only a custom encoding is copied, and its table must cover all 256 codes.
    if (!type0 && reader->encodingOffset > 1 && !reader->codeToSid.empty()) {
        _codeNames.assign(256, std::string());
        for (int code = 0; code < 256; ++code) {
            const int16_t sid = reader->codeToSid[size_t(code)];
            const char* text = nullptr;
            int32_t length = 0;
            // SID 0 is .notdef and leaves the entry empty, which glyphName takes as no name. The
            // cast restores SIDs above 32767, which are negative as int16_t: -32768 becomes 32768.
            if (sid != 0 && reader->sidString(uint16_t(sid), &text, &length))
                _codeNames[size_t(code)].assign(text, size_t(length));
        }
    }
    static const double standard[6] = {0.001, 0, 0, 0.001, 0, 0};
    // The comparison is exact, and a matrix object is made only when the program departs from the
    // usual 1/1000 scale.
    if (!std::equal(reader->fontMatrix, reader->fontMatrix + 6, standard)) {
        const double* m = reader->fontMatrix;
        Object::Release(_fontMatrix);
        _fontMatrix = new ObjTrfm(m[0], m[2], m[4], m[1], m[3], m[5]);
    }
    return true;
}

double ObjFont::glyphAdvance(uint32_t code) {
    if (!_outlinesOk || code > 255)
        return 0;
    // This glyph is built with width 0 instead of the PDF's width, so it is kept out of _cache and
    // released on return.
    ObjRef<ObjChar> glyph;
    bool ok = false;
    // An OpenType font with a CFF table has both a store and a TrueType reader; the store takes
    // precedence.
    if (_store && isSimpleFont()) {
        const char* name = glyphName(code);
        const uint8_t* data = nullptr;
        int32_t length = _store->findByName(name, int32_t(std::strlen(name)), &data, nullptr);
        if (length == 0 && std::strcmp(name, ".notdef") != 0)
            length = _store->findByName(".notdef", 7, &data, nullptr);
        if (length > 0)
            glyph = ObjRef<ObjChar>::adopt(
                new ObjChar(code, 0, data, length, *_store, &ok, ObjChar::Outline::AsDrawn));
    } else if (_trueType) {
        glyph = ObjRef<ObjChar>::adopt(
            new ObjChar(trueTypeGlyph(code), 0, *_trueType, &ok, ObjChar::Outline::AsDrawn));
    }
    return glyph ? glyph->width / 100 : 0;
}

bool ObjFont::updateWidths(int first, int last) {
    if (!_outlinesOk || !(isKind("Type1") || isKind("TrueType")))
        return false;
    first = std::max(first, 0);
    last = std::min(last, 255);
    int16_t widths[256];
    // All 256 entries start from the present widths, because writeWidths receives the whole range
    // and codes outside first to last must survive. Clamping comes before the cast, as converting
    // an out-of-range double is undefined.
    for (int i = 0; i < 256; ++i)
        widths[i] = int16_t(std::clamp(_font->widths[i], -32768.0, 32767.0));
    // Adding 0.5 before the truncating cast rounds: 499.6 becomes 500.1 and is stored as 500.
    for (int code = first; code <= last; ++code)
        widths[code] = int16_t(std::clamp(glyphAdvance(uint32_t(code)) + 0.5, -32768.0, 32767.0));
    _font->writeWidths(widths, 0, 255);
    return true;
}

// Only a TrueType reader can forbid embedding; other programs answer true.
bool ObjFont::isEmbeddingAllowed() const {
    return !_trueType || _trueType->isEmbeddable();
}

int32_t ObjFont::cffUniqueId() const {
    return _cff ? _cff->uniqueId : 0;
}

// --- ObjFontSet ---

ObjFontSet::ObjFontSet(PDFFontSet* fonts, AnyInfo* info, const char* baseFolder,
                       MissingFonts missing, UnusableFonts unusable) {
    if (baseFolder && *baseFolder)
        findFontResourceFolders(baseFolder, _fontFolder, _cmapFolder);
    if (!fonts)
        return;
    for (int i = 0; i < fonts->count(); ++i) {
        PDFFont* font = fonts->font(i);
        // A font equal to one already added gets no second object, so it is loaded and reported
        // once.
        if (!font || find(font))
            continue;
        ObjRef<ObjFont> f = ObjRef<ObjFont>::adopt(new ObjFont(font));
        _fonts.Add(f.get());
    }
    for (int32_t i = 0; i < _fonts.count(); ++i)
        at(i)->loadOutlines(this, info, missing, unusable);
}

ObjFontSet::~ObjFontSet() = default;

// The returned pointer is borrowed from the set and must not be used after clear(). A font already
// present is returned without loading or reporting again.
ObjFont* ObjFontSet::addFont(PDFFont* font, AnyInfo* info, MissingFonts missing,
                             UnusableFonts unusable) {
    if (!font)
        return nullptr;
    if (ObjFont* found = find(font))
        return found;
    ObjRef<ObjFont> f = ObjRef<ObjFont>::adopt(new ObjFont(font));
    _fonts.Add(f.get());
    f->loadOutlines(this, info, missing, unusable);
    return f.get();
}

void ObjFontSet::addFonts(PDFFontSet& fonts, AnyInfo* info, MissingFonts missing,
                          UnusableFonts unusable) {
    for (int i = 0; i < fonts.count(); ++i)
        addFont(fonts.font(i), info, missing, unusable);
}

ObjFont* ObjFontSet::find(const PDFFont* font) const {
    if (!font)
        return nullptr;
    for (int32_t i = 0; i < _fonts.count(); ++i) {
        ObjFont* f = at(i);
        const PDFFont* other = f->font();
        if (other == font)
            return f;
        if (!other || !font->isSameFont(*other, PDFFont::FontIdentity::EqualContents))
            continue;
        // Equal descriptions share a font object only with the same program (or none) and
        // the same Differences: else one font would draw with the other's glyphs.
        const CosObj a = programStream(*font), b = programStream(*other);
        const bool noProgram = CosObjGetType(a) == CosNull && CosObjGetType(b) == CosNull;
        if ((noProgram || CosObjEqual(a, b)) && sameDifferences(*font, *other))
            return f;
    }
    return nullptr;
}

// The folders stay set, so fonts added afterwards are looked up in the same places.
void ObjFontSet::clear() {
    _fonts.clear();
}
