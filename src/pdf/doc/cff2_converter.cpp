/*
 * Turns CFF2 die-line text into PDF pages: records become path, text and form operators in a
 * block's content, and each subroutine becomes a form that others can call. convert() drives it: a
 * first pass over MAIN takes unit, sheet and scale, the subroutines follow with callees first,
 * then MAIN itself, and only then are pages made. Reading moves a position through text_ line by
 * line. lineType_ and width_ mirror the graphics state of the content being written, so they are
 * set back before each block. The first failure is kept with its line.
 */
#include "pdf/doc/cff2_converter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>

#include "base/file_path.h"
#include "color/s_color.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_bpath.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_optional_content.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/font_encodings.h"
#include "pdf/fonts/pdf_font.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMargin = 8.503937007874017; // 3 mm
// Helvetica's font box (thousandths of the size).
constexpr double kHelveticaBottom = -225;
constexpr double kHelveticaTop = 931;
// Longest subroutine name: subName() cuts a definition's name here, while a call with a longer
// name is refused.
constexpr size_t kMaxName = 9;
// The format's range: coordinates and text heights within this many points of the origin
// (about 11 m, far beyond any die, and with the sheet's margin still inside the host's 16.16
// numbers), scale factors up to this many times.
constexpr double kMaxPoints = 32000;
constexpr double kMaxScale = 1000;

// Default ink names of line types 0 to 4, by index; inkFor() numbers the names of the higher
// types.
const char* const kInkNames[] = {"CFF2-Color", "CFF2-Cutting", "CFF2-Creasing", "CFF2-Perforating",
                                 "CFF2-CuttingCreasing"};

// Reads up to n numbers separated by blanks or commas; answers how many were read.
int readNumbers(const std::string& text, double* out, int n) {
    const char* p = text.data();
    const char* end = p + text.size();
    int read = 0;
    while (read < n) {
        // A run of separators counts as one, so "1,,2" gives two numbers, not three with a zero
        // between.
        while (p < end && (*p == ' ' || *p == ',' || *p == '\t'))
            ++p;
        // std::from_chars takes a minus sign but no plus.
        if (p < end && *p == '+')
            ++p;
        double v = 0;
        // A value too large for a double, such as 1e999, is an error and ends the reading. "inf"
        // and "nan" do read as numbers; readRecord() turns those away.
        auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || next == p)
            break;
        out[read++] = v;
        p = next;
    }
    return read;
}

// Formats into the block's content in the C locale.
#define PUT(...) appendFormat(block.content, __VA_ARGS__)

// A rectangle gathered point by point. It starts inside out, so the first add() sets all four
// sides, and a box that got no point still has x0 above x1.
struct Box {
    double x0 = 1e6, y0 = 1e6, x1 = -1e6, y1 = -1e6;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // Empty, or inside the format's range.
    bool inRange() const {
        return x0 > x1 || y0 > y1 ||
               (std::fabs(x0) <= kMaxPoints && std::fabs(x1) <= kMaxPoints &&
                std::fabs(y0) <= kMaxPoints && std::fabs(y1) <= kMaxPoints);
    }
};

// A line type field: 0..99, anything else (a fraction of one included) line type 0.
int lineTypeOf(double field) {
    // The range is tested on the double, since converting one that does not fit an int is
    // undefined. 7.9 gives 7; 100 and -1 give 0.
    return field >= 0 && field < CFF2Converter::kLineTypes ? int(field) : 0;
}

} // namespace

// What converting MAIN or one subroutine yields: the content operators, and what writeResources()
// must know to define the names in them.
struct CFF2Converter::Block {
    std::string content;
    Box box;
    // Set once text is drawn; the resources then need the font F1.
    bool text = false;
    std::vector<size_t> calls; // subroutines called, by index
};

// One definition from the text. Name, position and calls come from the scan; form, box and done
// are set once convert() has turned it into a form, which happens before any of its callers is
// read.
struct CFF2Converter::Subroutine {
    std::string name;
    size_t pos = 0;            // the "SUB," line
    std::vector<size_t> calls; // from the scan
    CosObj form;
    // Lower left and upper right corner in points, unit and scale already applied.
    double box[4] = {0, 0, 0, 0};
    bool done = false;
};

// A file that cannot be read leaves the text empty, and isValid() then answers false. reset()
// comes last because it copies original_ into text_.
CFF2Converter::CFF2Converter(const FilePath& file) {
    size_t length = 0;
    std::unique_ptr<char[]> bytes = file.readAll(length);
    if (bytes)
        original_.assign(bytes.get(), length);
    reset();
}

// readLineTypes() must follow reset(), which would put the ink table back to its defaults. The
// matrix is filled in even when the stream's data cannot be read.
CFF2Converter::CFF2Converter(CosObj stream, double matrix[6]) {
    std::vector<char> data;
    if (pdfReadStreamData(stream, data))
        original_.assign(data.data(), data.size());
    reset();
    readLineTypes(CosStreamDict(stream), matrix);
}

CFF2Converter::CFF2Converter(const char* bytes, size_t length) : original_(bytes, length) {
    reset();
}

// Defined here because destroying subs_ needs the complete Subroutine type.
CFF2Converter::~CFF2Converter() = default;

