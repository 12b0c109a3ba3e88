// The master-data server (mdserver) as its users and outsiders meet it over real sockets of
// 127.0.0.1 (other 127.x.y.z addresses play other peers): the rights of two users and an
// administrator, failed logons slowed per caller (a name at an address) and per peer without
// keeping the other names of an address out past the bound, sessions that end, creating
// requests carried out once, password keys made with scrypt in a store only its owner reads,
// updates that lose nothing, bounded work on hostile input and heads, peers that hold
// connections without starving the others, listeners taken only for their own session's path
// and listeners that hold nobody up, ID lists within their bound, and a prompt stop on SIGTERM.
#include "masterdata/md_color_book.h"
#include "masterdata/md_service.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_change_event.h"
#include "masterdata/mds_http_server.h"
#include "masterdata/mds_settings.h"

#include "masterdata/md_server_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using fptest::MDServerProcess;

namespace {

struct Notified {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MDSChangeEvent> events;
};
Notified& notified() {
    static Notified n;
    return n;
}

extern "C" void onServerChange(int count, MDSChangeEvent* events) {
    std::lock_guard<std::mutex> g(notified().mutex);
    for (int i = 0; i < count; ++i)
        notified().events.push_back(events[i]);
    notified().changed.notify_all();
}

// Waits (up to a minute, so a fault fails the test instead of hanging it) for a write event
// of the item; true when it came.
bool waitForWrite(const std::string& id, std::size_t after = 0) {
    std::unique_lock<std::mutex> lock(notified().mutex);
    return notified().changed.wait_for(lock, std::chrono::minutes(1), [&] {
        for (std::size_t i = after; i < notified().events.size(); ++i)
            if (notified().events[i].getID() == id && notified().events[i].isWrite())
                return true;
        return false;
    });
}

std::size_t eventCount() {
    std::lock_guard<std::mutex> g(notified().mutex);
    return notified().events.size();
}

// Polls cond every 20 ms for up to limit; true once it holds.
bool eventually(const std::function<bool()>& cond,
                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        MDSSettings::setReceiverAdvertisedHost("127.0.0.1");
        MDSSettings::setDispatcherCycleMs(20);
        fptest::useFreeReceiverPorts();
        ASSERT_EQ(MDServiceAccess::init(MDServiceAccess::XMLParser::Left).errorID, 0);
    }
    void TearDown() override {
        while (MDServiceAccess::initCount() > 0)
            MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
        MDSSettings::setDispatcherCycleMs(2000);
        MDSSettings::setReceiverPortRange(31273, 31306);
        MDSSettings::setReceiverAdvertisedHost("");
    }
    static IMDServicePtr logon(const MDServerProcess& server, const char* user,
                               const char* password, MDS_SERVICE_ERROR* error = nullptr) {
        IMDServicePtr service;
        const MDS_SERVICE_ERROR e = MDServiceAccess::getService(
            "127.0.0.1", server.port(), user, password, "KRVS:Folioprep21", service);
        if (error)
            *error = e;
        return service;
    }
    static MDDataPtr fetch(const IMDServicePtr& service, const std::string& id) {
        MDDataPtr item;
        service->getByID("ColorBook", id, item);
        return item;
    }
    static std::string idOf(const MDDataPtr& item) {
        std::string id;
        if (item)
            item->getID(id);
        return id;
    }
};

// A raw logon from a peer address: 0 when a ticket came back, else the fault's number.
int logonFrom(int port, const std::string& peer, const std::string& user,
              const std::string& password) {
    const fptest::HttpAnswer a = fptest::httpPost(
        port, fptest::kDataServicePath,
        fptest::soapCall("logonMDS",
                         fptest::base64Element("clientInfoStream",
                                               "<clientinfo Version=\"1.0\"/>") +
                             fptest::textElement("userName", user) +
                             fptest::textElement("password", password)),
        peer);
    return a.text.find("logonMDSReturn") != std::string::npos ? 0 : fptest::faultNumber(a);
}

// A raw logon's ticket as the answer carries it (base64), "" when refused.
std::string ticketFrom(int port, const std::string& user, const std::string& password,
                       const std::string& peer = "127.0.0.1") {
    const fptest::HttpAnswer a = fptest::httpPost(
        port, fptest::kDataServicePath,
        fptest::soapCall(
            "logonMDS", fptest::base64Element("clientInfoStream", "<clientinfo Version=\"1.0\"/>") +
                            fptest::textElement("userName", user) +
                            fptest::textElement("password", password)),
        peer);
    const std::size_t at = a.text.find("<logonMDSReturn");
    if (at == std::string::npos)
        return "";
    const std::size_t start = a.text.find('>', at) + 1;
    return a.text.substr(start, a.text.find('<', start) - start);
}

std::string ticketElement(const std::string& base64) {
    return "<sessionTicket xsi:type=\"xsd:base64Binary\">" + base64 + "</sessionTicket>";
}

// 0 when the ticket still opens a session (getServiceStatus answers), else the fault's number.
int statusWith(int port, const std::string& base64) {
    const fptest::HttpAnswer a =
        fptest::httpPost(port, fptest::kDataServicePath,
                         fptest::soapCall("getServiceStatus", ticketElement(base64)));
    return a.text.find("getServiceStatusReturn") != std::string::npos ? 0 : fptest::faultNumber(a);
}

// How often text stands in the log.
std::size_t logCount(const MDServerProcess& server, const std::string& text) {
    const std::string log = server.log();
    std::size_t n = 0;
    for (std::size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1))
        ++n;
    return n;
}

} // namespace

