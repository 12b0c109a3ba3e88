/*
 * Serves HTTP connections with one reading thread and a set of workers. The reading thread polls
 * the sockets, collects bytes until a request is whole and moves the connection into waiting. A
 * worker parses the request, calls the handler, sends the answer and gives the connection back
 * through returned, or parks it in deferred until it is due again. Whoever holds a connection's
 * unique_ptr may use its fields without a lock; the queues, the shares per peer and the counters
 * are guarded by one mutex. start() opens the socket and the threads; stop() ends the reading
 * first, then the workers.
 */
#include "masterdata/mds_http_front.h"

#include "infra/http_server_exception.h"

#include "jdf/input_stream.h"
#include "jdf/output_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using FrontClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How a connection waits in the reading thread.
enum class FrontPhase {
    Idle,   // no byte of the next request yet
    Head,   // part of a request head
    Body,   // the head and part of the body
    Linger, // answered and closing: what the peer still sends is read and dropped
};

// One client connection, moved between the reading thread's map, the queues and a worker. fd is -1
// once closed. since and deadline are set anew with each phase, and the deadline is looked at only
// while the connection is in the map.
struct FrontConnection {
    int fd = -1;
    std::string peer;
    FrontPhase phase = FrontPhase::Idle;
    // Bytes read and not yet handed over; a whole request once handed over.
    std::string in;
    // Stays unchanged while a worker serves it, so a request that was put aside can be parsed
    // again from its first byte.
    std::string request;
    std::size_t scanned = 0; // of in, searched for the head's end
    std::size_t need = 0;    // head and body bytes, once the head is read
    bool closeAfter = false;
    int refuse = 0; // a status to answer without reading the request further
    FrontClock::time_point since;
    FrontClock::time_point deadline;
    std::size_t drained = 0;
    // Counted in its peer's share (every connection but those closing).
    bool counted = false;
    // Times its request was put aside by the handler.
    int deferrals = 0;
};

// Set by work() around serve(), so that a handler can ask deferrals() how often its present
// request was put aside; 0 outside a request.
thread_local int tlsDeferrals = 0;

// A closing connection is dropped at whichever comes first: 1 second, or more than 1048576 bytes
// (1 << 20) of further input.
constexpr milliseconds kFrontLingerTime{1000};
constexpr std::size_t kFrontLingerBytes = 1u << 20;
// A connection younger than this is never evicted: honest requests arrive within it.
constexpr milliseconds kFrontEvictAge{1000};

// A mapped IPv4 address is written in its IPv4 form, from the last 4 of its 16 bytes, so a host
// has one share whichever form it arrives in. Other address families give an empty text.
std::string frontPeerOf(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

// The value of "Content-Length" in a head: -1 when there is none, -2 when it is malformed.
long long frontContentLength(std::string_view head, bool& chunked) {
    long long length = -1;
    chunked = false;
    // The search starts behind the first line feed, which passes over the request line.
    std::size_t p = head.find('\n');
    while (p != std::string_view::npos && p + 1 < head.size()) {
        const std::size_t start = p + 1;
        const std::size_t end = head.find('\n', start);
        std::string_view line =
            head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        p = end;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' ||
                                  value.back() == '\t'))
            value.remove_suffix(1);
        if (name == "transfer-encoding") {
            chunked = true;
        } else if (name == "content-length") {
            // With at most 18 digits the largest value is 999999999999999999, which fits a long
            // long, so std::stoll cannot overflow. "12" gives 12; an empty value, "+12" or "1 2"
            // gives -2.
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
                return -2;
            length = std::stoll(std::string(value));
        }
    }
    return length;
}

// Sends what fits without waiting; the reading thread never blocks on a peer.
void frontSendNow(int fd, std::string_view bytes) {
    // When the send buffer is full the rest of the answer is given up.
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string frontStatusAnswer(int status, const JDF::WString& version) {
    JDF::ByteArrayOutputStream sink;
    KJDF::HttpResponse response(version.empty() ? JDF::WString("HTTP/1.1") : version, sink);
    response.setStatus(status);
    response.write();
    return sink.toString();
}

} // namespace

