// The content lexer and the inline-image reader, over memory and reader-backed host streams.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <zlib.h>

#include "pdf/content_lexer.h"

#include "pdf_test_support.h"

using namespace fphost;
using namespace fphost_test;

namespace {

struct Tok {
    ASInt32 kind;
    std::string text;
    ASInt32 value;
};

// Reads every token of text; the stream is memory-backed or, with chunked, a reader that hands
// out 3 bytes at a time (as decoded content streams do).
std::vector<Tok> lexAll(const std::string& text, bool chunked = false,
                        std::string* longs = nullptr) {
    ASStm s = ASMemStmRdOpen(text.data(), text.size());
    if (chunked) {
        auto pos = std::make_shared<size_t>(0);
        std::string copy = text;
        s->data = nullptr;
        s->length = 0;
        s->reader = [copy, pos](char* b, size_t want) {
            size_t n = std::min({want, size_t{3}, copy.size() - *pos});
            std::memcpy(b, copy.data() + *pos, n);
            *pos += n;
            return n;
        };
    }
    auto collect = [](const char* data, ASInt32 n, void* out) {
        static_cast<std::string*>(out)->append(data, static_cast<size_t>(n));
    };
    std::vector<Tok> out;
    std::string sink;
    for (;;) {
        PDFLexToken t{};
        t.size = sizeof t;
        CosLexReadToken(s, 1, collect, longs ? longs : &sink, &t);
        if (t.kind == kPDFLexNone)
            break;
        out.push_back({t.kind, std::string(t.text, static_cast<size_t>(t.length)), t.value});
    }
    ASStmClose(s);
    return out;
}

} // namespace

TEST(ContentLexer, RecordIsTheSizeTheCallersSet) {
    EXPECT_EQ(sizeof(PDFLexToken), 276u);
}

TEST(ContentLexer, TokensOfAContentStream) {
    const std::string text =
        "q 1 0 0 1 72.5 -.25 cm % a comment\n/F1#20x 12 Tf [(a\\)b) -250 <48 65\n6C>] TJ"
        "<</K true>> BDC { } EMC\r\n";
    struct Want {
        ASInt32 kind;
        const char* text;
    } want[] = {
        {4, "q"},   {1, "1"},     {1, "0"},  {1, "0"},   {1, "1"},  {2, "72.5"}, {2, "-.25"},
        {4, "cm"},  {4, "/F1 x"}, {1, "12"}, {4, "Tf"},  {4, "["},  {5, "a)b"},  {1, "-250"},
        {5, "Hel"}, {4, "]"},     {4, "TJ"}, {4, "<<"},  {4, "/K"}, {4, "true"}, {4, ">>"},
        {4, "BDC"}, {4, "{"},     {4, "}"},  {4, "EMC"},
    };
    for (bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "reader stream" : "memory stream");
        auto toks = lexAll(text, chunked);
        ASSERT_EQ(toks.size(), std::size(want));
        for (size_t i = 0; i < toks.size(); ++i) {
            SCOPED_TRACE(want[i].text);
            EXPECT_EQ(toks[i].kind, want[i].kind);
            EXPECT_EQ(toks[i].text, want[i].text);
            // Names and keywords carry the atom of their text without "/".
            if (want[i].kind == kPDFLexName) {
                EXPECT_EQ(static_cast<ASAtom>(toks[i].value),
                          ASAtomFromString(want[i].text + (want[i].text[0] == '/' ? 1 : 0)));
            }
        }
        EXPECT_EQ(toks[5].value, static_cast<ASInt32>(72.5 * 65536));
        EXPECT_EQ(toks[6].value, -0x4000);
        EXPECT_EQ(toks[13].value, -250);
        EXPECT_EQ(static_cast<ASAtom>(toks[0].value), ASAtomFromString("q"));
    }
}

