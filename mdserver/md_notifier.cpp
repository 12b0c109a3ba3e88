#include "md_notifier.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using NotifyClock = std::chrono::steady_clock;

struct ListenerAddress {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

bool parseListenerURL(const std::string& url, ListenerAddress& a) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    std::size_t p = scheme.size();
    std::size_t hostEnd;
    if (p < url.size() && url[p] == '[') {
        hostEnd = url.find(']', p);
        if (hostEnd == std::string::npos)
            return false;
        a.host = url.substr(p + 1, hostEnd - p - 1);
        ++hostEnd;
    } else {
        hostEnd = url.find_first_of(":/", p);
        if (hostEnd == std::string::npos)
            hostEnd = url.size();
        a.host = url.substr(p, hostEnd - p);
    }
    p = hostEnd;
    if (p < url.size() && url[p] == ':') {
        const std::size_t portEnd = url.find('/', p);
        a.port = url.substr(p + 1, portEnd == std::string::npos ? std::string::npos
                                                                : portEnd - p - 1);
        p = portEnd == std::string::npos ? url.size() : portEnd;
    }
    if (p < url.size())
        a.path = url.substr(p);
    return !a.host.empty() && !a.port.empty();
}

// Waits until fd is ready for events or the stop descriptor fires; false on time-out or stop.
bool waitFor(int fd, short events, int stopFd, NotifyClock::time_point until) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - NotifyClock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int n = poll(p, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || p[1].revents)
            return false;
        return true;
    }
}

class NotifySocket {
public:
    explicit NotifySocket(int fd) : fd_(fd) {}
    ~NotifySocket() {
        if (fd_ >= 0)
            close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

MDNotifier::MDNotifier(const MDNotifierSettings& settings,
                       std::function<void(const std::string&, const std::string&)> onDrop)
    : settings_(settings), onDrop_(std::move(onDrop)) {
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MDNotifier::~MDNotifier() {
    stop();
    if (stopFd_ >= 0)
        close(stopFd_);
}

void MDNotifier::start() {
    for (int i = 0; i < std::max(1, settings_.threads); ++i)
        threads_.emplace_back([this] { run(); });
}

void MDNotifier::stop() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    (void)!write(stopFd_, &one, sizeof one);
    work_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
}

void MDNotifier::post(const std::string& url, std::string body, std::string contentType) {
    std::lock_guard<std::mutex> g(mutex_);
    if (stopping_)
        return;
    Target& t = targets_[url];
    if (t.posts.size() >= settings_.maxQueued)
        t.posts.pop_front();
    t.posts.push_back(Post{std::move(body), std::move(contentType)});
    if (!t.busy && !t.ready) {
        t.ready = true;
        ready_.push_back(url);
        work_.notify_one();
    }
}

void MDNotifier::forget(const std::string& url) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = targets_.find(url);
    if (it != targets_.end())
        it->second.posts.clear();
}

void MDNotifier::run() {
    for (;;) {
        std::string url;
        Post post;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
            if (stopping_)
                return;
            url = ready_.front();
            ready_.pop_front();
            Target& t = targets_[url];
            t.ready = false;
            if (t.posts.empty()) {
                targets_.erase(url);
                continue;
            }
            t.busy = true;
            post = std::move(t.posts.front());
            t.posts.pop_front();
        }
        std::string why;
        const bool ok = send(url, post, why);
        bool drop = false;
        {
            std::lock_guard<std::mutex> g(mutex_);
            Target& t = targets_[url];
            t.busy = false;
            t.failures = ok ? 0 : t.failures + 1;
            if (!ok && t.failures >= settings_.failuresToDrop && !stopping_) {
                drop = true;
                targets_.erase(url);
            } else if (!t.posts.empty()) {
                t.ready = true;
                ready_.push_back(url);
                work_.notify_one();
            } else {
                targets_.erase(url);
            }
        }
        if (drop && onDrop_)
            onDrop_(url, why);
    }
}

bool MDNotifier::send(const std::string& url, const Post& post, std::string& why) {
    ListenerAddress a;
    if (!parseListenerURL(url, a)) {
        why = "not an HTTP URL";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(a.host.c_str(), a.port.c_str(), &hints, &found) != 0 || !found) {
        why = "the host does not resolve";
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> hold(found, &freeaddrinfo);
    // Each address of the name in turn ("localhost" may name ::1 before 127.0.0.1), all within
    // the one connect time.
    const auto connectBy = NotifyClock::now() + std::chrono::milliseconds(settings_.connectMs);
    std::unique_ptr<NotifySocket> connected;
    why = "no connection";
    for (addrinfo* ai = found; ai && !connected; ai = ai->ai_next) {
        auto s = std::make_unique<NotifySocket>(
            socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (s->get() < 0)
            continue;
        if (connect(s->get(), ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS || !waitFor(s->get(), POLLOUT, stopFd_, connectBy))
                continue;
            int error = 0;
            socklen_t n = sizeof error;
            getsockopt(s->get(), SOL_SOCKET, SO_ERROR, &error, &n);
            if (error != 0) {
                why = std::strerror(error);
                continue;
            }
        }
        connected = std::move(s);
    }
    if (!connected)
        return false;
    NotifySocket& s = *connected;
    const auto until = NotifyClock::now() + std::chrono::milliseconds(settings_.answerMs);
    const std::string request = "POST " + a.path + " HTTP/1.1\r\nHost: " + a.host + ":" + a.port +
                                "\r\nContent-Type: " + post.contentType +
                                "\r\nContent-Length: " + std::to_string(post.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + post.body;
    std::string_view rest = request;
    while (!rest.empty()) {
        const ssize_t n = ::send(s.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
        } else if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                   !waitFor(s.get(), POLLOUT, stopFd_, until)) {
            why = "the post was not taken";
            return false;
        }
    }
    // The status line is all that is read of the answer.
    std::string head;
    char buf[1024];
    while (head.find('\n') == std::string::npos && head.size() < 4096) {
        const ssize_t n = recv(s.get(), buf, sizeof buf, 0);
        if (n > 0) {
            head.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                   !waitFor(s.get(), POLLIN, stopFd_, until)) {
            why = "no answer";
            return false;
        }
    }
    const std::size_t space = head.find(' ');
    const int status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
    if (status < 200 || status > 299) {
        why = "answered " + std::to_string(status);
        return false;
    }
    return true;
}
