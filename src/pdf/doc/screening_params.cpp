/*
 * Loads, stores and compares one set of screening values, and turns it into a PDF halftone or
 * checks an existing halftone against it. Values enter through the settings keys, set or
 * setDefault, and the creation and matching code reads the same members. createHalftone resolves
 * each ink's alias in the colour table, builds one screen per ink through makeScreen and names the
 * whole with description. matchesHalftone goes the other way, parsing the description texts back
 * into values. Ink angles live in the colour table's inks, not in this object, so the table must
 * be filled before a halftone is made from it.
 */
#include "pdf/doc/screening_params.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/config_file.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_halftone.h"

namespace {

// A null text leaves the field as it was, so this cannot clear a field. An empty text is stored as
// a string of its own and is not the same as a null field.
void setText(std::unique_ptr<std::string>& field, const char* text) {
    if (!text || (field && *field == text))
        return;
    field = std::make_unique<std::string>(text);
}

// Two null fields are equal, but a null field and a present string differ even when that string is
// empty.
bool sameText(const std::unique_ptr<std::string>& a, const std::unique_ptr<std::string>& b) {
    if (!a || !b)
        return !a == !b;
    return *a == *b;
}

// A key that cannot be read gives 0, the same value the members start with, so callers cannot tell
// a missing key from a stored 0.
int readInt(const ConfigFile& cfg, const char* key) {
    int32_t v = 0;
    return cfg.GetLong(key, v) == ConfigFile::kOk ? v : 0;
}

bool within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// The comparison is exact and case-sensitive. A null ink or an ink without a name matches nothing.
bool nameIs(const SColor* ink, const char* name) {
    return ink && ink->getName() && std::strcmp(ink->getName(), name) == 0;
}

// The ink's alias, else its name.
const char* aliasOrName(const SColor& ink) {
    return ink.getAlias() ? ink.getAlias() : ink.getName();
}

} // namespace

// The upper bound INT32_MAX matches the 32-bit variable that readInt fills. The constructor checks
// only the version itself; the other ranges hold only where these rules are applied.
std::vector<KeyRule> ScreeningParams::configRules() {
    return {numberRule("SCR_VERS", 1, 1, KeyNeed::Required),
            flagRule("SCR_ISFM"),
            textRule("SCR_SSYS"),
            textRule("SCR_SFCT"),
            numberRule("SCR_FLPCM", 0, INT32_MAX),
            numberRule("SCR_FLPI", 0, INT32_MAX),
            numberRule("SCR_FEAT", 0, INT32_MAX),
            numberRule("SCR_MDOT", 0, INT32_MAX)};
}

ScreeningParams::ScreeningParams(const ConfigFile& cfg, bool* ok) {
    int32_t version = 0;
    const bool valid = cfg.GetLong("SCR_VERS", version) == ConfigFile::kOk && version == 1;
    if (ok)
        *ok = valid;
    // Returning before the first member is assigned leaves the in-class defaults in place, which
    // is what makes a rejected record empty.
    if (!valid)
        return;
    fm_ = readInt(cfg, "SCR_ISFM") != 0;
    const char* text = nullptr;
    if (cfg.GetString("SCR_SSYS", &text) == ConfigFile::kOk)
        setText(system_, text);
    // Cleared so that the second read cannot pass on the first key's pointer; setText ignores a
    // null.
    text = nullptr;
    if (cfg.GetString("SCR_SFCT", &text) == ConfigFile::kOk)
        setText(spotFunction_, text);
    linesPerCm_ = readInt(cfg, "SCR_FLPCM");
    linesPerInch_ = readInt(cfg, "SCR_FLPI");
    featureSize_ = readInt(cfg, "SCR_FEAT");
    minDot_ = readInt(cfg, "SCR_MDOT");
}

ScreeningParams::ScreeningParams(Modulation modulation, const char* system,
                                 const char* spotFunction, int linesPerCm, int linesPerInch,
                                 int featureSize, int minDot) {
    set(modulation, system, spotFunction, linesPerCm, linesPerInch, featureSize, minDot);
}

