// TrfmTool's content and page operations on a page range: boxes centred on the content,
// clipping, rotating, mirroring, scaling and fitting, splitting into parts and tiles, and the
// removal of the proof colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/fonts/pdf_font_set.h"
#include "settings/trfm_tool.h"

namespace {

const char* const kTrfmPageBoxes[5] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// Split parts and tiles narrower than this would leave slivers the cut refuses anyway.
constexpr double kTrfmMinTile = 3.0;

std::string trfmFontFolder(PDFTool* document) {
    std::string fonts, cmaps;
    const std::string base = document->getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    return fonts;
}

// A refused parameter: "The value entered is not valid." in the run's messages.
void trfmRefuse(PDFTool* document) {
    if (AnyInfo* info = document->getInfo())
        info->addMessage(kInfoError, AnyInfo::kCodeKeyText, "IDS_ERR_VALUE", kInfoMergeEqual);
}

bool trfmMirrored(int alternation, int32_t page) {
    return (alternation == 1 && page % 2 == 0) || (alternation == 2 && page % 2 == 1);
}

// Where the part still to be cut lies after a cut of page a: the cut puts the left (or upper)
// part first, on the page's own index in a left-to-right document and after it in a
// right-to-left one. Parts are measured from the left or bottom edge, so the rest is the right
// part of a vertical cut and the upper part of a horizontal one.
int32_t trfmRemainderIndex(int32_t a, bool verticalCut, bool rightToLeft) {
    return a + (verticalCut != rightToLeft ? 1 : 0);
}

// Rewrites page n's contents clipped to the clip box (when named) and without the objects
// outside the page area limited to the bounds box (when named, or always with outsideAlways).
void trfmRewriteInBoxes(PDFTool* document, int32_t n, const char* clipBoxName,
                        const char* boundsBoxName, bool outsideAlways) {
    double clip[4], bounds[4];
    document->getPageBox(n, clipBoxName ? clipBoxName : "MediaBox", clip);
    document->getPageBox(n, boundsBoxName ? boundsBoxName : "MediaBox", bounds);
    document->rewritePageContents(n, {.clipToBox = outsideAlways || boundsBoxName != nullptr,
                                      .clip = clipBoxName ? clip : nullptr,
                                      .bound = boundsBoxName ? bounds : nullptr});
}

} // namespace

bool TrfmTool::centreOnContent(PDFTool* document, int32_t n, const char* boxName,
                               const double* target) {
    double box[4], content[4];
    document->getPageBox(n, boxName, box);
    if (target) {
        std::copy(target, target + 4, content);
    } else {
        const std::string fonts = trfmFontFolder(document);
        if (!document->getPageBBox(n, content, fonts.empty() ? nullptr : fonts.c_str()))
            return false;
    }
    const double dx = (box[0] + box[2]) / 2 - (content[0] + content[2]) / 2;
    const double dy = (box[1] + box[3]) / 2 - (content[1] + content[3]) / 2;
    return shiftBoxes(document, n, dx, dy, kUnitPoint, Snapshot::Skipped);
}

int TrfmTool::centreRange(PDFTool* document, const PageRange& range, const char* boxName,
                          const double target[4], int unit, Contents contents,
                          const char* clipBoxName, const char* boundsBoxName) {
    const bool rewrite = contents == Contents::Rewritten;
    if (!document || !boxName)
        return 0;
    bind(document);
    snapshotPages(range, {.boxes = true, .contents = rewrite}, nullptr);
    double t[4] = {0, 0, 0, 0};
    if (target)
        rectToPoints(target, unit, t);
    int count = 0;
    // Each rewrite asks whether other pages share the page's resources: one reading answers.
    PageReachRun reach(*document);
    for (int32_t p : collectPages(range)) {
        const bool centred =
            centreOnContent(document, p, boxName, target && p == range.current() ? t : nullptr);
        // With the contents rewritten every page counts; else those whose boxes moved.
        if (!rewrite) {
            count += centred ? 1 : 0;
            continue;
        }
        ++count;
        trfmRewriteInBoxes(document, p, clipBoxName, boundsBoxName, false);
        reach.pageDone(p);
    }
    return count;
}

int TrfmTool::centreBoxesOnContent(PDFTool* document, const PageRange& range,
                                   const char* boxName, const double target[4], int unit) {
    return centreRange(document, range, boxName, target, unit, Contents::Kept, nullptr, nullptr);
}

