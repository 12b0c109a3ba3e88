// Referenced content documents: the content run lists of an open ticket turned into the flat,
// ordered list of files and page ranges the imposition engine places, TIFF jobs (one image per
// sheet side) and the older page-pool extension.
#include <limits>
#include <set>
#include <tuple>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::JDFResourceLink;
using JDF::JDFRunList;
using JDF::KElement;
using JDF::WString;

namespace {

// Used by the helpers as well, so their messages appear under the public method's name.
constexpr const char* kReferencedName = "KvPDF_Reader::getJT_ReferencedFiles";

// The records of one leaf's pages: the whole document, or one record per range of Pages.
void referencedPages(const JDFRunList& leaf, ReferencedFileRec record, bool emptyUrl,
                     std::vector<ReferencedFileRec>& out) {
    const auto whole = [&] {
        // Pages count from 1, and a last page of -1 stands for the end of the document. A record
        // without a URL is one empty page, so it ends at 1.
        record.firstPage = 1;
        record.lastPage = emptyUrl ? 1 : -1;
        out.push_back(record);
    };
    if (!leaf.HasInheritedAttribute("Pages")) {
        whole();
        return;
    }
    const JDF::JDFIntegerRangeList pages(leaf.GetInheritedAttribute("Pages"));
    const KElement element = leaf.GetLayoutElement();
    // For a MultiSet leaf the selection is made by sets, so Pages does not narrow the document
    // here.
    const bool multiSet = !element.isNull() && element.GetAttribute("ElementType") == "MultiSet" &&
                          leaf.HasInheritedAttribute("Sets");
    if (multiSet || pages.GetElementCount() <= 0 || pages.empty()) {
        whole();
        return;
    }
    for (const JDF::JDFIntegerRange& r : pages.ranges()) {
        // The ticket counts pages from 0 and the records from 1, while negative numbers count from
        // the end and stay as they are. "0~3" becomes 1 to 4, "2~-1" becomes 3 to -1, and "-3~-1"
        // is unchanged.
        const int32_t l = r.GetLeft(), rr = r.GetRight();
        // A range that starts at page L >= 0 starts at page L + 1, whatever its end. The last
        // index a ticket can write stays the last page number: past every document, never
        // wrapped round into one counted from the end.
        auto next = [](int32_t page) {
            return page < std::numeric_limits<int32_t>::max() ? page + 1 : page;
        };
        record.firstPage = l >= 0 ? next(l) : l;
        record.lastPage = l >= 0 && rr >= 0 ? next(rr) : rr;
        out.push_back(record);
    }
}


} // namespace

// Goes over the links twice: first to learn whether a page pool is linked, then to read the run
// lists that apply. The order of the result follows the links, then their leaves, then the ranges
// within a leaf.
std::vector<ReferencedFileRec> KvPDF_Reader::getJT_ReferencedFiles(WString& pageList,
                                                                  bool& tiffLayout) {
    DBG_TRACE_SCOPE(kReferencedName);
    std::vector<ReferencedFileRec> out;
    if (!jdfDoc || !resolvedLinks)
        return out;
    tiffLayout = false;
    int64_t pageCount = 0;
    bool pagePoolLink = false;
    // This has to be known before the first run list is read, since the pool may be linked after
    // the documents it replaces.
    for (const KElement& e : *resolvedLinks) {
        const JDFResourceLink link(e);
        const JDFResource target = link.GetLinkRoot();
        if (!target.isNull() && KvJDF_ResourceName(target) == "RunList" &&
            KvJDF_IsPagePoolRunList(link) && !KvJDF_IsMarksRunList(link))
            pagePoolLink = true;
    }
    const JDF::JDFNode root = jdfDoc->GetJDFRoot();
    const KElement ancestors = root.isNull() ? KElement() : root.GetAncestorPool();
    // A ticket counts as spawned when its AncestorPool holds at least one Ancestor.
    const bool spawned = !ancestors.isNull() && !ancestors.GetElement("Ancestor").isNull();
    for (const KElement& e : *resolvedLinks) {
        if (tiffLayout)
            break;
        const JDFResourceLink link(e);
        const JDFResource target = link.GetLinkRoot();
        if (target.isNull() || KvJDF_ResourceName(target) != "RunList" ||
            !KvJDF_HasResourceLink(target) || KvJDF_IsMarksRunList(link))
            continue;
        const bool pagePool = KvJDF_IsPagePoolRunList(link);
        // Decides between pool and documents so pages are not read twice. With a layout,
        // LayoutPreparationParams and both kinds linked, an unspawned ticket reads the pool and
        // skips the documents; a spawned one skips the pool and reads the documents. Without a
        // layout the pool is read in either case.
        const bool read =
            pagePool ? (layout.isNull() ||
                        (!layoutPreparationParams.isNull() && !spawned))
                     : !(pagePoolLink && !layoutPreparationParams.isNull() && !spawned);
        if (!read)
            continue;
        readReferencedRunList(link, JDFRunList(target), pageList, tiffLayout, pageCount, out);
    }
    // For a TIFF job the layout is rewritten instead of reading further documents. Records
    // gathered before the TIFF was met are still returned.
    if (tiffLayout) {
        if (!layout.isNull())
            makeTiffLayout();
        return out;
    }
    // The older extension is consulted only when the run lists gave nothing and there is no
    // layout.
    if (out.empty() && layout.isNull())
        readPagePoolExtension(out);
    return out;
}

