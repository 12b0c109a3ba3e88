// The key-file form of an ink table: SCT_ and SPC_ keys of a ConfigFile.

#include "color/s_col_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/config_file.h"

namespace {

// "%.3lf" without trailing zeros and point: 1.000 -> 1, 0.250 -> 0.25, 0.000 -> 0.
std::string compact(double v) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.3lf", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

std::string compactList(const double* v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        out += compact(v[i]);
    }
    return out;
}

std::string key(const char* prefix, int i) {
    return prefix + std::to_string(i);
}

void setOrRemove(ConfigFile& cfg, const std::string& k, bool set, const std::string& value) {
    if (set)
        cfg.SetString(k.c_str(), value.c_str());
    else
        cfg.Remove(k.c_str());
}

void setOrRemoveLong(ConfigFile& cfg, const char* k, bool set, int32_t value) {
    if (set)
        cfg.SetLong(k, value);
    else
        cfg.Remove(k);
}

const char* getText(const ConfigFile& cfg, const std::string& k) {
    const char* v = nullptr;
    return cfg.GetString(k.c_str(), &v) == ConfigFile::kOk ? v : nullptr;
}

bool getLong(const ConfigFile& cfg, const std::string& k, int32_t& value) {
    return cfg.GetLong(k.c_str(), value) == ConfigFile::kOk;
}

} // namespace

namespace {

// ints whole numbers (the first maybe bounded), then between fewest and most finite numbers.
bool numbersFit(const char* text, int ints, int fewest, int most, double low = -HUGE_VAL,
                double high = HUGE_VAL) {
    std::vector<std::string> words;
    for (const char* p = text;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        words.emplace_back(start, p);
    }
    const int count = static_cast<int>(words.size());
    if (count < ints + fewest || count > ints + most)
        return false;
    for (int i = 0; i < count; ++i) {
        const bool whole = i < ints;
        if (whole
                ? !KeySetCheck::readNumber(words[size_t(i)].c_str(), INT32_MIN, INT32_MAX, nullptr)
                : !KeySetCheck::readReal(words[size_t(i)].c_str(), low, high, nullptr))
            return false;
    }
    return true;
}

// "SCT_VAL%d": type, overprint, output mode 0 to 6 and the component count, then the neutral
// density and the first eight components.
bool inkValuesFit(const char* text) {
    if (!numbersFit(text, 4, 9, 9))
        return false;
    int64_t output = 0, count = 0;
    char a[32], b[32], c[32], d[32];
    if (std::sscanf(text, "%31s %31s %31s %31s", a, b, c, d) != 4)
        return false;
    return KeySetCheck::readNumber(c, 0, 6, &output) &&
           KeySetCheck::readNumber(d, 0, SColor::kMaxComponents, &count);
}

bool cmykFits(const char* text) {
    return numbersFit(text, 0, 4, 4, 0, 1);
}
bool labFits(const char* text) {
    return numbersFit(text, 0, 10, 10);
}
bool backgroundFits(const char* text) {
    return numbersFit(text, 0, 6, 6);
}
bool createFits(const char* text) {
    return numbersFit(text, 2, 0, 4);
}
bool createExtraFits(const char* text) {
    return numbersFit(text, 2, 1, 1);
}

} // namespace

