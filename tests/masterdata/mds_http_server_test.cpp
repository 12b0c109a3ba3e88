// The notification receiver and the event dispatcher: curl posts of JMF and MIME to a
// registered listener path reach the listener; everything else gets its status and the
// receiver serves on; the dispatcher's order, selection and host-name rewriting.
#include "masterdata/mds_http_server.h"

#include "masterdata/md_data_factory.h"
#include "masterdata/mds_settings.h"

#include "infra/jmf_container.h"
#include "infra/trace_recorder.h"
#include "jdf/kelement.h"
#include "jdf/output_stream.h"
#include "masterdata/soap_peer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MDSChangeEvent> events;
    int calls = 0;
};
Received& received() {
    static Received r;
    return r;
}

extern "C" void listener(int count, MDSChangeEvent* events) {
    std::lock_guard<std::mutex> g(received().mutex);
    ++received().calls;
    for (int i = 0; i < count; ++i)
        received().events.push_back(events[i]);
    received().changed.notify_all();
}

extern "C" void throwingListener(int, MDSChangeEvent*) {
    throw std::runtime_error("listener failed");
}

void waitForEvents(std::size_t n) {
    std::unique_lock<std::mutex> lock(received().mutex);
    received().changed.wait(lock, [&] { return received().events.size() >= n; });
}

void clearEvents() {
    std::lock_guard<std::mutex> g(received().mutex);
    received().events.clear();
    received().calls = 0;
}

// A listening socket on a free port of 127.0.0.1, held while the object lives.
class TakenPort {
public:
    TakenPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 1);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~TakenPort() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

int freePort() {
    TakenPort p;
    return p.port();
}

// A stamped JMF with one MDSStorage notification per id, plus a status signal.
std::string notification(const std::vector<std::string>& ids, const std::string& own,
                         bool multipart, std::string& contentType) {
    std::shared_ptr<KJDF::JMFContainer> jmf = KJDF::JMFContainer::create();
    JDF::KElement root = jmf->getDocument().GetRoot();
    for (const std::string& id : ids) {
        JDF::KElement signal = root.AppendElement("Signal");
        signal.SetAttribute("Type", "Notification");
        JDF::KElement n = signal.AppendElement("Notification");
        n.SetAttribute("Type", "MDSStorage");
        JDF::KElement change = n.AppendElement("MDSChange");
        change.SetAttribute("dataType", "ColorBook");
        change.SetAttribute("action", "cw");
        change.SetAttribute("id", JDF::WString::fromUTF8(id));
        change.SetAttribute("ServerHostName", "LocalHost");
        JDF::KElement client = change.AppendElement("ClientInfo");
        client.SetAttribute("OwnEvent", JDF::WString::fromUTF8(own));
        client.SetAttribute("ClientName", "KRVS:Folioprep21");
        JDF::KElement data = change.AppendElement("XMLDATA");
        data.SetAttribute("XMLContent", JDF::WString::fromUTF8("<ColorBook ID=\"" + id + "\"/>"));
        data.SetAttribute("DataTypeID", "ColorBook");
        data.SetAttribute("DataVersion", "1.0");
    }
    root.AppendElement("Signal").SetAttribute("Type", "Status");
    if (multipart)
        jmf->setContentType("multipart/related");
    JDF::ByteArrayOutputStream out;
    jmf->write(out);
    contentType = jmf->getWrittenContentType().getUTF8();
    return out.toString();
}

