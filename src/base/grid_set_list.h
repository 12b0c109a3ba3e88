// GridSetList: the geometry tool's grid sets as the tool frames see them: the names of the
// auxiliary-line sets stored in a "GridSets" folder, sorted. The grid settings model itself is
// GridData of src/settings/, which loads the same names.
#pragma once

#include <string>
#include <vector>

class GridSetList {
public:
    // No sets.
    GridSetList();
    // The set names of the folder (one file per set, named by its stem); none when the folder
    // cannot be read.
    explicit GridSetList(const std::string& folder);
    virtual ~GridSetList();

    const std::vector<std::string>& GetSetNames() const { return names_; }
    int GetSetCount() const { return static_cast<int>(names_.size()); }
    // Set k's name; empty outside 0 to count - 1.
    std::string GetSetName(int k) const;

private:
    std::vector<std::string> names_;
};
