/*
 * Keeps the name, output settings and colour values of an ink, and compares and classifies inks by
 * them. The setters for a colour model first settle labParams_ and colorants_, which tell how the
 * components are to be read, and then end in setModel. That stores the components, drops the tint
 * table and calls validate, which discards the cached colour space and gives an ink without
 * components four CMYK values. A tint table or a Lab curve therefore has to be set after the
 * colour. The free functions at the end translate type and purpose codes to text and back and
 * recognise vendor names.
 */
#include "color/s_color.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "color/s_col_table.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

bool eq(const char* a, const char* b) {
    return strcmp(a, b) == 0;
}

const double kD50[3] = {0.9642, 1.0, 0.8249};
// In order: lowest a, highest a, lowest b, highest b.
const double kDefaultRange[4] = {-128, 127, -128, 127};
const double kBlackPoint[3] = {0, 0, 0};

bool beginsWith(const char* text, const char* prefix, bool anyCase) {
    size_t n = strlen(prefix);
    return anyCase ? strncasecmp(text, prefix, n) == 0 : strncmp(text, prefix, n) == 0;
}

// A missing text differs from an empty one.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

SColor::SColor() = default;

SColor::SColor(const char* name, int type, int n, const double* values, double neutralDensity) {
    setName(name);
    type_ = type;
    neutralDensity_ = neutralDensity;
    // Without values the colour comes from the name, which is why setName has to run first.
    if (n <= 0 || !values) {
        setDefaultValues();
        return;
    }
    // setModel copies n values without a check of its own, so the count is limited here.
    setModel(n > kMaxComponents ? kMaxComponents : n, values);
}

SColor::SColor(const char* name, const double whitePoint[3], const double lab[3], int type,
               double neutralDensity, const double range[4], const double blackPoint[3]) {
    setName(name);
    type_ = type;
    neutralDensity_ = neutralDensity;
    setLab(lab, whitePoint, range, blackPoint);
}

SColor::SColor(const char* name, int type, const double* values, const SColTable* colorants,
               double neutralDensity) {
    setName(name);
    type_ = type;
    neutralDensity_ = neutralDensity;
    setDevN(values, colorants);
}

// Both inks share the colorant table afterwards, while Lab parameters, create colour, background
// and texts are copied. deferredDoc_ is not taken over.
SColor::SColor(const SColor& other, bool withColorSpace)
    : name_(other.name_), alias_(other.alias_), type_(other.type_), overprint_(other.overprint_),
      output_(other.output_), neutralDensity_(other.neutralDensity_), count_(other.count_),
      layer_(other.layer_), intent_(other.intent_), purpose_(other.purpose_),
      colorants_(other.colorants_), tintTable_(other.tintTable_), tintSteps_(other.tintSteps_),
      tableName_(other.tableName_) {
    memcpy(components_, other.components_, sizeof components_);
    memcpy(labValue_, other.labValue_, sizeof labValue_);
    if (other.labParams_)
        labParams_ = std::make_unique<std::array<double, kLabParamCount>>(*other.labParams_);
    // getColorSpace has to run before the member is dereferenced, as the copy reads colorSpace_
    // directly.
    if (withColorSpace && other.getColorSpace())
        colorSpace_ = std::make_unique<PDFCSpace>(*other.colorSpace_);
    if (other.createColor_)
        createColor_ = std::make_unique<SColor>(*other.createColor_, true);
    if (other.background_)
        background_ = std::make_unique<std::array<double, 6>>(*other.background_);
    if (other.texts_)
        texts_ = std::make_unique<std::array<char, 256>>(*other.texts_);
}

SColor::~SColor() = default;

std::unique_ptr<SColor> SColor::clone() const {
    return std::make_unique<SColor>(*this, false);
}

