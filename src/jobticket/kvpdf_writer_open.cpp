// Opening a job ticket for writing, the audit entry, removing an earlier engine run, clearing
// the layout, closing; and the media types of the media configuration.
#include "jobticket/kvpdf_writer.h"

#include <ctime>
#include <mutex>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_doc.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;

namespace {

// Guards the two settings texts below. Being a local static it is built on first use, so the order
// in which translation units are initialised does not matter.
std::mutex& writerSettingsMutex() {
    static std::mutex m;
    return m;
}
// Returns a reference to the shared text, so the caller has to hold writerSettingsMutex while
// using it. The four KvPDF_WriterSettings methods do so and hand out copies.
WString& writerVersionText() {
    static WString text("Folioprep Imposition Engine 21.0");
    return text;
}
WString& writerVersionMarker() {
    static WString text("Folioprep Imposition Engine");
    return text;
}

// ISO 8601 with the local offset ("2026-12-20T05:01:02+01:00").
WString writerTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string s(buf);
    // strftime writes the offset as "+0100" and the notation wanted has a colon, so one goes in
    // before the last two digits: "+01:00". The size test covers an empty result, where the
    // position would wrap around.
    if (s.size() > 2)
        s.insert(s.size() - 2, ":");
    return WString(s.c_str());
}

// The partition leaves of a resource, or the resource alone.
std::unique_ptr<vElement> writerLeaves(const JDFResource& resource) {
    // The result always holds at least one element, so code that walks the leaves also reaches a
    // resource without partitions.
    auto out = std::make_unique<vElement>();
    for (const JDFResource& leaf : resource.GetLeaves(false))
        out->push_back(leaf);
    if (out->empty())
        out->push_back(resource);
    return out;
}

// Tells whether the engine wrote this element: its KVX:AgentVersion has to contain the marker
// text. Containing is enough, so the default version text with its number at the end matches the
// shorter marker. It takes the settings mutex through engineVersionMarker and must not be called
// with that mutex held.
bool carriesMarker(const KElement& e) {
    return !e.isNull() && e.HasAttribute("KVX:AgentVersion") &&
           e.GetAttribute("KVX:AgentVersion").find(KvPDF_WriterSettings::engineVersionMarker()) !=
               WString::npos;
}

// Deletes the resource (once) and every link to it; the links are looked up before.
void deleteWithLinks(JDFResource resource) {
    if (resource.isNull())
        return;
    // The links are looked up at the root of the resource, so a partition passed in finds them as
    // well. They are collected first because they could no longer be found through a deleted
    // resource. A resource without links is left in place.
    const std::vector<JDFResourceLink> links = resource.GetResourceRoot().GetLinks();
    if (!links.empty())
        resource.DeleteNode();
    for (JDFResourceLink link : links)
        link.DeleteNode();
}

// Replaces the direct reference children of a resource by copies of what they refer to.
void inlineReferences(JDFResource resource, const JDFNode& root) {
    for (KElement child : resource.GetChildElements()) {
        // A reference is known by its name and its rRef together. The length test makes sure that
        // something remains once "Ref" is cut off.
        const WString name = child.GetLocalName();
        if (name.size() <= 3 || !name.endsWith("Ref") || !child.HasAttribute("rRef"))
            continue;
        const WString id = child.GetAttribute("rRef");
        KElement target;
        // The target's element name is the reference's name without its last three letters, so
        // "ColorPoolRef" with rRef "r5" looks for a ColorPool whose ID is "r5". The first hit is
        // taken.
        for (const KElement& e : root.GetChildrenByTagName(
                 child.GetNodeName().substr(0, child.GetNodeName().size() - 3), WString(),
                 JDFAttributeMap{{"ID", id}}, false)) {
            target = e;
            break;
        }
        // A reference whose target is not found stays in place as it was.
        if (target.isNull())
            continue;
        // The reference marks the place for the copy and is therefore deleted only after the copy
        // has been made.
        KElement copy = resource.CopyElement(target, child);
        // The copy is a plain child element now. Left on it, the ID would exist twice in the
        // ticket and references to it would be ambiguous; the other attributes describe a resource
        // of its own.
        for (const char* a : {"ID", "Class", "Status", "PartIDKeys", "PartUsage"})
            copy.RemoveAttribute(a);
        child.DeleteNode();
    }
}

// Shared by editorsProcess and editorsStep, so a step added here changes both which links are kept
// and which node is chosen for the work.
constexpr const char* kEditorsSteps[] = {"LayoutPreparation", "Imposition", "Stripping",
                                         "AutoImposePDF"};

// A node the editor's job is written into: a group of processes, or one of the prepress steps
// the editor models.
bool editorsProcess(const JDFNode& node) {
    // Looks at the Type alone. A Combined node counts here whatever processes it lists, while
    // editorsStep also looks into its Types.
    const WString type = node.GetType();
    for (const char* t : {"Combined", "ProcessGroup", "Product"})
        if (type == t)
            return true;
    for (const char* t : kEditorsSteps)
        if (type == t)
            return true;
    return false;
}

