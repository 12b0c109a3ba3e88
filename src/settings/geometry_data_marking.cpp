// The geometry model's proof marking: split parts and tiles outlined in the proof colour on the
// selected pages, tiles numbered across the run with their size, so that a proof print shows
// where the pages will be cut.
#include "settings/geometry_data.h"

#include <cstdio>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/page_box_set.h"
#include "settings/split_data.h"
#include "toolui/report_list.h"
#include "toolui/tool_run_context.h"

namespace {

constexpr int kGeoLabelBytes = 128;
// A remainder below this (points) makes no extra tile.
constexpr double kGeoTileSlack = 3;

} // namespace

// The pointer is borrowed from proofColors_, so callers do not delete it. A missing or empty table
// gives nullptr.
SColor* GeometryData::proofColour() const {
    return proofColors_ && proofColors_->getCount() > 0 ? proofColors_->at(0) : nullptr;
}

// Common frame of the marking and removal runs: it opens the document, lets mark work on it, saves
// and frees it if it came from a file, then reports. With no document, context, box set or
// selected page, mark is not called and the count stays 0.
int GeometryData::proofColourRun(
    const char* file, FileRange keepRange, const char* doneKey,
    const std::function<int(PDFTool& document, const PageRange& range)>& mark) {
    // A copy, because OpenRunDocument may refit it to the page count of the opened file; the
    // model's own selection must not change with it.
    PageRange range = pageRange();
    PDFTool* document = OpenRunDocument(file, range, keepRange);
    const bool separate = document && document != tool_.get();
    int count = 0;
    if (document && context_ && boxSet_ && range.count() > 0) {
        restoreFullImages(document);
        count = mark(*document, range);
    }
    // Called even when mark was skipped, since an opened file object has to be freed here.
    finishRunDocument(document, separate);
    if (!context_)
        return count;
    // Read after the save, so that an error raised while writing the file also suppresses the done
    // line.
    const int errors = context_->info()->errors();
    // Only a run on the bound document clears the list; in a file run the lines of earlier files
    // stay.
    ShowMessages({.clearList = !file});
    if (errors == 0)
        addLine(kReportInfo, doneKey, {count});
    return count;
}

// The result counts frames, not pages: three pages split into two parts give up to 6.
int GeometryData::MarkSplitParts(const char* file, FileRange keepRange) {
    return proofColourRun(
        file, keepRange, "IDS_GeoApplyColor", [&](PDFTool& run, const PageRange& range) {
            PDFTool* document = &run;
            int count = 0;
            const double width = ConvertLength(proofWidth, lengthUnit_, kUnitPoint);
            const double dash = proofDash ? 2 * width : 0;
            const double labelSize = proofLabels ? proofSize : 0;
            // An index outside the three fonts falls back to the first.
            const char* font = proofFonts[proofFont >= 0 && proofFont < 3 ? proofFont : 0].c_str();
            for (int k = 0; k < range.count(); ++k) {
                const int page = range.pageAt(k);
                double bleed[4], media[4];
                document->getPageBox(page, "BleedBox", bleed);
                document->getPageBox(page, "MediaBox", media);
                for (int part = 0; part < GetSplitCount(); ++part) {
                    double rect[4];
                    GetSplitPartRectPt(document, page, rect, part);
                    // The part's rectangle is passed in place of the TrimBox and only the trim
                    // frame is switched on, so the outline follows the part.
                    if (boxSet_->drawBoxFrames(document, page, proofColour(), 1, width, dash, font,
                                               labelSize, lengthUnit_, {.trim = true}, rect, bleed,
                                               media))
                        ++count;
                }
            }
            return count;
        });
}

