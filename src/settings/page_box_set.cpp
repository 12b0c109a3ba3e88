// PageBoxSet: the set file, the adjustment preferences, the format rectangle, and the box
// setting with adjustment on a page and on a range.
#include "settings/page_box_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/config_file.h"
#include "base/fixed_point.h"
#include "base/object.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"

namespace {

// Holds a page format and the offsets between the page boxes, keeps both in points, and writes
// boxes to pages so that their neighbours follow. Set files of three generations are read into the
// same fields, but only the newest form is written. computeFormatBox turns the format into a
// rectangle for one page, which can then go to setBox or setBoxOnRange. Both end in writeBox,
// which works on the document bound in doc_, so a document must be bound first; setBoxOnRange does
// that itself. refusal_ holds why the latest write was turned down.
constexpr double kDefaultMediaOffset = 8.503937007874017;  // 3 mm
constexpr double kDefaultBleedOffset = 14.173228346456694; // 5 mm
// In points. It serves both to pull edges onto the MediaBox and to decide that the MediaBox need
// not grow.
constexpr double kSnapTolerance = 0.01;

// Lengths of version-2 files: 1/10000 pt as an integer, the half rounded up.
int64_t pageBoxSetStoredLength(double points) {
    // Adding 0.5 before the cast makes the cut a rounding for lengths from zero up. The default
    // media offset of 8.503937 becomes 85039 and is read back as 8.5039.
    return static_cast<int64_t>(points * 10000 + 0.5);
}

double pageBoxSetMicronsToPoints(double value) {
    // Microns to millimetres, then to points: 210000 gives 210 mm, or about 595.28 points.
    return value / 1000 * 72 / 25.4;
}

// A numeric value of the file, or false when the key is missing or not a number.
bool pageBoxSetNumber(const ConfigFile& file, const char* key, double& value) {
    double v = 0;
    // value is left untouched on failure; load and readAdjustments rely on this to keep a field
    // whose key is missing.
    if (file.GetDouble(key, v) != ConfigFile::kOk || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool pageBoxSetEmpty(const double r[4]) {
    // A width or height of zero counts as empty, and so do swapped edges.
    return r[2] <= r[0] || r[3] <= r[1];
}

void pageBoxSetGrow(const double in[4], const double by[4], double out[4]) {
    // The offsets run left, bottom, right, top, and a positive one moves its edge outward.
    // pageBoxSetShrink is the reverse and can cross the edges over, so its callers test the result
    // with pageBoxSetEmpty.
    out[0] = in[0] - by[0];
    out[1] = in[1] - by[1];
    out[2] = in[2] + by[2];
    out[3] = in[3] + by[3];
}

void pageBoxSetShrink(const double in[4], const double by[4], double out[4]) {
    out[0] = in[0] + by[0];
    out[1] = in[1] + by[1];
    out[2] = in[2] - by[2];
    out[3] = in[3] - by[3];
}

// Whether a lies inside b, edges touching.
bool pageBoxSetInside(const double a[4], const double b[4]) {
    return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3];
}

// The smallest rectangle holding both.
void pageBoxSetUnion(const double a[4], const double b[4], double out[4]) {
    out[0] = std::min(a[0], b[0]);
    out[1] = std::min(a[1], b[1]);
    out[2] = std::max(a[2], b[2]);
    out[3] = std::max(a[3], b[3]);
}

} // namespace

PageBoxSet::PageBoxSet() {
    resetFormat();
    std::fill(mediaOffsets, mediaOffsets + 4, kDefaultMediaOffset);
    std::fill(bleedOffsets, bleedOffsets + 4, kDefaultBleedOffset);
    AdjMB = AdjBT = false;
}

void PageBoxSet::resetFormat() {
    // No fixed size and zero offsets: computeFormatBox then yields the whole reference rectangle.
    FS = false;
    FO = true;
    W = H = XO = YO = 0;
}

bool PageBoxSet::load(const char* path) {
    if (!path || !*path)
        return false;
    ObjRef<ConfigFile> file = ObjRef<ConfigFile>::adopt(new ConfigFile());
    if (file->Read(path) != ConfigFile::kOk)
        return false;
    // A missing version counts as 0 and leads to the older layouts below. A version above 2 and a
    // missing "FS" are both refused before a field has changed, so the set stays as it was.
    double version = 0;
    if (!pageBoxSetNumber(*file, "VER", version))
        version = 0;
    else if (version > 2)
        return false;
    double fs = 0;
    if (!pageBoxSetNumber(*file, "FS", fs))
        return false;
    FS = fs != 0;
    double v = 0;
    if (version >= 2) {
        // A key the program always writes but that is missing keeps the field's value.
        if (pageBoxSetNumber(*file, "FO", v))
            FO = v != 0;
        if (pageBoxSetNumber(*file, "W", v))
            W = v / 10000;
        if (pageBoxSetNumber(*file, "H", v))
            H = v / 10000;
        if (pageBoxSetNumber(*file, "XO", v))
            XO = v / 10000;
        if (pageBoxSetNumber(*file, "YO", v))
            YO = v / 10000;
        return true;
    }
    // Before version 2 lengths are in microns, and the presence of "FO" tells the two older
    // layouts apart.
    if (pageBoxSetNumber(*file, "FO", v)) {
        FO = v != 0;
        if (pageBoxSetNumber(*file, "W", v))
            W = pageBoxSetMicronsToPoints(v);
        if (pageBoxSetNumber(*file, "H", v))
            H = pageBoxSetMicronsToPoints(v);
        if (pageBoxSetNumber(*file, "XO", v))
            XO = pageBoxSetMicronsToPoints(v);
        if (pageBoxSetNumber(*file, "YO", v))
            YO = pageBoxSetMicronsToPoints(v);
        return true;
    }
    // The oldest files: a fixed format is centred, and without one "W" and "H" are margins.
    FO = !FS;
    // With "FS" off, a "W" of 10000 is a margin of 10 mm and goes to XO as about 28.35 points. FO
    // is then true, which sends computeFormatBox into its margin branch.
    double* first = FS ? &W : &XO;
    double* second = FS ? &H : &YO;
    if (pageBoxSetNumber(*file, "W", v))
        *first = pageBoxSetMicronsToPoints(v);
    if (pageBoxSetNumber(*file, "H", v))
        *second = pageBoxSetMicronsToPoints(v);
    return true;
}

bool PageBoxSet::save(const char* path) const {
    if (!path || !*path)
        return false;
    ObjRef<ConfigFile> file = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The version must fit the units written below, as load picks its conversion by it. The box
    // adjustments are not part of a set file; they go through writeAdjustments.
    file->SetLong("VER", 2);
    file->SetLong("FS", FS ? 1 : 0);
    file->SetLongLong("W", pageBoxSetStoredLength(W));
    file->SetLongLong("H", pageBoxSetStoredLength(H));
    file->SetLong("FO", FO ? 1 : 0);
    file->SetLongLong("XO", pageBoxSetStoredLength(XO));
    file->SetLongLong("YO", pageBoxSetStoredLength(YO));
    return file->Write(path) == ConfigFile::kOk;
}

bool PageBoxSet::isPlainSetName(const std::string& name) {
    // The name is appended to a folder, so separators and dot names that would lead out of it are
    // refused. A zero byte is refused because the path is passed on as a C string and would end
    // there.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

bool PageBoxSet::loadSet(const std::string& folder, const std::string& name) {
    if (!isPlainSetName(name) || folder.empty())
        return false;
    const std::string path = folder.back() == '/' ? folder + name : folder + "/" + name;
    return load(path.c_str());
}

bool PageBoxSet::saveSet(const std::string& folder, const std::string& name) const {
    if (!isPlainSetName(name) || folder.empty())
        return false;
    const std::string path = folder.back() == '/' ? folder + name : folder + "/" + name;
    return save(path.c_str());
}

std::vector<std::string> PageBoxSet::listSets(const std::string& folder) {
    std::vector<std::string> names;
    // With the error code no exception is thrown: a folder that cannot be opened gives an empty
    // list. A successful increment clears the code again, so an entry whose type cannot be read is
    // skipped without ending the walk.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Symbolic links are not followed: a set is a file of the folder itself.
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            names.push_back(it->path().filename().string());
    }
    // The directory iterator promises no order. The comparison goes by bytes, so capitals come
    // before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

void PageBoxSet::readAdjustments(const ConfigFile& file) {
    double v = 0;
    if (pageBoxSetNumber(file, "AdjMB", v))
        AdjMB = v != 0;
    // The order of the keys is the order of the offset arrays: left, bottom, right, top.
    // writeAdjustments uses the same keys and the same scale of 1/10000 point.
    static const char* const mediaKeys[4] = {"AdjX0MB", "AdjY0MB", "AdjX1MB", "AdjY1MB"};
    static const char* const bleedKeys[4] = {"AdjX0BT", "AdjY0BT", "AdjX1BT", "AdjY1BT"};
    for (int i = 0; i < 4; ++i)
        if (pageBoxSetNumber(file, mediaKeys[i], v))
            mediaOffsets[i] = v / 10000;
    if (pageBoxSetNumber(file, "AdjBT", v))
        AdjBT = v != 0;
    for (int i = 0; i < 4; ++i)
        if (pageBoxSetNumber(file, bleedKeys[i], v))
            bleedOffsets[i] = v / 10000;
}

void PageBoxSet::writeAdjustments(ConfigFile& file) const {
    file.SetLong("AdjMB", AdjMB ? 1 : 0);
    file.SetLongLong("AdjX0MB", pageBoxSetStoredLength(mediaOffsets[0]));
    file.SetLongLong("AdjY0MB", pageBoxSetStoredLength(mediaOffsets[1]));
    file.SetLongLong("AdjX1MB", pageBoxSetStoredLength(mediaOffsets[2]));
    file.SetLongLong("AdjY1MB", pageBoxSetStoredLength(mediaOffsets[3]));
    file.SetLong("AdjBT", AdjBT ? 1 : 0);
    file.SetLongLong("AdjX0BT", pageBoxSetStoredLength(bleedOffsets[0]));
    file.SetLongLong("AdjY0BT", pageBoxSetStoredLength(bleedOffsets[1]));
    file.SetLongLong("AdjX1BT", pageBoxSetStoredLength(bleedOffsets[2]));
    file.SetLongLong("AdjY1BT", pageBoxSetStoredLength(bleedOffsets[3]));
}

void PageBoxSet::setAdjustFlags(MediaAdjust media, BleedAdjust bleed) {
    AdjMB = media == MediaAdjust::AroundBleed;
    AdjBT = bleed == BleedAdjust::AroundTrim;
}

void PageBoxSet::setAdjustments(MediaAdjust media, double mx0, double my0, double mx1, double my1,
                                BleedAdjust bleed, double bx0, double by0, double bx1, double by1,
                                int unit) {
    setAdjustFlags(media, bleed);
    const double m[4] = {mx0, my0, mx1, my1};
    const double b[4] = {bx0, by0, bx1, by1};
    for (int i = 0; i < 4; ++i) {
        // Offsets are stored even when their adjustment is off, so switching it on later with
        // setAdjustFlags finds them.
        mediaOffsets[i] = toPoints(m[i], unit);
        bleedOffsets[i] = toPoints(b[i], unit);
    }
}

void PageBoxSet::setFormat(FormatSize size, double width, double height, FormatPlace place,
                           double xOffset, double yOffset, int unit) {
    // All values are stored whatever the two choices are; computeFormatBox decides which of them
    // count.
    FS = size == FormatSize::Fixed;
    FO = place == FormatPlace::AtOffsets;
    W = toPoints(width, unit);
    H = toPoints(height, unit);
    XO = toPoints(xOffset, unit);
    YO = toPoints(yOffset, unit);
}

bool PageBoxSet::computeFormatBox(PDFTool* document, int32_t n, int unit, double box[4]) {
    if (document != doc_)
        bind(document);
    const double* R = reference_;
    const double rw = R[2] - R[0], rh = R[3] - R[1];
    // Starts as the reference rectangle, so without a document the placement below refers to that
    // alone.
    double C[4] = {R[0], R[1], R[2], R[3]};
    if (document)
        document->getPageBox(n, "CropBox", C);
    const double cw = C[2] - C[0], ch = C[3] - C[1];
    double r[4];
    bool usable;
    if (FS) {
        double w = W, h = H, ox = XO, oy = YO;
        // The format is turned when it fits the reference rectangle only that way, and its offsets
        // are swapped along with it. 595 by 842 on a reference of 842 by 595 becomes 842 by 595.
        if ((w > rw || h > rh) && w <= rh && h <= rw) {
            w = H;
            h = W;
            ox = YO;
            oy = XO;
        }
        if (FO) {
            // Each axis is decided by itself: the offset counts from the CropBox if the format
            // fits into it, else from the reference rectangle. With the CropBox starting at 20,
            // the reference at 0 and XO 10, the left edge lies at 30.
            if (w <= cw)
                ox = C[0] + ox - R[0];
            if (h <= ch)
                oy = C[1] + oy - R[1];
        } else {
            // Centred in the CropBox, or in the reference rectangle when too large for it. A width
            // of 500 in a CropBox from 20 to 620 gives 50 + 20, so the format runs from 70 to 570.
            ox = w <= cw ? (cw - w) / 2 + C[0] - R[0] : (rw - w) / 2;
            oy = h <= ch ? (ch - h) / 2 + C[1] - R[1] : (rh - h) / 2;
        }
        r[0] = R[0] + ox;
        r[1] = R[1] + oy;
        r[2] = R[0] + ox + w;
        r[3] = R[1] + oy + h;
        usable = pageBoxSetInside(r, R) && !pageBoxSetEmpty(r);
    } else if (FO) {
        r[0] = R[0] + XO;
        r[1] = R[1] + YO;
        r[2] = R[2] - XO;
        r[3] = R[3] - YO;
        // XO is the margin on the left and right, YO at the bottom and top. A negative margin
        // would reach past the reference rectangle and is not usable.
        usable = XO >= 0 && YO >= 0 && !pageBoxSetEmpty(r);
    } else {
        std::copy(R, R + 4, r);
        usable = true;
    }
    // The rectangle is handed out even when it is not usable, so callers must look at the result
    // before applying it.
    rectFromPoints(r, unit, box);
    return usable;
}

bool PageBoxSet::setBox(int32_t n, const char* boxName, int unit, const double box[4],
                        BoxValue value, MediaGrowth media) {
    refusal_ = Refusal::None;
    if (writeBox(n, boxName, unit, box, value, media))
        return true;
    // A more precise reason set by refuse inside writeBox is kept; other failures get the general
    // one.
    if (refusal_ == Refusal::None)
        refusal_ = Refusal::NotWritten;
    return false;
}

bool PageBoxSet::writeBox(int32_t n, const char* boxName, int unit, const double box[4],
                          BoxValue value, MediaGrowth media) {
    const bool useCurrent = value == BoxValue::Current;
    const bool extendMedia = media == MediaGrowth::Extended;
    PDFTool* d = doc_;
    if (!d || !boxName || n < 0 || n >= d->numPages())
        return false;
    double M[4], N[4];
    d->getPageBox(n, "MediaBox", M);
    if (useCurrent)
        d->getPageBox(n, boxName, N);
    else
        rectToPoints(box, unit, N);
    // Edges a rounding outside the MediaBox lie on it.
    if (N[0] < M[0] && N[0] >= M[0] - kSnapTolerance)
        N[0] = M[0];
    if (N[1] < M[1] && N[1] >= M[1] - kSnapTolerance)
        N[1] = M[1];
    if (N[2] > M[2] && N[2] <= M[2] + kSnapTolerance)
        N[2] = M[2];
    if (N[3] > M[3] && N[3] <= M[3] + kSnapTolerance)
        N[3] = M[3];
    const bool isMedia = std::strcmp(boxName, "MediaBox") == 0;
    bool mediaChanged = false;
    // The MediaBox written (M follows it), and grown to hold a rectangle unless it already does
    // within the tolerance.
    auto writeMedia = [&](const double U[4]) {
        if (!d->setPageBox(n, "MediaBox", U))
            return false;
        // M has to follow the page, because the growth, the inside test and the clipping below all
        // compare with it.
        std::copy(U, U + 4, M);
        mediaChanged = true;
        return true;
    };
    auto extendMediaTo = [&](const double r[4]) {
        double U[4];
        pageBoxSetUnion(r, M, U);
        // If r passes the MediaBox by no more than the tolerance, nothing is written and the
        // MediaBox counts as large enough.
        return RectEqualWithin(U, M, kSnapTolerance) || writeMedia(U);
    };
    // Only the MediaBox, BleedBox and TrimBox have a branch here. Another name, such as "CropBox",
    // moves no neighbour and must fit into the MediaBox as it is.
    if (AdjMB || AdjBT || extendMedia) {
        double B[4], T[4], U[4];
        if (isMedia) {
            if (AdjMB) {
                // From the MediaBox the boxes follow inward. With offsets of 10 and 5, a MediaBox
                // from 0 to 600 gives a BleedBox from 10 to 590 and a TrimBox from 15 to 585. The
                // TrimBox follows only when the BleedBox does.
                pageBoxSetShrink(N, mediaOffsets, B);
                if (pageBoxSetEmpty(B))
                    return refuse(Refusal::NoArea);
                if (!d->setPageBox(n, "BleedBox", B))
                    return false;
                if (AdjBT) {
                    pageBoxSetShrink(B, bleedOffsets, T);
                    if (pageBoxSetEmpty(T))
                        return refuse(Refusal::NoArea);
                    if (!d->setPageBox(n, "TrimBox", T))
                        return false;
                }
            }
        } else if (std::strcmp(boxName, "BleedBox") == 0) {
            if (AdjMB) {
                // The MediaBox is placed exactly around the BleedBox and may become smaller by it.
                // The extension in the other branch can only enlarge it.
                pageBoxSetGrow(N, mediaOffsets, U);
                if (!writeMedia(U))
                    return false;
            } else if (extendMedia && !extendMediaTo(N)) {
                return false;
            }
            if (AdjBT) {
                pageBoxSetShrink(N, bleedOffsets, T);
                if (pageBoxSetEmpty(T))
                    return refuse(Refusal::NoArea);
                if (!d->setPageBox(n, "TrimBox", T))
                    return false;
            }
        } else if (std::strcmp(boxName, "TrimBox") == 0) {
            // Without the bleed adjustment B stays the TrimBox itself, and the MediaBox is then
            // placed or grown around that.
            std::copy(N, N + 4, B);
            bool bleedOk = true;
            if (AdjBT) {
                pageBoxSetGrow(N, bleedOffsets, B);
                if (!AdjMB && !extendMedia) {
                    // Without a MediaBox that follows, the BleedBox ends at the MediaBox.
                    if (B[0] <= M[0] + kSnapTolerance)
                        B[0] = M[0];
                    if (B[1] <= M[1] + kSnapTolerance)
                        B[1] = M[1];
                    if (B[2] >= M[2] - kSnapTolerance)
                        B[2] = M[2];
                    if (B[3] >= M[3] - kSnapTolerance)
                        B[3] = M[3];
                }
                bleedOk = d->setPageBox(n, "BleedBox", B);
            }
            if (AdjMB) {
                // The offsets add up outward: a TrimBox from 100 to 400 with bleed 14 and media
                // offset 8 gives a BleedBox from 86 to 414 and a MediaBox from 78 to 422.
                pageBoxSetGrow(B, mediaOffsets, U);
                if (!bleedOk || !writeMedia(U))
                    return false;
            } else if (!bleedOk || (extendMedia && !extendMediaTo(B))) {
                return false;
            }
        }
    }
    // The test needs no tolerance, as edges slightly outside were moved onto the MediaBox above.
    // It comes after the adjustments so that a MediaBox that has just grown counts.
    if (!isMedia && !pageBoxSetInside(N, M))
        return refuse(Refusal::PastMediaBox);
    if (!d->setPageBox(n, boxName, N))
        return refuse(pageBoxSetEmpty(N) ? Refusal::NoArea : Refusal::NotWritten);
    // After a change of the MediaBox, an existing CropBox is set to the whole MediaBox and the
    // other boxes are clipped to it. A TrimBox from 0 to 600 under a MediaBox from 10 to 500
    // becomes 10 to 500.
    if (isMedia || mediaChanged) {
        if (isMedia)
            std::copy(N, N + 4, M);
        double r[4];
        if (d->getPageBox(n, "CropBox", r) && !d->setPageBox(n, "CropBox", M))
            return false;
        for (const char* name : {"ArtBox", "TrimBox", "BleedBox"}) {
            if (!d->getPageBox(n, name, r) || pageBoxSetInside(r, M))
                continue;
            r[0] = std::max(r[0], M[0]);
            r[1] = std::max(r[1], M[1]);
            r[2] = std::min(r[2], M[2]);
            r[3] = std::min(r[3], M[3]);
            if (!d->setPageBox(n, name, r))
                return false;
        }
    }
    return true;
}

int PageBoxSet::setBoxOnRange(PDFTool* document, const PageRange& range, const char* boxName,
                              int unit, const double box[4], BoxValue value, MediaGrowth media) {
    if (!document)
        return 0;
    // Comes first: pageCount_ is read below, and setBox writes to the bound document.
    bind(document);
    refusal_ = Refusal::None;
    // The boxes are recorded before the first page is written, while they still hold their old
    // values.
    snapshotPages(range, {.boxes = true}, nullptr);
    double N[4], C[4];
    rectToPoints(box, unit, N);
    const int32_t current =
        range.current() >= 0 && range.current() < pageCount_ ? range.current() : range.first();
    document->getPageBox(current, "CropBox", C);
    // Both corners are taken relative to the lower left corner of the current page's CropBox, so
    // the box keeps its size on each page and moves with that page's CropBox. A corner at 30 with
    // the CropBox at 10 gives 20, which lands at 25 on a page whose CropBox starts at 5.
    const double lower[2] = {N[0] - C[0], N[1] - C[1]};
    const double upper[2] = {N[2] - C[0], N[3] - C[1]};
    int set = 0;
    for (int32_t p : collectPages(range)) {
        double c[4];
        document->getPageBox(p, "CropBox", c);
        const double r[4] = {c[0] + lower[0], c[1] + lower[1], c[0] + upper[0], c[1] + upper[1]};
        // r is already in points, whatever unit the caller used. setBox resets refusal_ for each
        // page, so after the loop it tells about the last page tried.
        if (setBox(p, boxName, kUnitPoint, r, value, media))
            ++set;
    }
    if (set == 0)
        clear();
    return set;
}
