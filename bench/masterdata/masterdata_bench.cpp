// Master-data calls to our loopback server (mdserver): getVersion through MDService (a new
// runtime context and connection per call, as the client makes them) beside curl posting the
// same envelope, getByID, a query returning 1,000 colour books, and the colour-book cache
// exporting them.
//
// Throughput of logon, query and update with 1, 8 and 64 clients at once (each client a
// thread with a session of its own), against this build's server and, when the environment
// names one in FP_MDSERVER_BEFORE, against another build's program in the same run (the one
// before a change: build the landed main in a folder of its own and point there); this build's
// server makes its password keys at the least work factor (10) here, as in the tests. Then, for
// each: its memory over 100,000 logons, its stop on SIGTERM with workers in the store's hands,
// and the time it takes to refuse a session ticket nested 100,000 levels deep.
#include "color/color_book_list.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_color_book_cache.h"
#include "masterdata/md_query.h"
#include "masterdata/md_service.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"

#include "masterdata/md_server_peer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct Fixture {
    fptest::MDServerProcess server;
    IMDServicePtr service;
    std::string id;
    fptest::TempDir dir;
    Fixture() {
        MDServiceAccess::init(MDServiceAccess::XMLParser::Left);
        MDServiceAccess::getService("127.0.0.1", server.port(), fptest::MDServerProcess::kUser,
                                    fptest::MDServerProcess::kPassword, "KRVS:Folioprep21",
                                    service);
        MDDataPtr book;
        if (service)
            service->create("ColorBook", book);
        if (book)
            book->getID(id);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_GetByID(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.service) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        MDDataPtr item;
        benchmark::DoNotOptimize(f.service->getByID("ColorBook", f.id, item).errorID);
    }
}
BENCHMARK(BM_GetByID)->Unit(benchmark::kMicrosecond);

void BM_GetVersion(benchmark::State& state) {
    Fixture& f = fixture();
    auto* md = f.service.as<MDService>();
    if (!md) {
        state.SkipWithError("no server");
        return;
    }
    int version = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(md->getVersion(version).errorID);
}
BENCHMARK(BM_GetVersion)->Unit(benchmark::kMicrosecond);

void BM_CurlSameEnvelope(benchmark::State& state) {
    Fixture& f = fixture();
    auto* md = f.service.as<MDService>();
    if (!md) {
        state.SkipWithError("no server");
        return;
    }
    // The getVersion request the client writes (it carries no ticket), from a file.
    const std::string body = fptest::envelope(
        "<impl:getVersion SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/>");
    const auto file = f.dir / "request.xml";
    fptest::writeWholeFile(file, body);
    const std::string command = "curl -s -o /dev/null -H 'Content-Type: text/xml' -H "
                                "'SOAPAction: \"\"' --data-binary @" +
                                file.string() + " " + md->getServiceAddress();
    for (auto _ : state)
        benchmark::DoNotOptimize(fptest::runCommand(command));
}
BENCHMARK(BM_CurlSameEnvelope)->Unit(benchmark::kMicrosecond);

void BM_QueryThousandBooks(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.service) {
        state.SkipWithError("no server");
        return;
    }
    std::vector<MDDataPtr> books;
    if (f.service->query("ColorBook", books).errorID == 0 && books.size() < 1000)
        f.service->create("ColorBook", static_cast<int>(1000 - books.size()), books);
    for (auto _ : state) {
        std::vector<MDDataPtr> all;
        f.service->query("ColorBook", all);
        benchmark::DoNotOptimize(all.size());
    }
}
BENCHMARK(BM_QueryThousandBooks)->Unit(benchmark::kMillisecond);