void SColor::clear() {
    name_.reset();
    alias_.reset();
    type_ = kColorNormal;
    // hasSpecialSettings takes 2 as the ordinary overprint value; another value here would make a
    // cleared ink count as special.
    overprint_ = 2;
    output_ = kOutputSeparate;
    neutralDensity_ = -1;
    memset(components_, 0, sizeof components_);
    labValue_[0] = labValue_[1] = labValue_[2] = -1000;
    count_ = 0;
    labParams_.reset();
    discardColorSpace();
    createColor_.reset();
    layer_ = 0;
    background_.reset();
    texts_.reset();
    intent_ = 4;
    purpose_ = 0;
    colorants_.reset();
    tintTable_.clear();
    tintSteps_ = 0;
    tableName_.reset();
}

// Takes over the colour alone: name, alias, type and output stay. The colorant table is shared
// with the other ink. Copying an ink onto itself returns at once and keeps its cached colour
// space.
void SColor::copyValues(const SColor& other) {
    if (&other == this)
        return;
    count_ = other.count_;
    memcpy(components_, other.components_, sizeof components_);
    memcpy(labValue_, other.labValue_, sizeof labValue_);
    colorants_ = other.colorants_;
    if (other.labParams_)
        labParams_ = std::make_unique<std::array<double, kLabParamCount>>(*other.labParams_);
    else
        labParams_.reset();
    tintTable_ = other.tintTable_;
    tintSteps_ = other.tintSteps_;
    discardColorSpace();
}

// The cached space and deferredDoc_ are reset together, so that neither outlives the values it
// belonged to.
void SColor::discardColorSpace() {
    colorSpace_.reset();
    deferredDoc_ = nullptr;
}

// Takes ownership of the space; null leaves the cache empty.
void SColor::setColorSpaceCache(std::unique_ptr<PDFCSpace> space) {
    deferredDoc_ = nullptr;
    colorSpace_ = std::move(space);
}

void SColor::validate() {
    discardColorSpace();
    // Happens for instance after setDevN without a colorant table. count_ changes after getCMYK
    // has run, so that call still sees an ink without components.
    if (count_ == 0) {
        double cmyk[4];
        getCMYK(cmyk);
        count_ = 4;
        memcpy(components_, cmyk, sizeof cmyk);
    }
}

// ---- texts

void SColor::setName(const char* name) {
    if (name)
        name_ = name;
    else
        name_.reset();
}

// An alias equal to the name is stored as no alias; normalizeNames relies on this for its count.
void SColor::setAlias(const char* alias) {
    alias_.reset();
    if (alias && !(name_ && *name_ == alias))
        alias_ = alias;
}

void SColor::setTableName(const char* name) {
    if (name)
        tableName_ = name;
    else
        tableName_.reset();
}

namespace {

// Both texts share one array of 256 characters: screening from 0, calibration from 128. The half
// is zeroed before at most 127 characters are copied, so it ends in a zero and no rest of a longer
// old text remains. Null or empty text clears the half, and null allocates nothing.
void setHalf(std::unique_ptr<std::array<char, 256>>& texts, size_t offset, const char* text) {
    if (!texts) {
        if (!text)
            return;
        texts = std::make_unique<std::array<char, 256>>();
        texts->fill(0);
    }
    char* half = texts->data() + offset;
    memset(half, 0, 128);
    if (text && *text)
        strncpy(half, text, 127); // longer texts are cut at 127 characters
}

} // namespace

void SColor::setScreening(const char* text) {
    setHalf(texts_, 0, text);
}

void SColor::setCalibration(const char* text) {
    setHalf(texts_, 128, text);
}

// A half that starts with a zero counts as no text, so the result is null and not an empty string.
const char* SColor::getScreening() const {
    return texts_ && (*texts_)[0] ? texts_->data() : nullptr;
}

const char* SColor::getCalibration() const {
    return texts_ && (*texts_)[128] ? texts_->data() + 128 : nullptr;
}

// ---- output

