// The page-document tables of an open job ticket: for each logical page (the "Ord" of a
// placed object) of the document run list and of the marks run list, the document it comes
// from, and the signature, sheet and side of every run-list partition. The ticket reader
// fills them; the layout reader turns Ords into documents and pages through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace JDF {
class JDFResource;
}

// Logical pages to document indexes. Unset entries hold -1; a page number of -1 in the last
// entry marks an open end: every page beyond the table continues the last document.
class PageDocTable {
public:
    // Indexes at or above this are refused, so a hostile Ord cannot make a table allocate
    // without bound; the ticket reader checks its Ords against the same cap.
    static constexpr int32_t kMaxIndex = 1000000;

    // The index, or -1 (negative index, index at or above kMaxIndex, no memory).
    int32_t setEntry(int32_t index, int32_t documentIndex, int32_t pageNumber);
    int32_t getDocument(int32_t index) const;
    // The page number stored at the index as the ticket states it (-1 the file's last page);
    // -1 for an unset or outside index.
    int32_t getPage(int32_t index) const {
        return index >= 0 && index < count_ ? pages_[static_cast<std::size_t>(index)] : -1;
    }
    // The page's position in its document: entries count up while the document stays the same.
    int32_t getPageInDocument(int32_t index) const;
    void reset();

    int32_t capacity() const { return capacity_; }
    int32_t count() const { return count_; }

private:
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    std::vector<int32_t> documents_;
    std::vector<int32_t> pages_;
};

// Signature, sheet and side triples, without repeats. The texts are byte strings in the ANSI
// code page.
class SheetSideList {
public:
    // The new count, or -1 without a signature name; a missing sheet or side counts as "".
    int32_t add(const char* signatureName, const char* sheetName, const char* side);
    bool contains(const char* signatureName, const char* sheetName, const char* side) const;
    void clear();
    int32_t count() const { return count_; }
    const std::string& signatureName(int32_t i) const { return signatures_.at(i); }
    const std::string& sheetName(int32_t i) const { return sheets_.at(i); }
    const std::string& side(int32_t i) const { return sides_.at(i); }

private:
    int32_t count_ = 0;
    std::vector<std::string> signatures_;
    std::vector<std::string> sheets_;
    std::vector<std::string> sides_;
};

struct PageDocTables {
    PageDocTables() = default;
    PageDocTables(const PageDocTables&) = delete;
    PageDocTables& operator=(const PageDocTables&) = delete;
    // Frees the sheet-side list, then resets the marks table, then the content table.
    ~PageDocTables();

    PageDocTable content; // the document run list, for content objects
    PageDocTable marks;   // the marks run list, for mark objects
    SheetSideList sheetSides;
};

// Adds the partition's SignatureName, SheetName and Side ("Front", "Back" or "???"), read with
// inheritance, to the list, or skips it.
enum class SheetSideEntry : bool { Added, Skipped };
void KvJDF_AddSheetSide(SheetSideList& list, const JDF::JDFResource& partition,
                        SheetSideEntry entry);