// Each right as (user, operation, answer): alice and bob are plain users, root administers.
TEST_F(Server, RightsBetweenUsersAndTheAdministrator) {
    MDServerProcess server({"--logon-delay", "1:1"});
    IMDServicePtr alice = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
    IMDServicePtr bob = logon(server, MDServerProcess::kOtherUser, MDServerProcess::kOtherPassword);
    IMDServicePtr root = logon(server, MDServerProcess::kAdmin, MDServerProcess::kAdminPassword);
    ASSERT_TRUE(alice && bob && root);
    MDDataPtr a, b;
    ASSERT_EQ(alice->create("ColorBook", a).errorID, 0);
    ASSERT_EQ(bob->create("ColorBook", b).errorID, 0);
    const std::string idA = idOf(a), idB = idOf(b);
    // What each may do shows in the rights the answers carry.
    EXPECT_EQ(fetch(alice, idA)->getAccessLevel(), 1);
    EXPECT_EQ(fetch(bob, idA)->getAccessLevel(), 0);
    EXPECT_EQ(fetch(root, idA)->getAccessLevel(), 1);
    std::vector<MDViewPtr> views;
    ASSERT_EQ(bob->queryView("ColorBookView", views).errorID, 0);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_FALSE(views[0]->isEditable()); // alice's
    EXPECT_TRUE(views[1]->isEditable());  // bob's own
    MDDataPtr stale = fetch(alice, idA);
    std::string bobListener;
    ASSERT_EQ(bob->addChangeListener("ColorBook", onServerChange, bobListener, OwnEvents::Delivered)
                  .errorID,
              0);
    bool valid = false;

    auto update = [&](const IMDServicePtr& who, const std::string& id) {
        MDDataPtr item = fetch(who, id);
        return item ? who->update(item).errorID : -1;
    };
    struct Case {
        const char* user;
        const char* operation;
        std::function<int()> run;
        int answer;
    };
    const Case cases[] = {
        {"bob", "update alice's item", [&] { return update(bob, idA); }, 109},
        {"bob", "remove alice's item",
         [&] {
             MDDataPtr item = fetch(bob, idA);
             return bob->remove(item).errorID;
         },
         109},
        {"bob", "remove his item and alice's at once",
         [&] {
             std::vector<MDDataPtr> both = {fetch(bob, idB), fetch(bob, idA)};
             return bob->remove(both).errorID;
         },
         109},
        {"bob", "upload content to alice's item",
         [&] {
             std::istringstream bytes("content");
             return bob.as<MDService>()->putContent(fetch(bob, idA).get(), bytes).errorID;
         },
         2},
        {"alice", "update her item", [&] { return update(alice, idA); }, 0},
        {"root", "update alice's item", [&] { return update(root, idA); }, 0},
        {"alice", "update with a stale change count",
         [&] { return alice->update(stale).errorID; }, 107},
        {"alice", "remove bob's listener",
         [&] { return alice->removeChangeListener(bobListener).errorID; }, 109},
        {"bob", "change alice's password",
         [&] { return bob->changeUserPassword("alice", "taken-over").errorID; }, 109},
        {"bob", "change his password without the old one",
         [&] { return bob->changeUserPassword("bob", "b0b-n3w").errorID; }, 109},
        {"bob", "change alice's password after showing his own",
         [&] {
             bob->checkUser("bob", MDServerProcess::kOtherPassword, valid);
             return bob->changeUserPassword("alice", "taken-over").errorID;
         },
         109},
        {"bob", "change his password after showing the old one",
         [&] {
             bob->checkUser("bob", MDServerProcess::kOtherPassword, valid);
             return bob->changeUserPassword("bob", "b0b-n3w").errorID;
         },
         0},
        {"root", "change alice's password",
         [&] { return root->changeUserPassword("alice", "al1ce-n3w").errorID; }, 0},
        {"bob", "lock the server", [&] { return bob->lockServer().errorID; }, 109},
        {"bob", "shut the server down", [&] { return bob->shutdown("bob's", 0).errorID; }, 109},
        {"root", "lock the server", [&] { return root->lockServer().errorID; }, 0},
        {"alice", "update while locked", [&] { return update(alice, idA); }, 108},
        {"alice", "create while locked",
         [&] {
             MDDataPtr item;
             return alice->create("ColorBook", item).errorID;
         },
         108},
        {"alice", "read while locked", [&] { return fetch(alice, idA) ? 0 : -1; }, 0},
        {"root", "update while locked", [&] { return update(root, idA); }, 0},
        {"bob", "unlock the server", [&] { return bob->unlockServer().errorID; }, 109},
        {"root", "unlock the server", [&] { return root->unlockServer().errorID; }, 0},
        {"alice", "update after the unlock", [&] { return update(alice, idA); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + ": " + c.operation);
        EXPECT_EQ(c.run(), c.answer);
    }
    // Refused removals removed nothing; refused password changes changed nothing.
    EXPECT_TRUE(fetch(root, idA));
    EXPECT_TRUE(fetch(root, idB));
    EXPECT_TRUE(logon(server, "bob", "b0b-n3w"));
    EXPECT_FALSE(logon(server, "alice", "taken-over"));
    EXPECT_FALSE(logon(server, "alice", MDServerProcess::kPassword));
    EXPECT_TRUE(logon(server, "alice", "al1ce-n3w"));
    // Bob's listener is still the server's: alice's removal took only the local registration
    // of this process, which shares one receiver among the three sessions.
    MDSHttpServer::Instance()->registerCallBack("ColorBook", onServerChange, bobListener,
                                                OwnEvents::Delivered, "127.0.0.1");
    const std::size_t before = eventCount();
    ASSERT_EQ(update(alice, idA), 0);
    EXPECT_TRUE(waitForWrite(idA, before));
    // Only the administrator's shutdown ends the server.
    EXPECT_FALSE(server.ended());
    EXPECT_EQ(root->shutdown("root's", 0).errorID, 0);
    EXPECT_EQ(server.waitForExit(), 0);
    const std::string log = server.log();
    EXPECT_NE(log.find("refused lock the server by \"bob\""), std::string::npos) << log;
    EXPECT_NE(log.find("shutdown by \"root\""), std::string::npos);
    for (const char* secret : {"taken-over", "b0b-n3w", "al1ce-n3w", MDServerProcess::kPassword})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// A guesser at 127.0.0.2: a wrong password makes bob's name wait, from any address; trying
// five names makes the guesser's address wait too (four failures in a row are its grace),
// while other addresses go on. Tries of a name within its wait are refused unchecked, so even
// the right password is turned away until the wait is over; another name's try at the waiting
// address is held until the address's wait is over and then checked.
TEST_F(Server, FailedLogonsSlowDownPerCallerAndPerPeer) {
    // Long enough that the rows below all fall within the first waits, even on a loaded machine.
    MDServerProcess server({"--logon-delay", "8000:8000"});
    const int port = server.port();
    struct Row {
        const char* peer;
        const char* user;
        const char* password;
        int answer;
    } rows[] = {
        {"127.0.0.2", "bob", "guess-1", 101},
        {"127.0.0.2", "bob", "guess-2", 101},
        {"127.0.0.2", "bob", MDServerProcess::kOtherPassword, 101},
        // Failures elsewhere do not hold the user off: bob at his own address logs on at once.
        {"127.0.0.1", "bob", MDServerProcess::kOtherPassword, 0},
        {"127.0.0.2", "carol", "guess-3", 101},
        {"127.0.0.2", "dave", "guess-4", 101},
        {"127.0.0.2", "alice", "guess-5", 101}, // the fourth failure: still within the grace
        {"127.0.0.2", "erin", "guess-6", 101},
        // The address waits now, but not root's name there: held until the wait is over, then
        // checked.
        {"127.0.0.2", "root", MDServerProcess::kAdminPassword, 0},
        {"127.0.0.1", "root", MDServerProcess::kAdminPassword, 0},
        {"127.0.0.3", "frank", "guess-7", 101},
        {"127.0.0.3", "root", MDServerProcess::kAdminPassword, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.peer) + " " + r.user + " " + r.password);
        EXPECT_EQ(logonFrom(port, r.peer, r.user, r.password), r.answer);
    }
    // The wait at the guessing address ends too, and bob is let in there again.
    EXPECT_TRUE(eventually([&] {
        return logonFrom(port, "127.0.0.2", "bob", MDServerProcess::kOtherPassword) == 0;
    }));
    const std::string log = server.log();
    EXPECT_NE(log.find("failed logon of \"bob\" from 127.0.0.2 (1 in a row)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("logon of \"bob\" from 127.0.0.2 refused unchecked"), std::string::npos);
    EXPECT_EQ(log.find("logon of \"bob\" from 127.0.0.1 refused unchecked"), std::string::npos);
    EXPECT_NE(log.find("failed logon of \"erin\" from 127.0.0.2 (1 in a row)"), std::string::npos);
    EXPECT_NE(log.find("logon of \"root\" from 127.0.0.2 held for"), std::string::npos);
    EXPECT_EQ(log.find("guess-"), std::string::npos);
    EXPECT_EQ(log.find(MDServerProcess::kOtherPassword), std::string::npos);
}

// 100 clients update one item at once, each against the count it read: the final change
// count is the number of updates acknowledged, and no two acknowledged the same count.
TEST_F(Server, ConcurrentUpdatesOfOneItemLoseNothing) {
    MDServerProcess server;
    constexpr int kClients = 100;
    std::vector<IMDServicePtr> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(logon(server, MDServerProcess::kUser, MDServerProcess::kPassword));
        ASSERT_TRUE(clients.back());
    }
    MDDataPtr item;
    ASSERT_EQ(clients[0]->create("ColorBook", item).errorID, 0);
    const std::string id = idOf(item);
    std::vector<int> counts(kClients, -1), answers(kClients, -1);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            MDDataPtr mine = fetch(clients[i], id);
            ++ready;
            while (ready < kClients)
                std::this_thread::yield();
            answers[i] = clients[i]->update(mine).errorID;
            if (answers[i] == 0)
                mine->getChangeCount(counts[i]);
        });
    for (std::thread& t : threads)
        t.join();
    std::set<int> acknowledged;
    int acks = 0;
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(answers[i] == 0 || answers[i] == 107) << answers[i];
        if (answers[i] == 0) {
            ++acks;
            EXPECT_TRUE(acknowledged.insert(counts[i]).second) << "count " << counts[i];
        }
    }
    ASSERT_GE(acks, 1);
    int final = -1;
    ASSERT_EQ(clients[0]->getChangeCount("ColorBook", id, final).errorID, 0);
    EXPECT_EQ(final, acks);
    EXPECT_EQ(*acknowledged.rbegin(), final);
}

