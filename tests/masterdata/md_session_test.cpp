// A whole session against our own server (mdserver): the service access, every client call of
// the data and management services through MDService, content up and down, listeners notified
// across deinit and init, injected faults, and a log that keeps the secrets out.
#include "masterdata/md_color_book.h"
#include "masterdata/md_query.h"
#include "masterdata/md_service.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_change_event.h"
#include "masterdata/mds_http_server.h"
#include "masterdata/mds_settings.h"

#include "infra/trace_recorder.h"
#include "masterdata/md_server_peer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

using fptest::MDServerProcess;

namespace {

// The mutex guards events, which the listener fills and waitFor reads. Nothing empties the list
// between tests, so events are told apart by item ID and not by position or count.
struct Notified {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MDSChangeEvent> events;
};
// The listener is a plain C function that gets no context pointer, so it needs a store it can
// reach by itself. A static one also outlives each fixture, in case an event arrives late.
Notified& notified() {
    static Notified n;
    return n;
}

// Copies the events while holding the lock, so nothing refers to the caller's array after the
// return. The waiting test is woken once per batch.
extern "C" void onChange(int count, MDSChangeEvent* events) {
    std::lock_guard<std::mutex> g(notified().mutex);
    for (int i = 0; i < count; ++i)
        notified().events.push_back(events[i]);
    notified().changed.notify_all();
}

// Waits for an event of the item with that id (a deletion when asked for).
MDSChangeEvent waitFor(const std::string& id, bool deletion = false) {
    std::unique_lock<std::mutex> lock(notified().mutex);
    MDSChangeEvent found;
    // The condition is tested before the first wait, so an event that came earlier is found too.
    // There is no time limit: the call blocks until a match arrives.
    notified().changed.wait(lock, [&] {
        // The oldest match wins. With deletion false, deletions are passed over, so for an item
        // created and later updated this returns the creation.
        for (const MDSChangeEvent& e : notified().events)
            if (e.getID() == id && e.isDelete() == deletion) {
                found = e;
                return true;
            }
        return false;
    });
    return found;
}

// Brings the service access up before each test and down after it. The receiver's host, ports and
// dispatcher cycle are set before init, so that it starts with them.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        MDSSettings::setReceiverAdvertisedHost("127.0.0.1");
        // A short cycle keeps the waits for notifications brief; TearDown goes back to 2000.
        MDSSettings::setDispatcherCycleMs(20);
        fptest::useFreeReceiverPorts();
        ASSERT_EQ(MDServiceAccess::init(MDServiceAccess::XMLParser::Left).errorID, 0);
    }
    void TearDown() override {
        // init is counted, and a test may have called init or deinit itself, so this loops until
        // the count is zero. Only then are the receiver's settings changed back.
        while (MDServiceAccess::initCount() > 0)
            MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left);
        MDSSettings::setDispatcherCycleMs(2000);
        MDSSettings::setReceiverPortRange(31273, 31306);
        MDSSettings::setReceiverAdvertisedHost("");
    }
    // Returns an empty handle when the logon fails. The reason is passed on only if the caller
    // gave a place for it.
    IMDServicePtr logon(const MDServerProcess& server, MDS_SERVICE_ERROR* error = nullptr,
                        const char* user = MDServerProcess::kUser,
                        const char* password = MDServerProcess::kPassword) {
        IMDServicePtr service;
        const MDS_SERVICE_ERROR e = MDServiceAccess::getService(
            "127.0.0.1", server.port(), user, password, "KRVS:Folioprep21", service);
        if (error)
            *error = e;
        return service;
    }
};

} // namespace

