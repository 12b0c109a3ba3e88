// Turning a layout: the decision whether a layout is to be turned for its media
// (setJT_LayoutModifications_RotateParam) and the rotation by 90, 180 or 270 degrees of clip
// boxes, matrices, contents boxes and media (rotate_Layout), in whole micrometres.
#include "jobticket/kvpdf_base.h"

#include <cmath>
#include <limits>

#include "infra/dbg_client.h"
#include "jobticket/job_f_rect.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;
using namespace kvlayout;

namespace {

// A media dimension equal to this value, or a dimension of 0, makes the media count as a roll in
// the rotation decision; the same value is then stored as the largest media dimension.
constexpr double kRoll = 28352;

// Row i holds the a, b, c, d part of a matrix that turns counter-clockwise by i times 90 degrees;
// row 1 takes (x, y) to (-y, x). turnMatrix uses the row number as an angle, so the order of the
// rows matters.
const double kTurns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};

// The tolerance is relative to the size of both numbers. Against an r of 0 it shrinks with x, so
// only an exact 0 matches there, while values beside 1 or -1 may differ by rounding.
bool closeTo(double x, double r) {
    const double eps = std::numeric_limits<double>::epsilon();
    return std::fabs(x - r) <= 1000 * eps * (std::fabs(x) + std::fabs(r));
}

JobFRect rectMicrometres(const double r[4]) {
    return toJobFRect(JDFRectangle(r[0], r[1], r[2], r[3]));
}

void writeMicrometres(KElement e, const char* name, const JobFRect& r) {
    JDFRectangle p = toJDFRectangle(r);
    const double box[4] = {p.GetLlx(), p.GetLly(), p.GetUrx(), p.GetUry()};
    writeRect(e, name, box);
}

// Turns a clip box inside a box of width W and height H (micrometres) by g degrees.
void turnClip(double clip[4], int g, int64_t W, int64_t H) {
    // The turned box lies in a box of width H and height W for 90 and 270 degrees. With W = 100, H
    // = 200 and g = 90, the clip (10, 20)-(30, 60) becomes (140, 10)-(180, 30): lower and upper
    // edges trade roles so that the result keeps its lower left corner first. An empty clip stays
    // as it is.
    JobFRect C = rectMicrometres(clip);
    if (C.isEmpty())
        return;
    const int64_t x1 = C.lowerLeft.x, y1 = C.lowerLeft.y, x2 = C.upperRight.x, y2 = C.upperRight.y;
    int64_t a, b, c, d;
    if (g == 90) {
        a = H - y2, b = x1, c = H - y1, d = x2;
    } else if (g == 180) {
        a = W - x2, b = H - y2, c = W - x1, d = H - y1;
    } else {
        a = y1, b = W - x2, c = y2, d = W - x1;
    }
    // 25400 micrometres are one inch or 72 points; the cast comes first so that the division keeps
    // its fraction.
    clip[0] = static_cast<double>(a) * 72 / 25400;
    clip[1] = static_cast<double>(b) * 72 / 25400;
    clip[2] = static_cast<double>(c) * 72 / 25400;
    clip[3] = static_cast<double>(d) * 72 / 25400;
}

