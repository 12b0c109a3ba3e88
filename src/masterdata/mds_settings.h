// Settings of the master-data client: the service namespace, time-outs, the default server
// port, the notification receiver's address, advertised host name and port range, and the
// clock that ticks and pauses go through. Set them before the first session; they are read
// from any thread afterwards.
#pragma once

#include "jdf/xml_bounds.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Ticks and pauses of the client (retry pauses, the network wait, the dispatcher's cycle).
class MDSClock {
public:
    virtual ~MDSClock() = default;
    // Milliseconds of a monotonic clock.
    virtual std::uint32_t tickCount() = 0;
    virtual void sleep(std::uint32_t ms) = 0;
};

class MDSSettings {
public:
    // The URI bound to the prefix "impl" in both services' messages.
    static std::string implNamespace();
    static void setImplNamespace(const std::string& uri);

    // Seconds; 0 waits without limit.
    static int soapConnectTimeout();
    static int soapIOTimeout();
    static void setSoapTimeouts(int connectSeconds, int ioSeconds);
    // Milliseconds of the content transfers; 0 waits without limit.
    static int contentConnectTimeoutMs();
    static int contentReadTimeoutMs();
    static void setContentTimeouts(int connectMs, int readMs);

    // The port of the embedded default server.
    static int defaultServerPort();
    static void setDefaultServerPort(int port);

    // Where the notification receiver listens, the host name it advertises in listener URLs
    // (empty: the local host name) and the ports it tries, end exclusive.
    static std::string receiverBindAddress();
    static void setReceiverBindAddress(const std::string& address);
    static std::string receiverAdvertisedHost();
    static void setReceiverAdvertisedHost(const std::string& host);
    static int receiverFirstPort();
    static int receiverEndPort();
    static void setReceiverPortRange(int first, int end);
    // The dispatcher's cycle in milliseconds (2000).
    static std::uint32_t dispatcherCycleMs();
    static void setDispatcherCycleMs(std::uint32_t ms);
    // Most change events held for the listeners, all data types together (10,000); beyond it
    // the receiver drops what arrives and logs it.
    static std::size_t dispatcherQueueLimit();
    static void setDispatcherQueueLimit(std::size_t events);

    // Bounds of every XML text the client reads from a peer (items, views, tickets, fault
    // details): 64 MiB, 256 levels, 1,000,000 elements and attributes by default.
    static JDF::XMLBounds xmlBounds();
    static void setXMLBounds(const JDF::XMLBounds& bounds);
    // Bounds of a SOAP answer as the runtime reads it: its size in bytes (256 MiB), its
    // element nesting (64) and the entries of one array (100,000).
    static std::size_t soapMaxAnswerBytes();
    static unsigned soapMaxLevel();
    static std::size_t soapMaxOccurs();
    static void setSoapBounds(std::size_t maxBytes, unsigned maxLevel, std::size_t maxOccurs);

    // The file holding the colour-book cache's logon name and password (readable by its owner
    // only); by default "Config/mds-logon" in the user's data folder (UserDataFolder).
    static std::string cacheLogonFile();
    static void setCacheLogonFile(const std::string& path);

    // The clock in use; the steady clock and real sleeps unless one is set (not owned; null
    // restores the default).
    static MDSClock& clock();
    static void setClock(MDSClock* clock);
};

// The local host name as gethostname gives it; empty when it cannot be read.
std::string mdsLocalHostName();