class Receiver : public ::testing::Test {
protected:
    void SetUp() override {
        MDSHttpServer::StopInstance();
        MDSSettings::setReceiverAdvertisedHost("127.0.0.1");
        MDSSettings::setDispatcherCycleMs(20);
        // A run of ports: another test may take a reserved one before the receiver binds it.
        const int port = freePort();
        MDSSettings::setReceiverPortRange(port, std::min(port + 16, 65536));
        server = MDSHttpServer::Instance();
        ASSERT_TRUE(server);
        url = server->getURL() + "/MDS/0123abcd/ColorBook";
        server->registerCallBack("ColorBook", listener, url, OwnEvents::Delivered, "localhost");
        clearEvents();
    }
    void TearDown() override {
        MDSHttpServer::StopInstance();
        MDSSettings::setDispatcherCycleMs(2000);
        MDSSettings::setReceiverPortRange(31273, 31306);
        MDSSettings::setReceiverAdvertisedHost("");
    }
    // curl's status for a request; body from a file.
    int curl(const std::string& args) {
        std::string out;
        fptest::runCommand("curl -s -o /dev/null -w '%{http_code}' " + args, &out);
        return std::atoi(out.c_str());
    }
    int post(const std::string& body, const std::string& type, const std::string& to) {
        const auto file = dir / "body";
        fptest::writeWholeFile(file, body);
        return curl("-X POST -H 'Content-Type: " + type + "' --data-binary @" + file.string() +
                    " '" + to + "'");
    }
    fptest::TempDir dir;
    MDSHttpServer* server = nullptr;
    std::string url;
};

} // namespace

TEST_F(Receiver, JMFAndMIMEPostsReachTheListener) {
    std::string type;
    const std::string plain = notification({"b1", "b2"}, "false", false, type);
    EXPECT_EQ(post(plain, type, url), 200);
    std::string mimeType;
    const std::string mime = notification({"b3"}, "true", true, mimeType);
    EXPECT_NE(mimeType.find("multipart/related"), std::string::npos);
    fptest::TraceRecorder trace;
    ASSERT_EQ(post(mime, mimeType, url), 200) << [&] {
        std::string all;
        for (const auto& r : trace.records())
            all += DBG::toNarrow(r) + "\n";
        return all + mimeType;
    }();
    waitForEvents(3);
    std::lock_guard<std::mutex> g(received().mutex);
    ASSERT_EQ(received().events.size(), 3u);
    const MDSChangeEvent& e = received().events[0];
    EXPECT_EQ(e.getID(), "b1");
    EXPECT_EQ(received().events[1].getID(), "b2");
    EXPECT_EQ(e.getDataType(), "ColorBook");
    EXPECT_TRUE(e.isCreate());
    EXPECT_TRUE(e.isWrite());
    EXPECT_FALSE(e.isDelete());
    EXPECT_FALSE(e.isOwnEvent());
    EXPECT_TRUE(received().events[2].isOwnEvent());
    // The server's name (lower-cased, resolving like the registration's) is the registration's.
    EXPECT_EQ(e.getServerHostName(), "localhost");
    MDDataPtr item = e.getMDData();
    ASSERT_TRUE(item);
    std::string id;
    EXPECT_TRUE(item->getID(id));
    EXPECT_EQ(id, "b1");
}

TEST_F(Receiver, OtherRequestsGetTheirStatusAndTheReceiverServesOn) {
    std::string type;
    const std::string good = notification({"x"}, "false", false, type);
    const std::string base = server->getURL();
    EXPECT_EQ(post(good, type, base + "/MDS/other/ColorBook"), 404);
    EXPECT_EQ(post(good, type, base + "/"), 404);
    EXPECT_EQ(curl("'" + url + "'"), 405);
    EXPECT_EQ(curl("-X PUT --data x '" + url + "'"), 400);
    EXPECT_EQ(post("<JMF><Signal", type, url), 500);
    EXPECT_EQ(post("<JMF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\"/>", type, url), 500);
    EXPECT_EQ(post(good, "text/html", url), 500);
    fptest::runCommand("head -c 17000000 /dev/zero > " + (dir / "big").string());
    EXPECT_EQ(curl("-X POST -H 'Content-Type: " + type + "' --data-binary @" +
                   (dir / "big").string() + " '" + url + "'"),
              413);
    EXPECT_EQ(post(good, type, url), 200);
    waitForEvents(1);
    std::lock_guard<std::mutex> g(received().mutex);
    EXPECT_EQ(received().events.size(), 1u);
}

