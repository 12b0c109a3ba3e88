// The layout structure readers of KvPDF_Base: signatures, sheets, surfaces and placed objects
// of the Layout read through the cursor, and the whole Layout into ImpoLayoutContents.
#include "jobticket/kvpdf_base.h"

#include <algorithm>

#include "infra/dbg_client.h"
#include "jobticket/kvjdf_utils.h"
#include "jobticket/kvpdf_geometry.h"
#include "jobticket/kvpdf_layout_support.h"
#include "jobticket/kvx_attributes.h"

using namespace JDF;
using namespace kvlayout;

namespace {

// Marks and content count their Ords separately, so each has a table of its own. A null result
// means that no mapping is known, and callers then use the Ord as it stands.
const PageDocTable* tableFor(const PageDocTables* tables, bool mark) {
    if (!tables)
        return nullptr;
    return mark ? &tables->marks : &tables->content;
}

// A surface's own "Side"; the selection keeps surfaces that carry it themselves.
int selectSurface(const JDFSheet& sheet, const char* wanted, JDFSurface& current, WString& side) {
    // Cleared first, so a sheet without the wanted side leaves a null surface and not one from the
    // sheet read before. side keeps its old value in that case.
    current = JDFSurface();
    for (const JDFSurface& s : sheet.GetSurfaceVector()) {
        if (!s.HasAttribute("Side"))
            continue;
        if (s.GetAttribute("Side") == wanted) {
            current = s;
            side = s.GetAttribute("Side");
            // Callers use the number of leaves mainly as a sign that the side exists; 0 means that
            // it does not.
            return static_cast<int>(s.GetLeaves().size());
        }
    }
    return 0;
}

// The name of an extension attribute as the records carry it ("KVX:" and the local name),
// whatever prefix the ticket binds to the extension namespace; empty for any other attribute.
WString extensionAttributeName(const KElement& o, const WString& name) {
    if (name.startsWith("KVX:"))
        return name;
    // An attribute "a:Level" whose prefix a is bound to the extension namespace becomes
    // "KVX:Level". Names without a prefix, or starting with the colon, are no extension
    // attributes.
    const long colon = name.indexOf(u':');
    if (colon <= 0)
        return WString();
    const WString prefix = name.substring(0, static_cast<std::size_t>(colon));
    // A declaration such as "xmlns:a" looks like a prefixed attribute but carries no data, so it
    // is ruled out before the namespace lookup.
    if (prefix == "xmlns" || o.GetNamespaceURIFromPrefix(prefix) != kvxNamespace())
        return WString();
    return WString("KVX:") + name.substring(static_cast<std::size_t>(colon) + 1);
}

} // namespace

// Sets the start of the cursor. The readers below depend on one another through currentSignature,
// currentSheet, currentSurface and the fields readPo fills, so they have to be called from the
// outside in: signature, sheet, surface, object. Without any signature the cursor is null.
bool KvPDF_Base::getJT_FirstSignature(bool& flag) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_FirstSignature");
    if (!jdfDoc || layout.isNull())
        return true;
    flag = false;
    currentSignature = JDFSignature();
    std::vector<JDFSignature> sigs = layout.GetSignatureVector();
    if (!sigs.empty())
        currentSignature = sigs[0];
    return true;
}

bool KvPDF_Base::getJT_LayoutNumSignatures(int& count) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_LayoutNumSignatures");
    count = jdfDoc && !layout.isNull() ? layout.NumSignatures() : 0;
    return true;
}

// Moves the cursor to signature i. An index without a signature leaves both the cursor and the
// name as they were, and name also stays when the signature has neither attribute, so callers pass
// in the value they want to fall back on.
bool KvPDF_Base::getJT_LayoutSignature(int i, WString& name) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_LayoutSignature");
    if (!jdfDoc || layout.isNull())
        return true;
    JDFSignature sig = layout.GetSignature(i);
    if (sig.isNull())
        return true;
    currentSignature = sig;
    // readPo looks up variant names only if this is filled, so a value from the signature before
    // must not survive.
    signatureDescriptiveName.clear();
    if (sig.HasAttribute("SignatureName"))
        name = sig.GetAttribute("SignatureName");
    else if (sig.HasAttribute("Name"))
        name = sig.GetAttribute("Name");
    if (sig.HasAttribute("DescriptiveName"))
        signatureDescriptiveName = sig.GetAttribute("DescriptiveName");
    return true;
}

