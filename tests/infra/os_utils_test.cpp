#include "infra/os_utils.h"

#include <gtest/gtest.h>

#include <cerrno>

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

} // namespace