void KvPDF_Reader::readReferencedRunList(const JDFResourceLink& link, const JDFRunList& runList,
                                         WString& pageList, bool& tiffLayout, int64_t& pageCount,
                                         std::vector<ReferencedFileRec>& out) {
    JDF::vElement leaves;
    // A failed selection is only logged, and the leaves found so far are still read.
    // printRangeLeaves drops the run list in the same situation.
    if (!KvJDF_GetPartitionLeaves(&leaves, link, runList, {.expand = true, .strict = true}))
        DBG_TRACE(DBG::LEVEL_WARNING, kReferencedName, "Wrong use of PartUsage Implicit!");
    // Document numbers start again at 0 for each run list, whereas pageCount belongs to the caller
    // and runs on across them.
    int32_t docIndex = 0;
    // The engine's result ticket partitions the documents by the places of the sheets
    // (signature, sheet, side, run page), each place naming the whole document again: those
    // are one document, read once (read per place, a job of 4 sheets came back with 64).
    std::set<std::tuple<WString, WString, WString>> placed;
    for (const KElement& e : leaves) {
        const JDFRunList leaf(e);
        if (!KvJDF_IsResourceUsable(leaf))
            continue;
        // Two places are the same document if URL, Pages and PartVersion agree. Leaves without a
        // SignatureName are not compared, so a document listed twice on purpose stays twice.
        if (leaf.HasInheritedAttribute("SignatureName") &&
            !placed
                 .emplace(leaf.GetFileURL(), leaf.GetInheritedAttribute("Pages"),
                          leaf.GetInheritedAttribute("PartVersion"))
                 .second)
            continue;
        const KElement element = leaf.GetLayoutElement();
        const KElement fileSpec = element.isNull() ? KElement() : element.GetElement("FileSpec");
        if (leaf.GetInheritedAttribute("IsPage") == "false") {
            // A TIFF leaf that is not a page turns the whole job into a TIFF job and ends the
            // reading. Other leaves that are not pages are skipped.
            if (!fileSpec.isNull() && fileSpec.GetAttribute("MimeType") == "image/tiff") {
                WString ignored;
                // The resolved path is not used; the call serves to log an image that cannot be
                // found.
                if (!resolveURI(fileSpec.GetAttribute("URL"), WString(), ignored))
                    DBG_TRACE(DBG::LEVEL_ERROR, kReferencedName,
                              "Failed to resolve URI: " << fileSpec.GetAttribute("URL"));
                tiffLayout = true;
                return;
            }
            continue;
        }
        ReferencedFileRec record;
        if (leaf.HasInheritedAttribute("LogicalPage"))
            record.logicalPage = leaf.GetInheritedAttribute("LogicalPage").toIntegerStrict();
        if (leaf.HasInheritedAttribute("NPage"))
            record.nPage = leaf.GetInheritedAttribute("NPage").toIntegerStrict();
        const WString url = leaf.GetFileURL();
        // Positions beyond the page tables' bound describe no page of this job.
        const int64_t count = leaf.HasInheritedAttribute("Pages")
                                  ? JDF::JDFIntegerRangeList(leaf.GetInheritedAttribute("Pages"))
                                        .GetElementCount()
                                  : 0;
        // The running total is kept in 64 bits, so the sum with a huge range cannot wrap before it
        // is compared. The check also keeps pageCount below the bound, which the narrowing to 32
        // bits further down needs.
        if (record.logicalPage >= PageDocTable::kMaxIndex || record.nPage >= PageDocTable::kMaxIndex ||
            pageCount + count >= PageDocTable::kMaxIndex) {
            DBG_TRACE(DBG::LEVEL_WARNING, kReferencedName,
                      "RunList partition " << url << " reaches beyond logical page "
                                           << PageDocTable::kMaxIndex << " and is not read");
            continue;
        }
        WString path;
        if (!url.empty()) {
            // A leaf without a LogicalPage follows the pages counted so far. Two leaves with Pages
            // "0~3" get logical pages 0 and 4. A leaf without Pages adds nothing to the count.
            if (record.logicalPage < 0)
                record.logicalPage = static_cast<int32_t>(pageCount);
            if (!resolveURI(url, WString(), path)) {
                DBG_TRACE(DBG::LEVEL_ERROR, kReferencedName, "Failed to resolve URI: " << url);
                // The record is kept with its URL and an empty path, so an unresolved document
                // still holds its place in the order.
                path.clear();
            }
            DBG_TRACE(DBG::LEVEL_VERBOSE, kReferencedName, "-> " << path);
        } else if (record.logicalPage < 0 && pageProofTool) {
            // An empty URL with no logical page is dropped for the page proof tool; elsewhere it
            // stands for an empty page.
            continue;
        } else {
            DBG_TRACE(DBG::LEVEL_INFO, kReferencedName, "Empty Document URI (empty page)");
        }
        record.url = url.getWide();
        record.path = OSPath(path.getWide());
        record.mimeType = L"application/pdf";
        if (leaf.HasInheritedAttribute("PartVersion"))
            record.partVersion = leaf.GetInheritedAttribute("PartVersion").getWide();
        record.docIndex = docIndex;
        if (leaf.HasInheritedAttribute("Pages")) {
            // KVX:PgPlIdx is preferred over Pages as the text for the page list. The entries are
            // joined by single spaces in leaf order, but the running count still comes from Pages.
            const WString token = leaf.HasInheritedAttribute("KVX:PgPlIdx")
                                      ? leaf.GetInheritedAttribute("KVX:PgPlIdx")
                                      : leaf.GetInheritedAttribute("Pages");
            if (!pageList.empty())
                pageList += " ";
            pageList += token;
            pageCount += count;
        }
        referencedPages(leaf, record, url.empty(), out);
        // Advanced only for leaves that produced records, so skipped ones leave no gap. The ranges
        // of one leaf share one number.
        ++docIndex;
    }
}

