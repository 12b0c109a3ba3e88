/*
 * Keeps two maps of failures in a row, one by caller and one by address, and derives from each the
 * time until which the next attempt waits. A failure is entered in both, and a success erases both
 * entries. Asking for the waits changes nothing. One mutex covers both maps; fail and makeRoom do
 * not lock and must be called with it held.
 */
#include "md_logon_guard.h"

#include <algorithm>

// Odd values are bent into range: the longest delay is at least the base, the grace at least 0 and
// the bound at least 1.
MDLogonGuard::MDLogonGuard(std::chrono::milliseconds baseDelay, std::chrono::milliseconds maxDelay,
                           int peerGrace, std::size_t maxTracked)
    : base_(baseDelay), max_(std::max(baseDelay, maxDelay)), peerGrace_(std::max(0, peerGrace)),
      maxTracked_(std::max<std::size_t>(1, maxTracked)) {}

std::string MDLogonGuard::callerKey(const std::string& user, const std::string& peer) {
    // Addresses hold no line end, so the pair cannot be spelt two ways.
    return peer + '\n' + user;
}

std::chrono::milliseconds MDLogonGuard::wait(const std::string& user, const std::string& peer,
                                             Clock::time_point now) {
    const Waits w = waits(user, peer, now);
    return std::max(w.caller, w.peer);
}

MDLogonGuard::Waits MDLogonGuard::waits(const std::string& user, const std::string& peer,
                                        Clock::time_point now) {
    std::lock_guard<std::mutex> g(mutex_);
    Waits w;
    if (auto it = callers_.find(callerKey(user, peer)); it != callers_.end())
        w.caller = std::max(w.caller,
                            std::chrono::ceil<std::chrono::milliseconds>(it->second.until - now));
    if (auto it = peers_.find(peer); it != peers_.end())
        w.peer =
            std::max(w.peer, std::chrono::ceil<std::chrono::milliseconds>(it->second.until - now));
    return w;
}

int MDLogonGuard::fail(Entries& entries, const std::string& key, int grace,
                       Clock::time_point now) {
    auto it = entries.find(key);
    if (it == entries.end()) {
        makeRoom(entries, now);
        it = entries.emplace(key, Entry{}).first;
    }
    Entry& e = it->second;
    // Failures long past no longer count as in a row.
    if (e.failures > 0 && now - e.until > max_ * 4)
        e.failures = 0;
    ++e.failures;
    const int counted = e.failures - grace;
    if (counted <= 0) {
        // Within the grace there is no wait, but the time is still set, since the age of an entry
        // is measured from it.
        e.until = now;
        return e.failures;
    }
    std::chrono::milliseconds delay = base_;
    // With base 250, longest 8000 and grace 4, the fifth failure waits 250 ms, the sixth 500 and
    // the tenth 8000. Doubling stops at the longest delay, so a long row of failures cannot
    // overflow it.
    for (int i = 1; i < counted && delay < max_; ++i)
        delay *= 2;
    e.until = now + std::min(delay, max_);
    return e.failures;
}

int MDLogonGuard::failed(const std::string& user, const std::string& peer,
                         Clock::time_point now) {
    std::lock_guard<std::mutex> g(mutex_);
    fail(peers_, peer, peerGrace_, now);
    return fail(callers_, callerKey(user, peer), 0, now);
}

void MDLogonGuard::succeeded(const std::string& user, const std::string& peer) {
    std::lock_guard<std::mutex> g(mutex_);
    callers_.erase(callerKey(user, peer));
    peers_.erase(peer);
}

std::size_t MDLogonGuard::trackedCallers() {
    std::lock_guard<std::mutex> g(mutex_);
    return callers_.size();
}

std::size_t MDLogonGuard::trackedPeers() {
    std::lock_guard<std::mutex> g(mutex_);
    return peers_.size();
}

// Entries whose wait ended long ago go first; when every entry is recent, the one that waits
// least.
void MDLogonGuard::makeRoom(Entries& entries, Clock::time_point now) {
    if (entries.size() < maxTracked_)
        return;
    // First every entry more than four times the longest delay past its wait goes, the same age at
    // which fail starts counting anew.
    for (auto it = entries.begin(); it != entries.end();)
        it = now - it->second.until > max_ * 4 ? entries.erase(it) : std::next(it);
    while (entries.size() >= maxTracked_) {
        auto least = std::min_element(entries.begin(), entries.end(), [](auto& a, auto& b) {
            return a.second.until < b.second.until;
        });
        entries.erase(least);
    }
}
