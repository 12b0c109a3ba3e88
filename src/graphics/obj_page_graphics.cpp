/*
 * Carries out the page area operations on outlines held in micrometres, while callers work in
 * points. Paths, rectangles and text become an ObjGraphic wrapped in an ObjPageArea; combine,
 * offset and rasterize unwrap it, and the first two wrap their result again. Units change at the
 * edges: matrices and offset distances on the way in, bounds and areas on the way out. Combine and
 * offset report an empty result as code 0 with a null area, whereas an empty path gives an area
 * without items. Text has to be begun before it can be appended to, transformed or outlined.
 */
#include "graphics/obj_page_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_font.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_text.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/content_buffer.h"

namespace {

// About 8.035, so an outline of 100 mm² reports about 803.5 square points.
constexpr double kSquarePointsPerSquareMm = (72.0 / 25.4) * (72.0 / 25.4);

// The most of the scratch buffer an outline may take; tests lower it.
int64_t gPathBufferLimit = CONTENT_BUFFER_LIMIT;

// A matrix of points (a b c d e f) as a transform of micrometres.
ObjTrfm trfmOf(const double m[6]) {
    // The constructor takes the matrix row by row, hence a c e, then b d f. Only the translation
    // is scaled: the other four are ratios and the same in either unit.
    return ObjTrfm(m[0], m[2], m[4] * MICRONS_PER_POINT, m[1], m[3], m[5] * MICRONS_PER_POINT);
}

class ObjPageArea : public PageArea {
public:
    // Takes its own reference, so the caller's stays the caller's to release. Missing bounds are
    // made here because bounds() is const and only reads what the outline has.
    explicit ObjPageArea(ObjGraphic* g) : g_(ObjRef<ObjGraphic>::retain(g)) {
        if (g_->itemCount() > 0 && !g_->bounds())
            g_->updateBounds();
    }

    bool isEmpty() const override { return g_->itemCount() == 0; }
    bool bounds(double out[4]) const override {
        // This is the outline's own rectangle, lent without a new reference, so nothing is
        // released here.
        const ObjRect* b = g_->bounds();
        if (isEmpty() || !b)
            return false;
        out[0] = b->x0 * POINTS_PER_MICRON;
        out[1] = b->y0 * POINTS_PER_MICRON;
        out[2] = b->x1 * POINTS_PER_MICRON;
        out[3] = b->y1 * POINTS_PER_MICRON;
        return true;
    }
    double area() const override { return g_->area(Holes::Subtracted) * kSquarePointsPerSquareMm; }
    int32_t contourCount() const override { return g_->itemCount(); }
    int32_t pointCount() const override { return g_->totalPointCount(); }
    bool toPath(PagePath& out, AnyInfo* info) const override;

    ObjGraphic* graphic() const { return g_.get(); }

private:
    ObjRef<ObjGraphic> g_;
};

// Reads back the operators our own path writer made: numbers, then m l c v y h re.
bool parsePathText(const char* p, const char* end, PagePath& out) {
    // Six is the most an operator takes (c). For "10 20 m" two numbers collect here, then m
    // appends kind 0 and both coordinates and empties the store.
    double operands[6];
    int n = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r'))
            ++p;
        if (p >= end)
            break;
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\n' && *p != '\r')
            ++p;
        const std::string token(start, p);
        const char c = token[0];
        if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+') {
            if (n >= 6)
                return false;
            operands[n++] = std::strtod(token.c_str(), nullptr);
            continue;
        }
        struct Op {
            const char* name;
            ASInt32 kind;
            int count;
        };
        static const Op ops[] = {{"m", 0, 2}, {"l", 1, 2}, {"c", 2, 6}, {"y", 3, 4},
                                 {"v", 4, 4}, {"h", 5, 0}, {"re", 6, 4}};
        const Op* op = nullptr;
        for (const Op& o : ops)
            if (token == o.name)
                op = &o;
        // An unknown operator or a wrong operand count ends the parse; what was read before it
        // stays in out.
        if (!op || n != op->count)
            return false;
        out.kinds.push_back(op->kind);
        out.coords.insert(out.coords.end(), operands, operands + n);
        n = 0;
    }
    // Numbers left over without an operator mean that the text broke off.
    return n == 0;
}