void CFF2Converter::reset() {
    text_.assign(original_.begin(), original_.end());
    // The zero byte ends the last line: lineLength() stops on it without a bounds check, and the
    // scans take text_.size() - 1 as the end of the text.
    text_.push_back('\0');
    sheet_[0] = 0;
    sheet_[1] = 0;
    // A3 landscape in points, until LL and UR lines say otherwise.
    sheet_[2] = 1190.55;
    sheet_[3] = 841.89;
    scale_[0] = scale_[1] = 1;
    unit_ = kMillimetre;
    width_ = 1;
    widthOverride_ = -1;
    // One past the last line type stands for none selected.
    lineType_ = kLineTypes;
    // Ink values are ten-thousandths of cyan, magenta, yellow and black: 3500 is 35 % black, which
    // holds for each type without a line of its own below.
    for (auto& e : table_)
        e = {0, 0, 0, 3500};
    table_[1] = {0, 10000, 10000, 0};
    table_[2] = {10000, 0, 10000, 0};
    table_[3] = {4500, 4500, 9000, 0};
    table_[4] = {5000, 2500, 2500, 0};
    table_[99] = {0, 0, 0, 10000};
    used_.fill(false);
}

// Fills in the matrix, and the inks and layers of the line types the dictionary lists. Entries
// without an integer Number from 0 to 99 are passed over; of two with the same number the later
// one holds.
void CFF2Converter::readLineTypes(CosObj dict, double matrix[6]) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, matrix);
    CosObj m = dictGet(dict, "Matrix");
    if (CosObjGetType(m) == CosArray && CosArrayLength(m) == 6) {
        double values[6];
        // Read into a separate array first, so that one with unreadable elements leaves the
        // identity whole.
        if (pdfGetNumberArray(m, values) == 6)
            std::copy(values, values + 6, matrix);
    }
    CosObj types = dictGet(dict, "LineTypes");
    const int n = CosObjGetType(types) == CosArray ? CosArrayLength(types) : 0;
    for (int i = 0; i < n; ++i) {
        CosObj entry = CosArrayGet(types, i);
        if (CosObjGetType(entry) != CosDict)
            continue;
        auto text = [&](const char* key) {
            CosObj v = dictGet(entry, key);
            if (CosObjGetType(v) == CosName)
                return std::string(ASAtomGetString(CosNameValue(v)));
            return pdfStringBytes(v);
        };
        CosObj number = dictGet(entry, "Number");
        if (CosObjGetType(number) != CosInteger)
            continue;
        const int type = CosIntegerValue(number);
        if (type < 0 || type >= kLineTypes)
            continue;
        const std::string layer = text("Type");
        std::string ink = text("Color");
        // A Type of "Cutting" without a Color gives "CFF2-Cutting"; with neither, the ink is
        // "CFF2-Unknown".
        if (ink.empty())
            ink = "CFF2-" + (layer.empty() ? std::string("Unknown") : layer);
        double cmyk[4];
        CosObj values = dictGet(entry, "CMYK");
        const bool hasValues = CosObjGetType(values) == CosArray && CosArrayLength(values) == 4 &&
                               pdfGetNumberArray(values, cmyk) == 4;
        setLineTypeInk(type, ink.c_str(), hasValues ? cmyk : nullptr, layer.c_str());
    }
}

// Takes text of more than 30 bytes that begins with $BOF, ends with $EOF and has MAIN somewhere
// after the start. The records themselves are not read here.
bool CFF2Converter::isValid() const {
    const size_t length = text_.size() - 1;
    if (length <= 30 || std::memcmp(text_.data(), "$BOF", 4) != 0)
        return false;
    size_t last = length - 1;
    // Steps back over blanks, line ends and non-ASCII bytes behind the end mark. Stopping at 8
    // keeps the four bytes compared below inside the text.
    while (last > 8) {
        const auto c = static_cast<unsigned char>(text_[last]);
        if (c > 32 && c < 128)
            break;
        --last;
    }
    if (std::memcmp(&text_[last - 3], "$EOF", 4) != 0)
        return false;
    const std::string_view body(text_.data() + 4, length - 4);
    return body.find("MAIN") != std::string_view::npos;
}

// Sets the ink and layer of one line type, replacing what it had. Without cmyk the table's values
// are used; without a layer name the type is drawn outside any optional content.
bool CFF2Converter::setLineTypeInk(int n, const char* inkName, const double* cmyk,
                                   const char* layerName) {
    if (n < 0 || n >= kLineTypes)
        return false;
    // Stored rounded to ten-thousandths: 0.35 becomes 3500, and anything above 1 becomes 10000.
    // The ink is then built from the table, so the two agree.
    if (cmyk)
        for (int c = 0; c < 4; ++c)
            table_[n][c] = static_cast<uint16_t>(std::clamp(cmyk[c], 0.0, 1.0) * 10000 + 0.5);
    double values[4];
    for (int c = 0; c < 4; ++c)
        values[c] = table_[n][c] / 10000.0;
    inks_[n] = std::make_unique<SColor>(inkName, kColorDieline, 4, values, -1.0);
    layers_[n] = layerName ? layerName : "";
    return true;
}

const SColor* CFF2Converter::lineTypeInk(int n) const {
    return n >= 0 && n < kLineTypes ? inks_[n].get() : nullptr;
}

// The type's ink, made under a default name at first use; one set earlier through setLineTypeInk()
// is kept. Type 1 becomes "CFF2-Cutting", type 12 "CFF2-Color12".
SColor* CFF2Converter::inkFor(int n) {
    if (!inks_[n]) {
        char name[32];
        if (n < 5)
            std::snprintf(name, sizeof name, "%s", kInkNames[n]);
        else
            std::snprintf(name, sizeof name, "CFF2-Color%d", n);
        setLineTypeInk(n, name, nullptr, nullptr);
    }
    return inks_[n].get();
}

// --- text lines ---

size_t CFF2Converter::lineLength(size_t pos) const {
    // Counts up to the first byte below 32. The closing zero byte is one, so pos may be the end of
    // the text but not beyond it.
    size_t end = pos;
    while (static_cast<unsigned char>(text_[end]) >= 32)
        ++end;
    return end - pos;
}

