// Draws the plug-in's toolbar and palette icons as PNG files with cairo, and every image of the
// tool windows' image table (toolui/image_names.h) that is not drawn by name: ".ico" files as
// Windows icons, the others as PNG.
// Usage: fp_make_icons OUTDIR
#include <cairo.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "toolui/image_names.h"

namespace {

// Colour channels run from 0 to 1, the range cairo's rgb calls take. It stays a plain aggregate so
// that colours can be written in braces at the call, as in write(dir, "AddBtn.png", 16, {0.22,
// 0.6, 0.25}, ...); a constructor or a new field in front would change what those braces mean.
struct Rgb {
    double r, g, b;
};

// Paints the ground of an icon: a gradient lighter than the colour at the top and darker at the
// bottom, then a thin dark outline. Callers run it before they scale the context to the 24-unit
// grid, so s is the real edge in pixels. The final stroke uses up the path, so the glyph drawn
// next starts with an empty one.
void roundedSquare(cairo_t* cr, double s, Rgb c) {
    // Radius and margin are shares of the edge, so the shape looks alike at every size. With s =
    // 24 the corner radius is 4.8 and the margin 0.96, so the square runs from 0.96 to 23.04; with
    // s = 16 they are 3.2 and 0.64.
    double r = s * 0.2, m = s * 0.04;
    // Starts without a current point; otherwise cairo would draw a line from the last point to the
    // start of the first arc. The four arcs go clockwise from the top right, and cairo itself adds
    // the straight edges between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, s - m - r, m + r, r, -M_PI / 2, 0);
    cairo_arc(cr, s - m - r, s - m - r, r, 0, M_PI / 2);
    cairo_arc(cr, m + r, s - m - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, m + r, m + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, s);
    // Each channel is brightened by 15 percent and held at 1. A blue of 0.75 becomes 0.8625, while
    // a red of 0.95 would become 1.0925 and is cut to 1. The lower stop needs no such limit
    // because it multiplies by 0.8.
    cairo_pattern_add_color_stop_rgb(grad, 0, c.r * 1.15 > 1 ? 1 : c.r * 1.15,
                                     c.g * 1.15 > 1 ? 1 : c.g * 1.15,
                                     c.b * 1.15 > 1 ? 1 : c.b * 1.15);
    cairo_pattern_add_color_stop_rgb(grad, 1, c.r * 0.8, c.g * 0.8, c.b * 0.8);
    cairo_set_source(cr, grad);
    // The path is kept because the outline below strokes the same shape; a plain cairo_fill would
    // clear it and the stroke would draw nothing.
    cairo_fill_preserve(cr);
    // This gives up only the reference held here. The context keeps its own until another source
    // is set, so the pattern can go right after the fill.
    cairo_pattern_destroy(grad);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    // The context is still unscaled here, so the outline is one pixel wide at every icon size.
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Only sets the pen: colour, width, round caps and round joins. It draws nothing, so the caller
// builds a path and strokes it afterwards. The width counts in the units in force when the stroke
// is made, normally the 24-unit grid. A dash pattern is left as it is, which is why dashedRect
// resets its own.
void white(cairo_t* cr, double w) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

using Glyph = std::function<void(cairo_t*, double)>;

// The files this run drew by name; the image table's others are drawn after them. (What an
// earlier run left in the folder is drawn again: it may be an old placeholder.)
std::set<std::string> g_drawn;

// Writes the surface as dir/name and frees it.
void savePng(cairo_surface_t* surface, const std::string& dir, const char* name) {
    // The bare file name is recorded, without the folder, because writeIdImages compares it with
    // the names in the image table. It is recorded before the write, so a file that could not be
    // written still counts as drawn and is not replaced by a placeholder later in the run.
    g_drawn.insert(name);
    std::string path = dir + "/" + name;
    // A failed write is reported and the run goes on with the next picture. The surface is
    // released in both cases, so callers must not use it after this call.
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    cairo_surface_destroy(surface);
}

// A rounded square of the colour (grey when disabled) with the glyph drawn on a 24-unit grid.
cairo_surface_t* iconSurface(int size, Rgb colour, const Glyph& glyph, bool disabled) {
    // A new ARGB32 surface is fully transparent, so what lies outside the rounded square stays
    // clear in the PNG. The caller receives the surface and has to hand it on to something that
    // frees it, such as savePng or saveIdImage.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // Only the ground turns grey. The glyph is not told that the icon is disabled, so a glyph with
    // its own colours, such as the ink rectangles, keeps them.
    if (disabled)
        colour = {0.62, 0.62, 0.62};
    roundedSquare(cr, size, colour);
    cairo_save(cr);
    cairo_scale(cr, size / 24.0, size / 24.0);
    // For icons the second argument is the edge of the grid. writeCursor calls the same Glyph type
    // with the width of the halo instead and does no scaling, so a glyph written for one of the
    // two does not suit the other.
    glyph(cr, 24);
    cairo_restore(cr);
    // Ends the drawing but not the surface, which has a reference of its own and is returned to
    // the caller.
    cairo_destroy(cr);
    return surface;
}

void write(const std::string& dir, const char* name, int size, Rgb colour, const Glyph& glyph,
           bool disabled = false) {
    // The surface made by iconSurface passes straight to savePng, which frees it, so nothing is
    // left for the caller to release. The name also lands in g_drawn, which keeps writeIdImages
    // from drawing that file again.
    savePng(iconSurface(size, colour, glyph, disabled), dir, name);
}

// Glyphs on a 24-unit grid.
void page(cairo_t* cr, double) {
    white(cr, 1.6);
    // The outline cuts the top right corner from (14, 5) to (17, 8), like a folded page. It spans
    // 7 to 17 across and 5 to 19 down, and the marks that other glyphs add on top are placed
    // inside this area.
    cairo_move_to(cr, 7, 5);
    cairo_line_to(cr, 14, 5);
    cairo_line_to(cr, 17, 8);
    cairo_line_to(cr, 17, 19);
    cairo_line_to(cr, 7, 19);
    cairo_close_path(cr);
    cairo_stroke(cr);
}
// Draws n rows 2.6 units apart, the first at y0. With n = 3 and y0 = 10 they lie at 10, 12.6 and
// 15.2, inside the frame that page() draws. With n = 0 the path stays empty and nothing appears.
void lines(cairo_t* cr, int n, double y0) {
    white(cr, 1.3);
    for (int i = 0; i < n; ++i) {
        cairo_move_to(cr, 9, y0 + i * 2.6);
        cairo_line_to(cr, 15, y0 + i * 2.6);
    }
    // One stroke draws all the rows, because each cairo_move_to began a sub-path of its own and no
    // line joins one row to the next.
    cairo_stroke(cr);
}
void check(cairo_t* cr) {
    white(cr, 2);
    cairo_move_to(cr, 8.5, 13);
    cairo_line_to(cr, 11, 15.5);
    cairo_line_to(cr, 15.5, 10);
    cairo_stroke(cr);
}
// Three discs of radius 4.2 that overlap; the upper two are 5 units apart. They are painted one
// after the other, so where they meet the later one lies on top, and an alpha below 1 lets the
// earlier one show through. Callers pass 0.85 or 0.9.
void circles(cairo_t* cr, double alpha) {
    const double pos[3][2] = {{9.5, 10}, {14.5, 10}, {12, 14.5}};
    const Rgb cols[3] = {{0, 0.75, 0.95}, {0.95, 0.2, 0.6}, {1, 0.9, 0.1}};
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, pos[i][0], pos[i][1], 4.2, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, cols[i].r, cols[i].g, cols[i].b, alpha);
        cairo_fill(cr);
    }
}
// Writes t in bold white, centred on the middle of the 24-unit grid, with y as the baseline and
// not the top of the letters. The context must already be scaled to that grid, because 12 is taken
// as the centre.
void text(cairo_t* cr, const char* t, double size, double y) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, t, &ext);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Centres the inked part of the text and not its advance width. x_bearing is the gap between
    // the pen position and the first ink: with a width of 10 and a bearing of 1 the pen starts at
    // 6, the ink runs from 7 to 17, and its middle is 12. Since it is measured, the text stays
    // centred if another font is substituted.
    cairo_move_to(cr, 12 - ext.width / 2 - ext.x_bearing, y);
    cairo_show_text(cr, t);
}

void chevron(cairo_t* cr, bool up) {
    white(cr, 2.4);
    // y grows downwards, so the chevron pointing up has its ends at 14.5 and its tip at 8.5, and
    // the one pointing down has them at 9.5 and 15.5.
    double y0 = up ? 14.5 : 9.5, y1 = up ? 8.5 : 15.5;
    cairo_move_to(cr, 7, y0);
    cairo_line_to(cr, 12, y1);
    cairo_line_to(cr, 17, y0);
    cairo_stroke(cr);
}
// The shape is written once, for the horizontal case: two end bars at 5 and 19, a shaft between
// them and an arrow head at each end. For the vertical case the two helpers below swap the
// coordinates, so (16.5, 12) becomes (12, 16.5) and the whole drawing is mirrored on the diagonal.
void doubleArrow(cairo_t* cr, bool horizontal) {
    white(cr, 1.8);
    auto pt = [&](double a, double b) {
        if (horizontal)
            cairo_line_to(cr, a, b);
        else
            cairo_line_to(cr, b, a);
    };
    auto mv = [&](double a, double b) {
        if (horizontal)
            cairo_move_to(cr, a, b);
        else
            cairo_move_to(cr, b, a);
    };
    // Each mv begins a new sub-path, so bars, shaft and heads stay separate although one stroke at
    // the end draws them together.
    mv(5, 6);
    pt(5, 18);
    mv(19, 6);
    pt(19, 18);
    mv(7.5, 12);
    pt(16.5, 12);
    mv(10, 9.5);
    pt(7.5, 12);
    pt(10, 14.5);
    mv(14, 9.5);
    pt(16.5, 12);
    pt(14, 14.5);
    cairo_stroke(cr);
}
void circularArrow(cairo_t* cr) {
    white(cr, 1.9);
    // Angles grow clockwise on the screen because y points down. The arc runs from -63 to 234
    // degrees, a sweep of 297, and leaves 63 degrees open at the top near the arrow head.
    cairo_arc(cr, 12, 12, 6, -M_PI * 0.35, M_PI * 1.3);
    cairo_stroke(cr);
    cairo_move_to(cr, 17.6, 5.2);
    cairo_line_to(cr, 16.9, 9.4);
    cairo_line_to(cr, 12.9, 8.1);
    cairo_stroke(cr);
}

// A 24-bit Windows bitmap (bottom-up rows padded to 4 bytes) of the surface on white.
void writeBmp(const std::string& path, cairo_surface_t* surface) {
    // The pixels are read directly below, so cairo must first finish whatever drawing is still
    // pending on the surface.
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // cairo may make a row longer than its pixels need, so rows are stepped by the stride and not
    // by w * 4.
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* px = cairo_image_surface_get_data(surface);
    // Rounds the three bytes per pixel up to a multiple of 4, as the format asks. A width of 16
    // gives 48 bytes and needs no padding; a width of 15 gives 45, rounded up to 48.
    int row = (w * 3 + 3) & ~3;
    // The pixels start after 54 bytes: a file header of 14 and an info header of 40.
    unsigned size = 54 + row * h;
    // The bytes not named here are zero, and the header relies on that: the fields left alone,
    // such as the compression, mean "none" or "not given" when they are zero.
    unsigned char header[54] = {'B', 'M'};
    // Writes the number byte by byte, lowest first, as the format wants it. This works on machines
    // of either byte order and at offsets such as 2 that are not aligned for a 32-bit write.
    auto put32 = [&](int at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<unsigned>(w));
    // A positive height tells the reader that the rows go from bottom to top, so it belongs
    // together with the downward loop over y below.
    put32(22, static_cast<unsigned>(h));
    header[26] = 1;
    header[28] = 24;
    put32(34, row * h);
    FILE* f = std::fopen(path.c_str(), "wb");
    // Returns without touching the surface; the caller frees it whether or not the file was
    // written.
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    std::fwrite(header, 1, 54, f);
    // One buffer serves every row. Only the first w * 3 bytes are ever overwritten, so the padding
    // at the end stays zero.
    std::string line(row, '\0');
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            // Premultiplied ARGB over white.
            const unsigned char* p = px + y * stride + x * 4;
            // On a little-endian machine the ARGB32 word lies in memory as blue, green, red,
            // alpha. Alpha is therefore at index 3, and the first three bytes are already in the
            // order a bitmap stores them.
            unsigned a = p[3];
            // A premultiplied channel is already weighted by alpha, so laying it over white only
            // adds the missing 255 - a. A clear pixel gives 0 + 255 = 255, an opaque one keeps its
            // value, and black at alpha 128 gives 127. A channel is never above its alpha, so the
            // sum stays within 255.
            for (int c = 0; c < 3; ++c)
                line[x * 3 + c] = static_cast<char>(p[c] + (255 - a));
        }
        std::fwrite(line.data(), 1, row, f);
    }
    std::fclose(f);
}

