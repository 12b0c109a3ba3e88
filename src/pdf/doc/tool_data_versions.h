// The versions of the tools' data that a document carries on its first page ("KRVS_Tools" /
// tool / "Version"), read when another document comes to the front, and the host-side switch of
// the automatic comparison.
#pragma once

#include "fpsdk/calls.h"

// The version under "KRVS_Tools"/`tool`/"Version" of the document's first page: a number, or
// the major number of a release text ("21.00.018" is 21); 0 when the document, the page or any
// step of the path is missing or neither.
int ToolDataVersion(PDDoc doc, const char* tool);
// The version of the compare information ("KRVS_Tools"/"Compare"); 0 when absent.
int GetCompareInfo(PDDoc doc);
// The host-side setting "KRVSAutoCompare" is 2.
bool IsAutoCompareOn();
