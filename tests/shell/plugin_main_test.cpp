// The plug-in entry and table binding against hosts of different ages, in-process.
#include "shell/plugin_main.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/plugin_loader.h"

using fphost::Host;
using fphost::HostConfig;
using fphost::PlugIn;
using fphost::TableOffer;

namespace {

constexpr ASVersion kNoVersion = HFT_ERROR_NO_VERSION;

PlugIn startWith(const HostConfig& cfg) {
    Host::reset(cfg);
    return PlugIn::start(&PlugInMain, "folioprep21 (in-process)", nullptr);
}

// The versions the plug-in asked a table for, in order.
std::vector<ASVersion> asked(const std::string& name) {
    std::vector<ASVersion> v;
    for (auto& r : Host::instance().tableRequests())
        if (r.name == name)
            v.push_back(r.version);
    return v;
}

bool askedAny(const std::string& name) {
    return !asked(name).empty();
}

HostConfig oldSupportHost() {
    // AcroSupport handed out without a version: the plug-in records it at 0x50001, below the
    // support level at which it asks for exact versions.
    HostConfig cfg;
    cfg.tables["AcroSupport"] = TableOffer{true, 0xC0003, kNoVersion};
    return cfg;
}

} // namespace

TEST(PlugInMain, AnswersTheLowerHandshakeVersion) {
    struct Case {
        ASUns32 host, answer;
        bool loads;
    } cases[] = {{0x30000, 0x20000, true}, {0x20000, 0x20000, true}, {0x10000, 0x10000, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.host);
        HostConfig cfg;
        cfg.handshakeVersion = c.host;
        PlugIn p = startWith(cfg);
        EXPECT_EQ(p.handshakeVersion(), c.answer);
        EXPECT_EQ(p.state() == PlugIn::State::Running, c.loads) << p.message();
    }
}

TEST(PlugInMain, RecordsTheHostWindowAndModule) {
    Host::reset();
    int window = 0, module = 0;
    PlugIn p = PlugIn::start(&PlugInMain, "x", &window, &module);
    EXPECT_EQ(gHostMainWindow, &window);
    EXPECT_EQ(gModuleInstance, &module);
}

TEST(SetupHostTables, BindsEveryTableOnACurrentHost) {
    PlugIn p = startWith(HostConfig());
    ASSERT_EQ(p.state(), PlugIn::State::Running) << p.message();
    EXPECT_EQ(p.extensionName(), "KRVS:Folioprep21");
    EXPECT_EQ(gSupportLevel, fphost::kDefaultTableVersion);
    for (HFT t :
         {gCoreHFT, gCosHFT, gPDModelHFT, gPDFEditWriteHFT, gPDFEditReadHFT, gPDSysFontHFT,
          gPagePDEContentHFT, gAcroViewHFT, gPDSWriteHFT, gPDSReadHFT, gWinHFT, gASExtraHFT})
        EXPECT_NE(t, nullptr);
    // Each table is asked for exactly at its wanted version.
    EXPECT_EQ(asked("Core"), std::vector<ASVersion>{0x50000});
    EXPECT_EQ(asked("PDSysFont"), std::vector<ASVersion>{0x40000});
    EXPECT_EQ(asked("AcroSupport"), (std::vector<ASVersion>{0x60000, 0x80000}));
    // Recorded versions are what the host reported, not what was wanted.
    EXPECT_EQ(gCosVersion, fphost::kDefaultTableVersion);
}

