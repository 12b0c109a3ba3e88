// TrfmTool: binding, the page snapshot and its undo, unit conversion, and the box operations
// that work on one page's boxes as a whole (shift, redundant CropBoxes, content bounds, formats).
#include "settings/trfm_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/fonts/pdf_font_set.h"

namespace {

// Keeps a one-level undo of page boxes and contents, and changes a page's boxes as a whole.
// Binding a document fixes the page count, which bounds every index into the snapshot table, so a
// new count must go together with an emptied table. An operation binds first, then lets
// snapshotPages record the pages it will change, and only then writes. writeBoxes later compares
// the records with the pages, puts back what differs and empties the table. Stored boxes are in
// points; dialog units are converted on the way in and out.
const char* const kTrfmBoxNames[5] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// A recorded box that the page did not carry (or a snapshot without boxes).
void trfmSetNoBox(double r[4]) {
    r[0] = r[1] = 0;
    // Width and height come out as -1, so trfmIsBox rejects the value and writeBoxes reads it as
    // nothing recorded.
    r[2] = r[3] = -1;
}

// Both comparisons are strict: a box of zero width or height counts as no box, just like the
// marker set above.
bool trfmIsBox(const double r[4]) {
    return r[2] > r[0] && r[3] > r[1];
}

// The document's needs-save flag as the host keeps it (false when it cannot be read).
bool trfmNeedsSave(PDFTool* document) {
    PDDoc doc = document->getPDDoc();
    if (!doc)
        return false;
    bool needs = false;
    // PDDocGetFlags may raise. The result goes through a variable because a return inside DURING
    // would leave the exception frame on the host's stack.
    DURING
    needs = (PDDocGetFlags(doc) & PDDocNeedsSave) != 0;
    HANDLER
    needs = false;
    END_HANDLER
    return needs;
}

} // namespace

// One page's undo data. The boxes follow the order of kTrfmBoxNames, so index 0 is the MediaBox,
// and null Cos objects mean that writeBoxes leaves the page's contents alone.
struct TrfmTool::PageRecord {
    double boxes[5][4];
    CosObj contents = CosNewNull();
    CosObj resources = CosNewNull();
};

// Defined here rather than in the header because the table's deleter needs the complete
// PageRecord.
TrfmTool::TrfmTool() = default;

TrfmTool::~TrfmTool() {
    clear();
}

void TrfmTool::clear() {
    // The saved Cos objects belong to the document; only the records go.
    table_.reset();
}

// Binding the same document again keeps both the snapshot and the page count, so operations can
// call this freely. After pages were added or deleted the count is therefore stale until
// resetPageCount or a snapshot with a given document reads it anew. Null unbinds and leaves a
// count of 0.
void TrfmTool::bind(PDFTool* document) {
    if (document == doc_ && document)
        return;
    clear();
    doc_ = document;
    pageCount_ = document ? document->numPages() : 0;
}

void TrfmTool::resetPageCount(PDFTool* document) {
    // The table has as many slots as the old count, and isSnapshotted checks an index only against
    // pageCount_. Raising the count with the old table in place would allow reads past its end.
    clear();
    pageCount_ = document ? document->numPages() : 0;
}

void TrfmTool::setReferenceRect(const double rect[4]) {
    std::copy(rect, rect + 4, reference_);
}

bool TrfmTool::isSnapshotted(int32_t n) const {
    return table_ && n >= 0 && n < pageCount_ && table_[n] != nullptr;
}

std::vector<int32_t> TrfmTool::collectPages(const PageRange& range) const {
    std::vector<int32_t> pages;
    const int32_t count = range.count();
    for (int32_t k = 0; k < count; ++k) {
        const int32_t p = range.pageAt(k);
        if (p >= 0 && p < pageCount_)
            pages.push_back(p);
    }
    return pages;
}

// For example, 25.4 mm and 1 inch both become 72 points.
double TrfmTool::toPoints(double value, int unit) {
    return ConvertLength(value, unit, kUnitPoint);
}

double TrfmTool::fromPoints(double value, int unit) {
    return ConvertLength(value, kUnitPoint, unit);
}

void TrfmTool::rectToPoints(const double in[4], int unit, double out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = toPoints(in[i], unit);
}

void TrfmTool::rectFromPoints(const double in[4], int unit, double out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = fromPoints(in[i], unit);
}

const char* TrfmTool::unitLabel(int unit) {
    switch (unit) {
    case kUnitMM:
        return "mm";
    case kUnitCM:
        return "cm";
    case kUnitPoint:
        return "pt";
    case kUnitInch:
        return "inch";
    case kUnitMicron:
        return "um";
    default:
        return "";
    }
}