// Passes the rest of the line and then line ends, empty lines and leading blanks together, so the
// answer is a visible character or the end of the text.
size_t CFF2Converter::nextLine(size_t pos) const {
    const size_t last = text_.size() - 1; // the zero byte
    pos += lineLength(pos);
    while (pos < last && static_cast<unsigned char>(text_[pos]) <= 32)
        ++pos;
    return pos;
}

// A line shorter than the prefix does not match, which also keeps the comparison within the line.
bool CFF2Converter::startsWith(size_t pos, const char* prefix) const {
    const size_t n = std::strlen(prefix);
    return lineLength(pos) >= n && std::memcmp(&text_[pos], prefix, n) == 0;
}

// Expects pos at a "SUB," line and reads from the fifth byte up to a blank, a control or a
// non-ASCII byte, or until nine characters are taken.
std::string CFF2Converter::subName(size_t pos) const {
    std::string name;
    for (size_t i = pos + 4; name.size() < kMaxName; ++i) {
        const auto c = static_cast<unsigned char>(text_[i]);
        if (c <= 32 || c >= 128)
            break;
        name.push_back(char(c));
    }
    return name;
}

// --- subroutines ---

bool CFF2Converter::scanSubroutines() {
    // Definitions are gathered first and calls second, since a subroutine may call one that is
    // defined further down.
    subs_.clear();
    const size_t last = text_.size() - 1;
    for (size_t pos = 0; pos < last; pos = nextLine(pos)) {
        if (!startsWith(pos, "SUB,"))
            continue;
        Subroutine sub;
        sub.name = subName(pos);
        sub.pos = pos;
        // A later definition of the same name is never called.
        if (std::none_of(subs_.begin(), subs_.end(),
                         [&](const Subroutine& s) { return s.name == sub.name; }))
            subs_.push_back(std::move(sub));
    }
    // Calls of each subroutine, for the order of conversion.
    for (Subroutine& sub : subs_) {
        for (size_t pos = nextLine(sub.pos); pos < last && !startsWith(pos, "END");
             pos = nextLine(pos)) {
            if (!startsWith(pos, "C,"))
                continue;
            // From "C,FLAP,10,20,90,1,1" this takes "FLAP". A name without a definition adds
            // nothing here; callRecord() refuses it later. A callee called twice is listed twice,
            // which the ordering tolerates.
            const std::string line(&text_[pos + 2], lineLength(pos) - 2);
            const std::string name = line.substr(0, line.find(','));
            for (size_t k = 0; k < subs_.size(); ++k)
                if (subs_[k].name == name)
                    sub.calls.push_back(k);
        }
    }
    return true;
}

// Fills order_ so that each subroutine comes after those it calls; false on a cycle, for which no
// such order exists. With 0 calling 1 and 2 calling 1, the order is 1, 0, 2.
bool CFF2Converter::orderSubroutines() {
    order_.clear();
    std::vector<int> state(subs_.size(), 0); // 1 on the stack, 2 done
    // Depth-first, callees first; a subroutine met again on the stack is a call cycle.
    std::vector<std::pair<size_t, size_t>> stack;
    for (size_t root = 0; root < subs_.size(); ++root) {
        if (state[root])
            continue;
        stack.push_back({root, 0});
        state[root] = 1;
        while (!stack.empty()) {
            // next is the callee to look at when this entry is on top again. The push below may
            // move the stack's storage, so both references are taken anew each round.
            auto& [s, next] = stack.back();
            if (next < subs_[s].calls.size()) {
                const size_t callee = subs_[s].calls[next++];
                if (state[callee] == 1)
                    return false;
                if (state[callee] == 0) {
                    state[callee] = 1;
                    stack.push_back({callee, 0});
                }
                continue;
            }
            state[s] = 2;
            order_.push_back(s);
            stack.pop_back();
        }
    }
    return true;
}

// --- records ---

void CFF2Converter::growBox(Block& block, double x, double y, double margin) const {
    block.box.add(x - margin, y - margin);
    block.box.add(x + margin, y + margin);
}

// Switches colour and layer for what follows. Marked content has to stay paired, so the old layer
// is closed before the new one opens: going from a type with a layer to one without writes EMC and
// then only the colour operators. The names cs, cff and go1 must match those that writeResources()
// defines.
void CFF2Converter::selectLineType(int n, Block& block) {
    if (n < 0 || n >= kLineTypes)
        n = 0;
    if (n == lineType_)
        return;
    inkFor(n);
    used_[n] = true;
    if (lineType_ < kLineTypes && !layers_[lineType_].empty())
        PUT("EMC\n");
    if (!layers_[n].empty())
        PUT("/OC /cff%d BDC\n", n);
    PUT("/cs%d cs 1 scn\n/cs%d CS 1 SCN\n/go1 gs\n", n, n);
    lineType_ = n;
}

// Sets the line width in points; an override of zero or more replaces the record's value. The
// operator is written only when the width differs from width_, which therefore has to start at 1,
// the initial width of PDF content.
void CFF2Converter::setWidth(double pointage, Block& block) {
    double w = widthOverride_ >= 0 ? widthOverride_ : pointage;
    w = std::clamp(w, 0.0, 100.0);
    if (w == width_)
        return;
    char number[48];
    formatReal(number, w, 2, TrailingBlank::Omitted);
    PUT("%s w\n", number);
    width_ = w;
}

// f holds the width, the line type, a field not used here, then both end points. With inches and
// scale 1, a coordinate of 2 lands at 144 points. The width is set before the box grows, because
// the margin is taken from it.
bool CFF2Converter::lineRecord(const double* f, Block& block) {
    selectLineType(lineTypeOf(f[1]), block);
    setWidth(f[0], block);
    const double kx = unit_ * scale_[0], ky = unit_ * scale_[1];
    const double x1 = f[3] * kx, y1 = f[4] * ky, x2 = f[5] * kx, y2 = f[6] * ky;
    growBox(block, x1, y1, width_ / 2);
    growBox(block, x2, y2, width_ / 2);
    PUT("%.2lf %.2lf m %.2lf %.2lf l S\n", x1, y1, x2, y2);
    return true;
}

