// The colour-management tool's settings model. For now it holds the texts its lists show for
// colour spaces, their use on a page and the kinds of page objects in the colour statistics;
// its parameter sets are the files of "ColorSets".
#pragma once

#include <string>

#include "toolui/dialog_data.h"

class FPStringTable;
class PDFCSpace;

class CmmData : public DialogData {
public:
    const char* GetSetFolderName() const override { return "ColorSets"; }

    // The name of a colour-space kind (PDFCSpace::Kind); Indexed and unknown kinds are
    // "undefined". UTF-8; empty without a table.
    static std::string GetColorSpaceTypeText(int type, FPStringTable* textTable);
    // How a page's space is used: for Separation and DeviceN spaces "None", the marks colour,
    // process colours or an NChannel space before the kind's name. Empty without a table.
    static std::string GetColorSpaceUsageText(PDFCSpace& space, FPStringTable* textTable);
    // The name of a page-object kind of the colour statistics (0 graphics to 11 unknown).
    static std::string GetObjectKindText(int kind, FPStringTable* textTable);
};
