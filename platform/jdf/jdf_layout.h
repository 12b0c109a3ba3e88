// Partition-aware access to a Layout's signatures, sheets and surfaces, over both forms a
// ticket may use: the partitioned form (Layout partitions keyed by SignatureName, then
// SheetName, then Side) and the nested form (Signature, Sheet and Surface child elements).
//
// The children of one level are, first found wins: the nested elements of that level; the
// child partitions that carry the level's key themselves; or, when the Layout is partitioned
// but its PartIDKeys skip the level's key while naming a deeper one, the element itself (a
// Layout partitioned by "SheetName Side" is its own single signature).
#pragma once

#include "jdf/jdf_node.h"

#include <vector>

namespace JDF {

class JDFSurface : public JDFResource {
public:
    using JDFResource::JDFResource;
    explicit JDFSurface(const KElement& k) : JDFResource(k) {}
    // "Front", "Back" or anything else the element itself carries in "Side".
    WString GetSide() const { return GetAttribute("Side"); }
    // The ContentObject and MarkObject children in document order.
    std::vector<KElement> GetPlacedObjects() const;
};

class JDFSheet : public JDFResource {
public:
    using JDFResource::JDFResource;
    explicit JDFSheet(const KElement& k) : JDFResource(k) {}
    std::vector<JDFSurface> GetSurfaceVector() const;
    int NumSurfaces() const { return static_cast<int>(GetSurfaceVector().size()); }
    // Null when i is out of range.
    JDFSurface GetSurface(int i) const;
};

class JDFSignature : public JDFResource {
public:
    using JDFResource::JDFResource;
    explicit JDFSignature(const KElement& k) : JDFResource(k) {}
    std::vector<JDFSheet> GetSheetVector() const;
    int NumSheets() const { return static_cast<int>(GetSheetVector().size()); }
    JDFSheet GetSheet(int i) const;
};

class JDFLayout : public JDFResource {
public:
    using JDFResource::JDFResource;
    explicit JDFLayout(const KElement& k) : JDFResource(k) {}
    std::vector<JDFSignature> GetSignatureVector() const;
    int NumSignatures() const { return static_cast<int>(GetSignatureVector().size()); }
    JDFSignature GetSignature(int i) const;
    // Turns the nested form into the partitioned one: each Signature, Sheet and Surface child
    // element becomes a partition keyed by SignatureName, SheetName and Side (its Name, else
    // its position "SIG1", "FB1", or its Side), keeping its other attributes and children in
    // order. A Layout already partitioned, or without nested levels, is left as it is.
    void ToNewLayout();
};

} // namespace JDF
