/*
 * Keeps a selection of zero-based pages as the current page, a list of intervals, or every second
 * page of one interval. A single interval lives in first_ and last_ with intervals_ null and
 * intervalCount_ 1; the array exists only for two or more. Setters that take outside values pass
 * through normalize or clampPage, and the queries rely on that order. Text from the user goes
 * through isValidText and parse into setIntervals, and format writes the intervals back with page
 * numbers from 1.
 */
#include "pdf/doc/page_range.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

PageRange::PageRange(int32_t pageCount, int32_t current) {
    init(pageCount, current);
}

PageRange::PageRange(int32_t pageCount, int32_t mode, int32_t first, int32_t last,
                     int32_t current) {
    init(pageCount, current);
    setRange(mode, first, last);
}

PageRange::PageRange(const PageRange& other) {
    *this = other;
}

PageRange& PageRange::operator=(const PageRange& other) {
    if (this == &other)
        return *this;
    intervals_.reset();
    pageCount_ = other.pageCount_;
    mode_ = other.mode_;
    current_ = other.current_;
    first_ = other.first_;
    last_ = other.last_;
    intervalCount_ = other.intervalCount_;
    // intervalCount_ was copied just above and sizes the new array, so only the pairs in use are
    // taken over.
    if (other.intervals_) {
        intervals_ = std::make_unique<int32_t[]>(2 * static_cast<size_t>(intervalCount_));
        std::copy_n(other.intervals_.get(), 2 * intervalCount_, intervals_.get());
    }
    return *this;
}

PageRange::~PageRange() = default;

// With no pages last_ becomes -1, so the interval 0..-1 is empty.
void PageRange::init(int32_t pageCount, int32_t current) {
    pageCount_ = pageCount;
    current_ = current;
    mode_ = pageCount > 1 ? kPageList : kCurrentPage;
    first_ = 0;
    last_ = pageCount - 1;
    intervals_.reset();
    intervalCount_ = 1;
}

void PageRange::reset(int32_t pageCount, int32_t current) {
    intervals_.reset();
    init(pageCount, current);
}

void PageRange::setMode(int32_t mode) {
    mode_ = pageCount_ < 2 ? kCurrentPage : mode;
    if (mode_ != kPageList) {
        intervals_.reset();
        intervalCount_ = 1;
    }
}

void PageRange::setRange(int32_t mode, int32_t first, int32_t last) {
    mode_ = pageCount_ < 2 ? kCurrentPage : mode;
    first_ = first;
    last_ = last;
    intervals_.reset();
    intervalCount_ = 1;
    normalize();
}

// With a count of 0 the answer is 0, not -1, so a clamped page is never negative.
static int32_t clampPage(int32_t p, int32_t count) {
    if (p < 0)
        return 0;
    return p > count - 1 ? std::max(count - 1, 0) : p;
}

// The other end is pushed along when crossed: setting the first page to 7 on 2..5 gives 7..7.
// Separate intervals are given up for the one between the two ends.
void PageRange::setFirst(int32_t page) {
    first_ = clampPage(page, pageCount_);
    if (last_ < first_)
        last_ = first_;
    intervals_.reset();
    intervalCount_ = 1;
}

void PageRange::setLast(int32_t page) {
    last_ = clampPage(page, pageCount_);
    if (first_ > last_)
        first_ = last_;
    intervals_.reset();
    intervalCount_ = 1;
}

// A range that covers the whole document goes on covering it: 0..9 of 10 pages becomes 0..11 when
// the count grows to 12. Other ranges keep their pages and are only clamped. The test needs the
// old pageCount_, so it comes before the assignment.
void PageRange::setNumPages(int32_t pageCount) {
    if (pageCount > 0 && pageCount != pageCount_ && first_ == 0 && last_ == pageCount_ - 1 &&
        !intervals_)
        last_ = pageCount - 1;
    pageCount_ = pageCount;
    normalize();
}

// Pairs are zero-based and inclusive, and may be unsorted, overlapping or reversed, since
// normalize puts them right. With k below 1 only the mode changes.
void PageRange::setIntervals(const int32_t* pairs, int32_t k) {
    mode_ = kPageList;
    if (k < 1)
        return;
    first_ = pairs[0];
    last_ = pairs[1];
    if (k >= 2) {
        // The array holds at least intervalCount_ pairs, so it can be used again when the number
        // is the same.
        if (!intervals_ || intervalCount_ != k)
            intervals_ = std::make_unique<int32_t[]>(2 * static_cast<size_t>(k));
        std::copy_n(pairs, 2 * k, intervals_.get());
        last_ = pairs[2 * k - 1];
    } else {
        intervals_.reset();
    }
    intervalCount_ = k;
    normalize();
}

// The mask must hold pageCount_ bytes. Runs of set bytes become intervals: 1 1 0 1 gives 0..1 and
// 3..3. An empty mask leaves the range as it was.
bool PageRange::setFromMask(const uint8_t* mask) {
    std::vector<int32_t> pairs;
    for (int32_t p = 0; p < pageCount_; ++p) {
        if (!mask[p])
            continue;
        const int32_t start = p;
        while (p + 1 < pageCount_ && mask[p + 1])
            ++p;
        pairs.push_back(start);
        pairs.push_back(p);
    }
    if (pairs.empty())
        return false;
    setIntervals(pairs.data(), static_cast<int32_t>(pairs.size() / 2));
    return true;
}