TEST_F(Receiver, UnregisteredPathsCloseAndStopRestarts) {
    server->unregisterCallBack(url);
    std::string type;
    EXPECT_EQ(post(notification({"x"}, "false", false, type), type, url), 404);
    // After a stop the next Instance serves again and new listeners are notified.
    MDSHttpServer::StopInstance();
    MDSHttpServer* again = MDSHttpServer::Instance();
    ASSERT_TRUE(again);
    const std::string url2 = again->getURL() + "/MDS/0123abcd/ColorBook";
    again->registerCallBack("ColorBook", listener, url2, OwnEvents::Delivered, "localhost");
    EXPECT_EQ(post(notification({"y"}, "false", false, type), type, url2), 200);
    waitForEvents(1);
}

// The stamp is no secret: a post from an address that is not the listener's server is refused
// and reaches nobody, whatever it carries; the server's own posts still come through.
TEST_F(Receiver, NotificationsOnlyFromTheListenersServer) {
    std::string type;
    const auto file = dir / "forged";
    fptest::writeWholeFile(file, notification({"forged"}, "false", false, type));
    const std::string from = "-X POST -H 'Content-Type: " + type + "' --data-binary @" +
                             file.string() + " '" + url + "' --interface ";
    fptest::TraceRecorder trace;
    EXPECT_EQ(curl(from + "127.0.0.2"), 403);
    EXPECT_EQ(trace.count(L"refused: not the listener's server"), 1u);
    EXPECT_EQ(post(notification({"real"}, "false", false, type), type, url), 200);
    waitForEvents(1);
    std::lock_guard<std::mutex> g(received().mutex);
    ASSERT_EQ(received().events.size(), 1u);
    EXPECT_EQ(received().events[0].getID(), "real");
}

namespace {

// A listener that keeps the dispatcher until it is let go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool open = false;
    std::size_t events = 0;
};
Gate& gate() {
    static Gate g;
    return g;
}

extern "C" void gatedListener(int count, MDSChangeEvent*) {
    std::unique_lock<std::mutex> lock(gate().mutex);
    gate().events += static_cast<std::size_t>(count);
    gate().inside = true;
    gate().changed.notify_all();
    gate().changed.wait(lock, [] { return gate().open; });
}

} // namespace

// A flood of posts while the listener is busy: the queues hold no more than their bound, the
// rest is dropped before anything is made of it and said at WARNING, once and then every
// thousandth; the listener gets what was kept.
TEST_F(Receiver, AFloodLeavesTheQueueBounded) {
    MDSSettings::setDispatcherQueueLimit(500);
    server->unregisterCallBack(url);
    server->registerCallBack("ColorBook", gatedListener, url, OwnEvents::Delivered, "localhost");
    std::string type;
    ASSERT_EQ(post(notification({"first"}, "false", false, type), type, url), 200);
    {
        std::unique_lock<std::mutex> lock(gate().mutex);
        gate().changed.wait(lock, [] { return gate().inside; });
    }
    fptest::TraceRecorder trace;
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back("f" + std::to_string(i));
    const std::string flood = notification(ids, "false", false, type);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(post(flood, type, url), 200);
    EXPECT_EQ(server->dispatcher().queuedEvents(), 500u);
    EXPECT_EQ(server->dispatcher().droppedEvents(), 2500u);
    EXPECT_EQ(trace.count(L"MDS events dropped"), 3u); // the first, the 1000th and the 2000th
    {
        std::lock_guard<std::mutex> g(gate().mutex);
        gate().open = true;
    }
    gate().changed.notify_all();
    {
        std::unique_lock<std::mutex> lock(gate().mutex);
        gate().changed.wait(lock, [] { return gate().events == 501; });
    }
    MDSSettings::setDispatcherQueueLimit(10000);
}

TEST(ReceiverPorts, EveryPortTakenGivesNull) {
    MDSHttpServer::StopInstance();
    TakenPort a, b;
    const int lo = std::min(a.port(), b.port());
    MDSSettings::setReceiverPortRange(lo, lo + 1);
    fptest::TraceRecorder trace;
    EXPECT_EQ(MDSHttpServer::Instance(), nullptr);
    EXPECT_EQ(trace.count(L"No port available for JMF-Receiver: returning NULL"), 1u);
    MDSSettings::setReceiverPortRange(0, 0);
    EXPECT_EQ(MDSHttpServer::Instance(), nullptr);
    MDSSettings::setReceiverPortRange(31273, 31306);
}

