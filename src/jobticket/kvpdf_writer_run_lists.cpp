// Writing the run lists of the content documents, the page pool, the mark documents and the
// partitions of the output run list.
#include "jobticket/kvpdf_writer.h"


#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;

namespace {

// True when the resource has at least one link and each of its links has the usage Input. A run
// list that some process also writes as output fails the test, so clearJT_ContentsFiles leaves it
// in the ticket.
bool runListInputOnly(const JDFResource& r) {
    const std::vector<JDFResourceLink> links = r.GetLinks();
    for (const JDFResourceLink& l : links)
        if (l.GetUsage() != "Input")
            return false;
    // Without this check a resource that no link names would pass the loop and count as an input.
    return !links.empty();
}

// The part is a handle to the ticket's node, so writing through the copy changes the ticket.
// GetCreateElement takes an element that is already there, so a second call replaces the URL
// instead of adding another file.
void setRunListFile(JDFResource part, const WString& url) {
    KElement fileSpec = part.GetCreateElement("LayoutElement").GetCreateElement("FileSpec");
    fileSpec.SetAttribute("URL", url);
    fileSpec.SetAttribute("MimeType", "application/pdf");
}

// Writes the pages of one document in one of three forms: the entry's own ranges, the whole span
// of a positive pageCount, or, for a count of zero or less, the single page whose 0-based index is
// the negated count.
void setEntryPages(JDFResource part, const WriterDocumentEntry& entry) {
    if (!entry.pageRanges.empty()) {
        // A range of (3, 5) is written as 2 to 4, and (2, -1) as 1 to -1.
        JDFIntegerRangeList list;
        // 1-based pages become 0-based, a negative one (counted from the end) stays, as the
        // reader takes them back. A first page of 0 is the document's start (all of a host
        // document's pages are (0, -1)): made -1 it would name the last page alone, and each
        // save would move it one page further from the end.
        for (const auto& r : entry.pageRanges)
            list.Append(JDFIntegerRange(r.first > 0 ? r.first - 1 : r.first,
                                        r.second < 0 ? r.second : r.second - 1));
        part.SetAttribute("Pages", list.GetString());
        // With ranges given, the count is not derived from them: a pageCount of 0 leaves NPage as
        // it was.
        if (entry.pageCount != 0)
            part.SetAttribute("NPage", WString::valueOf(entry.pageCount));
    } else if (entry.pageCount > 0) {
        // A count of 5 gives the pages 0 to 4 and an NPage of 5.
        part.SetAttribute("Pages", JDFIntegerRange(0, entry.pageCount - 1).GetString());
        part.SetAttribute("NPage", WString::valueOf(entry.pageCount));
    } else {
        // A pageCount of -4 names page 4 alone: Pages and LogicalPage both become "4" and NPage is
        // 1. A count of 0 names page 0.
        part.SetAttribute("Pages", WString::valueOf(-entry.pageCount));
        part.SetAttribute("NPage", "1");
        part.SetAttribute("IsPage", "true");
        part.SetAttribute("LogicalPage", WString::valueOf(-entry.pageCount));
    }
}

// The file URL a run list element names itself; empty when it names none.
WString runListFileURL(const JDFResource& r) {
    // Looks the elements up without creating them, so asking for the URL leaves the ticket
    // unchanged.
    const KElement element = r.GetElement("LayoutElement");
    const KElement fileSpec = element.isNull() ? KElement() : element.GetElement("FileSpec");
    return fileSpec.isNull() ? WString() : fileSpec.GetAttribute("URL");
}

// The partition the last link to the resource selects (the root when it has no Part), null
// without a link.
JDFResource lastLinkTarget(const JDFResource& r) {
    const std::vector<JDFResourceLink> links = r.GetLinks();
    return links.empty() ? JDFResource() : links.back().GetTarget();
}

// Signature, sheet and side levels below parent, each only when given.
JDFResource placementLevels(JDFResource parent, const WString& signature, const WString& sheet,
                            const WString& side) {
    // Each level is created below the one before it, and an empty name skips its level: with a
    // side but no sheet, the Side partition stands directly below the parent.
    JDFResource p = parent;
    if (!signature.empty())
        p = p.GetCreatePartition("SignatureName", signature);
    if (!sheet.empty())
        p = p.GetCreatePartition("SheetName", sheet);
    if (!side.empty())
        p = p.GetCreatePartition("Side", side);
    return p;
}

} // namespace