// State and threads behind MDSHttpFront. The reading thread's methods use connections without a
// lock, so a worker must not call them; closeConnection() and uncount() are the exceptions and
// belong to whoever holds the connection.
struct MDSHttpFront::Impl {
    Impl(MDSHttpFront& owner, const MDSHttpFrontSettings& s, Handler h)
        : front(owner), settings(s), handler(std::move(h)) {}

    void run();
    void work();
    void serve(FrontConnection& c);

    // Reading thread.
    void acceptAll(FrontClock::time_point now);
    bool makeRoom(const std::string& peer, FrontClock::time_point now);
    bool evictOne(const std::string* peer, FrontClock::time_point now);
    void uncount(FrontConnection& c);
    void readFrom(FrontConnection& c, FrontClock::time_point now);
    void advance(std::unique_ptr<FrontConnection>& c, FrontClock::time_point now);
    void handOver(std::unique_ptr<FrontConnection> c);
    void linger(FrontConnection& c, FrontClock::time_point now);
    void expire(FrontClock::time_point now);
    void closeConnection(FrontConnection& c);
    // Called without mutex held, so the callback may ask for counters().
    void event(const std::string& peer, const std::string& what) {
        if (settings.onEvent)
            settings.onEvent(peer, what);
    }
    std::size_t buffered() const;

    // Worker threads.
    bool sendAll(FrontConnection& c, std::string_view bytes);
    void giveBack(std::unique_ptr<FrontConnection> c, bool keepAlive);
    // An eventfd adds up what is written, so several calls before the next poll() make one
    // wake-up.
    void wake() {
        const std::uint64_t one = 1;
        if (wakeFd >= 0)
            (void)!write(wakeFd, &one, sizeof one);
    }

    MDSHttpFront& front;
    MDSHttpFrontSettings settings;
    Handler handler;
    int listenFd = -1;
    int wakeFd = -1;
    std::thread loop;
    std::vector<std::thread> workers;
    FrontClock::time_point acceptPausedUntil;

    // The reading thread's connections.
    std::map<int, std::unique_ptr<FrontConnection>> connections;

    // Guards waiting, deferred, returned, perPeer, running and counters. It is not recursive and
    // uncount() locks it, so closeConnection() and linger() must be called without it.
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable workersDone;
    std::deque<std::unique_ptr<FrontConnection>> waiting;
    // Requests their handlers put aside, by the time they are due again.
    std::multimap<FrontClock::time_point, std::unique_ptr<FrontConnection>> deferred;
    // Connections the workers have answered; true keeps one open for its next request, false lets
    // it linger and close.
    std::deque<std::pair<std::unique_ptr<FrontConnection>, bool>> returned;
    // Open connections of each peer but those closing, whoever holds them.
    std::map<std::string, std::size_t> perPeer;
    // Connections closing in the reading thread.
    std::size_t lingering = 0;
    // Workers that have a connection in hand, not the number of threads; stop() waits for 0.
    int running = 0;
    Counters counters;
};

int MDSHttpFront::deferrals() {
    return tlsDeferrals;
}

MDSHttpFront::MDSHttpFront(const MDSHttpFrontSettings& settings, Handler handler)
    : impl_(std::make_unique<Impl>(*this, settings, std::move(handler))) {}

MDSHttpFront::~MDSHttpFront() {
    stop();
    // stop() may have used up its grace with a handler still busy. The workers use impl_ and write
    // to wakeFd, so both must last until they are joined.
    for (std::thread& t : impl_->workers)
        if (t.joinable())
            t.join();
    if (impl_->wakeFd >= 0)
        close(impl_->wakeFd);
}