// 200 clients creating at once: every item is there and SQLite finds the file sound.
TEST_F(Server, TwoHundredClientsCreatingAtOnceLeaveASoundStore) {
    MDServerProcess server;
    constexpr int kClients = 200;
    std::vector<IMDServicePtr> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(logon(server, MDServerProcess::kUser, MDServerProcess::kPassword));
        ASSERT_TRUE(clients.back());
    }
    std::vector<int> answers(kClients, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            MDDataPtr item;
            answers[i] = clients[i]->create("ColorBook", item).errorID;
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(answers[i], 0) << i;
    std::vector<MDDataPtr> all;
    ASSERT_EQ(clients[0]->query("ColorBook", all).errorID, 0);
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kClients));
    std::string out;
    const std::string check = "/usr/bin/python3 -c \"import sqlite3,sys; "
                              "print(sqlite3.connect(sys.argv[1]).execute("
                              "'PRAGMA integrity_check').fetchone()[0])\" " +
                              server.storePath().string();
    ASSERT_EQ(fptest::runCommand(check, &out), 0) << out;
    EXPECT_EQ(out, "ok\n");
}

// Nested and huge input is refused at its bound with the fault the interface has for
// malformed input: tickets (never parsed unless short), items, queries, the client
// information, the SOAP body itself and a body past the size bound. Each is refused by a scan
// that stops at the bound; without the bounds the million-level texts below cost the parsers
// minutes, so each answer is also awaited for at most two seconds, a margin of 40 over the
// 50 ms a refusal takes on a loaded machine.
TEST_F(Server, NestedAndHugeInputIsRefusedAtItsBound) {
    MDServerProcess server;
    IMDServicePtr alice = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
    ASSERT_TRUE(alice);
    MDDataPtr item;
    ASSERT_EQ(alice->create("ColorBook", item).errorID, 0);
    // The session's ticket as the client holds it.
    const std::string ticket =
        "<SessionTicket GUID=\"" + alice.as<MDService>()->uniqueURLPath() + "\"/>";
    auto nested = [](const std::string& root, std::size_t depth) {
        std::string text = "<" + root + " ID=\"x\">";
        for (std::size_t i = 0; i < depth; ++i)
            text += "<a>";
        for (std::size_t i = 0; i < depth; ++i)
            text += "</a>";
        return text + "</" + root + ">";
    };
    const std::string deep = nested("SessionTicket", 1000000);
    const std::string deepItem = "<ColorBook ID=\"" + idOf(item) + "\" ChangeCount=\"0\">" +
                                 nested("x", 1000000) + "</ColorBook>";
    std::string wideItem = "<ColorBook ID=\"" + idOf(item) + "\"";
    for (int i = 0; i < 1100000; ++i)
        wideItem += " a" + std::to_string(i) + "=''";
    wideItem += "/>";
    const std::string deepQuery = "<XMLQuery Version=\"1.1\">" + nested("AttributeQuery", 100000) +
                                  "</XMLQuery>";
    std::string deepBody = "<impl:getVersion>";
    for (int i = 0; i < 1000000; ++i)
        deepBody += "<a>";
    for (int i = 0; i < 1000000; ++i)
        deepBody += "</a>";
    deepBody += "</impl:getVersion>";
    auto record = [](const std::string& content) {
        return "<changedData xsi:type=\"impl:XMLData\">" +
               fptest::textElement("dataTypeID", "ColorBook") +
               fptest::base64Element("XMLContent", content) + "</changedData>";
    };
    struct Case {
        const char* what;
        std::string body;
        int status;
        int fault; // the server's error number; 0: a fault without one, or none
    } cases[] = {
        {"a ticket nested a million levels",
         fptest::soapCall("getServiceStatus", fptest::base64Element("sessionTicket", deep)), 500,
         102},
        {"an item nested a million levels",
         fptest::soapCall("updateOne",
                          record(deepItem) + fptest::base64Element("sessionTicket", ticket)),
         500, 103},
        {"an item of a million attributes",
         fptest::soapCall("updateOne",
                          record(wideItem) + fptest::base64Element("sessionTicket", ticket)),
         500, 103},
        {"a query nested 100,000 levels",
         fptest::soapCall("query", fptest::textElement("dataTypeID", "ColorBook") +
                                       fptest::base64Element("query", deepQuery) +
                                       fptest::base64Element("sessionTicket", ticket)),
         500, 103},
        {"client information nested a million levels",
         fptest::soapCall("logonMDS",
                          fptest::base64Element("clientInfoStream", nested("clientinfo", 1000000)) +
                              fptest::textElement("userName", MDServerProcess::kUser) +
                              fptest::textElement("password", MDServerProcess::kPassword)),
         500, 103},
        // Unknown elements are skipped in one pass, however deep: the call is answered.
        {"a body nested a million levels", fptest::envelope(deepBody), 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const fptest::HttpAnswer a =
            fptest::httpPost(server.port(), fptest::kDataServicePath, c.body);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(fptest::faultNumber(a), c.fault);
        // Sending the text itself is given a millisecond per ten kilobytes on top.
        EXPECT_LT(took, std::chrono::seconds(2) + std::chrono::milliseconds(c.body.size() / 10000));
    }
    // A body past the size bound is refused from its head, before a byte of it is read.
    const int fd = fptest::connectFrom(server.port());
    fptest::sendAll(fd, std::string("POST ") + fptest::kDataServicePath +
                            " HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " +
                            std::to_string(17u << 20) + "\r\n\r\n");
    const std::string answer = fptest::readUntilClosed(fd, 60000);
    close(fd);
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 413"), 0) << answer;
    // The item is as it was, and the server serves on.
    MDDataPtr again = fetch(alice, idOf(item));
    ASSERT_TRUE(again);
    int count = -1;
    EXPECT_TRUE(again->getChangeCount(count));
    EXPECT_EQ(count, 0);
}

// getByIDList names at most the server's bound of IDs: a longer list is refused whole with its
// own fault, before the store looks any of them up; within the bound the items come back.
TEST_F(Server, AnIDListBeyondTheBoundIsRefusedWithItsFault) {
    MDServerProcess server({"--max-ids", "50"});
    IMDServicePtr alice = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
    ASSERT_TRUE(alice);
    MDDataPtr item;
    ASSERT_EQ(alice->create("ColorBook", item).errorID, 0);
    const std::string id = idOf(item);
    auto list = [&](int n) {
        std::string text = id;
        for (int i = 1; i < n; ++i)
            text += " missing-" + std::to_string(i);
        return text;
    };
    struct Case {
        int ids;
        int error;         // errorID of the client's answer
        std::size_t items; // items returned
    } cases[] = {{1, 0, 1}, {50, 0, 1}, {51, 110, 0}, {400000, 110, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        std::vector<MDDataPtr> items;
        const MDS_SERVICE_ERROR e = alice->getByIDList("ColorBook", list(c.ids), items);
        EXPECT_EQ(e.errorID, c.error) << e.errorText << " " << e.detailText;
        EXPECT_EQ(items.size(), c.items);
        if (c.error) {
            EXPECT_NE((e.errorText + e.detailText).find("the ID list names more than 50 IDs"),
                      std::string::npos)
                << e.errorText << " " << e.detailText;
        }
    }
}

// A session's listener URL must be its own path ("/MDS/", its GUID, the type) on a notify
// host: naming another session's path, which that session's receiver would take from this
// server, is refused, and the other session hears nothing of it.
TEST_F(Server, ListenersAreTakenOnlyForTheCallersOwnSessionPath) {
    MDServerProcess server({"--logon-delay", "1:1"});
    IMDServicePtr alice = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
    IMDServicePtr bob = logon(server, MDServerProcess::kOtherUser, MDServerProcess::kOtherPassword);
    ASSERT_TRUE(alice && bob);
    std::string bobListener;
    ASSERT_EQ(bob->addChangeListener("ColorBook", onServerChange, bobListener, OwnEvents::Delivered)
                  .errorID,
              0);
    const std::string base = MDSHttpServer::Instance()->getURL();
    const std::string aliceGUID = alice.as<MDService>()->uniqueURLPath();
    const std::string bobGUID = bob.as<MDService>()->uniqueURLPath();
    ASSERT_EQ(bobListener, base + "/MDS/" + bobGUID + "/ColorBook");
    struct Case {
        const char* what;
        std::string url;
        int error;
    } cases[] = {
        {"bob's path", base + "/MDS/" + bobGUID + "/ColorBook", 109},
        {"bob's path by another name of the host",
         "http://localhost:" + std::to_string(MDSHttpServer::Instance()->getPort()) + "/MDS/" +
             bobGUID + "/ColorBook",
         109},
        {"bob's path for another type", base + "/MDS/" + bobGUID + "/ColorBookOrder", 109},
        {"no session's path", base + "/MDS/silent/ColorBook", 109},
        {"alice's path up and into bob's",
         base + "/MDS/" + aliceGUID + "/../" + bobGUID + "/ColorBook", 109},
        {"alice's path for another type", base + "/MDS/" + aliceGUID + "/ColorBookOrder", 109},
        {"alice's path with a query", base + "/MDS/" + aliceGUID + "/ColorBook?x=1", 109},
        {"alice's own path on another host", "http://192.0.2.1:9/MDS/" + aliceGUID + "/ColorBook",
         106},
        {"alice's own path", base + "/MDS/" + aliceGUID + "/ColorBook", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string session;
        EXPECT_EQ(alice.as<MDService>()->addChangeListener("ColorBook", c.url, session).errorID,
                  c.error);
    }
    // A change by alice reaches bob through his own listener only: one event, not two.
    MDDataPtr item;
    const std::size_t before = eventCount();
    ASSERT_EQ(alice->create("ColorBook", item).errorID, 0);
    const std::string id = idOf(item);
    ASSERT_EQ(alice->update(item).errorID, 0);
    ASSERT_TRUE(waitForWrite(id, before));
    MDDataPtr marker;
    ASSERT_EQ(bob->create("ColorBook", marker).errorID, 0);
    ASSERT_EQ(bob->update(marker).errorID, 0);
    ASSERT_TRUE(waitForWrite(idOf(marker), before));
    std::lock_guard<std::mutex> g(notified().mutex);
    std::size_t writes = 0;
    for (std::size_t i = before; i < notified().events.size(); ++i)
        writes += notified().events[i].getID() == id && notified().events[i].isWrite();
    EXPECT_EQ(writes, 1u);
}

// 120 connections from 127.0.0.2 that send nothing or half a head hold no worker: with four
// workers, clients at 127.0.0.1 are all served meanwhile.
TEST_F(Server, IdleAndTricklingPeersDoNotStarveOthers) {
    MDServerProcess server({"--workers", "4"});
    std::vector<int> held;
    for (int i = 0; i < 120; ++i) {
        const int fd = fptest::connectFrom(server.port(), "127.0.0.2");
        ASSERT_GE(fd, 0);
        if (i % 2)
            fptest::sendAll(fd, "POST /MasterDataService-J/services/XMLService HTTP/1.1\r\nCont");
        held.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (std::size_t i = 1; i < held.size(); i += 2)
                fptest::sendAll(held[i], "e");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::vector<int> answers;
    std::mutex mutex;
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&] {
            IMDServicePtr s = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
            for (int i = 0; i < 10; ++i) {
                int version = 0;
                const int id = s ? s.as<MDService>()->getVersion(version).errorID : -1;
                std::lock_guard<std::mutex> g(mutex);
                answers.push_back(id);
            }
        });
    for (std::thread& t : clients)
        t.join();
    done = true;
    trickle.join();
    for (int fd : held)
        close(fd);
    ASSERT_EQ(answers.size(), 40u);
    for (int a : answers)
        EXPECT_EQ(a, 0);
}

// A peer past its share: with a share of 8, the 22 connections after the first 8 are turned
// away (503) while those 8 stay open, and another peer is served meanwhile. A connection that
// sends half a head gets 408 once its deadline has passed; a silent one is closed unanswered.
TEST_F(Server, APeerHoldsNoMoreThanItsShareAndHeadsHaveDeadlines) {
    {
        MDServerProcess server({"--peer-connections", "8", "--head-timeout", "600000"});
        std::vector<int> fds;
        for (int i = 0; i < 30; ++i)
            fds.push_back(fptest::connectFrom(server.port(), "127.0.0.2"));
        std::vector<std::string> answers(fds.size());
        std::vector<bool> closed(fds.size(), false);
        auto closedCount = [&] {
            int n = 0;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!closed[i]) {
                    bool gone = false;
                    answers[i] += fptest::readUntilClosed(fds[i], 0, &gone);
                    closed[i] = gone;
                }
                n += closed[i];
            }
            return n;
        };
        EXPECT_TRUE(eventually([&] { return closedCount() >= 22; }));
        EXPECT_EQ(closedCount(), 22);
        int refused = 0;
        for (std::size_t i = 0; i < fds.size(); ++i)
            refused += answers[i].compare(0, 12, "HTTP/1.1 503") == 0;
        // Those closed to make room for newcomers (once a second old) go unanswered.
        EXPECT_GE(refused, 1);
        IMDServicePtr other = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
        EXPECT_TRUE(other);
        for (int fd : fds)
            close(fd);
    }
    MDServerProcess server({"--head-timeout", "300"});
    const int half = fptest::connectFrom(server.port(), "127.0.0.2");
    const int silent = fptest::connectFrom(server.port(), "127.0.0.2");
    fptest::sendAll(half, "POST /MasterDataService-J/services/XMLService HTTP/1.1\r\nHost");
    bool closed = false;
    EXPECT_EQ(fptest::readUntilClosed(half, 60000, &closed).compare(0, 12, "HTTP/1.1 408"), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(fptest::readUntilClosed(silent, 60000, &closed), "");
    EXPECT_TRUE(closed);
    close(half);
    close(silent);
}

// Three listeners that take the post and never answer: a write is not held up by them (the
// old synchronous notices held each write 10 s per listener, 30 s here, so 20 s is the
// generous bound; a background notice takes milliseconds), a live listener still gets every
// change, and the silent ones are dropped after their failures.
TEST_F(Server, SilentListenersHoldUpNobodyAndAreDropped) {
    MDServerProcess server;
    IMDServicePtr alice = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
    ASSERT_TRUE(alice);
    struct Silent {
        int fd = -1;
        int port = 0;
    } silent[3];
    for (Silent& s : silent) {
        s.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        listen(s.fd, 64);
        socklen_t n = sizeof a;
        getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &n);
        s.port = ntohs(a.sin_port);
        std::string session;
        ASSERT_EQ(alice.as<MDService>()
                      ->addChangeListener("ColorBook",
                                          "http://127.0.0.1:" + std::to_string(s.port) +
                                              "/MDS/" + alice.as<MDService>()->uniqueURLPath() +
                                              "/ColorBook",
                                          session)
                      .errorID,
                  0);
    }
    // The live listener is named by "localhost", which may resolve to ::1 before 127.0.0.1.
    MDSSettings::setReceiverAdvertisedHost("localhost");
    std::string live;
    ASSERT_EQ(
        alice->addChangeListener("ColorBook", onServerChange, live, OwnEvents::Delivered).errorID,
        0);
    EXPECT_EQ(live.compare(0, 17, "http://localhost:"), 0) << live;
    MDDataPtr item;
    ASSERT_EQ(alice->create("ColorBook", item).errorID, 0);
    const std::string id = idOf(item);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::size_t before = eventCount();
        std::atomic<int> answer{-1};
        std::thread write([&] { answer = alice->update(item).errorID; });
        const bool returned = eventually([&] { return answer != -1; }, std::chrono::seconds(20));
        write.join();
        EXPECT_TRUE(returned);
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(waitForWrite(id, before));
    }
    EXPECT_TRUE(eventually([&] {
        const std::string log = server.log();
        std::size_t n = 0;
        for (std::size_t p = log.find("dropped after repeated failures"); p != std::string::npos;
             p = log.find("dropped after repeated failures", p + 1))
            ++n;
        return n == 3;
    }));
    for (Silent& s : silent)
        close(s.fd);
}