// A Windows icon of one 32-bit image (straight alpha, bottom-up rows) with an empty AND mask.
void writeIco(const std::string& path, cairo_surface_t* surface) {
    // The loops below read the pixel memory directly, so pending drawing must be complete. The
    // surface is only read here; saveIdImage frees it after the call.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* px = cairo_image_surface_get_data(surface);
    // The AND mask holds one bit per pixel, and its rows are padded to 32 bits. Widths from 1 to
    // 32 take 4 bytes per row, and a width of 33 takes 8.
    const int maskRow = ((w + 31) / 32) * 4;
    // The header of 40 bytes, the colour rows and the mask rows. A 16 x 16 icon needs 40 + 1024 +
    // 64 = 1128 bytes.
    const unsigned imageSize = 40 + static_cast<unsigned>(w * h * 4 + maskRow * h);
    // The 6 bytes are the file's header and the 16 its single directory entry. Filling with zeros
    // matters: the mask is never written later, and its zero bits leave the visibility of a pixel
    // to its alpha.
    std::vector<unsigned char> out(6 + 16 + imageSize, 0);
    auto put16 = [&](size_t at, unsigned v) {
        out[at] = static_cast<unsigned char>(v);
        out[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put16(2, 1); // an icon
    put16(4, 1); // one image
    // Width and height get one byte each. The sizes that reach this point come from idImageSize,
    // which gives 9 to 24, so the casts lose nothing.
    out[6] = static_cast<unsigned char>(w);
    out[7] = static_cast<unsigned char>(h);
    put16(10, 1);
    put16(12, 32);
    put32(14, imageSize);
    // The offset at which the image begins: 6 bytes of header and 16 of directory entry.
    put32(18, 22);
    put32(22, 40);
    put32(26, static_cast<unsigned>(w));
    put32(30, static_cast<unsigned>(h * 2)); // colour rows and mask rows
    put16(34, 1);
    put16(36, 32);
    put32(42, static_cast<unsigned>(w * h * 4));
    // The colour data starts after those 22 bytes and the bitmap header of 40.
    size_t at = 22 + 40;
    // Rows are written from the bottom upwards, as bitmaps with a positive height are stored. When
    // the loops end, at stands at the start of the mask, which is already zero.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + y * stride + x * 4;
            const unsigned a = p[3];
            // Icons want straight colours while cairo stores them multiplied by alpha, so the
            // division undoes that. A stored 64 at alpha 128 gives 127. The test for zero avoids a
            // division by zero; a fully clear pixel is written as black with alpha 0.
            for (int c = 0; c < 3; ++c)
                out[at + c] = static_cast<unsigned char>(a ? p[c] * 255 / a : 0);
            out[at + 3] = static_cast<unsigned char>(a);
            at += 4;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// The pictures of the tool windows' buttons (trap editor, screening, object editor, document
// assembly, spot tables), by the stem of their file names: "SelAllDis.ico" and
// "SchemeSingle_dis.png" are the grey forms of "SelAll" and "SchemeSingle_act".
void dashedRect(cairo_t* cr, double x, double y, double w, double h) {
    white(cr, 1.6);
    const double dash[] = {2.2, 1.6};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
    // The dash pattern is part of the context and white() does not clear it. Without this line the
    // solid strokes that follow in the same glyph, such as the outlined half of SelInv, would be
    // dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
}
// Fills the path the caller has just built and leaves it empty. The source is white afterwards, so
// a glyph that wants another colour next has to set it again.
void fillWhite(cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}
// A filled rectangle of a process ink's colour.
const Rgb kCyan{0, 0.7, 0.95}, kYellow{1, 0.9, 0.1}, kGreenMix{0.15, 0.6, 0.25};
// Paints opaquely, so overlapping inks do not mix by themselves. Glyphs that show a mix, such as
// TrapSel and Ovprnt, paint the shared area a third time in kGreenMix, and that must come last.
void inkRect(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill(cr);
}
// A solid triangle pointing left (dir -1) or right (dir 1) with its tip at x.
void triangle(cairo_t* cr, double x, double dir, double w = 5) {
    // The base lies at x - dir * w. With the tip at 8, dir -1 and a width of 7 it is at 15; with
    // the tip at 16 and dir 1 it is at 9. The shape is always centred on y = 12 and 10 units high.
    cairo_move_to(cr, x, 12);
    cairo_line_to(cr, x - dir * w, 7);
    cairo_line_to(cr, x - dir * w, 17);
    cairo_close_path(cr);
    fillWhite(cr);
}
// An eye over a sheet (the objects above shown), struck through when they are hidden.
void eye(cairo_t* cr, bool struck) {
    white(cr, 1.8);
    cairo_move_to(cr, 3.5, 12);
    // Upper and lower lid are one curve each between the corners (3.5, 12) and (20.5, 12), both on
    // the middle line, so the eye is symmetric.
    cairo_curve_to(cr, 8, 5, 16, 5, 20.5, 12);
    cairo_curve_to(cr, 16, 19, 8, 19, 3.5, 12);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_arc(cr, 12, 12, 3, 0, 2 * M_PI);
    fillWhite(cr);
    // The slash goes on last and with a wider pen, so that it crosses both the outline and the
    // filled pupil.
    if (struck) {
        white(cr, 2.2);
        cairo_move_to(cr, 5, 19);
        cairo_line_to(cr, 19, 5);
        cairo_stroke(cr);
    }
}
// A vertical arrow (up or down) at x, with a bar at its head when `toEnd`.
void verticalArrow(cairo_t* cr, double x, bool up, bool toEnd) {
    white(cr, 2);
    // d leads from the tip back along the shaft, and the ends of the head use it. Pointing up, the
    // tip is at 6 and the head ends at 10; pointing down, the tip is at 18 and the head ends at
    // 14.
    const double tip = up ? 6 : 18, tail = up ? 18 : 6, d = up ? 4 : -4;
    cairo_move_to(cr, x, tail);
    cairo_line_to(cr, x, tip);
    cairo_move_to(cr, x - 4, tip + d);
    cairo_line_to(cr, x, tip);
    cairo_line_to(cr, x + 4, tip + d);
    cairo_stroke(cr);
    if (toEnd) {
        // The bar lies 2 units beyond the tip, at 4 or 20. It is stroked with the pen that white()
        // set at the start of the function.
        cairo_move_to(cr, x - 5, up ? 4 : 20);
        cairo_line_to(cr, x + 5, up ? 4 : 20);
        cairo_stroke(cr);
    }
}
void curvedArrow(cairo_t* cr, bool back) {
    white(cr, 2);
    cairo_save(cr);
    // The arrow is drawn in its backward form and mirrored for the other one. The two calls map x
    // to 24 - x, so the tip at 7.5 lands at 16.5. Their order matters: with the scaling first, the
    // shift would go the other way and push the drawing off the icon.
    if (!back) {
        cairo_translate(cr, 24, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_move_to(cr, 17.5, 18);
    cairo_curve_to(cr, 19.5, 11, 15, 8, 8, 9);
    cairo_move_to(cr, 11.5, 5.5);
    cairo_line_to(cr, 7.5, 9);
    cairo_line_to(cr, 11.5, 12.5);
    cairo_stroke(cr);
    // Takes the mirroring back, so that whatever a caller draws next is not reversed.
    cairo_restore(cr);
}
// A capital A of strokes, its foot at y, `h` high.
void letterA(cairo_t* cr, double x, double y, double h, double width) {
    // x is the middle of the letter, and every other measure is a share of h. For h = 14 the feet
    // stand 5.32 units to each side, and the crossbar reaches 3.08 to each side at 5.32 above the
    // foot, just inside the legs. Since it is made of strokes, it does not depend on an installed
    // font.
    white(cr, width);
    cairo_move_to(cr, x - h * 0.38, y);
    cairo_line_to(cr, x, y - h);
    cairo_line_to(cr, x + h * 0.38, y);
    cairo_move_to(cr, x - h * 0.22, y - h * 0.38);
    cairo_line_to(cr, x + h * 0.22, y - h * 0.38);
    cairo_stroke(cr);
}
void sheet(cairo_t* cr, double x, double y, double w, double h) {
    white(cr, 1.6);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
}
// The two ink bars stay put and only the triangles change. For -1 the tip is at 8.5 and the base
// at 15; for 1 they are at 15.5 and 9. For 0 there are two narrower triangles whose bases lie at
// 11.9 and 12.1, so they stand almost back to back without covering each other.
void trapDirection(cairo_t* cr, int direction) { // -1 left, 0 both, 1 right
    inkRect(cr, 3, 5, 4.5, 14, kCyan);
    inkRect(cr, 16.5, 5, 4.5, 14, kYellow);
    if (direction == 0) {
        triangle(cr, 8.5, -1, 3.4);
        triangle(cr, 15.5, 1, 3.4);
    } else {
        triangle(cr, direction < 0 ? 8.5 : 15.5, direction, 6.5);
    }
}

// The small plus of the create tools, top right.
void newMark(cairo_t* cr) {
    // The cross is centred on (17.5, 6.5) with arms of 3 units. The create tools draw their shape
    // first and this mark afterwards, so the mark lies on top where they come close.
    white(cr, 1.8);
    cairo_move_to(cr, 17.5, 3.5);
    cairo_line_to(cr, 17.5, 9.5);
    cairo_move_to(cr, 14.5, 6.5);
    cairo_line_to(cr, 20.5, 6.5);
    cairo_stroke(cr);
}

// A five-pointed star filled by the rule: whole for non-zero winding, with its hollow pentagon
// for even-odd (the path crosses itself, so the two rules differ in the middle).
void starByRule(cairo_t* cr, cairo_fill_rule_t rule) {
    for (int k = 0; k < 5; ++k) {
        // Each step turns by 144 degrees, which skips one corner of the pentagon and makes the
        // lines cross. Steps of 72 degrees would give a plain pentagon, and both fill rules would
        // then look the same. The first corner points straight up, at (12, 4.8).
        const double a = -M_PI / 2 + k * 4 * M_PI / 5;
        const double x = 12 + 8 * std::cos(a), y = 12.8 + 8 * std::sin(a);
        if (k == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    // The rule remains set on the context. That has no effect on other icons, because iconSurface
    // creates a new context for each of them.
    cairo_set_fill_rule(cr, rule);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

// A wide right-angled corner drawn with the join: square, rounded or cut off at the top right.
void lineJoin(cairo_t* cr, cairo_line_join_t join) {
    // The pen is set by hand because white() would force round joins and caps, and the join is
    // what this picture has to show. With a width of 8 the band reaches 4 units to each side of
    // the path, so a mitred corner at (15, 9) extends to (19, 5).
    cairo_move_to(cr, 3, 9);
    cairo_line_to(cr, 15, 9);
    cairo_line_to(cr, 15, 21);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 8);
    cairo_set_line_join(cr, join);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

// A wide line ending at the thin mark with the cap: cut there, rounded or squared beyond it.
void lineEnd(cairo_t* cr, cairo_line_cap_t cap) {
    // A round or square cap reaches half the line width beyond the end, here 3.5 units from 15 to
    // 18.5; a butt cap stops at 15. The width is large so that this difference can still be seen
    // on a small icon.
    cairo_move_to(cr, 4, 12);
    cairo_line_to(cr, 15, 12);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, cap);
    cairo_stroke(cr);
    // The thin dark lines go over the wide one: one across it at its true end and one along its
    // middle. Drawn earlier, they would be covered by the white.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 0.9);
    cairo_move_to(cr, 15, 5);
    cairo_line_to(cr, 15, 19);
    cairo_move_to(cr, 4, 12);
    cairo_line_to(cr, 15, 12);
    cairo_stroke(cr);
}

// Three bars of different lengths set against one line: at the left, centre or right (vertical
// line) or at the bottom, middle or top (horizontal line); where is 0, 1 or 2.
void alignment(cairo_t* cr, bool vertical, int where) {
    const double lengths[3] = {11, 6, 9};
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int i = 0; i < 3; ++i) {
        // The three choices share the range 5 to 19. A bar of length 11 covers 5 to 16 for where =
        // 0, 6.5 to 17.5 for where = 1 and 8 to 19 for where = 2.
        const double l = lengths[i];
        // From the left or the bottom: the horizontal forms count upwards.
        const double start = where == 0 ? 5 : where == 1 ? 12 - l / 2 : 19 - l;
        // The horizontal forms measure start from the bottom, while y grows downwards, hence 24 -
        // start - l. For where = 0 a bar of length 11 covers y from 8 to 19, with its foot near
        // the bottom line.
        if (vertical)
            cairo_rectangle(cr, start, 5.5 + i * 5, l, 3);
        else
            cairo_rectangle(cr, 5.5 + i * 5, 24 - start - l, 3, l);
        cairo_fill(cr);
    }
    white(cr, 1.2);
    // The line stands half a unit outside the bars' common edge, at 4.5 or 19.5 against 5 and 19,
    // or runs through their middle at 12. For the horizontal forms it is turned over with 24 - at,
    // just as the bars are.
    const double at = where == 0 ? 4.5 : where == 1 ? 12 : 19.5;
    if (vertical) {
        cairo_move_to(cr, at, 3.5);
        cairo_line_to(cr, at, 20.5);
    } else {
        cairo_move_to(cr, 3.5, 24 - at);
        cairo_line_to(cr, 20.5, 24 - at);
    }
    cairo_stroke(cr);
}

// A page with arrows along its width and its height.
void pageSize(cairo_t* cr) {
    white(cr, 1.3);
    cairo_rectangle(cr, 8.5, 8.5, 11, 11);
    cairo_stroke(cr);
    white(cr, 1);
    cairo_move_to(cr, 8.5, 5);
    cairo_line_to(cr, 19.5, 5);
    cairo_move_to(cr, 5, 8.5);
    cairo_line_to(cr, 5, 19.5);
    cairo_stroke(cr);
    // Each row holds three points of one arrow head: an end, the tip, the other end. The tips lie
    // on the ends of the two arrows drawn above, so a change to those lines has to be made here as
    // well.
    const double heads[4][6] = {{10.5, 3.5, 8.5, 5, 10.5, 6.5},
                                {17.5, 3.5, 19.5, 5, 17.5, 6.5},
                                {3.5, 10.5, 5, 8.5, 6.5, 10.5},
                                {3.5, 17.5, 5, 19.5, 6.5, 17.5}};
    // All four heads collect in one path, and one stroke draws them with the pen of the arrows.
    for (const auto& h : heads) {
        cairo_move_to(cr, h[0], h[1]);
        cairo_line_to(cr, h[2], h[3]);
        cairo_line_to(cr, h[4], h[5]);
    }
    cairo_stroke(cr);
}

// A page whose top left corner is marked: the place a position is measured from.
void pageCorner(cairo_t* cr) {
    white(cr, 1.3);
    cairo_rectangle(cr, 7.5, 7.5, 11, 12);
    cairo_stroke(cr);
    white(cr, 1);
    // Both lines pass through (7.5, 7.5), which is the corner of the page and the centre of the
    // dot as well. The three parts have to be moved together.
    cairo_move_to(cr, 3.5, 7.5);
    cairo_line_to(cr, 20.5, 7.5);
    cairo_move_to(cr, 7.5, 3.5);
    cairo_line_to(cr, 7.5, 20.5);
    cairo_stroke(cr);
    cairo_arc(cr, 7.5, 7.5, 2.4, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

// Two rays from a point with the arc of the angle between them.
void angle(cairo_t* cr) {
    white(cr, 1.5);
    cairo_move_to(cr, 19, 18);
    cairo_line_to(cr, 5, 18);
    cairo_line_to(cr, 16, 6);
    cairo_stroke(cr);
    white(cr, 1.1);
    // The second ray goes from (5, 18) to (16, 6), that is 11 to the right and 12 up, an angle of
    // about -47.5 degrees. cairo_arc_negative takes the short way from 0 to that angle; cairo_arc
    // would go round the other way and draw nearly the whole circle.
    cairo_arc_negative(cr, 5, 18, 8, 0, -std::atan2(12, 11));
    cairo_stroke(cr);
}

// A register mark: a circle on a cross.
void registerMark(cairo_t* cr) {
    white(cr, 1.3);
    // The path is empty at this point, so the circle begins without a line leading to it. The
    // moves after it then begin the two strokes of the cross as separate parts.
    cairo_arc(cr, 12, 12, 5, 0, 2 * M_PI);
    cairo_move_to(cr, 12, 4.5);
    cairo_line_to(cr, 12, 19.5);
    cairo_move_to(cr, 4.5, 12);
    cairo_line_to(cr, 19.5, 12);
    cairo_stroke(cr);
}

// A page as its outlines only: a frame with its diagonals.
void wireFrame(cairo_t* cr) {
    white(cr, 1.2);
    cairo_rectangle(cr, 6, 6, 12, 12);
    cairo_move_to(cr, 6, 6);
    cairo_line_to(cr, 18, 18);
    cairo_move_to(cr, 18, 6);
    cairo_line_to(cr, 6, 18);
    cairo_stroke(cr);
}

// One entry stands for a picture in both its forms. stem is a file name without extension and
// without disabled suffix, compared exactly by buttonPicture; colour is the ground of the enabled
// form. The disabled form needs no entry, because iconSurface makes it from the same glyph.
struct ButtonPicture {
    const char* stem;
    Rgb colour;
    Glyph glyph;
};

// The table is built at the first call and kept for the rest of the run. buttonPicture returns
// pointers into it, and these stay valid because the vector is never changed afterwards. A stem
// must be unique to be of use, since the search stops at the first match.
const std::vector<ButtonPicture>& buttonPictures() {
    const Rgb blue{0.16, 0.42, 0.75}, teal{0.0, 0.55, 0.55}, green{0.22, 0.6, 0.25},
        orange{0.9, 0.5, 0.1}, red{0.78, 0.2, 0.2}, purple{0.5, 0.3, 0.7}, grey{0.35, 0.4, 0.45};
    static const std::vector<ButtonPicture> pictures = {
        // Hide the objects above (the front sheet dashed), show them again (drawn).
        {"HAbv", grey, [](cairo_t* cr, double) { eye(cr, true); }},
        {"SAbv", grey, [](cairo_t* cr, double) { eye(cr, false); }},
        // Selections: all, inverted, of the same colour, kind or screening.
        {"SelAll", purple,
         [](cairo_t* cr, double) {
             dashedRect(cr, 4, 4, 16, 16);
             cairo_rectangle(cr, 8, 8, 8, 8);
             fillWhite(cr);
         }},
        {"SelInv", purple,
         [](cairo_t* cr, double) {
             dashedRect(cr, 4, 4, 16, 16);
             // The left half is filled and the right half only outlined, which shows selected and
             // unselected side by side.
             cairo_rectangle(cr, 7, 7, 5, 10);
             fillWhite(cr);
             white(cr, 1.4);
             cairo_rectangle(cr, 12.5, 7.5, 4.5, 9);
             cairo_stroke(cr);
         }},
        {"SelCol", purple,
         [](cairo_t* cr, double) {
             dashedRect(cr, 4, 4, 16, 16);
             cairo_arc(cr, 12, 12, 4.5, 0, 2 * M_PI);
             cairo_set_source_rgb(cr, 1, 0.85, 0.1);
             // The path is kept, so the white outline can follow the same circle.
             cairo_fill_preserve(cr);
             white(cr, 1.2);
             cairo_stroke(cr);
         }},
        {"SelTyp", purple,
         [](cairo_t* cr, double) {
             dashedRect(cr, 4, 4, 16, 16);
             cairo_move_to(cr, 12, 7.5);
             cairo_line_to(cr, 16.5, 16);
             cairo_line_to(cr, 7.5, 16);
             cairo_close_path(cr);
             fillWhite(cr);
         }},
        {"SelScr", purple,
         [](cairo_t* cr, double) {
             dashedRect(cr, 4, 4, 16, 16);
             cairo_set_source_rgb(cr, 1, 1, 1);
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x) {
                     // The radius depends on the column only: 0.7, 1.05 and 1.4 from left to
                     // right, so the dots grow like those of a halftone.
                     cairo_arc(cr, 8.5 + x * 3.5, 8.5 + y * 3.5, 0.7 + x * 0.35, 0, 2 * M_PI);
                     cairo_fill(cr);
                 }
         }},
        // Describe the object: an information mark.
        {"Desc", blue,
         [](cairo_t* cr, double) {
             white(cr, 1.6);
             cairo_arc(cr, 12, 12, 7.5, 0, 2 * M_PI);
             cairo_stroke(cr);
             cairo_arc(cr, 12, 8.2, 1.4, 0, 2 * M_PI);
             fillWhite(cr);
             white(cr, 2.4);
             cairo_move_to(cr, 12, 11);
             cairo_line_to(cr, 12, 16.5);
             cairo_stroke(cr);
         }},
        // The outline: a curve with its anchor points.
        {"Path", teal,
         [](cairo_t* cr, double) {
             white(cr, 1.6);
             cairo_move_to(cr, 6, 17);
             cairo_curve_to(cr, 7, 6, 17, 18, 18, 7);
             cairo_stroke(cr);
             for (double p : {6.0, 18.0}) {
                 // p is the x of an end of the curve and the test finds its y: 6 goes with 17, 18
                 // with 7. Taking off 2 centres the 4-unit square on that point, giving squares
                 // that start at (4, 15) and (16, 5).
                 cairo_rectangle(cr, p - 2, (p < 12 ? 17 : 7) - 2, 4, 4);
                 fillWhite(cr);
             }
         }},
        {"Dele", red,
         [](cairo_t* cr, double) {
             white(cr, 2.4);
             cairo_move_to(cr, 7.5, 7.5);
             cairo_line_to(cr, 16.5, 16.5);
             cairo_move_to(cr, 16.5, 7.5);
             cairo_line_to(cr, 7.5, 16.5);
             cairo_stroke(cr);
         }},
        // Trap the selection: two colours meeting with the trap between them.
        {"TrapSel", red,
         [](cairo_t* cr, double) {
             inkRect(cr, 4, 5, 9, 14, kCyan);
             inkRect(cr, 11, 5, 9, 14, kYellow);
             // Cyan covers x from 4 to 13 and yellow from 11 to 20. The strip they share, 11 to
             // 13, is painted last; without it yellow would simply hide the cyan there.
             inkRect(cr, 11, 5, 2, 14, kGreenMix);
         }},
        // Overprint: the inks mix where they overlap; knock out: the upper ink cuts a hole.
        {"Ovprnt", grey,
         [](cairo_t* cr, double) {
             inkRect(cr, 4, 4, 11, 11, kCyan);
             inkRect(cr, 9, 9, 11, 11, kYellow);
             // The square from 9 to 15 belongs to both inks and is repainted as their mix. KnOut
             // below leaves this step out, and that is the whole difference between the two
             // pictures.
             inkRect(cr, 9, 9, 6, 6, kGreenMix);
         }},
        {"KnOut", grey,
         [](cairo_t* cr, double) {
             inkRect(cr, 4, 4, 11, 11, kCyan);
             inkRect(cr, 9, 9, 11, 11, kYellow);
         }},
        {"Undo", blue, [](cairo_t* cr, double) { curvedArrow(cr, true); }},
        {"Redo", blue, [](cairo_t* cr, double) { curvedArrow(cr, false); }},
        // The order of objects: one up or down, to the top or the bottom.
        {"OAbv", teal, [](cairo_t* cr, double) { verticalArrow(cr, 12, true, false); }},
        {"OBel", teal, [](cairo_t* cr, double) { verticalArrow(cr, 12, false, false); }},
        {"OTop", teal, [](cairo_t* cr, double) { verticalArrow(cr, 12, true, true); }},
        {"OBott", teal, [](cairo_t* cr, double) { verticalArrow(cr, 12, false, true); }},
        // The previous and the next trap.
        {"Prev", blue, [](cairo_t* cr, double) { triangle(cr, 8, -1, 7); }},
        {"Next", blue, [](cairo_t* cr, double) { triangle(cr, 16, 1, 7); }},
        // Create a rectangle or an ellipse.
        {"CreaRect", green,
         [](cairo_t* cr, double) {
             sheet(cr, 4, 7, 12, 10);
             newMark(cr);
         }},
        {"CreaElli", green,
         [](cairo_t* cr, double) {
             white(cr, 1.6);
             cairo_save(cr);
             cairo_translate(cr, 10, 13);
             // A unit circle stretched to radii of 6.5 and 4.5 gives the ellipse. The restore has
             // to come before the stroke: the path keeps its shape, but the pen would be stretched
             // as well and the line would come out far too thick and uneven.
             cairo_scale(cr, 6.5, 4.5);
             cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
             cairo_restore(cr);
             cairo_stroke(cr);
             newMark(cr);
         }},
        // Take a colour from the page.
        {"16x16_Pipette", grey,
         [](cairo_t* cr, double) {
             white(cr, 2.2);
             cairo_move_to(cr, 5.5, 18.5);
             cairo_line_to(cr, 14, 10);
             cairo_stroke(cr);
             cairo_arc(cr, 16, 8, 3.6, 0, 2 * M_PI);
             fillWhite(cr);
         }},
        // The text tools: font name, text block, text line, font size.
        {"16x16_Text", orange, [](cairo_t* cr, double) { letterA(cr, 12, 19, 14, 2.2); }},
        {"16x16_TextBlock", orange,
         [](cairo_t* cr, double) {
             white(cr, 1.8);
             for (int i = 0; i < 4; ++i) {
                 cairo_move_to(cr, 5, 6 + i * 4);
                 // The fourth row ends at 13 and not at 19, like the last line of a paragraph.
                 cairo_line_to(cr, i == 3 ? 13 : 19, 6 + i * 4);
             }
             cairo_stroke(cr);
         }},
        {"16x16_TextLine", orange,
         [](cairo_t* cr, double) {
             white(cr, 2);
             cairo_move_to(cr, 4, 12);
             cairo_line_to(cr, 20, 12);
             cairo_stroke(cr);
             white(cr, 1.2);
             cairo_move_to(cr, 4, 8);
             cairo_line_to(cr, 4, 16);
             cairo_move_to(cr, 20, 8);
             cairo_line_to(cr, 20, 16);
             cairo_stroke(cr);
         }},
        {"16x16_TextSize", orange,
         [](cairo_t* cr, double) {
             // Both letters stand on the same foot line at 19 with heights of 14 and 8, so only
             // their size differs.
             letterA(cr, 9, 19, 14, 2);
             letterA(cr, 17.5, 19, 8, 1.6);
         }},
        // Write the objects to a file of their own.
        {"16x16_PDFOut", red,
         [](cairo_t* cr, double s) {
             // page() strokes its outline and leaves the path empty, so the arrow starts afresh.
             // It does not use s, which is handed on only because the signature asks for it.
             page(cr, s);
             white(cr, 1.8);
             cairo_move_to(cr, 12, 8.5);
             cairo_line_to(cr, 12, 15.5);
             cairo_move_to(cr, 9.5, 13);
             cairo_line_to(cr, 12, 15.5);
             cairo_line_to(cr, 14.5, 13);
             cairo_stroke(cr);
         }},
        // The colour table of the measured inks.
        {"i16_ColorTBox", grey,
         [](cairo_t* cr, double) {
             const Rgb c[4] = {{0, 0.7, 0.95}, {0.95, 0.1, 0.55}, {1, 0.9, 0.1}, {0.1, 0.1, 0.1}};
             for (int i = 0; i < 4; ++i) {
                 // i % 2 gives the column and i / 2 the row, so tile 3 begins at (12, 12). The
                 // tiles touch, and the white outline drawn over each one separates them.
                 cairo_rectangle(cr, 5 + (i % 2) * 7, 5 + (i / 2) * 7, 7, 7);
                 cairo_set_source_rgb(cr, c[i].r, c[i].g, c[i].b);
                 cairo_fill_preserve(cr);
                 white(cr, 1);
                 cairo_stroke(cr);
             }
         }},
        // The document assembly's page scheme: single pages or pages side by side.
        {"SchemeSingle_act", green, [](cairo_t* cr, double) { sheet(cr, 7.5, 5, 9, 14); }},
        {"SchemeHH_act", green,
         [](cairo_t* cr, double) {
             sheet(cr, 3.5, 6, 8, 12);
             sheet(cr, 12.5, 6, 8, 12);
         }},
        // The trap's direction: into the left, the right or both colours.
        {"TrapDirC", grey, [](cairo_t* cr, double) { trapDirection(cr, 0); }},
        {"TrapDirL", grey, [](cairo_t* cr, double) { trapDirection(cr, -1); }},
        {"TrapDirR", grey, [](cairo_t* cr, double) { trapDirection(cr, 1); }},
        // The geometry tool's page size and the corner positions are measured from.
        {"GeomSize", blue, [](cairo_t* cr, double) { pageSize(cr); }},
        {"GeomLeftTop", blue, [](cairo_t* cr, double) { pageCorner(cr); }},
        {"Angle", blue, [](cairo_t* cr, double) { angle(cr); }},
        // The object editor's fill rules, line joins and line ends.
        {"NonZeroWind", teal,
         [](cairo_t* cr, double) { starByRule(cr, CAIRO_FILL_RULE_WINDING); }},
        {"EoFill", teal, [](cairo_t* cr, double) { starByRule(cr, CAIRO_FILL_RULE_EVEN_ODD); }},
        {"LineJoinMiter", teal, [](cairo_t* cr, double) { lineJoin(cr, CAIRO_LINE_JOIN_MITER); }},
        {"LineJoinRound", teal, [](cairo_t* cr, double) { lineJoin(cr, CAIRO_LINE_JOIN_ROUND); }},
        {"LineJoinBevel", teal, [](cairo_t* cr, double) { lineJoin(cr, CAIRO_LINE_JOIN_BEVEL); }},
        {"LineEndSquare", teal, [](cairo_t* cr, double) { lineEnd(cr, CAIRO_LINE_CAP_SQUARE); }},
        {"LineEndRound", teal, [](cairo_t* cr, double) { lineEnd(cr, CAIRO_LINE_CAP_ROUND); }},
        {"LineEndTrunc", teal, [](cairo_t* cr, double) { lineEnd(cr, CAIRO_LINE_CAP_BUTT); }},
        // The object editor's alignment of the selection: to the left, centre or right, the
        // bottom, middle or top.
        {"T20_VertLeft", purple, [](cairo_t* cr, double) { alignment(cr, true, 0); }},
        {"T20_VertCenter", purple, [](cairo_t* cr, double) { alignment(cr, true, 1); }},
        {"T20_VertRight", purple, [](cairo_t* cr, double) { alignment(cr, true, 2); }},
        {"T20_HorizBottom", purple, [](cairo_t* cr, double) { alignment(cr, false, 0); }},
        {"T20_HorizMiddle", purple, [](cairo_t* cr, double) { alignment(cr, false, 1); }},
        {"T20_HorizTop", purple, [](cairo_t* cr, double) { alignment(cr, false, 2); }},
        // Move down, move up.
        {"16x16_ArrowDn", grey, [](cairo_t* cr, double) { chevron(cr, false); }},
        {"16x16_ArrowUp", grey, [](cairo_t* cr, double) { chevron(cr, true); }},
        // The tools of the window menu without a picture of their own: page assembly (pages
        // set on a sheet), register control (a register mark), the wire-frame view switched on.
        {"AssemblePages", blue,
         [](cairo_t* cr, double) {
             white(cr, 1.3);
             cairo_rectangle(cr, 4.5, 5.5, 9, 12);
             cairo_rectangle(cr, 10.5, 7.5, 9, 12);
             cairo_stroke(cr);
         }},
        {"RegisterCtrl", red, [](cairo_t* cr, double) { registerMark(cr); }},
        {"WireFrameOn", green, [](cairo_t* cr, double) { wireFrame(cr); }},
        // What becomes of an ink: mapped to another (an arrow), left out (struck through), kept
        // as its own plate, converted to the process inks.
        {"i16_Alias", grey,
         [](cairo_t* cr, double) {
             white(cr, 2.2);
             cairo_move_to(cr, 5, 12);
             cairo_line_to(cr, 18, 12);
             cairo_move_to(cr, 13, 7);
             cairo_line_to(cr, 18, 12);
             cairo_line_to(cr, 13, 17);
             cairo_stroke(cr);
         }},
        {"i16_Ignore", grey,
         [](cairo_t* cr, double) {
             white(cr, 2.2);
             cairo_arc(cr, 12, 12, 6.5, 0, 2 * M_PI);
             // The slash ends on the ring: 6.5 times the sine of 45 degrees is about 4.6, which
             // gives 12 - 4.6 = 7.4 and 12 + 4.6 = 16.6.
             cairo_move_to(cr, 7.4, 16.6);
             cairo_line_to(cr, 16.6, 7.4);
             cairo_stroke(cr);
         }},
        {"i16_Separation", orange,
         [](cairo_t* cr, double) {
             cairo_set_source_rgb(cr, 1, 1, 1);
             cairo_rectangle(cr, 6, 6, 12, 12);
             cairo_fill(cr);
         }},
        {"i16_ToProcess", grey, [](cairo_t* cr, double) { circles(cr, 0.9); }},
        // Read the table again.
        {"16x16_Refresh", teal, [](cairo_t* cr, double) { circularArrow(cr); }},
        // A spot ink: a drop.
        {"SpotInk", orange,
         [](cairo_t* cr, double) {
             cairo_move_to(cr, 12, 4);
             cairo_curve_to(cr, 15, 9, 18, 11, 18, 14);
             // The half circle starts at (18, 14), exactly where the first curve ends, and runs
             // through the bottom to (6, 14), where the second curve takes over. If the points did
             // not meet, cairo would put a straight line between them.
             cairo_arc(cr, 12, 14, 6, 0, M_PI);
             cairo_curve_to(cr, 6, 11, 9, 9, 12, 4);
             cairo_close_path(cr);
             fillWhite(cr);
         }},
    };
    return pictures;
}

// The picture of a file of the image table, if there is one: its stem without the extension and
// the disabled suffix, and whether it is the disabled form.
const ButtonPicture* buttonPicture(const std::string& name, bool& disabled) {
    // "SelAllDis.ico" first becomes "SelAllDis" and then, in the test below, "SelAll". For a name
    // without a dot, rfind gives npos and the whole name is used.
    std::string stem = name.substr(0, name.rfind('.'));
    disabled = false;
    // The suffix counts only at the end, in this exact spelling, and only if something is left in
    // front of it. A name that is nothing but the suffix is looked up unchanged.
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "Dis") == 0) {
        stem.resize(stem.size() - 3);
        disabled = true;
    } else if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, "_dis") == 0) {
        // The names in this style have a suffix in both forms, so "_dis" is exchanged for "_act"
        // and not just dropped: "SchemeSingle_dis" finds the entry "SchemeSingle_act".
        stem.replace(stem.size() - 4, 4, "_act");
        disabled = true;
    }
    // A null result means the table has no such picture, and writeIdImage then goes on to the
    // shapes and placeholders. In that case the value in disabled is not used by it.
    for (const ButtonPicture& p : buttonPictures())
        if (stem == p.stem)
            return &p;
    return nullptr;
}

// The edge of an image of the table: from its name's prefix, else by its kind.
int idImageSize(const std::string& name, int id) {
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the prefix. The prefixes are tried first and win over the "9x9" found anywhere in the name
    // and over the id.
    if (name.rfind("16x16_", 0) == 0 || name.rfind("i16_", 0) == 0)
        return 16;
    if (name.rfind("T18_", 0) == 0)
        return 18;
    if (name.rfind("T20_", 0) == 0)
        return 20;
    if (name.rfind("T24_", 0) == 0)
        return 24;
    if (name.find("9x9") != std::string::npos)
        return 9;
    // Without a hint in the name the id decides. An id of 501 gives 16 pixels and an id of 120
    // gives 24.
    return id < 200 ? 24 : 16;
}

// A generic image of the table: a button's picture when there is one, else a placeholder (a
// rounded square with the name's first letters, grey for the disabled forms, and marked), the
// message-level icons and the plus and minus boxes as their shapes.
void saveIdImage(const std::string& dir, const std::string& name, cairo_surface_t* surface) {
    // The test is case-sensitive and needs at least one character before the extension. Every
    // other name is written as PNG. In both branches the surface is used up, so callers give it
    // away with this call.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ico") == 0) {
        // writeIco neither records the name nor frees the surface, so this branch does both
        // itself; savePng does them in the other branch.
        g_drawn.insert(name);
        writeIco(dir + "/" + name, surface);
        cairo_surface_destroy(surface);
    } else {
        savePng(surface, dir, name.c_str());
    }
}

// The placeholder's mark, which the window tests look for: its top-left pixel (outside the
// rounded square, so nobody sees it) in the mark's colour and faint alpha, stored premultiplied.
void markPlaceholder(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    auto* pixel = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    const uint32_t a = kPlaceholderMark.alpha;
    // The pixel is written as one native 32-bit word with alpha in the top byte. The colours are
    // multiplied by alpha / 255 because cairo stores them that way; at an alpha of 51, for
    // example, a red of 200 would be stored as 40.
    pixel[0] = a << 24 | (kPlaceholderMark.red * a / 255) << 16 |
               (kPlaceholderMark.green * a / 255) << 8 | kPlaceholderMark.blue * a / 255;
    // The memory was changed behind cairo's back, so cairo must be told before it uses the surface
    // again for writing the file.
    cairo_surface_mark_dirty(surface);
}

// Draws one entry of the image table. A button picture has first claim; then come the empty image,
// the fixed ids, and the plus and minus boxes. What is left gets a placeholder. The order decides
// which rule wins when several fit. Apart from button pictures, the shapes here are drawn in
// pixels as shares of s, without the 24-unit grid.
void writeIdImage(const std::string& dir, int id, const std::string& name) {
    const int size = idImageSize(name, id);
    bool pictureDisabled = false;
    if (const ButtonPicture* picture = buttonPicture(name, pictureDisabled)) {
        saveIdImage(dir, name, iconSurface(size, picture->colour, picture->glyph, pictureDisabled));
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const double s = size;
    // Only the placeholder at the end uses this; for button pictures buttonPicture has already
    // decided.
    const bool disabled =
        name.find("Dis") != std::string::npos || name.find("_dis") != std::string::npos;
    if (name == "16x16_Empty.png") {
        // Nothing: it keeps a place free beside pictures.
    } else if (id == 501 || id == 504 || id == 505 || id == 506) {
        // Information, positive result (and their small forms): a ball.
        cairo_arc(cr, s / 2, s / 2, s * 0.4, 0, 2 * M_PI);
        // Of the four ids that share the ball, 501 and 506 are blue, and 504 and 505 are green.
        if (id == 501 || id == 506)
            cairo_set_source_rgb(cr, 0.2, 0.45, 0.85);
        else
            cairo_set_source_rgb(cr, 0.2, 0.7, 0.25);
        cairo_fill(cr);
    } else if (id == 502) { // warning: a yellow triangle with a mark
        cairo_move_to(cr, s / 2, s * 0.08);
        cairo_line_to(cr, s * 0.95, s * 0.9);
        cairo_line_to(cr, s * 0.05, s * 0.9);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.95, 0.8, 0.1);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The two rectangles, the stem of the mark and its dot, go into one path and are filled
        // together in black.
        cairo_rectangle(cr, s * 0.46, s * 0.35, s * 0.08, s * 0.3);
        cairo_rectangle(cr, s * 0.46, s * 0.72, s * 0.08, s * 0.08);
        cairo_fill(cr);
    } else if (id == 503 || id == 507) { // error: a red cross
        cairo_set_source_rgb(cr, 0.85, 0.15, 0.15);
        cairo_set_line_width(cr, s * 0.2);
        cairo_move_to(cr, s * 0.2, s * 0.2);
        cairo_line_to(cr, s * 0.8, s * 0.8);
        cairo_move_to(cr, s * 0.8, s * 0.2);
        cairo_line_to(cr, s * 0.2, s * 0.8);
        cairo_stroke(cr);
    } else if (name.rfind("Plus", 0) == 0 || name.rfind("Minus", 0) == 0) {
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        cairo_set_line_width(cr, 1);
        // The half pixel puts the one-pixel line on the middle of a pixel row, so it stays sharp.
        // For s = 9 the box runs from 0.5 to 8.5, and the bar at s / 2 = 4.5 also falls on the
        // middle of a pixel.
        cairo_rectangle(cr, 0.5, 0.5, s - 1, s - 1);
        cairo_stroke(cr);
        cairo_move_to(cr, 2, s / 2);
        cairo_line_to(cr, s - 2, s / 2);
        // Only names beginning with "Plus" or "Minus" get this far, so the first letter is enough
        // to tell whether the upright stroke is needed.
        if (name[0] == 'P') {
            cairo_move_to(cr, s / 2, 2);
            cairo_line_to(cr, s / 2, s - 2);
        }
        cairo_stroke(cr);
    } else {
        // The remainders by 7, 5 and 3 give neighbouring ids different colours and the same id the
        // same colour in every run. An id of 10 has the remainders 3, 0 and 1 and gives 0.44,
        // 0.35, 0.65. The largest values are 0.68, 0.67 and 0.75, so the range up to 1 is kept.
        const Rgb colour =
            disabled ? Rgb{0.62, 0.62, 0.62}
                     : Rgb{0.2 + (id % 7) * 0.08, 0.35 + (id % 5) * 0.08, 0.55 + (id % 3) * 0.1};
        roundedSquare(cr, s, colour);
        std::string letters;
        // Skips a size prefix, taken to be whatever ends in an underscore within the first seven
        // characters. "T24_Find.png" starts at index 4 and gives "Fi"; in "SchemeSingle_act" the
        // underscore comes at index 12, so the letters are taken from the beginning.
        size_t from =
            name.find('_') != std::string::npos && name.find('_') < 7 ? name.find('_') + 1 : 0;
        // Takes up to two letters, passing over digits and signs, and stops at the first dot so
        // that the extension is never used. If no letter turns up, the string stays empty and the
        // square has no text.
        for (size_t i = from; i < name.size() && letters.size() < 2 && name[i] != '.'; ++i)
            if (std::isalpha(static_cast<unsigned char>(name[i])))
                letters += name[i];
        cairo_save(cr);
        // text() centres on the 24-unit grid, while the square before it was drawn in pixels, so
        // the scaling comes between the two.
        cairo_scale(cr, s / 24.0, s / 24.0);
        text(cr, letters.c_str(), 10, 16);
        cairo_restore(cr);
        // The context is closed before markPlaceholder writes into the pixels. This branch
        // therefore returns on its own; running on to the cairo_destroy below would release the
        // context a second time.
        cairo_destroy(cr);
        markPlaceholder(surface);
        saveIdImage(dir, name, surface);
        return;
    }
    cairo_destroy(cr);
    saveIdImage(dir, name, surface);
}

void writeIdImages(const std::string& dir) {
    for (const ImageName& e : kImageNames) {
        // Files already drawn by name keep their picture, so this has to run after the functions
        // that draw by name. saveIdImage adds to the same set, so a name that occurs twice in the
        // table is drawn only once.
        if (g_drawn.count(e.file))
            continue;
        writeIdImage(dir, e.id, e.file);
    }
}

// The 3D viewer's mouse-mode tools: each in a normal (grey) and a selected (orange) form.
void writeVarnishViewerTools(const std::string& dir) {
    const Rgb normal{0.45, 0.47, 0.5}, selected{0.93, 0.55, 0.12};
    const Glyph zoom = [](cairo_t* cr, double) {
        white(cr, 2);
        cairo_arc(cr, 10.5, 10.5, 4.5, 0, 2 * M_PI);
        cairo_move_to(cr, 14, 14);
        cairo_line_to(cr, 18.5, 18.5);
        cairo_move_to(cr, 8.5, 10.5);
        cairo_line_to(cr, 12.5, 10.5);
        cairo_move_to(cr, 10.5, 8.5);
        cairo_line_to(cr, 10.5, 12.5);
        cairo_stroke(cr);
    };
    const Glyph move = [](cairo_t* cr, double) {
        white(cr, 1.8);
        cairo_move_to(cr, 12, 5);
        cairo_line_to(cr, 12, 19);
        cairo_move_to(cr, 5, 12);
        cairo_line_to(cr, 19, 12);
        // One row per arrow head: an end, the tip, the other end. The tips lie on the ends of the
        // cross drawn above.
        const double tips[4][6] = {{10, 7, 12, 5, 14, 7},
                                   {10, 17, 12, 19, 14, 17},
                                   {7, 10, 5, 12, 7, 14},
                                   {17, 10, 19, 12, 17, 14}};
        for (const auto& t : tips) {
            cairo_move_to(cr, t[0], t[1]);
            cairo_line_to(cr, t[2], t[3]);
            cairo_line_to(cr, t[4], t[5]);
        }
        cairo_stroke(cr);
    };
    const Glyph rotate = [](cairo_t* cr, double) {
        white(cr, 1.8);
        cairo_save(cr);
        cairo_translate(cr, 12, 12);
        // Flattens a circle of radius 7 into an ellipse about 3.15 high at each side of its
        // middle. The context is restored before the stroke, so the line keeps the same width all
        // round.
        cairo_scale(cr, 1, 0.45);
        // Runs from 18 to 342 degrees and leaves 36 degrees open at the right, where the arrow
        // head is drawn.
        cairo_arc(cr, 0, 0, 7, M_PI * 0.1, M_PI * 1.9);
        cairo_restore(cr);
        cairo_stroke(cr);
        cairo_move_to(cr, 16.5, 9.2);
        cairo_line_to(cr, 19.2, 11);
        cairo_line_to(cr, 16.3, 12.6);
        cairo_move_to(cr, 12, 5);
        cairo_line_to(cr, 12, 19);
        cairo_stroke(cr);
    };
    // Both forms of a tool share one glyph and differ in the ground colour alone, so a changed
    // glyph changes the pair.
    write(dir, "T24_Zoom3D.png", 24, normal, zoom);
    write(dir, "T24_Zoom3DSel.png", 24, selected, zoom);
    write(dir, "T24_Move.png", 24, normal, move);
    write(dir, "T24_MoveSel.png", 24, selected, move);
    write(dir, "T24_Rotate3D.png", 24, normal, rotate);
    write(dir, "T24_Rotate3DSel.png", 24, selected, rotate);
}

} // namespace

// A cursor or handle image: the glyph drawn in black over a white halo on a transparent ground,
// so it shows on light and dark pages alike.
void writeCursor(const std::string& dir, const char* name, int size, const Glyph& glyph) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_save(cr);
        cairo_new_path(cr);
        // The glyph only builds the path and sets the line width, adding the number it is given
        // here. Colour and stroke are done below, once for each pass, so a glyph that stroked for
        // itself would leave nothing for them. There is no scaling either: coordinates are real
        // pixels of the image.
        glyph(cr, pass ? 0 : 2);
        cairo_set_source_rgb(cr, pass ? 0 : 1, pass ? 0 : 1, pass ? 0 : 1);
        cairo_stroke(cr);
        // Undoes what the glyph changed in the context before the second pass. The caps and joins
        // were set before the loop and stay in force for both passes.
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    savePng(surface, dir, name);
}

