// Opening a job ticket for reading: the three ways in, the walk over the job's resource links
// that selects the resources of the readers, closing, and the marks replacer's callbacks.
#include "jobticket/kvpdf_reader.h"

#include "infra/dbg_client.h"
#include "infra/uri_resolver.h"
#include "jobticket/get_text.h"
#include "jobticket/kvjdf_utils.h"

using JDF::JDFResource;
using JDF::JDFResourceLink;
using JDF::JDFRunList;
using JDF::WString;

namespace {

// The partition leaves of a resource, or the resource alone when it is not partitioned.
std::unique_ptr<JDF::vElement> readerLeaves(const JDFResource& resource) {
    // The result holds at least one element, because an unpartitioned resource stands in for its
    // own leaf. adoptParameters relies on this when it takes element 0 without a check.
    auto out = std::make_unique<JDF::vElement>();
    for (const JDFResource& leaf : resource.GetLeaves(false))
        out->push_back(leaf);
    if (out->empty())
        out->push_back(resource);
    return out;
}

} // namespace

bool KvPDF_Reader::allLinksInput(const JDFResource& resource) {
    // The check stops at the first link that is not an input.
    const std::vector<JDFResourceLink> links = resource.GetLinks();
    // A resource without links counts as not read by the job, rather than passing because no link
    // objects. One output link among several inputs also makes the answer false.
    if (links.empty())
        return false;
    for (const JDFResourceLink& l : links)
        if (l.GetUsage() != "Input")
            return false;
    return true;
}

KvPDF_Reader::KvPDF_Reader() {
    DBG_TRACE_SCOPE("KvPDF_Reader::KvPDF_Reader");
}

KvPDF_Reader::~KvPDF_Reader() {
    DBG_TRACE_SCOPE("KvPDF_Reader::~KvPDF_Reader");
}

// A path takes precedence over the XML text. A directory is only remembered in folderPath, with no
// document opened; a file goes through the base class; text is parsed directly. With neither, the
// call succeeds with 1 and opens nothing.
int KvPDF_Reader::openJT(OSPath path, WString xmlText) {
    constexpr const char* kName = "KvPDF_Reader::openJT";
    DBG_TRACE_SCOPE(kName);
    folderPath.clear();
    marksOutputFile.clear();
    int result = 0;
    if (!path.getPath().empty()) {
        // A path marked as a directory must exist as one. This branch returns before openedPath is
        // set, so folderPath alone records it.
        if (path.hasDirectoryAttribute()) {
            if (path.isDirectory()) {
                folderPath = WString(path.getPath());
                return 1;
            }
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Invalid Path: " << WString(path.getPath()));
            return 0;
        }
        if (!path.isFile()) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "File not found: " << WString(path.getPath()));
            return 0;
        }
        result = KvPDF_Base::openJT(path, KvPDF_Base::IfMissing::Fail);
    } else if (!xmlText.empty()) {
        result = openJDFText(xmlText);
    } else {
        result = 1;
    }
    // Set for text tickets too, where the path is empty. After a failure openedPath keeps its
    // former value.
    if (result != 0)
        openedPath = WString::fromUTF8(path.toString());
    // The walk depends on the document and its resolved links being present, not on the result
    // code.
    if (jdfDoc && resolvedLinks)
        walkResourceLinks();
    return result;
}

int KvPDF_Reader::closeJT() {
    DBG_TRACE_SCOPE("KvPDF_Reader::closeJT");
    // The base class closes the document first, then the reader drops what it holds itself. Its
    // return value is not passed on: closing reports 1 in either case.
    KvPDF_Base::closeJT();
    signatureMedia = JDFResource();
    openedPath.clear();
    folderPath.clear();
    return 1;
}

