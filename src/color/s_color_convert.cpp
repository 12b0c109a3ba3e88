// SColor: conversions between colour models, mixing into CMYK, model changes in place and the
// value operations of the spot-colour tools.

#include "color/s_color.h"

#include <cmath>
#include <cstring>

#include "color/s_col_table.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/pdf_cspace.h"

namespace {

const double kMixWeights[3] = {0.41, 0.46, 0.13};

// Caps at 1 only, so a negative value passes through unchanged. Sums of several inks can exceed
// full coverage, which is why the callers need it.
void clampAll(double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (v[i] > 1)
            v[i] = 1;
}

} // namespace

// The first case that applies wins, so their order matters: a CMYK, gray, RGB or Lab ink uses its
// components, while a six- or seven-component ink with a Lab value goes through that value and not
// the formula below. cmyk is filled even when the result is false.
bool SColor::getCMYK(double cmyk[4]) const {
    if (colorants_) {
        // The sum starts from no ink, and the colorants are then laid on in table order. mixInto
        // may call getCMYK on a colorant that has its own table, so the tables must not form a
        // cycle.
        cmyk[0] = cmyk[1] = cmyk[2] = cmyk[3] = 0;
        // The table and the component count can differ; the smaller one keeps both the table
        // access and components_ in range.
        int n = colorants_->getCount() < count_ ? colorants_->getCount() : count_;
        for (int i = 0; i < n; ++i)
            colorants_->at(i)->mixInto(cmyk, components_[i]);
        return true;
    }
    if (count_ == 4) {
        memcpy(cmyk, components_, 4 * sizeof(double));
        return true;
    }
    if (count_ == 3) {
        double rgb[3];
        if (labParams_)
            labToRgb(components_, rgb);
        else
            memcpy(rgb, components_, sizeof rgb);
        rgbToCmyk(rgb, cmyk);
        return true;
    }
    if (count_ == 1) {
        cmyk[0] = cmyk[1] = cmyk[2] = 0;
        // A gray component counts light and the black plate counts ink, so gray 0.25 becomes black
        // 0.75.
        cmyk[3] = 1 - components_[0];
        return true;
    }
    if (labValue_[0] >= 0) {
        double rgb[3];
        labToRgb(labValue_, rgb);
        rgbToCmyk(rgb, cmyk);
        return true;
    }
    if (count_ == 6 || count_ == 7) {
        const double* v = components_;
        // Orange is spread as 0.6 magenta and full yellow, green as cyan and yellow, and blue as
        // cyan and magenta.
        double c = v[0] + v[5], m = 0.6 * v[4] + v[1], y = v[2] + v[4] + v[5];
        if (count_ == 7) {
            c += v[6];
            m += v[6];
        }
        // The part common to all three moves to black. With magenta 0.3, cyan 0.5 and green 0.5
        // the sums are 1, 0.3 and 0.5, so d is 0.3 and the result is 0.7, 0, 0.2, 0.3.
        double d = std::min(c, std::min(m, y));
        cmyk[0] = c - d;
        cmyk[1] = m - d;
        cmyk[2] = y - d;
        cmyk[3] = v[3] + d;
        clampAll(cmyk, 4);
        return true;
    }
    // For the remaining component counts, the colour space is asked for its CMYK at full tint.
    // This first call may also create a deferred space.
    if (PDFCSpace* space = getColorSpace()) {
        double one = 1.0;
        space->toCMYK(&one, cmyk);
        return true;
    }
    // Solid cyan and yellow, a visible green, stands in when nothing describes the ink; mixInto
    // ignores the result and mixes this green.
    cmyk[0] = 1;
    cmyk[1] = 0;
    cmyk[2] = 1;
    cmyk[3] = 0;
    return false;
}

