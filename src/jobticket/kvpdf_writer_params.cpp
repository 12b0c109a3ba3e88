// Writing print ranges, the imposition parameters, folding schemas and master pages, and the
// job information and spread parameters.
#include "jobticket/kvpdf_writer.h"

#include <functional>

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvx_attributes.h"
#include "jobticket/page_distribution.h"

using namespace JDF;

namespace {

WString wnum(double v) {
    return WString::valueOf(v);
}
WString wint(int v) {
    return WString::valueOf(v);
}
// The values are the lower-case words of XML booleans, not the 1 or 0 a plain conversion of the
// flag would give.
WString wflag(bool b) {
    return b ? "true" : "false";
}
WString wpair(double x, double y) {
    return JDFXYPair(x, y).GetString();
}

// Shifts both ends of each range down by offset, but passes a negative last page through unchanged
// so that an open end keeps its meaning. With offset 1, (3, 7) becomes 2 to 6 and (3, -1) becomes
// 2 to -1.
WString rangeList(const std::vector<std::pair<int32_t, int32_t>>& ranges, int offset) {
    JDFIntegerRangeList list;
    for (const auto& r : ranges)
        list.Append(JDFIntegerRange(r.first - offset, r.second < 0 ? r.second : r.second - offset));
    return list.GetString();
}

// Forgets a resource the writer knows when something links it. The element stays in its
// place with its ID, Class and first link, emptied, for the next write to fill (kept); its other
// links go.
bool clearLinkedResource(JDFResource& resource, JDFResource& kept) {
    // On either early return both handles stay as they were, so kept is only overwritten when
    // there is an emptied element to hand over.
    if (resource.isNull())
        return false;
    const std::vector<JDFResourceLink> links = resource.GetLinks();
    // A resource that nothing links is not emptied, and its handle stays set. The next setter call
    // then goes on writing to it instead of taking the creating branch.
    if (links.empty())
        return false;
    // Counting starts at 1 because the first link must survive: reuseOr takes the element back
    // only while it still has a link.
    for (std::size_t i = 1; i < links.size(); ++i)
        JDFResourceLink(links[i]).DeleteNode();
    for (KElement c : resource.GetChildElements())
        c.DeleteNode();
    for (const WString& a : resource.GetAttributeNames())
        if (a != "ID" && a != "Class")
            resource.RemoveAttribute(a);
    // The element moves to kept before the writer's handle is made null. The null handle is what
    // makes the next setJT_FoldingSchema or setJT_MasterPage write the header attributes again.
    kept = resource;
    resource = JDFResource();
    return true;
}

// The resource a write creates: the cleared one when there is one, else a new one.
JDFResource reuseOr(JDFResource& kept, const std::function<JDFResource()>& make) {
    // kept is emptied before the checks, so a cleared element is offered once at most. It is used
    // only if it still sits in the tree and is still linked; one that was removed or unlinked
    // since then is dropped and make() supplies a new resource.
    JDFResource r = kept;
    kept = JDFResource();
    if (!r.isNull() && !r.GetParentNode().isNull() && !r.GetLinks().empty())
        return r;
    return make();
}

} // namespace

// Print ranges.

std::vector<JDFRunList> KvPDF_Writer::printRangeLeaves() const {
    // Collects the run list leaves that carry print ranges, for both setJT_PrintRangeMode and
    // setJT_PrintRanges. Without a ticket or resolved links the result is empty, and the loops of
    // the callers do nothing.
    std::vector<JDFRunList> out;
    if (!jdfDoc || !resolvedLinks)
        return out;
    // The ranges go on every leaf: the sides' run list entries sealed with their surfaces come
    // back first.
    jdfDoc->RestoreSealed();
    for (const KElement& element : *resolvedLinks) {
        const JDFResourceLink link(element);
        const JDFResource target = link.GetLinkRoot();
        // Run lists of printer's marks are passed over, and so are those that some process also
        // links as output, because the ranges select from the content that goes in.
        if (target.isNull() || KvJDF_ResourceName(target) != "RunList" ||
            link.GetProcessUsage() == "Marks" || !KvJDF_HasOnlyInputLinks(target))
            continue;
        vElement leaves;
        // A link whose partition parts cannot be resolved costs only its own leaves: it is
        // reported and the loop goes on with the next link.
        if (!KvJDF_GetPartitionLeaves(&leaves, link, target, {.expand = true, .strict = true})) {
            DBG_TRACE(DBG::LEVEL_WARNING, "KvPDF_Writer::setJT_PrintRanges",
                      "Wrong use of PartUsage Implicit!");
            continue;
        }
        for (const KElement& l : leaves) {
            const JDFRunList leaf(l);
            // Both attributes are looked up through the parent partitions as well. Status must be
            // exactly Available, while IsPage counts as true when it is not stated, so only an
            // explicit "false" excludes a leaf.
            if (leaf.GetInheritedAttribute("Status") == "Available" &&
                leaf.GetInheritedAttribute("IsPage") != "false")
                out.push_back(leaf);
        }
    }
    return out;
}

