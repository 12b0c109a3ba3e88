// The CFF2 die-line writer: the page's paths handed, per ink they paint, as lines and Bezier
// curves in page space to the caller's record writers, between the CFF2 header and trailer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/c_locale.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/content/info_parse.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"

namespace {

// PDF space counts 72 points to the inch of 25.4 mm, so a bound of 595.28 points appears in the
// header as 210.00. Only the header is scaled; the record callbacks receive points.
constexpr double kMillimetresPerPoint = 25.4 / 72;

// Widens the box to take in one point. It relies on the inverted start box that PDFPage::writeCFF2
// sets up (minima 1e6, maxima -1e6), where the first point replaces all four values.
void growBox(double box[4], double x, double y) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
}

// Hands one path's segments to the callbacks; keeps the running position, room and total.
class SegmentWriter {
public:
    // One writer serves one path in one ink. The box is the caller's and keeps growing over all
    // paths, while the position and room are copies that vectorize reads back through out() and
    // room().
    SegmentWriter(double box[4], char* out, int room, const CFF2Output& cff2, double width,
                  ASInt32 value)
        : box_(box), out_(out), room_(room), cff2_(cff2), width_(width), value_(value) {}

    // The box grows before the callback runs, and also when no line callback is set: that case
    // counts as zero bytes and the walk goes on.
    bool line(double x0, double y0, double x1, double y1) {
        growBox(box_, x0, y0);
        growBox(box_, x1, y1);
        return take(cff2_.line
                        ? cff2_.line(cff2_.lineData, out_, room_, x0, y0, x1, y1, width_, value_)
                        : 0);
    }
    // p holds four points as x, y pairs: start, first control point, second control point, end.
    bool curve(const double p[8]) {
        // bezierBBox grows a box: start from the curve's first point.
        double b[4] = {p[0], p[1], p[0], p[1]};
        bezierBBox(p, b);
        growBox(box_, b[0], b[1]);
        growBox(box_, b[2], b[3]);
        return take(cff2_.curve ? cff2_.curve(cff2_.curveData, out_, room_, p, width_, value_) : 0);
    }
    // A callback's error wins over the bytes written before it, so a negative total tells the
    // caller to give up.
    int total() const { return error_ < 0 ? error_ : total_; }
    char* out() const { return out_; }
    int room() const { return room_; }

private:
    // Books what a callback returned. A negative value is kept as the error and stops the walk. A
    // length beyond the room is cut to it, so an overfull buffer ends with room 0 and
    // PDFPage::writeCFF2 then finds no place for the trailer and returns -1.
    bool take(int n) {
        if (n < 0) {
            error_ = n;
            return false;
        }
        n = std::min(n, room_);
        out_ += n;
        room_ -= n;
        total_ += n;
        return true;
    }

    double* box_;
    char* out_;
    int room_;
    const CFF2Output& cff2_;
    double width_;
    ASInt32 value_;
    int total_ = 0;
    int error_ = 0;
};

} // namespace

