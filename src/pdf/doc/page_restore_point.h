// PageRestorePoint: a page as it stands, to be put back whole later. It keeps the entries of the
// page dictionary and of every dictionary, array and stream dictionary the page reaches (its
// resources, contents, annotations, forms and what they name) except the page tree and other
// pages. Restoring writes the kept entries back into the same objects, so objects made after
// the capture fall out of the page and every object that was changed in place reads as it did.
// Stream data is not kept: the edits this serves add streams and never rewrite one.
#pragma once

#include <cstdint>
#include <vector>

#include "fpsdk/pd_types.h"

class PageRestorePoint {
public:
    // False (and nothing kept) when the page cannot be read; host errors are caught.
    bool capture(PDDoc doc, int32_t page);
    // Puts every kept entry back; false when the document refused a write (what could be
    // written is written).
    bool restore() const;
    bool empty() const { return kept_.empty(); }

private:
    struct Kept {
        CosObj target;  // the dictionary, array or stream (its dictionary is restored)
        CosObj entries; // a direct copy of its entries, indirect values shared
    };
    CosDoc cos_ = nullptr;
    std::vector<Kept> kept_;
};