// Strokes a path given in hundredths of a point around cx, cy. The path is corrected while it
// still lies on a circle; the two scale factors, which may make an ellipse of it, are applied only
// on output.
void CFF2Converter::writeArcPath(const int16_t* kinds, const int32_t* xs, const int32_t* ys,
                                 int32_t count, double cx, double cy, bool counterclockwise,
                                 Block& block) {
    std::vector<double> px(xs, xs + count), py(ys, ys + count);
    // The kernel's circle is a little inside the true one (its control factor); each cubic
    // between two anchors gets the control points of the exact arc through them, so die lines
    // keep their radius when they are read back and written again.
    for (int32_t i = 1; i + 2 < count; ++i) {
        if (kinds[i] != PT_CURVE || kinds[i + 1] != PT_CURVE || kinds[i + 2] != PT_CURVE_END)
            continue;
        const double ax = px[i - 1] - cx, ay = py[i - 1] - cy;
        const double bx = px[i + 2] - cx, by = py[i + 2] - cy;
        // The angle between the anchors must have the sign of the running direction, but a
        // difference of atan2 values jumps at the half turn. Counterclockwise from 170 to -170
        // degrees it is -340, and the full turn added makes it 20.
        const double a0 = std::atan2(ay, ax);
        double sweep = std::atan2(by, bx) - a0;
        if (counterclockwise && sweep < 0)
            sweep += 2 * kPi;
        else if (!counterclockwise && sweep > 0)
            sweep -= 2 * kPi;
        // For a quarter turn k is 0.5523: from (100, 0) to (0, 100) around the origin the control
        // points become (100, 55.23) and (55.23, 100). Clockwise the sweep and k are negative, so
        // the same four lines serve both directions.
        const double k = 4.0 / 3.0 * std::tan(sweep / 4);
        // Tangents are the radius vectors turned a quarter (counterclockwise).
        px[i] = px[i - 1] - k * ay;
        py[i] = py[i - 1] + k * ax;
        px[i + 1] = px[i + 2] + k * by;
        py[i + 1] = py[i + 2] - k * bx;
        // Together with the loop's own step this reaches the next cubic, which starts at this
        // one's end anchor.
        i += 2;
    }
    for (int32_t i = 0; i < count; ++i) {
        const double x = px[i] / 100.0 * scale_[0], y = py[i] / 100.0 * scale_[1];
        // Control points count too. A cubic stays within the hull of its four points, so the box
        // may be a little large but does not cut the curve.
        growBox(block, x, y, width_ / 2);
        const int kind = kinds[i];
        if (i == 0)
            PUT("%.2lf %.2lf m\n", x, y);
        else if (kind == PT_CURVE)
            PUT("%.2lf %.2lf ", x, y);
        else if (kind == PT_CURVE_END)
            PUT("%.2lf %.2lf c\n", x, y);
        else
            PUT("%.2lf %.2lf l\n", x, y);
    }
    PUT("S\n");
}

// Draws from the start f[3], f[4] to the end f[5], f[6] around the centre f[7], f[8]; f[9] from 1
// to below 2 means counterclockwise. A piece cut from a circle is tried first, and computed cubics
// stand in when that gives none.
bool CFF2Converter::arcRecord(const double* f, Block& block) {
    selectLineType(lineTypeOf(f[1]), block);
    setWidth(f[0], block);
    // Hundredths of a point, the same factor on both axes: the circle is cut there and the
    // scale's two factors are applied to the result.
    const double k = unit_ * 100;
    const double sx = f[3] * k, sy = f[4] * k, ex = f[5] * k, ey = f[6] * k;
    const double cx = f[7] * k, cy = f[8] * k;
    const bool counterclockwise = f[9] >= 1 && f[9] < 2;
    const double r1 = std::hypot(sx - cx, sy - cy), r2 = std::hypot(ex - cx, ey - cy);
    bool ok = true;
    // The sum of the two radii is the diameter of the mean circle: end points 500 and 520 from the
    // centre give 1020 across, a radius of 510.
    LC_BPath circle(cx, cy, r1 + r2, r1 + r2, &ok, nullptr);
    if (ok && circle._number >= 4) {
        // The kernel's circle runs clockwise (negative area).
        if (counterclockwise == (circle._area < 0))
            circle.reverse();
        // End points that coincide within a thousandth of a point on each axis mean the whole
        // circle, not an arc of no length.
        if (std::fabs(sx - ex) <= 0.1 && std::fabs(sy - ey) <= 0.1) {
            writeArcPath(circle.typ, circle.x, circle.y, circle._number, cx, cy, counterclockwise,
                         block);
            return true;
        }
        std::unique_ptr<LC_BPath> piece(
            circle.extractBetween(roundToInt(sx), roundToInt(sy), roundToInt(ex), roundToInt(ey)));
        if (piece && piece->_number >= 2) {
            writeArcPath(piece->typ, piece->x, piece->y, piece->_number, cx, cy, counterclockwise,
                         block);
            return true;
        }
    }
    // The cut failed (the end points lie far off the circle of the mean radius): the arc is
    // drawn around its centre from the start's angle to the end's, its radius going from the
    // start's distance to the end's, in quarter-turn cubics at most.
    const double a0 = std::atan2(sy - cy, sx - cx), a1 = std::atan2(ey - cy, ex - cx);
    // The sweep is brought above zero counterclockwise and below zero clockwise, so equal angles
    // give a full turn.
    double sweep = a1 - a0;
    if (counterclockwise) {
        while (sweep <= 1e-9)
            sweep += 2 * kPi;
    } else {
        while (sweep >= -1e-9)
            sweep -= 2 * kPi;
    }
    // 270 degrees make 3 pieces, 280 make 4. The small subtraction keeps a rounding error in an
    // exact multiple from adding a piece.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double kappa = 4.0 / 3.0 * std::tan(step / 4);
    std::vector<int16_t> kinds{PT_START};
    std::vector<int32_t> xs{roundToInt(sx)}, ys{roundToInt(sy)};
    for (int i = 0; i < pieces; ++i) {
        const double t0 = a0 + i * step, t1 = t0 + step;
        // The radius changes evenly from piece to piece: from 100 to 200 in two pieces it goes 100
        // to 150, then 150 to 200.
        const double ra = r1 + (r2 - r1) * i / pieces, rb = r1 + (r2 - r1) * (i + 1) / pieces;
        const double p0x = cx + ra * std::cos(t0), p0y = cy + ra * std::sin(t0);
        double p3x = cx + rb * std::cos(t1), p3y = cy + rb * std::sin(t1);
        // The last piece ends on the record's own point, free of rounding from the sine and
        // cosine.
        if (i == pieces - 1) {
            p3x = ex;
            p3y = ey;
        }
        const double c1x = p0x - kappa * ra * std::sin(t0), c1y = p0y + kappa * ra * std::cos(t0);
        const double c2x = p3x + kappa * rb * std::sin(t1), c2y = p3y - kappa * rb * std::cos(t1);
        for (auto [x, y, kind] :
             {std::tuple{c1x, c1y, int(PT_CURVE)}, std::tuple{c2x, c2y, int(PT_CURVE)},
              std::tuple{p3x, p3y, int(PT_CURVE_END)}}) {
            kinds.push_back(int16_t(kind));
            xs.push_back(roundToInt(x));
            ys.push_back(roundToInt(y));
        }
    }
    writeArcPath(kinds.data(), xs.data(), ys.data(), int32_t(xs.size()), cx, cy, counterclockwise,
                 block);
    return true;
}

