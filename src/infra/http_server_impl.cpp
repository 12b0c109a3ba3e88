/*
 * Runs the listener thread and the work done for one connection. start() opens the socket, then
 * the pool, then the thread; run() accepts connections and hands them to pool workers, or refuses
 * them when the pool is full. A worker's doWork() reads requests through a stream that enforces
 * deadlines, lets the server's handler fill a response and repeats while the connection is kept
 * alive. Stopping goes in the opposite direction: the listener ends first, then the workers.
 */
#include "infra/http_server_impl.h"

#include "infra/dbg_client.h"
#include "infra/http_server.h"
#include "infra/http_server_exception.h"

#include "jdf/exception.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace KJDF {

namespace {

constexpr const char* kImplCtor = "HttpServerImpl::HttpServerImpl";
constexpr const char* kStart = "HttpServerImpl::start";
constexpr const char* kRun = "HttpServerImpl::run";
constexpr const char* kShutdown = "HttpServerImpl::shutdown";
constexpr const char* kDoWork = "HttpServerConnection::doWork";
constexpr const char* kPeer = "HttpServerConnection::getInetAddress";

// Called from the constructor, so an unusable address is reported when the server is created, not
// when it starts.
JDF::InetAddress resolveBindAddress(const JDF::WString& text) {
    try {
        return JDF::InetAddress::getByName(text);
    } catch (const JDF::Exception& e) {
        KJDF_THROW_HTTP(HttpServerException::ILLEGAL_ARGUMENT_EX, kImplCtor,
                        L"bind address '" + text.getWide() + L"': " + e.getMessage().getWide());
    }
}

// Ends sending first and reads what the peer still sends, so that unread request bytes do not
// make the kernel reset the connection before the peer has read the answer. Bounded in bytes
// and time, so a trickling peer cannot hold the thread.
void lingerAndClose(JDF::Socket& socket, int perReadMs, std::chrono::milliseconds total) {
    if (socket.isClosed())
        return;
    // The peer sees the end of the answer at once, while its remaining bytes can still be received
    // below.
    socket.shutdownOutput();
    socket.setSoTimeout(perReadMs);
    const auto deadline = std::chrono::steady_clock::now() + total;
    char buf[4096];
    std::size_t drained = 0;
    try {
        long n;
        // Both bounds are tested between reads, so the last read may overshoot them: with 200 ms
        // per read and 1000 ms in total, draining can take about 1200 ms. It ends early when the
        // peer closes (negative result) or a read fails or times out.
        while (drained < (1u << 20) && std::chrono::steady_clock::now() < deadline &&
               (n = socket.getInputStream().read(buf, sizeof buf)) >= 0)
            drained += static_cast<std::size_t>(n);
    } catch (const JDF::IOException&) {
    }
    socket.close();
}

} // namespace

// The connection's input: buffered (one system call per buffer, not per byte), with a deadline
// past which every read throws, whatever the peer trickles.
class DeadlineInputStream : public JDF::InputStream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineInputStream(JDF::Socket& socket, int readTimeoutMs)
        : socket_(socket), readTimeoutMs_(readTimeoutMs) {}

    // Applies from the next refill on and stays until replaced; the clock is not consulted while
    // buffered bytes remain.
    void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
    // Stays true once set, even if a later deadline is given. This lets doWork() notice a late
    // body although the handler swallowed the exception.
    bool missedDeadline() const { return missed_; }

    using InputStream::read;
    // May return fewer bytes than asked for: with 10 bytes buffered and len 100 it returns 10
    // without waiting for more. It refills only when the buffer is empty.
    long read(char* buf, long len) override {
        if (len <= 0)
            return 0;
        if (pos_ == end_ && !fill())
            return -1;
        const long n = std::min<long>(len, static_cast<long>(end_ - pos_));
        std::copy(buffer_ + pos_, buffer_ + pos_ + n, buf);
        pos_ += static_cast<std::size_t>(n);
        return n;
    }
    // Counts buffered bytes only; data still waiting in the socket is not included.
    long long available() override { return static_cast<long long>(end_ - pos_); }

