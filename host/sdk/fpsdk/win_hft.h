// The "Win" table: native windows of the host. Native handles are GtkWidget pointers.
#pragma once

#include "fpsdk/av_types.h"
#include "fpsdk/hft.h"

// Entries: X(return type, name, (parameters), (arguments)); see fpsdk/hft.h.
// WinAppGetMainWindow gives the same window the host handed to PlugInMain (null headless).
// A registered modeless dialog gets the keys typed while it has the focus and is forgotten when
// it is unregistered or destroyed.
#define FP_WIN_ENTRIES(X)                                                                          \
    X(void*, WinAppGetMainWindow, (), ())                                                          \
    X(void*, WinAppGetModalParent, (AVWindow window), (window))                                    \
    X(void, WinAppRegisterModelessDialog, (void* dialog), (dialog))                                \
    X(void, WinAppUnRegisterModelessDialog, (void* dialog), (dialog))                              \
    X(ASBool, WinAppIsModelessDialog, (void* dialog), (dialog))

struct WinHFTProcs {
    HFTHeader hdr;
    FP_WIN_ENTRIES(FP_HFT_FIELD)
};