// Works in two modes. With removeFromTicket the run lists and their links leave the ticket and the
// member handles become null, so the next setJT_ call creates new ones. Without it the nodes stay:
// the document list loses its partitions, the page pool is set to Available, and the marks are not
// touched.
bool KvPDF_Writer::clearJT_ContentsFiles(ContentsFilesToClear what) {
    DBG_TRACE_SCOPE("KvPDF_Writer::clearJT_ContentsFiles");
    // The bindings go by position, so their order has to follow the order in which
    // ContentsFilesToClear declares its members.
    const auto [documents, marks, pagePool, removeFromTicket] = what;
    if (!jdfDoc)
        return true;
    if (documents && !documentRunList.isNull()) {
        if (removeFromTicket) {
            // Several links can lead to the same run list. Those already deleted are kept here, so
            // that a second link to one removes just the link.
            std::vector<JDFResource> removed;
            if (resolvedLinks)
                for (const KElement& e : *resolvedLinks) {
                    JDFResourceLink link(e);
                    JDFResource target = link.GetLinkRoot();
                    if (target.isNull() || KvJDF_ResourceName(target) != "RunList" ||
                        !KvJDF_IsDocumentRunList(link) || !runListInputOnly(target))
                        continue;
                    bool known = false;
                    for (const JDFResource& r : removed)
                        known = known || r == target;
                    if (!known) {
                        removed.push_back(target);
                        target.DeleteNode();
                    }
                    // This takes the link out of the ticket, not out of the vector being walked;
                    // the vector is rebuilt at the end of the method.
                    link.DeleteNode();
                }
            documentRunList = JDFRunList();
        } else {
            // Has to be read before PartIDKeys is removed below, as afterwards every list would
            // look unpartitioned. setJT_ContentsFile uses the flag to decide whether the first
            // document may stay on the list's root.
            documentRunListWhole_ = !documentRunList.HasAttribute("PartIDKeys");
            for (KElement part : documentRunList.GetPartitions())
                part.DeleteNode();
            documentRunList.RemoveAttribute("PartIDKeys");
        }
    }
    if (marks && !marksRunList.isNull() && removeFromTicket) {
        // The links are collected while the run list is still in the ticket, then deleted after
        // it; the page pool below follows the same order.
        const std::vector<JDFResourceLink> links = marksRunList.GetLinks();
        marksRunList.DeleteNode();
        for (JDFResourceLink l : links)
            l.DeleteNode();
        marksRunList = JDFRunList();
    }
    if (pagePool && !pagePoolRunList.isNull()) {
        if (removeFromTicket) {
            const std::vector<JDFResourceLink> links = pagePoolRunList.GetLinks();
            pagePoolRunList.DeleteNode();
            for (JDFResourceLink l : links)
                l.DeleteNode();
            pagePoolRunList = JDFRunList();
        } else {
            pagePoolRunList.SetStatus("Available");
        }
    }
    // Links deleted above leave the list.
    if (resolvedLinks) {
        // A deleted node has no parent, which is how dead entries are recognised. The survivors go
        // into a new vector that replaces the old one, so references into the old one do not
        // outlive this call.
        auto keep = std::make_unique<vElement>();
        for (const KElement& e : *resolvedLinks)
            if (!e.GetParentNode().isNull())
                keep->push_back(e);
        resolvedLinks = std::move(keep);
    }
    return true;
}

// Callers have already created the signature level and pass it in, hence the empty signature name.
// The side partition is remembered in runListSide_; a call without a side leaves the former value
// there.
JDFResource KvPDF_Writer::runListPlacement(JDFResource signature, const WString& sheet,
                                           const WString& side) {
    JDFResource p = placementLevels(signature, WString(), sheet, side);
    if (!side.empty())
        runListSide_ = p;
    return p;
}

