// Writing the imposed layout: the Layout with the resources that travel with it, signature,
// sheet and surface partitions, placed objects, the conversion to the partitioned form and
// the renderer tool type.
#include "jobticket/kvpdf_writer.h"

#include "infra/dbg_client.h"
#include "jdf/exception.h"
#include "jdf/jdf_values.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;

namespace {

constexpr const char* kLayoutScope = "KvPDF_Writer::setJT_Layout";

// Removes every child element but the LayerList, which the rebuilt Layout keeps.
void emptyKeepingLayers(KElement e, bool keepLayers) {
    // Only child elements go; attributes stay, so the caller has to remove any attribute that must
    // not survive a rebuild. Without keepLayers a LayerList is deleted like the rest.
    for (KElement c : e.GetChildElements())
        if (!(keepLayers && c.HasLocalName(u"LayerList")))
            c.DeleteNode();
}

// Clears the content of a resource or partition but leaves the element itself and its attributes,
// so handles and references to it stay usable.
void emptyResource(KElement e) {
    for (KElement c : e.GetChildElements())
        c.DeleteNode();
}

// An empty result means that no work style fits, and the caller then writes no WorkStyle
// attribute. For example, spreadType 2 with spreadAxis 1 gives "Perfecting", or "WorkAndTumble"
// once backOnFront is set, while spreadType 2 with spreadAxis 2 gives the empty string.
WString workStyle(const ImpoLayoutParams& p) {
    if (p.spreadType == 1)
        return "Simplex";
    if (p.spreadType == 2 && (p.spreadAxis == 0 || p.spreadAxis == 1)) {
        if (!p.backOnFront)
            return p.spreadAxis == 0 ? "WorkAndBack" : "Perfecting";
        return p.spreadAxis == 0 ? "WorkAndTurn" : "WorkAndTumble";
    }
    return WString();
}

// A reference to a partition of a resource: "<name>Ref" to its root with a Part of its keys.
void refPartition(KElement holder, const JDFResource& partition) {
    KElement ref = holder.RefElement(partition);
    const JDFAttributeMap keys = partition.GetPartMap();
    // A resource without partition keys is the root itself, so the plain reference already names
    // it and a Part would add nothing.
    if (keys.empty())
        return;
    KElement part = ref.AppendElement("Part");
    for (const auto& kv : keys)
        part.SetAttribute(kv.first, kv.second);
}

WString decimal(int v) {
    return WString::valueOf(v);
}

} // namespace

