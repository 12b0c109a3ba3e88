// Worker threads over std::thread: start once, stop event, exit codes and traced failures.
#include "infra/os_thread.h"

#include "infra/dbg_client.h"
#include "infra/dbg_crash_handler.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <pthread.h>
#include <system_error>

// Runs a subclass's run() on a std::thread and tracks its life in flags that change under
// stateMutex_ and are announced through stateChanged_. start returns once _run has stored the
// thread id; _run then calls run(), turns an escaping exception into an exit code and sets ended_
// as its last act on the object. waitForTermination and lock wait for that flag, and close gives
// the thread up. NTStructuredException supplies the fault text that _run traces.
OSThread::OSThread() = default;

OSThread::~OSThread() {
    waitForTermination(Stop::RequestedFirst);
    close();
}

bool OSThread::start() {
    // The mutex stays held while the thread is created, so _run blocks at its first lock until the
    // wait below releases it. started_ and valid_ are therefore in place before the body can run
    // or end.
    std::unique_lock guard(stateMutex_);
    if (started_) {
        return false;
    }
    try {
        thread_ = std::thread(&OSThread::_run, this);
    } catch (const std::system_error&) {
        // started_ is still false here, so a later call may try again; after a success it is never
        // cleared, not even by close.
        return false;
    }
    started_ = true;
    valid_ = true;
    // The id is known only on the new thread; the owner may use it as soon as start returns.
    stateChanged_.wait(guard, [this] { return threadId_ != 0 || ended_; });
    return true;
}

bool OSThread::requestStop() {
    if (stopRequested()) {
        return true;
    }
    const bool done = stopEvent_.set();
    std::this_thread::yield();
    return done;
}

std::uint32_t OSThread::getExitCode() {
    std::lock_guard guard(stateMutex_);
    if (!valid_) {
        return OS_ERROR_INVALID_HANDLE;
    }
    return ended_ ? exitCode_ : OS_STILL_ACTIVE;
}

bool OSThread::isRunning() {
    std::lock_guard guard(stateMutex_);
    return valid_ && !ended_;
}

bool OSThread::isValid() {
    std::lock_guard guard(stateMutex_);
    return valid_;
}

void OSThread::waitForTermination(Stop stop) {
    DBG_TRACE_SCOPE("OSThread::waitForTermination");
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        return; // a thread cannot wait for its own end
    }
    // isRunning takes stateMutex_ itself and that mutex is not recursive, so the guard may only be
    // taken after it. If the thread ends in between, the predicate already holds and the wait
    // returns at once.
    if (isRunning()) {
        if (stop == Stop::RequestedFirst) {
            requestStop();
        }
        std::unique_lock guard(stateMutex_);
        stateChanged_.wait(guard, [this] { return ended_; });
    }
    std::lock_guard guard(stateMutex_);
    // Joining with the mutex held cannot deadlock: ended_ becomes visible only when _run releases
    // the mutex for the last time, and it takes no lock of this object afterwards.
    if (ended_ && thread_.joinable()) {
        thread_.join();
    }
}

// Waiting consumes nothing: ended_ stays set, so later calls return true at once until close
// clears valid_, after which the result is false.
bool OSThread::lock(std::uint32_t timeoutMs) {
    std::unique_lock guard(stateMutex_);
    if (!valid_) {
        return false;
    }
    if (timeoutMs == OS_INFINITE) {
        stateChanged_.wait(guard, [this] { return ended_; });
        return true;
    }
    return stateChanged_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                  [this] { return ended_; });
}

void OSThread::close() {
    std::lock_guard guard(stateMutex_);
    if (thread_.joinable()) {
        if (ended_ && thread_.get_id() != std::this_thread::get_id()) {
            thread_.join();
        } else {
            // A detached body goes on using this object through self, so the object must outlive
            // it.
            thread_.detach();
        }
    }
    valid_ = false;
}