// Rewrites the layout so that a sheet side carries one image filling its contents box. The caller
// makes sure that a layout exists.
void KvPDF_Reader::makeTiffLayout() {
    DBG_TRACE(DBG::LEVEL_INFO, kReferencedName, "creating TIFF Layout...");
    int counter = 0;
    for (const JDF::JDFSignature& signature : layout.GetSignatureVector())
        for (const JDF::JDFSheet& sheet : signature.GetSheetVector()) {
            // Declared outside the surface loop on purpose to carry over: a surface without its
            // own box uses the one last seen on this sheet, which starts as the sheet's.
            WString box = sheet.GetAttribute("SurfaceContentsBox");
            for (const JDF::JDFSurface& surface : sheet.GetSurfaceVector()) {
                const WString side = surface.GetSide();
                if (side != "Front" && side != "Back")
                    continue;
                if (surface.HasAttribute("SurfaceContentsBox"))
                    box = surface.GetAttribute("SurfaceContentsBox");
                bool kept = false;
                for (KElement object : surface.GetPlacedObjects()) {
                    // Marks are removed, and so are content objects that follow the first one
                    // kept, leaving one image per side.
                    if (object.GetLocalName() == "MarkObject" ||
                        (kept && object.GetLocalName() == "ContentObject")) {
                        object.DeleteNode();
                        continue;
                    }
                    // An object without Ord places no page, so it neither takes a number nor
                    // counts as the kept one.
                    if (!object.HasAttribute("Ord"))
                        continue;
                    kept = true;
                    const JDF::JDFRectangle r(box);
                    // The counter runs through the sides of all sheets and signatures. Ord counts
                    // from 0 and the visible name from 1, so the third image gets Ord "2" and the
                    // name "3".
                    object.SetAttribute("Ord", WString(std::to_string(counter)));
                    object.SetAttribute("DescriptiveName", WString(std::to_string(counter + 1)));
                    object.SetAttribute("ClipBox", box);
                    object.SetAttribute("KVX:FinalPageBox", box);
                    // The size is the extent of the box: "10 20 110 220" gives 100 by 200.
                    object.SetAttribute("TrimSize", JDF::JDFXYPair(r.GetUrx() - r.GetLlx(),
                                                                   r.GetUry() - r.GetLly())
                                                        .GetString());
                    // The identity matrix places the image without scaling, rotation or shift.
                    object.SetAttribute("CTM", "1 0 0 1 0 0");
                    object.SetAttribute("TrimCTM", "1 0 0 1 0 0");
                    ++counter;
                }
            }
        }
    LayoutModificationParams params;
    modify_Layout(OSPath(), params, ImpoLayoutParams(), 0, ProcessColors::Left);
}

