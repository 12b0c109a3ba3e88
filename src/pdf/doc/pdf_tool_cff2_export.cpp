// CFF2 page export: the strokes of a page in the die-line inks of an ink table become the
// records of a CFF2 file (lines, and arcs fitted to the Beziers), framed as one subroutine that
// the main block calls once.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "os/replaced_file.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/cff2_writer.h"
#include "pdf/doc/content_buffer.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_page.h"

namespace {

constexpr double kToMm = 25.4 / 72;
constexpr int kRecordRoom = 100;
constexpr int64_t kGrowLimit = 83886080; // 80 MiB

int put(char* out, int64_t room, const std::string& text) {
    if (int64_t(text.size()) > room)
        return -1;
    std::memcpy(out, text.data(), text.size());
    return int(text.size());
}

int arcRecord(char* out, int64_t room, double x0, double y0, double x1, double y1, double cx,
              double cy, bool clockwise, double pointage, int lineType) {
    std::string text;
    appendFormat(text, "A,%.1lf,%d,0,%.2lf,%.2lf,%.2lf,%.2lf,%.2lf,%.2lf,%c1,0,0\n", pointage,
                 lineType, x0 * kToMm, y0 * kToMm, x1 * kToMm, y1 * kToMm, cx * kToMm, cy * kToMm,
                 clockwise ? '-' : '+');
    return put(out, room, text);
}

// The centre of a circular arc drawn as one cubic lies where the normals at its two ends meet;
// the three-point fits of the halves only come near it, as a cubic is never quite a circle.
// The fitted centre (cx, cy) is replaced when the normals meet within 0.2 plus 1 % of the
// radius of it.
void arcCentreFromTangents(const double* p, double r, double& cx, double& cy) {
    const double t0x = p[2] - p[0], t0y = p[3] - p[1];
    const double t1x = p[6] - p[4], t1y = p[7] - p[5];
    // P0 + s * n0 = P3 + u * n1 with the normals n = (-ty, tx).
    const double det = (-t0y) * (t1x) - (t0x) * (-t1y);
    if (std::fabs(det) < 1e-9 || std::hypot(t0x, t0y) < 1e-6 || std::hypot(t1x, t1y) < 1e-6)
        return;
    const double dx = p[6] - p[0], dy = p[7] - p[1];
    const double s = (dx * t1x - dy * (-t1y)) / det;
    const double x = p[0] - s * t0y, y = p[1] + s * t0x;
    const double tol = 0.2 + 0.01 * std::fabs(r);
    if (std::fabs(x - cx) <= tol && std::fabs(y - cy) <= tol) {
        cx = x;
        cy = y;
    }
}

// One half: an arc around its fitted centre (a negative radius turns counterclockwise), a
// line when flat.
int writeHalf(char* out, int64_t room, const double* h, double cx, double cy, double r,
              double pointage, int lineType) {
    if (r == 0)
        return writeCFF2Line(nullptr, out, room, h[0], h[1], h[6], h[7], pointage, lineType);
    return arcRecord(out, room, h[0], h[1], h[6], h[7], cx, cy, r > 0, pointage, lineType);
}

// The subroutine name: the caller's, else the file name without its extension; 8 characters
// at most, others than letters and digits as "_".
std::string subroutineName(const char* name, const FilePath& file) {
    std::string text = name && *name ? name : std::filesystem::path(file.narrow()).stem().string();
    if (text.size() > 8)
        text.resize(8);
    for (char& c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return text;
}

// The page model's writer reports every segment with the room as int and the line width it
// found; the records carry the caller's pointage and the ink's line type.
struct RecordContext {
    double pointage;
};

int lineRecord(void* data, char* out, int room, double x1, double y1, double x2, double y2, double,
               ASInt32 lineType) {
    return writeCFF2Line(data, out, room, x1, y1, x2, y2,
                         static_cast<RecordContext*>(data)->pointage, lineType);
}

int curveRecord(void* data, char* out, int room, const double p[8], double, ASInt32 lineType) {
    return writeCFF2Curve(data, out, room, p, static_cast<RecordContext*>(data)->pointage,
                          lineType);
}

} // namespace

int writeCFF2Line(void*, char* out, int64_t room, double x1, double y1, double x2, double y2,
                  double pointage, int lineType) {
    if (isNearPoint(x1, y1, x2, y2, 0.01))
        return 0;
    if (room < kRecordRoom)
        return -1;
    std::string text;
    appendFormat(text, "L,%.1lf,%d,0,%.2lf,%.2lf,%.2lf,%.2lf,0,0\n", pointage, lineType, x1 * kToMm,
                 y1 * kToMm, x2 * kToMm, y2 * kToMm);
    return put(out, room, text);
}

int writeCFF2Curve(void* context, char* out, int64_t room, const double p[8], double pointage,
                   int lineType) {
    if (isBezierFlat(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.3, 3.0))
        return writeCFF2Line(context, out, room, p[0], p[1], p[6], p[7], pointage, lineType);
    double left[8], right[8];
    halveBezier(p, left, right);
    if (!isBezierSimple(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0)) {
        const int a = writeCFF2Curve(context, out, room, left, pointage, lineType);
        if (a < 0)
            return a;
        const int b = writeCFF2Curve(context, out + a, room - a, right, pointage, lineType);
        return b < 0 ? b : a + b;
    }
    double lcx, lcy, lr, rcx, rcy, rr;
    bezierArcFit(left[0], left[1], left[2], left[3], left[4], left[5], left[6], left[7], &lcx, &lcy,
                 &lr, 0.3, 3);
    bezierArcFit(right[0], right[1], right[2], right[3], right[4], right[5], right[6], right[7],
                 &rcx, &rcy, &rr, 0.3, 3);
    if (room < kRecordRoom)
        return -1;
    if (std::fabs(lcx - rcx) <= 0.2 && std::fabs(lcy - rcy) <= 0.2 && lr != 0 && rr != 0 &&
        (lr > 0) == (rr > 0)) {
        double cx = (lcx + rcx) / 2, cy = (lcy + rcy) / 2;
        arcCentreFromTangents(p, lr, cx, cy);
        return arcRecord(out, room, p[0], p[1], p[6], p[7], cx, cy, lr > 0, pointage, lineType);
    }
    const int a = writeHalf(out, room, left, lcx, lcy, lr, pointage, lineType);
    if (a < 0 || room - a < kRecordRoom)
        return -1;
    const int b = writeHalf(out + a, room - a, right, rcx, rcy, rr, pointage, lineType);
    return b < 0 ? b : a + b;
}

bool PDFTool::writePageToFile(int32_t n, const SColTable& inks, const FilePath& file,
                              double pointage, int defaultLineType, const char* name) {
    double rect[4];
    return writePageCFF2(n, inks, file, pointage, defaultLineType, name, rect);
}

bool PDFTool::writePageCFF2(int32_t n, const SColTable& inks, const FilePath& file, double pointage,
                            int defaultLineType, const char* name, double rect[4]) {
    if (!doc_)
        return false;
    std::vector<ASAtom> names;
    std::vector<ASInt32> lineTypes;
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor* ink = inks.at(i);
        if (!ink->getName())
            continue;
        names.push_back(atom(ink->getName()));
        lineTypes.push_back(ink->getPurpose() > 100 ? ink->getPurpose() - 100 : defaultLineType);
    }
    if (!ensureContentBuffer(CONTENT_BUFFER_STEP)) {
        addMessage(kInfoError, 4, "PDFTool::writePageCFF2");
        return false;
    }
    double crop[4];
    getPageBox(n, "CropBox", crop); // the MediaBox when the page has no CropBox
    std::copy(crop, crop + 4, rect);
    int64_t length = -1;
    DURING
    const std::string sub = subroutineName(name, file);
    PageHolder page(doc_, n);
    PDFPage model(resourceFolder_.osPath().c_str(), 1, 1);
    if (!model.setPage(page.get()) || !model.parseContents(dictGet(page.obj(), "Contents"))) {
        model.reset();
        return false;
    }
    model.reset();
    RecordContext context{pointage};
    const CFF2Output cff2{names.data(), lineTypes.data(), static_cast<int>(names.size()),
                          lineRecord,   &context,         curveRecord,
                          &context};
    for (;;) {
        const int64_t size = contentBufferSize();
        const int capacity = static_cast<int>(std::min<int64_t>(size, INT_MAX));
        double box[4];
        // Width 0: only strokes are die lines, filled areas are not.
        const int got = model.writeCFF2(
            sub.c_str(), crop, box, reinterpret_cast<char*>(contentBuffer()), capacity, cff2, 0);
        if (got >= 0) {
            length = got;
            if (got > 0)
                std::copy(box, box + 4, rect);
            break;
        }
        // Too small: the whole page again into a buffer of twice the size, up to 80 MiB.
        if (size >= kGrowLimit)
            break;
        if (!ensureContentBuffer(std::min<int64_t>(2 * size, CONTENT_BUFFER_LIMIT))) {
            addMessage(kInfoError, 4, "PDFTool::writePageCFF2");
            break;
        }
    }
    HANDLER
    reportPDFLibError(ERRORCODE);
    return false;
    END_HANDLER
    if (length <= 0)
        return false;
    // Written beside the target and renamed over it: a failed write keeps the old file, and a
    // symbolic link at the target is replaced, never written through.
    const std::string target = file.osPath();
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    bool written = fd >= 0;
    if (written) {
        fpos::takeModeOf(fd, target);
        const char* data = reinterpret_cast<const char*>(contentBuffer());
        for (int64_t done = 0; written && done < length;) {
            const ssize_t w = ::write(fd, data + done, size_t(length - done));
            written = w > 0;
            done += w > 0 ? w : 0;
        }
        written = ::close(fd) == 0 && written;
        written = written && std::rename(temp.c_str(), target.c_str()) == 0;
        if (!written)
            std::remove(temp.c_str());
    }
    if (!written)
        addMessageW(kInfoError, 57, file.wide());
    return written;
}