private:
    // Must be called with an empty buffer, since it overwrites the contents. Returns false at the
    // end of the stream and throws on a time-out.
    bool fill() {
        const auto now = Clock::now();
        // The largest time point means that no deadline is set. Otherwise the remainder is cut to
        // whole milliseconds, so less than 1 ms left already counts as expired.
        const long long left =
            deadline_ == Clock::time_point::max()
                ? LLONG_MAX
                : std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now).count();
        if (left <= 0) {
            missed_ = true;
            throw JDF::InterruptedIOException("Request timed out");
        }
        // The shorter limit becomes the socket's time-out, and the flag remembers which one it
        // was. With a read limit of 30000 and 12000 ms left, the wait is 12000 and running out is
        // a missed deadline; with 40000 left, the wait is 30000 and running out means a silent
        // peer.
        const bool deadlineFirst = readTimeoutMs_ <= 0 || left < readTimeoutMs_;
        socket_.setSoTimeout(deadlineFirst ? static_cast<int>(left) : readTimeoutMs_);
        long n;
        try {
            n = socket_.recv(buffer_, sizeof buffer_);
        } catch (const JDF::InterruptedIOException&) {
            // Plain silence is passed on unchanged and leaves missed_ false, so it is not answered
            // as a late request.
            if (!deadlineFirst)
                throw;
            missed_ = true;
            throw JDF::InterruptedIOException("Request timed out");
        }
        if (n < 0)
            return false;
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
    }

    JDF::Socket& socket_;
    int readTimeoutMs_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool missed_ = false;
    char buffer_[8192];
    // The unread bytes lie from pos_ up to end_; equal values mean an empty buffer.
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

HttpServerImpl::HttpServerImpl(HttpServer& server, int port, int backlog)
    : server_(server), pool_(server.getSettings().maxWorkers), backlog_(backlog), port_(port) {
    // Checked before the address is resolved, so a bad port costs no lookup.
    if (port < 1 || port > 65535)
        KJDF_THROW_HTTP(HttpServerException::ILLEGAL_ARGUMENT_EX, kImplCtor, L"");
    bindAddress_ = resolveBindAddress(server.getSettings().bindAddress);
}

HttpServerImpl::~HttpServerImpl() {
    // The listener uses this object's members: it ends before they go.
    waitForTermination(Stop::RequestedFirst);
}

void HttpServerImpl::start(bool quiet) {
    DBG_TRACE_SCOPE(kStart);
    // A set pointer marks the server as started. The handlers below that wrap a failure clear it
    // again, which is what makes another attempt possible. run() closes the socket but keeps the
    // pointer, so a start after a shutdown also just warns.
    if (serverSocket_) {
        DBG_TRACE(DBG::LEVEL_WARNING, kStart, "Call start() only once!");
        return;
    }
    const std::uint32_t level = quiet ? DBG::LEVEL_WARNING : DBG::LEVEL_ERROR;
    try {
        serverSocket_ = std::make_unique<JDF::ServerSocket>(port_, backlog_, bindAddress_);
        DBG_TRACE(DBG::LEVEL_VERBOSE, kStart,
                  "Opened server socket for " << bindAddress_.getHostName() << ":" << port_);
        pool_.start();
        // Comes last because run() uses the socket and the pool as soon as the thread exists.
        if (!OSThread::start())
            throw JDF::Exception("the listener thread could not be started");
    } catch (const HttpServerException&) {
        throw;
    } catch (const JDF::IOException& e) {
        serverSocket_.reset();
        DBG_TRACE(level, kStart,
                  "Failed to open server socket for " << bindAddress_.getHostName() << ":" << port_
                                                      << "; Reason: " << e.getMessage());
        if (DBG_IS_ENABLED(level, kStart)) {
            std::wstring text =
                L"HttpServerException::JDF_IOEXCEPTION_EX: " + e.getMessage().getWide();
            // Traced by hand at the chosen level. The throw below has tracing off, since it would
            // otherwise add an ERROR record even for a quiet start.
            DBG::DBG_Client2::instance().trace(level, kStart, text.c_str(), __FILE__, __LINE__);
        }
        throwHttpServerException(HttpServerException::JDF_IOEXCEPTION_EX, kStart, __FILE__,
                                 __LINE__, std::wstring(), ErrorTrace::Off);
    } catch (const JDF::Exception& e) {
        serverSocket_.reset();
        DBG_TRACE(DBG::LEVEL_ERROR, kStart,
                  "Failed to open server socket for " << bindAddress_.getHostName() << ":" << port_
                                                      << "; Reason: " << e.getMessage());
        KJDF_THROW_HTTP(HttpServerException::JDF_EXCEPTION_EX, kStart, e.getMessage().getWide());
    } catch (...) {
        serverSocket_.reset();
        KJDF_THROW_HTTP(HttpServerException::UNKNOWN_EX, kStart, L"");
    }
}

// Runs on the listener thread and delays the next accept while it works. It takes ownership of the
// socket, so the connection is gone on return, and failures are dropped because one refused peer
// must not disturb the loop.
void HttpServerImpl::refuse(std::unique_ptr<JDF::Socket> socket) {
    // Busy: a short answer the peer can act on, then the connection goes.
    try {
        socket->getOutputStream().write(std::string_view(
            "HTTP/1.0 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"));
        // The listener must not wait: only what has already arrived is drained.
        lingerAndClose(*socket, 1, std::chrono::milliseconds(20));
    } catch (const JDF::Exception&) {
    }
}

