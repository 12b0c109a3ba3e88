/*
 * Keeps the client's settings in one process-wide record, which the static accessors of
 * MDSSettings read and write through two small templates. Both take the same mutex for a single
 * field at a time and pass values by copy, so no caller holds a reference into the record. A
 * setter of several fields locks once for each, so a concurrent reader can meet a new value beside
 * an old one. The clock is the exception to copying: only its pointer is stored, and callers use
 * the object outside the lock.
 */
#include "masterdata/mds_settings.h"

#include "base/file_sys.h"

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Defaults that hold until a setter replaces them. The port range excludes its end, so 31273 to
// 31306 gives 33 ports, the last being 31305. The logon path is computed once, when the record is
// built on first access.
struct Values {
    std::string implNamespace = "urn:folioprep:masterdata";
    int soapConnect = 10;
    int soapIO = 30;
    int contentConnectMs = 10000;
    int contentReadMs = 30000;
    int defaultPort = 6321;
    std::string bindAddress = "127.0.0.1";
    std::string advertisedHost;
    int firstPort = 31273;
    int endPort = 31306;
    std::uint32_t cycleMs = 2000;
    std::size_t queueLimit = 10000;
    JDF::XMLBounds xml{64u << 20, 256, 1000000};
    std::size_t soapMaxBytes = 256u << 20;
    unsigned soapMaxLevel = 64;
    std::size_t soapMaxOccurs = 100000;
    MDSClock* clock = nullptr;
    std::string logonFile = UserDataFolder() + "/Config/mds-logon";
};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

// Call with lock() held. The first call also runs UserDataFolder() under that mutex, which is not
// recursive, so that function must not read a setting.
Values& values() {
    static Values v;
    return v;
}

class SteadyClock : public MDSClock {
public:
    std::uint32_t tickCount() override {
        // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned
        // subtraction still gives the elapsed time: from 4294967290 to 5 is 11 ms.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void sleep(std::uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

template <class T>
T get(T Values::*member) {
    // The returned copy is made before the guard releases the mutex.
    std::lock_guard<std::mutex> g(lock());
    return values().*member;
}

// T is deduced from both arguments, so a setter's parameter must have exactly the type of its
// field or the call does not compile.
template <class T>
void set(T Values::*member, const T& value) {
    std::lock_guard<std::mutex> g(lock());
    values().*member = value;
}

} // namespace

std::string MDSSettings::implNamespace() {
    return get(&Values::implNamespace);
}
void MDSSettings::setImplNamespace(const std::string& uri) {
    set(&Values::implNamespace, uri);
}
int MDSSettings::soapConnectTimeout() {
    return get(&Values::soapConnect);
}
int MDSSettings::soapIOTimeout() {
    return get(&Values::soapIO);
}
void MDSSettings::setSoapTimeouts(int connectSeconds, int ioSeconds) {
    set(&Values::soapConnect, connectSeconds);
    set(&Values::soapIO, ioSeconds);
}
int MDSSettings::contentConnectTimeoutMs() {
    return get(&Values::contentConnectMs);
}
int MDSSettings::contentReadTimeoutMs() {
    return get(&Values::contentReadMs);
}
void MDSSettings::setContentTimeouts(int connectMs, int readMs) {
    set(&Values::contentConnectMs, connectMs);
    set(&Values::contentReadMs, readMs);
}
int MDSSettings::defaultServerPort() {
    return get(&Values::defaultPort);
}
void MDSSettings::setDefaultServerPort(int port) {
    set(&Values::defaultPort, port);
}
std::string MDSSettings::receiverBindAddress() {
    return get(&Values::bindAddress);
}
void MDSSettings::setReceiverBindAddress(const std::string& a) {
    set(&Values::bindAddress, a);
}
std::string MDSSettings::receiverAdvertisedHost() {
    return get(&Values::advertisedHost);
}
void MDSSettings::setReceiverAdvertisedHost(const std::string& h) {
    set(&Values::advertisedHost, h);
}
int MDSSettings::receiverFirstPort() {
    return get(&Values::firstPort);
}
int MDSSettings::receiverEndPort() {
    return get(&Values::endPort);
}
void MDSSettings::setReceiverPortRange(int first, int end) {
    set(&Values::firstPort, first);
    set(&Values::endPort, end);
}
std::uint32_t MDSSettings::dispatcherCycleMs() {
    return get(&Values::cycleMs);
}
void MDSSettings::setDispatcherCycleMs(std::uint32_t ms) {
    set(&Values::cycleMs, ms);
}
std::size_t MDSSettings::dispatcherQueueLimit() {
    return get(&Values::queueLimit);
}
void MDSSettings::setDispatcherQueueLimit(std::size_t events) {
    set(&Values::queueLimit, events);
}
JDF::XMLBounds MDSSettings::xmlBounds() {
    return get(&Values::xml);
}
void MDSSettings::setXMLBounds(const JDF::XMLBounds& bounds) {
    set(&Values::xml, bounds);
}
std::size_t MDSSettings::soapMaxAnswerBytes() {
    return get(&Values::soapMaxBytes);
}
unsigned MDSSettings::soapMaxLevel() {
    return get(&Values::soapMaxLevel);
}
std::size_t MDSSettings::soapMaxOccurs() {
    return get(&Values::soapMaxOccurs);
}
void MDSSettings::setSoapBounds(std::size_t maxBytes, unsigned maxLevel, std::size_t maxOccurs) {
    set(&Values::soapMaxBytes, maxBytes);
    set(&Values::soapMaxLevel, maxLevel);
    set(&Values::soapMaxOccurs, maxOccurs);
}

std::string MDSSettings::cacheLogonFile() {
    return get(&Values::logonFile);
}
void MDSSettings::setCacheLogonFile(const std::string& path) {
    set(&Values::logonFile, path);
}

MDSClock& MDSSettings::clock() {
    static SteadyClock steady;
    // Only the pointer is read under the lock. A clock that was set must therefore outlive every
    // caller still using the returned reference.
    MDSClock* c = get(&Values::clock);
    return c ? *c : steady;
}
void MDSSettings::setClock(MDSClock* clock) {
    set(&Values::clock, clock);
}

std::string mdsLocalHostName() {
    char name[2048] = {};
    // The last byte stays zero, so a name cut to fit is still terminated.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}
