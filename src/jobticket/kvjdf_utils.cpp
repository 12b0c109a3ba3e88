/*
 * Follows a ticket's resource links to the partitions they select, reads and writes partition
 * values with inheritance, and builds a short label from a node's run list. The lookups are
 * layered: the root lookup asks for a single resource, which is taken from the gathered
 * partitions, and those come from expanding the links. KvJDF_Leaf caches nothing and climbs the
 * enclosing partitions anew on each call, so an edit shows in the next read. The label is made by
 * collecting files and ranges into a RunListFiles, merging them when one file is named throughout,
 * then formatting; collecting comes first because it resets that struct.
 */
#include "jobticket/kvjdf_utils.h"

#include <exception>
#include <unordered_set>

#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "jobticket/kvx_attributes.h"
#include "jobticket/up_exception.h"

using namespace JDF;

vElement KvJDF_GetSelectedPartitions(const JDFDoc& doc, const WString& name, WString processUsage,
                                     WString usage) {
    DBG_TRACE_SCOPE("KvJDF_GetSelectedPartitions");
    // Declared outside the try so that an exception still returns what had been gathered by then.
    vElement result;
    try {
        JDFAttributeMap map;
        // An empty processUsage or usage sets no condition, so links are then taken whatever their
        // value.
        if (!processUsage.empty())
            map.put("ProcessUsage", processUsage);
        if (!usage.empty())
            map.put("Usage", usage);
        JDFNode root = doc.GetJDFRoot();
        if (root.isNull())
            return result;
        for (const JDFResourceLink& link : root.GetLinks(name + "Link", map)) {
            if (link.isNull())
                break;
            JDFResource target = link.GetTarget();
            if (target.isNull())
                continue;
            // Under "Input", a resource that some link uses in another way, such as the output of
            // one process feeding the next, is not expanded into partitions here.
            if (usage != "Input" || KvJDF_HasResourceLink(target))
                KvJDF_GetPartitionLeaves(&result, link, target, {.expand = true});
            // Reached when the target was not expanded or its link selected nothing: the resource
            // itself then stands in, so that a live link does not end in an empty list.
            if (result.empty())
                result.push_back(target);
        }
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "KvJDF_GetSelectedPartitions",
                  "Exception caught in KvJDF_GetSelectedPartitions()");
    }
    return result;
}

JDFResource KvJDF_GetResource(const JDFDoc& doc, const WString& name, WString processUsage,
                              WString usage) {
    DBG_TRACE_SCOPE("KvJDF_GetResource");
    try {
        vElement v = KvJDF_GetSelectedPartitions(doc, name, processUsage, usage);
        // The last partition gathered is the answer, so the order in which
        // KvJDF_GetPartitionLeaves appends matters to callers of this function.
        return v.empty() ? JDFResource() : JDFResource(v.back());
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "KvJDF_GetResource", "Exception caught in KvJDF_GetResource()");
        return JDFResource();
    }
}

JDFResource KvJDF_GetRootResource(const JDFDoc& doc, const WString& name, WString processUsage,
                                  WString usage) {
    DBG_TRACE_SCOPE("KvJDF_GetRootResource");
    try {
        JDFResource r = KvJDF_GetResource(doc, name, processUsage, usage);
        return r.isNull() ? r : r.GetResourceRoot();
    } catch (...) {
        DBG_TRACE(DBG::LEVEL_ERROR, "KvJDF_GetRootResource",
                  "Exception caught in KvJDF_GetRootResource()");
        return JDFResource();
    }
}