// The view's cursors (hot spots as the views set them) and the handles of its object tools.
void writeCursors(const std::string& dir) {
    // Glyphs get the extra width of the halo pass; lines are drawn 1 pixel wide.
    auto lens = [](cairo_t* cr, double halo, bool plus) {
        cairo_set_line_width(cr, 1 + halo);
        cairo_arc(cr, 5.5, 5.5, 4, 0, 2 * M_PI);
        cairo_move_to(cr, 8.5, 8.5);
        cairo_line_to(cr, 14, 14);
        cairo_move_to(cr, 3.5, 5.5);
        cairo_line_to(cr, 7.5, 5.5);
        if (plus) {
            cairo_move_to(cr, 5.5, 3.5);
            cairo_line_to(cr, 5.5, 7.5);
        }
    };
    // The wrapping lambda refers to lens by reference. That holds because writeCursor uses the
    // glyph during the call and does not keep it.
    writeCursor(dir, "i16_zoom+_cursor_def.png", 16,
                [&](cairo_t* cr, double halo) { lens(cr, halo, true); });
    writeCursor(dir, "i16_zoom-_cursor_def.png", 16,
                [&](cairo_t* cr, double halo) { lens(cr, halo, false); });
    writeCursor(dir, "i16_crosshair_cursor_def.png", 16, [](cairo_t* cr, double halo) {
        cairo_set_line_width(cr, 1 + halo);
        cairo_move_to(cr, 6.5, 0.5);
        cairo_line_to(cr, 6.5, 12.5);
        cairo_move_to(cr, 0.5, 6.5);
        cairo_line_to(cr, 12.5, 6.5);
    });
    auto pipette = [](cairo_t* cr, double halo) {
        cairo_set_line_width(cr, 1.5 + halo);
        cairo_move_to(cr, 1.5, 14.5);
        cairo_line_to(cr, 10, 6);
        cairo_move_to(cr, 8, 4);
        cairo_line_to(cr, 12, 8);
        cairo_arc(cr, 12, 4, 2.2, 0, 2 * M_PI);
    };
    writeCursor(dir, "16x16_BC_Pipette.png", 16, pipette);
    // Drawn by name here, so writeIdImages passes over this PNG. The button picture with the same
    // stem in buttonPictures serves other names that lead to that stem, for example one with
    // another extension.
    writeCursor(dir, "16x16_Pipette.png", 16, pipette);
    writeCursor(dir, "16x16_Brush.png", 16, [](cairo_t* cr, double halo) {
        cairo_set_line_width(cr, 1.5 + halo);
        cairo_move_to(cr, 1.5, 14.5);
        cairo_curve_to(cr, 3, 12, 4, 11, 6, 10);
        cairo_move_to(cr, 7, 9);
        cairo_line_to(cr, 14, 2);
    });
    auto hand = [](cairo_t* cr, double halo, bool closed) {
        cairo_set_line_width(cr, 1 + halo);
        for (int f = 0; f < 4; ++f) {
            const double x = 3.5 + 2.5 * f;
            // The four fingers stand at x = 3.5, 6, 8.5 and 11 and reach into the palm, which
            // begins at 8.5. In the open hand the outer two start at 4 and the inner two at 2.5,
            // so they look shorter; in the closed hand all of them start at 6.
            cairo_move_to(cr, x, closed ? 6 : 2.5 + (f == 0 || f == 3 ? 1.5 : 0));
            cairo_line_to(cr, x, 9);
        }
        cairo_rectangle(cr, 2.5, 8.5, 10, 5);
    };
    writeCursor(dir, "16x16_Hand.png", 16, [&](cairo_t* cr, double h) { hand(cr, h, false); });
    writeCursor(dir, "16x16_Drag.png", 16, [&](cairo_t* cr, double h) { hand(cr, h, true); });
    writeCursor(dir, "plus.png", 12, [](cairo_t* cr, double halo) {
        cairo_set_line_width(cr, 2 + halo);
        cairo_move_to(cr, 6, 2);
        cairo_line_to(cr, 6, 10);
        cairo_move_to(cr, 2, 6);
        cairo_line_to(cr, 10, 6);
    });
    writeCursor(dir, "RotKnobbie.png", 12, [](cairo_t* cr, double halo) {
        cairo_set_line_width(cr, 1.5 + halo);
        cairo_arc(cr, 6, 6, 4, 0, 2 * M_PI);
        cairo_move_to(cr, 6, 6);
        cairo_line_to(cr, 6, 2);
    });
    // The page-box drag cursors: double arrows through the middle (the hot spot) of 32 x 32.
    auto doubleArrow = [](cairo_t* cr, double halo, double dx, double dy) {
        cairo_set_line_width(cr, 1.5 + halo);
        // Centre, reach and head size in pixels. dx and dy must form a vector of length 1, because
        // they are multiplied by the reach: (1, 0) puts the tips at x = 27 and x = 5.
        const double c = 16, r = 11, head = 4;
        for (int side : {-1, 1}) {
            const double tx = c + side * r * dx, ty = c + side * r * dy;
            cairo_move_to(cr, c, c);
            cairo_line_to(cr, tx, ty);
            // The arrow head: two strokes back from the tip, at right angles to each other.
            const double bx = -side * dx, by = -side * dy;
            // (bx, by) points from the tip back to the centre, and (-by, bx) is at right angles to
            // it. Their sum is a diagonal, 45 degrees off the shaft. For the direction (1, 0) the
            // right tip is (27, 16), and the head ends at (23, 12) and (23, 20).
            cairo_move_to(cr, tx + head * (bx - by), ty + head * (by + bx));
            cairo_line_to(cr, tx, ty);
            cairo_line_to(cr, tx + head * (bx + by), ty + head * (by - bx));
        }
    };
    // One divided by the square root of 2, so the slanting directions also have length 1 and their
    // arrows come out as long as the straight ones. Since y points down, (d, -d) leads to the
    // upper right.
    const double d = 0.7071067811865476;
    writeCursor(dir, "C32_SizeWE.png", 32,
                [&](cairo_t* cr, double h) { doubleArrow(cr, h, 1, 0); });
    writeCursor(dir, "C32_SizeNESW.png", 32,
                [&](cairo_t* cr, double h) { doubleArrow(cr, h, d, -d); });
    writeCursor(dir, "C32_SizeNWSE.png", 32,
                [&](cairo_t* cr, double h) { doubleArrow(cr, h, d, d); });
    writeCursor(dir, "C32_SizeNS.png", 32,
                [&](cairo_t* cr, double h) { doubleArrow(cr, h, 0, 1); });
    writeCursor(dir, "C32_SizeAll.png", 32, [&](cairo_t* cr, double h) {
        // Both arrows go into one path, which writeCursor strokes at once. The white halo of the
        // second arrow therefore cannot cut through the black of the first.
        doubleArrow(cr, h, 1, 0);
        doubleArrow(cr, h, 0, 1);
    });
    // The object tool's colour picker: a pipette from the upper right whose tip ends in a small
    // cross at (8, 22), the cursor's hot spot.
    writeCursor(dir, "C32_Pipette.png", 32, [](cairo_t* cr, double halo) {
        cairo_set_line_width(cr, 1.5 + halo);
        cairo_move_to(cr, 10.5, 19.5);
        cairo_line_to(cr, 20, 10);
        cairo_move_to(cr, 17.5, 7.5);
        cairo_line_to(cr, 22.5, 12.5);
        cairo_arc(cr, 22.5, 7.5, 3, 0, 2 * M_PI);
        cairo_move_to(cr, 8.5, 18.5);
        cairo_line_to(cr, 8.5, 25.5);
        cairo_move_to(cr, 5, 22);
        cairo_line_to(cr, 12, 22);
    });
    // The coating cursors: a crosshair through the middle (the hot spot) with a sign at its
    // lower right: a coating can, an eraser, a large plus.
    auto coatCross = [](cairo_t* cr, double halo) {
        // Adds the crosshair to the path without stroking it. The coating cursors call it first
        // and append their sign, so cross and sign share the halo pass and the black pass.
        cairo_set_line_width(cr, 1 + halo);
        cairo_move_to(cr, 16.5, 6.5);
        cairo_line_to(cr, 16.5, 26.5);
        cairo_move_to(cr, 6.5, 16.5);
        cairo_line_to(cr, 26.5, 16.5);
    };
    writeCursor(dir, "C32_CoatCreate.png", 32, [&](cairo_t* cr, double h) {
        coatCross(cr, h);
        cairo_rectangle(cr, 21.5, 21.5, 8, 8);
        cairo_move_to(cr, 21.5, 23.5);
        cairo_line_to(cr, 29.5, 23.5);
    });
    writeCursor(dir, "C32_CoatRemove.png", 32, [&](cairo_t* cr, double h) {
        coatCross(cr, h);
        cairo_move_to(cr, 21.5, 29.5);
        cairo_line_to(cr, 25.5, 21.5);
        cairo_line_to(cr, 30.5, 24.5);
        cairo_line_to(cr, 26.5, 31.0);
        cairo_close_path(cr);
    });
    writeCursor(dir, "C32_CoatInk.png", 32, [&](cairo_t* cr, double h) {
        coatCross(cr, h);
        // A stroke uses the width in force when it is made, for the whole path. Setting it to 2
        // here widens the crosshair of this cursor along with the plus sign.
        cairo_set_line_width(cr, 2 + h);
        cairo_move_to(cr, 26, 20);
        cairo_line_to(cr, 26, 31);
        cairo_move_to(cr, 20.5, 25.5);
        cairo_line_to(cr, 31.5, 25.5);
    });
}

