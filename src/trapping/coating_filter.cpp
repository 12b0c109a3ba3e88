/*
 * Decides whether an object gets coated by holding the tints its colour puts against the filter's
 * minimum and maximum. coatingTints gathers the span of tints from plain colours, shadings and
 * patterns; for a coloured tiling pattern it parses the cell's content and keeps the result in the
 * filter. Tints that cannot be worked out are marked unread, and coats falls back on a rule for
 * them and counts them, so that report can send one message with the total.
 */
#include "trapping/coating_filter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/object.h"
#include "pdf/content/pdf_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/pdf_pattern.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// Objects whose tints could not be read against the range: their count.
constexpr uint16_t kTintsUnread = 1036;

TintSpan unreadSpan() {
    TintSpan s;
    s.unread = true;
    return s;
}

TintSpan colourTints(PDFCSpace& space, const ASFixed* values, const char* ink) {
    // Wrapping the values in a LayerColor gives them the same coverage calculation as an object's
    // own colour.
    ObjRef<LayerColor> c = ObjRef<LayerColor>::adopt(
        new LayerColor(space, values, ASAtomNull, ASAtomNull, CosNewNull()));
    return c->coverage(ink);
}

TintSpan shadingObjectTints(CosObj shading, const char* ink) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shading));
    return shade ? shadingTints(*shade, ink) : unreadSpan();
}

// Walks a coloured tiling pattern's cell, gathering the tints of the ink that what it paints
// puts: fills, strokes and text in their colours (patterns among them), shadings and stencil
// masks; a sampled image in the ink leaves its tints unread.
class CellTints : public PDFParse {
public:
    explicit CellTints(const char* ink) : ink_(ink) {}
    TintSpan span;

    bool endPath(ASInt32 flags) override {
        if (flags & kStroke)
            side(false);
        if (flags & (kFillNonZero | kFillEvenOdd))
            side(true);
        return PDFParse::endPath(flags);
    }
    bool show(const unsigned char* bytes, int length) override {
        // Text render modes 2 and 6 both fill and stroke, so they add both colours; modes 3 and 7
        // paint nothing and add none.
        const int m = state().text.renderMode;
        if (m == 1 || m == 2 || m == 5 || m == 6)
            side(false);
        if (m == 0 || m == 2 || m == 4 || m == 6)
            side(true);
        return PDFParse::show(bytes, length);
    }
    bool shading(PDFResObj* shade) override {
        span.add(shadingObjectTints(shade->object(), ink_));
        return PDFParse::shading(shade);
    }
    bool inlineImage() override {
        image();
        return PDFParse::inlineImage();
    }
    bool XImage(const char* name, CosObj obj) override {
        image();
        return PDFParse::XImage(name, obj);
    }
    bool XForm(const char* name, CosObj form) override {
        bool ok = beginForm(name, form, FormClip::None);
        if (ok)
            ok = parseContents(form);
        // Called whatever happened above, and kept out of the && below, so that a failed parse
        // cannot skip it.
        const bool closed = endForm();
        return ok && closed && PDFParse::XForm(name, form);
    }

private:
    void side(bool fill) {
        PDFColorState& c = state().color;
        PDFCSpace& space = fill ? c.fillSpace : c.strokeSpace;
        if (space.kind() != PDFCSpace::kPattern) {
            span.add(colourTints(space, fill ? c.fill : c.stroke, ink_));
            return;
        }
        std::unique_ptr<PDFPattern> p = getPattern(fill);
        if (!p) {
            // A pattern that cannot be found may paint in the ink, so the span is marked instead
            // of left as it was.
            span.unread = true;
        } else if (p->getPatternType() == 2) {
            span.add(shadingObjectTints(p->getShading(), ink_));
        } else if (p->getPaintType() == 2) {
            // An uncoloured tiling pattern has no colours of its own: it paints in the current
            // values, read in the space under the pattern space.
            PDFCSpace under;
            if (space.getAlternate(under) && under.kind() != PDFCSpace::kPattern)
                span.add(colourTints(under, fill ? c.fill : c.stroke, ink_));
            else
                span.unread = true;
        } else if (!walkTilingPattern(p->object())) {
            // A coloured pattern inside the cell is walked by this same parser, so its tints join
            // the same span; the mark is set only if that walk fails.
            span.unread = true;
        }
    }
    void image() {
        const ImageAttrs& a = imageAttrs();
        // A stencil mask paints in the current fill colour, so its tint is known without reading
        // samples.
        if (a.imageMask) {
            side(true);
            return;
        }
        PDFCSpace space;
        // The samples are not read. An image whose space does not use the ink leaves the span
        // unchanged; otherwise its tints stay unknown.
        if (!pdfImageColorSpace(a, space) || space.usesColorant(ink_))
            span.unread = true;
    }

    const char* ink_;
};