bool KvJDF_GetPartitionLeaves(vElement* out, const JDFResourceLink& link,
                              const JDFResource& resource, KvJDF_LeafExpansion how) {
    // Returning false here or for a link without targets leaves the caller's list untouched, as it
    // is cleared only after both checks.
    if (!out)
        return false;
    std::vector<JDFResource> targets = link.GetTargetVector();
    if (targets.empty())
        return false;
    out->clear();
    // Each leaf once, in the order met: a short list is searched, a long one (a resource
    // partitioned by every sheet of a large job) is looked up, as a search made the gathering
    // quadratic in the sheets.
    std::unordered_set<const void*> seen;
    auto add = [&](const KElement& e) {
        // The set stays unused below 32 entries. The first call that finds 32 copies their DOM
        // nodes into it, and from then on a node is appended only if the set did not hold it yet.
        // Without that copy, the first 32 could be added a second time.
        if (out->size() < 32) {
            KvJDF_AppendUnique(*out, e);
            return;
        }
        if (seen.empty())
            for (const KElement& k : *out)
                seen.insert(k.GetDOMElement());
        if (seen.insert(e.GetDOMElement()).second)
            out->push_back(e);
    };
    bool result = true;
    std::vector<KElement> parts = link.GetPartVector();
    const WString usage = resource.GetResourceRoot().GetAttribute("PartUsage");
    // A missing PartUsage counts as "Explicit", the JDF default. Such partitions are expanded
    // without testing them against the link's Parts; only other values need a match.
    const bool isExplicit = usage.empty() || usage == "Explicit";
    for (const JDFResource& p : targets) {
        if (p.IsLeaf() || !how.expand) {
            add(p);
        } else if (isExplicit || KvJDF_PartitionMatchesParts(p, parts)) {
            // The flag asks for the partitions on the way as well, unless the caller is strict.
            for (const JDFResource& leaf : p.GetLeaves(!how.strict))
                add(leaf);
        } else if (how.strict) {
            // The loop goes on, so after a strict failure the list still holds the leaves of the
            // partitions that did match.
            result = false;
        } else {
            add(p);
        }
    }
    return result;
}

// The Parts are alternatives, while the keys within one Part must all agree. For a partition with
// SheetName S2 and Side Back, the Part {S1} fails on the sheet and {S2, Front} on the side, so the
// result is false; a further Part {S2} alone would make it true.
bool KvJDF_PartitionMatchesParts(const JDFResource& partition, const std::vector<KElement>& parts) {
    if (parts.empty())
        return true;
    std::vector<WString> keys = partition.GetPartIDKeys();
    // Parts were given but there is no key to compare them by, which counts as no match, unlike a
    // link without Parts.
    if (keys.empty())
        return false;
    for (const KElement& part : parts) {
        bool match = true;
        for (const WString& key : keys) {
            WString wanted = part.GetAttribute(key);
            // A key the Part leaves out does not restrict it. The partition's side is read with
            // inheritance because outer partitions state the outer keys.
            if (!wanted.empty() && wanted != partition.GetInheritedAttribute(key)) {
                match = false;
                break;
            }
        }
        if (match)
            return true;
    }
    return false;
}

bool KvJDF_HasResourceLink(const JDFResource& resource) {
    for (const JDFResourceLink& link : resource.GetLinks())
        if (link.GetUsage() != "Input")
            return false;
    return true;
}

namespace {

// The partition enclosing e: its parent of the same name; null at the resource root.
KElement enclosingPartition(const KElement& e) {
    const KElement p = e.GetParentNode();
    // JDF nests partitions as elements of the same name, so the first parent with another name,
    // such as the resource pool, ends the climb.
    return !p.isNull() && p.GetNodeName() == e.GetNodeName() ? p : KElement();
}

} // namespace

KElement KvJDF_Leaf::attributeHolder(const WString& name, const WString& nsURI) const {
    for (KElement p = e_; !p.isNull(); p = enclosingPartition(p))
        if (p.HasAttribute(name, nsURI))
            return p;
    // Falling back to the partition itself lets the readers ask it as usual and get their default.
    return e_;
}

KElement KvJDF_Leaf::elementHolder(const WString& name, const WString& nsURI) const {
    for (KElement p = e_; !p.isNull(); p = enclosingPartition(p))
        if (!p.GetElement(name, nsURI).isNull())
            return p;
    return e_;
}

bool KvJDF_Leaf::HasAttribute(const WString& name, const WString& nsURI) const {
    return attributeHolder(name, nsURI).HasAttribute(name, nsURI);
}

WString KvJDF_Leaf::GetAttribute(const WString& name, const WString& nsURI,
                                 const WString& def) const {
    return attributeHolder(name, nsURI).GetAttribute(name, nsURI, def);
}

bool KvJDF_Leaf::GetBoolAttribute(const WString& name, const WString& nsURI, bool def) const {
    return attributeHolder(name, nsURI).GetBoolAttribute(name, nsURI, def);
}

double KvJDF_Leaf::GetRealAttribute(const WString& name, const WString& nsURI, double def) const {
    return attributeHolder(name, nsURI).GetRealAttribute(name, nsURI, def);
}

