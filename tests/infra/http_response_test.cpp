#include "infra/http_response.h"

#include "infra/http_server_exception.h"

#include <gtest/gtest.h>

using namespace KJDF;
using JDF::WString;

TEST(HttpResponse, KnowsEveryStatusTextAndRefusesOthers) {
    struct Case {
        int code;
        const char* text;
    };
    // The codes the server itself answers with, and the edges of each class.
    const Case cases[] = {
        {200, "OK"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {305, "Use Proxy"},
        {400, "Bad Request"},
        {404, "Not Found"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Long"},
        {415, "Unsupported Media Type"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
        {505, "HTTP Version Not Supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(HttpResponse::getStatusText(c.code), WString(c.text));
    }
    for (int bad : {0, 100, 207, 418, 502, 506, 999}) {
        SCOPED_TRACE(bad);
        try {
            HttpResponse::getStatusText(bad);
            ADD_FAILURE() << "no exception";
        } catch (const HttpServerException& e) {
            EXPECT_EQ(e.getCode(), HttpServerException::ILLEGAL_ARGUMENT_EX);
        }
    }
}

TEST(HttpResponse, WritesStatusLineHeadersAndBody) {
    JDF::ByteArrayOutputStream wire;
    HttpResponse rs("HTTP/1.1", wire);
    EXPECT_EQ(rs.getStatus(), 200);
    rs.setHeader("content-type", "multipart/related");
    rs.setHeader("X-Empty", "");
    rs.setContentLength(999);
    rs.write(std::string_view("<JMF/>"));
    rs.setKeepAlive(true);
    rs.write();
    EXPECT_EQ(wire.toString(), "HTTP/1.1 200 OK\r\n"
                               "Content-Type: multipart/related\r\n"
                               "Connection: Keep-Alive\r\n"
                               "X-Empty\r\n"
                               "Content-Length: 6\r\n"
                               "\r\n"
                               "<JMF/>");
}

TEST(HttpResponse, SendsEmptyBodiesAndNothingForAnUnknownStatus) {
    JDF::ByteArrayOutputStream wire;
    HttpResponse empty("HTTP/1.0", wire);
    empty.setStatus(404);
    empty.write();
    EXPECT_EQ(wire.toString(), "HTTP/1.0 404 Not Found\r\nContent-Type: text/xml\r\n"
                               "Connection: close\r\nContent-Length: 0\r\n\r\n");
    JDF::ByteArrayOutputStream wire2;
    HttpResponse bad("HTTP/1.1", wire2);
    bad.setStatus(502);
    bad.write(std::string_view("x"));
    EXPECT_THROW(bad.write(), HttpServerException);
    EXPECT_EQ(wire2.size(), 0u);
}
