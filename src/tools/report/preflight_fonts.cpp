// The font checks of a preflight run: each text object's font (embedding, kind, names and
// encodings, stems, widths and sizes, glyphs of the embedded program), and the unique IDs of the
// document's font programs once after all pages.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/c_locale.h"
#include "graphics/obj_font.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_text_layer.h"

// The state of one text object's font checks, shared by the steps of checkFont.
struct PreflightMaker::FontCheck {
    PreflightMaker& maker;
    PDFTextLayer& shown;
    PDFFont& font;
    const std::string& name;
    // The glyph font: the program the text is drawn with, when the run loaded it.
    ObjFont* glyphs;
    const uint8_t* codes;
    int32_t codeCount;
    int page;
    bool fix;
    const double* box;
    ReportMessage& scratch;
    bool report;

    size_t slot() const { return static_cast<size_t>(page); }
    bool on(int check) const {
        return report && maker.item(kGroupFont, check).severity != kSevIgnore;
    }
    void say(int check, int severity, const char* message) const {
        maker.addObjectMessage(scratch, page, kGroupFont, check, severity, message, box);
    }
};

// Embedding: a program not embedded, or embedded against its licence, keeps the page from
// PDF/X; one this run's fix embedded stands as fixed.
void PreflightMaker::checkFontEmbedding(FontCheck& fc) {
    const CheckItem& embed = item(kGroupFont, Check::FEmbed);
    if (embed.severity != kSevIgnore && !fc.font.isType3()) {
        if (fc.font.embedded && fc.glyphs && !fc.glyphs->isEmbeddingAllowed()) {
            if (fc.report)
                fc.say(Check::FEmbed, embed.severity,
                       format("IDS_PDFR_FONT_EMBED_ILLEGAL", {fc.name.c_str()}));
            pdfxFlags[fc.slot()] = 0;
        } else if (!fc.font.embedded) {
            if (fc.report)
                fc.say(Check::FEmbed, embed.severity,
                       format("IDS_PDFR_FONT_NOT_EMBEDDED", {fc.name.c_str()}));
            pdfxFlags[fc.slot()] = 0;
        } else if (fc.report && embed.action == kActChange && fc.font.isMarkedEmbedded()) {
            // Embedded by this run's fix: the finding stands, as fixed.
            fc.say(Check::FEmbed, kSevFixed,
                   format("IDS_PDFR_FONT_NOT_EMBEDDED", {fc.name.c_str()}));
        }
    }
}

// The kind of the font program.
void PreflightMaker::checkFontKind(FontCheck& fc) {
    if (!fc.report)
        return;
    int check = -1;
    const char* key = nullptr;
    const char* subtype = fc.font.subtype != ASAtomNull ? ASAtomGetString(fc.font.subtype) : "";
    if (fc.font.isOpenType()) {
        check = Check::FOpenType;
        key = "IDS_PDFR_FONT_OPENTYPE";
    } else if (subtype && std::strcmp(subtype, "MMType1") == 0) {
        check = Check::FMMType1;
        key = "IDS_PDFR_FONT_MMTYPE1";
    } else if (fc.font.isType1Based()) {
        check = fc.font.isType0() ? Check::FCIDType1 : Check::FType1;
        key = fc.font.isType0() ? "IDS_PDFR_FONT_CIDTYPE1" : "IDS_PDFR_FONT_TYPE1";
    } else if (fc.font.isTrueTypeBased()) {
        check = fc.font.isType0() ? Check::FCIDTrueType : Check::FTrueType;
        key = fc.font.isType0() ? "IDS_PDFR_FONT_CIDTRUETYPE" : "IDS_PDFR_FONT_TRUETYPE";
    } else if (fc.font.isType3() && (fc.on(Check::FType3Gra) || fc.on(Check::FType3Bmp))) {
        const bool bitmaps = fc.glyphs && fc.glyphs->hasBitmapGlyph(fc.codes, fc.codeCount);
        check = bitmaps ? Check::FType3Bmp : Check::FType3Gra;
        key = bitmaps ? "IDS_PDFR_FONT_TYPE3_BITMAP" : "IDS_PDFR_FONT_TYPE3_GRAPHIC";
    }
    if (key && fc.on(check))
        fc.say(check, item(kGroupFont, check).severity, format(key, {fc.name.c_str()}));
}