// Tiles are numbered from the top row down and from left to right, and count runs on from page to
// page, so a number occurs once in the document.
int GeometryData::MarkTiles(const char* file, FileRange keepRange) {
    return proofColourRun(
        file, keepRange, "IDS_GeoApplyColor", [&](PDFTool& run, const PageRange& range) {
            PDFTool* document = &run;
            int count = 0;
            SColor* colour = proofColour();
            const double width = ConvertLength(proofWidth, lengthUnit_, kUnitPoint);
            const double dash = proofDash ? 2 * width : 0;
            const double labelSize = proofLabels ? proofSize : 0;
            const char* font = proofFonts[proofFont >= 0 && proofFont < 3 ? proofFont : 0].c_str();
            const double tw = ConvertLength(tileWidth, lengthUnit_, kUnitPoint);
            const double th = ConvertLength(tileHeight, lengthUnit_, kUnitPoint);
            const double one = 1;
            // The size test keeps the divisions below from a zero or negative tile.
            for (int k = 0; k < range.count() && tw > 0 && th > 0; ++k) {
                const int page = range.pageAt(k);
                double trim[4];
                document->getPageBox(page, "TrimBox", trim);
                // Index of the last column. With tiles 200 wide, a trim width of 602 gives 599 /
                // 200 = 2, so three columns, the last 202 wide; a width of 604 gives 3, so a
                // fourth column 4 wide.
                const int nx = static_cast<int>((trim[2] - trim[0] - kGeoTileSlack) / tw);
                const int ny = static_cast<int>((trim[3] - trim[1] - kGeoTileSlack) / th);
                // A page whose contents cannot be enclosed gets no tiles and uses up no numbers.
                if (!document->encloseContents(page))
                    continue;
                bool pageFailed = false;
                for (int i = 0; i <= ny && !pageFailed; ++i) {
                    const double y1 = trim[3] - i * th;
                    // The last row ends on the trim edge itself and so takes up the remainder; the
                    // last column does the same.
                    const double y0 = i == ny ? trim[1] : y1 - th;
                    for (int j = 0; j <= nx; ++j) {
                        const double x0 = trim[0] + j * tw;
                        const double x1 = j == nx ? trim[2] : x0 + tw;
                        const double rect[4] = {x0, y0, x1, y1};
                        if (!document->addRectToContents(page, colour, rect, nullptr, &one, &width,
                                                         &dash)) {
                            // The break leaves the row only; the flag also ends the loop over the
                            // rows. The run then goes on with the next page.
                            pageFailed = true;
                            break;
                        }
                        // Raised before the label is written, so labels start at 1 and a tile
                        // whose label fails still counts.
                        ++count;
                        if (labelSize > 0.5) {
                            char label[kGeoLabelBytes + 1] = {0};
                            snprintf(label, kGeoLabelBytes, "%d) %.1lf x %.1lf %s", count,
                                     ConvertLength(x1 - x0, kUnitPoint, lengthUnit_),
                                     ConvertLength(y1 - y0, kUnitPoint, lengthUnit_),
                                     UnitName(lengthUnit_));
                            // The text sits inside the tile's upper left corner: with label size
                            // 10 and line width 1 it starts 3.5 right of the left edge and 13
                            // below the top.
                            const double x = x0 + 0.3 * labelSize + 0.5 * width;
                            const double y = y1 - 1.2 * labelSize - width;
                            if (!document->addTextToContents(page, colour, font,
                                                             PDFTool::TextEncoding::WinAnsi,
                                                             &labelSize, label, &x, &y, &one)) {
                                pageFailed = true;
                                break;
                            }
                        }
                    }
                }
                if (colour)
                    colour->validate();
            }
            return count;
        });
}

void GeometryData::MarkSplitPartsFiles(const char* const* files, int n, FileRange keepRange) {
    runFileList(files, n, [&](const char* file) { MarkSplitParts(file, keepRange); });
}

// Numbering starts again at 1 in each file, because the count belongs to a single MarkTiles call.
void GeometryData::MarkTilesFiles(const char* const* files, int n, FileRange keepRange) {
    runFileList(files, n, [&](const char* file) { MarkTiles(file, keepRange); });
}