void MDSHttpFront::start() {
    Impl& d = *impl_;
    if (d.listenFd >= 0)
        return;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(d.settings.port);
    if (getaddrinfo(d.settings.bindAddress.c_str(), service.c_str(), &hints, &found) != 0 ||
        !found)
        throw std::runtime_error("cannot resolve " + d.settings.bindAddress);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, &freeaddrinfo);
    // Non-blocking, because acceptAll() calls accept4() until no connection is left.
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 ||
        listen(fd, d.settings.backlog) != 0) {
        // Read before close(), which may change errno.
        const std::string why = std::strerror(errno);
        close(fd);
        throw std::runtime_error("cannot listen on " + d.settings.bindAddress + ":" + service +
                                 ": " + why);
    }
    // With port 0 the system picks a free port, so the real one is read back from the socket.
    sockaddr_storage bound{};
    socklen_t n = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &n);
    port_ = ntohs(bound.ss_family == AF_INET6
                      ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    d.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d.listenFd = fd;
    // Cleared before the threads start, since they end as soon as they see it set.
    stopping_ = false;
    d.loop = std::thread([&d] { d.run(); });
    for (int i = 0; i < std::max(1, d.settings.workers); ++i)
        d.workers.emplace_back([&d] { d.work(); });
}

bool MDSHttpFront::stop(std::chrono::milliseconds grace) {
    Impl& d = *impl_;
    if (d.listenFd < 0 && !d.loop.joinable())
        return d.running == 0;
    // The order matters: the flag comes first so that the woken loop sees it, and the loop is
    // joined before the queues are emptied, because its handOver() fills waiting.
    stopping_ = true;
    d.wake();
    if (d.loop.joinable())
        d.loop.join();
    std::unique_lock<std::mutex> lock(d.mutex);
    while (!d.waiting.empty()) {
        std::unique_ptr<FrontConnection> c = std::move(d.waiting.front());
        d.waiting.pop_front();
        // closeConnection() locks mutex through uncount(), so it is released around the call and
        // the queue is tested again afterwards.
        lock.unlock();
        d.closeConnection(*c);
        lock.lock();
    }
    while (!d.deferred.empty()) {
        std::unique_ptr<FrontConnection> c = std::move(d.deferred.begin()->second);
        d.deferred.erase(d.deferred.begin());
        lock.unlock();
        d.closeConnection(*c);
        lock.lock();
    }
    // The flag was set before mutex was taken, so a worker has either seen it or is already
    // waiting and gets this call.
    d.workAvailable.notify_all();
    // milliseconds::max() stands for no limit. Added to the present time it would overflow, so it
    // becomes the clock's own maximum, which the loop below waits for without a deadline.
    const auto until = grace == milliseconds::max() ? FrontClock::time_point::max()
                                                    : FrontClock::now() + grace;
    while (d.running > 0) {
        if (until == FrontClock::time_point::max())
            d.workersDone.wait(lock);
        else if (d.workersDone.wait_until(lock, until) == std::cv_status::timeout)
            break;
    }
    // The workers stay unjoined and wakeFd stays open for the one still running.
    if (d.running > 0)
        return false;
    lock.unlock();
    for (std::thread& t : d.workers)
        if (t.joinable())
            t.join();
    d.workers.clear();
    if (d.wakeFd >= 0) {
        close(d.wakeFd);
        d.wakeFd = -1;
    }
    return true;
}

MDSHttpFront::Counters MDSHttpFront::counters() const {
    std::lock_guard<std::mutex> g(impl_->mutex);
    return impl_->counters;
}