// Returns true when the caller is to write signatures, sheets and surfaces, and false when an
// existing Layout is kept and at most modified. The later calls build on each other:
// setJT_Signature needs the Layout, setJT_Sheet the signature, setJT_Surface the sheet and
// setJT_PlacedObject the surface. Each returns early if its predecessor left no handle.
bool KvPDF_Writer::setJT_Layout(const WString& name, ExistingLayouts,
                                LayoutModificationParams& modification, ImpoLayoutParams params) {
    DBG_TRACE_SCOPE(kLayoutScope);
    bool keepLayers = false;
    // Decided from the job on every write, so that a ticket written again with a new writer
    // gets the same media as the first time.
    const bool pressJob = !pageProofTool && modification.sequenceType != L"PagePrint" &&
                          modification.toolType != L"PagePrinter";
    if (jdfDoc && !layout.isNull()) {
        // A missing KVX:LayoutMatch counts as a match, so only an explicit false value prevents
        // the rebuild below.
        bool layoutMatch = true;
        if (!layoutPreparationParams.isNull() &&
            preparation().HasAttribute("KVX:LayoutMatch"))
            layoutMatch =
                JDFToStrictBoolean(preparation().GetAttribute("KVX:LayoutMatch"));
        bool rebuild = false;
        OSPath booklet(modification.outputFileName);
        // This case is tested before layoutMatch, so an output file that already exists under
        // sizePolicy 4 leads to a rebuild even where the attribute says the layout does not match.
        // Both cases still need layoutPreparationParams.
        if (modification.sizePolicy == 4 && !modification.outputFileName.empty() &&
            booklet.isFile()) {
            DBG_TRACE(DBG::LEVEL_INFO, kLayoutScope,
                      "The Layout was converted to a Booklet by ZovuZarovo -> removing existing "
                      "Layout Signature elements and create new ones.");
            rebuild = !layoutPreparationParams.isNull();
        } else if (layoutMatch) {
            rebuild = !layoutPreparationParams.isNull();
        }
        // A Layout that would otherwise be kept is rebuilt after all if it has no content. The
        // signature count is tested first because GetSignature(0) needs at least one signature,
        // and only that first signature is checked for sheets.
        if (!rebuild) {
            if (layout.NumSignatures() == 0) {
                DBG_TRACE(DBG::LEVEL_INFO, kLayoutScope,
                          "Empty Layout... (found Layout without Signature!!)");
                rebuild = true;
            } else if (layout.GetSignature(0).NumSheets() == 0) {
                DBG_TRACE(DBG::LEVEL_INFO, kLayoutScope,
                          "Empty Layout... (found Layout first Signature without Sheet!!)");
                rebuild = true;
            }
        }
        if (!rebuild) {
            DBG_TRACE(DBG::LEVEL_INFO, kLayoutScope, "The Layout was not created by ZovuZarovo...");
            // The attribute marks a Layout that has been modified before, so the modification is
            // not applied a second time. Under sizePolicy 4 the output file name is cleared in the
            // caller's own object, since modification is passed by reference.
            if (layout.HasAttribute("KVX:LayoutModifiedByZovuZarovo")) {
                DBG_TRACE(DBG::LEVEL_INFO, kLayoutScope,
                          "The Layout was already modified by ZovuZarovo...");
                if (modification.sizePolicy == 4 && !modification.outputFileName.empty())
                    modification.outputFileName.clear();
            } else {
                modify_Layout(params.LayoutRef.path, modification, params, 0, ProcessColors::Added);
            }
            // Leaves before pressMedia and the current signature, sheet and surface are touched,
            // as nothing is written anew in this case.
            return false;
        }
        keepLayers = true;
        pressMedia = pressJob;
    }
    // Runs only if the ticket has no Layout yet. The resources made here still pass through the
    // common reset below, which also sets their status and references the curve pool from the
    // Layout.
    if (jdfDoc && layout.isNull()) {
        pressMedia = pressJob;
        layout = JDFLayout(addLinkedResource("Layout", "Parameter", ResourcePool::Parent));
        conventionalPrintingParams =
            addLinkedResource("ConventionalPrintingParams", "Parameter", ResourcePool::Parent);
        // WorkStyle is set only on creation. It survives the later emptyResource call because that
        // removes child elements and not attributes.
        const WString style = workStyle(params);
        if (!style.empty())
            conventionalPrintingParams.SetAttribute("WorkStyle", style);
        if (pressMedia) {
            // Stamped like the Layout, so that removing this run finds them again.
            const WString version = KvPDF_WriterSettings::engineVersionText();
            paperMedia = addLinkedResource("Media", "Consumable", ResourcePool::Parent);
            paperMedia.SetAttribute("MediaType", "Paper");
            kvxSetAttribute(paperMedia, "KVX:AgentVersion", version);
            plateMedia = addLinkedResource("Media", "Consumable", ResourcePool::Parent);
            plateMedia.SetAttribute("MediaType", "Plate");
            kvxSetAttribute(plateMedia, "KVX:AgentVersion", version);
            transferCurvePool =
                addLinkedResource("TransferCurvePool", "Parameter", ResourcePool::Parent);
            kvxSetAttribute(transferCurvePool, "KVX:AgentVersion", version);
        }
    }
    // Without a ticket document no Layout was created above. The result is still true, and the
    // signature, sheet and surface calls then do nothing.
    if (layout.isNull())
        return true;
    const WString version = KvPDF_WriterSettings::engineVersionText();
    emptyKeepingLayers(layout, keepLayers);
    // If the mark stayed, a later write that keeps this Layout would take it for already modified
    // and skip modify_Layout.
    layout.RemoveAttribute("KVX:LayoutModifiedByZovuZarovo");
    // The partitions this key list described have just been deleted, so it must not outlive them.
    layout.RemoveAttribute("PartIDKeys");
    layout.SetAttribute("PartUsage", "Explicit");
    layout.SetStatus("Available");
    layout.SetAttribute("Name", name);
    layout.SetAttribute("DescriptiveName", name);
    if (!conventionalPrintingParams.isNull())
        emptyResource(conventionalPrintingParams);
    // The pairs hold pointers to the members, so a Media created in the loop is stored in the
    // writer itself. Media already present is emptied whatever the job type, but a missing one is
    // added only for a press job: a ticket with paper and no plate gets just the plate.
    for (std::pair<JDFResource*, const char*> m :
         {std::pair<JDFResource*, const char*>{&paperMedia, "Paper"}, {&plateMedia, "Plate"}}) {
        if (!m.first->isNull()) {
            emptyResource(*m.first);
            m.first->RemoveAttribute("PartIDKeys");
            m.first->SetStatus("Available");
        } else if (pressMedia) {
            *m.first = addLinkedResource("Media", "Consumable", ResourcePool::Parent);
            m.first->SetAttribute("MediaType", m.second);
            kvxSetAttribute(*m.first, "KVX:AgentVersion", version);
        }
    }
    if (!transferCurvePool.isNull()) {
        emptyResource(transferCurvePool);
        transferCurvePool.RemoveAttribute("PartIDKeys");
        transferCurvePool.SetStatus("Available");
        // Emptying the Layout also removed its earlier reference to the curve pool, so it is put
        // back here.
        layout.RefElement(transferCurvePool);
    } else if (pressMedia) {
        transferCurvePool =
            addLinkedResource("TransferCurvePool", "Parameter", ResourcePool::Parent);
        kvxSetAttribute(transferCurvePool, "KVX:AgentVersion", version);
    }
    kvxSetAttribute(layout, "KVX:AgentVersion", version);
    kvxSetAttribute(layout, "KVX:ZQM", "1.0");
    if (!conventionalPrintingParams.isNull())
        kvxSetAttribute(conventionalPrintingParams, "KVX:AgentVersion", version);
    impositionIndex = 0;
    // Either element is enough to start the imposition index at 1 instead of 0.
    if (!layoutPreparationParams.isNull() &&
        (!preparation().GetElement("KVX:ImpoTemplate").isNull() ||
         !preparation().GetElement("PageCell").isNull())) {
        layoutPreparationIndex = 0;
        impositionIndex = 1;
    }
    // The old handles may point into partitions deleted above. With null handles, a sheet or
    // surface call made before the next setJT_Signature returns early.
    currentSignature = JDFSignature();
    currentSheet = JDFSheet();
    currentSurface = JDFSurface();
    return true;
}

