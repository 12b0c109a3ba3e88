// Folding schemas and master pages: how many pages sit across and down on a folded sheet and
// where each goes, and the page formats the job's pages are laid out on.
#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

std::vector<JDFResource> foldingLeaves(const JDFResource& resource) {
    std::vector<JDFResource> leaves = resource.GetLeaves(false);
    if (leaves.empty())
        leaves.push_back(resource);
    return leaves;
}

// The first two parts of a pair; fewer parts are the layer's conversion error.
std::vector<WString> foldingParts(const KElement& e, const char* name, size_t needed) {
    std::vector<WString> parts = e.GetAttribute(name).tokenize(" \n\t");
    if (parts.size() < needed)
        throw JDF::IllegalArgumentException(WString(name) + ": fewer than two values");
    return parts;
}

} // namespace

bool KvPDF_Reader::hasJT_FoldingSchema(WString& name, int& across, int& down, double& gutterX,
                                       double& gutterY, int& rotation, bool& alternateRotation,
                                       bool& autoGaps, int& gripper, double& gripperMargin) {
    DBG_TRACE_SCOPE("KvPDF_Reader::hasJT_FoldingSchema");
    if (!foldingSchema.isNull()) {
        const JDFResource& f = foldingSchema;
        name = f.GetAttribute("DescriptiveName");
        if (f.HasAttribute("KVX:NumberUp")) {
            const std::vector<WString> p = foldingParts(f, "KVX:NumberUp", 2);
            const int a = p[0].toIntegerStrict(), d = p[1].toIntegerStrict();
            across = a;
            down = d;
        }
        if (f.HasAttribute("KVX:Gutter")) {
            const std::vector<WString> p = foldingParts(f, "KVX:Gutter", 2);
            const double x = p[0].toDouble(), y = p[1].toDouble();
            gutterX = x;
            gutterY = y;
        }
        if (f.HasAttribute("KVX:Rotate")) {
            const WString r = f.GetAttribute("KVX:Rotate");
            rotation = r == "true" ? 1 : r == "false" ? 0 : r.toIntegerStrict();
        }
        if (f.HasAttribute("KVX:AlternateRotation"))
            alternateRotation = f.GetBoolAttribute("KVX:AlternateRotation");
        if (f.HasAttribute("KVX:AutoGaps"))
            autoGaps = f.GetBoolAttribute("KVX:AutoGaps");
        if (f.HasAttribute("KVX:Gripper"))
            gripper = f.GetIntAttribute("KVX:Gripper");
        if (f.HasAttribute("KVX:GripperMargin"))
            gripperMargin = f.GetRealAttribute("KVX:GripperMargin");
        return true;
    }
    if (!layoutPreparationParams.isNull() &&
        !KvJDF_Leaf(layoutPreparationParams).GetElement("KVX:ExternalImpositionTemplate").isNull())
        return false;
    // A single page, turned as the page cell says.
    name = WString();
    across = down = 1;
    gutterX = gutterY = 0;
    autoGaps = true;
    gripper = 0;
    gripperMargin = 0;
    const KElement cell = layoutPreparationParams.isNull()
                              ? KElement()
                              : KvJDF_Leaf(layoutPreparationParams).GetElement("PageCell");
    if (!cell.isNull()) {
        const WString rotate = cell.GetAttribute("Rotate");
        rotation = rotate == "Rotate90" ? 3 : rotate == "Rotate180" ? 2 : rotate == "Rotate270" ? 1 : 0;
        const KElement fit = cell.GetElement("FitPolicy");
        if (!fit.isNull() && fit.GetAttribute("RotatePolicy") != "NoRotate")
            rotation = 4;
    }
    return false;
}

int KvPDF_Reader::getJT_NumFoldingSchemaPages() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_NumFoldingSchemaPages()");
    return foldingSchema.isNull() ? 0 : static_cast<int>(foldingLeaves(foldingSchema).size());
}