TEST_F(Session, EveryCallAgainstOurServer) {
    fptest::TraceRecorder trace{0x3FFF};
    // Failed password checks barely slow down here; the guard's delays have their own test.
    MDServerProcess server({"--logon-delay", "1:1"});
    IMDServicePtr service = logon(server);
    ASSERT_TRUE(service);
    // The ticket, the URL path and the content transfers are used through the concrete class, so
    // the test keeps this pointer beside the interface handle. It is valid only as long as service
    // holds the object.
    MDService* md = service.as<MDService>();
    ASSERT_TRUE(md && md->hasTicket());
    const std::string guid = md->uniqueURLPath();
    ASSERT_FALSE(guid.empty());

    // Listener first, so the changes below are notified.
    std::string session;
    // The changes below are made by this very session. With its own events skipped, waitFor would
    // block on the first create.
    ASSERT_EQ(
        service->addChangeListener("ColorBook", onChange, session, OwnEvents::Delivered).errorID,
        0);
    // The session text includes the GUID path and the data type. It is also what
    // removeChangeListener takes at the end.
    EXPECT_NE(session.find("/MDS/" + guid + "/ColorBook"), std::string::npos);

    MDDataPtr book;
    ASSERT_EQ(service->create("ColorBook", book).errorID, 0);
    ASSERT_TRUE(book.as<MDColorBook>());
    std::string id;
    ASSERT_TRUE(book->getID(id));
    const MDSChangeEvent created = waitFor(id);
    EXPECT_TRUE(created.isCreate());
    EXPECT_TRUE(created.isOwnEvent());
    EXPECT_EQ(created.getServerHostName(), "127.0.0.1");

    auto* cb = book.as<MDColorBook>();
    // Setters and addColor change the local document only. The server learns of the name and the
    // color with the update below.
    cb->setName("Pantone Solid");
    MDS_SERVICE_ERROR e;
    MDElementPtr color;
    cb->addColor(e, color);
    ASSERT_TRUE(color.as<MDColor>());
    color.as<MDColor>()->setName("Red 032");
    color.as<MDColor>()->setLab({50, 70, 40});
    ASSERT_EQ(service->update(book).errorID, 0);
    int changes = -1;
    // Reads the count from the local item, which shows that update brought the server's new state
    // back into the handle. The call after it asks the server itself.
    ASSERT_TRUE(book->getChangeCount(changes));
    EXPECT_EQ(changes, 1);
    int count = -1;
    EXPECT_EQ(service->getChangeCount("ColorBook", id, count).errorID, 0);
    EXPECT_EQ(count, 1);

    MDDataPtr again;
    ASSERT_EQ(service->getByID("ColorBook", id, again).errorID, 0);
    std::string name;
    ASSERT_TRUE(again && again->getAttribute("Name", name));
    EXPECT_EQ(name, "Pantone Solid");
    // Starts as a valid handle to show that an unknown ID resets it. Not finding an item is no
    // error, so callers must test the handle and not just errorID.
    MDDataPtr none = again;
    EXPECT_EQ(service->getByID("ColorBook", "nothing", none).errorID, 0);
    EXPECT_FALSE(none);

    std::vector<MDDataPtr> more;
    ASSERT_EQ(service->create("ColorBook", 2, more).errorID, 0);
    ASSERT_EQ(more.size(), 2u);
    MDDataPtr copy;
    ASSERT_EQ(service->copy(book, copy).errorID, 0);
    std::string copyID;
    ASSERT_TRUE(copy && copy->getID(copyID));
    EXPECT_NE(copyID, id);

    std::vector<MDDataPtr> found;
    ASSERT_EQ(
        service
            ->query("ColorBook", MDQueryPtr(new MDAttributeQuery("Name", "Pantone Solid")), found)
            .errorID,
        0);
    EXPECT_EQ(found.size(), 2u); // the book and its copy
    ASSERT_EQ(service->query("ColorBook", found).errorID, 0);
    // The book, the two from the counted create and the copy. The vector still held two results
    // from the query before, so 4 also shows that it is replaced.
    EXPECT_EQ(found.size(), 4u);
    std::vector<MDViewPtr> views;
    ASSERT_EQ(service->queryView("ColorBookView", MDQueryPtr(new MDAttributeQuery("ID", id)), views)
                  .errorID,
              0);
    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(views[0].as<MDColorBookView>());
    std::string viewName;
    EXPECT_TRUE(views[0].as<MDColorBookView>()->getName(viewName));
    EXPECT_EQ(viewName, "Pantone Solid");
    std::vector<MDDataPtr> listed;
    // Several IDs go into one text, separated by a space.
    ASSERT_EQ(service->getByIDList("ColorBook", id + " " + copyID, listed).errorID, 0);
    EXPECT_EQ(listed.size(), 2u);
    // Raises the book's count on the server to 2 through another handle. The local book still says
    // 1 until it is next read back.
    ASSERT_EQ(service->update(listed).errorID, 0);

    // Content up and down: the bytes come back equal.
    std::string bytes;
    // Since 7 and 256 share no factor, the bytes run through all 256 values before repeating, NUL
    // and line breaks among them. Any text conversion on the way would show.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 7);
    std::istringstream up(bytes);
    ASSERT_EQ(md->putContent(book.get(), up).errorID, 0);
    // putContent reads the record back, so the local count goes from 1 straight to 3.
    EXPECT_TRUE(book->getChangeCount(changes));
    EXPECT_EQ(changes, 3); // two updates and the upload
    std::ostringstream down;
    ASSERT_EQ(md->getContent(book.get(), down).errorID, 0);
    EXPECT_EQ(down.str(), bytes);

    bool valid = false;
    EXPECT_EQ(service->checkUser(MDServerProcess::kUser, MDServerProcess::kPassword, valid).errorID,
              0);
    EXPECT_TRUE(valid);
    // A wrong password is an answer and not a failure: errorID stays 0 and only valid tells. This
    // check also causes the line looked for in the server's log below.
    EXPECT_EQ(service->checkUser(MDServerProcess::kUser, "wrong", valid).errorID, 0);
    EXPECT_FALSE(valid);
    std::string status;
    EXPECT_EQ(service->getServiceStatus(status).errorID, 0);
    EXPECT_EQ(status, "running");
    // Locking is an administrator's.
    EXPECT_EQ(service->lockServer().errorID, 109);
    IMDServicePtr admin =
        logon(server, nullptr, MDServerProcess::kAdmin, MDServerProcess::kAdminPassword);
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->lockServer().errorID, 0);
    // Unlocked at once, because the first session goes on working with the same server.
    EXPECT_EQ(admin->unlockServer().errorID, 0);

    // Removing: one handle is reset. Removing it again draws the server's 105, which on the
    // repeated attempt means done for an operation without result.
    MDDataPtr gone = copy;
    EXPECT_EQ(service->remove(gone).errorID, 0);
    EXPECT_FALSE(gone);
    // The deletion must be asked for by flag, as the copy's creation was notified under the same
    // ID.
    EXPECT_TRUE(waitFor(copyID, true).isDelete());
    EXPECT_EQ(service->remove(copy).errorID, 0);
    // Unlike the form for one handle, the one for a list leaves the vector's size as it was.
    EXPECT_EQ(service->remove(more).errorID, 0);
    EXPECT_EQ(more.size(), 2u);

    EXPECT_EQ(service->removeChangeListener(session).errorID, 0);
    // A password changes with the old one shown first.
    EXPECT_EQ(service->changeUserPassword(MDServerProcess::kUser, "n3w-Pa55word").errorID, 109);
    EXPECT_EQ(service->checkUser(MDServerProcess::kUser, MDServerProcess::kPassword, valid).errorID,
              0);
    EXPECT_TRUE(valid);
    EXPECT_EQ(service->changeUserPassword(MDServerProcess::kUser, "n3w-Pa55word").errorID, 0);
    EXPECT_EQ(service->checkUser(MDServerProcess::kUser, "n3w-Pa55word", valid).errorID, 0);
    EXPECT_TRUE(valid);

    // The log holds neither password nor ticket nor the session's GUID.
    for (const std::wstring& record : trace.records()) {
        EXPECT_EQ(record.find(L"s3cret-Pa55word"), std::wstring::npos) << record;
        EXPECT_EQ(record.find(L"n3w-Pa55word"), std::wstring::npos) << record;
        EXPECT_EQ(record.find(DBG::toWide(guid)), std::wstring::npos) << record;
        EXPECT_EQ(record.find(L"SessionTicket GUID"), std::wstring::npos) << record;
    }
    // Makes the checks above meaningful: an empty log would pass them too.
    EXPECT_GT(trace.count(L"invoking remote call at"), 10u);
    // The server's log tells the failed check and the change, without either password.
    const std::string log = server.log();
    EXPECT_NE(log.find("failed password check of \"alice\" from 127.0.0.1"), std::string::npos)
        << log;
    EXPECT_NE(log.find("password of \"alice\" changed by \"alice\""), std::string::npos);
    EXPECT_EQ(log.find("s3cret-Pa55word"), std::string::npos);
    EXPECT_EQ(log.find("n3w-Pa55word"), std::string::npos);
}

