#include "infra/http_server.h"

#include "http_test_server.h"
#include "infra/http_server_exception.h"
#include "infra/jmf_container.h"
#include "support/test_support.h"
#include "trace_recorder.h"

#include "jdf/jdf_parser.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

using namespace KJDF;
using JDF::WString;

namespace {

// Answers every JMF with a stamped JMF response that names the incoming messages and echoes
// the attachments, as the master-data receiver does with its notifications.
class JMFServer : public HttpServer {
public:
    JMFServer(int port, Connections connections,
              const HttpServerSettings& settings = HttpServerSettings())
        : HttpServer(port, connections, 50, settings) {}
    ~JMFServer() override { shutdown(); }

    void handlePOSTRequest(HttpRequest& rq, HttpResponse& rs) override {
        std::shared_ptr<JMFContainer> in;
        try {
            // The whole field: a package's boundary is one of its parameters.
            WString type;
            rq.getHeader("Content-Type", type);
            in = JMFContainer::read(rq.getBodyStream(), type);
        } catch (const JDF::Exception& e) {
            rs.setStatus(400);
            rs.setHeader("Content-Type", "text/plain");
            rs.write(e.getMessage().getUTF8());
            return;
        }
        if (!in) {
            rs.setStatus(400);
            return;
        }
        auto out = JMFContainer::create();
        out->SetSenderID("Folioprep");
        for (const auto& msg : in->GetMessages()) {
            JDF::KElement r = out->AppendElement("Response");
            r.SetAttribute("refID", msg.GetAttribute("ID"));
            r.SetAttribute("Type", msg.GetAttribute("Type"));
        }
        for (const auto& [id, att] : in->getAttachments())
            out->addAttachment(att);
        out->write(rs);
        rs.setHeader("Content-Type", out->getWrittenContentType());
    }
};

std::string stampedJMF(const std::string& messages) {
    JDF::JDFDoc doc = JDF::JDFParser().ParseString(
        "<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" Version=\"1.3\" SenderID=\"MDS\">" +
        messages + "</JMF>");
    JDF::KElement root = doc.GetRoot();
    JMFContainerBase::stampAuthentication(root);
    return doc.Write2String();
}

struct CurlResult {
    std::string status;
    std::string headers;
    std::string body;
};

CurlResult curlPost(int port, const std::filesystem::path& body, const std::string& contentType,
                    const fptest::TempDir& dir) {
    auto out = dir / "out.bin";
    auto head = dir / "head.txt";
    auto r =
        fptest::runProgram({"curl", "-s", "-S", "--noproxy", "*", "-H", "Expect:", "-H",
                            "Content-Type: " + contentType, "--data-binary", "@" + body.string(),
                            "-D", head.string(), "-o", out.string(), "-w", "%{http_code}",
                            "http://127.0.0.1:" + std::to_string(port) + "/jmf"});
    return {r.out, fptest::readFile(head), fptest::readFile(out)};
}

std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

} // namespace