bool ObjPageArea::toPath(PagePath& out, AnyInfo* info) const {
    // Cleared before the empty test, so an area without items gives an empty path and success.
    out.kinds.clear();
    out.coords.clear();
    if (isEmpty())
        return true;
    // The oriented outline (holes against their islands, so the nonzero rule fills it as
    // the even-odd one) is written into the scratch buffer, which grows until it holds it.
    int64_t need = (int64_t(pointCount()) + 2 * int64_t(contourCount())) * 40 + 4096;
    const int64_t limit = gPathBufferLimit;
    for (;;) {
        // The first round asks for an estimate: one contour of 4 points gives (4 + 2) * 40 + 4096
        // = 4336 bytes. Later rounds ask for twice the capacity that proved too small.
        if (need > limit || reserveContentBuffer(need) < need)
            break;
        // The buffer may already be larger than asked for; all of it is used, up to the limit.
        const int64_t capacity = std::min<int64_t>(contentBufferSize(), limit);
        PDFContentBuf buffer(nullptr, reinterpret_cast<char*>(contentBuffer()),
                             static_cast<ASInt32>(capacity));
        // Output that exactly fills the capacity counts as cut off, hence the strict comparison.
        if (g_->writePath(buffer, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline) &&
            buffer.totalWritten() < capacity) {
            const char* text = buffer.data();
            // The text lies in the shared scratch buffer, so it is parsed into out at once. A
            // parse failure returns false without a message.
            return parsePathText(text, text + buffer.totalWritten(), out);
        }
        if (capacity >= limit)
            break;
        need = std::min<int64_t>(capacity * 2, limit);
    }
    if (info)
        info->addMessage(kInfoError, 4, "reserveContentBuffer", kInfoMergeEqual);
    // Reached only when no round got as far as parsing, so out is still empty.
    return false;
}

class ObjTextOutliner : public TextOutliner {
public:
    ObjTextOutliner(AnyInfo* info, const char* fontFolder, const char* cmapFolder) : info_(info) {
        fonts_ = ObjRef<ObjFontSet>::adopt(
            new ObjFontSet(nullptr, info, nullptr, MissingFonts::Silent, UnusableFonts::Silent));
        if (fontFolder && *fontFolder)
            fonts_->setFontFolder(fontFolder);
        if (cmapFolder && *cmapFolder)
            fonts_->setCMapFolder(cmapFolder);
    }

    bool begin(const PDFTextState& state, const unsigned char* bytes, int length) override {
        // The old text goes first: after a failed begin, append is refused, transform does nothing
        // and outline gives null.
        text_ = ObjRef<ObjText>();
        if (!usable(state.font))
            return false;
        text_ = ObjRef<ObjText>::adopt(
            new ObjText(*fonts_, bytes, length, state, ObjText::Glyphs::Loaded));
        return true;
    }
    bool append(const PDFTextState& state, const unsigned char* bytes, int length) override {
        // A refused append leaves the text gathered so far as it was.
        if (!text_ || !usable(state.font))
            return false;
        text_->appendText(*fonts_, bytes, length, state, ObjText::Append::NewObject,
                          ObjText::Glyphs::Loaded);
        return true;
    }
    void transform(const double m[6]) override {
        if (text_)
            text_->transform(trfmOf(m), EmptyItems::Kept);
    }
    bool hasAllGlyphs() override { return text_ && text_->hasOutline(); }
    std::unique_ptr<PageArea> outline() override {
        // Without every glyph the object answers its bounds: no outline then.
        if (!text_ || !text_->hasOutline())
            return nullptr;
        // toGraphic hands over a new reference, which g releases on return; the area made below
        // holds its own.
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(text_->toGraphic(OutlineJoin::Unite));
        if (!g || g->itemCount() == 0)
            return nullptr;
        return std::make_unique<ObjPageArea>(g.get());
    }
    bool hasOutlines(PDFFont* font) override { return usable(font); }

private:
    bool usable(PDFFont* font) {
        ObjFont* f = font
                         ? fonts_->addFont(font, info_, MissingFonts::Silent, UnusableFonts::Silent)
                         : nullptr;
        return f && f->outlinesOk();
    }

