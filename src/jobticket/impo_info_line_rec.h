// The engine's record of the job-information line printed on a sheet: which items it shows
// and the texts the ticket gives for them. The reader fills it from the job's
// LayoutPreparationParams (KvPDF_Reader::getJT_JobComment); fields a ticket does not name keep
// the caller's values.
#pragma once

#include <string>

struct ImpoInfoLineRec {
    // The info-text method (filled by the engine from the mark parameters).
    std::wstring infoTextMethod;
    bool showJobNumber = false;
    bool showUserText = false;
    bool showFriendlyName = false;
    bool showSheetName = false;
    bool showStartTime = false;
    bool showMediaBrand = false;
    bool showGrayScale = false;
    bool showJobName = false;
    bool showScreeningFamily = false;
    bool showResolution = false;
    bool showCMMInfo = false;
    // Append the proofer profile and intent to the colour-management text.
    bool showProoferProfile = false;
    std::wstring itemSeparator;
    std::wstring commentText;
    std::wstring jobNumberText;
    std::wstring sheetNameText;
    std::wstring profileText;
    std::wstring screeningFamilyText;
    std::wstring deviceName;
};
