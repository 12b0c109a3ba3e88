// Text appending: lines of Latin text in a standard font and of CJK text in a font taken from
// the shipped CJK font file, with the per-document font cache on the first page.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_cjk_text.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

// The key is a sum of the name's bytes, each weighted by its position, plus a letter for the
// encoding. "AB" in WinAnsi gives 1*65 + 2*66 = 197 and so "F197W"; "BA" gives 196. The same
// string is the entry in the first-page cache and the first choice of resource name on the page,
// so a change to the formula leaves fonts cached under the former keys unfound.
std::string latinFontKey(const char* name, bool winAnsi) {
    long sum = 0;
    for (size_t i = 0; name[i]; ++i)
        sum += static_cast<long>(i + 1) * static_cast<unsigned char>(name[i]);
    std::string key;
    appendFormat(key, "F%ld%c", sum, winAnsi ? 'W' : 'M');
    return key;
}

// The first-page font cache.
CosObj fontCache(CosDoc doc, PDDoc pd) {
    // The cache hangs on page 0 whichever page receives the text, so pages of one document share
    // one font object instead of each getting its own.
    PageHolder first(pd, 0);
    CosObj tools = pdfToolsRecordMade(doc, first.obj(), {.indirect = true, .sizeHint = 4});
    return pdfDictGetOrNewDict(doc, tools, atom("Fonts"), {.sizeHint = 4});
}

// The cached font's name on the page: the name it already has there, else the key (or the first
// free numbered key) under which it is entered.
std::string enterFont(CosDoc doc, PDPage page, CosObj font, const std::string& key) {
    CosObj resources = pdfPageResources(doc, PDPageGetCosObj(page));
    CosObj fonts = dictGet(resources, "Font");
    // The font is looked for by value, not by name, so appending text twice with the same font
    // gives one entry, even where the page lists it under a name this code did not choose.
    for (const PDFEntry& e : pdfEntries(fonts))
        if (CosObjEqual(e.value, font) || pdfObjEqual(e.value, font))
            return ASAtomGetString(CosNameValue(e.key));
    fonts = pdfDictGetOrNewDict(doc, resources, atom("Font"), {.indirect = true, .sizeHint = 4});
    ASAtom name = ASAtomFromString(key.c_str());
    // A name known here belongs to a different font, as the loop above would have returned for the
    // same one. Overwriting it would change the look of contents that already use that name, hence
    // the numbered key.
    if (CosDictKnown(fonts, name)) {
        int counter = 1;
        name = pdfUniqueKey(fonts, key.c_str(), counter);
    }
    CosDictPut(fonts, name, font);
    return ASAtomGetString(name);
}

// The shared standard-font metrics: made on first use, kept for the program's life.
FontEncodings& standardMetrics() {
    return initFontEncodings();
}

// The order matches the page order of the CJK font file: addCJKFont uses one index both for the
// key here and for the page it takes the font from.
const char* const kCJKKeys[3] = {"FxC", "FxJ", "FxK"};

