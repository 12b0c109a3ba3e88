// The versioning report: page pairing, the stored view pictures and difference masks, and the
// report pages with their areas, links, outline entries and stored settings.
#include "tools/report/version_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/c_locale.h"
#include "base/checked_format.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/cos/pixel_buffer.h"
#include "pdf/cos/stream_data.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/report_page_writer.h"
#include "tools/report/compare_report.h"

namespace {

// Red marks the difference areas and the outline entries of pairs with a mask; green marks the
// entries of pairs without one.
const double kVersionRed[3] = {1, 0, 0};
const double kVersionGreen[3] = {0, 1, 0};

// The clamp keeps the value inside the 16.16 range before the conversion.
CosObj versionFixed(CosDoc cos, double v) {
    return CosNewFixed(cos, false, DoubleToFixed(std::clamp(v, -32767.0, 32767.0)));
}

// An absent entry or one of another type, even a real such as 8.0, reads as 0, which the decoders
// below reject as a size or bit depth.
int versionInt(CosObj dict, const char* key) {
    CosObj v = pdfDictGet(dict, key);
    return CosObjGetType(v) == CosInteger ? CosIntegerValue(v) : 0;
}

} // namespace

// A pair's pictures: the two view pictures and the mask, copied into the report, with their
// decoded samples where they decode.
struct VersionJob::PairImages {
    CosObj view1 = CosNewNull();
    CosObj view2 = CosNewNull();
    CosObj mask = CosNewNull();
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, mw = 0, mh = 0;
    std::vector<char> rgb1, rgb2, maskBits;
    bool maskDecoded = false;
    int32_t differing = 0; // the mask's "NPix"
    double box1[4] = {0, 0, 0, 0};
    double box2[4] = {0, 0, 0, 0};
    // The places of the three pictures on the overview page, kept because the links are added
    // after the detail pages are written.
    double place[3][4] = {};
    // One page for each area that is not empty, in the order of the areas; addOverviewLinks relies
    // on that order.
    std::vector<int32_t> detailPages;

    // The presence of a mask is what makes a pair count as different throughout the report.
    bool hasMask() const { return CosObjGetType(mask) == CosStream; }
};

// Adds to the pen the page that the links to the current pair's detail pages start from.
struct VersionJob::ReportState : ReportPen {
    int32_t overviewPage = 0;
};

// Compares two documents, walking both ranges in step. The job keeps pointers to the documents, so
// they must outlive it.
VersionJob::VersionJob(PDFTool& doc1, const PageRange& range1, PDFTool& doc2,
                       const PageRange& range2, const VersionOptions& options, int boxKind,
                       double resolution, bool ignoreImages)
    : options_(options), boxKind_(std::clamp(boxKind, 0, 4)), resolution_(resolution),
      ignoreImages_(ignoreImages), doc1_(&doc1), doc2_(&doc2), range1_(range1), range2_(range2) {}

// Compares versions that follow each other in one document: both pointers name the same one, and
// pagesPerVersion tells where each version begins.
VersionJob::VersionJob(PDFTool& doc, int32_t pagesPerVersion, const PageRange& range,
                       const VersionOptions& options, int boxKind, double resolution,
                       bool ignoreImages)
    : options_(options), boxKind_(std::clamp(boxKind, 0, 4)), resolution_(resolution),
      pagesPerVersion_(pagesPerVersion), ignoreImages_(ignoreImages), doc1_(&doc), doc2_(&doc),
      range1_(range), range2_(range) {}

VersionJob::~VersionJob() = default;

void VersionJob::setDifferenceColor(const double rgb[3]) {
    std::copy(rgb, rgb + 3, differenceColor_);
}

double VersionJob::differingShare(int32_t differing, int width, int height) {
    // The product is formed in double so that large sizes cannot overflow. With 500 differing
    // pixels in a picture of 500 x 400, the share is 0.25 percent; a picture without a size gives
    // 0.
    const double pixels = double(width) * double(height);
    return pixels > 0 ? differing * 100.0 / pixels : 0;
}