int KvJDF_Leaf::GetIntAttribute(const WString& name, const WString& nsURI, int def) const {
    return attributeHolder(name, nsURI).GetIntAttribute(name, nsURI, def);
}

KElement KvJDF_Leaf::GetElement(const WString& name, const WString& nsURI, int index) const {
    return elementHolder(name, nsURI).GetElement(name, nsURI, index);
}

std::vector<KElement> KvJDF_Leaf::GetChildElements(const WString& name,
                                                   const WString& nsURI) const {
    // The children come from one partition only and are not merged: if the leaf has one child of
    // the name and its parent two, the result is that one.
    return elementHolder(name, nsURI).GetChildElements(name, nsURI);
}

KElement KvJDF_Leaf::root() const {
    KElement r = e_;
    // r trails p, so when the climb runs out it holds the last partition that was not null.
    for (KElement p = e_; !p.isNull(); p = enclosingPartition(p))
        r = p;
    return r;
}

KElement KvJDF_Leaf::attributeTarget(const WString& name, const WString& nsURI) const {
    const KElement holder = attributeHolder(name, nsURI);
    // attributeHolder returns the leaf both when it holds the attribute and when nothing does;
    // asking again tells the two apart.
    return holder.HasAttribute(name, nsURI) ? holder : root();
}

KElement KvJDF_Leaf::elementTarget(const WString& name, const WString& nsURI) const {
    const KElement holder = elementHolder(name, nsURI);
    return holder.GetElement(name, nsURI).isNull() ? root() : holder;
}

void KvJDF_Leaf::SetAttribute(const WString& name, const WString& value,
                              const WString& nsURI) const {
    // When the target is an enclosing partition, the new value also holds for the other leaves
    // that inherit from it.
    attributeTarget(name, nsURI).SetAttribute(name, value, nsURI);
}

void KvJDF_Leaf::RemoveAttribute(const WString& name, const WString& nsURI) const {
    // The climb does not stop at the first hit. Sibling leaves that inherited the attribute from
    // an enclosing partition lose it too.
    for (KElement p = e_; !p.isNull(); p = enclosingPartition(p))
        if (p.HasAttribute(name, nsURI))
            p.RemoveAttribute(name, nsURI);
}

KElement KvJDF_Leaf::GetCreateElement(const WString& name, const WString& nsURI) const {
    return elementTarget(name, nsURI).GetCreateElement(name, nsURI);
}

JDF::WString KvJDF_ResourceName(const JDF::KElement& resource) {
    static const JDF::WString jdf = "http://www.CIP4.org/JDFSchema_1_1";
    const JDF::WString ns = resource.GetNamespaceURI();
    if (ns.empty() || ns == jdf)
        return resource.GetLocalName();
    // If a ticket binds the prefix k to the editor's namespace, k:Foo is returned as KVX:Foo, so
    // callers can compare with fixed names.
    return ns == kvxNamespace() ? JDF::WString("KVX:") + resource.GetLocalName()
                                : resource.GetNodeName();
}

bool KvJDF_HasOnlyInputLinks(const JDFResource& resource) {
    // The test for links is needed because KvJDF_HasResourceLink is also true for a resource with
    // none.
    return !resource.GetLinks().empty() && KvJDF_HasResourceLink(resource);
}

bool KvJDF_IsResourceUsable(const JDFResource& resource) {
    WString status = resource.GetStatus();
    return status == "Available" || status == "Draft";
}

void KvJDF_AppendUnique(vElement& v, const KElement& e) {
    // A linear search that keeps the order of first appearance; its cost grows with the list, so
    // filling a long list this way is quadratic.
    for (const KElement& k : v)
        if (k == e)
            return;
    v.push_back(e);
}

void KvJDF_AppendAllUnique(vElement& v, const vElement& more) {
    for (const KElement& e : more)
        KvJDF_AppendUnique(v, e);
}

bool KvJDF_IsPagePoolRunList(const KElement& e) {
    return e.HasAttribute("ProcessUsage") && e.GetAttribute("ProcessUsage") == "PagePool";
}

