// The run-list page map: which logical page of the job is which page of which content or
// marks file, entered link by link as openJT walks the job's run lists.
#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::JDFResourceLink;
using JDF::JDFRunList;
using JDF::WString;

namespace {

// A partition whose pages would reach past the page tables' bound enters nothing: an Ord of
// the ticket can never make a table allocate without bound.
bool runListsWithinBound(int64_t pageCounter, int64_t count) {
    // The sum is formed in 64 bits, so a large counter plus a large count cannot wrap round and
    // pass. A partition that ends exactly at the bound is accepted, its last position being
    // kMaxIndex - 1.
    return pageCounter + count <= PageDocTable::kMaxIndex;
}

void runListsBeyondBound(const JDFRunList& partition) {
    DBG_TRACE(DBG::LEVEL_WARNING, "KvPDF_Reader::openJT",
              "RunList partition " << partition.GetFileURL() << " reaches beyond logical page "
                                   << PageDocTable::kMaxIndex << " and is not entered");
}

} // namespace

// Stores one page and returns the next position, which callers feed into the following call. A
// negative position is counted but not stored: three pages starting at -2 leave only the third in
// the table, at position 0.
int32_t KvPDF_Reader::enterPage(bool marks, int32_t position, int32_t fileIndex, int32_t page) {
    if (position >= 0 && pageDocTables) {
        PageDocTable& table = marks ? pageDocTables->marks : pageDocTables->content;
        table.setEntry(position, fileIndex, page);
    }
    return position + 1;
}

// The walk carries the page counter and file indexes from one link to the next, so the links must
// be passed in the order of the job with the same walk object.
void KvPDF_Reader::addRunListLink(const JDFResourceLink& link, const JDFRunList& runList,
                                  RunListWalk& walk) {
    constexpr const char* kName = "KvPDF_Reader::openJT";
    const bool marks = KvJDF_IsMarksRunList(link);
    const bool document = !marks && KvJDF_IsDocumentRunList(link);
    if (marks)
        ++walk.marksLinkCount;
    // A run list with a resource link is taken for marks or document use; one without is taken for
    // marks only. Past this filter exactly one of marks and document is true, and the code below
    // relies on that.
    if (KvJDF_HasResourceLink(runList)) {
        if (!marks && !document) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
                      "ProcessUsage = \"" << link.GetProcessUsage()
                                          << "\" (no Document,Pages,Marks!)");
            return;
        }
    } else if (!marks) {
        return;
    }
    JDF::vElement partitions;
    // A false result is only logged. The walk goes on with whatever partitions were delivered.
    if (!KvJDF_GetPartitionLeaves(&partitions, link, runList, {.expand = true, .strict = true}))
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Wrong use of PartUsage Implicit!");
    if (partitions.empty())
        return;
    // While no file of this kind has been entered, its index is below 0 and counting starts at
    // page 0. A later link of the same kind continues from the shared counter: after a first
    // document link with 4 pages, the next one starts at 4.
    if ((marks && walk.marksIndex < 0) || (document && walk.docIndex < 0))
        walk.pageCounter = 0;
    // Forgetting the last URL makes the first partition of every marks link count as a new file.
    walk.prevURL.clear();
    for (const JDF::KElement& element : partitions) {
        const JDFRunList partition(element);
        if (!KvJDF_IsResourceUsable(partition))
            continue;
        // Skipped before the counters are touched, so such a partition uses up neither a file
        // index nor a logical page.
        if (partition.HasAttribute("IsPage") && partition.GetAttribute("IsPage") == "false") {
            DBG_TRACE(DBG::LEVEL_DEBUG, kName, "Omitting preseparated RunList partition");
            continue;
        }
        // Comes before the URL test, so a document partition that names no file still contributes
        // its sheet side.
        if (document && pageDocTables)
            KvJDF_AddSheetSide(pageDocTables->sheetSides, partition, SheetSideEntry::Added);
        const WString url = partition.GetFileURL();
        if (url.empty())
            continue;
        // Every document partition gets a new index, even for a repeated URL. With a single marks
        // link, partitions on the same file in a row share one: a, a, b gives 0, 0, 1 for marks
        // but 0, 1, 2 for documents. From the second marks link on, each marks partition counts by
        // itself.
        if (document)
            ++walk.docIndex;
        else if (url != walk.prevURL || walk.marksLinkCount > 1)
            ++walk.marksIndex;
        walk.prevURL = url;
        const int32_t nPage =
            partition.HasAttribute("NPage") ? partition.GetIntAttribute("NPage") : -1;
        // An explicit LogicalPage replaces the running counter, and later partitions continue from
        // it: 10 with three pages puts the next partition at 13.
        if (partition.HasAttribute("LogicalPage"))
            walk.pageCounter = partition.GetIntAttribute("LogicalPage");
        const int32_t file = marks ? walk.marksIndex : walk.docIndex;
        if (partition.HasAttribute("Pages")) {
            walk.pageCounter =
                setPageDocumentValuesFromPages(partition, marks, nPage, walk.pageCounter, file);
        } else if (partition.HasAttribute("FirstPage")) {
            walk.pageCounter = setPageDocumentValuesFromFirstPage(partition, marks, nPage,
                                                                  walk.pageCounter, file);
        } else if (!runListsWithinBound(walk.pageCounter, 2)) {
            runListsBeyondBound(partition);
        } else {
            // Without Pages and FirstPage the partition takes two positions, page 0 and then page
            // -1, which is why the bound was asked for 2.
            walk.pageCounter = enterPage(marks, walk.pageCounter, file, 0);
            walk.pageCounter = enterPage(marks, walk.pageCounter, file, -1);
        }
    }
}

