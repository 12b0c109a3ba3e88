// CSV data sources of variable-data marks: separators, quoting, line breaks, the byte-order mark
// and the encodings, on files written here. Expected UTF-8 comes from Python's codecs.
#include "marks/vdp_csv_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct CsvFile {
    fptest::TempDir dir;
    FilePath path;
    explicit CsvFile(const std::string& bytes) {
        const auto file = dir / "data.csv";
        std::ofstream(file, std::ios::binary) << bytes;
        path = FilePath(file.c_str());
    }
};

std::string field(const VDPCSVReader& r, int record, int column) {
    int32_t n = 0;
    const char* f = r.getField(record, column, &n);
    return std::string(f, size_t(n));
}

std::string column(const VDPCSVReader& r, int c) {
    int32_t n = 0;
    const char* f = r.getColumnName(c, &n);
    return std::string(f, size_t(n));
}

std::string hexOf(const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", c);
        hex += h;
    }
    return hex;
}

// Python's own decoding of the bytes in the code page, as UTF-8.
std::string pythonUtf8(const std::string& bytes, const char* codec) {
    const auto run =
        fptest::runProgram({"/usr/bin/python3", "-c",
                            std::string("import sys; sys.stdout.buffer.write(bytes.fromhex('") +
                                hexOf(bytes) + "').decode('" + codec + "').encode('utf-8'))"});
    return run.out;
}

// Python's encoding of UTF-8 text in the codec.
std::string pythonEncoded(const std::string& utf8, const char* codec) {
    const auto run =
        fptest::runProgram({"/usr/bin/python3", "-c",
                            std::string("import sys; sys.stdout.buffer.write(bytes.fromhex('") +
                                hexOf(utf8) + "').decode('utf-8').encode('" + codec + "'))"});
    return run.out;
}

} // namespace

TEST(VDPCSVReader, SeparatorOfTheFirstLine) {
    struct Case {
        const char* header;
        char separator;
    } cases[] = {{"a;b;c,d\n", ';'},
                 {"a,b,c\td\n", ','},
                 {"a,b\tc\n", ','},
                 {"abc\n", ';'},
                 {"a\tb\tc;d\n", '\t'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        CsvFile f(c.header);
        VDPCSVReader r(f.path, 0);
        EXPECT_EQ(r.separator(), c.separator);
    }
}

TEST(VDPCSVReader, FieldsQuotesAndLines) {
    CsvFile f("Name;Text;Code\r\n"
              "x;\"a;b\";y\r\n"
              "p;\"a\"\"b\";q\r\n"
              "m;\"two\r\nlines\";n;\r\n"
              "e;;\";\r\n"
              "\r\n");
    VDPCSVReader r(f.path, 0);
    EXPECT_EQ(r.encoding(), VDPCSVReader::kASCII);
    EXPECT_EQ(r.columnCount(), 3);
    EXPECT_EQ(r.recordCount(), 4);
    EXPECT_EQ(column(r, 1), "Text");
    EXPECT_EQ(field(r, 0, 1), "a;b");
    EXPECT_EQ(field(r, 0, 2), "y");
    EXPECT_EQ(field(r, 1, 1), "a\"\"b"); // doubled quotes stay doubled
    EXPECT_EQ(field(r, 2, 1), "two\r\nlines");
    EXPECT_EQ(field(r, 2, 2), "n"); // a separator at the end opens no field
    EXPECT_EQ(field(r, 2, 3), "");
    EXPECT_EQ(field(r, 3, 1), ""); // two separators: an empty field
    EXPECT_EQ(field(r, 3, 2), ""); // a lone quote: empty
    EXPECT_EQ(r.findColumn("Code", 4), 2);
    EXPECT_EQ(r.findColumn("Cod", 3), -1);
    EXPECT_EQ(r.findColumn("Nope", 4), -1);
    // An unterminated quote runs to the end of the text, without a final quote.
    CsvFile open("A;B\n1;\"rest of\nthe file\"");
    VDPCSVReader o(open.path, 0);
    EXPECT_EQ(o.recordCount(), 1);
    EXPECT_EQ(field(o, 0, 1), "rest of\nthe file");
}

TEST(VDPCSVReader, EmptyHeadersMakeNoColumns) {
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {{"a line break first", "\nA;B\n1;2\n"},
                 {"only the byte-order mark", "\xEF\xBB\xBF"},
                 {"an empty file", ""}};
    fptest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CsvFile f(c.bytes);
        VDPCSVReader r(f.path, 0);
        EXPECT_EQ(r.columnCount(), 0);
    }
    VDPCSVReader missing(FilePath((dir / "none.csv").c_str()), 0);
    EXPECT_EQ(missing.columnCount(), 0);
    EXPECT_EQ(missing.recordCount(), 0);
}