// The documents tree's icons on a transparent ground: a PDF page, a folder and the favourites
// folder.
void writeTreeIcons(const std::string& dir) {
    auto draw = [&](const char* name, const std::function<void(cairo_t*)>& glyph) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
        cairo_t* cr = cairo_create(surface);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Unlike the glyphs of the buttons, these set their own colours, get no ground and no
        // scaling, and draw in pixels of a 24 x 24 image. They must fill or stroke for themselves,
        // since nothing is drawn after this call.
        glyph(cr);
        cairo_destroy(cr);
        savePng(surface, dir, name);
    };
    auto folder = [](cairo_t* cr) {
        cairo_move_to(cr, 2.5, 6.5);
        cairo_line_to(cr, 9, 6.5);
        cairo_line_to(cr, 11, 8.5);
        cairo_line_to(cr, 21.5, 8.5);
        cairo_line_to(cr, 21.5, 19.5);
        cairo_line_to(cr, 2.5, 19.5);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.95, 0.78, 0.3);
        // Keeps the outline of the folder for the darker border stroked next.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.6, 0.45, 0.1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    };
    draw("PDF.png", [](cairo_t* cr) {
        cairo_move_to(cr, 5.5, 2.5);
        cairo_line_to(cr, 14.5, 2.5);
        cairo_line_to(cr, 18.5, 6.5);
        cairo_line_to(cr, 18.5, 21.5);
        cairo_line_to(cr, 5.5, 21.5);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The red band begins at 3, to the left of the page edge at 5.5, and is painted after the
        // page so that it lies over the border.
        cairo_rectangle(cr, 3, 11, 14, 6);
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_fill(cr);
    });
    draw("Folder.png", folder);
    draw("FavoriteFolder.png", [&](cairo_t* cr) {
        // The folder ends with a stroke and leaves an empty path, so the star begins as a shape of
        // its own on top of it.
        folder(cr);
        // A star on the folder.
        for (int i = 0; i < 10; ++i) {
            // Even steps give the outer points at radius 5, odd steps the inner ones at 2.2. Ten
            // steps of 36 degrees close the star, and the first point is straight up at (12, 9).
            const double r = i % 2 ? 2.2 : 5.0;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double x = 12 + r * std::cos(a), y = 14 + r * std::sin(a);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.85, 0.15, 0.15);
        cairo_fill(cr);
    });
}

