/*
 * Builds a tree of page ranges by descending through the DParts arrays, and answers questions
 * about records and pages by walking that tree. Each step down lowers the level by one, so a
 * node's depth alone tells whether it is a record. Queries use the page numbers cached in the
 * nodes, while inserting a page changes those numbers and the document's dictionaries together.
 * Page numbers count from 0 and ranges include both ends.
 */
#include "pdf/doc/dpart_node.h"

#include <algorithm>
#include <stdexcept>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

DPartNode::DPartNode() : node_(CosNewNull()) {}

DPartNode::DPartNode(PDFTool* tool, CosObj node, int32_t level, DPartNode* parent)
    : node_(node), tool_(tool), parent_(parent), level_(level) {
    std::set<ASUns64> path;
    read(path);
}

DPartNode::~DPartNode() = default;

void DPartNode::read(std::set<ASUns64>& path) {
    PDDoc doc = tool_->getPDDoc();
    // Without a dictionary there is no hierarchy to read, so the node stands for the whole
    // document: 10 pages give 0..9. The node has not entered path yet, so this early return has
    // nothing to take out.
    if (CosObjGetType(node_) != CosDict) {
        first_ = 0;
        last_ = PDDocGetNumPages(doc) - 1;
        return;
    }
    // A hierarchy that leads back to one of its own nodes would never end.
    if (CosObjIsIndirect(node_) && !path.insert(node_.id).second)
        throw std::runtime_error("DParts cycle");
    CosObj parts = dictGet(node_, "DParts");
    if (CosObjGetType(parts) == CosArray) {
        for (int i = 0; i < CosArrayLength(parts); ++i) {
            CosObj inner = CosArrayGet(parts, i);
            if (CosObjGetType(inner) != CosArray)
                continue;
            // The length is read again on each pass and j moves only past kept kids, since
            // removing an entry brings the next one to the same index.
            for (int j = 0; j < CosArrayLength(inner);) {
                auto kid = std::make_unique<DPartNode>();
                kid->node_ = CosArrayGet(inner, j);
                kid->tool_ = tool_;
                kid->parent_ = this;
                kid->level_ = level_ - 1;
                kid->read(path);
                if (kid->children_.empty() && !(kid->first_ >= 0 || kid->last_ >= 0)) {
                    // An empty part: dropped from the document's hierarchy as well.
                    CosArrayRemoveNth(inner, j);
                    continue;
                }
                children_.push_back(std::move(kid));
                ++j;
            }
        }
    }
    // Start alone makes a one-page range; End then replaces only the last page.
    CosObj start = dictGet(node_, "Start");
    if (CosObjGetType(start) == CosDict)
        first_ = last_ = pdfPageNumber(doc, start);
    CosObj end = dictGet(node_, "End");
    if (CosObjGetType(end) == CosDict)
        last_ = pdfPageNumber(doc, end);
    // path holds just the chain of nodes being read. Taking the node out again lets two branches
    // share it without being reported as a cycle.
    if (CosObjIsIndirect(node_))
        path.erase(node_.id);
}

int32_t DPartNode::countPages() const {
    int32_t n = hasRange() ? last_ - first_ + 1 : 0;
    for (const auto& c : children_)
        n += c->countPages();
    return n;
}

int32_t DPartNode::countRanges() const {
    int32_t n = hasRange() ? 1 : 0;
    for (const auto& c : children_)
        n += c->countRanges();
    return n;
}

// At level 1 the children are the records, so they are counted without descending. A childless
// node higher up counts as one.
int32_t DPartNode::countRecords() const {
    if (children_.empty() || level_ <= 0)
        return 1;
    if (level_ == 1)
        return childCount();
    int32_t n = 0;
    for (const auto& c : children_)
        n += c->countRecords();
    return n;
}

// Records are numbered in tree order. With two children of 2 and 3 records, n = 3 skips the first
// child and asks the second for its record 1.
DPartNode* DPartNode::getRecord(int32_t n) {
    if (level_ == 0)
        return n == 0 ? this : nullptr;
    if (level_ < 0 || children_.empty() || n < 0)
        return nullptr;
    if (level_ == 1)
        return n < childCount() ? child(n) : nullptr;
    for (int32_t i = 0; i < childCount(); ++i) {
        const int32_t records = child(i)->countRecords();
        // The last child gets what is left of n untested; its own bounds check answers null past
        // the end.
        if (n < records || i == childCount() - 1)
            return child(i)->getRecord(n);
        n -= records;
    }
    return nullptr;
}

// The node's own range is tested before its children's, and the first hit in tree order wins.
DPartNode* DPartNode::findNode(int32_t page) {
    if (hasRange() && first_ <= page && page <= last_)
        return this;
    for (const auto& c : children_)
        if (DPartNode* found = c->findNode(page))
            return found;
    return nullptr;
}

DPartNode* DPartNode::findRecordOfPage(int32_t page) {
    DPartNode* last = nullptr;
    for (int32_t i = 0;; ++i) {
        DPartNode* record = getRecord(i);
        if (!record)
            return last;
        last = record;
        if (record->findNode(page))
            return record;
    }
}

// Record 0 seeds both values, so the initial 0 cannot pass for a minimum: records of 2, 4 and 3
// pages give 2 and 4.
void DPartNode::getPagesPerRecord(int32_t* min, int32_t* max) {
    *min = *max = 0;
    DPartNode* first = getRecord(0);
    if (!first)
        return;
    *min = *max = first->countPages();
    const int32_t records = countRecords();
    for (int32_t i = 1; i < records; ++i) {
        DPartNode* r = getRecord(i);
        if (!r)
            continue;
        const int32_t n = r->countPages();
        *min = std::min(*min, n);
        *max = std::max(*max, n);
    }
}

