// The media of a sheet: size and transfer-curve offset (getSheetMediaSizeAndOffset), the
// media Dimension written back (setSheetMediaDimension) and the sheet media reader of
// KvPDF_Base (getJT_SheetMediaDimensions).
#include "jobticket/kvpdf_base.h"

#include <cmath>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;
using namespace kvlayout;

namespace {

// Dimension may stand in an enclosing partition, so it is looked up with inheritance. On false, x
// and y are not written; callers that declare them without a value may use them only after true.
bool mediaDimension(const JDFResource& media, double& x, double& y) {
    if (media.isNull() || !media.HasInheritedAttribute("Dimension"))
        return false;
    JDFXYPair d(media.GetInheritedAttribute("Dimension"));
    x = d.GetX();
    y = d.GetY();
    return true;
}

// The offset of the media: the translations of the "Paper" and "Plate" transfer curves.
void transferCurveOffset(const JDFResource& sheet, double& sumX, double& sumY, bool& usable) {
    // Cleared before the first return, so a sheet without a usable pool reports zero sums and
    // usable false, whatever the caller passed in.
    sumX = sumY = 0;
    usable = false;
    JDFResource pool = sheetTransferCurvePool(sheet);
    // The job node's input links are consulted only when the sheet yields no pool itself. The loop
    // does not stop at a hit, so the last link with a target wins, and a null link ends the
    // search.
    if (pool.isNull()) {
        JDFNode node = linkingNodeOf(sheet);
        if (!node.isNull())
            for (const JDFResourceLink& link :
                 node.GetLinks("TransferCurvePoolLink", {{"Usage", "Input"}})) {
                if (link.isNull())
                    break;
                JDFResource target = link.GetTarget();
                if (!target.isNull())
                    pool = target;
            }
    }
    pool = sheetPartition(pool, sheet, MissingPartition::Null);
    if (pool.isNull() || !KvJDF_IsResourceUsable(pool))
        return;
    std::vector<KElement> sets = pool.GetChildElements("TransferCurveSet");
    if (sets.empty())
        return;
    // One TransferCurveSet is enough: usable becomes true even when no set is named Paper or Plate
    // or none has a readable CTM, and the sums then stay 0.
    usable = true;
    for (const KElement& set : sets) {
        const WString name = set.GetAttribute("Name");
        double m[6];
        // Entries 4 and 5 of the matrix are its translation. The sums keep their signs: Paper "1 0
        // 0 1 10 20" with Plate "1 0 0 1 5 -30" gives 15 and -10. Callers take the absolute value
        // of the sum, not of each part.
        if ((name == "Paper" || name == "Plate") && readMatrix(set, "CTM", m)) {
            sumX += m[4];
            sumY += m[5];
        }
    }
}

} // namespace

// Candidates are tried in order: linked paper (clipAreaSource 5 and not SheetOnly), the first
// sheet media of the wanted kind, then the first sheet media of whatever kind. Width and height
// keep the caller's values when none has a Dimension, so they must be initialised; the offsets are
// always written. The result is always 1.
int getSheetMediaSizeAndOffset(JDFResource sheet, double& width, double& height, double& offsetX,
                               double& offsetY, const LayoutModificationParams& params,
                               SheetMedia from) {
    const bool sheetOnly = from == SheetMedia::SheetOnly;
    bool found = false;
    const bool paperSource = params.clipAreaSource == 5;
    if (!sheetOnly && paperSource) {
        JDFNode node = linkingNodeOf(sheet);
        if (!node.isNull())
            for (const JDFResourceLink& link : node.GetLinks("MediaLink", {{"Usage", "Input"}})) {
                // A hit is noticed here on the next round, so the first linked paper with a
                // Dimension decides the size and the sheet's own media are not searched.
                if (link.isNull() || found)
                    break;
                JDFResource media =
                    sheetPartition(link.GetTarget(), sheet, MissingPartition::FirstLeaf);
                double x, y;
                if (isPaper(media) && mediaDimension(media, x, y)) {
                    width = x * params.scalingX;
                    height = y * params.scalingY;
                    found = true;
                }
            }
    }
    std::vector<JDFResource> medias = sheetMedia(sheet);
    for (std::size_t i = 0; !found && i < medias.size(); ++i) {
        JDFResource media = sheetPartition(medias[i], sheet, MissingPartition::FirstLeaf);
        double x, y;
        if (media.isNull() || !mediaDimension(media, x, y))
            continue;
        // Only the paper size is scaled; the size of other media is taken as written. Media of the
        // kind not asked for are passed over here and can still serve in the fallback below.
        if (paperSource && isPaper(media)) {
            width = x * params.scalingX;
            height = y * params.scalingY;
            found = true;
        } else if (!paperSource && !isPaper(media)) {
            width = x;
            height = y;
            found = true;
        }
    }
    // Last resort: the first media as listed, neither narrowed to the sheet's partition nor
    // checked for its kind. With the paper source it is still scaled.
    if (!found && !medias.empty()) {
        double x, y;
        if (mediaDimension(medias[0], x, y)) {
            width = paperSource ? x * params.scalingX : x;
            height = paperSource ? y * params.scalingY : y;
        }
    }
    double sumX = 0, sumY = 0;
    bool usable = false;
    transferCurveOffset(sheet, sumX, sumY, usable);
    offsetX = usable ? params.scalingX * std::fabs(sumX) : 0;
    offsetY = usable ? params.scalingY * std::fabs(sumY) : 0;

    double box[4] = {0, 0, 0, 0};
    readInheritedRect(sheet, "SurfaceContentsBox", box);
    const double W = box[2] - box[0], H = box[3] - box[1];
    // The rotation cases overwrite offsetX before they compute offsetY, so both need the unrotated
    // offsets from these copies.
    const double ox = offsetX, oy = offsetY;
    // With W 1000, H 700, a 500 x 300 media and offsets 10, 20: 90 gives 680, 10; 180 gives 490,
    // 380; 270 gives 20, 190. The swap must follow the offsets, which use the unrotated width and
    // height; SheetOnly keeps the size unswapped. Other angles change nothing.
    switch (params.effectiveRotation) {
    case 90:
        offsetX = W - height - oy;
        offsetY = ox;
        if (!sheetOnly)
            std::swap(width, height);
        break;
    case 180:
        offsetX = W - width - ox;
        offsetY = H - height - oy;
        break;
    case 270:
        offsetX = oy;
        offsetY = H - width - ox;
        if (!sheetOnly)
            std::swap(width, height);
        break;
    default:
        break;
    }
    return 1;
}

