// SeparationSets: which separation sets ("Pages" lists of the pages' "SeparationInfo") hold each
// page, read from the pages once per run, so that grouping pages into a new set takes them out of
// the sets they were in without reading every page of the document each time. The page changes
// of the run itself keep it true: PDFTool tells it each page it creates, copies or deletes and
// each page whose separation information it rewrites, and those pages alone are read again
// before the next grouping.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fpsdk/calls.h"

class PDFTool;

class SeparationSets {
public:
    // Takes the pages out of every set that holds them and makes them one set, in their order,
    // as the set of every page among them with separation information. Pages that still carry
    // a bare "PlateColor" get their separation information first (a set of their own). A host
    // error propagates (the caller's frame).
    void regroup(PDDoc doc, const std::vector<CosObj>& pages);

    // The page entered the document, left it, or its separation information changed.
    void pageEntered(CosObj page);
    void pageLeft(CosObj page);
    void pageChanged(CosObj page);

    // The separation information of a page with a bare "PlateColor", as a set of its own;
    // answers the page's separation information (null when it has none).
    static CosObj ownSeparationInfo(CosDoc cos, CosObj page);

private:
    // Reads the page's set, replacing what was known of it.
    void read(CosDoc cos, CosObj page);
    void hold(CosObj page, CosObj list);
    void release(ASUns64 page);

    bool built_ = false;
    // How often each page stands in the page tree (a tree may list one page twice).
    std::unordered_map<ASUns64, int32_t> inTree_;
    // The set each page of the tree holds as its "Pages".
    std::unordered_map<ASUns64, CosObj> setOf_;
    // How many pages of the tree hold each set: a set no page holds is left alone.
    std::unordered_map<ASUns64, int32_t> holders_;
    // The sets each page was seen in (a superset: a page taken out stays listed until asked).
    std::unordered_map<ASUns64, std::vector<CosObj>> containing_;
    // The pages seen showing each separation information dictionary (a superset).
    std::unordered_map<ASUns64, std::vector<CosObj>> byInfo_;
    // Pages to read again before the next grouping.
    std::vector<CosObj> pending_;
    std::unordered_set<ASUns64> pendingIds_;
};

// A run that groups pages into sets more than once: the tool's index while the run lasts (the
// one a caller installed, else its own, taken off again at the end).
class SeparationSetsRun {
public:
    explicit SeparationSetsRun(PDFTool& tool);
    ~SeparationSetsRun();
    SeparationSetsRun(const SeparationSetsRun&) = delete;
    SeparationSetsRun& operator=(const SeparationSetsRun&) = delete;

private:
    PDFTool& tool_;
    SeparationSets own_;
    bool installed_;
};
