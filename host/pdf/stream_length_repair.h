// Repair of stream lengths at open: a Length that does not end at "endstream" is corrected.
#pragma once

#include "pdf/fz_engine.h"

namespace fphost {

// Checks every stream of the file: when the bytes at its start plus its Length (after blanks)
// are not "endstream", the first "endstream" after its start sets Length (its end of line not
// counted). Streams whose end cannot be found keep their Length. Objects that do not parse are
// left to the engine. Returns the number of lengths corrected. Engine errors other than those
// of single objects propagate (fz_throw): call it inside the engine's error frame.
int repairStreamLengths(fz_context* ctx, pdf_document* pdf);

} // namespace fphost