// SIGTERM with requests inside their handlers, idle and trickling connections open: the
// server is gone well within its second (awaited here for up to 20 s, a margin of 20, so a
// loaded machine cannot fail it; the old server took longer than 25 s), and every request in
// hand ends with an answer or a closed connection.
TEST_F(Server, SigtermStopsItEvenMidRequest) {
    MDServerProcess server({"--slow", "getVersion:600000"});
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(fptest::connectFrom(server.port(), "127.0.0.2"));
        if (i % 2)
            fptest::sendAll(held.back(), "POST / HTTP/1.1\r\n");
    }
    std::vector<std::thread> inside;
    std::atomic<int> ended{0};
    for (int i = 0; i < 6; ++i)
        inside.emplace_back([&] {
            fptest::httpPost(server.port(), fptest::kDataServicePath,
                             fptest::soapCall("getVersion", ""));
            ++ended;
        });
    ASSERT_TRUE(eventually([&] {
        const std::string log = server.log();
        std::size_t n = 0;
        for (std::size_t p = log.find("holding getVersion"); p != std::string::npos;
             p = log.find("holding getVersion", p + 1))
            ++n;
        return n == 6;
    }));
    kill(server.pid(), SIGTERM);
    EXPECT_TRUE(eventually([&] { return server.ended(); }, std::chrono::seconds(20)));
    EXPECT_EQ(server.waitForExit(), 0);
    for (std::thread& t : inside)
        t.join();
    EXPECT_EQ(ended, 6);
    for (int fd : held)
        close(fd);
}

