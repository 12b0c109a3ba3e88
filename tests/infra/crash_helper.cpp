// A program that initialises the trace client (which installs the crash handler) and then
// faults the way its argument says; the crash tests run it and read what it left behind.
#include "infra/dbg_client.h"
#include "infra/os_thread.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Values the compiler cannot see through, so every fault happens at run time.
volatile std::uintptr_t nullAddress = 0;
volatile std::uintptr_t lowAddress = 0x10;
volatile int zero = 0;
volatile bool keepGoing = true;

extern "C" {

// Its faults are the point: in a sanitizer build (whose runtime asks for these options; the
// helper itself is built without checks) they end it as they end the plain build's, by the
// signal or through our handler, not through the sanitizer's report.
const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

__attribute__((noinline)) void crashReadNull() {
    const volatile int* p = reinterpret_cast<const volatile int*>(nullAddress);
    std::printf("%d\n", *p);
}

__attribute__((noinline)) void crashWrite() {
    volatile int* p = reinterpret_cast<volatile int*>(lowAddress);
    *p = 1;
}

__attribute__((noinline)) int crashDivide(int divisor) {
    return 100 / divisor;
}

__attribute__((noinline)) int crashRecurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return (keepGoing ? crashRecurse(depth + 1) : 0) + frame[0];
}

__attribute__((noinline)) void crashThrow() {
    throw std::runtime_error("boom");
}

// What a vtable slot of a pure virtual function calls.
void __cxa_pure_virtual();
}

namespace {

class FaultingThread : public OSThread {
public:
    FaultingThread() { name_ = "faulter"; }
    ~FaultingThread() override { waitForTermination(Stop::RequestedFirst); }

protected:
    std::uint32_t run() override {
        crashReadNull();
        return 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODE\n", argv[0]);
        return 2;
    }
    const char* mode = argv[1];
    // The wide-stream sink, so the terminate handler's echo reaches the caller's output.
    DBG::DBG_Client2::instance().initA("CrashHelper", DBG::LOGGER_WOSTREAM, nullptr);
    if (std::strcmp(mode, "read") == 0) {
        crashReadNull();
    } else if (std::strcmp(mode, "write") == 0) {
        crashWrite();
    } else if (std::strcmp(mode, "divide") == 0) {
        return crashDivide(zero);
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "terminate") == 0) {
        crashThrow();
    } else if (std::strcmp(mode, "overflow") == 0) {
        return crashRecurse(0);
    } else if (std::strcmp(mode, "trap") == 0) {
        __builtin_trap();
    } else if (std::strcmp(mode, "thread") == 0) {
        FaultingThread thread;
        thread.start();
        thread.waitForTermination(OSThread::Stop::NotRequested);
        std::printf("thread ended without the process\n");
        return 0;
    } else if (std::strcmp(mode, "purecall") == 0) {
        __cxa_pure_virtual();
    } else if (std::strcmp(mode, "none") == 0) {
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
}
