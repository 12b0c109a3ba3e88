#include "jdf/socket.h"

#include "jdf/exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace JDF {

namespace {

WString sysError(const char* what) {
    return WString(what) + ": " + std::strerror(errno);
}

class SocketInputStream : public InputStream {
public:
    explicit SocketInputStream(Socket& s) : s_(s) {}
    using InputStream::read;
    long read(char* buf, long len) override { return s_.recv(buf, len); }

private:
    Socket& s_;
};

class SocketOutputStream : public OutputStream {
public:
    explicit SocketOutputStream(Socket& s) : s_(s) {}
    using OutputStream::write;
    void write(const char* buf, long len) override { s_.send(buf, len); }

private:
    Socket& s_;
};

} // namespace

Socket::Socket(const InetAddress& address, int port, int connectTimeoutMs) {
    connectTo(address, port, connectTimeoutMs);
}

Socket::Socket(const WString& host, int port, int connectTimeoutMs) {
    connectTo(InetAddress::getByName(host), port, connectTimeoutMs);
}

Socket::Socket(int fd, const InetAddress& remote, int remotePort)
    : fd_(fd), remote_(remote), remotePort_(remotePort) {}

Socket::~Socket() {
    close();
}

void Socket::connectTo(const InetAddress& address, int port, int connectTimeoutMs) {
    if (port < 0 || port > 65535)
        throw IllegalArgumentException("port out of range: " + WString::valueOf(port));
    remote_ = address;
    remotePort_ = port;
    fd_ = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw IOException(sysError("socket"));
    socklen_t len = 0;
    sockaddr_storage sa = address.toSockAddr(port, len);
    if (connectTimeoutMs > 0) {
        int flags = fcntl(fd_, F_GETFL);
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), len);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd_, POLLOUT, 0};
            int pr;
            do {
                pr = ::poll(&p, 1, connectTimeoutMs);
            } while (pr < 0 && errno == EINTR);
            if (pr == 0) {
                close();
                throw InterruptedIOException("connect timed out");
            }
            int err = 0;
            socklen_t el = sizeof err;
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &el);
            rc = err == 0 ? 0 : -1;
            errno = err;
        }
        if (rc != 0) {
            WString msg = sysError("connect");
            close();
            throw IOException(msg);
        }
        fcntl(fd_, F_SETFL, flags);
        return;
    }
    int rc;
    do {
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), len);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        WString msg = sysError("connect");
        close();
        throw IOException(msg);
    }
}

void Socket::setTcpNoDelay(bool on) {
    int v = on ? 1 : 0;
    if (fd_ < 0 || setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0)
        throw IOException(sysError("TCP_NODELAY"));
}

bool Socket::getTcpNoDelay() const {
    int v = 0;
    socklen_t l = sizeof v;
    if (fd_ < 0 || getsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, &l) != 0)
        return false;
    return v != 0;
}

InputStream& Socket::getInputStream() {
    if (!in_)
        in_ = std::make_unique<SocketInputStream>(*this);
    return *in_;
}

OutputStream& Socket::getOutputStream() {
    if (!out_)
        out_ = std::make_unique<SocketOutputStream>(*this);
    return *out_;
}

int Socket::getLocalPort() const {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return -1;
    if (sa.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
}

long Socket::recv(char* buf, long len) {
    if (fd_ < 0)
        throw IOException("socket closed");
    if (len <= 0)
        return 0;
    if (timeoutMs_ > 0) {
        pollfd p{fd_, POLLIN, 0};
        int pr;
        do {
            pr = ::poll(&p, 1, timeoutMs_);
        } while (pr < 0 && errno == EINTR);
        if (pr == 0)
            throw InterruptedIOException("Read timed out");
        if (pr < 0)
            throw IOException(sysError("poll"));
    }
    for (;;) {
        ssize_t n = ::recv(fd_, buf, static_cast<std::size_t>(len), 0);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0)
            return -1;
        if (errno == EINTR)
            continue;
        if (errno == ECONNRESET)
            return -1;
        throw IOException(sysError("recv"));
    }
}

void Socket::send(const char* buf, long len) {
    if (fd_ < 0)
        throw IOException("socket closed");
    while (len > 0) {
        ssize_t n = ::send(fd_, buf, static_cast<std::size_t>(len), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IOException(sysError("send"));
        }
        buf += n;
        len -= static_cast<long>(n);
    }
}

void Socket::shutdownOutput() {
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

void Socket::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace JDF
