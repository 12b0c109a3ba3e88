// Host function tables. A table is a struct of function pointers that starts with an HFTHeader;
// an HFT handle points at that struct. Entries are addressed by selector (1-based index of the
// entry after the header) for replacement.
//
// Each table is declared once as an entry list macro, FP_<TABLE>_ENTRIES(X), whose items are
//   X(return type, name, (parameters), (arguments))
// From the list come the struct fields (here), the plug-in's call wrappers (*_calls.h) and the
// host's filling of the table (host/core). The host implements entry `Name` as fphost::Name.
#pragma once

#include <cstddef>

#include "fpsdk/as_types.h"

using HFTEntry = void (*)();

struct HFTHeader {
    const char* name;
    ASUns32 entryCount; // function pointers that follow the header
};

#define FP_HFT_FIELD(ret, name, params, args) ret(*name) params;

// Selector of entry `field` of table struct `Table`.
#define HFT_SELECTOR(Table, field)                                                                 \
    static_cast<ASUns32>((offsetof(Table, field) - sizeof(HFTHeader)) / sizeof(HFTEntry) + 1)

// Number of entries of a table struct.
#define HFT_ENTRY_COUNT(Table)                                                                     \
    static_cast<ASUns32>((sizeof(Table) - sizeof(HFTHeader)) / sizeof(HFTEntry))

template <typename Table>
inline const Table* hftProcs(HFT hft) {
    return reinterpret_cast<const Table*>(hft);
}

// Plug-in handshake version this SDK speaks.
inline constexpr ASUns32 HANDSHAKE_V0200 = 0x00020000;