// The about box's picture: the window is its size, the version text sits 70 pixels from the
// left edge above the middle, the two buttons 420 pixels from the left edge near the bottom, so
// the drawing keeps those places calm.
void writeAboutPicture(const std::string& dir) {
    const int w = 640, h = 400;
    // The picture has no transparency; the gradient is painted over the whole surface before
    // anything else.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.97, 0.98, 1.0);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.82, 0.87, 0.93);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Four overlapping process-ink discs, as plates over each other.
    const double inks[4][3] = {{0, 0.68, 0.94}, {0.93, 0.0, 0.55}, {1, 0.93, 0.0}, {0.1, 0.1, 0.1}};
    // Multiplying darkens the colours where discs overlap, as printed inks do. The operator stays
    // in force until it is changed, so it is put back to OVER below; otherwise the text and marks
    // would also be multiplied with the background.
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    for (int i = 0; i < 4; ++i) {
        // The centres lie 40 pixels from (470, 120) at quarter turns: (510, 120), (470, 160),
        // (430, 120) and (470, 80). The first three have a radius of 55 and so overlap; the
        // fourth, the dark one, is much smaller at 22.
        cairo_arc(cr, 470 + 40 * std::cos(i * M_PI / 2), 120 + 40 * std::sin(i * M_PI / 2),
                  i == 3 ? 22 : 55, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, inks[i][0], inks[i][1], inks[i][2], i == 3 ? 0.9 : 0.8);
        cairo_fill(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 44);
    cairo_set_source_rgb(cr, 0.12, 0.22, 0.4);
    cairo_move_to(cr, 70, 110);
    cairo_show_text(cr, "Folioprep");
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, 72, 140);
    cairo_show_text(cr, "Prepress tools for PDF");
    // Crop marks in the corners of a sheet.
    cairo_set_source_rgb(cr, 0.3, 0.35, 0.45);
    cairo_set_line_width(cr, 1);
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit of corner chooses left or right and the high bit top or bottom. Corner 0 is
        // (20.5, 20.5) and corner 3 is (619.5, 379.5).
        const double x = corner % 2 ? w - 20.5 : 20.5, y = corner / 2 ? h - 20.5 : 20.5;
        // dx and dy point into the picture, and the marks are placed against them. At corner 0 the
        // horizontal mark runs from 8.5 to 18.5 and leaves a gap of 2 pixels before the corner.
        const double dx = corner % 2 ? -1 : 1, dy = corner / 2 ? -1 : 1;
        cairo_move_to(cr, x - 12 * dx, y);
        cairo_line_to(cr, x - 2 * dx, y);
        cairo_move_to(cr, x, y - 12 * dy);
        cairo_line_to(cr, x, y - 2 * dy);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    savePng(surface, dir, "AboutQMNR.png");
}

