// The spot-colour model's side of the multicolour analysis page: starting and dropping the
// analysis over the engine's rows, the options that recompute the recipes, the press-profile
// choice, the preview colours, and Apply, which hands the marked recipes to the engine and runs.
#include "base/config_file.h"
#include "settings/spot_data.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/any_info.h"
#include "color/cs_index_card.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/cos/color_math.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/profile_services.h"
#include "settings/spot_handler.h"
#include "toolui/ink_set_names.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// The message of a model without what an analysis needs.
constexpr uint16_t kMulticolorNotReady = 52;

// An alias disqualifies a row even when it has Lab values; a null alias and an empty one both
// count as no alias.
bool mcRowHasLab(const SColor& c) {
    return c.hasLab() && !(c.getAlias() && *c.getAlias());
}

} // namespace

// A non-empty "SpotICC" setting wins. If the settings object, the key or its text is missing, the
// default CMYK profile path is used, and the result is an empty string when that is null too.
std::string SpotData::GetSpotProfile() const {
    const char* stored = nullptr;
    if (ConfigFile* settings = GlobalSettings();
        settings && settings->GetString("SpotICC", &stored) == ConfigFile::kOk && stored && *stored)
        return stored;
    const char* cmyk = GetDefaultCMYKProfilePath();
    return cmyk ? cmyk : "";
}

// Sources are collected before the profile is loaded, and recipes are computed only once it has
// loaded. The model needs document, context and engine; without all three it returns false before
// touching the analysis.
bool SpotData::StartAnalysis() {
    if (!doc_ || !context_ || !engine_) {
        if (context_ && context_->info())
            context_->info()->addMessage(kInfoError, kMulticolorNotReady, "", kInfoMergeEqual);
        ShowMessages({});
        return false;
    }
    // The size asked for is at least 1 even when the engine has no rows. Null rows are skipped, so
    // an index in this table need not match the engine's; ApplyMulticolor therefore pairs rows by
    // name.
    SColTable rows(std::max(engine_->rowCount(), 1));
    for (int i = 0; i < engine_->rowCount(); ++i)
        if (const SColor* c = engine_->rowColor(i))
            rows.add(std::make_unique<SColor>(*c, false));
    analysis_.CollectSources(rows);
    AnyInfo* info = context_->info();
    const std::string profile = GetSpotProfile();
    bool ok = analysis_.LoadProfile(profile.c_str(), DBG::tempFolder().c_str(), info);
    // The general conversion error is added only if no error is in the list yet, so a more
    // specific one stays the one shown.
    if (!ok && info && !info->hasErrors())
        info->addMessage(kInfoError, MulticolorAnalysis::kConversionError, profile.c_str(),
                         kInfoMergeEqual);
    // Every row whatever its mark; a recipe over these inks already is kept.
    if (ok)
        ok = analysis_.Convert({.forward = true, .backward = true, .force = true}, info);
    reportConversion(ok, MulticolorAnalysis::SumLine::Message);
    // The card is made once and kept for later analyses. It is stored only if its profile opens;
    // otherwise LabToRGB uses the plain conversion and the next start tries again.
    if (!displayCard_) {
        auto card = ObjRef<CS_IndexCard>::adopt(
            new CS_IndexCard(PDFCSpace::kLab, 3, PDFCSpace::kDeviceRGB, 3, CS_IndexCard::kAbsolute,
                             CS_IndexCard::kNoOptions));
        if (card->openBuiltInProfile() == 0)
            displayCard_ = card;
    }
    return ok;
}

void SpotData::reportConversion(bool ok, MulticolorAnalysis::SumLine line) {
    if (ok)
        analysis_.ReportDifferenceSum(context_, line);
    else
        ShowMessages({.clearList = true});
}

void SpotData::ReleaseAnalysis() {
    analysis_.FreeTables();
}

// When the card converts the colour, rgb is filled with clamped values even if the result is
// false, so false can also mean "shown only approximately". A channel of 1.02 would be stored as 1
// and give false. Without a card, or when its transform fails, the plain conversion supplies both
// rgb and the result.
bool SpotData::LabToRGB(const double lab[3], double rgb[3]) const {
    if (displayCard_) {
        double out[CS_IndexCard::kMaxColorComponents] = {};
        double in[3] = {lab[0], lab[1], lab[2]};
        if (displayCard_->transformColor(in, out) == 0) {
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                inside = inside && out[k] >= 0 && out[k] <= 1;
                rgb[k] = std::clamp(out[k], 0.0, 1.0);
            }
            // The colour module clamps what it hands out, so its values cannot tell a colour
            // outside the screen; the display profile is the built-in sRGB one, whose plain
            // conversion can.
            double plain[3];
            // Only the return code matters here; the values in plain are dropped and rgb keeps the
            // card's colour.
            return inside && labToRgb(lab, plain) == 0;
        }
    }
    return labToRgb(lab, rgb) == 0;
}

// Out-of-range indexes are clamped, so -1 becomes 0 and 7 becomes 3. The new intent stays set even
// if the conversion fails.
bool SpotData::SetRenderingIntent(int index) {
    analysis_.intent = std::clamp(index, 0, 3);
    const bool ok =
        analysis_.Convert({.forward = true, .backward = true, .all = true, .force = true},
                          context_ ? context_->info() : nullptr);
    reportConversion(ok, MulticolorAnalysis::SumLine::Message);
    return ok;
}

