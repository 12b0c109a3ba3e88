// The submit command's check of the content pages as the result places them on the sheets
// written: each page's trim, the clip its placement cuts it with and the sheet's edge, read
// from the result and the source documents alone, so that every road to a result (the
// public terms of a ticket, the editor's folding schemes, fixed layouts) is judged alike.
#include "impose_editor/job_submit.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "base/text_with_name.h"
#include "jobticket/impo_output_rec.h"
#include "toolui/vnqr_doc.h"
#include "view/qvx_properties.h"

namespace {

// Below a hair's width nothing shows cut or overlapping, and the placement's rounding stays
// unnamed.
constexpr double kPlacedTolerance = 0.5;

struct PlacedRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width() const { return x2 - x1; }
    double height() const { return y2 - y1; }
    bool holds() const { return width() > kPlacedTolerance && height() > kPlacedTolerance; }
};

PlacedRect placedMeet(const PlacedRect& a, const PlacedRect& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// How far a reaches beyond b at its farthest edge (0 when within).
double placedBeyond(const PlacedRect& a, const PlacedRect& b) {
    return std::max({b.x1 - a.x1, b.y1 - a.y1, a.x2 - b.x2, a.y2 - b.y2, 0.0});
}

PlacedRect placedMapped(const double box[4], const double m[6]) {
    PlacedRect r{1e300, 1e300, -1e300, -1e300};
    for (double x : {box[0], box[2]})
        for (double y : {box[1], box[3]}) {
            const double sx = m[0] * x + m[2] * y + m[4];
            const double sy = m[1] * x + m[3] * y + m[5];
            r.x1 = std::min(r.x1, sx);
            r.y1 = std::min(r.y1, sy);
            r.x2 = std::max(r.x2, sx);
            r.y2 = std::max(r.y2, sy);
        }
    return r;
}

std::wstring placedMM(double points) {
    std::wostringstream mm;
    mm << std::fixed << std::setprecision(1) << points * 25.4 / 72.0;
    return mm.str();
}

std::wstring placedText(const char* key, const std::vector<std::wstring>& values) {
    return TextWithValues(QVXProperties::Instance().GetString(key), values);
}

// One content page as a sheet side shows it: its trim, the part of it its clip lets print, and
// that part on the sheet.
struct PlacedPage {
    int32_t page = 0; // 1-based, as the user counts the job's pages
    int32_t sheet = 0;
    PlacedRect trim, clipped, shown;
    bool abort = false;
    PlacedRect cell;
};

// The worst case of one kind of fault, and how many pages have it.
struct PlacedWorst {
    int32_t count = 0;
    double amount = 0;
    const PlacedPage* page = nullptr;
    void add(const PlacedPage& p, double a) {
        ++count;
        if (!page || a > amount) {
            amount = a;
            page = &p;
        }
    }
};

// The content pages of one sheet side, in its order.
void placedSide(const ImpoSurfaceRec& surface, const PlacedRect& sheetEdge, int32_t sheetNumber,
                const std::vector<VNQRDoc*>& sources, int32_t contentCount,
                std::vector<PlacedPage>& out) {
    for (const PlacedObjectRec& o : surface.vPlacedObjects) {
        const int32_t file = o.Details.resolvedFile;
        if (o.markFlag || file < 0 || file >= contentCount ||
            static_cast<size_t>(file) >= sources.size() || !sources[file])
            continue;
        // A page without a TrimBox of its own is trimmed at its CropBox, else its MediaBox, as
        // readers take it: the box comes back filled either way.
        double trim[4] = {0, 0, 0, 0};
        sources[file]->GetPageBox(o.Details.resolvedPage, "TrimBox", trim, PDFTool::BoxAs::Written);
        if (!(trim[2] > trim[0]) || !(trim[3] > trim[1]))
            continue;
        PlacedPage p;
        p.page = o.ord + 1;
        p.sheet = sheetNumber;
        p.trim = placedMapped(trim, o.ctm);
        // The clip the output cuts the page with; none where the result gives none.
        const double* c = o.rect;
        const bool clip = c[2] > c[0] && c[3] > c[1];
        p.clipped = clip ? placedMeet(p.trim, {c[0], c[1], c[2], c[3]}) : p.trim;
        p.shown = placedMeet(p.clipped, sheetEdge);
        p.abort = o.Cell.abortFlag != 0;
        const double* cell = o.Cell.cellRect;
        p.cell = {cell[0], cell[1], cell[2], cell[3]};
        out.push_back(p);
    }
}

// The first pair of pages of one side whose shown trims lie over each other.
bool placedOverlap(std::vector<const PlacedPage*> side, const PlacedPage*& a, const PlacedPage*& b,
                   PlacedRect& both) {
    std::sort(side.begin(), side.end(),
              [](const PlacedPage* l, const PlacedPage* r) { return l->shown.x1 < r->shown.x1; });
    for (size_t i = 0; i < side.size(); ++i)
        for (size_t j = i + 1; j < side.size() && side[j]->shown.x1 < side[i]->shown.x2; ++j) {
            const PlacedRect meet = placedMeet(side[i]->shown, side[j]->shown);
            if (!meet.holds())
                continue;
            a = side[i]->page < side[j]->page ? side[i] : side[j];
            b = a == side[i] ? side[j] : side[i];
            both = meet;
            return true;
        }
    return false;
}

} // namespace

