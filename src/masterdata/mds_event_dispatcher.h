// MDSEventDispatcher: queues the change events that the receiver's workers build, per data
// type, and hands them to the registered listeners on a thread of its own, one burst per
// listener and pass. Its two locks (queues, registrations) are never held together, and no
// lock is held while a listener runs.
#pragma once

#include "infra/os_sync.h"
#include "infra/os_thread.h"
#include "masterdata/imd_service.h"
#include "masterdata/mds_change_event.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

struct MDSCallBackEntry {
    std::string sessionID;
    MDSCallBack listener = nullptr;
    bool wantsOwnEvents = false;
    std::string serverHostName;
    std::string canonicalHostName;
};

class MDSEventDispatcher : public OSThread {
public:
    MDSEventDispatcher();
    ~MDSEventDispatcher() override;

    // Takes the event; returns the length of its data type's queue afterwards, or -1 when the
    // queues already held MDSSettings::dispatcherQueueLimit events and the event was dropped.
    virtual int queueEvent(std::unique_ptr<MDSChangeEventImpl> event);
    // Events queued and not yet taken for the listeners, all data types together.
    std::size_t queuedEvents();
    // True when the next event would be dropped.
    bool isFull();
    // Events dropped so far because the queues were full.
    std::size_t droppedEvents();
    // Counts an event the receiver dropped before making it; the drops so far.
    std::size_t countDropped();
    virtual void registerCallBack(const std::string& dataTypeID, MDSCallBack listener,
                                  const std::string& sessionID, OwnEvents wantsOwnEvents,
                                  const std::string& serverHostName);
    virtual void unregisterCallBack(const std::string& sessionID);
    // One drain: every queue that holds events is delivered; returns the number of events.
    int dispatchPending();

protected:
    std::uint32_t run() override;

private:
    bool drainOnePass(int& delivered);

    OSCriticalSection callBackLock_;
    std::multimap<std::string, MDSCallBackEntry> callBackMap_;
    OSCriticalSection eventMapLock_;
    std::map<std::string, std::deque<std::unique_ptr<MDSChangeEventImpl>>> eventMap_;
    std::size_t queued_ = 0;
    std::size_t dropped_ = 0;
};

// The official name of a host as the resolver gives it, in lower case; the name itself in
// lower case when it cannot be resolved.
std::string mdsCanonicalHostName(const std::string& host);
// The text with its ASCII letters in lower case, byte by byte.
std::string mdsLowerCase(std::string text);
