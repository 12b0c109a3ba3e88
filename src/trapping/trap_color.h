// TrapColor: the colour half of a trap set: the inks with their neutral densities and types,
// the per-ink step limits and scales, and the rules of the trap decision. Inks are told apart by
// name, compared exactly (case included). The table also holds the scratch arrays of the pair
// decision, so one table runs one decision at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/doc/trap_ink.h"

class ConfigFile;
class JSONDict;
class JSONObject;

// Ink types.
enum : int32_t {
    TRAP_INK_NORMAL = 0,
    TRAP_INK_TRANSPARENT = 1,
    TRAP_INK_OPAQUE = 2,
    TRAP_INK_OPAQUE_IGNORE = 3,
    TRAP_INK_DIELINE = 5,
};

// The colour of one layer as trapping sees it: one tint per ink of the table (0..10000, -1 for an
// ink the layer leaves alone, 10001 for one whose tint cannot be told).
struct LayerTrapColor {
    // 0 flat colour, 1 sampled image, 2 blend-like (blends, image masks, one-sample images and
    // shadings), 3 no usable colour.
    int32_t kind = 3;
    // 0 ordinary; 1 not trapped (only Transparent or Dieline inks, or a registration colour);
    // 2 trapped only against a partner without ink.
    int32_t inkClass = 0;
    std::vector<int16_t> tints;

    void fill(int32_t n, int16_t tint, int32_t newKind) {
        tints.assign(size_t(n < 0 ? 0 : n), tint);
        kind = newKind;
        inkClass = 0;
    }
    // False only when the colour is not flat and the ink's tint lies strictly inside 0..10000.
    bool isWholeInk(int32_t i) const {
        return kind == 0 || tints[size_t(i)] <= 0 || tints[size_t(i)] >= 10000;
    }
};

// The result of a pair decision.
struct TrapDecision {
    // TWS of the ink with the highest tint of the pair.
    float widthScale = 1.0f;
    // 0 per-ink selection codes, 1 flat trap colour, 2 blend positions; the layer decision turns
    // them into 3 and 4 when it mixes the two colours itself.
    int32_t mode = 0;
    // 0 on colour A's side, 1 on colour B's, 2 centred.
    int32_t direction = 0;
    // A dark ink or the rich-black rule decided the trap: it is drawn solid. (Beside the
    // numbers: a crowded page's trap entries each hold a decision, and the pad is theirs.)
    bool blackTrap = false;
    std::vector<int16_t> tints;
};

class TrapColor {
public:
    // From n ink entries (names copied; opacity by type).
    TrapColor(int32_t n, const TrapInk* inks);
    TrapColor(const TrapColor& other) = default;
    // From a key file; ok tells whether its table was complete.
    TrapColor(const ConfigFile& file, bool* ok);
    // From a JSON value (the file's root, its "Trap" or its "Rules").
    explicit TrapColor(const JSONObject* json);
    // The default process table: Cyan, Magenta, Yellow, Black at the Swop densities.
    TrapColor();
    virtual ~TrapColor();
    TrapColor& operator=(const TrapColor&) = delete;

    void init(int32_t n);
    void setRules(double blackColorLimit, double blackDensityLimit, double slidingLimit,
                  double stepLimit, double stepLimitAbsolute, double colorScale,
                  double weightScaling, double maxCommonDensity, double opaqueColorLimit,
                  double opaqueOpacityLimit, int32_t imagePlacement, int32_t imageToObject);
    void allocate();
    void clear();
    void grow(int32_t n);
    // After position p (-1: at the front).
    void insertInk(const TrapInk& ink, int32_t p);
    void appendInk(const TrapInk& ink) { insertInk(ink, count_ - 1); }
    // Ink `ink` to the place after ink `behind` (-1: the front).
    void moveInk(int32_t ink, int32_t behind);
    // Whether Cyan, Magenta, Yellow and Black stay when the inks not named are removed.
    enum class ProcessInks : bool { Removed, Kept };
    void removeInks(const std::vector<std::string>& keep, ProcessInks process);
    void reorderInks(const std::vector<std::string>& names);
    // The last ink of that name; -1.
    int32_t indexOf(const char* name) const;
    bool hasInk(const char* name) const { return indexOf(name) >= 0; }
    int32_t lastIndexOfType(int32_t type) const;
    bool isOpaqueInk(int32_t i) const;
    bool isTransparentInk(int32_t i) const {
        const int32_t t = inks_[size_t(i)].type;
        return t == TRAP_INK_TRANSPARENT || t == TRAP_INK_DIELINE;
    }
    int32_t countDarkInks() const;
    int32_t countOpaqueInks() const;
    int32_t countTransparentInks() const;
    void setInkDensity(int32_t i, double nd);
    void setInkType(int32_t i, int32_t type, double opacity);
    void setInkLimits(int32_t i, double sl, double tcs);
    void setInkWidthScale(int32_t i, double tws);
    void setStepLimit(double x);
    void setColorScale(double x);
    // Whether choosing a standard ink set also gives the inks its neutral densities.
    enum class InkSetDensities : bool { Kept, Applied };
    void setInkSet(int32_t set, InkSetDensities densities);
    void setTitle(const char* title);
    void detectInkSet();
    void getProcessDensities(double out[4]) const;
    bool isEqual(const TrapColor& other) const;
    bool hasSameInks(const TrapColor& other) const;
    // The same inks with the same neutral densities and opacities: the sets print alike.
    bool inksPrintAlike(const TrapColor& other) const;

