/*
 * Keeps a table of printing inks in which the inks and their step limits, colour scales and width
 * scales lie in four parallel vectors, so one index must mean the same ink in each of them. The
 * constructors here start from init, which gives the defaults, and then fill in the inks. Edits of
 * the ink list change the four vectors together, then renew what is derived from them: the flags
 * for plain and process inks, the scratch arrays and the ink stamp. The queries at the end read
 * tints as ten-thousandths, one per ink in table order, and turn them into densities or RGB.
 */
#include "trapping/trap_color.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "color/neutral_density.h"

namespace {

// The order is a rule: the index also picks the row of density windows, the place in each array of
// four densities, and the position an ink must have in a process set.
const char* const kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// The named types force their opacity, so a caller's value counts only for the remaining types: a
// normal ink given 0.7 gets 0, an opaque one 1.
double opacityForType(int32_t type, double given) {
    if (type == TRAP_INK_NORMAL || type == TRAP_INK_TRANSPARENT || type == TRAP_INK_DIELINE)
        return 0;
    if (type == TRAP_INK_OPAQUE || type == TRAP_INK_OPAQUE_IGNORE)
        return 1;
    return given;
}

bool isProcessName(const std::string& name) {
    for (const char* p : kProcessNames)
        if (name == p)
            return true;
    return false;
}

// The family whose window holds the density: 1 Euro, 2 Swop, 3 Toyo; 0 none, -1 no vote.
int32_t inkSetVote(int32_t ink, double d) {
    static const double windows[4][3][2] = {
        {{0.501, 0.519}, {0.601, 0.619}, {0.571, 0.589}},
        {{0.611, 0.629}, {0.751, 0.769}, {0.731, 0.749}},
        {{0.031, 0.049}, {0.151, 0.169}, {0.071, 0.089}},
        {{1.661, 1.679}, {1.691, 1.709}, {1.811, 1.829}},
    };
    // An absent ink arrives as 0 and abstains. Returning 0 here instead would count as a density
    // outside the families and make detectInkSet give up.
    if (d <= 0)
        return -1;
    for (int32_t set = 0; set < 3; ++set)
        if (d >= windows[ink][set][0] - 1e-9 && d <= windows[ink][set][1] + 1e-9)
            return set + 1;
    return 0;
}

} // namespace

void processInkDensities(int32_t set, double out[4]) {
    static const double euro[4] = {0.51, 0.62, 0.04, 1.67};
    static const double toyo[4] = {0.58, 0.74, 0.08, 1.82};
    static const double swop[4] = {0.61, 0.76, 0.16, 1.70};
    // Anything but 1 and 3, including 0 for no family, takes the Swop figures.
    const double* d = set == 1 ? euro : set == 3 ? toyo : swop;
    std::copy(d, d + 4, out);
}

