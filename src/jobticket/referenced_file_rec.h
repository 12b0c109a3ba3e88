// One referenced file of a job (a content or mark document, or a page range of one) as the
// ticket reader hands it to the imposition engine. Pages are 1-based; a negative page counts
// from the end, -1 being the last page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "infra/os_path.h"

struct ReferencedFileRec {
    std::wstring url;
    OSPath path;
    std::wstring mimeType;
    int32_t firstPage = 0;
    int32_t lastPage = 0;
    int32_t docIndex = 0;
    int32_t logicalPage = -1;
    std::wstring side;
    std::wstring partVersion;
    int32_t nPage = -1;
    // A mark document made from the file the ticket names (its dynamic marks filled) when the
    // host found that file damaged: the file named; empty otherwise.
    OSPath damagedSource;
    // A marks file this reading made: the file the ticket names that it was made from.
    OSPath source;
    // The file is a marks file this reading made (in the run's private folder): whoever holds
    // the record removes it once the job is done with it.
    bool madeByReader = false;
    // Values the marks of the new file could not show (its variables stand as written): each
    // "name = value", or a barcode's content.
    std::vector<std::wstring> unshownValues;
};
