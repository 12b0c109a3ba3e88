// DPartNode: the in-memory record tree of a PDF/VT document, read from the catalog's document
// part hierarchy ("DPartRoot"). Nodes at level 0 are records; a node covers its own run of
// pages (first..last, -1 when none) and those of its children. A tree is a snapshot of the
// document at reading time; only insertPageInRecords and shiftPages keep it up to date.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "fpsdk/calls.h"

class PDFTool;

class DPartNode {
public:
    DPartNode();
    // Reads the node and its children; throws std::runtime_error on a cycle in the hierarchy.
    DPartNode(PDFTool* tool, CosObj node, int32_t level, DPartNode* parent);
    ~DPartNode();
    DPartNode(const DPartNode&) = delete;
    DPartNode& operator=(const DPartNode&) = delete;

    int32_t countPages() const;
    int32_t countRanges() const;
    int32_t countRecords() const;
    DPartNode* getRecord(int32_t n);
    DPartNode* findNode(int32_t page);
    // The record holding the page; the last record examined when none does.
    DPartNode* findRecordOfPage(int32_t page);
    void getPagesPerRecord(int32_t* min, int32_t* max);
    bool hasUnequalRecords();
    void getRecordRange(int32_t* first, int32_t* last) const;
    // The caller sizes the outputs with countPages and countRanges (pairs).
    int32_t listPages(int32_t* pages) const;
    int32_t listPageRanges(int32_t* pairs) const;
    void shiftPages(int32_t offset);
    // One new page in every record after its page `position` (-1: before its first page);
    // answers the number of records treated.
    int32_t insertPageInRecords(const double mediaBox[4], int32_t position, const double* trimBox,
                                const double* bleedBox);

    CosObj object() const { return node_; }
    PDFTool* tool() const { return tool_; }
    DPartNode* parent() const { return parent_; }
    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    DPartNode* child(int32_t i) const { return children_[static_cast<size_t>(i)].get(); }
    int32_t first() const { return first_; }
    int32_t last() const { return last_; }
    int32_t level() const { return level_; }
    bool hasRange() const { return first_ >= 0 && last_ >= 0; }

private:
    void read(std::set<ASUns64>& path);
    int32_t insertInRecord(const double mediaBox[4], int32_t position, const double* trimBox,
                           const double* bleedBox);

    CosObj node_;
    PDFTool* tool_ = nullptr;
    DPartNode* parent_ = nullptr;
    std::vector<std::unique_ptr<DPartNode>> children_;
    int32_t first_ = -1;
    int32_t last_ = -1;
    int32_t level_ = 0;
};
