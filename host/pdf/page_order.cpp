/*
 * Keeps a long page sequence as short blocks, so that an edit rewrites a few blocks and the
 * running starts instead of renumbering every later page. order_ lists block ids in page order,
 * and starts_ and placeOf_ are derived from it, so assign, insert and erase each end in restart
 * before a lookup can be right again. Lookups by index search starts_; lookups by object number go
 * through numbers_ to a block id, which stays valid when the block's place shifts.
 */
#include "pdf/page_order.h"

#include <algorithm>

namespace fphost {

void PageOrder::clear() {
    size_ = 0;
    numbered_ = false;
    blocks_.clear();
    free_.clear();
    order_.clear();
    starts_.clear();
    placeOf_.clear();
    numbers_.clear();
}

// A reused id comes from erase, which frees a block only once its pages are gone. Growing blocks_
// can move its elements, so references into it must be taken after this call.
size_t PageOrder::newBlock() {
    if (!free_.empty()) {
        const size_t id = free_.back();
        free_.pop_back();
        return id;
    }
    blocks_.emplace_back();
    placeOf_.push_back(0);
    return blocks_.size() - 1;
}

// A second sighting of num turns its entry to -1, since one block id cannot stand for two places.
void PageOrder::enter(int num, int block) {
    if (!numbered_)
        return;
    auto [it, added] = numbers_.emplace(num, block);
    if (!added)
        it->second = -1;
}

void PageOrder::assign(const std::vector<Page>& pages, bool numbered) {
    clear();
    numbered_ = numbered;
    // Blocks start half full, so that inserts split them only after as many pages again.
    const size_t fill = std::max<size_t>(1, blockSize_ / 2);
    // With a block size of 128, 150 pages become blocks of 64, 64 and 22.
    for (size_t i = 0; i < pages.size(); i += fill) {
        const size_t id = newBlock();
        const size_t end = std::min(pages.size(), i + fill);
        blocks_[id].pages.assign(pages.begin() + long(i), pages.begin() + long(end));
        order_.push_back(id);
        for (size_t j = i; j < end; ++j)
            enter(pages[j].first, int(id));
    }
    size_ = pages.size();
    starts_.resize(order_.size());
    restart(0);
}

// Needs starts_ to be right before from. After an erase at the end, from can equal the number of
// blocks left, and then only the resize matters.
void PageOrder::restart(size_t from) {
    starts_.resize(order_.size());
    from = std::min(from, order_.size());
    // The blocks before from kept their pages.
    size_t start = from == 0 ? 0 : starts_[from - 1] + blocks_[order_[from - 1]].pages.size();
    for (size_t k = from; k < order_.size(); ++k) {
        starts_[k] = start;
        placeOf_[order_[k]] = k;
        start += blocks_[order_[k]].pages.size();
    }
}

// With starts 0, 2, 4 and index 3, upper_bound stops at place 2, so the result is block place 1,
// offset 1.
std::pair<size_t, size_t> PageOrder::locate(size_t index) const {
    // The last block starting at or before index.
    const size_t k =
        size_t(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
    return {k, index - starts_[k]};
}

PageOrder::Page PageOrder::at(size_t index) const {
    const auto [k, i] = locate(index);
    return blocks_[order_[k]].pages[i];
}

// Scans a single block, then adds that block's current start.
int PageOrder::numberOf(int num) const {
    auto it = numbers_.find(num);
    if (it == numbers_.end() || it->second < 0)
        return -1;
    const size_t id = size_t(it->second);
    const std::vector<Page>& pages = blocks_[id].pages;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].first == num)
            return int(starts_[placeOf_[id]] + i);
    return -1;
}

bool PageOrder::listedOnce(size_t index) const {
    // Tested first because at needs an index below size_.
    if (index >= size_)
        return false;
    auto it = numbers_.find(at(index).first);
    return it != numbers_.end() && it->second >= 0;
}

void PageOrder::insert(size_t index, const std::vector<Page>& pages) {
    if (pages.empty() || index > size_)
        return;
    size_t k = 0, i = 0;
    if (order_.empty()) {
        order_.push_back(newBlock());
        blocks_[order_[0]].pages.clear();
    } else if (index == size_) {
        k = order_.size() - 1;
        i = blocks_[order_[k]].pages.size();
    } else {
        std::tie(k, i) = locate(index);
    }
    const size_t id = order_[k];
    std::vector<Page>& held = blocks_[id].pages;
    held.insert(held.begin() + long(i), pages.begin(), pages.end());
    for (const Page& p : pages)
        enter(p.first, int(id));
    size_ += pages.size();
    // A block grown past its size gives its later half (or more) to blocks of their own.
    size_t split = k;
    // With a block size of 4, a block of 7 keeps 2 and passes on 5, which keeps 2 and passes on 3.
    while (blocks_[order_[split]].pages.size() > blockSize_) {
        const size_t from = order_[split];
        const size_t to = newBlock();
        std::vector<Page>& source = blocks_[from].pages;
        const size_t keep = blockSize_ / 2;
        blocks_[to].pages.assign(source.begin() + long(keep), source.end());
        source.resize(keep);
        order_.insert(order_.begin() + long(split) + 1, to);
        if (numbered_)
            for (const Page& p : blocks_[to].pages) {
                auto it = numbers_.find(p.first);
                // Entries of -1 never match, so pages listed twice stay marked.
                if (it != numbers_.end() && it->second == int(from))
                    it->second = int(to);
            }
        ++split;
    }
    restart(k);
}

void PageOrder::erase(size_t first, size_t last) {
    if (first > last || last >= size_)
        return;
    auto [k, i] = locate(first);
    size_t left = last - first + 1;
    const size_t from = k;
    while (left > 0) {
        const size_t id = order_[k];
        std::vector<Page>& held = blocks_[id].pages;
        const size_t n = std::min(left, held.size() - i);
        for (size_t j = i; j < i + n; ++j)
            numbers_.erase(held[j].first);
        held.erase(held.begin() + long(i), held.begin() + long(i + n));
        left -= n;
        size_ -= n;
        // An emptied block leaves order_, so the next one slides into place k and k must not
        // advance.
        if (held.empty()) {
            free_.push_back(id);
            order_.erase(order_.begin() + long(k));
        } else {
            ++k;
        }
        // Only the first block is entered partway; later ones are cut from their start.
        i = 0;
    }
    restart(from);
}

std::vector<PageOrder::Page> PageOrder::pages() const {
    std::vector<Page> all;
    all.reserve(size_);
    for (size_t id : order_)
        all.insert(all.end(), blocks_[id].pages.begin(), blocks_[id].pages.end());
    return all;
}

std::unordered_map<int, int> PageOrder::numbers() const {
    std::unordered_map<int, int> all;
    for (const auto& [num, block] : numbers_)
        all.emplace(num, block < 0 ? -1 : numberOf(num));
    return all;
}

} // namespace fphost
