// URI resolvers: turn a file or HTTP URI into the path of an existing local file. A resolver
// remembers what it resolved (each URI is resolved at most once), looks under its search
// folders and, failing those, fetches the file into the process-wide download folder
// (TEMP/"Ombrafold"). Fetched files can be deleted when the resolver goes. Used on one thread.
#pragma once

#include "jdf/wstring.h"

#include <map>
#include <vector>

struct URIEntry {
    JDF::WString localPath; // empty while unresolved
    bool downloaded = false;
};

class URIResolver {
public:
    virtual ~URIResolver() = default;
    // The stored path of a URI in the map; false when the URI is not in it.
    virtual bool resolve(const JDF::WString& uri, JDF::WString& localPath);
    bool hasURI(const JDF::WString& uri) const { return uriMap_.count(uri) != 0; }
    // Adds the URI with an empty entry; an existing entry stays.
    void addURI(const JDF::WString& uri) { uriMap_.try_emplace(uri); }
    // Whether a local path was found in place or is a file fetched for the URI.
    enum class LocalFile : bool { Found, Downloaded };
    bool setLocalPath(const JDF::WString& uri, const JDF::WString& path, LocalFile file);
    const std::map<JDF::WString, URIEntry>& getURIMap() const { return uriMap_; }

protected:
    std::map<JDF::WString, URIEntry> uriMap_;
};

class VVURIResolver : public URIResolver {
public:
    // Whether the fetched files are deleted when the resolver goes.
    enum class Downloads { Kept, Removed };
    // baseFolder: the first search folder. The third flag has no effect.
    VVURIResolver(const JDF::WString& baseFolder, Downloads downloads, bool unused = false);
    ~VVURIResolver() override;

    void addSearchPath(const JDF::WString& folder);
    void clearSearchPaths() { searchPaths_.clear(); }
    void setSearchPath(const JDF::WString& folder);
    // Map, then search folders, then a download; false when the file cannot be had.
    bool resolve(const JDF::WString& uri, JDF::WString& localPath) override;
    void removeTransferedFiles();

    // Names the download folder on first use in the process.
    static bool init();
    // The folder fetched into, made (private to this user) on the first call; empty when it
    // could not be had.
    static JDF::WString getDownloadFolder();

private:
    JDF::WString baseFolder_;
    bool removeDownloads_;
    std::vector<JDF::WString> searchPaths_;
};