void SColor::mixInto(double cmyk[4], double tint) const {
    double own[4];
    if (isCMYK())
        memcpy(own, components_, sizeof own);
    else
        getCMYK(own);
    // Only the two opaque types hand opacity 1 to overprintInk; every other type, transparent and
    // normal included, hands 0.
    double opacity = type_ == kColorOpaque || type_ == kColorOpaqueIgnore ? 1 : 0;
    overprintInk(cmyk, own, tint, opacity, kMixWeights);
}

// A Lab value takes precedence over the components of every ink that is not RGB or Lab itself, so
// a CMYK ink with one gets its RGB from the Lab value and not from its plates.
bool SColor::getRGB(double rgb[3]) const {
    if (IsRGB()) {
        memcpy(rgb, components_, 3 * sizeof(double));
        return true;
    }
    if (IsLab()) {
        labToRgb(components_, rgb);
        return true;
    }
    if (labValue_[0] >= 0) {
        labToRgb(labValue_, rgb);
        return true;
    }
    double cmyk[4];
    bool ok = true;
    if (isCMYK())
        memcpy(cmyk, components_, sizeof cmyk);
    else
        ok = getCMYK(cmyk);
    cmykToRgb(cmyk, rgb);
    return ok;
}

// Tries the ink's own Lab data first, then fixed values for the four process names, and last the
// way through RGB. The name test comes before the components, so an ink called Cyan gets the fixed
// Lab whatever its values are.
bool SColor::getLab(double lab[3]) const {
    if (labFromData(lab))
        return true;
    static const struct {
        const char* name;
        double lab[3];
    } fixed[] = {{"Cyan", {55, -37, -50}},
                 {"Magenta", {48, 74, -3}},
                 {"Yellow", {89, -5, 93}},
                 {"Black", {16, 0, 0}}};
    for (const auto& f : fixed)
        if (hasName(f.name)) {
            memcpy(lab, f.lab, sizeof f.lab);
            return true;
        }
    double rgb[3];
    bool ok = getRGB(rgb);
    rgbToLab(rgb, lab);
    return ok;
}

bool SColor::getGray(double* gray) const {
    if (isGray()) {
        *gray = components_[0];
        return true;
    }
    double rgb[3];
    // lab or RGB data may be a substitute when ok is false; the gray is still computed and the
    // failure is passed on.
    bool ok = getRGB(rgb);
    *gray = 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2];
    return ok;
}

bool SColor::getCMYKOG(double values[6]) const {
    if (isCMYKOG()) {
        memcpy(values, components_, 6 * sizeof(double));
        return true;
    }
    // These inks can hold colours that are not among the six plates, so they are mapped by name;
    // in a seven-component ink, blue then goes to the process plates through its CMYK.
    if (colorants_ || count_ == 7) {
        SColTable t(10, nullptr);
        t.addProcessColorsOG();
        return mapToColorants(t, values);
    }
    // getCMYK writes only the first four entries, so orange and green have to be zeroed here.
    for (int i = 4; i < 6; ++i)
        values[i] = 0;
    return getCMYK(values);
}

bool SColor::getCMYKOGB(double values[7]) const {
    if (isCMYKOGB()) {
        memcpy(values, components_, 7 * sizeof(double));
        return true;
    }
    if (isCMYKOG()) {
        memcpy(values, components_, 6 * sizeof(double));
        values[6] = 0;
        return true;
    }
    if (colorants_) {
        SColTable t(10, nullptr);
        t.addProcessColorsOGB();
        return mapToColorants(t, values);
    }
    for (int i = 4; i < 7; ++i)
        values[i] = 0;
    return getCMYK(values);
}

