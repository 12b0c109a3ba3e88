// The armed entry stands in the table in place of the entry it counts calls of, and hands every
// call but the chosen one on to that entry.
#include "core/raised_calls.h"

#include <vector>

#include "core/host.h"
#include "core/host_entries.h"

namespace fphost {

namespace {

// What is armed now. A null hft means nothing is, and table keeps the name so that disarmRaise can
// tell whether the current host still owns that hft.
struct Armed {
    std::string table;
    HFT hft = nullptr;
    ASUns32 selector = 0;
    HFTEntry stand = nullptr;
    HFTEntry previous = nullptr;
    int nth = 0;
    int calls = 0;
    ASErrorCode code = 0;
};

// The single record shared by the armed functions, raiseAtCall and disarmRaise, so one entry at
// most is armed at a time.
Armed& armed() {
    static Armed a;
    return a;
}

// The owner the armed entry is put in the table under: none of the plug-ins'.
ExtensionID hookOwner() {
    // Only the address of tag counts: it is unique in the process, which makes it usable as an
    // owner ID.
    static int tag;
    return reinterpret_cast<ExtensionID>(&tag);
}

void countCall() {
    // The test is for equality, so the raise comes once: with nth 2, call 1 passes, call 2 raises
    // and call 3 passes again. With nth below 1 no call raises.
    Armed& a = armed();
    if (++a.calls == a.nth)
        ASRaise(a.code);
}

template <typename Entry>
Entry previousEntry() {
    return reinterpret_cast<Entry>(armed().previous);
}

// Makes one function per table entry with exactly that entry's signature, so callers can use the
// slot unchanged. args is the parenthesised argument list, which turns the pointer from
// previousEntry into a call.
#define FP_ARMED_ENTRY(ret, name, params, args)                                                    \
    ret armed_##name params {                                                                      \
        countCall();                                                                               \
        return previousEntry<ret(*) params>() args;                                                \
    }
#define FP_ARMED_TABLE_ENTRIES(Prefix, tableName, entries) entries(FP_ARMED_ENTRY)
FP_ALL_TABLES(FP_ARMED_TABLE_ENTRIES)
#undef FP_ARMED_TABLE_ENTRIES
#undef FP_ARMED_ENTRY

struct Stand {
    const char* entry;
    const char* table;
    ASUns32 selector;
    HFTEntry stand;
};

// One row per entry of every table, built on the first call and kept from then on.
const std::vector<Stand>& stands() {
    static const std::vector<Stand> all = [] {
        std::vector<Stand> rows;
// Procs and table are names from the block that FP_ARMED_TABLE_ROWS opens, so this macro works
// only inside it.
#define FP_ARMED_ROW(ret, name, params, args)                                                      \
    rows.push_back({#name, table, HFT_SELECTOR(Procs, name),                                       \
                    reinterpret_cast<HFTEntry>(&armed_##name)});
#define FP_ARMED_TABLE_ROWS(Prefix, tableName, entries)                                            \
    {                                                                                              \
        using Procs [[maybe_unused]] = Prefix##HFTProcs;                                           \
        [[maybe_unused]] const char* table = tableName;                                            \
        entries(FP_ARMED_ROW)                                                                      \
    }
        FP_ALL_TABLES(FP_ARMED_TABLE_ROWS)
#undef FP_ARMED_TABLE_ROWS
#undef FP_ARMED_ROW
        return rows;
    }();
    return all;
}

} // namespace

bool raiseAtCall(const std::string& entry, int nth, ASErrorCode code) {
    // Disarming first means the entry read below is never an armed one left from before, and that
    // an unknown name leaves nothing armed.
    disarmRaise();
    for (const Stand& s : stands()) {
        if (entry != s.entry)
            continue;
        Host& host = Host::instance();
        Armed& a = armed();
        a.table = s.table;
        a.hft = host.tableByName(s.table);
        a.selector = s.selector;
        a.stand = s.stand;
        a.nth = nth;
        a.calls = 0;
        a.code = code;
        // Read before the replacement; afterwards the slot would hold the armed function itself,
        // which would then call itself without end.
        a.previous = host.currentEntry(a.hft, a.selector);
        host.replaceEntry(a.hft, a.selector, a.stand, hookOwner());
        return true;
    }
    return false;
}

int armedCalls() {
    return armed().calls;
}

// Harmless when nothing is armed. Should a new host's table happen to sit at the old address,
// unreplaceEntry finds no entry with this owner and changes nothing. The reset also puts
// armedCalls back to 0.
void disarmRaise() {
    Armed& a = armed();
    // A host made again since (Host::reset) has its own tables, with no armed entry in them.
    if (a.hft && Host::instance().tableByName(a.table) == a.hft)
        Host::instance().unreplaceEntry(a.hft, a.selector, a.stand, hookOwner());
    a = Armed();
}

} // namespace fphost