// A process set is written by position; otherwise the inks are matched by name, and those without
// a process name keep their density.
void setProcessInkDensities(int32_t set, TrapInk* inks, int32_t count, bool isProcessSet) {
    double d[4];
    processInkDensities(set, d);
    if (isProcessSet) {
        for (int32_t i = 0; i < 4 && i < count; ++i)
            inks[i].neutralDensity = d[i];
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        for (int32_t p = 0; p < 4; ++p)
            if (inks[i].name == kProcessNames[p])
                inks[i].neutralDensity = d[p];
}

void makeProcessInks(const double densities[4], TrapInk* inks) {
    fillProcessTrapInks(inks, densities);
}

TrapColor::TrapColor(int32_t n, const TrapInk* inks) {
    init(n);
    for (int32_t i = 0; i < count_; ++i) {
        inks_[size_t(i)] = inks[i];
        TrapInk& e = inks_[size_t(i)];
        e.opacity = opacityForType(e.type, e.opacity);
    }
    // The flags must come first, because detectInkSet reads isProcessSet_ to choose between lookup
    // by position and by name.
    recomputeFlags();
    detectInkSet();
}

TrapColor::TrapColor(const ConfigFile& file, bool* ok) {
    init(0);
    // init has already set the defaults, so reading starts from an empty table with valid limits.
    // The caller may pass null for ok.
    const bool read = readKeyFile(file);
    if (ok)
        *ok = read;
}

TrapColor::TrapColor(const JSONObject* json) {
    init(0);
    readJSON(json);
}

TrapColor::TrapColor() {
    init(4);
    double d[4];
    processInkDensities(2, d);
    makeProcessInks(d, inks_.data());
    recomputeFlags();
    // Has to follow recomputeFlags, which derives this flag afresh and would overwrite it.
    isProcessSet_ = true;
}

TrapColor::~TrapColor() = default;

void TrapColor::init(int32_t n) {
    count_ = n < 0 ? 0 : n;
    allNormal_ = true;
    isProcessSet_ = false;
    Keepaway = false;
    udnFlag = true;
    Bitmaps = true;
    SpreadWhite = false;
    InkSet = 2;
    // Whatever limits allocate fills in do not last: setRules below refills the per-ink vectors
    // from the new defaults.
    allocate();
    setRules(0.95, 1.6, 1, 0.25, 0.05, 1, 1, 0.5, 0.9, 0.9, 2, 7);
    title_.clear();
    hasTitle_ = false;
}

// Besides clamping the table-wide limits, this resets the per-ink values, so anything set through
// setInkLimits or setInkWidthScale is lost and must be set again afterwards. A step limit of 0
// becomes 0.01, while a sliding limit of 0 is allowed. The two image settings are stored
// unchecked.
void TrapColor::setRules(double blackColorLimit, double blackDensityLimit, double slidingLimit,
                         double stepLimit, double stepLimitAbsolute, double colorScale,
                         double weightScaling, double maxCommonDensity, double opaqueColorLimit,
                         double opaqueOpacityLimit, int32_t imagePlacement,
                         int32_t imageToObject) {
    BlackColorLimit = std::clamp<double>(blackColorLimit, 0.01, 1);
    BlackDensityLimit = std::clamp<double>(blackDensityLimit, 0.001, 10);
    SlidingLimit = std::clamp<double>(slidingLimit, 0, 1);
    StepLimit = std::clamp<double>(stepLimit, 0.01, 1);
    StepLimitAbsolute = std::clamp<double>(stepLimitAbsolute, 0.01, 1);
    ColorScale = std::clamp<double>(colorScale, 0.01, 1);
    WeightScaling = std::clamp<double>(weightScaling, 0.01, 1);
    MaxCommonDensity = std::clamp<double>(maxCommonDensity, 0.001, 10);
    OpaqueColorLimit = std::clamp<double>(opaqueColorLimit, 0.01, 1);
    OpaqueOpacityLimit = std::clamp<double>(opaqueOpacityLimit, 0.01, 1);
    ImagePlacement = imagePlacement;
    ImageToObject = imageToObject;
    std::fill(SL_.begin(), SL_.end(), StepLimit);
    std::fill(TCS_.begin(), TCS_.end(), ColorScale);
    std::fill(TWS_.begin(), TWS_.end(), 1.0);
}

void TrapColor::allocate() {
    inks_.assign(size_t(count_), TrapInk{});
    SL_.assign(size_t(count_), StepLimit);
    TCS_.assign(size_t(count_), ColorScale);
    TWS_.assign(size_t(count_), 1.0);
    sizeScratch();
}

void TrapColor::inksChanged() {
    worked_.newInkStamp();
}

void TrapColor::sizeScratch() {
    // Every change of the ink count passes here.
    worked_.size(size_t(count_));
}

void TrapColor::Worked::newInkStamp() {
    // One counter serves all tables, and it is atomic so that two threads cannot draw the same
    // number. The first stamp handed out is 1.
    static std::atomic<uint64_t> stamps{0};
    inkStamp = ++stamps;
}

// Old scratch contents are zeroed, not carried over, and a new ink stamp is taken even if n is the
// same as before.
void TrapColor::Worked::size(size_t n) {
    newInkStamp();
    workA.assign(n, 0);
    high.assign(n, 0);
    low.assign(n, 0);
    step.assign(n, 0);
    markA.assign(n, 0);
    need.assign(n, 0);
    densA.assign(n, 0);
}

void TrapColor::clear() {
    count_ = 0;
    inks_.clear();
    SL_.clear();
    TCS_.clear();
    TWS_.clear();
    sizeScratch();
}

// The added inks are default ones with the current table-wide limits. The flags are not derived
// again here, so recomputeFlags has to run once the new inks have been filled in.
void TrapColor::grow(int32_t n) {
    if (n <= 0)
        return;
    count_ += n;
    inks_.resize(size_t(count_));
    SL_.resize(size_t(count_), StepLimit);
    TCS_.resize(size_t(count_), ColorScale);
    TWS_.resize(size_t(count_), 1.0);
    sizeScratch();
}

void TrapColor::recomputeFlags() {
    // Every change of the inks' names, order or types ends here (or in setInkType).
    inksChanged();
    allNormal_ = true;
    for (const TrapInk& e : inks_)
        if (e.type != TRAP_INK_NORMAL)
            allNormal_ = false;
    // Needs exactly four inks in the order of kProcessNames: the same four names with Magenta
    // first do not make a process set.
    isProcessSet_ = count_ == 4;
    for (int32_t i = 0; i < count_ && isProcessSet_; ++i)
        isProcessSet_ = inks_[size_t(i)].name == kProcessNames[i];
}

void TrapColor::insertInk(const TrapInk& ink, int32_t p) {
    // p is the ink to insert behind, with -1 for the front. In a table of four, p = 9 is clamped
    // to 3 and the ink goes in at index 4, the end; in an empty table every p becomes -1.
    p = std::clamp(p, -1, count_ - 1);
    const size_t at = size_t(p + 1);
    TrapInk e = ink;
    e.opacity = opacityForType(e.type, e.opacity);
    inks_.insert(inks_.begin() + ptrdiff_t(at), e);
    SL_.insert(SL_.begin() + ptrdiff_t(at), StepLimit);
    TCS_.insert(TCS_.begin() + ptrdiff_t(at), ColorScale);
    TWS_.insert(TWS_.begin() + ptrdiff_t(at), 1.0);
    ++count_;
    // One more ink can only turn this flag off, so the others need not be looked at again.
    if (e.type != TRAP_INK_NORMAL)
        allNormal_ = false;
    if (count_ == 4) {
        isProcessSet_ = true;
        for (int32_t i = 0; i < 4 && isProcessSet_; ++i)
            isProcessSet_ = inks_[size_t(i)].name == kProcessNames[i];
    } else {
        isProcessSet_ = false;
    }
    // Also takes the new ink stamp, which is why recomputeFlags is not called here.
    sizeScratch();
}

// Moves an ink to just behind another, or to the front for -1. Indexes out of range and moves that
// would change nothing return early, without a new ink stamp.
void TrapColor::moveInk(int32_t ink, int32_t behind) {
    if (ink < 0 || ink >= count_ || behind < -1 || behind >= count_ || ink == behind ||
        ink == behind + 1)
        return;
    auto move = [&](auto& v) {
        auto item = v[size_t(ink)];
        // Erasing shifts the target when it lay after the ink. With A B C D E, ink 1 and behind 3,
        // erasing B leaves A C D E, behind becomes 2, and B goes in at 3: A C D B E.
        v.erase(v.begin() + ink);
        // Positions after the ink moved down by one.
        const int32_t after = behind > ink ? behind - 1 : behind;
        v.insert(v.begin() + (after + 1), item);
    };
    move(inks_);
    move(SL_);
    move(TCS_);
    move(TWS_);
    recomputeFlags();
}

void TrapColor::removeInks(const std::vector<std::string>& keep, ProcessInks process) {
    const bool keepProcess = process == ProcessInks::Kept;
    // Runs from the end so that an erase shifts only inks already looked at.
    for (int32_t i = count_ - 1; i >= 0; --i) {
        // This reference is into the vector, so it must not be used after the erase below.
        const std::string& name = inks_[size_t(i)].name;
        if (keepProcess && isProcessName(name))
            continue;
        if (std::find(keep.begin(), keep.end(), name) != keep.end())
            continue;
        inks_.erase(inks_.begin() + i);
        SL_.erase(SL_.begin() + i);
        TCS_.erase(TCS_.begin() + i);
        TWS_.erase(TWS_.begin() + i);
        --count_;
    }
    recomputeFlags();
    sizeScratch();
}

// Brings the named inks to the front in the given order; names not in the table are skipped. It
// works by swapping, so the remaining inks may change their order: A B C D with only D named
// becomes D B C A. The search starts at front, so a name listed twice can pick up a second ink of
// that name.
void TrapColor::reorderInks(const std::vector<std::string>& names) {
    int32_t front = 0;
    for (const std::string& name : names) {
        for (int32_t j = front; j < count_; ++j) {
            if (inks_[size_t(j)].name != name)
                continue;
            std::swap(inks_[size_t(j)], inks_[size_t(front)]);
            std::swap(SL_[size_t(j)], SL_[size_t(front)]);
            std::swap(TCS_[size_t(j)], TCS_[size_t(front)]);
            std::swap(TWS_[size_t(j)], TWS_[size_t(front)]);
            ++front;
            break;
        }
    }
    recomputeFlags();
}

int32_t TrapColor::indexOf(const char* name) const {
    if (!name)
        return -1;
    // Searching from the end makes the last ink win when a name occurs twice.
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (inks_[size_t(i)].name == name)
            return i;
    return -1;
}

int32_t TrapColor::lastIndexOfType(int32_t type) const {
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (inks_[size_t(i)].type == type)
            return i;
    return -1;
}

bool TrapColor::isOpaqueInk(int32_t i) const {
    const int32_t t = inks_[size_t(i)].type;
    return t == TRAP_INK_OPAQUE || t == TRAP_INK_OPAQUE_IGNORE;
}

int32_t TrapColor::countDarkInks() const {
    int32_t n = 0;
    for (const TrapInk& e : inks_)
        n += e.neutralDensity >= BlackDensityLimit;
    return n;
}

int32_t TrapColor::countOpaqueInks() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i)
        n += isOpaqueInk(i);
    return n;
}