// One round builds the poll set, waits, reads what is ready, takes back what the workers returned,
// accepts and expires. Slots 0 and 1 are the wake-up and listening descriptors, so connection i is
// at slot i + 2.
void MDSHttpFront::Impl::run() {
    std::vector<pollfd> fds;
    std::vector<FrontConnection*> polled;
    while (!front.stopping()) {
        auto now = FrontClock::now();
        fds.clear();
        polled.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        // poll() ignores a negative descriptor, which keeps slot 1 in place while accepting is
        // paused.
        fds.push_back({now >= acceptPausedUntil ? listenFd : -1, POLLIN, 0});
        auto next = now + milliseconds(500);
        for (auto& [fd, c] : connections) {
            fds.push_back({fd, POLLIN, 0});
            polled.push_back(c.get());
            next = std::min(next, c->deadline);
        }
        // The added millisecond keeps poll() from returning just before a deadline: 1.7 ms left is
        // cut to 1 and becomes 2. A deadline 5 ms past gives -4, which is raised to 0.
        const int wait = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<milliseconds>(next - now).count() + 1));
        if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
            break;
        if (front.stopping())
            break;
        now = FrontClock::now();
        // Reading sets the eventfd back to 0; otherwise poll() would report it again at once.
        if (fds[0].revents) {
            std::uint64_t count = 0;
            (void)!read(wakeFd, &count, sizeof count);
        }
        // A connection handed over while reading leaves the map, never the others it holds.
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (fds[i + 2].revents)
                readFrom(*polled[i], now);
        // Taken over in one swap and handled unlocked, because linger() and a handover lock mutex
        // themselves.
        std::deque<std::pair<std::unique_ptr<FrontConnection>, bool>> back;
        {
            std::lock_guard<std::mutex> g(mutex);
            back.swap(returned);
        }
        for (auto& [c, keepAlive] : back) {
            if (!keepAlive) {
                linger(*c, now);
            } else {
                c->phase = FrontPhase::Idle;
                // The wait starts anew, so a connection just served is not yet old enough to be
                // evicted.
                c->since = now;
                c->deadline = now + milliseconds(settings.idleTimeoutMs);
                c->scanned = 0;
            }
            const int fd = c->fd;
            auto [slot, inserted] = connections.insert_or_assign(fd, std::move(c));
            // Bytes of a pipelined request already read.
            if (keepAlive && !slot->second->in.empty())
                advance(slot->second, now);
        }
        if (fds[1].revents)
            acceptAll(now);
        // Comes last, as it drops the entries closed during the round, whose numbers would
        // otherwise enter the next poll set.
        expire(now);
    }
    for (auto& [fd, c] : connections)
        closeConnection(*c);
    connections.clear();
    std::deque<std::pair<std::unique_ptr<FrontConnection>, bool>> back;
    {
        std::lock_guard<std::mutex> g(mutex);
        back.swap(returned);
    }
    for (auto& [c, keepAlive] : back)
        closeConnection(*c);
    close(listenFd);
    listenFd = -1;
}

