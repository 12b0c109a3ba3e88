// The Cos table's streams: stored as given or encoded by the host, read raw or decoded in
// pieces of any size, judged also by qpdf's own decoder.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

struct CosStreams : PdfFixture {
    void SetUp() override {
        PdfFixture::SetUp();
        pd = PDDocCreate();
        doc = PDDocGetCosDoc(pd);
    }
    // Closes without a check, so a test here must not close pd itself; one that needs a closed
    // document makes another.
    void TearDown() override { PDDocClose(pd); }
    CosObj name(const char* n) { return CosNewName(doc, false, atom(n)); }
    CosObj integer(int v) { return CosNewInteger(doc, false, v); }
    // Makes a new dictionary on each call, because a stream takes the one it is given as its own;
    // sharing one would tie two streams together.
    CosObj attrsWith(const char* filter) {
        CosObj a = CosNewDict(doc, false, 2);
        CosDictPutKeyString(a, "Filter", name(filter));
        return a;
    }
    PDDoc pd = nullptr;
    CosDoc doc = nullptr;
};

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::string sampleBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    // Each seventh byte is noise and the rest grow by one every 13 bytes, wrapping at 256: bytes 1
    // to 6 are 0, bytes 15 to 20 are 1. Coders thus meet both repeats and breaks.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 7 == 0 ? rng() & 0xFF : (i / 13) & 0xFF); // runs and noise
    return s;
}

// A smooth picture, where lossy coders stay close to the samples.
std::string gradient(int w, int h, int n) {
    std::string s(static_cast<size_t>(w) * h * n, '\0');
    // The terms stay below 150 and 60, plus at most 45 for a fourth colour, so the sum fits a byte
    // and does not wrap into a sharp edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                s[(static_cast<size_t>(y) * w + x) * n + c] =
                    static_cast<char>(x * 150 / w + y * 60 / h + c * 15);
    return s;
}

// A wrong size gives a difference far above the tolerances used, so it fails like bad samples. The
// strings must not be empty, as the sum is divided by their size. The casts keep samples above 127
// from counting as negative.
double meanAbsDiff(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
    return sum / static_cast<double>(a.size());
}

// A tiny LZW encoder (8-bit codes, early change) to give the host's reader real LZW data.
std::string lzwEncode(const std::string& data) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0, width = 9;
    // Packs codes with the highest bit first. Fewer than 8 bits wait between calls, so with a
    // 12-bit code at most 19 of acc's 32 matter; older bits shift out at the top.
    auto emit = [&](int code) {
        acc = (acc << width) | static_cast<uint32_t>(code);
        bits += width;
        while (bits >= 8) {
            out += static_cast<char>((acc >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    };
    // Maps each byte sequence seen to its code. 256 clears the table and 257 ends the data, so new
    // sequences start at 258.
    std::map<std::string, int> table;
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table[std::string(1, static_cast<char>(i))] = i;
        width = 9;
    };
    reset();
    emit(256);
    int next = 258;
    std::string w;
    // w is the longest match so far and is kept in the table. When w + c is new, the code of w
    // goes out, w + c gets the next code, and matching starts again from c.
    for (char c : data) {
        std::string wc = w + c;
        if (table.count(wc)) {
            w = wc;
            continue;
        }
        emit(table[w]);
        table[wc] = next++;
        // Early change widens codes one entry sooner than needed: at width 9 it happens when next
        // reaches 512, as 513 > 512, though the last code given, 511, still fits 9 bits.
        if (next + 1 > (1 << width) && width < 12)
            ++width;
        // Starts over before codes outgrow 12 bits. The clear code must go out before reset, since
        // the reader still expects it at the old width.
        if (next >= 4094) {
            emit(256);
            reset();
            next = 258;
        }
        w = std::string(1, c);
    }
    // Sends the match still open at the end; for empty data there is none.
    if (!w.empty())
        emit(table[w]);
    emit(257);
    // Pads the last byte with zero bits on the right.
    if (bits > 0)
        out += static_cast<char>((acc << (8 - bits)) & 0xFF);
    return out;
}

} // namespace