// The barcode editor's pictures: the category buttons (normal and pressed), the mark buttons,
// the settings pages' tab icons, the step directions, the grip knob and the drag cursor.
void writeBarcodeEditorPictures(const std::string& dir) {
    const Rgb dark{0.3, 0.33, 0.38}, pressed{0.16, 0.42, 0.75};
    auto bars = [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        const double w[] = {1, 2, 1, 3, 1, 1, 2, 1};
        double x = 5;
        for (int i = 0; i < 8; ++i) {
            cairo_rectangle(cr, x, 6, w[i], 12);
            cairo_fill(cr);
            x += w[i] + 1;
        }
    };
    auto matrix = [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // A fixed formula leaves out some of the cells, so the pattern is the same in every run:
        // the cell x = 1, y = 2 gives 13 % 4 = 1 and stays empty. The left column and the bottom
        // row are always filled, like the solid edges of a Data Matrix code.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if ((x * 7 + y * 3) % 4 != 1 || x == 0 || y == 4) {
                    cairo_rectangle(cr, 6 + x * 2.5, 6 + y * 2.5, 2.2, 2.2);
                    cairo_fill(cr);
                }
    };
    auto single = [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int i = 0; i < 5; ++i) {
            // The five bars alternate between widths of 2 and 1, starting and ending with a wide
            // one.
            cairo_rectangle(cr, 6 + i * 2.6, 6, i % 2 ? 1 : 2, 12);
            cairo_fill(cr);
        }
    };
    const std::pair<const char*, Glyph> categories[3] = {
        {"BC_Barcode", bars}, {"BC_2DCode", matrix}, {"BC_BinaryCode", single}};
    for (const auto& [name, glyph] : categories) {
        // The joined name is a temporary string that lives until the end of the statement. That is
        // long enough, because write() copies the name and finishes the file before it returns.
        write(dir, (std::string(name) + ".png").c_str(), 24, dark, glyph);
        write(dir, (std::string(name) + "Pres.png").c_str(), 24, pressed, glyph);
    }
    write(dir, "AddBtn.png", 16, {0.22, 0.6, 0.25}, [](cairo_t* cr, double) {
        white(cr, 3);
        cairo_move_to(cr, 12, 6);
        cairo_line_to(cr, 12, 18);
        cairo_move_to(cr, 6, 12);
        cairo_line_to(cr, 18, 12);
        cairo_stroke(cr);
    });
    // A favourite folder to add: a star on gold.
    write(dir, "AddFavoriteBtn.png", 16, {0.85, 0.62, 0.1}, [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int k = 0; k < 10; ++k) {
            const double a = -M_PI / 2 + k * M_PI / 5;
            // Outer points at 7.5 and inner ones at 3.2, alternating in steps of 36 degrees, which
            // gives a filled star with five points.
            const double r = k % 2 ? 3.2 : 7.5;
            const double x = 12 + r * std::cos(a), y = 12.5 + r * std::sin(a);
            if (k == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    });
    write(dir, "EqualBtn.png", 16, {0.16, 0.42, 0.75}, [](cairo_t* cr, double) {
        white(cr, 3);
        cairo_move_to(cr, 6, 9);
        cairo_line_to(cr, 18, 9);
        cairo_move_to(cr, 6, 15);
        cairo_line_to(cr, 18, 15);
        cairo_stroke(cr);
    });
    write(dir, "15x15_Ruler.png", 15, {0.75, 0.6, 0.1}, [](cairo_t* cr, double) {
        white(cr, 1.5);
        for (int i = 0; i < 5; ++i) {
            cairo_move_to(cr, 5 + i * 3.5, 6);
            // Every second tick is shorter, ending at 11 in place of 14, like the divisions on a
            // ruler.
            cairo_line_to(cr, 5 + i * 3.5, i % 2 ? 11 : 14);
        }
        cairo_stroke(cr);
    });
    write(dir, "16x16_Color.png", 16, {0.25, 0.25, 0.3},
          [](cairo_t* cr, double) { circles(cr, 0.85); });
    write(dir, "16x16_Font.png", 16, dark, [](cairo_t* cr, double) { text(cr, "A", 16, 18); });
    write(dir, "16x20_Border.png", 16, dark, [](cairo_t* cr, double) {
        white(cr, 1.8);
        cairo_rectangle(cr, 6, 6, 12, 12);
        cairo_stroke(cr);
    });
    write(dir, "16x16_Position.png", 16, dark, [](cairo_t* cr, double) {
        white(cr, 1.8);
        cairo_move_to(cr, 12, 5);
        cairo_line_to(cr, 12, 19);
        cairo_move_to(cr, 5, 12);
        cairo_line_to(cr, 19, 12);
        cairo_stroke(cr);
    });
    // The margins and frame page: full frame, corner marks, light-margin indicator, triangles.
    write(dir, "16x16_Frame.png", 16, dark, [](cairo_t* cr, double) {
        white(cr, 1.6);
        cairo_rectangle(cr, 5, 5, 14, 14);
        cairo_stroke(cr);
        for (int i = 0; i < 3; ++i)
            cairo_rectangle(cr, 8 + i * 3, 8, 1.6, 8);
        // Fills the three bars in one go. The frame was stroked before they were added, so its
        // path is gone and the inside of the frame is not filled.
        cairo_fill(cr);
    });
    write(dir, "16x16_Corners.png", 16, dark, [](cairo_t* cr, double) {
        white(cr, 1.6);
        const double c[4][2] = {{5, 5}, {19, 5}, {19, 19}, {5, 19}};
        for (const auto& p : c) {
            // The signs turn the two arms towards the middle of the icon. At the corner (19, 5)
            // they are -1 and 1, so the mark runs from (19, 9) through (19, 5) to (15, 5).
            const double sx = p[0] < 12 ? 1 : -1, sy = p[1] < 12 ? 1 : -1;
            cairo_move_to(cr, p[0], p[1] + 4 * sy);
            cairo_line_to(cr, p[0], p[1]);
            cairo_line_to(cr, p[0] + 4 * sx, p[1]);
        }
        cairo_stroke(cr);
    });
    write(dir, "16x16_LMI.png", 16, dark, [](cairo_t* cr, double) {
        white(cr, 1.6);
        for (int i = 0; i < 3; ++i)
            cairo_rectangle(cr, 9 + i * 3, 6, 1.6, 12);
        cairo_fill(cr);
        cairo_move_to(cr, 4, 9);
        cairo_line_to(cr, 7, 12);
        cairo_line_to(cr, 4, 15);
        cairo_stroke(cr);
    });
    const std::pair<const char*, bool> triangles[2] = {{"16x16_TriStart.png", true},
                                                       {"16x16_TriEnd.png", false}};
    for (const auto& [name, start] : triangles) {
        // Before C++20 a lambda cannot capture a name from a structured binding directly, so the
        // value is copied into an ordinary variable first.
        const bool first = start;
        write(dir, name, 16, dark, [first](cairo_t* cr, double) {
            white(cr, 1.6);
            const double x = first ? 6 : 18, tip = first ? 12 : 12;
            cairo_move_to(cr, x, 6);
            cairo_line_to(cr, tip, 12);
            cairo_line_to(cr, x, 18);
            cairo_close_path(cr);
            cairo_fill(cr);
            // The bar stands on the side the triangle points to. For the first form the triangle
            // runs from 6 to 12 with the bar at 15 to 16.6; the second form is its mirror image,
            // 18 to 12 with the bar at 7.4 to 9.
            cairo_rectangle(cr, first ? 15 : 7.4, 6, 1.6, 12);
            cairo_fill(cr);
        });
    }
    const std::pair<const char*, double> directions[4] = {{"T20_MapRight.png", 0},
                                                          {"T20_MapLeft.png", M_PI},
                                                          {"T20_MapTop.png", -M_PI / 2},
                                                          {"T20_MapBott.png", M_PI / 2}};
    for (const auto& [name, angle] : directions) {
        // Copied into a plain variable for the capture, like first above. Since y points down,
        // -M_PI / 2 turns the arrow to the top.
        const double a = angle;
        write(dir, name, 20, dark, [a](cairo_t* cr, double) {
            // Moves the origin to the middle of the grid and then turns, so the arrow can be
            // written once, pointing right around (0, 0). Turning first would swing it about the
            // icon's corner. The glyph does not undo this; the cairo_restore in iconSurface does.
            cairo_translate(cr, 12, 12);
            cairo_rotate(cr, a);
            white(cr, 2.2);
            cairo_move_to(cr, -6, 0);
            cairo_line_to(cr, 6, 0);
            cairo_move_to(cr, 2, -4);
            cairo_line_to(cr, 6, 0);
            cairo_line_to(cr, 2, 4);
            cairo_stroke(cr);
        });
    }
    // The grip knob: a small filled square with a white rim.
    cairo_surface_t* knob = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 7, 7);
    cairo_t* cr = cairo_create(knob);
    cairo_rectangle(cr, 0.5, 0.5, 6, 6);
    cairo_set_source_rgb(cr, 0, 0.38, 0.75);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
    savePng(knob, dir, "Knobbie.png");
    writeCursor(dir, "dnd_copy.png", 24, [](cairo_t* c, double halo) {
        cairo_set_line_width(c, 1 + halo);
        cairo_move_to(c, 2, 2);
        cairo_line_to(c, 2, 14);
        cairo_line_to(c, 6, 10);
        cairo_line_to(c, 10, 10);
        cairo_close_path(c);
        cairo_move_to(c, 16, 12);
        cairo_line_to(c, 16, 22);
        cairo_move_to(c, 11, 17);
        cairo_line_to(c, 21, 17);
    });
}

// The compare window: the five display-mode buttons (at rest and pressed), remove, and the
// colour list's marks.
void writeComparePictures(const std::string& dir) {
    const Rgb rest{0.35, 0.38, 0.45}, pressed{0.85, 0.35, 0.1};
    auto letter = [](const char* t) {
        // The inner lambda keeps its own copy of the pointer, not of the text. The callers pass
        // string literals, which last for the whole run; a temporary string would be gone by the
        // time the glyph is drawn.
        return [t](cairo_t* cr, double) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            text(cr, t, 13, 17);
        };
    };
    auto grey = [](bool inverse) {
        return [inverse](cairo_t* cr, double) {
            // The normal form is a white square with a dark centre, 1 against 0.2; the inverse one
            // has a dark square with a light centre, 0.1 against 0.9.
            cairo_set_source_rgb(cr, inverse ? 0.1 : 1, inverse ? 0.1 : 1, inverse ? 0.1 : 1);
            cairo_rectangle(cr, 5, 5, 14, 14);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, inverse ? 0.9 : 0.2, inverse ? 0.9 : 0.2, inverse ? 0.9 : 0.2);
            cairo_rectangle(cr, 9, 9, 6, 6);
            cairo_fill(cr);
        };
    };
    auto highlight = [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 5, 5, 14, 14);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.9, 0.05, 0.05);
        cairo_rectangle(cr, 9, 9, 6, 6);
        cairo_fill(cr);
    };
    const std::pair<const char*, Glyph> modes[5] = {{"Comp1", letter("A")},
                                                    {"Comp2", letter("B")},
                                                    {"CompGrey", grey(false)},
                                                    {"CompInvers", grey(true)},
                                                    {"CompHighLiR", highlight}};
    for (const auto& [name, glyph] : modes) {
        // Each mode gives two files with the same glyph, named with "_Btn" at rest and "_SelBtn"
        // when pressed. writeVersioningPictures follows the same pattern with the same two
        // colours.
        write(dir, (std::string(name) + "_Btn.png").c_str(), 24, rest, glyph);
        write(dir, (std::string(name) + "_SelBtn.png").c_str(), 24, pressed, glyph);
    }
    write(dir, "DeleteBtn.png", 16, {0.7, 0.2, 0.2}, [](cairo_t* cr, double) {
        white(cr, 3);
        cairo_move_to(cr, 6, 12);
        cairo_line_to(cr, 18, 12);
        cairo_stroke(cr);
    });
    // The page assembly window's selection steps and lock: arrows and a padlock on grey.
    for (const auto& [name, forward] :
         {std::pair<const char*, bool>{"NextBtn.png", true}, {"PrevBtn.png", false}})
        write(dir, name, 16, {0.35, 0.4, 0.45}, [forward = forward](cairo_t* cr, double) {
            white(cr, 3);
            // The two forms mirror each other about x = 12: a tip at 17 with the back at 9, or a
            // tip at 7 with the back at 15.
            const double tip = forward ? 17 : 7, back = forward ? 9 : 15;
            cairo_move_to(cr, back, 6);
            cairo_line_to(cr, tip, 12);
            cairo_line_to(cr, back, 18);
            cairo_stroke(cr);
        });
    for (const auto& [name, open] :
         {std::pair<const char*, bool>{"Lock.png", false}, {"Unlock.png", true}})
        write(dir, name, 16, {0.35, 0.4, 0.45}, [open = open](cairo_t* cr, double) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 6, 11, 12, 8);
            cairo_fill(cr);
            white(cr, 2);
            // From M_PI to 2 * M_PI the arc is the upper half of the circle, which stands on the
            // top edge of the body at 11. For the open lock it is shifted 3 units to the right, so
            // its left end comes down in the middle of the body.
            cairo_arc(cr, open ? 15 : 12, 11, 3.5, M_PI, 2 * M_PI);
            cairo_stroke(cr);
        });
    auto box = [](bool ticked) {
        return [ticked](cairo_t* cr, double) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 5, 5, 14, 14);
            cairo_fill(cr);
            // The tick is drawn over the white box in dark strokes and sets its own width, since
            // white() is not used here.
            if (ticked) {
                cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, 8.5, 12.5);
                cairo_line_to(cr, 11, 15);
                cairo_line_to(cr, 15.5, 9.5);
                cairo_stroke(cr);
            }
        };
    };
    write(dir, "CheckOff.png", 16, {0.55, 0.55, 0.6}, box(false));
    write(dir, "CheckOn.png", 16, {0.55, 0.55, 0.6}, box(true));
    // An empty glyph leaves just the light grey square, the counterpart to the green one with the
    // tick.
    write(dir, "IsMemberNo.png", 16, {0.8, 0.8, 0.8}, [](cairo_t*, double) {});
    write(dir, "IsMemberYes.png", 16, {0.2, 0.55, 0.25}, box(true));
    write(dir, "NumberSign1.png", 16, {0.3, 0.3, 0.35}, letter("1"));
    write(dir, "NumberSign2.png", 16, {0.3, 0.3, 0.35}, letter("2"));
    write(dir, "Ovprnt.png", 16, {0.45, 0.3, 0.6}, [](cairo_t* cr, double) {
        // At 0.7 the white lets the ground through. Where the two discs overlap the cover rises to
        // 1 - 0.3 * 0.3 = 0.91, so the shared part looks brighter.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
        // 6.3 is slightly more than a full turn of 2 * M_PI, so the circle closes.
        cairo_arc(cr, 10, 12, 5, 0, 6.3);
        cairo_fill(cr);
        cairo_arc(cr, 14, 12, 5, 0, 6.3);
        cairo_fill(cr);
    });
    write(dir, "KnOut.png", 16, {0.45, 0.3, 0.6}, [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 12, 12, 6, 0, 6.3);
        cairo_fill(cr);
    });
}