void SColor::setOutput(int code) {
    static const char* const plates[] = {"Cyan", "Magenta", "Yellow", "Black"};
    switch (code) {
    case kOutputSeparate:
    case kOutputProcess:
        output_ = code;
        // Removes an alias that sends the ink to a process plate, or "None"; aliases with other
        // names stay.
        if (alias_ && (*alias_ == "Cyan" || *alias_ == "Magenta" || *alias_ == "Yellow" ||
                       *alias_ == "Black" || *alias_ == "None"))
            alias_.reset();
        break;
    case kOutputIgnore:
        output_ = code;
        alias_.reset();
        break;
    case kOutputCyan:
    case kOutputMagenta:
    case kOutputYellow:
    case kOutputBlack:
        // Output to a process plate is kept as separate output plus the plate's name as alias:
        // kOutputMagenta gives plates[1], "Magenta". This needs the four codes to be consecutive
        // and in the order of plates. An ink already called "Magenta" gets no alias.
        output_ = kOutputSeparate;
        setAlias(plates[code - kOutputCyan]);
        break;
    default:
        break;
    }
}

// ---- values

void SColor::setModel(int n, const double* values) {
    // n must lie between 0 and kMaxComponents. values must not point into components_, since these
    // are zeroed before the copy. Components from n on stay 0.
    count_ = n;
    memset(components_, 0, sizeof components_);
    if (values)
        memcpy(components_, values, sizeof(double) * n);
    tintTable_.clear();
    tintSteps_ = 0;
    validate();
}

void SColor::setLabValue(const double lab[3]) {
    // Sets the separate Lab value and leaves components_ and the model as they are.
    memcpy(labValue_, lab, sizeof labValue_);
    discardColorSpace();
}

void SColor::setGray(double gray) {
    // The parameters of the former model go first; three components with labParams_ left over
    // would pass for Lab instead of RGB. The setters below do the same.
    labParams_.reset();
    colorants_.reset();
    setModel(1, &gray);
}

void SColor::setRGB(const double rgb[3]) {
    labParams_.reset();
    colorants_.reset();
    setModel(3, rgb);
}

void SColor::setCMYK(const double cmyk[4]) {
    labParams_.reset();
    colorants_.reset();
    setModel(4, cmyk);
}

void SColor::setCMYKOG(const double values[6]) {
    labParams_.reset();
    colorants_.reset();
    setModel(6, values);
}

void SColor::setCMYKOGB(const double values[7]) {
    labParams_.reset();
    colorants_.reset();
    setModel(7, values);
}

void SColor::setDevN(const double* values, const SColTable* colorants) {
    // The ink's own table is reused through its shared pointer. Another table is copied, so the
    // ink does not depend on how long the caller keeps it.
    if (colorants && colorants == colorants_.get()) {
        setDevN(values, colorants_);
        return;
    }
    setDevN(values, colorants ? std::make_shared<SColTable>(*colorants) : nullptr);
}

void SColor::setDevN(const double* values, std::shared_ptr<SColTable> colorants) {
    // The count is read before the table may be dropped below. Without a table it is 0, and
    // validate then turns the ink into CMYK.
    int n = colorants ? colorants->getCount() : 0;
    if (n > kMaxComponents)
        n = kMaxComponents;
    labParams_.reset();
    // Copy the values first: they may be this ink's own components.
    double copy[kMaxComponents] = {};
    if (values)
        memcpy(copy, values, sizeof(double) * n);
    // A plain process table is not kept, because the count alone stands for it: a CMYKOG table
    // leaves six components and no table, which isCMYKOG accepts.
    if (colorants && (colorants->isProcessCMYK() || colorants->isProcessCMYKOG() ||
                      colorants->isProcessCMYKOGB()))
        colorants.reset();
    colorants_ = std::move(colorants);
    setModel(n, copy);
}