std::uint32_t HttpServerImpl::run() {
    DBG_TRACE_SCOPE(kRun);
    // Makes accept() return regularly even without connections, so that finished workers are
    // reaped and a stop request is noticed.
    serverSocket_->setSoTimeout(server_.getSettings().acceptTimeoutMs);
    try {
        while (!stopRequested()) {
            try {
                std::unique_ptr<JDF::Socket> socket = serverSocket_->accept();
                // This may be the connection shutdown() opens just to wake the thread. Continuing
                // destroys the socket and lets the loop condition end the loop.
                if (stopRequested())
                    continue; // closed unanswered
                socket->setTcpNoDelay(true);
                if (!pool_.hasCapacity()) {
                    refuse(std::move(socket));
                    continue;
                }
                // Ownership of the socket moves to the connection object and with it to the pool;
                // the listener does not touch it again.
                pool_.addWork(std::make_unique<HttpServerConnection>(server_, std::move(socket)));
            } catch (const JDF::InterruptedIOException&) {
                // An expired accept time-out is the normal idle tick, not an error.
                onIdle();
            } catch (const JDF::Exception& e) {
                // A failure with one connection is logged and accepting goes on; the outer handler
                // is for what escapes the loop.
                DBG_TRACE(DBG::LEVEL_ERROR, kRun,
                          "Exception in HttpServer listener loop. " << e.getMessage());
            } catch (const JDF::Error&) {
                DBG_TRACE(DBG::LEVEL_FATAL, kRun, "Error in HttpServer listener loop. ");
            }
        }
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kRun,
                  "Error accepting HttpServer connections. " << e.getMessage());
    }
    if (serverSocket_) {
        // The listener closes its own socket after leaving the loop, so no other thread pulls it
        // away during an accept.
        serverSocket_->close();
        DBG_TRACE(DBG::LEVEL_VERBOSE, kRun, "Closed HttpServer server socket at port " << port_);
    }
    return 0;
}

void HttpServerImpl::onIdle() {
    pool_.removeFinishedWorkers();
}

void HttpServerImpl::shutdown() {
    DBG_TRACE_SCOPE(kShutdown);
    if (isRunning()) {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kShutdown, "shutting down port " << port_ << "...");
        // Must precede the wake-up connection: otherwise the listener could accept it, see no stop
        // request and block again.
        requestStop();
        // Wakes the blocked accept; the wildcard address is reached through loopback.
        try {
            JDF::InetAddress to = bindAddress_.isAnyLocalAddress()
                                      ? JDF::InetAddress::getLoopbackAddress()
                                      : bindAddress_;
            // Connecting is the whole purpose; nothing is sent. If it fails, the stop still works,
            // but the listener notices it only when its accept time-out expires, 30 seconds by
            // default.
            JDF::Socket wake(to, port_, 5000);
        } catch (const JDF::IOException&) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kShutdown,
                      "JDF::IOException while unblocking server thread!");
        } catch (const JDF::Exception& e) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kShutdown,
                      "JDF::Exception while unblocking server thread: " << e.getMessage());
        } catch (...) {
            DBG_TRACE(DBG::LEVEL_VERBOSE, kShutdown,
                      "Unknown exception while unblocking server thread!");
        }
        waitForTermination(Stop::NotRequested);
    }
    // Follows the end of the listener, so no new connection can be added while the workers are
    // stopped. It also runs when the listener was not running.
    pool_.shutdown();
}

// The input stream keeps a reference to the socket, so socket_ must be initialised first. One
// stream serves the whole connection: bytes read ahead of the current request stay buffered for
// the next one.
HttpServerConnection::HttpServerConnection(HttpServer& server, std::unique_ptr<JDF::Socket> socket)
    : server_(server), socket_(std::move(socket)),
      input_(std::make_unique<DeadlineInputStream>(*socket_, server.getSettings().readTimeoutMs)) {
    socket_->setSoTimeout(server.getSettings().readTimeoutMs);
}

HttpServerConnection::~HttpServerConnection() {
    try {
        socket_.reset();
    } catch (const JDF::IOException& e) {
        DBG_TRACE(DBG::LEVEL_WARNING, "HttpServerConnection::~HttpServerConnection",
                  "JDF::IOException while deleting socket: " << e.getMessage());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_WARNING, "HttpServerConnection::~HttpServerConnection",
                  "Unknown Exception while deleting socket");
    }
}

// The result is used for trace records, so a failed lookup gives a placeholder name instead of
// ending the connection.
JDF::WString HttpServerConnection::getInetAddress() {
    DBG_TRACE_SCOPE(kPeer);
    try {
        return socket_->getInetAddress().toString();
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kPeer, e.getClassName() << ": " << e.getMessage());
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kPeer, e.what());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kPeer, "Unknown Exception");
    }
    return "UnknownHost";
}