bool KvPDF_Base::getJT_SignatureNumSheets(int& count) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_SignatureNumSheets");
    count = jdfDoc && !currentSignature.isNull() ? currentSignature.NumSheets() : 0;
    // With a default marks folder at least one sheet is reported, even when no signature is
    // selected. getJT_Sheet then has nothing to select, and the readers behind it have to cope
    // with a null cursor.
    if (count == 0 && !defaultMarksFolder.empty())
        count = 1;
    return true;
}

// Looks at the content objects of front and back only, since marks number their Ords separately.
// maxOrd is -1 when no object has an Ord.
bool KvPDF_Base::getJT_SignatureMaxOrd(int& maxOrd) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_SignatureMaxOrd");
    maxOrd = -1;
    signatureMaxOrd = 0;
    if (!jdfDoc || currentSignature.isNull())
        return true;
    for (const JDFSheet& sheet : currentSignature.GetSheetVector())
        for (const JDFSurface& surface : sheet.GetSurfaceVector()) {
            const WString side = surface.GetAttribute("Side");
            if (side != "Front" && side != "Back")
                continue;
            for (const KElement& o : surface.GetChildElements("ContentObject"))
                if (o.HasAttribute("Ord"))
                    maxOrd = std::max(maxOrd, o.GetIntAttribute("Ord"));
        }
    signatureMaxOrd = maxOrd;
    return true;
}

// Moves the cursor to sheet j of the current signature. If there is no such sheet, the cursor and
// the name remain unchanged; the surface is not touched here, so one must be selected afterwards.
bool KvPDF_Base::getJT_Sheet(int j, WString& name) {
    constexpr const char* kName = "KvPDF_Base::getJT_Sheet";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || currentSignature.isNull())
        return true;
    JDFSheet sheet = currentSignature.GetSheet(j);
    if (sheet.isNull()) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Sheet >" << j << "< is not available!");
        return true;
    }
    currentSheet = sheet;
    // Both texts belong to the sheet and are used by readPo for the variant of an object; they are
    // emptied because the new sheet may have none.
    sheetDescriptiveName.clear();
    variantName.clear();
    if (sheet.HasAttribute("SheetName"))
        name = sheet.GetAttribute("SheetName");
    else if (sheet.HasAttribute("Name"))
        name = sheet.GetAttribute("Name");
    if (sheet.HasAttribute("DescriptiveName"))
        sheetDescriptiveName = sheet.GetAttribute("DescriptiveName");
    return true;
}

// Returns the text that getJT_Sheet stored, so that call has to come first. sheetNumber is
// overwritten only if the sheet carries a number, which lets the caller preset its own count.
WString KvPDF_Base::getJT_SheetDescriptiveName(int& sheetNumber) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_SheetDescriptiveName");
    if (!jdfDoc || currentSheet.isNull())
        return WString();
    if (currentSheet.HasAttribute("KVX:SheetNumber"))
        sheetNumber = currentSheet.GetIntAttribute("KVX:SheetNumber");
    return sheetDescriptiveName;
}

bool KvPDF_Base::getJT_SheetSCB(double& llx, double& lly, double& urx, double& ury) {
    constexpr const char* kName = "KvPDF_Base::getJT_SheetSCB";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || currentSheet.isNull())
        return true;
    double box[4];
    // The selected surface's own box wins over the sheet's. The result therefore depends on which
    // surface the cursor holds, and a caller must select the side before it asks. With neither box
    // the four outputs keep the caller's values.
    if ((!currentSurface.isNull() && readRect(currentSurface, "SurfaceContentsBox", box)) ||
        readRect(currentSheet, "SurfaceContentsBox", box)) {
        llx = box[0];
        lly = box[1];
        urx = box[2];
        ury = box[3];
    } else {
        DBG_TRACE(DBG::LEVEL_VERBOSE, kName, "No Surface Contents Box Information found");
    }
    return true;
}

// Selects the front of the current sheet for all the object readers that follow, and returns 0
// when there is none.
int KvPDF_Base::getJT_FrontSurface(WString& side) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_FrontSurface");
    if (!jdfDoc || currentSheet.isNull())
        return 0;
    return selectSurface(currentSheet, "Front", currentSurface, side);
}

// Replaces the selected front: the cursor holds one surface, so everything about the front must
// have been read by then.
int KvPDF_Base::getJT_BackSurface(WString& side) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_BackSurface");
    if (!jdfDoc || currentSheet.isNull())
        return 0;
    return selectSurface(currentSheet, "Back", currentSurface, side);
}

