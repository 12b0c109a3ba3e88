// The page geometry checks of a preflight run: rotation, scaling, MediaBox and CropBox, the
// TrimBox (set, size, same size, orientation), the PDF/X box rules, separated pages and
// annotations; a fix run repairs what the profile allows. The pass also settles the page's
// MediaBox and TrimBox and its PDF/X compatibility for the later passes.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <cmath>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_tool.h"

namespace {

using Box = std::array<double, 4>;

// Compares coordinates, not sizes, and a difference of exactly tol still counts as equal. With tol
// 0.1, a box of the same size moved 0.2 to the right is a different box.
bool boxesEqual(const double* a, const double* b, double tol) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return false;
    return true;
}

// Width and height have to match separately, and where the box lies plays no part.
bool sizeMatches(double w, double h, double nominalW, double nominalH, double tol) {
    return std::fabs(w - nominalW) <= tol && std::fabs(h - nominalH) <= tol;
}

// Accepts the nominal size in both orientations, so a 297 by 210 box matches a nominal size of 210
// by 297.
bool sizeMatchesEither(double w, double h, double nominalW, double nominalH, double tol) {
    return sizeMatches(w, h, nominalW, nominalH, tol) || sizeMatches(w, h, nominalH, nominalW, tol);
}

// The reference box reaches beyond the other box on all four sides at once.
bool beyondOnAllSides(const double* reference, const double* box) {
    // The comparisons are strict and have no tolerance, so one shared edge is enough for false.
    // Against a reference of 0 0 100 100, a box of 10 10 90 90 gives true, but 0 10 90 90 gives
    // false.
    return reference[0] < box[0] && reference[1] < box[1] && reference[2] > box[2] &&
           reference[3] > box[3];
}

// The tolerance works in favour of the inner box, which may stick out by up to tol on each side
// and still count as contained.
bool containsBox(const double* outer, const double* inner, double tol) {
    return inner[0] >= outer[0] - tol && inner[1] >= outer[1] - tol &&
           inner[2] <= outer[2] + tol && inner[3] <= outer[3] + tol;
}

// Where a trim box of nw by nh goes on media: centred, turned where only so it fits (profile
// value 4 set or absent), else at the profile's offset, turned where only so it fits.
Box placedTrimBox(const CheckItem& trimSize, const Box& media, double nw, double nh, double tol) {
    const double mw = media[2] - media[0], mh = media[3] - media[1];
    if (trimSize.count() < 5 || trimSize.getInt(4) != 0) {
        // Upright wins when it fits and also when the turned box would not fit either, so turning
        // is kept for the case where it helps. Media of 300 by 200 and a trim of 200 by 300 fail
        // upright but fit turned, giving bw 300 and bh 200.
        const bool upright = (mw >= nw - tol && mh >= nh - tol) || (nh - tol > mw || nw - tol > mh);
        const double bw = upright ? nw : nh, bh = upright ? nh : nw;
        // When the trim is larger than the media the margin is negative and the box sticks out
        // equally on both sides; checkTrimSize then grows the MediaBox around it.
        const double x = media[0] + (mw - bw) / 2, y = media[1] + (mh - bh) / 2;
        return {x, y, x + bw, y + bh};
    }
    const double dx = trimSize.getReal(2), dy = trimSize.getReal(3);
    const Box up = {media[0] + dx, media[1] + dy, media[0] + dx + nw, media[1] + dy + nh};
    // Turning swaps the offsets along with the sides: with dx 10 and dy 20 the turned box starts
    // 20 from the left and 10 from the bottom.
    const Box turned = {media[0] + dy, media[1] + dx, media[0] + dy + nh, media[1] + dx + nw};
    const bool upFits = up[2] <= media[2] + tol && up[3] <= media[3] + tol;
    const bool turnedFits = turned[2] <= media[2] + tol && turned[3] <= media[3] + tol;
    // If neither position fits, the upright one is returned, and the caller has to cope with a box
    // that reaches outside the media.
    return upFits || !turnedFits ? up : turned;
}

} // namespace

