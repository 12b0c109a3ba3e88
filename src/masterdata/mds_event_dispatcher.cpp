/*
 * Moves change events from the threads that queue them to the listeners registered for their data
 * type. queueEvent() puts an event into its type's queue; run() wakes once per cycle and calls
 * dispatchPending(), which repeats drainOnePass() until no queue holds events. A pass empties one
 * queue, copies the registrations of that type and calls each listener for which events remain.
 * The queues and both counters belong to eventMapLock_, the registrations to callBackLock_.
 * Listeners run with neither held, so they may register, unregister or queue from inside the call.
 */
#include "masterdata/mds_event_dispatcher.h"

#include "infra/dbg_client.h"
#include "masterdata/md_data.h"
#include "masterdata/md_service.h"
#include "masterdata/mds_settings.h"

#include <netdb.h>
#include <sys/socket.h>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

// The expansion is an open chain of << operands without parentheses, so it works only inside a
// message that is itself streamed.
#define MDS_THREAD_PREFIX "[" << DBG::currentThreadId() << "] "

namespace {

// Holds a critical section for the length of a scope, so early returns and exceptions release it
// too. The section is referenced, not owned, and must outlive the guard.
class Locked {
public:
    explicit Locked(OSCriticalSection& s) : s_(s) { s_.lock(OS_INFINITE); }
    ~Locked() { s_.unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    OSCriticalSection& s_;
};

} // namespace

std::string mdsLowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// getaddrinfo() puts the canonical name into the first entry of its list. When the lookup fails or
// gives no such name, the given text is kept: an unknown "Server1" comes back as "server1". The
// call can block while the resolver works.
std::string mdsCanonicalHostName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    std::string name = host;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0) {
        if (result && result->ai_canonname)
            name = result->ai_canonname;
        freeaddrinfo(result);
    }
    return mdsLowerCase(name);
}

MDSEventDispatcher::MDSEventDispatcher() {
    name_ = "MDSDispatcher";
}

MDSEventDispatcher::~MDSEventDispatcher() {
    // The thread is ended here because run() uses this class's queues and locks, which no longer
    // exist when the base destructor runs.
    waitForTermination(Stop::RequestedFirst);
}

int MDSEventDispatcher::queueEvent(std::unique_ptr<MDSChangeEventImpl> event) {
    Locked lock(eventMapLock_);
    // The limit covers all data types together: at a limit of 3, two "Ink" events and one "Paper"
    // event make the next event of either type count as dropped.
    if (queued_ >= MDSSettings::dispatcherQueueLimit()) {
        ++dropped_;
        return -1;
    }
    auto& queue = eventMap_[event->getDataType()];
    queue.push_back(std::move(event));
    ++queued_;
    return static_cast<int>(queue.size());
}

std::size_t MDSEventDispatcher::queuedEvents() {
    Locked lock(eventMapLock_);
    return queued_;
}

// The answer is a snapshot; other threads may queue or drain before the caller acts on it, so
// queueEvent() tests the limit again under its own lock.
bool MDSEventDispatcher::isFull() {
    Locked lock(eventMapLock_);
    return queued_ >= MDSSettings::dispatcherQueueLimit();
}

std::size_t MDSEventDispatcher::droppedEvents() {
    Locked lock(eventMapLock_);
    return dropped_;
}

std::size_t MDSEventDispatcher::countDropped() {
    Locked lock(eventMapLock_);
    return ++dropped_;
}

void MDSEventDispatcher::registerCallBack(const std::string& dataTypeID, MDSCallBack listener,
                                          const std::string& sessionID, OwnEvents wantsOwnEvents,
                                          const std::string& serverHostName) {
    static const char* const kName = "MDSEventDispatcher::registerCallBack";
    DBG_TRACE_SCOPE(kName);
    // Resolved before the lock is taken, so a slow resolver delays nobody.
    MDSCallBackEntry entry{sessionID, listener, wantsOwnEvents == OwnEvents::Delivered,
                           serverHostName, mdsCanonicalHostName(serverHostName)};
    Locked lock(callBackLock_);
    // Adds an entry and replaces none: registering twice with one session ID leaves two entries,
    // and unregisterCallBack() removes both.
    callBackMap_.emplace(dataTypeID, entry);
    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
              "Callback for DataTypeID '" << DBG::narrow(dataTypeID)
                                          << "' registered with sessionID "
                                          << DBG::narrow(mdsRedactURL(sessionID))
                                          << " wantsOwnEvents=" << (entry.wantsOwnEvents ? 1 : 0)
                                          << " listener=" << reinterpret_cast<void*>(listener));
    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
              "I have " << callBackMap_.count(dataTypeID) << " callbacks for DataTyepID '"
                        << DBG::narrow(dataTypeID) << "'");
}

void MDSEventDispatcher::unregisterCallBack(const std::string& sessionID) {
    static const char* const kName = "MDSEventDispatcher::unregisterCallBack";
    DBG_TRACE_SCOPE(kName);
    Locked lock(callBackLock_);
    int removed = 0;
    for (auto it = callBackMap_.begin(); it != callBackMap_.end();) {
        if (it->second.sessionID == sessionID) {
            it = callBackMap_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    const std::string shown = mdsRedactURL(sessionID);
    if (removed == 1)
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "Callback with sessionID " << DBG::narrow(shown) << " removed.");
    else if (removed > 1)
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Callback with sessionID " << DBG::narrow(shown) << " removed " << removed
                                             << " times");
    else
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "No CallBack with sessionID " << DBG::narrow(shown) << " removed.");
    if (callBackMap_.empty()) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, "No callbacks registered");
        return;
    }
    // upper_bound() jumps past all entries of the current key, so each data type is traced once:
    // two entries for "Ink" and one for "Paper" give two rounds.
    for (auto it = callBackMap_.begin(); it != callBackMap_.end();
         it = callBackMap_.upper_bound(it->first))
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  "I have " << callBackMap_.count(it->first) << " callbacks for DataTyepID '"
                            << DBG::narrow(it->first) << "'");
}

