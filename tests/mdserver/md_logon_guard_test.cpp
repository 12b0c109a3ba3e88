// MDLogonGuard: the delays after failed attempts per caller (a name at an address) and per
// address, their bound, an address's grace, what a success clears, and the bound on what it
// tracks; time points are given, not waited for.
#include "md_logon_guard.h"

#include <gtest/gtest.h>

using std::chrono::milliseconds;

TEST(MDLogonGuard, DelaysDoubleUpToTheBoundPerCallerAndPerAddress) {
    MDLogonGuard guard(milliseconds(100), milliseconds(500), 0);
    const auto t0 = MDLogonGuard::Clock::now();
    struct Step {
        const char* what; // "fail", "ok" or "wait"
        const char* user;
        const char* peer;
        int at;   // ms after t0
        int wait; // expected wait for "wait"
    } steps[] = {
        {"wait", "bob", "p1", 0, 0},
        {"fail", "bob", "p1", 0, 0},
        {"wait", "bob", "p1", 0, 100},
        {"wait", "bob", "p2", 0, 0},     // the name waits only at the address it failed from
        {"wait", "alice", "p1", 0, 100}, // and the address for any name
        {"wait", "alice", "p2", 0, 0},
        {"wait", "bob", "p1", 60, 40},
        {"fail", "bob", "p1", 100, 0},
        {"wait", "bob", "p1", 100, 200},
        {"wait", "bob", "p2", 100, 0},
        {"fail", "bob", "p1", 300, 0},
        {"wait", "bob", "p1", 300, 400},
        {"fail", "bob", "p1", 700, 0},
        {"wait", "bob", "p1", 700, 500}, // bounded
        {"fail", "bob", "p1", 1200, 0},
        {"wait", "bob", "p1", 1200, 500},
        {"wait", "bob", "p2", 1200, 0},
        {"ok", "bob", "p1", 1700, 0},
        {"wait", "bob", "p1", 1700, 0},
        {"wait", "carol", "p1", 1700, 0},
        // Failures long past no longer count as in a row.
        {"fail", "dave", "p3", 2000, 0},
        {"fail", "dave", "p3", 10000, 0},
        {"wait", "dave", "p3", 10000, 100},
        {"wait", "dave", "p4", 10000, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.what) + " " + s.user + " " + s.peer + " at " +
                     std::to_string(s.at));
        const auto at = t0 + milliseconds(s.at);
        if (std::string(s.what) == "fail")
            guard.failed(s.user, s.peer, at);
        else if (std::string(s.what) == "ok")
            guard.succeeded(s.user, s.peer);
        else
            EXPECT_EQ(guard.wait(s.user, s.peer, at).count(), s.wait);
    }
}

// An address with a grace of two failures: one mistyped password holds up nobody else at that
// address; the third failure in a row makes it wait, doubling as for a name.
TEST(MDLogonGuard, AnAddressWaitsOnlyPastItsGrace) {
    MDLogonGuard guard(milliseconds(100), milliseconds(1000), 2);
    const auto t0 = MDLogonGuard::Clock::now();
    struct Step {
        const char* failing; // null: only the wait of "next" is asked
        int wait;            // of the name "next" at p afterwards
    } steps[] = {
        {"a", 0}, {"b", 0}, {"c", 100}, {"d", 200}, {nullptr, 200},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.failing ? s.failing : "none");
        if (s.failing)
            guard.failed(s.failing, "p", t0);
        EXPECT_EQ(guard.wait("next", "p", t0).count(), s.wait);
    }
    // Each name failed once at p: elsewhere it does not wait.
    EXPECT_EQ(guard.wait("a", "q", t0).count(), 0);
    guard.succeeded("next", "p");
    EXPECT_EQ(guard.wait("next", "p", t0).count(), 0);
}

// One address trying ten thousand names: the guard keeps at most its bound of names and still
// knows the address, which waits longest.
TEST(MDLogonGuard, ManyNamesDoNotPushTheAddressOut) {
    MDLogonGuard guard(milliseconds(100), milliseconds(1000), 0, 100);
    const auto t0 = MDLogonGuard::Clock::now();
    for (int i = 0; i < 10000; ++i)
        guard.failed("user" + std::to_string(i), "guesser", t0 + milliseconds(i));
    EXPECT_LE(guard.trackedCallers(), 100u);
    EXPECT_EQ(guard.trackedPeers(), 1u);
    const auto end = t0 + milliseconds(10000);
    EXPECT_EQ(guard.wait("someone", "guesser", end).count(), 999);
    EXPECT_EQ(guard.wait("user9999", "elsewhere", end).count(), 0);
    EXPECT_EQ(guard.wait("user0", "elsewhere", end).count(), 0);
}

// The waits apart: a failure makes its caller and its address wait (no grace here), and
// another name at that address waits only for the address.
TEST(MDLogonGuard, TheCallersWaitAndTheAddresssWaitAreTold) {
    MDLogonGuard guard(milliseconds(100), milliseconds(1000), 0);
    const auto t0 = MDLogonGuard::Clock::now();
    guard.failed("a", "p", t0);
    const MDLogonGuard::Waits own = guard.waits("a", "p", t0);
    const MDLogonGuard::Waits other = guard.waits("b", "p", t0);
    const MDLogonGuard::Waits elsewhere = guard.waits("a", "q", t0);
    EXPECT_EQ(own.caller.count(), 100);
    EXPECT_EQ(own.peer.count(), 100);
    EXPECT_EQ(other.caller.count(), 0);
    EXPECT_EQ(other.peer.count(), 100);
    EXPECT_EQ(elsewhere.caller.count() + elsewhere.peer.count(), 0);
}