void MDSHttpFront::Impl::acceptAll(FrontClock::time_point now) {
    for (;;) {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        const int fd =
            accept4(listenFd, reinterpret_cast<sockaddr*>(&a), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The pending connection stays in the backlog and poll() would report it without
            // pause, so accepting rests for 100 ms.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                acceptPausedUntil = now + milliseconds(100);
            return;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto c = std::make_unique<FrontConnection>();
        c->fd = fd;
        c->peer = frontPeerOf(a);
        c->since = now;
        c->deadline = now + milliseconds(settings.headTimeoutMs);
        // Asked before the connection is counted: with maxPerPeer at 4, a peer's fourth connection
        // finds 3 and passes, while the fifth finds 4 and needs an eviction.
        const bool room = makeRoom(c->peer, now);
        {
            std::lock_guard<std::mutex> g(mutex);
            ++counters.accepted;
            // A refused connection is counted too, since linger() takes it out again through
            // uncount().
            ++perPeer[c->peer];
            c->counted = true;
            if (!room)
                ++counters.refused;
        }
        if (!room) {
            event(c->peer, "refused: too many connections");
            frontSendNow(fd, frontStatusAnswer(503, "HTTP/1.1"));
            linger(*c, now);
        }
        // A connection closed in this round keeps its entry until expire(). If the system gives
        // its number out again, the new connection replaces that entry.
        connections[fd] = std::move(c);
    }
}

// Makes room for a new connection of peer: within the peer's share and the front's bound, by
// closing connections that waited a second without sending a whole request (closing ones
// first for the front's bound); false when a bound stays reached.
bool MDSHttpFront::Impl::makeRoom(const std::string& peer, FrontClock::time_point now) {
    // Counts again after each eviction, as one closing may satisfy the peer's share but not the
    // total. Connections held by workers count in the share, yet evictOne() looks only in the
    // reading thread's map, so a peer whose requests are all being served is refused.
    for (;;) {
        std::size_t mine = 0, total = lingering;
        {
            std::lock_guard<std::mutex> g(mutex);
            auto it = perPeer.find(peer);
            mine = it == perPeer.end() ? 0 : it->second;
            for (auto& [p, n] : perPeer)
                total += n;
        }
        if (mine >= settings.maxPerPeer) {
            if (!evictOne(&peer, now))
                return false;
        } else if (total >= settings.maxConnections) {
            if (!evictOne(nullptr, now))
                return false;
        } else {
            return true;
        }
    }
}

// Closes the longest-waiting connection of peer (of the fullest peer when null, after any
// connection that is closing anyway); false when none may go.
bool MDSHttpFront::Impl::evictOne(const std::string* peer, FrontClock::time_point now) {
    std::string fullest;
    if (!peer) {
        std::lock_guard<std::mutex> g(mutex);
        std::size_t most = 0;
        for (auto& [p, n] : perPeer)
            if (n > most) {
                most = n;
                fullest = p;
            }
    }
    // For the front's bound a closing connection ranks 3 at any age, an old one of the fullest
    // peer 2 and an old one of another peer 1. If one peer holds 5 and another 2, the first loses
    // one even when the second's have waited longer. Within a rank the earliest since goes.
    FrontConnection* oldest = nullptr;
    int oldestRank = 0;
    for (auto& [fd, c] : connections) {
        if (c->fd < 0)
            continue;
        // Higher ranks go first; 0 never.
        int rank = 0;
        // since restarts with each phase, so this is the time spent in the present phase, not
        // since the accept.
        const bool old = now - c->since >= kFrontEvictAge;
        if (peer)
            rank = c->counted && c->peer == *peer && old ? 1 : 0;
        else if (c->phase == FrontPhase::Linger)
            rank = 3;
        else if (c->counted && old)
            rank = c->peer == fullest ? 2 : 1;
        if (rank == 0)
            continue;
        if (!oldest || rank > oldestRank || (rank == oldestRank && c->since < oldest->since)) {
            oldest = c.get();
            oldestRank = rank;
        }
    }
    if (!oldest)
        return false;
    if (oldest->phase != FrontPhase::Linger) {
        {
            std::lock_guard<std::mutex> g(mutex);
            ++counters.evicted;
        }
        event(oldest->peer, "closed a waiting connection to make room");
    }
    closeConnection(*oldest);
    return true;
}

void MDSHttpFront::Impl::readFrom(FrontConnection& c, FrontClock::time_point now) {
    if (c.fd < 0)
        return;
    char buf[65536];
    // One read of at most 65536 bytes per round, so a fast sender does not hold up the others;
    // poll() reports the rest again next round.
    const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // 0 means that the peer ended its side; a request still incomplete goes with the connection.
    if (n <= 0) {
        closeConnection(c);
        return;
    }
    if (c.phase == FrontPhase::Linger) {
        c.drained += static_cast<std::size_t>(n);
        if (c.drained > kFrontLingerBytes)
            closeConnection(c);
        return;
    }
    if (c.phase == FrontPhase::Idle) {
        c.phase = FrontPhase::Head;
        c.since = now;
        // Set at the first byte and not moved by later ones, so the head must be whole within
        // headTimeoutMs however slowly it arrives.
        c.deadline = now + milliseconds(settings.headTimeoutMs);
    }
    // Tested before the bytes are kept: with a bound of 1000 and 900 held, a read of 100 still
    // fits and a read of 200 is refused.
    if (buffered() + static_cast<std::size_t>(n) > settings.maxBufferedBytes) {
        event(c.peer, "refused: the front holds too many unanswered bytes");
        {
            std::lock_guard<std::mutex> g(mutex);
            ++counters.busy;
        }
        frontSendNow(c.fd, frontStatusAnswer(503, "HTTP/1.1"));
        linger(c, now);
        return;
    }
    c.in.append(buf, static_cast<std::size_t>(n));
    // advance() needs the owning handle because it may hand the connection to a worker; c must not
    // be used after the call.
    std::unique_ptr<FrontConnection>& self = connections[c.fd];
    advance(self, now);
}

// Moves a connection on as far as its bytes take it: head read, body awaited, or handed over
// (the handle is then empty and the connection gone from the reading thread's map).
void MDSHttpFront::Impl::advance(std::unique_ptr<FrontConnection>& c, FrontClock::time_point now) {
    // Taken for pipelined bytes, which run() passes here without going through readFrom().
    if (c->phase == FrontPhase::Idle) {
        c->phase = FrontPhase::Head;
        c->since = now;
        c->deadline = now + milliseconds(settings.headTimeoutMs);
    }
    if (c->phase == FrontPhase::Head) {
        // The head ends at the first empty line; lines may end in LF alone.
        std::size_t from = c->scanned > 3 ? c->scanned - 3 : 0;
        std::size_t end = std::string::npos;
        // Starting 3 bytes back finds an end that was split between reads. With 40 bytes scanned
        // and "\r" as the last of them, the feed before it is at 38; the search starts at 37,
        // meets the new "\n" at 40 and sets end to 41.
        for (std::size_t p = c->in.find('\n', from); p != std::string::npos;
             p = c->in.find('\n', p + 1)) {
            if (p + 1 < c->in.size() && c->in[p + 1] == '\n') {
                end = p + 2;
                break;
            }
            if (p + 2 < c->in.size() && c->in[p + 1] == '\r' && c->in[p + 2] == '\n') {
                end = p + 3;
                break;
            }
        }
        c->scanned = c->in.size();
        if (end == std::string::npos) {
            // The unfinished head is handed over as it is, so that a worker writes the refusal and
            // the connection closes after it.
            if (c->in.size() > settings.maxHeadBytes) {
                c->request = std::move(c->in);
                c->in.clear();
                c->closeAfter = true;
                c->refuse = 431;
                const int fd = c->fd;
                std::unique_ptr<FrontConnection> whole = std::move(c);
                connections.erase(fd);
                handOver(std::move(whole));
            }
            return;
        }
        bool chunked = false;
        const long long length = frontContentLength(std::string_view(c->in).substr(0, end), chunked);
        // A refused request needs no more than its head. For a bad or too large length refuse
        // stays 0, which leaves the status to read() and checkBody() in serve().
        c->need = end;
        if (chunked) {
            // Bodies come with their length here.
            c->closeAfter = true;
            c->refuse = 411;
        } else if (length == -2 || length > settings.limits.maxBodyBytes) {
            // Answered from the head alone; what the body holds is never read.
            c->closeAfter = true;
        } else if (length > 0) {
            // A head of 120 bytes with length 30 needs 150. Without a body need stays at 120 and
            // the request is whole at once.
            c->need = end + static_cast<std::size_t>(length);
        }
        c->phase = FrontPhase::Body;
        c->since = now;
        c->deadline = now + milliseconds(settings.bodyTimeoutMs);
    }
    // Not an else branch: a request that came in one piece passes through Head and Body in the
    // same call.
    if (c->phase == FrontPhase::Body && c->in.size() >= c->need) {
        c->request = c->in.substr(0, c->need);
        // What follows stays for the next request: with need at 150 and 170 bytes read, 20 remain.
        c->in.erase(0, c->need);
        if (c->closeAfter)
            c->in.clear();
        const int fd = c->fd;
        std::unique_ptr<FrontConnection> whole = std::move(c);
        // Erased before the handover, as a full queue puts the connection back under the same
        // number. The reference c pointed into this entry and is gone from here on.
        connections.erase(fd);
        handOver(std::move(whole));
    }
}

void MDSHttpFront::Impl::handOver(std::unique_ptr<FrontConnection> c) {
    std::unique_lock<std::mutex> lock(mutex);
    if (waiting.size() >= settings.maxWaiting) {
        ++counters.busy;
        // Released first, since linger() locks mutex again and event() calls out.
        lock.unlock();
        event(c->peer, "refused: every worker busy");
        frontSendNow(c->fd, frontStatusAnswer(503, "HTTP/1.1"));
        const auto now = FrontClock::now();
        linger(*c, now);
        const int fd = c->fd;
        connections[fd] = std::move(c);
        return;
    }
    waiting.push_back(std::move(c));
    workAvailable.notify_one();
}

// The flag lets linger() and the later closeConnection() both come here while the share falls
// once. A peer's entry goes when its count reaches 0.
void MDSHttpFront::Impl::uncount(FrontConnection& c) {
    if (!c.counted)
        return;
    c.counted = false;
    std::lock_guard<std::mutex> g(mutex);
    auto it = perPeer.find(c.peer);
    if (it != perPeer.end() && --it->second == 0)
        perPeer.erase(it);
}

// Runs on the reading thread only, which alone counts the connections closing.
void MDSHttpFront::Impl::linger(FrontConnection& c, FrontClock::time_point now) {
    uncount(c);
    if (c.phase != FrontPhase::Linger)
        ++lingering;
    // Ends the sending side only. Closing a socket with unread input makes TCP reset the
    // connection, and a reset can cost the peer an answer it has not read yet.
    shutdown(c.fd, SHUT_WR);
    c.phase = FrontPhase::Linger;
    c.in.clear();
    c.in.shrink_to_fit();
    c.request.clear();
    c.drained = 0;
    c.since = now;
    c.deadline = now + kFrontLingerTime;
}

void MDSHttpFront::Impl::expire(FrontClock::time_point now) {
    for (auto it = connections.begin(); it != connections.end();) {
        FrontConnection& c = *it->second;
        if (c.fd >= 0 && now >= c.deadline) {
            if (c.phase == FrontPhase::Head || c.phase == FrontPhase::Body) {
                {
                    std::lock_guard<std::mutex> g(mutex);
                    ++counters.timedOut;
                }
                event(c.peer, "request timed out");
                frontSendNow(c.fd, frontStatusAnswer(408, "HTTP/1.1"));
                linger(c, now);
            } else {
                // Silent or done: nothing to answer.
                closeConnection(c);
            }
        }
        // Also removes entries that readFrom() or evictOne() closed earlier in the round.
        if (c.fd < 0)
            it = connections.erase(it);
        else
            ++it;
    }
}

void MDSHttpFront::Impl::closeConnection(FrontConnection& c) {
    if (c.fd < 0)
        return;
    close(c.fd);
    c.fd = -1;
    // lingering has no lock. Workers and stop() do not touch it, because the connections they
    // close are not in this phase.
    if (c.phase == FrontPhase::Linger && lingering > 0)
        --lingering;
    uncount(c);
}

std::size_t MDSHttpFront::Impl::buffered() const {
    std::size_t n = 0;
    for (const auto& [fd, c] : connections)
        n += c->in.size();
    std::lock_guard<std::mutex> g(mutex);
    for (const auto& c : waiting)
        n += c->request.size() + c->in.size();
    for (const auto& [due, c] : deferred)
        n += c->request.size() + c->in.size();
    return n;
}

void MDSHttpFront::Impl::work() {
    for (;;) {
        std::unique_ptr<FrontConnection> c;
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                // Requests put aside whose time has come queue behind those waiting.
                const auto now = FrontClock::now();
                while (!deferred.empty() && deferred.begin()->first <= now) {
                    waiting.push_back(std::move(deferred.begin()->second));
                    deferred.erase(deferred.begin());
                }
                if (front.stopping() || !waiting.empty())
                    break;
                // Without parked requests a notification is the one thing to wait for; with them
                // the wait ends at the earliest due time. Either way the loop tests everything
                // again, which also covers wake-ups without cause.
                if (deferred.empty())
                    workAvailable.wait(lock);
                else
                    workAvailable.wait_until(lock, deferred.begin()->first);
            }
            if (front.stopping())
                return;
            c = std::move(waiting.front());
            waiting.pop_front();
            // Raised under the lock that took the connection, so stop() cannot find the queue
            // empty and running at 0 while this one is in hand.
            ++running;
        }
        bool keepAlive = false;
        bool answered = false;
        bool putAside = false;
        FrontClock::time_point due;
        tlsDeferrals = c->deferrals;
        try {
            serve(*c);
            answered = true;
            keepAlive = !c->closeAfter;
        } catch (const Deferral& d) {
            putAside = true;
            due = d.until;
        } catch (...) {
            // The handler gave up the connection: it closes unanswered.
        }
        tlsDeferrals = 0;
        // stop() may have emptied deferred already, and a connection added now would stay there.
        if (putAside && front.stopping()) {
            closeConnection(*c);
        } else if (putAside) {
            std::lock_guard<std::mutex> g(mutex);
            ++c->deferrals;
            ++counters.deferred;
            deferred.emplace(due, std::move(c));
            // A worker that waits for the earliest time learns of an earlier one.
            workAvailable.notify_one();
        } else if (!answered) {
            closeConnection(*c);
        } else {
            giveBack(std::move(c), keepAlive);
        }
        // Lowered after the connection was passed on or closed, so a running of 0 means that no
        // worker holds one.
        std::lock_guard<std::mutex> g(mutex);
        --running;
        workersDone.notify_all();
    }
}

