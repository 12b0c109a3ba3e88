// RunList resources: the pages and files of a job. A run-list partition names its file
// through LayoutElement/FileSpec/@URL (inherited from enclosing partitions) and its pages
// through "Pages" (a range list, zero-based) and "NPage".
#pragma once

#include "jdf/jdf_node.h"

namespace JDF {

class JDFRunList : public JDFResource {
public:
    using JDFResource::JDFResource;
    explicit JDFRunList(const KElement& k) : JDFResource(k) {}

    // The LayoutElement this partition or an enclosing one holds; null when none.
    KElement GetLayoutElement() const { return GetInheritedElement("LayoutElement"); }
    // The LayoutElement of this partition itself, appended when it has none.
    KElement GetCreateLayoutElement() { return GetCreateElement("LayoutElement"); }
    // LayoutElement/FileSpec/@URL; empty when an element is missing.
    WString GetFileURL() const;
    // "Pages" with inheritance; empty when absent.
    JDFIntegerRangeList GetPages() const;
    // Sets "Pages" and, for a list without negative ends, "NPage" to its element count.
    void SetPages(const JDFIntegerRangeList& pages);
    int GetNPage() const { return GetInheritedAttribute("NPage").toInteger(); }
    void SetNPage(int n) { SetIntAttribute("NPage", n); }
    // A new partition keyed "Run" ("R1", "R2", ... unique among its siblings) for pages
    // first..last of the file at url: LayoutElement with FileSpec URL, Pages and Status
    // "Available". Returns the partition.
    JDFRunList AddPDF(const WString& url, int first, int last);
};

} // namespace JDF