// Works in two passes, first checking and counting, then entering, so a partition is entered whole
// or not at all. Whenever nothing is entered, the counter comes back unchanged. NPage has no
// influence here.
int32_t KvPDF_Reader::setPageDocumentValuesFromPages(const JDFRunList& partition, bool marks,
                                                     int32_t, int32_t pageCounter,
                                                     int32_t fileIndex) {
    constexpr const char* kName = "KvPDF_Reader::setPageDocumentValuesFromPages";
    DBG_TRACE_SCOPE(kName);
    const JDF::JDFIntegerRangeList pages(partition.GetAttribute("Pages"));
    if (pages.empty())
        return pageCounter;
    int64_t count = 0;
    for (const JDF::JDFIntegerRange& r : pages.ranges()) {
        if (r.GetLeft() < 0 || r.GetRight() < 0)
            return pageCounter;
        // A range whose left end is above its right adds nothing to the count, and the entering
        // loop passes over it too, so count and entries agree.
        if (r.GetLeft() <= r.GetRight())
            count += int64_t(r.GetRight()) - r.GetLeft() + 1;
    }
    if (count == 0)
        return pageCounter;
    if (!runListsWithinBound(pageCounter, count)) {
        runListsBeyondBound(partition);
        return pageCounter;
    }
    // The 64-bit loop variable lets the loop end even when a range goes up to the largest 32-bit
    // page number.
    for (const JDF::JDFIntegerRange& r : pages.ranges())
        for (int64_t p = r.GetLeft(); p <= r.GetRight(); ++p)
            pageCounter = enterPage(marks, pageCounter, fileIndex, static_cast<int32_t>(p));
    return pageCounter;
}

// For a positive nPage, it is the limit that page numbers stay below, not the number of pages to
// enter. An nPage of -1 means the attribute was missing or given as -1.
int32_t KvPDF_Reader::setPageDocumentValuesFromFirstPage(const JDFRunList& partition, bool marks,
                                                         int32_t nPage, int32_t pageCounter,
                                                         int32_t fileIndex) {
    constexpr const char* kName = "KvPDF_Reader::setPageDocumentValuesFromFirstPage";
    DBG_TRACE_SCOPE(kName);
    const int32_t first = partition.GetIntAttribute("FirstPage");
    const int32_t skip =
        partition.HasAttribute("SkipPage") ? partition.GetIntAttribute("SkipPage") : 0;
    if (nPage < -1 || nPage == 0 || skip < 0)
        return pageCounter;
    if (nPage == -1) {
        if (skip != 0) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName,
                      "Cannot handle skipPage != 0 with i_NumPagesRepresentedInJDF == -1!");
            return pageCounter;
        }
        // The pages first, first + 1, ... up to -1: none for a first page of 0 or more.
        if (first >= 0)
            return pageCounter;
        // The number of pages is the negated first page: -3 enters -3, -2 and -1. Widening before
        // negating keeps the smallest 32-bit number from overflowing.
        if (!runListsWithinBound(pageCounter, -int64_t(first))) {
            runListsBeyondBound(partition);
            return pageCounter;
        }
        for (int64_t p = first; p <= -1; ++p)
            pageCounter = enterPage(marks, pageCounter, fileIndex, static_cast<int32_t>(p));
        return pageCounter;
    }
    if (first >= nPage)
        return pageCounter;
    const int64_t step = int64_t(skip) + 1;
    // Division rounded up, matching the loop below: first 2, nPage 10 and skip 2 give step 3 and
    // (8 + 2) / 3 = 3 pages, namely 2, 5 and 8.
    const int64_t count = (int64_t(nPage) - first + step - 1) / step;
    if (!runListsWithinBound(pageCounter, count)) {
        runListsBeyondBound(partition);
        return pageCounter;
    }
    for (int64_t p = first; p < nPage; p += step)
        pageCounter = enterPage(marks, pageCounter, fileIndex, static_cast<int32_t>(p));
    return pageCounter;
}