// Returns false when no queue held an event. True means that a queue was emptied, even if no
// listener took anything from it, and that another pass is due.
bool MDSEventDispatcher::drainOnePass(int& delivered) {
    static const char* const kName = "MDSEventDispatcher::run";
    std::vector<MDSChangeEventImpl> events;
    std::string key;
    {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "getting evenMapLock");
        Locked lock(eventMapLock_);
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Got eventMapLock");
        for (auto& [type, queue] : eventMap_) {
            if (queue.empty())
                continue;
            key = type;
            for (auto& e : queue)
                events.emplace_back(*e);
            // Lowered before clear(), while the size is still known, so queued_ stays the sum of
            // all queue lengths.
            queued_ -= queue.size();
            queue.clear();
            queue.shrink_to_fit();
            break;
        }
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Releasing eventMapLock");
    }
    if (events.empty()) {
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "No events found");
        return false;
    }
    const std::size_t n = events.size();
    DBG_TRACE(DBG::LEVEL_DEBUG, kName,
              MDS_THREAD_PREFIX << "There are " << n << " events for DataType " << DBG::narrow(key)
                                << " to dispatch");
    // Elements of the base class, because the listener gets a pointer to the first one and steps
    // by its size. One listener can receive at most n events, and the slots are reused for the
    // next.
    std::vector<MDSChangeEvent> burst(n);
    std::vector<MDSCallBackEntry> entries;
    {
        Locked lock(callBackLock_);
        auto range = callBackMap_.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            entries.push_back(it->second);
    }
    for (const MDSCallBackEntry& entry : entries) {
        const void* address = reinterpret_cast<void*>(entry.listener);
        // Earlier listeners of this pass may have taken long enough for this registration to be
        // removed, so it is looked up again right before its turn.
        bool valid = false;
        {
            Locked lock(callBackLock_);
            auto range = callBackMap_.equal_range(key);
            for (auto it = range.first; it != range.second && !valid; ++it)
                valid = it->second.sessionID == entry.sessionID;
        }
        if (!valid) {
            DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                      MDS_THREAD_PREFIX << "Callback " << address
                                        << " meanwhile removed: skipping");
            continue;
        }
        int j = 0;
        for (const MDSChangeEventImpl& v : events) {
            MDSChangeEventImpl c(v);
            // The session ID doubles as the URL the notification was posted to. Of three events,
            // two posted to this URL and one of these the client's own, a listener that does not
            // want own events gets a burst of 1.
            if ((entry.wantsOwnEvents || !c.isOwnEvent()) && c.getRequestURL() == entry.sessionID) {
                // The listener sees its server under the name it registered with, not the
                // canonical one. The change is made on a copy, so the other listeners still
                // compare the original name.
                const std::string server = c.getServerHostName();
                if (server.empty() || server == entry.canonicalHostName)
                    c.setServerHostName(entry.serverHostName);
                burst[j++] = c;
            }
        }
        if (j == 0) {
            DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                      MDS_THREAD_PREFIX << "no events, not doing callback");
            continue;
        }
        DBG_TRACE(DBG::LEVEL_DEBUG, kName,
                  MDS_THREAD_PREFIX << "Invoking callback with " << j << " event burst");
        // XMLException does not derive from std::exception and needs a handler of its own. After
        // either one the loop goes on with the next listener, and the burst is not counted as
        // delivered.
        try {
            entry.listener(j, burst.data());
            delivered += j;
        } catch (const xercesc::XMLException& e) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, MDS_THREAD_PREFIX << "Xerces Error during CallBack");
        } catch (const std::exception& e) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      MDS_THREAD_PREFIX << "Callback handler threw exception '"
                                        << DBG::narrow(e.what()) << "'");
        }
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Callback returned");
        // Releases the shared items and keeps a listener's changes out of the next burst.
        for (int i = 0; i < j; ++i)
            burst[i] = MDSChangeEvent();
    }
    return true;
}

int MDSEventDispatcher::dispatchPending() {
    int delivered = 0;
    for (;;) {
        // The try stands inside the loop, so an exception ends one pass and not the drain. Bursts
        // delivered before it stay counted, as the pass adds to delivered by reference.
        try {
            if (!drainOnePass(delivered))
                break;
        } catch (const std::exception& e) {
            DBG_TRACE(DBG::LEVEL_ERROR, "MDSEventDispatcher::run",
                      "Oops " << DBG::narrow(e.what()) << " trying to continue Dispatcher thread");
        } catch (...) {
            DBG_TRACE(DBG::LEVEL_ERROR, "MDSEventDispatcher::run",
                      "Unhandled/unexpected/unknown exception occured, trying to continue "
                      "Dispatcher thread");
        }
    }
    return delivered;
}

std::uint32_t MDSEventDispatcher::run() {
    static const char* const kName = "MDSEventDispatcher::run";
    DBG_TRACE_SCOPE(kName);
    while (!stopRequested()) {
        const std::uint32_t cycle = MDSSettings::dispatcherCycleMs();
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Sleeping for " << cycle << " ms");
        // queueEvent() does not wake this thread, so an event can wait for about a cycle. The
        // setting is read anew each round.
        MDSSettings::clock().sleep(cycle);
        DBG_TRACE(DBG::LEVEL_DEBUG, kName, MDS_THREAD_PREFIX << "Waking up");
        dispatchPending();
    }
    return 0;
}
