/*
 * Checks filter parameters, decoded stream lengths, stream comparison and the writing of objects
 * as content text, all on documents of the in-process host. Objects are built inside a TestDoc
 * with the short builders of the test support. Where the saved form matters, a first document is
 * saved in an inner scope and closed, and a second one is opened from the file, so the answers
 * come from parsed streams. The encryption test also sends the saved file through qpdf and reopens
 * each result.
 */
#include "pdf/cos/stream_data.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_writer.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace costest;
namespace fs = std::filesystem;

TEST(StreamData, FilterChoicesAndDisplayNames) {
    TestDoc d;
    CosDoc c = d.cos();
    CosObj sd = CosNewDict(c, false, 4);
    // A last argument of 16, against 8 in the calls below, makes the call return null, and the
    // stream dictionary then names FlateDecode.
    EXPECT_EQ(CosObjGetType(pdfSetDCTFilter(c, sd, 80, DCTUse::WhereItFits, 3, 10, 10, 16)),
              CosNull);
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(sd, "Filter")), ASAtomFromString("FlateDecode"));
    // Two components instead of three also give null, even with 8 as the last argument.
    EXPECT_EQ(CosObjGetType(pdfSetDCTFilter(c, sd, 80, DCTUse::WhereItFits, 2, 10, 10, 8)),
              CosNull);
    // QFactor runs against the quality: 100 gives the small factor 0.001 and 1 gives 1.486.
    CosObj dct = pdfSetDCTFilter(c, sd, 100, DCTUse::WhereItFits, 3, 10, 10, 8);
    EXPECT_NEAR(pdfRealValue(CosDictGetKeyString(dct, "QFactor")), 0.001, 1e-6);
    dct = pdfSetDCTFilter(c, sd, 1, DCTUse::WhereItFits, 3, 10, 10, 8);
    EXPECT_NEAR(pdfRealValue(CosDictGetKeyString(dct, "QFactor")), 1.486, 1e-6);
    CosObj jpx = pdfSetJPXFilter(c, sd, 100, JPXSamples::Transformed, 3, 8, 8, 8);
    EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(jpx, "EncodeLosslessly")));
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(jpx, "Quality")), 100);
    // A quality of 0 is stored as 1, the low end of what the dictionary may hold.
    jpx = pdfSetJPXFilter(c, sd, 0, JPXSamples::Transformed, 1, 8, 8, 8);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(jpx, "Quality")), 1);
    // A K below zero means pure two-dimensional (Group 4) coding. The returned dictionary is also
    // the one placed under DecodeParms.
    CosObj ccitt = pdfSetCCITTFilter(c, sd, 1, 64, 8);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(ccitt, "K")), -1);
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(sd, "DecodeParms"), ccitt));

    // The text follows the order of the array, joined by " + ". A filter without a display name of
    // its own, such as Crypt, appears under its PDF name.
    char text[64];
    CosObj chain = CosNewArray(c, false, 2);
    CosArrayPut(chain, 0, name(c, "FlateDecode"));
    CosArrayPut(chain, 1, name(c, "DCTDecode"));
    pdfFilterText(chain, text, sizeof text);
    EXPECT_STREQ(text, "ZIP + JPEG");
    pdfFilterText(name(c, "CCITTFaxDecode"), text, sizeof text);
    EXPECT_STREQ(text, "CCITT (Fax)");
    pdfFilterText(name(c, "Crypt"), text, sizeof text);
    EXPECT_STREQ(text, "Crypt");
}