// Remembers the mode, which setJT_PrintRanges later uses to choose the attribute for its list, so
// this call has to come first. The attribute of the mode gets an empty value here; the ranges
// themselves follow with the other call.
int KvPDF_Writer::setJT_PrintRangeMode(const int& mode, const int& sheetSurfaces) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PrintRangeMode");
    printRangeMode_ = mode;
    for (JDFRunList leaf : printRangeLeaves()) {
        // Only values below 2 are written. For 2 and above nothing is touched, so an attribute
        // that a leaf already has stays.
        if (sheetSurfaces < 2)
            kvxSetAttribute(leaf, "KVX:SheetSurfaces", wint(sheetSurfaces));
        switch (mode) {
        case 0:
            kvxSetAttribute(leaf, "KVX:SheetsPN", WString());
            break;
        case 1:
            leaf.SetAttribute("Pages", WString());
            break;
        case 2:
            kvxSetAttribute(leaf, "KVX:SheetsSN", WString());
            break;
        case 3:
            // In this mode the ranges count sets, so the leaf's LayoutElement is typed as MultiSet
            // before Sets is written.
            leaf.GetCreateElement("LayoutElement").SetAttribute("ElementType", "MultiSet");
            leaf.SetAttribute("Sets", WString());
            break;
        default:
            break;
        }
    }
    return 1;
}

// The single range is accepted but not written, and the reference arguments are left unchanged;
// ranges reach the ticket through setJT_PrintRanges.
int KvPDF_Writer::setJT_PrintRange(int, int&, int&) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PrintRange");
    return 1;
}

// Writes one list to all the print range leaves. The caller counts from 1 and the ticket from 0:
// in mode 1, the ranges (1, 4) and (7, 7) go into Pages as 0 to 3 and 6. An empty vector changes
// nothing, so ranges already in the ticket stay.
int KvPDF_Writer::setJT_PrintRanges(const std::vector<std::pair<int, int>>& ranges) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PrintRanges");
    if (ranges.empty())
        return 1;
    std::vector<std::pair<int32_t, int32_t>> pairs(ranges.begin(), ranges.end());
    const WString list = rangeList(pairs, 1);
    // The ranges go into the attribute of the mode; a leaf's own Pages (its page selection)
    // is written only for the page mode.
    static const char* const byMode[] = {"KVX:SheetsPN", "Pages", "KVX:SheetsSN", "Sets"};
    for (JDFRunList leaf : printRangeLeaves()) {
        const char* target = nullptr;
        // The bounds check guards the index into byMode, whose order must match the cases of
        // setJT_PrintRangeMode. For a mode outside 0 to 3, the first of the three names present on
        // the leaf is used, and a leaf with none of them is left alone.
        if (printRangeMode_ >= 0 && printRangeMode_ <= 3)
            target = byMode[printRangeMode_];
        else
            for (const char* name : {"Sets", "KVX:SheetsPN", "KVX:SheetsSN"})
                if (leaf.HasAttribute(name)) {
                    target = name;
                    break;
                }
        if (target)
            kvxSetAttribute(leaf, target, list);
    }
    return 1;
}

// Imposition parameters.

