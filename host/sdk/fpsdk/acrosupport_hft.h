// The "AcroSupport" table: table versions and entry replacement.
#pragma once

#include "fpsdk/hft.h"

inline constexpr ASUns32 HFTEntryReplaceable = 0x1;

// HFTGetVersion answers HFT_ERROR_NO_VERSION for a table that has none. HFTGetReplacedEntry
// gives the entry that `entry` displaced (the host's own when it displaced no other).
#define FP_ACROSUPPORT_ENTRIES(X)                                                                  \
    X(ASVersion, HFTGetVersion, (HFT hft), (hft))                                                  \
    X(void, HFTReplaceEntry,                                                                       \
      (HFT hft, ASUns32 selector, HFTEntry newEntry, ExtensionID owner, ASUns32 flags),            \
      (hft, selector, newEntry, owner, flags))                                                     \
    X(void, HFTUnreplaceEntry, (HFT hft, ASUns32 selector, HFTEntry entry, ExtensionID owner),     \
      (hft, selector, entry, owner))                                                               \
    X(HFTEntry, HFTGetReplacedEntry, (HFT hft, ASUns32 selector, HFTEntry entry),                  \
      (hft, selector, entry))

struct AcroSupportHFTProcs {
    HFTHeader hdr;
    FP_ACROSUPPORT_ENTRIES(FP_HFT_FIELD)
};
