// Synchronisation wrappers: critical sections (recursive), scoped locks and events.
//
//   static OSCriticalSection section;
//   {
//       OSSingleLock lock(section, OSSingleLock::Acquire::Now); // held to the end of the scope
//       ...
//   }
//
// No operation throws; failures are boolean results.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// A wait without a time limit.
inline constexpr std::uint32_t OS_INFINITE = 0xFFFFFFFF;

// Base of the lockable objects.
class OSSyncObj {
public:
    OSSyncObj() = default;
    virtual ~OSSyncObj() = default;
    OSSyncObj(const OSSyncObj&) = delete;
    OSSyncObj& operator=(const OSSyncObj&) = delete;

    // Waits at most timeoutMs (OS_INFINITE: no limit); true when acquired.
    virtual bool lock(std::uint32_t timeoutMs) = 0;
    virtual bool unlock() = 0;
    virtual bool isValid() { return true; }
    virtual void close() {}
};

// A lock the owning thread may take again while it holds it; lock ignores the timeout.
class OSCriticalSection : public OSSyncObj {
public:
    OSCriticalSection() = default;
    bool lock(std::uint32_t timeoutMs = OS_INFINITE) override;
    bool unlock() override;

private:
    std::recursive_mutex mutex_;
};

// The abstract scoped lock.
class OSLock {
public:
    virtual ~OSLock() = default;
};

// Holds an OSSyncObj for the length of a scope. Not to be shared between threads.
class OSSingleLock : public OSLock {
public:
    // Whether the object is taken at once, or later by lock.
    enum class Acquire { Later, Now };

    OSSingleLock(OSSyncObj& object, Acquire acquire);
    ~OSSingleLock() override;
    OSSingleLock(const OSSingleLock&) = delete;
    OSSingleLock& operator=(const OSSingleLock&) = delete;

    // Non-zero when the object was acquired.
    std::int32_t lock(std::uint32_t timeoutMs = OS_INFINITE);
    // True when not held; otherwise the object's unlock, and the lock stays marked as held when
    // that fails.
    bool unlock();
    bool isLocked() const { return locked_ != 0; }

private:
    std::int32_t locked_ = 0;
    OSSyncObj* object_;
};

// An event one thread sets and others wait for. A manual-reset event stays set until reset; an
// auto-reset event releases one waiter (or one successful poll) and resets itself.
class OSEvent : public OSSyncObj {
public:
    // name: a label only; events are not shared between processes.
    OSEvent(bool manualReset, bool initiallySet, const wchar_t* name = nullptr);

    // Waits for the event; true when it was set within the time.
    bool lock(std::uint32_t timeoutMs) override;
    bool unlock() override { return true; }

    bool set();
    bool reset();
    // Polls without waiting (an auto-reset event that is set is reset by a positive poll).
    bool isSet();

    const std::wstring& name() const { return name_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool manualReset_;
    bool set_;
    std::wstring name_;
};