// The steps run in a fixed order because each one reads boxes that an earlier one may have
// rewritten: turning and scaling come before the boxes are read, and the MediaBox is settled
// before the TrimBox is judged against it. Later pages are compared with trimBoxes[0], so page 0
// has to go through first. A page number out of range changes nothing and still returns true.
bool PreflightMaker::checkPageGeometry(PDFTool& doc, int page, FixUps fixUps,
                                       ReportMessage& scratch, PageChecks pageChecks) {
    // The two switches are independent. With checks off, a fix run still turns, scales and repairs
    // the PDF/X boxes, while the page findings stay silent.
    const bool fix = fixUps == FixUps::Applied;
    const bool checks = pageChecks == PageChecks::On;
    if (page < 0 || page >= pageCount_)
        return true;
    const size_t slot = static_cast<size_t>(page);
    const double tol = profile_.getMediaCropPrecision(0.1);

    // 1. Preparation. UserUnit and redundant boxes change the page: only in fix runs.
    if (fix) {
        doc.removeRedundantBoxes(page);
        doc.applyUserUnit(page);
    }
    int32_t rotation = doc.getPageRotate(page);

    // 2. Rotation.
    const CheckItem& rotate = item(kGroupPage, Check::PRotate);
    if (checks && rotate.severity && rotation != 0) {
        // Keeps the angle that was found for the message, since rotation is set to 0 once the fix
        // succeeds.
        const int shown = rotation;
        if (fixable(fix, rotate)) {
            const bool removed = rotate.action == kActRemove;
            const bool done = removed ? doc.setPageRotate(page, 0)
                                      : doc.applyPageRotation(page, nullptr);
            // After a failed fix rotation keeps its value, so the finding goes out with the
            // profile's severity and the next step adds its angle to the rotation still there.
            if (done) {
                ++fixCount;
                rotation = 0;
            }
            addPageMessage(scratch, page, kGroupPage, Check::PRotate,
                           done ? kSevFixed : rotate.severity,
                           format(removed ? "IDS_PDFR_PAGE_ROTATE_REMOVE"
                                          : "IDS_PDFR_PAGE_ROTATE_APPLY",
                                  {shown}));
        } else {
            addPageMessage(scratch, page, kGroupPage, Check::PRotate, rotate.severity,
                           format("IDS_PDFR_PAGE_ROTATE", {shown}));
        }
    }

    // 3. Turning by the profile's angle; an angle of 0 leaves the page as it is.
    if (fix && rotate.hasValues() && rotate.getInt(0) % 360 != 0) {
        // The remainder lies between -359 and 359, so one correction in either direction is enough
        // for a page rotation of 0 to 359. A rotation of 270 plus 180 gives 450 and becomes 90; 0
        // plus -90 becomes 270.
        int32_t r = rotation + rotate.getInt(0) % 360;
        if (r >= 360)
            r -= 360;
        if (r < 0)
            r += 360;
        // If the sum comes to 0, as with 270 plus 90, setting the rotation is all there is to do,
        // and applyPageRotation is skipped.
        if (doc.setPageRotate(page, r) && r != 0 && doc.applyPageRotation(page, nullptr))
            ++fixCount;
        rotation = 0;
    }

    // 4. Scaling (no message).
    const CheckItem& scale = item(kGroupPage, Check::PScale);
    if (fix && scale.action != kActNone && scale.count() >= 2) {
        bool done;
        // Two or three values mean scale factors. From four values on, the target size in values 2
        // and 3 takes over and the factors in 0 and 1 are ignored.
        if (scale.count() < 4) {
            const double sx = scale.getReal(0), sy = scale.getReal(1);
            done = doc.scalePage(page, &sx, &sy);
        } else {
            done = doc.scalePageToSize(page, scale.getReal(2), scale.getReal(3),
                                       scale.getInt(4) != 0 ? PDFTool::Proportions::Kept
                                                            : PDFTool::Proportions::Free,
                                       "TrimBox");
        }
        if (done)
            ++fixCount;
    }

    // 5., 6. MediaBox and CropBox.
    Box& media = mediaBoxes[slot];
    doc.getPageBox(page, "MediaBox", media.data());
    double crop[4];
    if (doc.getPageBox(page, "CropBox", crop)) {
        const CheckItem& mediaCrop = item(kGroupPage, Check::PMediaCrop);
        // A CropBox that repeats the MediaBox within the tolerance is no finding; a fix run drops
        // it without a message and without counting a fix.
        if (boxesEqual(crop, media.data(), tol)) {
            if (fix)
                doc.removePageKey(page, "CropBox");
        } else if (checks && mediaCrop.severity) {
            int severity = mediaCrop.severity;
            if (fixable(fix, mediaCrop)) {
                bool done;
                // Removing the CropBox would lose the area it marked, so it is first saved as the
                // TrimBox. A page that has its own TrimBox keeps that one; own serves just to test
                // for it.
                if (mediaCrop.action == kActRemove) {
                    double own[4];
                    done = doc.getPageBox(page, "TrimBox", own) ||
                           doc.setPageBox(page, "TrimBox", crop);
                } else {
                    // The new MediaBox is the overlap of both boxes: media 0 0 600 800 and crop 50
                    // 50 650 750 give 50 50 600 750.
                    const Box cut = {std::max(media[0], crop[0]), std::max(media[1], crop[1]),
                                     std::min(media[2], crop[2]), std::min(media[3], crop[3])};
                    // Boxes that do not overlap give an empty or inverted cut. Nothing is written
                    // then, the CropBox stays and the finding keeps the profile's severity.
                    done = cut[2] > cut[0] && cut[3] > cut[1] &&
                           doc.setPageBox(page, "MediaBox", cut.data());
                    if (done)
                        media = cut;
                }
                // The CropBox goes last, after its replacement is in place, so a failed first step
                // leaves the page with the box it had.
                if (done && doc.removePageKey(page, "CropBox")) {
                    ++fixCount;
                    severity = kSevFixed;
                }
            }
            addPageMessage(scratch, page, kGroupPage, Check::PMediaCrop, severity,
                           text("IDS_PDFR_PAGE_MEDIA_CROP_EQUAL").c_str());
        }
    }

    // 7.-12. The TrimBox.
    bool hasTrim = false;
    checkTrimBoxes(doc, page, fix, scratch, checks, hasTrim);

    // 13. PDF/X boxes.
    checkPDFXBoxes(doc, page, fix, scratch, checks, hasTrim);

    // 14. Separated pages.
    const bool preSeparated = doc.isSeparatedPage(page);
    // Looked up only for pages that are not separated already, so the two cases exclude each
    // other. Both mark the page in separatedPages, but only the first raises separatedPageCount.
    const bool separationForms = !preSeparated && doc.hasSeparations(page);
    separatedPages[slot] = preSeparated || separationForms;
    if (preSeparated)
        ++separatedPageCount;
    const CheckItem& separated = item(kGroupPage, Check::PSeparated);
    if (checks && separated.severity && separatedPages[slot])
        addPageMessage(scratch, page, kGroupPage, Check::PSeparated, separated.severity,
                       text(preSeparated ? "IDS_PDFR_PAGE_SEPARATED" : "IDS_PDFR_PSEUDOPAGE")
                           .c_str());
    // The PDF/X flag is cleared even with checks off or a severity of 0, because later passes rely
    // on it whether or not a message was wanted.
    if (separatedPages[slot])
        pdfxFlags[slot] = 0;

    // 15. Annotations.
    checkPageAnnotations(doc, page, fix, scratch, checks);
    return true;
}