TEST(StreamData, DecodedLengthsTrustTheStreamOverTheCache) {
    fptest::TempDir dir;
    {
        TestDoc d;
        CosDoc c = d.cos();
        CosObj plain = CosNewDict(c, false, 1);
        CosDictPutKeyString(d.page(0), "Plain", stream(c, std::string(500, 'x'), plain));
        CosObj hex = CosNewDict(c, false, 1);
        CosDictPutKeyString(hex, "Filter", name(c, "ASCIIHexDecode"));
        std::string data;
        // Each pair "41" decodes to one "A", so 80001 bytes with the closing ">" decode to 40000.
        // The two lengths are far enough apart that one cannot pass for the other.
        for (int i = 0; i < 40000; ++i)
            data += "41";
        data += ">";
        CosDictPutKeyString(d.page(0), "Hex", stream(c, data, hex));
        d.save(dir / "s.pdf");
    }
    TestDoc d(dir / "s.pdf");
    CosObj plain = CosDictGetKeyString(d.page(0), "Plain");
    CosObj hex = CosDictGetKeyString(d.page(0), "Hex");
    EXPECT_EQ(pdfStreamLength(plain), 500);
    // Asking with LengthCache::Stored also leaves the result in the dictionary under KRVSLen,
    // which the next check reads.
    EXPECT_EQ(pdfStreamLengthEx(hex, LengthCache::Stored), 40000);
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(hex, "KRVSLen")), 40000);
    // A stale cache (the data changed since) is not believed.
    CosDictPutKeyString(hex, "KRVSLenEnc", integer(d.cos(), 12));
    CosDictPutKeyString(hex, "KRVSLen", integer(d.cos(), 999999));
    EXPECT_EQ(pdfStreamLength(hex), 40000);
    // An object that is not a stream has length 0 instead of raising an error.
    EXPECT_EQ(pdfStreamLength(integer(d.cos(), 1)), 0);

    std::vector<char> all;
    ASStm stm = CosStreamOpenStm(hex, cosOpenFiltered);
    EXPECT_TRUE(pdfReadWholeStream(stm, all));
    ASStmClose(stm);
    EXPECT_EQ(all.size(), 40000u);
    std::vector<char> part;
    // The limit cuts the data at 10 bytes and the call still succeeds, so a caller who must notice
    // a cut has to ask for one byte more than it accepts.
    EXPECT_TRUE(pdfReadStreamData(hex, part, 10));
    EXPECT_EQ(std::string(part.begin(), part.end()), "AAAAAAAAAA");

    ByteBuffer b;
    // A first capacity of 2 forces the buffer to grow on the first write. The text is read back by
    // length, not by a terminator.
    byteBufferInit(&b, 2);
    byteBufferWriteProc("hello", 5, &b);
    byteBufferAppend(&b, " world", 6);
    EXPECT_EQ(std::string(b.data, b.length), "hello world");
    EXPECT_GE(b.capacity, 11u);
    byteBufferFree(&b);
}