void SColor::setLab(const double lab[3], const double* whitePoint, const double* range,
                    const double* blackPoint) {
    // A local copy lets the caller pass this ink's own components or labValue_, which are
    // overwritten further down.
    double value[3] = {lab[0], lab[1], lab[2]};
    colorants_.reset();
    if (!labParams_)
        labParams_ = std::make_unique<std::array<double, kLabParamCount>>();
    // Layout of the 16 numbers: white point at 0 to 2, a and b range at 3 to 6, black point at 7
    // to 9, and the curve of setLabCurve at 10 to 15.
    auto& p = *labParams_;
    const double* w = whitePoint ? whitePoint : kD50;
    const double* r = range ? range : kDefaultRange;
    const double* b = blackPoint ? blackPoint : kBlackPoint;
    for (int i = 0; i < 3; ++i)
        p[i] = w[i];
    for (int i = 0; i < 4; ++i)
        p[3 + i] = r[i];
    for (int i = 0; i < 3; ++i)
        p[7 + i] = b[i];
    // Every call puts the curve back to Lab 100, 0, 0 with factors of 1, so setLabCurve has to
    // follow setLab.
    p[10] = 100;
    p[11] = 0;
    p[12] = 0;
    p[13] = p[14] = p[15] = 1;
    memcpy(labValue_, value, sizeof value);
    setModel(3, value);
}

// Has no effect on an ink without Lab parameters.
void SColor::setLabCurve(double l0, double a0, double b0, double gl, double ga, double gb) {
    if (!labParams_)
        return;
    auto& p = *labParams_;
    p[10] = l0;
    p[11] = a0;
    p[12] = b0;
    p[13] = gl;
    p[14] = ga;
    p[15] = gb;
}

// Keeps the model and the count, so values must hold count_ numbers. With null or the ink's own
// array just the tint table is dropped.
void SColor::setComponents(const double* values) {
    if (values && values != components_)
        memcpy(components_, values, sizeof(double) * count_);
    tintTable_.clear();
    tintSteps_ = 0;
}

bool SColor::setColorants(const SColTable* colorants) {
    if (!colorants)
        return false;
    // False means that nothing had to change: the ink has an equal table already, or, in the test
    // below, has no table but the component count of that process set.
    if (colorants_ && colorants_->isEqual(*colorants))
        return false;
    if (!colorants_ && ((colorants->isProcessCMYK() && count_ == 4) ||
                        (colorants->isProcessCMYKOG() && count_ == 6) ||
                        (colorants->isProcessCMYKOGB() && count_ == 7)))
        return false;
    double values[kMaxComponents] = {};
    // The conversion reads the present values and colorants, so it has to come before setDevN
    // replaces them.
    mapToColorants(*colorants, values);
    setDevN(values, colorants);
    return true;
}

int SColor::setDefaultValues() {
    double cmyk[4] = {0, 0, 0, 0};
    int result = 0;
    const char* n = name_ ? name_->c_str() : "";
    if (eq(n, "Cyan") || eq(n, "C"))
        cmyk[0] = 1;
    else if (eq(n, "Magenta") || eq(n, "M"))
        cmyk[1] = 1;
    else if (eq(n, "Yellow") || eq(n, "Y"))
        cmyk[2] = 1;
    else if (eq(n, "Black") || eq(n, "B") || eq(n, "K"))
        cmyk[3] = 1;
    else if (eq(n, "All"))
        cmyk[0] = cmyk[1] = cmyk[2] = cmyk[3] = 1;
    else if (eq(n, "ProofColor") || eq(n, "Green"))
        cmyk[0] = cmyk[2] = 1;
    else if (eq(n, "Default"))
        cmyk[3] = 0.5;
    else if (eq(n, "KVX_DarkColor"))
        cmyk[3] = 1;
    else if (eq(n, "Red"))
        cmyk[1] = cmyk[2] = 1;
    else if (eq(n, "Blue"))
        cmyk[0] = cmyk[1] = 1;
    else if (eq(n, "Orange")) {
        cmyk[1] = 0.6;
        cmyk[2] = 1;
    } else if (eq(n, "Violet")) {
        cmyk[0] = 0.45;
        cmyk[1] = 1;
    } else if (isInspectionColor()) {
        // isInspectionColor holds just for names longer than 7 characters, so there is a last
        // character to read.
        char last = n[strlen(n) - 1];
        cmyk[3] = last == '1'   ? 0.8
                  : last == '2' ? 0.4
                  : last == '3' ? 0.2
                  : last == '4' ? 0.1
                                : 0.05;
        result = static_cast<unsigned char>(last);
    } else if (eq(n, "None") || eq(n, "White")) {
    } else {
        // An unknown name looks the same as "Green", full cyan and yellow; the result of 1 tells
        // them apart.
        cmyk[0] = cmyk[2] = 1;
        result = 1;
    }
    labParams_.reset();
    colorants_.reset();
    setModel(4, cmyk);
    return result;
}

