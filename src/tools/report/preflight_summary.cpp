// The parts of the preflight report that present the findings and the run's own data: the
// result rows, the problem lists with their links into the checked document, the ink-coverage
// table, the job data block and the first page's thumbnail.
#include "tools/report/preflight_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/code_page.h"
#include "base/file_path.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "pdf/doc/sep_raster.h"
#include "tools/report/report_text.h"

namespace {

// "%d", or "-" for 0.
std::string countText(int n) {
    return n == 0 ? std::string("-") : std::to_string(n);
}

// Turns a fraction into whole percent, rounding halves up: 0.125 becomes 13. Negative values give
// 0, and the upper bound keeps the cast within int and the text short enough for the callers'
// 16-byte cells.
int roundedPercent(double fraction) {
    const double v = std::floor(fraction * 100 + 0.5);
    return v < 0 ? 0 : v > 100000 ? 100000 : static_cast<int>(v);
}

} // namespace

// Builds one table row from five writeLine calls: the name, then the error, warning, fixed and
// info counts, with -1 in the last call to end the row. summaryRect may be null; otherwise it
// receives the area that writeGroupDetails later turns into a link.
bool PreflightMaker::writeGroupSummary(int group, const char* nameKey, double summaryRect[4]) {
    if (!store_ || !writer())
        return false;
    const int e = store_->countGroupSeverity(group, kSevError, MessageCount::Rects);
    const int w = store_->countGroupSeverity(group, kSevWarning, MessageCount::Rects);
    const int f = store_->countGroupSeverity(group, kSevFixed, MessageCount::Rects);
    const int i = store_->countGroupSeverity(group, kSevInfo, MessageCount::Rects);
    // The most serious finding picks the mark, and fixed findings outrank plain information: no
    // errors or warnings, 2 fixed and 5 infos give kMarkFixed. A group without findings gets
    // kMarkInfo.
    const int mark = e > 0 ? kMarkError : w > 0 ? kMarkWarning : f == 0 ? kMarkInfo : kMarkFixed;
    const std::string name = text(nameKey);
    bool ok = writeLine(name.c_str(), mark, nullptr, 5, 90, summaryRect);
    // A tab line's rectangle has no width: the row's text is its extent.
    if (summaryRect)
        summaryRect[2] = summaryRect[0] + writer()->textWidth(name.c_str(),
                                                              static_cast<int>(name.size())) +
                         fontSize;
    ok = ok && writeLine(countText(e).c_str(), kMarkNone, nullptr, 9, 90, nullptr);
    ok = ok && writeLine(countText(w).c_str(), kMarkNone, nullptr, 13, 90, nullptr);
    ok = ok && writeLine(countText(f).c_str(), kMarkNone, nullptr, 17, 90, nullptr);
    ok = ok && writeLine(countText(i).c_str(), kMarkNone, nullptr, -1, 90, nullptr);
    // Grows the area by 2 units below and above, after the text width has been set, to give the
    // link some margin around the row.
    if (summaryRect) {
        summaryRect[1] -= 2;
        summaryRect[3] += 2;
    }
    return ok;
}

// Turns the pages of a run into a compact list. It needs at least one message, in ascending page
// order. Stored pages count from 0 and are printed from 1, so pages 0, 1, 2 and 4 become "1-3,5".
std::string PreflightMaker::pageListOf(ReportMessage* const* run, int count) {
    std::string list = std::to_string(run[0]->page + 1);
    bool cut = false;
    for (int k = 1; k < count; ++k) {
        const int p = run[k - 1]->page, q = run[k]->page;
        if (q == p)
            continue;
        if (q == p + 1) {
            // Inside a range nothing is written as long as the next page follows on; only the last
            // page of the range is appended. For pages 0, 1, 2 the step at page 1 is skipped and
            // the step at page 2 adds "-3".
            if (k + 1 < count && run[k + 1]->page == q + 1)
                continue;
            list += "-" + std::to_string(q + 1);
        } else {
            list += "," + std::to_string(q + 1);
        }
        // An overlong list is dropped altogether in favour of the number of messages in the run,
        // for example " (250 x)".
        if (list.size() > 399) {
            cut = true;
            break;
        }
    }
    char tail[64];
    if (cut) {
        std::snprintf(tail, sizeof tail, " (%d x)", count);
        return tail;
    }
    return " (" + text("IDS_PDFR_PAGE") + " " + list + ")";
}