// Fills one value per table colour, up to 32, by the first route that fits: same table, same
// process order, CMYK of a simple model, or colorant by colorant. The entries are zeroed first, so
// a false result from the missing-colorants case leaves zeros.
bool SColor::mapToColorants(const SColTable& table, double* values) const {
    const int tn = table.getCount() < kMaxComponents ? table.getCount() : kMaxComponents;
    for (int i = 0; i < tn; ++i)
        values[i] = 0;
    if (colorants_ && colorants_->isEqual(table)) {
        memcpy(values, components_, sizeof(double) * std::min(count_, tn));
        return true;
    }
    // Process components are stored in plate order, so they can be copied by position. tn >=
    // count_ keeps a seven-component ink from being cut to a smaller table; it takes the colorant
    // route instead.
    if (!colorants_ && count_ > 3 && tn >= count_ &&
        (table.isProcessCMYK() || table.isProcessCMYKOG() || table.isProcessCMYKOGB())) {
        memcpy(values, components_, sizeof(double) * count_);
        return true;
    }
    static const char* const process[] = {"Cyan", "Magenta", "Yellow", "Black"};
    if (!colorants_ && count_ < 4) {
        double cmyk[4];
        bool ok = getCMYK(cmyk);
        // Table entries that are not one of the four process names stay 0, and a plate absent from
        // the table is dropped.
        for (int i = 0; i < tn; ++i)
            for (int k = 0; k < 4; ++k)
                if (table.at(i)->hasName(process[k]))
                    values[i] = cmyk[k];
        return ok;
    }
    // Over the ink's own colorants: same names take the component, others add their CMYK.
    std::shared_ptr<SColTable> own = colorants_;
    // A process ink has no table of its own, so a temporary one supplies names and CMYK values for
    // its components.
    if (!own) {
        if (count_ != 4 && count_ != 6 && count_ != 7)
            return false; // no defined colorants: contributes nothing
        own = std::make_shared<SColTable>(10, nullptr);
        own->addModelColors(count_, nullptr);
    }
    int processAt[4];
    for (int k = 0; k < 4; ++k)
        processAt[k] = table.indexOf(process[k]);
    const int n = std::min(count_, own->getCount());
    for (int i = 0; i < n; ++i) {
        const SColor* colorant = own->at(i);
        int at = colorant->getName() ? table.indexOf(colorant->getName()) : -1;
        if (at >= 0 && at < tn) {
            values[at] = components_[i];
            continue;
        }
        double cmyk[4];
        // A colorant missing from the target is replaced by its CMYK, scaled by its amount: 0.5 of
        // an ink with CMYK 0, 0.6, 1, 0 adds 0.3 to Magenta and 0.5 to Yellow. Amounts of 0.01 or
        // less add nothing.
        if (components_[i] > 0.01 && colorant->getCMYK(cmyk))
            for (int k = 0; k < 4; ++k)
                if (processAt[k] >= 0 && processAt[k] < tn)
                    values[processAt[k]] += components_[i] * cmyk[k];
    }
    clampAll(values, tn);
    return true;
}

// Each getter writes into v and the setter runs only on success, so a failed conversion leaves the
// components as they were. False also means that the ink already has the model or that the number
// is unknown. v has room for the largest model, seven values.
bool SColor::convertTo(int model) {
    double v[7];
    switch (model) {
    case 0:
        if (IsLab() || !getLab(v))
            return false;
        setLab(v);
        return true;
    case 1:
        if (isGray() || !getGray(v))
            return false;
        setGray(v[0]);
        return true;
    case 3:
        if (IsRGB() || !getRGB(v))
            return false;
        setRGB(v);
        return true;
    case 4:
        if (isCMYK() || !getCMYK(v))
            return false;
        setCMYK(v);
        return true;
    case 6:
        if (isCMYKOG() || !getCMYKOG(v))
            return false;
        setCMYKOG(v);
        return true;
    case 7:
        if (isCMYKOGB() || !getCMYKOGB(v))
            return false;
        setCMYKOGB(v);
        return true;
    default:
        return false;
    }
}

// Translates the selector to the model number of convertTo; a selector not listed changes nothing.
bool SColor::convertByCode(int selector) {
    switch (selector) {
    case 0:
        return convertTo(4);
    case 1:
        return convertTo(3);
    case 2:
        return convertTo(1);
    case 5:
        return convertTo(0);
    case 9:
        return convertTo(6);
    default:
        return false;
    }
}

