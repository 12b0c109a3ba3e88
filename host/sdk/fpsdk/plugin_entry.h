// Records and procedure types of the plug-in entry, set-up and handshake.
#pragma once

#include "fpsdk/as_types.h"

// The host's window data record handed to PlugInMain.
struct PIHostWindowData {
    void* mainWindow;     // the host's main window (a GtkWindow*), null when headless
    void* moduleInstance; // the plug-in module's handle (from dlopen)
};

// The set-up record.
struct PISetupData {
    ASUns32 version; // HANDSHAKE_V0200
    ExtensionID extensionID;
    HFT coreHFT;                  // the Core table at version 0x20000
    ASCallback handshakeCallback; // set by the plug-in: its PIHandshakeProc
};

// The handshake record.
struct PIHandshakeData {
    ASAtom extensionName;
    ASCallback exportHFTsCallback;
    ASCallback importReplaceAndRegisterCallback;
    ASCallback initCallback;
    ASCallback unloadCallback;
};

using PIMainProc = ASBool (*)(ASUns32 appHandshakeVersion, ASUns32* handshakeVersion,
                              void** setupProc, void* windowData);
using PISetupProc = ASBool (*)(ASUns32 handshakeVersion, void* setupData);
using PIHandshakeProc = ASBool (*)(ASUns32 handshakeVersion, void* handshakeData);
using PIExportHFTsProc = ASBool (*)();
using PIImportReplaceAndRegisterProc = ASBool (*)();
using PIInitProc = ASBool (*)();
using PIUnloadProc = ASBool (*)();
