#include "base/grid_data.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

GridData::GridData() = default;

GridData::GridData(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            names_.push_back(entry.path().stem().string());
    std::sort(names_.begin(), names_.end());
}

GridData::~GridData() = default;

std::string GridData::GetSetName(int k) const {
    return k >= 0 && k < GetSetCount() ? names_[k] : std::string();
}