// Draws the string found on the line after the T record. pos is moved to that line, so the caller
// goes on behind it and does not take the text for a record; a T record with no line after it
// fails. f[3], f[4] is the starting point, f[5] the angle in degrees, f[6] the height.
bool CFF2Converter::textRecord(const double* f, size_t& pos, Block& block) {
    selectLineType(lineTypeOf(f[1]), block);
    setWidth(f[0], block);
    const size_t textLine = nextLine(pos);
    if (textLine >= text_.size() - 1)
        return false;
    pos = textLine;
    const std::string text(&text_[textLine], lineLength(textLine));
    const double x = f[3] * unit_ * scale_[0], y = f[4] * unit_ * scale_[1];
    const double angle = f[5] * kPi / 180;
    const double size = f[6] * kMillimetre; // heights are millimetres whatever the unit
    const double m[6] = {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), x, y};
    // A PDF string literal can need four characters for one byte, a backslash and three octal
    // digits, besides its delimiters.
    std::vector<char> literal(text.size() * 4 + 8);
    const size_t n = pdfWriteString(text.data(), text.size(), literal.data(), literal.size(),
                                    HexString::WhenNeeded);
    PUT("BT\n/F1 %.2lf Tf\n%.4lf %.4lf %.4lf %.4lf %.4lf %.4lf Tm\n", size, m[0], m[1], m[2], m[3],
        m[4], m[5]);
    block.content.append(literal.data(), n);
    PUT("Tj\nET\n");
    block.text = true;
    int16_t widths[256];
    initFontEncodings().getStandardWidths("Helvetica", widths);
    // Widths are thousandths of the size. At size 10, widths adding up to 2500 make the text 25
    // points wide, reaching from 2.25 below the baseline to 9.31 above it.
    double w = 0;
    for (unsigned char c : text)
        w += widths[c];
    w *= size / 1000;
    const double bottom = kHelveticaBottom * size / 1000, top = kHelveticaTop * size / 1000;
    // All four corners are turned and added, since at an angle any of them can be the outermost.
    for (auto [u, v] : {std::pair{0.0, bottom}, {w, bottom}, {0.0, top}, {w, top}})
        block.box.add(m[0] * u + m[2] * v + m[4], m[1] * u + m[3] * v + m[5]);
    return true;
}

// Places a subroutine's form. f holds the point, the angle in degrees and two scale factors. The
// form's content already has the file's unit and scale in it, so here only the point takes them.
bool CFF2Converter::callRecord(const char* name, const double* f, Block& block) {
    size_t callee = subs_.size();
    for (size_t k = 0; k < subs_.size(); ++k)
        if (subs_[k].name == name)
            callee = k;
    // An unknown name would leave a call of a missing form in the content.
    if (callee == subs_.size() || !subs_[callee].done)
        return false;
    const double x = f[0] * unit_ * scale_[0], y = f[1] * unit_ * scale_[1];
    const double angle = f[2] * kPi / 180;
    // With factors 2 and 1 at 90 degrees the matrix begins 0 2 -1 0, which takes the form's point
    // (1, 0) to (0, 2) from the call's point.
    const double c = std::cos(angle), s = std::sin(angle);
    // Scale, then rotate, then move to the point.
    const double m[6] = {f[3] * c, f[3] * s, -f[4] * s, f[4] * c, x, y};
    // A form inherits the line width in force at its call, and its content was written as if that
    // were 1.
    setWidth(1, block);
    if (lineType_ < kLineTypes && !layers_[lineType_].empty())
        PUT("EMC\n");
    PUT("q\n%.4lf %.4lf %.4lf %.4lf %.4lf %.4lf cm\n/%s Do\nQ\n", m[0], m[1], m[2], m[3], m[4],
        m[5], pdfNameSyntax(name).c_str());
    // The layer was closed above, so no type counts as selected, and the next drawing record
    // writes its layer and colour anew.
    lineType_ = kLineTypes;
    // The placed form counts in the caller's box, so nested forms are not clipped away.
    const double* b = subs_[callee].box;
    if (b[2] > b[0] || b[3] > b[1])
        for (auto [u, v] : {std::pair{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]}, {b[2], b[3]}})
            block.box.add(m[0] * u + m[2] * v + m[4], m[1] * u + m[3] * v + m[5]);
    // One resource entry serves all calls of the same form.
    if (std::find(block.calls.begin(), block.calls.end(), callee) == block.calls.end())
        block.calls.push_back(callee);
    return true;
}