bool KvPDF_Writer::setJT_ImpositionMethod(int, TemplateCreation templateCreation,
                                          int templateCreationPages) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_ImpositionMethod");
    // The parameters are created only when the working node lists LayoutPreparation among its
    // types. The setters below return early while layoutPreparationParams is null, so in a ticket
    // that has none yet, this call must precede them.
    if (jdfDoc && layoutPreparationParams.isNull()) {
        JDFNode node = workingNode();
        bool prepares = false;
        for (const WString& t : node.GetTypes())
            prepares = prepares || t == "LayoutPreparation";
        if (prepares) {
            layoutPreparationParams =
                node.AppendMatchingResource("LayoutPreparationParams", "LayoutPreparation");
            layoutPreparationParams.SetStatus("Available");
            // A new resource has no partitions, so it is itself the one leaf in the list, which
            // fits the index 0 set below.
            layoutPreparationLeaves = std::make_unique<vElement>();
            layoutPreparationLeaves->push_back(layoutPreparationParams);
        }
    }
    if (!layoutPreparationParams.isNull()) {
        layoutPreparationIndex = 0;
        kvxSetAttribute(preparation(), "KVX:TemplateCreationMode",
                        wflag(templateCreation == TemplateCreation::On));
        kvxSetAttribute(preparation(), "KVX:TemplateCreationPages",
                        wint(templateCreationPages));
    }
    // impositionIndex counts from 1 and the preparation index from 0, with a negative index taken
    // as the first: -1 and 0 both give 1, and 2 gives 3. After the block above the index is 0, so
    // other values occur only without preparation parameters.
    if (!layout.isNull())
        impositionIndex = (layoutPreparationIndex < 0 ? 0 : layoutPreparationIndex) + 1;
    return true;
}

// Like the other setters here, it returns true without writing when the ticket has no preparation
// parameters, so the caller need not check for them.
bool KvPDF_Writer::setJT_SignatureGrid(int across, int down, int docsAcross, int docsDown,
                                       StepDocsCount stepDocsCount) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SignatureGrid");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf prep = preparation();
    prep.SetAttribute("NumberUp", wpair(across, down));
    // Stated again where it was stated, not moved to the root.
    KElement stepDocs = prep.attributeTarget("StepDocs");
    // The target element was fetched before this removal, because afterwards nothing would show
    // where StepDocs had been stated.
    prep.RemoveAttribute("StepDocs");
    // A grid of one document by one is expressed by leaving StepDocs out. 2 by 1 writes "2 1",
    // while 1 by 1 leaves the attribute removed.
    if (docsAcross > 1 || docsDown > 1)
        stepDocs.SetAttribute("StepDocs", wpair(docsAcross, docsDown));
    kvxSetAttribute(preparation(), "KVX:MaxStepDocs",
                    wflag(stepDocsCount == StepDocsCount::Maximum));
    return true;
}

// Writes the same NumberUp as setJT_SignatureGrid, so whichever of the two is called last decides
// it. The grid of signatures has an attribute of its own and does not compete.
bool KvPDF_Writer::setJT_SheetNumberUp(int across, int down, int gridAcross, int gridDown) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SheetNumberUp");
    if (layoutPreparationParams.isNull())
        return true;
    const KvJDF_Leaf prep = preparation();
    prep.SetAttribute("NumberUp", wpair(across, down));
    kvxSetAttribute(prep, "KVX:SignatureGrid", wpair(gridAcross, gridDown));
    return true;
}

// Only the first two values reach the ticket, as the front shift. The unnamed ones are ignored,
// and a positive tiling value only causes a warning.
bool KvPDF_Writer::setJT_SignatureMargin(double marginX, double marginY, double, double, double,
                                         double, double tiling1, double tiling2, double tiling3,
                                         double tiling4) {
    constexpr const char* kName = "KvPDF_Writer::setJT_SignatureMargin";
    DBG_TRACE_SCOPE(kName);
    if (layoutPreparationParams.isNull())
        return true;
    if (tiling1 > 0 || tiling2 > 0 || tiling3 > 0 || tiling4 > 0)
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "Writing Margins for the 'Spread Box Tiling' feature is nyi.");
    // GetCreateElement returns the ImageShift that is already there, so this call and
    // setJT_SignatureMarginMode fill one element in either order.
    KElement shift = preparation().GetCreateElement("ImageShift");
    shift.SetAttribute("ShiftFront", wpair(marginX, marginY));
    kvxSetAttribute(shift, "KVX:OffsetMode", "Sujetposition");
    return true;
}

// Translates the mode into the position attributes of ImageShift. PositionY is written only for
// customBottom and customTop; custom and center set PositionX alone. An unknown mode gives a
// warning and still returns true.
bool KvPDF_Writer::setJT_SignatureMarginMode(const WString& mode) {
    constexpr const char* kName = "KvPDF_Writer::setJT_SignatureMarginMode";
    DBG_TRACE_SCOPE(kName);
    if (layoutPreparationParams.isNull())
        return true;
    KElement shift = preparation().GetCreateElement("ImageShift");
    if (mode == "custom") {
        shift.SetAttribute("PositionX", "None");
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Set ImageShift to PositionX_None.");
    } else if (mode == "customBottom") {
        shift.SetAttribute("PositionX", "None");
        shift.SetAttribute("PositionY", "Bottom");
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Set ImageShift to PositionX_None, PositionY_Bottom.");
    } else if (mode == "customTop") {
        shift.SetAttribute("PositionX", "None");
        shift.SetAttribute("PositionY", "Top");
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Set ImageShift to PositionX_None, PositionY_Top.");
    } else if (mode == "center") {
        shift.SetAttribute("PositionX", "Center");
        DBG_TRACE(DBG::LEVEL_TEST, kName, "Set ImageShift to PositionX_Center.");
    } else {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Unsopported SignatureMarginMode");
    }
    return true;
}