// The server's books (1,000, each with ten Lab colours) exported to numbered files and read
// into the list, as a refresh of all books does.
void BM_ExportThousandBooks(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.service) {
        state.SkipWithError("no server");
        return;
    }
    std::vector<MDDataPtr> books;
    f.service->query("ColorBook", books);
    if (books.size() < 1000) {
        std::vector<MDDataPtr> more;
        f.service->create("ColorBook", static_cast<int>(1000 - books.size()), more);
        books.insert(books.end(), more.begin(), more.end());
    }
    for (size_t i = 0; i < books.size(); ++i) {
        auto* book = books[i].as<MDColorBook>();
        book->setName("Book " + std::to_string(i));
        std::vector<MDElementPtr> colors;
        MDS_SERVICE_ERROR e;
        book->getColors(e, colors);
        for (size_t c = colors.size(); c < 10; ++c) {
            MDElementPtr color;
            book->addColor(e, color);
            color.as<MDColor>()->setName("Colour " + std::to_string(c));
            color.as<MDColor>()->setLab({50, double(c), -double(c)});
        }
    }
    f.service->update(books);
    const std::string logon = (f.dir / "logon").string();
    mdsWriteLogonFile(logon, fptest::MDServerProcess::kUser, fptest::MDServerProcess::kPassword);
    MDSSettings::setCacheLogonFile(logon);
    MDSSettings::setDefaultServerPort(f.server.port());
    std::filesystem::create_directories(f.dir / "maker");
    MDColorBookCache cache("127.0.0.1", (f.dir / "maker").string(), nullptr,
                           MDColorBookCache::kAllBooks);
    if (!cache.hasService()) {
        state.SkipWithError("no cache service");
        return;
    }
    for (auto _ : state) {
        if (!cache.refresh(MDColorBookCache::kAllBooks, MDColorBookCache::Export::Forced) ||
            !cache.list() || cache.list()->count() != 1000) {
            state.SkipWithError("export failed");
            break;
        }
    }
}
BENCHMARK(BM_ExportThousandBooks)->Unit(benchmark::kMillisecond);

// A server for the throughput runs: 100 colour books named "Book 0" to "Book 99", and one book
// of its own for each of 64 clients to update.
struct ThroughputServer {
    std::unique_ptr<fptest::MDServerProcess> process;
    std::vector<std::string> ownBooks;
    bool ok = false;

    explicit ThroughputServer(const std::string& binary) {
        // Failed logons play no part; the guard's delays stay the defaults.
        process = std::make_unique<fptest::MDServerProcess>(std::vector<std::string>{}, binary,
                                                            !binary.empty());
        MDService setup("127.0.0.1", process->port(), "KRVS:Folioprep21");
        if (setup.logon(fptest::MDServerProcess::kUser, fptest::MDServerProcess::kPassword)
                .errorID != 0)
            return;
        std::vector<MDDataPtr> books;
        if (setup.create("ColorBook", 100, books).errorID != 0 || books.size() != 100)
            return;
        for (std::size_t i = 0; i < books.size(); ++i)
            books[i].as<MDColorBook>()->setName("Book " + std::to_string(i));
        if (setup.update(books).errorID != 0)
            return;
        std::vector<MDDataPtr> own;
        if (setup.create("ColorBook", 64, own).errorID != 0)
            return;
        for (const MDDataPtr& b : own) {
            std::string id;
            b->getID(id);
            ownBooks.push_back(id);
        }
        ok = true;
    }
};

ThroughputServer& throughputServer(bool before) {
    static std::mutex mutex;
    static std::map<bool, std::unique_ptr<ThroughputServer>> servers;
    std::lock_guard<std::mutex> g(mutex);
    auto& s = servers[before];
    if (!s) {
        const char* other = std::getenv("FP_MDSERVER_BEFORE");
        s = std::make_unique<ThroughputServer>(before ? std::string(other ? other : "") : "");
    }
    return *s;
}

enum class Operation { Logon, Query, Update };

void runThroughput(benchmark::State& state, bool before, Operation op) {
    ThroughputServer& server = throughputServer(before);
    if (!server.ok) {
        state.SkipWithError("the server could not be set up");
        return;
    }
    const int port = server.process->port();
    MDService client("127.0.0.1", port, "KRVS:Folioprep21");
    if (client.logon(fptest::MDServerProcess::kUser, fptest::MDServerProcess::kPassword)
            .errorID != 0) {
        state.SkipWithError("logon failed");
        return;
    }
    MDDataPtr own;
    client.getByID("ColorBook", server.ownBooks[static_cast<std::size_t>(state.thread_index())],
                   own);
    const MDQueryPtr query(new MDAttributeQuery("Name", "Book 7"));
    std::int64_t failed = 0;
    for (auto _ : state) {
        int id = 0;
        switch (op) {
        case Operation::Logon: {
            MDService s("127.0.0.1", port, "KRVS:Folioprep21");
            id = s.logon(fptest::MDServerProcess::kUser, fptest::MDServerProcess::kPassword)
                     .errorID;
            break;
        }
        case Operation::Query: {
            std::vector<MDDataPtr> found;
            id = client.query("ColorBook", query, found).errorID;
            if (id == 0 && found.size() != 1)
                id = -1;
            break;
        }
        case Operation::Update:
            id = client.update(own).errorID;
            break;
        }
        failed += id != 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failed"] = benchmark::Counter(static_cast<double>(failed),
                                                  benchmark::Counter::kAvgThreads);
}

