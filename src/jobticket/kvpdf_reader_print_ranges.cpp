// Print ranges in the job ticket: the pages, sheets or sets of the job's document run lists
// that are to be imposed, with the print-range mode and the sheet-surface setting.
#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::JDFResourceLink;
using JDF::JDFRunList;
using JDF::WString;

namespace {

// Shared by the three queries below, which log it for a leaf that gives none of the attributes
// they look for.
constexpr const char* kRangesNone = "No Pages, Sets, KVX:SheetsPN or KVX:SheetsSN";

bool rangesHas(const JDFRunList& leaf, const char* name) {
    return leaf.HasInheritedAttribute(name);
}

JDF::JDFIntegerRangeList rangesOf(const JDFRunList& leaf, const char* name) {
    return JDF::JDFIntegerRangeList(leaf.GetInheritedAttribute(name));
}

// A run list whose range is given as sets: "MultiSet" layout element and "Sets".
bool rangesMultiSet(const JDFRunList& leaf) {
    // Both conditions are needed: Sets without the "MultiSet" element type does not count here,
    // nor does the type without Sets.
    const JDF::KElement element = leaf.GetLayoutElement();
    return !element.isNull() && element.GetAttribute("ElementType") == "MultiSet" &&
           rangesHas(leaf, "Sets");
}

// Range i of the attribute into first and last, when the list has it.
void rangesAt(const JDFRunList& leaf, const char* name, int32_t i, int32_t& first,
              int32_t& last) {
    const JDF::JDFIntegerRangeList list = rangesOf(leaf, name);
    // An index outside the list leaves first and last untouched, so the caller's presets survive.
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        return;
    first = list[static_cast<size_t>(i)].GetLeft();
    last = list[static_cast<size_t>(i)].GetRight();
}

} // namespace

// Collects the leaves the three queries share: run lists that are purely input and not marks, in
// link order. Without an open ticket the result is empty, and the queries leave their outputs
// unchanged.
std::vector<JDFRunList> KvPDF_Reader::printRangeLeaves() const {
    std::vector<JDFRunList> out;
    if (!jdfDoc || !resolvedLinks)
        return out;
    for (const JDF::KElement& element : *resolvedLinks) {
        const JDFResourceLink link(element);
        const JDFResource target = link.GetLinkRoot();
        if (target.isNull() || KvJDF_ResourceName(target) != "RunList" ||
            link.GetProcessUsage() == "Marks" || !allLinksInput(target))
            continue;
        JDF::vElement leaves;
        if (!KvJDF_GetPartitionLeaves(&leaves, link, target, {.expand = true, .strict = true})) {
            DBG_TRACE(DBG::LEVEL_WARNING, "KvPDF_Reader::getJT_PrintRange",
                      "Wrong use of PartUsage Implicit!");
            // A run list whose partitions cannot be selected is dropped as a whole.
            continue;
        }
        for (const JDF::KElement& l : leaves) {
            const JDFRunList leaf(l);
            // A leaf without IsPage counts as a page; only an explicit "false" excludes it.
            if (KvJDF_IsResourceUsable(leaf) && leaf.GetInheritedAttribute("IsPage") != "false")
                out.push_back(leaf);
        }
    }
    return out;
}

int KvPDF_Reader::getJT_PrintRangeMode(int32_t& mode, int32_t& sheetSurfaces) {
    constexpr const char* kName = "KvPDF_Reader::getJT_PrintRangeMode";
    DBG_TRACE_SCOPE(kName);
    // Later leaves overwrite earlier ones. Within a leaf the sheet attributes are tested after the
    // sets, so a MultiSet leaf that also has KVX:SheetsPN ends with mode 0, not 3. A leaf with
    // none of them leaves mode alone.
    for (const JDFRunList& leaf : printRangeLeaves()) {
        if (rangesHas(leaf, "KVX:SheetSurfaces"))
            sheetSurfaces = leaf.GetInheritedAttribute("KVX:SheetSurfaces").toIntegerStrict();
        if (rangesMultiSet(leaf))
            mode = 3;
        if (rangesHas(leaf, "KVX:SheetsPN"))
            mode = 0;
        else if (rangesHas(leaf, "KVX:SheetsSN"))
            mode = 2;
        else
            DBG_TRACE(DBG::LEVEL_TEST, kName, kRangesNone);
    }
    return 1;
}

int KvPDF_Reader::getJT_NumPrintRanges(int32_t& count) {
    constexpr const char* kName = "KvPDF_Reader::getJT_NumPrintRanges";
    DBG_TRACE_SCOPE(kName);
    for (const JDFRunList& leaf : printRangeLeaves()) {
        // Sets goes before KVX:SheetsPN, and that before KVX:SheetsSN. getJT_PrintRange uses the
        // same order, so an index below this count fits the list it reads. Pages is not counted.
        const char* name = rangesHas(leaf, "Sets")           ? "Sets"
                           : rangesHas(leaf, "KVX:SheetsPN") ? "KVX:SheetsPN"
                           : rangesHas(leaf, "KVX:SheetsSN") ? "KVX:SheetsSN"
                                                             : nullptr;
        if (name)
            count = static_cast<int32_t>(rangesOf(leaf, name).size());
        else
            DBG_TRACE(DBG::LEVEL_TEST, kName, kRangesNone);
    }
    return 1;
}

int KvPDF_Reader::getJT_PrintRange(int32_t index, int32_t& first, int32_t& last) {
    constexpr const char* kName = "KvPDF_Reader::getJT_PrintRange";
    DBG_TRACE_SCOPE(kName);
    for (const JDFRunList& leaf : printRangeLeaves()) {
        // Pages is read first, and a range found under the attributes below overwrites it. With
        // Pages "0~3 8~9" alone, index 1 gives first 8 and last 9. The numbers are passed on as
        // written, counted from 0, unlike the page numbers in referencedPages.
        if (rangesHas(leaf, "Pages") && !rangesMultiSet(leaf))
            rangesAt(leaf, "Pages", index, first, last);
        const char* name = rangesHas(leaf, "Sets")           ? "Sets"
                           : rangesHas(leaf, "KVX:SheetsPN") ? "KVX:SheetsPN"
                           : rangesHas(leaf, "KVX:SheetsSN") ? "KVX:SheetsSN"
                                                             : nullptr;
        if (name)
            rangesAt(leaf, name, index, first, last);
        else
            DBG_TRACE(DBG::LEVEL_TEST, kName, kRangesNone);
    }
    return 1;
}