TEST(SetupHostTables, RefusesAHostWithoutUsableSupportTable) {
    struct Case {
        const char* what;
        TableOffer support;
    } cases[] = {
        {"no AcroSupport at all", TableOffer{false, 0, 0}},
        {"AcroSupport only below 0x60000", TableOffer{true, 0x50000, 0x50000}},
        {"AcroSupport reporting below 0x60000", TableOffer{true, 0xC0003, 0x50001}},
        {"AcroSupport reporting 0", TableOffer{true, 0xC0003, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostConfig cfg;
        cfg.tables["AcroSupport"] = c.support;
        PlugIn p = startWith(cfg);
        EXPECT_EQ(p.state(), PlugIn::State::Refused);
        EXPECT_FALSE(askedAny("Core")); // nothing after the support table is asked for
    }
}

TEST(GetRequestedHostTable, OldHostWalksKnownVersionsDownToTheWantedOne) {
    HostConfig cfg = oldSupportHost();
    cfg.tables["Core"] = TableOffer{true, 0x50000, 0x50000};
    cfg.tables["Win"] = TableOffer{true, 0x50000, 0x50000};
    cfg.tables["PDSysFont"] = TableOffer{true, 0x40000, 0x40000};
    // A full set-up on such a host stops at the first table wanted at 0x60000, so the binding
    // is asked table by table at the support level the set-up reached.
    PlugIn p = startWith(cfg);
    EXPECT_EQ(gSupportLevel, 0x50001u);
    struct Case {
        const char* name;
        ASVersion wanted;
        std::vector<ASVersion> asks;
    } cases[] = {
        {"Core", 0x50000, {0x50001, 0x50000}},
        {"Win", 0x50000, {0x50001, 0x50000}},
        {"PDSysFont", 0x40000, {0x50001, 0x50000, 0x40005, 0x40000}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = asked(c.name).size();
        ASVersion version = 0;
        HFT table = nullptr;
        EXPECT_TRUE(GetRequestedHostTable(c.name, c.wanted, &version, &table));
        auto all = asked(c.name);
        EXPECT_EQ(std::vector<ASVersion>(all.begin() + static_cast<long>(before), all.end()),
                  c.asks);
        EXPECT_EQ(version, c.wanted);
        EXPECT_EQ(table, Host::instance().tableByName(c.name));
    }
}

TEST(GetRequestedHostTable, OldHostCannotGiveTablesWantedAboveKnownVersions) {
    // Cos is wanted at 0x60000; every known older version lies below it.
    PlugIn p = startWith(oldSupportHost());
    EXPECT_EQ(p.state(), PlugIn::State::Refused);
    EXPECT_TRUE(asked("Cos").empty());
    EXPECT_EQ(gCosHFT, nullptr);
    EXPECT_EQ(gCosVersion, 0u);
    EXPECT_FALSE(askedAny("PDModel"));
}

TEST(GetRequestedHostTable, TableWithoutVersionIsRecordedAtFirstOlderVersion) {
    HostConfig cfg;
    cfg.tables["Cos"] = TableOffer{true, 0xC0003, kNoVersion};
    cfg.tables["ASExtra"] = TableOffer{true, 0xC0003, kNoVersion};
    PlugIn p = startWith(cfg);
    ASSERT_EQ(p.state(), PlugIn::State::Running) << p.message();
    EXPECT_EQ(gCosVersion, 0x50001u);
    EXPECT_EQ(gASExtraVersion, 0x50001u);
    EXPECT_NE(gCosHFT, nullptr);
    EXPECT_EQ(asked("Cos"), std::vector<ASVersion>{0x60000});
}

TEST(GetRequestedHostTable, ReportedVersionZeroIsNotObtained) {
    HostConfig cfg;
    cfg.tables["PDFEditRead"] = TableOffer{true, 0xC0003, 0};
    PlugIn p = startWith(cfg);
    EXPECT_EQ(p.state(), PlugIn::State::Refused);
    EXPECT_TRUE(askedAny("PDFEditWrite"));
    EXPECT_FALSE(askedAny("PDSysFont")); // set-up stops at the first missing table
}

TEST(PluginHandshake, RefusesOtherVersionsAndNamesTheExtension) {
    Host::reset();
    PIHandshakeData hs{};
    EXPECT_FALSE(PluginHandshake(0x10000, &hs));
    PlugIn p = PlugIn::start(&PlugInMain, "x", nullptr);
    ASSERT_EQ(p.state(), PlugIn::State::Running);
    ASSERT_TRUE(PluginHandshake(0x20000, &hs));
    EXPECT_STREQ(Host::instance().atomString(hs.extensionName), "KRVS:Folioprep21");
    for (ASCallback cb : {hs.exportHFTsCallback, hs.importReplaceAndRegisterCallback,
                          hs.initCallback, hs.unloadCallback})
        EXPECT_NE(Host::instance().callbackProc(cb), nullptr);
}