// The box the page's trim marks frame, else its die lines, within the MediaBox; false where
// the page shows neither.
bool PreflightMaker::automaticTrimBox(PDFTool& doc, int page, const std::array<double, 4>& media,
                                      std::array<double, 4>& candidate) {
    SColTable dieLines(20);
    // Without document inks, or without a die line among them, dieLines stays empty and the trim
    // marks alone decide.
    if (documentInks && documentInks->countType(kColorDieline) > 0) {
        SColTable inks(20);
        doc.fillColorTable(&inks, page, page, InkOutput::Own);
        for (int i = 0; i < inks.getCount(); ++i) {
            SColor* ink = inks.at(i);
            // The page's ink is matched by name with the document's table, and the type is taken
            // from there; inks without a name are passed over.
            SColor* known = ink && ink->getName() ? documentInks->find(ink->getName()) : nullptr;
            // inks ends with this block while dieLines is still used further down, which is why
            // the entry is added as Copied.
            if (known && known->getType() == kColorDieline)
                dieLines.add(ink, SColTable::InkEntry::Copied);
        }
    }
    double painted[4], marks[4];
    if (!doc.getPageBBoxEx(page, painted, marks, nullptr, dieLines.getCount() ? &dieLines : nullptr,
                           1))
        return false;
    // The marks take precedence. The painted box steps in only when die lines were passed and the
    // marks box is empty; otherwise it could be the extent of ordinary content.
    const double* pick = marks;
    if (dieLines.getCount() > 0 && (marks[2] <= marks[0] || marks[3] <= marks[1]))
        pick = painted;
    if (!(pick[2] > pick[0] && pick[3] > pick[1]))
        return false;
    // Clipped to the media before the last test, so a box that lies wholly outside comes out empty
    // and gives false. candidate has been overwritten by then, and a caller must not use it after
    // a false.
    candidate = {std::max(pick[0], media[0]), std::max(pick[1], media[1]),
                 std::min(pick[2], media[2]), std::min(pick[3], media[3])};
    return candidate[2] > candidate[0] && candidate[3] > candidate[1];
}

