// Our master-data server (mdserver) in a child process on a free port of 127.0.0.1 that the
// server picks itself, with a users file and a log of its own and any further options;
// stopped with SIGTERM. The users: alice and bob (plain users) and root (an administrator).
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
    static constexpr const char* kOtherUser = "bob";
    static constexpr const char* kOtherPassword = "b0b-Pa55word";
    static constexpr const char* kAdmin = "root";
    static constexpr const char* kAdminPassword = "r00t-Pa55word";

    // binary: the server program to run (empty: this build's).
    explicit MDServerProcess(std::vector<std::string> options = {}, std::string binary = "") {
        const auto users = dir_.path() / "users";
        writeWholeFile(users, "# the test's users\n" + std::string(kUser) + ":" + kPassword +
                                  "\n" + kOtherUser + ":" + kOtherPassword + "\nadmin " +
                                  kAdmin + ":" + kAdminPassword + "\n");
        chmod(users.c_str(), 0600);
        if (binary.empty())
            binary = (binaryDir() / "mdserver" / "mdserver").string();
        std::vector<std::string> args = {binary,
                                         "--port",
                                         "0",
                                         "--data",
                                         (dir_.path() / "data").string(),
                                         "--users",
                                         users.string(),
                                         "--log",
                                         logPath().string()};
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
