// The calculated layout after the variable marks were made: the info text's objects take the
// measured text, and in a renderer page proof the sheet grows and the page moves by the info
// text and the control strip; the surfaces' object boxes follow every PDF mark.
#pragma once

#include "jobticket/impo_data_rec.h"
#include "jobticket/impo_output_rec.h"

namespace RIRI {

// After the info-text document: fw, ft (front width and top) and bw, bt (back) as the text
// mark writer measured them.
void impoMoveLayoutForInfoText(ImpoDataRec& params, ImpoOutputRec& result, double fw, double ft,
                               double bw, double bt);
// After the control-strip document.
void impoMoveLayoutForControlStrip(ImpoDataRec& params, ImpoOutputRec& result);
// After each PDF mark document: the objects boxes of both halves of every selected sheet.
void impoUpdateObjectBoxes(ImpoDataRec& params, ImpoOutputRec& result);
// After all marks of a renderer page proof: each selected sheet becomes its page with the marks
// beside it, the box of everything placed on its halves, moved to the sheet's own corner.
// Nothing changes outside page proofs.
void impoFitPageProofSheets(ImpoDataRec& params, ImpoOutputRec& result);

} // namespace RIRI