    // Neutral density of ink values (one per ink, 0..10000, -1 unset); Transparent and Dieline
    // inks do not count.
    double neutralDensity(const int16_t* values) const;
    // Screen colour of the ink values.
    void toRGB(const int16_t* values, double* r, double* g, double* b) const;

    // What the caller adds to a pair's decision: flatNeighbour, its neighbour test of B
    // (Layer::acceptsTrapFrom; the trap writer passes false); changedInksOnly, that inks the
    // trap would not change be left out.
    struct PairTests {
        bool flatNeighbour = false;
        bool changedInksOnly = false;
    };
    // Whether the edge between A (trapped, the layer trapped) and B (its neighbour) is trapped,
    // and how.
    bool decideTrap(const LayerTrapColor& trapped, const LayerTrapColor& neighbour,
                    TrapDecision& result, PairTests tests);
    // A colour's own part of the pair decision: its working tints, their densities and its
    // marked (opaque or dark) inks. A layer whose colour meets many neighbours holds it once
    // (holdSide) for its decisions against them, while the table and its tints stay as they are.
    struct PairSide {
        std::vector<int16_t> w;
        std::vector<double> dens;
        std::vector<uint8_t> mark;
        int32_t marked = -1;
        uint8_t kind = 0;
        bool unset = false;
    };
    // The same kept in a neighbour's record, for tables of up to kKeptInks inks: a crowded
    // page's layer is the neighbour of a dozen layers above it, its colour mostly unchanged
    // between them. Valid for the table state it was stamped with and the tints in from.
    static constexpr int32_t kKeptInks = 8;
    struct KeptSide {
        uint64_t stamp = 0;
        int16_t from[kKeptInks] = {};
        int16_t w[kKeptInks] = {};
        uint8_t mark[kKeptInks] = {};
        double dens[kKeptInks] = {};
        int32_t marked = -1;
        uint8_t kind = 0;
        bool unset = false;
    };
    void holdSide(const LayerTrapColor& trapped);
    // decideTrap(trapped, neighbour, ...) with the trapped side as the last holdSide(trapped)
    // held it (held again by the caller whenever its tints change), and the neighbour's side
    // from kept (worked out again there when it was kept for other tints or another state of
    // the table). Only between holdSide and a change of the table.
    bool decideTrapHeld(const LayerTrapColor& trapped, const LayerTrapColor& neighbour,
                        KeptSide* kept, TrapDecision& result, PairTests tests);
    // Puts the trap the last decideTrap(trapped, neighbour, result, ...) made on A's side
    // (direction 0) on B's side instead: a flat trap's inks that the edge does not need take
    // B's tints, as a trap decided on that side has them. False when the decision is of
    // another direction.
    bool moveTrapToNeighbour(const LayerTrapColor& neighbour, TrapDecision& result) const;
    bool hasDarkInk(const int16_t* tints) const;
    bool hasOpaqueInk(const int16_t* tints) const;
    bool hasOpaqueIgnoreInk(const int16_t* tints) const;
    // 2 when WeightScaling < 0.99; else 1 when some ink's TCS < 0.99; else 0.
    int32_t scalingMode() const;

    // The two file forms (key file and JSON "Rules").
    bool readKeyFile(const ConfigFile& file);
    bool writeKeyFile(ConfigFile& file) const;
    void readJSON(const JSONObject* json);
    std::unique_ptr<JSONDict> toJSON() const;

    int32_t count() const { return count_; }
    const TrapInk& ink(int32_t i) const { return inks_[size_t(i)]; }
    const char* inkName(int32_t i) const { return inks_[size_t(i)].name.c_str(); }
    double inkDensity(int32_t i) const { return inks_[size_t(i)].neutralDensity; }
    int32_t inkType(int32_t i) const { return inks_[size_t(i)].type; }
    double stepLimitOf(int32_t i) const { return SL_[size_t(i)]; }
    double colorScaleOf(int32_t i) const { return TCS_[size_t(i)]; }
    double widthScaleOf(int32_t i) const { return TWS_[size_t(i)]; }
    bool isProcessSet() const { return isProcessSet_; }
    bool allNormal() const { return allNormal_; }
    // Changes with the inks' count, names, order and types, unique over all tables: what a
    // colour's tints worked out against the table are kept by.
    uint64_t inkStamp() const { return worked_.inkStamp; }
    const char* title() const { return title_.empty() && !hasTitle_ ? nullptr : title_.c_str(); }