    AnyInfo* info_;
    ObjRef<ObjFontSet> fonts_;
    ObjRef<ObjText> text_;
};

} // namespace

std::unique_ptr<PageArea> pageAreaOf(ObjGraphic* graphic) {
    if (!graphic)
        return nullptr;
    return std::make_unique<ObjPageArea>(graphic);
}

// The cast is unchecked: the area must be an ObjPageArea. The pointer is borrowed and carries no
// reference for the caller.
ObjGraphic* graphicOfArea(const PageArea& area) {
    return static_cast<const ObjPageArea&>(area).graphic();
}

std::unique_ptr<TextOutliner>
ObjPageGraphics::newTextOutliner(AnyInfo* info, const char* fontFolder, const char* cmapFolder) {
    return std::make_unique<ObjTextOutliner>(info, fontFolder, cmapFolder);
}

// A null m leaves the path untransformed, and a null result means that building or normalising
// failed.
std::unique_ptr<PageArea> ObjPageGraphics::areaOfPath(const PagePath& path, const double* m,
                                                      FillRule rule) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    if (!path.empty()) {
        const ObjTrfm t = m ? trfmOf(m) : ObjTrfm();
        if (!g->buildFromPath(path.kinds.data(), int32_t(path.kinds.size()), path.coords.data(),
                              int32_t(path.coords.size()), PaintSide::Fill, nullptr,
                              m ? &t : nullptr, nullptr, {}))
            return nullptr;
        // The fill rule is used up here: the normalised outline carries no rule, and later steps
        // such as rasterize can take it as even-odd.
        if (g->itemCount() > 0 && g->normalize({.nonzero = rule == FillRule::NonZero}) != 0)
            return nullptr;
        g->updateBounds();
    }
    return std::make_unique<ObjPageArea>(g.get());
}

// Accepts any two opposite corners: {30, 40, 10, 20} becomes the path rectangle x 10, y 20, width
// 20, height 20. Kind 6 is re in the table of parsePathText.
std::unique_ptr<PageArea> ObjPageGraphics::areaOfRect(const double rect[4], const double* m) {
    PagePath path;
    path.kinds = {6};
    path.coords = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]),
                   std::abs(rect[2] - rect[0]), std::abs(rect[3] - rect[1])};
    return areaOfPath(path, m, FillRule::NonZero);
}

int ObjPageGraphics::combine(const PageArea& area, const PageArea& other, Combine op,
                             std::unique_ptr<PageArea>& out) {
    out.reset();
    ObjGraphic* ga = graphicOfArea(area);
    ObjGraphic* gb = graphicOfArea(other);
    if (ga->itemCount() == 0 || gb->itemCount() == 0) {
        // The kernel is not asked about empty operands.
        const bool keepA = op != kIntersect && ga->itemCount() > 0;
        // At least one operand is empty here, so both flags are never set together. Union keeps
        // whichever has items, intersection keeps nothing, and the other operations keep the
        // first.
        const bool keepB = op == kUnion && gb->itemCount() > 0;
        if (keepA || keepB) {
            // The items are cloned so that the result does not share them with the operand.
            ObjRef<ObjGraphic> copy =
                ObjRef<ObjGraphic>::adopt(new ObjGraphic(keepA ? *ga : *gb, ItemCopy::Cloned));
            copy->updateBounds();
            out = std::make_unique<ObjPageArea>(copy.get());
        }
        return 0;
    }
    ObjGraphic* result = nullptr;
    // The page's combinations have the graphic's codes.
    const int code = ga->booleanOp(*gb, static_cast<ObjGraphic::Combine>(op), &result,
                                   {.thisItems = ItemCopy::Cloned, .otherItems = ItemCopy::Cloned});
    ObjRef<ObjGraphic> r = ObjRef<ObjGraphic>::adopt(result);
    // A successful operation that leaves nothing returns 0 with out null, as the empty operands
    // above do.
    if (code == 0 && r && r->itemCount() > 0) {
        r->updateBounds();
        out = std::make_unique<ObjPageArea>(r.get());
    }
    return code;
}

