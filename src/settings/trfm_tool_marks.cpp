// TrfmTool's drawing into the pages: frames along the TrimBox, BleedBox and MediaBox with a
// label of their sizes, rulers with distance labels across a box, and printer's marks around
// the TrimBox. Appended content starts from the initial graphics state: the page's contents are
// bracketed with q and Q first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/fixed_point.h"
#include "color/s_color.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "settings/trfm_tool.h"

namespace {

// Lines: a text then the empty line that ends the list.
std::string trfmTextLines(const std::string& text) {
    std::string lines = text;
    // The zeros are part of the string, so the list has to be read through c_str() and not
    // measured as ordinary text.
    lines.push_back('\0');
    lines.push_back('\0');
    return lines;
}

void trfmValidate(SColor* colour) {
    if (colour)
        colour->validate();
}

// A ruler's distance label: one decimal, a trailing ".0" left off.
std::string trfmDistanceText(double value) {
    std::string text;
    appendFormat(text, "%.1lf", value);
    // 10.0 becomes "10" and 12.54 becomes "12.5". The length test makes sure that a digit remains
    // before the removed part.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.erase(text.size() - 2);
    return text;
}

} // namespace

bool TrfmTool::drawBoxFrames(PDFTool* document, int32_t n, SColor* colour, double tint,
                             double lineWidth, double dash, const char* fontName, double fontSize,
                             int unit, FramedBoxes framed, const double trimBox[4],
                             const double bleedBox[4], const double mediaBox[4]) {
    const auto [trim, bleed, media] = framed;
    if (!document)
        return false;
    // The range version has already bound the document and taken its snapshot, and rebinding
    // another one here would discard that.
    if (document != doc_)
        bind(document);
    // Has to come before the first frame, as the frames are appended behind the closing Q.
    bool ok = document->encloseContents(n);
    if (media && ok) {
        // The dash grows from trim to bleed to media, in steps of one, two and three times the
        // given length, which keeps the frames distinguishable where they lie close together. A
        // dash of 0 stays 0 for all three.
        const double d = dash * 3;
        ok = document->addRectToContents(n, colour, mediaBox, nullptr, &tint, &lineWidth, &d);
    }
    if (bleed && ok) {
        const double d = dash * 2;
        ok = document->addRectToContents(n, colour, bleedBox, nullptr, &tint, &lineWidth, &d);
    }
    if (trim && ok)
        ok = document->addRectToContents(n, colour, trimBox, nullptr, &tint, &lineWidth, &dash);
    if (!ok) {
        trfmValidate(colour);
        return false;
    }
    // Without a font or with a size of 1 or less only the frames are drawn, and that counts as
    // success. The negated comparison also catches a size that is not a number.
    if (!fontName || !*fontName || !(fontSize > 1)) {
        trfmValidate(colour);
        return true;
    }
    const char* label = unitLabel(unit);
    std::string text;
    // Works on boxes in points and prints them in the dialog's unit, so a trim of 595.28 x 841.89
    // points reads "Trim 210.0 x 297.0 mm".
    auto sizeOf = [&](const char* format, const double* r) {
        appendFormat(text, format, fromPoints(r[2] - r[0], unit), fromPoints(r[3] - r[1], unit),
                     label);
    };
    if (trim)
        sizeOf("Trim %.1lf x %.1lf %s   ", trimBox);
    if (bleed)
        sizeOf("Bleed %.1lf x %.1lf %s   ", bleedBox);
    if (media)
        sizeOf("Media %.1lf x %.1lf %s", mediaBox);
    if (text.size() > 255)
        text.resize(255);
    const double h = lineWidth / 2, s = fontSize;
    // The upper limit for the label is the inner edge of the media frame's line, or the page edge
    // when no such frame is drawn.
    const double mediaTop = mediaBox[3] - (media ? h : 0);
    double x, y;
    // The label goes above the bleed frame if 1.2 font sizes fit below the media edge. With a
    // bleed top of 800, size 10 and line width 1, the limit must lie above 812.5, and the baseline
    // is then at 803.5.
    if (bleed && mediaTop > bleedBox[3] + h + 1.2 * s) {
        x = bleedBox[0] + 0.3 * s + h;
        y = bleedBox[3] + 0.3 * s + h;
    } else if (mediaTop > trimBox[3] + h + 1.2 * s &&
               (!bleed || trimBox[3] + h + 1.2 * s < bleedBox[3] - h)) {
        x = trimBox[0] + 0.3 * s + h;
        y = trimBox[3] + 0.3 * s + h;
    } else {
        // No room outside: the label moves inside the TrimBox, its baseline 1.2 font sizes and one
        // line width below the top edge.
        x = trimBox[0] + 0.3 * s + h;
        y = trimBox[3] - 1.2 * s - lineWidth;
    }
    const std::string lines = trfmTextLines(text);
    // Position, size and tint are passed by address, so these locals must live until the call
    // returns.
    ok = document->addTextToContents(n, colour, fontName, PDFTool::TextEncoding::WinAnsi, &s,
                                     lines.c_str(), &x, &y, &tint);
    trfmValidate(colour);
    return ok;
}

