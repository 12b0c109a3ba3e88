// Computer name, error-code mapping and UTF-8 conversion for the OS wrappers.
#include "infra/os_utils.h"

#include "infra/dbg_client.h"

#include <cctype>
#include <cerrno>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

// Translates between what the system calls deliver and the forms the OS wrappers use: an
// upper-case host name, Win32 codes for errno values, and wide text for UTF-8. The two text
// conversions never fail; each replaces or passes through what it cannot convert. The last two
// functions hand memory back to the system and do nothing on platforms without the needed call.
std::wstring OSUtils::getComputerName() {
    char host[256] = {};
    // The size leaves out the last byte of the zeroed buffer, so the name is terminated even if it
    // was cut.
    if (gethostname(host, sizeof host - 1) != 0) {
        // errno is saved first because the trace may itself make calls that change it.
        const int error = errno;
        DBG_TRACE(DBG::LEVEL_ERROR, "OSUtils::getComputerName",
                  "getComputerName failed: " << win32Error(error));
        return {};
    }
    std::string name(host);
    // Without a dot, find gives npos and the whole name stays; "build-7.example" ends up as
    // "BUILD-7".
    name = name.substr(0, name.find('.'));
    if (name.size() > 15) {
        name.resize(15);
    }
    std::wstring out;
    for (char c : name) {
        out += static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::uint32_t OSUtils::win32Error(int errnoValue) {
    switch (errnoValue) {
    case 0:
        return OS_ERROR_SUCCESS;
    case ENOENT:
        return OS_ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return OS_ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return OS_ERROR_ACCESS_DENIED;
    case EXDEV:
        return OS_ERROR_NOT_SAME_DEVICE;
    case EROFS:
        return OS_ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY:
        return OS_ERROR_SHARING_VIOLATION;
    case EEXIST:
        return OS_ERROR_FILE_EXISTS;
    case EINVAL:
        return OS_ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return OS_ERROR_DISK_FULL;
    case ENOTEMPTY:
        return OS_ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return OS_ERROR_FILENAME_EXCED_RANGE;
    // An errno value without a case of its own becomes the general failure, so an error is never
    // reported as success.
    default:
        return OS_ERROR_GEN_FAILURE;
    }
}

std::string OSUtils::toUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<std::uint32_t>(wc);
        // Each wide character is taken as one whole code point. Surrogates and values above
        // 0x10FFFF have no UTF-8 form and become U+FFFD; a surrogate pair thus gives two of them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring OSUtils::fromUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int extra = 0;
        std::uint32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            extra = -1;
        }
        // The sign test comes first, so the cast never sees -1. A sequence cut off by the end of
        // the text fails here, before any byte past it is read.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
        if (ok && extra > 0) {
            for (int k = 1; ok && k <= extra; ++k) {
                const unsigned char cont = s[i + static_cast<std::size_t>(k)];
                if ((cont & 0xC0) != 0x80) {
                    ok = false;
                } else {
                    c = (c << 6) | (cont & 0x3F);
                }
            }
            // Smallest code point allowed for each count of continuation bytes, which rejects
            // overlong forms: C0 80 decodes to 0, below 0x80.
            static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
            if (ok && (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
                ok = false;
            }
        }
        if (ok) {
            out += static_cast<wchar_t>(c);
            i += static_cast<std::size_t>(extra) + 1;
        } else {
            // Only the lead byte is consumed, and decoding resumes at the next one: C3 41 becomes
            // U+00C3 and "A".
            out += static_cast<wchar_t>(b); // the byte's own value
            ++i;
        }
    }
    return out;
}

void OSUtils::returnPagesOf(void* block, std::size_t bytes) {
#if defined(__linux__)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    // The start is rounded up and the end down, so neighbours sharing the edge pages keep their
    // data. With 4096-byte pages, 0x3000 bytes at 0x1010 give 0x2000 to 0x4000; a block covering
    // no whole page is left alone. The contents of the dropped pages are lost, so the caller must
    // no longer need them.
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (block && bytes > 0 && first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)block;
    (void)bytes;
#endif
}

void OSUtils::returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
