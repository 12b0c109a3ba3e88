// XMR_RunListEntry: one page of the job's "Document" or "Marks" run list as the marks
// replacer sees it: the file and page behind a run-list page number, its boxes, document
// information and process-ink usage.
#pragma once

#include <array>

#include "jdf/wstring.h"

struct XMR_RunListEntry {
    bool firstFlag = false;
    // 0-based page inside the file.
    int filePage = 0;
    JDF::WString fileURL;
    // The run-list page number a placed object's "Ord" is compared with.
    int pageIndex = 0;
    JDF::WString sourceJobID;
    // Index into the job's page list; -1 when none.
    int placementIndex = -1;
    JDF::WString comment;
    // "x0 y0 x1 y1" texts.
    JDF::WString mediaBox;
    JDF::WString trimBox;
    JDF::WString articleName;
    JDF::WString articleID;
    JDF::WString outputProfile;
    JDF::WString creator, producer, title, author, subject, keywords;
    JDF::WString creationDate, modDate;
    // Cyan, magenta, yellow, black; valid when separationsKnown.
    std::array<bool, 4> cmykUsage = {true, true, false, false};
    bool separationsKnown = false;
};