TEST_F(Session, ListenersAfterDeinitAndInitAreNotified) {
    MDServerProcess server;
    {
        // The listener is never removed and its service handle is gone before deinit, so deinit
        // has to cope with a registration that is still open.
        IMDServicePtr first = logon(server);
        ASSERT_TRUE(first);
        std::string session;
        const MDS_SERVICE_ERROR e =
            first->addChangeListener("ColorBookOrder", onChange, session, OwnEvents::Skipped);
        ASSERT_EQ(e.errorID, 0) << e.errorText;
    }
    ASSERT_EQ(MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left).errorID, 0);
    // The count was 1 and is now 0. One more deinit is refused with errorID 4 and does not take
    // the count below zero.
    EXPECT_EQ(MDServiceAccess::deinit(MDServiceAccess::XMLParser::Left).errorID, 4);
    ASSERT_EQ(MDServiceAccess::init(MDServiceAccess::XMLParser::Left).errorID, 0);
    // Two sessions are needed because the listener skips its own session's events; the other one
    // makes the change.
    IMDServicePtr listening = logon(server);
    IMDServicePtr other = logon(server);
    ASSERT_TRUE(listening && other);
    std::string session;
    const MDS_SERVICE_ERROR added =
        listening->addChangeListener("ColorBookOrder", onChange, session, OwnEvents::Skipped);
    ASSERT_EQ(added.errorID, 0) << added.errorText;
    MDDataPtr order;
    ASSERT_EQ(other->create("ColorBookOrder", order).errorID, 0);
    std::string id;
    ASSERT_TRUE(order->getID(id));
    const MDSChangeEvent e = waitFor(id);
    EXPECT_FALSE(e.isOwnEvent());
    // Both sessions logged on with this same client name, and still the event is not an own one.
    // The name therefore cannot be what tells sessions apart.
    EXPECT_EQ(e.getClientName(), "KRVS:Folioprep21");
}