bool KvPDF_Writer::setJT_SignatureGutter(double gutterX, double gutterY, double docsGutterX,
                                         double docsGutterY) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SignatureGutter");
    if (layoutPreparationParams.isNull())
        return true;
    preparation().SetAttribute("Gutter", wpair(gutterX, gutterY));
    kvxSetAttribute(preparation(), "KVX:StepDocsGutter", wpair(docsGutterX, docsGutterY));
    return true;
}

// Writes nothing; the mode that influences the ticket is the second argument of
// setJT_PageDistributionType.
bool KvPDF_Writer::setJT_PageDistributionMode(int) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PageDistributionMode");
    return true;
}

bool KvPDF_Writer::setJT_PageDistributionType(int type, int mode) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PageDistributionType");
    if (layoutPreparationParams.isNull())
        return true;
    // direction2 is read only for the two perfect bound types. In the other rows it repeats
    // direction1 and has no effect.
    struct Row {
        const char* scheme;
        const char* direction1;
        const char* direction2;
        int stackDepth;
    };
    // The type code is the row index, so the order of the rows must follow the PageDistribution
    // constants, and a new constant up to kManual needs its row here. Row 0 serves every code
    // outside that range.
    static const Row rows[] = {
        {"Sequential", "Xyz", "Xyz", 0}, // other codes
        {"Sequential", "Xyz", "Xyz", 0}, {"Perfect", "zyx", "zxY", 1},
        {"Saddle", "zYx", "zYx", 0},     {"Sequential", "zXy", "zXy", 1},
        {"Sequential", "zXy", "zXy", 0}, {"Perfect", "zYX", "zXY", 1},
        {"Saddle", "zyX", "zyX", 0},     {"Manual", "Xyz", "Xyz", 0},
    };
    const Row& r =
        rows[type >= PageDistribution::kConsecutive && type <= PageDistribution::kManual ? type
                                                                                         : 0];
    const KvJDF_Leaf prep = preparation();
    // The scheme goes where the ticket states it, in either of its two names.
    KElement scheme = prep.HasAttribute("PageDistributionScheme")
                          ? prep.attributeTarget("PageDistributionScheme")
                          : prep.attributeTarget("KVX:PageDistributionScheme");
    // Both names are removed before one is written, otherwise a switch to or from the manual type
    // would leave two schemes side by side.
    prep.RemoveAttribute("KVX:PageDistributionScheme");
    prep.RemoveAttribute("PageDistributionScheme");
    // Manual is written under the extension name, the other schemes under the plain JDF name.
    if (type == PageDistribution::kManual)
        kvxSetAttribute(scheme, "KVX:PageDistributionScheme", r.scheme);
    else
        scheme.SetAttribute("PageDistributionScheme", r.scheme);
    const char* direction = r.direction1;
    // For perfect binding the mode picks the direction: 1 takes the first, 2 the second, and other
    // modes fall back to Xyz. In the row with "zyx" and "zxY", mode 2 gives zxY and mode 0 gives
    // Xyz.
    if (type == PageDistribution::kPerfectBound || type == PageDistribution::kPerfectBoundSecond)
        direction = mode == 1 ? r.direction1 : mode == 2 ? r.direction2 : "Xyz";
    preparation().SetAttribute("PresentationDirection", direction);
    // setJT_StackDepth writes the same attribute, so a depth set by the caller has to come after
    // this call or it is replaced by the one from the table.
    preparation().SetAttribute("StackDepth", wint(r.stackDepth));
    return true;
}

