// The multicolour analysis: conversions through the colour module, colour differences, the
// grid search and the choice of the best profile.
#include "settings/multicolor_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "color/cs_index_card.h"
#include "color/profile_inspection.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/color_math.h"
#include "pdf/doc/profile_services.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

// The result points into path, so it is valid only while that string lives unchanged. "C:\a\b.icc"
// gives "b.icc"; a path that ends in a separator gives an empty name.
const char* mcFileName(const std::string& path) {
    const char* name = path.c_str();
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':')
            name = c + 1;
    return name;
}

// The run's own string table wins; a missing table or an empty entry falls back to AppText.
std::string mcText(ToolRunContext* context, const char* key) {
    if (context && context->stringTable()) {
        const std::wstring text = context->stringTable()->Lookup(key);
        if (!text.empty())
            return wideToUtf8(text);
    }
    return AppText(key);
}

} // namespace

MulticolorAnalysis::MulticolorAnalysis() = default;

// The tables are held by unique_ptr, so each one present is duplicated. The copy can then be
// converted or sorted without touching the original; a missing table stays missing.
MulticolorAnalysis::MulticolorAnalysis(const MulticolorAnalysis& other)
    : lowerLimit(other.lowerLimit), upperLimit(other.upperLimit), lowCut(other.lowCut),
      highCut(other.highCut), intent(other.intent),
      blackPointCompensation(other.blackPointCompensation), wholePercent(other.wholePercent),
      useCIEDE2000(other.useCIEDE2000), maxInks(other.maxInks), sortOrder(other.sortOrder),
      profilePath_(other.profilePath_), description_(other.description_) {
    if (other.source_)
        source_ = std::make_unique<SColTable>(*other.source_);
    if (other.result_)
        result_ = std::make_unique<SColTable>(*other.result_);
    if (other.profileInks_)
        profileInks_ = std::make_unique<SColTable>(*other.profileInks_);
}

MulticolorAnalysis::~MulticolorAnalysis() = default;

double MulticolorAnalysis::CIE76(const double a[3], const double b[3]) {
    return deltaE76(a, b);
}

double MulticolorAnalysis::CIEDE2000(const double lab1[3], const double lab2[3]) {
    return ciede2000InDegrees(lab1, lab2);
}

// Sorting, counting and the grid search all measure through here, so changing useCIEDE2000 changes
// the order, the counts and the inks chosen.
double MulticolorAnalysis::distance(const double color[3], const double other[3]) const {
    return useCIEDE2000 ? CIEDE2000(color, other) : CIE76(color, other);
}

// Out-of-range intents are clamped first. With black point compensation 1 to 3 become 6 to 8,
// while 0 stays 0 because the compensation is ignored for it.
int MulticolorAnalysis::EffectiveIntent() const {
    const int i = std::clamp(intent, 0, 3);
    return blackPointCompensation && i > 0 ? i + 5 : i;
}

bool MulticolorAnalysis::isCMYKOutput() const {
    return profileInks_ && profileInks_->isProcessCMYK();
}

// A CMYK profile counts as 4 channels whatever the size of its ink table. Without a profile the
// answer is 0.
int MulticolorAnalysis::channelCount() const {
    return isCMYKOutput() ? 4 : profileInks_ ? profileInks_->getCount() : 0;
}

void MulticolorAnalysis::FreeTables() {
    source_.reset();
    result_.reset();
    profileInks_.reset();
}

// Rows without Lab and rows with an alias are left out, so row numbers here can differ from those
// in rows. The old result must go because source_ and result_ are paired by row number.
void MulticolorAnalysis::CollectSources(const SColTable& rows) {
    result_.reset();
    source_ = std::make_unique<SColTable>(std::max(rows.getCount(), 1));
    for (int i = 0; i < rows.getCount(); ++i) {
        const SColor* c = rows.at(i);
        if (!c || !c->hasLab() || (c->getAlias() && *c->getAlias()))
            continue;
        auto copy = std::make_unique<SColor>(*c, false);
        // Copies start unmarked: kOutputProcess is the mark that Convert without force and
        // Optimize without Rows::All look for.
        copy->setOutput(kOutputSeparate);
        source_->add(std::move(copy));
    }
}

