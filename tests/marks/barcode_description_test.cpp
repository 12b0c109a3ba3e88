// What the symbologies add to the verification description: readable keys (EAN add-on,
// Code 39 start/stop, 2D size, encodation, level, variant) and BarCode attributes, the whole
// element still well-formed XML.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_code39.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_dmatrix_encoder.h"
#include "pdf/cos/pdf_content_buf.h"
#include "support/test_support.h"

namespace {

// The value of a key, "-" when it is not written.
std::string key(const ConfigFile& settings, const char* name) {
    const char* value = nullptr;
    // The pointer is looked at after the call reports success, and the text is copied into the
    // result. A key written with an empty value gives an empty string, which stays distinct from
    // "-".
    return settings.GetString(name, &value) == ConfigFile::kOk && value ? value : "-";
}

std::string symbolXml(const BarcodeData& b) {
    PDFContentBuf buf(nullptr, 1 << 16);
    EXPECT_TRUE(b.WriteSymbolXML(buf));
    // Built from the number of bytes used, so the buffer need not end in a terminator.
    return std::string(buf.data(), size_t(buf.used()));
}

} // namespace

TEST(BarcodeDescription, SymbologyKeys) {
    struct Case {
        const char* what;
        int type;
        const char* content;
        std::function<void(BarcodeData&)> setup;
        // Lists the keys that matter to the row, not all that are written. An expected "-" demands
        // that the key is absent.
        std::map<std::string, std::string> keys;
    } cases[] = {
        {"EAN-13 with add-on",
         1,
         "400638133393",
         [](BarcodeData& b) { ASSERT_TRUE(b.SetAddOnText("12", BarcodeData::AddOnLength::Any)); },
         {{"EANAddOnText", "12"}, {"EANAddOnTextPosition", "Above"}, {"Type", "EAN-13"}}},
        {"EAN-13 add-on, text hidden",
         1,
         "400638133393",
         [](BarcodeData& b) {
             // Inside a lambda a failed ASSERT leaves just the lambda: the text would stay visible
             // and the loop would go on to its checks.
             ASSERT_TRUE(b.SetAddOnText("12345", BarcodeData::AddOnLength::Any));
             // Hiding the text drops the position key, but the add-on itself remains in the
             // description.
             b.SetShowText(false);
         },
         {{"EANAddOnText", "12345"}, {"EANAddOnTextPosition", "-"}}},
        {"EAN-13 without add-on",
         1,
         "400638133393",
         [](BarcodeData&) {},
         {{"EANAddOnText", "-"}, {"EANAddOnDistance", "-"}}},
        {"Code 39", 4, "ABC", [](BarcodeData&) {}, {{"Code39ShowStartStop", "false"}}},
        {"Code 39 with start and stop",
         4,
         "ABC",
         [](BarcodeData& b) { static_cast<BarcodeDataCode39&>(b).SetShowStartStop(true); },
         {{"Code39ShowStartStop", "true"}}},
        {"Code 39, text hidden",
         4,
         "ABC",
         [](BarcodeData& b) { b.SetShowText(false); },
         {{"Code39ShowStartStop", "-"}}},
        {"PZN as Code 39", 21, "123456", [](BarcodeData&) {}, {{"Code39ShowStartStop", "false"}}},
        {"Data Matrix defaults",
         27,
         "0",
         [](BarcodeData&) {},
         {{"DMatrixDimension", "Automatic"},
          {"DMatrixEncoding", "Automatic"},
          {"DMatrixType", "Standard"}}},
        {"Data Matrix C40, GS1, size 5",
         27,
         "(01)12345678901231",
         [](BarcodeData& b) {
             // The cast is unchecked, so the type number of the row has to be one for which the
             // factory builds this class.
             auto& d = static_cast<BarcodeDataDMatrix&>(b);
             d.SetDMatrixType(1);
             d.SetEncodation(3);
             // The expected name comes from the same lookup function, so this row checks that size
             // 5 is passed through and does not pin its wording.
             d.SetDimension(5);
         },
         {{"DMatrixDimension", GetDMatrixDimensionName(5)},
          {"DMatrixEncoding", "C40"},
          {"DMatrixType", "GS1"}}},
        {"QR version 2, byte, M",
         32,
         "hello",
         [](BarcodeData& b) {
             auto& q = static_cast<BarcodeDataQR&>(b);
             // A QR symbol of version v has 17 + 4 * v modules a side, so version 2 gives the 25 x
             // 25 in the expected text.
             q.SetVersion(2);
             // The numbers belong to the symbology: 3 means Byte here but C40 for Data Matrix.
             q.SetEncoding(3);
             q.SetErrorLevel(1);
         },
         {{"QRVersion", "V02   25 x 25"},
          {"QREncoding", "Byte"},
          {"QRErrorLevel", "M"},
          {"QRType", "Standard"}}},
        {"GS1 QR, automatic",
         32,
         "(01)12345678901231",
         [](BarcodeData& b) { static_cast<BarcodeDataQR&>(b).SetQRType(1); },
         {{"QRVersion", "Automatic"}, {"QRType", "GS1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->SetContent(c.content));
        // Runs after the content is set, so the GS1 rows switch the type of an object that already
        // holds its text.
        c.setup(*b);
        // A new store for each row; keys left from an earlier one would defeat the checks for
        // absence.
        ConfigFile settings;
        b->WriteDescription(settings);
        EXPECT_NE(key(settings, "ModuleWidth"), "-"); // the base keys come first
        for (const auto& [name, want] : c.keys)
            EXPECT_EQ(key(settings, name.c_str()), want) << name;
    }
}

TEST(BarcodeDescription, SymbologyAttributes) {
    struct Case {
        const char* what;
        int type;
        const char* content;
        std::function<void(BarcodeData&)> setup;
        // The expected strings begin with a space and may span several attributes, which also pins
        // their order and separation. The absent ones are bare names, so they must not occur
        // anywhere in the symbol's XML.
        std::vector<std::string> present, absent;
    } cases[] = {
        {"Data Matrix",
         27,
         "ABC",
         [](BarcodeData& b) { static_cast<BarcodeDataDMatrix&>(b).SetEncodation(1); },
         {" DMatrixDimension=\"Automatic\" DMatrixEncoding=\"ASCII\""},
         {"BinaryToTextEncoding", "DMatrixType", "ModuleHeight"}},
        {"Data Matrix, hexadecimal input",
         27,
         "414243",
         [](BarcodeData& b) { static_cast<BarcodeData2D&>(b).SetBinaryToTextEncoding(2); },
         {" BinaryToTextEncoding=\"Hexa\""},
         {}},
        {"QR with level and control escapes",
         32,
         "A~LF>B",
         [](BarcodeData& b) {
             auto& q = static_cast<BarcodeDataQR&>(b);
             // The attribute appears because the content holds the escape ~LF>. With the same
             // setting and the plain content "AB", the next row expects none.
             q.SetBinaryToTextEncoding(1);
             // Level 3 is written as H; the keys test above has 1 as M.
             q.SetErrorLevel(3);
         },
         {" QRVersion=\"Automatic\" QREncoding=\"Automatic\" QRErrorLevel=\"H\"",
          " BinaryToTextEncoding=\"Ctrl\""},
         {"QRType"}},
        {"QR, control setting without escapes",
         32,
         "AB",
         [](BarcodeData& b) { static_cast<BarcodeDataQR&>(b).SetBinaryToTextEncoding(1); },
         {" QRErrorLevel="},
         {"BinaryToTextEncoding"}},
        {"Code 39 keeps the base attributes",
         4,
         "ABC",
         [](BarcodeData&) {},
         {" Type=\"Code 39\""},
         {"ShowStartStop"}},
    };
    std::string all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        ASSERT_TRUE(b->SetContent(c.content));
        c.setup(*b);
        const std::string xml = symbolXml(*b);
        for (const std::string& p : c.present)
            EXPECT_NE(xml.find(p), std::string::npos) << p << "\n" << xml;
        for (const std::string& a : c.absent)
            EXPECT_EQ(xml.find(a), std::string::npos) << a << "\n" << xml;
        // The whole element, for the XML check below.
        PDFContentBuf buf(nullptr, 1 << 16);
        const double box[4] = {0, 0, 595, 842};
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        ASSERT_TRUE(
            b->WriteVDPObject(buf, 1, box, identity, nullptr, BarcodeData::Background::Described));
        // Collected over all rows, so that one run of the XML checker covers every element.
        all += std::string(buf.data(), size_t(buf.used()));
    }
    // The attribute checks have already run by now, so without the program just the check for
    // well-formed XML is left out, although the test is reported as skipped.
    if (!fptest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    fptest::TempDir dir;
    // XML allows a single root element, hence the Job wrapper around the collected ones. The
    // temporary stream closes with this statement, before the checker opens the file.
    std::ofstream(dir / "job.xml") << "<Job>\n" << all << "</Job>\n";
    // With --noout the program prints its complaints but not the document, so the output shown on
    // failure holds the errors. It tests the syntax here, not a schema.
    const auto run = fptest::runProgram({"xmllint", "--noout", (dir / "job.xml").string()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
}
