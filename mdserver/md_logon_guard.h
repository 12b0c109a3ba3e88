// MDLogonGuard: slows down guessing of passwords. Every failed logon (or password check) of a
// caller, a user name at one peer address, makes that caller's next attempt wait: the first
// failure by the base delay, each further one in a row by twice the last, up to the longest
// delay. The name is not held up at other addresses, so failures from elsewhere cannot lock its
// user out. A peer address waits the same way once it has failed more than a few times in a
// row (its grace), so one mistyped password does not hold up the other users of a shared
// address such as the loopback one, while an address that tries many names is slowed down all
// the same. An attempt of a caller that still waits is refused without its password being
// looked at, so a guesser gains nothing by hurrying and holds no worker. An attempt of another
// name at an address that waits is put aside by the server until the address's wait is over
// (never longer than the longest delay) and then checked, so the failures of others at a
// shared address keep a user out no longer than that, however many fail there. A success
// clears its caller and address. Callers and addresses are tracked apart, each up to a bound,
// so trying many names cannot push a guessing address out of the guard's memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

class MDLogonGuard {
public:
    using Clock = std::chrono::steady_clock;

    MDLogonGuard(std::chrono::milliseconds baseDelay, std::chrono::milliseconds maxDelay,
                 int peerGrace = 4, std::size_t maxTracked = 10000);

    // Zero when the attempt may be checked now, else how long its caller or address still waits.
    std::chrono::milliseconds wait(const std::string& user, const std::string& peer,
                                   Clock::time_point now = Clock::now());
    // The two waits apart: the caller's own, and its address's.
    struct Waits {
        std::chrono::milliseconds caller{0};
        std::chrono::milliseconds peer{0};
    };
    Waits waits(const std::string& user, const std::string& peer,
                Clock::time_point now = Clock::now());
    // Records a failed attempt; returns the failures in a row of that caller.
    int failed(const std::string& user, const std::string& peer,
               Clock::time_point now = Clock::now());
    void succeeded(const std::string& user, const std::string& peer);
    // Callers (name and address) and addresses tracked now.
    std::size_t trackedCallers();
    std::size_t trackedPeers();

private:
    struct Entry {
        int failures = 0;
        Clock::time_point until;
    };
    using Entries = std::map<std::string, Entry>;
    int fail(Entries& entries, const std::string& key, int grace, Clock::time_point now);
    void makeRoom(Entries& entries, Clock::time_point now);

    std::chrono::milliseconds base_;
    std::chrono::milliseconds max_;
    int peerGrace_;
    std::size_t maxTracked_;
    std::mutex mutex_;
    static std::string callerKey(const std::string& user, const std::string& peer);
    Entries callers_;
    Entries peers_;
};
