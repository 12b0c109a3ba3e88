#include "base/grid_set_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

GridSetList::GridSetList() = default;

GridSetList::GridSetList(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            names_.push_back(entry.path().stem().string());
    std::sort(names_.begin(), names_.end());
}

GridSetList::~GridSetList() = default;

std::string GridSetList::GetSetName(int k) const {
    return k >= 0 && k < GetSetCount() ? names_[k] : std::string();
}