void TrfmTool::snapshotPages(const PageRange& range, SnapshotParts parts, PDFTool* document) {
    const auto [saveBoxes, saveContents] = parts;
    // A held snapshot survives only while it belongs to the same document. Holding before any
    // snapshot exists does not prevent the first one from being taken.
    if (snapshotHeld_ && table_ && (!document || document == doc_))
        return;
    clear();
    if (document) {
        // Set directly instead of through bind, which would return early for the same document and
        // keep an outdated page count.
        doc_ = document;
        pageCount_ = document->numPages();
    }
    if (!doc_ || pageCount_ <= 0)
        return;
    // One slot for each page of the document, not of the range, so a page number indexes it
    // directly. The slots start as null, which marks a page without a record.
    table_ = std::make_unique<std::unique_ptr<PageRecord>[]>(static_cast<size_t>(pageCount_));
    PDDoc pd = doc_->getPDDoc();
    for (int32_t p : collectPages(range)) {
        auto record = std::make_unique<PageRecord>();
        for (int b = 0; b < 5; ++b) {
            double* r = record->boxes[b];
            if (!saveBoxes) {
                trfmSetNoBox(r);
                continue;
            }
            // The MediaBox is taken with the getter's fall-backs; the others only when the page
            // carries them, so that the undo removes a box a change added.
            if (!doc_->getPageBox(p, kTrfmBoxNames[b], r) && b > 0)
                trfmSetNoBox(r);
        }
        if (saveContents && pd) {
            if (!doc_->hostFrame([&] {
                    PageHolder page(pd, p);
                    CosDoc cos = PDDocGetCosDoc(pd);
                    CosObj pageObj = page.obj();
                    CosObj contents = pdfDictGet(pageObj, "Contents");
                    // The page's own array may be appended to later: the snapshot keeps a copy.
                    record->contents = CosObjGetType(contents) == CosArray
                                           ? pdfCopyArray(cos, contents)
                                           : contents;
                    CosObj resources = PDPageGetCosResources(page.get());
                    // Collected in a new dictionary, so the record is not the very object that
                    // later drawing may add entries to.
                    CosObj saved = CosNewDict(cos, true, 7);
                    if (CosObjGetType(resources) == CosDict)
                        pdfMergeResources(cos, saved, resources, ASAtomNull,
                                          ExistingKeys::Overwritten);
                    record->resources = saved;
                })) {
                // A failure halfway could leave contents without their resources; clearing both
                // makes writeBoxes skip them together.
                record->contents = CosNewNull();
                record->resources = CosNewNull();
            }
        }
        table_[p] = std::move(record);
    }
}

int TrfmTool::writeBoxes(PDFTool* document) {
    // A call for another document drops the snapshot as well as refusing the undo.
    if (document != doc_ || !doc_) {
        clear();
        return 0;
    }
    int restored = 0;
    PDDoc pd = doc_->getPDDoc();
    // Pages deleted since the snapshot have nothing left to restore.
    const int32_t pages = std::min(pageCount_, doc_->numPages());
    for (int32_t p = 0; table_ && p < pages; ++p) {
        const PageRecord* r = table_[p].get();
        if (!r)
            continue;
        // The MediaBox tells whether boxes were recorded at all. Without this test a contents-only
        // snapshot would look like five absent boxes, and the undo would remove the page's real
        // ones.
        if (trfmIsBox(r->boxes[0])) {
            // A box that still holds its recorded value is left as it stands, so that an
            // inherited box stays inherited and the page's objects stay as they were.
            for (int b = 0; b < 5; ++b) {
                double now[4];
                const bool carried = doc_->getPageBox(p, kTrfmBoxNames[b], now);
                if (trfmIsBox(r->boxes[b])) {
                    // The MediaBox is compared even when the getter reports it as not carried,
                    // since its fall-back value was what the snapshot took.
                    if (!(carried || b == 0) || !std::equal(now, now + 4, r->boxes[b]))
                        doc_->setPageBox(p, kTrfmBoxNames[b], r->boxes[b]);
                } else if (carried) {
                    doc_->removePageKey(p, kTrfmBoxNames[b]);
                }
            }
            // Counted even if every box already had its recorded value.
            ++restored;
        }
        if (CosObjGetType(r->contents) != CosNull && pd) {
            doc_->hostFrame([&] {
                PageHolder page(pd, p);
                pdfDictPut(page.obj(), "Contents", r->contents);
                if (CosObjGetType(r->resources) != CosNull)
                    pdfDictPut(page.obj(), "Resources", r->resources);
                // Comes after both entries are back, so that the host rebuilds its cached page
                // content from a matching pair.
                PDPageNotifyContentsDidChangeEx(page.get(), true);
            });
        }
    }
    clear();
    return restored;
}

