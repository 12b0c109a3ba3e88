#include "jdf/server_socket.h"

#include "jdf/exception.h"
#include "jdf/socket.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace JDF {

namespace {
WString sysError(const char* what) {
    return WString(what) + ": " + std::strerror(errno);
}
} // namespace

ServerSocket::ServerSocket(int port, int backlog, const InetAddress& bindAddress)
    : bindAddress_(bindAddress) {
    if (port < 0 || port > 65535)
        throw IllegalArgumentException("port out of range: " + WString::valueOf(port));
    int fd = ::socket(bindAddress.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw IOException(sysError("socket"));
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t len = 0;
    sockaddr_storage sa = bindAddress.toSockAddr(port, len);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
        WString msg = sysError("bind");
        ::close(fd);
        throw IOException(msg);
    }
    if (::listen(fd, backlog > 0 ? backlog : 50) != 0) {
        WString msg = sysError("listen");
        ::close(fd);
        throw IOException(msg);
    }
    fd_ = fd;
}

ServerSocket::~ServerSocket() {
    close();
}

std::unique_ptr<Socket> ServerSocket::accept() {
    int fd = fd_.load();
    if (fd < 0)
        throw IOException("socket closed");
    pollfd p{fd, POLLIN, 0};
    int pr;
    do {
        pr = ::poll(&p, 1, timeoutMs_ > 0 ? timeoutMs_ : -1);
    } while (pr < 0 && errno == EINTR);
    if (pr == 0)
        throw InterruptedIOException("Accept timed out");
    if (pr < 0)
        throw IOException(sysError("poll"));
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    int c;
    do {
        c = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (c < 0 && errno == EINTR);
    if (c < 0)
        throw IOException(sysError("accept"));
    int port = sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
    return std::make_unique<Socket>(
        c, InetAddress::fromSockAddr(reinterpret_cast<sockaddr*>(&sa), len), port);
}

int ServerSocket::getLocalPort() const {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    int fd = fd_.load();
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return -1;
    if (sa.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
}

void ServerSocket::close() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

} // namespace JDF