void SColor::setCMYKBG(const double* cmyk, double v1, double v2) {
    // Null removes the background, which hasSpecialSettings then no longer reports.
    if (!cmyk) {
        background_.reset();
        return;
    }
    if (!background_)
        background_ = std::make_unique<std::array<double, 6>>();
    auto& b = *background_;
    for (int i = 0; i < 4; ++i)
        b[i] = cmyk[i];
    b[4] = v1;
    b[5] = v2;
}

// With Kept::Copied the caller keeps its ink; otherwise this ink takes ownership of the pointer
// and will delete it.
void SColor::setCreateColor(SColor* color, Kept kept) {
    const bool copy = kept == Kept::Copied;
    // Taking over the pointer already held would delete the very ink it points to.
    if (color == createColor_.get() && !copy)
        return;
    // The new ink is complete before the old one goes, so the present create colour can itself be
    // the source of the copy.
    std::unique_ptr<SColor> next;
    if (color)
        next = copy ? std::make_unique<SColor>(*color, true) : std::unique_ptr<SColor>(color);
    createColor_ = std::move(next);
}

// The table has one row of count_ bytes per step, so bytes must hold steps * count_ values. Fewer
// than two steps, null or an ink without components leaves no table.
void SColor::setTintTable(const uint8_t* bytes, int steps) {
    tintTable_.clear();
    tintSteps_ = 0;
    if (steps > 1 && bytes && count_ > 0) {
        tintTable_.assign(bytes, bytes + static_cast<size_t>(steps) * count_);
        tintSteps_ = steps;
        // The last row is overwritten with the ink's own components, so that the full tint agrees
        // with them. With 3 steps and 4 components it starts at byte 8, and a component of 0.6
        // becomes 153.
        uint8_t* last = tintTable_.data() + static_cast<size_t>(steps - 1) * count_;
        auto toByte = [](double v) {
            double b = v * 255 + 0.5;
            return static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
        };
        if (IsLab()) {
            const auto& p = *labParams_;
            // a and b are scaled from their range to 0 to 1: with -128 to 127, an a of 0 gives
            // 128/255 and the byte 128. An empty range would divide by zero and gives 0 instead.
            double da = p[4] - p[3], db = p[6] - p[5];
            last[0] = toByte(components_[0] / 100);
            last[1] = toByte(da != 0 ? (components_[1] - p[3]) / da : 0);
            last[2] = toByte(db != 0 ? (components_[2] - p[5]) / db : 0);
        } else {
            for (int i = 0; i < count_; ++i)
                last[i] = toByte(components_[i]);
        }
    }
    discardColorSpace();
}

void SColor::clearTintTable() {
    tintTable_.clear();
    tintSteps_ = 0;
}

// ---- name tests

bool SColor::hasName(const char* text) const {
    return name_ && text && *name_ == text;
}

bool SColor::IsProcessColor() const {
    return hasName("Cyan") || hasName("Magenta") || hasName("Yellow") || hasName("Black");
}

bool SColor::isProcessNameOG() const {
    return IsProcessColor() || hasName("Orange") || hasName("Green");
}

bool SColor::isProcessName() const {
    return isProcessNameOG() || hasName("Blue");
}

