// Ink-set profiles, conversions and names.
#include "toolui/ink_set_names.h"

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/fp_string_table.h"
#include "base/text_convert.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/profile_services.h"
#include "toolui/dialog_data.h"
#include "toolui/settings_file.h"
#include "toolui/tool_run_context.h"

namespace {

// The user's own copy wins; a fresh installation finds the plug-in's built-in one.
const char* inkSetProfile(const char* relative) {
    // The looked-up path is a temporary string, so its text moves to the shared buffer before the
    // return. Another use of that buffer may overwrite it, which is why callers here copy the
    // result into a std::string.
    return CopyToTextBuffer(ProfileLookup().find(relative).c_str());
}

constexpr uint16_t kMsgProfileMissing = 52;

// Common end of both conversions: checks that the output and source profiles exist, then converts
// the table. A null `colorants` stands for CMYK.
bool inkSetConvert(SColTable& inks, const std::string& output, int channels,
                   const SColTable* colorants, int option, ToolRunContext* context) {
    // Takes the messages when there is no context; they are then dropped on return.
    AnyInfo own;
    AnyInfo* info = context ? context->info() : &own;
    const std::string source = GetDefaultCMYKProfilePath();
    // A missing built-in profile is said by its path, not only by a false answer.
    for (const std::string* profile : {&output, &source}) {
        // The first missing profile ends the call with one error message, before any ink is
        // changed.
        if (!FilePath(profile->c_str()).exists()) {
            info->addMessage(kInfoError, kMsgProfileMissing, profile->c_str(), kInfoMergeEqual);
            return false;
        }
    }
    // Any option other than 0 has RGB and Lab colours converted as well; 0 keeps them.
    return convertSpotColorsToProfile(
        inks, output.c_str(), source.c_str(), info, channels, colorants,
        option != 0 ? SColor::RgbAndLab::Converted : SColor::RgbAndLab::Kept);
}

} // namespace

const char* GetDefaultCMYKProfilePath() {
    return inkSetProfile("press/ECI Offset 2009/ISOcoated_v2_eci.icc");
}

const char* GetMulticolor6ProfilePath() {
    return inkSetProfile("Multicolor/MC6_Ave-PT1_OG_300K98G50.icc");
}

const char* GetMulticolor7ProfilePath() {
    return inkSetProfile("Multicolor/MC7-PT1_O21_PanGr_Violet_300K98G50.icc");
}

bool ConvertInksForInkSet(SColTable& inks, int channels, int option, ToolRunContext* context) {
    // Held as a string because inkSetConvert fetches the default CMYK path through the same shared
    // buffer.
    const std::string output = channels == 6   ? GetMulticolor6ProfilePath()
                               : channels == 7 ? GetMulticolor7ProfilePath()
                                               : GetDefaultCMYKProfilePath();
    // The count passed on is a fixed 4, not the caller's: asking for 5 channels converts to the
    // default CMYK profile with 4.
    if (channels != 6 && channels != 7)
        return inkSetConvert(inks, output, 4, nullptr, option, context);
    // The conversion takes a missing colorant table for CMYK: the multicolour sets name their
    // process inks.
    SColTable process(8);
    if (channels == 6)
        process.addProcessColorsOG();
    else
        process.addProcessColorsOGB();
    return inkSetConvert(inks, output, channels, &process, option, context);
}

bool ConvertInksToProfile(SColTable& inks, const char* profilePath, int option,
                          ToolRunContext* context) {
    if (!profilePath || !*profilePath)
        return false;
    // Copied before any other path is fetched, since the caller may pass a pointer into the shared
    // text buffer, such as the result of GetMulticolor6ProfilePath.
    const std::string output = profilePath;
    SColTable colorants(8);
    AnyInfo own;
    AnyInfo* info = context ? context->info() : &own;
    // The profile itself tells the channel count: one with 5 colorants is converted to with 5
    // channels. A profile that yields no colorants fails here, with the inks untouched.
    if (!fillInksFromProfile(colorants, output.c_str(), getTempDir().c_str(), info) ||
        colorants.getCount() == 0)
        return false;
    return inkSetConvert(inks, output, colorants.getCount(), &colorants, option, context);
}

// The fallback stands in for a missing table only; with a table, its answer is used as it comes.
std::string InkText(FPStringTable* textTable, const char* key, const char* fallback) {
    if (!textTable)
        return fallback;
    return wideToUtf8(textTable->Lookup(key));
}