// Keeps only the first reason, because an outer step may report the same failure again in more
// general words. The answer is false in each case, so callers can return it directly.
bool CFF2Converter::fail(size_t pos, const char* why) {
    if (failure_.empty()) {
        // Lines end at LF, at CR, or at CR LF.
        int32_t line = 1;
        for (size_t i = 0; i < pos && i < text_.size(); ++i)
            if (text_[i] == '\n' || (text_[i] == '\r' && text_[i + 1] != '\n'))
                ++line;
        failedLine_ = line;
        failure_ = why;
    }
    return false;
}

// Draws the record at pos or takes over the setting of a header line; lines of other kinds are
// passed over with true. pos changes only with a text record, whose string stands on the next
// line.
bool CFF2Converter::readRecord(size_t& pos, Block& block) {
    const size_t at = pos;
    const std::string line(&text_[pos], lineLength(pos));
    double f[10];
    // Every number of a record is finite, or the geometry it makes means nothing.
    auto fields = [&](size_t prefix, int n) {
        if (readNumbers(line.substr(prefix), f, n) != n)
            return fail(at, "the record has too few numbers");
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(f[i]))
                return fail(at, "a number is not finite");
        return true;
    };
    // Fields in file units, as points once unit and scale are applied.
    const double k = unit_ * std::max(std::fabs(scale_[0]), std::fabs(scale_[1]));
    // With inches and scale 1 the factor is 72, so numbers up to 444.4 pass. For scaled fields the
    // larger of the two scale factors is used on both axes, which errs on the strict side.
    auto inRange = [&](std::initializer_list<int> coordinates, double factor) {
        for (int i : coordinates)
            if (std::fabs(f[i] * factor) > kMaxPoints)
                return fail(at, "a number is beyond the format's range");
        return true;
    };
    auto drawn = [&](bool ok) {
        if (!ok)
            return fail(at, "the record cannot be drawn");
        // The box is tested after each drawn record, because rotation, text width and placed forms
        // can carry the drawing farther than the fields tell.
        return block.box.inRange() || fail(at, "the drawing reaches beyond the format's range");
    };
    if (line.size() >= 2 && line[1] == ',') {
        switch (line[0]) {
        case 'L':
            // The order of these tests matters: f has no values until fields() has read them, and
            // nothing is drawn before the range is checked.
            return fields(2, 7) && inRange({3, 4, 5, 6}, k) && drawn(lineRecord(f, block));
        case 'A':
            return fields(2, 10) && inRange({3, 4, 5, 6, 7, 8}, k) && drawn(arcRecord(f, block));
        case 'T':
            return fields(2, 8) && inRange({3, 4}, k) && inRange({6}, kMillimetre) &&
                   drawn(textRecord(f, pos, block));
        case 'C': {
            // In "C,FLAP,10,20,90,1,1" this comma is at 6, so the name has 4 characters and the
            // numbers start at 7.
            const size_t comma = line.find(',', 2);
            if (comma == std::string::npos || comma - 2 > kMaxName)
                return fail(at, "the call has no name of at most 9 characters");
            const std::string name = line.substr(2, comma - 2);
            if (!fields(comma + 1, 5) || !inRange({0, 1}, k))
                return false;
            if (std::fabs(f[3]) > kMaxScale || std::fabs(f[4]) > kMaxScale)
                return fail(at, "a scale is beyond the format's range");
            return drawn(callRecord(name.c_str(), f, block));
        }
        default:
            return true;
        }
    }
    // A corner or scale line whose numbers do not read is passed over, as the format has it;
    // one whose numbers read but mean nothing refuses the file.
    auto read2 = [&](size_t prefix) { return readNumbers(line.substr(prefix), f, 2) == 2; };
    if (line.rfind("UM", 0) == 0) {
        unit_ = kMillimetre;
    } else if (line.rfind("UI", 0) == 0) {
        unit_ = 72;
    } else if (line.rfind("LL,", 0) == 0 && read2(3)) {
        // fields() reads the same two numbers again, this time to refuse the file when one is not
        // finite.
        if (!fields(3, 2) || !inRange({0, 1}, unit_))
            return false;
        // The sheet's corners take the unit in force at this line, but not the scale.
        sheet_[0] = f[0] * unit_;
        sheet_[1] = f[1] * unit_;
    } else if (line.rfind("UR,", 0) == 0 && read2(3)) {
        if (!fields(3, 2) || !inRange({0, 1}, unit_))
            return false;
        sheet_[2] = f[0] * unit_;
        sheet_[3] = f[1] * unit_;
    } else if (line.rfind("SCALE,", 0) == 0 && read2(6)) {
        if (!fields(6, 2))
            return false;
        if (std::fabs(f[0]) > kMaxScale || std::fabs(f[1]) > kMaxScale)
            return fail(at, "a scale is beyond the format's range");
        // A factor of zero would flatten the drawing, so it counts as 1.
        scale_[0] = f[0] == 0 ? 1 : f[0];
        scale_[1] = f[1] == 0 ? 1 : f[1];
    }
    return true;
}