// The flags of the report languages in the report page's language box (16 x 11, a one-pixel
// grey frame): simplified national flags, drawn here so that no picture is downloaded.
void writeLanguageFlags(const std::string& dir) {
    constexpr int w = 16, h = 11;
    using Flag = std::function<void(cairo_t*)>;
    // Divides the flag into stripes, top to bottom or left to right. The numbers are shares and
    // need no fixed sum; each one is divided by their total. An empty list draws nothing.
    auto stripes = [](cairo_t* cr, bool vertical, std::vector<std::pair<double, Rgb>> parts) {
        double total = 0;
        for (const auto& p : parts)
            total += p.first;
        double at = 0;
        for (const auto& [share, c] : parts) {
            // For the shares 1, 2, 1 across the height of 11 the stripes are 2.75, 5.5 and 2.75
            // high. The edges can fall between pixels, and cairo then blends the two colours
            // there.
            const double len = share / total * (vertical ? w : h);
            if (vertical)
                cairo_rectangle(cr, at, 0, len, h);
            else
                cairo_rectangle(cr, 0, at, w, len);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_fill(cr);
            at += len;
        }
    };
    const Rgb red{0.8, 0.1, 0.15}, white{1, 1, 1}, blue{0.0, 0.2, 0.6}, gold{1.0, 0.8, 0.0},
        black{0.05, 0.05, 0.05}, green{0.0, 0.55, 0.27}, navy{0.1, 0.15, 0.4};
    auto disc = [](cairo_t* cr, double x, double y, double r, Rgb c) {
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_fill(cr);
    };
    const std::vector<std::pair<const char*, Flag>> flags = {
        {"GB_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, navy}});
             cairo_set_line_width(cr, 2.2);
             cairo_set_source_rgb(cr, 1, 1, 1);
             cairo_move_to(cr, 0, 0);
             cairo_line_to(cr, w, h);
             cairo_move_to(cr, w, 0);
             cairo_line_to(cr, 0, h);
             cairo_stroke(cr);
             // The white cross goes over the diagonals and must be wider than the red one that
             // follows. With 3.4 against 1.8, a white rim of 0.8 stays visible on each side of the
             // red.
             cairo_set_line_width(cr, 3.4);
             cairo_move_to(cr, w / 2.0, 0);
             cairo_line_to(cr, w / 2.0, h);
             cairo_move_to(cr, 0, h / 2.0);
             cairo_line_to(cr, w, h / 2.0);
             cairo_stroke(cr);
             cairo_set_source_rgb(cr, red.r, red.g, red.b);
             cairo_set_line_width(cr, 1.8);
             cairo_move_to(cr, w / 2.0, 0);
             cairo_line_to(cr, w / 2.0, h);
             cairo_move_to(cr, 0, h / 2.0);
             cairo_line_to(cr, w, h / 2.0);
             cairo_stroke(cr);
         }},
        {"DE_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, black}, {1, red}, {1, gold}});
         }},
        {"SP_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, red}, {2, gold}, {1, red}});
         }},
        {"FR_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, true, {{1, blue}, {1, white}, {1, red}});
         }},
        {"IT_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, true, {{1, green}, {1, white}, {1, red}});
         }},
        {"JP_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, white}});
             disc(cr, w / 2.0, h / 2.0, 3.2, red);
         }},
        {"CN_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, red}});
             cairo_set_source_rgb(cr, gold.r, gold.g, gold.b);
             for (int i = 0; i < 5; ++i) {
                 const double a = -M_PI / 2 + i * 4 * M_PI / 5;
                 const double x = 4 + 2.4 * std::cos(a), y = 3.6 + 2.4 * std::sin(a);
                 if (i == 0)
                     cairo_move_to(cr, x, y);
                 else
                     cairo_line_to(cr, x, y);
             }
             cairo_close_path(cr);
             // The star's path crosses itself, because each step is 144 degrees. The winding rule
             // fills its middle too; the even-odd rule would leave a hole there.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
             cairo_fill(cr);
         }},
        {"KR_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, white}});
             // The arc from M_PI to 2 * M_PI is the upper half, the one from 0 to M_PI the lower.
             // cairo_fill closes each of them with a straight line, so they meet along the middle
             // of the flag.
             cairo_arc(cr, w / 2.0, h / 2.0, 3, M_PI, 2 * M_PI);
             cairo_set_source_rgb(cr, red.r, red.g, red.b);
             cairo_fill(cr);
             cairo_arc(cr, w / 2.0, h / 2.0, 3, 0, M_PI);
             cairo_set_source_rgb(cr, blue.r, blue.g, blue.b);
             cairo_fill(cr);
         }},
        {"PT_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, true, {{2, green}, {3, red}});
             // The centre lies at 0.4 of the width, which is where the shares 2 and 3 put the
             // border between green and red: 6.4 of 16.
             disc(cr, w * 0.4, h / 2.0, 2.2, gold);
         }},
        {"RU_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, white}, {1, blue}, {1, red}});
         }},
        {"TH_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, false, {{1, red}, {1, white}, {2, navy}, {1, white}, {1, red}});
         }},
        {"RO_XS.png",
         [&](cairo_t* cr) {
             stripes(cr, true, {{1, blue}, {1, gold}, {1, red}});
         }},
    };
    for (const auto& [name, draw] : flags) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        draw(cr);
        // The frame goes on last, as a half-transparent black over the outermost pixels, so each
        // flag's own colours show through it. Offsets of 0.5 and sizes of w - 1 and h - 1 keep the
        // line exactly on that ring of pixels.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        savePng(surface, dir, name);
    }
}

// The report navigator's step buttons: first, previous, previous mark, next mark, next, last as
// triangles with bars (the disabled forms grey), and the severity choices' ignore picture.
void writeNavigatorPictures(const std::string& dir) {
    // Describes one button by its parts: the direction, how many triangles stand in a row, and
    // whether a bar closes the end they point to. The loop below draws each entry twice, enabled
    // and disabled.
    struct Step {
        const char* name;
        bool forward;
        int triangles;
        bool bar;
    } steps[] = {{"NFirst", false, 1, true},    {"NPrev", false, 2, false},
                 {"NPrevSgl", false, 1, false}, {"NNextSgl", true, 1, false},
                 {"NNext", true, 2, false},     {"NLast", true, 1, true}};
    const Rgb blue{0.16, 0.42, 0.75};
    for (const Step& st : steps)
        for (bool disabled : {false, true}) {
            const std::string name = std::string(st.name) + (disabled ? "Dis" : "") + ".png";
            write(
                dir, name.c_str(), 24, blue,
                [st](cairo_t* cr, double) {
                    cairo_set_source_rgb(cr, 1, 1, 1);
                    const double width = 6, top = 7, bottom = 17, barWidth = 2, gap = 1;
                    // The total width is worked out first so that the group can be centred on 12.
                    // One triangle with a bar takes 6 + 2 + 1 = 9 and starts at 7.5; two triangles
                    // take 12 and start at 6.
                    const double content = st.triangles * width + (st.bar ? barWidth + gap : 0);
                    double x = 12 - content / 2;
                    // Pointing backwards, the bar comes first and x moves past it and the gap: the
                    // bar covers 7.5 to 9.5 and the triangle begins at 10.5.
                    if (st.bar && !st.forward) {
                        cairo_rectangle(cr, x, top, barWidth, bottom - top);
                        cairo_fill(cr);
                        x += barWidth + gap;
                    }
                    for (int i = 0; i < st.triangles; ++i, x += width) {
                        const double tip = st.forward ? x + width : x;
                        const double base = st.forward ? x : x + width;
                        cairo_move_to(cr, base, top);
                        cairo_line_to(cr, tip, 12);
                        cairo_line_to(cr, base, bottom);
                        cairo_close_path(cr);
                        cairo_fill(cr);
                    }
                    // After the loop x stands at the right end of the last triangle, so the bar
                    // follows after the gap. For NLast the triangle ends at 13.5 and the bar
                    // covers 14.5 to 16.5.
                    if (st.bar && st.forward) {
                        cairo_rectangle(cr, x + gap, top, barWidth, bottom - top);
                        cairo_fill(cr);
                    }
                },
                disabled);
        }
    // Ignore: an empty grey ring.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    cairo_arc(cr, 8, 8, 5.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_destroy(cr);
    savePng(surface, dir, "pictInactive.png");
}

// The versioning window's display types besides the compare window's: each version over its
// base (3, 4), the two base parts (5, 6), and the difference in each highlight colour.
void writeVersioningPictures(const std::string& dir) {
    const Rgb rest{0.35, 0.38, 0.45}, pressed{0.85, 0.35, 0.1};
    const std::pair<const char*, const char*> lettered[4] = {
        {"Comp3", "A+"}, {"Comp4", "B+"}, {"Dec5", "A-"}, {"Dec6", "B-"}};
    for (const auto& [name, label] : lettered) {
        // The capture label = label makes a copy under the same name, which is allowed for a
        // structured binding where a plain capture is not before C++20.
        const Glyph glyph = [label = label](cairo_t* cr, double) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            text(cr, label, 11, 17);
        };
        write(dir, (std::string(name) + "_Btn.png").c_str(), 24, rest, glyph);
        write(dir, (std::string(name) + "_SelBtn.png").c_str(), 24, pressed, glyph);
    }
    const std::pair<char, Rgb> colours[5] = {{'G', {0.05, 0.75, 0.05}},
                                             {'B', {0.05, 0.05, 0.9}},
                                             {'C', {0.0, 0.75, 0.85}},
                                             {'M', {0.85, 0.0, 0.75}},
                                             {'Y', {0.95, 0.85, 0.0}}};
    for (const auto& [letter, colour] : colours) {
        const Glyph glyph = [colour = colour](cairo_t* cr, double) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 5, 5, 14, 14);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
            cairo_rectangle(cr, 9, 9, 6, 6);
            cairo_fill(cr);
        };
        // Adding the single letter to a std::string appends that character, so 'G' leads to
        // "CompHighLiG_Btn.png" and "CompHighLiG_SelBtn.png".
        const std::string stem = std::string("CompHighLi") + letter;
        write(dir, (stem + "_Btn.png").c_str(), 24, rest, glyph);
        write(dir, (stem + "_SelBtn.png").c_str(), 24, pressed, glyph);
    }
}