// The path and ink table are replaced even when loading fails, and a failure also drops the
// result. On success an existing result_ stays and still holds values from before, so Convert has
// to follow, as in SetProfile.
bool MulticolorAnalysis::LoadProfile(const char* path, const char* tempFolder, AnyInfo* info) {
    profileInks_ = std::make_unique<SColTable>(12);
    description_.clear();
    profilePath_ = path ? path : "";
    const bool ok = !profilePath_.empty() &&
                    fillInksFromProfile(*profileInks_, profilePath_.c_str(), tempFolder, info) &&
                    profileInks_->getCount() > 0;
    if (!ok) {
        result_.reset();
        return false;
    }
    char desc[256] = {};
    if (readICCProfileDesc(profilePath_.c_str(), nullptr, 0, desc, nullptr) && desc[0])
        description_ = desc;
    else
        description_ = mcFileName(profilePath_);
    return true;
}

// Rounding comes before the cuts and can push a value over one. With lowCut 0.02, 0.024 becomes
// 0.02 and then 0 if wholePercent is set; otherwise it stays 0.024.
double MulticolorAnalysis::cutValue(double v) const {
    if (wholePercent)
        v = std::round(v * 100) / 100;
    if (v <= lowCut)
        return 0;
    if (v >= highCut)
        return 1;
    return v;
}

// Forward turns each source Lab into profile inks; backward turns those inks into the Lab the
// profile gives for them, which GetColorDifference compares with the source. Without sources or a
// loaded profile nothing is converted and the answer is still true.
bool MulticolorAnalysis::Convert(const Conversion& run, AnyInfo* info) {
    const bool forward = run.forward, backward = run.backward, all = run.all, force = run.force;
    int first = run.first, last = run.last;
    bool ok = true;
    if (source_ && profileInks_ && profileInks_->getCount() > 0) {
        // Starting as a copy of the source gives the result the same rows in the same order, which
        // the pairing by index needs.
        if (!result_)
            result_ = std::make_unique<SColTable>(*source_);
        const int n = result_->getCount();
        // An index outside the table means its first or last row, so -1 for both converts
        // everything. An empty table gives last = -1, and the first <= last tests skip the work.
        if (first < 0 || first >= n)
            first = 0;
        if (last < 0 || last >= n)
            last = n - 1;
        const bool cmyk = isCMYKOutput();
        const int channels = channelCount();
        if (forward && first <= last) {
            CS_IndexCard card(5, 3, cmyk ? 0 : 9, channels, EffectiveIntent(), 0);
            ok = card.openProfile(profilePath_.c_str()) == 0;
            for (int i = first; i <= last && ok; ++i) {
                SColor* r = result_->at(i);
                const bool marked = r->getOutput() == kOutputProcess;
                // A row must be forced or marked. Unless all is set, it must also still be Lab or
                // not fit the profile's inks, so rows already separated for this profile keep
                // their values.
                if (!(force || marked) ||
                    !(all || r->IsLab() || !r->matchesModel(channels, profileInks_.get())))
                    continue;
                double lab[3];
                double out[CS_IndexCard::kMaxColorComponents] = {};
                // Lab is read from the source, not from the result, so repeated conversions do not
                // build up losses.
                ok = source_->at(i)->getLab(lab) && card.transformColor(lab, out) == 0;
                if (!ok)
                    break;
                // The cuts are applied before the inks are stored, so the backward step measures
                // the colour of the values after cutting.
                for (int k = 0; k < channels; ++k)
                    out[k] = cutValue(out[k]);
                if (cmyk)
                    r->setCMYK(out);
                else
                    r->setDevN(out, profileInks_.get());
            }
        }
        if (ok && backward && first <= last) {
            // The colour space pairs are swapped against the forward card, and the intent is 0
            // here whatever EffectiveIntent gives.
            CS_IndexCard card(cmyk ? 0 : 9, channels, 5, 3, 0, 0);
            ok = card.openProfile(profilePath_.c_str()) == 0;
            for (int i = first; i <= last && ok; ++i) {
                SColor* r = result_->at(i);
                if (!force && r->getOutput() != kOutputProcess)
                    continue;
                double lab[3];
                ok = card.transformColor(r->getComponents(), lab) == 0;
                if (ok)
                    r->setLabValue(lab);
            }
        }
        // Rows converted before the failure keep their new values, and the sort is skipped.
        if (!ok) {
            if (info)
                info->addMessage(kInfoError, kConversionError, profilePath_.c_str(),
                                 kInfoMergeEqual);
            return false;
        }
    }
    // Sorting moves rows in both tables, so row numbers a caller held before Convert may name
    // other colours afterwards.
    if (sortOrder != 0)
        SortByDifference(sortOrder);
    return true;
}

