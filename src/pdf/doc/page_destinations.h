// What leads to pages that are being deleted: named destinations (the catalog's Dests
// dictionary and the Dests name tree), the open action and the link annotations of the pages
// that stay. Readers warn about destinations whose page is gone, so they go with the page.
#pragma once

#include <cstdint>
#include <vector>

#include "fpsdk/calls.h"

// Removes from the document every named destination, the open action and every link
// annotation of the pages left that lead (directly, through a GoTo action or by a name) to one
// of the page objects. Call it after the pages left the page tree, once for all the pages a
// run deletes: it reads every page that stays. Host errors propagate. Answers the number of
// entries removed; changed, when given, gets the numbers of the pages whose links went.
int removeDestinationsTo(PDDoc doc, const std::vector<CosObj>& pages,
                         std::vector<int32_t>* changed = nullptr);
