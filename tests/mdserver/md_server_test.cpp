// The master-data server (mdserver) as its users and outsiders meet it over real sockets of
// 127.0.0.1 (other 127.x.y.z addresses play other peers): the rights of two users and an
// administrator, failed logons slowed per caller (a name at an address) and per peer, updates
// that lose nothing, bounded work on hostile input, peers that hold connections without
// starving the others, listeners taken only for their own session's path and listeners that
// hold nobody up, ID lists within their bound, and a prompt stop on SIGTERM.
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
        ASSERT_EQ(MDServiceAccess::init(false).errorID, 0);
    }
    void TearDown() override {
        while (MDServiceAccess::initCount() > 0)
            MDServiceAccess::deinit(false);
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
    ASSERT_EQ(bob->addChangeListener("ColorBook", onServerChange, bobListener, true).errorID, 0);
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
    MDSHttpServer::Instance()->registerCallBack("ColorBook", onServerChange, bobListener, true,
                                                "127.0.0.1");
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
// while other addresses go on. Tries within a wait are refused unchecked, so even the right
// password is turned away until the wait is over.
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
        {"127.0.0.2", "root", MDServerProcess::kAdminPassword, 101},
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
    EXPECT_NE(log.find("logon of \"root\" from 127.0.0.2 refused unchecked"), std::string::npos);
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
    ASSERT_EQ(bob->addChangeListener("ColorBook", onServerChange, bobListener, true).errorID, 0);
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
    ASSERT_EQ(alice->addChangeListener("ColorBook", onServerChange, live, true).errorID, 0);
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
