// Embedding the fonts of a page range: an equal font embedded before the range, the host's
// installed fonts, font folders, the caller's locator, and a substitute name as a last resort.
#include "pdf/doc/pdf_tool.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

// The locator's kinds: Type 1 based and TrueType based fonts.
constexpr int kLocatorType1 = 0;
constexpr int kLocatorTrueType = 3;

bool canLendEmbedding(const PDFFont& font) {
    return font.embedded && !font.isSubset() && font.baseName && *font.baseName.get() &&
           !font.isType0() && (font.isType1Based() || font.isTrueTypeBased());
}

PDFFont* findKnown(const std::vector<PDFFont*>& known, const PDFFont& font) {
    for (PDFFont* k : known)
        if (k->baseName && std::strcmp(k->baseName.get(), font.baseName.get()) == 0 &&
            !CosObjEqual(k->object(), font.object()))
            return k;
    return nullptr;
}

// Six capital letters: four from the page index, two from the font's place on the page.
std::string subsetTagFor(int32_t page, int index) {
    std::string tag(6, 'A');
    uint32_t p = static_cast<uint32_t>(page), i = static_cast<uint32_t>(index);
    for (int k = 3; k >= 0; --k, p /= 26)
        tag[static_cast<size_t>(k)] = static_cast<char>('A' + p % 26);
    for (int k = 5; k >= 4; --k, i /= 26)
        tag[static_cast<size_t>(k)] = static_cast<char>('A' + i % 26);
    return tag;
}

// The host's installed fonts, widths and descriptor taken over.
bool embedThroughHost(PDFFont& font) {
    return font.embedSystemFont(PDFFont::StandardFonts::Embedded, PDFFont::SystemMatch::ByName,
                                PDFFont::ProgramWidths::Always);
}

} // namespace

int PDFTool::embedFonts(int32_t first, int32_t last, const char* const* folders, int folderCount,
                        const char* substitute) {
    return embedFonts(first, last, folders, folderCount, nullptr, nullptr, substitute);
}

int PDFTool::embedFonts(int32_t first, int32_t last, const char* const* folders, int folderCount,
                        FontLocator locator, void* context, const char* substitute) {
    if (!doc_ || first < 0 || last < first)
        return 0;
    int count = 0;
    hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        // Fonts of the page before the range can lend their embedding to equal fonts inside it.
        PDFFontSet before(20);
        std::vector<PDFFont*> known;
        if (first > 0) {
            PageHolder page(doc_, first - 1);
            before.readPage(page.get(), {.recordUse = true});
            for (int i = 0; i < before.count(); ++i)
                if (canLendEmbedding(*before.font(i)))
                    known.push_back(before.font(i));
        }
        PDFFontSet fonts(40);
        for (int32_t p = first; p <= last; ++p) {
            PageHolder page(doc_, p);
            fonts.readPage(page.get(), {.recordUse = true});
        }
        // Fonts embedded here join the known ones; the set owns them.
        for (int i = 0; i < fonts.count(); ++i) {
            PDFFont& font = *fonts.font(i);
            if (!font.valid)
                continue;
            // An earlier step may have embedded a font object shared with this one.
            if (count >= 1 && !font.embedded)
                font.detectFontFile();
            if (font.embedded)
                continue;
            const bool named = font.baseName && *font.baseName.get();
            if (named) {
                if (PDFFont* lender = findKnown(known, font);
                    lender && font.takeOverEmbedding(*lender)) {
                    font.markEmbedded(true);
                    ++count;
                    continue;
                }
            }
            bool done = embedThroughHost(font);
            bool addKnown = false;
            if (!done && folderCount >= 1 && folders)
                done = addKnown = font.embedFromFolders(folders, folderCount);
            if (!done && locator && named && !font.isType0() &&
                (font.isType1Based() || font.isTrueTypeBased())) {
                std::string path;
                const int kind = font.isTrueTypeBased() ? kLocatorTrueType : kLocatorType1;
                if (locator(kind, font.baseName.get(), path, context) && !path.empty())
                    done = addKnown = font.embedFontFile(path.c_str());
            }
            if (done) {
                font.markEmbedded(true);
                if (addKnown)
                    known.push_back(&font);
                addMessage(kInfoInformation, 309, font.baseName ? font.baseName.get() : "");
                ++count;
                continue;
            }
            // Last resort: the substitute's program under the substitute's name.
            if (substitute && *substitute && named &&
                std::strcmp(substitute, font.baseName.get()) &&
                font.renameFont(substitute, PDFFont::TrueTypeToType1::StandardNames)) {
                bool embedded = embedThroughHost(font);
                if (!embedded && folderCount >= 1 && folders)
                    embedded = font.embedFromFolders(folders, folderCount);
                if (embedded) {
                    font.markEmbedded(true);
                    ++count;
                }
            }
        }
        if (count > 0)
            fonts.checkFont(cos, false);
    });
    return count;
}

int PDFTool::renameSubsetFonts() {
    if (!doc_)
        return 0;
    int renamed = 0;
    hostFrame([&] {
        std::vector<CosObj> done;
        // CIDFonts renamed with their Type 0 fonts, and their tags: a CIDFont two Type 0 fonts
        // share (horizontal and vertical writing) keeps one name under both.
        std::unordered_map<ASUns64, std::string> cidTags;
        for (int32_t p = 0; p < numPages(); ++p) {
            PageHolder page(doc_, p);
            PDFFontSet fonts(20);
            fonts.readPage(page.get(), {});
            int index = 0;
            for (int i = 0; i < fonts.count(); ++i) {
                PDFFont& font = *fonts.font(i);
                if (!font.valid || !font.embedded || !font.isSubset() || !font.baseName)
                    continue;
                const bool cid = font.isType0();
                const std::string old = font.baseName.get();
                // A Type 0 font is a subset by its own tag or its CIDFont's.
                if (!cid && (old.size() <= 7 || old[6] != '+'))
                    continue;
                bool seen = false;
                for (const CosObj& d : done)
                    seen = seen || CosObjEqual(d, font.object());
                if (seen)
                    continue;
                done.push_back(font.object());
                if (!cid) {
                    const std::string name = subsetTagFor(p, index++) + old.substr(6);
                    if (font.renameFont(name.c_str(), PDFFont::TrueTypeToType1::StandardNames))
                        ++renamed;
                    continue;
                }
                // The Type 0 font's BaseFont, its CIDFont's BaseFont and FontName (and the name in
                // the program) take the tag together.
                const bool shared = CosObjIsIndirect(font.descendant);
                auto kept = shared ? cidTags.find(font.descendant.id) : cidTags.end();
                const std::string tag =
                    kept != cidTags.end() ? kept->second : subsetTagFor(p, index++);
                if (font.addCIDSubsetTag(tag.c_str()))
                    ++renamed;
                if (shared)
                    cidTags.emplace(font.descendant.id, tag);
            }
        }
    });
    return renamed;
}
