/*
 * Writes report pages into an open document: operators for text, shapes and images collect in a
 * buffer, and finishPage turns it into a content stream with its resources. Attaching reads the
 * fonts, icons and cursor already in the document, so that writing can go on where the last page
 * ended. The cursor x_, y_ and the text state follow the operators written, and later moves are
 * computed from them. Text methods open a text object when needed, graphics methods close it
 * first. A page is finished before the next is begun, since the buffer goes to whatever page is
 * current.
 */
#include "pdf/doc/report_page_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/code_page.h"
#include "base/fixed_point.h"
#include "base/mac_roman.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/cjk_font_name.h"
#include "pdf/fonts/cjk_subset.h"
#include "pdf/fonts/pdf_cmap.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

// Asked about a valid language font before it is used. Null accepts the font; a false answer sends
// loadLanguageFont to the font file.
ReportFontPreparer gPreparer = nullptr;
// Null means the system clock.
ReportClock gReportClock = nullptr;

// attach looks for the icons of a reopened page under these same names, so changing them cuts off
// documents already written.
const char* const kIconNames[4] = {"Im0", "Im1", "Im2", "Im3"};

bool isEmpty(const char* text) {
    return !text || !*text;
}

// The writer's numbers: 2 (or 3) decimals with trailing zeros and point dropped.
std::string real(double x, int decimals) {
    char buffer[48];
    const int n = formatReal(buffer, x, decimals, TrailingBlank::Omitted);
    return std::string(buffer, static_cast<size_t>(n));
}

// Languages whose one font is the first of the set, whatever name or encoding is asked.
bool usesLanguageFont(int language) {
    // Language 8 is left out, in step with selectReportFont, which gives it WinAnsiEncoding.
    return language == 5 || language == 6 || language == 7 || (language >= 9 && language <= 12);
}

// A Type 0 font whose codes are the UTF-16 values themselves (the Unicode font of the font
// file: Identity-H over an Identity ordering).
bool hasUnicodeCodes(const PDFFont& font) {
    // Identity-H alone says that the codes are CIDs. The ordering is needed too, because over a
    // CJK collection a CID is a number of that collection and not a character.
    if (!font.isType0() || font.encodingName != ASAtomFromString("Identity-H"))
        return false;
    std::string ordering;
    return font.getOrdering(ordering) > 0 && ordering == "Identity";
}

// UTF-8 text as characters; a byte that starts no well-formed sequence is a Windows-1252
// character of its own.
std::wstring decodeReportText(const char* text, int length) {
    // Gives one wide character for each code point, without surrogate pairs. A malformed sequence
    // costs one byte at a time, so a broken lead byte does not swallow the good characters behind
    // it.
    std::wstring out;
    const auto* b = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length;) {
        const unsigned char c = b[i];
        // The lead byte gives the length; continuation bytes and bytes from 0xF8 up give 0. E2 82
        // AC has length 3 and starts v at 2; the next bytes make it 0x82 and then 0x20AC, the euro
        // sign.
        const int n = c < 0x80             ? 1
                      : (c & 0xE0) == 0xC0 ? 2
                      : (c & 0xF0) == 0xE0 ? 3
                      : (c & 0xF8) == 0xF0 ? 4
                                           : 0;
        uint32_t v = n == 1 ? c : n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        bool whole = n > 0 && i + n <= length;
        for (int k = 1; whole && k < n; ++k) {
            whole = (b[i + k] & 0xC0) == 0x80;
            v = (v << 6) | (b[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and values past 0x10FFFF are refused: C0 80 would give 0,
        // below the least value 0x80 for two bytes. Single bytes skip this test, as their least
        // value is not set here.
        const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (whole && n > 1 && (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)))
            whole = false;
        if (!whole) {
            const std::wstring one = languageToWide(0, std::string_view(text + i, 1));
            out.push_back(one.empty() ? L'?' : one[0]);
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(v));
        i += n;
    }
    return out;
}

// The page of the font file whose fallback font shows a character: 0 Chinese (the ideographs
// and CJK symbols), 1 Japanese (kana), 2 Korean (Hangul), 3 the Unicode font (the rest).
int fallbackPageOf(wchar_t c) {
    // The kana test must come before the Chinese one: 31F0 to 31FF and the half-width kana FF66 to
    // FF9F also lie inside the Chinese ranges and would be taken there.
    const uint32_t u = static_cast<uint32_t>(c);
    if ((u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F) ||
        (u >= 0xAC00 && u <= 0xD7AF))
        return 2;
    if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) ||
        (u >= 0xFF66 && u <= 0xFF9F))
        return 1;
    if ((u >= 0x2E80 && u <= 0x2FDF) || (u >= 0x3000 && u <= 0x303F) ||
        (u >= 0x3190 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
        (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF) ||
        (u >= 0x20000 && u <= 0x2FFFF))
        return 0;
    return 3;
}

} // namespace

void setReportFontPreparer(ReportFontPreparer preparer) {
    gPreparer = preparer;
}

void setReportClock(ReportClock clock) {
    gReportClock = clock;
}

std::time_t reportNow() {
    return gReportClock ? gReportClock() : std::time(nullptr);
}

// right_ and top_ are page coordinates, not margins: a page 595 wide with a right margin of 40 has
// right_ 555. Header and footer distances are kept as given.
PDFPageWriter::PDFPageWriter(PDFTool* tool, double pageWidth, double pageHeight, double leftMargin,
                             double rightMargin, double bottomMargin, double topMargin,
                             double footerDistance, double headerDistance)
    : left_(leftMargin), bottom_(bottomMargin), right_(pageWidth - rightMargin),
      top_(pageHeight - topMargin), footer_(footerDistance), header_(headerDistance) {
    box_[2] = pageWidth;
    box_[3] = pageHeight;
    fonts_ = std::make_unique<PDFFontSet>(10);
    state_ = std::make_unique<PDFTextState>();
    const std::string folder = tool ? tool->getTempFolder().osPath() : std::string();
    buffer_ = std::make_unique<PDFContentBuf>(folder.c_str(), kBufferSize);
    // Comes last because attach clears the font set and resets the text state, which must exist by
    // then.
    attach(tool);
}

PDFPageWriter::~PDFPageWriter() = default;

int PDFPageWriter::fontCount() const {
    return fonts_->count();
}