// The records follow the order of the elements in the ticket. A Layout without a layer list gives
// an empty vector.
std::vector<ImpoLayerInfo> KvPDF_Base::getJT_LayoutLayerListDetails() {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_LayoutLayerListDetails");
    std::vector<ImpoLayerInfo> out;
    if (!jdfDoc || layout.isNull())
        return out;
    KElement list = layout.GetElement("LayerList");
    if (list.isNull())
        return out;
    for (const KElement& d : list.GetChildElements("LayerDetails"))
        out.push_back({d.GetAttribute("Name").getWide(), d.GetAttribute("KVX:LevelName").getWide(),
                       d.GetAttribute("KVX:VersionIDs").getWide()});
    return out;
}

WString KvPDF_Base::getJT_TemplateType() {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_TemplateType");
    return WString();
}

bool KvPDF_Base::getJT_NumPOs(int& count) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_NumPOs");
    count = 0;
    if (jdfDoc && !layout.isNull() && !currentSignature.isNull() && !currentSheet.isNull() &&
        !currentSurface.isNull()) {
        // This attribute takes precedence over the objects really present, so the count can be
        // higher than their number. Callers must check an index against the objects themselves.
        if (layout.HasAttribute("KVX:OrdPerVersion"))
            count = layout.GetIntAttribute("KVX:OrdPerVersion");
        else
            count = static_cast<int>(currentSurface.GetPlacedObjects().size());
    }
    if (count == 0 && !defaultMarksFolder.empty())
        count = 22;
    return true;
}

// Reads object i into the fields that the getJT_Po... methods below hand out. An index out of
// range is only logged, and those fields then keep what was read before.
bool KvPDF_Base::getJT_Po(int i, double& x, double& y, int& hasPhaseOrigin) {
    constexpr const char* kName = "KvPDF_Base::getJT_Po";
    DBG_TRACE_SCOPE(kName);
    if (!jdfDoc || layout.isNull() || currentSurface.isNull())
        return true;
    const std::vector<KElement> objects = currentSurface.GetPlacedObjects();
    if (i < 0 || i >= static_cast<int>(objects.size())) {
        DBG_TRACE(DBG::LEVEL_WARNING, kName, "Placed Object >" << i << "< not available");
        return true;
    }
    readPo(objects[static_cast<std::size_t>(i)], x, y, hasPhaseOrigin);
    return true;
}

