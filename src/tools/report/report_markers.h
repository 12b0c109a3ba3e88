// The report tool's markers on a document's first page: the version of a checked document's
// stored report ("KRVS_Tools"/"Report"/"Version") and of a report PDF's marker
// ("KRVS_Tools"/"Informer"/"Version"), and the relinking of a report PDF to the document it
// was made for when the user switches from that document to the report. Host thread only.
#pragma once

#include "fpsdk/calls.h"

// The leading decimal digits of the version string ("21.00.018" is 21); 0 without a document
// or a marker.
int GetReportVersion(AVDoc doc);
int GetInformerVersion(AVDoc doc);
// Points the report's "File" at the previous document when both carry the same run identifier,
// or, when neither carries one, when the report's link is broken and names a file of the
// previous document's name. True when the link was written; neither document changes
// otherwise.
bool RelinkReportDocument(AVDoc report, AVDoc previous, const char* workFolder);