// Binds the writer to a document, or to none, and drops what belonged to the former one. font_,
// the fallbacks and the keys of shownCodes_ point into the font set, so they are cleared together
// with it.
void PDFPageWriter::attach(PDFTool* tool) {
    tool_ = tool;
    font_ = nullptr;
    fonts_->clear();
    shownCodes_.clear();
    // The fallback fonts went with the font set: the new document loads its own when it needs
    // them.
    for (int i = 0; i < 4; ++i) {
        fallbacks_[i] = nullptr;
        fallbackTried_[i] = false;
    }
    for (auto& icon : icons_)
        icon.reset();
    background_.reset();
    textOpen_ = false;
    state_->reset();
    // The last page becomes the current one; a document without pages gives -1, as no document
    // does.
    page_ = tool_ ? tool_->numPages() - 1 : -1;
    if (!tool_ || page_ < 0)
        return;
    PDDoc doc = tool_->getPDDoc();
    // The fonts of all pages are read so that setFont can reuse them and nameFont can avoid their
    // names. Each page has its own handler: one that cannot be read is skipped and the others
    // still count.
    for (int32_t i = 0; i <= page_; ++i) {
        DURING
        PageHolder page(doc, i);
        fonts_->readPage(page.get(), {});
        HANDLER
        END_HANDLER
    }
    DURING
    PageHolder page(doc, page_);
    CosObj pageObj = page.obj();
    CosObj contents = pdfDictGet(pageObj, "Contents");
    // finishPage appends its stream at the end of the array, so the last stream is the one that
    // holds the cursor.
    if (CosObjGetType(contents) == CosArray && CosArrayLength(contents) > 0)
        contents = CosArrayGet(contents, CosArrayLength(contents) - 1);
    if (CosObjGetType(contents) == CosStream) {
        // Two numbers, x and y, stored by finishPage. Without the entry the cursor keeps its
        // former values.
        CosObj cursor = pdfDictGet(CosStreamDict(contents), "KRVS_CPT");
        if (CosObjGetType(cursor) == CosArray && CosArrayLength(cursor) == 2) {
            x_ = pdfGetNumber(CosArrayGet(cursor, 0));
            y_ = pdfGetNumber(CosArrayGet(cursor, 1));
        }
    }
    CosObj resources = pdfDictGet(pageObj, "Resources");
    CosObj xobjects = pdfDictGet(resources, "XObject");
    if (CosObjGetType(xobjects) == CosDict) {
        // Icons found here are used again as they are, so a reopened document can draw them
        // without another loadIcons.
        for (int i = 0; i < 4; ++i) {
            CosObj icon = pdfDictGet(xobjects, kIconNames[i]);
            if (CosObjGetType(icon) == CosStream)
                icons_[i] = std::make_unique<PDFXObject>(atom(kIconNames[i]), icon);
        }
        CosObj bg = pdfDictGet(xobjects, "FBg");
        if (CosObjGetType(bg) == CosStream)
            background_ = std::make_unique<PDFXObject>(atom("FBg"), bg);
    }
    HANDLER
    END_HANDLER
}

// ---- output ----

bool PDFPageWriter::put(const char* text) {
    return buffer_->Write(text);
}

bool PDFPageWriter::format(const char* fmt, ...) {
    // Huge numbers make long lines; they are written whole, never cut.
    std::string line;
    va_list ap;
    va_start(ap, fmt);
    const int n = appendFormatC(line, fmt, ap);
    va_end(ap);
    // A negative count means that formatting failed; nothing is written then.
    return n >= 0 && buffer_->Write(line.data(), n);
}

void PDFPageWriter::resetTextState() {
    state_->reset();
}

// Keeps one bit per two-byte code shown, separately for each font, for embedShown to build a
// subset from. The codes are booked under font_, so it must still be the font that showed them.
void PDFPageWriter::noteShownCodes(const std::string& codes) {
    if (!font_)
        return;
    auto entry = std::find_if(shownCodes_.begin(), shownCodes_.end(),
                              [&](const auto& e) { return e.first == font_; });
    if (entry == shownCodes_.end()) {
        // Only a named font over a UCS-2 CMap shows codes that are the characters themselves;
        // other fonts get an empty entry, so the question is asked once.
        const char* cmap =
            font_->encodingName != ASAtomNull ? ASAtomGetString(font_->encodingName) : "";
        const bool named = font_->isType0() && !font_->embedded && font_->hasPredefinedCMap() &&
                           std::strstr(cmap, "UCS2") != nullptr;
        shownCodes_.emplace_back(font_, named ? std::vector<bool>(65536) : std::vector<bool>());
        entry = shownCodes_.end() - 1;
    }
    // An empty vector stands for a font that needs no record and also for one embedShown has dealt
    // with, so codes shown after embedding are not recorded.
    std::vector<bool>& shown = entry->second;
    if (shown.empty())
        return;
    // Codes are pairs with the high byte first: 4E 2D sets bit 0x4E2D. A single byte left at the
    // end is ignored.
    for (size_t i = 0; i + 1 < codes.size(); i += 2)
        shown[(static_cast<unsigned char>(codes[i]) << 8) |
              static_cast<unsigned char>(codes[i + 1])] = true;
}

int PDFPageWriter::embedShownCJKFonts() {
    return embedShown(EmbeddedFonts::All);
}

int PDFPageWriter::embedShownFallbackFonts() {
    return embedShown(EmbeddedFonts::Fallbacks);
}

// Turns each font's record back into a string of codes, ascending and without repeats, and embeds
// the subset. Returns how many fonts were embedded.
int PDFPageWriter::embedShown(EmbeddedFonts which) {
    int embedded = 0;
    for (auto& [font, shown] : shownCodes_) {
        // A font passed over here keeps its record, so a later call for all fonts still finds it.
        if (which == EmbeddedFonts::Fallbacks &&
            std::find(std::begin(fallbacks_), std::end(fallbacks_), font) == std::end(fallbacks_))
            continue;
        std::string codes;
        for (size_t c = 0; c < shown.size(); ++c)
            if (shown[c]) {
                codes.push_back(static_cast<char>(c >> 8));
                codes.push_back(static_cast<char>(c & 0xFF));
            }
        if (!codes.empty() && embedCJKSubset(*font, codes))
            ++embedded;
        // Cleared whether or not embedding worked, so a second call does not take up the same font
        // again.
        shown.clear();
    }
    return embedded;
}