int TrfmTool::drawBoxFramesOnRange(PDFTool* document, const PageRange& range, SColor* colour,
                                   double tint, double lineWidth, double dash, int unit,
                                   const char* fontName, double fontSize, FramedBoxes framed) {
    if (!document)
        return 0;
    bind(document);
    // Taken after bind, which may empty the table, and before the first page is drawn on. Only
    // contents are recorded, since frames leave the boxes alone.
    snapshotPages(range, {.contents = true}, nullptr);
    // Line width and dash arrive in the dialog's unit and are converted once here, because
    // drawBoxFrames expects points. The font size is passed on unconverted.
    const double width = toPoints(lineWidth, unit), dashLength = toPoints(dash, unit);
    int count = 0;
    for (int32_t p : collectPages(range)) {
        double m[4], b[4], t[4];
        document->getPageBox(p, "MediaBox", m);
        document->getPageBox(p, "BleedBox", b);
        document->getPageBox(p, "TrimBox", t);
        if (drawBoxFrames(document, p, colour, tint, width, dashLength, fontName, fontSize, unit,
                          framed, t, b, m))
            ++count;
    }
    return count;
}

bool TrfmTool::drawRulers(PDFTool* document, int32_t n, const RulerParams& rp,
                          const double box[4], const double mediaBox[4]) {
    if (!document)
        return false;
    if (document != doc_)
        bind(document);
    const bool labels = rp.fontName && *rp.fontName && rp.fontSize > 1;
    const double s = rp.fontSize;
    bool ok = document->encloseContents(n);
    auto line = [&](double x0, double y0, double x1, double y1) {
        // A rectangle without width or height, which is stroked as a single line.
        const double r[4] = {x0, y0, x1, y1};
        // Overwrites ok, so callers test it before drawing again; otherwise a later success would
        // hide an earlier failure.
        ok = document->addRectToContents(n, rp.colour, r, nullptr, &rp.tint, &rp.lineWidth,
                                         &rp.dash);
    };
    // One pass: axis 0 along x (vertical lines), 1 along y (horizontal lines).
    for (int axis = 0; axis < 2 && ok; ++axis) {
        const bool alongX = axis == 0;
        const int count = alongX ? rp.xCount : rp.yCount;
        const double* distances = alongX ? rp.xDistances : rp.yDistances;
        // An axis without distances has no ruler (not one label for the whole box).
        if (count <= 0 || !distances)
            continue;
        const bool repeat = alongX ? rp.repeatX : rp.repeatY;
        const int sideMode = alongX ? rp.xSideMode : rp.ySideMode;
        const int alternation = alongX ? rp.xAlternation : rp.yAlternation;
        const double lo = alongX ? box[0] : box[1], hi = alongX ? box[2] : box[3];
        double labelAt;
        // The label row sits 1.5 font sizes above the box if the page leaves more than 2.5 there,
        // else just inside the page's top edge. With a box top of 800 and size 10, a media top of
        // 842 gives 815, while 820 gives 808. The y axis does the same at the left edge.
        if (alongX)
            labelAt = mediaBox[3] > box[3] + 2.5 * s ? box[3] + 1.5 * s : mediaBox[3] - 1.2 * s;
        else
            labelAt = mediaBox[0] < box[0] - 2.5 * s ? box[0] - 1.5 * s : mediaBox[0] + 1.2 * s;
        // Lines span the whole MediaBox, not just the measured box.
        auto across = [&](double v) {
            if (alongX)
                line(v, mediaBox[1], v, mediaBox[3]);
            else
                line(mediaBox[0], v, mediaBox[2], v);
        };
        if (rp.boxEdges) {
            if (ok)
                across(lo);
            if (ok)
                across(hi);
        }
        // n counts from 0, so alternation 1 mirrors the first, third and fifth page.
        const bool mirrored = (alternation == 1 && n % 2 == 0) || (alternation == 2 && n % 2 == 1);
        // L and R close in on each other: a step from the low side raises L, one from the high
        // side lowers R, and the part between them is still unmeasured.
        double L = lo, R = hi;
        int i = 0, k = 0; // step and index into the list
        double last = 0;
        while (ok && L < R) {
            const bool rest = k >= count;
            double d = rest ? R - L : toPoints(distances[k], rp.unit);
            // The last distance is cut to what is left, so no step passes the opposite side.
            d = std::min(d, R - L);
            bool fromLow;
            // Alternating sides go by the step number i and not by the list index k, which returns
            // to 0 when the list repeats.
            if (sideMode == 2)
                fromLow = mirrored ? i % 2 == 1 : i % 2 == 0;
            else
                fromLow = mirrored ? sideMode == 1 : sideMode == 0;
            // Steps of half a point or less get neither label nor line and leave L and R where
            // they are, but they still use up their list entry.
            if (d > 0.5) {
                if (labels) {
                    const std::string text = trfmDistanceText(fromPoints(d, rp.unit));
                    const double tw = static_cast<double>(PDFTool::getTextWidth(
                        rp.fontName, PDFTool::TextEncoding::WinAnsi, s, text.c_str()));
                    // Centres the text in its segment, measured from the side the step started at.
                    // A segment from 0 to 100 with text 20 wide starts at 40 either way: 0 + 80 /
                    // 2 or 100 - 120 / 2.
                    const double at = fromLow ? L + (d - tw) / 2 : R - (tw + d) / 2;
                    const std::string lines = trfmTextLines(text);
                    const double x = alongX ? at : labelAt, y = alongX ? labelAt : at;
                    const double angle = alongX ? 0 : 90;
                    ok = document->addTextToContentsEx(n, rp.colour, rp.fontName,
                                                       PDFTool::TextEncoding::WinAnsi, &s,
                                                       lines.c_str(), nullptr, 0, &x, &y, &rp.tint,
                                                       &angle, PDFTool::FontEmbedding::FromFolders);
                }
                const double v = fromLow ? (L += d) : (R -= d);
                // A line on the box's own edge is left to boxEdges. In a box from 0 to 100 with
                // the single distance 30 from the left, the line at 30 is drawn, and the remaining
                // step of 70 ends at 100 and gets only its label.
                if (ok && v > lo + 0.1 && v < hi - 0.1)
                    across(v);
            }
            if (rest)
                break;
            last = d;
            ++i;
            ++k;
            // After the list: start over, or one step that fills the rest.
            if (k == count && repeat && last > 0.5)
                k = 0;
        }
    }
    trfmValidate(rp.colour);
    return ok;
}