JobSubmit::PlacedPagesVerdict JobSubmit::CheckPlacedPages(const ImpoOutputRec& result,
                                                          const std::vector<VNQRDoc*>& sources,
                                                          int32_t contentCount, bool abortPolicy) {
    PlacedPagesVerdict verdict;
    std::vector<PlacedPage> pages;
    // Per sheet side, where its pages begin in the list.
    std::vector<std::pair<size_t, size_t>> sides;
    std::vector<PlacedRect> edges;
    int32_t sheetNumber = 0;
    for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
        for (const ImpoSheetRec& sheet : sig.vSheets) {
            ++sheetNumber;
            // Both sides are written as large as the front's contents box.
            const double* e = sheet.Front.surfaceRect;
            const PlacedRect edge{e[0], e[1], e[2], e[3]};
            for (int side = 0; side < 2; ++side) {
                if (!(result.sidesCode & (1 << side)))
                    continue;
                const size_t from = pages.size();
                placedSide(side == 0 ? sheet.Front : sheet.Back, edge, sheetNumber, sources,
                           contentCount, pages);
                sides.emplace_back(from, pages.size());
                edges.push_back(edge);
            }
        }

    // A page too large for its cell where the ticket's SizePolicy is Abort; the first of the
    // job's pages that is named.
    const PlacedPage* first = nullptr;
    for (const PlacedPage& p : pages)
        if (p.abort && (!first || p.page < first->page))
            first = &p;
    if (first) {
        const PlacedPage& p = *first;
        verdict.refusal = placedText("IDS_ERR_SUBMIT_ABORTFIT",
                                     {std::to_wstring(p.page), placedMM(p.trim.width()),
                                      placedMM(p.trim.height()), placedMM(p.cell.width()),
                                      placedMM(p.cell.height()), std::to_wstring(p.sheet)});
        return verdict;
    }
    // A page nothing of which would print: the sheet holds none of it.
    size_t firstSide = 0;
    for (size_t s = 0; s < sides.size(); ++s)
        for (size_t i = sides[s].first; i < sides[s].second; ++i)
            if (!pages[i].shown.holds() && pages[i].clipped.holds() &&
                (!first || pages[i].page < first->page)) {
                first = &pages[i];
                firstSide = s;
            }
    if (first) {
        const auto [from, to] = sides[firstSide];
        PlacedRect all = first->trim;
        for (size_t j = from; j < to; ++j)
            all = {std::min(all.x1, pages[j].trim.x1), std::min(all.y1, pages[j].trim.y1),
                   std::max(all.x2, pages[j].trim.x2), std::max(all.y2, pages[j].trim.y2)};
        verdict.refusal =
            placedText("IDS_ERR_SUBMIT_PAGEOFFSHEET",
                       {std::to_wstring(first->page), std::to_wstring(first->sheet),
                        placedMM(edges[firstSide].width()), placedMM(edges[firstSide].height()),
                        placedMM(all.width()), placedMM(all.height())});
        return verdict;
    }
    // Two pages printed over each other.
    for (size_t s = 0; s < sides.size(); ++s) {
        std::vector<const PlacedPage*> side;
        for (size_t i = sides[s].first; i < sides[s].second; ++i)
            side.push_back(&pages[i]);
        const PlacedPage *a = nullptr, *b = nullptr;
        PlacedRect both;
        if (placedOverlap(std::move(side), a, b, both)) {
            verdict.refusal = placedText("IDS_ERR_SUBMIT_PAGESOVERLAP",
                                         {std::to_wstring(a->page), std::to_wstring(b->page),
                                          std::to_wstring(a->sheet), placedMM(both.width()),
                                          placedMM(both.height())});
            return verdict;
        }
    }

    // Trims the sheet's edge cuts, and trims their cells' clips cut.
    PlacedWorst off, clipped;
    for (size_t s = 0; s < sides.size(); ++s)
        for (size_t i = sides[s].first; i < sides[s].second; ++i) {
            const PlacedPage& p = pages[i];
            if (const double d = placedBeyond(p.clipped, edges[s]); d > kPlacedTolerance)
                off.add(p, d);
            if (const double d = placedBeyond(p.trim, p.clipped); d > kPlacedTolerance)
                clipped.add(p, d);
        }
    if (off.count > 0) {
        const std::vector<std::wstring> values = {
            std::to_wstring(off.count), std::to_wstring(off.page->page),
            std::to_wstring(off.page->sheet), placedMM(off.amount)};
        // An operator may mean such a sheet, so it is written, but never in silence; a ticket
        // that stops where a page does not fit stops here.
        if (abortPolicy) {
            verdict.refusal = placedText("IDS_ERR_SUBMIT_ABORTOFFSHEET", values);
            return verdict;
        }
        verdict.warnings.push_back(placedText("IDS_ERR_SUBMIT_TRIMOFFSHEET", values));
    }
    if (clipped.count > 0)
        verdict.warnings.push_back(
            placedText("IDS_WARN_SUBMIT_CLIPPED",
                       {std::to_wstring(clipped.count), std::to_wstring(clipped.page->page),
                        std::to_wstring(clipped.page->sheet), placedMM(clipped.amount)}));
    return verdict;
}