// Converts lines from pos up to END or the end of the text. The caller sets lineType_ and width_
// back beforehand, so the content chooses its own colour before it first draws.
bool CFF2Converter::readBlock(size_t pos, Block& block) {
    const size_t last = text_.size() - 1;
    while (pos < last && !startsWith(pos, "END")) {
        if (startsWith(pos, "SUB,")) {
            // A definition inside a block is converted on its own.
            while (pos < last && !startsWith(pos, "END"))
                pos = nextLine(pos);
        } else if (!readRecord(pos, block)) {
            return false;
        }
        pos = nextLine(pos);
    }
    // Closes the layer still open, so that marked content ends in the stream where it began.
    if (lineType_ < kLineTypes && !layers_[lineType_].empty())
        PUT("EMC\n");
    // The inside-out start values must not get out, since the box goes on to bound a form or to
    // widen the sheet.
    if (block.box.x0 > block.box.x1 || block.box.y0 > block.box.y1)
        block.box = Box{0, 0, 0, 0};
    return true;
}

// --- output ---

void CFF2Converter::writeResources(CosDoc doc, CosObj resources, const Block& block) {
    // Defines the names the content refers to. It has to run after readBlock(), which sets used_,
    // block.text and block.calls.
    if (block.text) {
        CosObj fonts = pdfDictGetOrNewDict(doc, resources, atom("Font"), {.sizeHint = 1});
        pdfDictPut(fonts, "F1", font_);
    }
    for (int n = 0; n < kLineTypes; ++n) {
        // used_ covers all blocks converted so far, so a form may also list colour spaces that
        // only an earlier block draws with.
        if (!inks_[n] || !used_[n])
            continue;
        SColor& ink = *inks_[n];
        // The colour space is made at first need and then shared by the forms and the page.
        if (!ink.getColorSpace() && !ink.makeColorSpace(doc))
            continue;
        char key[16];
        std::snprintf(key, sizeof key, "cs%d", n);
        ink.getColorSpace()->setName(atom(key));
        CosObj spaces = pdfDictGetOrNewDict(doc, resources, atom("ColorSpace"), {.sizeHint = 4});
        pdfDictPut(spaces, key, ink.getColorSpace()->object());
        // The property name has to be the one selectLineType() writes in front of BDC.
        if (!layers_[n].empty()) {
            char property[16];
            std::snprintf(property, sizeof property, "cff%d", n);
            const std::string group = "Tovanex CFF2 - " + layers_[n];
            pdfFindOrMakeOCG(doc, resources, atom(group.c_str()), atom(layers_[n].c_str()),
                             atom(property));
        }
    }
    CosObj states = pdfDictGetOrNewDict(doc, resources, atom("ExtGState"), {.sizeHint = 1});
    // Overprint for both filling and stroking. Each change of line type selects it through go1, so
    // the die lines do not knock out the artwork beneath them.
    CosObj go1 = CosNewDict(doc, false, 3);
    pdfDictPut(go1, "op", CosNewBoolean(doc, false, true));
    pdfDictPut(go1, "OP", CosNewBoolean(doc, false, true));
    pdfDictPut(go1, "Type", CosNewName(doc, false, atom("ExtGState")));
    pdfDictPut(states, "go1", go1);
    if (!block.calls.empty()) {
        CosObj xobjects = pdfDictGetOrNewDict(doc, resources, atom("XObject"), {.sizeHint = 2});
        for (size_t k : block.calls)
            pdfDictPut(xobjects, subs_[k].name.c_str(), subs_[k].form);
    }
}

void CFF2Converter::storeText(CosDoc doc, CosObj page) {
    // The text is stored as it came in, without the zero byte that text_ carries at its end.
    CosObj tools = pdfToolsRecordMade(doc, page, {.sizeHint = 2});
    CosObj stream = pdfNewTextStream(doc, original_.data(), original_.size(), StreamPacking::Flate);
    const char version[] = "21.00.018";
    pdfDictPut(CosStreamDict(stream), "Version",
               CosNewString(doc, false, version, sizeof version - 1));
    pdfDictPut(tools, "CFF2", stream);
    CosObj cd = CosNewDict(doc, false, 4);
    // Inks are listed whether drawn with or not. The key is the ink's name, so of two line types
    // sharing a name the later one's entry stays.
    for (int n = 0; n < kLineTypes; ++n) {
        if (!inks_[n])
            continue;
        CosObj entry = CosNewDict(doc, false, 4);
        pdfDictPut(entry, "CT", CosNewName(doc, false, atom("Dieline")));
        pdfDictPut(entry, "PP", CosNewName(doc, false, atom("Tool")));
        pdfDictPut(entry, "OP", CosNewName(doc, false, atom("Overprint")));
        double values[4];
        for (int c = 0; c < 4; ++c)
            values[c] = inks_[n]->getComponent(c);
        pdfDictPut(entry, "CMYK", pdfNewNumberArray(doc, 4, values, CosStorage::Direct));
        pdfDictPut(cd, inks_[n]->getName(), entry);
    }
    pdfDictPut(tools, "CD", cd);
}