bool SColor::labFromData(double lab[3]) const {
    if (IsLab()) {
        memcpy(lab, components_, 3 * sizeof(double));
        return true;
    }
    // The default of -1000 marks an absent value, so an L of 0 counts as present.
    if (labValue_[0] >= 0) {
        memcpy(lab, labValue_, 3 * sizeof(double));
        return true;
    }
    return false;
}

// Chooses a target (the table, the six or seven process plates, or CMYK), then takes the values
// from fn when the ink has Lab data and fn succeeds, else from the ink's own conversion. True
// means that the ink was changed.
bool SColor::convertToTable(int n, const SColTable* table, LabConvertFn fn, void* card,
                            RgbAndLab rgbAndLab) {
    bool toCmyk = false;
    const bool processTable =
        !table || table->isProcessCMYK() || table->isProcessCMYKOG() || table->isProcessCMYKOGB();
    if (processTable) {
        // An ink that is itself one of the process colours gets plain CMYK values. A process table
        // counts as no table, so n alone selects the model below.
        if ((n == 6 && isProcessNameOG()) || (n == 7 && isProcessName()))
            toCmyk = true;
        table = nullptr;
    } else if (name_ && table->contains(name_->c_str())) {
        // An ink named in the target table becomes CMYK; expressed over that table it would be
        // defined through itself, and getCMYK follows colorants recursively.
        toCmyk = true;
    }
    if (rgbAndLab == RgbAndLab::Kept && (IsRGB() || IsLab()))
        return false;
    double lab[3];
    double values[kMaxComponents] = {};
    // lab is filled only when this is true, and the calls of fn below depend on it.
    const bool viaModule = fn && labFromData(lab);
    if (!toCmyk && table) {
        if (colorants_ && colorants_->isEqual(*table))
            return false;
        if (!(viaModule && fn(card, lab, values)))
            mapToColorants(*table, values);
        setDevN(values, table);
        return true;
    }
    if (!toCmyk && (n == 6 || n == 7)) {
        if (n == 6 ? isCMYKOG() : isCMYKOGB())
            return false;
        if (!(viaModule && fn(card, lab, values))) {
            if (n == 6)
                getCMYKOG(values);
            else
                getCMYKOGB(values);
        }
        if (n == 6)
            setCMYKOG(values);
        else
            setCMYKOGB(values);
        return true;
    }
    if (toCmyk || n == 4) {
        if (isCMYK())
            return false;
        if (!(viaModule && fn(card, lab, values)))
            getCMYK(values);
        setCMYK(values);
        return true;
    }
    return false;
}

// Unlike convertTo(0), this ignores a failed getLab, so the ink becomes Lab even from substitute
// values.
bool SColor::makeLab() {
    if (IsLab())
        return false;
    double lab[3];
    getLab(lab);
    setLab(lab);
    return true;
}

std::string SColor::getChannelName(int i) const {
    if (i < 0)
        return {};
    if (IsRGB()) {
        static const char* const n[] = {"Red", "Green", "Blue"};
        return i < 3 ? n[i] : "";
    }
    if (IsLab()) {
        static const char* const n[] = {"L", "a", "b"};
        return i < 3 ? n[i] : "";
    }
    if (colorants_) {
        if (i < colorants_->getCount() && colorants_->at(i)->getName())
            return colorants_->at(i)->getName();
        return {};
    }
    static const char* const n[] = {"Cyan",   "Magenta", "Yellow", "Black",
                                    "Orange", "Green",   "Blue"};
    return i < 7 ? n[i] : "";
}