// Serves requests one after another until the answer forbids keeping the connection, a stop is
// requested or the connection's time is up. Exceptions end here, and each path then goes through
// the closing step at the bottom.
void HttpServerConnection::doWork() {
    DBG_TRACE_SCOPE(kDoWork);
    bool keepAlive = false;
    bool served = false;
    JDF::WString address = getInetAddress();
    DBG_TRACE(DBG::LEVEL_DEBUG, kDoWork, "HTTP connect received from '" << address << "'");
    const HttpServerSettings& settings = server_.getSettings();
    DeadlineInputStream& in = *input_;
    JDF::OutputStream& out = socket_->getOutputStream();
    // Declared outside the try block because the handler below needs the failed request's status
    // and version.
    std::unique_ptr<HttpRequest> request;
    using Clock = DeadlineInputStream::Clock;
    // Fixed once per connection. With the default settings a request begun after 290 of the 300
    // seconds gets 10 seconds, not 30.
    const auto closeBy = Clock::now() + std::chrono::milliseconds(settings.connectionTimeoutMs);
    // The earlier of the request's own deadline and the connection's.
    auto deadline = [&] {
        return std::min(closeBy,
                        Clock::now() + std::chrono::milliseconds(settings.requestTimeoutMs));
    };
    try {
        for (;;) {
            request = std::make_unique<HttpRequest>(in, settings.limits);
            in.setDeadline(deadline());
            request->read();
            // Starts a fresh period for the body, which is read on demand from within the handler.
            in.setDeadline(deadline());
            // Needs both the server's setting and the client's request.
            keepAlive = server_.isKeepAlive() && request->isKeepAlive();
            HttpResponse response(request->getVersion(), out);
            DBG_TRACE(DBG::LEVEL_DEBUG, kDoWork,
                      "Processing HTTP request from '" << address
                                                       << "', KeepAlive: " << (keepAlive ? 1 : 0)
                                                       << ", Request: " << request->getMethod());
            // A body the server will not take is answered before any handler sees it.
            if (int refused = request->checkBody(); refused != 0)
                response.setStatus(refused);
            else
                server_.handleRequest(*request, response);
            // Reached when the handler caught the read failure itself. Its answer is based on an
            // incomplete body, so the status becomes 408.
            if (in.missedDeadline()) {
                response.setStatus(408);
                keepAlive = false;
            }
            // A status other than 200 closes the connection, even a success such as 201. After a
            // refused body this is essential: its unread bytes would be taken for the next request
            // line.
            keepAlive = keepAlive && response.getStatus() == 200;
            response.setKeepAlive(keepAlive);
            response.write();
            served = true;
            // Tested after the answer is sent, so a stop or an elapsed limit does not cut off a
            // request already handled.
            if (!keepAlive || stopFlag || Clock::now() >= closeBy)
                break;
            request.reset();
        }
    } catch (const HttpServerException& e) {
        // A peer that leaves between requests is the usual end of a kept-alive connection, hence
        // the low trace level.
        if (e.getCode() == HttpServerException::CONNECTION_CLOSED2_EX) {
            DBG_TRACE(DBG::LEVEL_DEBUG, kDoWork,
                      "Connection closed before first byte of header has been sent! Keep Alive: "
                          << (served ? "true" : "false"));
        } else {
            DBG_TRACE(DBG::LEVEL_ERROR, kDoWork, e.getMessage());
            // A malformed, oversized or late request is answered with its status; the
            // connection closes afterwards.
            const int status = in.missedDeadline() ? 408 : (request ? request->failedStatus() : 0);
            if (request && status != 0) {
                try {
                    // The version may be empty or malformed when reading failed, so it is not
                    // echoed: anything but "HTTP/1.0" is answered as "HTTP/1.1". The new response
                    // starts with "Connection: close", which fits the closing that follows.
                    JDF::WString version = request->getVersion() == "HTTP/1.0"
                                               ? JDF::WString("HTTP/1.0")
                                               : JDF::WString("HTTP/1.1");
                    HttpResponse answer(version, out);
                    answer.setStatus(status);
                    answer.write();
                } catch (const JDF::Exception&) {
                }
            }
        }
    } catch (const JDF::Exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kDoWork, e.getClassName() << ": " << e.getMessage());
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, kDoWork, e.what());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, kDoWork, "Unknown Exception");
    }
    try {
        // Stands outside the block above so that it runs after failures too. A worker can afford
        // longer limits than the listener's 1 and 20 ms.
        lingerAndClose(*socket_, 200, std::chrono::milliseconds(1000));
    } catch (const JDF::IOException& e) {
        DBG_TRACE(DBG::LEVEL_WARNING, kDoWork,
                  "JDF::IOException while closing socket: " << e.getMessage());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_WARNING, kDoWork, "Unknown Exception while closing socket");
    }
}

} // namespace KJDF