// False when there is no document or no MAIN, when the text cannot be converted or when a page
// cannot be made. Pages are made only after the whole text is converted, so a bad record leaves
// none behind. If a subroutine's page fails, madePages_ still lists those made before it.
bool CFF2Converter::convert(PDFTool& tool, double widthOverride) {
    mainPage_ = -1;
    madePages_.clear();
    PDDoc pd = tool.getPDDoc();
    if (!pd)
        return false;
    doc_ = PDDocGetCosDoc(pd);
    const size_t last = text_.size() - 1;
    size_t mainPos = 0;
    while (mainPos < last && !startsWith(mainPos, "MAIN"))
        mainPos = nextLine(mainPos);
    if (mainPos >= last)
        return false;
    widthOverride_ = widthOverride;
    PDFFont font(doc_, "Helvetica", "WinAnsiEncoding", nullptr, 0, -1);
    font_ = font.object();

    // The header lines of MAIN (units, sheet, scale) hold for the subroutines as well, which
    // are converted first so that every call finds its form.
    Block main;
    // Drawing records are left for the second pass; here only the settings count. With UI and
    // SCALE,2,2 in MAIN, a 1 in a subroutine becomes 144 points.
    for (size_t pos = nextLine(mainPos); pos < last && !startsWith(pos, "END"); pos = nextLine(pos))
        if (!(startsWith(pos, "L,") || startsWith(pos, "A,") || startsWith(pos, "T,") ||
              startsWith(pos, "C,")) &&
            !readRecord(pos, main))
            return false;
    if (!scanSubroutines() || !orderSubroutines())
        return false;
    std::vector<Block> subBlocks(subs_.size());
    for (size_t k : order_) {
        Subroutine& sub = subs_[k];
        Block& block = subBlocks[k];
        // Each form starts with no line type selected and a width of 1, whatever the one before
        // ended with.
        lineType_ = kLineTypes;
        width_ = 1;
        if (!readBlock(nextLine(sub.pos), block))
            return false;
        const double box[4] = {block.box.x0, block.box.y0, block.box.x1, block.box.y1};
        // Kept for the callers, which add it to their own boxes, and for the subroutine's own
        // page.
        std::copy(box, box + 4, sub.box);
        CosObj resources = CosNewDict(doc_, false, 4);
        PDFXObject form(doc_, block.content.data(), ASInt64(block.content.size()), resources, box,
                        nullptr, nullptr);
        sub.form = form.object();
        writeResources(doc_, resources, block);
        sub.done = true;
    }

    lineType_ = kLineTypes;
    width_ = 1;
    // MAIN is read again from its first line, so its settings are applied once more, now in their
    // place among the drawing records.
    if (!readBlock(nextLine(mainPos), main))
        return false;
    Box& b = main.box;
    // The sheet grows only when the drawing passes an edge by more than 1 point. Then each side is
    // moved out where needed to leave the margin: an edge at 0 with the drawing at -10 goes to
    // about -18.5, while one with the drawing at 100 stays.
    if (b.x0 + 1 < sheet_[0] || b.y0 + 1 < sheet_[1] || sheet_[2] < b.x1 - 1 ||
        sheet_[3] < b.y1 - 1) {
        sheet_[0] = std::min(sheet_[0], b.x0 - kMargin);
        sheet_[1] = std::min(sheet_[1], b.y0 - kMargin);
        sheet_[2] = std::max(sheet_[2], b.x1 + kMargin);
        sheet_[3] = std::max(sheet_[3], b.y1 + kMargin);
    }
    const int32_t page = tool.createPage(sheet_, tool.numPages() - 1);
    if (page < 0)
        return false;
    mainPage_ = page;
    madePages_.push_back(page);
    CosObj pageObj = CosNewNull();
    {
        // The page is acquired only to reach its dictionary, and released at once to keep the two
        // calls paired.
        PDPage p = PDDocAcquirePage(pd, page);
        pageObj = PDPageGetCosObj(p);
        PDPageRelease(p);
    }
    // Every subroutine is listed with the main page, as the placing tools expect.
    for (size_t k = 0; k < subs_.size(); ++k)
        if (std::find(main.calls.begin(), main.calls.end(), k) == main.calls.end())
            main.calls.push_back(k);
    if (!main.content.empty()) {
        pdfDictPut(
            pageObj, "Contents",
            pdfNewTextStream(doc_, main.content.data(), main.content.size(), StreamPacking::Flate));
        CosObj resources = dictGet(pageObj, "Resources");
        // Without any content or subroutine the page stays blank and gets no resources from here.
        writeResources(doc_, resources, main);
    } else if (!subs_.empty()) {
        writeResources(doc_, dictGet(pageObj, "Resources"), main);
    }
    for (size_t k = 0; k < subs_.size(); ++k) {
        const Subroutine& sub = subs_[k];
        // A subroutine less than 5 points wide or high gets no page of its own, though the main
        // page still lists its form.
        if (sub.box[2] - sub.box[0] < 5 || sub.box[3] - sub.box[1] < 5)
            continue;
        const int32_t subPage = tool.createPage(sub.box, tool.numPages() - 1);
        if (subPage < 0)
            return false;
        madePages_.push_back(subPage);
        PDPage p = PDDocAcquirePage(pd, subPage);
        CosObj subObj = PDPageGetCosObj(p);
        PDPageRelease(p);
        CosObj xobjects = pdfDictGetOrNewDict(doc_, dictGet(subObj, "Resources"), atom("XObject"),
                                              {.sizeHint = 1});
        pdfDictPut(xobjects, sub.name.c_str(), sub.form);
        // The name is written as in callRecord(), while the dictionary key is the plain name. No
        // matrix is needed, because the page was made with the form's own box.
        const std::string call = "/" + pdfNameSyntax(sub.name.c_str()) + " Do";
        pdfDictPut(subObj, "Contents",
                   pdfNewTextStream(doc_, call.data(), call.size(), StreamPacking::Plain));
    }
    // Reached only when all pages are made, so the stored source accompanies a complete
    // conversion.
    storeText(doc_, pageObj);
    font_ = CosNewNull();
    return true;
}