// Setting a missing TrimBox (or, forced, a new one): found automatically or the MediaBox
// less the profile's margins.
void PreflightMaker::checkTrimSet(PDFTool& doc, int page, bool fix, ReportMessage& scratch,
                                  bool ownTrim, bool& hasTrim) {
    const size_t slot = static_cast<size_t>(page);
    Box& media = mediaBoxes[slot];
    Box& trim = trimBoxes[slot];
    const CheckItem& trimSet = item(kGroupPage, Check::PTrimSet);
    // Remembers the state before the fix, since hasTrim turns true below and the message has to
    // describe the page as it was found.
    const bool realTrim = hasTrim;
    int severity = trimSet.severity;
    if (fixable(fix, trimSet)) {
        Box candidate = {0, 0, 0, 0};
        const bool found = trimSet.count() >= 5 && trimSet.getInt(4) != 0 &&
                           automaticTrimBox(doc, page, media, candidate);
        // Margins are taken in the order left, bottom, right, top. Media 0 0 620 870 with four
        // margins of 10 gives 10 10 610 860.
        if (!found)
            candidate = {media[0] + trimSet.getReal(0), media[1] + trimSet.getReal(1),
                         media[2] - trimSet.getReal(2), media[3] - trimSet.getReal(3)};
        // Both sides must be longer than 5 units, which also rejects boxes that large margins have
        // turned inside out. On rejection trim, hasTrim and the severity stay as they were.
        if (candidate[2] - candidate[0] > 5 && candidate[3] - candidate[1] > 5 &&
            doc.setPageBox(page, "TrimBox", candidate.data())) {
            trim = candidate;
            hasTrim = true;
            ++fixCount;
            severity = kSevFixed;
        }
    }
    // The finding says what the page had: no TrimBox, its own TrimBox that only repeats the
    // MediaBox (the PDF/X box rule counts that one as present), or, when the profile forces a
    // new one, a real TrimBox, which is a finding only once it was replaced.
    const char* key = !ownTrim                ? "IDS_PDFR_PAGE_TRIM_SET"
                      : !realTrim             ? "IDS_PDFR_PAGE_TRIM_SET_MEDIA"
                      : severity == kSevFixed ? "IDS_PDFR_PAGE_TRIM_SET_FORCED"
                                              : nullptr;
    // A null key stands for a real TrimBox that was to be replaced but was not, and that case is
    // passed over in silence.
    if (key)
        addPageMessage(scratch, page, kGroupPage, Check::PTrimSet, severity, text(key).c_str());
}