void KvPDF_Reader::readPagePoolExtension(std::vector<ReferencedFileRec>& out) {
    try {
        const JDF::JDFNode root = jdfDoc->GetJDFRoot();
        const KElement pool = root.isNull() ? KElement() : root.GetResourcePool();
        const KElement pagePool = pool.isNull() ? KElement() : pool.GetElement("KVX:PagePool");
        if (pagePool.isNull())
            return;
        std::set<WString> seen;
        for (const KElement& pageLink : pagePool.GetChildElements("KVX:PageLink")) {
            const WString ref = pageLink.GetAttribute("rRef");
            // A run list linked several times in the pool is read once, at its first mention.
            if (!seen.insert(ref).second)
                continue;
            const JDFResource target = root.GetResourceByID(ref);
            if (target.isNull() || KvJDF_ResourceName(target) != "RunList")
                continue;
            for (const JDFResource& l : target.GetLeaves(false)) {
                const JDFRunList leaf(l);
                // As in the regular run lists, only an explicit "false" excludes a leaf.
                if (leaf.GetInheritedAttribute("IsPage") == "false")
                    continue;
                // Local files only: a URL naming another host resolves to nothing.
                const WString url = leaf.GetFileURL();
                WString path;
                if (url.empty())
                    continue;
                // An unresolved document is left out altogether here, whereas
                // readReferencedRunList keeps a record with an empty path. The host test comes
                // first, so such a URL never reaches the resolver.
                if (KvJDF_NamesOtherHost(url) || !resolveURI(url, WString(), path) ||
                    path.empty()) {
                    DBG_TRACE(DBG::LEVEL_ERROR, kReferencedName, "Failed to resolve URI: " << url);
                    continue;
                }
                DBG_TRACE(DBG::LEVEL_VERBOSE, kReferencedName, "-> " << path);
                ReferencedFileRec record;
                record.url = url.getWide();
                record.path = OSPath(path.getWide());
                record.mimeType = L"application/pdf";
                if (leaf.HasInheritedAttribute("PartVersion"))
                    record.partVersion = leaf.GetInheritedAttribute("PartVersion").getWide();
                // An empty range list is treated like a missing one, and the whole document is
                // taken.
                const bool hasPages = leaf.HasInheritedAttribute("Pages") &&
                                      JDF::JDFIntegerRangeList(leaf.GetInheritedAttribute("Pages"))
                                              .GetElementCount() > 0;
                if (!hasPages) {
                    record.firstPage = 1;
                    record.lastPage = -1;
                    out.push_back(record);
                    continue;
                }
                // The URL was found to be non-empty above, so the empty-page case does not apply.
                referencedPages(leaf, record, false, out);
            }
        }
    } catch (...) {
        // An exception ends here and is not passed on. The ticket is closed, and records added
        // before it remain in out.
        closeJDF();
    }
}
