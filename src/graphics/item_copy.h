// Whether a graphic made from another (a copy, an append, a combination or offset that keeps an
// input's items) shares the source's items, so that a change to one (by transform for instance)
// is seen by both, or holds clones of them; and whether an item asked for its own form hands out
// itself or a clone; and whether an item's kernel path is a view over the item's own point
// arrays or a copy of them.
#pragma once

enum class ItemCopy { Shared, Cloned };
