// The job's input run lists expanded into one entry per page, and the empty-pages test.
#include "marks_replacer/marks_replacer.h"

#include <unistd.h>

#include "base/any_info.h"
#include "base/file_path.h"
#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "pdf/doc/pdf_tool.h"

using JDF::KElement;
using JDF::WString;

namespace {

// The values of an integer range list in order, ranges expanded (descending ones too), at
// most `cap` of them. Negative values count from the end of a file of `pageCount` pages; with
// an unknown count (-1) they cannot be resolved and their range is skipped.
std::vector<int> xmrExpandRanges(const JDF::JDFIntegerRangeList& list, int pageCount, int cap) {
    std::vector<int> out;
    for (const JDF::JDFIntegerRange& r : list.ranges()) {
        long long a = r.GetLeft(), b = r.GetRight();
        if (a < 0 || b < 0) {
            if (pageCount < 0)
                continue;
            // With 10 pages the range 0 to -1 becomes 0 to 9. A value below minus the page count
            // stays negative after this step.
            if (a < 0)
                a += pageCount;
            if (b < 0)
                b += pageCount;
        }
        // The range 5 to 3 steps by -1 and gives 5, 4, 3. Equal ends give one value, because the
        // end is tested after the push. The counter is wider than int, so stepping past a range
        // end near the int limits does not overflow.
        const long long step = a <= b ? 1 : -1;
        for (long long v = a;; v += step) {
            // The cap is tested before each push, so a cap of 0 gives an empty list and a huge
            // range stops after `cap` values.
            if (static_cast<int>(out.size()) >= cap)
                return out;
            out.push_back(static_cast<int>(v));
            if (v == b)
                break;
        }
    }
    return out;
}

} // namespace

// Opens the file just to count its pages. An empty path, or a file that yields no document, gives
// -1, which the callers read as "count unknown" and not as "no pages".
int MarksReplacer::pdfPageCount(const WString& path) {
    if (path.empty())
        return -1;
    AnyInfo info;
    PDFTool tool(FilePath(path.getUTF8().c_str()), &info);
    return tool.getPDDoc() ? tool.numPages() : -1;
}

bool MarksReplacer::isEmptyPagesFile(const WString& path) {
    // The slashes are unified in a copy, so one backslash pattern matches paths written either
    // way. The comparison is case-sensitive and finds the pattern anywhere in the path.
    std::u16string s = path.str();
    for (char16_t& c : s)
        if (c == u'/')
            c = u'\\';
    return s.find(u"System\\EmptyPages\\Blank_") != std::u16string::npos;
}

bool MarksReplacer::isEmptyPagesFile(const wchar_t* path) {
    return path && isEmptyPagesFile(WString(path));
}

// Fills m_documentRunList and m_marksRunList from the node. An XMR_Exception thrown inside is
// turned into the return code; exceptions of another type pass through to the caller. When the
// marks list is the one that is missing, m_documentRunList has already been set.
int MarksReplacer::getRunLists() {
    constexpr const char* kName = "MarksReplacer::getRunLists";
    DBG_TRACE_SCOPE(kName);
    try {
        std::vector<KElement> docs =
            m_jdfUtil.getLinkedResources(m_node, u"RunList", u"Input", u"Document");
        // Without a list linked as 'Document', the first input link of element kind 'Page' whose
        // root resolves takes its place. Links with a null root are passed over.
        if (docs.empty()) {
            JDF::JDFAttributeMap map;
            map.put(u"Usage", u"Input");
            map.put(u"KVX:ElementKind", u"Page");
            for (const JDF::JDFResourceLink& link : m_node.GetLinks(u"RunListLink", map)) {
                const JDF::JDFResource root = link.GetLinkRoot();
                if (!root.isNull()) {
                    docs.push_back(root);
                    break;
                }
            }
        }
        if (docs.empty()) {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "JDF error: No 'Document' input RunList available.");
            auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.JDF.NoInputRunList", 4, WString());
            throw XMR_Exception(XMR_NO_RUN_LIST);
        }
        m_documentRunList = JDF::JDFRunList(docs.front());
        const KElement marks = m_jdfUtil.getLinkedResource(m_node, u"RunList", u"Input", u"Marks");
        if (!marks.isNull()) {
            // The marks list may be absent for the PagePrint sequence or the ReuseCombiner tool
            // type; for other jobs its absence is an error.
            m_marksRunList = JDF::JDFRunList(marks);
        } else if (m_sequenceType != "PagePrint" && m_toolType != "ReuseCombiner") {
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "JDF error: No 'Marks' input RunList available.");
            auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.JDF.NoInputRunList", 4, WString());
            throw XMR_Exception(XMR_NO_RUN_LIST);
        } else {
            // Assigning an empty list drops one that an earlier call may have left in the member.
            m_marksRunList = JDF::JDFRunList();
        }
    } catch (const XMR_Exception& e) {
        return e.code();
    }
    return XMR_OK;
}

