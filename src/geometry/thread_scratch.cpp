#include "geometry/thread_scratch.h"

#include <utility>
#include <vector>

namespace {

struct ExitCalls {
    std::vector<std::pair<void (*)(void*), void*>> calls;
    ~ExitCalls() {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            it->first(it->second);
    }
};

} // namespace

void atThreadExit(void (*fn)(void*), void* arg) {
    // Asked once per kind of spare and thread, so its own first-use check costs nothing.
    static thread_local ExitCalls exitCalls;
    exitCalls.calls.emplace_back(fn, arg);
}
