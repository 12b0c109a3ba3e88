#include "core/ending_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace fphost {

namespace {

// Every signal whose default ends the process without a fault of its own: sent by the user or
// the system (SIGQUIT, a CPU-time limit, a closed pipe the output goes to, a timer) as much
// as SIGTERM, and each would leave the temporary file of a save in progress behind.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,
                                  SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

// Fixed slots, as the handler may neither allocate nor lock. A slot is free, being written, or
// holds a path the handler removes.
enum SlotState : int { kFree, kWriting, kMarked };
constexpr int kSlots = 16;
char gPaths[kSlots][PATH_MAX];
std::atomic<int> gState[kSlots];

void onEndingSignal(int sig) {
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i)
        if (gState[i].load(std::memory_order_acquire) == kMarked)
            ::unlink(gPaths[i]);
    // The handler was reset as it ran (SA_RESETHAND): the signal, raised again, ends the process
    // with its own status once the handler returns.
    ::raise(sig);
    errno = saved;
}

} // namespace

void installEndingSignals() {
    // A file-size limit ends the process by SIGXFSZ at the write past it, a partial temporary
    // file left behind. Ignored, the write fails with EFBIG instead: the save reports the file
    // as too large and takes its temporary away, and a batch goes on with its next file.
    struct sigaction size {};
    if (sigaction(SIGXFSZ, nullptr, &size) == 0 && size.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
    for (int sig : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &onEndingSignal;
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

TempFileMark::TempFileMark(std::string& pattern, int* fd) {
    for (int i = 0; i < kSlots && pattern.size() < PATH_MAX; ++i) {
        int expected = kFree;
        if (!gState[i].compare_exchange_strong(expected, kWriting))
            continue;
        std::memcpy(gPaths[i], pattern.c_str(), pattern.size() + 1);
        gState[i].store(kMarked, std::memory_order_release);
        slot_ = i;
        break;
    }
    if (slot_ < 0) {
        *fd = ::mkstemp(pattern.data());
        return;
    }
    // The name is made in the marked slot itself: a signal that comes before the file exists
    // removes nothing, one after removes it.
    *fd = ::mkstemp(gPaths[slot_]);
    const int made = errno;
    if (*fd >= 0) {
        pattern = gPaths[slot_];
    } else {
        gState[slot_].store(kFree, std::memory_order_release);
        slot_ = -1;
    }
    errno = made;
}

TempFileMark::~TempFileMark() {
    if (slot_ >= 0)
        gState[slot_].store(kFree, std::memory_order_release);
}

} // namespace fphost
