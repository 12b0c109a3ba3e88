// Colorant queries of PDFCSpace: plates, process colours, positions and mergeability.
#include <cstring>
#include <initializer_list>
#include <string>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"

using namespace cosnames;

namespace {

// A null atom or a null string comes back as "", so std::strstr and std::string can take the
// result without a null check of their own.
const char* text(ASAtom a) {
    const char* t = a != ASAtomNull ? ASAtomGetString(a) : nullptr;
    return t ? t : "";
}

// The comparison is by atom, so case and spelling must be exact: "black" is no process name here.
bool isProcessName(ASAtom a) {
    return a == atom("Cyan") || a == atom("Magenta") || a == atom("Yellow") || a == atom("Black");
}

// The names and count of a space as one query found them. ok tells whether the names could be
// read; count is filled in either way, so a loop over count alone does not prove that names were
// found.
struct Colorants {
    ASAtom names[PDFCSpace::kMaxComponents];
    int count = 0;
    bool ok = false;
};

Colorants colorantsOf(PDFCSpace& s) {
    Colorants c;
    // Every slot starts as ASAtomNull, so slots that getColorants() does not write compare unequal
    // to the real names the callers look for.
    for (auto& n : c.names)
        n = ASAtomNull;
    c.ok = s.getColorants(c.names);
    // isCMYK() and isGray() come first, so those spaces count 4 and 1 whatever their kind. Any
    // other space counts its components, at most 32.
    c.count = s.isCMYK() ? 4 : (s.isGray() ? 1 : std::min(s.components(), 32));
    return c;
}

// The base of an Indexed space, or the space itself.
PDFCSpace baseOf(PDFCSpace& s, bool* ok) {
    *ok = true;
    if (s.kind() != PDFCSpace::kIndexed)
        return PDFCSpace(s);
    // When ok comes back false the returned space has no usable meaning, so test ok before using
    // it.
    PDFCSpace base;
    *ok = s.getAlternate(base) && base.kind() != PDFCSpace::kUnset &&
          base.kind() != PDFCSpace::kIndexed;
    return base;
}

// An Indexed space answers a colorant query as its base does; without a usable base (none, or
// another Indexed space) it answers `none`.
template <class T, class Ask>
T askBase(PDFCSpace& s, T none, Ask ask) {
    // ask usually calls the same query on the base. Since baseOf() never reports success with an
    // Indexed base, that second call cannot come back here and the recursion ends after one step.
    bool ok;
    PDFCSpace b = baseOf(s, &ok);
    return ok ? ask(b) : none;
}

// The first four colorants are the process colours in their usual order.
bool leadsWithProcess(const Colorants& c) {
    // Four names are read without a look at count, so callers first make sure the space has at
    // least four components. [Magenta Cyan Yellow Black] fails, because position matters.
    const char* const order[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        if (c.names[i] != atom(order[i]))
            return false;
    return true;
}

// A DeviceN space of the process colours followed by extra inks, each known by a part of its
// name so that "Orange" and "orange" both count.
bool isProcessThen(PDFCSpace& s, std::initializer_list<const char*> extras) {
    // The component count must match exactly: two extras ask for 6 components, three ask for 7.
    if (s.kind() != PDFCSpace::kDeviceN || s.components() != 4 + static_cast<int>(extras.size()))
        return false;
    Colorants c = colorantsOf(s);
    if (!leadsWithProcess(c))
        return false;
    int i = 4;
    // The extras are matched in the order given, the first against component 4, the next against
    // component 5.
    for (const char* part : extras)
        if (!std::strstr(text(c.names[i++]), part))
            return false;
    return true;
}

} // namespace

// True when nothing but process inks can be marked. None is accepted beside them, so [Cyan None
// Black] passes and [Cyan Orange] fails. Indexed spaces answer false; the merging methods resolve
// them with baseOf() before they ask.
bool PDFCSpace::isProcess() {
    if (kind_ == kDeviceCMYK || kind_ == kDeviceGray)
        return true;
    if (!IsSeparationOrDeviceN())
        return false;
    Colorants c = colorantsOf(*this);
    if (!c.ok)
        return false;
    for (int i = 0; i < c.count; ++i)
        if (!isProcessName(c.names[i]) && c.names[i] != atom("None"))
            return false;
    return true;
}

// For a DeviceN the four process names may stand in any order and among other inks.
bool PDFCSpace::isFullColor() {
    if (kind_ == kIndexed)
        return askBase(*this, false, [](PDFCSpace& b) { return b.isFullColor(); });
    if (isCMYK() || isRGB() || isLab())
        return true;
    if (kind_ != kDeviceN || components_ < 4)
        return false;
    Colorants c = colorantsOf(*this);
    int found = 0;
    for (const char* p : {"Cyan", "Magenta", "Yellow", "Black"})
        for (int i = 0; i < c.count; ++i)
            if (c.names[i] == atom(p)) {
                // Leaving the inner loop at the first match counts a repeated name once: [Cyan
                // Cyan Magenta Yellow] finds 3, not 4, and fails.
                ++found;
                break;
            }
    return found == 4;
}

// A DeviceN passes with exactly one Black and otherwise None: [None Black None] is true, [Black
// Black] is false.
bool PDFCSpace::isBlackOnly() {
    if (kind_ == kIndexed)
        return askBase(*this, false, [](PDFCSpace& b) { return b.isBlackOnly(); });
    if (isGray())
        return true;
    Colorants c = colorantsOf(*this);
    if (!c.ok)
        return false;
    if (kind_ == kSeparation)
        return c.names[0] == atom("Black");
    if (kind_ != kDeviceN)
        return false;
    int i = 0;
    while (i < c.count && c.names[i] == atom("None"))
        ++i;
    // A list of None alone runs i up to count and ends here as false, before names[i] would be
    // read past the list.
    if (i >= c.count || c.names[i] != atom("Black"))
        return false;
    for (++i; i < c.count; ++i)
        if (c.names[i] != atom("None"))
            return false;
    return true;
}

// Holds for a Separation named None as well as for a DeviceN whose names are all None.
bool PDFCSpace::isAllNone() {
    if (kind_ == kIndexed)
        return askBase(*this, false, [](PDFCSpace& b) { return b.isAllNone(); });
    if (!IsSeparationOrDeviceN())
        return false;
    Colorants c = colorantsOf(*this);
    if (!c.ok)
        return false;
    for (int i = 0; i < c.count; ++i)
        if (c.names[i] != atom("None"))
            return false;
    return true;
}

// A DeviceN with one component counts the same as a Separation. The name must match exactly.
bool PDFCSpace::isSingleColorant(const char* name) {
    if (kind_ == kIndexed)
        return askBase(*this, false, [&](PDFCSpace& b) { return b.isSingleColorant(name); });
    if (!IsSeparationOrDeviceN() || components_ != 1)
        return false;
    Colorants c = colorantsOf(*this);
    return c.ok && c.names[0] == atom(name);
}

// DeviceCMYK itself answers false: the question is whether a DeviceN lists the four process
// colours, alone and in their usual order.
bool PDFCSpace::isDeviceNCMYK() {
    if (kind_ != kDeviceN || components_ != 4)
        return false;
    Colorants c = colorantsOf(*this);
    return leadsWithProcess(c) && c.ok;
}

// Six components: the process colours, then a name containing "range", then one containing "reen".
// Green before Orange does not match.
bool PDFCSpace::isCMYKOG() {
    if (kind_ == kIndexed)
        return askBase(*this, false, [](PDFCSpace& b) { return b.isCMYKOG(); });
    return isProcessThen(*this, {"range", "reen"});
}

bool PDFCSpace::isCMYKOGB() {
    if (kind_ == kIndexed)
        return askBase(*this, false, [](PDFCSpace& b) { return b.isCMYKOGB(); });
    return isProcessThen(*this, {"range", "reen", "lue"});
}

bool PDFCSpace::isInspectionColor() {
    if (!IsSeparationOrDeviceN() || components_ != 1)
        return false;
    Colorants c = colorantsOf(*this);
    const std::string n = text(c.names[0]);
    // The name must end in "InspL_" and one more character. "FooInspL_3" has 10 characters, so the
    // comparison starts at 3 and matches. The size test comes first because size() - 7 would wrap
    // around for a shorter name.
    return n.size() >= 7 && n.compare(n.size() - 7, 6, "InspL_") == 0;
}

// Bits 0 to 3 of mask stand for Cyan, Magenta, Yellow and Black. The space must list just those
// colorants in that order: mask 9 matches [Cyan Black] but not [Black Cyan].
bool PDFCSpace::isProcessSet(int mask) {
    if (kind_ == kDeviceCMYK)
        return mask == 15;
    if (!IsSeparationOrDeviceN())
        return false;
    Colorants c = colorantsOf(*this);
    const char* const order[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    int at = 0;
    for (int bit = 0; bit < 4; ++bit) {
        if (!(mask & (1 << bit)))
            continue;
        if (at >= c.count || c.names[at] != atom(order[bit]))
            return false;
        ++at;
    }
    // at == count rejects further colorants after the wanted ones, and at > 0 rejects an empty
    // mask.
    return at == c.count && at > 0;
}

// Order counts, and atoms must hold count entries. DeviceCMYK can match too, through the names
// getColorants() gives for it.
bool PDFCSpace::hasColorants(int count, const ASAtom* atoms) {
    if ((kind_ != kDeviceCMYK && !IsSeparationOrDeviceN()) || count != components_)
        return false;
    Colorants c = colorantsOf(*this);
    for (int i = 0; i < count; ++i)
        if (c.names[i] != atoms[i])
            return false;
    return c.ok;
}

// Gives the first position when a name is repeated, and -1 when it is absent, the names cannot be
// read or the space is of another sort.
ASInt16 PDFCSpace::colorantIndex(ASAtom colorant) {
    if (!isCMYK() && !isGray() && !IsSeparationOrDeviceN())
        return -1;
    Colorants c = colorantsOf(*this);
    if (!c.ok)
        return -1;
    for (int i = 0; i < c.count; ++i)
        if (c.names[i] == colorant)
            return static_cast<ASInt16>(i);
    return -1;
}

// Finds where the single ink of other sits in this space. Spaces with several colorants give -1,
// since one position could not answer for them.
ASInt16 PDFCSpace::indexOfColorantOf(PDFCSpace& other) {
    if (!other.IsSeparationOrDeviceN() || other.components_ != 1)
        return -1;
    Colorants c = colorantsOf(other);
    return c.ok ? colorantIndex(c.names[0]) : -1;
}

// indices is filled in C, M, Y, K order with -1 for what is absent, and is written even when the
// result is false. [Black Orange Cyan] gives {2, -1, -1, 0}: two found, which fails All but
// satisfies the looser request.
bool PDFCSpace::getProcessIndices(int indices[4], ProcessColorants wanted) {
    const bool requireAll = wanted == ProcessColorants::All;
    for (int i = 0; i < 4; ++i)
        indices[i] = -1;
    if (kind_ == kDeviceCMYK) {
        for (int i = 0; i < 4; ++i)
            indices[i] = i;
        return true;
    }
    if (kind_ == kDeviceGray) {
        // The one gray component stands for Black, so a request for all four cannot be met.
        indices[3] = 0;
        return !requireAll;
    }
    if (!IsSeparationOrDeviceN())
        return false;
    Colorants c = colorantsOf(*this);
    const char* const order[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    int found = 0;
    // A repeated name keeps its last position here, whereas colorantIndex() reports the first.
    for (int i = 0; i < c.count; ++i)
        for (int k = 0; k < 4; ++k)
            if (c.names[i] == atom(order[k]))
                indices[k] = i;
    // Counting the filled slots after the search, not the matches during it, keeps a repeated name
    // from counting twice.
    for (int k = 0; k < 4; ++k)
        found += indices[k] >= 0;
    return requireAll ? found == 4 : found > 0;
}

// Stops at the first other name: [None None Cyan None] gives 2, while countNoneColorants() gives
// 3.
int PDFCSpace::countLeadingNone() {
    if (!IsSeparationOrDeviceN())
        return 0;
    Colorants c = colorantsOf(*this);
    int n = 0;
    while (n < c.count && c.names[n] == atom("None"))
        ++n;
    return n;
}

int PDFCSpace::countNoneColorants() {
    if (kind_ == kIndexed)
        return askBase(*this, 0, [](PDFCSpace& b) { return b.countNoneColorants(); });
    if (!IsSeparationOrDeviceN())
        return 0;
    Colorants c = colorantsOf(*this);
    int n = 0;
    for (int i = 0; i < c.count; ++i)
        n += c.names[i] == atom("None");
    return n;
}

// Counts equal pairs, not surplus names: a name listed three times gives 3.
int PDFCSpace::countDuplicateColorants() {
    if (kind_ != kDeviceN)
        return 0;
    Colorants c = colorantsOf(*this);
    int pairs = 0;
    for (int i = 0; i < c.count; ++i) {
        // None may be repeated without being a duplicate, and unread names, which are null, must
        // not pair up with one another.
        if (c.names[i] == ASAtomNull || c.names[i] == atom("None"))
            continue;
        for (int j = i + 1; j < c.count; ++j)
            pairs += c.names[j] == c.names[i];
    }
    return pairs;
}

// flags needs room for every colorant and is written only for a DeviceN. A named colorant after a
// None is misplaced in either mode, so [None Cyan] is always true; [Cyan None] is true only with
// MixedNone::Misplaced.
bool PDFCSpace::hasMisplacedNone(ASInt16* flags, MixedNone mixed) {
    if (kind_ != kDeviceN)
        return false;
    Colorants c = colorantsOf(*this);
    bool seenNone = false, misplaced = false;
    int nones = 0;
    for (int i = 0; i < c.count; ++i) {
        const bool none = c.names[i] == atom("None");
        flags[i] = none ? 1 : 0;
        nones += none;
        if (!none && seenNone)
            misplaced = true;
        seenNone = seenNone || none;
    }
    if (misplaced)
        return true;
    // Both bounds are needed: a list without None and a list of nothing but None are not mixed.
    return mixed == MixedNone::Misplaced && nones > 0 && nones < c.count;
}

// No name, or "All", asks for no ink in particular and is true for every space. A colorant called
// All in the space gets no special treatment, unlike in usesInk().
bool PDFCSpace::usesColorant(const char* name) {
    if (!name || !*name || std::strcmp(name, "All") == 0)
        return true;
    if (kind_ == kIndexed)
        return askBase(*this, false, [&](PDFCSpace& b) { return b.usesColorant(name); });
    Colorants c = colorantsOf(*this);
    // "CMYK" is taken as a group, not as a colorant name: one process name in a Separation or
    // DeviceN is enough.
    if (std::strcmp(name, "CMYK") == 0) {
        if (IsSeparationOrDeviceN() && c.ok) {
            for (int i = 0; i < c.count; ++i)
                if (isProcessName(c.names[i]))
                    return true;
            return false;
        }
        return isCMYK() || isRGB() || isGray();
    }
    if (!c.ok)
        return false;
    for (int i = 0; i < c.count; ++i)
        if (c.names[i] == atom(name))
            return true;
    return false;
}

// Tells whether painting in this space can mark the plate. pattern matters only for a Pattern
// space without components; the recursive calls pass a null object in its place.
bool PDFCSpace::usesInk(ASAtom plate, AllColorant all, CosObj pattern) {
    // A Pattern space without components carries its colours in the pattern itself. A shading
    // names its colour space, which can be asked; for other patterns the answer is true, as their
    // inks are not examined here.
    if (kind_ == kPattern && components_ == 0) {
        const CosType t = CosObjGetType(pattern);
        if (t == CosDict || t == CosStream) {
            CosObj sh = CosDictGetKeyString(pattern, "Shading");
            if (CosObjGetType(sh) == CosDict || CosObjGetType(sh) == CosStream) {
                PDFCSpace s(ASAtomNull, CosDictGetKeyString(sh, "ColorSpace"));
                return s.usesInk(plate, all, CosNewNull());
            }
        }
        return true;
    }
    if (kind_ == kPattern || kind_ == kIndexed) {
        PDFCSpace base;
        // With Indexed and Pattern bases refused, the call below goes no deeper than one level.
        if (!getAlternate(base) || base.kind_ == kIndexed || base.kind_ == kPattern)
            return false;
        return base.usesInk(plate, all, CosNewNull());
    }
    if (IsSeparationOrDeviceN()) {
        Colorants c = colorantsOf(*this);
        for (int i = 0; i < c.count; ++i)
            if (c.names[i] == plate || (all == AllColorant::Matches && c.names[i] == atom("All")))
                return true;
        return false;
    }
    if (isGray())
        return plate == atom("Black");
    if (kind_ == kUnset)
        return false;
    // The remaining spaces, RGB among them, are taken to print on the four process plates and on
    // no spot plate.
    return isProcessName(plate);
}

// Stops at the first plate that matches; a count of zero gives false.
bool PDFCSpace::usesAnyInk(const ASAtom* plates, int count, AllColorant all, CosObj pattern) {
    for (int i = 0; i < count; ++i)
        if (usesInk(plates[i], all, pattern))
            return true;
    return false;
}

// True when the colour is Black of at least t with no other ink. v holds one fixed-point value per
// component. RGB and Indexed spaces answer false whatever the values.
bool PDFCSpace::isBlackValue(const ASFixed* v, ASFixed t) {
    // Gray runs the other way from ink: 0 is black. With t at 0.9, a gray of 0.05 makes 0.95 of
    // black and passes.
    if (isGray())
        return fixedOne - v[0] >= t;
    if (kind_ == kDeviceCMYK || (kind_ == kICCBased && components_ == 4))
        return v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] >= t;
    Colorants c = colorantsOf(*this);
    if (kind_ == kSeparation)
        return c.names[0] == atom("Black") && v[0] >= t;
    if (kind_ != kDeviceN)
        return false;
    // None and colorants at zero leave no mark and are passed over. The first one left must be
    // Black and reach t, and nothing after it may mark. [Cyan Black None] at 0, 0.95, 0.3 passes
    // with t at 0.9.
    int i = 0;
    while (i < c.count && (c.names[i] == atom("None") || v[i] == 0))
        ++i;
    if (i >= c.count || c.names[i] != atom("Black") || v[i] < t)
        return false;
    for (++i; i < c.count; ++i)
        if (c.names[i] != atom("None") && v[i] != 0)
            return false;
    return true;
}

// Tells whether this space is what merging the two would give, with Indexed inputs taken through
// their bases.
bool PDFCSpace::isMergeOf(PDFCSpace& first, PDFCSpace& second) {
    bool ok1, ok2;
    PDFCSpace p = baseOf(first, &ok1), q = baseOf(second, &ok2);
    if (!ok1 || !ok2)
        return false;
    // When the counts add up, the names must be those of the first space followed by those of the
    // second: [Cyan Magenta] and [Orange] make [Cyan Magenta Orange], not [Orange Cyan Magenta].
    if (p.components_ + q.components_ == components_ &&
        (kind_ == kDeviceCMYK || kind_ == kDeviceN)) {
        Colorants own = colorantsOf(*this), a = colorantsOf(p), b = colorantsOf(q);
        for (int i = 0; i < p.components_; ++i)
            if (own.names[i] != a.names[i])
                return false;
        for (int i = 0; i < q.components_; ++i)
            if (own.names[p.components_ + i] != b.names[i])
                return false;
        return true;
    }
    // DeviceCMYK absorbs process colorants without growing. With a Separation Black the counts are
    // 4 + 1 against 4, so this case cannot be found by adding components.
    return kind_ == kDeviceCMYK &&
           ((p.kind_ == kDeviceCMYK && q.isProcess()) || (q.kind_ == kDeviceCMYK && p.isProcess()));
}

// limit caps the components of both spaces added together. Unless indexed is ThroughBase, an
// Indexed space stays as it is and fails the kind test below.
bool PDFCSpace::canMerge(PDFCSpace& other, int limit, IndexedSpaces indexed) {
    const bool throughIndexed = indexed == IndexedSpaces::ThroughBase;
    bool ok1 = true, ok2 = true;
    PDFCSpace a = throughIndexed ? baseOf(*this, &ok1) : PDFCSpace(*this);
    PDFCSpace b = throughIndexed ? baseOf(other, &ok2) : PDFCSpace(other);
    if (!ok1 || !ok2)
        return false;
    auto mergeable = [](ASInt32 k) {
        return k == kDeviceCMYK || k == kDeviceGray || k == kSeparation || k == kDeviceN;
    };
    if (!mergeable(a.kind_) || !mergeable(b.kind_))
        return false;
    // Two DeviceCMYK spaces add up to 8 but merge into one of 4, so the limit does not apply to
    // them.
    if (a.components_ + b.components_ > limit &&
        !(a.kind_ == kDeviceCMYK && b.kind_ == kDeviceCMYK))
        return false;
    // This must come before the search for shared names, which would refuse DeviceCMYK with Black
    // although the merge is simply DeviceCMYK.
    if ((a.kind_ == kDeviceCMYK && b.isProcess()) || (b.kind_ == kDeviceCMYK && a.isProcess()))
        return true;
    if (a.isAllSeparation() || b.isAllSeparation())
        return false;
    Colorants ca = colorantsOf(a), cb = colorantsOf(b);
    // A name found in both spaces, None included, refuses the merge, so the merged list does not
    // name it twice.
    for (int i = 0; i < ca.count; ++i)
        for (int j = 0; j < cb.count; ++j)
            if (ca.names[i] == cb.names[j])
                return false;
    return true;
}
