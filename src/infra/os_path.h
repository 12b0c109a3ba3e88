// The file-system path value of the program: one wide string, joined with "/", split and asked
// about with "/" and "\" both taken as separators. Drive letters ("C:") and UNC forms
// ("//HOST/share") are text rules only.
//
// Operations that touch the file system return Win32 error codes (infra/os_utils.h; 0 =
// success) and never throw. Names reach the file system as UTF-8 with "\" read as "/".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// File attribute bits of the attribute word.
inline constexpr std::uint32_t OS_FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr std::uint32_t OS_FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t OS_FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t OS_INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// A share of this machine for the UNC conversions (type 0: a plain disk share).
struct OSShare {
    std::wstring name;
    std::wstring folder;
    std::uint32_t type = 0;
};

class OSPath {
public:
    OSPath() = default;
    OSPath(std::wstring path) : path_(std::move(path)) {}
    OSPath(const wchar_t* path) : path_(path ? path : L"") {}
    OSPath(const std::wstring& base, const std::wstring& part);
    OSPath(const OSPath& base, const std::wstring& part);
    OSPath(const wchar_t* base, const std::wstring& part)
        : OSPath(std::wstring(base ? base : L""), part) {}
    OSPath(const OSPath&) = default;
    OSPath& operator=(const OSPath&) = default;
    OSPath& operator=(const std::wstring& path);
    OSPath& operator=(const wchar_t* path);
    virtual ~OSPath() = default;

    bool operator==(const OSPath& other) const { return path_ == other.path_; }

    // Narrow (UTF-8) text; bytes that are not UTF-8 become the wide characters of their value.
    void assign(const char* path);
    void assign(const std::string& path);

    const std::wstring& getPath() const { return path_; }
    // UTF-8 text of the path.
    std::string toString() const;
    // What the file system sees: UTF-8 with every "\" read as "/".
    std::string nativePath() const;

    // Joins a relative part with "/" ("./x" and "/x" lose their lead; ".ext" is an extension).
    void append(const std::wstring& part);
    // Adds ".ext" (given with or without its dot).
    void appendExtension(const std::wstring& extension);

    // Drive and folder without trailing separators ("" for a bare name; a root keeps one "/").
    std::wstring getDirectory() const;
    // Name and extension.
    std::wstring getFileName() const;
    // Name without extension.
    std::wstring getBaseName() const;
    // The extension with its "." ("" when none).
    std::wstring getExtension() const;

    bool exists() const;
    bool isDirectory() const;
    bool isFile() const;
    // A failed attribute query reads as all bits set: test exists() first.
    bool hasDirectoryAttribute() const;
    bool isReadOnly() const;
    // Not empty and no "?" in it.
    bool isValid() const;
    // The attribute word, OS_INVALID_FILE_ATTRIBUTES when the query fails.
    std::uint32_t getAttributes() const;

    // Which folders creating one makes: only the last (its parent must exist), or every missing
    // level of the path.
    enum class Levels : bool { Last, All };
    // Creates the folder. An existing folder is success; an existing file of that name is
    // OS_ERROR_ALREADY_EXISTS.
    std::uint32_t createDirectory(Levels levels) const;
    // Whether the file is copied or moved, and whether a destination that exists is replaced.
    enum class Transfer : bool { Copy, Move };
    enum class Overwrite : bool { Refused, Allowed };
    // Copies or moves to destination; a refused overwrite of an existing destination fails
    // (copy: OS_ERROR_FILE_EXISTS, move: OS_ERROR_ALREADY_EXISTS).
    std::uint32_t copyFile(const OSPath& destination, Transfer transfer, Overwrite overwrite) const;
    // Deletes the file. A read-only file is deleted only when evenReadOnly is set (else
    // OS_ERROR_ACCESS_DENIED, nothing deleted); an invalid path gives 87, a missing file 2.
    std::uint32_t deleteFile(bool evenReadOnly = false) const;
    // Sets or clears attribute bits (only the read-only bit changes anything here).
    std::uint32_t setAttributes(std::uint32_t bits, bool set) const;
    std::uint32_t setReadOnly(bool set) const;

    // The temp folder ($TMPDIR or /tmp) with a trailing "/".
    static OSPath getTempPath();
    // A new folder in the temp folder (or in the folder given) that only this user may enter
    // (0700), named by the prefix and six characters of its own, with a trailing "/"; empty when
    // it could not be made. A file name the system gives stays, but two runs never meet in it.
    static OSPath makePrivateTempFolder(const std::wstring& prefix, const OSPath& in = OSPath());
    // "//COMPUTER/share/rest" for a drive or absolute path under a share of this machine (the
    // deepest share wins); empty when none covers it; a UNC path comes back unchanged.
    static OSPath getUNCPath(const OSPath& localPath);
    // The local folder behind "//COMPUTER/share/rest" of this machine, else the input.
    static OSPath getLocalPath(const OSPath& path);

    // The share table the UNC conversions consult; empty unless set.
    static void setShareTable(std::vector<OSShare> shares);
    static std::vector<OSShare> getShareTable();

private:
    std::wstring path_;
};

// A folder of its own for files a run leaves for others to read (a ticket names them, a viewer
// shows them) where its caller has no folder: made on the first get() by
// OSPath::makePrivateTempFolder. At the end it goes when nothing was left in it, or when the run
// discarded what it made; otherwise it stays and the trace says where.
class OSKeptFolder {
public:
    explicit OSKeptFolder(std::wstring prefix, OSPath in = OSPath())
        : prefix_(std::move(prefix)), in_(std::move(in)) {}
    OSKeptFolder(const OSKeptFolder&) = delete;
    OSKeptFolder& operator=(const OSKeptFolder&) = delete;
    ~OSKeptFolder();
    // The folder, with a trailing "/"; empty when it could not be made.
    const OSPath& get();
    // What was made in it goes with it at the end (a run that failed).
    void discard() { discarded_ = true; }

private:
    std::wstring prefix_;
    OSPath in_;
    OSPath made_;
    bool tried_ = false;
    bool discarded_ = false;
};
