// Repair of a document's page tree before the host hands out pages: the tree is made a tree.
#pragma once

#include "pdf/fz_engine.h"

namespace fphost {

// Cuts every Kids entry that is no dictionary, reaches a node already in the tree (a cycle back
// to an ancestor, or a node shared by two parents) or lies too deep; makes direct nodes indirect
// objects; sets each kid's Parent to
// the node that lists it, each node's Count to the pages below it, and drops a Parent of the
// root. Returns the number of changes (0 for a sound tree). Engine errors propagate (fz_throw):
// call it inside the engine's error frame.
int repairPageTree(fz_context* ctx, pdf_document* pdf);

} // namespace fphost