// A given name wins over one made from index and count. The name used is kept in signatureName
// because setJT_Sheet needs it to find the same partition in the media and the curve pool. Without
// a Layout the previous name is returned unchanged.
WString KvPDF_Writer::setJT_Signature(int index, const WString& name, int count) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_Signature");
    if (layout.isNull())
        return signatureName;
    signatureName = !name.empty() ? name : WString(makeSignatureName(index, count));
    currentSignature = JDFSignature(layout.GetCreatePartition("SignatureName", signatureName));
    currentSignature.SetAttribute("Name", signatureName);
    // Paper, plate and curve pool get the same signature partition as the Layout, so that their
    // keys match. This happens only when all three exist.
    if (pressMedia && !paperMedia.isNull() && !plateMedia.isNull() &&
        !transferCurvePool.isNull()) {
        paperMedia.GetCreatePartition("SignatureName", signatureName);
        plateMedia.GetCreatePartition("SignatureName", signatureName);
        transferCurvePool.GetCreatePartition("SignatureName", signatureName);
    }
    return signatureName;
}

// The rect holds two opposite corners and gives the plate size, while paperWidth and paperHeight
// give the paper size. The current surface is not changed here, so setJT_Surface has to follow
// before objects are placed on the new sheet.
WString KvPDF_Writer::setJT_Sheet(int index, const double rect[4], const WriterPaperMedia& paper,
                                  double paperWidth, double paperHeight, const WString& name,
                                  int number) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_Sheet");
    if (currentSignature.isNull())
        return sheetName;
    sheetName = !name.empty() ? name : WString(makeSheetName(index, 0));
    currentSheet = JDFSheet(currentSignature.GetCreatePartition("SheetName", sheetName));
    // A sheet written again starts afresh.
    emptyResource(currentSheet);
    currentSheet.SetAttribute("Name", sheetName);
    kvxSetAttribute(currentSheet, "KVX:SheetNumber", decimal(number));
    // A rect of 10, 20, 710, 520 gives w = 700 and h = 500. SurfaceContentsBox further down keeps
    // the corners themselves, so the origin is not lost.
    const double w = rect[2] - rect[0], h = rect[3] - rect[1];
    if (pressMedia && !paperMedia.isNull() && !plateMedia.isNull() &&
        !transferCurvePool.isNull()) {
        JDFResource paperSheet = paperMedia.GetCreatePartition("SignatureName", signatureName)
                                     .GetCreatePartition("SheetName", sheetName);
        paperSheet.SetAttribute("Dimension", JDFXYPair(paperWidth, paperHeight).GetString());
        paperSheet.SetAttribute("Brand", WString(paper.name));
        paperSheet.SetAttribute("DescriptiveName", WString(paper.name));
        JDFResource plateSheet = plateMedia.GetCreatePartition("SignatureName", signatureName)
                                     .GetCreatePartition("SheetName", sheetName);
        plateSheet.SetAttribute("Dimension", JDFXYPair(w, h).GetString());
        JDFResource curves = transferCurvePool.GetCreatePartition("SignatureName", signatureName)
                                 .GetCreatePartition("SheetName", sheetName);
        std::vector<KElement> sets = curves.GetChildElements("TransferCurveSet");
        // Sets already in the partition are reused, so writing the same sheet again does not add
        // more. The order counts: the first set becomes Paper and the second Plate.
        if (sets.empty()) {
            sets.push_back(curves.AppendElement("TransferCurveSet"));
            sets.push_back(curves.AppendElement("TransferCurveSet"));
        }
        if (sets.size() >= 2) {
            sets[0].SetAttribute("Name", "Paper");
            // A pure shift by the negated paper offset: offsets of 12 and 5 give the matrix 1 0 0
            // 1 -12 -5. The Plate set keeps the identity matrix.
            sets[0].SetAttribute("CTM",
                                 JDFMatrix(1, 0, 0, 1, -paper.offsetX, -paper.offsetY).GetString());
            sets[1].SetAttribute("Name", "Plate");
            sets[1].SetAttribute("CTM", JDFMatrix(1, 0, 0, 1, 0, 0).GetString());
        }
        // The sheet was emptied above, so these references do not pile up when it is written
        // again.
        refPartition(currentSheet, paperSheet);
        refPartition(currentSheet, plateSheet);
    } else {
        // Without press media the sheet carries its own Media element, sized from the rect; the
        // paper name, offsets and size are not used.
        KElement m = currentSheet.AppendElement("Media");
        m.SetAttribute("Dimension", JDFXYPair(w, h).GetString());
        m.SetAttribute("Status", "Available");
        m.SetAttribute("Class", "Parameter");
    }
    currentSheet.SetAttribute("SurfaceContentsBox",
                              JDFRectangle(rect[0], rect[1], rect[2], rect[3]).GetString());
    return sheetName;
}