int32_t TrapColor::countTransparentInks() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i)
        n += isTransparentInk(i);
    return n;
}

void TrapColor::setInkDensity(int32_t i, double nd) {
    // The range test is written as a negation so that NaN is refused too.
    if (i < 0 || i >= count_ || !(nd >= 0 && nd <= 10))
        return;
    // Neither the ink stamp nor InkSet follows a density change; detectInkSet has to be run for
    // the latter.
    inks_[size_t(i)].neutralDensity = nd;
}

void TrapColor::setInkType(int32_t i, int32_t type, double opacity) {
    if (i < 0 || i >= count_)
        return;
    inks_[size_t(i)].type = type;
    inks_[size_t(i)].opacity = opacityForType(type, opacity);
    inksChanged();
    // Only this flag depends on types. isProcessSet_ rests on names and count, which stay as they
    // were.
    allNormal_ = true;
    for (const TrapInk& e : inks_)
        if (e.type != TRAP_INK_NORMAL)
            allNormal_ = false;
}

void TrapColor::setInkLimits(int32_t i, double sl, double tcs) {
    if (i < 0 || i >= count_)
        return;
    SL_[size_t(i)] = std::clamp<double>(sl, 0.01, 1);
    TCS_[size_t(i)] = std::clamp<double>(tcs, 0.01, 1);
}