// Makes the root carry the attributes of the given list: first it removes those that the list does
// not name, then it writes the listed ones. Attributes that KvJDF_IsEngineRootAttribute reports
// are left alone in both steps.
bool KvPDF_Writer::keepJT_RootAttributes(
    const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    DBG_TRACE_SCOPE("KvPDF_Writer::keepJT_RootAttributes");
    if (!jdfDoc)
        return true;
    KElement root = jdfDoc->GetRoot();
    // An empty list means there is nothing to restore. Without this return the loop below would
    // strip the root of its other attributes.
    if (root.isNull() || attributes.empty())
        return true;
    // What the writer gave a new ticket's root of its own (its DescriptiveName) is not the
    // job's: the job's ticket had none. The root's ID stays, whoever gave it.
    for (const WString& name : root.GetAttributeNames()) {
        // Namespace declarations stay even when the list lacks them, because elements further down
        // may use their prefixes.
        if (KvJDF_IsEngineRootAttribute(name) || name == "ID" || name.startsWith("xmlns:"))
            continue;
        bool job = false;
        for (const auto& kept : attributes)
            job = job || WString(kept.first) == name;
        if (!job)
            root.RemoveAttribute(name);
    }
    // The namespace declarations first, then the attributes that may need them.
    for (const bool declarations : {true, false})
    for (const auto& [qualified, value] : attributes) {
        const WString name(qualified);
        // Compares the kind of attribute with the current pass, so each entry is written in one
        // pass only: declarations in the first, the others in the second.
        if (KvJDF_IsEngineRootAttribute(name) || name.startsWith("xmlns:") != declarations)
            continue;
        // IDs must be unique in a document. If another element already has the listed ID, the root
        // keeps its own; the comparison with the root's current ID comes first so that the search
        // does not find the root itself.
        if (name == "ID" && root.GetAttribute("ID") != WString(value) &&
            !KvJDF_FindElementByID(root, WString(value)).isNull())
            continue;
        const std::u16string& n = name.str();
        const size_t colon = n.find(u':');
        if (n.rfind(u"xmlns:", 0) == 0) {
            // By the XML namespaces standard, declarations belong to this fixed namespace and not
            // to one looked up from their prefix.
            root.SetAttribute(name, WString(value), "http://www.w3.org/2000/xmlns/");
        } else if (colon != std::u16string::npos) {
            // A prefixed attribute takes its namespace from the declaration kept beside it.
            const WString uri = root.GetNamespaceURIFromPrefix(WString(n.substr(0, colon)));
            root.SetAttribute(name, WString(value), uri);
        } else {
            root.SetAttribute(name, WString(value));
        }
    }
    return true;
}

// Replaces the depth that setJT_PageDistributionType took from its table, so it takes effect only
// when called after it.
bool KvPDF_Writer::setJT_StackDepth(int depth) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_StackDepth");
    if (!layoutPreparationParams.isNull())
        preparation().SetAttribute("StackDepth", wint(depth));
    return true;
}

// Each repeat flag turns into a count of 2 or 1, and the third number is fixed at 1. With repeatX
// set and repeatY not set, StepRepeat becomes "2 1 1".
bool KvPDF_Writer::setJT_PageDistributionRepeatRows(StepRepeat repeat) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PageDistributionRepeatRows");
    if (layoutPreparationParams.isNull())
        return true;
    JDFIntegerList steps;
    steps.Append(repeat.repeatX ? 2 : 1);
    steps.Append(repeat.repeatY ? 2 : 1);
    steps.Append(1);
    preparation().SetAttribute("StepRepeat", steps.GetString());
    kvxSetAttribute(preparation(), "KVX:SequencialStepRepeat", wflag(repeat.sequential));
    kvxSetAttribute(preparation(), "KVX:BackOnFront", wflag(repeat.backOnFront));
    return true;
}

// Code 3 returns before the range check and leaves a policy already in the ticket as it is. Other
// codes outside 1 to 5 throw, but only when there are preparation parameters. The null slots 0 and
// 3 of the table are therefore not read.
bool KvPDF_Writer::setJT_PagePositionMode(int code) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PagePositionMode");
    if (layoutPreparationParams.isNull() || code == 3)
        return true;
    // Centred pages (5) are what a JDF reader makes of pages clipped to their cells; Tile
    // would repeat them. "KVX:SizePolicy" tells the editor's centre from its clip.
    static const char* const policies[] = {nullptr,   "ClipToMaxPage", "ReduceToFit", nullptr,
                                           "Abort",   "ClipToMaxPage"};
    // Refused before anything is added, so that a bad code leaves the ticket as it was.
    if (code < 1 || code > 5)
        throw IllegalArgumentException(
            "JDFElement::SetEnumAttribute illegal value for attribute SizePolicy: " + wint(code));
    KElement fit =
        preparation().GetCreateElement("PageCell").GetCreateElement("FitPolicy");
    fit.SetAttribute("SizePolicy", policies[code]);
    // Codes 1 and 5 share ClipToMaxPage, so the extension attribute alone separates them. It is
    // removed for the other codes, or a change from 5 to 1 would still read as centred.
    if (code == 5)
        kvxSetAttribute(fit, "KVX:SizePolicy", "Center");
    else
        fit.RemoveAttribute("KVX:SizePolicy");
    return true;
}