// Encryption stores a stream's bytes in another length: RC4 in the same, AES with an initial
// vector and padding to whole blocks. What is asked of the data (its decoded length, whether
// it is a bracket "q", whether two streams hold the same) is answered by the data, for every
// encryption qpdf writes.
TEST(StreamData, EncryptedStreamsAreJudgedByTheirDataNotTheirStoredLength) {
    fptest::TempDir dir;
    // 500 is not a multiple of the 16-byte AES block: padding makes it 512 and the initial vector
    // 528, while RC4 keeps 500.
    const std::string plainData(500, 'x');
    {
        TestDoc d;
        CosDoc c = d.cos();
        CosDictPutKeyString(d.page(0), "Plain", stream(c, plainData, CosNewDict(c, false, 1)));
        CosDictPutKeyString(d.page(0), "Q", stream(c, "q\n", CosNewDict(c, false, 1)));
        d.save(dir / "plain.pdf");
    }
    struct Case {
        const char* label;
        std::vector<std::string> bits;
        bool storedAsLong; // the stored length is the data's
    };
    const Case cases[] = {
        {"RC4 40", {"40"}, true},
        {"RC4 128", {"128", "--use-aes=n"}, true},
        {"AES-128", {"128", "--use-aes=y"}, false},
        {"AES-256", {"256"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const fs::path file = dir / (std::string(k.label) + ".pdf");
        // Leaving streams uncompressed means that encryption alone can change the stored length.
        // The empty user password lets TestDoc open the result without asking for one.
        std::vector<std::string> argv = {
            "qpdf", "--compress-streams=n", "--allow-weak-crypto", "--encrypt", "", "owner"};
        argv.insert(argv.end(), k.bits.begin(), k.bits.end());
        // The "--" ends the encryption options, so the file names must come after the key length
        // and its options.
        argv.insert(argv.end(), {"--", (dir / "plain.pdf").string(), file.string()});
        const auto made = fptest::runProgram(argv);
        ASSERT_EQ(made.exitCode, 0) << made.out;
        TestDoc d(file);
        CosObj plain = CosDictGetKeyString(d.page(0), "Plain");
        CosObj q = CosDictGetKeyString(d.page(0), "Q");
        // Confirms that the case really has the stored length it is meant to have; otherwise the
        // checks below would prove nothing about AES.
        EXPECT_EQ(CosStreamLength(plain) == 500, k.storedAsLong);
        EXPECT_EQ(pdfStreamLength(plain), 500);
        // The stream holds "q" and a newline, so the newline at the end does not spoil the match.
        EXPECT_TRUE(pdfStreamDataIs(q, "q"));
        EXPECT_FALSE(pdfStreamDataIs(plain, "q"));
        // A stream made anew with the same bytes is the same stream.
        CosObj again = stream(d.cos(), plainData, CosNewDict(d.cos(), false, 1));
        EXPECT_TRUE(pdfObjEqual(plain, again));
        std::string a, b;
        // Objects that compare equal must also give equal digests, though one is read from an
        // encrypted file and the other is new.
        ASSERT_TRUE(pdfObjDigest(plain, a));
        ASSERT_TRUE(pdfObjDigest(again, b));
        EXPECT_EQ(a, b);
        EXPECT_FALSE(pdfObjEqual(plain, q));
    }
}

TEST(PdfWriter, ObjectsAsContentText) {
    TestDoc d;
    CosDoc c = d.cos();
    char buf[256];
    // The cases pin the escapes: a space in a name becomes #20, parentheses get a backslash, byte
    // E9 becomes octal 351, and a tab turns the whole string into hex (09 78).
    struct Case {
        CosObj obj;
        const char* text;
    } cases[] = {
        {CosNewNull(), "null"},
        {integer(c, -42), "-42"},
        {CosNewBoolean(c, false, true), "true"},
        {name(c, "A B"), "/A#20B"},
        {CosNewString(c, false, "a(b)c", 5), "(a\\(b\\)c)"},
        {CosNewString(c, false, "\xe9", 1), "(\\351)"},
        {CosNewString(c, false, "\tx", 2), "\n<0978>"},
        {CosNewArray(c, false, 0), "[ ]"},
        {numbers(c, {1, 2}), "[ 1 2 ]"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.text);
        const size_t n = pdfWriteObject(cs.obj, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, n), cs.text);
    }
    // "false" has 5 characters, yet a buffer of 5 is refused with 0: one byte more is needed.
    EXPECT_EQ(pdfWriteObject(CosNewBoolean(c, false, false), buf, 5), 0u);
    char tiny[12];
    // Six numbers with brackets and spaces take 15 characters, more than the 12 here, and the
    // result is 0 rather than a shortened array.
    EXPECT_EQ(pdfWriteArray(numbers(c, {1, 2, 3, 4, 5, 6}), tiny, sizeof tiny), 0u);
    CosObj dict = CosNewDict(c, false, 2);
    CosDictPutKeyString(dict, "W", integer(c, 10));
    const size_t n = pdfWriteDict(dict, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n), "<< /W 10\n>>");
    EXPECT_EQ(pdfWriteDict(CosNewDict(c, false, 1), buf, sizeof buf), 5u);
    // A long literal string is cut and still closed, never beyond the buffer.
    const std::string longText(100, 'x');
    char small[40];
    const size_t cut = pdfWriteString(longText.data(), longText.size(), small, sizeof small,
                                      HexString::WhenNeeded);
    EXPECT_EQ(cut, 0u); // too small for the whole text: refused up front
    char mid[110];
    // 100 characters and two parentheses make 102, which fits in 110. The last character written
    // must be the closing parenthesis.
    const size_t w =
        pdfWriteString(longText.data(), longText.size(), mid, sizeof mid, HexString::WhenNeeded);
    EXPECT_LT(w, sizeof mid);
    EXPECT_EQ(mid[w - 1], ')');
    EXPECT_GT(pdfObjTextSize(dict, IndirectObject::AsReference), 6u);
    // The size is 5 characters plus one, in step with the refusal of a 5-byte buffer above.
    EXPECT_EQ(pdfObjTextSize(CosNewBoolean(c, false, false), IndirectObject::AsReference), 6u);
}
