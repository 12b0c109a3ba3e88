#include "infra/jmf_container.h"

#include "jdf/jdf_parser.h"
#include "jdf/mime_parser.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace KJDF;
using JDF::WString;

namespace {

std::string python(const std::string& script, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {fptest::python3(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = fptest::runProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

std::string stampedJMF(const char* attributes) {
    // A JMF whose stamp the container computes, written by the container itself.
    JDF::JDFDoc doc = JDF::JDFParser().ParseString(
        std::string("<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ") + attributes +
        "><Signal Type=\"Notification\" ID=\"s1\"/></JMF>");
    JDF::KElement root = doc.GetRoot();
    JMFContainerBase::stampAuthentication(root);
    return doc.Write2String();
}

std::shared_ptr<JMFContainer> readText(const std::string& text, const WString& type) {
    JDF::ByteArrayInputStream in(text.data(), text.size());
    return JMFContainer::read(in, type);
}

struct VerifyOn {
    VerifyOn() { JMFSettings::setVerifyAuthenticationOnRead(true); }
    ~VerifyOn() { JMFSettings::setVerifyAuthenticationOnRead(true); }
};

} // namespace

TEST(JMFContainer, DigestMatchesPythonsMd5) {
    const char* texts[] = {"", "SenderID=A Version=1.3 Korvantis.Tovanex.2021",
                           "caf\xC3\xA9 \xE2\x82\xAC"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        std::string expected =
            python("import hashlib,sys\nsys.stdout.write(hashlib.md5(sys.argv[1].encode('utf-8'))."
                   "hexdigest())",
                   {t});
        EXPECT_EQ(JMFContainerBase::md5Hex(WString(t)).getUTF8(), expected);
    }
    EXPECT_EQ(JMFSettings::familyIdentifier().size(), 22u);
}

TEST(JMFContainer, StampIsOrderIndependentAndIgnoresDeclarations) {
    JDF::JDFParser parser;
    auto a = parser.ParseString("<JMF xmlns=\"urn:x\" xmlns:KVX=\"urn:k\" Version=\"1.3\" "
                                "SenderID=\"A\"/>");
    auto b = parser.ParseString("<JMF SenderID=\"A\" Version=\"1.3\" KVX:Auth=\"junk\" "
                                "xmlns:KVX=\"urn:k\"/>");
    auto c = parser.ParseString("<JMF SenderID=\"B\" Version=\"1.3\"/>");
    WString va = JMFContainerBase::computeAuthentication(a.GetRoot());
    EXPECT_EQ(va, JMFContainerBase::computeAuthentication(b.GetRoot()));
    EXPECT_NE(va, JMFContainerBase::computeAuthentication(c.GetRoot()));
    std::string expected = python("import hashlib,sys\nsys.stdout.write('1000'+hashlib.md5("
                                  "b'SenderID=A Version=1.3 Korvantis.Tovanex.2021').hexdigest())");
    EXPECT_EQ(va.getUTF8(), expected);
    EXPECT_EQ(va.size(), 36u);
}

TEST(JMFContainer, StampsOnceAndChecksIgnoringCase) {
    JDF::JDFDoc doc = JDF::JDFParser().ParseString("<JMF Version=\"1.3\" SenderID=\"A\"/>");
    JDF::KElement root = doc.GetRoot();
    JMFContainerBase::stampAuthentication(root);
    JMFContainerBase::stampAuthentication(root);
    int auths = 0;
    for (const auto& n : root.GetAttributeNames())
        auths += n == WString("KVX:Auth");
    EXPECT_EQ(auths, 1);
    EXPECT_EQ(root.GetAttribute("KVX:Auth", JMFSettings::extensionNamespace()),
              JMFContainerBase::computeAuthentication(root));
    EXPECT_TRUE(JMFContainerBase::checkAuthentication(root));
    root.SetAttribute("KVX:Auth", root.GetAttribute("KVX:Auth").toUpperCase());
    EXPECT_TRUE(JMFContainerBase::checkAuthentication(root));
    root.SetAttribute("SenderID", "B");
    EXPECT_FALSE(JMFContainerBase::checkAuthentication(root));
}

TEST(JMFContainer, FailedDigestNeverPasses) {
    JDF::JDFDoc doc = JDF::JDFParser().ParseString("<JMF Version=\"1.3\"/>");
    JDF::KElement root = doc.GetRoot();
    root.SetAttribute("KVX:Auth", "1000" + std::string(32, '0'));
    JMFContainerBase::failDigestForTesting(true);
    EXPECT_EQ(JMFContainerBase::md5Hex("x"), WString());
    EXPECT_FALSE(JMFContainerBase::checkAuthentication(root));
    EXPECT_THROW(JMFContainerBase::stampAuthentication(root), JMFTransferException);
    JMFContainerBase::failDigestForTesting(false);
}

TEST(JMFContainer, FamilyIdentifierIsASetting) {
    JDF::JDFDoc doc = JDF::JDFParser().ParseString("<JMF Version=\"1.3\"/>");
    WString before = JMFContainerBase::computeAuthentication(doc.GetRoot());
    WString saved = JMFSettings::familyIdentifier();
    JMFSettings::setFamilyIdentifier("OtherFamily.Identifier");
    EXPECT_NE(JMFContainerBase::computeAuthentication(doc.GetRoot()), before);
    JMFSettings::setFamilyIdentifier(saved);
    EXPECT_EQ(JMFContainerBase::computeAuthentication(doc.GetRoot()), before);
}

TEST(JMFContainer, ReadsPlainJmfAndRefusesBadInput) {
    VerifyOn verify;
    auto c =
        readText(stampedJMF("Version=\"1.3\" SenderID=\"MDS\""), "application/vnd.cip4-jmf+xml");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetSenderID(), WString("MDS"));
    EXPECT_FALSE(c->isMultipart());
    EXPECT_EQ(c->GetMessages().size(), 1u);

    struct Bad {
        std::string text;
        const char* message;
    };
    const Bad bad[] = {
        {"this is not xml", "JMF is not well-formed XML"},
        {"", "JMF is not well-formed XML"},
        {"<JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"/>", "root element is not JMF"},
        {"<JMF Version=\"1.3\" SenderID=\"MDS\"/>", "Authentication failed while reading JMF"},
        {"<!DOCTYPE JMF [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><JMF>&x;</JMF>",
         "JMF is not well-formed XML"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        try {
            readText(b.text, "text/xml");
            ADD_FAILURE() << "no exception";
        } catch (const JMFTransferException& e) {
            EXPECT_NE(e.getMessage().getUTF8().find(b.message), std::string::npos)
                << e.getMessage();
        }
    }
    JMFSettings::setVerifyAuthenticationOnRead(false);
    EXPECT_TRUE(readText("<JMF Version=\"1.3\"/>", "text/xml"));
}

TEST(JMFContainer, ReadsPackagesWithAttachments) {
    VerifyOn verify;
    std::string jmf = stampedJMF("Version=\"1.3\"");
    std::string pkg =
        "--B\r\nContent-Type: application/vnd.cip4-jmf+xml\r\n\r\n" + jmf +
        "\r\n--B\r\nContent-Type: application/pdf\r\nContent-ID: <a>\r\n"
        "content-length: 5\r\n\r\nfirst\r\n"
        "--B\r\nContent-Type: application/vnd.cip4-jdf+xml\r\nContent-ID: b\r\n"
        "content-length: 0\r\n\r\nsecond\r\n"
        "--B\r\nContent-Type: application/x\r\nContent-ID: a\r\n\r\nthird\r\n--B--\r\n";
    for (const char* type :
         {"multipart/related; boundary=B", "Multipart/Related; boundary=B; type=x"}) {
        SCOPED_TRACE(type);
        auto c = readText(pkg, type);
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->isMultipart());
        EXPECT_EQ(c->getContentType(), WString(type));
        const auto& att = c->getAttachments();
        ASSERT_EQ(att.size(), 2u);
        EXPECT_EQ(att.at("a").contentSubtype, WString("x"));
        std::vector<char> data = JDF::readAll(*att.at("a").stream);
        EXPECT_EQ(std::string(data.begin(), data.end()), "third");
        EXPECT_EQ(att.at("b").contentSubtype, WString("vnd.cip4-jdf+xml"));
    }
    // A blank before ';' is not the package form: the text is read as (non-)XML.
    EXPECT_THROW(readText(pkg, "multipart/related ;boundary=B"), JMFTransferException);
    // The header names the boundary; a body that does not start with it is refused.
    for (const char* type : {"multipart/related", "multipart/related; boundary=C"}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(readText(pkg, type), JDF::ParseException);
        EXPECT_THROW(readText("", type), JDF::ParseException);
        EXPECT_THROW(readText("plain words", type), JDF::ParseException);
    }
    EXPECT_THROW(readText("preamble\r\n" + pkg, "multipart/related; boundary=B"),
                 JDF::ParseException);
    EXPECT_TRUE(readText("\r\n" + pkg, "multipart/related; boundary=\"B\""));
    std::string wrongLength = "--B\r\n\r\n" + jmf +
                              "\r\n--B\r\nContent-ID: <a>\r\ncontent-length: 10\r\n\r\n"
                              "twelve bytes\r\n--B--\r\n";
    try {
        readText(wrongLength, "multipart/related; boundary=B");
        ADD_FAILURE() << "no exception";
    } catch (const JMFTransferException& e) {
        EXPECT_EQ(e.getMessage(), WString("illegal content-length while reading JMF"));
    }
}

TEST(JMFContainer, WritesPlainUntilAnAttachmentArrives) {
    VerifyOn verify;
    auto c = JMFContainer::create();
    EXPECT_EQ(c->getContentType(), WString("application/vnd.cip4-jmf+xml"));
    EXPECT_TRUE(c->GetMessages().empty());
    c->SetSenderID("Folioprep");
    JDF::ByteArrayOutputStream plain;
    c->write(plain);
    auto back = readText(plain.toString(), "application/vnd.cip4-jmf+xml");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSenderID(), WString("Folioprep"));

    JDF::ByteArrayInputStream data("%PDF-1.4 attachment", 19);
    c->addAttachment({&data, "pdf", "att1"});
    EXPECT_EQ(c->getContentType(), WString("multipart/related"));
    JDF::ByteArrayOutputStream pkg;
    c->write(pkg);
    // Python's email package reads the package independently.
    fptest::TempDir dir;
    fptest::writeFile(dir / "pkg", pkg.toString());
    std::string out =
        python("import email,sys\nm=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
               "print(m.get_content_type())\n"
               "for p in m.get_payload(): print(p.get_content_type(), p['Content-ID'], "
               "p['Content-Transfer-Encoding'], p['content-length'])\n",
               {(dir / "pkg").string()});
    EXPECT_EQ(out, "multipart/related\napplication/vnd.cip4-jmf+xml LEADING-JMF binary None\n"
                   "application/vnd.cip4-jdf+xml <att1> binary 19\n");
    auto again = readText(pkg.toString(), c->getWrittenContentType());
    ASSERT_TRUE(again);
    ASSERT_EQ(again->getAttachments().size(), 1u);
    std::vector<char> bytes = JDF::readAll(*again->getAttachments().at("att1").stream);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "%PDF-1.4 attachment");
}

TEST(JMFContainer, ReadsOnlyJmfMediaTypes) {
    VerifyOn verify;
    const std::string jmf = stampedJMF("Version=\"1.3\"");
    struct Case {
        const char* type;
        bool accepted;
    } cases[] = {
        {"application/vnd.cip4-jmf+xml", true},
        {"Application/VND.CIP4-JMF+XML; charset=UTF-8", true},
        {"text/xml", true},
        {"application/xml", true},
        {"text/plain", false},
        {"text/plain; charset=utf-8", false},
        {"application/x-www-form-urlencoded", false},
        {"multipart/form-data; boundary=B", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(JMFContainerBase::isAcceptedContentType(c.type), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(readText(jmf, c.type));
        } else {
            try {
                readText(jmf, c.type);
                ADD_FAILURE() << "no exception";
            } catch (const JMFTransferException& e) {
                EXPECT_NE(e.getMessage().getUTF8().find("content type"), std::string::npos);
            }
        }
    }
}

TEST(JMFContainer, RefusesDeepAndLargeDocumentsAndBadStampsBeforeTheParse) {
    VerifyOn verify;
    // The stamp covers the root's attributes only, so children can follow the stamped tag.
    std::string root = stampedJMF("Version=\"1.3\"");
    const std::size_t open = root.find("<JMF");
    const std::size_t close = root.find("<Signal");
    ASSERT_NE(close, std::string::npos);
    const std::string head = root.substr(0, close);
    auto nested = [&](int depth) {
        std::string text = head;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text + "</JMF>";
    };
    // The root counts as one level; comments, CDATA and quoted '>' open none.
    EXPECT_TRUE(readText(nested(255), "text/xml"));
    EXPECT_TRUE(
        readText(head + "<!-- <a><a> --><![CDATA[<a><a>]]><b x=\"a>b\"/></JMF>", "text/xml"));
    const std::size_t megabyte = 1u << 20;
    struct Bad {
        std::string text;
        const char* message;
    } bad[] = {
        {nested(256), "nested deeper than 256"},
        {nested(static_cast<int>(megabyte / 7)), "nested deeper than 256"},
        {head + std::string(16u << 20, ' ') + "</JMF>", "exceeds"},
        // A wrong stamp is found before the damaged rest is parsed.
        {root.substr(0, open) + "<JMF Version=\"1.3\" KVX:Auth=\"1000x\" xmlns:KVX=\"urn:k\">" +
             "<a><b></a>",
         "Authentication failed"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.message);
        try {
            readText(b.text, "application/vnd.cip4-jmf+xml");
            ADD_FAILURE() << "no exception";
        } catch (const JMFTransferException& e) {
            EXPECT_NE(e.getMessage().getUTF8().find(b.message), std::string::npos)
                << e.getMessage();
        }
    }
    JMFSettings::setMaxElementDepth(300);
    EXPECT_TRUE(readText(nested(280), "text/xml"));
    JMFSettings::setMaxElementDepth(256);
    EXPECT_EQ(JMFSettings::maxDocumentBytes(), 16u << 20);
}
