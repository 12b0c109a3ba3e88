// The page-format catalogue: built from the page-box set files of one folder.
#include "settings/page_box_format_list.h"

#include <cmath>

#include "base/file_sys.h"
#include "settings/page_box_set.h"

namespace {

// Both bounds belong to the tolerance; the small excess keeps decimal sizes such as 595.2
// against 595.3 inside although their binary difference is a little above 0.1.
constexpr double kFormatTolerance = 0.1 + 1e-9;

} // namespace

PageBoxFormatList::PageBoxFormatList(const std::string& folder) {
    if (folder.empty())
        return;
    const std::vector<std::string> files = FileSys::list(folder, FileSys::Entries::Files);
    widths.reserve(files.size());
    heights.reserve(files.size());
    names.reserve(files.size());
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (const std::string& file : files) {
        PageBoxSet set;
        if (!set.load((base + file).c_str()) || !set.FS)
            continue;
        if (findFormat(set.W, set.H) >= 0)
            continue;
        widths.push_back(set.W);
        heights.push_back(set.H);
        names.push_back(file);
        ++count;
    }
}

int32_t PageBoxFormatList::findFormat(double width, double height) const {
    for (int32_t i = count - 1; i >= 0; --i) {
        const size_t k = static_cast<size_t>(i);
        if (std::fabs(widths[k] - width) <= kFormatTolerance &&
            std::fabs(heights[k] - height) <= kFormatTolerance)
            return i;
    }
    return -1;
}
