/*
 * Keeps the font choice for a barcode's text (name, character set, code range and writing mode),
 * builds a PDF font from it for a given document, and encodes and measures text with that font.
 * LoadFont tries several sources in a fixed order and stores the result in pdfFont_, which copies
 * of the object share. Changing the name or the character set drops that font, so it has to be
 * loaded again. Text arrives as UTF-8 and becomes one-byte codes or, for the sets 1 to 5, the
 * codes from EncodeMultiByte. Settings are stored under keys that end in the barcode type number.
 */
#include "marks/barcode_font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/object.h"
#include "base/text_convert.h"
#include "graphics/obj_font.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/cjk_font_name.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// Twelve of the fourteen standard PDF fonts: Symbol and ZapfDingbats are left out, so they are
// treated like any installed font.
const char* const kBase14[12] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic"};

// Example: "BCFtNm" and type 7 give "BCFtNm7", so each barcode type has its own font settings.
std::string key(const char* name, int type) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d", name, type);
    return buf;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Single-byte codes of a UTF-8 text in the code page of the set (unmappable as '?').
std::string toCodePage(int codePage, std::string_view utf8) {
    // The result has one byte per UTF-16 unit, so a character outside the basic plane takes two
    // codes.
    const std::u16string u = utf8ToUtf16(utf8);
    std::string out(u.size() + 1, '\0');
    std::vector<uint16_t> units(u.begin(), u.end());
    initFontEncodings().unicodeToCodePage(codePage, units.data(), int(units.size()),
                                          reinterpret_cast<unsigned char*>(out.data()));
    out.resize(u.size());
    return out;
}

// The two-byte codes' single UTF-16 units of a Type 0 font's ToUnicode map (bfchar and
// bfrange entries; a section ends early at a range onto an array or a multi-unit target) into
// unicode (room for 65536 codes); 65536, or 0 without a readable map.
int readToUnicode(CosObj font, std::vector<char16_t>& unicode) {
    std::vector<char> data;
    bool read = false;
    // An exception while the map is read counts the same as having no map.
    DURING
    const CosObj map = dictGet(font, "ToUnicode");
    read = CosObjGetType(map) == CosStream && pdfReadStreamData(map, data, 4u << 20);
    HANDLER
    read = false;
    END_HANDLER
    if (!read)
        return 0;
    const std::string text(data.begin(), data.end());
    // Reads the next "<...>" token as a hexadecimal number and moves the position behind it. On
    // failure the position may be left at npos, which the end of the section loop corrects.
    auto hex = [&](size_t& at, long& value) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos || text[at] != '<')
            return false;
        // Up to eight digits are accepted. <D83DDE00> parses, but its value is above 0xFFFF, so
        // the loop below stores nothing for it. A longer token or an opening bracket ends the
        // section.
        const size_t end = text.find('>', at);
        if (end == std::string::npos || end - at > 9)
            return false;
        value = std::strtol(text.substr(at + 1, end - at - 1).c_str(), nullptr, 16);
        at = end + 1;
        return true;
    };
    // Single entries are read before ranges, so where both name a code, the range wins.
    for (const bool ranges : {false, true}) {
        const std::string begin = ranges ? "beginbfrange" : "beginbfchar";
        const std::string end = ranges ? "endbfrange" : "endbfchar";
        for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
            at += begin.size();
            // Without an end keyword, the section reaches to the end of the text.
            const size_t stop = std::min(text.find(end, at), text.size());
            long lo = 0, hi = 0, to = 0;
            while (at < stop && hex(at, lo) && (!ranges || hex(at, hi)) && hex(at, to)) {
                if (!ranges)
                    hi = lo;
                // Example: <0010> <0012> <0041> maps the codes 0x10 to 0x12 to A, B and C. Both
                // limits keep a broken range inside the 65536 entries.
                for (long code = lo; code <= hi && code < 0x10000 && to + (code - lo) < 0x10000;
                     ++code)
                    unicode[size_t(code)] = char16_t(to + (code - lo));
            }
            at = stop;
        }
    }
    return 0x10000;
}

