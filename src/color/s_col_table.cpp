/*
 * Keeps an ordered list of inks, which the table owns, together with a process table that says
 * over which colorants their values are given. Inks added through insert pass through adoptModel,
 * which converts them to that process table or, when there is none, may derive one from the ink.
 * Merging and the transfer of settings pair inks by name, and a name lookup returns the first
 * match. Position matters as well: isEqual and the tests for process sets compare ink by ink in
 * order. Sorting uses compareInks, directly or after a rank by purpose.
 */
#include "color/s_col_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "color/neutral_density.h"

namespace {

// The order carries meaning: the first 4, 6 or 7 names are the process sets, and the index of the
// first four also selects a density weight.
const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Blue"};

bool beginsWith(const char* text, const char* prefix) {
    return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

} // namespace

// A capacity of zero or less becomes 10. The process table is copied, so later changes to the
// caller's table do not reach this one.
SColTable::SColTable(int capacity, const SColTable* process)
    : capacity_(capacity <= 0 ? 10 : capacity) {
    inks_.reserve(capacity_);
    if (process)
        process_ = std::make_shared<SColTable>(*process);
}

// Copies each ink, so the two tables own separate SColor objects. The inks skip adoptModel because
// copySettings brings over the process table they already follow.
SColTable::SColTable(const SColTable& other) : capacity_(other.getCount() + 5) {
    inks_.reserve(capacity_);
    for (const auto& ink : other.inks_)
        inks_.push_back(std::make_unique<SColor>(*ink, true));
    copySettings(other);
}

SColTable::~SColTable() = default;

// Null for an index outside the table, which lets find pass on the -1 of a failed indexOf
// unchecked.
SColor* SColTable::at(int i) const {
    return i >= 0 && i < getCount() ? inks_[i].get() : nullptr;
}

// Only the inks go. The settings and the process table stay, so inks added afterwards are still
// converted to the old model.
void SColTable::clear() {
    inks_.clear();
}

// Doubles the capacity when the table is full: the eleventh ink in a table of 10 makes it 20.
void SColTable::makeRoom() {
    if (capacity_ == 0)
        capacity_ = 10;
    else if (getCount() >= capacity_)
        capacity_ *= 2;
    inks_.reserve(capacity_);
}

// The other insert and add forms end here. The position is clamped, so one that is too large
// appends and a negative one inserts at the front. Returns the position used, or -1 for a null
// ink.
int SColTable::insert(std::unique_ptr<SColor> ink, int position) {
    if (!ink)
        return -1;
    makeRoom();
    position = std::clamp(position, 0, getCount());
    // Taken before the move empties ink. It stays valid because the vector moves pointers, not the
    // inks themselves.
    SColor* stored = ink.get();
    inks_.insert(inks_.begin() + position, std::move(ink));
    adoptModel(*stored);
    return position;
}

int SColTable::add(std::unique_ptr<SColor> ink) {
    return insert(std::move(ink), getCount());
}

// With Copied the caller keeps its ink and a clone is stored. Otherwise the table takes ownership,
// so the pointer must come from new and have no other owner.
int SColTable::insert(SColor* ink, int position, InkEntry entry) {
    if (!ink)
        return -1;
    return insert(entry == InkEntry::Copied ? ink->clone() : std::unique_ptr<SColor>(ink),
                  position);
}

int SColTable::add(SColor* ink, InkEntry entry) {
    return insert(ink, getCount(), entry);
}

// Appends an ink under a free name: if "Gold" and "Gold1" are taken, it becomes "Gold2". The
// number is put after the original name each time, not after the last attempt. An invalid
// modelIndex gives an ink without borrowed values.
int SColTable::addUnique(const char* name, int modelIndex) {
    std::string free = name ? name : "";
    for (int k = 1; contains(free.c_str()); ++k)
        free = std::string(name ? name : "") + std::to_string(k);
    auto ink = std::make_unique<SColor>(free.c_str(), 0, 0, nullptr, -1);
    if (const SColor* model = at(modelIndex)) {
        ink->copyValues(*model);
        ink->setType(model->getType());
        ink->setOutput(model->getOutput());
    }
    return add(std::move(ink));
}

// Inks already present keep their place and values. A table that held only Black ends as Black,
// Cyan, Magenta, Yellow, which isProcessCMYK does not accept.
void SColTable::addProcessColors() {
    for (int i = 0; i < 4; ++i)
        if (!contains(kProcess[i]))
            add(std::make_unique<SColor>(kProcess[i], 0, 0, nullptr, -1));
}

void SColTable::addProcessColorsOG() {
    addProcessColors();
    for (int i = 4; i < 6; ++i)
        if (!contains(kProcess[i]))
            add(std::make_unique<SColor>(kProcess[i], 0, 0, nullptr, -1));
}

void SColTable::addProcessColorsOGB() {
    addProcessColorsOG();
    if (!contains(kProcess[6]))
        add(std::make_unique<SColor>(kProcess[6], 0, 0, nullptr, -1));
}

// A colorant table takes precedence over n. Without one, counts other than 4, 6 and 7 add nothing;
// adoptModel relies on that to see that there is no model.
void SColTable::addModelColors(int n, const SColTable* colorants) {
    if (colorants)
        merge(*colorants, SColTable::Merged::All);
    else if (n == 4)
        addProcessColors();
    else if (n == 6)
        addProcessColorsOG();
    else if (n == 7)
        addProcessColorsOGB();
}

// Appends clones of the inks whose names are missing here. An ink found in both tables keeps its
// own settings, except that its output drops to the lower of the two.
void SColTable::merge(const SColTable& other, Merged which) {
    const bool onlyWithCreateColor = which == Merged::WithCreateColor;
    // Merging a table with itself would append its unnamed inks to the very vector the loop walks.
    if (&other == this)
        return;
    // Names are sought only among the inks present before the call, so two inks of one name within
    // other both come in, as do unnamed ones.
    const int before = getCount();
    if (before + other.getCount() >= capacity_) {
        capacity_ += other.getCount();
        inks_.reserve(capacity_);
    }
    for (const auto& ink : other.inks_) {
        if (onlyWithCreateColor && !ink->getCreateColor())
            continue;
        int found = -1;
        if (ink->getName())
            for (int i = 0; i < before; ++i)
                if (inks_[i]->hasName(ink->getName())) {
                    found = i;
                    break;
                }
        if (found < 0)
            add(ink.get(), SColTable::InkEntry::Copied);
        else if (ink->getOutput() < inks_[found]->getOutput())
            inks_[found]->setOutput(ink->getOutput());
    }
}

void SColTable::removeAt(int index) {
    if (index >= 0 && index < getCount())
        inks_.erase(inks_.begin() + index);
}

// Removes only the first ink of that name. An unknown or null name gives -1, which removeAt
// ignores.
void SColTable::remove(const char* name) {
    removeAt(indexOf(name));
}

void SColTable::removeAll(const SColTable& other) {
    for (const auto& ink : other.inks_) {
        if (inks_.empty())
            break;
        remove(ink->getName());
    }
}

void SColTable::removeProcessColors() {
    std::erase_if(inks_, [](const auto& ink) { return ink->IsProcessColor(); });
}

void SColTable::keepType(int type) {
    std::erase_if(inks_, [type](const auto& ink) { return ink->getType() != type; });
}

void SColTable::swap(int i, int j) {
    if (at(i) && at(j))
        std::swap(inks_[i], inks_[j]);
}

// ---- lookups

SColor* SColTable::find(const char* name) const {
    return at(indexOf(name));
}

SColor* findColorIn(const SColTable* table, const char* name) {
    return table ? table->find(name) : nullptr;
}

int SColTable::indexOf(const char* name) const {
    if (!name)
        return -1;
    for (int i = 0; i < getCount(); ++i)
        if (inks_[i]->hasName(name))
            return i;
    return -1;
}

bool SColTable::containsAlias(const char* alias) const {
    if (!alias)
        return false;
    for (const auto& ink : inks_)
        if (ink->getAlias() && !strcmp(ink->getAlias(), alias))
            return true;
    return false;
}

// Unlike containsAlias, passes over inks that carry the alias but have no plate name themselves.
SColor* SColTable::findPlateByAlias(const char* alias) const {
    if (!alias)
        return nullptr;
    for (const auto& ink : inks_)
        if (ink->getAlias() && !strcmp(ink->getAlias(), alias) &&
            ink->isShortPlateName(SColor::LPlates::Included))
            return ink.get();
    return nullptr;
}

int SColTable::findContaining(const char* text, int start) const {
    if (!text)
        return -1;
    if (start < 0 || start > getCount() - 2)
        start = 0;
    std::string sought = text;
    // A number has to follow a space in the name: "12" finds "Spot 12" and also "Spot 123", but
    // not "Spot 112".
    if (isdigit(static_cast<unsigned char>(sought[0])))
        sought = " " + sought;
    for (int i = start; i < getCount(); ++i)
        if (inks_[i]->getName() && strstr(inks_[i]->getName(), sought.c_str()))
            return i;
    return -1;
}

// ---- settings

void SColTable::setProcessTable(const SColTable* process) {
    if (process == process_.get())
        return;
    // Inks already in the table are not converted here; the new model takes effect for those that
    // pass adoptModel later.
    process_ = process ? std::make_shared<SColTable>(*process) : nullptr;
}

void SColTable::copySettings(const SColTable& other) {
    output = other.output;
    AutoAlias = other.AutoAlias;
    UseTables = other.UseTables;
    AliasLocale = other.AliasLocale;
    AliasBadChar = other.AliasBadChar;
    AliasTrim = other.AliasTrim;
    AliasMacWin = other.AliasMacWin;
    AliasASCII = other.AliasASCII;
    // The process table is copied rather than shared, and through its copy constructor its own
    // process table as well, down the chain.
    if (&other != this)
        process_ = other.process_ ? std::make_shared<SColTable>(*other.process_) : nullptr;
}

// Copies the chosen groups of settings from the ink of the same name in other. Inks without a
// counterpart stay as they are.
void SColTable::takeSettings(const SColTable& other, Settings taken) {
    // Binds by position, so these names must follow the order of the members in Settings.
    const auto [values, typeAndPurpose, overprint, out, layer] = taken;
    for (auto& ink : inks_) {
        const SColor* theirs = other.find(ink->getName());
        if (!theirs || theirs == ink.get())
            continue;
        if (values) {
            ink->copyValues(*theirs);
            // The values may be given over another model than this table's, so they are brought
            // back in line at once.
            adoptModel(*ink);
        }
        if (typeAndPurpose) {
            ink->setType(theirs->getType());
            ink->setPurpose(theirs->getPurpose());
        }
        if (overprint)
            ink->setOverprint(theirs->getOverprint());
        if (out)
            ink->setOutput(theirs->getOutput());
        if (layer)
            ink->setLayer(theirs->getLayer());
    }
}

// Works in two steps for each ink. It is first replaced by its namesake in other; then, if the ink
// now in place has an alias found in other, it becomes a copy of that ink under its own name and
// alias.
void SColTable::replaceFrom(const SColTable& other) {
    if (&other == this)
        return;
    for (auto& ink : inks_) {
        if (const SColor* same = other.find(ink->getName())) {
            ink = std::make_unique<SColor>(*same, true);
            adoptModel(*ink);
        }
        if (ink->getAlias()) {
            if (const SColor* target = other.find(ink->getAlias())) {
                // Both texts are copied because the assignment below destroys the ink that owns
                // them.
                std::string name = ink->getName() ? ink->getName() : "";
                std::string alias = ink->getAlias();
                bool hadName = ink->getName() != nullptr;
                ink = std::make_unique<SColor>(*target, true);
                ink->setName(hadName ? name.c_str() : nullptr);
                ink->setAlias(alias.c_str());
            }
        }
    }
}

// Turns aliases into names, in table order. Unless it has its create-color flag set, an ink whose
// alias is already a name in the table is removed. With two such inks aliased to "Gold" and no
// Gold present, the first is renamed to Gold and the second then removed.
void SColTable::applyAliases() {
    for (int i = 0; i < getCount();) {
        SColor& ink = *inks_[i];
        if (!ink.getCreateColor() && ink.getAlias() && contains(ink.getAlias())) {
            removeAt(i);
            // The next ink has moved to index i, so i must not advance.
            continue;
        }
        if (ink.getAlias()) {
            // Keeps the text at hand for setName once the alias is cleared.
            std::string alias = ink.getAlias();
            ink.setAlias(nullptr);
            ink.setName(alias.c_str());
        }
        ++i;
    }
}

// An output of 0 goes to all inks; any other value leaves the process colours alone.
void SColTable::setAllOutputs(int out) {
    for (auto& ink : inks_)
        if (out == 0 || !ink->IsProcessColor())
            ink->setOutput(out);
}

int SColTable::clearAliases() {
    int n = 0;
    for (auto& ink : inks_)
        if (ink->getAlias()) {
            ink->setAlias(nullptr);
            ++n;
        }
    return n;
}

void SColTable::clearTintTables() {
    for (auto& ink : inks_)
        ink->clearTintTable();
}

// Converts the inks to n components over table and then makes that the table's own model. Returns
// how many inks convertToTable reports as changed.
int SColTable::convertAll(int n, const SColTable* table, SColor::LabConvertFn fn, void* card,
                          SColor::RgbAndLab rgbAndLab) {
    std::shared_ptr<SColTable> copy;
    // The standard process sets need no colorant table, so for them copy stays null and n alone
    // describes the model.
    if (table && !table->isProcessCMYK() && !table->isProcessCMYKOG() && !table->isProcessCMYKOGB())
        copy = std::make_shared<SColTable>(*table);
    int changed = 0;
    for (auto& ink : inks_)
        if (ink->convertToTable(n, copy.get(), fn, card, rgbAndLab))
            ++changed;
    // Inks converted over the copy share it with the table.
    if (copy) {
        for (auto& ink : inks_)
            if (ink->getColorants() && ink->getColorants()->isEqual(*copy) &&
                ink->getColorants() != copy.get()) {
                // An ink may hold an equal table that is a separate object; setting its values
                // again over copy makes them share one. v keeps the values apart while setDevN
                // writes to the ink.
                std::vector<double> v(ink->getComponents(),
                                      ink->getComponents() + ink->getComponentCount());
                ink->setDevN(v.data(), copy);
            }
        process_ = copy;
    } else if (n >= 5) {
        process_ = std::make_shared<SColTable>(n, nullptr);
        process_->addModelColors(n, nullptr);
    } else {
        // Four or fewer components without a colorant table are the plain case, for which a null
        // process table stands.
        process_.reset();
    }
    return changed;
}

// Keeps the inks on one model. With a process table, the ink is converted to it. Without one, the
// first ink with colorants or with at least five components sets it; simpler inks leave the
// question open for the next.
void SColTable::adoptModel(SColor& ink) {
    if (process_) {
        ink.convertToTable(process_->getCount(), process_.get(), nullptr, nullptr,
                           SColor::RgbAndLab::Kept);
        return;
    }
    if (ink.getColorants() || ink.getComponentCount() >= 5) {
        const int n = ink.getComponentCount();
        auto table = std::make_shared<SColTable>(n, nullptr);
        table->addModelColors(n, ink.getColorants());
        // Counts without a process model (and no colorant table) fix no model.
        if (table->getCount() > 0)
            process_ = table;
    }
}

// ---- counts and tests

int SColTable::countType(int type) const {
    return static_cast<int>(
        std::count_if(inks_.begin(), inks_.end(), [&](auto& i) { return i->getType() == type; }));
}

int SColTable::countOutput(int out) const {
    return static_cast<int>(
        std::count_if(inks_.begin(), inks_.end(), [&](auto& i) { return i->getOutput() == out; }));
}

int SColTable::countLayer(int layer) const {
    return static_cast<int>(
        std::count_if(inks_.begin(), inks_.end(), [&](auto& i) { return i->getLayer() == layer; }));
}

int SColTable::countCFF2(int out) const {
    return static_cast<int>(std::count_if(inks_.begin(), inks_.end(), [&](auto& i) {
        return i->getOutput() == out && beginsWith(i->getName(), "CFF2");
    }));
}

int SColTable::countMatching(bool normal, bool other, bool transparent, bool dieline) const {
    return static_cast<int>(std::count_if(inks_.begin(), inks_.end(), [&](auto& i) {
        return i->selectByType(normal, other, transparent, dieline);
    }));
}

namespace {

// What countPlates counts with L plates included is the same set that countMapped leaves out
// unless all is set.
bool isPlateLike(const SColor& ink, SColor::LPlates lPlates) {
    return ink.isShortPlateName(lPlates) || ink.isDarkColor() ||
           beginsWith(ink.getName(), "KVX_BackGroundColor");
}

} // namespace

int SColTable::countMapped(bool all) const {
    int n = 0;
    for (const auto& ink : inks_) {
        // A process colour with process output is in its natural place and does not count; another
        // ink with that output does.
        bool mapped = ink->getAlias() || ink->getOutput() == kOutputIgnore ||
                      (ink->getOutput() == kOutputProcess && !ink->IsProcessColor());
        if (mapped && (all || !isPlateLike(*ink, SColor::LPlates::Included)))
            ++n;
    }
    return n;
}

int SColTable::countPlates(SColor::LPlates lPlates) const {
    return static_cast<int>(std::count_if(inks_.begin(), inks_.end(),
                                          [&](auto& i) { return isPlateLike(*i, lPlates); }));
}

// Needs the exact count and order, so a table that has Magenta before Cyan fails. names must hold
// at least n entries.
bool SColTable::isNamedSequence(const char* const* names, int n) const {
    if (getCount() != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (!inks_[i]->hasName(names[i]))
            return false;
    return true;
}

bool SColTable::isProcessCMYK() const {
    return isNamedSequence(kProcess, 4);
}

bool SColTable::isProcessCMYKOG() const {
    return isNamedSequence(kProcess, 6);
}

bool SColTable::isProcessCMYKOGB() const {
    return isNamedSequence(kProcess, 7);
}

bool SColTable::isEqual(const SColTable& other) const {
    if (&other == this)
        return true;
    if (getCount() != other.getCount())
        return false;
    for (int i = 0; i < getCount(); ++i)
        if (!inks_[i]->isEqual(*other.inks_[i]))
            return false;
    return true;
}

// Pairs inks by name, in any order. With equal counts, one direction is enough as long as names do
// not repeat. An unnamed ink finds no partner, so its table does not even match itself.
bool SColTable::hasSameOutputs(const SColTable& other) const {
    if (getCount() != other.getCount())
        return false;
    for (const auto& ink : inks_) {
        const SColor* theirs = other.find(ink->getName());
        if (!theirs || theirs->getOutput() != ink->getOutput())
            return false;
    }
    return true;
}

bool SColTable::hasSameMatching(const SColTable& other, bool normal, bool otherTypes,
                                bool transparent, bool dieline) const {
    if (countMatching(normal, otherTypes, transparent, dieline) !=
        other.countMatching(normal, otherTypes, transparent, dieline))
        return false;
    for (const auto& ink : inks_)
        if (ink->selectByType(normal, otherTypes, transparent, dieline) &&
            !other.contains(ink->getName()))
            return false;
    return true;
}

bool SColTable::hasSameMapping(const SColTable& other) const {
    auto aliasOf = [](const SColor* ink) {
        return std::string(ink && ink->getAlias() ? ink->getAlias() : "Default");
    };
    for (const auto& ink : inks_) {
        const SColor* theirs = other.find(ink->getName());
        if (ink->IsProcessColor()) {
            if (!theirs || std::fabs(theirs->getNeutralDensity() - ink->getNeutralDensity()) > 0.1)
                return false;
        } else if (aliasOf(ink.get()) != aliasOf(theirs)) {
            return false;
        }
    }
    // The first loop cannot see inks that only other has. Those are accepted only if they are
    // neither process colours nor aliased.
    for (const auto& theirs : other.inks_) {
        if (contains(theirs->getName()))
            continue;
        if (theirs->IsProcessColor() || aliasOf(theirs.get()) != "Default")
            return false;
    }
    return true;
}

// Inks with an alias or a nonzero output, and the All and None inks, are not judged. When no ink
// is left to judge, the result is false.
bool SColTable::allHaveType(int type) const {
    bool any = false;
    for (const auto& ink : inks_) {
        if (ink->getOutput() != 0 || ink->getAlias() || ink->isAll() || ink->isNone())
            continue;
        bool fits = ink->getType() == type || (type == kColorDieline && ink->getPurpose() == 5);
        if (!fits)
            return false;
        any = true;
    }
    return any;
}

bool SColTable::hasSpecialSettings() const {
    return std::any_of(inks_.begin(), inks_.end(), [](auto& i) { return i->hasSpecialSettings(); });
}

bool SColTable::hasIgnoredProcessColor() const {
    return std::any_of(inks_.begin(), inks_.end(), [](auto& i) {
        return i->getOutput() == kOutputIgnore && i->IsProcessColor();
    });
}

// ---- orders

namespace {

// Sets the sort order by type apart from the numeric values of the constants; unlisted types go
// last.
int typeRank(int type) {
    switch (type) {
    case kColorNormal:
        return 0;
    case kColorOpaque:
        return 1;
    case kColorOpaqueIgnore:
        return 2;
    case kColorOpacity:
        return 3;
    case kColorTransparent:
        return 4;
    case kColorDieline:
        return 5;
    default:
        return 6;
    }
}

// Covers six names, so Blue has no rank and sorts like an ordinary ink name.
int processRank(const char* n) {
    for (int i = 0; i < 6; ++i)
        if (!strcmp(n, kProcess[i]))
            return i;
    return -1;
}

int oneLetterRank(char c) {
    switch (c) {
    case 'Y':
        return 0;
    case 'X':
        return 1;
    case 'Z':
        return 2;
    case 'U':
        return 3;
    case 'V':
        return 4;
    default:
        return -1;
    }
}

bool isSLPlate(const char* n) {
    return strlen(n) == 2 && (n[0] == 'S' || n[0] == 'L') && n[1] >= '1' && n[1] <= '8';
}

// strcmp promises only a sign, so its result is reduced to -1, 0 or 1.
int byteCompare(const char* a, const char* b) {
    int c = strcmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// Compares by type first, then by a series of name rules, each of which decides only when it can
// tell the two apart. Process colours come before other names, and names beginning with HKS or
// PANTONE come after them. A missing name is treated as empty.
int compareInks(const SColor& first, const SColor& second) {
    int ta = typeRank(first.getType()), tb = typeRank(second.getType());
    if (ta != tb)
        return ta < tb ? -1 : 1;
    const char* na = first.getName() ? first.getName() : "";
    const char* nb = second.getName() ? second.getName() : "";
    // Past this point the names differ, so two process ranks cannot be equal and need no case of
    // their own.
    if (!strcmp(na, nb))
        return 0;
    bool la = beginsWith(na, "HKS") || beginsWith(na, "PANTONE");
    bool lb = beginsWith(nb, "HKS") || beginsWith(nb, "PANTONE");
    if (la != lb)
        return la ? 1 : -1;
    if (la)
        return byteCompare(na, nb);
    int pa = processRank(na), pb = processRank(nb);
    if (pa >= 0 || pb >= 0) {
        if (pa < 0)
            return 1;
        if (pb < 0)
            return -1;
        return pa < pb ? -1 : 1;
    }
    size_t sa = strlen(na), sb = strlen(nb);
    // Short (plate) names come first, shorter before longer: one-letter plates, then S1..L8.
    if ((sa <= 3 || sb <= 3) && sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 1 && sb == 1) {
        int ra = oneLetterRank(na[0]), rb = oneLetterRank(nb[0]);
        if (ra >= 0 && rb >= 0)
            return ra < rb ? -1 : 1;
        if (ra >= 0 && (nb[0] == 'U' || nb[0] == 'V'))
            return -1;
    }
    if (isSLPlate(na) && isSLPlate(nb) && na[0] != nb[0])
        return na[0] == 'S' ? -1 : 1;
    return byteCompare(na, nb);
}

namespace {

// Purposes in the list come first, in its order. The rest follow by number, so 0 ranks 100 and 5
// ranks 105, with 11 and 14 at the very end. The loop bound must match the length of the list.
int purposeRank(int purpose) {
    static const int order[] = {10, 3, 1, 7, 8, 2, 9};
    for (int i = 0; i < 7; ++i)
        if (order[i] == purpose)
            return i;
    if (purpose == 11)
        return 1000000;
    if (purpose == 14)
        return 1000001;
    return 100 + purpose;
}

} // namespace

int compareInksByPurpose(const SColor& first, const SColor& second) {
    int ra = purposeRank(first.getPurpose()), rb = purposeRank(second.getPurpose());
    if (ra != rb)
        return ra < rb ? -1 : 1;
    return compareInks(first, second);
}

// Inks of equal type and name compare as 0, and std::sort may leave those in either order.
void SColTable::sort() {
    std::sort(inks_.begin(), inks_.end(),
              [](const auto& a, const auto& b) { return compareInks(*a, *b) < 0; });
}

void SColTable::sortByPurpose() {
    std::sort(inks_.begin(), inks_.end(),
              [](const auto& a, const auto& b) { return compareInksByPurpose(*a, *b) < 0; });
}

// Picks the ink with the highest neutral density, with two preferences: layer 1 beats layer 0, and
// within a layer black beats any density. Inks on other layers are not considered. Null when no
// ink qualifies.
SColor* SColTable::findDarkestInk() const {
    static const double weights[4] = {0.61, 0.76, 0.16, 1.7};
    SColor* chosen = nullptr;
    double current = -1;
    int currentLayer = 0;
    bool blackOnBase = false;
    for (const auto& inkPtr : inks_) {
        SColor& ink = *inkPtr;
        // Such an ink is represented by the one its alias names, which the loop judges by itself.
        if (ink.getAlias() && contains(ink.getAlias()))
            continue;
        if (ink.getOutput() == kOutputProcess && !ink.IsProcessColor())
            continue;
        if (ink.isNone() || ink.isAll() || ink.isProofColor() || ink.isDarkColor())
            continue;
        if (ink.getType() == kColorTransparent || ink.getType() == kColorDieline)
            continue;
        if (ink.getPurpose() != 0 && ink.getPurpose() != 1 && ink.getPurpose() != 3)
            continue;
        double x = ink.getNeutralDensity();
        // Without a positive density of its own, the ink is estimated from its CMYK values. Pure
        // black at full tint gives 1.02 × 1.7 = 1.734.
        if (x <= 0) {
            double cmyk[4];
            if (ink.getCMYK(cmyk))
                x = cmykNeutralDensity(cmyk, weights);
        }
        // The first ink on layer 1 replaces any choice from layer 0, however light it is: after
        // base inks of 0.6 and 1.2, one of 0.3 on layer 1 is taken. From then on only layer 1
        // competes.
        bool take = false;
        if (ink.getLayer() == 1 && currentLayer == 0)
            take = true;
        else if (ink.getLayer() == currentLayer && !(currentLayer == 0 && blackOnBase))
            take = x > current || ink.IsBlack();
        if (!take)
            continue;
        chosen = &ink;
        current = x;
        currentLayer = ink.getLayer();
        if (ink.IsBlack()) {
            // Nothing can displace black on layer 1, so the search ends. Black on layer 0 only
            // closes that layer, and a later ink on layer 1 may still win.
            if (currentLayer == 1)
                break;
            blackOnBase = true;
        }
    }
    return chosen;
}

// densities needs room for getCount() values, written in table order. An ink's own density comes
// first, then the weight of its process name, then an estimate from CMYK.
void SColTable::getNeutralDensities(double* densities) const {
    double weights[4] = {0.61, 0.76, 0.16, 1.7};
    // Process inks in this table override the default weights, so mixed inks are estimated with
    // the densities of the inks they are built from.
    for (int k = 0; k < 4; ++k)
        if (const SColor* ink = find(kProcess[k]))
            if (ink->getNeutralDensity() >= 0)
                weights[k] = ink->getNeutralDensity();
    for (int i = 0; i < getCount(); ++i) {
        const SColor& ink = *inks_[i];
        // Zero counts as a given density here, whereas findDarkestInk estimates a new value for
        // it.
        if (ink.getNeutralDensity() >= 0) {
            densities[i] = ink.getNeutralDensity();
            continue;
        }
        int k = ink.getName() ? processRank(ink.getName()) : -1;
        // Orange and Green have ranks 4 and 5 but no weight, so they go on to the CMYK estimate.
        if (k >= 0 && k < 4) {
            densities[i] = weights[k];
            continue;
        }
        double cmyk[4];
        ink.getCMYK(cmyk);
        densities[i] = cmykNeutralDensity(cmyk, weights);
    }
}

// Letters follow the table's order and the remaining inks are only counted: Cyan, Black and two
// spot inks give "CK+2". Inks with an alias or a nonzero output are left out.
std::string SColTable::getInkSummary() const {
    std::string out;
    int others = 0;
    for (const auto& ink : inks_) {
        if (ink->getAlias() || ink->getOutput() != 0)
            continue;
        if (ink->hasName("Cyan"))
            out += "C";
        else if (ink->hasName("Magenta"))
            out += "M";
        else if (ink->hasName("Yellow"))
            out += "Y";
        else if (ink->hasName("Black"))
            out += "K";
        else
            ++others;
    }
    if (others > 0)
        out += "+" + std::to_string(others);
    return out;
}

std::string SColTable::getShortNames() const {
    std::string out;
    for (int i = 0; i < getCount(); ++i) {
        // Neighbouring process colours are run together: short names C and K followed by a spot
        // ink Gold give "CK - Gold".
        if (i > 0 && !(inks_[i - 1]->IsProcessColor() && inks_[i]->IsProcessColor()))
            out += " - ";
        out += inks_[i]->getShortName();
    }
    return out;
}

std::string SColTable::getNameList() const {
    std::string out;
    for (int i = 0; i < getCount(); ++i) {
        if (i > 0)
            out += "  -  ";
        out += inks_[i]->getName() ? inks_[i]->getName() : "";
    }
    return out;
}

// Gives one entry for each ink, empty for an unnamed one, so an index in the result is also an
// index in the table.
std::vector<std::string> SColTable::getNames(bool aliases) const {
    std::vector<std::string> out;
    for (const auto& ink : inks_) {
        const char* n = aliases && ink->getAlias() ? ink->getAlias() : ink->getName();
        out.push_back(n ? n : "");
    }
    return out;
}