int main(int argc, char** argv) {
    // Without a folder the program prints its usage and returns 2 before anything is drawn.
    // Further arguments are ignored.
    if (argc < 2) {
        std::fprintf(stderr, "usage: fp_make_icons OUTDIR\n");
        return 2;
    }
    // The folder has to exist already, because nothing here creates it. File names are joined to
    // it with a slash.
    std::string dir = argv[1];
    // The functions that draw by name come first and fill g_drawn. writeIdImages, near the end,
    // depends on that to leave their files alone, so a new function drawing names from the image
    // table belongs before it.
    writeBarcodeEditorPictures(dir);
    writeComparePictures(dir);
    writeVersioningPictures(dir);
    writeLanguageFlags(dir);
    writeNavigatorPictures(dir);
    writeVarnishViewerTools(dir);
    const Rgb blue{0.16, 0.42, 0.75}, teal{0.0, 0.55, 0.55}, green{0.22, 0.6, 0.25},
        orange{0.9, 0.5, 0.1}, red{0.78, 0.2, 0.2}, purple{0.5, 0.3, 0.7}, grey{0.35, 0.4, 0.45},
        gold{0.75, 0.6, 0.1};
    write(dir, "Report.png", 24, blue, [](cairo_t* cr, double s) {
        page(cr, s);
        check(cr);
    });
    write(dir, "Geometry.png", 24, teal, [](cairo_t* cr, double) {
        white(cr, 1.5);
        cairo_rectangle(cr, 6, 6, 12, 12);
        cairo_stroke(cr);
        const double dash[] = {1.5, 1.5};
        // The dash is not reset because nothing else is drawn in this icon, and the next one gets
        // a new context.
        cairo_set_dash(cr, dash, 2, 0);
        cairo_rectangle(cr, 8.5, 8.5, 7, 7);
        cairo_stroke(cr);
    });
    write(dir, "Separation.png", 24, grey, [](cairo_t* cr, double) {
        const Rgb c[4] = {{0, 0.7, 0.95}, {0.95, 0.1, 0.55}, {1, 0.9, 0.1}, {0.1, 0.1, 0.1}};
        for (int i = 0; i < 4; ++i) {
            // Each plate is moved by 3.4 to the right and 1.2 down and painted over the one
            // before, so the four look like a fanned stack.
            cairo_rectangle(cr, 5 + i * 3.4, 6 + i * 1.2, 6, 9);
            cairo_set_source_rgb(cr, c[i].r, c[i].g, c[i].b);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
        }
    });
    write(dir, "ColorEditor.png", 24, {0.25, 0.25, 0.3},
          [](cairo_t* cr, double) { circles(cr, 0.85); });
    write(dir, "SpotColor.png", 24, orange, [](cairo_t* cr, double) {
        cairo_arc(cr, 12, 12, 6, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        cairo_arc(cr, 12, 12, 3.5, 0, 2 * M_PI);
        cairo_set_source_rgb(cr, 0.85, 0.1, 0.3);
        cairo_fill(cr);
    });
    write(dir, "Varnish.png", 24, gold, [](cairo_t* cr, double) {
        white(cr, 1.5);
        cairo_rectangle(cr, 6, 7, 12, 10);
        cairo_stroke(cr);
        cairo_move_to(cr, 8, 14);
        cairo_curve_to(cr, 10, 9, 13, 15, 16, 10);
        cairo_stroke(cr);
    });
    write(dir, "TrapEditor.png", 24, red, [](cairo_t* cr, double) {
        cairo_rectangle(cr, 6, 6, 8, 8);
        cairo_set_source_rgb(cr, 0, 0.7, 0.95);
        cairo_fill(cr);
        cairo_rectangle(cr, 10, 10, 8, 8);
        cairo_set_source_rgb(cr, 1, 0.9, 0.1);
        cairo_fill(cr);
        cairo_rectangle(cr, 10, 10, 4, 4);
        cairo_set_source_rgb(cr, 0.2, 0.6, 0.3);
        cairo_fill(cr);
    });
    write(dir, "Screening.png", 24, purple, [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // The dots grow to the right and, more slowly, downwards: the radius goes from 0.5
                // at the top left to 0.5 + 1.05 + 0.45 = 2 at the bottom right.
                cairo_arc(cr, 6.5 + x * 3.7, 6.5 + y * 3.7, 0.5 + x * 0.35 + y * 0.15, 0, 2 * M_PI);
                cairo_fill(cr);
            }
    });
    write(dir, "ObjectControl.png", 24, green, [](cairo_t* cr, double) {
        white(cr, 1.5);
        cairo_rectangle(cr, 7, 7, 10, 10);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (double x : {7.0, 17.0})
            for (double y : {7.0, 17.0}) {
                // Taking off 1.6 centres each 3.2-unit handle on a corner of the frame at 7 or 17.
                cairo_rectangle(cr, x - 1.6, y - 1.6, 3.2, 3.2);
                cairo_fill(cr);
            }
    });
    write(dir, "T24_Optimization.png", 24, teal, [](cairo_t* cr, double) {
        white(cr, 1.8);
        cairo_arc(cr, 12, 13, 6.5, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 12, 13);
        cairo_line_to(cr, 16, 9);
        cairo_stroke(cr);
    });
    auto shortcut = [](cairo_t* cr, double) { text(cr, "?", 15, 17.5); };
    write(dir, "T18_Shortcuts.png", 18, blue, shortcut);
    // The disabled form uses the same colour argument, but the last argument makes iconSurface
    // replace it with grey.
    write(dir, "T18_ShortcutsDis.png", 18, blue, shortcut, true);
    write(dir, "Folioprep.png", 24, blue, [](cairo_t* cr, double) { text(cr, "F", 15, 18); });
    write(dir, "KVLogo.png", 24, grey, [](cairo_t* cr, double) { text(cr, "KV", 10, 16); });
    write(dir, "PDFVT.png", 24, grey, [](cairo_t* cr, double) { text(cr, "VT", 10, 16); });
    write(dir, "Alternate.png", 24, grey, [](cairo_t* cr, double s) {
        page(cr, s);
        lines(cr, 3, 10);
    });
    write(dir, "AlternateOn.png", 24, green, [](cairo_t* cr, double s) {
        page(cr, s);
        lines(cr, 3, 10);
    });
    write(dir, "WireFrame.png", 24, grey, [](cairo_t* cr, double) { wireFrame(cr); });
    write(dir, "LayoutPages.png", 24, teal, [](cairo_t* cr, double) {
        white(cr, 1.3);
        for (double x : {5.5, 12.5})
            for (double y : {5.5, 12.5})
                cairo_rectangle(cr, x, y, 6, 6);
        cairo_stroke(cr);
    });
    write(dir, "PageAssembler.png", 24, blue, [](cairo_t* cr, double) {
        white(cr, 1.4);
        cairo_rectangle(cr, 5, 6, 14, 12);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 7.5, 8.5, 4, 7);
        cairo_rectangle(cr, 12.5, 8.5, 4, 7);
        cairo_fill(cr);
    });
    write(dir, "BarcodeEditor.png", 24, grey, [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        const double w[] = {1, 0.6, 1.6, 0.6, 1, 1.6, 0.6, 1};
        double x = 5.5;
        for (double bw : w) {
            cairo_rectangle(cr, x, 6, bw, 12);
            // x moves on by the bar just drawn and a gap of 0.9. The widths and gaps add up to
            // 14.3, so the bars reach from 5.5 to 19.8.
            x += bw + 0.9;
        }
        cairo_fill(cr);
    });
    write(dir, "PDFCompare.png", 24, purple, [](cairo_t* cr, double) {
        white(cr, 1.3);
        cairo_rectangle(cr, 5, 6, 6, 12);
        cairo_rectangle(cr, 13, 6, 6, 12);
        cairo_stroke(cr);
        cairo_move_to(cr, 10, 12);
        cairo_line_to(cr, 14, 12);
        cairo_stroke(cr);
    });
    write(dir, "T24_RegControl.png", 24, red, [](cairo_t* cr, double) { registerMark(cr); });
    // The register control window's vertical shift (a sheet moved up) and page-number button.
    write(dir, "T24_VerticalShift.png", 24, red, [](cairo_t* cr, double) {
        white(cr, 1.3);
        cairo_rectangle(cr, 5, 9, 9, 10);
        cairo_stroke(cr);
        cairo_move_to(cr, 17, 18);
        cairo_line_to(cr, 17, 5);
        cairo_move_to(cr, 14.5, 7.5);
        cairo_line_to(cr, 17, 5);
        cairo_line_to(cr, 19.5, 7.5);
        cairo_stroke(cr);
    });
    write(dir, "T20_PageNumOn.png", 20, grey, [](cairo_t* cr, double) {
        white(cr, 1.2);
        cairo_rectangle(cr, 4, 3, 12, 14);
        cairo_stroke(cr);
        cairo_move_to(cr, 8, 7.5);
        cairo_line_to(cr, 10.5, 5.5);
        cairo_line_to(cr, 10.5, 14.5);
        cairo_stroke(cr);
    });
    write(dir, "Versioning.png", 24, orange, [](cairo_t* cr, double) {
        white(cr, 1.3);
        cairo_rectangle(cr, 9, 5, 9, 11);
        cairo_stroke(cr);
        cairo_rectangle(cr, 6, 8, 9, 11);
        // The front sheet is filled with the same orange as the button's ground, which hides the
        // lines of the sheet behind it. If the ground colour changes, this one has to change with
        // it.
        cairo_set_source_rgb(cr, 0.9, 0.5, 0.1);
        cairo_fill_preserve(cr);
        // The fill changed the source to orange, so the white pen is set again before the outline
        // that was kept is stroked.
        white(cr, 1.3);
        cairo_stroke(cr);
    });
    write(dir, "VarnishViewer.png", 24, gold, [](cairo_t* cr, double) {
        white(cr, 1.3);
        cairo_move_to(cr, 12, 5);
        cairo_line_to(cr, 18.5, 8.5);
        cairo_line_to(cr, 18.5, 15.5);
        cairo_line_to(cr, 12, 19);
        cairo_line_to(cr, 5.5, 15.5);
        cairo_line_to(cr, 5.5, 8.5);
        cairo_close_path(cr);
        // A hexagon with three edges meeting at (12, 12) looks like a cube seen from a corner;
        // this part adds those inner edges.
        cairo_move_to(cr, 5.5, 8.5);
        cairo_line_to(cr, 12, 12);
        cairo_line_to(cr, 18.5, 8.5);
        cairo_move_to(cr, 12, 12);
        cairo_line_to(cr, 12, 19);
        cairo_stroke(cr);
    });
    write(dir, "DocAssembler.png", 24, green, [](cairo_t* cr, double s) {
        page(cr, s);
        white(cr, 1.8);
        cairo_move_to(cr, 12, 9.5);
        cairo_line_to(cr, 12, 16.5);
        cairo_move_to(cr, 8.5, 13);
        cairo_line_to(cr, 15.5, 13);
        cairo_stroke(cr);
    });
    write(dir, "ImpositionEditor.png", 24, blue, [](cairo_t* cr, double) {
        white(cr, 1.2);
        cairo_rectangle(cr, 4.5, 6, 15, 12);
        cairo_move_to(cr, 12, 6);
        cairo_line_to(cr, 12, 18);
        cairo_move_to(cr, 4.5, 12);
        cairo_line_to(cr, 19.5, 12);
        cairo_stroke(cr);
    });
    // The tool frames' tool bar.
    for (bool dis : {false, true}) {
        // dis chooses the file name and also goes to write() as the disabled flag. The two must
        // agree, or the grey picture would be saved under the enabled name.
        write(
            dir, dis ? "T24_PageUpDis.png" : "T24_PageUp.png", 24, blue,
            [](cairo_t* cr, double) { chevron(cr, true); }, dis);
        write(
            dir, dis ? "T24_PageDnDis.png" : "T24_PageDn.png", 24, blue,
            [](cairo_t* cr, double) { chevron(cr, false); }, dis);
    }
    write(dir, "T24_Find.png", 24, grey, [](cairo_t* cr, double) {
        white(cr, 2);
        cairo_arc(cr, 10.5, 10.5, 4.5, 0, 2 * M_PI);
        cairo_move_to(cr, 14, 14);
        cairo_line_to(cr, 18.5, 18.5);
        cairo_stroke(cr);
    });
    write(dir, "T24_LastView.png", 24, grey, [](cairo_t* cr, double) {
        white(cr, 2);
        cairo_move_to(cr, 17.5, 17);
        cairo_curve_to(cr, 17.5, 11, 14, 9, 8, 9);
        cairo_move_to(cr, 11, 5.5);
        cairo_line_to(cr, 7.5, 9);
        cairo_line_to(cr, 11, 12.5);
        cairo_stroke(cr);
    });
    // This is the function at the top of the file with its bars and heads. The lambda of the same
    // name in writeCursors is local to that function and draws the drag cursors.
    write(dir, "T24_FitWidth.png", 24, grey, [](cairo_t* cr, double) { doubleArrow(cr, true); });
    write(dir, "T24_FitHeight.png", 24, grey, [](cairo_t* cr, double) { doubleArrow(cr, false); });
    for (bool dis : {false, true})
        write(
            dir, dis ? "T24_PDFOutDis.png" : "T24_PDFOut.png", 24, red,
            [](cairo_t* cr, double s) {
                page(cr, s);
                white(cr, 1.6);
                cairo_move_to(cr, 12, 8.5);
                cairo_line_to(cr, 12, 15.5);
                cairo_move_to(cr, 9.5, 13);
                cairo_line_to(cr, 12, 15.5);
                cairo_line_to(cr, 14.5, 13);
                cairo_stroke(cr);
            },
            dis);
    write(dir, "T24_BCTemplate.png", 24, grey, [](cairo_t* cr, double) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Position and width of each bar are listed in pairs, so the two arrays must keep the same
        // length as the loop's count of 7.
        const double xs[] = {6, 8, 9.5, 12, 13, 15.5, 17};
        const double ws[] = {1, 0.7, 1.6, 0.6, 1.4, 0.8, 1.2};
        for (int i = 0; i < 7; ++i)
            cairo_rectangle(cr, xs[i], 6.5, ws[i], 11);
        cairo_fill(cr);
    });
    write(dir, "T24_Add.png", 24, green, [](cairo_t* cr, double) {
        white(cr, 2.4);
        cairo_move_to(cr, 12, 6.5);
        cairo_line_to(cr, 12, 17.5);
        cairo_move_to(cr, 6.5, 12);
        cairo_line_to(cr, 17.5, 12);
        cairo_stroke(cr);
    });
    write(dir, "T24_Delete.png", 24, red, [](cairo_t* cr, double) {
        white(cr, 2.4);
        cairo_move_to(cr, 7.5, 7.5);
        cairo_line_to(cr, 16.5, 16.5);
        cairo_move_to(cr, 16.5, 7.5);
        cairo_line_to(cr, 7.5, 16.5);
        cairo_stroke(cr);
    });
    write(dir, "T24_Rotate.png", 24, teal, [](cairo_t* cr, double) { circularArrow(cr); });
    write(dir, "T24_Rulers.png", 24, gold, [](cairo_t* cr, double) {
        white(cr, 1.4);
        cairo_rectangle(cr, 4.5, 9, 15, 6);
        for (int i = 0; i < 6; ++i) {
            cairo_move_to(cr, 6.5 + i * 2.4, 9);
            // The ticks hang from the ruler's top edge at 9 and alternate between 3.5 and 2 units
            // in length.
            cairo_line_to(cr, 6.5 + i * 2.4, i % 2 ? 11 : 12.5);
        }
        cairo_stroke(cr);
    });
    write(dir, "T24_Restart.png", 24, orange, [](cairo_t* cr, double) { circularArrow(cr); });
    // The imposition editor's own tools: save, save as, the documents panel and the parameters.
    write(dir, "T24_Save.png", 24, blue, [](cairo_t* cr, double) {
        white(cr, 1.6);
        cairo_rectangle(cr, 6, 6, 12, 12);
        cairo_move_to(cr, 9, 6);
        cairo_line_to(cr, 9, 10);
        cairo_line_to(cr, 15, 10);
        cairo_line_to(cr, 15, 6);
        cairo_stroke(cr);
    });
    write(dir, "T24_Save_As.png", 24, blue, [](cairo_t* cr, double) {
        white(cr, 1.6);
        cairo_rectangle(cr, 5, 7, 10, 10);
        cairo_move_to(cr, 13, 19);
        cairo_line_to(cr, 19, 13);
        cairo_stroke(cr);
    });
    write(dir, "T24_SplitWindow.png", 24, grey, [](cairo_t* cr, double) {
        white(cr, 1.6);
        cairo_rectangle(cr, 5, 6, 14, 12);
        cairo_move_to(cr, 10, 6);
        cairo_line_to(cr, 10, 18);
        cairo_stroke(cr);
    });
    write(dir, "T24_Inspector.png", 24, teal, [](cairo_t* cr, double) {
        white(cr, 1.6);
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, 6, 8 + i * 4);
            cairo_line_to(cr, 18, 8 + i * 4);
        }
        cairo_stroke(cr);
    });
    write(dir, "T24_Help.png", 24, blue, [](cairo_t* cr, double) { text(cr, "?", 16, 18); });
    {
        // This one is built by hand because it is saved as a bitmap and not as a PNG. The steps
        // are those of iconSurface: the square in pixels first, then the scaling, then the letter.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
        cairo_t* cr = cairo_create(surface);
        roundedSquare(cr, 16, blue);
        cairo_scale(cr, 16 / 24.0, 16 / 24.0);
        text(cr, "F", 15, 18);
        cairo_destroy(cr);
        // writeBmp lays the clear corners over white, as its format here has no alpha. It neither
        // frees the surface nor records the name, so the surface is destroyed in the next line.
        writeBmp(dir + "/smicon.bmp", surface);
        cairo_surface_destroy(surface);
    }
    writeCursors(dir);
    writeTreeIcons(dir);
    // Comes after the cursors and tree icons because it fills in whatever table entries have not
    // been drawn by name up to this point.
    writeIdImages(dir);
    writeAboutPicture(dir);
    return 0;
}