    double BlackColorLimit = 0.95;
    double BlackDensityLimit = 1.6;
    double SlidingLimit = 1;
    double StepLimitAbsolute = 0.05;
    double StepLimit = 0.25;
    double ColorScale = 1;
    int32_t ImagePlacement = 2;
    int32_t ImageToObject = 7;
    double MaxCommonDensity = 0.5;
    double WeightScaling = 1;
    double OpaqueColorLimit = 0.9;
    double OpaqueOpacityLimit = 0.9;
    // Process ink family: 0 none or other, 1 Euro, 2 Swop, 3 Toyo.
    int32_t InkSet = 2;
    bool Keepaway = false;
    // Trap colours of several inks other than the process ones may be painted in a DeviceN.
    bool udnFlag = true;
    bool Bitmaps = true;
    bool SpreadWhite = false;

private:
    void recomputeFlags();
    void sizeScratch();
    void inksChanged();
    double densityOf(int32_t i, int16_t tint) const;
    // densityOf for the pair decision, remembered by tint and the ink's density: a crowded
    // page's decisions ask about a million times for a few hundred values, each a power and a
    // logarithm. Defined beside the pair decision, its one caller.
    inline double pairDensityOf(int32_t i, int16_t tint);
    struct SideView {
        const int16_t* w;
        const double* dens;
        const uint8_t* mark;
        int32_t marked;
        uint8_t kind;
        bool unset;
    };
    void prepareSide(const int16_t* tints, int16_t* w, double* dens, uint8_t* mark, int32_t& marked,
                     uint8_t& kind, bool& unset);
    void prepareSide(const int16_t* tints, PairSide& side);
    static SideView viewOf(const PairSide& s) {
        return {s.w.data(), s.dens.data(), s.mark.data(), s.marked, s.kind, s.unset};
    }
    bool decideWith(const SideView& sa, const SideView& sb, const LayerTrapColor& trapped,
                    const LayerTrapColor& neighbour, TrapDecision& result, bool flatNeighbour,
                    bool changedInksOnly);
    // The table's per-ink step limits as the decision compares them, which inks can need a
    // trap, and scalingMode(): worked out with the sides (prepareRules).
    void prepareRules();

    int32_t count_ = 0;
    std::vector<TrapInk> inks_;
    std::vector<double> SL_, TCS_, TWS_;
    bool isProcessSet_ = false;
    bool allNormal_ = true;
    std::string title_;
    bool hasTitle_ = false;

    struct DensityMemo {
        uint64_t density = 0;
        double value = 0;
        int16_t tint = 0;
        bool used = false;
    };
    // What the table's inks are known by and what the pair decision works out from the table
    // and keeps between calls. Never copied: a copy of the table starts with an ink stamp of
    // its own, scratch of the same size and nothing worked out yet, so that what was kept for
    // the original is not taken for the copy.
    struct Worked {
        Worked() = default;
        Worked(const Worked& other) { size(other.workA.size()); }
        Worked& operator=(const Worked&) = delete;
        // Sizes the scratch for n inks and draws a new ink stamp.
        void size(size_t n);
        void newInkStamp();

        uint64_t inkStamp = 0;
        // The per-ink step limits as the decision compares them, which inks can need a trap,
        // and scalingMode() (prepareRules).
        std::vector<double> slStep, slRatio;
        std::vector<uint8_t> needable;
        int32_t scaling = 0;
        // What the sides depend on in the table, as of the last holdSide, and its stamp.
        std::vector<double> sideRules;
        uint64_t sideStamp = 0;
        // Scratch of the pair decision, one entry per ink.
        std::vector<int16_t> workA, high, low, step;
        std::vector<uint8_t> markA, need;
        std::vector<double> densA;
        PairSide sideA, sideB, held;
        std::array<DensityMemo, 256> densityMemo{};
    };
    Worked worked_;
};

// Densities of Cyan, Magenta, Yellow, Black for an ink set (1 Euro, 3 Toyo, any other Swop).
void processInkDensities(int32_t set, double out[4]);
void setProcessInkDensities(int32_t set, TrapInk* inks, int32_t count, bool isProcessSet);
// Cyan, Magenta, Yellow and Black with the densities, opacity 0, type 0, unit CMYK values.
void makeProcessInks(const double densities[4], TrapInk* inks);