TEST(ContentLexer, ConsumedCountsIncludeBlanksBeforeAndOneAfter) {
    const std::string text = "  12 /Name\n\n(str)re";
    ASStm s = ASMemStmRdOpen(text.data(), text.size());
    PDFLexToken t{};
    EXPECT_EQ(CosLexReadToken(s, 1, nullptr, nullptr, &t), 5); // "  12 "
    EXPECT_EQ(CosLexReadToken(s, 1, nullptr, nullptr, &t), 6); // "/Name\n"
    EXPECT_EQ(CosLexReadToken(s, 1, nullptr, nullptr, &t), 6); // "\n(str)"
    EXPECT_EQ(CosLexReadToken(s, 1, nullptr, nullptr, &t), 2); // "re"
    EXPECT_EQ(CosLexReadToken(s, 1, nullptr, nullptr, &t), 0);
    EXPECT_EQ(t.kind, kPDFLexNone);
    ASStmClose(s);
}

TEST(ContentLexer, StringEscapesAndLongStringsThroughTheProcedure) {
    auto toks = lexAll("(a\\n\\101\\\r\nb(c)) <4>");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].text, std::string("a\nAb(c)"));
    EXPECT_EQ(toks[1].text, std::string("\x40"));
    std::string longText(1000, 'x');
    std::string got;
    auto longs = lexAll("(" + longText + ") Tj", false, &got);
    ASSERT_EQ(longs.size(), 2u);
    EXPECT_EQ(longs[0].kind, kPDFLexString);
    EXPECT_EQ(longs[0].text, "") << "long strings come through the procedure only";
    EXPECT_EQ(got, longText);
}

// The plug-in's recovery when the host refuses a number: re-read it from its own copy of the
// text and step over sign, digits, points and one blank.
TEST(ContentLexer, NumbersBeyondFixedRangeRaiseAfterBeingConsumed) {
    struct Case {
        const char* text;
        double value;
        ASInt32 consumed;
    } cases[] = {
        {"123456.5 1 w", 123456.5, 9},
        {"-40000 1 w", -40000, 7},
        {"32768 1 w", 32768, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASStm s = ASMemStmRdOpen(c.text, std::strlen(c.text));
        PDFLexToken t{};
        EXPECT_EQ(errorOf([&] { CosLexReadToken(s, 1, nullptr, nullptr, &t); }),
                  cosSynErrNumberRange);
        double v = 0;
        int n = 0;
        ASSERT_EQ(std::sscanf(c.text, "%lf%n", &v, &n), 1);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(n + 1, c.consumed);
        // The stream stands behind the refused number, so the next token is right.
        EXPECT_EQ(s->pos, static_cast<size_t>(c.consumed));
        CosLexReadToken(s, 1, nullptr, nullptr, &t);
        EXPECT_EQ(t.kind, kPDFLexInteger);
        EXPECT_EQ(t.value, 1);
        ASStmClose(s);
    }
    // The edges that still fit.
    auto ok = lexAll("32767 -32767 32767.5");
    ASSERT_EQ(ok.size(), 3u);
    EXPECT_EQ(ok[2].value, static_cast<ASInt32>(32767.5 * 65536));
}

// Every number is read as strtod reads its text, to the last bit: short ones (the usual kind) and
// long ones, integers and reals, signs, leading and trailing points.
TEST(ContentLexer, NumbersReadAsStrtodReadsThem) {
    std::vector<std::string> texts = {"0",    "-0",  "+0.",   ".5",    "-.5",   "5.",
                                      "--3",  "+-2", "0.1",   "0.7",   "1.005", "72.5",
                                      "-.25", "1e5", "12abc", "007.50"};
    // 2^53 and its neighbours, 19 and 20 digits, more decimals than a double holds.
    for (const char* t : {"9007199254740992", "9007199254740993", "9007199254740991.5",
                          "1234567890123456789", "12345678901234567890", "0.1234567890123456789",
                          "0.30000000000000004441", "3.14159265358979323846264338327950288"})
        texts.push_back(t);
    std::mt19937_64 random(21);
    for (int i = 0; i < 200000; ++i) {
        std::string t = random() % 4 == 0 ? "-" : "";
        const int whole = static_cast<int>(random() % 8),
                  fraction = static_cast<int>(random() % 14);
        for (int k = 0; k < whole; ++k)
            t += static_cast<char>('0' + random() % 10);
        if (fraction > 0 || whole == 0 || random() % 2 == 0)
            t += '.';
        for (int k = 0; k < fraction; ++k)
            t += static_cast<char>('0' + random() % 10);
        texts.push_back(t);
    }
    for (const std::string& text : texts) {
        const std::string padded = text + " ";
        ASStm s = ASMemStmRdOpen(padded.data(), padded.size());
        LexToken tok;
        {
            StmCursor cur(s);
            ASSERT_TRUE(lexToken(cur, tok)) << text;
        }
        ASStmClose(s);
        // strtod of the sign (the signs folded into one, as the lexer folds them), the digits
        // and the first point: content numbers have no exponent.
        size_t at = 0;
        bool neg = false;
        for (; at < text.size() && (text[at] == '+' || text[at] == '-'); ++at)
            neg = text[at] == '-' ? !neg : neg;
        std::string body;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (!(c >= '0' && c <= '9') && (c != '.' || body.find('.') != std::string::npos))
                break;
            body += c;
        }
        const double want = std::strtod(((neg ? "-" : "") + body).c_str(), nullptr);
        uint64_t got = 0, expected = 0;
        std::memcpy(&got, &tok.number, sizeof got);
        std::memcpy(&expected, &want, sizeof expected);
        ASSERT_EQ(got, expected) << text << ": " << tok.number << " vs " << want;
        EXPECT_EQ(tok.kind,
                  text.find('.') == std::string::npos ? LexToken::Integer : LexToken::Real)
            << text;
    }
}