// The line list: NUL-terminated strings ended by an empty one.
std::vector<std::string> splitLines(const char* lines) {
    std::vector<std::string> out;
    if (!lines)
        return out;
    // Each step passes the string and its NUL: "ab\0c\0\0" gives "ab", then "c" three bytes on,
    // then stops at the empty string. A blank line in the middle would therefore end the list, and
    // the caller must supply the extra closing NUL.
    for (const char* p = lines; *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

} // namespace

// Looks the font up in the document's cache, builds and caches it on a miss, then enters it in the
// page's resources. The result is the resource name to write before Tf; an empty string means
// failure, which appendTextLines turns into false.
std::string PDFTool::addTextFont(CosDoc doc, PDPage page, const char* fontName,
                                 TextEncoding encoding, const char* const* folders, int folderCount,
                                 FontEmbedding embedding) {
    if (!fontName || !*fontName)
        return {};
    const bool winAnsi = encoding == TextEncoding::WinAnsi;
    const std::string key = latinFontKey(fontName, winAnsi);
    PDDoc pd = PDPageGetDoc(page);
    CosObj cache = fontCache(doc, pd);
    CosObj font = dictGet(cache, key.c_str());
    // Whatever is not a dictionary counts as a miss. On a hit the cached font is used as it is, so
    // the embedding choice and the folders matter only when the font is first made.
    if (CosObjGetType(font) != CosDict) {
        PDFFont made(doc, fontName, winAnsi ? "WinAnsiEncoding" : "MacRomanEncoding", nullptr, 0,
                     -1);
        // Checked before the cache is written, so a font that could not be built leaves no entry
        // behind for later calls to find.
        if (!made.valid || CosObjGetType(made.object()) != CosDict)
            return {};
        if (embedding == FontEmbedding::FromFolders && folders && folderCount > 0)
            made.embedFromFolders(folders, folderCount);
        // Reached with the flag unset when embedding was not asked for, had no folders or did not
        // succeed. The font then relies on the standard widths.
        if (!made.embedded)
            made.writeStandardWidths();
        font = made.object();
        pdfDictPut(cache, key.c_str(), font);
    }
    return enterFont(doc, page, font, key);
}

// Takes the first font resource on one page of the font file, copies it into the document and
// caches it like a Latin font. An empty result covers a missing file, a file with too few pages,
// and a font that is not Type 0.
std::string PDFTool::addCJKFont(CosDoc doc, PDPage page, int script, const FilePath& fontFile,
                                AnyInfo* info) {
    // Script 6 selects index 0 and "FxC", script 7 selects index 2 and "FxK", and other values
    // fall to index 1 and "FxJ".
    int index = 1;
    if (script == 6)
        index = 0;
    else if (script == 7)
        index = 2;
    const std::string key = kCJKKeys[index];
    PDDoc pd = PDPageGetDoc(page);
    CosObj cache = fontCache(doc, pd);
    CosObj font = dictGet(cache, key.c_str());
    if (CosObjGetType(font) != CosDict && fontFile.exists()) {
        // The font file is opened only on a cache miss and is closed at the end of this block,
        // which is why the font has to be copied into the target document rather than referred to.
        PDFTool source(fontFile, info);
        if (source.getPDDoc() && !(info && info->hasErrors()) && source.numPages() > index) {
            DURING
            PageHolder srcPage(source.getPDDoc(), index);
            CosObj fonts = dictGet(PDPageGetCosResources(srcPage.get()), "Font");
            const std::vector<PDFEntry> entries = pdfEntries(fonts);
            if (!entries.empty() && CosObjGetType(entries[0].value) == CosDict) {
                CosObj copy = pdfCopyObject(doc, entries[0].value);
                // The copy is wrapped to test it; only a valid Type 0 font reaches the cache,
                // since the text stream writes multi-byte codes for it.
                PDFFont type0(ASAtomNull, copy);
                if (type0.valid && type0.isType0()) {
                    pdfDictPut(cache, key.c_str(), copy);
                    font = copy;
                }
            }
            // An error raised while reading or copying ends as a null font and so as an empty name
            // below.
            HANDLER
            font = CosNewNull();
            END_HANDLER
        }
    }
    if (CosObjGetType(font) != CosDict)
        return {};
    return enterFont(doc, page, font, key);
}

long double PDFTool::getTextWidth(const char* fontName, TextEncoding encoding, double size,
                                  const char* text) {
    if (!fontName || !text)
        return 0;
    // Widths are in thousandths of the font size, one for each byte value. Two characters of 500
    // and 250 at size 12 measure 12 / 1000 * 750 = 9.
    int16_t widths[256];
    FontEncodings& metrics = standardMetrics();
    if (encoding == TextEncoding::MacRoman)
        metrics.getStandardMacRomanWidths(fontName, widths);
    else
        metrics.getStandardWidths(fontName, widths);
    long double sum = 0;
    // Read as unsigned so that bytes above 127 index the upper half of the table and not memory
    // before it. The loop ends at the first NUL, so only the first string of a line list would be
    // measured.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        sum += widths[*p];
    return static_cast<long double>(size) / 1000 * sum;
}

// The common text stream of Latin and CJK text.
static void writeTextStream(bool cjk, const std::string& fontName, const double* size,
                            const std::vector<std::string>& lines, const double* x,
                            const double* y, const double* angle, std::string& text) {
    const double s = *size;
    const double theta = (angle ? *angle : 0) * 3.141592653589793 / 180;
    text += "BT 0 Tr\n";
    // The font is set at size 1 and the real size goes into the text matrix. Distances in Td are
    // thereby multiples of the size and turn with the text.
    appendFormat(text, "/%s 1 Tf\n", pdfNameString(ASAtomFromString(fontName.c_str())));
    // Size 10 at 90 degrees gives "0.00 10.00 -10.00 0.00 x y", and the line step of -1.2 then
    // moves 12 units to the right instead of down.
    appendFormat(text, "%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf Tm\n", s * std::cos(theta),
                 s * std::sin(theta), -s * std::sin(theta), s * std::cos(theta), *x, *y);
    for (const std::string& line : lines) {
        // Four output characters for each byte cover an octal escape such as \101, the longest
        // form a byte takes in a PDF string; the 8 leave room for the delimiters.
        std::vector<char> buffer(4 * line.size() + 8);
        const size_t n = pdfWriteString(line.data(), line.size(), buffer.data(), buffer.size(),
                                        cjk ? HexString::Always : HexString::WhenNeeded);
        // A line that yields no string is skipped together with its Td, so the next line takes its
        // place.
        if (n == 0)
            continue;
        text.append(buffer.data(), n);
        // Td counts from the start of the current line, not from where the shown text ended, so
        // the lines stay aligned at the left.
        text += "Tj\n0 -1.2 Td\n";
    }
    // The Q closes the q that beginText wrote; the two functions must be used as a pair.
    text += "ET\nQ\n";
}

bool PDFTool::addTextToContents(int32_t page, SColor* ink, const char* fontName,
                                TextEncoding encoding, const double* size, const char* lines,
                                const double* x, const double* y, const double* tint) {
    // No rotation and no folders: addTextToContentsEx then looks for the font folder itself.
    const double angle = 0;
    return addTextToContentsEx(page, ink, fontName, encoding, size, lines, nullptr, 0, x, y, tint,
                               &angle, FontEmbedding::FromFolders);
}

// The colour part of a text stream; false when the ink resources cannot be prepared.
static bool beginText(CosDoc doc, PDPage page, SColor* ink, double tint, std::string& text,
                      const char** inkName, PageViews* views) {
    text = "q\n";
    *inkName = nullptr;
    *views = PageViews::Redrawn;
    // The tint runs in opposite directions: with an ink, 1 is full colour and 0 none, while
    // without one it is a gray level, where 0 is black and 1 is white.
    if (ink) {
        *views = ink->getOutput() != kOutputIgnore ? PageViews::Redrawn : PageViews::Kept;
        if (const char* name = ink->getName()) {
            // The stream refers to both the graphics state and the colour space by name, so a
            // missing name for either fails the text before anything is written to the page.
            const std::string gs = PDFTool::prepareInkResources(doc, page, ink);
            if (gs.empty() || !ink->getColorSpace() || ink->getColorSpace()->name() == ASAtomNull)
                return false;
            appendFormat(text, "/%s gs\n", pdfNameString(ASAtomFromString(gs.c_str())));
            appendFormat(text, "/%s cs %.2lf scn\n", pdfNameString(ink->getColorSpace()->name()),
                         tint);
            // Process colours and "All" leave *inkName null; only other named inks are reported to
            // appendContentStream. The pointer is borrowed from the ink, which must stay unchanged
            // until then.
            if (std::strcmp(name, "Cyan") != 0 && std::strcmp(name, "Magenta") != 0 &&
                std::strcmp(name, "Yellow") != 0 && std::strcmp(name, "Black") != 0 &&
                std::strcmp(name, "All") != 0)
                *inkName = name;
        } else {
            // An unnamed ink is written as plain CMYK scaled by the tint: 0, 1, 0.5, 0 at tint 0.5
            // becomes "0.00 0.50 0.25 0.00 k".
            double cmyk[4] = {0, 0, 0, 0};
            ink->getCMYK(cmyk);
            appendFormat(text, "%.2lf %.2lf %.2lf %.2lf k\n", cmyk[0] * tint, cmyk[1] * tint,
                         cmyk[2] * tint, cmyk[3] * tint);
        }
    } else {
        appendFormat(text, "%.2lf g\n", tint);
    }
    return true;
}

// One text stream on a page, Latin or CJK alike: the ink's colour, the font addFont puts in the
// page's resources (an empty name fails the run), then the lines; false when a step fails.
template <class AddFont>
static bool appendTextLines(PDFTool& tool, PDDoc doc, int32_t page, SColor* ink, double tint,
                            bool cjk, const AddFont& addFont, const double* size,
                            const std::vector<std::string>& lines, const double* x,
                            const double* y, const double* angle) {
    bool ok = false;
    return tool.hostFrame(false, [&] {
        CosDoc cos = PDDocGetCosDoc(doc);
        PageHolder holder(doc, page);
        std::string text;
        const char* inkName = nullptr;
        PageViews views = PageViews::Redrawn;
        // The whole stream is built in memory first, so a failure in the colour or the font leaves
        // the page's contents untouched, though resources already prepared may remain.
        if (!beginText(cos, holder.get(), ink, tint, text, &inkName, &views))
            return false;
        const std::string font = addFont(cos, holder.get());
        if (font.empty())
            return false;
        writeTextStream(cjk, font, size, lines, x, y, angle, text);
        ok = PDFTool::appendContentStream(cos, holder.get(), text.data(), text.size(), inkName,
                                          views);
        return ok;
    });
}

bool PDFTool::addTextToContentsEx(int32_t page, SColor* ink, const char* fontName,
                                  TextEncoding encoding, const double* size, const char* lines,
                                  const char* const* folders, int folderCount, const double* x,
                                  const double* y, const double* tint, const double* angle,
                                  FontEmbedding embedding) {
    if (!doc_)
        return false;
    // These strings and the array outlive the block below because folders may point into them
    // until appendTextLines has returned.
    std::string fontFolder, cmapFolder;
    const char* derived[1] = {nullptr};
    // A folder is searched for only when embedding is wanted and the caller named none. If none is
    // found, addTextFont goes on without embedding.
    if (embedding == FontEmbedding::FromFolders && (!folders || folderCount <= 0)) {
        findFontResourceFolders(resourceFolder_.osPath().c_str(), fontFolder, cmapFolder);
        if (!fontFolder.empty()) {
            derived[0] = fontFolder.c_str();
            folders = derived;
            folderCount = 1;
        }
    }
    const auto addFont = [&](CosDoc cos, PDPage target) {
        return addTextFont(cos, target, fontName, encoding, folders, folderCount, embedding);
    };
    return appendTextLines(*this, doc_, page, ink, *tint, false, addFont, size, splitLines(lines),
                           x, y, angle);
}

bool PDFTool::addCJKTextToContents(int32_t page, SColor* ink, int script, const FilePath& fontFile,
                                   const double* size, const char* lines, const double* x,
                                   const double* y, const double* tint) {
    const double angle = 0;
    return addCJKTextToContentsEx(page, ink, script, fontFile, size, lines, x, y, tint, &angle);
}


// CJK text lines of the font's code bytes.
static bool addCJKCodeLines(PDFTool& tool, int32_t page, SColor* ink, int script,
                            const FilePath& fontFile, const double* size,
                            const std::vector<std::string>& lines, const double* x,
                            const double* y, const double* tint, const double* angle) {
    PDDoc doc = tool.getPDDoc();
    if (!doc)
        return false;
    const auto addFont = [&](CosDoc cos, PDPage target) {
        AnyInfo* info = tool.getInfo();
        // The tool's own report is handed to the font file as well, so errors met in opening it
        // show up in the check below, as do errors recorded before this call.
        std::string font = PDFTool::addCJKFont(cos, target, script, fontFile, info);
        // A font the report found fault with is not used, even where it was added.
        return info && info->hasErrors() ? std::string() : font;
    };
    return appendTextLines(tool, doc, page, ink, *tint, true, addFont, size, lines, x, y, angle);
}

bool PDFTool::addCJKTextToContentsEx(int32_t page, SColor* ink, int script,
                                     const FilePath& fontFile, const double* size,
                                     const char* lines, const double* x, const double* y,
                                     const double* tint, const double* angle) {
    return addCJKCodeLines(*this, page, ink, script, fontFile, size, splitLines(lines), x, y,
                           tint, angle);
}

// Builds the code bytes directly because a NUL-terminated list cannot carry them: "A" becomes the
// bytes 00 41, whose first would end the list.
bool addCJKTextLine(PDFTool& tool, int32_t page, SColor* ink, int script,
                    const FilePath& fontFile, const double* size, std::u16string_view text,
                    const double* x, const double* y, const double* tint) {
    // The CMaps of the CJK font file take UCS-2 codes, high byte first.
    std::string codes;
    for (char16_t u : text) {
        // Each surrogate is replaced on its own, so a character outside the basic plane comes out
        // as two question marks.
        if (u >= 0xD800 && u <= 0xDFFF)
            u = u'?'; // beyond the CMaps' plane
        // U+4E2D becomes the bytes 4E 2D.
        codes.push_back(static_cast<char>(u >> 8));
        codes.push_back(static_cast<char>(u & 0xFF));
    }
    const double angle = 0;
    return addCJKCodeLines(tool, page, ink, script, fontFile, size, {codes}, x, y, tint, &angle);
}
