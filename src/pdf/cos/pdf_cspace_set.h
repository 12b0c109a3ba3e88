// PDFCSpaceSet: the resource set of colour spaces, including those written directly into
// images, shadings and shading patterns, with the separation information of pre-separated
// pages, sorting by kind, lookups and the renaming of spot colorants.
#pragma once

#include <vector>

#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_obj_set.h"

class PDFCSpaceSet : public PDFObjSet {
public:
    explicit PDFCSpaceSet(int capacity);

    PDFResObj* newObject(ASAtom name, CosObj obj) override;
    bool scanResources(CosObj resources) override;

    bool readColorSpaces(CosObj resources);
    bool readSeparationInfo(PDPage page);
    PDFCSpace* findEqual(PDFCSpace& space);
    PDFCSpace* findByColorants(int count, const ASAtom* colorants);
    bool isBlackOnly();
    void sortByKind();
    // Maps colorants from[j] -> to[j] in every held space (KRVSNoneOP / KRVSNoneKO: removed
    // with overprint kept / knocked out); returns the number of colorant names changed. Indirect
    // spot spaces are edited where they stand, or first replaced by a copy in the resources of
    // this set that hold them (when only a part of the pages changes). found (count flags, or
    // null) tells which names a held space carried.
    enum class SharedSpaces : bool { Edited, Copied };
    int renameColorants(CosDoc doc, int count, const ASAtom* from, const ASAtom* to,
                        SharedSpaces shared, std::vector<bool>* found = nullptr);

    PDFCSpace* space(int i) const { return static_cast<PDFCSpace*>(at(i)); }

    // Give embedded spaces the name "ColorSpace" and their holder as parent.
    bool nameEmbeddedSpaces = false;

private:
    void addEmbedded(CosObj holder);
    void scanXObject(CosObj xobj, int depth);
    // The entries of a ColorSpace dictionary, with the dictionary as their parent while they are
    // read or with the set's parent as it is.
    enum class EntriesParent : bool { Kept, Dictionary };
    bool addEntries(CosObj dict, EntriesParent parent);
};