bool SColor::isInspectionColor() const {
    // At least one character before "InspL_": a bare "InspL_3" is not an inspection colour.
    if (!name_ || name_->size() <= 7)
        return false;
    // The character after "InspL_" may be anything; setDefaultValues has a fallback for those
    // other than 1 to 4.
    return name_->compare(name_->size() - 7, 6, "InspL_") == 0;
}

bool SColor::isShortPlateName(LPlates lPlates) const {
    if (!name_)
        return false;
    const std::string& n = *name_;
    // strchr also finds the terminating zero of the list, hence the second test.
    if (n.size() == 1)
        return strchr("BCMUVXYZ", n[0]) != nullptr && n[0] != 0;
    if (n.size() == 2 && n[1] >= '1' && n[1] <= '8')
        return n[0] == 'S' || (lPlates == LPlates::Included && n[0] == 'L');
    return false;
}

bool SColor::isPantone(PrefixCase prefixCase) const {
    return name_ && isPantoneName(name_->c_str(), prefixCase);
}

bool SColor::isHKS(PrefixCase prefixCase) const {
    return name_ && isHKSName(name_->c_str(), prefixCase);
}

// ---- model tests

bool SColor::isCMYKOG() const {
    // Six components without a colorant table count as CMYKOG, since setDevN drops the table in
    // that case.
    return count_ == 6 && (!colorants_ || colorants_->isProcessCMYKOG());
}

bool SColor::isCMYKOGB() const {
    return count_ == 7 && (!colorants_ || colorants_->isProcessCMYKOGB());
}

bool SColor::hasSpecialSettings() const {
    return output_ != 0 || overprint_ != 2 || alias_ || createColor_ || background_;
}

bool SColor::matchesModel(int n, const SColTable* table) const {
    if (count_ != n)
        return false;
    // Without a table to compare, the count decides, unless the ink has special colorants of its
    // own.
    if (!table)
        return !colorants_ || colorants_->isProcessCMYKOG() || colorants_->isProcessCMYKOGB();
    if (table->isProcessCMYK())
        return isCMYK();
    if (table->isProcessCMYKOG())
        return isCMYKOG();
    if (table->isProcessCMYKOGB())
        return isCMYKOGB();
    return colorants_ && colorants_->isEqual(*table);
}

bool SColor::selectByType(bool normal, bool other, bool transparent, bool dieline) const {
    switch (type_) {
    case kColorNormal:
        return normal;
    case kColorTransparent:
        return transparent;
    case kColorDieline:
        return dieline;
    // Covers opaque inks and any type code not listed above.
    default:
        return other;
    }
}

// ---- comparisons

bool SColor::isEqual(const SColor& o) const {
    if (type_ != o.type_ || output_ != o.output_ || overprint_ != o.overprint_ ||
        layer_ != o.layer_ || intent_ != o.intent_ || purpose_ != o.purpose_)
        return false;
    if (!sameText(name_, o.name_) || !sameText(alias_, o.alias_) ||
        !sameText(tableName_, o.tableName_))
        return false;
    // A missing text equals an empty one here, so it makes no difference whether the text array
    // was ever allocated.
    auto textOf = [](const char* t) { return std::string(t ? t : ""); };
    if (textOf(getScreening()) != textOf(o.getScreening()) ||
        textOf(getCalibration()) != textOf(o.getCalibration()))
        return false;
    if (!hasSameValues(o))
        return false;
    if (!createColor_ != !o.createColor_ ||
        (createColor_ && !createColor_->isEqual(*o.createColor_)))
        return false;
    if (!background_ != !o.background_)
        return false;
    if (background_)
        for (int i = 0; i < 6; ++i)
            if (std::fabs((*background_)[i] - (*o.background_)[i]) > 0.001)
                return false;
    return true;
}