// Walks the path once for every listed ink it uses, so a path painting two of them is written
// twice, each time with that ink's value. Returns the bytes written or a callback's negative
// error.
int PDFPathLayer::vectorize(double box[4], char* out, int room, const CFF2Output& cff2,
                            double width) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* m = findMatrix();
    if (!m)
        m = identity;
    // A stroke takes its own line width, brought to page space by the matrix (1.0 without a line
    // state), and ignores the width passed in. A path that is only filled is written just when the
    // caller gave a width above zero, and then with that width.
    if (isStroked()) {
        const PDFLineState* l = findLineState();
        const double w = l ? l->width : 1.0;
        width = w > 0 ? deviceLineWidth(w, m) : 0.0;
    } else if (!(width > 0 && isFilled())) {
        return 0;
    }
    // Zero reaches this point only from a stroke, as filled paths need a positive width. The
    // records get a thin but real width instead.
    if (width == 0)
        width = 0.1;
    int total = 0;
    for (int i = 0; i < cff2.count; ++i) {
        if (!usesColorants(CosNewNull(), &cff2.colorants[i], 1, PDFLayer::Knockouts::Ignored))
            continue;
        SegmentWriter w(box, out, room, cff2, width, cff2.values ? cff2.values[i] : 0);
        // Applies the matrix to a point: with {2, 0, 0, 2, 10, 0} the point (5, 5) becomes (20,
        // 10).
        auto map = [m](double x, double y, double& px, double& py) {
            px = m[0] * x + m[2] * y + m[4];
            py = m[1] * x + m[3] * y + m[5];
        };
        // cx, cy is the current point and sx, sy the start of the subpath, both already mapped. c
        // indexes the coordinates separately from the kinds, because each kind consumes a
        // different number of them.
        double cx = 0, cy = 0, sx = 0, sy = 0;
        bool open = false, ok = true;
        size_t c = 0;
        const size_t n = path_.coords().size();
        // A kind whose coordinates have run out ends the walk for this ink without an error; the
        // records written up to there count.
        for (size_t k = 0; k < path_.kinds().size() && ok; ++k) {
            switch (path_.kinds()[k]) {
            case PDFParse::kMoveTo:
                if (c + 2 > n) {
                    ok = false;
                    break;
                }
                map(path_.coords()[c], path_.coords()[c + 1], cx, cy);
                sx = cx;
                sy = cy;
                // A move alone draws nothing, so a close right after it writes no zero-length
                // line.
                open = false;
                c += 2;
                break;
            case PDFParse::kLineTo: {
                if (c + 2 > n) {
                    ok = false;
                    break;
                }
                double x, y;
                map(path_.coords()[c], path_.coords()[c + 1], x, y);
                ok = w.line(cx, cy, x, y);
                cx = x;
                cy = y;
                open = true;
                c += 2;
                break;
            }
            case PDFParse::kCurveTo:
            case PDFParse::kCurveY:
            case PDFParse::kCurveV: {
                // The y and v curves store two points instead of three, as one control point
                // coincides with an end of the curve.
                const size_t need = path_.kinds()[k] == PDFParse::kCurveTo ? 6 : 4;
                if (c + need > n) {
                    ok = false;
                    break;
                }
                double p[8];
                p[0] = cx;
                p[1] = cy;
                if (path_.kinds()[k] == PDFParse::kCurveTo) {
                    map(path_.coords()[c], path_.coords()[c + 1], p[2], p[3]);
                    map(path_.coords()[c + 2], path_.coords()[c + 3], p[4], p[5]);
                    map(path_.coords()[c + 4], path_.coords()[c + 5], p[6], p[7]);
                } else if (path_.kinds()[k] == PDFParse::kCurveY) {
                    // y: the second control point lies on the end point.
                    map(path_.coords()[c], path_.coords()[c + 1], p[2], p[3]);
                    map(path_.coords()[c + 2], path_.coords()[c + 3], p[6], p[7]);
                    p[4] = p[6];
                    p[5] = p[7];
                } else {
                    // v: the first control point lies on the current point.
                    p[2] = cx;
                    p[3] = cy;
                    map(path_.coords()[c], path_.coords()[c + 1], p[4], p[5]);
                    map(path_.coords()[c + 2], path_.coords()[c + 3], p[6], p[7]);
                }
                ok = w.curve(p);
                cx = p[6];
                cy = p[7];
                open = true;
                c += need;
                break;
            }
            case PDFParse::kClosePath:
                if (open)
                    ok = w.line(cx, cy, sx, sy);
                // After a close the current point is the subpath's start, so a line that follows
                // without a move begins there.
                cx = sx;
                cy = sy;
                open = false;
                break;
            case PDFParse::kRectangle: {
                if (c + 4 > n) {
                    ok = false;
                    break;
                }
                const double x = path_.coords()[c], y = path_.coords()[c + 1];
                const double rw = path_.coords()[c + 2], rh = path_.coords()[c + 3];
                double px[5], py[5];
                // The corners are mapped one by one, so a rotated or skewed matrix gives the right
                // outline. A rectangle 10 20 30 40 runs (10, 20), (40, 20), (40, 60), (10, 60) and
                // back, before mapping.
                map(x, y, px[0], py[0]);
                map(x + rw, y, px[1], py[1]);
                map(x + rw, y + rh, px[2], py[2]);
                map(x, y + rh, px[3], py[3]);
                px[4] = px[0];
                py[4] = py[0];
                for (int e = 0; e < 4 && ok; ++e)
                    ok = w.line(px[e], py[e], px[e + 1], py[e + 1]);
                // The rectangle is closed already: both points go to its first corner, and a
                // following close adds no line.
                cx = sx = px[0];
                cy = sy = py[0];
                open = false;
                c += 4;
                break;
            }
            default:
                break;
            }
        }
        if (w.total() < 0)
            return w.total();
        total += w.total();
        // The next ink's records follow directly after this one's.
        out = w.out();
        room = w.room();
    }
    return total;
}

// A form whose content was not opened into layers contributes no records.
int PDFFormLayer::vectorize(double box[4], char* out, int room, const CFF2Output& cff2,
                            double width) {
    return open_ ? list_.writeCFF2(box, out, room, cff2, width) : 0;
}

// Appends the layers' records in paint order. The first negative result is passed up at once;
// lengths are cut to the room, so the position stays inside the buffer.
int PDFLayerList::writeCFF2(double box[4], char* out, int room, const CFF2Output& cff2,
                            double width) {
    int total = 0;
    for (PDFLayer* l = first; l; l = l->next) {
        const int n = l->vectorize(box, out, room, cff2, width);
        if (n < 0)
            return n;
        const int used = std::min(n, room);
        out += used;
        room -= used;
        total += used;
    }
    return total;
}

int PDFPage::writeCFF2(const char* name, const double bounds[4], double box[4], char* buffer,
                       int capacity, const CFF2Output& cff2, double width) {
    if (!buffer || capacity <= 0 || !main_)
        return -1;
    const char* sub = name ? name : "";
    // The header is checked against the room too: a long name must not run past the buffer.
    const int header =
        formatC(buffer, static_cast<size_t>(capacity),
                "$BOF\nV2\nORDER\nEND\nMAIN,Layout\nUM\nLL,%.2lf,%.2lf\nUR,%.2lf,%.2lf\n"
                "SCALE,1,1\nC,%s,0.0,0.0,0.0,1.0,1.0\nEND\nSUB,%s\n",
                bounds[0] * kMillimetresPerPoint, bounds[1] * kMillimetresPerPoint,
                bounds[2] * kMillimetresPerPoint, bounds[3] * kMillimetresPerPoint, sub, sub);
    if (header < 0 || header >= capacity)
        return -1;
    // Starts inverted so that the first point sets it. When no record is written, the box stays
    // like this.
    box[0] = box[1] = 1e6;
    box[2] = box[3] = -1e6;
    const int records = main_->writeCFF2(box, buffer + header, capacity - header, cff2, width);
    // Without records there is no trailer either: the result is 0 although the header already
    // stands in the buffer.
    if (records <= 0)
        return records;
    const int used = header + records;
    // The trailer has 9 characters and a terminating zero, hence 10 bytes of room. The zero is
    // copied but not counted in the returned length.
    if (capacity - used < 10)
        return -1;
    std::memcpy(buffer + used, "END\n$EOF\n", 10);
    return used + 9;
}