// A missing row or a missing Lab value answers 0, so CountDifferences treats such a row as a
// perfect match.
double MulticolorAnalysis::GetColorDifference(int row) const {
    if (!source_ || !result_ || row < 0 || row >= source_->getCount() ||
        row >= result_->getCount())
        return 0;
    double a[3], b[3];
    if (!source_->at(row)->getLab(a) || !result_->at(row)->getLab(b))
        return 0;
    return distance(a, b);
}

// Order 1 puts the smallest difference first, 2 the largest, and 0 restores the colour order. The
// order is remembered for the next Convert or Optimize, but falls back to 0 when either table is
// missing.
void MulticolorAnalysis::SortByDifference(int order) {
    sortOrder = source_ && result_ ? order : 0;
    if (!source_ || !result_)
        return;
    const int n = std::min(source_->getCount(), result_->getCount());
    if (order == 0) {
        // Both tables in the colour order of the source table.
        std::vector<std::string> names;
        SColTable sorted(*source_);
        sorted.sort();
        // Rows are matched by name and swapped into place in both tables. With B, C, A and the
        // sorted order A, B, C, the first pass gives A, C, B and the second A, B, C. Searching
        // from i leaves placed rows alone, so a repeated name takes the next row that has it.
        for (int i = 0; i < sorted.getCount(); ++i) {
            const char* name = sorted.at(i)->getName();
            for (int j = i; j < n; ++j) {
                const char* at = source_->at(j)->getName();
                if (name && at && std::strcmp(name, at) == 0) {
                    source_->swap(i, j);
                    result_->swap(i, j);
                    break;
                }
            }
        }
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        double d = GetColorDifference(i);
        for (int j = i + 1; j < n; ++j) {
            const double e = GetColorDifference(j);
            // Each swap moves both tables so that the pairs stay together, and d must follow
            // because row i now holds the other colour. Differences 3, 1, 2 in order 1 become 1,
            // 3, 2 and then 1, 2, 3.
            if ((order == 1 && d > e) || (order == 2 && d < e)) {
                source_->swap(i, j);
                result_->swap(i, j);
                d = e;
            }
        }
    }
}

// Both limits are exclusive: with limits 2 and 5, differences of 2, 4, 5 and 7 give one bad, two
// middling and a sum of 18. The returned table still belongs to this object; null means no result,
// with zero counts.
const SColTable* MulticolorAnalysis::CountDifferences(int& bad, int& middling, double& sum) const {
    bad = middling = 0;
    sum = 0;
    if (!result_)
        return nullptr;
    for (int i = 0; i < result_->getCount(); ++i) {
        const double x = GetColorDifference(i);
        if (x > upperLimit)
            ++bad;
        else if (x > lowerLimit)
            ++middling;
        sum += x;
    }
    return result_.get();
}