bool VersionJob::writeReport(const char* reportPath, const ReportFileOptions& options,
                             EqualPages equalPages) {
    const bool includeEqualPages = equalPages == EqualPages::Included;
    if (!reportPath || !*reportPath)
        return false;
    AnyInfo* info = doc1_->getInfo();
    bool saved = false;
    DURING
    ReportState s;
    PDFTool report(FilePath(), FilePath(reportPath), doc1_->getTempFolder(), info, nullptr, nullptr,
                   doc1_->getResourceFolder());
    // Any error already held by info, including one from earlier work, prevents the report from
    // being written.
    if (!(info && info->hasErrors())) {
        bool ok = s.open(report, options);
        if (ok) {
            // The page still open at the end has to be finished before saving; currentPage is
            // negative when no page was started.
            ok = s.loadTable() && writeReportBody(s, includeEqualPages) &&
                 (s.writer->currentPage() < 0 || s.writer->finishPage());
            s.writer->embedShownCJKFonts();
        }
        // The writer works on the report, so it is destroyed before the report is saved.
        s.writer.reset();
        // A report without pages is not saved and the result is false, for instance when no pair
        // has a mask and equal pages are left out.
        if (ok && report.numPages() >= 1)
            saved = report.save(PDFTool::Save::Full);
    }
    HANDLER
    if (info)
        info->addMessage(kInfoError, 204, nullptr, kInfoMergeEqual);
    saved = false;
    END_HANDLER
    return saved;
}

bool VersionJob::writeReportBody(ReportState& s, bool includeEqualPages) {
    int32_t page2 = range2_.first();
    int32_t page1 = 0;
    // With two documents the pages pair by position: ranges 3..5 and 10..12 give 3 with 10, 4 with
    // 11 and 5 with 12. Ranges of different length are refused before anything is written.
    if (pagesPerVersion_ <= 0) {
        if (range1_.count() != range2_.count())
            return false;
        page1 = range1_.first();
    } else {
        // Each page is paired with its counterpart in the first version: with 4 pages per version,
        // page 9 is compared with page 1 and not with page 5.
        page1 = page2 % pagesPerVersion_;
    }
    const int32_t n1 = doc1_->numPages(), n2 = doc2_->numPages();
    bool ok = true;
    // nextPage gives a negative page after the end of its range, which ends the loop; a page
    // beyond either document ends it as well, without counting as a failure.
    while (ok && page1 >= 0 && page2 >= 0 && page1 < n1 && page2 < n2) {
        ok = writePair(s, page1, page2, includeEqualPages);
        page2 = range2_.nextPage(page2);
        if (pagesPerVersion_ <= 0)
            page1 = range1_.nextPage(page1);
        else if (page2 >= 0)
            page1 = page2 % pagesPerVersion_;
    }
    return ok;
}