std::vector<KeyRule> SColTable::configRules(const ConfigFile& cfg) {
    std::vector<KeyRule> r = {
        numberRule("SCT_VERS", 1, 1),
        numberRule("SCT_NUM", 0, INT32_MAX),
        numberRule("SCT_TOP", 0, 6),
        flagRule("SCT_AAL"),
        flagRule("SCT_UGT"),
        flagRule("SCT_ALO"),
        flagRule("SCT_ABC"),
        flagRule("SCT_ATR"),
        flagRule("SCT_AMW"),
        flagRule("SCT_ASC"),
        numberRule("SPC_NUM", 0, INT32_MAX),
    };
    const auto values = KeySetCheck::firstValues(cfg);
    auto valueOf = [&](const std::string& key) -> const char* {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : found->second;
    };
    // Indexed keys only as far as the key set has pairs: the counts are outside input.
    auto counted = [&](const char* key) {
        int64_t n = 0;
        if (!KeySetCheck::readNumber(valueOf(key), 0, INT32_MAX, &n))
            return int64_t(0);
        return std::min<int64_t>(n, cfg.Count());
    };
    for (int64_t i = 0, m = counted("SPC_NUM"); i < m; ++i)
        r.push_back(
            customRule("SPC_CMYK" + std::to_string(i), cmykFits, "four numbers from 0 to 1"));
    for (int64_t i = 0, n = counted("SCT_NUM"); i < n; ++i) {
        const std::string at = std::to_string(i);
        r.push_back(textRule("SCT_NAME" + at, KeyNeed::Required));
        r.push_back(customRule("SCT_VAL" + at, inkValuesFit,
                               "four whole numbers (type, overprint, output 0 to 6, components "
                               "0 to 32) and nine numbers",
                               KeyNeed::Required));
        r.push_back(customRule("SCT_LAB" + at, labFits, "ten numbers"));
        r.push_back(numberRule("SCT_LAY" + at, INT32_MIN, INT32_MAX));
        r.push_back(numberRule("SCT_RI" + at, 0, 9));
        r.push_back(numberRule("SCT_PUR" + at, INT32_MIN, INT32_MAX));
        r.push_back(customRule("SCT_CMYKBG" + at, backgroundFits, "six numbers"));
        r.push_back(
            customRule("SCT_CREAT" + at, createFits, "two whole numbers and up to four numbers"));
        r.push_back(
            customRule("SCT_CREAX" + at, createExtraFits, "two whole numbers and a number"));
        // The components beyond the eighth that the count names.
        long type = 0, overprint = 0, output = 0, components = 0;
        const char* val = valueOf("SCT_VAL" + at);
        if (val &&
            std::sscanf(val, "%ld %ld %ld %ld", &type, &overprint, &output, &components) == 4)
            for (long j = 8; j < components && j < SColor::kMaxComponents; ++j)
                r.push_back(finiteRule("SCT_COL" + at + "_" + std::to_string(j)));
    }
    return r;
}

SColTable::SColTable(const ConfigFile& cfg, bool* ok) : SColTable(10, nullptr) {
    bool good = readConfig(cfg);
    if (ok)
        *ok = good;
}