bool TrfmTool::shiftBoxes(PDFTool* document, int32_t n, double dx, double dy, int unit,
                          Snapshot snapshot) {
    if (!document)
        return false;
    bind(document);
    if (snapshot == Snapshot::TakenFirst) {
        PageRange one(pageCount_, PageRange::kPageList, n, n, n);
        snapshotPages(one, {.boxes = true}, nullptr);
    }
    const double sx = toPoints(dx, unit), sy = toPoints(dy, unit);
    static const char* const order[5] = {"CropBox", "ArtBox", "TrimBox", "BleedBox", "MediaBox"};
    bool result = true;
    for (const char* name : order) {
        double r[4];
        if (!document->getPageBox(n, name, r))
            continue;
        // Subtracting moves the box against the content: with dx = 10, a box from 0 to 595 becomes
        // -10 to 585, and the content appears 10 points further right.
        r[0] -= sx;
        r[2] -= sx;
        r[1] -= sy;
        r[3] -= sy;
        result = document->setPageBox(n, name, r);
        // Boxes handled before the failure stay shifted; a snapshot taken first lets writeBoxes
        // put them back.
        if (!result)
            break;
    }
    return result;
}

int TrfmTool::removeRedundantCropBoxes(PDFTool* document) {
    if (!document)
        return 0;
    bind(document);
    // Must be read before the first removal, which may itself set the flag.
    const bool neededSave = trfmNeedsSave(document);
    int removed = 0;
    const int32_t n = document->numPages();
    for (int32_t p = 0; p < n; ++p) {
        double crop[4], media[4];
        if (!document->getPageBox(p, "CropBox", crop))
            continue;
        document->getPageBox(p, "MediaBox", media);
        if (RectEqualWithin(crop, media, 0.1) && document->removePageKey(p, "CropBox"))
            ++removed;
    }
    // The pages look as they did: an unchanged document stays unchanged.
    if (!neededSave && document->getPDDoc()) {
        DURING
        PDDocClearFlags(document->getPDDoc(), PDDocNeedsSave);
        HANDLER
        END_HANDLER
    }
    return removed;
}

bool TrfmTool::getContentBox(PDFTool* document, int32_t n, int unit, double box[4]) {
    if (!document)
        return false;
    bind(document);
    double r[4];
    std::string fonts, cmaps;
    const std::string base = document->getResourceFolder().osPath();
    findFontResourceFolders(base.c_str(), fonts, cmaps);
    // Null instead of an empty path when no font folder was found.
    const bool ok = document->getPageBBox(n, r, fonts.empty() ? nullptr : fonts.c_str());
    rotation_ = document->getPageRotate(n);
    rectFromPoints(r, unit, box);
    return ok;
}

int countPageFormats(PDFTool* document, const char* boxName) {
    if (!document)
        return 0;
    const int32_t n = document->numPages();
    // A negative page count would turn into a huge size without the clamp.
    std::vector<double> widths(static_cast<size_t>(std::max(n, 0)));
    std::vector<double> heights(widths.size());
    bool carried = false;
    for (int32_t p = 0; p < n; ++p) {
        double r[4];
        if (document->getPageBox(p, boxName, r))
            carried = true;
        widths[static_cast<size_t>(p)] = r[2] - r[0];
        heights[static_cast<size_t>(p)] = r[3] - r[1];
    }
    if (!carried)
        return 0;
    std::vector<bool> grouped(widths.size(), false);
    int groups = 0;
    // Each page not yet grouped opens a format and is the yardstick for the later ones. Widths of
    // 595, 595.08 and 595.16 at equal height give two formats, because the third is compared with
    // the first and not with the second. Portrait and landscape count separately.
    for (size_t i = 0; i < widths.size(); ++i) {
        if (grouped[i])
            continue;
        ++groups;
        grouped[i] = true;
        for (size_t k = i + 1; k < widths.size(); ++k)
            if (!grouped[k] && std::fabs(widths[k] - widths[i]) <= 0.1 &&
                std::fabs(heights[k] - heights[i]) <= 0.1)
                grouped[k] = true;
    }
    return groups;
}