// Names of the profile's list, and encodings: a symbolic font wants its built-in one, a text
// font a standard one.
void PreflightMaker::checkFontNameAndEncoding(FontCheck& fc) {
    const CheckItem& nameIs = item(kGroupFont, Check::FNameIs);
    if (fc.on(Check::FNameIs) && nameIs.hasText() &&
        matchesList(fc.name.c_str(), nameIs.text().c_str(), LetterCase::Ignored)) {
        // The text of an embedded font whose outlines were read becomes outlines in the page
        // content pass (selected layers are its); any other stays text and keeps the finding.
        const bool outline = fc.fix && nameIs.action == kActChange && nameIs.severity != kSevInfo &&
                             fc.font.embedded && fc.glyphs && fc.glyphs->outlinesOk();
        if (outline)
            fc.shown.selected = true;
        fc.say(Check::FNameIs, outline ? kSevFixed : nameIs.severity,
               format("IDS_PDFR_FONT_NAME_CONTAINS", {fc.name.c_str(), nameIs.text().c_str()}));
    }
    if (fc.on(Check::FEncode) && !fc.font.isType0() && !fc.font.isType3()) {
        const char* enc =
            fc.font.encodingName != ASAtomNull ? ASAtomGetString(fc.font.encodingName) : "";
        const bool standard = std::strcmp(enc, "MacRomanEncoding") == 0 ||
                              std::strcmp(enc, "WinAnsiEncoding") == 0;
        const bool hasEncoding = CosObjGetType(fc.font.encodingObject) != CosNull || *enc;
        const char* key = nullptr;
        if (fc.font.isSymbolic()) {
            if (fc.font.isTrueTypeBased() ? hasEncoding : standard)
                key = "IDS_PDFR_FONT_SYMBOL_ENCODING";
        } else if (fc.font.isTrueTypeBased() ? !standard : !hasEncoding) {
            key = "IDS_PDFR_FONT_ENCODING";
        }
        if (key)
            fc.say(Check::FEncode, item(kGroupFont, Check::FEncode).severity,
                   format(key, {fc.name.c_str()}));
    }
}

// Stems, widths, Courier and sizes.
void PreflightMaker::checkFontMetrics(FontCheck& fc) {
    // Stems thinner than the limit.
    if (fc.on(Check::FStemW)) {
        const double stem = fc.shown.getStemWidth();
        const double limit = item(kGroupFont, Check::FStemW).getReal(0, 0.216);
        if (stem > 0 && stem < limit - 0.05) {
            char stemText[32], limitText[32];
            formatLength(stem, stemText, sizeof stemText, 3);
            formatLength(limit, limitText, sizeof limitText, 3);
            fc.say(Check::FStemW, item(kGroupFont, Check::FStemW).severity,
                   format("IDS_PDFR_FONT_STEM_WIDTH",
                          {fc.name.c_str(), static_cast<const char*>(stemText),
                           static_cast<const char*>(limitText)}));
        }
    }
    // A code without a positive width (Type0 and Type 3 fonts give theirs elsewhere).
    if (fc.on(Check::FWidthZero) && !fc.font.isType0() && !fc.font.isType3()) {
        for (int32_t i = 0; i < fc.codeCount; ++i)
            if (!(fc.font.getCodeWidth(fc.codes[i]) > 0)) {
                fc.say(Check::FWidthZero, item(kGroupFont, Check::FWidthZero).severity,
                       format("IDS_PDFR_FONT_CHARWIDTH0", {fc.name.c_str()}));
                break;
            }
    }
    if (fc.on(Check::FCourier) && fc.name.find("Courier") != std::string::npos)
        fc.say(Check::FCourier, item(kGroupFont, Check::FCourier).severity,
               format("IDS_PDFR_FONT_COURIER", {fc.name.c_str()}));
    if (fc.on(Check::FSmall)) {
        const double size = std::fabs(fc.shown.getFontSize());
        const double limit = item(kGroupFont, Check::FSmall).getReal(0, 6);
        if (size > 0 && size < limit - 0.05) {
            char sizeText[32], limitText[32];
            formatC(sizeText, sizeof sizeText, "%.1lf pt", size);
            formatC(limitText, sizeof limitText, "%.1lf pt", limit);
            fc.say(
                Check::FSmall, item(kGroupFont, Check::FSmall).severity,
                format("IDS_PDFR_FONT_SMALL", {fc.name.c_str(), static_cast<const char*>(sizeText),
                                               static_cast<const char*>(limitText)}));
        }
    }
}