TEST(MDSEventDispatcher, OrderSelectionAndRewriting) {
    MDSEventDispatcher d;
    clearEvents();
    auto event = [](const std::string& type, const std::string& url, bool own,
                    const std::string& host, const std::string& id) {
        auto e = std::make_unique<MDSChangeEventImpl>();
        e->setDataType(type);
        e->setRequestURL(url);
        e->ownEvent = own;
        e->setServerHostName(host);
        e->setID(id);
        return e;
    };
    d.registerCallBack("A", listener, "u1", OwnEvents::Skipped, "localhost");
    d.registerCallBack("B", listener, "u2", OwnEvents::Delivered, "localhost");
    d.queueEvent(event("B", "u2", true, "", "b1"));
    d.queueEvent(event("A", "u1", false, "elsewhere", "a1"));
    d.queueEvent(event("A", "u1", true, "", "a2"));     // own event: not wanted
    d.queueEvent(event("A", "other", false, "", "a3")); // nobody's URL
    d.queueEvent(event("B", "u2", false, "localhost", "b2"));
    EXPECT_EQ(d.dispatchPending(), 3);
    std::lock_guard<std::mutex> g(received().mutex);
    ASSERT_EQ(received().events.size(), 3u);
    EXPECT_EQ(received().events[0].getID(), "a1"); // A sorts first
    EXPECT_EQ(received().events[0].getServerHostName(), "elsewhere");
    EXPECT_EQ(received().events[1].getID(), "b1");
    EXPECT_EQ(received().events[1].getServerHostName(), "localhost");
    EXPECT_EQ(received().events[2].getID(), "b2");
    EXPECT_EQ(received().calls, 2);
}

TEST(MDSEventDispatcher, UnregisterAndThrowingListeners) {
    MDSEventDispatcher d;
    clearEvents();
    fptest::TraceRecorder trace;
    d.registerCallBack("A", throwingListener, "t", OwnEvents::Delivered, "localhost");
    d.registerCallBack("A", listener, "u", OwnEvents::Delivered, "localhost");
    d.registerCallBack("A", listener, "u", OwnEvents::Delivered, "localhost");
    auto e = std::make_unique<MDSChangeEventImpl>();
    e->setDataType("A");
    e->setRequestURL("u");
    d.queueEvent(std::move(e));
    auto e2 = std::make_unique<MDSChangeEventImpl>();
    e2->setDataType("A");
    e2->setRequestURL("t");
    d.queueEvent(std::move(e2));
    EXPECT_EQ(d.dispatchPending(), 2); // the registered twice gets two calls
    EXPECT_EQ(trace.count(L"Callback handler threw exception 'listener failed'"), 1u);
    d.unregisterCallBack("u");
    EXPECT_EQ(trace.count(L"Callback with sessionID u removed 2 times"), 1u);
    d.unregisterCallBack("t");
    EXPECT_EQ(trace.count(L"No callbacks registered"), 1u);
    d.unregisterCallBack("t");
    EXPECT_EQ(trace.count(L"No CallBack with sessionID t removed."), 1u);
}

TEST(MDSChangeEvent, CopiesShareTheItem) {
    XMLDataPtr rec(new XMLData("<ColorBook ID=\"1\"/>", "ColorBook", "1.0", "", "", ""));
    MDSChangeEventImpl e;
    e.setAction("cw");
    e.setMDData(MDDataFactory::getInstance()->createMDData(nullptr, rec));
    {
        MDSChangeEvent copy = e;
        MDDataPtr held = copy.getMDData();
        EXPECT_EQ(held.useCount(), 3);
        copy = copy;
        EXPECT_EQ(held.useCount(), 3);
    }
    EXPECT_EQ(e.getMDData().useCount(), 2);
    MDSChangeEvent blank;
    EXPECT_FALSE(blank.getMDData());
    EXPECT_FALSE(blank.isOwnEvent());
    EXPECT_FALSE(blank.isCreate() || blank.isWrite() || blank.isDelete());
    EXPECT_TRUE(e.isCreate() && e.isWrite() && !e.isDelete());
}
