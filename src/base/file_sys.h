// Folder helpers: listing, creating, copying or moving whole trees, special folders. Nothing
// here changes the process's current folder (other threads and code rely on it), except
// setCurrentDir, which is asked to.
#pragma once

#include <string>
#include <vector>

// The user's configuration base: $XDG_CONFIG_HOME when it is an absolute path (the XDG rules
// ignore a relative one), else $HOME/.config, else /tmp (no trailing slash). The user-data
// folders of the plug-in lie below it.
std::string XdgConfigHome();

// The plug-in's user data folder (not created, no trailing slash): $KV_STD_USERDATA, else
// "<XdgConfigHome>/Korvantis/Folioprep".
std::string UserDataFolder();

// Answer of the copy callback: 1 or 2 copy (replacing an existing target), 4 stop the walk of
// the folder at hand, anything else skip the file.
using FileCopyDecision = int;
using FileCopyCallback = FileCopyDecision (*)(void* context, const char* fileName,
                                              bool targetExists);

class FileSys {
public:
    // Special folders by their Windows numbers, answered with XDG folders.
    enum {
        kDesktop = 0x00,
        kPersonal = 0x05,
        kAppData = 0x1A,
        kLocalAppData = 0x1C,
        kCommonAppData = 0x23,
        kProfile = 0x28,
        kCommonAppDataAlias = -1
    };

    // One folder level; 0 on success, else the errno value.
    static int makeDir(const std::string& path);
    static bool setCurrentDir(const std::string& path);
    // The folder's path (not created); empty for unknown numbers.
    static std::string getSpecialFolder(int csidl);
    // Names of the files or of the sub-folders, never "." or "..", sorted case-insensitively;
    // empty when the folder cannot be read.
    enum class Entries : bool { Folders, Files };
    static std::vector<std::string> list(const std::string& folder, Entries entries);
    static bool compareNames(const std::string& left, const std::string& right);
    // 0 when copied or the target already exists (a symbolic link there too: never written
    // through), 1 when the source cannot be read or the target cannot be written (a partial
    // target is removed). New files get 0666 less umask.
    static int copyFile(const std::string& source, const std::string& target);
    // Moves a file, never over an existing target (EEXIST then, and the file stays); 0 on
    // success, else the errno value.
    static int moveFile(const std::string& source, const std::string& target);
    // Copies (or moves) folder `name` of sourceFolder to targetFolder (as newName when given).
    // Symbolic links inside the folder are skipped.
    enum class Transfer : bool { Copy, Move };
    static int copyTree(const std::string& sourceFolder, const std::string& targetFolder,
                        const std::string& name, const char* newName, Transfer transfer);
    // folder/name (plus '/' when asked); created (one level) when missing and asked to.
    enum class PathEnd : bool { Name, Separator };
    enum class MissingFolder : bool { Refused, Created };
    static bool makePath(const std::string& folder, const std::string& name, PathEnd end,
                         MissingFolder missing, std::string& out, bool* created = nullptr);
    // "folder/file" when base+folder/file exists, else "folder/<first file of the folder>";
    // empty when the folder is missing or holds no files.
    static std::string findFile(const std::string& base, const std::string& folder,
                                const std::string& file);
    // Cuts just after the n-th separator from the end.
    static void cutPath(std::string& path, int n);
    static void setCopyCallback(FileCopyCallback callback, void* context);
};