bool KvJDF_IsMarksRunList(const KElement& e) {
    // A ProcessUsage that is present decides alone, whatever its value; KVX:ElementKind is looked
    // at only when it is absent.
    if (e.HasAttribute("ProcessUsage"))
        return e.GetAttribute("ProcessUsage") == "Marks";
    if (e.HasAttribute("KVX:ElementKind"))
        return e.GetAttribute("KVX:ElementKind") == "Layout";
    return false;
}

bool KvJDF_IsDocumentRunList(const KElement& e) {
    if (e.GetAttribute("ProcessUsage") == "PagePool")
        return false;
    // Document is what remains: a link with neither ProcessUsage nor KVX:ElementKind counts as
    // one.
    return !KvJDF_IsMarksRunList(e);
}

bool KvJDF_HasFileURL(const JDFRunList& runList) {
    return !runList.GetFileURL().empty();
}

bool KvJDF_IsNonPageRunList(const KElement& e) {
    // An absent IsPage does not make a non-page run list; only the text "false" does.
    return e.HasAttribute("IsPage") && e.GetAttribute("IsPage") == "false";
}

std::vector<JDFResourceLink> KvJDF_GetRunListLinks(const JDFNode& node) {
    JDFAttributeMap map;
    map.put("Usage", "Input");
    return node.GetLinks("RunListLink", map);
}

JDFRunList KvJDF_GetRunList(const JDFNode& node, int kind) {
    for (const JDFResourceLink& link : KvJDF_GetRunListLinks(node)) {
        // The kind is judged by the link's attributes, not the run list's. A kind other than 0 or
        // 1 matches nothing and gives a null run list.
        if ((kind == 0 && KvJDF_IsDocumentRunList(link)) ||
            (kind == 1 && KvJDF_IsMarksRunList(link)))
            return JDFRunList(link.GetTarget());
    }
    return JDFRunList();
}

void KvJDF_CollectRunListFiles(RunListFiles& files, const JDFRunList& runList) {
    // Reset first, so a reused struct carries nothing over. A null run list leaves sameFile true
    // with no URLs, which KvJDF_MergeSameFileRanges accepts.
    files.ranges.clear();
    files.urls.clear();
    files.sameFile = true;
    if (runList.isNull())
        return;
    for (const JDFResource& leafRes : runList.GetLeaves(false)) {
        JDFRunList leaf(leafRes);
        WString url = leaf.GetFileURL();
        if (!KvJDF_IsResourceUsable(leaf) || url.empty())
            continue;
        // Comparing with the previous URL is enough, because the flag never turns true again: for
        // a, b, a it falls at b and stays false.
        files.sameFile = files.sameFile && (files.urls.empty() || url == files.urls.back());
        // urls and ranges grow together, so index i in both belongs to the same leaf.
        files.urls.push_back(url);
        files.ranges.push_back(leaf.HasInheritedAttribute("Pages")
                                   ? leaf.GetPages()
                                   : JDFIntegerRangeList(JDFIntegerRange(0, -1)));
    }
}

void KvJDF_MergeSameFileRanges(RunListFiles& files) {
    if (files.urls.empty())
        return;
    WString joined;
    for (const JDFIntegerRangeList& r : files.ranges) {
        if (!joined.empty())
            joined += u' ';
        joined += r.GetString();
    }
    // Only the first URL survives, so call this only when sameFile is true. Leaves with pages 0~3
    // and 5 become one entry listing both.
    files.urls.resize(1);
    files.ranges.assign(1, JDFIntegerRangeList(joined));
}

WString KvJDF_FormatRangeList(const JDFIntegerRangeList& list, int offset, char16_t rangeSeparator,
                              char16_t listSeparator) {
    WString out;
    // A zero separator yields an empty text instead of one with embedded null characters.
    if (rangeSeparator == 0 || listSeparator == 0)
        return out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const JDFIntegerRange& r = list[i];
        if (i)
            out += listSeparator;
        // Widened before adding, so the offset cannot overflow an int. With offset 1, the range
        // 0~3 is written as 1 and 4 around the range separator, and 5~5 as 6 alone.
        out += WString::valueOf(static_cast<long long>(r.GetLeft()) + offset);
        if (r.GetLeft() >= 0 && r.GetRight() >= 0 && r.GetLeft() != r.GetRight()) {
            out += rangeSeparator;
            out += WString::valueOf(static_cast<long long>(r.GetRight()) + offset);
        }
    }
    return out;
}