// The node of the prepress step: one of the steps the editor models, or a combination or group
// naming one among its types.
bool editorsStep(const JDFNode& node) {
    const WString type = node.GetType();
    for (const char* t : kEditorsSteps)
        if (type == t)
            return true;
    if (type != "Combined" && type != "ProcessGroup")
        return false;
    // One matching entry is enough: a combination of Imposition and a process unknown to the
    // editor still counts as the step's node.
    for (const WString& t : node.GetTypes())
        for (const char* step : kEditorsSteps)
            if (t == step)
                return true;
    return false;
}

// A value of the ticket's own Media, written only where it differs from what the readers take
// now: the value the partition states, or the reader's default where none is stated (an
// unchanged job saved again leaves the order system's Media as it was).
void writeMediaValue(const KvJDF_Leaf& at, const WString& name, const WString& value,
                     const WString& unstated) {
    // A missing attribute counts as its default. With "Custom" as the default, writing "Custom"
    // where nothing is stated adds nothing, while another name is written.
    const bool stated = at.HasAttribute(name);
    const WString now = stated ? at.GetAttribute(name) : unstated;
    if (now == value)
        return;
    // Numbers that read the same ("1300.000 950" for "1300 950") stay as the ticket writes them.
    try {
        // Empty texts are kept out of the number comparison, so clearing a value or filling an
        // empty one is written. A text that is not a list of numbers may throw here and is then
        // handled as different.
        if (!now.empty() && !value.empty() &&
            JDFNumberList(now).values() == JDFNumberList(value).values())
            return;
    } catch (...) {
        // Not numbers: the texts differ.
    }
    // Names with the KVX prefix take the extension helper, the others the plain setter.
    if (name.startsWith("KVX:"))
        kvxSetAttribute(at, name, value);
    else
        at.SetAttribute(name, value);
}

} // namespace

// Returns a copy made under the lock, so the caller's text does not change when another thread
// sets a new one.
WString KvPDF_WriterSettings::engineVersionText() {
    std::lock_guard<std::mutex> lock(writerSettingsMutex());
    return writerVersionText();
}
void KvPDF_WriterSettings::setEngineVersionText(const WString& text) {
    std::lock_guard<std::mutex> lock(writerSettingsMutex());
    writerVersionText() = text;
}
WString KvPDF_WriterSettings::engineVersionMarker() {
    std::lock_guard<std::mutex> lock(writerSettingsMutex());
    return writerVersionMarker();
}
// The marker decides what carriesMarker recognises. After a change, resources stamped with a
// version text that lacks the new marker no longer count as the engine's own.
void KvPDF_WriterSettings::setEngineVersionMarker(const WString& marker) {
    std::lock_guard<std::mutex> lock(writerSettingsMutex());
    writerVersionMarker() = marker;
}

KvPDF_Writer::KvPDF_Writer() {
    DBG_TRACE_SCOPE("KvPDF_Writer::KvPDF_Writer");
}

KvPDF_Writer::~KvPDF_Writer() {
    DBG_TRACE_SCOPE("KvPDF_Writer::~KvPDF_Writer");
}

// Chooses the node the job is written to, looked up afresh on each call. A root that is not a
// product is the node itself. In a product the first process group wins, then the first node of a
// prepress step, and last the product. Without a document the result is a null node.
JDFNode KvPDF_Writer::workingNode() const {
    if (!jdfDoc)
        return JDFNode();
    JDFNode root = jdfDoc->GetJDFRoot();
    if (root.isNull() || root.GetType() != "Product")
        return root;
    // The comparison with the root keeps the product itself from being taken as its own child.
    for (const JDFNode& n : root.GetvJDFNode("ProcessGroup"))
        if (!(n == root))
            return n;
    // An order system's product: the node of its prepress step, whose links the job is read
    // from; the product and its other processes stay as they are.
    for (const JDFNode& n : root.GetvJDFNode())
        if (!(n == root) && editorsStep(n))
            return n;
    return root;
}

// Creates a resource and its link. The resource goes into the pool of the working node or of its
// parent, while the link belongs to the working node. Without a parent the working node takes
// both.
JDFResource KvPDF_Writer::addLinkedResource(const WString& name, const WString& resourceClass,
                                            ResourcePool pool) {
    JDFNode working = workingNode();
    JDFNode owner = pool == ResourcePool::Parent ? working.GetParentJDF() : JDFNode();
    if (owner.isNull())
        owner = working;
    JDFResource res;
    // A KVX resource and its link are put together by hand: an ID from the working node, then a
    // link named after the resource, such as KVX:MasterPageLink, that refers to this ID as an
    // input.
    if (name.startsWith("KVX:")) {
        res = JDFResource(kvxAppendElement(owner.GetCreateResourcePool(), name));
        res.SetAttribute("ID", working.NewID());
        res.SetAttribute("Class", resourceClass);
        KElement link = kvxAppendElement(working.GetCreateResourceLinkPool(), name + "Link");
        link.SetAttribute("rRef", res.GetAttribute("ID"));
        link.SetAttribute("Usage", "Input");
    } else {
        res = working.AppendMatchingResource(name, WString(), owner);
        res.SetAttribute("Class", resourceClass);
    }
    return res;
}

