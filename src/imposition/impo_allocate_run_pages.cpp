// The signature run's pages: the cell map of the folding schema, the blank pages that fill a
// saddle-stitched job up to whole schemas, the page map of a segmented job and the order of
// the stacks of cut-and-stack work.
#include "imposition/impo_allocate_scheme.h"

#include <algorithm>
#include <limits>

#include "imposition/impo_util.h"
#include "infra/dbg_client.h"
#include "jobticket/page_distribution.h"

namespace RIRI {

namespace {

constexpr const char* kRunPagesTrace = "ImpoAllocateScheme::run";

// A blank page that fills a saddle-stitched schema.
PageMetaData runBlankPage() {
    PageMetaData p;
    p.documentNumber = -1;
    p.pageNumber = 0;
    return p;
}

} // namespace

int32_t ImpoAllocateScheme::mapSchemaCells(ImpoDataRec& P, PagesMetaDataRec& pages,
                                           SavedPages& saved) {
    ImpoLayoutParams& L = P.PrintLayout;
    // Saddle-stitched jobs of more than two pages up are not filled up by default.
    fillUp = !(pageDistributionType == PageDistribution::kSaddleStitched &&
               int64_t(L.FoldingSchema.numberUpX) * L.FoldingSchema.numberUpY > 2);

    addedVirtualPages = 0;
    int32_t missing = 0;
    cellMap.clear();
    if (layoutGiven) {
        printRange.mode = -1;
        return missing;
    }
    int32_t c = 0, lowest = std::numeric_limits<int32_t>::max(), highest = -1;
    for (const auto& [number, pos] : L.FoldingSchema.pages) {
        SchemaCell cell;
        cell.ord = pos.index;
        std::copy(pos.matrix, pos.matrix + 6, cell.matrix);
        cell.masterPageIndex = pos.masterPageIndex;
        cell.edgeFlags = pos.edgeFlags;
        cellMap[number] = cell;
        c = std::max(c, number);
        lowest = std::min(lowest, pos.index);
        highest = std::max(highest, pos.index);
    }
    if (!cellMap.empty()) {
        cellsPerMapSheet = c;
        markerCell = std::min(lowest + 1, 1);
        pagesPerMapSheet = highest + 1;
    }
    const int32_t Lord = pagesPerMapSheet;
    const bool creation = P.templateCreationMode != 0;
    if (creation && pageDistributionType != PageDistribution::kSaddleStitched)
        return missing;
    if (creation && pageDistributionType == PageDistribution::kSaddleStitched && Lord != c) {
        pageDistributionType = PageDistribution::kPerfectBound;
        L.pageDistributionType = PageDistribution::kPerfectBound;
    }
    // The records of a variable-data job are made up each on its own when their sheets are
    // calculated; blanks after the last record would only join it.
    if (pageDistributionType != PageDistribution::kSaddleStitched || pages.segmented)
        return missing;
    const int64_t count = static_cast<int64_t>(pages.vPages.size());
    if (Lord >= 2 && count % Lord != 0) {
        missing = static_cast<int32_t>(Lord - count % Lord);
        if (Lord < static_cast<int64_t>(cellMap.size()) - 1)
            fillUp = true;
    }
    if (fillUp && missing > 0) {
        saved.pages = pages;
        saved.saved = true;
        DBG_TRACE(DBG::LEVEL_VERBOSE, kRunPagesTrace,
                  "Adding " << missing << " virtual pages to match the F" << c << " Schema.");
        pages.vPages.insert(pages.vPages.end(), static_cast<std::size_t>(missing), runBlankPage());
        addedVirtualPages = missing;
    }
    return missing;
}

void ImpoAllocateScheme::segmentJob(const ImpoDataRec& P, const PagesMetaDataRec& pages) {
    pageMap.clear();
    if (!segmented)
        return;
    const std::size_t count = pages.vSegmentStarts.size();
    const bool frontSlots =
        (impoMethod == 1 && (pageDistributionType == PageDistribution::kCutAndStackPerSheet ||
                             pageDistributionType == PageDistribution::kCutAndStackPiled)) ||
        (impoMethod == 2 && P.Template.Data.templateType == L"CutPile");
    if (!frontSlots) {
        DBG_TRACE(DBG::LEVEL_INFO, kRunPagesTrace,
                  "Considering job-segmentation. Number of recognized job segments: " << count);
        return;
    }
    segmented = false;
    DBG_TRACE(DBG::LEVEL_VERBOSE, kRunPagesTrace,
              "Front Surface Page Slot oriented job-segmentation. Number of recognized "
              "job segments: "
                  << count);
    if (sides != 2)
        return;
    // Every segment starts on a front surface: a segment after one of an odd number of pages
    // gets a blank before it.
    const std::vector<int32_t>& starts = pages.vSegmentStarts;
    int32_t previousStart = -1;
    for (int32_t i = 0; i < pageCount; ++i) {
        const bool starting = std::find(starts.begin(), starts.end(), i + 1) != starts.end();
        if (starting) {
            if (previousStart >= 0 && (i - previousStart) % 2 != 0)
                pageMap.push_back(-1);
            previousStart = i;
        }
        pageMap.push_back(i);
    }
    pageCount = static_cast<int32_t>(pageMap.size());
}

// The places of the sheets, leaf after leaf, take their pages stack by stack (the press-sheet
// layout of the folding sheets is not stacked again).
void ImpoAllocateScheme::stackCutPages(const ImpoLayoutParams& L, PagesMetaDataRec& pages,
                                       SavedPages& saved) {
    // A one-sided sheet takes the front of a scheme that has a back (the one-up leaf has).
    const int64_t places = int64_t(L.FoldingSchema.numberUpX) * L.FoldingSchema.numberUpY;
    const int64_t perFolding = sides == 2 || cellsPerMapSheet <= places
                                   ? std::max(pagesPerMapSheet, 1)
                                   : std::max(pagesPerMapSheet / 2, 1);
    const int32_t S = perFolding % std::max(sides, 1) == 0 ? std::max(sides, 1) : 1;
    const int64_t perSheet = perFolding / S * stackCells;
    const std::vector<int32_t> order = impoStackOrder(pageCount, S, perSheet, stackDepth);
    std::vector<int32_t> map;
    map.reserve(order.size());
    for (const int32_t o : order) {
        if (o >= 0) {
            map.push_back(pageMap.empty() ? o : pageMap[static_cast<std::size_t>(o)]);
            continue;
        }
        // A place no page reaches is a virtual blank page of its own: a folding sheet of
        // blanks keeps its place in the stacks instead of being left out.
        if (!saved.saved) {
            saved.pages = pages;
            saved.saved = true;
        }
        map.push_back(static_cast<int32_t>(pages.vPages.size()));
        pages.vPages.push_back(runBlankPage());
        ++addedVirtualPages;
    }
    pageMap = std::move(map);
    pageCount = static_cast<int32_t>(pageMap.size());
}

} // namespace RIRI
