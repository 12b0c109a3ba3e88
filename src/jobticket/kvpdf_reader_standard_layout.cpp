// The public JDF imposition values of a ticket that carries no folding scheme of the editor:
// LayoutPreparationParams, or StrippingParams with the BinderySignature and Position it holds or
// references and the job's Assembly. The values are handed on as written; the engine decides
// what it imposes and names what it cannot.
#include "infra/dbg_client.h"
#include "jdf/jdf_number_list.h"
#include "jdf/jdf_values.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_reader.h"

using JDF::JDFResource;
using JDF::KElement;
using JDF::WString;

namespace {

// An order system writes these resources partitioned (by signature, sheet, side): a leaf holds
// what differs and takes everything else from the partitions around it, as JDF defines.
bool standardHas(const KElement& e, const char* name) {
    return !e.isNull() && JDFResource(e).HasInheritedAttribute(name);
}

WString standardAttribute(const KElement& e, const char* name) {
    return e.isNull() ? WString() : JDFResource(e).GetInheritedAttribute(name);
}

KElement standardElement(const KElement& e, const char* name) {
    return e.isNull() ? KElement() : JDFResource(e).GetInheritedElement(name);
}

// A child element, or the resource its NameRef element references; either may stand in an
// enclosing partition.
KElement standardChildOrRef(const KElement& parent, const char* name) {
    const KElement child = standardElement(parent, name);
    if (!child.isNull())
        return child;
    const KElement ref = standardElement(parent, (WString(name) + "Ref").getUTF8().c_str());
    return ref.isNull() ? KElement() : KvJDF_FindElementByID(parent, ref.GetAttribute("rRef"));
}

void standardText(const KElement& e, const char* name, std::wstring& out) {
    if (standardHas(e, name))
        out = standardAttribute(e, name).getWide();
}

void standardNumberUp(const KElement& e, StandardLayoutRec& layout) {
    if (!standardHas(e, "NumberUp"))
        return;
    const WString text = standardAttribute(e, "NumberUp");
    const JDF::JDFXYPair xy(text);
    layout.numberUpText = text.getWide();
    // Whole numbers only; what is not one is refused by the engine with the text.
    const auto whole = [](double v) {
        return v >= -1e6 && v <= 1e6 && v == static_cast<int32_t>(v) ? static_cast<int32_t>(v) : 0;
    };
    layout.numberUp[0] = whole(xy.GetX());
    layout.numberUp[1] = whole(xy.GetY());
}

void standardStackDepth(const KElement& e, StandardLayoutRec& layout) {
    if (!standardHas(e, "StackDepth"))
        return;
    layout.stackDepth = JDF::JDFToInteger(standardAttribute(e, "StackDepth"));
    layout.stackDepthGiven = true;
}

} // namespace

bool KvPDF_Reader::getJT_StandardLayout(StandardLayoutRec& layout) {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_StandardLayout");
    if (!layoutPreparationParams.isNull()) {
        const KElement& p = layoutPreparationParams;
        layout.element = L"LayoutPreparationParams";
        standardNumberUp(p, layout);
        standardText(p, "PageDistributionScheme", layout.distribution);
        if (!layout.distribution.empty())
            layout.distributionSource = L"PageDistributionScheme";
        standardText(p, "BindingEdge", layout.bindingEdge);
        standardText(p, "FinishingOrder", layout.finishingOrder);
        standardText(p, "FoldCatalog", layout.foldCatalog);
        standardText(p, "PresentationDirection", layout.presentationDirection);
        standardText(p, "StepRepeat", layout.stepRepeat);
        standardText(p, "Sides", layout.sides);
        const KElement cell = standardElement(p, "PageCell");
        standardText(cell, "Rotate", layout.cellRotate);
        standardText(cell.isNull() ? KElement() : cell.GetElement("FitPolicy"), "RotatePolicy",
                     layout.rotatePolicy);
        standardStackDepth(p, layout);
        if (standardHas(p, "Gutter")) {
            const JDF::JDFXYPair gutter(standardAttribute(p, "Gutter"));
            layout.gutter[0] = gutter.GetX();
            layout.gutter[1] = gutter.GetY();
        }
        return true;
    }
    if (strippingParams.isNull())
        return false;
    const std::vector<JDFResource> leaves = strippingParams.GetLeaves(false);
    const KElement s = leaves.empty() ? KElement(strippingParams) : KElement(leaves.front());
    layout.element = L"StrippingParams";
    standardText(s, "WorkStyle", layout.workStyle);
    standardStackDepth(s, layout);
    const KElement signature = standardChildOrRef(s, "BinderySignature");
    standardNumberUp(signature, layout);
    standardText(signature, "FoldCatalog", layout.foldCatalog);
    standardText(signature, "BindingEdge", layout.bindingEdge);
    standardText(signature, "BinderySignatureType", layout.signatureType);
    if (layout.bindingEdge.empty())
        standardText(s, "BindingEdge", layout.bindingEdge);
    const std::vector<KElement> positions = JDFResource(s).GetInheritedElements("Position");
    layout.positions = static_cast<int32_t>(positions.size());
    if (!positions.empty())
        standardText(positions.front(), "RelativeBox", layout.relativeBox);
    if (!assembly.isNull() && assembly.HasAttribute("Order")) {
        const WString order = assembly.GetAttribute("Order");
        layout.distributionSource = L"Assembly Order";
        layout.distribution = order == "Collecting"  ? L"Saddle"
                              : order == "Gathering" ? L"Perfect"
                              : order == "None"      ? L"Sequential"
                                                     : order.getWide();
    }
    return true;
}

WString KvPDF_Reader::getJT_PageCellSizePolicy() {
    DBG_TRACE_SCOPE("KvPDF_Reader::getJT_PageCellSizePolicy");
    if (layoutPreparationParams.isNull())
        return WString();
    // The PageCell's own FitPolicy, else the one the LayoutPreparationParams gives its cells.
    const KElement cell = standardElement(layoutPreparationParams, "PageCell");
    for (const KElement& fit : {cell.isNull() ? KElement() : cell.GetElement("FitPolicy"),
                                standardElement(layoutPreparationParams, "FitPolicy")})
        if (!fit.isNull() && fit.HasAttribute("SizePolicy"))
            return fit.GetAttribute("SizePolicy");
    return WString();
}

JDF::KElement KvPDF_Reader::strippingMedia() const {
    if (strippingParams.isNull())
        return KElement();
    const std::vector<JDFResource> leaves = strippingParams.GetLeaves(false);
    const KElement s = leaves.empty() ? KElement(strippingParams) : KElement(leaves.front());
    return standardChildOrRef(s, "Media");
}