TEST(ContentLexer, ReadAheadGoesBackToReaderStreams) {
    // After a token the caller may read the stream itself and see the next bytes.
    auto pos = std::make_shared<size_t>(0);
    std::string text = "BI rest-of-data";
    ASStm s = ASMemStmRdOpen(text.data(), text.size());
    s->data = nullptr;
    s->length = 0;
    s->reader = [text, pos](char* b, size_t want) {
        size_t n = std::min(want, text.size() - *pos);
        std::memcpy(b, text.data() + *pos, n);
        *pos += n;
        return n;
    };
    PDFLexToken t{};
    EXPECT_EQ(CosLexReadToken(s, 1, nullptr, nullptr, &t), 3);
    EXPECT_STREQ(t.text, "BI");
    char rest[64] = {};
    ASTArraySize n = ASStmRead(rest, 1, sizeof rest, s);
    EXPECT_EQ(std::string(rest, static_cast<size_t>(n)), "rest-of-data");
    ASStmClose(s);
}

namespace {

struct InlineImages : PdfFixture {
    void SetUp() override {
        PdfFixture::SetUp();
        pd = PDDocCreate();
        doc = PDDocGetCosDoc(pd);
    }
    void TearDown() override { PDDocClose(pd); }

    // Reads from just after BI; returns the consumed count and fills data and the dictionary.
    ASInt32 read(const std::string& text, std::string& data, CosObj& dict,
                 CosObj resources = CosNewNull()) {
        ASStm s = ASMemStmRdOpen(text.data(), text.size());
        ASInt32 len = -1;
        auto append = [](const char* b, ASInt32 n, void* out) {
            static_cast<std::string*>(out)->append(b, static_cast<size_t>(n));
        };
        ASInt32 consumed = 0;
        try {
            consumed = CosReadInlineImage(s, doc, resources, append, &data, &dict, &len);
        } catch (...) {
            ASStmClose(s);
            throw;
        }
        EXPECT_EQ(len, static_cast<ASInt32>(data.size()));
        ASStmClose(s);
        return consumed;
    }
    PDDoc pd = nullptr;
    CosDoc doc = nullptr;
};

} // namespace

