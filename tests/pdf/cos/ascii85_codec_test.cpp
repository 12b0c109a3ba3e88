/*
 * Checks the ASCII85 and hex encoders against fixed strings and, for a longer mixed input, against
 * Python's base64 and binascii modules. The helpers size a buffer with the matching bound
 * function, let the codec fill it, then cut it to the length the codec returned. Hex decoding is
 * checked on short literals alone.
 */
#include "pdf/cos/ascii85_codec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

std::string a85(const std::vector<unsigned char>& in, size_t line = 1000) {
    std::string out(ascii85EncodedBound(in.size(), line), '\0');
    out.resize(ascii85Encode(in.size(), in.data(), out.data(), line));
    return out;
}

std::string hex(const std::vector<unsigned char>& in, size_t line = 1000) {
    std::string out(hexEncodedBound(in.size(), line), '\0');
    out.resize(hexEncode(in.size(), in.data(), out.data(), line));
    return out;
}

std::vector<unsigned char> unhex(const std::string& text) {
    // One byte per two characters, rounded up for an odd digit, plus a spare so that even empty
    // text gets a real buffer: 5 characters give 4 bytes.
    std::vector<unsigned char> out((text.size() + 1) / 2 + 1);
    out.resize(hexDecode(text.size(), text.data(), out.data()));
    return out;
}

} // namespace

TEST(Ascii85Codec, EncodesGroupsAsThePdfStandardSays) {
    // Three zero bytes are a partial group and do not shorten to z. 0xFF is padded to 0xFF000000,
    // whose first two base-85 digits are both 81, and 33 + 81 = 114 is the letter r.
    struct Case {
        std::vector<unsigned char> in;
        std::string out;
    } cases[] = {
        {{0, 0, 0, 0}, "z"},
        {{0, 0, 0}, "!!!!"},
        {{0x4D, 0x61, 0x6E, 0x20}, "9jqo^"},
        {{0xFF}, "rr"},
        {{}, ""},
        {{0, 0, 0, 0, 0xFF}, "zrr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(a85(c.in), c.out);
    }
}

TEST(Ascii85Codec, BreaksLinesAfterWholeGroups) {
    std::vector<unsigned char> in(32, 0x41);
    const std::string out = a85(in, 10);
    EXPECT_EQ(out.substr(0, 11), std::string(out.substr(0, 10)) + "\n");
    EXPECT_EQ(out.size(), 40u + 4u); // 8 groups of 5, a line feed after every second group
    for (size_t i = 10; i < out.size(); i += 11)
        EXPECT_EQ(out[i], '\n') << i;
}

TEST(Ascii85Codec, RoundTripsThroughPython) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    std::vector<unsigned char> in;
    uint32_t s = 12345;
    for (int i = 0; i < 1001; ++i) {
        s = s * 1103515245u + 12345u;
        in.push_back(static_cast<unsigned char>(i % 97 == 0 ? 0 : s >> 24));
    }
    // Offset 40 is a multiple of 4, so the eight zeros fill two whole groups. The total of 1009
    // bytes leaves one over for a partial last group.
    in.insert(in.begin() + 40, 8, 0); // zero groups become z
    fptest::TempDir dir;
    fptest::writeFile(dir / "in.a85", a85(in, 60));
    fptest::writeFile(dir / "in.hex", hex(in, 60));
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import base64,sys,binascii\n"
         "a=open(sys.argv[1],'rb').read()\n"
         "h=open(sys.argv[2],'rb').read().replace(b'\\n',b'')\n"
         "sys.stdout.write(base64.a85decode(a,adobe=False,ignorechars=b'\\n').hex()+'\\n')\n"
         "sys.stdout.write(binascii.unhexlify(h).hex())\n",
         (dir / "in.a85").string(), (dir / "in.hex").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string expect;
    for (unsigned char c : in) {
        static const char d[] = "0123456789abcdef";
        expect += d[c >> 4];
        expect += d[c & 15];
    }
    EXPECT_EQ(r.out, expect + "\n" + expect);
}

TEST(HexCodec, EncodesUpperCaseAndDecodesLeniently) {
    EXPECT_EQ(hex({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(hex({1, 2, 3}, 2), "01\n02\n03\n");
    // A lone last digit becomes the high half of its byte; characters that are neither digits nor
    // blanks count as 0.
    EXPECT_EQ(unhex("4 1 4"), (std::vector<unsigned char>{0x41, 0x40}));
    EXPECT_EQ(unhex("zz"), (std::vector<unsigned char>{0x00}));
    EXPECT_EQ(unhex(" 0a\nFf \t"), (std::vector<unsigned char>{0x0A, 0xFF}));
    EXPECT_EQ(unhex(""), (std::vector<unsigned char>{}));
}