// Appends a turn by g to a placement matrix, in the same box as turnClip so that content and clip
// stay together. The last branches take any g other than 90 and 180 as 270.
void turnMatrix(double m[6], int g, int64_t W, int64_t H) {
    int k = -1;
    for (int i = 0; i < 4 && k < 0; ++i)
        if (closeTo(m[0], kTurns[i][0]) && closeTo(m[1], kTurns[i][1]) &&
            closeTo(m[2], kTurns[i][2]) && closeTo(m[3], kTurns[i][3]))
            k = i;
    // A matrix that is already a pure quarter turn gets its new values from the table, so repeated
    // turns gather no rounding error. Row 3 turned by 180 gives (270 + 180) % 360 / 90 = row 1.
    if (k >= 0) {
        const int t = ((90 * k + g) % 360) / 90;
        for (int i = 0; i < 4; ++i)
            m[i] = kTurns[t][i];
    } else {
        // A scaled or skewed matrix is multiplied by the turn instead. The old values are copied
        // first because each assignment overwrites one that a later one needs.
        const double a = m[0], b = m[1], c = m[2], d = m[3];
        if (g == 90) {
            m[0] = -b, m[1] = a, m[2] = -d, m[3] = c;
        } else if (g == 180) {
            m[0] = -a, m[1] = -b, m[2] = -c, m[3] = -d;
        } else {
            m[0] = b, m[1] = -a, m[2] = d, m[3] = -c;
        }
    }
    // The origin moves like any point of the box: with H = 200 and g = 90, (10, 20) goes to (180,
    // 10).
    const int64_t tx = pointsToMicrometres(m[4]), ty = pointsToMicrometres(m[5]);
    int64_t e, f;
    if (g == 90) {
        e = H - ty, f = tx;
    } else if (g == 180) {
        e = W - tx, f = H - ty;
    } else {
        e = ty, f = W - tx;
    }
    m[4] = static_cast<double>(e) * 72 / 25400;
    m[5] = static_cast<double>(f) * 72 / 25400;
}

} // namespace

// Compares the first sheet's front area with the media and sets effectiveRotation to 90 where
// turning helps; the Layout itself is turned later by rotate_Layout. It works on layoutContents,
// so that must have been read from the current Layout beforehand. Where no case applies,
// effectiveRotation keeps the value it came with.
void KvPDF_Base::setJT_LayoutModifications_RotateParam(LayoutModificationParams& params) {
    constexpr const char* kName = "setJT_LayoutModifications_RotateParam";
    DBG_TRACE_SCOPE(kName);
    if (layoutContents.vSheets.empty())
        return;
    const ImpoSheetRec& first = layoutContents.vSheets[0];
    double W, H;
    if (params.clipAreaSource == 5) {
        W = first.Front.mediaBox[2] - first.Front.mediaBox[0];
        H = first.Front.mediaBox[3] - first.Front.mediaBox[1];
    } else if (params.clipAreaSource == 4) {
        W = first.Front.contentBox[2] - first.Front.contentBox[0];
        H = first.Front.contentBox[3] - first.Front.contentBox[1];
    } else {
        W = first.Info.media.dimensionX;
        H = first.Info.media.dimensionY;
    }
    DBG_TRACE(DBG::LEVEL_INFO, kName, "Selected Layout Output Area = " << W << " x " << H);
    const double MX = params.media.dimensionX, MY = params.media.dimensionY;
    // An area without size cannot be compared with the media: the rotation stays as it is.
    if (!(W > 0 && H > 0)) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "The Layout Area (" << W << " x " << H
                                      << ") has no size; the Layout rotation stays as it is");
        return;
    }
    // The small addition lets an area that exceeds the media by a rounding error still count as
    // fitting: 595.28 / 595.3 is about 0.99997 and becomes 1.00007. The ratios for the turned area
    // below get no such allowance.
    const double fx = MX / W + 0.0001, fy = MY / H + 0.0001;
    if (fx < 1 || fy < 1)
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Layout Area (" << W << " x " << H
                                  << ") is too large to fit (unscaled) on the Media (" << MX
                                  << " x " << MY << "). Scale X = " << fx << ", Scale Y " << fy);
    // A square area or square media has no orientation to mismatch, so it is not turned here.
    if ((H > W && MX > MY) || (W > H && MY > MX)) {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Orientation of the selected Layout Area is different from the Media "
                  "orientation.");
        const bool roll = MX == kRoll || MY == kRoll || MX == 0 || MY == 0;
        if (roll)
            params.maxMediaDimension = kRoll;
        // A mismatching area that fits unturned is left alone; turning is considered only when at
        // least one direction is too large.
        if (fx < 1 || fy < 1) {
            const double rx = MX / H, ry = MY / W;
            if (rx >= 1 && ry >= 1) {
                if (roll) {
                    DBG_TRACE(DBG::LEVEL_WARNING, kName,
                              L"NO Layout rotation (by 90\u00b0) to fit UNSCALED the mismatching "
                              L"Media ROLL orientation");
                } else {
                    DBG_TRACE(DBG::LEVEL_INFO, kName,
                              L"Layout will be rotated by 90\u00b0 to fit UNSCALED the "
                              L"mismatching Media orientation");
                    params.effectiveRotation = 90;
                    // W and H follow the turn because the booklet test at the end measures the
                    // area as it would be printed.
                    std::swap(W, H);
                }
            } else {
                DBG_TRACE(DBG::LEVEL_WARNING, kName,
                          "The ROTATED Layout Area ("
                              << H << " x " << W
                              << ") is STILL too large to fit (unscaled) on the Media (" << MX
                              << " x " << MY << "). Scale X = " << rx << ", Scale Y " << ry
                              << ". -> Better choose a larger media, because the Layout will be "
                                 "scaled down (or clipped) to fit...");
                if (roll) {
                    DBG_TRACE(DBG::LEVEL_WARNING, kName,
                              L"NO Layout rotation (by 90\u00b0) to fit SCALED the mismatching "
                              L"Media ROLL orientation");
                } else if (rx > fx || ry > fy) {
                    // Example: an area of 1000 x 800 on media of 600 x 900 gives fx = 0.6001 and
                    // fy = 1.1251, turned rx = 0.75 and ry = 0.9. It does not fit either way, but
                    // rx exceeds fx, so it is turned and needs less reduction.
                    DBG_TRACE(DBG::LEVEL_INFO, kName,
                              L"Layout will be rotated by 90\u00b0 to best fit (minimal SCALED "
                              L"down) the mismatching Media orientation");
                    params.effectiveRotation = 90;
                    std::swap(W, H);
                }
            }
        }
    }
    // The margin counts on both sides of the media. Resetting the rotation keeps the caller from
    // turning a Layout that is to become a booklet.
    if (params.sizePolicy == 4 &&
        (W > MX - 2 * params.printerMargin || H > MY - 2 * params.printerMargin)) {
        DBG_TRACE(DBG::LEVEL_INFO, kName,
                  "Layout does not fit to material -> Creating a Booklet...");
        if (params.effectiveRotation > 0) {
            DBG_TRACE(DBG::LEVEL_INFO, kName, L"and Layout will NOT be rotated by 90\u00b0");
            params.effectiveRotation = 0;
        }
    }
}

