// The signature of a ticket that asks for an imposition in the public JDF terms alone
// (LayoutPreparationParams or StrippingParams, without the editor's folding scheme): n-up work
// on the ticket's Media with its pages in sequence, saddle-stitched or perfect-bound sheets
// folded once at the binding edge, same-up work and cut and stack. A value the engine cannot
// impose refuses the job with UPException JDF_ERROR, naming the attribute and its value.
#pragma once

#include "jobticket/impo_data_rec.h"

class KvPDF_Reader;

namespace RIRI {

// What the standard layout leaves for the master pages, which are read after it.
struct ImpoStandardLayout {
    bool built = false;
    // The space between the pages across and down, given to the default master page as its
    // extra space (half on each side of a page).
    double gutter[2] = {0, 0};
};

// Builds the folding scheme, the grid of folding sheets, the page distribution and the
// sides of the ticket open in reader into record; false, the record untouched, when the
// ticket asks for no imposition (no grid of more than one page, no stack, no folding): the
// caller then makes the page proof of a ticket without a folding scheme.
bool buildImpoStandardLayout(KvPDF_Reader& reader, ImpoDataRec& record,
                             ImpoStandardLayout& standard);

// After the master pages are read: the default master page of a built layout takes the
// gutter and the page cell's fit policy.
void finishImpoStandardLayout(KvPDF_Reader& reader, ImpoDataRec& record,
                              const ImpoStandardLayout& standard);

} // namespace RIRI
