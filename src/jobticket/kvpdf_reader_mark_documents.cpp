// The mark documents of the job's marks run lists, one record per document, each handed to
// the marks replacer first so that its dynamic marks carry the job's values: the record then
// names the new marks file, made in the run's private folder (a job that fails leaves nothing
// beside its ticket). The open ticket keeps its own mark URLs; only the "_XMR" copy of the
// ticket, made in the same folder, names the new files. Without mark documents the built-in marks template gives its
// fixed list of mark files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "infra/uri_resolver.h"
#include "jdf/jdf_doc.h"
#include "jdf/jdf_run_list.h"
#include "jobticket/get_text.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"
#include "jobticket/page_doc_tables.h"
#include "jobticket/renderer_params_rec.h"
#include "marks_replacer/marks_replacer.h"

using JDF::JDFRunList;
using JDF::KElement;
using JDF::WString;

namespace {

constexpr const char* kMarkDocumentsName = "KvPDF_Reader::getJT_ReferencedMarkDocumentFiles";
// The numbered names base.1 .. base.4999 after the base name itself.
constexpr int kMarkFileNumbers = 4999;

// Takes the name by creating the file, so two runs can never pick the same free name.
bool markFileReserve(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The base name or the first free numbered one, created empty; empty when none is free.
std::string markFileName(const std::string& base) {
    if (markFileReserve(base))
        return base;
    for (int i = 1; i <= kMarkFileNumbers; ++i) {
        const std::string name = base + "." + std::to_string(i);
        if (markFileReserve(name))
            return name;
    }
    return std::string();
}

void markFileRelease(const std::string& path) {
    if (!path.empty())
        ::unlink(path.c_str());
}

// Whether the host finds the file damaged: read back together at the open, or a page whose
// contents fail to decode. The document is only read.
bool markFileDamaged(const WString& path) {
    std::unique_ptr<KvPDFTool> tool = KvPDFTool::openHostDocument(path.getUTF8().c_str());
    bool damaged = false;
    if (_t_PDDoc* doc = tool->getPDDoc()) {
        for (int page = 0; page < tool->numPages(); ++page)
            damaged = !tool->contentsReadable(page) || damaged;
        DURING
        damaged = damaged || (PDDocGetFlags(doc) & PDDocWasRepaired) != 0;
        HANDLER
        END_HANDLER
    }
    KvPDFTool::closeWithHostDocument(tool);
    return damaged;
}

// The lowest start and highest end of the ranges; an end of -1 ends the visit with last -1.
void markPageSpan(const JDF::JDFIntegerRangeList& pages, int32_t& first, int32_t& last) {
    bool seen = false;
    for (const JDF::JDFIntegerRange& r : pages.ranges()) {
        first = seen ? std::min(first, r.GetLeft()) : r.GetLeft();
        if (r.GetRight() == -1) {
            last = -1;
            return;
        }
        last = seen ? std::max(last, r.GetRight()) : r.GetRight();
        seen = true;
    }
}

// The built-in marks template's files with their record counts.
const struct {
    const wchar_t* file;
    int records;
} kBuiltInMarks[] = {
    {L"ZUD_CutBlock.pdf", 4}, {L"ZUD_Cut.pdf", 4},         {L"ZUD_Fold.pdf", 4},
    {L"ZUD_Collating.pdf", 4}, {L"ZUD_JobInfo.pdf", 1},    {L"ZUD_Colorpicker.pdf", 1},
    {L"ZUD_DensityStrip.pdf", 1}, {L"ZUD_SheetLay.pdf", 1}, {L"ZUD_Register.pdf", 1},
    {L"ZUD_PullLay.pdf", 1},
};

// A URL set in the open ticket only while its "_XMR" copy is written.
struct MarkRedirect {
    KElement fileSpec;
    WString url;
};

} // namespace

// The marks replacer of one reading, with what its callbacks need.
struct KvPDF_Reader::MarkReplacement {
    MarksReplacer replacer;
    std::unique_ptr<VVURIResolver> resolver;
    std::unique_ptr<KJDF::GetText> catalogue;
    std::vector<MarkRedirect> redirects;
};

std::vector<ReferencedFileRec> KvPDF_Reader::getJT_ReferencedMarkDocumentFiles() {
    DBG_TRACE_SCOPE(kMarkDocumentsName);
    std::vector<ReferencedFileRec> out;
    unresolvedMarkURLs_.clear();
    if (jdfDoc && resolvedLinks)
        readMarkDocuments(out);
    // A folder of mark documents (opened in place of a ticket) holds one of each kind; the
    // built-in marks template holds the corner marks four times.
    const bool markFolder = !jdfDoc && !folderPath.empty();
    if (out.empty() && (markFolder || !defaultMarksFolder.empty()))
        for (const auto& mark : kBuiltInMarks)
            for (int i = 0; i < (markFolder ? 1 : mark.records); ++i) {
                ReferencedFileRec r;
                r.url = mark.file;
                r.path = OSPath(mark.file);
                r.mimeType = L"application/pdf";
                r.firstPage = 0;
                r.lastPage = -1;
                r.docIndex = -1;
                out.push_back(std::move(r));
            }
    if (out.empty())
        DBG_TRACE(DBG::LEVEL_VERBOSE, kMarkDocumentsName,
                  "Imposition Template: No Mark Document File(s) found!");
    return out;
}

void KvPDF_Reader::readMarkDocuments(std::vector<ReferencedFileRec>& out) {
    const JDF::JDFNode root = jdfDoc->GetJDFRoot();
    const OSPath ticket(ticketPath.getWide());
    const std::wstring folder = ticket.getDirectory();
    const std::wstring ticketBase =
        (folder.empty() ? std::wstring() : folder + L"/") + ticket.getBaseName();
    // The new marks files go to the run's private folder under the ticket's name; beside the
    // ticket only when there is no such folder.
    const OSPath privateFolder = jobTicketPrivateFolder();
    const std::wstring marksBase = privateFolder.getPath().empty()
                                       ? ticketBase
                                       : OSPath(privateFolder, ticket.getBaseName()).getPath();
    marksOutputFile.clear();
    replacedMarkObjects.clear();
    int64_t pageCount = 0;

    std::unique_ptr<MarkReplacement> xmr;
    if (runMarksReplacer) {
        xmr = std::make_unique<MarkReplacement>();
        const std::string folderText = OSPath(folder).nativePath();
        xmr->replacer.init(folderText.c_str(), "", OSPath::getTempPath().nativePath().c_str(),
                           "Tovanex Imposition Editor", "Imposition Engine", nullptr,
                           MarksReplacer::EngineStart::Skipped);
        const OSPath dynamicMarks(folder + L"/DynamicMarks.xml");
        if (!dynamicMarks.isFile())
            DBG_TRACE(DBG::LEVEL_WARNING, kMarkDocumentsName,
                      "XMR: Cannot set MarksReplacer Dynamic Marks XML. (Missing file: "
                          << WString(dynamicMarks.getPath()) << ")");
        else
            xmr->replacer.setDynamicMarksXML(dynamicMarks.nativePath().c_str());
        xmr->resolver =
            std::make_unique<VVURIResolver>(WString(folder), VVURIResolver::Downloads::Kept);
        xmr->replacer.setURL2PathCallback(&KvPDF_Reader::MyURL2PathCB, xmr->resolver.get());
        xmr->replacer.setPath2URLCallback(&KvPDF_Reader::MyPath2URLCB, nullptr);
        const OSPath messages(folder + L"/Messages.xml");
        if (!messages.isFile()) {
            DBG_TRACE(DBG::LEVEL_WARNING, kMarkDocumentsName,
                      "XMR: Cannot set MarksReplacer Message Callback. (Missing file: "
                          << WString(messages.getPath()) << ")");
        } else {
            JDF::JDFDoc catalogueDoc;
            try {
                if (!catalogueDoc.Parse(WString(messages.getPath())))
                    catalogueDoc = JDF::JDFDoc();
            } catch (const std::exception&) {
                catalogueDoc = JDF::JDFDoc();
            }
            int status = 0;
            auto catalogue = std::make_unique<KJDF::GetText>(status, catalogueDoc.GetRoot());
            if (status != 0) {
                DBG_TRACE(DBG::LEVEL_ERROR, kMarkDocumentsName,
                          "XMR: Cannot set MarksReplacer Message Callback. "
                          "KJDF::GetText(err, elem) returned err: "
                              << status);
            } else {
                xmr->catalogue = std::move(catalogue);
                xmr->replacer.setGetMessageCallback(&KvPDF_Reader::MyGetMessageCallback,
                                                    xmr->catalogue.get());
            }
        }
    }

    for (const KElement& e : *resolvedLinks) {
        const JDF::JDFResourceLink link(e);
        const JDF::JDFResource target = link.GetLinkRoot();
        if (target.isNull() || KvJDF_ResourceName(target) != "RunList" ||
            !KvJDF_IsMarksRunList(link))
            continue;
        JDF::vElement leaves;
        if (!KvJDF_GetPartitionLeaves(&leaves, link, target, {.expand = true, .strict = true}))
            DBG_TRACE(DBG::LEVEL_WARNING, kMarkDocumentsName, "Wrong use of PartUsage Implicit!");
        int32_t counter = 0;
        bool marksFileMade = false;
        WString previousURL;
        bool previousSeparation = false;
        for (std::size_t leafIndex = 0; leafIndex < leaves.size(); ++leafIndex) {
            const JDFRunList leaf(leaves[leafIndex]);
            const WString url = leaf.GetFileURL();
            if (!KvJDF_IsResourceUsable(leaf) ||
                (leaf.HasInheritedAttribute("IsPage") &&
                 leaf.GetInheritedAttribute("IsPage") != "true") ||
                url.empty())
                continue;
            // The separations of one document are one mark document.
            const bool separation = leaf.HasInheritedAttribute("Separation");
            if (separation && previousSeparation && url == previousURL)
                continue;
            previousURL = url;
            previousSeparation = separation;
            WString path;
            // A file of another machine is no local file, whatever lies beside the ticket.
            if (KvJDF_NamesOtherHost(url) || !resolveURI(url, WString(), path)) {
                DBG_TRACE(DBG::LEVEL_ERROR, kMarkDocumentsName, "Failed to resolve URI: " << url);
                unresolvedMarkURLs_.push_back(url.getWide());
                ++counter;
                continue;
            }
            DBG_TRACE(DBG::LEVEL_VERBOSE, kMarkDocumentsName, "-> " << path);
            ReferencedFileRec record;
            record.logicalPage = leaf.HasInheritedAttribute("LogicalPage")
                                     ? leaf.GetInheritedAttribute("LogicalPage").toIntegerStrict()
                                     : static_cast<int32_t>(pageCount);
            const bool hasPages = leaf.HasInheritedAttribute("Pages");
            const JDF::JDFIntegerRangeList pages =
                hasPages ? JDF::JDFIntegerRangeList(leaf.GetInheritedAttribute("Pages"))
                         : JDF::JDFIntegerRangeList();
            const long long pageTotal = hasPages ? pages.GetElementCount() : 0;
            // Positions beyond the page tables' bound describe no page of this job.
            if (record.logicalPage >= PageDocTable::kMaxIndex ||
                pageCount + pageTotal >= PageDocTable::kMaxIndex) {
                DBG_TRACE(DBG::LEVEL_WARNING, kMarkDocumentsName,
                          "RunList partition " << url << " reaches beyond logical page "
                                               << PageDocTable::kMaxIndex << " and is not read");
                continue;
            }
            record.url = url.getWide();
            record.path = OSPath(path.getWide());
            if (xmr && !replaceMarks(*xmr, root, leaf, leafIndex, marksBase, path,
                                     static_cast<int32_t>(out.size()), marksFileMade, record))
                continue;
            record.mimeType = L"application/pdf";
            record.firstPage = 0;
            record.lastPage = -1;
            if (hasPages) {
                pageCount += pageTotal;
                // A new marks file holds pages of its own (one per mark object of a surface):
                // it is read whole.
                if (pageTotal >= 1 && !record.madeByReader)
                    markPageSpan(pages, record.firstPage, record.lastPage);
            }
            record.docIndex = counter;
            const WString side = leaf.GetInheritedAttribute("Side");
            record.side = side == "Front" || side == "Back" ? side.getWide() : L"Unknown";
            out.push_back(std::move(record));
            ++counter;
        }
    }
}

bool KvPDF_Reader::replaceMarks(MarkReplacement& xmr, const JDF::JDFNode& root,
                                const JDFRunList& leaf, std::size_t leafIndex,
                                const std::wstring& marksBase, const WString& resolvedPath,
                                int32_t recordIndex, bool& marksFileMade,
                                ReferencedFileRec& record) {
    const std::string base = OSPath(marksBase + L"_Marks.pdf").nativePath();
    const WString partVersion = leaf.GetInheritedAttribute("PartVersion");
    // A later leaf without a version of its own adds nothing: the marks file of its run list
    // shows every mark object of the layout already.
    if (partVersion.empty() && leafIndex > 0 && marksFileMade)
        return false;
    const std::string output = markFileName(base);
    if (output.empty()) {
        DBG_TRACE(DBG::LEVEL_ERROR, kMarkDocumentsName,
                  "Cannot determine unlocked file after " << kMarkFileNumbers + 2
                                                          << " retries. Giving up...");
        DBG_TRACE(DBG::LEVEL_WARNING, kMarkDocumentsName,
                  "XMR failed. Using unmodified marks file >" << resolvedPath << "<");
        marksOutputFile.clear();
        return true;
    }
    marksOutputFile = WString(output);
    const int code = xmr.replacer.doMarksReplacingForPreview(root, output.c_str(),
                                                             MarksReplacer::HighResImages::Kept, 1,
                                                             1, partVersion.getUTF8().c_str());
    marksFileMade = marksFileMade || code == 0;
    if (code != 0) {
        DBG_TRACE(DBG::LEVEL_ERROR, kMarkDocumentsName, "XMR failed. XMR_ErrorCode: " << code);
        // No empty or half-written marks file stays behind.
        markFileRelease(output);
        marksOutputFile.clear();
        return true;
    }
    // The new file holds what could be read of a damaged one: the user hears of the file they
    // named.
    if (markFileDamaged(resolvedPath)) {
        DBG_TRACE(DBG::LEVEL_WARNING, kMarkDocumentsName,
                  "Damaged mark document: " << resolvedPath);
        record.damagedSource = OSPath(resolvedPath.getWide());
    }
    WString url = WString(output);
    PlatformPath2URL(url);
    DBG_TRACE(DBG::LEVEL_INFO, kMarkDocumentsName,
              "Redirecting URL >" << resolvedPath << "< to >" << url);
    record.path = OSPath(WString(output).getWide());
    record.url = url.getWide();
    record.madeByReader = true;
    record.source = OSPath(resolvedPath.getWide());
    for (const WString& value : xmr.replacer.m_unshownValues)
        record.unshownValues.push_back(value.getWide());
    // Each mark object the replacer drew stands on a page of its own in the new file, placed
    // already: the layout places that page instead of the object's page of the old document
    // (which would show the first surface's values on every sheet).
    for (const auto& [object, page] : xmr.replacer.m_markObjectPages)
        if (std::none_of(replacedMarkObjects.begin(), replacedMarkObjects.end(),
                         [&o = object](const ReplacedMarkObject& r) { return r.object == o; }))
            replacedMarkObjects.push_back({object, recordIndex, page});
    const KElement element = leaf.GetLayoutElement();
    const KElement fileSpec = element.isNull() ? KElement() : element.GetElement("FileSpec");
    if (!fileSpec.isNull())
        xmr.redirects.push_back({fileSpec, url});
    if (saveMarksTicket)
        saveMarksTicketCopy(xmr, marksBase);
    return true;
}

void KvPDF_Reader::saveMarksTicketCopy(MarkReplacement& xmr, const std::wstring& marksBase) {
    // Beside the new marks files it names, in the run's private folder: a job that fails
    // leaves no copy beside its ticket.
    const OSPath ticket(ticketPath.getWide());
    const WString copy(marksBase + L"_XMR" + ticket.getExtension());
    // The redirects go into the copy only: the open ticket keeps the documents it names, so
    // a later reading never fills marks that are filled already.
    std::vector<WString> original;
    for (const MarkRedirect& r : xmr.redirects) {
        original.push_back(r.fileSpec.GetAttribute("URL"));
        JDF::KElement(r.fileSpec).SetAttribute("URL", r.url);
    }
    saveJTas(copy);
    for (std::size_t i = xmr.redirects.size(); i-- > 0;)
        JDF::KElement(xmr.redirects[i].fileSpec).SetAttribute("URL", original[i]);
}