std::unique_ptr<uint8_t[]> PageRange::getMask() const {
    // make_unique zeroes the bytes, so only selected pages need writing; the size is at least one
    // even without pages.
    auto mask = std::make_unique<uint8_t[]>(std::max(pageCount_, 1));
    for (int32_t p = first(); p >= 0 && p < pageCount_; p = nextPage(p))
        mask[p] = 1;
    return mask;
}

// A page of the wrong parity for the even and odd modes.
static bool wrongParity(int32_t mode, int32_t page) {
    // Parity is that of the page number shown, which is one more than the index: index 0 is page
    // 1, so it is wrong for the even mode.
    return (mode == PageRange::kEvenPages && page % 2 == 0) ||
           (mode == PageRange::kOddPages && page % 2 != 0);
}

int32_t PageRange::first() const {
    if (mode_ == kCurrentPage)
        return current_;
    return wrongParity(mode_, first_) ? first_ + 1 : first_;
}

int32_t PageRange::last() const {
    if (mode_ == kCurrentPage)
        return current_;
    return wrongParity(mode_, last_) ? last_ - 1 : last_;
}

// When the edited end crosses the other, the other moves to the document's edge: on 2..5 of 10
// pages, a first page of 7 gives 7..9 and a last page of 1 gives 0..1.
std::pair<int32_t, int32_t> PageRange::editedInterval(bool firstEdited, int32_t page,
                                                      int32_t pageCount) const {
    if (firstEdited)
        return {page, last() < page ? pageCount - 1 : last()};
    return {first() > page ? 0 : first(), page};
}

int32_t PageRange::intervalStart(int32_t i) const {
    return intervals_ ? intervals_[2 * i] : first_;
}

int32_t PageRange::intervalEnd(int32_t i) const {
    return intervals_ ? intervals_[2 * i + 1] : last_;
}

int32_t PageRange::count() const {
    switch (mode_) {
    case kCurrentPage:
        return 1;
    case kPageList: {
        int32_t n = 0;
        for (int32_t i = 0; i < intervalCount_; ++i)
            n += intervalEnd(i) - intervalStart(i) + 1;
        return n;
    }
    default: {
        // The added 1 rounds up when the interval starts on a fitting page. Odd pages in 0..4 give
        // (5 + 1) / 2 = 3; even pages there give 5 / 2 = 2.
        const int32_t c = wrongParity(mode_, first_) ? 0 : 1;
        return (last_ - first_ + 1 + c) / 2;
    }
    }
}

int32_t PageRange::pageAt(int32_t k) const {
    if (k < 0 || k >= count())
        return -1;
    if (mode_ == kCurrentPage)
        return current_;
    if (mode_ != kPageList)
        return first() + 2 * k;
    // k is reduced by the length of each interval passed: in 0..2 and 5..6, k = 3 becomes 0 in the
    // second interval and gives page 5.
    for (int32_t i = 0; i < intervalCount_; ++i) {
        const int32_t length = intervalEnd(i) - intervalStart(i) + 1;
        if (k < length)
            return intervalStart(i) + k;
        k -= length;
    }
    return -1;
}

// A negative page starts the walk and -1 ends it. In the even and odd modes the step is 2, so the
// page given must already have the right parity, as one from first() has.
int32_t PageRange::nextPage(int32_t page) const {
    if (page < 0)
        return first();
    if (mode_ == kCurrentPage)
        return -1;
    if (!intervals_) {
        const int32_t next = page + (mode_ == kPageList ? 1 : 2);
        return next > last() ? -1 : next;
    }
    // Finds the first interval ending at or after the page. With 0..2 and 5..6, both 2 and 3 lead
    // to 5, and 6 leads to -1.
    for (int32_t i = 0; i < intervalCount_; ++i) {
        if (intervalEnd(i) < page)
            continue;
        if (page < intervalStart(i))
            return intervalStart(i);
        if (page != intervalEnd(i))
            return page + 1;
        return i + 1 < intervalCount_ ? intervalStart(i + 1) : -1;
    }
    return -1;
}

