// Master-data calls to our loopback server (mdserver): getVersion through MDService (a new
// runtime context and connection per call, as the client makes them) beside curl posting the
// same envelope, getByID, a query returning 1,000 colour books, and the colour-book cache
// exporting them.
//
// Throughput of logon, query and update with 1, 8 and 64 clients at once (each client a
// thread with a session of its own), against this build's server and, when the environment
// names one in FP_MDSERVER_BEFORE, against another build's program in the same run (the one
// before a change: build the landed main in a folder of its own and point there). The time it
// takes each to refuse a session ticket nested 100,000 levels deep closes the run.
#include "color/color_book_list.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_color_book_cache.h"
#include "masterdata/md_query.h"
#include "masterdata/md_service.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"

#include "masterdata/md_server_peer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Fixture {
    fptest::MDServerProcess server;
    IMDServicePtr service;
    std::string id;
    fptest::TempDir dir;
    Fixture() {
        MDServiceAccess::init(false);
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
        if (!cache.refresh(MDColorBookCache::kAllBooks, true) || !cache.list() ||
            cache.list()->count() != 1000) {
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
    for (bool before : {true, false}) {
        if (before && !withBefore)
            continue;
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
