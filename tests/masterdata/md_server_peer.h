// Our master-data server (mdserver) in a child process on a free port of 127.0.0.1, with a
// users file of its own and any fault options; stopped with SIGTERM.
#pragma once

#include "masterdata/soap_peer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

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

class MDServerProcess {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "s3cret-Pa55word";

    explicit MDServerProcess(std::vector<std::string> options = {}) : port_(reserveFreePort()) {
        const auto users = dir_.path() / "users";
        writeWholeFile(users, std::string(kUser) + ":" + kPassword + "\n");
        chmod(users.c_str(), 0600);
        std::vector<std::string> args = {(binaryDir() / "mdserver" / "mdserver").string(),
                                         "--port",
                                         std::to_string(port_),
                                         "--data",
                                         (dir_.path() / "data").string(),
                                         "--users",
                                         users.string()};
        args.insert(args.end(), options.begin(), options.end());
        spawnAndReadLine(args, pid_);
    }
    ~MDServerProcess() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    MDServerProcess(const MDServerProcess&) = delete;
    MDServerProcess& operator=(const MDServerProcess&) = delete;
    int port() const { return port_; }

private:
    TempDir dir_;
    int port_;
    pid_t pid_ = -1;
};

} // namespace fptest
