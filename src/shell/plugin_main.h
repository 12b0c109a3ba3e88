// The plug-in's entry and the binding of the host's function tables.
#pragma once

#include "fpsdk/calls.h"
#include "fpsdk/plugin_entry.h"

// The support table ("AcroSupport") and the support level the host reported for it.
extern ASVersion gSupportLevel;

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(ASUns32 appHandshakeVersion,
                                                                    ASUns32* handshakeVersion,
                                                                    void** setupProc,
                                                                    void* windowData);

ASBool SetupHostTables(ASUns32 handshakeVersion, void* setupData);

// Binds one table: exactly at `wantedVersion` when the host's support level allows, else at the
// first known older version not below it. True when a table with a non-zero version was had.
bool GetRequestedHostTable(const char* name, ASVersion wantedVersion, ASVersion* recordedVersion,
                           HFT* table);

ASBool PluginHandshake(ASUns32 handshakeVersion, void* handshakeData);

// The plug-in's extension name at the host.
inline constexpr const char* kExtensionName = "KRVS:Folioprep21";

// Life-cycle callbacks the handshake hands to the host.
ASBool PluginExportHFTs();
ASBool PluginImportReplaceAndRegister();
ASBool PluginInit();
ASBool PluginUnload();