int ObjPageGraphics::offset(const PageArea& area, double distance, OffsetWay way, Corners corners,
                            std::unique_ptr<PageArea>& out) {
    const bool grow = way == OffsetWay::Grow;
    const bool roundCorners = corners == Corners::Round;
    out.reset();
    ObjGraphic* g = graphicOfArea(area);
    if (g->itemCount() == 0)
        return 0;
    // The sign is dropped because way alone decides the direction; a distance of -2 with Grow
    // still grows by 2 points, about 706 µm.
    const double d = std::abs(distance) * MICRONS_PER_POINT;
    // Round corners step their arcs by the kernel's default; mitres stop at 10.
    const double limit = roundCorners ? 3 : 10;
    ObjGraphic* result = nullptr;
    // One distance serves both axes. With force it is used as given, not raised to at least 10,
    // and the source items are not added to the result.
    const int code = g->offset(roundCorners ? ObjMask::kJoinRound : ObjMask::kJoinMiter,
                               grow ? ObjMask::kOffsetGrow : ObjMask::kOffsetShrink, &d, &d, &limit,
                               {.force = true, .sourceItems = ItemCopy::Cloned}, &result);
    ObjRef<ObjGraphic> r = ObjRef<ObjGraphic>::adopt(result);
    if (code == 0 && r && r->itemCount() > 0) {
        r->updateBounds();
        out = std::make_unique<ObjPageArea>(r.get());
    }
    return code;
}

int ObjPageGraphics::rasterize(const PageArea& area, double resolution, PageMaskBits& out) {
    // Reset first, so each early return leaves a mask without rows, also where the code is 0.
    out = PageMaskBits();
    ObjGraphic* g = graphicOfArea(area);
    // Written as a negated comparison so that NaN is refused as well as zero and negative values.
    if (!(resolution > 0) || !std::isfinite(resolution))
        return 4;
    if (g->itemCount() == 0)
        return 0;
    const ObjRect* other = g->bounds();
    if (!other)
        return 4;
    // Resolution is per inch, the mask's is per cm: 300 gives about 118.1, and a pixel of about
    // 84.7 µm. The window leaves two such pixels around the bounds.
    const double perCm = resolution / 2.54;
    const double pixel = 10000 / perCm;
    const ObjRect window(other->x0 - 2 * pixel, other->y0 - 2 * pixel, other->x1 + 2 * pixel,
                         other->y1 + 2 * pixel);
    // Normalised areas do not overlap themselves: the even-odd rule is exact.
    ObjRef<Mask_2D> mask =
        ObjRef<Mask_2D>::adopt(new Mask_2D(perCm, *g, window, nullptr, Mask_2D::FillRule::EvenOdd));
    if (!mask->complete())
        return 1;
    int32_t x0, x1, y0, y1;
    if (!mask->occupiedBounds(&x0, &x1, &y0, &y1))
        return 0;
    // The occupied bounds are inclusive, hence the + 1, and the sums are 64-bit so that they
    // cannot overflow. Rows fill whole bytes: 10 by 3 pixels take 2 * 3 = 6 bytes.
    const int64_t width = int64_t(x1) - x0 + 1, height = int64_t(y1) - y0 + 1;
    const int64_t bytes = (width + 7) / 8 * height;
    if (width <= 0 || height <= 0 || bytes > CONTENT_BUFFER_LIMIT)
        return 1;
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.x0 = x0;
    out.y0 = y0;
    // The size is checked before this allocation, and the rows start at zero because rendering
    // sets the covered bits.
    out.rows.assign(size_t(bytes), 0);
    mask->renderRows(out.rows.data(), Mask_2D::Covered::SetBits, out.width, y0, y1,
                     ScanRowOrder::BottomUp, x0);
    return 0;
}

// Returns the old limit so that a test can put it back. Values are clamped: 100 becomes 4096,
// which is below the first estimate for any area with items, so toPath then fails at once.
int64_t limitPathBufferForTest(int64_t bytes) {
    const int64_t previous = gPathBufferLimit;
    gPathBufferLimit = std::clamp<int64_t>(bytes, 4096, CONTENT_BUFFER_LIMIT);
    return previous;
}

void installPageGraphics() {
    // Static, so the registered pointer outlives this call, and a repeated call registers the same
    // object.
    static ObjPageGraphics graphics;
    registerPageGraphics(&graphics);
}