// Opens a ticket and brings it into the shape the setters expect. An empty path skips the base
// class and keeps the result at 1. With no document loaded the method ends early with the result
// so far. Otherwise it limits or gathers resolvedLinks, adds what a new ticket lacks and ends with
// adoptResources.
int KvPDF_Writer::openJT(OSPath path, IfMissing missing) {
    constexpr const char* kName = "KvPDF_Writer::openJT";
    DBG_TRACE_SCOPE(kName);
    int result = 1;
    if (!path.getPath().empty())
        result = KvPDF_Base::openJT(path, missing);
    if (result != 0)
        openedPath = WString(path.getPath());
    if (!jdfDoc)
        return result;
    try {
        // These positions belong to the ticket that was open before. The value -1 stands for no
        // position, which the code that writes CombinedProcessIndex tests for.
        for (int32_t* index :
             {&layoutPreparationIndex, &impositionIndex, &colorSpaceConversionIndex,
              &interpretingIndex, &renderingIndex, &screeningIndex, &digitalPrintingIndex})
            *index = -1;
        JDFNode root = jdfDoc->GetJDFRoot();
        // The prefix has to be declared at the root before KVX elements and attributes are written
        // below it.
        if (root.GetNamespaceURIFromPrefix("KVX") != kvxNamespace())
            root.SetAttribute("xmlns:KVX", kvxNamespace(), "http://www.w3.org/2000/xmlns/");
        if (resolvedLinks) {
            // The job is written into the working node and the editor's steps below it; the
            // links of an order system's product node and of its other processes (a press, a
            // bindery) stay out of the writer's reach.
            JDFNode working = workingNode();
            auto kept = std::make_unique<vElement>();
            for (const KElement& e : *resolvedLinks) {
                // A link lies in its pool and the pool in its node, so two steps up lead to the
                // node that owns the link.
                JDFNode node(e.GetParentNode().GetParentNode());
                bool below = node == working;
                // Climbs from the owning node towards the root. A link is kept when its node is
                // the working node, or lies below it and is one of the editor's processes. A press
                // node beneath the working node is met on the climb but fails the type test.
                for (KElement up = node; !below && !up.isNull(); up = up.GetParentNode())
                    below = up == working && editorsProcess(node);
                if (below)
                    kept->push_back(e);
            }
            resolvedLinks = std::move(kept);
            const WString type = working.GetType();
            // Types that the ticket states are respected. The two step names are filled in only
            // where the list is empty and the node is not itself one of the two single processes
            // named here.
            if (type != "LayoutPreparation" && type != "AutoImposePDF" &&
                working.GetTypes().empty())
                working.SetTypes({WString("LayoutPreparation"), WString("Imposition")});
        } else {
            if (root.GetType() == "Product")
                for (const char* intent :
                     {"BindingIntent", "LayoutIntent", "ArtDeliveryIntent", "MediaIntent"}) {
                    // Only a new ticket gets them; a ticket that has them keeps its own.
                    if (!root.GetResourceLinks(intent).empty())
                        continue;
                    JDFResource r = root.AppendMatchingResource(intent, WString());
                    r.SetAttribute("Class", "Intent");
                    r.SetStatus("Available");
                }
            JDFNode working = workingNode();
            const WString type = working.GetType();
            if (type != "LayoutPreparation" && type != "AutoImposePDF" &&
                working.GetTypes().empty()) {
                // A ticket without resolved links gets a third type, ColorSpaceConversion, and
                // becomes a Combined node. The descriptive name set with it is one of the signs by
                // which ticketKind later knows such a ticket.
                working.SetTypes({WString("LayoutPreparation"), WString("Imposition"),
                                  WString("ColorSpaceConversion")});
                working.SetType("Combined");
                working.SetAttribute("DescriptiveName", "layout group");
            }
            working.SetAttribute("Status", "Ready");
            if (root.GetElement("AuditPool").isNull())
                root.AppendElement("AuditPool");
            // Gathers the links found now, the new intents included when the product is the
            // working node. If there are none, resolvedLinks stays null and adoptResources returns
            // without doing anything.
            for (const JDFNode& node : working.GetvJDFNode()) {
                // Another process's node (an order system's press or finishing node) keeps its
                // resources: the editor's values go into resources of its own.
                if (!(node == working) && !editorsProcess(node))
                    continue;
                for (const JDFResourceLink& link : node.GetResourceLinks()) {
                    if (!resolvedLinks)
                        resolvedLinks = std::make_unique<vElement>();
                    resolvedLinks->push_back(link);
                }
            }
        }
        adoptResources();
    } catch (const Exception& e) {
        // The message is logged here and the exception goes on to the caller, who must not count
        // the ticket as opened.
        DBG_TRACE(DBG::LEVEL_ERROR, kName, "JDF Exception: " << e.getMessage());
        throw;
    }
    return result;
}