int TrfmTool::drawRulersOnRange(PDFTool* document, const PageRange& range,
                                const RulerParams& params, int boxKind) {
    if (!document)
        return 0;
    bind(document);
    snapshotPages(range, {.contents = true}, nullptr);
    // Only line width and dash are converted in the copy. The distances stay in the unit because
    // drawRulers converts them itself, together with its labels.
    RulerParams rp = params;
    rp.lineWidth = toPoints(params.lineWidth, params.unit);
    rp.dash = toPoints(params.dash, params.unit);
    const char* name = GetPageBoxName(boxKind);
    // A kind without a box name falls back to the MediaBox.
    if (!*name)
        name = "MediaBox";
    int count = 0;
    for (int32_t p : collectPages(range)) {
        double m[4], b[4];
        document->getPageBox(p, "MediaBox", m);
        document->getPageBox(p, name, b);
        if (drawRulers(document, p, rp, b, m))
            ++count;
    }
    return count;
}

int TrfmTool::addPrintersMarks(PDFTool* document, const PageRange& range,
                               const MarksParams& mp) {
    if (!document)
        return 0;
    bind(document);
    snapshotPages(range, {.boxes = mp.makeRoom, .contents = true}, nullptr);
    int count = 0;
    for (int32_t p : collectPages(range)) {
        bool changed = false;
        // Comes before the boxes are read, so that the room is worked out from the page as it
        // stands after this call.
        document->applyPageRotation(p, nullptr);
        document->encloseContents(p);
        if (mp.makeRoom) {
            double crop[4], trim[4];
            document->getPageBox(p, "CropBox", crop);
            document->getPageBox(p, "TrimBox", trim);
            double u = 0, v = 0;
            // u is the room needed left and right, v the room above and below. Crop marks need the
            // same on all sides; registration marks widen only the sides they are drawn on. Crop
            // marks of 9 + 18 and registration marks of 10 + 20 at the sides only give u = 30 and
            // v = 27.
            if (mp.cropColour)
                u = v = mp.cropOffset + mp.cropLength;
            if (mp.registerColour) {
                const double r = mp.registerOffset + mp.registerSize;
                if (mp.sides && r > u)
                    u = r;
                if (mp.topBottom && r > v)
                    v = r;
            }
            const double need[4] = {trim[0] - u, trim[1] - v, trim[2] + u, trim[3] + v};
            // Differences up to 0.05 points are taken as rounding and do not make the page grow.
            const double tol = 0.05;
            if (need[0] < crop[0] - tol || need[1] < crop[1] - tol || need[2] > crop[2] + tol ||
                need[3] > crop[3] + tol) {
                // The union of both areas, so a side that already has room keeps its place. With a
                // crop from 80 to 420, a trim from 100 to 400 and u = 27, the page becomes 73 to
                // 427.
                double grown[4] = {std::min(crop[0], need[0]), std::min(crop[1], need[1]),
                                   std::max(crop[2], need[2]), std::max(crop[3], need[3])};
                document->removePageKey(p, "CropBox");
                document->setPageBox(p, "MediaBox", grown);
                // Written out even if the page had none: an absent TrimBox defaults to the
                // CropBox, so it would grow with the page and the marks would move outwards.
                document->setPageBox(p, "TrimBox", trim);
            }
        }
        // Runs before the new marks are drawn, so that it cannot take them for old ones.
        if (mp.removeOld && document->removeOutsideRegistrationPaths(p) > 0)
            changed = true;
        if (mp.cropColour) {
            CropMarkParams c{p, mp.cropColour, mp.cropOffset, mp.cropLength, mp.cropLineWidth};
            if (document->addCropMarks(c))
                changed = true;
            trfmValidate(mp.cropColour);
        }
        // With neither sides nor top and bottom chosen there is nothing to draw, which matches the
        // room calculation above.
        if (mp.registerColour && (mp.sides || mp.topBottom)) {
            RegisterMarkParams r{p,         mp.registerColour,   mp.registerOffset,
                                 mp.registerSize, mp.registerLineWidth, mp.sides,
                                 mp.topBottom};
            if (document->addRegisterMarks(r))
                changed = true;
            trfmValidate(mp.registerColour);
        }
        // Growing the page alone does not count; a mark must have been added or an old one
        // removed.
        if (changed)
            ++count;
    }
    return count;
}
