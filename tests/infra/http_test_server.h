// Servers and helpers shared by the HTTP server, JMF and URI resolver tests.
#pragma once

#include "infra/http_server.h"

#include "jdf/inet_address.h"
#include "jdf/server_socket.h"
#include "jdf/socket.h"

#include <atomic>
#include <map>
#include <string>

namespace fptest {

// A port that was free a moment ago on the loopback address.
inline int freeLoopbackPort() {
    JDF::ServerSocket probe(0, 1, JDF::InetAddress::getLoopbackAddress());
    return probe.getLocalPort();
}

// Sends raw bytes on a new loopback connection and returns everything the server sends back
// until it closes the connection.
inline std::string exchange(int port, const std::string& request) {
    JDF::Socket s(JDF::InetAddress::getLoopbackAddress(), port);
    if (!request.empty())
        s.getOutputStream().write(request);
    s.shutdownOutput();
    std::vector<char> back = JDF::readAll(s.getInputStream());
    return std::string(back.begin(), back.end());
}

// Serves fixed files by URI path for GET; anything else 404. Counts GET requests.
class FileServer : public KJDF::HttpServer {
public:
    explicit FileServer(int port, std::map<std::string, std::string> files)
        : HttpServer(port, Connections::Closed, 10), files_(std::move(files)) {}
    ~FileServer() override { shutdown(); }
    void handlePOSTRequest(KJDF::HttpRequest&, KJDF::HttpResponse& rs) override {
        rs.setStatus(405);
    }
    void handleGETRequest(KJDF::HttpRequest& rq, KJDF::HttpResponse& rs) override {
        ++gets;
        auto it = files_.find(rq.getUri().getUTF8());
        if (it == files_.end()) {
            rs.setStatus(404);
            return;
        }
        rs.setHeader("Content-Type", "application/pdf");
        rs.write(it->second);
    }
    std::atomic<int> gets{0};

private:
    std::map<std::string, std::string> files_;
};

} // namespace fptest
