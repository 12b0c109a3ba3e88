// JDF::Socket: a connected TCP socket with its input and output streams, a read time-out
// (a read that waits longer throws InterruptedIOException) and TCP no-delay.
#pragma once

#include "jdf/inet_address.h"
#include "jdf/input_stream.h"
#include "jdf/output_stream.h"

#include <atomic>
#include <memory>

namespace JDF {

class Socket {
public:
    // Connects to address:port; connectTimeoutMs 0 waits as long as the system does.
    // Throws IOException (InterruptedIOException on time-out).
    Socket(const InetAddress& address, int port, int connectTimeoutMs = 0);
    Socket(const WString& host, int port, int connectTimeoutMs = 0);
    // Takes over an accepted descriptor.
    Socket(int fd, const InetAddress& remote, int remotePort);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // 0 = no time-out.
    void setSoTimeout(int ms) { timeoutMs_ = ms; }
    int getSoTimeout() const { return timeoutMs_; }
    void setTcpNoDelay(bool on);
    bool getTcpNoDelay() const;

    InputStream& getInputStream();
    OutputStream& getOutputStream();
    const InetAddress& getInetAddress() const { return remote_; }
    int getPort() const { return remotePort_; }
    int getLocalPort() const;

    // Ends sending; the peer reads end of stream.
    void shutdownOutput();
    void close();
    bool isClosed() const { return fd_ < 0; }

    // Used by the streams.
    long recv(char* buf, long len);
    void send(const char* buf, long len);

private:
    void connectTo(const InetAddress& address, int port, int connectTimeoutMs);
    int fd_ = -1;
    int timeoutMs_ = 0;
    InetAddress remote_;
    int remotePort_ = 0;
    std::unique_ptr<InputStream> in_;
    std::unique_ptr<OutputStream> out_;
};

} // namespace JDF
