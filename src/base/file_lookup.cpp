#include "base/file_lookup.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/file_sys.h"

namespace {

std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

FileLookup::FileLookup(std::string userFolder, std::string installFolder)
    : userFolder_(withSeparator(std::move(userFolder))),
      installFolder_(withSeparator(std::move(installFolder))) {}

std::string FileLookup::find(const std::string& name) const {
    if (name.empty() || name.front() == '/')
        return name;
    const std::string own = userFolder_.empty() ? std::string() : userFolder_ + name;
    if (isFile(own))
        return own;
    const std::string shipped = installFolder_.empty() ? std::string() : installFolder_ + name;
    if (isFile(shipped))
        return shipped;
    return own.empty() ? shipped : own;
}

bool FileLookup::installedOnly(const std::string& name) const {
    return !name.empty() && name.front() != '/' && !installFolder_.empty() &&
           !isFile(userFolder_.empty() ? std::string() : userFolder_ + name) &&
           isFile(installFolder_ + name);
}

std::vector<std::string> FileLookup::names() const {
    std::vector<std::string> all;
    std::set<std::string> seen;
    for (const std::string* folder : {&userFolder_, &installFolder_})
        if (!folder->empty())
            for (std::string& name : FileSys::list(*folder, FileSys::Entries::Files))
                if (seen.insert(name).second)
                    all.push_back(std::move(name));
    std::sort(all.begin(), all.end(), &FileSys::compareNames);
    return all;
}