// Writes to the first media of the asked kind that is partitioned and has a partition for this
// sheet, otherwise to the first media listed. It returns 1 even when there is no media and nothing
// is written.
int setSheetMediaDimension(JDFResource sheet, double width, double height, MediaKind kind) {
    const bool paper = kind == MediaKind::Paper;
    std::vector<JDFResource> medias = sheetMedia(sheet);
    JDFResource media;
    bool found = false;
    for (std::size_t i = 0; !found && i < medias.size(); ++i) {
        const JDFResource& m = medias[i];
        if (isPaper(m) != paper || !m.GetResourceRoot().HasAttribute("PartIDKeys"))
            continue;
        media = sheetPartition(m.GetResourceRoot(), sheet, MissingPartition::Null);
        found = !media.isNull();
    }
    // This fallback does not look at kind, so a request for paper can change a media that is not
    // paper.
    if (!found)
        media = medias.empty() ? JDFResource() : medias[0];
    if (media.isNull())
        return 1;
    double x = 0, y = 0;
    // The old size has to be read before Dimension is overwritten, because the leading edge is
    // recognised by comparing it with the old values.
    const bool hadDimension = mediaDimension(media, x, y);
    if (media.HasAttribute("KVX:LeadingEdge") && hadDimension) {
        // One text rule for reading, comparing and writing numbers.
        const WString edge = media.GetAttribute("KVX:LeadingEdge");
        // The leading edge follows the side it equalled. When 2000 x 1000 becomes 1800 x 900, an
        // edge of 2000 turns into 1800 and one of 1000 into 900; another value stays. For a square
        // media the width is tested first and wins.
        if (edge == WString::valueOf(x))
            kvxSetAttribute(media, "KVX:LeadingEdge", WString::valueOf(width));
        else if (edge == WString::valueOf(y))
            kvxSetAttribute(media, "KVX:LeadingEdge", WString::valueOf(height));
    }
    media.SetAttribute("Dimension", JDFXYPair(width, height).GetString());
    return 1;
}

JDF::WString KvPDF_Base::jobSequenceType() const {
    WString sequence;
    if (!jdfDoc)
        return sequence;
    KElement pool = jdfDoc->GetJDFRoot().GetAncestorPool();
    if (pool.isNull())
        return sequence;
    // There is no break, so the last matching ProcessGroup in pool order supplies the value. The
    // result is empty when none matches.
    for (const KElement& a : pool.GetChildElements("Ancestor"))
        if (a.GetAttribute("Type") == "ProcessGroup" && a.HasAttribute("KVX:SequenceType"))
            sequence = a.GetAttribute("KVX:SequenceType");
    return sequence;
}

