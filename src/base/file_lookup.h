// FileLookup: where a file of the plug-in is read from. The user's data folder holds the user's
// own sets, tables, profiles and other files; the installation holds those shipped with the
// plug-in. A file the user's folder has is taken from there, else the installation's, so that
// a fresh user folder finds what the installation ships, and the user's file of a name wins.
// The windows and the batch commands look up their files through one such lookup per kind.
#pragma once

#include <string>
#include <vector>

class FileLookup {
public:
    FileLookup() = default;
    // Either folder may be empty (none); a folder given without a final separator gets one.
    FileLookup(std::string userFolder, std::string installFolder);

    const std::string& userFolder() const { return userFolder_; }
    const std::string& installFolder() const { return installFolder_; }

    // The path of the file name (a name, or a path relative to the folders): the user's file
    // when it is there, else the installation's when it is there, else the user's path (the
    // file a message says is missing; the installation's when there is no user folder). An
    // absolute name stays as it is.
    std::string find(const std::string& name) const;
    // The name is found in the installation only.
    bool installedOnly(const std::string& name) const;
    // The files directly in both folders, each name once, sorted as FileSys::list sorts.
    std::vector<std::string> names() const;

private:
    std::string userFolder_;
    std::string installFolder_;
};