// Walks the resolved links and fills the handles through which the setters reach the job's
// resources. For most kinds the first match stays, so the order of the links decides between
// several candidates.
void KvPDF_Writer::adoptResources() {
    if (!resolvedLinks)
        return;
    struct Slot {
        const char* name;
        JDFResource* handle;
    };
    // Kinds that need no special treatment: the handle is set when it is still null and the
    // resource is linked as input only.
    const Slot firstInputs[] = {
        {"TransferCurvePool", &transferCurvePool},
        {"ConventionalPrintingParams", &conventionalPrintingParams},
        {"Component", &component},
        {"ColorSpaceConversionParams", &colorSpaceConversionParams},
        {"InterpretingParams", &interpretingParams},
        {"ScreeningParams", &screeningParams},
        {"FontPolicy", &fontPolicy},
        {"KVX:FoldingSchema", &foldingSchema},
        {"KVX:MasterPage", &masterPage},
    };
    const JDFNode root = jdfDoc->GetJDFRoot();
    for (const KElement& element : *resolvedLinks) {
        const JDFResource resource = JDFResourceLink(element).GetLinkRoot();
        if (resource.isNull())
            continue;
        const WString name = KvJDF_ResourceName(resource);
        if (name == "LayoutPreparationParams") {
            // Parameters that some process also puts out are not taken, because the handle stands
            // for values the job starts from.
            if (KvJDF_HasOnlyInputLinks(resource) && layoutPreparationParams.isNull()) {
                layoutPreparationParams = resource;
                layoutPreparationLeaves = writerLeaves(resource);
            }
        } else if (name == "Layout") {
            if (resource.GetLinks().empty())
                continue;
            layoutLeaves = writerLeaves(resource);
            if (layout.isNull())
                layout = JDFLayout(resource);
        } else if (name == "DigitalPrintingParams") {
            if (KvJDF_HasOnlyInputLinks(resource) && digitalPrintingParams.isNull()) {
                digitalPrintingParams = resource;
                if (!digitalPrintingLeaves)
                    digitalPrintingLeaves = writerLeaves(resource);
            }
        } else if (name == "Media") {
            // A Media partitioned by signature first is the plate or paper of a layout, told apart
            // by MediaType. It is kept out of mediaLinks, whose positions ticketMedia uses as
            // media indexes.
            const std::vector<WString> keys = resource.GetPartIDKeys();
            if (!keys.empty() && keys[0] == "SignatureName") {
                const WString type = resource.GetAttribute("MediaType");
                if (type == "Plate")
                    plateMedia = resource;
                else if (type == "Paper")
                    paperMedia = resource;
                continue;
            }
            if (resource.GetLinks().empty())
                continue;
            if (!mediaLinks)
                mediaLinks = std::make_unique<vElement>();
            mediaLinks->push_back(resource);
            if (media.isNull()) {
                media = resource;
                if (!mediaLeaves)
                    mediaLeaves = writerLeaves(resource);
            }
        } else if (name == "RunList") {
            // One run list may have several links, so the flags are gathered over all of them
            // before its role is decided. A single link that is not an input marks the list as one
            // that is also produced.
            bool notInput = false, pagePool = false, document = false, marks = false;
            const std::vector<JDFResourceLink> links = resource.GetLinks();
            if (links.empty())
                continue;
            for (const JDFResourceLink& l : links) {
                if (l.GetUsage() != "Input")
                    notInput = true;
                const WString usage = l.GetProcessUsage();
                // The process usage has precedence. KVX:ElementKind is looked at only when the
                // usage is none of the three names.
                if (usage == "PagePool")
                    pagePool = true;
                else if (usage == "Document")
                    document = true;
                else if (usage == "Marks")
                    marks = true;
                else if (l.HasAttribute("KVX:ElementKind"))
                    document = l.GetAttribute("KVX:ElementKind") == "Page";
            }
            const JDFRunList runList(resource);
            // The order settles lists with more than one role. A list linked as Document both as
            // input and as output has notInput set, so it passes the first test by and ends as
            // documentRunListOut, unless it is also a page pool or marks list.
            if (document && !notInput)
                documentRunList = runList;
            else if (pagePool)
                pagePoolRunList = runList;
            else if (marks)
                marksRunList = runList;
            else if (document)
                documentRunListOut = runList;
        } else if (name == "ColorantControl") {
            if (resource.GetLinks().empty() || !colorantControl.isNull())
                continue;
            // References are replaced by copies before the handle is kept, so its direct children
            // can be read and changed without following them. Only the first linked
            // ColorantControl is treated this way.
            inlineReferences(resource, root);
            colorantControl = resource;
        } else {
            for (const Slot& s : firstInputs)
                if (name == s.name) {
                    // The name matches one row of the table at most, so the search ends whether or
                    // not the handle was set.
                    if (s.handle->isNull() && KvJDF_HasOnlyInputLinks(resource))
                        *s.handle = resource;
                    break;
                }
        }
    }
}

