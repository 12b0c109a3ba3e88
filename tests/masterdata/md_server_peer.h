// Our master-data server (mdserver) in a child process on a free port of 127.0.0.1 that the
// server picks itself, with a users file and a log of its own and any further options (password
// keys at the least work unless they name the work or a store of their own); stopped with
// SIGTERM. The users: alice and bob (plain users) and root (an administrator).
#pragma once

#include "masterdata/mds_settings.h"
#include "masterdata/soap_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace fptest {

inline int reserveFreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// A port nothing listens on for as long as this lives: bound and held, never listening, so a
// connection to it is refused and no parallel test's listener can take it meanwhile (a port
// freed after binding may be handed to the next listener that asks for any port).
class ClosedPort {
public:
    ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~ClosedPort() {
        if (fd_ >= 0)
            close(fd_);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// The receiver's ports: a run from a free one. Parallel tests open connections all the time, so
// a reserved port may be taken before the receiver binds it; the receiver then takes the next.
inline void useFreeReceiverPorts() {
    const int port = reserveFreePort();
    MDSSettings::setReceiverPortRange(port, std::min(port + 16, 65536));
}

// A connection to 127.0.0.1:port from the loopback address `from` (empty: the system's
// choice; any 127.x.y.z is a peer of its own); -1 when it cannot be made.
inline int connectFrom(int port, const std::string& from = "") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!from.empty()) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &src.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads until the peer closes, or until waitMs pass (0: what has arrived); closed tells which.
inline std::string readUntilClosed(int fd, int waitMs, bool* closed = nullptr) {
    std::string text;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buf[65536];
    for (;;) {
        const auto left = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     until - std::chrono::steady_clock::now())
                                                     .count());
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            if (closed)
                *closed = false;
            return text;
        }
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed)
                *closed = true;
            return text;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
}

struct HttpAnswer {
    int status = 0; // 0: no answer before the connection closed
    std::string text;
};

// One POST over a connection of its own from `from`; the answer as read up to the close.
// moreHead: further header lines, each ended by CR LF.
inline HttpAnswer httpPost(int port, const std::string& path, const std::string& body,
                           const std::string& from = "",
                           const std::string& type = "text/xml; charset=utf-8",
                           const std::string& moreHead = "") {
    HttpAnswer a;
    const int fd = connectFrom(port, from);
    if (fd < 0)
        return a;
    sendAll(fd, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
                    "\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n" + moreHead + "\r\n");
    sendAll(fd, body);
    a.text = readUntilClosed(fd, 120000);
    close(fd);
    if (a.text.compare(0, 5, "HTTP/") == 0)
        a.status = std::atoi(a.text.c_str() + a.text.find(' ') + 1);
    return a;
}

// The server error number of a SOAP fault answer; 0 when the answer is no such fault.
inline int faultNumber(const HttpAnswer& a) {
    const std::size_t at = a.text.find("<errorNumber>");
    return at == std::string::npos ? 0 : std::atoi(a.text.c_str() + at + 13);
}

// A SOAP request body of the data service: the operation element with its parameters.
inline std::string soapCall(const std::string& operation, const std::string& parameters) {
    return envelope("<impl:" + operation +
                    " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
                    parameters + "</impl:" + operation + ">");
}

inline std::string base64Element(const std::string& name, const std::string& bytes) {
    return "<" + name + " xsi:type=\"xsd:base64Binary\">" + base64(bytes) + "</" + name + ">";
}

inline std::string textElement(const std::string& name, const std::string& text) {
    return "<" + name + " xsi:type=\"xsd:string\">" + text + "</" + name + ">";
}

constexpr const char* kDataServicePath = "/MasterDataService-J/services/XMLService";

class MDServerProcess {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "s3cret-Pa55word";
    static constexpr const char* kOtherUser = "bob";
    static constexpr const char* kOtherPassword = "b0b-Pa55word";
    static constexpr const char* kAdmin = "root";
    static constexpr const char* kAdminPassword = "r00t-Pa55word";

    // binary: the server program to run (empty: this build's). legacy: a server built before
    // it chose its own port and kept a log (benchmarks run one beside this build's); it gets a
    // port reserved here and logs to standard error.
    explicit MDServerProcess(std::vector<std::string> options = {}, std::string binary = "",
                             bool legacy = false) {
        const auto users = dir_.path() / "users";
        writeWholeFile(users, "# the test's users\n" + std::string(kUser) + ":" + kPassword +
                                  "\n" + kOtherUser + ":" + kOtherPassword + "\nadmin " +
                                  kAdmin + ":" + kAdminPassword + "\n");
        chmod(users.c_str(), 0600);
        if (binary.empty())
            binary = (binaryDir() / "mdserver" / "mdserver").string();
        std::vector<std::string> args = {binary,
                                         "--port",
                                         legacy ? std::to_string(reserveFreePort()) : "0",
                                         "--data",
                                         (dir_.path() / "data").string(),
                                         "--users",
                                         users.string()};
        if (!legacy)
            args.insert(args.end(), {"--log", logPath().string()});
        // Password keys at the least work, so the tests' many logons stay quick; a test that
        // names its store or the work keeps the store's or its own.
        auto named = [&](const char* option) {
            return std::find(options.begin(), options.end(), option) != options.end();
        };
        if (!legacy && !named("--password-work") && !named("--data"))
            args.insert(args.end(), {"--password-work", "10"});
        args.insert(args.end(), options.begin(), options.end());
        const std::string line = spawnAndReadLine(args, pid_);
        const std::size_t space = line.rfind(' ');
        port_ = std::atoi(line.c_str() + (space == std::string::npos ? 0 : space + 1));
    }
    ~MDServerProcess() { stop(); }
    MDServerProcess(const MDServerProcess&) = delete;
    MDServerProcess& operator=(const MDServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::filesystem::path logPath() const { return dir_.path() / "mdserver.log"; }
    std::string log() const { return readWholeFile(logPath()); }
    std::filesystem::path storePath() const { return dir_.path() / "data" / "masterdata.sqlite"; }
    // Sends SIGTERM (when still running) and waits; the exit status, or -1.
    int stop() {
        if (pid_ <= 0)
            return exitStatus_;
        kill(pid_, SIGTERM);
        return waitForExit();
    }
    // Waits for the server to end by itself; its exit status, or -1.
    int waitForExit() {
        if (pid_ <= 0)
            return exitStatus_;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus_;
    }
    // True once the process has ended, without waiting.
    bool ended() {
        if (pid_ <= 0)
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

private:
    TempDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

} // namespace fptest