TEST(HttpServer, AnswersJmfAndPackagesSentWithCurl) {
    if (!fptest::haveProgram("curl"))
        GTEST_SKIP() << "curl missing";
    fptest::TempDir dir;
    int port = fptest::freeLoopbackPort();
    JMFServer server(port, HttpServer::Connections::Closed);
    server.start();

    fptest::writeFile(dir / "plain.jmf", stampedJMF("<Query ID=\"q1\" Type=\"KnownMessages\"/>"));
    CurlResult plain = curlPost(port, dir / "plain.jmf", "application/vnd.cip4-jmf+xml", dir);
    EXPECT_EQ(plain.status, "200");
    EXPECT_NE(plain.headers.find("Connection: close\r\n"), std::string::npos);
    fptest::writeFile(dir / "answer.jmf", plain.body);
    auto lint =
        fptest::runProgram({"xmllint", "--xpath", "string(//*[local-name()='Response']/@refID)",
                            (dir / "answer.jmf").string()});
    EXPECT_EQ(lint.out, "q1\n");
    JDF::ByteArrayInputStream answerIn(plain.body.data(), plain.body.size());
    auto answer = JMFContainer::read(answerIn, "application/vnd.cip4-jmf+xml");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetSenderID(), WString("Folioprep"));

    std::string pkg = "--PKG\r\nContent-Type: application/vnd.cip4-jmf+xml\r\n"
                      "Content-ID: <LEADING-JMF>\r\n\r\n" +
                      stampedJMF("<Signal ID=\"s7\" Type=\"Notification\"/>") +
                      "\r\n--PKG\r\nContent-Type: application/vnd.cip4-jdf+xml\r\n"
                      "Content-ID: <ticket>\r\n\r\n<JDF/>\r\n--PKG--\r\n";
    fptest::writeFile(dir / "pkg.mime", pkg);
    CurlResult multi = curlPost(port, dir / "pkg.mime", "multipart/related; boundary=PKG", dir);
    EXPECT_EQ(multi.status, "200");
    EXPECT_NE(multi.headers.find("Content-Type: multipart/related; boundary=\""),
              std::string::npos);
    // Python's email package reads the answer under the HTTP header's boundary.
    const std::size_t at = multi.headers.find("multipart/related");
    const std::string type = multi.headers.substr(at, multi.headers.find("\r\n", at) - at);
    fptest::writeFile(dir / "answer.mime", "Content-Type: " + type + "\r\n\r\n" + multi.body);
    auto py = fptest::runProgram(
        {fptest::python3(), "-c",
         "import email,sys\nm=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
         "print(m.is_multipart(), len(m.get_payload()), m.get_payload()[1]['Content-ID'])",
         (dir / "answer.mime").string()});
    EXPECT_EQ(py.out, "True 2 <ticket>\n");
    JDF::ByteArrayInputStream multiIn(multi.body.data(), multi.body.size());
    auto back = JMFContainer::read(multiIn, WString(type));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetMessages().size(), 1u);
    EXPECT_EQ(back->GetMessages()[0].GetAttribute("refID"), WString("s7"));
    ASSERT_EQ(back->getAttachments().count("ticket"), 1u);
    std::vector<char> ticket = JDF::readAll(*back->getAttachments().at("ticket").stream);
    EXPECT_EQ(std::string(ticket.begin(), ticket.end()), "<JDF/>");

    fptest::writeFile(dir / "bad.jmf", "this is not XML");
    CurlResult bad = curlPost(port, dir / "bad.jmf", "application/vnd.cip4-jmf+xml", dir);
    EXPECT_EQ(bad.status, "400");
    EXPECT_NE(bad.body.find("not well-formed XML"), std::string::npos);
    server.shutdown();
}