void MDSHttpFront::Impl::serve(FrontConnection& c) {
    JDF::ByteArrayInputStream input(c.request.data(), c.request.size());
    KJDF::HttpRequest request(input, settings.limits);
    // A status chosen by the reading thread stands, but the request is parsed all the same, for
    // its version.
    int status = c.refuse;
    try {
        request.read();
        if (status == 0)
            status = request.checkBody();
    } catch (const std::exception&) {
        // A refusal from the head alone stands (a head cut at its bound reads as broken).
        if (status == 0)
            status = request.failedStatus() != 0 ? request.failedStatus() : 400;
    }
    std::string answer;
    if (status != 0) {
        c.closeAfter = true;
        answer = frontStatusAnswer(status, request.getVersion() == "HTTP/1.0" ? "HTTP/1.0"
                                                                              : "HTTP/1.1");
    } else {
        JDF::ByteArrayOutputStream sink;
        KJDF::HttpResponse response(request.getVersion(), sink);
        // Called outside any try here, so a Deferral or another exception reaches work() before
        // closeAfter is changed.
        handler(request, response, c.peer);
        const bool keep = settings.keepAlive && !c.closeAfter && request.isKeepAlive() &&
                          response.getStatus() == 200 && !front.stopping();
        c.closeAfter = !keep;
        response.setKeepAlive(keep);
        // The answer is built whole in memory before a byte is sent, so a failure in write() can
        // still be replaced by a 500.
        try {
            response.write();
            answer = sink.toString();
        } catch (const KJDF::HttpServerException&) {
            c.closeAfter = true;
            answer = frontStatusAnswer(500, "HTTP/1.1");
        }
        std::lock_guard<std::mutex> g(mutex);
        ++counters.served;
    }
    // The exception takes work() to closeConnection(), without lingering.
    if (!sendAll(c, answer))
        throw std::runtime_error("the answer could not be sent");
}