// The single place where an object's attributes are read; the getJT_Po... methods merely return
// what it stored. x and y change only if the object has a phase origin, so the caller's defaults
// stand otherwise.
void KvPDF_Base::readPo(const KElement& o, double& x, double& y, int& hasPhaseOrigin) {
    descriptiveName.clear();
    const bool content = !isMarkObject(o);
    if (content) {
        isMark = false;
        layerID = o.GetIntAttribute("LayerID", WString(), -1);
    } else {
        // Paths, extension attributes, layer and Ord ID are read for content only. They are reset
        // here so that a mark does not report those of a content object read earlier.
        clipPath.clear();
        sourceClipPath.clear();
        extensionAttributes.clear();
        isMark = true;
        layerID = -1;
        ordID = -1;
    }
    if (o.HasAttribute("KVX:Variant")) {
        // "KVX:Variant" counts from 0 and is shown from 1: a value of 2 gives "3". If a name is
        // found for it below, the name replaces the number.
        const int v = o.GetIntAttribute("KVX:Variant");
        variant = WString::valueOf(static_cast<long long>(v) + 1);
        if (!signatureDescriptiveName.empty() && !sheetDescriptiveName.empty()) {
            variantName.clear();
            bool done = false;
            // The sheet information resource decides alone when it exists; the cutting parameters
            // are looked at only without it, not when it merely has no matching name.
            if (!sheetInfoResource.isNull()) {
                for (const JDFResource& part : sheetInfoResource.GetLeaves(true)) {
                    if (done)
                        break;
                    if (part.GetInheritedAttribute("SheetName") != sheetDescriptiveName)
                        continue;
                    std::vector<KElement> infos =
                        KvJDF_Leaf(part).GetChildElements("KVX:SheetInfo");
                    // v is the position among the part's "KVX:SheetInfo" elements. A part with too
                    // few of them is passed over, and a later part of the same sheet may still
                    // give the name.
                    if (v < 0 || static_cast<std::size_t>(v) >= infos.size())
                        continue;
                    const KElement info = infos[static_cast<std::size_t>(v)];
                    // "VariantName" is preferred to "PartVersion"; an entry with neither leaves
                    // the search running.
                    if (info.HasAttribute("VariantName")) {
                        variantName = info.GetAttribute("VariantName");
                        done = true;
                    } else if (info.HasAttribute("PartVersion")) {
                        variantName = info.GetAttribute("PartVersion");
                        done = true;
                    }
                }
            } else if (!cuttingParams.isNull()) {
                for (const JDFResource& part : cuttingParams.GetLeaves(true)) {
                    if (part.GetInheritedAttribute("SheetName") != sheetDescriptiveName)
                        continue;
                    // Here v counts the child partitions of the sheet's part, and the name is the
                    // child's "PartVersion".
                    std::vector<JDFResource> kids = part.GetPartitions();
                    if (v >= 0 && static_cast<std::size_t>(v) < kids.size() &&
                        kids[static_cast<std::size_t>(v)].HasAttribute("PartVersion")) {
                        variantName = kids[static_cast<std::size_t>(v)].GetAttribute("PartVersion");
                        break;
                    }
                }
            }
        } else {
            variantName.clear();
        }
        if (!variantName.empty())
            variant = variantName;
    } else {
        variant.clear();
    }
    if (content)
        ordID = o.GetIntAttribute("OrdID", WString(), -1);
    if (o.HasAttribute("Ord")) {
        const int n = o.GetIntAttribute("Ord");
        const PageDocTable* table = tableFor(pageDocTables.get(), !content);
        const int p = table ? table->getPageInDocument(n) : -1;
        const int d = table ? table->getDocument(n) : -1;
        // Content needs both the page and the document from the table, a mark only the page. If
        // the table puts Ord 5 on page 1 of document 1, pageOrd and documentIndex become 1 while
        // rawOrd stays 5. Without a usable entry the Ord itself serves as the page and the
        // document is -1.
        if (content ? (p >= 0 && d >= 0) : p >= 0) {
            pageOrd = p;
            documentIndex = d;
        } else {
            documentIndex = -1;
            pageOrd = n;
        }
        rawOrd = n;
        if (content && o.HasAttribute("DescriptiveName"))
            descriptiveName = o.GetAttribute("DescriptiveName");
    }
    readMatrix(o, "CTM", ctm);
    // Four times -1 stands for an object without a clip box; getJT_PoCl relies on it. Without this
    // reset the box of the object before would be reported.
    clipBox[0] = clipBox[1] = clipBox[2] = clipBox[3] = -1;
    readRect(o, "ClipBox", clipBox);
    if (content) {
        clipPath = o.GetAttribute("ClipPath");
        sourceClipPath = o.GetAttribute("SourceClipPath");
        // Needed because the loop only appends to the vector.
        extensionAttributes.clear();
        for (const WString& name : o.GetAttributeNames())
            if (const WString kvx = extensionAttributeName(o, name); !kvx.empty())
                extensionAttributes.push_back({kvx.getWide(), o.GetAttribute(name).getWide()});
        // XML gives attributes no order; by name they come out the same for every parser.
        std::stable_sort(
            extensionAttributes.begin(), extensionAttributes.end(),
            [](const PlacedObjectAttr& a, const PlacedObjectAttr& b) { return a.name < b.name; });
    }
    // Tells an origin given as 0,0 from no origin at all, which x and y alone could not show.
    hasPhaseOrigin = 0;
    double origin[2];
    if (readPair(o, "HalfTonePhaseOrigin", origin)) {
        x = origin[0];
        y = origin[1];
        hasPhaseOrigin = 1;
    }
}

// Six times -1 means that no surface is selected. Otherwise the matrix is the one held since the
// last readPo, so the object must have been read first.
bool KvPDF_Base::getJT_PoCTM(double& a, double& b, double& c, double& d, double& e, double& f) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PoCTM");
    a = b = c = d = e = f = -1.0;
    if (!jdfDoc || layout.isNull() || currentSurface.isNull())
        return true;
    a = ctm[0];
    b = ctm[1];
    c = ctm[2];
    d = ctm[3];
    e = ctm[4];
    f = ctm[5];
    return true;
}

