// The catalogue of page formats that the report tool checks page sizes against: one entry per
// distinct fixed format among the page-box sets of a folder (width and height in points, named
// after the set file that first gave it). Built once from the folder; read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PageBoxFormatList {
public:
    // Reads every file of the folder in name order as a page-box set; a set with a fixed format
    // adds an entry unless an earlier entry has its size. A missing or empty folder gives an
    // empty catalogue.
    explicit PageBoxFormatList(const std::string& folder);

    // The entry whose width and height lie within 0.1 point of the given ones (in that order,
    // not turned), searching from the last entry; -1 when there is none.
    int32_t findFormat(double width, double height) const;

    std::vector<double> widths;
    std::vector<double> heights;
    std::vector<std::string> names;
    int32_t count = 0;
};
