#include "infra/os_utils.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

TEST(OSUtils, MapsErrnoToWin32Codes) {
    struct Case {
        int error;
        std::uint32_t code;
    } cases[] = {{0, 0},        {ENOENT, 2},      {ENOTDIR, 3},        {EACCES, 5},
                 {EPERM, 5},    {EXDEV, 17},      {EEXIST, 80},        {EINVAL, 87},
                 {ENOSPC, 112}, {ENOTEMPTY, 145}, {ENAMETOOLONG, 206}, {EIO, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(OSUtils::win32Error(c.error), c.code);
    }
}

TEST(OSUtils, ConvertsUtf8AndNamesTheComputer) {
    const std::wstring text = L"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(OSUtils::fromUtf8(OSUtils::toUtf8(text)), text);
    EXPECT_EQ(OSUtils::toUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Truncated and overlong sequences fall back to byte values.
    EXPECT_EQ(OSUtils::fromUtf8("\xE2\x82"), std::wstring({wchar_t(0xE2), wchar_t(0x82)}));
    EXPECT_EQ(OSUtils::fromUtf8("\xC0\xAF"), std::wstring({wchar_t(0xC0), wchar_t(0xAF)}));
    const std::wstring name = OSUtils::getComputerName();
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(name.find(L'.'), std::wstring::npos);
    for (wchar_t c : name) {
        EXPECT_FALSE(c >= L'a' && c <= L'z');
    }
}

// The pages wholly inside a block leave the process (the kernel's residency map says so) and read
// as zeros; the bytes of the pages the block only shares with its neighbours are kept, as those
// pages may hold the allocator's records or other blocks.
TEST(OSUtils, GivesBackOnlyTheWholePagesOfABlock) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* raw = mmap(nullptr, 8 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    auto* base = static_cast<unsigned char*>(raw);
    struct Case {
        std::size_t from, bytes; // within the mapping
        std::size_t firstWhole, wholePages;
    } cases[] = {{100, 5 * page, 1, 4},
                 {0, 3 * page, 0, 3},
                 {page + 1, page, 0, 0},
                 {page - 1, 2 * page + 2, 1, 2},
                 {7 * page, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::fill(base, base + 8 * page, 0xAB);
        OSUtils::returnPagesOf(base + c.from, c.bytes);
        unsigned char resident[8] = {};
        ASSERT_EQ(mincore(base, 8 * page, resident), 0);
        for (std::size_t p = 0; p < 8; ++p) {
            const bool given =
                c.wholePages > 0 && p >= c.firstWhole && p < c.firstWhole + c.wholePages;
            EXPECT_EQ((resident[p] & 1) == 0, given) << "page " << p;
            for (std::size_t i = p * page; i < (p + 1) * page; i += page / 4)
                EXPECT_EQ(base[i], given ? 0 : 0xAB) << "byte " << i;
        }
    }
    munmap(raw, 8 * page);

    std::vector<double> list(10000, 1.5);
    OSUtils::releaseWithPages(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), 0u);
}

} // namespace