std::uint32_t OSThread::_run(OSThread* self) {
    // Signal stacks belong to a single thread, so this has to run on the new thread itself, before
    // run() can fault.
    NTStructuredException::install();
    const std::uint32_t id = DBG::currentThreadId();
    {
        std::lock_guard guard(self->stateMutex_);
        self->threadId_ = id;
    }
    self->stateChanged_.notify_all();

    const std::string label = self->name_.empty() ? std::string() : "'" + self->name_ + "'";
    if (!self->name_.empty()) {
        // Linux limits a thread name to 16 bytes with its terminator and rejects longer ones
        // outright, hence the cut to 15.
        pthread_setname_np(pthread_self(), self->name_.substr(0, 15).c_str());
    }
    DBG_TRACE(DBG::LEVEL_DEBUG, "OSThread::_run",
              "Starting thread " << DBG::narrow(label) << " (" << id << ") ...");

    // Each catch branch leaves this value alone, so a body that throws ends with 0xFFFFFFFF, which
    // the closing trace prints as -1 through its signed cast.
    std::uint32_t exitCode = 0xFFFFFFFF;
    try {
        exitCode = self->run();
    } catch (NTStructuredException& e) {
        DBG_TRACE(DBG::LEVEL_FATAL, "OSThread::_run",
                  "Structured exception (" << e << ") in thread " << DBG::narrow(label) << " ("
                                           << id << ")!");
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "OSThread::_run",
                  "Unhandled exception in thread " << DBG::narrow(label) << " (" << id << ")!\n"
                                                   << DBG::narrow(e.what()));
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "OSThread::_run",
                  "Unhandled exception in thread " << DBG::narrow(label) << " (" << id << ")!");
    }
    DBG_TRACE(DBG::LEVEL_DEBUG, "OSThread::_run",
              "The thread " << DBG::narrow(label) << " (" << id << ") has exited with code "
                            << static_cast<std::int32_t>(exitCode) << ".");
    {
        std::lock_guard guard(self->stateMutex_);
        self->exitCode_ = exitCode;
        self->ended_ = true;
        // Notify under the lock: the owner may destroy the object as soon as it sees the end.
        self->stateChanged_.notify_all();
    }
    return exitCode;
}

namespace {

struct CodeName {
    std::uint32_t code;
    const char* name;
};

// getCodeName searches this table from the front and falls back to "?UNKNOWN?", so a new code
// needs only a new row.
constexpr CodeName codeNames[] = {
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

} // namespace

NTStructuredException::NTStructuredException(std::uint32_t code,
                                             std::vector<std::uint64_t> parameters)
    : code_(code), parameters_(std::move(parameters)) {}

void NTStructuredException::install() {
    DBG::installSETranslator();
}

std::string NTStructuredException::getCodeName() const {
    for (const CodeName& c : codeNames) {
        if (c.code == code_) {
            return c.name;
        }
    }
    return "?UNKNOWN?";
}

std::string NTStructuredException::getDetail() {
    // The text is built only for an access violation with exactly two parameters whose first is 0
    // or 1. The width of 8 is a minimum: {0, 0x1c} gives "read attempt to address 0x0000001c",
    // while a longer address prints all its digits, at most 16, which fit the buffer.
    if (code_ == 0xC0000005 && parameters_.size() == 2 &&
        (parameters_[0] == 0 || parameters_[0] == 1)) {
        char address[32];
        std::snprintf(address, sizeof address, "%08" PRIx64, parameters_[1]);
        detail_ =
            parameters_[0] == 0 ? "read attempt to address 0x" : "write attempt to address 0x";
        detail_ += address;
    }
    return detail_;
}

std::wostream& operator<<(std::wostream& out, const NTStructuredException& e) {
    // getDetail stores its text in detail_ and so is not const; the copy lets a const exception be
    // printed.
    NTStructuredException copy(e);
    out << L"NTStructuredException: " << DBG::narrow(copy.getCodeName()) << L" "
        << DBG::narrow(copy.getDetail()) << std::endl;
    return out;
}