// The server's answer to a getServiceStatus whose ticket nests 100,000 levels: this build's
// refuses from the ticket's text, the earlier parsed it first.
void BM_RefuseNestedTicket(benchmark::State& state, bool before) {
    ThroughputServer& server = throughputServer(before);
    if (!server.ok) {
        state.SkipWithError("the server could not be set up");
        return;
    }
    std::string ticket = "<SessionTicket GUID=\"x\">";
    for (int i = 0; i < 100000; ++i)
        ticket += "<a>";
    for (int i = 0; i < 100000; ++i)
        ticket += "</a>";
    ticket += "</SessionTicket>";
    const std::string body = fptest::soapCall(
        "getServiceStatus", fptest::base64Element("sessionTicket", ticket));
    for (auto _ : state) {
        const fptest::HttpAnswer a =
            fptest::httpPost(server.process->port(), fptest::kDataServicePath, body);
        if (fptest::faultNumber(a) != 102)
            state.SkipWithError("no ticket fault");
    }
}

// The server's resident memory (VmRSS) in KiB; -1 when it cannot be read.
long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Raw logons over one kept-alive connection, as a script or a crowd of short-lived clients
// sends them: the number answered with a ticket.
class LogonConnection {
public:
    explicit LogonConnection(int port) : port_(port) {
        const std::string body = fptest::soapCall(
            "logonMDS", fptest::base64Element("clientInfoStream", "<clientinfo Version=\"1.0\"/>") +
                            fptest::textElement("userName", fptest::MDServerProcess::kUser) +
                            fptest::textElement("password", fptest::MDServerProcess::kPassword));
        request_ = "POST " + std::string(fptest::kDataServicePath) +
                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
                   "Connection: Keep-Alive\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    ~LogonConnection() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool logon() {
        if (fd_ < 0 && (fd_ = fptest::connectFrom(port_)) < 0)
            return false;
        fptest::sendAll(fd_, request_);
        std::string in;
        char buf[16384];
        std::size_t end = std::string::npos, length = 0;
        for (;;) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, static_cast<std::size_t>(n));
            if (end == std::string::npos && (end = in.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t at = in.find("Content-Length: ");
                length = at < end ? std::stoul(in.substr(at + 16)) : 0;
                end += 4;
            }
            if (end != std::string::npos && in.size() >= end + length)
                break;
        }
        const bool ok = in.find("logonMDSReturn") != std::string::npos;
        // A server that does not keep the connection closes it after the answer.
        if (in.find("Connection: close") != std::string::npos || !ok) {
            close(fd_);
            fd_ = -1;
        }
        return ok;
    }

private:
    int port_;
    int fd_ = -1;
    std::string request_;
};

// 100,000 logons of one user in a row, none logged off: the server's resident memory after the
// first 1,000 and then every 20,000 (KiB); this build's sessions end past the user's bound
// (256), the earlier server kept every one.
void BM_LogonMemory(benchmark::State& state, bool before) {
    const char* other = std::getenv("FP_MDSERVER_BEFORE");
    for (auto _ : state) {
        fptest::MDServerProcess server({}, before && other ? other : "", before);
        LogonConnection connection(server.port());
        long failed = 0;
        for (int i = 1; i <= 100000; ++i) {
            failed += !connection.logon();
            if (i == 1000 || i % 20000 == 0)
                state.counters["rss_kib_at_" + std::to_string(i / 1000) + "k"] =
                    static_cast<double>(residentKiB(server.pid()));
        }
        state.counters["failed"] = static_cast<double>(failed);
    }
}

