/*
 * Holds one colour as an optional name, four ink values, a tint and a transparent flag, and stores
 * it under two settings keys. Set keeps a process colour without a name: "Cyan" becomes 1 in the
 * first ink slot, and GetName derives the name from the values again. ReadSettings can still put
 * any text into the stored name, so HasSpotName checks the result of GetName against the process
 * names instead of testing whether a name is stored.
 */
#include "marks/mark_color.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/config_file.h"

namespace {

// The order must match the slots of cmyk_, because Set uses the index found here as the slot to
// fill.
const char* const kProcessNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

int processIndex(const char* name) {
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, kProcessNames[i]) == 0)
            return i;
    return -1;
}

// Values are stored as whole hundred-thousandths, rounded to the nearest: 0.45 becomes 45000,
// which ReadSettings divides by 100000 again.
long long scaled(double v) {
    return static_cast<long long>(std::floor(v * 100000.0 + 0.5));
}

std::string key(const char* prefix, char letter, int number) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%c%d", prefix, letter, number);
    return buf;
}

} // namespace

MarkColor::MarkColor(const char* name, const double* cmyk, double tint) {
    Set(name, cmyk, tint);
}

MarkColor::MarkColor(const double cmyk[4]) {
    SetCMYK(cmyk);
}

void MarkColor::Set(const char* name, const double* cmyk, double tint) {
    name_.clear();
    for (double& v : cmyk_)
        v = 0;
    // With no name the values alone make the colour, and the tint passed in is ignored in favour
    // of 1.
    if (!name || !*name) {
        for (int i = 0; i < 4; ++i)
            cmyk_[i] = cmyk ? cmyk[i] : 0;
        tint_ = 1.0;
        return;
    }
    const int process = processIndex(name);
    tint_ = tint;
    // For a process name any values passed in are ignored; the tint is kept.
    if (process >= 0) {
        cmyk_[process] = 1;
        return;
    }
    name_ = name;
    if (cmyk) {
        for (int i = 0; i < 4; ++i)
            cmyk_[i] = cmyk[i];
        return;
    }
    struct Named {
        const char* name;
        double v[4];
    };
    static const Named kNamed[] = {{"Red", {0, 1, 1, 0}},
                                   {"Blue", {1, 1, 0, 0}},
                                   {"Orange", {0, 0.6, 1, 0}},
                                   {"Violet", {0.45, 1, 0, 0}},
                                   {"White", {0, 0, 0, 0}}};
    const double* v = nullptr;
    for (const Named& n : kNamed)
        if (std::strcmp(n.name, name) == 0)
            v = n.v;
    // A name outside the table that comes without values is shown as full cyan plus full yellow.
    static const double kOther[4] = {1, 0, 1, 0};
    if (!v)
        v = kOther;
    for (int i = 0; i < 4; ++i)
        cmyk_[i] = v[i];
}

void MarkColor::SetCMYK(const double* cmyk) {
    name_.clear();
    for (int i = 0; i < 4; ++i)
        cmyk_[i] = cmyk ? cmyk[i] : 0;
    tint_ = 1.0;
}

const char* MarkColor::GetName() const {
    if (!name_.empty())
        return name_.c_str();
    for (int i = 0; i < 4; ++i) {
        // Pure means at least 0.99 of one ink and at most 0.01 of each other one: {0, 0, 0, 1}
        // gives "Black", {0, 0.02, 0, 1} gives no name. The tint plays no part.
        bool pure = cmyk_[i] >= 0.99;
        for (int k = 0; k < 4 && pure; ++k)
            if (k != i && cmyk_[k] > 0.01)
                pure = false;
        if (pure)
            return kProcessNames[i];
    }
    return "";
}

bool MarkColor::IsEmpty() const {
    if (!name_.empty())
        return false;
    for (double v : cmyk_)
        if (v > 0.01)
            return false;
    return true;
}

bool MarkColor::IsBasic() const {
    if (transparent_)
        return true;
    if (name_.empty()) {
        for (double v : cmyk_)
            if (!(v < 0.005 || v > 0.995))
                return false;
        return true;
    }
    static const char* const kBasic[] = {"Cyan",   "Magenta", "Yellow", "Black",
                                         "Orange", "Violet",  "Green",  "White"};
    for (const char* b : kBasic)
        if (name_ == b)
            return true;
    return false;
}

bool MarkColor::HasSpotName(bool includeProcess) const {
    const char* n = GetName();
    if (!*n)
        return false;
    return includeProcess || processIndex(n) < 0;
}

bool MarkColor::IsEqual(const MarkColor& other) const {
    if (name_ != other.name_ || transparent_ != other.transparent_)
        return false;
    if (std::fabs(tint_ - other.tint_) > 0.001)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(cmyk_[i] - other.cmyk_[i]) > 0.001)
            return false;
    return true;
}

void MarkColor::GetTintedCMYK(double out[4]) const {
    for (int i = 0; i < 4; ++i)
        out[i] = cmyk_[i] * tint_;
}

void MarkColor::ToRGB(double out[3]) const {
    double t[4];
    GetTintedCMYK(t);
    for (int i = 0; i < 3; ++i) {
        // Black is added to each of the other inks. Cyan 1 and black 0.2 at tint 0.5 become 0.5
        // and 0.1, so red is 0.4 and green and blue are 0.9.
        const double v = 1.0 - (t[i] + t[3]);
        out[i] = v < 0 ? 0 : (v > 1 ? 1 : v);
    }
}

void MarkColor::ReadSettings(const ConfigFile& settings, const char* prefix, int number) {
    const char* text = nullptr;
    if (settings.GetString(key(prefix, 'c', number).c_str(), &text) == ConfigFile::kOk && text) {
        long long v[6] = {0, 0, 0, 0, 0, 0};
        const int n = std::sscanf(text, "%lld %lld %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5]);
        // n is the count of numbers read, so inks missing from a short text become 0.
        for (int i = 0; i < 4; ++i)
            cmyk_[i] = n > i ? double(v[i]) / 100000.0 : 0;
        tint_ = n > 4 ? double(v[4]) / 100000.0 : 0;
        transparent_ = n == 6 && v[5] != 0;
        // The name has its own key, read next. Without this step a colour stored with no name
        // would keep the one held before.
        name_.clear();
    }
    if (settings.GetString(key(prefix, 'n', number).c_str(), &text) == ConfigFile::kOk && text &&
        *text)
        name_ = text;
}

void MarkColor::WriteSettings(ConfigFile& settings, const char* prefix, int number) const {
    const std::string nameKey = key(prefix, 'n', number);
    // The key is deleted for an unnamed colour, as a name left from an earlier write would be read
    // back with the new values.
    if (name_.empty())
        settings.Remove(nameKey.c_str());
    else
        settings.SetString(nameKey.c_str(), name_.c_str());
    char buf[160];
    std::snprintf(buf, sizeof buf, "%lld %lld %lld %lld %lld %d", scaled(cmyk_[0]),
                  scaled(cmyk_[1]), scaled(cmyk_[2]), scaled(cmyk_[3]), scaled(tint_),
                  transparent_ ? 1 : 0);
    settings.SetString(key(prefix, 'c', number).c_str(), buf);
}

void MarkColor::RemoveSettings(ConfigFile& settings, const char* prefix, int number) {
    settings.Remove(key(prefix, 'n', number).c_str());
    settings.Remove(key(prefix, 'c', number).c_str());
}