void KvJDF_DropWholeDocumentRange(JDFIntegerRangeList& list) {
    for (const JDFIntegerRange& r : list.ranges())
        if (r.GetLeft() == 0 && r.GetRight() == -1) {
            // One whole-document range makes the others pointless, so the whole list goes: "0~3
            // 0~-1" ends up empty. The return must follow at once, as the loop is running over the
            // ranges just cleared.
            list.Clear();
            return;
        }
}

void KvJDF_AppendLabelPart(WString& label, const WString& part) {
    if (!label.empty())
        label += u'_';
    label += part;
}

void KvJDF_AppendPageRanges(WString& label, JDFIntegerRangeList list) {
    // The list is taken by value, so the caller's ranges stay as they were. A whole document adds
    // nothing to the label, not even the underscore.
    KvJDF_DropWholeDocumentRange(list);
    if (list.empty())
        return;
    label += u'_';
    label += KvJDF_FormatRangeList(list, 1, u'-', u',');
}

WString KvJDF_GetRunListLabel(const JDFNode& node) {
    RunListFiles files;
    KvJDF_CollectRunListFiles(files, KvJDF_GetRunList(node, 0));
    // Without the merge, a file split over several leaves would repeat its name. Base name a with
    // pages 0~3 and 5 gives "a_1-4,6" instead of "a_1-4_a_6".
    if (files.sameFile)
        KvJDF_MergeSameFileRanges(files);
    WString label;
    for (std::size_t i = 0; i < files.urls.size(); ++i) {
        OSPath path(KvJDF_URL2Path(files.urls[i]).getWide());
        KvJDF_AppendLabelPart(label, WString(path.getBaseName()));
        KvJDF_AppendPageRanges(label, files.ranges[i]);
    }
    return label;
}

bool KvJDF_NamesOtherHost(const JDF::WString& url) {
    const std::u16string& s = url.str();
    if (s.size() < 7)
        return false;
    std::u16string scheme = s.substr(0, 7);
    for (char16_t& c : scheme)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    // The scheme is compared in lower case. Nothing after it, or a third slash, means that no host
    // is named.
    if (scheme != u"file://" || s.size() == 7 || s[7] == u'/')
        return false;
    return s.compare(7, 10, u"localhost/") != 0;
}

KElement KvJDF_FindElementByID(const KElement& anywhere, const WString& id) {
    // An empty ID is refused, since it would match the first element visited that has no ID
    // attribute.
    if (anywhere.isNull() || id.empty())
        return KElement();
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack. Later
    // siblings are visited first, so with duplicate IDs the match need not be the first in
    // document order.
    std::vector<KElement> open = {anywhere.GetDocRoot()};
    while (!open.empty()) {
        const KElement e = open.back();
        open.pop_back();
        if (e.GetAttribute("ID") == id)
            return e;
        for (const KElement& child : e.GetChildElements())
            open.push_back(child);
    }
    return KElement();
}

bool KvJDF_IsEngineRootAttribute(const WString& name) {
    // Names are compared exactly as written, so a namespace declaration with another prefix is not
    // included.
    return name == "Type" || name == "Types" || name == "Status" || name == "Version" ||
           name == "MaxVersion" || name == "xmlns" || name == "xmlns:KVX";
}

void KvJDF_CheckMediaDimension(const JDF::KElement& medium, const JDF::WString& dimension,
                               double width, double height) {
    // Roll material has no length.
    if ((width > 0 && height > 0) || medium.GetAttribute("MediaUnit") == "Roll")
        return;
    // The ID is preferred for naming the medium in the message, with DescriptiveName as the
    // fallback; if both are missing, the message has no name.
    WString name = medium.GetAttribute("ID");
    if (name.empty())
        name = medium.GetAttribute("DescriptiveName");
    const std::string text = "The ticket's Media " + name.getUTF8() + " has no size: Dimension \"" +
                             dimension.getUTF8() + "\"";
    // Traced before the throw, so the log keeps the message even if a caller swallows the
    // exception.
    DBG_TRACE(DBG::LEVEL_ERROR, "KvJDF_CheckMediaDimension", DBG::narrow(text));
    throw RIRI::UPException(RIRI::UPException::JDF_ERROR, text, "KvJDF_CheckMediaDimension",
                            __LINE__, "RIRI::UPException::JDF_ERROR");
}