// Sends each resolved link to the method that handles its kind of resource. Media are only settled
// after the loop, because a medium bound to the layout preparation step may be linked after others
// that would merely do as a substitute.
void KvPDF_Reader::walkResourceLinks() {
    constexpr const char* kName = "KvPDF_Reader::openJT";
    layoutIsOutput = false;
    bool combined = false;
    JDFResource fallback;
    signatureMedia = JDFResource();
    RunListWalk walk;
    // Every ticket starts from the constructed value: a template read after the job never
    // takes over the job's position.
    layoutPreparationIndex = 0;
    const JDF::JDFNode root = jdfDoc->GetJDFRoot();
    const JDF::vWString types = root.isNull() ? JDF::vWString() : root.GetTypes();
    // This must precede the link loop, since adoptMedia compares process indexes with the result.
    // For the types "Trapping LayoutPreparation Imposition" the index is 1. If the type occurs
    // twice, the last one counts.
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i] == "LayoutPreparation")
            layoutPreparationIndex = static_cast<int32_t>(i);
    for (const JDF::KElement& element : *resolvedLinks) {
        const JDFResourceLink link(element);
        const JDFResource target = link.GetLinkRoot();
        // A link whose target cannot be found is logged and passed over, so one dangling reference
        // does not stop the rest from being read.
        if (target.isNull()) {
            DBG_TRACE(DBG::LEVEL_INFO, kName,
                      "Ignoring JDF Resource " << link.GetLinkedResourceName());
            continue;
        }
        const WString name = KvJDF_ResourceName(target);
        if (name == "RunList")
            addRunListLink(link, JDFRunList(target), walk);
        else if (name == "Layout")
            adoptLayout(link, target);
        else if (name == "Media")
            adoptMedia(target, combined, fallback);
        else if (!adoptParameters(name, target))
            DBG_TRACE(DBG::LEVEL_INFO, kName, "Ignoring JDF Resource " << name);
    }
    // The substitute is used only if no medium belongs to the layout preparation step. It becomes
    // a list of one, so the media queries need no special case for it.
    if (!combined && !fallback.isNull() && !mediaLinks) {
        mediaLinks = std::make_unique<JDF::vElement>();
        mediaLinks->push_back(fallback);
    }
    // A stripping ticket may name its sheet only inside the StrippingParams.
    if (!mediaLinks && layoutPreparationParams.isNull()) {
        const JDF::KElement sheet = strippingMedia();
        if (!sheet.isNull()) {
            mediaLinks = std::make_unique<JDF::vElement>();
            mediaLinks->push_back(sheet);
            // An already adopted medium is kept, and the stripping sheet then only fills the list.
            if (media.isNull())
                media = JDFResource(sheet);
        }
    }
}

void KvPDF_Reader::adoptLayout(const JDFResourceLink& link, const JDFResource& resource) {
    constexpr const char* kName = "KvPDF_Reader::openJT";
    const std::vector<JDFResourceLink> links = resource.GetLinks();
    // A layout that nothing links to is ignored.
    if (links.empty())
        return;
    for (const JDFResourceLink& l : links)
        if (l.GetUsage() != "Input") {
            DBG_TRACE(DBG::LEVEL_INFO, kName, "/JDF/ResourceLinkPool/LayoutLink/@Usage=Output!");
            // One link that is not an input is enough to mark the layout as output. Unlike media
            // and parameter resources, such a layout is still adopted below.
            layoutIsOutput = true;
            break;
        }
    JDF::vElement selected;
    // The selected partitions serve the log messages only. The whole resource is adopted, and a
    // selection that fails does not prevent it.
    if (!KvJDF_GetPartitionLeaves(&selected, link, resource, {.expand = true}))
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Wrong use of PartUsage Implicit!");
    if (!selected.empty())
        DBG_TRACE(DBG::LEVEL_INFO, kName, "#Selected Layout Partitions: " << selected.size());
    // The first layout stays, while the output flag above can still be raised by a later one.
    if (layout.isNull())
        layout = JDF::JDFLayout(resource);
}

// Turns the medium that adoptMedia set aside into the media list. It does so only where nothing
// better describes the sheet: no list yet, no layout and no folding schema.
void KvPDF_Reader::adoptSignatureMedia() {
    if (mediaLinks || signatureMedia.isNull() || !layout.isNull() || !foldingSchema.isNull())
        return;
    JDFResource sheet;
    // The first link that names a partition and leads to a target decides which sheet is meant.
    for (const JDFResourceLink& l : signatureMedia.GetLinks())
        if (sheet.isNull() && !l.GetPartVector().empty())
            sheet = l.GetTarget();
    // The list should hold a single sheet. If the link stops at a higher partition, its first leaf
    // is taken; if no link names a partition, the first leaf of the whole medium is.
    if (sheet.isNull() || !sheet.IsLeaf()) {
        const std::vector<JDFResource> leaves =
            (sheet.isNull() ? signatureMedia : sheet).GetLeaves(false);
        if (!leaves.empty())
            sheet = leaves.front();
    }
    mediaLinks = std::make_unique<JDF::vElement>();
    mediaLinks->push_back(sheet);
    if (media.isNull())
        media = sheet;
}

