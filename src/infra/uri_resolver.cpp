#include "infra/uri_resolver.h"

#include "infra/dbg_client.h"
#include "infra/uri_resolver_utils.h"

#include "jdf/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// A real folder (no link) of this user that no one else may write into.
bool ownFolderClosedToOthers(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

std::mutex& downloadFolderLock() {
    static std::mutex m;
    return m;
}

JDF::WString& downloadFolder() {
    static JDF::WString folder;
    return folder;
}

bool& downloadFolderMade() {
    static bool made = false;
    return made;
}

} // namespace

bool URIResolver::resolve(const JDF::WString& uri, JDF::WString& localPath) {
    localPath.clear();
    auto it = uriMap_.find(uri);
    if (it == uriMap_.end())
        return false;
    localPath = it->second.localPath;
    return true;
}

bool URIResolver::setLocalPath(const JDF::WString& uri, const JDF::WString& path, LocalFile file) {
    auto it = uriMap_.find(uri);
    if (it == uriMap_.end())
        return false;
    it->second.localPath = path;
    it->second.downloaded = file == LocalFile::Downloaded;
    return true;
}

VVURIResolver::VVURIResolver(const JDF::WString& baseFolder, Downloads downloads, bool)
    : baseFolder_(baseFolder), removeDownloads_(downloads == Downloads::Removed) {
    init();
}

VVURIResolver::~VVURIResolver() {
    if (removeDownloads_)
        removeTransferedFiles();
}

bool VVURIResolver::init() {
    std::lock_guard lock(downloadFolderLock());
    // Named once per process; the folder itself is made when a fetch first needs it, so a run
    // that fetches nothing leaves nothing in the temporary folder.
    if (downloadFolder().empty() && !downloadFolderMade())
        downloadFolder() = JDF::File(JDF::File::getTempDir(), "Ombrafold").getPath();
    return true;
}

JDF::WString VVURIResolver::getDownloadFolder() {
    init();
    std::lock_guard lock(downloadFolderLock());
    if (downloadFolderMade())
        return downloadFolder();
    // Tried once: a failed creation is not tried again.
    downloadFolderMade() = true;
    const std::string path = downloadFolder().getUTF8();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        DBG_TRACE(DBG::LEVEL_ERROR, "VVURIResolver::init",
                  "failed to create directory '" << downloadFolder() << "'");
        downloadFolder().clear(); // no folder to fetch into
        return downloadFolder();
    }
    if (ownFolderClosedToOthers(path))
        return downloadFolder();
    // The name is shared with every user of the temporary folder: one that another user owns,
    // a link, or one others may write into would let them swap what this process fetches, so
    // the process fetches into a folder of its own beside it.
    std::string own = path + "-XXXXXX";
    const bool made = ::mkdtemp(own.data()) != nullptr;
    const JDF::WString ownFolder(own);
    if (!made) {
        DBG_TRACE(DBG::LEVEL_ERROR, "VVURIResolver::init",
                  "failed to create directory '" << ownFolder << "'");
        downloadFolder().clear(); // nothing is fetched into the folder found there
        return downloadFolder();
    }
    DBG_TRACE(DBG::LEVEL_WARNING, "VVURIResolver::init",
              "'" << downloadFolder() << "' is not a private folder of this user; fetching into '"
                  << ownFolder << "'");
    downloadFolder() = ownFolder;
    return downloadFolder();
}

void VVURIResolver::addSearchPath(const JDF::WString& folder) {
    if (folder.empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, "VVURIResolver::addSearchPath", "search path is empty!");
        return;
    }
    searchPaths_.push_back(folder);
}

void VVURIResolver::setSearchPath(const JDF::WString& folder) {
    clearSearchPaths();
    addSearchPath(folder);
}

bool VVURIResolver::resolve(const JDF::WString& uri, JDF::WString& localPath) {
    constexpr const char* kResolve = "VVURIResolver::resolve";
    DBG_TRACE_SCOPE(kResolve);
    if (!hasURI(uri))
        addURI(uri);
    if (!URIResolver::resolve(uri, localPath)) {
        DBG_TRACE(DBG::LEVEL_ERROR, kResolve, "URI '" << uri << "' not in URI map!");
        return false;
    }
    if (!localPath.empty())
        return true;
    std::vector<JDF::WString> folders;
    folders.push_back(baseFolder_);
    folders.insert(folders.end(), searchPaths_.begin(), searchPaths_.end());
    if (URIResolverUtils::resolveURIusingSearchPathes(uri, folders, localPath)) {
        setLocalPath(uri, localPath, LocalFile::Found);
        return true;
    }
    try {
        JDF::WString folder = getDownloadFolder();
        if (folder.empty() || !JDF::File(folder).exists()) {
            DBG_TRACE(DBG::LEVEL_ERROR, kResolve,
                      "temp directory '" << folder << "' does not exist!");
            return false;
        }
        URIResolverUtils::TransferResult r =
            URIResolverUtils::transfer(uri, "URI", folder, URIResolverUtils::FileURLs::InPlace);
        if (r.path.empty())
            return false;
        localPath = r.path;
        setLocalPath(uri, localPath, r.downloaded ? LocalFile::Downloaded : LocalFile::Found);
        return true;
    } catch (...) {
        localPath.clear();
        return false;
    }
}

void VVURIResolver::removeTransferedFiles() {
    for (const auto& [uri, entry] : uriMap_) {
        if (!entry.downloaded || entry.localPath.empty())
            continue;
        try {
            if (!JDF::File(entry.localPath).remove())
                DBG_TRACE(DBG::LEVEL_WARNING, "VVURIResolver::removeTransferedFiles",
                          "failed to remove file '" << entry.localPath << "'!");
        } catch (...) {
            DBG_TRACE(DBG::LEVEL_WARNING, "VVURIResolver::removeTransferedFiles",
                      "Unknown Exception while removing file '" << entry.localPath << "'!");
        }
    }
}