const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

// There is one line more than there are line feeds: "a\n" gives "a" and an empty line, and an
// empty text gives one empty line.
std::vector<std::u16string> splitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(u'\n', start);
        lines.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
        if (end == std::u16string::npos)
            return lines;
        start = end + 1;
    }
}

// Gives -1 for sets without a single-byte code page, such as 1 to 5 and 99. The set 6 shares page
// 0.
int BarcodeCharSetCodePage(int charSet) {
    if (charSet == 0 || charSet == 6)
        return 0;
    if (charSet >= 7 && charSet <= 15)
        return charSet;
    return -1;
}

BarcodeFont::BarcodeFont(const char* name) {
    SetName(name);
}

void BarcodeFont::Assign(const BarcodeFont& other) {
    // A font loaded here survives when set, name and range agree. Otherwise the other object's
    // font is taken over by pointer, not copied.
    if (charSet_ != other.charSet_ || name_ != other.name_ || first_ != other.first_ ||
        last_ != other.last_)
        pdfFont_.reset();
    if (!pdfFont_) {
        pdfFont_ = other.pdfFont_;
        fontDoc_ = other.fontDoc_;
    }
    charSet_ = other.charSet_;
    name_ = other.name_;
    first_ = other.first_;
    last_ = other.last_;
    writingMode_ = other.writingMode_;
}

// The loaded font is left out, so an object compares equal before and after LoadFont as long as
// its settings stay the same.
bool BarcodeFont::IsEqual(const BarcodeFont& other) const {
    return charSet_ == other.charSet_ && first_ == other.first_ && last_ == other.last_ &&
           writingMode_ == other.writingMode_ && name_ == other.name_;
}

