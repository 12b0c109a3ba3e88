// KJDF::HttpServer: the embedded HTTP/1.x server's facade. An application subclasses it and
// answers POST (and optionally GET) requests; every accepted connection is served on a worker
// thread of its own, so handlers run concurrently and must be safe for that.
//
//   class Receiver : public KJDF::HttpServer {
//   public:
//       Receiver(int port) : HttpServer(port, Connections::Closed, 50) {}
//       ~Receiver() override { shutdown(); } // workers end before Receiver's members go
//       void handlePOSTRequest(HttpRequest& rq, HttpResponse& rs) override { ... }
//   };
//
// The server listens on the loopback address unless its settings name another one; worker
// count, header sizes and body size are bounded by the settings.
#pragma once

#include "infra/http_request.h"
#include "infra/http_response.h"

#include "jdf/wstring.h"

#include <memory>

namespace KJDF {

class HttpServerImpl;

struct HttpServerSettings {
    // Address to listen on; "0.0.0.0" listens on every interface.
    JDF::WString bindAddress = "127.0.0.1";
    // Most connections served at once; further ones are answered 503 and closed.
    int maxWorkers = 64;
    HttpLimits limits;
    // The accept time-out doubles as the tick that reaps finished workers.
    int acceptTimeoutMs = 30000;
    // A connection that stays silent this long is closed.
    int readTimeoutMs = 30000;
    // A request's head, and then its body, must arrive within this time each, so a peer that
    // trickles bytes cannot hold a worker; the head's deadline runs from the wait for it.
    // Missing it is answered 408 and closes the connection.
    int requestTimeoutMs = 30000;
    // No connection is served longer than this; a kept-alive one closes after the answer that
    // passes it.
    int connectionTimeoutMs = 300000;
};

class HttpServer {
public:
    // Whether a connection closes after its answer or is kept alive when the client asks.
    enum class Connections : bool { Closed, KeptAlive };
    // Throws HttpServerException ILLEGAL_ARGUMENT_EX for a port outside 1 to 65535.
    HttpServer(int port, Connections connections, int backlog,
               const HttpServerSettings& settings = HttpServerSettings());
    // Shuts down (ignoring failures). Subclasses call shutdown() in their own destructor.
    virtual ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Opens the server socket and starts the listener. Throws HttpServerException
    // (JDF_IOEXCEPTION_EX when the port is taken); the object may then be started again. quiet
    // traces a failed opening at WARNING instead of ERROR. A second call only warns.
    void start(bool quiet = false);
    // Stops the listener, then every worker; returns when all have ended.
    void shutdown();

    bool isKeepAlive() const { return keepAlive_; }
    const HttpServerSettings& getSettings() const { return settings_; }

    virtual void handlePOSTRequest(HttpRequest& request, HttpResponse& response) = 0;
    // Answers 405.
    virtual void handleGETRequest(HttpRequest& request, HttpResponse& response);
    // POST and GET to their handlers; any other method is answered 400.
    virtual void handleRequest(HttpRequest& request, HttpResponse& response);

private:
    bool keepAlive_;
    HttpServerSettings settings_;
    std::unique_ptr<HttpServerImpl> impl_;
};

} // namespace KJDF