void TrapColor::setInkWidthScale(int32_t i, double tws) {
    if (i < 0 || i >= count_)
        return;
    TWS_[size_t(i)] = std::clamp<double>(tws, 0, 10);
}

// Inks still at the old table-wide limit follow the new one, while those set apart keep theirs.
// With a limit of 0.25 and inks at 0.25 and 0.4, setting 0.3 gives 0.3 and 0.4. An ink set by hand
// to within 0.005 of the old limit follows as well.
void TrapColor::setStepLimit(double x) {
    x = std::clamp<double>(x, 0.01, 1);
    for (double& sl : SL_)
        if (std::fabs(sl - StepLimit) <= 0.005)
            sl = x;
    // Must stay after the loop, which compares each ink with the old limit.
    StepLimit = x;
}

void TrapColor::setColorScale(double x) {
    x = std::clamp<double>(x, 0.01, 1);
    for (double& tcs : TCS_)
        if (std::fabs(tcs - ColorScale) <= 0.005)
            tcs = x;
    ColorScale = x;
}

void TrapColor::setInkSet(int32_t set, InkSetDensities densities) {
    InkSet = set;
    // Set 0 names no family, so it is recorded without touching the densities.
    if (densities == InkSetDensities::Applied && set != 0)
        setProcessInkDensities(set, inks_.data(), count_, isProcessSet_);
}

