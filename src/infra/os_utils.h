// Small operating-system services: the computer name, Win32 error codes for POSIX errors, the
// UTF-8 form of wide paths and freed memory given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Win32 error codes the OS wrappers report (0 = success).
inline constexpr std::uint32_t OS_ERROR_SUCCESS = 0;
inline constexpr std::uint32_t OS_ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t OS_ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t OS_ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t OS_ERROR_NOT_SAME_DEVICE = 17;
inline constexpr std::uint32_t OS_ERROR_WRITE_PROTECT = 19;
inline constexpr std::uint32_t OS_ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t OS_ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t OS_ERROR_FILE_EXISTS = 80;
inline constexpr std::uint32_t OS_ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t OS_ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t OS_ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t OS_ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t OS_ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr std::uint32_t OS_ERROR_DIRECTORY = 267;

class OSUtils {
public:
    // The host name as a NetBIOS-style name (first label, at most 15 characters, upper case);
    // asked for on every call; empty (and traced at ERROR) when it cannot be read.
    static std::wstring getComputerName();

    // The Win32 code for a POSIX errno value.
    static std::uint32_t win32Error(int errnoValue);

    // Wide text to UTF-8 and back, as the file system sees names. Invalid UTF-8 bytes become
    // the wide characters of the same value.
    static std::string toUtf8(const std::wstring& text);
    static std::wstring fromUtf8(const std::string& text);

    // Gives the whole pages of freed heap memory back to the system. A large job frees its
    // records step by step in pieces too small for the next step's, and the process would
    // otherwise keep every earlier step's pages beside the ones in use.
    static void returnFreedMemory();

    // Gives back the whole pages inside a block the caller still holds and no longer reads
    // (they read as zeros if touched again). Unlike returnFreedMemory, whose every call walks
    // the whole free heap, this costs what the block holds: a step that lets records go one by
    // one gives their pages back as it goes.
    static void returnPagesOf(void* block, std::size_t bytes);

    // Lets a list go with the pages of its storage given back.
    template <class T>
    static void releaseWithPages(std::vector<T>& list) {
        list.clear();
        returnPagesOf(list.data(), list.capacity() * sizeof(T));
        std::vector<T>().swap(list);
    }
};