// The first call for a kind creates its run list and link, and later calls add a partition for
// each document index. On creation, a kind other than "PagePool" is treated as a document. The
// result is true on each path, also when there is no ticket to write to.
bool KvPDF_Writer::setJT_ContentsFile(const WriterDocumentEntry& entry, const WString& kind,
                                      int documentIndex, const WString& signature,
                                      const WString& sheet, const WString& side) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ContentsFile");
    const WString index = WString::valueOf(documentIndex);
    // An entry without a URL goes to the page pool whatever its kind, on the pool's root and
    // without a partition for its index.
    if (entry.url.empty() && !pagePoolRunList.isNull()) {
        pagePoolRunList.GetCreateElement("LayoutElement")
            .GetCreateElement("FileSpec")
            .SetAttribute("URL", "file:///SELF");
        return true;
    }
    WString url(entry.url);
    if (kind == "Document" && !documentRunList.isNull()) {
        url = KvJDF_ReferenceURL(entry.url);
        JDFResource target = lastLinkTarget(documentRunList);
        JDFResource part;
        if (!signature.empty()) {
            // New partitions go below the part that the last link selects, or below the root when
            // there is no link. The Implicit usage is set on that selected part, or else on the
            // new signature level.
            JDFResource base = target.isNull() ? JDFResource(documentRunList) : target;
            if (!target.isNull()) {
                target.SetStatus("Available");
                target.SetAttribute("PartUsage", "Implicit");
            }
            JDFResource sig = base.GetCreatePartition("SignatureName", signature);
            if (target.isNull()) {
                sig.SetStatus("Available");
                sig.SetAttribute("PartUsage", "Implicit");
            }
            // Signature "S1", sheet "A", side "Front" and index 2 give the levels SignatureName,
            // SheetName, Side and, innermost, RunPage 2.
            part = runListPlacement(sig, sheet, side).GetCreatePartition("RunPage", index);
        } else {
            JDFResource base = target.isNull() ? JDFResource(documentRunList) : target;
            // An order system's run list of the one document, unpartitioned, stays so: the
            // document is its own file, and only its pages are written.
            if (documentIndex == 0 && documentRunListWhole_ && base == documentRunList &&
                runListFileURL(base) == url) {
                // Reached when the first document has the URL that the root already names, the
                // list had no partitions when it was cleared, and the link selects the root. A
                // document with index 1 gets a RunPage partition in any case.
                setEntryPages(base, entry);
                return true;
            }
            part = base.GetCreatePartition("RunPage", index);
        }
        part.SetStatus("Available");
        setRunListFile(part, url);
        setEntryPages(part, entry);
        return true;
    }
    // The page pool is partitioned by Run instead of RunPage, and its partitions carry a file but
    // no pages.
    if (kind == "PagePool" && !pagePoolRunList.isNull()) {
        JDFResource part = pagePoolRunList.GetCreatePartition("Run", index);
        setRunListFile(part, url);
        return true;
    }
    if (!jdfDoc)
        return true;
    JDFNode working = workingNode();
    JDFResource r = working.AppendMatchingResource("RunList", WString());
    JDFResourceLink link = r.GetLinks().front();
    if (kind == "PagePool") {
        link.SetProcessUsage("PagePool");
        JDFIntegerList cpi;
        // A negative index is skipped, so the indexes 0, -1 and 2 give the list "0 2".
        for (int32_t i : {layoutPreparationIndex, colorSpaceConversionIndex, interpretingIndex})
            if (i >= 0)
                cpi.Append(i);
        link.SetCombinedProcessIndex(cpi);
        r.SetStatus("Available");
        pagePoolRunList = JDFRunList(r);
        // The new link has to be in resolvedLinks, because clearJT_ContentsFiles and
        // setJT_MarkDocument find run lists by walking that vector.
        if (!resolvedLinks)
            resolvedLinks = std::make_unique<vElement>();
        resolvedLinks->push_back(link);
        setRunListFile(pagePoolRunList.GetCreatePartition("Run", index), url);
        return true;
    }
    link.SetProcessUsage("Document");
    JDFIntegerList cpi;
    if (layoutPreparationIndex >= 0)
        cpi.Append(layoutPreparationIndex);
    link.SetCombinedProcessIndex(cpi);
    documentRunList = JDFRunList(r);
    if (!resolvedLinks)
        resolvedLinks = std::make_unique<vElement>();
    resolvedLinks->push_back(link);
    // With a signature the root is Unavailable, and availability is stated by the signature and
    // the document's own partition.
    r.SetStatus(signature.empty() ? "Available" : "Unavailable");
    JDFResource part = r;
    if (!signature.empty()) {
        JDFResource sig = r.GetCreatePartition("SignatureName", signature);
        sig.SetStatus("Available");
        part = runListPlacement(sig, sheet, side).GetCreatePartition("RunPage", index);
    }
    part.SetStatus("Available");
    // A reopened ticket's job names its documents by the ticket's URLs, a new job by paths.
    setRunListFile(part, KvJDF_ReferenceURL(entry.url));
    // Set before setEntryPages, which overwrites it for a single page: with a pageCount of -4 the
    // final value is "4".
    part.SetAttribute("LogicalPage", "0");
    setEntryPages(part, entry);
    return true;
}