// Adds a Modified entry to the working node's audit pool, which is created if needed. Each call
// adds another entry. Only the third argument is used, as the text of the comment.
int KvPDF_Writer::setJT_Audit(WString, WString, WString resourceName) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_Audit");
    if (!jdfDoc || layoutPreparationParams.isNull())
        return 1;
    JDFNode working = workingNode();
    KElement pool = working.GetCreateElement("AuditPool");
    KElement audit = pool.AppendElement("Modified");
    audit.SetAttribute("ID", working.NewID());
    audit.SetAttribute("Author", "Tovanex Imposition Editor");
    audit.SetAttribute("TimeStamp", writerTimeStamp());
    // ticketKind compares this exact agent name, so the two texts have to be changed together.
    audit.SetAttribute("AgentName", "Imposition Engine JDF Writer");
    audit.SetAttribute("AgentVersion", KvPDF_WriterSettings::engineVersionText());
    KElement comment = audit.AppendElement("Comment");
    comment.SetText(resourceName);
    kvxSetAttribute(comment, "KVX:FileFormatVersion", "1.1");
    return 1;
}

// Removes what an earlier run of the engine put into the ticket, recognised by its marker. Nothing
// happens unless the layout has a KVX:AgentVersion. A layout whose version text lacks the marker
// stays, but the four resources at the end are still examined.
int KvPDF_Writer::removeJT_createdLayout() {
    DBG_TRACE_SCOPE("KvPDF_Writer::removeJT_createdLayout");
    if (!jdfDoc || layout.isNull() || !layout.HasAttribute("KVX:AgentVersion"))
        return 1;
    if (carriesMarker(layout)) {
        if (!documentRunListOut.isNull()) {
            // The signature's name has to be read while the layout exists. SignatureName is
            // preferred and Name used where it is missing; without a signature the name is empty.
            const JDFSignature first = layout.GetSignature(0);
            const WString name = first.isNull() ? WString()
                                 : first.HasAttribute("SignatureName")
                                     ? first.GetAttribute("SignatureName")
                                     : first.GetAttribute("Name");
            for (JDFResource part : documentRunListOut.GetPartitions())
                if (part.GetAttribute("SignatureName") == name &&
                    part.GetInheritedAttribute("KVX:AgentVersion")
                            .find(KvPDF_WriterSettings::engineVersionMarker()) != WString::npos) {
                    // Only the first matching partition is deleted, and the loop ends there
                    // because the list it walks was made before the deletion. The version mark on
                    // the run list itself goes with it.
                    part.DeleteNode();
                    documentRunListOut.RemoveAttribute("KVX:AgentVersion");
                    break;
                }
        }
        deleteWithLinks(layout);
        // The leaves and the handle refer to nodes just deleted, so both are reset before other
        // code can use them.
        layoutLeaves.reset();
        layout = JDFLayout();
        // The marks run list goes with the generated layout it belongs to; it is not tested for a
        // marker of its own.
        if (!marksRunList.isNull()) {
            deleteWithLinks(marksRunList);
            marksRunList = JDFRunList();
        }
    }
    for (JDFResource* r :
         {&plateMedia, &paperMedia, &transferCurvePool, &conventionalPrintingParams}) {
        if (r->isNull() || !carriesMarker(*r))
            continue;
        deleteWithLinks(*r);
        *r = JDFResource();
    }
    return 1;
}

// Detaches the working node's first Layout, whoever made it, and forgets the layout handles and
// the imposition position. Unlike removeJT_createdLayout it asks for no marker.
int KvPDF_Writer::clearJT_Layouts() {
    DBG_TRACE_SCOPE("KvPDF_Writer::clearJT_Layouts");
    if (!jdfDoc || layout.isNull())
        return 1;
    JDFNode working = workingNode();
    const std::vector<JDFResourceLink> links = working.GetResourceLinks("Layout");
    if (!links.empty()) {
        JDFResourceLink link = links.front();
        JDFResource target = link.GetLinkRoot();
        // The layout itself is deleted only when no second link uses it. With two links, say from
        // another process, just this node's link goes and the resource stays for the other.
        if (!target.isNull() && target.GetLinks("*").size() <= 1)
            target.DeleteNode();
        link.DeleteNode();
    }
    layoutLeaves.reset();
    layout = JDFLayout();
    impositionIndex = -1;
    return 1;
}

int KvPDF_Writer::closeJT() {
    DBG_TRACE_SCOPE("KvPDF_Writer::closeJT");
    KvPDF_Base::closeJT();
    openedPath.clear();
    // These handles point into the document just closed, and the flags describe that ticket.
    // Carried into the next one, they would make a first write look like a repeated one.
    writtenMedia_.clear();
    documentRunListWhole_ = false;
    pressMedia = false;
    colorPoolFromJob = false;
    printRangeMode_ = -1;
    lastPDFMark_ = KElement();
    clearedFoldingSchema_ = JDFResource();
    clearedMasterPage_ = JDFResource();
    return 1;
}