// The format comes from a string table and goes to snprintf, so its conversions are checked
// against the arguments first. "%.1f, %d, %d" yields the kinds "fdd" and passes; a mismatch gives
// an empty string.
std::string MulticolorAnalysis::DifferenceSumText(const std::string& format) const {
    int bad = 0, middling = 0;
    double sum = 0;
    CountDifferences(bad, middling, sum);
    // The text must take exactly a number, then two integers.
    size_t pos = 0;
    std::string kinds;
    while ((pos = format.find('%', pos)) != std::string::npos) {
        size_t k = pos + 1;
        if (k < format.size() && format[k] == '%') {
            pos = k + 1;
            continue;
        }
        // A '*' or a length letter such as 'l' is not skipped here. It is taken as the conversion
        // letter and makes the format fail, which matters because '*' would consume an extra
        // argument.
        while (k < format.size() && std::strchr("0123456789.-+ #", format[k]))
            ++k;
        if (k >= format.size())
            return std::string();
        kinds += format[k];
        pos = k + 1;
    }
    auto isFloat = [](char c) { return c == 'f' || c == 'g' || c == 'e'; };
    if (kinds.size() != 3 || !isFloat(kinds[0]) || kinds[1] != 'd' || kinds[2] != 'd')
        return std::string();
    char text[1024];
    std::snprintf(text, sizeof text, format.c_str(), sum, bad, middling);
    return text;
}

void MulticolorAnalysis::ReportDifferenceSum(ToolRunContext* context, SumLine line) const {
    const bool show = line == SumLine::Message;
    if (!context || !context->reportList)
        return;
    const std::string text =
        DifferenceSumText(mcText(context, useCIEDE2000 ? "IDS_Spot_DE00_Sum" : "IDS_Spot_DE76_Sum"));
    // Tested before the list is cleared, so an unusable format leaves the earlier messages
    // standing.
    if (text.empty())
        return;
    if (show)
        context->ClearMessageList();
    context->reportList->AddText(show ? kReportInfo : kReportStatus, utf8ToWide(text).c_str(),
                                 ReportRepeat::Add);
}

// Afterwards Convert without force and Optimize without Rows::All find no rows to work on.
void MulticolorAnalysis::ClearResultMarks() {
    if (result_)
        result_->setAllOutputs(kOutputSeparate);
}

// Answers the index of the nearest combination and stores its Lab and inks in colour. If none is
// closer than 1000, or count is 0, it answers -1 and leaves colour as it was. The first of equal
// candidates wins, and an exact match ends the search.
int MulticolorAnalysis::PickNearest(SColor& colour, const double target[3], int count,
                                    int channels, const uint16_t* combinations,
                                    const uint16_t* labs) const {
    double best = 1000;
    int chosen = -1;
    for (int i = 0; i < count && best > 0; ++i) {
        const uint16_t* v = labs + 3 * i;
        // Maps 0..65535 to 0..100 for the first value and -128..127 for the other two; 32896, for
        // example, is 128 * 257 and gives 0.
        const double lab[3] = {v[0] / 65535.0 * 100, v[1] / 65535.0 * 255 - 128,
                               v[2] / 65535.0 * 255 - 128};
        const double d = distance(lab, target);
        if (d < best) {
            best = d;
            chosen = i;
            colour.setLabValue(lab);
        }
    }
    if (chosen >= 0) {
        double values[SColor::kMaxComponents] = {};
        for (int k = 0; k < channels && k < SColor::kMaxComponents; ++k)
            values[k] = combinations[size_t(chosen) * size_t(channels) + size_t(k)] / 65535.0;
        colour.setComponents(values);
    }
    return chosen;
}

