#include "fpsdk/calls.h"

#define FP_DEFINE_TABLE_GLOBALS(Prefix, name, entries)                                             \
    HFT g##Prefix##HFT = nullptr;                                                                  \
    ASVersion g##Prefix##Version = 0;
FP_ALL_TABLES(FP_DEFINE_TABLE_GLOBALS)
#undef FP_DEFINE_TABLE_GLOBALS

ExtensionID gExtensionID = nullptr;
void* gHostMainWindow = nullptr;
void* gModuleInstance = nullptr;