// Passing the current intent back in recomputes every recipe with the new flag and reports the
// outcome in the same way.
bool SpotData::SetBlackPointCompensation(bool on) {
    analysis_.blackPointCompensation = on;
    return SetRenderingIntent(analysis_.intent);
}

// Limits the count to 2 to 5, so 1 becomes 2 and 9 becomes 5. Nothing is recomputed here; existing
// recipes stay until another call converts.
void SpotData::SetSeparations(int count) {
    analysis_.maxInks = std::clamp(count, 2, 5);
}

// Without Shown, a success goes to the status line and a failure opens no message, leaving the
// return value to tell the caller.
bool SpotData::SetPressProfile(const char* path, ProfileMessages messages) {
    const bool showMessages = messages == ProfileMessages::Shown;
    AnyInfo* info = context_ ? context_->info() : nullptr;
    const bool ok = analysis_.SetProfile(path, DBG::tempFolder().c_str(), info);
    if (ok)
        analysis_.ReportDifferenceSum(context_, showMessages ? MulticolorAnalysis::SumLine::Message
                                                             : MulticolorAnalysis::SumLine::Status);
    else if (showMessages)
        ShowMessages({.clearList = true});
    return ok;
}

// A single path is set directly with no comparison; any other count, including an empty list, goes
// to ChooseBestProfile.
bool SpotData::ChoosePressProfile(const std::vector<std::string>& paths) {
    if (paths.size() == 1)
        return SetPressProfile(paths[0].c_str(), ProfileMessages::Shown);
    std::string chosen;
    const bool ok =
        analysis_.ChooseBestProfile(paths, DBG::tempFolder().c_str(), context_, &chosen);
    if (!ok)
        ShowMessages({});
    return ok;
}

// Only the backward step runs, limited to the given rows, and the new sum goes to the status line
// rather than a message.
bool SpotData::RecomputeRows(int first, int last) {
    const bool ok =
        analysis_.Convert({.backward = true, .first = first, .last = last, .force = true},
                          context_ ? context_->info() : nullptr);
    reportConversion(ok, MulticolorAnalysis::SumLine::Status);
    return ok;
}

// Rows::All forces the conversion; any other choice runs the same steps unforced.
bool SpotData::ResetMulticolor(MulticolorAnalysis::Rows rows) {
    const bool ok = analysis_.Convert({.forward = true,
                                       .backward = true,
                                       .all = true,
                                       .force = rows == MulticolorAnalysis::Rows::All},
                                      context_ ? context_->info() : nullptr);
    reportConversion(ok, MulticolorAnalysis::SumLine::Message);
    return ok;
}

bool SpotData::OptimizeMulticolor(MulticolorAnalysis::Rows rows) {
    const bool ok = analysis_.Optimize(rows, context_ ? context_->info() : nullptr);
    reportConversion(ok, MulticolorAnalysis::SumLine::Message);
    return ok;
}

bool SpotData::ApplyMulticolor() {
    if (!doc_ || !context_ || !engine_ || !CanRun()) {
        ShowMessages({});
        return false;
    }
    SColTable* results = analysis_.results();
    SColTable* sources = analysis_.sources();
    // With no result table there is nothing to apply, which counts as success, and the engine is
    // not run.
    if (!results)
        return true;
    // Recipes replace whatever tint tables the colours had cached.
    results->clearTintTables();
    // The containers of the recipes on the output press, for the engine's run to read.
    if (spotContainer)
        writeSpotColorContainer(*results, (GetICCProfileFolder() + "SpotcolorContainer/").c_str(),
                                analysis_.profilePath().c_str(), analysis_.profileInks(),
                                context_->info(), analysis_.EffectiveIntent());
    for (int i = 0; i < engine_->rowCount(); ++i) {
        SColor* c = engine_->rowColor(i);
        if (!c)
            continue;
        // Each row starts as a separation; only one with a matching recipe marked for process
        // output is switched below.
        c->setOutput(kOutputSeparate);
        const SColor* recipe =
            mcRowHasLab(*c) && c->getName() ? results->find(c->getName()) : nullptr;
        if (!recipe || recipe->getOutput() != kOutputProcess)
            continue;
        // The recipe is an edit of the ink: it belongs to the tool's own table from now on.
        engine_->makeLocal(i);
        // The row is fetched again because makeLocal may have put another object in its place. The
        // name is copied since it is still needed after copyValues has overwritten the colour.
        c = engine_->rowColor(i);
        const std::string name = c->getName();
        c->copyValues(*results->find(name.c_str()));
        // Set after copyValues so that the copied values cannot override it, and before
        // colorChanged so that the engine is told of the finished row.
        c->setOutput(kOutputProcess);
        engine_->colorChanged(i);
        // An applied recipe leaves both tables, because the report pairs results and sources by
        // index. The removal has to follow the copy, which reads from the table entry.
        results->remove(name.c_str());
        if (sources)
            sources->remove(name.c_str());
    }
    // Set even if no row took a recipe. The rows are already changed at this point, and a failing
    // run does not restore them here.
    localTableChanged_ = true;
    return Run(nullptr, nullptr, nullptr, FileRange::AllPages, RunKind::Multicolor);
}
