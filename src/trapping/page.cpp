#include "trapping/page.h"

#include <algorithm>
#include <cmath>

#include "base/any_info.h"
#include "pdf/content/pdf_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"

namespace {

constexpr double kUm = Page::kMicrometresPerPoint;
// Straight pieces per curve segment when outlines are flattened.
constexpr int kCurveSteps = 16;

using Point = Layer::Point;

Point apply(const double* m, double x, double y) {
    if (!m)
        return {x * kUm, y * kUm};
    return {(m[0] * x + m[2] * y + m[4]) * kUm, (m[1] * x + m[3] * y + m[5]) * kUm};
}

void fixedBoxToMicrometres(const ASFixed* in, double out[4]) {
    out[0] = std::min(in[0], in[2]) / 65536.0 * kUm;
    out[1] = std::min(in[1], in[3]) / 65536.0 * kUm;
    out[2] = std::max(in[0], in[2]) / 65536.0 * kUm;
    out[3] = std::max(in[1], in[3]) / 65536.0 * kUm;
}

bool inBox(const double box[4], double x, double y, double t) {
    return x >= box[0] - t && x <= box[2] + t && y >= box[1] - t && y <= box[3] + t;
}

double segmentDistance(const Point& a, const Point& b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Subpaths of the path's segments through the matrix, curves flattened.
void flatten(const PDFPathLayer& path, const double* m, std::vector<std::vector<Point>>& out,
             std::vector<bool>& closed) {
    const std::vector<ASInt32>& kinds = path.kinds();
    const std::vector<double>& c = path.coords();
    size_t i = 0;
    double cx = 0, cy = 0, sx = 0, sy = 0;
    auto start = [&](double x, double y) {
        out.emplace_back();
        closed.push_back(false);
        out.back().push_back(apply(m, x, y));
        cx = sx = x;
        cy = sy = y;
    };
    auto lineTo = [&](double x, double y) {
        if (out.empty())
            start(cx, cy);
        out.back().push_back(apply(m, x, y));
        cx = x;
        cy = y;
    };
    auto curveTo = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        const double x0 = cx, y0 = cy;
        for (int k = 1; k <= kCurveSteps; ++k) {
            const double t = double(k) / kCurveSteps, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            lineTo(a * x0 + b * x1 + d * x2 + e * x3, a * y0 + b * y1 + d * y2 + e * y3);
        }
    };
    for (ASInt32 kind : kinds) {
        auto need = [&](size_t n) { return i + n <= c.size(); };
        switch (kind) {
        case PDFParse::kMoveTo:
            if (!need(2))
                return;
            start(c[i], c[i + 1]);
            i += 2;
            break;
        case PDFParse::kLineTo:
            if (!need(2))
                return;
            lineTo(c[i], c[i + 1]);
            i += 2;
            break;
        case PDFParse::kCurveTo:
            if (!need(6))
                return;
            curveTo(c[i], c[i + 1], c[i + 2], c[i + 3], c[i + 4], c[i + 5]);
            i += 6;
            break;
        case PDFParse::kCurveY: // second control point on the end point
            if (!need(4))
                return;
            curveTo(c[i], c[i + 1], c[i + 2], c[i + 3], c[i + 2], c[i + 3]);
            i += 4;
            break;
        case PDFParse::kCurveV: // first control point on the current point
            if (!need(4))
                return;
            curveTo(cx, cy, c[i], c[i + 1], c[i + 2], c[i + 3]);
            i += 4;
            break;
        case PDFParse::kClosePath:
            if (!out.empty()) {
                closed.back() = true;
                cx = sx;
                cy = sy;
            }
            break;
        case PDFParse::kRectangle: {
            if (!need(4))
                return;
            const double x = c[i], y = c[i + 1], w = c[i + 2], h = c[i + 3];
            start(x, y);
            lineTo(x + w, y);
            lineTo(x + w, y + h);
            lineTo(x, y + h);
            closed.back() = true;
            cx = sx = x;
            cy = sy = y;
            i += 4;
            break;
        }
        default:
            return;
        }
    }
}

std::unique_ptr<LayerColor> colorOf(PDFCSpace& space, const ASFixed* values) {
    if (space.kind() == PDFCSpace::kUnset)
        return nullptr;
    return std::make_unique<LayerColor>(space, values);
}

} // namespace

bool Layer::fillHits(double x, double y, double tolerance) const {
    int winding = 0, crossings = 0;
    for (const std::vector<Point>& sub : subpaths_) {
        const size_t n = sub.size();
        for (size_t k = 0; k < n; ++k) {
            const Point& a = sub[k];
            const Point& b = sub[(k + 1) % n];
            if (segmentDistance(a, b, x, y) <= tolerance)
                return true;
            if ((a.y <= y) != (b.y <= y)) {
                const double at = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (at > x) {
                    ++crossings;
                    winding += b.y > a.y ? 1 : -1;
                }
            }
        }
    }
    return evenOdd_ ? crossings % 2 == 1 : winding != 0;
}

