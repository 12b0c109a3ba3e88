#include "jdf/mime_parser.h"

#include "jdf/exception.h"
#include "jdf/output_stream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <random>

using namespace JDF;

namespace {
std::unique_ptr<MIMEMessage> parseText(const std::string& s) {
    ByteArrayInputStream in(s.data(), s.size());
    return MIMEParser().parse(in);
}
std::string dataOf(const MIMEBodyPart& p) {
    auto& in = static_cast<const MIMEBasicPart&>(p).getDataStream();
    std::vector<char> v = readAll(in);
    return std::string(v.begin(), v.end());
}
const char* kPackage = "--XYZ\r\n"
                       "Content-Type: application/vnd.cip4-jmf+xml\r\n"
                       "Content-ID: <LEADING-JMF>\r\n"
                       "\r\n"
                       "<JMF/>\r\n"
                       "--XYZ\r\n"
                       "Content-Type: application/vnd.cip4-jdf+xml\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "Content-ID: <a>\r\n"
                       "\r\n"
                       "PEpERi8+\r\n"
                       "--XYZ--\r\n";
} // namespace

TEST(MIMEParser, ReadsABodyThatStartsWithItsBoundary) {
    auto msg = parseText(kPackage);
    ASSERT_TRUE(msg);
    MIMEMultiPart* multi = msg->getMultiPart();
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->getBodyPartCount(), 2u);
    EXPECT_EQ(multi->getBodyPart(0).getContentSubType(), WString("vnd.cip4-jmf+xml"));
    EXPECT_EQ(multi->getBodyPart(0).getContentID(), WString("<LEADING-JMF>"));
    EXPECT_EQ(dataOf(multi->getBodyPart(0)), "<JMF/>");
    EXPECT_EQ(multi->getBodyPart(1).getContentType(), WString("application"));
    EXPECT_EQ(dataOf(multi->getBodyPart(1)), "<JDF/>");
}

TEST(MIMEParser, ReadsAMessageWithHeaderAndNamedBoundary) {
    std::string msg = "MIME-Version: 1.0\r\nContent-Type: multipart/related; "
                      "boundary=\"XYZ\"\r\n\r\npreamble\r\n" +
                      std::string(kPackage) + "epilogue";
    auto m = parseText(msg);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->getMultiPart());
    EXPECT_EQ(m->getMultiPart()->getContentSubType(), WString("related"));
    EXPECT_EQ(m->getMultiPart()->getBodyPartCount(), 2u);
}

TEST(MIMEParser, TellsNonMimeAndBrokenInputApart) {
    EXPECT_FALSE(parseText(""));
    EXPECT_FALSE(parseText("   \r\n"));
    EXPECT_FALSE(parseText("<?xml version=\"1.0\"?><JMF xmlns=\"http://x\"/>"));
    EXPECT_FALSE(parseText("just some words"));
    EXPECT_THROW(parseText("--XYZ\r\nContent-Type: text/plain\r\n\r\nno end"), ParseException);
    EXPECT_THROW(parseText("--XYZ\r\nContent-Transfer-Encoding: base64\r\n\r\n!!!\r\n--XYZ--"),
                 IOException);
    EXPECT_THROW(parseText("--XYZ\r\nContent-Transfer-Encoding: x-gzip\r\n\r\nzz\r\n--XYZ--"),
                 IOException);
}

TEST(MIMEWriter, WritesAPackageThatReadsBackAndPythonAccepts) {
    MIMEMessage msg;
    auto multi = std::make_unique<MIMEMultiPart>("related");
    auto p1 = std::make_unique<MIMEBasicPart>();
    p1->setContentType("application", "vnd.cip4-jmf+xml");
    p1->setContentTransferEncoding("binary");
    p1->setContentID("<LEADING-JMF>");
    p1->setBodyData(std::make_unique<ByteArrayInputStream>(std::vector<char>{'<', 'J', '/', '>'}));
    ByteArrayInputStream borrowed("\x01\x02--\r\n\x03", 7);
    auto p2 = std::make_unique<MIMEBasicPart>();
    p2->setContentType("application", "vnd.cip4-jdf+xml");
    p2->setContentID("<att>");
    p2->setHeader("content-length", "7");
    p2->setBodyData(borrowed);
    multi->addBodyPart(std::move(p1));
    multi->addBodyPart(std::move(p2));
    msg.setBody(std::move(multi));
    ByteArrayOutputStream out;
    MIMEWriter::write(msg, out);
    // The borrowed stream is rewound after writing.
    EXPECT_EQ(borrowed.available(), 7);

    ByteArrayInputStream back(out.toByteArray().data(), out.size());
    auto m = MIMEParser().parse(back);
    ASSERT_TRUE(m && m->getMultiPart());
    ASSERT_EQ(m->getMultiPart()->getBodyPartCount(), 2u);
    EXPECT_EQ(dataOf(m->getMultiPart()->getBodyPart(1)), std::string("\x01\x02--\r\n\x03", 7));

    // Python's email package as an independent reader.
    fptest::TempDir dir;
    fptest::writeFile(dir / "pkg.mime", out.toString());
    auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import email,sys\n"
         "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
         "print(m.get_content_type())\n"
         "for p in m.get_payload(): print(p.get_content_type(), p['Content-ID'], "
         "len(p.get_payload(decode=True)))\n",
         (dir / "pkg.mime").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "multipart/related\napplication/vnd.cip4-jmf+xml <LEADING-JMF> 4\n"
                     "application/vnd.cip4-jdf+xml <att> 7\n");
}