TEST_F(InlineImages, UnfilteredDataOfComputedLengthMayHoldEI) {
    std::string samples = "EI EI\nEI\0xyz"; // 12 bytes that look like the end
    samples.resize(12);
    const std::string text = " /W 2 /H 2 /BPC 8 /CS /RGB ID " + samples + "\nEI Q";
    std::string data;
    CosObj dict;
    ASInt32 consumed = read(text, data, dict);
    EXPECT_EQ(data, samples);
    EXPECT_EQ(consumed, static_cast<ASInt32>(text.size() - 1)) << "through EI and one blank";
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(dict, "W")), 2);
    EXPECT_EQ(CosNameValue(CosDictGetKeyString(dict, "CS")), atom("RGB"));
}

TEST_F(InlineImages, FilteredDataIsDecoded) {
    const std::string text = "/W 4 /H 1 /BPC 8 /CS /G /F [/AHx] /D [1 0]\nID 00FF807F> EI\n";
    std::string data;
    CosObj dict;
    ASInt32 consumed = read(text, data, dict);
    EXPECT_EQ(data, std::string("\x00\xFF\x80\x7F", 4));
    EXPECT_EQ(consumed, static_cast<ASInt32>(text.size()));
    EXPECT_EQ(CosArrayLength(CosDictGetKeyString(dict, "D")), 2);
}

TEST_F(InlineImages, NamedColourSpaceFromTheResources) {
    CosObj res = CosNewDict(doc, false, 1);
    CosObj spaces = CosNewDict(doc, false, 1);
    CosObj cs = CosNewArray(doc, false, 2);
    CosArrayPut(cs, 0, CosNewName(doc, false, atom("ICCBased")));
    CosObj profile = CosNewDict(doc, false, 1);
    CosDictPutKeyString(profile, "N", CosNewInteger(doc, false, 4));
    CosArrayPut(cs, 1, newStream(doc, "x", profile));
    CosDictPutKeyString(spaces, "CS0", cs);
    CosDictPutKeyString(res, "ColorSpace", spaces);
    std::string samples(8, 'E');
    samples[1] = 'I';
    const std::string text = "/W 2 /H 1 /BPC 8 /CS /CS0 ID " + samples + " EI";
    std::string data;
    CosObj dict;
    read(text, data, dict, res);
    EXPECT_EQ(data, samples);
}

TEST_F(InlineImages, MissingEndIsAHostError) {
    std::string data;
    CosObj dict;
    EXPECT_EQ(errorOf([&] { read("/W 2 /H 2 /F /AHx ID 0000", data, dict); }),
              cosSynErrInlineImage);
    EXPECT_EQ(errorOf([&] { read("/W 2 /H", data, dict); }), cosSynErrInlineImage);
    EXPECT_EQ(errorOf([&] { read("/W [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[ ID", data, dict); }),
              cosSynErrInlineImage);
}

// A size no count can hold is refused before any product is taken, so the sizing stays
// defined; sizes that fit still read by their length.
TEST_F(InlineImages, SizesBeyondAnyCountAreRefused) {
    const char* const hostile[] = {
        "/W 2147483647 /H 2147483647 /BPC 16 /CS /CMYK ID abcd EI",
        "/W 2147483647 /H 2147483647 /BPC 2147483647 /CS /G ID abcd EI",
        "/W 2147483647 /H 8 /BPC 2147483647 /CS /CMYK ID abcd EI",
        "/W 2147483647 /H 2147483647 /BPC 8 /CS [/ICCBased << /N 2147483647 >>] ID abcd EI",
    };
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        std::string data;
        CosObj dict;
        EXPECT_EQ(errorOf([&] { read(text, data, dict); }), cosSynErrInlineImage);
    }
    std::string data;
    CosObj dict;
    read("/W 1 /H 1 /BPC 16 /CS /CMYK ID abcdefgh EI", data, dict);
    EXPECT_EQ(data, "abcdefgh");
}

