// VPDFHandler: the records of a variable-data PDF, found by its top-level bookmarks whose
// titles begin with "ZAD VPDF Record " or "vPDF Record " and whose go-to action names the
// record's first page. It holds no data.
#pragma once

#include <cstdint>
#include <vector>

#include "fpsdk/pd_types.h"
#include "jobticket/impo_sheet_rec.h"

class VPDFHandler {
public:
    // Sets segmentStart on each record's first page among the entries of pages that belong to
    // documentNumber (a page number in that document one above the destination's index). A
    // destination that names no such entry is passed over.
    void GetVPDFData(PDDoc doc, int32_t documentNumber, std::vector<PageMetaData>& pages);
    // The first record bookmark among the root's counted children; invalid when none.
    PDBookmark GetVPDFFirstRecord(PDDoc doc);
    // The next record bookmark after bookmark, to the end of the sibling chain; bookmark ends
    // on it.
    PDBookmark GetVPDFNextRecord(PDBookmark& bookmark);
    // The 0-based page of the bookmark's go-to destination, or -1.
    int32_t GetVPDFRecordDestination(PDDoc doc, PDBookmark bookmark);

    // Whether a title marks a record (prefix compared byte for byte).
    static bool IsRecordTitle(const std::string& title);
};