int TrfmTool::centreAndClipContent(PDFTool* document, const PageRange& range,
                                   const char* boxName, const char* clipBoxName,
                                   const char* boundsBoxName, const double target[4], int unit) {
    return centreRange(document, range, boxName, target, unit, Contents::Rewritten, clipBoxName,
                       boundsBoxName);
}

int TrfmTool::clipContentToBoxes(PDFTool* document, const PageRange& range,
                                 const char* clipBoxName, const char* boundsBoxName) {
    if (!document)
        return 0;
    bind(document);
    snapshotPages(range, {.boxes = true, .contents = true}, nullptr);
    int count = 0;
    PageReachRun reach(*document);
    for (int32_t p : collectPages(range)) {
        trfmRewriteInBoxes(document, p, clipBoxName, boundsBoxName, true);
        reach.pageDone(p);
        ++count;
    }
    return count;
}

int TrfmTool::transformPages(PDFTool* document, const PageRange& range, double scaleX,
                             double scaleY, double targetWidth, double targetHeight,
                             const char* fitBoxName, int rotationCode, TransformFlags flags) {
    const auto [mirrorLeftRight, mirrorTopBottom, recentreBoxes] = flags;
    if (!document)
        return 0;
    bind(document);
    snapshotPages(range, {.boxes = true, .contents = true}, nullptr);
    int count = 0;
    for (int32_t p : collectPages(range)) {
        bool changed = false;
        int32_t former = 0;
        document->applyPageRotation(p, &former);
        int rotation = 0;
        if (rotationCode >= 500 && rotationCode <= 503) {
            double crop[4];
            document->getPageBox(p, "CropBox", crop);
            const double w = crop[2] - crop[0], h = crop[3] - crop[1];
            const bool landscape = w - h > 0.5, portrait = h - w > 0.5;
            if ((rotationCode == 500 && landscape) || (rotationCode == 502 && portrait))
                rotation = 90;
            else if ((rotationCode == 501 && landscape) || (rotationCode == 503 && portrait))
                rotation = 270;
        } else if (rotationCode % 90 == 0) {
            rotation = ((rotationCode % 360) + 360) % 360;
        }
        if (rotation != 0 && document->setPageRotate(p, rotation))
            changed = document->applyPageRotation(p, &former);
        if (mirrorLeftRight && document->mirrorPage(p, PDFTool::MirrorAxis::LeftRight))
            changed = true;
        if (mirrorTopBottom && document->mirrorPage(p, PDFTool::MirrorAxis::TopBottom))
            changed = true;
        bool noted[5] = {false, false, false, false, false};
        double before[5][4];
        if (recentreBoxes)
            for (int b = 0; b < 5; ++b)
                noted[b] = document->getPageBox(p, kTrfmPageBoxes[b], before[b]);
        if ((scaleX != 1 || scaleY != 1) && document->scalePage(p, &scaleX, &scaleY))
            changed = true;
        if (targetWidth > 0 && targetHeight > 0 &&
            document->scalePageToBox(p, targetWidth, targetHeight,
                                     fitBoxName ? fitBoxName : "MediaBox"))
            changed = true;
        if (recentreBoxes && changed) {
            for (int b = 0; b < 5; ++b) {
                if (!noted[b])
                    continue;
                double after[4];
                document->getPageBox(p, kTrfmPageBoxes[b], after);
                const double cx = (after[0] + after[2]) / 2, cy = (after[1] + after[3]) / 2;
                const double hw = (before[b][2] - before[b][0]) / 2;
                const double hh = (before[b][3] - before[b][1]) / 2;
                const double r[4] = {cx - hw, cy - hh, cx + hw, cy + hh};
                document->setPageBox(p, kTrfmPageBoxes[b], r);
            }
        }
        if (changed)
            ++count;
    }
    return count;
}

int TrfmTool::rotatePages(PDFTool* document, const PageRange& range, int rotationCode) {
    return transformPages(document, range, 1, 1, 0, 0, nullptr, rotationCode, {});
}