// Others' wrong passwords at an address keep a right one there out no longer than the wait
// they earned the address (at most the longest delay, 2 s here): carol, dave and erin each fail
// once at 127.0.0.2 (two failures are its grace), and bob's right password there, which the
// old server refused unchecked, is held until the address's wait is over and let in; his own
// wrong password then counts against him as before.
TEST_F(Server, ARightPasswordAtAnAddressWhereOthersFailIsLetInWithinTheBound) {
    MDServerProcess server({"--logon-delay", "1000:2000:2"});
    const int port = server.port();
    for (const char* name : {"carol", "dave", "erin"})
        EXPECT_EQ(logonFrom(port, "127.0.0.2", name, "guess"), 101) << name;
    EXPECT_EQ(logonFrom(port, "127.0.0.2", "bob", MDServerProcess::kOtherPassword), 0);
    EXPECT_EQ(logCount(server, "logon of \"bob\" from 127.0.0.2 held for"), 1u) << server.log();
    EXPECT_EQ(logonFrom(port, "127.0.0.2", "bob", "bob-guess"), 101);
    EXPECT_EQ(logonFrom(port, "127.0.0.2", "bob", MDServerProcess::kOtherPassword), 101);
    EXPECT_EQ(logCount(server, "logon of \"bob\" from 127.0.0.2 refused unchecked"), 1u)
        << server.log();
}

