#include "infra/http_request.h"

#include "infra/http_server_exception.h"
#include "trace_recorder.h"

#include <gtest/gtest.h>
#include <random>

using namespace KJDF;
using JDF::WString;

namespace {

// Reads a request from raw bytes; the kind thrown, or -1 when it read fine.
int readKind(const std::string& raw, HttpRequest** keep = nullptr) {
    static std::unique_ptr<JDF::ByteArrayInputStream> in;
    static std::unique_ptr<HttpRequest> rq;
    in = std::make_unique<JDF::ByteArrayInputStream>(raw.data(), raw.size());
    rq = std::make_unique<HttpRequest>(*in);
    if (keep)
        *keep = rq.get();
    try {
        rq->read();
    } catch (const HttpServerException& e) {
        return e.getCode();
    }
    return -1;
}

} // namespace

TEST(HttpRequest, ReadsRequestLinesByTheTable) {
    struct Case {
        std::string raw;
        int kind; // -1: read fine
        const char* method;
        const char* uri;
        int status; // failedStatus
    };
    const std::string line2047 = "GET /" + std::string(2047 - 14, 'a') + " HTTP/1.1";
    const std::string line2048 = "GET /" + std::string(2048 - 14, 'a') + " HTTP/1.1";
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", -1, "GET", "/", 0},
        {"GET / HTTP/1.1\n\n", -1, "GET", "/", 0},
        {std::string("GE\rT / HT\0TP/1.1\r\n\r\n", 20), -1, "GET", "/", 0},
        {"\r\nPOST /jmf HTTP/1.0\r\n\r\n", -1, "POST", "/jmf", 0},
        {"\r\n\r\nPOST /jmf HTTP/1.0\r\n\r\n", HttpServerException::HTTP_HEADER_INVALID_EX, "", "",
         400},
        {"GET /\r\n\r\n", HttpServerException::HTTP_HEADER_INVALID_EX, "GET", "/", 400},
        {"  GET\t/x  HTTP/1.1 extra\r\n\r\n", -1, "GET", "/x", 0},
        {"GET / http/1.1\r\n\r\n", HttpServerException::HTTP_VERSION_INVALID_EX, "GET", "/", 505},
        {"GET / HTTP/2.0\r\n\r\n", HttpServerException::HTTP_VERSION_INVALID_EX, "GET", "/", 505},
        {line2047 + "\r\n\r\n", -1, "GET", nullptr, 0},
        {line2048 + "\r\n\r\n", HttpServerException::HTTP_HEADERLINE_TOO_LONG_EX, "", "", 414},
        {"", HttpServerException::CONNECTION_CLOSED2_EX, "", "", 0},
        {"GET", HttpServerException::CONNECTION_CLOSED1_EX, "", "", 0},
        {"GET / HTTP/1.1\r\nHost: x\r\n", HttpServerException::JDF_IOEXCEPTION_EX, "GET", "/", 0},
        {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'v') + "\r\n\r\n",
         HttpServerException::HTTP_HEADERLINE_TOO_LONG_EX, "GET", "/", 431},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.substr(0, 40));
        HttpRequest* rq = nullptr;
        EXPECT_EQ(readKind(c.raw, &rq), c.kind);
        EXPECT_EQ(rq->failedStatus(), c.status);
        if (c.kind == -1) {
            EXPECT_EQ(rq->getMethod(), WString(c.method));
            if (c.uri) {
                EXPECT_EQ(rq->getUri(), WString(c.uri));
            }
        }
    }
}

TEST(HttpRequest, TracesFailuresButNotAnEarlyClose) {
    fptest::TraceRecorder trace;
    EXPECT_EQ(readKind(""), HttpServerException::CONNECTION_CLOSED2_EX);
    EXPECT_EQ(trace.count(L"HttpServerException::"), 0u);
    EXPECT_EQ(readKind("POST"), HttpServerException::CONNECTION_CLOSED1_EX);
    EXPECT_EQ(trace.count(L"ERROR   : HttpServerException::CONNECTION_CLOSED1_EX"), 1u);
    EXPECT_EQ(readKind("GET / HTTP/9\r\n\r\n"), HttpServerException::HTTP_VERSION_INVALID_EX);
    EXPECT_EQ(trace.count(L"HttpServerException::HTTP_VERSION_INVALID_EX: HTTP/9"), 1u);
}