// Restores the order the queries rely on: ends within the document, first_ not after last_,
// intervals sorted with a gap between them.
void PageRange::normalize() {
    if (pageCount_ <= 1) {
        mode_ = kCurrentPage;
        current_ = 0;
        first_ = 0;
        last_ = pageCount_ - 1;
        intervals_.reset();
        intervalCount_ = 1;
        return;
    }
    current_ = clampPage(current_, pageCount_);
    first_ = clampPage(first_, pageCount_);
    last_ = clampPage(last_, pageCount_);
    if (last_ < first_)
        std::swap(first_, last_);
    if (intervals_) {
        std::vector<std::pair<int32_t, int32_t>> list;
        for (int32_t i = 0; i < intervalCount_; ++i) {
            int32_t s = clampPage(intervals_[2 * i], pageCount_);
            int32_t e = clampPage(intervals_[2 * i + 1], pageCount_);
            if (e < s)
                std::swap(s, e);
            list.emplace_back(s, e);
        }
        std::sort(list.begin(), list.end());
        std::vector<std::pair<int32_t, int32_t>> merged;
        for (const auto& iv : list) {
            // Intervals that merely touch are joined too: 0..2 and 3..5 become 0..5. Sorting by
            // start makes a comparison with the last merged one enough.
            if (!merged.empty() && merged.back().second + 1 >= iv.first)
                merged.back().second = std::max(merged.back().second, iv.second);
            else
                merged.push_back(iv);
        }
        first_ = merged.front().first;
        last_ = merged.back().second;
        if (merged.size() == 1) {
            intervals_.reset();
            intervalCount_ = 1;
        } else {
            // Merging never adds intervals, so the result fits the existing array.
            intervalCount_ = static_cast<int32_t>(merged.size());
            for (int32_t i = 0; i < intervalCount_; ++i) {
                intervals_[2 * i] = merged[i].first;
                intervals_[2 * i + 1] = merged[i].second;
            }
        }
    }
    // One page of the wrong parity would put first() after last(): page 3 in the odd mode gives 4
    // and 2. As a list the single page stays selected.
    if ((mode_ == kEvenPages || mode_ == kOddPages) && first_ == last_)
        mode_ = kPageList;
}

static bool isSeparator(char c) {
    return c == ',' || c == '-';
}

bool PageRange::isValidText(const char* text) {
    if (!text)
        return false;
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return false;
    for (int i = 0; i < length; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || isSeparator(text[i])))
            return false;
    if (isSeparator(text[0]) || text[length - 1] == ',')
        return false;
    // The last pair and the last character count too: "5--" and "1-2-" are refused.
    for (int i = 1; i <= length - 2; ++i)
        if (isSeparator(text[i]) && isSeparator(text[i + 1]))
            return false;
    // Starting from a comma allows one dash per item, so "1-2-3" is refused while "1-2,4-" passes
    // with an open end.
    char lastSeparator = ',';
    for (int i = 1; i <= length - 1; ++i) {
        if (text[i] == '-' && lastSeparator == '-')
            return false;
        if (isSeparator(text[i]))
            lastSeparator = text[i];
    }
    return true;
}

static int32_t readNumber(const char*& p) {
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        // The value stays at INT32_MAX once reached, and the 64-bit product of that cap cannot
        // overflow; the remaining digits are still consumed.
        v = std::min<int64_t>(v * 10 + (*p - '0'), INT32_MAX);
        ++p;
    }
    return static_cast<int32_t>(v);
}

// Invalid text leaves the range unchanged. For 10 pages "1-3,8-" gives 0..2 and 7..9. A 0 means
// the first page as a start and the last page as an end; reversed pairs such as "5-2" are swapped
// by normalize.
bool PageRange::parse(const char* text) {
    if (!isValidText(text))
        return false;
    std::vector<int32_t> pairs;
    const char* p = text;
    while (*p) {
        const int32_t n = readNumber(p);
        const int32_t start = n == 0 ? 0 : n - 1;
        int32_t end = start;
        if (*p == '-') {
            ++p;
            if (*p >= '0' && *p <= '9') {
                const int32_t m = readNumber(p);
                end = m == 0 ? pageCount_ - 1 : m - 1;
            } else {
                end = pageCount_ - 1;
            }
        }
        pairs.push_back(start);
        pairs.push_back(end);
        // After an item the validated text has only a comma or its end here.
        if (*p)
            ++p;
    }
    setIntervals(pairs.data(), static_cast<int32_t>(pairs.size() / 2));
    return true;
}

// Writes the stored intervals whatever the mode, so parity does not show in the text. Intervals
// 0..2 and 7..7 give "1-3,8".
std::unique_ptr<char[]> PageRange::format() const {
    std::string out;
    char buf[32];
    for (int32_t i = 0; i < intervalCount_; ++i) {
        const int32_t s = intervalStart(i);
        const int32_t e = intervalEnd(i);
        std::snprintf(buf, sizeof buf, i == 0 ? "%d" : ",%d", s + 1);
        out += buf;
        if (e > s) {
            std::snprintf(buf, sizeof buf, "-%d", e + 1);
            out += buf;
        }
    }
    auto text = std::make_unique<char[]>(out.size() + 1);
    std::memcpy(text.get(), out.c_str(), out.size() + 1);
    return text;
}

bool PageRange::operator==(const PageRange& other) const {
    if (pageCount_ != other.pageCount_ || mode_ != other.mode_ || current_ != other.current_ ||
        first_ != other.first_ || last_ != other.last_ || intervalCount_ != other.intervalCount_)
        return false;
    // The counts were found equal above, so both arrays hold the pairs compared.
    if (intervals_ && other.intervals_)
        return std::equal(intervals_.get(), intervals_.get() + 2 * intervalCount_,
                          other.intervals_.get());
    return !intervals_ == !other.intervals_;
}
