#include "md_logon_guard.h"

#include <algorithm>

namespace {

std::string userKey(const std::string& user) {
    return "u:" + user;
}

std::string peerKey(const std::string& peer) {
    return "p:" + peer;
}

} // namespace

MDLogonGuard::MDLogonGuard(std::chrono::milliseconds baseDelay, std::chrono::milliseconds maxDelay,
                           std::size_t maxTracked)
    : base_(baseDelay), max_(std::max(baseDelay, maxDelay)), maxTracked_(maxTracked) {}

std::chrono::milliseconds MDLogonGuard::wait(const std::string& user, const std::string& peer,
                                             Clock::time_point now) {
    std::lock_guard<std::mutex> g(mutex_);
    Clock::time_point until = now;
    for (const std::string& key : {userKey(user), peerKey(peer)}) {
        auto it = entries_.find(key);
        if (it != entries_.end())
            until = std::max(until, it->second.until);
    }
    return std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

int MDLogonGuard::fail(const std::string& key, Clock::time_point now) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        makeRoom(now);
        it = entries_.emplace(key, Entry{}).first;
    }
    Entry& e = it->second;
    // Failures long past no longer count as in a row.
    if (e.failures > 0 && now - e.until > max_ * 4)
        e.failures = 0;
    ++e.failures;
    std::chrono::milliseconds delay = base_;
    for (int i = 1; i < e.failures && delay < max_; ++i)
        delay *= 2;
    e.until = now + std::min(delay, max_);
    return e.failures;
}

int MDLogonGuard::failed(const std::string& user, const std::string& peer,
                         Clock::time_point now) {
    std::lock_guard<std::mutex> g(mutex_);
    fail(peerKey(peer), now);
    return fail(userKey(user), now);
}

void MDLogonGuard::succeeded(const std::string& user, const std::string& peer) {
    std::lock_guard<std::mutex> g(mutex_);
    entries_.erase(userKey(user));
    entries_.erase(peerKey(peer));
}

// Entries whose wait ended long ago go first; when every entry is recent, the one that waits
// least.
void MDLogonGuard::makeRoom(Clock::time_point now) {
    if (entries_.size() < maxTracked_)
        return;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = now - it->second.until > max_ * 4 ? entries_.erase(it) : std::next(it);
    while (entries_.size() >= maxTracked_) {
        auto least = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.second.until < b.second.until;
        });
        entries_.erase(least);
    }
}