TEST_F(CosStreams, LosslessFiltersRoundTripByteExactly) {
    const std::string data = sampleBytes(20000, 7);
    const char* filters[] = {"FlateDecode", "ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode"};
    for (const char* f : filters) {
        SCOPED_TRACE(f);
        CosObj s = newStream(doc, data, attrsWith(f), true);
        EXPECT_EQ(streamData(s), data);
        EXPECT_NE(streamData(s, cosOpenRaw), data) << "raw bytes are the encoded ones";
        // The stream's length is that of the stored, encoded bytes, not of the data they decode
        // to.
        EXPECT_EQ(CosStreamLength(s), static_cast<ASInt64>(streamData(s, cosOpenRaw).size()));
    }
}

TEST_F(CosStreams, ChainedFiltersAndPredictorsRoundTrip) {
    const std::string data = gradient(50, 20, 3);
    // Filters are listed in the order of decoding, so the data is packed with Flate first and
    // written as ASCII85 after.
    CosObj chain = CosNewArray(doc, false, 2);
    CosArrayPut(chain, 0, name("ASCII85Decode"));
    CosArrayPut(chain, 1, name("FlateDecode"));
    CosObj a = CosNewDict(doc, false, 2);
    CosDictPutKeyString(a, "Filter", chain);
    EXPECT_EQ(streamData(newStream(doc, data, a, true)), data);

    for (int predictor : {2, 10, 11, 12, 15}) {
        SCOPED_TRACE(predictor);
        // The values must match the picture: 50 columns of 3 colours make rows of 150 bytes, and a
        // predictor works row by row. They sit in the stream's own DecodeParms, where the decoder
        // finds them too.
        CosObj parms = CosNewDict(doc, false, 3);
        CosDictPutKeyString(parms, "Predictor", integer(predictor));
        CosDictPutKeyString(parms, "Colors", integer(3));
        CosDictPutKeyString(parms, "Columns", integer(50));
        CosObj attrs = attrsWith("FlateDecode");
        CosDictPutKeyString(attrs, "DecodeParms", parms);
        EXPECT_EQ(streamData(newStream(doc, data, attrs, true)), data);
    }
}

TEST_F(CosStreams, ReadsInChunksOfAnySize) {
    const std::string data = sampleBytes(10007, 3);
    CosObj s = newStream(doc, data, attrsWith("FlateDecode"), true);
    // 10007 is a multiple of neither 7 nor 4096, so those reads end on a short piece; 65536 asks
    // for more than there is.
    for (int chunk : {1, 7, 4096, 65536}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(streamData(s, cosOpenFiltered, chunk), data);
    }
}

TEST_F(CosStreams, DataAlreadyEncodedIsStoredAsGiven) {
    const std::string hex = "48656C6C6F>";
    CosObj s = newStream(doc, hex, attrsWith("ASCIIHexDecode"), false);
    EXPECT_EQ(streamData(s, cosOpenRaw), hex);
    EXPECT_EQ(streamData(s), "Hello");
    // A start position and a length take part of the source.
    ASStm src = ASMemStmRdOpen("xxHELLOyy", 9);
    // Start 2 and length 5 skip "xx" and leave "yy" out. The source is closed before the stream is
    // read, so its bytes must have been taken by then.
    CosObj part = CosNewStream(doc, true, src, 2, false, CosNewNull(), CosNewNull(), 5);
    ASStmClose(src);
    EXPECT_EQ(streamData(part), "HELLO");
}

TEST_F(CosStreams, LzwDataOfAnotherProducerIsDecoded) {
    const std::string data = sampleBytes(30000, 11);
    // Passed as already encoded, since the host refuses to write LZW itself.
    CosObj s = newStream(doc, lzwEncode(data), attrsWith("LZWDecode"), false);
    EXPECT_EQ(streamData(s), data);
}

TEST_F(CosStreams, DctAndJpxStayWithinTolerance) {
    struct Case {
        const char* filter;
        int colors;
        const char* qualityKey;
        double quality;
        double tolerance; // mean absolute difference per sample
    } cases[] = {
        {"DCTDecode", 1, "QFactor", 0.15, 3.0}, {"DCTDecode", 3, "QFactor", 0.5, 6.0},
        {"DCTDecode", 4, "QFactor", 0.15, 4.0}, {"JPXDecode", 3, "Quality", 100, 0.0},
        {"JPXDecode", 1, "Quality", 60, 4.0},   {"JPXDecode", 4, "Quality", 100, 0.0},
    };
    const int w = 64, h = 48;
    // The rows with quality 100 have tolerance 0 and must come back exactly; the others may lose
    // detail. The geometry goes in the encoding parameters, not in the stream's attributes.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " colors " + std::to_string(c.colors));
        const std::string data = gradient(w, h, c.colors);
        CosObj parms = CosNewDict(doc, false, 4);
        CosDictPutKeyString(parms, "Colors", integer(c.colors));
        CosDictPutKeyString(parms, "Columns", integer(w));
        CosDictPutKeyString(parms, "Rows", integer(h));
        CosDictPutKeyString(parms, c.qualityKey, CosNewDouble(doc, false, c.quality));
        CosObj attrs = attrsWith(c.filter);
        CosObj s = newStream(doc, data, attrs, true, parms);
        std::string back = streamData(s);
        EXPECT_LE(meanAbsDiff(back, data), c.tolerance);
        // Allows 1024 bytes for headers, which weigh much on pictures of a few thousand bytes.
        EXPECT_LT(streamData(s, cosOpenRaw).size(), data.size() + 1024);
    }
}