// Refines inks that are already in the result, so rows must have been converted to the current
// profile first. Each row is reduced to its strongest inks, and a grid around their values is
// searched for the Lab nearest the source.
bool MulticolorAnalysis::Optimize(Rows rows, AnyInfo* info) {
    const bool all = rows == Rows::All;
    if (!source_ || !result_ || !profileInks_ || profileInks_->getCount() == 0)
        return false;
    const bool cmyk = isCMYKOutput();
    const int channels = channelCount();
    const int m = std::clamp(maxInks, 2, 5);
    // Room for the largest grid, 11 steps for each of m inks: 121 combinations for 2 inks, 161051
    // for 5. The buffers are allocated once and reused for all rows.
    size_t capacity = 1;
    for (int i = 0; i < m; ++i)
        capacity *= 11;
    CS_IndexCard card(cmyk ? 0 : 9, channels, 5, 3, 0, 0);
    bool ok = card.openProfile(profilePath_.c_str()) == 0;
    std::vector<uint16_t> combos;
    std::vector<uint16_t> labs;
    if (ok) {
        combos.resize(capacity * size_t(channels));
        labs.resize(capacity * 3);
    }
    // With no low cut, 0.01 still keeps unused inks from taking one of the m places.
    const double cut = lowCut > 0 ? lowCut : 0.01;
    const int n = std::min(source_->getCount(), result_->getCount());
    for (int row = 0; row < n && ok; ++row) {
        SColor* r = result_->at(row);
        if (!all && r->getOutput() != kOutputProcess)
            continue;
        double target[3];
        if (!source_->at(row)->getLab(target))
            continue;
        // At most m inks: the largest values at or above the cut, in hundredths.
        std::vector<double> values(size_t(channels), 0);
        for (int k = 0; k < channels; ++k)
            values[size_t(k)] = r->getComponent(k);
        std::vector<int> order(static_cast<size_t>(channels));
        for (int k = 0; k < channels; ++k)
            order[size_t(k)] = k;
        // The stable sort keeps equal inks in channel order, so the choice between them is
        // repeatable.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return values[size_t(a)] > values[size_t(b)]; });
        std::vector<int> kept;
        for (int k : order)
            if (int(kept.size()) < m && values[size_t(k)] >= cut)
                kept.push_back(k);
        std::vector<double> current(size_t(channels), 0);
        for (int k : kept)
            current[size_t(k)] = std::round(values[size_t(k)] * 100) / 100;
        r->setComponents(current.data());
        if (kept.empty())
            continue;
        // Each pass centres on the best values of the one before, with steps of 0.03, 0.02 and
        // then 0.01. An ink at 0.40 is first tried from 0.25 to 0.55, and over the three passes it
        // can move by up to 0.30.
        for (double half : {0.15, 0.10, 0.05}) {
            // Each kept ink from value - half to value + half in 10 steps, within 0..1.
            std::vector<std::vector<double>> steps;
            for (int k : kept) {
                std::vector<double> s;
                for (int t = 0; t <= 10; ++t) {
                    const double v = current[size_t(k)] - half + t * (2 * half / 10);
                    // The small tolerance saves values that rounding has put just outside the
                    // range. Near an edge fewer steps remain: 0.05 with half 0.15 leaves seven,
                    // 0.02 to 0.20.
                    if (v >= -1e-9 && v <= 1 + 1e-9)
                        s.push_back(std::clamp(v, 0.0, 1.0));
                }
                steps.push_back(s);
            }
            size_t count = 0;
            std::vector<size_t> index(kept.size(), 0);
            bool done = false;
            for (const auto& s : steps)
                done = done || s.empty();
            // Counts like an odometer: index[0] runs fastest, and a wheel that reaches its end
            // returns to 0 and advances the next. The grid is complete when the last one rolls
            // over, so 11 and 7 steps give 77 combinations. Inks not kept stay 0.
            while (!done && count < capacity) {
                uint16_t* c = combos.data() + count * size_t(channels);
                std::fill(c, c + channels, 0);
                for (size_t j = 0; j < kept.size(); ++j)
                    c[kept[j]] = uint16_t(std::lround(steps[j][index[j]] * 65535));
                ++count;
                size_t j = 0;
                while (j < kept.size() && ++index[j] == steps[j].size())
                    index[j++] = 0;
                done = j == kept.size();
            }
            // The whole grid is converted in one call; labs then holds three values per
            // combination, in the same order as combos.
            ok = card.transformBuffer16(int(count), 1, combos.data(), labs.data()) == 0;
            if (!ok)
                break;
            PickNearest(*r, target, int(count), channels, combos.data(), labs.data());
            // PickNearest has written the winner into the row, and reading it back makes it the
            // centre of the next, finer pass.
            for (int k = 0; k < channels; ++k)
                current[size_t(k)] = r->getComponent(k);
        }
    }
    if (!ok) {
        if (info)
            info->addMessage(kInfoError, kConversionError, profilePath_.c_str(), kInfoMergeEqual);
        return false;
    }
    if (sortOrder != 0)
        SortByDifference(sortOrder);
    return true;
}