TEST(HttpRequest, ReadsHeadersAndTheBody) {
    std::string raw = "post /jmf HTTP/1.1\r\nContent-Type:  multipart/related ; boundary=x\r\n"
                      "Connection: keep-ALIVE\r\nContent-Length: 3\r\nContent-Length:  5\r\n\r\n"
                      "helloNEXT";
    JDF::ByteArrayInputStream in(raw.data(), raw.size());
    HttpRequest rq(in);
    rq.read();
    EXPECT_TRUE(rq.isPOST());
    EXPECT_FALSE(rq.isGET());
    EXPECT_TRUE(rq.isKeepAlive());
    EXPECT_EQ(rq.getContentType(), WString("multipart/related"));
    EXPECT_EQ(rq.checkBody(), 0);
    EXPECT_EQ(rq.getBody(), WString("hello"));
    std::vector<char> body = JDF::readAll(rq.getBodyStream());
    EXPECT_EQ(std::string(body.begin(), body.end()), "hello");
    EXPECT_EQ(&rq.getBodyStream(), &rq.getBodyStream());
    EXPECT_EQ(in.available(), 4); // "NEXT" stays for the next request
}

TEST(HttpRequest, HandlesMissingShortAndOversizedBodies) {
    struct Case {
        const char* lengthField; // nullptr: no field
        const char* body;
        int check;
        int kind; // -1: fine
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "abc", 0, -1, ""},
        {"0", "abc", 0, -1, ""},
        {"x12", "abc", 0, -1, ""},
        {"-4", "abc", 0, -1, ""},
        {"  3", "abc", 0, -1, "abc"},
        {"10", "abc", 0, HttpServerException::CONNECTION_CLOSED1_EX, ""},
        {"99999999999999999999", "abc", 400, HttpServerException::ILLEGAL_ARGUMENT_EX, ""},
        {"4294967299", "abc", 400, HttpServerException::ILLEGAL_ARGUMENT_EX, ""},
        {"2000", "abc", 413, HttpServerException::ILLEGAL_ARGUMENT_EX, ""},
    };
    fptest::TraceRecorder trace;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lengthField ? c.lengthField : "(none)");
        std::string raw = "POST / HTTP/1.1\r\n";
        if (c.lengthField)
            raw += std::string("Content-Length: ") + c.lengthField + "\r\n";
        raw += "\r\n";
        raw += c.body;
        JDF::ByteArrayInputStream in(raw.data(), raw.size());
        HttpLimits limits;
        limits.maxBodyBytes = 1000;
        HttpRequest rq(in, limits);
        rq.read();
        EXPECT_EQ(rq.checkBody(), c.check);
        int kind = -1;
        try {
            EXPECT_EQ(rq.getBody(), WString(c.expected));
        } catch (const HttpServerException& e) {
            kind = e.getCode();
        }
        EXPECT_EQ(kind, c.kind);
    }
    EXPECT_EQ(trace.count(L"WARNING : content length header field missing!"), 4u);
}

TEST(HttpServerException, NamesItsKindAndClampsCodes) {
    HttpServerException e(HttpServerException::HTTP_HEADER_INVALID_EX, "F::g", 12);
    EXPECT_EQ(e.getMessage(), WString("HttpServerException::HTTP_HEADER_INVALID_EX"));
    EXPECT_EQ(e.getClassName(), WString("HttpServerException"));
    EXPECT_EQ(e.getLine(), 12);
    EXPECT_STREQ(e.getFunction(), "F::g");
    EXPECT_EQ(HttpServerException(42, "f", 1).getCode(), HttpServerException::UNKNOWN_EX);
    EXPECT_EQ(HttpServerException(-1, "f", 1).getCode(), HttpServerException::UNKNOWN_EX);
    EXPECT_EQ(HttpServerException(6, "f", 1).getCode(), 6);
}

TEST(HttpRequest, SurvivesDamagedRequests) {
    const std::string base = "POST /jmf HTTP/1.1\r\nHost: h\r\nContent-Type: text/xml; a=b\r\n"
                             "Connection: Keep-Alive\r\nContent-Length: 6\r\n\r\n<JMF/>";
    std::mt19937 rng(7);
    HttpLimits limits;
    limits.maxBodyBytes = 64;
    for (int round = 0; round < 3000; ++round) {
        std::string s = base;
        for (int e = 0, n = 1 + static_cast<int>(rng() % 3); e < n; ++e) {
            std::size_t at = rng() % (s.size() + 1);
            if (rng() % 2)
                s.insert(at, 1, "\r\n\0 :;9-x"[rng() % 9]);
            else if (at < s.size())
                s.erase(at, 1 + rng() % 5);
        }
        JDF::ByteArrayInputStream in(s.data(), s.size());
        HttpRequest rq(in, limits);
        try {
            rq.read();
            rq.getContentType();
            rq.isKeepAlive();
            if (rq.checkBody() == 0)
                rq.getBody();
        } catch (const HttpServerException&) {
        }
    }
}
