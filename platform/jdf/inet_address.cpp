/*
 * Resolves host names through the system resolver and keeps one IPv4 or IPv6 address in a
 * sockaddr_storage, whose ss_family decides how the methods read it. hostName_ is set by a lookup
 * by name, or filled on the first getHostName call, which may block on a reverse lookup.
 * toSockAddr hands out a copy with the port set, so one address can serve several ports.
 */
#include "jdf/inet_address.h"

#include "jdf/exception.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace JDF {

InetAddress::InetAddress() {
    auto* in = reinterpret_cast<sockaddr_in*>(&addr_);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_ANY);
    len_ = sizeof(sockaddr_in);
}

InetAddress InetAddress::fromSockAddr(const sockaddr* sa, socklen_t len) {
    InetAddress a;
    std::memset(&a.addr_, 0, sizeof a.addr_);
    std::memcpy(&a.addr_, sa, std::min<std::size_t>(len, sizeof a.addr_));
    a.len_ = len;
    return a;
}

InetAddress InetAddress::getByName(const WString& host) {
    if (host.empty())
        return getLoopbackAddress();
    std::string h = host.getUTF8();
    // Brackets as in a URL host are stripped for the resolver, "[::1]" to "::1"; hostName_ keeps
    // the text as given.
    if (h.size() > 2 && h.front() == '[' && h.back() == ']')
        h = h.substr(1, h.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type stops the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(h.c_str(), nullptr, &hints, &res);
    if (rc != 0 || !res)
        throw UnknownHostException(host + ": " + gai_strerror(rc));
    // IPv4 first: loopback servers of this system listen on IPv4.
    addrinfo* pick = res;
    for (addrinfo* p = res; p; p = p->ai_next)
        if (p->ai_family == AF_INET) {
            pick = p;
            break;
        }
    // The address is copied out before freeaddrinfo, since pick points into the list. Without an
    // IPv4 entry, pick is the first result.
    InetAddress a = fromSockAddr(pick->ai_addr, pick->ai_addrlen);
    freeaddrinfo(res);
    a.hostName_ = host;
    return a;
}

InetAddress InetAddress::getLocalHost() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        throw UnknownHostException("gethostname failed");
    return getByName(WString(name));
}

InetAddress InetAddress::getLoopbackAddress() {
    InetAddress a;
    reinterpret_cast<sockaddr_in*>(&a.addr_)->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.hostName_ = "localhost";
    return a;
}

WString InetAddress::getHostAddress() const {
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr_.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&addr_)->sin_addr, buf,
                  sizeof buf);
    else if (addr_.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_addr, buf,
                  sizeof buf);
    return WString(buf);
}

WString InetAddress::getHostName() const {
    // The result is cached, and after a failed lookup the address text is cached in its place.
    // This const method writes hostName_, so threads sharing one object need their own locking.
    if (hostName_.empty()) {
        char host[NI_MAXHOST] = {};
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr_), len_, host, sizeof host, nullptr,
                        0, NI_NAMEREQD) == 0)
            hostName_ = WString(host);
        else
            hostName_ = getHostAddress();
    }
    return hostName_;
}

bool InetAddress::isAnyLocalAddress() const {
    if (addr_.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(&addr_)->sin_addr.s_addr == htonl(INADDR_ANY);
    if (addr_.ss_family == AF_INET6)
        return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_addr);
    return false;
}

bool InetAddress::isLoopbackAddress() const {
    if (addr_.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&addr_)->sin_addr.s_addr) >> 24) == 127;
    if (addr_.ss_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(&addr_)->sin6_addr);
    return false;
}

WString InetAddress::toString() const {
    return getHostName() + "/" + getHostAddress();
}

sockaddr_storage InetAddress::toSockAddr(int port, socklen_t& len) const {
    sockaddr_storage s = addr_;
    if (s.ss_family == AF_INET6) {
        // port has to be 0..65535; the cast keeps the low 16 bits, so 65536 would become 0.
        reinterpret_cast<sockaddr_in6*>(&s)->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof(sockaddr_in6);
    } else {
        reinterpret_cast<sockaddr_in*>(&s)->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof(sockaddr_in);
    }
    return s;
}

} // namespace JDF
