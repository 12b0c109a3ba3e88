// Real glyph outlines for the kernel benchmarks: DejaVu Sans (Debian fonts-dejavu-core) read
// with FreeType, set as lines of text at a text size and turned into Bezier contours in
// integer micrometres, as the graphic object model hands glyphs to the kernel.
#pragma once

#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace glyph_page {

inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr double kMicronsPerPoint = 25400.0 / 72.0;

struct Pt {
    int32_t x, y;
    int kind;
};
using Contour = std::vector<Pt>;

// One glyph in font units: contours as (x, y, kind) with cubic curves, and its advance.
struct Glyph {
    struct FPt {
        double x, y;
        int kind;
    };
    std::vector<std::vector<FPt>> contours;
    double advance = 0;
};

class Font {
public:
    Font() {
        if (FT_Init_FreeType(&lib_) != 0 || FT_New_Face(lib_, kFontFile, 0, &face_) != 0) {
            std::fprintf(stderr, "cannot read %s (Debian package fonts-dejavu-core)\n", kFontFile);
            std::abort();
        }
    }
    ~Font() {
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    double unitsPerEm() const { return face_->units_per_EM; }

    const Glyph& glyph(unsigned char c) {
        auto it = cache_.find(c);
        if (it != cache_.end())
            return it->second;
        Glyph& g = cache_[c];
        if (FT_Load_Char(face_, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return g;
        g.advance = double(face_->glyph->metrics.horiAdvance);
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* gl = static_cast<Glyph*>(user);
            closeLast(*gl);
            gl->contours.push_back({{double(to->x), double(to->y), PT_START}});
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            static_cast<Glyph*>(user)->contours.back().push_back(
                {double(to->x), double(to->y), PT_CORNER});
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            auto& pts = static_cast<Glyph*>(user)->contours.back();
            const Glyph::FPt p0 = pts.back();
            // The quadratic as the cubic with the same curve.
            pts.push_back(
                {p0.x + 2.0 / 3 * (c->x - p0.x), p0.y + 2.0 / 3 * (c->y - p0.y), PT_CURVE});
            pts.push_back(
                {to->x + 2.0 / 3 * (c->x - to->x), to->y + 2.0 / 3 * (c->y - to->y), PT_CURVE});
            pts.push_back({double(to->x), double(to->y), PT_CURVE_END});
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
                            void* user) {
            auto& pts = static_cast<Glyph*>(user)->contours.back();
            pts.push_back({double(c1->x), double(c1->y), PT_CURVE});
            pts.push_back({double(c2->x), double(c2->y), PT_CURVE});
            pts.push_back({double(to->x), double(to->y), PT_CURVE_END});
            return 0;
        };
        FT_Outline_Decompose(&face_->glyph->outline, &funcs, &g);
        closeLast(g);
        return g;
    }

private:
    // FreeType's contours close implicitly; ours repeat the start point.
    static void closeLast(Glyph& g) {
        if (g.contours.empty())
            return;
        auto& pts = g.contours.back();
        if (pts.back().x != pts.front().x || pts.back().y != pts.front().y)
            pts.push_back({pts.front().x, pts.front().y, PT_CORNER});
    }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    std::map<unsigned char, Glyph> cache_;
};

inline const char* kText =
    "Prepress checks every page before it goes to the plate: fonts embedded, images at "
    "resolution, colours separated as the printer expects, traps where two inks meet, "
    "bleed around the trim box and nothing important within three millimetres of the cut. "
    "Quick brown foxes jump over lazy dogs; 0123456789 (a+b)*c = d/e, \"quoted\" & 'single'. ";

// Lines of text at sizePt on leadingPt, each up to widthMm wide, from (x0, y0) downwards in
// micrometres. Tracking below 1 pulls the glyphs together until they overlap.
inline std::vector<Contour> textLines(Font& font, int lines, double sizePt = 10,
                                      double leadingPt = 12, double widthMm = 170,
                                      double tracking = 1, int32_t x0 = 20000,
                                      int32_t y0 = 277000) {
    const double scale = sizePt * kMicronsPerPoint / font.unitsPerEm();
    const double width = widthMm * 1000;
    std::vector<Contour> out;
    const std::string text = kText;
    size_t k = 0;
    for (int line = 0; line < lines; ++line) {
        const double base = y0 - line * leadingPt * kMicronsPerPoint;
        double pen = 0;
        while (true) {
            const unsigned char c = static_cast<unsigned char>(text[k % text.size()]);
            const Glyph& g = font.glyph(c);
            if (pen + g.advance * scale > width)
                break;
            ++k;
            for (const auto& fc : g.contours) {
                Contour cont;
                for (const auto& p : fc) {
                    const Pt q{int32_t(std::lround(x0 + pen + p.x * scale)),
                               int32_t(std::lround(base + p.y * scale)), p.kind};
                    // A straight piece rounded to nothing is left out.
                    if (!cont.empty() && q.kind == PT_CORNER && q.x == cont.back().x &&
                        q.y == cont.back().y)
                        continue;
                    cont.push_back(q);
                }
                if (cont.size() > 3)
                    out.push_back(std::move(cont));
            }
            pen += g.advance * scale * tracking;
        }
    }
    return out;
}

// Counter-clockwise rectangles: a grid of cols x rows boxes over the text block (rows from
// its top line downwards), each w x h micrometres, placed so that their edges run through
// glyphs.
inline std::vector<Contour> rectangles(int cols, int rows, int32_t w, int32_t h, int32_t x0 = 23500,
                                       int32_t y0 = 255700, int32_t pitchX = 43000,
                                       int32_t pitchY = 55000) {
    std::vector<Contour> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int32_t x = x0 + c * pitchX, y = y0 - r * pitchY;
            out.push_back({{x, y, PT_START},
                           {x + w, y, PT_CORNER},
                           {x + w, y + h, PT_CORNER},
                           {x, y + h, PT_CORNER},
                           {x, y, PT_CORNER}});
        }
    return out;
}

// A memory pool of its own for every benchmark (pages are touched only when used).
struct Pool {
    explicit Pool(size_t bytes) : mem(new uint8_t[bytes]) {
        pool.buffer = mem.get();
        pool.capacity = int32_t(std::min<size_t>(bytes, INT32_MAX - 8));
    }
    std::unique_ptr<uint8_t[]> mem;
    MemPool pool;
};

inline LC_PathSet* kernelSet(MemPool* pool, const std::vector<Contour>& contours) {
    LC_PathSet* s = newPoolSet(pool);
    for (const Contour& c : contours) {
        bool ok = false;
        LC_BPath* b = newPoolBPath(pool, int32_t(c.size()) + 2, &ok);
        if (!b || !ok)
            std::abort();
        for (const Pt& p : c)
            b->addPoint(p.x, p.y, p.kind, {});
        b->computeEnclosing();
        b->computeArea();
        s->append(b);
    }
    return s;
}

inline int64_t pointCount(const std::vector<Contour>& contours) {
    int64_t n = 0;
    for (const Contour& c : contours)
        n += int64_t(c.size());
    return n;
}

} // namespace glyph_page