bool KvPDF_Base::getJT_PoCl(double& llx, double& lly, double& urx, double& ury, WString& clip,
                            WString& sourceClip) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PoCl");
    if (!jdfDoc || layout.isNull() || currentSurface.isNull())
        return true;
    // One coordinate of 0 or more is enough: -5, -5, 100, 100 counts as a box, four times -1 does
    // not. Without a box the outputs keep the caller's values, and the same holds for empty paths.
    if (clipBox[0] >= 0 || clipBox[1] >= 0 || clipBox[2] >= 0 || clipBox[3] >= 0) {
        llx = clipBox[0];
        lly = clipBox[1];
        urx = clipBox[2];
        ury = clipBox[3];
    }
    if (!clipPath.empty())
        clip = clipPath;
    if (!sourceClipPath.empty())
        sourceClip = sourceClipPath;
    return true;
}

// Returns 2 with the document of a content object, or 1 with index -1 for a mark or a missing
// surface. Even with 2 the index is -1 when the object's Ord could not be mapped to a document.
int KvPDF_Base::getJT_PoD(int& index) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PoD");
    index = -1;
    if (!jdfDoc || layout.isNull() || currentSurface.isNull() || isMark || documentIndex < -1)
        return 1;
    index = documentIndex;
    return 2;
}

WString KvPDF_Base::getJT_PoDescriptiveName(std::vector<PlacedObjectAttr>& attributes) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PoDescriptiveName");
    if (!jdfDoc || layout.isNull() || currentSurface.isNull())
        return WString();
    // An object without extension attributes leaves the caller's vector as it is, so a fresh one
    // should be passed.
    if (!extensionAttributes.empty())
        attributes = extensionAttributes;
    return descriptiveName;
}

// mark is 1 for a mark, 0 for content and -1 when no surface is selected. A content object leaves
// markDocument at -1; its document comes from getJT_PoD.
int KvPDF_Base::getJT_PoMd(int& mark, int& markDocument) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PoMd");
    mark = markDocument = -1;
    if (jdfDoc && !layout.isNull() && !currentSurface.isNull()) {
        if (isMark) {
            mark = 1;
            markDocument = documentIndex;
        } else {
            mark = 0;
        }
    }
    return mark == -1 && !defaultMarksFolder.empty() ? 3 : 1;
}

// page is the page within the document where a table maps the Ord, raw the Ord as the ticket has
// it. Without a surface id and variantOut stay untouched, and the return value is 3 if a default
// marks folder is set.
int KvPDF_Base::getJT_PoOrd(int& reserved, int& page, int& layer, WString& variantOut, int& id,
                            int& raw) {
    DBG_TRACE_SCOPE("KvPDF_Base::getJT_PoOrd");
    reserved = 0;
    page = layer = raw = -1;
    if (jdfDoc && !layout.isNull() && !currentSurface.isNull()) {
        page = pageOrd;
        layer = layerID;
        variantOut = variant;
        id = ordID;
        raw = rawOrd;
    }
    return page == -1 && !defaultMarksFolder.empty() ? 3 : 1;
}

namespace {

// The unions of the surface's clip boxes: of all its objects, and of its content objects (only
// objects that carry a clip box take part).
struct SurfaceBoxes {
    // Held by reference: add writes straight into the surface record, which has to outlive this
    // helper.
    ImpoSurfaceRec& s;
    bool anyClip = false;
    bool anyContentClip = false;

    void add(const PlacedObjectRec& P) {
        if (!P.rectGiven)
            return;
        // The first box is copied rather than united, or whatever the record held before would
        // count as part of the union.
        if (!anyClip)
            std::copy(P.rect, P.rect + 4, s.allObjectsBox);
        else
            uniteRect(s.allObjectsBox, P.rect);
        anyClip = true;
        // Marks widen the box of all objects but not the content box.
        if (!P.markFlag) {
            if (!anyContentClip)
                std::copy(P.rect, P.rect + 4, s.contentBox);
            else
                uniteRect(s.contentBox, P.rect);
            anyContentClip = true;
        }
    }
};

} // namespace