// Makes the side the target for the setJT_PlacedObject calls that follow. A side that already
// exists is emptied and filled again.
int KvPDF_Writer::setJT_Surface(SheetSide side, const double box[4], int recordNumber) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_Surface");
    // Only this surface's entries are sealed with it (an earlier ticket's side may be gone).
    runListSide_ = JDFResource();
    if (!jdfDoc || layout.isNull() || currentSignature.isNull() || currentSheet.isNull())
        return 1;
    const bool front = side == SheetSide::Front;
    currentSurface = JDFSurface(currentSheet.GetCreatePartition("Side", front ? "Front" : "Back"));
    emptyResource(currentSurface);
    kvxSetRect(currentSurface, "KVX:CMMBox", box[0], box[1], box[2], box[3]);
    currentSurface.SetAttribute("Name", front ? "1" : "2");
    // Record number 0 is valid, and only a negative one means none. The attribute is then removed
    // explicitly, because emptyResource leaves attributes from an earlier write in place.
    if (recordNumber >= 0)
        kvxSetAttribute(currentSurface, "KVX:PDFVTRecordID", decimal(recordNumber));
    else
        currentSurface.RemoveAttribute("KVX:PDFVTRecordID");
    return 1;
}

int KvPDF_Writer::setJT_PlacedObject(int kind, int ord, const double matrix[6], double trimX,
                                     double trimY, const double clip[4], ClipBox clipBox,
                                     const double documentTrim[4], int ordID, int layerID,
                                     const WString& variant) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_PlacedObject");
    if (currentSurface.isNull())
        return 1;
    // The variant is read first so that a malformed one adds nothing.
    int variantValue = 0;
    if (!variant.empty())
        variantValue = variant.toIntegerStrict();
    // Only kind 1 gives a mark; every other value is written as content.
    KElement o = currentSurface.AppendElement(kind == 1 ? "MarkObject" : "ContentObject");
    o.SetAttribute("Ord", decimal(ord));
    o.SetAttribute("DescriptiveName", decimal(ord + 1));
    if (clipBox == ClipBox::Given)
        o.SetAttribute("ClipBox", JDFRectangle(clip[0], clip[1], clip[2], clip[3]).GetString());
    // The trim box is written for kind 0 only, and left out if its width or height is zero.
    if (kind == 0 && documentTrim[2] != documentTrim[0] && documentTrim[3] != documentTrim[1])
        kvxSetRect(o, "KVX:DocumentTrimBox", documentTrim[0], documentTrim[1], documentTrim[2],
                   documentTrim[3]);
    kvxSetMatrix(o, "CTM", matrix);
    // TrimCTM keeps the scaling and rotation of the CTM but moves its origin to the trim point,
    // mapped through the matrix. With matrix 0 1 -1 0 500 100 and trim point 10, 20, the new
    // origin is x = 20 * -1 + 500 = 480 and y = 10 * 1 + 100 = 110.
    const double trim[6] = {matrix[0],
                            matrix[1],
                            matrix[2],
                            matrix[3],
                            trimX * matrix[0] + trimY * matrix[2] + matrix[4],
                            trimX * matrix[1] + trimY * matrix[3] + matrix[5]};
    kvxSetMatrix(o, "TrimCTM", trim);
    if (layerID >= 0)
        o.SetAttribute("LayerID", decimal(layerID));
    // The stored value is one less than the one passed in, so "3" is written as 2. An empty
    // variant writes no attribute.
    if (!variant.empty())
        kvxSetAttribute(o, "KVX:Variant", decimal(variantValue - 1));
    if (ordID >= 0)
        o.SetAttribute("OrdID", decimal(ordID));
    return 1;
}