// Glyphs of the embedded program: .notdef shown, empty glyphs of codes that are no space, bad
// and multiply used glyphs.
void PreflightMaker::checkFontGlyphs(FontCheck& fc, bool notdef) {
    if (notdef) {
        if (fc.on(Check::FNotdef))
            fc.say(Check::FNotdef, item(kGroupFont, Check::FNotdef).severity,
                   format("IDS_PDFR_FONT_NOTDEF", {fc.name.c_str()}));
    } else if (fc.on(Check::FEmpty) && fc.glyphs->hasEmptyNonSpaceGlyph(fc.codes, fc.codeCount)) {
        fc.say(Check::FEmpty, item(kGroupFont, Check::FEmpty).severity,
               format("IDS_PDFR_FONT_EMPTY_NONSPACE", {fc.name.c_str()}));
    }
    if (fc.on(Check::FBadGlyph) && fc.glyphs->hasBadGlyph(fc.codes, fc.codeCount))
        fc.say(Check::FBadGlyph, item(kGroupFont, Check::FBadGlyph).severity,
               format("IDS_PDFR_FONT_BAD_GLYPH", {fc.name.c_str()}));
    if (fc.on(Check::FMultiGlyph) && fc.glyphs->hasMultipleGlyph(fc.codes, fc.codeCount))
        fc.say(Check::FMultiGlyph, item(kGroupFont, Check::FMultiGlyph).severity,
               format("IDS_PDFR_FONT_MULTIPLE_GLYPH", {fc.name.c_str()}));
}

void PreflightMaker::checkFont(PDFTool& doc, PDFLayer& layer, int page, bool fix,
                               const double box[4], ReportMessage& scratch, bool visible,
                               bool onPage, bool inOwnMarks, bool report) {
    (void)doc;
    (void)visible;
    (void)inOwnMarks;
    const PDFTextState* state = layer.findTextState();
    if (!state || !state->font)
        return;
    PDFFont& font = *state->font;
    const std::string name = fontNameOf(font);
    ObjFont* glyphs = glyphFonts_ ? glyphFonts_->find(&font) : nullptr;
    auto& shown = static_cast<PDFTextLayer&>(layer);
    FontCheck fc{*this,          shown, font, name, glyphs,  shown.bytes(),
                 shown.length(), page,  fix,  box,  scratch, report};
    checkFontEmbedding(fc);
    checkFontKind(fc);
    // A code shown by .notdef: the page cannot be PDF/X-4, reported or not.
    const bool withGlyphs = glyphs && glyphs->outlinesOk() && font.embedded;
    const bool notdef = withGlyphs && glyphs->hasMissingGlyph(fc.codes, fc.codeCount);
    if (notdef)
        pdfxFlags[fc.slot()] &= ~kPDFX4;
    if (!report || !onPage)
        return;
    checkFontNameAndEncoding(fc);
    checkFontMetrics(fc);
    if (withGlyphs)
        checkFontGlyphs(fc, notdef);
}