bool MDSHttpFront::Impl::sendAll(FrontConnection& c, std::string_view bytes) {
    // The time covers the whole answer, not each send().
    const auto until = FrontClock::now() + milliseconds(settings.sendTimeoutMs);
    while (!bytes.empty()) {
        const ssize_t n = send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto now = FrontClock::now();
        if (now >= until || front.stopping())
            return false;
        // Waits in slices of at most 100 ms, so a stop is noticed soon even under a long
        // sendTimeoutMs.
        pollfd p{c.fd, POLLOUT, 0};
        const auto left = std::chrono::duration_cast<milliseconds>(until - now).count();
        poll(&p, 1, static_cast<int>(std::min<long long>(left + 1, 100)));
    }
    return true;
}

void MDSHttpFront::Impl::giveBack(std::unique_ptr<FrontConnection> c, bool keepAlive) {
    if (front.stopping()) {
        closeConnection(*c);
        return;
    }
    // Gives the request's memory back, as a kept connection may stay idle for long.
    c->request.clear();
    c->request.shrink_to_fit();
    {
        std::lock_guard<std::mutex> g(mutex);
        // Queued before wake(), so the woken thread finds it; without the wake-up it could lie
        // here until poll() times out.
        returned.emplace_back(std::move(c), keepAlive);
    }
    wake();
}