// Numbering starts one past the count: with three fonts F4 is tried, then F5 if F4 is taken. The
// font must not be in the set yet, and it ends because the set can hold only so many names.
void PDFPageWriter::nameFont(PDFFont& font) {
    int n = fonts_->count() + 1;
    char name[16];
    // Fonts read from earlier pages may use any names; a taken one is skipped.
    for (;; ++n) {
        std::snprintf(name, sizeof name, "F%d", n);
        const ASAtom a = atom(name);
        bool taken = false;
        for (int i = 0; i < fonts_->count() && !taken; ++i)
            taken = fonts_->font(i)->name() == a;
        if (!taken)
            break;
    }
    font.setName(atom(name));
}

// An empty fallback file means no fallback fonts, and characters the current font lacks become
// question marks. Pages already tried are not tried again with a new file, so set it before
// showing text that needs one.
void PDFPageWriter::setTextBytes(TextBytes bytes, const char* fallbackFontFile) {
    textBytes_ = bytes;
    fallbackFile_ = fallbackFontFile ? fallbackFontFile : "";
}

PDFFont* PDFPageWriter::fallbackFont(wchar_t character) {
    const int page = fallbackPageOf(character);
    if (!fallbackTried_[page]) {
        // Set before loading, so that a font that cannot be loaded is looked for once and not
        // again for each character.
        fallbackTried_[page] = true;
        std::unique_ptr<PDFFont> font = loadFontFromFile(fallbackFile_.c_str(), page);
        if (font && font->isType0()) {
            // The pointer is noted before release hands the font to the set, which holds it from
            // then on.
            fallbacks_[page] = font.get();
            fonts_->addFont(font.release(), PDFFontSet::FontEntry::Adopted);
        }
    }
    return fallbacks_[page];
}