bool SColTable::readConfig(const ConfigFile& cfg) {
    int32_t version = 1;
    if (cfg.GetLong("SCT_VERS", version) != ConfigFile::kMissing && version != 1)
        return false;

    int32_t m = 0;
    // As for the inks below: no more process colours than the file has keys (SPC_NUM=99991999
    // sized the table by itself and looked for a hundred million names).
    if (!process_ && getLong(cfg, "SPC_NUM", m) && (m = std::min(m, cfg.Count())) > 0) {
        auto process = std::make_shared<SColTable>(m, nullptr);
        for (int i = 0; i < m; ++i) {
            const char* name = getText(cfg, key("SPC_NAME", i));
            if (!name)
                continue;
            auto ink = std::make_unique<SColor>(name, 0, 0, nullptr, -1);
            double c[4];
            const char* cmyk = getText(cfg, key("SPC_CMYK", i));
            if (cmyk && sscanf(cmyk, "%lf %lf %lf %lf", &c[0], &c[1], &c[2], &c[3]) == 4)
                ink->setCMYK(c);
            process->inks_.push_back(std::move(ink));
        }
        process_ = process;
    }

    int32_t n = 0;
    getLong(cfg, "SCT_NUM", n);
    // Every ink has keys of its own, so no table holds more inks than the file has keys: a
    // count beyond them (a damaged file) would otherwise size the table by itself.
    n = std::clamp(n, 0, cfg.Count());
    int32_t v = 0;
    if (getLong(cfg, "SCT_TOP", v))
        output = v;
    auto option = [&](const char* k, bool& field) {
        int32_t value;
        if (getLong(cfg, k, value))
            field = value != 0;
    };
    option("SCT_AAL", AutoAlias);
    option("SCT_UGT", UseTables);
    option("SCT_ALO", AliasLocale);
    option("SCT_ABC", AliasBadChar);
    option("SCT_ATR", AliasTrim);
    option("SCT_AMW", AliasMacWin);
    option("SCT_ASC", AliasASCII);

    inks_.clear();
    capacity_ = n > 0 ? n : 10;
    inks_.reserve(capacity_);
    for (int i = 0; i < n; ++i) {
        const char* name = getText(cfg, key("SCT_NAME", i));
        const char* val = getText(cfg, key("SCT_VAL", i));
        long type = 0, overprint = 2, out = 0, k = 0;
        double nd = -1;
        double values[SColor::kMaxComponents] = {};
        // A missing or broken required key, or more components than an ink holds, ends the
        // table at this ink: no empty or half-read entry is kept.
        if (!name || !val)
            return false;
        int got = sscanf(val, "%ld %ld %ld %ld %lf %lf %lf %lf %lf %lf %lf %lf %lf", &type,
                         &overprint, &out, &k, &nd, &values[0], &values[1], &values[2], &values[3],
                         &values[4], &values[5], &values[6], &values[7]);
        if (got < 4 || k < 0 || k > SColor::kMaxComponents)
            return false;
        for (int j = 8; j < k; ++j) {
            double d;
            const char* c = getText(cfg, "SCT_COL" + std::to_string(i) + "_" + std::to_string(j));
            if (!c || sscanf(c, "%lf", &d) != 1)
                return false;
            values[j] = d;
        }

        std::unique_ptr<SColor> ink;
        double lab[10];
        const char* labText = getText(cfg, key("SCT_LAB", i));
        if (labText &&
            sscanf(labText, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &lab[0], &lab[1], &lab[2],
                   &lab[3], &lab[4], &lab[5], &lab[6], &lab[7], &lab[8], &lab[9]) == 10) {
            ink = std::make_unique<SColor>(name, lab, values, int(type), nd, lab + 3, lab + 7);
        } else if (process_ && process_->getCount() == k && k > 0) {
            ink = std::make_unique<SColor>(name, 0, 0, nullptr, nd);
            ink->setType(int(type));
            ink->setDevN(values, process_);
        } else {
            ink = std::make_unique<SColor>(name, int(type), int(k), values, nd);
        }
        ink->setOverprint(int(overprint));
        ink->setOutput(int(out));
        ink->setAlias(getText(cfg, key("SCT_ALIAS", i)));
        if (getLong(cfg, key("SCT_LAY", i), v))
            ink->setLayer(v);
        if (getLong(cfg, key("SCT_RI", i), v))
            ink->setIntent(v);
        if (getLong(cfg, key("SCT_PUR", i), v))
            ink->setPurpose(v);
        ink->setScreening(getText(cfg, key("SCT_SCREEN", i)));
        ink->setCalibration(getText(cfg, key("SCT_CALIB", i)));
        double bg[6];
        const char* bgText = getText(cfg, key("SCT_CMYKBG", i));
        if (bgText && sscanf(bgText, "%lf %lf %lf %lf %lf %lf", &bg[0], &bg[1], &bg[2], &bg[3],
                             &bg[4], &bg[5]) == 6)
            ink->setCMYKBG(bg, bg[4], bg[5]);
        const char* create = getText(cfg, key("SCT_CREAT", i));
        long cn = 0, isLab = 0;
        double cv[4] = {};
        if (create && sscanf(create, "%ld %ld %lf %lf %lf %lf", &cn, &isLab, &cv[0], &cv[1], &cv[2],
                             &cv[3]) >= 2) {
            if (cn < 0 || cn > 4)
                cn = cn < 0 ? 0 : 4; // the form keeps four values
            auto c = std::make_unique<SColor>(nullptr, 0, int(cn), cv, -1);
            if (isLab == 1)
                c->setLab(cv);
            long ct = 0, co = 2;
            double cnd = -1;
            const char* extra = getText(cfg, key("SCT_CREAX", i));
            if (extra && sscanf(extra, "%ld %ld %lf", &ct, &co, &cnd) == 3) {
                c->setType(int(ct));
                c->setOverprint(int(co));
                c->setNeutralDensity(cnd);
            }
            ink->setCreateColor(c.release(), SColor::Kept::Adopted);
        }
        inks_.push_back(std::move(ink));
    }
    return true;
}