// Writes one line per run of equal messages and adds two kinds of links: from each line to the
// finding's page in the checked document, and from the group's summary row to this list. A group
// without messages succeeds without output, so its summary row gets no link.
bool PreflightMaker::writeGroupDetails(int group, const char* nameKey, PDFTool& report,
                                       PDFTool& checked, const double summaryRect[4]) {
    if (!store_ || !writer())
        return false;
    const int d = store_->countGroupMessages(group);
    if (d == 0)
        return true;
    bool ok = true;
    // Up to four messages must fit together with the heading, so 3 messages ask for 5 lines. A
    // longer list may start with 5 lines left and run on, which keeps the heading from standing
    // alone at the page end.
    if (linesLeft() < (d <= 4 ? d + 2 : 5))
        ok = beginPage();
    // Taken after the possible page break and before the heading is written, so that the link
    // target starts at the heading on the right page.
    const int listPage = writer()->currentPage();
    const double listTop = writer()->cursorY() + fontSize;
    ok = ok && writeHeading(text(nameKey).c_str(), fontSize) && setBodyFont(fontSize);

    std::vector<ReportMessage*> messages(static_cast<size_t>(d));
    const int n = store_->collectGroup(group, messages.data(), d);
    const int pages = checked.numPages();
    for (int start = 0; ok && start < n;) {
        int end = start + 1;
        // Only neighbours are merged, so equal messages become one line only if collectGroup
        // delivers them next to each other.
        while (end < n && messages[static_cast<size_t>(end)]->equals(*messages[static_cast<size_t>(start)]))
            ++end;
        const ReportMessage& first = *messages[static_cast<size_t>(start)];
        std::string line = first.text();
        int rects = 0;
        // The number after "#" is the total over the run: two messages with 3 and 4 rectangles
        // show "#7".
        for (int k = start; k < end; ++k)
            rects += messages[static_cast<size_t>(k)]->rectCount();
        if (rects > 0)
            line += " #" + std::to_string(rects);
        // A negative page marks a finding that belongs to no page, and in a one-page document the
        // page number would tell nothing.
        if (pages > 1 && first.page >= 0)
            line += pageListOf(messages.data() + start, end - start);
        double lineRect[4] = {0, 0, 0, 0};
        ok = writeLine(line.c_str(), severityOrZero(first.severity), nullptr, -1, 90, lineRect);
        // The link leads to the first rectangle of the run's first message, or to the page's crop
        // box if that message has none. The upper bound keeps the page number within the checked
        // document.
        if (ok && first.page >= 0 && first.page < pages) {
            double target[4];
            if (first.rectCount() > 0)
                first.getRects(target, 1, 0);
            else
                checked.getPageBox(first.page, "CropBox", target);
            // The width is forced to at least 1 unit, so that a line rectangle without width still
            // gives an area to click.
            const double from[4] = {lineRect[0], lineRect[1] - 2, std::max(lineRect[2], lineRect[0] + 1),
                                    lineRect[3] + 2};
            report.addLinkAnnot(writer()->currentPage(), from, first.page, target, &checked);
        }
        start = end;
    }
    // Summary rows are taken to be on report page 0. If the list ran on to another page, the
    // cursor no longer belongs to listPage, so the target band then reaches down to the bottom
    // margin.
    if (ok && summaryRect && listPage >= 0) {
        const double bottom = writer()->currentPage() == listPage ? writer()->cursorY()
                                                                  : kBottomMargin;
        const double band[4] = {0, bottom, paperWidth, listTop};
        report.addLinkAnnot(0, summaryRect, listPage, band, nullptr);
    }
    return ok;
}