bool Layer::strokeHits(double x, double y, double tolerance) const {
    for (size_t s = 0; s < subpaths_.size(); ++s) {
        const std::vector<Point>& sub = subpaths_[s];
        if (sub.size() == 1 && std::hypot(sub[0].x - x, sub[0].y - y) <= halfWidth_ + tolerance)
            return true;
        const size_t segments = closed_[s] ? sub.size() : sub.size() - 1;
        for (size_t k = 0; k < segments; ++k)
            if (segmentDistance(sub[k], sub[(k + 1) % sub.size()], x, y) <= halfWidth_ + tolerance)
                return true;
    }
    return false;
}

bool Layer::hitTest(double x, double y, double tolerance) const {
    if (clipped_ && !inBox(clip_, x, y, tolerance))
        return false;
    if (boxOnly_)
        return inBox(box_, x, y, tolerance);
    return (filled_ && fillHits(x, y, tolerance)) || (stroked_ && strokeHits(x, y, tolerance));
}

std::unique_ptr<LayerColor> Layer::getColorAt(double x, double y, double tolerance) const {
    if (clipped_ && !inBox(clip_, x, y, tolerance))
        return nullptr;
    const LayerColor* color = nullptr;
    if (boxOnly_)
        color = inBox(box_, x, y, tolerance) ? (fill_ ? fill_.get() : stroke_.get()) : nullptr;
    else if (filled_ && fillHits(x, y, tolerance))
        color = fill_.get();
    else if (stroked_ && strokeHits(x, y, tolerance))
        color = stroke_.get();
    return color ? std::make_unique<LayerColor>(*color) : nullptr;
}

Page::Page(PDDoc doc, int32_t page, AnyInfo* info, const char* folder) {
    std::vector<std::unique_ptr<Layer>> painted;
    DURING
    struct Acquired {
        PDPage page;
        ~Acquired() {
            if (page)
                PDPageRelease(page);
        }
    } p{PDDocAcquirePage(doc, page)};
    // Forms are opened: what a placed page or mark shows is picked from its own objects.
    PDFPage model(folder, 1, 0);
    const bool read = model.setPage(p.page) &&
                      model.parseContents(pdfDictGet(PDPageGetCosObj(p.page), "Contents"));
    if (read)
        addLayers(model.layers()->first, painted);
    else if (info)
        info->addMessage(kInfoError, model.errorCode() == 11 ? 204 : 200, model.errorText(), true);
    failed_ = !read;
    model.reset();
    HANDLER
    failed_ = true;
    if (info)
        info->addMessage(kInfoError, 204, "Page", true);
    END_HANDLER
    if (failed_)
        return;
    // Topmost first.
    std::reverse(painted.begin(), painted.end());
    for (size_t i = 0; i + 1 < painted.size(); ++i)
        painted[i]->next_ = painted[i + 1].get();
    layers_ = std::move(painted);
}

Page::~Page() = default;

void Page::addLayers(PDFLayer* first, std::vector<std::unique_ptr<Layer>>& out) {
    for (PDFLayer* l = first; l; l = l->next) {
        if (PDFLayerList* inner = l->innerList()) {
            addLayers(inner->first, out);
            continue;
        }
        if (!l->isPainted() || l->isOperatorLayer() || l->isMarker())
            continue;
        auto layer = std::make_unique<Layer>();
        if (const ASFixed* clip = l->clipBox()) {
            layer->clipped_ = true;
            fixedBoxToMicrometres(clip, layer->clip_);
        }
        PDFColorState colors;
        const bool hasColors = l->getColors(colors);
        if (l->getKind() == PDFLayer::kPath) {
            auto* path = static_cast<PDFPathLayer*>(l);
            const double* m = l->findMatrix();
            flatten(*path, m, layer->subpaths_, layer->closed_);
            const ASInt32 flags = path->paintFlags();
            layer->filled_ = path->isFilled();
            layer->evenOdd_ = (flags & PDFParse::kFillEvenOdd) != 0;
            layer->stroked_ = path->isStroked();
            if (layer->stroked_) {
                const PDFLineState* line = l->findLineState();
                const double width = line ? line->width : 1;
                const double scale = m ? std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) : 1;
                layer->halfWidth_ = width * scale * kUm / 2;
            }
            if (hasColors) {
                if (layer->filled_)
                    layer->fill_ = colorOf(colors.fillSpace, colors.fill);
                if (layer->stroked_)
                    layer->stroke_ = colorOf(colors.strokeSpace, colors.stroke);
            }
        } else {
            ASFixed box[4];
            if (!l->getFixedBBox(box, true))
                continue;
            layer->boxOnly_ = true;
            fixedBoxToMicrometres(box, layer->box_);
            if (hasColors) {
                layer->fill_ = colorOf(colors.fillSpace, colors.fill);
                layer->stroke_ = colorOf(colors.strokeSpace, colors.stroke);
            }
        }
        out.push_back(std::move(layer));
    }
}