// Clients at one address spraying wrong passwords for names of their own, 4 and then 16 at
// once over their own sockets, keep no other user there out: each of bob's right logons from
// that address is let in (the old server, whose few places for held attempts the sprayers
// filled, refused most unchecked), each after a wait of at most the longest delay (400 ms
// here), and the sprayers' names wait on.
TEST_F(Server, SprayersAtAnAddressKeepNoOtherUserThereOutPastTheLongestDelay) {
    for (int sprayers : {4, 16}) {
        SCOPED_TRACE(std::to_string(sprayers) + " sprayers");
        MDServerProcess server({"--logon-delay", "100:400:2"});
        const int port = server.port();
        std::atomic<bool> stop{false};
        std::atomic<int> sprayed{0};
        std::vector<std::thread> spray;
        for (int i = 0; i < sprayers; ++i)
            spray.emplace_back([&, i] {
                // Bounded: a thousand tries each at most, and the end of bob's logons.
                for (int k = 0; k < 1000 && !stop; ++k) {
                    logonFrom(port, "127.0.0.2",
                              "sprayer" + std::to_string(i) + "-" + std::to_string(k), "guess");
                    ++sprayed;
                }
            });
        // The address waits once the sprayers are past its grace.
        EXPECT_TRUE(eventually([&] { return logCount(server, "held for") > 0; }));
        int letIn = 0;
        for (int n = 0; n < 10; ++n)
            letIn += logonFrom(port, "127.0.0.2", "bob", MDServerProcess::kOtherPassword) == 0;
        stop = true;
        for (std::thread& t : spray)
            t.join();
        EXPECT_EQ(letIn, 10) << server.log();
        EXPECT_EQ(logCount(server, "logon of \"bob\" from 127.0.0.2 refused unchecked"), 0u);
        // Each of bob's logons waited once at most, never past the longest delay.
        const std::string log = server.log();
        const std::string held = "logon of \"bob\" from 127.0.0.2 held for ";
        std::size_t waits = 0;
        for (std::size_t p = log.find(held); p != std::string::npos;
             p = log.find(held, p + 1), ++waits)
            EXPECT_LE(std::stoi(log.substr(p + held.size())), 400) << log.substr(p, 80);
        EXPECT_LE(waits, 10u);
        EXPECT_GT(sprayed, sprayers);
    }
}