TintSpan cellTints(CosObj pattern, CoatingFilter& filter) {
    // The cell is the only key, so the kept spans hold just for the ink the filter had when they
    // were made.
    for (const auto& [cell, span] : filter.cells)
        if (CosObjEqual(cell, pattern))
            return span;
    CellTints walk(filter.ink);
    bool ok = false;
    // Catches exceptions the host library raises during the walk, so a broken cell ends as unread
    // and not as a failure of the whole run.
    DURING
    ok = walk.setPage(filter.page) && walk.walkTilingPattern(pattern);
    HANDLER
    ok = false;
    END_HANDLER
    TintSpan span = walk.span;
    // Tints found before the failure stay in the span next to the mark, so they can still meet the
    // range in coats.
    if (!ok)
        span.unread = true;
    // Failed walks are kept too, which spares parsing the same cell again for the next object that
    // uses it.
    filter.cells.emplace_back(pattern, span);
    return span;
}

} // namespace

bool CoatingFilter::everyColour() const {
    return !ink || !*ink || std::strcmp(ink, "All") == 0;
}

bool CoatingFilter::coats(const TintSpan& span, int32_t flags, int32_t kindBit, int32_t exclusion) {
    double lowest = minimum, highest = maximum;
    // The exclusion flag drops the lower limit, so objects with little or none of the ink can pass
    // as well.
    if (flags & exclusion)
        lowest = 0;
    const bool chosen = flags & kindBit;
    // An object of a kind not chosen can pass only with a tint of 0: a lower limit above 0 refuses
    // it, otherwise the range shrinks to 0 to 0.
    if (!chosen) {
        if (lowest > 0)
            return false;
        highest = 0;
    }
    // The limits are rounded to whole ten-thousandths: 0.05 becomes 500 and 0.3 becomes 3000.
    if (span.meets(int32_t(lowest * 10000 + 0.5), int32_t(highest * 10000 + 0.5)))
        return true;
    if (!span.unread || !chosen)
        return false;
    // Reached only by objects of a chosen kind whose known tints miss the range. They are counted
    // in any case, but coated only if the filter is not tied to one ink.
    ++unread;
    return everyColour();
}

void CoatingFilter::report(AnyInfo* info) const {
    if (unread > 0 && info)
        info->addMessage(kInfoWarning, kTintsUnread, std::to_string(unread).c_str(), kInfoAddNew);
}

TintSpan shadingTints(PDFShade& shade, const char* ink) {
    PDFCSpace* space = shade.colorSpace();
    double lowest[PDFShade::kMaxComponents] = {}, highest[PDFShade::kMaxComponents] = {};
    if (!space || space->kind() == PDFCSpace::kPattern || !shade.getTintRange(lowest, highest))
        return unreadSpan();
    const int n = std::min(shade.components(), PDFShade::kMaxComponents);
    ASFixed low[PDFShade::kMaxComponents] = {}, high[PDFShade::kMaxComponents] = {};
    for (int i = 0; i < n; ++i) {
        // Rounds to the nearest 16.16 fixed value; the half takes the sign of the number because
        // the cast cuts towards zero. 0.1 gives 6553.6 and so 6554, -0.1 gives -6554.
        low[i] = ASFixed(lowest[i] * 65536 + (lowest[i] < 0 ? -0.5 : 0.5));
        high[i] = ASFixed(highest[i] * 65536 + (highest[i] < 0 ? -0.5 : 0.5));
    }
    // Each component's lowest and highest values together bound every colour's coverage.
    TintSpan span = colourTints(*space, low, ink);
    span.add(colourTints(*space, high, ink));
    return span;
}

TintSpan coatingTints(LayerColor& colour, CoatingFilter& filter) {
    if (colour.kind() != PDFCSpace::kPattern)
        return colour.coverage(filter.ink);
    CosObj pattern =
        dictGet(dictGet(filter.resources, "Pattern"),
                colour.patternName() == ASAtomNull ? "" : ASAtomGetString(colour.patternName()));
    // A name that leads to no pattern makes the tints unread, which leaves the decision to coats.
    if (!pdfIsDictOrStream(pattern))
        return unreadSpan();
    PDFPattern p(colour.patternName(), pattern);
    if (p.getPatternType() == 2)
        return shadingObjectTints(p.getShading(), filter.ink);
    if (p.getPaintType() == 2) {
        PDFCSpace under;
        // The colour's values are about to be read in the underlying space, so their number must
        // match its components.
        if (!colour.space().getAlternate(under) || under.kind() == PDFCSpace::kPattern ||
            under.components() != colour.count())
            return unreadSpan();
        ASFixed values[LayerColor::kMaxComponents] = {};
        colour.getFixedValues(values);
        return colourTints(under, values, filter.ink);
    }
    // What remains must be a coloured tiling pattern, and walking its cell needs the filter's page
    // to set up the parser.
    if (p.getPatternType() != 1 || p.getPaintType() != 1 || !filter.page)
        return unreadSpan();
    return cellTints(pattern, filter);
}
