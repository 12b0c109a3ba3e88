// JDF::InetAddress: an IPv4 or IPv6 address with the host name it was found under.
#pragma once

#include "jdf/wstring.h"

#include <sys/socket.h>

namespace JDF {

class InetAddress {
public:
    // The wildcard address (0.0.0.0).
    InetAddress();

    // Resolves a host name or address text; throws UnknownHostException.
    static InetAddress getByName(const WString& host);
    // This machine under its host name; throws UnknownHostException when the name does not
    // resolve.
    static InetAddress getLocalHost();
    static InetAddress getLoopbackAddress();
    static InetAddress getAnyLocalAddress() { return InetAddress(); }
    static InetAddress fromSockAddr(const sockaddr* sa, socklen_t len);

    // The name it was made with, or the reverse lookup of the address (the address text when
    // there is no name).
    WString getHostName() const;
    WString getHostAddress() const;
    bool isAnyLocalAddress() const;
    bool isLoopbackAddress() const;
    // "hostname/address".
    WString toString() const;

    // The address with the port, for bind and connect.
    sockaddr_storage toSockAddr(int port, socklen_t& len) const;
    int family() const { return addr_.ss_family; }

private:
    sockaddr_storage addr_{};
    socklen_t len_ = 0;
    mutable WString hostName_;
};

} // namespace JDF
