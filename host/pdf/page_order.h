// PageOrder: the pages of a mapped page tree in their order (object number, generation), and,
// where the tree places every page by its Parent, each page's number from its object. A run that
// inserts or deletes pages one at a time in a long document moves the numbers of every page
// after the edit: kept in blocks, a page's number is its block's start plus its place in the
// block, so an edit touches one block and the blocks' starts, never every page after it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fphost {

class PageOrder {
public:
    using Page = std::pair<int, int>; // object number, generation

    // blockSize: the pages a block takes before it is split in two (tests make it small).
    explicit PageOrder(size_t blockSize = 128) : blockSize_(blockSize < 2 ? 2 : blockSize) {}

    // The pages anew; with numbered, each page's number is kept (-1 for a page listed twice).
    void assign(const std::vector<Page>& pages, bool numbered);
    void clear();

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether numbers are kept (the tree places every page by its Parent).
    bool numbered() const { return numbered_; }
    Page at(size_t index) const;
    Page back() const { return at(size_ - 1); }

    // The page's number, or -1 for a page not listed or listed twice (or numbers not kept).
    int numberOf(int num) const;
    // Whether the object is among the pages (once or more).
    bool lists(int num) const { return numbers_.count(num) != 0; }
    // Whether the page at index is listed once.
    bool listedOnce(size_t index) const;

    // Pages put before index (at the end when index is size()), and pages first..last taken
    // out. A page that was listed already counts as listed twice.
    void insert(size_t index, const std::vector<Page>& pages);
    void erase(size_t first, size_t last);

    // The whole order and the numbers as a map, for comparing with an order taken afresh.
    std::vector<Page> pages() const;
    std::unordered_map<int, int> numbers() const;

private:
    struct Block {
        std::vector<Page> pages;
    };
    // The block holding index (its place in order_) and index's place in it; index < size_.
    std::pair<size_t, size_t> locate(size_t index) const;
    // Starts and places from order_'s place `from` on.
    void restart(size_t from);
    void enter(int num, int block);
    size_t newBlock();

    size_t blockSize_;
    size_t size_ = 0;
    bool numbered_ = false;
    std::vector<Block> blocks_;   // by block id
    std::vector<size_t> free_;    // ids of emptied blocks, for reuse
    std::vector<size_t> order_;   // block ids in page order
    std::vector<size_t> starts_;  // the first page number of each block of order_
    std::vector<size_t> placeOf_; // by block id: its place in order_
    // Page object number to its block id; -1 for a page listed twice.
    std::unordered_map<int, int> numbers_;
};

} // namespace fphost