void SColor::getChannelRGB(int i, double rgb[3]) const {
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (IsRGB()) {
        if (i >= 0 && i < 3)
            rgb[i] = 1;
        return;
    }
    if (IsLab()) {
        // The a and b channels are shown at full lightness with their axis at 127; channel 0 gives
        // a neutral at L 100.
        double lab[3] = {100, i == 1 ? 127.0 : 0.0, i == 2 ? 127.0 : 0.0};
        labToRgb(lab, rgb);
        return;
    }
    if (colorants_) {
        if (i >= 0 && i < colorants_->getCount())
            colorants_->at(i)->getRGB(rgb);
        return;
    }
    static const double cmyk[7][4] = {{1, 0, 0, 0},   {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                                      {0, 0.6, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}};
    if (i >= 0 && i < 7)
        cmykToRgb(cmyk[i], rgb);
}

// Keeps at most n components that reach the threshold, each at its own index, and zeroes the rest.
// With 0.5, 0.004, 0.256, 0.9 and n = 2 it leaves 0.5, 0, 0, 0.9 and returns 2.
int SColor::keepStrongest(int n, double threshold) {
    // The threshold must be positive: a component already taken is set to 0 and would otherwise be
    // picked again in a later round.
    if (threshold <= 0)
        threshold = 0.01;
    double kept[kMaxComponents] = {};
    int count = 0;
    for (int round = 0; round < n; ++round) {
        int best = -1;
        // The strict comparison lets the lower index win between equal components.
        for (int i = 0; i < count_; ++i)
            if (components_[i] >= threshold && (best < 0 || components_[i] > components_[best]))
                best = i;
        if (best < 0)
            break;
        kept[best] = std::round(components_[best] * 100) / 100;
        components_[best] = 0;
        ++count;
    }
    setComponents(kept);
    // A cached colour space reproduces the previous values, so it must go once they change.
    discardColorSpace();
    return count;
}

int SColor::makeSampleGrid(int maxDims, uint16_t* out, size_t capacity, double radius,
                           int steps) const {
    int channels[5];
    int dims = 0;
    // Only the first five channels with a positive component can vary, taken in index order and
    // not by strength.
    for (int i = 0; i < count_ && dims < 5; ++i)
        if (components_[i] > 0)
            channels[dims++] = i;
    if (maxDims < dims)
        dims = maxDims < 0 ? 0 : maxDims;
    // Values of each channel.
    std::vector<uint16_t> values[5];
    const double w = steps > 0 ? 2 * radius / steps : 0;
    const double eps = 0.0000077;
    size_t total = 1;
    for (int d = 0; d < dims; ++d) {
        double v = components_[channels[d]];
        if (w <= 0) {
            values[d].push_back(static_cast<uint16_t>(v * 65535 + 0.5));
        } else {
            for (int k = 0; k <= steps; ++k) {
                // Points run from v - radius to v + radius, and those outside 0 to 1 are dropped.
                // With v = 1, radius 0.2 and 4 steps only 0.8, 0.9 and 1 remain. eps keeps end
                // points that rounding pushed slightly outside, and the clamps below bring them
                // back.
                double x = v - radius + k * w;
                if (x < -eps || x > 1 + eps)
                    continue;
                if (x < 0)
                    x = 0;
                if (x > 1)
                    x = 1;
                values[d].push_back(static_cast<uint16_t>(x * 65535 + 0.5));
            }
        }
        // A channel with no point in range makes the product 0, and no sample is written.
        total *= values[d].size();
    }
    // The empty product is 1, so an ink with nothing to vary needs this to give no samples.
    if (dims == 0)
        total = 0;
    // This check precedes every write, so a buffer that is too small stays untouched.
    if (total * static_cast<size_t>(count_) > capacity)
        return -1; // the caller's buffer cannot take the grid
    if (out)
        memset(out, 0, capacity * sizeof(uint16_t));
    size_t index[5] = {};
    for (size_t s = 0; s < total; ++s) {
        uint16_t* sample = out + s * count_;
        for (int d = 0; d < dims; ++d)
            sample[channels[d]] = values[d][index[d]];
        // Counts like an odometer with the last channel fastest: two channels of 2 and 3 values
        // give 0,0 then 0,1 then 0,2 then 1,0.
        for (int d = dims - 1; d >= 0; --d) {
            if (++index[d] < values[d].size())
                break;
            index[d] = 0;
        }
    }
    return static_cast<int>(total);
}