bool KvPDF_Writer::setJT_CreepMode(const WriterCreep& creep) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_CreepMode");
    if (layoutPreparationParams.isNull())
        return true;
    preparation().SetAttribute("HorizontalCreep", "0");
    preparation().SetAttribute("CreepValue", wpair(creep.paramCreep, 0));
    kvxSetAttribute(preparation(), "KVX:FixCutMarks", wflag(creep.fixCutMarks));
    return true;
}

// Accepted without writing; the value in the ticket comes from setJT_CreepMode.
bool KvPDF_Writer::setJT_CreepValue(double, double, CutMarks) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_CreepValue");
    return true;
}

// Trim size, its name, the bleed and the fit policy share one PageCell, which whichever setter
// runs first creates, so their order does not matter.
bool KvPDF_Writer::setJT_TrimSize(double width, double height) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_TrimSize");
    if (!layoutPreparationParams.isNull())
        preparation().GetCreateElement("PageCell")
            .SetAttribute("TrimSize", wpair(width, height));
    return true;
}

bool KvPDF_Writer::setJT_TrimSizeName(const WString& name) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_TrimSizeName");
    if (!layoutPreparationParams.isNull())
        preparation().GetCreateElement("PageCell").SetAttribute("DescriptiveName", name);
    return true;
}

bool KvPDF_Writer::setJT_SignatureBleed(double bleed) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SignatureBleed");
    if (!layoutPreparationParams.isNull())
        kvxSetAttribute(preparation().GetCreateElement("PageCell"), "KVX:Bleed",
                        wnum(bleed));
    return true;
}

bool KvPDF_Writer::setJT_SignatureBleedMode(const WString&) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SignatureBleedMode");
    return true;
}

// Entries are told apart by DescriptiveName: a call with a known name updates that entry, and a
// new name appends one. An empty path or range list is not written, so an updated entry keeps its
// earlier value.
bool KvPDF_Writer::setJT_AlternativeImpoParams(const WriterImpoParams& params) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_AlternativeImpoParams");
    if (layoutPreparationParams.isNull())
        return true;
    KElement target;
    for (const KElement& e : preparation().GetChildElements("KVX:ImpoParams"))
        if (e.GetAttribute("DescriptiveName") == WString(params.name)) {
            target = e;
            break;
        }
    if (target.isNull())
        target = kvxAppendElement(preparation(), "KVX:ImpoParams");
    if (!params.name.empty())
        target.SetAttribute("DescriptiveName", WString(params.name));
    if (!params.filePath.empty()) {
        WString url(params.filePath);
        // Converts the path in place, so url holds the URL form from here on.
        PlatformPath2URL(url);
        kvxSetAttribute(target, "KVX:FileSpec", url);
    }
    // With offset 0 the numbers go in as given, unlike those of setJT_PrintRanges: (3, 7) stays 3
    // to 7.
    if (!params.ranges.empty())
        kvxSetAttribute(target, "KVX:Pages", rangeList(params.ranges, 0));
    return true;
}

// Bits 0 to 4 of flags select the tokens in table order, joined by spaces: 5 has bits 0 and 2 set
// and gives "CutMark CutblockCutMark". The array parameters are plain pointers to the compiler, so
// the caller must supply three values for each.
bool KvPDF_Writer::setJT_SignatureMarkMode(int flags, const double cut[3], const double fold[3],
                                           const double cutBlock[3], const double collating[3],
                                           int collatingMode, const double sheetLay[3],
                                           const WString& dynamicMarksURL) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SignatureMarkMode");
    if (layoutPreparationParams.isNull())
        return true;
    static const char* const tokens[] = {"CutMark", "FoldMark", "CutblockCutMark", "CollatingMark",
                                         "SheetLay"};
    WString list;
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1 << bit))
            list += list.empty() ? WString(tokens[bit]) : WString(" ") + WString(tokens[bit]);
    // Written even when no bit is set, so that marks from an earlier call do not remain. The URL
    // at the end differs: an empty one leaves the attribute as it was.
    preparation().SetAttribute("FrontMarkList", list);
    auto triple = [](const double v[3]) {
        return JDFNumberList(std::vector<double>{v[0], v[1], v[2]}).GetString();
    };
    kvxSetAttribute(preparation(), "KVX:CutMarkOWL", triple(cut));
    kvxSetAttribute(preparation(), "KVX:FoldMarkOWL", triple(fold));
    kvxSetAttribute(preparation(), "KVX:CutblockCutMarkOWL", triple(cutBlock));
    kvxSetAttribute(preparation(), "KVX:CollatingMarkOWL", triple(collating));
    kvxSetAttribute(preparation(), "KVX:CollatingMarkMode", wint(collatingMode));
    kvxSetAttribute(preparation(), "KVX:SheetLayOWL", triple(sheetLay));
    if (!dynamicMarksURL.empty())
        kvxSetAttribute(preparation(), "KVX:DynamicMarksURL", dynamicMarksURL);
    return true;
}