// A session ends on logoff (the client's, when its service ends, and a raw one), once it has
// been idle for the idle time, and when its user opens more than the bound: the user's least
// recently used sessions go first. An ended session's ticket is refused (102).
TEST_F(Server, SessionsEndOnLogoffWhenIdleAndPastTheUsersBound) {
    {
        MDServerProcess server({"--user-sessions", "3"});
        const int port = server.port();
        IMDServicePtr alice = logon(server, MDServerProcess::kUser, MDServerProcess::kPassword);
        ASSERT_TRUE(alice);
        std::string status;
        EXPECT_EQ(alice->getServiceStatus(status).errorID, 0);
        alice.reset();
        EXPECT_EQ(logCount(server, "session of \"alice\" from 127.0.0.1 ended: logoff"), 1u)
            << server.log();
        const std::string raw = ticketFrom(port, "alice", MDServerProcess::kPassword);
        ASSERT_FALSE(raw.empty());
        EXPECT_EQ(statusWith(port, raw), 0);
        const fptest::HttpAnswer off = fptest::httpPost(
            port, fptest::kDataServicePath, fptest::soapCall("logoffMDS", ticketElement(raw)));
        EXPECT_EQ(off.status, 200) << off.text;
        EXPECT_EQ(statusWith(port, raw), 102);
        // Five logons of bob: the fourth ends the first; the second, used before the fifth,
        // outlives the third, which the fifth ends.
        std::vector<std::string> tickets;
        for (int i = 0; i < 5; ++i) {
            if (i == 4) {
                EXPECT_EQ(statusWith(port, tickets[1]), 0);
            }
            tickets.push_back(ticketFrom(port, "bob", MDServerProcess::kOtherPassword));
            ASSERT_FALSE(tickets.back().empty());
        }
        const int expected[] = {102, 0, 102, 0, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(statusWith(port, tickets[static_cast<std::size_t>(i)]), expected[i]) << i;
        EXPECT_EQ(logCount(server, "session of \"bob\" from 127.0.0.1 ended: its user opened 3 "
                                   "sessions after it"),
                  2u)
            << server.log();
        // Other users' sessions are not counted against bob.
        EXPECT_EQ(statusWith(port, ticketFrom(port, "root", MDServerProcess::kAdminPassword)), 0);
    }
    MDServerProcess server({"--session-idle", "1"});
    const int port = server.port();
    const std::string idle = ticketFrom(port, "alice", MDServerProcess::kPassword);
    ASSERT_FALSE(idle.empty());
    // Asking with the ticket would use it: bob's logons, which end idle sessions, are the
    // probe until the log tells of alice's end.
    EXPECT_TRUE(eventually([&] {
        ticketFrom(port, "bob", MDServerProcess::kOtherPassword);
        return logCount(server, "session of \"alice\" from 127.0.0.1 ended: idle") == 1;
    }));
    EXPECT_EQ(statusWith(port, idle), 102);
    EXPECT_EQ(logCount(server, "session of \"alice\" from 127.0.0.1 ended: idle"), 1u)
        << server.log();
}

// A create that carries a request ID is carried out once per session: sent again byte for byte
// (a replay, or a repeat after a lost answer) it is answered with the same item, and the store
// holds one; creates without an ID, and the same ID in another session, each make their own.
TEST_F(Server, AReplayedCreateMakesNoSecondRecord) {
    MDServerProcess server;
    const int port = server.port();
    const std::string ticket = ticketFrom(port, "alice", MDServerProcess::kPassword);
    const std::string other = ticketFrom(port, "bob", MDServerProcess::kOtherPassword);
    ASSERT_FALSE(ticket.empty());
    ASSERT_FALSE(other.empty());
    auto create = [&](const std::string& t, const std::string& id) {
        const fptest::HttpAnswer a = fptest::httpPost(
            port, fptest::kDataServicePath,
            fptest::soapCall("create", fptest::textElement("dataTypeID", "ColorBook") +
                                           fptest::textElement("dataVersion", "1.0") +
                                           ticketElement(t)),
            "", "text/xml; charset=utf-8", id.empty() ? "" : "X-Request-ID: " + id + "\r\n");
        // The new item's ID, as its content (base64 in the answer) carries it.
        const std::size_t at = a.text.find("<XMLContent");
        if (at == std::string::npos)
            return std::string("fault ") + std::to_string(fptest::faultNumber(a));
        const std::size_t start = a.text.find('>', at) + 1;
        return a.text.substr(start, a.text.find('<', start) - start);
    };
    const std::string first = create(ticket, "7f3a91c2");
    ASSERT_EQ(first.rfind("fault", 0), std::string::npos) << first;
    EXPECT_EQ(create(ticket, "7f3a91c2"), first);
    EXPECT_EQ(create(ticket, "7f3a91c2"), first);
    const std::string otherSession = create(other, "7f3a91c2");
    const std::string plain1 = create(ticket, ""), plain2 = create(ticket, "");
    for (const std::string& made : {otherSession, plain1, plain2}) {
        EXPECT_EQ(made.rfind("fault", 0), std::string::npos) << made;
        EXPECT_NE(made, first);
    }
    EXPECT_NE(plain1, plain2);
    IMDServicePtr root = logon(server, MDServerProcess::kAdmin, MDServerProcess::kAdminPassword);
    ASSERT_TRUE(root);
    std::vector<MDDataPtr> books;
    ASSERT_EQ(root->query("ColorBook", books).errorID, 0);
    EXPECT_EQ(books.size(), 4u);
    EXPECT_EQ(logCount(server, "request \"7f3a91c2\" of \"alice\" came again"), 2u) << server.log();
    // The client's own create goes through as before.
    MDDataPtr made;
    ASSERT_EQ(root->create("ColorBook", made).errorID, 0);
    ASSERT_EQ(root->query("ColorBook", books).errorID, 0);
    EXPECT_EQ(books.size(), 5u);
}

// Password keys are scrypt at the store's work factor (Python's hashlib derives the same key
// from the password and the record's salt and parameters), the factor stays with the store,
// and the data folder, the store and its journal are their owner's only. A store of salted
// SHA-256 digests (written by Python as the server wrote them before) has its users-file
// passwords made anew when the file is read, and a password changed on the server anew at its
// next right logon, not at a wrong one.
TEST_F(Server, PasswordsAreScryptKeysInAStoreOnlyItsOwnerReads) {
    fptest::TempDir dir;
    const std::filesystem::path data = dir / "data";
    const std::filesystem::path store = data / "masterdata.sqlite";
    // Each user's record: kind, and whether hashlib finds its password's key in it.
    const std::string probe = R"(
import sqlite3, hashlib, sys
passwords = dict(a.split('=', 1) for a in sys.argv[2:])
db = sqlite3.connect(sys.argv[1])
for name, salt, digest, kdf in db.execute('SELECT name, salt, digest, kdf FROM users ORDER BY name'):
    name, salt, digest = bytes(name).decode(), bytes(salt), bytes(digest).decode()
    kdf = bytes(kdf).decode() if kdf is not None else ''
    pw = passwords[name].encode()
    if kdf.startswith('scrypt:'):
        _, n, r, p = kdf.split(':')
        ok = hashlib.scrypt(pw, salt=salt, n=2 ** int(n), r=int(r), p=int(p), dklen=32,
                            maxmem=1 << 30).hex() == digest
    else:
        ok = hashlib.sha256(salt + pw).hexdigest() == digest
    print('%s %s %s' % (name, kdf or 'sha256', 'matches' if ok else 'differs'))
)";
    auto records = [&](const std::string& alicePassword) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(), "-c", probe, store.string(), "alice=" + alicePassword,
             std::string("bob=") + MDServerProcess::kOtherPassword,
             std::string("root=") + MDServerProcess::kAdminPassword});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        return r.out;
    };
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    {
        MDServerProcess server({"--data", data.string(), "--password-work", "12"});
        ASSERT_TRUE(logon(server, MDServerProcess::kUser, MDServerProcess::kPassword));
        EXPECT_EQ(records(MDServerProcess::kPassword),
                  "alice scrypt:12:8:1 matches\nbob scrypt:12:8:1 matches\n"
                  "root scrypt:12:8:1 matches\n");
        IMDServicePtr root =
            logon(server, MDServerProcess::kAdmin, MDServerProcess::kAdminPassword);
        ASSERT_TRUE(root);
        MDDataPtr item;
        ASSERT_EQ(root->create("ColorBook", item).errorID, 0);
        EXPECT_EQ(mode(data), 0700);
        EXPECT_EQ(mode(store), 0600);
        EXPECT_EQ(mode(store.string() + "-journal"), 0600);
    }
    {
        // The factor is the store's: a server started without one keeps it.
        MDServerProcess server({"--data", data.string(), "--logon-delay", "1:1"});
        IMDServicePtr root =
            logon(server, MDServerProcess::kAdmin, MDServerProcess::kAdminPassword);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->changeUserPassword("alice", "al1ce-changed").errorID, 0);
        EXPECT_NE(records("al1ce-changed").find("alice scrypt:12:8:1 matches"), std::string::npos);
    }
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    // The store as the server wrote it before: alice changed her password on the server, bob
    // and root have the users file's.
    const fptest::RunResult old =
        fptest::runProgram({fptest::python3(), "-c", R"(
import sqlite3, hashlib, os, sys
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE users (name BLOB PRIMARY KEY, salt BLOB, digest BLOB, role BLOB, seedsalt BLOB, seed BLOB)')
def digest(salt, pw):
    return hashlib.sha256((salt + pw).encode()).hexdigest().encode()
for name, server, filed, role in [('alice', 'al1ce-on-server', sys.argv[2], 'user'),
                                  ('bob', sys.argv[3], sys.argv[3], 'user'),
                                  ('root', sys.argv[4], sys.argv[4], 'admin')]:
    db.execute('INSERT INTO users VALUES (?, ?, ?, ?, ?, ?)',
               (name.encode(), b'0011aabb', digest('0011aabb', server), role.encode(),
                b'ccdd2233', digest('ccdd2233', filed)))
db.commit()
os.chmod(sys.argv[1], 0o644)
)",
                            store.string(), MDServerProcess::kPassword,
                            MDServerProcess::kOtherPassword, MDServerProcess::kAdminPassword});
    ASSERT_EQ(old.exitCode, 0) << old.out;
    // A wrong logon costs no wait here: the right one follows at once.
    MDServerProcess server({"--data", data.string(), "--logon-delay", "1:1"});
    EXPECT_EQ(mode(store), 0600);
    EXPECT_EQ(records("al1ce-on-server"),
              "alice sha256 matches\nbob scrypt:15:8:1 matches\nroot scrypt:15:8:1 matches\n");
    EXPECT_FALSE(logon(server, MDServerProcess::kUser, "al1ce-wrong"));
    EXPECT_NE(records("al1ce-on-server").find("alice sha256 matches"), std::string::npos);
    EXPECT_TRUE(logon(server, MDServerProcess::kUser, "al1ce-on-server"));
    EXPECT_NE(records("al1ce-on-server").find("alice scrypt:15:8:1 matches"), std::string::npos);
}

