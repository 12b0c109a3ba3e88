// PageRange: the page selection of a run: the current page, a list of page intervals, or the even
// or odd pages of a span. Pages are 0-based inside; the text form ("1-3,5") counts from 1.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

class PageRange {
public:
    enum Mode : int32_t {
        kCurrentPage = 0,
        kPageList = 1,
        kEvenPages = 2, // page numbers 2, 4, ... (odd 0-based indices)
        kOddPages = 3,  // page numbers 1, 3, ... (even 0-based indices)
    };

    // All pages of an n-page document.
    PageRange(int32_t pageCount, int32_t current);
    PageRange(int32_t pageCount, int32_t mode, int32_t first, int32_t last, int32_t current);
    PageRange(const PageRange& other);
    PageRange& operator=(const PageRange& other);
    ~PageRange();

    void init(int32_t pageCount, int32_t current);
    void reset(int32_t pageCount, int32_t current);
    void setMode(int32_t mode);
    void setRange(int32_t mode, int32_t first, int32_t last);
    void setFirst(int32_t page);
    void setLast(int32_t page);
    void setNumPages(int32_t pageCount);
    // Moves the current page only; the selection stays.
    void setCurrent(int32_t page) { current_ = page; }
    // pairs: k (start, end) pairs.
    void setIntervals(const int32_t* pairs, int32_t k);
    // mask: one byte per page; false (range unchanged) when no byte is set.
    bool setFromMask(const uint8_t* mask);
    // One byte per page, 1 for a selected page.
    std::unique_ptr<uint8_t[]> getMask() const;

    int32_t first() const;
    int32_t last() const;
    int32_t count() const;
    int32_t pageAt(int32_t k) const;
    int32_t nextPage(int32_t page) const;
    // The interval (first, last) an edit of one end of this range's gives: a first page moved
    // past the last opens it to the document's last page, a last page moved before the first
    // opens it from page 0.
    std::pair<int32_t, int32_t> editedInterval(bool firstEdited, int32_t page,
                                               int32_t pageCount) const;

    static bool isValidText(const char* text);
    bool parse(const char* text);
    std::unique_ptr<char[]> format() const;

    bool operator==(const PageRange& other) const;
    bool operator!=(const PageRange& other) const { return !(*this == other); }

    void normalize();

    int32_t pageCount() const { return pageCount_; }
    int32_t mode() const { return mode_; }
    int32_t current() const { return current_; }
    int32_t firstField() const { return first_; }
    int32_t lastField() const { return last_; }
    int32_t intervalCount() const { return intervalCount_; }
    // Interval i (start, end); for a single interval first..last.
    int32_t intervalStart(int32_t i) const;
    int32_t intervalEnd(int32_t i) const;

private:
    int32_t pageCount_ = 0;
    int32_t mode_ = 0;
    int32_t current_ = 0;
    int32_t first_ = 0;
    int32_t last_ = 0;
    std::unique_ptr<int32_t[]> intervals_; // (start, end) pairs, only with two or more
    int32_t intervalCount_ = 1;
};
