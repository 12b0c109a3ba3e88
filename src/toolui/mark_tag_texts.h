// The texts of the tag a page object carries as a mark (0 none, 1 security, 2 register,
// 3 barcode), as the tag choices of the page assembly and colour windows show them.
#pragma once

// The choices' texts, by tag: a barcode tag is not among them, only its tip is shown.
inline constexpr const char* kMarkTagChoiceKeys[3] = {"IDS_STAT_NONE", "IDS_DLG_SECURITY",
                                                      "IDS_DLG_REGISTER"};

// The tool tip of a tag; any other number reads as none.
inline const char* MarkTagTipKey(int tag) {
    switch (tag) {
    case 1:
        return "IDS_TT_PA_SECURITY";
    case 2:
        return "IDS_TT_PA_REGISTER";
    case 3:
        return "IDS_TT_PA_BARCODE";
    default:
        return "IDS_TT_PA_NONE";
    }
}