// A head past what a request of its path carries is answered 431 and the server goes on: 200 KB
// of one header line to the services (which get a few short lines), a head past the front's
// 8 MB, and more header fields than it reads; the content path takes an item of 200 KB in its
// header line.
TEST_F(Server, OversizedRequestHeadsAreAnswered431) {
    MDServerProcess server;
    const int port = server.port();
    const std::string logonBody = fptest::soapCall(
        "logonMDS", fptest::base64Element("clientInfoStream", "<clientinfo Version=\"1.0\"/>") +
                        fptest::textElement("userName", "alice") +
                        fptest::textElement("password", MDServerProcess::kPassword));
    std::string fields;
    for (int i = 0; i < 2000; ++i)
        fields += "X-Field-" + std::to_string(i) + ": x\r\n";
    struct Case {
        const char* label;
        std::string moreHead;
        int status;
    } cases[] = {
        {"200 KB line", "X-Padding: " + std::string(200 << 10, 'p') + "\r\n", 431},
        {"a head past 8 MB", "X-Padding: " + std::string((8 << 20) + (64 << 10), 'p') + "\r\n",
         431},
        {"2,000 fields", fields, 431},
        {"a few short lines", "X-Client: test\r\n", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fptest::HttpAnswer a = fptest::httpPost(port, fptest::kDataServicePath, logonBody, "",
                                                      "text/xml; charset=utf-8", c.moreHead);
        EXPECT_EQ(a.status, c.status) << a.text.substr(0, 200);
    }
    // An item of 200 KB in the content request's header reaches the content handler, which
    // refuses the made-up ticket (403), not the head.
    const int fd = fptest::connectFrom(port);
    ASSERT_GE(fd, 0);
    std::string head = "PUT /MasterDataService-J/Content/Put HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const char* h :
         {"connection: close", "MIME-Version: 1.0", "Content-type: application/octetstream",
          "Content-transfer-encoding: binary", "DataTypeID: ColorBook", "DataVersion: 1.0",
          "PrivatServerInfo: x"})
        head += std::string(h) + "\r\n";
    head += "MDData: <ColorBook ID=\"none\" Note=\"" + std::string(200 << 10, 'n') + "\"/>\r\n";
    head += "SessionTicket: <SessionTicket GUID=\"00000000000000000000000000000000\"/>\r\n";
    head += "Content-Length: 1\r\n\r\nx";
    fptest::sendAll(fd, head);
    const std::string answer = fptest::readUntilClosed(fd, 60000);
    close(fd);
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 403"), 0) << answer.substr(0, 200);
    EXPECT_TRUE(logon(server, MDServerProcess::kUser, MDServerProcess::kPassword));
}