void TrapColor::setTitle(const char* title) {
    hasTitle_ = title != nullptr;
    title_ = title ? title : "";
}

// Each process ink present votes for a family by its density, and the result stands only if the
// votes agree. Densities 0.58, 0.74, 0.08 and 1.82 all vote 3, so InkSet becomes 3; Cyan alone at
// 0.58 gives 3 too. An empty table leaves InkSet as it was.
void TrapColor::detectInkSet() {
    if (count_ == 0)
        return;
    double d[4] = {0, 0, 0, 0};
    if (isProcessSet_) {
        for (int32_t i = 0; i < 4; ++i)
            d[i] = inks_[size_t(i)].neutralDensity;
    } else {
        for (int32_t p = 0; p < 4; ++p) {
            const int32_t i = indexOf(kProcessNames[p]);
            if (i >= 0)
                d[p] = inks_[size_t(i)].neutralDensity;
        }
    }
    bool votes[4] = {false, false, false, false}; // other, Euro, Swop, Toyo
    for (int32_t p = 0; p < 4; ++p) {
        const int32_t v = inkSetVote(p, d[p]);
        if (v >= 0)
            votes[v] = true;
    }
    InkSet = 0;
    // A single density outside the windows outweighs any number of matching ones.
    if (votes[0])
        return;
    int32_t families = 0, family = 0;
    for (int32_t f = 1; f <= 3; ++f)
        if (votes[f]) {
            ++families;
            family = f;
        }
    // Votes for two families leave InkSet at 0.
    if (families == 1)
        InkSet = family;
}

void TrapColor::getProcessDensities(double out[4]) const {
    if (isProcessSet_) {
        for (int32_t i = 0; i < 4; ++i)
            out[i] = inks_[size_t(i)].neutralDensity;
        return;
    }
    // The family's figures stand in for process inks the table lacks. With InkSet 1 and only Black
    // present at 1.9, the result is 0.51, 0.62, 0.04, 1.9.
    processInkDensities(InkSet, out);
    for (int32_t p = 0; p < 4; ++p) {
        const int32_t i = indexOf(kProcessNames[p]);
        if (i >= 0)
            out[p] = inks_[size_t(i)].neutralDensity;
    }
}