// Fills s from the surface the cursor holds, so the caller selects the side right before. Each
// object passes through identity, document and placement in that order, and some are dropped on
// the way, so the list can be shorter than the count k.
void KvPDF_Base::readPlacedObjects(ImpoSurfaceRec& s, const WString& templateType,
                                   ImpoLayoutContents& contents, bool withRendererParams,
                                   bool noMarks, const wchar_t* label) {
    s.vPlacedObjects.clear();
    int k = 0;
    getJT_NumPOs(k);
    // Found once: object by object through the index would walk the surface again each time.
    const std::vector<KElement> objects = jdfDoc && !layout.isNull() && !currentSurface.isNull()
                                              ? currentSurface.GetPlacedObjects()
                                              : std::vector<KElement>();
    SurfaceBoxes boxes{s};
    // The renderer fields depend on the signature, sheet and side alone: read once for the
    // surface and given to each of its objects (an index beyond them reads nothing).
    PlacedObjectDetails rendererFields;
    bool rendererRead = false;
    for (int i = 0; i < k; ++i) {
        PlacedObjectRec P;
        // Null for an index past the objects really present, which happens when the count comes
        // from the Layout's attribute or from the default marks folder.
        const KElement* object = static_cast<std::size_t>(i) < objects.size()
                                     ? &objects[static_cast<std::size_t>(i)]
                                     : nullptr;
        if (withRendererParams && object) {
            if (!rendererRead) {
                getJT_PlacedObject_Renderer_JDFParams(i, rendererFields, 0, ProofColor::Kept,
                                                      DroppedColorants::Discarded);
                rendererRead = true;
            }
            // Copied field by field, because the other details, such as the Ord and the variant
            // name, belong to the single object.
            P.Details.ColorantControl = rendererFields.ColorantControl;
            P.Details.ColorSpaceConversion = rendererFields.ColorSpaceConversion;
            P.Details.AutomatedOverprint = rendererFields.AutomatedOverprint;
            P.Details.Screening = rendererFields.Screening;
            P.Details.ContoneCalibration = rendererFields.ContoneCalibration;
            P.Details.Trapping = rendererFields.Trapping;
        }
        readPlacedObjectIdentity(P, i, object);
        // A mark object the marks replacer drew onto a page of a new marks file places that
        // page as it stands, whatever document and page the object named.
        const ReplacedMarkObject* replaced = nullptr;
        // The record number is checked against the marks documents in contents, so a match always
        // points to an existing one; otherwise the object is treated like any other mark.
        if (P.markFlag && object)
            for (const ReplacedMarkObject& r : replacedMarkObjects)
                if (r.object == *object && r.record < contents.numMarkDocuments) {
                    replaced = &r;
                    break;
                }
        // Comes before the placement because it can reject the object.
        if (!placedObjectDocument(P, replaced, templateType, contents, noMarks, label))
            continue;
        readPlacedObjectPlacement(P, replaced != nullptr);
        if (P.markFlag && P.fileIndex < 0) {
            // An Ord past the pages the marks RunList gives places nothing: kept to be named,
            // as an Ord past its file's pages is.
            const PageDocTable* marksTable = tableFor(pageDocTables.get(), true);
            // Ords count from 0, so with 4 pages in the table Ord 4 is the first one outside. It
            // is recorded together with the count 4 and the document of the last page.
            if (marksTable && marksTable->count() > 0 && P.Details.templateOrd >= marksTable->count())
                contents.vMarksOutside.push_back(
                    {P.Details.templateOrd, marksTable->count(),
                     marksTable->getDocument(marksTable->count() - 1)});
            continue;
        }
        // Has to happen before the next line moves P away.
        boxes.add(P);
        s.vPlacedObjects.push_back(std::move(P));
    }
}

// Reads the object first and then collects its fields through the accessors, which return what
// that read stored. The values go through local variables preset from P, so the record's defaults
// stay where the object gives nothing.
void KvPDF_Base::readPlacedObjectIdentity(PlacedObjectRec& P, int i, const KElement* object) {
    double x = P.phaseOriginX, y = P.phaseOriginY;
    int hasOrigin = P.hasPhaseOrigin;
    if (object)
        readPo(*object, x, y, hasOrigin);
    else
        getJT_Po(i, x, y, hasOrigin);
    P.phaseOriginX = x;
    P.phaseOriginY = y;
    P.hasPhaseOrigin = hasOrigin;
    int reserved = 0;
    WString objectVariant(P.Details.variantName);
    getJT_PoOrd(reserved, P.ord, P.layerID, objectVariant, P.ordID, P.Details.templateOrd);
    P.Details.variantName = objectVariant.getWide();
    P.descriptiveName = getJT_PoDescriptiveName(P.extensionAttributes).getWide();
    getJT_PoMd(P.markFlag, P.fileIndex);
}

