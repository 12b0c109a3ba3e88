// Image XObjects.
#pragma once

#include "fpsdk/calls.h"

// The image's printing alternate: the Image of the first Alternates entry whose
// DefaultForPrinting is true, else the image itself. With store set, the alternate is also put
// under the key in the dictionary (the XObject dictionary the image was found in).
CosObj pdfUsePrintingAlternate(ASAtom key, CosObj image, CosObj dict, bool store);
