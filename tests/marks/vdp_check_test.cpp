// Verification support: the VDPObject description of barcodes (checked by xmllint), the
// verification system's configuration and the record check with its codes and texts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_2d.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_generator.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

// Returns the description as a string. The length comes from used(), so the result does not depend
// on a terminating zero in the buffer. A failed write is recorded by EXPECT_TRUE, but the text
// produced up to then is still returned for the caller's comparisons.
std::string described(const BarcodeData& b, const VDPMarkSet* set, const double m[6]) {
    PDFContentBuf buf(nullptr, 1 << 16);
    const double box[4] = {0, 0, 595, 842};
    EXPECT_TRUE(b.WriteVDPObject(buf, 7, box, m, set, BarcodeData::Background::Described));
    return std::string(buf.data(), size_t(buf.used()));
}

// Pairs of code and text in the order they were reported; the severity is dropped. A null text
// becomes an empty string, because a std::string must not be built from a null pointer.
std::vector<std::pair<int, std::string>> messages(const AnyInfo& info) {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const char* text = info.getMessage(i, &severity, &code);
        out.emplace_back(code, text ? text : "");
    }
    return out;
}

} // namespace

TEST(VDPCheck, DescriptionsAreWellFormedXml) {
    VDPMarkSet set(10);
    set.append(new VDPMark("batch"));
    set.append(new VDPMarkField("Na\"me<&>", 0, VDPMarkField::EmptyValue::Refused));
    ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(70));
    // One content covers the four ways a placeholder can go: a job mark of the set, a field whose
    // name needs escaping, a name the set does not know, and one without its closing bracket.
    ASSERT_TRUE(b->SetContent("Batch $[batch]\nA&B <x> \"q\" 'a' $[Na\"me<&>] $[none] $[open"));
    b->SetAutoReduceFactor(0.8);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    const std::string xml = described(*b, &set, identity);
    EXPECT_NE(xml.find("AutoReduceAllowed=\"true\" AutoReduceFactor=\"0.80\""), std::string::npos);
    // The content is split at the known placeholders: a VDPMark becomes a JobData element and a
    // VDPMarkField a Field element, with the text between them in TextElements. The line break is
    // written as a character reference, and the five XML special characters are escaped in text
    // and attributes alike.
    EXPECT_NE(xml.find("<TextElement>Batch </TextElement>\n<JobData Name=\"batch\"/>\n"
                       "<TextElement>&#10;A&amp;B &lt;x&gt; &quot;q&quot; &apos;a&apos; "
                       "</TextElement>\n<Field ColumnName=\"Na&quot;me&lt;&amp;&gt;\""),
              std::string::npos)
        << xml;
    // An unknown name and an unclosed placeholder are kept as literal text and are not dropped.
    EXPECT_NE(xml.find("$[none] $[open"), std::string::npos);
    ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(32));
    ASSERT_TRUE(qr->SetContent("$[batch]"));
    const std::string qrXml = described(*qr, &set, identity);
    EXPECT_EQ(qrXml.find("ModuleHeight"), std::string::npos); // 2D symbols have none
    EXPECT_NE(qrXml.find("AutoReduceAllowed=\"false\""), std::string::npos);
    // The skip comes after the string comparisons, so these still run on a machine without
    // xmllint.
    if (!fptest::haveProgram("xmllint"))
        GTEST_SKIP() << "xmllint missing";
    fptest::TempDir dir;
    // An XML document has exactly one root element, so the two fragments are wrapped in Job. The
    // stream is a temporary that is closed at the end of the statement, before xmllint opens the
    // file.
    std::ofstream(dir / "job.xml") << "<Job>\n" << xml << qrXml << "</Job>\n";
    const auto run = fptest::runProgram({"xmllint", "--noout", (dir / "job.xml").string()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
}

TEST(VDPCheck, Configuration) {
    fptest::TempDir dir;
    // Writes a configuration and returns its path. The temporary stream is closed before the
    // return, so loadConfig sees the complete file.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return FilePath((dir / name).c_str());
    };
    const FilePath good = write(
        "good.xml", "<Config><FontNames><Font name=\"Arial Bold\"/><Font name=\"Arial\"/>"
                    "<Font name=\"" +
                        std::string(111, 'F') +
                        "\"/></FontNames>"
                        "<JobDataKeys><Key value=\"Order\"/><Key value=\"Customer\"/></JobDataKeys>"
                        "<DsInfo><Name>qarn-vdp</Name><DsVersion> 2.1.3</DsVersion></DsInfo>"
                        "</Config>");
    VDPMarkSet set(10);
    set.addDefaultMarks();
    // Both failing loads, one without font names and one without a file, come before the good one.
    // The count of 5 below therefore also shows that they left no marks behind: three default
    // marks, then the two job-data keys at indexes 3 and 4.
    EXPECT_FALSE(set.loadConfig(write("bad.xml", "<Config/>")));
    EXPECT_FALSE(set.loadConfig(FilePath((dir / "missing.xml").c_str())));
    ASSERT_TRUE(set.loadConfig(good));
    ASSERT_EQ(set.count(), 5);
    EXPECT_EQ(std::string(set.at(3)->name()), "Order");
    EXPECT_EQ(std::string(set.at(4)->name()), "Customer");
    // Job-data marks stay last when a mark is added.
    set.addMark(VDPMarkRandom("Rnd", 3), VDPMarkSet::SameName::Reused);
    // The index is computed from count() because the added mark moves the job-data marks up by
    // one.
    EXPECT_EQ(std::string(set.at(set.count() - 1)->name()), "Customer");
    // The file has a blank before 2.1.3, which is trimmed.
    EXPECT_EQ(std::string(set.getDsVersion()), "2.1.3");
    EXPECT_TRUE(set.isDsVersionAbove20());
    // A listed family also admits its bold, italic and oblique styles, joined by a comma or a
    // hyphen. "Arial Narrow" is a different family and is refused. Helvetica and Courier pass
    // without being listed, while Verdana, also not listed, does not.
    struct Case {
        const char* name;
        bool allowed;
    } fonts[] = {{"Arial Bold", true},      {"Arial", true},         {"Arial,Bold", true},
                 {"Arial-Italic", true},    {"Arial-Oblique", true}, {"Arial Narrow", false},
                 {"Helvetica", true},       {"Courier", true},       {"Verdana", false},
                 {"Arial-BoldItalic", true}};
    for (const Case& c : fonts)
        EXPECT_EQ(set.isFontNameAllowed(c.name), c.allowed) << c.name;
    // This name is in the list loaded above and is still refused, so being listed is not
    // sufficient for a name of 111 characters.
    EXPECT_FALSE(set.isFontNameAllowed(std::string(111, 'F').c_str()));

    VDPMarkSet v2(10);
    // These snippets have no Config root element and still load. Version 2.0 itself does not count
    // as above 2.0.
    ASSERT_TRUE(v2.loadConfig(write(
        "v20.xml", "<FontNames></FontNames><DsInfo>qarn-vdp<DsVersion>2.0</DsVersion></DsInfo>")));
    EXPECT_FALSE(v2.isDsVersionAbove20());
    ASSERT_TRUE(v2.loadConfig(
        write("outside.xml",
              "<FontNames></FontNames><DsInfo>qarn-vdp</DsInfo><DsVersion>3.0</DsVersion>")));
    // A DsVersion outside DsInfo is ignored. The result is the default 1.0.0 and not the 2.0 of
    // the previous load, so a new load replaces the old version.
    EXPECT_EQ(std::string(v2.getDsVersion()), "1.0.0");
    int major = 0, minor = 0;
    ASSERT_TRUE(v2.loadConfig(write(
        "ten.xml", "<FontNames></FontNames><DsInfo>qarn-vdp<DsVersion>10</DsVersion></DsInfo>")));
    v2.getDsVersionNumbers(&major, &minor);
    // A version without a dot gives the whole number as major and 0 as minor; the two digits are
    // read as ten, not as one.
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 0);
}