// The first call creates the marks run list and its link; each call then writes the mark file to
// the RunPage partition of its index. Without a ticket and a marks list there is nothing to write,
// and the result is still true.
bool KvPDF_Writer::setJT_MarkDocument(int index, const WString& path, int firstPage,
                                      int lastPage) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_MarkDocument");
    if (jdfDoc && marksRunList.isNull()) {
        // Run lists without a ProcessUsage would otherwise be taken for content or marks by
        // the link's other attributes.
        if (resolvedLinks)
            for (const KElement& e : *resolvedLinks) {
                // This pass runs before the marks link is added, so it sees the earlier links
                // alone. One that already has a ProcessUsage keeps it.
                JDFResourceLink link(e);
                const JDFResource target = link.GetLinkRoot();
                if (!target.isNull() && KvJDF_ResourceName(target) == "RunList" &&
                    KvJDF_IsDocumentRunList(link) && runListInputOnly(target) &&
                    !link.HasAttribute("ProcessUsage"))
                    link.SetProcessUsage("Document");
            }
        JDFResource r = workingNode().AppendMatchingResource("RunList", "Marks");
        JDFResourceLink link = r.GetLinks().front();
        JDFIntegerList cpi;
        if (impositionIndex >= 0)
            cpi.Append(impositionIndex);
        link.SetCombinedProcessIndex(cpi);
        r.SetStatus("Available");
        marksRunList = JDFRunList(r);
        if (!resolvedLinks)
            resolvedLinks = std::make_unique<vElement>();
        resolvedLinks->push_back(link);
    }
    if (marksRunList.isNull())
        return true;
    JDFResource target = lastLinkTarget(marksRunList);
    JDFResource part = (target.isNull() ? JDFResource(marksRunList) : target)
                           .GetCreatePartition("RunPage", WString::valueOf(index));
    part.SetStatus("Available");
    // A location already given as a file URL is escaped once: escaped again, its "%20" became
    // "%2520" and named no file.
    setRunListFile(part, KvJDF_HasFileScheme(path) ? path : KvJDF_Path2URL(path));
    // The pages are already 0-based and inclusive, so they are written unshifted: 0 and 3 give an
    // NPage of 4. If either is negative, neither attribute is written.
    if (firstPage >= 0 && lastPage >= 0) {
        part.SetAttribute("Pages", JDFIntegerRange(firstPage, lastPage).GetString());
        part.SetAttribute("NPage", WString::valueOf(lastPage - firstPage + 1));
    }
    return true;
}

// Adds the levels for one surface to an output run list that must already exist; without one the
// call does nothing. A missing Directory value is traced and does not stop it.
bool KvPDF_Writer::setJT_OutputRunList(const WString& signature, const WString& sheet,
                                       const WString& side) {
    constexpr const char* kName = "KvPDF_Writer::setJT_OutputRunList";
    DBG_TRACE_SCOPE(kName);
    if (documentRunListOut.isNull())
        return true;
    if (documentRunListOut.HasAttribute("Directory") &&
        documentRunListOut.GetAttribute("Directory").empty())
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "/JDF/ResourcePool/RunList/@Directory not specified! (should not be the case "
                  "at this point!?)");
    const std::vector<WString> keys = documentRunListOut.GetPartIDKeys();
    // The levels are added to a list without partitions or one whose outermost key is
    // SignatureName. A list partitioned another way is left as it is.
    if (!keys.empty() && keys[0] != "SignatureName")
        return true;
    JDFResource p = documentRunListOut;
    if (!signature.empty()) {
        p = p.GetCreatePartition("SignatureName", signature);
        kvxSetAttribute(documentRunListOut, "KVX:AgentVersion",
                        KvPDF_WriterSettings::engineVersionText());
    }
    if (!sheet.empty())
        p = p.GetCreatePartition("SheetName", sheet);
    // The status goes on the side level; the signature and sheet levels get none here.
    if (!side.empty())
        p.GetCreatePartition("Side", side).SetStatus("Unavailable");
    return true;
}

WString KvPDF_Writer::getJT_MarkDocumentDirectory() {
    DBG_TRACE_SCOPE("KvPDF_Writer::getJT_MarkDocumentDirectory");
    if (!jdfDoc || marksRunList.isNull())
        return WString();
    return marksRunList.GetAttribute("Directory");
}