// Folding schema and master page resources that were cleared are deleted here, shortly before
// saving, together with their links. One that no longer has a parent has already left the tree and
// is only forgotten.
void KvPDF_Writer::dropClearedResources() {
    for (JDFResource* r : {&clearedFoldingSchema_, &clearedMasterPage_}) {
        if (!r->isNull() && !r->GetParentNode().isNull())
            deleteWithLinks(*r);
        *r = JDFResource();
    }
}

// The cleared resources have to go before the base class writes the document, or they would still
// be in the saved file. The same order holds in saveJTas.
int KvPDF_Writer::saveJT() {
    dropClearedResources();
    return KvPDF_Base::saveJT();
}

int KvPDF_Writer::saveJTas(WString path) {
    dropClearedResources();
    return KvPDF_Base::saveJTas(path);
}

// Reads the file into a document of its own, so a ticket that is open stays untouched. What cannot
// be read or has no JDF root is NotTicket. WrittenWhole needs all the signs of a ticket this
// writer began itself; one sign missing gives Another.
KvPDF_Writer::TicketKind KvPDF_Writer::ticketKind(const OSPath& path) {
    DBG_TRACE_SCOPE("KvPDF_Writer::ticketKind");
    if (!path.isFile())
        return TicketKind::NotTicket;
    JDFDoc doc;
    try {
        if (!doc.Parse(WString(path.getPath())))
            return TicketKind::NotTicket;
    } catch (...) {
        return TicketKind::NotTicket;
    }
    const JDFNode root = doc.GetJDFRoot();
    if (root.isNull())
        return TicketKind::NotTicket;
    // A new ticket's root has no ID of its own (a node an order system writes always has one).
    if (root.GetAttribute("DescriptiveName") != "layout group" || root.HasAttribute("ID") ||
        !root.GetChildJDFNodes().empty())
        return TicketKind::Another;
    // An audit entry by another agent settles the matter at once. At least one entry by this
    // writer is needed too, so an empty pool or none gives Another.
    bool audited = false;
    for (const KElement& pool : root.GetChildElements("AuditPool"))
        for (const KElement& audit : pool.GetChildElements()) {
            if (audit.GetAttribute("AgentName") != "Imposition Engine JDF Writer")
                return TicketKind::Another;
            audited = true;
        }
    return audited ? TicketKind::WrittenWhole : TicketKind::Another;
}

namespace {

// An attribute that holds a file URL: "URL" (FileSpec and its kin), the editor's
// "DynamicMarksURL" and the "FileSpec" of an alternative set, whatever the prefix.
bool urlAttribute(const WString& name) {
    // The prefix up to the colon is dropped, so "KVX:FileSpec" is compared as "FileSpec". Apart
    // from that name, the ending "URL" decides, which takes in both "URL" and "DynamicMarksURL".
    const std::u16string& n = name.str();
    const std::u16string local = n.substr(n.find(u':') == std::u16string::npos ? 0
                                                                               : n.find(u':') + 1);
    return local == u"FileSpec" ||
           (local.size() >= 3 && local.compare(local.size() - 3, 3, u"URL") == 0);
}

// Rewrites the URL attributes of an element and everything below it, and reports whether any
// changed, so that the caller can leave an unchanged file alone.
bool rebaseElement(KElement e, const WString& from, const WString& to) {
    bool changed = false;
    for (const WString& name : e.GetAttributeNames()) {
        if (!urlAttribute(name))
            continue;
        const WString rebased = KvJDF_RebaseRelativeURL(e.GetAttribute(name), from, to);
        // An empty result, or one equal to the present value, leaves the attribute as it is and
        // does not count as a change.
        if (rebased.empty() || rebased == e.GetAttribute(name))
            continue;
        e.SetAttribute(name, rebased);
        changed = true;
    }
    // The recursive call stands to the left of the "or". The other way round, the first change
    // would stop the remaining children from being visited.
    for (const KElement& child : e.GetChildElements())
        changed = rebaseElement(child, from, to) || changed;
    return changed;
}

} // namespace

// Rewrites the ticket file at path so that its relative URLs fit the move from one location to
// another. True means the file was written again. A missing or unreadable ticket, equal locations
// and a ticket without such URLs all give false.
bool KvPDF_Writer::rebaseRelativeURLs(const OSPath& path, const OSPath& from, const OSPath& to) {
    constexpr const char* kName = "KvPDF_Writer::rebaseRelativeURLs";
    DBG_TRACE_SCOPE(kName);
    if (from == to || !path.isFile())
        return false;
    JDFDoc doc;
    try {
        if (!doc.Parse(WString(path.getPath()), false, false))
            return false;
    } catch (...) {
        return false;
    }
    const KElement root = doc.GetRoot();
    if (root.isNull() ||
        !rebaseElement(root, WString(from.getPath()), WString(to.getPath())))
        return false;
    // A failed write is thrown and not returned as false, since false tells the caller that there
    // was nothing to change.
    if (!doc.Write2File(WString(path.getPath()), false))
        throw IOException("Unable to write " + WString(path.getPath()));
    DBG_TRACE(DBG::LEVEL_VERBOSE, kName,
              "Relative URLs of " << path.getPath() << " now name their files from " << to.getPath());
    return true;
}

