// MDNotifier: posts change notifications to listener URLs in the background, so no request of
// a client waits for a listener. Each listener's posts go out in order, one at a time, on a
// small pool of threads; a post must connect within the connect time and be answered within
// the answer time. A listener that fails a number of times in a row is dropped (its owner is
// told through the drop callback), and one whose queue is full loses its oldest post. stop()
// cuts every post short at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct MDNotifierSettings {
    int threads = 4;
    int connectMs = 1000;
    int answerMs = 2000;
    int failuresToDrop = 3;
    std::size_t maxQueued = 256;
};

class MDNotifier {
public:
    // onDrop(url, why) runs on a notifier thread with no lock of the notifier held.
    MDNotifier(const MDNotifierSettings& settings,
               std::function<void(const std::string& url, const std::string& why)> onDrop);
    ~MDNotifier();
    MDNotifier(const MDNotifier&) = delete;
    MDNotifier& operator=(const MDNotifier&) = delete;

    void start();
    // Queues a POST of body with that content type to url ("http://host:port/path").
    void post(const std::string& url, std::string body, std::string contentType);
    // Drops what is queued for url.
    void forget(const std::string& url);
    void stop();

private:
    struct Post {
        std::string body;
        std::string contentType;
    };
    struct Target {
        std::deque<Post> posts;
        int failures = 0;
        bool busy = false;
        bool ready = false;
    };
    void run();
    // True when the listener answered 2xx.
    bool send(const std::string& url, const Post& post, std::string& why);

    MDNotifierSettings settings_;
    std::function<void(const std::string&, const std::string&)> onDrop_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::map<std::string, Target> targets_;
    std::deque<std::string> ready_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    int stopFd_ = -1;
};