// Replaces the contents of `entries`; a null run list leaves it empty. A list without leaves is
// read as its own single element, otherwise each leaf adds its entries in order.
void MarksReplacer::getPlacedObjects(const JDF::JDFRunList& runList,
                                     std::vector<XMR_RunListEntry>& entries) {
    DBG_TRACE_SCOPE("MarksReplacer::getPlacedObjects");
    entries.clear();
    if (runList.isNull())
        return;
    std::vector<JDF::JDFResource> leaves;
    if (!runList.IsLeaf())
        leaves = runList.GetLeaves();
    if (leaves.empty()) {
        getLayoutElementFromRunList(runList, entries, LeafLogicalPages::None);
        return;
    }
    // This needs a pass of its own before any leaf is read: one leaf with LogicalPage is enough
    // for the leaves without it to be skipped, including those that come earlier.
    LeafLogicalPages leafLogicalPages = LeafLogicalPages::None;
    for (const JDF::JDFResource& leaf : leaves)
        if (leaf.HasAttribute(u"LogicalPage"))
            leafLogicalPages = LeafLogicalPages::Some;
    for (const JDF::JDFResource& leaf : leaves)
        getLayoutElementFromRunList(leaf, entries, leafLogicalPages);
}

// Appends the entries of one run list element: none when it has no LayoutElement or file URL, one
// for a single page, or one per page of its list. A wrong Status or an unreadable file throws an
// XMR_Exception, which ends the whole expansion.
void MarksReplacer::getLayoutElementFromRunList(const KElement& element,
                                                std::vector<XMR_RunListEntry>& entries,
                                                LeafLogicalPages leafLogicalPages) {
    constexpr const char* kName = "MarksReplacer::getLayoutElementFromRunList";
    DBG_TRACE_SCOPE(kName);
    if (leafLogicalPages == LeafLogicalPages::Some && !element.HasAttribute(u"LogicalPage"))
        return;
    const KElement layoutElement = element.GetElement(u"LayoutElement");
    if (layoutElement.isNull())
        return;
    // A missing Status is accepted; a Status that is present must be Available or Draft.
    if (element.HasAttribute(u"Status")) {
        const WString status = element.GetAttribute(u"Status");
        if (status != "Available" && status != "Draft") {
            auditMessage(__FILE__, __LINE__, u"KVXCommon.Error.JDF.WrongParametersGiven", 4,
                         WString());
            throw XMR_Exception(XMR_NO_SURFACE_FILE);
        }
    }
    const KElement fileSpec = layoutElement.GetElement(u"FileSpec");
    if (fileSpec.isNull() || !fileSpec.HasAttribute(u"URL"))
        return;
    const WString url = fileSpec.GetAttribute(u"URL");
    WString path;
    if (urlToPath(url, path)) {
        const std::string narrow = path.getUTF8();
        if (::access(narrow.c_str(), R_OK) != 0) {
            // The second access() call just picks the message, telling a file that exists but
            // cannot be read from one that is not there. Both cases throw the same code.
            const bool exists = ::access(narrow.c_str(), F_OK) == 0;
            auditMessage(__FILE__, __LINE__,
                         exists ? u"KVXCommon.Error.File.Read" : u"KVXCommon.Error.InFile.NotFound",
                         4, path);
            DBG_TRACE(DBG::LEVEL_ERROR, kName, "Unable to open file: " << url);
            throw XMR_Exception(XMR_FILE_MISSING);
        }
    } else {
        // A URL that does not map to a path still makes entries. The empty path then gives an
        // unknown page count further down.
        path.clear();
    }

    // The page index normally continues after the entries collected so far. LogicalPage overrides
    // that. An element with the ID of the document run list uses RunPage less one, so RunPage 3
    // gives index 2; if reading it throws, the default stays.
    int base = static_cast<int>(entries.size());
    if (element.HasAttribute(u"LogicalPage")) {
        base = element.GetAttribute(u"LogicalPage").toIntegerStrict();
    } else if (!m_documentRunList.isNull() &&
               element.GetAttribute(u"ID") == m_documentRunList.GetAttribute(u"ID")) {
        try {
            base = element.GetAttribute(u"RunPage", WString(), u"nix").toIntegerStrict() - 1;
        } catch (const std::exception&) {
        }
    }

    XMR_RunListEntry entry;
    entry.fileURL = url;
    entry.pageIndex = base;
    JDF::vWString commonSeps;
    getCommonSeps(element, commonSeps);

    if (element.HasAttribute(u"KVX:SourceJobID")) {
        entry.sourceJobID = element.GetAttribute(u"KVX:SourceJobID");
        m_sourceJobFlag = true;
    }
    // The first placement index serves an element that gives a single entry. For a page list it is
    // replaced per page below.
    const WString placementText = element.GetAttribute(u"KVX:PgPlIdx");
    const JDF::JDFIntegerRangeList placements(placementText);
    if (!placements.empty())
        entry.placementIndex = placements[0].GetLeft();
    entry.comment = element.GetAttribute(u"KVX:Comment");

    const KElement filePage = element.GetElement(u"KVX:FilePage");
    if (!filePage.isNull()) {
        // The two boxes are taken together or not at all, so an entry does not get one without the
        // other.
        if (filePage.HasAttribute(u"MediaBox") && filePage.HasAttribute(u"TrimBox")) {
            entry.mediaBox = filePage.GetAttribute(u"MediaBox");
            entry.trimBox = filePage.GetAttribute(u"TrimBox");
        }
        entry.creator = filePage.GetAttribute(u"Creator");
        entry.producer = filePage.GetAttribute(u"Producer");
        entry.title = filePage.GetAttribute(u"Title");
        entry.author = filePage.GetAttribute(u"Author");
        entry.subject = filePage.GetAttribute(u"Subject");
        entry.keywords = filePage.GetAttribute(u"Keywords");
        entry.outputProfile = filePage.GetAttribute(u"PrProf");
        const KElement info = filePage.GetElement(u"Info");
        if (!info.isNull()) {
            entry.creationDate = info.GetAttribute(u"CreationDate");
            entry.modDate = info.GetAttribute(u"ModDate");
        }
        // OIInfo replaces PrProf when PrProf is empty, when OIInfo has at most 128 characters, or
        // when it is no longer than PrProf. With 200 characters it replaces a PrProf of 250 but
        // not one of 150.
        const WString oiInfo = filePage.GetAttribute(u"OIInfo");
        if (!oiInfo.empty() && (entry.outputProfile.empty() || oiInfo.length() <= 128 ||
                                oiInfo.length() <= entry.outputProfile.length()))
            entry.outputProfile = oiInfo;
    }
    entry.articleName = element.GetAttribute(u"KVX:ArticleName");
    entry.articleID = element.GetAttribute(u"KVX:ArticleID");
    // One element with "false" switches the flag off for the whole job; nothing here switches it
    // on again.
    if (element.GetAttribute(u"KVX:UseBlankPages") == "false")
        m_useBlankPages = false;

    // Without a page list the entry stands for the first page, and the file is not opened to be
    // counted.
    if (!element.HasAttribute(u"Pages")) {
        entry.filePage = 0;
        entries.push_back(entry);
        return;
    }
    // Page lists come from the ticket: they are capped at the file's page count (or at a fixed
    // limit when the file cannot be counted), so a hostile list cannot make millions of entries.
    const int pageCount = pdfPageCount(path);
    const int cap = pageCount >= 0 ? pageCount : kMaxPagesPerRunListElement;
    const JDF::JDFIntegerRangeList pages(element.GetAttribute(u"Pages"));
    const long long count = pages.GetElementCount(pageCount > 0 ? pageCount : 0);
    if (count == 1) {
        // One page is taken as it stands; a page outside its file is reported when placed.
        const int page = pages[0].GetLeft();
        // In a file of 10 pages, -1 becomes index 9. With an unknown count the negative value is
        // kept.
        entry.filePage = page < 0 && pageCount > 0 ? page + pageCount : page;
        fillCMYKUsage(entry, element, commonSeps);
        entries.push_back(entry);
        return;
    }
    std::vector<int> filePages;
    if (count >= 2) {
        filePages = xmrExpandRanges(pages, pageCount, cap);
        if (static_cast<long long>(filePages.size()) < count)
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      "Pages of " << url << " capped at " << filePages.size() << " of " << count);
    } else {
        // A page list that counts to nothing falls back on KVX:TotalPages: a total of 3 gives
        // pages 0, 1 and 2, still limited by the cap. Without that attribute no entry is made.
        if (!element.HasAttribute(u"KVX:TotalPages"))
            return;
        const int total = element.GetAttribute(u"KVX:TotalPages").toIntegerStrict();
        for (int i = 0; i < total && i < cap; ++i)
            filePages.push_back(i);
    }
    // The count of -1 makes ranges with negative placement values drop out. Pages beyond the end
    // of this list get placement -1.
    const std::vector<int> placementList =
        xmrExpandRanges(placements, -1, static_cast<int>(filePages.size()));
    for (size_t i = 0; i < filePages.size(); ++i) {
        XMR_RunListEntry e = entry;
        e.filePage = filePages[i];
        e.placementIndex = i < placementList.size() ? placementList[i] : -1;
        // With base 4, three pages get the indexes 4, 5 and 6, whatever their page numbers in the
        // file are.
        e.pageIndex = base + static_cast<int>(i);
        fillCMYKUsage(e, element, commonSeps);
        entries.push_back(e);
    }
}