namespace {

// The stream under the page's "KRVS_Tools", copied into the report; null when absent.
CosObj versionLoadPageImage(PDFTool& doc, int32_t page, PDFTool& report, const char* key) {
    CosObj out = CosNewNull();
    DURING
    PageHolder holder(doc.getPDDoc(), page);
    CosObj tools = pdfDictGet(holder.obj(), "KRVS_Tools");
    // The type is tested at each level, so a page the versioning tool did not treat gives null
    // rather than an error.
    CosObj stream = CosObjGetType(tools) == CosDict ? pdfDictGet(tools, key) : CosNewNull();
    // A Cos object belongs to its document, so the stream has to be copied before the report can
    // refer to it.
    if (CosObjGetType(stream) == CosStream)
        out = pdfCopyObject(report.getCosDoc(), stream);
    HANDLER
    out = CosNewNull();
    END_HANDLER
    return out;
}

// The 8-bit RGB samples of a view picture (rows from the top); false when it does not decode.
bool versionDecodeView(CosObj stream, int& w, int& h, std::vector<char>& rgb) {
    bool ok = false;
    DURING
    CosObj d = CosStreamDict(stream);
    w = versionInt(d, "Width");
    h = versionInt(d, "Height");
    const int bits = versionInt(d, "BitsPerComponent");
    CosObj cs = pdfDictGet(d, "ColorSpace");
    // Only plain 8-bit RGB is accepted, because the pixel comparison takes three bytes per pixel.
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767 && bits == 8 && pdfNameIs(cs, "DeviceRGB")) {
        // The product is formed as size_t: at the largest size allowed, 32767 x 32767 x 3 exceeds
        // a 32-bit int.
        const size_t need = size_t(w) * size_t(h) * 3;
        ok = pdfReadStreamData(stream, rgb, need + 1) && rgb.size() >= need;
        if (ok)
            rgb.resize(need);
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

bool versionDecodeMask(CosObj stream, int& w, int& h, std::vector<char>& bits) {
    bool ok = false;
    DURING
    CosObj d = CosStreamDict(stream);
    w = versionInt(d, "Width");
    h = versionInt(d, "Height");
    if (w > 0 && h > 0 && w <= 32767 && h <= 32767) {
        // A mask shorter than its rows is not read past its end.
        const size_t need = size_t(w + 7) / 8 * size_t(h);
        ok = pdfReadStreamData(stream, bits, need + 1) && bits.size() >= need;
    }
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

// A copy of a view picture without its "Mask" entry, named for the detail pages.
CosObj versionWithoutMask(PDFTool& report, CosObj view) {
    CosObj copy = CosNewNull();
    DURING
    copy = pdfCopyStream(report.getCosDoc(), view);
    // The entry is removed from a copy, since the overview page goes on using the original picture
    // with its mask.
    pdfDictRemove(copy, "Mask");
    HANDLER
    copy = CosNewNull();
    END_HANDLER
    return copy;
}

} // namespace

// Returns true for a pair that was skipped as well as for one that was written; false stops the
// whole report.
bool VersionJob::writePair(ReportState& s, int32_t page1, int32_t page2, bool includeEqualPages) {
    PDFTool& report = *s.report;
    PairImages p;
    // The mask is read first and from the second document's page alone, so that equal pairs can be
    // passed over before their pictures are copied.
    p.mask = versionLoadPageImage(*doc2_, page2, report, "Difference");
    if (!p.hasMask() && !includeEqualPages)
        return true;
    p.view1 = versionLoadPageImage(*doc1_, page1, report, "ViewImage");
    p.view2 = versionLoadPageImage(*doc2_, page2, report, "ViewImage");
    // A missing view picture skips the pair without a message.
    if (CosObjGetType(p.view1) != CosStream || CosObjGetType(p.view2) != CosStream)
        return true;
    if (!writePairSummary(s, page1, page2))
        return false;
    // Taken after the summary, which starts the page, and before the detail pages move the writer
    // on.
    s.overviewPage = s.writer->currentPage();
    if (!writeOverview(s, p, page1, page2))
        return false;
    if (!p.hasMask())
        return true;
    // The decoding stops at the first failure. Equal sizes are part of the condition because the
    // difference map runs over both sample arrays with one width and height.
    const bool decoded = versionDecodeView(p.view1, p.w1, p.h1, p.rgb1) &&
                         versionDecodeView(p.view2, p.w2, p.h2, p.rgb2) &&
                         p.w1 == p.w2 && p.h1 == p.h2;
    // Views of different sizes cannot be diffed pixel by pixel: the mask itself is shown.
    if (!writeDetailPages(s, p, page1, page2, !decoded))
        return false;
    // The links come last, as their target pages must exist.
    return addOverviewLinks(s, p);
}

// Both the summary and each detail page begin here, so they share one heading; the settings are
// handed over as a callback for the page starter to run.
bool VersionJob::startPage(ReportState& s) {
    char title[64];
    formatC(title, sizeof title, "Tovanex Versioning Report %s", kVersion);
    return reportStartSettingsPage(*s.writer, s.font, s.encoding, title, s.date,
                                   [&] { return storeSettings(*s.report); });
}

bool VersionJob::storeSettings(PDFTool& report) {
    // The switches are stored only when on, so an absent key means off.
    return reportStoreSettings(report, "VersionReport", 12, [&](CosDoc cos, CosObj dict) {
        pdfDictPut(dict, "Reso", versionFixed(cos, resolution_));
        pdfDictPut(dict, "PgBox", cosnames::newName(cos, reportBoxName(boxKind_)));
        pdfDictPut(dict, "VMode", CosNewInteger(cos, false, options_.mode));
        if (ignoreImages_)
            pdfDictPut(dict, "IgnIma", CosNewBoolean(cos, false, true));
        if (options_.option4)
            pdfDictPut(dict, "Sepa", CosNewBoolean(cos, false, true));
        if (options_.option5)
            pdfDictPut(dict, "RemWhi", CosNewBoolean(cos, false, true));
        if (options_.option6)
            pdfDictPut(dict, "WhiKO", CosNewBoolean(cos, false, true));
        // The limit counts hundredths of a percent: 500 is stored as the fraction 0.05 and printed
        // as 5.0% in the summary.
        if (options_.overprint)
            pdfDictPut(dict, "OvpL", versionFixed(cos, options_.limit / 10000.0));
        pdfDictPut(dict, "Version", cosnames::newString(cos, kVersion));
        const std::string path1 = reportDocumentPath(*doc1_), path2 = reportDocumentPath(*doc2_);
        reportPutPath(cos, dict, "Path1", path1);
        reportPutPath(cos, dict, "Path2", path2);
    });
}

// Writes the text lines at the top of the pair's page. The inks are gathered from the second
// document, whose page holds the comparison's results.
bool VersionJob::writePairSummary(ReportState& s, int32_t page1, int32_t page2) {
    SColTable inks;
    inks.addProcessColors();
    doc2_->fillColorTable(&inks, page2, page2, InkOutput::Own);
    int textMode = 0;
    bool base = false;
    doc2_->readVersionInfo(page1, &inks, &textMode, &base);
    if (!startPage(s))
        return false;
    const int language = s.options->language;
    bool ok = true;
    PDFTool* docs[2] = {doc1_, doc2_};
    const int32_t pages[2] = {page1, page2};
    for (int i = 0; i < 2 && ok; ++i)
        ok = s.line(reportDocumentLine(language, *docs[i], i + 1, pages[i]));
    const int unit = s.options->resolutionUnit;
    // The resolution is kept in dots per inch; for unit 1 it is shown per centimetre, so 300
    // becomes 118.1.
    const double reso = unit == 1 ? resolution_ / 2.54 : resolution_;
    std::string settings = s.text("IDF_PDFR_COMPARE_BOX") + " " +
                           s.text(reportBoxTextKey(boxKind_)) + " - " +
                           s.text("IDS_PDFR_RESOLUTION") + formatC(" %.1lf ", reso) +
                           (unit == 0 ? "dpi" : unit == 1 ? "lcm" : "");
    if (options_.overprint) {
        const std::string tolerance = formatC("%.1lf%%", options_.limit / 100.0);
        const std::string fmt = s.text("IDF_PDFR_VER_OVERPRINT");
        // The buffer holds the pattern and the inserted text in full, with room to spare for the
        // terminator.
        std::vector<char> buf(fmt.size() + tolerance.size() + 16);
        checkedFormat(buf.data(), buf.size(), fmt.c_str(), {tolerance.c_str()});
        settings += " - " + std::string(buf.data());
    }
    if (ignoreImages_)
        settings += " - " + s.text("IDF_PDFR_VER_IGN_IMAGES");
    ok = ok && s.line(settings);
    const char* kindKey = options_.mode == 0   ? "IDF_PDFR_VER_ELEM"
                          : options_.mode == 1 ? "IDF_PDFR_VER_TEXT"
                                               : "IDF_PDFR_VER_NO_IMA";
    std::string layer = s.text("IDF_PDFR_VER_LAYER") + " " + s.text(kindKey);
    for (int i = 0; i < inks.getCount(); ++i) {
        const SColor* ink = inks.at(i);
        // Of the gathered inks, those with layer value 1 and a name are listed.
        if (ink && ink->getLayer() == 1 && ink->getName())
            layer += std::string(" - ") + ink->getName();
    }
    return ok && s.line(layer);
}

// Lays a grid over the box, joins neighbouring cells with differences along each row, and lets the
// area list combine these runs with areas from the rows below. Returns false only when the mask
// was not decoded; areas_ is empty then.
bool VersionJob::findDifferenceAreas(const PairImages& p, const double box[4]) {
    areas_.clear();
    if (!p.maskDecoded)
        return false;
    const double w = box[2] - box[0], h = box[3] - box[1];
    // Written as a negation so that a NaN is caught too. An empty box counts as success without
    // areas.
    if (!(w > 0) || !(h > 0))
        return true;
    // The number of cells is rounded and the cells are then stretched to fit: a box 10.4 cell
    // widths wide gets 10 slightly wider columns, so no strip is left over at the edge.
    const int columns =
        std::max(1, static_cast<int>(std::floor(w / CompareJob::kCellWidth + 0.5)));
    const int rows = std::max(1, static_cast<int>(std::floor(h / CompareJob::kCellHeight + 0.5)));
    const double cw = w / columns, ch = h / rows;
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(p.maskBits.data());
    for (int r = 0; r < rows; ++r) {
        // Rows go from the bottom up, so this is the lower edge of the row before, with half a
        // unit of tolerance. Areas that end below it cannot touch the current row, and start lets
        // add pass over those at the front of the list.
        const double previousBottom = box[1] + (r - 1) * ch - 0.5;
        int start = areas_.count();
        for (int i = 0; i < areas_.count(); ++i)
            if (!areas_.at(i).isEmpty() && areas_.at(i).y1 > previousBottom) {
                start = i;
                break;
            }
        DiffRegion run;
        for (int c = 0; c < columns; ++c) {
            const double clip[4] = {box[0] + c * cw, box[1] + r * ch, box[0] + (c + 1) * cw,
                                    box[1] + (r + 1) * ch};
            DiffRegion cell;
            cell.fromBitmask(bits, p.mw, p.mh, box, clip, 1);
            // An empty cell ends a run: the test fails, the run is stored and the empty cell takes
            // its place, so the next cell with differences starts a new one.
            if (!run.isEmpty() && !cell.isEmpty() &&
                run.isAdjacent(cell, cw, ch, DiffRegion::Adjacency::SideBySide)) {
                run.unite(cell);
                continue;
            }
            if (!run.isEmpty())
                areas_.add(run, cw, ch, start);
            run = cell;
        }
        // The run that reaches the last column has no following cell to end it and is stored here.
        if (!run.isEmpty())
            areas_.add(run, cw, ch, start);
    }
    areas_.compact();
    return true;
}

namespace {

// imageBox is the page area the whole picture stands for, and window the part of it to show in
// place. The overview passes the same box for both; the detail pages pass a smaller window.
bool versionDrawStream(PDFPageWriter& w, CosObj stream, const char* name, double place[4],
                       const double imageBox[4], const double window[4]) {
    if (CosObjGetType(stream) != CosStream)
        return false;
    PDFXImage image(ASAtomFromString(name), stream, nullptr);
    return w.drawImage(image, place, imageBox, window);
}

} // namespace

bool VersionJob::writeOverview(ReportState& s, PairImages& p, int32_t page1, int32_t page2) {
    PDFPageWriter& w = *s.writer;
    const char* box = reportBoxName(boxKind_);
    // A page without the chosen box is shown over the box it falls back to (CropBox, then
    // MediaBox), as the versioning tool compared it; cut to the media, as its views were drawn.
    doc1_->getShownPageBox(page1, box, p.box1);
    doc2_->getShownPageBox(page2, box, p.box2);
    // A box without width or height would give the layout and the mapping nothing to scale by, so
    // it counts as a failure.
    if (!(p.box1[2] > p.box1[0]) || !(p.box1[3] > p.box1[1]) || !(p.box2[2] > p.box2[0]) ||
        !(p.box2[3] > p.box2[1]))
        return false;
    if (p.hasMask()) {
        // maskDecoded must be set before the areas are searched, as findDifferenceAreas tests it.
        // A mask that does not decode gives no areas but is still drawn below.
        p.maskDecoded = versionDecodeMask(p.mask, p.mw, p.mh, p.maskBits);
        findDifferenceAreas(p, p.box2);
        DURING
        p.differing = versionInt(CosStreamDict(p.mask), "NPix");
        HANDLER
        p.differing = 0;
        END_HANDLER
    }
    // All three places are laid out from the second page's box.
    if (!layoutThreeImages(w, p.box2, p.place[0], p.place[1], p.place[2]))
        return false;
    bool ok = versionDrawStream(w, p.view1, "X1", p.place[0], p.box1, p.box1) &&
              versionDrawStream(w, p.view2, "X2", p.place[1], p.box2, p.box2);
    if (ok && p.hasMask()) {
        // The mask is painted in the current fill colour, so the difference colour is set just
        // before it and black restored for the labels.
        ok = w.setFillRGB(differenceColor_) &&
             versionDrawStream(w, p.mask, "Xd", p.place[2], p.box2, p.box2) && w.setFillGray(0);
    } else if (ok) {
        // The empty third place takes the second picture's lower edge and width.
        const double width = p.place[1][2] - p.place[1][0];
        p.place[2][1] = p.place[1][1];
        p.place[2][2] = p.place[2][0] + width;
        // The empty frame is lowered when it would stand taller than the second picture.
        if (p.place[2][3] - p.place[2][1] > p.place[1][3] - p.place[1][1])
            p.place[2][3] = p.place[2][1] + (p.place[1][3] - p.place[1][1]);
    }
    for (int i = 0; i < 3 && ok; ++i)
        ok = reportFramePicture(w, p.place[i], 1);
    const double f = reportLengthFactor(s.options->lengthUnit);
    const char* unit = reportLengthUnitText(s.options->lengthUnit);
    ok = ok &&
         reportPictureLabel(w, p.place[0],
                            formatC("[ 1 ] %.2lf x %.2lf %s", (p.box1[2] - p.box1[0]) * f,
                                    (p.box1[3] - p.box1[1]) * f, unit)) &&
         reportPictureLabel(w, p.place[1],
                            formatC("[ 2 ] %.2lf x %.2lf %s", (p.box2[2] - p.box2[0]) * f,
                                    (p.box2[3] - p.box2[1]) * f, unit));
    DURING
    CosObj d2 = CosStreamDict(p.view2);
    // The size is read from the dictionary here because the pictures are decoded only after the
    // overview is written. On an error the size stays 0, and the share prints as 0.
    p.w2 = versionInt(d2, "Width");
    p.h2 = versionInt(d2, "Height");
    HANDLER
    END_HANDLER
    const std::string share = formatC("%.3lf%%  =  %d", differingShare(p.differing, p.w2, p.h2),
                                      p.differing);
    std::string label;
    // The label goes by the stored pixel count, so a count that is absent or zero reads as a
    // match.
    if (p.differing < 1) {
        label = s.text("IDF_PDFR_VER_MATCH_RENDERED_CONTENT");
    } else {
        const std::string fmt = s.text("IDF_PDFR_VER_MISMATCH_RENDERED_CONTENT");
        std::vector<char> buf(fmt.size() + share.size() + 16);
        checkedFormat(buf.data(), buf.size(), fmt.c_str(), {share.c_str()});
        label = buf.data();
    }
    ok = ok && reportPictureLabel(w, p.place[2], label);
    if (ok && p.hasMask() && areas_.count() > 0) {
        ok = w.setStrokeRGB(kVersionRed);
        for (int i = 0; i < areas_.count() && ok; ++i) {
            const DiffRegion& a = areas_.at(i);
            const double area[4] = {a.x0, a.y0, a.x1, a.y1};
            // Each area is framed at the same relative place in all three pictures. Areas are in
            // the second page's coordinates, hence its box for the first picture as well.
            for (int k = 0; k < 3 && ok; ++k) {
                double r[4];
                reportMapRect(area, p.box2, p.place[k], r);
                ok = reportFramePicture(w, r, 0.5);
            }
        }
        ok = ok && w.setStrokeGray(0);
    }
    if (!ok)
        return false;
    // Page numbers count from 0 inside the job and from 1 in the report's text.
    const std::u16string title = reportOutlineTitle(*s.table, "IDS_PDFR_PAGENUM", page2 + 1);
    return s.report->addOutline(title.c_str(), w.currentPage(),
                                p.hasMask() ? kVersionRed : kVersionGreen,
                                PDFTool::OutlinePageMode::UseOutlines);
}

// Writes a page for each area, showing the same enlarged part of both views and of their
// difference. maskAsPicture must be set unless both views decoded to equal sizes, since the
// difference map reads both arrays by the first view's size.
bool VersionJob::writeDetailPages(ReportState& s, PairImages& p, int32_t page1, int32_t page2,
                                  bool maskAsPicture) {
    PDFTool& report = *s.report;
    PDFPageWriter& w = *s.writer;
    CosObj plain1 = versionWithoutMask(report, p.view1);
    CosObj plain2 = versionWithoutMask(report, p.view2);
    CosObj third = p.mask;
    bool ok = true;
    if (!maskAsPicture) {
        // The grey difference of the two views: summed component differences, capped.
        std::vector<uint8_t> gray(size_t(p.w1) * size_t(p.h1));
        pixelDiffMap(p.w1, p.h1, 3, reinterpret_cast<const uint8_t*>(p.rgb1.data()),
                     reinterpret_cast<const uint8_t*>(p.rgb2.data()), gray.data());
        PDFCSpace space;
        space.setDeviceSpace(2);
        PDFXImage xg(report.getCosDoc(), p.w1, p.h1, gray.data(), &space, 8, true, 1, 100);
        // The object is kept in a variable outside this block, so that it can be drawn after the
        // image wrapper is gone.
        third = xg.object();
        ok = CosObjGetType(third) == CosStream;
    }
    const double* box = p.box2;
    // The pixel size comes from whichever picture stands in the third place.
    const int pw = maskAsPicture ? p.mw : p.w1, ph = maskAsPicture ? p.mh : p.h1;
    for (int i = 0; i < areas_.count() && ok; ++i) {
        const DiffRegion& a = areas_.at(i);
        if (a.isEmpty())
            continue;
        ok = startPage(s) && w.setStrokeRGB(kVersionRed);
        // Noted once per area that is not empty, right after its page is started, to keep this
        // list in step with the areas.
        p.detailPages.push_back(w.currentPage());
        const double area[4] = {a.x0, a.y0, a.x1, a.y1};
        // The page units covered by one pixel: a box 595 wide shown by 1190 pixels gives 0.5.
        const double px = pw > 0 ? (box[2] - box[0]) / pw : 1;
        const double py = ph > 0 ? (box[3] - box[1]) / ph : 1;
        double win[4];
        reportDetailWindow(area, box, px, py, win);
        double place[3][4];
        ok = ok && layoutThreeImages(w, win, place[0], place[1], place[2]);
        // The base page's window: the same place relative to its own box.
        const double win1[4] = {win[0] - box[0] + p.box1[0], win[1] - box[1] + p.box1[1],
                                win[2] - box[0] + p.box1[0], win[3] - box[1] + p.box1[1]};
        // The fill colour affects the mask, which is painted with it; the grey difference picture
        // brings its own samples.
        ok = ok && versionDrawStream(w, plain1, "X1", place[0], p.box1, win1) &&
             versionDrawStream(w, plain2, "X2", place[1], box, win) &&
             w.setFillRGB(differenceColor_) &&
             versionDrawStream(w, third, maskAsPicture ? "Xd" : "Xg", place[2], box, win) &&
             w.setFillGray(0);
        for (int k = 0; k < 3 && ok; ++k)
            ok = reportFramePicture(w, place[k], 1);
        const double f = reportLengthFactor(s.options->lengthUnit);
        ok = ok && w.setStrokeGray(0) &&
             reportPictureLabel(w, place[0], formatC("[ 1 ]  -  %d", page1 + 1)) &&
             reportPictureLabel(w, place[1], formatC("[ 2 ]  -  %d", page2 + 1)) &&
             reportPictureLabel(
                 w, place[2],
                 s.text("IDF_PDFR_ERRORS") + formatC(" %d ", a.count) + s.text("IDF_PDFR_PIXEL") +
                     formatC("   %.2lf x %.2lf %s", (a.x1 - a.x0) * f, (a.y1 - a.y0) * f,
                             reportLengthUnitText(s.options->lengthUnit)));
    }
    return ok;
}

bool VersionJob::addOverviewLinks(ReportState& s, const PairImages& p) {
    PDFTool& report = *s.report;
    // The link's destination is the whole detail page, in A4 or Letter size as the options say.
    const double full[4] = {0, 0, s.options->a4 ? 595.275 : 612, s.options->a4 ? 841.89 : 792};
    bool ok = true;
    // Areas and detail pages are walked backwards together, and k moves only for an area that is
    // not empty. With three areas, the second empty, and detail pages 4 and 5, the third area
    // links to 5 and the first to 4.
    int k = static_cast<int>(p.detailPages.size());
    for (int i = areas_.count() - 1; i >= 0 && ok; --i) {
        if (areas_.at(i).isEmpty() || k <= 0)
            continue;
        const int32_t target = p.detailPages[size_t(--k)];
        const DiffRegion& a = areas_.at(i);
        const double area[4] = {a.x0, a.y0, a.x1, a.y1};
        for (int n = 0; n < 3 && ok; ++n) {
            double r[4];
            reportMapRect(area, p.box2, p.place[n], r);
            // The link reaches one point beyond the red frame on every side, which makes small
            // areas easier to click.
            const double from[4] = {r[0] - 1, r[1] - 1, r[2] + 1, r[3] + 1};
            ok = report.addFitRLink(s.overviewPage, from, target, full, nullptr);
        }
    }
    return ok;
}
