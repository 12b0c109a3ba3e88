// Variable-data records from the top-level bookmarks of a document.
#include "impose_editor/vpdf_handler.h"

#include <limits>
#include <string>

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"

namespace {

// Gets the title in two calls: the first passes no buffer and only asks for the length, the second
// fills a string of that size.
std::string titleOf(PDBookmark b) {
    // Titles are read whole, however long.
    const ASInt32 length = PDBookmarkGetTitle(b, nullptr, 0);
    if (length <= 0)
        return std::string();
    // One byte more than the title leaves room for the terminating zero, which the resize below
    // cuts off again.
    std::string title(static_cast<size_t>(length) + 1, '\0');
    PDBookmarkGetTitle(b, title.data(), length + 1);
    title.resize(static_cast<size_t>(length));
    return title;
}

// An exception raised by the host counts as invalid, so the bookmark loops below end instead of
// passing it on to their callers.
bool valid(PDBookmark b) {
    bool ok = false;
    DURING
    ok = PDBookmarkIsValid(b) != 0;
    HANDLER
    ok = false;
    END_HANDLER
    return ok;
}

} // namespace

// rfind with position 0 tests the start of the title only: "vPDF Record 12" matches, "My vPDF
// Record 12" does not, nor does "vPDF Records" for want of the space.
bool VPDFHandler::IsRecordTitle(const std::string& title) {
    return title.rfind("ZAD VPDF Record ", 0) == 0 || title.rfind("vPDF Record ", 0) == 0;
}

PDBookmark VPDFHandler::GetVPDFFirstRecord(PDDoc doc) {
    constexpr const char* kName = "VPDFHandler::GetVPDFFirstRecord";
    DBG_TRACE_SCOPE(kName);
    PDBookmark none{};
    PDBookmark root = PDDocGetBookmarkRoot(doc);
    if (!valid(root))
        return none;
    ASInt32 n = PDBookmarkGetCount(root);
    // Some producers (cairo) write the root's count negative, as for a closed item: its items
    // are there all the same, so the count is taken by its size.
    if (n < 0)
        n = n < -std::numeric_limits<ASInt32>::max() ? std::numeric_limits<ASInt32>::max() : -n;
    if (n < 1)
        return none;
    PDBookmark b = PDBookmarkGetFirstChild(root);
    while (valid(b)) {
        const std::string title = titleOf(b);
        if (IsRecordTitle(title)) {
            DBG_TRACE(DBG::LEVEL_TEST, kName, "Found first bookmark = " << DBG::narrow(title));
            return b;
        }
        b = PDBookmarkGetNext(b);
        // At most n children are examined: with a count of 2 and no match, the search ends here
        // before the third title is read.
        if (--n == 0)
            return none;
    }
    return none;
}

// Advances the caller's own bookmark as well as returning it. When no record is left, bookmark
// ends up invalid, which is what stops the loop in GetVPDFData.
PDBookmark VPDFHandler::GetVPDFNextRecord(PDBookmark& bookmark) {
    constexpr const char* kName = "VPDFHandler::GetVPDFNextRecord";
    DBG_TRACE_SCOPE(kName);
    bookmark = PDBookmarkGetNext(bookmark);
    while (valid(bookmark)) {
        const std::string title = titleOf(bookmark);
        if (IsRecordTitle(title)) {
            DBG_TRACE(DBG::LEVEL_TEST, kName, "Found next bookmark = " << DBG::narrow(title));
            return bookmark;
        }
        bookmark = PDBookmarkGetNext(bookmark);
    }
    return PDBookmark{};
}

int32_t VPDFHandler::GetVPDFRecordDestination(PDDoc doc, PDBookmark bookmark) {
    constexpr const char* kName = "VPDFHandler::GetVPDFRecordDestination";
    DBG_TRACE_SCOPE(kName);
    int32_t page = -1;
    bool goTo = false;
    // The host may raise at any step here, even after goTo was set, so the handler clears goTo and
    // the result is -1.
    DURING
    PDAction action = PDBookmarkGetAction(bookmark);
    if (PDActionGetSubtype(action) == ASAtomFromString("GoTo")) {
        goTo = true;
        PDViewDest dest = PDViewDestResolve(PDActionGetDest(action), doc);
        ASInt32 n = -1;
        PDViewDestGetAttr(dest, &n, nullptr, nullptr, nullptr);
        page = n;
    }
    HANDLER
    goTo = false;
    END_HANDLER
    if (!goTo) {
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "bookmark doesn't point to a page");
        return -1;
    }
    DBG_TRACE(DBG::LEVEL_TEST, kName, "bookmarks destination = " << page);
    return page;
}

void VPDFHandler::GetVPDFData(PDDoc doc, int32_t documentNumber, std::vector<PageMetaData>& pages) {
    DBG_TRACE_SCOPE("VPDFHandler::GetVPDFData");
    // The step moves b itself, so the returned bookmark is not needed and a record skipped by
    // continue still advances.
    for (PDBookmark b = GetVPDFFirstRecord(doc); valid(b); GetVPDFNextRecord(b)) {
        const int32_t d = GetVPDFRecordDestination(doc, b);
        if (d < 0)
            continue;
        // The record's start is its own document's page, wherever the content lists it.
        for (PageMetaData& p : pages)
            if (p.documentNumber == documentNumber && p.pageNumber == d + 1)
                p.segmentStart = 1;
    }
}