TEST(HttpServer, RefusesMalformedAndOversizedRequestsAndKeepsServing) {
    fptest::TraceRecorder trace;
    int port = fptest::freeLoopbackPort();
    HttpServerSettings settings;
    settings.limits.maxBodyBytes = 1024;
    JMFServer server(port, HttpServer::Connections::Closed, settings);
    server.start();
    const std::string good = stampedJMF("<Query ID=\"q\" Type=\"Status\"/>");
    const std::string post = "POST /jmf HTTP/1.1\r\nContent-Type: application/vnd.cip4-jmf+xml\r\n"
                             "Content-Length: " +
                             std::to_string(good.size()) + "\r\n\r\n" + good;
    struct Case {
        std::string request;
        const char* status; // empty: closed without answer
    };
    const Case cases[] = {
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        {"GET /" + std::string(3000, 'x') + " HTTP/1.1\r\n\r\n",
         "HTTP/1.1 414 Request-URI Too Long"},
        {"GET / HTTP/1.1\r\nX: " + std::string(10000, 'v') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"POST /jmf HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\nabc",
         "HTTP/1.1 400 Bad Request"},
        {"POST /jmf HTTP/1.1\r\nContent-Length: 4294967297\r\n\r\nabc", "HTTP/1.1 400 Bad Request"},
        {"POST /jmf HTTP/1.0\r\nContent-Length: 2048\r\n\r\n" + std::string(2048, 'z'),
         "HTTP/1.0 413 Request Entity Too Large"},
        {"PUT /jmf HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /jmf HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        // The handler's body read fails; this handler answers that itself.
        {"POST /jmf HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", "HTTP/1.1 400 Bad Request"},
        {"", ""},
        {post, "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 50));
        std::string answer = fptest::exchange(port, c.request);
        EXPECT_EQ(statusLine(answer), c.status);
        if (!answer.empty()) {
            EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos);
        }
    }
    server.shutdown();
    EXPECT_EQ(trace.count(L"Connection closed before first byte of header has been sent! Keep "
                          L"Alive: false"),
              1u);
}

TEST(HttpServer, KeepsConnectionsAliveWhenAllowedAndAsked) {
    int port = fptest::freeLoopbackPort();
    JMFServer server(port, HttpServer::Connections::KeptAlive);
    server.start();
    const std::string good = stampedJMF("<Query ID=\"k\" Type=\"Status\"/>");
    auto request = [&](const std::string& connection) {
        return "POST /jmf HTTP/1.1\r\nConnection: " + connection +
               "\r\nContent-Type: application/vnd.cip4-jmf+xml\r\nContent-Length: " +
               std::to_string(good.size()) + "\r\n\r\n" + good;
    };
    JDF::Socket s(JDF::InetAddress::getLoopbackAddress(), port);
    JDF::BufferedInputStream in(s.getInputStream());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        s.getOutputStream().write(request(i == 0 ? "keep-alive" : "KEEP-ALIVE"));
        JDF::MessageHeader h;
        std::string status;
        for (int c; (c = in.read()) != '\n' && c >= 0;)
            status += static_cast<char>(c);
        EXPECT_EQ(status, "HTTP/1.1 200 OK\r");
        h.parseHeader(in);
        EXPECT_EQ(h.findValue("Connection"), WString("Keep-Alive"));
        std::vector<char> body(static_cast<std::size_t>(h.findValue("Content-Length").toInteger()));
        long got = 0;
        while (got < static_cast<long>(body.size()))
            got += in.read(body.data() + got, static_cast<long>(body.size()) - got);
    }
    // An answer other than 200 closes even a kept-alive connection.
    s.getOutputStream().write(std::string_view("PUT / HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n"));
    std::vector<char> rest = JDF::readAll(in);
    std::string last(rest.begin(), rest.end());
    EXPECT_EQ(statusLine(last), "HTTP/1.1 400 Bad Request");
    EXPECT_NE(last.find("Connection: close"), std::string::npos);
    s.close();
    server.shutdown();
}

TEST(HttpServer, CapsItsWorkers) {
    int port = fptest::freeLoopbackPort();
    HttpServerSettings settings;
    settings.maxWorkers = 1;
    JMFServer server(port, HttpServer::Connections::KeptAlive, settings);
    server.start();
    // The first connection holds the only worker while it waits for its next request.
    const std::string good = stampedJMF("<Query ID=\"c\" Type=\"Status\"/>");
    JDF::Socket held(JDF::InetAddress::getLoopbackAddress(), port);
    held.getOutputStream().write("POST / HTTP/1.1\r\nConnection: Keep-Alive\r\n"
                                 "Content-Type: text/xml\r\nContent-Length: " +
                                 std::to_string(good.size()) + "\r\n\r\n" + good);
    JDF::BufferedInputStream in(held.getInputStream());
    std::string status;
    for (int c; (c = in.read()) != '\n' && c >= 0;)
        status += static_cast<char>(c);
    EXPECT_EQ(status, "HTTP/1.1 200 OK\r");
    EXPECT_EQ(statusLine(fptest::exchange(port, "")), "HTTP/1.0 503 Service Unavailable");
    held.close();
    server.shutdown();
}

