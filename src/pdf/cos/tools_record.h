// The plug-in's own record on a page, a form or a page piece ("KRVS_Tools"): the trap record
// and the contents trapping saved, a sheet's placed objects, the marks, the reports, the
// coating inks, each under its own key. The engines that write into it reach it here.
#pragma once

#include "pdf/cos/cos_access.h"

// The holder's record, made (as `made` says) where the holder has none as a dictionary: what it
// held under the key is replaced.
CosObj pdfToolsRecordMade(CosDoc doc, CosObj holder, PDFNewObj made);
