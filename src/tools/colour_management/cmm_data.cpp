// The texts of the colour-management model.
#include "tools/colour_management/cmm_data.h"

#include "pdf/cos/pdf_cspace.h"
#include "toolui/ink_set_names.h"

namespace {

std::string cmmDataText(FPStringTable* textTable, const char* key) {
    return textTable ? InkText(textTable, key, "") : std::string();
}

} // namespace

std::string CmmData::GetColorSpaceTypeText(int type, FPStringTable* textTable) {
    static const char* const kKeys[] = {
        "IDS_CMM_UsesCMYK",      "IDS_CMM_UsesRGB",       "IDS_CMM_UsesGray",
        "IDS_CMM_UsesCalGray",   "IDS_CMM_UsesCalRGB",    "IDS_CMM_UsesLab",
        "IDS_CMM_SC_UNDEFINED",  "IDS_CMM_CIPattern",     "IDS_CMM_UsesSeparation",
        "IDS_CMM_UsesDeviceN",   "IDS_CMM_UsesICCBased",
    };
    const bool known = type >= 0 && type < static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
    return cmmDataText(textTable, known ? kKeys[type] : "IDS_CMM_SC_UNDEFINED");
}

std::string CmmData::GetColorSpaceUsageText(PDFCSpace& space, FPStringTable* textTable) {
    if (!textTable)
        return std::string();
    if (space.IsSeparationOrDeviceN()) {
        if (space.isAllNone())
            return "None";
        ASAtom names[PDFCSpace::kMaxComponents] = {};
        if (space.getColorants(names)) {
            const ASAtom all = ASAtomFromString("All");
            for (int i = 0; i < space.components() && i < PDFCSpace::kMaxComponents; ++i)
                if (names[i] == all)
                    return cmmDataText(textTable, "IDS_CMM_M_MARKS_COLOR");
        }
        if (space.isProcess())
            return cmmDataText(textTable, "IDS_CMM_UsesProcess");
        if (space.kind() == PDFCSpace::kDeviceN && space.getNChannelProcess(nullptr, nullptr))
            return cmmDataText(textTable, "IDS_CMM_UsesNChannel");
    }
    return GetColorSpaceTypeText(space.kind(), textTable);
}

std::string CmmData::GetObjectKindText(int kind, FPStringTable* textTable) {
    static const char* const kKeys[] = {
        "IDS_STAT_GRAPHIC", "IDS_STAT_TEXT",  "IDS_STAT_LINES",     "IDS_STAT_BLEND",
        "IDS_CMM_CIShade",  "IDS_STAT_IMAGE", "IDS_STAT_BITMAP",    "IDS_STAT_FORM",
        "IDS_CMM_CIPattern", "IDS_CMM_CICopydot", "IDS_STAT_BACKGROUND", "IDS_CMBO_UNKNOWN",
    };
    const bool known = kind >= 0 && kind < static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
    return cmmDataText(textTable, known ? kKeys[kind] : "IDS_CMM_SC_UNDEFINED");
}