// Finds the bytes that show one character in the font, and answers false when the font does not
// have it. This test decides whether utf8Runs turns to a fallback font.
bool PDFPageWriter::codeOf(PDFFont& font, wchar_t character, std::string& out) {
    out.clear();
    if (font.isType0()) {
        std::u16string utf16;
        const uint32_t u = static_cast<uint32_t>(character);
        if (u > 0xFFFF) {
            // UTF-16 needs two units above 0xFFFF: U+1F600 becomes D83D DE00.
            utf16.push_back(static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
        } else {
            utf16.push_back(static_cast<char16_t>(u));
        }
        if (hasUnicodeCodes(font)) {
            // Its codes are the characters: it holds those its CIDToGIDMap gives a glyph.
            const size_t at = 2 * static_cast<size_t>(utf16[0]);
            // The map holds two bytes per code, so U+0041 is looked up at bytes 130 and 131. Glyph
            // 0 is the missing glyph and counts as absent. A surrogate pair does not fit one
            // two-byte code and is refused.
            if (utf16.size() != 1 || at + 1 >= font.cidToGidMap.size() ||
                (font.cidToGidMap[at] == 0 && font.cidToGidMap[at + 1] == 0))
                return false;
            out.push_back(static_cast<char>(utf16[0] >> 8));
            out.push_back(static_cast<char>(utf16[0] & 0xFF));
            return true;
        }
        char codes[16];
        const int bytes = font.encodeUnicode(utf16.data(), static_cast<int>(utf16.size()), codes);
        if (bytes <= 0)
            return false;
        out.assign(codes, static_cast<size_t>(bytes));
        // A code its CMap takes to no CID of the font's collection shows nothing.
        if (!font.cmap && font.hasPredefinedCMap())
            font.loadCMap(defaultCMapFolder().c_str());
        // Once a CMap is there it alone decides, and CID 0 means that nothing would be shown.
        // Reading the code back is left for fonts without one.
        if (font.cmap) {
            const auto* code = reinterpret_cast<const uint8_t*>(out.data());
            const int n = font.cmap->getCodeLength(code, out.size());
            return n > 0 && font.cmap->mapCode(code, n) != 0;
        }
        // Else the font holds the character when its code reads back as it.
        char16_t back[8] = {};
        const int n = font.decodeToUnicode(reinterpret_cast<const unsigned char*>(out.data()),
                                           static_cast<int>(out.size()), back);
        return n == static_cast<int>(utf16.size()) && std::equal(utf16.begin(), utf16.end(), back);
    }
    // A simple font shows the characters of its code page: the language's for its own font,
    // else Windows-1252 (as MacRoman for a font of that encoding).
    const int index = usesLanguageFont(language_) ? languageIndexOfReportLanguage(language_) : 0;
    const std::wstring one(1, character);
    std::string narrow = wideToLanguage(index, one);
    if (narrow.size() != 1 || languageToWide(index, narrow) != one)
        return false;
    if (font.encodingName == ASAtomFromString("MacRomanEncoding"))
        ansiToMacRoman(narrow.c_str(), narrow.data(), narrow.size());
    out = narrow;
    return true;
}

// Cuts the text into stretches that share a font, the current one where it has the character.
// "A中B" in a WinAnsi font gives three runs with a Chinese fallback loaded, and the single run
// "A?B" without one.
std::vector<PDFPageWriter::TextRun> PDFPageWriter::utf8Runs(const char* text, int length) {
    std::vector<TextRun> runs;
    if (!font_)
        return runs;
    std::string code;
    for (wchar_t c : decodeReportText(text, length)) {
        PDFFont* shown = font_;
        if (!codeOf(*font_, c, code)) {
            shown = fallbackFont(c);
            if (!shown || !codeOf(*shown, c, code)) {
                shown = font_;
                // The result is not looked at: the run gets whatever the font gives for the
                // question mark, which may be nothing.
                codeOf(*font_, L'?', code);
            }
        }
        if (runs.empty() || runs.back().font != shown)
            runs.push_back({shown, std::string()});
        runs.back().bytes += code;
    }
    return runs;
}

// ---- resources ----

bool PDFPageWriter::setBackgroundPage(PDFTool& source, int32_t n) {
    // The old background goes first, so a failed call leaves the writer without one.
    background_.reset();
    if (!tool_)
        return false;
    const int32_t count = source.numPages();
    if (count <= 0)
        return false;
    // A negative page number means the first page.
    n = std::clamp(n, 0, count - 1);
    bool ok = false;
    DURING
    PageHolder page(source.getPDDoc(), n);
    const std::string folder = tool_->getTempFolder().osPath();
    auto form =
        std::make_unique<PDFXObject>(tool_->getCosDoc(), page.get(), folder.c_str(), nullptr);
    if (CosObjGetType(form->object()) == CosStream) {
        // newPage writes this name literally and attach searches for it, so the three places must
        // agree.
        form->setName(atom("FBg"));
        background_ = std::move(form);
        ok = true;
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool PDFPageWriter::loadIcons(const char* iconFile) {
    if (!tool_ || isEmpty(iconFile))
        return false;
    AnyInfo info;
    PDFTool source(FilePath(iconFile), &info);
    if (info.hasErrors() || source.numPages() < 1)
        return false;
    // The file's images in the order of the writer's icons 0 to 3.
    static const char* const sourceNames[4] = {"Im2", "Im3", "Im4", "Im1"};
    bool ok = false;
    DURING
    PageHolder page(source.getPDDoc(), 0);
    CosObj xobjects = pdfDictGet(pdfDictGet(page.obj(), "Resources"), "XObject");
    if (CosObjGetType(xobjects) == CosDict) {
        ok = true;
        CosDoc target = tool_->getCosDoc();
        for (int i = 0; i < 4; ++i) {
            // An image missing from the file is passed over, and the icon keeps what it had.
            CosObj image = pdfDictGet(xobjects, sourceNames[i]);
            if (CosObjGetType(image) != CosStream)
                continue;
            // The source document lives only as long as this call, so the image is copied into the
            // target document.
            icons_[i] =
                std::make_unique<PDFXObject>(atom(kIconNames[i]), pdfCopyObject(target, image));
        }
        // Without an image of its own, icon 3 shares the object and the name of icon 0, so both
        // are served by one resource entry.
        if (!icons_[3] && icons_[0])
            icons_[3] = std::make_unique<PDFXObject>(atom(kIconNames[0]), icons_[0]->object());
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

// Takes the first font found on the page, copies it into the target document and names it. The
// font is not yet in the set; the caller adds it. Null stands for a missing file, page or usable
// font.
std::unique_ptr<PDFFont> PDFPageWriter::loadFontFromFile(const char* fontFile, int32_t pageIndex) {
    if (!tool_ || isEmpty(fontFile))
        return nullptr;
    AnyInfo info;
    PDFTool source(FilePath(fontFile), &info);
    if (info.hasErrors())
        return nullptr;
    const int32_t count = source.numPages();
    // In a file of five or more pages, a request for page 0 is served by the fifth page; shorter
    // files use page 0 itself.
    if (pageIndex == 0 && count >= 5)
        pageIndex = 4;
    if (pageIndex < 0 || pageIndex >= count)
        return nullptr;
    std::unique_ptr<PDFFont> font;
    DURING
    PDFFontSet set(4);
    PageHolder page(source.getPDDoc(), pageIndex);
    set.readPage(page.get(), {});
    if (set.count() > 0) {
        CosObj copy = pdfCopyObject(tool_->getCosDoc(), set.font(0)->object());
        font = std::make_unique<PDFFont>(ASAtomNull, copy);
        nameFont(*font);
    }
    HANDLER
    font.reset();
    END_HANDLER
    if (font && !font->valid)
        font.reset();
    return font;
}

bool PDFPageWriter::loadCJKFont(const char* fontFile, int language) {
    int32_t index;
    // The page numbers follow the order of fallbackPageOf: 0 Chinese, 1 Japanese, 2 Korean. Other
    // languages have no font here.
    switch (language) {
    case 6:
        index = 0;
        break;
    case 5:
        index = 1;
        break;
    case 7:
        index = 2;
        break;
    default:
        return false;
    }
    std::unique_ptr<PDFFont> font = loadFontFromFile(fontFile, index);
    // encode converts text for Type 0 fonts alone, so a simple font would receive the raw bytes of
    // the language. language_ changes only after success.
    if (!font || !font->isType0())
        return false;
    fonts_->addFont(font.release(), PDFFontSet::FontEntry::Adopted);
    language_ = language;
    return true;
}

// Tries in turn the language's font by name, a substitute name, and the Unicode font on page 3 of
// the font file. The language is taken over only when one of them worked.
bool PDFPageWriter::loadLanguageFont(const char* fontFile, int language) {
    if (!tool_)
        return false;
    const int kind = languageIndexOfReportLanguage(language);
    const char* name = GetCJKFontName(kind);
    std::unique_ptr<PDFFont> font = std::make_unique<PDFFont>(tool_->getCosDoc(), name, kind, true);
    if (!font->valid) {
        if (const char* stand = substituteFontName(name))
            font = std::make_unique<PDFFont>(tool_->getCosDoc(), stand, kind, true);
    }
    if (font->valid) {
        // A refused font is dropped, which leads to the font file below just as an invalid one
        // does.
        if (gPreparer && !gPreparer(*font))
            font.reset();
        else
            nameFont(*font);
    } else {
        font.reset();
    }
    if (!font) {
        font = loadFontFromFile(fontFile, 3);
        if (!font)
            return false;
        DURING
        pdfDictRemove(font->object(), "VendraInfo");
        HANDLER
        END_HANDLER
    }
    fonts_->addFont(font.release(), PDFFontSet::FontEntry::Adopted);
    language_ = language;
    return true;
}

PDFFont* PDFPageWriter::addStandardFont(const char* fontName, const char* encoding) {
    if (!tool_ || isEmpty(fontName) || isEmpty(encoding))
        return nullptr;
    std::unique_ptr<PDFFont> font;
    DURING
    font = std::make_unique<PDFFont>(tool_->getCosDoc(), fontName, encoding, nullptr, 0, -1);
    HANDLER
    font.reset();
    END_HANDLER
    if (!font || !font->valid)
        return nullptr;
    nameFont(*font);
    // Kept for the return value, since release empties the unique_ptr.
    PDFFont* kept = font.get();
    fonts_->addFont(font.release(), PDFFontSet::FontEntry::Adopted);
    return kept;
}

PDFFont* PDFPageWriter::findFont(const char* fontName, const char* encoding) {
    const int n = fonts_->count();
    // Name and encoding do not count for these languages. An empty set gives null, and setFont
    // then goes on to addStandardFont.
    if (usesLanguageFont(language_))
        return n > 0 ? fonts_->font(0) : nullptr;
    const ASAtom enc = isEmpty(encoding) ? ASAtomNull : atom(encoding);
    // A composite font read back from a written page names itself "<font>-<encoding>", as
    // Type 0 fonts do: it is the same font, or every reopened log would add another copy.
    const std::string composite = isEmpty(fontName) || isEmpty(encoding)
                                      ? std::string()
                                      : std::string(fontName) + "-" + encoding;
    // Searched from the newest font to the oldest. An empty font name matches any font of the
    // encoding, and an empty encoding matches fonts that have none.
    for (int i = n - 1; i >= 0; --i) {
        PDFFont* f = fonts_->font(i);
        if (f->encodingName != enc)
            continue;
        if (!isEmpty(fontName) &&
            (!f->baseName || (std::strcmp(f->baseName.get(), fontName) != 0 &&
                              !(f->isType0() && composite == f->baseName.get()))))
            continue;
        return f;
    }
    return nullptr;
}

bool PDFPageWriter::setFont(const char* fontName, double size, const char* encoding) {
    // Sizes below 4 are raised to 4. Later moves divide by the font size, so it must not become 0.
    fontSize_ = size <= 4 ? 4 : size;
    font_ = findFont(fontName, encoding);
    if (!font_)
        font_ = addStandardFont(fontName, encoding);
    // Inside an open text object the change must be written now; otherwise beginText writes it.
    if (textOpen_)
        return applyFont();
    return font_ != nullptr;
}

// ---- text ----

bool PDFPageWriter::beginText() {
    // BT sets the text matrices back to identity, so the state does the same, and applyFont then
    // puts the text at the cursor.
    if (!put("BT\n"))
        return false;
    textOpen_ = true;
    state_->resetMatrices();
    return applyFont();
}

bool PDFPageWriter::applyFont() {
    // No font is not an error here: the text object stays open without one.
    if (!font_)
        return true;
    // The font is selected at size 1 and the real size goes into the matrix. Text moves are
    // therefore counted in font sizes: at size 10 a move of 1.2 is 12 points. Setting the matrix
    // also places the next text at x_, y_.
    if (!format("/%s 1 Tf\n", pdfNameString(font_->name())) ||
        !format("%.1lf 0 0 %.1lf %.2lf %.2lf Tm\n", fontSize_, fontSize_, x_, y_))
        return false;
    state_->setFont(1, font_);
    const double m[6] = {fontSize_, 0, 0, fontSize_, x_, y_};
    state_->setMatrix(m);
    return true;
}

bool PDFPageWriter::endText() {
    // Does nothing without an open text object, so graphics methods can call it each time.
    if (textOpen_) {
        if (!put("ET\n"))
            return false;
        textOpen_ = false;
    }
    return true;
}

// Turns text in the bytes of the report language into codes of the current font. Simple fonts, and
// a missing font, take the bytes unchanged.
bool PDFPageWriter::encode(const char* text, int length, std::string& out) {
    out.clear();
    if (length <= 0)
        return true;
    if (!font_ || !font_->isType0()) {
        out.assign(text, static_cast<size_t>(length));
        return true;
    }
    std::vector<wchar_t> wide(static_cast<size_t>(length) + 1);
    const int n =
        textToWideForLanguage(language_, text, length, wide.data(), static_cast<int>(wide.size()));
    std::u16string utf16;
    for (int i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(wide[i]);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // A value beyond the Unicode range becomes a question mark, as UTF-16 cannot hold it.
            utf16.push_back(static_cast<char16_t>(c > 0x10FFFF ? u'?' : c));
        }
    }
    // Empty output with a true result means that there is nothing to show, not that encoding
    // failed.
    if (utf16.empty())
        return true;
    std::vector<char> codes(4 * utf16.size() + 1);
    const int bytes =
        font_->encodeUnicode(utf16.data(), static_cast<int>(utf16.size()), codes.data());
    if (bytes > 0) {
        out.assign(codes.data(), static_cast<size_t>(bytes));
        return true;
    }
    // When the font object gives no codes, a font coded by character still gets them directly,
    // high byte first: U+4E2D as 4E 2D.
    if (hasUnicodeCodes(*font_)) {
        for (char16_t c : utf16) {
            out.push_back(static_cast<char>(c >> 8));
            out.push_back(static_cast<char>(c & 0xFF));
        }
        return true;
    }
    return false;
}

bool PDFPageWriter::showBytes(const std::string& bytes) {
    // Room for every byte as an octal escape, or for the hexadecimal form: the string is
    // always written whole, never as an operand-less "Tj".
    const size_t n = bytes.size();
    std::vector<char> text(4 * n + n / 30 + 16);
    const size_t written =
        pdfWriteString(bytes.data(), n, text.data(), text.size(), HexString::WhenNeeded);
    // Zero means that the string did not get written, and then no Tj may follow.
    if (written == 0 || !buffer_->Write(text.data(), static_cast<ASInt32>(written)))
        return false;
    // Advances the text matrix over the string; showText reads the new cursor from it.
    state_->showText(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n));
    return put("Tj\n");
}

// Shows the text at the cursor, then goes down newLines lines. A length of 0 or less means up to
// the terminating null. False can also mean that a new line fell below the bottom margin, in which
// case the text itself is already written.
bool PDFPageWriter::showText(const char* text, int newLines, int length) {
    if (!font_ || !text)
        return false;
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    if (!buffer_->ensureRoom(2048))
        return false;
    if (!textOpen_ && !beginText())
        return false;
    if (textBytes_ == TextBytes::UTF8) {
        // Each run in its font; the current font is in force again afterwards.
        PDFFont* current = font_;
        bool shown = true;
        for (const TextRun& run : utf8Runs(text, length)) {
            // Compared with the font now in force, so that going from a fallback back to the
            // current font is written too.
            if (run.font != font_) {
                font_ = run.font;
                shown = applyFont();
            }
            shown = shown && showBytes(run.bytes);
            if (!shown)
                break;
            noteShownCodes(run.bytes);
            // The cursor must move after each run, because a font change places the text at x_, y_
            // and would otherwise print over the run before.
            x_ = state_->textMatrix[4];
            y_ = state_->textMatrix[5];
        }
        if (font_ != current) {
            font_ = current;
            // applyFont stands first so that the former font is set again even after a failed run.
            shown = applyFont() && shown;
        }
        if (!shown)
            return false;
    } else {
        std::string bytes;
        if (!encode(text, length, bytes))
            return false;
        if (!bytes.empty() && !showBytes(bytes))
            return false;
        noteShownCodes(bytes);
        x_ = state_->textMatrix[4];
        y_ = state_->textMatrix[5];
    }
    bool ok = true;
    // The call comes before ok, so the lines after one that reached the bottom are written as
    // well.
    for (int i = 0; i < newLines; ++i)
        ok = newLine() && ok;
    return ok;
}

bool PDFPageWriter::newLine() {
    if (!font_ || (!textOpen_ && !beginText()))
        return false;
    // Td counts from the start of the current line, not from the end of the text. For a line begun
    // at 100 with the left margin at 40 and size 10, dx is -6, and -1.2 moves down 12 points.
    const double dx = (left_ - state_->lineMatrix[4]) / fontSize_;
    if (!put((real(dx, 2) + " -1.2 Td\n").c_str()))
        return false;
    state_->moveText(dx, -1.2);
    x_ = left_;
    y_ = state_->lineMatrix[5];
    // False tells the caller that the page is full; the move has been made all the same.
    return y_ >= bottom_;
}

bool PDFPageWriter::tabTo(int n) {
    // The width between the margins is divided into 20 parts: from 40 to 540, tab 5 lies at 165. A
    // cursor already past the tab goes to the next line first.
    const double x = (right_ - left_) * n / 20 + left_;
    if (!font_ || (!textOpen_ && !beginText()))
        return false;
    // The line below the bottom limit is still written; the tab goes on there.
    if (x_ > x)
        newLine();
    const double dx = (x - state_->lineMatrix[4]) / fontSize_;
    if (!put((real(dx, 2) + " 0 Td\n").c_str()))
        return false;
    state_->moveText(dx, 0);
    x_ = state_->textMatrix[4];
    y_ = state_->textMatrix[5];
    return true;
}

bool PDFPageWriter::moveTo(double x, double y) {
    if (!font_ || (!textOpen_ && !beginText()))
        return false;
    // Measured from the start of the line in font sizes: from 40, 700 to 140, 650 at size 10 gives
    // "10 -5 Td".
    const double dx = (x - state_->lineMatrix[4]) / fontSize_;
    const double dy = (y - state_->lineMatrix[5]) / fontSize_;
    if (!put((real(dx, 2) + " " + real(dy, 2) + " Td\n").c_str()))
        return false;
    state_->moveText(dx, dy);
    x_ = state_->textMatrix[4];
    y_ = state_->textMatrix[5];
    return true;
}

// Measures the same codes, in the same fonts, that showText would write. It writes nothing to the
// page but may load a fallback font. Text that cannot be encoded has width 0.
double PDFPageWriter::textWidth(const char* text, int length) {
    if (!font_ || !text)
        return 0;
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    if (textBytes_ == TextBytes::UTF8) {
        double width = 0;
        for (const TextRun& run : utf8Runs(text, length))
            width +=
                getTextWidth(run.font, reinterpret_cast<const unsigned char*>(run.bytes.data()),
                             static_cast<int>(run.bytes.size()), fontSize_);
        return width;
    }
    std::string bytes;
    if (!encode(text, length, bytes) || bytes.empty())
        return 0;
    return getTextWidth(font_, reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()), fontSize_);
}

// Writes a header or footer line with up to three texts and an optional rule, then puts the cursor
// back so that the body text is not disturbed.
bool PDFPageWriter::writeColumns(const char* left, const char* centre, const char* right,
                                 Margin margin, double ruleWidth) {
    const bool atTop = margin == Margin::Top;
    const double savedX = x_, savedY = y_;
    const double usable = right_ - left_;
    x_ = left_;
    // Gives the baseline: on a page 842 high with header distance 30 and size 10 it is 802. In the
    // footer the distance is the baseline itself.
    y_ = atTop ? box_[3] - header_ - fontSize_ : footer_;
    bool ok = true;
    if (!isEmpty(left) || !isEmpty(centre) || !isEmpty(right)) {
        // A text object left open would keep its own position; the line starts afresh.
        ok = font_ && endText() && beginText();
        double centreWidth = 0, rightWidth = 0;
        if (ok) {
            // Both widths are taken before anything is shown, as the position of the right text
            // depends on the offset of the centred one.
            centreWidth = textWidth(centre, 0);
            rightWidth = textWidth(right, 0);
        }
        if (ok && !isEmpty(left))
            ok = showText(left, 0, 0);
        double offset = 0;
        if (ok && centreWidth > 0) {
            offset = (usable - centreWidth) * 0.5;
            ok = format("%.2lf 0 Td\n", offset / fontSize_);
            state_->moveText(offset / fontSize_, 0);
            ok = ok && showText(centre, 0, 0);
        }
        if (ok && rightWidth > 0) {
            // The move starts where the centred text started, so its offset is taken off again.
            // With 500 usable, a centre 100 wide and a right text 80 wide, the moves are 200 and
            // 220 points, and the right text runs from 420 to 500.
            const double dx = (usable - rightWidth - offset) / fontSize_;
            ok = format("%.2lf 0 Td\n", dx);
            state_->moveText(dx, 0);
            ok = ok && showText(right, 0, 0);
        }
        // endText stands first so that the text object is closed after a failure too.
        ok = endText() && ok;
    }
    if (ok && ruleWidth > 0) {
        // Lies 0.3 font sizes below the header's baseline or 1.2 above the footer's: at size 10,
        // 799 for the header baseline of 802.
        const double y = atTop ? box_[3] - header_ - 1.3 * fontSize_ : footer_ + 1.2 * fontSize_;
        ok = drawLine(left_, y, right_, y, ruleWidth);
    }
    x_ = savedX;
    y_ = savedY;
    resetTextState();
    return ok;
}

// ---- graphics ----

bool PDFPageWriter::drawLine(double x1, double y1, double x2, double y2, double lineWidth) {
    // PDF allows no path operators inside a text object, so it is closed first; the next text
    // opens a new one at the cursor, here the end of the line.
    if (!endText())
        return false;
    const bool ok = format("%.2lf w\n", lineWidth) && format("%.2lf %.2lf m\n", x1, y1) &&
                    format("%.2lf %.2lf l\nS\n", x2, y2);
    x_ = x2;
    y_ = y2;
    return ok;
}

bool PDFPageWriter::fillRect(double x, double y, double w, double h) {
    if (!endText())
        return false;
    const bool ok = format("%.2lf %.2lf %.2lf %.2lf re f\n", x, y, w, h);
    // The cursor goes to the lower right corner, ready for text beside the box.
    x_ = x + w;
    y_ = y;
    return ok;
}

bool PDFPageWriter::strokeRect(double x, double y, double w, double h, double lineWidth) {
    if (!endText())
        return false;
    const bool ok =
        format("%.2lf w\n", lineWidth) && format("%.2lf %.2lf %.2lf %.2lf re S\n", x, y, w, h);
    x_ = x + w;
    y_ = y;
    return ok;
}

bool PDFPageWriter::drawBullet(double s) {
    if (!endText())
        return false;
    const bool ok = format("%.2lf %.2lf %.2lf %.2lf re f\n", x_, y_, s, s);
    // The advance leaves a gap of 0.4 sizes before what follows: 7 points for a bullet of 5. The
    // other small signs use the same step.
    x_ += 1.4 * s;
    return ok;
}

bool PDFPageWriter::drawTriangle(double s) {
    if (!endText())
        return false;
    const bool ok = format("%.2lf %.2lf m\n", x_, y_) &&
                    format("%.2lf %.2lf l\n", x_ + s / 2, y_ + s) &&
                    format("%.2lf %.2lf l\nh\nf\n", x_ + s, y_);
    x_ += 1.4 * s;
    return ok;
}

bool PDFPageWriter::drawCircle(double diameter) {
    if (!endText())
        return false;
    const double x = x_, y = y_;
    // Four Bézier curves, clockwise from the left. The control points lie 0.275 diameters from the
    // quarter points, 0.55 of the radius, which comes close to a circle. For diameter 10 the first
    // runs from 0, 5 by 0, 7.75 and 2.25, 10 to 5, 10.
    const char* curve = "%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c\n";
    const bool ok = format("%.2lf %.2lf m\n", x, y + 0.5 * diameter) &&
                    format(curve, x, y + 0.775 * diameter, x + 0.225 * diameter, y + diameter,
                           x + 0.5 * diameter, y + diameter) &&
                    format(curve, x + 0.775 * diameter, y + diameter, x + diameter,
                           y + 0.775 * diameter, x + diameter, y + 0.5 * diameter) &&
                    format(curve, x + diameter, y + 0.225 * diameter, x + 0.775 * diameter, y,
                           x + 0.5 * diameter, y) &&
                    format("%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c\nf\n", x + 0.225 * diameter, y, x,
                           y + 0.225 * diameter, x, y + 0.5 * diameter);
    x_ += 1.4 * diameter;
    return ok;
}

bool PDFPageWriter::drawXObject(double s, PDFXObject* xobject) {
    if (!xobject) {
        // A missing icon still takes up its width, so the text after it keeps its column.
        x_ += 1.4 * s;
        return false;
    }
    if (!endText())
        return false;
    // An image fills the unit square, which the matrix stretches to s by s; q and Q keep the
    // matrix from what follows. The resource entry is made by finishPage.
    const bool ok = put("q\n") && format("%.2lf 0 0 %.2lf %.2lf %.2lf cm\n", s, s, x_, y_) &&
                    format("/%s Do\n", pdfNameString(xobject->name())) && put("Q\n");
    x_ += 1.4 * s;
    return ok;
}

// Fits the sourceBox part of the image into target without distortion, against its upper left
// corner, and changes target to the box really covered.
bool PDFPageWriter::drawImage(PDFXObject& image, double target[4], const double imageBox[4],
                              const double sourceBox[4]) {
    const double sw = sourceBox[2] - sourceBox[0], sh = sourceBox[3] - sourceBox[1];
    const double tw = target[2] - target[0], th = target[3] - target[1];
    // An empty box shows nothing: no scale, no output.
    if (!(sw > 0) || !(sh > 0) || !(tw > 0) || !(th > 0))
        return false;
    // The smaller scale fits both ways: a source of 200 by 100 in a target of 100 by 100 gives 0.5
    // and covers the upper 50 points.
    const double s = std::min(tw / sw, th / sh);
    if (!endText())
        return false;
    target[2] = target[0] + sw * s;
    target[1] = target[3] - sh * s;
    const double iw = imageBox[2] - imageBox[0], ih = imageBox[3] - imageBox[1];
    // The clip hides what lies outside the source part. The whole image is scaled and shifted so
    // that the corner of that part meets the target: 20 units cut off at the left and scale 0.5
    // shift it 10 points left. The writer does not hold this image, so its resource is entered at
    // once.
    const bool ok = put("q\n") &&
                    format("%.2lf %.2lf %.2lf %.2lf re W n\n", target[0], target[1],
                           target[2] - target[0], target[3] - target[1]) &&
                    format("%.2lf 0 0 %.2lf %.2lf %.2lf cm\n", iw * s, ih * s,
                           target[0] - (sourceBox[0] - imageBox[0]) * s,
                           target[1] - (sourceBox[1] - imageBox[1]) * s) &&
                    format("/%s Do\n", pdfNameString(image.name())) && put("Q\n") &&
                    addImageResource(image);
    x_ = target[2];
    y_ = target[1];
    return ok;
}

// ---- colours ----

bool PDFPageWriter::setGray(double value, bool fill, bool stroke) {
    const std::string v = real(value, 3);
    // Small letters set the fill colour, capitals the stroke colour. Colour operators may stand
    // inside a text object, so it stays open.
    return (!fill || put((v + " g\n").c_str())) && (!stroke || put((v + " G\n").c_str()));
}

bool PDFPageWriter::setRGB(const double rgb[3], bool fill, bool stroke) {
    std::string v;
    for (int i = 0; i < 3; ++i)
        v += real(rgb[i], 3) + " ";
    return (!fill || put((v + "rg\n").c_str())) && (!stroke || put((v + "RG\n").c_str()));
}

bool PDFPageWriter::setCMYK(const double cmyk[4], bool fill, bool stroke) {
    std::string v;
    for (int i = 0; i < 4; ++i)
        v += real(cmyk[i], 3) + " ";
    return (!fill || put((v + "k\n").c_str())) && (!stroke || put((v + "K\n").c_str()));
}

// ---- pages ----

bool PDFPageWriter::newPage(double firstLineOffset) {
    if (!tool_)
        return false;
    const int32_t index = tool_->createPage(box_, page_);
    x_ = left_;
    y_ = top_ - firstLineOffset;
    if (index < 0)
        return false;
    page_ = index;
    double bbox[4];
    if (background_ && background_->getBBox(bbox)) {
        const bool same = std::fabs(box_[0] - bbox[0]) <= 1 && std::fabs(box_[1] - bbox[1]) <= 1 &&
                          std::fabs(box_[2] - bbox[2]) <= 1 && std::fabs(box_[3] - bbox[3]) <= 1;
        // A background within one unit of the page on each edge is drawn unscaled; another size is
        // stretched separately in width and height. An empty box draws nothing.
        if (same) {
            format("/%s Do\n", "FBg");
        } else if (bbox[2] > bbox[0] && bbox[3] > bbox[1]) {
            const double sx = (box_[2] - box_[0]) / (bbox[2] - bbox[0]);
            const double sy = (box_[3] - box_[1]) / (bbox[3] - bbox[1]);
            format("q\n%.2lf 0 0 %.2lf %.2lf %.2lf cm\n", sx, sy, -bbox[0], -bbox[1]) &&
                format("/%s Do\n", "FBg") && put("Q\n");
        }
    }
    return true;
}

// Writes the buffer as a further content stream of the current page. An empty buffer adds nothing
// and still counts as success.
bool PDFPageWriter::finishPage() {
    const bool closed = endText();
    bool ok = closed;
    if (closed && tool_ && page_ >= 0 && buffer_->totalWritten() > 0) {
        DURING
        CosDoc cos = tool_->getCosDoc();
        PageHolder page(tool_->getPDDoc(), page_);
        CosObj pageObj = page.obj();
        CosObj dict = CosNewDict(cos, false, 2);
        CosObj cursor = CosNewArray(cos, false, 2);
        // The cursor is stored with the stream so that attach can take it up when the document is
        // opened again.
        CosArrayPut(cursor, 0, CosNewFixed(cos, false, DoubleToFixed(x_)));
        CosArrayPut(cursor, 1, CosNewFixed(cos, false, DoubleToFixed(y_)));
        pdfDictPut(dict, "KRVS_CPT", cursor);
        // Short content, up to 200 bytes, stays uncompressed.
        const bool compress = buffer_->totalWritten() > 200;
        if (compress)
            pdfDictPut(dict, "Filter", CosNewName(cos, false, atom("FlateDecode")));
        ASStm source = buffer_->getStream();
        // Raising leads to the handler below, so a missing stream ends as a false result.
        if (!source)
            ASRaise(genErrNoMemory);
        CosObj stream = pdfNewStreamFrom(cos, source, StreamBytes::Decoded, dict, CosNewNull(), -1);
        // Appended after the page's other streams, which is where attach looks for the cursor.
        CosObj contents = pdfContentsArray(cos, pageObj, 10);
        CosArrayPut(contents, CosArrayLength(contents), stream);
        CosObj resources = pdfPageResources(cos, pageObj);
        CosObj fonts = pdfDictGetOrNewDict(cos, resources, atom("Font"),
                                           {.sizeHint = std::max(1, fonts_->count())});
        // All fonts of the set are entered, whether used on this page or not. An entry of the same
        // name is left alone, so names must be unique, as nameFont makes them.
        for (int i = 0; i < fonts_->count(); ++i) {
            PDFFont* f = fonts_->font(i);
            const char* name = ASAtomGetString(f->name());
            if (!pdfDictKnown(fonts, name))
                pdfDictPut(fonts, name, f->object());
        }
        if (background_ || icons_[0] || icons_[1] || icons_[2] || icons_[3]) {
            CosObj xobjects = pdfDictGetOrNewDict(cos, resources, atom("XObject"), {.sizeHint = 5});
            auto enter = [&](PDFXObject* x) {
                if (!x)
                    return;
                const char* name = ASAtomGetString(x->name());
                if (!pdfDictKnown(xobjects, name))
                    pdfDictPut(xobjects, name, x->object());
            };
            for (auto& icon : icons_)
                enter(icon.get());
            enter(background_.get());
        }
        HANDLER
        ok = false;
        END_HANDLER
    }
    // After a failure the buffer keeps its content.
    if (ok) {
        buffer_->reset();
        resetTextState();
    }
    return ok;
}

bool PDFPageWriter::addImageResource(PDFXObject& image) {
    if (!tool_ || page_ < 0)
        return false;
    DURING
    CosDoc cos = tool_->getCosDoc();
    PageHolder page(tool_->getPDDoc(), page_);
    CosObj resources = pdfPageResources(cos, page.obj());
    CosObj xobjects = pdfDictGetOrNewDict(cos, resources, atom("XObject"), {.sizeHint = 5});
    const char* name = ASAtomGetString(image.name());
    // A name already on the page is not replaced, so different images need different names; with
    // one name the first would be shown twice.
    if (!pdfDictKnown(xobjects, name))
        pdfDictPut(xobjects, name, pdfCopyObject(cos, image.object()));
    HANDLER
    return false;
    END_HANDLER
    return true;
}

// ---- free functions ----

void formatDateTime(int reportLanguage, char* out, size_t capacity) {
    if (!out || capacity == 0)
        return;
    // Leaves an empty string should the time conversion fail.
    out[0] = 0;
    const std::time_t now = reportNow();
    std::tm t{};
    if (!localtime_r(&now, &t))
        return;
    const long day = t.tm_mday, month = t.tm_mon + 1, year = t.tm_year + 1900;
    switch (reportLanguage) {
    // These languages get the day first and 24 hours; the others get the month first and 12 hours
    // with AM or PM.
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
        std::snprintf(out, capacity, "%02ld.%02ld.%04ld %02ld:%02ld:%02ld", day, month, year,
                      static_cast<long>(t.tm_hour), static_cast<long>(t.tm_min),
                      static_cast<long>(t.tm_sec));
        break;
    default: {
        // Midnight and noon are both 12, and 15 becomes 3.
        const long hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        std::snprintf(out, capacity, "%02ld/%02ld/%04ld %02ld:%02ld:%02ld %s", month, day, year,
                      hour12, static_cast<long>(t.tm_min), static_cast<long>(t.tm_sec),
                      t.tm_hour < 12 ? "AM" : "PM");
        break;
    }
    }
}

// The buffers must hold 32 characters each; longer names are cut. Only emphasisName may be null.
void selectReportFont(int reportLanguage, char* encoding, char* fontName, char* emphasisName) {
    const char* enc;
    switch (reportLanguage) {
    case 5:
        enc = "90ms-RKSJ-H";
        break;
    case 6:
        enc = "GBK-EUC-H";
        break;
    case 7:
        enc = "KSCms-UHC-H";
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        enc = "Identity-H";
        break;
    default:
        enc = "WinAnsiEncoding";
        break;
    }
    const int kind = languageIndexOfReportLanguage(reportLanguage);
    const char* name = GetCJKFontName(kind);
    // Language index 0 has a bold face for emphasis; the others use their one font for both.
    const char* emphasis = kind == 0 ? "Helvetica-Bold" : name;
    std::snprintf(encoding, 32, "%s", enc);
    std::snprintf(fontName, 32, "%s", name);
    if (emphasisName)
        std::snprintf(emphasisName, 32, "%s", emphasis);
}
