// Master-data calls to our loopback server (mdserver): getVersion through MDService (a new
// runtime context and connection per call, as the client makes them) beside curl posting the
// same envelope, getByID, a query returning 1,000 colour books, and the colour-book cache
// exporting them.
#include "color/color_book_list.h"
#include "masterdata/md_color_book.h"
#include "masterdata/md_color_book_cache.h"
#include "masterdata/md_service.h"
#include "masterdata/md_service_access.h"
#include "masterdata/mds_settings.h"

#include "masterdata/md_server_peer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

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

} // namespace

BENCHMARK_MAIN();