// Folding schema and master pages.

bool KvPDF_Writer::clearJT_FoldingSchema() {
    // Call this before writing a different schema. While the handle is set, setJT_FoldingSchema
    // does not rewrite the header attributes and old page partitions stay. The return value is
    // true whether or not anything was cleared.
    DBG_TRACE_SCOPE("KvPDF_Writer::clearJT_FoldingSchema");
    clearLinkedResource(foldingSchema, clearedFoldingSchema_);
    return true;
}

bool KvPDF_Writer::clearJT_MasterPages() {
    DBG_TRACE_SCOPE("KvPDF_Writer::clearJT_MasterPages");
    clearLinkedResource(masterPage, clearedMasterPage_);
    return true;
}

// Meant to be called once per page. The first call creates or refills the resource and takes the
// schema-wide values from its page; later calls add only their partition, so differing schema
// values in them have no effect.
bool KvPDF_Writer::setJT_FoldingSchema(WriterFoldingPage page) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_FoldingSchema");
    if (!jdfDoc)
        return true;
    if (!layoutPreparationParams.isNull() && foldingSchema.isNull()) {
        foldingSchema = reuseOr(clearedFoldingSchema_, [this] {
            return addLinkedResource("KVX:FoldingSchema", "Parameter", ResourcePool::Working);
        });
        foldingSchema.SetAttribute("PartUsage", "Implicit");
        foldingSchema.SetStatus("Available");
        foldingSchema.SetAttribute("DescriptiveName", WString(page.schemaName));
        kvxSetAttribute(foldingSchema, "KVX:NumberUp", wpair(page.across, page.down));
        kvxSetAttribute(foldingSchema, "KVX:Gutter", wpair(page.gutterX, page.gutterY));
        kvxSetAttribute(foldingSchema, "KVX:Rotate", wint(page.rotation));
        kvxSetAttribute(foldingSchema, "KVX:AlternateRotation", wflag(page.alternateRotation));
        kvxSetAttribute(foldingSchema, "KVX:AutoGaps", wflag(page.autoGaps));
        kvxSetAttribute(foldingSchema, "KVX:Gripper", wint(page.gripper));
        kvxSetAttribute(foldingSchema, "KVX:GripperMargin", wnum(page.gripperMargin));
    }
    // A page number of 0 or less writes the schema header without a partition. Repeating a number
    // updates the partition it already has.
    if (!foldingSchema.isNull() && page.pageNumber > 0) {
        JDFResource part = foldingSchema.GetCreatePartition("PageNumber", wint(page.pageNumber));
        part.SetAttribute("Ord", wint(page.order));
        kvxSetMatrix(part, "CTM", page.matrix);
        kvxSetAttribute(part, "KVX:MasterPageIndex", wint(page.masterPageIndex));
    }
    return true;
}