bool SColor::hasSameValues(const SColor& o) const {
    if (count_ != o.count_ || !labParams_ != !o.labParams_)
        return false;
    if (!colorants_ != !o.colorants_ || (colorants_ && !colorants_->isEqual(*o.colorants_)))
        return false;
    // Lab components run on a scale of up to 100 and more, the others from 0 to 1. Because of the
    // tolerance equality does not carry over: 0.500 matches 0.508 and 0.508 matches 0.516, but
    // 0.500 does not match 0.516.
    double tolerance = IsLab() ? 1 : 0.01;
    for (int i = 0; i < count_; ++i)
        if (std::fabs(components_[i] - o.components_[i]) > tolerance)
            return false;
    return tintSteps_ == o.tintSteps_ && tintTable_ == o.tintTable_;
}

// The 13 listed names get 1 to 13 in this order, a missing name 0. The bound of the loop must
// follow the length of the list.
int SColor::getOrderKey() const {
    static const char* const names[] = {"All",    "Cyan",       "Magenta", "Yellow", "Black",
                                        "Orange", "Green",      "Blue",    "Red",    "Violet",
                                        "White",  "ProofColor", "None"};
    if (!name_)
        return 0;
    for (int i = 0; i < 13; ++i)
        if (*name_ == names[i])
            return i + 1;
    // Other names add up each byte times its position. The key is not unique: "AC" and "CB" both
    // give 199, so it can order inks but not identify them.
    int key = 0;
    for (size_t i = 0; i < name_->size(); ++i)
        key += static_cast<unsigned char>((*name_)[i]) * static_cast<int>(i + 1);
    return key;
}

std::string SColor::getShortName() const {
    if (!name_)
        return {};
    const std::string& n = *name_;
    if (n == "Black")
        return "K";
    if (n == "Cyan" || n == "Magenta" || n == "Yellow")
        return n.substr(0, 1);
    // Names with control or non-ASCII bytes are returned whole, spaces included.
    for (unsigned char c : n)
        if (c < 32 || c > 127)
            return n;
    std::string out;
    size_t start = 0;
    // "PANTONE 185 C" becomes "Pan185C"; the prefix is found in any case.
    if (n.size() >= 9 && strncasecmp(n.c_str(), "pantone", 7) == 0) {
        out = "Pan";
        start = 7;
    }
    for (size_t i = start; i < n.size(); ++i)
        if (n[i] != ' ')
            out += n[i];
    return out;
}

