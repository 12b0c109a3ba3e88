/*
 * Keeps growable tables from logical page to document and page, and a list of signature, sheet and
 * side triples. setEntry fills a table and the getters answer from its two parallel arrays, where
 * count_ is one past the highest index set and capacity_ is the allocated length.
 * KvJDF_AddSheetSide feeds the triple list from a partition's inherited attributes.
 */
#include "jobticket/page_doc_tables.h"

#include <algorithm>
#include <new>

#include "base/text_convert.h"
#include "jdf/jdf_node.h"

int32_t PageDocTable::setEntry(int32_t index, int32_t documentIndex, int32_t pageNumber) {
    if (index < 0 || index >= kMaxIndex)
        return -1;
    if (index >= capacity_) {
        // The extra room saves a reallocation for each following page: index 200 in an empty table
        // gives 328 slots, of which 201 count as used. Slots skipped over stay -1.
        const int32_t grown = index + 128;
        try {
            std::vector<int32_t> docs(static_cast<std::size_t>(grown), -1);
            std::vector<int32_t> pages(static_cast<std::size_t>(grown), -1);
            std::copy_n(documents_.begin(), std::min<std::size_t>(count_, documents_.size()),
                        docs.begin());
            std::copy_n(pages_.begin(), std::min<std::size_t>(count_, pages_.size()),
                        pages.begin());
            // Both new arrays are complete before the swap, so a failed allocation leaves the old
            // table intact.
            documents_.swap(docs);
            pages_.swap(pages);
            capacity_ = grown;
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    documents_[static_cast<std::size_t>(index)] = documentIndex;
    pages_[static_cast<std::size_t>(index)] = pageNumber;
    if (index >= count_)
        count_ = index + 1;
    return index;
}

int32_t PageDocTable::getDocument(int32_t index) const {
    if (documents_.empty() || index < 0)
        return -1;
    if (index < count_)
        return documents_[static_cast<std::size_t>(index)];
    if (count_ > 1 && pages_[static_cast<std::size_t>(count_ - 1)] == -1)
        return documents_[static_cast<std::size_t>(count_ - 1)];
    return -1;
}

// The position comes from runs of equal document indexes, not from the stored page numbers. With
// documents 4, 4, 7 and pages 0, 1, -1, index 1 gives 1 and index 2 gives 0; index 5 lies past the
// open end and gives 5 + 0 - 3 + 1 = 3.
int32_t PageDocTable::getPageInDocument(int32_t index) const {
    if (documents_.empty() || pages_.empty() || index < 0)
        return -1;
    const int32_t last = std::min(index, count_ - 1);
    int32_t position = 0;
    for (int32_t i = 1; i <= last; ++i) {
        if (documents_[static_cast<std::size_t>(i)] != documents_[static_cast<std::size_t>(i - 1)])
            position = 0;
        else
            ++position;
    }
    if (index < count_)
        return position;
    if (count_ > 1 && pages_[static_cast<std::size_t>(count_ - 1)] == -1)
        return static_cast<int32_t>(int64_t{index} + position - count_ + 1);
    return -1;
}

void PageDocTable::reset() {
    documents_.clear();
    documents_.shrink_to_fit();
    pages_.clear();
    pages_.shrink_to_fit();
    // capacity_ must drop with the arrays, or the next setEntry could skip growing and write into
    // empty vectors.
    capacity_ = 0;
    count_ = 0;
}

int32_t SheetSideList::add(const char* signatureName, const char* sheetName, const char* side) {
    if (!signatureName)
        return -1;
    if (!sheetName)
        sheetName = "";
    if (!side)
        side = "";
    // A repeat returns the unchanged count, not an error.
    if (!contains(signatureName, sheetName, side)) {
        signatures_.emplace_back(signatureName);
        sheets_.emplace_back(sheetName);
        sides_.emplace_back(side);
        ++count_;
    }
    return count_;
}

bool SheetSideList::contains(const char* signatureName, const char* sheetName,
                             const char* side) const {
    for (int32_t i = 0; i < count_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (signatures_[k] == (signatureName ? signatureName : "") &&
            sheets_[k] == (sheetName ? sheetName : "") && sides_[k] == (side ? side : ""))
            return true;
    }
    return false;
}

void SheetSideList::clear() {
    signatures_.clear();
    sheets_.clear();
    sides_.clear();
    count_ = 0;
}

PageDocTables::~PageDocTables() {
    sheetSides.clear();
    marks.reset();
    content.reset();
}

void KvJDF_AddSheetSide(SheetSideList& list, const JDF::JDFResource& partition,
                        SheetSideEntry entry) {
    const bool skip = entry == SheetSideEntry::Skipped;
    const JDF::WString signature = partition.GetInheritedAttribute("SignatureName");
    const JDF::WString sheet = partition.GetInheritedAttribute("SheetName");
    const JDF::WString sideText = partition.GetInheritedAttribute("Side");
    const char* side = sideText == "Front" ? "Front" : sideText == "Back" ? "Back" : "???";
    if (skip)
        return;
    list.add(wideToAnsi(signature.getWide()).c_str(), wideToAnsi(sheet.getWide()).c_str(), side);
}
