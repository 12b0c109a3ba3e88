// JDF::ServerSocket: a listening TCP socket. accept() waits at most the accept time-out and
// then throws InterruptedIOException.
#pragma once

#include "jdf/inet_address.h"

#include <atomic>
#include <memory>

namespace JDF {

class Socket;

class ServerSocket {
public:
    // Binds to bindAddress:port (port 0 picks a free port) and listens; a backlog of 0 or less
    // means 50. Throws IOException when the address cannot be bound.
    ServerSocket(int port, int backlog = 50, const InetAddress& bindAddress = InetAddress());
    ~ServerSocket();
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    // 0 = wait without limit.
    void setSoTimeout(int ms) { timeoutMs_ = ms; }
    int getSoTimeout() const { return timeoutMs_; }
    std::unique_ptr<Socket> accept();
    int getLocalPort() const;
    const InetAddress& getInetAddress() const { return bindAddress_; }
    void close();
    bool isClosed() const { return fd_.load() < 0; }

private:
    std::atomic<int> fd_{-1};
    int timeoutMs_ = 0;
    InetAddress bindAddress_;
};

} // namespace JDF
