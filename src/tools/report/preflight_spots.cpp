// The document-wide spot colour checks of a preflight run, after all pages: the number of spot
// inks, inks whose alias names another ink, and spot colours defined more than once.
#include "tools/report/preflight_maker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_cspace_set.h"

namespace {

// The match is exact and case-sensitive, so "black" still counts as a spot name. In PDF, "All" and
// "None" are reserved Separation names that stand for no single ink, which is why they are skipped
// along with the process colours.
bool isProcessOrSpecialName(const char* name) {
    static const char* const names[] = {"Cyan", "Magenta", "Yellow", "Black", "All", "None"};
    for (const char* n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

// Two definitions of one spot colour differ: another model, or a value apart by more than
// 0.01 (1 for Lab values).
bool spotDefinitionsDiffer(const SColor& a, const SColor& b) {
    // This has to come first: the loop below indexes both colours with the component count of a.
    if (a.getComponentCount() != b.getComponentCount())
        return true;
    const bool lab = a.getLabParams() != nullptr || b.getLabParams() != nullptr;
    // A Lab colour never equals one without Lab parameters. Past this point both or neither have
    // them, so a single limit suits both sides.
    if ((a.getLabParams() == nullptr) != (b.getLabParams() == nullptr))
        return true;
    const double limit = lab ? 1 : 0.01;
    // A gap equal to the limit still counts as the same colour: Lab 50 against 51 matches, 50
    // against 51.5 differs. Being "the same" does not carry over: 0.500 matches 0.508 and 0.508
    // matches 0.516, yet 0.500 and 0.516 differ.
    for (int i = 0; i < a.getComponentCount(); ++i)
        if (std::fabs(a.getComponent(i) - b.getComponent(i)) > limit)
            return true;
    return false;
}

} // namespace

// Runs three independent checks, each switched off by a severity of 0. The ink table and the
// colour space sets must be filled before the call.
void PreflightMaker::checkDocumentSpots(ReportMessage& scratch) {
    const CheckItem& number = item(kGroupColor, Check::CSpotNumber);
    if (number.severity && number.hasValues()) {
        const bool normal = number.getInt(2) != 0, transparent = number.getInt(3) != 0,
                   dieline = number.getInt(4) != 0;
        // Without an ink table the count is 0 and the comparison still runs, so a check for "not
        // equal 3" reports then too.
        const int l = documentInks ? documentInks->countMatching(normal, normal, transparent, dieline)
                                   : 0;
        const int c = number.getInt(0);
        const bool hasCompare = number.count() >= 2;
        const int compare = hasCompare ? number.getInt(1) : 0;
        const char* relationKey = nullptr;
        // The key doubles as the verdict: null means that the condition does not hold and nothing
        // is reported. With l = 5 and c = 4, compare 3 gives the "greater" key, while compare 2 or
        // an unknown value gives none.
        switch (compare) {
        case 0:
            relationKey = l != c ? "IDS_PDFR_NOTEQUAL" : nullptr;
            break;
        case 1:
            relationKey = l == c ? "IDS_PDFR_EQUAL" : nullptr;
            break;
        case 2:
            relationKey = l < c ? "IDS_PDFR_SMALLER" : nullptr;
            break;
        case 3:
            relationKey = l > c ? "IDS_PDFR_GREATER" : nullptr;
            break;
        default:
            break;
        }
        if (relationKey) {
            // Count 0 with "not equal" or "greater" lists each spot on its objects as well:
            // the total is then information only.
            const int severity = c == 0 && (compare == 0 || compare == 3) ? kSevInfo
                                                                         : number.severity;
            const std::string relation = text(relationKey);
            addDocumentMessage(scratch, kGroupColor, Check::CSpotNumber, severity,
                               format("IDS_PDFR_COLOR_SPOT_NUMSEPS", {l, relation.c_str(), c}));
        }
    }

    const CheckItem& conflict = item(kGroupColor, Check::CSpotConflict);
    if (conflict.severity && documentInks) {
        for (int i = 0; i < documentInks->getCount(); ++i) {
            const SColor* ink = documentInks->at(i);
            const char* alias = ink ? ink->getAlias() : nullptr;
            // An alias equal to the ink's own name is no conflict, nor is one that names no ink of
            // the table. Two inks that name each other give two messages, one from each side. The
            // null tests must stay ahead of strcmp.
            if (!alias || !ink->getName() || std::strcmp(alias, ink->getName()) == 0 ||
                !documentInks->contains(alias))
                continue;
            addDocumentMessage(scratch, kGroupColor, Check::CSpotConflict, conflict.severity,
                               format("IDS_PDFR_COLOR_SPOT_CONFLICTS", {ink->getName(), alias}));
        }
    }

    const CheckItem& multiple = item(kGroupColor, Check::CSpotMultiple);
    // Pages are counted from 0, so index pageCount_ is the entry behind the last page's. A
    // non-empty colorSpaceSets therefore needs at least pageCount_ + 1 entries.
    PDFCSpaceSet* spaces =
        colorSpaceSets.empty() ? nullptr : colorSpaceSets[static_cast<size_t>(pageCount_)].get();
    if (multiple.severity && spaces && spaces->count() > 1) {
        // One definition per Separation space; a name seen again with another definition is
        // reported once.
        std::vector<std::unique_ptr<SColor>> seen;
        std::vector<std::string> reported;
        for (int i = 0; i < spaces->count(); ++i) {
            PDFCSpace* space = spaces->space(i);
            if (!space || space->kind() != PDFCSpace::kSeparation)
                continue;
            // A Separation space has just one colorant, so only the first name is read; the array
            // has room for any kind of space.
            ASAtom names[PDFCSpace::kMaxComponents] = {};
            if (!space->getColorants(names) || names[0] == ASAtomNull)
                continue;
            const char* name = ASAtomGetString(names[0]);
            if (!name || isProcessOrSpecialName(name))
                continue;
            auto definition = std::make_unique<SColor>(name, kColorNormal, *space, -1.0);
            // The new definition is held against each earlier one of the same name until one
            // differs. The break then ends the search, so a space causes at most one message.
            for (const auto& earlier : seen) {
                if (std::strcmp(earlier->getName(), name) != 0 ||
                    !spotDefinitionsDiffer(*earlier, *definition))
                    continue;
                bool already = false;
                for (const auto& r : reported)
                    already = already || r == name;
                if (!already) {
                    reported.emplace_back(name);
                    addDocumentMessage(scratch, kGroupColor, Check::CSpotMultiple,
                                       multiple.severity,
                                       format("IDS_PDFR_COLOR_SPOT_MULTIPLE", {name}));
                }
                break;
            }
            // Stored even when it matched or was reported, so that later spaces are compared with
            // each variant met so far.
            seen.push_back(std::move(definition));
        }
    }
}