// The trim size against the profile's by its mode (not, equal, smaller, greater); a fix
// places a trim box of the profile's size (the MediaBox grown where it must hold it). w and h
// follow the trim box.
void PreflightMaker::checkTrimSize(PDFTool& doc, int page, bool fix, ReportMessage& scratch,
                                   double tol, bool& hasTrim, double& w, double& h) {
    const size_t slot = static_cast<size_t>(page);
    Box& media = mediaBoxes[slot];
    Box& trim = trimBoxes[slot];
    const CheckItem& trimSize = item(kGroupPage, Check::PTrimSize);
    const double nw = trimSize.getReal(0), nh = trimSize.getReal(1);
    // A profile with fewer than six values has no mode and gets 0, the plain test for a size that
    // differs.
    const int mode = trimSize.count() >= 6 ? trimSize.getInt(5) : 0;
    // Comparing longer side with longer and shorter with shorter makes the orientation irrelevant
    // for modes 2 and 3.
    const double longer = std::max(w, h), shorter = std::min(w, h);
    const double nLonger = std::max(nw, nh), nShorter = std::min(nw, nh);
    bool finding = false;
    switch (mode) {
    case 0:
        finding = !sizeMatchesEither(w, h, nw, nh, tol);
        break;
    case 1:
        finding = sizeMatchesEither(w, h, nw, nh, tol);
        break;
    case 2:
        // One side that is too short is enough: 200 by 300 against 210 by 297 is a finding because
        // 200 is below 210, although 300 exceeds 297.
        finding = longer < nLonger - tol || shorter < nShorter - tol;
        break;
    case 3:
        finding = longer > nLonger + tol || shorter > nShorter + tol;
        break;
    default:
        break;
    }
    // A nominal side no larger than the tolerance switches the check off. The force action goes on
    // without a finding, so a page that already has the right size gets its trim box placed anew.
    if (!(nw > tol && nh > tol && (finding || trimSize.action == kActForce)))
        return;
    char sizeText[64], nominalText[64];
    int severity = trimSize.severity;
    formatSize(w, h, sizeText, sizeof sizeText);
    formatSize(nw, nh, nominalText, sizeof nominalText);
    if (fixable(fix, trimSize)) {
        const Box placed = placedTrimBox(trimSize, media, nw, nh, tol);
        bool ok = true;
        // A trim of 210 by 297 centred on media 0 0 200 300 becomes -5 1.5 205 298.5, and the
        // MediaBox grows to -5 0 205 300. It is written first, and if that fails the TrimBox is
        // left alone, so it does not end up outside the media.
        if (!containsBox(media.data(), placed.data(), 0.01)) {
            const Box grown = {std::min(media[0], placed[0]), std::min(media[1], placed[1]),
                               std::max(media[2], placed[2]), std::max(media[3], placed[3])};
            ok = doc.setPageBox(page, "MediaBox", grown.data());
            if (ok)
                media = grown;
        }
        if (ok && doc.setPageBox(page, "TrimBox", placed.data())) {
            trim = placed;
            // hasTrim means a trim that differs from the media, so a placed box that fills the
            // whole MediaBox sets it to false.
            hasTrim = !boxesEqual(trim.data(), media.data(), 0.01);
            ++fixCount;
            severity = kSevFixed;
        }
    }
    const char* key = mode == 0   ? "IDS_PDFR_PAGE_TRIM_SIZE"
                      : mode == 1 ? "IDS_PDFR_PAGE_TRIM_SIZE_EQUAL"
                      : mode == 2 ? "IDS_PDFR_PAGE_TRIM_SIZE_SMALLER"
                                  : "IDS_PDFR_PAGE_TRIM_SIZE_GREATER";
    // Mode 1 reports a size that should not occur, so its text takes one size where the others
    // take two. The result is picked up through textBuffer() below; no other formatting may come
    // in between.
    if (mode == 1)
        format(key, {static_cast<const char*>(sizeText)});
    else
        format(key, {static_cast<const char*>(sizeText), static_cast<const char*>(nominalText)});
    addPageMessage(scratch, page, kGroupPage, Check::PTrimSize, severity, textBuffer());
    // Read back from the table so that the same-size and orientation checks judge the repaired
    // box. Without a repair the values stay the same.
    w = trim[2] - trim[0];
    h = trim[3] - trim[1];
}