// To be called once all objects of a surface are placed. After a successful Seal the handle is
// dropped, so setJT_PlacedObject adds nothing until the next setJT_Surface. If Seal returns false,
// the surface stays current.
void KvPDF_Writer::finishJT_Surface() {
    if (sealFinishedParts && !currentSurface.isNull() && currentSurface.Seal())
        currentSurface = JDFSurface();
    // The side's run list entries are finished with it: no later surface writes there.
    if (sealFinishedParts && !runListSide_.isNull())
        runListSide_.Seal();
    // The handle is dropped even when nothing is sealed, so that the next surface does not inherit
    // this side's run list.
    runListSide_ = JDFResource();
}

int KvPDF_Writer::setJT_LayoutToNewLayout(LayoutModificationParams& modification, int rotation,
                                          ProcessColors processColors, OSPath path) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_LayoutToNewLayout");
    // The conversion comes first so that modify_Layout works on the converted structure. It needs
    // the ticket document, whereas the modification only needs a Layout and runs with default
    // imposition parameters.
    if (jdfDoc && !layout.isNull())
        layout.ToNewLayout();
    if (!layout.isNull())
        modify_Layout(path, modification, ImpoLayoutParams(), rotation, processColors);
    return 1;
}

// Only records the tool type on the ticket root. The choice of press media in setJT_Layout reads
// modification.toolType and does not depend on this call.
int KvPDF_Writer::setJT_RendererToolType(const WString& toolType) {
    DBG_TRACE_SCOPE("KvPDF_Writer::setJT_RendererToolType");
    if (jdfDoc)
        kvxSetAttribute(jdfDoc->GetJDFRoot(), "KVX:ToolType", toolType);
    return 1;
}