// Finds the ticket's own medium for an index, or a null resource when the caller has to make one.
// Index 0 follows the layout's MediaRef first; otherwise the index counts through mediaLinks in
// the order adoptResources filled it.
JDFResource KvPDF_Writer::ticketMedia(int index) const {
    if (!mediaLinks || index < 0)
        return JDFResource();
    // The sheet's medium is the one the Layout refers to, where it names one of the job's.
    if (index == 0 && !layout.isNull()) {
        const KElement ref =
            KvJDF_Leaf(layoutLeaves && !layoutLeaves->empty() ? layoutLeaves->front()
                                                              : KElement(layout))
                .GetElement("MediaRef");
        // A reference to a medium outside mediaLinks finds no match here, and the choice falls
        // back to the position in the list.
        if (!ref.isNull())
            for (const KElement& e : *mediaLinks)
                if (JDFResource(e).GetID() == ref.GetAttribute("rRef"))
                    return JDFResource(e);
    }
    if (static_cast<std::size_t>(index) >= mediaLinks->size())
        return JDFResource();
    const JDFResource m((*mediaLinks)[static_cast<std::size_t>(index)]);
    // A Media this writer made in an earlier write of the same ticket is replaced as before.
    return carriesMarker(m) ? JDFResource() : m;
}

// Writes one medium of the job with its exposing window. If the ticket has a medium of its own at
// this index, only differing values are changed in it; otherwise a new Media is created and
// remembered in writtenMedia_. Afterwards the digital printing parameters are made to refer to it
// and resolvedLinks is rebuilt.
int KvPDF_Writer::setJT_MConfigMediaTypeResRefAt(int index, WString, WString name, WString, int,
                                                 int roll, double width, double height, int swap,
                                                 int sheetSelection, double windowWidth,
                                                 double windowHeight, double offsetX,
                                                 double offsetY, WString windowName,
                                                 WString windowSizeName, MediaInWindow centring) {
    constexpr const char* kName = "KvPDF_Writer::setJT_MConfigMediaTypeResRefAt";
    const bool centre = centring == MediaInWindow::Centred;
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || layoutPreparationParams.isNull())
        return 1;
    // A second write of the index replaces the Media and the reference it wrote before.
    auto previous = writtenMedia_.find(index);
    if (previous != writtenMedia_.end()) {
        // The ID is read before the deletion, because the references to the old Media are found by
        // it.
        const WString id = previous->second.GetID();
        if (!digitalPrintingParams.isNull())
            for (KElement ref : digitalPrintingParams.GetChildrenByTagName(
                     "MediaRef", WString(), JDFAttributeMap{{"rRef", id}}, false)) {
                KElement holder = ref.GetParentNode();
                ref.DeleteNode();
                // A SheetIndex partition made only for this reference goes with it.
                if (!(holder == digitalPrintingParams) && holder.GetChildElements().empty() &&
                    holder.HasAttribute("SheetIndex")) {
                    if (digitalPrintingLeaves)
                        for (auto it = digitalPrintingLeaves->begin();
                             it != digitalPrintingLeaves->end(); ++it)
                            if (*it == holder) {
                                // Erasing invalidates the iterator, so the loop is left at once.
                                // The leaf has to leave the list before its node is deleted, or
                                // the list would keep a handle to a removed partition.
                                digitalPrintingLeaves->erase(it);
                                break;
                            }
                    holder.DeleteNode();
                }
            }
        deleteWithLinks(previous->second);
        writtenMedia_.erase(previous);
    }
    // A swap value of 1 exchanges the sides: width 700 and height 1000 are written as 1000 by 700.
    // The exposing window is not exchanged.
    const WString dimension =
        swap == 1 ? JDFXYPair(height, width).GetString() : JDFXYPair(width, height).GetString();
    // The ticket's own medium of that place takes the values: a second Media beside it was
    // one the readers never took, and the order system's Media and its links were left as
    // stale copies of the job.
    const JDFResource own = previous == writtenMedia_.end() ? ticketMedia(index) : JDFResource();
    if (!own.isNull()) {
        JDFResource partition = own;
        if (!own.GetPartIDKeys().empty()) {
            // In a partitioned Media the tray for index 0 is the partition with RunTags "Media0".
            // Where there is no such partition, the values go to the resource as a whole.
            const JDFResource tray = own.GetPartition(
                JDFAttributeMap{{"RunTags", WString("Media" + std::to_string(index))}},
                own.GetPartUsage());
            if (!tray.isNull())
                partition = tray;
        }
        const KvJDF_Leaf at(partition);
        writeMediaValue(at, "Dimension", dimension, WString());
        if (!name.empty())
            writeMediaValue(at, "Brand", name, WString());
        if (roll == 1)
            writeMediaValue(at, "MediaUnit", "Roll", WString());
        // Read after Dimension has been written, because the window's size defaults to the sheet's
        // size. If the ticket states no window size and the window equals the sheet, no attribute
        // is added.
        const WString stated = at.GetAttribute("Dimension");
        writeMediaValue(at, "KVX:ExpWinDescriptiveName", windowName, "Custom");
        writeMediaValue(at, "KVX:ExpWinSizeName", windowSizeName, "Custom");
        writeMediaValue(at, "KVX:ExpWinSize", JDFXYPair(windowWidth, windowHeight).GetString(),
                        stated);
        writeMediaValue(at, "KVX:ExpWinOffset", JDFXYPair(offsetX, offsetY).GetString(), "0 0");
        writeMediaValue(at, "KVX:CenterMediaInExposingWindow", centre ? "true" : "false", "false");
        media = own;
    }
    JDFResource m = own;
    if (m.isNull()) {
        m = addLinkedResource("Media", "Consumable", ResourcePool::Parent);
        m.SetStatus("Available");
        // The new link is tied to the layout preparation step by its position in the combined
        // process. With no position known the list is written empty.
        for (JDFResourceLink link : m.GetLinks()) {
            link.SetUsage("Input");
            JDFIntegerList cpi;
            if (layoutPreparationIndex != -1)
                cpi.Append(layoutPreparationIndex);
            link.SetCombinedProcessIndex(cpi);
        }
        media = m;
        // Kept under its index, so that the next write of the same index can remove this Media
        // with its references.
        writtenMedia_[index] = m;
        m.SetAttribute("Brand", name);
        if (roll == 1) {
            m.SetAttribute("MediaUnit", "Roll");
            DBG_TRACE(DBG::LEVEL_INFO, kName, name << " is roll material");
        }
        m.SetAttribute("Dimension", dimension);
        kvxSetAttribute(m, "KVX:ExpWinDescriptiveName", windowName);
        kvxSetAttribute(m, "KVX:ExpWinSizeName", windowSizeName);
        kvxSetAttribute(m, "KVX:ExpWinSize", JDFXYPair(windowWidth, windowHeight).GetString());
        kvxSetAttribute(m, "KVX:ExpWinOffset", JDFXYPair(offsetX, offsetY).GetString());
        kvxSetAttribute(m, "KVX:CenterMediaInExposingWindow", centre ? "true" : "false");
        m.SetStatus("Available");
    }
    // The ticket's own medium that the DigitalPrintingParams refer to already keeps that one
    // reference.
    bool referenced = false;
    // Without this test, each save of an unchanged job would add one more MediaRef to the same
    // medium.
    if (!own.isNull() && !digitalPrintingParams.isNull())
        referenced = !digitalPrintingParams
                          .GetChildrenByTagName("MediaRef", WString(),
                                                JDFAttributeMap{{"rRef", own.GetID()}}, false)
                          .empty();

    if (!referenced && !digitalPrintingParams.isNull() && index >= 0 && index <= 1) {
        // Rows go by media index, columns by the sheet selection from 1 to 3. Sheets count from 0,
        // and negative numbers count from the end. Selection 1 gives "0", the first sheet, to
        // index 1 and "1~-1", the second to the last, to index 0. In each column the two rows
        // together cover the sheets.
        static const char* const kSelection[2][4] = {{"1~-1", "0~-2", "1~-2", nullptr},
                                                     {"0", "-1", "0 -1", nullptr}};
        // Without a selection the first medium holds for all sheets and is referred to directly;
        // the second gets no reference.
        if (sheetSelection < 1) {
            if (index == 0)
                digitalPrintingParams.RefElement(m);
        } else {
            const char* value = sheetSelection <= 3 ? kSelection[index][sheetSelection - 1] : "";
            JDFResource part = digitalPrintingParams.GetCreatePartition("SheetIndex", value);
            part.RefElement(m);
            if (!digitalPrintingLeaves)
                digitalPrintingLeaves = std::make_unique<vElement>();
            // The partition may have existed before and be in the list already, so it is added
            // only when it is not found there.
            bool known = false;
            for (const KElement& e : *digitalPrintingLeaves)
                known = known || e == part;
            if (!known)
                digitalPrintingLeaves->push_back(part);
        }
    }

    // Media links may have been deleted and created above, so the list is gathered anew from the
    // working node and the nodes below it. It stays null when there are no links.
    resolvedLinks.reset();
    for (const JDFNode& node : workingNode().GetvJDFNode())
        for (JDFResourceLink link : node.GetResourceLinks()) {
            if (!resolvedLinks)
                resolvedLinks = std::make_unique<vElement>();
            resolvedLinks->push_back(link);
            // When a digital printing step is known, the Media links are tied to that step alone.
            // This also replaces the layout preparation position given to a new link above.
            if (digitalPrintingIndex != -1 && link.GetLinkedResourceName() == "Media")
                link.SetCombinedProcessIndex(JDFIntegerList(digitalPrintingIndex));
        }
    return 1;
}