// A null table of inks counts as plain CMYK. The process sets are tested first, so that they get
// their fixed names and only other tables are summarised.
std::string GetInkSetName(const SColTable* inks, FPStringTable* textTable) {
    if (!inks || inks->isProcessCMYK())
        return InkText(textTable, "IDS_CMM_UsesCMYK", "CMYK");
    if (inks->isProcessCMYKOG())
        return InkText(textTable, "IDS_SpotMulticolor6", "Multicolor-6");
    if (inks->isProcessCMYKOGB())
        return InkText(textTable, "IDS_SpotMulticolor7", "Multicolor-7");
    return inks->getInkSummary();
}

// A null colour gives an empty name, not "CMYK" as a null ink table does in GetInkSetName.
std::string GetColorModelName(const SColor* color, FPStringTable* textTable) {
    if (!color)
        return std::string();
    if (color->IsLab())
        return InkText(textTable, "IDS_CMM_UsesLab", "CIE L*a*b*");
    if (color->IsRGB())
        return InkText(textTable, "IDS_CMM_UsesRGB", "RGB");
    if (color->isCMYKOG())
        return InkText(textTable, "IDS_SpotMulticolor6", "Multicolor-6");
    if (color->isCMYKOGB())
        return InkText(textTable, "IDS_SpotMulticolor7", "Multicolor-7");
    // Has to follow the Lab and RGB tests: a colour of those models without colorants would
    // otherwise be named CMYK here.
    if (!color->getColorants())
        return InkText(textTable, "IDS_CMM_UsesCMYK", "CMYK");
    return color->getColorants()->getInkSummary();
}

bool DialogData::ConvertInksForInkSet(SColTable& inks, int channels, int option) {
    const bool done = ::ConvertInksForInkSet(inks, channels, option, context_);
    // Runs after failures too, so that a message about a missing profile reaches the user; the
    // result is kept aside until then.
    ShowMessages({.clearList = true});
    return done;
}

bool DialogData::ConvertInksToProfile(SColTable& inks, const char* profilePath, int option) {
    const bool done = ::ConvertInksToProfile(inks, profilePath, option, context_);
    ShowMessages({.clearList = true});
    return done;
}

std::string DialogData::GetInkSetName(const SColTable* inks, FPStringTable* textTable) const {
    // The leading :: is essential: without it the name would find this member, which would call
    // itself endlessly. A null table is replaced by the context's.
    return ::GetInkSetName(inks, textTable ? textTable : contextTable());
}

std::string DialogData::GetColorModelName(const SColor* color, FPStringTable* textTable) const {
    return ::GetColorModelName(color, textTable ? textTable : contextTable());
}

namespace {

std::string inkSetKeyText(FPStringTable* textTable, const char* key) {
    return textTable ? InkText(textTable, key, "") : std::string();
}

} // namespace

std::string ColorSpaceTypeText(int type, FPStringTable* textTable) {
    // Indexed by the family number, so the order is fixed: 0 gives the CMYK key and 10 the
    // ICCBased one.
    static const char* const kKeys[] = {
        "IDS_CMM_UsesCMYK",     "IDS_CMM_UsesRGB",      "IDS_CMM_UsesGray",
        "IDS_CMM_UsesCalGray",  "IDS_CMM_UsesCalRGB",   "IDS_CMM_UsesLab",
        "IDS_CMM_SC_UNDEFINED", "IDS_CMM_CIPattern",    "IDS_CMM_UsesSeparation",
        "IDS_CMM_UsesDeviceN",  "IDS_CMM_UsesICCBased",
    };
    const bool known = type >= 0 && type < static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
    // Numbers outside the table, such as -1 or 11, get the same text as entry 6.
    return inkSetKeyText(textTable, known ? kKeys[type] : "IDS_CMM_SC_UNDEFINED");
}

// The tests run from the most specific use to the general one, and the first that holds decides. A
// separation or DeviceN space that passes none of them is named by its family, like other spaces.
std::string ColorSpaceUsageText(PDFCSpace& space, FPStringTable* textTable) {
    if (!textTable)
        return std::string();
    if (space.IsSeparationOrDeviceN()) {
        if (space.isAllNone())
            return "None";
        ASAtom names[PDFCSpace::kMaxComponents] = {};
        if (space.getColorants(names)) {
            const ASAtom all = ASAtomFromString("All");
            // One colorant called "All" is enough, whatever the others are. The second bound keeps
            // the index inside the fixed array.
            for (int i = 0; i < space.components() && i < PDFCSpace::kMaxComponents; ++i)
                if (names[i] == all)
                    return inkSetKeyText(textTable, "IDS_CMM_M_MARKS_COLOR");
        }
        if (space.isProcess())
            return inkSetKeyText(textTable, "IDS_CMM_UsesProcess");
        if (space.kind() == PDFCSpace::kDeviceN && space.getNChannelProcess(nullptr, nullptr))
            return inkSetKeyText(textTable, "IDS_CMM_UsesNChannel");
    }
    return ColorSpaceTypeText(space.kind(), textTable);
}