// The members already hold their in-class defaults when the assignment runs, so it can treat this
// object like any other target.
ScreeningParams::ScreeningParams(const ScreeningParams& other) {
    *this = other;
}

ScreeningParams& ScreeningParams::operator=(const ScreeningParams& other) {
    if (this == &other)
        return *this;
    fm_ = other.fm_;
    // The texts are held by unique_ptr, so each copy needs a string of its own. A null source
    // resets the target to null, unlike set, which would keep the old text.
    system_ = other.system_ ? std::make_unique<std::string>(*other.system_) : nullptr;
    spotFunction_ =
        other.spotFunction_ ? std::make_unique<std::string>(*other.spotFunction_) : nullptr;
    linesPerCm_ = other.linesPerCm_;
    linesPerInch_ = other.linesPerInch_;
    featureSize_ = other.featureSize_;
    minDot_ = other.minDot_;
    return *this;
}

ScreeningParams::~ScreeningParams() = default;

void ScreeningParams::set(Modulation modulation, const char* system, const char* spotFunction,
                          int linesPerCm, int linesPerInch, int featureSize, int minDot) {
    fm_ = modulation == Modulation::FM;
    setText(system_, system);
    setText(spotFunction_, spotFunction);
    linesPerCm_ = linesPerCm;
    linesPerInch_ = linesPerInch;
    featureSize_ = featureSize;
    minDot_ = minDot;
}

bool ScreeningParams::write(ConfigFile& cfg) const {
    // Must stay the number that the reading constructor accepts, or records written here would be
    // refused when loaded.
    cfg.SetLong("SCR_VERS", 1);
    cfg.SetLong("SCR_ISFM", fm_ ? 1 : 0);
    cfg.SetString("SCR_SSYS", system_ ? system_->c_str() : "");
    cfg.SetString("SCR_SFCT", spotFunction_ ? spotFunction_->c_str() : "");
    cfg.SetLong("SCR_FLPCM", linesPerCm_);
    cfg.SetLong("SCR_FLPI", linesPerInch_);
    cfg.SetLong("SCR_FEAT", featureSize_);
    cfg.SetLong("SCR_MDOT", minDot_);
    return true;
}

bool ScreeningParams::operator==(const ScreeningParams& other) const {
    if (this == &other)
        return true;
    return fm_ == other.fm_ && linesPerCm_ == other.linesPerCm_ &&
           linesPerInch_ == other.linesPerInch_ && featureSize_ == other.featureSize_ &&
           minDot_ == other.minDot_ && sameText(system_, other.system_) &&
           sameText(spotFunction_, other.spotFunction_);
}

// Reads the leading number and ignores what follows: "45 deg" gives 45, while "abc", where strtod
// consumes nothing, and "inf" both give 0. A result of 0 can therefore mean a real zero angle or
// no usable text.
double ScreeningParams::inkAngle(const SColor& ink) {
    const char* text = ink.getScreening();
    if (!text)
        return 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text && std::isfinite(v) ? v : 0;
}

void ScreeningParams::setInkAngle(SColor& ink, double degrees) {
    char text[32];
    // %g keeps six significant digits, so 22.3456789 is stored as 22.3457 and reads back slightly
    // changed.
    std::snprintf(text, sizeof text, "%g", degrees);
    ink.setScreening(text);
}

// Looks at the ink's name only, not its alias; callers that want the alias's angle pass the
// aliased ink. For the four process inks the stored angle text is not consulted.
double ScreeningParams::defaultAngle(const SColor& ink) {
    if (nameIs(&ink, "Black"))
        return 45;
    if (nameIs(&ink, "Cyan"))
        return 105;
    if (nameIs(&ink, "Magenta"))
        return 165;
    if (nameIs(&ink, "Yellow"))
        return 0;
    return inkAngle(ink);
}

