// The HTTP server's machinery: the listener thread with its server socket and accept loop, and
// the unit of work that serves one connection with keep-alive.
#pragma once

#include "infra/os_thread.h"
#include "infra/thread_pool.h"

#include "jdf/inet_address.h"
#include "jdf/server_socket.h"
#include "jdf/socket.h"

#include <memory>

namespace KJDF {

class HttpServer;

class HttpServerImpl : public OSThread {
public:
    // Throws HttpServerException ILLEGAL_ARGUMENT_EX for a port outside 1 to 65535, or when
    // the bind address does not resolve.
    HttpServerImpl(HttpServer& server, int port, int backlog);
    ~HttpServerImpl() override;

    void start(bool quiet);
    void shutdown();
    int getPort() const { return port_; }

protected:
    std::uint32_t run() override;
    // Called on every accept time-out: reaps finished workers.
    virtual void onIdle();

private:
    void refuse(std::unique_ptr<JDF::Socket> socket);

    JDF::InetAddress bindAddress_;
    HttpServer& server_;
    std::unique_ptr<JDF::ServerSocket> serverSocket_;
    ThreadPool pool_;
    int backlog_;
    int port_;
};

class HttpServerConnection : public ThreadPool::Work {
public:
    // Sets the socket's read time-out from the server's settings.
    HttpServerConnection(HttpServer& server, std::unique_ptr<JDF::Socket> socket);
    ~HttpServerConnection() override;
    void doWork() override;
    // The peer as "hostname/address"; "UnknownHost" when it cannot be told.
    JDF::WString getInetAddress();

private:
    HttpServer& server_;
    std::unique_ptr<JDF::Socket> socket_;
    std::unique_ptr<class DeadlineInputStream> input_;
};

} // namespace KJDF
