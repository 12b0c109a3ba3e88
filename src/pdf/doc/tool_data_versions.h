// The versions of the tools' data that a document carries on its first page ("KRVS_Tools" /
// tool / "Version"), read when another document comes to the front, and the host-side switch of
// the automatic comparison.
#pragma once

#include "fpsdk/calls.h"

// The version under "KRVS_Tools"/`tool`/"Version" of the document's first page: a number, or
// the major number of a release text ("21.00.018" is 21); 0 when the document, the page or any
// step of the path is missing or neither.
int ToolDataVersion(PDDoc doc, const char* tool);
// The release of the stored compare record ("KRVS_Tools"/"Compare" of the first page's
// dictionary): the value of the leading digits of its "Version" text ("21.00.018" is 21); 17
// for a record without a usable version (missing, not a text, no leading digits, or 0); 0 when
// the document has no record.
int GetCompareInfo(PDDoc doc);
// The same for a document view; 0 for a null view or one the host reports dead.
int GetCompareInfo(AVDoc view);
// The host-kept integer "KRVSAutoCompare" is 2 (automatic comparison on).
bool IsAutoCompareOn();
// Stores 2 (on) or 0 (off) under "KRVSAutoCompare".
void SetAutoCompare(bool on);