// Filtered data that decode to less than the image's size come out padded with 0 to it, noted
// as a repair; unfiltered data end where EI stands and come out as they are (their reader
// judges them). Data no read may hold whole are refused: sizes past the bound of content data,
// and decoder rows past any image's.
TEST_F(InlineImages, ShortFilteredDataArePaddedWithZeroAndHugeOnesRefused) {
    std::string data;
    CosObj dict;
    read("/W 10 /H 10 /CS /G /BPC 8 /F /AHx ID 4142> EI", data, dict);
    EXPECT_EQ(data, "AB" + std::string(98, '\0'));
    EXPECT_TRUE(PDDocGetFlags(pd) & PDDocWasRepaired);
    data.clear();
    read("/W 10 /H 10 /CS /G /BPC 8 ID AB EI", data, dict);
    EXPECT_EQ(data, "AB");
    const char* const refused[] = {
        "/W 60000 /H 60000 /CS /G /BPC 8 /F /AHx ID 00> EI",
        "/W 60000 /H 60000 /CS /G /BPC 8 ID 00 EI",
        "/W 10 /H 10 /IM true /F /CCF /DP << /K -1 /Columns 2147483647 >> ID 00 EI",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf([&] { read(text, data, dict); }), cosSynErrInlineImage);
    }
}

// Abbreviated keys and filters, predictors, masks and indexed spaces: the samples come out
// decoded and the count runs through EI and one blank.
TEST_F(InlineImages, AbbreviationsFiltersPredictorsMasksAndIndexedSpaces) {
    // Two rows of three gray samples, each row behind a PNG "None" tag, deflated.
    const std::string rows = std::string("\0abc\0def", 8);
    std::string flate(64, '\0');
    uLongf flateLen = flate.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(flate.data()), &flateLen,
                        reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9),
              Z_OK);
    flate.resize(flateLen);
    struct Case {
        const char* name;
        std::string text; // from just after BI
        std::string samples;
    } cases[] = {
        {"flate with a predictor",
         "/W 3 /H 2 /BPC 8 /CS /G /F /Fl /DP << /Predictor 10 /Columns 3 >> ID " + flate + "\nEI\n",
         "abcdef"},
        {"image mask without BitsPerComponent", "/W 8 /H 2 /IM true ID \xAA\x55 EI\n", "\xAA\x55"},
        {"indexed space",
         "/W 2 /H 1 /BPC 8 /CS [/I /RGB 1 <FF000000FF00>] ID " + std::string("\0\1", 2) + " EI\n",
         std::string("\0\1", 2)},
        {"run length", "/W 3 /H 1 /BPC 8 /CS /G /F /RL ID \x02xyz\x80 EI\n", "xyz"},
        {"ASCII85 then flate",
         "/Width 3 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter [/A85 /Fl] "
         "/DecodeParms [null << /Predictor 10 /Columns 3 >>] ID " +
             [&] {
                 // ASCII85 of the deflated rows, written here.
                 std::string out;
                 for (size_t i = 0; i < flate.size(); i += 4) {
                     uint32_t v = 0;
                     size_t n = std::min<size_t>(4, flate.size() - i);
                     for (size_t k = 0; k < 4; ++k)
                         v = v << 8 | (k < n ? static_cast<unsigned char>(flate[i + k]) : 0u);
                     char c[5];
                     for (int k = 4; k >= 0; --k) {
                         c[k] = static_cast<char>('!' + v % 85);
                         v /= 85;
                     }
                     out.append(c, n + 1);
                 }
                 return out + "~>";
             }() +
             " EI\n",
         "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        CosObj dict;
        ASInt32 consumed = read(c.text, data, dict);
        EXPECT_EQ(data, c.samples);
        EXPECT_EQ(consumed, static_cast<ASInt32>(c.text.size()));
    }
}