// Returns 1 in every case, also when there is no Layout or the angle is not a quarter turn and
// nothing was changed. Surfaces are turned before their sheet's box and media, since a surface may
// inherit the sheet's box and needs its unturned size.
int KvPDF_Base::rotate_Layout(int angle, WString sequenceType) {
    constexpr const char* kName = "KvPDF_Base::rotate_Layout";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || layout.isNull())
        return 1;
    const bool saveMarks = notAutoImposer(*jdfDoc);
    if (angle != 90 && angle != 180 && angle != 270)
        return 1;
    DBG_TRACE(DBG::LEVEL_INFO, kName, L"Rotate the Layout by " << angle << L"\u00b0...");
    for (const SurfaceVisit& visit : layoutSheets(layout)) {
        const JDFSheet& sheet = visit.sheet;
        int g = angle;
        for (const JDFSurface& surface : visit.surfaces) {
            double box[4] = {0, 0, 0, 0};
            // A surface without a box of its own turns inside its sheet's box.
            readInheritedRect(surface, "SurfaceContentsBox", box);
            const JobFRect S = rectMicrometres(box);
            // A reversed box counts as size 0 instead of giving a negative extent to the turns.
            const int64_t W = std::max<int64_t>(0, int64_t{S.upperRight.x} - S.lowerLeft.x);
            const int64_t H = std::max<int64_t>(0, int64_t{S.upperRight.y} - S.lowerLeft.y);
            g = angle;
            const WString side = surface.GetAttribute("Side");
            if (surface.HasAttribute("Side") && (side == "Front" || side == "Back")) {
                // A sheet turned counter-clockwise on its front turns clockwise when seen from its
                // back, hence 270 degrees there. Other angles are applied alike to both sides.
                if (sequenceType == "ImposedPrint" &&
                    sheet.GetInheritedAttribute("SourceWorkStyle") == "Perfecting" && angle == 90 &&
                    side == "Back") {
                    DBG_TRACE(DBG::LEVEL_INFO, kName,
                              L"Sheet@SourceWorkStyle = Perfecting -> rotating the Back Surface "
                              L"by 270\u00b0 (Front by 90\u00b0)...");
                    g = 270;
                }
                for (KElement o : surface.GetPlacedObjects()) {
                    double clip[4], ctm[6];
                    bool hasClip = false, hasCtm = false;
                    // An exception is logged for this object only, and the loop goes on with the
                    // next one.
                    try {
                        hasClip = readRect(o, "ClipBox", clip);
                        hasCtm = readMatrix(o, "CTM", ctm);
                        // The marks' values are handed over before the turn, because turnClip and
                        // turnMatrix overwrite clip and ctm in place.
                        if (saveMarks && isMarkObject(o)) {
                            if (hasClip)
                                saveMarkClip(sheet, o, clip);
                            if (hasCtm)
                                saveMarkCTM(o, ctm);
                        }
                        if (hasClip)
                            turnClip(clip, g, W, H);
                        if (hasCtm)
                            turnMatrix(ctm, g, W, H);
                    } catch (...) {
                        DBG_TRACE(DBG::LEVEL_ERROR, kName, "Failed to rotate PlacedObject");
                    }
                    // Only the attributes the object carries are written.
                    if (hasClip)
                        writeRect(o, "ClipBox", clip);
                    if (hasCtm)
                        writeMatrix(o, "CTM", ctm);
                }
            }
            // Only a box the surface carries itself is swapped here; an inherited one is swapped
            // once, at the sheet. A half turn leaves the size as it is.
            if ((g == 90 || g == 270) && readRect(surface, "SurfaceContentsBox", box)) {
                JobFRect own = rectMicrometres(box);
                own.swapWidthHeight();
                writeMicrometres(surface, "SurfaceContentsBox", own);
            }
        }
        // g is now the angle of the last surface visited. A back turned by 270 beside a front
        // turned by 90 makes no difference, as both exchange width and height.
        if (g != 90 && g != 270)
            continue;
        double box[4];
        if (readRect(sheet, "SurfaceContentsBox", box)) {
            JobFRect own = rectMicrometres(box);
            own.swapWidthHeight();
            writeMicrometres(sheet, "SurfaceContentsBox", own);
        }
        // The last media of the sheet is preferred. If it is not paper and is partitioned, the
        // partition for this sheet is used, so that the other sheets' dimensions are not swapped
        // with it; without such a partition the sheet's first media is taken.
        std::vector<JDFResource> medias = sheetMedia(sheet);
        JDFResource media = medias.empty() ? JDFResource() : medias.back();
        if (!media.isNull() && !isPaper(media) &&
            media.GetResourceRoot().HasAttribute("PartIDKeys"))
            media = sheetPartition(media.GetResourceRoot(), sheet, MissingPartition::Null);
        if (media.isNull() && !medias.empty())
            media = medias[0];
        if (media.isNull() || !media.HasInheritedAttribute("Dimension"))
            continue;
        JDFXYPair d(media.GetInheritedAttribute("Dimension"));
        // The dimension may be inherited but is written to the chosen media itself. d keeps the
        // unswapped values, which the leading edge below is compared with.
        media.SetAttribute("Dimension", swapXYPair(d).GetString());
        if (media.HasAttribute("KVX:LeadingEdge")) {
            const double edge = media.GetRealAttribute("KVX:LeadingEdge");
            // The leading edge moves to the other dimension: with d = 2000 x 3000, an edge of 2000
            // becomes 3000, and any other edge becomes 2000.
            kvxSetAttribute(media, "KVX:LeadingEdge",
                            WString::valueOf(edge == d.GetX() ? d.GetY() : d.GetX()));
        }
    }
    return 1;
}