bool DPartNode::hasUnequalRecords() {
    int32_t min = 0, max = 0;
    getPagesPerRecord(&min, &max);
    return min != max;
}

// A node with children reports the span of their ranges and leaves out its own. Children without
// pages answer -1 and are ignored: 4..6, none and 1..2 give 1..6, gap included.
void DPartNode::getRecordRange(int32_t* first, int32_t* last) const {
    if (children_.empty()) {
        *first = first_;
        *last = last_;
        return;
    }
    *first = -1;
    *last = -1;
    for (const auto& c : children_) {
        int32_t f = -1, l = -1;
        c->getRecordRange(&f, &l);
        if (f >= 0 && (*first < 0 || f < *first))
            *first = f;
        if (l > *last)
            *last = l;
    }
}

// Children's pages come before the node's own, so the list follows the tree and need not be
// ascending.
int32_t DPartNode::listPages(int32_t* pages) const {
    int32_t n = 0;
    for (const auto& c : children_)
        n += c->listPages(pages + n);
    if (hasRange())
        for (int32_t p = first_; p <= last_; ++p)
            pages[n++] = p;
    return n;
}

int32_t DPartNode::listPageRanges(int32_t* pairs) const {
    int32_t n = 0;
    for (const auto& c : children_)
        n += c->listPageRanges(pairs + 2 * n);
    if (hasRange()) {
        // pairs[2 * n - 1] is the end of the last pair written. A child's 0..1 followed by the
        // node's own 2..4 becomes the one pair 0..4; adjoining ranges of two siblings stay
        // separate.
        if (n > 0 && pairs[2 * n - 1] == first_ - 1) {
            pairs[2 * n - 1] = last_;
        } else {
            pairs[2 * n] = first_;
            pairs[2 * n + 1] = last_;
            ++n;
        }
    }
    return n;
}

void DPartNode::shiftPages(int32_t offset) {
    if (first_ >= 0)
        first_ += offset;
    if (last_ >= 0)
        last_ += offset;
    for (const auto& c : children_)
        c->shiftPages(offset);
}

int32_t DPartNode::insertPageInRecords(const double mediaBox[4], int32_t position,
                                       const double* trimBox, const double* bleedBox) {
    if (level_ < 0)
        return 0;
    if (level_ == 0)
        return insertInRecord(mediaBox, position, trimBox, bleedBox) ? 1 : 0;
    const int32_t records = countRecords();
    for (int32_t j = 0; j < records; ++j) {
        DPartNode* r = getRecord(j);
        if (!r)
            continue;
        // Each earlier record is taken to have gained one page, so record j moves by j before its
        // own insertion: a third record that began at page 6 is handled as beginning at 8.
        r->shiftPages(j);
        r->insertInRecord(mediaBox, position, trimBox, bleedBox);
    }
    return records;
}

int32_t DPartNode::insertInRecord(const double mediaBox[4], int32_t position, const double* trimBox,
                                  const double* bleedBox) {
    std::vector<int32_t> ranges(2 * static_cast<size_t>(std::max(countRanges(), 1)));
    const int32_t count = listPageRanges(ranges.data());
    if (count == 0 || position < -1 || position >= countPages())
        return 0;
    // Turns the position in the record into a range and a position within it. With ranges 0..1 and
    // 5..7, position 3 skips two pages and becomes 1 in the second range, that is after page 6.
    // Position -1 stays in the first range.
    int32_t r = 0;
    while (r < count - 1 && ranges[2 * r + 1] - ranges[2 * r] + 1 < position + 1) {
        position -= ranges[2 * r + 1] - ranges[2 * r] + 1;
        ++r;
    }
    const int32_t receivingFirst = ranges[2 * r];
    DPartNode* receiving = findNode(receivingFirst);
    // Later ranges move up from the last to the first. If 5..7 became 6..8 first, looking up page
    // 8 would hit it instead of the range that starts there.
    for (int32_t k = count - 1; k > r; --k)
        if (DPartNode* moved = findNode(ranges[2 * k])) {
            if (moved != receiving) {
                ++moved->first_;
                ++moved->last_;
            }
        }
    const int32_t index = tool_->createPage(mediaBox, receivingFirst + position);
    if (index < 0)
        return 0;
    if (trimBox)
        tool_->setPageBox(index, "TrimBox", trimBox);
    if (bleedBox)
        tool_->setPageBox(index, "BleedBox", bleedBox);
    if (!receiving)
        return 1;
    // Raised before the comparison with index below, so that equality means the new page is the
    // part's last one.
    ++receiving->last_;
    CosObj dict = receiving->node_;
    if (CosObjGetType(dict) == CosDict) {
        PageHolder page(tool_->getPDDoc(), index);
        // A part with only Start covers one page. Copying Start to End first keeps the old page as
        // the end when Start is moved to the new page.
        if (!dictKnown(dict, "End") && dictKnown(dict, "Start"))
            pdfDictPut(dict, "End", dictGet(dict, "Start"));
        if (position == -1)
            pdfDictPut(dict, "Start", page.obj());
        else if (index == receiving->last_)
            pdfDictPut(dict, "End", page.obj());
        pdfDictPut(page.obj(), "DPart", dict);
    }
    return 1;
}