// Works like setJT_FoldingSchema, but the resource itself gets only its usage and status. Name,
// size, bleed and policy belong to the partition of each page number, so every call writes them in
// full.
bool KvPDF_Writer::setJT_MasterPage(WriterMasterPage page) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_MasterPage");
    if (!jdfDoc)
        return true;
    if (!layoutPreparationParams.isNull() && masterPage.isNull()) {
        masterPage = reuseOr(clearedMasterPage_, [this] {
            return addLinkedResource("KVX:MasterPage", "Parameter", ResourcePool::Working);
        });
        masterPage.SetAttribute("PartUsage", "Implicit");
        masterPage.SetStatus("Available");
    }
    if (masterPage.isNull() || page.pageNumber <= 0)
        return true;
    JDFResource part = masterPage.GetCreatePartition("PageNumber", wint(page.pageNumber));
    part.SetAttribute("DescriptiveName", WString(page.name));
    kvxSetAttribute(part, "KVX:SwapLeftRightForEvenPages", wflag(page.swapLeftRight));
    kvxSetAttribute(part, "KVX:SwapTopBottomForEvenPages", wflag(page.swapTopBottom));
    kvxSetAttribute(part, "KVX:Bleed", wnum(page.bleed));
    kvxSetAttribute(part, "KVX:Size", wpair(page.width, page.height));
    kvxSetAttribute(part, "KVX:SizeName", WString(page.sizeName));
    static const char* const policies[] = {nullptr, "Clip", "Fit", nullptr, "Err", "Center"};
    // Codes 0 and 3 and those outside the table remove the attribute instead of throwing as
    // setJT_PagePositionMode does. The bounds are tested before the table is read.
    if (page.sizePolicy >= 1 && page.sizePolicy <= 5 && policies[page.sizePolicy])
        kvxSetAttribute(part, "KVX:SizePolicy", policies[page.sizePolicy]);
    else
        part.RemoveAttribute("KVX:SizePolicy");
    // Copies exactly four values, so extraSpace must hold at least that many.
    kvxSetAttribute(part, "KVX:ExtraSpace",
                    JDFNumberList(std::vector<double>(page.extraSpace, page.extraSpace + 4))
                        .GetString());
    return true;
}

// Job information and spread.

int KvPDF_Writer::setJT_NumCopies(int32_t copies) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_NumCopies");
    if (jdfDoc && !component.isNull() && copies > 0)
        component.SetAttribute("Amount", wnum(copies));
    return 1;
}

// Unlike setJT_NumCopies, this creates the missing Component first, so that the count has a place
// to go. A count of 0 or less creates nothing.
int KvPDF_Writer::keepJT_NumCopies(int32_t copies) {
    DBG_TRACE_SCOPE("KvPDF_Writer::keepJT_NumCopies");
    if (jdfDoc && component.isNull() && copies > 0) {
        component = addLinkedResource("Component", "Quantity", ResourcePool::Working);
        component.SetStatus("Available");
        component.SetAttribute("ComponentType", "Sheet");
    }
    return setJT_NumCopies(copies);
}

int KvPDF_Writer::setJT_JobComment(WriterJobComment comment) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_JobComment");
    if (!jdfDoc || layoutPreparationParams.isNull())
        return 1;
    KElement e = markParams("JobField");
    kvxSetAttribute(e, "KVX:UserText", WString(comment.comment));
    kvxSetAttribute(e, "KVX:CMMInfo", wflag(comment.showCMMInfo));
    return 1;
}

// Only the consecutive and perfect bound types decide Sides; for other types the present value
// stays.
int KvPDF_Writer::setJT_SpreadType(int32_t type) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SpreadType");
    if (!jdfDoc || layoutPreparationParams.isNull())
        return 1;
    if (type == PageDistribution::kConsecutive)
        preparation().SetAttribute("Sides", "OneSidedFront");
    else if (type == PageDistribution::kPerfectBound)
        preparation().SetAttribute("Sides", "TwoSidedFlipY");
    return 1;
}

// Refines the FlipY that setJT_SpreadType writes for perfect binding, so it must come after that
// call, which would otherwise reset axis 1 from FlipX. Other types and other axis values change
// nothing.
int KvPDF_Writer::setJT_SpreadAxis(int32_t axis, int32_t type) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_SpreadAxis");
    if (!jdfDoc || layoutPreparationParams.isNull() || type != PageDistribution::kPerfectBound)
        return 1;
    if (axis == 0)
        preparation().SetAttribute("Sides", "TwoSidedFlipY");
    else if (axis == 1)
        preparation().SetAttribute("Sides", "TwoSidedFlipX");
    return 1;
}

// This setter and the four cover and insert setters below write nothing and return 1, the same
// result as the setters that do write.
int KvPDF_Writer::setJT_JobName(WString) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_JobName");
    return 1;
}
int KvPDF_Writer::setJT_MAssignCover(int32_t) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_MAssignCover");
    return 1;
}
int KvPDF_Writer::setJT_MAssignCoverMode(int32_t) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_MAssignCoverMode");
    return 1;
}
int KvPDF_Writer::setJT_MAssignInsert(int32_t) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_MAssignInsert");
    return 1;
}
int KvPDF_Writer::setJT_MAssignInsert1(int32_t) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_MAssignInsert1");
    return 1;
}
