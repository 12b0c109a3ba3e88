// The host's function tables: building them, handing them out by name and version, and
// replacing their entries.
#include "core/host.h"

#include <algorithm>
#include <cstring>

#include "core/host_entries.h"

namespace fphost {

// One function table with its replacement history. The bytes in procs are allocated once and stay
// put while tables_ grows, so a handed-out HFT remains valid for the life of the host, and a
// changed slot is seen by everyone who holds it.
struct Host::Table {
    std::string name;
    std::unique_ptr<unsigned char[]> procs; // the table struct; HFT points here
    size_t size = 0;
    ASUns32 entryCount = 0;
    TableOffer offer;
    // Per selector, the entries in force from the host's own upwards; the last is current.
    std::map<ASUns32, std::vector<std::pair<HFTEntry, ExtensionID>>> chains;

    HFT hft() const { return reinterpret_cast<HFT>(procs.get()); }
    // Selectors start at 1, so selector 3 is found two entries behind the header. There is no
    // range check here or in setEntry: the callers test 1 to entryCount first. The copy through
    // memcpy avoids reading raw bytes through a pointer of another type.
    HFTEntry entry(ASUns32 selector) const {
        HFTEntry e;
        std::memcpy(&e, procs.get() + sizeof(HFTHeader) + (selector - 1) * sizeof(HFTEntry),
                    sizeof e);
        return e;
    }
    void setEntry(ASUns32 selector, HFTEntry e) {
        std::memcpy(procs.get() + sizeof(HFTHeader) + (selector - 1) * sizeof(HFTEntry), &e,
                    sizeof e);
    }
};

namespace {

// Drops the static type by copying the bytes, so tables of different struct types can share one
// Table type. Procs must be trivially copyable.
template <typename Procs>
std::unique_ptr<unsigned char[]> storeProcs(const Procs& p) {
    auto bytes = std::make_unique<unsigned char[]>(sizeof(Procs));
    std::memcpy(bytes.get(), &p, sizeof(Procs));
    return bytes;
}

void raiseEntry(ASErrorCode code) {
    fphost::ASRaise(code);
}

} // namespace

// Expects a local p of the table's struct type. As each slot is typed, a host function whose
// signature does not match its slot fails to compile.
#define FP_FILL_ENTRY(ret, name, params, args) p.name = &fphost::name;

// Builds every table once. An offer in the configuration under the table's name is taken as a
// whole; without one, the default version is both offered and reported.
Host::Host(const HostConfig& config) : config_(config) {
    auto add = [this](const char* name, std::unique_ptr<unsigned char[]> procs, size_t size,
                      ASUns32 count) {
        auto t = std::make_unique<Table>();
        t->name = name;
        t->procs = std::move(procs);
        t->size = size;
        t->entryCount = count;
        auto it = config_.tables.find(name);
        if (it != config_.tables.end()) {
            t->offer = it->second;
        } else {
            t->offer.offered = kDefaultTableVersion;
            t->offer.reported = kDefaultTableVersion;
        }
        tables_.push_back(std::move(t));
    };
// p{} clears the struct, so a slot that nothing fills is null. All slots must be set before add,
// since storeProcs takes a copy and later changes to p would be lost.
#define FP_BUILD_TABLE(Prefix, tableName, entries)                                                 \
    {                                                                                              \
        Prefix##HFTProcs p{};                                                                      \
        p.hdr = HFTHeader{tableName, HFT_ENTRY_COUNT(Prefix##HFTProcs)};                           \
        entries(FP_FILL_ENTRY);                                                                    \
        fillSpecial(p);                                                                            \
        add(tableName, storeProcs(p), sizeof p, p.hdr.entryCount);                                 \
    }
    // Being generic, the lambda drops the assignment at compile time for table structs that have
    // no ASRaise member.
    auto fillSpecial = [](auto& p) {
        if constexpr (requires { p.ASRaise; })
            p.ASRaise = &raiseEntry;
    };
    FP_ALL_TABLES(FP_BUILD_TABLE)
#undef FP_BUILD_TABLE
}

#undef FP_FILL_ENTRY

// Compares addresses only, so a null or foreign handle is never followed; it just gives nullptr,
// which the callers turn into a raised error.
Host::Table* Host::findTable(HFT hft) const {
    for (auto& t : tables_)
        if (t->hft() == hft)
            return t.get();
    return nullptr;
}

// Ignores the offer and records nothing, unlike getTable; this is the way in for the host's own
// code.
HFT Host::tableByName(const std::string& name) const {
    for (auto& t : tables_)
        if (t->name == name)
            return t->hft();
    return nullptr;
}

// Grants a table when it is present and the version asked for is not above the offered one: with 2
// offered, 1 and 2 are granted and 3 is refused. Each request whose atom has a string is recorded
// with its outcome, unknown names included.
HFT Host::getTable(ASAtom name, ASVersion version) {
    const char* text = atomString(name);
    if (!text)
        return nullptr;
    for (auto& t : tables_) {
        if (t->name != text)
            continue;
        bool granted = t->offer.present && version <= t->offer.offered;
        requests_.push_back({t->name, version, granted});
        return granted ? t->hft() : nullptr;
    }
    requests_.push_back({text, version, false});
    return nullptr;
}

ASVersion Host::tableVersion(HFT hft) const {
    Table* t = findTable(hft);
    if (!t)
        raise(genErrBadHFT);
    // The reported version is kept apart from the offered one that getTable tests, so a
    // configuration can make the two differ.
    return t->offer.reported;
}

void Host::replaceEntry(HFT hft, ASUns32 selector, HFTEntry entry, ExtensionID owner) {
    Table* t = findTable(hft);
    if (!t || selector < 1 || selector > t->entryCount || !entry)
        raise(genErrBadParm);
    auto& chain = t->chains[selector];
    // The first replacement saves the host's own entry at the bottom, with no owner. Replacing
    // with A and then B gives host, A, B, and the slot holds B.
    if (chain.empty())
        chain.push_back({t->entry(selector), nullptr});
    chain.push_back({entry, owner});
    t->setEntry(selector, entry);
}

// Takes out the topmost entry that matches in both function and owner, wherever it stands. From
// host, A, B, removing A leaves host, B with B still current; removing B as well brings the host's
// entry back. When nothing matches, the chain stays as it is and no error is raised.
void Host::unreplaceEntry(HFT hft, ASUns32 selector, HFTEntry entry, ExtensionID owner) {
    Table* t = findTable(hft);
    if (!t || selector < 1 || selector > t->entryCount)
        raise(genErrBadParm);
    auto it = t->chains.find(selector);
    if (it == t->chains.end())
        return;
    auto& chain = it->second;
    // Never remove the host's own entry at the bottom.
    for (size_t i = chain.size(); i-- > 1;) {
        if (chain[i].first == entry && chain[i].second == owner) {
            chain.erase(chain.begin() + static_cast<long>(i));
            break;
        }
    }
    t->setEntry(selector, chain.back().first);
}

// Gives the entry directly below the given one, which a replacement calls to pass work on. With
// host, A, B, asking for B gives A and asking for A gives the host's. An entry not in the chain
// also gets the host's, and an untouched selector gets what the slot holds.
HFTEntry Host::replacedEntry(HFT hft, ASUns32 selector, HFTEntry entry) const {
    Table* t = findTable(hft);
    if (!t || selector < 1 || selector > t->entryCount)
        raise(genErrBadParm);
    auto it = t->chains.find(selector);
    if (it == t->chains.end())
        return t->entry(selector);
    auto& chain = it->second;
    for (size_t i = chain.size(); i-- > 1;)
        if (chain[i].first == entry)
            return chain[i - 1].first;
    return chain.front().first;
}

HFTEntry Host::currentEntry(HFT hft, ASUns32 selector) const {
    Table* t = findTable(hft);
    if (!t || selector < 1 || selector > t->entryCount)
        raise(genErrBadParm);
    return t->entry(selector);
}

// ---- AcroSupport entries ----

ASVersion HFTGetVersion(HFT hft) {
    return Host::instance().tableVersion(hft);
}

void HFTReplaceEntry(HFT hft, ASUns32 selector, HFTEntry newEntry, ExtensionID owner,
                     ASUns32 flags) {
    Host::instance().replaceEntry(hft, selector, newEntry, owner);
}

void HFTUnreplaceEntry(HFT hft, ASUns32 selector, HFTEntry entry, ExtensionID owner) {
    Host::instance().unreplaceEntry(hft, selector, entry, owner);
}

HFTEntry HFTGetReplacedEntry(HFT hft, ASUns32 selector, HFTEntry entry) {
    return Host::instance().replacedEntry(hft, selector, entry);
}

HFT ASExtensionMgrGetHFT(ASAtom name, ASVersion version) {
    return Host::instance().getTable(name, version);
}

} // namespace fphost

namespace fphost {
// Defined here because destroying the owned tables needs the complete Table type, which only this
// source has.
Host::~Host() = default;
} // namespace fphost