void PreflightMaker::checkFontUniqueIds(PDFTool& doc, ReportMessage& scratch, bool fix) {
    const CheckItem& unique = item(kGroupFont, Check::FUniqueID);
    if (unique.severity == kSevIgnore || !glyphFonts_ || glyphFonts_->count() < 2)
        return;
    struct Entry {
        PDFFont* font;
        std::string name; // BaseFont as it stands
        int32_t id;
    };
    std::vector<Entry> fonts;
    for (int32_t i = 0; i < glyphFonts_->count(); ++i) {
        ObjFont* glyph = glyphFonts_->at(i);
        PDFFont* font = glyph ? glyph->font() : nullptr;
        if (font)
            fonts.push_back({font, font->baseName ? font->baseName.get() : "",
                             glyph->cffUniqueId()});
    }
    auto untagged = [](const std::string& name) {
        return name.size() > 7 && name[6] == '+' ? name.substr(7) : name;
    };
    // 1., 2. One identifier for fonts of other names.
    std::vector<const Entry*> byId;
    for (const Entry& e : fonts)
        if (e.id != 0)
            byId.push_back(&e);
    std::stable_sort(byId.begin(), byId.end(),
                     [](const Entry* a, const Entry* b) { return a->id < b->id; });
    for (size_t first = 0; first < byId.size();) {
        size_t end = first + 1;
        while (end < byId.size() && byId[end]->id == byId[first]->id)
            ++end;
        const std::string firstName = untagged(byId[first]->name);
        for (size_t k = first + 1; k < end; ++k)
            if (!CosObjEqual(byId[k]->font->object(), byId[first]->font->object()) &&
                untagged(byId[k]->name) != firstName)
                addDocumentMessage(scratch, kGroupFont, Check::FUniqueID, unique.severity,
                                   format("IDS_PDFR_FONT_UNIQUEID",
                                          {firstName.c_str(), untagged(byId[k]->name).c_str()}));
        first = end;
    }
    // 3. One subset tag for different subsets.
    std::vector<const Entry*> byName;
    for (const Entry& e : fonts)
        byName.push_back(&e);
    std::stable_sort(byName.begin(), byName.end(),
                     [](const Entry* a, const Entry* b) { return a->name < b->name; });
    auto sameFont = [](const PDFFont& a, const PDFFont& b) {
        if (CosObjEqual(a.object(), b.object()))
            return true;
        const char* ba = a.baseName ? a.baseName.get() : "";
        const char* bb = b.baseName ? b.baseName.get() : "";
        return std::strcmp(ba, bb) == 0 && a.subtype == b.subtype &&
               a.encodingName == b.encodingName && a.embedded == b.embedded &&
               CosObjEqual(a.encodingObject, b.encodingObject);
    };
    // A report-only run leaves the document as it is: the tags stay and the finding too.
    const bool retag = fix && unique.action == kActChange;
    const int severity = retag ? kSevFixed : unique.severity;
    bool shared = false;
    for (size_t k = 1; k < byName.size(); ++k) {
        const Entry& a = *byName[k - 1];
        const Entry& b = *byName[k];
        const bool tagged = a.name.size() > 7 && a.name[6] == '+' && b.name.size() > 7 &&
                            b.name[6] == '+';
        if (!tagged || a.name.compare(0, 6, b.name, 0, 6) != 0 || sameFont(*a.font, *b.font))
            continue;
        addDocumentMessage(scratch, kGroupFont, Check::FUniqueID, severity,
                           format("IDS_PDFR_FONT_UNIQUEID",
                                  {untagged(a.name).c_str(), untagged(b.name).c_str()}));
        shared = true;
    }
    // 4. Tags of their own for every subset.
    if (shared && retag)
        doc.renameSubsetFonts();
}
