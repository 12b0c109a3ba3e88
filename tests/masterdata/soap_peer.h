// A canned SOAP peer for the master-data tests: soap_stub.py on 127.0.0.1 in a child process,
// answering from files of its own temporary folder (see the script).
#pragma once

#include "support/test_support.h"

#include <openssl/evp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fptest {

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeWholeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Starts a program and returns the first line it prints, which it prints once it serves.
inline std::string spawnAndReadLine(std::vector<std::string> args, pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // The server goes with the test program however that ends: one left behind would hold
        // the runner's output pipe open, and the runner would wait for it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[256] = {};
    const bool started = fgets(line, sizeof line, out) != nullptr;
    fclose(out);
    if (!started)
        throw std::runtime_error(args[0] + " did not start");
    return line;
}

class SoapStub {
public:
    SoapStub() {
        const std::string script = (sourceDir() / "tests" / "masterdata" / "soap_stub.py").string();
        port_ =
            std::stoi(spawnAndReadLine({"/usr/bin/python3", script, dir_.path().string()}, pid_));
    }
    ~SoapStub() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    SoapStub(const SoapStub&) = delete;
    SoapStub& operator=(const SoapStub&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/MasterDataService-J/services/XMLService") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The answer to every request (or to request n only), with its status and content type.
    void answer(const std::string& body, int status = 200, const std::string& type = "",
                int n = 0) {
        const std::string name = n ? "answer-" + std::to_string(n) : "answer";
        writeWholeFile(dir_.path() / name, body);
        writeWholeFile(dir_.path() / (name + ".status"), std::to_string(status));
        if (!type.empty())
            writeWholeFile(dir_.path() / (name + ".type"), type);
        else
            std::filesystem::remove(dir_.path() / (name + ".type"));
    }
    std::filesystem::path requestPath(int n) const {
        return dir_.path() / ("request-" + std::to_string(n));
    }
    std::string request(int n) const { return readWholeFile(requestPath(n)); }
    std::string requestHead(int n) const {
        return readWholeFile(dir_.path() / ("request-" + std::to_string(n) + ".head"));
    }
    int requestCount() const {
        int n = 0;
        while (std::filesystem::exists(requestPath(n + 1)))
            ++n;
        return n;
    }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Runs a command line; its exit status and output.
inline int runCommand(const std::string& command, std::string* output = nullptr) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    const int status = pclose(p);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A SOAP 1.1 envelope around body, with the namespaces the client's table declares.
inline std::string envelope(const std::string& body,
                            const std::string& env = "http://schemas.xmlsoap.org/soap/envelope/",
                            const std::string& header = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
           env +
           "\" xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:impl=\"urn:folioprep:masterdata\">" +
           header + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace fptest