// SIGTERM to a server whose workers are in the store's hands (six creates waiting for a
// store another process holds) with forty idle connections beside them: the time until the
// process is gone, which mdserver/README.md gives as within a second.
void BM_StopOnSigterm(benchmark::State& state, bool before) {
    const char* other = std::getenv("FP_MDSERVER_BEFORE");
    MDServiceAccess::init(MDServiceAccess::XMLParser::Left);
    double longest = 0;
    for (auto _ : state) {
        fptest::MDServerProcess server({}, before && other ? other : "", before);
        IMDServicePtr service;
        MDServiceAccess::getService("127.0.0.1", server.port(), fptest::MDServerProcess::kUser,
                                    fptest::MDServerProcess::kPassword, "KRVS:Folioprep21",
                                    service);
        if (!service) {
            state.SkipWithError("logon failed");
            return;
        }
        pid_t holder = -1;
        fptest::spawnAndReadLine({"/usr/bin/python3", "-c",
                                  "import sqlite3, sys, time\n"
                                  "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                  "db.execute('BEGIN EXCLUSIVE')\n"
                                  "print('held', flush=True)\n"
                                  "time.sleep(60)\n",
                                  server.storePath().string()},
                                 holder);
        std::vector<int> idle;
        for (int i = 0; i < 40; ++i)
            idle.push_back(fptest::connectFrom(server.port()));
        std::vector<std::thread> creates;
        for (int i = 0; i < 6; ++i)
            creates.emplace_back([&] {
                MDDataPtr item;
                service->create("ColorBook", item);
            });
        // The creates reach the store and wait there.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto t0 = std::chrono::steady_clock::now();
        server.stop();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took);
        longest = std::max(longest, took);
        kill(holder, SIGTERM);
        waitpid(holder, nullptr, 0);
        for (std::thread& t : creates)
            t.join();
        for (int fd : idle)
            if (fd >= 0)
                close(fd);
        service.reset();
    }
    state.counters["longest_ms"] = longest * 1000;
}

// Logons (and the logoff as each client ends) at the work factor a new store takes (15: 32 MiB
// and about a tenth of a second a key), one and eight clients at once: what the slow key costs
// a logon, beside BM_Logon at the least work.
void BM_LogonAtDefaultWork(benchmark::State& state) {
    static fptest::MDServerProcess server({"--password-work", "15"});
    for (auto _ : state) {
        MDService s("127.0.0.1", server.port(), "KRVS:Folioprep21");
        if (s.logon(fptest::MDServerProcess::kUser, fptest::MDServerProcess::kPassword).errorID !=
            0)
            state.SkipWithError("logon failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void registerThroughput() {
    const bool withBefore = std::getenv("FP_MDSERVER_BEFORE") != nullptr;
    const struct {
        const char* name;
        Operation op;
    } ops[] = {{"Logon", Operation::Logon}, {"Query", Operation::Query},
               {"Update", Operation::Update}};
    for (const auto& o : ops) {
        for (bool before : {true, false}) {
            if (before && !withBefore)
                continue;
            const std::string name =
                std::string("BM_") + o.name + (before ? "/before" : "/after");
            const Operation op = o.op;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [before, op](benchmark::State& state) {
                                             runThroughput(state, before, op);
                                         })
                ->Threads(1)
                ->Threads(8)
                ->Threads(64)
                ->UseRealTime()
                ->MinTime(1.0)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("BM_LogonAtDefaultWork/after", BM_LogonAtDefaultWork)
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
    for (bool before : {true, false}) {
        if (before && !withBefore)
            continue;
        benchmark::RegisterBenchmark(
            before ? "BM_LogonMemory/before" : "BM_LogonMemory/after",
            [before](benchmark::State& state) { BM_LogonMemory(state, before); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(
            before ? "BM_StopOnSigterm/before" : "BM_StopOnSigterm/after",
            [before](benchmark::State& state) { BM_StopOnSigterm(state, before); })
            ->Iterations(10)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(before ? "BM_RefuseNestedTicket/before"
                                            : "BM_RefuseNestedTicket/after",
                                     [before](benchmark::State& state) {
                                         BM_RefuseNestedTicket(state, before);
                                     })
            ->Iterations(before ? 1 : 20)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerThroughput();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