bool BarcodeFont::IsBase14Name(const char* name) {
    if (!name)
        return false;
    for (const char* n : kBase14)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

const char* BarcodeFont::DefaultFontName(int charSet) {
    return GetCJKFontName(charSet);
}

// The key has to name everything that LoadFont's result depends on, or two different fonts would
// get the same key. Example: Helvetica in set 0 with the range 32 to 126 gives
// "Font/Helvetica/32/126".
std::string BarcodeFont::RunKey(int charSet, const char* cjkFontPath) const {
    // As LoadFont decides: the set 0 with a standard name builds the same font every time.
    const int c = charSet == 99 ? (charSet_ == 99 ? 0 : charSet_) : charSet;
    if (c == 0 && IsBase14Name(name_.c_str())) {
        // The same clamping as in LoadFont, so the key states the range the font really gets. A
        // range of 200 to 100 becomes 200 to 200.
        const int first = std::clamp(first_, 0, 255), last = std::clamp(last_, first, 255);
        return "Font/" + name_ + "/" + std::to_string(first) + "/" + std::to_string(last);
    }
    // Any other font is made from what LoadFont reads: the name, both sets, the range (a code
    // page's upper half takes the glyphs' widths), the writing direction and the CJK font file.
    std::string key = "Installed/" + name_;
    for (const int v : {charSet_, c, first_, last_, GetWritingMode()})
        key += "/" + std::to_string(v);
    return key + "/" + (cjkFontPath ? cjkFontPath : "");
}

bool BarcodeFont::LoadFont(PDDoc doc, const char* cjkFontPath, int charSet) {
    if (!doc)
        return false;
    // An argument of 99 with the own set 8 gives 8; when both are 99 the result is 0. Any other
    // argument wins over the own set.
    const int c = charSet == 99 ? (charSet_ == 99 ? 0 : charSet_) : charSet;
    // With the own set 99 the set may change from one call to the next, so a font built for
    // another set must go before the reuse test below can return it.
    if (charSet_ == 99 && pdfFont_ && pdfFont_->getCJKEncoding() != c)
        pdfFont_.reset();
    CosDoc cos = PDDocGetCosDoc(doc);
    const std::string fallback = DefaultFontName(c);
    const bool standard = c == 0 && IsBase14Name(name_.c_str());
    // The font file is used only while the name is still the set's default; any other name goes to
    // the installed fonts.
    const bool cjk = c >= 1 && c <= 4 && name_ == fallback;
    if (GetFontForDocument(doc))
        return true;
    fontDoc_ = cos;
    if (standard) {
        int16_t widths[256];
        initFontEncodings().getStandardWidths(name_.c_str(), widths);
        const int first = std::clamp(first_, 0, 255), last = std::clamp(last_, first, 255);
        // The width array is passed from the first code on, so that its first entry belongs to
        // that code.
        auto f = std::make_shared<PDFFont>(cos, name_.c_str(), "WinAnsiEncoding", widths + first,
                                           first, last);
        if (f->valid)
            pdfFont_ = f;
        return bool(pdfFont_);
    }
    // A font file that can't be used isn't an error; the installed fonts are tried next.
    if (cjk && cjkFontPath && *cjkFontPath && LoadCJKFont(cos, cjkFontPath, c))
        return true;
    if (LoadSystemFont(cos, name_.c_str(), c))
        return true;
    // A name the system lacks (Arial, Leelawadee, Wingdings) is drawn in its installed stand-in;
    // the stored name stays, so settings and descriptions keep the user's choice.
    if (const char* stand = substituteFontName(name_.c_str());
        stand && LoadSystemFont(cos, stand, c))
        return true;
    // The set's default font stands in for a font that is not installed.
    if (name_ == fallback)
        return false;
    name_ = fallback;
    return LoadFont(doc, cjkFontPath, 99);
}

// Stores the font only on success. Exceptions are turned into false, so LoadFont can go on to its
// next source.
bool BarcodeFont::LoadSystemFont(CosDoc cos, const char* name, int charSet) {
    try {
        auto f = std::make_shared<PDFFont>(cos, name, charSet, GetWritingMode() != 0);
        if (!f->valid)
            return false;
        // The upper half of a code page takes its widths from the glyphs the font draws there.
        if (charSet > 6 && last_ >= 128) {
            // If the outlines can't be loaded, the font is still accepted and keeps the widths it
            // was built with.
            ObjRef<ObjFont> outlines = ObjRef<ObjFont>::adopt(new ObjFont(f.get()));
            if (outlines->loadOutlines(nullptr, nullptr, MissingFonts::Reported,
                                       UnusableFonts::Reported))
                outlines->updateWidths(128, 255);
        }
        pdfFont_ = f;
        return true;
    } catch (...) {
    }
    return false;
}

// The font file has one page per character set, set 1 on the first page. The first font dictionary
// in that page's resources is taken.
bool BarcodeFont::LoadCJKFont(CosDoc cos, const char* path, int charSet) {
    AnyInfo info;
    PDFTool source(FilePath(path), &info);
    if (!source.getPDDoc() || info.hasErrors() || source.numPages() < charSet)
        return false;
    std::shared_ptr<PDFFont> font;
    DURING
    PageHolder page(source.getPDDoc(), charSet - 1);
    for (const PDFEntry& e : pdfEntries(dictGet(PDPageGetCosResources(page.get()), "Font"))) {
        if (CosObjGetType(e.value) != CosDict)
            continue;
        // The font is copied into the target document before its encoding is changed, so the
        // source file's object stays as it was.
        CosObj copy = pdfCopyObject(cos, e.value);
        // The file's fonts are horizontal; vertical writing takes the CMap's vertical twin.
        const CosObj encoding = dictGet(copy, "Encoding");
        if (charSet <= 3 && !IsHorizontal() && CosObjGetType(encoding) == CosName) {
            std::string cmap = ASAtomGetString(CosNameValue(encoding));
            // Only a name ending in "-H" is changed, for instance "UniGB-UCS2-H" to
            // "UniGB-UCS2-V".
            if (cmap.size() > 2 && cmap.compare(cmap.size() - 2, 2, "-H") == 0) {
                cmap.back() = 'V';
                CosDictPutKeyString(copy, "Encoding",
                                    CosNewName(cos, false, ASAtomFromString(cmap.c_str())));
            }
        }
        font = std::make_shared<PDFFont>(ASAtomNull, copy);
        break;
    }
    HANDLER
    font.reset();
    END_HANDLER
    if (!font || !font->valid)
        return false;
    pdfFont_ = font;
    fontDoc_ = cos;
    return true;
}

// The pointer returned belongs to this object and is good only until the font is replaced. Without
// a document, the loaded font is returned whichever document it lives in.
PDFFont* BarcodeFont::GetFontForDocument(PDDoc doc) {
    if (!pdfFont_ || !doc)
        return pdfFont_.get();
    CosDoc cos = PDDocGetCosDoc(doc);
    if (CosObjGetDoc(pdfFont_->object()) == cos) {
        fontDoc_ = cos;
        return pdfFont_.get();
    }
    // A font from another document is copied into this one and takes the old one's place here;
    // objects sharing the old font keep it. If copying fails, the result is null, and LoadFont
    // then builds a new font.
    std::shared_ptr<PDFFont> font;
    DURING
    CosObj copy = pdfCopyObject(cos, pdfFont_->object());
    if (CosObjGetType(copy) == CosDict)
        font = std::make_shared<PDFFont>(ASAtomNull, copy);
    HANDLER
    font.reset();
    END_HANDLER
    pdfFont_ = font && font->valid ? font : nullptr;
    fontDoc_ = cos;
    return pdfFont_.get();
}

// Maps each UTF-16 unit to a two-byte code, with 0 for no code. The table is built once per loaded
// font and needs pdfFont_ to be set.
const std::vector<uint16_t>& BarcodeFont::InverseToUnicode() const {
    if (inverseFont_ == pdfFont_.get() && inverse_)
        return *inverse_;
    auto inverse = std::make_shared<std::vector<uint16_t>>(0x10000, 0);
    // All 65536 codes are laid out high byte first and decoded in one call, so that a position in
    // the result is the code itself.
    std::vector<unsigned char> all(2 * 0x10000);
    for (size_t code = 0; code < 0x10000; ++code) {
        all[2 * code] = static_cast<unsigned char>(code >> 8);
        all[2 * code + 1] = static_cast<unsigned char>(code & 0xFF);
    }
    std::vector<char16_t> unicode(0x10000 + 1, 0);
    int n = pdfFont_->decodeToUnicode(all.data(), int(all.size()), unicode.data());
    if (n <= 0)
        n = readToUnicode(pdfFont_->object(), unicode);
    // Runs from the highest code down to 1. If the codes 5 and 9 both mean A, 9 is written first
    // and 5 replaces it. Code 0 is skipped because 0 marks a missing entry.
    for (int code = n; code-- > 1;) // the lowest code wins
        if (unicode[size_t(code)])
            (*inverse)[unicode[size_t(code)]] = uint16_t(code);
    inverse_ = inverse;
    inverseFont_ = pdfFont_.get();
    return *inverse_;
}

bool BarcodeFont::HasMacRomanEuro() const {
    return charSet_ == 0 && pdfFont_ && pdfFont_->hasMacRomanEuro();
}

// Tries the font's own Unicode encoding first, then the reversed ToUnicode map, then the code page
// of the set.
std::string BarcodeFont::EncodeMultiByte(const std::u16string& line, int set) const {
    if (line.empty())
        return {};
    if (pdfFont_ && pdfFont_->canEncodeUnicode()) {
        std::string out(4 * line.size() + 1, '\0');
        const int n = pdfFont_->encodeUnicode(line.data(), int(line.size()), out.data());
        if (n > 0) {
            out.resize(size_t(n));
            return out;
        }
    }
    // A two-byte font without a Unicode encoding of its own, such as the Unicode page of the CJK
    // font file: its ToUnicode map read backwards. Its codes are no code page's bytes.
    if (pdfFont_ && pdfFont_->isType0() && pdfFont_->isIdentityEncoded()) {
        const std::vector<uint16_t>& codes = InverseToUnicode();
        // Characters the font lacks are drawn as a question mark, or as code 0 if that is missing
        // too.
        const uint16_t missing = codes['?'];
        std::string out;
        for (char16_t u : line) {
            const uint16_t code = codes[u] ? codes[u] : missing;
            out += char(code >> 8);
            out += char(code & 0xFF);
        }
        return out;
    }
    const std::wstring wide(line.begin(), line.end());
    std::string out(4 * line.size() + 1, '\0');
    const int n = textToNarrow(set, wide.c_str(), int(wide.size()), out.data(), int(out.size()));
    // A negative count becomes an empty string.
    out.resize(size_t(std::max(n, 0)));
    return out;
}

void BarcodeFont::SetFromPDFFont(const PDFFont& font) {
    const int cjk = font.getCJKEncoding();
    // The set 99 is kept, since it means that the set is chosen from the text.
    if (charSet_ != 99 && cjk >= 0 && cjk <= 5)
        charSet_ = cjk;
    const char* encoding =
        font.encodingName != ASAtomNull ? ASAtomGetString(font.encodingName) : nullptr;
    // The encoding name is passed along so that SetName can cut it off the end of the font name.
    SetName(font.baseName ? font.baseName.get() : "", encoding);
    // Must follow SetName, which drops the loaded font when the name changes.
    pdfFont_ = std::make_shared<PDFFont>(font);
    fontDoc_ = CosObjGetDoc(font.object());
    const CosObj dict = font.object();
    const CosObj first = CosDictGetKeyString(dict, "FirstChar");
    const CosObj last = CosDictGetKeyString(dict, "LastChar");
    if (CosObjGetType(first) == CosInteger && CosObjGetType(last) == CosInteger)
        SetCharRange(CosIntegerValue(first), CosIntegerValue(last));
}

void BarcodeFont::SetName(const char* name, const char* suffix) {
    std::string n = name ? name : "";
    // Removes a subset prefix: "ABCDEF+Arial" becomes "Arial".
    if (n.size() > 7 && n[6] == '+')
        n.erase(0, 7);
    if (n == "Times Roman")
        n = "Times-Roman";
    if (suffix && *suffix) {
        const size_t s = std::strlen(suffix);
        // The separator before the suffix goes too: "Song-GBK-EUC-H" with the suffix "GBK-EUC-H"
        // leaves "Song".
        if (n.size() > s + 1 && n.compare(n.size() - s, s, suffix) == 0)
            n.erase(n.size() - s - 1);
    }
    if (n != name_)
        pdfFont_.reset();
    name_ = n;
}

// Setting the current set again does nothing, even with another name. A real change replaces the
// font name, so a name of one's own has to be set afterwards.
void BarcodeFont::SetCharSet(int index, const char* name) {
    if (index == charSet_)
        return;
    charSet_ = index;
    pdfFont_.reset();
    // Mode 2 belongs to the sets 11 and 12: entering them selects it, and leaving them turns it
    // back into 1.
    if (index == 11 || index == 12)
        writingMode_ = 2;
    else if (writingMode_ == 2)
        writingMode_ = 1;
    name_ = name && *name ? name : DefaultFontName(index);
}

// Limits the stored mode to what the current set allows. The value 0 survives for the sets 1, 2, 3
// and 5 alone; sets outside these and 11 and 12 give 1.
int BarcodeFont::GetWritingMode() const {
    if (charSet_ == 11 || charSet_ == 12)
        return writingMode_ == 0 ? 2 : writingMode_;
    if (charSet_ == 1 || charSet_ == 2 || charSet_ == 3 || charSet_ == 5)
        return writingMode_ == 2 ? 1 : writingMode_;
    return 1;
}

// Applies the same limits when storing, so the character set must be set first: 0 given while the
// set is 0 is stored as 1.
void BarcodeFont::SetWritingMode(int mode) {
    int m = mode;
    if (charSet_ == 11 || charSet_ == 12)
        m = m == 0 ? 2 : m;
    else if (charSet_ == 1 || charSet_ == 2 || charSet_ == 3 || charSet_ == 5)
        m = m == 2 ? 1 : m;
    else
        m = 1;
    writingMode_ = m;
}

// Reads the style from the name: 1 bold, 2 italic, 3 both. The combined forms come first because
// "-BoldItalic" also contains "-Bold".
int BarcodeFont::GetStyle() const {
    auto has = [&](const char* s) { return name_.find(s) != std::string::npos; };
    if (has("-BoldIt") || has(",BoldIt") || has("-BoldOb") || has(",BoldOb"))
        return 3;
    if (has("-Bold") || has(",Bold"))
        return 1;
    if (has("-Italic") || has(",Italic") || has("-Oblique") || has(",Oblique"))
        return 2;
    return 0;
}

// The heights are in thousandths of the font size: 718 at size 10 gives 7.18.
double BarcodeFont::GetCapHeight(double size) const {
    int cap = 718;
    if (charSet_ == 1 || charSet_ == 3 || charSet_ == 5)
        cap = 737;
    else if (charSet_ == 2)
        cap = 742;
    return cap * size / 1000.0;
}

std::string BarcodeFont::GetDisplayName() const {
    if (startsWith(name_, "Helvetica"))
        return "Arial";
    if (startsWith(name_, "Courier"))
        return "Courier New";
    if (startsWith(name_, "Times-Roman"))
        return "Times New Roman";
    // Drops the style part, so "Verdana,Bold" shows as "Verdana".
    size_t cut = name_.find('-');
    if (cut == std::string::npos)
        cut = name_.find(',');
    std::string n = name_.substr(0, cut);
    return n.empty() ? "Arial" : n;
}

// Picks the set that lacks the fewest characters of the text. Plain ASCII lacks none anywhere, so
// it gets set 0.
int BarcodeFont::DetectCharSet(const std::u16string& text) {
    static const int kOrder[] = {0, 7, 13, 8, 9, 10};
    FontEncodings& enc = initFontEncodings();
    int best = 0;
    size_t bestMissing = SIZE_MAX;
    for (int set : kOrder) {
        enc.loadCodePage(set);
        const uint8_t* table = enc.fromUnicode[set].get();
        size_t missing = 0;
        for (char16_t c : text)
            if (c >= 128 && (!table || !table[c]))
                ++missing;
        // On a tie the earlier set in kOrder stays, so the order of that list is a ranking.
        if (missing < bestMissing) {
            best = set;
            bestMissing = missing;
        }
        if (missing == 0)
            break;
    }
    return best;
}

// The width of the widest line, in the unit of size. The spacing counts only for vertical columns;
// a length of 0 or less means the text ends at its null byte.
double BarcodeFont::GetTextWidth(double size, const char* text, int length, double spacing) const {
    if (!text)
        return 0;
    std::string_view t(text, length > 0 ? size_t(length) : std::strlen(text));
    int set = charSet_;
    if (set == 99)
        set = DetectCharSet(utf8ToUtf16(t));
    if (set >= 1 && set <= 5) {
        if (!pdfFont_)
            return 0;
        // Vertical columns stand side by side, one per line.
        if (!IsHorizontal())
            return size + size * spacing * double(std::count(t.begin(), t.end(), '\n'));
        double widest = 0;
        for (const std::u16string& line : splitLines(utf8ToUtf16(t))) {
            const std::string codes = EncodeMultiByte(line, set);
            widest = std::max(
                widest, getTextWidth(pdfFont_.get(), bytesOf(codes), int(codes.size()), size));
        }
        return widest;
    }
    const bool standard = set == 0 && IsBase14Name(name_.c_str());
    const bool loaded = pdfFont_ && !(set >= 1 && set <= 5);
    // Without a loaded PDF font only the standard fonts of the Western set have widths.
    if (!standard && !loaded)
        return 0;
    std::string codes(t);
    const int page = BarcodeCharSetCodePage(set);
    // Plain ASCII has the same codes in either form. Other text must be converted, or each UTF-8
    // byte of a character would add a width of its own.
    if (page >= 0 && (last_ > 127 || !isPlainAscii(t)))
        codes = toCodePage(page, t);
    double widths[256];
    if (standard && !pdfFont_) {
        int16_t w[256];
        initFontEncodings().getStandardWidths(name_.c_str(), w);
        for (int i = 0; i < 256; ++i)
            widths[i] = w[i];
    } else {
        for (int i = 0; i < 256; ++i)
            widths[i] = pdfFont_->getCodeWidth(uint16_t(i));
    }
    double widest = 0, line = 0;
    // Read as unsigned, since codes from 128 up would otherwise be negative indexes.
    for (unsigned char c : codes) {
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        line += widths[c];
    }
    widest = std::max(widest, line);
    // Example: "AB" in Helvetica is 667 + 667 = 1334 units, which is 13.34 at size 10.
    return widest * size / 1000.0;
}

double BarcodeFont::GetTextHeight(double size, const char* text, int length, double spacing) const {
    const size_t n = text ? (length > 0 ? size_t(length) : std::strlen(text)) : 0;
    if (IsHorizontal()) {
        // Example: three lines at size 10 with a spacing of 1.2 give 10 + 10 * 1.2 * 2 = 34.
        const auto feeds = n ? std::count(text, text + n, '\n') : 0;
        return size + size * spacing * double(feeds);
    }
    // Without a font or text, one character height is assumed for vertical writing.
    if (!pdfFont_ || n == 0)
        return size;
    const std::u16string u = utf8ToUtf16(std::string_view(text, n));
    const int set = charSet_ == 99 ? DetectCharSet(u) : charSet_;
    double longest = 0;
    for (const std::u16string& line : splitLines(u)) {
        const std::string codes = EncodeMultiByte(line, set);
        longest = std::max(longest,
                           getTextHeight(pdfFont_.get(), bytesOf(codes), int(codes.size()), size));
    }
    return longest;
}

// The order matters: SetCharSet replaces the name and may change the mode, and SetWritingMode
// judges by the set. A missing key changes nothing, and WriteSettings leaves out set 0 and mode 1,
// so the object should hold those beforehand.
void BarcodeFont::ReadSettings(const ConfigFile& settings, int type) {
    int32_t v = 0;
    if (settings.GetLong(key("BCFtChS", type).c_str(), v) == ConfigFile::kOk)
        SetCharSet(std::max(0, int(v)), nullptr);
    const char* s = nullptr;
    if (settings.GetString(key("BCFtNm", type).c_str(), &s) == ConfigFile::kOk && s)
        SetName(s);
    if (settings.GetString(key("BCFtCR", type).c_str(), &s) == ConfigFile::kOk && s) {
        // The range is taken only when both numbers can be read.
        int a = 0, b = 0;
        if (std::sscanf(s, "%d %d", &a, &b) == 2)
            SetCharRange(a, b);
    }
    if (settings.GetLong(key("BCFtWM", type).c_str(), v) == ConfigFile::kOk)
        SetWritingMode(int(v));
}

// Values that needn't be stored are removed rather than skipped, so an older entry under the same
// key can't come back at the next reading.
void BarcodeFont::WriteSettings(ConfigFile& settings, int type) const {
    const std::string cs = key("BCFtChS", type);
    if (charSet_ == 0)
        settings.Remove(cs.c_str());
    else
        settings.SetLong(cs.c_str(), charSet_);
    settings.SetString(key("BCFtNm", type).c_str(), name_.c_str());
    const std::string cr = key("BCFtCR", type);
    // For the sets 1 to 5 no code range is kept.
    if (charSet_ >= 1 && charSet_ <= 5) {
        settings.Remove(cr.c_str());
    } else {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%d %d", first_, last_);
        settings.SetString(cr.c_str(), buf);
    }
    const std::string wm = key("BCFtWM", type);
    // Compares and stores the limited mode, not the raw field, so the file holds only what the set
    // allows.
    if (GetWritingMode() == 1)
        settings.Remove(wm.c_str());
    else
        settings.SetLong(wm.c_str(), GetWritingMode());
}
