// The entries of a CIDFont's W array, walked by one body for the font's widths of its first
// codes, a code's width, and the comparison of a substituted face's widths.
#pragma once

#include "pdf/cos/cos_access.h"

// What an entry whose second object is neither an array nor an integer is taken as: the range
// form as it stands (its numbers read as they can be), or a broken entry of two objects.
enum class OddWidthEntry { Range, Broken };

// Calls, in the array's order, list(first, widths) for "first [w1 w2 ...]" and
// range(first, last, width) for "first last w" (width null where the array ends before it),
// each answering whether the walk goes on; an entry of the other kind is range's or broken(), as
// odd says. Anything but an array walks nothing.
template <class List, class Range, class Broken>
void forEachCIDWidthEntry(CosObj w, OddWidthEntry odd, List&& list, Range&& range,
                          Broken&& broken) {
    if (CosObjGetType(w) != CosArray)
        return;
    const ASTArraySize n = CosArrayLength(w);
    for (ASTArraySize i = 0; i + 1 < n;) {
        const long first = pdfGetInt(CosArrayGet(w, i));
        CosObj next = CosArrayGet(w, i + 1);
        const CosType type = CosObjGetType(next);
        if (type == CosArray) {
            if (!list(first, next))
                return;
            i += 2;
        } else if (type == CosInteger || odd == OddWidthEntry::Range) {
            const CosObj width = i + 2 < n ? CosArrayGet(w, i + 2) : CosNewNull();
            if (!range(first, long(pdfGetInt(next)), i + 2 < n ? &width : nullptr))
                return;
            i += 3;
        } else {
            broken();
            i += 2;
        }
    }
}
