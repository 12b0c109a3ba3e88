// MDSHttpFront: the HTTP/1.x front of the master-data server and of the client's notification
// receiver. One thread accepts and reads requests for every connection at once, so a peer that
// stays silent or trickles bytes holds a file descriptor and a buffer but no worker; a request
// reaches a handler on the worker pool only once it has arrived whole. Each peer address may
// hold a bounded share of the connections, every request head and body has a deadline, and
// the front stops within its grace time whatever its peers do.
#pragma once

#include "infra/http_request.h"
#include "infra/http_response.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct MDSHttpFrontSettings {
    // A numeric address or a host name; "0.0.0.0" or "::" listens on every interface.
    std::string bindAddress = "127.0.0.1";
    // 0: an ephemeral port, reported by MDSHttpFront::port once started.
    int port = 0;
    int backlog = 128;
    // Handlers that run at once.
    int workers = 8;
    // Open connections of all peers, and of one peer address. A new connection past either
    // bound takes the place of the longest-waiting connection of the fullest peer (of its own
    // peer for the second bound) that has not sent a whole request for a second; when there is
    // none it is answered 503 and closed.
    std::size_t maxConnections = 1024;
    std::size_t maxPerPeer = 128;
    // Whole requests waiting for a worker; past it a request is answered 503.
    std::size_t maxWaiting = 256;
    // A request's head must arrive within headTimeoutMs of its first byte, its body within
    // bodyTimeoutMs of the head (408 and close otherwise); a kept-alive connection that sends
    // nothing for idleTimeoutMs is closed; an answer must be taken within sendTimeoutMs.
    int headTimeoutMs = 10000;
    int bodyTimeoutMs = 60000;
    int idleTimeoutMs = 15000;
    int sendTimeoutMs = 30000;
    // Kept alive only when the request asks for it and the answer is 200.
    bool keepAlive = true;
    KJDF::HttpLimits limits;
    // Most bytes of one request head (past it the request is answered 431), and of everything
    // all connections hold unanswered (a connection past it is answered 503 and closed).
    std::size_t maxHeadBytes = 64u << 10;
    std::size_t maxBufferedBytes = 256u << 20;
    // Called from the front's threads for every connection refused, evicted or timed out, with
    // the peer's address and what happened; null: not told.
    std::function<void(const std::string& peer, const std::string& what)> onEvent;
};

class MDSHttpFront {
public:
    // Runs on a worker: fills the response; peer is the numeric address of the connection's
    // other end. A handler that throws has the connection closed without an answer, but for
    // a Deferral, which puts the request aside unanswered until its time: no worker is held
    // meanwhile, and the request is handed to a worker again then (deferrals() says how often
    // it was put aside before). The connection holds its place in its peer's share throughout.
    using Handler = std::function<void(KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                                       const std::string& peer)>;
    struct Deferral {
        std::chrono::steady_clock::time_point until;
    };
    // On a worker: how often the request in hand was put aside before; 0 elsewhere.
    static int deferrals();

    struct Counters {
        std::size_t accepted = 0;
        std::size_t served = 0;
        // New connections answered 503 because their peer or the front was full.
        std::size_t refused = 0;
        // Waiting connections closed to make room for new ones.
        std::size_t evicted = 0;
        // Requests whose head or body missed its deadline (answered 408).
        std::size_t timedOut = 0;
        // Whole requests answered 503 because every worker was busy and the queue full.
        std::size_t busy = 0;
        // Requests put aside by their handler (each time).
        std::size_t deferred = 0;
    };

    MDSHttpFront(const MDSHttpFrontSettings& settings, Handler handler);
    // Stops and waits for every thread.
    ~MDSHttpFront();
    MDSHttpFront(const MDSHttpFront&) = delete;
    MDSHttpFront& operator=(const MDSHttpFront&) = delete;

    // Binds and listens, then starts the threads. Throws std::runtime_error when the address
    // does not resolve or cannot be bound (the port taken); the front may then be started
    // again. A second start does nothing.
    void start();
    // Stops accepting and reading at once, closes every connection not in a handler's hands
    // and waits up to grace for the handlers running; true when they all ended (and every
    // thread has been joined), false when some still run (the destructor waits for them).
    bool stop(std::chrono::milliseconds grace = std::chrono::milliseconds::max());
    // Set from the first stop on; handlers that wait poll it.
    bool stopping() const { return stopping_.load(); }
    int port() const { return port_; }
    Counters counters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};