// Writes a row per page and a column per separated ink, with a colour swatch above each column.
// Courier and cells of four characters keep the columns aligned. Returns false when there is no
// coverage data.
bool PreflightMaker::writeInkCoverage(PDFTool& report) {
    (void)report;
    if (!writer() || coverage.empty())
        return false;
    bool ok = true;
    if (linesLeft() < std::min(pageCount_ + 2, 6))
        ok = beginPage();
    ok = ok && setBodyFont(fontSize) && writeLine("", kMarkNone, nullptr, -1, 0, nullptr);
    const std::string heading = text("IDS_PDFR_INK_COVERAGE") + " (%)";
    ok = ok && writeLine(heading.c_str(), kMarkNone, nullptr, -1, 90, nullptr);

    // The columns hold pointers obtained from this table, so it has to stay alive until the last
    // row is written.
    SColTable inks(20);
    collectPageInks(inks, pageCount_, DieLines::Unmarked);
    std::vector<SColor*> columns;
    for (int i = 0; i < inks.getCount(); ++i)
        if (inks.at(i) && inks.at(i)->getOutput() == kOutputSeparate && inks.at(i)->getName())
            columns.push_back(inks.at(i));
    // Up to 16 columns are set at size 11; beyond that the type shrinks to keep the same total
    // width, so 22 columns get size 8.
    double tableSize = 11;
    if (columns.size() > 16)
        tableSize = 11.0 * 16 / static_cast<double>(columns.size());
    auto tableFont = [&] { return writer()->setFont("Courier", tableSize, encodingName); };
    auto headerRow = [&] {
        // The four blanks measure one cell in the table font, so each swatch steps by exactly the
        // width of a number cell. The tab stop is the one the rows use.
        bool done = tableFont() && writer()->showText("    ", 0, 4);
        const double w = writer()->textWidth("    ", 4);
        done = done && writer()->tabTo(3);
        double x = writer()->cursorX();
        const double y = writer()->cursorY();
        for (SColor* ink : columns) {
            double cmyk[4] = {0, 0, 0, 1};
            ink->getCMYK(cmyk);
            done = done && writer()->setFillCMYK(cmyk) && writer()->fillRect(x, y, w * 0.75, w * 0.3);
            x += w;
        }
        // Back to black, as the text that follows would otherwise take the fill colour of the last
        // swatch.
        return done && writer()->setFillGray(0) && writer()->newLine();
    };
    ok = ok && headerRow();
    // Kept per column, because an ink counts only on pages whose raster has a channel for it. With
    // 0.2 and 0.4 on two of five pages, the document row shows 30.
    std::vector<double> sums(columns.size(), 0);
    std::vector<int> counts(columns.size(), 0);
    for (int p = 0; ok && p < pageCount_ && p < static_cast<int>(coverage.size()); ++p) {
        const SepRaster* raster = coverage[static_cast<size_t>(p)].get();
        if (!raster || !raster->channels())
            continue;
        // A new page repeats the swatches, without which the columns could not be told apart.
        if (writer()->cursorY() - tableSize < writer()->bottomLimit())
            ok = beginPage() && headerRow();
        const int channels = raster->channelsPerPixel();
        // At least one element, so that data() points to real storage even if the raster reports
        // no channels.
        std::vector<double> means(static_cast<size_t>(std::max(channels, 1)), 0);
        raster->channelMeans(means.data());
        std::string row = format("IDS_PDFR_PAGENUM", {p + 1});
        ok = ok && tableFont() && writer()->showText(row.c_str(), 0, static_cast<int>(row.size())) &&
             writer()->tabTo(3);
        std::string cells;
        for (size_t c = 0; c < columns.size(); ++c) {
            const int index = raster->channels()->indexOf(columns[c]->getName());
            // A dash means that the page has no channel for this ink, unlike a 0 for a channel
            // without coverage. It is four characters wide like the numbers and leaves sums and
            // counts alone.
            if (index < 0 || index >= channels) {
                cells += "  - ";
                continue;
            }
            double v = means[static_cast<size_t>(index)];
            // Traces of ink show as 1 instead of vanishing: 0.002 would round to 0. The sum below
            // uses the unraised mean, so the document value is not inflated.
            if (v > 0 && v < 0.01)
                v = 0.01;
            char cell[16];
            std::snprintf(cell, sizeof cell, "%3d ", roundedPercent(v));
            cells += cell;
            sums[c] += means[static_cast<size_t>(index)];
            ++counts[c];
        }
        ok = ok && writer()->showText(cells.c_str(), 0, static_cast<int>(cells.size())) &&
             writer()->newLine();
    }
    // For a single page this row would only repeat the one above.
    if (ok && pageCount_ > 1) {
        const std::string name = text("IDS_PDFR_NAME_DOCUMENT");
        std::string cells;
        for (size_t c = 0; c < columns.size(); ++c) {
            // With one page the sum already is the mean, and with none it is 0, so there is no
            // division by zero.
            const double mean = counts[c] > 1 ? sums[c] / counts[c] : sums[c];
            char cell[16];
            std::snprintf(cell, sizeof cell, "%3d ", roundedPercent(mean));
            cells += cell;
        }
        ok = tableFont() && writer()->showText(name.c_str(), 0, static_cast<int>(name.size())) &&
             writer()->tabTo(3) &&
             writer()->showText(cells.c_str(), 0, static_cast<int>(cells.size())) &&
             writer()->newLine();
    }
    // The font is reset before ok is looked at, so the body font is restored even after a failed
    // row.
    return setBodyFont(fontSize) && ok;
}