TEST_F(Session, VersionConflictsAndRefusedLogon) {
    struct Case {
        std::vector<std::string> options;
        int id;
        const char* text;
    } cases[] = {
        {{"--version", "1.2"}, 130, "Server version is 1.2, Client version is 1.3!"},
        {{"--omit-type", "Paper"}, 130, "supported by server [ Paper ]"},
        {{"--fault", "logonMDS:0:101"}, 101, "logon refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MDServerProcess server(c.options);
        MDS_SERVICE_ERROR e;
        IMDServicePtr service = logon(server, &e);
        EXPECT_FALSE(service);
        EXPECT_EQ(e.errorID, c.id);
        // The text may be in either error field, so both are searched together. "logon refused"
        // only labels its case; the text expected there is "injected fault".
        EXPECT_NE((e.errorText + e.detailText)
                      .find(c.text == std::string("logon refused") ? "injected fault" : c.text),
                  std::string::npos)
            << e.errorText;
    }
    // A closed port: errorID 2.
    IMDServicePtr service;
    const fptest::ClosedPort closed;
    EXPECT_EQ(
        MDServiceAccess::getService("127.0.0.1", closed.port(), "a", "b", "c", service).errorID, 2);
}

TEST_F(Session, InjectedFaults) {
    fptest::TraceRecorder trace{0x3FFF};
    // A fault is given as operation, which call and error number. The 1 for getByID hits the first
    // call only, while the 0 for getChangeCount hits every one. The first create is carried out
    // but its answer is dropped.
    MDServerProcess server({"--fault", "getByID:1:105", "--fault", "getChangeCount:0:0", "--drop",
                            "create:1", "--slow", "getServiceStatus:3000"});
    IMDServicePtr service = logon(server);
    ASSERT_TRUE(service);
    MDDataPtr item;
    // A create whose answer is lost is not repeated: one item, an error.
    EXPECT_NE(service->create("ColorBook", item).errorID, 0);
    EXPECT_EQ(trace.count(L"callPoint = 'soap_call_impl__create'"), 1u);
    std::vector<MDDataPtr> all;
    // Asks the server what really happened: the item exists although create reported an error. A
    // repeated create would have left two.
    ASSERT_EQ(service->query("ColorBook", all).errorID, 0);
    ASSERT_EQ(all.size(), 1u);
    std::string id;
    ASSERT_TRUE(all[0]->getID(id));
    // 105 on the first attempt is repeated and the second attempt's answer counts.
    trace.clear();
    EXPECT_EQ(service->getByID("ColorBook", id, item).errorID, 0);
    EXPECT_TRUE(item);
    EXPECT_EQ(trace.count(L"callPoint = 'soap_call_impl__getByID'"), 1u);
    // Every attempt failing: three WARNING lines, the fault's record.
    trace.clear();
    // A value no count can have, so it is plain that the failed call wrote nothing.
    int count = -5;
    EXPECT_EQ(service->getChangeCount("ColorBook", id, count).errorID, 3);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(trace.count(L"callPoint = 'soap_call_impl__getChangeCount'"), 3u);
    EXPECT_EQ(trace.count(L"callCount = 3"), 1u);
    // A silent server: a time-out error.
    MDSSettings::setSoapTimeouts(2, 1);
    std::string status = "unchanged";
    EXPECT_NE(service->getServiceStatus(status).errorID, 0);
    EXPECT_EQ(status, "unchanged");
    // This fixture's TearDown does not reset the time-outs, so the test does it here.
    MDSSettings::setSoapTimeouts(10, 30);
}

TEST_F(Session, NonASCIIItemContentTravelsInTheMDDataHeader) {
    MDServerProcess server;
    IMDServicePtr service = logon(server);
    ASSERT_TRUE(service);
    auto* md = service.as<MDService>();
    // Latin-1 letters, a character beyond Latin-1, CJK, markup characters and a line break:
    // the header carries the item, and the server must still find it by its ID.
    const std::string name = "Gr\xC3\xBCn \xC3\x96kofarben \xE2\x82\xAC \xE8\x89\xB2 <&\"> a\nb";
    MDDataPtr book;
    ASSERT_EQ(service->create("ColorBook", book).errorID, 0);
    book.as<MDColorBook>()->setName(name);
    ASSERT_EQ(service->update(book).errorID, 0);
    // The length of 13 is given because of the leading NUL: ten single bytes and the three of the
    // last character.
    const std::string bytes("\x00\xFF binary \xE2\x82\xAC", 13);
    std::istringstream up(bytes);
    ASSERT_EQ(md->putContent(book.get(), up).errorID, 0);
    std::ostringstream down;
    ASSERT_EQ(md->getContent(book.get(), down).errorID, 0);
    EXPECT_EQ(down.str(), bytes);
    // The item itself is the server's, untouched by the header's transport.
    std::string id, read;
    ASSERT_TRUE(book->getID(id));
    MDDataPtr again;
    // Fetched anew, so the name compared is the server's and not the local copy. It includes the
    // line break, which an XML attribute keeps only when written as a character reference.
    ASSERT_EQ(service->getByID("ColorBook", id, again).errorID, 0);
    ASSERT_TRUE(again && again->getAttribute("Name", read));
    EXPECT_EQ(read, name);
}
