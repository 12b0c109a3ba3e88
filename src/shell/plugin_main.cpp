/*
 * Takes the plug-in from the host's first call to its life-cycle callbacks. PlugInMain settles a
 * handshake version and hands over SetupHostTables, which stores the extension ID, binds the
 * function tables and hands over PluginHandshake, which in turn names the life-cycle callbacks.
 * The order counts: callbacks are made with the stored extension ID, and GetRequestedHostTable
 * depends on the support level that SetupHostTables probes first.
 */
#include "shell/plugin_main.h"

#include <iterator>

ASVersion gSupportLevel = 0;

namespace {

constexpr ASVersion kHostHandshake = 0x20000;
constexpr ASVersion kSupportProbeVersion = 0x60000;
constexpr ASVersion kSupportVersion = 0x80000;

// Older table versions, tried newest first when a table cannot be had at its wanted version.
constexpr ASVersion kKnownVersions[] = {0x50001, 0x50000, 0x40005, 0x40000,
                                        0x20003, 0x20002, 0x20001};

struct TableBinding {
    const char* name;
    ASVersion wanted;
    ASVersion* version;
    HFT* table;
    ASInt16 optional;
};

// The order matters: set-up stops at the first required table the host cannot give.
const TableBinding kBindings[] = {
    {"Core", 0x50000, &gCoreVersion, &gCoreHFT, false},
    {"Cos", 0x60000, &gCosVersion, &gCosHFT, false},
    {"PDModel", 0x60000, &gPDModelVersion, &gPDModelHFT, false},
    {"PDFEditWrite", 0x60000, &gPDFEditWriteVersion, &gPDFEditWriteHFT, false},
    {"PDFEditRead", 0x60000, &gPDFEditReadVersion, &gPDFEditReadHFT, false},
    {"PDSysFont", 0x40000, &gPDSysFontVersion, &gPDSysFontHFT, false},
    {"PagePDEContent", 0x60000, &gPagePDEContentVersion, &gPagePDEContentHFT, false},
    {"AcroView", 0x60000, &gAcroViewVersion, &gAcroViewHFT, false},
    {"PDSWrite", 0x60000, &gPDSWriteVersion, &gPDSWriteHFT, false},
    {"PDSRead", 0x60000, &gPDSReadVersion, &gPDSReadHFT, false},
    {"Win", 0x50000, &gWinVersion, &gWinHFT, false},
    {"ASExtra", 0x60000, &gASExtraVersion, &gASExtraHFT, false},
};

template <typename Proc>
ASCallback makeCallback(Proc proc) {
    return ASCallbackCreate(gExtensionID, reinterpret_cast<HFTEntry>(proc));
}

} // namespace

// The lower of the two versions is answered: 0x30000 from the host gives 0x20000, while 0x10000
// gives 0x10000, which SetupHostTables refuses. Null window data leaves the main window as it was,
// and PluginInit starts no toolkit without one.
ASBool PlugInMain(ASUns32 appHandshakeVersion, ASUns32* handshakeVersion, void** setupProc,
                  void* windowData) {
    if (auto* wd = static_cast<PIHostWindowData*>(windowData)) {
        gHostMainWindow = wd->mainWindow;
        gModuleInstance = wd->moduleInstance;
    }
    *handshakeVersion = appHandshakeVersion < kHostHandshake ? appHandshakeVersion : kHostHandshake;
    *setupProc = reinterpret_cast<void*>(&SetupHostTables);
    return true;
}

ASBool SetupHostTables(ASUns32 handshakeVersion, void* setupData) {
    auto* setup = static_cast<PISetupData*>(setupData);
    if (handshakeVersion != kHostHandshake || !setup || setup->version != kHostHandshake)
        return false;
    gExtensionID = setup->extensionID;
    gCoreHFT = setup->coreHFT;
    gCoreVersion = kHostHandshake;

    // Without this probe the level would stay 0 and the lookup below would skip the wanted
    // version; 0x80000 is above every known version, so AcroSupport could not be bound and set-up
    // would fail.
    gAcroSupportHFT = ASExtensionMgrGetHFT(ASAtomFromString("AcroSupport"), kSupportProbeVersion);
    gSupportLevel = 0;
    if (gAcroSupportHFT) {
        gSupportLevel = kSupportProbeVersion;
        gSupportLevel = HFTGetVersion(gAcroSupportHFT);
    }
    if (!GetRequestedHostTable("AcroSupport", kSupportVersion, &gSupportLevel, &gAcroSupportHFT))
        return false;
    gAcroSupportVersion = gSupportLevel;

    for (const TableBinding& b : kBindings) {
        // A failed lookup leaves its table null and its version 0; tables bound earlier stay
        // bound.
        if (!GetRequestedHostTable(b.name, b.wanted, b.version, b.table) && !b.optional)
            return false;
    }
    setup->handshakeCallback = makeCallback(&PluginHandshake);
    return true;
}

bool GetRequestedHostTable(const char* name, ASVersion wantedVersion, ASVersion* recordedVersion,
                           HFT* table) {
    ASAtom atom = ASAtomFromString(name);
    HFT got = nullptr; // the most recent table the host gave

    if (gSupportLevel >= kSupportProbeVersion) {
        got = ASExtensionMgrGetHFT(atom, wantedVersion);
        if (got) {
            ASVersion v = HFTGetVersion(got);
            if (v != HFT_ERROR_NO_VERSION) {
                *table = got;
                *recordedVersion = v;
                // A table of version 0 is stored but reported as not had, and the known versions
                // are not tried.
                return v != 0;
            }
        }
    }
    for (ASVersion known : kKnownVersions) {
        // For 0x60000 the first entry, 0x50001, is already lower, so the host is not asked again.
        // For 0x40000 the entries from 0x50001 down to 0x40000 are asked for in turn, and 0x20003
        // ends the search.
        if (known < wantedVersion) {
            // A table the host handed out without a version is kept at the first older one.
            if (got) {
                *table = got;
                *recordedVersion = known;
                return true;
            }
            break;
        }
        // An answer here is recorded at the version asked for, without a call to HFTGetVersion.
        got = ASExtensionMgrGetHFT(atom, known);
        if (got) {
            *table = got;
            *recordedVersion = known;
            return true;
        }
    }
    *table = nullptr;
    *recordedVersion = 0;
    return false;
}

ASBool PluginHandshake(ASUns32 handshakeVersion, void* handshakeData) {
    auto* hs = static_cast<PIHandshakeData*>(handshakeData);
    if (handshakeVersion != kHostHandshake || !hs)
        return false;
    hs->extensionName = ASAtomFromString(kExtensionName);
    hs->exportHFTsCallback = makeCallback(&PluginExportHFTs);
    hs->importReplaceAndRegisterCallback = makeCallback(&PluginImportReplaceAndRegister);
    hs->initCallback = makeCallback(&PluginInit);
    hs->unloadCallback = makeCallback(&PluginUnload);
    return true;
}

// No table is exported; the true result only lets the step succeed.
ASBool PluginExportHFTs() {
    return true;
}