TEST_F(CosStreams, JpxTilesAreWritten) {
    const std::string data = gradient(64, 64, 3);
    CosObj parms = CosNewDict(doc, false, 5);
    CosDictPutKeyString(parms, "Colors", integer(3));
    CosDictPutKeyString(parms, "Columns", integer(64));
    CosDictPutKeyString(parms, "Rows", integer(64));
    CosDictPutKeyString(parms, "TileWidth", integer(32));
    CosDictPutKeyString(parms, "TileHeight", integer(32));
    CosObj s = newStream(doc, data, attrsWith("JPXDecode"), true, parms);
    EXPECT_EQ(streamData(s), data);
    // SIZ marker: the tile width sits 22 bytes after the marker in a J2K codestream.
    std::string raw = streamData(s, cosOpenRaw);
    size_t siz = raw.find("\xFF\x51");
    // Without the marker the offset taken next would point outside the string.
    ASSERT_NE(siz, std::string::npos);
    // Marker, segment length and capabilities take 2 bytes each and four 4-byte sizes and offsets
    // follow: 6 + 16 = 22. The tile width is stored with its highest byte first.
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data() + siz + 22);
    EXPECT_EQ((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3], 32);
}

// The plug-in's JPEG 2000 parameters name the size Width and Height. A small flat image keeps its
// colour at a lossy quality (a byte budget by ratio left it mid-grey); lossless is exact; an
// image without a size is refused, not written.
TEST_F(CosStreams, JpxTakesWidthHeightAndKeepsSmallImages) {
    struct Case {
        int colors, size, quality;
        bool lossless;
        double tolerance; // largest difference per sample
    } cases[] = {{4, 16, 90, false, 3},
                 {3, 16, 1, false, 12},
                 {1, 8, 60, false, 3},
                 {4, 20, 90, true, 0},
                 {3, 300, 95, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("colors " + std::to_string(c.colors) + " size " + std::to_string(c.size) +
                     " quality " + std::to_string(c.quality));
        std::string data;
        // The colours are 178, 118, 58 and, for the fourth, -2, which is stored as 254; reading
        // back through unsigned char gives the same number.
        for (int i = 0; i < c.size * c.size; ++i)
            for (int k = 0; k < c.colors; ++k)
                data += static_cast<char>(178 - 60 * k);
        CosObj parms = CosNewDict(doc, false, 6);
        CosDictPutKeyString(parms, "Colors", integer(c.colors));
        CosDictPutKeyString(parms, "Width", integer(c.size));
        CosDictPutKeyString(parms, "Height", integer(c.size));
        // The tiles are larger than the small images; only the one of 300 by 300 is split into
        // several.
        CosDictPutKeyString(parms, "TileWidth", integer(256));
        CosDictPutKeyString(parms, "TileHeight", integer(256));
        CosDictPutKeyString(parms, "Quality", integer(c.quality));
        CosDictPutKeyString(parms, "EncodeLosslessly", CosNewBoolean(doc, false, c.lossless));
        CosObj s = newStream(doc, data, attrsWith("JPXDecode"), true, parms);
        const std::string back = streamData(s);
        ASSERT_EQ(back.size(), data.size());
        // The worst sample is judged, not the mean, so that a single wrong spot in a flat image
        // shows.
        double worst = 0;
        for (size_t i = 0; i < data.size(); ++i)
            worst = std::max(worst, std::abs(double(static_cast<unsigned char>(back[i])) -
                                             static_cast<unsigned char>(data[i])));
        EXPECT_LE(worst, c.tolerance);
    }
    CosObj parms = CosNewDict(doc, false, 1);
    CosDictPutKeyString(parms, "Colors", integer(3));
    EXPECT_EQ(errorOf([&] {
                  newStream(doc, std::string(300, 'x'), attrsWith("JPXDecode"), true, parms);
              }),
              cosErrBadFilter);
}

TEST_F(CosStreams, CcittGroup4RoundTrips) {
    const int w = 100, h = 40;
    // 100 pixels take 13 bytes a row, 520 in all. Bits set are white, and the last 4 bits of each
    // row are padding that must come back set too.
    std::string bits(static_cast<size_t>((w + 7) / 8) * h, '\xFF');
    // Clears a black box of 50 by 20 pixels. Pixel 20 is in byte 2, with mask 0x80 >> 4 = 0x08.
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 70; ++x)
            bits[static_cast<size_t>(y) * ((w + 7) / 8) + x / 8] &=
                static_cast<char>(~(0x80 >> (x % 8)));
    CosObj parms = CosNewDict(doc, false, 3);
    // A negative K selects Group 4 coding.
    CosDictPutKeyString(parms, "K", integer(-1));
    CosDictPutKeyString(parms, "Columns", integer(w));
    CosDictPutKeyString(parms, "Rows", integer(h));
    CosObj attrs = attrsWith("CCITTFaxDecode");
    CosDictPutKeyString(attrs, "DecodeParms", parms);
    CosObj s = newStream(doc, bits, attrs, true);
    EXPECT_EQ(streamData(s), bits);
    EXPECT_LT(streamData(s, cosOpenRaw).size(), bits.size() / 4);
}