void KvPDF_Reader::adoptMedia(const JDFResource& resource, bool& combined, JDFResource& fallback) {
    const std::vector<WString> keys = resource.GetPartIDKeys();
    // Media partitioned by signature first are kept apart and never enter the list here. Only the
    // first one that is purely input is remembered, for adoptSignatureMedia.
    if (!keys.empty() && keys[0] == "SignatureName") {
        if (signatureMedia.isNull() && allLinksInput(resource))
            signatureMedia = resource;
        return;
    }
    const std::vector<JDFResourceLink> links = resource.GetLinks();
    if (links.empty())
        return;
    for (const JDFResourceLink& l : links) {
        // A single link that is not an input rules the medium out.
        if (l.GetUsage() != "Input")
            return;
        const JDF::JDFIntegerList indexes = l.GetCombinedProcessIndex();
        // With layoutPreparationIndex 1, a link whose CombinedProcessIndex is "0 1" marks the
        // medium as belonging to that step. The flag lives in the caller, so walkResourceLinks can
        // tell after the loop whether this ever happened.
        for (int index : indexes.values())
            if (index == layoutPreparationIndex)
                combined = true;
    }
    // Once a list exists, further input media join it whatever their process index. Emptying the
    // leaves switches the media queries from partitions to list positions.
    if (mediaLinks) {
        mediaLinks->push_back(resource);
        if (mediaLeaves)
            mediaLeaves->clear();
    } else if (combined) {
        mediaLinks = std::make_unique<JDF::vElement>();
        mediaLinks->push_back(resource);
    } else if (fallback.isNull()) {
        // Plate before paper before any input medium before this one.
        fallback = resource;
        // Each hit overwrites the one before, so the usages run from least to most preferred.
        // Reversing them would reverse the preference.
        for (const char* usage : {"", "Paper", "Plate"}) {
            const JDFResource found = KvJDF_GetResource(*jdfDoc, "Media", WString(usage), "Input");
            if (!found.isNull())
                fallback = found;
        }
    }
    if (media.isNull()) {
        media = resource;
        if (!mediaLeaves && !keys.empty())
            mediaLeaves = readerLeaves(resource);
    }
}

// The result tells whether the name is known, not whether the resource was adopted. A known
// resource that is also an output yields true and is left alone; false makes the caller log the
// resource as ignored.
bool KvPDF_Reader::adoptParameters(const WString& name, const JDFResource& resource) {
    // The rules settle what happens when a resource kind is linked more than once. kFirst and
    // kLast keep that one resource. kLeavesFirst keeps the first together with its leaves.
    // kPreparation replaces the leaves each time, but its handle stays on the first leaf it was
    // given.
    enum Rule { kFirst, kLast, kLeavesFirst, kPreparation };
    struct Entry {
        const char* name;
        JDFResource* handle;
        std::unique_ptr<JDF::vElement>* leaves;
        Rule rule;
    };
    // The table holds addresses of this reader's members, so it is built per call. Entries without
    // a leaf list must use kFirst or kLast, because the other two rules write through that
    // pointer.
    const Entry table[] = {
        {"LayoutPreparationParams", &layoutPreparationParams, &layoutPreparationLeaves,
         kPreparation},
        {"DigitalPrintingParams", &digitalPrintingParams, &digitalPrintingLeaves, kLeavesFirst},
        {"KVX:SheetInfo", &sheetInfoResource, &sheetInfoLeaves, kLeavesFirst},
        {"CuttingParams", &cuttingParams, &cuttingLeaves, kLeavesFirst},
        {"Component", &component, nullptr, kFirst},
        {"ColorantControl", &colorantControl, nullptr, kFirst},
        {"ColorSpaceConversionParams", &colorSpaceConversionParams, nullptr, kLast},
        {"InterpretingParams", &interpretingParams, nullptr, kFirst},
        {"RenderingParams", &renderingParams, nullptr, kFirst},
        {"ScreeningParams", &screeningParams, nullptr, kFirst},
        {"FontPolicy", &fontPolicy, nullptr, kFirst},
        {"KVX:FoldingSchema", &foldingSchema, nullptr, kFirst},
        {"KVX:MasterPage", &masterPage, nullptr, kFirst},
        {"StrippingParams", &strippingParams, nullptr, kFirst},
        {"Assembly", &assembly, nullptr, kFirst},
    };
    for (const Entry& e : table) {
        if (name != e.name)
            continue;
        // Only resources that every link reads are adopted.
        if (!allLinksInput(resource))
            return true;
        switch (e.rule) {
        case kPreparation:
            *e.leaves = readerLeaves(resource);
            if (e.handle->isNull())
                *e.handle = JDFResource((**e.leaves)[0]);
            break;
        case kLeavesFirst:
            if (e.handle->isNull()) {
                *e.handle = resource;
                *e.leaves = readerLeaves(resource);
            }
            break;
        case kFirst:
            if (e.handle->isNull())
                *e.handle = resource;
            break;
        case kLast:
            *e.handle = resource;
            break;
        }
        return true;
    }
    return false;
}