TEST(HttpServer, StartsOnceAndReportsATakenPort) {
    fptest::TraceRecorder trace;
    JDF::ServerSocket taken(0, 1, JDF::InetAddress::getLoopbackAddress());
    int port = taken.getLocalPort();
    JMFServer server(port, HttpServer::Connections::Closed);
    try {
        server.start(true);
        ADD_FAILURE() << "no exception";
    } catch (const HttpServerException& e) {
        EXPECT_EQ(e.getCode(), HttpServerException::JDF_IOEXCEPTION_EX);
    }
    EXPECT_EQ(trace.count(L"WARNING : Failed to open server socket for"), 1u);
    EXPECT_EQ(trace.count(L"ERROR   : "), 0u);
    taken.close();
    server.start();
    server.start();
    EXPECT_EQ(trace.count(L"Call start() only once!"), 1u);
    EXPECT_EQ(statusLine(fptest::exchange(port, "GET / HTTP/1.0\r\n\r\n")),
              "HTTP/1.0 405 Method Not Allowed");
    server.shutdown();
    server.shutdown();
    EXPECT_THROW(JMFServer(0, HttpServer::Connections::Closed), HttpServerException);
    EXPECT_THROW(JMFServer(65536, HttpServer::Connections::Closed), HttpServerException);
}

TEST(HttpServer, ListensOnLoopbackByDefault) {
    EXPECT_EQ(HttpServerSettings().bindAddress, WString("127.0.0.1"));
    int port = fptest::freeLoopbackPort();
    JMFServer server(port, HttpServer::Connections::Closed);
    server.start();
    EXPECT_EQ(statusLine(fptest::exchange(port, "GET / HTTP/1.1\r\n\r\n")),
              "HTTP/1.1 405 Method Not Allowed");
    // The kernel's socket table as the witness: one listener on the port, at 127.0.0.1.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ":%04X", port);
    std::string table = fptest::readFile("/proc/net/tcp");
    std::istringstream lines(table);
    std::vector<std::string> listeners;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string slot, localAddr, remote, state;
        f >> slot >> localAddr >> remote >> state;
        if (state == "0A" && localAddr.ends_with(suffix))
            listeners.push_back(localAddr);
    }
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners[0].substr(0, 8), "0100007F");
    server.shutdown();
}

TEST(HttpServer, ClosesSilentConnectionsAndShutsDownPastThem) {
    fptest::TraceRecorder trace;
    int port = fptest::freeLoopbackPort();
    HttpServerSettings settings;
    settings.readTimeoutMs = 50;
    JMFServer server(port, HttpServer::Connections::KeptAlive, settings);
    server.start();
    // A peer that connects and says nothing: the read time-out ends the connection.
    JDF::Socket silent(JDF::InetAddress::getLoopbackAddress(), port);
    std::vector<char> answer = JDF::readAll(silent.getInputStream());
    EXPECT_TRUE(answer.empty());
    server.shutdown();
    EXPECT_EQ(trace.count(L"ERROR   : HttpServerException::JDF_IOEXCEPTION_EX: Read timed out"),
              1u);
    // A stopped server is not restarted.
    server.start();
    EXPECT_EQ(trace.count(L"Call start() only once!"), 1u);
}

TEST(HttpServer, EmptyConnectionsLeaveOnlyDebugRecords) {
    fptest::TraceRecorder trace(DBG::DEFAULT_LEVEL_MASK | DBG::LEVEL_DEBUG);
    int port = fptest::freeLoopbackPort();
    JMFServer server(port, HttpServer::Connections::Closed);
    server.start();
    EXPECT_EQ(fptest::exchange(port, ""), "");
    server.shutdown();
    EXPECT_EQ(trace.count(L"ERROR   : "), 0u);
    EXPECT_EQ(trace.count(L"WARNING : "), 0u);
    EXPECT_EQ(trace.count(L"DEBUG   : HTTP connect received from 'localhost/127.0.0.1'"), 1u);
}