TEST_F(CosStreams, FiltersTheHostDoesNotWriteAreRefused) {
    // LZW can be read but not written: the same filter is accepted when the data comes already
    // encoded.
    EXPECT_EQ(errorOf([&] { newStream(doc, "abc", attrsWith("LZWDecode"), true); }),
              cosErrBadFilter);
    EXPECT_EQ(errorOf([&] { newStream(doc, "abc", attrsWith("NoSuchDecode"), true); }),
              cosErrBadFilter);
    // DCT needs its geometry.
    EXPECT_EQ(errorOf([&] { newStream(doc, "abc", attrsWith("DCTDecode"), true); }),
              cosErrBadFilter);
}

TEST_F(CosStreams, SavedStreamsDecodeTheSameInQpdf) {
    fptest::TempDir t;
    const std::string data = sampleBytes(5000, 5);
    const char* filters[] = {"FlateDecode", "ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode",
                             "LZWDecode"};
    std::vector<int> nums;
    for (const char* f : filters) {
        CosObj s = std::string(f) == "LZWDecode"
                       ? newStream(doc, lzwEncode(data), attrsWith(f), false)
                       : newStream(doc, data, attrsWith(f), true);
        // qpdf is asked for each stream by this number, so the check relies on the save keeping
        // object numbers.
        nums.push_back(CosObjGetID(s));
        // Keep them reachable so a full save keeps them.
        CosDictPutKeyString(CosDocGetRoot(doc), ("S" + std::to_string(nums.size())).c_str(), s);
    }
    std::string path = (t / "streams.pdf").string();
    saveAs(pd, path);
    ASSERT_TRUE(qpdfChecks(path));
    // nums was filled in the order of filters, so index i means the same stream in both.
    for (size_t i = 0; i < nums.size(); ++i) {
        SCOPED_TRACE(filters[i]);
        auto r = fptest::runProgram(
            {"qpdf", "--show-object=" + std::to_string(nums[i]), "--filtered-stream-data", path});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, data);
    }
}

TEST_F(CosStreams, StreamOpenWhenItsDocumentClosesRaisesOnRead) {
    // A document apart from the fixture's, because TearDown closes pd itself.
    PDDoc other = PDDocCreate();
    CosDoc od = PDDocGetCosDoc(other);
    CosObj s = newStream(od, std::string(100, 'x'), CosNewNull());
    ASStm stm = CosStreamOpenStm(s, cosOpenFiltered);
    PDDocClose(other);
    char buf[10];
    EXPECT_EQ(errorOf([&] { ASStmRead(buf, 1, 10, stm); }), cosErrStreamClosed);
    // The open stream outlives its document and still has to be closed by its holder, though
    // reading from it raises.
    ASStmClose(stm);
}