// Settles which document and page an object draws; false means that the object is to be dropped.
// For marks a replaced object comes first, then the rule for layouts that are not embedded, then
// the table's answer from readPo.
bool KvPDF_Base::placedObjectDocument(PlacedObjectRec& P, const ReplacedMarkObject* replaced,
                                      const WString& templateType, ImpoLayoutContents& contents,
                                      bool noMarks, const wchar_t* label) {
    constexpr const char* kName = "getJT_LayoutContents";
    if (P.markFlag) {
        if (noMarks) {
            DBG_TRACE(DBG::LEVEL_INFO, kName, label << L"Skipping Mark Object in 'NoMarks-Mode'..");
            return false;
        }
        if (replaced) {
            P.fileIndex = replaced->record;
            P.ord = replaced->page;
        } else if (templateType != "EmbeddedLayout" && P.ord < contents.numMarkDocuments) {
            // Here the Ord names the marks document itself: Ord 3 gives file index 3 and the page
            // pair 2 and 3.
            P.fileIndex = P.ord;
            P.markPageFirst = P.ord - 1;
            P.markPageSecond = P.ord;
        }
        // File indexes count from 0, so index 2 with two marks documents is out of range. An index
        // of -1 passes this test and is dealt with by readPlacedObjects.
        if (P.fileIndex + 1 > contents.numMarkDocuments) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      label << L"Skipping Mark Object that is not associated with an "
                               L"available Mark Document");
            return false;
        }
        // An object read without a surface arrives with markFlag -1, which counts as a mark, and
        // with ord -1, so it gets no further than this.
        if (P.ord < 0) {
            DBG_TRACE(DBG::LEVEL_WARNING, kName,
                      label << L"Skipping Mark Object with invalid Ordinal (" << P.ord << L")");
            return false;
        }
        return true;
    }
    // The document of a content object, which the Ord alone no longer tells.
    int d = -1;
    getJT_PoD(d);
    P.Details.resolvedFile = d;
    if (templateType == "EmbeddedLayout" && d >= 0) {
        contents.pagesFromDocuments = true;
        DBG_TRACE(DBG::LEVEL_TEST, kName, L"Logical page number: " << P.ord);
        // Page 0 of document 3 becomes 3. resolvedFile keeps the document, since the sum no longer
        // shows it.
        P.ord += d;
        DBG_TRACE(DBG::LEVEL_TEST, kName, L"Physical page number (Ordinal): " << P.ord);
    }
    return true;
}

// Takes matrix, clip box and paths from the fields readPo stored, so it must follow
// readPlacedObjectIdentity for the same object before another one is read.
void KvPDF_Base::readPlacedObjectPlacement(PlacedObjectRec& P, bool replaced) {
    getJT_PoCTM(P.ctm[0], P.ctm[1], P.ctm[2], P.ctm[3], P.ctm[4], P.ctm[5]);
    if (replaced) {
        // The new marks page already has the mark drawn in its place, so the object's own matrix
        // would move it a second time. The clip box is still taken from the object.
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, P.ctm);
    }
    // Preset because getJT_PoCl leaves the values alone when the object has no clip box; the test
    // for rectGiven below then finds four times -1.
    P.rect[0] = P.rect[1] = P.rect[2] = P.rect[3] = -1;
    WString clip(P.clipPath), sourceClip(P.sourceClipPath);
    getJT_PoCl(P.rect[0], P.rect[1], P.rect[2], P.rect[3], clip, sourceClip);
    P.clipPath = clip.getWide();
    P.sourceClipPath = sourceClip.getWide();
    P.rectGiven = P.rect[0] >= 0 || P.rect[1] >= 0 || P.rect[2] >= 0 || P.rect[3] >= 0;
    std::copy(P.rect, P.rect + 4, P.clipRect);
}