void ScreeningParams::setDefault(SColTable& table) {
    fm_ = false;
    system_ = std::make_unique<std::string>("Velour Classic");
    spotFunction_ = std::make_unique<std::string>("KVX_MultiDot_24x24_B");
    linesPerCm_ = 60;
    linesPerInch_ = 150;
    featureSize_ = 0;
    minDot_ = 25;
    table.clear();
    table.addProcessColors();
    static const struct {
        const char* name;
        double angle;
    } angles[] = {{"Cyan", 165}, {"Magenta", 45}, {"Yellow", 0}, {"Black", 105}};
    // The angles are set before Magenta is cloned below, so the copy is taken from an ink that
    // already has its 45 degrees.
    for (const auto& a : angles)
        if (SColor* ink = table.find(a.name))
            setInkAngle(*ink, a.angle);
    if (const SColor* magenta = table.find("Magenta")) {
        auto def = magenta->clone();
        def->setName("Default");
        def->setAlias("Magenta");
        table.add(std::move(def));
    }
}

// Checks the record first, then the inks that are in the table. A process ink that is absent does
// not fail the test, so an empty table passes when the record itself matches.
bool ScreeningParams::isDefault(const SColTable& table) const {
    if (fm_ || linesPerCm_ != 60 || linesPerInch_ != 150 || featureSize_ != 0 || minDot_ != 25 ||
        !system_ || *system_ != "Velour Classic" || !spotFunction_ ||
        *spotFunction_ != "KVX_MultiDot_24x24_B")
        return false;
    for (int i = 0; i < table.getCount(); ++i) {
        const SColor* ink = table.at(i);
        const double angle = inkAngle(*ink);
        bool ok = true;
        // The tolerance of 0.1 degrees absorbs rounding from the text form: Cyan at 165.05 passes,
        // at 165.2 it fails. An ink without angle text reads as 0, which only Yellow accepts.
        if (nameIs(ink, "Cyan"))
            ok = within(angle, 164.9, 165.1);
        else if (nameIs(ink, "Magenta"))
            ok = within(angle, 44.9, 45.1);
        else if (nameIs(ink, "Yellow"))
            ok = within(angle, -0.1, 0.1);
        else if (nameIs(ink, "Black"))
            ok = within(angle, 104.9, 105.1);
        else if (nameIs(ink, "Default"))
            ok = aliasOrName(*ink) && std::strcmp(aliasOrName(*ink), "Magenta") == 0;
        else if (ink->getOutput() == kOutputSeparate)
            ok = aliasOrName(*ink) && std::strcmp(aliasOrName(*ink), "Default") == 0;
        if (!ok)
            return false;
    }
    return true;
}