int SColor::getShortName(char* out, size_t size) const {
    if (!out || size == 0)
        return 0;
    std::string s = getShortName();
    // One byte is kept for the closing zero, so a buffer of 4 takes "Pan" of "Pan185C" and the
    // result is 3, the length copied.
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(out, s.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

int SColor::getPlateIndex(bool allPlates) const {
    // Also ensures that name_ is set before it is read; L plates and ordinary names give -1.
    if (!isShortPlateName(LPlates::Excluded))
        return -1;
    const std::string& n = *name_;
    // The S plates follow the letters: "S3" is 10 with all plates, after eight letters, and 6
    // without, after four.
    if (n.size() == 2)
        return (allPlates ? 8 : 4) + (n[1] - '1');
    const char* order = allPlates ? "BCMYXZUV" : "XZUV";
    const char* at = strchr(order, n[0]);
    // Without allPlates, B, C, M and Y are not in the list and give -1.
    return at ? static_cast<int>(at - order) : -1;
}

// ---- names of codes

const char* getColorTypeName(int type) {
    static const char* const names[] = {"Normal",       "Transparent", "Opaque",
                                        "OpaqueIgnore", "Opacity",     "Dieline"};
    // The code is the index into names, and codes outside 0 to 5 read as "Normal".
    return type >= 0 && type <= 5 ? names[type] : "Normal";
}

int parseColorType(const char* text) {
    if (!text)
        return 0;
    // The first letter decides, with case; for O the whole word is compared, and what is neither
    // "Opaque" nor "OpaqueIgnore" counts as Opacity, 4.
    switch (text[0]) {
    case 'D':
        return 5;
    case 'T':
        return 1;
    case 'O':
        if (eq(text, "Opaque"))
            return 2;
        if (eq(text, "OpaqueIgnore"))
            return 3;
        return 4;
    default:
        return 0;
    }
}

namespace {

struct PurposeName {
    int code;
    const char* name;
};

constexpr PurposeName kPurposes[] = {
    {0, "Unknown"},
    {1, "Printing"},
    {2, "Coating"},
    {3, "Background"},
    {4, "Proof"},
    {5, "Tool"},
    {6, "Other"},
    {7, "Monoprint"},
    {8, "SpecInk"},
    {9, "Foil"},
    {10, "Backing"},
    {11, "Lamination"},
    {12, "Braille"},
    {13, "Emboss"},
    {14, "None"},
    {100, "CFF2-Start"},
    {101, "CFF2-Cutting"},
    {102, "CFF2-Creasing"},
    {103, "CFF2-Perforating"},
    {104, "CFF2-CuttingCreasing"},
    {144, "CFF2-Dimensions"},
    {145, "CFF2-Axes"},
    {147, "CFF2-PartialCutting"},
    {192, "CFF2-Bleed"},
};

} // namespace

const char* getColorPurposeName(int purpose) {
    for (const PurposeName& p : kPurposes)
        if (p.code == purpose)
            return p.name;
    // Codes without an entry, such as the 199 that parseColorPurpose can return, come out as
    // "Unknown".
    return "Unknown";
}

int parseColorPurpose(const char* text) {
    if (!text || !*text)
        return 0;
    // Mostly the first letter decides, so an unfamiliar word still gets a code: words with B other
    // than "Backing" and "Braille" become Background, 3.
    switch (text[0]) {
    case 'B':
        return eq(text, "Backing") ? 10 : eq(text, "Braille") ? 12 : 3;
    case 'C': {
        if (strncmp(text, "CFF2", 4) != 0)
            return 2;
        // Searched in this order, since "CuttingCreasing" and "PartialCutting" both contain
        // "Cutting" and have to be tried before it.
        static const PurposeName kinds[] = {
            {104, "CuttingCreasing"}, {147, "PartialCutting"}, {101, "Cutting"}, {102, "Creasing"},
            {103, "Perforating"},     {144, "Dimensions"},     {145, "Axes"},    {192, "Bleed"},
        };
        for (const PurposeName& k : kinds)
            if (strstr(text, k.name))
                return k.code;
        // Without a known word the number at the end counts: "CFF2-43" gives 143. Numbers outside
        // 1 to 98 give 199, and the limit of three digits keeps atoi within range.
        size_t end = strlen(text), start = end;
        while (start > 0 && isdigit(static_cast<unsigned char>(text[start - 1])))
            --start;
        if (start < end && end - start <= 3) {
            int number = atoi(text + start);
            if (number >= 1 && number <= 98)
                return number + 100;
        }
        return 199;
    }
    case 'E':
        return 13;
    case 'F':
        return 9;
    case 'L':
        return 11;
    case 'M':
        return 7;
    case 'N':
        return 14;
    case 'O':
        return 6;
    case 'S':
        return 8;
    case 'T':
        return 5;
    case 'P':
        return eq(text, "Proof") ? 4 : 1;
    default:
        return 0;
    }
}

bool isPantoneName(const char* name, PrefixCase prefixCase) {
    // The bare prefix is no ink name, so something has to follow it.
    return name && strlen(name) > 7 &&
           beginsWith(name, "PANTONE", prefixCase == PrefixCase::Ignored);
}

bool isHKSName(const char* name, PrefixCase prefixCase) {
    return name && strlen(name) > 3 && beginsWith(name, "HKS", prefixCase == PrefixCase::Ignored);
}

const char* lastWord(const char* text) {
    if (!text)
        return "";
    const char* space = strrchr(text, ' ');
    // "PANTONE 185 C" gives "C", but a text without a space gives an empty string and not the text
    // itself. The result points into text and is valid no longer than that.
    return space ? space + 1 : "";
}
