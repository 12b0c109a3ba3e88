// The master-data server's HTTP front: a request its handler puts aside holds no worker, and
// comes back to the handler once its time has come.
#include "masterdata/mds_http_front.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "masterdata/md_server_peer.h"

namespace {

using namespace std::chrono_literals;

// Polls cond until it holds; false after a minute (a guard against a hang, never a measure).
bool eventually(const std::function<bool()>& cond) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

// One worker. A request to /forever is put aside for ten minutes: the one worker still answers
// /now at once, so the request aside holds none. A request to /aside is put aside for 300 ms and
// then served again, knowing it was put aside once, and answered. The front stopping closes the
// request still aside, unanswered.
TEST(MDSHttpFront, ARequestPutAsideHoldsNoWorkerAndComesBack) {
    std::atomic<int> served{0}, seenDeferrals{-1};
    MDSHttpFrontSettings settings;
    settings.workers = 1;
    MDSHttpFront front(settings, [&](KJDF::HttpRequest& request, KJDF::HttpResponse& response,
                                     const std::string&) {
        const std::string path = request.getUri().getUTF8();
        ++served;
        if (path != "/now" && MDSHttpFront::deferrals() == 0)
            throw MDSHttpFront::Deferral{std::chrono::steady_clock::now() +
                                         (path == "/forever" ? 600s : 300ms)};
        if (path == "/aside")
            seenDeferrals = MDSHttpFront::deferrals();
        response.write(path.data() + 1, static_cast<int>(path.size() - 1));
    });
    front.start();
    fptest::HttpAnswer forever;
    std::thread waiting([&] { forever = fptest::httpPost(front.port(), "/forever", "x"); });
    ASSERT_TRUE(eventually([&] { return served == 1; }));
    const fptest::HttpAnswer now = fptest::httpPost(front.port(), "/now", "y");
    EXPECT_EQ(now.status, 200);
    EXPECT_NE(now.text.find("now"), std::string::npos) << now.text;
    const fptest::HttpAnswer aside = fptest::httpPost(front.port(), "/aside", "z");
    EXPECT_EQ(aside.status, 200) << aside.text;
    EXPECT_NE(aside.text.find("aside"), std::string::npos) << aside.text;
    EXPECT_EQ(seenDeferrals, 1);
    EXPECT_EQ(served, 4);
    EXPECT_EQ(front.counters().deferred, 2u);
    EXPECT_TRUE(front.stop(1s));
    waiting.join();
    EXPECT_EQ(forever.status, 0) << forever.text;
}