TEST(HttpServer, TricklingClientsMissTheirDeadlineAndARealRequestIsServed) {
    int port = fptest::freeLoopbackPort();
    HttpServerSettings settings;
    // Silence alone would hold these clients for ten minutes; the request deadline ends them.
    settings.readTimeoutMs = 600000;
    settings.requestTimeoutMs = 300;
    JMFServer server(port, HttpServer::Connections::Closed, settings);
    server.start();
    std::vector<std::unique_ptr<JDF::Socket>> slow;
    for (int i = 0; i < 70; ++i) {
        slow.push_back(std::make_unique<JDF::Socket>(JDF::InetAddress::getLoopbackAddress(), port));
        // Guards the test against a server that never lets go; the server's deadline is far
        // shorter.
        slow.back()->setSoTimeout(120000);
        slow.back()->getOutputStream().write(std::string_view("POST /jmf HTTP/1.1\r\nX-Slow: 1"));
    }
    const std::string good = stampedJMF("<Query ID=\"r\" Type=\"Status\"/>");
    const std::string post = "POST /jmf HTTP/1.1\r\nContent-Type: application/vnd.cip4-jmf+xml\r\n"
                             "Content-Length: " +
                             std::to_string(good.size()) + "\r\n\r\n" + good;
    int late = 0, busy = 0;
    std::size_t next = 0;
    // Busy answers come back until the server lets go of a slow client; each retry waits for
    // that event, not for a time.
    std::string answer = fptest::exchange(port, post);
    while (statusLine(answer) == "HTTP/1.0 503 Service Unavailable") {
        if (next < slow.size()) {
            std::vector<char> back = JDF::readAll(slow[next]->getInputStream());
            const std::string line = statusLine(std::string(back.begin(), back.end()));
            late += line == "HTTP/1.1 408 Request Timeout";
            busy += line == "HTTP/1.0 503 Service Unavailable";
            slow[next++]->close();
        }
        answer = fptest::exchange(port, post);
    }
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
    for (; next < slow.size(); ++next) {
        std::vector<char> back = JDF::readAll(slow[next]->getInputStream());
        const std::string line = statusLine(std::string(back.begin(), back.end()));
        late += line == "HTTP/1.1 408 Request Timeout";
        busy += line == "HTTP/1.0 503 Service Unavailable";
    }
    EXPECT_GE(late, settings.maxWorkers); // every worker was taken, then let go
    EXPECT_EQ(late + busy, 70);
    server.shutdown();
}

TEST(HttpServer, RefusesDeepJmfAndForeignContentTypesAndKeepsServing) {
    int port = fptest::freeLoopbackPort();
    JMFServer server(port, HttpServer::Connections::Closed);
    server.start();
    const std::string good = stampedJMF("<Query ID=\"q\" Type=\"Status\"/>");
    auto post = [](const std::string& type, const std::string& body) {
        return "POST /jmf HTTP/1.1\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // 1 MiB of nested elements under a correctly stamped root.
    const std::string head = good.substr(0, good.find("<Query"));
    std::string deep = head;
    const int levels = (1 << 20) / 7;
    for (int i = 0; i < levels; ++i)
        deep += "<a>";
    for (int i = 0; i < levels; ++i)
        deep += "</a>";
    deep += "</JMF>";
    struct Case {
        std::string request;
        const char* status;
        const char* says;
    } cases[] = {
        {post("application/vnd.cip4-jmf+xml", deep), "HTTP/1.1 400 Bad Request",
         "nested deeper than 256"},
        {post("application/vnd.cip4-jmf+xml", good), "HTTP/1.1 200 OK", "refID=\"q\""},
        {post("text/plain", good), "HTTP/1.1 400 Bad Request", "content type 'text/plain'"},
        {post("application/x-www-form-urlencoded", good), "HTTP/1.1 400 Bad Request",
         "content type"},
        {post("text/xml", good), "HTTP/1.1 200 OK", "refID=\"q\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string answer = fptest::exchange(port, c.request);
        EXPECT_EQ(statusLine(answer), c.status);
        EXPECT_NE(answer.find(c.says), std::string::npos) << answer.substr(0, 300);
        EXPECT_EQ(answer.find("Access-Control-Allow"), std::string::npos);
    }
    // A browser's preflight is not granted.
    EXPECT_EQ(statusLine(fptest::exchange(port, "OPTIONS /jmf HTTP/1.1\r\nOrigin: http://x\r\n"
                                                "Access-Control-Request-Method: POST\r\n\r\n")),
              "HTTP/1.1 400 Bad Request");
    server.shutdown();
}