// Outputs are written only where a value is found, so the caller's initial values survive
// otherwise, also when the document, layout, signature or sheet is absent and the answer is still
// true. False means that the media chosen as the source of the size has no Dimension.
bool KvPDF_Base::getJT_SheetMediaDimensions(double& width, double& height, double& boxLlx,
                                            double& boxLly, double& boxUrx, double& boxUry,
                                            WString& name, WString& mediaType, WString& location,
                                            WString& mediaUnit) {
    constexpr const char* kName = "KvPDF_Base::getJT_SheetMediaDimensions";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || layout.isNull() || currentSignature.isNull() || currentSheet.isNull())
        return true;
    auto setBox = [&](double a, double b, double c, double d) {
        boxLlx = a;
        boxLly = b;
        boxUrx = c;
        boxUry = d;
    };
    // Each value is replaced only if this media has it. Calls for several media therefore merge, a
    // later one overriding field by field.
    auto readMedia = [&](const JDFResource& m) {
        double x, y;
        if (mediaDimension(m, x, y)) {
            width = x;
            height = y;
        }
        if (m.HasInheritedAttribute("Brand"))
            name = m.GetInheritedAttribute("Brand");
        if (m.HasInheritedAttribute("MediaType"))
            mediaType = m.GetInheritedAttribute("MediaType");
        KElement loc = m.GetInheritedElement("Location");
        if (!loc.isNull() && loc.HasAttribute("LocID"))
            location = loc.GetAttribute("LocID");
        if (m.HasInheritedAttribute("MediaUnit"))
            mediaUnit = m.GetInheritedAttribute("MediaUnit");
    };
    const JDFResource sheet = currentSheet;
    std::vector<JDFResource> sheetMedias = sheetMedia(sheet);

    const WString sequence = jobSequenceType();
    const WString tool = jdfDoc->GetJDFRoot().GetAttribute("KVX:ToolType");
    // For page printing the first media gives both size and box, and name, type, location and unit
    // stay untouched. Without a Dimension the general path below is taken.
    if (sequence == "PagePrint" || tool == "PagePrinter") {
        double x, y;
        if (!sheetMedias.empty() && mediaDimension(sheetMedias[0], x, y)) {
            width = x;
            height = y;
            setBox(0, 0, x, y);
            return true;
        }
    }

    bool found = false;
    JDFNode holder = linkingNodeOf(layout);
    if (!holder.isNull())
        for (const JDFResourceLink& link : holder.GetLinks("MediaLink", {{"Usage", "Input"}})) {
            if (link.isNull() || found)
                break;
            JDFResource m = sheetPartition(link.GetTarget(), sheet, MissingPartition::FirstLeaf);
            // A linked media must state its MediaType to count here. The sheet's own media are
            // read afterwards and override what this one supplied.
            if (!m.isNull() && m.HasInheritedAttribute("MediaType") && !isPaper(m)) {
                readMedia(m);
                found = true;
            }
        }

    if (!sheetMedias.empty()) {
        for (const JDFResource& raw : sheetMedias) {
            JDFResource m = sheetPartition(raw, sheet, MissingPartition::FirstLeaf);
            if (m.isNull())
                continue;
            // Paper determines the box, other media the size and the descriptive values. The loop
            // runs through all media, so the last of each kind prevails.
            if (isPaper(m)) {
                double x = 0, y = 0;
                if (mediaDimension(m, x, y))
                    setBox(0, 0, x, y);
                double sumX, sumY;
                bool usable;
                transferCurveOffset(sheet, sumX, sumY, usable);
                // Both corners move by the same amount, so the box keeps its size: paper of 1000 x
                // 700 with sums 15 and -10 gives 15, 10, 1015, 710.
                if (usable) {
                    boxLlx += std::fabs(sumX);
                    boxUrx += std::fabs(sumX);
                    boxLly += std::fabs(sumY);
                    boxUry += std::fabs(sumY);
                }
            } else {
                readMedia(m);
                found = true;
            }
        }
        // Only paper was seen, so the first media also has to supply width and height; its box
        // starts at 0, 0.
        if (!found) {
            double x, y;
            if (!mediaDimension(sheetMedias[0], x, y)) {
                DBG_TRACE(DBG::LEVEL_WARNING, kName, "Sheet: No Media Dimensions found");
                return false;
            }
            width = x;
            height = y;
            setBox(0, 0, x, y);
        }
    } else if (KElement source = sheet.GetInheritedElement("MediaSource");
               !source.isNull() && !resolvedChildren(source, "Media").empty()) {
        JDFResource m = resolvedChildren(source, "Media")[0];
        double x, y;
        if (!mediaDimension(m, x, y)) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "Sheet: No Media Dimensions found");
            return false;
        }
        width = x;
        height = y;
        setBox(0, 0, x, y);
    } else if (std::vector<JDFResource> sm = sheetMedia(currentSignature); !sm.empty()) {
        double x, y;
        if (!mediaDimension(sm[0], x, y)) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName, "Signature: No Media Dimensions found");
            return false;
        }
        width = x;
        height = y;
        setBox(0, 0, x, y);
    }

    // A zero upper right coordinate is taken as no box yet, which relies on the caller passing
    // zeros in. The paper size and offset then form the box.
    if (boxUrx == 0 || boxUry == 0) {
        LayoutModificationParams paper;
        // The value 5 selects the paper branch of getSheetMediaSizeAndOffset, and AsLaidOut lets
        // it search the linked media too.
        paper.clipAreaSource = 5;
        double mw = 0, mh = 0, x0 = 0, y0 = 0;
        getSheetMediaSizeAndOffset(sheet, mw, mh, x0, y0, paper, SheetMedia::AsLaidOut);
        setBox(x0, y0, x0 + mw, y0 + mh);
    }
    return true;
}