bool KvPDF_Reader::getJT_FoldingSchemaPage(int index, int& pageNumber, int& order,
                                           double matrix[6], int& masterPageIndex) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_FoldingSchemaPage()");
    if (!jdfDoc || foldingSchema.isNull())
        return true;
    const std::vector<JDFResource> leaves = foldingLeaves(foldingSchema);
    if (index < 0 || static_cast<size_t>(index) >= leaves.size())
        return true;
    const JDFResource& leaf = leaves[static_cast<size_t>(index)];
    if (leaf.HasInheritedAttribute("PageNumber"))
        pageNumber = leaf.GetInheritedAttribute("PageNumber").toIntegerStrict();
    if (leaf.HasAttribute("Ord"))
        order = leaf.GetIntAttribute("Ord");
    if (leaf.HasAttribute("CTM")) {
        const JDF::JDFMatrix m(leaf.GetAttribute("CTM"));
        for (int i = 0; i < 6; ++i)
            matrix[i] = m.values()[static_cast<size_t>(i)];
    }
    if (leaf.HasAttribute("KVX:MasterPageIndex"))
        masterPageIndex = leaf.GetIntAttribute("KVX:MasterPageIndex");
    return true;
}

bool KvPDF_Reader::hasJT_MasterPages() {
    DBG_TRACE_SCOPE("KvPDF_Reader::hasJT_MasterPages");
    return !masterPage.isNull();
}

int KvPDF_Reader::getJT_NumMasterPages() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_NumMasterPages()");
    return masterPage.isNull() ? 0 : static_cast<int>(foldingLeaves(masterPage).size());
}

bool KvPDF_Reader::getJT_MasterPage(int index, WString& name, double& width, double& height,
                                    WString& sizeName, int& sizePolicy, double extraSpace[4],
                                    bool& swapLeftRight, bool& swapTopBottom, double& bleed) {
    constexpr const char* kName = "KvPDF_Reader::getJT_MasterPage()";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || masterPage.isNull())
        return true;
    const std::vector<JDFResource> leaves = foldingLeaves(masterPage);
    if (index < 0 || static_cast<size_t>(index) >= leaves.size())
        return true;
    const JDFResource& leaf = leaves[static_cast<size_t>(index)];
    if (leaf.HasAttribute("DescriptiveName"))
        name = leaf.GetAttribute("DescriptiveName");
    if (leaf.HasAttribute("KVX:SwapExtraSpaceForEvenPages"))
        swapLeftRight = leaf.GetBoolAttribute("KVX:SwapExtraSpaceForEvenPages");
    if (leaf.HasAttribute("KVX:SwapLeftRightForEvenPages"))
        swapLeftRight = leaf.GetBoolAttribute("KVX:SwapLeftRightForEvenPages");
    if (leaf.HasAttribute("KVX:SwapTopBottomForEvenPages"))
        swapTopBottom = leaf.GetBoolAttribute("KVX:SwapTopBottomForEvenPages");
    if (leaf.HasAttribute("KVX:Bleed"))
        bleed = leaf.GetRealAttribute("KVX:Bleed");
    const std::vector<WString> size = leaf.GetAttribute("KVX:Size").tokenize(" \n\t");
    if (size.size() == 2) {
        const double w = size[0].toDouble(), h = size[1].toDouble();
        width = w;
        height = h;
    } else {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "KVX:Size: bad size (expected 2) : " << size.size());
    }
    if (leaf.HasAttribute("KVX:SizeName"))
        sizeName = leaf.GetAttribute("KVX:SizeName");
    const std::vector<WString> extra = leaf.GetAttribute("KVX:ExtraSpace").tokenize(" \n\t");
    if (extra.size() == 4) {
        double e[4];
        for (int i = 0; i < 4; ++i)
            e[i] = extra[static_cast<size_t>(i)].toDouble();
        for (int i = 0; i < 4; ++i)
            extraSpace[i] = e[i];
    } else {
        DBG_TRACE(DBG::LEVEL_WARNING, kName,
                  "KVX:ExtraSpace: bad size (expected 4) : " << extra.size());
    }
    const WString policy = leaf.GetAttribute("KVX:SizePolicy");
    sizePolicy = policy == "Clip"     ? 1
                 : policy == "Fit"    ? 2
                 : policy == "Err"    ? 4
                 : policy == "Center" ? 5
                                      : 3;
    return true;
}