// The orientation: as the first page's, portrait or landscape; a fix turns the page.
void PreflightMaker::checkPageOrientation(PDFTool& doc, int page, bool fix, ReportMessage& scratch,
                                          double tol, bool& hasTrim, double w, double h, double w1,
                                          double h1) {
    const size_t slot = static_cast<size_t>(page);
    const CheckItem& orientation = item(kGroupPage, Check::POrientation);
    const int compare = orientation.getInt(0);
    // A page that is square within the tolerance is neither landscape nor portrait and so gives no
    // finding in any mode.
    const bool landscape = w > h + tol, portrait = w < h - tol;
    bool finding = false;
    switch (compare) {
    case 0:
        // The first page is the yardstick and is not tested itself. If it is square within the
        // tolerance, no later page can disagree with it.
        finding = page >= 1 && ((landscape && w1 < h1 - tol) || (portrait && w1 > h1 + tol));
        break;
    case 1:
        finding = portrait;
        break;
    case 2:
        finding = landscape;
        break;
    default:
        break;
    }
    if (!finding)
        return;
    int severity = orientation.severity;
    if (fixable(fix, orientation)) {
        // A missing angle or one of 0 would turn nothing, so it becomes 90. Negative angles are
        // brought into range, -90 to 270.
        int angle = orientation.count() >= 2 ? orientation.getInt(1) : 0;
        if (angle == 0)
            angle = 90;
        angle %= 360;
        if (angle < 0)
            angle += 360;
        if (doc.setPageRotate(page, angle) && doc.applyPageRotation(page, nullptr)) {
            // Turning the page changes its boxes, so both tables are read again for the PDF/X box
            // check and the later passes.
            doc.getPageBox(page, "MediaBox", mediaBoxes[slot].data());
            hasTrim = doc.getPageBox(page, "TrimBox", trimBoxes[slot].data());
            ++fixCount;
            severity = kSevFixed;
        }
    }
    // The text names the orientation that was asked for, not the one found: a portrait page under
    // mode 1 gets the landscape message.
    addPageMessage(scratch, page, kGroupPage, Check::POrientation, severity,
                   text(compare == 0   ? "IDS_PDFR_PAGE_ORIENTATION"
                        : compare == 1 ? "IDS_PDFR_PAGE_LANDSCAPE"
                                       : "IDS_PDFR_PAGE_PORTRAIT")
                       .c_str());
}

void PreflightMaker::checkTrimBoxes(PDFTool& doc, int page, bool fix, ReportMessage& scratch,
                                    bool checks, bool& hasTrim) {
    const size_t slot = static_cast<size_t>(page);
    const double tol = profile_.getMediaCropPrecision(0.1);
    Box& media = mediaBoxes[slot];
    Box& trim = trimBoxes[slot];
    const bool ownTrim = doc.getPageBox(page, "TrimBox", trim.data());
    // Stricter than ownTrim: a TrimBox that repeats the MediaBox counts as missing here.
    // checkTrimSet gets both values to tell the two cases apart in its message.
    hasTrim = ownTrim && !boxesEqual(trim.data(), media.data(), tol);

    // 8. Setting a missing TrimBox.
    const CheckItem& trimSet = item(kGroupPage, Check::PTrimSet);
    if (checks && trimSet.severity && (!hasTrim || trimSet.action == kActForce))
        checkTrimSet(doc, page, fix, scratch, ownTrim, hasTrim);

    // 9. Sizes.
    double w = trim[2] - trim[0], h = trim[3] - trim[1];
    // For later pages this is the first page's trim after its own fixes, so they are compared with
    // the repaired size.
    const Box& first = trimBoxes[0];
    const double w1 = first[2] - first[0], h1 = first[3] - first[1];

    // 10. Trim size.
    const CheckItem& trimSize = item(kGroupPage, Check::PTrimSize);
    if (checks && trimSize.severity && trimSize.count() >= 2)
        checkTrimSize(doc, page, fix, scratch, tol, hasTrim, w, h);

    // 11. Same trim size as the first page.
    const CheckItem& trimSame = item(kGroupPage, Check::PTrimSame);
    // Reports without repairing. A page whose size was corrected in step 10 is compared with its
    // new size, and a turned page of the same size passes.
    if (checks && page >= 1 && trimSame.severity && !sizeMatchesEither(w, h, w1, h1, tol)) {
        char sizeText[64], nominalText[64];
        formatSize(w, h, sizeText, sizeof sizeText);
        formatSize(w1, h1, nominalText, sizeof nominalText);
        addPageMessage(scratch, page, kGroupPage, Check::PTrimSame, trimSame.severity,
                       format("IDS_PDFR_PAGE_TRIM_EQUAL",
                              {static_cast<const char*>(sizeText),
                               static_cast<const char*>(nominalText)}));
    }

    // 12. Orientation.
    const CheckItem& orientation = item(kGroupPage, Check::POrientation);
    if (checks && orientation.severity && orientation.hasValues())
        checkPageOrientation(doc, page, fix, scratch, tol, hasTrim, w, h, w1, h1);
}