TEST(MIMEParser, SurvivesDamagedPackages) {
    // Fixed-seed damage of a valid package: every outcome is a message, null or an exception of
    // the layer, never a crash.
    std::mt19937 rng(1234);
    const std::string base = kPackage;
    for (int round = 0; round < 3000; ++round) {
        std::string s = base;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            std::size_t at = rng() % (s.size() + 1);
            switch (rng() % 3) {
            case 0:
                s.insert(at, 1, "-\r\n<>:=%\"\x00\xff"[rng() % 11]);
                break;
            case 1:
                if (at < s.size())
                    s.erase(at, 1 + rng() % 8);
                break;
            default:
                s = s.substr(0, at);
            }
        }
        try {
            auto m = parseText(s);
            if (m && m->getMultiPart())
                for (std::size_t i = 0; i < m->getMultiPart()->getBodyPartCount(); ++i)
                    if (!m->getMultiPart()->getBodyPart(i).isMultipart())
                        dataOf(m->getMultiPart()->getBodyPart(i));
        } catch (const JDF::Exception&) {
        }
    }
}

TEST(MIMEParser, TakesTheBoundaryFromTheHeaderItIsGiven) {
    auto parseWith = [](const std::string& body, const char* type) {
        ByteArrayInputStream in(body.data(), body.size());
        return MIMEParser().parse(in, type);
    };
    auto msg = parseWith(kPackage, "multipart/related; boundary=\"XYZ\"; type=x");
    ASSERT_TRUE(msg && msg->getMultiPart());
    EXPECT_EQ(msg->getMultiPart()->getBoundary(), WString("XYZ"));
    EXPECT_EQ(msg->getMultiPart()->getBodyPartCount(), 2u);
    // A part whose data holds another boundary-like line stays one part.
    const std::string inner = "--OUT\r\nContent-Type: text/plain\r\n\r\n--XYZ\r\n--OUT--\r\n";
    auto one = parseWith(inner, "multipart/related; boundary=OUT");
    ASSERT_TRUE(one && one->getMultiPart());
    ASSERT_EQ(one->getMultiPart()->getBodyPartCount(), 1u);
    EXPECT_EQ(dataOf(one->getMultiPart()->getBodyPart(0)), "--XYZ");
    // A message written whole repeats its header fields before the first boundary.
    const std::string whole = "MIME-Version: 1.0\r\nContent-Type: multipart/related; "
                              "boundary=\"XYZ\"\r\n\r\n" +
                              std::string(kPackage);
    auto written = parseWith(whole, "multipart/related; boundary=XYZ");
    ASSERT_TRUE(written && written->getMultiPart());
    EXPECT_EQ(written->getMultiPart()->getBodyPartCount(), 2u);
    struct Case {
        std::string body;
        const char* type;
    } refused[] = {
        {whole, "multipart/related; boundary=XY"},
        {kPackage, "multipart/related; boundary=ABC"},
        {kPackage, "multipart/related"},
        {kPackage, "application/vnd.cip4-jmf+xml"},
        {"preamble\r\n" + std::string(kPackage), "multipart/related; boundary=XYZ"},
        {"--XYZZY\r\n\r\nx\r\n--XYZ--\r\n", "multipart/related; boundary=XYZ"},
        {"", "multipart/related; boundary=XYZ"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.type);
        EXPECT_THROW(parseWith(c.body, c.type), ParseException);
    }
}