TEST(VDPCheck, RecordCheckAndPlacements) {
    bindHost();
    fptest::TempDir dir;
    // Five records, the last with an empty Name. The calls below count records from 0 while the
    // message texts count from 1, so record 4 is reported as "5".
    std::ofstream(dir / "data.csv") << "Name;Lot\nAnn;1\nBo;2\nCy;3\nDeedee;4\n;5\n";
    AnyInfo info;
    TestDoc doc(1);
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    CosDoc cos = tool.getCosDoc();
    // Two Code 128 placeholders, placed turned by 45 and by 90 degrees.
    const double turn45[6] = {0.7071, 0.7071, -0.7071, 0.7071, 100, 100};
    const double turn90[6] = {0, 1, -1, 0, 400, 100};
    int n = 0;
    for (const double* m : {turn45, turn90}) {
        ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(6));
        ASSERT_TRUE(b->SetContent(n == 0 ? "$[Name]" : "L$[Lot]"));
        // Fit for the verification system: a fixed box, no human-readable text.
        b->SetFixedWidth(200);
        b->SetFixedHeight(80);
        b->SetShowText(false);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(b.get()));
        ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        // generate appends the barcode as a page of its own. That page is turned into a form,
        // registered in the resources of page 0 and then deleted. For the second barcode the index
        // is therefore 1 again.
        const int32_t temp = tool.numPages() - 1;
        {
            // The page holders live in an inner block so that they are gone before deletePages
            // removes the page one of them refers to.
            PageHolder tp(tool.getPDDoc(), temp);
            PDFXObject form(cos, tp.get(), dir.path().c_str(), nullptr);
            form.setMatrix(m);
            PageHolder page(tool.getPDDoc(), 0);
            CosObj xo = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()), atom("XObject"),
                                            {.indirect = true, .sizeHint = 4});
            pdfDictPut(xo, n == 0 ? "BC1" : "BC2", form.object());
        }
        ASSERT_TRUE(tool.deletePages(temp, temp));
        ++n;
    }
    VDPMarkSet set(10);
    ASSERT_TRUE(set.setSource(FilePath((dir / "data.csv").c_str()), 0, 0, nullptr));
    EXPECT_FALSE(set.prepareCheck(tool, VDPMarkSet::CheckMode::Verification));
    std::vector<std::pair<int, std::string>> got = messages(info);
    ASSERT_EQ(got.size(), 1u);
    // The one message names the barcode turned by 45 degrees; the one turned by 90 degrees is
    // accepted. The refused barcode still takes part in the check, as the count of 2 shows.
    EXPECT_EQ(got[0], std::make_pair(1841, std::string("$[Name]")));
    EXPECT_EQ(set.checkCount(), 2);

    AnyInfo check;
    EXPECT_TRUE(set.checkRecord(0, check));
    EXPECT_TRUE(set.checkRecord(3, check));
    EXPECT_EQ(check.count(), 0);
    // The longest content so far: "Deedee" of record 4 for the first barcode.
    EXPECT_EQ(set.longestRecord(0), 3);
    EXPECT_EQ(std::string(set.longestResult(0)->GetContent()), "Deedee");
    EXPECT_FALSE(set.checkRecord(4, check)); // record 5 has no name
    got = messages(check);
    // Stops the test here if nothing was reported, since got[0] would be out of range.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], std::make_pair(1831, std::string("5 - Name")));
}