// The setting is stored before the profile is loaded, so it keeps the path even if loading fails.
// A loaded profile converts every row both ways, replacing separations made for another one.
bool MulticolorAnalysis::SetProfile(const char* path, const char* tempFolder, AnyInfo* info) {
    if (ConfigFile* settings = GlobalSettings())
        settings->SetString("SpotICC", path ? path : "");
    if (!LoadProfile(path, tempFolder, info))
        return false;
    return Convert({.forward = true, .backward = true, .all = true, .force = true}, info);
}

// An empty list answers true and changes nothing. A single path is applied without a comparison
// and reported as chosen even if it fails.
bool MulticolorAnalysis::ChooseBestProfile(const std::vector<std::string>& paths,
                                           const char* tempFolder, ToolRunContext* context,
                                           std::string* chosen) {
    AnyInfo* info = context ? context->info() : nullptr;
    if (paths.size() == 1) {
        if (chosen)
            *chosen = paths[0];
        return SetProfile(paths[0].c_str(), tempFolder, info);
    }
    if (paths.empty())
        return true;
    std::unique_ptr<AnyAbort> abort(context ? context->CreateAbort() : nullptr);
    std::unique_ptr<AnyProgress> progress(context ? context->CreateProgress() : nullptr);
    if (context)
        context->ClearMessageList();
    const int32_t begin = progress ? progress->spanBegin : 0;
    const int32_t end = progress ? progress->spanEnd : 100;
    bool result = true;
    int best = -1, bestBad = 0, bestMiddling = 0;
    double bestSum = 0;
    const int count = int(paths.size());
    // An abort is noticed between profiles only. The best one tried so far is still applied, and
    // the abort itself does not make the answer false.
    for (int i = 0; i < count && !(abort && abort->isAborted()); ++i) {
        if (context && context->reportList)
            context->reportList->AddNarrowText(kReportInfo, mcFileName(paths[size_t(i)]),
                                               ReportRepeat::Add);
        if (progress) {
            // Each profile gets an equal share of the span: with 0 to 100 and four paths, the
            // second runs from 25 to 50.
            progress->spanBegin = begin + (end - begin) * i / count;
            progress->spanEnd = begin + (end - begin) * (i + 1) / count;
        }
        if (!SetProfile(paths[size_t(i)].c_str(), tempFolder, info)) {
            // One failing profile makes the final answer false, but the others are still compared,
            // so false can come with a valid choice.
            result = false;
            continue;
        }
        int bad = 0, middling = 0;
        double sum = 0;
        CountDifferences(bad, middling, sum);
        // Fewest bad colours decides, then fewest middling, then the smaller sum: 2 bad with a sum
        // of 40 beats 3 bad with a sum of 10. On a full tie the earlier path stays.
        if (best < 0 || bad < bestBad || (bad == bestBad && middling < bestMiddling) ||
            (bad == bestBad && middling == bestMiddling && sum < bestSum)) {
            best = i;
            bestBad = bad;
            bestMiddling = middling;
            bestSum = sum;
        }
    }
    if (best >= 0) {
        if (context && context->reportList)
            context->reportList->AddNarrowText(kReportResult, mcFileName(paths[size_t(best)]),
                                               ReportRepeat::Add);
        // The tables and the setting hold the last profile tried, so the winner is loaded and
        // converted again. If no profile worked, chosen is left untouched.
        SetProfile(paths[size_t(best)].c_str(), tempFolder, info);
        if (chosen)
            *chosen = paths[size_t(best)];
    }
    return result;
}
