/*
 * Checks how URLs are split and how HTTP connections send requests and read replies. OneShotServer
 * plays the remote side: a thread takes one connection, reads the request up to the end of its
 * headers, sends a canned response and closes. Tests that look at the recorded request join that
 * thread first. The proxy settings are process-wide properties, so the test that sets them clears
 * them again.
 */
#include "jdf/url.h"

#include "jdf/exception.h"
#include "jdf/server_socket.h"
#include "jdf/socket.h"
#include "jdf/system.h"

#include <gtest/gtest.h>
#include <thread>

using namespace JDF;

TEST(URL, SplitsIntoItsParts) {
    struct Case {
        const char* text;
        const char* protocol;
        const char* host;
        int port;
        const char* path;
        const char* query;
    };
    // The rows expect the protocol in lower case, -1 where no port is written, the query without
    // its question mark, and both fragment and user name dropped. Escapes such as %20 stay
    // undecoded, and an IPv6 host keeps its brackets.
    const Case cases[] = {
        {"http://example.org/x/y/a.pdf", "http", "example.org", -1, "/x/y/a.pdf", ""},
        {"HTTP://h:8080/a?b=c#frag", "http", "h", 8080, "/a", "b=c"},
        {"file:///C:/jobs/a.pdf", "file", "", -1, "/C:/jobs/a.pdf", ""},
        {"file://localhost/C:/jobs/a%20b.pdf", "file", "localhost", -1, "/C:/jobs/a%20b.pdf", ""},
        {"file://server/share/a.pdf", "file", "server", -1, "/share/a.pdf", ""},
        {"http://server", "http", "server", -1, "", ""},
        {"http://user@[::1]:81/p", "http", "[::1]", 81, "/p", ""},
        {"relative/path.pdf", "", "", -1, "relative/path.pdf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        URL u{WString(c.text)};
        EXPECT_EQ(u.getProtocol(), WString(c.protocol));
        EXPECT_EQ(u.getHost(), WString(c.host));
        EXPECT_EQ(u.getPort(), c.port);
        EXPECT_EQ(u.getPath(), WString(c.path));
        EXPECT_EQ(u.getQuery(), WString(c.query));
    }
}

TEST(URL, RefusesDriveLettersAndBadPorts) {
    // A drive letter would otherwise read as a protocol of one letter. The others have a port
    // above 65535, a letter after the port's digits, and a bracket that is not closed.
    for (const char* bad :
         {"C:\\a.pdf", "c:/a.pdf", "http://h:99999/", "http://h:8x/", "http://[::1/"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(URL{WString(bad)}, MalformedURLException);
    }
    EXPECT_THROW(URL("ftp://h/a").openConnection(), MalformedURLException);
}

namespace {
// Answers one request with a fixed response and records what it received.
struct OneShotServer {
    // Declared before the thread, so it is already listening when the constructor starts the
    // thread. A client may connect at once: the connection waits in the queue until accept takes
    // it.
    ServerSocket server{0, 5, InetAddress::getLoopbackAddress()};
    // Written by the thread without a lock, so read it only after joining.
    std::string request;
    std::thread thread;
    explicit OneShotServer(std::string response) {
        thread = std::thread([this, response] {
            auto s = server.accept();
            InputStream& in = s->getInputStream();
            std::string req;
            // Stops at the blank line that ends the headers, so it does not wait for a body. A
            // client that closes early ends the loop through the negative read.
            while (req.find("\r\n\r\n") == std::string::npos) {
                int c = in.read();
                if (c < 0)
                    break;
                req += static_cast<char>(c);
            }
            request = req;
            s->getOutputStream().write(response);
            s->close();
        });
    }
    ~OneShotServer() {
        // A test that has already joined leaves nothing to do here. Destroying a thread that is
        // still joinable would end the process.
        if (thread.joinable())
            thread.join();
    }
    int port() const { return server.getLocalPort(); }
};
} // namespace

TEST(HttpURLConnection, SendsRequestPropertiesAndReadsALengthBody) {
    // The length of 5 must end the body at "hello", although more bytes follow on the connection.
    OneShotServer srv("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloIGNORED");
    URL url("http://127.0.0.1:" + WString::valueOf(srv.port()) + "/x/a.pdf?q=1");
    auto conn = url.openConnection();
    auto* http = dynamic_cast<HttpURLConnection*>(conn.get());
    ASSERT_NE(http, nullptr);
    // Both properties are set before getResponseCode, since the request has to be sent by the time
    // a status is known.
    http->setRequestProperty("Connection", "close");
    http->setRequestProperty("Content-Type", "text/xml");
    EXPECT_EQ(http->getResponseCode(), 200);
    EXPECT_EQ(http->getResponseMessage(), WString("OK"));
    std::vector<char> body = readAll(http->getInputStream());
    EXPECT_EQ(std::string(body.begin(), body.end()), "hello");
    srv.thread.join();
    EXPECT_EQ(srv.request.substr(0, srv.request.find("\r\n")), "GET /x/a.pdf?q=1 HTTP/1.1");
    EXPECT_NE(srv.request.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(srv.request.find("\r\nContent-Type: text/xml\r\n"), std::string::npos);
}

TEST(HttpURLConnection, DecodesChunkedBodiesAndReportsErrors) {
    // Each chunk starts with its size in hexadecimal: 3 for "abc", then 2 for "de" with an
    // extension after the semicolon to be ignored, then 0 for the end. The 404 must still leave
    // the body readable.
    OneShotServer srv("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n");
    URL url("http://127.0.0.1:" + WString::valueOf(srv.port()) + "/missing");
    auto conn = url.openConnection();
    auto& http = dynamic_cast<HttpURLConnection&>(*conn);
    EXPECT_EQ(http.getResponseCode(), 404);
    EXPECT_EQ(http.getResponseMessage(), WString("Not Found"));
    std::vector<char> body = readAll(http.getInputStream());
    EXPECT_EQ(std::string(body.begin(), body.end()), "abcde");
}

TEST(HttpURLConnection, GoesThroughTheProxyProperties) {
    // With neither a length nor chunks, the body ends where the server closes the connection.
    OneShotServer proxy("HTTP/1.0 200 OK\r\n\r\nvia proxy");
    System::setProperty("http.proxyHost", "127.0.0.1");
    System::setProperty("http.proxyPort", WString::valueOf(proxy.port()));
    URL url("http://far.example:8080/doc.pdf");
    auto conn = url.openConnection();
    std::vector<char> body = readAll(conn->getInputStream());
    // Cleared before the checks, so later tests connect directly even when one of these fails.
    System::clearProperty("http.proxyHost");
    System::clearProperty("http.proxyPort");
    EXPECT_EQ(std::string(body.begin(), body.end()), "via proxy");
    proxy.thread.join();
    // A proxy needs the whole URL in the request line, because the connection itself no longer
    // tells which host is meant.
    EXPECT_EQ(proxy.request.substr(0, proxy.request.find("\r\n")),
              "GET http://far.example:8080/doc.pdf HTTP/1.1");
}

TEST(HttpURLConnection, TimesOutOnASilentServer) {
    ServerSocket silent(0, 5, InetAddress::getLoopbackAddress());
    URL url("http://127.0.0.1:" + WString::valueOf(silent.getLocalPort()) + "/");
    auto conn = url.openConnection();
    conn->setReadTimeout(50);
    // The connection is queued by the kernel but never answered.
    EXPECT_THROW(conn->getInputStream(), InterruptedIOException);
}