bool PreflightMaker::writeJobData(const ReportJobData& job) {
    if (!writer())
        return false;
    bool ok = writeHeading(text("IDS_PDFR_JOBDATA").c_str(), 14) && setBodyFont(fontSize);
    // The pointers are borrowed from job, and the table order is the print order. A null pointer
    // marks a field that was not given, and its row is left out.
    const std::pair<const char*, const std::u16string*> rows[] = {
        {"IDS_PDFR_JOBNAME", job.jobName.get()},
        {"IDS_PDFR_JOBNUMBER", job.jobNumber.get()},
        {"IDS_PDFR_CUSTOMERNAME", job.customerName.get()},
        {"IDS_PDFR_CUSTOMERJOBNAME", job.customerJobName.get()},
        {"IDS_PDFR_CUSTOMERJOBNUMBER", job.customerJobNumber.get()},
    };
    for (const auto& row : rows) {
        if (!ok || !row.second)
            continue;
        const std::string shown = reportTextOf(utf16ToWide(*row.second));
        ok = writeLine(text(row.first).c_str(), kMarkNone, nullptr, 6, 90, nullptr) &&
             writeLine(shown.c_str(), kMarkNone, nullptr, -1, 90, nullptr);
    }
    if (ok && job.winding > 0) {
        ok = writeLine(text("IDS_PDFR_WINDING").c_str(), kMarkNone, nullptr, 6, 90, nullptr);
        // The cursor is read between label and number, since the picture has to stand beside the
        // number on the same line.
        const double x = writer()->cursorX(), y = writer()->cursorY();
        ok = ok && writeLine(std::to_string(job.winding).c_str(), kMarkNone, nullptr, -1, 90,
                             nullptr);
        // The picture is an extra: its result is ignored, so an icon that cannot be loaded does
        // not fail the job data block.
        if (ok && !iconsPath.empty())
            drawWindingPicture(job.winding, x + 35, y + 0.8 * fontSize);
    }
    return ok && writeLine("", kMarkNone, nullptr, -1, 0, nullptr);
}