void PreflightMaker::checkPDFXBoxes(PDFTool& doc, int page, bool fix, ReportMessage& scratch,
                                    bool checks, bool hasTrim) {
    const size_t slot = static_cast<size_t>(page);
    const CheckItem& boxes = item(kGroupPage, Check::PPDFXBox);
    // checks governs the message alone; the repairs and the clearing of the flag below go on
    // without it.
    const bool canFix = fixable(fix, boxes);
    double art[4], crop[4], bleed[4], own[4];
    const bool hasArt = doc.getPageBox(page, "ArtBox", art);
    // A TrimBox equal to the MediaBox is a TrimBox all the same: PDF/X asks for one of the two
    // boxes to be there, not for a trim inside the media.
    const bool ownTrim = hasTrim || doc.getPageBox(page, "TrimBox", own);
    bool breaks = false, removed = false;
    // With both boxes present the ArtBox is the one to give up. If it cannot be removed, the page
    // breaks the rule.
    if (ownTrim && hasArt) {
        if (canFix && doc.removePageKey(page, "ArtBox"))
            removed = true;
        else
            breaks = true;
    } else if (!ownTrim && !hasArt) {
        breaks = true;
    }
    if (!breaks) {
        // Without a TrimBox there must be an ArtBox at this point, because a page with neither has
        // already been marked as breaking, so art is filled whenever it is used.
        const double* reference = ownTrim ? trimBoxes[slot].data() : art;
        if (doc.getPageBox(page, "CropBox", crop) && beyondOnAllSides(reference, crop)) {
            if (canFix && doc.removePageKey(page, "CropBox"))
                removed = true;
            else
                breaks = true;
        }
        // Skipped when the CropBox could not be removed: the page fails anyway, and its BleedBox
        // is left untouched.
        if (!breaks && doc.getPageBox(page, "BleedBox", bleed) &&
            beyondOnAllSides(reference, bleed)) {
            if (canFix && doc.removePageKey(page, "BleedBox"))
                removed = true;
            else
                breaks = true;
        }
    }
    // Several boxes removed from one page count as one fix and share one message.
    if (removed)
        ++fixCount;
    // A removal is reported even if the severity is 0, and as fixed only when nothing is left that
    // breaks the rule.
    if (checks && ((breaks && boxes.severity) || removed))
        addPageMessage(scratch, page, kGroupPage, Check::PPDFXBox,
                       removed && !breaks ? kSevFixed : boxes.severity,
                       text("IDS_PDFR_PAGE_BOXES_PDFX").c_str());
    if (breaks)
        pdfxFlags[slot] = 0;
}

void PreflightMaker::checkPageAnnotations(PDFTool& doc, int page, bool fix,
                                          ReportMessage& scratch, bool checks) {
    const size_t slot = static_cast<size_t>(page);
    const CheckItem& annots = item(kGroupContent, Check::OAnnot);
    // A bit mask: 1 for widgets, 2 for stamps, 4 for the others, so 5 flattens widgets and others
    // but leaves stamps. Without values nothing is flattened.
    const int kinds = annots.hasValues() ? annots.getInt(0) : 0;
    if (fix && annots.severity && (kinds & 7))
        doc.flattenAnnots(
            page,
            {.widgets = (kinds & 1) != 0, .stamps = (kinds & 2) != 0, .others = (kinds & 4) != 0});
    // Print flags are the document's own: only a fix run takes them off.
    const int state = checkAnnotations(doc, page, fix);
    int severity = annots.severity;
    if (state != 0 && checks && annots.severity) {
        // A finding of mere information severity does not cost the page its annotations, even when
        // the profile's action is to remove them.
        if (fix && annots.action == kActRemove && annots.severity != kSevInfo &&
            doc.removeAnnots(page, "*")) {
            severity = kSevFixed;
            addPageMessage(scratch, page, kGroupContent, Check::OAnnot, kSevFixed,
                           text("IDS_PDFR_ACTION_REMOVE").c_str());
        } else {
            addPageMessage(scratch, page, kGroupContent, Check::OAnnot, annots.severity,
                           text("IDS_PDFR_ACTIONYES").c_str());
        }
    }
    // Removed annotations no longer count against PDF/X, so the flag survives a successful
    // removal. With checks off nothing is removed here, and a state other than 0 clears it.
    if (state != 0 && severity != kSevFixed)
        pdfxFlags[slot] = 0;
}
