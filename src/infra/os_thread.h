// Worker threads with a stop event and exit codes, and the fault description of a thread.
//
//   class Worker : public OSThread {
//   public:
//       ~Worker() override { waitForTermination(true); } // before Worker's members go
//   protected:
//       std::uint32_t run() override {
//           while (!stopRequested()) { ... }
//           return 0;
//       }
//   };
#pragma once

#include "infra/os_sync.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Exit codes as the thread API reports them.
inline constexpr std::uint32_t OS_STILL_ACTIVE = 259;
inline constexpr std::uint32_t OS_ERROR_INVALID_HANDLE = 6;

// A thread whose body is run(). Started once; asked to stop through its manual-reset stop
// event; an exception escaping run() is traced and ends the thread with exit code -1.
//
// The destructor stops and joins the thread before OSThread's own members go. A subclass whose
// run() uses the subclass's members calls waitForTermination(true) in its own destructor, so the
// thread has ended before those members are destroyed.
class OSThread : public OSSyncObj {
public:
    OSThread();
    ~OSThread() override;

    // Starts the thread; false when it could not be created or was started before.
    bool start();
    // Sets the stop event (once); true when it is set.
    bool requestStop();
    bool stopRequested() { return stopEvent_.isSet(); }
    // OS_ERROR_INVALID_HANDLE before start or after close, OS_STILL_ACTIVE while running, else
    // run()'s result (0xFFFFFFFF after an exception).
    std::uint32_t getExitCode();
    bool isRunning();
    // Whether waiting for the end first sets the stop event, or leaves the end to the body.
    enum class Stop : bool { NotRequested, RequestedFirst };
    // Waits until the thread has ended, after asking it to stop when RequestedFirst. Returns at
    // once for a thread that is not running, and when called from the thread itself.
    void waitForTermination(Stop stop);
    // The kernel id of the thread; 0 before a successful start.
    std::uint32_t getThreadId() const { return threadId_; }
    const std::string& getName() const { return name_; }

    // Waits at most timeoutMs for the thread to end; true when it has ended.
    bool lock(std::uint32_t timeoutMs) override;
    bool unlock() override { return true; }
    // True between a successful start and close.
    bool isValid() override;
    // Lets go of the thread: joins it when it has ended, detaches it otherwise.
    void close() override;

protected:
    // The thread body; polls stopRequested() and returns the exit code.
    virtual std::uint32_t run() = 0;

    // The thread's label in traces and its system name (first 15 bytes); empty by default.
    std::string name_;

private:
    static std::uint32_t _run(OSThread* self);

    OSEvent stopEvent_{true, false};
    std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    std::thread thread_;
    std::uint32_t threadId_ = 0;
    bool valid_ = false;
    bool started_ = false;
    bool ended_ = false;
    std::uint32_t exitCode_ = 0;
};

// A processor fault described the way the thread procedure reports it. On Linux faults are not
// turned into exceptions (the crash handler records them and ends the process), so this type
// is only thrown by code that wants to report a fault it detected itself.
class NTStructuredException {
public:
    // parameters: the fault's parameters; for an access violation: 0 read / 1 write, address.
    NTStructuredException(std::uint32_t code, std::vector<std::uint64_t> parameters = {});
    virtual ~NTStructuredException() = default;

    // Prepares the calling thread for faults: its own alternate signal stack, so the crash
    // handler can record even a stack overflow.
    static void install();

    std::uint32_t getCode() const { return code_; }
    // "ACCESS_VIOLATION" ... ; "?UNKNOWN?" for other codes.
    std::string getCodeName() const;
    // "read attempt to address 0x0000001c" for an access violation with two parameters; else
    // empty.
    std::string getDetail();

private:
    std::uint32_t code_;
    std::vector<std::uint64_t> parameters_;
    std::string detail_;
};

// "NTStructuredException: <code name> <detail>" and a line end.
std::wostream& operator<<(std::wostream& out, const NTStructuredException& e);