// Walks signatures, sheets and sides through the cursor and fills one record per sheet. contents
// must come with numMarkDocuments already set, since it decides which marks are kept. maxOrd is
// raised but not reset here, so an earlier value can survive.
void KvPDF_Base::getJT_LayoutContents(ImpoLayoutContents& contents, const WString& templateType,
                                      const std::vector<ImpoDocumentRec>& /*documents*/,
                                      double& maxWidth, double& maxHeight, int& spreadOrientation,
                                      RendererFields renderer, MarkObjects marks) {
    constexpr const char* kName = "getJT_LayoutContents";
    DBG_TRACE_SCOPE(kName);
    const bool withRendererParams = renderer == RendererFields::Read;
    const bool noMarks = marks == MarkObjects::Skipped;
    contents.pagesFromDocuments = false;
    contents.vSheets.clear();
    contents.numSheets = 0;
    contents.numSurfaces = 0;
    double W = 0, H = 0;
    int n = 0;
    getJT_LayoutNumSignatures(n);
    for (int i = 0; i < n; ++i) {
        // Preset with the name so far: a signature without a name keeps the one before it, and
        // contents ends with the name seen last.
        WString signature(contents.signatureName);
        getJT_LayoutSignature(i, signature);
        contents.signatureName = signature.getWide();
        int s = 0;
        getJT_SignatureNumSheets(s);
        contents.numSheets += s;
        int m = -1;
        getJT_SignatureMaxOrd(m);
        contents.maxOrd = std::max(contents.maxOrd, m);
        for (int j = 0; j < s; ++j) {
            ImpoSheetRec R;
            R.sheetNumber = j + 1;
            // A running total and not the final number: with signatures of 2 and 3 sheets, the
            // sheets of the first carry 2 and those of the second 5.
            R.sheetCount = contents.numSheets;
            WString sheetNameText;
            getJT_Sheet(j, sheetNameText);
            R.Info.sheetName = sheetNameText.getWide();
            R.Info.descriptiveName = getJT_SheetDescriptiveName(R.sheetNumber).getWide();
            // The extent comes from this sheet's own surfaces, never from the surface that the
            // cursor kept from the sheet read before.
            WString ignored;
            getJT_FrontSurface(ignored);
            double box[4] = {0, 0, 0, 0};
            getJT_SheetSCB(box[0], box[1], box[2], box[3]);
            // The size of the contents box is the starting value that the media lookup gets for
            // width and height.
            double w = box[2] - box[0], h = box[3] - box[1];
            WString name, type, location, unit;
            getJT_SheetMediaDimensions(w, h, R.Front.mediaBox[0], R.Front.mediaBox[1],
                                       R.Front.mediaBox[2], R.Front.mediaBox[3], name, type,
                                       location, unit);
            R.Info.media.dimensionX = w;
            R.Info.media.dimensionY = h;
            R.Info.media.name = name.getWide();
            R.Info.media.mediaType = type.getWide();
            R.Info.media.location = location.getWide();
            R.Info.media.mediaUnit = unit.getWide();
            // Width and height are maximised separately, so sheets of 700 x 1000 and 1000 x 500
            // give 1000 x 1000, a size no single sheet has.
            W = std::max(W, w);
            H = std::max(H, h);
            // Set again for every sheet, so the last one decides the value the caller gets. A
            // square sheet counts as landscape.
            if (w < h && spreadOrientation != 0) {
                DBG_TRACE(DBG::LEVEL_TEST, kName,
                          L"Dm[0]<\tDm[1]: Changing the Spread Orientation to Portrait");
                spreadOrientation = 0;
            } else if (w >= h && spreadOrientation != 1) {
                DBG_TRACE(DBG::LEVEL_TEST, kName,
                          L"Dm[0] >=\tDm[1]: Changing the Spread Orientation to Landscape");
                spreadOrientation = 1;
            }
            WString side;
            getJT_FrontSurface(side);
            R.Front.surfaceName = side.getWide();
            getJT_SheetSCB(R.Front.surfaceRect[0], R.Front.surfaceRect[1], R.Front.surfaceRect[2],
                           R.Front.surfaceRect[3]);
            readPlacedObjects(R.Front, templateType, contents, withRendererParams, noMarks,
                              L"Front: ");
            // The front is counted even when the sheet has no front surface; the back below is
            // counted only if it exists.
            R.surfaceCount += 1;
            WString backSide;
            // Read after the front is complete, because selecting the back replaces the surface
            // that all the object readers work on.
            if (getJT_BackSurface(backSide) != 0) {
                R.Back.surfaceName = backSide.getWide();
                getJT_SheetSCB(R.Back.surfaceRect[0], R.Back.surfaceRect[1], R.Back.surfaceRect[2],
                               R.Back.surfaceRect[3]);
                readPlacedObjects(R.Back, templateType, contents, withRendererParams, noMarks,
                                  L"Back: ");
                R.surfaceCount += 1;
            }
            contents.numSurfaces += R.surfaceCount;
            contents.vSheets.push_back(std::move(R));
        }
    }
    // Without any sheet both maxima come back as 0, whatever the caller passed in.
    maxWidth = W;
    maxHeight = H;
}