// Puts the view image of the first checked page on report page 0, with a thin black frame. Returns
// false without drawing if there is no usable image.
bool PreflightMaker::placeThumbnail(PDFTool& checked, PDFTool& report) {
    std::unique_ptr<PDFViewImage> view = checked.loadViewImage(0);
    if (!view || view->width() <= 0 || view->height() <= 0 || view->pixels().empty())
        return false;
    const int components = view->components();
    // Only 1, 3 or 4 components are accepted; any other layout ends the call before the report is
    // touched.
    const int colorType = components == 1 ? 1 : components == 3 ? 3 : components == 4 ? 4 : 0;
    if (colorType == 0)
        return false;
    // The longer side becomes 150 units and the other keeps the proportion: 600 x 800 pixels give
    // 112.5 x 150. The box ends 50 units left of the media box's right edge.
    const double longer = std::max(view->width(), view->height());
    const double w = 150.0 * view->width() / longer, h = 150.0 * view->height() / longer;
    double media[4];
    report.getPageBox(0, "MediaBox", media);
    const double rect[4] = {media[2] - 50 - w, thumbnailBottom, media[2] - 50, thumbnailBottom + h};
    // The rectangle clips; the matrix maps the image's unit square onto it.
    const double matrix[6] = {w, 0, 0, h, rect[0], rect[1]};
    const bool placed = report.addImage(0, rect, matrix, view->width(), view->height(), colorType,
                                        8, view->pixels().data());
    const double width = 0.5, tint = 1, dash = 0;
    SColor black("Black", kColorNormal, 0, nullptr, 0);
    // The frame is drawn even if the image could not be placed; placed is tested last so that the
    // failure still reaches the caller.
    return report.addRectToContents(0, &black, rect, nullptr, &tint, &width, &dash) && placed;
}

// Takes the picture for a winding number from the second page of the icons document and draws it
// with its top left corner at the given point. Returns false if the document, the page or the
// image is not usable.
bool PreflightMaker::drawWindingPicture(int winding, double left, double top) {
    if (!reportTool_ || !writer())
        return false;
    AnyInfo info;
    PDFTool icons(FilePath(iconsPath.c_str()), &info);
    if (info.hasErrors() || icons.numPages() < 2)
        return false;
    char name[32];
    // The images are found by resource name: winding 3 looks for "xc3".
    std::snprintf(name, sizeof name, "xc%d", winding);
    std::unique_ptr<PDFXObject> picture;
    double width = 0, height = 0;
    DURING
    PageHolder page(icons.getPDDoc(), 1);
    CosObj xobjects = pdfDictGet(pdfDictGet(page.obj(), "Resources"), "XObject");
    // Without an XObject dictionary a null object stands in, which fails the stream test below
    // instead of being searched as a dictionary.
    CosObj image = CosObjGetType(xobjects) == CosDict ? pdfDictGet(xobjects, name) : CosNewNull();
    if (CosObjGetType(image) == CosStream && pdfNameIs(pdfDictGet(image, "Subtype"), "Image")) {
        width = pdfGetNumber(pdfDictGet(image, "Width"));
        height = pdfGetNumber(pdfDictGet(image, "Height"));
        // Both sizes must be positive, as the height is a divisor later on. The image is copied
        // into the report's Cos document because a Cos object belongs to its own document and
        // cannot be referenced from another.
        if (width > 0 && height > 0)
            picture = std::make_unique<PDFXObject>(ASAtomFromString(name),
                                                   pdfCopyObject(reportTool_->getCosDoc(), image));
    }
    // An exception raised while reading or copying ends here; clearing the picture turns it into a
    // plain false result.
    HANDLER
    picture.reset();
    END_HANDLER
    if (!picture)
        return false;
    // The height is fixed at 35 units and the width follows the image: 200 x 100 pixels give 70 x
    // 35. The y axis points up, hence top - h for the lower edge.
    const double h = 35, w = 35 * width / height;
    double target[4] = {left, top - h, left + w, top};
    const double pixels[4] = {0, 0, width, height};
    return writer()->drawImage(*picture, target, pixels, pixels);
}
