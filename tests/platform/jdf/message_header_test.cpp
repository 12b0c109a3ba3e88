#include "jdf/message_header.h"

#include "jdf/input_stream.h"
#include "jdf/output_stream.h"

#include <gtest/gtest.h>

using namespace JDF;

TEST(MessageHeader, FindsAndSetsTheLastFieldIgnoringCase) {
    MessageHeader h;
    h.add("Content-Type", "text/xml");
    h.add("Connection", "close");
    h.add("content-length", "1");
    h.add("Content-Length", "2");
    EXPECT_EQ(h.findValue("CONTENT-LENGTH"), WString("2"));
    h.set("content-type", "application/json");
    EXPECT_EQ(h.getKey(0), WString("Content-Type"));
    EXPECT_EQ(h.getValue(0), WString("application/json"));
    h.set("X-New", "");
    ByteArrayOutputStream out;
    h.print(out);
    EXPECT_EQ(out.toString(), "Content-Type: application/json\r\nConnection: close\r\n"
                              "content-length: 1\r\nContent-Length: 2\r\nX-New\r\n");
    bool found = true;
    h.findValue("Missing", &found);
    EXPECT_FALSE(found);
}

TEST(MessageHeader, ParsesUpToTheEmptyLineOnly) {
    std::string raw = "Host: a\r\nX-Folded: one\r\n two\nNoColon\r\n\r\nBODY";
    ByteArrayInputStream in(raw.data(), raw.size());
    MessageHeader h;
    h.parseHeader(in);
    ASSERT_EQ(h.getNumKeys(), 3u);
    EXPECT_EQ(h.findValue("x-folded"), WString("one two"));
    EXPECT_EQ(h.getKey(2), WString());
    EXPECT_EQ(readAll(in).size(), 4u);
}

TEST(MessageHeader, EnforcesLineAndFieldLimits) {
    std::string longLine = "X: " + std::string(100, 'a') + "\r\n\r\n";
    ByteArrayInputStream in1(longLine.data(), longLine.size());
    MessageHeader h;
    EXPECT_THROW(h.parseHeader(in1, 50), HeaderLimitException);
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "F: v\r\n";
    many += "\r\n";
    ByteArrayInputStream in2(many.data(), many.size());
    EXPECT_THROW(h.parseHeader(in2, 100, 5), HeaderLimitException);
    std::string cut = "Host: a\r\n";
    ByteArrayInputStream in3(cut.data(), cut.size());
    EXPECT_THROW(h.parseHeader(in3), IOException);
}

TEST(ContentType, SplitsMediaTypeAndParameters) {
    ContentType ct = ContentType::parse(" Multipart/Related ; boundary=\"a b\"; type=x ");
    EXPECT_EQ(ct.type, WString("multipart"));
    EXPECT_EQ(ct.subtype, WString("related"));
    EXPECT_EQ(ct.param("Boundary"), WString("a b"));
    EXPECT_EQ(ct.param("type"), WString("x"));
}