bool SColTable::writeConfig(ConfigFile& cfg) const {
    cfg.SetLong("SCT_VERS", 1);
    cfg.SetLong("SCT_NUM", getCount());
    setOrRemoveLong(cfg, "SCT_TOP", output != 0, output);
    setOrRemoveLong(cfg, "SCT_AAL", AutoAlias, 1);
    setOrRemoveLong(cfg, "SCT_UGT", UseTables, 1);
    setOrRemoveLong(cfg, "SCT_ALO", !AliasLocale, 0);
    setOrRemoveLong(cfg, "SCT_ABC", !AliasBadChar, 0);
    setOrRemoveLong(cfg, "SCT_ATR", !AliasTrim, 0);
    setOrRemoveLong(cfg, "SCT_AMW", AliasMacWin, 1);
    setOrRemoveLong(cfg, "SCT_ASC", AliasASCII, 1);
    if (process_ && !process_->isProcessCMYK()) {
        cfg.SetLong("SPC_NUM", process_->getCount());
        for (int i = 0; i < process_->getCount(); ++i) {
            const SColor& c = *process_->at(i);
            cfg.SetString(key("SPC_NAME", i).c_str(), c.getName() ? c.getName() : "");
            double cmyk[4];
            if (!c.isProcessName() && c.getCMYK(cmyk))
                cfg.SetString(key("SPC_CMYK", i).c_str(), compactList(cmyk, 4).c_str());
        }
    }
    for (int i = 0; i < getCount(); ++i) {
        const SColor& ink = *inks_[i];
        cfg.SetString(key("SCT_NAME", i).c_str(), ink.getName() ? ink.getName() : "");
        setOrRemove(cfg, key("SCT_ALIAS", i), ink.getAlias() != nullptr,
                    ink.getAlias() ? ink.getAlias() : "");
        const int k = ink.getComponentCount();
        double nine[9];
        nine[0] = ink.getNeutralDensity();
        for (int j = 0; j < 8; ++j)
            nine[1 + j] = ink.getComponents()[j];
        char head[64];
        snprintf(head, sizeof head, "%ld %ld %ld %ld ", long(ink.getType()),
                 long(ink.getOverprint()), long(ink.getOutput()), long(k));
        cfg.SetString(key("SCT_VAL", i).c_str(), (head + compactList(nine, 9)).c_str());
        for (int j = 8; j < k; ++j) {
            char buf[64];
            snprintf(buf, sizeof buf, "%.4lf", ink.getComponents()[j]);
            cfg.SetString(("SCT_COL" + std::to_string(i) + "_" + std::to_string(j)).c_str(), buf);
        }
        setOrRemove(cfg, key("SCT_LAB", i), ink.getLabParams() != nullptr,
                    ink.getLabParams() ? compactList(ink.getLabParams(), 10) : "");
        setOrRemoveLong(cfg, key("SCT_LAY", i).c_str(), ink.getLayer() != 0, ink.getLayer());
        setOrRemoveLong(cfg, key("SCT_RI", i).c_str(), ink.getIntent() != 4, ink.getIntent());
        setOrRemoveLong(cfg, key("SCT_PUR", i).c_str(), ink.getPurpose() != 0, ink.getPurpose());
        setOrRemove(cfg, key("SCT_CMYKBG", i), ink.getCMYKBG() != nullptr,
                    ink.getCMYKBG() ? compactList(ink.getCMYKBG(), 6) : "");
        setOrRemove(cfg, key("SCT_SCREEN", i), ink.getScreening() != nullptr,
                    ink.getScreening() ? ink.getScreening() : "");
        setOrRemove(cfg, key("SCT_CALIB", i), ink.getCalibration() != nullptr,
                    ink.getCalibration() ? ink.getCalibration() : "");
        const SColor* create = ink.getCreateColor();
        if (create) {
            snprintf(head, sizeof head, "%ld %ld ", long(create->getComponentCount()),
                     long(create->getLabParams() ? 1 : 0));
            cfg.SetString(key("SCT_CREAT", i).c_str(),
                          (head + compactList(create->getComponents(), 4)).c_str());
            if (create->getType() != 0 || create->getOverprint() != 2 ||
                create->getNeutralDensity() >= 0) {
                snprintf(head, sizeof head, "%ld %ld ", long(create->getType()),
                         long(create->getOverprint()));
                cfg.SetString(key("SCT_CREAX", i).c_str(),
                              (head + compact(create->getNeutralDensity())).c_str());
            }
        } else {
            cfg.Remove(key("SCT_CREAT", i).c_str());
        }
    }
    return true;
}

namespace {

// The ink's own screen angle: its screening text read as degrees (0 without one).
double sctScreenAngle(const SColor& ink) {
    const char* text = ink.getScreening();
    if (!text)
        return 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text && std::isfinite(v) ? v : 0;
}

// The alias, with "Default" and the ink's own name standing for none.
std::string sctScreenAlias(const SColor& ink) {
    const char* alias = ink.getAlias();
    if (!alias || std::strcmp(alias, "Default") == 0 ||
        (ink.getName() && std::strcmp(alias, ink.getName()) == 0))
        return std::string();
    return alias;
}

bool sctOwnScreen(const SColor& ink) {
    return ink.getOutput() != kOutputIgnore && sctScreenAlias(ink).empty();
}

// Every ink of a meets its namesake in b.
bool sctScreenedLike(const SColTable& a, const SColTable& b) {
    for (int i = 0; i < a.getCount(); ++i) {
        const SColor* ink = a.at(i);
        const SColor* other = ink->getName() ? b.find(ink->getName()) : nullptr;
        if (!other || sctScreenAlias(*ink) != sctScreenAlias(*other) ||
            sctOwnScreen(*ink) != sctOwnScreen(*other))
            return false;
        if (sctOwnScreen(*ink) &&
            std::fabs(sctScreenAngle(*ink) - sctScreenAngle(*other)) > 0.1)
            return false;
    }
    return true;
}

} // namespace

bool SColTable::sameScreening(const SColTable& other) const {
    return sctScreenedLike(*this, other) && sctScreenedLike(other, *this);
}
