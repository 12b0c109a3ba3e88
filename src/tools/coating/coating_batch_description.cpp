/*
 * Turns a coating batch record into the text of the host's batch list: the ink and amount, then
 * full page or the object kinds, then the spread unless it is zero. A BatchDescriptionWriter
 * gathers the lines in the caller's buffer. The length unit arrives with the record; a separate
 * function reads it from the host.
 */
#include "tools/coating/coating_batch_description.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "fpsdk/calls.h"
#include "toolui/batch_description.h"
#include "toolui/tool_environment.h"

namespace {

struct CoatUnit {
    double factor;
    const char* suffix;
};

// The factors turn points into the unit: a spread of 2 under preference 1 is 2 * 0.35278, shown as
// 0.71 mm. Preference 3 and unlisted values stay in points.
CoatUnit coatUnitOf(int32_t preference) {
    switch (preference - 1) {
    case 0:
        return {0.35277777777777775, " mm "};
    case 1:
        return {0.035277777777777776, " cm "};
    case 3:
        return {1.0 / 72.0, " inch "};
    case 4:
        return {352.77777777777777, ""};
    default:
        return {1.0, " pt "};
    }
}

} // namespace

char* DescribeCoatingParams(const CoatingBatchDescription& p, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return nullptr;
    BatchDescriptionWriter out(buffer, size);
    char number[64];
    std::snprintf(number, sizeof number, " %.1f%%", p.amount * 100);
    out.line(AppText("IDS_STAT_COLOR") + ": " + (p.ink.empty() ? AppText("IDS_CMM_NONE") : p.ink) +
             number);
    if (p.fullPage) {
        out.line(AppText("IDS_STAT_FULL_PAGE"));
    } else {
        static const struct {
            int32_t bits;
            const char* key;
        } kKinds[] = {{2, "IDS_STAT_TEXT"},   {1, "IDS_STAT_GRAPHIC"}, {64, "IDS_STAT_BITMAP"},
                      {32, "IDS_STAT_IMAGE"}, {24, "IDS_STAT_BLEND"},  {2048, "IDS_STAT_BACKGROUND"}};
        std::string line;
        int inLine = 0;
        for (const auto& k : kKinds) {
            if ((p.flags & k.bits) == 0)
                continue;
            // Three kinds fill a line: with text, graphic, bitmap and image set, image starts the
            // second one.
            if (inLine == 3) {
                out.line(line);
                line.clear();
                inLine = 0;
            }
            line += (inLine ? " / " : "") + AppText(k.key);
            ++inLine;
        }
        if (inLine)
            out.line(line);
    }
    if (p.spread != 0) {
        const CoatUnit unit = coatUnitOf(p.unitPreference);
        std::snprintf(number, sizeof number, "%.2f", p.spread * unit.factor);
        out.line(AppText("IDS_STAT_SPREAD") + ": " + number + unit.suffix +
                 AppText(p.roundJoins ? "IDS_STAT_ROUND" : "IDS_STAT_MITER"));
    }
    return out.finish();
}

int32_t CoatingUnitPreference() {
    int32_t value = 0;
    // A host exception ends in the handler, so the answer is then 0, which means points.
    DURING
    value = AVAppGetNamedValue("KRVSSCVhUnit", 0);
    HANDLER
    value = 0;
    END_HANDLER
    return value;
}