std::string ScreeningParams::description() const {
    char text[PDFHalftone::kDescriptionSize];
    const int length =
        formatScreenInfo(text, sizeof text, fm_ ? "FM" : "AM", system(), spotFunction(), nullptr,
                         linesPerInch_, linesPerCm_, featureSize_, minDot_);
    // A length of zero or less gives an empty string, so the uninitialised buffer is not read when
    // formatting yields nothing.
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// Name and angle come from the same ink, so passing an alias's target gives the screen that
// target's name and angle. A null ink gives a screen with no colour name at angle 0.
std::unique_ptr<PDFHalftone> ScreeningParams::makeScreen(CosDoc doc, const SColor* ink) const {
    return std::make_unique<PDFHalftone>(
        doc, system(), spotFunction(), ink ? ink->getName() : nullptr, ink ? defaultAngle(*ink) : 0,
        linesPerInch_, featureSize_, minDot_);
}

std::unique_ptr<PDFHalftone> ScreeningParams::createHalftone(CosDoc doc,
                                                             const SColTable* table) const {
    // Declared outside the if because table may point to it until the function returns.
    SColTable fallback;
    if (!table) {
        auto def = std::make_unique<SColor>("Default", 0, 0, nullptr, -1.0);
        def->setAlias("Black");
        fallback.add(std::move(def));
        fallback.addProcessColors();
        table = &fallback;
    }
    const SColor* def = table->find("Default");
    // The alias is followed one step only. If it names no ink in the table, the Default ink itself
    // is used, and with no Default ink makeScreen receives null.
    const SColor* target = def && def->getAlias() ? table->find(def->getAlias()) : nullptr;
    auto screen = makeScreen(doc, target ? target : def);
    auto halftone = std::make_unique<PDFHalftone>(doc, screen.get());
    const std::string text = description();
    halftone->setHalftoneName(text.c_str(), static_cast<int>(text.size()));
    for (int i = 0; i < table->getCount(); ++i) {
        const SColor* ink = table->at(i);
        if (ink->getOutput() == kOutputIgnore || !ink->getName() || nameIs(ink, "Default"))
            continue;
        const SColor* source = ink->getAlias() ? table->find(ink->getAlias()) : nullptr;
        auto component = makeScreen(doc, source ? source : ink);
        // The key is the ink's own name although the screen may be its alias's: a spot ink aliased
        // to Cyan is filed under the spot name, with a screen named Cyan at 105 degrees.
        halftone->setComponent(ASAtomFromString(ink->getName()), component.get());
    }
    return halftone;
}

// Compares the Default component with the record, then the inks in both directions. Lines per cm,
// the AM or FM flag and the angles are not compared.
bool ScreeningParams::matchesHalftone(PDFHalftone& halftone, const SColTable* table) const {
    if (halftone.getHalftoneType() != 5 || !halftone.hasScreenInfo())
        return false;
    // getComponent hands over an object that this function must delete, hence the unique_ptr.
    std::unique_ptr<PDFHalftone> def(halftone.getComponent(ASAtomFromString("Default")));
    if (!def || !def->hasScreenInfo())
        return false;
    char text[PDFHalftone::kDescriptionSize];
    def->getHalftoneName(text, sizeof text);
    char value[PDFHalftone::kDescriptionSize];
    if (getScreenFrequency(text) != linesPerInch_ || getScreenSpotSize(text) != featureSize_ ||
        getScreenMinDot(text) != minDot_)
        return false;
    getScreenSystem(text, value, sizeof value);
    if (std::strcmp(value, system() ? system() : "") != 0)
        return false;
    getScreenSpotFunction(text, value, sizeof value);
    if (std::strcmp(value, spotFunction() ? spotFunction() : "") != 0)
        return false;
    if (!table)
        return true;
    // The components other than Default, each against the table's ink of its name.
    std::vector<std::string> components;
    for (const PDFEntry& e : pdfEntries(halftone.object())) {
        const char* name = ASAtomGetString(CosNameValue(e.key));
        const CosType t = CosObjGetType(e.value);
        // Only dictionaries and streams can be component halftones; this leaves out plain entries
        // such as the type number.
        if ((t == CosDict || t == CosStream) && std::strcmp(name, "Default") != 0)
            components.push_back(name);
    }
    // A quick refusal: every component needs an ink of its name, so there cannot be more
    // components than inks. The table may hold more, since Default and ignored inks count too.
    if (table->getCount() < static_cast<int>(components.size()))
        return false;
    for (const std::string& name : components) {
        const SColor* ink = table->find(name.c_str());
        if (!ink || ink->getOutput() == kOutputIgnore)
            return false;
        std::unique_ptr<PDFHalftone> component(
            halftone.getComponent(ASAtomFromString(name.c_str())));
        // Starts empty so that a component that cannot be opened is parsed as an empty description
        // instead of leftover bytes.
        char own[PDFHalftone::kDescriptionSize] = "";
        if (component)
            component->getHalftoneName(own, sizeof own);
        getScreenColor(own, value, sizeof value);
        if (std::strcmp(value, aliasOrName(*ink)) != 0)
            return false;
    }
    // The reverse check: each used ink with an alias needs a component named like that alias. A
    // Default ink aliased to Magenta thus fails if the halftone has no Magenta component, while
    // inks without an alias may be absent.
    for (int i = 0; i < table->getCount(); ++i) {
        const SColor* ink = table->at(i);
        if (ink->getOutput() == kOutputIgnore || !ink->getAlias())
            continue;
        bool found = false;
        for (const std::string& name : components)
            found = found || name == ink->getAlias();
        if (!found)
            return false;
    }
    return true;
}