namespace {

// Comparable as a whole, so that two vectors of messages can be given to EXPECT_EQ.
struct Message {
    int code;
    int severity;
    std::string text;
    bool operator==(const Message& o) const {
        return code == o.code && severity == o.severity && text == o.text;
    }
};

// Lets a failed comparison print code, severity and text. It has to be in the namespace of
// Message, where GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << m.code << "/" << m.severity << " \"" << m.text << "\"";
}

// The messages with their texts as UTF-8.
std::vector<Message> listed(const AnyInfo& info) {
    std::vector<Message> out;
    for (int i = 0; i < info.count(); ++i) {
        int severity = 0;
        uint16_t code = 0;
        const wchar_t* text = info.getMessageW(i, &severity, &code);
        out.push_back({code, severity, wideToUtf8(text ? text : L"")});
    }
    return out;
}

} // namespace

// Every message of the check before a run and of the check of one record, with its severity
// and text: marks the verification system cannot read (1839, 1840, 1842), values a symbology
// refuses (1831), text the font cannot show (1843), boxes too narrow, too low or both (1833,
// 1834, 1832; warnings where clipping is allowed), a 2D symbol larger than asked (1835) and an
// image file missing for the record (53).
TEST(VDPCheck, RecordCheckCodesSeveritiesAndTexts) {
    // The type name is part of the expected text of message 1831, so it is asked from the class
    // and not repeated here.
    const std::string ean = ObjRef<BarcodeData>::adopt(BarcodeData::Create(1))->GetTypeName();
    const auto box = [](double w, double h) {
        // Width and height are captured by value: the returned function is called long after these
        // parameters are gone.
        return [=](BarcodeData& b) {
            b.SetFixedWidth(w);
            b.SetFixedHeight(h);
        };
    };
    // One barcode checked against one record. The record counts from 0, prepared lists the
    // messages of prepareCheck, checked those of checkRecord, and ok is the result of checkRecord.
    struct Case {
        const char* what;
        int type;
        const char* content; // for an image mark: the field naming its file
        std::function<void(BarcodeData&)> setUp;
        int record;
        std::vector<Message> prepared, checked;
        bool ok;
    } cases[] = {
        {"fits", 6, "$[Name]", box(300, 80), 0, {}, {}, true},
        {"no fixed box", 6, "$[Name]", nullptr, 0, {{1839, 2, "$[Name]"}}, {}, true},
        {"free text, no fixed box", 70, "$[Name]", nullptr, 0, {{1840, 2, "$[Name]"}}, {}, true},
        {"image, its file missing for the record", 60, "Logo", nullptr, 1,
         {{1842, 2, ""}}, {{53, 2, "2 - missing.pdf"}}, false},
        {"image, its file there", 60, "Logo", nullptr, 0, {{1842, 2, ""}}, {}, true},
        {"a value the symbology refuses", 1, "$[Name]", box(300, 120), 0, {},
         {{1831, 2, "1 - " + ean + " - $[Name] - Ann"}}, false},
        {"characters the font cannot show", 70, "$[Name]", box(300, 80), 2, {},
         {{1843, 2, "3 - \xD0\x94\xD0\xBE\xD0\xBC"}}, false},
        {"too narrow", 70, "$[Name]", box(20, 80), 0, {}, {{1833, 2, "1 - Ann"}}, false},
        {"too narrow, clipping allowed", 70, "$[Name]",
         [](BarcodeData& b) {
             // The same 20 by 80 box as in the case before. Allowing clipping lowers the severity
             // from 2 to 1, but checkRecord still returns false.
             b.SetFixedWidth(20);
             b.SetFixedHeight(80);
             b.SetClippingAllowed(true);
         },
         0, {}, {{1833, 1, "1 - Ann"}}, false},
        {"too low", 70, "$[Name]", box(300, 5), 0, {}, {{1834, 2, "1 - Ann"}}, false},
        {"neither", 70, "$[Name]", box(20, 5), 0, {}, {{1832, 2, "1 - Ann"}}, false},
        {"a QR code larger than asked", 32, "$[Name]",
         [](BarcodeData& b) {
             b.SetFixedWidth(200);
             b.SetFixedHeight(200);
             // The cast relies on type 32 in this case. Version 1 has 21 modules a side and cannot
             // hold the 18 characters of "Deedee Longer Name", so the symbol grows to version 2
             // with 25. This too is severity 1 with a false result.
             static_cast<BarcodeDataQR&>(b).SetVersion(1);
         },
         1, {}, {{1835, 1, "2 - QR  V01 21 x 21  ->  V02 25 x 25"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bindHost();
        fptest::TempDir dir;
        // Record 1 names an image file that is not created, and record 2 has a Cyrillic name for
        // the font case. The folder, document and mark set are new for each case, so no messages
        // or marks carry over.
        std::ofstream(dir / "data.csv")
            << "Name;Logo\nAnn;a.pdf\nDeedee Longer Name;missing.pdf\n\xD0\x94\xD0\xBE\xD0\xBC;a.pdf\n";
        TestDoc(1).save(dir / "a.pdf");
        AnyInfo info;
        TestDoc doc(1);
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        VDPMarkSet set(10);
        ASSERT_TRUE(set.setSource(FilePath((dir / "data.csv").c_str()), 0, 0, nullptr));
        ASSERT_TRUE(set.setImageFolder(FilePath(dir.path().c_str())));
        ObjRef<BarcodeData> b = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        if (c.type == 60) {
            // An image mark takes the plain name of a field, not a $[...] placeholder, and is
            // given the mark set whose source and image folder were set above.
            static_cast<BarcodeDataImage&>(*b).SetFieldSource(c.content);
            b->SetMarkSet(&set);
        } else {
            ASSERT_TRUE(b->SetContent(c.content));
            b->SetShowText(false);
        }
        // A case with nullptr holds an empty std::function, and calling that would throw.
        if (c.setUp)
            c.setUp(*b);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(b.get()));
        ASSERT_TRUE(g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted));
        CosDoc cos = tool.getCosDoc();
        {
            // The document began with one page, so the generated mark is at index 1.
            PageHolder tp(tool.getPDDoc(), 1);
            PDFXObject form(cos, tp.get(), dir.path().c_str(), nullptr);
            // A plain shift without rotation, which keeps the message about turned barcodes out of
            // the expected lists.
            const double m[6] = {1, 0, 0, 1, 100, 100};
            form.setMatrix(m);
            PageHolder page(tool.getPDDoc(), 0);
            CosObj xo = pdfDictGetOrNewDict(cos, pdfPageResources(cos, page.obj()), atom("XObject"),
                                            {.indirect = true, .sizeHint = 4});
            pdfDictPut(xo, "BC1", form.object());
        }
        ASSERT_TRUE(tool.deletePages(1, 1));
        // Drops whatever generating the mark reported, so that the list below holds the messages
        // of prepareCheck alone.
        info.clear();
        // In these cases the result is true exactly when nothing is reported.
        EXPECT_EQ(set.prepareCheck(tool, VDPMarkSet::CheckMode::Verification), c.prepared.empty());
        EXPECT_EQ(listed(info), c.prepared);
        // A mark that prepareCheck complained about is still counted, and checkRecord can still
        // succeed for it, as in the cases without a fixed box.
        EXPECT_EQ(set.checkCount(), 1);
        AnyInfo check;
        EXPECT_EQ(set.checkRecord(c.record, check), c.ok);
        EXPECT_EQ(listed(check), c.checked);
    }
}