// Flate data packed as the source is read, in pieces, holds the bytes zlib gives packing the whole
// at once at the host's level (Python's zlib as the judge), for sizes around the pieces' and a
// start position and length taking part of the source.
TEST_F(CosStreams, FlatePackedAsReadIsTheWholeDataPacked) {
    fptest::TempDir t;
    struct Case {
        size_t size;
        ASInt64 start, length;
    };
    // A length of -1 takes everything to the end of the source. The last row takes 150001 bytes
    // from offset 7, so its pieces do not start where the source does.
    const Case cases[] = {{0, 0, -1},     {1, 0, -1},       {65535, 0, -1},     {65536, 0, -1},
                          {65537, 0, -1}, {3000000, 0, -1}, {200000, 7, 150001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string source = sampleBytes(c.size, 11);
        ASStm src = ASMemStmRdOpen(source.data(), source.size());
        CosObj s = CosNewStream(doc, true, src, c.start, true, attrsWith("FlateDecode"),
                                CosNewNull(), c.length);
        ASStmClose(src);
        const std::string data =
            source.substr(size_t(c.start), c.length < 0 ? std::string::npos : size_t(c.length));
        EXPECT_EQ(streamData(s), data);
        const std::filesystem::path in = t / "data.bin", raw = t / "raw.bin";
        fptest::writeFile(in, data);
        fptest::writeFile(raw, streamData(s, cosOpenRaw));
        // Comparing the packed bytes, not just the decoded ones, shows that the joints between
        // pieces leave no trace. It holds only while the host packs at level 4, as the script
        // does.
        const auto r =
            fptest::runProgram({fptest::python3(), "-c",
                                "import sys, zlib\n"
                                "d = open(sys.argv[1], 'rb').read()\n"
                                "print(zlib.compress(d, 4) == open(sys.argv[2], 'rb').read())\n",
                                in.string(), raw.string()});
        EXPECT_EQ(r.out, "True\n");
    }
}

// A procedure stream hands the encoder a piece at a time: Flate and DCT of what it hands over are
// the bytes of the same data given whole, and a JPEG of rows that end early is refused.
TEST_F(CosStreams, ProcedureStreamsAreEncodedAsTheyHandOver) {
    struct Source {
        const std::string* data;
        size_t at = 0, piece, stop;
        // Hands over the least of the room offered, the piece size and what is left before stop.
        // Once at reaches stop it returns 0, which ends the stream.
        static ASInt32 read(char* out, ASInt32 room, void* client) {
            auto* s = static_cast<Source*>(client);
            const size_t n = std::min({size_t(room), s->piece, s->stop - s->at});
            std::memcpy(out, s->data->data() + s->at, n);
            s->at += n;
            return static_cast<ASInt32>(n);
        }
    };
    const int w = 301, h = 97;
    const std::string samples = gradient(w, h, 3);
    CosObj parms = CosNewDict(doc, false, 4);
    CosDictPutKeyString(parms, "Colors", integer(3));
    CosDictPutKeyString(parms, "Columns", integer(w));
    CosDictPutKeyString(parms, "Rows", integer(h));
    for (const char* filter : {"FlateDecode", "DCTDecode"}) {
        SCOPED_TRACE(filter);
        const std::string whole =
            streamData(newStream(doc, samples, attrsWith(filter), true, parms), cosOpenRaw);
        // A row is 301 * 3 = 903 bytes, so pieces of 777 cut across rows and the encoder has to
        // join them.
        Source source{&samples, 0, 777, samples.size()};
        ASStm stm = ASProcStmRdOpen(&Source::read, &source);
        CosObj s = CosNewStream(doc, true, stm, 0, true, attrsWith(filter), parms, -1);
        ASStmClose(stm);
        EXPECT_EQ(source.at, samples.size());
        EXPECT_EQ(streamData(s, cosOpenRaw), whole);
        EXPECT_LE(meanAbsDiff(streamData(s), samples), 6.0);
    }
    // Half the samples are 43795 bytes, 48 full rows and part of the next, where Rows promises 97.
    Source cut{&samples, 0, 4096, samples.size() / 2};
    ASStm stm = ASProcStmRdOpen(&Source::read, &cut);
    EXPECT_EQ(
        errorOf([&] { CosNewStream(doc, true, stm, 0, true, attrsWith("DCTDecode"), parms, -1); }),
        cosErrBadFilter);
    ASStmClose(stm);
    // A missing callback is refused when the stream is opened, before there is a read to fail.
    EXPECT_EQ(errorOf([&] { ASProcStmRdOpen(nullptr, nullptr); }), genErrBadParm);
}
