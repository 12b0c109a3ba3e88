// Critical sections, scoped locks and events over the standard library's mutexes.
#include "infra/os_sync.h"

#include <chrono>

// Backs the lock classes with standard mutexes and a condition variable. OSSingleLock reaches its
// object through OSSyncObj's virtual lock and unlock, so the same scope guard works for a critical
// section and an event. OSEvent keeps its state in set_, which is read and changed under mutex_;
// set wakes the threads waiting in lock.
bool OSCriticalSection::lock(std::uint32_t) {
    mutex_.lock();
    return true;
}

bool OSCriticalSection::unlock() {
    mutex_.unlock();
    return true;
}

OSSingleLock::OSSingleLock(OSSyncObj& object, Acquire acquire) : object_(&object) {
    if (acquire == Acquire::Now) {
        lock(OS_INFINITE);
    }
}

OSSingleLock::~OSSingleLock() {
    unlock();
}

std::int32_t OSSingleLock::lock(std::uint32_t timeoutMs) {
    locked_ = object_->lock(timeoutMs) ? 1 : 0;
    return locked_;
}

bool OSSingleLock::unlock() {
    if (!locked_) {
        return true;
    }
    const bool done = object_->unlock();
    if (done) {
        locked_ = 0;
    }
    return done;
}

OSEvent::OSEvent(bool manualReset, bool initiallySet, const wchar_t* name)
    : manualReset_(manualReset), set_(initiallySet), name_(name ? name : L"") {}

bool OSEvent::lock(std::uint32_t timeoutMs) {
    std::unique_lock guard(mutex_);
    if (timeoutMs == OS_INFINITE) {
        changed_.wait(guard, [this] { return set_; });
    } else if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [this] { return set_; })) {
        return false;
    }
    // Clearing the flag under the same guard that saw it set lets just one waiter through per set
    // state. The state is a flag, not a count: two set calls before a wait release one waiter.
    if (!manualReset_) {
        set_ = false;
    }
    return true;
}

bool OSEvent::set() {
    {
        std::lock_guard guard(mutex_);
        set_ = true;
    }
    if (manualReset_) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
    return true;
}

bool OSEvent::reset() {
    std::lock_guard guard(mutex_);
    set_ = false;
    return true;
}

bool OSEvent::isSet() {
    std::lock_guard guard(mutex_);
    if (!set_) {
        return false;
    }
    if (!manualReset_) {
        set_ = false;
    }
    return true;
}