int TrfmTool::splitPages(PDFTool* document, const PageRange& range, int parts,
                         const double* sizes, int direction, int unit, int alternation) {
    if (!document)
        return 0;
    bind(document);
    clear();
    if (parts < 1 || !sizes) {
        trfmRefuse(document);
        return 0;
    }
    std::vector<double> points(static_cast<size_t>(parts));
    for (int i = 0; i < parts; ++i) {
        points[static_cast<size_t>(i)] = toPoints(sizes[i], unit);
        // The last part keeps the rest: only the sizes that are cut must be usable.
        if (i < parts - 1 && !(points[static_cast<size_t>(i)] >= kTrfmMinTile)) {
            trfmRefuse(document);
            return 0;
        }
    }
    const bool vertical = direction == 1;
    const bool r2l = document->getReadingDirection() == 2;
    int added = 0;
    for (int32_t p : collectPages(range)) {
        const bool mirrored = trfmMirrored(alternation, p);
        int32_t at = p + added;
        for (int i = 0; i + 1 < parts; ++i) {
            const double size = points[static_cast<size_t>(mirrored ? parts - 1 - i : i)];
            if (!document->splitSpread(at, size,
                                       vertical ? PDFTool::SpreadCut::Vertical
                                                : PDFTool::SpreadCut::Horizontal))
                break;
            ++added;
            at = trfmRemainderIndex(at, vertical, r2l);
        }
    }
    resetPageCount(document);
    return added;
}

int TrfmTool::splitPagesIntoTiles(PDFTool* document, const PageRange& range, double tileWidth,
                                  double tileHeight, int anchor, int unit, int alternation) {
    if (!document)
        return 0;
    bind(document);
    clear();
    const double tw = toPoints(tileWidth, unit), th = toPoints(tileHeight, unit);
    // A tile below 3 pt would divide by (almost) nothing and cut without end.
    if (!(tw >= kTrfmMinTile) || !(th >= kTrfmMinTile) || anchor < 0 || anchor > 3) {
        trfmRefuse(document);
        return 0;
    }
    const bool r2l = document->getReadingDirection() == 2;
    int added = 0;
    for (int32_t p : collectPages(range)) {
        const int32_t at = p + added;
        int a = anchor;
        if (trfmMirrored(alternation, p))
            a ^= 1; // left and right swap
        const bool partialBottom = a == 0 || a == 1;
        const bool partialLeft = a == 1 || a == 3;
        double trim[4];
        document->getPageBox(at, "TrimBox", trim);
        const double width = trim[2] - trim[0], height = trim[3] - trim[1];
        const int columnCuts = width > kTrfmMinTile ? int((width - kTrfmMinTile) / tw) : 0;
        const int rowCuts = height > kTrfmMinTile ? int((height - kTrfmMinTile) / th) : 0;
        int rows = 0;
        int32_t rest = at;
        for (int i = 0; i < rowCuts; ++i) {
            const double size = i == 0 && partialBottom ? height - rowCuts * th : th;
            if (!document->splitSpread(rest, size, PDFTool::SpreadCut::Horizontal))
                break;
            ++rows;
            rest = trfmRemainderIndex(rest, false, r2l);
        }
        added += rows;
        for (int32_t row = at + rows; row >= at; --row) {
            int32_t cut = row;
            for (int i = 0; i < columnCuts; ++i) {
                const double size = i == 0 && partialLeft ? width - columnCuts * tw : tw;
                if (!document->splitSpread(cut, size, PDFTool::SpreadCut::Vertical))
                    break;
                ++added;
                cut = trfmRemainderIndex(cut, true, r2l);
            }
        }
    }
    resetPageCount(document);
    return added;
}

int TrfmTool::removeProofColour(PDFTool* document, const PageRange& range,
                                const char* colourName) {
    if (!document || !colourName || !*colourName)
        return 0;
    bind(document);
    clear();
    const char* const from[1] = {colourName};
    const char* const to[1] = {"None"};
    int count = 0;
    // Each page's renaming asks which of its resources other pages show: one reading of the
    // pages answers them all, told of every page changed.
    PageReachRun reach(*document);
    for (int32_t p : collectPages(range)) {
        ++count;
        SColTable used;
        document->getUsedColors(&used, p, p);
        if (!used.find(colourName))
            continue;
        if (document->mapSpotNames(1, from, to, p, p)) {
            PageFilterParams params{p, true, false, nullptr, false, nullptr, true};
            document->filterPageContents(params);
        }
        reach.pageDone(p);
    }
    return count;
}