// Compares inks by name, type and per-ink limits, in order, and then the table-wide rules.
// Densities, opacities, InkSet and the title do not count; inksPrintAlike is the test for the
// first two.
bool TrapColor::isEqual(const TrapColor& o) const {
    if (this == &o)
        return true;
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.001; };
    if (count_ != o.count_ || isProcessSet_ != o.isProcessSet_ || allNormal_ != o.allNormal_)
        return false;
    for (int32_t i = 0; i < count_; ++i) {
        const size_t k = size_t(i);
        if (inks_[k].name != o.inks_[k].name || inks_[k].type != o.inks_[k].type ||
            !near(SL_[k], o.SL_[k]) || !near(TCS_[k], o.TCS_[k]) || !near(TWS_[k], o.TWS_[k]))
            return false;
    }
    return near(BlackColorLimit, o.BlackColorLimit) &&
           near(BlackDensityLimit, o.BlackDensityLimit) && near(SlidingLimit, o.SlidingLimit) &&
           near(StepLimitAbsolute, o.StepLimitAbsolute) && near(StepLimit, o.StepLimit) &&
           near(ColorScale, o.ColorScale) && near(MaxCommonDensity, o.MaxCommonDensity) &&
           near(WeightScaling, o.WeightScaling) && near(OpaqueColorLimit, o.OpaqueColorLimit) &&
           near(OpaqueOpacityLimit, o.OpaqueOpacityLimit) && ImagePlacement == o.ImagePlacement &&
           ImageToObject == o.ImageToObject && Keepaway == o.Keepaway && udnFlag == o.udnFlag &&
           Bitmaps == o.Bitmaps && SpreadWhite == o.SpreadWhite;
}

// The order counts: the same names in another order are not the same inks.
bool TrapColor::hasSameInks(const TrapColor& o) const {
    if (count_ != o.count_)
        return false;
    for (int32_t i = 0; i < count_; ++i)
        if (inks_[size_t(i)].name != o.inks_[size_t(i)].name)
            return false;
    return true;
}

bool TrapColor::inksPrintAlike(const TrapColor& o) const {
    if (!hasSameInks(o))
        return false;
    for (int32_t i = 0; i < count_; ++i) {
        const TrapInk& a = inks_[size_t(i)];
        const TrapInk& b = o.inks_[size_t(i)];
        if (std::fabs(a.neutralDensity - b.neutralDensity) > 0.001 ||
            std::fabs(a.opacity - b.opacity) > 0.001)
            return false;
    }
    return true;
}

double TrapColor::densityOf(int32_t i, int16_t tint) const {
    // Covers both 0 and the -1 entries. A transparent ink adds no density at any tint.
    if (tint <= 0 || isTransparentInk(i))
        return 0;
    return inkNeutralDensity(tint / 10000.0, inks_[size_t(i)].neutralDensity);
}

// values must hold an entry for each ink of the table.
double TrapColor::neutralDensity(const int16_t* values) const {
    double sum = 0;
    for (int32_t i = 0; i < count_; ++i)
        sum += densityOf(i, values[i]);
    return sum;
}

void TrapColor::toRGB(const int16_t* values, double* r, double* g, double* b) const {
    double c = 0, m = 0, y = 0, k = 0;
    for (int32_t i = 0; i < count_; ++i) {
        // -1 is a marker, not a tint; taken as a number it would subtract a little ink.
        if (values[i] == -1)
            continue;
        // The inks' CMYK equivalents are summed by tint. A pure cyan ink at 5000 with a pure black
        // one at 2000 gives c = 0.5 and k = 0.2, so RGB is 0.3, 0.8, 0.8. Sums beyond full
        // coverage are cut to 0 below.
        const double w = values[i] / 10000.0;
        const TrapInk& e = inks_[size_t(i)];
        c += e.cmyk[0] * w;
        m += e.cmyk[1] * w;
        y += e.cmyk[2] * w;
        k += e.cmyk[3] * w;
    }
    *r = std::max(0.0, 1 - (k + c));
    *g = std::max(0.0, 1 - (k + m));
    *b = std::max(0.0, 1 - (k + y));
}