// Finds the place a parse error came from by searching the ticket for the rejected text, as the
// exception carries the value but not its element. If the same text occurs several times, the
// first place in document order is named.
std::string KvPDF_Reader::describeUnreadableValue(const JDF::IllegalArgumentException& e) const {
    const JDF::WString value = e.getValue().trim();
    const std::string reason = e.getMessage().getUTF8();
    if (jdfDoc && !value.empty()) {
        // An explicit stack replaces recursion, so a deeply nested ticket cannot exhaust the call
        // stack.
        std::vector<JDF::KElement> open = {jdfDoc->GetRoot()};
        while (!open.empty()) {
            const JDF::KElement element = open.back();
            open.pop_back();
            if (element.isNull())
                continue;
            for (const JDF::WString& name : element.GetAttributeNames()) {
                if (element.GetAttribute(name).trim() != value)
                    continue;
                // The ID identifies the element best, then its DescriptiveName; with neither, the
                // element name stands alone. A Media with ID "R5" and Dimension "abc" gives: The
                // job ticket's Media R5 has a Dimension of "abc" that cannot be read, followed by
                // the reason.
                JDF::WString id = element.GetAttribute("ID");
                if (id.empty())
                    id = element.GetAttribute("DescriptiveName");
                return "The job ticket's " + element.GetNodeName().getUTF8() +
                       (id.empty() ? "" : " " + id.getUTF8()) + " has a " + name.getUTF8() +
                       " of \"" + value.getUTF8() + "\" that cannot be read (" + reason + ")";
            }
            const std::vector<JDF::KElement> children = element.GetChildElements();
            // Children are pushed in reverse, so the first child is popped first and the search
            // keeps document order.
            open.insert(open.end(), children.rbegin(), children.rend());
        }
    }
    // Reached without a document, with an empty value, or when no attribute holds the text.
    return "The job ticket has a value that cannot be read (" + reason + ")";
}

bool KvPDF_Reader::MyPath2URLCB(const WString& path, WString& url, void*) {
    DBG_TRACE_SCOPE("MyPath2URLCB");
    url = KvJDF_Path2URL(path);
    return true;
}

bool KvPDF_Reader::MyURL2PathCB(const WString& url, WString& path, void* userData) {
    DBG_TRACE_SCOPE("MyURL2PathCB");
    const bool fileScheme = url.startsWith("file://") || url.startsWith("File://") ||
                            url.startsWith("FILE://");
    if (!fileScheme) {
        // Addresses of other schemes pass through unchanged. Only the three spellings of the file
        // scheme tested above go to the resolver.
        path = url;
        return true;
    }
    WString resolved;
    // Without a resolver, or when it fails, path keeps what the caller put there. The callback
    // still returns true, so the caller has to look at path itself.
    if (userData && static_cast<URIResolver*>(userData)->resolve(url, resolved))
        path = resolved;
    return true;
}

bool KvPDF_Reader::MyGetMessageCallback(const WString& id, WString& text, const WString& language,
                                        void* userData) {
    DBG_TRACE_SCOPE("MyGetMessageCallback");
    if (!userData) {
        DBG_TRACE(DBG::LEVEL_ERROR, "MyGetMessageCallback",
                  "getText == NULL: Cannot getMessage(" << id << ", msgText," << language);
        // Without a text source the message id itself becomes the text, so something identifiable
        // still appears.
        text = id;
        return true;
    }
    static_cast<KJDF::GetText*>(userData)->getMessage(id, text, language);
    return true;
}