TEST(VDPCSVReader, EncodingsAreDetectedAndConverted) {
    // UTF-8 with a byte-order mark: the mark is not part of the first name.
    CsvFile bom("\xEF\xBB\xBF"
                "Stra\xC3\x9F"
                "e;Ort\nA;B\n");
    VDPCSVReader b(bom.path, 10);
    EXPECT_EQ(b.encoding(), VDPCSVReader::kUTF8);
    EXPECT_EQ(column(b, 0), "Stra\xC3\x9F"
                            "e");
    b.setEncoding(9); // UTF-8 stays UTF-8
    EXPECT_EQ(b.encoding(), VDPCSVReader::kUTF8);

    // Bytes that are no UTF-8, read as Cyrillic, then switched to Central European.
    const std::string header = "\xC8\xEC\xFF;\xD6\xE5\xED\xE0\n\xEA\xEE\xE4;1\n";
    CsvFile cyr(header);
    VDPCSVReader r(cyr.path, 10);
    EXPECT_EQ(r.encoding(), VDPCSVReader::kCyrillic);
    EXPECT_EQ(column(r, 0) + ";" + column(r, 1) + "\n" + field(r, 0, 0) + ";" + field(r, 0, 1) +
                  "\n",
              pythonUtf8(header, "cp1251"));
    r.setEncoding(9);
    EXPECT_EQ(r.encoding(), VDPCSVReader::kCentralEuropean);
    EXPECT_EQ(r.recordCount(), 1);
    EXPECT_EQ(column(r, 0) + ";" + column(r, 1) + "\n" + field(r, 0, 0) + ";" + field(r, 0, 1) +
                  "\n",
              pythonUtf8(header, "cp1250"));

    // Without a requested encoding the single-byte tests decide: Windows text is Latin 1.
    const std::string ansi = "Name;Ort\nM\xFCller Gr\xFC\xDF;K\xF6ln\n";
    CsvFile latin(ansi);
    VDPCSVReader l(latin.path, 0);
    EXPECT_EQ(l.encoding(), VDPCSVReader::kLatin1);
    EXPECT_EQ(field(l, 0, 0) + ";" + field(l, 0, 1) + "\n", pythonUtf8(ansi, "cp1252").substr(9));
    EXPECT_EQ(l.codePageIndex(), 0);

    // Japanese (Shift JIS) as requested.
    const std::string sjis = "\x96\xBC\x91\x4F;ID\n\x93\x8C\x8B\x9E;7\n";
    CsvFile jp(sjis);
    VDPCSVReader j(jp.path, 6);
    EXPECT_EQ(j.encoding(), VDPCSVReader::kJapanese);
    EXPECT_EQ(j.codePageIndex(), 2);
    EXPECT_EQ(column(j, 0) + ";" + column(j, 1) + "\n" + field(j, 0, 0) + ";" + field(j, 0, 1) +
                  "\n",
              pythonUtf8(sjis, "cp932"));
}

// UTF-16 behind its byte-order mark (Excel's "Unicode text": tabs, CR LF), encoded by Python
// in both byte orders, is read as UTF-8 with the usual separators and quoting; no code page
// switch changes it. Damaged UTF-16 gives U+FFFD where it is damaged.
TEST(VDPCSVReader, Utf16IsReadByItsByteOrderMark) {
    const std::string text = "\xEF\xBB\xBF" // U+FEFF, the byte-order mark once encoded
                             "Name\tOrt\r\n\"A\t\"\"B\"\"\"\tK\xC3\xB6ln \xF0\x9D\x84\x9E\r\n"
                             "Plain\t\xD0\x94\xD0\xBE\xD0\xBC\r\n";
    for (const char* codec : {"utf-16-le", "utf-16-be"}) {
        SCOPED_TRACE(codec);
        const std::string bytes = pythonEncoded(text, codec);
        ASSERT_EQ(bytes.substr(0, 2), std::string(codec[7] == 'l' ? "\xFF\xFE" : "\xFE\xFF"));
        CsvFile f(bytes);
        VDPCSVReader r(f.path, 10);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(r.encoding(), VDPCSVReader::kUTF8);
            EXPECT_EQ(r.separator(), '\t');
            EXPECT_EQ(column(r, 0), "Name");
            EXPECT_EQ(column(r, 1), "Ort");
            ASSERT_EQ(r.recordCount(), 2);
            EXPECT_EQ(r.getFieldText(0, 0), "A\t\"B\"");
            EXPECT_EQ(r.getFieldText(0, 1), "K\xC3\xB6ln \xF0\x9D\x84\x9E");
            EXPECT_EQ(r.getFieldText(1, 0), "Plain");
            EXPECT_EQ(r.getFieldText(1, 1), pythonUtf8("\xC4\xEE\xEC", "cp1251"));
            r.setEncoding(9);
        }
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* second; // the record's second field
    } damaged[] = {
        {"an odd last byte", std::string("\xFF\xFEN\0;\0M\0\n\0x\0;\0y\0\x3D", 17),
         "y\xEF\xBF\xBD"},
        {"a lone high surrogate", std::string("\xFE\xFF\0N\0;\0M\0\n\0x\0;\xD8\0\0y", 18),
         "\xEF\xBF\xBDy"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        CsvFile f(c.bytes);
        VDPCSVReader r(f.path, 0);
        EXPECT_EQ(r.encoding(), VDPCSVReader::kUTF8);
        ASSERT_EQ(r.recordCount(), 1);
        EXPECT_EQ(r.getFieldText(0, 0), "x");
        EXPECT_EQ(r.getFieldText(0, 1), c.second);
    }
    CsvFile bomOnly(std::string("\xFF\xFE", 2));
    EXPECT_EQ(VDPCSVReader(bomOnly.path, 0).columnCount(), 0);
}

TEST(VDPCSVReader, CodePageIndexes) {
    const int expected[18] = {0, 0, 0, 0, 0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    CsvFile f("A;B\n\xC0;1\n");
    for (int code = 2; code < 18; ++code) {
        SCOPED_TRACE(code);
        VDPCSVReader r(f.path, code);
        EXPECT_EQ(r.encoding(), code);
        EXPECT_EQ(r.codePageIndex(), expected[code]);
    }
}
